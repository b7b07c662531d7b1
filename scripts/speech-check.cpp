// Says one word through the program's own speech layer (app/gui_Speech) and
// reports whether the speech service answered, started speaking and
// finished.  Built and run by scripts/speech-check.sh, in the environment
// that script prepares.
//
//   speech-check WORD LOCALE TIMEOUT-SECONDS
//
// Exits 0 when the word was started and finished, 1 when the service
// answered with a voice but the word was not started or not finished in
// time, 3 when speech cannot run here (the reason on standard output).

#include "app/gui_Speech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 4) {
        out << "usage: speech-check WORD LOCALE TIMEOUT-SECONDS\n";
        return 2;
    }
    const QString word = QString::fromLocal8Bit(argv[1]);
    const QString locale = QString::fromLocal8Bit(argv[2]);
    const int timeoutMs = QString::fromLocal8Bit(argv[3]).toInt() * 1000;

    QtSpeech speech;
    QElapsedTimer clock;
    clock.start();
    enum { Waiting, Asked, Started } step = Waiting;
    int result = 1;
    auto done = [&](int code, const QString &line) {
        out << line << Qt::endl;
        result = code;
        app.quit();
    };
    auto ms = [&] { return QString::number(clock.elapsed()) + QStringLiteral(" ms"); };

    QObject::connect(&speech, &QtSpeech::stateChanged, &app, [&](QtSpeech::State state) {
        switch (state) {
        case QtSpeech::State::Ready:
            if (step == Waiting) {
                const QList<QLocale> voices = speech.voiceLocales();
                out << "the speech service answered after " << ms() << ", with voices for " << voices.size()
                    << " locales" << Qt::endl;
                const QString why = speech.unavailable(locale);
                if (!why.isEmpty())
                    return done(3, why);
                out << "saying \"" << word << "\" in " << locale << Qt::endl;
                step = Asked;
                speech.say(word, locale);
            } else if (step == Started) {
                done(0, QStringLiteral("finished after ") + ms());
            }
            break;
        case QtSpeech::State::Speaking:
            if (step == Asked) {
                step = Started;
                out << "started after " << ms() << Qt::endl;
            }
            break;
        case QtSpeech::State::Failed:
            if (step == Waiting)
                return done(3, speech.unavailable(locale));
            done(1, QStringLiteral("the service failed while speaking: ") + speech.unavailable(locale));
            break;
        default:
            break;
        }
    });
    QTimer::singleShot(timeoutMs, &app, [&] {
        switch (step) {
        case Waiting:
            return done(3, QStringLiteral("the speech service did not answer within %1 s").arg(timeoutMs / 1000));
        case Asked:
            return done(1, QStringLiteral("speech did not start within %1 s").arg(timeoutMs / 1000));
        case Started:
            return done(1, QStringLiteral("speech did not finish within %1 s").arg(timeoutMs / 1000));
        }
    });
    speech.prepare();
    QCoreApplication::exec();
    return result;
}
