// Model definition (IDE) files, read as a level file's IDE line reads them.
#include <cstdint>

#include "Code/Core/DataFileLoader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("data/FUZZ.IDE", data, size);
    fuzz::WorldScope world;
    if (world.Ok())
        CDataFileLoader::LoadObjectDefs("DATA\\FUZZ.IDE");
    return 0;
}
