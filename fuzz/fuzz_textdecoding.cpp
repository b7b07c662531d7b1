// The text decoder: any bytes, found or with a chosen encoding.  It throws
// nothing but Failure, and only for bytes that are not text; the text it
// gives has no NUL; UTF-8 without stray bytes gives back its bytes, an
// 8-bit file a letter per byte; the lines it names are in order.  The
// reader then takes the text as a file's would be taken.
#include "FuzzSupport.h"

#include "app/Failure.h"
#include "interop/DelimitedText.h"
#include "interop/TextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TextEncoding encoding = TextEncoding(data[0] % 5);
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    DecodedText decoded;
    try {
        decoded = decodeText(bytes, encoding);
    } catch (const Failure &failure) {
        FUZZ_CHECK(failure.message().startsWith(QLatin1String("Not a text file: ")));
        FUZZ_CHECK(failure.message().contains(QLatin1String("at byte offset ")));
        return 0;
    }
    FUZZ_CHECK(!decoded.text.contains(QChar(0)));
    FUZZ_CHECK(!decoded.encoding.isEmpty());
    if (encoding != TextEncoding::Auto)
        FUZZ_CHECK(decoded.encoding.startsWith(encodingName(encoding)));
    if (decoded.encoding == QLatin1String("Windows-1252"))
        FUZZ_CHECK(decoded.text.size() == bytes.size());
    if (decoded.encoding.startsWith(QLatin1String("UTF-8"))) {
        const qsizetype mark = decoded.encoding == QLatin1String("UTF-8 (BOM)") ? 3 : 0;
        if (decoded.badLineCount == 0)
            FUZZ_CHECK(decoded.text.toUtf8() == bytes.sliced(mark));
        else
            FUZZ_CHECK(decoded.text.contains(QChar(QChar::ReplacementCharacter)));
    } else {
        FUZZ_CHECK(decoded.badLineCount == 0);
    }
    FUZZ_CHECK(decoded.badLineCount >= decoded.badLines.size());
    FUZZ_CHECK(decoded.badLines.size() <= DecodedText::maxBadLines);
    for (qsizetype i = 0; i < decoded.badLines.size(); ++i)
        FUZZ_CHECK(decoded.badLines.at(i) >= 1 && (i == 0 || decoded.badLines.at(i) > decoded.badLines.at(i - 1)));
    FUZZ_CHECK(decoded.warning().isEmpty() == (decoded.badLineCount == 0));

    // Printable ASCII is UTF-8 whatever else is found.
    bool ascii = encoding == TextEncoding::Auto;
    for (const char c : bytes)
        ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii)
        FUZZ_CHECK(decoded.encoding == QLatin1String("UTF-8") && decoded.text == QLatin1String(bytes));

    const DelimitedDocument doc = parseDelimited(decoded.text);
    for (const DelimitedRecord &record : doc.records) {
        for (const QString &cell : record.cells)
            FUZZ_CHECK(!cell.contains(QChar(0)));
    }
    return 0;
}
