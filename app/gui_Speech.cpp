#include "app/gui_Speech.h"

#include "app/VoiceChoice.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#ifdef VELKO_HAVE_TEXTTOSPEECH
#include <QTextToSpeech>
#endif
#ifdef VELKO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {
// The first question waits this long for the service, so that the first
// word's buttons are right where the service is quick to answer, as it is
// when it already runs.
constexpr int firstAnswerWaitMs = 300;
// A service that has not answered by then counts as not running; it is
// still used should it answer later.
constexpr qint64 startLimitMs = 10000;
// How long the window waits for the accessibility bus, and how long an
// answer is kept: a bus that hangs costs this once in a while, not per word.
constexpr int readerAskTimeoutMs = 250;
constexpr qint64 readerAnswerKeptMs = 5000;
// The speech thread says goodbye to the service when the program ends; a
// hung service never answers, and the program ends without it.
constexpr int goodbyeWaitMs = 2000;
} // namespace

// What the speech thread reports and the window reads.
struct SpeechService
{
    enum class Phase { Starting, Up, Down };

    QMutex mutex;
    QWaitCondition answered;
    Phase phase = Phase::Starting;
    QString reason;         // Down: why, for the status bar
    QList<QLocale> locales; // Up: what the voices speak
    QElapsedTimer since;    // since the thread was made
    // Every say() and stop() takes the next number; the thread drops a text
    // whose number is no longer the latest, so that texts asked for while
    // the service was starting are not all said one after the other.
    std::atomic<quint64> latest{0};

    void setDown(const QString &why)
    {
        {
            QMutexLocker lock(&mutex);
            phase = Phase::Down;
            reason = why;
        }
        answered.wakeAll();
    }
};

QtSpeech::QtSpeech(QObject *parent) : QObject(parent), m_service(std::make_shared<SpeechService>())
{
}

QtSpeech::~QtSpeech()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // Left running to the end of the program: deleting a running thread ends it.
    if (m_thread->wait(QDeadlineTimer(goodbyeWaitMs)))
        delete m_thread;
}

void QtSpeech::prepare() const
{
#ifdef VELKO_HAVE_TEXTTOSPEECH
    if (m_thread)
        return;
    // unavailable() is const for its callers; reaching for the service is
    // no change they can see.
    auto *self = const_cast<QtSpeech *>(this);
    m_service->since.start();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    auto *worker = new SpeechWorker(m_service);
    worker->moveToThread(m_thread);
    self->m_worker = worker;
    connect(m_thread, &QThread::started, worker, &SpeechWorker::start);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &SpeechWorker::answered, self,
            [self](bool up) { self->setState(up ? State::Ready : State::Failed); });
    connect(worker, &SpeechWorker::speaking, self,
            [self](bool speaking) { self->setState(speaking ? State::Speaking : State::Ready); });
    connect(worker, &SpeechWorker::failed, self, [self] { self->setState(State::Failed); });
    self->setState(State::Starting);
    m_thread->start();
#endif
}

void QtSpeech::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

QList<QLocale> QtSpeech::voiceLocales() const
{
    QMutexLocker lock(&m_service->mutex);
    return m_service->locales;
}

QString QtSpeech::unavailable(const QString &locale) const
{
#ifndef VELKO_HAVE_TEXTTOSPEECH
    Q_UNUSED(locale);
    return tr("This build of the program cannot speak.");
#else
    prepare();
    QMutexLocker lock(&m_service->mutex);
    if (m_service->phase == SpeechService::Phase::Starting && !m_waitedOnce) {
        m_waitedOnce = true;
        const QDeadlineTimer deadline(firstAnswerWaitMs);
        while (m_service->phase == SpeechService::Phase::Starting && !deadline.hasExpired())
            m_service->answered.wait(&m_service->mutex, deadline);
    }
    switch (m_service->phase) {
    case SpeechService::Phase::Starting:
        if (m_service->since.elapsed() < startLimitMs)
            return {};
        return tr("No speech service is running.");
    case SpeechService::Phase::Down:
        return m_service->reason;
    case SpeechService::Phase::Up:
        break;
    }
    if (!VoiceChoice::bestVoiceLocale(m_service->locales, locale))
        return tr("No voice speaks %1.").arg(VoiceChoice::languageName(locale));
    return {};
#endif
}

void QtSpeech::say(const QString &text, const QString &locale)
{
#ifdef VELKO_HAVE_TEXTTOSPEECH
    // A text that cannot be said still ends the one before it: it belonged
    // to the word that is no longer shown.
    if (!unavailable(locale).isEmpty()) {
        stop();
        return;
    }
    const quint64 request = ++m_service->latest;
    SpeechWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, text, locale, request] { worker->say(text, locale, request); }, Qt::QueuedConnection);
#else
    Q_UNUSED(text);
    Q_UNUSED(locale);
#endif
}

void QtSpeech::stop()
{
    if (!m_thread)
        return; // nothing was ever said
    ++m_service->latest;
    SpeechWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

bool QtSpeech::screenReaderActive() const
{
#ifdef VELKO_HAVE_DBUS
    if (m_readerAsked.isValid() && m_readerAsked.elapsed() < readerAnswerKeptMs)
        return m_readerActive;
    m_readerAsked.start();
    m_readerActive = false;
    // Without a session bus's address libdbus would start a bus of its own
    // to ask; no bus, no screen reader.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"))))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, readerAskTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_readerActive = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    return m_readerActive;
#else
    return false;
#endif
}

SpeechWorker::SpeechWorker(std::shared_ptr<SpeechService> service) : m_service(std::move(service))
{
}

void SpeechWorker::start()
{
#ifdef VELKO_HAVE_TEXTTOSPEECH
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty()) {
        m_service->setDown(QtSpeech::tr("No speech service is installed."));
        emit answered(false);
        return;
    }
    const QString name = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.constFirst();
    // Connects to the service, starting it if need be: this is the call that may never return.
    m_engine = new QTextToSpeech(name, this);
    if (m_engine->state() == QTextToSpeech::Error) {
        delete m_engine;
        m_engine = nullptr;
        m_service->setDown(QtSpeech::tr("No speech service is running."));
        emit answered(false);
        return;
    }
    m_locales = m_engine->availableLocales();
    connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state != QTextToSpeech::Error) {
            emit speaking(state == QTextToSpeech::Speaking);
            return;
        }
        m_service->setDown(m_engine->errorReason() == QTextToSpeech::ErrorReason::Playback
                               ? QtSpeech::tr("The speech service cannot play sound.")
                               : QtSpeech::tr("The speech service stopped answering."));
        emit failed();
    });
    {
        QMutexLocker lock(&m_service->mutex);
        m_service->phase = SpeechService::Phase::Up;
        m_service->locales = m_locales;
    }
    m_service->answered.wakeAll();
    emit answered(true);
#endif
}

void SpeechWorker::say(const QString &text, const QString &locale, quint64 request)
{
#ifdef VELKO_HAVE_TEXTTOSPEECH
    if (!m_engine || request != m_service->latest.load())
        return;
    const std::optional<QLocale> voice = VoiceChoice::bestVoiceLocale(m_locales, locale);
    if (!voice)
        return;
    m_engine->stop();
    if (m_engine->locale() != *voice)
        m_engine->setLocale(*voice);
    m_engine->say(text);
#else
    Q_UNUSED(text);
    Q_UNUSED(locale);
    Q_UNUSED(request);
#endif
}

void SpeechWorker::stop()
{
#ifdef VELKO_HAVE_TEXTTOSPEECH
    if (m_engine)
        m_engine->stop();
#endif
}
