#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// Stepping round peds in the way and turning toward a target.

// Type 917: steers a walking ped round another ped, or round a knot of peds standing together, on its way to a
// target; ends once the way is clear, the other walks the same way at least as fast, or they are far apart in height.
class CTaskComplexAvoidOthPed : public CTaskComplex {
public:
    enum : uint8_t {
        AVOID_LOOK_REQUESTED = 0x01,
        AVOID_STOP = 0x02,             // the child is asked to stop at the next supervision and the task ends
        AVOID_KEEP_FORMATION = 0x04,   // a gang follower heads for its formation place
    };
    static constexpr float kPedRadius = 1.05f;

    CPedEntity* other = nullptr;   // tracked
    CVec3 start;
    CVec3 target;
    CVec3 detourPoint;
    CTaskTimer replanTimer;
    CTaskTimer sameWayTimer;
    int32_t moveMode;
    uint8_t flags = 0;

    CTaskComplexAvoidOthPed(CPedEntity* avoided, const CVec3& goal, int32_t mode);
    ~CTaskComplexAvoidOthPed() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 917; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // One sphere round the other ped and every scanned ped standing against it (squad mates left out).
    CBoundingSphere BuildAvoidSphere(const CPedEntity* ped) const;
    // Centre the mean of the positions, radius the farthest ground distance from it plus a ped's radius.
    static CBoundingSphere FitSphereToPeds(const CPedEntity* const* peds, int32_t count);
    void RequestAvoidLookAt(CPedEntity* ped);

private:
    void DropLookAt(CPedEntity* ped) const;
    // Drops the look-at and the arrival-height exemption: the task ends.
    CTask* Finish(CPedEntity* ped) const;
};

// Type 920: turns a standing ped toward an entity, following it as it moves, or toward a fixed point.
class CTaskComplexFaceTarget : public CTaskComplex {
public:
    CWorldEntity* entity = nullptr;   // tracked
    uint8_t entityMode;               // 1 the entity, 0 the point
    CVec3 point;
    float rateFactor;
    float tolerance;

    CTaskComplexFaceTarget(CWorldEntity* target, float rate, float tol);
    CTaskComplexFaceTarget(const CVec3& target, float rate, float tol);
    ~CTaskComplexFaceTarget() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 920; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexAvoidOthPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFaceTarget) <= CEntityPools::kTaskSlotSize);
