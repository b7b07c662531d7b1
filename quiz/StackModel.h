#pragma once

#include <QAbstractListModel>

namespace basStack {
class Module;
}

// lstStack's rows, read lazily from the review stack: one line per slot,
// the English word, a blank and the weight.  Pushes and pops tell the view
// about the one row that moved instead of rebuilding the list, so a test of
// any size stays quick.
class StackModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit StackModel(const basStack::Module &stack, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The one column's caption: the view hides it, but a screen reader reads it.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Called by the stack around its changes (rows are 0-based slots).
    void beginPush(int row);
    void endPush();
    void beginPop();
    void endPop();
    // After the stack changed as a whole: the list shows its first
    // StackCount slots.
    void resetAll();

private:
    const basStack::Module &m_stack;
    // The rows the view was told about.  It lags behind the stack's count
    // on purpose after a load that found no words: the old lines stay.
    int m_rows = 0;
};
