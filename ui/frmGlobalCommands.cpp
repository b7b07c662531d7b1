// Tabs, toolbar, menus, help and About.
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

// The commands here have empty bodies: calling one changes no tab, menu or setting and opens no
// window, and the arguments passed in are not looked at.
void frmGlobal::wireCommands() {}
void frmGlobal::tabsGlobal_Click(int) {}
void frmGlobal::tbrToolBar_ButtonClick(const QString &) {}
void frmGlobal::mnuTestOptions_Click() {}
void frmGlobal::mnuHelpTopics_Click() {}
void frmGlobal::mnuHelpWhatsthis_Click() {}
void frmGlobal::HelpNotYetAvailable() {}
void frmGlobal::mnuHelpReadme_Click() {}
void frmGlobal::mnuHelpAbout_Click() {}
void frmGlobal::chkTabsStyle_Click() {}
void frmGlobal::applyTabsStyle(int) {}
