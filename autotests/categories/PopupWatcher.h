#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

// Closes every popup menu as soon as it shows and notes how it looked, so a
// test can open the tree's popup without blocking on it.
class PopupWatcher : public QObject
{
public:
    struct Shown
    {
        QAction *defaultAction = nullptr;
        QStringList enabled; // objectNames of the enabled actions
    };

    PopupWatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            Shown shown;
            shown.defaultAction = menu->defaultAction();
            for (QAction *action : menu->actions())
                if (action->isEnabled() && !action->isSeparator())
                    shown.enabled << action->objectName();
            popups << shown;
            menu->close();
        });
        m_timer.start();
    }

    QList<Shown> popups;

private:
    QTimer m_timer;
};
