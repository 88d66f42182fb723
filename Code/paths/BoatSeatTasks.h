#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CVehicleEntity;

// Taking the wheel of a boat from its deck: no door, a walk to the seat point that follows the drifting boat, then
// the seated anim once.

// Type 830: walks the ped to the boat's front-seat point and follows that point while the boat moves.
class CTaskComplexGoToCarSeatPoint : public CTaskComplex {
public:
    static constexpr float kRetargetDistanceSq = 0.040000003f;

    CVec3 target{0.0f, 0.0f, 0.0f};      // the seat point last worked out
    CVehicleEntity* vehicle = nullptr;   // tracked
    uint8_t arrived = 0;
    uint32_t startTime = 0;

    explicit CTaskComplexGoToCarSeatPoint(CVehicleEntity* vehicle);
    ~CTaskComplexGoToCarSeatPoint() override;
    CTask* Duplicate() const override { return new CTaskComplexGoToCarSeatPoint(vehicle); }
    int32_t GetTypeId() const override { return 830; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type);
    // The model's front-seat dummy turned by the vehicle's rotation and added to its position.
    static CVec3 SeatPoint(CVehicleEntity* vehicle);
};

// Type 831: plays the seated anim once.
class CTaskComplexPlayCarSitAnim : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked

    explicit CTaskComplexPlayCarSitAnim(CVehicleEntity* vehicle);
    ~CTaskComplexPlayCarSitAnim() override;
    CTask* Duplicate() const override { return new CTaskComplexPlayCarSitAnim(vehicle); }
    int32_t GetTypeId() const override { return 831; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexGoToCarSeatPoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPlayCarSitAnim) <= CEntityPools::kTaskSlotSize);
