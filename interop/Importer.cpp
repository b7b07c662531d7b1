#include "interop/Importer.h"

#include "interop/KnownLanguages.h"
#include "interop/SqliteAccess.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

QString wordKey(const QString &english, const QString &article, const QString &foreign)
{
    return english + QChar(0x1F) + article + QChar(0x1F) + foreign;
}

} // namespace

ImportResult storeWords(Database &db, const PreparedImport &prepared, bool skipDuplicates,
                        const ImportProgress &progress)
{
    sqlite3 *handle = sqliteHandle(db);
    ImportResult result;
    result.skipped = prepared.skipped;

    WriteTransaction transaction(handle);

    QHash<QString, qint64> languages; // case-folded name -> ID
    {
        SqlStatement list(handle, "SELECT ID, Language FROM Languages ORDER BY ID");
        while (list.step()) {
            const QString key = list.text(1).toCaseFolded();
            if (!languages.contains(key))
                languages.insert(key, list.integer(0));
        }
    }
    QHash<QString, qint64> categories; // language ID + case-folded name -> ID
    const auto categoryKey = [](qint64 language, const QString &name) {
        return QString::number(language) + QLatin1Char(':') + name.toCaseFolded();
    };
    {
        SqlStatement list(handle, "SELECT ID, Category, Language FROM Categories ORDER BY ID");
        while (list.step()) {
            const QString key = categoryKey(list.integer(2), list.text(1));
            if (!categories.contains(key))
                categories.insert(key, list.integer(0));
        }
    }

    SqlStatement insertLanguage(handle, "INSERT INTO Languages (Language) VALUES (?)");
    SqlStatement insertCategory(handle, "INSERT INTO Categories (Category, Language) VALUES (?, ?)");
    SqlStatement insertWord(handle, "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (?, ?, ?, ?)");
    SqlStatement wordsOfCategory(handle, "SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = ?");

    QHash<qint64, int> resultIndex;        // category ID -> index in result.categories
    QHash<qint64, QSet<QString>> existing; // category ID -> words, for duplicates
    QString lastLanguage, lastCategory;
    qint64 lastCategoryId = -1;
    int lastIndex = -1;

    const qsizetype total = prepared.words.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (progress && (i % 1024) == 0 && !progress(i, total))
            throw ImportCancelled();
        const ImportWord &word = prepared.words.at(i);

        if (lastCategoryId < 0 || word.category != lastCategory || word.language != lastLanguage) {
            const QString languageKey = word.language.toCaseFolded();
            qint64 languageId = languages.value(languageKey, -1);
            if (languageId < 0) {
                insertLanguage.bind(1, word.language).run();
                languageId = lastInsertId(handle);
                languages.insert(languageKey, languageId);
            }
            const QString key = categoryKey(languageId, word.category);
            qint64 categoryId = categories.value(key, -1);
            bool created = false;
            if (categoryId < 0) {
                insertCategory.bind(1, word.category).bind(2, languageId).run();
                categoryId = lastInsertId(handle);
                categories.insert(key, categoryId);
                created = true;
                existing.insert(categoryId, {});
            }
            if (!resultIndex.contains(categoryId)) {
                ImportedCategory entry;
                entry.language = word.language;
                entry.category = word.category;
                entry.created = created;
                resultIndex.insert(categoryId, int(result.categories.size()));
                result.categories << entry;
                result.categoryIds << categoryId;
            }
            if (skipDuplicates && !existing.contains(categoryId)) {
                QSet<QString> &known = existing[categoryId];
                wordsOfCategory.bind(1, categoryId);
                while (wordsOfCategory.step()) {
                    known.insert(wordKey(wordsOfCategory.text(0), wordsOfCategory.text(1),
                                         wordsOfCategory.text(2)));
                }
            }
            lastLanguage = word.language;
            lastCategory = word.category;
            lastCategoryId = categoryId;
            lastIndex = resultIndex.value(categoryId);
        }

        if (skipDuplicates) {
            QSet<QString> &known = existing[lastCategoryId];
            const QString key = wordKey(word.english, word.article, word.foreign);
            if (known.contains(key)) {
                result.skipped.append({word.line, QStringLiteral("already in \"%1\"").arg(word.category), word.file});
                continue;
            }
            known.insert(key);
        }
        // An empty article is stored as Null, as the grid stores it.
        insertWord.bind(1, lastCategoryId)
            .bind(2, word.english)
            .bind(3, word.article.isEmpty() ? QString() : word.article)
            .bind(4, word.foreign)
            .run();
        ++result.categories[lastIndex].words;
        ++result.stored;
    }
    if (progress && !progress(total, total))
        throw ImportCancelled();
    transaction.commit();
    std::stable_sort(result.skipped.begin(), result.skipped.end(),
                     [](const SkippedRow &a, const SkippedRow &b) {
                         return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    return result;
}

QStringList articlesOfLanguage(Database &db, const QString &language)
{
    sqlite3 *handle = sqliteHandle(db);
    SqlStatement query(handle, "SELECT DISTINCT Languages.Language, Words.Article "
                               "FROM Words JOIN Categories ON Words.Category = Categories.ID "
                               "JOIN Languages ON Categories.Language = Languages.ID "
                               "WHERE Words.Article IS NOT NULL AND Words.Article <> ''");
    const QString wanted = language.toCaseFolded();
    QStringList articles;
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
    articles.removeAll(QString());
    articles.removeDuplicates();
    return articles;
}

QString ImportResult::summary() const
{
    QString text = stored == 1 ? QStringLiteral("1 word imported") : QStringLiteral("%1 words imported").arg(stored);
    text += categories.size() == 1 ? QStringLiteral(" into 1 category")
                                   : QStringLiteral(" into %1 categories").arg(categories.size());
    if (!skipped.isEmpty())
        text += skipped.size() == 1 ? QStringLiteral(", 1 row skipped") : QStringLiteral(", %1 rows skipped").arg(skipped.size());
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
