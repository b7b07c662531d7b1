#pragma once

#include <QString>
#include <QStringList>

class Database;

// The vocabulary file stays open to other SQLite tools for its rows, but not
// for code of theirs that runs inside the program's own statements.  A
// trigger attached to one of the program's tables runs whenever the program
// writes that table, and the program writes while it only reads figures (the
// per-word summary, the sort keys): a trigger another program left there
// (AFTER INSERT ON WordMemoryStale BEGIN DELETE FROM Words ...; END) would
// delete the learner's words behind a look at the statistics.
// trusted_schema off keeps functions out of such triggers, not a plain
// DELETE.  Triggers cannot be switched off for the file's own connection
// either: the program's triggers keep the summary and the sort keys honest
// against every tool, its own writes included.
//
// So at each open, every trigger on one of the program's tables, and every
// view that has the name of one, is compared with the program's own
// definitions (the CREATE statements it gives SQLite, compared as SQLite
// stores them, blanks aside).  Whatever is not one of them is dropped, in
// one transaction, before the program's first write, and named once in a
// note.  Dropped rather than refused: the file holds the learner's words,
// which must stay usable, and nothing of theirs is in a trigger.  A trigger
// of the program's that an older version wrote differently goes the same
// way, and its part of the program makes it afresh as it makes a missing
// one.  Triggers on tables that are not the program's are left alone: no
// statement of the program's touches those tables.
namespace SchemaCheck {

// The program's own definitions, from every part that registered some
// (Database::OwnSchema), as SQLite would store them.
QStringList ownDefinitions();
// The tables of the program: the vocabulary's three, those its parts
// create, and those their triggers are on.
QStringList ownTables();

// The form in which two definitions are compared: as SQLite keeps the text
// in sqlite_schema (no TEMP, no IF NOT EXISTS, no schema before the name),
// runs of blanks as one space, no final semicolon.
QString canonical(const QString &sql);

struct Foreign
{
    QString type; // "trigger" or "view"
    QString name;
};
// What removeForeignObjects would drop.
QList<Foreign> foreignObjects(Database &db);

// Drops what foreignObjects finds, in one write transaction.  Returns a
// note for the learner naming what went, empty when there was nothing.
// Throws the engine's message when the objects cannot be dropped (another
// program holds the file).
QString removeForeignObjects(Database &db);

} // namespace SchemaCheck
