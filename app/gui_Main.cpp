/*
 * Runs start-up as a chain of separate statements under one Handler, so that a failure the user
 * ignores still leaves the later steps to run. The splash opens at step 0 of 5, the main window
 * loads, and the splash then turns into the About box.
 */
#include "app/gui_Main.h"

#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "ui/MousePointer.h"
#include "ui/frmGlobal.h"

#include <QCoreApplication>

namespace basPrograms {

void Main(Platform &platform, Registry &registry, Windows &windows)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("Main"));
    Dialogs &dialogs = *platform.dialogs;

    on([&] { MousePointer::setHourglass(); });
    on([&] {
        if (!windows.intro)
            windows.intro = std::make_unique<frmIntro>(platform);
        windows.intro->SetStatus(ResStrings(dialogs, 2), 0, 5);
    });
    on([&] {
        if (windows.intro)
            windows.intro->show();
    });
    on([&] { QCoreApplication::processEvents(); });
    on([&] {
        if (!windows.global) {
            // The main window takes a reference to the splash, so one must exist even if the step
            // that makes it failed and was ignored.
            if (!windows.intro)
                windows.intro = std::make_unique<frmIntro>(platform);
            windows.global = std::make_unique<frmGlobal>(platform, registry, *windows.intro);
            windows.global->Form_Load();
        }
        windows.global->show();
    });
    on([&] {
        // A count of -1 keeps the maximum of 5 set at the start, so the bar ends full.
        if (windows.intro)
            windows.intro->SetStatus(ResStrings(dialogs, 3), 5, -1);
    });
    on([&] {
        if (windows.intro)
            windows.intro->hide();
    });
    on([&] {
        if (windows.intro)
            windows.intro->becomeAboutBox();
    });
    on([&] { MousePointer::setDefault(); });
}

} // namespace basPrograms
