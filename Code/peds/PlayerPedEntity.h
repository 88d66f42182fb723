#pragma once
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/peds/PedEntity.h"

// INTERIM: the player ped; its constructor ties it to the player record of its index.
class CPlayerPedEntity : public CPedEntity {
public:
    explicit CPlayerPedEntity(int32_t playerIndex);
    // INTERIM: the start state; only the player data's per-life reset.
    void SetInitialState(bool keepSquad);
    // INTERIM: ends the player's slow motion: the player data's slow-motion flag (bit 1) is cleared.
    void ClearSlowMotion();
    // INTERIM: drops the lock-on target; none is kept yet. The static form serves any ped of a player type.
    void DropLockOn() { DropLockOn(this); }
    static void DropLockOn(CPedEntity* ped) { ped->SetTargetEntity(nullptr); }
    // INTERIM: the player's breath under water; the calls are counted.
    inline static int32_t breathUpdates = 0;
    static void HandleBreath(CPedEntity*, bool, float) { ++breathUpdates; }
    // INTERIM: whether the ped stands where the rain falls on it; no rain test yet, so it does not.
    static bool IsStandingInRain(const CPedEntity*) { return false; }
    // INTERIM: raises the wanted level kept in the player's wanted state.
    void RaiseWantedLevel(int32_t level);
    // INTERIM: sets the wanted level kept in the player's wanted state, capped at the global maximum.
    void ForceWantedLevel(int32_t level);
    // INTERIM: the player ped's statics and HUD drawing; nothing drawn yet.
    static void InitStatics() {}
    static void DrawHud(CPedEntity*) {}
    static void DrawTargetInfo(CPedEntity*, int32_t, float, float) {}
    static void RenderTargeting(CPedEntity*) {}
    // INTERIM: the sprint multiplier of a movement kind, kept as set.
    float sprintMultiplier = 0.0f;
    float GetSprintMultiplier(int32_t) const { return sprintMultiplier; }
    // INTERIM: the sprint stamina; no stamina statistic yet, so a restore is only counted.
    int32_t staminaRestores = 0;
    void RestoreStamina() { ++staminaRestores; }
    // The weapons put away for a cutscene: a flag, a count and parallel lists of weapon types and ammunition.
    enum { kWeaponStash = 13 };
    uint8_t cutsceneWeaponsStashed = 0;
    int32_t stashedWeaponCount = 0;
    int32_t stashedWeaponTypes[kWeaponStash] = {};
    int32_t stashedWeaponAmmo[kWeaponStash] = {};
};
static_assert(sizeof(CPlayerPedEntity) <= CEntityPools::kPedSlotSize);

// INTERIM: the local player's move anim group from its fat and muscle statistics; without them, 54 ("player").
inline int32_t PlayerBodyAnimGroup() { return 54; }
