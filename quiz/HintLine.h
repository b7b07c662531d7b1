#pragma once

class CharacterRow;
class Dialogs;
class QLineEdit;
class QPushButton;
class SpinButton;

// The line under the answer box on the test tab, laid out as the classic
// tab has it: the hint button and its arrows, then Speak and "I was right",
// within the answer box's width, and the letter row under them.  Where the
// line is too narrow for all of them, the hint button gives up the width its
// longest caption does not need.
struct HintLine
{
    QPushButton *hint;
    SpinButton *letters;
    QLineEdit *answer;
    QPushButton *speak;
    QPushButton *wasRight;
    CharacterRow *row;

    // Again whenever the row's letters change.
    void place(Dialogs &dialogs) const;
};
