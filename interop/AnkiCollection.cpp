#include "interop/AnkiCollection.h"

#include "app/Failure.h"
#include "db/UntrustedFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <sqlite3.h>

namespace {

// Letter case aside, as Anki's own collation compares deck and note type names.
int unicaseCompare(void *, int leftLength, const void *left, int rightLength, const void *right)
{
    const QString a = QString::fromUtf8(static_cast<const char *>(left), leftLength);
    const QString b = QString::fromUtf8(static_cast<const char *>(right), rightLength);
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

UntrustedCollection::~UntrustedCollection()
{
    sqlite3_close_v2(db);
}

std::unique_ptr<UntrustedCollection> openCollectionReadOnly(const QString &path, const QString &what)
{
    const auto fail = [&what](const QString &message) { return Failure(QStringLiteral("%1: %2").arg(what, message)); };
    // immutable: no lock, no journal, no WAL file is looked for or made.
    QUrl url = QUrl::fromLocalFile(QDir(path).absolutePath());
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    auto collection = std::make_unique<UntrustedCollection>();
    collection->db = raw;
    if (opened != SQLITE_OK)
        throw fail(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened)));
    // The settings every file from elsewhere is read with, and its check; the
    // collation the current schema's tables name is known before the check,
    // or it fails on them.  A field of a card is text of a few kilobytes; 16 MB
    // is far beyond any.
    UntrustedFile::makeSafe(raw, what, 16 * 1024 * 1024, [&](sqlite3 *handle) {
        if (sqlite3_create_collation_v2(handle, "unicase", SQLITE_UTF8, nullptr, unicaseCompare, nullptr) != SQLITE_OK)
            throw fail(QString::fromUtf8(sqlite3_errmsg(handle)));
    });
    return collection;
}
