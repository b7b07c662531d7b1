/*
 * Brackets one change to the file: the constructor starts the log, and finish() turns what was
 * logged into a step for the sink. An inner recording gets false from start() and stays passive,
 * leaving its changes to the outer one.
 */
#include "edit/EditRecording.h"

#include "db/Database.h"
#include "edit/ChangeLog.h"
#include "edit/EditStep.h"

EditRecording::EditRecording(Database *db, EditSink sink, QString text)
    : m_db(db), m_sink(std::move(sink)), m_text(std::move(text))
{
    if (!m_db || !m_sink || !m_db->isOpen())
        return;
    try {
        m_recording = ChangeLog::start(*m_db);
    } catch (const Failure &) {
        ChangeLog::stop(*m_db);
        m_recording = false;
    }
}

EditRecording::~EditRecording()
{
    finish();
}

void EditRecording::drop()
{
    if (!m_recording)
        return;
    m_recording = false;
    ChangeLog::stop(*m_db);
}

void EditRecording::finish()
{
    if (!m_recording)
        return;
    // Cleared first, so the destructor's call after an explicit finish() does nothing.
    m_recording = false;
    std::unique_ptr<EditStep> step;
    try {
        step = EditStep::fromLog(*m_db, ChangeLog::take(*m_db));
    } catch (const Failure &) {
        step.reset();
    }
    ChangeLog::stop(*m_db);
    if (step && !step->isEmpty()) {
        const QString text = m_text.isEmpty() ? step->describe() : m_text;
        m_sink(std::move(step), text);
    }
}
