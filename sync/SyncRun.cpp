/*
 * Syncs the open database with a folder that several computers share, and keeps the settings this
 * needs. run() checks the folder, has SyncSchema::ensure() prepare the sync tables, merges the
 * snapshots it finds and writes this computer's own one last, so that it already carries what the
 * merges brought in. The caller passes in the Identity from identity(); when the outcome reports
 * sameId, no snapshot was written, and renewId() gives the id to run again with.
 * syncedFolderAround() stands apart: it looks at the path of a database, not at the sync folder.
 */
#include "sync/SyncRun.h"

#include "sync/SyncMerge.h"
#include "sync/SyncSchema.h"

#include "app/Failure.h"
#include "app/FolderNames.h"
#include "db/Database.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Sync {

namespace {

const QString subFolder = QStringLiteral("velko-sync");
// The file filter in run() and the target name in writeSnapshot() both use this suffix: with
// another one, snapshots already lying in the folder would no longer be found.
const QString suffix = QStringLiteral(".vksync");

// Returns an empty string when the key cannot be opened, the value cannot be read or it is not
// REG_SZ, so callers have a single "not set" case to handle.
QString readText(Registry &registry, const QString &name)
{
    Registry::Key key = 0;
    if (registry.OpenKeyEx(settingsKey(), &key) != Reg::ERROR_SUCCESS)
        return QString();
    QByteArray buffer(4096, '\0');
    quint32 size = quint32(buffer.size());
    quint32 type = 0;
    const long result = registry.QueryValueEx(key, name, &type, buffer.data(), &size);
    registry.CloseKey(key);
    if (result != Reg::ERROR_SUCCESS || type != Reg::REG_SZ)
        return QString();
    // The text may be stored with or without a closing NUL: "ab" in 2 bytes and "ab" plus NUL in 3
    // bytes both read as ab.
    QByteArray bytes = buffer.left(size);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

void writeText(Registry &registry, const QString &name, const QString &value)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    if (registry.CreateKeyEx(settingsKey(), &key, &disposition) != Reg::ERROR_SUCCESS)
        throw Failure(QStringLiteral("The settings cannot be written: %1").arg(registry.filePath()));
    // The size passed on counts the UTF-8 bytes without a closing NUL, which readText() accepts.
    const QByteArray utf8 = value.toUtf8();
    const long result = registry.SetValueEx(key, name, Reg::REG_SZ, utf8.constData(), quint32(utf8.size()));
    registry.CloseKey(key);
    if (result != Reg::ERROR_SUCCESS)
        throw Failure(QStringLiteral("The settings cannot be written: %1").arg(registry.filePath()));
}

// The id becomes part of a file name, which 32 lower-case hex digits fit without escaping. An
// unset id is empty and fails here too, which makes identity() create one.
bool isComputerId(const QString &id)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(id).hasMatch();
}

// Without a clock row the result is empty and *last keeps the caller's value, so the caller has to
// initialise it.
QString ourOrigin(Database &db, qint64 *last)
{
    QString origin;
    db.ReadRows(QStringLiteral("SELECT Origin, Last FROM SyncClock"), [&](const RowReader &row) {
        origin = row.text(0);
        *last = row.integer(1);
    });
    return origin;
}

} // namespace

Identity identity(Registry &registry)
{
    Identity me{readText(registry, QStringLiteral("SyncComputerId")), readText(registry, QStringLiteral("SyncComputerName"))};
    // An id of the wrong form is replaced just like a missing one, and stored at once, so that the
    // next call returns the same id.
    if (!isComputerId(me.id)) {
        me.id = SyncSchema::newComputerId();
        writeText(registry, QStringLiteral("SyncComputerId"), me.id);
    }
    // The host name is filled in but not stored, so it follows a renamed host until setName()
    // stores a name. Storing a blank name brings this default back.
    if (me.name.trimmed().isEmpty())
        me.name = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("computer") : QSysInfo::machineHostName();
    return me;
}

void setName(Registry &registry, const QString &name)
{
    writeText(registry, QStringLiteral("SyncComputerName"), name.trimmed());
}

Identity renewId(Registry &registry)
{
    writeText(registry, QStringLiteral("SyncComputerId"), SyncSchema::newComputerId());
    // Reading back through identity() returns the new id together with the name, which stays as it
    // was.
    return identity(registry);
}

QString folder(Registry &registry)
{
    return readText(registry, QStringLiteral("SyncFolder"));
}

void setFolder(Registry &registry, const QString &folder)
{
    writeText(registry, QStringLiteral("SyncFolder"), folder);
}

QString warnedAbout(Registry &registry)
{
    return readText(registry, QStringLiteral("SyncWarnedFolder"));
}

void setWarnedAbout(Registry &registry, const QString &folder)
{
    writeText(registry, QStringLiteral("SyncWarnedFolder"), folder);
}

// The database must not be inside a transaction here, since SQLite refuses VACUUM then. Whichever
// step fails, the temporary file is removed and the target is left alone until the rename.
QString writeSnapshot(Database &db, const QString &folder, const QString &computerId)
{
    const QDir dir(QDir(folder).filePath(subFolder));
    const QString target = dir.filePath(computerId + suffix);
    // Not a *.vksync name: no other computer takes it for a snapshot.
    const QString temporary = dir.filePath(QStringLiteral(".") + computerId + QStringLiteral(".vksync-new"));
    if (!QFileInfo(folder).isDir() || !QDir().mkpath(dir.path()))
        throw Failure(QStringLiteral("This computer's snapshot could not be written: %1 is not a folder that can be written.")
                          .arg(QDir::toNativeSeparators(dir.path())));
    // VACUUM INTO refuses a file that already has content, so a leftover of an interrupted run has
    // to go first.
    QFile::remove(temporary);
    try {
        db.Execute(QStringLiteral("VACUUM INTO ?"), Db::dbFailOnError, {temporary});
    } catch (const Failure &failure) {
        QFile::remove(temporary);
        throw Failure(QStringLiteral("This computer's snapshot could not be written to %1: %2")
                          .arg(QDir::toNativeSeparators(dir.path()), failure.message()));
    }
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    // The data is flushed to disk before the rename. Otherwise a crash could leave the final name
    // pointing to a file whose content was never written.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Saved before close(), which may overwrite errno.
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    // std::rename() replaces an existing target in one step, while QFile::rename() would refuse
    // because the previous snapshot is there. When the flush failed, the rename is not even tried.
    if (!synced || std::rename(from.constData(), to.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(synced ? errno : syncError));
        QFile::remove(temporary);
        throw Failure(QStringLiteral("This computer's snapshot could not be written to %1: %2")
                          .arg(QDir::toNativeSeparators(dir.path()), why));
    }
    return target;
}

Outcome run(Database &db, const QString &folder, const Identity &me)
{
    if (folder.trimmed().isEmpty())
        throw Failure(QStringLiteral("No sync folder is chosen: choose one in Sync > Sync options, or give it after --sync."));
    const QFileInfo root(folder);
    if (!root.exists())
        throw Failure(QStringLiteral("The sync folder %1 is not there.").arg(QDir::toNativeSeparators(folder)));
    if (!root.isDir())
        throw Failure(QStringLiteral("The sync folder %1 is not a folder.").arg(QDir::toNativeSeparators(folder)));
    const QString sub = QDir(folder).filePath(subFolder);
    if (QFileInfo(sub).exists() && !QFileInfo(sub).isDir())
        throw Failure(QStringLiteral("%1 is a file where the sync folder keeps its snapshots.").arg(QDir::toNativeSeparators(sub)));
    if (!QDir().mkpath(sub))
        throw Failure(QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(sub)));

    SyncSchema::ensure(db, me.id, me.name);
    // Read after ensure(), which creates the clock row if needed, and before the loop, so the own
    // snapshot is measured against the clock as it stood before any merge.
    qint64 ourLast = 0;
    const QString origin = ourOrigin(db, &ourLast);

    Outcome outcome;
    QStringList names;
    // QDir::System also lists broken links and special files, so a snapshot name of that kind
    // reaches the merge instead of being passed over silently. Sorting by name fixes the merge
    // order.
    const QStringList files =
        QDir(sub).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &file : files) {
        const QString path = QDir(sub).filePath(file);
        try {
            if (file == me.id + suffix) {
                // Ours, unless a computer with the same id wrote it since:
                // a clone of this file, or a change we never made.
                const SyncMerge::Result own = SyncMerge::peek(db, path);
                // With our clock at 1000, a snapshot of the same origin written at 990 holds
                // nothing new and is skipped. One written at 1005, or of another origin, sets
                // sameId and is then merged like the rest.
                if (own.origin == origin && own.clock <= ourLast)
                    continue;
                outcome.sameId = true;
            }
            const SyncMerge::Result merged = SyncMerge::merge(db, path);
            if (merged.computer == me.id && file != me.id + suffix && !file.startsWith(me.id + QLatin1Char('.')))
                outcome.sameId = true;
            // Several files can come from one computer, such as its snapshot and a conflict copy,
            // but its name is listed once.
            if (merged.computer != me.id && !merged.name.isEmpty() && !names.contains(merged.name))
                names << merged.name;
            outcome.words += merged.words;
            outcome.answers += merged.answers;
        } catch (const Failure &failure) {
            outcome.problems << failure.message();
        }
    }
    // Writing now would replace the file that the other computer keeps under the same id. What was
    // merged above stays merged.
    if (outcome.sameId) {
        outcome.problems << QStringLiteral("Another computer syncs under this computer's id (a copied disk?): "
                                           "this one needs a new id before it writes its snapshot.");
    } else {
        try {
            writeSnapshot(db, folder, me.id);
            outcome.wrote = true;
        } catch (const Failure &failure) {
            outcome.problems << failure.message();
        }
    }
    // One word and 12 answers from Laptop give "Synced with Laptop: 1 word, 12 answers". The first
    // problem, if there is one, follows in brackets; the full list stays in outcome.problems.
    if (names.isEmpty())
        outcome.summary = outcome.wrote ? QStringLiteral("Synced: no other computer's snapshot yet.")
                                        : QStringLiteral("Not synced.");
    else
        outcome.summary = QStringLiteral("Synced with %1: %2 %3, %4 %5")
                              .arg(names.join(QStringLiteral(", ")))
                              .arg(outcome.words)
                              .arg(outcome.words == 1 ? QStringLiteral("word") : QStringLiteral("words"))
                              .arg(outcome.answers)
                              .arg(outcome.answers == 1 ? QStringLiteral("answer") : QStringLiteral("answers"));
    if (!outcome.problems.isEmpty())
        outcome.summary += QStringLiteral(" (") + outcome.problems.first() + QStringLiteral(")");
    return outcome;
}

namespace {

bool holdsNextcloudJournal(const QString &folder)
{
    bool found = false;
    forEachName(folder, [&found](std::string_view name, unsigned char type) {
        // Nine is the length of ".sync_" and ".db" together. found is overwritten for each name,
        // so the walk has to end at the first match, which returning false asks for.
        found = name.size() >= 9 && name.starts_with(".sync_") && name.ends_with(".db") && type != DT_DIR;
        return !found;
    });
    return found;
}

} // namespace

// Climbs from the database's own folder up to the root and returns the nearest match:
// /home/u/Nextcloud/words/a.db gives /home/u/Nextcloud. The folder is listed only after the
// lookups of fixed names and the folder's own name have failed, as listing costs more.
QString syncedFolderAround(const QString &databasePath)
{
    QDir dir = QFileInfo(databasePath).absoluteDir();
    do {
        if (QFileInfo::exists(dir.filePath(QStringLiteral(".stfolder"))) || QFileInfo::exists(dir.filePath(QStringLiteral(".stignore")))
            || QFileInfo::exists(dir.filePath(QStringLiteral(".sync_journal.db")))
            || QFileInfo::exists(dir.filePath(QStringLiteral(".owncloudsync.log")))
            || QFileInfo::exists(dir.filePath(QStringLiteral(".dropbox"))))
            return dir.absolutePath();
        const QString name = dir.dirName();
        if (name == QLatin1String("Dropbox") || name == QLatin1String("Nextcloud") || name == QLatin1String("ownCloud"))
            return dir.absolutePath();
        // Nextcloud's client keeps a journal named .sync_<hash>.db in the folder's root.
        if (holdsNextcloudJournal(dir.absolutePath()))
            return dir.absolutePath();
    } while (dir.cdUp());
    return QString();
}

} // namespace Sync
