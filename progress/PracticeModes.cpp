/*
 * Works out what the practice modes need from the Answers table: scheduler ratings, the article
 * track, due lists and counts per mode. Nothing of the article track is stored here; articleStates
 * replays it from the rows at each call, and the counts and the due list build on its result,
 * where a word with no entry is one never asked. The functions that read answers first check that
 * the table exists, and that the Mode column does before naming it in SQL, so an older file gives
 * empty or typed-only results instead of an error.
 */
#include "progress/PracticeModes.h"

#include "db/AnswersTable.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"
#include "progress/WordMemory.h"
#include "quiz/PracticeMode.h"

#include <algorithm>

namespace PracticeModes {

namespace {

// The names are lower-cased because SQLite ignores case in column names while
// QStringList::contains does not. A missing table gives no rows, hence an empty list.
QStringList answerColumns(Database &db)
{
    QStringList found;
    db.ReadRows(QStringLiteral("SELECT name FROM pragma_table_info('Answers')"),
                [&](const RowReader &row) { found << row.text(0).toLower(); });
    return found;
}

// The condition names Words directly, so a query using it must have Words in its FROM under that
// name. COALESCE treats a NULL article like an empty one.
QString wordsWithArticle(const QVector<qint64> &categoryIds)
{
    return WordMemory::wordsOfCategories(categoryIds) + QStringLiteral(" AND COALESCE(Words.Article, '') <> ''");
}

} // namespace

bool hasColumns(Database &db)
{
    const QStringList columns = answerColumns(db);
    return columns.contains(QLatin1String("mode")) && columns.contains(QLatin1String("rating"));
}

void ensureColumns(Database &db)
{
    const QStringList columns = answerColumns(db);
    QStringList missing;
    for (const QString &column : AnswersTable::practiceColumns)
        if (!columns.contains(column.toLower()))
            missing << column;
    // Returning here keeps the usual case from opening a write transaction.
    if (missing.isEmpty())
        return;
    // The commit comes after the last ALTER, so if one throws, none has been committed.
    Transaction transaction(db, Transaction::Write);
    for (const QString &column : std::as_const(missing))
        db.Execute(AnswersTable::addColumnStatement(column), Db::dbFailOnError);
    transaction.commit();
}

Fsrs::Rating rating(int mode, int storedRating, int grade, bool hint)
{
    // Only Correct is right here: for Choose and Articles any other grade, a wrong article
    // included, gives Again.
    const bool right = grade == int(AnswerCheck::Grade::Correct);
    switch (mode) {
    case PracticeMode::Choose:
        return right ? Fsrs::Rating::Hard : Fsrs::Rating::Again;
    case PracticeMode::Flip:
        if (storedRating >= int(Fsrs::Rating::Again) && storedRating <= int(Fsrs::Rating::Easy))
            return Fsrs::Rating(storedRating);
        // A stored rating out of range is not cast; the answer is then rated by its grade, as a
        // typed one is.
        break;
    case PracticeMode::Articles:
        return right ? Fsrs::Rating::Good : Fsrs::Rating::Again;
    default:
        break;
    }
    // The cast below needs a grade in range. A grade of -1, which the queries here put for one
    // that is not an integer, ends as Again.
    if (grade < 0 || grade >= AnswerCheck::gradeCount)
        return Fsrs::Rating::Again;
    return Fsrs::rating(AnswerCheck::Grade(grade), hint);
}

// Gathers the article answers by word, sorts each word's by day, then feeds them one by one to
// Fsrs::review, each state being the input of the next. Words without an article answer get no
// entry, and the callers rely on that.
QHash<qint64, Fsrs::State> articleStates(Database &db, const QVector<qint64> &categoryIds,
                                         const Fsrs::Parameters &parameters)
{
    QHash<qint64, Fsrs::State> states;
    if (!AnswerSchema::exists(db) || !hasColumns(db))
        return states;
    // Read as the word's own answers are: each day as LocalDays reads it,
    // day by day and in recording order within a day, a grade the program
    // did not write counting as wrong.
    QHash<qint64, QVector<QPair<qint64, int>>> answers;
    WordMemory::LocalDays days;
    db.ReadRows(QStringLiteral("SELECT Answers.Word, Answers.AskedAt, CASE WHEN typeof(Answers.Grade) = 'integer' "
                               "THEN Answers.Grade ELSE -1 END FROM Answers JOIN Words ON Words.ID = Answers.Word "
                               "WHERE Answers.Mode = %1 AND %2 ORDER BY Answers.Word, Answers.ID")
                    .arg(int(PracticeMode::Articles))
                    .arg(wordsWithArticle(categoryIds)),
                [&](const RowReader &row) {
                    answers[row.integer(0)].append({days.of(row.text(1)), int(row.integer(2))});
                });
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        // The sort must be stable: rows arrive by ID, and that order has to survive within a day.
        // Days 12, 10, 12 with IDs 1, 2, 3 are replayed as IDs 2, 1, 3.
        std::stable_sort(it->begin(), it->end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        Fsrs::State &state = states[it.key()];
        for (const auto &[day, grade] : std::as_const(*it)) {
            // A clock set back counts on the day of the answer before.
            const qint64 on = state.isNew() ? day : std::max(day, state.lastDay);
            // The stored rating 0 and the hint false have no effect, as the Articles case of
            // rating looks at the grade alone.
            state = Fsrs::review(state, on, rating(PracticeMode::Articles, 0, grade, false), parameters);
        }
    }
    return states;
}

ArticleCounts articleCounts(Database &db, const QVector<qint64> &categoryIds, qint64 today,
                            const Fsrs::Parameters &parameters)
{
    ArticleCounts counts;
    db.ReadRows(QStringLiteral("SELECT COUNT(*) FROM Words WHERE %1").arg(wordsWithArticle(categoryIds)),
                [&](const RowReader &row) { counts.words = int(row.integer(0)); });
    const QHash<qint64, Fsrs::State> states = articleStates(db, categoryIds, parameters);
    for (const Fsrs::State &state : states)
        if (state.dueDay <= today)
            ++counts.due;
    // The subtraction holds because both queries use the same word condition. With 10 words and 6
    // states, 2 of them due, fresh is 4 and known() is 4.
    counts.fresh = counts.words - int(states.size());
    return counts;
}

// Each word is first counted as fresh in its category, then taken out of fresh if it has a state.
// A category with no word that has an article gets no entry.
QHash<qint64, ArticleCounts> articleCountsByCategory(Database &db, qint64 today, const Fsrs::Parameters &parameters)
{
    QHash<qint64, ArticleCounts> counts;
    QHash<qint64, qint64> categoryOf;
    db.ReadRows(QStringLiteral("SELECT Words.ID, Words.Category FROM Words WHERE %1").arg(wordsWithArticle({})),
                [&](const RowReader &row) {
                    categoryOf.insert(row.integer(0), row.integer(1));
                    ArticleCounts &c = counts[row.integer(1)];
                    ++c.words;
                    ++c.fresh;
                });
    const QHash<qint64, Fsrs::State> states = articleStates(db, {}, parameters);
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const auto category = categoryOf.constFind(it.key());
        // A state whose word the first read did not see has no category to be counted in.
        if (category == categoryOf.constEnd())
            continue;
        ArticleCounts &c = counts[*category];
        --c.fresh;
        if (it->dueDay <= today)
            ++c.due;
    }
    return counts;
}

QVector<qint64> dueArticles(Database &db, const QVector<qint64> &categoryIds, qint64 today, int newPerDay,
                            const Fsrs::Parameters &parameters)
{
    const QHash<qint64, Fsrs::State> states = articleStates(db, categoryIds, parameters);
    QVector<qint64> due;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (it->dueDay <= today)
            due.append(it.key());
    // The earliest due day comes first, then the lowest stability. The ID settles ties, since a
    // QHash has no order to fall back on.
    std::sort(due.begin(), due.end(), [&](qint64 a, qint64 b) {
        const Fsrs::State &x = states[a];
        const Fsrs::State &y = states[b];
        return std::tie(x.dueDay, x.stability, a) < std::tie(y.dueDay, y.stability, b);
    });
    // The limit applies to never-asked words only, taken by ascending ID; due words are all
    // listed. A newPerDay of 0 adds none.
    int fresh = 0;
    db.ReadRows(QStringLiteral("SELECT Words.ID FROM Words WHERE %1 ORDER BY Words.ID").arg(wordsWithArticle(categoryIds)),
                [&](const RowReader &row) {
                    if (fresh < newPerDay && !states.contains(row.integer(0))) {
                        due.append(row.integer(0));
                        ++fresh;
                    }
                });
    return due;
}

QVector<qint64> lastTypedWrongArticle(Database &db, const QVector<qint64> &words)
{
    QVector<qint64> found;
    if (words.isEmpty() || !AnswerSchema::exists(db))
        return found;
    // The filter goes into both the outer query and the NOT EXISTS. Without it inside, a later
    // Choose answer would hide a typed wrong article; with it, only a later typed answer does. A
    // file without the column holds typed answers only and needs no filter.
    const QString typed = hasColumns(db) ? QStringLiteral(" AND (Mode IS NULL OR Mode = 0)") : QString();
    QStringList ids;
    for (const qint64 id : words)
        ids << QString::number(id);
    // The last typed answer of each word: the greatest AskedAt, then ID.
    db.ReadRows(QStringLiteral("SELECT a.Word FROM Answers a WHERE a.Word IN (%1)%2 AND a.Grade = %3 AND NOT EXISTS "
                               "(SELECT 1 FROM Answers b WHERE b.Word = a.Word%4 AND "
                               "(b.AskedAt > a.AskedAt OR (b.AskedAt = a.AskedAt AND b.ID > a.ID)))")
                    .arg(ids.join(QLatin1Char(',')), QString(typed).replace(QLatin1String("Mode"), QLatin1String("a.Mode")))
                    .arg(int(AnswerCheck::Grade::WrongArticle))
                    .arg(QString(typed).replace(QLatin1String("Mode"), QLatin1String("b.Mode"))),
                [&](const RowReader &row) { found.append(row.integer(0)); });
    return found;
}

// The result has PracticeMode::count entries even when there is no table, so callers can index it
// by mode.
QVector<int> answersPerMode(Database &db, const QVector<qint64> &categoryIds)
{
    QVector<int> perMode(PracticeMode::count, 0);
    if (!AnswerSchema::exists(db))
        return perMode;
    const QString mode = hasColumns(db) ? QStringLiteral("COALESCE(Answers.Mode, 0)") : QStringLiteral("0");
    db.ReadRows(QStringLiteral("SELECT %1 AS M, COUNT(*) FROM Answers JOIN Words ON Words.ID = Answers.Word WHERE %2 GROUP BY M")
                    .arg(mode, WordMemory::wordsOfCategories(categoryIds)),
                [&](const RowReader &row) {
                    // Several groups can land on index 0, so counts are added, not assigned: 40
                    // answers of mode 0 and 2 of mode -1 give 42.
                    const qint64 m = row.integer(0);
                    // Another tool's number for a mode reads as typed.
                    perMode[m > 0 && m < PracticeMode::count ? int(m) : 0] += int(row.integer(1));
                });
    return perMode;
}

} // namespace PracticeModes
