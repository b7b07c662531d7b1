// The test tab: starting and stopping, answers and hints.
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

// The handlers here have empty bodies: calling them changes no control and no test state.
void frmGlobal::wireTest() {}
void frmGlobal::cmdStartStop_Click() {}
void frmGlobal::ShowNewWord() {}
// Returns a null QString, which also counts as empty, and leaves the referenced number as the
// caller set it.
QString frmGlobal::ArticleWordForeign(qint32 &) { return {}; }
void frmGlobal::mnuTest_Click() {}
void frmGlobal::mnuTestStart_Click() {}
void frmGlobal::mnuTestStop_Click() {}
void frmGlobal::txtWordForeign_KeyPress(int &) {}
void frmGlobal::cmdHint_Click() {}
void frmGlobal::spnLetters_SpinDown() {}
void frmGlobal::spnLetters_SpinUp() {}
void frmGlobal::ChangeSpin() {}
