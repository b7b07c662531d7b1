#include "app/InstalledFiles.h"
#include "app/SystemPlatform.h"
#include "window/gui_Main.h"
#include "app/gui_QtDialogs.h"
#include "app/gui_Speech.h"
#include "settings/Registry.h"
#include "settings/WindowZoom.h"
#include "ui/WidgetResources.h"
#include "window/frmGlobal.h"
#include "app/frmIntro.h"
#include "interop/CommandLine.h"
#include "words/WordPrinter.h"

#include <QApplication>
#include <QGuiApplication>
#include <memory>
#include <QIcon>
#include <QTextStream>

namespace {

// Import and export for scripts: no window, no display needed.
int runCommandLine(int argc, char *argv[], bool printing)
{
    // A printout needs fonts, so a GUI application, but never a display.
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = printing ? std::make_unique<QGuiApplication>(argc, argv)
                                                     : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QCoreApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return CommandLine::run(QCoreApplication::arguments(), out, err, WordPrinter::pdfMaker());
}

} // namespace

int main(int argc, char *argv[])
{
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (CommandLine::requested(arguments))
            return runCommandLine(argc, argv, CommandLine::printRequested(arguments));
    }
    initWidgetResources();
    // One store for the whole run: it reads the file once, here, and again
    // only when another instance changes it.
    Registry registry;
    // Qt takes its scale only before the application object exists.
    WindowZoom::applyStoredZoom(registry);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velko/icons/program.png")));
    // The main window ends the program itself when it unloads.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogs dialogs;
    SystemClock clock;
    MixingRandom random;
    ProcessExit exit;
    // Reaches for the speech service only when something is first to be said.
    QtSpeech speech;
    Platform platform{&dialogs, &clock, &random, &exit, &speech};

    InstalledFiles::enterUserDataFolder();
    basPrograms::Windows windows;
    basPrograms::Main(platform, registry, windows);
    return QApplication::exec();
}
