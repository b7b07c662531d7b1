/*
 * Stores imported words in the database inside one write transaction and turns the outcome into
 * text. storeWords() drives a WordWriter: its constructor loads the existing languages and
 * categories into maps, add() resolves and inserts one word at a time, and finish() commits and
 * hands the result over. What they share lives in State, and leaving before finish() succeeds, as
 * a cancel does by throwing, undoes every insert. articlesOfLanguage() is a separate query beside
 * this path, while summary() and details() only format a finished ImportResult.
 */
#include "interop/Importer.h"

#include "db/Database.h"
#include "db/Transaction.h"
#include "interop/KnownLanguages.h"
#include "interop/SqliteAccess.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace {

// The control character keeps the field borders in the key: without it "ab" + "c" and "a" + "bc"
// would count as the same word. A null and an empty article give the same key.
QString wordKey(const QString &english, const QString &article, const QString &foreign)
{
    return english + QChar(0x1F) + article + QChar(0x1F) + foreign;
}

} // namespace

// Members are destroyed in reverse order, so the statements must stay declared after the
// transaction they run in.
struct WordWriter::State
{
    explicit State(Database &db) : handle(sqliteHandle(db)), transaction(db, Transaction::Write) {}
    sqlite3 *handle;
    Transaction transaction;
    ImportResult result;
    QHash<QString, qint64> languages;  // case-folded name -> ID
    QHash<QString, qint64> categories; // language ID + case-folded name -> ID
    // Optional because they are prepared in the writer's constructor, after the transaction has
    // begun, and have to be released before it ends.
    std::optional<SqlStatement> insertLanguage, insertCategory, insertWord, wordsOfCategory, insertAnswer;
    bool answersTable = false;
    QHash<qint64, int> resultIndex;        // category ID -> index in result.categories
    QHash<qint64, QSet<QString>> existing; // category ID -> words, for duplicates
    // Kept apart from result.skipped until finish(), which needs their number by itself.
    QVector<SkippedRow> duplicates;
    // The category of the previous word: a run of words with the same names skips every lookup. An
    // ID of -1 means no word has been resolved yet.
    QString lastLanguage, lastCategory;
    qint64 lastCategoryId = -1;
    int lastIndex = -1;
    bool skipDuplicates = false;

    // Category 'Food' of language 3 gives "3:food". The ID holds no colon, so a colon in the name
    // cannot make two keys collide.
    static QString categoryKey(qint64 language, const QString &name)
    {
        return QString::number(language) + QLatin1Char(':') + name.toCaseFolded();
    }
};

WordWriter::WordWriter(Database &db, bool skipDuplicates) : d(std::make_unique<State>(db))
{
    sqlite3 *handle = d->handle;
    d->skipDuplicates = skipDuplicates;
    db.ReadRows(QStringLiteral("SELECT ID, Language FROM Languages ORDER BY ID"), [&](const RowReader &row) {
        const QString key = row.text(1).toCaseFolded();
        // Names that differ only in case share a key; with the rows ordered by ID, the lowest ID
        // wins. Categories below follow the same rule.
        if (!d->languages.contains(key))
            d->languages.insert(key, row.integer(0));
    });
    db.ReadRows(QStringLiteral("SELECT ID, Category, Language FROM Categories ORDER BY ID"), [&](const RowReader &row) {
        const QString key = State::categoryKey(row.integer(2), row.text(1));
        if (!d->categories.contains(key))
            d->categories.insert(key, row.integer(0));
    });
    d->insertLanguage.emplace(handle, "INSERT INTO Languages (Language) VALUES (?)");
    d->insertCategory.emplace(handle, "INSERT INTO Categories (Category, Language) VALUES (?, ?)");
    d->insertWord.emplace(handle, "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)");
    d->wordsOfCategory.emplace(handle, "SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = ?");
    // SQLite cannot prepare an INSERT into a table that does not exist, so the answer statement is
    // made only when the table is there. Code that uses insertAnswer must check answersTable
    // first.
    db.ReadRows(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'Answers'"),
                [&](const RowReader &row) { d->answersTable = row.integer(0) > 0; });
    if (d->answersTable)
        d->insertAnswer.emplace(handle, "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, ?, ?, ?)");
}

// After a completed finish() d is null and nothing is left to do. If the commit threw, some
// statements are already gone, and resetting an empty optional again does no harm.
WordWriter::~WordWriter()
{
    // The statements are finished before the transaction is rolled back.
    if (d) {
        d->insertAnswer.reset();
        d->wordsOfCategory.reset();
        d->insertWord.reset();
        d->insertCategory.reset();
        d->insertLanguage.reset();
    }
}

// Valid only until finish(), which empties d; the same holds for add(). A language or category
// inserted through this handle is unknown to the maps, so add() could create it a second time.
sqlite3 *WordWriter::handle() const
{
    return d->handle;
}

qint64 WordWriter::add(const ImportWord &word)
{
    State &s = *d;
    sqlite3 *handle = s.handle;
    ImportResult &result = s.result;
    // The comparison is exact, so "food" after "Food" takes the slow path, but the folded key
    // leads it back to the same category ID and result entry. That entry keeps the spelling seen
    // first.
    if (s.lastCategoryId < 0 || word.category != s.lastCategory || word.language != s.lastLanguage) {
        const QString languageKey = word.language.toCaseFolded();
        qint64 languageId = s.languages.value(languageKey, -1);
        if (languageId < 0) {
            s.insertLanguage->bind(1, word.language).run();
            languageId = lastInsertId(handle);
            s.languages.insert(languageKey, languageId);
        }
        const QString key = State::categoryKey(languageId, word.category);
        qint64 categoryId = s.categories.value(key, -1);
        bool created = false;
        if (categoryId < 0) {
            s.insertCategory->bind(1, word.category).bind(2, languageId).run();
            categoryId = lastInsertId(handle);
            s.categories.insert(key, categoryId);
            created = true;
            // A new category has no words yet; the empty set makes the query further down
            // unnecessary.
            s.existing.insert(categoryId, {});
        }
        // The entry is made before the duplicate check, so a category whose words all turn out to
        // be duplicates is still reported, with 0 words. The index, the entry and the ID must be
        // added together, as categoryIds runs parallel to categories.
        if (!s.resultIndex.contains(categoryId)) {
            ImportedCategory entry;
            entry.language = word.language;
            entry.category = word.category;
            entry.created = created;
            s.resultIndex.insert(categoryId, int(result.categories.size()));
            result.categories << entry;
            result.categoryIds << categoryId;
        }
        // Read once per category, before its first word from this import is inserted; later words
        // join the set one by one below.
        if (s.skipDuplicates && !s.existing.contains(categoryId)) {
            QSet<QString> &known = s.existing[categoryId];
            s.wordsOfCategory->bind(1, categoryId);
            while (s.wordsOfCategory->step()) {
                known.insert(wordKey(s.wordsOfCategory->text(0), s.wordsOfCategory->text(1),
                                     s.wordsOfCategory->text(2)));
            }
        }
        s.lastLanguage = word.language;
        s.lastCategory = word.category;
        s.lastCategoryId = categoryId;
        s.lastIndex = s.resultIndex.value(categoryId);
    }

    if (s.skipDuplicates) {
        QSet<QString> &known = s.existing[s.lastCategoryId];
        const QString key = wordKey(word.english, word.article, word.foreign);
        // Returning here also passes over the word's answers: they are neither stored nor counted
        // as left out.
        if (known.contains(key)) {
            s.duplicates.append({word.line, QStringLiteral("already in \"%1\"").arg(word.category), word.file});
            return 0;
        }
        // Also makes a second copy within the same import a duplicate of the first.
        known.insert(key);
    }
    // An empty article is stored as Null, as the grid stores it.
    s.insertWord->bind(1, s.lastCategoryId)
        .bind(2, word.english)
        .bind(3, word.article.isEmpty() ? QString() : word.article)
        .bind(4, word.foreign)
        .run();
    if (!word.answers.isEmpty()) {
        if (!s.answersTable) {
            result.answersLeft += int(word.answers.size());
        } else {
            const qint64 wordId = lastInsertId(handle);
            for (const ImportedAnswer &answer : word.answers) {
                s.insertAnswer->bind(1, wordId)
                    .bind(2, answer.askedAt)
                    .bind(3, qint64(answer.direction))
                    .bind(4, qint64(answer.grade))
                    .bind(5, qint64(answer.hint ? 1 : 0))
                    .run();
                ++result.answers;
            }
        }
    }
    ++result.categories[s.lastIndex].words;
    ++result.stored;
    return lastInsertId(handle);
}

// The commit comes before the result is moved out and d is emptied: if it throws, d still exists
// and the destructor rolls back.
ImportResult WordWriter::finish(const QVector<SkippedRow> &skipped)
{
    d->insertAnswer.reset();
    d->wordsOfCategory.reset();
    d->insertWord.reset();
    d->insertCategory.reset();
    d->insertLanguage.reset();
    d->transaction.commit();
    ImportResult result = std::move(d->result);
    result.skipped = skipped;
    result.skipped += d->duplicates;
    result.duplicates = int(d->duplicates.size());
    std::stable_sort(result.skipped.begin(), result.skipped.end(),
                     [](const SkippedRow &a, const SkippedRow &b) {
                         return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    d.reset();
    return result;
}

ImportResult storeWords(Database &db, const PreparedImport &prepared, bool skipDuplicates,
                        const ImportProgress &progress)
{
    WordWriter writer(db, skipDuplicates);
    const qsizetype total = prepared.words.size();
    for (qsizetype i = 0; i < total; ++i) {
        // With 2500 words the callback runs at 0, 1024 and 2048, then once more below with 2500,
        // the last chance to cancel before the commit. Throwing destroys the writer, which rolls
        // back.
        if (progress && (i % 1024) == 0 && !progress(i, total))
            throw ImportCancelled();
        writer.add(prepared.words.at(i));
    }
    if (progress && !progress(total, total))
        throw ImportCancelled();
    return writer.finish(prepared.skipped);
}

QStringList articlesOfLanguage(Database &db, const QString &language)
{
    sqlite3 *handle = sqliteHandle(db);
    SqlStatement query(handle, "SELECT DISTINCT Languages.Language, Words.Article "
                               "FROM Words JOIN Categories ON Words.Category = Categories.ID "
                               "JOIN Languages ON Categories.Language = Languages.ID "
                               "WHERE Words.Article IS NOT NULL AND Words.Article <> ''");
    // Names are compared here and not in the query because SQLite's built-in case folding covers
    // ASCII only.
    const QString wanted = language.toCaseFolded();
    QStringList articles;
    // DISTINCT works on pairs of language and article, so languages stored as "German" and
    // "german" can both deliver "der".
    QSet<QString> seen; // a list searched per row took 35 s for 60,000 articles
    while (query.step()) {
        if (query.text(0).toCaseFolded() != wanted)
            continue;
        const QString article = query.text(1);
        if (!seen.contains(article)) {
            seen.insert(article);
            articles << article;
        }
    }
    if (const KnownLanguage *known = knownLanguageByName(language)) {
        for (int g = 0; g < 3; ++g)
            articles << known->definite[g] << known->indefinite[g];
        articles << known->more;
    }
    // Forms the language does not have are empty strings and go here. Removing duplicates keeps
    // the first occurrence, so articles found in the words stay ahead of the built-in ones.
    articles.removeAll(QString());
    articles.removeDuplicates();
    return articles;
}

QString ImportResult::summary() const
{
    QString text = stored == 1 ? QStringLiteral("1 word imported") : QStringLiteral("%1 words imported").arg(stored);
    text += categories.size() == 1 ? QStringLiteral(" into 1 category")
                                   : QStringLiteral(" into %1 categories").arg(categories.size());
    if (answers > 0)
        text += answers == 1 ? QStringLiteral(" with 1 answer") : QStringLiteral(" with %1 answers").arg(answers);
    if (duplicates > 0)
        text += QStringLiteral(", %1 already there skipped").arg(duplicates);
    // `skipped` includes the duplicates: 7 skipped rows with 4 duplicates leave 3 others.
    const qsizetype others = skipped.size() - duplicates;
    if (others > 0)
        text += others == 1 ? QStringLiteral(", 1 row skipped") : QStringLiteral(", %1 rows skipped").arg(others);
    if (answersLeft > 0)
        text += QStringLiteral(", %1 answers left out: this file keeps no answers yet").arg(answersLeft);
    for (const QString &notice : notices)
        text += QStringLiteral("; ") + notice;
    return text + QLatin1Char('.');
}

QString ImportResult::details(int maxSkipped) const
{
    QStringList lines{summary(), QString()};
    for (const ImportedCategory &category : categories) {
        lines << QStringLiteral("%1 / %2: %3 %4%5")
                     .arg(category.language, category.category)
                     .arg(category.words)
                     .arg(category.words == 1 ? QStringLiteral("word") : QStringLiteral("words"),
                          category.created ? QStringLiteral(" (new category)") : QString());
    }
    if (!skipped.isEmpty()) {
        lines << QString() << QStringLiteral("Skipped:");
        // A negative limit shows all rows. With 12 skipped and a limit of 10, ten are listed and
        // "... and 2 more" follows; a limit of 0 leaves just the heading and the count.
        const qsizetype shown = maxSkipped < 0 ? skipped.size() : std::min<qsizetype>(maxSkipped, skipped.size());
        for (qsizetype i = 0; i < shown; ++i)
        {
            const SkippedRow &row = skipped.at(i);
            const QString place = row.file.isEmpty() ? QStringLiteral("line %1").arg(row.line)
                                                     : QStringLiteral("%1, line %2").arg(row.file).arg(row.line);
            lines << place + QStringLiteral(": ") + row.reason;
        }
        if (shown < skipped.size())
            lines << QStringLiteral("... and %1 more").arg(skipped.size() - shown);
    }
    return lines.join(QLatin1Char('\n'));
}
