#pragma once

// When a window has settled: it is on screen, and a whole pass of the event
// loop delivers no event to any object (no expose, layout, paint or posted
// event is left).  Header-only, so that the empty-window floor program needs
// nothing but Qt Widgets.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

class EventCounter : public QObject
{
public:
    explicit EventCounter(QCoreApplication *app) { app->installEventFilter(this); }
    quint64 delivered = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++delivered;
        return false;
    }
};

// Runs the event loop until `window` (if any) is exposed and a pass delivers
// nothing.  False when that did not happen within `timeoutMs`.
inline bool settle(EventCounter &events, QWidget *window = nullptr, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const quint64 before = events.delivered;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool quiet = events.delivered == before;
        const bool exposed = !window || (window->windowHandle() && window->windowHandle()->isExposed());
        if (quiet && exposed)
            return true;
        if (waited.elapsed() > timeoutMs)
            return false;
        if (quiet)
            QThread::usleep(100);
    }
}
