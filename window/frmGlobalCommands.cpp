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
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTabBar>

void frmGlobal::wireCommands()
{
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    connect(ui->tabsGlobal, &QTabWidget::currentChanged, this, [this](int index) {
        const int left = m_currentTab;
        m_currentTab = index;
        guardEvent(m_platform, [&] { tabsGlobal_Click(left); });
    });
    // Toolbar buttons run their commands whatever the menu items' enabling,
    // so each button is its own action, keyed as the menu command it runs.
    for (QAction *button : {ui->tbrNew, ui->tbrProperties, ui->tbrDelete, ui->tbrPrint, ui->tbrHelpTopics,
                            ui->tbrWhatsThis}) {
        connect(button, &QAction::triggered, this, [this, button] {
            guardEvent(m_platform, [&] { tbrToolBar_ButtonClick(button->property("key").toString()); });
        });
    }
    auto route = [this](QAction *action, void (frmGlobal::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guardEvent(m_platform, [&] { (this->*handler)(); }); });
    };
    route(ui->mnuCategoryExit, &frmGlobal::mnuCategoryExit_Click);
    route(ui->mnuTestOptions, &frmGlobal::mnuTestOptions_Click);
    route(ui->mnuHelpTopics, &frmGlobal::mnuHelpTopics_Click);
    route(ui->mnuHelpWhatsthis, &frmGlobal::mnuHelpWhatsthis_Click);
    route(ui->mnuHelpReadme, &frmGlobal::mnuHelpReadme_Click);
    route(ui->mnuHelpAbout, &frmGlobal::mnuHelpAbout_Click);
    // The click handling runs when the value changes, by the user or at start-up.
    connect(ui->chkTabsStyle, &QCheckBox::toggled, this, [this] { guardEvent(m_platform, [&] { chkTabsStyle_Click(); }); });
    connect(ui->cmdBrowse, &QPushButton::clicked, this, [this] { guardEvent(m_platform, [&] { BrowseDatabase(-1); }); });
}

void frmGlobal::tabsGlobal_Click(int previousTab)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("tabsGlobal_Click"));
    const Command command(*this);
    Dialogs &dialogs = *m_platform.dialogs;

    on([&] { MousePointer::setHourglass(); });
    on([&] { saveWordEdits(); });
    switch (ui->tabsGlobal->currentIndex()) {
    case 0:
        on([&] { ShowCategories(); });
        on([&] { RefreshWords(selectedNode()); });
        on([&] {
            ui->mnuCategoryProperties->setEnabled(true);
            ui->mnuCategoryDelete->setEnabled(true);
        });
        break;
    case 1:
        on([&] { ShowCategories(); });
        on([&] {
            if (HintLetters == 0)
                HintLetters = 1;
        });
        on([&] {
            ui->mnuCategoryProperties->setEnabled(false);
            ui->mnuCategoryDelete->setEnabled(false);
        });
        break;
    default:
        on([&] {
            ui->mnuCategoryProperties->setEnabled(false);
            ui->mnuCategoryDelete->setEnabled(false);
        });
        break;
    }
    // Whatever tab was chosen, a running test is not left behind unasked.
    if (on.condition([&] { return previousTab == 1 && testRunning(); })) {
        int answer = MsgBox::No;
        on([&] {
            answer = dialogs.msgBox(basPrograms::ResStrings(dialogs, 20),
                                    MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2, programTitle());
        });
        if (answer == MsgBox::Yes)
            on([&] { cmdStartStop_Click(); });
        else
            on([&] { selectTab(1); });
    }
    on([&] { MousePointer::setDefault(); });
}

void frmGlobal::tbrToolBar_ButtonClick(const QString &key)
{
    if (key == QLatin1String("New"))
        mnuCategoryNew_Click();
    else if (key == QLatin1String("Properties"))
        mnuCategoryProperties_Click();
    else if (key == QLatin1String("Delete"))
        mnuCategoryDelete_Click();
    else if (key == QLatin1String("HelpTopics"))
        mnuHelpTopics_Click();
    else if (key == QLatin1String("WhatsThis"))
        mnuHelpWhatsthis_Click();
}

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

void frmGlobal::HelpNotYetAvailable()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("HelpNotYetAvailable"));
    Dialogs &dialogs = *m_platform.dialogs;
    on([&] { dialogs.msgBox(basPrograms::ResStrings(dialogs, 9), MsgBox::OKOnly | MsgBox::Information, programTitle()); });
}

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
        if (QFileInfo(path).isFile() && !(openUrl && openUrl(QUrl::fromLocalFile(path))))
            showReadme(this, path);
    });
}

void frmGlobal::mnuHelpAbout_Click()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuHelpAbout_Click"));
    on([&] {
        m_intro.setWindowModality(Qt::ApplicationModal);
        m_intro.exec();
    });
}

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
    QFont tabFont = font();
    if (style != 0)
        tabFont.setPointSizeF(tabFont.pointSizeF() * 0.85);
    bar->setFont(tabFont);
}
