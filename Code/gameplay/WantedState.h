#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Code/Core/Vec3.h"
#include "Code/audio/PoliceRadio.h"

class CPedEntity;
class CWorldEntity;

// One crime waiting in a player's queue: kind 0 marks a free entry.
struct CQueuedCrime {
    int32_t kind;
    CWorldEntity* victim;
    uint32_t time;
    CVec3 position;
    uint8_t registered;
    uint8_t victimIsGangOrCriminal;
};

// A player's wanted state: crimes turn into points, points into a level 0-6, and the level into the police response.
struct CWantedState {
    static constexpr int32_t kNeverWantedCheat = 73;
    static constexpr int32_t kQueueSize = 16;
    static constexpr int32_t kPursuerSlots = 10;
    static constexpr uint8_t kBackOffBits = 0x7;
    static constexpr uint32_t kSuspendMemoryMs = 20000;
    // Per level: points needed, points set when the level is forced, the points ceiling when it is the maximum.
    static constexpr int32_t kLevelPoints[7] = {0, 50, 180, 550, 1200, 2400, 4600};
    static constexpr int32_t kForcedPoints[7] = {0, 70, 200, 570, 1220, 2420, 4620};
    static constexpr int32_t kMaximumPoints[7] = {0, 115, 365, 875, 1800, 3500, 6900};
    static constexpr uint8_t kMaxPursuers[7] = {0, 1, 3, 4, 6, 8, 10};
    static constexpr uint8_t kMaxPoliceCars[7] = {0, 1, 2, 2, 2, 3, 3};
    static constexpr uint16_t kRoadBlockChance[7] = {0, 0, 0, 12, 18, 24, 30};

    int32_t points = 0;
    int32_t pointsFloor = 0;
    uint32_t lastDecayTime = 0;
    uint32_t lastLevelChangeTime = 0;
    uint32_t suspendTime = 0;
    float sensitivity = 1.0f;
    uint8_t pursuerCount = 0;
    uint8_t maxPursuers = 0;
    uint8_t maxPoliceCars = 0;
    uint16_t roadBlockChance = 0;
    // Bits 0-2: police back off; bits 3-5: force the special units of levels 4, 5 and 6.
    uint8_t flags = 0;
    uint32_t highLevelSeconds = 0;
    uint32_t highLevelSecondTime = 0;
    uint8_t highLevelCounting = 0;
    int32_t level = 0;
    int32_t levelBeforeSuspend = 0;
    CQueuedCrime crimes[kQueueSize] = {};
    CPedEntity* pursuers[kPursuerSlots] = {};
    CPoliceRadioEmitter radio;
    uint8_t backOffSeen = 0;
    // The state byte the arrest code sets and clears; read by the police tasks.
    uint8_t stateByte = 0;

    // Shared by both players: the maximum level and points, and the model-488 helicopter permission.
    inline static int32_t maximumLevel = 6;
    inline static int32_t maximumPoints = 9200;
    inline static uint8_t helicopterPermission = 0;

    void Init();
    void Reset() { Init(); }
    static void ResetLimits();
    void ClearQueuedCrimes();
    void SetLevel(int32_t newLevel);
    void SetLevelRaisingMaximum(int32_t newLevel);
    void SetLevelNoDrop(int32_t newLevel);
    static void SetMaximumLevel(int32_t newLevel);
    void Suspend();
    void UpdateLevel();
    void Update();
    static void UpdateHelicopterPermission();

    void QueueCrime(int32_t kind, const CVec3& position, CWorldEntity* victim, bool victimIsGangOrCriminal);
    void ReportCrimeNow(int32_t kind, const CVec3& position, CWorldEntity* victim, bool victimIsGangOrCriminal);
    bool AddCrimeToQueue(int32_t kind, CWorldEntity* victim, const CVec3& position, bool registered,
                         bool victimIsGangOrCriminal);
    void RegisterCrime(int32_t kind, const CVec3& position, bool victimIsGangOrCriminal);

    bool BackingOff() const { return (flags & kBackOffBits) != 0; }
    bool NeedsLevel4Units() const { return level == 4 || (flags & 0x08) != 0; }
    bool NeedsLevel5Units() const { return level == 5 || (flags & 0x10) != 0; }
    bool NeedsLevel6Units() const { return level == 6 || (flags & 0x20) != 0; }
    // Flying units allowed: none while backing off, 1 at level 3, 2 at levels 4-6.
    int32_t AllowedAirUnits() const;

    bool MakeRoomForPursuer(const CPedEntity* cop) const;
    bool AddPursuer(CPedEntity* cop);
    static CPedEntity* FindPursuerToDrop(const CPedEntity* cop, CPedEntity* const* slots);
    void RemovePursuer(const CPedEntity* cop);
    bool IsPursuer(const CPedEntity* cop) const;
    bool IsAmongNearestPursuers(const CPedEntity* cop, int32_t n) const;
    void DropExcessPursuers();
    // Moves the filled pursuer slots to the front, keeping their order, and recounts them.
    void CompactPursuers();
    // Living cops (ped type 6) and police vehicles (flag bit 0 or model 497) that are not the player's, whose
    // status is not 4 or 5, strictly within the radius.
    static int32_t CountPoliceNear(const CVec3& position, float radius);
};
