/*
 * Runs a ped's gun: raising, firing, reloading and striking with it. SetCommand and RequestStop
 * leave a request, and Perform turns it into an anim through StartCommandAnim or steers the
 * running one through FireCycle. FireCycle only marks shots in fireEvents; AlignPed afterwards
 * fires them through FireFromHand. The state field is the command in progress, requestedCommand
 * the one waiting, and anim the gun anim whose finish callback points back at this task, so it
 * must be detached before the task lets go of it.
 */
#include "Code/tasks/UseGunTask.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kGroupStandard = 0;
constexpr int32_t kAnimIdle = 3;
constexpr int32_t kAnimGunStand = 49;      // "Gun_stand"
constexpr int32_t kAnimGunMoveFwd = 50;    // "GunMove_FWD"
constexpr int32_t kAnimGunMoveLeft = 51;   // "GunMove_L"
constexpr int32_t kAnimGunMoveBwd = 52;    // "GunMove_BWD"
constexpr int32_t kAnimGunMoveRight = 53;  // "GunMove_R"
constexpr int32_t kAnimGunToIdle = 54;     // "Gun_2_Idle"
constexpr int32_t kUseGunAnimGangGunStand = 190; // "gang_gunstand"
constexpr int32_t kAnimStrike = 214;

// Bits of CWeaponData::flags. Guns with kFlagArmsAim point the arms by IK when the ped stands and
// use one whole move anim at a time; the others turn the torso and mix the move anims by weight.
constexpr uint32_t kFlagArmsAim = 0x2;
constexpr uint32_t kFlagNoAimMark = 0x4;
constexpr uint32_t kFlagAimWhileMoving = 0x10;
constexpr uint32_t kFlagFireWhileMoving = 0x20;
constexpr uint32_t kFlagNotUsable = 0x100;
constexpr uint32_t kFlagContinuous = 0x400;
constexpr uint32_t kFlagTwoGuns = 0x800;
constexpr uint32_t kFlagCrouchAnims = 0x2000;
constexpr uint32_t kFlagResumeAfterReload = 0x4000;
constexpr uint32_t kFlagHoldAtEnd = 0x40000;

// AimIk sets either the arms bit or the torso bit and clears the other. ClearIk drops the torso
// bit only.
constexpr uint32_t kPoseArmOnTarget = 0x1;
constexpr uint32_t kPoseArms = 0x4;
constexpr uint32_t kPoseTorso = 0x10;

constexpr int32_t kContactStanding = PED_FLAG2_AIM_CONTACT_FIRST;       // bit 16
constexpr int32_t kContactSecondGun = PED_FLAG2_AIM_CONTACT_FIRST + 1;  // bit 17
constexpr int32_t kContactCrouching = PED_FLAG2_AIM_CONTACT_FIRST + 2;  // bit 18

// Limits on the target's angle from the ped's heading, with right counted as positive. For a lying
// target both shrink by 40 degrees, to 75 on the right and 90 on the left.
constexpr float kRightArcLimit = 2.0071287f;   // 115 degrees
constexpr float kLeftArcLimit = -2.268928f;    // 130 degrees
constexpr float kLyingNarrowing = 0.69813174f; // 40 degrees

bool IsPlayer(const CPedEntity* ped) { return ped && ped->IsPlayerType() && ped->playerData; }
bool Playing(const CAnimBlendAssociation* a) { return (a->flags & ANIM_ASSOC_PLAYING) != 0; }
bool BlendingOut(const CAnimBlendAssociation* a) { return a->blendDelta < 0.0f; }
void Play(CAnimBlendAssociation* a) { a->flags |= ANIM_ASSOC_PLAYING; }
void Stop(CAnimBlendAssociation* a) { a->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING); }
float ClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }
bool IsFireAnim(const CAnimBlendAssociation* a)
{
    return a && (a->animId == CTaskSimpleUseGun::kAnimFire || a->animId == CTaskSimpleUseGun::kAnimCrouchFire);
}
bool IsReloadAnim(const CAnimBlendAssociation* a)
{
    return a && (a->animId == CTaskSimpleUseGun::kAnimReload || a->animId == CTaskSimpleUseGun::kAnimCrouchReload);
}

// Takes a positive speed. The delete flag removes the anim once it has faded, so a pointer to it
// must not be relied on after that.
void BlendOut(CAnimBlendAssociation* a, float speed)
{
    a->blendDelta = -speed;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

// The anim may play on after the task has let go of it, so its callback goes back to the default;
// otherwise AnimFinishedCB would be called with a task that may be deleted. The caller's own
// pointer is nulled through the reference.
void DetachGunAnim(CAnimBlendAssociation*& a)
{
    if (a) {
        a->callback = CDefaultAnimCallback::DefaultAnimCB;
        a->callbackData = nullptr;
    }
    a = nullptr;
}

// Brings an angle into -pi to pi however many turns it is off: 3.5 becomes about -2.783.
float WrapAngle(float a)
{
    while (a > 3.14159265f)
        a -= 6.2831853f;
    while (a < -3.14159265f)
        a += 6.2831853f;
    return a;
}

// Zero points along +y and the angle grows to the left: the direction (-1, 0) gives pi / 2.
float HeadingOf(const CVec3& d) { return std::atan2(-d.x, d.y); }

// The data depends on the skill as well as the weapon type, and Perform compares its address to
// notice a change of gun.
const CWeaponData& GunWeaponData(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}

void ZeroAimBuildUp(CPedEntity* ped)
{
    if (IsPlayer(ped))
        ped->playerData->aimBuildUp = 0.0f;
}

// The crouch is settled once it sits fully in its crouch anim without a roll or a change under way.
bool IsCrouchSettled(const CTaskSimpleCrouch* crouch)
{
    return !crouch->finishing && !crouch->flagRestore && crouch->sideInput == 0.0f && crouch->mainAnim &&
           crouch->mainAnim->blendAmount >= 1.0f;
}

SgV3d ToSg(const CVec3& v) { return SgV3d{v.x, v.y, v.z}; }

} // namespace

CTaskSimpleUseGun::CTaskSimpleUseGun(CWorldEntity* entity, int32_t command, uint16_t burst, bool snap, float x,
                                     float y, float z)
    : requestedCommand(static_cast<int8_t>(command)), targetPoint(x, y, z), burstLength(burst), snapArms(snap)
{
    SetTarget(entity);
}

CTaskSimpleUseGun::~CTaskSimpleUseGun()
{
    DetachGunAnim(anim);
    SetTarget(nullptr);
}

CTask* CTaskSimpleUseGun::Duplicate() const
{
    // The copy is given the command in progress as its request, so it starts that command afresh;
    // a request still waiting here is not carried over.
    return new CTaskSimpleUseGun(targetEntity, state, burstLength, snapArms, targetPoint.x, targetPoint.y,
                                 targetPoint.z);
}

void CTaskSimpleUseGun::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1017))
        return;
    // The order and widths of these writes are the save layout: entity, point, 8-bit state, 16-bit
    // burst length, 8-bit snap flag. A reader has to take them in the same order.
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteVec3(targetPoint);
    CTaskSaveRecord::WriteI8(state);
    CTaskSaveRecord::WriteI16(static_cast<int16_t>(burstLength));
    CTaskSaveRecord::WriteU8(snapArms ? 1 : 0);
}

void CTaskSimpleUseGun::SetTarget(CWorldEntity* entity)
{
    // The tracker holds the address of this member, so the old entity must release it before the
    // member points to a new one.
    if (targetEntity)
        targetEntity->UntrackPointer(&targetEntity);
    targetEntity = entity ? entity->TrackPointer(&targetEntity) : nullptr;
}

bool CTaskSimpleUseGun::SetCommand(CPedEntity* ped, CWorldEntity* entity, int32_t command)
{
    commanded = true;
    if (entity != targetEntity) {
        SetTarget(entity);
        ClearIk(ped);
        armsPointing = false;
        looking = false;
    }
    // Requests are ranked by their number, and the highest one made before the next Perform wins:
    // an aim after a burst in the same frame leaves the burst standing. The order of the command
    // values therefore matters.
    requestedCommand = static_cast<int8_t>(std::max<int32_t>(requestedCommand, command));
    return true;
}

bool CTaskSimpleUseGun::RequestStop()
{
    commanded = true;
    // A stop is taken only while nothing beyond aiming runs or waits. Otherwise the call returns
    // false and leaves the request alone, so a shot or reload is not cut off and the caller has to
    // ask again.
    if (state <= USEGUN_AIM && requestedCommand <= USEGUN_AIM) {
        requestedCommand = USEGUN_STOP;
        return true;
    }
    return false;
}

void CTaskSimpleUseGun::SetMoveVector(float x, float y)
{
    // The movement follows the input by at most 0.07 per unit of time step: from 0 to 1 it needs
    // 15 calls at a step of 1. This keeps the anim weights in UpdateMoveAnims from jumping.
    const float step = 0.07f * CFrameClock::timeStep;
    moveX += std::clamp(x - moveX, -step, step);
    moveY += std::clamp(y - moveY, -step, step);
    moving = true;
}

// Lets go of the anim without ending the task: once state is back at none, the next command starts
// a new anim.
void CTaskSimpleUseGun::DropAnim(CPedEntity* ped)
{
    if (anim && !BlendingOut(anim))
        BlendOut(anim, 8.0f);
    DetachGunAnim(anim);
    if (state <= USEGUN_STRIKE)
        state = USEGUN_NONE;
    ClearIk(ped);
}

bool CTaskSimpleUseGun::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)event;
    // Asking only queues the stop and reports a refusal; the ped lowers the gun in later passes.
    // The other urgencies end the task here and return true.
    if (urgency == ABORT_URGENCY_ASK) {
        requestedCommand = std::max<int8_t>(requestedCommand, USEGUN_STOP);
        return false;
    }
    StopGunAnims(ped);
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        // The blend rate of 1000 makes the change to idle practically instant, where StopGunAnims
        // alone would leave a visible fade.
        if (SgClump* clump = ped->GetClump())
            AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 1000.0f);
        if (anim)
            anim->blendDelta = -1000.0f;
    }
    DetachGunAnim(anim);
    finished = true;
    ClearIk(ped);
    ZeroAimBuildUp(ped);
    return true;
}

void CTaskSimpleUseGun::Finish(CPedEntity* ped)
{
    finished = true;
    StopGunAnims(ped);
    ClearIk(ped);
    ZeroAimBuildUp(ped);
}

bool CTaskSimpleUseGun::Perform(CPedEntity* ped)
{
    // IK requests can end without this task. The flags have to follow, or AimIk would believe the
    // arms and the look are still held and would not request them again.
    if (looking && !CPedIkRequests::HasLookAt(ped))
        looking = false;
    if (armsPointing && !CPedIkRequests::HasPointArm(0, ped))
        armsPointing = false;
    fireEvents = 0;

    const CWeaponData& current = GunWeaponData(ped);
    // A change of weapon or skill aborts the task. The abort sets finished, so the check further
    // down ends this same pass, still with the old weapon's data.
    if (weaponData && weaponData != &current) {
        RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    } else if (!weaponData) {
        const CPlayerData* data = IsPlayer(ped) ? ped->playerData : nullptr;
        // The player has chosen a slot that is not in hand yet. The task waits without binding
        // weapon data, since data taken now would belong to the outgoing gun and abort the task
        // after the switch.
        if (data && data->chosenWeaponSlot >= 0 && data->chosenWeaponSlot != ped->currentSlot)
            return false;
        weaponData = &current;
        if (current.fireType == WEAPON_FIRE_MELEE || (current.flags & kFlagNotUsable)) {
            finished = true;
            weaponData = nullptr;
            ClearIk(ped);
            ZeroAimBuildUp(ped);
            return true;
        }
        moveX = 0.0f;
        moveY = 0.0f;
    }
    const CWeaponData& w = *weaponData;
    if (!((w.flags & kFlagNoAimMark) && IsPlayer(ped)))
        ped->SetPedFlag(PED_FLAG2_AIM_MARK, true);

    if (finished) {
        Finish(ped);
        return true;
    }
    // The build-up shrinks by 4% per unit of time step whatever the frame rate: a step of 2 leaves
    // 0.96 * 0.96 = 0.9216 of it.
    if (IsPlayer(ped) && ped->playerData->aimBuildUp > 0.0f)
        ped->playerData->aimBuildUp *= std::pow(0.96f, CFrameClock::timeStep);

    // Commands must be renewed each frame. Without one the task idles for 255 passes, as each
    // takes one off keepAlive, and the next pass finishes it; any command sets the count back to
    // 255.
    if (!commanded) {
        fired = false;
        moveX = 0.0f;
        moveY = 0.0f;
        if (keepAlive == 0) {
            Finish(ped);
            return true;
        }
        --keepAlive;
        return false;
    }
    keepAlive = 255;

    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    // A crouching ped is held back by its own contact bit. A standing one is held back only with
    // guns that do not aim with the arms; for arm-aimed guns the same contact sets outOfArc
    // further down.
    const bool blocked = crouching ? ped->HasPedFlag(kContactCrouching)
                                   : ped->HasPedFlag(kContactStanding) && !(w.flags & kFlagArmsAim);
    bool aimPass = false;
    // While blocked, the gun comes down and no fire step runs. A burst falls back to aiming so
    // that its remaining shots do not go off when the way clears. A strike is not held back, as it
    // is meant for close range.
    if (blocked && state != USEGUN_STRIKE &&
        (anim || (requestedCommand >= USEGUN_AIM && requestedCommand <= USEGUN_BURST))) {
        if (anim) {
            BlendOut(anim, 4.0f);
            Stop(anim);
        }
        ClearIk(ped);
        aimBlocked = true;
        if (state == USEGUN_BURST)
            state = USEGUN_AIM;
    } else {
        // A strike takes over from aiming or firing at once: dropping the anim here makes the
        // branch below start the strike in this same pass.
        if (requestedCommand == USEGUN_STRIKE && state <= USEGUN_BURST) {
            DetachGunAnim(anim);
            ClearIk(ped);
        }
        if (!anim) {
            StartCommandAnim(ped);
            if (!anim)
                ClearIk(ped);
        } else {
            aimPass = true;
            switch (state) {
            case USEGUN_STRIKE:
                GunStrike(ped);
                break;
            case USEGUN_RELOAD:
                // Reaching this means the anim still belongs to an earlier command, so it is faded
                // to make room for the reload.
                if (!IsReloadAnim(anim) && !BlendingOut(anim))
                    BlendOut(anim, 4.0f);
                break;
            case USEGUN_NONE:
                if (anim->blendAmount > 0.0f && !BlendingOut(anim))
                    BlendOut(anim, 4.0f);
                break;
            case USEGUN_AIM:
            case USEGUN_FIRE:
            case USEGUN_BURST:
                if (!BlendingOut(anim))
                    FireCycle(ped);
                break;
            default:
                break;
            }
        }
    }

    if (aimPass && !finished) {
        outOfArc = false;
        // The arms bit is set by AimIk, so the arc is tested from the pass after the arms first
        // went up.
        if (ped->bodyPose.state & kPoseArms) {
            const CVec3 pos = ped->GetPosition();
            CVec3 aim = targetPoint;
            bool lyingTarget = false;
            if (CPedEntity* t = AsPed(targetEntity)) {
                t->BoneWorldPosition(aim, 3, false);
                lyingTarget = t->HasPedFlag(PED_FLAG2_LYING) || t->health <= 0.0f;
            } else if (targetEntity) {
                aim = targetEntity->GetPosition();
            } else if (IsPlayer(ped) && CGameCamera::GetActiveMode() == 53) {
                CVec3 start;
                CGameCamera::GetCrosshairAimLine(start, aim, 20.0f, pos.x, pos.y, pos.z + 0.7f);
            }
            if (aim.x != 0.0f || aim.y != 0.0f) {
                CVec3 dir = aim - pos;
                dir.MakeUnit();
                // Headings grow to the left: a target on the right has a negative offset.
                const float off = WrapAngle(HeadingOf(dir) - ped->heading);
                // A target 120 degrees to the right gives -off = 2.094, above 2.007, and is out of
                // the arc; 120 degrees to the left gives -2.094, still above -2.269, and is in it.
                const float narrow = lyingTarget ? kLyingNarrowing : 0.0f;
                if (-off > kRightArcLimit - narrow || -off < kLeftArcLimit + narrow)
                    outOfArc = true;
                // A lying target almost straight below the ped is refused too, since the heading
                // says little about it there.
                if (lyingTarget && CVec3::Dot(dir, ped->GetFullMatrix().up) < -0.8f)
                    outOfArc = true;
            }
            if (ped->HasPedFlag(kContactStanding) && !crouching)
                outOfArc = true;
        }
        if (state >= USEGUN_AIM && state <= USEGUN_BURST && !outOfArc)
            AimIk(ped);
        else
            ClearIk(ped);
    }
    // UpdateMoveAnims also clears the moving flag. It is skipped only for a standing, unmoving ped
    // with an arm-aimed gun, where that flag is already false.
    if (!((w.flags & kFlagArmsAim) && !crouching && !moving))
        UpdateMoveAnims(ped);

    // A request lives for one pass, so one that could not be served has to be made again. A reload
    // asked for during a shot or burst stays until the fire anim lets go, and commands numbered
    // above the strike stay as well.
    if (requestedCommand <= USEGUN_STRIKE &&
        !(requestedCommand == USEGUN_RELOAD && (state == USEGUN_FIRE || state == USEGUN_BURST)))
        requestedCommand = USEGUN_NONE;
    commanded = false;
    return false;
}

// Takes over only fire and burst requests and leaves others waiting. A burst loads its shot count
// here, which FireCycle then counts down.
void CTaskSimpleUseGun::TakeFireRequest()
{
    if (requestedCommand != USEGUN_FIRE && requestedCommand != USEGUN_BURST)
        return;
    state = requestedCommand;
    if (state == USEGUN_BURST)
        shotsLeft = static_cast<int16_t>(burstLength);
    requestedCommand = USEGUN_NONE;
}

// Steers the anim along the weapon's times: up to loopStart the gun is raised, between loopStart
// and loopEnd it fires and may repeat, and after loopEnd it is lowered. The steps build on each
// other's changes to state and requestedCommand, so their order matters.
void CTaskSimpleUseGun::FireCycle(CPedEntity* ped)
{
    const CWeaponData& w = *weaponData;
    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    const float loopStart = crouching ? w.anim2LoopStart : w.animLoopStart;
    const float loopEnd = crouching ? w.anim2LoopEnd : w.animLoopEnd;
    const float fireTime = crouching ? w.anim2FireTime : w.animFireTime;
    const bool reloading = ped->CurrentWeapon().state == CWeaponInstance::STATE_RELOADING;
    auto t = [this]() { return anim->currentTime; };
    const float dt = anim->timeStep;
    // True only in the frame that crosses x. With x = 0.50 and steps of 0.03, time 0.52 passes
    // because 0.49 was before it; at 0.55 the previous time 0.52 is already beyond, so a shot is
    // not fired twice.
    auto passes = [&](float x) { return t() > x && t() - dt <= x; };

    // Readiness: hold at the loop start until fully blended in and loaded.
    if (state == USEGUN_FIRE || state == USEGUN_BURST) {
        // A stopped anim is set to exactly loopStart, which is why the branch below can test for
        // equality to find it again and let it play.
        if (anim->blendAmount < 0.99f || reloading) {
            if (Playing(anim) && t() >= loopStart && t() - dt < loopStart) {
                Stop(anim);
                anim->SetCurrentTime(loopStart);
            }
        } else if (!Playing(anim) && t() == loopStart) {
            Play(anim);
        }
    }

    // Fire points.
    if (w.flags & kFlagContinuous) {
        if ((state == USEGUN_FIRE || state == USEGUN_BURST) && Playing(anim) && t() > loopStart && t() < loopEnd) {
            // A continuous gun fires on every pass inside the loop as long as requests keep coming
            // or burst shots remain. The first shot goes out regardless, so even a very short
            // press fires once.
            if (!fired || shotsLeft > 0 || requestedCommand == USEGUN_FIRE || requestedCommand == USEGUN_BURST) {
                fireEvents |= 1;
                fired = true;
                if (requestedCommand > state)
                    state = requestedCommand;
                requestedCommand = USEGUN_NONE;
                if (state == USEGUN_BURST && shotsLeft > 0)
                    --shotsLeft;
                else
                    shotsLeft = 0;
            } else {
                Stop(anim);
                BlendOut(anim, 4.0f);
            }
        }
    } else if (Playing(anim) && (state == USEGUN_FIRE || state == USEGUN_BURST)) {
        const float right = fireTime + 0.01f;
        if (passes(right)) {
            fireEvents |= 1;
            fired = true;
            if (shotsLeft > 0)
                --shotsLeft;
        }
        if ((w.flags & kFlagTwoGuns) && !ped->HasPedFlag(kContactSecondGun)) {
            // The second gun fires half a loop after the first: with a loop from 0.2 to 0.6 and a
            // fire time of 0.25, the right one fires at 0.26 and the left at 0.46. Both take from
            // the same burst count.
            const float left = right + (loopEnd - loopStart) * 0.5f;
            if (passes(left)) {
                fireEvents |= 2;
                fired = true;
                if (shotsLeft > 0)
                    --shotsLeft;
            }
        }
    }

    // Loop control.
    if (state == USEGUN_AIM && Playing(anim) && ((t() >= loopStart && t() - dt < loopStart) || t() + dt >= loopStart)) {
        // The anim is halted when this frame or the next would reach loopStart, so that aiming
        // does not run on into the firing part.
        Stop(anim);
        anim->SetCurrentTime(loopStart);
    }
    // The anim was held and something other than plain aiming now applies. An anim that has
    // reached its end and is fading is left alone.
    if (!Playing(anim) && !(state == USEGUN_AIM && requestedCommand <= USEGUN_AIM) &&
        !(t() >= ClipLength(anim) && BlendingOut(anim))) {
        if (state > USEGUN_RELOAD || requestedCommand > USEGUN_RELOAD) {
            if (w.flags & kFlagHoldAtEnd) {
                Play(anim);
                // Jumping to loopEnd plays the lowering part without passing the fire point, so no
                // stray shot goes off.
                if (t() <= loopStart)
                    anim->SetCurrentTime(loopEnd);
            } else {
                BlendOut(anim, 4.0f);
            }
        } else if (anim->blendAmount > 0.0f && !BlendingOut(anim) && !reloading) {
            Play(anim);
        }
        TakeFireRequest();
    }
    // Aiming, a fire request takes over at once, while the gun is still coming up too: the shot then comes at the
    // fire point however short the press was.
    if (state == USEGUN_AIM)
        TakeFireRequest();
    // Aiming lasts only while it is requested on each pass. A fire request taken just above has
    // already changed state and so is not undone here.
    if (state == USEGUN_AIM && requestedCommand != USEGUN_AIM)
        state = USEGUN_NONE;

    // Loop end.
    if (passes(loopEnd)) {
        const bool fireRequested = requestedCommand == USEGUN_FIRE || requestedCommand == USEGUN_BURST;
        // A one-gun burst of 3 has 2 shots left at the first loop end and 1 at the second, so it
        // is rewound both times; at the third it has 0 and the anim plays out. A waiting reload
        // stops the rewinding early.
        if (fireRequested || (state == USEGUN_BURST && shotsLeft > 0 && requestedCommand != USEGUN_RELOAD)) {
            anim->SetCurrentTime(loopStart);
            // The rewound anim waits at loopStart until the readiness step above sees the reload
            // finished.
            if (reloading)
                Stop(anim);
            if (fireRequested) {
                if (requestedCommand > state)
                    state = requestedCommand;
                // A request that arrives in mid-burst does not refill the count; only a spent
                // burst is loaded again.
                if (state == USEGUN_BURST && shotsLeft <= 0)
                    shotsLeft = static_cast<int16_t>(burstLength);
                requestedCommand = USEGUN_NONE;
            }
        } else if (requestedCommand == USEGUN_AIM) {
            anim->SetCurrentTime(loopStart);
            Stop(anim);
            state = USEGUN_AIM;
            requestedCommand = USEGUN_NONE;
        }
    }

    // Breakout.
    if (t() > w.animBreakoutTime && requestedCommand == USEGUN_STOP_AT_BREAKOUT) {
        // The pass still runs to its end; the next Perform sees finished and returns true.
        finished = true;
        BlendOut(anim, (anim->flags & 0x400) ? 1.0f : 4.0f);
    }
}

void CTaskSimpleUseGun::GunStrike(CPedEntity* ped)
{
    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    const int32_t move = crouching ? 1 : 0;
    const CMeleeCombo& combo = CTaskSimpleFight::Combo(CTaskSimpleFight::STYLE_GUN_STRIKE);
    const float start = combo.moveStart[move];
    // The hit is tested in the one frame that crosses the move's start time, and only while the
    // strike anim is nearly fully in control, so a swing lands once at most.
    if (anim->blendAmount > 0.9f && !BlendingOut(anim) && anim->currentTime >= start &&
        anim->currentTime - anim->timeStep < start) {
        // A short-lived fight task borrows this task's anim and target to reuse the melee hit
        // test. The move index, 0 standing or 1 crouching, picks both its timing and its hit
        // level.
        CTaskSimpleFight strike(targetEntity, CTaskSimpleFight::FIGHT_STANCE, 20000);
        strike.style = CTaskSimpleFight::STYLE_GUN_STRIKE;
        strike.move = static_cast<int8_t>(move);
        strike.strikeAnim = anim;
        const int32_t level = combo.hitLevel[move];
        if (level < CMeleeCombo::kLevelCount) {
            const float* o = CMeleeCombo::ms_levels[level];
            strike.HitTest(ped, MultiplyPoint(ped->GetFullMatrix(), CVec3(o[0], o[1], o[2])));
        }
        // The anim stays this task's.
        strike.strikeAnim = nullptr;
    }
    // Runs on each pass of the strike, so the ped keeps turning with a moving target.
    if (targetEntity)
        ped->desiredHeading = HeadingOf(targetEntity->GetPosition() - ped->GetPosition());
}

// Starts the anim for requestedCommand and makes that command the state. The early returns skip
// this last step; Perform then drops an ordinary request, so the caller must repeat it until the
// crouch has settled.
void CTaskSimpleUseGun::StartCommandAnim(CPedEntity* ped)
{
    const CWeaponData& w = *weaponData;
    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    const CTaskSimpleCrouch* crouch = crouching && ped->mind ? ped->mind->CrouchTask(false) : nullptr;
    const bool settled = !crouch || IsCrouchSettled(crouch);
    SgClump* clump = ped->GetClump();
    const int32_t command = requestedCommand;

    if (command == USEGUN_STOP_AT_BREAKOUT && anim && anim->blendAmount > 0.0f && anim->blendDelta > -8.0f &&
        state <= USEGUN_BURST)
        anim->blendDelta = -8.0f;
    DetachGunAnim(anim);

    auto startFire = [&]() {
        if (command == USEGUN_BURST)
            shotsLeft = static_cast<int16_t>(burstLength);
        // Guns without crouch anims use the standing ones, though the crouch times of the weapon
        // data still apply.
        const int32_t id = crouching && (w.flags & kFlagCrouchAnims) ? kAnimCrouchFire : kAnimFire;
        if (clump && (anim = AnimClumpBlendAnimation(clump, w.animGroup, id, 8.0f))) {
            anim->SetFinishCallback(AnimFinishedCB, this);
            // The gun is already up after the reload, so the raising part is skipped: the anim
            // waits at loopStart until FireCycle finds it blended in and loaded.
            if (state == USEGUN_RELOAD && (w.flags & kFlagResumeAfterReload)) {
                anim->SetCurrentTime(crouching ? w.anim2LoopStart : w.animLoopStart);
                Stop(anim);
            }
        }
    };

    switch (command) {
    case USEGUN_AIM:
        // Only guns that can fire on the move start the aim anim with movement input. For others
        // the ped keeps walking without it, and a fire or burst state is taken back to aiming.
        if (((moveX == 0.0f && moveY == 0.0f) || (w.flags & kFlagFireWhileMoving)) && settled) {
            startFire();
        } else {
            if (state == USEGUN_FIRE || state == USEGUN_BURST)
                state = USEGUN_AIM;
            return;
        }
        break;
    case USEGUN_FIRE:
    case USEGUN_BURST:
        if (!settled)
            return;
        startFire();
        break;
    case USEGUN_RELOAD: {
        if (!settled)
            return;
        if (state != USEGUN_RELOAD) {
            // Here shotsLeft counts reload anims instead of shots. With two guns it starts at 2
            // and drops to 1 below; AnimFinishedCB then asks for another reload, which takes it to
            // 0, and no third one follows.
            shotsLeft = (w.flags & kFlagTwoGuns) ? 2 : 1;
        } else if (shotsLeft <= 0) {
            state = USEGUN_NONE;
            requestedCommand = USEGUN_NONE;
            return;
        }
        const int32_t id = crouching && (w.flags & kFlagCrouchAnims) ? kAnimCrouchReload : kAnimReload;
        if (clump && (anim = AnimClumpBlendAnimation(clump, w.animGroup, id, 8.0f))) {
            // Blending may return an anim that is still there from the previous reload, so it is
            // put back to its beginning.
            anim->Start(0.0f);
            anim->SetFinishCallback(AnimFinishedCB, this);
        }
        --shotsLeft;
        break;
    }
    case USEGUN_STRIKE: {
        if (!settled)
            return;
        const int32_t group = CTaskSimpleFight::Combo(CTaskSimpleFight::STYLE_GUN_STRIKE).animGroup;
        if (clump && (anim = AnimClumpBlendAnimation(clump, group, kAnimStrike + (crouching ? 1 : 0), 8.0f)))
            anim->SetFinishCallback(AnimFinishedCB, this);
        break;
    }
    case USEGUN_NONE:
    case USEGUN_STOP:
    case USEGUN_STOP_AT_BREAKOUT:
        // The stop command ends up here once the gun anim is gone; the following Perform reports
        // the task as done.
        StopGunAnims(ped);
        finished = true;
        break;
    default:
        break;
    }
    state = static_cast<int8_t>(command);
    requestedCommand = USEGUN_NONE;
}

void CTaskSimpleUseGun::AnimFinishedCB(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimpleUseGun*>(data);
    if (!task)
        return;
    // A second gun still has to be reloaded. A waiting command above the strike, such as a stop,
    // is not overwritten.
    if (task->shotsLeft > 0 && IsReloadAnim(association) && task->state == USEGUN_RELOAD &&
        task->requestedCommand <= USEGUN_STRIKE)
        task->requestedCommand = USEGUN_RELOAD;
    // An older anim may finish after a newer one has started, so the pointer is cleared only for
    // its own anim.
    if (association == task->anim)
        task->anim = nullptr;
}

bool CTaskSimpleUseGun::AlignPed(CPedEntity* ped)
{
    // Shots marked with another weapon's data are not fired: the offsets and timing would not fit
    // the gun now in hand.
    if (!weaponData || weaponData != &GunWeaponData(ped))
        return false;
    if (fireEvents & 1)
        FireFromHand(ped, 0);
    if (fireEvents & 2)
        FireFromHand(ped, 1);
    // Cleared so that a second call before the next Perform does not fire the same shots again.
    fireEvents = 0;
    return false;
}

void CTaskSimpleUseGun::FireFromHand(CPedEntity* ped, int32_t hand)
{
    const CWeaponData& w = *weaponData;
    uint32_t& pose = ped->bodyPose.state;
    CVec3 source;
    CVec3 muzzle(w.fireOffset[0], w.fireOffset[1], w.fireOffset[2]);
    // With current bones the shot starts from the hand: the source is raised above the bone, and
    // the muzzle is the weapon's offset carried into the world by that bone. Otherwise both fall
    // back to a point 0.7 above the ped's position, and an aiming arm counts as on target.
    if (ped->HasPedFlag(PED_FLAG2_BONES_CURRENT)) {
        const int32_t bone = hand ? 34 : 24;
        ped->BoneWorldPosition(source, bone, false);
        source.z += w.fireOffset[2] + 0.15f;
        ped->TransformByBone(muzzle, bone, false);
        if (pose & kPoseArms) {
            if (CPedIkRequests::IsArmOnTarget(ped, hand + 1))
                pose |= kPoseArmOnTarget;
            else
                pose &= ~kPoseArmOnTarget;
        }
    } else {
        source = ped->GetPosition() + CVec3(0.0f, 0.0f, 0.7f);
        muzzle = source;
        if (pose & kPoseArms)
            pose |= kPoseArmOnTarget;
    }
    CWeaponInstance& slot = ped->CurrentWeapon();
    // The target point is passed only when one is set, and null otherwise, so that an unset point
    // is not taken for a real place.
    slot.Fire(ped, &source, &muzzle, targetEntity, HasTargetPoint() ? &targetPoint : nullptr, nullptr);
    // The call to Fire need not produce a shot, so the flash depends on the state the weapon is in
    // afterwards.
    if (slot.state == CWeaponInstance::STATE_FIRING)
        ped->StartGunFlash(250, hand == 1);
}

void CTaskSimpleUseGun::AimIk(CPedEntity* ped)
{
    const CWeaponData& w = *weaponData;
    int32_t blendMs = 250;
    float blend = 0.5f;
    // Snapping applies to the first aim only; later requests blend over 250 ms again.
    if (snapArms) {
        blendMs = 0;
        blend = 1.0f;
        snapArms = false;
    }
    uint32_t& pose = ped->bodyPose.state;
    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    const bool arms = !crouching && (w.flags & kFlagArmsAim);
    if (arms) {
        pose |= kPoseArms;
        pose &= ~kPoseTorso;
    } else {
        // On the change from arms to torso the old arm and look requests are cancelled once;
        // afterwards the torso bit is set and this is skipped.
        if (!(pose & kPoseTorso))
            ClearIk(ped);
        pose |= kPoseTorso;
        pose &= ~kPoseArms;
    }
    const bool player = IsPlayer(ped);
    // The torso turns in step with the gun anim: half blended in, it is turned with a weight of
    // 0.5.
    const float weight = anim ? anim->blendAmount : 0.0f;
    const bool secondGun = (w.flags & kFlagTwoGuns) && !ped->HasPedFlag(kContactSecondGun);

    auto requestArms = [&](CWorldEntity* entity, int32_t bone, const CVec3& offset, bool lookToo) {
        const SgV3d off = ToSg(offset);
        // The look waits until the gun is almost fully up. Until then looking stays false, so the
        // callers below keep repeating the request on each pass.
        if (lookToo && anim && anim->blendAmount > 0.98f) {
            CPedIkRequests::RequestLookAt("TaskUseGun", ped, entity, 9999999, bone, &off, 1, 250, 3, 0.25f, false);
            looking = true;
        }
        CPedIkRequests::RequestPointArm("CTaskSimpleUseGun", 0, ped, entity, bone, &off, blendMs, blend, 100.0f);
        if (secondGun)
            CPedIkRequests::RequestPointArm("CTaskSimpleUseGun", 1, ped, entity, bone, &off, blendMs, blend, 100.0f);
        armsPointing = true;
    };

    if (targetEntity) {
        CVec3 aim = targetEntity->GetPosition();
        CPedEntity* targetPed = AsPed(targetEntity);
        int32_t bone = -1;
        CVec3 offset(0.0f, 0.0f, 0.0f);
        if (targetEntity->GetType() == ENTITY_TYPE_VEHICLE) {
            aim = static_cast<CVehicleEntity*>(targetEntity)->ModelPointOrPosition();
        } else if (targetPed) {
            if (player) {
                bone = ped->playerData->lockOnBone;
                offset = ped->playerData->lockOnOffset;
                // The lock-on offset is in the bone's space and is turned into a world point for
                // the torso, while the IK request takes bone and offset as they are and can follow
                // the target.
                aim = offset;
                targetPed->TransformByBone(aim, bone, false);
            } else {
                bone = 3;
                targetPed->BoneWorldPosition(aim, 3, false);
            }
        }
        if (!player)
            ped->Speak(220);
        if (arms) {
            if (!(armsPointing && looking))
                requestArms(targetEntity, bone, offset, true);
            ped->bodyPose.TurnTorsoToward(aim);
        } else {
            ped->bodyPose.AimAt(aim, weight);
        }
    } else if (arms) {
        const CVec3 pos = ped->GetPosition();
        if (player && (ped->playerData->flags & 0x8) && !HasTargetPoint() &&
            (CGameCamera::GetActiveMode() == 65 || CGameCamera::GetActiveMode() == 53)) {
            CVec3 start, end;
            CGameCamera::GetCrosshairAimLine(start, end, 20.0f, pos.x, pos.y, pos.z + 0.7f);
            // The crosshair's point moves with the camera, so this request is renewed on each
            // pass, unlike the fixed points below.
            requestArms(nullptr, -1, end, true);
        } else if (!(armsPointing && looking)) {
            CVec3 point = targetPoint;
            // With nothing to aim at, the arms point two units ahead of a bone of the ped itself.
            if (!HasTargetPoint()) {
                ped->BoneWorldPosition(point, 22, false);
                point += ped->GetFullMatrix().forward * 2.0f;
            }
            requestArms(nullptr, -1, point, true);
        }
    } else if (!HasTargetPoint()) {
        if (player)
            ped->bodyPose.SetAim(false, ped->heading, ped->playerData->secondStoredAngle, weight);
        else
            ped->bodyPose.SetAim(false, ped->lookHeading, 0.0f, weight);
    } else {
        ped->bodyPose.AimAt(targetPoint, weight);
    }

    // The second gun may become obstructed after its arm was raised; its request is then withdrawn
    // while the first arm stays on target.
    if ((w.flags & kFlagTwoGuns) && ped->HasPedFlag(kContactSecondGun) && CPedIkRequests::HasPointArm(1, ped))
        CPedIkRequests::CancelPointArm(1, ped, 250);
}

// Cancels only what this task's own flags claim. The arms bit is left set on purpose for Perform:
// with it the arc test keeps running while the target is out of reach, and aiming resumes when it
// comes back.
void CTaskSimpleUseGun::ClearIk(CPedEntity* ped)
{
    if (armsPointing) {
        for (int32_t arm = 0; arm < 2; ++arm)
            if (CPedIkRequests::HasPointArm(arm, ped))
                CPedIkRequests::CancelPointArm(arm, ped, 250);
    }
    if (looking && CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, 250);
    armsPointing = false;
    looking = false;
    ped->bodyPose.state &= ~kPoseTorso;
}

void CTaskSimpleUseGun::UpdateMoveAnims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump || !weaponData) {
        moving = false;
        return;
    }
    const CWeaponData& w = *weaponData;
    float m = 0.0f;
    float s = 0.0f;
    // While a single shot is fired, movement counts as zero unless the gun may fire on the move,
    // so the ped comes to a stand.
    if (moving && (state != USEGUN_FIRE || (w.flags & kFlagFireWhileMoving))) {
        m = std::fabs(moveX) + std::fabs(moveY);
        s = std::sqrt(moveX * moveX + moveY * moveY);
    }
    if (m >= 0.1f) {
        if (w.flags & kFlagArmsAim) {
            // Sideways anims need more than 0.75; below that the sign of moveY decides. Negative
            // moveY is forward.
            const int32_t id = moveX > 0.75f    ? kAnimGunMoveRight
                               : moveX < -0.75f ? kAnimGunMoveLeft
                               : moveY > 0.0f   ? kAnimGunMoveBwd
                                                : kAnimGunMoveFwd;
            if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, kGroupStandard, id, 8.0f))
                Play(a);
            ped->RequestMoveState(0);
        } else {
            float standAfter = 0.0f;
            // This is the weight the stand anim will have after this frame's fade. The move anims
            // share what remains, so that the weights together stay at 1.
            if (CAnimBlendAssociation* stand = AnimClumpGetAssociation(clump, kAnimGunStand))
                standAfter = std::max(0.0f, stand->blendAmount - 8.0f * CFrameClock::timeStep / 50.0f);
            const float d = 1.0f - standAfter;
            auto drive = [&](int32_t id, int32_t opposite, float share) {
                CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id);
                if (!a)
                    a = AnimClumpAddAssociation(clump, kGroupStandard, id);
                if (a) {
                    a->blendAmount = share;
                    a->blendDelta = 0.0f;
                    a->speed = s * w.speedFactor;
                    Play(a);
                }
                if (CAnimBlendAssociation* o = AnimClumpGetAssociation(clump, opposite))
                    o->blendAmount = 0.0f;
            };
            // With moveX 0.6, moveY -0.3 and no stand anim left, m is 0.9: the right anim gets
            // 0.667 and the forward one 0.333. The speed comes from the vector's length instead,
            // here about 0.67.
            const float side = d * moveX / m;
            const float forward = d * moveY / m;
            if (side > 0.0f)
                drive(kAnimGunMoveRight, kAnimGunMoveLeft, side);
            else if (side < 0.0f)
                drive(kAnimGunMoveLeft, kAnimGunMoveRight, -side);
            if (forward > 0.0f)
                drive(kAnimGunMoveBwd, kAnimGunMoveFwd, forward);
            else if (forward < 0.0f)
                drive(kAnimGunMoveFwd, kAnimGunMoveBwd, -forward);
            // A gun that cannot be aimed on the move is lowered as soon as the ped walks.
            if (state == USEGUN_AIM && anim && !(w.flags & kFlagAimWhileMoving) && !BlendingOut(anim))
                BlendOut(anim, 4.0f);
        }
    } else {
        CAnimBlendAssociation* settle = nullptr;
        if (!(w.flags & kFlagArmsAim)) {
            settle = AnimClumpBlendAnimation(clump, kGroupStandard, kAnimGunStand, 8.0f);
        } else {
            ped->RequestMoveState(1);
            if (ped->pedType >= 6 && ped->pedType <= 15)
                settle = AnimClumpBlendAnimation(clump, kGroupStandard, kUseGunAnimGangGunStand, 4.0f);
            else
                settle = AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 8.0f);
        }
        for (int32_t id = kAnimGunMoveFwd; id <= kAnimGunMoveRight; ++id) {
            if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id)) {
                Stop(a);
                // The stopped move anims are rewound only once the standing anim covers them, as
                // the jump in time would show before that.
                if (settle && settle->blendAmount > 0.95f)
                    a->SetCurrentTime(0.0f);
            }
        }
    }
    // A frame without movement input starts the ramp over.
    if (!moving) {
        moveX = 0.0f;
        moveY = 0.0f;
    }
    moving = false;
}

void CTaskSimpleUseGun::StopGunAnims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (anim && IsFireAnim(anim) && weaponData && !Playing(anim)) {
        const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
        const float loopStart = crouching ? weaponData->anim2LoopStart : weaponData->animLoopStart;
        // The gun is held at loopStart, ready to fire. Going on from loopEnd lowers it without a
        // shot.
        if (anim->currentTime == loopStart) {
            anim->SetCurrentTime(crouching ? weaponData->anim2LoopEnd : weaponData->animLoopEnd);
            Play(anim);
        }
    }
    ped->RequestMoveState(1);
    if (!clump)
        return;
    bool any = false;
    for (int32_t id = kAnimGunStand; id <= kAnimGunMoveRight; ++id) {
        if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id)) {
            a->flags |= ANIM_ASSOC_DELETE_FADED;
            any = true;
        }
    }
    // No stand or move anim of the gun was found, so whatever the ped plays now is left as it is.
    if (!any)
        return;
    int32_t stickX = 0;
    int32_t stickY = 0;
    CControlPad* pad = IsPlayer(ped) ? ped->GetControlPad() : nullptr;
    if (pad) {
        stickX = pad->GetPedMoveX();
        stickY = pad->GetPedMoveY();
    }
    // A stick pushed beyond 50 on either axis takes the player straight into movement, without a
    // stop in idle first.
    if (pad && (std::abs(stickX) > 50 || std::abs(stickY) > 50)) {
        if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, ped->animGroup, 0, 8.0f))
            Play(a);
        ped->RequestMoveState(4);
        ped->playerData->moveBlend = 1.0f;
    } else {
        if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 8.0f))
            Play(a);
        // The lowering anim goes on top of idle only for a plain stop, and not for anim groups 57
        // to 59.
        if (requestedCommand == USEGUN_STOP && (ped->animGroup < 57 || ped->animGroup > 59))
            AnimClumpBlendAnimation(clump, kGroupStandard, kAnimGunToIdle, 8.0f);
    }
}

bool CTaskSimpleUseGun::IsPedCloseInFront(CPedEntity* ped, CWorldEntity* entity)
{
    return state != USEGUN_STRIKE && IsPedDownInFront(ped, entity);
}

// Looks for a living ped right in front whose head is less than 1.5 above this ped's position. The
// given entity is tried first, then the peds in the scanner; a ped without a mind has only the
// former.
bool IsPedDownInFront(CPedEntity* ped, CWorldEntity* entity)
{
    const CVec3 pos = ped->GetPosition();
    const CVec3 forward = ped->GetFullMatrix().forward;
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    const bool standingUp = leaf && leaf->GetTypeId() == 205;
    auto counts = [&](CPedEntity* other) {
        if (!other || other == ped || !other->IsLiving())
            return false;
        CVec3 head;
        other->BoneWorldPosition(head, 5, false);
        if (head.z <= pos.z || head.z >= pos.z + 1.5f)
            return false;
        const CVec3 d = other->GetPosition() - pos;
        const float ahead = CVec3::Dot(d, forward);
        // This also keeps the division below from meeting zero or a negative distance.
        if (ahead <= 0.0f || d.Length2D() >= 1.0f)
            return false;
        const CVec3 side = d - forward * ahead;
        // The limit is the tangent of 30 degrees to either side: 0.8 ahead and 0.4 aside gives 0.5
        // and counts, while 0.5 aside gives 0.625 and does not.
        if (side.Length2D() / ahead >= 0.5773f)
            return false;
        // A ped lying down counts only while this ped's own current task is of type 205.
        return !other->HasPedFlag(PED_FLAG2_LYING) || standingUp;
    };
    if (counts(AsPed(entity)))
        return true;
    if (ped->mind)
        for (CWorldEntity* e : ped->mind->pedScanner.entities)
            if (counts(AsPed(e)))
                return true;
    return false;
}

// The two outputs are written only when the result is true; a null task, one of another type or a
// gun task without a fire anim leaves them untouched.
bool CTaskSimpleUseGun::FiringAnimTimes(const CTask* task, float* time, float* step)
{
    if (!task || task->GetTypeId() != 1017)
        return false;
    const auto* gun = static_cast<const CTaskSimpleUseGun*>(task);
    if (!IsFireAnim(gun->anim))
        return false;
    *time = gun->anim->currentTime;
    *step = gun->anim->timeStep;
    return true;
}

bool CTaskSimpleUseGun::IsReloadingWithAnim(const CTask* task)
{
    if (!task || task->GetTypeId() != 1017)
        return false;
    const auto* gun = static_cast<const CTaskSimpleUseGun*>(task);
    // Both parts are needed: the state stays at reload after the anim has finished and been
    // cleared, until the next command changes it.
    return gun->state == USEGUN_RELOAD && gun->anim;
}

// The shut-down's clearing of the gun task's shared target pointers: the task keeps none.
void CTaskSimpleUseGun::ClearSharedTargets() {}
