// The motorbike's control step: balance, rest, suspension on four probe lines, tyre forces, steering, lean, fire,
// pad vibration and the player's wheelies and stoppies.
#include <algorithm>
#include <cmath>

#include "Code/Core/WorldGrid.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/FxCore.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kTwentyDegrees = 0.34906587f;
constexpr float kFifteenDegrees = 0.2617994f;
constexpr float kTwentyFiveDegrees = 0.43633232f;
// Stands for the tyre in surface look-ups: tyreGrip writes it into the contact as surfaceA, and
// the steering limit of step 11.18 passes it to GetAdhesionOf.
constexpr uint8_t kTyreSurface = 60;
constexpr int32_t kCheatBoostedCars = 35;
constexpr uint64_t kFlagNoRoadWork = 1ull << 13;
constexpr uint64_t kStepWheelHeights = 1ull << 24;
constexpr uint64_t kFlagEngineSound = 1ull << 29;
constexpr uint64_t kFlagOnEntity = 1ull << 33;
constexpr uint32_t kModelKeepBiases = 1u << 3;
constexpr uint32_t kModelRearFirst = 1u << 23;
constexpr uint8_t kStandOrLifted = CMotorbikeEntity::kOnStand | CMotorbikeEntity::kBeingLifted;

// A zero vector comes back unchanged instead of dividing by zero, so a cross product of two
// parallel axes gives a zero axis and the forces built on it vanish.
CVec3 Unit(const CVec3& v)
{
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : v;
}

// n counts from 1, so BikeValue(h, 11) reads values[10]. Without a bike record the result is 0,
// which turns the terms multiplied by it off.
float BikeValue(const CBikeHandling* h, int32_t n) { return h ? h->values[n - 1] : 0.0f; }

// The type test has to come before the static_cast. Null means no vehicle model, and callers must
// supply their own fallback, such as a wheel size of 1.
const CVehicleModelDef* StepModelOf(const CWorldEntity* e)
{
    CModelDef* def = CModelDefStore::Get(e->m_modelIndex);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

// The blend of a rider animation when it plays, else null.
const CAnimBlendAssociation* RiderAnim(CPedEntity* rider, int32_t animId)
{
    SgClump* clump = rider ? rider->GetClump() : nullptr;
    return clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
}

} // namespace

// The order matters: driver input fills stepFlags, the rest test decides whether ProcessWheels
// runs, and step 26 then saves and resets the compressions that the wheels used. The final balance
// comes last because it reads the contact timers and groundNormal that ProcessWheels has just
// renewed. Two early returns skip the remainder: traffic status, and waiting for the entity
// underfoot.
void CMotorbikeEntity::ControlStep()
{
    const float dt = CFrameClock::timeStep;

    // 1. Prepare.
    soundEmitter.Update();
    leanApplied = 0;
    burnout = 0;
    bikeFlags = static_cast<uint8_t>(bikeFlags & ~kRiderTucked);
    vehicleFlags &= ~(kFlagNoRoadWork | kFlagOnEntity);
    UpdateHornTimer();
    UpdateIgnitionBomb();
    UpdateFade();

    // 2. Frames since a player got on.
    const bool playerRider =
        driver && (driver->IsPlayerType() || (passengers[0] && passengers[0]->IsPlayerType()));
    // The count stops at 2 and falls straight back to 0 as soon as neither the driver nor the
    // first passenger is a player.
    if (!playerRider)
        playerRiderFrames = 0;
    else if (playerRiderFrames < 2)
        ++playerRiderFrames;

    // 3. Driver input.
    uint32_t stepFlags = 0;
    ProcessDriverControl(&stepFlags);
    if (GetStatus() == VEHICLE_STATUS_TRAFFIC)
        return;
    // Read after ProcessDriverControl and kept for the later tests in this method, while
    // ProcessWheels reads the status afresh.
    const uint8_t status = GetStatus();
    const bool ridden = (stepFlags & kStepRidden) != 0;
    CPlacementMatrix& m = GetFullMatrix();

    // 4. Tipped off the stand.
    if ((bikeFlags & kOnStand) && (std::fabs(m.right.z) > 0.35f || std::fabs(m.forward.z) > 0.5f))
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kOnStand);

    // Ridden, standing or lifted bikes get the balance damping here and the righting push of step
    // 29. A riderless bike that has left its stand gets neither and can fall over.
    const bool balanced = ridden || (bikeFlags & kStandOrLifted);
    // Rotated but not translated: impulse points are offsets from the bike's position. Adding
    // m.right or m.forward to it gives a lever arm of one unit about the centre of mass.
    const CVec3 comWorld = MultiplyDirection(m, m_centreOfMass);
    // The z of the unit forward axis is the sine of the pitch, so these two targets can be
    // compared with m.forward.z without any trigonometry.
    const float wheelieSine = BikeValue(bikeHandling, 11);
    const float stoppieSine = BikeValue(bikeHandling, 12);

    // 5. Balance damping.
    if (balanced) {
        const float wx = CVec3::Dot(turnSpeed, m.right);
        const float wy = CVec3::Dot(turnSpeed, m.forward);
        float v = 1.0f;
        float kp = kPitchDampingBase;
        if (status == VEHICLE_STATUS_PLAYER) {
            const float m13 = CStatTracker::GetAbilityModifier(13);
            const bool frontClear = !(wheelCompression[0] < 1.0f) && !(wheelCompression[1] < 1.0f);
            if (frontClear) {
                // Front wheel up: 88 makes the damping grow much faster with pitch speed. With the
                // rear down and the nose up, kp is 0.9 at the wheelie target and drops to no less
                // than 0.85 away from it. With m13 at 1 and a gap of 0.1, it is 0.9 - 0.02 = 0.88.
                v = 88.0f;
                if ((wheelCompression[2] < 1.0f || wheelCompression[3] < 1.0f) && m.forward.z > 0.0f)
                    kp = 0.9f - std::min(0.2f * m13 * std::fabs(wheelieSine - m.forward.z), 0.05f);
                else
                    kp = 0.88f;
            } else if (!(wheelContactTimer[2] > 0.0f || wheelContactTimer[3] > 0.0f)) {
                // Rear wheel up, judged by the contact timers. In a stoppie kp rises with the
                // distance from the target: with m13 at 1 it runs from 0.81 at the target to
                // 0.8775, and a gap of 0.2 gives 0.9 * 0.95 = 0.855.
                v = 88.0f;
                if (m.forward.z < 0.0f)
                    kp = 0.9f * (0.9f + std::min(0.075f * m13, 0.25f * m13 * std::fabs(stoppieSine - m.forward.z)));
            }
        }
        // j is the share of pitch speed kept. The power of dt makes the loss depend on elapsed
        // time rather than on the number of steps: kp 0.88, v 88 and wx 0.05 give 0.88 / 1.22 =
        // 0.72 for dt 1, and 0.52 for dt 2.
        const float j = std::pow(kp / (1.0f + v * wx * wx), dt);
        const float r = std::pow(kRollDampingBase / (1.0f + 1000.0f * wy * wy), dt);
        // Both impulses oppose the spin they damp. The signs differ because right x up points
        // backwards along the forward axis, while forward x up points along the right axis.
        // Swapping a sign would feed the spin instead of braking it.
        ApplyImpulseAtPoint(-m.up * ((wy * r - wy) * m_turnMass), m.right + comWorld);
        ApplyImpulseAtPoint(m.up * ((wx * j - wx) * m_turnMass), m.forward + comWorld);
        if (status != VEHICLE_STATUS_PLAYER && handling)
            m_centreOfMass = CVec3(handling->value4, handling->value5, handling->value6);
    } else if (handling) {
        // An unbalanced bike takes the height of its centre of mass from the bike record, so it
        // falls and lies differently from a balanced one. The branch above puts the normal height
        // back once a non-player bike is balanced again.
        m_centreOfMass = CVec3(handling->value4, handling->value5, BikeValue(bikeHandling, 10));
    }

    // 6. Rest test of parked and wrecked bikes.
    bool atRest = false;
    if (!(m_flags & (1ull << 4)) && (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED) &&
        !(bikeFlags & kBeingLifted)) {
        // A bike that is exactly motionless, and whose last probe touched ground at the previous
        // bookkeeping, may rest without waiting for the counter. A previous compression of 1 would
        // mean that probe hung free.
        const bool immediate = !HasVehicleFlag(kStepWheelHeights) && moveSpeed == CVec3(0.0f, 0.0f, 0.0f) &&
                               prevWheelCompression[3] != 1.0f;
        // Each pass gives half the weight to the new speed, so one motionless moment in a bounce
        // does not count as rest. An average of 0.02 followed by zero speeds goes 0.01, 0.005,
        // 0.0025 and passes the limit of 0.003 on the third pass at dt 1.
        CVec3& avgMove = m_extraVectors[0];
        CVec3& avgTurn = m_extraVectors[1];
        avgMove = (avgMove + moveSpeed) * 0.5f;
        avgTurn = (avgTurn + turnSpeed) * 0.5f;
        const bool wrecked = status == VEHICLE_STATUS_WRECKED;
        // The limits scale with dt and are squared for the comparison, which saves the square
        // roots. A wreck may rest while moving faster than an abandoned bike.
        const float moveLimit = (wrecked ? 0.006f : 0.003f) * dt;
        const float turnLimit = (wrecked ? 0.0015f : 0.0009f) * dt;
        const bool small = avgMove.LengthSquared() <= moveLimit * moveLimit &&
                           avgTurn.LengthSquared() <= turnLimit * turnLimit;
        bool rest = false;
        if (small) {
            // A quiet average is not enough: a hit above the damage limit sends the counter back
            // to 0, so the bike has to be quiet anew from the start.
            if (immediate || m_damageImpulse < (wrecked ? 0.015f : 0.005f)) {
                if (m_counterByte < 255)
                    ++m_counterByte;
                rest = immediate || m_counterByte > 10;
            } else {
                m_counterByte = 0;
            }
        } else if (immediate) {
            if (m_counterByte < 255)
                ++m_counterByte;
            rest = true;
        } else {
            m_counterByte = 0;
        }
        // From 0, the counter needs eleven quiet passes to exceed 10. Setting it back to 10 at
        // rest lets the next quiet pass reach 11 and rest at once, while a disturbed pass starts
        // again from 0.
        if (rest) {
            if (!(immediate && m_counterByte <= 10))
                m_counterByte = 10;
            moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            atRest = true;
        }
    }

    // 7. Standing on another entity keeps the bike awake; in the first pass, one that has not moved yet this frame
    // is waited for.
    for (CWorldEntity* e : wheelGroundEntity) {
        if (!e)
            continue;
        SetVehicleFlag(kFlagOnEntity, true);
        // Returning leaves everything from here on undone for this pass, including the compression
        // reset. The second control pass does not wait, so entities standing on one another cannot
        // hold each other up.
        if (!CWorldGrid::secondControlPass && e->HasFlag(ENTITY_FLAG_COLLISION_DONE)) {
            m_flags |= ENTITY_FLAG_BIT6;
            return;
        }
    }
    if (HasVehicleFlag(kFlagOnEntity)) {
        // Undoes a rest found in step 6, so the frozen flag below is cleared and the bike can
        // follow whatever it stands on.
        m_counterByte = 0;
        atRest = false;
    }
    m_physicalFlags = atRest ? (m_physicalFlags | PHYS_FROZEN) : (m_physicalFlags & ~PHYS_FROZEN);

    // 8. Impact damage.
    ApplyImpactDamage(m_damagePiece, m_damageEntity, m_damagePoint, m_damageNormal, 49, 0.0f);

    // 9. Knocked sideways, or being lifted.
    const bool knocked = (m_damageImpulse > 0.0f && std::fabs(CVec3::Dot(m_damageNormal, m.right)) > 0.5f &&
                          moveSpeed.LengthSquared() < 0.1f) ||
                         (bikeFlags & kBeingLifted);

    if (atRest) {
        // 10. At rest: only the stand pose moves.
        ClearCollisionState();
        vehicleFlags &= ~(kStepWheelHeights | kFlagEngineSound);
        if (bikeFlags & kOnStand) {
            if (riderState.wheelSteer < kTwentyDegrees)
                riderState.wheelSteer += kDegree * dt;
            const float k = std::pow(0.97f, dt);
            const float x = std::clamp(m.right.z, -1.0f, 1.0f);
            // Eases towards minus the roll angle minus fifteen degrees. For an upright bike
            // m.right.z is 0, so the pose settles at -0.2618; at dt 1 it covers 3% of the
            // remaining gap per step. ProcessWheels uses the same formula with the rider's offset
            // added.
            riderState.leanTarget = k * riderState.leanTarget - (1.0f - k) * (std::asin(x) + kFifteenDegrees);
            riderState.leanAngle = riderState.leanTarget;
        }
    } else {
        ProcessWheels(stepFlags, knocked);
    }

    // 24. Fire.
    if (health < 250.0f && status != VEHICLE_STATUS_WRECKED) {
        // A null fireFx is the sign that the bike has only now caught fire, so the effect is
        // created and the burning event posted once per fire rather than in each step.
        if (vehicleKind != 10 && m_renderObject && !fireFx) {
            const CVehicleModelDef* def = StepModelOf(this);
            const CVec3 engine = def && def->structure ? def->structure->dummies[7] : CVec3(0.0f, 0.0f, 0.0f);
            SgMatrix at{};
            at.right.x = at.up.y = at.at.z = 1.0f;
            at.pos = {engine.x, engine.y, engine.z};
            SgFrame* frame = reinterpret_cast<SgFrame*>(m_renderObject->parent);
            fireFx = gFxCore.CreateEffectWithMatrix("fire_bike", &at, frame ? &frame->ltm : nullptr, false);
            if (fireFx) {
                fireFx->StartPlaying();
                CGlobalEventQueue::Instance()->Post(CEventVehicleBurning(this), 0);
            }
        }
        // One unit of dt counts as 20 ms, cut to whole milliseconds: dt 1.66 adds 33. The bike is
        // wrecked once more than 5000 ms have built up without the health returning to 250.
        burnTimer += static_cast<float>(static_cast<int32_t>(dt / 50.0f * 1000.0f));
        if (burnTimer > 5000.0f)
            Wreck(fireCulprit, false);
    } else {
        // Reached by healthy and by wrecked bikes alike. The pointer must be cleared after
        // DestroyEffect, or the destructor would destroy the effect a second time and a later fire
        // would never start one.
        burnTimer = 0.0f;
        if (fireFx) {
            fireFx->StopEmitting();
            gFxCore.DestroyEffect(fireFx);
            fireFx = nullptr;
        }
    }

    // 25. Explosion countdown.
    UpdateBlowUpTimer();

    // 26. Compression bookkeeping and pad vibration.
    const float speedSq = moveSpeed.LengthSquared();
    float jolt = 0.0f, bumpiness = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        if (i == 0 && speedSq > 0.04f) {
            // A compression of 1 is a free probe and smaller values are a shorter spring, so a
            // positive d is a sudden squeeze. Going from 0.9 to 0.5 gives 0.4 and counts as a
            // jolt, and only the first front probe is looked at.
            const float d = prevWheelCompression[i] - wheelCompression[i];
            if (d > 0.3f && (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS))
                jolt = std::max(jolt, d);
        }
        if (status == VEHICLE_STATUS_PLAYER && wheelCompression[i] < 1.0f)
            bumpiness = std::max(
                bumpiness, 0.1f * static_cast<float>(CSurfaceTable::ms_table.GetField23(wheelContacts[i].surfaceB)));
        // Saved before the reset, as the jolt above and the rest test of the next step need the
        // old value. The reset to 1 marks the probe as free until a collision test writes it
        // again.
        prevWheelCompression[i] = wheelCompression[i];
        wheelCompression[i] = 1.0f;
    }
    // The surface rumble plays during the first 801 ms of each 2048 ms, giving pulses rather than
    // a steady buzz. Outside that window a jolt is dropped when the surface is rough, from a field
    // value of 3 upwards.
    const bool early = (CFrameClock::gameTimeMs & 2047u) <= 800u;
    const float joltNow = !early && bumpiness >= 0.29f ? 0.0f : jolt;
    const float bumpNow = early ? bumpiness : 0.0f;
    if (status == VEHICLE_STATUS_PLAYER && speedSq > 0.01f && (joltNow > 0.0f || bumpNow > 0.0f) && m_mass > 0.0f) {
        const float v = std::sqrt(speedSq);
        float strength, duration;
        if (joltNow > 0.0f) {
            // A jolt of 0.4 at speed 0.5 with mass 500 gives 160 + 100, capped to 250, and lasts
            // 80 at dt 1. The added 100 keeps the divisor below away from zero, and the cap keeps
            // the strength within its uint8_t.
            strength = std::min(joltNow * 200.0f * v * 2000.0f / m_mass + 100.0f, 250.0f);
            duration = dt * 20000.0f / strength;
        } else {
            strength = std::min(bumpNow * 200.0f * v * 2000.0f / m_mass + 40.0f, 150.0f);
            duration = dt * 5000.0f / strength;
        }
        if (CControlPad* pad = CControlPad::ForPlayer(0))
            pad->StartRumble(static_cast<int16_t>(duration), static_cast<uint8_t>(strength), 0);
    }

    // 27. The car AI's road bookkeeping.
    const bool roadWorkDone = HasVehicleFlag(kFlagNoRoadWork);
    // Clearing the wheel-line flag makes the next ProcessWheels test the collisions itself, unless
    // something tests the lines and sets the flag before then.
    vehicleFlags &= ~(kStepWheelHeights | kFlagEngineSound);
    if (!roadWorkDone)
        CTrafficControl::WarnPedsAround(this);
    // The traffic's excluded-area question; its answer changes nothing here.
    CTrafficControl::IsPointExcluded(GetPosition().x, GetPosition().y);

    // 28. Creep stop.
    constexpr uint32_t kStayPut = PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;
    // Both bits are required; a bike with just one of them goes on to the creep test below.
    if ((m_physicalFlags & kStayPut) == kStayPut) {
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        m_moveCorrection = CVec3(0.0f, 0.0f, 0.0f);
        m_turnCorrection = CVec3(0.0f, 0.0f, 0.0f);
    } else if (!atRest && (gasPedal == 0.0f || status == VEHICLE_STATUS_WRECKED) && std::fabs(moveSpeed.x) < 0.005f &&
               std::fabs(moveSpeed.y) < 0.005f && std::fabs(moveSpeed.z) < 0.005f &&
               (m_damageImpulse == 0.0f || m_damageEntity != CPlayerRecord::GetPed(-1))) {
        // Only the yaw is stopped along with the movement. Pitch and roll speeds stay, so a slow
        // bike can still tip over or settle on its springs. A hit by the ped from GetPed(-1) is
        // exempt, since this would otherwise cancel a gentle push in every step.
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        turnSpeed.z = 0.0f;
    }

    // 29. Final balance, wheelies and stoppies.
    if (!balanced)
        return;
    // The sine of the lean against the ground rather than against the horizon. Positive means that
    // the right side is raised, and the impulses below then press down on that side, so a bike on
    // a side slope is righted to the slope.
    const float r = std::clamp(CVec3::Dot(m.right, groundNormal), -1.0f, 1.0f);
    if (ridden) {
        ApplyImpulseAtPoint(m.up * (r * -0.07f * m_turnMass * dt), m.right + comWorld);
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kOnStand);
    } else {
        ApplyImpulseAtPoint(m.up * (r * -0.1f * m_turnMass * dt), m.right + comWorld);
    }
    if (status != VEHICLE_STATUS_PLAYER)
        return;
    const float m12 = CStatTracker::GetAbilityModifier(12);
    const float speed = moveSpeed.Length();
    // Scales the wheelie and stoppie help with speed up to 0.1, so a bike standing still gets
    // none.
    const float s = std::min(speed, 0.1f);
    const bool frontTimer = wheelContactTimer[0] > 0.0f || wheelContactTimer[1] > 0.0f;
    const bool rearTimer = wheelContactTimer[2] > 0.0f || wheelContactTimer[3] > 0.0f;
    // Comparing with exactly 0 works because ProcessWheels clamps expired timers to 0. The grace
    // time of those timers keeps a short hop of the front wheel from counting as a wheelie.
    if (wheelContactTimer[0] == 0.0f && wheelContactTimer[1] == 0.0f && m.forward.z > 0.0f && rearTimer) {
        // n is the distance to the wheelie target, and the help fades out when that is large: 0.2
        // becomes 0.1 and from 0.3 on there is none. Past the target it fades sooner: -0.1 becomes
        // -0.04, and from -0.14 on nothing holds the bike back.
        float n = wheelieSine - m.forward.z;
        if (n > 0.15f)
            n = std::max(0.3f - n, 0.0f);
        else if (n < -0.08f)
            n = std::min(-0.14f - n, 0.0f);
        const CVec3 at = m.forward + comWorld;
        ApplyImpulseAtPoint(m.up * (m_turnMass * dt * 0.5f * m12 * n * BikeValue(bikeHandling, 14) * s), at);
        const float steer = BikeValue(bikeHandling, 13);
        // With the front wheel in the air its tyre cannot turn the bike, so steering acts as a
        // sideways impulse ahead of the centre of mass, plus a sideways push that grows with the
        // square of the speed.
        ApplyImpulseAtPoint(m.right * (0.5f * dt * riderState.wheelSteer * steer * m_turnMass), at);
        ApplyMoveImpulse(m.right * (m_mass * steer * riderState.wheelSteer * dt * 0.01f * speed * speed));
        // The next ProcessWheels sets leanAngle from leanTarget again, so this offset does not add
        // up from step to step.
        riderState.leanAngle -= 0.1f * dt * riderState.wheelSteer;
        return;
    }
    if (wheelContactTimer[2] == 0.0f && wheelContactTimer[3] == 0.0f && m.forward.z < 0.0f && frontTimer) {
        float n = stoppieSine - m.forward.z;
        if (n > 0.15f)
            n = std::max(0.3f - n, 0.0f);
        else if (n < -0.15f)
            n = std::min(-0.3f - n, 0.0f);
        ApplyImpulseAtPoint(m.up * (m_turnMass * dt * 0.5f * m12 * n * BikeValue(bikeHandling, 15) * s),
                            m.forward + comWorld);
        // h is the forward direction laid flat. An impulse against the sideways drift, applied one
        // unit behind the centre of mass, swings the nose towards the side the bike is drifting
        // to.
        const CVec3 h = Unit(CVec3::Cross(CVec3(0.0f, 0.0f, 1.0f), m.right));
        ApplyImpulseAtPoint(m.right * (CVec3::Dot(moveSpeed, m.right) * m_turnMass * -0.05f * dt), comWorld - h);
    }
}

// Springs and dampers act before the tyres because the tyre forces depend on the point speeds they
// leave behind, and the lean comes after the tyres because it measures what the wheels did to the
// speed. Skipped for a bike at rest, whose contact timers and groundNormal therefore keep their
// old values.
void CMotorbikeEntity::ProcessWheels(uint32_t stepFlags, bool knocked)
{
    const float dt = CFrameClock::timeStep;
    const uint8_t status = GetStatus();
    const bool ridden = (stepFlags & kStepRidden) != 0;
    CPlacementMatrix& m = GetFullMatrix();

    // 11.1 Collisions, unless the wheel lines were already tested this frame.
    if (!HasVehicleFlag(kStepWheelHeights))
        ResolveCollisions(true);

    // 11.2 An unridden bike turns its bars by the side it tilts to.
    if (!ridden && !(bikeFlags & kStandOrLifted)) {
        if (m.right.z < 0.0f && steerAngle > -kTwentyFiveDegrees)
            steerAngle -= 0.5f * kDegree * dt;
        else if (m.right.z >= 0.0f && steerAngle < kTwentyFiveDegrees)
            steerAngle += 0.5f * kDegree * dt;
    }

    // 11.3 The rider's tuck.
    const float keptAirResistance = m_airResistance;
    const float forwardBefore = CVec3::Dot(moveSpeed, m.forward);
    if (status == VEHICLE_STATUS_PLAYER && driver) {
        const CAnimBlendAssociation* tuck = RiderAnim(driver, 199);
        if (tuck && tuck->blendAmount > 0.5f && tuck->currentTime > 0.06f && tuck->currentTime < 0.14f) {
            // Less drag for a tucked rider, and a smaller gain inside a high drag zone. The field
            // is changed in place for the physical step below and restored right after it,
            // otherwise the cut would compound with each step.
            m_airResistance *= CAttributeZones::PlayerInHighDragZone() ? 0.85f : 0.6f;
            if (gasPedal > 0.5f && forwardBefore > 0.25f) {
                ApplyMoveImpulse(m.forward * (m_mass * 0.2f * 0.008f * dt));
                bikeFlags |= kRiderTucked;
            }
        }
    }

    // 11.4 Gravity and the physical step, which clears the in-water flag: the water step below compares with the
    // flag of the last step.
    const uint32_t physBefore = m_physicalFlags;
    CPhysicalEntity::ControlStep();
    m_airResistance = keptAirResistance;

    // 11.5 Water.
    ProcessWater();
    // True just in the step that enters the water, so the breath is refilled once per dip. Empty
    // passenger seats do no harm, as dynamic_cast turns a null pointer into null.
    if (!(physBefore & PHYS_IN_WATER) && (m_physicalFlags & PHYS_IN_WATER)) {
        auto refill = [](CPedEntity* ped) {
            if (auto* player = dynamic_cast<CPlayerPedEntity*>(ped))
                if (player->IsPlayerType() && player->playerData)
                    player->RefillBreath();
        };
        if (driver && driver->IsPlayerType())
            refill(driver);
        else
            for (CPedEntity* p : passengers)
                refill(p);
    }

    // 11.6 Compressions along the suspension travel.
    for (int32_t i = 0; i < 4; ++i) {
        // The probe line is longer than the spring travel by half the wheel size, so the raw value
        // is rescaled to the travel alone. Travel 0.3 on a line of 0.6 gives j 0.5: raw 0.75
        // becomes 0.5, raw 1 stays 1, and raw 0.5 becomes 0. Zero length and zero travel are
        // skipped because both would divide by zero.
        if (probeLineLength[i] == 0.0f)
            continue;
        const float j = 1.0f - suspensionTravel[i] / probeLineLength[i];
        if (j != 1.0f)
            wheelCompression[i] = (wheelCompression[i] - j) / (1.0f - j);
    }

    // 11.7 Contact points and line directions.
    const CCollisionShape* shape = GetCollisionShape();
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    // The same storage can hold discs instead of lines, so the type and the count are checked
    // before it is read as lines. Without lines the springs push along the bike's own down axis.
    const CCollisionLine* lines = data && data->lines && !data->HasDiscs() && data->numLines >= 4 ? data->Lines()
                                                                                                  : nullptr;
    CVec3 points[4];
    CVec3 dirs[4];
    for (int32_t i = 0; i < 4; ++i) {
        dirs[i] = lines ? Unit(MultiplyDirection(m, lines[i].end - lines[i].start)) : -m.up;
        if (wheelCompression[i] < 1.0f)
            points[i] = wheelContacts[i].point - m.position;
        else
            points[i] = lines ? MultiplyDirection(m, lines[i].end) : CVec3(0.0f, 0.0f, 0.0f);
    }

    // 11.8, 11.9 Springs.
    wheelSkidKind[0] = wheelSkidKind[1] = 0;
    wheelOnSoftGround[0] = wheelOnSoftGround[1] = 0;
    const CCarHandling* h = handling;
    const float forceLevel = h ? h->value21to27[0] : 0.0f;
    const float dampingLevel = h ? h->value21to27[1] : 0.0f;
    const float frontBias = h ? h->value21to27[5] : 0.5f;
    // Taken after gravity and the physical step but before the springs, so step 11.22 can separate
    // the speed change caused by the wheels.
    const CVec3 speedBeforeWheels = moveSpeed;
    float springForce[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        if (!(wheelCompression[i] < 1.0f))
            continue;
        const float bias = i < 2 ? frontBias : 1.0f - frontBias;
        // A normal z of 0.35 is a slope of about seventy degrees. On flatter ground the spring
        // works against the ground normal; on anything steeper it stays on the probe line, so a
        // wall does not throw the bike sideways.
        CVec3 n = wheelContacts[i].normal;
        if (n.z > 0.35f)
            ApplySpringForceOpposing(dirs[i], points[i], n, &springForce[i], forceLevel, wheelCompression[i], bias);
        else
            ApplySpringForce(dirs[i], points[i], &springForce[i], forceLevel, wheelCompression[i], bias);
        const uint32_t skid = CSurfaceTable::ms_table.GetSkidMarkKind(wheelContacts[i].surfaceB);
        // i / 2 maps probes 0 and 1 to the front wheel, 2 and 3 to the rear. A touching second
        // probe overwrites the skid kind, while the soft ground mark stays once either probe has
        // set it.
        wheelSkidKind[i / 2] = skid;
        if (skid == 2)
            wheelOnSoftGround[i / 2] = 1;
    }

    // 11.10 Point speeds against the ground.
    CVec3 speeds[4];
    auto pointSpeeds = [&] {
        for (int32_t i = 0; i < 4; ++i) {
            // Measured relative to the entity underfoot, so a bike standing on a moving one is not
            // damped as if it were sliding.
            speeds[i] = GetSpeedAtPoint(points[i]);
            if (CPhysicalEntity* ground = AsPhysical(wheelGroundEntity[i]))
                speeds[i] -= ground->GetSpeedAtPoint(wheelGroundOffset[i]);
        }
    };
    pointSpeeds();

    // 11.11, 11.12 Dampers.
    CVec3 dampDirs[4] = {dirs[0], dirs[1], dirs[2], dirs[3]};
    for (int32_t pair = 0; pair < 4; pair += 2) {
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t self = pair + k, other = pair + 1 - k;
            int32_t from = -1;
            if (wheelCompression[self] < 1.0f)
                from = self;
            else if (wheelCompression[other] < 1.0f)
                from = other;
            if (from >= 0 && wheelContacts[from].normal.z > 0.35f)
                dampDirs[self] = -wheelContacts[from].normal;
        }
    }
    for (int32_t i = 0; i < 4; ++i)
        if (wheelCompression[i] < 1.0f)
            ApplySpringDamping(dampDirs[i], points[i], speeds[i], dampingLevel, springForce[i]);
    pointSpeeds();

    // 11.13 Drive force.
    const float forwardSpeed = CVec3::Dot(moveSpeed, m.forward);
    float driveForce = 0.0f;
    if (h) {
        const float scale = m_field1 != 0.0f ? m_field1 : 1.0f;
        // drivenWheelsOnGround still holds the last step's result here, as step 11.15 renews it
        // further down.
        driveForce = handling->transmission.DriveForce(gasPedal, gear, forwardSpeed, nullptr, nullptr, drivenWheelsOnGround > 0,
                                             CCheatCodes::flags[kCheatBoostedCars] ? 1 : 0) /
                     scale;
    }

    // 11.14 Brake and traction shares.
    float frontBrake = 1.0f, rearBrake = 1.0f, frontTraction = 1.0f, rearTraction = 1.0f;
    // The shares are doubled so that an even split gives 1 on both wheels; a value18 of 0.6 gives
    // 1.2 in front and 0.8 at the rear. Bikes of other statuses with kModelKeepBiases keep 1
    // throughout.
    if (h && (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE || !(h->modelFlags & kModelKeepBiases))) {
        frontBrake = 2.0f * h->value18;
        rearBrake = 2.0f * (1.0f - h->value18);
        frontTraction = 2.0f * h->value10;
        rearTraction = 2.0f - 2.0f * h->value10;
    }
    const float brake = h ? brakePedal * h->value17 * dt : 0.0f;

    // 11.15 Contact timers and the ground normal.
    prevDrivenWheelsOnGround = drivenWheelsOnGround;
    wheelsOnGround = 0;
    drivenWheelsOnGround = 0;
    CVec3 normalSum(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 4; ++i) {
        if (wheelCompression[i] < 1.0f) {
            // A probe counts as grounded for a while after its last contact. At dt 1 the timer
            // reads 3, 2 and 1 on the next three free steps, which still count with the old
            // normal, and the fourth drops it. This keeps small bumps from cutting grip and
            // balance.
            wheelContactTimer[i] = 4.0f;
        } else {
            wheelContactTimer[i] -= dt;
            if (wheelContactTimer[i] <= 0.0f) {
                wheelContactTimer[i] = 0.0f;
                continue;
            }
        }
        ++wheelsOnGround;
        if (i >= 2)
            drivenWheelsOnGround = 1;
        normalSum += wheelContacts[i].normal;
    }
    if (wheelsOnGround > 0) {
        groundNormal = normalSum * (1.0f / static_cast<float>(wheelsOnGround));
        // A normal pointing clearly against the bike's up axis, as when it lies upside down, is
        // turned over so that it faces the same way as the bike.
        if (CVec3::Dot(groundNormal, m.up) < -0.5f)
            groundNormal = -groundNormal;
    } else {
        groundNormal = CVec3(0.0f, 0.0f, 1.0f);
    }
    const bool frontTimer = wheelContactTimer[0] > 0.0f || wheelContactTimer[1] > 0.0f;
    const bool rearTimer = wheelContactTimer[2] > 0.0f || wheelContactTimer[3] > 0.0f;

    // 11.16 Tyre points.
    const CVehicleModelDef* def = StepModelOf(this);
    const float frontSize = def ? def->frontWheelScale : 1.0f;
    const float rearSize = def ? def->rearWheelScale : 1.0f;
    CVec3 frontPoint(0.0f, 0.0f, 0.0f), rearPoint(0.0f, 0.0f, 0.0f);
    if (lines) {
        // The lowest point of the tyre: down from the line's start by the used travel and half the
        // wheel size. Start 0.2, compression 0.5, travel 0.3 and size 0.6 give -0.25. An x of 0
        // keeps the tyre force in the bike's middle plane.
        frontPoint = MultiplyDirection(
            m, CVec3(0.0f, lines[0].start.y,
                     lines[0].start.z - std::min(wheelCompression[0], wheelCompression[1]) * suspensionTravel[0] -
                         frontSize * 0.5f));
        rearPoint = MultiplyDirection(
            m, CVec3(0.0f, lines[3].start.y,
                     lines[2].start.z - std::min(wheelCompression[2], wheelCompression[3]) * suspensionTravel[2] -
                         rearSize * 0.5f));
    }

    // 11.17 Traction base.
    const float traction = tractionScale * 0.004f * (h ? h->value8 : 0.0f) * 0.25f;

    // 11.18 Effective steering.
    const int32_t rearLine = wheelCompression[2] <= wheelCompression[3] ? 2 : 3;
    // Of the two probes per wheel, the more compressed one supplies the surface and the normal for
    // the tyre.
    const int32_t frontLine = wheelCompression[0] <= wheelCompression[1] ? 0 : 1;
    const float lock = h ? h->value20 * kDegree : 0.0f;
    if (status != VEHICLE_STATUS_PLAYER && (bikeFlags & kStandOrLifted) == kOnStand) {
        if (riderState.wheelSteer < kTwentyDegrees)
            riderState.wheelSteer += 1.5f * kDegree * dt;
    } else if (std::fabs(moveSpeed.x) < 0.01f && std::fabs(moveSpeed.y) < 0.01f && steerAngle == 0.0f) {
        riderState.wheelSteer *= std::pow(0.96f, dt);
    } else {
        float f = 1.0f;
        if (status == VEHICLE_STATUS_PLAYER && forwardSpeed > 0.01f && frontTimer && lock > 0.0f) {
            float g = traction * BikeValue(bikeHandling, 8) * 4.0f * CSurfaceTable::ms_table.GetAdhesionOf(kTyreSurface, 1);
            const uint32_t cls = CSurfaceTable::ms_table.AdhesionClassOf(wheelContacts[rearLine].surfaceB);
            if (cls == 3 || cls == 4)
                g *= BikeValue(bikeHandling, 9);
            // Narrows the steering as speed rises. With g 0.05, speed 0.5 and a lock of thirty
            // degrees, asin(0.2) / 0.5236 leaves 38% of the asked angle. Steering and lean of
            // equal sign double that to 77%, and the cap below means the bars never turn further
            // than asked.
            f = std::asin(std::clamp(g / (forwardSpeed * forwardSpeed), -1.0f, 1.0f)) / lock;
            if ((steerAngle < 0.0f && riderState.leanAngle < 0.0f) || (steerAngle > 0.0f && riderState.leanAngle > 0.0f))
                f *= 2.0f;
            f = std::min(f, 1.0f);
        }
        riderState.wheelSteer = steerAngle * f;
    }

    // 11.19, 11.20 The wheels through the shared tyre model.
    int32_t frontResult = wheelState[0];
    int32_t rearResult = wheelState[1];
    auto groundSpeed = [&](int32_t line, const CVec3& point) {
        CVec3 v = GetSpeedAtPoint(point);
        if (CPhysicalEntity* ground = AsPhysical(wheelGroundEntity[line]))
            v -= ground->GetSpeedAtPoint(wheelGroundOffset[line]);
        return v;
    };
    // Also leaves kTyreSurface in the contact itself, since GetAdhesion reads both surfaces from
    // there. The wet road factor applies to the player's bike alone.
    auto tyreGrip = [&](int32_t line, float base, float* loose) {
        CCollisionContact& c = wheelContacts[line];
        c.surfaceA = kTyreSurface;
        float t = base * CSurfaceTable::ms_table.GetAdhesion(c);
        const uint32_t cls = CSurfaceTable::ms_table.AdhesionClassOf(c.surfaceB);
        *loose = looseGripTimer > 0.0f && cls >= 1 && cls <= 3 ? 0.7f : 1.0f;
        if (status == VEHICLE_STATUS_PLAYER)
            t *= CSurfaceTable::ms_table.GetWetGripFactor(c.surfaceB);
        return t;
    };
    auto sideOf = [&](const CVec3& forward, const CVec3& n) {
        CVec3 side = Unit(CVec3::Cross(forward, n));
        if (knocked)
            side.z = 0.0f;
        return side;
    };
    const bool rearFirst = h && (h->modelFlags & kModelRearFirst);
    auto front = [&] {
        if (!frontTimer) {
            wheelSpinRate[0] *= 0.95f;
            wheelRotation[0] += rearFirst ? wheelSpinRate[0] * dt : wheelSpinRate[0];
            return;
        }
        const CVec3 n = wheelContacts[frontLine].normal;
        const float st = riderState.wheelSteer;
        // A positive angle turns the wheel's direction to the bike's left, -x. The next line lays
        // it into the contact plane, so the tyre force runs along the ground.
        const CVec3 w = MultiplyDirection(m, CVec3(-std::sin(st), std::cos(st), 0.0f));
        const CVec3 forward = Unit(w - n * CVec3::Dot(w, n));
        const CVec3 side = sideOf(forward, n);
        float loose;
        float grip = tyreGrip(frontLine, traction, &loose) * frontTraction;
        if (tyreState[0] == 1)
            grip *= 0.4f;
        ApplyTwoWheelerFriction(forward, side, groundSpeed(frontLine, frontPoint), frontPoint, 2.0f, 0, 0.0f,
                                brake * frontBrake, grip, frontResult, tyreState[0], loose, true);
        if ((stepFlags & kStepOnSand) && (frontResult == 1 || frontResult == 2))
            frontResult = 0;
    };
    auto rear = [&] {
        if (!rearTimer) {
            if (HasVehicleFlag(VehicleFlag::handbrake)) {
                wheelSpinRate[1] = 0.0f;
            } else if (driveForce > 0.0f) {
                if (wheelSpinRate[1] < 1.0f)
                    wheelSpinRate[1] -= 0.1f;
            } else if (driveForce < 0.0f) {
                if (wheelSpinRate[1] > -1.0f)
                    wheelSpinRate[1] += 0.05f;
            }
            wheelRotation[1] += wheelSpinRate[1] * dt;
        } else {
            const CVec3 n = wheelContacts[rearLine].normal;
            const CVec3 forward = Unit(m.forward - n * CVec3::Dot(m.forward, n));
            const CVec3 side = sideOf(forward, n);
            float rearBrakeForce = brake;
            float t = traction;
            const CVec3 spin = m.right * (steerAngle * m_turnMass * 0.0007f * dt);
            // The order sets the priority: the handbrake overrides a burnout and restores full
            // grip. In a burnout the tyre loses brake and traction, and steering swings the tail.
            // A rearGrip of 0.6 under throttle gives 40% of that swing and 60% of the traction.
            if (HasVehicleFlag(VehicleFlag::handbrake)) {
                rearGrip = 1.0f;
                rearBrakeForce = 20000.0f;
            } else if (burnout) {
                ApplyImpulseAtPoint(spin, rearPoint);
                rearBrakeForce = 0.0f;
                t = 0.0f;
            } else if (rearGrip < 1.0f && gasPedal > 0.75f) {
                ApplyImpulseAtPoint(spin * (1.0f - rearGrip), rearPoint);
                t = traction * rearGrip;
            }
            float loose;
            float grip = tyreGrip(rearLine, t, &loose) * rearTraction;
            if (tyreState[1] == 1)
                grip *= 0.4f;
            ApplyTwoWheelerFriction(forward, side, groundSpeed(rearLine, rearPoint), rearPoint, 2.0f, 1, driveForce,
                                    rearBrakeForce * rearBrake, grip, rearResult, tyreState[1], loose, false);
            if ((stepFlags & kStepOnSand) && (rearResult == 1 || rearResult == 2))
                rearResult = 0;
        }
        // Also runs with the rear wheel in the air. At dt 1 a burnout wears full grip down to
        // nothing in 500 steps, and it recovers in 200.
        if (burnout && rearResult == 1)
            rearGrip = std::max(rearGrip - 0.002f * dt, 0.0f);
        else if (rearGrip < 1.0f)
            rearGrip = std::min(rearGrip + 0.005f * dt, 1.0f);
    };
    // The second wheel reads its ground speed after the first has applied its friction, so the
    // order changes the result and follows the handling flag.
    if (rearFirst) {
        rear();
        front();
    } else {
        front();
        rear();
    }

    // 11.21 The collision step finds the ground entities again.
    for (CWorldEntity*& e : wheelGroundEntity)
        if (e)
            Track(e, static_cast<CWorldEntity*>(nullptr));

    // 11.22 Lean.
    const CAnimBlendAssociation* base = driver ? RiderAnim(driver, 195) : nullptr;
    const float o = base ? base->blendAmount * 10.0f * kDegree : 0.0f;
    // Rebuilds the normal in the vertical plane through the forward axis, which removes any side
    // slope. The righting push at the end of ControlStep uses this normal too.
    if (knocked)
        groundNormal = Unit(CVec3::Cross(Unit(CVec3::Cross(m.forward, CVec3(0.0f, 0.0f, 1.0f))), m.forward));
    if (ridden || (bikeFlags & kBeingLifted)) {
        lateralAxis = Unit(CVec3::Cross(m.forward, groundNormal));
        float a = 0.0f;
        if (attachedTo) {
            a = 0.0f;
        } else if (wheelsOnGround > 0) {
            CVec3 dv;
            if (m_physicalFlags & (1u << 2)) {
                dv = speedBeforeWheels - prevMoveSpeed;
                prevMoveSpeed = speedBeforeWheels;
            } else {
                dv = moveSpeed - speedBeforeWheels;
            }
            a = CVec3::Dot(lateralAxis, dv);
        } else if (lock > 0.0f) {
            // In the air the lean follows the bars. Full positive lock gives g = -0.5 below, a
            // lean of minus thirty degrees before the rider's offset, if maxLean allows it.
            a = dt * (steerAngle / lock) * -0.5f * 0.008f;
        }
        const float maxLean = BikeValue(bikeHandling, 5) * (tyreState[0] == 1 ? 0.4f : 1.0f);
        // The lower bound on dt keeps a very short step from blowing up the quotient, and maxLean,
        // cut to 40% for a tyreState of 1, bounds what reaches asin.
        const float g = std::clamp(a / (std::max(dt, 0.01f) * 0.008f), -maxLean, maxLean);
        const float k = std::pow(BikeValue(bikeHandling, 7), dt);
        riderState.leanTarget = k * riderState.leanTarget + (1.0f - k) * (std::asin(std::clamp(g, -1.0f, 1.0f)) - o);
    } else if (bikeFlags & kOnStand) {
        const float k = std::pow(0.97f, dt);
        const float x = std::clamp(m.right.z, -1.0f, 1.0f);
        riderState.leanTarget = k * riderState.leanTarget - (1.0f - k) * (std::asin(x) + kFifteenDegrees + o);
    } else {
        riderState.leanTarget *= std::pow(0.95f, dt);
    }
    riderState.leanAngle = riderState.leanTarget;

    // 11.23 Wheel states and the horn.
    wheelState[0] = frontResult;
    // wheelState is renewed here, after both wheels have run, and a rear result of 1 is dropped
    // while the throttle is negative.
    wheelState[1] = rearResult == 1 && gasPedal < 0.0f ? 0 : rearResult;
    if (status == VEHICLE_STATUS_PLAYER)
        ProcessHornAndSiren(true);
    else if (hornLevel > 0)
        --hornLevel;
}
