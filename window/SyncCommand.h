#pragma once

#include <QObject>
#include <QString>
#include <functional>

class DataSource;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QThread;
class QTimer;
class Registry;
struct Platform;

// The Sync menu: Sync now (F9) and Sync options (the folder and this
// computer's name).  A sync (sync/SyncRun.h) also runs after a test, when
// the program closes and every few minutes while the words change; it runs
// on a thread of its own with a connection of its own, so the window never
// waits on it (only the last one, as the program closes).  What it brought,
// or what went wrong, is one line in the status bar.  Another computer found
// syncing under this one's id is a question: a new id for this one?
class SyncCommand : public QObject
{
    Q_OBJECT
public:
    SyncCommand(Platform &platform, Registry &registry, DataSource &source, QMenuBar *bar, QAction *beforeMenu,
                QLabel *status, QObject *parent);
    ~SyncCommand() override;

    QMenu *menu() const { return m_menu; }
    // Starts a sync unless one runs; false when none could start (no folder
    // chosen: said in the status bar).
    bool syncNow();
    // Waits for a sync running now to end.
    void finish();
    // After a test, and as the program closes (waited for): a sync when a
    // folder is chosen, nothing otherwise.
    void syncIfChosen(bool wait);
    // Sync options: the dialog, and what it stores when accepted.
    void mnuSyncOptions_Click();
    // How the options dialog is shown; tests fill it in instead of waiting on it.
    void setDialogShower(std::function<int(QDialog &)> show) { m_showDialog = std::move(show); }

signals:
    void synced(const QString &summary);

public:
    // Once per folder: the database sits where a sync tool copies it (at
    // start-up, and before a sync).
    void warnIfDatabaseSynced();

private:
    void syncIfChanged();
    void done(const QString &summary, bool sameId);

    Platform &m_platform;
    Registry &m_registry;
    DataSource &m_source;
    QMenu *m_menu;
    QLabel *m_status;
    QTimer *m_timer;
    QThread *m_worker = nullptr;
    qint64 m_lastClock = -1;
    std::function<int(QDialog &)> m_showDialog;
};
