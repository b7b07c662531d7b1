#include "progress/Statistics.h"

#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"
#include "progress/WordMemory.h"
#include "quiz/AnswerCheck.h"

#include <algorithm>

namespace {

// The words a statement looks at: every word, or those of some categories
// (the program's own numbers, spliced in; SQLite takes a list of any length).
QString wordsWhere(const QVector<qint64> &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("1 = 1");
    QStringList numbers;
    for (const qint64 id : ids)
        numbers << QString::number(id);
    return QStringLiteral("Words.Category IN (%1)").arg(numbers.join(QLatin1Char(',')));
}

void readCounts(Database &db, const QString &where, Statistics &s)
{
    db.ReadRows(QStringLiteral("SELECT COUNT(*), SUM(WordMemory.Word IS NULL), SUM(WordMemory.LastGrade <> 0), "
                               "SUM(WordMemory.RightLast3 >= 3) FROM Words LEFT JOIN WordMemory "
                               "ON WordMemory.Word = Words.ID WHERE %1")
                    .arg(where),
                [&](const RowReader &counts) {
                    s.words = int(counts.integer(0));
                    s.neverAsked = int(counts.integer(1));
                    s.shaky = int(counts.integer(2));
                    s.known = int(counts.integer(3));
                });
}

void readDays(Database &db, const QVector<qint64> &ids, const QString &since, Statistics &s)
{
    // Local days: SQLite's 'localtime' and QDateTime's local time both
    // follow the process's time zone.
    db.ReadRows(ids.isEmpty()
                    ? QStringLiteral("SELECT date(AskedAt, 'localtime') AS Day, Grade, COUNT(*) AS N FROM Answers "
                                     "WHERE AskedAt >= ? AND Word IN (SELECT ID FROM Words) GROUP BY Day, Grade")
                    : QStringLiteral("SELECT date(Answers.AskedAt, 'localtime') AS Day, Answers.Grade AS Grade, "
                                     "COUNT(*) AS N FROM Words JOIN Answers ON Answers.Word = Words.ID "
                                     "WHERE %1 AND Answers.AskedAt >= ? GROUP BY Day, Grade")
                          .arg(wordsWhere(ids)),
                {since}, [&](const RowReader &days) {
                    const QDate day = QDate::fromString(days.text(0), Qt::ISODate);
                    const qint64 at = s.firstDay.daysTo(day);
                    const qint64 grade = days.integer(1);
                    if (day.isValid() && at >= 0 && at < Statistics::dayCount && grade >= 0
                        && grade < Statistics::gradeCount)
                        s.perDay[at][grade] += int(days.integer(2));
                });
}

void readRetention(Database &db, const QString &where, const QString &since, Statistics &s)
{
    // The first answer of each word and day; with MIN() SQLite gives the
    // other columns of that very row.  A review is one on a later day than
    // the word's first answer.
    db.ReadRows(QStringLiteral("SELECT COUNT(*), SUM(First.Grade <> %1) FROM (SELECT Answers.Word AS Word, "
                               "CAST(julianday(Answers.AskedAt, 'localtime') + 0.5 AS INTEGER) AS Day, "
                               "MIN(Answers.AskedAt), Answers.Grade AS Grade FROM Answers JOIN Words "
                               "ON Words.ID = Answers.Word WHERE %2 AND Answers.AskedAt >= ? GROUP BY Answers.Word, Day) "
                               "AS First JOIN WordMemory ON WordMemory.Word = First.Word WHERE First.Day > WordMemory.FirstDay")
                    .arg(int(AnswerCheck::Grade::Wrong))
                    .arg(where),
                {since}, [&](const RowReader &row) {
                    s.reviews = int(row.integer(0));
                    s.recalled = int(row.integer(1));
                });
}

void readHardest(Database &db, const QString &where, Statistics &s)
{
    db.ReadRows(QStringLiteral("SELECT Words.ID, Words.WordEnglish, Words.Article, Words.WordForeign, WordMemory.Wrong, "
                               "WordMemory.LastGrade, WordMemory.LastAsked FROM WordMemory JOIN Words "
                               "ON Words.ID = WordMemory.Word WHERE %1 AND WordMemory.Wrong > 0 "
                               "ORDER BY WordMemory.Wrong DESC, Words.ID LIMIT %2")
                    .arg(where)
                    .arg(Statistics::hardestCount),
                [&](const RowReader &hard) {
                    Statistics::HardWord word;
                    word.id = hard.integer(0);
                    word.english = hard.text(1);
                    word.foreign = AnswerCheck::articleWordForeign(hard.text(2), hard.text(3));
                    word.wrong = int(hard.integer(4));
                    word.lastGrade = int(hard.integer(5));
                    word.lastAsked = QDateTime::fromString(hard.text(6), Qt::ISODateWithMs);
                    s.hardest.append(word);
                });
}

void readCategories(Database &db, const QVector<qint64> &ids, qint64 today, const Fsrs::Parameters &parameters,
                    Statistics &s)
{
    const QHash<qint64, WordMemory::CategoryCounts> counts = WordMemory::countsByCategory(db, today, parameters);
    db.ReadRows(QStringLiteral("SELECT Categories.ID, Languages.Language || ' - ' || Categories.Category "
                               "FROM Categories LEFT JOIN Languages ON Languages.ID = Categories.Language"),
                [&](const RowReader &row) {
                    const qint64 id = row.integer(0);
                    if (!ids.isEmpty() && !ids.contains(id))
                        return;
                    const WordMemory::CategoryCounts c = counts.value(id);
                    s.categories.append({id, row.text(1), c.words, c.known(), c.due, c.fresh});
                });
    std::stable_sort(s.categories.begin(), s.categories.end(),
                     [](const Statistics::Category &a, const Statistics::Category &b) {
                         return QString::localeAwareCompare(a.name, b.name) < 0;
                     });
}

} // namespace

int Statistics::answersInDays() const
{
    int n = 0;
    for (const auto &day : perDay)
        for (const int count : day)
            n += count;
    return n;
}

Statistics Statistics::read(Database &db, const QVector<qint64> &categoryIds, const QDateTime &now,
                            const Fsrs::Parameters &parameters)
{
    Statistics s;
    const QDate today = now.toLocalTime().date();
    s.firstDay = today.addDays(-(dayCount - 1));
    s.perDay = QVector<std::array<int, gradeCount>>(dayCount, std::array<int, gradeCount>{});
    s.targetRetention = parameters.desiredRetention;
    const QString since = AnswerLog::timeText(s.firstDay.startOfDay());
    const QString where = wordsWhere(categoryIds);
    const qint64 day = WordMemory::dayOf(today);

    const bool answers = WordMemory::refresh(db, parameters) != WordMemory::Source::NoAnswers;
    // The figures of one moment, though another program writes in between.
    Transaction transaction(db, Transaction::Read);
    readCounts(db, where, s);
    readCategories(db, categoryIds, day, parameters, s);
    s.forecast = WordMemory::forecast(db, categoryIds, day, forecastDays, parameters);
    if (answers) {
        readDays(db, categoryIds, since, s);
        readRetention(db, where, since, s);
        readHardest(db, where, s);
    }
    transaction.commit();
    return s;
}
