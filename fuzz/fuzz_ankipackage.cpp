// Anki packages: the first byte says what the rest is, so that mutations of
// real packages and of their collections both reach the reader.
//   0: the package file itself (the zip, its entries, meta)
//   1: collection.anki21 of a package of the older layout (SQLite, untrusted)
//   2: collection.anki21b of the current layout (zstd, then SQLite)
// Every input is either refused with a message that names the file, or read
// into notes and reviews that point at each other; no temporary file of the
// reading is left behind.  The corpus (fuzz/corpus/ankipackage) holds the
// fixtures' packages and their collections.
#include "FuzzSupport.h"

#include "app/Failure.h"
#include "interop/AnkiImport.h"
#include "interop/AnkiPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <zip.h>
#include <zstd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeZip(const QString &path, const QByteArray &name, const QByteArray &data, bool meta)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    zip_file_add(archive, name.constData(), zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0),
                 ZIP_FL_ENC_UTF_8);
    if (meta)
        zip_file_add(archive, "meta", zip_source_buffer(archive, "\x08\x03", 2, 0), ZIP_FL_ENC_UTF_8);
    return zip_close(archive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ankipackage";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir folder;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString path = folder.filePath(QStringLiteral("fuzz.apkg"));
    bool written = false;
    switch (data[0] % 3) {
    case 0:
        written = writeFile(path, bytes);
        break;
    case 1:
        written = writeZip(path, "collection.anki21", bytes, false);
        break;
    default: {
        // The collection as a zstd frame, and half the time the raw bytes as the frame.
        QByteArray packed;
        if (data[0] & 4) {
            packed = bytes;
        } else {
            packed.resize(qsizetype(ZSTD_compressBound(size_t(bytes.size()))));
            packed.resize(qsizetype(ZSTD_compress(packed.data(), size_t(packed.size()), bytes.constData(),
                                                  size_t(bytes.size()), 1)));
        }
        written = writeZip(path, "collection.anki21b", packed, true);
        break;
    }
    }
    if (!written)
        return 0;
    AnkiLimits limits;
    limits.collectionSize = 8 << 20;
    try {
        const AnkiPackage package = readAnkiPackage(path, limits);
        FUZZ_CHECK(package.version >= 1 && package.version <= 3);
        qsizetype counted = 0;
        for (const AnkiNote &note : package.notes) {
            FUZZ_CHECK(note.reviewCount >= 0 && note.firstReview >= 0);
            FUZZ_CHECK(note.reviewCount == 0 || note.firstReview + note.reviewCount <= package.reviews.size());
            counted += note.reviewCount;
        }
        FUZZ_CHECK(counted == package.reviews.size());
        for (const AnkiReview &review : package.reviews) {
            FUZZ_CHECK(review.note >= 0 && review.note < package.notes.size());
            FUZZ_CHECK(review.ease >= 1 && review.ease <= 4);
            FUZZ_CHECK(review.asks == 0 || review.asks == 1);
        }
        const ImportTable table = tableFromAnki(package, QStringLiteral("fuzz.apkg"));
        FUZZ_CHECK(table.records.size() == package.notes.size());
    } catch (const Failure &failure) {
        if (!failure.message().startsWith(path))
            std::fprintf(stderr, "refused with: %s\n", qPrintable(failure.message()));
        FUZZ_CHECK(failure.message().startsWith(path));
    }
    const QStringList left = QDir(QDir::tempPath()).entryList(
        {QStringLiteral("velko-anki-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs | QDir::Hidden);
    FUZZ_CHECK(left.isEmpty());
    return 0;
}
