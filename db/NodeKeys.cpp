#include "db/NodeKeys.h"

namespace NodeKeys {

QString make(QChar kind, qint64 id)
{
    const QString number = QString::number(id);
    return id < 0 ? QString(kind) + number : QString(kind) + QLatin1Char(' ') + number;
}

QChar kind(const QString &key)
{
    return key.isEmpty() ? QChar() : key.front();
}

QString idText(const QString &key)
{
    return key.mid(1);
}

qint64 id(const QString &key)
{
    // Reads as far as the text makes a number, as the old Val() did.
    const QString rest = idText(key).trimmed();
    qsizetype end = 0;
    if (end < rest.size() && (rest[end] == QLatin1Char('-') || rest[end] == QLatin1Char('+')))
        ++end;
    while (end < rest.size() && rest[end].isDigit() && rest[end].unicode() < 128)
        ++end;
    bool ok = false;
    const qint64 value = rest.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace NodeKeys
