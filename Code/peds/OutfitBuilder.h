#pragma once
#include <cstdint>

struct SgClump;

// INTERIM: the player's outfit builder as the cutscene player uses it: no clothes exist yet, so the cutscene player
// model is never rebuilt and has no extra bones; the calls are counted.
struct COutfitBuilder {
    inline static int32_t playerRebuildChecks = 0;
    inline static int32_t cutsceneModelBuilds = 0;
    // Rebuilds the player's model when his body statistics changed.
    static void RebuildPlayerIfChanged() { ++playerRebuildChecks; }
    // Builds the player's current clothes onto the cutscene player model (model 1).
    static void BuildCutscenePlayerModel() { ++cutsceneModelBuilds; }
    // Copies bone matrices onto the cutscene player model's extra bones after its skeleton update.
    static void FixExtraBones(SgClump*) {}
};
