#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CFireInstance;
class CVehicleEntity;

// Type 107: one of a fire truck's crew. The driver drives to the nearest fire and the crew uses the truck's water
// cannon there; the passenger rides along. Ends once the ped is out of the vehicle.
class CTaskComplexFireTruckCrew : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 107;

    CVehicleEntity* vehicle = nullptr;   // tracked
    bool driver;
    CPedEntity* partner = nullptr;       // tracked
    CFireInstance* targetFire = nullptr;

    CTaskComplexFireTruckCrew(CVehicleEntity* truck, CPedEntity* otherCrew, bool drives);
    ~CTaskComplexFireTruckCrew() override;
    CTask* Duplicate() const override { return new CTaskComplexFireTruckCrew(vehicle, partner, driver); }
    int32_t GetTypeId() const override { return kTypeId; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The nearest burning fire to the point that is neither scripted nor being doused, or null.
    static CFireInstance* FireToDriveTo(const CVec3& point);
};

// Type 109: sits in the fire truck and aims its water cannon at the fire while the truck stands and the fire burns.
class CTaskComplexUseWaterCannon : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 109;

    CFireInstance* fire;

    explicit CTaskComplexUseWaterCannon(CFireInstance* target) : fire(target) {}
    CTask* Duplicate() const override { return new CTaskComplexUseWaterCannon(fire); }
    int32_t GetTypeId() const override { return kTypeId; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 604: a ped runs to the fires within 20 units and sprays them one after another; without an extinguisher it
// stands beside the fire for a while and the fire goes out all the same.
class CTaskComplexExtinguishFires : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 604;
    static constexpr float kReach = 20.0f;

    CFireInstance* targetFire = nullptr;

    CTaskComplexExtinguishFires() = default;
    CTask* Duplicate() const override { return new CTaskComplexExtinguishFires; }
    int32_t GetTypeId() const override { return kTypeId; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The nearest burning fire when it lies within reach, else null.
    static CFireInstance* NearestFire(const CPedEntity* ped);
};

// Type 110: goes to the fire within 10 units and aims at it.
class CTaskComplexExtinguishFireOnFoot : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 110;

    CVec3 firePosition;

    explicit CTaskComplexExtinguishFireOnFoot(const CVec3& position) : firePosition(position) {}
    CTask* Duplicate() const override { return new CTaskComplexExtinguishFireOnFoot(firePosition); }
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexFireTruckCrew) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexUseWaterCannon) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexExtinguishFires) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexExtinguishFireOnFoot) <= CEntityPools::kTaskSlotSize);
