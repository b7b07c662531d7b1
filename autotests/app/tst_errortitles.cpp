// The error dialog names the procedure whose statement failed: "<module>:
// <procedure>".  Each row makes a real statement of one reporting procedure
// fail (a table renamed, a trigger that refuses, a box that cannot be
// shown) and drives the window as a user does, so renaming a real procedure's
// handler, or reporting through the wrong one, breaks a row here.
#include "categories/CategoryWindow.h"
#include "common/TestMain.h"

#include "app/Failure.h"

#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QSqlDriver>
#include <QTest>
#include <functional>
#include <sqlite3.h>

namespace {

using Step = std::function<void(CategoryWindow &)>;

// Runs on the window's own connection, so a renamed table or refusing trigger meets the statements
// the window issues afterwards. The text is read as Latin-1; keep it plain ASCII.
void execute(CategoryWindow &f, const char *sql)
{
    f.db().Execute(QString::fromLatin1(sql));
}

WordRowsModel *rowsOf(CategoryWindow &f)
{
    return f.control<WordGrid>("grdWords")->rows();
}

// Writes to the model's blank new row only. The entry stays pending until something saves it,
// which lets a row set it up in `inject` and have the save fail in `act`.
void typeNewWord(CategoryWindow &f, const QString &english)
{
    WordRowsModel *rows = rowsOf(f);
    rows->setData(rows->index(rows->newRow(), rows->fieldIndex(QStringLiteral("WordEnglish"))), english);
}

// The tree with no node selected, as after a node was removed under it.
void selectNothing(CategoryWindow &f)
{
    // With the tree's signals blocked, the window's own handlers do not hear that the selection is
    // gone. The block ends when this function returns.
    const QSignalBlocker quiet(f.tree());
    f.tree()->setCurrentItem(nullptr);
}

// The search for identical entries is cut short as it starts, as an
// interrupted statement is: the save before it goes through.
void interruptTheIdenticalCheck(CategoryWindow &f)
{
    // The driver hands out a QVariant that holds a `sqlite3 *`, so `constData()` points at that
    // pointer and is dereferenced once. This requires a connection made by the SQLite driver.
    sqlite3 *program = *static_cast<sqlite3 *const *>(f.db().connection().driver()->handle().constData());
    // SQLite takes a plain C function pointer, so the lambda captures nothing and receives the
    // connection through `context`. For this trace event the last argument is the statement's SQL
    // text.
    const auto onStatement = [](unsigned, void *context, void *, void *sql) -> int {
        // Matching on a piece of the query lets the INSERT before it run untouched. If the query's
        // FROM clause is reworded, this text must follow, or the hook never fires.
        if (QByteArray(static_cast<const char *>(sql)).contains("FROM Words AS Words1, Words AS Words2"))
            sqlite3_interrupt(static_cast<sqlite3 *>(context));
        return 0;
    };
    // The hook stays on the connection after this function returns, so each later run of the query
    // is interrupted as well. The window built for the next row starts without it.
    sqlite3_trace_v2(program, SQLITE_TRACE_STMT, onStatement, program);
}

// Clicks with the real mouse position, so the item has to be visible first. In the rows below,
// keys such as "T 1" name a category by its id and "S 1" a language.
void clickNode(CategoryWindow &f, const QString &key)
{
    QTreeWidgetItem *item = f.node(key);
    // An item under a collapsed parent has no rectangle to click. The walk starts at the parent,
    // so for a top-level item it does nothing.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        f.tree()->expandItem(up);
    // Scrolling has to precede `visualItemRect`, which gives the position in the viewport as it is
    // scrolled at that moment.
    f.tree()->scrollToItem(item);
    QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, f.tree()->visualItemRect(item).center());
}

// Closes the category dialog once it is up, whatever happened before.
void closeDialogWhenShown(CategoryWindow &f, std::function<void(frmCategory &)> script = {})
{
    // Call this before triggering the action that opens the dialog, so that the script is already
    // waiting. Without a script, an empty one is passed, which leaves the dialog's fields alone.
    whenDialogShows(f.w(), script ? script : [](frmCategory &) {});
}

void startTestOn(CategoryWindow &f, qint64 category)
{
    // The braces do not accept a silent narrowing from qint64, hence the explicit cast. The tests'
    // ids are tiny, so nothing is cut off.
    f.choose({qint32(category)});
    f.startStop();
}

// The next box with exactly these buttons and icon fails as it is shown, as a
// statement of the procedure showing it does; every other box is answered
// as before.
void failNextBox(CategoryWindow &f, int style)
{
    // The handler in place is copied here, so `init` must have set it before. A second call would
    // wrap the first one.
    auto answered = f.env.dialogs.onBox;
    // The flag is shared because a `std::function` may be copied; each copy of the handler must
    // know that the failure has already happened.
    auto failed = std::make_shared<bool>(false);
    f.env.dialogs.onBox = [answered, failed, style](const ShownBox &box) {
        // The whole style must match: `OKOnly` alone does not catch a box that also carries the
        // Information icon, nor an Abort/Retry/Ignore error box.
        if (!*failed && (box.buttons | box.icon) == style) {
            *failed = true;
            // Thrown out of the box call, the failure passes through the procedure that wanted to
            // show the box. The flag was set first, so the error box that follows is answered
            // normally.
            throw Failure(QStringLiteral("Out of memory"));
        }
        return answered(box);
    };
}

void answer(CategoryWindow &f, const QString &typed)
{
    auto *box = f.control<QLineEdit>("txtWordForeign");
    box->setText(typed);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// Lets a Step be stored in a test data column and fetched again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class tst_ErrorTitles : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;

private slots:
    // Runs before each data row, so every row gets a new window and starts from the same few
    // words.
    void init()
    {
        f = std::make_unique<CategoryWindow>();
        // English (1): "Lesson 1" (1) with house and tree, "Lesson 2" (2);
        // French (2): "Verbs" (3) with one word.
        Database &db = f->db();
        // The order of these inserts fixes the ids that the rows use: "S 1" is English, "T 3" is
        // Verbs. Inserting something earlier would shift them.
        const qint64 english = addLanguage(db, QStringLiteral("English"));
        const qint64 french = addLanguage(db, QStringLiteral("French"));
        const qint64 lesson1 = addCategory(db, QStringLiteral("Lesson 1"), english);
        addCategory(db, QStringLiteral("Lesson 2"), english);
        const qint64 verbs = addCategory(db, QStringLiteral("Verbs"), french);
        addWord(db, lesson1, QStringLiteral("house"), QVariant(), QStringLiteral("Haus"));
        addWord(db, lesson1, QStringLiteral("tree"), QVariant(), QStringLiteral("Baum"));
        addWord(db, verbs, QStringLiteral("to go"), QVariant(), QStringLiteral("aller"));
        // The records went in behind the window's back, so the tree is built only now. The window
        // must also be shown before items can be clicked.
        f->w().categories().ShowCategories();
        f->w().show();
        // Every error is passed over; every question answered Yes.
        f->env.dialogs.onBox = [](const ShownBox &box) {
            // `& 7` keeps the low three bits, so flags set above them do not disturb the
            // comparison of the button set.
            if ((box.buttons & 7) == MsgBox::AbortRetryIgnore)
                return int(MsgBox::Ignore);
            if ((box.buttons & 7) == MsgBox::YesNo)
                return int(MsgBox::Yes);
            return int(MsgBox::OK);
        };
    }
    // Destroys the window before `init` builds the next one. Assigning a new one alone would
    // construct it while the old one was still alive.
    void cleanup() { f.reset(); }

    // In each row `inject` prepares the fault and must stay silent, `act` is the user's step that
    // runs into it, and `title` is what the first error box must carry.
    void firstFailureNamesItsProcedure_data()
    {
        QTest::addColumn<Step>("inject");
        QTest::addColumn<Step>("act");
        QTest::addColumn<QString>("title");

        QTest::addRow("loading a category's words")
            << Step([](CategoryWindow &f) { execute(f, "ALTER TABLE Words RENAME TO WordsAway"); })
            << Step([](CategoryWindow &f) { clickNode(f, "T 1"); }) << "frmGlobal: RefreshWords";
        QTest::addRow("rebuilding the tree")
            << Step([](CategoryWindow &f) { execute(f, "ALTER TABLE Languages RENAME TO LanguagesAway"); })
            << Step([](CategoryWindow &f) { f.control<QTabWidget>("tabsGlobal")->setCurrentIndex(1); })
            << "frmGlobal: ShowCategories";
        QTest::addRow("saving a typed word")
            << Step([](CategoryWindow &f) {
                   // The category is opened before the trigger exists and the word is typed last.
                   // Nothing fails until `act` clicks another category, which makes the window
                   // save the pending word.
                   clickNode(f, "T 1");
                   execute(f, "CREATE TRIGGER refuse BEFORE INSERT ON Words BEGIN SELECT RAISE(ABORT, 'no'); END");
                   typeNewWord(f, QStringLiteral("owl"));
               })
            << Step([](CategoryWindow &f) { clickNode(f, "T 2"); }) << "frmGlobal: saveWordEdits";
        QTest::addRow("deleting grid rows")
            << Step([](CategoryWindow &f) {
                   clickNode(f, "T 1");
                   // The trigger refuses deletions only, so the words still load and there is a
                   // first row to select.
                   execute(f, "CREATE TRIGGER refuse BEFORE DELETE ON Words BEGIN SELECT RAISE(ABORT, 'no'); END");
               })
            << Step([](CategoryWindow &f) {
                   auto *grid = f.control<WordGrid>("grdWords");
                   grid->setFocus();
                   grid->selectRow(0);
                   QTest::keyClick(grid, Qt::Key_Delete);
               })
            << "frmGlobal: deleteWordRows";
        QTest::addRow("listing identical entries")
            << Step([](CategoryWindow &f) {
                   f.control<QCheckBox>("chkIdentical")->setChecked(true);
                   clickNode(f, "T 1");
                   // "house" is already in Lesson 1, so the new entry is a duplicate. No trigger
                   // blocks the save; what fails is the search that follows it.
                   typeNewWord(f, QStringLiteral("house"));
                   interruptTheIdenticalCheck(f);
               })
            << Step([](CategoryWindow &f) { f.w().words().saveWordEdits(); }) << "frmGlobal: CheckIdenticalEntries";
        QTest::addRow("renaming a language in place")
            << Step([](CategoryWindow &f) {
                   execute(f, "CREATE TRIGGER refuse BEFORE UPDATE ON Languages BEGIN SELECT RAISE(ABORT, 'no'); END");
                   clickNode(f, "S 1");
               })
            << Step([](CategoryWindow &f) {
                   f.action("mnuCategoryProperties")->trigger();
                   // The in-place editor exists only once the action has started the edit, so it
                   // is looked up afterwards among the tree's children. Return commits the new
                   // name and leads to the refused UPDATE.
                   auto *editor = f.tree()->findChild<QLineEdit *>();
                   QVERIFY(editor);
                   editor->setText(QStringLiteral("Anglais"));
                   QTest::keyClick(editor, Qt::Key_Return);
               })
            << "frmGlobal: tvwCategories_AfterLabelEdit";
        // Emitting the signal runs the handler without opening a popup, which would wait for
        // input. The failure comes from the missing selection alone; the database is intact.
        QTest::addRow("enabling the Category menu")
            << Step(selectNothing) << Step([](CategoryWindow &f) { emit f.menu()->aboutToShow(); })
            << "frmGlobal: error_mnuCategory_Click";
        QTest::addRow("New Category") << Step(selectNothing) << Step([](CategoryWindow &f) {
            // Armed although an error is expected first: after Ignore the procedure may go on and
            // open the dialog, which would then wait for a user.
            closeDialogWhenShown(f);
            f.action("mnuCategoryNew")->trigger();
        }) << "frmGlobal: mnuCategoryNew_Click";
        QTest::addRow("deleting a category")
            << Step([](CategoryWindow &f) {
                   execute(f, "CREATE TRIGGER refuse BEFORE DELETE ON Categories BEGIN SELECT RAISE(ABORT, 'no'); END");
                   // Lesson 2 has no words and its language keeps Lesson 1, so the category's own
                   // DELETE is the statement that fails.
                   clickNode(f, "T 2");
               })
            << Step([](CategoryWindow &f) { f.action("mnuCategoryDelete")->trigger(); })
            << "frmGlobal: mnuCategoryDelete_Click";
        QTest::addRow("removing a language left empty")
            << Step([](CategoryWindow &f) {
                   execute(f, "CREATE TRIGGER refuse BEFORE DELETE ON Languages BEGIN SELECT RAISE(ABORT, 'no'); END");
                   // Verbs is the only category of French, so deleting it leaves the language
                   // empty and leads to the refused DELETE on Languages. With "T 2", English would
                   // still have Lesson 1.
                   clickNode(f, "T 3");
               })
            << Step([](CategoryWindow &f) { f.action("mnuCategoryDelete")->trigger(); })
            << "basPrograms: DeleteOldLanguages";
        QTest::addRow("looking up a category's language")
            << Step([](CategoryWindow &f) {
                   // Clicked while Languages still has its name, so selecting cannot fail. The
                   // lookup during the deletion is then the first to miss the table.
                   clickNode(f, "T 2");
                   execute(f, "ALTER TABLE Languages RENAME TO LanguagesAway");
               })
            << Step([](CategoryWindow &f) { f.action("mnuCategoryDelete")->trigger(); })
            << "basPrograms: GetLanguage";
        QTest::addRow("listing the languages in the dialog")
            << Step([](CategoryWindow &f) { execute(f, "ALTER TABLE Languages RENAME TO LanguagesAway"); })
            << Step([](CategoryWindow &f) {
                   // The dialog itself reports this error, so the title names frmCategory although
                   // the menu action opened it.
                   closeDialogWhenShown(f);
                   f.action("mnuCategoryNew")->trigger();
               })
            << "frmCategory: ShowLanguages";
        QTest::addRow("storing a new category")
            << Step([](CategoryWindow &f) {
                   execute(f, "CREATE TRIGGER refuse BEFORE INSERT ON Categories BEGIN SELECT RAISE(ABORT, 'no'); END");
               })
            << Step([](CategoryWindow &f) {
                   // English exists and Lesson 3 does not, so confirming the dialog leads to an
                   // INSERT into Categories, which the trigger refuses.
                   closeDialogWhenShown(f, enterAndOk(QStringLiteral("English"), QStringLiteral("Lesson 3")));
                   f.action("mnuCategoryNew")->trigger();
               })
            << "frmCategory: cmdOK_Click";
        QTest::addRow("starting a test")
            << Step([](CategoryWindow &f) { execute(f, "ALTER TABLE Words RENAME TO WordsAway"); })
            << Step([](CategoryWindow &f) { startTestOn(f, 1); }) << "frmGlobal: cmdStartStop_Click";
        QTest::addRow("judging an answer: the verdict cannot be shown")
            << Step([](CategoryWindow &f) {
                   // The test is started before the failure is armed, so the start runs normally
                   // and the fault is left for the box shown after the answer.
                   startTestOn(f, 1);
                   failNextBox(f, MsgBox::OKOnly);
               })
            << Step([](CategoryWindow &f) { answer(f, QStringLiteral("Haus")); })
            << "frmGlobal: txtWordForeign_KeyPress";
        QTest::addRow("a hint that cannot be shown")
            << Step([](CategoryWindow &f) {
                   startTestOn(f, 1);
                   // The icon belongs to the style here: the hint's box is an Information box,
                   // unlike the plain one in the row above.
                   failNextBox(f, MsgBox::Information | MsgBox::OKOnly);
               })
            << Step([](CategoryWindow &f) { f.control<QPushButton>("cmdHint")->click(); }) << "frmGlobal: cmdHint_Click";
    }

    void firstFailureNamesItsProcedure()
    {
        QFETCH(Step, inject);
        QFETCH(Step, act);
        QFETCH(QString, title);
        inject(*f);
        // A box shown during the preparation would mean that the failure did not come from `act`;
        // its prompt is printed to show what went wrong.
        QVERIFY2(f->env.dialogs.boxes.isEmpty(), qPrintable(f->env.dialogs.prompts().join(QLatin1Char('\n'))));
        act(*f);
        // Lets work that the action left in the event queue run before the boxes are read.
        QCoreApplication::processEvents();

        QStringList errorTitles;
        for (const ShownBox &box : std::as_const(f->env.dialogs.boxes)) {
            // Questions and notices are recorded too; only boxes offering Abort, Retry and Ignore
            // count as errors here.
            if ((box.buttons & 7) == MsgBox::AbortRetryIgnore)
                errorTitles << box.title;
        }
        // `first()` must not be called on an empty list, so this check comes before it. Further
        // errors may follow the first one because each is ignored; they are not compared.
        QVERIFY2(!errorTitles.isEmpty(), "no error was reported");
        QCOMPARE(errorTitles.first(), title);
    }
};

VELKO_TEST_MAIN(tst_ErrorTitles)
#include "tst_errortitles.moc"
