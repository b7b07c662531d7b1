// The word list in the main window: which node shows the grid, the sort
// order, new words, empty articles, deletions, the identical-entries option,
// and that no typed word is lost when the window closes.
#include "common/MainWindow.h"
#include "app/Messages.h"
#include "categories/CategoryTree.h"
#include "db/Database.h"
#include "settings/basRegistry.h"
#include "ui/DataSourceBar.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"
#include "common/TestMain.h"
#include "StoredWords.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The main window on a database with two categories of one language ("Food"
// first, so that "Animals" has an ID other than 1) and one empty category.
struct WordWindow : MainWindow
{
    using Seed = std::function<void(Database &, qint32 animals)>;

    // Builds the window in a fixed order: the database is filled, the settings are stored, then
    // load() reads both. The tester and the column numbers come last because they need the loaded
    // rows. A seed gets the ID of "Animals" only; a test that wants words elsewhere adds them
    // itself.
    explicit WordWindow(const Seed &seed = {}, const QList<QPair<QString, int>> &settings = {})
        // The words and settings go in before the window loads them.
        : MainWindow({.load = false, .show = true})
    {
        {
            auto db = Database::open(path);
            language = addLanguage(*db, QStringLiteral("German"));
            // "Food" gets ID 1 and "Animals" ID 2 in the new file, and the node table relies on it
            // with its fixed key "T 2". Adding a category before these two would break that row.
            food = addCategory(*db, QStringLiteral("Food"), language);
            animals = addCategory(*db, QStringLiteral("Animals"), language);
            empty = addCategory(*db, QStringLiteral("Nothing yet"), language);
            // The one word outside "Animals". Tests compare it to show that nothing was filed
            // under the wrong category, and look for it in the grid after moving to "Food".
            addWord(*db, food, QStringLiteral("bread"), QStringLiteral("das"), QStringLiteral("Brot"));
            if (seed)
                seed(*db, animals);
        }
        for (const auto &setting : settings)
            basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), setting.first, setting.second);
        load();
        // Watches the model through the whole test: a wrong row count or a missing signal on
        // insert or remove fails the running test, even where the test itself does not look.
        tester = std::make_unique<QAbstractItemModelTester>(
            rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        english = field("WordEnglish");
        article = field("Article");
        foreign = field("WordForeign");
    }

    // Selects the category with the mouse.
    void open(qint32 category) { click(QStringLiteral("T %1").arg(category)); }

    // The texts of one column, top to bottom. It stops at realRowCount(), so neither the blank row
    // nor a new word typed there but not saved is included, and in a long list only the rows read
    // so far are.
    QStringList column(int field)
    {
        QStringList out;
        for (int r = 0; r < rows()->realRowCount(); ++r)
            out << shown(rows()->index(r, field).data());
        return out;
    }

    // Opens the cell's editor and types `text` into it, leaving it open.
    QLineEdit *typeInto(int row, int field, const QString &text)
    {
        // The cell has to be current before edit() opens it. indexWidget() then gives the open
        // editor, or null if the cell could not be edited, which callers check before they use the
        // result.
        const QModelIndex cell = rows()->index(row, field);
        grid()->setCurrentIndex(cell);
        grid()->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid()->indexWidget(cell));
        // Replaces the whole text at once, without key events. Nothing reaches the model until the
        // editor is left with a key such as Tab or Return.
        if (editor)
            editor->setText(text);
        return editor;
    }

    // As a member of the derived struct it is destroyed before the MainWindow part, so it does not
    // outlive the window whose model it watches.
    std::unique_ptr<QAbstractItemModelTester> tester;
    qint32 language = 0, food = 0, animals = 0, empty = 0;
    // Column numbers in the model, found by field name after loading; -1 until then.
    int english = -1, article = -1, foreign = -1;
};

// Three animals whose ID order, English order and foreign order all differ.
void threeAnimals(Database &db, qint32 animals)
{
    // As stored: pear-tree, ape, mouse. By English: ape, mouse, pear-tree. By foreign word: Affe,
    // Birnbaum, Maus, that is ape, pear-tree, mouse. "mouse" has a Null article on purpose, for
    // the tests that tell Null from empty text.
    addWord(db, animals, QStringLiteral("pear-tree"), QStringLiteral("der"), QStringLiteral("Birnbaum"));
    addWord(db, animals, QStringLiteral("ape"), QStringLiteral("der"), QStringLiteral("Affe"));
    addWord(db, animals, QStringLiteral("mouse"), QVariant(), QStringLiteral("Maus"));
}

} // namespace

// Every test builds a WordWindow of its own, so no words, settings or boxes carry over from one to
// the next. Message boxes are recorded in env.dialogs and answered by the test, which lets a test
// count them and read their text. A slot ending in _data supplies the rows its namesake is run
// with.
class tst_WordList : public QObject
{
    Q_OBJECT

private slots:
    void nodesShowOrHideTheGrid_data();
    void nodesShowOrHideTheGrid();
    void gridLayout();
    void wordsFollowTheSortOrder_data();
    void wordsFollowTheSortOrder();
    void sortChangeWaitsForTheNextLoad();
    void typedWordGetsTheSelectedCategory();
    void emptyArticleIsStoredAsNull_data();
    void emptyArticleIsStoredAsNull();
    void escapeDropsTheCellThenTheRow();
    void deletedRowsAreGoneFromTheDatabase_data();
    void deletedRowsAreGoneFromTheDatabase();
    void noTypedWordIsLostOnClose_data();
    void noTypedWordIsLostOnClose();
    void emptyCategoryShowsOnlyTheNewRow();
    void failedSaveIsReported();
    void navigationBarMovesTheCurrentRow();
    void longListLoadsLazilyAndCtrlEndReachesTheEnd();
    void identicalOptionIsRestored_data();
    void identicalOptionIsRestored();
    void identicalEntriesAreListed_data();
    void identicalEntriesAreListed();
    void hiddenGridHoldsNoRows_data();
    void hiddenGridHoldsNoRows();
    void identicalCheckIsOfTheWordsOnShow_data();
    void identicalCheckIsOfTheWordsOnShow();
    void declinedSaveKeepsTreeAndGridTogether_data();
    void declinedSaveKeepsTreeAndGridTogether();
    void oneFailedSaveOneBoxPerTabChange_data();
    void oneFailedSaveOneBoxPerTabChange();
    void changedWordDeletedElsewhereKeepsTheTyping_data();
    void changedWordDeletedElsewhereKeepsTheTyping();
    void lockedFileIsReportedAfterAShortWait();
    void longWordSurvivesTheCellEditor();
};

void tst_WordList::nodesShowOrHideTheGrid_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("gridShown");
    // Keys are a letter and an ID: "S" for a language, "T" for a category. An empty key stands for
    // no node at all.
    QTest::addRow("root") << QStringLiteral("Root") << false;
    QTest::addRow("language") << QStringLiteral("S 1") << false;
    QTest::addRow("no node") << QString() << false;
    QTest::addRow("category") << QStringLiteral("T 2") << true;
}

void tst_WordList::nodesShowOrHideTheGrid()
{
    QFETCH(QString, key);
    QFETCH(bool, gridShown);
    WordWindow f(threeAnimals);
    QCOMPARE(f.control<QLabel>("lblSelectCat")->text(), basPrograms::ResStrings(f.env.dialogs, 27));
    f.open(f.food); // the grid is up before the node is clicked
    QVERIFY(!f.control<QWidget>("pnlWords")->isHidden());

    // No click can lead to "no node", so the refresh is called directly with the empty key.
    if (key.isEmpty()) {
        f.w().words().RefreshWords(QString());
    } else {
        f.click(key);
    }
    // isHidden() asks about the panel's own state and does not depend on whether the tab or window
    // around it is visible.
    QCOMPARE(!f.control<QWidget>("pnlWords")->isHidden(), gridShown);
    if (gridShown)
        QCOMPARE(f.column(f.english), QStringList({"ape", "mouse", "pear-tree"}));
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_WordList::gridLayout()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    WordGrid *grid = f.grid();
    QStringList visible;
    QHeaderView *columns = grid->horizontalHeader();
    // Goes through the columns in the order they appear on screen. Hiding and captions are asked
    // for by logical index, so each position is translated first; comparing the list then checks
    // both the order and which columns are left out.
    for (int v = 0; v < columns->count(); ++v) {
        const int logical = columns->logicalIndex(v);
        if (!columns->isSectionHidden(logical))
            visible << f.rows()->headerData(logical, Qt::Horizontal).toString();
    }
    QCOMPARE(visible, QStringList({"English", "Article", "Foreign language"}));
    // Lower bounds rather than exact widths, so that columns may be wider.
    QVERIFY(grid->columnWidth(f.english) >= 98);
    QVERIFY(grid->columnWidth(f.article) >= 38);
    // Fixed means the user cannot drag the column's width, while Interactive below leaves the row
    // heights to the mouse.
    QCOMPARE(columns->sectionResizeMode(f.english), QHeaderView::Fixed);
    QVERIFY(grid->verticalHeader()->isVisible());
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

void tst_WordList::wordsFollowTheSortOrder_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("english");
    QTest::addRow("by English word") << 0 << QStringList({"ape", "mouse", "pear-tree"});
    // Affe, Birnbaum, Maus: the second and third words change places compared with the English
    // order, so the two sorts cannot be mistaken for each other.
    QTest::addRow("by foreign word") << 1 << QStringList({"ape", "pear-tree", "mouse"});
    QTest::addRow("unsorted: as stored") << 2 << QStringList({"pear-tree", "ape", "mouse"});
}

void tst_WordList::wordsFollowTheSortOrder()
{
    QFETCH(int, sort);
    QFETCH(QStringList, english);
    // The setting is stored before the window loads, so this checks that the order is restored and
    // not merely that a click sets it.
    WordWindow f(threeAnimals, {{QStringLiteral("Sort"), sort}});
    QCOMPARE(f.w().words().sortOrder(), sort);
    // The option buttons carry the sort number in their names, which ties the stored value, the
    // button and the order of the rows together.
    QVERIFY(f.w().findChild<QRadioButton *>(QStringLiteral("optSort_%1").arg(sort))->isChecked());
    f.open(f.animals);
    QCOMPARE(f.column(f.english), english);
}

void tst_WordList::sortChangeWaitsForTheNextLoad()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    const QStringList byEnglish{"ape", "mouse", "pear-tree"};
    QCOMPARE(f.column(f.english), byEnglish);

    // The click takes effect at once in sortOrder() and in the stored setting, but the rows on
    // show stay where they are.
    QTest::mouseClick(f.control<QRadioButton>("optSort_1"), Qt::LeftButton);
    QCOMPARE(f.w().words().sortOrder(), 1);
    QCOMPARE(basRegistry::GetRegistryLong(f.env.platform, f.registry, settingsKey(), QStringLiteral("Sort"), QVariant()),
             1);
    QCOMPARE(f.column(f.english), byEnglish);

    // Clicking the category that is already selected loads its words again, and only now does the
    // new order apply.
    f.open(f.animals);
    QCOMPARE(f.column(f.english), QStringList({"ape", "pear-tree", "mouse"}));
}

void tst_WordList::typedWordGetsTheSelectedCategory()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    const int newRow = f.rows()->newRow();
    // Three words fill rows 0 to 2, so the blank row is 3.
    QCOMPARE(newRow, 3);

    // Typed as a user types: a cell, Tab to the next, the last Tab leaves
    // the row for the next blank one.
    QLineEdit *editor = f.typeInto(newRow, f.english, QStringLiteral("dog"));
    QVERIFY(editor);
    // Tab hands the text to the row and opens the next cell. The first value typed is what turns
    // the blank row into a word being added.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(f.rows()->editMode(), int(Db::dbEditAdd));
    // The new word has its category before it is saved, taken from the node on show.
    QCOMPARE(f.control<QLineEdit>("txtCategory")->text(), QString::number(f.animals));
    // Null unless Tab really opened an editor in the article cell, so this checks the move as well
    // as fetching the editor.
    auto *articleEditor = qobject_cast<QLineEdit *>(f.grid()->indexWidget(f.rows()->index(newRow, f.article)));
    QVERIFY(articleEditor);
    articleEditor->setText(QStringLiteral("der"));
    QTest::keyClick(articleEditor, Qt::Key_Tab);
    auto *foreignEditor = qobject_cast<QLineEdit *>(f.grid()->indexWidget(f.rows()->index(newRow, f.foreign)));
    QVERIFY(foreignEditor);
    foreignEditor->setText(QStringLiteral("Hund"));
    // Two cells are done and the third is typed, yet the file still holds three words: a row is
    // saved as a whole when it is left.
    QCOMPARE(storedWords(f.db(), f.animals).size(), 3);
    QTest::keyClick(foreignEditor, Qt::Key_Tab);

    // storedWords() gives "English|article|foreign" in the order of storing, so the new word is
    // the last.
    QCOMPARE(storedWords(f.db(), f.animals).last(), QStringLiteral("dog|der|Hund"));
    QCOMPARE(storedWords(f.db(), f.food), QStringList({"bread|das|Brot"}));
    QCOMPARE(f.rows()->editMode(), int(Db::dbEditNone));
    // Row 3 has become a real word and the blank row moved on to 4, with the current cell in it,
    // ready for the next word.
    QCOMPARE(f.grid()->currentIndex().row(), newRow + 1);
    QCOMPARE(f.rows()->newRow(), newRow + 1);
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_WordList::emptyArticleIsStoredAsNull_data()
{
    QTest::addColumn<int>("row"); // -1: the new row
    QTest::addColumn<QVariant>("typedArticle"); // invalid: the article is not touched
    QTest::addColumn<QString>("stored");
    // An empty text and an untouched article must both end as Null in the file, though the model
    // receives an empty text in the first case and nothing in the second.
    QTest::addRow("new row, article emptied") << -1 << QVariant(QString(QLatin1String(""))) << "cat|<null>|Katze";
    QTest::addRow("new row, article never typed") << -1 << QVariant() << "cat|<null>|Katze";
    QTest::addRow("new row with an article") << -1 << QVariant(QStringLiteral("die")) << "cat|die|Katze";
    // Sorted by English: ape (der), mouse (Null), pear-tree (der).
    QTest::addRow("article emptied") << 0 << QVariant(QString(QLatin1String(""))) << "ape|<null>|Katze";
    // Guards the other side: saving a changed foreign word must not clear an article nobody
    // touched.
    QTest::addRow("article kept") << 0 << QVariant() << "ape|der|Katze";
    QTest::addRow("Null article kept") << 1 << QVariant() << "mouse|<null>|Katze";
}

void tst_WordList::emptyArticleIsStoredAsNull()
{
    QFETCH(int, row);
    QFETCH(QVariant, typedArticle);
    QFETCH(QString, stored);
    WordWindow f(threeAnimals);
    f.open(f.animals);
    WordRowsModel *rows = f.rows();
    // The blank row's number is known only once the words are loaded, so the table says -1 and it
    // is looked up here.
    if (row < 0) {
        row = rows->newRow();
        QVERIFY(rows->setData(rows->index(row, f.english), QStringLiteral("cat")));
        // An article typed and rubbed out again is an empty text, not Null.
        if (typedArticle.isValid() && typedArticle.toString().isEmpty())
            QVERIFY(rows->setData(rows->index(row, f.article), QStringLiteral("x")));
    }
    if (typedArticle.isValid())
        QVERIFY(rows->setData(rows->index(row, f.article), typedArticle));
    // Written in every case, so that there is something to save even in the rows where the article
    // is left alone.
    QVERIFY(rows->setData(rows->index(row, f.foreign), QStringLiteral("Katze")));
    // True means nothing is left unsaved; a refused save gives false.
    QVERIFY(f.w().words().saveWordEdits());
    QVERIFY(storedWords(f.db(), f.animals).contains(stored));
}

void tst_WordList::escapeDropsTheCellThenTheRow()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    // Esc in an open cell drops what was typed there.
    QLineEdit *editor = f.typeInto(0, f.english, QStringLiteral("gorilla"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    // The editor is closed by a queued event, which has to run before the cell is looked at.
    QCoreApplication::processEvents();
    QCOMPARE(f.rows()->index(0, f.english).data().toString(), QStringLiteral("ape"));
    // What was typed stayed in the editor and never reached the row, so there is no edit to undo.
    QVERIFY(!f.rows()->hasPendingEdit());

    // Esc on the grid drops the row's edits that are not saved yet.
    editor = f.typeInto(0, f.english, QStringLiteral("gorilla"));
    QVERIFY(editor);
    // Return takes the text into the row without saving it: the grid shows "gorilla", while the
    // file still has "ape".
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.rows()->index(0, f.english).data().toString(), QStringLiteral("gorilla"));
    QCOMPARE(f.rows()->editMode(), int(Db::dbEditInProgress));
    // Sent to the grid and not to an editor, since none is open now; this Esc undoes the whole
    // row.
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    QCOMPARE(f.rows()->index(0, f.english).data().toString(), QStringLiteral("ape"));
    QCOMPARE(f.rows()->editMode(), int(Db::dbEditNone));
    // Nothing is pending any more, so the save succeeds without writing. "ape" was the second word
    // stored, hence position 1 in the next check.
    QVERIFY(f.w().words().saveWordEdits());
    QCOMPARE(storedWords(f.db(), f.animals).at(1), QStringLiteral("ape|der|Affe"));
}

void tst_WordList::deletedRowsAreGoneFromTheDatabase_data()
{
    QTest::addColumn<bool>("throughMenu");
    QTest::addRow("Delete key") << false;
    QTest::addRow("context menu") << true;
}

void tst_WordList::deletedRowsAreGoneFromTheDatabase()
{
    QFETCH(bool, throughMenu);
    WordWindow f(threeAnimals);
    f.open(f.animals);
    WordGrid *grid = f.grid();
    grid->setFocus();
    // Rows selected through their row selectors: ape and pear-tree.
    grid->selectRow(0);
    // Adds the third row to the selection instead of replacing it. The two rows are not
    // neighbours: once row 0 is gone, the old row 2 is row 1, so a deletion that went by stale
    // numbers would miss "pear-tree" or hit "mouse".
    grid->selectionModel()->select(f.rows()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->selectedWholeRows(), QList<int>({0, 2}));
    if (throughMenu)
        grid->deleteRowsAction()->trigger();
    else
        QTest::keyClick(grid, Qt::Key_Delete);

    // The file and the grid are checked separately, as a row may vanish from one and stay in the
    // other.
    QCOMPARE(storedWords(f.db(), f.animals), QStringList({"mouse|<null>|Maus"}));
    QCOMPARE(f.column(f.english), QStringList({"mouse"}));
    // The deletion asks no question, by key or by menu.
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_WordList::noTypedWordIsLostOnClose_data()
{
    QTest::addColumn<int>("row"); // -1: the new row
    QTest::addColumn<bool>("editorOpen");
    QTest::addColumn<QString>("stored");
    QTest::addRow("new word, editor still open") << -1 << true << "owl|<null>|<null>";
    QTest::addRow("new word, cell done, row not left") << -1 << false << "owl|<null>|<null>";
    QTest::addRow("changed word, editor still open") << 1 << true << "owl|<null>|Maus";
}

void tst_WordList::noTypedWordIsLostOnClose()
{
    QFETCH(int, row);
    QFETCH(bool, editorOpen);
    QFETCH(QString, stored);
    WordWindow f(threeAnimals);
    f.open(f.animals);
    // Remembered now, because row is overwritten with the real number just below and the count at
    // the end still depends on it.
    const bool newWord = row < 0;
    if (newWord)
        row = f.rows()->newRow();
    QLineEdit *editor = f.typeInto(row, f.english, QStringLiteral("owl"));
    QVERIFY(editor);
    // Return finishes the cell but does not leave the row. The two cases differ in where the word
    // is when the window closes: still in the editor, or already in the unsaved row.
    if (!editorOpen) {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate closes the editor queued
    }
    QCOMPARE(f.grid()->isEditing(), editorOpen);

    // Closing has to take in the open editor's text first and then save the row; in the other
    // order the text in the editor would be lost.
    f.window->close();
    // The end of the program is counted here instead of carried out, and it must happen once.
    QCOMPARE(f.env.exit.ended, 1);
    QVERIFY(f.env.dialogs.boxes.isEmpty());

    // What another program opening the file now finds.
    auto reopened = Database::open(f.path);
    const QStringList words = storedWords(*reopened, f.animals);
    QVERIFY2(words.contains(stored), qPrintable(words.join(QLatin1Char(','))));
    // A new word makes four. A changed one replaces "mouse" and keeps three, so an accidental
    // second copy would show.
    QCOMPARE(words.size(), newWord ? 4 : 3);
}

void tst_WordList::emptyCategoryShowsOnlyTheNewRow()
{
    WordWindow f(threeAnimals);
    f.open(f.empty);
    QVERIFY(!f.control<QWidget>("pnlWords")->isHidden());
    // The blank row is the only row, so it is also row 0.
    QCOMPARE(f.rows()->rowCount(), 1);
    QCOMPARE(f.rows()->newRow(), 0);

    QVERIFY(f.rows()->setData(f.rows()->index(0, f.english), QStringLiteral("first")));
    QVERIFY(f.w().words().saveWordEdits());
    // One typed cell is enough for a word to be saved; the two left alone are stored as Null.
    QCOMPARE(storedWords(f.db(), f.empty), QStringList({"first|<null>|<null>"}));
}

void tst_WordList::failedSaveIsReported()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    // Makes the database refuse new words with a text of the test's choosing. It covers inserts
    // alone: changes to existing words would still go through.
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'the list is locked'); END"));
    WordRowsModel *rows = f.rows();
    QVERIFY(rows->setData(rows->index(rows->newRow(), f.english), QStringLiteral("owl")));

    // Ignore keeps the word in the grid, unsaved.
    f.env.dialogs.answer({MsgBox::Ignore});
    // False tells the caller that the word is still unsaved, which lets it hold back whatever it
    // meant to do next.
    QVERIFY(!f.w().words().saveWordEdits());
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    const ShownBox box = f.env.dialogs.last();
    QCOMPARE(box.title, QStringLiteral("frmGlobal: saveWordEdits"));
    QCOMPARE(box.buttons, MsgBox::AbortRetryIgnore);
    // The reason given by the database has to reach the user inside the box.
    QVERIFY2(box.prompt.contains(QStringLiteral("the list is locked")), qPrintable(box.prompt));
    QVERIFY(rows->hasPendingEdit());
    QCOMPARE(storedWords(f.db(), f.animals).size(), 3);

    // Retry, once the cause is gone, saves it.
    f.env.dialogs.onBox = [&](const ShownBox &) {
        // The cause is removed while the box is open, so the save fails once more, shows its box,
        // and succeeds on the retry. That makes two boxes in all, counting the ignored one.
        f.db().Execute(QStringLiteral("DROP TRIGGER refuse"));
        return MsgBox::Retry;
    };
    QVERIFY(f.w().words().saveWordEdits());
    QCOMPARE(f.env.dialogs.boxes.size(), 2);
    QCOMPARE(storedWords(f.db(), f.animals).last(), QStringLiteral("owl|<null>|<null>"));
    QVERIFY(!rows->hasPendingEdit());
}

void tst_WordList::navigationBarMovesTheCurrentRow()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    DataSourceBar *bar = f.control<DataSourceBar>("datWords");
    // The bar's signals are emitted directly; the test is about how the grid follows them.
    emit bar->moveLast();
    // Row 2 is the last word; the blank row is 3.
    QCOMPARE(f.grid()->currentIndex().row(), 2);
    emit bar->moveNext(); // the blank row is for typing, not a record
    QCOMPARE(f.grid()->currentIndex().row(), 2);
    emit bar->moveFirst();
    QCOMPARE(f.grid()->currentIndex().row(), 0);
    emit bar->moveNext();
    QCOMPARE(f.grid()->currentIndex().row(), 1);
    emit bar->movePrevious();
    QCOMPARE(f.grid()->currentIndex().row(), 0);
    // Moving to a record must land in a column on show, as a current cell in a hidden column could
    // not be seen.
    QVERIFY(!f.grid()->isColumnHidden(f.grid()->currentIndex().column()));
}

void tst_WordList::longListLoadsLazilyAndCtrlEndReachesTheEnd()
{
    const int count = 1500;
    WordWindow f([=](Database &db, qint32 animals) {
        // One transaction around the 1500 inserts, which would otherwise each be committed
        // separately and make the test slow.
        db.Execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i)
            addWord(db, animals, QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(), QStringLiteral("x"));
        db.Execute(QStringLiteral("COMMIT"));
    });
    f.open(f.animals);
    // Opening the lesson reads only a first part of it.
    QVERIFY(f.rows()->realRowCount() < count);
    // There is no blank row while words remain unread, because its place is after the last of
    // them.
    QCOMPARE(f.rows()->newRow(), -1);

    f.grid()->setFocus();
    // Ctrl+End has to fetch the rest before it can move: 1500 rows, with the current one at 1499.
    // The blank row now exists at 1500, but the key stops at the last word.
    QTest::keyClick(f.grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.rows()->realRowCount(), count);
    QCOMPARE(f.grid()->currentIndex().row(), count - 1);
    // The numbers are padded to five digits, so the order by text is also the order by number and
    // "w01499" comes last.
    QCOMPARE(f.rows()->index(count - 1, f.english).data().toString(), QStringLiteral("w01499"));
    QCOMPARE(f.rows()->newRow(), count);
    QTest::keyClick(f.grid(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.grid()->currentIndex().row(), 0);
}

void tst_WordList::identicalOptionIsRestored_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: never stored
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("flag");
    // The option is stored as 1, but the flag in the program is -1 when on. Code that compares the
    // flag with 1 would take it for off.
    QTest::addRow("stored 1") << QVariant(1) << true << -1;
    QTest::addRow("stored 0") << QVariant(0) << false << 0;
    QTest::addRow("first run") << QVariant() << false << 0;
}

void tst_WordList::identicalOptionIsRestored()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, ticked);
    QFETCH(int, flag);
    QList<QPair<QString, int>> settings;
    // For the first run nothing is written, which is different from a stored 0 even though both
    // end unticked.
    if (stored.isValid())
        settings.append({QStringLiteral("Identical"), stored.toInt()});
    WordWindow f({}, settings);
    // Reads the stored value anew at each call, so it can be used before and after the click.
    auto identical = [&] {
        return basRegistry::GetRegistryLong(f.env.platform, f.registry, settingsKey(), QStringLiteral("Identical"),
                                            QVariant());
    };
    QCOMPARE(f.control<QCheckBox>("chkIdentical")->isChecked(), ticked);
    QCOMPARE(f.w().words().identicalCheck(), flag);
    QCOMPARE(identical(), ticked ? 1 : 0);

    // Its click stores the new value and turns the flag with it.
    f.control<QCheckBox>("chkIdentical")->setChecked(!ticked);
    // The box was ticked or unticked above, so both values are the reverse of the ones checked
    // before: a ticked start ends with 0 and 0, an unticked one with 1 and -1.
    QCOMPARE(identical(), ticked ? 0 : 1);
    QCOMPARE(f.w().words().identicalCheck(), ticked ? 0 : -1);
}

void tst_WordList::identicalEntriesAreListed_data()
{
    QTest::addColumn<bool>("optionOn");
    QTest::addRow("option on: checked after a save") << true;
    QTest::addRow("option off: only when asked") << false;
}

void tst_WordList::identicalEntriesAreListed()
{
    QFETCH(bool, optionOn);
    WordWindow f(
        [](Database &db, qint32 animals) {
            addWord(db, animals, QStringLiteral("bank"), QStringLiteral("die"), QStringLiteral("Bank"));
            addWord(db, animals, QStringLiteral("tree"), QStringLiteral("der"), QStringLiteral("Baum"));
        },
        {{QStringLiteral("Identical"), optionOn ? 1 : 0}});
    f.open(f.animals);
    // Asked directly while no English word occurs twice: a check that finds nothing stays silent.
    f.w().words().CheckIdenticalEntries();
    QVERIFY(f.env.dialogs.boxes.isEmpty()); // nothing twice yet

    // Sorted by English: bank, tree, then the new row.
    WordRowsModel *rows = f.rows();
    // Row 2 is the blank row, so this adds a second "bank" with another foreign word. Entries
    // count as identical by the English word alone.
    QVERIFY(rows->setData(rows->index(2, f.english), QStringLiteral("bank")));
    QVERIFY(rows->setData(rows->index(2, f.foreign), QStringLiteral("Ufer")));
    QVERIFY(f.w().words().saveWordEdits());
    // With the option off the save shows nothing, and the check is then asked for by hand. Either
    // way one box must have appeared by the end.
    if (!optionOn) {
        QVERIFY(f.env.dialogs.boxes.isEmpty());
        f.w().words().CheckIdenticalEntries();
    }
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    const ShownBox box = f.env.dialogs.last();
    // The prompt is compared exactly, including the line breaks, which are a line feed followed by
    // a carriage return.
    QCOMPARE(box.prompt, QStringLiteral("The following identical entries have been found in your words list: "
                                        "\n\rbank = Bank\n\rbank = Ufer"));
    QCOMPARE(box.icon, MsgBox::Information);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));
}

void tst_WordList::hiddenGridHoldsNoRows_data()
{
    QTest::addColumn<QStringList>("clicks"); // "Food", "Language" and "Root" stand for their keys
    QTest::addRow("after start-up") << QStringList{};
    QTest::addRow("a lesson, then the root") << QStringList{"Food", "Root"};
    QTest::addRow("a lesson, then its language") << QStringList{"Food", "Language"};
}

// A grid out of sight reads nothing, and holds no read of the file open:
// else the pauses read the whole lesson behind it, at start-up the first
// one, however big.
void tst_WordList::hiddenGridHoldsNoRows()
{
    QFETCH(QStringList, clicks);
    WordWindow f([](Database &db, qint32) {
        // One statement that counts from 1 to 600 and files the words under the lowest category
        // ID, which is "Food".
        db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                  "INSERT INTO Words (Category, WordEnglish, WordForeign) "
                                  "SELECT (SELECT Min(ID) FROM Categories), 'word ' || i, 'Wort ' || i FROM n"));
    });
    for (const QString &click : std::as_const(clicks)) {
        f.click(click == QLatin1String("Food")       ? QStringLiteral("T %1").arg(f.food)
                : click == QLatin1String("Language") ? QStringLiteral("S %1").arg(f.language)
                                                     : QStringLiteral("Root"));
    }
    QVERIFY(f.control<QWidget>("pnlWords")->isHidden());
    WordsModel *table = f.rows()->table();
    // Empty and with nothing more to fetch: a fetch made in an idle moment would find no work
    // here. A table that was merely empty could still read on.
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!table->canFetchMore());

    // Shown again, the lesson is read afresh.
    f.open(f.food);
    QVERIFY(f.rows()->realRowCount() > 0);
    // "bread" sorts before "word 1" and the others, so it is in the first row whatever part of the
    // lesson has been read.
    QCOMPARE(f.rows()->index(0, f.english).data().toString(), QStringLiteral("bread"));
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_WordList::identicalCheckIsOfTheWordsOnShow_data()
{
    QTest::addColumn<QString>("next"); // the node moved to; "Food" and "Language" stand for their keys
    QTest::addColumn<bool>("keyboard");
    QTest::addRow("click on the root") << "Root" << false;
    QTest::addRow("click on the language") << "Language" << false;
    QTest::addRow("click on a lesson with twins of its own") << "Food" << false;
    QTest::addRow("arrow key to a lesson with twins of its own") << "Food" << true;
}

// Leaving the row saves it; the check that follows is of the lesson the
// word went into, whichever node the tree holds by then.
void tst_WordList::identicalCheckIsOfTheWordsOnShow()
{
    QFETCH(QString, next);
    QFETCH(bool, keyboard);
    WordWindow f(
        [](Database &db, qint32 animals) {
            addWord(db, animals, QStringLiteral("bank"), QStringLiteral("die"), QStringLiteral("Bank"));
            addWord(db, animals, QStringLiteral("tree"), QStringLiteral("der"), QStringLiteral("Baum"));
        },
        {{QStringLiteral("Identical"), 1}});
    // Gives "Food" a pair of its own, "bread" twice. A check made of the lesson moved to would
    // name "bread" instead of "bank", or show a second box.
    addWord(f.db(), f.food, QStringLiteral("bread"), QVariant(), QStringLiteral("Brötchen"));
    if (next == QLatin1String("Food"))
        next = QStringLiteral("T %1").arg(f.food);
    else if (next == QLatin1String("Language"))
        next = QStringLiteral("S %1").arg(f.language);
    // An error is passed over, so that every box shows.
    f.env.dialogs.onBox = [](const ShownBox &box) {
        // The low three bits say which buttons the box has; the other flags must be masked off
        // before comparing.
        return int((box.buttons & 7) == MsgBox::AbortRetryIgnore ? MsgBox::Ignore : MsgBox::OK);
    };
    f.open(f.animals);
    WordRowsModel *rows = f.rows();
    QVERIFY(rows->setData(rows->index(rows->newRow(), f.english), QStringLiteral("bank")));
    // pendingRow() is the row being typed in. The first value started the new word, and the second
    // has to go into the same row.
    QVERIFY(rows->setData(rows->index(rows->pendingRow(), f.foreign), QStringLiteral("Ufer")));

    if (keyboard)
        f.arrowTo(next);
    else
        f.click(next);
    // Lets work queued by the change of node run, so that a box shown late is counted too.
    QCoreApplication::processEvents();
    // One box and no error: the save itself went through, and only the words of "Animals" were
    // looked at.
    QCOMPARE(f.env.dialogs.prompts(),
             QStringList{QStringLiteral("The following identical entries have been found in your words list: "
                                        "\n\rbank = Bank\n\rbank = Ufer")});
    QCOMPARE(f.env.dialogs.last().icon, MsgBox::Information);
    // The move is completed all the same; the message does not hold the tree back.
    QCOMPARE(f.selectedKey(), next);
    QCOMPARE(storedWords(f.db(), f.animals).last(), QStringLiteral("bank|<null>|Ufer"));
}

void tst_WordList::declinedSaveKeepsTreeAndGridTogether_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addRow("mouse click on another category") << false;
    QTest::addRow("arrow key to another category") << true;
}

void tst_WordList::declinedSaveKeepsTreeAndGridTogether()
{
    QFETCH(bool, keyboard);
    WordWindow f(threeAnimals);
    const QString animalsKey = QStringLiteral("T %1").arg(f.animals);
    const QString foodKey = QStringLiteral("T %1").arg(f.food);
    f.click(animalsKey);
    QCOMPARE(f.column(f.english), QStringList({"ape", "mouse", "pear-tree"}));
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'the list is locked'); END"));
    WordRowsModel *rows = f.rows();
    QVERIFY(rows->setData(rows->index(rows->newRow(), f.english), QStringLiteral("owl")));

    // Leaving the category tries the save; Ignore keeps the word unsaved, and
    // the tree stays with the words on show.
    f.env.dialogs.answer({MsgBox::Ignore});
    if (keyboard)
        f.arrowTo(foodKey);
    else
        f.click(foodKey);
    QCoreApplication::processEvents();
    // One attempt, one box: putting the tree back on "Animals" must not try the save a second
    // time.
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    QCOMPARE(f.env.dialogs.last().title, QStringLiteral("frmGlobal: saveWordEdits"));
    // The tree returns to the lesson whose words the grid holds. If it stayed on "Food", the tree
    // would name one lesson and the unsaved word belong to another.
    QCOMPARE(f.selectedKey(), animalsKey);
    QVERIFY(!f.control<QWidget>("pnlWords")->isHidden());
    // "owl" is missing from the list because it is not a real row yet; the pending edit checked
    // next is what shows it was kept.
    QCOMPARE(f.column(f.english), QStringList({"ape", "mouse", "pear-tree"}));
    QVERIFY(rows->hasPendingEdit());

    // Typing on in the row files it under the category on show.
    QVERIFY(rows->setData(rows->index(rows->pendingRow(), f.foreign), QStringLiteral("Eule")));
    QCOMPARE(f.control<QLineEdit>("txtCategory")->text(), QString::number(f.animals));
    f.db().Execute(QStringLiteral("DROP TRIGGER refuse"));
    // The same move again, now that the database accepts the word. The count of boxes stays at 1,
    // so this time nothing was asked.
    if (keyboard)
        f.arrowTo(foodKey);
    else
        f.click(foodKey);
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    // The word typed before the refusal and the foreign word typed after it arrive as one entry.
    QCOMPARE(storedWords(f.db(), f.animals).last(), QStringLiteral("owl|<null>|Eule"));
    QCOMPARE(storedWords(f.db(), f.food), QStringList({"bread|das|Brot"}));
    QCOMPARE(f.selectedKey(), foodKey);
    QCOMPARE(f.column(f.english), QStringList({"bread"}));
}

void tst_WordList::oneFailedSaveOneBoxPerTabChange_data()
{
    QTest::addColumn<QList<int>>("tabs");  // the tabs chosen in turn
    QTest::addColumn<QList<int>>("boxes"); // boxes shown in all after each
    QTest::addRow("to the test tab") << QList<int>{1} << QList<int>{1};
    // The counts run on: leaving the categories tab fails once, and coming back fails once more,
    // making 1 and then 2.
    QTest::addRow("to the options, back to the categories") << QList<int>{2, 0} << QList<int>{1, 2};
}

void tst_WordList::oneFailedSaveOneBoxPerTabChange()
{
    QFETCH(QList<int>, tabs);
    QFETCH(QList<int>, boxes);
    WordWindow f(threeAnimals);
    f.open(f.animals);
    f.db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Words BEGIN "
                                  "SELECT RAISE(ABORT, 'the list is locked'); END"));
    WordRowsModel *rows = f.rows();
    QVERIFY(rows->setData(rows->index(rows->newRow(), f.english), QStringLiteral("owl")));
    // Set as a handler so that it answers however many boxes appear; the count, not a lack of
    // answers, then decides the test.
    f.env.dialogs.onBox = [](const ShownBox &) { return MsgBox::Ignore; };

    for (int i = 0; i < tabs.size(); ++i) {
        f.control<QTabWidget>("tabsGlobal")->setCurrentIndex(tabs.at(i));
        QCOMPARE(f.env.dialogs.boxes.size(), boxes.at(i));
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("frmGlobal: saveWordEdits"));
    }
    QVERIFY(rows->hasPendingEdit());
    // After the changes of tab the word is still unsaved and the file still has its three words.
    QCOMPARE(storedWords(f.db(), f.animals).size(), 3);
}

// A word changed in the grid that another instance deleted meanwhile, or a
// new word whose lesson it deleted: no engine failure, so no Abort to land
// on.  One line says so, and what was typed is kept; Enter keeps a changed
// word as a new word of its lesson while the lesson is there.
void tst_WordList::changedWordDeletedElsewhereKeepsTheTyping_data()
{
    QTest::addColumn<bool>("newWord"); // typed into the blank row, not a change of "ape"
    QTest::addColumn<QString>("answer"); // "Enter", "No"
    QTest::addColumn<bool>("lessonDeleted");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("stored"); // the lesson's words afterwards
    QTest::addColumn<QStringList>("grid");   // its English words as the grid shows them

    // Names what was typed, "gorilla", and not "ape", the word the other program deleted.
    const QString offer = QStringLiteral(
        "Another program deleted \"gorilla\" meanwhile: save what you typed as a new word in \"Animals\"?");
    const QString lessonGone =
        QStringLiteral("Another program deleted this word's lesson meanwhile; what you typed stays in the list, unsaved.");
    // The new word keeps the "der" and "Affe" of the row it was typed over. It stands last in the
    // file and in the grid, where it is not sorted in among the others until the lesson is loaded
    // again.
    QTest::addRow("Enter saves it as a new word")
        << false << "Enter" << false << offer << QStringList{"pear-tree|der|Birnbaum", "mouse|<null>|Maus", "gorilla|der|Affe"}
        << QStringList{"mouse", "pear-tree", "gorilla"};
    // The answer No leaves two words in the file, while the grid goes on showing "gorilla" in the
    // deleted word's old place.
    QTest::addRow("No keeps it in the grid") << false << "No" << false << offer
                                             << QStringList{"pear-tree|der|Birnbaum", "mouse|<null>|Maus"}
                                             << QStringList{"gorilla", "mouse", "pear-tree"};
    QTest::addRow("its lesson deleted too") << false << "Enter" << true << lessonGone << QStringList{}
                                            << QStringList{"gorilla", "mouse", "pear-tree"};
    // The grid column lists the three old words although they are gone from the file: the grid has
    // not been read again, and the new word is not yet a real row.
    QTest::addRow("a new word whose lesson was deleted") << true << "Enter" << true << lessonGone << QStringList{}
                                                         << QStringList{"ape", "mouse", "pear-tree"};
}

void tst_WordList::changedWordDeletedElsewhereKeepsTheTyping()
{
    QFETCH(bool, newWord);
    QFETCH(QString, answer);
    QFETCH(bool, lessonDeleted);
    QFETCH(QString, prompt);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, grid);
    WordWindow f(threeAnimals);
    f.open(f.animals);
    WordRowsModel *rows = f.rows();
    QCOMPARE(f.column(f.english), QStringList({"ape", "mouse", "pear-tree"}));
    // The edit begins before the other program deletes anything; row 0 is "ape" in the English
    // order.
    QVERIFY(rows->setData(rows->index(newWord ? rows->newRow() : 0, f.english), QStringLiteral("gorilla")));

    {
        // The other instance, on the same file.
        auto other = Database::open(f.path);
        if (!newWord)
            other->Execute(QStringLiteral("DELETE FROM Words WHERE WordEnglish = 'ape'"));
        if (lessonDeleted) {
            // The words go before their category, so that the other program itself leaves no word
            // without a lesson.
            other->Execute(QStringLiteral("DELETE FROM Words WHERE Category = ?"), 128, {qlonglong(f.animals)});
            other->Execute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), 128, {qlonglong(f.animals)});
        }
    }

    f.env.dialogs.onBox = [&](const ShownBox &box) {
        if (answer == QLatin1String("No") && box.buttons == MsgBox::YesNo)
            return int(MsgBox::No);
        // Enter: the default button.
        const QMap<int, QList<int>> buttons = {{MsgBox::OKOnly, {MsgBox::OK}},
                                               {MsgBox::YesNo, {MsgBox::Yes, MsgBox::No}},
                                               {MsgBox::AbortRetryIgnore, {MsgBox::Abort, MsgBox::Retry, MsgBox::Ignore}}};
        // Dividing by DefaultButton2 turns the flag into a position in the list: 0 for
        // DefaultButton1, 1 for DefaultButton2. Enter on a plain Abort, Retry, Ignore box would
        // thus choose Abort.
        return buttons.value(box.buttons).value(box.defaultButton / MsgBox::DefaultButton2);
    };
    bool saved = false;
    // Ending the program arrives here as an exception; caught, it becomes a failure that names the
    // box responsible.
    try {
        saved = f.w().words().saveWordEdits();
    } catch (const ProgramEnded &) {
        QFAIL(qPrintable(QStringLiteral("the program ended at: ") + f.env.dialogs.last().title));
    }
    QCOMPARE(f.env.exit.ended, 0);
    QCOMPARE(f.env.dialogs.prompts(), QStringList{prompt});
    const ShownBox box = f.env.dialogs.last();
    QCOMPARE(box.title, programTitle());
    // The message has to fit on one line.
    QVERIFY2(!box.prompt.contains(QLatin1Char('\n')), qPrintable(box.prompt));
    if (!lessonDeleted) {
        QCOMPARE(box.buttons, MsgBox::YesNo);
        QCOMPARE(box.defaultButton, MsgBox::DefaultButton1);
    }

    // Three stored words occur only in the row where Enter saves the typing as a new word: two old
    // ones and "gorilla". In the other rows there are two or none, and the save must report false.
    const bool asNew = stored.size() == 3;
    QCOMPARE(saved, asNew);
    QCOMPARE(storedWords(f.db(), f.animals), stored);
    // No word may be left pointing to a category that does not exist, which is what saving into
    // the deleted lesson would do.
    QCOMPARE(f.query(QStringLiteral("SELECT count(*) AS n FROM Words WHERE Category NOT IN (SELECT ID FROM Categories)"),
                     {QStringLiteral("n")}),
             QStringList{QStringLiteral("0")});
    QCOMPARE(f.column(f.english), grid);
    QCOMPARE(rows->hasPendingEdit(), !asNew);
    if (!asNew)
        QCOMPARE(rows->index(rows->pendingRow(), f.english).data().toString(), QStringLiteral("gorilla"));
    // Leaving the row asks again, once per command, and never ends the program.
    f.env.dialogs.clear();
    // Once saved, leaving is silent. While the typing is unsaved, the move tries again and shows
    // one box, the earlier ones having been cleared.
    f.select(QStringLiteral("T %1").arg(f.food));
    QCOMPARE(f.env.dialogs.boxes.size(), asNew ? 0 : 1);
    QCOMPARE(f.env.exit.ended, 0);
}

void tst_WordList::lockedFileIsReportedAfterAShortWait()
{
    WordWindow f(threeAnimals);
    f.open(f.animals);
    WordRowsModel *rows = f.rows();
    QVERIFY(rows->setData(rows->index(rows->newRow(), f.english), QStringLiteral("owl")));

    // Another program holds the file locked for writing.
    auto other = Database::open(f.path);
    // Keeps other connections from writing until the COMMIT in the handler below.
    other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    QString noteWhileWaiting;
    f.env.dialogs.onBox = [&](const ShownBox &) {
        // Read while the box is open, because the note is gone from the status bar some time after
        // the save.
        noteWhileWaiting = f.control<QLabel>("sbrPanel1")->text();
        // Frees the file before Retry is answered, so the second attempt succeeds and one box is
        // all there is.
        other->Execute(QStringLiteral("COMMIT"));
        return MsgBox::Retry;
    };
    QVERIFY(f.w().words().saveWordEdits());

    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    const ShownBox box = f.env.dialogs.last();
    QCOMPARE(box.title, QStringLiteral("frmGlobal: saveWordEdits"));
    QVERIFY2(box.prompt.contains(QStringLiteral("database is locked")), qPrintable(box.prompt));
    QVERIFY2(noteWhileWaiting.contains(QStringLiteral("Waiting for the database")), qPrintable(noteWhileWaiting));
    QCOMPARE(storedWords(f.db(), f.animals).last(), QStringLiteral("owl|<null>|<null>"));
    // The note is not cleared by the time the save returns, so the check is repeated for a while
    // with events running.
    QTRY_VERIFY(f.control<QLabel>("sbrPanel1")->text().isEmpty());
}

void tst_WordList::longWordSurvivesTheCellEditor()
{
    // 40,003 letters, more than the 32,767 a QLineEdit takes by default. The "end" would be the
    // first thing lost if the text were cut.
    const QString longWord = QString(40000, QLatin1Char('x')) + QStringLiteral("end");
    WordWindow f([&](Database &db, qint32 animals) { addWord(db, animals, longWord, QVariant(), QStringLiteral("lang")); });
    f.open(f.animals);
    // Opened and left with Enter, unchanged.
    const QModelIndex cell = f.rows()->index(0, f.english);
    f.grid()->setCurrentIndex(cell);
    f.grid()->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(f.grid()->indexWidget(cell));
    QVERIFY(editor);
    // Return hands the editor's text back to the row even though nothing was typed, so an editor
    // that had shortened the word would now overwrite it.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(f.w().words().saveWordEdits());
    // Compares the whole stored word, not its length, together with the Null article and the
    // foreign word, which must be untouched.
    QCOMPARE(storedWords(f.db(), f.animals), QStringList({longWord + QStringLiteral("|<null>|lang")}));
}

VELKO_TEST_MAIN(tst_WordList)
#include "tst_wordlist.moc"
