#pragma once

#include <QObject>

class QTreeWidget;

// Watches the category tree's own input so the handlers can tell a mouse
// click from keyboard use:
// - the right button is the Category popup's alone (shown by the press
//   handler): Qt never sees its presses, so the selection stays put, and the
//   context-menu event that follows a right click is swallowed;
// - while a mouse button is down, a change of the current node belongs to the
//   click, which loads the words itself on release;
// - Enter, Return and Space on the tree ask for the current node's words;
// - the menu key and Shift+F10 ask for the popup.  Platforms differ in
//   whether they also send a context-menu event for these keys, so every
//   context-menu event is swallowed and the keys alone decide.
class TreeInput : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the tree and its viewport.  Install the window's
    // press filter after this one so that it runs first.
    explicit TreeInput(QTreeWidget *tree);

    bool mouseButtonDown() const { return m_buttonDown; }

signals:
    void activateKeyPressed();
    void menuKeyPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_tree;
    // Kept apart: the viewport still sends events while the tree is being
    // destroyed, when the tree can no longer be asked for it.
    QObject *m_viewport;
    bool m_buttonDown = false;
};
