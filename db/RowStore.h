#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

struct sqlite3_stmt;

// The rows of a result, kept small: each value takes 8 bytes, and its text
// or blob goes into shared blocks as SQLite gave it (UTF-8).  A category of
// 100,000 words then costs a few megabytes, where a QVariant per value and
// a string per text cost about 30; and growing never copies what is kept.
//
// Values read back as Qt's SQLite driver gives them: an integer as
// qlonglong, a real as double, a text as QString, a blob as QByteArray and
// NULL as a null QString.
class RowStore
{
public:
    explicit RowStore(int columns = 0) : m_columns(columns) {}
    // A store whose small values fill at most `blocks` blocks of 64 KiB
    // before the rest go to the large store, as 4 GiB of them would.
    RowStore(int columns, qsizetype blocks) : m_columns(columns), m_maxBlocks(blocks) {}

    int columns() const { return m_columns; }
    qsizetype rows() const { return m_rows; }
    // Empties the store for rows of `columns` values, freeing its memory.
    void reset(int columns);

    // The statement's current row.
    void append(sqlite3_stmt *stmt);
    // Missing values are NULL, values beyond the columns ignored.
    void append(const QVector<QVariant> &values);
    // Replaces a row's values; its old text stays in the blocks until reset.
    void replace(qsizetype row, const QVector<QVariant> &values);

    QVariant value(qsizetype row, int column) const;

private:
    enum Kind : quint32 { Null, SmallInteger, Integer, Real, Text, Blob, LargeInteger, LargeReal, LargeText, LargeBlob };
    // `word`: a small integer itself, or where the value's bytes start
    // (block << blockBits | offset), or the index of a large value.
    struct Cell
    {
        quint32 word = 0;
        quint32 info = 0; // kind << sizeBits | byte count
    };
    // Small values are at most a quarter block, so 28 bits of size leave
    // room for every kind.
    static constexpr int sizeBits = 28;
    static constexpr int blockBits = 16;
    static constexpr qsizetype blockSize = qsizetype(1) << blockBits;
    static constexpr qsizetype cellsPerChunk = 4096;

    Cell &cell(qsizetype index);
    const Cell &cell(qsizetype index) const;
    void newRow();
    Cell bytesCell(Kind small, Kind large, const char *data, qsizetype size);
    Cell cellOf(const QVariant &value);
    const char *bytesOf(const Cell &c) const;
    const char *bytesAt(const Cell &c) const;

    int m_columns = 0;
    qsizetype m_rows = 0;
    qsizetype m_maxBlocks = qsizetype(1) << (32 - blockBits); // what `word` can address
    std::vector<std::unique_ptr<Cell[]>> m_cells;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockUsed = blockSize; // of the last block
    std::vector<QByteArray> m_large;   // values longer than a block
};
