/*
 * Shows the review stack as a flat list, building a line's text only when a view asks. The row
 * count is kept apart from the stack, so a push or pop needs its begin and end calls around it,
 * and a wholesale change needs resetAll afterwards.
 */
#include "quiz/StackModel.h"

#include "quiz/Direction.h"
#include "quiz/basStack.h"

StackModel::StackModel(const basStack::Module &stack, QObject *parent)
    : QAbstractListModel(parent), m_stack(stack), m_rows(qMin<int>(stack.stackCount(), stack.stackEntries().size()))
{}

int StackModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant StackModel::data(const QModelIndex &index, int role) const
{
    // A tool tip says an entry wider than the column whole.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= m_rows || index.row() >= m_stack.stackEntries().size())
        return {};
    // The slot holds an index into testWords; one out of range gives an empty line.
    const qint32 wordIndex = m_stack.stackEntries().at(index.row());
    if (wordIndex < 0 || wordIndex >= m_stack.testWords().size())
        return {};
    const basStack::TestWord &word = m_stack.testWords().at(wordIndex);
    return Direction::asked(word) + QLatin1Char(' ') + basStack::weightText(word.Weight);
}

void StackModel::beginPush(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void StackModel::endPush()
{
    // The count must change before endInsertRows, whose signal lets views read rowCount again.
    ++m_rows;
    endInsertRows();
}

void StackModel::beginPop()
{
    beginRemoveRows(QModelIndex(), 0, 0);
}

void StackModel::endPop()
{
    --m_rows;
    endRemoveRows();
}

void StackModel::resetAll()
{
    beginResetModel();
    // With a count of 5 but 3 entries, 3 rows show; a negative count gives none.
    m_rows = qMax(0, qMin<int>(m_stack.stackCount(), m_stack.stackEntries().size()));
    endResetModel();
}

QVariant StackModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return tr("Word and weight");
    return QAbstractListModel::headerData(section, orientation, role);
}
