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
    // INTERIM: a kill by the player (victim, weapon type, fatal-blow flag, victim's ped type) and any other kill
    // (victim, weapon type); none runs, the reports are counted.
    inline static int32_t playerKillsReported = 0;
    inline static int32_t otherKillsReported = 0;
    inline static const void* lastKillVictim = nullptr;
    inline static int32_t lastKillWeapon = -1;
    static void RegisterPlayerKill(const void* victim, int32_t weaponType, uint8_t, int32_t)
    {
        ++playerKillsReported;
        lastKillVictim = victim;
        lastKillWeapon = weaponType;
    }
    static void RegisterOtherKill(const void* victim, int32_t weaponType)
    {
        ++otherKillsReported;
        lastKillVictim = victim;
        lastKillWeapon = weaponType;
    }
    // INTERIM: the busy flag the two-player mode and the kill frenzy raise; neither raises it yet.
    inline static uint8_t busy = 0;
    // INTERIM: whether a frenzy runs; kept as set, none starts yet.
    inline static uint8_t running = 0;
    static bool IsRunning() { return running != 0; }
    // INTERIM: the weapon groups of the script's damage tests until the frenzies are built: group 57 the types 0-45,
    // 51 and 52, group 56 the types 0-15; any other group is false.
    static bool IsWeaponOfGroup(int32_t weaponType, int32_t group)
    {
        if (group == 57)
            return (weaponType >= 0 && weaponType <= 45) || weaponType == 51 || weaponType == 52;
        if (group == 56)
            return weaponType >= 0 && weaponType <= 15;
        return false;
    }
};
