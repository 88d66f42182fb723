// The bicycle: pedalling, the sprint push, the bunny hop, the pedal animations that drive the crank and the sway
// of a pedalling rider.
#include "Code/vehicles/BicycleEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HelpWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"

namespace {

// Runs the pedal bicycle on top of the motorbike class. ProcessDriverControl turns input into
// pedalRate; above 5, PedalPush adds a forward impulse, and ChooseSeatAnims uses the same number
// to pick the cruise or sprint clip. The time of that clip sets crankAngle, which PrepareDraw
// applies to the crank and, reversed, to the pedals. ProcessBunnyHop builds hopCharge while the
// button is held, and the end of the hop clip calls OnHopAnimEnd, which lifts the bicycle and
// starts pedalTimer. That timer is shared by all bicycles and keeps ProcessBunnyHop from running
// until it is back at zero.
constexpr int32_t kCheatSuperHop = 57;
// On a bicycle the player is not riding, this vehicle flag strengthens the push by a quarter and
// makes pedalRate fall at the faster rate.
constexpr uint64_t kFlagPedalHarder = 1ull << 57;
constexpr int32_t kHelpActionHop = 32;
constexpr int32_t kSlowModel = 510;
constexpr uint8_t kRiderSprinting = 1u << 5;
constexpr int32_t kDriveByAnims[3] = {202, 203, 204};

// Null stands for a missing ped or clump as well, so callers have one pointer to test.
CAnimBlendAssociation* Anim(CPedEntity* ped, int32_t id)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    return clump ? AnimClumpGetAssociation(clump, id) : nullptr;
}

bool Plays(CPedEntity* ped, int32_t id, float above)
{
    const CAnimBlendAssociation* a = Anim(ped, id);
    return a && a->blendAmount > above;
}

// Zero stands for a missing association or clip. Callers test for a length above zero before they
// divide by it.
float ClipLength(const CAnimBlendAssociation* a) { return a && a->clip ? a->clip->length : 0.0f; }

// A pose's blend fades out and the association goes once faded.
void FadeOut(CAnimBlendAssociation* a)
{
    if (!a)
        return;
    a->blendDelta = -8.0f;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

bool DriveByPlays(CPedEntity* ped, float above)
{
    for (int32_t id : kDriveByAnims)
        if (Plays(ped, id, above))
            return true;
    return false;
}

// A frame's position in the model: its own position carried through its parents.
CVec3 ModelPosition(const SgFrame* frame)
{
    // Starting from the origin, the first round yields the frame's own offset and each further
    // round carries it through one parent. The root's matrix is left out, so the result is
    // relative to the root: an offset of y 0.5 under an unrotated parent at y 0.1 gives 0.6.
    CVec3 p(0.0f, 0.0f, 0.0f);
    for (const SgFrame* f = frame; f; f = SgFrameGetParent(f)) {
        const SgMatrix* m = SgFrameGetMatrix(const_cast<SgFrame*>(f));
        if (!SgFrameGetParent(f))
            break;
        p = CVec3(m->right.x * p.x + m->up.x * p.y + m->at.x * p.z + m->pos.x,
                  m->right.y * p.x + m->up.y * p.y + m->at.y * p.z + m->pos.y,
                  m->right.z * p.x + m->up.z * p.y + m->at.z * p.z + m->pos.z);
    }
    return p;
}

} // namespace

CBicycleEntity::CBicycleEntity(int32_t modelIndex, uint8_t creationSource) : CMotorbikeEntity(modelIndex, creationSource)
{
    vehicleKind = 10;
    const int32_t group = RiderGroupOfModel(modelIndex);
    // Only groups 7 to 9 are accepted; a model with another group rides with group 7.
    riderState.animGroup = group >= 7 && group <= 9 ? group : 7;
    gripHands[0] = gripHands[1] = 0;
    if (partFrames[4] && partFrames[5]) {
        const float front = ModelPosition(partFrames[4]).y;
        const float rear = ModelPosition(partFrames[5]).y;
        wheelBase = front - rear;
        // The share is the distance from the model's origin to the front wheel as a part of the
        // wheel base. Front at 0.6 and rear at -0.5 give a base of 1.1 and a share of about 0.55.
        // PrepareDraw uses it to weigh the travel of the two wheels.
        frontWheelShare = wheelBase != 0.0f ? front / wheelBase : 0.0f;
    }
}

void CBicycleEntity::ControlStep()
{
    CMotorbikeEntity::ControlStep();
    if (m_flags & ENTITY_FLAG_BIT6)   // deferred to the second pass
        return;
    const float dt = CFrameClock::timeStep;
    // With a timeStep of 1 a full timer of 0.5 loses 0.02 and lasts 25 such steps. The clamp makes
    // it end at exactly zero, which ProcessDriverControl relies on when it compares with 0.0f.
    pedalTimer = std::clamp(pedalTimer - dt / 50.0f, 0.0f, kPedalTimerMax);
    if (GetStatus() != VEHICLE_STATUS_PLAYER || !driver)
        return;
    const bool slow = m_modelIndex == kSlowModel;
    const CAnimBlendAssociation* sprint = Anim(driver, kAnimSprint);
    // The quarter turn added to the phase makes this a cosine: at full blend the wobble is 0.3
    // when the clip starts, -0.3 halfway through and 0.3 again at its end. The return keeps the
    // cruise sway and the decay below from acting on top of it.
    if (sprint && sprint->blendAmount > 0.01f && ClipLength(sprint) > 0.0f) {
        pedalWobble = sprint->blendAmount * (slow ? 0.087f : 0.3f) *
                      std::sin(kPi / 2.0f + sprint->currentTime * kTwoPi / ClipLength(sprint));
        return;
    }
    const CAnimBlendAssociation* cruise = Anim(driver, kAnimCruise);
    // The cruise sway is added to the lean itself rather than kept apart. It is strongest a
    // quarter of the way through the clip and reverses in the second half.
    if (cruise && cruise->blendAmount > 0.01f && ClipLength(cruise) > 0.0f)
        riderState.leanAngle += (slow ? 0.02f : 0.07f) * cruise->blendAmount *
                                std::sin(cruise->currentTime * kTwoPi / ClipLength(cruise));
    // What a sprint left behind shrinks by 5% a step, to about half after 14 steps.
    pedalWobble *= 0.95f;
}

int32_t CBicycleEntity::ProcessDriverControl(uint32_t* stepFlags)
{
    // Cleared on every run; the hop, the leaning poses and ChooseSeatAnims set it again where it
    // applies.
    freewheeling = 0;
    const uint8_t status = GetStatus();
    if (status >= 10)
        return 1;
    const float dt = CFrameClock::timeStep;
    switch (status) {
    case VEHICLE_STATUS_PLAYER: {
        // A driver who is not a player skips the input but still reaches the code after the
        // switch, with pedalRate as it was.
        if (!driver || !driver->IsPlayerType())
            break;
        hornRequest = 0;
        *stepFlags |= kStepRidden;
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kBeingLifted);
        ProcessPlayerControls(driver->pedType);
        // The pitch push of a pedalled bike.
        const float p = riderState.pitchInput;
        // The push grows with speed only up to 0.1, and a standing bicycle cannot be pitched this
        // way.
        const float s = std::min(moveSpeed.Length(), 0.1f);
        const float* b = bikeHandling ? bikeHandling->values : nullptr;
        float push = 0.0f;
        // Negative input raises the nose, because the impulse below is applied ahead of the centre
        // of mass with its sign reversed. The gas pedal scales this case only: without gas the
        // push is half as strong as with full gas, or 0.3 of it for model 468.
        if (b && p < 0.0f) {
            const float gas = m_modelIndex == 468 ? gasPedal * 0.7f + 0.3f : gasPedal * 0.5f + 0.5f;
            push = p * m_turnMass * b[4 - 1] * s * gas;
        } else if (b) {
            push = p * m_turnMass * b[2 - 1] * s;
        }
        const CPlacementMatrix& m = GetFullMatrix();
        if (push != 0.0f)
            ApplyImpulseAtPoint(m.up * (-dt * push), m.forward + MultiplyDirection(m, m_centreOfMass));
        PruneTrackedPointers();
        ProcessDriverWeapon();
        ApplySurfaceDrag(stepFlags);

        // 1. Turning in the air.
        CControlPad* pad = driver->GetControlPad();
        // A compression of exactly 1 means that the wheel touches nothing, so this holds only when
        // the whole bicycle is airborne.
        bool allFree = true;
        for (float c : wheelCompression)
            allFree = allFree && c == 1.0f;
        if (pad && allFree) {
            const float steer = static_cast<float>(pad->GetVehicleSteerX());
            const float w = CVec3::Dot(turnSpeed, m.up);
            // Negative steer raises w and positive steer lowers it. Each direction stops adding
            // once the turn has reached 0.04 its own way, while steering against the present turn
            // still works.
            if ((w < 0.04f && steer < 0.0f) || (w > -0.04f && steer > 0.0f))
                ApplyImpulseAtPoint(m.right * (m_turnMass * dt * steer / 128.0f * 0.002f), m.forward);
        }
        // 2, 3. The hop; a tiny steering angle is none.
        if (pedalTimer == 0.0f)
            ProcessBunnyHop();
        // The exact zero matters: the accelerate branch below compares steerAngle with 0.0f, and a
        // tiny remainder would keep it from being taken.
        if (std::fabs(steerAngle) < 0.0001f)
            steerAngle = 0.0f;
        // 4. Sprinting and pedalling.
        auto* player = dynamic_cast<CPlayerPedEntity*>(driver);
        const int32_t accelerate = pad ? pad->GetAccelerateValue() : 0;
        if (player && (player->GetSprintMultiplier(1) > 1.2f ||
                       (player->GetSprintEnergyFactor(1) > 1.0f && Plays(driver, kAnimSprint, 0.5f)))) {
            bikeFlags |= kRiderSprinting;
            // The rate is the energy itself, so the push and the sprint clip come only while
            // firstAbility is above 5.
            pedalRate = player->playerData ? player->playerData->firstAbility : 0.0f;
        } else if (accelerate != 0 && steerAngle == 0.0f) {
            bikeFlags |= kRiderSprinting;
            // Just above 5, because the tests for sprinting are strict comparisons with 5.
            pedalRate = 5.0001f;
        } else {
            // The amount passed is 1 with the accelerator untouched and falls to 0.5 when it is
            // fully pressed at 255.
            if (player)
                player->UseStamina(false, std::max(1.0f - static_cast<float>(accelerate) / 255.0f * 0.5f, 0.5f));
            // The energy and stamina as the sprint test and the recovery left them.
            const float energy = player && player->playerData ? player->playerData->firstAbility : 0.0f;
            const float stamina = player && player->playerData ? player->playerData->statValue7 : 0.0f;
            if (energy > 0.0f) {
                // 4.9 stays below the sprint threshold: the cruise clip may play, but PedalPush
                // adds nothing. With neither pedal in use the gas is set to full, so the bicycle
                // keeps rolling while energy is left.
                pedalRate = 4.9f;
                if (gasPedal == 0.0f && brakePedal == 0.0f)
                    gasPedal = 1.0f;
            } else if (stamina < 0.0f) {
                // With stamina below zero the rate drops by 0.4 a step, so 4.9 is used up in 13
                // steps unless IsAccelerateReleased puts it back.
                pedalRate = pad && pad->IsAccelerateReleased() ? 4.9f : std::max(pedalRate - 0.4f, 0.0f);
            } else {
                pedalRate = 0.0f;
            }
        }
        // 5. The cycling statistics, and the explosive charge.
        CStatTracker::TrackCycling((bikeFlags & kRiderSprinting) != 0, this);
        // The low three bits of bombState select the charge, and only values 1 and 2 are armed
        // here. The button is read from player 0's pad, whoever is riding.
        const uint8_t charge = bombState & 7u;
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        if ((charge == 1 || charge == 2) && pad0 && pad0->IsVehicleBombPressed())
            ArmBomb();
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kHighWheelie);
        break;
    }
    case VEHICLE_STATUS_TRAFFIC:
        CMotorbikeEntity::ProcessDriverControl(stepFlags);
        // ChooseSeatAnims therefore tests for the traffic status itself, or a traffic rider
        // without gas would not pedal. The return also skips the pedal push.
        pedalRate = 0.0f;
        return 1;
    case VEHICLE_STATUS_PHYSICS:
        CMotorbikeEntity::ProcessDriverControl(stepFlags);
        if (pedalRate > 0.0f) {
            // A rate of 5.5 falls to 5 in 25 units of timeStep; below that it falls half as fast
            // unless the flag is set.
            const float fall = pedalRate > 5.0f || HasVehicleFlag(kFlagPedalHarder) ? 0.02f : 0.01f;
            pedalRate = std::max(pedalRate - fall * dt, 0.0f);
        }
        break;
    case VEHICLE_STATUS_ABANDONED:
    case VEHICLE_STATUS_WRECKED:
    case VEHICLE_STATUS_PLAYER_REMOTE_HOME:
        CMotorbikeEntity::ProcessDriverControl(stepFlags);
        pedalRate = 0.0f;
        break;
    default:
        return CMotorbikeEntity::ProcessDriverControl(stepFlags);
    }

    if (!driver)
        return 1;
    bool anyTouching = false;
    for (float c : wheelCompression)
        anyTouching = anyTouching || c < 1.0f;
    const CAnimBlendAssociation* back = Anim(driver, 199);
    // True when animation 199 or 198 shows above 0.5, except that 199 at exactly 0.5 gives false
    // whatever 198 does.
    const bool leaning = (back && back->blendAmount > 0.5f) || (!(back && back->blendAmount >= 0.5f) &&
                                                               Plays(driver, 198, 0.5f));
    // A leaning or shooting rider does not pedal: the gas is cut and the return comes before
    // PedalPush.
    if (leaning || DriveByPlays(driver, 0.5f)) {
        gasPedal = 0.0f;
        if (!HasVehicleFlag(VehicleFlag::handbrake) && anyTouching)
            freewheeling = 1;
        return 1;
    }
    PedalPush();
    return 1;
}

void CBicycleEntity::PedalPush()
{
    // Compressions 2 and 3 belong to the rear, so the push needs a rear wheel on the ground. A
    // bicycle in the air or on its front wheel gets none.
    if (!(pedalRate > 5.0f) || !(wheelCompression[2] < 1.0f || wheelCompression[3] < 1.0f) || !handling)
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    const float top = handling->transmission.topSpeed;
    // The push weakens with forward speed: 2.4 at a standstill is capped to 2, top speed gives
    // 0.9, and at 1.6 times top speed nothing is left. A top speed of zero gives no push instead
    // of a division by zero.
    float q = top > 0.0f ? 2.4f - 1.5f * CVec3::Dot(moveSpeed, m.forward) / top : 0.0f;
    q = std::clamp(q, 0.0f, 2.0f);
    if (GetStatus() != VEHICLE_STATUS_PLAYER) {
        if (HasVehicleFlag(kFlagPedalHarder))
            q *= 1.25f;
    } else {
        q *= CStatTracker::GetAbilityModifier(5);
    }
    // Scaling by m_mass makes the gain in speed the same for a light and a heavy bicycle: a q of 2
    // adds 0.004 per unit of timeStep.
    ApplyMoveImpulse(m.forward * (m_mass * 0.008f * q * 0.25f * CFrameClock::timeStep));
}

void CBicycleEntity::ProcessBunnyHop()
{
    SgClump* clump = driver ? driver->GetClump() : nullptr;
    CControlPad* pad = driver && driver->IsPlayerType() ? driver->GetControlPad() : nullptr;
    if (!clump)
        return;
    CAnimBlendAssociation* hop = AnimClumpGetAssociation(clump, kAnimBunnyHop);
    const float dt = CFrameClock::timeStep;
    // Without a player at the controls nothing could release a charge, so the crouch pose is faded
    // out.
    if (GetStatus() != VEHICLE_STATUS_PLAYER || !pad) {
        FadeOut(hop);
        return;
    }
    const bool held = pad->IsBunnyHopDown();
    const bool tapped = pad->IsBunnyHopTapped();
    if (hopCharge == 0.0f && held) {
        // Adding the step at once lifts hopCharge above zero, so the branch below already runs in
        // this call.
        hopCharge += dt;
        hop = AnimClumpBlendAnimation(clump, riderState.animGroup, kAnimBunnyHop, 8.0f);
    }
    if (tapped || hopCharge > 0.0f) {
        CHelpWidget::NotifyAction(kHelpActionHop);
        if (pad->disableFlags) {
            hopCharge = 0.0f;
            FadeOut(hop);
        } else if (tapped) {
            hop = AnimClumpBlendAnimation(clump, riderState.animGroup, kAnimBunnyHop, 8.0f);
            // A tap counts as a full charge and skips the crouch, which takes up the first 0.2 of
            // the clip.
            hopCharge = kHopChargeMax;
            if (hop)
                hop->SetCurrentTime(0.2f);
        } else if (hop) {
            const bool playing = (hop->flags & ANIM_ASSOC_PLAYING) != 0;
            // While the clip is not playing, its time is set by hand from the charge: 12.5 out of
            // 25 shows the pose at 0.1, a full charge the one at 0.2. Once it plays, holding the
            // button changes nothing more.
            if (held && !playing) {
                hopCharge = std::min(hopCharge + dt, kHopChargeMax);
                hop->SetCurrentTime(hopCharge * 0.2f / kHopChargeMax);
            } else if (!held && !playing) {
                float t = hop->currentTime;
                // A release before the full crouch skips part of the jump, and the less charge
                // there is, the more is skipped. In a clip of length 1, a release at 0.1 moves to
                // 0.6 and one at 0 to the very end.
                if (t < 0.2f)
                    t = (0.2f - t) / 0.2f * (ClipLength(hop) - 0.2f) + 0.2f;
                hop->SetCurrentTime(t);
                hop->flags |= ANIM_ASSOC_PLAYING;
                hop->speed = 1.5f;
                // The callback receives this bicycle's address, so the bicycle must still exist
                // when the clip ends.
                hop->SetFinishCallback(HopAnimEndCallback, this);
            }
        }
    } else {
        FadeOut(hop);
    }
    hop = AnimClumpGetAssociation(clump, kAnimBunnyHop);
    // While the hop pose dominates, the rider cannot drive: the gas and the stored sprint energy
    // are cleared before ProcessDriverControl goes on to read them.
    if (hop && hop->blendAmount > 0.5f) {
        gasPedal = 0.0f;
        if (auto* player = dynamic_cast<CPlayerPedEntity*>(driver))
            if (player->playerData)
                player->playerData->firstAbility = 0.0f;
        bool anyTouching = false;
        for (float c : wheelCompression)
            anyTouching = anyTouching || c < 1.0f;
        if (!HasVehicleFlag(VehicleFlag::handbrake) && anyTouching)
            freewheeling = 1;
    }
}

void CBicycleEntity::HopAnimEndCallback(CAnimBlendAssociation*, void* bicycle)
{
    if (bicycle)
        static_cast<CBicycleEntity*>(bicycle)->OnHopAnimEnd();
}

void CBicycleEntity::OnHopAnimEnd()
{
    // One recent contact at each end is enough. If an end has none, there is no lift and
    // pedalTimer is not started.
    const bool front = wheelContactTimer[0] != 0.0f || wheelContactTimer[1] != 0.0f;
    const bool rear = wheelContactTimer[2] != 0.0f || wheelContactTimer[3] != 0.0f;
    if (!front || !rear)
        return;
    // A charge of 12.5 gives 1.5 and a full 25 gives 2, which is also the cap.
    float b = std::min(1.0f + hopCharge / kHopChargeMax, 2.0f);
    if (GetStatus() == VEHICLE_STATUS_PLAYER)
        b *= CStatTracker::GetAbilityModifier(6);
    if (CCheatCodes::flags[kCheatSuperHop])
        b *= 5.0f;
    const CPlacementMatrix& m = GetFullMatrix();
    ApplyMoveImpulse(m.up * (m_mass * b * 0.06f));
    // The second impulse acts ahead of the centre and tips the nose up as the bicycle rises.
    ApplyImpulseAtPoint(m.up * (b * 0.01f * m_turnMass), m.forward);
    pedalTimer = kPedalTimerMax;
}

void CBicycleEntity::ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim)
{
    if (!ped || ((m_flags & (1ull << 17)) && !ped->IsPlayerType()))
        return;
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    const float dt = CFrameClock::timeStep;
    gripHands[0] = gripHands[1] = 1;
    CAnimBlendAssociation* hop = AnimClumpGetAssociation(clump, kAnimBunnyHop);
    if (hop) {
        // The crank moves towards a quarter turn. The mix starts from the last result each time,
        // so even a half-blended hop brings it close after a few calls.
        crankAngle = hop->blendAmount * kPi / 2.0f + (1.0f - hop->blendAmount) * crankAngle;
    } else {
        const float limit = pedalRate > 5.0f ? 0.7f : 0.4f;
        const float f = CVec3::Dot(moveSpeed, GetFullMatrix().forward);
        const bool driveBy = DriveByPlays(ped, 0.0f);
        // Pedalling needs some forward speed and a fairly upright bicycle; a sprint allows 0.7 of
        // lean and pitch input, anything slower 0.4.
        const bool canPedal = std::fabs(riderState.leanAngle) < limit && !driveBy && f > 0.01f &&
                              riderState.pitchInput < limit;
        CAnimBlendAssociation* cruise = AnimClumpGetAssociation(clump, kAnimCruise);
        CAnimBlendAssociation* sprint = AnimClumpGetAssociation(clump, kAnimSprint);
        if (canPedal) {
            float t, cap;
            if (m_modelIndex == kSlowModel) {
                const float top = handling ? handling->transmission.topSpeed : 0.0f;
                const float d = top * static_cast<float>(gear) - 0.25f;
                // With a top speed of 0.75 in gear 1 the divisor is 0.5, so a forward speed of 0.2
                // gives 2, the cap. Gear 0 and a zero divisor give 0.
                t = gear == 0 || d == 0.0f ? 0.0f : f * 5.0f / d;
                cap = 2.0f;
            } else {
                t = 3.0f * f;
                cap = 2.5f;
            }
            // Taken before the blends below, which may create a clip; afterwards a fresh start
            // could not be told from a running one.
            const bool hadPedal = cruise || sprint;
            CAnimBlendAssociation* pedal = nullptr;
            if (pedalRate > 5.0f && t < cap) {
                sprint = AnimClumpBlendAnimation(clump, riderState.animGroup, kAnimSprint, 4.0f);
                if (sprint)
                    sprint->flags |= ANIM_ASSOC_PLAYING;
                // While a cruise clip still exists it keeps the lead, here for the speed and below
                // for the crank angle.
                pedal = cruise ? cruise : sprint;
            } else if (pedalRate > 0.0f || gasPedal != 0.0f || GetStatus() == VEHICLE_STATUS_TRAFFIC) {
                cruise = AnimClumpBlendAnimation(clump, riderState.animGroup, kAnimCruise, 4.0f);
                pedal = cruise;
            } else if (cruise) {
                // No effort is being made, so the feet stop where they are in the clip while the
                // wheels roll on.
                cruise->speed = 0.0f;
                if (!HasVehicleFlag(VehicleFlag::handbrake) && wheelsOnGround > 0)
                    freewheeling = 1;
            }
            if (pedal) {
                pedal->flags |= ANIM_ASSOC_PLAYING;
                pedal->speed = std::min(t, cap);
                if (!hadPedal && ClipLength(pedal) > 0.0f) {
                    float angle = crankAngle;
                    if (Plays(ped, 196, 0.5f))
                        angle = kPi;
                    else if (Plays(ped, 197, 0.5f))
                        angle = 0.0f;
                    else if (Plays(ped, 199, 0.5f))
                        angle = kPi / 2.0f;
                    // The inverse of the crank formula below, so that the clip starts where the
                    // feet already are. A quarter turn gives -0.25, wrapped to 0.75; the clip
                    // starts at three quarters and yields -1.5 pi, the same crank position.
                    float u = std::fmod(-angle / kTwoPi, 1.0f);
                    if (u < 0.0f)
                        u += 1.0f;
                    pedal->SetCurrentTime(ClipLength(pedal) * u);
                }
            }
            const CAnimBlendAssociation* shown = cruise ? cruise : sprint;
            if (shown && ClipLength(shown) > 0.0f)
                crankAngle = -shown->currentTime * kTwoPi / ClipLength(shown);
            else
                crankAngle *= std::pow(0.97f, dt);
            for (float* v : {&riderState.leanAnimBlend, &riderState.pitchAnimBlend})
                if (std::fabs(*v) > 0.05f)
                    *v *= 0.95f;
        } else {
            // The motorbike's seat animations take over only when both pedal clips are gone. Until
            // then these fade and the lean and pitch blends shrink with them.
            if (cruise || sprint) {
                FadeOut(cruise);
                FadeOut(sprint);
                riderState.leanAnimBlend *= 0.95f;
                riderState.pitchAnimBlend *= 0.95f;
            } else {
                CMotorbikeEntity::ChooseSeatAnims(ped, forceDriveAnim);
                gripHands[0] = gripHands[1] = 1;
            }
            const CAnimBlendAssociation* shown = cruise ? cruise : sprint;
            float target = shown && ClipLength(shown) > 0.0f ? -shown->currentTime * kTwoPi / ClipLength(shown)
                                                             : 0.0f;
            if (!shown)
                target = crankAngle;
            const CAnimBlendAssociation* left = Anim(ped, 196);
            const CAnimBlendAssociation* right = Anim(ped, 197);
            const CAnimBlendAssociation* forward = Anim(ped, 199);
            crankAngle = target;
            // The first pose above 0.1 in this order wins and pulls the crank to its own angle:
            // half a turn for 196, zero for 197, a quarter turn for 199. ChooseSeatAnims uses the
            // same angles when it starts a pedal clip.
            if (left && left->blendAmount > 0.1f) {
                crankAngle = left->blendAmount * kPi + (1.0f - left->blendAmount) * crankAngle;
                freewheeling = 1;
            } else if (right && right->blendAmount > 0.1f) {
                crankAngle = (1.0f - right->blendAmount) * crankAngle;
                freewheeling = 1;
            } else if (forward && forward->blendAmount > 0.1f) {
                crankAngle = forward->blendAmount * kPi / 2.0f + (1.0f - forward->blendAmount) * crankAngle;
            } else if (!shown) {
                crankAngle *= std::pow(0.97f, dt);
            }
            // One hand lets go of the handlebars for the shooting.
            if (driveBy) {
                gripHands[1] = 0;
                freewheeling = 1;
            }
        }
    }
    // The opposite turn about the same axis keeps a pedal that is carried by the crank level.
    pedalAngle[0] = pedalAngle[1] = -crankAngle;
}

void CBicycleEntity::PrepareDraw()
{
    // The shared posing goes first, so that the bicycle's own poses below are the ones that
    // remain.
    PrepareWheelsForDraw(true);
    PoseParts(true);
    const CVec3 axisX(1.0f, 0.0f, 0.0f), axisY(0.0f, 1.0f, 0.0f);
    const CVec3* rest = partRestPositions;
    // The chassis pitches with the difference of the wheels' travel over the wheel base, leans with the rider and
    // the pedalling sway, and rises by the travel at its own place between the wheels.
    if (SgFrame* chassis = partFrames[kPartChassis]) {
        const float front = wheelHubHeight[0] - wheelPartHeight[0];
        const float rear = wheelHubHeight[1] - wheelPartHeight[1];
        const float lean = riderState.leanAngle;
        const CCollisionShape* shape = GetCollisionShape();
        const float low = shape ? shape->box.min.z : 0.0f;
        CVec3 at = rest[kPartChassis];
        // The weights are crosswise because the share measures the distance from the front wheel:
        // the larger it is, the nearer the origin lies to the rear. The last term lowers the
        // chassis in a lean: a box bottom of -0.5 and a lean of 0.5 take off about 0.055.
        at.z += frontWheelShare * rear + (1.0f - frontWheelShare) * front + 0.9f * low * (1.0f - std::cos(lean));
        PosePart(chassis, at, axisX, std::atan2(front - rear, wheelBase) - 0.05f * std::fabs(lean), &axisY,
                 lean + pedalWobble);
    }
    // The crank and the pedals turn with the rider's feet.
    PosePart(partFrames[kPartChainset], rest[kPartChainset], axisX, crankAngle);
    PosePart(partFrames[kPartPedalRight], rest[kPartPedalRight], axisX, pedalAngle[0]);
    PosePart(partFrames[kPartPedalLeft], rest[kPartPedalLeft], axisX, pedalAngle[1]);
}
