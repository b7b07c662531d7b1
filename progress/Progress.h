#pragma once

#include "quiz/AnswerCheck.h"

#include <QHash>
#include <QVector>

class Database;
namespace basStack {
class Module;
}

// Starting a test from the learner's recorded answers.
namespace Progress {

struct Verdict
{
    AnswerCheck::Grade grade = AnswerCheck::Grade::Correct;
    bool hint = false;
};

// The weight a word has after these verdicts, given in time order: the
// test's own factors applied from 1, never above 1, exactly as a test that
// had run through all of them would leave it.
float replay(const QVector<Verdict> &verdicts);

// The replayed weight of every word of these categories that has recorded
// answers; words never asked are absent.  A file without the Answers table
// has no progress.
QHash<qint64, float> weightsOfCategories(Database &db, const QVector<qint64> &categoryIds);

// Gives each test word its replayed weight and queues the words lightest
// first, so shaky words come early and known ones late; words of equal
// weight keep the random order the load gave them.
void resume(basStack::Module &stack, const QHash<qint64, float> &weights);

} // namespace Progress
