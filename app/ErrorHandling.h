#pragma once

#include "app/Failure.h"
#include "app/Platform.h"

#include <QString>
#include <exception>
#include <new>
#include <utility>

namespace basPrograms {

// The central error dialog: the failure's message, titled
// "<module>: <procedure>", Abort/Retry/Ignore with the critical icon.
// Returns 3, 4 or 5.
int ReportError(Dialogs &dialogs, const QString &message, const QString &module, const QString &procedure);

// Ends the program at once: no unload handling runs.
[[noreturn]] void EndProgram(Platform &platform);

} // namespace basPrograms

namespace detail {
// Turns whatever a statement threw into the message the user sees.  Only
// failures of the kind the program expects are translated; ProgramEnded
// passes through untouched.
template <typename F>
bool runCatching(F &&statement, QString &message)
{
    try {
        std::forward<F>(statement)();
        return true;
    } catch (const Failure &failure) {
        message = failure.message();
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    return false;
}
} // namespace detail

// The handler of a reporting procedure.  The procedure names itself once and
// runs each statement that can fail through it:
//
//     Handler on(platform, "frmGlobal", "RefreshWords");
//     on([&] { datWords.Refresh(); });
//
// On a failure the user chooses: Abort ends the program, Retry runs the same
// statement again, Ignore goes on with the next statement.  A procedure without
// a handler simply lets its Failure propagate to its caller's statement.
class Handler
{
public:
    Handler(Platform &platform, QString module, QString procedure)
        : m_platform(platform), m_module(std::move(module)), m_procedure(std::move(procedure))
    {
    }

    // Returns true when the statement completed, false when it failed and
    // the user chose Ignore.
    template <typename F>
    bool operator()(F &&statement)
    {
        for (;;) {
            QString message;
            if (detail::runCatching(statement, message))
                return true;
            if (!retryAfter(message))
                return false;
        }
    }

    // A statement that yields a value; `ignored` is what an ignored failure yields.
    template <typename T, typename F>
    T value(F &&expression, T ignored)
    {
        T result = std::move(ignored);
        (*this)([&] { result = expression(); });
        return result;
    }

    // The condition of an If: an ignored failure goes on with the first
    // statement inside the If, so the body runs.
    template <typename F>
    bool condition(F &&expression)
    {
        bool result = true;
        (*this)([&] { result = bool(expression()); });
        return result;
    }

    Platform &platform() const { return m_platform; }

private:
    // Asks the user; true means Retry.
    bool retryAfter(const QString &message);

    Platform &m_platform;
    QString m_module;
    QString m_procedure;
};

// For procedures that pass over every failure without a word.  Returns true
// when the statement completed.
template <typename F>
bool silently(F &&statement)
{
    QString ignored;
    return detail::runCatching(std::forward<F>(statement), ignored);
}

// The boundary of an event handler that has no handler of its own: a failure
// that reaches it shows the critical "Run-time error" box and ends the
// program, as an unhandled failure always has.  Qt never sees an exception.
void reportUnhandled(Platform &platform, const QString &message);

template <typename F>
void guardEvent(Platform &platform, F &&handler)
{
    try {
        QString message;
        if (!detail::runCatching(std::forward<F>(handler), message))
            reportUnhandled(platform, message);
    } catch (const ProgramEnded &) {
        // Only tests end the program this way; the real end never returns.
    }
}

// The one way a control's signal reaches its handler: a slot that runs
// `handler` with the signal's arguments as an event handler, so that what it
// throws is reported and never reaches the event loop.
template <typename F>
auto guarded(Platform &platform, F handler)
{
    // Callable only with the arguments `handler` takes, so that a signal's
    // extra arguments (a click's checked state) are left off, as Qt does for
    // a plain slot.
    return [&platform, handler](auto &&...args)
               -> decltype(std::declval<const F &>()(std::forward<decltype(args)>(args)...), void()) {
        guardEvent(platform, [&] { handler(std::forward<decltype(args)>(args)...); });
    };
}
