#pragma once

#include <QString>

// A word-list file kept beside these tests, in fixtures/.
inline QString fixture(const QString &name)
{
    return QStringLiteral(VELKO_SOURCE_DIR "/autotests/interop/fixtures/") + name;
}
