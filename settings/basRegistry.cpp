/*
 * Converts numeric settings to and from the four little-endian bytes the store keeps, filling in
 * defaults on the way. GetRegistryLong opens or makes the key, reads the value and writes the
 * default back when there was none; GetRegistryInteger builds on it and replaces what does not fit
 * 16 bits through SetRegistryLong. StoredLong opens without creating, so that absence stays
 * visible. No state is held between calls: the key is opened anew each time.
 */
#include "settings/basRegistry.h"

#include "app/ErrorHandling.h"
#include "settings/Registry.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A default as a 32-bit number the way the settings have always converted
// it: rounded half to even, and a failure when it does not fit.
qint32 toLong(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toDouble(&ok);
    else
        number = value.toDouble(&ok);
    if (!ok)
        throw Failure(QStringLiteral("Type mismatch"));
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(number);
    // The range is tested before the cast, which is undefined for a double outside it. The negated
    // form also catches NaN, for which both comparisons are false.
    if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
        throw Failure(QStringLiteral("Overflow"));
    return qint32(rounded);
}

// Shifts make the result independent of the machine's byte order: 2C 01 00 00 gives 300, FF FF FF
// FF gives -1.
qint32 fromBytes(const unsigned char bytes[4])
{
    return qint32(quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24);
}

void writeLong(Registry &registry, Registry::Key key, const QString &valueName, qint32 value)
{
    char bytes[4];
    const auto bits = quint32(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(bits >> (8 * i) & 0xFF);
    registry.SetValueEx(key, valueName, Reg::REG_DWORD, bytes, sizeof bytes);
}

} // namespace

namespace basRegistry {

std::optional<qint32> StoredLong(Registry &registry, const QString &keyPath, const QString &valueName)
{
    Registry::Key key = 0;
    if (registry.OpenKeyEx(keyPath, &key) != Reg::ERROR_SUCCESS)
        return std::nullopt;
    quint32 type = Reg::REG_NONE;
    unsigned char bytes[4] = {};
    quint32 size = sizeof bytes;
    const long result = registry.QueryValueEx(key, valueName, &type, reinterpret_cast<char *>(bytes), &size);
    registry.CloseKey(key);
    // Stricter than GetRegistryLong, which ignores type and size: a REG_BINARY value counts as
    // absent here, even one of four bytes.
    if (result != Reg::ERROR_SUCCESS || type != Reg::REG_DWORD || size != sizeof bytes)
        return std::nullopt;
    return fromBytes(bytes);
}

qint32 GetRegistryLong(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                       const QVariant &defaultValue)
{
    Handler on(platform, QStringLiteral("basRegistry"), QStringLiteral("GetRegistryLong"));
    qint32 value = 0;
    Registry::Key key = 0;
    quint32 disposition = 0;
    long result = Reg::ERROR_SUCCESS;

    on([&] { result = registry.CreateKeyEx(keyPath, &key, &disposition); });
    // ERROR_BADDB (1009), for example, comes back as -1009.
    if (result != Reg::ERROR_SUCCESS)
        return -qint32(qAbs(result));

    // A key made just now holds no values, so the query is skipped and result stays ERROR_SUCCESS;
    // the write below therefore tests the disposition too.
    if (disposition == Reg::REG_OPENED_EXISTING_KEY) {
        on([&] {
            // Whatever the stored type, four bytes or less are taken as the
            // little-endian number they form.
            unsigned char bytes[4] = {};
            // The buffer starts as zeros, so a single stored byte 07 reads as 7. Longer data fails
            // with ERROR_MORE_DATA, and the default or 0 then replaces whatever the buffer gave.
            quint32 size = sizeof bytes;
            result = registry.QueryValueEx(key, valueName, nullptr, reinterpret_cast<char *>(bytes), &size);
            value = fromBytes(bytes);
        });
    }

    // Without a default nothing is ever written, not even into a key that was
    // created just now.
    if (on.condition([&] {
            return !defaultValue.isNull() &&
                   (disposition == Reg::REG_CREATED_NEW_KEY || result != Reg::ERROR_SUCCESS);
        })) {
        on([&] { value = toLong(defaultValue); });
        on([&] { writeLong(registry, key, valueName, value); });
    } else if (result != Reg::ERROR_SUCCESS) {
        value = 0;
    }

    on([&] { registry.CloseKey(key); });
    return value;
}

qint16 GetRegistryInteger(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                          qint16 defaultValue)
{
    // An error such as -1009 lies within 16 bits, so it passes through below and no write is
    // tried.
    const qint32 value = GetRegistryLong(platform, registry, keyPath, valueName, defaultValue);
    if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max())
        return qint16(value);
    // Cut to 16 bits, 65536 would read as 0: a value no option can hold is
    // taken for damage, like a value that cannot be read.
    SetRegistryLong(platform, registry, keyPath, valueName, defaultValue);
    return defaultValue;
}

void SetRegistryLong(Platform &platform, Registry &registry, const QString &keyPath, const QString &valueName,
                     qint32 value)
{
    Handler on(platform, QStringLiteral("basRegistry"), QStringLiteral("SetRegistryLong"));
    Registry::Key key = 0;
    quint32 disposition = 0;
    long result = Reg::ERROR_SUCCESS;

    on([&] { result = registry.CreateKeyEx(keyPath, &key, &disposition); });
    if (result != Reg::ERROR_SUCCESS)
        return;
    on([&] { writeLong(registry, key, valueName, value); });
    on([&] { registry.CloseKey(key); });
}

QString unreadableSettingsNote(const Registry &registry)
{
    QStringList names = registry.unreadableValues(settingsKey());
    if (names.isEmpty())
        return QString();
    for (QString &name : names)
        name = name.isEmpty() ? QStringLiteral("(Default)") : QLatin1Char('"') + name + QLatin1Char('"');
    if (names.size() == 1)
        return QStringLiteral("A line of the settings file cannot be read, so %1 has its standard value.")
            .arg(names.first());
    // Three names read as "A", "B" and "C". One arg() call fills both places at once, so a "%2"
    // inside a value's name stays plain text.
    const QString last = names.takeLast();
    return QStringLiteral("Lines of the settings file cannot be read, so %1 and %2 have their standard values.")
        .arg(names.join(QLatin1String(", ")), last);
}

} // namespace basRegistry
