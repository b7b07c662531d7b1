#include "words/WordGrid.h"

#include "db/DataSource.h"
#include "words/WordCellDelegate.h"
#include "words/WordRowsModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

namespace {

// Column widths as laid out, in twips (15 to a pixel at the layout's scale).
struct ColumnLayout
{
    const char *field;
    int twips;
};
constexpr ColumnLayout shownColumns[] = {{"WordEnglish", 1470}, {"Article", 570}, {"WordForeign", 1395}};

// What a screen reader calls a cell's editor.
QString editorName(const QString &field)
{
    if (field.compare(QLatin1String("WordEnglish"), Qt::CaseInsensitive) == 0)
        return WordGrid::tr("English word");
    if (field.compare(QLatin1String("Article"), Qt::CaseInsensitive) == 0)
        return WordGrid::tr("Article");
    if (field.compare(QLatin1String("WordForeign"), Qt::CaseInsensitive) == 0)
        return WordGrid::tr("Foreign word");
    return field;
}

} // namespace

WordGrid::WordGrid(QWidget *parent) : QTableView(parent), m_rows(new WordRowsModel(this))
{
    setModel(m_rows);
    setItemDelegate(new WordCellDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Selected rows can be dragged onto a lesson in the tree, which moves them.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // Tab goes on to the next control: arrow keys move between the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Column widths are fixed; the user may change the height of the rows,
    // which all start alike, so that long lists scroll without measuring.
    QHeaderView *columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    QHeaderView *selectors = verticalHeader();
    selectors->setVisible(true);
    selectors->setSectionResizeMode(QHeaderView::Interactive);
    selectors->setDefaultSectionSize(fontMetrics().height() + 6);
    selectors->setMinimumSectionSize(fontMetrics().height() / 2);
    // Wide enough for the marks of the edited row and of the new row.
    const int mark = std::max(fontMetrics().horizontalAdvance(QStringLiteral("\u270E")),
                              fontMetrics().horizontalAdvance(QLatin1Char('*')));
    selectors->setMinimumWidth(mark + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, selectors) + 2);
    selectors->setDefaultAlignment(Qt::AlignCenter);

    m_deleteRows = new QAction(tr("Delete Row"), this);
    m_deleteRows->setObjectName(QStringLiteral("actDeleteWords"));
    connect(m_deleteRows, &QAction::triggered, this, [this] {
        const QList<int> doomed = rowsToDelete();
        if (!doomed.isEmpty())
            emit deleteRowsRequested(doomed);
    });
    // The grid builds its menu itself, to open it from the keyboard too.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    addAction(m_deleteRows);
    selectors->setContextMenuPolicy(Qt::ActionsContextMenu);
    selectors->addAction(m_deleteRows);

    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        layOutColumns();
        // Keyboard users start on the first row, as a bound grid does.
        const QModelIndex first = m_rows->index(0, firstVisibleColumn());
        if (first.isValid())
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    });
}

void WordGrid::setSourceTable(WordsModel *table)
{
    if (m_rows->sourceModel() == table)
        return;
    m_rows->setSourceModel(table);
}

void WordGrid::layOutColumns()
{
    QHeaderView *columns = horizontalHeader();
    const WordsModel *table = m_rows->table();
    if (!table)
        return;
    const QStringList names = table->fieldNames();
    for (int c = 0; c < names.size(); ++c) {
        const QString &name = names.at(c);
        const auto shown = std::find_if(std::begin(shownColumns), std::end(shownColumns), [&](const ColumnLayout &l) {
            return name.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0;
        });
        if (shown == std::end(shownColumns)) {
            setColumnHidden(c, true);
            continue;
        }
        setColumnHidden(c, false);
        // As laid out, but never narrower than the caption needs.
        const int laidOut = (shown->twips + 7) / 15;
        const QString caption = m_rows->headerData(c, Qt::Horizontal).toString();
        const int margin = columns->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns);
        const int needed = columns->fontMetrics().horizontalAdvance(caption) + 2 * margin + 2;
        // And never narrower than the style draws the caption with its
        // padding, which some styles make wider than the header margin.
        // (The header's own size hint measures a bold caption; these never are.)
        QStyleOptionHeader option;
        option.initFrom(columns);
        option.orientation = Qt::Horizontal;
        option.section = c;
        option.text = caption;
        const int drawn = columns->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), columns).width();
        setColumnWidth(c, std::max({laidOut, needed, drawn}));
    }
}

int WordGrid::firstVisibleColumn() const
{
    const QHeaderView *columns = horizontalHeader();
    for (int v = 0; v < columns->count(); ++v) {
        const int logical = columns->logicalIndex(v);
        if (!columns->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

int WordGrid::lastVisibleColumn() const
{
    const QHeaderView *columns = horizontalHeader();
    for (int v = columns->count() - 1; v >= 0; --v) {
        const int logical = columns->logicalIndex(v);
        if (!columns->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

void WordGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        editor = focusWidget() != this ? focusWidget() : nullptr;
    if (!editor || !isAncestorOf(editor))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void WordGrid::fetchAll()
{
    m_rows->fetchAll();
}

void WordGrid::goToRow(int row)
{
    if (row < 0 || row >= m_rows->rowCount())
        return;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() && !isColumnHidden(current.column()) ? current.column() : firstVisibleColumn();
    const QModelIndex target = m_rows->index(row, column);
    setCurrentIndex(target);
    scrollTo(target);
}

bool WordGrid::goToWord(qint64 word)
{
    const int id = m_rows->fieldIndex(QStringLiteral("ID"));
    if (id < 0)
        return false;
    for (int row = 0;; ++row) {
        while (row >= m_rows->realRowCount() && m_rows->canFetchMore(QModelIndex()))
            m_rows->fetchMore(QModelIndex());
        if (row >= m_rows->realRowCount())
            return false;
        if (m_rows->index(row, id).data(Qt::EditRole).toLongLong() == word) {
            setRowHidden(row, false);
            goToRow(row);
            return true;
        }
    }
}

void WordGrid::showOnlyWords(const QSet<qint64> &words)
{
    const int id = m_rows->fieldIndex(QStringLiteral("ID"));
    if (id < 0)
        return;
    fetchAll();
    const int rows = m_rows->realRowCount();
    for (int row = 0; row < rows; ++row)
        setRowHidden(row, !words.contains(m_rows->index(row, id).data(Qt::EditRole).toLongLong()));
    for (int row = rows; row < m_rows->rowCount(); ++row)
        setRowHidden(row, false);
    // The current row stays on show.
    const QModelIndex current = currentIndex();
    if (current.isValid() && isRowHidden(current.row())) {
        for (int row = 0; row < m_rows->rowCount(); ++row) {
            if (!isRowHidden(row)) {
                goToRow(row);
                break;
            }
        }
    }
}

void WordGrid::showAllWords()
{
    for (int row = 0; row < m_rows->rowCount(); ++row)
        setRowHidden(row, false);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void WordGrid::moveToFirst()
{
    goToRow(0);
}

void WordGrid::moveToPrevious()
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    goToRow(std::max(0, row - 1));
}

void WordGrid::moveToNext()
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row + 1 >= m_rows->rowCount() && m_rows->canFetchMore(QModelIndex()))
        m_rows->fetchMore(QModelIndex());
    // The data source stops at its last word; the blank row is for typing.
    const int last = m_rows->realRowCount() - 1;
    if (last < 0)
        return;
    goToRow(std::min(row + 1, last));
}

void WordGrid::moveToLast()
{
    fetchAll();
    const int last = m_rows->realRowCount() - 1;
    goToRow(last >= 0 ? last : m_rows->newRow());
}

QList<int> WordGrid::selectedWholeRows() const
{
    QList<int> result;
    if (!selectionModel())
        return result;
    const QModelIndexList whole = selectionModel()->selectedRows();
    for (const QModelIndex &index : whole)
        result.append(index.row());
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QList<int> WordGrid::rowsToDelete() const
{
    QList<int> result = selectedWholeRows();
    if (result.isEmpty() && currentIndex().isValid())
        result.append(currentIndex().row());
    return result;
}

void WordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class first writes an open editor's text into the row left.
    QTableView::currentChanged(current, previous);
    const int now = current.isValid() ? current.row() : -1;
    const int before = previous.isValid() ? previous.row() : -1;
    if (now != before)
        emit currentRowChanged(now, before);
}

void WordGrid::keyPressEvent(QKeyEvent *event)
{
    // A grid that is not on show changes nothing, whatever still sends it keys.
    if (!isVisible()) {
        event->ignore();
        return;
    }
    // The menu key opens the menu through the platform; Shift+F10 is ours.
    if (state() != QAbstractItemView::EditingState && event->key() == Qt::Key_F10 &&
        event->modifiers() == Qt::ShiftModifier) {
        popUpRowMenu(true, QPoint());
        event->accept();
        return;
    }
    if (state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Delete) {
            const QList<int> doomed = rowsToDelete();
            if (!doomed.isEmpty()) {
                emit deleteRowsRequested(doomed);
                event->accept();
                return;
            }
        } else if (event->key() == Qt::Key_Escape && m_rows->hasPendingEdit()) {
            m_rows->revertPending();
            event->accept();
            return;
        } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            // Enter opens the current cell; F2, the usual key, starts a test.
            if (edit(currentIndex(), EditKeyPressed, event)) {
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

void WordGrid::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    popUpRowMenu(event->reason() == QContextMenuEvent::Keyboard, event->globalPos());
}

void WordGrid::popUpRowMenu(bool fromKeyboard, const QPoint &globalPos)
{
    QMenu menu(this);
    menu.addActions(actions());
    if (menu.actions().isEmpty())
        return;
    QPoint at = globalPos;
    if (fromKeyboard) {
        // From the keyboard the menu opens at the current cell with its
        // first item active, so that it is read out and Enter runs it.  The
        // item is made active once the menu is on screen: made active before,
        // its focus is announced for a menu a screen reader cannot see yet.
        QAction *first = menu.actions().constFirst();
        QTimer::singleShot(0, &menu, [&menu, first] { menu.setActiveAction(first); });
        const QRect cell = visualRect(currentIndex());
        at = viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
    }
    menu.exec(at);
}

bool WordGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!isVisible())
        return false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    const WordsModel *table = m_rows->table();
    if (QWidget *editor = indexWidget(index); editor && table)
        editor->setAccessibleName(editorName(table->fieldNames().value(index.column())));
    return true;
}

void WordGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QModelIndex before = currentIndex();
    QTableView::closeEditor(editor, hint);
    // Tab past the last cell or Shift+Tab before the first leaves the grid.
    const bool onward = hint == QAbstractItemDelegate::EditNextItem;
    if ((onward || hint == QAbstractItemDelegate::EditPreviousItem) && currentIndex() == before &&
        state() != QAbstractItemView::EditingState)
        focusNextPrevChild(onward);
}

QModelIndex WordGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int lastRow = m_rows->rowCount() - 1;

    if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier)) {
        fetchAll();
        const int last = m_rows->realRowCount() - 1;
        return m_rows->index(last >= 0 ? last : m_rows->newRow(), lastVisibleColumn());
    }

    // The cells end at the first and the last: Tab from an open cell never
    // wraps round to the other end.
    if (current.isValid() && cursorAction == MovePrevious && current.row() == 0 &&
        current.column() == firstVisibleColumn())
        return QModelIndex();
    if (current.isValid() && current.row() == lastRow) {
        const bool down = cursorAction == MoveDown || cursorAction == MovePageDown;
        const bool onward = cursorAction == MoveNext && current.column() == lastVisibleColumn();
        if ((down || onward) && m_rows->canFetchMore(QModelIndex())) {
            m_rows->fetchMore(QModelIndex());
        } else if ((down || onward) && m_rows->pendingRow() == current.row()) {
            // A new word is saved on the way to the next blank row.
            emit saveRowRequested(current.row());
            if (!m_rows->hasPendingEdit() && current.row() + 1 < m_rows->rowCount())
                return m_rows->index(current.row() + 1, onward ? firstVisibleColumn() : current.column());
            return current;
        } else if (onward) {
            return QModelIndex();
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}
