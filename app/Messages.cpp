/*
 * Looks up numbered texts in a table built into the program and fills in their parameters. The
 * table is parsed on the first lookup and kept for the life of the process. ResStrings takes the
 * raw text from messageText, passes it through ReplaceParameter once per parameter, and turns a
 * Failure on the way into a box and a fixed text.
 */
#include "app/Messages.h"

#include "app/Dialogs.h"
#include "app/Failure.h"

#include <QFile>
#include <QHash>
#include <limits>

// The table is compiled into a static library, whose resource object nothing
// names: without this call the linker drops it and every text is missing.
static void initMessageTable()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stays at global scope
    // and loadTable calls it with a leading "::".
    Q_INIT_RESOURCE(messages);
}

namespace basPrograms {

namespace {

QString unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash that ends the text has nothing to escape and is kept as it is; before any
        // character but n or t it just disappears, so a doubled one gives one.
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar n = raw[++i];
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

QHash<int, QString> loadTable()
{
    QHash<int, QString> table;
    ::initMessageTable();
    QFile file(QStringLiteral(":/velko/messages.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString all = QString::fromUtf8(file.readAll());
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Drops lines with no tab (-1) and lines with nothing before it (0).
        if (tab <= 0)
            continue;
        bool ok = false;
        const int number = line.left(tab).toInt(&ok);
        if (ok)
            table.insert(number, unescape(QStringView(line).mid(tab + 1)));
    }
    return table;
}

const QHash<int, QString> &table()
{
    static const QHash<int, QString> t = loadTable();
    return t;
}

QString parameterText(const QVariant &value)
{
    // Null is tested first because a null string would pass the conversion test below and come out
    // as empty text.
    if (!value.isValid() || value.isNull())
        throw Failure(QStringLiteral("Invalid use of Null"));
    if (!value.canConvert<QString>())
        throw Failure(QStringLiteral("Type mismatch"));
    return value.toString();
}

} // namespace

QString messageText(int number)
{
    return table().value(number);
}

QString ReplaceParameter(const QString &text, const QString &value, qint16 number)
{
    const QString placeholder = QLatin1Char('%') + QString::number(number);
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseSensitive);
    // A parameter the text has no placeholder for is left out silently.
    if (at < 0)
        return text;
    return text.left(at) + value + text.mid(at + placeholder.size());
}

QString ResStrings(Dialogs &dialogs, qint32 number, const QVariantList &parameters)
{
    try {
        if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
            throw Failure(QStringLiteral("Overflow"));
        QString text = messageText(number);
        // A number missing from the table gives a null string, which is how it is told apart here.
        if (text.isNull())
            throw Failure(QStringLiteral("Resource with identifier '%1' not found").arg(number));
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            if (i + 1 > std::numeric_limits<qint16>::max())
                break; // no placeholder can name it
            text = ReplaceParameter(text, parameterText(parameters[i]), qint16(i + 1));
        }
        return text;
    } catch (const Failure &failure) {
        // The failure's own words are shown directly, not looked up in the table, so a missing
        // table cannot lead back into this function.
        dialogs.msgBox(failure.message(), MsgBox::OKOnly | MsgBox::Critical,
                       QStringLiteral("basPrograms: ResStrings"));
        return QStringLiteral("(Error)");
    }
}

} // namespace basPrograms
