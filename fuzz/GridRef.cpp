// The map grid's square names ("DATA\\GRIDREF.DAT"): the input is the file. Every square's entry must stay a
// terminated name.
#include <cstdint>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/worldfx/GridRef.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    fuzz::WriteDataFile("data/GRIDREF.DAT", data, size);
    std::memset(CGridRef::gridSquareNames, 0, sizeof(CGridRef::gridSquareNames));
    CFileAccess::SelectDataFolder("");
    CGridRef::Load();
    for (const char* name : CGridRef::gridSquareNames)
        if (!std::memchr(name, 0, CGridRef::kNameSize))
            __builtin_trap();
    return 0;
}
