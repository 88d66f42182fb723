#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CWorldEntity;
class CFxEffectInstance;
struct SgClump;
struct SgFrame;

// The jetpack's shared state: nothing outlives the flights, so the shut-down has nothing to release.
class CJetpackTasks {
public:
    static void Shutdown();
};

// Type 1303: a ped flies a jetpack. The player steers with the stick and the flight inputs; the pack lifts against
// gravity, thrusts along the tilted body, hovers and brakes, leans the body with the motion and is drawn on the ped's
// back with two swivelling nozzles and their effects. The flight ends when it is aborted or the pack is dropped.
class CTaskSimpleJetpackFlight : public CTaskSimple {
public:
    static constexpr int32_t kPackModel = 370;
    static constexpr float kGravity = 0.008f;
    static constexpr float kMaxTilt = 1.309f;
    static constexpr float kMaxLean = 0.7853982f;

    bool done = false;
    bool weaponStowed = false;
    bool hover = false;
    int8_t thrust = 0;          // 1 up, -1 down
    float strafe = 0.0f;        // -1..1 for a player; a dying ped drifts within -3..3
    float tilt = 0.0f;          // forward tilt of the thrust, radians
    float leanA = 0.0f;         // about the forward-acceleration axis
    float leanB = 0.0f;         // about the sideways-acceleration axis
    float spareLean = 0.0f;
    float leanASpeed = 0.0f;
    float leanBSpeed = 0.0f;
    CVec3 lastMoveSpeed{0.0f, 0.0f, 0.0f};
    float lastHeading = 0.0f;
    SgClump* packClump = nullptr;   // owned
    SgFrame* nozzleFrames[2] = {};  // "jetball1" and "jetball2" of the pack
    CVec3 targetPosition{0.0f, 0.0f, 0.0f};
    float value = 10.0f;
    int32_t mode = 0;
    int32_t spare = 0;
    CWorldEntity* targetEntity = nullptr;   // tracked
    CFxEffectInstance* nozzleEffect1 = nullptr;
    CFxEffectInstance* nozzleEffect2 = nullptr;
    float emission = 0.0f;

    CTaskSimpleJetpackFlight(const CVec3* position, int32_t mode, CWorldEntity* target, float value);
    ~CTaskSimpleJetpackFlight() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1303; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;

    // Draws the pack on the ped's back and moves its effects with the nozzles.
    void Render(CPedEntity* ped);
    // Leans the ped's legs with the flight.
    void PoseBones(CPedEntity* ped);
    // Leaves the pack as a pickup and ends the flight.
    void DropJetpack(CPedEntity* ped);

    // False while the pack's model is still on its way.
    bool EnsureModel(CPedEntity* ped);
    void ProcessPlayerControl(CPedEntity* ped);
    void ApplyPhysics(CPedEntity* ped);
    void UpdateEffects(CPedEntity* ped);

private:
    void DestroyEffects();
    void RestoreWeapon(CPedEntity* ped);
};
static_assert(sizeof(CTaskSimpleJetpackFlight) <= CEntityPools::kTaskSlotSize);
