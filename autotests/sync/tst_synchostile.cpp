// Snapshots and sync folders that are not what they should be: each is
// refused in one line, and the live file stays as it was, byte for byte.
#include "SyncComputers.h"
#include "common/FullDisk.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/UntrustedFile.h"

#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Gives an empty array when the file cannot be opened, so to the caller an unreadable file and an
// empty one look the same.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held, or creates it. The file is closed on return, so the bytes are
// there for the next reader.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs SQL over a plain SQLite connection, past the Database class, as another program would. The
// connection is closed again, so no lock outlasts the call.
void tool(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    QCOMPARE(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
}

// An empty file system mounted read-only on `folder` for the life of the object.
class ReadOnlyDisk
{
public:
    // Permission bits would not stop a process running as root, and mounting usually needs such
    // rights; a read-only mount refuses writes from root too. The folder is made first because a
    // mount needs an existing directory.
    explicit ReadOnlyDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        // A refused mount is remembered, not reported as an error, so that the test can skip
        // itself.
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                            "size=64k") == 0;
    }
    ~ReadOnlyDisk()
    {
        // Without a mount of its own there is nothing to undo. MNT_DETACH takes the mount out of
        // the tree at once, even if something still has a file open on it.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// Each test builds its learners' databases in a temporary environment, sets up one bad snapshot or
// folder, and calls SyncMerge::merge, Sync::run or Sync::writeSnapshot. Refusals are caught as
// Failure and their message is checked. The bytes to compare with are read after the setup and
// just before the call, so that only the call itself can make a difference.
class tst_SyncHostile : public QObject
{
    Q_OBJECT

private slots:
    void snapshots_data()
    {
        QTest::addColumn<QString>("kind");
        // A part of the expected message. Empty means that the merge must succeed, as in the row
        // "being written".
        QTest::addColumn<QString>("says");
        QTest::addRow("corrupt") << "corrupt" << "other.vksync";
        QTest::addRow("empty") << "empty" << "other.vksync";
        QTest::addRow("cut short") << "short" << "other.vksync";
        QTest::addRow("newer format") << "newer" << "newer version";
        QTest::addRow("a vocabulary, not a snapshot") << "plain" << "not a sync snapshot";
        QTest::addRow("a link to the live database") << "link" << "other.vksync";
        QTest::addRow("a pipe") << "fifo" << "other.vksync";
        QTest::addRow("being written (a tool holds it mid-transaction)") << "writing" << "";
        // 10 million answers make a snapshot of more than a gigabyte: refused
        // before it is copied (a sparse file of that size stands for it).
        QTest::addRow("10 million answers") << "huge" << "other.vksync";
    }
    void snapshots()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        TestEnvironment env;
        Computer here(TestEnvironment::templatePath(), env.path(QStringLiteral("here")), QStringLiteral("desktop"));
        Computer there(TestEnvironment::templatePath(), env.path(QStringLiteral("there")), QStringLiteral("laptop"));
        here.run(QStringLiteral("INSERT INTO Words (WordEnglish, WordForeign) VALUES ('dog', 'Hund')"));
        // With the one word here, 200 words there make 201 after a merge that works.
        for (int i = 0; i < 200; ++i)
            there.run(QStringLiteral("INSERT INTO Words (WordEnglish, WordForeign) VALUES (?, 'x')"), {QString::number(i)});
        const QString good = there.snapshot();
        const QString path = env.path(QStringLiteral("other.vksync"));
        if (kind == QLatin1String("corrupt")) {
            QByteArray bytes = bytesOf(good);
            // Changes offsets 100, 107, 114 and so on. The first 100 bytes, the header of an
            // SQLite file, stay intact, so the file still passes for a database at first sight.
            // XOR with a value other than zero alters each byte it touches.
            for (qsizetype i = 100; i < bytes.size(); i += 7)
                bytes[i] = char(bytes[i] ^ 0x5a);
            write(path, bytes);
        } else if (kind == QLatin1String("empty")) {
            write(path, {});
        } else if (kind == QLatin1String("short")) {
            // The header survives but the later pages are gone: of 40960 bytes, 20480 would be
            // left.
            write(path, bytesOf(good).left(bytesOf(good).size() / 2));
        } else if (kind == QLatin1String("newer")) {
            QFile::copy(good, path);
            tool(path, "UPDATE SyncClock SET Format = 99");
        } else if (kind == QLatin1String("plain")) {
            // A sound SQLite file, so it has to be refused for what it contains, not for damage.
            QFile::copy(TestEnvironment::templatePath(), path);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(here.path, path));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a pipe for reading normally waits until somebody opens it for writing.
            // Nobody does here, so a merge that simply opened it would hang instead of failing.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("writing")) {
            QFile::copy(good, path);
        } else if (kind == QLatin1String("huge")) {
            QFile::copy(good, path);
            QFile file(path);
            // ReadWrite keeps the copied content, where WriteOnly alone would empty the file. The
            // start is still a good snapshot and only the size is wrong; it is worked out from the
            // limit, so the row follows if the limit changes.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(UntrustedFile::maxFileSize * 2 + 4096));
        }
        sqlite3 *writer = nullptr;
        if (kind == QLatin1String("writing")) {
            // Another program halfway through a change of the snapshot: it
            // is read as its main file holds it, the change left out.
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
            // No COMMIT: the transaction stays open, with its lock, until the ROLLBACK after the
            // merge.
            QCOMPARE(sqlite3_exec(writer, "BEGIN; DELETE FROM Words;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const QByteArray before = bytesOf(here.path);
        QString failure;
        try {
            SyncMerge::merge(*here.db, path);
        } catch (const Failure &f) {
            failure = f.message();
        }
        // Ended before the checks, because a failing check leaves the function and would leave the
        // connection open.
        if (writer) {
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
        }
        if (says.isEmpty()) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            // 1 word from here and 200 from the snapshot. Had the unfinished DELETE been seen,
            // there would be only 1.
            QCOMPARE(here.value(QStringLiteral("SELECT count(*) FROM Words")).toInt(), 201);
            return;
        }
        qInfo("%s", qPrintable(failure));
        QVERIFY2(failure.contains(says), qPrintable(failure));
        QVERIFY2(!failure.contains(QLatin1Char('\n')), qPrintable(failure));
        QVERIFY(bytesOf(here.path) == before);
    }

    // The folder itself: missing, a file, or velko-sync a file.  Told in one
    // line; nothing written, the live file as it was.
    void folders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::addRow("none chosen") << "none" << "No sync folder";
        QTest::addRow("removed") << "removed" << "is not there";
        QTest::addRow("a file where the folder must be") << "file" << "is not a folder";
        QTest::addRow("a file where velko-sync must be") << "subfile" << "is a file where";
        QTest::addRow("read-only (a file system mounted so)") << "readonly" << "cannot be made";
    }
    void folders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        TestEnvironment env;
        Computer here(TestEnvironment::templatePath(), env.path(QStringLiteral("here")), QStringLiteral("desktop"));
        // For "removed" this path is used as it stands: nothing has created it.
        QString folder = env.path(QStringLiteral("shared"));
        if (kind == QLatin1String("none"))
            folder.clear();
        else if (kind == QLatin1String("file"))
            write(folder, "x");
        else if (kind == QLatin1String("subfile")) {
            // The folder itself is good here; the name velko-sync inside it, where the snapshots
            // go, is taken by a file.
            QDir().mkpath(folder);
            write(QDir(folder).filePath(QStringLiteral("velko-sync")), "x");
        }
        // Declared outside the branch so that the mount lasts through the sync, and after env so
        // that it is undone before env ends.
        std::unique_ptr<ReadOnlyDisk> readOnly;
        if (kind == QLatin1String("readonly")) {
            readOnly = std::make_unique<ReadOnlyDisk>(folder);
            if (!readOnly->mounted())
                QSKIP("A read-only file system of its own needs the right to mount one");
        }
        const QByteArray before = bytesOf(here.path);
        QString failure;
        try {
            Sync::run(*here.db, folder, here.me);
        } catch (const Failure &f) {
            failure = f.message();
        }
        qInfo("%s", qPrintable(failure));
        QVERIFY2(failure.contains(says), qPrintable(failure));
        QVERIFY(!failure.contains(QLatin1Char('\n')));
        // Equal bytes mean that a refused sync leaves no trace in its own bookkeeping tables
        // either.
        QVERIFY(bytesOf(here.path) == before);
    }

    // Two computers with one id (a copied disk): the one that finds the
    // other's changes under its own name says so, writes nothing over it,
    // and with a new id syncs as usual, having merged them.
    void sameId()
    {
        TestEnvironment env;
        Computer one(TestEnvironment::templatePath(), env.path(QStringLiteral("one")), QStringLiteral("desktop"));
        const QString shared = env.path(QStringLiteral("shared"));
        QDir().mkpath(shared);
        one.run(QStringLiteral("INSERT INTO Words (WordEnglish) VALUES ('before the copy')"));
        QVERIFY(Sync::run(*one.db, shared, one.me).wrote);
        // The disk copied: the same file, the same id.
        const QString clonePath = env.path(QStringLiteral("clone.mdb"));
        QVERIFY(QFile::copy(one.path, clonePath));
        auto clone = Database::open(clonePath);
        clone->Execute(QStringLiteral("INSERT INTO Words (WordEnglish) VALUES ('on the clone')"), Db::dbFailOnError);
        // Run with the same id, so this snapshot takes the place of the first one under the same
        // file name.
        QVERIFY(Sync::run(*clone, shared, one.me).wrote);
        const QByteArray theirs = bytesOf(QDir(shared).filePath(QStringLiteral("velko-sync/") + one.me.id + QStringLiteral(".vksync")));
        // The snapshot under its own id now holds a word that this database never had, which is
        // how the clash shows.
        const Sync::Outcome found = Sync::run(*one.db, shared, one.me);
        QVERIFY(found.sameId);
        QVERIFY(!found.wrote);
        QVERIFY(found.summary.contains(QStringLiteral("id")));
        QCOMPARE(bytesOf(QDir(shared).filePath(QStringLiteral("velko-sync/") + one.me.id + QStringLiteral(".vksync"))), theirs);
        // Not writing does not mean not reading: the clone's word has been merged although the ids
        // clash.
        QCOMPARE(one.value(QStringLiteral("SELECT count(*) FROM Words WHERE WordEnglish = 'on the clone'")).toInt(), 1);
        // A new id means a new snapshot name, so the next run can write without touching the
        // clone's file.
        one.me.id = SyncSchema::newComputerId();
        const Sync::Outcome renewed = Sync::run(*one.db, shared, one.me);
        QVERIFY(renewed.wrote);
        QVERIFY(!renewed.sameId);
    }

    // A full disk while the snapshot is written: the one before stays whole
    // and no half-written file is left.
    void fullDisk()
    {
        TestEnvironment env;
        Computer here(TestEnvironment::templatePath(), env.path(QStringLiteral("here")), QStringLiteral("desktop"));
        const QString shared = env.path(QStringLiteral("small"));
        SmallDisk disk(shared, 512 * 1024);
        if (!disk.mounted())
            QSKIP("A small file system of its own needs the right to mount one");
        // Written while there is still room; its path and bytes are the measure for the checks at
        // the end.
        const QString first = Sync::writeSnapshot(*here.db, shared, here.me.id);
        const QByteArray whole = bytesOf(first);
        // One transaction around the 4000 inserts spares a commit for each. The foreign text alone
        // is 38 characters a row, about 152000 bytes, so the second snapshot needs clearly more
        // room than the first. The database itself lies outside the small disk and is not hit by
        // the lack of space.
        here.run(QStringLiteral("BEGIN"));
        for (int i = 0; i < 4000; ++i)
            here.run(QStringLiteral("INSERT INTO Words (WordEnglish, WordForeign) VALUES (?, 'a longer foreign text to fill the disk')"),
                     {QString::number(i)});
        here.run(QStringLiteral("COMMIT"));
        // Has to come after the first snapshot, which needs the space that this takes away.
        QVERIFY(disk.fill());
        QString failure;
        try {
            Sync::writeSnapshot(*here.db, shared, here.me.id);
        } catch (const Failure &f) {
            failure = f.message();
        }
        qInfo("%s", qPrintable(failure));
        QVERIFY(!failure.isEmpty());
        QVERIFY(!failure.contains(QLatin1Char('\n')));
        // The same id leads to the same file name, so writing straight into the old file would
        // show here.
        QCOMPARE(bytesOf(first), whole);
        // Hidden files are listed too, so a leftover temporary file is found even if its name
        // begins with a dot.
        QCOMPARE(QDir(shared + QStringLiteral("/velko-sync")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(first).fileName()});
    }
};

VELKO_TEST_GUILESS_MAIN(tst_SyncHostile)
#include "tst_synchostile.moc"
