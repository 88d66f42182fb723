#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Code/Core/Vec3.h"
#include "Code/gameplay/CheatCodes.h"

// INTERIM: the player's wanted state: its flag word, points and level, and the forced-level operations; no crimes
// are reported, queued or decayed yet.
struct CWantedState {
    static constexpr int32_t kNeverWantedCheat = 73;
    // Points set when a level is forced, and the points ceiling when a level is the maximum.
    static constexpr int32_t kForcedPoints[7] = {0, 70, 200, 570, 1220, 2420, 4620};
    static constexpr int32_t kMaximumPoints[7] = {0, 115, 365, 875, 1800, 3500, 6900};

    // INTERIM: crime-report defaults and the player's per-frame wanted update; nothing kept yet.
    static void ResetLimits() {}
    static void Update() {}
    uint32_t flags = 0;
    int32_t points = 0;
    int32_t wantedLevel = 0;
    // INTERIM: the level kept in suspense and the game time of the last level change; kept as set until the wanted
    // level's own work keeps them.
    int32_t rememberedLevel = 0;
    uint32_t levelChangeTime = 0;
    // INTERIM: the police limits of the wanted level and the traffic's police-car count; none until the wanted
    // level's own work sets them.
    int32_t maxPoliceOnFoot = 0;
    int32_t maxPoliceCars = 0;
    int32_t policeCarCount = 0;
    // INTERIM: the police limits of the wanted level, the pursuer count and the forced tier-4 flag, kept as set.
    int32_t maxRandomCopCars = 0;
    int32_t pursuerCount = 0;
    int32_t maxPursuers = 0;
    uint8_t forceTier4 = 0;
    // The pursuit count the police tasks read: 12, 18, 24 and 30 at levels 3 to 6, 0 below and while any of flag
    // bits 0 to 2 is set.
    int32_t PursuitCount() const
    {
        if ((flags & 0x7) != 0 || wantedLevel < 3)
            return 0;
        return 12 + 6 * (std::min(wantedLevel, 6) - 3);
    }
    // The response tier the police models follow: the wanted level, at least 4 with the forced flag.
    int32_t ResponseTier() const { return forceTier4 && wantedLevel < 4 ? 4 : wantedLevel; }
    int32_t levelBeforeSuspend = 0;
    // INTERIM: the factor the script sets on crimes reported against the player; kept as set.
    float multiplier = 1.0f;
    // The news-helicopter permission: withdrawn on reset and when a news helicopter is wrecked.
    uint8_t newsHeliPermission = 0;
    void Init() { flags = 0, points = 0, wantedLevel = 0, levelBeforeSuspend = 0, newsHeliPermission = 0; }
    // Any of the three police-off bits.
    bool PoliceSuppressed() const { return (flags & 0x7) != 0; }
    // How many helicopters may hunt the player: none while suppressed, 1 at level 3, 2 at levels 4-6.
    static int32_t HelicoptersAllowed(const CWantedState* wanted)
    {
        if (!wanted || wanted->PoliceSuppressed())
            return 0;
        if (wanted->wantedLevel == 3)
            return 1;
        return wanted->wantedLevel >= 4 && wanted->wantedLevel <= 6 ? 2 : 0;
    }
    // INTERIM: ends the police-radio audio entity the wanted state carries; no audio entity exists yet.
    void TerminateAudio() {}
    // INTERIM: the ten pursuer slots, filled and emptied as asked; nobody is dropped to make room and the nearest
    // pursuers are those of the first slots.
    static constexpr int32_t kPursuerSlots = 10;
    const void* pursuers[kPursuerSlots] = {};
    bool AddPursuer(const void* cop)
    {
        if (IsPursuer(cop))
            return true;
        for (const void*& slot : pursuers)
            if (!slot) {
                slot = cop;
                return true;
            }
        return false;
    }
    void RemovePursuer(const void* cop)
    {
        for (const void*& slot : pursuers)
            if (slot == cop)
                slot = nullptr;
    }
    bool IsPursuer(const void* cop) const
    {
        return cop && std::find(std::begin(pursuers), std::end(pursuers), cop) != std::end(pursuers);
    }
    // Moves the pursuers to the front slots, keeping their order.
    void CompactPursuers()
    {
        int32_t to = 0;
        for (const void* cop : pursuers)
            if (cop)
                pursuers[to++] = cop;
        while (to < kPursuerSlots)
            pursuers[to++] = nullptr;
    }
    bool IsAmongNearestPursuers(const void* cop, int32_t count) const
    {
        int32_t seen = 0;
        for (const void* slot : pursuers) {
            if (!slot)
                continue;
            if (seen++ >= count)
                return false;
            if (slot == cop)
                return true;
        }
        return false;
    }
    inline static bool roomForPursuers = false;
    // Whether the cop may join: while police are let in, when it pursues already or a slot is free.
    bool MakeRoomForPursuer(const void* cop) const
    {
        return roomForPursuers &&
               (IsPursuer(cop) || std::find(std::begin(pursuers), std::end(pursuers), nullptr) != std::end(pursuers));
    }
    // INTERIM: the state byte the wanted system sets and clears around an arrest; kept as set.
    uint8_t stateByte = 0;
    // INTERIM: the queue of 16 pending crimes; only its length is kept.
    int32_t pendingCrimes = 0;
    void ClearPendingCrimes() { pendingCrimes = 0; }
    // INTERIM: queues a witnessed crime (kind, position, witness, whether the witness is of a gang or criminal
    // type); only the count and the last kind are kept.
    int32_t lastQueuedCrime = -1;
    void QueueCrime(int32_t kind, const CVec3&, const void*, bool)
    {
        ++pendingCrimes;
        lastQueuedCrime = kind;
    }
    // INTERIM: registers a crime against the player (kind, position, victim, flag); only the count and the last
    // kind are kept.
    int32_t registeredCrimes = 0;
    int32_t lastRegisteredCrime = -1;
    void RegisterCrime(int32_t kind, const CVec3&, const void*, int32_t)
    {
        ++registeredCrimes;
        lastRegisteredCrime = kind;
    }
    // The global maximum wanted level and points (shared by both players).
    inline static int32_t maximumWantedLevel = 6;
    inline static int32_t maximumPoints = 9200;
    static void SetMaximumWantedLevel(int32_t level)
    {
        if (level < 0 || level > 6)
            return;
        maximumWantedLevel = level;
        maximumPoints = kMaximumPoints[level];
    }

    // INTERIM: the level from the points under the ceiling; no police limits or statistics yet.
    void UpdateLevel()
    {
        points = std::min(points, maximumPoints);
        static constexpr int32_t kLevelPoints[7] = {0, 50, 180, 550, 1200, 2400, 4600};
        int32_t level = 0;
        while (level < 6 && points >= kLevelPoints[level + 1])
            ++level;
        wantedLevel = level;
    }
    // Clears the crimes and sets the points of the level (capped at the maximum), which may lower it.
    void SetLevel(int32_t level)
    {
        if (CCheatCodes::flags[kNeverWantedCheat])
            return;
        ClearPendingCrimes();
        const int32_t capped = std::min(level, maximumWantedLevel);
        if (capped >= 0 && capped <= 6)
            points = kForcedPoints[capped];
        UpdateLevel();
    }
    // Raises the maximum to the level first when it is below it.
    void SetLevelRaisingMaximum(int32_t level)
    {
        if (maximumWantedLevel < level && level <= 6)
            SetMaximumWantedLevel(level);
        SetLevel(level);
    }
    // Never lowers the level.
    void SetLevelNoDrop(int32_t level)
    {
        if (wantedLevel < levelBeforeSuspend)
            SetLevel(levelBeforeSuspend);
        if (wantedLevel < level)
            SetLevel(level);
    }
};
