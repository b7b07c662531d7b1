// Test > Statistics is the one window that draws charts.  Built as a library
// of its own, it is loaded when the window is first opened, and Qt Charts and
// the OpenGL libraries Charts links with it: the program does not load and
// relocate them at every start for a window most starts never open.
#include "progress/frmStatistics.h"

#include "app/Dialogs.h"
#include "app/Platform.h"

#ifdef VELKO_STATISTICS_LIBRARY
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#endif

frmStatistics *frmStatistics::showFor(QWidget *parent, Platform &platform, const std::shared_ptr<Database> &db,
                                      const QVector<qint64> &categoryIds, const QString &scope,
                                      const Fsrs::Parameters &parameters)
{
#ifdef VELKO_STATISTICS_LIBRARY
    using Open = decltype(&frmStatistics::openFor);
    static Open open = nullptr;
    if (!open) {
        // It lies beside this library, in the build as where it is installed.
        Dl_info self{};
        QString folder = QStringLiteral(".");
        if (dladdr(reinterpret_cast<void *>(&frmStatistics::showFor), &self) != 0 && self.dli_fname)
            folder = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
        QLibrary library(folder + QLatin1Char('/') + QStringLiteral(VELKO_STATISTICS_LIBRARY));
        open = reinterpret_cast<Open>(library.resolve("velko_openStatistics"));
        if (!open) {
            platform.dialogs->msgBox(
                QStringLiteral("The statistics window cannot be opened: %1").arg(library.errorString()),
                MsgBox::Exclamation | MsgBox::OKOnly, programTitle());
            return nullptr;
        }
    }
    return open(parent, platform, db, categoryIds, scope, parameters);
#else
    return openFor(parent, platform, db, categoryIds, scope, parameters);
#endif
}
