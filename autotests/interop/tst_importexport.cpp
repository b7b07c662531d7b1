// Import into and export from a real database: the formats learners bring
// (each a small fixture shaped like the files those programs write), one
// transaction that a cancel or a failure undoes, duplicates, and the round
// trip of every text through TSV and KVTML.
#include "common/TestEnvironment.h"
#include "app/Failure.h"
#include "db/Database.h"
#include "interop/Exporter.h"
#include "interop/ImportTable.h"
#include "interop/Importer.h"
#include "interop/KvtmlReader.h"
#include "common/TestMain.h"
#include "Fixtures.h"

#include <QtTest>

namespace {

// Every word as "Language/Category: english|article|foreign", in ID order;
// a Null article shows as "-".
QStringList dump(Database &db)
{
    // The inner joins drop a word whose category or language is missing, so such an orphan
    // shortens the list and makes a comparison fail.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT Languages.Language AS L, Categories.Category AS C, "
                                              "Words.WordEnglish AS E, Words.Article AS A, Words.WordForeign AS F "
                                              "FROM Words JOIN Categories ON Words.Category = Categories.ID "
                                              "JOIN Languages ON Categories.Language = Languages.ID ORDER BY Words.ID"),
                               Db::dbOpenSnapshot);
    QStringList out;
    // The end is tested before the first row is read, so a database without words gives an empty
    // list.
    for (; !rs->EOF_(); rs->MoveNext()) {
        // Null and an empty string are kept apart: a Null article gives "to eat|-|essen", while a
        // stored empty one would give "to eat||essen" and fail the comparison.
        const QVariant article = rs->Field(QStringLiteral("A"));
        // One arg() call with all five texts fills the places in a single pass, so a word that
        // itself contains "%1" is not expanded.
        out << QStringLiteral("%1/%2: %3|%4|%5")
                   .arg(rs->Field(QStringLiteral("L")).toString(), rs->Field(QStringLiteral("C")).toString(),
                        rs->Field(QStringLiteral("E")).toString(),
                        article.isNull() ? QStringLiteral("-") : article.toString(), rs->Field(QStringLiteral("F")).toString());
    }
    return out;
}

// Complements dump(), which starts from Words and therefore cannot show a language or category
// that holds no word. The table name goes into the SQL as it stands, so it has to be a plain table
// name.
int count(Database &db, const QString &table)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table, Db::dbOpenSnapshot);
    return rs->Field(QStringLiteral("N")).toInt();
}

// The command line's defaults, with a language and the splitter as asked.
ImportResult importFile(Database &db, const QString &path, const QString &language, bool split,
                        bool skipDuplicates = false, const ImportProgress &progress = {})
{
    // The whole file is read before anything is written, so a file that cannot be read throws here
    // and storeWords() is not reached.
    const ImportTable table = readImportFile(path);
    ImportChoices choices = defaultChoices(table);
    // An empty language keeps what defaultChoices() took from the file.
    if (!language.isEmpty())
        choices.language = language;
    // The choices have to be complete before the splitter is filled, because both article sources
    // below depend on them, the first on the language.
    choices.splitArticles = split;
    choices.skipDuplicates = skipDuplicates;
    ArticleSplitter splitter;
    // Articles come from two places: those the database gives for the language and those found in
    // the file itself. Without splitting the splitter stays empty and "das Haus" is stored whole,
    // with a Null article.
    if (split) {
        splitter.addArticles(articlesOfLanguage(db, choices.language));
        splitter.addArticles(fileArticles(table, choices));
    }
    // skipDuplicates is handed over twice, in the choices for prepareWords() and as an argument
    // for storeWords(). The two have to agree.
    return storeWords(db, prepareWords(table, choices, splitter), skipDuplicates, progress);
}

// Puts the skipped rows into one comparable text, such as "2 already in \"animals\"; 4 already in
// \"Animals\"". No skipped row gives an empty string, which is what data rows with "" expect.
QString skippedLines(const ImportResult &result)
{
    QStringList out;
    for (const SkippedRow &row : result.skipped)
        out << QStringLiteral("%1 %2").arg(row.line).arg(row.reason);
    return out.join(QLatin1String("; "));
}

} // namespace

// Each test that needs a database makes its own TestEnvironment, so no words are carried from one
// test or data row to the next and IDs can be relied on within a test.
class tst_ImportExport : public QObject
{
    Q_OBJECT
private slots:
    // What each kind of file gives, stored.
    void formats_data()
    {
        // The values of each row below follow the order of these columns, and formats() fetches
        // them by these names.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("language"); // "" : the file's own
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("skipped");

        // The category names contain a slash of their own. In "German/German / Animals" the
        // language is the first "German", and the category is "German / Animals".
        QTest::addRow("flash-card export: header lines, HTML, decks as categories")
            << "flashcards.txt" << "German" << true
            << QStringList{"German/German / Animals: dog|der|Hund", "German/German / Animals: cat|die|Katze",
                           "German/German / Verbs: to eat|-|essen", "German/German / Verbs: to say \"hello\"|-|Hallo sagen"}
            << "10 no foreign word";
        // The file gives no category, so its base name "spreadsheet" becomes one. The line break
        // inside a cell is stored as it was, \r\n included, and "das Haus" stays whole because
        // splitting is off.
        QTest::addRow("spreadsheet CSV: semicolons, quotes, line break in a cell, BOM, CRLF")
            << "spreadsheet.csv" << "German" << false
            << QStringList{"German/spreadsheet: dog|der|Hund", "German/spreadsheet: bread; white|das|Weißbrot",
                           "German/spreadsheet: say \"hello\"|-|sag \"hallo\"",
                           "German/spreadsheet: a long\r\nnote|die|Notiz", "German/spreadsheet: house|-|das Haus"}
            << "8 no foreign word";
        // Same file as above with splitting on. Just the last word changes, from "-|das Haus" to
        // "das|Haus"; words that had an article of their own keep it.
        QTest::addRow("spreadsheet CSV with articles split off")
            << "spreadsheet.csv" << "German" << true
            << QStringList{"German/spreadsheet: dog|der|Hund", "German/spreadsheet: bread; white|das|Weißbrot",
                           "German/spreadsheet: say \"hello\"|-|sag \"hallo\"",
                           "German/spreadsheet: a long\r\nnote|die|Notiz", "German/spreadsheet: house|das|Haus"}
            << "8 no foreign word";
        // The euro sign separates Windows-1252 from Latin-1, which has no such character; the
        // sharp s and the umlaut alone would read the same in both.
        QTest::addRow("Windows-1252 file")
            << "windows1252.txt" << "German" << false
            << QStringList{"German/windows1252: coffee|-|der Kaffee", "German/windows1252: street|-|die Straße",
                           "German/windows1252: euro|-|der Euro (€)", "German/windows1252: greetings|-|Grüße"}
            << "";
        // An elided article keeps its apostrophe and is stored without the word: "l'" and "arbre",
        // beside the ordinary "le" and "livre".
        QTest::addRow("UTF-16 file whose header names the language, elided articles")
            << "utf16.txt" << "" << true
            << QStringList{"French/utf16: tree|l'|arbre", "French/utf16: school|l'|école", "French/utf16: book|le|livre"}
            << "";
        // The languages alternate, German, French, German. A lookup of "Basics" by name alone
        // would put the cat under German; the third row has to find the first row's category
        // again.
        QTest::addRow("one category name under two languages: each word under its own")
            << "samecategory.tsv" << "" << false
            << QStringList{"German/Basics: dog|-|Hund", "French/Basics: cat|-|chat", "German/Basics: bird|-|Vogel"} << "";
        // Nested lesson titles are joined with " / ", so a word in Animals inside Unit 1 lands in
        // "Unit 1 / Animals", while a word directly in Unit 1 lands in "Unit 1". The language
        // stays "Deutsch", as the file calls it.
        QTest::addRow("KVTML: lessons nested, gender gives the article, text may carry it")
            << "lessons.kvtml" << "" << false
            << QStringList{"Deutsch/Unit 1 / Animals: dog|der|Hund", "Deutsch/Unit 1 / Animals: cat|die|Katze",
                           "Deutsch/Unit 1: house|das|Haus", "Deutsch/Verbs: to run|-|laufen",
                           "Deutsch/Basic German: thank you|-|danke & bitte"}
            << "49 no foreign word";
    }
    void formats()
    {
        QFETCH(QString, file);
        QFETCH(QString, language);
        QFETCH(bool, split);
        QFETCH(QStringList, stored);
        QFETCH(QString, skipped);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        const ImportResult result = importFile(*db, fixture(file), language, split);
        QCOMPARE(dump(*db), stored);
        // The reported number is checked against the same list as the database, so a wrong count
        // fails even when the right words were stored.
        QCOMPARE(result.stored, stored.size());
        QCOMPARE(skippedLines(result), skipped);
    }

    void brokenFileStoresNothing()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        QVERIFY_THROWS_EXCEPTION(Failure, importFile(*db, fixture(QStringLiteral("broken.kvtml")), {}, false));
        // Languages are counted because a language created before the failure would have no words
        // and would not appear in dump().
        QCOMPARE(count(*db, QStringLiteral("Languages")), 0);
    }

    // A cancel at any point, or a failing row, leaves the file as it was.
    void undoneWhole_data()
    {
        // Both data rows use the same file and the same trigger; the flag decides whether the
        // import ends by a cancel before the last row or by the refusal of that row.
        QTest::addColumn<bool>("cancel");
        QTest::addRow("cancel halfway") << true;
        QTest::addRow("a row the database refuses") << false;
    }
    void undoneWhole()
    {
        QFETCH(bool, cancel);
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        // One language, category and word exist beforehand, so the undo is shown to take back the
        // import's rows and nothing older.
        const qint32 german = addLanguage(*db, QStringLiteral("German"));
        addWord(*db, addCategory(*db, QStringLiteral("Old"), german), QStringLiteral("old"), QVariant(), QStringLiteral("alt"));
        const QStringList before = dump(*db);

        QString text = QStringLiteral("English\tGerman\n");
        // w0 to w4999 come before the refused word, so thousands of inserts have succeeded by the
        // time it fails and have to be undone.
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral("w%1\tW%1\n").arg(i);
        text += QStringLiteral("boom\tBumm\n");
        const QString path = env.path(QStringLiteral("many.tsv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        // In SQLite, RAISE(ABORT) takes back just the failing statement and leaves earlier ones in
        // the open transaction. The 5000 words before "boom" therefore disappear only if the
        // importer rolls back.
        db->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Words WHEN NEW.WordEnglish = 'boom' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        int calls = 0;
        // Returning false asks for the cancel. It needs a second call and more than 2000 rows
        // done: a first call goes on whatever its count, and a later one with done = 2001 stops.
        // Without the cancel flag the short circuit makes it return true each time.
        const ImportProgress progress = [&](qsizetype done, qsizetype) { return !(cancel && ++calls > 1 && done > 2000); };
        if (cancel) {
            QVERIFY_THROWS_EXCEPTION(ImportCancelled, importFile(*db, path, {}, false, false, progress));
        } else {
            // A plain try block replaces the macro here because the message is checked too: the
            // trigger's own text has to reach the user unchanged. QFAIL is reached only if nothing
            // was thrown.
            try {
                importFile(*db, path, {}, false, false, progress);
                QFAIL("the import went through");
            } catch (const Failure &failure) {
                QCOMPARE(failure.message(), QStringLiteral("refused by the test"));
            }
        }
        QCOMPARE(dump(*db), before);
        // These two counts catch an emptied category or language left behind, which the comparison
        // of words above cannot see.
        QCOMPARE(count(*db, QStringLiteral("Categories")), 1);
        QCOMPARE(count(*db, QStringLiteral("Languages")), 1);
        // And the connection is usable afterwards.
        addWord(*db, 1, QStringLiteral("new"), QVariant(), QStringLiteral("neu"));
    }

    void duplicatesAndExistingNames()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        const qint32 german = addLanguage(*db, QStringLiteral("German"));
        // The category is spelled "Animals" here and "animals" in one line of the file; both have
        // to find this one row.
        const qint32 animals = addCategory(*db, QStringLiteral("Animals"), german);
        addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        addWord(*db, animals, QStringLiteral("fish"), QVariant(), QStringLiteral("Fisch"));
        const QString path = env.path(QStringLiteral("animals.tsv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Language and category as the file writes them differ in case only.
        file.write("Language\tCategory\tEnglish\tArticle\tForeign\n"
                   "GERMAN\tanimals\tdog\tder\tHund\n"      // already there
                   "german\tAnimals\tDog\tder\tHund\n"      // differs in case: a word of its own
                   "German\tAnimals\tfish\t\tFisch\n"       // empty article equals Null
                   "German\tAnimals\tcat\tdie\tKatze\n"
                   "German\tAnimals\tcat\tdie\tKatze\n"     // twice in the file
                   "German\tAnimals\tcat\tdas\tKatze\n");   // another article
        // Closing flushes the buffered text; the importer opens the file by its path and could
        // otherwise see it incomplete.
        file.close();
        const ImportResult result = importFile(*db, path, {}, false, true);
        // The two old words come first, then the three new ones in file order. "Dog" is stored
        // beside "dog", and "das Katze" beside "die Katze", so case and article both count when
        // words are compared.
        QCOMPARE(dump(*db), (QStringList{"German/Animals: dog|der|Hund", "German/Animals: fish|-|Fisch",
                                         "German/Animals: Dog|der|Hund", "German/Animals: cat|die|Katze",
                                         "German/Animals: cat|das|Katze"}));
        QCOMPARE(skippedLines(result), QStringLiteral("2 already in \"animals\"; 4 already in \"Animals\"; "
                                                      "6 already in \"Animals\""));
        QCOMPARE(count(*db, QStringLiteral("Languages")), 1);
        QCOMPARE(count(*db, QStringLiteral("Categories")), 1);
        // Three spellings of the language and two of the category still give one entry in the
        // result, marked as found and not as created.
        QCOMPARE(result.categories.size(), 1);
        QVERIFY(!result.categories.first().created);
    }

    void tsvField_data()
    {
        // Quotes are added only where a reader could misread the field. For 5" nail the inner
        // quote is doubled and the whole is wrapped, giving "5"" nail".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addRow("plain") << "Hund" << "Hund";
        QTest::addRow("apostrophe and semicolon need nothing") << "l'arbre; x" << "l'arbre; x";
        QTest::addRow("tab") << "a\tb" << "\"a\tb\"";
        QTest::addRow("line break") << "a\nb" << "\"a\nb\"";
        QTest::addRow("quote doubled") << "5\" nail" << "\"5\"\" nail\"";
        QTest::addRow("blank at an end") << " x" << "\" x\"";
        QTest::addRow("hash first, which a reader could take for a header line") << "#1" << "\"#1\"";
        QTest::addRow("empty") << "" << "";
    }
    void tsvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        // The leading :: is needed, since inside the class the name tsvField means this test slot
        // and hides the function under test.
        QCOMPARE(::tsvField(text), field);
    }

    // Everything out to TSV, in again into an empty database: the same
    // languages, categories and words, articles included.
    void roundTripTsv()
    {
        TestEnvironment env;
        auto source = Database::open(env.makeDatabase());
        seedAwkward(*source);
        const QString path = env.path(QStringLiteral("all.tsv"));
        // The return value is the number of words written, six for the seeded data. The 0 stands
        // where the other selections carry an ID.
        QCOMPARE(exportTsv(*source, path, {ExportSelection::Everything, 0}), dump(*source).size());

        // Both databases live in the same environment, so the second needs a file name of its own.
        auto target = Database::open(env.makeDatabase(QStringLiteral("empty.mdb")));
        // Splitting is off: articles have their own column, and the result must not depend on
        // recognising them in the text.
        importFile(*target, path, {}, false);
        // The dump is in ID order, so this also holds the export to the order in which the words
        // were entered.
        QCOMPARE(dump(*target), dump(*source));
        QCOMPARE(count(*target, QStringLiteral("Categories")), count(*source, QStringLiteral("Categories")));
    }

    // One language out to KVTML and in again; the gender word types carry
    // the definite articles, the file's article table the others.
    void roundTripKvtml()
    {
        TestEnvironment env;
        auto source = Database::open(env.makeDatabase());
        const qint32 german = addLanguage(*source, QStringLiteral("German"));
        const qint32 animals = addCategory(*source, QStringLiteral("Animals"), german);
        const qint32 verbs = addCategory(*source, QStringLiteral("Verbs & more"), german);
        addWord(*source, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        addWord(*source, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
        addWord(*source, animals, QStringLiteral("horse"), QStringLiteral("das"), QStringLiteral("Pferd"));
        // "ein" is not a definite article, so it has no gender to travel as and has to come back
        // by the other route.
        addWord(*source, animals, QStringLiteral("a bird"), QStringLiteral("ein"), QStringLiteral("Vogel"));
        // Quotes, angle brackets and an ampersand are markup in XML and come back intact only if
        // the writer escapes them.
        addWord(*source, verbs, QStringLiteral("to say \"hi\" <loud>"), QVariant(), QStringLiteral("„hallo“ sagen & gehen"));
        // French is added last so that its word is the last line of the dump, which is what
        // removeLast() below takes off.
        const qint32 french = addLanguage(*source, QStringLiteral("French"));
        addWord(*source, addCategory(*source, QStringLiteral("Other"), french), QStringLiteral("x"), QVariant(), QStringLiteral("y"));

        const QString path = env.path(QStringLiteral("german.kvtml"));
        QCOMPARE(exportKvtml(*source, path, {ExportSelection::Language, german}), 5);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const KvtmlDocument doc = readKvtml(file.readAll());
        // Identifier 0 is the English side and 1 the foreign one; the texts and genders of an
        // entry are looked up by the same number, written as "1".
        QCOMPARE(doc.identifiers.at(0).locale, QStringLiteral("en"));
        QCOMPARE(doc.identifiers.at(1).locale, QStringLiteral("de"));
        QCOMPARE(doc.entries.at(0).texts.value("1"), QStringLiteral("der Hund")); // shown with its article
        // The cat with "die" has gender 1. The bird with "ein", entry 3, must have none at all.
        QCOMPARE(doc.entries.at(1).genders.value("1"), 1);
        QVERIFY(!doc.entries.at(3).genders.contains("1"));

        auto target = Database::open(env.makeDatabase(QStringLiteral("empty.mdb")));
        // Splitting is on here, unlike in the TSV round trip, because the file holds "der Hund" as
        // one text.
        importFile(*target, path, {}, true);
        QStringList expected = dump(*source);
        expected.removeLast(); // the French word stays behind
        QCOMPARE(dump(*target), expected);
    }

    void exportRefusals()
    {
        TestEnvironment env;
        auto db = Database::open(env.makeDatabase());
        seedAwkward(*db);
        // KVTML holds one language.
        QVERIFY_THROWS_EXCEPTION(Failure, exportKvtml(*db, env.path(QStringLiteral("x.kvtml")), {ExportSelection::Everything, 0}));
        // A target that cannot be replaced is left as it was, and nothing is
        // left beside it.
        QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("taken.tsv")));
        // A directory stands under the target's name, so putting the finished export in its place
        // has to fail. The message must name the file the user chose.
        try {
            exportTsv(*db, env.path(QStringLiteral("taken.tsv")), {ExportSelection::Everything, 0});
            QFAIL("the export went through");
        } catch (const Failure &failure) {
            QVERIFY2(failure.message().contains(QLatin1String("taken.tsv")), qPrintable(failure.message()));
        }
        QVERIFY(QFileInfo(env.path(QStringLiteral("taken.tsv"))).isDir());
        // An old export is replaced whole.
        const QString old = env.path(QStringLiteral("old.tsv"));
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'x'));
        file.close();
        // Category 1 is the first one seedAwkward() creates, the one with tabs and quotes in its
        // name.
        exportTsv(*db, old, {ExportSelection::Category, 1});
        QVERIFY(file.open(QIODevice::ReadOnly));
        // For a single category the header has the three word columns alone, without language or
        // category.
        QVERIFY(file.readAll().startsWith("English\tArticle\tForeign\n"));
    }

private:
    // Words whose texts trip naive writers and readers.
    static void seedAwkward(Database &db)
    {
        // The order of creation matters: exportRefusals() counts on the first category having ID
        // 1.
        const qint32 german = addLanguage(db, QStringLiteral("German"));
        const qint32 odd = addLanguage(db, QStringLiteral("Klingon \"tlhIngan\""));
        const qint32 a = addCategory(db, QStringLiteral("Tabs\tand \"quotes\""), german);
        const qint32 b = addCategory(db, QStringLiteral("#1 Basics"), german);
        const qint32 c = addCategory(db, QStringLiteral("Basics"), odd);
        addWord(db, a, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        // A bare \n and a \r\n stand in the same word, so a reader or writer that turns one into
        // the other is noticed.
        addWord(db, a, QStringLiteral("two\nlines"), QVariant(), QStringLiteral("zwei\r\nZeilen"));
        addWord(db, a, QStringLiteral("\"quoted\""), QStringLiteral("die"), QStringLiteral("a\tb"));
        // Blanks at either end are lost if a reader trims unquoted fields.
        addWord(db, b, QStringLiteral(" leading blank"), QVariant(), QStringLiteral("trailing blank "));
        addWord(db, b, QStringLiteral("#hash"), QStringLiteral("das"), QStringLiteral("l'apostrophe; semi, comma"));
        // The article starts with an apostrophe, and the emoji lies outside the basic plane: two
        // UTF-16 units in a QString, four bytes in UTF-8.
        addWord(db, c, QStringLiteral("hello"), QStringLiteral("'e"), QStringLiteral("nuqneH 😀"));
    }
};

VELKO_TEST_GUILESS_MAIN(tst_ImportExport)
#include "tst_importexport.moc"
