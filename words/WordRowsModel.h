#pragma once

#include "app/QueuedCall.h"

#include <QAbstractProxyModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QMimeData;
class WordsModel;

// The rows the word grid shows: the table model's rows, then one blank row
// for a new word, as a data grid always offered one.  The blank row appears
// once the last row has been fetched, so it is always the grid's last row.
//
// Edits of one row collect here and reach the table model only when the row
// is saved (submitPending), so the table model never holds an unsaved change:
// a new row is inserted whole, an existing one updated whole.  A deleted row
// is gone from the table at once; the table model keeps a blank in its place
// until the next select, which this model hides.
class WordRowsModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit WordRowsModel(QObject *parent = nullptr);

    // `source` must be a WordsModel (or null).
    void setSourceModel(QAbstractItemModel *source) override;
    WordsModel *table() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows dragged out of the grid carry their words' IDs (wordIdsFormat), to
    // be dropped on a lesson.  Copied, never moved: the grid removes nothing
    // for a drop, the lesson's owner moves the words.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    static constexpr const char *wordIdsFormat = "application/x-velko-word-ids";
    static QVector<qint64> wordIdsOf(const QMimeData *data);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex buddy(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Deletes the rows from the table at once; the blank row only drops
    // what was typed into it.  False with lastError() set on a failure.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // A view calls these when an editor closes; rows are saved when they are
    // left instead (submitPending), so both do nothing.
    bool submit() override;
    void revert() override;

    // The column of a field of the Words table, -1 when there is none.
    int fieldIndex(const QString &name) const;
    // The rows of the table, without the blank row.
    int realRowCount() const;
    // The blank row for a new word, -1 while rows remain to be fetched.
    int newRow() const;
    bool isNewRow(int row) const { return row >= 0 && row == newRow(); }
    // Reads every row the query still holds.
    void fetchAll();

    // The row whose edits are not saved yet, -1 when there is none.
    int pendingRow() const;
    bool hasPendingEdit() const { return m_pending.has_value(); }
    // Db::EditMode of the row being edited.
    int editMode() const;
    // A field of the row being edited; null when no row is being edited.
    QVariant pendingValue(const QString &field) const;
    // Sets a field of the row being edited, as a bound control does; false
    // when no row is being edited or there is no such field.
    bool setPendingValue(const QString &field, const QVariant &value);
    // Writes the row being edited to the table.  False, with lastError()
    // set and the edits kept, when the table refuses it.
    bool submitPending();
    // True when the last submitPending() failed because the file no longer
    // holds the row being edited (another program deleted it); its edits
    // are kept.
    bool pendingRowGone() const { return m_pendingGone; }
    // Saves the row being edited, whose word is gone from the file, as a new
    // word with everything the row shows (its category too); the gone row
    // leaves the grid and the new word comes after the last row.  False,
    // with lastError() set and the edits kept, when the table refuses it.
    bool submitPendingAsNew();
    // Drops the edits of the row being edited.
    void revertPending();
    // The engine's message of the last failed save or deletion.
    QString lastError() const { return m_lastError; }

    // How a row's edits are saved when another row needs saving first (an
    // edit of another row, a deletion); submitPending() when not set.
    void setRowSaver(std::function<bool()> saver) { m_rowSaver = std::move(saver); }

signals:
    void editModeChanged(int mode);
    // A cell of the row being edited is about to take its new value.
    void beforeColumnUpdate(int row, int column);
    // The row being edited is about to be written.
    void aboutToSaveRow(int row);
    void rowSaved(int row);

private:
    struct Pending
    {
        int sourceRow = -1; // -1: the new row, not in the table yet
        bool isNew = false;
        QVector<QVariant> values;
        QVector<bool> changed;
    };

    int sourceRowOf(int proxyRow) const;
    int proxyRowOf(int sourceRow) const; // -1 when hidden
    int firstProxyRowFrom(int sourceRow) const;
    int lastProxyRowUpTo(int sourceRow) const;
    bool wantsNewRow() const;
    void updateNewRow();
    // Emits a change's closing signal; fetches asked for meanwhile wait for
    // the event loop, so every receiver sees the change before the next one.
    void announce(const std::function<void()> &signal);
    void setEditModeTo(int mode);
    void emitRowChanged(int row);
    bool saveOtherRow();
    bool removeOneRow(int row);
    QString errorText() const;

    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceAboutToBeReset();
    void sourceReset();

    QList<QMetaObject::Connection> m_connections;
    QList<int> m_hidden; // deleted table rows, ascending
    std::optional<Pending> m_pending;
    bool m_newRowShown = false;
    bool m_savingNewRow = false;
    bool m_removalForwarded = false;
    bool m_sourceResetting = false;
    bool m_announcing = false;
    bool m_changing = false; // between a table change's two signals
    QueuedCall m_laterFetch;
    int m_editMode = 0;
    QString m_lastError;
    bool m_pendingGone = false;
    std::function<bool()> m_rowSaver;
};
