// Data far beyond a normal vocabulary: a word of 100,000 letters, 10,000
// languages with a category each, a category name of 10,000 letters.  The
// window shows, saves and tests them unchanged and takes only the time the
// data needs (printed, not asserted).
#include "VocabularyWindow.h"
#include "common/TestMain.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "categories/CategoryTree.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using basPrograms::ResStrings;

namespace {

// Letters from several scripts, so that nothing gets by on Latin-1.
QString longText(int length, QChar first)
{
    static const QString letters = QStringLiteral("abcäöüßéèçñøåłžšαβγжщюאבגअआ語文字");
    QString text(length, first);
    for (int i = 1; i < length; ++i)
        text[i] = letters.at(i % letters.size());
    return text;
}

void report(const char *what, QElapsedTimer &timer)
{
    qInfo("%s: %lld ms", what, timer.restart());
}

// Selects every category of the test tab's list and starts a test.
void startTestOverAll(VocabularyWindow &f)
{
    f.showTab(1);
    f.testCategories()->selectAll();
    f.w().test().cmdStartStop_Click();
}

} // namespace

class tst_Oversized : public QObject
{
    Q_OBJECT

private slots:
    void wordOfAHundredThousandLetters();
    void tenThousandLanguages();
    void categoryNameOfTenThousandLetters();
};

void tst_Oversized::wordOfAHundredThousandLetters()
{
    const QString english = longText(100000, QLatin1Char('E'));
    const QString foreign = longText(100000, QLatin1Char('F'));
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    qint32 category = 0;
    {
        auto db = Database::open(path);
        category = addCategory(*db, QStringLiteral("Long words"), addLanguage(*db, QStringLiteral("German")));
    }
    VocabularyWindow f(path);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(f.open(category));

    // Typed into the grid, twice, so that the identical-entries check finds a pair.
    f.control<QCheckBox>("chkIdentical")->setChecked(true);
    QVERIFY(f.typeWord(english, foreign));
    report("saving the word from the grid", timer);
    QCOMPARE(f.env.dialogs.boxes.size(), 0);
    f.env.dialogs.onBox = [](const ShownBox &) { return MsgBox::OK; };
    QVERIFY(f.typeWord(english, foreign));
    report("saving it again, with the identical-entries check", timer);
    QCOMPARE(f.env.dialogs.boxes.size(), 1);
    QVERIFY(f.env.dialogs.last().prompt.contains(english + QStringLiteral(" = ") + foreign));
    QCOMPARE(storedWords(path, category),
             QStringList(2, english + QStringLiteral("|<null>|") + foreign));
    QVERIFY(f.open(category));
    QCOMPARE(f.rows()->index(0, f.field("WordForeign")).data().toString(), foreign);
    report("loading the category", timer);

    // A test over it: the word on show, a hint and an answer.  A text box
    // holds at most 32,767 letters: it shows the start of the word, while
    // the hint and the verdict show all of it.
    f.env.dialogs.clear();
    startTestOverAll(f);
    QVERIFY(f.w().testRun().running());
    QLineEdit *shown = f.control<QLineEdit>("txtWordEnglish");
    QCOMPARE(shown->text(), english.left(shown->maxLength()));
    report("starting the test", timer);
    // The spin's top step: the whole word.
    for (int i = 0; i < TestRun::wholeWord; ++i)
        f.w().test().spnLetters_SpinUp();
    QCOMPARE(f.w().testRun().hintLetters(), TestRun::wholeWord);
    f.w().test().cmdHint_Click();
    QCOMPARE(f.env.dialogs.last().prompt, ResStrings(f.env.dialogs, 12) + foreign);
    int enter = 13;
    f.control<QLineEdit>("txtWordForeign")->setText(QStringLiteral("Hund"));
    f.w().test().txtWordForeign_KeyPress(enter);
    QCOMPARE(f.env.dialogs.last().prompt, ResStrings(f.env.dialogs, 24, {foreign}));
    QCOMPARE(f.control<QLineEdit>("txtWordForeign")->text(), foreign.left(shown->maxLength()));
    report("a hint and an answer", timer);
    QCOMPARE(f.env.exit.ended, 0);
}

void tst_Oversized::tenThousandLanguages()
{
    const int count = 10000;
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    {
        auto db = Database::open(path);
        db->Execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i) {
            const qint32 language = addLanguage(*db, QStringLiteral("Language %1").arg(i));
            const qint32 category = addCategory(*db, QStringLiteral("Lesson %1").arg(i), language);
            addWord(*db, category, QStringLiteral("word %1").arg(i), QVariant(), QStringLiteral("Wort %1").arg(i));
        }
        db->Execute(QStringLiteral("COMMIT"));
    }
    QElapsedTimer timer;
    timer.start();
    VocabularyWindow f(path);
    report("start-up with the tree", timer);
    QTreeWidgetItem *root = f.tree()->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->childCount(), count);
    QCOMPARE(f.testCategories()->count(), count);

    f.w().categories().ShowCategories();
    report("rebuilding the tree", timer);
    root = f.tree()->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->childCount(), count);

    // One test over all of them: a statement naming ten thousand categories.
    startTestOverAll(f);
    report("starting a test over every category", timer);
    for (const ShownBox &box : std::as_const(f.env.dialogs.boxes))
        qInfo("%s: %s", qPrintable(box.title), qPrintable(box.prompt));
    QVERIFY(f.env.dialogs.boxes.isEmpty());
    QVERIFY(f.w().testRun().running());
    QCOMPARE(f.w().testRun().stack().testWords().size(), count);
    int enter = 13;
    for (int i = 0; i < 20; ++i) {
        f.control<QLineEdit>("txtWordForeign")->setText(QStringLiteral("?"));
        f.env.dialogs.onBox = [](const ShownBox &) { return MsgBox::OK; };
        f.w().test().txtWordForeign_KeyPress(enter);
    }
    report("twenty answers", timer);
    QCOMPARE(f.env.exit.ended, 0);
}

void tst_Oversized::categoryNameOfTenThousandLetters()
{
    const QString name = longText(10000, QLatin1Char('C'));
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    qint32 category = 0;
    {
        auto db = Database::open(path);
        category = addCategory(*db, name, addLanguage(*db, QStringLiteral("German")));
        addWord(*db, category, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    }
    QElapsedTimer timer;
    timer.start();
    VocabularyWindow f(path);
    QTreeWidgetItem *node = f.node(QStringLiteral("T %1").arg(category));
    QVERIFY(node);
    QCOMPARE(node->text(0), name);
    QCOMPARE(f.testCategories()->item(0)->text(), QStringLiteral("German - ") + name);
    QVERIFY(f.open(category));
    QCOMPARE(f.rows()->realRowCount(), 1);
    report("start-up and loading the category", timer);

    // Deleting it asks with the whole name.
    f.env.dialogs.answer({MsgBox::Yes});
    f.w().categories().mnuCategoryDelete_Click();
    QCOMPARE(f.env.dialogs.prompts(), QStringList{ResStrings(f.env.dialogs, 17, {QStringLiteral("German - ") + name})});
    QVERIFY(!f.node(QStringLiteral("T %1").arg(category)));
    QVERIFY(storedWords(path, category).isEmpty());
    report("deleting it", timer);
}

VELKO_TEST_MAIN(tst_Oversized)
#include "tst_oversized.moc"
