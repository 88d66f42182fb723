#pragma once
#include <cstdint>

// INTERIM: the kill frenzy's end when the player dies or is arrested; none runs yet.
struct CKillFrenzy {
    // INTERIM: no kill frenzies yet.
    static void Init() {}
    static void Update() {}
    static void Draw() {}
    static void EndOnDeath() {}
    // INTERIM: a vehicle destroyed and a ped killed, reported to the running frenzy; none runs, the reports are
    // counted.
    inline static int32_t vehiclesReported = 0;
    inline static int32_t pedKillsReported = 0;
    static void RecordVehicleDestroyed(const void*, bool) { ++vehiclesReported; }
    static void RecordPedKill(const void*, int32_t) { ++pedKillsReported; }
    // INTERIM: the busy flag the two-player mode and the kill frenzy raise; neither raises it yet.
    inline static uint8_t busy = 0;
    // INTERIM: whether a frenzy runs; kept as set, none starts yet.
    inline static uint8_t running = 0;
    static bool IsRunning() { return running != 0; }
};
