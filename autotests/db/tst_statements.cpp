/*
 * Checks the SQL built by Statements twice over: as text, compared character for character with a
 * written-out copy, and by what it does when run on a small database. The tests that run
 * statements first put in languages, categories and words, then read back a column or step through
 * a recordset. Texts typed by the user are handed over beside the SQL as parameters, in the order
 * of its question marks. The database and its environment are shared members, made anew around
 * each test, so no test relies on rows left by another.
 */
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/WordOrder.h"
#include "common/TestMain.h"
#include "Queries.h"

#include <QTest>

#include <optional>

class tst_Statements : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so the four rows
    // of wordListOrder get four databases. Tests may therefore count on empty tables and on the
    // first category getting ID 1.
    void init()
    {
        m_env.emplace();
        m_db = Database::open(m_env->makeDatabase());
    }
    void cleanup()
    {
        // The database goes first, while the environment that made it still exists.
        m_db.reset();
        m_env.reset();
    }

    // The comparison is exact, so doubled, leading and trailing spaces in the expected texts
    // count. Rows with the same number are variants of one query. identicalEntries has no row
    // here; its results are checked in identicalEntriesArePaired.
    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        using namespace Statements;
        QTest::addRow("1 start-up words")
            << startupWords() << "SELECT * FROM Words   WHERE Category IN     (SELECT Min(ID) FROM Categories) ";
        QTest::addRow("2 old languages")
            << deleteOldLanguages() << "DELETE FROM Languages   WHERE ID NOT IN     (SELECT Language FROM Categories) ";
        QTest::addRow("3 language of category") << languageOfCategory("12")
                                                << " SELECT Languages.Language  FROM Categories, Languages  WHERE "
                                                   "Languages.ID = Categories.Language    AND "
                                                   "Categories.ID = 12";
        QTest::addRow("4 languages table") << languagesTable() << "Languages";
        QTest::addRow("5 categories with languages")
            << categoriesWithLanguages()
            << " SELECT Categories.ID, Categories.Category, Categories.Language,         Languages.Language AS "
               "LanguageDescription  FROM Categories INNER JOIN Languages    ON Categories.Language = Languages.ID ";
        // Just the text with its question marks is compared here and in row 8; the values are
        // checked in parametersCarryTheUsersText.
        QTest::addRow("6 rename language")
            << renameLanguage(3, "x").text << "UPDATE Languages SET Language = ? WHERE ID = ?";
        QTest::addRow("7 language names") << languageNames() << "SELECT Language FROM Languages";
        QTest::addRow("8 find language") << findLanguage("x").text
                                         << "SELECT ID, Language FROM Languages WHERE Language = ? COLLATE CASEBLIND";
        QTest::addRow("9 category for save")
            << categoryForSave("0") << " SELECT Category, Language  FROM Categories  WHERE ID = 0";
        // The ID is pasted in as it stands: one space from the statement and one from " 7" make
        // the two spaces after the equals sign.
        QTest::addRow("9 keeps the ID text as given")
            << categoryForSave(" 7") << " SELECT Category, Language  FROM Categories  WHERE ID =  7";
        QTest::addRow("10 delete words") << deleteWordsOfCategory("4") << "DELETE FROM Words   WHERE Category = 4";
        QTest::addRow("11 delete category") << deleteCategory("4") << "DELETE FROM Categories   WHERE ID = 4";
        QTest::addRow("12 sort by English")
            << wordsOfCategory("5", 0) << "SELECT * FROM Words WHERE Category = 5 ORDER BY WordEnglish COLLATE DICTIONARY ";
        QTest::addRow("12 sort by foreign")
            << wordsOfCategory("5", 1) << "SELECT * FROM Words WHERE Category = 5 ORDER BY WordForeign COLLATE DICTIONARY ";
        // A sort order of 2 adds no ORDER BY, so the order of the rows is left to SQLite.
        QTest::addRow("12 unsorted") << wordsOfCategory("5", 2) << "SELECT * FROM Words WHERE Category = 5";
        // Unlike categoryForSave, this query turns the ID into a number first: " 15" leaves a
        // single space after the equals sign, where pasting would leave two.
        QTest::addRow("12 key digits read as a number")
            << wordsOfCategory(" 15", 2) << "SELECT * FROM Words WHERE Category = 15";
        // The stored key decides the order, and the DICTIONARY collation compares words just where
        // two keys are equal.
        QTest::addRow("12 by key, English") << wordsOfCategoryByKey(" 5", 0)
                                            << "SELECT Words.* FROM WordKeys INNER JOIN Words ON Words.ID = WordKeys.ID "
                                               "WHERE WordKeys.Category = 5 ORDER BY WordKeys.EnglishKey, "
                                               "Words.WordEnglish COLLATE DICTIONARY ";
        // Without sorting no key is needed, so the text is the same as that of wordsOfCategory and
        // WordKeys is not read.
        QTest::addRow("12 by key, unsorted") << wordsOfCategoryByKey("5", 2) << "SELECT * FROM Words WHERE Category = 5";
        QTest::addRow("13 one category") << wordsOfTest({7}) << " SELECT * FROM Words  WHERE Category IN (7)";
        // The IDs are not sorted: 9 stays before 2. This matters for the text alone, as IN finds
        // the same rows in either order.
        QTest::addRow("13 in the given order") << wordsOfTest({9, 2}) << " SELECT * FROM Words  WHERE Category IN (9,2)";
    }

    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void parametersCarryTheUsersText()
    {
        const auto rename = Statements::renameLanguage(3, "O'Neil");
        // The order follows the question marks of "SET Language = ? WHERE ID = ?": name first,
        // then ID. The apostrophe is not doubled, since a bound value needs no escaping.
        QCOMPARE(rename.parameters, QVariantList({QString("O'Neil"), 3}));
        QCOMPARE(Statements::findLanguage("Ab\"c").parameters, QVariantList({QString("Ab\"c")}));
    }

    void startupWordsAreThoseOfTheLowestCategory()
    {
        // With no categories Min(ID) is NULL, and IN (NULL) matches no word, so the result is
        // empty and not an error.
        QVERIFY(column(*m_db, Statements::startupWords(), "WordEnglish").isEmpty());
        const qint32 language = addLanguage(*m_db, "German");
        const qint32 first = addCategory(*m_db, "First", language);
        const qint32 second = addCategory(*m_db, "Second", language);
        // The word of the second category goes in first, so returning the earliest word instead of
        // the lowest category's would fail the next check.
        addWord(*m_db, second, "cat", QVariant(), "Katze");
        addWord(*m_db, first, "dog", QVariant(), "Hund");
        QCOMPARE(column(*m_db, Statements::startupWords(), "WordEnglish"), QStringList{"dog"});
        // The lowest ID is now that of the second category, so its word takes over.
        m_db->Execute("DELETE FROM Categories WHERE ID = " + QString::number(first));
        QCOMPARE(column(*m_db, Statements::startupWords(), "WordEnglish"), QStringList{"cat"});
        m_db->Execute("DELETE FROM Categories");
        QCOMPARE(column(*m_db, Statements::startupWords(), "WordEnglish"), QStringList{});
    }

    void oldLanguagesAreDeleted()
    {
        const qint32 kept = addLanguage(*m_db, "German");
        addLanguage(*m_db, "French");
        addCategory(*m_db, "Lesson", kept);
        m_db->Execute(Statements::deleteOldLanguages());
        QCOMPARE(column(*m_db, "Languages", "Language"), QStringList{"German"});
        // NOT IN an empty list is true for every row, so once the categories are gone German is
        // deleted too.
        m_db->Execute("DELETE FROM Categories");
        m_db->Execute(Statements::deleteOldLanguages());
        QCOMPARE(column(*m_db, "Languages", "Language"), QStringList{});
    }

    void languageOfCategoryIsFound()
    {
        // German comes first so that the lesson's ID and the ID of its language differ; joining on
        // the wrong ID would then give German.
        addLanguage(*m_db, "German");
        const qint32 french = addLanguage(*m_db, "French");
        const qint32 lesson = addCategory(*m_db, "Lesson", french);
        QCOMPARE(column(*m_db, Statements::languageOfCategory(QString::number(lesson)), "Language"),
                 QStringList{"French"});
        QCOMPARE(column(*m_db, Statements::languageOfCategory(QString::number(lesson + 1)), "Language"), QStringList{});
    }

    void treeReadsLanguagesAndCategories()
    {
        const qint32 german = addLanguage(*m_db, "German");
        const qint32 lesson = addCategory(*m_db, "Lesson 1", german);
        auto languages = m_db->OpenRecordset(Statements::languagesTable(), Db::dbOpenSnapshot);
        QCOMPARE(languages->Field("ID").toInt(), german);
        QCOMPARE(languages->Field("Language").toString(), "German");
        auto categories = m_db->OpenRecordset(Statements::categoriesWithLanguages(), Db::dbOpenSnapshot);
        QCOMPARE(categories->Field("ID").toInt(), lesson);
        // The query names this column "Category"; Field finds it in another case as well.
        QCOMPARE(categories->Field("category").toString(), "Lesson 1");
        // Both tables have a Language column: in Categories it holds the language's ID, in
        // Languages its name. The name is therefore read under the alias LanguageDescription.
        QCOMPARE(categories->Field("Language").toInt(), german);
        QCOMPARE(categories->Field("LanguageDescription").toString(), "German");
        QCOMPARE(categories->RecordCount(), 1);
    }

    // What the user typed travels as a parameter: quotes stay, SQL stays text.
    void languageNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("apostrophe") << "Ga'elic";
        QTest::addRow("double quote") << "Dutch \"NL\"";
        QTest::addRow("SQL") << "x'; DELETE FROM Categories; --";
        QTest::addRow("non-ASCII") << QString::fromUtf8("Ελληνικά");
    }

    void languageNamesRoundTrip()
    {
        QFETCH(QString, name);
        const qint32 german = addLanguage(*m_db, "German");
        // A second language shows that the rename changes one row and not the whole table.
        const qint32 french = addLanguage(*m_db, "French");
        addCategory(*m_db, "Lesson", german);
        const auto rename = Statements::renameLanguage(german, name);
        m_db->Execute(rename.text, 0, rename.parameters);
        QCOMPARE(column(*m_db, "SELECT Language FROM Languages ORDER BY ID", "Language"),
                 QStringList({name, "French"}));
        // The name in the "SQL" row contains a DELETE on Categories; the lesson still being there
        // shows that it was stored as text and not run.
        QCOMPARE(column(*m_db, "Categories", "Category"), QStringList{"Lesson"});

        const auto find = Statements::findLanguage(name);
        auto found = m_db->OpenRecordset(find.text, Db::dbOpenDynaset, find.parameters);
        QCOMPARE(found->RecordCount(), 1);
        QCOMPARE(found->Field("ID").toInt(), german);
        QCOMPARE(found->Field("Language").toString(), name);
        Q_UNUSED(french);
    }

    void findLanguageAddsAMissingOne()
    {
        addLanguage(*m_db, "German");
        const auto find = Statements::findLanguage(QString::fromUtf8("ÄÖÜ"));
        auto rs = m_db->OpenRecordset(find.text, Db::dbOpenDynaset, find.parameters);
        QVERIFY(rs->EOF_());
        rs->AddNew();
        rs->SetField("Language", QString::fromUtf8("ÄÖÜ"));
        rs->Update();
        // After Update the recordset is moved to the added row to read the ID the database gave
        // it.
        rs->MoveLast();
        const int id = rs->Field("ID").toInt();
        QVERIFY(id > 0);
        // Found in small letters though stored in capitals: CASEBLIND must fold letters beyond
        // ASCII, which SQLite's own NOCASE does not.
        const auto again = Statements::findLanguage(QString::fromUtf8("äöü"));
        auto found = m_db->OpenRecordset(again.text, Db::dbOpenDynaset, again.parameters);
        QCOMPARE(found->Field("ID").toInt(), id);
        QCOMPARE(column(*m_db, Statements::languageNames(), "Language"),
                 QStringList({"German", QString::fromUtf8("ÄÖÜ")}));
    }

    void categoryForSaveAddsAndEdits()
    {
        const qint32 german = addLanguage(*m_db, "German");
        // No category has ID 0, so the recordset is empty but can still take a new row through
        // AddNew.
        auto added = m_db->OpenRecordset(Statements::categoryForSave("0"), Db::dbOpenDynaset);
        QVERIFY(added->EOF_());
        added->AddNew();
        added->SetField("Language", german);
        added->SetField("category", "Lesson 1");
        added->Update();

        auto existing = m_db->OpenRecordset(Statements::categoryForSave(" 1"), Db::dbOpenDynaset);
        QCOMPARE(existing->RecordCount(), 1);
        existing->Edit();
        existing->SetField("category", "Lesson one");
        existing->Update();
        // Joining the three columns into one text shows in a single comparison that the same row
        // was edited and that its Language, not set in the edit, was kept.
        QCOMPARE(column(*m_db, "SELECT ID || ':' || Category || ':' || Language AS Row FROM Categories", "Row"),
                 QStringList{QString("1:Lesson one:%1").arg(german)});
    }

    void categoryDeletion()
    {
        const qint32 german = addLanguage(*m_db, "German");
        const qint32 gone = addCategory(*m_db, "Gone", german);
        const qint32 kept = addCategory(*m_db, "Kept", german);
        addWord(*m_db, gone, "dog", QVariant(), "Hund");
        addWord(*m_db, kept, "cat", QVariant(), "Katze");
        // Each statement touches one table, so deleting a category with its words takes both. The
        // second category shows that neither reaches further than the ID given.
        m_db->Execute(Statements::deleteWordsOfCategory(QString::number(gone)), Db::dbFailOnError);
        m_db->Execute(Statements::deleteCategory(QString::number(gone)), Db::dbFailOnError);
        QCOMPARE(column(*m_db, "Words", "WordEnglish"), QStringList{"cat"});
        QCOMPARE(column(*m_db, "Categories", "Category"), QStringList{"Kept"});
    }

    void wordListOrder_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        // Both forms of the query must give the same order, so each expectation is used twice: two
        // forms by two sort orders make four rows.
        for (const bool byKey : {false, true}) {
            const char *form = byKey ? "by key" : "compared";
            // Plain byte order would give Banana, apple, zebra, Ärger, and for the foreign words
            // B, D, a, c; a dictionary ignores case and puts Ä beside A.
            QTest::addRow("by English, as a dictionary, %s", form)
                << byKey << 0 << "WordEnglish" << QStringList({"apple", QString::fromUtf8("Ärger"), "Banana", "zebra"});
            QTest::addRow("by foreign word, %s", form) << byKey << 1 << "WordForeign" << QStringList({"a", "B", "c", "D"});
        }
    }

    void wordListOrder()
    {
        QFETCH(bool, byKey);
        QFETCH(int, sortOrder);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        const qint32 category = addCategory(*m_db, "Lesson", addLanguage(*m_db, "German"));
        const qint32 other = addCategory(*m_db, "Other", 1);
        addWord(*m_db, category, "zebra", QVariant(), "B");
        addWord(*m_db, category, "Banana", QVariant(), "c");
        // This word would come first in both sort orders if the query let in words of another
        // category.
        addWord(*m_db, other, "aardvark", QVariant(), "A");
        addWord(*m_db, category, QString::fromUtf8("Ärger"), QVariant(), "D");
        addWord(*m_db, category, "apple", QVariant(), "a");
        const QString id = QString::number(category);
        // The query by key reaches words through an inner join with WordKeys, so a word without a
        // row there would be missing from the list. The update therefore runs after the last word
        // is added.
        if (byKey)
            QVERIFY(WordOrder::update(*m_db));
        QCOMPARE(column(*m_db,
                        byKey ? Statements::wordsOfCategoryByKey(id, sortOrder)
                              : Statements::wordsOfCategory(id, sortOrder),
                        field),
                 expected);
    }

    void testWordsOfChosenCategories()
    {
        const qint32 german = addLanguage(*m_db, "German");
        const qint32 a = addCategory(*m_db, "A", german);
        const qint32 b = addCategory(*m_db, "B", german);
        const qint32 c = addCategory(*m_db, "C", german);
        addWord(*m_db, a, "one", QVariant(), "eins");
        addWord(*m_db, b, "two", QVariant(), "zwei");
        addWord(*m_db, c, "three", "die", "drei");
        // The query has no ORDER BY, so the words are sorted here before they are compared.
        QStringList words = column(*m_db, Statements::wordsOfTest({c, a}), "WordEnglish");
        words.sort();
        QCOMPARE(words, QStringList({"one", "three"}));
        // Choosing no category must still give a statement that runs, with no words as its result.
        QCOMPARE(column(*m_db, Statements::wordsOfTest({}), "WordEnglish"), QStringList{});
    }

    void identicalEntriesArePaired()
    {
        const qint32 german = addLanguage(*m_db, "German");
        const qint32 lesson = addCategory(*m_db, "Lesson", german);
        const qint32 other = addCategory(*m_db, "Other", german);
        addWord(*m_db, lesson, "bank", "die", "Bank");
        addWord(*m_db, lesson, "Bank", "das", "Ufer");
        addWord(*m_db, lesson, "bench", "die", "bank");
        addWord(*m_db, lesson, "tree", "der", "Baum");
        addWord(*m_db, other, "tree", "der", "Baum");
        auto rs = m_db->OpenRecordset(Statements::identicalEntries(QString::number(lesson)), Db::dbOpenSnapshot);
        QStringList pairs;
        for (; !rs->EOF_(); rs->MoveNext()) {
            // Both sides of a pair have a WordEnglish, told apart by the prefix; the foreign word
            // shown is that of the first side.
            pairs << rs->Field("Words1.WordEnglish").toString() + " = " + rs->Field("WordForeign").toString() + " / " +
                         rs->Field("Words2.WordEnglish").toString();
        }
        // Entries pair when either word matches, whatever the case: "bank" meets "Bank" by the
        // English word and "bench" by the foreign one. Each pair appears once from either side, so
        // two matches give four lines. "Bank" and "bench" share neither word, and "tree" has its
        // double in another category, so they add nothing.
        QCOMPARE(pairs, QStringList({"bank = Bank / Bank", "bank = Bank / bench", "Bank = Ufer / bank",
                                     "bench = bank / bank"}));
    }

private:
    // Members are destroyed in reverse order, so here too the database goes before its
    // environment, as in cleanup.
    std::optional<TestEnvironment> m_env;
    std::unique_ptr<Database> m_db;
};

VELKO_TEST_GUILESS_MAIN(tst_Statements)
#include "tst_statements.moc"
