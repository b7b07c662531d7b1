/*
 * Runs a DataSource and its WordsModel against real SQLite files and checks what the grid would
 * see: opening, failing, reading by pieces, switching categories and saving edits. The usual path
 * is to fill a file through Database, name it and a record source on a DataSource, call Refresh,
 * then look at the model. A record source takes effect only with that Refresh, and the tests treat
 * the model's row count as the rows shown so far, not the rows that exist. Locks and saved changes
 * are checked from a second connection, because the reading connection could not notice a lock of
 * its own. Tests share nothing but the environment, which is built anew for each run.
 */
#include "common/TestEnvironment.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/WordOrder.h"
#include "common/TestMain.h"
#include "Queries.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <optional>

#include <sqlite3.h>

namespace {

// Sees only the rows the model has already shown, since rowCount() leaves out rows still to be
// fetched. A caller that wants a whole large category must call fetchMore until canFetchMore() is
// false first. A null value comes out as an empty string, so nulls have to be checked on the index
// itself.
QStringList columnOf(QAbstractItemModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values;
}

// The words of `recordSource` in `path`, as the grid loads them.
WordsModel &showWords(DataSource &datWords, const QString &path, const QString &recordSource)
{
    // Both settings must be in place before Refresh, which opens the file and runs the record
    // source. The result is dereferenced, so this helper is for files that open; the failure tests
    // call Refresh themselves. The model belongs to datWords and must not be used after it.
    datWords.setDatabaseName(path);
    datWords.setRecordSource(recordSource);
    datWords.Refresh();
    return *datWords.model();
}

// A database whose one category holds `words` words, "word 0000" on.
QString makeBigCategory(TestEnvironment &env, int words)
{
    const QString path = env.makeDatabase();
    auto db = Database::open(path);
    const qint32 lesson = addCategory(*db, "Big", addLanguage(*db, "German"));
    // One transaction around the loop, because SQLite would otherwise commit each insert to disk
    // on its own, which is slow for thousands of rows.
    db->Execute("BEGIN");
    // The foreign words count down while the English ones count up: with 3000 words, "word 0000"
    // pairs with "Wort 3000" and "word 2999" with "Wort 0001". Sorting by the foreign word thus
    // gives the exact reverse of the English order, so a mixed up sort shows. The zero padding
    // makes text order agree with number order.
    for (int i = 0; i < words; ++i)
        addWord(*db, lesson, QString("word %1").arg(i, 4, 10, QLatin1Char('0')), QVariant(),
                QString("Wort %1").arg(words - i, 4, 10, QLatin1Char('0')));
    db->Execute("COMMIT");
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the slots ending in
// _data. Those fill the table for the test of the same name, which then runs once per row.
class tst_DataSource : public QObject
{
    Q_OBJECT

private slots:
    // Called before each test and each data row, with cleanup() after it, so databases start out
    // empty. Several tests depend on that when they name the first category added as "1".
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void refreshOpensTheNamedFile()
    {
        const QString path = m_env->makeDatabase();
        {
            auto db = Database::open(path);
            const qint32 lesson = addCategory(*db, "Lesson", addLanguage(*db, "German"));
            addWord(*db, lesson, "dog", "der", "Hund");
            addWord(*db, lesson, "cat", QVariant(), "Katze");
        }
        // Before the first Refresh there is neither a database nor a model, so both pointers must
        // be checked or a Refresh done before they are used.
        DataSource datWords;
        QVERIFY(datWords.database() == nullptr);
        QVERIFY(datWords.model() == nullptr);
        // The bare name has to lead to the file made above, and DatabaseName() must still return
        // it as it was set, not as a resolved path. No record source is set yet: Refresh opens the
        // file even so.
        datWords.setDatabaseName("vkVocabulary.mdb");
        QCOMPARE(datWords.DatabaseName(), "vkVocabulary.mdb");
        datWords.Refresh();
        QVERIFY(datWords.database() != nullptr);
        QVERIFY(datWords.database()->isOpen());
        QCOMPARE(datWords.sharedDatabase().get(), datWords.database());
        QCOMPARE(datWords.DatabaseName(), "vkVocabulary.mdb");

        datWords.setRecordSource(Statements::wordsOfCategory("1", 0));
        datWords.Refresh();
        WordsModel &model = *datWords.model();
        // Watches the model's signals and structure for as long as it lives and reports a breach
        // as a test failure. It is attached before the second Refresh, so that the change of rows
        // there is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int english = model.fieldIndex("WordEnglish");
        // Sort order 0 goes by the English word, giving cat, dog. Order 1 below goes by the
        // foreign word, and Hund comes before Katze, giving dog, cat.
        QCOMPARE(columnOf(model, english), QStringList({"cat", "dog"}));
        // Row 0 is "cat", which was added without an article: it must read as null and not as
        // empty text, a difference columnOf would hide.
        QVERIFY(model.index(0, model.fieldIndex("Article")).data().isNull());

        // The same file stays open; the record source runs again.
        Database *opened = datWords.database();
        datWords.setRecordSource(Statements::wordsOfCategory("1", 1));
        datWords.Refresh();
        // Comparing the pointers shows that the file was not opened a second time, which would
        // have given up the connection others may share through sharedDatabase().
        QCOMPARE(datWords.database(), opened);
        QCOMPARE(columnOf(*datWords.model(), english), QStringList({"dog", "cat"}));
    }

    void refreshFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Empty content means that no file is written at all, so this row tests a missing file and
        // not an empty one.
        QTest::addRow("missing file") << QByteArray() << "Could not find file";
        QTest::addRow("not a database") << QByteArray("just text, no database at all") << "file is not a database";
    }

    void refreshFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!content.isEmpty()) {
            // The QFile closes at the end of this block, which flushes the text to disk before
            // Refresh tries to open it.
            QFile file(m_env->path("vkVocabulary.mdb"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        DataSource datWords;
        datWords.setDatabaseName(m_env->path("vkVocabulary.mdb"));
        datWords.setRecordSource(Statements::startupWords());
        const QString failure = failureOf([&] { datWords.Refresh(); });
        QVERIFY2(failure.contains(message), qPrintable(failure));
        QVERIFY(datWords.database() == nullptr);
        // A failed Refresh must leave the disk as it was. SQLite by default creates a file that is
        // missing, which would turn a mistyped name into a new, empty database; a file that is no
        // database must not be removed either.
        QCOMPARE(QFile::exists(m_env->path("vkVocabulary.mdb")), !content.isEmpty());
    }

    void badRecordSourceFailsWithTheEnginesMessage()
    {
        DataSource datWords;
        datWords.setDatabaseName(m_env->makeDatabase());
        datWords.setRecordSource("SELECT * FROM Wordz");
        // Only Refresh is wrapped here, since setting the record source runs nothing. The text is
        // compared whole, so nothing may be put around the engine's message.
        QCOMPARE(failureOf([&] { datWords.Refresh(); }), "no such table: Wordz");
    }

    void anotherFileGivesANewModel()
    {
        DataSource datWords;
        QSignalSpy changed(&datWords, &DataSource::modelChanged);
        datWords.setDatabaseName(m_env->makeDatabase("one.mdb"));
        datWords.Refresh();
        // The first file announces its model even without a record source. Opening the second file
        // must add exactly one more signal, carrying the model that model() then returns, so that
        // a view connected to it can follow.
        QCOMPARE(changed.size(), 1);
        const QString second = m_env->makeDatabase("two.mdb");
        {
            auto db = Database::open(second);
            addWord(*db, addCategory(*db, "Lesson", addLanguage(*db, "German")), "owl", QVariant(), "Eule");
        }
        datWords.setDatabaseName(second);
        datWords.setRecordSource(Statements::startupWords());
        datWords.Refresh();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().first().value<WordsModel *>(), datWords.model());
        QCOMPARE(datWords.database()->fileName(), QFileInfo(second).absoluteFilePath());
        QCOMPARE(datWords.model()->rowCount(), 1);
    }

    // Rows are read as the view asks for them, not all at once.
    void largeCategoryLoadsLazily()
    {
        const QString path = m_env->makeDatabase();
        {
            auto db = Database::open(path);
            // The recursive part starts at 0 and stops once i reaches 99999, giving 100000 rows
            // from "word 000000" to "word 099999". The lesson's ID is bound to the question mark.
            const qint32 lesson = addCategory(*db, "Big", addLanguage(*db, "German"));
            // One statement for the hundred thousand rows, in order: a
            // statement each cost more than the test itself.
            db->Execute("INSERT INTO Words (Category, WordEnglish, WordForeign) "
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                        "SELECT ?, printf('word %06d', i), 'x' FROM n ORDER BY i",
                        0, {lesson});
        }
        DataSource datWords;
        WordsModel &model = showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        // Some rows must be there at once for the view to draw, but not all of them, and the model
        // has to say that more can be had.
        QVERIFY(model.rowCount() > 0);
        QVERIFY(model.rowCount() < 100000);
        QVERIFY(model.canFetchMore());
        QCOMPARE(model.index(0, model.fieldIndex("WordEnglish")).data().toString(), "word 000000");

        // Read whole, every row is there in order.
        model.readToEnd();
        // readToEnd() takes the rows in without showing them: canFetchMore() is still true
        // afterwards, and fetchMore() is what raises rowCount(). Code that needs the rows visible
        // has to do both.
        QVERIFY(model.canFetchMore());
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), 100000);
        const int english = model.fieldIndex("WordEnglish");
        // Each word holds its own number, so row 256 must read "word 000256". A row lost or
        // repeated anywhere before a sampled row would shift its text and be noticed there.
        for (const int row : {255, 256, 4095, 50000, 99999})
            QCOMPARE(model.index(row, english).data().toString(), QString("word %1").arg(row, 6, 10, QLatin1Char('0')));
    }

    // Left alone a moment, the rest of a category is read in the pauses and
    // shown, so a scroll bar spans every word; the statement ends, and with
    // it the file's lock.
    void pausesReadTheRestIntoView()
    {
        const QString path = makeBigCategory(*m_env, 5000);
        DataSource datWords;
        WordsModel &model = showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Holds only because no event loop has run since Refresh. The wait on the next line runs
        // one, and the model fills up in it without a single fetchMore() from the test, within ten
        // seconds at most.
        QVERIFY(model.rowCount() < 5000);
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 5000, 10000);
        QVERIFY(!model.canFetchMore());
        QCOMPARE(model.index(4999, model.fieldIndex("WordEnglish")).data().toString(), "word 4999");

        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(path);
        // With no busy timeout, BEGIN EXCLUSIVE fails at once if the model's statement still holds
        // its read lock, instead of waiting for the lock to go away and hiding the problem.
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QVERIFY(other.open());
        QSqlQuery write(other);
        QVERIFY(write.exec("BEGIN EXCLUSIVE") && write.exec("COMMIT"));
        // The query and the QSqlDatabase handle must be let go before removeDatabase(), or Qt
        // warns that the connection is still in use.
        write = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
    }

    // The file closed while a category is read part way: its statement
    // ends with the connection, and the rows read so far stay.
    void closingTheFileEndsTheReading()
    {
        const QString path = makeBigCategory(*m_env, 2000);
        DataSource datWords;
        WordsModel &model = showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        // Taken before the close: the number of rows that must remain, neither dropped with the
        // connection nor added to by later fetches.
        const int shown = model.rowCount();
        QVERIFY(model.canFetchMore());
        datWords.database()->Close();
        // The false stops QSqlDatabase::database() from opening the connection on lookup, as it
        // does by default; the check would otherwise reopen what Close() had just closed.
        QVERIFY(!QSqlDatabase::database(datWords.database()->connection().connectionName(), false).isOpen());
        // A view may go on asking after the close. The loop ends only if the model then reports
        // that nothing more can be fetched, so a model that kept promising rows would hang here.
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), shown);
        QCOMPARE(model.index(0, model.fieldIndex("WordEnglish")).data().toString(), "word 0000");
    }

    // Another category shown while the first is only partly read: the first
    // one's statement must end with the switch, or its lock would keep
    // another program from saving until the old rows are freed.
    void switchingCategoriesGivesTheLockBack()
    {
        const QString path = m_env->makeDatabase();
        {
            auto db = Database::open(path);
            const qint64 german = addLanguage(*db, "German");
            const qint64 big = addCategory(*db, "Big", german);
            // Left without words, so that after the switch any row still on show must have come
            // from "Big".
            addCategory(*db, "Small", german);
            db->Execute("BEGIN");
            for (int i = 0; i < 5000; ++i)
                addWord(*db, big, QString("word %1").arg(i), QVariant(), "x");
            db->Execute("COMMIT");
        }
        DataSource datWords;
        showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        QVERIFY(datWords.model()->canFetchMore());
        datWords.setRecordSource(Statements::wordsOfCategory("2", 0));
        datWords.Refresh();

        // Kept outside the block so that the query and the handle are gone before
        // removeDatabase(), and checked only after it, because a failing QVERIFY returns at once
        // and would leave the connection registered.
        bool saved = false;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(path);
            other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
            QVERIFY(other.open());
            QSqlQuery write(other);
            saved = write.exec("BEGIN EXCLUSIVE") && write.exec("COMMIT");
        }
        QSqlDatabase::removeDatabase("other");
        QVERIFY(saved);
        QCOMPARE(datWords.model()->rowCount(), 0);
    }

    // The rows of the category shown before give way to the new ones, also
    // when the same category is shown again.
    void rowsShownBeforeGoWithoutTheRowsOnShow()
    {
        const QString path = m_env->makeDatabase();
        {
            auto db = Database::open(path);
            const qint64 german = addLanguage(*db, "German");
            const qint64 first = addCategory(*db, "First", german);
            const qint64 second = addCategory(*db, "Second", german);
            db->Execute("BEGIN");
            // The two categories are filled in turn, so their rows alternate in the table. Only
            // the second has articles, which lets the count of "der" below tell whether an article
            // was left over from the first.
            for (int i = 0; i < 3000; ++i) {
                addWord(*db, first, QString("first %1").arg(i, 4, 10, QLatin1Char('0')), QVariant(), "x");
                addWord(*db, second, QString("second %1").arg(i, 4, 10, QLatin1Char('0')), "der", "y");
            }
            db->Execute("COMMIT");
        }
        DataSource datWords;
        showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        // The first category is read whole but not all shown, so the switch has to discard rows
        // that are waiting as well as those on show.
        datWords.model()->readToEnd();
        // The first pass replaces "First" by "Second"; the second pass runs "Second" over itself.
        // Both must end at 3000 rows, where rows kept from before would give more.
        for (int showing = 0; showing < 2; ++showing) {
            datWords.setRecordSource(Statements::wordsOfCategory("2", 0));
            datWords.Refresh();
            WordsModel &model = *datWords.model();
            model.readToEnd();
            while (model.canFetchMore())
                model.fetchMore(QModelIndex());
            const QStringList english = columnOf(model, model.fieldIndex("WordEnglish"));
            QCOMPARE(english.size(), 3000);
            QCOMPARE(english.first(), "second 0000");
            QCOMPARE(english.last(), "second 2999");
            QCOMPARE(columnOf(model, model.fieldIndex("Article")).count("der"), 3000);
        }
    }

    // A saved grid row is read back through the record source narrowed to
    // that row; an added row gets its ID from the table and comes last.
    void gridEditsAreSaved()
    {
        const QString path = m_env->makeDatabase();
        qint32 lesson = 0;
        {
            auto db = Database::open(path);
            lesson = addCategory(*db, "Lesson", addLanguage(*db, "German"));
            addWord(*db, lesson, "dog", "der", "Hund");
        }
        DataSource datWords;
        WordsModel &model = showWords(datWords, path, Statements::wordsOfCategory(QString::number(lesson), 0));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int columns = model.columnCount();
        const int id = model.fieldIndex("ID");
        const int category = model.fieldIndex("Category");
        const int english = model.fieldIndex("WordEnglish");
        const int foreign = model.fieldIndex("WordForeign");

        // The two vectors run in parallel, one entry per column of the model. A column is written
        // only if its flag in changed is set; its entry in values is otherwise ignored, which is
        // why "dog" survives below although its value here is null.
        QVector<QVariant> values(columns);
        QVector<bool> changed(columns, false);
        values[foreign] = QString::fromUtf8("Hündchen");
        changed[foreign] = true;
        QVERIFY2(model.updateWord(0, values, changed), qPrintable(model.lastError()));
        QCOMPARE(model.index(0, foreign).data().toString(), QString::fromUtf8("Hündchen"));
        QCOMPARE(model.index(0, english).data().toString(), "dog");

        // Both vectors are reused and must be cleared together, or the flag and text of the
        // earlier edit would go into the new word.
        values.fill(QVariant());
        changed.fill(false);
        values[category] = lesson;
        values[english] = "cat";
        values[foreign] = "Katze";
        changed[category] = changed[english] = changed[foreign] = true;
        QVERIFY2(model.insertWord(values, changed), qPrintable(model.lastError()));
        // The new word goes to row 1 although "cat" sorts before "dog": the order is not applied
        // again until the next select, so the row does not jump away from under the user.
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.index(1, id).data().toInt() > 0);
        QCOMPARE(model.index(1, english).data().toString(), "cat");
        QVERIFY(model.index(1, model.fieldIndex("Article")).data().isNull());

        // Reads the table itself, past the model, to show that the edits reached the database. In
        // order of ID, the word added first comes first, so the changed "dog" row precedes "cat".
        auto rs = datWords.database()->OpenRecordset("SELECT * FROM Words ORDER BY ID", Db::dbOpenSnapshot);
        QCOMPARE(rs->Field("WordForeign").toString(), QString::fromUtf8("Hündchen"));
        rs->MoveNext();
        QCOMPARE(rs->Field("ID"), model.index(1, id).data().toInt());
        QCOMPARE(rs->Field("WordEnglish").toString(), "cat");

        // Deleted, the row stays as an empty row until the next select.
        QVERIFY2(model.deleteWord(0), qPrintable(model.lastError()));
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.index(0, english).data().isNull());
        // The empty row still has a row number, so a grid can try to save into it. That must fail
        // with a reason in lastError(), not quietly succeed without changing a word.
        QVERIFY(!model.updateWord(0, values, changed));
        QVERIFY2(model.lastError().contains("no longer in the database"), qPrintable(model.lastError()));
        QVERIFY(model.select());
        QCOMPARE(columnOf(model, english), QStringList({"cat"}));
    }

    // A word saved or deleted while the rest of its category is still
    // unread: the change is in the file at once, for other programs too,
    // and reading on neither loses a row nor shows one twice, in every order
    // the grid reads in.  A word added then comes after the last row, once,
    // wherever the statement's order puts it: among the rows not yet read
    // when sorted by its text or its ID, before the first by an empty key.
    void changesWhileRowsRemainUnread_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("adding");
        // Five ways of reading, each without and with an added word, make ten rows. Sort order 2,
        // unsorted, has no variant by key.
        for (const bool adding : {false, true}) {
            const char *added = adding ? ", a word added" : "";
            QTest::addRow("English, by key%s", added) << 0 << true << adding;
            QTest::addRow("foreign, by key%s", added) << 1 << true << adding;
            QTest::addRow("English, sorted%s", added) << 0 << false << adding;
            QTest::addRow("foreign, sorted%s", added) << 1 << false << adding;
            QTest::addRow("unsorted%s", added) << 2 << false << adding;
        }
    }

    void changesWhileRowsRemainUnread()
    {
        QFETCH(int, sortOrder);
        QFETCH(bool, byKey);
        QFETCH(bool, adding);
        const int words = 3000;
        const QString path = makeBigCategory(*m_env, words);
        DataSource datWords;
        datWords.setDatabaseName(path);
        // This first Refresh only opens the file: database() is null before it, and
        // WordOrder::update() needs the open database before the statement that sorts by key is
        // run.
        datWords.Refresh();
        if (byKey)
            QVERIFY(WordOrder::update(*datWords.database()));
        datWords.setRecordSource(byKey ? Statements::wordsOfCategoryByKey("1", sortOrder)
                                       : Statements::wordsOfCategory("1", sortOrder));
        datWords.Refresh();
        WordsModel &model = *datWords.model();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The test means nothing if the category is already read whole, so it makes sure that rows
        // remain before the edits, and again after them.
        QVERIFY(model.canFetchMore());
        const int english = model.fieldIndex("WordEnglish");
        const int foreign = model.fieldIndex("WordForeign");

        QVector<QVariant> values(model.columnCount());
        QVector<bool> changed(model.columnCount(), false);
        // Both new texts sort before all the others, so the saved row's place in the sort order
        // moves from sixth to first while reading is under way. By English it was "word 0005"; by
        // foreign word it was "Wort 0006", which is "word 2994".
        values[english] = "changed";
        values[foreign] = "geändert";
        changed[english] = changed[foreign] = true;
        const QString changedId = model.index(5, model.fieldIndex("ID")).data().toString();
        QVERIFY2(model.updateWord(5, values, changed), qPrintable(model.lastError()));
        // Read before the delete, since the row is empty afterwards and its ID can no longer be
        // had from the model.
        const QString deletedId = model.index(6, model.fieldIndex("ID")).data().toString();
        QVERIFY2(model.deleteWord(6), qPrintable(model.lastError()));
        QVERIFY(model.canFetchMore());

        {
            // A plain SQLite handle, apart from Qt and the application's connection, stands in for
            // another program. It sees only what has been committed, so an edit held back until
            // the reading ends would fail the checks below.
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr),
                     SQLITE_OK);
            // Gives the first column of the first row as text, or an empty string when there is no
            // row. SQL that does not compile ends the same way, since SQLite answers a step on a
            // null statement with an error code and ignores its finalizing.
            const auto scalar = [other](const QByteArray &sql) {
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(other, sql.constData(), -1, &stmt, nullptr);
                const QString value = sqlite3_step(stmt) == SQLITE_ROW
                                          ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                                          : QString();
                sqlite3_finalize(stmt);
                return value;
            };
            QCOMPARE(scalar("SELECT WordEnglish FROM Words WHERE ID = " + changedId.toUtf8()), "changed");
            QCOMPARE(scalar("SELECT COUNT(*) FROM Words"), QString::number(words - 1));
            sqlite3_close(other);
        }

        QString addedId;
        if (adding) {
            QVERIFY(model.canFetchMore());
            values.fill(QVariant());
            changed.fill(false);
            const int category = model.fieldIndex("Category");
            values[category] = 1;
            values[english] = "word 9999"; // after every other word, English or foreign
            values[foreign] = "Wort 9999";
            changed[category] = changed[english] = changed[foreign] = true;
            QVERIFY2(model.insertWord(values, changed), qPrintable(model.lastError()));
            // Taken from the connection that did the insert, as the last insert ID is kept per
            // connection.
            addedId = QString::number(datWords.database()->lastInsertId());
        }
        while (model.canFetchMore())
            model.fetchMore();
        // The deleted word still counts, as its empty row stays: 3000 rows, or 3001 with the added
        // one, though the file holds one fewer.
        QCOMPARE(model.rowCount(), words + (adding ? 1 : 0));
        if (adding) {
            QCOMPARE(model.index(words, english).data().toString(), "word 9999");
            QCOMPARE(model.index(words, model.fieldIndex("ID")).data().toString(), addedId);
        }
        QCOMPARE(model.index(5, english).data().toString(), "changed");
        QVERIFY(model.index(6, english).data().isNull());
        // A row shown twice would repeat its ID, and a lost one would lower the count checked
        // above. Row 6 is left out because the deleted row has no ID.
        QSet<QString> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString id = model.index(row, model.fieldIndex("ID")).data().toString();
            if (row != 6)
                QVERIFY2(!id.isEmpty() && !ids.contains(id), qPrintable(QString("row %1: %2").arg(row).arg(id)));
            ids.insert(id);
        }
        // Had the reading started over after the delete or gone by outdated rows, the deleted word
        // could turn up again further down.
        QVERIFY(!ids.contains(deletedId));
    }

    // Every kind of value reads back as Qt's SQLite driver gave it, whether
    // read from the file or kept as written.
    void valuesKeepTheirKind_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        // Each of these 70000 characters takes two bytes in UTF-8, 140000 in all, so a mix-up of
        // bytes and characters would cut the text or overrun it.
        const QString longText = QString(70000, QChar(0x00E9));
        // A null still carries a type, here QString, and must stay apart from the empty text in
        // the next row, which is not null.
        QTest::addRow("null") << "NULL" << QVariant(QMetaType::fromType<QString>());
        QTest::addRow("empty text") << "''" << QVariant(QString(""));
        QTest::addRow("text") << "'Hund'" << QVariant(QString("Hund"));
        QTest::addRow("accented text") << QString::fromUtf8("'Mädchen'") << QVariant(QString::fromUtf8("Mädchen"));
        QTest::addRow("long text") << "'" + longText + "'" << QVariant(longText);
        QTest::addRow("small integer") << "42" << QVariant(qlonglong(42));
        QTest::addRow("negative integer") << "-7" << QVariant(qlonglong(-7));
        // This is 2 to the power of 33, which does not fit in 32 bits and would come back as 0 if
        // cut to them.
        QTest::addRow("wide integer") << "8589934592" << QVariant(qlonglong(8589934592LL));
        QTest::addRow("real") << "2.5" << QVariant(2.5);
        // The length is given because the first byte is zero; taken as a C string, the array would
        // be empty.
        QTest::addRow("blob") << "x'00ff10'" << QVariant(QByteArray("\x00\xff\x10", 3));
        QTest::addRow("empty blob") << "x''" << QVariant(QByteArray(""));
    }

    void valuesKeepTheirKind()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const QString path = m_env->makeDatabase();
        {
            auto db = Database::open(path);
            const qint32 lesson = addCategory(*db, "Lesson", addLanguage(*db, "German"));
            // A column of no type, as another tool may add, keeps every kind.
            db->Execute("ALTER TABLE Words ADD COLUMN Extra");
            // The value is written into the SQL as a literal so that SQLite itself decides its
            // kind. Binding it would send it through the driver first.
            db->Execute("INSERT INTO Words (Category, WordEnglish, Extra, WordForeign) VALUES (" +
                        QString::number(lesson) + ", 'a', " + sql + ", 'x')");
        }
        DataSource datWords;
        WordsModel &model = showWords(datWords, path, Statements::wordsOfCategory("1", 0));
        const int extra = model.fieldIndex("Extra");
        // The type is compared first because QVariant treats numbers of different types as equal,
        // so an int 42 would pass for a qlonglong 42. A failed comparison leaves only this lambda,
        // not the test, and the second check still runs.
        const auto check = [&](const QVariant &value) {
            QCOMPARE(value.metaType(), expected.metaType());
            QCOMPARE(value.isNull(), expected.isNull());
            QCOMPARE(value, expected);
        };
        check(model.index(0, extra).data(Qt::EditRole));

        // Written again, with a value of the same kind.
        QVector<QVariant> values(model.columnCount());
        QVector<bool> changed(model.columnCount(), false);
        values[extra] = expected;
        changed[extra] = true;
        QVERIFY2(model.updateWord(0, values, changed), qPrintable(model.lastError()));
        check(model.index(0, extra).data(Qt::EditRole));
    }

private:
    // Optional so that init() can build a new environment and cleanup() destroy it between tests,
    // while the test object itself lives through the whole run.
    std::optional<TestEnvironment> m_env;
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; it has to come after the class.
VELKO_TEST_GUILESS_MAIN(tst_DataSource)
#include "tst_datasource.moc"
