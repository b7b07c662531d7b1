#include "bench/BenchReport.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

double maximum(const QVector<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

void printRow(const Row &row)
{
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", qPrintable(row.figure), qPrintable(row.measured), qPrintable(row.floor),
                qPrintable(row.ratio), qPrintable(row.goal), qPrintable(row.ok));
    std::fflush(stdout);
}

QString ms(double value)
{
    return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 3 : 1);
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
