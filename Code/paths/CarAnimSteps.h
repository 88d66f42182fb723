#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/CarStepTasks.h"

// The steps in which a ped visibly moves at a vehicle door: each plays one enter/exit anim chosen by its door, is
// carried along by the anim's progress and, where a door moves, drives the door by the anim's time.

// Type 801: lines the ped up at the door.
class CTaskSimpleCarAlign : public CTaskSimpleCarAnimStep {
public:
    CVec3 doorPoint;

    CTaskSimpleCarAlign(CVehicleEntity* vehicle, const CVec3& doorPoint, int32_t door, CCarPedPlacement* placement)
        : CTaskSimpleCarAnimStep(vehicle, door, placement), doorPoint(doorPoint)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleCarAlign(vehicle, doorPoint, door, placement); }
    int32_t GetTypeId() const override { return 801; }
    bool Perform(CPedEntity* ped) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    float StepBlend() const override { return 4.0f; }
};

// Type 802: opens the door from outside, driving it by the anim.
class CTaskSimpleCarOpenDoorFromOutside : public CTaskSimpleCarAnimStep {
public:
    bool holdPlayer;
    bool playerHeld = false;
    float startOpening = 0.0f;

    CTaskSimpleCarOpenDoorFromOutside(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement,
                                      bool holdPlayer)
        : CTaskSimpleCarAnimStep(vehicle, door, placement), holdPlayer(holdPlayer)
    {
    }
    ~CTaskSimpleCarOpenDoorFromOutside() override;
    CTask* Duplicate() const override
    {
        return new CTaskSimpleCarOpenDoorFromOutside(vehicle, door, placement, holdPlayer);
    }
    int32_t GetTypeId() const override { return 802; }
    bool Perform(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    float StepBlend() const override { return 4.0f; }
    void OnFinished(CAnimBlendAssociation* association) override;

private:
    void ReleaseHeldPlayer();
};

// Type 803: tries the handle of a locked door.
class CTaskSimpleCarOpenLockedDoorFromOutside : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarOpenLockedDoorFromOutside(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 803; }

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    float StepBlend() const override { return 4.0f; }
};

// Type 804: lifts a fallen two-wheeler.
class CTaskSimplePickUpBike : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimplePickUpBike(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 804; }
    bool Perform(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

    static constexpr float kPickedUpTime = 0.4667f;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    float StepBlend() const override { return 8.0f; }
};

// Type 805: pulls the door shut from the seat.
class CTaskSimpleCarCloseDoorFromInside : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarCloseDoorFromInside(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 805; }
    bool Perform(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    void OnFinished(CAnimBlendAssociation* association) override;
};

// Type 806: pushes the door shut after getting out, unless a player holds it open.
class CTaskSimpleCarCloseDoorFromOutside : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarCloseDoorFromOutside(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 806; }
    bool Perform(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
};

// Type 807: climbs from the door into the seat.
class CTaskSimpleCarGetIn : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarGetIn(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 807; }
    bool Perform(CPedEntity* ped) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    int32_t StepGroup(int32_t animId) override;
    float StepBlend() const override { return 4.0f; }
    void OnFinished(CAnimBlendAssociation* association) override;
};

// Type 808: slides across from the front passenger seat to the driver's seat.
class CTaskSimpleCarShuffle : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarShuffle(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 808; }
    bool AlignPed(CPedEntity* ped) override;

protected:
    int32_t StepAnim(CPedEntity*) override { return 372; }
    void OnFinished(CAnimBlendAssociation* association) override;
};

// Type 813: climbs out through the door, or crawls out of a car on its side or roof.
class CTaskSimpleCarGetOut : public CTaskSimpleCarAnimStep {
public:
    bool doorNeededOpening = false;
    int32_t crawl = 0;

    static constexpr int32_t kCrawlOutLeft = 108;    // doors 10 and 11, group 0
    static constexpr int32_t kCrawlOutRight = 109;   // doors 8 and 9, group 0

    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarGetOut(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 813; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    int32_t StepGroup(int32_t animId) override;
};

// Type 814: rolls out of a moving vehicle.
class CTaskSimpleCarJumpOut : public CTaskSimpleCarAnimStep {
public:
    float speed;
    uint8_t releaseDoorBits = 0;
    uint8_t releasePedCount = 0;

    CTaskSimpleCarJumpOut(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement);
    CTask* Duplicate() const override { return new CTaskSimpleCarJumpOut(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 814; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

    // The share of the anim after which the ped leaves the vehicle.
    static float ExitTime(const CVehicleEntity* vehicle);

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    float StepBlend() const override { return 8.0f; }

private:
    // Out of the seat with the vehicle's speed, facing its way, the door it leaves by damaged open.
    void LeaveSeat(CPedEntity* ped);
};

// Type 834: falls out of the vehicle.
class CTaskSimpleCarFallOut : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new CTaskSimpleCarFallOut(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 834; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    void OnFinished(CAnimBlendAssociation* association) override;
};

static_assert(sizeof(CTaskSimpleCarAlign) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarOpenDoorFromOutside) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarGetOut) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarJumpOut) <= CEntityPools::kTaskSlotSize);
