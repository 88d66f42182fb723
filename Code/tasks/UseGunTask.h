#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
struct CWeaponData;

// What the gun task is told to do, and the state it carries out.
enum UseGunCommand : int8_t {
    USEGUN_NONE = 0,
    USEGUN_AIM = 1,
    USEGUN_FIRE = 2,
    USEGUN_BURST = 3,
    USEGUN_RELOAD = 4,
    USEGUN_STRIKE = 5,
    USEGUN_STOP = 6,
    USEGUN_STOP_AT_BREAKOUT = 7,
};

// Type 1017, in secondary slot 0: holds, aims, fires and reloads the firearm of the ped's current slot, strikes with
// it, points the arms and head at the target and blends the move anims while aiming. Its owner commands it every
// frame; left without commands it ends itself.
class CTaskSimpleUseGun : public CTaskSimple {
public:
    static constexpr int32_t kAnimFire = 224;
    static constexpr int32_t kAnimCrouchFire = 225;
    static constexpr int32_t kAnimReload = 226;
    static constexpr int32_t kAnimCrouchReload = 227;

    bool finished = false;
    bool commanded = true;
    bool moving = false;
    bool fired = false;
    bool aimBlocked = false;    // read and cleared by the owner
    uint8_t fireEvents = 0;     // bit 0 right hand, bit 1 left hand; fired in AlignPed
    bool outOfArc = false;
    int8_t requestedCommand;
    int8_t state = -1;
    float moveX = 0.0f;         // positive right
    float moveY = 0.0f;         // negative forward
    CWorldEntity* targetEntity = nullptr;   // tracked
    CVec3 targetPoint;          // (0, 0, z) is no point
    CAnimBlendAssociation* anim = nullptr;
    const CWeaponData* weaponData = nullptr;
    uint16_t burstLength;
    int16_t shotsLeft = 0;      // burst shots, or reload repeats in state 4
    uint8_t keepAlive = 255;
    bool armsPointing = false;
    bool looking = false;
    bool snapArms;
    // Shots go straight along the weapon hand's bone instead of at the target. The shot reads it; no behaviour of
    // the task sets it, so it stays clear.
    bool aimAlongWeapon = false;

    CTaskSimpleUseGun(CWorldEntity* entity, int32_t command, uint16_t burst, bool snap, float x, float y, float z);
    ~CTaskSimpleUseGun() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1017; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;

    bool SetCommand(CPedEntity* ped, CWorldEntity* entity, int32_t command);
    // Re-tracks the target entity.
    void SetTarget(CWorldEntity* entity);
    // Lowers the gun when only aiming; the answer says whether the stop was asked for.
    bool RequestStop();
    void SetMoveVector(float x, float y);
    // Blends the anim out and forgets it; the task goes back to no state.
    void DropAnim(CPedEntity* ped);
    bool IsPedCloseInFront(CPedEntity* ped, CWorldEntity* entity);
    void StartCommandAnim(CPedEntity* ped);
    void FireFromHand(CPedEntity* ped, int32_t hand);
    void AimIk(CPedEntity* ped);
    void ClearIk(CPedEntity* ped);
    void UpdateMoveAnims(CPedEntity* ped);
    void StopGunAnims(CPedEntity* ped);
    static void AnimFinishedCB(CAnimBlendAssociation* association, void* task);

    bool HasTargetPoint() const { return targetPoint.x != 0.0f || targetPoint.y != 0.0f; }

    // The current time and time step of the task's fire anim; false without one.
    static bool FiringAnimTimes(const CTask* task, float* time, float* step);
    // The task reloads (state 4) with its anim running.
    static bool IsReloadingWithAnim(const CTask* task);
    static void ClearSharedTargets();
    // Whether a use-gun task aims at a target with the aim record's flag bit 1. The task keeps no aim record flags,
    // so none does.
    static bool TargetsWithFlag1(const void* task)
    {
        (void)task;
        return false;
    }

private:
    void FireCycle(CPedEntity* ped);
    // A requested fire or burst becomes the state (a burst loads its shots) and the request is cleared.
    void TakeFireRequest();
    void GunStrike(CPedEntity* ped);
    void Finish(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleUseGun) <= CEntityPools::kTaskSlotSize);

// The target ped, or one of the ped's scanned peds, is living and low close in front of the ped: its head above the
// ped's feet and less than 1.5 above them, ahead within 1.0 and 30 degrees of the ped's forward axis. A lying ped
// counts only while the ped's current leaf is the stand-up step (205).
bool IsPedDownInFront(CPedEntity* ped, CWorldEntity* entity);
