/*
 * Searches words by substring on a background thread. Search::find() numbers each request, records
 * the number in a shared atomic and queues the request to the Worker, which owns the connection
 * and the Index. The Worker reloads the Index when the path or the file's data version has
 * changed, scans one long text for matches, and posts the hits back to the owner's thread. The
 * same number is compared before, during and after the scan and again on delivery, so an overtaken
 * search is dropped wherever it stands. Read errors travel as Failure exceptions up to the Worker,
 * which turns them into the result's error text.
 */
#include "words/WordFinder.h"

#include "app/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStringMatcher>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

namespace WordFinder {

namespace {

// Both marks lie below 0x20, so withoutControls() keeps them out of every field and query. A match
// therefore stays inside one field, and the first wordEnd after a word's start is that word's own.
const QChar fieldEnd(0x01);
const QChar wordEnd(0x02);

// Control characters stand for nothing a learner types; as U+FFFD they can
// neither end a field nor be dropped unseen.
QString withoutControls(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString engineText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The text is fetched before its length, since fetching it may convert the value to UTF-16 and so
// settle the byte count. Two bytes make one code unit. SQL NULL gives a null string.
QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(statement, column));
    if (!text)
        return QString();
    return QString::fromUtf16(text, sqlite3_column_bytes16(statement, column) / 2);
}

// A read-only connection of the searching thread's own.
class ReadConnection
{
public:
    explicit ReadConnection(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.isFile())
            throw Failure(QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        // Percent-encoded: a '#' or '?' in a plain path would name another file.
        const QByteArray uri =
            (QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro")).toUtf8();
        if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            // A failed open usually still hands back a handle, which holds the message and must be
            // closed here: the destructor does not run when a constructor throws. The message is
            // copied before the close.
            const QString why = m_db ? engineText(m_db) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw Failure(why);
        }
        // Waits up to 3000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~ReadConnection() { sqlite3_close(m_db); }
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Finalizes its statement when the scope ends, also when an exception passes through. It must go
// before its connection does, because sqlite3_close() refuses to close while statements are still
// open.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw Failure(engineText(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw Failure(engineText(m_db));
        return false;
    }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

void run(sqlite3 *db, const char *sql)
{
    Statement statement(db, sql);
    while (statement.step()) {
    }
}

// The number changes when another connection commits, and is only comparable with one read earlier
// on the same connection. That is why a new connection always means a new load.
qint64 dataVersion(sqlite3 *db)
{
    Statement version(db, "PRAGMA data_version");
    return version.step() ? sqlite3_column_int64(version.get(), 0) : -1;
}

// One transaction covers the version and both queries, so the index and the version kept for it
// describe the same state of the file.
void loadIndex(Index &index, sqlite3 *db, qint64 *version)
{
    index.clear();
    run(db, "BEGIN");
    try {
        if (version)
            *version = dataVersion(db);
        {
            Statement categories(db, "SELECT Categories.ID, Categories.Category, Languages.Language FROM Categories "
                                     "JOIN Languages ON Languages.ID = Categories.Language ORDER BY Categories.ID");
            while (categories.step())
                index.addCategory(sqlite3_column_int64(categories.get(), 0), columnText(categories.get(), 1),
                                  columnText(categories.get(), 2));
        }
        // Along the index by category: the hits come lesson by lesson.
        Statement words(db, "SELECT ID, Category, WordEnglish, Article, WordForeign FROM Words "
                            "WHERE Category IN (SELECT ID FROM Categories) ORDER BY Category, ID");
        while (words.step()) {
            sqlite3_stmt *row = words.get();
            index.add(sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), columnText(row, 2),
                      columnText(row, 3), columnText(row, 4));
        }
    } catch (...) {
        // Run through sqlite3_exec() with its result ignored: run() could throw here and replace
        // the failure being passed on. The index is emptied so that no half-read copy is left.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        index.clear();
        throw;
    }
    run(db, "COMMIT");
}

} // namespace

QString fold(QStringView text)
{
    // The compatibility form splits an accented letter into letter and mark, and also opens
    // ligatures: "ﬁ" becomes "fi". With the marks dropped below and the case folded, "Café" ends
    // as "cafe".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        kept.append(c);
    }
    // Full case folding where the simple one falls short: the capital of
    // "Straße" is "STRASSE".
    QString folded = kept.toCaseFolded();
    folded.replace(QChar(0x00DF), QLatin1String("ss"));
    return withoutControls(folded);
}

// Composing first makes "é" typed as one character equal to "e" followed by a combining accent.
// Case and accents still count.
QString exact(QStringView text)
{
    return withoutControls(text.toString().normalized(QString::NormalizationForm_C));
}

void Index::clear()
{
    m_words.clear();
    m_exact.clear();
    m_folded.clear();
    m_categories.clear();
    m_categoryIndex.clear();
    m_longestExact = 0;
    m_longestFolded = 0;
}

void Index::addCategory(qint64 category, const QString &name, const QString &language)
{
    // The size before the append is the new entry's position, so the insert has to come first.
    m_categoryIndex.insert(category, int(m_categories.size()));
    m_categories.append({category, name, language});
}

// A category not added beforehand gets an entry with empty names, so that a word's category is
// always a valid position in m_categories.
int Index::categoryIndex(qint64 category)
{
    const auto found = m_categoryIndex.constFind(category);
    if (found != m_categoryIndex.cend())
        return *found;
    addCategory(category, QString(), QString());
    return int(m_categories.size()) - 1;
}

void Index::add(qint64 word, qint64 category, QStringView english, QStringView article, QStringView foreign)
{
    // The starts are taken before anything is appended. They are kept separately for the two texts
    // because folding changes lengths: "Straße" has 6 characters, "strasse" 7.
    Word entry{word, categoryIndex(category), quint32(m_exact.size()), quint32(m_folded.size())};
    int exactLength = 0;
    int foldedLength = 0;
    for (const QStringView field : {english, article, foreign}) {
        const QString shown = exact(field);
        const QString folded = fold(field);
        exactLength = std::max(exactLength, int(shown.size()));
        foldedLength = std::max(foldedLength, int(folded.size()));
        m_exact += shown;
        m_exact += fieldEnd;
        m_folded += folded;
        m_folded += fieldEnd;
    }
    // The third field's end mark becomes the word's end mark. "door", "die", "Tür" take
    // 4+1+3+1+3+1 = 13 characters, so a word added next starts 13 further on.
    m_exact[m_exact.size() - 1] = wordEnd;
    m_folded[m_folded.size() - 1] = wordEnd;
    m_longestExact = std::max(m_longestExact, exactLength);
    m_longestFolded = std::max(m_longestFolded, foldedLength);
    m_words.append(entry);
}

void Index::load(const QString &databasePath, qint64 *version)
{
    ReadConnection connection(databasePath);
    loadIndex(*this, connection.handle(), version);
    m_words.squeeze();
    m_exact.squeeze();
    m_folded.squeeze();
}

QVector<int> Index::find(const Query &query, int limit, int *total, const std::function<bool()> &cancelled) const
{
    QVector<int> found;
    int count = 0;
    const auto finish = [&] {
        if (total)
            *total = count;
        return found;
    };
    const QString needle = query.exact ? exact(query.text) : fold(query.text);
    // A query longer than every field matches nothing: no need to look.
    if (needle.isEmpty() || m_words.isEmpty() || needle.size() > (query.exact ? m_longestExact : m_longestFolded))
        return finish();
    const QString &text = query.exact ? m_exact : m_folded;
    // One past the last word gives the text's length, so a word's end is the start of the next for
    // the last word too.
    const auto startOf = [&](int word) -> qsizetype {
        if (word >= m_words.size())
            return text.size();
        return query.exact ? m_words.at(word).exactStart : m_words.at(word).foldedStart;
    };
    // -2 stands for every category, -1 for one the index does not know, which can match nothing;
    // otherwise it is a position in m_categories.
    const int wanted = query.category ? m_categoryIndex.value(query.category, -1) : -2;
    if (wanted == -1)
        return finish();
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
    // In slices of words, so that a search that has to give way does so soon.
    constexpr int slice = 16384;
    for (int first = 0; first < m_words.size(); first += slice) {
        if (cancelled && cancelled())
            break;
        const int last = std::min(int(m_words.size()), first + slice);
        // The view begins at 0, not at the slice, so positions found are positions in the whole
        // text. It ends on a word boundary, and as no match crosses one, none is lost between
        // slices.
        const QStringView part = QStringView(text).left(startOf(last));
        qsizetype from = startOf(first);
        int word = first;
        while (from < part.size()) {
            const qsizetype at = matcher.indexIn(part, from);
            if (at < 0)
                break;
            // Moves on to the word holding the match. With starts 0, 13 and 30, a match at 20
            // belongs to word 1, and the search resumes at 30. `word` only moves forward, so the
            // starts are walked once per search.
            while (word + 1 < last && startOf(word + 1) <= at)
                ++word;
            if (wanted < 0 || m_words.at(word).category == wanted) {
                ++count;
                // Counting goes on past the limit, so `total` covers all matches while the list
                // stays short.
                if (limit < 0 || found.size() < limit)
                    found.append(word);
            }
            // Skipping the rest of the word lists it once, even when several of its fields match.
            from = startOf(word + 1);
        }
    }
    return finish();
}

// Takes a position as find() returns it, not a word's ID. The fields are cut out of the exact
// text, so they come back composed and with control characters replaced.
Hit Index::hit(int index) const
{
    const Word &word = m_words.at(index);
    const qsizetype end = m_exact.indexOf(wordEnd, word.exactStart);
    const QStringList fields = QStringView(m_exact).mid(word.exactStart, end - word.exactStart).toString().split(fieldEnd);
    const Category &category = m_categories.at(word.category);
    return {word.id, category.id, fields.value(0), fields.value(1), fields.value(2), category.name, category.language};
}

qsizetype Index::memoryBytes() const
{
    qsizetype bytes = m_words.capacity() * qsizetype(sizeof(Word)) + (m_exact.capacity() + m_folded.capacity()) * 2;
    for (const Category &category : m_categories)
        bytes += qsizetype(sizeof(Category)) + (category.name.capacity() + category.language.capacity()) * 2;
    return bytes + m_categoryIndex.capacity() * 24;
}

// Lives on the searching thread; everything it holds is that thread's.
class Worker : public QObject
{
public:
    void search(Search *owner, const QString &path, const Query &query, int limit, quint64 generation,
                std::shared_ptr<std::atomic<quint64>> latest)
    {
        // A newer search is already waiting: this one would only be dropped.
        if (latest->load() != generation)
            return;
        Result result;
        result.generation = generation;
        result.query = query;
        try {
            if (path != m_path) {
                m_connection.reset();
                m_loaded = false;
                m_path = path;
            }
            if (!m_connection)
                m_connection = std::make_unique<ReadConnection>(path);
            // Another connection's commit, the window's own saves included,
            // changes the data version: the copy is read again.
            if (!m_loaded || dataVersion(m_connection->handle()) != m_version) {
                m_loaded = false;
                loadIndex(m_index, m_connection->handle(), &m_version);
                m_loaded = true;
            }
            const QVector<int> words = m_index.find(query, limit, &result.total,
                                                    [&] { return latest->load() != generation; });
            result.hits.reserve(words.size());
            for (const int word : words)
                result.hits.append(m_index.hit(word));
        } catch (const Failure &failure) {
            result.error = failure.message();
            // After a failure the next search opens the file and reads the words afresh.
            m_connection.reset();
            m_loaded = false;
        }
        // A search that gave way holds only part of its hits, so it must not be delivered.
        if (latest->load() != generation)
            return;
        // The signal is emitted on the owner's thread. The number is checked once more there,
        // because a newer search may have started while this call was queued.
        QMetaObject::invokeMethod(
            owner,
            [owner, result] {
                if (result.generation == owner->latest())
                    emit owner->found(result);
            },
            Qt::QueuedConnection);
    }

private:
    QString m_path;
    std::unique_ptr<ReadConnection> m_connection;
    Index m_index;
    qint64 m_version = -1;
    bool m_loaded = false;
};

Search::Search(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_worker(new Worker),
      m_latest(std::make_shared<std::atomic<quint64>>(0))
{
    m_thread->setObjectName(QStringLiteral("WordFinder"));
    // The worker has no parent, as an object with one cannot be moved to another thread.
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

Search::~Search()
{
    // Whatever still runs gives way at once.
    m_latest->store(~quint64(0));
    // The order matters: only after wait() has returned is nothing running on the worker, so that
    // it can be deleted from this thread.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void Search::setDatabase(const QString &path)
{
    m_path = path;
}

void Search::find(const Query &query, int limit)
{
    const quint64 generation = ++m_generation;
    // Stored before the request is queued, so a running search sees it at its next check. If
    // searches 2 and 3 are queued while 1 runs, 1 gives way and 2 returns at once.
    m_latest->store(generation);
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, owner = this, path = m_path, query, limit, generation, latest = m_latest] {
            worker->search(owner, path, query, limit, generation, latest);
        },
        Qt::QueuedConnection);
}

} // namespace WordFinder
