#include "app/gui_Speech.h"

#include "app/VoiceChoice.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <optional>

#ifdef VELKO_HAVE_TEXTTOSPEECH
#include <QTextToSpeech>
#endif
#ifdef VELKO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {
// How long the window waits for the accessibility bus, and how long an
// answer is kept: a bus that hangs costs this once in a while, not per word.
constexpr int readerAskTimeoutMs = 250;
constexpr qint64 readerAnswerKeptMs = 5000;

#ifdef VELKO_HAVE_TEXTTOSPEECH
// Qt's speech module as the speech thread's engine.
class QtTextToSpeechEngine : public SpeechEngine
{
public:
    QtTextToSpeechEngine(const QString &name, QObject *parent)
        : SpeechEngine(parent), m_engine(new QTextToSpeech(name, this))
    {
        connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state != QTextToSpeech::Error) {
                emit speaking(state == QTextToSpeech::Speaking);
                return;
            }
            emit failed(m_engine->errorReason() == QTextToSpeech::ErrorReason::Playback
                            ? QtSpeech::tr("The speech service cannot play sound.")
                            : QtSpeech::tr("The speech service stopped answering."));
        });
    }
    bool broken() const { return m_engine->state() == QTextToSpeech::Error; }

    QList<QLocale> availableLocales() const override { return m_engine->availableLocales(); }
    QLocale locale() const override { return m_engine->locale(); }
    void setLocale(const QLocale &locale) override { m_engine->setLocale(locale); }
    void say(const QString &text) override { m_engine->say(text); }
    void stop() override { m_engine->stop(); }

private:
    QTextToSpeech *m_engine;
};

SpeechEngine *makeQtEngine(QObject *parent, QString *why)
{
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty()) {
        *why = QtSpeech::tr("No speech service is installed.");
        return nullptr;
    }
    const QString name = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.constFirst();
    // Connects to the service, starting it if need be: this is the call that may never return.
    auto *engine = new QtTextToSpeechEngine(name, parent);
    if (engine->broken()) {
        delete engine;
        *why = QtSpeech::tr("No speech service is running.");
        return nullptr;
    }
    return engine;
}
#endif
} // namespace

// What the speech thread reports and the window reads, and the one request
// that waits for the thread.
struct SpeechService
{
    enum class Phase { Starting, Up, Down };

    struct Request
    {
        bool stop = false;
        QString text;
        QString locale;
    };

    QMutex mutex;
    QWaitCondition answered;
    Phase phase = Phase::Starting;
    QString reason;         // Down: why, for the status bar
    QList<QLocale> locales; // Up: what the voices speak
    QElapsedTimer since;    // since the thread was made
    // The latest say() or stop() not yet taken by the thread, and whether
    // the thread was already told there is one: a service that hangs holds
    // one request and one wake-up, however many words are asked for.
    std::optional<Request> pending;
    bool wakeUpPosted = false;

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

QtSpeech::QtSpeech(QObject *parent)
#ifdef VELKO_HAVE_TEXTTOSPEECH
    : QtSpeech(makeQtEngine, SpeechWaits{}, parent)
#else
    : QtSpeech(SpeechEngineMaker{}, SpeechWaits{}, parent)
#endif
{
}

QtSpeech::QtSpeech(SpeechEngineMaker engine, SpeechWaits waits, QObject *parent)
    : QObject(parent), m_engineMaker(std::move(engine)), m_waits(waits),
      m_service(std::make_shared<SpeechService>())
{
}

QtSpeech::~QtSpeech()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // Left running to the end of the program: deleting a running thread ends it.
    if (m_thread->wait(QDeadlineTimer(m_waits.goodbye)))
        delete m_thread;
}

void QtSpeech::prepare() const
{
    if (m_thread || !m_engineMaker)
        return;
    // unavailable() is const for its callers; reaching for the service is
    // no change they can see.
    auto *self = const_cast<QtSpeech *>(this);
    m_service->since.start();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    auto *worker = new SpeechWorker(m_service, m_engineMaker);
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
    if (!m_engineMaker)
        return tr("This build of the program cannot speak.");
    prepare();
    QMutexLocker lock(&m_service->mutex);
    if (m_service->phase == SpeechService::Phase::Starting && !m_waitedOnce) {
        m_waitedOnce = true;
        const QDeadlineTimer deadline(m_waits.firstAnswer);
        while (m_service->phase == SpeechService::Phase::Starting && !deadline.hasExpired())
            m_service->answered.wait(&m_service->mutex, deadline);
    }
    switch (m_service->phase) {
    case SpeechService::Phase::Starting:
        if (m_service->since.elapsed() < m_waits.startLimit)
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
}

void QtSpeech::say(const QString &text, const QString &locale)
{
    // A text that cannot be said still ends the one before it: it belonged
    // to the word that is no longer shown.  A blank one has nothing to say,
    // and a service may take it for a broken request.
    if (text.trimmed().isEmpty() || !unavailable(locale).isEmpty()) {
        stop();
        return;
    }
    leave(false, text, locale);
}

void QtSpeech::stop()
{
    if (!m_thread)
        return; // nothing was ever said
    leave(true);
}

void QtSpeech::leave(bool stop, const QString &text, const QString &locale)
{
    {
        QMutexLocker lock(&m_service->mutex);
        m_service->pending = SpeechService::Request{stop, text, locale};
        if (m_service->wakeUpPosted)
            return;
        m_service->wakeUpPosted = true;
    }
    SpeechWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->takeRequest(); }, Qt::QueuedConnection);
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

SpeechWorker::SpeechWorker(std::shared_ptr<SpeechService> service, SpeechEngineMaker engineMaker)
    : m_service(std::move(service)), m_engineMaker(std::move(engineMaker))
{
}

void SpeechWorker::start()
{
    QString why;
    m_engine = m_engineMaker(this, &why);
    if (!m_engine) {
        m_service->setDown(why);
        emit answered(false);
        return;
    }
    m_locales = m_engine->availableLocales();
    connect(m_engine, &SpeechEngine::speaking, this, &SpeechWorker::speaking);
    connect(m_engine, &SpeechEngine::failed, this, [this](const QString &reason) {
        m_service->setDown(reason);
        emit failed();
    });
    {
        QMutexLocker lock(&m_service->mutex);
        m_service->phase = SpeechService::Phase::Up;
        m_service->locales = m_locales;
    }
    m_service->answered.wakeAll();
    emit answered(true);
}

void SpeechWorker::takeRequest()
{
    std::optional<SpeechService::Request> request;
    {
        QMutexLocker lock(&m_service->mutex);
        request.swap(m_service->pending);
        m_service->wakeUpPosted = false;
    }
    if (!request || !m_engine)
        return;
    if (request->stop)
        m_engine->stop();
    else
        say(request->text, request->locale);
}

void SpeechWorker::say(const QString &text, const QString &locale)
{
    m_engine->stop();
    const std::optional<QLocale> voice = VoiceChoice::bestVoiceLocale(m_locales, locale);
    if (!voice)
        return;
    if (m_engine->locale() != *voice)
        m_engine->setLocale(*voice);
    m_engine->say(text);
}
