#pragma once
#include <cstdint>

class CWorldEntity;

// INTERIM: the script brains that ped attractors start; no brain is loaded, so no user is counted.
class CScriptBrains {
public:
    // A brain's streamed script is resource 26230 + its streamed-script number.
    static constexpr int32_t kScriptResourceBase = 26230;
    // INTERIM: the streamed-script number of a brain: none loaded, -1.
    static int32_t StreamedScriptOf(int32_t) { return -1; }
    // INTERIM: drops an entity from the running brains; none run, the call is counted.
    static void ForgetEntity(const CWorldEntity*, int32_t) { ++forgottenEntities; }
    inline static int32_t forgottenEntities = 0;
    static void AddAttractorUser(const char*) {}
    // INTERIM: whether the attractor brain of that name exists with its script loaded; none is, unless set.
    inline static bool attractorBrainsReady = false;
    static bool IsAttractorBrainReady(const char*) { return attractorBrainsReady; }
    // INTERIM: starts the attractor brain of that name for the ped; none runs, the call is counted.
    inline static int32_t attractorBrainStarts = 0;
    static void StartAttractorBrain(const char*, CWorldEntity*, bool) { ++attractorBrainStarts; }
    static void RemoveAttractorUser(const char*) {}
    // INTERIM: the brain table's reset and the per-frame scan around the player; no brain is registered yet.
    static void Init() {}
    static void ScanAroundPlayer() {}
    // INTERIM: starts a ped brain for a newly made entity; no brain is registered yet, so none starts.
    static void TryStartForEntity(int32_t, CWorldEntity*, int32_t, int32_t) {}
};
