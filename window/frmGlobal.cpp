#include "window/frmGlobal.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/frmIntro.h"
#include "app/Platform.h"
#include "categories/CategoryTree.h"
#include "db/Database.h"
#include "db/NodeKeys.h"
#include "db/Statements.h"
#include "edit/EditHistory.h"
#include "interop/ImportExport.h"
#include "progress/DueOptions.h"
#include "progress/AnswerLog.h"
#include "progress/Practice.h"
#include "quiz/ModePanel.h"
#include "quiz/Pronunciation.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "settings/DatabaseLocation.h"
#include "settings/basRegistry.h"
#include "ui/WidgetResources.h"
#include "window/NearMissOption.h"
#include "window/SpeechOptions.h"
#include "window/SyncCommand.h"
#include "window/WordTools.h"
#include "window/ZoomOption.h"
#include "window/MoveWordsCommand.h"
#include "window/PasteWordsCommand.h"
#include "window/frmGlobalKeyboard.h"
#include "words/WordList.h"
#include "ui_frmGlobal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QMenu>

frmGlobal::frmGlobal(Platform &platform, Registry &registry, frmIntro &intro, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint),
      m_platform(platform), m_registry(registry), m_intro(intro), ui(std::make_unique<Ui::frmGlobal>())
{
    initWidgetResources();
    ui->setupUi(this);
    setWindowTitle(programTitle());

    makeStatusBar();

    // The controllers, each with what it needs of the form.
    m_testRun = std::make_unique<TestRun>(m_platform);
    auto *note = findChild<QLabel *>(QStringLiteral("sbrPanel1"));
    m_words = new WordList(m_platform, m_registry, m_datWords,
                           {ui->grdWords, ui->pnlWords, ui->txtCategory, ui->datWords,
                            {ui->optSort_0, ui->optSort_1, ui->optSort_2}, ui->chkIdentical, note},
                           this);
    m_categories = new CategoryTree(m_platform, m_datWords, *m_words,
                                    {ui->tvwCategories, ui->lstCategories, ui->pnlWords, ui->mnuCategory,
                                     ui->mnuCategoryProperties, ui->mnuCategoryDelete},
                                    this);
    m_test = new TestTab(m_platform, m_datWords, *m_testRun,
                         {ui->tabsGlobal, ui->tabTest, ui->cmdStartStop, ui->txtWordEnglish, ui->txtWordForeign,
                          ui->cmdHint, ui->spnLetters, ui->lstCategories, ui->lstStack, ui->mnuTestStart,
                          ui->mnuTestStop, ui->mnuTestTakeBack, ui->mnuTestWasRight},
                         this);
    m_practice = new Practice(m_platform, m_registry, m_datWords, *m_testRun,
                              {ui->cboDirection, ui->chkResumeProgress, ui->chkDueWords, ui->lstCategories, ui->mnuTestStatistics},
                              this);
    m_test->setPractice([this](const QVector<qint64> &ids) { m_practice->startPractice(ids); },
                        [this] {
                            m_practice->stopPractice();
                            // The test's answers go to the other computers.
                            if (m_sync)
                                m_sync->syncIfChosen(false);
                        });
    m_test->setWordChoice([this](const QVector<qint64> &ids) { return m_practice->chooseWords(ids); });
    ModePanel *modes = m_test->modePanel();
    // The test's choices in a row: what to ask, how, then the review stack.
    QWidget::setTabOrder(ui->chkDueWords, modes->modeBox());
    ui->mnuTest->insertAction(ui->mnuTestOptions, modes->verdictInWindow());
    modes->setForecast([this](qint64 word, int recall) { return m_practice->daysUntil(word, recall); });
    modes->setOpenWord(guarded(m_platform, [this](qint64 word) { openWord(word); }));
    m_importExport = new ImportExport(m_platform, m_datWords, *m_categories, *m_words, this);
    // One voice for the test tab and the grid: a word said on one stops a
    // word still being said on the other.
    m_pronunciation = new Pronunciation(m_platform, m_datWords, note, this);
    m_test->setPronunciation(m_pronunciation);
    m_words->setPronunciation(m_pronunciation);
    m_wordTools = new WordTools(m_platform, m_datWords, *m_categories, *m_words,
                                {ui->tabsGlobal, ui->tabCategories, ui->tvwCategories, ui->grdWords, ui->cboDirection,
                                 ui->mnuEditFind, ui->mnuEditFindNext, ui->mnuEditFindPrevious, ui->mnuEditPrint,
                                 ui->tbrPrint},
                                this);
    m_sync = new SyncCommand(m_platform, m_registry, m_datWords, ui->menuBar, ui->mnuHelp->menuAction(), note, this);

    wireHistory();
    wireMenus();
    wireCommands();
    wireKeyboard(*ui, *this);
    m_zoomOption = new ZoomOption(m_platform, m_registry, ui->tabOptions, ui->chkTabsStyle, [this] { mnuCategoryExit_Click(); });
    m_speechOptions = new SpeechOptions(m_platform, m_registry, m_datWords, *m_pronunciation, ui->tabOptions,
                                        m_zoomOption->label(), ui->frmSort->x());
    // A choice about the test beside "use small tabs", in the column of the
    // second speech option; in the Tab order after the box it stands beside.
    m_nearMissOption = new NearMissOption(m_platform, m_registry, *m_testRun, ui->tabOptions, ui->chkTabsStyle,
                                          m_speechOptions->speakSolutionsBox());
    QWidget::setTabOrder(ui->chkTabsStyle, m_nearMissOption->box());
    QWidget::setTabOrder(m_nearMissOption->box(), m_zoomOption->box());
    // A line of their own under the voices.
    new DueOptions(m_platform, m_registry, ui->tabOptions, m_speechOptions->voiceLanguageBox(), ui->frmSort->x(),
                   [this] { m_practice->scheduleDueCounts(); }, [this] { return m_datWords.sharedDatabase(); });

    // A fixed-size window, as laid out, grown only as far as the desktop's
    // font needs.  The central area has no layout: it is as big as the tabs.
    const QRect tabs = ui->tabsGlobal->geometry();
    ui->centralWidget->setMinimumSize(tabs.right() + 1 + tabs.left(), tabs.bottom() + 1 + 2);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(size()));
}

frmGlobal::~frmGlobal()
{
    // The controllers go before the controls they drive: a control torn
    // down still sends signals and events, which must reach no handler.
    delete m_wordTools;
    delete m_nearMissOption;
    delete m_speechOptions;
    delete m_pasteWords;
    delete m_moveWords;
    delete m_history;
    delete m_importExport;
    delete m_practice;
    delete m_test;
    delete m_categories;
    delete m_words;
}

void frmGlobal::makeStatusBar()
{
    // A free panel, then the date and the time, kept current.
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
}

// Every change to the words goes on one undo stack.  The Edit menu (Undo,
// Redo, Move Words to Lesson) stands between the Category and Test menus.
void frmGlobal::wireHistory()
{
    m_history = new EditHistory(m_platform, [this] { return m_datWords.database(); }, this);
    m_words->setEditSink(m_history->sink());
    m_categories->setEditSink(m_history->sink());
    m_importExport->setEditSink(m_history->sink());
    m_history->setBlocked([this] { return m_testRun->running(); });
    m_history->setBeforeChange([this] { return m_words->saveWordEdits(); });
    // The tree and the grid show what the file holds now, on the lesson
    // the change was about, else on what was on show when it is still there.
    m_history->setAfterChange([this](qint64 lesson) {
        QString key = CategoryTree::nodeKey(m_categories->selectedNode());
        m_categories->ShowCategories();
        if (lesson != 0 && m_categories->findNode(NodeKeys::make(QLatin1Char('T'), lesson)))
            key = NodeKeys::make(QLatin1Char('T'), lesson);
        if (QTreeWidgetItem *node = m_categories->findNode(key); node && m_currentTab == 0)
            m_categories->showNode(node);
    });
    // Another file, another history.
    connect(&m_datWords, &DataSource::modelChanged, m_history, &EditHistory::clear);
    // While a test runs the history is off, and Ctrl+Shift+Z is the Test
    // tab's take-back alone: two enabled commands on one key would both be
    // dead.  The take-back turns on and off as the test goes.
    connect(ui->mnuTestTakeBack, &QAction::changed, m_history, &EditHistory::updateActions);
    connect(ui->tabsGlobal, &QTabWidget::currentChanged, m_history, &EditHistory::updateActions);
    // A test started or stopped: once the command has run.
    for (QAction *command : {ui->mnuTestStart, ui->mnuTestStop})
        connect(command, &QAction::triggered, m_history, &EditHistory::updateActions, Qt::QueuedConnection);
    connect(ui->cmdStartStop, &QPushButton::clicked, m_history, &EditHistory::updateActions, Qt::QueuedConnection);

    // The form's Edit menu holds Find and Print: the changes to the words
    // and their undoing come first.
    QMenu *edit = ui->mnuEdit;
    QAction *find = ui->mnuEditFind;
    edit->insertAction(find, m_history->undoAction());
    edit->insertAction(find, m_history->redoAction());
    edit->insertSeparator(find);
    auto *move = new QAction(tr("&Move Words to Lesson..."), edit);
    edit->insertAction(find, move);
    m_moveWords = new MoveWordsCommand(m_platform, m_datWords, *m_words, *m_categories, ui->tvwCategories, move, this);
    m_moveWords->setEditSink(m_history->sink());
    // Print has P.
    auto *paste = new QAction(tr("P&aste Words"), edit);
    edit->insertAction(find, paste);
    edit->insertSeparator(find);
    m_pasteWords = new PasteWordsCommand(m_platform, m_datWords, *m_words, ui->grdWords, paste, this);
    m_pasteWords->setEditSink(m_history->sink());
    connect(edit, &QMenu::aboutToShow, this, [this] {
        m_history->updateActions();
        m_moveWords->updateAction();
        m_pasteWords->updateAction();
    });
    // The commands check for a lesson themselves: once the menu closes
    // their keys work again wherever the grid is.
    connect(edit, &QMenu::aboutToHide, this, [move, paste] {
        move->setEnabled(true);
        paste->setEnabled(true);
    });
}

// The menus belong to the window; each command runs in its controller.  A
// command's failure is reported, never thrown out of the event loop.
void frmGlobal::wireMenus()
{
    auto route = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, guarded(m_platform, handler));
    };
    connect(ui->mnuCategory, &QMenu::aboutToShow, this,
            guarded(m_platform, [this] { m_categories->mnuCategory_Click(); }));
    route(ui->mnuCategoryNew, [this] { m_categories->mnuCategoryNew_Click(); });
    route(ui->mnuCategoryProperties, [this] { m_categories->mnuCategoryProperties_Click(); });
    route(ui->mnuCategoryDelete, [this] { m_categories->mnuCategoryDelete_Click(); });
    route(ui->mnuCategoryImport, [this] { m_importExport->mnuCategoryImport_Click(); });
    route(ui->mnuCategoryExport, [this] { m_importExport->mnuCategoryExport_Click(); });
    route(ui->mnuCategoryExit, [this] { mnuCategoryExit_Click(); });

    connect(ui->mnuTest, &QMenu::aboutToShow, this, guarded(m_platform, [this] { m_test->mnuTest_Click(); }));
    // Disabled actions ignore their shortcut: once the menu closes both items
    // take F2 again, and both start or stop by the test's state.
    connect(ui->mnuTest, &QMenu::aboutToHide, this, [this] {
        ui->mnuTestStart->setEnabled(true);
        ui->mnuTestStop->setEnabled(true);
    });
    route(ui->mnuTestStart, [this] { m_test->mnuTestStart_Click(); });
    route(ui->mnuTestStop, [this] { m_test->mnuTestStop_Click(); });
    route(ui->mnuTestStatistics, [this] { m_practice->mnuTestStatistics_Click(); });
    route(ui->mnuTestOptions, [this] { mnuTestOptions_Click(); });

    route(ui->mnuHelpTopics, [this] { mnuHelpTopics_Click(); });
    route(ui->mnuHelpWhatsthis, [this] { mnuHelpWhatsthis_Click(); });
    route(ui->mnuHelpReadme, [this] { mnuHelpReadme_Click(); });
    route(ui->mnuHelpAbout, [this] { mnuHelpAbout_Click(); });

    // Toolbar buttons run their commands whatever the menu items' enabling,
    // so each button is its own action, keyed as the menu command it runs.
    for (QAction *button : {ui->tbrNew, ui->tbrProperties, ui->tbrDelete, ui->tbrPrint, ui->tbrHelpTopics,
                            ui->tbrWhatsThis})
        route(button, [this, button] { tbrToolBar_ButtonClick(button->property("key").toString()); });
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

    m_words->restoreOptions(on);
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
    on([&] { m_practice->restorePracticeOptions(); });
    on([&] { m_practice->rememberModes(m_test->modePanel()->modeBox(), m_test->modePanel()->verdictInWindow()); });
    m_speechOptions->restoreOptions(on);
    m_nearMissOption->restoreOption(on);
    on([&] { tabsGlobal_Click(0); });
    on([&] {
        if (const QString note = basRegistry::unreadableSettingsNote(m_registry); !note.isEmpty())
            findChild<QLabel *>(QStringLiteral("sbrPanel1"))->setText(note);
    });
    on([&] {
        // Another program's triggers or views removed from the file as it opened.
        if (Database *db = m_datWords.database(); db && !db->schemaNote().isEmpty())
            findChild<QLabel *>(QStringLiteral("sbrPanel1"))->setText(db->schemaNote());
    });
    on([&] { m_sync->warnIfDatabaseSynced(); });
}

void frmGlobal::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    m_words->saveWordEdits();
    m_sync->syncIfChosen(true);
    m_practice->flushAnswers();
    // Answers kept while another program holds the file are written when it
    // lets go: the learner decides whether to wait for it.
    while (m_practice->answerLog().pending() > 0) {
        const int answers = m_practice->answerLog().pending();
        const int choice = m_platform.dialogs->msgBox(
            QStringLiteral("%1 of your answers could not be recorded yet: another program holds the file.\n"
                           "Retry to record them, or Cancel to close without them.")
                .arg(answers),
            MsgBox::Exclamation | MsgBox::RetryCancel, programTitle());
        if (choice != MsgBox::Retry)
            break;
        m_practice->flushAnswers();
    }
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

void frmGlobal::openWord(qint64 wordId)
{
    Database *db = m_datWords.database();
    if (!db)
        return;
    qint64 category = 0;
    db->ReadRows(QStringLiteral("SELECT Category FROM Words WHERE ID = ?"), {wordId},
                 [&](const RowReader &row) { category = row.integer(0); });
    // Coming back to the tab lists the categories afresh: the node is
    // looked for in the new list.
    ui->tabsGlobal->setCurrentWidget(ui->tabCategories);
    QTreeWidgetItem *node = m_categories->findNode(NodeKeys::make(QLatin1Char('T'), category));
    if (!node)
        return;
    m_categories->showNode(node);
    // The word's row, found by its ID in the grid.
    QAbstractItemModel *model = ui->grdWords->model();
    int idColumn = -1;
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            idColumn = c;
    if (idColumn < 0)
        return;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, idColumn).data().toLongLong() == wordId) {
            ui->grdWords->setCurrentIndex(model->index(r, idColumn == 0 ? 1 : 0));
            ui->grdWords->setFocus();
            return;
        }
    }
}
