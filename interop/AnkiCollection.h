#pragma once

#include <QString>
#include <chrono>
#include <memory>

struct sqlite3;

// A database file this program did not make (an Anki collection), opened as
// SQLite advises for untrusted files: read-only and immutable, defensive, its
// triggers and views never run, functions in its schema not trusted, cell
// sizes checked, no memory mapping, small limits on lengths and statements, and
// `PRAGMA quick_check` before any other query.  The case-folding collation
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
    // Every statement of the reading stops past this time (a crafted
    // schema can make an innocent query very long).
    std::chrono::steady_clock::time_point deadline;
};
std::unique_ptr<UntrustedCollection> openCollectionReadOnly(const QString &path, const QString &what);
