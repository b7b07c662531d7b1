#pragma once

#include "edit/EditRecording.h"

#include <QObject>
#include <QUndoCommand>
#include <functional>
#include <memory>

class Database;
class EditStep;
class QAction;
class QUndoStack;
struct Platform;

// One recorded change on the undo stack.  The history applies its step to
// the file before it moves the stack's index, so a step the file refuses
// (another program changed its rows, a lock, a full disk) leaves the stack
// where it was: undo() and redo() themselves only mark the move.
class EditCommand : public QUndoCommand
{
public:
    EditCommand(std::unique_ptr<EditStep> step, const QString &text);
    ~EditCommand() override;
    void undo() override {}
    void redo() override {}
    const EditStep &step() const { return *m_step; }

private:
    std::unique_ptr<EditStep> m_step;
};

// The window's undo history: every change to the words, as the controllers
// record it through sink(), on a QUndoStack; the Undo and Redo commands with
// the text of what they take back ("Undo Delete Category 'Lektion 3'"), keyed
// Ctrl+Z and Ctrl+Y or Ctrl+Shift+Z (a text box, the grid's open cell among
// them, keeps those keys for its own typing).  The history lives as long as
// the window: switching tabs or lessons keeps it, another database file
// empties it (clear()).  While blocked (a test runs) it neither undoes nor
// redoes.
class EditHistory : public QObject
{
    Q_OBJECT
public:
    EditHistory(Platform &platform, std::function<Database *()> database, QObject *parent = nullptr);
    ~EditHistory() override;

    EditSink sink();
    QUndoStack &stack() const { return *m_stack; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

    // Before a step is taken back: the grid's unsaved edit is saved (as a
    // step of its own); false stops the undo.
    void setBeforeChange(std::function<bool()> settle) { m_settle = std::move(settle); }
    // After a step was taken back or done again: the views show the file,
    // on the lesson the step is about (0: the one on show).
    void setAfterChange(std::function<void(qint64 lesson)> show) { m_show = std::move(show); }
    void setBlocked(std::function<bool()> blocked) { m_blocked = std::move(blocked); }

    void undo();
    void redo();
    void clear();
    // The actions' enabling, after the blocking condition changed.
    void updateActions();
    // Bytes the recorded steps hold.
    qsizetype memoryBytes() const;

private:
    void apply(bool redo);
    bool blocked() const { return m_blocked && m_blocked(); }

    Platform &m_platform;
    std::function<Database *()> m_database;
    QUndoStack *m_stack;
    QAction *m_undo;
    QAction *m_redo;
    std::function<bool()> m_settle;
    std::function<void(qint64)> m_show;
    std::function<bool()> m_blocked;
};
