#pragma once

#include "quiz/TestVerdicts.h"

#include <QString>
#include <QVector>

namespace basStack {
struct TestWord;
}

// How a test went, for the summary shown when it ends: its verdicts still
// counted (one taken back is not), and the words to look at again, each
// once, in the order they were first missed.
struct TestSummary
{
    int asked = 0;
    int right = 0;
    int almost = 0; // wrong case, wrong article, almost, a flip rated Hard
    int wrong = 0;
    qint64 seconds = 0;
    QVector<qint32> again; // indices of the test's words

    static TestSummary of(const TestVerdicts &verdicts, qint64 seconds);
    // "12 asked: 8 right, 1 almost, 3 wrong, in 2 min 5 s".
    QString text() const;
};
