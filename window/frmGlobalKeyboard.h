#pragma once

class QMainWindow;
namespace Ui {
class frmGlobal;
}

// Names for what has no text of its own, Tab out of every list, and the
// focus off the word panel when it hides.  Called once the controls are wired.
void wireKeyboard(Ui::frmGlobal &form, QMainWindow &window);
