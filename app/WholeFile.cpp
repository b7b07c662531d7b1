#include "app/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statOf(const QString &path, struct stat *info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

// Where a file of this name would be made: through a link to a missing file,
// the link's target; with the folder's links resolved, so two spellings of
// one place compare equal.
QString placeOf(const QString &path)
{
    const QFileInfo info(path);
    const QFileInfo file(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    const QString folder = file.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(file.fileName());
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("this is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("this is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("this is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("this is a socket, not a file");
    return QStringLiteral("this is not a plain file");
}

// The file's own failure; Qt says "Unknown error" where a write stopped
// short without one, so that case gets words of its own.
QString reasonOf(const QFileDevice &file)
{
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty())
        return file.errorString();
    return QStringLiteral("the file could not be written whole");
}

} // namespace

QString unfitTarget(const QString &path, const QString &openDatabase)
{
    struct stat target = {};
    const bool exists = statOf(path, &target);
    if (exists && !S_ISREG(target.st_mode))
        return kindOf(target.st_mode);
    if (openDatabase.isEmpty())
        return QString();
    // SQLite's journal and write-ahead files hold changes not yet in the
    // database: a word list in their place loses those changes, or worse.
    const QString files[] = {openDatabase, openDatabase + QLatin1String("-journal"),
                             openDatabase + QLatin1String("-wal"), openDatabase + QLatin1String("-shm")};
    const QString place = exists ? QString() : placeOf(path);
    for (const QString &file : files) {
        struct stat kept = {};
        const bool same = exists ? statOf(file, &kept) && kept.st_dev == target.st_dev && kept.st_ino == target.st_ino
                                 : !place.isEmpty() && !statOf(file, &kept) && placeOf(file) == place;
        if (same) {
            return file == openDatabase
                       ? QStringLiteral(
                             "this is the vocabulary database that is open, and writing here would replace its words")
                       : QStringLiteral("this is a file SQLite keeps beside the open vocabulary database");
        }
    }
    return QString();
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, const QString &openDatabase)
{
    return writeWholeFile(path, bytes, openDatabase,
                          {[](int fd, const char *data, size_t size) { return ::write(fd, data, size); },
                           [](int fd) { return ::fsync(fd); }});
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, const QString &openDatabase,
                       const DiskCalls &disk)
{
    if (const QString unfit = unfitTarget(path, openDatabase); !unfit.isEmpty())
        return unfit;
    QSaveFile file(path);
    // Unbuffered: the bytes go to the temporary file's descriptor here and
    // nowhere else, so a full disk shows at the write that meets it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonOf(file);
    const int fd = file.handle();
    // The commit would put whatever reached the temporary file in the old
    // one's place and report a failure only afterwards: so every byte and
    // the sync are checked first, and a failure drops the temporary file.
    // A write that stops short (the disk filled up part-way) reports no
    // error; the next one does, and says why.
    QString failure;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = disk.write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = qt_error_string(errno);
            break;
        }
        if (n == 0) {
            failure = QStringLiteral("the file could not be written whole");
            break;
        }
        written += n;
    }
    if (failure.isNull() && disk.sync(fd) != 0)
        failure = qt_error_string(errno);
    if (!failure.isNull()) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return reasonOf(file);
    return QString();
}
