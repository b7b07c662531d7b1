#pragma once

// The names in a folder, read by hand: the temporary folder, or a folder
// above the database, can hold thousands, and QDir's name filters match
// each against a pattern and make a file information of it.

#include <QFile>
#include <QString>

#include <dirent.h>
#include <string_view>

// Calls visit(name, type) for each entry of `folder`, `type` as the listing
// gives it (DT_DIR, DT_REG, ... or DT_UNKNOWN where the file system does not
// say), until visit returns false.  A folder that cannot be read has none.
template <typename Visit>
void forEachName(const QString &folder, Visit &&visit)
{
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        if (!visit(std::string_view(entry->d_name), entry->d_type))
            break;
    }
    ::closedir(listing);
}
