// The KVTML reader: any bytes as a .kvtml file, read as the import reads
// one (the reader, the table the preview shows, the words the defaults make).
// A file is either refused with a message that names its line and column,
// or read into a table of one record an entry and one column an identifier
// whose size the file's own size bounds.
#include "FuzzSupport.h"

#include "app/Failure.h"
#include "interop/ImportTable.h"
#include "interop/KvtmlReader.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The words of the format, for the fuzzer to put together: it would take
// long to find `<specialwordtype>noun/female` a byte at a time.
const char *const dictionary[] = {
    "\"<kvtml version=\\\"2.0\\\">\"", "\"</kvtml>\"", "\"<information>\"", "\"<title>\"",
    "\"<identifiers>\"", "\"<identifier id=\\\"0\\\">\"", "\"<identifier id=\\\"1\\\">\"", "\"</identifier>\"",
    "\"<name>\"", "\"</name>\"", "\"<locale>\"", "\"<article>\"", "\"<singular>\"", "\"<plural>\"",
    "\"<definite>\"", "\"<indefinite>\"", "\"<male>\"", "\"<female>\"", "\"<neutral>\"", "\"<entries>\"",
    "\"<entry id=\\\"0\\\">\"", "\"<entry id=\\\"1\\\"/>\"", "\"</entry>\"", "\"<translation id=\\\"0\\\">\"",
    "\"<translation id=\\\"1\\\"/>\"", "\"</translation>\"", "\"<text>\"", "\"</text>\"", "\"<lessons>\"",
    "\"<wordtypes>\"", "\"<container>\"", "\"</container>\"", "\"<specialwordtype>\"", "\"noun/male\"",
    "\"noun/female\"", "\"noun/neutral\"", "\"<!DOCTYPE kvtml [\"", "\"<!ENTITY \"", "\"]>\"", "\"&amp;\"",
    "\"<![CDATA[\"", "\"]]>\"", "\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\"", "\"encoding=\\\"UTF-16\\\"\"",
};

} // namespace

// The dictionary and a length that lets nesting past the reader's bound
// (a hundred containers, about 2 KB) be tried, unless the command line says
// otherwise: scripts/fuzz.sh passes neither.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static std::vector<std::string> added;
    static std::vector<char *> args;
    bool hasDict = false;
    bool hasMaxLen = false;
    for (int i = 1; i < *argc; ++i) {
        hasDict = hasDict || std::strncmp((*argv)[i], "-dict=", 6) == 0;
        hasMaxLen = hasMaxLen || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
    }
    if (!hasDict) {
        const QString path = QDir::temp().filePath(QStringLiteral("fuzz_kvtml.dict"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (const char *word : dictionary)
                file.write(QByteArray(word) + '\n');
            added.push_back("-dict=" + path.toStdString());
        }
    }
    if (!hasMaxLen)
        added.emplace_back("-max_len=16384");
    args.assign(*argv, *argv + *argc);
    for (std::string &arg : added)
        args.insert(args.begin() + 1, arg.data());
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    KvtmlDocument doc;
    try {
        doc = readKvtml(bytes);
    } catch (const Failure &failure) {
        // "Line n, column m: why".  Not a regular expression: the message
        // may quote the file's own text, lone surrogates and all.
        const QString message = failure.message();
        qsizetype at = 0;
        const auto literal = [&](QLatin1String text) {
            if (!QStringView(message).mid(at).startsWith(text))
                return false;
            at += text.size();
            return true;
        };
        const auto number = [&] {
            const qsizetype from = at;
            while (at < message.size() && message.at(at).isDigit() && message.at(at).unicode() < 128)
                ++at;
            return at > from;
        };
        const bool placed = literal(QLatin1String("Line ")) && number() && literal(QLatin1String(", column ")) &&
                            number() && literal(QLatin1String(": ")) && at < message.size();
        if (!placed)
            std::fprintf(stderr, "refused with: %s\n", qPrintable(message));
        FUZZ_CHECK(placed);
        return 0;
    }
    // Bounded by the file: a cell for each identifier in each entry.
    FUZZ_CHECK(qint64(doc.identifiers.size()) * doc.entries.size() <= qint64(size) + 100000);
    for (const KvtmlEntry &entry : doc.entries) {
        FUZZ_CHECK(entry.line >= 1);
        FUZZ_CHECK(entry.texts.size() <= qsizetype(size));
        for (const int gender : entry.genders)
            FUZZ_CHECK(gender >= 0 && gender <= 2);
    }
    const ImportTable table = tableFromKvtml(doc, QStringLiteral("fuzz.kvtml"));
    FUZZ_CHECK(table.records.size() == doc.entries.size());
    FUZZ_CHECK(table.columns.size() == doc.identifiers.size());
    for (qsizetype r = 0; r < table.records.size(); ++r) {
        const ImportRecord &record = table.records.at(r);
        FUZZ_CHECK(record.cells.size() == table.columns.size());
        FUZZ_CHECK(record.lesson == doc.entries.at(r).lesson);
    }
    try {
        const ImportChoices choices = defaultChoices(table);
        ArticleSplitter splitter;
        splitter.addArticles(fileArticles(table, choices));
        const PreparedImport prepared = prepareWords(table, choices, splitter);
        FUZZ_CHECK(prepared.words.size() + prepared.skipped.size() <= table.records.size());
    } catch (const Failure &) {
        // Choices that cannot work (no foreign column): the command line says so.
    }
    return 0;
}
