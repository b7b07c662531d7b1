#pragma once

#include <QString>
#include <functional>
#include <memory>

class Database;
class EditStep;

// Where a finished change goes: the window's undo history.
using EditSink = std::function<void(std::unique_ptr<EditStep> step, const QString &text)>;

// Records the changes this connection makes to the words while it lives,
// and hands them to the sink as one step when it ends, unless nothing
// changed.  A recording inside another one adds to the outer step.  Without
// a sink or a database it records nothing and costs nothing.  Recording
// never stops a change: where the file cannot take the log (a full disk),
// the change is made all the same and simply cannot be undone.
class EditRecording
{
public:
    // `text` names the change for "Undo ..."; empty, the step describes itself.
    EditRecording(Database *db, EditSink sink, QString text = {});
    ~EditRecording();
    EditRecording(const EditRecording &) = delete;
    EditRecording &operator=(const EditRecording &) = delete;

    void setText(const QString &text) { m_text = text; }
    // The change is to be forgotten (it was rolled back, say).
    void drop();
    // Ends the recording now and hands the step over.
    void finish();

private:
    Database *m_db = nullptr;
    EditSink m_sink;
    QString m_text;
    bool m_recording = false;
};
