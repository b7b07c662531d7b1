/*
 * Drives the main window as a learner would and checks that Undo and Redo move the file between
 * exact states. init() builds a CategoryWindow over a small database and selects a lesson; a test
 * gives a command, compares dump() before and after, and triggers the actions or sends keys. The
 * steps lie on the stack of EditHistory: index() tells how many are applied, count() how many it
 * holds, undone ones included. Replies to dialogs are set before the command that opens them.
 * Tests of keys need an active window and put their own in place of the fixture's.
 */
#include "categories/CategoryWindow.h"
#include "common/TestMain.h"

#include "edit/EditHistory.h"
#include "interop/ImportExport.h"
#include "interop/frmImport.h"
#include "quiz/TestRun.h"
#include "window/MoveWordsCommand.h"
#include "window/PasteWordsCommand.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QFile>
#include <QMimeData>
#include <QUndoStack>

namespace {

using Action = std::function<void(CategoryWindow &)>;

// Selects grid rows whole, as the row selectors do (whatever modifier keys
// an earlier test left pressed).
void selectRows(CategoryWindow &f, const QList<int> &rows)
{
    // The rows below are added to the selection one by one, so what was selected before has to go
    // first.
    f.grid()->selectionModel()->clearSelection();
    for (const int row : rows)
        f.grid()->selectionModel()->select(f.rows()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Everything a change may touch, IDs and answers included.
QString dump(CategoryWindow &f)
{
    // Rows are listed by ID, so a word restored under another ID, or an answer tied to another
    // word, shows as a difference.
    QStringList lines;
    lines << f.languages() << f.categories()
          << f.query("SELECT ID, Category, WordEnglish, Article, WordForeign FROM Words ORDER BY ID",
                     {"ID", "Category", "WordEnglish", "Article", "WordForeign"})
          << f.query("SELECT ID, Word, AskedAt FROM Answers ORDER BY ID", {"ID", "Word", "AskedAt"});
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_UndoWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;
    // The inserts in init() give english 1 and french 2, lesson1 1, lesson2 2 and verbs 3. The
    // tree's keys are built from them: "S 1" is the language English, "T 3" the lesson Verbs.
    qint32 english = 0, french = 0, lesson1 = 0, lesson2 = 0, verbs = 0;

    // These three go through f at each call, as init() makes a new window for each test. They
    // cannot be used after f.reset().
    EditHistory &history() { return f->w().history(); }
    QAction *undo() { return f->action("mnuEditUndo"); }
    QAction *redo() { return f->action("mnuEditRedo"); }

private slots:
    // English: "Lesson 1" with two words and their answers, "Lesson 2"
    // without; French: "Verbs" with one word.
    void init()
    {
        f = std::make_unique<CategoryWindow>();
        Database &db = f->db();
        english = addLanguage(db, "English");
        french = addLanguage(db, "French");
        lesson1 = addCategory(db, "Lesson 1", english);
        lesson2 = addCategory(db, "Lesson 2", english);
        verbs = addCategory(db, "Verbs", french);
        const qint64 house = addWord(db, lesson1, "house", QVariant(), "Haus");
        addWord(db, lesson1, "tree", "der", "Baum");
        addWord(db, verbs, "to go", QVariant(), "aller");
        db.Execute("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, '2026-12-01T10:00:00Z', 0, 0, 0)",
                   0, {qlonglong(house)});
        // The rows were written straight to the database, so the tree has to be filled from it
        // before a lesson can be selected.
        f->w().categories().ShowCategories();
        f->select(QStringLiteral("T %1").arg(lesson1));
    }
    void cleanup() { f.reset(); }

    // Each command the learner gives is one step: Undo names it, takes it
    // back exactly, Redo does it again.
    void eachChangeIsUndoneAndRedone_data()
    {
        // The actions are stored here and run later, so they read lesson and language IDs when
        // called. The keys in the third column are fixed texts and rely on the IDs that init()
        // hands out.
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<QString>("shownAfterUndo"); // the tree's node
        // A QVERIFY that fails inside an action leaves just the action; the test is marked as
        // failed but runs on.
        QTest::addRow("a word typed") << Action([](CategoryWindow &f) { QVERIFY(f.typeWord("dog", "Hund")); })
                                      << "&Undo New Word 'dog'" << "T 1";
        QTest::addRow("a cell changed") << Action([](CategoryWindow &f) { QVERIFY(f.editWord(0, "Häuschen")); })
                                        << "&Undo Edit Word 'house'" << "T 1";
        QTest::addRow("rows deleted") << Action([](CategoryWindow &f) {
            selectRows(f, {0, 1});
            f.grid()->setFocus();
            emit f.grid()->deleteRowsRequested(f.grid()->rowsToDelete());
        }) << "&Undo Delete 2 Words" << "T 1";
        QTest::addRow("a lesson deleted with its answers") << Action([](CategoryWindow &f) {
            // The reply is laid ready before the command asks its question.
            f.env.dialogs.answer({MsgBox::Yes});
            f.w().categories().mnuCategoryDelete_Click();
        }) << "&Undo Delete Category 'Lesson 1'" << "T 1";
        // Verbs is French's one lesson, so the language goes with it. Undo must restore both, and
        // "T 3" shows that the lesson has its old ID again.
        QTest::addRow("the last lesson of a language deleted") << Action([this](CategoryWindow &f) {
            f.select(QStringLiteral("T %1").arg(verbs));
            f.env.dialogs.answer({MsgBox::Yes});
            f.w().categories().mnuCategoryDelete_Click();
        }) << "&Undo Delete Category 'Verbs'" << "T 3";
        // Undo removes the lesson and its language Italian, so neither node is left to select and
        // the tree falls back to the root.
        QTest::addRow("a lesson made in a new language") << Action([](CategoryWindow &f) {
            whenDialogShows(f.w(), [](frmCategory &dialog) {
                cboLanguage(dialog)->setEditText("Italian");
                txtCategory(dialog)->setText("Lezione 1");
                cmdOK(dialog)->click();
            });
            f.w().categories().mnuCategoryNew_Click();
        }) << "&Undo New Category 'Lezione 1'" << "Root";
        // French exists already and only the language is changed, so the lesson keeps its ID and
        // is found as "T 1" after the undo.
        QTest::addRow("a lesson moved to another language") << Action([](CategoryWindow &f) {
            whenDialogShows(f.w(), [](frmCategory &dialog) {
                cboLanguage(dialog)->setEditText("French");
                cmdOK(dialog)->click();
            });
            f.w().categories().mnuCategoryProperties_Click();
        }) << "&Undo Move Category 'Lesson 1'" << "T 1";
        QTest::addRow("a language renamed in the tree") << Action([this](CategoryWindow &f) {
            f.select(QStringLiteral("S %1").arg(english));
            qint16 cancel = 0;
            f.w().categories().tvwCategories_AfterLabelEdit(cancel, "Englisch");
        }) << "&Undo Rename Language 'English'" << "S 1";
        QTest::addRow("words pasted") << Action([](CategoryWindow &f) {
            // The command takes its text from this function, so the test does not depend on the
            // desktop's clipboard.
            f.w().pasteWords().setClipboard([] { return QStringLiteral("dog\tHund\ncat\tdie\tKatze\n"); });
            f.w().pasteWords().mnuEditPasteWords_Click();
            // The lesson's two words and the two pasted ones.
            QCOMPARE(f.rows()->realRowCount(), 4);
        }) << "&Undo Paste 2 Words" << "T 1";
        QTest::addRow("words moved to another lesson") << Action([this](CategoryWindow &f) {
            selectRows(f, {0});
            // Stands in for the dialog that offers the lessons. It picks Verbs only if it was
            // offered under its language's name with the right ID; 0 is no lesson's ID, and with
            // nothing moved the test fails at its check for a difference.
            f.w().moveWords().setChooser([this](const QVector<QPair<qint64, QString>> &lessons) {
                return lessons.contains({verbs, QStringLiteral("French - Verbs")}) ? qint64(verbs) : 0;
            });
            f.w().moveWords().mnuEditMoveWords_Click();
        }) << "&Undo Move Word to 'Verbs'" << "T 1";
    }
    void eachChangeIsUndoneAndRedone()
    {
        QFETCH(Action, action);
        QFETCH(QString, undoText);
        QFETCH(QString, shownAfterUndo);
        const QString before = dump(*f);
        action(*f);
        const QString after = dump(*f);
        QVERIFY(after != before);
        // Brings the text and the enabled state of both actions up to date before they are read.
        history().updateActions();
        QCOMPARE(undo()->text(), undoText);
        QVERIFY(undo()->isEnabled());
        undo()->trigger();
        QCOMPARE(dump(*f), before);
        // After an undo the tree must show the place where the change was, which for a deleted
        // node means that it exists again.
        QCOMPARE(f->selectedKey(), shownAfterUndo);
        QVERIFY(redo()->isEnabled());
        // Both actions name the same step: "&Undo Delete 2 Words" becomes "&Redo Delete 2 Words".
        QCOMPARE(redo()->text(), QString(undoText).replace("&Undo", "&Redo"));
        redo()->trigger();
        QCOMPARE(dump(*f), after);
        // Undone a second time, to show that the redo left a step that can be taken back again.
        undo()->trigger();
        QCOMPARE(dump(*f), before);
        QVERIFY(!f->db().inTransaction());
    }

    // A whole import, with the lesson and language it made, is one step.
    void wholeImportIsOneStep()
    {
        const QString file = f->env.path("words.tsv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("cat\tKatze\nmouse\tMaus\nbird\tVogel\n");
        out.close();
        f->select(QStringLiteral("S %1").arg(french));
        const QString before = dump(*f);
        // The file is chosen in advance, for the dialog the import command opens.
        f->env.dialogs.chooseFiles({file});
        f->w().importExport().setDialogWatchers(
            [](frmImport &dialog) {
                // A language the file does not have yet, so the import makes it too and the step
                // must cover it.
                dialogControl<QComboBox>(dialog, "cboLanguage")->setEditText("German");
                // Accepting waits for the next turn of the event loop, so this function has
                // returned before the dialog closes.
                QTimer::singleShot(0, &dialog, &QDialog::accept);
            },
            {});
        f->w().importExport().mnuCategoryImport_Click();
        const QString after = dump(*f);
        QVERIFY2(after.contains("Katze") && after.contains("German"), qPrintable(after));
        // Three words, a lesson and a language, yet a single step.
        QCOMPARE(history().stack().count(), 1);
        // The stack holds the bare text; "&Undo " is put in front of it for the action.
        QCOMPARE(history().stack().undoText(), QStringLiteral("Import 'words.tsv'"));
        undo()->trigger();
        QCOMPARE(dump(*f), before);
        redo()->trigger();
        QCOMPARE(dump(*f), after);
    }

    // An edit the grid holds unsaved is the newest change: Undo saves it as
    // a step and takes that back; Redo gives it again.
    void undoWithAnUnsavedEdit()
    {
        // A finished edit of the other word: it is the step that must still be applied after the
        // undo below.
        QVERIFY(f->editWord(1, "Tanne"));
        const QString saved = dump(*f);
        // Set through the model alone, so the value waits in the grid and is not in the file yet.
        QVERIFY(f->rows()->setData(f->rows()->index(0, f->field("WordForeign")), "Hütte"));
        QVERIFY(f->rows()->hasPendingEdit());
        undo()->trigger();
        QVERIFY(!f->rows()->hasPendingEdit());
        QCOMPARE(dump(*f), saved);
        // Two steps, though one is undone: Tanne, and the Hütte edit that the undo itself had to
        // save before taking it back.
        QCOMPARE(history().stack().count(), 2);
        redo()->trigger();
        QVERIFY(dump(*f).contains("Hütte"));

        // A new edit before Redo is the newest change: nothing is left to redo.
        undo()->trigger();
        QVERIFY(f->rows()->setData(f->rows()->index(1, f->field("WordForeign")), "Fichte"));
        redo()->trigger();
        QVERIFY(!history().stack().canRedo());
        QVERIFY(dump(*f).contains("Fichte"));
        QVERIFY(!dump(*f).contains("Hütte"));
    }

    // The keys: Ctrl+Z and Ctrl+Y in the window; in a text box, the grid's
    // open cell among them, Ctrl+Z takes back typing only.
    void keys()
    {
        // Shortcuts reach only an active window, so the test makes its own. From here on f is
        // null; the local name history hides the method, which would go through f.
        f.reset();
        MainWindow m(MainWindow::Options{.activate = true});
        EditHistory &history = m.w().history();
        Database &db = m.db();
        const qint64 lesson = addCategory(db, "Lesson", addLanguage(db, "English"));
        addWord(db, lesson, "house", QVariant(), "Haus");
        m.w().categories().ShowCategories();
        m.select(QStringLiteral("T %1").arg(lesson));
        QVERIFY(m.editWord(0, "Hütte"));
        m.grid()->setFocus();
        QCOMPARE(history.stack().index(), 1);

        const QModelIndex cell = m.rows()->index(0, m.field("WordEnglish"));
        m.grid()->setCurrentIndex(cell);
        m.grid()->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(m.grid()->indexWidget(cell));
        QVERIFY(editor);
        editor->setFocus();
        // Puts the cursor at the end with nothing selected, so the typed letter is added to
        // "house" and does not replace it.
        editor->end(false);
        QTest::keyClicks(editor, "s");
        QCOMPARE(editor->text(), QStringLiteral("houses"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("house"));
        // The text box used the key for its own typing: the step on the stack is still applied.
        QCOMPARE(history.stack().index(), 1);
        // Escape closes the cell without saving, which leaves no edit waiting that the next Ctrl+Z
        // would have to save first.
        QTest::keyClick(editor, Qt::Key_Escape);
        m.grid()->setFocus();

        // With the focus on the grid and no cell open the same key reaches the history. The index
        // goes from 1 to 0, with Ctrl+Y to 1, with Ctrl+Z to 0 and with Ctrl+Shift+Z to 1 again.
        QTest::keyClick(m.grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(history.stack().index(), 0);
        QCOMPARE(m.query("SELECT WordForeign FROM Words", {"WordForeign"}), QStringList{"Haus"});
        QTest::keyClick(m.grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(history.stack().index(), 1);
        QTest::keyClick(m.grid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m.grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(history.stack().index(), 1);
        QCOMPARE(m.query("SELECT WordForeign FROM Words", {"WordForeign"}), QStringList{"Hütte"});

        // Ctrl+V in the grid, no cell open, pastes words.
        m.w().pasteWords().setClipboard([] { return QStringLiteral("dog\tHund"); });
        m.grid()->setFocus();
        QTest::keyClick(m.grid(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m.query("SELECT WordEnglish FROM Words ORDER BY ID", {"WordEnglish"}), (QStringList{"house", "dog"}));
        QCOMPARE(history.stack().undoText(), QStringLiteral("Paste Word"));
    }

    // During a test Ctrl+Shift+Z anywhere on the Test tab takes back the
    // last answer, though there is a step to redo.
    void takeBackKeepsItsKeyDuringATest()
    {
        f.reset();
        MainWindow m(MainWindow::Options{.activate = true});
        EditHistory &history = m.w().history();
        Database &db = m.db();
        const qint32 lesson = addCategory(db, "Lesson", addLanguage(db, "English"));
        addWord(db, lesson, "house", QVariant(), "Haus");
        addWord(db, lesson, "tree", QVariant(), "Baum");
        m.w().categories().ShowCategories();
        m.select(QStringLiteral("T %1").arg(lesson));
        QVERIFY(m.editWord(0, "Hütte"));
        // Leaves one step to redo, which is what the keys below could wrongly reach for.
        history.undo();
        QVERIFY(history.stack().canRedo());
        QVERIFY(m.startTest({lesson}));
        // An answer has to be given before there is one to take back.
        m.answer("wrong");
        QVERIFY(m.w().testRun().canTakeBack());
        // The step can still be redone as far as the stack goes; it is the running test that
        // switches the action off.
        QVERIFY(!m.control<QAction>("mnuEditRedo")->isEnabled());
        QWidget *stack = m.control<QWidget>("lstStack");
        stack->setFocus();
        QTest::keyClick(stack, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m.w().testRun().canTakeBack());
        // Still 0: the key took back the answer and did not redo the edit.
        QCOMPARE(history.stack().index(), 0);
        m.startStop();
        // Lets work queued by the end of the test run before the action is looked at.
        QCoreApplication::processEvents();
        QVERIFY(m.control<QAction>("mnuEditRedo")->isEnabled());
    }

    // Another program changed the word meanwhile: one line says so, the
    // file keeps its change and the step stays to be undone.
    void anotherProgramChangedTheWord()
    {
        QVERIFY(f->editWord(0, "Hütte"));
        {
            // The other connection is closed before the undo, which therefore fails over the
            // changed word and not over a lock.
            auto other = Database::open(f->path);
            other->Execute("UPDATE Words SET WordForeign = 'Villa' WHERE WordEnglish = 'house'");
        }
        // Counted beforehand, to show that exactly one message appears.
        const int shown = f->env.dialogs.boxes.size();
        undo()->trigger();
        QCOMPARE(f->env.dialogs.boxes.size(), shown + 1);
        QCOMPARE(f->env.dialogs.last().prompt,
                 QStringLiteral("Cannot undo Edit Word 'house': Another program changed these words meanwhile: "
                                "nothing was changed."));
        QCOMPARE(f->query("SELECT WordForeign FROM Words WHERE WordEnglish = 'house'", {"WordForeign"}),
                 QStringList{"Villa"});
        // The refused undo does not move the index, so the step is still the next one to undo.
        QCOMPARE(history().stack().index(), 1);
    }

    // The history outlives tabs and lessons, never reaches into a running
    // test, and ends with the database file.
    void whereTheHistoryReaches()
    {
        QVERIFY(f->editWord(0, "Hütte"));
        f->showTab(2);
        f->showTab(0);
        f->select(QStringLiteral("T %1").arg(lesson2));
        QCOMPARE(history().stack().index(), 1);

        QVERIFY(f->startTest({lesson1}));
        history().updateActions();
        QVERIFY(!undo()->isEnabled());
        // Both ways are tried during the test, the action and the history's own undo(), and
        // neither may move the index.
        undo()->trigger();
        history().undo();
        QCOMPARE(history().stack().index(), 1);
        f->startStop();
        QVERIFY(!f->w().testRun().running());
        history().updateActions();
        QVERIFY(undo()->isEnabled());
        f->showTab(0);
        undo()->trigger();
        QCOMPARE(history().stack().index(), 0);

        const QString other = f->env.makeDatabase("other.mdb");
        // The accessor gives a const reference, while switching to another file needs a source
        // that can be changed.
        DataSource &source = const_cast<DataSource &>(f->w().datWords());
        source.setDatabaseName(other);
        source.Refresh();
        // The count and not just the index is 0: the undone step could still have been redone, but
        // its rows belong to the other file.
        QCOMPARE(history().stack().count(), 0);
    }

    // Rows dragged from the grid onto a lesson of the tree move there with
    // their answers; onto the lesson on show or a language, nothing moves.
    void dragOntoALesson_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moves");
        QTest::addRow("another lesson") << "T 3" << true;
        QTest::addRow("the lesson on show") << "T 1" << false;
        QTest::addRow("a language") << "S 2" << false;
    }
    void dragOntoALesson()
    {
        QFETCH(QString, target);
        QFETCH(bool, moves);
        selectRows(*f, {0});
        // mimeData() leaves the object to the caller. The events below only point to it, so it has
        // to live until the drop has been handled.
        std::unique_ptr<QMimeData> data(f->rows()->mimeData(f->grid()->selectionModel()->selectedIndexes()));
        QVERIFY(data);
        QCOMPARE(WordRowsModel::wordIdsOf(data.get()), QVector<qint64>{1});
        QTreeWidget *tree = f->tree();
        // A lesson under a closed language has no place on the screen, and the events need the
        // middle of its node.
        tree->expandAll();
        const QPoint at = tree->visualItemRect(f->node(target)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        // Entering is accepted for each target, since the place under the pointer is judged with
        // each move.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QCOMPARE(move.isAccepted(), moves);
        // Sent even where the move was refused, which a real drag would not do, so the drop has to
        // turn down a wrong target by itself.
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        // Lets work queued by the drop finish before the file and the grid are read.
        QCoreApplication::processEvents();
        const QStringList house = f->query("SELECT Category FROM Words WHERE ID = 1", {"Category"});
        QCOMPARE(house, QStringList{QString::number(moves ? verbs : lesson1)});
        QCOMPARE(f->query("SELECT count(*) AS n FROM Answers WHERE Word = 1", {"n"}), QStringList{"1"});
        // The grid still shows Lesson 1: one of its two words is left after a move, both without
        // one.
        QCOMPARE(f->rows()->realRowCount(), moves ? 1 : 2);
        // A refused drop must not leave an empty step behind.
        QCOMPARE(history().stack().count(), moves ? 1 : 0);
    }
};

VELKO_TEST_MAIN(tst_UndoWindow)
#include "tst_undowindow.moc"
