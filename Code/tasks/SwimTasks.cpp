/*
 * Moves a ped through water, on the surface and below it, until it leaves the water, is in a
 * vehicle or has a ledge to climb. In Perform, player input or steering toward a target sets the
 * state, UpdateAnims fits the anims to it, UpdateVelocity turns root motion into speed, and
 * UpdateEffects adds particles and sound. The order matters, since UpdateAnims and UpdateVelocity
 * can change the state that later stages read. Pitch, roll and the bends carry over between steps,
 * and ApplyBodyTilt puts them on the body. The destructor releases the ripples and the anim block
 * reference.
 */
#include "Code/tasks/SwimTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr float kQuarterPi = 0.7853982f;
constexpr float kDiveDownPitch = -0.6108652f;   // -35 degrees
constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr uint8_t kKeepRequest = 0x08;
constexpr uint16_t kAnimPartial = 0x10;
constexpr uint16_t kAnimFadeAtEnd = 0x08;
constexpr int32_t kKeyboard = 2;
constexpr int32_t kDrownWeapon = 53;
constexpr int32_t kBodyPartTorso = 3;
constexpr int32_t kHeadBone = 5;
constexpr int32_t kSplashBones[] = {24, 34, 53, 43};
constexpr int32_t kEffectIntervalMs = 100;

float SwimClamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

float ApproachBy(float value, float target, float step)
{
    // The min and max stop the value at the target, so it cannot overshoot and swing around it.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

float BlendOf(SgClump* clump, int32_t animId)
{
    const CAnimBlendAssociation* a = clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
    return a ? a->blendAmount : 0.0f;
}

void BlendOut(SgClump* clump, int32_t animId, float delta)
{
    // Does nothing when the anim is not on the clump, so callers may fade out anims that never
    // ran. The clump itself is not tested here; callers do that.
    if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, animId))
        a->blendDelta = delta;
}

float SwimClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }

// Time steps run at 50 to the second, so a step of 1.0 is 20 ms.
int32_t SwimFrameMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

// The camera's facing as a ped heading.
float CameraHeading() { return WrapAngleRadians(-CGameCamera::viewHeading); }

float WaterHeightAt(float x, float y, float z, float fallback)
{
    // Callers that pass the ped's own height as the fallback get a depth of zero where there is no
    // water.
    float h = fallback;
    return CWaterSurface::SampleHeight(x, y, z, &h) ? h : fallback;
}

// Turns the rows of a matrix about a unit axis through its position.
void TurnAbout(CPlacementMatrix& m, const CVec3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rodrigues' rotation formula, which needs a unit axis. The axis comes by reference, so a
    // caller must pass a copy, not a row of the matrix that is overwritten below.
    auto turn = [&](const CVec3& v) {
        return v * c + CVec3::Cross(axis, v) * s + axis * (CVec3::Dot(axis, v) * (1.0f - c));
    };
    m.right = turn(m.right);
    m.forward = turn(m.forward);
    m.up = turn(m.up);
}

int32_t SwimBlockIndex() { return CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(CTaskSimpleSwim::kSwimGroup)); }

}   // namespace

CTaskSimpleSwim::CTaskSimpleSwim(const CVec3* point, CPedEntity* ped)
{
    if (point)
        targetPoint = *point;
    SetTargetPed(ped);
}

CTaskSimpleSwim::~CTaskSimpleSwim()
{
    // blockReady can also be set without a block, when the data has none; the index test below
    // keeps that case from releasing a reference that was not taken.
    if (blockReady) {
        const int32_t index = SwimBlockIndex();
        if (index >= 0)
            CAnimLibrary::RemoveBlockRef(index);
    }
    SetTargetPed(nullptr);
    SetLedgeEntity(nullptr);
    DestroyRipples();
}

// Only the target is carried over. The copy takes its own block reference and creates its own
// ripples, so the two tasks can be destroyed independently.
CTask* CTaskSimpleSwim::Duplicate() const { return new CTaskSimpleSwim(&targetPoint, targetPed); }

void CTaskSimpleSwim::SetTargetPed(CPedEntity* ped)
{
    // The old pointer is unregistered before it is overwritten; the other way round its
    // registration would be lost. Passing null just clears the field, as the destructor does.
    UntrackRef(targetPed);
    TrackRef(targetPed, ped);
}

void CTaskSimpleSwim::SetLedgeEntity(CWorldEntity* entity)
{
    UntrackRef(ledgeEntity);
    TrackRef(ledgeEntity, entity);
}

void CTaskSimpleSwim::DestroyRipples()
{
    if (ripples)
        gFxCore.DestroyEffect(ripples);
    ripples = nullptr;
}

void CTaskSimpleSwim::WriteSave() const
{
    // The type id goes first, then the ped, then the point. A reader has to take them in this same
    // order.
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1304))
        return;
    CTaskSaveRecord::WritePedHandle(targetPed);
    CTaskSaveRecord::WriteVec3(targetPoint);
}

bool CTaskSimpleSwim::LeaveWater(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (clump && currentAnim != kNoAnim) {
        if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, currentAnim)) {
            // The climb jump is left to play to its end and fade there, while other swim anims
            // start fading at once.
            if (currentAnim == kAnimClimbJump)
                a->flags |= kAnimFadeAtEnd;
            else
                a->blendDelta = -4.0f;
        }
    }
    // The land anim continues the pace of the last stroke: crawl goes over into running,
    // breaststroke into walking, and anything else into standing.
    int32_t anim = 3;   // "idle_stance"
    if (currentAnim == kAnimCrawl) {
        ped->RequestMoveState(6);
        anim = 1;   // "run_civi"
    } else if (currentAnim == kAnimBreast) {
        ped->RequestMoveState(4);
        anim = 0;   // "Walk_civi"
    }
    if (clump)
        AnimClumpBlendAnimation(clump, ped->animGroup, anim, 4.0f);
    ped->RevertTurnSpeed();
    DestroyRipples();
    return true;
}

void CTaskSimpleSwim::Drown(CPedEntity* ped)
{
    const float step = CFrameClock::timeStep;
    // The damage equals the time step, so the loss per second does not depend on the frame rate.
    // Perform calls this on each step that a ped without player data spends under water.
    CPedDamageInfo damage(nullptr, kDrownWeapon, kBodyPartTorso, 0, step);
    CEventHurt hurt(nullptr, CFrameClock::gameTimeMs, kDrownWeapon, kBodyPartTorso, 0,
                    ped->IsInVehicle() ? 1 : 0);
    // The event is posted in both cases. When it does not concern the ped, no damage is applied
    // and the result is marked handled instead.
    if (hurt.ConcernsPed(ped))
        damage.ApplyToPed(ped, hurt.result, true);
    else
        hurt.result.handled = 1;
    if (ped->mind)
        ped->mind->eventQueue.Post(hurt, 0);
}

bool CTaskSimpleSwim::Perform(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    // UpdateAnims sets the ledge when a jump out finds something to climb, so the task ends on the
    // step after, with the ped blended to its idle stance.
    if (ledgeEntity) {
        if (clump)
            AnimClumpBlendAnimation(clump, ped->animGroup, 3, 8.0f);
        ped->RequestMoveState(1);
        DestroyRipples();
        return true;
    }
    if (outOfWaterTime > kLeaveWaterTime || (ped->IsInVehicle() && ped->vehicle))
        return LeaveWater(ped);
    ped->SetPedFlag(PED_FLAG_UNTARGETABLE_A, false);

    if (ped->IsPlayerType() && ped->playerData) {
        CPlayerData* data = ped->playerData;
        // A player can be sent to targetPoint for a limited time. Reaching it within 0.5 units
        // ends the task, and going under water clears the remaining time in the else branch,
        // handing control back to the pad.
        if (approachTime > 0 && state != SWIM_UNDER_WATER) {
            SteerToTarget(ped);
            approachTime = std::max(approachTime - SwimFrameMs(), 0);
            const CVec3 d = targetPoint - ped->GetPosition();
            float ratio = std::sqrt(d.x * d.x + d.y * d.y);
            if (ratio < 0.5f) {
                data->moveInputMagnitude = 0.0f;
                if (clump)
                    AnimClumpBlendAnimation(clump, ped->animGroup, 3, 4.0f);
                ped->RevertTurnSpeed();
                DestroyRipples();
                return true;
            }
            // Here the ratio is still the distance, so the input stays at full until the last unit
            // and then falls with it: 0.7 units away gives 0.7.
            data->moveInputMagnitude = std::min(ratio, 1.0f);
        } else {
            ProcessPlayerInput(ped);
            approachTime = 0;
        }
        const bool under = state == SWIM_UNDER_WATER;
        float rate = 1.0f;
        // Strokes under water use breath faster: an anim speed of 1.2 at full blend gives a rate
        // of 2.2, while gliding with the stroke faded out gives 1.0.
        if (under && clump)
            if (const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, kAnimUnder))
                rate = 1.0f + a->speed * a->blendAmount;
        CPlayerPedEntity::HandleBreath(ped, under, rate);
        if (treadReady && !under && data->statValue8 < 0.5f * CStatTracker::GetAbilityModifier(8))
            ped->Speak(356, 0, 0, 0, 0, 0, 1.0f);
        ped->RequestMoveState(0);
    } else {
        SteerToTarget(ped);
        if (state == SWIM_UNDER_WATER)
            Drown(ped);
    }
    // Anims come first because the velocity step reads their blend amounts and times, and effects
    // come last so that they show the final state of this step.
    UpdateAnims(ped);
    UpdateVelocity(ped);
    UpdateEffects(ped);
    return false;
}

void CTaskSimpleSwim::SteerToTarget(CPedEntity* ped)
{
    // A swimmer under water stays there until it surfaces.
    if (state != SWIM_UNDER_WATER)
        state = SWIM_TREAD;
    const CVec3 pos = ped->GetPosition();
    // The goal is a point short of the target ped, on the line between the two. The gap is drawn
    // once, as 1.5, 2, 2.5 or 3 units, and then kept, so the goal does not jitter from step to
    // step.
    if (targetPed) {
        CVec3 dir = targetPed->GetPosition() - pos;
        dir.MakeUnit();
        if (followDistance == 0.0f)
            followDistance = static_cast<float>(GameRandom() & 3) * 0.5f + 1.5f;
        targetPoint = targetPed->GetPosition() - dir * followDistance;
    }
    float distance = 0.0f;
    const CPedSquad* squad = FindSquadOfPed(ped);
    const bool followsLeader = targetPed && squad && squad->LeaderPed() == targetPed;
    // A point of exactly zero on all three axes counts as no target, which leaves the ped treading
    // water.
    if (targetPoint.x != 0.0f || targetPoint.y != 0.0f || targetPoint.z != 0.0f) {
        const CVec3 d = targetPoint - pos;
        // Heading 0 looks along +y and grows toward -x: an offset of (0, 5) gives 0, and (-5, 0)
        // gives a quarter turn.
        ped->desiredHeading = std::atan2(-d.x, d.y);
        distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (state != SWIM_UNDER_WATER) {
            if (distance > (ped->IsPlayerType() ? 0.5f : 1.0f))
                state = SWIM_BREASTSTROKE;
            // A follower crawls only to catch up with a leader who is crawling more than 5 units
            // away. Other peds go by their own speed setting and a distance above 2.
            if (followsLeader) {
                const CTask* swim = targetPed->mind ? targetPed->mind->SwimTask() : nullptr;
                if (swim && static_cast<const CTaskSimpleSwim*>(swim)->state == SWIM_CRAWL && distance > 5.0f)
                    state = SWIM_CRAWL;
            } else if (speed > 1.0f && distance > 2.0f) {
                state = SWIM_CRAWL;
            }
        }
    }

    // Without a target ped the leave-the-water flag and the distance alone decide.
    bool jumpOut;
    if (targetPed)
        jumpOut = (targetPed->IsStanding() ||
                   (ped->HasPedFlag(PED_FLAG2_LEAVE_WATER) && distance <= 1.0f)) &&
                  !targetPed->HasPhys(PHYS_IN_WATER);
    else
        jumpOut = ped->HasPedFlag(PED_FLAG2_LEAVE_WATER) && distance <= 1.0f;
    // The climb probe runs on one frame in 128, shifted by the ped's random byte so that peds do
    // not all probe together. With a byte of 10 it falls on frame 122, as 132 % 128 is 4.
    if (jumpOut && state != SWIM_UNDER_WATER && (CFrameClock::frameCounter + (ped->m_random & 0xff)) % 128 == 4) {
        if (CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, true))
            state = SWIM_JUMP_OUT;
    }

    bendSide = bendForward = 0.0f;
    // A negative speed marks a slow swimmer: its root motion is halved, which UpdateVelocity then
    // turns into half the pace.
    if (!followsLeader && !ped->IsPlayerType() && speed < 0.0f) {
        ped->rootMotion.x *= 0.5f;
        ped->rootMotion.y *= 0.5f;
    }
}

void CTaskSimpleSwim::ProcessPlayerInput(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    if (!pad || !data)
        return;
    auto* player = dynamic_cast<CPlayerPedEntity*>(ped);
    const float step = CFrameClock::timeStep;
    // Brings the pad range to about -1 to 1. Forward is negative y, which is why the code below
    // uses -y for the forward push.
    float x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
    float y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
    float g = std::sqrt(x * x + y * y);
    // Until the tread anim is fully in and the swim block is available there is nothing to steer
    // with, so the input is held at zero.
    if (!treadReady || !blockReady) {
        data->moveInputMagnitude = 0.0f;
        return;
    }
    // Jumping and diving set a state above SWIM_CRAWL, so the second surface block further down is
    // skipped and cannot overwrite the choice in the same step.
    if (state <= SWIM_CRAWL) {
        if (pad->IsSwimJumpPressed()) {
            state = SWIM_JUMP_OUT;
        } else if (pad->IsDivePressed()) {
            state = SWIM_DIVE;
            data->moveInputMagnitude = 0.0f;
        }
    }
    const bool keyboard = CInputDevices::GetActiveDeviceKind() == kKeyboard;
    const bool lookAhead = CGameCamera::GetCurrentLookSide() == 3;

    if (state == SWIM_UNDER_WATER) {
        if (keyboard) {
            const float desired = WrapAngleRadians(CameraHeading() + (lookAhead ? 0.0f : kPi));
            ped->desiredHeading = desired;
            // The turn is ten times the heading error, capped at 1, so it is at full strength from
            // 0.1 radians and eases off as the ped comes into line. The roll and bend lean with
            // it.
            const float t = SwimClamp(-10.0f * WrapAngleRadians(desired - ped->heading), -1.0f, 1.0f);
            roll += step * t * 0.04f;
            bendForward += step * t * 0.08f;
            const float cameraPitch = lookAhead ? std::asin(SwimClamp(CGameCamera::ActiveView().front.z, -1.0f, 1.0f))
                                                : 0.0f;
            const float p = SwimClamp(10.0f * (cameraPitch - pitch), -1.0f, 1.0f);
            if (pitchRate == 0.0f || p < 0.0f)
                pitch += step * p * 0.02f;
            bendSide += step * -0.08f * SwimClamp(p + t * -0.08f * SwimClamp(2.0f * roll, -1.0f, 1.0f), -1.0f, 1.0f);
        } else {
            // Scaled to unit length, so only the direction of the stick counts under water: (0.3,
            // 0.4) acts like (0.6, 0.8).
            if (g > 0.0f) {
                x /= g;
                y /= g;
            }
            ped->heading = WrapAngleRadians(ped->heading + x * -0.03f * step);
            // Both headings are set together, which leaves no difference for a turn toward the
            // desired heading to work off.
            ped->desiredHeading = ped->heading;
            roll += x * 0.04f * step;
            bendForward += x * 0.08f * step;
            const float change = (!CControlPad::InvertLook() ? -y : y) * 0.02f * step;
            if (pitchRate == 0.0f || change > 0.0f)
                pitch += change;
            bendSide += step * -0.08f * SwimClamp(y + x * -0.08f * SwimClamp(2.0f * roll, -1.0f, 1.0f), -1.0f, 1.0f);
        }
        // The small constant noses a swimmer slowly upward when there is no other input.
        pitch = SwimClamp(pitch + 0.001f * step, -kMaxPitch, kMaxPitch);
        if (data->statValue7 <= 0.0f)
            data->statValue7 = 0.1f;
        sprintMultiplier = player ? player->GetSprintMultiplier(3) : 0.0f;
    } else if (state == SWIM_DIVE) {
        // Drops what is left of an earlier pull toward the surface, so that it does not carry over
        // into the new dive.
        if (pitchRate > 0.0f)
            pitchRate = 0.0f;
    }

    if (state <= SWIM_CRAWL) {
        float turn = 0.0f;
        float& ratio = data->moveInputMagnitude;
        if (CTwoPlayerGame::IsActive() && CGameCamera::targetEntity != ped && g > 0.0f) {
            const float desired = CTaskSimplePlayerControl::StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(),
                                                                         CGameCamera::viewHeading);
            const float error = WrapAngleRadians(desired - ped->heading);
            ped->heading = WrapAngleRadians(ped->heading + 0.08f * step * SwimClamp(error, -1.0f, 1.0f));
            ped->desiredHeading = ped->heading;
            CTaskSimplePlayerControl::ToPedFrame(ped, x, y);
            // After ToPedFrame the stick is relative to the body, so only the part that pushes
            // forward gives pace.
            g = std::max(0.0f, -y);
            ratio = g < ratio ? g : std::min(ratio + 0.07f * step, g);
        } else if (keyboard) {
            const float desired = WrapAngleRadians(CameraHeading() + (lookAhead ? 0.0f : kPi));
            ped->desiredHeading = desired;
            // On the keyboard the pace changes gradually both ways, at 0.07 per unit of time step,
            // so going from rest to full takes about 15 steps of 1.0.
            ratio = ApproachBy(ratio, std::max(0.0f, -y), 0.07f * step);
            turn = SwimClamp(-10.0f * WrapAngleRadians(desired - ped->heading), -1.0f, 1.0f);
        } else if (g > 0.0f) {
            turn = x;
            ped->heading = WrapAngleRadians(ped->heading + x * -0.03f * step);
            ped->desiredHeading = ped->heading;
            // When treading, only a forward push starts movement. When already swimming, pulling
            // back takes off pace: (0.6, 0.8) has length 1, leaving 0.2.
            if (state == SWIM_TREAD)
                g = std::max(0.0f, -y);
            else if (y > 0.0f)
                g = std::max(0.0f, g - y);
            // Unlike on the keyboard, easing off the stick takes effect at once; only the gain in
            // pace is limited.
            ratio = g < ratio ? g : std::min(ratio + 0.07f * step, g);
        } else {
            ratio = std::max(0.0f, ratio - 0.05f * step);
        }
        bendForward += turn * 0.08f * step;
        if (state == SWIM_CRAWL) {
            roll += turn * 0.04f * step;
            const CVec3 pos = ped->GetPosition();
            const CVec3 f(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
            const float ahead = WaterHeightAt(pos.x + f.x, pos.y + f.y, pos.z, pos.z);
            const float behind = WaterHeightAt(pos.x - f.x, pos.y - f.y, pos.z, pos.z);
            // Tilts a crawling swimmer along the waves, from the heights one unit ahead and one
            // behind, hence the 2. Water 0.2 higher ahead gives about 0.1 radians. Without water
            // both fall back to the ped's height and the pitch is level.
            pitch = SwimClamp(std::atan2(ahead - behind, 2.0f), -kMaxPitch, kMaxPitch);
        } else if (state == SWIM_BREASTSTROKE) {
            bendSide += std::fabs(turn) * 0.04f * step;
        }
        sprintMultiplier = player ? player->GetSprintMultiplier(2) : 0.0f;
        // The stroke is chosen anew on each step: a sprint gives the crawl, more than half input
        // the breaststroke, anything less treading.
        if (sprintMultiplier >= 1.0f)
            state = SWIM_CRAWL;
        else if (ratio > 0.5f)
            state = SWIM_BREASTSTROKE;
        else
            state = SWIM_TREAD;
    }

    // Raising the factor to the time step makes the decay independent of the frame rate: one step
    // of 2.0 leaves 0.9025, the same as two of 1.0. Small remainders are cut to zero so that the
    // body settles level.
    roll *= std::pow(0.95f, step);
    if (std::fabs(roll) < 0.01f)
        roll = 0.0f;
    // Crawl and under-water swimming set the pitch themselves; in the other states it dies away.
    if (state != SWIM_CRAWL && state != SWIM_UNDER_WATER) {
        pitch *= std::pow(0.95f, step);
        if (std::fabs(pitch) < 0.01f)
            pitch = 0.0f;
    }
    const float bendDamp = std::pow(state == SWIM_DIVE || state == SWIM_JUMP_OUT ? 0.95f : 0.92f, step);
    bendForward *= bendDamp;
    bendSide *= bendDamp;
    if (std::fabs(bendForward) < 0.01f && std::fabs(bendSide) < 0.01f)
        bendForward = bendSide = 0.0f;
    if (state != SWIM_CRAWL && player)
        player->UseStamina(false, state == SWIM_BREASTSTROKE ? 0.5f : 1.0f);
}

void CTaskSimpleSwim::UpdateAnims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // Entry phase: the tread anim must reach full blend before other strokes may start. Then
    // partial anims are faded out and the weapon effect is stopped.
    if (!treadReady) {
        CAnimBlendAssociation* tread = AnimClumpGetAssociation(clump, kAnimTread);
        if (!tread)
            tread = AnimClumpBlendAnimation(clump, 0, kAnimTread, 8.0f);
        if (tread && tread->blendAmount >= 1.0f) {
            treadReady = true;
            AnimClumpSetBlendDeltaAll(clump, kAnimPartial, -8.0f);
            ped->CurrentWeapon().StopEffect();
            if (ped->IsPlayerType() && state == SWIM_TREAD) {
                const CVec3 pos = ped->GetPosition();
                // A player more than 2 units below the surface starts under water: with the
                // surface at 10, a ped at 7.5 does and one at 8.5 treads. With no water found the
                // difference is zero.
                if (WaterHeightAt(pos.x, pos.y, pos.z, pos.z) - pos.z > 2.0f)
                    state = SWIM_UNDER_WATER;
            }
        }
    } else if (state == SWIM_TREAD && !AnimClumpGetAssociation(clump, kAnimTread)) {
        AnimClumpBlendAnimation(clump, 0, kAnimTread, 8.0f);
    }

    if (!blockReady) {
        const int32_t index = SwimBlockIndex();
        const CAnimBlock* block = CAnimLibrary::GetBlock(index);
        if (block && block->loaded) {
            CAnimLibrary::AddBlockRef(index);
            blockReady = true;
        } else if (index >= 0) {
            CResourceStreamer::RequestResource(index + kAnimBlockResourceBase, kKeepRequest);
        } else if (CAnimLibrary::TellIfClipMissing(kSwimGroup, kAnimBreast)) {
            // No swim block in the data at all: nothing is waited for, the strokes it lacks play nothing.
            blockReady = true;
        }
    }

    if (treadReady && blockReady) {
        // currentAnim remembers what was last started. Most cases start their anim when it differs
        // from the state and on later steps watch its progress.
        switch (state) {
        case SWIM_TREAD:
            if (currentAnim != kAnimTread) {
                BlendOut(clump, kAnimBreast, -1.0f);
                BlendOut(clump, kAnimCrawl, -1.0f);
                BlendOut(clump, kAnimDiveUnder, -4.0f);
                BlendOut(clump, kAnimUnder, -2.0f);
                BlendOut(clump, kAnimGlide, -2.0f);
                BlendOut(clump, kAnimJumpOut, -4.0f);
                BlendOut(clump, kAnimClimbJump, -4.0f);
                currentAnim = kAnimTread;
            }
            break;
        case SWIM_BREASTSTROKE:
        case SWIM_CRAWL: {
            const int32_t id = state == SWIM_BREASTSTROKE ? kAnimBreast : kAnimCrawl;
            CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id);
            // The stroke was started but is no longer on the clump, so the ped falls back to
            // treading. This also guarantees that the blendDelta read below has an association
            // when currentAnim matches.
            if (currentAnim == id && !a) {
                state = SWIM_TREAD;
                break;
            }
            if (currentAnim != id || a->blendDelta < 0.0f)
                a = AnimClumpBlendAnimation(clump, kSwimGroup, id, 2.0f);
            currentAnim = id;
            if (!a)
                break;
            if (ped->IsPlayerType() && ped->playerData) {
                a->speed = id == kAnimBreast ? ped->playerData->moveInputMagnitude : std::max(1.0f, sprintMultiplier);
            } else if (id == kAnimBreast) {
                if (speed > 0.0f && speed <= 1.0f)
                    a->speed = speed;
            } else if (speed > 1.0f) {
                // Speeds from 0 to 1 belong to the breaststroke, so the crawl plays at the part
                // above 1, capped at 1.5: a speed of 1.8 plays at 0.8.
                a->speed = std::min(speed - 1.0f, 1.5f);
            }
            break;
        }
        case SWIM_DIVE: {
            if (currentAnim != kAnimDiveUnder) {
                AnimClumpBlendAnimation(clump, kSwimGroup, kAnimDiveUnder, 8.0f);
                currentAnim = kAnimDiveUnder;
                diveSplashed = false;
                break;
            }
            const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, kAnimDiveUnder);
            if (!a)
                state = SWIM_TREAD;
            else if (a->currentTime >= SwimClipLength(a))
                state = SWIM_UNDER_WATER;
            break;
        }
        case SWIM_UNDER_WATER: {
            if (currentAnim != kAnimUnder && currentAnim != kAnimGlide) {
                // A negative rate is a marker, not a speed: -2 means the ped came from treading or
                // had no swim anim, -1 any other way in. UpdateVelocity leaves the pitch alone
                // while it lasts.
                pitchRate = currentAnim == kAnimTread || currentAnim == kNoAnim ? -2.0f : -1.0f;
                AnimClumpBlendAnimation(clump, kSwimGroup, kAnimUnder, 1000.0f);
                currentAnim = kAnimUnder;
                break;
            }
            CAnimBlendAssociation* under = AnimClumpGetAssociation(clump, kAnimUnder);
            if (pitchRate < 0.0f) {
                if (under && under->blendAmount >= 0.99f) {
                    // The starting pitch waits until the under-water anim covers the old one, so
                    // the sudden change of angle does not show. A ped that was treading heads up,
                    // one that dived heads down by 35 degrees. Zeroing the rate ends the marker.
                    pitch = pitchRate == -2.0f ? kMaxPitch : kDiveDownPitch;
                    pitchRate = 0.0f;
                }
                break;
            }
            if (sprintMultiplier >= 1.0f) {
                // Each stroke is restarted once its clip has played out, and takes its speed at
                // that moment, so a change in sprinting shows from the next stroke on.
                if (!under || under->blendDelta < 0.0f || under->currentTime >= SwimClipLength(under)) {
                    under = AnimClumpBlendAnimation(clump, kSwimGroup, kAnimUnder, 4.0f);
                    if (under) {
                        under->Start(0.0f);
                        under->speed = std::max(0.7f, sprintMultiplier);
                    }
                }
                currentAnim = kAnimUnder;
            } else {
                CAnimBlendAssociation* glide = AnimClumpGetAssociation(clump, kAnimGlide);
                if (!glide || glide->blendDelta < 0.0f)
                    AnimClumpBlendAnimation(clump, kSwimGroup, kAnimGlide, 4.0f);
                currentAnim = kAnimGlide;
            }
            break;
        }
        case SWIM_JUMP_OUT: {
            if (currentAnim != kAnimJumpOut && currentAnim != kAnimClimbJump) {
                AnimClumpBlendAnimation(clump, kSwimGroup, kAnimJumpOut, 8.0f);
                currentAnim = kAnimJumpOut;
                // Gives the upward kick once, so a heavier ped rises more slowly: a mass of 80
                // gets 0.1. UpdateVelocity returns early in this state, so the kick is not
                // overwritten.
                ped->moveSpeed.z = 8.0f / std::max(ped->m_mass, 0.001f);
                SetLedgeEntity(
                    CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, true));
                break;
            }
            const CAnimBlendAssociation* jump = AnimClumpGetAssociation(clump, kAnimJumpOut);
            CAnimBlendAssociation* climb = AnimClumpGetAssociation(clump, kAnimClimbJump);
            if (currentAnim == kAnimJumpOut) {
                if (!jump) {
                    // A quarter of the way into the jump the climb anim takes over. If either anim
                    // is gone, or the ped has sunk more than 0.5 below the surface again, it goes
                    // back to treading.
                    state = SWIM_TREAD;
                } else if (jump->currentTime >= 0.25f * SwimClipLength(jump)) {
                    if ((climb = AnimClumpBlendAnimation(clump, 0, kAnimClimbJump, 8.0f)))
                        climb->flags |= kAnimFadeAtEnd;
                    currentAnim = kAnimClimbJump;
                }
            } else if (!climb) {
                state = SWIM_TREAD;
            } else {
                const CVec3 pos = ped->GetPosition();
                if (WaterHeightAt(pos.x, pos.y, pos.z, pos.z) > pos.z + 0.5f)
                    state = SWIM_TREAD;
            }
            break;
        }
        default:
            break;
        }
    }

    if (ped->IsPlayerType() && ped->playerData &&
        (ped->playerData->moveInputMagnitude > 0.5f || state == SWIM_UNDER_WATER))
        CStatTracker::TrackMovementTask(state == SWIM_UNDER_WATER, state == SWIM_CRAWL);
}

void CTaskSimpleSwim::UpdateVelocity(CPedEntity* ped)
{
    const float step = CFrameClock::timeStep;
    const float s = std::max(step, 0.001f);
    SgClump* clump = ped->GetClump();
    const CPlacementMatrix& m = ped->GetFullMatrix();
    const float side = ped->rootMotion.x;
    const float forward = ped->rootMotion.y;
    // Root motion is a distance covered in this step, so dividing by the step gives a speed. The
    // lower bound on s prevents a division by zero.
    CVec3 v = (m.right * side + m.forward * forward) * (1.0f / s);
    float vz = ped->moveSpeed.z;
    float floatHeight = 0.0f;

    switch (state) {
    case SWIM_DIVE:
        if (const CAnimBlendAssociation* a = clump ? AnimClumpGetAssociation(clump, kAnimDiveUnder) : nullptr)
            vz = SwimClipLength(a) > 0.0f ? -0.1f * a->currentTime / SwimClipLength(a) : 0.0f;
        break;
    case SWIM_UNDER_WATER: {
        const CVec3 f = m.forward * (forward / s);
        const CVec3 r = m.right * (side / s);
        const float c = std::cos(pitch);
        v = CVec3(r.x + f.x * c, r.y + f.y * c, 0.0f);
        // The forward motion is split by pitch into a level and a vertical part, with a slight
        // lift added. At 0.1 forward and 35 degrees down, the result is about -0.057 + 0.0075, or
        // -0.05.
        vz = std::sin(pitch) * forward / s + 0.0075f;
        break;
    }
    case SWIM_JUMP_OUT: {
        const CAnimBlendAssociation* jump = clump ? AnimClumpGetAssociation(clump, kAnimJumpOut) : nullptr;
        const CAnimBlendAssociation* climb = clump ? AnimClumpGetAssociation(clump, kAnimClimbJump) : nullptr;
        if ((jump && jump->blendDelta >= 0.0f) || (climb && climb->blendDelta >= 0.0f))
            ped->ApplyMoveImpulse(CVec3(0.0f, 0.0f, ped->m_mass * 0.0024f * step));
        // Leaves moveSpeed to the impulse and the physics; the assignment at the end would replace
        // the jump with root motion.
        return;
    }
    default: {
        const float breast = BlendOf(clump, kAnimBreast);
        const float crawl = BlendOf(clump, kAnimCrawl);
        // How far the ped's position should sit below the surface: 0.55 treading, 0.4 in
        // breaststroke, 0.2 crawling. Weighting by blend makes the change gradual, so half
        // breaststroke and half tread gives 0.475.
        floatHeight = 0.4f * breast + 0.2f * crawl + 0.55f * std::max(0.0f, 1.0f - breast - crawl);
        break;
    }
    }

    CVec3 pos = ped->GetPosition();
    float w = 0.0f;
    // Sampled where the ped will be after this step, so that it meets a wave in time.
    const bool water = CWaterSurface::SampleHeight(pos.x + v.x * step, pos.y + v.y * step, pos.z, &w);
    if (water && state == SWIM_UNDER_WATER && pitchRate >= 0.0f) {
        const float h = pos.z;
        const bool nearSurface = w < h + 0.65f;
        auto decay = [this] {
            pitchRate *= 0.95f;
            if (pitchRate <= 0.001f)
                pitchRate = 0.0f;
        };
        // Within 0.65 units of the surface and steeper than 45 degrees upward, the swimmer breaks
        // through and treads water.
        if (nearSurface && pitch > kQuarterPi) {
            state = SWIM_TREAD;
            pitchRate = 0.0f;
        } else if (pitch < 0.0f) {
            // The steeper the ped points down, the deeper the leveling out begins: at 35 degrees
            // down the margin is 0.65 + 0.57, about 1.22 units. Below that the pull fades.
            if (w < h + 0.65f - std::sin(pitch))
                pitchRate = std::min(pitchRate + 0.002f * step, 0.05f);
            else
                decay();
            pitch += pitchRate * step;
        } else if (!nearSurface) {
            decay();
        } else {
            if (pitchRate > 0.025f)
                pitchRate *= 0.95f;
            else
                pitchRate = std::min(pitchRate + 0.002f * step, 0.025f);
            pitch += pitchRate * step;
            // As the nose comes up near the surface, the float depth goes from 0.2 at level to
            // about 0.46 at 45 degrees. Being above zero, it also switches on the buoyancy below.
            floatHeight = pitch / kQuarterPi * 0.75f * 0.35f + 0.2f;
        }
        pitch = SwimClamp(pitch, -kMaxPitch, kMaxPitch);
    }
    if (water && floatHeight > 0.0f) {
        // Aims for the float depth but limits both the speed and its change. With the surface at
        // 10, a depth of 0.55, the ped at 9.4 and a step of 1, the target is 0.05, and a resting
        // ped reaches 0.02 in this step.
        const float target = SwimClamp((w - floatHeight - pos.z) / s, -0.1f * step, 0.1f * step);
        vz = ApproachBy(vz, target, 0.02f * step);
    }
    if (pos.z < kLowestZ) {
        pos.z = kLowestZ;
        ped->SetPosition(pos);
        vz = std::max(vz, 0.0f);
    }
    ped->moveSpeed = CVec3(v.x, v.y, vz);
}

void CTaskSimpleSwim::UpdateEffects(CPedEntity* ped)
{
    const CVec3 pos = ped->GetPosition();
    const CPlacementMatrix& m = ped->GetFullMatrix();
    CVec3 point = pos + m.forward * 0.4f;
    // Surface effects sit at the water level where it is known for a player, else at a rough
    // height above the ped's position.
    point.z = ped->IsPlayerType() && ped->playerData ? ped->playerData->waterLevel : pos.z + 0.5f;
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);

    if (state == SWIM_TREAD) {
        if (!ripples && (ripples = gFxCore.CreateEffectByName("water_ripples", point, nullptr, false)))
            ripples->StartPlaying();
        if (ripples)
            ripples->SetLocalPosition(point);
    } else {
        DestroyRipples();
    }

    switch (state) {
    case SWIM_DIVE:
        if (!diveSplashed) {
            // Set before the distance test, so a dive that starts far from the camera does not
            // splash later on. UpdateAnims clears it when the next dive anim starts.
            diveSplashed = true;
            if ((point - CGameCamera::GetPosition()).LengthSquared() < 25.0f * 25.0f) {
                if (CFxEffectInstance* splash = gFxCore.CreateEffectByName("water_splash_big", point, nullptr, false))
                    splash->StartAndAutoDestroy();
                ped->soundEmitter.OnEvent(75, nullptr, 0, 0, 0, 0.0f, 1.0f);
            }
        }
        break;
    case SWIM_BREASTSTROKE:
    case SWIM_CRAWL:
        if (now - lastEffectTime >= kEffectIntervalMs) {
            lastEffectTime = now;
            float angle = DirectionAngleRadians(0.0f, 0.0f, m.forward.x, m.forward.y) * (180.0f / kPi);
            // Brings the angle into -180 up to but not including 180, so the half turn added at
            // the emitter gives 0 to 360.
            while (angle >= 180.0f)
                angle -= 360.0f;
            while (angle < -180.0f)
                angle += 360.0f;
            if (CFxEffectInstance* wake = CFxSystem::PreCreated(CFxSystem::FX_WAKE))
                wake->EmitParticle(point, CVec3(0.0f, 0.0f, 0.0f),
                                   CFxParticleParams(1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 0.0f, 0.5f), 0, 0.0f,
                                   angle + 180.0f, 1.2f, 0.6f);
        }
        ped->soundEmitter.OnEvent(76, nullptr, 0, 0, 0, 0.0f, 1.0f);
        if (state == SWIM_CRAWL) {
            for (const int32_t bone : kSplashBones) {
                CVec3 at(0.0f, 0.0f, 0.0f);
                ped->BoneWorldPosition(at, bone, false);
                // Splashes appear just for bones that are within 0.05 of the ped's own height at
                // this moment, so they follow the strokes.
                if (std::fabs(at.z - pos.z) >= 0.05f)
                    continue;
                if (CFxEffectInstance* splash = gFxCore.CreateEffectByName("water_swim", at, nullptr, false))
                    splash->StartAndAutoDestroy();
                ped->soundEmitter.OnEvent(74, nullptr, 0, 0, 0, 0.0f, 1.0f);
            }
        }
        break;
    case SWIM_UNDER_WATER:
        if (now - lastEffectTime >= kEffectIntervalMs) {
            lastEffectTime = now;
            float chance = 5.0f;
            if (ped->IsPlayerType() && ped->playerData) {
                const float maxBreath = CStatTracker::GetAbilityModifier(8);
                const float fraction = maxBreath > 0.0f ? ped->playerData->statValue8 / maxBreath : 1.0f;
                // The chance, in percent, grows as breath runs out: 0 with full breath, about 17
                // at half and 33 when empty. Peds without player data keep the flat 5.
                chance = (100.0f - fraction * 100.0f) / 3.0f;
            }
            if (GameRandomUnit() * 100.0f < chance) {
                CVec3 head(0.0f, 0.0f, 0.0f);
                ped->BoneWorldPosition(head, kHeadBone, false);
                if (CFxEffectInstance* bubble = CFxSystem::PreCreated(CFxSystem::FX_BUBBLE))
                    bubble->EmitParticle(head, CVec3(0.0f, 0.0f, 0.0f),
                                         CFxParticleParams(1.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.0f, 0.5f), 0, 0.0f, -1.0f,
                                         1.2f, 0.6f);
            }
        }
        break;
    default:
        break;
    }
}

void CTaskSimpleSwim::ApplyBodyTilt(CPedEntity* ped)
{
    ped->bodyPose.SetTorsoAngles(ped->bodyPartFrames[1], bendSide, bendForward, true);
    CPlacementMatrix& m = ped->GetFullMatrix();
    const CVec3 forward = m.forward;
    // Roll comes first, so that the pitch then turns about the side axis already rolled. Both
    // turns add to the matrix as it stands, so a second call on the same matrix would tilt the
    // body twice.
    TurnAbout(m, forward, roll);
    const CVec3 right = m.right;
    TurnAbout(m, right, pitch);
    ped->SyncRenderFrame();
}

bool CTaskSimpleSwim::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // An immediate request is granted without looking at the event. The huge blend rates swap the
    // swim anim for the idle stance practically at once, so no half-faded stroke remains.
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (SgClump* clump = ped->GetClump()) {
            AnimClumpBlendAnimation(clump, ped->animGroup, 3, 1000.0f);
            if (currentAnim != kNoAnim)
                BlendOut(clump, currentAnim, -1000.0f);
        }
        ped->RequestMoveState(1);
        ped->RevertTurnSpeed();
        DestroyRipples();
        return true;
    }
    if (!event)
        return false;
    // Other requests need an event of priority 71 or more, or a hurt event that has a source and
    // really cost health or armour. A refusal leaves the ripples running, since the swim goes on.
    bool agree = event->PriorityLevel() >= 71;
    if (!agree && event->TypeId() == 9) {
        const auto* hurt = static_cast<const CEventHurt*>(event);
        agree = hurt->source && (hurt->result.healthLost > 0.0f || hurt->result.armourLost > 0.0f);
    }
    if (agree)
        DestroyRipples();
    return agree;
}
