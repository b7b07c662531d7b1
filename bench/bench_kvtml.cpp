// Hostile KVTML shapes against a plain word list of the same size: the peak
// memory and CPU time of reading each as the import reads it (the reader,
// then the table the preview and the importer use), each in a child process
// of its own so one shape's peak is not another's, with the address space
// capped 4 GB above the parent's so a shape that would take more ends its
// child, not the machine.
#include "app/Failure.h"
#include "bench/BenchReport.h"
#include "interop/ImportTable.h"
#include "interop/KvtmlReader.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

struct ChildRun
{
    QString outcome;     // "read", "refused", "out of memory", "crashed (signal n)"
    double peakMB = 0;   // above the child's own resident memory at its start
    double cpuMs = 0;
};

ChildRun readInChild(const QByteArray &xml)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {QStringLiteral("no pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // A forked child starts with fewer resident pages than its parent
        // (libraries not yet touched): count from its own.
        const QByteArray start = QByteArray::number(statusKB("VmRSS:")) + '\n';
        [[maybe_unused]] const auto sent = ::write(fds[1], start.constData(), size_t(start.size()));
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(statusKB("VmSize:") + 4LL * 1024 * 1024) * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
        const char *said = "read";
        try {
            const ImportTable table = tableFromKvtml(readKvtml(xml), QStringLiteral("bench.kvtml"));
        } catch (const Failure &) {
            said = "refused";
        } catch (const std::bad_alloc &) {
            said = "out of memory";
        }
        [[maybe_unused]] const auto written = ::write(fds[1], said, std::strlen(said));
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return {QStringLiteral("no child")};
    }
    QByteArray said;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ChildRun run;
    const qsizetype newline = said.indexOf('\n');
    run.outcome = WIFSIGNALED(status) ? QStringLiteral("crashed (signal %1)").arg(WTERMSIG(status))
                                      : QString::fromUtf8(said.mid(newline + 1));
    run.peakMB = double(qint64(usage.ru_maxrss) - said.left(newline).toLongLong()) * 1024 / 1e6;
    run.cpuMs = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
                (double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return run;
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

QByteArray nestedLessons(int depth, int nameLength)
{
    const QByteArray open =
        "<container>" + (nameLength > 0 ? "<name>" + QByteArray(nameLength, 'x') + "</name>" : QByteArray()) + "\n";
    return "<kvtml version=\"2.0\"><lessons>\n" + repeated(open, depth) + "<entry id=\"0\"/>" +
           repeated("</container>", depth) +
           "</lessons><entries><entry id=\"0\"><translation id=\"0\"><text>dog</text></translation></entry>"
           "</entries></kvtml>";
}

QByteArray identifiersByEntries(int identifiers, int entries)
{
    QByteArray out = "<kvtml version=\"2.0\"><identifiers>";
    for (int i = 0; i < identifiers; ++i)
        out += "<identifier id=\"" + QByteArray::number(i) + "\"/>\n";
    out += "</identifiers><entries>";
    for (int i = 0; i < entries; ++i)
        out += "<entry id=\"" + QByteArray::number(i) + "\"/>\n";
    return out + "</entries></kvtml>";
}

QByteArray billionLaughs()
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml [\n <!ENTITY a \"lol\">\n";
    for (char name = 'b'; name <= 'j'; ++name)
        out += " <!ENTITY " + QByteArray(1, name) + " \"" + repeated("&" + QByteArray(1, char(name - 1)) + ";", 10) + "\">\n";
    return out + "]>\n<kvtml version=\"2.0\"><information><title>&j;</title></information></kvtml>";
}

// The floor: an ordinary word list of at least `bytes`: two languages,
// lessons of 100 words.
QByteArray plainFile(qsizetype bytes)
{
    QByteArray entries, lessons = "<container><name>Lesson</name>";
    int n = 0;
    for (; entries.size() + lessons.size() < bytes; ++n) {
        const QByteArray id = QByteArray::number(n);
        entries += "<entry id=\"" + id + "\"><translation id=\"0\"><text>word " + id +
                   "</text></translation><translation id=\"1\"><text>Wort " + id + "</text></translation></entry>\n";
        lessons += "<entry id=\"" + id + "\"/>";
        if (n % 100 == 99)
            lessons += "</container><container><name>Lesson</name>";
    }
    return "<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><name>English</name></identifier>"
           "<identifier id=\"1\"><name>Deutsch</name></identifier></identifiers><entries>" +
           entries + "</entries><lessons>" + lessons + "</container></lessons></kvtml>";
}

QString kb(qsizetype bytes)
{
    return bytes >= 1000000 ? QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 2)
                            : QStringLiteral("%1 KB").arg(double(bytes) / 1e3, 0, 'f', 0);
}

QString shown(const ChildRun &run)
{
    return QStringLiteral("%1: %2 MB, cpu %3").arg(run.outcome).arg(run.peakMB, 0, 'f', 1).arg(ms(run.cpuMs));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    struct Shape
    {
        QString name;
        QByteArray xml;
    };
    const QVector<Shape> shapes = {
        {QStringLiteral("50,000 nested lesson containers"), nestedLessons(50000, 0)},
        {QStringLiteral("10,000 nested lessons, 100-letter names"), nestedLessons(10000, 100)},
        {QStringLiteral("100 nested lessons, 100,000-letter names"), nestedLessons(100, 100000)},
        {QStringLiteral("5,000 identifiers by 5,000 entries"), identifiersByEntries(5000, 5000)},
        {QStringLiteral("billion laughs"), billionLaughs()},
    };
    bool allBounded = true;
    for (const Shape &shape : shapes) {
        const ChildRun hostile = readInChild(shape.xml);
        const ChildRun floor = readInChild(plainFile(shape.xml.size()));
        // Memory within 3 times an ordinary file's, or 16 MB for a small file.
        const bool bounded = hostile.outcome != QLatin1String("out of memory") && !hostile.outcome.startsWith("crashed") &&
                             hostile.peakMB <= std::max(3 * floor.peakMB, 16.0);
        allBounded = allBounded && bounded;
        printRow({QStringLiteral("KVTML %1 (%2)").arg(shape.name, kb(shape.xml.size())), shown(hostile), shown(floor),
                  floor.peakMB > 0 ? ratioText(hostile.peakMB / floor.peakMB) : QStringLiteral("-"),
                  QStringLiteral("memory < 3x plain file (or 16 MB); no crash"), yesNo(bounded)});
    }
    // A missed goal shows as NO in the table; it is not a failure of the program.
    Q_UNUSED(allBounded);
    return 0;
}
