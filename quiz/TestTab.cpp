#include "quiz/TestTab.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "quiz/AnswerCheck.h"
#include "quiz/Direction.h"
#include "quiz/Pronunciation.h"
#include "quiz/SpecialCharacters.h"
#include "quiz/StackModel.h"
#include "quiz/TestRun.h"
#include "quiz/CharacterRow.h"
#include "ui/MousePointer.h"
#include "ui/SpinButton.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

using basPrograms::ResStrings;

namespace {
// The marks of the letters that differ: never a colour alone, so that they
// read in any colours, in print and to a learner who cannot tell red from
// green.  Letters typed too many are struck through, letters wrong in the
// answer underlined; in the solution, the letters missing or wrong are
// underlined.  Bold on a light ground for all of them, so that a thin line
// under one letter is not all there is to see.
const char *const addedStyle =
    "color:#a00000; background-color:#ffe0e0; font-weight:bold; text-decoration:line-through";
const char *const wrongStyle =
    "color:#a00000; background-color:#ffe0e0; font-weight:bold; text-decoration:underline";
const char *const rightStyle =
    "color:#005a00; background-color:#dcf5dc; font-weight:bold; text-decoration:underline";

QString marked(const QString &text, const char *style)
{
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(QLatin1String(style), text.toHtmlEscaped());
}

// The answer as typed over the solution it came closest to, the differing
// letters marked, and the same in words for a screen reader.
Dialogs::Details differencesShown(const QString &typed, const QString &closest)
{
    QString typedLine;
    QString solutionLine;
    for (const AnswerCheck::Piece &piece : AnswerCheck::differences(typed, closest)) {
        switch (piece.kind) {
        case AnswerCheck::Piece::Same:
            typedLine += piece.typed.toHtmlEscaped();
            solutionLine += piece.expected.toHtmlEscaped();
            break;
        case AnswerCheck::Piece::Added:
            typedLine += marked(piece.typed, addedStyle);
            break;
        case AnswerCheck::Piece::Missing:
            solutionLine += marked(piece.expected, rightStyle);
            break;
        case AnswerCheck::Piece::Changed:
            typedLine += marked(piece.typed, wrongStyle);
            solutionLine += marked(piece.expected, rightStyle);
            break;
        }
    }
    // A table keeps both words in one column; blanks stay as typed.  Larger
    // than the message, labels and words alike, so that they share a line.
    const QString row = QStringLiteral("<tr><td>%1</td><td style=\"white-space:pre\">%2</td></tr>");
    const QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\" style=\"font-size:large\">") +
                         row.arg(TestTab::tr("You typed:").toHtmlEscaped(), typedLine) +
                         row.arg(TestTab::tr("Solution:").toHtmlEscaped(), solutionLine) + QStringLiteral("</table>");
    return {html, AnswerCheck::spokenDifferences(typed, closest)};
}
} // namespace

TestTab::TestTab(Platform &platform, DataSource &source, TestRun &run, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_run(run), m_ui(widgets),
      m_stackModel(new StackModel(run.stack(), this)), m_answerRow(new CharacterRow(widgets.tab)),
      m_wasRight(new QPushButton(tr("I was right"), widgets.tab)), m_speak(new QPushButton(tr("Speak"), widgets.tab)),
      m_answerName(widgets.answer->accessibleName())
{
    m_run.stack().setView(m_stackModel);
    // A table of one column rather than a list view: a list view lays out
    // every row again after each insert, which a 100,000-word test feels on
    // every answer; a table's rows all have the header's one height.
    QTableView *stack = m_ui.stack;
    stack->setModel(m_stackModel);
    stack->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    stack->verticalHeader()->setDefaultSectionSize(stack->fontMetrics().height() + 2);

    m_answerRow->setTarget(m_ui.answer);
    m_wasRight->setObjectName(QStringLiteral("cmdWasRight"));
    m_wasRight->setEnabled(false);
    m_speak->setObjectName(QStringLiteral("cmdSpeak"));
    m_speak->setAccessibleName(tr("Speak the word asked"));
    updateSpeak();
    placeTypingHelp();
    // Made after the form's controls, the two buttons would come last in
    // the Tab order: they take their place along the hint's line.
    QWidget::setTabOrder(m_ui.letters, m_speak);
    QWidget::setTabOrder(m_speak, m_wasRight);
    QWidget::setTabOrder(m_wasRight, m_ui.stack);
    addRereadKey();
    // Its key works anywhere on the tab, and not beyond: elsewhere
    // Ctrl+Shift+Z belongs to the control that has the focus.
    m_ui.tab->addAction(m_ui.takeBack);
    m_ui.tab->addAction(m_ui.wasRight);
    updateWasRight();
    wire();
}

TestTab::~TestTab()
{
    // The stack outlives its list here.
    m_run.stack().setView(nullptr);
}

void TestTab::wire()
{
    connect(m_ui.startStop, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdStartStop_Click(); }));
    connect(m_ui.answer, &QLineEdit::returnPressed, this, guarded(m_platform, [this] {
                int keyAscii = 13;
                txtWordForeign_KeyPress(keyAscii);
            }));
    connect(m_ui.hint, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdHint_Click(); }));
    connect(m_ui.letters, &SpinButton::SpinDown, this, guarded(m_platform, [this] { spnLetters_SpinDown(); }));
    connect(m_ui.letters, &SpinButton::SpinUp, this, guarded(m_platform, [this] { spnLetters_SpinUp(); }));
    connect(m_wasRight, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdWasRight_Click(); }));
    connect(m_ui.takeBack, &QAction::triggered, this, guarded(m_platform, [this] { mnuTestTakeBack_Click(); }));
    connect(m_ui.wasRight, &QAction::triggered, this, guarded(m_platform, [this] { cmdWasRight_Click(); }));
    connect(m_speak, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdSpeak_Click(); }));
    // F6 wherever the focus is on the tab, the answer box above all: the
    // button would take the focus away from the answer.
    auto *speakKey = new QShortcut(QKeySequence(Qt::Key_F6), m_ui.tab, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    speakKey->setObjectName(QStringLiteral("keySpeak"));
    connect(speakKey, &QShortcut::activated, this, guarded(m_platform, [this] { cmdSpeak_Click(); }));
    // Ctrl+Shift+Z in the answer box takes the last answer back while there
    // is one; otherwise it redoes typing, as always.
    m_ui.answer->installEventFilter(this);
}

void TestTab::placeTypingHelp()
{
    // The classic layout stays: Speak and "I was right" join the hint's
    // line, within the answer box's width, the letter row goes under it.
    // Where the line is too narrow for all of them, the hint button gives up
    // the width its longest caption does not need.
    QRect hint = m_ui.hint->geometry();
    QRect spin = m_ui.letters->geometry();
    const QRect answer = m_ui.answer->geometry();
    const int gap = 6;
    const int speakWidth = qMax(m_speak->sizeHint().width(), 60);
    const int wasRightWidth = qMax(m_wasRight->sizeHint().width(), 100);
    const int spinGap = spin.left() - hint.right() - 1;
    const int needed = hint.width() + spinGap + spin.width() + gap + speakWidth + gap + wasRightWidth;
    const int overflow = needed - answer.width() - (answer.left() - hint.left());
    if (overflow > 0) {
        Dialogs &dialogs = *m_platform.dialogs;
        const QFontMetrics metrics = m_ui.hint->fontMetrics();
        const int padding = m_ui.hint->sizeHint().width() - metrics.horizontalAdvance(m_ui.hint->text());
        int longest = metrics.horizontalAdvance(basPrograms::ResStrings(dialogs, 19));
        for (int letters = 1; letters < TestRun::wholeWord; ++letters)
            longest = qMax(longest, metrics.horizontalAdvance(basPrograms::ResStrings(dialogs, 18, {letters})));
        hint.setWidth(qMax(hint.width() - overflow, longest + padding));
        m_ui.hint->setGeometry(hint);
        spin.moveLeft(hint.right() + 1 + spinGap);
        m_ui.letters->setGeometry(spin);
    }
    m_speak->setGeometry(spin.right() + 1 + gap, hint.top(), speakWidth, hint.height());
    const int wasRightLeft = qMax(answer.right() + 1 - wasRightWidth, m_speak->geometry().right() + 1 + gap);
    m_wasRight->setGeometry(wasRightLeft, hint.top(), wasRightWidth, hint.height());
    const int rowTop = hint.bottom() + 4;
    m_answerRow->setGeometry(answer.left(), rowTop, answer.width(), m_answerRow->sizeHint().height());
}

void TestTab::cmdStartStop_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdStartStop_Click"));

    on([] { MousePointer::setHourglass(); });
    if (on.condition([&] { return !m_run.running(); })) {
        QVector<qint64> ids;
        on([&] {
            // In list order.  Asking each item whether it is selected
            // searches the whole selection each time, which with a thousand
            // categories chosen cost more than reading their words.
            ids.clear();
            QList<int> rows;
            for (const QModelIndex &index : m_ui.categories->selectionModel()->selectedIndexes())
                rows.append(index.row());
            std::sort(rows.begin(), rows.end());
            for (const int row : rows)
                ids.append(m_ui.categories->item(row)->data(Qt::UserRole).toLongLong());
        });
        std::optional<QVector<qint64>> chosen;
        if (m_chooseWords)
            on([&] { chosen = m_chooseWords(ids); });
        if (ids.isEmpty() && !chosen) {
            on([&] { dialogs.msgBox(ResStrings(dialogs, 32), MsgBox::Critical | MsgBox::OKOnly); });
        } else if (chosen && chosen->isEmpty()) {
            // Nothing to ask; the learner was told.
        } else if (on.condition([&] {
                       Database *db = m_source.database();
                       if (!db)
                           throw Failure(QStringLiteral("Object variable or With block variable not set"));
                       const QVariant loaded = basStack::LoadTestWords(m_platform, *db, m_run.stack(), ids,
                                                                       chosen ? &*chosen : nullptr);
                       return loaded.typeId() == QMetaType::Bool && loaded.toBool();
                   })) {
            on([&] { m_run.drawDirections(); });
            on([&] {
                if (m_practiceStarts)
                    m_practiceStarts(ids);
            });
            on([&] { m_ui.asked->setEnabled(true); });
            on([&] { m_ui.answer->setEnabled(true); });
            on([&] { m_ui.categories->setEnabled(false); });
            on([&] {
                m_ui.startStop->setText(ResStrings(dialogs, 14));
                m_run.setRunning(true);
            });
            on([&] { ShowNewWord(); });
            on([&] {
                // The row offers the letters of the test's words on the
                // side the answer is typed in.
                SpecialCharacters::Counter foreign;
                SpecialCharacters::Counter english;
                for (const basStack::TestWord &word : m_run.stack().testWords()) {
                    foreign.add(word.Article);
                    foreign.add(word.WordForeign);
                    english.add(word.WordEnglish);
                }
                m_foreignLetters = foreign.result();
                m_englishLetters = english.result();
                if (const std::optional<qint32> shown = m_run.wordOnShow())
                    showLettersFor(*shown);
                placeTypingHelp();
                m_run.forgetVerdict();
                updateWasRight();
            });
            // The first answer is typed at once, whatever started the test.
            on([&] { m_ui.answer->setFocus(); });
        }
    } else {
        on([&] { m_ui.asked->setEnabled(false); });
        on([&] { m_ui.answer->setEnabled(false); });
        on([&] { m_ui.categories->setEnabled(true); });
        on([&] {
            if (m_practiceStops)
                m_practiceStops();
        });
        on([&] {
            m_ui.startStop->setText(ResStrings(dialogs, 13));
            m_run.setRunning(false);
        });
        on([&] { updateWasRight(); });
        on([&] { clearLeftSolution(); });
        on([&] { announceWordAsked(QString()); });
        on([&] {
            if (m_speech)
                m_speech->stop();
            updateSpeak();
        });
    }
    on([] { MousePointer::setDefault(); });
}

void TestTab::ShowNewWord()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowNewWord"));
    qint32 index = 0;
    on([&] { index = m_run.showNext(); });
    presentWord(on, index);
}

void TestTab::presentWord(Handler &on, qint32 index)
{
    on([&] { m_ui.asked->setText(m_run.asked(index)); });
    on([&] { showLettersFor(index); });
    on([&] { announceWordAsked(m_ui.asked->text()); });
    // A new word stops the old one, said or not.
    on([&] {
        if (!m_speech) {
            updateSpeak();
            return;
        }
        const Said asked = askedAloud(index);
        updateSpeak(&asked);
        if (m_speech->speakNewWords())
            say(asked);
        else
            m_speech->stop();
    });
}

QString TestTab::ArticleWordForeign(qint32 &lngNumber)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ArticleWordForeign"));
    return on.value(
        [&] {
            const basStack::TestWord &word = m_run.stack().word(lngNumber);
            return AnswerCheck::articleWordForeign(word.Article, word.WordForeign);
        },
        QString());
}

void TestTab::mnuTest_Click()
{
    const bool idle = !m_run.running();
    m_ui.start->setEnabled(idle);
    m_ui.stop->setEnabled(!idle);
    updateWasRight();
}

void TestTab::mnuTestStart_Click()
{
    m_ui.tabs->setCurrentWidget(m_ui.tab);
    cmdStartStop_Click();
}

void TestTab::mnuTestStop_Click()
{
    m_ui.tabs->setCurrentWidget(m_ui.tab);
    cmdStartStop_Click();
}

void TestTab::txtWordForeign_KeyPress(int &keyAscii)
{
    if (keyAscii != 13)
        return;
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("txtWordForeign_KeyPress"));
    if (m_ui.answer->text().isEmpty())
        return;

    qint32 index = 0;
    on([&] { index = m_run.requireWordOnShow(); });
    QString strCorrect;
    on([&] { strCorrect = m_run.solution(index); });
    // Judged exactly as typed: no trimming, no folding.
    const QString typed = m_ui.answer->text();
    AnswerCheck::Verdict verdict;
    on([&] { verdict = m_run.judge(index, typed); });
    const AnswerCheck::Grade grade = verdict.grade;
    const bool correct = grade == AnswerCheck::Grade::Correct;
    // Looked up only when it is to be said, and before the verdict is
    // recorded, which draws the direction of the word's next asking.
    const bool sayTheSolution = !correct && m_speech && m_speech->speakSolutions();
    Said solutionSaid;
    if (sayTheSolution)
        on([&] { solutionSaid = solutionAloud(index); });
    on([&] { m_run.record(index, grade); });

    // Said while the verdict is on show; the next word cuts it short.
    if (sayTheSolution)
        on([&] { say(solutionSaid); });
    on([&] {
        const int number = AnswerCheck::messageNumber(grade);
        if (correct) {
            dialogs.msgBox(ResStrings(dialogs, number), MsgBox::OKOnly, programTitle());
            return;
        }
        // Under the message, where the answer went wrong.
        const QString closest = verdict.closest.isEmpty() ? strCorrect : verdict.closest;
        dialogs.msgBoxWithDetails(ResStrings(dialogs, number, {strCorrect}), MsgBox::OKOnly, programTitle(),
                                  differencesShown(typed, closest));
    });
    on([&] { showAfterVerdict(correct ? QString() : strCorrect); });
    on([&] {
        m_run.keepVerdict(index, grade, typed);
        updateWasRight();
    });
    on([&] { m_run.rate(index, grade); });
    on([&] { ShowNewWord(); });

    // The next answer replaces whatever the box shows now.
    on([&] { m_ui.answer->setFocus(); });
    on([&] { m_ui.answer->setSelection(0, int(m_ui.answer->text().size())); });
}

void TestTab::cmdHint_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdHint_Click"));
    // Before the first test no word has been on show: there is nothing to
    // hint at, and the click does nothing.
    if (!m_run.wordOnShow())
        return;

    const qint32 index = *m_run.wordOnShow();
    if (m_run.hintLetters() < TestRun::wholeWord)
        on([&] { dialogs.msgBox(ResStrings(dialogs, 11) + m_run.hintStart(index), MsgBox::Information | MsgBox::OKOnly); });
    else
        on([&] { dialogs.msgBox(ResStrings(dialogs, 12) + m_run.solution(index), MsgBox::Information | MsgBox::OKOnly); });
    m_run.noteHintUsed();
    // Back to the answer, as the hint was asked for to type it.
    if (m_ui.answer->isEnabled())
        m_ui.answer->setFocus();
}

void TestTab::spnLetters_SpinDown()
{
    m_run.fewerHintLetters();
    ChangeSpin();
}

void TestTab::spnLetters_SpinUp()
{
    m_run.moreHintLetters();
    ChangeSpin();
}

void TestTab::ChangeSpin()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ChangeSpin"));
    if (m_run.hintLetters() < TestRun::wholeWord)
        on([&] { m_ui.hint->setText(ResStrings(dialogs, 18, {m_run.hintLetters()})); });
    else
        on([&] { m_ui.hint->setText(ResStrings(dialogs, 19)); });
}

void TestTab::tabShown()
{
    m_run.ensureHintLetters();
}

void TestTab::updateWasRight()
{
    const bool offered = m_run.canTakeBack();
    const QString key = m_ui.wasRight->shortcut().toString(QKeySequence::NativeText);
    // Named by the word it counts: after a take-back the word on show is
    // not always the word of the verdict.
    const QString word = offered ? m_run.verdictWord() : QString();
    const QString tip = word.isEmpty() ? tr("Count the last answer as correct after all (%1)").arg(key)
                                       : tr("Count your answer to %1 as correct after all (%2)").arg(word, key);
    m_wasRight->setEnabled(offered);
    m_wasRight->setAccessibleName(word.isEmpty() ? tr("I was right") : tr("I was right: %1").arg(word));
    m_wasRight->setToolTip(tip);
    m_wasRight->setAccessibleDescription(tip);
    m_ui.wasRight->setEnabled(offered);
    m_ui.wasRight->setText(word.isEmpty() ? tr("&I was right")
                                          : tr("&I was right: %1").arg(QString(word).replace(QLatin1Char('&'),
                                                                                              QLatin1String("&&"))));
    m_ui.takeBack->setEnabled(m_run.canUndo());
}

void TestTab::showAfterVerdict(const QString &text)
{
    m_ui.answer->setText(text);
    m_leftSolution = text;
}

void TestTab::clearLeftSolution()
{
    if (!m_leftSolution.isEmpty() && m_ui.answer->text() == m_leftSolution)
        m_ui.answer->clear();
    m_leftSolution.clear();
}

void TestTab::showLettersFor(qint32 index)
{
    const bool english = m_run.stack().word(index).Direction == Direction::ForeignToEnglish;
    m_answerRow->setCharacters(english ? m_englishLetters : m_foreignLetters);
}

void TestTab::mnuTestTakeBack_Click()
{
    if (!m_run.canUndo())
        return;
    m_ui.tabs->setCurrentWidget(m_ui.tab);
    try {
        const TestRun::Undone undone = m_run.undo();
        Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuTestTakeBack_Click"));
        presentWord(on, undone.word);
        // The answer as it was given, to be finished or put right.
        m_ui.answer->setText(undone.typed);
        m_leftSolution.clear();
    } catch (const Failure &failure) {
        m_platform.dialogs->msgBox(failure.message(), MsgBox::Critical | MsgBox::OKOnly);
    }
    updateWasRight();
    m_ui.answer->setFocus();
    m_ui.answer->deselect();
    m_ui.answer->end(false);
}

void TestTab::cmdWasRight_Click()
{
    if (!m_run.canTakeBack())
        return;
    try {
        const TestRun::TakenBack taken = m_run.takeBack();
        // The box still showing the correct answer of the word counted is
        // emptied, as after any correct answer; an answer the learner has
        // begun to the word on show stays, unless another word came on show.
        if (!taken.sameWord) {
            m_ui.answer->clear();
            ShowNewWord();
        }
        clearLeftSolution();
    } catch (const Failure &failure) {
        m_platform.dialogs->msgBox(failure.message(), MsgBox::Critical | MsgBox::OKOnly);
    }
    updateWasRight();
    m_ui.answer->setFocus();
}

void TestTab::announceWordAsked(const QString &word)
{
    // The word to translate is in a box that never has the focus: the answer
    // box names it, so it is read when the focus lands there and with each
    // new word.
    const QString name = word.isEmpty() ? m_answerName : tr("Answer for: %1").arg(word);
    if (m_ui.answer->accessibleName() != name)
        m_ui.answer->setAccessibleName(name);
}

void TestTab::addRereadKey()
{
    auto *reread = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), m_ui.answer, nullptr, nullptr, Qt::WidgetShortcut);
    connect(reread, &QShortcut::activated, this, [this] { rereadWordAsked(); });
}

void TestTab::rereadWordAsked()
{
    if (!m_run.running())
        return;
    // A screen reader speaks a name when it changes, and only then: the name
    // the box already has would be news to nobody.  So the key switches
    // between two wordings of the same word, and every press is heard.
    const QString word = m_ui.asked->text();
    const QString plain = tr("Answer for: %1").arg(word);
    m_ui.answer->setAccessibleName(m_ui.answer->accessibleName() == plain ? tr("Answer for: %1, again").arg(word)
                                                                           : plain);
}

bool TestTab::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the answer box still sends events while the
    // window that owns it is being destroyed.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched == m_ui.answer) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Before the box's own redo of typing, while there is a verdict to
        // take back.
        const bool takeBackKey = key->key() == Qt::Key_Z &&
                                 (key->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
        if (takeBackKey && m_run.canUndo()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                guardEvent(m_platform, [this] { mnuTestTakeBack_Click(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TestTab::Said TestTab::askedAloud(qint32 index)
{
    if (!m_speech)
        return {};
    const basStack::TestWord &word = m_run.stack().word(index);
    // The foreign word is said with its article, as it is shown.
    return {Direction::asked(word), word.Direction == Direction::ForeignToEnglish ? m_speech->ofWord(word.ID)
                                                                                  : Pronunciation::english()};
}

TestTab::Said TestTab::solutionAloud(qint32 index)
{
    if (!m_speech)
        return {};
    const basStack::TestWord &word = m_run.stack().word(index);
    return {Direction::solution(word), word.Direction == Direction::ForeignToEnglish ? Pronunciation::english()
                                                                                     : m_speech->ofWord(word.ID)};
}

void TestTab::say(const Said &said)
{
    if (m_speech)
        m_speech->say(said.text, said.voice);
}

void TestTab::setPronunciation(Pronunciation *speech)
{
    m_speech = speech;
    updateSpeak();
}

void TestTab::cmdSpeak_Click()
{
    // Only while a test asks a word: the last word of a stopped test is
    // no longer asked.
    if (!m_run.running() || !m_run.wordOnShow())
        return;
    say(askedAloud(*m_run.wordOnShow()));
    // The key keeps the focus where it was; a click on the button gives
    // it back to the answer, as after a hint.
    if (m_speak->hasFocus() && m_ui.answer->isEnabled())
        m_ui.answer->setFocus();
}

void TestTab::updateSpeak(const Said *asked)
{
    const QString key = tr("F6");
    QString why;
    if (!m_run.running() || !m_run.wordOnShow())
        why = tr("No word is asked: start a test first.");
    else if (!m_speech)
        why = tr("No speech service is running.");
    else
        why = m_speech->unavailable(asked ? asked->voice : askedAloud(*m_run.wordOnShow()).voice);
    m_speak->setEnabled(why.isEmpty());
    const QString tip = why.isEmpty() ? tr("Say the word asked (%1)").arg(key) : tr("Cannot speak: %1").arg(why);
    m_speak->setToolTip(tip);
    m_speak->setAccessibleDescription(tip);
}
