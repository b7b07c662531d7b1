#pragma once

// Two ways to make writing fail part-way, as a full disk does: a tiny file
// system of its own, filled up; and a limit on the size of any file this
// process writes.  Both fail the write itself, not the opening of the file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// A tmpfs of `size` bytes mounted on `folder` (made if missing) for the life
// of the object.  Mounting needs the right to (root); mounted() says whether
// it could, so a test can skip where it cannot.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder, qint64 size = 256 * 1024) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(size);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // Detached, so a test still inside the folder cannot keep it mounted.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString filler() const { return QDir(m_folder).filePath(QStringLiteral(".filler")); }

    // Takes every free byte; true when the disk is full.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'x');
        ssize_t written = 0;
        do
            written = ::write(fd, block.constData(), size_t(block.size()));
        while (written > 0);
        const bool full = errno == ENOSPC;
        // The last few bytes a block did not take.
        while (::write(fd, "x", 1) == 1) {
        }
        ::close(fd);
        return full;
    }
    // Gives the space back.
    void empty() const { QFile::remove(filler()); }

private:
    QString m_folder;
    bool m_mounted = false;
};

// While it lives, no file this process writes may grow beyond `bytes`: a
// write past it fails as on a full disk (the signal the kernel would send
// instead is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
