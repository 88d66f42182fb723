// The road-block sites file ("data\\paths\\roadblox.dat"): the count must stay within the entries the file holds
// and the site array, and every site read is looked up in the road network and for its block geometry.
#include <cstdint>

#include "Code/Core/FileAccess.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    CFileAccess::SelectDataFolder("");
    fuzz::WriteDataFile("data/paths/roadblox.dat", data, size);
    CRoadBlocks::StaticInit();
    CRoadBlocks::Init();
    const int64_t entries = size >= 4 ? static_cast<int64_t>(size - 4) / 4 : 0;
    if (CRoadBlocks::count < 0 || CRoadBlocks::count > CRoadBlocks::kSites || CRoadBlocks::count > entries)
        __builtin_trap();
    for (int32_t i = 0; i < CRoadBlocks::count; i++) {
        float width = 0.0f;
        CVec3 across;
        if (!CRoadBlocks::sites[i].IsNone())
            CRoadNetwork::NodeAt(CRoadBlocks::sites[i]);
        CRoadBlocks::GetBlockGeometry(CRoadBlocks::sites[i], &width, &across);
    }
    return 0;
}
