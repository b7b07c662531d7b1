#pragma once

#include "progress/Fsrs.h"

#include <QObject>
#include <QTimer>
#include <memory>

class Database;

// A change of the desired retention recomputes every word's due day, seconds
// of work on a large file.  Done here in parts on the window's thread, each
// a transaction of a bounded number of rows (WordMemory::markForRetention,
// then WordMemory::recomputeSomeStale), with the event loop turning between
// two parts, so the window answers all along.  The summary is whole after
// every part: a read in between (the statistics, a Due-words test) finishes
// what is left itself.  Where the file cannot take a part now, the parts
// stop and the next read does the rest, as it always did.
class DueRecompute : public QObject
{
    Q_OBJECT
public:
    // Each part is well within one frame of the window on the largest files.
    static constexpr int wordsPerMark = 5000;
    static constexpr int answersPerPart = 1500;

    DueRecompute(std::weak_ptr<Database> db, const Fsrs::Parameters &parameters, QObject *parent = nullptr);

    void setPartSize(int words, int answers);
    // The parts start at the next turn of the event loop.
    void start();
    // One part now: false when nothing is left.
    bool step();
    bool running() const { return m_timer.isActive(); }
    int parts() const { return m_parts; }

signals:
    void partDone(int part);
    // Nothing left to recompute (or nothing the file takes now).
    void finished();

private:
    std::weak_ptr<Database> m_db;
    Fsrs::Parameters m_parameters;
    int m_words = wordsPerMark;
    int m_answers = answersPerPart;
    bool m_marking = true;
    qint64 m_markedUpTo;
    int m_parts = 0;
    QTimer m_timer;
};
