// Two instances saving words into one file at once, beside two processes
// that keep both cores busy: how long a save waits for the other instance,
// and whether any fails.  Each save is what the word grid does when a row is
// left: an INSERT, then an UPDATE of the same row, each a transaction of its
// own, with the sort keys' triggers.
//
//   bench_twowriters --db FILE [--saves N]
//
// FILE must be a vocabulary database with at least one category; it gains
// 2 x N words.  Runs itself as the writers and the busy processes.
#include "BenchReport.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <iostream>

namespace {

// Spins until stdin closes.
int busy()
{
    volatile unsigned long long n = 0;
    std::fclose(stdout);
    for (;;) {
        for (int i = 0; i < 1000000; ++i)
            n = n + 1;
        if (std::feof(stdin))
            return 0;
    }
}

// Prints "saves failed longest_ms median_ms" when done.
int writer(const QString &path, const QString &prefix, int saves)
{
    auto db = Database::open(path);
    auto category = db->OpenRecordset(QStringLiteral("SELECT Min(ID) AS ID FROM Categories"), Db::dbOpenSnapshot);
    const qint64 categoryId = category->Field(QStringLiteral("ID")).toLongLong();
    QVector<double> waits;
    int failed = 0;
    std::string go;
    std::getline(std::cin, go);
    for (int n = 0; n < saves; ++n) {
        const double ms = timeMs([&] {
            try {
                db->Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (?, ?, ?)"), 0,
                            {categoryId, prefix + QString::number(n), QStringLiteral("Wort")});
                const qint64 id = db->lastInsertId();
                db->Execute(QStringLiteral("UPDATE Words SET WordForeign = ? WHERE ID = ?"), 0,
                            {QStringLiteral("Wort %1").arg(n), id});
            } catch (const Failure &) {
                ++failed;
            }
        });
        waits << ms;
    }
    std::printf("%d %d %.2f %.2f\n", saves, failed, maximum(waits), median(waits));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--busy"))
        return busy();
    if (args.value(1) == QLatin1String("--writer"))
        return writer(args.value(2), args.value(3), args.value(4).toInt());

    QString path;
    int saves = 500;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db"))
            path = args.value(++i);
        else if (args[i] == QLatin1String("--saves"))
            saves = args.value(++i).toInt();
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: bench_twowriters --db FILE [--saves N]\n");
        return 2;
    }

    QProcess busyOnes[2];
    for (QProcess &p : busyOnes)
        p.start(app.applicationFilePath(), {QStringLiteral("--busy")});
    QProcess writers[2];
    const char *prefixes[] = {"x", "y"};
    for (int i = 0; i < 2; ++i)
        writers[i].start(app.applicationFilePath(),
                         {QStringLiteral("--writer"), path, QString::fromLatin1(prefixes[i]), QString::number(saves)});
    for (QProcess &w : writers)
        w.waitForStarted();
    QElapsedTimer wall;
    wall.start();
    for (QProcess &w : writers)
        w.write("go\n");
    int total = 0, failed = 0;
    double longest = 0, typical = 0;
    for (QProcess &w : writers) {
        w.waitForFinished(-1);
        const QStringList out = QString::fromLatin1(w.readAllStandardOutput()).split(QLatin1Char(' '));
        if (out.size() < 4) {
            std::fprintf(stderr, "a writer failed: %s\n", w.readAllStandardError().constData());
            return 1;
        }
        total += out[0].toInt();
        failed += out[1].toInt();
        longest = std::max(longest, out[2].toDouble());
        typical = std::max(typical, out[3].toDouble());
    }
    const double seconds = double(wall.elapsed()) / 1000;
    for (QProcess &p : busyOnes) {
        p.closeWriteChannel();
        p.kill();
        p.waitForFinished();
    }
    const QString note = QStringLiteral(" (2 writers, 2 busy processes)");
    printRow({QStringLiteral("saves that failed, of %1").arg(total) + note, QString::number(failed), "-", "-",
              QStringLiteral("0"), yesNo(failed == 0)});
    printRow({QStringLiteral("longest save") + note, ms(longest), "-", "-", QStringLiteral("< 3000 ms"),
              yesNo(longest < 3000)});
    printRow({QStringLiteral("median save, the slower writer") + note, ms(typical), "-", "-", "-", "-"});
    printRow({QStringLiteral("saves a second, both writers") + note, QString::number(total / seconds, 'f', 0), "-",
              "-", "-", "-"});
    return 0;
}
