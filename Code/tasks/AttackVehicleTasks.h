#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;
class CWorldEntity;
struct CWeaponData;

// Type 1003: a ped on foot destroys a vehicle: it leaves its own vehicle first, then hits the vehicle by hand or
// shoots it, switching with the weapon in hand until the vehicle's health is gone.
class CTaskComplexAttackVehicle : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t params[3];                   // kept, saved and handed to the armed child

    CTaskComplexAttackVehicle(CVehicleEntity* target, int32_t p1, int32_t p2, int32_t p3);
    ~CTaskComplexAttackVehicle() override;
    CTask* Duplicate() const override
    {
        return new CTaskComplexAttackVehicle(vehicle, params[0], params[1], params[2]);
    }
    int32_t GetTypeId() const override { return 1003; }
    // Refuses a polite request; the others go to the child.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, vehicle handle, the three parameters.
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // The task of a save record, read after its type id.
    static CTask* ReadSave();
};

// Type 1004: hits the vehicle by hand from beside it.
class CTaskComplexAttackVehicleMelee : public CTaskComplex {
public:
    uint8_t finishRequested = 0;
    CVehicleEntity* vehicle = nullptr;   // tracked
    CVec3 vehiclePosition{0.0f, 0.0f, 0.0f};
    float strikeDistance = 0.0f;         // the model's bounding radius + 0.35
    float strikeHeading = 0.0f;          // radians, from the vehicle to the ped
    float strikeDistanceCopy = 0.0f;
    int32_t waitStart = -1;

    explicit CTaskComplexAttackVehicleMelee(CVehicleEntity* target);
    ~CTaskComplexAttackVehicleMelee() override;
    CTask* Duplicate() const override { return new CTaskComplexAttackVehicleMelee(vehicle); }
    int32_t GetTypeId() const override { return 1004; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Vehicle position, strike distance and heading recomputed; true when the ped is within the strike distance.
    bool Refresh(CPedEntity* ped);
};

// Type 1005: shoots the vehicle from within the weapon's reach.
class CTaskComplexAttackVehicleArmed : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    CVec3 pedPosition{0.0f, 0.0f, 0.0f};
    CVec3 vehiclePosition{0.0f, 0.0f, 0.0f};
    CVec3 difference{0.0f, 0.0f, 0.0f};
    float farDistance = 0.0f;            // 1.1 x half the weapon range
    float nearDistance = 0.0f;           // max(0.9 x half the weapon range, 0.8)
    float distance = 0.0f;
    int32_t params[3];

    CTaskComplexAttackVehicleArmed(CVehicleEntity* target, int32_t p1, int32_t p2, int32_t p3);
    ~CTaskComplexAttackVehicleArmed() override;
    CTask* Duplicate() const override
    {
        return new CTaskComplexAttackVehicleArmed(vehicle, params[0], params[1], params[2]);
    }
    int32_t GetTypeId() const override { return 1005; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    void Refresh(CPedEntity* ped);
};

// Type 1022, the drive-by: a seated ped aims and fires its gun from the seat at a target entity or point with the
// drive-by anims, firing arcs and a random rhythm. The player's vehicle shooting uses it as well.
class CTaskSimpleShootFromVehicle : public CTaskSimple {
public:
    enum : int8_t {
        COMMAND_NONE = 0,
        COMMAND_AIM = 1,
        COMMAND_FIRE = 2,
        COMMAND_BURST = 3,
        COMMAND_STOP = 6,
        COMMAND_FINISH = 7,
    };
    enum : int8_t {
        SIDE_LEFT = 0,
        SIDE_RIGHT = 1,
        SIDE_LEFT_THEN_TARGET = 2,
        SIDE_RIGHT_THEN_TARGET = 3,
        SIDE_BY_TARGET = 4,
        SIDE_FRONT = 5,
        SIDE_BACK = 6,
        SIDE_FRONT_OR_BACK = 7,
        SIDE_ANY = 8,
    };
    static constexpr int32_t kNoAnim = 191;
    static constexpr int32_t kGroupDriveBys = 72;
    static constexpr int32_t kGroupBike = 73;
    static constexpr int32_t kGroupCopBike = 74;
    static constexpr int32_t kGroupQuad = 75;
    static constexpr float kAimTime = 0.2667f;
    static constexpr float kFireTime = 0.3f;
    static constexpr float kLoopEnd = 0.4333f;

    uint8_t finished = 0;
    uint8_t blockReferenced = 0;
    uint8_t rightSide;
    uint8_t inArc = 0;
    uint8_t inRange = 0;
    uint8_t wasClose = 0;
    int8_t requestedCommand = COMMAND_AIM;
    int8_t state = COMMAND_NONE;
    int8_t shotsLeft = -1;                // 255 unsigned at construction
    int8_t sideMode;
    int8_t frequency;                     // 0..99: higher fires more often
    int8_t fireQuarter = -1;              // used without an anim: 0 front, 1 left, 2 back, 3 right
    int16_t commandTimer = -1;            // ms; negative: draw a new one
    uint32_t lineTestTime = 0;
    uint8_t lineBlocked = 0;
    float giveUpDistance;
    int32_t animId = kNoAnim;
    int32_t animGroup = 0;
    CAnimBlendAssociation* anim = nullptr;
    const CWeaponData* weaponData = nullptr;
    CWorldEntity* targetEntity = nullptr;   // tracked
    CVec3 targetPoint{0.0f, 0.0f, 0.0f};    // with a target entity: an offset in its space

    CTaskSimpleShootFromVehicle(CWorldEntity* target, const CVec3* point, int32_t fireFrequency, int32_t side,
                                uint8_t right, float giveUp);
    ~CTaskSimpleShootFromVehicle() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1022; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, target kind and handle (vehicles and peds), target point, give-up distance, frequency, side mode,
    // right side.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // The task of a save record, read after its type id.
    static CTask* ReadSave();
    // The anims of the side quarters (0 front, 1 left, 2 back, 3 right) for the side.
    static int32_t QuarterAnim(int32_t quarter, bool right);
    // The milliseconds until the next command decision for a frequency and a uniform draw r in [0, 1).
    static int32_t CommandDelay(int32_t fireFrequency, float r);

    bool StartAnim(CPedEntity* ped);
    void ChooseSide(CPedEntity* ped);
    void ChoosePlayerSide(CPedEntity* ped);
    bool HasLineOfFire(CPedEntity* ped);
    void Fire(CPedEntity* ped);
    void AimIk(CPedEntity* ped);
    // Where the shot goes: the target entity's matrix applied to the offset, else the point.
    CVec3 AimPosition() const;

private:
    void SetTarget(CWorldEntity* entity);
    void DetachAnim();
    // The quarter whose anim is attached, or the fire quarter without one (0 front, 1 left, 2 back, 3 right).
    int32_t FiringQuarter() const;
    static void AnimFinishedCB(CAnimBlendAssociation* association, void* task);
};

static_assert(sizeof(CTaskComplexAttackVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAttackVehicleMelee) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAttackVehicleArmed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleShootFromVehicle) <= CEntityPools::kTaskSlotSize);
