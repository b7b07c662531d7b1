#pragma once

#include "app/Dialogs.h"
#include "app/Failure.h"
#include "app/Platform.h"
#include "app/Speech.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// One box the program showed.
struct ShownBox
{
    QString prompt;
    QString title; // as shown: an empty title is the program title
    int buttons = 0;
    int icon = 0;
    int defaultButton = 0;
    int answer = 0;
    // A box with details: the rich text under the message and its words.
    QString details;
    QString spokenDetails;
};

// Thrown when the program shows a box the test did not script an answer for
// and the box offers more than OK.  Not a Failure: no handler swallows it.
struct UnscriptedDialog
{
    QString prompt;
};

// Scripted message boxes and file dialog.  Each box takes the next scripted
// answer; a box with only OK needs none.  Every box is recorded.
class FakeDialogs : public Dialogs
{
public:
    int msgBox(const QString &prompt, int style, const QString &title = QString()) override;
    int msgBoxWithDetails(const QString &prompt, int style, const QString &title, const Details &details) override;
    void showOpen(OpenFileRequest &request) override;

    // Answers for the coming boxes, in order.
    void answer(std::initializer_list<int> answers) { m_answers.append(QList<int>(answers)); }
    // What the coming file dialogs return (a file name, or the preset when
    // the entry is a null QString: a cancel).
    void chooseFiles(std::initializer_list<QString> names) { m_files.append(QList<QString>(names)); }
    // Runs instead of the scripted answer when set (for a box that must act).
    std::function<int(const ShownBox &)> onBox;

    QList<ShownBox> boxes;
    QList<OpenFileRequest> fileDialogs;
    int unansweredFileDialogs = 0; // cancels beyond the script
    int maxUnansweredFileDialogs = 5;

    ShownBox last() const { return boxes.isEmpty() ? ShownBox{} : boxes.constLast(); }
    QStringList prompts() const;
    void clear() { boxes.clear(); fileDialogs.clear(); }

private:
    QList<int> m_answers;
    QList<QString> m_files;
};

// The clock stands still unless told; tests set the time of day.
class FakeClock : public Clock
{
public:
    double secondsSinceMidnight() override { return seconds; }
    QDateTime currentUtc() override { return utc; }
    double seconds = 43200.0;
    QDateTime utc{QDate(2026, 3, 2), QTime(9, 30), Qt::UTC};
};

// Records the end of the program and stops the flow, as the real end would.
class FakeExit : public ProgramExit
{
public:
    [[noreturn]] void endNow() override
    {
        ++ended;
        throw ProgramEnded{};
    }
    int ended = 0;
};

// One call the program made to the speech layer.
struct SpeechCall
{
    enum Kind { Say, Stop };
    Kind kind = Say;
    QString text;   // Say only
    QString locale; // Say only
    // Say only: why nothing was spoken (what unavailable() gave for the
    // locale at the time); empty when it was spoken.
    QString refused;
};

// Records every say() and stop(), in order, and speaks nothing.  A locale is
// unavailable when a reason is set for it, for its language ("de" covers
// "de_AT"), or for all; the screen reader is off unless set.
class FakeSpeech : public Speech
{
public:
    void say(const QString &text, const QString &locale) override;
    void stop() override;
    QString unavailable(const QString &locale) const override;
    bool screenReaderActive() const override { return screenReader; }

    // Why `locale` (a full locale or a language, "de") cannot be spoken.
    void setUnavailable(const QString &locale, const QString &reason) { m_reasons.insert(locale, reason); }
    // Every locale: as without a speech service.
    void setAllUnavailable(const QString &reason = QStringLiteral("No speech service is running."))
    {
        m_all = reason;
    }
    bool screenReader = false;

    QList<SpeechCall> calls;
    // The texts spoken (not refused), in order.
    QStringList spoken() const;
    // The same with their locales, "text|locale".
    QStringList spokenWithLocales() const;
    int stops() const;
    // True when the last spoken text was neither stopped nor followed by another.
    bool speaking() const { return m_speaking; }
    void clear() { calls.clear(); m_speaking = false; }

private:
    QHash<QString, QString> m_reasons;
    QString m_all;
    bool m_speaking = false;
};
