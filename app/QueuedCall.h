#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

// A call made once from the event loop, however often it is asked for
// before it runs: for work asked for at a moment it must not run, such as
// a model asked for more rows while it still tells of its last change.
// Dropped with its context object.
class QueuedCall
{
public:
    void post(QObject *context, std::function<void()> call)
    {
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            context,
            [this, call = std::move(call)] {
                m_posted = false;
                call();
            },
            Qt::QueuedConnection);
    }

private:
    bool m_posted = false;
};
