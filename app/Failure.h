#pragma once

#include <QString>
#include <exception>

// The one kind of run-time failure: it carries the failing component's own
// message (SQLite's text, the file system's, a conversion's) so the error
// dialog can show it unchanged.
class Failure : public std::exception
{
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // A record set or control used before it was set up, in the words the
    // error dialog has always shown for it.
    static Failure objectNotSet()
    {
        return Failure(QStringLiteral("Object variable or With block variable not set"));
    }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Thrown by a program end that cannot really end the process (the one tests
// install), so that nothing after the end runs.  Handlers never catch it.
struct ProgramEnded
{
};
