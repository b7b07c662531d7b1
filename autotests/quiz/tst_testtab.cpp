// The test tab of the main window: starting and stopping, judging answers,
// hints, the spinner and the Test menu.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "app/Messages.h"
#include "db/Database.h"
#include "progress/Practice.h"
#include "quiz/CharacterRow.h"
#include "quiz/Direction.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "ui/SpinButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// Builds the expected text from the program's own message table, so a test states a message number
// and the solution to be filled in, as in text(24, "der onewort0"), and does not repeat the
// wording.
QString text(int number, const QString &parameter = QString())
{
    QString message = basPrograms::messageText(number);
    // The test is for null, not for empty: without a second argument a "%1" in the message stays
    // as it is, while an empty but non-null parameter would replace it with nothing.
    return parameter.isNull() ? message : message.replace(QLatin1String("%1"), parameter);
}

// A main window on a fresh database with one language.
struct TestWindow : MainWindow
{
    // The id of the one language added by the constructor; category() files its categories under
    // it.
    qint32 language = 0;

    // The controls are looked up in the initialiser list, after the MainWindow base is complete,
    // since the lookup goes through that base. The language can be added in the body because no
    // lookup depends on it.
    TestWindow() : controls(Controls{*this}) { language = addLanguage(db(), QStringLiteral("German")); }

    // The window's controls, found by name as a user's tools find them.
    struct Controls
    {
        // This must stay the first member: the initialisers below run in order of declaration, and
        // each of them looks its control up through f.
        MainWindow &f;
        // The pointers are fetched once, when the struct is built, and are const. A test that
        // reopens its window, such as nearMissSetting(), works on a plain MainWindow and asks for
        // the control again.
        QTabWidget *const tabsGlobal = f.control<QTabWidget>("tabsGlobal");
        QListWidget *const lstCategories = f.control<QListWidget>("lstCategories");
        QPushButton *const cmdStartStop = f.control<QPushButton>("cmdStartStop");
        QLineEdit *const txtWordEnglish = f.control<QLineEdit>("txtWordEnglish");
        QLineEdit *const txtWordForeign = f.control<QLineEdit>("txtWordForeign");
        QPushButton *const cmdHint = f.control<QPushButton>("cmdHint");
        SpinButton *const spnLetters = f.control<SpinButton>("spnLetters");
        // Held as the general view class, so the tests read the rows through model() and do not
        // depend on which kind of view shows the stack.
        QAbstractItemView *const lstStack = f.control<QAbstractItemView>("lstStack");
        QMenu *const mnuTest = f.control<QMenu>("mnuTest");
        QAction *const mnuTestStart = f.control<QAction>("mnuTestStart");
        QAction *const mnuTestStop = f.control<QAction>("mnuTestStop");
        QAction *const mnuTestTakeBack = f.control<QAction>("mnuTestTakeBack");
        QPushButton *const cmdWasRight = f.control<QPushButton>("cmdWasRight");
        QAction *const mnuTestWasRight = f.control<QAction>("mnuTestWasRight");
    };
    Controls controls;
    Controls &ui() { return controls; }
    // A const reference to the live test, not a copy: what is read through it after an answer is
    // the state after that answer. Take a copy, as moment() does, to compare with later.
    const TestRun &run() { return window->testRun(); }
    const basStack::Module &stack() { return run().stack(); }

    // Adds a category and fills it with numbered words, all with the same article. category("Ten",
    // 10) gives "Ten 0" to "Ten 9" with the foreign words "tenwort0" to "tenwort9"; with 0 words
    // the category stays empty. Tests rely on the "wort" part to make a near miss out of a correct
    // answer.
    qint32 category(const QString &name, int words, const QString &article = QStringLiteral("der"))
    {
        const qint32 id = addCategory(db(), name, language);
        for (int i = 0; i < words; ++i)
            addWord(db(), id, QStringLiteral("%1 %2").arg(name).arg(i), article,
                    QStringLiteral("%1wort%2").arg(name.toLower()).arg(i));
        return id;
    }

    // Ask: 0 English to foreign, 1 foreign to English, 2 both.
    void ask(int direction)
    {
        // Setting the index from code does not emit activated(), which Qt sends for a user's
        // choice only, so the signal is emitted by hand for the window to take notice.
        auto *box = control<QComboBox>("cboDirection");
        showTab(1);
        box->setCurrentIndex(direction);
        emit box->activated(direction);
    }

    // An index into testWords(), not the ID the database knows the word by. Tests that look into
    // the Answers table use shownWord().ID.
    qint32 shownIndex() { return wordOnShow(); }
    // Needs a word on show, since at() accepts valid indexes only. The reference points into the
    // test's own list, so tests copy the fields they want to keep before they answer.
    const basStack::TestWord &shownWord() { return stack().testWords().at(shownIndex()); }

    // All that a verdict changes in the test, to compare after taking it back.
    struct Moment
    {
        qint32 onShow;
        QString asked;
        QList<qint32> entries;
        QStringList list; // the review stack as shown
        // One weight per word of the test, in the order of testWords(). They are compared exactly,
        // so taking a verdict back has to restore the very value and not one close to it.
        QList<float> weights;
        // Compares every member, so a field added to the struct takes part in the take-back tests
        // without further work.
        bool operator==(const Moment &) const = default;
    };
    // Copies the state by value, from the window and from the test behind it, so that a later
    // change to either does not reach a moment already taken.
    Moment moment()
    {
        // Entries past stackCount() are cut off: whatever the list holds there is not part of the
        // stack and must not make two equal moments differ.
        Moment now{shownIndex(), ui().txtWordEnglish->text(), stack().stackEntries().mid(0, stack().stackCount()),
                   {}, {}};
        const QAbstractItemModel *list = ui().lstStack->model();
        for (int row = 0; row < list->rowCount(); ++row)
            now.list << list->index(row, 0).data().toString();
        for (const basStack::TestWord &word : stack().testWords())
            now.weights << word.Weight;
        return now;
    }

    // The Answers table as "word|grade", oldest first, once the kept
    // verdicts are written.
    QStringList answers()
    {
        // Verdicts are kept back before they are written, so without this the query could miss the
        // latest ones. It also means that calling answers() changes what is on file; a test that
        // must see the table untouched runs its own query.
        window->practice().flushAnswers();
        return query(QStringLiteral("SELECT Word, Grade FROM Answers ORDER BY ID"), {"Word", "Grade"});
    }
};

// QtTest finds this overload through the namespace of Moment and prints its result when QCOMPARE
// fails on two moments.
char *toString(const TestWindow::Moment &m)
{
    QStringList weights;
    for (const float w : m.weights)
        weights << QString::number(w);
    // The text is copied with qstrdup because QtTest frees what toString() returns with delete[].
    // The three strings go into one arg() call, so a percent sign inside a word is not taken for a
    // place to fill.
    return qstrdup(qPrintable(QStringLiteral("on show %1 (%2), stack [%3], weights [%4]")
                                  .arg(m.onShow)
                                  .arg(m.asked, m.list.join(QLatin1Char(',')), weights.join(QLatin1Char(',')))));
}
} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data runs before
// its namesake, which is then run once for each row. Each run builds its own window and database,
// so no test depends on what another one left behind.
class tst_testtab : public QObject
{
    Q_OBJECT
private slots:
    void startNeedsACategory();
    void startAndStop();
    void emptyCategoriesDoNotStart();
    void oneWordComesBackEveryTime();
    void failingLoadIsReportedAndRetried();
    void judging_data();
    void judging();
    void enterInEmptyBoxDoesNothing();
    void hint_data();
    void hint();
    void hintWithoutATest();
    void hintAfterStop();
    void spinner_data();
    void spinner();
    void nearMisses_data();
    void nearMisses();
    void nearMissSetting_data();
    void nearMissSetting();
    void differencesShown_data();
    void differencesShown();
    void takeBackThreeDeep();
    void takeBackAtTheStartDoesNothing();
    void iWasRightAfterAlmost();
    void failedRecordChangesNothing_data();
    void failedRecordChangesNothing();
    void wasRightNamesTheWordItCounts();
    void answerBoxAfterTheVerdict_data();
    void answerBoxAfterTheVerdict();
    void letterRowFollowsTheAnswer_data();
    void letterRowFollowsTheAnswer();
    void testMenuEnabling();
    void testMenuItemsStartAndStop();
    void f2StopsARunningTest();
};

// A start with nothing selected is refused with one critical message, and the tab stays as it was
// before the click.
void tst_testtab::startNeedsACategory()
{
    TestWindow tab;
    // With a category that has words in it, the empty selection is the one thing that can stop the
    // start.
    tab.category(QStringLiteral("Animals"), 3);
    tab.choose({});

    tab.startStop();

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    const ShownBox box = tab.env.dialogs.last();
    QCOMPARE(box.prompt, text(32));
    QCOMPARE(box.icon, MsgBox::Critical);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));
    QVERIFY(!tab.ui().txtWordForeign->isEnabled());
    QVERIFY(tab.ui().lstCategories->isEnabled());
    // A start that ends early must not leave a busy cursor over the whole application.
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Follows one test from start to stop and checks both which controls are enabled and what happens
// to the words.
void tst_testtab::startAndStop()
{
    TestWindow tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), 3);
    // Not chosen: if its words were loaded too, the test would hold 5 words instead of 3.
    tab.category(QStringLiteral("Other"), 2);
    tab.choose({animals});

    tab.startStop();

    QCOMPARE(tab.env.dialogs.boxes.size(), 0);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(14));
    QVERIFY(tab.run().running());
    QVERIFY(tab.ui().txtWordEnglish->isEnabled());
    QVERIFY(tab.ui().txtWordForeign->isEnabled());
    QVERIFY(!tab.ui().lstCategories->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(tab.stack().testWords().size(), 3);
    // Of the three words one is on show and the other two wait on the stack; the word on show is
    // not on the stack at the same time.
    QCOMPARE(tab.stack().stackCount(), 2);
    QVERIFY(!tab.stack().stackEntries().contains(tab.shownIndex()));
    QVERIFY(tab.shownWord().WordEnglish.startsWith(QLatin1String("Animals ")));
    QCOMPARE(tab.ui().txtWordEnglish->text(), tab.shownWord().WordEnglish);
    QCOMPARE(tab.ui().lstStack->model()->rowCount(), 2);

    // Copies taken before the stop, to show below that stopping leaves the stack and the question
    // as they are.
    const QList<qint32> stackBefore = tab.stack().stackEntries();
    const QString shownBefore = tab.ui().txtWordEnglish->text();
    // No verdict has been given yet, so this is the user's own text and stopping must keep it. The
    // solution left by a verdict is treated differently, see answerBoxAfterTheVerdict().
    tab.ui().txtWordForeign->setText(QStringLiteral("half typed"));
    tab.startStop();

    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));
    QVERIFY(!tab.ui().txtWordEnglish->isEnabled());
    QVERIFY(!tab.ui().txtWordForeign->isEnabled());
    QVERIFY(tab.ui().lstCategories->isEnabled());
    // Stopping resets nothing else.
    QCOMPARE(tab.stack().stackEntries(), stackBefore);
    QCOMPARE(tab.ui().txtWordEnglish->text(), shownBefore);
    QCOMPARE(tab.ui().txtWordForeign->text(), QStringLiteral("half typed"));
    QCOMPARE(tab.ui().lstStack->model()->rowCount(), 2);
}

// A chosen category without words is a different case from no choice at all: it gets message 33
// without an icon, where startNeedsACategory() expects 32 as a critical one. Both leave the test
// stopped.
void tst_testtab::emptyCategoriesDoNotStart()
{
    TestWindow tab;
    const qint32 empty = tab.category(QStringLiteral("Empty"), 0);
    tab.choose({empty});

    tab.startStop();

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QCOMPARE(tab.env.dialogs.last().prompt, text(33));
    QCOMPARE(tab.env.dialogs.last().icon, MsgBox::NoIcon);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));
    QVERIFY(!tab.ui().txtWordForeign->isEnabled());
    QVERIFY(tab.ui().lstCategories->isEnabled());
    QCOMPARE(tab.stack().stackCount(), 0);
}

// The smallest test there is: with one word the stack is empty while the word is on show, so each
// judged word goes back into an empty stack and is taken out again at once.
void tst_testtab::oneWordComesBackEveryTime()
{
    TestWindow tab;
    const qint32 one = tab.category(QStringLiteral("One"), 1);
    tab.choose({one});
    tab.startStop();

    // A wrong, a correct and another wrong answer, so neither kind of verdict may drop the word or
    // end the test.
    for (const QString &typed : {QStringLiteral("wrong"), QStringLiteral("der onewort0"), QStringLiteral("x")}) {
        tab.answer(typed);
        QCOMPARE(tab.shownIndex(), 0);
        QCOMPARE(tab.ui().txtWordEnglish->text(), QStringLiteral("One 0"));
        QCOMPARE(tab.stack().stackCount(), 0);
    }
    QCOMPARE(tab.env.dialogs.prompts(), (QStringList{text(24, "der onewort0"), text(21), text(24, "der onewort0")}));
}

// Shows that Retry runs the whole start again and not just the rest of it.
void tst_testtab::failingLoadIsReportedAndRetried()
{
    TestWindow tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), 2);
    tab.choose({animals});
    // Without its table the load fails inside the database, which brings up the general error
    // report instead of one of the test tab's own messages.
    tab.db().Execute(QStringLiteral("ALTER TABLE Words RENAME TO Away"), 128);
    // The user repairs the cause while the report is open, then retries.
    tab.env.dialogs.onBox = [&tab](const ShownBox &) {
        tab.db().Execute(QStringLiteral("ALTER TABLE Away RENAME TO Words"), 128);
        return MsgBox::Retry;
    };

    tab.startStop();

    // One box for two attempts: the first failed and was reported, the second went through without
    // another report.
    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QCOMPARE(tab.env.dialogs.last().title, QStringLiteral("frmGlobal: cmdStartStop_Click"));
    QCOMPARE(tab.env.dialogs.last().buttons, MsgBox::AbortRetryIgnore);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(14));
    QCOMPARE(tab.stack().testWords().size(), 2);
}

void tst_testtab::judging_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hintFirst");
    QTest::addColumn<int>("message");
    QTest::addColumn<float>("weight");
    QTest::addColumn<int>("slot");

    // Ten words, all at weight 1: the rated word lands in slot weight x 10.
    QTest::addRow("wrong") << "wrong" << false << 24 << 0.5f << 5;
    // The full weight is kept, so the word goes as far back as the stack allows. From weight 1 a
    // correct answer cannot raise it further.
    QTest::addRow("correct without hint") << "correct" << false << 21 << 1.0f << 10;
    // The message is the one for a correct answer, but the hint costs as much as a wrong answer:
    // weight 0.5, slot 5.
    QTest::addRow("correct after a hint") << "correct" << true << 21 << 0.5f << 5;
    // 0.75 x 10 is 7.5, which counts as slot 8: half a slot is rounded up.
    QTest::addRow("wrong case") << "case" << false << 22 << 0.75f << 8;
    QTest::addRow("missing article") << "article" << false << 23 << 0.75f << 8;
    // A hint does not lower the weight a second time: a wrong answer ends at 0.5 with or without
    // it.
    QTest::addRow("wrong after a hint") << "wrong" << true << 24 << 0.5f << 5;
}

// Gives one answer and follows the word through the verdict: the message, its new weight, its
// place on the stack, and the next word taking its turn.
void tst_testtab::judging()
{
    QFETCH(QString, kind);
    QFETCH(bool, hintFirst);
    QFETCH(int, message);
    QFETCH(float, weight);
    QFETCH(int, slot);

    TestWindow tab;
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.choose({ten});
    tab.startStop();
    // Connected after the start, so it does not record the rows the start put in and counts only
    // what the answer inserts.
    QSignalSpy pushed(tab.ui().lstStack->model(), &QAbstractItemModel::rowsInserted);

    // The word, its solution and its successor are read before the answer, because the answer
    // moves the test on to the next word.
    const qint32 asked = tab.shownIndex();
    const QString word = tab.shownWord().WordForeign;
    const QString correct = QStringLiteral("der ") + word;
    const qint32 next = tab.stack().stackEntries().first();
    if (hintFirst) {
        tab.ui().cmdHint->click();
        QVERIFY(tab.run().hintUsed());
    }
    // Only the words after the article differ in no case: "case" turns the article into capitals
    // as well, "article" leaves it out, and any other kind falls through to an answer that matches
    // no word.
    const QString typed = kind == QLatin1String("correct")   ? correct
                          : kind == QLatin1String("case")    ? correct.toUpper()
                          : kind == QLatin1String("article") ? word
                                                             : QStringLiteral("die Katze");
    // A hint has shown a box of its own; cleared here, it does not count in the check for a single
    // verdict box.
    tab.env.dialogs.clear();
    tab.answer(typed);

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    const ShownBox box = tab.env.dialogs.last();
    // Message 21 is compared without a parameter, while the others name the solution with its
    // article.
    QCOMPARE(box.prompt, message == 21 ? text(21) : text(message, correct));
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.icon, MsgBox::NoIcon);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));

    QCOMPARE(tab.stack().testWords().at(asked).Weight, weight);
    QCOMPARE(pushed.size(), 1);
    // Argument 1 of rowsInserted is the first new row. Rows count from 0 and slots from 1, so slot
    // 5 is row 4.
    QCOMPARE(pushed.first().at(1).toInt(), slot - 1);
    // The next word is on show, its slot taken from the front.
    QCOMPARE(tab.shownIndex(), next);
    // A hint belongs to the word it was given for; the next word starts without one.
    QVERIFY(!tab.run().hintUsed());
    // When the next word leaves the front, the entries behind it move up by one. A word put in
    // slot 5, at index 4, is then at index 3, hence slot - 2.
    QCOMPARE(tab.stack().stackEntries().indexOf(asked), slot - 2);
    QCOMPARE(tab.ui().lstStack->model()->index(slot - 2, 0).data().toString(),
             tab.stack().testWords().at(asked).WordEnglish + QLatin1Char(' ') + basStack::weightText(weight));

    // The box keeps the correct answer, all selected, for the next answer to replace.
    QLineEdit *box2 = tab.ui().txtWordForeign;
    // After a correct answer there is nothing to learn from, so the box is empty; then the
    // selection compared below is empty too.
    QCOMPARE(box2->text(), message == 21 ? QString() : correct);
    QCOMPARE(box2->selectedText(), box2->text());
    QCOMPARE(tab.w().focusWidget(), box2);
}

// An empty answer is no answer: it brings no message, the same word stays on show and the stack
// keeps its order.
void tst_testtab::enterInEmptyBoxDoesNothing()
{
    TestWindow tab;
    const qint32 three = tab.category(QStringLiteral("Three"), 3);
    tab.choose({three});
    tab.startStop();
    const qint32 shown = tab.shownIndex();
    const QList<qint32> stack = tab.stack().stackEntries();

    tab.answer(QString());

    QCOMPARE(tab.env.dialogs.boxes.size(), 0);
    QCOMPARE(tab.shownIndex(), shown);
    QCOMPARE(tab.stack().stackEntries(), stack);
}

// Counts from 1 to 10 give that many letters under message 11, without the article. The count 11
// stands for the whole solution and uses message 12.
void tst_testtab::hint_data()
{
    QTest::addColumn<QString>("foreign");
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("prompt");

    const QString haus = QStringLiteral("Haus");
    QTest::addRow("three letters") << haus << 3 << text(11) + "Hau";
    // Asking for 10 letters of a word with 4 gives the whole word and no more. The article is
    // still held back, which tells this row from the solution at 11.
    QTest::addRow("more letters than the word has") << haus << 10 << text(11) + "Haus";
    QTest::addRow("the solution, with its article") << haus << 11 << text(12) + "das Haus";
    QTest::addRow("the first alternative only") << QStringLiteral("Haus; Heim") << 10 << text(11) + "Haus";
    QTest::addRow("all alternatives in the solution")
        << QStringLiteral("Haus; Heim") << 11 << text(12) + "das Haus; Heim";
    // "Cafe", a separate accent and "s" are six characters in memory but five letters to the
    // reader. Four letters must include the accent, and the hint shows it joined to its letter as
    // one character.
    QTest::addRow("an accent typed apart stays on its letter")
        << QStringLiteral("Cafe\u0301s") << 4 << text(11) + QStringLiteral("Caf\u00e9");
    // This letter takes two 16-bit units in a QString, so counting units would cut it in half.
    QTest::addRow("a letter beyond 16 bits is not cut")
        << QStringLiteral("\U0001D54Fx") << 1 << text(11) + QStringLiteral("\U0001D54F");
}

// Uses a word of its own instead of category(), because the cases depend on the exact spelling and
// on the article "das".
void tst_testtab::hint()
{
    QFETCH(QString, foreign);
    QFETCH(int, letters);
    QFETCH(QString, prompt);

    TestWindow tab;
    const qint32 house = addCategory(tab.db(), QStringLiteral("House"), tab.language);
    addWord(tab.db(), house, QStringLiteral("house"), QStringLiteral("das"), foreign);
    tab.choose({house});
    tab.startStop();
    tab.setHintLetters(letters);

    tab.ui().cmdHint->click();

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QCOMPARE(tab.env.dialogs.last().prompt, prompt);
    QCOMPARE(tab.env.dialogs.last().icon, MsgBox::Information);
    QCOMPARE(tab.env.dialogs.last().buttons, MsgBox::OKOnly);
    // Showing the hint sets the mark that lowers the weight of a later correct answer, see
    // judging().
    QVERIFY(tab.run().hintUsed());
}

// Before the first test there is no word to give a hint for. The click must then neither show a
// box nor leave a mark that the first word of the next test would pay for.
void tst_testtab::hintWithoutATest()
{
    TestWindow tab;
    tab.ui().tabsGlobal->setCurrentIndex(1);
    tab.ui().cmdHint->click();
    QCOMPARE(tab.env.dialogs.boxes.size(), 0);
    QVERIFY(!tab.run().hintUsed());
}

// Stopping leaves the word on show, so its solution can still be asked for afterwards. The word is
// read before the stop to prove that it is the same one.
void tst_testtab::hintAfterStop()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
    tab.choose({two});
    tab.startStop();
    const QString word = tab.shownWord().WordForeign;
    tab.startStop();
    tab.setHintLetters(11);

    tab.ui().cmdHint->click();

    QCOMPARE(tab.env.dialogs.last().prompt, text(12) + QStringLiteral("der ") + word);
}

// The spinner runs from 1 to 11 and stays put at either end instead of going round. The button's
// caption follows it: message 18 with the number up to 10, message 19 at 11.
void tst_testtab::spinner_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("caption");

    QTest::addRow("down at 1 stays") << 1 << false << 1 << text(18, "1");
    QTest::addRow("up at 11 stays") << 11 << true << 11 << text(19);
    QTest::addRow("up to 11 is the solution") << 10 << true << 11 << text(19);
    QTest::addRow("down from 11") << 11 << false << 10 << text(18, "10");
    QTest::addRow("up from 1") << 1 << true << 2 << text(18, "2");
}

void tst_testtab::spinner()
{
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QFETCH(QString, caption);

    TestWindow tab;
    tab.ui().tabsGlobal->setCurrentIndex(1);
    tab.setHintLetters(start);
    SpinButton *spinner = tab.ui().spnLetters;
    (up ? spinner->upButton() : spinner->downButton())->click();

    QCOMPARE(tab.run().hintLetters(), expected);
    QCOMPARE(tab.ui().cmdHint->text(), caption);
}

// The same slip is judged in two ways, depending on the setting. Counted, it gets message 37 and
// keeps its weight; not counted, it is a wrong answer like any other.
void tst_testtab::nearMisses_data()
{
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("message");
    QTest::addColumn<float>("weight");
    QTest::addColumn<int>("grade"); // as the Answers table keeps it

    // Ten words of 8 letters at weight 1; a near miss drops one letter.
    QTest::addRow("near miss counted") << true << "near" << 37 << 1.0f << 4;
    // The typed text is the same as in the row above. Only the setting turns grade 4 and weight 1
    // into grade 3 and weight 0.5.
    QTest::addRow("near miss not counted") << false << "near" << 24 << 0.5f << 3;
    QTest::addRow("far off, counted") << true << "far" << 24 << 0.5f << 3;
    // Wrong case keeps its own verdict with the setting on: it is not taken for a near miss,
    // although the typed letters differ from the solution.
    QTest::addRow("wrong case, counted") << true << "case" << 22 << 0.75f << 1;
    QTest::addRow("right, counted") << true << "right" << 21 << 1.0f << 0;
    QTest::addRow("right, not counted") << false << "right" << 21 << 1.0f << 0;
}

void tst_testtab::nearMisses()
{
    QFETCH(bool, counted);
    QFETCH(QString, kind);
    QFETCH(int, message);
    QFETCH(float, weight);
    QFETCH(int, grade);

    TestWindow tab;
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.setNearMisses(counted);
    tab.choose({ten});
    tab.startStop();
    // Two ways to name the same word: the index finds its weight in the test, the ID finds its row
    // in the Answers table.
    const qint32 asked = tab.shownIndex();
    const qint64 id = tab.shownWord().ID;
    const QString correct = QStringLiteral("der ") + tab.shownWord().WordForeign;
    // replace() changes the string it is called on, so it works on a copy. "der tenwort3" becomes
    // "der tenwrt3", one letter short.
    const QString typed = kind == QLatin1String("near")   ? QString(correct).replace(QLatin1String("wort"), QLatin1String("wrt"))
                          : kind == QLatin1String("far")  ? QStringLiteral("die Katze")
                          : kind == QLatin1String("case") ? correct.toUpper()
                                                          : correct;
    tab.env.dialogs.clear();
    tab.answer(typed);

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QCOMPARE(tab.env.dialogs.last().prompt, message == 21 ? text(21) : text(message, correct));
    QCOMPARE(tab.stack().testWords().at(asked).Weight, weight);
    // Compared as a whole list, so it also shows that one answer writes exactly one row.
    QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|%2").arg(id).arg(grade)});
}

void tst_testtab::nearMissSetting_data()
{
    // What the settings file holds before the start (-1: no file at all,
    // -2: a file from before the option, without it).
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("storedAfter"); // -1: still not stored
    // Without earlier settings the option starts switched on, and the choice is stored at once.
    QTest::addRow("settings begun now") << -1 << true << 1;
    // Someone who has used the program before keeps the judging they know: the option is off, and
    // it is not written until it is chosen.
    QTest::addRow("settings from before the option") << -2 << false << -1;
    QTest::addRow("chosen off") << 0 << false << 0;
    QTest::addRow("chosen on") << 1 << true << 1;
    // Only 1 means on. Any other number counts as off, and loading does not overwrite it.
    QTest::addRow("a value never written") << 7 << false << 7;
}

void tst_testtab::nearMissSetting()
{
    QFETCH(int, stored);
    QFETCH(bool, on);
    QFETCH(int, storedAfter);

    // The window is held back from loading, because the settings file has to be in its starting
    // state before the window reads it.
    MainWindow window({.load = false});
    if (stored != -1) {
        // Another start wrote the settings.
        Registry before(window.registry.filePath());
        // Some other value is written first, so that the file exists even when the option itself
        // is to be absent (-2).
        basRegistry::SetRegistryLong(window.env.platform, before, settingsKey(), QStringLiteral("TabsStyle"), 1);
        if (stored >= 0)
            basRegistry::SetRegistryLong(window.env.platform, before, settingsKey(), QStringLiteral("CountNearMisses"),
                                         stored);
    }
    // Opens the file anew for each call, so it tells what has been stored and not what the window
    // has in memory. A missing entry comes back as -1, the mark used in the table.
    const auto storedNow = [&] {
        Registry reader(window.registry.filePath());
        return basRegistry::StoredLong(reader, settingsKey(), QStringLiteral("CountNearMisses")).value_or(-1);
    };
    window.load();
    QCOMPARE(window.control<QCheckBox>("chkCountNearMisses")->isChecked(), on);
    QCOMPARE(window.w().testRun().rules().nearMisses, on);
    QCOMPARE(storedNow(), storedAfter);

    // The next start finds the same, and a click is kept for the one after.
    window.reopen();
    QCOMPARE(window.w().testRun().rules().nearMisses, on);
    // Turning the option round works for each row. Where nothing or a 7 was stored, this is also
    // the first time a proper value is written.
    window.setNearMisses(!on);
    QCOMPARE(window.w().testRun().rules().nearMisses, !on);
    QCOMPARE(storedNow(), on ? 0 : 1);
    window.reopen();
    QCOMPARE(window.control<QCheckBox>("chkCountNearMisses")->isChecked(), !on);
}

// The spoken text counts letters from 1, and the blank after the article is one of them: in "der
// Hund" the H is letter 5 and the last d is letter 8. Each mark is the end of a style attribute
// followed by the marked text and the next tag, as it stands in the box's markup.
void tst_testtab::differencesShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("spoken");
    // The marked letters as the box shows them: the mark, then the letters.
    QTest::addColumn<QStringList>("marks");

    // The word is "der Hund": 8 letters with the blank.
    QTest::addRow("a letter changed") << "der Hunt" << 24 << "you typed der Hunt; letter 8 is d, not t"
                                      << QStringList{"underline\">t<", "underline\">d<"};
    // The extra letter has no place in the solution, so it is struck through in the typed line and
    // named by the letter it follows.
    QTest::addRow("a letter too many") << "der Hundd" << 24 << "you typed der Hundd; an extra d after letter 8"
                                       << QStringList{"line-through\">d<"};
    // The reverse case: nothing in the typed line can be marked, so the letter is underlined in
    // the solution.
    QTest::addRow("a letter missing") << "der Hnd" << 24 << "you typed der Hnd; letter 6, u, is missing"
                                      << QStringList{"underline\">u<"};
    QTest::addRow("wrong case") << "der hund" << 22 << "you typed der hund; letter 5 is H, not h"
                                << QStringList{"underline\">h<", "underline\">H<"};
    // "<b>" stands where "der " belongs, so one letter is missing and three are different. The
    // word itself is right, which is why the message is 23. What was typed must reach the box
    // escaped, or it would be read as a tag.
    QTest::addRow("markup typed is shown as typed") << "<b>Hund" << 23 << "you typed <b>Hund; letter 1, d, is missing; letters 2 to 4 are er , not <b>"
                                                    << QStringList{"&lt;b&gt;"};
    QTest::addRow("right") << "der Hund" << 21 << "" << QStringList{};
}

void tst_testtab::differencesShown()
{
    QFETCH(QString, typed);
    QFETCH(int, message);
    QFETCH(QString, spoken);
    QFETCH(QStringList, marks);

    TestWindow tab;
    const qint32 one = addCategory(tab.db(), QStringLiteral("One"), tab.language);
    addWord(tab.db(), one, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    tab.choose({one});
    tab.startStop();
    tab.answer(typed);

    const ShownBox box = tab.env.dialogs.last();
    // The message stays as it always was; the differences come under it.
    QCOMPARE(box.prompt, message == 21 ? text(21) : text(message, QStringLiteral("der Hund")));
    QCOMPARE(box.spokenDetails, spoken);
    // A correct answer has no differences to show, so the details must be empty and the checks on
    // their markup do not apply.
    if (message == 21) {
        QVERIFY(box.details.isEmpty());
        return;
    }
    QVERIFY2(box.details.contains(QLatin1String("You typed:")) && box.details.contains(QLatin1String("Solution:")),
             qPrintable(box.details));
    for (const QString &mark : marks)
        QVERIFY2(box.details.contains(mark), qPrintable(mark + QStringLiteral(" in ") + box.details));
    // Holds for each row, not just the one with markup typed: a plain "<b>" in the box's own
    // layout would fail here too.
    QVERIFY2(!box.details.contains(QLatin1String("<b>")), qPrintable(box.details));
    // Never colour alone: every coloured letter is struck through or underlined.
    const QRegularExpression style(QStringLiteral("style=\"([^\"]*)\""));
    // Looks into each style attribute by itself, so an underline elsewhere in the box cannot make
    // up for a letter marked by colour alone. A background colour counts as colour as well, since
    // its name contains the word.
    for (const QRegularExpressionMatch &m : style.globalMatch(box.details)) {
        const QString css = m.captured(1);
        QVERIFY2(!css.contains(QLatin1String("color")) || css.contains(QLatin1String("text-decoration")), qPrintable(css));
    }
}

// Three answers taken back, the last first: each word comes back on show
// with the test as it stood before its answer, and the Answers table keeps
// none of them, written or not.
void tst_testtab::takeBackThreeDeep()
{
    TestWindow tab;
    // Shown and active: a shortcut works in the active window only.
    tab.window->show();
    tab.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.window.get()));
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.setNearMisses(true);
    tab.choose({ten});
    tab.startStop();
    QVERIFY(!tab.ui().mnuTestTakeBack->isEnabled());

    // Two lists used as stacks, one entry for each answer: the state before it and the text typed.
    // Taking back removes from the end of both, so they must grow and shrink together.
    QList<TestWindow::Moment> before;
    QStringList typed;
    // The state has to be saved before the answer is given, for it is what the take-back must
    // bring back.
    const auto give = [&](const QString &kind) {
        before << tab.moment();
        const QString correct = QStringLiteral("der ") + tab.shownWord().WordForeign;
        typed << (kind == QLatin1String("wrong")   ? QStringLiteral("die Katze")
                  : kind == QLatin1String("almost") ? QString(correct).replace(QLatin1String("wort"), QLatin1String("wrt"))
                                                    : correct);
        tab.answer(typed.constLast());
    };
    give(QStringLiteral("wrong"));
    tab.window->practice().flushAnswers(); // written
    give(QStringLiteral("right"));
    give(QStringLiteral("almost"));         // still kept
    QCOMPARE(tab.env.dialogs.prompts().size(), 3);
    // Asked directly and not through answers(), which would write the two verdicts still kept and
    // leave none to be taken back unwritten.
    QCOMPARE(tab.query(QStringLiteral("SELECT COUNT(*) AS n FROM Answers"), {"n"}), QStringList{"1"});
    QVERIFY(tab.ui().mnuTestTakeBack->isEnabled());

    // Each way in turn: the key where the keyboard is after an answer, the
    // menu item, the key from elsewhere on the tab.
    QStringList ways{"key in the answer box", "menu item", "key on the review stack"};
    // The ways are used from the end of the list: the review stack first, the answer box last.
    // There must be as many ways as answers, since takeLast() needs an entry to take.
    while (!before.isEmpty()) {
        const QString way = ways.takeLast();
        if (way == QLatin1String("menu item")) {
            tab.ui().mnuTestTakeBack->trigger();
        } else if (way == QLatin1String("key on the review stack")) {
            tab.ui().lstStack->setFocus();
            // The focus is on the stack, so this shows that the key works across the tab and not
            // just in the answer box.
            QTest::keyClick(tab.ui().lstStack, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            tab.takeBack();
        }
        // Checked with the way as its message, so a failure tells which of the three did not
        // restore the test.
        QVERIFY2(tab.moment() == before.constLast(), qPrintable(way));
        // From here on, before holds one entry for each answer still standing, which the checks on
        // the table and on the menu item count on.
        before.removeLast();
        // The answer as it was typed, to be put right.
        QCOMPARE(tab.ui().txtWordForeign->text(), typed.takeLast());
        // Goes 2, 1, 0. The last step removes the row that had been written to the file, the first
        // two drop verdicts that were still kept at the start of the loop.
        QCOMPARE(tab.answers().size(), before.size());
        QCOMPARE(tab.ui().mnuTestTakeBack->isEnabled(), !before.isEmpty());
        QCOMPARE(tab.w().focusWidget(), tab.ui().txtWordForeign);
    }
    QCOMPARE(tab.env.dialogs.prompts().size(), 3); // no box of its own
    // Nothing is left to be counted as correct once the verdicts are gone.
    QVERIFY(!tab.ui().cmdWasRight->isEnabled());

    // Answered again, the word counts as this answer alone.
    const qint64 id = tab.shownWord().ID;
    tab.answer(QStringLiteral("der ") + tab.shownWord().WordForeign);
    // A single row with grade 0: the wrong answer first given for this word has left no trace.
    QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|0").arg(id)});
}

// With no verdict to take back the command must be harmless, whether no test has been started or
// one has just begun.
void tst_testtab::takeBackAtTheStartDoesNothing()
{
    TestWindow tab;
    const qint32 three = tab.category(QStringLiteral("Three"), 3);
    // Before any test, the item and the key do nothing.
    tab.ui().tabsGlobal->setCurrentIndex(1);
    tab.ui().mnuTestTakeBack->trigger();
    QVERIFY(tab.env.dialogs.boxes.isEmpty());

    tab.choose({three});
    tab.startStop();
    const TestWindow::Moment start = tab.moment();
    // Typed key by key, as a user would, so that the check below shows the take-back key leaves an
    // unfinished answer alone.
    QTest::keyClicks(tab.ui().txtWordForeign, QStringLiteral("ab"));
    tab.takeBack();
    QCOMPARE(tab.moment(), start);
    QCOMPARE(tab.ui().txtWordForeign->text(), QStringLiteral("ab"));
    QVERIFY(tab.env.dialogs.boxes.isEmpty());
    QVERIFY(!tab.ui().mnuTestTakeBack->isEnabled());

    // A new test forgets the verdicts of the last.
    tab.answer(QStringLiteral("wrong"));
    QVERIFY(tab.ui().mnuTestTakeBack->isEnabled());
    tab.startStop();
    // The stop by itself ends the offer, and starting again does not bring it back.
    QVERIFY(!tab.ui().mnuTestTakeBack->isEnabled());
    tab.startStop();
    QVERIFY(!tab.ui().mnuTestTakeBack->isEnabled());
    const TestWindow::Moment fresh = tab.moment();
    tab.takeBack();
    QCOMPARE(tab.moment(), fresh);
}

// Follows an answer through all three stages: judged almost right, counted as correct, taken back
// altogether.
void tst_testtab::iWasRightAfterAlmost()
{
    TestWindow tab;
    const qint32 one = tab.category(QStringLiteral("One"), 1);
    tab.setNearMisses(true);
    tab.choose({one});
    tab.startStop();
    const QString correct = QStringLiteral("der ") + tab.shownWord().WordForeign;
    const qint64 id = tab.shownWord().ID;
    // Brings the weight down to 0.5 first. At weight 1 a correct answer changes nothing, so
    // counting the near miss as correct would not show.
    tab.answer(QStringLiteral("nonsense"));
    tab.answer(QString(correct).replace(QLatin1String("wort"), QLatin1String("wrt")));
    QCOMPARE(tab.env.dialogs.last().prompt, text(37, correct));
    QCOMPARE(tab.stack().testWords().at(0).Weight, 0.5f); // kept as it was
    QVERIFY(tab.ui().cmdWasRight->isEnabled());

    tab.ui().mnuTestWasRight->trigger();
    // Halfway from 0.5 to 1: the near miss now weighs as a correct answer.
    QCOMPARE(tab.stack().testWords().at(0).Weight, 0.75f);
    QVERIFY(!tab.ui().cmdWasRight->isEnabled());
    // The second row changes its grade to 0 and no third row appears: counting an answer as
    // correct corrects its record and does not add one.
    QCOMPARE(tab.answers(), (QStringList{QStringLiteral("%1|3").arg(id), QStringLiteral("%1|0").arg(id)}));

    // Taken back after all, it was never counted, nor was its correction.
    tab.takeBack();
    // One command undoes the verdict and its correction together, back to the state after the
    // first answer, whose row stays.
    QCOMPARE(tab.stack().testWords().at(0).Weight, 0.5f);
    QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|3").arg(id)});
}

// Taking an answer back, or counting it as correct, changes the file and the
// test together or neither: when the file refuses, the test stays as the
// verdict left it, the word on show is the one the next answer is judged
// for, and the command can be given again once the file is free.
void tst_testtab::failedRecordChangesNothing_data()
{
    QTest::addColumn<bool>("takeBack"); // else "I was right"
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Two commands against three faults make six rows, each named after the command and the fault.
    for (const bool takeBack : {true, false}) {
        const char *command = takeBack ? "take back" : "I was right";
        QTest::addRow("%s, refused by another program's trigger", command)
            << takeBack << "trigger" << "kept by another program";
        QTest::addRow("%s, the table renamed by another tool", command) << takeBack << "renamed" << "no such table";
        QTest::addRow("%s, the file held by another program", command) << takeBack << "held" << "database is locked";
    }
}

// Runs the command twice, first against the fault and then with the fault removed, and compares
// with the moments saved before the answer and after the verdict.
void tst_testtab::failedRecordChangesNothing()
{
    QFETCH(bool, takeBack);
    QFETCH(QString, fault);
    QFETCH(QString, message);

    TestWindow tab;
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.choose({ten});
    tab.startStop();
    const TestWindow::Moment beforeAnswer = tab.moment();
    const qint64 judged = tab.shownWord().ID;
    tab.answer(QStringLiteral("die Katze"));
    // The verdict has to be on file, so that the command has a row there to change and meets the
    // fault.
    tab.window->practice().flushAnswers();
    const TestWindow::Moment judgedMoment = tab.moment();
    const QString answerShown = tab.ui().txtWordForeign->text();
    // Drops the verdict's own box, so that the box counted below is the report of the failure.
    tab.env.dialogs.clear();

    // Declared outside the branches because the second connection must stay open, and hold its
    // lock, while the command runs.
    std::unique_ptr<Database> other;
    if (fault == QLatin1String("trigger")) {
        // Both ways of changing a row are refused, so the command fails whichever of them it uses.
        // RAISE(ABORT) undoes the statement and passes the text on as the error message.
        for (const char *change : {"DELETE", "UPDATE"})
            tab.db().Execute(QStringLiteral("CREATE TRIGGER Kept%1 BEFORE %1 ON Answers "
                                            "BEGIN SELECT RAISE(ABORT, 'kept by another program'); END")
                                 .arg(QLatin1String(change)));
    } else if (fault == QLatin1String("renamed")) {
        tab.db().Execute(QStringLiteral("ALTER TABLE Answers RENAME TO AnswersKept"));
    } else {
        // A second connection to the same file stands in for another program. Its exclusive
        // transaction keeps the window's connection from writing until the COMMIT below.
        other = Database::open(tab.path);
        other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    const auto command = [&] {
        if (takeBack)
            tab.takeBack();
        else
            tab.ui().cmdWasRight->click();
    };
    command();

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QVERIFY2(tab.env.dialogs.last().prompt.contains(message), qPrintable(tab.env.dialogs.last().prompt));
    QCOMPARE(tab.env.dialogs.last().icon, MsgBox::Critical);
    QCOMPARE(tab.moment(), judgedMoment);
    QCOMPARE(tab.ui().txtWordForeign->text(), answerShown);
    // The command is still on offer, which is what lets the user try again.
    QVERIFY(takeBack ? tab.ui().mnuTestTakeBack->isEnabled() : tab.ui().cmdWasRight->isEnabled());

    // The fault is removed before the table is looked at, since answers() needs both its name and
    // access to the file.
    if (fault == QLatin1String("trigger")) {
        tab.db().Execute(QStringLiteral("DROP TRIGGER KeptDELETE"));
        tab.db().Execute(QStringLiteral("DROP TRIGGER KeptUPDATE"));
    } else if (fault == QLatin1String("renamed")) {
        tab.db().Execute(QStringLiteral("ALTER TABLE AnswersKept RENAME TO Answers"));
    } else {
        other->Execute(QStringLiteral("COMMIT"));
        other.reset();
    }
    // Still grade 3: the failed command left the row as the verdict wrote it.
    QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|3").arg(judged)});
    command();
    // Still the one box from the first try, so the second went through without a report.
    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    if (takeBack) {
        QCOMPARE(tab.moment(), beforeAnswer);
        QCOMPARE(tab.answers(), QStringList{});
    } else {
        QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|0").arg(judged)});
    }
    // The word the next answer is judged for is the word on show.
    const qint64 shown = tab.shownWord().ID;
    QCOMPARE(tab.ui().txtWordEnglish->text(), tab.shownWord().WordEnglish);
    // Had the test and the window gone apart, the solution of the word on show would be judged
    // against another word and would not get message 21.
    tab.answer(QStringLiteral("der ") + tab.shownWord().WordForeign);
    QCOMPARE(tab.env.dialogs.last().prompt, text(21));
    QCOMPARE(tab.answers().constLast(), QStringLiteral("%1|0").arg(shown));
}

// "I was right" says which answer it counts, and counts only the verdict
// last shown: after a take-back the verdict before it is not offered.
void tst_testtab::wasRightNamesTheWordItCounts()
{
    TestWindow tab;
    tab.window->show();
    tab.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.window.get()));
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.choose({ten});
    tab.startStop();
    QPushButton *button = tab.ui().cmdWasRight;
    QAction *item = tab.ui().mnuTestWasRight;
    // The word has to appear in three places: the name for screen readers, the tip and the menu
    // text. A QVERIFY that fails in here leaves the lambda only; the test is marked as failed but
    // goes on.
    const auto named = [&](const QString &word) {
        QVERIFY(button->isEnabled());
        QVERIFY(item->isEnabled());
        for (const QString &text : {button->accessibleName(), button->toolTip(), item->text()})
            QVERIFY2(text.contains(word), qPrintable(text + QStringLiteral(" names not ") + word));
    };

    // Read before the answer, because the question box moves on to the next word together with the
    // verdict.
    const QString first = tab.ui().txtWordEnglish->text();
    const qint64 firstId = tab.shownWord().ID;
    tab.answer(QStringLiteral("die Katze"));
    named(first);
    const QString second = tab.ui().txtWordEnglish->text();
    tab.answer(QStringLiteral("die Katze"));
    named(second);

    tab.takeBack();
    QCOMPARE(tab.ui().txtWordEnglish->text(), second);
    // The verdict on the first word still stands, but it is no longer the one last shown, so it
    // must not be offered in place of the one taken back.
    QVERIFY(!button->isEnabled());
    QVERIFY(!item->isEnabled());
    const TestWindow::Moment back = tab.moment();
    // The key must respect the disabled state as well: otherwise it would turn the first word's
    // grade from 3 to 0, which the check on the table would show.
    QTest::keyClick(tab.ui().txtWordForeign, Qt::Key_F7);
    QCOMPARE(tab.moment(), back);
    QCOMPARE(tab.answers(), QStringList{QStringLiteral("%1|3").arg(firstId)});

    tab.answer(QStringLiteral("die Katze"));
    named(second);
}

// After a verdict the answer box shows the solution of the word judged; it
// never stays beside another word once the test stops or the verdict is
// counted as correct.
void tst_testtab::answerBoxAfterTheVerdict_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("stop"); // else "I was right"
    QTest::addRow("stopped, English to foreign") << 0 << true;
    QTest::addRow("stopped, foreign to English") << 1 << true;
    QTest::addRow("I was right, English to foreign") << 0 << false;
    QTest::addRow("I was right, foreign to English") << 1 << false;
}

// Runs in both directions, because the question and the solution change sides with them.
void tst_testtab::answerBoxAfterTheVerdict()
{
    QFETCH(int, direction);
    QFETCH(bool, stop);

    TestWindow tab;
    const qint32 ten = tab.category(QStringLiteral("Ten"), 10);
    tab.ask(direction);
    tab.choose({ten});
    tab.startStop();
    tab.answer(QStringLiteral("nonsense"));
    // Makes sure that the solution is there to begin with; without it the empty box at the end
    // would prove nothing.
    QVERIFY(!tab.ui().txtWordForeign->text().isEmpty());

    if (stop)
        tab.startStop();
    else
        tab.ui().cmdWasRight->click();
    // Compared with what the word's direction asks for and not with WordEnglish: from foreign to
    // English the question is the foreign word, whatever the name of the box.
    QCOMPARE(tab.ui().txtWordEnglish->text(), Direction::asked(tab.shownWord()));
    QCOMPARE(tab.ui().txtWordForeign->text(), QString());
}

// The letter buttons offer the letters of the language the answer is typed
// in: the English words' own for an English answer.
void tst_testtab::letterRowFollowsTheAnswer_data()
{
    QTest::addColumn<int>("direction");
    QTest::addRow("English to foreign") << 0;
    QTest::addRow("foreign to English") << 1;
    QTest::addRow("both, word by word") << 2;
}

void tst_testtab::letterRowFollowsTheAnswer()
{
    QFETCH(int, direction);

    TestWindow tab;
    const qint32 two = addCategory(tab.db(), QStringLiteral("Two"), tab.language);
    addWord(tab.db(), two, QStringLiteral("bear"), QStringLiteral("der"), QStringLiteral("B\u00e4r"));
    addWord(tab.db(), two, QStringLiteral("na\u00efve"), QString(), QStringLiteral("naiv"));
    tab.ask(direction);
    tab.choose({two});
    tab.startStop();
    CharacterRow *row = tab.w().test().answerRow();
    QSet<int> seen;
    // Enough rounds for both words to come up more than once. When both directions are asked, the
    // check after the loop needs each of them to have been seen by then.
    for (int answer = 0; answer < 8; ++answer) {
        const int asked = tab.shownWord().Direction;
        seen << asked;
        // Read before the answer, while the row still belongs to this word. Its direction decides,
        // not the choice in the box, as the choice may be both.
        QCOMPARE(row->characters(), asked == Direction::ForeignToEnglish ? QStringList{QStringLiteral("\u00ef")}
                                                                       : QStringList{QStringLiteral("\u00e4")});
        QVERIFY(!row->isHidden());
        tab.answer(QStringLiteral("nonsense"));
    }
    QCOMPARE(seen.size(), direction == Direction::Both ? 2 : 1);
}

// The items are set to match the test when the menu opens and set free when it closes.
void tst_testtab::testMenuEnabling()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
    QMenu *menu = tab.ui().mnuTest;
    QAction *start = tab.ui().mnuTestStart;
    QAction *stop = tab.ui().mnuTestStop;

    // popup() returns at once, so the items can be checked while the menu is open. Start is
    // enabled although no category is chosen; the refusal comes with the click.
    menu->popup(QPoint(0, 0));
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    menu->hide();

    tab.choose({two});
    tab.startStop();
    menu->popup(QPoint(0, 0));
    QVERIFY(!start->isEnabled());
    QVERIFY(stop->isEnabled());
    menu->hide();
    // Closed, both items take their shortcut again.
    QVERIFY(start->isEnabled());
    // A disabled action does not react to its shortcut in Qt, so an item left disabled here would
    // make its key dead until the menu was opened again.
    QVERIFY(stop->isEnabled());
}

// Both items do the same as the button, so it is the state of the test and not the item chosen
// that decides whether it starts or stops.
void tst_testtab::testMenuItemsStartAndStop()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
    tab.choose({two});

    // Both items start or stop by the button's caption.
    tab.ui().mnuTestStop->trigger();
    QCOMPARE(tab.ui().cmdStartStop->text(), text(14));
    tab.ui().mnuTestStart->trigger();
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));

    // From another tab the item first shows the test tab, whose list then
    // has no selection.
    tab.ui().tabsGlobal->setCurrentIndex(0);
    tab.ui().mnuTestStart->trigger();
    QCOMPARE(tab.ui().tabsGlobal->currentIndex(), 1);
    // With the selection gone, the start ends in the same message as in startNeedsACategory().
    QCOMPARE(tab.env.dialogs.last().prompt, text(32));
}

// One key serves both ways, and it has to keep working after the menu has been open, which is when
// the items were last enabled and disabled.
void tst_testtab::f2StopsARunningTest()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
    // The window has to be shown and active, or the shortcut would not reach its action.
    tab.window->show();
    tab.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.window.get()));
    tab.choose({two});

    QTest::keyClick(tab.window.get(), Qt::Key_F2);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(14));

    QTest::keyClick(tab.window.get(), Qt::Key_F2);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));

    // Opening the menu during a test disables Start; once it closes, F2 still stops.
    tab.choose({two});
    QTest::keyClick(tab.window.get(), Qt::Key_F2);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(14));
    tab.ui().mnuTest->popup(QPoint(0, 0));
    tab.ui().mnuTest->hide();
    // Closing the menu can leave the window inactive for a moment, and a key sent then would be
    // lost, so the test waits until the window is active again.
    QVERIFY(tab.window->isActiveWindow() || QTest::qWaitForWindowActive(tab.window.get()));
    QTest::keyClick(tab.window.get(), Qt::Key_F2);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));
}

// The class is declared in a .cpp file, so the moc include has to follow it; without that include
// the signals and slots data behind Q_OBJECT would be undefined at link time.
VELKO_TEST_MAIN(tst_testtab)
#include "tst_testtab.moc"
