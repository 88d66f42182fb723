#pragma once
#include <cstdint>

#include "Code/paths/CarStepTasks.h"
#include "Code/tasks/Task.h"

class CCarPedPlacement;
class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// Pulling an occupant out of a vehicle. The jacker plays the pull-out at the door; the occupant, told through its
// mind, either gets out by itself (vehicles whose drag-out is not animated) or is dragged out, set down beside the
// door and stands up; a rider of a two-wheeler is knocked off. Both sides say their lines here.
namespace CarJackLines {
// The victim's cry and the jacker's line for a vehicle; a refused line is tried the other way round.
int32_t VictimCry(const CVehicleEntity* vehicle);
int32_t JackerLine(const CVehicleEntity* vehicle, const CPedEntity* victim);
// Says the pair, victim first or jacker first; either ped may be null (its line is skipped).
void SayPair(const CVehicleEntity* vehicle, CPedEntity* victim, CPedEntity* jacker, bool victimFirst);
} // namespace CarJackLines

// Type 820: the jacker's pull-out anim at the door; the occupant behind it cries out.
class CTaskSimpleCarPullOut : public CTaskSimpleCarAnimStep {
public:
    bool flag;   // stored, not read

    CTaskSimpleCarPullOut(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement, bool flag)
        : CTaskSimpleCarAnimStep(vehicle, door, placement), flag(flag)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleCarPullOut(vehicle, door, placement, flag); }
    int32_t GetTypeId() const override { return 820; }
    bool Perform(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

    // The anim groups whose occupants get out by themselves (group 16 only through door 8).
    static bool SkipsDragOut(int32_t animGroup, int32_t door);

protected:
    int32_t StepAnim(CPedEntity* ped) override;
    void OnFinished(CAnimBlendAssociation* association) override;
};

// Type 821: the victim's dragged-out anim and its fall to the floor.
class CTaskSimpleCarJacked : public CTaskSimpleCarAnimStep {
public:
    static constexpr float kOwnPositionTime = 1.7f;   // s of anim time after which the ped keeps its own position

    bool driveDoor;
    bool floorHitFront = false;

    CTaskSimpleCarJacked(CVehicleEntity* vehicle, int32_t door, CCarPedPlacement* placement, bool driveDoor)
        : CTaskSimpleCarAnimStep(vehicle, door, placement), driveDoor(driveDoor)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleCarJacked(vehicle, door, placement, driveDoor); }
    int32_t GetTypeId() const override { return 821; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity* ped) override;

private:
    bool m_floorStarted = false;
};

// Type 822: sets the dragged-out victim down outside its door.
class CTaskSimpleCarJackedSetOut : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;

    CTaskSimpleCarJackedSetOut(CVehicleEntity* vehicle, int32_t door);
    ~CTaskSimpleCarJackedSetOut() override;
    CTask* Duplicate() const override { return new CTaskSimpleCarJackedSetOut(vehicle, door); }
    int32_t GetTypeId() const override { return 822; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

// Type 823: the victim's side of a jacking: dragged out (or falling off a pillion), then set down.
class CTaskComplexCarDraggedOut : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;
    bool fallOut;
    CCarPedPlacement* placement = nullptr;   // owned, made by the first step

    CTaskComplexCarDraggedOut(CVehicleEntity* vehicle, int32_t door, bool fallOut);
    ~CTaskComplexCarDraggedOut() override;
    CTask* Duplicate() const override { return new CTaskComplexCarDraggedOut(vehicle, door, fallOut); }
    int32_t GetTypeId() const override { return 823; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    CTask* BuildChild(int32_t type);
};

// Type 824: an occupant's reaction to being jacked.
class CTaskComplexCarBeJacked : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t door;

    CTaskComplexCarBeJacked(CVehicleEntity* vehicle, int32_t door);
    ~CTaskComplexCarBeJacked() override;
    CTask* Duplicate() const override { return new CTaskComplexCarBeJacked(vehicle, door); }
    int32_t GetTypeId() const override { return 824; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    CTask* BuildChild(int32_t type, CPedEntity* ped);
};

// Type 826: a rider pulled or knocked off a two-wheeler.
class CTaskSimpleCarKnockedOffBike : public CTaskSimpleCarAnimStep {
public:
    static constexpr int32_t kNoAnim = 191;
    static constexpr int32_t kFallOff = 105;    // "BIKE_fall_off", doors 8 and 10
    static constexpr int32_t kFallRight = 106;  // "BIKE_fallR", doors 9 and 11
    static constexpr int32_t kHitAnim = 201;    // of the ride-anim group
    static constexpr float kJackerLead = 0.3f;  // s of the jacker's pull anim before the rider reacts

    int32_t nextAnim = kNoAnim;
    int32_t jackTime;
    CWorldEntity* jacker = nullptr;   // tracked
    int32_t eventValue;

    CTaskSimpleCarKnockedOffBike(CVehicleEntity* vehicle, int32_t door, int32_t jackTime, CWorldEntity* jacker,
                                 int32_t eventValue);
    ~CTaskSimpleCarKnockedOffBike() override;
    CTask* Duplicate() const override
    {
        return new CTaskSimpleCarKnockedOffBike(vehicle, door, jackTime, jacker, eventValue);
    }
    int32_t GetTypeId() const override { return 826; }
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

protected:
    int32_t StepAnim(CPedEntity*) override { return kHitAnim; }
    void OnFinished(CAnimBlendAssociation* association) override;
};

static_assert(sizeof(CTaskSimpleCarPullOut) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarJacked) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarJackedSetOut) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarDraggedOut) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexCarBeJacked) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleCarKnockedOffBike) <= CEntityPools::kTaskSlotSize);
