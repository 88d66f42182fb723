// The achievement record ("GameCenter/achievements.json" in the user folder): the input is the record, read as the
// sign-in loads it; then one achievement is reported over it. A record that reads keeps every achievement it held,
// none lower than before.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OS/GameCenterManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteUserFile("GameCenter/achievements.json", data, size);
    std::vector<GKAchievement> before;
    const bool readable = GameCenterLoadRecord(before);
    {
        GameCenterManager manager;
        manager.loadAchievements();
        manager.submitAchievement("fuzz.reported", 0.5);
    }
    std::vector<GKAchievement> after;
    if (!GameCenterLoadRecord(after))
        __builtin_trap();
    if (readable) {
        std::map<std::string, double> kept;
        for (const GKAchievement& a : after)
            kept[a.identifier] = a.percentComplete;
        for (const GKAchievement& a : before) {
            const auto found = kept.find(a.identifier);
            if (found == kept.end() || found->second < a.percentComplete)
                __builtin_trap();
        }
    }
    return 0;
}
