#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

// Why `path` must not be replaced by a file of this program, or an empty
// string when it may.  Refused: anything there that is not a plain file (a
// folder, a pipe, a device, a socket: replacing it breaks whatever uses it),
// and `openDatabase` or a file SQLite keeps beside it, however reached (a
// link, a second name).  A new name is fine.
QString unfitTarget(const QString &path, const QString &openDatabase = QString());

// Makes `path` hold exactly `bytes`.  The bytes go to a temporary file beside
// it, which takes the old file's place only once every byte is on the disk;
// on any failure (a full disk, no room for the temporary file, a place that
// cannot be written) the old file, or its absence, stays as it was.  Every
// writer of the program goes through here, so each says the same things.
// Returns an empty string on success, else why in plain words: unfitTarget()'s
// reason, or the file system's ("No space left on device").
QString writeWholeFile(const QString &path, const QByteArray &bytes, const QString &openDatabase = QString());

// The two calls that put the bytes on the disk, as write(2) and fsync(2)
// make them: a short count, -1 with errno.  Tests hand in their own to fail
// where disks fail; a write that stops short or a sync that fails is never
// taken for a file written whole.
struct DiskCalls
{
    std::function<ssize_t(int fd, const char *data, size_t size)> write;
    std::function<int(int fd)> sync;
};
QString writeWholeFile(const QString &path, const QByteArray &bytes, const QString &openDatabase,
                       const DiskCalls &disk);
