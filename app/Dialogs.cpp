#include "app/Dialogs.h"

namespace {
// Files here are named with lower-case extensions: that is how the user
// reads a pattern, whatever case the program's own filter text uses.
QString asUsuallyWritten(const QString &pattern)
{
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? pattern : pattern.left(dot + 1) + pattern.mid(dot + 1).toLower();
}
} // namespace

QStringList qtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << asUsuallyWritten(p.trimmed());
        // A name may carry its patterns in brackets already ("Vocabulary
        // (vkVocabulary.MDB)"): they are shown once, as the dialog uses them.
        QString name = parts[i].trimmed();
        if (name.endsWith(QLatin1Char(')'))) {
            if (const qsizetype open = name.lastIndexOf(QLatin1Char('(')); open > 0)
                name = name.left(open).trimmed();
        }
        result << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}
