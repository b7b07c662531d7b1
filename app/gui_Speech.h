#pragma once

#include "app/Speech.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QObject>
#include <functional>
#include <memory>

class QThread;
class SpeechWorker;
struct SpeechService;

// What the speech thread drives: Qt's speech engine in the program, a fake
// in tests.  Lives on the speech thread; every call may block as long as
// the service takes to answer.
class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<QLocale> availableLocales() const = 0;
    virtual QLocale locale() const = 0;
    virtual void setLocale(const QLocale &locale) = 0;
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;

signals:
    void speaking(bool speaking);
    // The service went away or cannot play: why, for the status bar.
    void failed(const QString &reason);
};

// Makes the engine on the speech thread, as a child of `parent`; this is
// the call that reaches the service and may take seconds or never return.
// Null when there is no engine, with `why` set for the status bar.
using SpeechEngineMaker = std::function<SpeechEngine *(QObject *parent, QString *why)>;

// How long the window waits for the service, in milliseconds.
struct SpeechWaits
{
    // The first question waits this long, so that the first word's buttons
    // are right where the service is quick to answer, as it is when it
    // already runs.
    int firstAnswer = 300;
    // A service that has not answered by then counts as not running; it is
    // still used should it answer later.
    qint64 startLimit = 10000;
    // The speech thread says goodbye to the service when the program ends;
    // a hung service never answers, and the program ends without it.
    int goodbye = 2000;
};

// Speech through the desktop's speech service: Qt's speech module, on Linux
// over speech-dispatcher.  Reaching the service can take seconds or never end
// (speech-dispatcher is started on the first connection; a daemon that hangs
// never answers), so the engine lives on a thread of its own, made at the
// first call, and the window only leaves requests for it and reads what it
// last reported.  Only the latest request waits for the thread: a text asked
// for while the service has not answered replaces the one before, and is
// spoken once it does.  Until the service answers, a voice counts as
// available; a service that has not answered after a while counts as not
// running.
class QtSpeech : public QObject, public Speech
{
    Q_OBJECT
public:
    enum class State { Idle, Starting, Ready, Speaking, Failed };
    Q_ENUM(State)

    // Qt's speech engine.
    explicit QtSpeech(QObject *parent = nullptr);
    QtSpeech(SpeechEngineMaker engine, SpeechWaits waits, QObject *parent = nullptr);
    ~QtSpeech() override;

    void say(const QString &text, const QString &locale) override;
    void stop() override;
    QString unavailable(const QString &locale) const override;
    bool screenReaderActive() const override;

    // Reaches for the service now, without waiting; every other call does
    // so too when it is the first.
    void prepare() const;
    // Idle before the first call; Starting until the service answers.
    State state() const { return m_state; }
    // The locales the service has voices for, once it answered.
    QList<QLocale> voiceLocales() const;

signals:
    // On the window's thread: the service answered (Ready or Failed),
    // started or finished saying something, or went away.
    void stateChanged(QtSpeech::State state);

private:
    void setState(State state);
    void leave(bool stop, const QString &text = {}, const QString &locale = {});

    SpeechEngineMaker m_engineMaker;
    SpeechWaits m_waits;
    std::shared_ptr<SpeechService> m_service;
    mutable QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr; // lives on m_thread
    mutable bool m_waitedOnce = false;
    State m_state = State::Idle;
    mutable QElapsedTimer m_readerAsked;
    mutable bool m_readerActive = false;
};

// The engine's side, on the speech thread.  Only QtSpeech makes one.
class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    SpeechWorker(std::shared_ptr<SpeechService> service, SpeechEngineMaker engineMaker);

    // Connects to the service and reports what it offers.
    void start();
    // Carries out the request waiting in the service, if any.
    void takeRequest();

signals:
    void answered(bool up);
    void speaking(bool speaking);
    void failed();

private:
    void say(const QString &text, const QString &locale);

    std::shared_ptr<SpeechService> m_service;
    SpeechEngineMaker m_engineMaker;
    SpeechEngine *m_engine = nullptr;
    QList<QLocale> m_locales;
};
