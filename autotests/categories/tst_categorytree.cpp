/*
 * Runs the category tree of a full window against a test database and checks the tree, word list,
 * menus and word panel that result. Rows go straight into the database, so ShowCategories() has to
 * rebuild the window before a test looks at it. Nodes are then found by text keys: Root, S with a
 * language ID, T with a category ID. Some tests call the handlers directly; those about mouse,
 * keyboard and the in-place editor show the window and send real events. Message boxes are
 * recorded, so an empty box list shows that a step raised no error.
 */
#include "CategoryWindow.h"
#include "PopupWatcher.h"
#include "categories/CategoryTree.h"
#include "db/NodeKeys.h"
#include "common/TestMain.h"
#include "words/WordList.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTest>

class tst_CategoryTree : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;

    // English (1) with "Lesson 1" (1), French (2) with "Lesson 1" (2).
    void twoLanguages()
    {
        // The order of these inserts fixes the IDs 1 and 2, and the tests rely on them in keys
        // such as "S 2" and "T 1". Both categories share a name, so only the ID can tell them
        // apart.
        const qint32 english = addLanguage(f->db(), QStringLiteral("English"));
        const qint32 french = addLanguage(f->db(), QStringLiteral("French"));
        addCategory(f->db(), QStringLiteral("Lesson 1"), english);
        addCategory(f->db(), QStringLiteral("Lesson 1"), french);
        f->w().categories().ShowCategories();
    }

    // Simulated clicks and keys need a window that is laid out and active. Tests that only call
    // handlers leave this out.
    void showWindow()
    {
        f->w().show();
        f->w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->w()));
    }

    // The point is in viewport coordinates, so clicks must go to the viewport and not to the tree
    // widget. A node under a collapsed parent has no rectangle, so its parent must be expanded
    // first.
    QPoint centreOf(const QString &key) { return f->tree()->visualItemRect(f->node(key)).center(); }

private slots:
    // Qt Test runs this before each test function and each data row, so IDs start at 1 again and
    // no selection carries over.
    void init() { f = std::make_unique<CategoryWindow>(); }
    void cleanup() { f.reset(); }

    // A key is the kind letter followed by the ID text, whose first character is a blank or a
    // minus sign. So 'T' and 12 give "T" + " 12" = "T 12", while -4 gives "T" + "-4" = "T-4".
    void nodeKeys_data()
    {
        QTest::addColumn<QChar>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("idText");
        QTest::addRow("language") << QChar('S') << qint64(3) << "S 3" << " 3";
        QTest::addRow("category") << QChar('T') << qint64(12) << "T 12" << " 12";
        QTest::addRow("zero") << QChar('T') << qint64(0) << "T 0" << " 0";
        QTest::addRow("negative: the sign takes the blank's place") << QChar('T') << qint64(-4) << "T-4" << "-4";
        // IDs are SQLite's 64-bit integers: 2^32 + 3 must not read as 3.
        QTest::addRow("above 32 bits") << QChar('T') << qint64(4294967299) << "T 4294967299" << " 4294967299";
        // 2147483648 is 2^31, one more than a signed 32-bit integer can hold, so a narrower type
        // would turn it negative.
        QTest::addRow("above 31 bits") << QChar('S') << qint64(2147483648) << "S 2147483648" << " 2147483648";
    }
    // Checks both directions: the key built from kind and ID, and the parts read back from the
    // expected key.
    void nodeKeys()
    {
        QFETCH(QChar, kind);
        QFETCH(qint64, id);
        QFETCH(QString, key);
        QFETCH(QString, idText);
        QCOMPARE(NodeKeys::make(kind, id), key);
        QCOMPARE(NodeKeys::kind(key), kind);
        QCOMPARE(NodeKeys::id(key), id);
        QCOMPARE(NodeKeys::idText(key), idText);
        // The root's key carries no number and reads as 0, the same ID as "T 0". The ID alone
        // therefore does not tell the root from a category.
        QCOMPARE(NodeKeys::id(NodeKeys::root()), qint64(0));
    }

    void emptyDatabaseShowsRootAlone()
    {
        f->w().categories().ShowCategories();
        QCOMPARE(f->treeNodes(), QStringList{"Root=Vocabulary"});
        QCOMPARE(f->list()->count(), 0);
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        QVERIFY(f->pnlWords()->isHidden());
        // The handler sets the enabled states from the selected node, so it must run before they
        // are read.
        f->w().categories().mnuCategory_Click();
        QVERIFY(!f->action("mnuCategoryProperties")->isEnabled());
        QVERIFY(!f->action("mnuCategoryDelete")->isEnabled());
        QVERIFY(f->action("mnuCategoryNew")->isEnabled());
    }

    void treeAndListFollowTheDatabase()
    {
        Database &db = f->db();
        const qint32 english = addLanguage(db, QStringLiteral("English"));
        const qint32 french = addLanguage(db, QStringLiteral("French"));
        // The explicit ID 7 leaves a gap after 2, so the next language gets 8. Keys taken from row
        // positions instead of IDs would fail here.
        db.Execute(QStringLiteral("INSERT INTO Languages (ID, Language) VALUES (7, 'German')"), 128);
        // A language without categories still gets a node, but no entry in the list.
        const qint32 empty = addLanguage(db, QStringLiteral("Empty"));
        addCategory(db, QStringLiteral("Lesson 1"), english);
        addCategory(db, QStringLiteral("Lesson 1"), french);
        db.Execute(QStringLiteral("INSERT INTO Categories (ID, Category, Language) VALUES (7, 'Verbs', 7)"), 128);
        db.Execute(QStringLiteral("INSERT INTO Categories (ID, Category, Language) VALUES (-4, 'Minus', ?)"), 128,
                   {english});
        addCategory(db, QStringLiteral("Lost"), 99); // its language row is missing
        QCOMPARE(empty, 8);

        f->w().categories().ShowCategories();

        // Each node under its parent; sibling order is the engine's.
        QStringList edges;
        // Walks the whole tree and writes each node as "parent > key=text", with "-" for a node
        // without a parent. This checks the nesting as well as the names.
        for (QTreeWidgetItemIterator it(f->tree()); *it; ++it) {
            const QString parent = (*it)->parent() ? CategoryTree::nodeKey((*it)->parent()) : QStringLiteral("-");
            edges << parent + " > " + CategoryTree::nodeKey(*it) + "=" + (*it)->text(0);
        }
        // Sorting makes the comparison independent of sibling order. "S 1 > T 1" comes before "S 1
        // > T-4" because a blank sorts before a minus sign.
        edges.sort();
        QCOMPARE(edges, (QStringList{"- > Root=Vocabulary", "Root > S 1=English", "Root > S 2=French",
                                     "Root > S 7=German", "Root > S 8=Empty", "S 1 > T 1=Lesson 1",
                                     "S 1 > T-4=Minus", "S 2 > T 2=Lesson 1", "S 7 > T 7=Verbs"}));
        QCOMPARE(f->tree()->topLevelItemCount(), 1);
        // An entry needs both a category and its language, so neither "Empty" nor "Lost" appears.
        QCOMPARE(f->listEntries(), (QStringList{"English - Lesson 1=1", "English - Minus=-4",
                                                "French - Lesson 1=2", "German - Verbs=7"}));
        // The ID at SQLite's full width.
        QCOMPARE(f->list()->item(0)->data(Qt::UserRole).typeId(), QMetaType::LongLong);

        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        // A rebuild opens the root only. Categories stay folded away under their languages, which
        // is why the mouse tests expand those first.
        QVERIFY(f->node("Root")->isExpanded());
        QVERIFY(!f->node("S 1")->isExpanded());
        QVERIFY(f->pnlWords()->isHidden());
    }

    void listSortsWithoutRegardToCaseThenByCode_data()
    {
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("listed");
        // Equal but for case: the capital comes first (its code is lower),
        // whichever was stored first.
        QTest::addRow("lower case stored first") << QStringList{"verbs", "Verbs", "Nouns"}
                                                 << QStringList{"German - Nouns", "German - Verbs", "German - verbs"};
        QTest::addRow("capital stored first") << QStringList{"Verbs", "verbs", "nouns"}
                                              << QStringList{"German - nouns", "German - Verbs", "German - verbs"};
        // Sorting by character code alone would give A, B, a, b. Comparing without case first and
        // using the code only to break ties gives A, a, B, b.
        QTest::addRow("case never outranks the letters") << QStringList{"b", "A", "a", "B"}
                                                         << QStringList{"German - A", "German - a", "German - B",
                                                                        "German - b"};
    }
    void listSortsWithoutRegardToCaseThenByCode()
    {
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, listed);
        // With a single language, each entry starts with the same "German - ", so the category
        // names alone decide the order.
        const qint64 german = addLanguage(f->db(), QStringLiteral("German"));
        for (const QString &name : std::as_const(inserted))
            addCategory(f->db(), name, german);
        f->w().categories().ShowCategories();
        // The texts are read row by row from the widget, so the comparison covers the order as
        // displayed.
        QStringList texts;
        for (int i = 0; i < f->list()->count(); ++i)
            texts << f->list()->item(i)->text();
        QCOMPARE(texts, listed);
    }

    void rebuildDropsTheSelectionAndHidesTheWords()
    {
        twoLanguages();
        f->select("T 2");
        // Shown explicitly, so that the check below can only pass if the rebuild itself hides the
        // panel.
        f->pnlWords()->show();
        f->w().categories().ShowCategories();
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        QVERIFY(f->pnlWords()->isHidden());
        QCOMPARE(f->list()->count(), 2); // not doubled
    }

    void menuEnablingFollowsTheSelectedNode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("root") << "Root" << false;
        QTest::addRow("language") << "S 1" << true;
        QTest::addRow("category") << "T 1" << true;
    }
    // Properties and Delete need a language or a category, while New and Exit stay available on
    // the root too.
    void menuEnablingFollowsTheSelectedNode()
    {
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        twoLanguages();
        f->select(key);
        f->w().categories().mnuCategory_Click();
        QCOMPARE(f->action("mnuCategoryProperties")->isEnabled(), enabled);
        QCOMPARE(f->action("mnuCategoryDelete")->isEnabled(), enabled);
        QVERIFY(f->action("mnuCategoryNew")->isEnabled());
        QVERIFY(f->action("mnuCategoryExit")->isEnabled());
        QVERIFY(f->env.dialogs.boxes.isEmpty());
    }

    void menuWithoutSelectedNodeIsReported()
    {
        twoLanguages();
        f->select("T 1");
        // This first call enables Properties and Delete for "T 1". Without it, the checks at the
        // end could not show that the failing call switches them off.
        f->w().categories().mnuCategory_Click();
        f->tree()->setCurrentItem(nullptr);
        // The answer must be queued before the click, because a box that offers more than OK
        // throws when no answer is scripted.
        f->env.dialogs.answer({MsgBox::Ignore});
        f->w().categories().mnuCategory_Click();
        QCOMPARE(f->env.dialogs.boxes.size(), 1);
        QCOMPARE(f->env.dialogs.last().title, QStringLiteral("frmGlobal: error_mnuCategory_Click"));
        QVERIFY(!f->action("mnuCategoryProperties")->isEnabled());
        QVERIFY(!f->action("mnuCategoryDelete")->isEnabled());
    }

    void rightClickPopsUpTheMenuWithoutLoadingWords()
    {
        twoLanguages();
        showWindow();
        // Both languages must be open, or "T 1" and "T 2" would have no place on screen to click.
        f->tree()->expandItem(f->node("S 1"));
        f->tree()->expandItem(f->node("S 2"));
        QWidget *viewport = f->tree()->viewport();

        // A left click loads the category's words.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf("T 1"));
        QCOMPARE(f->selectedKey(), QStringLiteral("T 1"));
        QVERIFY(!f->pnlWords()->isHidden());
        QCOMPARE(f->w().words().shownCategory(), qint64(1));

        // A right click elsewhere: one popup, for the selected node, and
        // neither the selection nor the grid move.
        PopupWatcher popups;
        QTest::mouseClick(viewport, Qt::RightButton, {}, centreOf("S 2"));
        // The popup may arrive only after the event loop has run, so the count is polled instead
        // of read once.
        QTRY_COMPARE(popups.popups.size(), 1);
        // Leaves time for a second popup to turn up; without the wait, the count of one could be
        // read too early.
        QTest::qWait(50);
        QCOMPARE(popups.popups.size(), 1);
        QCOMPARE(popups.popups[0].defaultAction, f->action("mnuCategoryProperties"));
        // The click was on "S 2", but the popup belongs to the selected "T 1".
        QVERIFY(popups.popups[0].enabled.contains("mnuCategoryDelete"));
        QCOMPARE(f->menu()->defaultAction(), nullptr); // the menu bar's menu stays plain
        QCOMPARE(f->selectedKey(), QStringLiteral("T 1"));
        QCOMPARE(f->w().words().shownCategory(), qint64(1));
        // The press was the right button's: a node click it leads to loads nothing.
        f->w().categories().tvwCategories_NodeClick(f->node("T 2"));
        QCOMPARE(f->w().words().shownCategory(), qint64(1));

        // On the root selected, the popup offers neither Properties nor Delete
        // (Import and Export work on the root too).
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf("Root"));
        // "T 2" would allow Properties and Delete. That both are missing below shows that the
        // selection decides, not the node under the mouse.
        QTest::mouseClick(viewport, Qt::RightButton, {}, centreOf("T 2"));
        QTRY_COMPARE(popups.popups.size(), 2);
        QCOMPARE(popups.popups[1].enabled,
                 QStringList({"mnuCategoryNew", "mnuCategoryImport", "mnuCategoryExport", "mnuCategoryExit"}));
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
    }

    // The tree remembers the button of the last press, and a node click loads words only if that
    // was the left one, button 1.
    void clickAfterAnotherButtonDoesNotLoad()
    {
        twoLanguages();
        CategoryTree &tree = f->w().categories();
        tree.tvwCategories_MouseDown(4); // the middle button
        tree.tvwCategories_NodeClick(f->node("T 1"));
        // isHidden() is asked because the window is never shown here; isVisible() would be false
        // whether or not the panel had been opened.
        QVERIFY(f->pnlWords()->isHidden());
        // A left press replaces the remembered middle button, so the same node click now loads.
        tree.tvwCategories_MouseDown(1);
        tree.tvwCategories_NodeClick(f->node("T 1"));
        QVERIFY(!f->pnlWords()->isHidden());
    }

    void keyboardLoadsWordsAndOpensTheMenu()
    {
        twoLanguages();
        showWindow();
        f->tree()->expandItem(f->node("S 1"));
        // A right click first: after it, the keyboard still loads.
        {
            // The braces end this watcher before the next one is created, so the later counts
            // start from zero.
            PopupWatcher popups;
            QTest::mouseClick(f->tree()->viewport(), Qt::RightButton, {}, centreOf("T 1"));
            QTRY_COMPARE(popups.popups.size(), 1);
        }
        // The right click on "T 1" left the root current, so the Down keys start there and reach
        // "S 1", then "T 1".
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        f->tree()->setFocus();

        QTest::keyClick(f->tree(), Qt::Key_Down);
        QCOMPARE(f->selectedKey(), QStringLiteral("S 1"));
        // Reaching a language by keyboard loads no words; only the category below it opens the
        // panel.
        QVERIFY(f->pnlWords()->isHidden());
        QTest::keyClick(f->tree(), Qt::Key_Down);
        QCOMPARE(f->selectedKey(), QStringLiteral("T 1"));
        QVERIFY(!f->pnlWords()->isHidden());
        QCOMPARE(f->w().words().shownCategory(), qint64(1));

        // Enter loads the current node again (here after the panel was hidden).
        f->pnlWords()->hide();
        QTest::keyClick(f->tree(), Qt::Key_Return);
        QVERIFY(!f->pnlWords()->isHidden());

        PopupWatcher popups;
        QTest::keyClick(f->tree(), Qt::Key_Menu);
        QTRY_COMPARE(popups.popups.size(), 1);
        // Shift+F10 must open the same popup as the Menu key. The watcher keeps counting, so the
        // second popup makes two.
        QTest::keyClick(f->tree(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_COMPARE(popups.popups.size(), 2);
        QCOMPARE(popups.popups[1].defaultAction, f->action("mnuCategoryProperties"));
        QVERIFY(popups.popups[1].enabled.contains("mnuCategoryProperties"));
        QCOMPARE(f->selectedKey(), QStringLiteral("T 1"));
    }

    void renameLanguageInPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("endKey");
        QTest::addColumn<QString>("stored");
        QTest::addRow("Enter writes the text as typed")
            << "Fr'ench \"Swiss\"" << int(Qt::Key_Return) << "Fr'ench \"Swiss\"";
        // Ending the edit with Enter stores even an empty text. Only Esc keeps the old name, as
        // the next row shows.
        QTest::addRow("an empty text is written too") << "" << int(Qt::Key_Return) << "";
        QTest::addRow("Esc writes nothing") << "Italian" << int(Qt::Key_Escape) << "French";
    }
    void renameLanguageInPlace()
    {
        QFETCH(QString, typed);
        QFETCH(int, endKey);
        QFETCH(QString, stored);
        twoLanguages();
        showWindow();
        f->select("S 2");
        // For a language, Properties opens a line editor inside the tree, which is why it is
        // looked up under the viewport.
        f->w().categories().mnuCategoryProperties_Click();
        QVERIFY(!f->w().categories().categoryDialog()); // no dialog for a language
        // QPointer becomes null when the editor is destroyed, so the test can wait for that
        // without touching a dead object.
        QPointer<QLineEdit> editor = f->tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("French"));
        editor->selectAll();
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key(endKey));
        // The editor goes away through the event loop, so the results are read only once it is
        // gone.
        QTRY_VERIFY(!editor);

        // The quotes in the first row must reach the database unchanged, and English must keep its
        // name.
        QCOMPARE(f->languages(), (QStringList{"1|English", "2|" + stored}));
        QCOMPARE(f->node("S 2")->text(0), stored);
        // The node is editable only while the rename runs, so Properties remains the way in.
        QVERIFY(!(f->node("S 2")->flags() & Qt::ItemIsEditable));
        // The test list keeps the old name until the next rebuild.
        QVERIFY(f->listEntries().contains("French - Lesson 1=2"));
        // Categories refer to their language by ID, so a rename leaves their rows alone.
        QCOMPARE(f->categories(), (QStringList{"1|Lesson 1|1", "2|Lesson 1|2"}));
        QVERIFY(f->env.dialogs.boxes.isEmpty());
    }

    // The root has neither a dialog nor an editable name, so the call must end quietly, without an
    // error box.
    void propertiesOnRootDoesNothing()
    {
        twoLanguages();
        f->select("Root");
        f->w().categories().mnuCategoryProperties_Click();
        QVERIFY(!f->w().categories().categoryDialog());
        QVERIFY(!f->tree()->viewport()->findChild<QLineEdit *>());
        QVERIFY(f->env.dialogs.boxes.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the .moc has to be included below it.
VELKO_TEST_MAIN(tst_CategoryTree)
#include "tst_categorytree.moc"
