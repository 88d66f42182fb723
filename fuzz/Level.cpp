// Level list files, over a data folder holding the sample world: every line kind reads the files it names
// (texture dictionaries, archives, collision, model and hierarchy files, IDE and IPL files).
#include <cstdint>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/SampleWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool written = [] {
        std::string error;
        return testkit::WriteSampleWorld(fuzz::DataFolder(), testkit::kSampleSeed, &error);
    }();
    (void)written;
    if (!fuzz::WorldStarted())
        return 0;
    fuzz::WriteDataFile("data/FUZZ.DAT", data, size);
    CDataFileLoader::LoadLevelFile("DATA\\FUZZ.DAT");
    fuzz::ResetWorld();
    return 0;
}
