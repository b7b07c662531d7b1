/*
 * Qt keeps override cursors as a stack. setHourglass() replaces the top entry or pushes the first,
 * and setDefault() empties the stack, so repeated calls need no matching.
 */
#include "ui/MousePointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace MousePointer {
void setHourglass()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void setDefault()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
} // namespace MousePointer

namespace MousePointer {
NormalWhileShown::NormalWhileShown()
{
    while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
        // The top comes off first, so prepending leaves the outermost in front and the destructor
        // can push them back in their old order.
        m_saved.prepend(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

NormalWhileShown::~NormalWhileShown()
{
    for (const QCursor &cursor : std::as_const(m_saved))
        QGuiApplication::setOverrideCursor(cursor);
}
} // namespace MousePointer
