#include "progress/Statistics.h"

#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/AnswerLog.h"
#include "progress/WordMemory.h"
#include "quiz/AnswerCheck.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

// The answers of the days shown, read once: by day and grade for the chart,
// and for the retention the first answer of each word and day that comes on
// a later day than the word's first answer (a review; a repeat the same day
// says little of memory), recalled unless answered wrong.
void readDaysAndRetention(Database &db, const QVector<qint64> &ids, const QString &since, Statistics &s)
{
    const qint64 firstDay = s.firstDay.toJulianDay();
    // The first grade of each word and day.  The rows come in time order
    // (by AnswersByTime, or by word and time through AnswersByWord), so the
    // first one seen is the first given.
    QHash<QPair<qint64, qint64>, int> firsts;
    WordMemory::LocalDays days;
    // The answers of the days through AnswersByTime, the categories' words
    // as a set SQLite makes once rather than a join at every answer.  For a
    // few categories their words' answers are sought through AnswersByWord
    // instead; for many, a "+" keeps SQLite from seeking every word.
    // Answers of every word need no set: their words' trigger deletes them
    // with the word.
    constexpr qsizetype fewCategories = 50;
    const QString words =
        ids.isEmpty() ? QString()
                      : QStringLiteral(" AND %1Word IN (SELECT ID FROM Words WHERE %2)")
                            .arg(ids.size() > fewCategories ? QStringLiteral("+") : QString(), WordMemory::wordsOfCategories(ids));
    db.ReadRows(QStringLiteral("SELECT Word, AskedAt, Grade FROM Answers WHERE AskedAt >= ?%1").arg(words),
                {since}, [&](const RowReader &row) {
                    const qint64 day = days.of(row.text(1));
                    const qint64 at = day - firstDay;
                    if (day < 0 || at < 0 || at >= Statistics::dayCount)
                        return;
                    const int grade = int(row.integer(2));
                    if (grade >= 0 && grade < Statistics::gradeCount)
                        ++s.perDay[at][grade];
                    const QPair<qint64, qint64> key(row.integer(0), day);
                    if (!firsts.contains(key))
                        firsts.insert(key, grade);
                });
    // A day of a word is a review when the word was answered on an earlier
    // day: its first day is read in one pass over the summary, which is
    // cheaper than looking each answer's word up in it.
    QHash<qint64, qint64> firstDays;
    firstDays.reserve(firsts.size());
    for (auto it = firsts.cbegin(); it != firsts.cend(); ++it)
        firstDays.insert(it.key().first, 0);
    db.ReadRows(QStringLiteral("SELECT Word, FirstDay FROM WordMemory"), [&](const RowReader &row) {
        const auto word = firstDays.find(row.integer(0));
        if (word != firstDays.end())
            *word = row.integer(1);
    });
    for (auto it = firsts.begin(); it != firsts.end();) {
        if (it.key().second <= firstDays.value(it.key().first))
            it = firsts.erase(it);
        else
            ++it;
    }
    for (const int grade : std::as_const(firsts)) {
        ++s.reviews;
        if (grade >= 0 && grade < Statistics::gradeCount && grade != int(AnswerCheck::Grade::Wrong))
            ++s.recalled;
    }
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

void readCategories(Database &db, const QVector<qint64> &ids, qint64 today, Statistics &s)
{
    const QHash<qint64, WordMemory::CategoryCounts> counts = WordMemory::countsByCategory(db, today);
    const QSet<qint64> chosen(ids.cbegin(), ids.cend());
    db.ReadRows(QStringLiteral("SELECT Categories.ID, Languages.Language || ' - ' || Categories.Category "
                               "FROM Categories LEFT JOIN Languages ON Languages.ID = Categories.Language"),
                [&](const RowReader &row) {
                    const qint64 id = row.integer(0);
                    if (!chosen.isEmpty() && !chosen.contains(id))
                        return;
                    const WordMemory::CategoryCounts c = counts.value(id);
                    s.categories.append({id, row.text(1), c.words, c.known(), c.due, c.fresh});
                    s.words += c.words;
                    s.neverAsked += c.fresh;
                    s.shaky += c.shaky;
                    s.known += c.rightThree;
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
    const QString where = WordMemory::wordsOfCategories(categoryIds);
    const qint64 day = WordMemory::dayOf(today);

    const bool answers = WordMemory::refresh(db, parameters) != WordMemory::Source::NoAnswers;
    // The figures of one moment, though another program writes in between.
    Transaction transaction(db, Transaction::Read);
    readCategories(db, categoryIds, day, s);
    s.forecast = WordMemory::forecast(db, categoryIds, day, forecastDays);
    if (answers) {
        readDaysAndRetention(db, categoryIds, since, s);
        readHardest(db, where, s);
    }
    transaction.commit();
    return s;
}
