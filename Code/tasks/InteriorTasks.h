#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/Task.h"

class CInterior;
class CInteriorGroup;
struct CInteriorInfoPoint;

// Type 1400: walks the ped to an interior info point (or places it there) and runs the step the point's type asks
// for. The point is held in use from the first child until the task is destroyed.
class CTaskComplexUseInteriorPoint : public CTaskComplex {
public:
    CInteriorInfoPoint* point;   // not owned; null: nothing to do
    CInterior* interior;
    int32_t duration;            // ms; -1 no limit
    uint8_t firstFlag;           // the ped is placed on the point directly

    CTaskComplexUseInteriorPoint(CInteriorInfoPoint* at, CInterior* room, int32_t durationMs, uint8_t placeAtOnce)
        : point(at), interior(room), duration(durationMs), firstFlag(placeAtOnce)
    {
    }
    ~CTaskComplexUseInteriorPoint() override;
    CTask* Duplicate() const override
    {
        return new CTaskComplexUseInteriorPoint(point, interior, duration, firstFlag);
    }
    int32_t GetTypeId() const override { return 1400; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    // The step at the point by its type; none for a type without one or an anim block not in memory.
    CTask* StepAtPoint(CPedEntity* ped);
};

// Type 1401: the walk to an interior point, through the door node of its interior when the ped is in another one.
class CTaskComplexGoToInteriorPoint : public CTaskComplex {
public:
    CInteriorInfoPoint* point;
    CInterior* interior;
    uint8_t firstFlag;

    CTaskComplexGoToInteriorPoint(CInteriorInfoPoint* at, CInterior* room, uint8_t placeAtOnce)
        : point(at), interior(room), firstFlag(placeAtOnce)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexGoToInteriorPoint(point, interior, firstFlag); }
    int32_t GetTypeId() const override { return 1401; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return point ? child : nullptr; }

private:
    CTask* WalkTo(const CVec3& target, CPedEntity* ped) const;
};

// Type 1402: a house ped: chooses a point, uses it, chooses again, for ever.
class CTaskComplexBeInHouse : public CTaskComplex {
public:
    CInteriorGroup* group;
    CInterior* interior = nullptr;
    CInteriorInfoPoint* point = nullptr;

    explicit CTaskComplexBeInHouse(CInteriorGroup* interiorGroup) : group(interiorGroup) {}
    CTask* Duplicate() const override { return new CTaskComplexBeInHouse(group); }
    int32_t GetTypeId() const override { return 1402; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // The next point and its duration; the point stays null when none is free.
    int32_t ChoosePoint(CPedEntity* ped);
};

// Type 1403: an office ped: desk work (type 6) and short breaks (type 7) in turn.
class CTaskComplexBeInOffice : public CTaskComplex {
public:
    CInteriorGroup* group;
    CInterior* interior = nullptr;
    CInteriorInfoPoint* point = nullptr;

    explicit CTaskComplexBeInOffice(CInteriorGroup* interiorGroup) : group(interiorGroup) {}
    CTask* Duplicate() const override { return new CTaskComplexBeInOffice(group); }
    int32_t GetTypeId() const override { return 1403; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // One choice, never a loop: with no free desk the point stays null and the point task made from it ends at once.
    int32_t ChoosePoint();
};

// Type 1405: the shopkeeper keeps its counter point for its whole life and serves customers from it.
class CTaskComplexShopkeeper : public CTaskComplex {
public:
    uint8_t served = 0;
    CInteriorGroup* group;
    uint8_t firstFlag;
    CInteriorInfoPoint* point = nullptr;
    CInterior* interior = nullptr;

    CTaskComplexShopkeeper(CInteriorGroup* interiorGroup, uint8_t first) : group(interiorGroup), firstFlag(first) {}
    ~CTaskComplexShopkeeper() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1405; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1404: a shop customer roams the shop and, near a counter or shelf point, asks itself to use it.
class CTaskComplexBeInShop : public CTaskComplexRoam {
public:
    CInteriorGroup* group;
    CInteriorInfoPoint* lastPoint = nullptr;
    uint8_t browsing = 1;

    explicit CTaskComplexBeInShop(CInteriorGroup* interiorGroup);
    CTask* Duplicate() const override { return new CTaskComplexBeInShop(group); }
    int32_t GetTypeId() const override { return 1404; }
    int32_t GetVariantKind() const override { return KIND_SHOP; }
    void ScanSurroundings(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexUseInteriorPoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexGoToInteriorPoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBeInHouse) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBeInOffice) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexShopkeeper) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBeInShop) <= CEntityPools::kTaskSlotSize);
