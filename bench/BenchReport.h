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
QString ratioText(double value);
QString yesNo(bool ok);

// Peak and current resident memory of this process (VmHWM, VmRSS), in
// megabytes of 10^6 bytes.
double peakMemoryMB();
double currentMemoryMB();
