#pragma once
#include <cstdint>

// INTERIM: the player's wanted state; its flag word and wanted level only.
struct CWantedState {
    // INTERIM: crime-report defaults and the player's per-frame wanted update; nothing kept yet.
    static void ResetLimits() {}
    static void Update() {}
    uint32_t flags = 0;
    int32_t wantedLevel = 0;
    // INTERIM: the police limits of the wanted level and the traffic's police-car count; none until the wanted
    // level's own work sets them.
    int32_t maxPoliceOnFoot = 0;
    int32_t maxPoliceCars = 0;
    int32_t policeCarCount = 0;
    void Init() { flags = 0; wantedLevel = 0; }
    // INTERIM: the police limits of the wanted level, the pursuer count and the forced tier-4 flag, kept as set.
    int32_t maxRandomCopCars = 0;
    int32_t pursuerCount = 0;
    int32_t maxPursuers = 0;
    uint8_t forceTier4 = 0;
    // The response tier the police models follow: the wanted level, at least 4 with the forced flag.
    int32_t ResponseTier() const { return forceTier4 && wantedLevel < 4 ? 4 : wantedLevel; }
    // INTERIM: ends the police-radio audio entity the wanted state carries; no audio entity exists yet.
    void TerminateAudio() {}
    // INTERIM: the pursuer list; no pursuers are kept.
    void RemovePursuer(const void*) {}
    // INTERIM: the queue of 16 pending crimes; only its length is kept.
    int32_t pendingCrimes = 0;
    void ClearPendingCrimes() { pendingCrimes = 0; }
    // INTERIM: the global maximum wanted level; its points ceiling is not kept yet.
    inline static int32_t maximumWantedLevel = 6;
    static void SetMaximumWantedLevel(int32_t level) { maximumWantedLevel = level; }
};
