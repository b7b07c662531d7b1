// Makes a benchmark database:
//   velko-benchdata TARGET [--languages N] [--categories N] [--words N] [--seed N] [--template PATH]
#include "app/Failure.h"
#include "bench/VocabularyData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

// Reads the command line by hand into a layout, a target and a template path, has
// VocabularyData::make build the database from them, and prints the counts it returns with the
// time taken. Options may stand before or after the target, and a repeated option overrides the
// earlier one. Exit status 2 means bad arguments, found before anything is made; 1 means that
// making the database threw a Failure.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    VocabularyData::Layout layout;
    QString target;
    QString templatePath = QStringLiteral(VELKO_TEMPLATE);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Takes the word after the option and moves i past it, so the loop never sees the value as
        // an argument of its own: in "--words 500 out", the next turn starts at "out". With no
        // word left, ok stays false and the run ends as for a malformed number.
        auto number = [&]() -> qint64 {
            bool ok = false;
            const qint64 value = i + 1 < args.size() ? args.at(++i).toLongLong(&ok) : 0;
            if (!ok) {
                std::fprintf(stderr, "%s needs a number\n", qPrintable(arg));
                std::exit(2);
            }
            return value;
        };
        if (arg == QLatin1String("--languages"))
            layout.languages = int(number());
        else if (arg == QLatin1String("--categories"))
            layout.categories = int(number());
        else if (arg == QLatin1String("--words"))
            layout.words = int(number());
        else if (arg == QLatin1String("--seed"))
            layout.seed = quint64(number());
        else if (arg == QLatin1String("--template") && i + 1 < args.size())
            templatePath = args.at(++i);
        else if (!arg.startsWith(QLatin1Char('-')) && target.isEmpty())
            target = arg;
        else {
            // A second target lands here too, as does --template when no path follows it.
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(arg));
            return 2;
        }
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: velko-benchdata TARGET [--languages N] [--categories N] [--words N] [--seed N] "
                             "[--template PATH]\n");
        return 2;
    }

    try {
        // Started after parsing, so the figure covers little but make; 12,000,000 ns prints as 12
        // ms.
        QElapsedTimer timer;
        timer.start();
        const VocabularyData::Made made = VocabularyData::make(templatePath, target, layout);
        std::printf("%s: %d languages, %d categories, %d words (%d with an article, %d of two words, %d with "
                    "non-ASCII letters) in %.0f ms\n",
                    qPrintable(target), made.languages, made.categories, made.words, made.withArticle,
                    made.twoWordEntries, made.nonAscii, timer.nsecsElapsed() / 1e6);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
