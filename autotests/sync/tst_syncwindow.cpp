// The Sync menu of the main window: the options it stores, a sync run on its
// own thread that the status bar reports, the warning about a database in a
// synced folder and the question after a copied disk.
#include "SyncComputers.h"
#include "common/MainWindow.h"
#include "common/TestMain.h"
#include "sync/SyncRun.h"
#include "window/SyncCommand.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// Runs the Sync menu's command through a whole main window, while a Computer object with its own
// database plays the other machine and the two meet in a shared folder. Choosing a folder already
// starts a sync, so some tests never call syncNow() for their first run. The run ends later than
// the call that starts it, which is why the status bar is polled and finish() comes before the
// words are read or another run begins. The marker test needs no window and asks the folder search
// directly.
class tst_SyncWindow : public QObject
{
    Q_OBJECT

    static QString status(MainWindow &f) { return f.control<QLabel>("sbrPanel1")->text(); }

    static void chooseFolder(MainWindow &f, const QString &folder, const QString &name)
    {
        // Stands in for showing the dialog: it fills the two fields and returns Accepted, so the
        // command goes on as if the user had pressed OK. The fields are found by object name and
        // must keep their names in the form.
        f.w().syncCommand().setDialogShower([&](QDialog &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("txtSyncFolder"))->setText(folder);
            dialog.findChild<QLineEdit *>(QStringLiteral("txtComputerName"))->setText(name);
            return int(QDialog::Accepted);
        });
        f.w().syncCommand().mnuSyncOptions_Click();
    }

private slots:
    void noFolderChosen()
    {
        MainWindow f;
        QCOMPARE(f.control<QAction>("mnuSyncNow")->shortcut(), QKeySequence(Qt::Key_F9));
        f.control<QAction>("mnuSyncNow")->trigger();
        // With no folder stored the command still answers, but in the status bar and without a
        // box.
        QVERIFY2(status(f).contains(QStringLiteral("No sync folder")), qPrintable(status(f)));
        QVERIFY(f.env.dialogs.boxes.isEmpty());
    }

    void wordsArriveFromAnotherComputer()
    {
        MainWindow f;
        const QString shared = f.env.path(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        Computer laptop(TestEnvironment::templatePath(), f.env.path(QStringLiteral("laptop")), QStringLiteral("laptop"));
        laptop.run(QStringLiteral("INSERT INTO Words (WordEnglish, WordForeign) VALUES ('dog', 'Hund')"));
        // The laptop syncs first, so its snapshot already lies in the shared folder when the
        // desktop's first run looks there.
        QVERIFY(Sync::run(*laptop.db, shared, laptop.me).wrote);

        chooseFolder(f, shared, QStringLiteral("desktop"));
        QCOMPARE(Sync::folder(f.registry), shared);
        QCOMPARE(Sync::identity(f.registry).name, QStringLiteral("desktop"));
        // One word and no answers, because the laptop inserted a single word and ran no test.
        QTRY_VERIFY2(status(f).startsWith(QStringLiteral("Synced with laptop: 1 word, 0 answers")), qPrintable(status(f)));
        f.w().syncCommand().finish();
        QCOMPARE(f.query(QStringLiteral("SELECT WordForeign FROM Words"), {QStringLiteral("WordForeign")}),
                 QStringList{QStringLiteral("Hund")});
        // This computer's snapshot is there for the laptop.
        QVERIFY(QFileInfo::exists(QDir(shared).filePath(QStringLiteral("velko-sync/") + Sync::identity(f.registry).id
                                                        + QStringLiteral(".vksync"))));
        QVERIFY(f.env.dialogs.boxes.isEmpty());
    }

    void databaseInASyncedFolderWarnsOnce()
    {
        // Loading is put off because the warning comes while the window loads, so the marker
        // folder has to exist before that.
        MainWindow f({.load = false});
        QVERIFY(QDir(f.env.folder()).mkpath(QStringLiteral(".stfolder")));
        f.load();
        // Said as the window opens, before any sync folder is chosen.
        QCOMPARE(f.env.dialogs.boxes.size(), 1);
        const QString shared = f.env.path(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        chooseFolder(f, shared, QStringLiteral("desktop"));
        f.w().syncCommand().finish();
        // Still one box: neither choosing a folder nor the sync this starts repeats the warning,
        // and the syncNow() below must not either.
        QCOMPARE(f.env.dialogs.boxes.size(), 1);
        QVERIFY(f.env.dialogs.last().prompt.contains(QStringLiteral("sync tool")));
        f.w().syncCommand().syncNow();
        f.w().syncCommand().finish();
        QCOMPARE(f.env.dialogs.boxes.size(), 1);
    }

    // What marks a folder a sync tool copies, in the database's folder or
    // one above it; names that only look alike mark nothing.
    void syncedFolderMarkers_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("synced");
        QTest::addRow("Syncthing's folder marker") << ".stfolder" << true << true;
        QTest::addRow("Nextcloud's journal") << ".sync_4f2a9c.db" << false << true;
        // The part between ".sync_" and ".db" may be empty.
        QTest::addRow("Nextcloud's journal, shortest name") << ".sync_.db" << false << true;
        // Same name as the accepted file above, but made as a folder: the name alone does not
        // decide.
        QTest::addRow("a folder named like the journal") << ".sync_4f2a9c.db" << true << false;
        QTest::addRow("the journal's companion only") << ".sync_4f2a9c.db-wal" << false << false;
        QTest::addRow("no leading dot") << "sync_4f2a9c.db" << false << false;
        QTest::addRow("another ending") << ".sync_4f2a9c.dbx" << false << false;
        QTest::addRow("nothing") << QString() << false << false;
    }

    void syncedFolderMarkers()
    {
        QFETCH(QString, marker);
        QFETCH(bool, folder);
        QFETCH(bool, synced);
        QTemporaryDir top;
        QVERIFY(top.isValid());
        // The marker goes into the top folder and the database path into "lessons" below it, so
        // the search has to climb one level to find it.
        const QString lessons = top.filePath(QStringLiteral("lessons"));
        QVERIFY(QDir().mkpath(lessons));
        if (!marker.isEmpty()) {
            const QString path = top.filePath(marker);
            if (folder) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        // The database file itself is never created; its path is enough for the search. The result
        // is the folder that holds the marker, not the marker's own path, and empty if there is
        // none.
        const QString found = Sync::syncedFolderAround(lessons + QStringLiteral("/vkVocabulary.mdb"));
        QCOMPARE(found, synced ? QDir(top.path()).absolutePath() : QString());
    }

    void copiedDiskAsksForANewId()
    {
        MainWindow f;
        const QString shared = f.env.path(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        chooseFolder(f, shared, QStringLiteral("desktop"));
        QTRY_VERIFY2(status(f).startsWith(QStringLiteral("Synced")), qPrintable(status(f)));
        f.w().syncCommand().finish();
        const QString id = Sync::identity(f.registry).id;
        // A copy of this disk writes under this id.
        Computer clone(TestEnvironment::templatePath(), f.env.path(QStringLiteral("clone")), QStringLiteral("desktop"));
        // Puts the clone's clock a million ahead, so the snapshot it writes under this computer's
        // id holds a clock value this computer never reached.
        clone.run(QStringLiteral("UPDATE SyncClock SET Last = Last + 1000000"));
        Sync::writeSnapshot(*clone.db, shared, id);
        // Queued before the run starts, since the question comes up while the test is waiting
        // further down.
        f.env.dialogs.answer({MsgBox::Yes});
        // The panel still says "Synced" from the first run; without clearing it, the last wait
        // below could succeed on that old text.
        f.control<QLabel>("sbrPanel1")->clear();
        f.w().syncCommand().syncNow();
        QTRY_COMPARE(f.env.dialogs.boxes.size(), 1);
        QVERIFY(f.env.dialogs.last().prompt.contains(QStringLiteral("new id")));
        f.w().syncCommand().finish();
        // Yes must replace the stored id, so that the two disks no longer write under the same
        // one.
        QVERIFY(Sync::identity(f.registry).id != id);
        QTRY_VERIFY2(status(f).startsWith(QStringLiteral("Synced")), qPrintable(status(f)));
        f.w().syncCommand().finish();
    }
};

VELKO_TEST_MAIN(tst_SyncWindow)
#include "tst_syncwindow.moc"
