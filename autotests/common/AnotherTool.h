#pragma once

// What tests do to a file as another SQLite tool would, with none of the
// program's settings, collations or checks; and a count read back.

#include "db/Database.h"

#include <QString>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace anotherTool {

inline int compareBytes(void *, int a, const void *x, int b, const void *y)
{
    const int n = std::memcmp(x, y, size_t(std::min(a, b)));
    return n != 0 ? n : a - b;
}

// Runs `sql` (any number of statements) on the file.  Another tool may know
// collations the program does not: `collation` is one, a byte order.
inline void run(const QString &path, const QString &sql, const char *collation = nullptr)
{
    sqlite3 *tool = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &tool, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    if (collation)
        sqlite3_create_collation(tool, collation, SQLITE_UTF8, nullptr, compareBytes);
    char *error = nullptr;
    const int rc = sqlite3_exec(tool, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(tool);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// The one number `sql` reads; -1 when it reads no row.
inline qint64 countOf(Database &db, const QString &sql)
{
    qint64 n = -1;
    db.ReadRows(sql, [&](const RowReader &row) { n = row.integer(0); });
    return n;
}

} // namespace anotherTool
