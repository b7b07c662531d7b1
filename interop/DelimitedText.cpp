#include "interop/DelimitedText.h"

#include <QHash>
#include <functional>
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

constexpr quint32 changedCellBit = 0x80000000u;

} // namespace

struct DelimitedReader
{
    DelimitedCells cells;
    qsizetype openQuoteAt = -1; // a quote that never closed, or -1
    int openQuoteLine = 0;

    void read(QStringView text, qsizetype base, QChar sep, int firstLine, const QVector<qsizetype> &letters);
    void changeCells(const std::function<QString(const QString &)> &change);
    void keep(QString text) { cells.m_text = std::move(text); }
};

// The RFC 4180 reader over `text` from `base`.  A quote at an offset (from
// `base`) in `letters` is read as a letter.  NUL characters are dropped: no
// word holds one.  Each character is looked at once, so a line of a million
// quotes costs what a line of a million letters does.  A cell that is a
// piece of the text as it stands is kept as its place, not copied.
void DelimitedReader::read(QStringView whole, qsizetype base, QChar sep, int firstLine, const QVector<qsizetype> &letters)
{
    const QStringView text = whole.sliced(base);
    QVector<DelimitedCells::Cell> &out = cells.m_cells;
    QString field;
    qsizetype fieldFirst = -1; // where the field's first character stands, or -1
    qsizetype fieldNext = -1;  // where the next one stands if the field is a piece of the text
    bool piece = true;         // the field is a piece of the text
    bool blank = true;      // nothing but blanks in the field so far
    bool quoted = false;    // the field began with a quote
    bool inQuotes = false;  // inside the quotes now
    int line = firstLine;
    int recordLine = line;
    qsizetype recordFirst = 0;
    const QChar quote = QLatin1Char('"');

    const auto append = [&](QChar c, qsizetype at) {
        if (fieldFirst < 0)
            fieldFirst = at;
        else if (at != fieldNext)
            piece = false;
        fieldNext = at + 1;
        field += c;
    };
    const auto clearField = [&] {
        field.clear();
        fieldFirst = -1;
        fieldNext = -1;
        piece = true;
    };
    const auto endField = [&] {
        DelimitedCells::Cell cell;
        if (!field.isEmpty()) {
            if (piece) {
                QStringView view = text.sliced(fieldFirst, field.size());
                if (!quoted)
                    view = view.trimmed();
                cell.start = quint32(view.data() - whole.data());
                cell.size = quint32(view.size());
            } else {
                const QString value = quoted ? field : field.trimmed();
                cell.start = quint32(cells.m_changed.size()) | changedCellBit;
                cell.size = quint32(value.size());
                cells.m_changed += value;
            }
        }
        out << cell;
        clearField();
        quoted = false;
        blank = true;
    };
    const auto endRecord = [&] {
        endField();
        bool empty = true;
        for (qsizetype k = recordFirst; k < out.size() && empty; ++k)
            empty = out.at(k).size == 0;
        if (empty)
            out.resize(recordFirst);
        else
            cells.m_rows << DelimitedCells::Row{recordLine, quint32(recordFirst)};
        recordFirst = out.size();
        recordLine = line;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isNull())
            continue;
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < n && text[i + 1] == quote) {
                    append(quote, i);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                append(c, i);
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
        } else if (c == quote && !quoted && blank && !letters.contains(i)) {
            // A quote opens a field only at its start (blanks before it aside).
            clearField();
            quoted = true;
            inQuotes = true;
            openQuoteAt = i;
            openQuoteLine = line;
        } else {
            append(c, i);
            blank = blank && c.isSpace();
        }
    }
    if (!inQuotes) {
        openQuoteAt = -1;
        openQuoteLine = 0;
    }
    if (!field.isEmpty() || quoted || out.size() > recordFirst)
        endRecord();
}

// Each cell through `change`; a cell it changes moves to the changed buffer.
void DelimitedReader::changeCells(const std::function<QString(const QString &)> &change)
{
    for (qsizetype r = 0; r < cells.size(); ++r) {
        for (qsizetype k = cells.m_rows.at(r).first; k < cells.end(r); ++k) {
            const QString before = cells.cell(r, k - cells.m_rows.at(r).first).toString();
            const QString after = change(before);
            if (after == before)
                continue;
            DelimitedCells::Cell &cell = cells.m_cells[k];
            cell.start = quint32(cells.m_changed.size()) | changedCellBit;
            cell.size = quint32(after.size());
            cells.m_changed += after;
        }
    }
}

QStringView DelimitedCells::cell(qsizetype row, qsizetype column) const
{
    const Cell &cell = m_cells.at(m_rows.at(row).first + column);
    if (cell.size == 0)
        return {};
    if (cell.start & changedCellBit)
        return QStringView(m_changed).sliced(cell.start & ~changedCellBit, cell.size);
    return QStringView(m_text).sliced(cell.start, cell.size);
}

QStringList DelimitedCells::cells(qsizetype row) const
{
    QStringList out;
    const qsizetype count = cellCount(row);
    out.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        out << cell(row, c).toString();
    return out;
}

namespace {

} // namespace

QChar detectSeparator(QStringView text)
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

DelimitedDocument parseDelimitedCells(QString text, QChar separator)
{
    DelimitedDocument doc;
    int headerLines = 0;
    const qsizetype start = readHeaderLines(text, &doc, &headerLines);
    const QStringView data = QStringView(text).sliced(start);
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
        DelimitedReader read;
        read.read(text, start, doc.separator, headerLines + 1, letters);
        if (read.openQuoteAt < 0 || letters.size() >= 8) {
            read.keep(std::move(text));
            if (doc.html)
                read.changeCells(plainFromHtml);
            doc.cells = std::move(read.cells);
            break;
        }
        if (doc.openQuoteLine == 0)
            doc.openQuoteLine = read.openQuoteLine;
        letters << read.openQuoteAt;
    }
    return doc;
}

DelimitedDocument parseDelimited(const QString &text, QChar separator)
{
    DelimitedDocument doc = parseDelimitedCells(text, separator);
    doc.records.reserve(doc.cells.size());
    for (qsizetype r = 0; r < doc.cells.size(); ++r)
        doc.records << DelimitedRecord{doc.cells.cells(r), doc.cells.line(r)};
    doc.cells = DelimitedCells();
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
