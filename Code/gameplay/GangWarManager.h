#pragma once
#include <cstdint>

// INTERIM: the gang-war state machine's reset; no gang war runs yet.
struct CGangWarManager {
    // INTERIM: no gang wars yet.
    static void Init() {}
    static void Update() {}
    static void Reset(int32_t) {}
    // INTERIM: whether a gang war is in progress, kept as set.
    inline static uint8_t warInProgress = 0;
    static bool IsWarInProgress() { return warInProgress != 0; }
    // INTERIM: whether gang wars are switched on, a gang fight runs or an attack is pending (flag 6); kept as set.
    inline static uint8_t gangWarsOn = 0;
    inline static uint8_t fightInProgress = 0;
    inline static uint8_t attackPending = 0;
    static bool IsFightInProgress() { return fightInProgress != 0; }
    static bool IsAttackPending() { return attackPending != 0; }
    // INTERIM: a player's kill of a ped of the type on foot, told to the gang war; no gang war counts it yet.
    static void OnGangMemberKilled(int32_t) {}
    // INTERIM: the share (0-1) of the territory the player's gang holds; no territory is held yet.
    static float TerritoryShare() { return 0.0f; }
    // INTERIM: the riot's second script flag (no riot police), kept as set.
    inline static uint8_t riotSecondFlag = 0;
    // INTERIM: the script's single-zone mode and its allowed-zone count; kept as set, no gang war reads them yet.
    inline static uint8_t singleZoneMode = 0;
    inline static int32_t allowedZoneCount = 0;
    // INTERIM: the script's switch, fight-or-attack query and allowed-zone list; the switch is kept as set.
    static void SetEnabled(bool on) { gangWarsOn = on ? 1 : 0; }
    static bool IsActive() { return fightInProgress != 0 || attackPending != 0; }
    static void ClearAllowedZones() { allowedZoneCount = 0; }
    static void AddAllowedZone(int32_t) {}
    // INTERIM: the territory ranking (gang ids by zones held, most first, and their zone counts); none is held yet.
    inline static int32_t rankingGangs[3] = {1, 0, 2};
    inline static int32_t rankingCounts[3] = {};
};
