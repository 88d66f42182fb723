#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

// Type 924: walks to a point under a go-and-stand child while the ped's gun task in secondary slot 0 aims at an
// entity; with a weapon that aims only standing, it aims through an aim-and-fire step and strafes toward the point.
class CTaskComplexReachPointAiming : public CTaskComplex {
public:
    enum : uint8_t { AIMING_TARGET_CHANGED = 0x01 };

    int32_t moveMode;                       // 4 walk, 6 run, 7 sprint
    CWorldEntity* aimEntity = nullptr;      // tracked
    CVec3 aimOffset;
    CVec3 point{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;                    // first go-and-stand arrival radius, and the strafe radius
    float slowDownDistance = 0.0f;          // of the first go-and-stand
    uint8_t flags = 0;

    CTaskComplexReachPointAiming(int32_t mode, const CVec3& target, CWorldEntity* entity, float offsetX, float offsetY,
                                 float offsetZ, float arrival, float slowDown);
    ~CTaskComplexReachPointAiming() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 924; }
    // Move mode, aim entity, aim offset, point.
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;

    // A new point, radius or slow-down distance is stored and restarts the task.
    void SetTarget(const CVec3& target, float arrival, float slowDown);
    // 903 the go-and-stand, 1020 the aim-and-fire step.
    CTask* BuildChild(int32_t type) const;
    // The 901 fires now and then; the 924 only aims.
    bool Shoots() const { return GetTypeId() == 901; }
};

// Type 901: reaching a point while aiming, firing now and then.
class CTaskComplexReachPointShooting : public CTaskComplexReachPointAiming {
public:
    using CTaskComplexReachPointAiming::CTaskComplexReachPointAiming;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 901; }
    // Move mode, point, aim entity, aim offset, radius, slow-down distance.
    void WriteSave() const override;
};

static_assert(sizeof(CTaskComplexReachPointAiming) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointShooting) <= CEntityPools::kTaskSlotSize);
