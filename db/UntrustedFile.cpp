/*
 * Turns a path into a read-only SQLite connection on a checked copy of the file, and reads rows
 * through it. open() drives the steps in order: readChecked() brings the bytes into memory,
 * leftover folders are swept, the bytes are written to a new temporary folder, SQLite opens that
 * copy, and makeSafe() restricts the connection and runs the check before open() returns the
 * object. The object owns both folder and handle from the moment each exists, so a throw at a
 * later step releases them through the destructor. Failures are thrown as Failure with the path in
 * front, built by refusal(). makeSafe() and removeLeftoverFolders() are static and need no object.
 */
#include "db/UntrustedFile.h"

#include "app/Failure.h"
#include "app/FolderNames.h"
#include "db/ConnectionSafety.h"
#include "db/Engine.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

Failure refusal(const QString &path, const QString &why)
{
    return Failure(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("this is a folder, not a database file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("this is a pipe, not a file: only regular files are read.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("this is a device, not a file: only regular files are read.");
    return QStringLiteral("not a regular file: only regular files are read.");
}

// Whether `info` is the open database or a file SQLite keeps beside it, by
// device and inode, as the program's one file writer tells them.
QString openDatabaseRefusal(const struct stat &info, const QString &openDatabase)
{
    // With no database open there is nothing to compare against, and an empty answer means no
    // objection.
    if (openDatabase.isEmpty())
        return {};
    const QString files[] = {openDatabase, openDatabase + QLatin1String("-journal"),
                             openDatabase + QLatin1String("-wal"), openDatabase + QLatin1String("-shm")};
    // stat() follows links, so a symbolic link or a second hard link to the database still
    // matches. Device and inode are compared together because inode numbers repeat between file
    // systems. A -wal or -journal that does not exist fails its stat() and is passed over.
    for (const QString &file : files) {
        struct stat kept = {};
        if (::stat(QFile::encodeName(file).constData(), &kept) == 0 && kept.st_dev == info.st_dev
            && kept.st_ino == info.st_ino) {
            return file == openDatabase ? QStringLiteral("this is the vocabulary database that is open: its words are "
                                                         "already here.")
                                        : QStringLiteral("this is a file SQLite keeps beside the open vocabulary "
                                                         "database, not a database of its own.");
        }
    }
    return {};
}

// The file's bytes, read through the descriptor that was checked: a name
// opened twice could be another file the second time.
QByteArray readChecked(const QString &path, const QString &openDatabase)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the type can only be
    // checked once the descriptor exists. O_NOCTTY keeps a terminal device from becoming the
    // process's controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw refusal(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Closes the descriptor on each way out below, the throws included.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        throw refusal(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        throw refusal(path, kindOf(info.st_mode));
    if (const QString same = openDatabaseRefusal(info, openDatabase); !same.isEmpty())
        throw refusal(path, same);
    if (info.st_size == 0)
        throw refusal(path, QStringLiteral("the file is empty, not a database."));
    // The size shown is rounded up, so that a file one byte over the limit reads as 513 MB against
    // 512 MB rather than as 512 against 512.
    if (info.st_size > UntrustedFile::maxFileSize)
        throw refusal(path, QStringLiteral("the file is %1 MB; database files over %2 MB are not read.")
                                .arg((info.st_size + (1 << 20) - 1) >> 20)
                                .arg(UntrustedFile::maxFileSize >> 20));
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[1 << 16];
    // Reads to the end of the file instead of trusting st_size, which is only the size at the time
    // of fstat(). The limit is tested again after each block, so a file that keeps growing is
    // given up at most one 64 KiB buffer past it.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw refusal(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > UntrustedFile::maxFileSize)
            throw refusal(path, QStringLiteral("the file grew past %1 MB while it was read.")
                                    .arg(UntrustedFile::maxFileSize >> 20));
    }
    // The explicit length takes in the zero byte that ends the 15 visible characters. A file
    // shorter than 16 bytes fails here too.
    static const QByteArray header("SQLite format 3\0", 16);
    if (!bytes.startsWith(header))
        throw refusal(path, QStringLiteral("this is not an SQLite database."));
    // Write-ahead mode (versions 2 at bytes 18 and 19) would have SQLite look
    // for the -wal beside the copy; the main file is read on its own.
    if (bytes.size() >= 20 && (bytes[18] == 2 || bytes[19] == 2)) {
        // Only the bytes in memory change; the source was opened for reading and keeps its mode.
        bytes[18] = 1;
        bytes[19] = 1;
    }
    return bytes;
}

int compareBytes(void *, int a, const void *x, int b, const void *y)
{
    // An empty text skips memcmp, since its pointer may be null. On a common prefix the shorter
    // text sorts first: for "ab" and "abc" the result is 2 - 3 = -1.
    const int n = a && b ? std::memcmp(x, y, size_t(std::min(a, b))) : 0;
    return n != 0 ? n : a - b;
}

// A collation the file names that this program does not know (another
// program's own, such as a case-folding one): its texts are compared byte
// by byte.  Only the order of an index the import never walks by it
// depends on it; without one the check and every read of such a table fail.
void collationNeeded(void *, sqlite3 *handle, int, const char *name)
{
    sqlite3_create_collation(handle, name, SQLITE_UTF8, nullptr, compareBytes);
}

// Sets one connection option and reads it back. SQLite stores the resulting state in `now`; it
// starts at -1, which matches neither 0 nor 1, so an option that reports nothing counts as not
// set.
void configure(sqlite3 *handle, int option, int value, const QString &path)
{
    int now = -1;
    if (sqlite3_db_config(handle, option, value, &now) != SQLITE_OK || now != value)
        throw refusal(path, QStringLiteral("the connection could not be made safe: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

// A private folder's name: the prefix, the process that made it, a random part.
const QString folderPrefix = QStringLiteral("velko-untrusted-");

} // namespace

void UntrustedFile::removeLeftovers()
{
    removeLeftoverFolders(folderPrefix);
}

void UntrustedFile::removeLeftoverFolders(const QString &prefix)
{
    const QString temp = QDir::tempPath();
    const QByteArray encoded = QFile::encodeName(prefix);
    const std::string_view wanted(encoded.constData(), size_t(encoded.size()));
    // Names are gathered first and folders removed afterwards, so the listing is not changed while
    // it is being walked. Some file systems report no entry type (DT_UNKNOWN); those names are
    // kept here and settled by the lstat() below.
    QStringList names;
    forEachName(temp, [&](std::string_view name, unsigned char type) {
        if (name.starts_with(wanted) && (type == DT_DIR || type == DT_UNKNOWN))
            names << QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
        return true;
    });
    for (const QString &name : std::as_const(names)) {
        bool ok = false;
        // From "velko-untrusted-4321-Ab12Cd" the prefix is cut off and the part before the next
        // dash, 4321, is the process. Zero and negative numbers must not reach kill(), where they
        // address process groups. This process's own folders are skipped because another open
        // object may be using one.
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == qint64(::getpid()))
            continue;
        // Another user's folder is not ours to judge, a link is no folder
        // of ours, and a live process keeps its own.
        const QString path = temp + QLatin1Char('/') + name;
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; EPERM means it runs under another user. If the number has since been reused,
        // the folder stays until a later sweep.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(path).removeRecursively();
    }
}

// The order matters: restrictions first, then `beforeCheck`, then the check, which is the first
// step here to go through the file's contents and may need the collations `beforeCheck` registers.
void UntrustedFile::makeSafe(sqlite3 *handle, const QString &path, int longestValue,
                            const std::function<void(sqlite3 *)> &beforeCheck)
{
    ConnectionSafety::hardenConnection(handle);
    configure(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, path);
    configure(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, path);
    configure(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, path);
    sqlite3_collation_needed(handle, nullptr, collationNeeded);
    // The limits last as long as the connection, so they also bind the program's own statements
    // run through it later: a query with more than 100 bound parameters or over 100,000 bytes of
    // SQL fails. A limit of 0 for attached databases makes ATTACH fail.
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, longestValue);
    sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 100'000);
    sqlite3_limit(handle, SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(handle, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(handle, SQLITE_LIMIT_COMPOUND_SELECT, 10);
    sqlite3_limit(handle, SQLITE_LIMIT_VDBE_OP, 25'000);
    sqlite3_limit(handle, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    sqlite3_limit(handle, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    try {
        for (const char *pragma : {"PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0"}) {
            Engine::Statement set(handle, QString::fromLatin1(pragma));
            while (set.step() == SQLITE_ROW) {
            }
        }
    } catch (const Failure &failure) {
        throw refusal(path, failure.message());
    }
    if (beforeCheck)
        beforeCheck(handle);
    // The check's own words, whether it lists what it found or fails on it.
    QStringList problems;
    try {
        // Stops after five problems and gives one row for each; a file without any gives the
        // single row "ok".
        Engine::Statement check(handle, QStringLiteral("PRAGMA quick_check(5)"));
        while (check.step() == SQLITE_ROW)
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
    } catch (const Failure &failure) {
        // Replaces the rows gathered so far, so the refusal then carries only the failure's
        // message.
        problems = QStringList{failure.message()};
    }
    // Anything but exactly one "ok" refuses the file, an empty result included.
    if (problems != QStringList{QStringLiteral("ok")})
        throw refusal(path, QStringLiteral("the file is damaged: %1").arg(problems.join(QStringLiteral("; "))));
}

std::unique_ptr<UntrustedFile> UntrustedFile::open(const QString &path, const QString &openDatabase)
{
    if (path.isEmpty())
        throw Failure(QStringLiteral("No database file named."));
    // The source is read and judged before anything is created on disk, so a refused file leaves
    // no folder behind.
    const QByteArray bytes = readChecked(path, openDatabase);
    removeLeftovers();

    std::unique_ptr<UntrustedFile> file(new UntrustedFile);
    file->m_path = path;
    // removeLeftoverFolders() reads the process number back out of this name, so the two must
    // change together. QTemporaryDir replaces the X's with random characters.
    file->m_folder = std::make_unique<QTemporaryDir>(
        QDir::tempPath() + QLatin1Char('/') + folderPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!file->m_folder->isValid())
        throw refusal(path, QStringLiteral("no private copy could be made: %1").arg(file->m_folder->errorString()));
    const QString copyPath = file->m_folder->filePath(QStringLiteral("copy.db"));
    {
        // The inner scope closes the copy before SQLite opens it. NewOnly makes the open fail if
        // the name already exists.
        QFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
            throw refusal(path, QStringLiteral("no private copy could be made: %1").arg(copy.errorString()));
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Full encoding keeps a "?", "#" or "%" in the temporary path from being taken as part of the
    // URI's syntax. With immutable=1 SQLite takes no locks and looks for no changes, so nothing
    // may write to the copy while the handle is open.
    const QByteArray uri = (QUrl::fromLocalFile(copyPath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro&immutable=1"))
                               .toUtf8();
    // A failed open usually still yields a handle, which holds the message and is closed by the
    // destructor; it is null only when memory ran out.
    if (sqlite3_open_v2(uri.constData(), &file->m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        const QString message = file->m_handle ? QString::fromUtf8(sqlite3_errmsg(file->m_handle))
                                               : QStringLiteral("out of memory");
        throw refusal(path, message);
    }
    makeSafe(file->m_handle, path);
    return file;
}

UntrustedFile::~UntrustedFile()
{
    // Runs before the members are destroyed, so the connection is closed before m_folder removes
    // the copy. A null handle, left by an open that never got that far, is ignored.
    sqlite3_close_v2(m_handle);
}

void UntrustedFile::ReadRows(const QString &sql, const QVariantList &parameters,
                             const std::function<void(const RowReader &)> &visit)
{
    // A Failure thrown by `visit` is caught here as well and gains the file's path like one from
    // the statement.
    try {
        Engine::Statement stmt(m_handle, sql);
        stmt.bind(parameters);
        RowAccess::visitRows(stmt, visit);
    } catch (const Failure &failure) {
        throw refusal(m_path, failure.message());
    }
}

QStringList UntrustedFile::tables()
{
    QStringList names;
    // SQLite's own tables, such as sqlite_sequence, are listed too when the file has them.
    ReadRows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"), {},
             [&](const RowReader &row) { names << row.text(0); });
    return names;
}

QStringList UntrustedFile::columns(const QString &table)
{
    QStringList names;
    ReadRows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table},
             [&](const RowReader &row) { names << row.text(0).toLower(); });
    return names;
}
