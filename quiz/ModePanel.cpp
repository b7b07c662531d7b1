/*
 * Runs the parts of the test tab that change with the practice mode: the mode box, one row of
 * numbered answer buttons, the verdict line and the closing list of words. canStart() gives the
 * run its word pool where the mode offers options, started() locks the mode and lays the tab out,
 * and stopped() brings the typing controls back. In between, showWord() and revealed() fill the
 * same buttons through setButtons(). Clicks and number keys meet in pressed(), which decides from
 * the run's mode and state what a button means.
 */
#include "quiz/ModePanel.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "quiz/PracticeMode.h"
#include "quiz/VerdictText.h"
#include "quiz/TestRun.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QShortcut>

namespace {

// In the order of the recall values: revealed() reads the name at recall - 1, and pressed() adds
// the button's index to Again, so both must change with it.
const char *const recallNames[] = {"Again", "Hard", "Good", "Easy"};

QString daysText(int days)
{
    return days <= 0 ? QStringLiteral("today") : days == 1 ? QStringLiteral("in 1 day") : QStringLiteral("in %1 days").arg(days);
}

} // namespace

ModePanel::ModePanel(TestRun &run, QWidget *tab, QLineEdit *answer, QVector<QWidget *> typing, QObject *parent)
    : QObject(parent), m_run(run), m_tab(tab), m_answer(answer), m_typing(std::move(typing)),
      m_mode(new QComboBox(tab)), m_inWindow(new QAction(tr("Show the &verdict in the window"), this)),
      m_frame(new QFrame(tab)), m_verdict(new QLabel(tab)), m_summary(new QListWidget(tab))
{
    m_mode->setObjectName(QStringLiteral("cboMode"));
    for (int mode = 0; mode < PracticeMode::count; ++mode)
        m_mode->addItem(PracticeMode::name(mode));
    m_mode->setAccessibleName(tr("Mode"));
    m_mode->setToolTip(tr("Mode: type the answer, choose it among four, flip a card and rate your recall, or "
                          "choose a noun's article"));
    // Under the Due words option, the stack list a row shorter.
    m_mode->setGeometry(408, 58, 105, 22);
    // Found by object name; a tab without such a child is left as it is.
    if (auto *stack = tab->findChild<QWidget *>(QStringLiteral("lstStack")))
        stack->setGeometry(408, 84, 105, 159);
    // Connected only after the items are in: the first item added to an empty combo box becomes
    // current and would already call setMode().
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) { m_run.setMode(index); });

    m_inWindow->setObjectName(QStringLiteral("mnuTestVerdictInWindow"));
    m_inWindow->setCheckable(true);

    m_frame->setObjectName(QStringLiteral("fraMode"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setAccessibleName(tr("Answers"));
    m_frame->setGeometry(16, 140, 385, 42);
    m_frame->hide();
    // One row, whatever the number of buttons: a language with thirty
    // articles scrolls sideways as the arrows move along it, and the window
    // keeps its size.
    auto *frameLayout = new QHBoxLayout(m_frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    m_scroll = new QScrollArea(m_frame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With no scroll bars, the row moves only from code: eventFilter() brings the focused button
    // into sight and setButtons() goes back to the left end.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *row = new QWidget;
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->setWidget(row);
    frameLayout->addWidget(m_scroll);

    m_verdict->setObjectName(QStringLiteral("lblVerdict"));
    m_verdict->setGeometry(16, 212, 385, 31);
    m_verdict->setWordWrap(true);
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_verdict->setAccessibleName(tr("Verdict"));
    m_verdict->hide();

    m_summary->setObjectName(QStringLiteral("lstSummary"));
    m_summary->setGeometry(16, 140, 385, 70);
    m_summary->setAccessibleName(tr("Words to look at again"));
    m_summary->setToolTip(tr("Enter or a double click opens the word in the word list"));
    m_summary->hide();
    // Row n of the list is entry n of m_summaryWords. With no row current or no handler set,
    // nothing opens.
    const auto open = [this] {
        const int row = m_summary->currentRow();
        if (m_openWord && row >= 0 && row < m_summaryWords.size())
            m_openWord(m_summaryWords.at(row));
    };
    connect(m_summary, &QListWidget::itemActivated, this, open);

    // Keys 1 to 9 press the buttons while a mode with buttons runs; Space
    // and Enter turn a Flip card over.
    for (int k = 0; k < 9; ++k) {
        // Active with the focus anywhere in the tab, so it stays disabled while answers are typed;
        // otherwise a digit would press a button instead of reaching the answer box. Key 1 passes
        // 0, the number of the first button.
        auto *key = new QShortcut(QKeySequence(Qt::Key_1 + k), tab, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        key->setEnabled(false);
        connect(key, &QShortcut::activated, this, [this, k] { pressed(k); });
        m_keys.append(key);
    }
}

void ModePanel::started()
{
    m_summary->hide();
    m_verdict->clear();
    m_verdict->hide();
    layoutFor(m_run.mode());
    // showWord() and pressed() both ask the run for its mode, so it must not change before
    // stopped().
    m_mode->setEnabled(false);
}

// Restores the typing layout whatever mode ran, then lists the words to look at again. The list
// and its word IDs are filled together, a skipped index leaving a gap in neither.
void ModePanel::stopped(const TestSummary &summary)
{
    m_mode->setEnabled(true);
    for (QShortcut *key : m_keys)
        key->setEnabled(false);
    m_frame->hide();
    for (QWidget *w : m_typing)
        w->show();
    m_answer->show();
    m_summaryWords.clear();
    m_summary->clear();
    for (const qint32 index : summary.again) {
        if (index < 0 || index >= m_run.stack().testWords().size())
            continue;
        const basStack::TestWord &word = m_run.stack().testWords().at(index);
        m_summary->addItem(word.WordEnglish + QStringLiteral(" — ")
                           + AnswerCheck::articleWordForeign(word.Article, word.WordForeign));
        m_summaryWords.append(word.ID);
    }
    // A test that ended before any word was asked shows neither list nor summary.
    if (summary.asked == 0)
        return;
    m_summary->setVisible(!m_summaryWords.isEmpty());
    showVerdict(summary.text() + (m_summaryWords.isEmpty() ? QString() : tr("; words to look at again:")));
}

void ModePanel::layoutFor(int mode)
{
    const bool typed = mode == PracticeMode::Type;
    m_frame->setVisible(!typed);
    m_answer->setVisible(typed);
    for (QWidget *w : m_typing)
        w->setVisible(typed);
    for (QShortcut *key : m_keys)
        key->setEnabled(!typed);
}

// Buttons are created as needed and kept for later words, the surplus ones hidden. A button's
// number therefore never changes, and the one its click handler captured stays right. The shown
// buttons are always the first ones in m_buttons, which the arrow keys in eventFilter() rely on.
void ModePanel::setButtons(const QStringList &texts, const QStringList &tips)
{
    QWidget *row = m_scroll->widget();
    auto *grid = static_cast<QGridLayout *>(row->layout());
    while (m_buttons.size() < texts.size()) {
        auto *button = new QPushButton(row);
        const int n = int(m_buttons.size());
        button->setObjectName(QStringLiteral("cmdMode_%1").arg(n + 1));
        button->setAutoDefault(true); // Enter presses the button with the focus
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, n] { pressed(n); });
        m_buttons.append(button);
    }
    // Four share the row; more keep the width of four and scroll.
    constexpr int shown = 4;
    // The 385 of the frame less 16 for its edges and three gaps of 2 leaves 363, so each button is
    // 90 wide.
    const int width = (385 - 16 - (shown - 1) * 2) / shown;
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton *button = m_buttons.at(i);
        grid->removeWidget(button);
        if (i >= texts.size()) {
            button->hide();
            continue;
        }
        grid->addWidget(button, 0, i);
        button->setFixedWidth(width);
        // Long options are cut to the button, each line on its own; the
        // whole text is in the tooltip and the name.
        QStringList lines = QStringLiteral("%1 %2").arg(i + 1).arg(texts.at(i)).split(QLatin1Char('\n'));
        // Cut first, doubled after: the second & is not drawn, so it must not count towards the
        // width, and a cut must not split a pair. A single & would vanish from the label and mark
        // a shortcut letter.
        for (QString &line : lines)
            line = button->fontMetrics().elidedText(line, Qt::ElideRight, width - 14).replace(QLatin1Char('&'), QLatin1String("&&"));
        // The leading & makes the number the button's mnemonic, so Alt with it works as well.
        button->setText(QLatin1Char('&') + lines.join(QLatin1Char('\n')));
        const QString whole = QString(texts.at(i)).replace(QLatin1Char('\n'), QLatin1String(", "));
        button->setAccessibleName(QStringLiteral("%1 %2").arg(i + 1).arg(whole));
        // Options come without tips, so their tooltip is the whole text and their description
        // stays empty.
        button->setToolTip(tips.value(i, whole));
        button->setAccessibleDescription(tips.value(i));
        button->show();
    }
    // All buttons take the height of the tallest, since ratings with a day count have two lines
    // and options usually one. The 4 added to the frame is the layout's margin of 2 above and
    // below.
    int rowHeight = 0;
    for (int i = 0; i < texts.size(); ++i)
        rowHeight = qMax(rowHeight, m_buttons.at(i)->sizeHint().height());
    for (int i = 0; i < texts.size(); ++i)
        m_buttons.at(i)->setFixedHeight(rowHeight);
    m_frame->setFixedSize(385, rowHeight + 4);
    m_scroll->horizontalScrollBar()->setValue(0);
}

void ModePanel::showWord(qint32 index)
{
    QStringList texts;
    QStringList tips;
    switch (m_run.mode()) {
    case PracticeMode::Choose:
    case PracticeMode::Articles:
        for (const Choices::Option &option : m_run.options())
            texts << option.text;
        break;
    case PracticeMode::Flip:
        texts << tr("Show the answer");
        tips << tr("Space or Enter shows the answer");
        break;
    default:
        return;
    }
    Q_UNUSED(index);
    setButtons(texts, tips);
    focusAnswer();
}

// Turns the Flip card's single button into the four ratings. With a day forecast set, a label has
// a second line, such as "Good" over "in 4 days"; without one it is the name alone.
void ModePanel::revealed(const Spoken &solution)
{
    QStringList texts;
    QStringList tips;
    const qint64 word = m_run.wordOnShow() ? m_run.stack().testWords().value(*m_run.wordOnShow()).ID : 0;
    for (int recall = PracticeMode::Again; recall <= PracticeMode::Easy; ++recall) {
        QString text = QString::fromLatin1(recallNames[recall - 1]);
        if (m_daysUntil)
            text += QLatin1Char('\n') + daysText(m_daysUntil(word, recall));
        texts << text;
    }
    tips << tr("Again: you did not recall it") << tr("Hard: you recalled it, with effort (not for a word you forgot)")
         << tr("Good: you recalled it") << tr("Easy: you recalled it at once");
    setButtons(texts, tips);
    showVerdict(tr("The answer: %1").arg(solution.text));
    // The focus was on the first button, which now reads Again. Moving it keeps a second press of
    // Enter from rating the word as forgotten.
    m_buttons.at(PracticeMode::Good - 1)->setFocus();
}

// With html given, the label switches to rich text, so the plain part is escaped: a < in a word
// would otherwise be read as markup. The spoken words go only into the accessible name.
void ModePanel::showVerdict(const QString &text, const QString &html, const QString &spoken)
{
    m_verdict->setTextFormat(html.isEmpty() ? Qt::PlainText : Qt::RichText);
    m_verdict->setText(html.isEmpty() ? text : text.toHtmlEscaped() + QStringLiteral(" ") + html);
    m_verdict->setToolTip(text);
    const QString name = spoken.isEmpty() ? text : text + QStringLiteral(" ") + spoken;
    m_verdict->setAccessibleName(name);
    m_verdict->show();
    // Heard as a box's text is heard: at once, whatever has the focus.
    QAccessibleEvent alert(m_verdict, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ModePanel::focusAnswer()
{
    if (m_run.mode() == PracticeMode::Type) {
        m_answer->setFocus();
        return;
    }
    // isVisible() is false for every button while the tab itself is not on show; the second test
    // then finds the first button that would appear with it.
    for (QPushButton *button : m_buttons)
        if (button->isVisible() || (!button->isHidden() && m_frame->isVisibleTo(m_tab))) {
            button->setFocus();
            return;
        }
}

void ModePanel::pressed(int button)
{
    if (!m_run.running() || button < 0)
        return;
    switch (m_run.mode()) {
    case PracticeMode::Choose:
    case PracticeMode::Articles:
        m_run.choose(button);
        break;
    case PracticeMode::Flip:
        // Before the answer shows, only the first button counts and the other number keys do
        // nothing. Afterwards the same buttons rate: the third, number 2, gives Again + 2, which
        // is Good.
        if (!m_run.revealed()) {
            if (button == 0)
                m_run.reveal();
        } else {
            m_run.rateRecall(PracticeMode::Again + button);
        }
        break;
    default:
        break;
    }
}

bool ModePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The button with the focus is in sight.
    if (event->type() == QEvent::FocusIn)
        if (auto *button = qobject_cast<QPushButton *>(watched))
            m_scroll->ensureWidgetVisible(button, 0, 0);
    // The arrows move between the buttons, as in a group of options.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
        const int at = int(m_buttons.indexOf(static_cast<QPushButton *>(watched)));
        if (step != 0 && at >= 0) {
            int visible = 0;
            for (QPushButton *b : m_buttons)
                visible += b->isHidden() ? 0 : 1;
            // Wraps at both ends: with four buttons, Left from 0 gives (0 - 1 + 4) % 4 = 3 and
            // Right from 3 gives 0. Adding the count keeps the sum from going negative, which %
            // would leave negative.
            if (visible > 0)
                m_buttons.at((at + step + visible) % visible)->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// False means the test must not start and the learner has been told why. Type and Flip read
// nothing from the database here; for the other two a failure while loading the pool goes on to
// the caller.
bool ModePanel::canStart(Database &db, const QVector<qint64> &categoryIds, Dialogs &dialogs)
{
    const int mode = m_run.mode();
    if (mode == PracticeMode::Choose || mode == PracticeMode::Articles)
        m_run.setPool(Choices::Pool::load(db, categoryIds));
    if (mode == PracticeMode::Articles && !m_run.keepWordsWithArticles()) {
        dialogs.msgBox(tr("These words have no stored article: the Articles mode has nothing to ask."),
                       MsgBox::Information | MsgBox::OKOnly, programTitle());
        return false;
    }
    if (mode == PracticeMode::Choose && !m_run.canChoose()) {
        dialogs.msgBox(tr("No other word of the language can be offered beside these: the Choose mode needs at "
                          "least two different words."),
                       MsgBox::Information | MsgBox::OKOnly, programTitle());
        return false;
    }
    return true;
}

// Returns false, with nothing shown, when a typed answer's verdict is not wanted in the window, so
// the caller knows it is still to be told. The modes with buttons always show it here, whatever
// the menu says.
bool ModePanel::showVerdict(const VerdictText::Shown &verdict, Dialogs &dialogs)
{
    if (verdict.mode == PracticeMode::Type && !m_inWindow->isChecked())
        return false;
    QString text = verdict.correct() ? basPrograms::ResStrings(dialogs, verdict.message)
                                     : basPrograms::ResStrings(dialogs, verdict.message, {verdict.solution});
    if (!verdict.chosen.isEmpty())
        text += QStringLiteral(" ") + tr("You chose %1.").arg(verdict.chosen);
    showVerdict(text, verdict.details.html, verdict.details.spoken);
    return true;
}
