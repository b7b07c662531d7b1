#pragma once

#include <QByteArray>
#include <QString>

// Word lists come from spreadsheets, editors and other trainers: UTF-8 with
// or without a byte-order mark, UTF-16 with one, or an old 8-bit file.
struct DecodedText
{
    QString text;
    QString encoding; // "UTF-8", "UTF-8 (BOM)", "UTF-16LE", "UTF-16BE", "Windows-1252"
};

// A byte-order mark decides; without one the bytes are UTF-8 when they are
// valid UTF-8, else Windows-1252 (whose every byte means a letter).
DecodedText decodeText(const QByteArray &bytes);

QString fromWindows1252(const QByteArray &bytes);
