/*
 * Turns the clipboard's text into new words of the lesson on show. The constructor ties the paste
 * shortcut to the grid; the handler checks the state, saves pending edits, pastes inside one
 * recording and then refreshes the grid. The edits are saved before the recording begins, so they
 * are not written while it runs.
 */
#include "window/PasteWordsCommand.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "db/DataSource.h"
#include "db/NodeKeys.h"
#include "edit/WordPaste.h"
#include "words/WordGrid.h"
#include "words/WordList.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

PasteWordsCommand::PasteWordsCommand(Platform &platform, DataSource &source, WordList &words, WordGrid *grid,
                                     QAction *action, QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_words(words), m_grid(grid), m_action(action)
{
    action->setObjectName(QStringLiteral("mnuEditPasteWords"));
    action->setShortcut(QKeySequence::Paste);
    // Only the grid itself: an open cell, or any other text box, pastes
    // into its own text.
    action->setShortcutContext(Qt::WidgetShortcut);
    // A shortcut limited to one widget works only on a widget the action has been added to.
    m_grid->addAction(action);
    m_clipboard = [] { return QGuiApplication::clipboard()->text(); };
    connect(action, &QAction::triggered, this, guarded(m_platform, [this] { mnuEditPasteWords_Click(); }));
}

void PasteWordsCommand::updateAction()
{
    m_action->setEnabled(m_words.shownCategory() != 0 && m_grid->isVisibleTo(m_grid->window()));
}

void PasteWordsCommand::mnuEditPasteWords_Click()
{
    Database *db = m_source.database();
    const qint64 lesson = m_words.shownCategory();
    // Tested here as well, because the action's enabled state is only as fresh as the last
    // updateAction.
    if (!db || lesson == 0 || !m_grid->isVisibleTo(m_grid->window()))
        return;
    const QString text = m_clipboard ? m_clipboard() : QString();
    if (text.trimmed().isEmpty() || !m_words.saveWordEdits())
        return;
    {
        EditRecording recording(db, m_sink);
        try {
            const qsizetype pasted = pasteWords(*db, lesson, text).size();
            // Three words give "Paste 3 Words"; a Failure from pasteWords skips this line.
            recording.setText(pasted == 1 ? tr("Paste Word") : tr("Paste %1 Words").arg(pasted));
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(tr("The words were not pasted: %1").arg(failure.message()),
                                       MsgBox::OKOnly | MsgBox::Exclamation);
        }
    }
    // Reached after a failed paste too, so the grid shows what the database holds.
    m_words.RefreshWords(NodeKeys::make(QLatin1Char('T'), lesson));
    m_grid->setFocus();
}
