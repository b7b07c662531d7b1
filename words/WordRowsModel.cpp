/*
 * Shows the rows of a WordsModel in a grid without the deleted ones, adds a blank row for a new
 * word at the end, and holds the edits of one row back until they are submitted. setData collects
 * them in m_pending, data shows them in place of the table's values, and submitPending passes them
 * to the table. m_hidden and m_newRowShown decide how rows map, so they change between the begin
 * and end calls of a model change. m_changing and m_announcing cover that time and make fetchMore
 * wait.
 */
#include "words/WordRowsModel.h"

#include <QMimeData>

#include "db/DataSource.h"
#include "db/Database.h"

#include <algorithm>

namespace {

// A blank cell and an empty text look alike in the grid: turning one into
// the other is no edit.
bool looksBlank(const QVariant &value)
{
    // A number 0 is not blank, since its text is "0".
    return value.isNull() || (value.canConvert<QString>() && value.toString().isEmpty());
}

// Used for what a user enters: leaving an empty editor in a null cell counts as no change, so it
// starts no edit.
bool sameCell(const QVariant &a, const QVariant &b)
{
    if (looksBlank(a) && looksBlank(b))
        return true;
    return a == b && a.isNull() == b.isNull();
}

// Stricter than sameCell, for values set by code: going from null to an empty text is a change
// here and is stored.
bool identical(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && a == b;
}

QString caption(const QString &field)
{
    if (field.compare(QLatin1String("WordEnglish"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("English");
    if (field.compare(QLatin1String("Article"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Article");
    if (field.compare(QLatin1String("WordForeign"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Foreign language");
    return field;
}

} // namespace

WordRowsModel::WordRowsModel(QObject *parent) : QAbstractProxyModel(parent) {}

// Null without a source or with a source of another type. The methods here treat that as an empty
// grid.
WordsModel *WordRowsModel::table() const
{
    return qobject_cast<WordsModel *>(sourceModel());
}

// The swap is one reset, so views drop what they knew of the old rows. The old table's connections
// are cut first, or its signals would go on moving rows here. The edit mode is announced after the
// reset has ended, when listeners can read the new rows.
void WordRowsModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    m_hidden.clear();
    m_pending.reset();
    if (WordsModel *t = table()) {
        m_connections = {
            connect(t, &QAbstractItemModel::dataChanged, this, &WordRowsModel::sourceDataChanged),
            connect(t, &QAbstractItemModel::headerDataChanged, this, &WordRowsModel::sourceHeaderDataChanged),
            connect(t, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    &WordRowsModel::sourceRowsAboutToBeInserted),
            connect(t, &QAbstractItemModel::rowsInserted, this, &WordRowsModel::sourceRowsInserted),
            connect(t, &QAbstractItemModel::rowsAboutToBeRemoved, this, &WordRowsModel::sourceRowsAboutToBeRemoved),
            connect(t, &QAbstractItemModel::rowsRemoved, this, &WordRowsModel::sourceRowsRemoved),
            connect(t, &QAbstractItemModel::modelAboutToBeReset, this, &WordRowsModel::sourceAboutToBeReset),
            connect(t, &QAbstractItemModel::modelReset, this, &WordRowsModel::sourceReset),
            // A new set of columns means a new query: start over.
            connect(t, &QAbstractItemModel::columnsAboutToBeInserted, this, &WordRowsModel::sourceAboutToBeReset),
            connect(t, &QAbstractItemModel::columnsInserted, this, &WordRowsModel::sourceReset),
            connect(t, &QAbstractItemModel::columnsAboutToBeRemoved, this, &WordRowsModel::sourceAboutToBeReset),
            connect(t, &QAbstractItemModel::columnsRemoved, this, &WordRowsModel::sourceReset),
            // The data source replaces its model when another file opens.
            connect(t, &QObject::destroyed, this,
                    [this] {
                        beginResetModel();
                        // A table destroyed in the middle of its own reset sends no signal that
                        // would clear these flags, so they are cleared here; left set, they would
                        // block later fetches.
                        m_sourceResetting = false;
                        m_changing = false;
                        m_connections.clear();
                        m_hidden.clear();
                        m_pending.reset();
                        m_newRowShown = false;
                        endResetModel();
                        setEditModeTo(Db::dbEditNone);
                    }),
        };
    }
    // Settled before the reset ends, because views ask for the row count as soon as it does.
    m_newRowShown = wantsNewRow();
    endResetModel();
    setEditModeTo(Db::dbEditNone);
}

// ---- rows and their mapping

int WordRowsModel::realRowCount() const
{
    const WordsModel *t = table();
    return t ? t->rowCount() - int(m_hidden.size()) : 0;
}

// The blank row comes right after the real ones: with 10 rows in the table and 2 hidden, the real
// rows are 0 to 7 and the blank one is 8.
int WordRowsModel::newRow() const
{
    return m_newRowShown && table() ? realRowCount() : -1;
}

int WordRowsModel::sourceRowOf(int proxyRow) const
{
    if (proxyRow < 0 || isNewRow(proxyRow))
        return -1;
    int row = proxyRow;
    // Needs m_hidden in ascending order, as each hidden row is compared with the row already moved
    // past the earlier ones. With 2 and 5 hidden, row 4 becomes 5 because of 2, then 6 because of
    // 5.
    for (const int hidden : m_hidden) {
        if (hidden > row)
            break;
        ++row;
    }
    return row;
}

// The reverse of sourceRowOf: with 2 and 5 hidden, table row 6 has two hidden rows before it and
// is shown as 4. A hidden row gives -1.
int WordRowsModel::proxyRowOf(int sourceRow) const
{
    const auto at = std::lower_bound(m_hidden.cbegin(), m_hidden.cend(), sourceRow);
    if (at != m_hidden.cend() && *at == sourceRow)
        return -1;
    return sourceRow - int(at - m_hidden.cbegin());
}

// For the start of a range. A hidden row gives the next row shown: with 2 and 5 hidden, table row
// 2 gives 2, which is where table row 3 stands.
int WordRowsModel::firstProxyRowFrom(int sourceRow) const
{
    return sourceRow - int(std::lower_bound(m_hidden.cbegin(), m_hidden.cend(), sourceRow) - m_hidden.cbegin());
}

// For the end of a range. A hidden row gives the row shown before it: with 2 and 5 hidden, table
// row 2 gives 1. A range of hidden rows alone thus ends before it starts, here 2 to 1, and callers
// take that as empty.
int WordRowsModel::lastProxyRowUpTo(int sourceRow) const
{
    return sourceRow - int(std::upper_bound(m_hidden.cbegin(), m_hidden.cend(), sourceRow) - m_hidden.cbegin());
}

void WordRowsModel::announce(const std::function<void()> &signal)
{
    // A receiver may set off another change while the signal is being delivered. Only the
    // outermost call clears the flag, so fetchMore keeps waiting until the first signal has
    // reached everyone.
    const bool outer = !m_announcing;
    m_announcing = true;
    signal();
    if (outer)
        m_announcing = false;
}

bool WordRowsModel::wantsNewRow() const
{
    const WordsModel *t = table();
    // The blank row waits until the table has no more rows to fetch, so that it appears after the
    // last word and not between two batches.
    return t && t->columnCount() > 0 && t->isSelected() && !t->canFetchMore();
}

// Brings the blank row in line with wantsNewRow and does nothing when it already is. It starts a
// row change of its own, so it has to be called after any other change has ended.
void WordRowsModel::updateNewRow()
{
    const bool wanted = wantsNewRow();
    if (wanted == m_newRowShown)
        return;
    const int row = realRowCount();
    if (wanted) {
        m_changing = true;
        beginInsertRows(QModelIndex(), row, row);
        m_newRowShown = true;
        m_changing = false;
        announce([this] { endInsertRows(); });
    } else {
        // A new word being typed lives in the blank row and is dropped with it. One that already
        // has a table row no longer depends on the blank row and is kept.
        if (m_pending && m_pending->isNew && m_pending->sourceRow < 0) {
            m_pending.reset();
            setEditModeTo(Db::dbEditNone);
        }
        m_changing = true;
        beginRemoveRows(QModelIndex(), row, row);
        m_newRowShown = false;
        m_changing = false;
        announce([this] { endRemoveRows(); });
    }
}

QModelIndex WordRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex WordRowsModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex WordRowsModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int WordRowsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !table())
        return 0;
    return realRowCount() + (m_newRowShown ? 1 : 0);
}

int WordRowsModel::columnCount(const QModelIndex &parent) const
{
    const WordsModel *t = table();
    return parent.isValid() || !t ? 0 : t->columnCount();
}

bool WordRowsModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex WordRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    const WordsModel *t = table();
    if (!t || !proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const int row = sourceRowOf(proxyIndex.row());
    // The blank row has no counterpart in the table and maps to an invalid index.
    return row < 0 ? QModelIndex() : t->index(row, proxyIndex.column());
}

QModelIndex WordRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != table())
        return QModelIndex();
    const int row = proxyRowOf(sourceIndex.row());
    // Hidden rows are not shown and map to an invalid index.
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant WordRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const bool value = role == Qt::DisplayRole || role == Qt::EditRole;
    // Looked at before the blank row, so that a new word being typed shows its values. Roles other
    // than display and edit give nothing for the row being edited.
    if (m_pending && index.row() == pendingRow())
        return value ? m_pending->values.value(index.column()) : QVariant();
    if (isNewRow(index.row()))
        return QVariant();
    return table()->data(mapToSource(index), role);
}

QMap<int, QVariant> WordRowsModel::itemData(const QModelIndex &index) const
{
    // Through data(), so the edits not saved yet are what an editor sees.
    return QAbstractItemModel::itemData(index);
}

Qt::ItemFlags WordRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The blank row has no ID to carry, so it cannot be dragged.
    const Qt::ItemFlags drag = isNewRow(index.row()) ? Qt::NoItemFlags : Qt::ItemIsDragEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren | drag;
}

QStringList WordRowsModel::mimeTypes() const
{
    return {QLatin1String(wordIdsFormat)};
}

// Gives the IDs of the rows as text, such as "12 15 20", in the order of the grid. Several
// selected cells of one row count once and rows without an ID are left out. Without an ID column
// or without IDs the result is null, so no drag has anything to carry.
QMimeData *WordRowsModel::mimeData(const QModelIndexList &indexes) const
{
    const int id = fieldIndex(QStringLiteral("ID"));
    if (id < 0)
        return nullptr;
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !isNewRow(index.row()) && !rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (const int row : std::as_const(rows)) {
        const QVariant value = data(this->index(row, id), Qt::EditRole);
        if (!value.isNull())
            ids << QString::number(value.toLongLong());
    }
    if (ids.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QLatin1String(wordIdsFormat), ids.join(QLatin1Char(' ')).toLatin1());
    return data;
}

// Reads what mimeData writes. Pieces that are not numbers are skipped, so an empty text gives an
// empty list.
QVector<qint64> WordRowsModel::wordIdsOf(const QMimeData *data)
{
    QVector<qint64> ids;
    if (!data || !data->hasFormat(QLatin1String(wordIdsFormat)))
        return ids;
    for (const QByteArray &number : data->data(QLatin1String(wordIdsFormat)).split(' ')) {
        bool ok = false;
        const qint64 id = number.toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

QVariant WordRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const WordsModel *t = table();
    if (!t)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        // The section is checked first because at() accepts only a valid position.
        if (role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return caption(t->fieldNames().at(section));
        return t->headerData(section, orientation, role);
    }
    // The row selectors mark the row being edited and the row for a new word.
    if (role == Qt::DisplayRole) {
        // Comes before the test for the blank row, so a new word being typed shows the pencil and
        // not the star.
        if (m_pending && section == pendingRow())
            return QStringLiteral("\u270E");
        if (isNewRow(section))
            return QStringLiteral("*");
        return QString();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

// The base class would go through the table's index, and the blank row has none; returning the
// index itself lets an editor open there.
QModelIndex WordRowsModel::buddy(const QModelIndex &index) const
{
    return index;
}

bool WordRowsModel::canFetchMore(const QModelIndex &parent) const
{
    const WordsModel *t = table();
    return !parent.isValid() && t && t->canFetchMore();
}

void WordRowsModel::fetchMore(const QModelIndex &parent)
{
    WordsModel *t = table();
    // Rows fetched while the table resets are covered by that reset, so nothing is asked for here.
    if (parent.isValid() || !t || m_sourceResetting)
        return;
    if (m_announcing || m_changing) {
        // Asked while a change is under way or still being announced: the
        // table model cannot fetch in the middle of its own insertion, and
        // rows arriving now would reach some receivers before that change.
        m_laterFetch.post(this, [this] { fetchMore(QModelIndex()); });
        return;
    }
    t->fetchMore();
    // The last fetch may find no more rows and so say nothing.
    updateNewRow();
}

void WordRowsModel::fetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
    updateNewRow();
}

int WordRowsModel::fieldIndex(const QString &name) const
{
    const WordsModel *t = table();
    return t ? t->fieldIndex(name) : -1;
}

// ---- editing

int WordRowsModel::pendingRow() const
{
    // Where the row being edited is shown now: found through its table row if it has one, since
    // rows may have moved, and otherwise the blank row. Gives -1 when nothing is being edited.
    if (!m_pending)
        return -1;
    return m_pending->sourceRow >= 0 ? proxyRowOf(m_pending->sourceRow) : newRow();
}

int WordRowsModel::editMode() const
{
    return m_editMode;
}

void WordRowsModel::setEditModeTo(int mode)
{
    // Signals only a real change, so the methods here can call it at each end of an edit without
    // checking first.
    if (m_editMode == mode)
        return;
    m_editMode = mode;
    emit editModeChanged(mode);
}

void WordRowsModel::emitRowChanged(int row)
{
    // Takes in the -1 that pendingRow may return, so callers need not test for it.
    if (row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

bool WordRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    WordsModel *t = table();
    if (role != Qt::EditRole || !t || !index.isValid() || index.model() != this)
        return false;
    const int row = index.row();
    const int column = index.column();
    // Only one row is held back at a time, so an edit elsewhere saves that row first. If it cannot
    // be saved, the new value is refused and the first row stays in edit.
    if (m_pending && pendingRow() != row && !saveOtherRow())
        return false;
    // Compared with what the grid shows, including edits not saved yet. An unchanged value is
    // accepted without starting an edit, so just opening and closing an editor saves nothing.
    if (sameCell(data(index, Qt::EditRole), value))
        return true;

    if (!m_pending) {
        // The edit starts with a copy of the whole row and no column marked as changed. data can
        // then serve the row from the copy, and the table learns which columns were written. A new
        // word starts with null values and -1 as its table row.
        Pending pending;
        pending.isNew = isNewRow(row);
        pending.sourceRow = pending.isNew ? -1 : sourceRowOf(row);
        const int columns = columnCount();
        pending.values.resize(columns);
        pending.changed.fill(false, columns);
        if (!pending.isNew) {
            for (int c = 0; c < columns; ++c)
                pending.values[c] = t->data(t->index(pending.sourceRow, c), Qt::EditRole);
        }
        // Stored before the signals go out, so that listeners already see the row as being edited.
        m_pending = std::move(pending);
        setEditModeTo(m_pending->isNew ? Db::dbEditAdd : Db::dbEditInProgress);
        emit headerDataChanged(Qt::Vertical, row, row);
    }

    emit beforeColumnUpdate(row, column);
    // Listeners may have filled in other fields, or saved or dropped the row; then there is no
    // longer a place for the value. It is stored only now, so during the signal pendingValue still
    // gives the old one.
    if (!m_pending || pendingRow() != row)
        return false;
    m_pending->values[column] = value;
    m_pending->changed[column] = true;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant WordRowsModel::pendingValue(const QString &field) const
{
    const int column = fieldIndex(field);
    if (!m_pending || column < 0)
        return QVariant();
    return m_pending->values.value(column);
}

// Lets code write into the row being edited, for example while a listener handles
// beforeColumnUpdate. That signal is not sent from here, so such a listener does not call itself
// again. False means that there is no edit or no such field.
bool WordRowsModel::setPendingValue(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (!m_pending || column < 0 || column >= m_pending->values.size())
        return false;
    if (!identical(m_pending->values[column], value)) {
        m_pending->values[column] = value;
        m_pending->changed[column] = true;
        const int row = pendingRow();
        emit dataChanged(this->index(row, column), this->index(row, column), {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

QString WordRowsModel::errorText() const
{
    const WordsModel *t = table();
    if (!t)
        return QStringLiteral("No database is open.");
    const QString error = t->lastError().trimmed();
    // The table may fail without giving a text; the caller still gets something to show.
    return error.isEmpty() ? QStringLiteral("The row could not be saved.") : error;
}

// Having nothing to save counts as success. On failure the edit stays as typed, so it can be
// corrected and tried again, and m_lastError holds the reason.
bool WordRowsModel::submitPending()
{
    m_lastError.clear();
    m_pendingGone = false;
    if (!m_pending)
        return true;
    WordsModel *t = table();
    if (!t) {
        m_lastError = errorText();
        return false;
    }
    emit aboutToSaveRow(pendingRow());
    // A listener to the signal may have dropped or saved the row itself.
    if (!m_pending)
        return true;

    bool ok = false;
    if (m_pending->isNew && m_pending->sourceRow < 0) {
        // What nobody typed is left to the table: the ID above all.
        m_savingNewRow = true;
        // The flag is up only during this call. It tells the handlers for inserted rows that the
        // coming row is the word typed in the blank row and not one being fetched.
        ok = t->insertWord(m_pending->values, m_pending->changed);
        m_savingNewRow = false;
    } else {
        ok = t->updateWord(m_pending->sourceRow, m_pending->values, m_pending->changed);
        // Keeps apart an update that failed because the row no longer exists from other failures.
        m_pendingGone = !ok && t->rowWasGone();
    }
    if (!ok) {
        m_lastError = errorText();
        return false;
    }

    // Taken before the edit is dropped, since pendingRow depends on it. A new word has been given
    // its table row by sourceRowsInserted, so this is where it now stands.
    const int row = pendingRow();
    m_pending.reset();
    setEditModeTo(Db::dbEditNone);
    emitRowChanged(row);
    emit rowSaved(row);
    return true;
}

// Stores an edited row as a new word and hides the row it came from. It needs an edit of an
// existing row; a word typed in the blank row goes through submitPending.
bool WordRowsModel::submitPendingAsNew()
{
    m_lastError.clear();
    WordsModel *t = table();
    if (!m_pending || m_pending->sourceRow < 0 || !t) {
        m_lastError = t ? QStringLiteral("No word is being changed.") : errorText();
        return false;
    }
    // Everything the row shows, as typed or as it was read; the file gives
    // the new word its own ID.
    const int id = fieldIndex(QStringLiteral("ID"));
    QVector<bool> given(m_pending->values.size());
    // The insert needs the whole row and not just the edits. A column read as "Haus" and left
    // alone is given, an untouched null is left to the table, and a typed one is given even when
    // empty.
    for (int c = 0; c < given.size(); ++c)
        given[c] = c != id && (m_pending->changed.value(c) || !m_pending->values.at(c).isNull());
    // A copy, because the insert sends row signals whose handlers may change or drop m_pending.
    const QVector<QVariant> values = m_pending->values;
    // Reading the rest of the rows moves none before this one.
    const int gone = m_pending->sourceRow;
    if (!t->insertWord(values, given)) {
        m_lastError = errorText();
        return false;
    }
    // The edit ends before its row is hidden, so that it does not point to a row no longer shown.
    m_pending.reset();
    m_pendingGone = false;
    setEditModeTo(Db::dbEditNone);
    // The gone word leaves the grid as a deleted one does.
    if (const int row = proxyRowOf(gone); row >= 0) {
        m_changing = true;
        beginRemoveRows(QModelIndex(), row, row);
        m_hidden.insert(std::lower_bound(m_hidden.begin(), m_hidden.end(), gone), gone);
        m_changing = false;
        announce([this] { endRemoveRows(); });
    }
    // The new word is taken to be the last real row: 8 rows become 9 with the insert and 8 again
    // with the old one hidden, so its row is 7.
    emit rowSaved(realRowCount() - 1);
    return true;
}

void WordRowsModel::revertPending()
{
    if (!m_pending)
        return;
    // Read before the edit is dropped. The redraw that follows shows the table's values again, or
    // an empty blank row.
    const int row = pendingRow();
    m_pending.reset();
    setEditModeTo(Db::dbEditNone);
    emitRowChanged(row);
}

bool WordRowsModel::saveOtherRow()
{
    const bool saved = m_rowSaver ? m_rowSaver() : submitPending();
    // A saver that reports success but leaves the row in edit still counts as failed, because the
    // caller is about to use m_pending for another row.
    return saved && !m_pending;
}

// Views call this when an editor closes. It saves nothing, so a row can be edited cell by cell and
// is written only through submitPending.
bool WordRowsModel::submit()
{
    return true;
}

// Does nothing for the same reason: cancelling one editor must not lose the other cells of the
// row. revertPending drops the edit.
void WordRowsModel::revert() {}

bool WordRowsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    m_lastError.clear();
    // Goes from the bottom up, so that removing a row does not move those still to come: for rows
    // 3 to 5 it takes 5, 4, 3. If one fails, the rows removed before it stay removed.
    for (int r = row + count - 1; r >= row; --r) {
        if (!removeOneRow(r))
            return false;
    }
    return true;
}

bool WordRowsModel::removeOneRow(int row)
{
    // Edits to the row being deleted are dropped, while those to another row are saved first; if
    // that fails, nothing is deleted.
    if (m_pending) {
        if (pendingRow() == row)
            revertPending();
        else if (!saveOtherRow())
            return false;
    }
    // There is no word to delete, so this is a success. A new word typed there has already been
    // dropped above.
    if (isNewRow(row))
        return true;
    WordsModel *t = table();
    const int sourceRow = sourceRowOf(row);
    // The table deletes at once and keeps an empty row in the word's place.
    if (!t->deleteWord(sourceRow)) {
        m_lastError = errorText();
        return false;
    }
    m_changing = true;
    beginRemoveRows(QModelIndex(), row, row);
    // Inserted at its sorted place, which the row mapping relies on, and between begin and end, so
    // that the row count falls by one exactly when views expect it.
    m_hidden.insert(std::lower_bound(m_hidden.begin(), m_hidden.end(), sourceRow), sourceRow);
    m_changing = false;
    announce([this] { endRemoveRows(); });
    return true;
}

// ---- what the table model reports

void WordRowsModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    if (m_sourceResetting)
        return;
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // Hidden rows at either end are trimmed off. With 2 and 5 hidden, table rows 2 to 5 become 2
    // to 3, the places of table rows 3 and 4.
    const int first = firstProxyRowFrom(topLeft.row());
    const int last = lastProxyRowUpTo(bottomRight.row());
    if (first <= last)
        emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

void WordRowsModel::sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    if (m_sourceResetting)
        return;
    // Columns are the same in both models, so their sections pass through unchanged; only rows
    // need mapping.
    if (orientation == Qt::Horizontal) {
        emit headerDataChanged(orientation, first, last);
        return;
    }
    const int from = firstProxyRowFrom(first);
    const int to = lastProxyRowUpTo(last);
    if (from <= to)
        emit headerDataChanged(orientation, from, to);
}

void WordRowsModel::sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last)
{
    if (m_sourceResetting)
        return;
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    m_changing = true;
    if (m_savingNewRow && m_pending && m_pending->sourceRow < 0 && m_newRowShown) {
        // The new word takes the place of the blank row, whose successor
        // comes after it.
        const int after = newRow() + 1;
        // The insertion is announced after the blank row so that the typed word does not move. If
        // the blank row is 8, row 9 is added: 8 becomes the saved word and 9 the new blank row.
        beginInsertRows(QModelIndex(), after, after + count - 1);
        return;
    }
    const int at = firstProxyRowFrom(first);
    beginInsertRows(QModelIndex(), at, at + count - 1);
}

void WordRowsModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_sourceResetting)
        return;
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    // Table rows from `first` on have moved down, so their numbers must follow: 2 rows inserted at
    // 3 turn a hidden 5 into 7. The ascending order is kept.
    for (int &hidden : m_hidden) {
        if (hidden >= first)
            hidden += count;
    }
    if (m_pending) {
        // The word just saved receives its table row here, which is how pendingRow still finds it
        // after the insert. Otherwise the edited row moves down like the hidden ones.
        if (m_savingNewRow && m_pending->sourceRow < 0)
            m_pending->sourceRow = first;
        else if (m_pending->sourceRow >= first)
            m_pending->sourceRow += count;
    }
    m_changing = false;
    announce([this] { endInsertRows(); });
    // Comes after the insertion has been announced, because it may start one of its own: the batch
    // just fetched can be the last, and then the blank row appears.
    updateNewRow();
}

void WordRowsModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    m_removalForwarded = false;
    if (parent.isValid() || m_sourceResetting)
        return;
    m_changing = true;
    const int from = firstProxyRowFrom(first);
    const int to = lastProxyRowUpTo(last);
    // When all the removed rows were hidden, nothing changes in the grid and no removal is begun.
    // m_removalForwarded remembers this, as an end without a begin would break the model's
    // protocol.
    if (from <= to) {
        beginRemoveRows(QModelIndex(), from, to);
        m_removalForwarded = true;
    }
}

void WordRowsModel::sourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (m_sourceResetting)
        return;
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    QList<int> kept;
    kept.reserve(m_hidden.size());
    // Hidden rows inside the removed range are forgotten and later ones move up. Removing 3 to 4
    // from hidden 2, 4 and 7 leaves 2 and 5.
    for (const int hidden : std::as_const(m_hidden)) {
        if (hidden < first)
            kept.append(hidden);
        else if (hidden > last)
            kept.append(hidden - count);
    }
    m_hidden = kept;
    bool dropped = false;
    // An edit goes away with its row, or follows it up. A new word not saved yet has -1 here and
    // is not touched.
    if (m_pending && m_pending->sourceRow >= first) {
        if (m_pending->sourceRow <= last) {
            m_pending.reset();
            dropped = true;
        } else {
            m_pending->sourceRow -= count;
        }
    }
    m_changing = false;
    if (m_removalForwarded)
        announce([this] { endRemoveRows(); });
    m_removalForwarded = false;
    // Announced only after the removal has ended, so listeners find rows and edit state in
    // agreement.
    if (dropped)
        setEditModeTo(Db::dbEditNone);
    updateNewRow();
}

// A select fetches its first rows inside the reset; the reset covers them.
void WordRowsModel::sourceAboutToBeReset()
{
    // Column signals can arrive inside a reset already begun; the reset must be begun only once.
    if (m_sourceResetting)
        return;
    m_sourceResetting = true;
    m_changing = true;
    beginResetModel();
}

void WordRowsModel::sourceReset()
{
    // The first end signal closes the reset, and further ones find the flag down and do nothing.
    if (!m_sourceResetting)
        return;
    m_sourceResetting = false;
    m_changing = false;
    // Row numbers from before the reset mean nothing now, so the hidden rows and the edit go with
    // them. This and the blank row are settled before the end is announced, since views read the
    // rows at once.
    m_hidden.clear();
    m_pending.reset();
    m_newRowShown = wantsNewRow();
    announce([this] { endResetModel(); });
    setEditModeTo(Db::dbEditNone);
}
