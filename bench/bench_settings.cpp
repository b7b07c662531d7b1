// Reading the settings file: odd shapes of a file of a given size against a
// plain one of the same size (one key with many ordinary values).  Each
// file holds the program's key, so opening it reads and parses the whole
// file and writes nothing; a shape that is no valid file is parsed until
// the parser gives up, as start-up would.
//   bench_settings [--kb N] [--runs N]
#include "bench/BenchReport.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray head()
{
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + settingsKey().toUtf8() + "]\n\"Sort\"=dword:00000001\n\n";
}

// `unit` repeated to about `bytes`, between `before` and `after`.
QByteArray repeated(const QByteArray &before, const QByteArray &unit, const QByteArray &after, qsizetype bytes)
{
    QByteArray out = before;
    out.reserve(bytes + after.size() + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out + after;
}

struct Shape
{
    const char *name;
    QByteArray text;
};

QList<Shape> shapes(qsizetype bytes)
{
    const QByteArray key = "[HKEY_CURRENT_USER\\Other]\n";
    QByteArray plain = head() + key;
    for (int i = 0; plain.size() < bytes; ++i)
        plain += "\"Value" + QByteArray::number(i) + "\"=\"some ordinary text of a setting\"\n";
    return {
        {"plain: one key of many values", plain},
        {"a key name of ']' characters", repeated(head() + "[HKEY_CURRENT_USER\\x", "]", "\n", bytes)},
        {"']' then blanks, over and over", repeated(head() + "[HKEY_CURRENT_USER\\x", "]  \t", "x]\n", bytes)},
        {"a key line that never closes", repeated(head() + "[HKEY_CURRENT_USER\\x", "]x", "\n", bytes)},
        {"a quoted value of escaped quotes", repeated(head() + key + "\"v\"=\"", "\\\"", "\"\n", bytes)},
        {"hex data over many lines", repeated(head() + key + "\"v\"=hex:00", ",01,02,03,\\\n  04", "\n", bytes)},
        {"many keys of one value", [&] {
             QByteArray out = head();
             for (int i = 0; out.size() < bytes; ++i)
                 out += "[HKEY_CURRENT_USER\\K" + QByteArray::number(i) + "]\n\"v\"=dword:00000001\n";
             return out;
         }()},
    };
}

// Opens the program's key from the file: read and parsed once, nothing written.
Timing open(const QString &path, const QByteArray &text, int runs, long &result)
{
    Timings times;
    for (int r = 0; r < runs; ++r) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
            result = -1;
            return {};
        }
        file.close();
        times.add(measure([&] {
            Registry registry(path);
            Registry::Key key = 0;
            quint32 disposition = 0;
            result = registry.CreateKeyEx(settingsKey(), &key, &disposition);
        }));
    }
    return times.median();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    qsizetype kb = 800;
    int runs = 5;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--kb") && i + 1 < args.size())
            kb = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_settings [--kb N] [--runs N]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("velko-VOCABULARY.reg"));
    const QList<Shape> all = shapes(kb * 1024);
    long plainResult = 0;
    const Timing plain = open(path, all.first().text, runs, plainResult);
    if (plainResult != Reg::ERROR_SUCCESS) {
        std::fprintf(stderr, "the plain settings file did not open (%ld)\n", plainResult);
        return 1;
    }
    for (const Shape &shape : all.mid(1)) {
        long result = 0;
        const Timing t = open(path, shape.text, runs, result);
        if (result < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        printRow({QStringLiteral("settings file of %1 KB, %2").arg(kb).arg(QLatin1String(shape.name)), ms(t),
                  ms(plain), ratioText(t, plain), QStringLiteral("<= 3x plain"), yesNo(t.cpu <= 3 * plain.cpu)});
    }
    return 0;
}
