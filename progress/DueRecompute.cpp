/*
 * Spreads a recompute over many turns of the event loop: a timer calls step() until it returns
 * false, first for the marking parts, then for the stale words, and finished() follows.
 */
#include "progress/DueRecompute.h"

#include "progress/WordMemory.h"

#include <limits>

DueRecompute::DueRecompute(std::weak_ptr<Database> db, const Fsrs::Parameters &parameters, QObject *parent)
    : QObject(parent), m_db(std::move(db)), m_parameters(parameters), m_markedUpTo(std::numeric_limits<qint64>::min())
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!step()) {
            // Stopped before the signal, so running() is already false for whoever handles it.
            m_timer.stop();
            emit finished();
        }
    });
}

void DueRecompute::setPartSize(int words, int answers)
{
    m_words = qMax(words, 1);
    m_answers = qMax(answers, 1);
}

void DueRecompute::start()
{
    m_timer.start();
}

bool DueRecompute::step()
{
    const std::shared_ptr<Database> db = m_db.lock();
    // The database is held only weakly: once it is gone the run ends, with no part counted.
    if (!db)
        return false;
    ++m_parts;
    bool more;
    if (m_marking) {
        more = WordMemory::markForRetention(*db, m_parameters, m_markedUpTo, m_words);
        if (!more) {
            m_marking = false;
            more = true; // the stale words come next
        }
    } else {
        more = WordMemory::recomputeSomeStale(*db, m_parameters, m_answers);
    }
    emit partDone(m_parts);
    return more;
}
