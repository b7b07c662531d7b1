// The program's start-up as app/main.cpp runs it, ended as soon as the main
// window is on screen and idle.  Started by bench_startup, in a folder that
// holds the database; exits 0 only when the main window came up without a
// single message box.  With --splash it ends once the start-up splash is on
// screen, before the database or the main window: what the splash costs.
// With --linger it stays a second longer, idle, as a user who has just
// started it: what the pauses read then counts in its peak memory.
#include "app/SystemPlatform.h"
#include "app/frmIntro.h"
#include "window/gui_Main.h"
#include "bench/BenchSupport.h"
#include "bench/Idle.h"
#include "settings/Registry.h"
#include "ui/WidgetResources.h"
#include "window/frmGlobal.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    initWidgetResources();
    QApplication app(argc, argv);
    EventCounter events(&app);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velko/icons/program.png")));
    QApplication::setQuitOnLastWindowClosed(false);

    // A box would wait for a user in the real program: here it is answered
    // at once and fails the run.
    OkDialogs dialogs;
    SystemClock clock;
    MixingRandom random;
    ThrowingExit exit; // an error report fails the run
    Platform platform{&dialogs, &clock, &random, &exit};
    Registry registry;

    basPrograms::Windows windows;
    if (argc > 1 && qstrcmp(argv[1], "--splash") == 0) {
        windows.beforeStep = [&](int step) {
            // Step 5 builds the main window; the splash has been shown.
            if (step != 5)
                return;
            const bool settled = settle(events, windows.intro.get());
            std::fflush(nullptr);
            std::_Exit(settled && windows.intro->isVisible() && dialogs.boxes == 0 ? 0 : 1);
        };
    }
    basPrograms::Main(platform, registry, windows);
    bool settled = settle(events, windows.global.get());
    if (settled && argc > 1 && qstrcmp(argv[1], "--linger") == 0) {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        settled = settle(events, windows.global.get());
    }
    const bool shown = windows.global && windows.global->isVisible();
    if (dialogs.boxes > 0)
        std::fprintf(stderr, "start-up showed %d box(es), the last: %s\n", dialogs.boxes,
                     qPrintable(dialogs.lastPrompt));
    std::fflush(nullptr);
    // Tearing the windows down is no part of the start-up.
    std::_Exit(settled && shown && dialogs.boxes == 0 ? 0 : 1);
}
