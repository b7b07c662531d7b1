#include "app/WholeFile.h"

#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A full disk shows only when the buffer reaches the file.  The commit
    // flushes too, but by then it would put the cut-short file in place of
    // the old one and report the failure afterwards: so the flush and the
    // sync are checked first, and a failure drops the temporary file.
    QString failure;
    if (file.write(bytes) != bytes.size() || !file.flush())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0)
        failure = qt_error_string(errno);
    if (!failure.isNull()) {
        file.cancelWriting();
        return failure.isEmpty() ? QStringLiteral("The file could not be written") : failure;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
