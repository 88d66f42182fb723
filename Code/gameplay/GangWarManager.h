#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct CZone;
struct CZoneInfo;
class CPedEntity;
class CVehicleEntity;

// The territory war between the player's gang (gang 1) and the enemy gangs 0 and 2 over the navigation zones:
// provoked fights of three waves and attacks on the player's zones.
struct CGangWarManager {
    static constexpr int32_t kMaxAllowedZones = 6;
    static constexpr int32_t kPlayerGang = 1;
    static constexpr uint32_t kWaveDelayMs = 10000;
    static constexpr float kProvocationTrigger = 2.1f;
    static constexpr float kMinAttackTimer = 30000.0f;

    inline static uint8_t enabled = 0;
    // Only the zone whose zone-info index is singleZoneInfo may be fought over.
    inline static uint8_t singleZoneMode = 0;
    inline static CZoneInfo* zoneInfo = nullptr;
    inline static CZone* zone = nullptr;
    inline static int32_t dominantGang = 0;
    inline static uint8_t reached = 0;
    inline static uint8_t ignoreMissions = 0;
    inline static float shareAtStart = 0.0f;
    inline static int32_t allowedZoneCount = 0;
    inline static int32_t allowedZones[kMaxAllowedZones] = {};
    // 0 none, odd: wave (state + 1) / 2 pending, even: that wave fighting.
    inline static int32_t fightState = 0;
    inline static uint32_t fightTime = 0;
    inline static float provocation = 0.0f;
    inline static CVec3 provokePoint{0.0f, 0.0f, 0.0f};
    inline static int32_t waveLevel = 0;
    inline static uint32_t lastInZone = 0;
    inline static int32_t secondGang = 0;
    // 0 none, 1 announced, 2 defending.
    inline static int32_t attackState = 0;
    inline static float attackTimer = 0.0f;
    inline static CVec3 attackPoint{0.0f, 0.0f, 0.0f};
    inline static int32_t timeLeft = 0;
    inline static int32_t attackBlip = 0;
    inline static int32_t rankingGangs[3] = {1, 0, 2};
    inline static int32_t rankingCounts[3] = {};
    inline static float territoryShare = 0.0f;
    inline static uint8_t onMissionLastFrame = 0;
    inline static CVehicleEntity* attackCar = nullptr; // tracked
    inline static int32_t singleZoneInfo = -1;
    // Round-robin model choice of both spawners.
    inline static int32_t nextModel = 0;
    // The "GW_WARN" brief of the current absence was shown.
    inline static uint8_t warned = 0;

    static void Init();
    static void Update();
    static void SetEnabled(bool on);
    // Ends fights and attacks; with calm the released attackers go back to roaming.
    static void EndAll(bool calm);
    static void OnGangMemberKilled(int32_t pedType);
    static bool IsZoneAllowed(const CZoneInfo* info);
    static void ClearAllowedZones();
    static void AddAllowedZone(int32_t zoneIndex);
    static bool IsProvokedFightRunning() { return fightState != 0; }
    static bool IsActive() { return fightState != 0 || attackState != 0; }
    static bool IsFightInProgress() { return fightState != 0 || attackState == 2; }
    // An attack runs and the player is within 150 of its point.
    static bool IsAttackPending() { return attackState != 0 && reached != 0; }
    static void MarkNeededGangModels(uint16_t& mask);

    static void UpdateTerritoryStats();
    static void ResetAttackTimer();
    static void StartProvokedFight();
    static bool SpawnWave(int32_t level, int32_t wave);
    static bool SpawnDefenceWave();
    static void StartAttack();
    static bool ChooseAttackTarget();
    static bool AreAttackersDealtWith();
    // Answers whether the zone is taken (no enemy density left).
    static bool WeakenEnemy(float fraction);
    static void WinProvokedFight();
    static void SpeakZoneLine();
    static void OrderGangMembers(int32_t mode);
    static int32_t ReleaseAttackers(bool allBlips, bool calm);
    static void ReleaseVehicles();
    // Adds to a gang's density in a zone info; bytes stop at 255.
    static void AddDensity(CZoneInfo* info, int32_t gang, int32_t amount);
    static bool IsPlayerZone(const CZoneInfo* info);
};
