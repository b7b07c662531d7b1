#include "quiz/basStack.h"

#include "app/Dialogs.h"
#include "app/Failure.h"
#include "app/Messages.h"
#include "app/Platform.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "db/basProgramsDb.h"
#include "quiz/StackModel.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace basStack {

namespace {
Failure subscriptOutOfRange()
{
    return Failure(QStringLiteral("Subscript out of range"));
}
} // namespace

qint32 Module::targetSlot(float weight, qint32 count)
{
    // nearbyint rounds in the default mode, to nearest with ties to even:
    // 2.5 gives 2, 3.5 gives 4.
    const double p = std::nearbyint(double(weight) * double(count));
    if (p >= count)
        return count;
    if (!(p >= 1.0))
        return 1;
    return qint32(p);
}

TestWord &Module::word(qint32 index)
{
    if (index < 0 || index >= TestWords.size())
        throw subscriptOutOfRange();
    return TestWords[index];
}

void Module::truncateStale()
{
    // Entries a load without words left behind go before anything new comes.
    if (Stack.size() > StackCount) {
        Stack.resize(qMax(StackCount, 0));
        if (m_view && !m_batch)
            m_view->resetAll();
    }
}

void Module::PushWord(qint32 index, float weight)
{
    truncateStale();
    ++StackCount;
    const qint32 row = targetSlot(weight, StackCount) - 1;
    if (m_view && !m_batch)
        m_view->beginPush(row);
    Stack.insert(row, index);
    if (m_view && !m_batch)
        m_view->endPush();
}

qint32 Module::PopWord()
{
    if (StackCount <= 0)
        return -1;
    truncateStale();
    const qint32 front = Stack.first();
    if (m_view && !m_batch)
        m_view->beginPop();
    Stack.removeFirst();
    --StackCount;
    if (m_view && !m_batch)
        m_view->endPop();
    return front;
}

void Module::RateWord(qint32 index, float factor)
{
    TestWord &rated = word(index);
    float weight = rated.Weight * factor; // single precision, as stored
    if (weight > 1.0f)
        weight = 1.0f;
    // Halved often enough, a weight would reach 0, and no correct answer
    // could raise it again.  Below this floor every weight already puts the
    // word first in a stack of up to millions of words, so the floor changes
    // no place in the stack.
    if (!(weight >= minimumWeight))
        weight = minimumWeight;
    rated.Weight = weight;
    PushWord(index, weight);
}

void Module::setWords(QVector<TestWord> words)
{
    TestWords = std::move(words);
    LastTestWord = qint32(TestWords.size()) - 1;
    Stack.clear();
    StackCount = 0;
}

void Module::reorder(QVector<qint32> entries)
{
    Stack = std::move(entries);
    StackCount = qint32(Stack.size());
}

void Module::ShowStack()
{
    if (m_view)
        m_view->resetAll();
}

QVariant LoadTestWords(Platform &platform, Database &db, Module &stack, const QVector<qint64> &categoryIds,
                       const QVector<qint64> *words)
{
    stack.StackCount = 0;

    // A very long list of categories is read in batches, each with the
    // statement's own text, so no statement outgrows SQLite's limits.  The
    // batches share one read transaction: a second instance that writes in
    // between cannot move a word out of a batch already read into one still
    // to come, nor add half of its change.
    constexpr qsizetype categoriesPerQuery = 500;
    // Read straight into test words, in the order the file gives them; each
    // goes to its random place below.
    QVector<TestWord> read;
    {
        Transaction transaction(db, Transaction::Read);
        const auto readWord = [&](const RowReader &row) {
            TestWord &word = read.emplace_back();
            word.WordEnglish = row.text(QStringLiteral("WordEnglish"));
            word.Article = row.text(QStringLiteral("Article"));
            word.WordForeign = row.text(QStringLiteral("WordForeign"));
            word.ID = row.integer(QStringLiteral("ID"));
            word.Position = qint32(read.size() - 1);
        };
        if (words) {
            QStringList numbers;
            for (const qint64 id : *words)
                numbers << QString::number(id);
            db.ReadRows(QStringLiteral("SELECT * FROM Words WHERE ID IN (%1)").arg(numbers.join(QLatin1Char(','))), readWord);
        } else {
            for (qsizetype first = 0; first < categoryIds.size() || first == 0; first += categoriesPerQuery)
                db.ReadRows(Statements::wordsOfTest(categoryIds.mid(first, categoriesPerQuery)), readWord);
        }
        transaction.commit();
    }
    const qint32 n = qint32(read.size());
    if (n == 0) {
        platform.dialogs->msgBox(basPrograms::ResStrings(*platform.dialogs, 33), MsgBox::OKOnly);
        return -2;
    }

    // From here the list is told once, at the end; should a read fail on
    // the way, it is brought back in step with whatever the stack holds.
    struct Batch
    {
        Module &module;
        int exceptions = std::uncaught_exceptions();
        ~Batch()
        {
            module.m_batch = false;
            if (std::uncaught_exceptions() > exceptions)
                module.ShowStack();
        }
    } batch{stack};
    stack.m_batch = true;

    stack.LastTestWord = n - 1;
    QVector<qint32> order(n, -1);

    // A chosen order: each word goes to its place in the list.
    if (words) {
        QHash<qint64, qint32> place;
        for (const qint64 id : *words)
            place.insert(id, qint32(place.size()));
        std::vector<qint32> byPlace(n);
        std::iota(byPlace.begin(), byPlace.end(), 0);
        std::sort(byPlace.begin(), byPlace.end(),
                  [&](qint32 a, qint32 b) { return place.value(read.at(a).ID) < place.value(read.at(b).ID); });
        for (qint32 k = 0; k < n; ++k)
            order[byPlace[k]] = k;
    }
    // Each draw re-seeds from the clock; the generator mixes the seed into
    // its state, so draws within one clock tick still differ.  Hitting a
    // taken slot just draws again: about n ln n draws in all.
    for (qint32 i = 0; i < n && !words; ++i) {
        qint32 j;
        do {
            platform.random->reseed(float(platform.clock->secondsSinceMidnight()));
            j = qMin(qint32(platform.random->next() * n), n - 1);
        } while (order[j] != -1);
        order[j] = i;
    }

    // Word r goes to index order[r], moved in place along the permutation's
    // cycles: each swap puts one word where it belongs.
    stack.TestWords = std::move(read); // every Weight starts at 1
    for (qint32 i = 0; i < n; ++i) {
        while (order[i] != i) {
            const qint32 j = order[i];
            std::swap(stack.TestWords[i], stack.TestWords[j]);
            std::swap(order[i], order[j]);
        }
    }

    stack.Stack.clear();
    stack.Stack.reserve(n);
    // The words already sit at random indices, so queuing the indices in
    // order asks the rows in that random order.  Queuing each word's
    // Position instead would apply the permutation twice, and the square of
    // a random permutation favours the stored order: a three-word test would
    // come in database order two times in three.
    for (qint32 k = 0; k < n; ++k)
        stack.PushWord(k, 1.0f);

    stack.m_batch = false;
    stack.ShowStack();
    return true;
}

QString weightText(float weight)
{
    const double value = weight; // exact: every single is a double
    if (!std::isfinite(value))
        return QString::number(value);
    const QString sign = value < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    if (value == 0)
        return sign + QLatin1Char('0');

    // A single's decimal expansion ends within 113 significant digits, so
    // this prints it exactly and the eighth digit decides the rounding.
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.120e", std::fabs(value));
    QByteArray digits;
    digits.append(exact[0]);
    digits.append(exact + 2, 7); // the digits after "d."
    int exponent = std::atoi(std::strchr(exact, 'e') + 1);
    const bool roundUp = digits[7] >= '5';
    digits.truncate(7);
    if (roundUp) {
        int at = 6;
        while (at >= 0 && digits[at] == '9')
            digits[at--] = '0';
        if (at >= 0) {
            ++digits[at];
        } else {
            digits.prepend('1');
            digits.truncate(7);
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const QString significant = QString::fromLatin1(digits);
    const qsizetype count = significant.size();

    if (exponent < 0 && -exponent - 1 + count <= 7)
        return sign + QLatin1Char('.') + QString(-exponent - 1, QLatin1Char('0')) + significant;
    if (exponent >= 0 && exponent < 7) {
        if (count <= exponent + 1)
            return sign + significant + QString(exponent + 1 - count, QLatin1Char('0'));
        return sign + significant.left(exponent + 1) + QLatin1Char('.') + significant.mid(exponent + 1);
    }
    QString mantissa = significant.left(1);
    if (count > 1)
        mantissa += QLatin1Char('.') + significant.mid(1);
    return sign + mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
}

} // namespace basStack
