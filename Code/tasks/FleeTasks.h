#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

// Type 908: runs from a fixed point in short straight sprints, then looks around and catches its breath.
class CTaskComplexFleePoint : public CTaskComplex {
public:
    static constexpr int32_t kSpeechFleeing = 347;

    CVec3 fleePoint;
    CVec3 stepTarget{0.0f, 0.0f, 0.0f};   // target of the current sprint step
    int32_t duration;                     // ms; -1 no limit
    CTaskTimer timer;
    float safeDistance;
    uint8_t scream;
    uint8_t pointChanged = 0;   // set by a parent that moved the flee point: start over

    CTaskComplexFleePoint(const CVec3& point, uint8_t screamFlag, int32_t durationMs, float distance);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 908; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // A point 3 to 6 away from the ped, within 0.33 rad of straight away from the flee point, at the ped's height.
    void ComputeStepTarget(const CPedEntity* ped);
    // 900 sprint step, 903 last step, 714 leaving the vehicle, 244 the look-around and tired idle.
    CTask* BuildChild(int32_t type) const;
};

// Type 909: flees an entity through one flee-point child whose point follows the entity.
class CTaskComplexFleeEntity : public CTaskComplex {
public:
    CWorldEntity* entity = nullptr;   // tracked
    CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    int32_t duration;
    CTaskTimer timer;   // re-check timer
    float safeDistance;
    uint8_t scream;
    int32_t recheckInterval;
    float moveThreshold;

    CTaskComplexFleeEntity(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs, int32_t recheckMs,
                           float distance, float threshold);
    ~CTaskComplexFleeEntity() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 909; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexFleePoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFleeEntity) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 911, fleeing an entity along the paths: the entity (tracked), the arguments and the mode field (7
// unless set) are kept; without the route search it is a leaf that never finishes and always agrees to stop.
class CTaskComplexSmartFleeEntity : public CTaskSimple {
public:
    CWorldEntity* entity = nullptr;   // tracked
    int32_t arg1, arg2, arg3;
    float farDistance, speed;
    int32_t mode = 7;

    CTaskComplexSmartFleeEntity(CWorldEntity* from, int32_t a1, int32_t a2, int32_t a3, float far, float rate)
        : arg1(a1), arg2(a2), arg3(a3), farDistance(far), speed(rate)
    {
        entity = from ? from->TrackPointer(&entity) : nullptr;
    }
    ~CTaskComplexSmartFleeEntity() override
    {
        if (entity)
            entity->UntrackPointer(&entity);
    }
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskComplexSmartFleeEntity(entity, arg1, arg2, arg3, farDistance, speed);
        if (copy)
            copy->mode = mode;
        return copy;
    }
    int32_t GetTypeId() const override { return 911; }
    // The entity fled from (any entity kind); the rest is rebuilt from fixed values.
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (!CTaskSaveRecord::MatchesType(*this, 911))
            return;
        CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};
static_assert(sizeof(CTaskComplexSmartFleeEntity) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 910, fleeing a point along the paths (the point, the scream flag, the duration in ms and the safe
// distance); the arguments are kept; a leaf that never finishes and always agrees to stop.
class CTaskComplexSmartFleePoint : public CTaskSimple {
public:
    CVec3 point;
    uint8_t scream;
    int32_t duration;
    float safeDistance;

    CTaskComplexSmartFleePoint(const CVec3& fleePoint, uint8_t screamFlag, int32_t durationMs, float distance)
        : point(fleePoint), scream(screamFlag), duration(durationMs), safeDistance(distance)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexSmartFleePoint(point, scream, duration, safeDistance); }
    int32_t GetTypeId() const override { return 910; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};
static_assert(sizeof(CTaskComplexSmartFleePoint) <= CEntityPools::kTaskSlotSize);
