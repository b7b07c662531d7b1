/*
 * Lays out the hint line from the geometry its widgets have now: it measures what the line needs,
 * narrows the hint button if that is too much, then places the others from left to right.
 */
#include "quiz/HintLine.h"

#include "app/Messages.h"
#include "quiz/CharacterRow.h"
#include "quiz/TestRun.h"
#include "ui/SpinButton.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

void HintLine::place(Dialogs &dialogs) const
{
    QRect hintPlace = hint->geometry();
    QRect spin = letters->geometry();
    const QRect box = answer->geometry();
    const int gap = 6;
    const int speakWidth = qMax(speak->sizeHint().width(), 60);
    const int wasRightWidth = qMax(wasRight->sizeHint().width(), 100);
    const int spinGap = spin.left() - hintPlace.right() - 1;
    const int needed = hintPlace.width() + spinGap + spin.width() + gap + speakWidth + gap + wasRightWidth;
    // Room to the left of the box counts too: with 400 needed, a box 385 wide and the hint button
    // starting 5 left of it, the overflow is 10.
    const int overflow = needed - box.width() - (box.left() - hintPlace.left());
    if (overflow > 0) {
        const QFontMetrics metrics = hint->fontMetrics();
        const int padding = hint->sizeHint().width() - metrics.horizontalAdvance(hint->text());
        int longest = metrics.horizontalAdvance(basPrograms::ResStrings(dialogs, 19));
        for (int shown = 1; shown < TestRun::wholeWord; ++shown)
            longest = qMax(longest, metrics.horizontalAdvance(basPrograms::ResStrings(dialogs, 18, {shown})));
        // Never narrower than its longest caption, so part of the overflow can remain.
        hintPlace.setWidth(qMax(hintPlace.width() - overflow, longest + padding));
        hint->setGeometry(hintPlace);
        spin.moveLeft(hintPlace.right() + 1 + spinGap);
        letters->setGeometry(spin);
    }
    speak->setGeometry(spin.right() + 1 + gap, hintPlace.top(), speakWidth, hintPlace.height());
    // Flush with the box's right edge, or just after Speak where they would overlap.
    const int wasRightLeft = qMax(box.right() + 1 - wasRightWidth, speak->geometry().right() + 1 + gap);
    wasRight->setGeometry(wasRightLeft, hintPlace.top(), wasRightWidth, hintPlace.height());
    row->setGeometry(box.left(), hintPlace.bottom() + 4, box.width(), row->sizeHint().height());
}
