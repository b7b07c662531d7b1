// The test tab: starting and stopping, answers and hints.
#include "ui/frmGlobal.h"
#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "db/Database.h"
#include "progress/Direction.h"
#include "quiz/AnswerCheck.h"
#include "ui/ControlTag.h"
#include "ui/MousePointer.h"
#include "ui/SpinButton.h"
#include "ui/TypingHelp.h"
#include "ui/frmGlobalKeyboard.h"
#include "ui_frmGlobal.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>

#include <algorithm>

using basPrograms::ResStrings;

namespace {

// The word on show, as txtWordEnglish's tag holds it.
qint32 tagIndex(const QWidget *box)
{
    bool ok = false;
    const qint32 index = box->property(tagProperty).toString().toInt(&ok);
    if (!ok)
        throw Failure(QStringLiteral("Type mismatch"));
    return index;
}
} // namespace

void frmGlobal::wireTest()
{
    auto guarded = [this](auto handler) { return [this, handler] { guardEvent(m_platform, handler); }; };
    connect(ui->cmdStartStop, &QPushButton::clicked, this, guarded([this] { cmdStartStop_Click(); }));
    connect(ui->txtWordForeign, &QLineEdit::returnPressed, this, guarded([this] {
                int keyAscii = 13;
                txtWordForeign_KeyPress(keyAscii);
            }));
    connect(ui->cmdHint, &QPushButton::clicked, this, guarded([this] { cmdHint_Click(); }));
    connect(ui->spnLetters, &SpinButton::SpinDown, this, guarded([this] { spnLetters_SpinDown(); }));
    connect(ui->spnLetters, &SpinButton::SpinUp, this, guarded([this] { spnLetters_SpinUp(); }));
    connect(ui->mnuTest, &QMenu::aboutToShow, this, guarded([this] { mnuTest_Click(); }));
    // Disabled actions ignore their shortcut: once the menu closes both items
    // take F2 again, and both start or stop by the button's caption.
    connect(ui->mnuTest, &QMenu::aboutToHide, this, guarded([this] {
                ui->mnuTestStart->setEnabled(true);
                ui->mnuTestStop->setEnabled(true);
            }));
    connect(ui->mnuTestStart, &QAction::triggered, this, guarded([this] { mnuTestStart_Click(); }));
    connect(ui->mnuTestStop, &QAction::triggered, this, guarded([this] { mnuTestStop_Click(); }));
}

void frmGlobal::cmdStartStop_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdStartStop_Click"));

    on([] { MousePointer::setHourglass(); });
    if (on.condition([&] { return ui->cmdStartStop->text() == ResStrings(dialogs, 13); })) {
        QVector<qint64> ids;
        on([&] {
            // In list order.  Asking each item whether it is selected
            // searches the whole selection each time, which with a thousand
            // categories chosen cost more than reading their words.
            ids.clear();
            QList<int> rows;
            for (const QModelIndex &index : ui->lstCategories->selectionModel()->selectedIndexes())
                rows.append(index.row());
            std::sort(rows.begin(), rows.end());
            for (const int row : rows)
                ids.append(ui->lstCategories->item(row)->data(Qt::UserRole).toLongLong());
        });
        if (ids.isEmpty()) {
            on([&] { dialogs.msgBox(ResStrings(dialogs, 32), MsgBox::Critical | MsgBox::OKOnly); });
        } else if (on.condition([&] {
                       if (!m_dbVocabulary)
                           throw Failure(QStringLiteral("Object variable or With block variable not set"));
                       const QVariant loaded = basStack::LoadTestWords(m_platform, *m_dbVocabulary, m_stack, ids);
                       return loaded.typeId() == QMetaType::Bool && loaded.toBool();
                   })) {
            on([&] { startPractice(ids); });
            on([&] { ui->txtWordEnglish->setEnabled(true); });
            on([&] { ui->txtWordForeign->setEnabled(true); });
            on([&] { ui->lstCategories->setEnabled(false); });
            on([&] { ui->cmdStartStop->setText(ResStrings(dialogs, 14)); });
            on([&] { ShowNewWord(); });
            on([&] { m_typingHelp->testStarted(); });
            // The first answer is typed at once, whatever started the test.
            on([&] { ui->txtWordForeign->setFocus(); });
        }
    } else {
        on([&] { ui->txtWordEnglish->setEnabled(false); });
        on([&] { ui->txtWordForeign->setEnabled(false); });
        on([&] { ui->lstCategories->setEnabled(true); });
        on([&] { stopPractice(); });
        on([&] { ui->cmdStartStop->setText(ResStrings(dialogs, 13)); });
        on([&] { m_typingHelp->testStopped(); });
        on([&] { announceWordAsked(*this, QString()); });
    }
    on([] { MousePointer::setDefault(); });
}

void frmGlobal::ShowNewWord()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowNewWord"));
    qint32 index = 0;
    on([&] { index = m_stack.PopWord(); });
    on([&] { ui->txtWordEnglish->setText(Direction::asked(m_stack.word(index))); });
    on([&] { ui->txtWordEnglish->setProperty(tagProperty, QString::number(index)); });
    on([&] { announceWordAsked(*this, ui->txtWordEnglish->text()); });
    HintUsed = false;
}

QString frmGlobal::ArticleWordForeign(qint32 &lngNumber)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ArticleWordForeign"));
    return on.value(
        [&] {
            const basStack::TestWord &word = m_stack.word(lngNumber);
            return AnswerCheck::articleWordForeign(word.Article, word.WordForeign);
        },
        QString());
}

void frmGlobal::mnuTest_Click()
{
    const bool idle = ui->cmdStartStop->text() == ResStrings(*m_platform.dialogs, 13);
    ui->mnuTestStart->setEnabled(idle);
    ui->mnuTestStop->setEnabled(!idle);
}

void frmGlobal::mnuTestStart_Click()
{
    ui->tabsGlobal->setCurrentIndex(1);
    cmdStartStop_Click();
}

void frmGlobal::mnuTestStop_Click()
{
    ui->tabsGlobal->setCurrentIndex(1);
    cmdStartStop_Click();
}

void frmGlobal::txtWordForeign_KeyPress(int &keyAscii)
{
    if (keyAscii != 13)
        return;
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("txtWordForeign_KeyPress"));
    if (ui->txtWordForeign->text().isEmpty())
        return;

    qint32 index = 0;
    on([&] { index = tagIndex(ui->txtWordEnglish); });
    basStack::TestWord asked;
    on([&] { asked = m_stack.word(index); });
    QString strCorrect;
    on([&] { strCorrect = asked.Direction == Direction::ForeignToEnglish ? asked.WordEnglish : ArticleWordForeign(index); });
    // Judged exactly as typed: no trimming, no folding.
    const AnswerCheck::Grade grade = Direction::grade(ui->txtWordForeign->text(), asked);
    const bool correct = grade == AnswerCheck::Grade::Correct;
    on([&] { recordAnswer(index, grade); });

    on([&] {
        const int number = AnswerCheck::messageNumber(grade);
        const QString message = correct ? ResStrings(dialogs, number) : ResStrings(dialogs, number, {strCorrect});
        dialogs.msgBox(message, MsgBox::OKOnly, programTitle());
    });
    on([&] { ui->txtWordForeign->setText(correct ? QString() : strCorrect); });
    on([&] { m_typingHelp->verdictGiven(index, grade, HintUsed); });
    on([&] { m_stack.RateWord(index, AnswerCheck::factor(grade, HintUsed)); });
    on([&] { ShowNewWord(); });

    // The next answer replaces whatever the box shows now.
    on([&] { ui->txtWordForeign->setFocus(); });
    on([&] { ui->txtWordForeign->setSelection(0, int(ui->txtWordForeign->text().size())); });
}

void frmGlobal::cmdHint_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdHint_Click"));
    // Before the first test no word has been on show: there is nothing to
    // hint at, and the click does nothing.
    if (ui->txtWordEnglish->property(tagProperty).toString().isEmpty())
        return;

    qint32 index = 0;
    on([&] { index = tagIndex(ui->txtWordEnglish); });
    if (HintLetters < 11) {
        on([&] {
            const QString start = Direction::hinted(m_stack.word(index)).left(qMax<qint16>(HintLetters, 0));
            dialogs.msgBox(ResStrings(dialogs, 11) + start, MsgBox::Information | MsgBox::OKOnly);
        });
    } else {
        on([&] {
            const QString solution = m_stack.word(index).Direction == Direction::ForeignToEnglish
                                         ? m_stack.word(index).WordEnglish
                                         : ArticleWordForeign(index);
            dialogs.msgBox(ResStrings(dialogs, 12) + solution, MsgBox::Information | MsgBox::OKOnly);
        });
    }
    HintUsed = true;
    // Back to the answer, as the hint was asked for to type it.
    if (ui->txtWordForeign->isEnabled())
        ui->txtWordForeign->setFocus();
}

void frmGlobal::spnLetters_SpinDown()
{
    if (HintLetters > 1)
        --HintLetters;
    ChangeSpin();
}

void frmGlobal::spnLetters_SpinUp()
{
    if (HintLetters < 11)
        ++HintLetters;
    ChangeSpin();
}

void frmGlobal::ChangeSpin()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ChangeSpin"));
    if (HintLetters < 11)
        on([&] { ui->cmdHint->setText(ResStrings(dialogs, 18, {int(HintLetters)})); });
    else
        on([&] { ui->cmdHint->setText(ResStrings(dialogs, 19)); });
}
