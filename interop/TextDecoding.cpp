/*
 * Turns the bytes of a text file into a QString, either in an encoding the caller names or in one
 * worked out from the bytes. Detection goes from strong signs to weak ones: a byte order mark,
 * then the zero bytes typical of UTF-16, then a count of good and bad UTF-8 sequences, with
 * Windows-1252 as the last resort. Data that looks binary is refused with a Failure. The result
 * carries a label for the encoding and the lines with bad UTF-8, from which the warning is worded.
 */
#include "interop/TextDecoding.h"

#include "app/Failure.h"

#include <QStringDecoder>

namespace {

// 0x80 to 0x9F; the five bytes Windows-1252 leaves open keep their C1 code.
constexpr char16_t c1Range[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The mark, if any, is skipped here: a second one after it is a letter of
// the text and stays, as every letter does.
QString decodeWith(QStringDecoder::Encoding encoding, const QByteArray &bytes, qsizetype skip)
{
    // ConvertInitialBom keeps the decoder from swallowing a further mark. Stateless makes a
    // sequence cut off at the end of the data an error that shows in the text, instead of one held
    // back for a next call that does not come.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(skip));
}

// Tab, line feed, vertical tab, form feed and carriage return are text.
bool controlCode(char16_t c)
{
    // 0x80 to 0x9F are left out on purpose: as Windows-1252 bytes, most of them are printable
    // characters such as the euro sign.
    return (c < 0x20 && (c < 0x09 || c > 0x0D)) || c == 0x7F;
}

// Text has no NUL, and next to no control characters: a program, a
// database or a picture has many.  `offsetOf` gives a unit's byte offset.
template <typename Units, typename Offset>
void checkIsText(const Units &units, qsizetype count, Offset offsetOf)
{
    qsizetype controls = 0;
    qsizetype first = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = char16_t(units(i));
        if (c == 0) {
            throw Failure(QStringLiteral("Not a text file: a NUL byte at byte offset %1.").arg(offsetOf(i)));
        }
        if (controlCode(c)) {
            ++controls;
            if (first < 0)
                first = i;
        }
    }
    // More than a tenth is too many: of 100 units, 10 control characters pass and 11 are refused
    // as "11 %". A NUL is refused above at the first one, whatever the share.
    if (controls > 0 && controls * 10 > count) {
        throw Failure(QStringLiteral("Not a text file: %1 % of it is control characters, the first at byte offset %2.")
                          .arg(controls * 100 / count)
                          .arg(offsetOf(first)));
    }
}

void checkBytesAreText(const QByteArray &bytes, qsizetype skip)
{
    // The mark is left out of the count, but the offsets reported include it: with a skip of 3,
    // index 0 is byte 3 of the file.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + skip;
    checkIsText([data](qsizetype i) { return data[i]; }, bytes.size() - skip, [skip](qsizetype i) { return i + skip; });
}

void checkUtf16IsText(const QString &text, qsizetype skip)
{
    // This looks at decoded units, because the raw bytes of UTF-16 are full of zeros that are no
    // NUL characters. A unit takes two bytes, so unit 5 after a 2-byte mark is reported at byte
    // 12.
    const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
    checkIsText([data](qsizetype i) { return data[i]; }, text.size(), [skip](qsizetype i) { return skip + 2 * i; });
}

// Walks the bytes as UTF-8: the well-formed sequences of two to four bytes,
// the bytes that start none, and the lines (1-based; LF, CRLF or a lone CR
// ends one) that hold those.  One pass, and no offset kept per bad byte: an
// 8-bit file has one in every few bytes.
struct Utf8Scan
{
    // Counts whole sequences, while `bad` counts single bytes; decodeText weighs the two against
    // each other.
    qsizetype multiByte = 0;
    qsizetype bad = 0;
    QVector<int> badLines; // the first DecodedText::maxBadLines
    // Goes on counting when `badLines` is full, so that the warning can say how many more there
    // are.
    int badLineCount = 0;
};

Utf8Scan scanUtf8(const QByteArray &bytes, qsizetype skip)
{
    Utf8Scan scan;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    // The bounds check is in here, so a sequence cut off by the end of the data comes out as bad
    // and nothing is read past it.
    const auto continuation = [&](qsizetype i) { return i < n && (p[i] & 0xC0) == 0x80; };
    int line = 1;
    // Lines start at 1, so 0 lets a bad byte on the first line be recorded.
    int lastBad = 0;
    for (qsizetype i = skip; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // The CR of a CRLF is passed over and its LF does the counting, so the pair ends one
            // line, not two.
            if (b == '\n' || (b == '\r' && (i + 1 >= n || p[i + 1] != '\n')))
                ++line;
            ++i;
            continue;
        }
        // Stays 0 for a byte that starts no valid sequence: a stray continuation byte, 0xC0 and
        // 0xC1 (overlong forms only), and 0xF5 upwards.
        int length = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = continuation(i + 1) ? 2 : 0;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong forms, no surrogates.
            const bool second = i + 1 < n && (b == 0xE0   ? p[i + 1] >= 0xA0 && p[i + 1] <= 0xBF
                                              : b == 0xED ? p[i + 1] >= 0x80 && p[i + 1] <= 0x9F
                                                          : continuation(i + 1));
            length = second && continuation(i + 2) ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong forms, nothing past U+10FFFF.
            const bool second = i + 1 < n && (b == 0xF0   ? p[i + 1] >= 0x90 && p[i + 1] <= 0xBF
                                              : b == 0xF4 ? p[i + 1] >= 0x80 && p[i + 1] <= 0x8F
                                                          : continuation(i + 1));
            length = second && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
        }
        // Moves on by a single byte, so whatever follows gets its own chance. In E2 82 41 the
        // first two bytes are bad, and 41 is still read as the letter A; a line feed there would
        // still be counted.
        if (length == 0) {
            ++scan.bad;
            if (lastBad != line) {
                lastBad = line;
                ++scan.badLineCount;
                if (scan.badLines.size() < DecodedText::maxBadLines)
                    scan.badLines << line;
            }
            ++i;
        } else {
            ++scan.multiByte;
            i += length;
        }
    }
    return scan;
}

// UTF-16 without a mark: English words put a zero byte beside almost every
// letter, always on the same side.
bool looksLikeUtf16(const QByteArray &bytes, bool *bigEndian)
{
    // An odd last byte belongs to no pair and is ignored.
    const qsizetype pairs = bytes.size() / 2;
    if (pairs == 0)
        return false;
    qsizetype zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroFirst += bytes.at(2 * i) == 0;
        zeroSecond += bytes.at(2 * i + 1) == 0;
    }
    const qsizetype high = std::max(zeroFirst, zeroSecond);
    const qsizetype low = std::min(zeroFirst, zeroSecond);
    // At least a quarter of the pairs must have a zero on one side, and the other side at most a
    // quarter as many. "Haus" as 48 00 61 00 75 00 73 00 has 4 pairs, 4 zeros second and none
    // first, so it is little-endian. Plain ASCII has no zeros and fails the first test; data with
    // zeros spread over both sides fails the second.
    if (high * 4 < pairs || low * 4 > high)
        return false;
    *bigEndian = zeroFirst > zeroSecond;
    return true;
}

DecodedText decodeUtf16(const QByteArray &bytes, bool bigEndian, qsizetype skip, const QString &label)
{
    DecodedText out{decodeWith(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, bytes, skip), label, {}, 0};
    checkUtf16IsText(out.text, skip);
    return out;
}

DecodedText decodeUtf8(const QByteArray &bytes, qsizetype skip, const Utf8Scan &scan)
{
    // The decoder puts U+FFFD in place of bad bytes; the scan is needed to tell on which lines
    // they were.
    DecodedText out{decodeWith(QStringDecoder::Utf8, bytes, skip),
                    skip ? QStringLiteral("UTF-8 (BOM)") : QStringLiteral("UTF-8"), scan.badLines,
                    scan.badLineCount};
    return out;
}

} // namespace

QString DecodedText::warning() const
{
    if (badLineCount == 0)
        return QString();
    QStringList numbers;
    for (const int line : badLines)
        numbers << QString::number(line);
    QString lines;
    // One listed number is given up so that the rest is at least two. If 5 of 8 lines were kept, 4
    // are named "and 4 more".
    if (badLineCount > badLines.size()) {
        numbers.removeLast();
        lines = QStringLiteral("Lines %1 and %2 more").arg(numbers.join(QLatin1String(", "))).arg(badLineCount - numbers.size());
    } else if (numbers.size() == 1) {
        lines = QStringLiteral("Line ") + numbers.first();
    } else {
        const QString last = numbers.takeLast();
        lines = QStringLiteral("Lines %1 and %2").arg(numbers.join(QLatin1String(", ")), last);
    }
    return QStringLiteral("%1 %2 bytes that are not UTF-8; they show as \uFFFD.")
        .arg(lines, badLineCount == 1 ? QStringLiteral("has") : QStringLiteral("have"));
}

QString fromWindows1252(const QByteArray &bytes)
{
    // One byte makes exactly one QChar, so the size is known beforehand and the loop fills the
    // whole uninitialized buffer.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // miss the table range. 0x80 becomes U+20AC, while 0xE9 keeps its value as U+00E9.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(c1Range[byte - 0x80]) : QChar(byte);
    }
    return text;
}

DecodedText decodeText(const QByteArray &bytes, TextEncoding encoding)
{
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const bool leMark = bytes.startsWith("\xFF\xFE");
    const bool beMark = bytes.startsWith("\xFE\xFF");
    // A named encoding is taken at its word, and only its own mark is skipped. UTF-8 chosen this
    // way stays UTF-8 however many bad bytes there are; they end up in the warning.
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return decodeUtf16(bytes, false, leMark ? 2 : 0, QStringLiteral("UTF-16LE"));
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, true, beMark ? 2 : 0, QStringLiteral("UTF-16BE"));
    case TextEncoding::Utf8: {
        const qsizetype skip = utf8Mark ? 3 : 0;
        checkBytesAreText(bytes, skip);
        return decodeUtf8(bytes, skip, scanUtf8(bytes, skip));
    }
    case TextEncoding::Windows1252:
        checkBytesAreText(bytes, 0);
        return {fromWindows1252(bytes), QStringLiteral("Windows-1252"), {}, 0};
    case TextEncoding::Auto:
        break;
    }

    if (leMark)
        return decodeUtf16(bytes, false, 2, QStringLiteral("UTF-16LE"));
    if (beMark)
        return decodeUtf16(bytes, true, 2, QStringLiteral("UTF-16BE"));
    // This has to come before checkBytesAreText, which would refuse UTF-16 at its first zero byte.
    if (bool bigEndian = false; !utf8Mark && looksLikeUtf16(bytes, &bigEndian)) {
        return decodeUtf16(bytes, bigEndian, 0,
                           bigEndian ? QStringLiteral("UTF-16BE (no BOM)") : QStringLiteral("UTF-16LE (no BOM)"));
    }
    const qsizetype skip = utf8Mark ? 3 : 0;
    checkBytesAreText(bytes, skip);
    // With 30 good sequences and 2 bad bytes the file is UTF-8 with a warning; with none good and
    // 30 bad it is Windows-1252, and so is a tie. Pure ASCII has nothing bad and is labelled
    // UTF-8. A UTF-8 mark settles it whatever the counts.
    const Utf8Scan scan = scanUtf8(bytes, skip);
    // A few stray bytes in a UTF-8 file are slips; an 8-bit file has few or
    // no well-formed UTF-8 letters at all.
    if (scan.bad == 0 || utf8Mark || scan.multiByte > scan.bad)
        return decodeUtf8(bytes, skip, scan);
    return {fromWindows1252(bytes), QStringLiteral("Windows-1252"), {}, 0};
}

bool encodingNamed(const QString &name, TextEncoding *encoding)
{
    // Case, hyphens and underscores do not matter: "UTF-16_LE" becomes "utf16le". The names
    // encodingName gives are all accepted here. For an unknown name `*encoding` is left as it was.
    QString key = name.trimmed().toLower();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char('_'));
    if (key == QLatin1String("auto"))
        *encoding = TextEncoding::Auto;
    else if (key == QLatin1String("utf8"))
        *encoding = TextEncoding::Utf8;
    else if (key == QLatin1String("utf16le"))
        *encoding = TextEncoding::Utf16LE;
    else if (key == QLatin1String("utf16be"))
        *encoding = TextEncoding::Utf16BE;
    else if (key == QLatin1String("windows1252") || key == QLatin1String("cp1252"))
        *encoding = TextEncoding::Windows1252;
    else
        return false;
    return true;
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Auto:
        break;
    }
    return QStringLiteral("auto");
}
