#pragma once

#include "progress/Fsrs.h"

#include <QHash>
#include <QVector>

class Database;

// What the practice modes add to the record and to the schedule.
//
// Answers keeps each answer's mode and, for Flip, the rating chosen, in two
// columns an older file gains with ALTER TABLE ... ADD COLUMN, as any SQLite
// tool can: an older build of the program, and any tool, go on inserting
// rows without them, and a row without a mode (NULL) is a typed answer.
// The columns are added only when an answer of another mode is first
// written, so a file only ever typed in stays as it was.
//
// Articles keep their own memory: their answers are left out of the word's
// (WordMemory), and the article track is replayed here from the article
// answers alone, so that neither makes the other look learned.
namespace PracticeModes {

// True when Answers has the Mode and Rating columns.
bool hasColumns(Database &db);
// Adds whichever of them is missing, in one transaction.  Throws the
// engine's message (a read-only file).
void ensureColumns(Database &db);

// The rating the scheduler gets for a recorded answer: a typed one as ever
// (Fsrs::rating), a right choice Hard (recognising is weaker evidence than
// recalling), a wrong one Again, a flipped word the rating the learner
// chose (its grade's when the stored rating is no rating), an article
// right Good and wrong Again.  An unknown mode counts as typed.
Fsrs::Rating rating(int mode, int storedRating, int grade, bool hint);

// The article track of the words with a stored article in the categories
// (every category when none is given).
struct ArticleCounts
{
    int words = 0; // words with an article
    int due = 0;   // article asked before, due today or earlier
    int fresh = 0; // article never asked
    int known() const { return words - due - fresh; }
};
ArticleCounts articleCounts(Database &db, const QVector<qint64> &categoryIds, qint64 today,
                            const Fsrs::Parameters &parameters);
// The same for every category at once, as the categories list shows them.
QHash<qint64, ArticleCounts> articleCountsByCategory(Database &db, qint64 today, const Fsrs::Parameters &parameters);
// The article track's state of each word whose article was asked.
QHash<qint64, Fsrs::State> articleStates(Database &db, const QVector<qint64> &categoryIds,
                                         const Fsrs::Parameters &parameters);

// The words an Articles test with "Due words" asks: the due ones, most
// overdue first, then at most `newPerDay` never asked.
QVector<qint64> dueArticles(Database &db, const QVector<qint64> &categoryIds, qint64 today, int newPerDay,
                            const Fsrs::Parameters &parameters);

// Of `words`, those whose last typed verdict was a wrong article.
QVector<qint64> lastTypedWrongArticle(Database &db, const QVector<qint64> &words);

// Answers per mode in the categories (every category when none is given):
// index = the mode's number.
QVector<int> answersPerMode(Database &db, const QVector<qint64> &categoryIds);

} // namespace PracticeModes
