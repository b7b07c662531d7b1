#pragma once

#include <QString>
#include <QVariant>

class Registry;
struct Platform;

namespace basPrograms {

// How many characters the "Database" setting holds.
constexpr int DatabasePathCapacity = 100;

// The database path (a QString), or the error code (a positive int) when the
// settings key cannot be opened.  Writes the default path on first use.
QVariant GetDatabase(Platform &platform, Registry &registry);

// Stores the database path; a key that cannot be opened writes nothing.
void SaveDatabasePath(Platform &platform, Registry &registry, const QString &path);

// True when the file exists and can be opened for reading; never fails.
bool FileExists(const QString &path);

// The current folder + separator + "vkVocabulary.mdb".
QString defaultDatabasePath();
// `folder` + a separator unless it ends with one + `fileName`.
QString joinFolder(const QString &folder, const QString &fileName);

} // namespace basPrograms
