#pragma once

#include "app/Failure.h"
#include "edit/ChangeLog.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class Database;

// One change the learner made to the words, as the rows it touched were
// before and after it: every row of Languages, Categories, Words and Answers
// this connection added, changed or removed, the file's triggers' cascades
// among them.  Undo puts the rows back as they were before, redo as they
// were after, with the same IDs; the summaries the file's own triggers keep
// (sort keys, a word's memory and due day) follow by themselves.
//
// Each undo or redo is one transaction, and changes nothing when the file
// is no longer as the step left it: a touched row another program changed,
// a row it added that the step would take with it (an answer of a word to be
// removed, a word of a lesson to be removed), the file gone or replaced.
// Then it throws EditConflict, whose message says so in one line.  Other
// failures (a lock, a full disk) throw the engine's Failure; the step stays
// as it was and may be tried again.
class EditConflict : public Failure
{
public:
    using Failure::Failure;
};

// The values of many rows packed in one buffer: a step that removed 100,000
// answers holds a few bytes a value, not a QVariant each.  A value comes
// back as the engine's reader gives it: NULL, an integer, a real, a text or
// a blob.
class PackedRows
{
public:
    void append(const QVariantList &values);
    QVariantList at(size_t row) const;
    size_t size() const { return m_at.size(); }
    void squeeze();
    qsizetype memoryBytes() const;

private:
    QByteArray m_data;
    std::vector<quint32> m_at; // where each row begins in m_data
};

class EditStep
{
public:
    // The changes since ChangeLog::start, read now, with the rows' values
    // after them.  Empty when nothing was changed.
    static std::unique_ptr<EditStep> fromLog(Database &db, std::vector<ChangeLog::TableLog> logs);

    struct TableChange
    {
        ChangeLog::Table table;
        std::vector<qint64> ids; // sorted
        std::vector<char> before, after;              // the row there, per ID
        PackedRows oldValues, newValues;              // per ID, empty where not there
    };

    bool isEmpty() const { return m_tables.empty(); }
    const std::vector<TableChange> &tables() const { return m_tables; }
    const TableChange *table(const QString &name) const;

    void undo(Database &db) const { apply(db, false); }
    void redo(Database &db) const { apply(db, true); }

    // Bytes the step holds, its values' texts included.
    qsizetype memoryBytes() const;

    // The lesson the change is about, as the file holds it after an undo
    // (`after` false) or a redo: the one lesson it touched, else the lesson
    // of the first word it touched that is there; 0 for none.
    qint64 lesson(bool after) const;

    // What the change did, for "Undo ...": "Delete Category 'Lektion 3'",
    // "Edit Word 'house'", "Move 3 Words"...
    QString describe() const;

private:
    void apply(Database &db, bool toAfter) const;
    void checkFile(const Database &db) const;

    std::vector<TableChange> m_tables;
    QString m_file;
    quint64 m_device = 0, m_inode = 0;
};
