// The one writer of whole files, on its own: the places beside the open
// database it refuses, a file that only shares an inode number with it on
// another file system, and disks that fail part-way (a write that stops
// short, with or without an error; a sync that fails).  Each failure keeps
// the old file as it was and leaves nothing beside it.
#include "app/WholeFile.h"
#include "common/FullDisk.h"
#include "common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// A namespace of its own: the folder's test files compile in one batch.
namespace wholefile {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// How each write call of a row behaves: the bytes it takes (0 or more, at
// most what is asked) or, below 0, minus the errno it fails with.
struct Disk
{
    QList<qint64> writes; // the calls in turn; past the list, every byte asked
    int syncErrno = 0;
    int calls = 0;

    DiskCalls seam()
    {
        return {[this](int fd, const char *data, size_t size) -> ssize_t {
                    const qint64 step = calls < writes.size() ? writes.at(calls) : qint64(size);
                    ++calls;
                    if (step < 0) {
                        errno = int(-step);
                        return -1;
                    }
                    return ::write(fd, data, size_t(qMin(step, qint64(size))));
                },
                [this](int fd) {
                    if (syncErrno != 0) {
                        errno = syncErrno;
                        return -1;
                    }
                    return ::fsync(fd);
                }};
    }
};

} // namespace wholefile

class tst_WholeFile : public QObject
{
    Q_OBJECT
private slots:
    // SQLite keeps changes not yet in the database in a journal or in a
    // write-ahead file, and the latter's index in a shared-memory file: a
    // file written over any of them, there or not yet, costs those changes.
    void companionsOfTheOpenDatabaseAreRefused_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("throughLink");
        for (const char *suffix : {"-journal", "-wal", "-shm"}) {
            QTest::addRow("%s there", suffix) << suffix << true << false;
            QTest::addRow("%s not there yet", suffix) << suffix << false << false;
            QTest::addRow("%s through a link", suffix) << suffix << true << true;
        }
    }
    void companionsOfTheOpenDatabaseAreRefused()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, exists);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("words.mdb"));
        wholefile::put(database, "SQLite format 3");
        const QString companion = database + suffix;
        if (exists)
            wholefile::put(companion, "changes not yet in the database");
        const QString target = throughLink ? dir.filePath(QStringLiteral("link.tsv")) : companion;
        if (throughLink)
            QVERIFY(QFile::link(companion, target));
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);

        const QString reason = QStringLiteral("this is a file SQLite keeps beside the open vocabulary database");
        QCOMPARE(unfitTarget(target, database), reason);
        QCOMPARE(writeWholeFile(target, "dog\tHund\n", database), reason);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), before);
        if (exists)
            QCOMPARE(wholefile::contentOf(companion), QByteArray("changes not yet in the database"));
        // The same place without an open database is any file.
        QCOMPARE(unfitTarget(target), QString());
    }

    // Two file systems number their files alike: the first file of each
    // small disk has the same inode number, and only the open database
    // itself is refused.
    void sameInodeNumberOnAnotherDiskIsWritten()
    {
        QTemporaryDir dir;
        SmallDisk first(dir.filePath(QStringLiteral("first"))), second(dir.filePath(QStringLiteral("second")));
        if (!first.mounted() || !second.mounted())
            QSKIP("no right to mount a small file system here");
        const QString database = dir.filePath(QStringLiteral("first/words.mdb"));
        const QString target = dir.filePath(QStringLiteral("second/words.tsv"));
        wholefile::put(database, "SQLite format 3");
        wholefile::put(target, "an earlier export");
        struct stat a = {}, b = {};
        QCOMPARE(::stat(QFile::encodeName(database).constData(), &a), 0);
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &b), 0);
        if (a.st_ino != b.st_ino)
            QSKIP("these file systems give their first files different numbers");
        QVERIFY(a.st_dev != b.st_dev);

        QCOMPARE(unfitTarget(target, database), QString());
        QCOMPARE(writeWholeFile(target, "dog\tHund\n", database), QString());
        QCOMPARE(wholefile::contentOf(target), QByteArray("dog\tHund\n"));
        QVERIFY(!unfitTarget(database, database).isEmpty());
    }

    void failingDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QList<qint64>>("writes");
        QTest::addColumn<int>("syncErrno");
        QTest::addColumn<QString>("failure"); // empty: written whole

        QTest::addRow("every byte at once") << QList<qint64>{} << 0 << QString();
        QTest::addRow("a few bytes a call") << QList<qint64>{3, 1, 5, 2, 7} << 0 << QString();
        QTest::addRow("interrupted by a signal, then on") << QList<qint64>{4, -EINTR, -EINTR} << 0 << QString();
        QTest::addRow("stops short without an error") << QList<qint64>{10, 0} << 0
                                                      << QStringLiteral("the file could not be written whole");
        QTest::addRow("nothing taken at all") << QList<qint64>{0} << 0
                                              << QStringLiteral("the file could not be written whole");
        QTest::addRow("short, then the disk is full") << QList<qint64>{10, -ENOSPC} << 0
                                                      << QStringLiteral("No space left on device");
        QTest::addRow("over the quota at once") << QList<qint64>{-EDQUOT} << 0 << QStringLiteral("Disk quota exceeded");
        QTest::addRow("the sync fails") << QList<qint64>{} << EIO << QStringLiteral("Input/output error");
        // A network file system reports a full disk only when it syncs.
        QTest::addRow("the sync finds the disk full") << QList<qint64>{} << ENOSPC
                                                      << QStringLiteral("No space left on device");
    }
    void failingDiskKeepsTheOldFile()
    {
        QFETCH(QList<qint64>, writes);
        QFETCH(int, syncErrno);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.tsv"));
        const QByteArray earlier = "an earlier export\n";
        wholefile::put(path, earlier);
        QByteArray bytes;
        for (int i = 0; i < 50; ++i)
            bytes += "word " + QByteArray::number(i) + "\tWort\n";

        wholefile::Disk disk{writes, syncErrno};
        QCOMPARE(writeWholeFile(path, bytes, QString(), disk.seam()), failure);
        QCOMPARE(wholefile::contentOf(path), failure.isEmpty() ? bytes : earlier);
        // No temporary file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("words.tsv")});
    }
};

VELKO_TEST_GUILESS_MAIN(tst_WholeFile)
#include "tst_wholefile.moc"
