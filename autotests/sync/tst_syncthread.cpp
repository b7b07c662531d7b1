// A sync runs on a thread of its own with a connection of its own.  When
// that connection waits for the window's lock, the program's lock-wait
// notice (which draws in the status bar) must not be called from the sync's
// thread: only the window's thread may touch widgets.
#include "SyncComputers.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <QThread>

#include <mutex>
#include <sqlite3.h>

class tst_SyncThread : public QObject
{
    Q_OBJECT

private slots:
    void lockWaitNoticeStaysOnTheWindowsThread()
    {
        TestEnvironment env;
        Computer here(TestEnvironment::templatePath(), env.path(QStringLiteral("here")), QStringLiteral("desktop"));
        std::mutex lock;
        QSet<QThread *> told;
        Database::setLockWaitNotifier([&] {
            const std::lock_guard<std::mutex> hold(lock);
            told.insert(QThread::currentThread());
        });
        // Another connection holds the write lock for a moment.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(here.path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString path = here.path;
        QString failure;
        QThread *worker = QThread::create([&] {
            try {
                auto own = Database::open(path);
                own->Execute(QStringLiteral("INSERT INTO Words (WordEnglish) VALUES ('waited')"), Db::dbFailOnError);
            } catch (const Failure &f) {
                failure = f.message();
            }
        });
        worker->start();
        QTest::qWait(300);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY(worker->wait(20000));
        QThread *const workerThread = worker;
        delete worker;
        Database::setLockWaitNotifier({});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!told.contains(workerThread));
        QCOMPARE(here.value(QStringLiteral("SELECT count(*) FROM Words WHERE WordEnglish = 'waited'")).toInt(), 1);
    }
};

VELKO_TEST_GUILESS_MAIN(tst_SyncThread)
#include "tst_syncthread.moc"
