#include "interop/AnkiCollection.h"

#include "app/Failure.h"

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

int stopWhenLate(void *collection)
{
    return std::chrono::steady_clock::now() > static_cast<UntrustedCollection *>(collection)->deadline ? 1 : 0;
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
    const auto config = [&](int option, int value) {
        int now = -1;
        if (sqlite3_db_config(raw, option, value, &now) != SQLITE_OK || now != value)
            throw fail(QStringLiteral("SQLite refused a safety setting (%1).").arg(option));
    };
    config(SQLITE_DBCONFIG_DEFENSIVE, 1);
    config(SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
    config(SQLITE_DBCONFIG_ENABLE_VIEW, 0);
    config(SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    config(SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);
    config(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
    // A field of a card is text of a few kilobytes; 16 MB is far beyond any.
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);
    sqlite3_limit(raw, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_limit(raw, SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(raw, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(raw, SQLITE_LIMIT_COMPOUND_SELECT, 10);
    sqlite3_limit(raw, SQLITE_LIMIT_VDBE_OP, 25000);
    sqlite3_limit(raw, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(raw, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50);
    sqlite3_limit(raw, SQLITE_LIMIT_VARIABLE_NUMBER, 10);
    sqlite3_limit(raw, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    collection->deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    sqlite3_progress_handler(raw, 10000, stopWhenLate, collection.get());
    if (sqlite3_create_collation_v2(raw, "unicase", SQLITE_UTF8, nullptr, unicaseCompare, nullptr) != SQLITE_OK)
        throw fail(QString::fromUtf8(sqlite3_errmsg(raw)));
    for (const char *pragma : {"PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0"}) {
        if (sqlite3_exec(raw, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw fail(QString::fromUtf8(sqlite3_errmsg(raw)));
    }
    // The check's first line is its verdict: "ok", or what is wrong.
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        throw fail(QString::fromUtf8(sqlite3_errmsg(raw)));
    const int stepped = sqlite3_step(check);
    QString verdict;
    if (stepped == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    else
        verdict = QString::fromUtf8(sqlite3_errmsg(raw));
    sqlite3_finalize(check);
    if (verdict != QLatin1String("ok"))
        throw fail(QStringLiteral("the collection is damaged: %1").arg(verdict));
    return collection;
}
