#include "words/CharacterDelegate.h"

#include "quiz/CharacterRow.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace {
const char *const rowProperty = "characterRow";
}

CharacterDelegate::CharacterDelegate(QObject *parent) : WordCellDelegate(parent) {}

QWidget *CharacterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = WordCellDelegate::createEditor(parent, option, index);
    auto *box = qobject_cast<QLineEdit *>(editor);
    const QStringList offered = m_letters && box ? m_letters(index) : QStringList();
    if (offered.isEmpty())
        return editor;

    auto *row = new CharacterRow(parent->window());
    row->setTarget(box);
    row->setCharacters(offered);
    editor->setProperty(rowProperty, QVariant::fromValue(static_cast<QObject *>(row)));
    // The row goes with its editor; hiding it first keeps a closing editor
    // from leaving it drawn for a moment.
    QObject::connect(editor, &QObject::destroyed, row, [row] {
        row->hide();
        row->deleteLater();
    });
    return editor;
}

void CharacterDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    placeRow(editor);
}

bool CharacterDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The row is no child of the editor: it must follow the editor's own
    // hiding and showing, as when another tab hides the grid.
    if (auto *editor = qobject_cast<QWidget *>(watched)) {
        if (CharacterRow *row = rowOf(editor)) {
            if (event->type() == QEvent::Hide)
                row->hide();
            else if (event->type() == QEvent::Show)
                placeRow(editor);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

CharacterRow *CharacterDelegate::rowOf(const QWidget *editor)
{
    return editor ? qobject_cast<CharacterRow *>(editor->property(rowProperty).value<QObject *>()) : nullptr;
}

void CharacterDelegate::placeRow(QWidget *editor)
{
    CharacterRow *row = rowOf(editor);
    if (!row)
        return;
    QWidget *window = row->parentWidget();
    const QSize size = row->sizeHint();
    const QPoint cellTop = editor->mapTo(window, QPoint(0, 0));
    const QPoint cellBottom = editor->mapTo(window, QPoint(0, editor->height()));
    int x = qBound(0, cellTop.x(), qMax(0, window->width() - size.width()));
    int y = cellBottom.y() + 1;
    if (y + size.height() > window->height())
        y = qMax(0, cellTop.y() - size.height() - 1);
    row->setGeometry(x, y, qMin(size.width(), window->width()), size.height());
    row->raise();
    // Editors are placed while hidden too (the grid on another tab).
    row->setVisible(editor->isVisible());
}
