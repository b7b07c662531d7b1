#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

// Delimited text as spreadsheets and flash-card programs write it: fields
// quoted as in RFC 4180 (separators, doubled quotes and line breaks inside
// quotes), CRLF or LF, and the "#key:value" lines some programs put first.
struct DelimitedRecord
{
    QStringList cells;
    int line = 0; // 1-based line where the record starts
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
};

// Finds the separator among tab, semicolon and comma from the first records:
// the one found on every line, the same number of times, wins; a tab before
// a semicolon before a comma.  Quoted text is not counted.
QChar detectSeparator(const QString &text);

// `separator` null: the "#separator:" line, else detected.
DelimitedDocument parseDelimited(const QString &text, QChar separator = QChar());

// Text of an HTML field: tags dropped (a <br> becomes a line break) and the
// common character references decoded.
QString plainFromHtml(const QString &html);
