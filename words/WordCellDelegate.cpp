/*
 * Qt picks the editor for the cell's value, and only a line box has its length limit raised; other
 * editors pass unchanged.
 */
#include "words/WordCellDelegate.h"

#include <QLineEdit>
#include <limits>

QWidget *WordCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}
