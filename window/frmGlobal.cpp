#include "ui/frmGlobal.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "categories/frmCategory.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "settings/DatabaseLocation.h"
#include "settings/basRegistry.h"
#include "quiz/StackModel.h"
#include "ui/TypingHelp.h"
#include "ui/WidgetResources.h"
#include "ui/ZoomOption.h"
#include "ui/frmGlobalKeyboard.h"
#include "ui_frmGlobal.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QTreeWidgetItem>

frmGlobal::frmGlobal(Platform &platform, Registry &registry, frmIntro &intro, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint),
      m_platform(platform), m_registry(registry), m_intro(intro), ui(std::make_unique<Ui::frmGlobal>())
{
    initWidgetResources();
    ui->setupUi(this);
    setWindowTitle(programTitle());

    // Status bar: a free panel, then the date and the time, kept current.
    auto *free = new QLabel(this);
    free->setObjectName(QStringLiteral("sbrPanel1"));
    auto *date = new QLabel(this);
    date->setObjectName(QStringLiteral("sbrDate"));
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *time = new QLabel(this);
    time->setObjectName(QStringLiteral("sbrTime"));
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->sbrGlobal->addWidget(free, 1);
    ui->sbrGlobal->addPermanentWidget(date);
    ui->sbrGlobal->addPermanentWidget(time);
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &frmGlobal::updateClock);
    m_clock->start(1000);
    updateClock();

    m_stackModel = new StackModel(m_stack, this);
    m_stack.setView(m_stackModel);
    // A table of one column rather than a list view: a list view lays out
    // every row again after each insert, which a 100,000-word test feels on
    // every answer; a table's rows all have the header's one height.
    ui->lstStack->setModel(m_stackModel);
    ui->lstStack->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->lstStack->verticalHeader()->setDefaultSectionSize(ui->lstStack->fontMetrics().height() + 2);

    wireControls();
    m_typingHelp = new TypingHelp(*this);
    m_zoomOption = new ZoomOption(*this);

    // A fixed-size window, as laid out, grown only as far as the desktop's
    // font needs.  The central area has no layout: it is as big as the tabs.
    const QRect tabs = ui->tabsGlobal->geometry();
    ui->centralWidget->setMinimumSize(tabs.right() + 1 + tabs.left(), tabs.bottom() + 1 + 2);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(size()));
}

frmGlobal::~frmGlobal() = default;

void frmGlobal::wireControls()
{
    wireCategories();
    wireWords();
    wireTest();
    wireCommands();
    wireInterop();
    wireProgress();
    wireKeyboard(*this);
}

void frmGlobal::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    // A screen reader reads a label's name: it says what the panel shows.
    auto show = [this](const char *panel, const QString &caption, const QString &text) {
        auto *label = findChild<QLabel *>(QLatin1String(panel));
        if (label->text() == text)
            return;
        label->setText(text);
        label->setAccessibleName(caption.arg(text));
    };
    show("sbrDate", tr("Date: %1"), locale.toString(now.date(), QLocale::ShortFormat));
    show("sbrTime", tr("Time: %1"), locale.toString(now.time(), QLocale::ShortFormat));
}

QString frmGlobal::nodeKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *frmGlobal::selectedNode() const
{
    return ui->tvwCategories->currentItem();
}

bool frmGlobal::testRunning() const
{
    return ui->cmdStartStop->text() != basPrograms::ResStrings(*m_platform.dialogs, 13);
}

QString frmGlobal::programFolder() const
{
    return m_programFolder.isEmpty() ? QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                                     : m_programFolder;
}

void frmGlobal::selectTab(int index)
{
    ui->tabsGlobal->setCurrentIndex(index);
}

void frmGlobal::Form_Load()
{
    using namespace basPrograms;
    Dialogs &dialogs = *m_platform.dialogs;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("Form_Load"));

    on([&] { ui->lblSelectCat->setText(ResStrings(dialogs, 27)); });
    on([&] { m_intro.SetStatus(ResStrings(dialogs, 4), 1, -1); });

    // Until a database opens: nothing is reported here, a failing step only
    // makes the attempt fail.  Later attempts first repair: the template is
    // copied when there is no database yet, else the user picks a file.
    // Every attempt must change something or wait for the user, so a
    // template that cannot be copied is not tried again, and a file the user
    // picked is opened even when the settings cannot keep it.
    const QString templateName = QStringLiteral("vkVocabulary.tem");
    const QString databaseName = QStringLiteral("vkVocabulary.mdb");
    bool templateUnusable = false;
    bool settingsNoted = false;
    QString picked;
    for (bool firstAttempt = true;; firstAttempt = false) {
        // A file the user has just picked and that will not open is worth a
        // word: the dialog alone would not say what is wrong with it.
        bool pickedNow = false;
        if (!firstAttempt) {
            silently([&] {
                if (!templateUnusable && FileExists(templateName) && !FileExists(databaseName)) {
                    if (CopyTemplate(templateName, databaseName))
                        return;
                    templateUnusable = true;
                }
                const QString shown = ui->txtDatabasePath->text();
                BrowseDatabase(0);
                if (ui->txtDatabasePath->text() != shown) {
                    picked = ui->txtDatabasePath->text();
                    pickedNow = true;
                }
            });
        }
        bool failed = false;
        auto step = [&failed](auto &&statement) {
            if (!silently(statement))
                failed = true;
        };
        QString databaseFile;
        step([&] {
            const QVariant path = GetDatabase(m_platform, m_registry);
            if (path.typeId() == QMetaType::QString) {
                databaseFile = picked.isNull() ? path.toString() : picked;
                return;
            }
            databaseFile = picked.isNull() ? joinFolder(programFolder(), databaseName) : picked;
            // Once a run is enough to learn that the settings are not kept.
            if (settingsNoted)
                return;
            settingsNoted = true;
            dialogs.msgBox(ResStrings(dialogs, 29, {path}) + QStringLiteral("\n\n") +
                               settingsFileNote(dialogs, m_registry, path.toInt()),
                           MsgBox::OKOnly | MsgBox::Information, programTitle());
        });
        step([&] {
            m_datWords.setDatabaseName(databaseFile);
            ui->txtDatabasePath->setText(m_datWords.DatabaseName());
        });
        step([&] { m_intro.SetStatus(ResStrings(dialogs, 5), 2, -1); });
        QString why;
        step([&] {
            try {
                m_datWords.Refresh();
            } catch (const Failure &failure) {
                why = failure.message();
                throw;
            }
        });
        if (!failed)
            break;
        if (pickedNow && !why.isEmpty()) {
            silently([&] {
                dialogs.msgBox(QStringLiteral("The file you chose cannot be used:\n\n") + why,
                               MsgBox::OKOnly | MsgBox::Exclamation, programTitle());
            });
        }
    }

    on([&] { m_dbVocabulary = m_datWords.sharedDatabase(); });
    on([&] { m_intro.SetStatus(ResStrings(dialogs, 6), 3, -1); });
    on([&] {
        const QSignalBlocker quiet(ui->tabsGlobal);
        selectTab(0);
        m_currentTab = 0;
    });
    on([&] { m_intro.SetStatus(ResStrings(dialogs, 7), 4, -1); });
    on([&] {
        m_datWords.setRecordSource(Statements::startupWords());
        m_datWords.Refresh();
    });

    // Setting a control that changes runs its click handling, which stores
    // the value again, as a user's click would.
    on([&] {
        SortOrder = basRegistry::GetRegistryInteger(m_platform, m_registry, settingsKey(), QStringLiteral("Sort"), 0);
        if (SortOrder < 0)
            SortOrder = 0;
    });
    on([&] {
        if (auto *option = findChild<QAbstractButton *>(QStringLiteral("optSort_%1").arg(SortOrder)))
            option->setChecked(true);
    });
    on([&] {
        CheckIdentical =
            basRegistry::GetRegistryInteger(m_platform, m_registry, settingsKey(), QStringLiteral("Identical"), 0);
        if (CheckIdentical < 0)
            CheckIdentical = 0;
    });
    on([&] { ui->chkIdentical->setChecked(CheckIdentical != 0); });
    qint16 tabsStyle = 1;
    on([&] {
        tabsStyle =
            basRegistry::GetRegistryInteger(m_platform, m_registry, settingsKey(), QStringLiteral("TabsStyle"), 1);
        if (tabsStyle < 0)
            tabsStyle = 1;
    });
    on([&] {
        const bool wasChecked = ui->chkTabsStyle->isChecked();
        ui->chkTabsStyle->setChecked(tabsStyle != 0);
        if (wasChecked == ui->chkTabsStyle->isChecked())
            applyTabsStyle(tabsStyle); // no click: the stored value stands
    });
    on([&] { restorePracticeOptions(); });
    on([&] { tabsGlobal_Click(0); });
}

void frmGlobal::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    saveWordEdits();
    flushAnswers();
    if (m_dbVocabulary)
        m_dbVocabulary->Close();
    basPrograms::EndProgram(m_platform);
}

void frmGlobal::closeEvent(QCloseEvent *event)
{
    guardEvent(m_platform, [&] { Form_Unload(); });
    // Only a test's end of the program comes back here.
    event->accept();
}

void frmGlobal::mnuCategoryExit_Click()
{
    close();
}

bool frmGlobal::eventFilter(QObject *watched, QEvent *event)
{
    // The tree's mouse press comes before Qt's own handling of the click, as
    // the press handler must see the button before the node click runs.
    if (watched == ui->tvwCategories->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int button = mouse->button() == Qt::LeftButton ? 1 : mouse->button() == Qt::RightButton ? 2 : 4;
        guardEvent(m_platform, [&] { tvwCategories_MouseDown(button); });
    }
    return QMainWindow::eventFilter(watched, event);
}
