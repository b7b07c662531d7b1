#pragma once

#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// A field as the word tests compare it: Null shows as "<null>".
inline QString shown(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

// A category's words as stored, in ID order: "english|article|foreign".
inline QStringList storedWords(Database &db, qint32 category)
{
    QStringList out;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT WordEnglish, Article, WordForeign FROM Words WHERE Category = %1 ORDER BY ID")
            .arg(category),
        Db::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        out << shown(rs->Field(QStringLiteral("WordEnglish"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("Article"))) + QLatin1Char('|') +
                   shown(rs->Field(QStringLiteral("WordForeign")));
    }
    return out;
}
