// The per-language string tables: the input is a language's "Localizable.strings", chosen and then looked up.
#include <cstdint>

#include "appsengine/AppsEngine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("fz.lproj/Localizable.strings", data, size);
    AppSetLanguage("fz");
    // The stored language list is the same after every input ("fz"): it stays, so the next input rewrites it without
    // reading it back in between.
    for (const char* key : {"K", "Hello", ""})
        Localization::getStringWithKey(key);
    return 0;
}
