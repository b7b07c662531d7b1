// Choosing another database file from the options tab.
#include "ui/frmGlobal.h"

#include "app/ErrorHandling.h"
#include "settings/DatabaseLocation.h"
#include "ui_frmGlobal.h"

void frmGlobal::BrowseDatabase(qint16 vintAskRestart)
{
    QString path = ui->txtDatabasePath->text();
    // The text in the box is the starting path. The box is set again from the same variable
    // afterwards, whatever the result; only a true result goes on to the exit command.
    const bool endNow = BrowseForDatabase(m_platform, m_registry, path, vintAskRestart);
    ui->txtDatabasePath->setText(path);
    if (endNow) {
        Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("BrowseDatabase"));
        on([&] { mnuCategoryExit_Click(); });
    }
}
