#include "ui/TypingHelp.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "categories/NodeKeys.h"
#include "quiz/SpecialCharacters.h"
#include "ui/CharacterRow.h"
#include "ui/ControlTag.h"
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"
#include "words/CharacterDelegate.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QKeyEvent>
#include <QPushButton>

TypingHelp::TypingHelp(frmGlobal &window)
    : QObject(&window), m_window(window), m_answerRow(new CharacterRow(window.form().tabTest)),
      m_wasRight(new QPushButton(tr("I was right"), window.form().tabTest)),
      m_gridDelegate(new CharacterDelegate(window.form().grdWords))
{
    Ui::frmGlobal &ui = window.form();
    m_answerRow->setTarget(ui.txtWordForeign);

    m_wasRight->setObjectName(QStringLiteral("cmdWasRight"));
    m_wasRight->setAccessibleName(tr("I was right: count the last answer as correct"));
    m_wasRight->setToolTip(tr("Count the last answer as correct after all (Ctrl+Z in the answer box)"));
    m_wasRight->setEnabled(false);
    connect(m_wasRight, &QPushButton::clicked, this,
            [this] { guardEvent(m_window.platform(), [this] { cmdWasRight_Click(); }); });
    // Ctrl+Z in the answer box takes the verdict back while there is one;
    // otherwise it undoes typing, as always.
    ui.txtWordForeign->installEventFilter(this);

    ui.grdWords->setItemDelegate(m_gridDelegate);
    m_gridDelegate->letters = [this](const QModelIndex &index) { return gridLetters(index); };
    // A refresh may show another category, or words typed since.
    connect(ui.grdWords->rows(), &QAbstractItemModel::modelReset, this, [this] { m_gridLetters.reset(); });

    placeControls();
}

void TypingHelp::placeControls()
{
    // The classic layout stays: the button joins the hint's line, the row
    // goes under it, within the tab.
    Ui::frmGlobal &ui = m_window.form();
    const QRect hint = ui.cmdHint->geometry();
    const QRect spin = ui.spnLetters->geometry();
    const QRect answer = ui.txtWordForeign->geometry();
    const int width = qMax(m_wasRight->sizeHint().width(), 100);
    m_wasRight->setGeometry(answer.right() + 1 - width, hint.top(), width, hint.height());
    if (m_wasRight->x() <= spin.right() + 4)
        m_wasRight->move(spin.right() + 8, hint.top());
    const int rowTop = hint.bottom() + 4;
    m_answerRow->setGeometry(answer.left(), rowTop, answer.width(), m_answerRow->sizeHint().height());
}

QStringList TypingHelp::gridLetters(const QModelIndex &index)
{
    const WordRowsModel *rows = m_window.form().grdWords->rows();
    const int column = index.column();
    if (column != rows->fieldIndex(QStringLiteral("WordForeign")) && column != rows->fieldIndex(QStringLiteral("Article")))
        return {};
    const QString key = frmGlobal::nodeKey(m_window.selectedNode());
    if (NodeKeys::kind(key) != QLatin1Char('T') || !m_window.dbVocabulary())
        return {};
    const qint64 category = NodeKeys::id(key);
    if (!m_gridLetters || m_gridCategory != category) {
        // Typing help never stands in the way of typing: without the
        // letters, the editor simply comes without a row.
        QStringList found;
        silently([&] { found = SpecialCharacters::lettersOfLanguage(*m_window.dbVocabulary(), category); });
        m_gridLetters = found;
        m_gridCategory = category;
    }
    return *m_gridLetters;
}

void TypingHelp::testStarted()
{
    SpecialCharacters::Counter counter;
    for (const basStack::TestWord &word : std::as_const(m_window.stack().TestWords)) {
        counter.add(word.Article);
        counter.add(word.WordForeign);
    }
    m_answerRow->setCharacters(counter.result());
    placeControls();
    m_verdict.forget();
    updateButton();
}

void TypingHelp::testStopped()
{
    updateButton();
}

void TypingHelp::verdictGiven(qint32 index, AnswerCheck::Grade grade, bool hintUsed)
{
    m_verdict.given(m_window.stack(), index, grade, hintUsed);
    updateButton();
}

bool TypingHelp::canTakeBack() const
{
    return m_verdict.available() && m_window.testRunning();
}

void TypingHelp::updateButton()
{
    m_wasRight->setEnabled(canTakeBack());
}

void TypingHelp::cmdWasRight_Click()
{
    if (!canTakeBack())
        return;
    Ui::frmGlobal &ui = m_window.form();
    Dialogs &dialogs = *m_window.platform().dialogs;
    bool ok = false;
    const qint32 onShow = ui.txtWordEnglish->property(tagProperty).toString().toInt(&ok);
    bool sameWord = true;
    QString judgedAnswer;
    try {
        if (!ok)
            throw Failure(QStringLiteral("No word is on show."));
        const qint32 word = m_verdict.word();
        const basStack::TestWord &judged = m_window.stack().word(word);
        judgedAnswer = AnswerCheck::articleWordForeign(judged.Article, judged.WordForeign);
        sameWord = m_verdict.takeBack(m_window.stack(), onShow);
        if (!sameWord)
            m_window.ShowNewWord();
        answerCountedAsCorrect(word);
    } catch (const Failure &failure) {
        m_verdict.forget();
        dialogs.msgBox(failure.message(), MsgBox::Critical | MsgBox::OKOnly);
    }
    updateButton();
    // The box still showing the correct answer of the word taken back is
    // emptied, as after any correct answer; an answer the learner has begun
    // to the word on show stays, unless another word came on show.
    if (!sameWord || ui.txtWordForeign->text() == judgedAnswer)
        ui.txtWordForeign->setText(QString());
    ui.txtWordForeign->setFocus();
}

void TypingHelp::answerCountedAsCorrect(qint32 word)
{
    // Only the last verdict can be taken back, and it is the last recorded.
    Q_UNUSED(word);
    m_window.answerLog().markCorrect(m_window.answerLog().lastRecorded());
}

bool TypingHelp::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the answer box still sends events while the
    // window that owns it is being destroyed, when the window is no longer one.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        watched == m_window.form().txtWordForeign) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) && canTakeBack()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                guardEvent(m_window.platform(), [this] { cmdWasRight_Click(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
