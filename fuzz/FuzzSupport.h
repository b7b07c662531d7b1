#pragma once

// What the fuzz targets share: a box recorder and a check that stops the run
// with a readable message, so that a broken rule counts as a finding.

#include "app/Dialogs.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

class CountingDialogs : public Dialogs
{
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        ++boxes;
        lastPrompt = prompt;
        lastStyle = style;
        lastTitle = title;
        return MsgBox::OK;
    }
    void showOpen(OpenFileRequest &) override {}

    int boxes = 0;
    int lastStyle = 0;
    QString lastPrompt;
    QString lastTitle;
};

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Text of any length and any UTF-16 content, lone surrogates included: the
// texts come from the database and the keyboard, not only from valid UTF-8.
inline QString consumeText(FuzzedDataProvider &in, size_t maxLength = 64)
{
    const std::string bytes = in.ConsumeRandomLengthString(maxLength * 2);
    if (in.ConsumeBool())
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}
