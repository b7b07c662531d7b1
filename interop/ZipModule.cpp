// The one file that links libzip; a module of its own in a build with shared
// libraries (see ZipFunctions.h), part of the core library otherwise.
#include "interop/ZipFunctions.h"

extern "C" __attribute__((visibility("default"))) const ZipFunctions *velko_zipFunctions()
{
    static const ZipFunctions functions{&zip_fdopen,        &zip_discard,     &zip_error_init_with_code,
                                        &zip_error_strerror, &zip_error_fini,  &zip_stat_init,
                                        &zip_stat_index,     &zip_fopen_index, &zip_fread,
                                        &zip_fclose,         &zip_strerror,    &zip_file_strerror,
                                        &zip_name_locate};
    return &functions;
}
