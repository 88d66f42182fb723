#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CControlPad;
class CWorldEntity;

// Type 0: the player ped's default task in primary slot 4. Each frame it turns the player's pad into movement on
// foot, fight-stance steps and idles. It never finishes by itself.
class CTaskSimplePlayerControl : public CTaskSimple {
public:
    CVec3 ledgePoint;
    float ledgeHeading;
    uint8_t ledgeSurface;
    CWorldEntity* ledgeEntity = nullptr;
    int32_t idleBlock;
    uint32_t lastFrame;
    int32_t standTime = 0;
    CWorldEntity* lookTarget = nullptr;
    // The target the squad was last ordered to attack; only compared, never followed.
    CWorldEntity* squadOrderTarget = nullptr;

    // The idle pair shared by every player: when the last idle started (idle ms) and which one it was.
    inline static int32_t lastIdleStart = 0;
    inline static int32_t lastIdleIndex = -1;
    // The global climb block and climb switch of the on-foot climb search: climbing is allowed by default.
    inline static uint8_t climbBlocked = 0;
    inline static uint8_t climbEnabled = 1;

    static constexpr int32_t kIdleAnimGroup = 49;
    static constexpr int32_t kIdleResourceBase = 25575;
    static constexpr int32_t kIdleAnimFirst = 261;   // "stretch", "time", "shldr", "strleg"
    static constexpr uint32_t kIdleAnimFlag = 0x200;

    CTaskSimplePlayerControl();
    CTask* Duplicate() const override { return new CTaskSimplePlayerControl; }
    int32_t GetTypeId() const override { return 0; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    void MoveOnFoot(CPedEntity* ped, bool noCrouchOrJump);
    void MoveInFightStance(CPedEntity* ped);
    void UpdateIdles(CPedEntity* ped);
    void MoveCrouched(CPedEntity* ped);
    void MoveWhileAiming(CPedEntity* ped);
    // The current weapon each frame: lock-on upkeep, first-person weapon views, fight and use-gun commands, throws,
    // stealth kills, reload anims, targeting, first-person aiming and the weapon look-at.
    void HandleWeapon(CPedEntity* ped);
    // A gun aimed at a ped that sees the player makes the player threaten it and tells the ped (or its squad).
    void ThreatenTarget(CPedEntity* ped, CPedEntity* target);
    // The first-person weapon view a weapon type asks for.
    static uint16_t WeaponViewModeFor(int32_t weaponType);
    // The stealth-ready anim of a melee weapon.
    static constexpr int32_t kStealthReadyAnim = 347;
    // A stick push (scaled to -1..1) turned camera-relative into the ped's own right and forward inputs, zeroed
    // when the leash forbids it; a ped with a target faces it.
    static void ToPedFrame(CPedEntity* ped, float& x, float& y, bool faceTarget = true);

    // The stick's move magnitude: a full push on one axis gives about 2.13; button 17 held caps it at 1.0.
    static float MoveMagnitude(int32_t x, int32_t y, bool capped);
    // The move ratio after one frame: toward the target by at most 0.07 x time step; 0 when the move is forbidden.
    static float StepMoveRatio(float ratio, float target, float timeStep, bool allowed);
    // The heading a stick push asks for, relative to the camera's heading.
    static float StickHeading(int32_t x, int32_t y, float cameraHeading);
    // The idle to play after the last one: a random index 0-3 other than the last.
    static int32_t PickIdle(int32_t lastIndex);
    // The fight-stance step command from the side and forward inputs (3, 4, 5, 6, or 0 for none).
    static int32_t StanceStepCommand(float side, float forward);
};
static_assert(sizeof(CTaskSimplePlayerControl) <= CEntityPools::kTaskSlotSize);
