#include "interop/DelimitedText.h"

#include <QHash>
#include <array>
#include <QRegularExpression>

namespace {

const QChar candidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')};

// A leading "#name:value" line of a flash-card program's text export.
bool headerLine(QStringView line, QString *key, QString *value)
{
    static const QRegularExpression pattern(QStringLiteral("^#([A-Za-z][A-Za-z ]*):(.*)$"));
    const QRegularExpressionMatch m = pattern.match(line.toString());
    if (!m.hasMatch())
        return false;
    *key = m.captured(1).trimmed().toLower();
    *value = m.captured(2);
    return true;
}

QChar separatorNamed(const QString &value)
{
    static const QHash<QString, QChar> names{
        {QStringLiteral("tab"), QLatin1Char('\t')},       {QStringLiteral("comma"), QLatin1Char(',')},
        {QStringLiteral("semicolon"), QLatin1Char(';')},  {QStringLiteral("pipe"), QLatin1Char('|')},
        {QStringLiteral("space"), QLatin1Char(' ')},      {QStringLiteral("colon"), QLatin1Char(':')},
    };
    const QString name = value.trimmed().toLower();
    if (names.contains(name))
        return names.value(name);
    if (value.size() == 1)
        return value.at(0);
    if (value == QLatin1String("\\t"))
        return QLatin1Char('\t');
    return QChar();
}

// Splits off the leading header lines; returns the offset of the data.
qsizetype readHeaderLines(const QString &text, DelimitedDocument *doc, int *lines)
{
    qsizetype pos = 0;
    *lines = 0;
    while (pos < text.size() && text.at(pos) == QLatin1Char('#')) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(pos, end - pos);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString key, value;
        if (!headerLine(line, &key, &value))
            break;
        const auto column = [&value] {
            bool ok = false;
            const int n = value.trimmed().toInt(&ok);
            return ok && n > 0 ? n - 1 : -1;
        };
        if (key == QLatin1String("separator"))
            doc->separator = separatorNamed(value);
        else if (key == QLatin1String("html"))
            doc->html = value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        else if (key == QLatin1String("columns"))
            doc->columnNames = value.split(doc->separator.isNull() ? QLatin1Char('\t') : doc->separator);
        else if (key == QLatin1String("deck column"))
            doc->deckColumn = column();
        else if (key == QLatin1String("deck"))
            doc->deck = value.trimmed();
        else if (key.endsWith(QLatin1String(" column")) && column() >= 0)
            doc->ignoredColumns << column();
        pos = next;
        ++*lines;
    }
    return pos;
}

struct ReadRecords
{
    QVector<DelimitedRecord> records;
    qsizetype openQuoteAt = -1; // a quote that never closed, or -1
    int openQuoteLine = 0;
};

// The RFC 4180 reader; `maxRecords` < 0 reads all.  A quote at an offset in
// `letters` is read as a letter.  NUL characters are dropped: no word holds
// one.  Each character is looked at once, so a line of a million quotes
// costs what a line of a million letters does.
ReadRecords readRecords(QStringView text, QChar sep, int firstLine, int maxRecords, const QVector<qsizetype> &letters)
{
    ReadRecords out;
    QVector<DelimitedRecord> &records = out.records;
    DelimitedRecord record;
    QString field;
    bool blank = true;      // nothing but blanks in the field so far
    bool quoted = false;    // the field began with a quote
    bool inQuotes = false;  // inside the quotes now
    int line = firstLine;
    record.line = line;
    const QChar quote = QLatin1Char('"');

    const auto endField = [&] {
        record.cells << (quoted ? field : field.trimmed());
        field.clear();
        quoted = false;
        blank = true;
    };
    const auto endRecord = [&] {
        endField();
        bool empty = true;
        for (const QString &cell : std::as_const(record.cells))
            empty = empty && cell.isEmpty();
        if (!empty)
            records << record;
        record.cells.clear();
        record.line = line;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isNull())
            continue;
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < n && text[i + 1] == quote) {
                    field += quote;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord();
            if (maxRecords >= 0 && records.size() >= maxRecords)
                return out;
        } else if (c == quote && !quoted && blank && !letters.contains(i)) {
            // A quote opens a field only at its start (blanks before it aside).
            field.clear();
            quoted = true;
            inQuotes = true;
            out.openQuoteAt = i;
            out.openQuoteLine = line;
        } else {
            field += c;
            blank = blank && c.isSpace();
        }
    }
    if (!inQuotes) {
        out.openQuoteAt = -1;
        out.openQuoteLine = 0;
    }
    if (!field.isEmpty() || quoted || !record.cells.isEmpty())
        endRecord();
    return out;
}

} // namespace

QChar detectSeparator(const QString &text)
{
    // Counts per line of the first lines, quoted text left out.
    QVector<std::array<int, 3>> counts;
    std::array<int, 3> line{0, 0, 0};
    bool inQuotes = false;
    bool blank = true;
    for (qsizetype i = 0; i < text.size() && counts.size() < 20; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (!blank)
                counts << line;
            line = {0, 0, 0};
            blank = true;
            continue;
        } else if (!inQuotes) {
            for (int k = 0; k < 3; ++k) {
                if (c == candidates[k])
                    ++line[k];
            }
        }
        if (!c.isSpace())
            blank = false;
    }
    if (!blank && counts.size() < 20)
        counts << line;

    // Present on every line beats present on some; the same number on every
    // line beats varying numbers; among equals the earlier candidate wins.
    QChar best = candidates[0];
    int bestScore = 0;
    for (int k = 0; k < 3; ++k) {
        int linesWith = 0;
        bool same = true;
        for (const auto &row : std::as_const(counts)) {
            linesWith += row[k] > 0;
            same = same && row[k] == counts.first()[k];
        }
        if (linesWith == 0)
            continue;
        const int score = 1 + (linesWith == counts.size() ? 4 : 0) + (same ? 2 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = candidates[k];
        }
    }
    return best;
}

DelimitedDocument parseDelimited(const QString &text, QChar separator)
{
    DelimitedDocument doc;
    int headerLines = 0;
    const qsizetype start = readHeaderLines(text, &doc, &headerLines);
    const QString data = text.mid(start);
    if (!separator.isNull())
        doc.separator = separator;
    else if (doc.separator.isNull())
        doc.separator = detectSeparator(data);
    // "#columns:" came before "#separator:" perhaps: split it again.
    if (doc.columnNames.size() == 1 && doc.columnNames.first().contains(doc.separator))
        doc.columnNames = doc.columnNames.first().split(doc.separator);
    for (QString &name : doc.columnNames)
        name = name.trimmed();
    // A quote that never closes would take the rest of the file into one
    // word: it is read again as a letter, and the line it is on reported.
    // Read so, its following quotes come in pairs and each pair closes, so
    // a second reading is the last.
    QVector<qsizetype> letters;
    for (;;) {
        ReadRecords read = readRecords(data, doc.separator, headerLines + 1, -1, letters);
        if (read.openQuoteAt < 0 || letters.size() >= 8) {
            doc.records = std::move(read.records);
            break;
        }
        if (doc.openQuoteLine == 0)
            doc.openQuoteLine = read.openQuoteLine;
        letters << read.openQuoteAt;
    }
    if (doc.html) {
        for (DelimitedRecord &record : doc.records) {
            for (QString &cell : record.cells)
                cell = plainFromHtml(cell);
        }
    }
    return doc;
}

QString plainFromHtml(const QString &html)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression reference(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|[A-Za-z]+);"));
    QString text = html;
    text.replace(br, QStringLiteral("\n"));
    text.remove(tag);
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")},
                                               {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x'));
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t ucs4 = code;
                replacement = QString::fromUcs4(&ucs4, 1);
            }
        } else if (named.contains(name)) {
            replacement = named.value(name);
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out.trimmed();
}
