/*
 * Turns a player's pad input into movement, stance, weapon and targeting commands, once per frame.
 * Perform picks one movement handler from the crouch, fight and gun state, then HandleWeapon reads
 * the fire and target input and passes commands to the task in secondary slot 0 (gun, throw or
 * fight) or puts leaps, goggles and stealth kills in primary slot 3. The blends, aiming bits and
 * timers in the player data carry over from frame to frame and are shared by the handlers.
 * Movement has to run before weapons, because HandleWeapon reads the move state and blend that
 * were just set.
 */
#include "Code/tasks/PlayerControlTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/MobileSettings.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/scene/PedIk.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/WeaponReactionTasks.h"

namespace {

constexpr int32_t kFightType = 1016;
constexpr int32_t kLeapType = 211;
constexpr int32_t kPhoneType = 1600;
constexpr int32_t kCrouchType = 415;
constexpr uint32_t kAimFreeFlag = 0x2;    // aim record flag bit 1: moves as on foot
constexpr uint32_t kAimStillFlag = 0x4;   // aim record flag bit 2: no movement while aiming
constexpr float kMaxRatioStep = 0.07f;
constexpr float kClimbHeadingWindow = 0.75f;

// Null when slot 0 is empty or holds another kind of task, so callers may use the result as proof
// that a fight is running.
CTaskSimpleFight* FightTask(CPedEntity* ped)
{
    CTask* t = ped->mind ? ped->mind->taskManager.GetSecondary(0) : nullptr;
    return t && t->GetTypeId() == kFightType ? static_cast<CTaskSimpleFight*>(t) : nullptr;
}

// Moves towards the target without passing it: 0.5 towards 1 by 0.07 gives 0.57, and 0.98 gives 1,
// not 1.05.
float ApproachBy(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Compares names 1 and 2 of the group, so it needs at least three. A missing or shorter group
// counts as different, which leaves move state 7 open to it.
bool RunAndSprintShareAnim(int32_t group)
{
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(group);
    if (!def || !def->names || def->animCount < 3)
        return false;
    return std::strcmp(def->names[1], def->names[2]) == 0;
}

bool CarryAnimPlaying(const CPedEntity* ped)
{
    const CTaskSimpleHoldEntity* carry = ped->mind ? ped->mind->Task307To309(false) : nullptr;
    SgClump* clump = carry ? ped->GetClump() : nullptr;
    return clump && carry->animId >= 0 && AnimClumpGetAssociation(clump, carry->animId);
}

// Player data flags: bit 2 the lock-on is active, bit 3 the player aims.
constexpr uint32_t kDataLockOnActive = 0x4;
constexpr uint32_t kDataAiming = 0x8;
constexpr int32_t kUseGunType = 1017;
constexpr int32_t kThrowType = 1018;
constexpr int32_t kKeyboard = 2;
constexpr int32_t kGamepad = 1;

bool IsAiming(const CPlayerData* data) { return (data->flags & kDataAiming) != 0; }

// The camera reads the aiming byte, the weapon and damage code the flag bit: both follow.
void SetAiming(CPlayerData* data, bool on)
{
    if (on)
        data->flags |= kDataAiming;
    else
        data->flags &= ~kDataAiming;
    data->aimingFlag = on ? 1 : 0;
}

void ClearScopeTimer(CPlayerData* data)
{
    data->scopeTimer = 0;
    data->scopeWords[0] = data->scopeWords[1] = 0;
}

// The crouch is settled enough to start an anim over it: no movement input, its main anim fully in, not ending and
// no shot limit of 1 or more.
bool CrouchReady(const CTaskSimpleCrouch* crouch)
{
    return crouch->sideInput == 0.0f && crouch->forwardInput == 0.0f && crouch->mainAnim &&
           crouch->mainAnim->blendAmount >= 1.0f && !crouch->finishing && crouch->shotLimit < 1;
}

// The range test comes first because the group number is used for lookups right after it. A group
// that does not exist simply counts as not loaded.
bool AnimGroupLoaded(int32_t group)
{
    if (group < 0 || group >= CAnimLibrary::GroupCount())
        return false;
    const CAnimBlock* block = CAnimLibrary::GetBlock(CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(group)));
    return block && block->loaded;
}

// Fades the stealth-ready anim out when it plays.
void FadeStealthReady(SgClump* clump)
{
    if (CAnimBlendAssociation* a = clump ? AnimClumpGetAssociation(clump, CTaskSimplePlayerControl::kStealthReadyAnim)
                                         : nullptr)
        a->blendDelta = -2.0f;
}

// A command for the use-gun task of slot 0: the task takes it, an empty slot gets a new one, another task there is
// asked to give way. Answers whether a task was created.
bool CommandGun(CPedEntity* ped, CWorldEntity* target, int32_t command, bool abortOther)
{
    // The mind must exist; HandleWeapon returns early without one. When another task holds the
    // slot the command itself is dropped for this frame, and a later frame can create the gun task
    // once the slot is empty.
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* slot = tasks.GetSecondary(0);
    if (!slot) {
        tasks.AssignSecondary(new CTaskSimpleUseGun(target, command, 1, false, 0.0f, 0.0f, 0.0f), 0);
        return true;
    }
    if (slot->GetTypeId() == kUseGunType)
        static_cast<CTaskSimpleUseGun*>(slot)->SetCommand(ped, target, command);
    else if (abortOther)
        slot->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    return false;
}

bool JumpBlockedByView()
{
    // Holds each mode that WeaponViewModeFor can return, and 45 besides. A new weapon view mode
    // added there needs its case here too, or the ped could jump out of that view.
    switch (CGameCamera::GetActiveMode()) {
    case 7: case 8: case 34: case 45: case 46: case 51:
        return true;
    default:
        return false;
    }
}

}   // namespace

CTaskSimplePlayerControl::CTaskSimplePlayerControl()
    : idleBlock(CAnimLibrary::GetBlockIndex("playidles")), lastFrame(CFrameClock::frameCounter)
{
}

// A stick length of 60 already counts as a full push: (0, -30) gives 0.5, while (0, -120) gives 2,
// or 1 when capped.
float CTaskSimplePlayerControl::MoveMagnitude(int32_t x, int32_t y, bool capped)
{
    const float m = std::sqrt(static_cast<float>(x * x + y * y)) / 60.0f;
    return capped ? std::min(m, 1.0f) : m;
}

// A permitted change is eased by 0.07 per unit of time step, so going from 0 to 1 takes 15 frames
// at a step of 1. A forbidden direction drops the ratio to 0 at once instead of easing it down.
float CTaskSimplePlayerControl::StepMoveRatio(float ratio, float target, float timeStep, bool allowed)
{
    return allowed ? ApproachBy(ratio, target, kMaxRatioStep * timeStep) : 0.0f;
}

// Gives the heading of a stick push as seen from the camera. Callers turn it into a direction as
// (-sin, cos), so heading 0 points along +y.
float CTaskSimplePlayerControl::StickHeading(int32_t x, int32_t y, float cameraHeading)
{
    return WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, static_cast<float>(-x), static_cast<float>(y)) -
                            cameraHeading);
}

// Draws again until the index differs from the last one, so an idle does not follow itself. A last
// index outside the drawn range accepts the first draw.
int32_t CTaskSimplePlayerControl::PickIdle(int32_t lastIndex)
{
    int32_t index;
    do
        index = GameRandomBelow(4);
    while (index == lastIndex);
    return index;
}

int32_t CTaskSimplePlayerControl::StanceStepCommand(float side, float forward)
{
    // The larger axis decides and a tie goes to the side: side 0.3 with forward -0.8 gives 3, side
    // 0.5 with forward -0.5 gives 6. Forward is negative here, as on the pad. With both at zero
    // the answer is 0, which the caller takes as no step.
    if (forward != 0.0f && std::fabs(forward) > std::fabs(side))
        return forward < 0.0f ? 3 : 5;
    if (side != 0.0f)
        return side > 0.0f ? 6 : 4;
    return 0;
}

bool CTaskSimplePlayerControl::Perform(CPedEntity* ped)
{
    if (ped->GetControlPad()) {
        // Last frame's request is read here, before it is put back to 1 below. Swapping the two
        // would make a running ped look still and push it into the fight stance.
        bool moving = ped->requestedMoveState > 3;
        CTaskSimpleFight* fight = FightTask(ped);
        if (ped->CurrentWeaponType() == 9 && fight && fight->move == 4)
            moving = true;
        // The request starts from 1 each frame and the handlers raise it again from the present
        // input, so letting go of the stick or the sprint button takes effect without further
        // code.
        ped->RequestMoveState(1);
        CTask* gun = ped->mind ? ped->mind->UseGunTask() : nullptr;
        // The order is the priority: crouching beats a fight, and a fight beats a gun. A gun task
        // whose weapon has the aim-free flag, or that has no weapon data yet, still moves as on
        // foot.
        if (ped->HasPedFlag(PED_FLAG_CROUCHING))
            MoveCrouched(ped);
        else if (fight && !moving)
            MoveInFightStance(ped);
        else if (!gun || !static_cast<CTaskSimpleUseGun*>(gun)->weaponData ||
                 (static_cast<CTaskSimpleUseGun*>(gun)->weaponData->flags & kAimFreeFlag))
            MoveOnFoot(ped, false);
        else
            MoveWhileAiming(ped);
        HandleWeapon(ped);
    }
    // Stamped after HandleWeapon, which compares the old value with the current frame to see
    // whether this task missed a frame.
    lastFrame = CFrameClock::frameCounter;
    return false;
}

void CTaskSimplePlayerControl::MoveOnFoot(CPedEntity* ped, bool noCrouchOrJump)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data)
        return;
    data->fightMoveX = 0.0f;
    const int32_t x = pad->GetPedMoveX();
    const int32_t y = pad->GetPedMoveY();
    const bool attached = ped->attachedTo != nullptr;
    // An attached ped is treated as if the stick were centred, so its blend eases down to 0 and
    // its heading is left alone.
    float m = attached ? 0.0f : MoveMagnitude(x, y, pad->currentState.Button[17] != 0);
    bool allowed = true;
    if (m > 0.0f) {
        const float heading = StickHeading(x, y, CGameCamera::viewHeading);
        ped->desiredHeading = heading;
        // The heading is taken over even when the move is refused: the ped turns that way but its
        // blend falls to 0.
        allowed = CTwoPlayerGame::CanPlayerMoveInDirection(ped, -std::sin(heading), std::cos(heading), 0.0f, 0.0f);
        if (!allowed)
            m = 0.0f;
    }
    data->moveBlend = StepMoveRatio(data->moveBlend, m, CFrameClock::timeStep, allowed);

    auto* player = dynamic_cast<CPlayerPedEntity*>(ped);
    const bool heavyWeapon = (CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill()).flags & 0x200) != 0;
    const bool onMovingEntity = ped->groundEntity && (ped->groundEntity->GetStatus() & 0xc) == 4;
    // With such a weapon, on such a ground entity or with a carry anim playing, no faster move
    // state is requested here at all.
    if (!heavyWeapon && !onMovingEntity && !CarryAnimPlaying(ped)) {
        // Any of these three limits the ped to state 6, taken straight from the sprint button.
        // Otherwise state 7 is asked for while the sprint multiplier is at least 1, and the
        // multiplier is not queried in the limited case.
        if (data->runOnly || CSurfaceTable::ms_table.GetFlagBit28(ped->m_spareByte) != 0 ||
            RunAndSprintShareAnim(ped->animGroup)) {
            if (pad->IsSprintPressed(0))
                ped->RequestMoveState(6);
        } else if (player && player->GetSprintMultiplier(0) >= 1.0f) {
            ped->RequestMoveState(7);
        }
    }
    if (player)
        player->UpdateMoveAnims();

    // WalkWhileHoldingItem stops here. Climbing, idle anims and the lean state are left out as
    // well, not just what the parameter name says.
    if (noCrouchOrJump)
        return;
    if (CTaskSimpleCrouch::IsAllowedForWeapon(ped) && pad->IsCrouchPressedFor(ped) && ped->mind)
        ped->mind->StartCrouching(0);
    CPedTaskManager& tasks = ped->mind->taskManager;
    const bool jumpBlocked = ped->HasPedFlag(9) ||
                             (CWeaponData::Get(ped->CurrentWeaponType(), 1).flags & 0x200) != 0 || attached;
    if (!jumpBlocked && pad->IsJumpPressed() && !JumpBlockedByView()) {
        CPlayerPedEntity::DropLockOn(ped);
        // A leap that is already running is left alone; assigning a new one would replace it and
        // start it over.
        CTask* active = tasks.CurrentPrimary();
        if (!active || active->GetTypeId() != kLeapType)
            tasks.AssignPrimary(new CTaskComplexLeap(0), 3);
    }
    // Slot 3 may hold any task here; only a phone call holds the climb back.
    CTask* phone = tasks.GetPrimary(3);
    if (!climbBlocked && pad->IsSprintPressed(0) && !(phone && phone->GetTypeId() == kPhoneType) && climbEnabled) {
        ledgeEntity = CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, false);
        // The ped must face the ledge to within 0.75 radians, about 43 degrees. Wrapping matters
        // near the seam: headings 3.1 and -3.1 differ by 6.2 as plain numbers but by about 0.08
        // once wrapped, and so pass.
        if (ledgeEntity && std::fabs(WrapAngleRadians(ped->heading - ledgeHeading)) < kClimbHeadingWindow)
            tasks.AssignPrimary(new CTaskComplexLeap(0), 3);
    }
    UpdateIdles(ped);
    ped->bodyPose.state |= CPedAimPose::STATE_LEAN;
}

void CTaskSimplePlayerControl::MoveCrouched(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    CTask* slot = ped->mind ? ped->mind->taskManager.GetSecondary(1) : nullptr;
    // The crouching flag alone is not enough: slot 1 must really hold a crouch task, since the
    // cast below depends on it.
    if (!pad || !data || !slot || slot->GetTypeId() != kCrouchType)
        return;
    auto* crouch = static_cast<CTaskSimpleCrouch*>(slot);
    // Scaled by 128, unlike the 60 used on foot, so a half push of 64 gives 0.5 here.
    float x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
    float y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    const bool attached = ped->attachedTo != nullptr;
    float d = attached ? 0.0f : std::min(1.0f, std::sqrt(x * x + y * y));
    if (crouch->finishing)
        return;
    const bool sprint = pad->IsSprintPressed(0);
    // The crouch button, the jump button or a weapon that does not allow crouching all end the
    // crouch. The ped stands up and does nothing else this frame.
    if (pad->IsCrouchPressedFor(ped) || pad->IsJumpPressed() || !CTaskSimpleCrouch::IsAllowedForWeapon(ped)) {
        ped->mind->StopCrouching();
        auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask());
        SgClump* clump = ped->GetClump();
        if (gun && gun->weaponData && !(gun->weaponData->flags & kAimFreeFlag)) {
            // With the stick past half way the ped goes straight into a moving anim. The blend is
            // set outright rather than eased, so the walk does not build up from 0 after standing
            // up.
            if (d > 0.5f && clump) {
                if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, 0, 50, 4.0f))
                    a->flags |= 0x1;
                data->moveBlend = 1.0f;
                gun->SetMoveVector(1.0f, 0.0f);
            }
        } else if (d > 0.5f && clump) {
            if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, ped->animGroup, sprint ? 1 : 0, 4.0f))
                a->flags |= 0x1;
            data->moveBlend = 1.5f;
            ped->currentMoveState = sprint ? 6 : 4;
            ped->RequestMoveState(sprint ? 6 : 4);
        }
        return;
    }
    const bool aiming = CGameCamera::IsPlayerAimingView();
    // Two ways of moving. In this one the ped turns to the stick and crawls ahead, so the whole
    // push becomes forward input, -d. With a target, an aiming view or sprint, and no melee
    // weapon, it keeps its facing and the stick gives sideways and forward input directly.
    if ((!ped->target && !aiming && !sprint) || ped->CurrentWeapon().IsMelee()) {
        if (d > 0.0f) {
            const float heading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
            if (CTwoPlayerGame::CanPlayerMoveInDirection(ped, -std::sin(heading), std::cos(heading), 0.0f, 0.0f))
                ped->desiredHeading = heading;
            else
                d = 0.0f;
        }
        data->moveBlend = d;
        crouch->SetMoveInput(0.0f, -d);
        return;
    }
    if (CTwoPlayerGame::IsActive())
        ToPedFrame(ped, x, y);
    crouch->SetMoveInput(x, y);
    data->moveBlend = 0.0f;
}

void CTaskSimplePlayerControl::MoveWhileAiming(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    auto* gun = ped->mind ? static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()) : nullptr;
    if (!pad || !gun || !gun->weaponData)
        return;
    float x = 0.0f;
    float y = 0.0f;
    // The still flag pins the ped while aiming, but a two-player game overrides it and reads the
    // stick anyway.
    if (!(gun->weaponData->flags & kAimStillFlag) || CTwoPlayerGame::IsActive()) {
        x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
        y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    }
    if (CTwoPlayerGame::IsActive()) {
        if (ped->target) {
            ToPedFrame(ped, x, y);
        } else if (x != 0.0f || y != 0.0f) {
            ped->desiredHeading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
            // With no target the ped faces where the stick points, so the push becomes purely
            // forward: (0.6, 0.8) ends as (0, -1).
            y = -std::sqrt(x * x + y * y);
            x = 0.0f;
        }
    }
    const float length = std::sqrt(x * x + y * y);
    // Keeps diagonals from being faster than straight moves: (1, 1) becomes about (0.71, 0.71).
    // Shorter vectors keep their length.
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    gun->SetMoveVector(x, y);
    if (pad->IsCrouchPressedFor(ped) && CTaskSimpleCrouch::IsAllowedForWeapon(ped))
        ped->mind->StartCrouching(0);
}

// Rewrites a stick push, seen from the camera, as sideways and forward parts in the ped's own
// axes, in place and with forward negative. A ped at heading 0 that is pushed along +y with
// strength 1 gets (0, -1).
void CTaskSimplePlayerControl::ToPedFrame(CPedEntity* ped, float& x, float& y, bool faceTarget)
{
    const float o = std::sqrt(x * x + y * y);
    // A centred stick leaves everything as it was, including the heading, so a ped with a target
    // is not turned towards it without a push.
    if (o <= 0.0f)
        return;
    const float heading = WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, -x, y) - CGameCamera::viewHeading);
    CVec3 dir(-std::sin(heading), std::cos(heading), 0.0f);
    // A refused direction zeroes both parts, yet the turn towards the target below still takes
    // place.
    if (!CTwoPlayerGame::CanPlayerMoveInDirection(ped, dir.x, dir.y, 0.0f, 0.0f))
        dir = CVec3(0.0f, 0.0f, 0.0f);
    const float h = ped->heading;
    const CVec3 forward(-std::sin(h), std::cos(h), 0.0f);
    const CVec3 right(std::cos(h), std::sin(h), 0.0f);
    x = o * (right.x * dir.x + right.y * dir.y);
    y = -o * (forward.x * dir.x + forward.y * dir.y);
    if (faceTarget && ped->target) {
        const CVec3 to = ped->target->GetPosition() - ped->GetPosition();
        // The inverse of the (-sin, cos) rule: a target along +x gives -pi/2, whose direction is
        // (1, 0).
        ped->desiredHeading = std::atan2(-to.x, to.y);
    }
}

void CTaskSimplePlayerControl::MoveInFightStance(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    CTaskSimpleFight* fight = FightTask(ped);
    if (!pad || !data || !fight)
        return;
    float l = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
    float m = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    const float step = kMaxRatioStep * CFrameClock::timeStep;
    CWorldEntity* target = ped->target;
    const bool melee = ped->CurrentWeapon().IsMelee();
    if (CTwoPlayerGame::IsActive()) {
        // Passing false leaves the desired heading alone, so the push is converted but the ped is
        // not turned here.
        ToPedFrame(ped, l, m, false);
    } else if (target) {
        // A push toward the target in the ped's own frame, at most a full one.
        const float o = std::sqrt(l * l + m * m);
        if (o > 1.0f) {
            l /= o;
            m /= o;
        }
        ToPedFrame(ped, l, m, false);
    }
    if (target) {
        data->fightMoveY = ApproachBy(data->fightMoveY, m, step);
        data->fightMoveX = ApproachBy(data->fightMoveX, l, step);
        const CVec3 d = target->GetPosition() - ped->GetPosition();
        const bool sprint = pad->IsSprintPressed(0);
        // Leaves the stance when the target is more than 4 units away (16 squared) and the last
        // command is at most 10, when the weapon is not melee, or on sprint.
        if ((d.x * d.x + d.y * d.y + d.z * d.z > 16.0f && fight->lastCommand <= 10) || !melee || sprint) {
            // Sprint wins, then a forward push beyond half, then block. Block gives 0: nothing is
            // sent, but the return still skips the step command for this frame.
            const int32_t command = sprint ? 17 : m < -0.5f ? 16 : pad->IsBlockPressed() ? 0 : 15;
            if (command)
                fight->SetCommand(target, command);
            return;
        }
    } else {
        const float u = std::min(1.0f, std::sqrt(l * l + m * m));
        if (u == 0.0f) {
            data->fightMoveX = data->fightMoveY = 0.0f;
        } else if (m <= 0.0f) {
            // With no target, a push that is not backwards becomes a forward one of full strength
            // u, and the ped turns to the stick instead of side-stepping.
            data->fightMoveY = ApproachBy(data->fightMoveY, -u, step);
            data->fightMoveX = 0.0f;
            ped->desiredHeading = StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(), CGameCamera::viewHeading);
        }
        // Counts milliseconds, with a time step of 1 worth 20 ms, so the 2000 limit below is
        // reached after 100 such frames. Pulling back, or a last command above 10, starts the
        // count again.
        if (m <= 0.0f && fight->lastCommand <= 10)
            standTime += static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
        else
            standTime = 0;
        // The crouch input ends the stance whoever the ped is; it crouches only a ped that takes crouch requests.
        const bool crouchInput = pad->IsCrouchPressed();
        // Any one of these ends the stance. Command 16 is sent when the stick is past half way and
        // 15 otherwise; a crouch that is really started turns it into 18.
        if (pad->IsSprintPressed(0) || crouchInput || !melee || m > 0.0f || standTime >= 2000) {
            int32_t command = u > 0.5f ? 16 : 15;
            if (CTaskSimpleCrouch::IsAllowedForWeapon(ped) && crouchInput && !ped->crouchBlocked && ped->mind) {
                ped->mind->StartCrouching(0);
                command = 18;
            }
            fight->SetCommand(nullptr, command);
            return;
        }
    }
    // Reached only while the stance goes on. The eased blends choose the step, not the raw stick,
    // so a step can still be sent shortly after the stick is let go.
    if (const int32_t command = StanceStepCommand(data->fightMoveX, data->fightMoveY))
        fight->SetCommand(target, command);
}

void CTaskSimplePlayerControl::UpdateIdles(CPedEntity* ped)
{
    if (CTwoPlayerGame::IsActive())
        return;
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data)
        return;
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    const bool group = ped->animGroup >= 54 && ped->animGroup <= 56;
    // Any sign of activity moves the timer up to now, which makes the idle time below 0. Only anim
    // groups 54 to 56 let it grow.
    if (CGameCamera::cinemaBorders || ped->HasPedFlag(PED_FLAG_CROUCHING) || ped->HasPedFlag(PED_FLAG2_PHONE_BUSY) ||
        pad->disableFlags || ped->requestedMoveState > 1 || !group || (ped->mind && ped->mind->Task307To309(false)))
        data->idleTimer = now;
    const int32_t idleTime = now - data->idleTimer;
    if (idleBlock < 0)
        return;
    const int32_t resource = kIdleResourceBase + idleBlock;
    const CAnimBlock* block = CAnimLibrary::GetBlock(idleBlock);
    const bool loaded = block && block->loaded;
    SgClump* clump = ped->GetClump();
    // Up to 10 seconds the anims are not needed: the streaming hold is given up and only the idles
    // marked by this method are faded out, so the same anims started elsewhere play on.
    if (idleTime <= 10000) {
        if (loaded) {
            CResourceStreamer::ReleaseGameHold(resource);
            for (int32_t i = 0; i < 4 && clump; ++i)
                if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, kIdleAnimFirst + i))
                    if (a->flags & kIdleAnimFlag)
                        a->blendDelta = -8.0f;
        }
        lastIdleStart = 0;
        return;
    }
    // Asked for from 10 seconds on, well ahead of the first idle. The loaded state was read before
    // this request, so an anim can start in a later frame at the earliest.
    CResourceStreamer::RequestResource(resource, RESFLAG_GAME_HOLD);
    if (!loaded || !clump)
        return;
    // One idle at a time: while any of the four is still on the clump, no other is started.
    for (int32_t i = 0; i < 4; ++i)
        if (AnimClumpGetAssociation(clump, kIdleAnimFirst + i))
            return;
    if (ped->HasPedFlag(PED_FLAG2_NO_LOOK_AROUND) || ped->HasPedFlag(PED_FLAG2_PHONE_BUSY))
        return;
    // lastIdleStart is an idle time, not a clock time, and is 0 before the first idle. The first
    // therefore starts just after 20 seconds; if that is at 20016, the next must wait until past
    // 40016.
    if (idleTime - lastIdleStart <= 20000)
        return;
    const int32_t index = PickIdle(lastIdleIndex);
    if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, kIdleAnimGroup, kIdleAnimFirst + index, 8.0f))
        a->flags |= kIdleAnimFlag;
    lastIdleStart = idleTime;
    lastIdleIndex = index;
    if (CStatTracker::ReadValue(303) != 0.0f && CFrameClock::gameTimeMs > 1200000)
        ped->Speak(336, 0, 0, 0, 0, 0, 0.2f);
}

uint16_t CTaskSimplePlayerControl::WeaponViewModeFor(int32_t weaponType)
{
    switch (weaponType) {
    case 34: return 7;
    case 35: return 8;
    case 36: return 51;
    case 43: return 46;
    default: return 34;
    }
}

void CTaskSimplePlayerControl::HandleWeapon(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data || !ped->mind)
        return;
    CPedTaskManager& tasks = ped->mind->taskManager;
    auto* player = dynamic_cast<CPlayerPedEntity*>(ped);
    const int32_t playerIndex = CPlayerRecord::IndexOfPed(ped);
    CWeaponInstance& weapon = ped->CurrentWeapon();
    const int32_t type = ped->CurrentWeaponType();
    const CWeaponData& w = CWeaponData::Get(type, ped->CurrentWeaponSkill());
    const uint32_t now = CFrameClock::gameTimeMs;
    SgClump* clump = ped->GetClump();
    const int32_t device = CInputDevices::GetActiveDeviceKind();
    const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
    // State 7 is what MoveOnFoot may have requested a moment ago in this same frame.
    const bool sprinting = ped->requestedMoveState == 7;
    // False while the chosen slot is not yet the current one. Shooting and targeting wait for
    // this, so input is not spent on the weapon about to be put away.
    const bool drawnCurrent = data->chosenWeaponSlot == static_cast<int8_t>(ped->currentSlot);
    const bool onFire = ped->fire != nullptr;
    const bool firstPersonWeapon = type == 33 || (w.flags & 0x4);
    // Pad queries keep their widgets shown and some count time, so each is asked at most once a frame.
    int32_t targetPressed = -1;
    // -1 stands for not asked yet, so a negative answer is remembered just like a positive one.
    auto isTargetPressed = [&] {
        if (targetPressed < 0)
            targetPressed = pad->IsTargetPressed() ? 1 : 0;
        return targetPressed != 0;
    };
    int32_t attackInput = -1;
    auto meleeAttack = [&] {
        if (attackInput < 0)
            attackInput = pad->GetFireInput();
        return attackInput;
    };

    // Targets.
    CWorldEntity* lockOn = ped->target ? ped->target : ped->secondTarget;
    CPedEntity* pedTarget = AsPed(lockOn);

    // The flag was written at the end of an earlier run from the target held then. Set with no
    // target now, it means the lock was lost in between; the end of this method clears it, so the
    // cleanup is not repeated each frame.
    if ((data->flags & kDataLockOnActive) && !ped->target) {
        CGameCamera::ResetWeaponViewMode();
        CLockOnReticles::ExpireSoon(playerIndex);
    }
    ped->accuracy = (w.flags & 0x1) ? 95 : 100;

    // First-person weapons.
    if (firstPersonWeapon && !onFire && !CGameCamera::IsWeaponViewFirstPerson()) {
        // Entering the view ends the frame's work here. The aim command comes from a later frame,
        // once the camera reports the first-person view.
        if (isTargetPressed()) {
            if (type == 36) {
                ClearScopeTimer(data);
                data->scopeTimer = static_cast<int32_t>(now);
            }
            CGameCamera::SetWeaponViewMode(WeaponViewModeFor(type), 0, 0);
            ped->ChangeState(PED_SNIPER_MODE);
            return;
        }
        if (pad->IsAimWeaponSpecial()) {
            if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()))
                gun->RequestStop();
            data->flags &= ~kDataLockOnActive;
            return;
        }
    }
    if (onFire && type == 36)
        ClearScopeTimer(data);

    bool killed = false;
    bool attacking = false;
    CTask* slot0 = tasks.GetSecondary(0);
    if (w.fireType == WEAPON_FIRE_USE) {
        if (pad->IsAimFireReleased(ped, true)) {
            if (type == 44 || type == 45) {
                // A task already in slot 3 is not replaced, so pressing again during the goggles
                // anim does not start it over.
                if (!tasks.GetPrimary(3))
                    tasks.AssignPrimary(new CTaskComplexUseGoggles, 3);
                data->actionTaken = 1;
            } else if (type == 40) {
                const CVec3 at = ped->GetPosition();
                weapon.Fire(ped, &at, &at, nullptr, nullptr, nullptr);
            }
        }
    } else if (w.fireType >= WEAPON_FIRE_INSTANT_HIT && w.fireType <= WEAPON_FIRE_CAMERA) {
        if (!sprinting && drawnCurrent && pad->GetAimTargeting(ped) != 0) {
            // Thrown weapons. Letting go of the input creates the throw task when the slot is
            // empty; an existing one is told each frame whether the input is still held.
            if (w.fireType == WEAPON_FIRE_PROJECTILE && type != 35 && type != 36) {
                const bool fire = pad->IsAimFireReleased(ped, true);
                if (!slot0) {
                    if (fire)
                        tasks.AssignSecondary(new CTaskSimpleThrowProjectile(nullptr, CVec3(0.0f, 0.0f, 0.0f)), 0);
                } else if (slot0->GetTypeId() == kThrowType) {
                    static_cast<CTaskSimpleThrowProjectile*>(slot0)->Update(!fire, nullptr, nullptr);
                } else {
                    slot0->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
                }
            } else if (w.fireType == WEAPON_FIRE_PROJECTILE) {
                // Types 35 and 36 go through the gun task instead of a throw: command 2 normally,
                // command 1 while the weapon reloads.
                attacking = weapon.state != CWeaponInstance::STATE_RELOADING;
                CommandGun(ped, ped->target, attacking ? 2 : 1, true);
            } else if (w.fireType == WEAPON_FIRE_CAMERA) {
                if (CGameCamera::GetActiveMode() == 46 && now > weapon.nextShotTime) {
                    const CPlacementMatrix& m = ped->GetFullMatrix();
                    const CVec3 source = m.position + m.up * 0.6f;
                    weapon.Fire(ped, &source, &source, nullptr, nullptr, nullptr);
                }
            } else {
                int32_t command = 0;
                // A ped on the ground in front is struck even while the weapon reloads, so this
                // test must come first. A reloading weapon with neither target nor free aim leaves
                // the command at 0 and the gun task is not called.
                if (IsPedDownInFront(ped, ped->target))
                    command = USEGUN_STRIKE;
                else if (weapon.state != CWeaponInstance::STATE_RELOADING)
                    command = USEGUN_FIRE;
                else if (ped->target || IsAiming(data))
                    command = USEGUN_AIM;
                attacking = command == USEGUN_FIRE || command == USEGUN_STRIKE;
                // The counter is cleared only when a gun task was created, not for each shot given
                // to a running one.
                if (command && CommandGun(ped, ped->target, command, true))
                    data->gunCounter = 0;
                if (type == 42)
                    data->secondStoredAngle = 0.3490659f;
            }
        } else if (slot0 && slot0->GetTypeId() == kThrowType) {
            // True is the value for an input still held, so a throw in progress does not let go
            // just because aiming stopped this frame.
            static_cast<CTaskSimpleThrowProjectile*>(slot0)->Update(true, nullptr, nullptr);
        }
    } else if (w.fireType == WEAPON_FIRE_MELEE) {
        int32_t command = 0;
        bool decided = false;
        // With no ped target and an empty slot, an attack may start only outside the first-person
        // views, while nothing is carried and the player mode word is 0.
        if (!pedTarget && !slot0) {
            if (!CGameCamera::IsWeaponViewFirstPerson() && !ped->mind->Task307To309(true) &&
                CScriptEngine::playerModeWord == 0) {
                if (meleeAttack() != 0)
                    command = CInputDevices::IsActionDown(MAPPING_ENTER_AND_EXIT_TARGETING, nullptr) ? 12 : 11;
                else if (pad->IsBlockPressed())
                    command = 2;
            }
            FadeStealthReady(clump);
            decided = true;
        } else {
            const bool loaded = w.animGroup > 0 && AnimGroupLoaded(w.animGroup);
            // The ready pose needs a slow approach (blend below 1.9), an empty slot 0, loaded
            // anims and the victim in reach. As soon as one of these fails, the pose fades out
            // again.
            if (pedTarget && data->moveBlend < 1.9f && !sprinting && !slot0 && loaded &&
                ped->mind->IsBystanderInReach(pedTarget, true)) {
                const CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(true);
                if (clump && (!crouch || CrouchReady(crouch)) && !AnimClumpGetAssociation(clump, kStealthReadyAnim))
                    AnimClumpBlendAnimation(clump, w.animGroup, kStealthReadyAnim, 8.0f);
            } else {
                FadeStealthReady(clump);
            }
            CAnimBlendAssociation* ready = clump ? AnimClumpGetAssociation(clump, kStealthReadyAnim) : nullptr;
            // The pose must be more than half blended in, so one that has barely started cannot
            // lead to a kill; the attack is then handled as an ordinary blow below.
            if (ready && ready->blendAmount > 0.5f && pedTarget && meleeAttack() != 0 &&
                ped->mind->IsBystanderInReach(pedTarget, false)) {
                tasks.AssignPrimary(new CTaskSimpleStealthKill(1, pedTarget, w.animGroup), 3);
                // The kill's damage is dealt by the victim's side; the hit here marks the victim and the crime.
                CPedDamageInfo damage(ped, type, 3, 0, 0.0f);
                CEventHurt hurt(ped, static_cast<int32_t>(now), type, 3, 0,
                                pedTarget->HasPedFlag(PED_FLAG_ON_GROUND) ? 1 : 0);
                if (hurt.ConcernsPed(pedTarget)) {
                    damage.ApplyToPed(pedTarget, hurt.result, true);
                    if (pedTarget->mind)
                        pedTarget->mind->eventQueue.Post(hurt, 0);
                    CCrimeReporter::Report(18, pedTarget, ped);
                    ped->weaponSoundEmitter.OnPedWeaponEvent(156);
                }
                CPlayerPedEntity::DropLockOn(ped);
                // Skips the fight commands below, which could otherwise put a fight task in slot 0
                // on top of the kill.
                killed = true;
            } else {
                const int32_t attack = meleeAttack();
                if (attack == 1) {
                    command = 11;
                    decided = true;
                } else if (attack == 2) {
                    // Input 2 asks for command 12, but a weapon with flag 0x200 gets 11, the same
                    // as input 1.
                    command = (CWeaponData::Get(type, 1).flags & 0x200) ? 11 : 12;
                    decided = true;
                } else if (pad->IsBlockPressed()) {
                    command = 2;
                    decided = true;
                } else if (type == 9 && pad->IsFireTouched() && slot0) {
                    command = 11;
                    decided = true;
                }
            }
        }
        if (!killed) {
            CTask* slot = tasks.GetSecondary(0);
            CTaskSimpleFight* fight = slot && slot->GetTypeId() == kFightType ? static_cast<CTaskSimpleFight*>(slot)
                                                                               : nullptr;
            if (!decided || command == 0) {
                if (fight) {
                    // With nothing to do, a running fight still gets a command: 15 to leave when
                    // sprint is pressed while standing, 1 when another slot has been chosen, and 0
                    // otherwise. No fight task is created for this.
                    const int32_t idle = ped->requestedMoveState == 1 && pad->IsSprintPressed(0) ? 15
                                         : !drawnCurrent                                         ? 1
                                                                                                 : 0;
                    fight->SetCommand(ped->target, idle);
                }
            } else if (fight) {
                attacking = command == 11 || command == 12;
                fight->SetCommand(ped->target, command);
            } else if (!slot) {
                attacking = command == 11 || command == 12;
                tasks.AssignSecondary(new CTaskSimpleFight(ped->target, command, 2000), 0);
            }
        }
    }

    // The squad joins in once for each target the player attacks.
    CWorldEntity* attacked = ped->target;
    if (!attacked && player && device == kKeyboard)
        attacked = player->freeAimTarget;
    if (!attacked) {
        // Forgetting the target here lets a new attack on the same one bring a fresh order after
        // the lock was lost.
        squadOrderTarget = nullptr;
    } else if (attacking && attacked != squadOrderTarget && player) {
        squadOrderTarget = attacked;
        player->OrderSquadToAttack();
    }

    // Reload anims.
    if (weapon.state == CWeaponInstance::STATE_RELOADING && (w.flags & 0x1000)) {
        // A gun task plays the reload itself. Without one the anim is blended straight onto the
        // clump, and only if it is not there yet, or it would restart each frame. Crouched, the
        // weapon needs both bits of 0x3000: with 0x1000 alone there is no anim.
        if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask())) {
            gun->SetCommand(ped, gun->targetEntity, USEGUN_RELOAD);
        } else if (clump && !crouching) {
            if (!AnimClumpGetAssociation(clump, CTaskSimpleUseGun::kAnimReload))
                AnimClumpBlendAnimation(clump, w.animGroup, CTaskSimpleUseGun::kAnimReload, 4.0f);
        } else if (clump && (w.flags & 0x3000) == 0x3000) {
            const CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(true);
            if (crouch && CrouchReady(crouch) && !AnimClumpGetAssociation(clump, CTaskSimpleUseGun::kAnimCrouchReload))
                AnimClumpBlendAnimation(clump, w.animGroup, CTaskSimpleUseGun::kAnimCrouchReload, 4.0f);
        }
    }

    // The nearest ped for a fight.
    if (!ped->target && player && CInputDevices::IsActionDown(MAPPING_ENTER_AND_EXIT_TARGETING, nullptr)) {
        player->LockOnNearestPed();
        data->actionTaken = 1;
    }

    // Targeting.
    bool targeting = false;
    if (!(onFire && firstPersonWeapon) && drawnCurrent && !sprinting && w.fireType != WEAPON_FIRE_PROJECTILE &&
        type != 40 && type != 44 && type != 45 && !CGameCamera::IsWeaponViewFirstPerson())
        targeting = CGameCamera::IsPedAimingView(ped) ||
                    ((type == 4 || w.fireType != WEAPON_FIRE_MELEE) && isTargetPressed());
    if (targeting) {
        ThreatenTarget(ped, AsPed(ped->target));
        if (player) {
            // A target that no longer qualifies is swapped at once. The steps below read
            // ped->target anew, so they see whatever the search found.
            if (ped->target && player->ShouldDropLockOn(ped->target, weapon)) {
                CPlayerPedEntity::DropLockOn(ped);
                player->FindLockOnTarget();
            }
            if (!(w.flags & 0x1) && !data->noTarget)
                player->FindLockOnTarget();
            if (type != 33 && type != 37 && type != 38 && !ped->target &&
                (device == kGamepad || CMobileSettings::CheckTargetOption()))
                player->FindLockOnTarget();
        }
        bool swiped = false;
        // Weapons with flag 0x1 keep a lock and can cycle it. When aiming freely, cycling needs a
        // device other than the keyboard.
        if (w.flags & 0x1) {
            if (IsAiming(data)) {
                if (device != kKeyboard && player) {
                    if (pad->IsCycleTargetLeft()) {
                        player->CycleLockOnTarget(ped->target, true);
                        swiped = true;
                    } else if (pad->IsCycleTargetRight()) {
                        player->CycleLockOnTarget(ped->target, false);
                        swiped = true;
                    }
                }
            } else {
                CWorldEntity* t = ped->target;
                const CPedEntity* tPed = AsPed(t);
                // True when this task did not run last frame: with 100 stored and frame 102 now,
                // 101 differs from 102. The search then starts without a new press of the target
                // button.
                const bool interrupted = lastFrame + 1 != CFrameClock::frameCounter;
                if (type != 33 && type != 37 && !t && (isTargetPressed() || interrupted)) {
                    if (player)
                        player->FindLockOnTarget();
                    // Provisional: if the search did find a target, a weapon that is not melee has
                    // this cleared again further down.
                    SetAiming(data, true);
                } else if (t && ((std::fabs(pad->GetAimLookX(ped, nullptr)) > 100.0f && !CTwoPlayerGame::IsActive()) ||
                                 t->GetType() == ENTITY_TYPE_VEHICLE || (tPed && tPed->IsLiving()))) {
                    // The target stays.
                } else if (tPed && (!CContentOptions::AllowsGore() ||
                                    now - static_cast<uint32_t>(tPed->bloodyFootprintCountdown) > 300)) {
                    // Reached for a ped target that is no longer living. The lock lasts until 300
                    // ms past the time in that field, or ends at once where gore is not allowed;
                    // AllowsRetargetOnDeath then decides whether another target is sought.
                    CPlayerPedEntity::DropLockOn(ped);
                    if (player && player->AllowsRetargetOnDeath())
                        player->FindLockOnTarget();
                } else if (!t && player) {
                    player->FindLockOnTarget();
                }
                if (player) {
                    if (pad->IsCycleTargetLeft()) {
                        player->CycleLockOnTarget(ped->target, true);
                        swiped = true;
                    } else if (pad->IsCycleTargetRight()) {
                        player->CycleLockOnTarget(ped->target, false);
                        swiped = true;
                    }
                }
            }
        }
        // A weapon with flag 0x1 comes here only while aiming freely, and not in a frame that has
        // just cycled targets.
        if (!(w.flags & 0x1) || (IsAiming(data) && !swiped)) {
            if ((w.flags & 0x8) && !ped->target)
                SetAiming(data, true);
            if (device == kKeyboard && IsAiming(data) && player)
                player->UpdateFreeAimTarget(w.fireType != WEAPON_FIRE_MELEE);
        }
        CWorldEntity* t = ped->target;
        // A locked target and free aim exclude each other, except for a standing ped with a melee
        // weapon.
        if (t && (w.fireType != WEAPON_FIRE_MELEE || crouching))
            SetAiming(data, false);
        if (t || (w.fireType != WEAPON_FIRE_MELEE && w.fireType != WEAPON_FIRE_USE)) {
            CGameCamera::SetWeaponViewMode(53, 0, 0);
            CVec3 point;
            if (t) {
                point = t->GetPosition();
            } else {
                const CPlacementMatrix& m = ped->GetFullMatrix();
                const CVec3 at = ped->GetPosition();
                // With no target the aim point lies 5 units ahead, raised by the stored angle:
                // 0.35 radians has a sine of about 0.34, which lifts it by about 1.7 units.
                point = CVec3(at.x + 5.0f * m.forward.x, at.y + 5.0f * m.forward.y,
                              at.z + 5.0f * (m.forward.z + std::sin(data->secondStoredAngle)));
            }
            CGameCamera::SetPlayerAimPoint(point);
            // False, unlike the firing commands: merely aiming does not ask a fight or throw in
            // slot 0 to give way.
            CommandGun(ped, t, USEGUN_AIM, false);
        }
    } else if (drawnCurrent && !sprinting && CGameCamera::IsWeaponViewFirstPerson() &&
               (CGameCamera::IsPedAimingView(ped) || ped->attachedTo)) {
        // First-person aiming.
        CommandGun(ped, ped->target, USEGUN_AIM, false);
    } else {
        // Remembered before the lock and the aiming state are cleared below; afterwards both would
        // read as off and the gun's IK would not be released.
        const bool engaged = ped->target || IsAiming(data);
        if (CTaskSimpleFight* fight = FightTask(ped); fight && engaged)
            fight->SetCommand(nullptr, data->fightMoveY < -0.5f ? 16 : 15);
        if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask())) {
            // A stick pushed past 50 with no fire input sends USEGUN_STOP_AT_BREAKOUT; otherwise
            // the gun task is simply asked to stop.
            if (pad->GetAimTargeting(ped) == 0 &&
                (std::abs(pad->GetPedMoveX()) > 50 || std::abs(pad->GetPedMoveY()) > 50))
                gun->SetCommand(ped, gun->targetEntity, USEGUN_STOP_AT_BREAKOUT);
            else
                gun->RequestStop();
            if (!(w.flags & 0x2) && CGameCamera::GetActiveMode() == 4)
                ped->desiredHeading = CGameCamera::viewHeading;
            if (engaged)
                gun->ClearIk(ped);
        }
        if (ped->target)
            CPlayerPedEntity::DropLockOn(ped);
        CPlayerPedEntity::ReleaseSecondTarget(ped);
        SetAiming(data, false);
    }

    // Look-at.
    CWorldEntity* t = ped->target;
    // Kept for the next run, whose start compares it with the target to notice a lost lock.
    if (t)
        data->flags |= kDataLockOnActive;
    else
        data->flags &= ~kDataLockOnActive;
    bool wanted = false;
    if (t) {
        const CVec3 to = t->GetPosition() - ped->GetPosition();
        // A positive product means the target is in the half space ahead of the ped; for one
        // behind, no look is requested.
        if (CVec3::Dot(ped->GetFullMatrix().forward, to) > 0.0f) {
            const CPedEntity* tPed = AsPed(t);
            const bool downOrDead = tPed && (tPed->pedState == PED_DEAD || tPed->HasPedFlag(PED_FLAG2_LYING));
            // With a melee weapon the ped looks at its target unless it is fighting one still on
            // its feet. Other cases depend on weapon flag 0x2 and on not crouching.
            if (w.fireType == WEAPON_FIRE_MELEE && !(FightTask(ped) && !downOrDead))
                wanted = true;
            else
                wanted = (w.flags & 0x2) && !crouching;
        }
    }
    if (wanted) {
        // Asked for only when the ped is not already looking there, so the look is not restarted
        // each frame.
        if (CPedIkRequests::GetLookAtTarget(ped) != t)
            CPedIkRequests::RequestLookAt("ProcPlyrWeapon", ped, t, 9999999, AsPed(t) ? 5 : -1, nullptr, 0, 500, 3,
                                          0.25f, false);
    } else if (lookTarget && CPedIkRequests::GetLookAtTarget(ped) == lookTarget) {
        // Cancels a look only at the target remembered from the last run, so a look at something
        // else is left alone.
        CPedIkRequests::CancelLookAt(ped, 250);
    }
    lookTarget = t;
}

void CTaskSimplePlayerControl::ThreatenTarget(CPedEntity* ped, CPedEntity* target)
{
    if (!target || !target->mind)
        return;
    const int32_t type = ped->CurrentWeaponType();
    // Only weapons that hit instantly count as a threat, and the target must also be able to see
    // the ped's position in front of it.
    if (CWeaponData::Get(type, ped->CurrentWeaponSkill()).fireType != WEAPON_FIRE_INSTANT_HIT)
        return;
    if (!target->mind->CanSeePointInFront(ped->GetPosition()))
        return;
    const CTask* first = nullptr;
    // Looks only at the response slots, lowest first. If the first task found there is of type
    // 601, the target gets no further event.
    for (int32_t slot = 0; slot <= 2 && !first; ++slot)
        first = target->mind->taskManager.GetPrimary(slot);
    if (first && first->GetTypeId() == 601)
        return;
    if (type != 23)
        ped->Speak(176);
    CPedSquad* squad = FindSquadOfPed(target);
    // A ped without a squad gets the event itself. A squad gets it as a whole, unless the player
    // belongs to it, in which case nothing is sent.
    if (!squad) {
        target->mind->eventQueue.Post(CEventKind31(ped), 0);
    } else if (!squad->Contains(ped)) {
        // The temporary event ends with this condition, so the wrapper is given a copy.
        if (CEvent* inner = CEventKind31(ped).Copy()) {
            CEventForGroup wrapper(ped, inner);
            squad->TakeEvent(&wrapper);
        }
    }
}

bool CTaskSimplePlayerControl::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // A polite request is always refused, so this task gives way only to an urgent or immediate
    // one.
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (ped->playerData)
            ped->playerData->moveBlend = 0.0f;
        // A blend speed of 1000 brings anim 3 of the ped's group in practically at once, so no
        // walking pose is left over.
        if (SgClump* clump = ped->GetClump())
            AnimClumpBlendAnimation(clump, ped->animGroup, 3, 1000.0f);
    } else if (CTask* weapon = ped->mind ? ped->mind->taskManager.GetSecondary(0) : nullptr) {
        // With a task in slot 0, an event of priority below 61 cannot interrupt the player;
        // without one this test is not reached.
        if (event && event->PriorityLevel() < 61)
            return false;
        if (event && event->TypeId() == 9) {
            // A hit does not depend on the weapon task's answer: a type 1018 task or a knock-down
            // gets the request, and control is given up either way. For other events a refusal by
            // the weapon task is passed on.
            if (weapon->GetTypeId() == 1018 || static_cast<const CEventHurt*>(event)->KnockDown())
                weapon->RequestAbort(ped, ABORT_URGENCY_URGENT, event);
        } else if (!weapon->RequestAbort(ped, ABORT_URGENCY_URGENT, event)) {
            return false;
        }
    }
    if (event && (event->TypeId() == 9 || event->TypeId() == 66) &&
        (ped->target || CGameCamera::IsPlayerAimingView() || CGameCamera::IsWeaponViewFirstPerson())) {
        bool keep = false;
        if (event->TypeId() == 9) {
            const auto* hurt = static_cast<const CEventHurt*>(event);
            // The lock survives a hit with no source, one on an attached ped, or one from a weapon
            // type below 48 or equal to 52 that does not knock down. Type 24 without a knock-down
            // keeps it; type 49 on an unattached ped drops it, as event type 66 does.
            const bool noHit = ped->attachedTo ||
                               ((hurt->weaponType < 48 || hurt->weaponType == 52) && !hurt->KnockDown());
            keep = !hurt->source || noHit;
        }
        if (!keep)
            CPlayerPedEntity::DropLockOn(ped);
    }
    return true;
}
