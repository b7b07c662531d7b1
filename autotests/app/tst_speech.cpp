#include "app/SystemPlatform.h"
#include "app/VoiceChoice.h"
#include "app/gui_Speech.h"
#include "common/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {
// A speech service that takes the connection and never says a word, as a
// hung speech-dispatcher does: the socket listens and nothing accepts.  The
// program finds it by SPEECHD_ADDRESS, in a home and runtime folder of the
// test's own.
class HungService
{
public:
    HungService()
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("speechd.sock")));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        m_listening = m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                      && ::listen(m_socket, 4) == 0;
        for (const char *name : {"SPEECHD_ADDRESS", "HOME", "XDG_RUNTIME_DIR"})
            m_saved.append({name, qgetenv(name)});
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + path);
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~HungService()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool listening() const { return m_listening; }

private:
    QTemporaryDir m_dir;
    int m_socket = -1;
    bool m_listening = false;
    QList<std::pair<const char *, QByteArray>> m_saved;
};

// The speech thread's side of a fake engine, shared with the test: the
// engine is made once the test lets the service answer, offers German and
// English voices, and keeps every text it was told to say with the voice
// set at that moment.
struct EngineSide
{
    QMutex mutex;
    QWaitCondition changed;
    bool answering = false;
    QString failure; // set: the service answers that it cannot speak
    QStringList heard; // "text|locale"
    int deliveries = 0; // wake-ups of the speech thread
    QObject *engine = nullptr;

    void answer()
    {
        QMutexLocker lock(&mutex);
        answering = true;
        changed.wakeAll();
    }
    // Waits until the service answered and the speech thread has carried
    // out everything asked of it before.
    bool settled()
    {
        QObject *made = nullptr;
        {
            QMutexLocker lock(&mutex);
            const QDeadlineTimer bound(60000);
            while (!engine && !bound.hasExpired())
                changed.wait(&mutex, bound);
            made = engine;
        }
        return made && QMetaObject::invokeMethod(made, [] {}, Qt::BlockingQueuedConnection);
    }
    QStringList heardNow()
    {
        QMutexLocker lock(&mutex);
        return heard;
    }
};

class FakeEngine : public SpeechEngine
{
public:
    FakeEngine(std::shared_ptr<EngineSide> side, QObject *parent) : SpeechEngine(parent), m_side(std::move(side))
    {
        // Requests reach the thread as calls queued for the engine's owner.
        parent->installEventFilter(this);
    }
    QList<QLocale> availableLocales() const override
    {
        return {QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("en_US"))};
    }
    QLocale locale() const override { return m_locale; }
    void setLocale(const QLocale &locale) override { m_locale = locale; }
    void say(const QString &text) override
    {
        QMutexLocker lock(&m_side->mutex);
        m_side->heard << text + QLatin1Char('|') + m_locale.name();
    }
    void stop() override {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall) {
            QMutexLocker lock(&m_side->mutex);
            ++m_side->deliveries;
        }
        return false;
    }

private:
    std::shared_ptr<EngineSide> m_side;
    QLocale m_locale = QLocale::c();
};

SpeechEngineMaker fakeEngine(const std::shared_ptr<EngineSide> &side)
{
    return [side](QObject *parent, QString *why) -> SpeechEngine * {
        QMutexLocker lock(&side->mutex);
        while (!side->answering)
            side->changed.wait(&side->mutex);
        if (!side->failure.isEmpty()) {
            *why = side->failure;
            return nullptr;
        }
        side->engine = new FakeEngine(side, parent);
        side->changed.wakeAll();
        return static_cast<SpeechEngine *>(side->engine);
    };
}

// Lets a service that was held answer when the test ends, so that the
// speech thread ends with it.
struct AnswerAtEnd
{
    std::shared_ptr<EngineSide> side;
    ~AnswerAtEnd() { side->answer(); }
};

// Waits that never end a test early: the first question does not wait, and
// a service that has not answered still counts as starting.
constexpr SpeechWaits patient{0, 3600000, 2000};
} // namespace

// Which voice speaks a language: the program asks for "de" or "pt_BR", the
// speech service offers whole locales in an order of its own.  And the
// desktop's speech layer over a service that never answers.
class tst_Speech : public QObject
{
    Q_OBJECT

private slots:
    void bestVoiceLocale_data();
    void bestVoiceLocale();
    void languageName_data();
    void languageName();
    void hungServiceHoldsNothingUp();
    void engineHears_data();
    void engineHears();
    void hungServiceKeepsOneRequest();
    void startingService_data();
    void startingService();
    void programEndsWhileTheSpeechLibraryReads();
};

void tst_Speech::bestVoiceLocale_data()
{
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected"); // empty: no voice

    const QStringList many{QStringLiteral("de_CH"), QStringLiteral("en_GB"), QStringLiteral("de_AT"),
                           QStringLiteral("pt_PT"), QStringLiteral("en_US"), QStringLiteral("de_DE"),
                           QStringLiteral("pt_BR")};
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());

    QTest::newRow("language alone: its usual territory") << many << "de" << "de_DE";
    QTest::newRow("the service's order does not matter") << reversed << "de" << "de_DE";
    QTest::newRow("English: the United States") << many << "en" << "en_US";
    QTest::newRow("Portuguese: Brazil") << many << "pt" << "pt_BR";
    QTest::newRow("territory named") << many << "de_AT" << "de_AT";
    QTest::newRow("territory with a dash") << many << "de-CH" << "de_CH";
    QTest::newRow("territory named, usual one kept") << many << "pt_PT" << "pt_PT";
    QTest::newRow("territory without a voice: the usual one") << many << "de_LU" << "de_DE";
    QTest::newRow("surrounding blanks") << many << " de " << "de_DE";
    QTest::newRow("no usual one: the first by name")
        << QStringList{QStringLiteral("de_CH"), QStringLiteral("de_AT")} << "de" << "de_AT";
    QTest::newRow("language without a voice") << many << "el" << "";
    QTest::newRow("no voices at all") << QStringList{} << "de" << "";
    QTest::newRow("no language asked") << many << "" << "";
    QTest::newRow("no language Qt knows") << many << "xx" << "";
}

void tst_Speech::bestVoiceLocale()
{
    QFETCH(QStringList, available);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);

    QList<QLocale> locales;
    for (const QString &name : available)
        locales << QLocale(name);
    const std::optional<QLocale> best = VoiceChoice::bestVoiceLocale(locales, wanted);
    QCOMPARE(best ? best->name() : QString(), expected);
}

void tst_Speech::languageName_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("language") << "el" << "Greek";
    QTest::newRow("with territory") << "pt_BR" << "Portuguese";
    QTest::newRow("unknown: as given") << "xx" << "xx";
}

void tst_Speech::languageName()
{
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QCOMPARE(VoiceChoice::languageName(wanted), expected);
}

// Every call returns while the service has not answered (a call that waited
// for it would hang this test), and the layer still counts as starting: a
// voice is offered, nothing is reported broken before it is.  Where the
// speech module or its plugin is missing there is nothing to wait for and
// the layer says why it cannot speak.
void tst_Speech::hungServiceHoldsNothingUp()
{
    HungService service;
    QVERIFY(service.listening());
    QtSpeech speech;
    const QString first = speech.unavailable(QStringLiteral("de"));
    speech.say(QStringLiteral("Hund"), QStringLiteral("de"));
    speech.stop();
    speech.say(QStringLiteral("Katze"), QStringLiteral("de"));
    const QString now = speech.unavailable(QStringLiteral("de"));
    if (!first.isEmpty() || !now.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no speech engine here: ") + now));
    QCOMPARE(speech.state(), QtSpeech::State::Starting);
    // Going away does not wait for the service either, beyond a bounded goodbye.
}

// What reaches the engine of what the window asked for, in steps:
// "say|text|locale", "stop", "answer" (the service answers; until then it
// is starting), "settled" (the speech thread has done all asked before).
// The service answers at the end if no step did.
void tst_Speech::engineHears_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("heard");

    QTest::addRow("asked while the service starts: said once it answers")
        << QStringList{"say|Hund|de"} << QStringList{"Hund|de_DE"};
    QTest::addRow("superseded while the service starts: only the latest")
        << QStringList{"say|Hund|de", "say|Katze|de", "say|dog|en"} << QStringList{"dog|en_US"};
    QTest::addRow("stopped while the service starts: nothing")
        << QStringList{"say|Hund|de", "stop"} << QStringList{};
    QTest::addRow("asked after a stop") << QStringList{"stop", "say|Hund|de"} << QStringList{"Hund|de_DE"};
    QTest::addRow("each text in its own voice, set before it is said")
        << QStringList{"answer", "settled", "say|Hund|de", "settled", "say|dog|en", "settled", "say|Katze|de"}
        << QStringList{"Hund|de_DE", "dog|en_US", "Katze|de_DE"};
    QTest::addRow("a blank text is not sent") << QStringList{"answer", "settled", "say| |de", "say||en"}
                                              << QStringList{};
    QTest::addRow("a blank text still ends the one before")
        << QStringList{"say|Hund|de", "say| |de"} << QStringList{};
    QTest::addRow("a language without a voice is not said")
        << QStringList{"answer", "settled", "say|σπίτι|el"} << QStringList{};
}

void tst_Speech::engineHears()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, heard);
    auto side = std::make_shared<EngineSide>();
    QtSpeech speech(fakeEngine(side), patient);
    AnswerAtEnd answerAtEnd{side};
    speech.prepare();
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char('|'));
        if (parts[0] == QLatin1String("say"))
            speech.say(parts.value(1), parts.value(2));
        else if (step == QLatin1String("stop"))
            speech.stop();
        else if (step == QLatin1String("answer"))
            side->answer();
        else if (step == QLatin1String("settled"))
            QVERIFY(side->settled());
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    side->answer();
    QVERIFY(side->settled());
    QCOMPARE(side->heardNow(), heard);
}

// A service that hangs while the learner goes on: each new word is asked
// for, and the speech thread is woken once, for the latest, when the
// service answers at last.
void tst_Speech::hungServiceKeepsOneRequest()
{
    auto side = std::make_shared<EngineSide>();
    QtSpeech speech(fakeEngine(side), patient);
    AnswerAtEnd answerAtEnd{side};
    for (int i = 1; i <= 10000; ++i)
        speech.say(QStringLiteral("Wort %1").arg(i), QStringLiteral("de"));
    side->answer();
    QVERIFY(side->settled());
    QCOMPARE(side->heardNow(), QStringList{"Wort 10000|de_DE"});
    QMutexLocker lock(&side->mutex);
    QCOMPARE(side->deliveries, 1);
}

// What the window is told about a voice while the service starts: the first
// question waits for the answer; until the service answers a voice counts as
// available, and after too long the service counts as not running.
void tst_Speech::startingService_data()
{
    QTest::addColumn<bool>("answers"); // a moment after the first question
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<qint64>("startLimit");
    QTest::addColumn<QString>("unavailable");

    QTest::addRow("no answer yet: a voice counts as available") << false << "" << 0 << qint64(3600000) << "";
    QTest::addRow("no answer for too long: not running")
        << false << "" << 0 << qint64(0) << "No speech service is running.";
    QTest::addRow("the first question waits for the answer")
        << true << "" << 3600000 << qint64(3600000) << "No voice speaks Greek.";
    QTest::addRow("the first question waits for a refusal")
        << true << "No speech service is installed." << 3600000 << qint64(3600000)
        << "No speech service is installed.";
}

void tst_Speech::startingService()
{
    QFETCH(bool, answers);
    QFETCH(QString, failure);
    QFETCH(int, firstAnswer);
    QFETCH(qint64, startLimit);
    QFETCH(QString, unavailable);
    auto side = std::make_shared<EngineSide>();
    side->failure = failure;
    QtSpeech speech(fakeEngine(side), SpeechWaits{firstAnswer, startLimit, 2000});
    AnswerAtEnd answerAtEnd{side};
    // The answer comes while the question waits, however long it takes to
    // come: a wait that gave up at once would find the service starting.
    std::thread answering;
    if (answers) {
        answering = std::thread([side] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            side->answer();
        });
    }
    const QString told = speech.unavailable(QStringLiteral("el"));
    if (answering.joinable())
        answering.join();
    QCOMPARE(told, unavailable);
}

// The speech library reads its connection to the service on a thread of its
// own, through a stream it opened, and holds that stream locked while it
// waits for the service to write: the end of the program must neither wait
// for that stream nor lose what the program wrote to standard output.  The
// program's end runs in a child process, which stands in for the library
// with a reader of its own on a pipe that nobody writes to.
void tst_Speech::programEndsWhileTheSpeechLibraryReads()
{
    int output[2];
    int connection[2];
    QVERIFY(::pipe(output) == 0 && ::pipe(connection) == 0);
    std::fflush(stdout);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(output[0]);
        ::close(connection[1]);
        ::dup2(output[1], STDOUT_FILENO);
        FILE *stream = ::fdopen(connection[0], "r");
        std::thread([stream] {
            char *line = nullptr;
            size_t size = 0;
            ::getline(&line, &size, stream);
        }).detach();
        // Until the reader holds its stream.
        while (::ftrylockfile(stream) == 0) {
            ::funlockfile(stream);
            ::sched_yield();
        }
        // No line end: the text waits in the stream's buffer, however the
        // stream is buffered.
        std::fputs("1 word imported", stdout);
        ProcessExit().endNow();
    }
    ::close(output[1]);
    ::close(connection[0]);

    QByteArray written;
    bool ended = false;
    int status = 0;
    // A bound for a process that hangs, far beyond what ending takes.
    const QDeadlineTimer bound(60000);
    while (!ended && !bound.hasExpired()) {
        pollfd ready{output[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[256];
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got > 0)
                written.append(buffer, got);
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    for (char buffer[256];;) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        written.append(buffer, got);
    }
    ::close(output[0]);
    ::close(connection[1]);
    QVERIFY2(ended, "the program did not end while a library thread read its stream");
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY2(written.endsWith("1 word imported"), written.constData());
}

VELKO_TEST_GUILESS_MAIN(tst_Speech)
#include "tst_speech.moc"
