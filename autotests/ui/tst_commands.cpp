// The main window's own commands: the tab switch and its guard for a
// running test, the toolbar, Test > Options, help, read-me, About, small tabs.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "common/MessageText.h"

#include "app/Messages.h"
#include "app/frmIntro.h"
#include "db/Database.h"
#include "settings/Registry.h"
#include "window/frmGlobal.h"
#include "ui_frmGlobal.h"
#include "ui_frmIntro.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
struct Window
{
    TestEnvironment env;
    Registry registry;
    frmIntro intro{env.platform};
    std::unique_ptr<frmGlobal> w;

    Window()
    {
        env.makeDatabase();
        w = std::make_unique<frmGlobal>(env.platform, registry, intro);
        w->Form_Load();
        w->show();
    }
    Ui::frmGlobal &ui() { return w->form(); }

    // A test over one category of three words, running on the test tab.
    void startTest()
    {
        Database &db = *w->dbVocabulary();
        const qint32 language = addLanguage(db, QStringLiteral("German"));
        const qint32 category = addCategory(db, QStringLiteral("Animals"), language);
        addWord(db, category, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        addWord(db, category, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
        ui().tabsGlobal->setCurrentIndex(1);
        ui().lstCategories->item(0)->setSelected(true);
        w->cmdStartStop_Click();
        QVERIFY(w->testRunning());
        env.dialogs.clear();
    }
};
} // namespace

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

    win.ui().tabsGlobal->setCurrentIndex(2);

    QCOMPARE(win.env.dialogs.boxes.size(), 1);
    const ShownBox box = win.env.dialogs.boxes[0];
    QCOMPARE(box.prompt, text(20));
    QCOMPARE(box.buttons, MsgBox::YesNo);
    QCOMPARE(box.icon, MsgBox::Question);
    QCOMPARE(box.defaultButton, MsgBox::DefaultButton2);
    QCOMPARE(win.ui().tabsGlobal->currentIndex(), tabAfter);
    QCOMPARE(win.w->testRunning(), runningAfter);
    QCOMPARE(win.ui().txtWordForeign->isEnabled(), runningAfter);
}

void tst_Commands::optionsMenuDuringATestAsks()
{
    Window win;
    win.startTest();
    win.env.dialogs.answer({MsgBox::No});
    win.ui().mnuTestOptions->trigger();
    QCOMPARE(win.env.dialogs.prompts(), QStringList{text(20)});
    QCOMPARE(win.ui().tabsGlobal->currentIndex(), 1);
    QVERIFY(win.w->testRunning());
}

void tst_Commands::leavingAnIdleTestAsksNothing()
{
    Window win;
    win.ui().tabsGlobal->setCurrentIndex(1);
    win.ui().tabsGlobal->setCurrentIndex(2);
    win.ui().tabsGlobal->setCurrentIndex(0);
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.ui().tabsGlobal->currentIndex(), 0);
}

void tst_Commands::hintLettersRaisedOnFirstEntryOnly()
{
    Window win;
    QCOMPARE(win.w->HintLetters, qint16(0));
    win.ui().tabsGlobal->setCurrentIndex(1);
    QCOMPARE(win.w->HintLetters, qint16(1));
    win.w->spnLetters_SpinUp();
    win.w->spnLetters_SpinUp();
    win.ui().tabsGlobal->setCurrentIndex(0);
    win.ui().tabsGlobal->setCurrentIndex(1);
    QCOMPARE(win.w->HintLetters, qint16(3));
}

void tst_Commands::categoryItemsEnabledOnTheFirstTabOnly()
{
    Window win;
    for (int tab : {1, 2, 0}) {
        win.ui().tabsGlobal->setCurrentIndex(tab);
        QCOMPARE(win.ui().mnuCategoryProperties->isEnabled(), tab == 0);
        QCOMPARE(win.ui().mnuCategoryDelete->isEnabled(), tab == 0);
    }
}

void tst_Commands::toolbarRunsTheMenuCommands()
{
    Window win;
    Database &db = *win.w->dbVocabulary();
    const qint32 language = addLanguage(db, QStringLiteral("French"));
    addCategory(db, QStringLiteral("Lesson 1"), language);
    win.w->ShowCategories();
    // Select the language node: Delete refuses with text 25, even while the
    // menu items are disabled on another tab.
    QTreeWidgetItem *languageNode = win.ui().tvwCategories->topLevelItem(0)->child(0);
    win.ui().tvwCategories->setCurrentItem(languageNode);
    win.ui().mnuCategoryDelete->setEnabled(false);
    win.ui().tbrDelete->trigger();
    QCOMPARE(win.env.dialogs.prompts(), QStringList{text(25)});

    win.env.dialogs.clear();
    win.ui().tbrHelpTopics->trigger();
    win.ui().tbrWhatsThis->trigger();
    QCOMPARE(win.env.dialogs.prompts(), (QStringList{text(9), text(9)}));

    // The hidden Print button does nothing at all.
    win.env.dialogs.clear();
    QVERIFY(!win.ui().tbrPrint->isVisible());
    win.ui().tbrPrint->trigger();
    win.w->tbrToolBar_ButtonClick(QStringLiteral("Print"));
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.env.exit.ended, 0);
}

void tst_Commands::helpShowsText9()
{
    Window win;
    win.ui().mnuHelpTopics->trigger();
    QCOMPARE(win.env.dialogs.boxes.size(), 1);
    const ShownBox box = win.env.dialogs.boxes[0];
    QVERIFY(box.prompt.startsWith(QStringLiteral("Help is not available during the Beta-Test Period.\n\nIf you really "
                                                 "need help, contact the developer immedeately: ")));
    QVERIFY(box.prompt.size() > text(9).indexOf(QLatin1String("immedeately: ")) + 14);
    QCOMPARE(box.icon, MsgBox::Information);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    QCOMPARE(box.title, QStringLiteral("velko-VOCABULARY"));
    QVERIFY(win.ui().mnuHelpTopics->shortcut() == QKeySequence(Qt::Key_F1));
}

void tst_Commands::readmePath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addRow("folder without separator") << QString();
    QTest::addRow("folder with separator") << QString(QDir::separator());
}

void tst_Commands::readmePath()
{
    QFETCH(QString, suffix);
    Window win;
    QDir(win.env.folder()).mkdir(QStringLiteral("prog"));
    const QString folder = QDir::toNativeSeparators(win.env.path(QStringLiteral("prog")));
    QFile readme(win.env.path(QStringLiteral("prog/readme.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QList<QUrl> opened;
    win.w->openUrl = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    win.w->setProgramFolder(folder + suffix);
    win.ui().mnuHelpReadme->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].toLocalFile(), QDir(win.env.folder()).filePath(QStringLiteral("prog/readme.txt")));
}

void tst_Commands::readmeMissingDoesNothing()
{
    Window win;
    int opened = 0;
    win.w->openUrl = [&](const QUrl &) {
        ++opened;
        return false;
    };
    win.w->setProgramFolder(win.env.path(QStringLiteral("nowhere")));
    win.ui().mnuHelpReadme->trigger();
    QCOMPARE(opened, 0);
    QVERIFY(win.env.dialogs.boxes.isEmpty());
    QCOMPARE(win.env.exit.ended, 0);
}

void tst_Commands::readmeWithoutADesktopViewerShowsOurWindow()
{
    Window win;
    QFile readme(win.env.path(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.write("velko-VOCABULARY\n\nKeyboard: F2 starts a test. \xc3\xa9\n");
    readme.close();
    win.w->setProgramFolder(win.env.folder());
    int asked = 0;
    win.w->openUrl = [&](const QUrl &) {
        ++asked;
        return false; // no handler for text files on this desktop
    };
    win.ui().mnuHelpReadme->trigger();
    QCOMPARE(asked, 1);
    auto *viewer = win.w->findChild<QPlainTextEdit *>(QStringLiteral("txtReadme"));
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isReadOnly());
    QCOMPARE(viewer->toPlainText(), QStringLiteral("velko-VOCABULARY\n\nKeyboard: F2 starts a test. \u00e9\n"));
    QVERIFY(win.env.dialogs.boxes.isEmpty());

    // A second time the same window comes back, not a second one.
    win.ui().mnuHelpReadme->trigger();
    QCOMPARE(win.w->findChildren<QPlainTextEdit *>(QStringLiteral("txtReadme")).size(), 1);
}

void tst_Commands::aboutBoxShowsModallyAndHides()
{
    Window win;
    win.intro.becomeAboutBox();
    bool wasModal = false;
    bool okShown = false;
    QTimer::singleShot(0, &win.intro, [&] {
        wasModal = win.intro.isModal() || win.intro.windowModality() != Qt::NonModal;
        okShown = win.intro.form().cmdOk->isVisible();
        win.intro.form().cmdOk->click();
    });
    win.ui().mnuHelpAbout->trigger();
    QVERIFY(wasModal);
    QVERIFY(okShown);
    QVERIFY(!win.intro.isVisible());
}

void tst_Commands::smallTabsStored()
{
    Window win;
    QVERIFY(win.ui().chkTabsStyle->isChecked());
    const qreal small = win.ui().tabsGlobal->tabBar()->font().pointSizeF();
    win.ui().chkTabsStyle->click();
    QVERIFY(win.ui().tabsGlobal->tabBar()->font().pointSizeF() > small);
    // The choice is in the settings: a second window starts with normal tabs.
    frmIntro intro2(win.env.platform);
    frmGlobal second(win.env.platform, win.registry, intro2);
    second.Form_Load();
    QVERIFY(!second.form().chkTabsStyle->isChecked());
}

VELKO_TEST_MAIN(tst_Commands)
#include "tst_commands.moc"
