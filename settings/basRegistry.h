#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class Registry;
struct Platform;

// The program's settings key under HKEY_CURRENT_USER.
inline QString settingsKey() { return QStringLiteral("Software\\velko-SOFTWARE\\velko-VOCABULARY"); }

namespace basRegistry {

// Reads a numeric setting; creates the key and writes `defaultValue` as needed.
// A negative result is minus the error code of a key that cannot be opened.
// `defaultValue` is a number or a null QVariant (no default).
qint32 GetRegistryLong(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                       const QVariant &defaultValue);

// Reads an option the program keeps in 16 bits.  A stored value outside
// them counts as unreadable: `defaultValue` is used and written, as for a
// value that is missing.  A negative result means, as for GetRegistryLong, a
// key that cannot be opened.
qint16 GetRegistryInteger(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                          qint16 defaultValue);

// A numeric setting (four bytes, REG_DWORD) as stored, or nothing when the
// key or the value is missing or unreadable.  Never writes and never reports:
// for an option whose absence means something, such as "not chosen yet".
std::optional<qint32> StoredLong(Registry &registry, const QString &keyPath, const QString &valueName);

// Writes a numeric setting; a key that cannot be opened writes nothing, silently.
void SetRegistryLong(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                     qint32 value);

// One line for the status bar when the settings file holds values of the
// program's key whose lines cannot be read (a hand edit gone wrong): which
// they are, and that they have their standard values; empty when none.
QString unreadableSettingsNote(const Registry &registry);

} // namespace basRegistry
