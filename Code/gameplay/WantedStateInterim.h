#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the player's wanted state; its flag word and wanted level only.
struct CWantedState {
    // INTERIM: crime-report defaults and the player's per-frame wanted update; nothing kept yet.
    static void ResetLimits() {}
    static void Update() {}
    uint32_t flags = 0;
    int32_t wantedLevel = 0;
    void Init() { flags = 0; wantedLevel = 0; }
    // INTERIM: the pursuer list; no pursuers are kept.
    void RemovePursuer(const void*) {}
    // INTERIM: the queue of 16 pending crimes; only its length is kept.
    int32_t pendingCrimes = 0;
    void ClearPendingCrimes() { pendingCrimes = 0; }
};

// INTERIM: crime reports; the count of reports made.
struct CCrimeReporter {
    inline static int32_t reports = 0;
    static void Report(int32_t, const void*, const void*) { ++reports; }
    static void Reset() { reports = 0; }
};

// INTERIM: entrance mapping of interior positions; the player never is inside an interior yet.
struct CEntryExits {
    static void MapToOutside(CVec3&) {}
};

// INTERIM: the script's on-screen timers and counters.
struct COnscreenTimers {
    int32_t updates = 0;
    void Init() { updates = 0; }
    void Update() { ++updates; }
};

// INTERIM: the kill frenzy's end when the player dies or is arrested; none runs yet.
struct CKillFrenzy {
    // INTERIM: no kill frenzies yet.
    static void Init() {}
    static void Update() {}
    static void Draw() {}
    static void EndOnDeath() {}
};

// INTERIM: the gang-war state machine's reset; no gang war runs yet.
struct CGangWarManager {
    // INTERIM: no gang wars yet.
    static void Init() {}
    static void Update() {}
    static void Reset(int32_t) {}
};

// INTERIM: whether a zone's territory is displayed; none is yet.
struct GangWars {
    static bool IsZoneShown(const void*) { return false; }
    static constexpr uint8_t gangColourR[10] = {};
    static constexpr uint8_t gangColourG[10] = {};
    static constexpr uint8_t gangColourB[10] = {};
};
