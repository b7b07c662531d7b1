#include "categories/LabelEditDelegate.h"

#include <QLineEdit>
#include <limits>

LabelEditDelegate::LabelEditDelegate(AfterLabelEdit afterLabelEdit, QObject *parent)
    : QStyledItemDelegate(parent), m_afterLabelEdit(std::move(afterLabelEdit))
{
}

QWidget *LabelEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    // Only a language is renamed in place; a screen reader says what is typed.
    if (editor)
        editor->setAccessibleName(tr("Language name"));
    return editor;
}

void LabelEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Only a committed edit gets here; Esc closes the editor without it.
    const auto *line = qobject_cast<QLineEdit *>(editor);
    const QString newString = line ? line->text() : index.data(Qt::EditRole).toString();
    qint16 cancel = 0;
    m_afterLabelEdit(cancel, newString);
    if (cancel == 0)
        QStyledItemDelegate::setModelData(editor, model, index);
}
