// Tabs, toolbar, menus, help and About: the commands of the main window as a whole.
#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/InstalledFiles.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "settings/DatabaseLocation.h"
#include "settings/basRegistry.h"
#include "ui/MousePointer.h"
#include "ui/ReadmeViewer.h"
#include "window/frmGlobal.h"
#include "window/SpeechOptions.h"
#include "categories/CategoryTree.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "words/WordList.h"
#include "ui_frmGlobal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTabBar>

// Slots are wrapped in guarded(). The browse button passes -1 on as vintAskRestart.
void frmGlobal::wireCommands()
{
    // The bool result matters: mnuHelpReadme_Click falls back to the built-in window when it is
    // false. An opener given to setUrlOpener before this runs is overwritten here.
    m_openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    // The signal carries only the new index, so m_currentTab supplies the tab being left. It is
    // updated before the call because tabsGlobal_Click may change the tab again, and a nested
    // signal must find the right value. Going from tab 1 to tab 0 passes 1 and leaves m_currentTab
    // at 0.
    connect(ui->tabsGlobal, &QTabWidget::currentChanged, this, guarded(m_platform, [this](int index) {
                const int left = m_currentTab;
                m_currentTab = index;
                tabsGlobal_Click(left);
            }));
    // The click handling runs when the value changes, by the user or at start-up.
    connect(ui->chkTabsStyle, &QCheckBox::toggled, this, guarded(m_platform, [this] { chkTabsStyle_Click(); }));
    connect(ui->cmdBrowse, &QPushButton::clicked, this, guarded(m_platform, [this] { BrowseDatabase(-1); }));
}

// Runs after the tab has changed: the new tab is read from the widget, and previousTab only
// decides whether a running test needs a question.
void frmGlobal::tabsGlobal_Click(int previousTab)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("tabsGlobal_Click"));
    const WordList::Command command(*m_words);
    Dialogs &dialogs = *m_platform.dialogs;

    on([&] { MousePointer::setHourglass(); });
    // Edits are saved before the work of the new tab, so before case 0 refreshes the word list.
    on([&] { m_words->saveWordEdits(); });
    switch (ui->tabsGlobal->currentIndex()) {
    case 0:
        on([&] { m_categories->ShowCategories(); });
        // The selected node is read after ShowCategories has run, so the words follow the
        // selection that call leaves behind.
        on([&] { m_words->RefreshWords(CategoryTree::nodeKey(m_categories->selectedNode())); });
        on([&] { m_categories->enableNodeCommands(true); });
        break;
    case 1:
        on([&] { m_categories->ShowCategories(); });
        on([&] { m_test->tabShown(); });
        on([&] { m_categories->enableNodeCommands(false); });
        break;
    default:
        on([&] { m_categories->enableNodeCommands(false); });
        // Languages added since are offered a voice.
        on([&] { m_speechOptions->refreshLanguages(); });
        break;
    }
    // Whatever tab was chosen, a running test is not left behind unasked.
    if (on.condition([&] { return previousTab == 1 && m_testRun->running(); })) {
        // No is the starting value: if the message box gives no answer, the test goes on and its
        // tab comes back.
        int answer = MsgBox::No;
        on([&] {
            // The second button, No, is the default, so a hasty Enter does not end the test.
            answer = dialogs.msgBox(basPrograms::ResStrings(dialogs, 20),
                                    MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2, programTitle());
        });
        // Reached only while a test runs, so the start/stop command is called in its running
        // state. Any answer but Yes returns to tab 1.
        if (answer == MsgBox::Yes)
            on([&] { m_test->cmdStartStop_Click(); });
        else
            on([&] { selectTab(1); });
    }
    on([&] { MousePointer::setDefault(); });
}

// An unknown key does nothing. Print triggers the menu action, so the button and the menu entry
// share whatever is connected to it.
void frmGlobal::tbrToolBar_ButtonClick(const QString &key)
{
    if (key == QLatin1String("New"))
        m_categories->mnuCategoryNew_Click();
    else if (key == QLatin1String("Properties"))
        m_categories->mnuCategoryProperties_Click();
    else if (key == QLatin1String("Delete"))
        m_categories->mnuCategoryDelete_Click();
    else if (key == QLatin1String("Print"))
        ui->mnuEditPrint->trigger();
    else if (key == QLatin1String("HelpTopics"))
        mnuHelpTopics_Click();
    else if (key == QLatin1String("WhatsThis"))
        mnuHelpWhatsthis_Click();
}

// Index 2 is handled by the default branch of tabsGlobal_Click.
void frmGlobal::mnuTestOptions_Click()
{
    selectTab(2);
}

void frmGlobal::mnuHelpTopics_Click()
{
    HelpNotYetAvailable();
}

void frmGlobal::mnuHelpWhatsthis_Click()
{
    HelpNotYetAvailable();
}

// Both help commands end here and show the same text, string 9.
void frmGlobal::HelpNotYetAvailable()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("HelpNotYetAvailable"));
    Dialogs &dialogs = *m_platform.dialogs;
    on([&] { dialogs.msgBox(basPrograms::ResStrings(dialogs, 9), MsgBox::OKOnly | MsgBox::Information, programTitle()); });
}

// The path is returned without a look at the disk; mnuHelpReadme_Click checks that the file
// exists.
QString frmGlobal::readmePath() const
{
    // An installed program keeps its read-me in the shared data folder.
    return InstalledFiles::programFile(programFolder(), QStringLiteral("readme.txt"));
}

void frmGlobal::mnuHelpReadme_Click()
{
    // Whatever goes wrong here, the user sees no message from this program.
    // A desktop without a viewer for text files gets our own plain window.
    silently([&] {
        const QString path = readmePath();
        // The file test comes first, so a missing read-me opens nothing at all. The plain window
        // appears when no opener is set or when the opener returns false.
        if (QFileInfo(path).isFile() && !(m_openUrl && m_openUrl(QUrl::fromLocalFile(path))))
            showReadme(this, path);
    });
}

void frmGlobal::mnuHelpAbout_Click()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuHelpAbout_Click"));
    on([&] {
        // Set before exec() shows the window, as a change of modality does not take hold on a
        // window already on show.
        m_intro.setWindowModality(Qt::ApplicationModal);
        m_intro.exec();
    });
}

// The choice is stored as 1 or 0 first and then applied to the tabs.
void frmGlobal::chkTabsStyle_Click()
{
    const int value = ui->chkTabsStyle->isChecked() ? 1 : 0;
    basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("TabsStyle"), value);
    applyTabsStyle(value);
}

void frmGlobal::applyTabsStyle(int style)
{
    // Small tabs: the same strip in a smaller font; normal tabs: the desktop's own.
    QTabBar *bar = ui->tabsGlobal->tabBar();
    // Starts from the window's font, not the bar's own, so repeated calls do not shrink the text
    // further: 10 points give 8.5 each time. Any style other than 0 counts as small.
    QFont tabFont = font();
    if (style != 0)
        tabFont.setPointSizeF(tabFont.pointSizeF() * 0.85);
    bar->setFont(tabFont);
}

void frmGlobal::BrowseDatabase(qint16 vintAskRestart)
{
    QString path = ui->txtDatabasePath->text();
    // The path goes in as the box shows it and may come back changed; it is written back to the
    // box whether or not the program is to end.
    const bool endNow = BrowseForDatabase(m_platform, m_registry, path, vintAskRestart);
    ui->txtDatabasePath->setText(path);
    if (endNow) {
        Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("BrowseDatabase"));
        on([&] { mnuCategoryExit_Click(); });
    }
}
