#pragma once

// Timing, the result table's rows and memory figures: what every benchmark
// program shares, with nothing but Qt Core.

#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <functional>

// Wall time of `work`, in milliseconds.
inline double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QVector<double> values);
double maximum(const QVector<double> &values);

// One run's wall time and the CPU time this process spent on it, in
// milliseconds.  On a shared machine the wall time includes waiting for a
// core; the CPU time is what the work itself cost.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};
Timing measure(const std::function<void()> &work);
// The same, with the CPU time of the calling thread only: what holds up the
// window's event loop, without work handed to other threads.
Timing measureThisThread(const std::function<void()> &work);

// The runs of one figure.
struct Timings
{
    QVector<double> wall, cpu;
    void add(const Timing &run)
    {
        wall << run.wall;
        cpu << run.cpu;
    }
    Timing median() const { return {::median(wall), ::median(cpu)}; }
    Timing slowest() const { return {maximum(wall), maximum(cpu)}; }
};

// A line of the result table; scripts/bench.sh collects every line that
// starts with "ROW|".
struct Row
{
    QString figure;
    QString measured;
    QString floor; // the floor it is compared with, or "-"
    QString ratio; // measured / floor, or "-"
    QString goal;
    QString ok; // "yes", "NO", or "-" where the figure is only reported
};
void printRow(const Row &row);
QString ms(double value);
QString ms(const Timing &timing); // "8.85 ms (cpu 2.91 ms)"
QString ratioText(double value);
// The ratio of the CPU times, then of the wall times.
QString ratioText(const Timing &measured, const Timing &floor);
QString yesNo(bool ok);

// Peak and current resident memory of this process (VmHWM, VmRSS), in
// megabytes of 10^6 bytes.
double peakMemoryMB();
double currentMemoryMB();
