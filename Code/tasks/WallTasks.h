#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CPedEntity;
struct CAnimBlendAssociation;
struct CWaypointList;

// A ped's answers to running or walking into a building.

// Type 500: plays the wall-hit anim once.
class CTaskSimpleRunIntoWall : public CTaskSimple {
public:
    bool finished = false;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    CTaskSimpleRunIntoWall() = default;
    ~CTaskSimpleRunIntoWall() override;
    CTask* Duplicate() const override { return new CTaskSimpleRunIntoWall; }
    int32_t GetTypeId() const override { return 500; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);
};

// Type 511: the wall-hit anim, then a climb.
class CTaskComplexHitWallThenClimb : public CTaskComplex {
public:
    CTask* Duplicate() const override { return new CTaskComplexHitWallThenClimb; }
    int32_t GetTypeId() const override { return 511; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 512: turns away from a direction and cowers.
class CTaskComplexTurnAndCower : public CTaskComplex {
public:
    CVec3 direction;
    CWorldEntity* entity = nullptr;   // tracked, may be none

    CTaskComplexTurnAndCower(CWorldEntity* from, const CVec3& away);
    ~CTaskComplexTurnAndCower() override;
    CTask* Duplicate() const override { return new CTaskComplexTurnAndCower(entity, direction); }
    int32_t GetTypeId() const override { return 512; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 509: reacts to the wall, probes for a way along it against the buildings and walks it.
class CTaskComplexWalkRoundBuilding : public CTaskComplex {
public:
    enum : uint8_t {
        SEARCH_BOTH_SIDES = 0x01,
        ROUTE_FOUND = 0x02,
        FOLLOWS_ENTITY = 0x04,
        FALLBACK_STORED = 0x08,
        GIVEN_UP = 0x10,
        ROUTE_STARTED = 0x20,
    };
    static constexpr uint8_t kMaxAttempts = 20;

    CWaypointList* route = nullptr;      // owned
    CWaypointList* fallback = nullptr;   // owned
    CVec3 target;
    CVec3 contactPoint;
    CVec3 normal;                        // horizontal, unit
    CPedEntity* entity = nullptr;        // tracked: a chased ped whose position plus offset is the target
    CVec3 offset{0.0f, 0.0f, 0.0f};      // in the entity's frame
    uint8_t moveState;
    uint8_t flags;
    uint8_t attempts = 0;

    CTaskComplexWalkRoundBuilding(uint8_t moveState, const CVec3& target, const CVec3& contactPoint,
                                  const CVec3& contactNormal, bool bothSides);
    CTaskComplexWalkRoundBuilding(uint8_t moveState, CPedEntity* chased, const CVec3& offset,
                                  const CVec3& contactPoint, const CVec3& contactNormal, bool bothSides);
    ~CTaskComplexWalkRoundBuilding() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 509; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // One frame of the probing for a way along the wall.
    void SearchStep(CPedEntity* ped);
    bool Has(uint8_t bit) const { return (flags & bit) != 0; }

private:
    CVec3 EntityTarget() const;
};

static_assert(sizeof(CTaskSimpleRunIntoWall) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexHitWallThenClimb) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexTurnAndCower) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWalkRoundBuilding) <= CEntityPools::kTaskSlotSize);
