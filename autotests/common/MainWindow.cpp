/*
 * Drives one real main window for a test. The constructor prepares a database according to the
 * chosen source, then load() builds the window, runs Form_Load and shows it if asked. The other
 * methods look their widgets and controllers up through `window` on each call instead of keeping
 * pointers, so they go on working after reopen() has put a new window in place. With `load` off,
 * `window` stays null until make() or load() runs, and the methods that reach into it must wait
 * for that.
 */
#include "MainWindow.h"

#include "categories/CategoryTree.h"
#include "db/Database.h"
#include "quiz/TestRun.h"
#include "settings/DatabaseLocation.h"
#include "ui/SpinButton.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

MainWindow::MainWindow() : MainWindow(Options{}) {}

// Only Stored writes the path to the settings. For Fresh the copy just lies in the current folder
// under makeDatabase's default name.
MainWindow::MainWindow(Options options) : m_options(std::move(options))
{
    switch (m_options.source) {
    case Source::Fresh:
        path = env.makeDatabase();
        if (m_options.seed) {
            // This connection belongs to the block and is let go at its end, before load() opens
            // the window on the same file.
            auto seeded = Database::open(path);
            m_options.seed(*seeded);
        }
        break;
    case Source::Stored:
        path = m_options.storedDatabase;
        basPrograms::SaveDatabasePath(env.platform, registry, path);
        break;
    case Source::None:
        break;
    }
    if (m_options.load)
        load();
}

// Members go in reverse order of declaration, so the window is destroyed before the intro,
// registry and env it was built on. Keep `window` declared after them.
MainWindow::~MainWindow() = default;

void MainWindow::make()
{
    // load() calls this too, so a window the test has made and prepared beforehand is kept, not
    // replaced.
    if (window)
        return;
    window = std::make_unique<frmGlobal>(env.platform, registry, intro);
    if (!m_options.programFolder.isEmpty())
        window->setProgramFolder(m_options.programFolder);
}

void MainWindow::load()
{
    make();
    window->Form_Load();
    if (m_options.show || m_options.activate)
        window->show();
    // A window that does not become active in time only gives a warning; the test goes on without
    // the focus.
    if (m_options.activate) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the window did not become active");
    }
}

void MainWindow::reopen()
{
    // The old window has to go first, or make() would see it and return early. The env and
    // registry stay, which is how settings carry over to the new window.
    window.reset();
    make();
    load();
}

Database &MainWindow::db()
{
    Database *open = window->dbVocabulary();
    if (!open)
        qFatal("the window has no database open");
    return *open;
}

void MainWindow::missingControl(const char *name)
{
    // qFatal ends the whole process, so control() never hands a null pointer to its caller.
    qFatal("no control %s", name);
}

QTabWidget *MainWindow::tabs()
{
    return control<QTabWidget>("tabsGlobal");
}

void MainWindow::showTab(int index)
{
    tabs()->setCurrentIndex(index);
}

QTreeWidget *MainWindow::tree()
{
    return control<QTreeWidget>("tvwCategories");
}

// Null when no node has the key; callers check for it where a missing node should fail the test.
QTreeWidgetItem *MainWindow::node(const QString &key)
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (CategoryTree::nodeKey(*it) == key)
            return *it;
    }
    return nullptr;
}

void MainWindow::select(const QString &key)
{
    tree()->setCurrentItem(node(key));
}

QString MainWindow::selectedKey()
{
    // Asks the controller, not the tree widget, so this is the selection the program itself goes
    // by.
    return CategoryTree::nodeKey(window->categories().selectedNode());
}

void MainWindow::click(const QString &key)
{
    QTreeWidgetItem *item = node(key);
    // QVERIFY2 returns from this helper only: the failure is recorded, but the calling test runs
    // on.
    QVERIFY2(item, qPrintable(key));
    // An item under a collapsed parent has no visible rectangle, so every ancestor is expanded
    // before the place is measured.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        tree()->expandItem(up);
    tree()->scrollToItem(item);
    const QRect place = tree()->visualItemRect(item);
    QVERIFY2(place.isValid(), qPrintable(key));
    // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to
    // the tree.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, place.center());
}

void MainWindow::arrowTo(const QString &key)
{
    QTreeWidgetItem *item = node(key);
    QVERIFY2(item, qPrintable(key));
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        tree()->expandItem(up);
    tree()->setFocus();
    const int target = tree()->indexFromItem(item).row();
    QVERIFY2(tree()->currentItem() && tree()->currentItem()->parent() == item->parent(),
             "the keys here move between siblings only");
    const int from = tree()->indexFromItem(tree()->currentItem()).row();
    // One key press for each row between the two: from row 1 to row 3 is two presses of Down, from
    // 3 to 1 two of Up, and none when already there.
    for (int i = from; i != target; i += target > from ? 1 : -1)
        QTest::keyClick(tree(), target > from ? Qt::Key_Down : Qt::Key_Up);
}

QStringList MainWindow::treeNodes()
{
    QStringList nodes;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        nodes << CategoryTree::nodeKey(*it) + QLatin1Char('=') + (*it)->text(0);
    return nodes;
}

WordGrid *MainWindow::grid()
{
    return control<WordGrid>("grdWords");
}

WordRowsModel *MainWindow::rows()
{
    return grid()->rows();
}

int MainWindow::field(const char *name)
{
    return rows()->fieldIndex(QLatin1String(name));
}

bool MainWindow::open(qint32 category)
{
    QTreeWidgetItem *item = node(QStringLiteral("T %1").arg(category));
    if (!item)
        return false;
    tree()->setCurrentItem(item);
    // The window may answer the change by selecting something else, so the outcome is checked
    // before any words are loaded.
    if (selectedKey() != CategoryTree::nodeKey(item))
        return false;
    // Called directly because setCurrentItem() signals nothing when the item was already current.
    window->words().RefreshWords(CategoryTree::nodeKey(item));
    return true;
}

bool MainWindow::typeWord(const QString &english, const QString &foreign)
{
    if (rows()->newRow() < 0)
        grid()->fetchAll(); // the blank row waits below the last row
    // Asked again, as fetching the remaining rows may only now have given the blank row its
    // number.
    const int row = rows()->newRow();
    // The chain stops at the first refusal, so nothing is saved unless both cells took their text.
    return row >= 0 && rows()->setData(rows()->index(row, field("WordEnglish")), english) &&
           rows()->setData(rows()->index(row, field("WordForeign")), foreign) && window->words().saveWordEdits();
}

bool MainWindow::editWord(int row, const QString &foreign)
{
    return rows()->setData(rows()->index(row, field("WordForeign")), foreign) && window->words().saveWordEdits();
}

QListWidget *MainWindow::testCategories()
{
    return control<QListWidget>("lstCategories");
}

void MainWindow::choose(const QList<qint32> &categories)
{
    // Setting the index a tab widget already has emits no change, so on tab 1 the list is
    // refreshed by hand.
    if (tabs()->currentIndex() == 1)
        window->categories().ShowCategories();
    else
        showTab(1);
    QListWidget *list = testCategories();
    // Each row is set either way, which also clears an earlier selection. An ID that is not in the
    // list is passed over silently.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(categories.contains(list->item(i)->data(Qt::UserRole).toInt()));
}

void MainWindow::startStop()
{
    control<QPushButton>("cmdStartStop")->click();
}

bool MainWindow::startTest(const QList<qint32> &categories)
{
    choose(categories);
    startStop();
    return window->testRun().running();
}

QLineEdit *MainWindow::answerBox()
{
    return control<QLineEdit>("txtWordForeign");
}

void MainWindow::answer(const QString &typed)
{
    answerBox()->clear();
    QTest::keyClicks(answerBox(), typed);
    QTest::keyClick(answerBox(), Qt::Key_Return);
}

void MainWindow::takeBack()
{
    QTest::keyClick(answerBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

void MainWindow::setNearMisses(bool on)
{
    // click() flips the box, hence the check first. setChecked() would not emit clicked() as a
    // user's click does.
    auto *box = control<QCheckBox>("chkCountNearMisses");
    if (box->isChecked() != on)
        box->click();
}

qint32 MainWindow::wordOnShow()
{
    return window->testRun().wordOnShow().value_or(-1);
}

void MainWindow::setHintLetters(int letters)
{
    const TestRun &run = window->testRun();
    auto *spinner = control<SpinButton>("spnLetters");
    // The limit of 20 clicks ends the loop when the spinner cannot reach the number; the
    // comparison below then fails instead of the test hanging.
    for (int clicks = 0; clicks < 20 && run.hintLetters() != letters; ++clicks)
        (run.hintLetters() < letters ? spinner->upButton() : spinner->downButton())->click();
    QCOMPARE(run.hintLetters(), letters);
}

QStringList MainWindow::query(const QString &sql, const QStringList &columns)
{
    QStringList result;
    auto rs = db().OpenRecordset(sql, Db::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList values;
        // A Null field turns into empty text, so cat, Null, Katze gives "cat||Katze".
        for (const QString &name : columns)
            values << rs->Field(name).toString();
        result << values.join(QLatin1Char('|'));
    }
    return result;
}
