// The per-language string tables: the input is a language's "Localizable.strings", chosen and then looked up.
#include <cstdint>

#include "appsengine/AppsEngine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("fz.lproj/Localizable.strings", data, size);
    AppSetLanguage("fz");
    for (const char* key : {"K", "Hello", ""})
        Localization::getStringWithKey(key);
    Localization::removeStoredLanguages();
    return 0;
}
