#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Finding a word anywhere in the file: the English word, the article and the
// foreign word, as a part of the text, ignoring letter case and accents
// unless asked to match exactly.
//
// The words are held in memory, twice: as stored (NFC) and folded (accents
// dropped, case folded), each as one long text with the words end to end,
// so that a search is one pass of a substring search over a few megabytes.
// Nothing is kept in the file: another tool's edits cannot make it wrong, and
// the copy is read again whenever the file has changed (WordSearch).
namespace WordFinder {

// What "ignoring case and accents" compares: canonical decomposition, the
// combining marks dropped, case folded.  Control characters become U+FFFD,
// in words and queries alike, so a query can never reach across two fields.
QString fold(QStringView text);
// The same without folding: what "exact" compares.
QString exact(QStringView text);

struct Query
{
    QString text;
    bool exact = false;
    qint64 category = 0; // 0: every category
};

struct Hit
{
    qint64 word = 0;
    qint64 category = 0;
    QString english;
    QString article;
    QString foreign;
    QString categoryName;
    QString language;
};

class Index
{
public:
    // Reads every word whose category and language exist.  Throws Failure
    // with the engine's message.  `version` gets the file's data version, read
    // in the same transaction.
    void load(const QString &databasePath, qint64 *version = nullptr);
    // Adds one word: for tests and for load().
    void add(qint64 word, qint64 category, QStringView english, QStringView article, QStringView foreign);
    void addCategory(qint64 category, const QString &name, const QString &language);
    void clear();

    // The words that match, in the order they were added; at most `limit`
    // (the count of all matches still comes in `total`).  `cancelled` is
    // asked now and then: true ends the search early with what it has.
    QVector<int> find(const Query &query, int limit = -1, int *total = nullptr,
                      const std::function<bool()> &cancelled = {}) const;
    Hit hit(int index) const;
    int size() const { return int(m_words.size()); }
    // Bytes held, for the benchmark's memory figure.
    qsizetype memoryBytes() const;

private:
    struct Word
    {
        qint64 id;
        qint32 category; // index into m_categories
        quint32 exactStart;
        quint32 foldedStart;
    };
    struct Category
    {
        qint64 id;
        QString name;
        QString language;
    };
    int categoryIndex(qint64 category);
    QVector<Word> m_words;
    QString m_exact;  // english \x01 article \x01 foreign \x02, word after word
    QString m_folded; // the same folded
    int m_longestExact = 0;
    int m_longestFolded = 0;
    QVector<Category> m_categories;
    QHash<qint64, int> m_categoryIndex;
};

struct Result
{
    quint64 generation = 0;
    Query query;
    int total = 0;
    QVector<Hit> hits; // at most the limit asked for
    QString error;     // the engine's message when the words could not be read
};

class Worker;

// Searches off the caller's thread, on a read connection of its own: typing
// never waits for a search, and a newer search makes a running one give way.
// The words are read again whenever the file's data version has changed, so
// the program's own saves and another tool's edits are both seen.
class Search : public QObject
{
    Q_OBJECT
public:
    explicit Search(QObject *parent = nullptr);
    ~Search() override;

    void setDatabase(const QString &path);
    // Starts a search; `found` brings its result unless a newer one was
    // started meanwhile.
    void find(const Query &query, int limit = 1000);
    quint64 latest() const { return m_generation.load(); }

signals:
    void found(const WordFinder::Result &result);

private:
    QString m_path;
    QThread *m_thread;
    Worker *m_worker;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    std::atomic<quint64> m_generation{0};
};

} // namespace WordFinder

Q_DECLARE_METATYPE(WordFinder::Result)
