// The word grid and its options: handlers of the main window.
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

void frmGlobal::wireWords() {}
void frmGlobal::RefreshWords(QTreeWidgetItem *) {}
void frmGlobal::optSort_Click(int) {}
void frmGlobal::grdWords_BeforeColUpdate() {}
void frmGlobal::datWords_ArticleCheck() {}
void frmGlobal::chkIdentical_Click() {}
void frmGlobal::CheckIdenticalEntries() {}
bool frmGlobal::saveWordEdits() { return true; }
