/*
 * Turns SQLite's errors, column names and column values into the Qt types and Failure exceptions
 * the code in db/ works with. A failed prepare or step goes through engineFailure, which takes its
 * text from engineMessage. RowReader looks names up with columnNamed in the list columnNames
 * built, and variantOf converts what RowAccess::read fetched.
 */
#include "db/Engine.h"

#include "db/ConnectionSafety.h"

#include <QRegularExpression>

#include <limits>

namespace Engine {

QString engineMessage(sqlite3 *handle)
{
    // SQLite's own word for it would be "interrupted".
    const QString overrun = ConnectionSafety::overrunMessage(handle);
    if (!overrun.isEmpty())
        return overrun;
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

Failure engineFailure(sqlite3 *handle)
{
    // The text is taken first, because a later call on the connection may replace SQLite's last
    // error.
    Failure failure(engineMessage(handle));
    sqlite3_db_release_memory(handle);
    return failure;
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isTableName(const QString &source)
{
    static const QRegularExpression identifier(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*$"));
    return identifier.match(source).hasMatch();
}

bool rowsAreTableRows(const QString &sql)
{
    // The words match anywhere, so a SELECT with 'group' inside a text literal also gives false.
    static const QRegularExpression folding(QStringLiteral("\\b(DISTINCT|GROUP|UNION|INTERSECT|EXCEPT)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !folding.match(sql).hasMatch();
}

QString nameOf(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

int columnNamed(const QStringList &names, const QString &name)
{
    // Texts equal but for case have equal lengths.
    for (int c = 0; c < names.size(); ++c) {
        if (names.at(c).size() == name.size() && names.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    // Reached only when no full name matched: with Words1.WordEnglish and WordEnglish both
    // present, wordenglish gives column 1, not 0.
    if (!name.contains(QLatin1Char('.'))) {
        const QString suffix = QLatin1Char('.') + name;
        for (int c = 0; c < names.size(); ++c) {
            if (names.at(c).endsWith(suffix, Qt::CaseInsensitive))
                return c;
        }
    }
    throw Failure(QStringLiteral("Item not found in this collection."));
}

QStringList columnNames(sqlite3_stmt *stmt)
{
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        names << nameOf(sqlite3_column_name(stmt, c));
    return names;
}

QVariant variantOf(const ColumnValue &value)
{
    switch (value.kind) {
    case SQLITE_INTEGER:
        // 2147483647 still comes back as an int, 2147483648 as a qlonglong.
        if (value.integer >= std::numeric_limits<int>::min() && value.integer <= std::numeric_limits<int>::max())
            return QVariant(int(value.integer));
        return QVariant(qlonglong(value.integer));
    case SQLITE_FLOAT:
        return QVariant(value.real);
    case SQLITE_TEXT:
        // The bytes are copied, so the QVariant outlives the statement's row.
        return QVariant(QString::fromUtf8(value.data, value.size));
    case SQLITE_BLOB:
        return QVariant(QByteArray(value.data, value.size));
    default:
        return QVariant();
    }
}

} // namespace Engine
