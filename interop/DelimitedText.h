#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// Delimited text as spreadsheets and flash-card programs write it: fields
// quoted as in RFC 4180 (separators, doubled quotes and line breaks inside
// quotes), CRLF or LF, and the "#key:value" lines some programs put first.
struct DelimitedRecord
{
    QStringList cells;
    int line = 0; // 1-based line where the record starts
};

// The records of a big file without a string per cell: a cell is a piece
// of the text read, or, where reading changed it (doubled quotes, NULs,
// HTML), of a buffer beside it.  About 8 bytes a cell besides the text.
class DelimitedCells
{
public:
    qsizetype size() const { return m_rows.size(); }
    int line(qsizetype row) const { return m_rows.at(row).line; }
    qsizetype cellCount(qsizetype row) const { return end(row) - m_rows.at(row).first; }
    QStringView cell(qsizetype row, qsizetype column) const;
    QStringList cells(qsizetype row) const;

private:
    friend struct DelimitedReader;
    struct Cell
    {
        quint32 start = 0; // the top bit: in m_changed
        quint32 size = 0;
    };
    struct Row
    {
        int line = 0;
        quint32 first = 0; // index of its first cell
    };
    qsizetype end(qsizetype row) const { return row + 1 < m_rows.size() ? m_rows.at(row + 1).first : m_cells.size(); }
    QString m_text;
    QString m_changed;
    QVector<Cell> m_cells;
    QVector<Row> m_rows;
};

struct DelimitedDocument
{
    QChar separator;
    QVector<DelimitedRecord> records; // empty records left out
    // From the leading "#key:value" lines; columns are 0-based, -1 for none.
    QStringList columnNames;
    bool html = false;
    int deckColumn = -1;
    QString deck; // "#deck:" names one deck for every row
    QVector<int> ignoredColumns; // tags, note type, guid
    // The line where a quote began that never closes (read as a letter, so
    // the lines after it are rows of their own); 0 for none.
    int openQuoteLine = 0;
    // parseDelimitedCells fills this instead of `records`.
    DelimitedCells cells;
};

// Finds the separator among tab, semicolon and comma from the first records:
// the one found on every line, the same number of times, wins; a tab before
// a semicolon before a comma.  Quoted text is not counted.
QChar detectSeparator(QStringView text);

// `separator` null: the "#separator:" line, else detected.
DelimitedDocument parseDelimited(const QString &text, QChar separator = QChar());
// The same records, kept compact in `cells` (`records` left empty); the
// document keeps `text`.
DelimitedDocument parseDelimitedCells(QString text, QChar separator = QChar());

// Text of an HTML field: tags dropped (a <br> becomes a line break) and the
// common character references decoded.
QString plainFromHtml(const QString &html);
