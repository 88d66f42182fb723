#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

struct CAnimBlendAssociation;
class CAnimClip;
class CVehicleEntity;

// From a hit to a corpse: the flinches, the dying task and its death steps, and the corpse.

// Type 212: plays the death anim and, once the body has settled, posts the ped's own death event (once). Never ends
// by itself: the responder replaces the dying chain with the corpse when it handles that event.
class CTaskSimpleDie : public CTaskSimple {
public:
    static constexpr int32_t kNoAnim = 191;

    int32_t animGroup;
    int32_t animId;
    CAnimClip* clip = nullptr;   // used instead of group and id when set
    int32_t clipFlags = 0;
    float blendDelta;
    float speed;                 // used only above 0
    bool animFinished = false;
    bool eventPosted = false;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    CTaskSimpleDie(int32_t group, int32_t id, float blend, float playSpeed)
        : animGroup(group), animId(id), blendDelta(blend), speed(playSpeed)
    {
    }
    // A clip found by name in an anim block; none found leaves the standard group's anim 15.
    CTaskSimpleDie(int32_t animBlock, const char* animName, int32_t flags, float blend, float playSpeed);
    ~CTaskSimpleDie() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 212; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    void StartAnim(CPedEntity* ped);
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);
    // In water, held in place, without collision, or resting on the ground (or on something that does not move).
    static bool HasSettled(const CPedEntity* ped);
};

// Type 213: drowning, the DROWN anim.
class CTaskSimpleDrown : public CTaskSimpleDie {
public:
    bool firstStep = true;

    CTaskSimpleDrown();
    CTask* Duplicate() const override { return new CTaskSimpleDrown; }
    int32_t GetTypeId() const override { return 213; }
    bool Perform(CPedEntity* ped) override;
};

// Type 214: dying in the seat.
class CTaskSimpleDieInCar : public CTaskSimpleDie {
public:
    CTaskSimpleDieInCar(int32_t group, int32_t id) : CTaskSimpleDie(group, id, 4.0f, 0.0f) {}
    CTask* Duplicate() const override { return new CTaskSimpleDieInCar(animGroup, animId); }
    int32_t GetTypeId() const override { return 214; }
    void WriteSave() const override;
};

// Type 215: a ped dying in a vehicle: taken out of a vehicle that stands still, a dying driver lets its car roll on
// for two seconds first; otherwise it dies in its seat.
class CTaskComplexDieInCar : public CTaskComplex {
public:
    int32_t damageKind;
    CTaskTimer timer;

    explicit CTaskComplexDieInCar(int32_t kind) : damageKind(kind) {}
    CTask* Duplicate() const override { return new CTaskComplexDieInCar(damageKind); }
    int32_t GetTypeId() const override { return 215; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    static CTask* DieInSeat(CPedEntity* ped, CVehicleEntity* vehicle);
    static CTask* LeaveAndDie(CVehicleEntity* vehicle);
};

// Type 216: drowning in a vehicle: posts the drowned death event and ends.
class CTaskSimpleDrownInCar : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleDrownInCar; }
    int32_t GetTypeId() const override { return 216; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 217: the death itself: a death line, a drowning ped out of its vehicle first, then the death step.
class CTaskComplexDying : public CTaskComplex {
public:
    static constexpr int32_t kDrowned = 53;

    int32_t damageKind;
    int32_t animGroup;
    int32_t animId;
    bool flagA;       // kept and copied
    bool thrown;      // dies thrown through the air
    int32_t direction;   // of the throw: 0 forward, 1 left, 2 back, 3 right of the ped
    bool thrownFlag;  // handed to the thrown death (a lip to clear)
    float blendDelta;
    float speed;

    CTaskComplexDying(int32_t kind, int32_t group, int32_t id, int32_t a, int32_t isThrown, int32_t throwDirection,
                      int32_t throwFlag, float blend, float playSpeed)
        : damageKind(kind), animGroup(group), animId(id), flagA(a != 0), thrown(isThrown != 0),
          direction(throwDirection), thrownFlag(throwFlag != 0), blendDelta(blend), speed(playSpeed)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 217; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

private:
    void SayDeathLine(CPedEntity* ped) const;
};

// Type 218: the corpse. Lies still, leaves its blood pool and stays until the ped is removed.
class CTaskSimpleDead : public CTaskSimple {
public:
    static constexpr int32_t kPoolStartMs = 2000;
    static constexpr int32_t kPoolGrowMs = 5000;
    static constexpr float kPoolGrowth = 0.00015f;   // radius per ms
    static constexpr float kPoolRadius = 0.75f;

    int32_t timeOfDeath;   // game ms
    bool firstStep = true;
    bool thrown;           // still flying, not landed
    bool poolDone = false;

    CTaskSimpleDead(int32_t time, bool isThrown) : timeOfDeath(time), thrown(isThrown) {}
    CTask* Duplicate() const override { return new CTaskSimpleDead(timeOfDeath, thrown); }
    int32_t GetTypeId() const override { return 218; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // The pool's radius t ms after death.
    static float PoolRadius(int32_t t);

private:
    void FirstStep(CPedEntity* ped);
    void UpdateBloodPool(CPedEntity* ped);
};

// Type 230: the flinch of a blow or bump from a side (0 front, 1 left, 2 back, 3 right); ends with its anim.
class CTaskComplexHitResponse : public CTaskComplex {
public:
    int32_t direction;

    explicit CTaskComplexHitResponse(int32_t side) : direction(side) {}
    CTask* Duplicate() const override { return new CTaskComplexHitResponse(direction); }
    int32_t GetTypeId() const override { return 230; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 231: the flinch of a gunshot from a side.
class CTaskComplexHitByGunResponse : public CTaskComplex {
public:
    int32_t direction;

    explicit CTaskComplexHitByGunResponse(int32_t side) : direction(side) {}
    CTask* Duplicate() const override { return new CTaskComplexHitByGunResponse(direction); }
    int32_t GetTypeId() const override { return 231; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskSimpleDie) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDrown) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDieInCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDieInCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDrownInCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDying) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleDead) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexHitResponse) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexHitByGunResponse) <= CEntityPools::kTaskSlotSize);
