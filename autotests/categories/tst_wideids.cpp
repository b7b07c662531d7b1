// IDs are SQLite's 64-bit integers.  A row added by another tool with an ID
// above 2^32 makes AUTOINCREMENT count on from there; read through 32 bits,
// 2^32 + 3 would be 3, and the program would act on another category.
#include "CategoryWindow.h"
#include "common/TestMain.h"

#include "categories/CategoryTree.h"
#include "quiz/TestRun.h"
#include "words/WordGrid.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
constexpr qint64 wide = 4294967299LL; // 2^32 + 3: wraps to 3 in 32 bits
constexpr qint64 wideLanguage = 2147483648LL; // 2^31: wraps to a negative number
}

// Each action on the wide category runs while a category with ID 3 exists. A shortened ID would
// therefore hit real data and show up as a change to "Verbs", not merely as a missing result.
class tst_WideIds : public QObject
{
    Q_OBJECT

    std::unique_ptr<CategoryWindow> f;

    // "Verbs" (3) of English (1) with "to go"; "Far" (2^32 + 3) of a language
    // whose ID is 2^31, with "far away".
    void categoriesOnBothSidesOf32Bits()
    {
        Database &db = f->db();
        const qint64 english = addLanguage(db, QStringLiteral("English"));
        addCategory(db, QStringLiteral("Lesson 1"), english);
        // The two lessons use up IDs 1 and 2 so that "Verbs" gets 3, the value 4294967299 is cut
        // to in 32 bits (4294967299 - 4294967296 = 3).
        addCategory(db, QStringLiteral("Lesson 2"), english);
        const qint64 verbs = addCategory(db, QStringLiteral("Verbs"), english);
        QCOMPARE(verbs, qint64(3));
        addWord(db, verbs, QStringLiteral("to go"), QVariant(), QStringLiteral("aller"));
        db.Execute(QStringLiteral("INSERT INTO Languages (ID, Language) VALUES (?, 'Faraway')"), 128,
                   {qlonglong(wideLanguage)});
        // Both IDs are given explicitly, since counting up from 1 would never reach them in a
        // test.
        db.Execute(QStringLiteral("INSERT INTO Categories (ID, Category, Language) VALUES (?, 'Far', ?)"), 128,
                   {qlonglong(wide), qlonglong(wideLanguage)});
        addWord(db, wide, QStringLiteral("far away"), QVariant(), QStringLiteral("loin"));
        f->w().categories().ShowCategories();
    }

    // Reads the words from the database and not from the grid, so the tests see where a row was
    // really stored.
    QStringList wordsOf(qint64 category)
    {
        return f->rows(QStringLiteral("SELECT WordEnglish FROM Words WHERE Category = %1 ORDER BY ID").arg(category),
                       {QStringLiteral("WordEnglish")});
    }

private slots:
    void init()
    {
        f = std::make_unique<CategoryWindow>();
        categoriesOnBothSidesOf32Bits();
    }
    void cleanup() { f.reset(); }

    void treeAndListKeepTheWholeId()
    {
        // Read as a signed 32-bit number, 2^31 would be negative and the key would begin "S-".
        QVERIFY(f->node(QStringLiteral("S 2147483648")));
        QTreeWidgetItem *far = f->node(QStringLiteral("T 4294967299"));
        QVERIFY(far);
        QCOMPARE(far->text(0), QStringLiteral("Far"));
        QCOMPARE(far->parent(), f->node(QStringLiteral("S 2147483648")));
        QVERIFY(f->listEntries().contains(QStringLiteral("Faraway - Far=4294967299")));
    }

    void deleteRemovesOnlyThatCategory()
    {
        f->select(QStringLiteral("T 4294967299"));
        // Deleting asks first, so Yes must be queued before the action is triggered.
        f->env.dialogs.answer({MsgBox::Yes});
        f->action("mnuCategoryDelete")->trigger();

        QCOMPARE(f->env.dialogs.boxes.size(), 1);
        QCOMPARE(f->env.dialogs.last().prompt, QStringLiteral("Are you sure you want to delete Faraway - Far?"));
        QCOMPARE(wordsOf(3), QStringList{"to go"});
        QCOMPARE(wordsOf(wide), QStringList());
        QCOMPARE(f->categories(), (QStringList{"1|Lesson 1|1", "2|Lesson 2|1", "3|Verbs|1"}));
        // "Far" was the only category of its language, and the language row goes with it.
        QCOMPARE(f->languages(), QStringList{"1|English"});
    }

    void newWordIsFiledUnderTheWholeId()
    {
        f->select(QStringLiteral("T 4294967299"));
        WordRowsModel *rows = f->control<WordGrid>("grdWords")->rows();
        // "Verbs" holds one word too, so this count alone does not prove that the right category
        // was loaded; the stored words below do.
        QCOMPARE(rows->realRowCount(), 1);
        // The new word goes into the extra row the model offers for input, which realRowCount()
        // leaves out. It is looked up in the database only after saveWordEdits().
        QVERIFY(rows->setData(rows->index(rows->newRow(), rows->fieldIndex(QStringLiteral("WordEnglish"))),
                              QStringLiteral("further")));
        QVERIFY(f->w().words().saveWordEdits());
        QCOMPARE(wordsOf(wide), (QStringList{"far away", "further"}));
        QCOMPARE(wordsOf(3), QStringList{"to go"});
        QVERIFY(f->env.dialogs.boxes.isEmpty());
    }

    void testAsksTheWordsOfThatCategory()
    {
        f->control<QTabWidget>("tabsGlobal")->setCurrentIndex(1);
        QListWidget *list = f->list();
        // Selects the one entry whose full 64-bit ID matches and deselects the others, so the test
        // run draws on "Far" alone.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(list->item(i)->data(Qt::UserRole).toLongLong() == wide);
        f->control<QPushButton>("cmdStartStop")->click();
        QVERIFY(f->env.dialogs.boxes.isEmpty());
        QCOMPARE(f->w().testRun().stack().testWords().size(), 1);
        // Both "Verbs" and "Far" would give one word, so the text is what tells them apart.
        QCOMPARE(f->w().testRun().stack().testWords().first().WordEnglish, QStringLiteral("far away"));
    }

    void languageRenameReachesTheWholeId()
    {
        f->select(QStringLiteral("S 2147483648"));
        qint16 cancel = 0;
        // The handler is called directly with the new text, without opening an editor.
        f->w().categories().tvwCategories_AfterLabelEdit(cancel, QStringLiteral("Far East"));
        QVERIFY(f->languages().contains(QStringLiteral("2147483648|Far East")));
        QVERIFY(f->languages().contains(QStringLiteral("1|English")));
    }
};

VELKO_TEST_MAIN(tst_WideIds)
#include "tst_wideids.moc"
