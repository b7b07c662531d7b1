#pragma once

#include <QString>

// Where an installed program finds what it ships and where it keeps the
// user's words.  In a build tree the template and the read-me lie beside the
// program; an installed program keeps them in <prefix>/share/velko-vocabulary
// and its binary in <prefix>/bin, so the shared folder is found from the
// program's own folder whatever the prefix.
namespace InstalledFiles {

// <programFolder>/../share/velko-vocabulary when it exists, else empty.
QString sharedFolder(const QString &programFolder);

// The file `name` beside the program when it is there, else the installed
// copy in the shared folder when that is there, else the path beside the
// program (so a message about a missing file names the usual place).
QString programFile(const QString &programFolder, const QString &name);

// The database and its template are looked up in the current folder.  An
// installed program started from the desktop menu starts in the home folder,
// which holds neither: it then works in `<dataHome>/velko-VOCABULARY`,
// placing the template there once, as the run script does for a build.  A
// program in a build tree, or a current folder that holds a database or a
// template, keeps the current folder.  Returns the folder to work in, or an
// empty string to stay where it is.
QString userDataFolder(const QString &programFolder, const QString &currentFolder, const QString &dataHome);

// userDataFolder for this process, made current.  Never fails: whatever goes
// wrong leaves the current folder as it was, and the start-up goes on as usual.
void enterUserDataFolder();

} // namespace InstalledFiles
