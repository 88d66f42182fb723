#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;
struct CWaypointList;

// Detours round something in a walking ped's way. A route list the pool cannot supply counts as an empty route.

// Type 508: around a standing vehicle.
class CTaskComplexWalkRoundCar : public CTaskComplex {
public:
    enum : uint8_t {
        HEADS_FOR_CAR = 0x01,       // a target inside the box outline is pushed out of it
        RESTART_REQUESTED = 0x02,
        PLAN_CODE_SHIFT = 2,        // bits 2-5: the code of the last route planning
    };

    uint8_t moveState;   // 4 walk, 6 run, 7 sprint
    uint8_t flags;
    int8_t passingSide;
    CVec3 target;
    CVehicleEntity* vehicle = nullptr;   // tracked
    CWaypointList* route = nullptr;      // owned
    CTaskTimer giveUpTimer;
    CVec3 vehiclePosition{0.0f, 0.0f, 0.0f};
    CVec3 vehicleForward{0.0f, 0.0f, 0.0f};
    CVec3 vehicleRight{0.0f, 0.0f, 0.0f};
    int32_t door = -1;   // a player's car-entry door, -1 none

    CTaskComplexWalkRoundCar(uint8_t moveState, const CVec3& target, CVehicleEntity* vehicle, bool headsForCar,
                             int8_t passingSide);
    ~CTaskComplexWalkRoundCar() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 508; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Another vehicle to walk round: the route starts again.
    void SetVehicle(CVehicleEntity* other, int8_t side);
    bool HeadsForCarWithFlag() const;
    bool HeadsForCar() const { return (flags & HEADS_FOR_CAR) != 0; }

private:
    // Plans round the box from the point; returns the point's plane distance from the side it stands at.
    float PlanPlain(CPedEntity* ped, const CVec3& from);
    void PlanCloseHugging(CPedEntity* ped);
};

// Type 510: around an object or other entity.
class CTaskComplexWalkRoundObject : public CTaskComplex {
public:
    int32_t moveState;
    CVec3 target;
    CWorldEntity* entity = nullptr;   // tracked
    CWaypointList* route = nullptr;   // owned
    CTaskTimer giveUpTimer;
    CVec3 entityPosition{0.0f, 0.0f, 0.0f};
    CVec3 entityForward{0.0f, 0.0f, 0.0f};
    CVec3 entityRight{0.0f, 0.0f, 0.0f};

    CTaskComplexWalkRoundObject(int32_t moveState, const CVec3& target, CWorldEntity* obstacle);
    ~CTaskComplexWalkRoundObject() override;
    CTask* Duplicate() const override { return new CTaskComplexWalkRoundObject(moveState, target, entity); }
    int32_t GetTypeId() const override { return 510; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 514: around a burning fire, toward a detour point past it.
class CTaskComplexWalkRoundFire : public CTaskComplex {
public:
    int32_t moveState;
    CVec3 centre;
    float radius;
    CVec3 target;
    CVec3 start{0.0f, 0.0f, 0.0f};   // the ped's position when the detour began

    CTaskComplexWalkRoundFire(int32_t moveState, const CVec3& centre, const CVec3& target, float radius)
        : moveState(moveState), centre(centre), radius(radius), target(target)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexWalkRoundFire(moveState, centre, target, radius); }
    int32_t GetTypeId() const override { return 514; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;

    CVec3 DetourPoint(CPedEntity* ped) const;
};

static_assert(sizeof(CTaskComplexWalkRoundCar) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWalkRoundObject) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWalkRoundFire) <= CEntityPools::kTaskSlotSize);
