/*
 * Turns recorded verdicts into word weights and orders a test's queue by them. replay does it for
 * a list in memory, weightsOfCategories for the rows of Answers in one pass; both apply the same
 * capped product, so a change to one must be made to the other. resume then takes such weights,
 * with 1 for words that have none.
 */
#include "progress/Progress.h"

#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "quiz/basStack.h"

#include <algorithm>

namespace Progress {

float replay(const QVector<Verdict> &verdicts)
{
    // The cap applies at each step, not once at the end: factors 2 then 0.5 leave 0.5, where a cap
    // at the end would leave 1.
    float weight = 1.0f;
    for (const Verdict &verdict : verdicts)
        weight = std::min(1.0f, weight * AnswerCheck::factor(verdict.grade, verdict.hint));
    return weight;
}

QHash<qint64, float> weightsOfCategories(Database &db, const QVector<qint64> &categoryIds)
{
    QHash<qint64, float> weights;
    // No categories means no weights here, not every category.
    if (categoryIds.isEmpty() || !AnswerSchema::exists(db))
        return weights;
    // The IDs are the program's own numbers; in batches, as SQLite limits a
    // statement's terms.  AnswersByWord gives each word's answers in time order.
    constexpr qsizetype perQuery = 400;
    for (qsizetype first = 0; first < categoryIds.size(); first += perQuery) {
        QStringList ids;
        for (const qint64 id : categoryIds.mid(first, perQuery))
            ids << QString::number(id);
        qint64 word = 0;
        float weight = 1.0f;
        // Tells whether a word is open, so that the initial 0 in word is never stored as an ID.
        bool any = false;
        // A grade that is not a number (NULL, a text) counts as wrong, as an
        // unknown number does.
        db.ReadRows(QStringLiteral("SELECT Answers.Word AS Word, "
                                   "CASE WHEN typeof(Answers.Grade) = 'integer' THEN Answers.Grade ELSE -1 END AS Grade, "
                                   "Answers.Hint AS Hint "
                                   "FROM Words JOIN Answers ON Answers.Word = Words.ID "
                                   "WHERE Words.Category IN (%1) ORDER BY Answers.Word, Answers.AskedAt, Answers.ID")
                        .arg(ids.join(QLatin1Char(','))),
                    [&](const RowReader &row) {
                        const qint64 w = row.integer(QStringLiteral("Word"));
                        // A new word ID closes the word before it, which works only because the
                        // rows are ordered by word first.
                        if (!any || w != word) {
                            if (any)
                                weights.insert(word, weight);
                            word = w;
                            weight = 1.0f;
                            any = true;
                        }
                        const AnswerCheck::Grade grade = AnswerLog::gradeOf(row.integer(QStringLiteral("Grade")));
                        weight = std::min(1.0f,
                                          weight * AnswerCheck::factor(grade, row.integer(QStringLiteral("Hint")) != 0));
                    });
        // The batch's last word has no following row to close it, so it is stored here.
        if (any)
            weights.insert(word, weight);
    }
    return weights;
}

void resume(basStack::Module &stack, const QHash<qint64, float> &weights)
{
    for (qint32 i = 0; i < stack.testWords().size(); ++i) {
        basStack::TestWord &word = stack.word(i);
        word.Weight = weights.value(word.ID, 1.0f);
    }
    // The entries are indexes into testWords, and only the first stackCount of them are queued.
    QVector<qint32> order = stack.stackEntries().mid(0, stack.stackCount());
    const QVector<basStack::TestWord> &words = stack.testWords();
    // This needs the weights set above. Entries 4, 2, 7 with weights 1, 0.25, 1 become 2, 4, 7.
    std::stable_sort(order.begin(), order.end(),
                     [&](qint32 a, qint32 b) { return words.at(a).Weight < words.at(b).Weight; });
    stack.reorder(order);
    stack.ShowStack();
}

} // namespace Progress
