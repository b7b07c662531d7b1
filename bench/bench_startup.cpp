// Start-up time: the program's start-up (bench_startup_program: app/main.cpp's
// steps, ended once the main window is on screen and idle) against an empty
// Qt window started the same way (bench_startup_floor).  Both are launched as
// child processes, offscreen, with a fresh settings folder each time, in a
// folder holding the database as vkVocabulary.mdb; each is timed from spawn
// to exit, and the medians are compared.  A window with one label is timed
// too, to show what text alone costs; and the program once more with the
// settings an earlier run left (the usual start: nothing to write).  With
// --big-first, the program also starts on a database whose first category
// holds many words: the grid is hidden at start-up, so that start must cost
// what a start with small categories costs, and stay small in memory, also
// a second later, once the window has had its pauses (--linger).
//   bench_startup --db FILE [--big-first FILE] [--runs N]
#include "bench/BenchReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One start: the time from spawn to exit and the CPU time the child spent
// (a negative wall time when it failed), and its peak resident memory.
struct Launch
{
    Timing timing;
    double peakMiB = 0;
};

// Runs `program` in `folder` with a fresh settings folder, or with
// `keptConfig`.
Launch launch(const QString &program, const QString &folder, const char *argument = nullptr,
              const QString &keptConfig = QString())
{
    QTemporaryDir config;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray configPath = QFile::encodeName(keptConfig.isEmpty() ? config.path() : keptConfig);

    const double started = nowMs();
    const pid_t child = fork();
    if (child < 0)
        return {{-1, 0}};
    if (child == 0) {
        if (chdir(where.constData()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", configPath.constData(), 1);
        execl(path.constData(), path.constData(), argument, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (done < 0)
            return {{-1, 0}};
        if (nowMs() - started > 120000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::fprintf(stderr, "%s took over two minutes\n", path.constData());
            return {{-1, 0}};
        }
        usleep(100);
    }
    const double elapsed = nowMs() - started;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", path.constData(), status);
        return {{-1, 0}};
    }
    auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {{elapsed, ms(usage.ru_utime) + ms(usage.ru_stime)}, usage.ru_maxrss / 1024.0};
}

QString mib(double value)
{
    return QStringLiteral("%1 MiB").arg(value, 0, 'f', 1);
}

// A folder holding `database` as the program's default database.
bool place(const QString &database, const QTemporaryDir &folder)
{
    if (QFile::copy(database, folder.filePath(QStringLiteral("vkVocabulary.mdb"))))
        return true;
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(database));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString database, bigFirst;
    int runs = 11;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            database = args.at(++i);
        else if (args.at(i) == QLatin1String("--big-first") && i + 1 < args.size())
            bigFirst = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_startup --db FILE [--big-first FILE] [--runs N]\n");
            return 2;
        }
    }
    if (database.isEmpty()) {
        std::fprintf(stderr, "usage: bench_startup --db FILE [--big-first FILE] [--runs N]\n");
        return 2;
    }

    const QString here = QCoreApplication::applicationDirPath();
    const QString program = here + QStringLiteral("/bench_startup_program");
    const QString floor = here + QStringLiteral("/bench_startup_floor");
    QTemporaryDir folder, bigFolder;
    if (!place(database, folder) || (!bigFirst.isEmpty() && !place(bigFirst, bigFolder)))
        return 1;

    // The settings a first run leaves, dated back before each start as a
    // file of an earlier day is.
    QTemporaryDir kept;
    if (launch(program, folder.path(), nullptr, kept.path()).timing.wall < 0)
        return 1;
    const QString keptFile = kept.filePath(QStringLiteral("velko-SOFTWARE/velko-VOCABULARY.reg"));
    const auto dateBack = [&] {
        QFile file(keptFile);
        return file.open(QIODevice::ReadOnly) &&
               file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    };

    // Turns about, so a busy moment of the machine hits all alike; the
    // first round only fills the file cache.
    Timings programTimes, floorTimes, textTimes, keptTimes, bigTimes, splashTimes, splashFloorTimes;
    QVector<double> programPeaks, floorPeaks, bigPeaks, lingerPeaks, bigLingerPeaks;
    for (int r = 0; r <= runs; ++r) {
        const Launch p = launch(program, folder.path());
        const Launch f = launch(floor, folder.path());
        const Launch t = launch(floor, folder.path(), "--text");
        const Launch sf = launch(floor, folder.path(), "--splash");
        const Launch s = launch(program, folder.path(), "--splash");
        if (!dateBack())
            return 1;
        const Launch k = launch(program, folder.path(), nullptr, kept.path());
        const Launch b = bigFirst.isEmpty() ? Launch{{0, 0}} : launch(program, bigFolder.path());
        const Launch l = bigFirst.isEmpty() ? Launch{{0, 0}} : launch(program, folder.path(), "--linger");
        const Launch bl = bigFirst.isEmpty() ? Launch{{0, 0}} : launch(program, bigFolder.path(), "--linger");
        if (p.timing.wall < 0 || f.timing.wall < 0 || t.timing.wall < 0 || sf.timing.wall < 0 || s.timing.wall < 0 || k.timing.wall < 0 ||
            b.timing.wall < 0 || l.timing.wall < 0 || bl.timing.wall < 0)
            return 1;
        if (r > 0) {
            programTimes.add(p.timing);
            floorTimes.add(f.timing);
            textTimes.add(t.timing);
            splashFloorTimes.add(sf.timing);
            splashTimes.add(s.timing);
            keptTimes.add(k.timing);
            bigTimes.add(b.timing);
            programPeaks << p.peakMiB;
            floorPeaks << f.peakMiB;
            bigPeaks << b.peakMiB;
            lingerPeaks << l.peakMiB;
            bigLingerPeaks << bl.peakMiB;
        }
    }
    const Timing p = programTimes.median();
    const Timing f = floorTimes.median();
    // The program must show its splash first: the floor it is judged by
    // shows a splash too, then a window with a label.
    const Timing sf = splashFloorTimes.median();
    printRow({QStringLiteral("start-up to main window idle (median of %1), against a splash and a label").arg(runs), ms(p),
              ms(sf), ratioText(p, sf), QStringLiteral("<= 1.5x floor"), yesNo(p.cpu <= 1.5 * sf.cpu)});
    const Timing k = keptTimes.median();
    printRow({QStringLiteral("start-up with an earlier run's settings, against a splash and a label"), ms(k), ms(sf),
              ratioText(k, sf), QStringLiteral("<= 1.5x floor"), yesNo(k.cpu <= 1.5 * sf.cpu)});
    printRow({QStringLiteral("start-up against an empty window"), ms(p), ms(f), ratioText(p, f), QStringLiteral("report"),
              QStringLiteral("-")});
    // For comparison: the same against a window that shows one line of text.
    const Timing t = textTimes.median();
    printRow({QStringLiteral("start-up against a window with one label"), ms(p), ms(t), ratioText(p, t),
              QStringLiteral("report"), QStringLiteral("-")});
    // How much of the floor's budget the start-up splash alone takes, before
    // the database is opened or the main window made.
    const Timing s = splashTimes.median();
    printRow({QStringLiteral("start-up to the splash on screen"), ms(s), ms(f), ratioText(s, f), QStringLiteral("report"),
              QStringLiteral("-")});
    printRow({QStringLiteral("peak memory at start-up"), mib(maximum(programPeaks)), mib(maximum(floorPeaks)),
              ratioText(maximum(programPeaks) / maximum(floorPeaks)), QStringLiteral("report"), QStringLiteral("-")});
    if (bigFirst.isEmpty())
        return 0;
    // Against the start with small categories: the hidden grid must read none
    // of the big category's words.
    const Timing b = bigTimes.median();
    printRow({QStringLiteral("start-up, big first category, against small ones"), ms(b), ms(p), ratioText(b, p),
              QStringLiteral("<= 1.05x"), yesNo(b.cpu <= 1.05 * p.cpu)});
    const double bigPeak = maximum(bigPeaks);
    printRow({QStringLiteral("peak memory at start-up, big first category"), mib(bigPeak),
              mib(maximum(programPeaks)), ratioText(bigPeak / maximum(programPeaks)), QStringLiteral("< 40 MiB"),
              yesNo(bigPeak < 40)});
    // A second later the window has had its pauses, in which a grid reads
    // on: hidden, it must have read none of the big category.
    const double bigLinger = maximum(bigLingerPeaks);
    const double smallLinger = maximum(lingerPeaks);
    printRow({QStringLiteral("peak memory a second after start-up, big first category, against small ones"),
              mib(bigLinger), mib(smallLinger), ratioText(bigLinger / smallLinger), QStringLiteral("<= 1.05x"),
              yesNo(bigLinger <= 1.05 * smallLinger)});
    return 0;
}
