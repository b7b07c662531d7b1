#pragma once

#include <QString>
#include <QVariant>

class Dialogs;
class Registry;
struct Platform;

namespace basPrograms {

// How many characters the "Database" setting holds.
constexpr int DatabasePathCapacity = 100;
// The length of a path as the setting counts it: every letter, whatever its
// script, is one character.
qsizetype databasePathLength(const QString &path);

// The database path (a QString), or the error code (a positive int) when the
// settings key cannot be opened.  Writes the default path on first use.
QVariant GetDatabase(Platform &platform, Registry &registry);

// Stores the database path; a key that cannot be opened writes nothing, and
// so does a path longer than the setting holds: it is never stored cut short.
void SaveDatabasePath(Platform &platform, Registry &registry, const QString &path);

// True when the file exists and can be opened for reading; never fails.
bool FileExists(const QString &path);

// Copies the template `from` to the new database `to`, which must not exist
// yet.  False when it cannot be done; nothing is left behind then, not even a
// part of the copy.  Never fails.
bool CopyTemplate(const QString &from, const QString &to);

// The line that follows text 29 when the settings key cannot be opened with
// `errorCode`: which settings file it is, and that it was left as it was.
QString settingsFileNote(Dialogs &dialogs, const Registry &registry, int errorCode);

// The current folder + separator + "vkVocabulary.mdb".
QString defaultDatabasePath();
// `folder` + a separator unless it ends with one + `fileName`.
QString joinFolder(const QString &folder, const QString &fileName);

} // namespace basPrograms

// Lets the user choose another database file, starting from `pathBoxText`
// (the text of the options tab's path box), and stores the choice.  A path
// longer than the setting holds is refused with a message and the box text
// stays as it was.  With
// `vintAskRestart` -1 the user is then asked whether to end the program:
// true means Yes, and the caller ends the program as Category > Exit does.
bool BrowseForDatabase(Platform &platform, Registry &registry, QString &pathBoxText, qint16 vintAskRestart);
