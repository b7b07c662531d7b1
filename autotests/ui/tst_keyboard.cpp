// The main window with the keyboard alone, and what a screen reader is told:
// where the focus goes, that Tab leaves every control, that a hidden grid
// changes nothing, that Delete and the menu key work on the grid's current
// row, and that every control has a name.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "db/Database.h"
#include "quiz/TestRun.h"
#include "ui/SpinButton.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {

// The main window, active, on a database of one language with a category
// of three words.
struct KeyboardWindow : MainWindow
{
    qint32 animals = 0;

    // Loading is put off so that the words are in the database before the window reads it. The
    // window has to be active, because QApplication::focusWidget() reports nothing for an
    // application without an active window.
    KeyboardWindow() : MainWindow({.load = false, .activate = true})
    {
        {
            // The inner block lets go of this database object before load() is called.
            auto db = Database::open(path);
            const qint32 german = addLanguage(*db, QStringLiteral("German"));
            animals = addCategory(*db, QStringLiteral("Animals"), german);
            addWord(*db, animals, QStringLiteral("ape"), QStringLiteral("der"), QStringLiteral("Affe"));
            addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
            addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        }
        load();
    }

    // Chooses the category in the tree with the keyboard: its node becomes
    // the tree's current one, which loads its words.
    void openAnimals()
    {
        tree()->setFocus();
        select(QStringLiteral("T %1").arg(animals));
        QVERIFY(control<QFrame>("pnlWords")->isVisible());
        // The blank row at the end, meant for a new word, is not counted.
        QCOMPARE(rows()->realRowCount(), 3);
    }
    // The grid with the focus on a cell of `row` (-1: the blank row).
    void focusGridRow(int row)
    {
        grid()->setFocus();
        const int r = row < 0 ? rows()->newRow() : row;
        // The cell is picked by field name, so the helper does not depend on the order of the
        // columns. It lies in the English column, which is one the user can see.
        grid()->setCurrentIndex(rows()->index(r, field("WordEnglish")));
        QCOMPARE(QApplication::focusWidget(), grid());
    }

    // Every word as "category|english", in ID order.
    QStringList words()
    {
        return query(QStringLiteral("SELECT Category, WordEnglish FROM Words ORDER BY ID"),
                     {QStringLiteral("Category"), QStringLiteral("WordEnglish")});
    }

    void startTest() { QVERIFY(MainWindow::startTest({animals})); }
};

QString accessibleName(QObject *object)
{
    // Asks for the name the way a screen reader does, so a name that Qt derives from a label or a
    // text counts as well. An object without an accessible interface gives an empty string, which
    // the callers treat as having no name.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

QString describe(QWidget *widget)
{
    // Class and object name for the failure messages. It takes null, since the focus may be
    // nowhere.
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                  : QStringLiteral("nothing");
}

} // namespace

class tst_Keyboard : public QObject
{
    Q_OBJECT

private slots:
    void hiddenGridKeepsNoFocusAndChangesNothing_data();
    void hiddenGridKeepsNoFocusAndChangesNothing();
    void tabLeavesEveryList_data();
    void tabLeavesEveryList();
    void deleteActsOnTheCurrentRow_data();
    void deleteActsOnTheCurrentRow();
    void cellOpensWithEnterAndIsNamed_data();
    void cellOpensWithEnterAndIsNamed();
    void startPutsTheKeyboardInTheAnswerBox_data();
    void startPutsTheKeyboardInTheAnswerBox();
    void answerBoxNamesTheWordAsked();
    void ctrlRRereadsTheWordAsked();
    void tabFollowsTheHintLine();
    void undoKeysOfTheTest_data();
    void undoKeysOfTheTest();
    void ctrlTabChangesTheTabFromEveryList_data();
    void ctrlTabChangesTheTabFromEveryList();
    void everyControlHasAName();
};

void tst_Keyboard::hiddenGridKeepsNoFocusAndChangesNothing_data()
{
    QTest::addColumn<int>("row"); // -1: the blank row
    QTest::addColumn<int>("away");
    QTest::addRow("a word, by the test tab") << 1 << 1;
    QTest::addRow("a word, by the options") << 1 << 2;
    QTest::addRow("the blank row, by the test tab") << -1 << 1;
}

void tst_Keyboard::hiddenGridKeepsNoFocusAndChangesNothing()
{
    QFETCH(int, row);
    QFETCH(int, away);
    KeyboardWindow f;
    f.openAnimals();
    f.focusGridRow(row);
    // Read from the database and not from the model, so that a change that was really stored is
    // noticed.
    const QStringList before = f.words();

    // Leaving the tab and coming back must put the tree on its root again, which hides the grid
    // that just had the focus.
    f.tabs()->setCurrentIndex(away);
    f.tabs()->setCurrentIndex(0);

    // Back on the tree's root: the grid is hidden and the focus is elsewhere.
    QVERIFY(!f.grid()->isVisible());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(!focus || focus->isVisible(), qPrintable(describe(focus)));
    // The second half catches a child of the grid, such as an open cell editor, which could hold
    // the focus while the grid itself does not.
    QVERIFY(focus != f.grid() && !f.grid()->isAncestorOf(focus));

    // Keys that still reach the hidden grid change nothing.
    QTest::keyClicks(f.grid(), QStringLiteral("zebra"));
    QTest::keyClick(f.grid(), Qt::Key_Return);
    QTest::keyClick(f.grid(), Qt::Key_Delete);
    // With nothing typed into a row there is nothing to save, and that has to count as success.
    // The tab switch after it is one more moment at which a stray edit could be stored.
    QVERIFY(f.w().words().saveWordEdits());
    f.tabs()->setCurrentIndex(2);
    QCOMPARE(f.words(), before);
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_Keyboard::tabLeavesEveryList_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("lastRow"); // else the first
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("duringTest");
    // Item views may use Tab to step from cell to cell, which would trap a keyboard user in a long
    // list. The rows take the first and the last row and both directions, as the ends are where
    // such stepping behaves differently.
    QTest::addRow("word grid, Tab") << "grdWords" << false << false << false;
    QTest::addRow("word grid, Shift+Tab from the first cell") << "grdWords" << false << true << false;
    QTest::addRow("word grid, Tab from the blank row") << "grdWords" << true << false << false;
    QTest::addRow("review stack, Tab") << "lstStack" << false << false << true;
    QTest::addRow("review stack, Shift+Tab") << "lstStack" << false << true << true;
    QTest::addRow("review stack, Tab from the last row") << "lstStack" << true << false << true;
    QTest::addRow("categories to test, Tab") << "lstCategories" << false << false << false;
    QTest::addRow("tree, Shift+Tab") << "tvwCategories" << false << true << false;
}

void tst_Keyboard::tabLeavesEveryList()
{
    QFETCH(QString, control);
    QFETCH(bool, lastRow);
    QFETCH(bool, backwards);
    QFETCH(bool, duringTest);
    KeyboardWindow f;
    // Brings the wanted list on screen: the review stack needs a running test, the categories to
    // test are on the second tab, and the grid and the tree are on the first one with a category
    // open.
    if (duringTest)
        f.startTest();
    else if (control == QLatin1String("lstCategories"))
        f.tabs()->setCurrentIndex(1);
    else
        f.openAnimals();
    // The common base class lets the grid, the stack, the list and the tree go through the same
    // steps.
    auto *view = f.w().findChild<QAbstractItemView *>(control);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    // An empty view would have no current row, and Tab might leave it for that reason alone.
    QVERIFY(view->model()->rowCount() > 0);
    view->setFocus();
    const int row = lastRow ? view->model()->rowCount() - 1 : 0;
    int column = 0;
    // Moves on to the first column that is shown, since a cell in a hidden column is no place a
    // user could be in. Only table views are asked, and the loop stops at the last column at the
    // latest.
    while (view->model()->columnCount() > column + 1 && qobject_cast<QTableView *>(view) &&
           static_cast<QTableView *>(view)->isColumnHidden(column))
        ++column;
    view->setCurrentIndex(view->model()->index(row, column));
    QCOMPARE(QApplication::focusWidget(), view);

    if (backwards)
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::keyClick(view, Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus != view, qPrintable(control + QStringLiteral(" kept the focus")));
    // It is not enough that the view lost the focus: it must have gone to something the user can
    // see.
    QVERIFY2(focus && focus->isVisible(), qPrintable(describe(focus)));
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_Keyboard::ctrlTabChangesTheTabFromEveryList_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("tab");
    QTest::addRow("word grid") << "grdWords" << false << 1;
    // The tabs go round: one step back from the first, index 0, leads to the last, index 2.
    QTest::addRow("tree, backwards") << "tvwCategories" << true << 2;
    QTest::addRow("categories to test") << "lstCategories" << false << 2;
    // A test is running here, on index 1, so one step back ends on index 0.
    QTest::addRow("review stack, backwards") << "lstStack" << true << 0;
}

void tst_Keyboard::ctrlTabChangesTheTabFromEveryList()
{
    QFETCH(QString, control);
    QFETCH(bool, backwards);
    QFETCH(int, tab);
    KeyboardWindow f;
    f.openAnimals();
    if (control == QLatin1String("lstStack")) {
        f.startTest();
        // Changing the tab during a test asks first. The answer has to be waiting before the key
        // is sent.
        f.env.dialogs.answer({MsgBox::Yes}); // leave the test
    } else if (control == QLatin1String("lstCategories")) {
        f.tabs()->setCurrentIndex(1);
    }
    auto *view = f.w().findChild<QAbstractItemView *>(control);
    view->setFocus();
    // In the grid the current cell is in the English column; the other views use column 0.
    view->setCurrentIndex(view->model()->index(0, view == f.grid() ? f.field("WordEnglish") : 0));
    const QStringList before = f.words();

    QTest::keyClick(view, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QCOMPARE(f.tabs()->currentIndex(), tab);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus && focus->isVisible(), qPrintable(describe(focus)));
    // The key must change the tab and do nothing else: no cell is opened for editing and no word
    // is altered.
    QVERIFY(!f.grid()->isEditing());
    QCOMPARE(f.words(), before);
}

void tst_Keyboard::deleteActsOnTheCurrentRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("Delete key") << "key";
    QTest::addRow("menu key, first item, Enter") << "menu";
}

void tst_Keyboard::deleteActsOnTheCurrentRow()
{
    QFETCH(QString, how);
    KeyboardWindow f;
    f.openAnimals();
    f.focusGridRow(1);
    // Only a cell is current and no whole row is selected, so the deletion has to find its row
    // from the current cell.
    QVERIFY(f.grid()->selectedWholeRows().isEmpty());

    if (how == QLatin1String("key")) {
        QTest::keyClick(f.grid(), Qt::Key_Delete);
    } else {
        // The starting text and "(none)" below tell a menu that never came from one that came
        // without a current item.
        QString active = QStringLiteral("(no menu)");
        // Looked at once the menu is on screen and has settled its item.
        QTimer::singleShot(0, f.window.get(), [&] {
            // Both timers are set up before the event is sent, because they have to run while the
            // menu is open. Enter, or close() when no item is current, then ends the menu so that
            // sendEvent() can return.
            QTimer::singleShot(0, f.window.get(), [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                active = menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("(none)");
                if (menu->activeAction())
                    QTest::keyClick(menu, Qt::Key_Return);
                else
                    menu->close();
            });
        });
        // The rectangle is in viewport coordinates, so the screen position is mapped from the
        // viewport and not from the grid, whose headers would shift it.
        const QRect cell = f.grid()->visualRect(f.grid()->currentIndex());
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, cell.center(),
                                  f.grid()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(f.grid(), &menuKey);
        // The menu key alone must put the user on this item, without an arrow key first.
        QCOMPARE(active, QStringLiteral("Delete Row"));
    }

    const QString id = QString::number(f.animals);
    // Row 1 was "cat", the second of three, so the first and the last word remain. Deleting the
    // wrong row would leave another pair.
    QCOMPARE(f.words(), QStringList({id + QStringLiteral("|ape"), id + QStringLiteral("|dog")}));
    QCOMPARE(f.rows()->realRowCount(), 2);
    QVERIFY(f.env.dialogs.boxes.isEmpty());
}

void tst_Keyboard::cellOpensWithEnterAndIsNamed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addRow("English") << "WordEnglish" << "English word";
    QTest::addRow("article") << "Article" << "Article";
    QTest::addRow("foreign") << "WordForeign" << "Foreign word";
}

void tst_Keyboard::cellOpensWithEnterAndIsNamed()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    KeyboardWindow f;
    f.openAnimals();
    f.focusGridRow(0);
    // The field name gives the column, so each row of the table opens another cell of the same
    // word.
    const QModelIndex cell = f.rows()->index(0, f.rows()->fieldIndex(field));
    f.grid()->setCurrentIndex(cell);
    QTest::keyClick(f.grid(), Qt::Key_Return);
    QVERIFY(f.grid()->isEditing());
    // indexWidget() gives the editor opened for this cell, and null if Enter opened none there.
    QWidget *editor = f.grid()->indexWidget(cell);
    QVERIFY(editor);
    QCOMPARE(accessibleName(editor), name);
    // The editor holds the cell's text; Esc leaves the word as it was.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!f.grid()->isEditing());
    // Escape has to drop the edit altogether. A pending one could still be saved later, when the
    // row or the tab is left.
    QVERIFY(!f.rows()->hasPendingEdit());
}

void tst_Keyboard::startPutsTheKeyboardInTheAnswerBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("button") << "button";
    QTest::addRow("menu") << "menu";
    QTest::addRow("F2") << "F2";
}

void tst_Keyboard::startPutsTheKeyboardInTheAnswerBox()
{
    QFETCH(QString, how);
    KeyboardWindow f;
    f.tabs()->setCurrentIndex(1);
    // A test needs at least one category. The database has only this one, so it is item 0.
    f.control<QListWidget>("lstCategories")->item(0)->setSelected(true);
    if (how == QLatin1String("button")) {
        // In all three ways the focus starts on another control, so finding it in the answer box
        // proves that the start moved it there. Space is the key that presses a focused button.
        f.control<QPushButton>("cmdStartStop")->setFocus();
        QTest::keyClick(f.control<QPushButton>("cmdStartStop"), Qt::Key_Space);
    } else if (how == QLatin1String("menu")) {
        f.control<QListWidget>("lstCategories")->setFocus();
        f.control<QAction>("mnuTestStart")->trigger();
    } else {
        f.control<QListWidget>("lstCategories")->setFocus();
        // The key goes to the list, so F2 has to work as a shortcut of the window and must not be
        // used up by the list.
        QTest::keyClick(f.control<QListWidget>("lstCategories"), Qt::Key_F2);
    }
    QVERIFY(f.w().testRun().running());
    QCOMPARE(QApplication::focusWidget(), f.control<QLineEdit>("txtWordForeign"));

    // The first answer typed lands in the box and is judged.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(f.control<QLineEdit>("txtWordForeign")->text(), QStringLiteral("x"));
}

void tst_Keyboard::answerBoxNamesTheWordAsked()
{
    KeyboardWindow f;
    // Kept for the end: once the test stops, the box must have this name again and no longer speak
    // of a word.
    const QString idle = accessibleName(f.control<QLineEdit>("txtWordForeign"));
    QVERIFY(!idle.isEmpty());
    f.startTest();
    const QString first = f.control<QLineEdit>("txtWordEnglish")->text();
    // The expected word is read from the screen, since the test may ask the words in any order.
    QCOMPARE(accessibleName(f.control<QLineEdit>("txtWordForeign")), QStringLiteral("Answer for: ") + first);

    QTest::keyClicks(f.control<QLineEdit>("txtWordForeign"), QStringLiteral("wrong"));
    QTest::keyClick(f.control<QLineEdit>("txtWordForeign"), Qt::Key_Return);
    // After the answer, Return moves on to the next question, so the word is read afresh here; the
    // one kept in "first" may be out of date.
    QCOMPARE(accessibleName(f.control<QLineEdit>("txtWordForeign")), QStringLiteral("Answer for: ") + f.control<QLineEdit>("txtWordEnglish")->text());

    // A hint is read in its box; the focus comes back for the answer.
    f.control<QPushButton>("cmdHint")->setFocus();
    QTest::keyClick(f.control<QPushButton>("cmdHint"), Qt::Key_Space);
    // The list was not cleared after the wrong answer, so the count covers everything since the
    // window opened and not the hint alone.
    QCOMPARE(f.env.dialogs.boxes.size(), 2);
    QCOMPARE(QApplication::focusWidget(), f.control<QLineEdit>("txtWordForeign"));

    f.control<QPushButton>("cmdStartStop")->click();
    QCOMPARE(accessibleName(f.control<QLineEdit>("txtWordForeign")), idle);
}

// Ctrl+R in the answer box makes a screen reader say the word asked again:
// each press changes the box's name (a name set again unchanged is not
// spoken), and the name still says the word.  The name changes once per
// new word, never more.
void tst_Keyboard::tabFollowsTheHintLine()
{
    // Speak and "I was right" are made in code, after the form: Tab still
    // goes along the line they share with the hint, then to the stack.
    KeyboardWindow f;
    f.startTest();
    auto *letters = f.control<QWidget>("spnLetters");
    letters->setFocus();
    // A focus change may take a moment to arrive, so this waits for it before Tab is sent.
    QTRY_VERIFY(letters->hasFocus());
    QTest::keyClick(letters, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.control<QWidget>("cmdSpeak"));
    // "I was right" waits for a verdict to take back: disabled, Tab passes it.
    QVERIFY(!f.control<QWidget>("cmdWasRight")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One Tab goes from the Speak button straight to the stack, past the disabled button between
    // them. Going back must skip it in the same way.
    QCOMPARE(QApplication::focusWidget(), f.control<QWidget>("lstStack"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.control<QWidget>("cmdSpeak"));
}

// Ctrl+Z in the answer box undoes typing, as in every text box, and never
// touches a grade; "I was right" has a key of its own, which no text box
// takes, shown in its menu item and on its button.
void tst_Keyboard::undoKeysOfTheTest_data()
{
    QTest::addColumn<QString>("focus"); // where the key for "I was right" is pressed
    QTest::addRow("in the answer box") << "txtWordForeign";
    QTest::addRow("on the review stack") << "lstStack";
}

void tst_Keyboard::undoKeysOfTheTest()
{
    QFETCH(QString, focus);
    KeyboardWindow f;
    f.startTest();
    auto *answer = f.control<QLineEdit>("txtWordForeign");
    auto *wasRight = f.control<QPushButton>("cmdWasRight");
    const basStack::Module &stack = f.w().testRun().stack();
    const qint32 judged = f.wordOnShow();
    f.answer(QStringLiteral("nein"));
    QTRY_VERIFY(answer->hasFocus());
    QVERIFY(wasRight->isEnabled());
    QCOMPARE(stack.testWords()[judged].Weight, 0.5f);

    QTest::keyClicks(answer, QStringLiteral("ab"));
    QTest::keyClick(answer, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(answer->text() != QLatin1String("ab"), qPrintable(answer->text()));
    QCOMPARE(stack.testWords()[judged].Weight, 0.5f);
    QVERIFY(wasRight->isEnabled());

    auto *item = f.control<QAction>("mnuTestWasRight");
    const QKeySequence key(Qt::Key_F7);
    QCOMPARE(item->shortcut(), key);
    QVERIFY2(wasRight->toolTip().contains(key.toString(QKeySequence::NativeText)), qPrintable(wasRight->toolTip()));
    auto *on = f.control<QWidget>(focus.toLatin1().constData());
    on->setFocus();
    QTRY_VERIFY(on->hasFocus());
    QTest::keyClick(on, Qt::Key_F7);
    QCOMPARE(stack.testWords()[judged].Weight, 1.0f);
    QVERIFY(!wasRight->isEnabled());
}

// Collects the accessible name after each Ctrl+R and compares it with the one before. The word on
// screen serves as the reference throughout, so the order of the questions does not matter.
void tst_Keyboard::ctrlRRereadsTheWordAsked()
{
    KeyboardWindow f;
    auto *answer = f.control<QLineEdit>("txtWordForeign");
    auto *asked = f.control<QLineEdit>("txtWordEnglish");
    f.startTest();
    QCOMPARE(QApplication::focusWidget(), answer);
    const QString plain = QStringLiteral("Answer for: ") + asked->text();
    QCOMPARE(accessibleName(answer), plain);

    // The plain name is entry 0, so the first press is compared with it and press 3 with press 2.
    // A name may return after two presses; only two equal ones in a row would go unspoken.
    QStringList said{plain};
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(answer, Qt::Key_R, Qt::ControlModifier);
        said << accessibleName(answer);
        QVERIFY2(said.at(press) != said.at(press - 1), qPrintable(said.join(QLatin1String(" | "))));
        // What is added to make the name differ has to come after the word, so that the word
        // itself is read out unchanged.
        QVERIFY2(said.at(press).startsWith(plain), qPrintable(said.at(press)));
    }
    QVERIFY(answer->text().isEmpty()); // the key types nothing

    // Answered, the next word is named plainly, whatever the key did before.
    QTest::keyClick(answer, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClicks(answer, QStringLiteral("wrong"));
    QTest::keyClick(answer, Qt::Key_Return);
    QCOMPARE(accessibleName(answer), QStringLiteral("Answer for: ") + asked->text());

    // With no test under way there is no word to read.
    f.control<QPushButton>("cmdStartStop")->click();
    const QString idle = accessibleName(answer);
    QTest::keyClick(answer, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(accessibleName(answer), idle);
}

void tst_Keyboard::everyControlHasAName()
{
    KeyboardWindow f;
    auto checkShownControls = [&f] {
        const QList<QWidget *> widgets = f.w().findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Only what a Tab user can reach now is checked: hidden controls are passed over, as
            // are those whose focus policy lacks the Tab bit. That is why the check is repeated
            // for each of the three tabs.
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
                continue;
            // A name made of blanks counts as none, since nothing would be spoken.
            QVERIFY2(!accessibleName(widget).trimmed().isEmpty(), qPrintable(describe(widget)));
        }
    };
    f.openAnimals();
    checkShownControls();
    f.tabs()->setCurrentIndex(2);
    checkShownControls();
    // Starting the test also leads to the second tab, the one not yet checked, and brings its
    // controls into the state they have during a test.
    f.startTest();
    checkShownControls();
    // Status panels and labels say what they show; nothing is read as "1".
    const QStringList panels = {QStringLiteral("sbrPanel1"), QStringLiteral("sbrDate"), QStringLiteral("sbrTime")};
    for (const QString &panel : panels) {
        auto *label = f.w().findChild<QLabel *>(panel);
        QVERIFY(!accessibleName(label).isEmpty());
        // The name may say more than the panel shows, such as what the value is, but the shown
        // text has to be part of it.
        QVERIFY2(accessibleName(label).contains(label->text()), qPrintable(panel));
    }
    QCOMPARE(accessibleName(f.control<QLabel>("lblSelectCat")), f.control<QLabel>("lblSelectCat")->text());
    // The tree's header text and its accessible name have to agree, as a screen reader may read
    // either of them.
    QCOMPARE(f.control<QTreeWidget>("tvwCategories")->headerItem()->text(0), accessibleName(f.control<QTreeWidget>("tvwCategories")));
    QCOMPARE(f.control<QTableView>("lstStack")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Word and weight"));
    // Toolbar buttons are looked at separately and whether or not Tab reaches them, because the
    // check above passes over controls without Tab focus. Children that are not buttons are let
    // through.
    for (QWidget *button : f.control<QToolBar>("tbrToolBar")->findChildren<QWidget *>())
        QVERIFY2(!button->inherits("QAbstractButton") || !accessibleName(button).isEmpty(), qPrintable(describe(button)));
}

VELKO_TEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
