#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Word lists come from spreadsheets, editors and other trainers: UTF-8 with
// or without a byte-order mark, UTF-16 with or without one, or an old 8-bit
// file.
enum class TextEncoding { Auto, Utf8, Utf16LE, Utf16BE, Windows1252 };

struct DecodedText
{
    QString text; // never holds a NUL
    // "UTF-8", "UTF-8 (BOM)", "UTF-16LE", "UTF-16BE", "UTF-16LE (no BOM)",
    // "UTF-16BE (no BOM)", "Windows-1252"
    QString encoding;
    // UTF-8 kept although some bytes are not UTF-8: the lines (1-based) that
    // have them, where each shows as U+FFFD.  At most `maxBadLines` listed;
    // `badLineCount` counts them all.
    QVector<int> badLines;
    int badLineCount = 0;
    static constexpr int maxBadLines = 20;

    // "Line 3 has bytes that are not UTF-8 ..." or "" when there are none.
    QString warning() const;
};

// `Auto`: a byte-order mark decides; without one, zero bytes on every other
// byte mean UTF-16 (the side they are on gives the byte order); else UTF-8
// when the bytes are UTF-8 but for a few (fewer stray bytes than good
// multi-byte letters), the lines with stray bytes listed; else Windows-1252,
// whose every byte means a letter.  A chosen encoding is used as it is (its
// byte-order mark dropped).
// Throws Failure, naming the first offending byte's offset, for bytes that
// are not text: a NUL byte (outside UTF-16, or a NUL letter in it), or
// control characters in more than one in ten letters (a program, a
// database, a picture).
DecodedText decodeText(const QByteArray &bytes, TextEncoding encoding = TextEncoding::Auto);

QString fromWindows1252(const QByteArray &bytes);

// The names `--encoding` and the import dialog use: "UTF-8", "UTF-16LE",
// "UTF-16BE", "Windows-1252" (letter case, a missing hyphen and "CP1252"
// aside) and "auto".  Returns false for a name it does not know.
bool encodingNamed(const QString &name, TextEncoding *encoding);
QString encodingName(TextEncoding encoding);
