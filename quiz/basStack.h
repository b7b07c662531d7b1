#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

class Database;
class StackModel;
struct Platform;

// The running test's words and its review stack.  Words come back by weight:
// a pushed word lands about `weight` of the way from the front, so badly
// known words (small weight) are asked again soon.
namespace basStack {

struct TestWord
{
    float Weight = 1.0f;
    QString WordEnglish;
    QString Article;
    QString WordForeign;
    qint32 Position = 0;
    qint64 ID = 0;        // the word's row, for its recorded answers
    int Direction = 0;    // how it is asked next: 0 English to foreign, 1 foreign to English
};

// The module's state; one per main window, a fresh one per test.
class Module
{
public:
    // The test's words, by index; the last index is lastTestWord().
    const QVector<TestWord> &testWords() const { return TestWords; }
    qint32 lastTestWord() const { return LastTestWord; }
    // The queued word indices; slot 1, the front, is entry 0.  Their number
    // is stackCount(), except after a load that found no words: the count
    // is 0 then, while the old entries stay (and the list keeps showing
    // them) until the next push.
    const QVector<qint32> &stackEntries() const { return Stack; }
    qint32 stackCount() const { return StackCount; }

    // New words, none of them queued yet.
    void setWords(QVector<TestWord> words);
    // The queue in this order (every entry counts).  The list is not told:
    // the caller shows the stack once it is done.
    void reorder(QVector<qint32> entries);

    // The list that mirrors the stack; may be null.
    void setView(StackModel *view) { m_view = view; }
    StackModel *view() const { return m_view; }

    // The list is told about the one row that moved, not rebuilt.
    void PushWord(qint32 index, float weight);
    // The front index.  An empty stack gives -1 and leaves the count at 0
    // (it never happens while a test runs: every answer pushes before the
    // next pop).
    qint32 PopWord();
    // Throws "Subscript out of range" for an index that is no test word.
    // The new weight stays within minimumWeight .. 1.
    void RateWord(qint32 index, float factor);
    // 2^-24: the smallest weight, so a correct answer can always raise it.
    static constexpr float minimumWeight = 1.0f / 16777216.0f;
    // Tells the list the whole stack changed.
    void ShowStack();

    // The slot a push with `weight` lands in once the stack holds `count`
    // entries (1-based): weight x count in double precision, rounded half to
    // even, kept within 1 .. count.
    static qint32 targetSlot(float weight, qint32 count);

    // The test word at `index`; throws "Subscript out of range" when there is none.
    TestWord &word(qint32 index);

private:
    void truncateStale();
    QVector<TestWord> TestWords;
    qint32 LastTestWord = -1;
    QVector<qint32> Stack;
    qint32 StackCount = 0;

    StackModel *m_view = nullptr;
    bool m_batch = false; // while loading, the list is told once at the end
    friend QVariant LoadTestWords(Platform &, Database &, Module &, const QVector<qint64> &, const QVector<qint64> *);
};

// Loads the words of the chosen categories in random order and queues them.
// Returns true, or -2 when the categories hold no words (text 33 shown).
// Database failures propagate to the caller.
// With `words`, only those words are loaded and queued in that order (a
// word no longer in the file is left out); the test goes on as ever.
QVariant LoadTestWords(Platform &platform, Database &db, Module &stack, const QVector<qint64> &categoryIds,
                       const QVector<qint64> *words = nullptr);

// The weight as the list shows it, the way the classic number-to-text
// conversion writes a single: a leading blank for the sign, at most seven
// significant digits (the seventh rounded half away from zero), no zero
// before the point (" 1", " .5", " .0078125").  When the fixed form would need
// more than seven digits after the point, the exponent form is used
// (" 3.90625E-03", " 3.051758E-05"; the exponent has at least two digits).
QString weightText(float weight);

} // namespace basStack
