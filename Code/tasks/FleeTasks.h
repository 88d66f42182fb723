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

// Type 910: runs from a point along the footpaths, roaming in the compass sector pointing away, until the ped is
// farther than the safe distance from both the point and where it started, or the time runs out.
class CTaskComplexSmartFleePoint : public CTaskComplex {
public:
    static constexpr int32_t kSpeechFleeing = 347;

    CVec3 startPosition{0.0f, 0.0f, 0.0f};   // the ped's position when the first child was made
    CVec3 fleePoint;
    uint8_t scream;
    int32_t duration;   // ms; -1 no limit
    float safeDistance;
    int32_t moveMode = 7;   // 7 sprint, 6 run; set by the parent
    CTaskTimer timer;
    uint8_t direction = 0;      // compass sector the roam runs in
    uint8_t pointChanged = 0;   // set by a parent that moved the flee point

    CTaskComplexSmartFleePoint(const CVec3& point, uint8_t screamFlag, int32_t durationMs, float distance);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 910; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // 912 the flee roam, 714 leaving the vehicle, 203 the stop (the default roam takes over the path first), 244 the
    // look-around and tired idle (only at move mode 6).
    CTask* BuildChild(CPedEntity* ped, int32_t type) const;
};

// Type 911: flees an entity through one smart-flee-point child whose point follows the entity. The base of the
// flee-while-shooting and escape tasks.
class CTaskComplexSmartFleeEntity : public CTaskComplex {
public:
    CWorldEntity* entity = nullptr;   // tracked
    CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    int32_t duration;
    float safeDistance;
    uint8_t scream;
    int32_t recheckInterval;
    float moveThreshold;
    int32_t moveMode = 7;   // pushed into the child every frame
    CTaskTimer timer;       // re-check timer

    CTaskComplexSmartFleeEntity(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs, int32_t recheckMs,
                                float distance, float threshold);
    ~CTaskComplexSmartFleeEntity() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 911; }
    // The entity fled from (any entity kind); the rest is rebuilt from fixed values.
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexSmartFleePoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexSmartFleeEntity) <= CEntityPools::kTaskSlotSize);
