#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

struct CAnimBlendAssociation;
struct CWaypointList;
class CCarPedPlacement;
class CPedEntity;
class CTaskSimpleReachPoint;
class CVehicleEntity;

// The steps every vehicle entry and exit is made of: the shared frame of the animation steps, the walk to a door and
// the two waits for a door another ped is using.

// The frame of the animation steps: the step anim is blended in on the first step from the vehicle's anim group and
// the ped is placed by its progress each frame. The members give the anim, its blend speed and extra finish work.
class CTaskSimpleCarAnimStep : public CTaskSimple {
public:
    bool finished = false;
    CAnimBlendAssociation* anim = nullptr;
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    CCarPedPlacement* placement;         // not owned; shared with the chain

    CTaskSimpleCarAnimStep(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement);
    ~CTaskSimpleCarAnimStep() override;
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

    static void FinishCB(CAnimBlendAssociation* association, void* task);

protected:
    // The step anim for the ped, and the group it plays from (the vehicle's anim record's choice).
    virtual int32_t StepAnim(CPedEntity* ped) = 0;
    virtual int32_t StepGroup(int32_t animId);
    virtual float StepBlend() const { return 1000.0f; }
    // Extra finish work; the association is the one that just finished.
    virtual void OnFinished(CAnimBlendAssociation*) {}
    // Blends the step anim in when none plays yet; false when there is no clump or no anim.
    bool StartAnim(CPedEntity* ped);
    // Drives the door by the step anim at the time (the playing anim's when negative).
    void DriveDoor(CPedEntity* ped, float time);
    float AnimTime() const;
    // Fades the anim out at once and hands it back to the default callback.
    void DropAnim();
    int32_t m_animId = -1;
    int32_t m_animGroup = 0;
    bool m_started = false;   // the first Perform has run
};

// Type 800: walks the ped to the entry point of a chosen or found door, around the vehicle when it is in the way,
// waiting beside a door another ped is using.
class CTaskComplexGoToCarDoor : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t moveState;
    bool asDriver;
    float targetRadius;
    float param4;
    float maxDistance;
    int32_t timeLimit;   // ms
    int32_t door = 0;
    CVec3 doorPoint{0.0f, 0.0f, 0.0f};
    int32_t doorPreference;
    bool fixedTarget = false;
    bool arrived = false;
    CWaypointList* route = nullptr;   // owned

    // The distance the entry task gives up at; a reloaded walk is rebuilt with it.
    static constexpr float kEntryMaxDistance = 50.0f;

    CTaskComplexGoToCarDoor(CVehicleEntity* vehicle, int32_t moveState, bool asDriver, int32_t doorPreference,
                            int32_t timeLimit, float targetRadius, float param4, float maxDistance);
    ~CTaskComplexGoToCarDoor() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 800; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();

    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    bool BuildRoute(CPedEntity* ped);

private:
    CTask* ReachDoor(CPedEntity* ped, int32_t doorId, const CVec3& point);
    CTask* GiveUp();
    void RetargetReach(CTaskSimpleReachPoint* reach);
};

// Type 810: waits until neither of two doors is being used.
class CTaskSimpleCarWaitForDoorFree : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t doorA;
    int32_t doorB;   // 0 = none

    CTaskSimpleCarWaitForDoorFree(CVehicleEntity* vehicle, int32_t doorA, int32_t doorB);
    ~CTaskSimpleCarWaitForDoorFree() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarWaitForDoorFree(vehicle, doorA, doorB); }
    int32_t GetTypeId() const override { return 810; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
};

// Type 828: steps out to a point beside a busy door, then waits there for the door.
class CTaskSimpleGoToPointBesideCarDoor : public CTaskSimple {
public:
    CTaskSimpleReachPoint* reach;          // owned
    CTaskSimpleCarWaitForDoorFree* wait;   // owned
    bool holding = false;

    CTaskSimpleGoToPointBesideCarDoor(CVehicleEntity* vehicle, int32_t door, const CVec3& point, int32_t moveState);
    ~CTaskSimpleGoToPointBesideCarDoor() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 828; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexGoToCarDoor) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarWaitForDoorFree) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleGoToPointBesideCarDoor) <= CEntityPools::kTaskSlotSize);
