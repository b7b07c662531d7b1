#include "progress/WordMemory.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"
#include "progress/PracticeModes.h"
#include "quiz/PracticeMode.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <sqlite3.h>
#include <cmath>

namespace WordMemory {

namespace {

// The names the summary lives under: its own, and a second set of ours for a
// file where another program has taken one of them.  The triggers' names
// start with `prefix`.
struct Names
{
    QString memory, stale, retention, prefix;
};
const Names usualNames{QStringLiteral("WordMemory"), QStringLiteral("WordMemoryStale"),
                       QStringLiteral("WordMemoryRetention"), QStringLiteral("WordMemory")};
const Names asideNames{QStringLiteral("vkWordMemory"), QStringLiteral("vkWordMemoryStale"),
                       QStringLiteral("vkWordMemoryRetention"), QStringLiteral("vkWordMemory")};

const QString columns = QStringLiteral("Word INTEGER PRIMARY KEY, Stability REAL, Difficulty REAL, LastDay INTEGER, DueDay INTEGER, "
                                       "FirstDay INTEGER, Reviews INTEGER, Lapses INTEGER, Answers INTEGER, "
                                       "Wrong INTEGER, LastGrade INTEGER, LastAsked TEXT, RightLast3 INTEGER");
// The summary as the program kept it before it stored due days: ours, so
// replaced rather than taken for another program's.
const QString earlierColumns = QStringLiteral("Word INTEGER PRIMARY KEY, Stability REAL, Difficulty REAL, LastDay INTEGER, "
                                              "FirstDay INTEGER, Reviews INTEGER, Lapses INTEGER, Answers INTEGER, "
                                              "Wrong INTEGER, LastGrade INTEGER, LastAsked TEXT, RightLast3 INTEGER");

// A stored grade as the summary counts it: anything but one of the numbers
// the program writes (NULL, a text, a fraction) reads as -1, which counts as wrong.
const QString gradeOfAnswer = QStringLiteral("CASE WHEN typeof(Grade) = 'integer' THEN Grade ELSE -1 END");

// Another program's lock: the figures are wanted now, so the summary waits
// for it only this long before this read makes do with a copy of its own.
constexpr int briefLockWaitMs = 250;

QString idList(const QVector<qint64> &ids)
{
    QStringList numbers;
    numbers.reserve(ids.size());
    for (const qint64 id : ids)
        numbers << QString::number(id);
    return numbers.join(QLatin1Char(','));
}

struct Object
{
    QString type, name, sql;
};

// The tables first: the triggers name them.
QVector<Object> objectsOf(const Names &n)
{
    // A stale mark only for a word number: another tool's answer whose Word
    // is a text must go in as it would without the summary.
    const auto mark = [&](const char *which) {
        return QStringLiteral("INSERT OR IGNORE INTO %1 (Word) SELECT %2.Word WHERE typeof(%2.Word) = 'integer'; ")
            .arg(n.stale, QLatin1String(which));
    };
    const auto trigger = [&](const QString &name, const QString &body) {
        return Object{QStringLiteral("trigger"), n.prefix + name,
                      QStringLiteral("CREATE TRIGGER IF NOT EXISTS main.%1%2 %3").arg(n.prefix, name, body)};
    };
    return {
        {QStringLiteral("table"), n.memory, QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (%2)").arg(n.memory, columns)},
        {QStringLiteral("table"), n.stale,
         QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (Word INTEGER PRIMARY KEY)").arg(n.stale)},
        // The desired retention the due days were worked out for.
        {QStringLiteral("table"), n.retention,
         QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (Retention REAL)").arg(n.retention)},
        trigger(QStringLiteral("GoesWithItsWord"),
                QStringLiteral("AFTER DELETE ON Words BEGIN DELETE FROM %1 WHERE Word = old.ID; END").arg(n.memory)),
        trigger(QStringLiteral("AnswerAdded"), QStringLiteral("AFTER INSERT ON Answers BEGIN "
                                                              "DELETE FROM %1 WHERE Word = new.Word; %2END")
                                                   .arg(n.memory, mark("new"))),
        trigger(QStringLiteral("AnswerChanged"), QStringLiteral("AFTER UPDATE ON Answers BEGIN "
                                                                "DELETE FROM %1 WHERE Word IN (old.Word, new.Word); %2%3END")
                                                     .arg(n.memory, mark("old"), mark("new"))),
        trigger(QStringLiteral("AnswerRemoved"), QStringLiteral("AFTER DELETE ON Answers BEGIN "
                                                                "DELETE FROM %1 WHERE Word = old.Word; %2END")
                                                     .arg(n.memory, mark("old"))),
        // A row another tool adds, deletes or changes is recomputed too.
        // The program's own rows are marked as they are inserted and
        // unmarked in the same transaction; replacing a row fires no delete
        // trigger.
        trigger(QStringLiteral("RowRemoved"),
                QStringLiteral("AFTER DELETE ON %1 BEGIN %2END").arg(n.memory, mark("old"))),
        trigger(QStringLiteral("RowChanged"),
                QStringLiteral("AFTER UPDATE ON %1 BEGIN %2%3END").arg(n.memory, mark("old"), mark("new"))),
        trigger(QStringLiteral("RowAdded"), QStringLiteral("AFTER INSERT ON %1 BEGIN %2END").arg(n.memory, mark("new"))),
    };
}

// A statement as SQLite keeps it in sqlite_master: without IF NOT EXISTS
// and the schema's name.
QString stored(const QString &sql)
{
    return QString(sql).remove(QStringLiteral("IF NOT EXISTS ")).remove(QStringLiteral("main.")).simplified();
}

// How the file holds a set of the summary's names.
enum class Fit {
    Current,  // every object as this version makes it
    Ours,     // some missing, or of an earlier version: made again
    Foreign,  // one of the names is another program's object: left alone
};
struct Inspection
{
    Fit fit = Fit::Current;
    QStringList foreign;   // the names another program took
};

Inspection inspect(Database &db, const Names &n)
{
    const QVector<Object> objects = objectsOf(n);
    QStringList names;
    for (const Object &object : objects)
        names << QStringLiteral("'%1'").arg(object.name.toLower());
    QHash<QString, std::pair<QString, QString>> found; // by lower-case name: type, statement
    db.ReadRows(QStringLiteral("SELECT lower(name), type, sql FROM main.sqlite_master WHERE lower(name) IN (%1)")
                    .arg(names.join(QLatin1Char(','))),
                [&](const RowReader &row) { found.insert(row.text(0), {row.text(1), row.text(2).simplified()}); });
    Inspection result;
    for (const Object &object : objects) {
        const auto it = found.constFind(object.name.toLower());
        if (it == found.constEnd()) {
            if (result.fit == Fit::Current)
                result.fit = Fit::Ours;
            continue;
        }
        const auto &[type, sql] = *it;
        if (type == object.type && sql == stored(object.sql))
            continue;
        const bool ours = type == object.type
                          && (object.type == QLatin1String("trigger")
                              || (object.name == n.memory
                                  && sql == stored(QStringLiteral("CREATE TABLE %1 (%2)").arg(n.memory, earlierColumns))));
        if (ours) {
            if (result.fit == Fit::Current)
                result.fit = Fit::Ours;
        } else {
            result.fit = Fit::Foreign;
            result.foreign << object.name;
        }
    }
    return result;
}

// Drops the set's triggers and those of its tables that are ours but not as
// this version makes them; another program's objects stay.
void dropOurs(Database &db, const Names &n)
{
    const Inspection inspection = inspect(db, n);
    for (const Object &object : objectsOf(n)) {
        if (inspection.foreign.contains(object.name))
            continue;
        if (object.type == QLatin1String("trigger"))
            db.Execute(QStringLiteral("DROP TRIGGER IF EXISTS main.%1").arg(object.name), Db::dbFailOnError);
    }
    for (const Object &object : objectsOf(n)) {
        if (object.type != QLatin1String("table") || inspection.foreign.contains(object.name))
            continue;
        bool same = false;
        db.ReadRows(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                    {object.name}, [&](const RowReader &row) { same = row.text(0).simplified() == stored(object.sql); });
        if (!same)
            db.Execute(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(object.name), Db::dbFailOnError);
    }
}

bool hasTriggers(Database &db, const Names &n)
{
    QStringList names;
    for (const Object &object : objectsOf(n))
        if (object.type == QLatin1String("trigger"))
            names << QStringLiteral("'%1'").arg(object.name.toLower());
    bool any = false;
    db.ReadRows(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'trigger' AND lower(name) IN (%1))")
                    .arg(names.join(QLatin1Char(','))),
                [&](const RowReader &row) { any = row.integer(0) != 0; });
    return any;
}

// Makes the set whole, emptied and with every answered word stale.
void build(Database &db, const Names &n)
{
    dropOurs(db, n);
    for (const Object &object : objectsOf(n))
        db.Execute(object.sql, Db::dbFailOnError);
    db.Execute(QStringLiteral("DELETE FROM main.%1").arg(n.memory), Db::dbFailOnError);
    db.Execute(QStringLiteral("DELETE FROM main.%1").arg(n.retention), Db::dbFailOnError);
    db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.%1 (Word) SELECT DISTINCT Word FROM Answers "
                              "WHERE typeof(Word) = 'integer'")
                   .arg(n.stale),
               Db::dbFailOnError);
}

// A write transaction, once another program's lock is gone: waits for it
// briefly, then fails with its "database is locked".  The statements in it
// wait for locks as any statement does: having begun, it should end.
std::unique_ptr<Transaction> beginWriting(Database &db)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        db.waitForLocks(false);
        try {
            auto transaction = std::make_unique<Transaction>(db, Transaction::Write);
            db.waitForLocks(true);
            return transaction;
        } catch (const Failure &failure) {
            db.waitForLocks(true);
            if (!heldByAnotherProgram(failure) || waited.elapsed() >= briefLockWaitMs)
                throw;
        }
        QThread::msleep(5);
    }
}

// A stored grade below 0 or above Almost matches no Grade and is taken as Again, the rating of a
// forgotten word, whatever the hint.
Fsrs::Rating ratingOf(int grade, bool hint)
{
    if (grade < 0 || grade > int(AnswerCheck::Grade::Almost))
        return Fsrs::Rating::Again;
    return Fsrs::rating(AnswerCheck::Grade(grade), hint);
}

// Reads the answers of `words` and writes their rows into `target`: day by
// day, each on its local day, a day after `today` (a clock that was set
// ahead) counted as today, and the answers of a day in the order they were
// recorded, so that one dated ahead cannot hide those given after it.  Answers of a word that is
// no longer there (another tool's) make no row.
void recompute(Database &db, const QVector<qint64> &words, const QString &target, const Fsrs::Parameters &parameters,
               qint64 today)
{
    QHash<qint64, QVector<Answer>> answers;
    answers.reserve(words.size());
    LocalDays days; // the statistics' reading of a day
    // The practice modes' columns, where the file has them; an article's
    // answers are the article's own track, not the word's.
    const bool modes = PracticeModes::hasColumns(db);
    db.ReadRows(QStringLiteral("SELECT Word, NULL, %1, Hint, AskedAt%3 FROM Answers WHERE Word IN (%2) "
                               "AND EXISTS (SELECT 1 FROM Words WHERE Words.ID = Answers.Word)%4 ORDER BY Word, ID")
                    .arg(gradeOfAnswer, idList(words),
                         modes ? QStringLiteral(", Mode, Rating") : QString(),
                         modes ? QStringLiteral(" AND COALESCE(Mode, 0) <> %1").arg(int(PracticeMode::Articles)) : QString()),
                [&](const RowReader &row) {
                    Answer answer;
                    answer.askedAt = row.text(4);
                    // An answer dated after today counts as today's.
                    answer.day = std::min(days.of(answer.askedAt), today);
                    answer.grade = int(AnswerLog::gradeOf(row.integer(2)));
                    answer.hint = row.integer(3) != 0;
                    if (modes) {
                        answer.mode = int(row.integer(5));
                        answer.rating = int(row.integer(6));
                    }
                    answers[row.integer(0)].append(answer);
                });
    // Replayed day by day, and in recording order within a day: the days
    // come from the text, which SQL cannot order by as they are read.
    for (QVector<Answer> &list : answers)
        std::stable_sort(list.begin(), list.end(), [](const Answer &a, const Answer &b) { return a.day < b.day; });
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

// Bounds both the length of an ID list and the time one write transaction holds the file. With
// 4500 stale words refreshFile commits 2000, 2000 and 500, then finds none left and returns.
constexpr int wordsPerBatch = 2000;

std::optional<double> storedRetention(Database &db, const Names &n)
{
    std::optional<double> retention;
    db.ReadRows(QStringLiteral("SELECT Retention FROM main.%1").arg(n.retention),
                [&](const RowReader &row) { retention = row.value(0).toDouble(); });
    return retention;
}

bool sameRetention(const std::optional<double> &stored, const Fsrs::Parameters &parameters)
{
    return stored && std::abs(*stored - parameters.desiredRetention) <= 1e-9;
}

// The file's own table under the names `n`: made or made again when it is
// not as this version makes it, then the stale words' rows recomputed, a
// batch per write transaction, so that an answer another program adds in
// between is marked stale again rather than lost.  A summary already
// current is only read: another program may be writing meanwhile.
// True when the set was made or made again.
bool refreshFile(Database &db, const Names &n, const Inspection &inspection, const Fsrs::Parameters &parameters,
                 qint64 today)
{
    if (inspection.fit == Fit::Current) {
        bool stale = false;
        db.ReadRows(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1)").arg(n.stale),
                    [&](const RowReader &row) { stale = row.integer(0) != 0; });
        if (!stale && sameRetention(storedRetention(db, n), parameters))
            return false;
    }
    {
        const std::unique_ptr<Transaction> transaction = beginWriting(db);
        if (inspection.fit != Fit::Current) {
            // Moving aside: nothing of ours may stay tied to another
            // program's table, or its writes would fail with our triggers.
            if (&n == &asideNames)
                dropOurs(db, usualNames);
            build(db, n);
        }
        // Due days follow the desired retention: a change of it recomputes
        // every row (once, the next time the figures are read).
        if (!sameRetention(storedRetention(db, n), parameters)) {
            db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.%1 (Word) SELECT Word FROM main.%2").arg(n.stale, n.memory),
                       Db::dbFailOnError);
            db.Execute(QStringLiteral("DELETE FROM main.%1").arg(n.retention), Db::dbFailOnError);
            db.Execute(QStringLiteral("INSERT INTO main.%1 (Retention) VALUES (?)").arg(n.retention), Db::dbFailOnError,
                       {parameters.desiredRetention});
        }
        transaction->commit();
    }
    for (;;) {
        const std::unique_ptr<Transaction> transaction = beginWriting(db);
        QVector<qint64> words;
        db.ReadRows(QStringLiteral("SELECT Word FROM main.%1 LIMIT %2").arg(n.stale).arg(wordsPerBatch),
                    [&](const RowReader &row) { words.append(row.integer(0)); });
        if (words.isEmpty())
            break;
        recompute(db, words, QStringLiteral("main.") + n.memory, parameters, today);
        db.Execute(QStringLiteral("DELETE FROM main.%1 WHERE Word IN (%2)").arg(n.stale, idList(words)), Db::dbFailOnError);
        transaction->commit();
    }
    return inspection.fit != Fit::Current;
}

// The connection's own copy, for a file that cannot take the table now: the
// temporary schema is not part of the file, and an unqualified name finds
// it before the file's.  With `from`, a file summary whole but stale (its
// writer locked out by another program): its rows are copied and only its
// stale words recomputed.
void refreshMemory(Database &db, const Names *from, bool withAnswers, const Fsrs::Parameters &parameters, qint64 today)
{
    db.Execute(QStringLiteral("CREATE TEMP TABLE WordMemory (%1)").arg(columns), Db::dbFailOnError);
    if (!withAnswers)
        return;
    Transaction transaction(db, Transaction::Read);
    QVector<qint64> words;
    if (from && sameRetention(storedRetention(db, *from), parameters)) {
        db.Execute(QStringLiteral("INSERT INTO temp.WordMemory SELECT * FROM main.%1").arg(from->memory), Db::dbFailOnError);
        db.ReadRows(QStringLiteral("SELECT Word FROM main.%1").arg(from->stale),
                    [&](const RowReader &row) { words.append(row.integer(0)); });
    } else {
        db.ReadRows(QStringLiteral("SELECT DISTINCT Word FROM Answers WHERE typeof(Word) = 'integer'"),
                    [&](const RowReader &row) { words.append(row.integer(0)); });
    }
    for (qsizetype first = 0; first < words.size(); first += wordsPerBatch)
        recompute(db, words.mid(first, wordsPerBatch), QStringLiteral("temp.WordMemory"), parameters, today);
    transaction.commit();
}

// What an earlier read left in the connection's temporary schema would hide
// the file's table.
void dropTemporary(Database &db)
{
    QString type;
    db.ReadRows(QStringLiteral("SELECT type FROM temp.sqlite_master WHERE lower(name) = 'wordmemory'"),
                [&](const RowReader &row) { type = row.text(0); });
    if (type == QLatin1String("view"))
        db.Execute(QStringLiteral("DROP VIEW temp.WordMemory"), Db::dbFailOnError);
    else if (!type.isEmpty())
        db.Execute(QStringLiteral("DROP TABLE temp.WordMemory"), Db::dbFailOnError);
}

} // namespace

qint64 dayOf(const QDate &date)
{
    return date.toJulianDay();
}

QStringList statements()
{
    // The summary kept aside, beside another program's tables, has triggers
    // of ours on the program's tables too.
    QStringList out;
    for (const Names *names : {&usualNames, &asideNames})
        for (const Object &object : objectsOf(*names))
            out << object.sql;
    return out;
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
    return refresh(db, parameters, dayOf(QDate::currentDate()));
}

Source refresh(Database &db, const Fsrs::Parameters &parameters, qint64 today, QString *notice)
{
    dropTemporary(db);
    if (!AnswerSchema::exists(db)) {
        refreshMemory(db, nullptr, false, parameters, today);
        return Source::NoAnswers;
    }
    const auto tell = [&](const QString &text) {
        if (notice)
            *notice = text;
    };
    // A name another program took is dealt with once: the summary moves to
    // names of ours beside it, where later reads find it current.
    const Inspection usual = inspect(db, usualNames);
    const Names *names = &usualNames;
    Inspection inspection = usual;
    if (usual.fit == Fit::Foreign) {
        names = &asideNames;
        inspection = inspect(db, asideNames);
    }
    const QString foreign = usual.foreign.join(QStringLiteral(", "));
    if (inspection.fit == Fit::Foreign) {
        tell(QStringLiteral("This file holds tables of another program under the names of the summary of your answers (%1): "
                            "the figures are worked out afresh at each reading.")
                 .arg(foreign + QStringLiteral(", ") + inspection.foreign.join(QStringLiteral(", "))));
        // Nothing of ours may stay tied to another program's tables, or its
        // writes, and recording answers, would fail with our triggers.
        if (!db.inTransaction() && (hasTriggers(db, usualNames) || hasTriggers(db, asideNames))) {
            try {
                const std::unique_ptr<Transaction> transaction = beginWriting(db);
                dropOurs(db, usualNames);
                dropOurs(db, asideNames);
                transaction->commit();
            } catch (const Failure &) {
                // Tried again at the next read.
            }
        }
        refreshMemory(db, nullptr, true, parameters, today);
        return Source::Memory;
    }
    // Inside another command's transaction (an import) the summary is not
    // ours to write: it is computed aside and the file's is left stale.
    if (!db.inTransaction()) {
        try {
            const bool made = refreshFile(db, *names, inspection, parameters, today);
            if (names == &asideNames) {
                db.Execute(QStringLiteral("CREATE TEMP VIEW WordMemory AS SELECT * FROM main.%1").arg(asideNames.memory),
                           Db::dbFailOnError);
                if (made)
                    tell(QStringLiteral("This file holds another program's %1: the summary of your answers is kept "
                                        "beside it, under names starting with %2.")
                             .arg(foreign, asideNames.prefix));
            }
            return Source::File;
        } catch (const Failure &) {
            // A read-only file, another program's lock, a full disk: read
            // from a copy of our own.
        }
    }
    dropTemporary(db);
    refreshMemory(db, inspect(db, *names).fit == Fit::Current ? names : nullptr, true, parameters, today);
    return Source::Memory;
}

namespace {

// The file's own table, whole, written without waiting for another
// program's lock: a part that must wait is left to the next refresh().
template <typename Part>
bool inFile(Database &db, Part part)
{
    if (db.inTransaction())
        return false;
    try {
        // Only the summary under its usual names, whole and current: any
        // other state is refresh()'s to deal with, in one go.
        if (!AnswerSchema::exists(db) || inspect(db, usualNames).fit != Fit::Current)
            return false;
        db.waitForLocks(false);
        const bool more = part();
        db.waitForLocks(true);
        return more;
    } catch (const Failure &) {
        db.waitForLocks(true);
        return false;
    }
}

} // namespace

bool markForRetention(Database &db, const Fsrs::Parameters &parameters, qint64 &after, int words)
{
    return inFile(db, [&] {
        Transaction transaction(db, Transaction::Write);
        std::optional<double> retention;
        db.ReadRows(QStringLiteral("SELECT Retention FROM main.WordMemoryRetention"),
                    [&](const RowReader &row) { retention = row.value(0).toDouble(); });
        if (retention && std::abs(*retention - parameters.desiredRetention) <= 1e-9)
            return false;
        const QString part = QStringLiteral("SELECT Word FROM main.WordMemory WHERE Word > %1 ORDER BY Word LIMIT %2")
                                 .arg(after)
                                 .arg(words);
        qint64 last = after;
        int found = 0;
        db.ReadRows(QStringLiteral("SELECT COUNT(*), MAX(Word) FROM (%1)").arg(part), [&](const RowReader &row) {
            found = int(row.integer(0));
            if (!row.isNull(1))
                last = row.integer(1);
        });
        db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.WordMemoryStale (Word) %1").arg(part), Db::dbFailOnError);
        after = last;
        const bool more = found == words;
        if (!more) {
            db.Execute(QStringLiteral("DELETE FROM main.WordMemoryRetention"), Db::dbFailOnError);
            db.Execute(QStringLiteral("INSERT INTO main.WordMemoryRetention (Retention) VALUES (?)"), Db::dbFailOnError,
                       {parameters.desiredRetention});
        }
        transaction.commit();
        return more;
    });
}

bool recomputeSomeStale(Database &db, const Fsrs::Parameters &parameters, int answers)
{
    return inFile(db, [&] {
        Transaction transaction(db, Transaction::Write);
        std::optional<double> retention;
        db.ReadRows(QStringLiteral("SELECT Retention FROM main.WordMemoryRetention"),
                    [&](const RowReader &row) { retention = row.value(0).toDouble(); });
        // Rows for another retention are refresh()'s to mark first.
        if (!retention || std::abs(*retention - parameters.desiredRetention) > 1e-9)
            return false;
        QVector<qint64> words;
        qint64 total = 0;
        const std::unique_ptr<RowCursor> stale = db.OpenCursor(
            QStringLiteral("SELECT Word, (SELECT COUNT(*) FROM Answers WHERE Answers.Word = s.Word) FROM main.WordMemoryStale AS s"));
        while (stale->next()) {
            const qint64 count = sqlite3_column_int64(stale->statement(), 1);
            if (!words.isEmpty() && total + count > answers)
                break;
            total += count;
            words.append(sqlite3_column_int64(stale->statement(), 0));
        }
        stale->close();
        if (words.isEmpty())
            return false;
        recompute(db, words, QStringLiteral("main.WordMemory"), parameters, dayOf(QDate::currentDate()));
        db.Execute(QStringLiteral("DELETE FROM main.WordMemoryStale WHERE Word IN (%1)").arg(idList(words)),
                   Db::dbFailOnError);
        bool more = false;
        db.ReadRows(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.WordMemoryStale)"),
                    [&](const RowReader &row) { more = row.integer(0) != 0; });
        transaction.commit();
        return more;
    });
}

// The condition names Words.Category, so the statement it goes into must read from Words. No
// categories means every word: a condition that is always true lets callers add AND after it in
// either case.
QString wordsOfCategories(const QVector<qint64> &ids)
{
    return ids.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("Words.Category IN (%1)").arg(idList(ids));
}

// A word without a summary row joins to NULLs: it adds to Fresh, while the other comparisons yield
// NULL, which SUM leaves out, so a new word is neither due nor shaky. With today 100 and words due
// on 98, 100 and 103 plus one never asked, N is 4, Fresh 1 and Due 2. A category without words
// gets no entry.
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
    choice.newToday = newWordsOn(db, today);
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

int newWordsOn(Database &db, qint64 today)
{
    int n = 0;
    db.ReadRows(QStringLiteral("SELECT COUNT(*) FROM WordMemory JOIN Words ON Words.ID = WordMemory.Word "
                               "WHERE WordMemory.FirstDay = %1")
                    .arg(today),
                [&](const RowReader &row) { n = int(row.integer(0)); });
    return n;
}

// The two-argument MAX lifts an overdue day to today. With today 100 and 30 days, a word due on 95
// counts at index 0, one due on 129 at index 29, and one due on 130 is left out; days without
// words keep their 0.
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

// A percentage outside 70 to 99 is drawn to the nearer end, so 50 gives 0.70 and 100 gives 0.99;
// the other parameters keep their defaults.
Fsrs::Parameters parametersFor(int retentionPercent)
{
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();
    parameters.desiredRetention = std::clamp(retentionPercent, 70, 99) / 100.0;
    return parameters;
}

} // namespace WordMemory
static QStringList summaryNames()
{
    using WordMemory::usualNames;
    return {usualNames.memory, usualNames.stale, usualNames.retention};
}
static const Database::OwnSchema ownSummary(&WordMemory::statements, &summaryNames); // only its own triggers stay on its tables
