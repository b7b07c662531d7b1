#include "progress/WordMemory.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"
#include "progress/PracticeModes.h"
#include "quiz/PracticeMode.h"

#include <algorithm>
#include <cmath>

namespace WordMemory {

namespace {

const QString table = QStringLiteral("WordMemory");
const QString columns = QStringLiteral("Word INTEGER PRIMARY KEY, Stability REAL, Difficulty REAL, LastDay INTEGER, DueDay INTEGER, "
                                       "FirstDay INTEGER, Reviews INTEGER, Lapses INTEGER, Answers INTEGER, "
                                       "Wrong INTEGER, LastGrade INTEGER, LastAsked TEXT, RightLast3 INTEGER");

// The objects statements() makes, all of which must be there for the table
// to be trusted.
const QStringList objectNames{
    QStringLiteral("WordMemory"),           QStringLiteral("WordMemoryStale"),
    QStringLiteral("WordMemoryGoesWithItsWord"), QStringLiteral("WordMemoryAnswerAdded"),
    QStringLiteral("WordMemoryAnswerChanged"),   QStringLiteral("WordMemoryAnswerRemoved"),
    QStringLiteral("WordMemoryRowRemoved"),      QStringLiteral("WordMemoryRowChanged"),
    QStringLiteral("WordMemoryRowAdded"),          QStringLiteral("WordMemoryRetention"),
};

// The local day of an AskedAt text, as a Julian day number: julianday is
// half a day behind the day number at local midnight.
const QString dayOfAskedAt = QStringLiteral("CAST(julianday(AskedAt, 'localtime') + 0.5 AS INTEGER)");

QString idList(const QVector<qint64> &ids)
{
    QStringList numbers;
    numbers.reserve(ids.size());
    for (const qint64 id : ids)
        numbers << QString::number(id);
    return numbers.join(QLatin1Char(','));
}

// A table of one of our names that another tool made differently is left
// alone: no trigger of ours may depend on it, or recording answers would
// fail with it.
void refuseForeignTables(Database &db)
{
    const auto columnsOf = [&](const QString &name) {
        QStringList found;
        db.ReadRows(QStringLiteral("SELECT name FROM pragma_table_info('%1', 'main')").arg(name),
                    [&](const RowReader &row) { found << row.text(0).toLower(); });
        return found;
    };
    const auto isTable = [&](const QString &name) {
        QString type;
        db.ReadRows(QStringLiteral("SELECT type FROM sqlite_master WHERE name = '%1'").arg(name),
                    [&](const RowReader &row) { type = row.text(0); });
        return type.isEmpty() || type == QLatin1String("table");
    };
    QStringList wanted;
    for (const QString &column : columns.split(QStringLiteral(", ")))
        wanted << column.section(QLatin1Char(' '), 0, 0).toLower();
    const QStringList memory = columnsOf(QStringLiteral("WordMemory"));
    const QStringList stale = columnsOf(QStringLiteral("WordMemoryStale"));
    if (!isTable(QStringLiteral("WordMemory")) || !isTable(QStringLiteral("WordMemoryStale"))
        || (!memory.isEmpty() && memory != wanted) || (!stale.isEmpty() && stale != QStringList{QStringLiteral("word")}))
        throw Failure(QStringLiteral("The file has a WordMemory table of another kind"));
}

bool complete(Database &db)
{
    int found = 0;
    db.ReadRows(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('%1')")
                    .arg(objectNames.join(QStringLiteral("','"))),
                [&](const RowReader &) { ++found; });
    return found == objectNames.size();
}

Fsrs::Rating ratingOf(int grade, bool hint)
{
    if (grade < 0 || grade > int(AnswerCheck::Grade::Almost))
        return Fsrs::Rating::Again;
    return Fsrs::rating(AnswerCheck::Grade(grade), hint);
}

// Reads the answers of `words` and writes their rows into `target`.
void recompute(Database &db, const QVector<qint64> &words, const QString &target, const Fsrs::Parameters &parameters)
{
    QHash<qint64, QVector<Answer>> answers;
    answers.reserve(words.size());
    // The practice modes' columns, where the file has them; an article's
    // answers are the article's own track, not the word's.
    const bool modes = PracticeModes::hasColumns(db);
    db.ReadRows(QStringLiteral("SELECT Word, %1 AS Day, Grade, Hint, AskedAt%3 FROM Answers WHERE Word IN (%2)%4 "
                               "ORDER BY Word, AskedAt, ID")
                    .arg(dayOfAskedAt, idList(words),
                         modes ? QStringLiteral(", Mode, Rating") : QString(),
                         modes ? QStringLiteral(" AND COALESCE(Mode, 0) <> %1").arg(int(PracticeMode::Articles)) : QString()),
                [&](const RowReader &row) {
                    Answer answer;
                    answer.day = row.integer(1);
                    answer.grade = int(row.integer(2));
                    answer.hint = row.integer(3) != 0;
                    answer.askedAt = row.text(4);
                    if (modes) {
                        answer.mode = int(row.integer(5));
                        answer.rating = int(row.integer(6));
                    }
                    answers[row.integer(0)].append(answer);
                });
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (Word, Stability, Difficulty, LastDay, DueDay, FirstDay, "
                                          "Reviews, Lapses, Answers, Wrong, LastGrade, LastAsked, RightLast3) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(target);
    // A row another tool added for a word without answers goes too.
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE Word IN (%2)").arg(target, idList(words)), Db::dbFailOnError);
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        const Summary s = summarize(it.value(), parameters);
        db.Execute(insert, Db::dbFailOnError,
                   {it.key(), s.state.stability, s.state.difficulty, s.state.lastDay, s.state.dueDay, s.firstDay, s.state.reviews,
                    s.state.lapses, s.answers, s.wrong, s.lastGrade, s.lastAsked, s.rightLast3});
    }
}

constexpr int wordsPerBatch = 2000;


// The file's own table: made when it is missing, then the stale words'
// rows recomputed, a batch per write transaction, so that an answer another
// program adds in between is marked stale again rather than lost.
void refreshFile(Database &db, const Fsrs::Parameters &parameters)
{
    if (!complete(db)) {
        refuseForeignTables(db);
        Transaction transaction(db, Transaction::Write);
        for (const QString &statement : statements())
            db.Execute(statement, Db::dbFailOnError);
        db.Execute(QStringLiteral("DELETE FROM main.WordMemory"), Db::dbFailOnError);
        db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.WordMemoryStale (Word) SELECT DISTINCT Word FROM Answers "
                                  "WHERE Word IS NOT NULL"),
                   Db::dbFailOnError);
        transaction.commit();
    }
    // Due days follow the desired retention: a change of it recomputes every
    // row (once, the next time the figures are read).
    std::optional<double> retention;
    db.ReadRows(QStringLiteral("SELECT Retention FROM main.WordMemoryRetention"),
                [&](const RowReader &row) { retention = row.value(0).toDouble(); });
    if (!retention || std::abs(*retention - parameters.desiredRetention) > 1e-9) {
        Transaction transaction(db, Transaction::Write);
        db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.WordMemoryStale (Word) SELECT Word FROM main.WordMemory"),
                   Db::dbFailOnError);
        db.Execute(QStringLiteral("DELETE FROM main.WordMemoryRetention"), Db::dbFailOnError);
        db.Execute(QStringLiteral("INSERT INTO main.WordMemoryRetention (Retention) VALUES (?)"), Db::dbFailOnError,
                   {parameters.desiredRetention});
        transaction.commit();
    }
    for (;;) {
        Transaction transaction(db, Transaction::Write);
        QVector<qint64> words;
        db.ReadRows(QStringLiteral("SELECT Word FROM main.WordMemoryStale LIMIT %1").arg(wordsPerBatch),
                    [&](const RowReader &row) { words.append(row.integer(0)); });
        if (words.isEmpty())
            return;
        recompute(db, words, QStringLiteral("main.WordMemory"), parameters);
        db.Execute(QStringLiteral("DELETE FROM main.WordMemoryStale WHERE Word IN (%1)").arg(idList(words)),
                   Db::dbFailOnError);
        transaction.commit();
    }
}

// The connection's own copy, for a file that cannot take the table: the
// temporary schema is not part of the file, and an unqualified name finds
// it before the file's.
void refreshMemory(Database &db, bool withAnswers, const Fsrs::Parameters &parameters)
{
    db.Execute(QStringLiteral("CREATE TEMP TABLE WordMemory (%1)").arg(columns), Db::dbFailOnError);
    if (!withAnswers)
        return;
    QVector<qint64> all;
    db.ReadRows(QStringLiteral("SELECT DISTINCT Word FROM Answers WHERE Word IS NOT NULL"),
                [&](const RowReader &row) { all.append(row.integer(0)); });
    for (qsizetype first = 0; first < all.size(); first += wordsPerBatch)
        recompute(db, all.mid(first, wordsPerBatch), QStringLiteral("temp.WordMemory"), parameters);
}

} // namespace

qint64 dayOf(const QDate &date)
{
    return date.toJulianDay();
}

qint64 LocalDays::of(const QString &text)
{
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return -1;
    const auto number = [&](int from, int digits) {
        int n = 0;
        for (int i = from; i < from + digits; ++i) {
            const int d = text.at(i).unicode() - '0';
            if (d < 0 || d > 9)
                return -1;
            n = n * 10 + d;
        }
        return n;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return -1;
    const qint64 utcDay = date.toJulianDay();
    const qint64 utcHour = utcDay * 24 + hour;
    auto offset = m_offsets.constFind(utcHour);
    if (offset == m_offsets.constEnd()) {
        const QDateTime at(date, QTime(hour, 0), Qt::UTC);
        offset = m_offsets.insert(utcHour, int(at.toLocalTime().offsetFromUtc()));
    }
    const qint64 seconds = utcDay * 86400 + hour * 3600 + minute * 60 + second + *offset;
    return seconds / 86400; // the day numbers of years 1 and later are positive
}

QStringList statements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS main.WordMemory (%1)").arg(columns),
        QStringLiteral("CREATE TABLE IF NOT EXISTS main.WordMemoryStale (Word INTEGER PRIMARY KEY)"),
        // The desired retention the due days were worked out for.
        QStringLiteral("CREATE TABLE IF NOT EXISTS main.WordMemoryRetention (Retention REAL)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryGoesWithItsWord AFTER DELETE ON Words "
                       "BEGIN DELETE FROM WordMemory WHERE Word = old.ID; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryAnswerAdded AFTER INSERT ON Answers BEGIN "
                       "DELETE FROM WordMemory WHERE Word = new.Word; "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (new.Word); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryAnswerChanged AFTER UPDATE ON Answers BEGIN "
                       "DELETE FROM WordMemory WHERE Word IN (old.Word, new.Word); "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (old.Word); "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (new.Word); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryAnswerRemoved AFTER DELETE ON Answers BEGIN "
                       "DELETE FROM WordMemory WHERE Word = old.Word; "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (old.Word); END"),
        // A row another tool adds, deletes or changes is recomputed too.
        // The program's own rows are marked as they are inserted and
        // unmarked in the same transaction; replacing a row fires no delete
        // trigger.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryRowRemoved AFTER DELETE ON WordMemory BEGIN "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (old.Word); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryRowChanged AFTER UPDATE ON WordMemory BEGIN "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (old.Word); "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (new.Word); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.WordMemoryRowAdded AFTER INSERT ON WordMemory BEGIN "
                       "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (new.Word); END"),
    };
}

Summary summarize(const QVector<Answer> &answers, const Fsrs::Parameters &parameters)
{
    Summary s;
    for (const Answer &answer : answers) {
        if (s.answers == 0)
            s.firstDay = answer.day;
        // A clock set back leaves an answer dated before the one it follows:
        // it counts on that day, never as time running backwards.
        const qint64 day = s.answers == 0 ? answer.day : std::max(answer.day, s.state.lastDay);
        // Another mode's evidence as that mode gives it (PracticeModes).
        const Fsrs::Rating rating = answer.mode == 0 ? ratingOf(answer.grade, answer.hint)
                                                     : PracticeModes::rating(answer.mode, answer.rating, answer.grade, answer.hint);
        s.state = Fsrs::review(s.state, day, rating, parameters);
        ++s.answers;
        if (answer.grade != int(AnswerCheck::Grade::Correct))
            ++s.wrong;
        s.lastGrade = answer.grade;
        s.lastAsked = answer.askedAt;
    }
    for (qsizetype i = std::max<qsizetype>(0, answers.size() - 3); i < answers.size(); ++i)
        if (answers.at(i).grade == int(AnswerCheck::Grade::Correct))
            ++s.rightLast3;
    return s;
}

Source refresh(Database &db, const Fsrs::Parameters &parameters)
{
    // A copy in memory from an earlier read would hide the file's table.
    db.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.WordMemory"), Db::dbFailOnError);
    if (!AnswerSchema::exists(db)) {
        refreshMemory(db, false, parameters);
        return Source::NoAnswers;
    }
    // Inside another command's transaction (an import) the summary is not
    // ours to write: it is computed aside and the file's is left stale.
    if (!db.inTransaction()) {
        try {
            db.waitForLocks(false);
            refreshFile(db, parameters);
            db.waitForLocks(true);
            return Source::File;
        } catch (const Failure &) {
            db.waitForLocks(true);
            // A read-only file, another program's lock, a table of that
            // name that is not ours: read from a copy of our own.
        }
    }
    refreshMemory(db, true, parameters);
    return Source::Memory;
}

QString wordsOfCategories(const QVector<qint64> &ids)
{
    return ids.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("Words.Category IN (%1)").arg(idList(ids));
}

QHash<qint64, CategoryCounts> countsByCategory(Database &db, qint64 today)
{
    QHash<qint64, CategoryCounts> counts;
    db.ReadRows(QStringLiteral("SELECT Words.Category AS Category, COUNT(*) AS N, "
                               "SUM(WordMemory.Word IS NULL) AS Fresh, SUM(WordMemory.DueDay <= %1) AS Due, "
                               "SUM(WordMemory.LastGrade <> 0), SUM(WordMemory.RightLast3 >= 3) "
                               "FROM Words LEFT JOIN WordMemory ON WordMemory.Word = Words.ID GROUP BY Words.Category")
                    .arg(today),
                [&](const RowReader &row) {
                    CategoryCounts &c = counts[row.integer(0)];
                    c.words = int(row.integer(1));
                    c.fresh = int(row.integer(2));
                    c.due = int(row.integer(3));
                    c.shaky = int(row.integer(4));
                    c.rightThree = int(row.integer(5));
                });
    return counts;
}

DueChoice chooseDue(Database &db, const QVector<qint64> &categoryIds, qint64 today, int newPerDay)
{
    DueChoice choice;
    const QString due = QStringLiteral("WordMemory.DueDay");
    const QString where = wordsOfCategories(categoryIds);
    Transaction transaction(db, Transaction::Read);
    db.ReadRows(QStringLiteral("SELECT WordMemory.Word, %1 AS Due FROM WordMemory JOIN Words ON Words.ID = WordMemory.Word "
                               "WHERE %2 AND %1 <= %3 ORDER BY Due, WordMemory.Stability, WordMemory.Word")
                    .arg(due, where)
                    .arg(today),
                [&](const RowReader &row) { choice.words.append(row.integer(0)); });
    choice.due = int(choice.words.size());
    db.ReadRows(QStringLiteral("SELECT COUNT(*) FROM WordMemory WHERE FirstDay = %1").arg(today),
                [&](const RowReader &row) { choice.newToday = int(row.integer(0)); });
    const int allowed = std::max(0, newPerDay - choice.newToday);
    // One more than allowed tells whether new words wait beyond today's.
    db.ReadRows(QStringLiteral("SELECT Words.ID FROM Words WHERE %1 AND NOT EXISTS "
                               "(SELECT 1 FROM WordMemory WHERE WordMemory.Word = Words.ID) ORDER BY Words.ID LIMIT %2")
                    .arg(where)
                    .arg(allowed + 1),
                [&](const RowReader &row) {
                    if (choice.fresh < allowed) {
                        choice.words.append(row.integer(0));
                        ++choice.fresh;
                    } else {
                        choice.freshLeft = true;
                    }
                });
    if (choice.words.isEmpty()) {
        db.ReadRows(QStringLiteral("SELECT MIN(%1) FROM WordMemory JOIN Words ON Words.ID = WordMemory.Word WHERE %2")
                        .arg(due, where),
                    [&](const RowReader &row) {
                        if (!row.isNull(0))
                            choice.nextDue = row.integer(0);
                    });
    }
    transaction.commit();
    return choice;
}

QVector<int> forecast(Database &db, const QVector<qint64> &categoryIds, qint64 today, int days)
{
    QVector<int> perDay(days, 0);
    db.ReadRows(QStringLiteral("SELECT MAX(WordMemory.DueDay, %1) AS Due, COUNT(*) FROM WordMemory "
                               "JOIN Words ON Words.ID = WordMemory.Word WHERE %2 GROUP BY Due HAVING Due < %3")
                    .arg(today)
                    .arg(wordsOfCategories(categoryIds))
                    .arg(today + days),
                [&](const RowReader &row) {
                    const qint64 at = row.integer(0) - today;
                    if (at >= 0 && at < days)
                        perDay[at] += int(row.integer(1));
                });
    return perDay;
}

Fsrs::Parameters parametersFor(int retentionPercent)
{
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.desiredRetention = std::clamp(retentionPercent, 70, 99) / 100.0;
    return parameters;
}

} // namespace WordMemory
