#pragma once

#include <QString>
#include <QStringList>

class Database;

// What another computer must recognise of this file, kept beside the
// vocabulary in tables of the program's own and kept true by triggers in
// plain SQL, so that an insert, edit or delete made by any SQLite tool with
// today's columns is carried exactly as the program's own:
//
//   SyncClock       one row: this file's hybrid logical clock (Last, in
//                   milliseconds since 1970), the computer that writes it
//                   (Computer, its id; Name, what the learner calls it), the
//                   file's own random id (Origin) and the format (Format);
//                   Merging is 1 only inside a merge's transaction, when the
//                   merge writes the identities of the rows it adds itself.
//   SyncLanguages, SyncCategories, SyncWords, SyncAnswers
//                   per row of Languages, Categories, Words, Answers (same
//                   ID): a random 128-bit identity (Uid, 32 hex digits) and,
//                   per field another computer may change, the stamp of its
//                   last change.
//   SyncGone        tombstones: the identity of a deleted row and the stamp
//                   of its deletion.
//
// A stamp is "<clock, 15 digits>-<computer id>", so that text order is the
// order of (clock, computer id): a field changed on two computers is
// settled the same way on each of them.  Each change takes the clock
// max(wall clock in ms, last + 1) from SyncClock; a merge moves the clock
// past every stamp it saw (hybrid logical clock).  So a change made after
// another computer's change was seen always wins over it, however far that
// computer's clock was ahead: a clock a year ahead wins only the conflicts
// with changes made before its own arrived, and every computer that merged
// it counts on from its clock.  (Bounding how far a received clock may move
// ours would be the opposite: later edits would then lose to it for a year.)
namespace SyncSchema {

// The snapshot format this version writes and reads; a snapshot of a later
// one is refused.
constexpr int format = 1;

enum Kind { Language = 0, Category = 1, Word = 2, Answer = 3 };

// The CREATE statements of the tables and triggers.
QStringList statements();

// Makes what is missing, gives every row without an identity one (stamped
// now) and turns identities whose row went while the triggers were missing
// into tombstones; `computerId` and `computerName`, when given, become the
// clock's.  One write transaction; throws the engine's message.
void ensure(Database &db, const QString &computerId = QString(), const QString &computerName = QString());

// Whether the file holds the tables (a snapshot must).
bool present(Database &db);

// A new random computer id (32 hex digits).
QString newComputerId();

// A checksum of the content another computer would see: languages,
// categories, words and answers by identity, references as identities,
// order-free.  Two files that merged each other fully have the same one.
QString contentChecksum(Database &db);

} // namespace SyncSchema
