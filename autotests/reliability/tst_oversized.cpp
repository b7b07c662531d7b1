// Data far beyond a normal vocabulary: a word of 100,000 letters, 10,000
// languages with a category each, a category name of 10,000 letters.  The
// window shows, saves and tests them unchanged and takes only the time the
// data needs (printed, not asserted).
#include "VocabularyWindow.h"
#include "common/TestMain.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "ui_frmGlobal.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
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
    Ui::frmGlobal &ui = f.w().form();
    ui.tabsGlobal->setCurrentIndex(1);
    ui.lstCategories->selectAll();
    f.w().cmdStartStop_Click();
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
    f.w().form().chkIdentical->setChecked(true);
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
    QVERIFY(f.w().testRunning());
    QLineEdit *shown = f.w().form().txtWordEnglish;
    QCOMPARE(shown->text(), english.left(shown->maxLength()));
    report("starting the test", timer);
    f.w().HintLetters = 11;
    f.w().cmdHint_Click();
    QCOMPARE(f.env.dialogs.last().prompt, ResStrings(f.env.dialogs, 12) + foreign);
    int enter = 13;
    f.w().form().txtWordForeign->setText(QStringLiteral("Hund"));
    f.w().txtWordForeign_KeyPress(enter);
    QCOMPARE(f.env.dialogs.last().prompt, ResStrings(f.env.dialogs, 24, {foreign}));
    QCOMPARE(f.w().form().txtWordForeign->text(), foreign.left(shown->maxLength()));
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
    QCOMPARE(f.w().form().lstCategories->count(), count);

    f.w().ShowCategories();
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
    QVERIFY(f.w().testRunning());
    QCOMPARE(f.w().stack().TestWords.size(), count);
    int enter = 13;
    for (int i = 0; i < 20; ++i) {
        f.w().form().txtWordForeign->setText(QStringLiteral("?"));
        f.env.dialogs.onBox = [](const ShownBox &) { return MsgBox::OK; };
        f.w().txtWordForeign_KeyPress(enter);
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
    QCOMPARE(f.w().form().lstCategories->item(0)->text(), QStringLiteral("German - ") + name);
    QVERIFY(f.open(category));
    QCOMPARE(f.rows()->realRowCount(), 1);
    report("start-up and loading the category", timer);

    // Deleting it asks with the whole name.
    f.env.dialogs.answer({MsgBox::Yes});
    f.w().mnuCategoryDelete_Click();
    QCOMPARE(f.env.dialogs.prompts(), QStringList{ResStrings(f.env.dialogs, 17, {QStringLiteral("German - ") + name})});
    QVERIFY(!f.node(QStringLiteral("T %1").arg(category)));
    QVERIFY(storedWords(path, category).isEmpty());
    report("deleting it", timer);
}

VELKO_TEST_MAIN(tst_Oversized)
#include "tst_oversized.moc"
