// Choosing another database file from the options tab.
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

void frmGlobal::BrowseDatabase(qint16) {}
