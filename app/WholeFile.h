#pragma once

#include <QByteArray>
#include <QString>

// Makes `path` hold exactly `bytes`.  The bytes go to a temporary file beside
// it, which takes the old file's place only once every byte is on the disk;
// on any failure (a full disk, a folder or a pipe by that name, no room for
// the temporary file) the old file, or its absence, stays as it was.
// Returns an empty string on success, else the file system's message.
QString writeWholeFile(const QString &path, const QByteArray &bytes);
