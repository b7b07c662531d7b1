// The settings file: any bytes as the store's file.  Opening the settings
// key either fails and leaves the file exactly as it was, or succeeds; the
// numeric settings and the database path are then read as start-up reads
// them, and the file the store writes back must read again as the same.
#include "FuzzSupport.h"

#include "app/Platform.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class NoClock : public Clock
{
public:
    double secondsSinceMidnight() override { return 0; }
};

class NoRandom : public RandomSource
{
public:
    void reseed(float) override {}
    double next() override { return 0; }
};

class NoExit : public ProgramExit
{
public:
    [[noreturn]] void endNow() override
    {
        std::fprintf(stderr, "the settings procedures ended the program\n");
        std::abort();
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// Every value the key holds is read with buffers of several sizes: no answer
// may claim more bytes than the buffer had.
void queryValue(Registry &registry, Registry::Key key, const QString &name)
{
    for (const quint32 capacity : {0u, 1u, 4u, 100u}) {
        char buffer[100];
        quint32 size = capacity;
        quint32 type = 0;
        const long result = registry.QueryValueEx(key, name, &type, buffer, &size);
        FUZZ_CHECK(result == Reg::ERROR_SUCCESS || result == Reg::ERROR_MORE_DATA ||
                   result == Reg::ERROR_FILE_NOT_FOUND);
        if (result == Reg::ERROR_SUCCESS)
            FUZZ_CHECK(size <= capacity);
        if (result == Reg::ERROR_MORE_DATA)
            FUZZ_CHECK(size > capacity);
    }
    quint32 needed = 0;
    registry.QueryValueEx(key, name, nullptr, nullptr, &needed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("velko-VOCABULARY.reg"));
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    writeAll(path, original);

    CountingDialogs dialogs;
    NoClock clock;
    NoRandom random;
    NoExit exit;
    Platform platform{&dialogs, &clock, &random, &exit};

    Registry registry(path);
    Registry::Key key = 0;
    quint32 disposition = 0;
    const long opened = registry.CreateKeyEx(settingsKey(), &key, &disposition);
    if (opened != Reg::ERROR_SUCCESS) {
        // An unreadable store is never overwritten, and every reader says so.
        FUZZ_CHECK(opened == Reg::ERROR_BADDB);
        FUZZ_CHECK(readAll(path) == original);
        FUZZ_CHECK(basRegistry::GetRegistryLong(platform, registry, settingsKey(), QStringLiteral("Sort"), 0) ==
                   -Reg::ERROR_BADDB);
        const QVariant database = basPrograms::GetDatabase(platform, registry);
        FUZZ_CHECK(database.typeId() != QMetaType::QString);
        basRegistry::SetRegistryLong(platform, registry, settingsKey(), QStringLiteral("Sort"), 1);
        FUZZ_CHECK(readAll(path) == original);
        FUZZ_CHECK(dialogs.boxes == 0);
        return 0;
    }
    for (const char *name : {"Sort", "Identical", "TabsStyle", "Database", ""})
        queryValue(registry, key, QString::fromLatin1(name));
    registry.CloseKey(key);

    // As start-up reads them.
    const qint32 sort = basRegistry::GetRegistryLong(platform, registry, settingsKey(), QStringLiteral("Sort"), 0);
    const qint32 tabs = basRegistry::GetRegistryLong(platform, registry, settingsKey(), QStringLiteral("TabsStyle"), 1);
    const QVariant database = basPrograms::GetDatabase(platform, registry);
    FUZZ_CHECK(database.typeId() == QMetaType::QString);
    FUZZ_CHECK(basPrograms::databasePathLength(database.toString()) <= basPrograms::DatabasePathCapacity);
    FUZZ_CHECK(dialogs.boxes == 0);

    // What the store writes reads back as the same values, and the same
    // change made again gives the same file.
    basRegistry::SetRegistryLong(platform, registry, settingsKey(), QStringLiteral("Sort"), sort);
    const QByteArray written = readAll(path);
    Registry again(path);
    FUZZ_CHECK(again.CreateKeyEx(settingsKey(), &key, &disposition) == Reg::ERROR_SUCCESS);
    FUZZ_CHECK(disposition == Reg::REG_OPENED_EXISTING_KEY);
    again.CloseKey(key);
    FUZZ_CHECK(basRegistry::GetRegistryLong(platform, again, settingsKey(), QStringLiteral("Sort"), 0) == sort);
    FUZZ_CHECK(basRegistry::GetRegistryLong(platform, again, settingsKey(), QStringLiteral("TabsStyle"), 1) == tabs);
    FUZZ_CHECK(basPrograms::GetDatabase(platform, again) == database);
    FUZZ_CHECK(readAll(path) == written);
    basRegistry::SetRegistryLong(platform, again, settingsKey(), QStringLiteral("Sort"), sort);
    FUZZ_CHECK(readAll(path) == written);
    return 0;
}
