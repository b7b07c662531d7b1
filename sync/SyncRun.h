#pragma once

#include <QString>
#include <QStringList>

class Database;
class Registry;

// One sync: every other computer's snapshot in `<folder>/velko-sync/` is
// merged (sync/SyncMerge.h), then this computer's own snapshot is written
// there, `<computer id>.vksync`, the only file this computer ever writes in
// the folder.  Other computers' files, their sync tools' conflict copies
// ("*.sync-conflict-*.vksync", "... (conflicted copy ...).vksync") and stale
// ones are all merged: merging is idempotent, so an old copy brings nothing
// twice.
namespace Sync {

struct Identity
{
    QString id;   // 32 hex digits, random, kept in the settings
    QString name; // what the learner calls this computer
};

// The settings: SyncFolder, SyncComputerId, SyncComputerName.  The id is
// made (and stored) the first time it is asked for; the name defaults to
// the host's.
Identity identity(Registry &registry);
void setName(Registry &registry, const QString &name);
// A fresh id for this computer, stored: after another computer was found
// using this one's (a cloned disk).
Identity renewId(Registry &registry);
QString folder(Registry &registry);
void setFolder(Registry &registry, const QString &folder);
// The synced folder around the database the learner was last warned about.
QString warnedAbout(Registry &registry);
void setWarnedAbout(Registry &registry, const QString &folder);

struct Outcome
{
    QString summary;          // one line for the status bar or the command line
    QStringList problems;     // one line each: a snapshot refused, the own one not written
    bool sameId = false;      // another computer writes under this computer's id: ask for a new one
    int words = 0, answers = 0; // what the merges brought, in all
    bool wrote = false;       // this computer's snapshot was written
};

// Throws a Failure when the folder itself is unusable (none chosen, not
// there, not a folder, velko-sync cannot be made); a snapshot that cannot be
// merged or written is a problem of the outcome and the others go on.
Outcome run(Database &db, const QString &folder, const Identity &me);

// `<folder>/velko-sync/<id>.vksync`, written with VACUUM INTO under a
// temporary name in the same folder and renamed into place: a sync tool
// never sees a half-written snapshot, and when writing fails (a full disk)
// the one before stays whole.  Throws a Failure saying why.
QString writeSnapshot(Database &db, const QString &folder, const QString &computerId);

// Where the live database sits inside a folder a sync tool keeps (a
// Syncthing folder, a Nextcloud or Dropbox one): that folder, or empty.
// Such tools copy a database file without its journal and corrupt it.
QString syncedFolderAround(const QString &databasePath);

} // namespace Sync
