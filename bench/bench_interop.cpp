// Import and export at full size: a tab-separated file of every word
// imported into an empty database, against its floor (the same rows put in
// by one bare prepared INSERT in one transaction), and the round trip of
// every word through TSV (and of one language through KVTML), compared
// field by field.
#include "app/Failure.h"
#include "bench/BenchReport.h"
#include "db/Database.h"
#include "interop/Exporter.h"
#include "interop/ImportTable.h"
#include "interop/Importer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <cstdio>

namespace {

struct Word
{
    QString language, category, english, article, foreign;
    bool operator==(const Word &) const = default;
};

QVector<Word> readAll(const QString &path, const QString &onlyLanguage = QString())
{
    auto db = Database::open(path);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Languages.Language AS L, Categories.Category AS C, "
                                               "Words.WordEnglish AS E, Words.Article AS A, Words.WordForeign AS F "
                                               "FROM Words JOIN Categories ON Words.Category = Categories.ID "
                                               "JOIN Languages ON Categories.Language = Languages.ID "
                                               "ORDER BY Languages.ID, Categories.ID, Words.ID"),
                                Db::dbOpenSnapshot);
    QVector<Word> words;
    for (; !rs->EOF_(); rs->MoveNext()) {
        Word w{rs->Field(QStringLiteral("L")).toString(), rs->Field(QStringLiteral("C")).toString(),
               rs->Field(QStringLiteral("E")).toString(), rs->Field(QStringLiteral("A")).toString(),
               rs->Field(QStringLiteral("F")).toString()};
        if (onlyLanguage.isEmpty() || w.language == onlyLanguage)
            words << w;
    }
    return words;
}

QString freshCopy(const QString &templatePath, const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    QFile::remove(target);
    if (!QFile::copy(templatePath, target))
        throw Failure(QStringLiteral("cannot copy the template to ") + target);
    return target;
}

// The floor: the same rows, already in memory, through one prepared INSERT.
void bareInsert(const QString &path, const QVector<Word> &words)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Failure(QStringLiteral("cannot open ") + path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO Languages (Language) VALUES ('L')", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO Categories (Category, Language) VALUES ('C', 1)", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (1, ?, ?, ?)", -1,
                       &stmt, nullptr);
    for (const Word &w : words) {
        sqlite3_bind_text16(stmt, 1, w.english.utf16(), int(w.english.size() * 2), SQLITE_TRANSIENT);
        if (w.article.isEmpty())
            sqlite3_bind_null(stmt, 2);
        else
            sqlite3_bind_text16(stmt, 2, w.article.utf16(), int(w.article.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 3, w.foreign.utf16(), int(w.foreign.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw Failure(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void importFile(const QString &database, const QString &file, bool split)
{
    auto db = Database::open(database);
    const ImportTable table = readImportFile(file);
    ImportChoices choices = defaultChoices(table);
    choices.splitArticles = split;
    ArticleSplitter splitter;
    if (split) {
        splitter.addArticles(articlesOfLanguage(*db, choices.language));
        splitter.addArticles(fileArticles(table, choices));
    }
    storeWords(*db, prepareWords(table, choices, splitter), false);
}

int differences(const QVector<Word> &a, const QVector<Word> &b)
{
    int count = int(qAbs(a.size() - b.size()));
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        count += !(a.at(i) == b.at(i));
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString source;
    QString templatePath;
    int runs = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db"))
            source = args.at(++i);
        else if (args.at(i) == QLatin1String("--template"))
            templatePath = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(++i).toInt();
    }
    if (source.isEmpty() || templatePath.isEmpty()) {
        std::fprintf(stderr, "usage: bench_interop --db VOCABULARY.mdb --template vkVocabulary.tem [--runs N]\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QVector<Word> words = readAll(source);
        const QString tsv = dir.filePath(QStringLiteral("all.tsv"));
        Timings exportTimes, importTimes, floorTimes;
        for (int r = 0; r < runs; ++r) {
            exportTimes.add(measure([&] {
                auto db = Database::open(source);
                exportTsv(*db, tsv, {ExportSelection::Everything, 0});
            }));
            const QString floorDb = freshCopy(templatePath, dir.path(), QStringLiteral("floor.mdb"));
            floorTimes.add(measure([&] { bareInsert(floorDb, words); }));
            const QString target = freshCopy(templatePath, dir.path(), QStringLiteral("target.mdb"));
            importTimes.add(measure([&] { importFile(target, tsv, false); }));
        }
        const QString target = dir.filePath(QStringLiteral("target.mdb"));
        const int tsvDiff = differences(readAll(target), words);

        // One language through KVTML.
        const QString language = words.isEmpty() ? QString() : words.first().language;
        const QString kvtml = dir.filePath(QStringLiteral("one.kvtml"));
        const QString kvtmlDb = freshCopy(templatePath, dir.path(), QStringLiteral("kvtml.mdb"));
        Timing kvtmlExport, kvtmlImport;
        {
            auto db = Database::open(source);
            const QList<LanguageName> names = languageNames(*db);
            kvtmlExport = measure([&] { exportKvtml(*db, kvtml, {ExportSelection::Language, names.first().id}); });
        }
        kvtmlImport = measure([&] { importFile(kvtmlDb, kvtml, true); });
        const QVector<Word> oneLanguage = readAll(source, language);
        const int kvtmlDiff = differences(readAll(kvtmlDb), oneLanguage);

        const Timing import = importTimes.median();
        const Timing floor = floorTimes.median();
        printRow({QStringLiteral("import %1 rows from TSV").arg(words.size()), ms(import), ms(floor),
                  ratioText(import, floor), QStringLiteral("< 2000 ms cpu"), yesNo(import.cpu < 2000)});
        printRow({QStringLiteral("export %1 words to TSV").arg(words.size()), ms(exportTimes.median()), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        printRow({QStringLiteral("TSV round trip, %1 words").arg(words.size()),
                  QStringLiteral("%1 differences").arg(tsvDiff), QStringLiteral("-"), QStringLiteral("-"),
                  QStringLiteral("0"), yesNo(tsvDiff == 0)});
        printRow({QStringLiteral("KVTML round trip, %1 words of %2").arg(oneLanguage.size()).arg(language),
                  QStringLiteral("%1 differences; export %2, import %3").arg(kvtmlDiff).arg(ms(kvtmlExport), ms(kvtmlImport)),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("0"), yesNo(kvtmlDiff == 0)});
        return tsvDiff == 0 ? 0 : 1;
    } catch (const Failure &failure) {
        std::fprintf(stderr, "bench_interop: %s\n", failure.what());
        return 1;
    }
}
