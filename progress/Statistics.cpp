#include "progress/Statistics.h"

#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "quiz/AnswerCheck.h"

#include <algorithm>

namespace {

// The words a statement looks at: every word, or those of some categories
// (the program's own numbers, spliced in).
QString wordsWhere(const QVector<qint64> &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("1 = 1");
    QStringList numbers;
    for (const qint64 id : ids)
        numbers << QString::number(id);
    return QStringLiteral("Words.Category IN (%1)").arg(numbers.join(QLatin1Char(',')));
}

void readBatch(Database &db, const QVector<qint64> &ids, const QString &since, Statistics &s, bool answers)
{
    const QString where = wordsWhere(ids);
    {
        // The last three answers of each word, newest first, straight from
        // the AnswersByWord index.
        db.ReadRows(
            answers ? QStringLiteral("SELECT COUNT(*) AS Words, SUM(Last IS NULL) AS Never, SUM(Last <> 0) AS Shaky, "
                                     "SUM(Right3 = 3) AS Known FROM (SELECT "
                                     "(SELECT Grade FROM Answers WHERE Answers.Word = Words.ID "
                                     "ORDER BY AskedAt DESC, ID DESC LIMIT 1) AS Last, "
                                     "(SELECT COUNT(*) FROM (SELECT Grade FROM Answers WHERE Answers.Word = Words.ID "
                                     "ORDER BY AskedAt DESC, ID DESC LIMIT 3) WHERE Grade = 0) AS Right3 "
                                     "FROM Words WHERE %1)")
                          .arg(where)
                    : QStringLiteral("SELECT COUNT(*) AS Words, COUNT(*) AS Never, 0 AS Shaky, 0 AS Known "
                                     "FROM Words WHERE %1")
                          .arg(where),
            [&](const RowReader &counts) {
                s.words += int(counts.integer(QStringLiteral("Words")));
                s.neverAsked += int(counts.integer(QStringLiteral("Never")));
                s.shaky += int(counts.integer(QStringLiteral("Shaky")));
                s.known += int(counts.integer(QStringLiteral("Known")));
            });
    }
    if (!answers)
        return;

    {
        // Local days: SQLite's 'localtime' and QDateTime's local time both
        // follow the process's time zone.
        db.ReadRows(ids.isEmpty()
                        ? QStringLiteral("SELECT date(AskedAt, 'localtime') AS Day, Grade, COUNT(*) AS N FROM Answers "
                                         "WHERE AskedAt >= ? AND Word IN (SELECT ID FROM Words) GROUP BY Day, Grade")
                        : QStringLiteral("SELECT date(Answers.AskedAt, 'localtime') AS Day, Answers.Grade AS Grade, "
                                         "COUNT(*) AS N FROM Words JOIN Answers ON Answers.Word = Words.ID "
                                         "WHERE %1 AND Answers.AskedAt >= ? GROUP BY Day, Grade")
                              .arg(where),
                    {since}, [&](const RowReader &days) {
                        const QDate day = QDate::fromString(days.text(QStringLiteral("Day")), Qt::ISODate);
                        const qint64 at = s.firstDay.daysTo(day);
                        const qint64 grade = days.integer(QStringLiteral("Grade"));
                        if (at >= 0 && at < Statistics::dayCount && grade >= 0 && grade <= 3)
                            s.perDay[at][grade] += int(days.integer(QStringLiteral("N")));
                    });
    }

    db.ReadRows(
        QStringLiteral("SELECT Words.ID AS ID, Words.WordEnglish AS English, Words.Article AS Article, "
                       "Words.WordForeign AS ForeignWord, Hard.Wrong AS Wrong, "
                       "(SELECT Grade FROM Answers WHERE Answers.Word = Words.ID ORDER BY AskedAt DESC, ID DESC "
                       "LIMIT 1) AS LastGrade, "
                       "(SELECT MAX(AskedAt) FROM Answers WHERE Answers.Word = Words.ID) AS LastAsked "
                       "FROM (SELECT Answers.Word AS Word, COUNT(*) AS Wrong FROM Answers JOIN Words "
                       "ON Words.ID = Answers.Word WHERE %1 AND Answers.Grade <> 0 GROUP BY Answers.Word "
                       "ORDER BY Wrong DESC, Answers.Word LIMIT %2) AS Hard JOIN Words ON Words.ID = Hard.Word")
            .arg(where)
            .arg(Statistics::hardestCount),
        [&](const RowReader &hard) {
            Statistics::HardWord word;
            word.id = hard.integer(QStringLiteral("ID"));
            word.english = hard.text(QStringLiteral("English"));
            word.foreign = AnswerCheck::articleWordForeign(hard.text(QStringLiteral("Article")),
                                                           hard.text(QStringLiteral("ForeignWord")));
            word.wrong = int(hard.integer(QStringLiteral("Wrong")));
            word.lastGrade = int(hard.integer(QStringLiteral("LastGrade")));
            word.lastAsked = QDateTime::fromString(hard.text(QStringLiteral("LastAsked")), Qt::ISODateWithMs);
            s.hardest.append(word);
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

Statistics Statistics::read(Database &db, const QVector<qint64> &categoryIds, const QDateTime &now)
{
    Statistics s;
    const QDate today = now.toLocalTime().date();
    s.firstDay = today.addDays(-(dayCount - 1));
    s.perDay = QVector<std::array<int, 4>>(dayCount, std::array<int, 4>{});
    const QString since = AnswerLog::timeText(s.firstDay.startOfDay());
    const bool answers = AnswerSchema::exists(db);

    // SQLite limits a statement's terms: many categories are read in
    // batches, whose figures add up.
    constexpr qsizetype perQuery = 400;
    qsizetype first = 0;
    do {
        readBatch(db, categoryIds.mid(first, perQuery), since, s, answers);
        first += perQuery;
    } while (first < categoryIds.size());

    std::stable_sort(s.hardest.begin(), s.hardest.end(), [](const HardWord &a, const HardWord &b) {
        return a.wrong != b.wrong ? a.wrong > b.wrong : a.id < b.id;
    });
    if (s.hardest.size() > hardestCount)
        s.hardest.resize(hardestCount);
    return s;
}
