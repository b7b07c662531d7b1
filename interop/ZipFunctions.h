#pragma once

// libzip's functions, as the Anki package reader calls them.  libzip brings
// OpenSSL's libcrypto along, whose thousands of symbols every start of the
// program would load and bind for a command most starts never give; so the
// program reaches libzip through a module of its own (ZipModule.cpp), loaded
// when the first package is read.

#include <zip.h>

struct ZipFunctions
{
    decltype(&::zip_fdopen) fdopen;
    decltype(&::zip_discard) discard;
    decltype(&::zip_error_init_with_code) errorInitWithCode;
    decltype(&::zip_error_strerror) errorStrerror;
    decltype(&::zip_error_fini) errorFini;
    decltype(&::zip_stat_init) statInit;
    decltype(&::zip_stat_index) statIndex;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_file_strerror) fileStrerror;
    decltype(&::zip_name_locate) nameLocate;
};

// The functions, the module loaded on the first call.  Throws Failure when
// the module cannot be loaded (a broken installation), naming the reason.
const ZipFunctions &zipFunctions();

// What the module hands out: libzip's own functions.
extern "C" const ZipFunctions *velko_zipFunctions();
