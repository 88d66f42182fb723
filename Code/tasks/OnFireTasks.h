#pragma once
#include <cstdint>

#include "Code/ai/EventTypes.h"
#include "Code/tasks/Task.h"

// Type 250: a burning ped runs from the player, takes fire damage and screams each frame, and dies of the fire or
// stops once it is out.
class CTaskComplexOnFire : public CTaskComplex {
public:
    static constexpr int32_t kSpeechBurning = 346;
    static constexpr int32_t kFireWeapon = 37;
    static constexpr int32_t kBodyWhole = 3;
    static constexpr int32_t kKillBurned = 18;

    CTaskComplexOnFire() = default;
    CTask* Duplicate() const override { return new CTaskComplexOnFire; }
    int32_t GetTypeId() const override { return 250; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;

    // One frame of fire damage: factor x 500 x time step / 1000 from the fire's creator; nothing for a fire-proof
    // ped. The result says what was done and whether it killed the ped.
    static void ApplyFireDamage(CPedEntity* ped, CPedDamageResult& result);
};

// Type 255, in secondary slot 4: the player keeps control while burning for at most 5000 ms.
class CTaskSimplePlayerOnFire : public CTaskSimple {
public:
    static constexpr int32_t kBurnMs = 5000;

    CTaskTimer timer;
    uint8_t hurtPosted = 0;   // the fatal hurt event went out

    CTaskSimplePlayerOnFire() = default;
    CTask* Duplicate() const override { return new CTaskSimplePlayerOnFire; }
    int32_t GetTypeId() const override { return 255; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity*) override { return false; }
};

static_assert(sizeof(CTaskComplexOnFire) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimplePlayerOnFire) <= CEntityPools::kTaskSlotSize);
