#pragma once

#include <QList>
#include <QSet>
#include <QTableView>

class QAction;
class WordsModel;
class WordRowsModel;

// The grid of one category's words: English, article and foreign word of
// each row, then a blank row for a new word.  It edits in place: typing or
// Enter opens a cell (F2 belongs to the Test menu), Enter keeps the cell's new
// text, Esc drops it (a second Esc drops the row's unsaved edits).  The arrow
// keys move between cells; Tab leaves the grid for the next control, except
// from an open cell, where it moves on to the next cell as a form does, and
// leaves the grid only past its first or last cell.  Delete removes the rows
// selected whole, or else the current row.  A row is saved when the grid
// moves to another row; the window saves what is left when it loads other
// words or closes.  A grid that is not on show takes no keys and opens no
// cell.
class WordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit WordGrid(QWidget *parent = nullptr);
    using QTableView::edit;

    // The rows shown: the table model's rows and the blank row.
    WordRowsModel *rows() const { return m_rows; }
    void setSourceTable(WordsModel *table);

    // Writes an open cell editor's text into its row and closes the editor.
    void commitOpenEditor();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // The navigation bar's moves.  Moving last reads every remaining row.
    void moveToFirst();
    void moveToPrevious();
    void moveToNext();
    void moveToLast();
    // Reads every row the query still holds (Ctrl+End, moving last).
    void fetchAll();

    // Rows selected whole through the row selectors, ascending.
    QList<int> selectedWholeRows() const;
    // What the context menu's deletion removes: the rows selected whole, or
    // else the current row.
    QList<int> rowsToDelete() const;
    QAction *deleteRowsAction() const { return m_deleteRows; }

    // Makes the row of the word with this ID current and scrolls to it,
    // reading on through the query as far as needed; false when the grid
    // does not hold it.
    bool goToWord(qint64 word);
    // Hides the rows of other words (the blank row stays, for typing); the
    // next fill of the grid shows every row again.
    void showOnlyWords(const QSet<qint64> &words);
    void showAllWords();

signals:
    void currentRowChanged(int current, int previous);
    // Leaving the last row downwards: its edits must be saved first, so that
    // the next blank row exists.
    void saveRowRequested(int row);
    void deleteRowsRequested(const QList<int> &rows);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void layOutColumns();
    void popUpRowMenu(bool fromKeyboard, const QPoint &globalPos);
    void goToRow(int row);
    int firstVisibleColumn() const;
    int lastVisibleColumn() const;

    WordRowsModel *m_rows;
    QAction *m_deleteRows;
};
