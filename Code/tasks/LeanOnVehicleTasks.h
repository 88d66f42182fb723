#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CPedEntity;
class CVehicleEntity;
struct CAnimBlendAssociation;

// Type 1216: a gang leader walks to the side of a parked car, turns its back to it and leans on it for a while. The
// car is reserved for leaning from the first step until the task ends through its own steps or an abort.
class CTaskComplexLeanOnVehicle : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t leanTime;                    // ms in the idle lean; negative: no limit
    uint8_t animsHeld = 0;
    uint8_t side = 0;                    // 1 the car's right side, 0 its left
    CVec3 leanPoint{0.0f, 0.0f, 0.0f};

    // Only a vehicle is kept.
    CTaskComplexLeanOnVehicle(CWorldEntity* car, int32_t leanMs);
    ~CTaskComplexLeanOnVehicle() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1216; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The car's side the ped is on and the point half a metre outside it, level with the car's centre.
    static void LeanPlace(const CVehicleEntity* car, const CPedEntity* ped, uint8_t& sideOut, CVec3& pointOut);
    // The lean reservation of a vehicle; false for anything else.
    static bool IsReservedForLeaning(const CWorldEntity* entity);
    static void SetReservedForLeaning(CVehicleEntity* car, bool reserved);

private:
    // Clears the reservation and stops the child at once.
    void EndLean(CPedEntity* ped);
};

// Type 1217: the lean itself: "leanIN", the looped "leanIDLE" for the lean time and "leanOUT". The ped's collisions
// with the car are skipped while it runs.
class CTaskSimpleLeanOnVehicle : public CTaskSimple {
public:
    static constexpr int32_t kLeanIn = 303;
    static constexpr int32_t kLeanIdle = 304;
    static constexpr int32_t kLeanOut = 305;

    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t leanTime;                    // ms; negative: until aborted
    uint8_t skipLeanIn;
    CAnimBlendAssociation* association = nullptr;
    int32_t lastAnim = -1;               // the last lean anim that ended
    CTaskTimer leanTimer;
    uint8_t done = 0;
    uint8_t abortAsked = 0;
    uint8_t stop = 0;

    CTaskSimpleLeanOnVehicle(CVehicleEntity* car, int32_t leanMs, uint8_t skipIn);
    ~CTaskSimpleLeanOnVehicle() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1217; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    static void FinishCB(CAnimBlendAssociation* anim, void* task);

private:
    void StartAnim(CPedEntity* ped, int32_t anim, float blendDelta);
};

static_assert(sizeof(CTaskComplexLeanOnVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleLeanOnVehicle) <= CEntityPools::kTaskSlotSize);
