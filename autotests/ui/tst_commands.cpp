// The main window's own commands: the tab switch and its guard for a
// running test, the toolbar, Test > Options, help, read-me, About, small tabs.
#include "common/MainWindow.h"
#include "common/TestMain.h"
#include "common/MessageText.h"

#include "app/Messages.h"
#include "categories/CategoryTree.h"
#include "db/Database.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "window/WordTools.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {
// The main window, shown, on a fresh database.
struct Window : MainWindow
{
    Window() : MainWindow({.show = true}) {}

    // A test over one category of two words, running on the test tab.
    void startTest()
    {
        // The rows go straight into the database, and the returned ids link them: language to
        // category, category to words.
        const qint32 language = addLanguage(db(), QStringLiteral("German"));
        const qint32 category = addCategory(db(), QStringLiteral("Animals"), language);
        addWord(db(), category, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        addWord(db(), category, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
        // The base class must be named, because this method hides the one there that takes the
        // categories.
        QVERIFY(MainWindow::startTest({category}));
        // Drops boxes shown so far, so that a test can count its own from zero.
        env.dialogs.clear();
    }
};
} // namespace

// Sets off the main window's commands as a user would, by triggering actions or switching tabs,
// and checks what comes out. Each test has its own window and database. Message boxes are recorded
// and answered from a queue, and the openers for web addresses and print previews are replaced by
// counting functions, so nothing waits for a person. Tab 0 holds the categories, tab 1 the test
// and tab 2 the options. Answers and replacements have to be in place before the action is
// triggered, because the command runs inside that call.
class tst_Commands : public QObject
{
    Q_OBJECT

private slots:
    void leavingARunningTestAsks_data();
    void leavingARunningTestAsks();
    void optionsMenuDuringATestAsks();
    void leavingAnIdleTestAsksNothing();
    void hintLettersRaisedOnFirstEntryOnly();
    void categoryItemsEnabledOnTheFirstTabOnly();
    void toolbarRunsTheMenuCommands();
    void helpShowsText9();
    void readmePath_data();
    void readmePath();
    void readmeMissingDoesNothing();
    void readmeWithoutADesktopViewerShowsOurWindow();
    void aboutBoxShowsModallyAndHides();
    void smallTabsStored();
};

void tst_Commands::leavingARunningTestAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("tabAfter");
    QTest::addColumn<bool>("runningAfter");
    // The test runs on tab 1 and the user goes to tab 2. Yes lets the move stand and ends the
    // test; No brings tab 1 back with the test still running.
    QTest::addRow("Yes stops the test") << int(MsgBox::Yes) << 2 << false;
    QTest::addRow("No returns to the test") << int(MsgBox::No) << 1 << true;
}

void tst_Commands::leavingARunningTestAsks()
{
    QFETCH(int, answer);
    QFETCH(int, tabAfter);
    QFETCH(bool, runningAfter);
    Window win;
    win.startTest();
    win.env.dialogs.answer({answer});

    // The question is asked and answered within this call, so the outcome can be checked right
    // after it.
    win.tabs()->setCurrentIndex(2);

    QCOMPARE(win.env.dialogs.boxes.size(), 1);
    const ShownBox box = win.env.dialogs.boxes[0];
    QCOMPARE(box.prompt, text(20));
    QCOMPARE(box.buttons, MsgBox::YesNo);
    QCOMPARE(box.icon, MsgBox::Question);
    // The second of the Yes and No buttons is No, so pressing Enter without reading keeps the test
    // going.
    QCOMPARE(box.defaultButton, MsgBox::DefaultButton2);
    QCOMPARE(win.tabs()->currentIndex(), tabAfter);
    QCOMPARE(win.w().testRun().running(), runningAfter);
    // The answer box is enabled exactly as long as the test runs.
    QCOMPARE(win.control<QLineEdit>("txtWordForeign")->isEnabled(), runningAfter);
}

void tst_Commands::optionsMenuDuringATestAsks()
{
    Window win;
    win.startTest();
    win.env.dialogs.answer({MsgBox::No});
    win.control<QAction>("mnuTestOptions")->trigger();
    // Comparing the whole list also shows that the question came once, and not again when the tab
    // went back.
    QCOMPARE(win.env.dialogs.prompts(), QStringList{text(20)});
    QCOMPARE(win.tabs()->currentIndex(), 1);
    QVERIFY(win.w().testRun().running());
}

void tst_Commands::leavingAnIdleTestAsksNothing()
{
    Window win;
    win.tabs()->setCurrentIndex(1);
    // No test was started, so passing through the test tab must not bring up the question.
    win.tabs()->setCurrentIndex(2);
    win.tabs()->setCurrentIndex(0);
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.tabs()->currentIndex(), 0);
}

void tst_Commands::hintLettersRaisedOnFirstEntryOnly()
{
    Window win;
    QCOMPARE(win.w().testRun().hintLetters(), 0);
    win.tabs()->setCurrentIndex(1);
    QCOMPARE(win.w().testRun().hintLetters(), 1);
    win.w().test().spnLetters_SpinUp();
    win.w().test().spnLetters_SpinUp();
    win.tabs()->setCurrentIndex(0);
    win.tabs()->setCurrentIndex(1);
    // The first entry raises 0 to 1 and two spins make it 3. Coming back must leave 3; raising it
    // on each entry would give 4.
    QCOMPARE(win.w().testRun().hintLetters(), 3);
}

void tst_Commands::categoryItemsEnabledOnTheFirstTabOnly()
{
    Window win;
    // Tab 0 comes last, so the items must be enabled again after being disabled, not merely start
    // out enabled.
    for (int tab : {1, 2, 0}) {
        win.tabs()->setCurrentIndex(tab);
        QCOMPARE(win.control<QAction>("mnuCategoryProperties")->isEnabled(), tab == 0);
        QCOMPARE(win.control<QAction>("mnuCategoryDelete")->isEnabled(), tab == 0);
    }
}

void tst_Commands::toolbarRunsTheMenuCommands()
{
    Window win;
    Database &db = win.db();
    const qint32 language = addLanguage(db, QStringLiteral("French"));
    addCategory(db, QStringLiteral("Lesson 1"), language);
    // The rows were added behind the tree's back, so it has to be filled again before a node can
    // be selected.
    win.w().categories().ShowCategories();
    // Select the language node: Delete refuses with text 25, even while the
    // menu items are disabled on another tab.
    QTreeWidgetItem *languageNode = win.control<QTreeWidget>("tvwCategories")->topLevelItem(0)->child(0);
    win.control<QTreeWidget>("tvwCategories")->setCurrentItem(languageNode);
    // Triggering a disabled QAction does nothing, so text 25 appears only if the toolbar button
    // reaches the command without going through the menu item.
    win.control<QAction>("mnuCategoryDelete")->setEnabled(false);
    win.control<QAction>("tbrDelete")->trigger();
    QCOMPARE(win.env.dialogs.prompts(), QStringList{text(25)});

    win.env.dialogs.clear();
    win.control<QAction>("tbrHelpTopics")->trigger();
    win.control<QAction>("tbrWhatsThis")->trigger();
    // Help Topics and What's This both end in the same message. The extra parentheses keep the
    // comma in the braces from splitting the macro's arguments.
    QCOMPARE(win.env.dialogs.prompts(), (QStringList{text(9), text(9)}));

    // The Print button prints what the tree has selected, in a preview.
    win.env.dialogs.clear();
    QVERIFY(win.control<QAction>("tbrPrint")->isVisible());
    int previews = 0;
    win.w().wordTools().setPreviewShower([&](QPrintPreviewDialog &) { ++previews; });
    win.control<QAction>("tbrPrint")->trigger();
    // Calls the button handler by its key as well, so together with the action above there are two
    // previews.
    win.w().tbrToolBar_ButtonClick(QStringLiteral("Print"));
    QCOMPARE(previews, 2);
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.env.exit.ended, 0);
}

void tst_Commands::helpShowsText9()
{
    Window win;
    win.control<QAction>("mnuHelpTopics")->trigger();
    QCOMPARE(win.env.dialogs.boxes.size(), 1);
    const ShownBox box = win.env.dialogs.boxes[0];
    // Has to match the message text letter for letter, its spelling included.
    QVERIFY(box.prompt.startsWith(QStringLiteral("Help is not available during the Beta-Test Period.\n\nIf you really "
                                                 "need help, contact the developer immedeately: ")));
    // The text searched for is 13 characters long, so a size above its start plus 14 means that at
    // least two more characters follow it.
    QVERIFY(box.prompt.size() > text(9).indexOf(QLatin1String("immedeately: ")) + 14);
    QCOMPARE(box.icon, MsgBox::Information);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));
    QVERIFY(win.control<QAction>("mnuHelpTopics")->shortcut() == QKeySequence(Qt::Key_F1));
}

void tst_Commands::readmePath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addRow("folder without separator") << QString();
    // Both rows must lead to the same file, whether or not the program folder already ends in a
    // separator.
    QTest::addRow("folder with separator") << QString(QDir::separator());
}

void tst_Commands::readmePath()
{
    QFETCH(QString, suffix);
    Window win;
    QDir(win.env.folder()).mkdir(QStringLiteral("prog"));
    const QString folder = QDir::toNativeSeparators(win.env.path(QStringLiteral("prog")));
    QFile readme(win.env.path(QStringLiteral("prog/readme.txt")));
    // An empty file will do: the command needs it to exist, and its content is not looked at here.
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QList<QUrl> opened;
    // Returning true means that the desktop took the file.
    win.w().setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    win.w().setProgramFolder(folder + suffix);
    win.control<QAction>("mnuHelpReadme")->trigger();
    QCOMPARE(opened.size(), 1);
    // Compared as text, so a doubled or missing separator between folder and file name would show.
    QCOMPARE(opened[0].toLocalFile(), QDir(win.env.folder()).filePath(QStringLiteral("prog/readme.txt")));
}

void tst_Commands::readmeMissingDoesNothing()
{
    Window win;
    int opened = 0;
    win.w().setUrlOpener([&](const QUrl &) {
        ++opened;
        return false;
    });
    // This folder is never created, so there is no file to hand over: the opener must not be
    // called and no box may appear.
    win.w().setProgramFolder(win.env.path(QStringLiteral("nowhere")));
    win.control<QAction>("mnuHelpReadme")->trigger();
    QCOMPARE(opened, 0);
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.env.exit.ended, 0);
}

void tst_Commands::readmeWithoutADesktopViewerShowsOurWindow()
{
    Window win;
    QFile readme(win.env.path(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    // The two bytes at the end are one accented letter in UTF-8. The viewer must show a single
    // character; reading the file as Latin-1 would give two.
    readme.write("velko-VOCABULARY\n\nKeyboard: F2 starts a test. \xc3\xa9\n");
    readme.close();
    win.w().setProgramFolder(win.env.folder());
    int asked = 0;
    win.w().setUrlOpener([&](const QUrl &) {
        ++asked;
        return false; // no handler for text files on this desktop
    });
    win.control<QAction>("mnuHelpReadme")->trigger();
    // The desktop is asked first, and the program's own window appears because that opener
    // returned false.
    QCOMPARE(asked, 1);
    auto *viewer = win.w().findChild<QPlainTextEdit *>(QStringLiteral("txtReadme"));
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isReadOnly());
    QCOMPARE(viewer->toPlainText(), QStringLiteral("velko-VOCABULARY\n\nKeyboard: F2 starts a test. \u00e9\n"));
    QVERIFY(win.env.dialogs.boxes.isEmpty());

    // A second time the same window comes back, not a second one.
    win.control<QAction>("mnuHelpReadme")->trigger();
    QCOMPARE(win.w().findChildren<QPlainTextEdit *>(QStringLiteral("txtReadme")).size(), 1);
}

void tst_Commands::aboutBoxShowsModallyAndHides()
{
    Window win;
    win.intro.becomeAboutBox();
    bool wasModal = false;
    bool okShown = false;
    // The trigger below does not return while the box is open, so the checks are queued beforehand
    // and run in the box's event loop. The click on OK closes the box and lets the trigger return.
    QTimer::singleShot(0, &win.intro, [&] {
        wasModal = win.intro.isModal() || win.intro.windowModality() != Qt::NonModal;
        auto *ok = win.intro.findChild<QPushButton *>(QStringLiteral("cmdOk"));
        QVERIFY(ok);
        okShown = ok->isVisible();
        ok->click();
    });
    win.control<QAction>("mnuHelpAbout")->trigger();
    QVERIFY(wasModal);
    QVERIFY(okShown);
    QVERIFY(!win.intro.isVisible());
}

void tst_Commands::smallTabsStored()
{
    Window win;
    QVERIFY(win.control<QCheckBox>("chkTabsStyle")->isChecked());
    const qreal small = win.tabs()->tabBar()->font().pointSizeF();
    // Unticks the box, which starts out ticked; the tab font must grow at once, without a restart.
    win.control<QCheckBox>("chkTabsStyle")->click();
    QVERIFY(win.tabs()->tabBar()->font().pointSizeF() > small);
    // The choice is in the settings: a second window starts with normal tabs.
    frmIntro intro2(win.env.platform);
    // Shares the first window's registry, so an unticked box after Form_Load() can only come from
    // the stored setting.
    frmGlobal second(win.env.platform, win.registry, intro2);
    second.Form_Load();
    QVERIFY(!second.findChild<QCheckBox *>(QStringLiteral("chkTabsStyle"))->isChecked());
}

VELKO_TEST_MAIN(tst_Commands)
#include "tst_commands.moc"
