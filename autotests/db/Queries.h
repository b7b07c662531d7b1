#pragma once

// What the database tests ask of a file, shared by the tests of this folder.

#include "app/Failure.h"
#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

// The message of the Failure `statement` throws; empty when it throws none.
inline QString failureOf(const std::function<void()> &statement)
{
    try {
        statement();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QString();
}

// One field of every record, from the first.
inline QStringList column(Recordset &rs, const QString &field)
{
    QStringList values;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
        values << rs.Field(field).toString();
    return values;
}

inline QStringList column(Database &db, const QString &sql, const QString &field)
{
    auto rs = db.OpenRecordset(sql, Db::dbOpenSnapshot);
    return column(*rs, field);
}
