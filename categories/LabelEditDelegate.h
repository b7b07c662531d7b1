#pragma once

#include <QStyledItemDelegate>
#include <functional>

// The tree's delegate, there for the in-place rename of a language: a
// committed edit (Enter, or leaving the box) goes to `afterLabelEdit`, which
// may refuse the new text by setting its cancel flag; an edit ended with Esc
// reverts without a word.
class LabelEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using AfterLabelEdit = std::function<void(qint16 &cancel, const QString &newString)>;

    LabelEditDelegate(AfterLabelEdit afterLabelEdit, QObject *parent);

    // A line box as long as the name: the default cuts at 32,767 characters.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    AfterLabelEdit m_afterLabelEdit;
};
