/*
 * Moves words to another lesson, either from a menu action or by dropping them on the category
 * tree. Both ways end in moveTo(), which saves pending edits, changes the database and reloads the
 * word list. A lesson id of 0 stands throughout for no lesson, and the lesson on show is not
 * accepted as a target by the menu or the drop.
 */
#include "window/MoveWordsCommand.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "categories/CategoryTree.h"
#include "db/DataSource.h"
#include "db/NodeKeys.h"
#include "edit/WordMove.h"
#include "words/WordList.h"
#include "words/WordRowsModel.h"

#include <QAction>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

MoveWordsCommand::MoveWordsCommand(Platform &platform, DataSource &source, WordList &words, CategoryTree &categories,
                                   QTreeWidget *tree, QAction *action, QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_words(words), m_categories(categories), m_tree(tree),
      m_action(action)
{
    m_action->setObjectName(QStringLiteral("mnuEditMoveWords"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(m_action, &QAction::triggered, this, guarded(m_platform, [this] { mnuEditMoveWords_Click(); }));
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    // A scroll area receives drag events on its viewport, so the filter belongs there and not on
    // the tree itself.
    m_tree->viewport()->installEventFilter(this);
    // The menu offers what the tree holds: a lesson chosen from a popup list.
    m_choose = [this](const QVector<QPair<qint64, QString>> &lessons) -> qint64 {
        QMenu menu(m_tree);
        for (const auto &lesson : lessons)
            menu.addAction(lesson.second)->setData(lesson.first);
        const QAction *chosen = menu.exec(QCursor::pos());
        // Dismissing the menu gives a null action, returned as 0, which the caller takes as no
        // choice.
        return chosen ? chosen->data().toLongLong() : 0;
    };
}

void MoveWordsCommand::updateAction()
{
    // isVisibleTo() asks whether the tree would show if its window did, so a window not yet shown
    // doesn't disable the action.
    m_action->setEnabled(m_words.shownCategory() != 0 && m_tree->isVisibleTo(m_tree->window()));
}

QString MoveWordsCommand::lessonName(qint64 lessonId) const
{
    const QTreeWidgetItem *node = m_categories.findNode(NodeKeys::make(QLatin1Char('T'), lessonId));
    return node ? node->text(0) : QString();
}

void MoveWordsCommand::mnuEditMoveWords_Click()
{
    // Tested again because the action's state is only as fresh as the last updateAction().
    if (m_words.shownCategory() == 0 || !m_tree->isVisibleTo(m_tree->window()))
        return;
    const QVector<qint64> ids = m_words.chosenWordIds();
    if (ids.isEmpty())
        return;
    QVector<QPair<qint64, QString>> lessons;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = CategoryTree::nodeKey(*it);
        if (NodeKeys::kind(key) != QLatin1Char('T') || NodeKeys::id(key) == m_words.shownCategory())
            continue;
        // The parent's text tells apart lessons of the same name: "Unit 1" under "French" is
        // offered as "French - Unit 1".
        const QString language = (*it)->parent() ? (*it)->parent()->text(0) + QStringLiteral(" - ") : QString();
        lessons.append({NodeKeys::id(key), language + (*it)->text(0)});
    }
    if (lessons.isEmpty()) {
        m_platform.dialogs->msgBox(tr("There is no other lesson to move the words to."),
                                   MsgBox::OKOnly | MsgBox::Information);
        return;
    }
    if (const qint64 lesson = m_choose(lessons))
        moveTo(ids, lesson);
}

void MoveWordsCommand::moveTo(const QVector<qint64> &wordIds, qint64 lessonId)
{
    Database *db = m_source.database();
    // saveWordEdits() comes last, so edits are saved only when there is something to move; if it
    // reports failure, nothing is moved.
    if (!db || wordIds.isEmpty() || lessonId == 0 || !m_words.saveWordEdits())
        return;
    const QString name = lessonName(lessonId);
    // The name is filled in last, so a percent sign in it can't be mistaken for a place marker.
    // Three words give "Move 3 Words to 'Unit 1'".
    const QString text = wordIds.size() == 1 ? tr("Move Word to '%1'").arg(name)
                                             : tr("Move %1 Words to '%2'").arg(wordIds.size()).arg(name);
    {
        // The block ends the recording before the list is refreshed. A Failure is caught inside
        // it, so the refresh follows a failed move too.
        EditRecording recording(db, m_sink, text);
        try {
            moveWords(*db, wordIds, lessonId);
        } catch (const Failure &failure) {
            m_platform.dialogs->msgBox(tr("The words were not moved: %1").arg(failure.message()),
                                       MsgBox::OKOnly | MsgBox::Exclamation);
        }
    }
    m_words.RefreshWords(NodeKeys::make(QLatin1Char('T'), m_words.shownCategory()));
}

// Takes viewport coordinates, as drop events on the viewport deliver them, and returns 0 unless
// the node there is a lesson other than the one shown.
qint64 MoveWordsCommand::lessonAt(const QPoint &viewportPos) const
{
    const QString key = CategoryTree::nodeKey(m_tree->itemAt(viewportPos));
    if (NodeKeys::kind(key) != QLatin1Char('T') || NodeKeys::id(key) == m_words.shownCategory())
        return 0;
    return NodeKeys::id(key);
}

bool MoveWordsCommand::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && watched == m_tree->viewport()) {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves all
        // three types.
        auto *drop = static_cast<QDropEvent *>(event);
        const bool words = drop->mimeData()->hasFormat(QLatin1String(WordRowsModel::wordIdsFormat));
        const qint64 lesson = words ? lessonAt(drop->position().toPoint()) : 0;
        // Accepted wherever the pointer enters, even off a lesson, because Qt sends no move events
        // to a widget that refused the enter. Each move then decides for its own position. The
        // action is reported as a copy so that the drag's source isn't asked to remove rows;
        // moveTo() does the moving.
        if (type == QEvent::DragEnter && words) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else if (type == QEvent::DragMove) {
            if (lesson != 0) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
        } else if (type == QEvent::Drop && lesson != 0) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drag has ended: the grid reloads its rows.
            const QVector<qint64> ids = WordRowsModel::wordIdsOf(drop->mimeData());
            // The ids are taken out beforehand because the mime data can't be relied on after the
            // event. With this object as context, the timer's call is dropped if the command is
            // destroyed first.
            QTimer::singleShot(0, this, guarded(m_platform, [this, ids, lesson] { moveTo(ids, lesson); }));
        }
        // Word drags are kept from the tree's own handling, even a drop that hits no lesson; other
        // drags go on to it.
        return words;
    }
    return QObject::eventFilter(watched, event);
}
