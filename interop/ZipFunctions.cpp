/*
 * Hands out libzip's function table, either straight from velko_zipFunctions or, when
 * VELKO_ZIP_LIBRARY names a module, by loading that module once and keeping the outcome for the
 * rest of the process.
 */
#include "interop/ZipFunctions.h"

#include "app/Failure.h"

#ifdef VELKO_ZIP_LIBRARY
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <mutex>
#endif

const ZipFunctions &zipFunctions()
{
#ifdef VELKO_ZIP_LIBRARY
    static const ZipFunctions *functions = nullptr;
    static QString failure;
    static std::once_flag loaded;
    // Concurrent first callers wait for one load. A failed load is remembered too: later calls
    // throw the same reason without trying again.
    std::call_once(loaded, [] {
        // It lies beside this library, in the build as where it is installed.
        Dl_info self{};
        QString folder = QStringLiteral(".");
        if (dladdr(reinterpret_cast<void *>(&zipFunctions), &self) != 0 && self.dli_fname)
            folder = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
        // Destroying a QLibrary does not unload it, so the function pointers outlive this local.
        QLibrary library(folder + QLatin1Char('/') + QStringLiteral(VELKO_ZIP_LIBRARY));
        using Get = decltype(&velko_zipFunctions);
        if (const auto get = reinterpret_cast<Get>(library.resolve("velko_zipFunctions")))
            functions = get();
        else
            failure = library.errorString();
    });
    if (!functions)
        throw Failure(QStringLiteral("Anki packages cannot be read: the program's zip module is missing (%1).").arg(failure));
    return *functions;
#else
    return *velko_zipFunctions();
#endif
}
