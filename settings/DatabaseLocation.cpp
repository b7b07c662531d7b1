#include "settings/DatabaseLocation.h"

#include "app/Dialogs.h"
#include "app/ErrorHandling.h"
#include "app/Messages.h"
#include "app/WholeFile.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace {

const QString databaseValue = QStringLiteral("Database");

// Room for the longest path the setting holds in any script (UTF-8 needs at
// most four bytes a letter), and its NUL.
constexpr quint32 readBufferSize = 4 * basPrograms::DatabasePathCapacity + 1;

// The stored path, or a null QString when the value cannot be read as one.
QString pathFromBuffer(const QByteArray &buffer, quint32 size)
{
    QByteArray bytes = buffer.left(size);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder.decode(bytes);
    if (decoder.hasError() || basPrograms::databasePathLength(path) > basPrograms::DatabasePathCapacity)
        return QString();
    if (path.isNull())
        path = QLatin1String("");
    return path;
}

// The path is stored without a terminating NUL; one that does not fit is not
// stored at all, so the setting never holds a path cut short.
void writePath(Registry &registry, Registry::Key key, const QString &path)
{
    if (basPrograms::databasePathLength(path) > basPrograms::DatabasePathCapacity)
        return;
    const QByteArray bytes = path.toUtf8();
    registry.SetValueEx(key, databaseValue, Reg::REG_SZ, bytes.constData(), quint32(bytes.size()));
}

} // namespace

namespace basPrograms {

qsizetype databasePathLength(const QString &path)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i).isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QVariant GetDatabase(Platform &platform, Registry &registry)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("GetDatabase"));
    QString path = QLatin1String("");
    Registry::Key key = 0;
    quint32 disposition = 0;
    long result = Reg::ERROR_SUCCESS;

    on([&] { result = registry.CreateKeyEx(settingsKey(), &key, &disposition); });
    if (result != Reg::ERROR_SUCCESS)
        return QVariant(int(qAbs(result)));

    QString stored;
    if (disposition == Reg::REG_OPENED_EXISTING_KEY) {
        on([&] {
            QByteArray buffer(readBufferSize, '\0');
            quint32 size = readBufferSize;
            result = registry.QueryValueEx(key, databaseValue, nullptr, buffer.data(), &size);
            if (result == Reg::ERROR_SUCCESS)
                stored = pathFromBuffer(buffer, size);
        });
    }

    if (on.condition([&] { return disposition == Reg::REG_CREATED_NEW_KEY || stored.isNull(); })) {
        on([&] { path = defaultDatabasePath(); });
        on([&] { writePath(registry, key, path); });
    } else {
        path = stored;
    }

    on([&] { registry.CloseKey(key); });
    return QVariant(path);
}

void SaveDatabasePath(Platform &platform, Registry &registry, const QString &path)
{
    Handler on(platform, QStringLiteral("basPrograms"), QStringLiteral("SaveDatabasePath"));
    Registry::Key key = 0;
    quint32 disposition = 0;
    long result = Reg::ERROR_SUCCESS;

    on([&] { result = registry.CreateKeyEx(settingsKey(), &key, &disposition); });
    if (result != Reg::ERROR_SUCCESS)
        return;
    on([&] { writePath(registry, key, path); });
    on([&] { registry.CloseKey(key); });
}

bool FileExists(const QString &path)
{
    bool exists = false;
    silently([&] {
        // Only a plain file: opening a folder or a pipe says nothing useful
        // (and a pipe would wait for a writer).
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            file.close();
            exists = true;
        }
    });
    return exists;
}

bool CopyTemplate(const QString &from, const QString &to)
{
    bool copied = false;
    silently([&] {
        // A folder, a pipe or a broken link by the new file's name is never
        // replaced; and a copy that stops half-way (a full disk) must not
        // leave a damaged database that the next start would open.
        if (!FileExists(from) || QFileInfo(to).exists() || QFileInfo(to).isSymLink())
            return;
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            return;
        copied = writeWholeFile(to, bytes).isEmpty();
    });
    return copied;
}

QString settingsFileNote(Dialogs &dialogs, const Registry &registry, int errorCode)
{
    const bool unreadable = errorCode == Reg::ERROR_BADDB || errorCode == Reg::ERROR_ACCESS_DENIED;
    QString note = ResStrings(dialogs, unreadable ? 35 : 36, {QDir::toNativeSeparators(registry.filePath())});
    // A full disk is worth saying: making room is something the user can do.
    // Other reasons the note's words already cover.
    const QString failure = registry.writeFailure();
    if (!unreadable && (failure == qt_error_string(ENOSPC) || failure == qt_error_string(EDQUOT)))
        note += QStringLiteral("\n\nThe reason: %1.").arg(failure);
    return note;
}

QString defaultDatabasePath()
{
    return joinFolder(QDir::toNativeSeparators(QDir::currentPath()), QStringLiteral("vkVocabulary.mdb"));
}

QString joinFolder(const QString &folder, const QString &fileName)
{
    if (folder.endsWith(QDir::separator()) || folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QDir::separator() + fileName;
}

} // namespace basPrograms

bool BrowseForDatabase(Platform &platform, Registry &registry, QString &pathBoxText, qint16 vintAskRestart)
{
    using namespace basPrograms;
    Handler on(platform, QStringLiteral("frmGlobal"), QStringLiteral("BrowseDatabase"));
    Dialogs &dialogs = *platform.dialogs;

    OpenFileRequest cdlBrowse;
    cdlBrowse.defaultExt = QStringLiteral(".MDB");
    on([&] { cdlBrowse.dialogTitle = ResStrings(dialogs, 10); });
    cdlBrowse.fileName = pathBoxText;
    on([&] {
        cdlBrowse.filter = ResStrings(dialogs, 8) +
                           QStringLiteral(" (vkVocabulary.MDB)|vkVocabulary.MDB|Access Database (*.MDB)|*.MDB");
    });
    cdlBrowse.filterIndex = 1;
    // Explorer style, file and path must exist, no read-only box, long
    // names, no read-only result.
    cdlBrowse.flags = 0x80000 | 0x1000 | 0x4 | 0x200000 | 0x8000 | 0x800;
    on([&] { dialogs.showOpen(cdlBrowse); });

    if (!on.condition([&] { return cdlBrowse.fileName != pathBoxText; }))
        return false;

    const qsizetype length = databasePathLength(cdlBrowse.fileName);
    if (length > DatabasePathCapacity) {
        on([&] {
            dialogs.msgBox(ResStrings(dialogs, 34, {length, DatabasePathCapacity}),
                           MsgBox::OKOnly | MsgBox::Information);
        });
        return false;
    }

    pathBoxText = cdlBrowse.fileName;
    on([&] { SaveDatabasePath(platform, registry, pathBoxText); });
    if (vintAskRestart != -1)
        return false;
    return on.condition([&] {
        return dialogs.msgBox(ResStrings(dialogs, 26), MsgBox::YesNo | MsgBox::Question) == MsgBox::Yes;
    });
}
