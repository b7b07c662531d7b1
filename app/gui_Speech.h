#pragma once

#include "app/Speech.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QObject>
#include <memory>

class QThread;
class QTextToSpeech;
class SpeechWorker;
struct SpeechService;

// Speech through the desktop's speech service: Qt's speech module, on Linux
// over speech-dispatcher.  Reaching the service can take seconds or never end
// (speech-dispatcher is started on the first connection; a daemon that hangs
// never answers), so the engine lives on a thread of its own, made at the
// first call, and the window only posts requests to it and reads what it last
// reported.  Until the service answers, a voice counts as available and a
// text asked for is spoken once it does; a service that has not answered
// after a while counts as not running.
class QtSpeech : public QObject, public Speech
{
    Q_OBJECT
public:
    enum class State { Idle, Starting, Ready, Speaking, Failed };
    Q_ENUM(State)

    explicit QtSpeech(QObject *parent = nullptr);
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
    explicit SpeechWorker(std::shared_ptr<SpeechService> service);

    // Connects to the service and reports what it offers.
    void start();
    // Says `text` unless a newer request came after it (`request`).
    void say(const QString &text, const QString &locale, quint64 request);
    void stop();

signals:
    void answered(bool up);
    void speaking(bool speaking);
    void failed();

private:
    std::shared_ptr<SpeechService> m_service;
    QTextToSpeech *m_engine = nullptr;
    QList<QLocale> m_locales;
};
