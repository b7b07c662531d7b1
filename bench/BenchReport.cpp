/*
 * Times pieces of work, reduces repeated runs to a median or maximum, and prints results as
 * one-line table rows. Both measure functions go through measureOn, which pairs wall time with the
 * CPU clock its caller picks; the text helpers turn the numbers into cells for printRow. Memory
 * figures are read from the Linux process status file.
 */
#include "bench/BenchReport.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <time.h>

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    // Sorting works on the by-value copy, so the caller's runs keep their order. An even count
    // gives the mean of the middle two: 4, 1, 3, 2 gives 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

double maximum(const QVector<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

namespace {
double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Timing measureOn(clockid_t clock, const std::function<void()> &work)
{
    // The CPU clock is read first and last, around the wall timer, so the timer's own small cost
    // never lands in the wall time.
    const double cpu = cpuMs(clock);
    QElapsedTimer timer;
    timer.start();
    work();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    return {wall, cpuMs(clock) - cpu};
}
} // namespace

Timing measure(const std::function<void()> &work)
{
    return measureOn(CLOCK_PROCESS_CPUTIME_ID, work);
}

Timing measureThisThread(const std::function<void()> &work)
{
    return measureOn(CLOCK_THREAD_CPUTIME_ID, work);
}

void printRow(const Row &row)
{
    // One line, and no cell may hold the separator.
    auto cell = [](QString text) {
        // A pipe would add a cell and a line break would end the row; simplified() folds line
        // breaks and runs of blanks into single spaces.
        text.replace(QLatin1Char('|'), QLatin1Char('/'));
        return text.simplified().toUtf8();
    };
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", cell(row.figure).constData(), cell(row.measured).constData(),
                cell(row.floor).constData(), cell(row.ratio).constData(), cell(row.goal).constData(),
                cell(row.ok).constData());
    std::fflush(stdout);
}

QString ms(double value)
{
    // Values below 10 keep three decimals, larger ones a single decimal: 2.9144 gives "2.914 ms",
    // 122.44 gives "122.4 ms".
    return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 3 : 1);
}

QString ms(const Timing &timing)
{
    return QStringLiteral("%1 (cpu %2)").arg(ms(timing.wall), ms(timing.cpu));
}

QString ratioText(const Timing &measured, const Timing &floor)
{
    return QStringLiteral("%1 (wall %2)")
        .arg(ratioText(measured.cpu / floor.cpu), ratioText(measured.wall / floor.wall));
}

QString ratioText(double value)
{
    return QStringLiteral("%1x").arg(value, 0, 'f', 2);
}

QString yesNo(bool ok)
{
    return ok ? QStringLiteral("yes") : QStringLiteral("NO");
}

namespace {
double statusMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match, not just its beginning. The value counts units
    // of 1024 bytes, so 123456 kB gives about 126.4 MB.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            // "VmHWM:    123456 kB"
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() * 1024.0 / 1e6;
        }
    }
    return -1;
}
} // namespace

double peakMemoryMB()
{
    return statusMB("VmHWM");
}

double currentMemoryMB()
{
    return statusMB("VmRSS");
}
