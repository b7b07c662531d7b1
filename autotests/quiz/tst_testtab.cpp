// The test tab of the main window: starting and stopping, judging answers,
// hints, the spinner and the Test menu.
#include "common/MainWindow.h"
#include "common/TestMain.h"

#include "app/Messages.h"
#include "db/Database.h"
#include "quiz/TestRun.h"
#include "ui/SpinButton.h"

#include <QAction>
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
QString text(int number, const QString &parameter = QString())
{
    QString message = basPrograms::messageText(number);
    return parameter.isNull() ? message : message.replace(QLatin1String("%1"), parameter);
}

// A main window on a fresh database with one language.
struct TestWindow : MainWindow
{
    qint32 language = 0;

    TestWindow() : controls(Controls{*this}) { language = addLanguage(db(), QStringLiteral("German")); }

    // The window's controls, found by name as a user's tools find them.
    struct Controls
    {
        MainWindow &f;
        QTabWidget *const tabsGlobal = f.control<QTabWidget>("tabsGlobal");
        QListWidget *const lstCategories = f.control<QListWidget>("lstCategories");
        QPushButton *const cmdStartStop = f.control<QPushButton>("cmdStartStop");
        QLineEdit *const txtWordEnglish = f.control<QLineEdit>("txtWordEnglish");
        QLineEdit *const txtWordForeign = f.control<QLineEdit>("txtWordForeign");
        QPushButton *const cmdHint = f.control<QPushButton>("cmdHint");
        SpinButton *const spnLetters = f.control<SpinButton>("spnLetters");
        QAbstractItemView *const lstStack = f.control<QAbstractItemView>("lstStack");
        QMenu *const mnuTest = f.control<QMenu>("mnuTest");
        QAction *const mnuTestStart = f.control<QAction>("mnuTestStart");
        QAction *const mnuTestStop = f.control<QAction>("mnuTestStop");
    };
    Controls controls;
    Controls &ui() { return controls; }
    const TestRun &run() { return window->testRun(); }
    const basStack::Module &stack() { return run().stack(); }

    qint32 category(const QString &name, int words, const QString &article = QStringLiteral("der"))
    {
        const qint32 id = addCategory(db(), name, language);
        for (int i = 0; i < words; ++i)
            addWord(db(), id, QStringLiteral("%1 %2").arg(name).arg(i), article,
                    QStringLiteral("%1wort%2").arg(name.toLower()).arg(i));
        return id;
    }

    qint32 shownIndex() { return wordOnShow(); }
    const basStack::TestWord &shownWord() { return stack().testWords().at(shownIndex()); }
};
} // namespace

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
    void testMenuEnabling();
    void testMenuItemsStartAndStop();
    void f2StopsARunningTest();
};

void tst_testtab::startNeedsACategory()
{
    TestWindow tab;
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
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_testtab::startAndStop()
{
    TestWindow tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), 3);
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
    QCOMPARE(tab.stack().stackCount(), 2);
    QVERIFY(!tab.stack().stackEntries().contains(tab.shownIndex()));
    QVERIFY(tab.shownWord().WordEnglish.startsWith(QLatin1String("Animals ")));
    QCOMPARE(tab.ui().txtWordEnglish->text(), tab.shownWord().WordEnglish);
    QCOMPARE(tab.ui().lstStack->model()->rowCount(), 2);

    const QList<qint32> stackBefore = tab.stack().stackEntries();
    const QString shownBefore = tab.ui().txtWordEnglish->text();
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

void tst_testtab::oneWordComesBackEveryTime()
{
    TestWindow tab;
    const qint32 one = tab.category(QStringLiteral("One"), 1);
    tab.choose({one});
    tab.startStop();

    for (const QString &typed : {QStringLiteral("wrong"), QStringLiteral("der onewort0"), QStringLiteral("x")}) {
        tab.answer(typed);
        QCOMPARE(tab.shownIndex(), 0);
        QCOMPARE(tab.ui().txtWordEnglish->text(), QStringLiteral("One 0"));
        QCOMPARE(tab.stack().stackCount(), 0);
    }
    QCOMPARE(tab.env.dialogs.prompts(), (QStringList{text(24, "der onewort0"), text(21), text(24, "der onewort0")}));
}

void tst_testtab::failingLoadIsReportedAndRetried()
{
    TestWindow tab;
    const qint32 animals = tab.category(QStringLiteral("Animals"), 2);
    tab.choose({animals});
    tab.db().Execute(QStringLiteral("ALTER TABLE Words RENAME TO Away"), 128);
    // The user repairs the cause while the report is open, then retries.
    tab.env.dialogs.onBox = [&tab](const ShownBox &) {
        tab.db().Execute(QStringLiteral("ALTER TABLE Away RENAME TO Words"), 128);
        return MsgBox::Retry;
    };

    tab.startStop();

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
    QTest::addRow("correct without hint") << "correct" << false << 21 << 1.0f << 10;
    QTest::addRow("correct after a hint") << "correct" << true << 21 << 0.5f << 5;
    QTest::addRow("wrong case") << "case" << false << 22 << 0.75f << 8;
    QTest::addRow("missing article") << "article" << false << 23 << 0.75f << 8;
    QTest::addRow("wrong after a hint") << "wrong" << true << 24 << 0.5f << 5;
}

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
    QSignalSpy pushed(tab.ui().lstStack->model(), &QAbstractItemModel::rowsInserted);

    const qint32 asked = tab.shownIndex();
    const QString word = tab.shownWord().WordForeign;
    const QString correct = QStringLiteral("der ") + word;
    const qint32 next = tab.stack().stackEntries().first();
    if (hintFirst) {
        tab.ui().cmdHint->click();
        QVERIFY(tab.run().hintUsed());
    }
    const QString typed = kind == QLatin1String("correct")   ? correct
                          : kind == QLatin1String("case")    ? correct.toUpper()
                          : kind == QLatin1String("article") ? word
                                                             : QStringLiteral("die Katze");
    tab.env.dialogs.clear();
    tab.answer(typed);

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    const ShownBox box = tab.env.dialogs.last();
    QCOMPARE(box.prompt, message == 21 ? text(21) : text(message, correct));
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.icon, MsgBox::NoIcon);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));

    QCOMPARE(tab.stack().testWords().at(asked).Weight, weight);
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.first().at(1).toInt(), slot - 1);
    // The next word is on show, its slot taken from the front.
    QCOMPARE(tab.shownIndex(), next);
    QVERIFY(!tab.run().hintUsed());
    QCOMPARE(tab.stack().stackEntries().indexOf(asked), slot - 2);
    QCOMPARE(tab.ui().lstStack->model()->index(slot - 2, 0).data().toString(),
             tab.stack().testWords().at(asked).WordEnglish + QLatin1Char(' ') + basStack::weightText(weight));

    // The box keeps the correct answer, all selected, for the next answer to replace.
    QLineEdit *box2 = tab.ui().txtWordForeign;
    QCOMPARE(box2->text(), message == 21 ? QString() : correct);
    QCOMPARE(box2->selectedText(), box2->text());
    QCOMPARE(tab.w().focusWidget(), box2);
}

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

void tst_testtab::hint_data()
{
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("prompt");

    QTest::addRow("three letters") << 3 << text(11) + "Hau";
    QTest::addRow("more letters than the word has") << 10 << text(11) + "Haus";
    QTest::addRow("the solution, with its article") << 11 << text(12) + "das Haus";
}

void tst_testtab::hint()
{
    QFETCH(int, letters);
    QFETCH(QString, prompt);

    TestWindow tab;
    const qint32 house = addCategory(tab.db(), QStringLiteral("House"), tab.language);
    addWord(tab.db(), house, QStringLiteral("house"), QStringLiteral("das"), QStringLiteral("Haus"));
    tab.choose({house});
    tab.startStop();
    tab.setHintLetters(letters);

    tab.ui().cmdHint->click();

    QCOMPARE(tab.env.dialogs.boxes.size(), 1);
    QCOMPARE(tab.env.dialogs.last().prompt, prompt);
    QCOMPARE(tab.env.dialogs.last().icon, MsgBox::Information);
    QCOMPARE(tab.env.dialogs.last().buttons, MsgBox::OKOnly);
    QVERIFY(tab.run().hintUsed());
}

void tst_testtab::hintWithoutATest()
{
    TestWindow tab;
    tab.ui().tabsGlobal->setCurrentIndex(1);
    tab.ui().cmdHint->click();
    QCOMPARE(tab.env.dialogs.boxes.size(), 0);
    QVERIFY(!tab.run().hintUsed());
}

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

void tst_testtab::testMenuEnabling()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
    QMenu *menu = tab.ui().mnuTest;
    QAction *start = tab.ui().mnuTestStart;
    QAction *stop = tab.ui().mnuTestStop;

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
    QVERIFY(stop->isEnabled());
}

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
    QCOMPARE(tab.env.dialogs.last().prompt, text(32));
}

void tst_testtab::f2StopsARunningTest()
{
    TestWindow tab;
    const qint32 two = tab.category(QStringLiteral("Two"), 2);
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
    QVERIFY(tab.window->isActiveWindow() || QTest::qWaitForWindowActive(tab.window.get()));
    QTest::keyClick(tab.window.get(), Qt::Key_F2);
    QCOMPARE(tab.ui().cmdStartStop->text(), text(13));
}

VELKO_TEST_MAIN(tst_testtab)
#include "tst_testtab.moc"
