/*
 * Packs rows of values into 8-byte cells and turns them back into variants on request. Both append
 * paths make room with newRow and then build one cell per column; bytesCell puts whatever does not
 * fit in a cell into a shared block or the large store, and value() follows the cell back. Cells
 * refer to bytes by index and offset, never by pointer, so the containers can grow freely.
 */
#include "db/RowStore.h"

#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <limits>

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    // Counts as a full last block, so the next small value opens a block instead of reaching into
    // the empty list.
    m_blockUsed = blockSize;
    m_large.clear();
    m_large.shrink_to_fit();
}

RowStore::Cell &RowStore::cell(qsizetype index)
{
    // With 3 columns, row 1365 starts at index 4095, the last cell of chunk 0, and its second
    // value is index 4096, the first cell of chunk 1.
    return m_cells[size_t(index / cellsPerChunk)][size_t(index % cellsPerChunk)];
}

const RowStore::Cell &RowStore::cell(qsizetype index) const
{
    return m_cells[size_t(index / cellsPerChunk)][size_t(index % cellsPerChunk)];
}

// Cells of a row may straddle two chunks; they are reached one by one.
void RowStore::newRow()
{
    const qsizetype needed = (m_rows + 1) * m_columns;
    // Adds chunks without moving the existing ones. New cells are zeroed, which is kind Null, so a
    // row reads as NULLs until it is filled.
    while (qsizetype(m_cells.size()) * cellsPerChunk < needed)
        m_cells.push_back(std::make_unique<Cell[]>(size_t(cellsPerChunk)));
    ++m_rows;
}

RowStore::Cell RowStore::bytesCell(Kind small, Kind large, const char *data, qsizetype size)
{
    Cell c;
    // An empty value needs no bytes: it must not look for a block, of which
    // there may be none yet.
    if (size == 0) {
        c.info = quint32(small) << sizeBits;
        return c;
    }
    // At the block limit a value still goes into the last block if it fits there; only one that
    // would need another block is sent to the large store.
    const bool blocksFull = qsizetype(m_blocks.size()) >= m_maxBlocks && m_blockUsed + size > blockSize;
    // More than 16,384 bytes go to the large store, so closing a block early wastes less than a
    // quarter of it. The cell's size stays 0 there, as the QByteArray knows its own length.
    if (size > blockSize / 4 || blocksFull) {
        c.word = quint32(m_large.size());
        c.info = quint32(large) << sizeBits;
        m_large.emplace_back(data, size);
        return c;
    }
    // A value is never split between blocks, so bytesOf can give one pointer to all of it.
    if (m_blockUsed + size > blockSize) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(blockSize)));
        m_blockUsed = 0;
    }
    char *at = m_blocks.back().get() + m_blockUsed;
    std::memcpy(at, data, size_t(size));
    // Offset 100 in the third block gives 2 << 16 | 100 = 131172; bytesOf takes it apart again.
    // The offset stays below 65536 because the value has at least one byte and fits the block.
    c.word = quint32((m_blocks.size() - 1) << blockBits | size_t(m_blockUsed));
    c.info = quint32(small) << sizeBits | quint32(size);
    m_blockUsed += size;
    return c;
}

const char *RowStore::bytesOf(const Cell &c) const
{
    return m_blocks[c.word >> blockBits].get() + (c.word & (blockSize - 1));
}

// A number's bytes, wherever they went.
const char *RowStore::bytesAt(const Cell &c) const
{
    const Kind kind = Kind(c.info >> sizeBits);
    return kind == LargeInteger || kind == LargeReal ? m_large[c.word].constData() : bytesOf(c);
}

void RowStore::append(sqlite3_stmt *stmt)
{
    newRow();
    const qsizetype first = (m_rows - 1) * m_columns;
    for (int column = 0; column < m_columns; ++column) {
        Cell c;
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: {
            const qint64 value = sqlite3_column_int64(stmt, column);
            // 0 to 2147483647 fit in the cell itself; negative and larger numbers take 8 bytes in
            // a block.
            if (value >= 0 && value <= std::numeric_limits<qint32>::max()) {
                c.word = quint32(value);
                c.info = quint32(SmallInteger) << sizeBits;
            } else {
                c = bytesCell(Integer, LargeInteger, reinterpret_cast<const char *>(&value), sizeof value);
            }
            break;
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(stmt, column);
            c = bytesCell(Real, LargeReal, reinterpret_cast<const char *>(&value), sizeof value);
            break;
        }
        case SQLITE_TEXT: {
            // Asked for before the byte count, which then is the length of the UTF-8 text.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            c = bytesCell(Text, LargeText, text, sqlite3_column_bytes(stmt, column));
            break;
        }
        case SQLITE_BLOB: {
            const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, column));
            c = bytesCell(Blob, LargeBlob, blob, sqlite3_column_bytes(stmt, column));
            break;
        }
        default:
            break;
        }
        cell(first + column) = c;
    }
}

RowStore::Cell RowStore::cellOf(const QVariant &value)
{
    // A NULL as value() returns it is a null variant, so it stays NULL when stored again.
    if (value.isNull())
        return Cell();
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 number = value.toLongLong();
        if (number >= 0 && number <= std::numeric_limits<qint32>::max())
            return Cell{quint32(number), quint32(SmallInteger) << sizeBits};
        return bytesCell(Integer, LargeInteger, reinterpret_cast<const char *>(&number), sizeof number);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return bytesCell(Real, LargeReal, reinterpret_cast<const char *>(&number), sizeof number);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return bytesCell(Blob, LargeBlob, bytes.constData(), bytes.size());
    }
    // Types not listed above, dates among them, are kept as their text and read back as QString.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return bytesCell(Text, LargeText, text.constData(), text.size());
    }
    }
}

void RowStore::append(const QVector<QVariant> &values)
{
    newRow();
    replace(m_rows - 1, values);
}

void RowStore::replace(qsizetype row, const QVector<QVariant> &values)
{
    if (row < 0 || row >= m_rows)
        return;
    // values.value() gives an empty variant past the end of a short list, which cellOf stores as
    // NULL.
    for (int column = 0; column < m_columns; ++column)
        cell(row * m_columns + column) = cellOf(values.value(column));
}

QVariant RowStore::value(qsizetype row, int column) const
{
    // Outside the store the variant is invalid, whereas a stored NULL comes back as a null
    // QString.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return QVariant();
    const Cell &c = cell(row * m_columns + column);
    const quint32 size = c.info & ((quint32(1) << sizeBits) - 1);
    switch (Kind(c.info >> sizeBits)) {
    case SmallInteger:
        return QVariant(qlonglong(c.word));
    case Integer:
    case LargeInteger: {
        qint64 number;
        // Values are packed without alignment, so a number is copied out rather than read in
        // place.
        std::memcpy(&number, bytesAt(c), sizeof number);
        return QVariant(qlonglong(number));
    }
    case Real:
    case LargeReal: {
        double number;
        std::memcpy(&number, bytesAt(c), sizeof number);
        return QVariant(number);
    }
    // The size must be tested before bytesOf: an empty value's cell points at no bytes, and there
    // may be no block at all.
    case Text:
        // An empty text is not NULL.
        return size == 0 ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(bytesOf(c), size));
    case Blob:
        return QVariant(size == 0 ? QByteArray("") : QByteArray(bytesOf(c), size));
    case LargeText:
        return QVariant(QString::fromUtf8(m_large[c.word]));
    case LargeBlob:
        return QVariant(m_large[c.word]);
    case Null:
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}
