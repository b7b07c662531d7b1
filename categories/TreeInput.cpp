/*
 * Watches a tree and its viewport, turns the menu, Enter and Space keys into signals, and tracks
 * whether a mouse button is down. CategoryTree uses that state to load words from a current-item
 * change only when no click caused it.
 */
#include "categories/TreeInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

TreeInput::TreeInput(QTreeWidget *tree) : QObject(tree), m_tree(tree), m_viewport(tree->viewport())
{
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
}

bool TreeInput::eventFilter(QObject *watched, QEvent *event)
{
    const bool onViewport = watched == m_viewport;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (!onViewport)
            break;
        // Swallowed before the tree sees it, so a right click leaves the current node alone.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            return true;
        // The second press of a double click comes as MouseButtonDblClick, so it must set the flag
        // too.
        m_buttonDown = event->type() != QEvent::MouseButtonRelease;
        break;
    case QEvent::ContextMenu:
        return true;
    case QEvent::KeyPress:
        if (watched == m_tree) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Menu ||
                (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
                emit menuKeyPressed();
                return true;
            }
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                emit activateKeyPressed();
                break;
            default:
                break;
            }
        }
        break;
    case QEvent::FocusOut:
        // A flag left set after focus has gone would stop keyboard moves from loading words.
        if (watched == m_tree)
            m_buttonDown = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
