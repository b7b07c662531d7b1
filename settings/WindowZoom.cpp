/*
 * Carries the stored zoom into the environment variable Qt scales by. applyStoredZoom() gets the
 * percentage from storedPercent(), where every failure ends as 100, and lets scaleFactor() combine
 * it with the factor already set.
 */
#include "settings/WindowZoom.h"

#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QFileInfo>
#include <QtGlobal>

namespace WindowZoom {

QList<int> choices()
{
    return {100, 125, 150, 200};
}

int storedPercent(Registry &registry)
{
    // Opening the key would create it: a first start writes nothing here.
    if (!QFileInfo::exists(registry.filePath()))
        return 100;
    Registry::Key key = 0;
    quint32 disposition = 0;
    if (registry.CreateKeyEx(settingsKey(), &key, &disposition) != Reg::ERROR_SUCCESS)
        return 100;
    quint32 type = Reg::REG_NONE;
    unsigned char bytes[4] = {};
    quint32 size = sizeof bytes;
    const long result =
        registry.QueryValueEx(key, QStringLiteral("Zoom"), &type, reinterpret_cast<char *>(bytes), &size);
    registry.CloseKey(key);
    // QueryValueEx reports type and size back, so a text or a shorter value is not mistaken for a
    // number.
    if (result != Reg::ERROR_SUCCESS || type != Reg::REG_DWORD || size != sizeof bytes)
        return 100;
    // Lowest byte first on any machine: 150, 0, 0, 0 gives 150.
    const int percent =
        int(quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24);
    return choices().contains(percent) ? percent : 100;
}

QByteArray scaleFactor(int percent, const QByteArray &environmentFactor)
{
    bool ok = false;
    double factor = environmentFactor.trimmed().toDouble(&ok);
    // Written as a negation so that NaN, which fails every comparison, also becomes 1.
    if (!ok || !(factor > 0))
        factor = 1.0;
    // A factor of 1.5 at 150 % gives "2.25".
    return QByteArray::number(factor * percent / 100.0, 'g', 6);
}

void applyStoredZoom(Registry &registry)
{
    const int percent = storedPercent(registry);
    if (percent == 100)
        return;
    // Reads the variable it then overwrites, so call this once per process: a second call at 150 %
    // would turn 1.5 into 2.25.
    qputenv("QT_SCALE_FACTOR", scaleFactor(percent, qgetenv("QT_SCALE_FACTOR")));
}

} // namespace WindowZoom
