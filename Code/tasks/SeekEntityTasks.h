#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/SeekTargetPoint.h"
#include "Code/tasks/Task.h"

class CWorldEntity;

// Type 907: takes a ped to an entity and keeps it there as the entity moves. Where the ped walks comes from the seek
// target point the class holds; the eight classes of the family differ only in that point and answer one type id,
// their save records telling them apart by a sub-type 0..7.
class CTaskComplexSeekEntity : public CTaskComplex {
public:
    enum : uint8_t {
        SEEK_TIRED_ON_GIVE_UP = 0x01,   // giving up ends with a 1000 ms tired idle
        SEEK_FACE_ON_ARRIVAL = 0x02,
        SEEK_ARRIVED = 0x04,
        SEEK_WAIT_FLAG3 = 0x08,         // handed to the walk-and-wait child as its flags bit 3
    };

    CWorldEntity* entity = nullptr;   // tracked
    int32_t giveUpTime;               // ms, -1 none
    int32_t replanInterval;           // ms
    float arrivalRadius;
    float slowDownDistance;
    float approachDistance;           // 0: always the go-to-or-warp child
    float warpValue;
    CTaskTimer replanTimer;
    CTaskTimer giveUpTimer;
    int32_t moveMode;
    uint8_t flags;

    CTaskComplexSeekEntity(CWorldEntity* target, int32_t giveUpMs, int32_t replanMs, float arrival, float slowDown,
                           float approach, float warp, int32_t mode, uint8_t flagBits);
    ~CTaskComplexSeekEntity() override;
    int32_t GetTypeId() const override { return 907; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, sub-type, entity (vehicle, ped or object).
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    virtual int32_t SubType() const = 0;
    virtual const CSeekTargetPoint& TargetPoint() const = 0;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    CVec3 ComputeTarget(const CPedEntity* ped) const;
    // The task of a save record, read after its type id; every parameter but the entity takes the factory value.
    static CTask* ReadSave();
    // A member of the sub-type with the factory values on the entity; null for a sub-type outside 0..7.
    static CTaskComplexSeekEntity* CreateOfSubType(int32_t subType, CWorldEntity* target);

protected:
    // The flags a copy starts with: bits 0 and 3 kept, bit 1 set.
    uint8_t CopiedFlags() const { return static_cast<uint8_t>((flags & (SEEK_TIRED_ON_GIVE_UP | SEEK_WAIT_FLAG3)) |
                                                              SEEK_FACE_ON_ARRIVAL); }

private:
    bool IsMounted(const CPedEntity* ped) const;
    CTask* Follow(CPedEntity* ped, CTask* current);
    void BoatRide(CPedEntity* ped, CTask*& answer);
};

// One member class of the family per seek target point.
template <class TPoint, int32_t kSubType>
class CTaskComplexSeekEntityWith final : public CTaskComplexSeekEntity {
public:
    TPoint point;

    CTaskComplexSeekEntityWith(const TPoint& p, CWorldEntity* target, int32_t giveUpMs, int32_t replanMs,
                               float arrival, float slowDown, float approach, float warp, int32_t mode,
                               uint8_t flagBits)
        : CTaskComplexSeekEntity(target, giveUpMs, replanMs, arrival, slowDown, approach, warp, mode, flagBits),
          point(p)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexSeekEntityWith(point, entity, giveUpTime, replanInterval, arrivalRadius,
                                              slowDownDistance, approachDistance, warpValue, moveMode, CopiedFlags());
    }
    int32_t SubType() const override { return kSubType; }
    const CSeekTargetPoint& TargetPoint() const override { return point; }
};

using CTaskComplexSeekEntityAny = CTaskComplexSeekEntityWith<CSeekPosCalculator, 0>;
using CTaskComplexSeekEntityPosition = CTaskComplexSeekEntityWith<CSeekPosCalculatorEntity, 1>;
using CTaskComplexSeekEntityRadial = CTaskComplexSeekEntityWith<CSeekTargetPointRadial, 2>;
using CTaskComplexSeekEntityOffset = CTaskComplexSeekEntityWith<CSeekTargetPointOffset, 3>;
using CTaskComplexSeekEntityBoxNearest = CTaskComplexSeekEntityWith<CSeekTargetPointBoxNearest, 4>;
using CTaskComplexSeekEntityBoxSide = CTaskComplexSeekEntityWith<CSeekTargetPointBoxSide, 5>;
using CTaskComplexSeekEntityClear = CTaskComplexSeekEntityWith<CSeekTargetPointEntity, 6>;
using CTaskComplexSeekEntityFixed = CTaskComplexSeekEntityWith<CSeekTargetPointFixed, 7>;

static_assert(sizeof(CTaskComplexSeekEntityRadial) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexSeekEntityOffset) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexSeekEntityFixed) <= CEntityPools::kTaskSlotSize);
