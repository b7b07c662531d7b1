#pragma once

#include "words/WordCellDelegate.h"

#include <functional>

class CharacterRow;

// The word grid's cell editor with a row of special characters under it (or
// over it, near the window's bottom edge).  The row lives on the window, not
// in the cell, so it is never cut to the cell's width; it goes when the
// editor closes.  Like every grid cell editor it takes the cell's whole text.
class CharacterDelegate : public WordCellDelegate
{
    Q_OBJECT
public:
    explicit CharacterDelegate(QObject *parent = nullptr);

    // Where the letters to offer in a cell come from; none (the default)
    // means no row.
    void setLetterSource(std::function<QStringList(const QModelIndex &)> letters) { m_letters = std::move(letters); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The row shown with an editor, if any.
    static CharacterRow *rowOf(const QWidget *editor);

private:
    static void placeRow(QWidget *editor);
    std::function<QStringList(const QModelIndex &)> m_letters;
};
