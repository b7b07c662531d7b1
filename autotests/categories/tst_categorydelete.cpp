/*
 * Runs the category delete command on a main window with a fresh database and compares the tables,
 * tree, list and message boxes with what is expected. A test writes its rows straight to the
 * database, has the window show them with ShowCategories(), selects a node by key, and then runs
 * the command. The answer to a question has to be queued before the command, because the question
 * is asked inside that call. Expected rows are "column|column" strings that contain IDs, so they
 * depend on the order in which someCategories() inserts.
 */
#include "CategoryWindow.h"
#include "common/TestMain.h"

#include "categories/CategoryTree.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QLineEdit>
#include <QTest>

// Node keys join a letter and a database ID: "S 2" is the language with ID 2, "T 3" the category
// with ID 3. "Root" is the node above the languages.
class tst_CategoryDelete : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;

    // English (1): "Lesson 1" (1) with two words, "Lesson 2" (2) without;
    // French (2): "Verbs" (3) with one word.
    void someCategories()
    {
        // The IDs follow from the order of insertion into empty tables: languages 1 and 2,
        // categories 1 to 3, words 1 to 3. Inserting in another order would change the keys and
        // rows expected below.
        Database &db = f->db();
        const qint32 english = addLanguage(db, QStringLiteral("English"));
        const qint32 french = addLanguage(db, QStringLiteral("French"));
        const qint32 lesson1 = addCategory(db, QStringLiteral("Lesson 1"), english);
        addCategory(db, QStringLiteral("Lesson 2"), english);
        const qint32 verbs = addCategory(db, QStringLiteral("Verbs"), french);
        addWord(db, lesson1, QStringLiteral("house"), QVariant(), QStringLiteral("house"));
        addWord(db, lesson1, QStringLiteral("tree"), QVariant(), QStringLiteral("tree"));
        addWord(db, verbs, QStringLiteral("to go"), QVariant(), QStringLiteral("aller"));
        // The helpers above write to the database only, so the tree and the list have to be filled
        // again before a test can select "T 1".
        f->w().categories().ShowCategories();
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so IDs start at 1
    // every time.
    void init() { f = std::make_unique<CategoryWindow>(); }
    // Destroys the window before init() builds the next one. Assigning in init() alone would
    // construct the new window while the old one still exists.
    void cleanup() { f.reset(); }

    // The columns after the question hold the state expected after Yes: "ID|Language",
    // "ID|Category|language ID", "ID|category ID|English word", and the list's "text=category ID".
    void deleteAfterYes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("list");
        // Words 1 and 2 belong to category 1 and go with it. Word 3 belongs to category 3 and
        // stays, and the remaining rows keep their IDs.
        QTest::addRow("a category with words")
            << "T 1" << "Are you sure you want to delete English - Lesson 1?" << QStringList{"1|English", "2|French"}
            << QStringList{"2|Lesson 2|1", "3|Verbs|2"} << QStringList{"3|3|to go"}
            << QStringList{"English - Lesson 2=2", "French - Verbs=3"};
        QTest::addRow("a category without words")
            << "T 2" << "Are you sure you want to delete English - Lesson 2?" << QStringList{"1|English", "2|French"}
            << QStringList{"1|Lesson 1|1", "3|Verbs|2"} << QStringList{"1|1|house", "2|1|tree", "3|3|to go"}
            << QStringList{"English - Lesson 1=1", "French - Verbs=3"};
        // "Verbs" is the only category of French, so language 2 is expected to disappear together
        // with category 3 and word 3.
        QTest::addRow("the last category takes its language along")
            << "T 3" << "Are you sure you want to delete French - Verbs?" << QStringList{"1|English"}
            << QStringList{"1|Lesson 1|1", "2|Lesson 2|1"} << QStringList{"1|1|house", "2|1|tree"}
            << QStringList{"English - Lesson 1=1", "English - Lesson 2=2"};
    }
    void deleteAfterYes()
    {
        QFETCH(QString, key);
        QFETCH(QString, question);
        QFETCH(QStringList, languages);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, words);
        QFETCH(QStringList, list);
        someCategories();
        f->select(key);
        // Shown by hand so that the isHidden() check at the end proves that the command hid the
        // panel. isHidden() reads the widget's own state, so the main window need not be visible.
        f->pnlWords()->show();
        f->env.dialogs.answer({MsgBox::Yes});
        f->w().categories().mnuCategoryDelete_Click();

        QCOMPARE(f->env.dialogs.boxes.size(), 1);
        const ShownBox box = f->env.dialogs.last();
        QCOMPARE(box.prompt, question);
        QCOMPARE(box.buttons, MsgBox::YesNo);
        QCOMPARE(box.icon, MsgBox::Question);
        QCOMPARE(box.title, programTitle());
        QCOMPARE(f->languages(), languages);
        QCOMPARE(f->categories(), categories);
        QCOMPARE(f->words(), words);
        QCOMPARE(f->listEntries(), list);
        // The deleted node can't stay selected, so the selection is expected to fall back to Root.
        QVERIFY(!f->node(key));
        QCOMPARE(f->selectedKey(), QStringLiteral("Root"));
        QVERIFY(f->pnlWords()->isHidden());
    }

    void noLeavesEverything()
    {
        someCategories();
        // Opened as a marker: a tree that is left alone after No still has this node open at the
        // end.
        f->tree()->expandItem(f->node("S 2"));
        f->select("T 3");
        f->pnlWords()->show();
        const QStringList tree = f->treeNodes();
        f->env.dialogs.answer({MsgBox::No});
        f->w().categories().mnuCategoryDelete_Click();
        QCOMPARE(f->env.dialogs.boxes.size(), 1);
        QCOMPARE(f->categories().size(), 3);
        QCOMPARE(f->words().size(), 3);
        QCOMPARE(f->treeNodes(), tree);
        QCOMPARE(f->selectedKey(), QStringLiteral("T 3"));
        QVERIFY(f->node("S 2")->isExpanded()); // not rebuilt
        QVERIFY(!f->pnlWords()->isHidden());
    }

    void languageIsRefused_data()
    {
        QTest::addColumn<bool>("withCategories");
        QTest::addRow("with categories") << true;
        QTest::addRow("without categories") << false;
    }
    // The refusal depends on the node being a language, not on its contents: an English without
    // categories gets the same message as one with two.
    void languageIsRefused()
    {
        QFETCH(bool, withCategories);
        if (withCategories)
            someCategories();
        else
            addLanguage(f->db(), QStringLiteral("English"));
        // Needed for the branch that only adds a language. someCategories() has already made this
        // call in the other one.
        f->w().categories().ShowCategories();
        const QStringList languages = f->languages();
        f->select("S 1");
        f->w().categories().mnuCategoryDelete_Click();
        QCOMPARE(f->env.dialogs.boxes.size(), 1);
        const ShownBox box = f->env.dialogs.last();
        QCOMPARE(box.prompt, QStringLiteral("To delete a Language, delete all the Categories of the Language!"));
        QCOMPARE(box.buttons, MsgBox::OKOnly);
        QCOMPARE(box.icon, MsgBox::Information);
        QCOMPARE(box.title, programTitle());
        QCOMPARE(f->languages(), languages);
        QCOMPARE(f->selectedKey(), QStringLiteral("S 1"));
    }

    // Crosses two cases: the edit is in the row for a new word or in a stored word, and its text
    // has reached the model or is still in the open editor.
    void pendingWordGoesWithItsCategory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("newWord");
        QTest::addColumn<bool>("editorOpen");
        QTest::addRow("new word, Category > Delete") << "mnuCategoryDelete" << true << false;
        QTest::addRow("new word, editor still open, toolbar") << "tbrDelete" << true << true;
        QTest::addRow("changed word, Category > Delete") << "mnuCategoryDelete" << false << false;
        QTest::addRow("changed word, editor still open, toolbar") << "tbrDelete" << false << true;
    }
    void pendingWordGoesWithItsCategory()
    {
        QFETCH(QString, command);
        QFETCH(bool, newWord);
        QFETCH(bool, editorOpen);
        someCategories();
        f->w().show();
        f->tree()->expandItem(f->node("S 1"));
        f->select("T 1"); // as the arrow keys do: the words load
        QVERIFY(!f->pnlWords()->isHidden());
        auto *grid = f->control<WordGrid>("grdWords");
        WordRowsModel *rows = grid->rows();
        QCOMPARE(rows->realRowCount(), 2);
        // The new row comes from the model. Otherwise row 0 is edited, one of the two stored words
        // of "Lesson 1".
        const QModelIndex cell =
            rows->index(newWord ? rows->newRow() : 0, rows->fieldIndex(QStringLiteral("WordEnglish")));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("owl"));
        // Return hands "owl" to the model, where it is pending but not yet in the database. Events
        // are processed first because the commit may arrive through the event loop. Without this
        // step the text exists only in the line edit.
        if (!editorOpen) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QVERIFY(rows->hasPendingEdit());
        }

        f->env.dialogs.answer({MsgBox::Yes});
        // trigger() runs the action without moving the focus, so an open editor is still open when
        // the command starts.
        f->action(qPrintable(command))->trigger();

        // Exactly one question is expected, the one about deleting; the unsaved word raises none
        // of its own.
        QCOMPARE(f->env.dialogs.prompts(), QStringList{"Are you sure you want to delete English - Lesson 1?"});
        QCOMPARE(f->categories(), (QStringList{"2|Lesson 2|1", "3|Verbs|2"}));
        QCOMPARE(f->words(), QStringList{"3|3|to go"});
        QVERIFY(!rows->hasPendingEdit());
        // Whatever comes next saves nothing of the deleted category.
        QVERIFY(f->w().words().saveWordEdits());
        QCOMPARE(f->words(), QStringList{"3|3|to go"});
    }

    void rootIsLeftAlone()
    {
        someCategories();
        // No answer is queued here, since the command is expected to return without opening a box.
        f->select("Root");
        f->w().categories().mnuCategoryDelete_Click();
        QVERIFY(f->env.dialogs.boxes.isEmpty());
        QCOMPARE(f->categories().size(), 3);
    }
};

VELKO_TEST_MAIN(tst_CategoryDelete)
#include "tst_categorydelete.moc"
