#include "app/SystemPlatform.h"
#include "app/VoiceChoice.h"
#include "app/gui_Speech.h"
#include "common/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
