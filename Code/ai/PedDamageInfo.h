#pragma once
#include <cstdint>

class CWorldEntity;
class CPedEntity;

// Weapon-type groups of the damage rules.
inline bool IsFirearmWeapon(int32_t w) { return (w >= 22 && w <= 34) || w == 38 || w == 52; }
inline bool IsBlastWeapon(int32_t w) { return w == 16 || w == 35 || w == 36 || w == 39 || w == 51; }
inline bool IsBareHandWeapon(int32_t w) { return w == 0 || w == 1 || w == 46; }
inline bool IsBladeWeapon(int32_t w) { return w == 4 || w == 8 || w == 9; }

// What applying one hit did to a ped; kept in the hurt event so the responder can pick a reaction.
struct CPedDamageResult {
    float healthLost = 0.0f;
    float armourLost = 0.0f;
    uint8_t killed = 0;
    uint8_t instantKill = 0;   // a head shot or a fatal blow
    // Set once the hit has been dealt with, by applying it or by a raiser that posts the event without damage; a
    // handled result is never applied again.
    uint8_t handled = 0;
    // Set only when the damage itself was applied.
    uint8_t damageApplied = 0;
};

// One hit on a ped, whatever its cause. The source is not tracked: the record lives only during the call.
struct CPedDamageInfo {
    CWorldEntity* source;
    float amount;        // scaled in place, then consumed by armour and health
    int32_t bodyPart;    // 9 the head, 3 whole-body causes
    int32_t weaponType;  // 47 and above: causes that are not weapons (49 rammed, 53 and 54 falls)
    uint8_t nonLethal;   // with weapon type 54 the ped keeps at least 5 health

    // While set, hits on player-type peds are not applied; a cheat inverts it.
    inline static uint8_t playerInvulnerable = 0;

    CPedDamageInfo(CWorldEntity* source, int32_t weaponType, int32_t bodyPart, uint8_t nonLethal, float amount)
        : source(source), amount(amount), bodyPart(bodyPart), weaponType(weaponType), nonLethal(nonLethal)
    {
    }
    ~CPedDamageInfo() {}

    // Applies the hit to the ped and fills the result; speak lets the ped say a pain line.
    void ApplyToPed(CPedEntity* ped, CPedDamageResult& result, bool speak);

private:
    void ScaleAmount(CPedEntity* ped);
    void TakeHealth(CPedEntity* ped, CPedDamageResult& result, bool speak);
    bool IsInstantKill(const CPedEntity* ped) const;
};
