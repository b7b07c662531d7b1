#pragma once

#include <QString>

class Database;

// Merges another computer's snapshot into the open vocabulary database.
//
// The snapshot is opened as an untrusted file (db/UntrustedFile.h) and only
// its rows are read.  Rows are matched by identity (sync/SyncSchema.h), never
// by row ID.  Each field takes the value with the higher stamp; a row is
// there when one of its fields was changed after its latest deletion
// (a tombstone wins over every older change, so a deleted word never comes
// back from an older snapshot, while a change made without knowing of the
// deletion keeps the word).  Answers are united, each once.  A word that
// stays while its lesson (or a lesson whose language) went elsewhere brings
// the lesson back, so no word is left without one.  Answers added mark their
// words' summaries stale through the summary's own triggers.
//
// The result is a join: merging the same snapshot again changes nothing,
// and merging computers in any order, any number of times, ends with the
// same content everywhere.  All in one write transaction: a snapshot
// refused, or a failure halfway, leaves the database as it was (once it has
// its sync tables: the first merge makes them, sync/SyncSchema.h).
//
// What it cannot bring back: answers given on one computer to a word that
// computer then deleted, before any other computer had them, when another
// computer's later change keeps the word: they went with the word there.
namespace SyncMerge {

struct Result
{
    QString computer; // the snapshot's computer id
    QString name;     // what its learner calls it
    QString origin;   // the random id of the file it was made of
    qint64 clock = 0; // its clock when it was written
    int languages = 0, categories = 0, words = 0; // added, changed or deleted here
    int answers = 0;                              // added here
};

// Throws a Failure naming the snapshot and why it was refused.
Result merge(Database &live, const QString &snapshotPath);

// Reads only the snapshot's clock row (for telling a clone of this computer).
Result peek(Database &live, const QString &snapshotPath);

} // namespace SyncMerge
