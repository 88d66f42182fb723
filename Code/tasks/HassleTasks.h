#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CPedEntity;
class CVehicleEntity;
struct CPedSquad;

// Gang lines by ped type: at a rival gang or the player, and at a target of a few gangs. Only gang members (types 7
// to 16) say them.
void GangSpeechAtRival(CPedEntity* ped, const CPedEntity* other);
void GangSpeechAtTarget(CPedEntity* ped, const CPedEntity* other);

// Type 1212: a gang member follows a ped at a few metres, taunting it, for a random time; then, by the mode, it stops
// (0), keeps on (1) or attacks (2).
class CTaskComplexHasslePed : public CTaskComplex {
public:
    enum : int32_t { MODE_STOP = 0, MODE_KEEP_ON = 1, MODE_ATTACK = 2 };

    CPedEntity* target = nullptr;   // tracked
    int32_t mode;
    int32_t minTime;                // ms
    int32_t maxTime;                // ms
    uint8_t animsHeld = 0;
    CTaskTimer timer;

    // Only a ped is kept as the target.
    CTaskComplexHasslePed(CWorldEntity* ped, int32_t hassleMode, int32_t minTimeMs, int32_t maxTimeMs);
    ~CTaskComplexHasslePed() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1212; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The run after the target, stopping 3.0 to 5.0 from it.
    CTask* SeekChild() const;
};

// Type 257: a squad member stands and stares at a ped for as long as the ped stays near the squad's leader.
class CTaskComplexStareAtPed : public CTaskComplex {
public:
    CPedSquad* squad;
    CPedEntity* target = nullptr;   // tracked; only a live ped of the pool is kept
    int32_t stareTimeMs;
    CTaskTimer timer;
    uint8_t lookRequested = 0;
    uint8_t animsHeld = 0;

    CTaskComplexStareAtPed(CPedSquad* ownSquad, CWorldEntity* ped, int32_t timeMs);
    ~CTaskComplexStareAtPed() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 257; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1205: a gang member takes one of the free places round a car, walks there, turns to the car and shakes and
// bangs on it until the driver gets out (then it hassles the driver on foot), the car is badly damaged (then it
// flees) or the car leaves.
class CTaskComplexHassleVehicle : public CTaskComplex {
public:
    enum : uint8_t { STATE_APPROACH = 0, STATE_TURN = 1, STATE_AT_CAR = 2, STATE_DRIVER = 3 };
    static constexpr float kMaxWidth = 4.0f;
    static constexpr float kMaxLength = 8.0f;
    static constexpr float kFleeHealth = 250.0f;

    CVehicleEntity* vehicle = nullptr;   // tracked
    int32_t hassleSlot = -1;             // the place taken, 0 to 5
    uint8_t mode;                        // 0 hassle; other: attack the driver once the hassle time is up
    float tolerance;                     // how close to the hassle point counts as there
    float clearance;                     // the hassle point's distance from the car's box
    CVec3 hasslePoint{0.0f, 0.0f, 0.0f}; // in the car's frame (x along its right, y along its forward)
    uint8_t animsHeld = 0;
    uint8_t state = STATE_APPROACH;
    CPedEntity* driver = nullptr;        // tracked: the driver when the hassle began
    CTaskTimer hassleTimer;

    // The second argument is not kept.
    CTaskComplexHassleVehicle(CVehicleEntity* car, int32_t unused, int32_t hassleMode, float tol, float clear);
    ~CTaskComplexHassleVehicle() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1205; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The place of a slot in the car's frame, from the model's box grown by the clearance.
    CVec3 HasslePoint(int32_t slot) const;
    // The direction the ped faces at its place and the side of the car it strikes, in world axes.
    CVec3 FacingDirection() const;
    CVec3 StrikeSide() const;
    // One blow: the car rocks and is hit by a fist, but keeps its health.
    void Strike(CPedEntity* ped);

private:
    CTask* FollowChild() const;
    CTask* ByState(CPedEntity* ped, float d2);
};

static_assert(sizeof(CTaskComplexHasslePed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexStareAtPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexHassleVehicle) <= CEntityPools::kTaskSlotSize);
