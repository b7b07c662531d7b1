// The grid's rows over the word table: the blank row for a new word, edits
// kept until the row is saved, deletions, and failures of the table.
#include "common/TestEnvironment.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "words/WordRowsModel.h"
#include "common/TestMain.h"
#include "StoredWords.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

namespace {

// A category's words loaded the way the grid loads them, with the rows model
// over them and Qt's model checker watching every change.
struct Fixture
{
    // Seeds the file through a connection of its own, which closes with the inner block, and only
    // then lets source open the same path. Word i gets a four-digit number in English and a plain
    // one in the foreign column, with a null article: 7 gives word0007 and Wort7.
    explicit Fixture(int wordCount = 3)
    {
        const QString path = env.makeDatabase();
        {
            auto seed = Database::open(path);
            category = addCategory(*seed, QStringLiteral("Animals"), addLanguage(*seed, QStringLiteral("German")));
            other = addCategory(*seed, QStringLiteral("Food"), 1);
            // One transaction for the whole loop, since SQLite would otherwise commit after every
            // insert, which is slow with 700 words.
            seed->Execute(QStringLiteral("BEGIN"));
            for (int i = 0; i < wordCount; ++i)
                addWord(*seed, category, QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0')), QVariant(),
                        QStringLiteral("Wort%1").arg(i));
            seed->Execute(QStringLiteral("COMMIT"));
            // A word outside the tested category: if the grid's query let it through, the row
            // counts in the tests would be one too high.
            addWord(*seed, other, QStringLiteral("bread"), QStringLiteral("das"), QStringLiteral("Brot"));
        }
        source.setDatabaseName(path);
        source.setRecordSource(Statements::wordsOfCategory(QString::number(category), 2));
        source.Refresh();
        rows.setSourceModel(source.model());
        // Created once the source model is in place, so it checks the changes the tests cause, and
        // it reports a broken model rule as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(&rows,
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Columns are looked up by field name, so the tests don't depend on the order in which the
        // query lists them.
        english = rows.fieldIndex(QStringLiteral("WordEnglish"));
        article = rows.fieldIndex(QStringLiteral("Article"));
        foreign = rows.fieldIndex(QStringLiteral("WordForeign"));
        categoryColumn = rows.fieldIndex(QStringLiteral("Category"));
    }

    // The connection the model itself works on. Reading the words through it shows what has
    // reached the table, while cell() shows what the grid displays; the two differ as long as an
    // edit is pending.
    Database &db() { return *source.database(); }
    QString cell(int row, int column) { return shown(rows.index(row, column).data(Qt::EditRole)); }
    // Enters a value under the edit role, as a cell editor does. The result is that of setData,
    // which is also true when the value changes nothing and no edit begins.
    bool type(int row, int column, const QVariant &value)
    {
        return rows.setData(rows.index(row, column), value, Qt::EditRole);
    }

    // Members are destroyed in reverse order: the tester goes before the rows it watches, the rows
    // before the source they read from, and the environment that made the database goes last.
    TestEnvironment env;
    qint32 category = 0;
    qint32 other = 0;
    DataSource source;
    WordRowsModel rows;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int english = -1, article = -1, foreign = -1, categoryColumn = -1;
};

// A save of the blank row's new word, and of an existing word.
void newOrExistingRow()
{
    QTest::addColumn<bool>("newRow");
    QTest::addRow("new row") << true;
    QTest::addRow("existing row") << false;
}

} // namespace

// Each test builds its own Fixture, so no words, triggers or pending edits carry over from one to
// the next. A slot ending in _data supplies the rows for the test of the same name, which then
// runs once per row.
class tst_WordRowsModel : public QObject
{
    Q_OBJECT

private slots:
    void blankRowComesLast_data();
    void blankRowComesLast();
    void newWordIsInsertedWhenSaved();
    void editOfExistingRowWaitsForSave();
    void editingAnotherRowSavesTheFirst();
    void unchangedCellStartsNoEdit();
    void revertDropsTheEdits();
    void deletedRowsLeaveTheFollowingRowsMappedRightly();
    void deletingTheBlankRowDropsWhatWasTyped();
    void refusedSavesKeepTheEdits_data();
    void refusedSavesKeepTheEdits();
    void refusedDeletionKeepsTheRow();
    void savedRowThatCannotBeReadBackIsSaved_data();
    void savedRowThatCannotBeReadBackIsSaved();
};

void tst_WordRowsModel::blankRowComesLast_data()
{
    QTest::addColumn<int>("words");
    QTest::addRow("no words") << 0;
    QTest::addRow("a few words") << 3;
    QTest::addRow("more than one fetch") << 700;
}

void tst_WordRowsModel::blankRowComesLast()
{
    QFETCH(int, words);
    Fixture f(words);
    // Holds only while the source has rows left to load. Once everything is loaded this block is
    // passed over, and the checks after fetchAll() apply to every word count.
    if (f.rows.canFetchMore(QModelIndex())) {
        // Rows are still to come: no blank row in the middle of the list.
        QCOMPARE(f.rows.newRow(), -1);
        QCOMPARE(f.rows.rowCount(), f.rows.realRowCount());
    }
    f.rows.fetchAll();
    // Rows count from zero, so the blank row's index equals the number of words: with 3 words they
    // fill rows 0 to 2, the blank row is 3 and rowCount() is 4.
    QCOMPARE(f.rows.realRowCount(), words);
    QCOMPARE(f.rows.rowCount(), words + 1);
    QCOMPARE(f.rows.newRow(), words);
    for (int c = 0; c < f.rows.columnCount(); ++c)
        QVERIFY(f.rows.index(words, c).data().isNull());
    QCOMPARE(f.rows.headerData(words, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(f.rows.headerData(f.english, Qt::Horizontal).toString(), QStringLiteral("English"));
    QCOMPARE(f.rows.headerData(f.article, Qt::Horizontal).toString(), QStringLiteral("Article"));
    QCOMPARE(f.rows.headerData(f.foreign, Qt::Horizontal).toString(), QStringLiteral("Foreign language"));
}

void tst_WordRowsModel::newWordIsInsertedWhenSaved()
{
    Fixture f(2);
    // Connected before the first cell is typed, so that it also records the change into add mode.
    QSignalSpy modes(&f.rows, &WordRowsModel::editModeChanged);
    // A persistent index follows its row through insertions and moves. Had saving removed the
    // typed row and inserted another, this index would turn invalid and its row() would be -1.
    const QPersistentModelIndex typedInto = f.rows.index(2, f.english);

    QVERIFY(f.type(2, f.english, QStringLiteral("dog")));
    // The category is set by field name on the edit that typing has already begun. Without it the
    // new word would not be found among the words of f.category.
    QVERIFY(f.rows.setPendingValue(QStringLiteral("Category"), f.category));
    QVERIFY(f.type(2, f.foreign, QStringLiteral("Hund")));
    QCOMPARE(f.rows.editMode(), int(Db::dbEditAdd));
    QCOMPARE(f.rows.pendingRow(), 2);
    QCOMPARE(storedWords(f.db(), f.category).size(), 2);

    QVERIFY2(f.rows.submitPending(), qPrintable(f.rows.lastError()));
    QCOMPARE(storedWords(f.db(), f.category).last(), QStringLiteral("dog|<null>|Hund"));
    QCOMPARE(f.rows.editMode(), int(Db::dbEditNone));
    // One signal on entering add mode and one on leaving it; typing the second cell must not emit
    // another.
    QCOMPARE(modes.size(), 2);
    // The typed row stays where it was, now a stored word, and a new blank
    // row follows it.
    QCOMPARE(typedInto.row(), 2);
    QCOMPARE(f.cell(2, f.english), QStringLiteral("dog"));
    QVERIFY(!f.rows.index(2, 0).data().isNull()); // the ID the table gave it
    QCOMPARE(f.rows.newRow(), 3);
    QCOMPARE(f.rows.rowCount(), 4);

    // The saved row is an ordinary row now: a change updates it.
    QVERIFY(f.type(2, f.article, QStringLiteral("der")));
    QCOMPARE(f.rows.editMode(), int(Db::dbEditInProgress));
    QVERIFY2(f.rows.submitPending(), qPrintable(f.rows.lastError()));
    // Still three words: the second save changed the row for dog and did not insert it again.
    QCOMPARE(storedWords(f.db(), f.category),
             QStringList({"word0000|<null>|Wort0", "word0001|<null>|Wort1", "dog|der|Hund"}));
}

void tst_WordRowsModel::editOfExistingRowWaitsForSave()
{
    Fixture f(3);
    QVERIFY(f.type(1, f.foreign, QStringLiteral("Wörtchen")));
    // The grid already shows the new text, while the table, read below, still holds Wort1.
    QCOMPARE(f.cell(1, f.foreign), QStringLiteral("Wörtchen"));
    QCOMPARE(f.rows.headerData(1, Qt::Vertical).toString(), QStringLiteral("\u270E"));
    QCOMPARE(storedWords(f.db(), f.category).at(1), QStringLiteral("word0001|<null>|Wort1"));

    QVERIFY2(f.rows.submitPending(), qPrintable(f.rows.lastError()));
    QCOMPARE(storedWords(f.db(), f.category).at(1), QStringLiteral("word0001|<null>|Wörtchen"));
    QCOMPARE(f.rows.rowCount(), 4);
    QVERIFY(!f.rows.hasPendingEdit());
}

void tst_WordRowsModel::editingAnotherRowSavesTheFirst()
{
    Fixture f(3);
    QVERIFY(f.type(0, f.english, QStringLiteral("first")));
    // Only one row can be pending, so typing in row 2 first writes row 0 with no call to
    // submitPending(). The edit of row 2 is then the one that waits.
    QVERIFY(f.type(2, f.english, QStringLiteral("third")));
    QCOMPARE(f.rows.pendingRow(), 2);
    QCOMPARE(storedWords(f.db(), f.category).at(0), QStringLiteral("first|<null>|Wort0"));
    QCOMPARE(storedWords(f.db(), f.category).at(2), QStringLiteral("word0002|<null>|Wort2"));
}

void tst_WordRowsModel::unchangedCellStartsNoEdit()
{
    Fixture f(1);
    // An editor closed without typing hands back what it showed, or an empty
    // text for a blank cell: neither is an edit, so no empty row appears.
    QVERIFY(f.type(1, f.english, QString(QLatin1String(""))));
    QVERIFY(f.type(0, f.english, QStringLiteral("word0000")));
    QVERIFY(f.type(0, f.article, QString(QLatin1String(""))));
    QVERIFY(!f.rows.hasPendingEdit());
    QCOMPARE(f.rows.editMode(), int(Db::dbEditNone));
}

void tst_WordRowsModel::revertDropsTheEdits()
{
    Fixture f(1);
    QVERIFY(f.type(0, f.english, QStringLiteral("changed")));
    f.rows.revertPending();
    QCOMPARE(f.cell(0, f.english), QStringLiteral("word0000"));
    QVERIFY(f.type(1, f.english, QStringLiteral("new")));
    f.rows.revertPending();
    QVERIFY(f.rows.index(1, f.english).data().isNull());
    QCOMPARE(f.rows.rowCount(), 2);
    // With nothing pending, submitPending() succeeds and writes nothing; the table check below
    // would show a reverted edit that slipped through.
    QVERIFY(f.rows.submitPending());
    QCOMPARE(storedWords(f.db(), f.category), QStringList({"word0000|<null>|Wort0"}));
}

void tst_WordRowsModel::deletedRowsLeaveTheFollowingRowsMappedRightly()
{
    Fixture f(5);
    // Deletions reach the table at once, without submitPending(). After word0001 goes, the rows
    // read word0000, word0002, word0003, word0004, so row 2 in the next call is word0003.
    QVERIFY(f.rows.removeRows(1, 1));
    QVERIFY(f.rows.removeRows(2, 1)); // word0003
    QCOMPARE(f.rows.rowCount(), 4);
    QCOMPARE(f.cell(0, f.english), QStringLiteral("word0000"));
    QCOMPARE(f.cell(1, f.english), QStringLiteral("word0002"));
    QCOMPARE(f.cell(2, f.english), QStringLiteral("word0004"));
    QCOMPARE(f.rows.newRow(), 3);
    QCOMPARE(storedWords(f.db(), f.category),
             QStringList({"word0000|<null>|Wort0", "word0002|<null>|Wort2", "word0004|<null>|Wort4"}));

    // An edit after the gaps reaches the word shown, not its old neighbour.
    QVERIFY(f.type(2, f.article, QStringLiteral("das")));
    QVERIFY(f.rows.submitPending());
    QCOMPARE(storedWords(f.db(), f.category).at(2), QStringLiteral("word0004|das|Wort4"));

    // So does a new word, and deleting it again.
    QVERIFY(f.type(3, f.english, QStringLiteral("cat")));
    QVERIFY(f.rows.setPendingValue(QStringLiteral("Category"), f.category));
    QVERIFY(f.rows.submitPending());
    QCOMPARE(f.cell(3, f.english), QStringLiteral("cat"));
    QVERIFY(f.rows.removeRows(3, 1));
    QCOMPARE(storedWords(f.db(), f.category).size(), 3);
    QCOMPARE(f.rows.rowCount(), 4);
}

void tst_WordRowsModel::deletingTheBlankRowDropsWhatWasTyped()
{
    Fixture f(1);
    QVERIFY(f.type(1, f.english, QStringLiteral("half-typed")));
    // Removing the blank row succeeds but takes no row away: the typed text is dropped and the
    // grid still has its one word and the blank row.
    QVERIFY(f.rows.removeRows(1, 1));
    QVERIFY(!f.rows.hasPendingEdit());
    QCOMPARE(f.rows.rowCount(), 2);
    QCOMPARE(storedWords(f.db(), f.category).size(), 1);
}

void tst_WordRowsModel::refusedSavesKeepTheEdits_data()
{
    newOrExistingRow();
}

void tst_WordRowsModel::refusedSavesKeepTheEdits()
{
    QFETCH(bool, newRow);
    Fixture f(2);
    // Both triggers exist in both runs, so whichever statement the save uses is aborted, and the
    // trigger's message has to arrive in lastError().
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'words are locked'); END"));
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'words are locked'); END"));
    const int row = newRow ? 2 : 0;
    QVERIFY(f.type(row, f.english, QStringLiteral("kept")));
    if (newRow)
        QVERIFY(f.rows.setPendingValue(QStringLiteral("Category"), f.category));

    QVERIFY(!f.rows.submitPending());
    QVERIFY2(f.rows.lastError().contains(QStringLiteral("words are locked")), qPrintable(f.rows.lastError()));
    QCOMPARE(f.rows.pendingRow(), row);
    QCOMPARE(f.cell(row, f.english), QStringLiteral("kept"));
    // Two words and the blank row, as before: a refused insert must not leave a second blank row
    // behind.
    QCOMPARE(f.rows.rowCount(), 3);
    QCOMPARE(f.rows.newRow(), 2);

    // Once the table takes it, the same edit goes in.
    f.db().Execute(QStringLiteral("DROP TRIGGER refuseInsert"));
    f.db().Execute(QStringLiteral("DROP TRIGGER refuseUpdate"));
    // Nothing is typed again in between, so this passes only if the refused save kept every
    // pending value, including the category of a new word.
    QVERIFY2(f.rows.submitPending(), qPrintable(f.rows.lastError()));
    QVERIFY(storedWords(f.db(), f.category).contains(QStringLiteral("kept|<null>|") +
                                                      (newRow ? QStringLiteral("<null>") : QStringLiteral("Wort0"))));
    QCOMPARE(f.rows.rowCount(), newRow ? 4 : 3);
}

void tst_WordRowsModel::refusedDeletionKeepsTheRow()
{
    Fixture f(2);
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuseDelete BEFORE DELETE ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'keep them'); END"));
    // The row may leave the grid only if the table has deleted it. Here the trigger aborts the
    // delete, so two words and the blank row remain.
    QVERIFY(!f.rows.removeRows(0, 1));
    QVERIFY2(f.rows.lastError().contains(QStringLiteral("keep them")), qPrintable(f.rows.lastError()));
    QCOMPARE(f.rows.rowCount(), 3);
    QCOMPARE(f.cell(0, f.english), QStringLiteral("word0000"));
    QCOMPARE(storedWords(f.db(), f.category).size(), 2);
}

void tst_WordRowsModel::savedRowThatCannotBeReadBackIsSaved_data()
{
    newOrExistingRow();
}

// Another program locks the file just after the row is written, before it
// is read back: the word is saved, and saving again must not store it twice.
void tst_WordRowsModel::savedRowThatCannotBeReadBackIsSaved()
{
    QFETCH(bool, newRow);
    Fixture f(2);
    const int row = newRow ? 2 : 0;
    QVERIFY(f.type(row, f.english, QStringLiteral("saved once")));
    if (newRow)
        QVERIFY(f.rows.setPendingValue(QStringLiteral("Category"), f.category));

    // State shared with the trace callback: its own connection to the file, whether the write has
    // been seen, and whether the lock was obtained.
    struct Intruder
    {
        sqlite3 *other = nullptr;
        bool written = false;
        bool locked = false;
    } intruder;
    QVERIFY(sqlite3_open_v2(f.db().fileName().toUtf8().constData(), &intruder.other, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK);
    // Qt hands out the driver's handle as a QVariant that contains a sqlite3 pointer. constData()
    // points at that stored pointer, hence the cast to a pointer to a pointer and the dereference.
    sqlite3 *program = *static_cast<sqlite3 *const *>(f.db().connection().driver()->handle().constData());
    // Has no captures, so it converts to the plain function pointer SQLite expects; the state
    // comes in through context. For a statement event, x is the SQL text, and the call comes as
    // the statement starts to run, before a SELECT has read anything.
    const auto onStatement = [](unsigned, void *context, void *, void *x) -> int {
        auto *in = static_cast<Intruder *>(context);
        const QByteArray sql = QByteArray(static_cast<const char *>(x)).trimmed();
        // The lock is tried only at a SELECT that follows the write. If it is refused, as it would
        // be while the write's transaction is still open, locked stays false and the next SELECT
        // tries again.
        if (sql.startsWith("INSERT INTO") || sql.startsWith("UPDATE"))
            in->written = true;
        else if (in->written && !in->locked && sql.startsWith("SELECT"))
            in->locked = sqlite3_exec(in->other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        return 0;
    };
    // Tracing covers the save alone, so that the SELECTs of the later checks cannot set off the
    // lock.
    sqlite3_trace_v2(program, SQLITE_TRACE_STMT, onStatement, &intruder);
    const bool saved = f.rows.submitPending();
    sqlite3_trace_v2(program, 0, nullptr, nullptr);
    // The lock is released before the first check, because a failing QVERIFY returns from the test
    // at once and the checks below need to read the table. The save's result waits in saved until
    // then.
    sqlite3_exec(intruder.other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(intruder.other);

    // Proves that the lock really fell between writing and reading back; otherwise the test could
    // pass without having met the case.
    QVERIFY(intruder.locked);
    QVERIFY2(saved, qPrintable(f.rows.lastError()));
    QVERIFY(!f.rows.hasPendingEdit());
    // The grid has to show the typed text although the row could not be read back from the table.
    QCOMPARE(f.cell(row, f.english), QStringLiteral("saved once"));
    QCOMPARE(f.rows.rowCount(), newRow ? 4 : 3);
    QCOMPARE(f.rows.newRow(), f.rows.rowCount() - 1);
    // Nothing may be pending any more, so this second save has to succeed without writing.
    QVERIFY(f.rows.submitPending());
    const QStringList stored = storedWords(f.db(), f.category);
    QCOMPARE(stored.count(QStringLiteral("saved once|<null>|") +
                          (newRow ? QStringLiteral("<null>") : QStringLiteral("Wort0"))),
             1);
    // The new word makes three out of two, while the changed word leaves two. A repeated insert
    // would give four.
    QCOMPARE(stored.size(), newRow ? 3 : 2);
}

VELKO_TEST_GUILESS_MAIN(tst_WordRowsModel)
#include "tst_wordrowsmodel.moc"
