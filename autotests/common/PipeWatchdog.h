#pragma once

// Code that opens a named pipe to read waits until something opens it to
// write, for ever in a test.  The watchdog makes a pipe and, should anything
// still be waiting on it after a moment, opens it for writing once, so that
// the test goes on and fails (released() is then true) instead of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { watch(); });
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    bool made() const { return m_made; }
    // True when something was caught waiting on the pipe.
    bool released() const { return m_released; }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        // Rechecked each time: a reader may come any time during the test.
        while (!m_done) {
            m_wake.wait_for(lock, std::chrono::milliseconds(500));
            if (m_done)
                break;
            // Succeeds only while a reader waits.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
};
