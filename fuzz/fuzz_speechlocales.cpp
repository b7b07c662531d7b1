// The voices chosen per language, as the settings file holds them: any bytes
// read as the setting.  What is read must write back as a text that reads
// again as the same choice.
#include "FuzzSupport.h"

#include "settings/SpeechLocales.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<QString, QString> chosen = SpeechLocales::parse(stored);
    const std::optional<QByteArray> written = SpeechLocales::format(chosen);
    if (written && SpeechLocales::parse(*written) != chosen) {
        std::fprintf(stderr, "the choice did not read back as written\n");
        std::abort();
    }
    return 0;
}
