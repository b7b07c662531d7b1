#pragma once

#include <QString>
#include <QVector>

class Database;

// Words pasted into a lesson from the clipboard, one a line, their parts
// separated by tabs as a spreadsheet or another word list copies them:
// "English<Tab>foreign" or "English<Tab>article<Tab>foreign".  A line of one
// part is an English word alone; blank lines are passed over; an empty
// article is none.  Stored in one transaction; throws a Failure (nothing
// stored) when the lesson is gone or the engine fails.  The new words' IDs.
QVector<qint64> pasteWords(Database &db, qint64 categoryId, const QString &text);
