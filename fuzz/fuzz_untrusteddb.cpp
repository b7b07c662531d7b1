// Database files the program did not make: any bytes as another learner's
// vocabulary database, read as Category > Import... reads one (the private
// copy, the untrusted connection, quick_check, the table the preview shows).
// A file is either refused with a message naming it, or read into a table of
// five columns whose records and answers the file's own size bounds; the
// private copy never outlives the reading.  The seeds are small real
// vocabularies (fuzz/corpus/untrusteddb, made by fuzz/make_untrusteddb_seeds.py).
#include "FuzzSupport.h"

#include "app/Failure.h"
#include "interop/VocabularyFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// This process's private copies (another's may come and go meanwhile).
int privateCopies()
{
    const QString mine = QStringLiteral("velko-untrusted-%1-*").arg(QCoreApplication::applicationPid());
    return int(QDir(QDir::tempPath()).entryList({mine}, QDir::Dirs).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.mdb"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    try {
        const ImportTable table = tableFromVocabularyFile(path, QString());
        FUZZ_CHECK(table.format == ImportFormat::Vocabulary);
        FUZZ_CHECK(table.columns.size() == 5);
        // A row takes at least a few bytes of a page.
        FUZZ_CHECK(qsizetype(table.records.size()) <= qsizetype(size));
        qsizetype answers = 0;
        for (const auto &some : table.answers)
            answers += some.size();
        FUZZ_CHECK(answers <= qsizetype(size));
        for (const ImportRecord &record : table.records)
            FUZZ_CHECK(record.cells.size() == 5);
    } catch (const Failure &failure) {
        FUZZ_CHECK(failure.message().startsWith(QDir::toNativeSeparators(path)));
    }
    FUZZ_CHECK(privateCopies() == 0);
    return 0;
}
