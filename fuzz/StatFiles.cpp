// The statistics' data files: the first part of the input is "DATA\\AR_STATS.DAT" (the rate table), the rest
// "DATA\\STATDISP.DAT" (the threshold messages). The messages kept must stay within their table, name a statistic,
// carry a direction of 0 or 1 and a terminated key.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/gameplay/StatTracker.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    CFileAccess::SelectDataFolder("");
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    fuzz::WriteDataFile("DATA/AR_STATS.DAT", parts[0].data(), parts[0].size());
    fuzz::WriteDataFile("DATA/STATDISP.DAT", parts[1].data(), parts[1].size());
    CStatTracker::LoadRates();
    CStatTracker::LoadMessages();
    if (CStatTracker::messageCount < 0 || CStatTracker::messageCount > CStatTracker::kMaxMessages)
        __builtin_trap();
    for (int32_t i = 0; i < CStatTracker::messageCount; i++) {
        const CStatTracker::ThresholdMessage& m = CStatTracker::messages[i];
        if (!CStatTracker::IsValidId(m.statId) || m.direction > 1 ||
            std::memchr(m.key, '\0', sizeof m.key) == nullptr)
            __builtin_trap();
    }
    return 0;
}
