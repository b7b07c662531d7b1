/*
 * Runs syncs on a worker thread and reports each outcome through the synced signal, which the
 * status label shows. The menu, the timer and syncIfChosen all lead to syncNow, which lets one
 * worker run at a time. The worker gets copies of the path, folder and identity, opens its own
 * connection and posts its result back to done on the window's thread. m_worker is kept after the
 * thread ends, until finish() waits for it and deletes it.
 */
#include "window/SyncCommand.h"

#include "app/Dialogs.h"
#include "app/Failure.h"
#include "app/Platform.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "settings/Registry.h"
#include "sync/SyncRun.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
// How often the words are looked at for changes to carry.
constexpr int everyFewMinutesMs = 5 * 60 * 1000;
} // namespace

SyncCommand::SyncCommand(Platform &platform, Registry &registry, DataSource &source, QMenuBar *bar, QAction *beforeMenu,
                         QLabel *status, QObject *parent)
    : QObject(parent), m_platform(platform), m_registry(registry), m_source(source), m_status(status),
      m_showDialog([](QDialog &dialog) { return dialog.exec(); })
{
    m_menu = new QMenu(tr("&Sync"), bar);
    m_menu->setObjectName(QStringLiteral("mnuSync"));
    bar->insertMenu(beforeMenu, m_menu);
    QAction *now = m_menu->addAction(tr("Sync &now"));
    now->setObjectName(QStringLiteral("mnuSyncNow"));
    now->setShortcut(QKeySequence(Qt::Key_F9));
    QAction *options = m_menu->addAction(tr("Sync &options..."));
    options->setObjectName(QStringLiteral("mnuSyncOptions"));
    connect(now, &QAction::triggered, this, [this] { syncNow(); });
    connect(options, &QAction::triggered, this, [this] { mnuSyncOptions_Click(); });
    // Messages from every path pass through this one signal; without a label they are simply not
    // shown here.
    connect(this, &SyncCommand::synced, this, [this](const QString &summary) {
        if (m_status)
            m_status->setText(summary);
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(everyFewMinutesMs);
    connect(m_timer, &QTimer::timeout, this, [this] { syncIfChanged(); });
    m_timer->start();
}

SyncCommand::~SyncCommand()
{
    // The worker's function uses `this`, so the object must not go before the thread has ended.
    finish();
}

void SyncCommand::finish()
{
    if (m_worker) {
        // Blocks the calling thread. The result is posted, not delivered here, so done still runs
        // later from the event loop if the object lives on.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

bool SyncCommand::syncNow()
{
    // A request during a running sync starts nothing and is not queued, yet counts as success.
    if (m_worker && !m_worker->isFinished())
        return true;
    // Frees a worker that has ended; otherwise the assignment below would lose its pointer.
    finish();
    Database *db = m_source.database();
    const QString folder = Sync::folder(m_registry);
    if (!db || folder.isEmpty()) {
        emit synced(tr("No sync folder is chosen: choose one in Sync > Sync options."));
        return false;
    }
    warnIfDatabaseSynced();
    Sync::Identity me;
    try {
        // Read here on the window's thread and copied into the worker, which therefore does not
        // touch the registry.
        me = Sync::identity(m_registry);
    } catch (const Failure &failure) {
        emit synced(failure.message());
        return false;
    }
    const QString path = db->fileName();
    m_worker = QThread::create([this, path, folder, me] {
        QString line;
        bool sameId = false;
        try {
            // A connection of its own: the window's stays free for the learner.
            auto own = Database::open(path);
            const Sync::Outcome outcome = Sync::run(*own, folder, me);
            line = outcome.summary;
            sameId = outcome.sameId;
            own->Close();
        } catch (const Failure &failure) {
            // Turned into a status line here, since an exception leaving the thread's function
            // would end the program.
            line = failure.message();
        }
        // Queued, so that done runs on the thread this object belongs to, where labels and message
        // boxes may be used.
        QMetaObject::invokeMethod(this, [this, line, sameId] { done(line, sameId); }, Qt::QueuedConnection);
    });
    m_worker->start(QThread::LowPriority);
    return true;
}

void SyncCommand::done(const QString &summary, bool sameId)
{
    emit synced(summary);
    if (!sameId)
        return;
    const int answer = m_platform.dialogs->msgBox(
        tr("Another computer syncs under this computer's id: its disk was probably copied from this one. "
           "Give this computer a new id? Its words and answers stay as they are."),
        MsgBox::YesNo | MsgBox::Question);
    if (answer != MsgBox::Yes)
        return;
    try {
        Sync::renewId(m_registry);
    } catch (const Failure &failure) {
        emit synced(failure.message());
        return;
    }
    // The worker posts its result just before it ends and may still be running. Without this wait
    // syncNow could take it for a sync under way and start none with the new id.
    finish();
    syncNow();
}

void SyncCommand::syncIfChosen(bool wait)
{
    // Tested before syncNow, which would otherwise report the missing folder after each test and
    // on closing.
    if (Sync::folder(m_registry).isEmpty())
        return;
    syncNow();
    if (wait)
        finish();
}

void SyncCommand::syncIfChanged()
{
    Database *db = m_source.database();
    if (!db || Sync::folder(m_registry).isEmpty())
        return;
    // Stays -1 when the table has no row, which equals the initial m_lastClock, so nothing starts.
    qint64 clock = -1;
    try {
        db->ReadRows(QStringLiteral("SELECT Last FROM SyncClock"), [&](const RowReader &row) { clock = row.integer(0); });
    } catch (const Failure &) {
        // An unreadable clock only skips this tick; the timer keeps running and the next tick
        // tries again.
        return;
    }
    if (clock == m_lastClock)
        return;
    // With 41 remembered and 42 read, a sync starts and 42 is kept; a later tick that still reads
    // 42 does nothing. The first tick that finds a row syncs, unless it holds -1.
    m_lastClock = clock;
    syncNow();
}

void SyncCommand::warnIfDatabaseSynced()
{
    Database *db = m_source.database();
    if (!db)
        return;
    const QString around = Sync::syncedFolderAround(db->fileName());
    // The folder itself is remembered, not just that a warning was given, so a database moved into
    // a different synced folder brings a new one.
    if (around.isEmpty() || Sync::warnedAbout(m_registry) == around)
        return;
    try {
        // If this cannot be stored, the warning still appears and will come up again at the next
        // check.
        Sync::setWarnedAbout(m_registry, around);
    } catch (const Failure &) {
    }
    m_platform.dialogs->msgBox(tr("The vocabulary database %1 lies in %2, a folder a sync tool copies. Such tools "
                                  "copy a database without its journal and can damage it: keep the database "
                                  "elsewhere and let the program's snapshots in the sync folder carry the words.")
                                   .arg(QDir::toNativeSeparators(db->fileName()), QDir::toNativeSeparators(around)),
                               MsgBox::OKOnly | MsgBox::Exclamation);
}

void SyncCommand::mnuSyncOptions_Click()
{
    // Null if the parent is no widget; the dialog then opens without an owner.
    QWidget *window = qobject_cast<QWidget *>(parent());
    QDialog dialog(window);
    dialog.setObjectName(QStringLiteral("frmSyncOptions"));
    dialog.setWindowTitle(tr("Sync options"));
    auto *folder = new QLineEdit(Sync::folder(m_registry), &dialog);
    folder->setObjectName(QStringLiteral("txtSyncFolder"));
    folder->setAccessibleName(tr("Sync folder"));
    folder->setMinimumWidth(folder->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
    auto *browse = new QPushButton(tr("&Browse..."), &dialog);
    browse->setObjectName(QStringLiteral("cmdSyncBrowse"));
    // The captured locals outlive the connection, because it ends with the dialog. A cancelled
    // folder choice returns an empty string and leaves the text as it was.
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, tr("Sync folder"), folder->text());
        if (!chosen.isEmpty())
            folder->setText(QDir::toNativeSeparators(chosen));
    });
    QString name;
    try {
        // If the identity cannot be read, the name box starts empty and the dialog still opens.
        name = Sync::identity(m_registry).name;
    } catch (const Failure &) {
    }
    auto *computer = new QLineEdit(name, &dialog);
    computer->setObjectName(QStringLiteral("txtComputerName"));
    computer->setAccessibleName(tr("This computer's name"));
    auto *row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    auto *form = new QFormLayout;
    auto *folderLabel = new QLabel(tr("Sync &folder:"), &dialog);
    folderLabel->setBuddy(folder);
    auto *nameLabel = new QLabel(tr("This computer's &name:"), &dialog);
    nameLabel->setBuddy(computer);
    form->addRow(folderLabel, row);
    form->addRow(nameLabel, computer);
    auto *hint = new QLabel(tr("Any folder Syncthing, Nextcloud or a USB stick carries to your other computers. "
                               "Each computer writes only its own snapshot there."),
                            &dialog);
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // Anything but Accepted leaves the registry unchanged.
    if (m_showDialog(dialog) != QDialog::Accepted)
        return;
    try {
        // The box shows the platform's separators, but the folder is stored with "/", as Qt's file
        // classes expect.
        Sync::setFolder(m_registry, QDir::fromNativeSeparators(folder->text().trimmed()));
        Sync::setName(m_registry, computer->text());
    } catch (const Failure &failure) {
        emit synced(failure.message());
        return;
    }
    // An emptied folder box means no syncing, so syncNow is not called just to report that no
    // folder is chosen.
    if (!folder->text().trimmed().isEmpty())
        syncNow();
}
