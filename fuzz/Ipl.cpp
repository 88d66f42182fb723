// Placement (IPL) files: the text file a level file's IPL line reads, then the same bytes as a streamed placement
// file (text, or binary "bnry") loaded twice, as the streamer loads it (the second load adds the parked cars).
#include <cstdint>

#include "Code/Core/DataFileLoader.h"
#include "Code/streaming/PlacementFiles.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Models the seeds place, of each kind a placement can name.
constexpr const char* kDefinitions = "objs\n"
                                     "4000, smp_ground, smp_world, 299, 0\n"
                                     "4001, smp_tower_a, smp_world, 299, 0\n"
                                     "100, near, generic, 100, 0\n"
                                     "101, far, generic, 1000, 0\n"
                                     "end\n"
                                     "tobj\n"
                                     "102, lamp_nt, generic, 120, 0, 20, 6\n"
                                     "end\n"
                                     "anim\n"
                                     "103, door, doors, doorani, 90, 8\n"
                                     "end\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool defined = [] {
        fuzz::WriteDataFile("data/FUZZ.IDE", kDefinitions);
        return fuzz::WorldStarted();
    }();
    if (!defined)
        return 0;
    fuzz::WriteDataFile("data/FUZZ.IPL", data, size);
    CDataFileLoader::LoadObjectDefs("DATA\\FUZZ.IDE");
    CDataFileLoader::LoadPlacementText("DATA\\FUZZ.IPL");
    const int32_t slot = CPlacementFiles::AddSlot("fuzz_stream0");
    if (slot >= 0) {
        CPlacementFiles::LoadFile(slot, data, static_cast<uint32_t>(size));
        CPlacementFiles::UnloadFile(slot);
        CPlacementFiles::LoadFile(slot, data, static_cast<uint32_t>(size));
        CPlacementFiles::UnloadFile(slot);
    }
    fuzz::ResetWorld();
    return 0;
}
