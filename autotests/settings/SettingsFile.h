#pragma once

// Reading and preparing the settings file of a test's fresh configuration folder.

#include "common/TestEnvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

inline const QByteArray settingsSection = "[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]";

inline QByteArray readSettings(const TestEnvironment &env)
{
    QFile file(env.settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeSettingsFile(const TestEnvironment &env, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(env.settingsFile()).path());
    QFile file(env.settingsFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the settings file");
}

// Dates the settings file back, an hour unless told, as a file from an
// earlier run is: a file changed just now may change again without its times
// moving, so the store reads such a file at every open.
inline void dateSettingsBack(const TestEnvironment &env,
                             const QDateTime &when = QDateTime::currentDateTime().addSecs(-3600))
{
    QFile file(env.settingsFile());
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot date the settings file back");
}

// A store holding the settings key with `valueLines` ("\"Sort\"=dword:00000001\n"...).
inline void writeSettingsKey(const TestEnvironment &env, const QByteArray &valueLines)
{
    writeSettingsFile(env, "REGEDIT4\n\n" + settingsSection + "\n" + valueLines);
}

// The settings key's value lines as the file holds them, in order.
inline QList<QByteArray> settingsValueLines(const TestEnvironment &env)
{
    QList<QByteArray> lines;
    bool inKey = false;
    for (const QByteArray &line : readSettings(env).split('\n')) {
        if (line.startsWith('['))
            inKey = line == settingsSection;
        else if (inKey && !line.isEmpty())
            lines << line;
    }
    return lines;
}
