#pragma once

#include <QString>
#include <memory>

struct sqlite3;

// A database file this program did not make (an Anki collection), opened as
// every file from elsewhere is (db/UntrustedFile: read-only and immutable,
// defensive, its triggers and views never run, functions in its schema not
// trusted, cell sizes checked, no memory mapping, small limits on lengths, a
// bound on every statement's steps, and `PRAGMA quick_check` before any
// other query).  The case-folding collation
// `unicase`, which the current Anki schema names, is there before the check.
// `path` must be a private copy: the file is read as it stands, no journal or
// WAL beside it is looked at.  Throws Failure with SQLite's message, or the
// check's own, prefixed by `what` (the collection's name in the package).
struct UntrustedCollection
{
    UntrustedCollection() = default;
    ~UntrustedCollection();
    UntrustedCollection(const UntrustedCollection &) = delete;
    UntrustedCollection &operator=(const UntrustedCollection &) = delete;
    sqlite3 *db = nullptr;
};
std::unique_ptr<UntrustedCollection> openCollectionReadOnly(const QString &path, const QString &what);
