/*
 * Brings the program up in nine numbered steps: the splash is shown, the main window is made,
 * loaded and shown, and the splash is hidden and kept as the About box. Each step goes through the
 * handler separately, and later steps test the window pointers again instead of relying on earlier
 * ones.
 */
#include "window/gui_Main.h"

#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "ui/MousePointer.h"
#include "window/frmGlobal.h"

#include <QCoreApplication>

namespace basPrograms {

void Main(Platform &platform, Registry &registry, Windows &windows)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("Main"));
    Dialogs &dialogs = *platform.dialogs;
    auto step = [&](int number, auto &&statement) {
        on([&] {
            // The hook runs inside the handled statement, so an exception from it skips the step's
            // own work and is met like one of the step's.
            if (windows.beforeStep)
                windows.beforeStep(number);
            statement();
        });
    };

    step(1, [&] { MousePointer::setHourglass(); });
    step(2, [&] {
        if (!windows.intro)
            windows.intro = std::make_unique<frmIntro>(platform);
        windows.intro->SetStatus(ResStrings(dialogs, 2), 0, 5);
    });
    step(3, [&] {
        if (windows.intro)
            windows.intro->show();
    });
    // The event loop starts only after Main returns; without this the splash might not be painted
    // before the loading in step 5.
    step(4, [&] { QCoreApplication::processEvents(); });
    step(5, [&] {
        if (!windows.global) {
            // frmGlobal keeps a reference to the splash, so one must exist even if step 2 made
            // none.
            if (!windows.intro)
                windows.intro = std::make_unique<frmIntro>(platform);
            windows.global = std::make_unique<frmGlobal>(platform, registry, *windows.intro);
            windows.global->Form_Load();
        }
        windows.global->show();
    });
    step(6, [&] {
        if (windows.intro)
            windows.intro->SetStatus(ResStrings(dialogs, 3), 5, -1);
    });
    step(7, [&] {
        if (windows.intro)
            windows.intro->hide();
    });
    step(8, [&] {
        if (windows.intro)
            windows.intro->becomeAboutBox();
    });
    step(9, [&] { MousePointer::setDefault(); });
}

} // namespace basPrograms
