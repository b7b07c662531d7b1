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
// and for the retention the first answer recorded of each word and day that
// comes on a later day than the word's first answer (a review; a repeat the
// same day says little of memory), recalled unless answered wrong.  Days
// are read as the summary reads them (LocalDays), whatever tool wrote the
// time.
void readDaysAndRetention(Database &db, const QVector<qint64> &ids, Statistics &s)
{
    const qint64 firstDay = s.firstDay.toJulianDay();
    // The first recorded is the lowest ID: the texts' order is not the
    // times' when tools wrote them differently.
    struct First
    {
        qint64 id;
        int grade;
    };
    QHash<QPair<qint64, qint64>, First> firsts;
    WordMemory::LocalDays days;
    // A text read as one of the days shown begins with a date at most five
    // days before the first: the 31st of February is the 3rd of March, and an
    // hour of 24, an offset from UTC and the zone add less than two days.
    // The texts compare as text, on the index AnswersByTime.
    const QString since = s.firstDay.addDays(-5).toString(Qt::ISODate);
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
    // A grade the program did not write (NULL, a text, a fraction, out of
    // range) counts as wrong, as the summary counts it: read as a number a
    // NULL was "correct".
    db.ReadRows(QStringLiteral("SELECT ID, Word, AskedAt, CASE WHEN typeof(Grade) = 'integer' THEN Grade ELSE -1 END "
                               "FROM Answers WHERE AskedAt >= ?%1")
                    .arg(words),
                {since}, [&](const RowReader &row) {
                    const qint64 day = days.of(row.text(2));
                    const qint64 at = day - firstDay;
                    if (day < 0 || at < 0 || at >= Statistics::dayCount)
                        return;
                    const int grade = int(AnswerLog::gradeOf(row.integer(3)));
                    ++s.perDay[at][grade];
                    const First answer{row.integer(0), grade};
                    const QPair<qint64, qint64> key(row.integer(1), day);
                    const auto first = firsts.find(key);
                    if (first == firsts.end())
                        firsts.insert(key, answer);
                    else if (answer.id < first->id)
                        *first = answer;
                });
    // A day of a word is a review when the word was answered on an earlier
    // day: only the words first answered in the days shown can have a day
    // that is not.
    QHash<qint64, qint64> firstDays;
    db.ReadRows(QStringLiteral("SELECT Word, FirstDay FROM WordMemory WHERE FirstDay >= ?"), {firstDay},
                [&](const RowReader &row) { firstDays.insert(row.integer(0), row.integer(1)); });
    for (auto it = firsts.cbegin(); it != firsts.cend(); ++it) {
        const auto first = firstDays.constFind(it.key().first);
        if (first != firstDays.cend() && it.key().second <= *first)
            continue;
        ++s.reviews;
        const int grade = it->grade;
        if (grade >= 0 && grade < Statistics::gradeCount && grade != int(AnswerCheck::Grade::Wrong))
            ++s.recalled;
    }
}

// Each category's counts as WordMemory::countsByCategory gives them, the
// words due in the days to come and the hardest words, in one pass over the
// words and their summary: three scans of it cost three times one.  The
// words due today or earlier count on today; the hardest have the most
// wrong answers, the lower ID first among equals.
QHash<qint64, WordMemory::CategoryCounts> readWords(Database &db, const QString &where, qint64 today, bool hardest,
                                                    Statistics &s)
{
    QHash<qint64, WordMemory::CategoryCounts> counts;
    qint64 category = 0;
    WordMemory::CategoryCounts *c = nullptr;
    struct Hard
    {
        qint64 wrong;
        qint64 id;
        bool operator<(const Hard &other) const
        {
            return wrong != other.wrong ? wrong > other.wrong : id < other.id;
        }
    };
    std::vector<Hard> top; // in order, at most hardestCount
    db.ReadRows(QStringLiteral("SELECT Words.ID, WordMemory.DueDay, WordMemory.Wrong, Words.Category, "
                               "WordMemory.Word IS NULL, WordMemory.DueDay <= %2, WordMemory.LastGrade <> 0, "
                               "WordMemory.RightLast3 >= 3 FROM Words LEFT JOIN WordMemory "
                               "ON WordMemory.Word = Words.ID WHERE %1")
                    .arg(where)
                    .arg(today),
                [&](const RowReader &row) {
                    // A category's words mostly come one after another.
                    if (!c || row.integer(3) != category) {
                        category = row.integer(3);
                        c = &counts[category];
                    }
                    ++c->words;
                    c->fresh += int(row.integer(4));
                    c->due += int(row.integer(5));
                    c->shaky += int(row.integer(6));
                    c->rightThree += int(row.integer(7));
                    if (row.integer(4))
                        return;
                    if (!row.isNull(1)) {
                        const qint64 at = std::max(row.integer(1), today) - today;
                        if (at < Statistics::forecastDays)
                            ++s.forecast[at];
                    }
                    const Hard word{row.integer(2), row.integer(0)};
                    if (!hardest || word.wrong <= 0 || (top.size() == Statistics::hardestCount && !(word < top.back())))
                        return;
                    top.insert(std::upper_bound(top.begin(), top.end(), word), word);
                    if (top.size() > Statistics::hardestCount)
                        top.pop_back();
                });
    if (top.empty())
        return counts;
    QStringList ids;
    for (const Hard &word : top)
        ids << QString::number(word.id);
    QHash<qint64, Statistics::HardWord> found;
    WordMemory::LocalDays days;
    db.ReadRows(QStringLiteral("SELECT Words.ID, Words.WordEnglish, Words.Article, Words.WordForeign, WordMemory.Wrong, "
                               "WordMemory.LastGrade, WordMemory.LastAsked FROM WordMemory JOIN Words "
                               "ON Words.ID = WordMemory.Word WHERE Words.ID IN (%1)")
                    .arg(ids.join(QLatin1Char(','))),
                [&](const RowReader &hard) {
                    Statistics::HardWord word;
                    word.id = hard.integer(0);
                    word.english = hard.text(1);
                    word.foreign = AnswerCheck::articleWordForeign(hard.text(2), hard.text(3));
                    word.wrong = int(hard.integer(4));
                    word.lastGrade = int(hard.integer(5));
                    word.lastAsked = QDateTime::fromString(hard.text(6), Qt::ISODateWithMs);
                    const qint64 day = days.of(hard.text(6));
                    if (day >= 0)
                        word.lastDay = QDate::fromJulianDay(day);
                    found.insert(word.id, word);
                });
    for (const Hard &word : top)
        if (found.contains(word.id))
            s.hardest.append(found.value(word.id));
    return counts;
}

void readCategories(Database &db, const QVector<qint64> &ids, const QHash<qint64, WordMemory::CategoryCounts> &counts,
                    Statistics &s)
{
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
    const QString where = WordMemory::wordsOfCategories(categoryIds);
    const qint64 day = WordMemory::dayOf(today);

    const bool answers = WordMemory::refresh(db, parameters) != WordMemory::Source::NoAnswers;
    // The figures of one moment, though another program writes in between.
    Transaction transaction(db, Transaction::Read);
    s.forecast = QVector<int>(forecastDays, 0);
    readCategories(db, categoryIds, readWords(db, where, day, answers, s), s);
    if (answers)
        readDaysAndRetention(db, categoryIds, s);
    transaction.commit();
    return s;
}
