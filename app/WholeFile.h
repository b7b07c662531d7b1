#pragma once

#include <QByteArray>
#include <QString>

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
