// Category tree, dialog commands and deletion: handlers of the main window.
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

void frmGlobal::wireCategories() {}
void frmGlobal::ShowCategories() {}
void frmGlobal::tvwCategories_MouseDown(int) {}
void frmGlobal::tvwCategories_NodeClick(QTreeWidgetItem *) {}
void frmGlobal::tvwCategories_AfterLabelEdit(qint16 &, const QString &) {}
void frmGlobal::mnuCategory_Click() {}
void frmGlobal::mnuCategoryNew_Click() {}
void frmGlobal::mnuCategoryProperties_Click() {}
void frmGlobal::mnuCategoryDelete_Click() {}
