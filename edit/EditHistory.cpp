/*
 * Holds the recorded steps on a stack and moves the file back and forth along it. Steps enter
 * through sink(); undo() and redo() both run through apply(), which saves an open edit, applies
 * the step to the file, moves the stack and then has the views refreshed. Each move of the stack's
 * index also renews the two actions' text and enabling.
 */
#include "edit/EditHistory.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "edit/EditStep.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoStack>

EditCommand::EditCommand(std::unique_ptr<EditStep> step, const QString &text) : m_step(std::move(step))
{
    setText(text);
}

// Defined here because the header only declares EditStep, and deleting the step needs the full
// type.
EditCommand::~EditCommand() = default;

EditHistory::EditHistory(Platform &platform, std::function<Database *()> database, QObject *parent)
    : QObject(parent), m_platform(platform), m_database(std::move(database)), m_stack(new QUndoStack(this))
{
    // No limit of levels: a step holds only the rows it touched, and a
    // session's steps stay small beside the words themselves.
    m_stack->setUndoLimit(0);
    m_undo = new QAction(tr("&Undo"), this);
    m_undo->setObjectName(QStringLiteral("mnuEditUndo"));
    m_undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    m_redo = new QAction(tr("&Redo"), this);
    m_redo->setObjectName(QStringLiteral("mnuEditRedo"));
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(m_undo, &QAction::triggered, this, guarded(m_platform, [this] { undo(); }));
    connect(m_redo, &QAction::triggered, this, guarded(m_platform, [this] { redo(); }));
    connect(m_stack, &QUndoStack::indexChanged, this, [this] { updateActions(); });
    updateActions();
}

EditHistory::~EditHistory() = default;

// The sink keeps a pointer to this history and must not outlive it. Pushing drops the undone steps
// ahead of the index; the redo() that push calls is empty, as the change is already in the file.
EditSink EditHistory::sink()
{
    return [this](std::unique_ptr<EditStep> step, const QString &text) {
        m_stack->push(new EditCommand(std::move(step), text));
    };
}

void EditHistory::updateActions()
{
    const bool stopped = blocked();
    m_undo->setEnabled(!stopped && m_stack->canUndo());
    m_redo->setEnabled(!stopped && m_stack->canRedo());
    // A lesson named "Verbs & Nouns" keeps its "&" in the menu.
    auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    m_undo->setText(m_stack->canUndo() ? tr("&Undo %1").arg(shown(m_stack->undoText())) : tr("&Undo"));
    m_redo->setText(m_stack->canRedo() ? tr("&Redo %1").arg(shown(m_stack->redoText())) : tr("&Redo"));
}

void EditHistory::undo()
{
    apply(false);
}

void EditHistory::redo()
{
    apply(true);
}

void EditHistory::clear()
{
    m_stack->clear();
    updateActions();
}

qsizetype EditHistory::memoryBytes() const
{
    qsizetype bytes = 0;
    for (int i = 0; i < m_stack->count(); ++i) {
        // sink() pushes EditCommand objects, which this cast and the one in apply() depend on.
        const auto *command = static_cast<const EditCommand *>(m_stack->command(i));
        // A QString holds two bytes per character.
        bytes += qsizetype(sizeof(EditCommand)) + command->text().capacity() * 2 + command->step().memoryBytes();
    }
    return bytes;
}

void EditHistory::apply(bool redo)
{
    if (blocked())
        return;
    // An edit the grid still holds is the newest change: saved, it is the
    // step an undo takes back, and there is nothing left to redo.
    if (m_settle && !m_settle())
        return;
    // Tested only after the settling, which may have pushed a step: that gives an undo something
    // to take back and leaves a redo nothing.
    if (redo ? !m_stack->canRedo() : !m_stack->canUndo())
        return;
    Database *db = m_database ? m_database() : nullptr;
    if (!db)
        return;
    // The index counts the steps now in force: at 3 of 5, undo takes step 2 and redo step 3,
    // counted from 0.
    const int at = redo ? m_stack->index() : m_stack->index() - 1;
    const auto *command = static_cast<const EditCommand *>(m_stack->command(at));
    try {
        if (redo)
            command->step().redo(*db);
        else
            command->step().undo(*db);
    } catch (const Failure &failure) {
        const QString what = redo ? tr("Cannot redo %1: %2") : tr("Cannot undo %1: %2");
        m_platform.dialogs->msgBox(what.arg(command->text(), failure.message()), MsgBox::OKOnly | MsgBox::Exclamation);
        return;
    }
    const qint64 lesson = command->step().lesson(redo);
    if (redo)
        m_stack->redo();
    else
        m_stack->undo();
    if (m_show)
        m_show(lesson);
}
