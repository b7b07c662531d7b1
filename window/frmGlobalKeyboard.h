#pragma once

#include <QString>

class frmGlobal;

// Names for what has no text of its own, Tab out of every list, and the
// focus off the word panel when it hides.  Called once the controls are wired.
void wireKeyboard(frmGlobal &window);

// The answer box's name says which word is asked, so a screen reader reads
// it; an empty word: none is asked.
void announceWordAsked(frmGlobal &window, const QString &word);
