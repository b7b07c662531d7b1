/*
 * Works out from the program's own folder where shipped files lie and which folder the user's
 * database is worked on in. enterUserDataFolder hands this process's paths to userDataFolder and
 * changes the current folder only for a non-empty answer. Relative paths opened before that call
 * therefore refer to the old folder.
 */
#include "app/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VELKO_SHARED_FROM_PROGRAM
#define VELKO_SHARED_FROM_PROGRAM "../share/velko-vocabulary"
#endif

namespace {

const QString templateName = QStringLiteral("vkVocabulary.tem");
const QString databaseName = QStringLiteral("vkVocabulary.mdb");

bool isFile(const QString &folder, const QString &name)
{
    return QFileInfo(QDir(folder).filePath(name)).isFile();
}

} // namespace

namespace InstalledFiles {

QString sharedFolder(const QString &programFolder)
{
    // cleanPath folds the ".." away in the text: with the default setting, /usr/bin gives
    // /usr/share/velko-vocabulary.
    const QString folder = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(VELKO_SHARED_FROM_PROGRAM)));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString programFile(const QString &programFolder, const QString &name)
{
    const QString beside = QDir(programFolder).filePath(name);
    if (QFileInfo::exists(beside))
        return QDir::toNativeSeparators(beside);
    const QString shared = sharedFolder(programFolder);
    if (!shared.isEmpty() && isFile(shared, name))
        return QDir::toNativeSeparators(QDir(shared).filePath(name));
    return QDir::toNativeSeparators(beside);
}

QString userDataFolder(const QString &programFolder, const QString &currentFolder, const QString &dataHome)
{
    if (isFile(programFolder, templateName))
        return {};
    const QString shared = sharedFolder(programFolder);
    if (shared.isEmpty() || !isFile(shared, templateName))
        return {};
    if (isFile(currentFolder, databaseName) || isFile(currentFolder, templateName))
        return {};
    if (dataHome.isEmpty())
        return {};

    const QString folder = QDir(dataHome).filePath(QStringLiteral("velko-VOCABULARY"));
    // mkpath also succeeds when the folder is already there, so later starts pass this point too.
    if (!QDir().mkpath(folder))
        return {};
    // Only a missing template is placed: a user's own file of that name stays.
    const QString placed = QDir(folder).filePath(templateName);
    if (!QFileInfo::exists(placed))
        QFile::copy(QDir(shared).filePath(templateName), placed);
    // The copy's result is not looked at; what lies in the folder decides. After a failed copy an
    // existing database still makes the folder usable, and with neither file the caller stays
    // where it is.
    return isFile(folder, templateName) || isFile(folder, databaseName) ? folder : QString();
}

void enterUserDataFolder()
{
    const QString folder = userDataFolder(QCoreApplication::applicationDirPath(), QDir::currentPath(),
                                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

} // namespace InstalledFiles
