/*
 * Drives Database and Recordset against real SQLite files, covering opening, reading, editing,
 * error texts, text comparison and locking. Before a test runs, a new TestEnvironment supplies an
 * empty folder; the test typically copies the template into it, opens the copy and adds rows
 * through the helpers. Expected errors pass through failureOf, which turns a thrown Failure into
 * its message, so an empty string means that the call succeeded. Where the program's own view is
 * not enough, a test opens the same file a second time, through another Database or through plain
 * QSqlDatabase, and compares what is found there.
 */
#include "common/PermissionBits.h"
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "common/TestMain.h"
#include "Queries.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>

namespace {

// Hidden entries count too, so any side file left beside a database shows up as a difference.
// Sorting by name makes two lists comparable with a plain ==.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_Database : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as around each plain test, so
    // one row's words.mdb is gone before the next row begins. A test's local Database objects are
    // destroyed before cleanup removes the folder.
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    // The missing and the empty file have the same content, so `exists` tells them apart. SQLite
    // accepts a file of zero bytes as an empty database, which is why that row fails only at the
    // check for the tables, while the text file fails as not being a database.
    void openFailsWithoutCreatingAFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing file") << QByteArray() << false << "Could not find file";
        QTest::addRow("text file") << QByteArray("Apple = Apfel\nPear = Birne\n") << true << "file is not a database";
        QTest::addRow("empty file") << QByteArray() << true << "no table Languages";
    }

    void openFailsWithoutCreatingAFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        const QString path = m_env->path("words.mdb");
        if (exists) {
            // The file closes at the end of this block, which writes out the buffered bytes before
            // Database::open looks at them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Taken before the attempt, so that a file created by the failed open, under this or any
        // other name, makes the later comparison fail.
        const QStringList before = folderEntries(m_env->folder());
        const QString failure = failureOf([&] { Database::open(path); });
        QVERIFY2(failure.contains(message), qPrintable(failure));
        QCOMPARE(folderEntries(m_env->folder()), before);
        // QFileInfo gives size 0 for a file that does not exist, so the missing file compares
        // equal to its empty content. The text file must still have its 27 bytes.
        QCOMPARE(QFileInfo(path).size(), content.size());
    }

    // The name exists but is a directory. Only the fact of a failure is checked here, not its
    // wording.
    void openFailsOnAFolder()
    {
        QVERIFY(QDir(m_env->folder()).mkdir("folder.mdb"));
        QVERIFY(!failureOf([&] { Database::open(m_env->path("folder.mdb")); }).isEmpty());
    }

    void openFailsWithoutTheThreeTables_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addRow("Languages") << "Languages";
        QTest::addRow("Categories") << "Categories";
        QTest::addRow("Words") << "Words";
    }

    void openFailsWithoutTheThreeTables()
    {
        QFETCH(QString, missing);
        const QString path = m_env->makeDatabase();
        {
            // The handle lives in a block of its own because removeDatabase wants no QSqlDatabase
            // or query still using the connection. The table is dropped past the Database class,
            // as another program could do it.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QVERIFY(QSqlQuery(raw).exec("DROP TABLE " + missing));
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
        const QString failure = failureOf([&] { Database::open(path); });
        // The message has to name the table that was dropped: with Categories gone it must contain
        // "no table Categories", not just the first table checked.
        QVERIFY2(failure.contains("no table " + missing), qPrintable(failure));
    }

    // Unencoded, SQLite would read '?' and '#' as the start of a query or
    // fragment and '%' as an escape, and open or create another file.
    void pathsOpenTheNamedFile_data()
    {
        // Read as a URI without encoding, "lesson#1.mdb" would name the file "lesson",
        // "why?mode=memory.mdb" would name "why" with a parameter after it, and "100%25.mdb" would
        // decode to "100%.mdb".
        QTest::addColumn<QString>("name");
        QTest::addRow("space") << "my words.mdb";
        QTest::addRow("hash") << "lesson#1.mdb";
        QTest::addRow("question mark") << "why?mode=memory.mdb";
        QTest::addRow("percent") << "100%25.mdb";
        QTest::addRow("non-ASCII") << QString::fromUtf8("Wörter Ελληνικά.mdb");
    }

    void pathsOpenTheNamedFile()
    {
        QFETCH(QString, name);
        const QString path = m_env->makeDatabase(name);
        {
            // The marker is written through one connection, which closes with the block, and read
            // through a second one. Finding it again proves that both opens reached the same file
            // on disk.
            auto db = Database::open(path);
            addLanguage(*db, "marker");
        }
        // Exactly one entry may be left: neither a second file under a misread name nor a side
        // file of the closed connection.
        const QStringList entries = folderEntries(m_env->folder());
        QCOMPARE(entries, QStringList{name});
        auto db = Database::open(path);
        QCOMPARE(db->fileName(), QFileInfo(path).absoluteFilePath());
        auto rs = db->OpenRecordset("Languages", Db::dbOpenSnapshot);
        QCOMPARE(rs->Field("Language").toString(), "marker");
    }

    // TestEnvironment makes its folder the current one, so the bare name resolves there.
    // fileName() must report the absolute path even though a relative one was given.
    void relativePathIsTheCurrentFolder()
    {
        m_env->makeDatabase("relative.mdb");
        auto db = Database::open("relative.mdb");
        QCOMPARE(db->fileName(), QFileInfo(m_env->path("relative.mdb")).absoluteFilePath());
    }

    // Execute has to throw with the same text whether or not dbFailOnError is passed; leaving the
    // option out does not silence an error. The OpenRecordset check takes no such option and is
    // the same in both rows.
    void engineErrorsCarrySQLitesMessage_data()
    {
        QTest::addColumn<int>("options");
        QTest::addRow("without options") << 0;
        QTest::addRow("dbFailOnError") << int(Db::dbFailOnError);
    }

    void engineErrorsCarrySQLitesMessage()
    {
        QFETCH(int, options);
        auto db = Database::open(m_env->makeDatabase());
        QCOMPARE(failureOf([&] { db->Execute("DELETE FROM Lessons", options); }), "no such table: Lessons");
        QCOMPARE(failureOf([&] { db->OpenRecordset("SELECT Nope FROM Words", Db::dbOpenSnapshot); }),
                 "no such column: Nope");
    }

    void executeTakesOneStatement()
    {
        auto db = Database::open(m_env->makeDatabase());
        addLanguage(*db, "English");
        QVERIFY(!failureOf([&] { db->Execute("DELETE FROM Words; DELETE FROM Languages"); }).isEmpty());
        // The language is still there, so the statement after the semicolon did not run. Words was
        // empty from the start and could not show anything.
        QCOMPARE(db->OpenRecordset("Languages", Db::dbOpenSnapshot)->RecordCount(), 1);
    }

    void emptyResult_data()
    {
        QTest::addColumn<int>("type");
        QTest::addRow("snapshot") << int(Db::dbOpenSnapshot);
        QTest::addRow("dynaset") << int(Db::dbOpenDynaset);
    }

    // An empty recordset is at both ends at once. MoveFirst is allowed on it, which lets column()
    // in Queries.h begin with MoveFirst without a check, whereas Field, MoveNext and MoveLast have
    // no record to work on and throw.
    void emptyResult()
    {
        QFETCH(int, type);
        auto db = Database::open(m_env->makeDatabase());
        auto rs = db->OpenRecordset("Languages", type);
        QVERIFY(rs->EOF_());
        QVERIFY(rs->BOF());
        QCOMPARE(rs->RecordCount(), 0);
        rs->MoveFirst();
        QVERIFY(rs->EOF_());
        QCOMPARE(failureOf([&] { rs->Field("Language"); }), "No current record.");
        QCOMPARE(failureOf([&] { rs->MoveNext(); }), "No current record.");
        QCOMPARE(failureOf([&] { rs->MoveLast(); }), "No current record.");
    }

    void readingRows()
    {
        auto db = Database::open(m_env->makeDatabase());
        const qint32 german = addLanguage(*db, "German");
        const qint32 animals = addCategory(*db, "Animals", german);
        addWord(*db, animals, "dog", "der", "Hund");
        addWord(*db, animals, "cat", QVariant(), "Katze");
        // Ordering by ID gives the order of insertion, so dog comes first and cat second in the
        // steps below.
        auto rs = db->OpenRecordset("SELECT * FROM Words ORDER BY ID", Db::dbOpenSnapshot);
        QVERIFY(!rs->EOF_());
        QVERIFY(rs->RecordCount() > 0);
        QCOMPARE(rs->Field("wordenglish").toString(), "dog");
        QCOMPARE(rs->Field("ARTICLE").toString(), "der");
        // SQLite integers have 64 bits, yet a value that fits comes back as Int; readRowsValues
        // shows the other side of this rule.
        QCOMPARE(rs->Field("Category").typeId(), QMetaType::Int);
        QCOMPARE(rs->Field("Category").toInt(), animals);
        rs->MoveNext();
        QCOMPARE(rs->Field("WordForeign").toString(), "Katze");
        QVERIFY(rs->Field("Article").isNull());
        // Stepping off the last row is allowed and sets EOF; only reading there fails. The
        // recordset stays usable, as MoveFirst then shows.
        rs->MoveNext();
        QVERIFY(rs->EOF_());
        QCOMPARE(failureOf([&] { rs->Field("WordForeign"); }), "No current record.");
        rs->MoveFirst();
        QCOMPARE(rs->Field("WordEnglish").toString(), "dog");
        rs->MoveLast();
        QCOMPARE(rs->Field("WordEnglish").toString(), "cat");
        QCOMPARE(rs->RecordCount(), 2);
        QCOMPARE(failureOf([&] { rs->Field("Meaning"); }), "Item not found in this collection.");
    }

    // ReadRows finds a column by name as Field does.  Each name is asked
    // after another one, at every row, so an answer kept for one name
    // cannot stand in for the next.
    void readRowsFindsColumnsByName_data()
    {
        // The select below names one column "Words1.WordEnglish", dot included. It is found by the
        // full name or by the part after the dot, in any case, but not by the part before the dot.
        // The NULL article of the second word reads as an empty text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts"); // one per row
        QTest::addColumn<QString>("failure");
        QTest::addRow("as named") << "Article" << QStringList{"der", ""} << QString();
        QTest::addRow("other case") << "wORDfOREIGN" << QStringList{"Hund", "Katze"} << QString();
        QTest::addRow("qualified") << "Words1.WordEnglish" << QStringList{"dog", "cat"} << QString();
        QTest::addRow("bare name of a qualified column") << "wordenglish" << QStringList{"dog", "cat"} << QString();
        QTest::addRow("unknown") << "Meaning" << QStringList{} << "Item not found in this collection.";
        QTest::addRow("half a qualified name") << "Words1" << QStringList{} << "Item not found in this collection.";
    }

    void readRowsFindsColumnsByName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        QFETCH(QString, failure);
        auto db = Database::open(m_env->makeDatabase());
        const qint32 animals = addCategory(*db, "Animals", addLanguage(*db, "German"));
        addWord(*db, animals, "dog", "der", "Hund");
        addWord(*db, animals, "cat", QVariant(), "Katze");
        QStringList read;
        // A Failure thrown inside the callback passes out through ReadRows. For an unknown name
        // that happens at the first row, before anything is appended, so `read` stays empty.
        const QString message = failureOf([&] {
            db->ReadRows("SELECT ID, WordEnglish AS \"Words1.WordEnglish\", Article, WordForeign FROM Words "
                         "WHERE Category = ? ORDER BY ID",
                         {animals}, [&](const RowReader &row) {
                             // Asks for another column first, by name in lower case and by
                             // position, so that the lookup of `name` follows a different one at
                             // both rows.
                             QCOMPARE(row.integer("id"), row.integer(0));
                             read << row.text(name);
                         });
        });
        QCOMPARE(message, failure);
        QCOMPARE(read, texts);
    }

    // What each reading gives of SQL NULL and of the other kinds of value.
    void readRowsValues()
    {
        auto db = Database::open(m_env->makeDatabase());
        // The checks below sit in a callback, so they would pass unnoticed if it were never
        // called; the count proves that it ran once.
        int rows = 0;
        db->ReadRows("SELECT NULL AS Unset, 7 AS Small, 5000000000 AS Large, 'x' AS Letter", [&](const RowReader &row) {
            ++rows;
            QVERIFY(row.isNull("Unset"));
            QCOMPARE(row.text("Unset"), QString());
            // NULL reads as 0 and as an empty text, so isNull is what tells it from a stored 0 or
            // ''.
            QCOMPARE(row.integer("Unset"), 0);
            QVERIFY(!row.value("Unset").isValid());
            QVERIFY(!row.isNull("Small"));
            QCOMPARE(row.value("Small").typeId(), QMetaType::Int);
            // 5000000000 is beyond the 32-bit maximum of 2147483647 and therefore arrives as
            // LongLong, while 7 arrives as Int.
            QCOMPARE(row.value("Large").typeId(), QMetaType::LongLong);
            QCOMPARE(row.integer("Large"), 5000000000LL);
            QCOMPARE(row.text("Small"), "7");
            QCOMPARE(row.value("Letter"), QVariant(QString("x")));
        });
        QCOMPARE(rows, 1);
        // A statement that returns no columns is refused by ReadRows, and a placeholder without a
        // value is an error instead of being taken as NULL.
        QCOMPARE(failureOf([&] { db->ReadRows("DELETE FROM Words", [](const RowReader &) {}); }), "Invalid operation.");
        QCOMPARE(failureOf([&] { db->ReadRows("SELECT * FROM Words WHERE ID = ?", [](const RowReader &) {}); }),
                 "Too few parameters. Expected 1.");
    }

    // A snapshot is a copy: rows changed after it opened do not show.
    void snapshotKeepsItsRows()
    {
        auto db = Database::open(m_env->makeDatabase());
        addLanguage(*db, "German");
        auto rs = db->OpenRecordset("Languages", Db::dbOpenSnapshot);
        db->Execute("DELETE FROM Languages", Db::dbFailOnError);
        QCOMPARE(rs->Field("Language").toString(), "German");
        QCOMPARE(db->OpenRecordset("Languages", Db::dbOpenSnapshot)->RecordCount(), 0);
    }

    void addNewGivesTheNewID()
    {
        auto db = Database::open(m_env->makeDatabase());
        addLanguage(*db, "French");
        // The query matches nothing, since only French is stored, but the empty dynaset can still
        // take a new row. This is the look-up-then-add pattern: search for the name and call
        // AddNew when EOF is set.
        auto rs = db->OpenRecordset("SELECT ID, Language FROM Languages WHERE Language = ?", Db::dbOpenDynaset,
                                    {QString("Italian")});
        QVERIFY(rs->EOF_());
        rs->AddNew();
        QCOMPARE(rs->EditMode(), int(Db::dbEditAdd));
        rs->SetField("language", "Italian");
        rs->Update();
        QCOMPARE(rs->EditMode(), int(Db::dbEditNone));
        // After Update the new row belongs to the recordset although the query was not run again,
        // and its ID, given by the database, can be read at once.
        rs->MoveLast();
        const QVariant id = rs->Field("ID");
        QVERIFY(id.toInt() > 0);
        QCOMPARE(rs->Field("Language").toString(), "Italian");
        auto check =
            db->OpenRecordset("SELECT Language FROM Languages WHERE ID = " + id.toString(), Db::dbOpenSnapshot);
        QCOMPARE(check->Field("Language").toString(), "Italian");
    }

    // A SELECT that names no ID still writes back to its own row.
    void editWithoutTheKeyInTheSelect()
    {
        auto db = Database::open(m_env->makeDatabase());
        const qint32 german = addLanguage(*db, "German");
        const qint32 french = addLanguage(*db, "French");
        const qint32 first = addCategory(*db, "Lesson 1", german);
        const qint32 second = addCategory(*db, "Lesson 2", german);
        // The leading and doubled spaces are part of the test: they must not keep the recordset
        // from recognising a single table it can write to.
        auto rs = db->OpenRecordset(
            " SELECT Category, Language  FROM Categories  WHERE ID = " + QString::number(second), Db::dbOpenDynaset);
        rs->Edit();
        QCOMPARE(rs->EditMode(), int(Db::dbEditInProgress));
        rs->SetField("category", "Lesson two");
        rs->SetField("Language", french);
        // During an edit, Field gives the pending value, before anything has reached the file.
        // After Update it gives the same value as the stored one.
        QCOMPARE(rs->Field("Category").toString(), "Lesson two");
        rs->Update();
        QCOMPARE(rs->Field("Category").toString(), "Lesson two");
        auto all = db->OpenRecordset("SELECT ID, Category, Language FROM Categories ORDER BY ID", Db::dbOpenSnapshot);
        // Both categories started out under German, so the untouched first row shows that the
        // update was limited to the row selected by `second`.
        QCOMPARE(all->Field("ID").toInt(), first);
        QCOMPARE(all->Field("Category").toString(), "Lesson 1");
        QCOMPARE(all->Field("Language").toInt(), german);
        all->MoveNext();
        QCOMPARE(all->Field("Category").toString(), "Lesson two");
        QCOMPARE(all->Field("Language").toInt(), french);
    }

    void changesNeedAnUpdatableRecordset()
    {
        auto db = Database::open(m_env->makeDatabase());
        const qint32 german = addLanguage(*db, "German");
        addCategory(*db, "Lesson 1", german);
        const QString readOnly = "Cannot update. Database or object is read-only.";
        auto snapshot = db->OpenRecordset("Languages", Db::dbOpenSnapshot);
        QCOMPARE(failureOf([&] { snapshot->AddNew(); }), readOnly);
        QCOMPARE(failureOf([&] { snapshot->Edit(); }), readOnly);
        // Asking for a dynaset is not enough: the rows of a join do not belong to one table, so
        // Edit is refused just as on a snapshot.
        auto join = db->OpenRecordset("SELECT Categories.ID, Languages.Language FROM Categories INNER JOIN Languages "
                                      "ON Categories.Language = Languages.ID",
                                      Db::dbOpenDynaset);
        QCOMPARE(failureOf([&] { join->Edit(); }), readOnly);
        auto dynaset = db->OpenRecordset("Languages", Db::dbOpenDynaset);
        const QString noEdit = "Update or CancelUpdate without AddNew or Edit.";
        QCOMPARE(failureOf([&] { dynaset->SetField("Language", "x"); }), noEdit);
        QCOMPARE(failureOf([&] { dynaset->Update(); }), noEdit);
        // Moving away drops the change.
        dynaset->Edit();
        dynaset->SetField("Language", "Dutch");
        dynaset->MoveFirst();
        QCOMPARE(failureOf([&] { dynaset->Update(); }), noEdit);
        // Reads through a fresh snapshot, so the answer comes from the file and not from the
        // dynaset's own copy of the row.
        QCOMPARE(db->OpenRecordset("Languages", Db::dbOpenSnapshot)->Field("Language").toString(), "German");
    }

    void closedObjectsFail()
    {
        auto db = Database::open(m_env->makeDatabase());
        addLanguage(*db, "German");
        auto rs = db->OpenRecordset("Languages", Db::dbOpenDynaset);
        db->Close();
        QVERIFY(!db->isOpen());
        QVERIFY(!failureOf([&] { db->Execute("DELETE FROM Words"); }).isEmpty());
        // The rows were loaded before the database closed, so Edit and SetField still work in
        // memory. Update is the first step that needs the connection, and it is the one that must
        // fail.
        rs->Edit();
        rs->SetField("Language", "Dutch");
        QVERIFY(!failureOf([&] { rs->Update(); }).isEmpty());
        rs->Close();
        QVERIFY(!failureOf([&] { rs->EOF_(); }).isEmpty());
    }

    // The program's own comparisons, named in its statements: the lookup
    // ignores case, for umlauts too, but an umlaut is not its base letter;
    // a word list sorts as a dictionary does.
    void textComparison()
    {
        auto db = Database::open(m_env->makeDatabase());
        addLanguage(*db, QString::fromUtf8("Ägyptisch"));
        const QString lookup = "SELECT ID, Language FROM Languages WHERE Language = ? COLLATE CASEBLIND";
        auto found = db->OpenRecordset(lookup, Db::dbOpenDynaset, {QString::fromUtf8("äGYPTISCH")});
        QCOMPARE(found->RecordCount(), 1);
        // This is A followed by a combining diaeresis, while the stored name has the single
        // character Ä. The two are the same text in Unicode and have to match, whereas the plain A
        // further down must not.
        auto decomposed = db->OpenRecordset(lookup, Db::dbOpenDynaset, {QString::fromUtf8("A\u0308gyptisch")});
        QCOMPARE(decomposed->RecordCount(), 1);
        auto notFound = db->OpenRecordset(lookup, Db::dbOpenDynaset, {QString("Agyptisch")});
        QCOMPARE(notFound->RecordCount(), 0);

        const qint32 category = addCategory(*db, "Fruit", 1);
        for (const char *word : {"zebra", "Banana", "\xc3\x84pfel", "apple", "Apfel"})
            addWord(*db, category, QString::fromUtf8(word), QVariant(), "x");
        // Compared byte by byte the order would be Apfel, Banana, apple, zebra, Äpfel: capitals
        // first and the umlaut last. In dictionary order Äpfel stands beside Apfel, and both
        // precede apple because f comes before p.
        auto sorted =
            db->OpenRecordset("SELECT * FROM Words ORDER BY WordEnglish COLLATE DICTIONARY", Db::dbOpenSnapshot);
        QStringList order;
        for (; !sorted->EOF_(); sorted->MoveNext())
            order << sorted->Field("WordEnglish").toString();
        QCOMPARE(order, QStringList({"Apfel", QString::fromUtf8("Äpfel"), "apple", "Banana", "zebra"}));
    }

    // SQLite would open a file it may not write read-only, without a word,
    // and the first save would fail.
    void readOnlyFileIsAFailedOpen()
    {
        const QString path = m_env->makeDatabase();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Must be a named object so that it lasts until the end of the function; a temporary would
        // give the rights back before the open. It acts on the calling thread, which is also the
        // one that opens the file.
        const PermissionBitsApply asAnyUser;
        const QString message = failureOf([&] { Database::open(path); });
        QVERIFY2(message.contains(QStringLiteral("is read-only")), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    }

    // Another program holding the file: a statement waits a short while,
    // shown, then fails with SQLite's message; a Retry waits afresh.
    void lockedFileFailsAfterAShortWait()
    {
        const QString path = m_env->makeDatabase();
        // Both connections are opened before the lock is taken. Opening checks the tables and so
        // reads the file, and a later open could fail there instead of at the insert under test.
        auto holder = Database::open(path);
        auto db = Database::open(path);
        int waits = 0;
        Database::setLockWaitNotifier([&] { ++waits; });
        holder->Execute("BEGIN EXCLUSIVE");
        QCOMPARE(failureOf([&] { addLanguage(*db, "German"); }), QStringLiteral("database is locked"));
        // The notifier is called once for a statement that has to wait, however long the wait
        // takes: 1 after the first attempt and 2 after the second.
        QCOMPARE(waits, 1);
        QCOMPARE(failureOf([&] { addLanguage(*db, "German"); }), QStringLiteral("database is locked"));
        QCOMPARE(waits, 2);
        holder->Execute("COMMIT");
        QCOMPARE(failureOf([&] { addLanguage(*db, "German"); }), QString());
        // The notifier is set on the class, not on one connection, and the lambda refers to the
        // local `waits`, so it is taken out before that variable goes.
        Database::setLockWaitNotifier({});
    }

    // Another SQLite tool indexes the text columns with SQLite's own NOCASE;
    // rows the program writes afterwards must go into those indexes in the
    // same order, or the file is corrupt for every reader.
    void indexesOfOtherToolsStayConsistent()
    {
        const QString path = m_env->makeDatabase();
        // Three of these name no collation and so follow the one declared for the column; the last
        // spells out NOCASE. The unique index also means that the language names added below have
        // to differ.
        const QStringList indexes = {"CREATE INDEX ToolWordsEnglish ON Words (WordEnglish)",
                                     "CREATE INDEX ToolWordsForeign ON Words (Category, WordForeign)",
                                     "CREATE UNIQUE INDEX ToolLanguages ON Languages (Language)",
                                     "CREATE INDEX ToolCategories ON Categories (Category COLLATE NOCASE)"};
        // Runs `work` on a plain SQLite connection without the program's own set-up. The inner
        // block ends the query and the handle before removeDatabase. A failing check inside leaves
        // only the lambda, though the test is still marked as failed.
        const auto otherTool = [&](const std::function<void(QSqlQuery &)> &work) {
            {
                QSqlDatabase tool = QSqlDatabase::addDatabase("QSQLITE", "tool");
                tool.setDatabaseName(path);
                QVERIFY(tool.open());
                QSqlQuery query(tool);
                work(query);
            }
            QSqlDatabase::removeDatabase("tool");
        };
        // Chosen to expose a different ordering. NOCASE folds ASCII letters to lower case, so '_'
        // (95) sorts before 'z' (122); folding to upper case would put it after 'Z' (90). Letters
        // such as Ä and é are not folded by NOCASE at all.
        const QStringList words = {"zebra", "Banana", QString::fromUtf8("Äpfel"), "apple", QString::fromUtf8("Ärger"),
                                   QString::fromUtf8("éclair"), "Eagle", QString::fromUtf8("ζώο"), "[bracket]", "_"};
        otherTool([&](QSqlQuery &query) {
            QVERIFY(query.exec("INSERT INTO Languages (Language) VALUES ('German')"));
            QVERIFY(query.exec("INSERT INTO Categories (Category, Language) VALUES ('Tool', 1)"));
            for (const QString &word : words) {
                query.prepare("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (1, ?, ?)");
                query.addBindValue(word);
                query.addBindValue(word.toUpper());
                QVERIFY(query.exec());
            }
            for (const QString &index : indexes)
                QVERIFY2(query.exec(index), qPrintable(query.lastError().text()));
        });

        {
            auto db = Database::open(path);
            addLanguage(*db, QString::fromUtf8("Ägyptisch"));
            addLanguage(*db, "_French");
            const qint32 category = addCategory(*db, QString::fromUtf8("Übungen"), 1);
            addCategory(*db, "[Extra]", 1);
            for (const QString &word : words)
                addWord(*db, category, word.toUpper() + "x", QVariant(), word + "y");
            // Category 1 is the tool's, so this changes rows the tool wrote: zebra, whose foreign
            // word is ZEBRA, becomes ZEBRAz. Changing an indexed column removes the old entry and
            // inserts a new one, so the program must find the old place as well as the new.
            db->Execute("UPDATE Words SET WordEnglish = WordForeign || 'z' WHERE Category = 1");
            // The program's lookups use the index's column and still find
            // what they always found.
            auto found = db->OpenRecordset(Statements::findLanguage(QString::fromUtf8("äGYPTISCH")).text,
                                           Db::dbOpenSnapshot, {QString::fromUtf8("äGYPTISCH")});
            // SQLite's NOCASE keeps Ä and ä apart and would miss this row, so the lookup still has
            // to apply the program's own comparison.
            QCOMPARE(found->RecordCount(), 1);
        }

        otherTool([&](QSqlQuery &query) {
            // The check runs under SQLite's own NOCASE, the order other readers rely on. It
            // returns a single row "ok" when tables and indexes agree, and otherwise a row for
            // each problem, which the comparison then prints.
            QVERIFY(query.exec("PRAGMA integrity_check"));
            QStringList report;
            while (query.next())
                report << query.value(0).toString();
            QCOMPARE(report, QStringList{"ok"});
            // And the tool's own NOCASE lookups through its index work.
            QVERIFY(query.exec("SELECT count(*) FROM Words INDEXED BY ToolWordsEnglish WHERE WordEnglish = 'ZEBRAX'"));
            QVERIFY(query.next());
            // INDEXED BY makes the statement fail if it cannot use that index. The one match is
            // ZEBRAx, added by the program; the tool's own row now reads ZEBRAz.
            QCOMPARE(query.value(0).toInt(), 1);
        });
    }

    // A second program on the same file waits for a writer instead of
    // failing at once.
    void secondConnectionWaitsForAWriter()
    {
        const QString path = m_env->makeDatabase();
        auto writer = Database::open(path);
        // The lock is taken before the reader starts, and the language is inserted inside the
        // transaction. The reader can count 1 only if it waited for the commit.
        writer->Execute("BEGIN EXCLUSIVE");
        addLanguage(*writer, "German");

        QString failure;
        // -1 stands for "not read", so it cannot be confused with an empty table.
        int languages = -1;
        QThread *reader = QThread::create([&] {
            // An exception leaving the thread's function would end the whole process, so the
            // message is carried out and compared in the main thread.
            try {
                auto db = Database::open(path);
                languages = db->OpenRecordset("Languages", Db::dbOpenSnapshot)->RecordCount();
            } catch (const Failure &f) {
                failure = f.message();
            }
        });
        reader->start();
        // Gives the reader time to run into the lock. On a slow machine it may start after the
        // commit; the test then still passes, but without having exercised the wait.
        QThread::msleep(300);
        writer->Execute("COMMIT");
        // The join comes before `failure` and `languages` are read, so they need no mutex. The
        // limit turns a reader that never finishes into a failed test.
        QVERIFY(reader->wait(60000));
        delete reader;
        QCOMPARE(failure, QString());
        QCOMPARE(languages, 1);
    }

    void manyRowsThroughASnapshot()
    {
        auto db = Database::open(m_env->makeDatabase());
        const qint32 category = addCategory(*db, "Big", addLanguage(*db, "German"));
        // One statement for the hundred thousand rows, in order: a statement
        // each cost more than the test itself.
        db->Execute("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) "
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                    "SELECT ?, 'word ' || i, CASE WHEN i % 2 THEN NULL ELSE 'das' END, 'Wort ' || i FROM n ORDER BY i",
                    0, {category});
        // The false 1=0 leaves the category as the only condition that selects rows, so the result
        // is the hundred thousand just inserted.
        auto rs = db->OpenRecordset(" SELECT * FROM Words  WHERE 1=0  OR Category = " + QString::number(category),
                                    Db::dbOpenSnapshot);
        QCOMPARE(rs->RecordCount(), 100000);
        int rows = 0;
        int nullArticles = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            nullArticles += rs->Field("Article").isNull();
            ++rows;
        }
        QCOMPARE(rows, 100000);
        // The numbers run from 0 to 99999 and the odd ones get NULL as their article, which is
        // exactly half of them.
        QCOMPARE(nullArticles, 50000);
        rs->MoveLast();
        QCOMPARE(rs->Field("WordForeign").toString(), "Wort 99999");
    }

private:
    // Optional so that init can build a new environment and cleanup can destroy it, although the
    // test object itself lives through the whole run.
    std::optional<TestEnvironment> m_env;
};

// Registers the class under this file's base name, tst_database, which is the first argument that
// selects it. A QCoreApplication is enough, as nothing here opens a window. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
VELKO_TEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
