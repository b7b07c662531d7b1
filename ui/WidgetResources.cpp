/*
 * Registers the compiled-in resources once, however often it is called.
 */
#include "ui/WidgetResources.h"

#include <QtGlobal>

void initWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}
