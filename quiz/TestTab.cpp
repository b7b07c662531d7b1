#include "quiz/TestTab.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "quiz/AnswerCheck.h"
#include "quiz/AskedName.h"
#include "quiz/CharacterRow.h"
#include "quiz/Corrections.h"
#include "quiz/HintLine.h"
#include "quiz/ModePanel.h"
#include "quiz/PracticeMode.h"
#include "quiz/TestSummary.h"
#include "quiz/StackModel.h"
#include "quiz/TestRun.h"
#include "quiz/TestSpeech.h"
#include "quiz/VerdictText.h"
#include "ui/MousePointer.h"
#include "ui/SpinButton.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using basPrograms::ResStrings;

TestTab::TestTab(Platform &platform, DataSource &source, TestRun &run, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_run(run), m_ui(widgets),
      m_stackModel(new StackModel(run.stack(), this)), m_answerRow(new CharacterRow(widgets.tab)),
      m_speech(new TestSpeech(platform, run, widgets.tab, widgets.answer, this)),
      m_corrections(new Corrections(platform, run,
                                    {widgets.tabs, widgets.tab, widgets.answer, widgets.takeBack, widgets.wasRight}, this)),
      m_askedName(new AskedName(run, widgets.asked, widgets.answer, this)),
      m_panel(new ModePanel(run, widgets.tab, widgets.answer, {widgets.hint, widgets.letters}, this))
{
    m_run.setStackView(m_stackModel);
    m_run.setFront(this);
    // A table of one column rather than a list view: a list view lays out
    // every row again after each insert, which a 100,000-word test feels on
    // every answer; a table's rows all have the header's one height.
    QTableView *stack = m_ui.stack;
    stack->setModel(m_stackModel);
    stack->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    stack->verticalHeader()->setDefaultSectionSize(stack->fontMetrics().height() + 2);

    m_answerRow->setTarget(m_ui.answer);
    placeHintLine();
    // Made after the form's controls, the two buttons would come last in
    // the Tab order: they take their place along the hint's line.
    QWidget::setTabOrder(m_ui.letters, m_speech->button());
    QWidget::setTabOrder(m_speech->button(), m_corrections->button());
    QWidget::setTabOrder(m_corrections->button(), m_ui.stack);

    connect(m_ui.startStop, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdStartStop_Click(); }));
    connect(m_ui.answer, &QLineEdit::returnPressed, this, guarded(m_platform, [this] {
                int keyAscii = 13;
                txtWordForeign_KeyPress(keyAscii);
            }));
    connect(m_ui.hint, &QPushButton::clicked, this, guarded(m_platform, [this] { cmdHint_Click(); }));
    connect(m_ui.letters, &SpinButton::SpinDown, this, guarded(m_platform, [this] { spnLetters_SpinDown(); }));
    connect(m_ui.letters, &SpinButton::SpinUp, this, guarded(m_platform, [this] { spnLetters_SpinUp(); }));
}

TestTab::~TestTab()
{
    // The test outlives its list and its front here.
    m_run.setStackView(nullptr);
    m_run.setFront(nullptr);
}

QVector<qint64> TestTab::chosenCategories() const
{
    // In list order.  Asking each item whether it is selected searches the
    // whole selection each time, which with a thousand categories chosen
    // cost more than reading their words.
    QList<int> rows;
    for (const QModelIndex &index : m_ui.categories->selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QVector<qint64> ids;
    for (const int row : rows)
        ids.append(m_ui.categories->item(row)->data(Qt::UserRole).toLongLong());
    return ids;
}

void TestTab::cmdStartStop_Click()
{
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("cmdStartStop_Click"));

    on([] { MousePointer::setHourglass(); });
    if (on.condition([&] { return !m_run.running(); })) {
        QVector<qint64> ids;
        on([&] { ids = chosenCategories(); });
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
                       const QVariant loaded = m_run.load(*db, ids, chosen ? &*chosen : nullptr);
                       return loaded.typeId() == QMetaType::Bool && loaded.toBool() && m_panel->canStart(*db, ids, dialogs);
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
                m_run.begin();
                m_began = m_platform.clock->currentUtc();
                m_dueTest = chosen.has_value();
                m_panel->started();
            });
            on([&] { m_run.showNewWord(); });
            on([&] {
                placeHintLine();
                verdictsChanged();
            });
            // The first answer is given at once, whatever started the test.
            on([&] { m_panel->focusAnswer(); });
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
            m_run.stop();
            m_panel->stopped(TestSummary::of(m_run.verdicts(), m_began.secsTo(m_platform.clock->currentUtc())));
        });
        on([&] { verdictsChanged(); });
        on([&] { m_askedName->announce(QString()); });
        on([&] { m_speech->stopped(); });
    }
    on([] { MousePointer::setDefault(); });
}

void TestTab::showWord(qint32 index)
{
    m_ui.asked->setText(m_run.asked(index));
    // Letters to type with, only where an answer is typed.
    m_answerRow->setCharacters(m_run.mode() == PracticeMode::Type ? m_run.lettersFor(index) : QStringList());
    m_askedName->announce(m_ui.asked->text());
    m_speech->wordShown(index);
    if (m_run.mode() != PracticeMode::Type)
        m_panel->showWord(index);
}

void TestTab::revealed(const Spoken &solution)
{
    m_speech->solutionDue(solution);
    m_panel->revealed(solution);
}

void TestTab::solutionDue(const Spoken &solution)
{
    m_speech->solutionDue(solution);
}

void TestTab::showVerdict(const VerdictText::Shown &verdict)
{
    Dialogs &dialogs = *m_platform.dialogs;
    if (m_panel->showVerdict(verdict, dialogs))
        return;
    if (verdict.correct())
        dialogs.msgBox(ResStrings(dialogs, verdict.message), MsgBox::OKOnly, programTitle());
    else
        dialogs.msgBoxWithDetails(ResStrings(dialogs, verdict.message, {verdict.solution}), MsgBox::OKOnly,
                                  programTitle(), verdict.details);
}

QString TestTab::answerText() const
{
    return m_ui.answer->text();
}

void TestTab::setAnswerText(const QString &text)
{
    m_ui.answer->setText(text);
}

void TestTab::verdictsChanged()
{
    m_corrections->update();
    if (!m_dueTest || !m_run.running())
        return;
    // A Due-words test has done its work once each word was asked.
    QSet<qint32> asked;
    for (const TestVerdicts::Given &given : m_run.verdicts().all())
        asked.insert(given.word);
    if (asked.size() >= m_run.stack().testWords().size()) {
        m_dueTest = false;
        // After the answer's own steps, which are still under way.
        QTimer::singleShot(0, this, guarded(m_platform, [this] {
                               if (m_run.running())
                                   cmdStartStop_Click();
                           }));
    }
}

QString TestTab::ArticleWordForeign(qint32 &lngNumber)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ArticleWordForeign"));
    return on.value(
        [&] {
            const QVector<basStack::TestWord> &words = m_run.stack().testWords();
            if (lngNumber < 0 || lngNumber >= words.size())
                throw Failure(QStringLiteral("Subscript out of range"));
            return AnswerCheck::articleWordForeign(words.at(lngNumber).Article, words.at(lngNumber).WordForeign);
        },
        QString());
}

void TestTab::mnuTest_Click()
{
    const bool idle = !m_run.running();
    m_ui.start->setEnabled(idle);
    m_ui.stop->setEnabled(!idle);
    verdictsChanged();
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
    if (keyAscii != 13 || m_ui.answer->text().isEmpty())
        return;
    m_run.answer(m_ui.answer->text());
    // The next answer replaces whatever the box shows now.
    m_ui.answer->setFocus();
    m_ui.answer->selectAll();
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

void TestTab::setPronunciation(Pronunciation *speech)
{
    m_speech->setPronunciation(speech);
}

void TestTab::placeHintLine()
{
    HintLine{m_ui.hint, m_ui.letters, m_ui.answer, m_speech->button(), m_corrections->button(), m_answerRow}.place(
        *m_platform.dialogs);
}
