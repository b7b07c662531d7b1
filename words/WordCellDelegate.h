#pragma once

#include <QStyledItemDelegate>

// The grid's cell editor: a line box that takes the cell's whole text.  A
// line box cuts its text at 32,767 characters by default, so a long word
// opened and left with Enter would be stored cut short.
class WordCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
