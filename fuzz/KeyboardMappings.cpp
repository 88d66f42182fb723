// The keyboard mapping file, read from the data folder into a keyboard action map.
#include <cstdint>
#include <string>

#include "Code/input/KeyboardActionMap.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CKeyboardActionMap* map = new CKeyboardDefaultMap(nullptr);
    fuzz::WriteDataFile(std::string("data/") + CKeyboardActionMap::kMappingFile, data, size);
    map->LoadMappings(false);
    return 0;
}
