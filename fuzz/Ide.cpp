// Model definition (IDE) files, read as a level file's IDE line reads them.
#include <cstdint>

#include "Code/Core/DataFileLoader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::WorldStarted())
        return 0;
    fuzz::WriteDataFile("data/FUZZ.IDE", data, size);
    CDataFileLoader::LoadObjectDefs("DATA\\FUZZ.IDE");
    fuzz::ResetWorld(fuzz::WORLD_MODELS);
    return 0;
}
