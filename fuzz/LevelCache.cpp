// The level cache ("CINFO.BIN" in the user folder): the input is the cache file, its fingerprint (bytes 8 to 11)
// replaced by the one of the level in the data folder so that it is replayed; the level is then loaded as the game
// loads it with replay allowed (collision bounds, collision-file and placement-file areas and level-of-detail
// decisions from the file) and every streamed placement file brought in.
#include <cstdint>
#include <vector>

#include "Code/streaming/LevelCache.h"
#include "Code/streaming/StreamingSettings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t fingerprint = [] {
        if (!fuzz::WorldStarted())
            return 0u;
        fuzz::WriteCacheLevel();
        return CLevelCache::Fingerprint(fuzz::kCacheLevelLists, 2);
    }();
    if (!fuzz::WorldStarted())
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 12)
        for (int32_t i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(fingerprint >> (8 * i));
    fuzz::WriteUserFile(CLevelCache::kFileName, bytes.data(), bytes.size());
    CStreamingSettings::dontBuildPaths = true;
    fuzz::LoadCacheLevel();
    if (CLevelCache::Mode() != CLevelCache::MODE_OFF)
        __builtin_trap();
    fuzz::ResetWorld();
    return 0;
}
