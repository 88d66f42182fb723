// The motorbike's driver control and everything about its riders: the per-status controls, the player's pad, the
// pitch push, the surface drag, impact damage and knock-off, deep water, horn and speech, and the seat point.
#include <algorithm>
#include <cmath>

#include "Code/Core/AreaTable.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"

namespace {

constexpr float kDegree = 0.017453292f;
// Bits of vehicleFlags. The 64-bit type matters where a complement is and-ed in: a 32-bit unsigned
// mask would widen with zeros and clear every bit above 31.
constexpr uint64_t kFlagWobbly = 1ull << 12;
constexpr uint64_t kFlagArmoured = 1ull << 15;
constexpr uint64_t kFlagKeepBraked = 1ull << 19;
constexpr uint64_t kFlagWheelHeights = 1ull << 24;
constexpr uint64_t kFlagEngineSound = 1ull << 29;
constexpr uint64_t kFlagSunk = 1ull << 30;
constexpr uint8_t kSandAdhesionClass = 4;
constexpr uint8_t kDragSurface = 178;
constexpr int32_t kTaskDriveBy = 1022;
constexpr int32_t kPedTypeCop = 6;

// The index n counts from 1, so 12 reads values[11]. Without a record the result is 0, which makes
// the pitch shifts and pushes built on it vanish.
float BikeValue(const CBikeHandling* h, int32_t n) { return h ? h->values[n - 1] : 0.0f; }

// The two-bit fall-off class of a ped: 1 never falls off, 2 ignores bike skill, 3 falls off easily.
int32_t FallOffClass(const CPedEntity* ped)
{
    if (!ped)
        return 0;
    // Flag 91 gives 1, flag 92 gives 2 and both together give 3, so class 3 is its own case and
    // not the sum of the first two behaviours.
    return (ped->HasPedFlag(64 + 27) ? 1 : 0) | (ped->HasPedFlag(64 + 28) ? 2 : 0);
}

void PostThrow(CPedEntity* rider, CVehicleEntity* bike, const CVec3& push, int32_t cause, int32_t side, float force,
               float extra, int32_t flags)
{
    // A missing rider or one without a mind is skipped, which lets callers pass passengers[0]
    // without a test of their own. The throw is only queued here; the rider is still seated on
    // return.
    if (!rider || !rider->mind)
        return;
    rider->mind->eventQueue.Post(
        CEventThrownOffBike(bike, bike->moveSpeed, push, cause, side, 0, nullptr, force, extra, flags), 0);
}

bool AnyTimer(const float* timers, int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i)
        if (timers[i] != 0.0f)
            return true;
    return false;
}

} // namespace

float CMotorbikeEntity::RoadWheelRollTime() const { return CFrameClock::timeStep; }

// Bits are only added to *stepFlags, so the caller must hand in a cleared word. Statuses that
// break out of the switch share the clearing of kHighWheelie at the end; those that return inside
// it skip that.
int32_t CMotorbikeEntity::ProcessDriverControl(uint32_t* stepFlags)
{
    // Must come before the status code: RequestHorn further down then sees only the bits raised
    // during this call.
    hornRequest = 0;
    if (CAreaTable::IsSwitchedOff(static_cast<int8_t>(m_area))) {
        *stepFlags |= kStepRidden;
        return 0;
    }
    const uint8_t status = GetStatus();
    if (status >= 13)
        return 1;
    // The test is on the square, so it means a speed below 0.1.
    const bool slowEnough = moveSpeed.LengthSquared() < 0.01f;
    switch (status) {
    case VEHICLE_STATUS_PLAYER: {
        *stepFlags |= kStepRidden;
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kBeingLifted);
        const CPedEntity* player = CPlayerRecord::GetPed(-1);
        // While the player's ped is getting off or being dragged off, none of this runs and the
        // pedals and steering keep their last values.
        if (!(player && (player->pedState == PED_EXIT_CAR || player->pedState == PED_DRAGGED_FROM_CAR))) {
            // A player ped's pedType doubles as its pad index.
            if (driver && driver->IsPlayerType())
                ProcessPlayerControls(driver->pedType);
            // Needs the pitch input and pedals that ProcessPlayerControls has just set;
            // ApplySurfaceDrag below reads the new gas pedal too.
            ApplyPitchPush();
            PruneTrackedPointers();
            ProcessDriverWeapon();
            ApplySurfaceDrag(stepFlags);
        }
        // The low three bits hold the bomb kind, and only kinds 1 and 2 are armed by the button.
        // Pad 0 is read here, whoever is driving.
        const uint8_t charge = bombState & 7u;
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        if ((charge == 1 || charge == 2) && pad0 && pad0->IsVehicleBombPressed())
            ArmBomb();
        break;
    }
    case 1:
        *stepFlags |= kStepRidden;
        return 1;
    case VEHICLE_STATUS_TRAFFIC: {
        CTrafficControl::UpdateDrivingMission(this);
        // The qualified call runs the plain physical step and not this class's override. The wheel
        // counts are therefore written by hand below, both wheels down.
        CPhysicalEntity::ControlStep();
        CTrafficControl::ProcessPathCoupled(this);
        wheelsOnGround = 2;
        // The old count has to be saved before the next line overwrites it.
        prevDrivenWheelsOnGround = drivenWheelsOnGround;
        drivenWheelsOnGround = 2;
        if (handling)
            handling->transmission.UpdateGear(gear, static_cast<float>(driveState.cruiseSpeed) / 50.0f);
        // The model type is checked before the downcast; a model of another type falls back to a
        // wheel size of 1.
        CModelDef* def = CModelDefStore::Get(m_modelIndex);
        const auto* vdef = def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def)
                                                                             : nullptr;
        const float forward = CVec3::Dot(moveSpeed, GetFullMatrix().forward);
        for (int32_t w = 0; w < 2; ++w) {
            const float size = vdef ? (w == 0 ? vdef->frontWheelScale : vdef->rearWheelScale) : 1.0f;
            // Size is a diameter, so half of it is the radius, and distance over radius gives
            // radians. At forward speed 0.2, roll time 1 and size 0.6 the angle changes by -0.2 /
            // 0.3 = -0.67. A size of 0 is skipped to avoid dividing by it.
            if (size > 0.0f)
                wheelRotation[w] += RoadWheelRollTime() * -forward / (size * 0.5f);
        }
        // The request comes before the countdown, so a horn started here at 45 leaves this step at
        // 44.
        RequestHorn();
        CountDownHornFrames();
        vehicleFlags &= ~(kFlagWheelHeights | kFlagEngineSound);
        break;
    }
    case VEHICLE_STATUS_PHYSICS:
    case VEHICLE_STATUS_PHYSICS_FROZEN:
        CTrafficControl::UpdateDrivingMission(this);
        CTrafficControl::ProcessVehicleAI(this);
        CTrafficControl::CheckReroute(this);
        RequestHorn();
        *stepFlags |= kStepRidden;
        // Cleared here as well because this case returns before the shared clearing below the
        // switch.
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kHighWheelie);
        // Comes after the AI calls so that it overrides whatever pedals they chose. kBeingLifted
        // is left alone while the bike is held this way.
        if (HasVehicleFlag(kFlagKeepBraked)) {
            gasPedal = 0.0f;
            brakePedal = 1.0f;
            SetVehicleFlag(VehicleFlag::handbrake, true);
        } else {
            bikeFlags = static_cast<uint8_t>(bikeFlags & ~kBeingLifted);
        }
        return 1;
    case VEHICLE_STATUS_ABANDONED:
        brakePedal = 0.0f;
        // A bike rolling off its stand coasts until its speed drops below 0.1, and then the
        // handbrake holds it.
        SetVehicleFlag(VehicleFlag::handbrake, slowEnough || (bikeFlags & kOnStand));
        gasPedal = 0.0f;
        hornLevel = 0;
        if ((driver || passengers[0] || HasVehicleFlag(kFlagKeepBraked)) && !(bikeFlags & kOnStand))
            *stepFlags |= kStepRidden;
        riderState.leanAnimBlend = riderState.pitchAnimBlend = 0.0f;
        // Has to follow the assignments above, which have just released the brake.
        if (HasVehicleFlag(kFlagKeepBraked)) {
            gasPedal = 0.0f;
            brakePedal = 1.0f;
            SetVehicleFlag(VehicleFlag::handbrake, true);
        }
        break;
    case VEHICLE_STATUS_WRECKED:
        SetVehicleFlag(VehicleFlag::handbrake, true);
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        brakePedal = 0.05f;
        hornLevel = 0;
        riderState.leanAnimBlend = riderState.pitchAnimBlend = 0.0f;
        break;
    case VEHICLE_STATUS_PLAYER_REMOTE_HOME:
        // The bike rolls free above speed 0.1 and is held with full brake and handbrake below it.
        brakePedal = slowEnough ? 1.0f : 0.0f;
        SetVehicleFlag(VehicleFlag::handbrake, slowEnough);
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        hornLevel = 0;
        *stepFlags |= kStepRidden;
        break;
    default:
        return 1;
    }
    bikeFlags = static_cast<uint8_t>(bikeFlags & ~kHighWheelie);
    return 1;
}

void CMotorbikeEntity::ApplyPitchPush()
{
    if (!handling)
        return;
    const float dt = CFrameClock::timeStep;
    const float p = riderState.pitchInput;
    // Capping at 0.1 makes the push grow with speed up to that point and stay level beyond it; s /
    // 0.1 is then a 0 to 1 share. A standing bike gets no push.
    const float s = std::min(moveSpeed.Length(), 0.1f);
    const bool grounded = wheelsOnGround > 0;
    float push = 0.0f;
    if (p < 0.0f) {
        // Set afresh from the handling value each time, never accumulated, so a centred stick
        // brings the centre of mass back to its rest place.
        m_centreOfMass.y = handling->value5 + p * BikeValue(bikeHandling, 3);
        const bool braking = brakePedal != 0.0f || HasVehicleFlag(VehicleFlag::handbrake);
        // Pulling back has no effect while braking with a wheel down. Otherwise gas and speed
        // share the strength: with gas 0.2 and s 0.05 the last factor is 0.5 * 0.2 + 0.5 *
        // max(0.5, 0.2) = 0.35.
        if (!(braking && grounded))
            push = p * m_turnMass * BikeValue(bikeHandling, 4) * s *
                   (0.5f * gasPedal + 0.5f * std::max(s / 0.1f, gasPedal));
    } else {
        m_centreOfMass.y = handling->value5 + p * BikeValue(bikeHandling, 1);
        // The pad never gives a negative brake, so this push acts only in the air.
        if (!(brakePedal >= 0.0f && grounded))
            push = p * m_turnMass * BikeValue(bikeHandling, 2) * s *
                   (0.5f * brakePedal + 0.5f * std::max(s / 0.1f, brakePedal));
    }
    if (push == 0.0f)
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    // A point one unit ahead of the centre of mass, as an offset from the bike's origin in world
    // axes. A force along the up axis there turns the nose up or down.
    const CVec3 at = m.forward + MultiplyDirection(m, m_centreOfMass);
    ApplyImpulseAtPoint(m.up * (-dt * CStatTracker::GetAbilityModifier(11) * push), at);
}

void CMotorbikeEntity::ProcessPlayerControls(int32_t padIndex)
{
    CControlPad* pad = CControlPad::ForPlayer(padIndex);
    if (!pad)
        return;
    const float dt = CFrameClock::timeStep;
    const CPlacementMatrix& m = GetFullMatrix();

    // 1. Nose-dive, or a sunk bike.
    if (BikeValue(bikeHandling, 12) - m.forward.z > 0.36f && AnyTimer(wheelContactTimer, 0, 4)) {
        // forward.z nears -1 as the nose drops. With a limit value of 0 the throw starts below
        // -0.36, about 21 degrees nose-down, and needs at least one wheel line with a running
        // contact timer.
        PostThrow(driver, this, CVec3(0.0f, 0.0f, 1.0f), 54, 1, 0.0f, 0.0f, 1);
        PostThrow(passengers[0], this, CVec3(0.0f, 0.0f, 1.0f), 54, 1, 0.0f, 0.0f, 1);
    } else if (HasVehicleFlag(kFlagSunk)) {
        // ProcessWater sets and clears this bit. The riders go off against the direction of
        // travel, with the bike's momentum as the force.
        CVec3 away = -moveSpeed;
        away.MakeUnit();
        const float force = m_mass * moveSpeed.Length();
        PostThrow(driver, this, away, 53, 0, force, 0.0f, 0);
        PostThrow(passengers[0], this, away, 53, 0, force, 0.0f, 0);
    }

    // 2, 3. Handbrake, smoothed steering and pitch.
    SetVehicleFlag(VehicleFlag::handbrake, pad->GetHandbrakeValue() != 0);
    // Each step closes 0.2 * dt of the gap to the stick: at dt 1 a full stick gives 0.2, 0.36,
    // 0.488 and so on. A dt above 5 would overshoot the target, and the clamp keeps that within
    // -1..1.
    steerInput += dt * ((-static_cast<float>(pad->GetVehicleSteerX()) / 128.0f - steerInput) * 0.2f);
    steerInput = std::clamp(steerInput, -1.0f, 1.0f);
    float& pitch = riderState.pitchInput;
    pitch += dt * ((-static_cast<float>(pad->GetVehicleSteerY()) / 128.0f - pitch) * 0.2f);
    pitch = std::clamp(pitch, -1.0f, 1.0f);

    // 4. Pedals.
    const int32_t v = pad->GetAccelerateValue();
    const int32_t w = pad->GetBrakeValue();
    // Equal pressure on both buttons cancels to 0, and the result stays within -1..1.
    const float a = static_cast<float>(v - w) / 255.0f;
    const float f = CVec3::Dot(moveSpeed, m.forward);
    // Near standstill the signed value goes straight to the gas, so the brake button alone
    // reverses the bike.
    if (std::fabs(f) < 0.01f) {
        // Both buttons pressed past 150 keep their separate values instead of the difference: 255
        // and 200 give gas 1 and brake 0.78. Kind 10 is left out.
        if (v > 150 && w > 150 && vehicleKind != 10) {
            gasPedal = static_cast<float>(v) / 255.0f;
            brakePedal = static_cast<float>(w) / 255.0f;
            burnout = 1;
        } else {
            gasPedal = a;
            brakePedal = 0.0f;
        }
    } else if (f >= 0.01f) {
        // Rolling forward, a negative value brakes: brake button full gives gas 0 and brake 1.
        // Once the speed falls under 0.01 the same input turns into reverse gas.
        gasPedal = a >= 0.0f ? a : 0.0f;
        brakePedal = a >= 0.0f ? 0.0f : -a;
    } else {
        // The mirror case when rolling backward: the accelerator brakes and the brake button
        // drives further back.
        gasPedal = a >= 0.0f ? 0.0f : a;
        brakePedal = a >= 0.0f ? a : 0.0f;
    }

    // 5. Steering.
    if (!CAreaTable::IsSwitchedOff(static_cast<int8_t>(m_area)))
        steerAngle = steerInput * (handling ? handling->value20 * kDegree : 0.0f);

    // 6. Wobbly controls.
    if (HasVehicleFlag(kFlagWobbly)) {
        const uint32_t t = CFrameClock::gameTimeMs;
        // The clock is cut into slots of 4096 ms. In three of every four the throttle is forced
        // full open; in the fourth the rider's own gas counts.
        gasPedal = ((t >> 12) & 3u) == 3u ? gasPedal : 1.0f;
        // In units of 1024 ms, the rider's brake works in slots 6 to 9 of every 16 and is off
        // otherwise. The gas is the rider's in slots 12 to 15, so the two windows never overlap.
        brakePedal = ((((t >> 10) + 6u) & 12u) == 12u) ? brakePedal : 0.0f;
        SetVehicleFlag(VehicleFlag::handbrake, false);
        // The pull changes side every 2048 ms. It is added to the angle step 5 has just set, so it
        // does not build up from step to step.
        steerAngle += (t & (1u << 11)) ? 0.08f : -0.03f;
    }

    // 7. Disabled controls.
    CControlPad* pad0 = CControlPad::ForPlayer(0);
    // Comes last so that the full brake also beats the wobbly controls. The flags are those of pad
    // 0, whichever pad steers the bike.
    if (pad0 && pad0->disableFlags && CSaveGame::gameStateWord != 2) {
        SetVehicleFlag(VehicleFlag::handbrake, true);
        gasPedal = 0.0f;
        brakePedal = 1.0f;
        if (auto* ped = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(padIndex)))
            ped->ScatterNearbyTraffic();
        const float speed = moveSpeed.Length();
        // Scaling the whole vector caps the speed but keeps the direction: 0.56 is multiplied by
        // 0.5.
        if (speed > 0.28f)
            moveSpeed *= 0.28f / speed;
    }
}

void CMotorbikeEntity::ApplySurfaceDrag(uint32_t* stepFlags)
{
    bool sand = false, rough = false;
    for (int32_t i = 0; i < 4; ++i) {
        // A compression of 1 means the line touches nothing, so its contact's surface must not be
        // used.
        if (!(wheelCompression[i] < 1.0f))
            continue;
        const uint8_t surface = wheelContacts[i].surfaceB;
        if (CSurfaceTable::ms_table.AdhesionClassOf(surface) == kSandAdhesionClass)
            sand = true;
        else if (surface == kDragSurface)
            rough = true;
    }
    if (!sand && !rough)
        return;
    const float dt = CFrameClock::timeStep;
    const CPlacementMatrix& m = GetFullMatrix();
    // Takes out the motion along the bike's up axis, so the drag acts only in the plane it rides
    // on.
    CVec3 v = moveSpeed - m.up * CVec3::Dot(moveSpeed, m.up);
    if (sand) {
        if (gasPedal > 0.3f) {
            // The speed test (below 0.3) must come before the forward part is removed. With the
            // gas open the drag then damps only the sideways slide, leaving the bike able to pull
            // forward.
            if (v.LengthSquared() < 0.09f)
                *stepFlags |= kStepOnSand;
            v -= m.forward * CVec3::Dot(v, m.forward);
        }
        ApplyMoveImpulse(v * (m_mass * -0.02f * dt));
    } else {
        // The mass cancels out in the speed change: at dt 1 this surface takes 0.3 percent of the
        // speed, against 2 percent on sand. Sand wins when the wheels touch both.
        ApplyMoveImpulse(v * (-0.003f * m_mass * dt));
    }
}

void CMotorbikeEntity::ApplyImpactDamage(int32_t, CWorldEntity* other, const CVec3&, const CVec3& normal, int32_t,
                                         float threshold)
{
    if (threshold > 0.0f || m_damageImpulse < 1.0f || !HasVehicleFlag(VehicleFlag::canBeDamaged))
        return;
    // The player scaling applies to this copy, used for the stand and the health; the knock-off
    // test below gets the unscaled impulse.
    float d = m_damageImpulse;
    ScaleDamageForPlayer(d);
    if ((bikeFlags & kOnStand) && d > 20.0f)
        bikeFlags = static_cast<uint8_t>(bikeFlags & ~kOnStand);
    // Runs ahead of the immunity test, so riders can be thrown from a bike that itself takes no
    // damage from impacts.
    ApplyRiderKnockOff(this, normal, m_damageImpulse);
    const bool byVehicle = other && other->GetType() == ENTITY_TYPE_VEHICLE;
    if (byVehicle) {
        lastDamageWeapon = 49;
        Track(lastDamageEntity, other);
    }
    if (m_physicalFlags & PHYS_IMMUNE_TO_IMPACTS)
        return;
    // A building normal within about 53 degrees of the bike's up axis is a landing on the wheels
    // and costs no health.
    if (other && other->GetType() == ENTITY_TYPE_BUILDING && CVec3::Dot(normal, GetFullMatrix().up) > 0.6f)
        return;

    const uint8_t status = GetStatus();
    if (d > 25.0f && status != VEHICLE_STATUS_WRECKED) {
        CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
        const bool byPlayerVehicle = playerVehicle && other == playerVehicle;
        // The player is blamed for ramming a police bike only when moving faster than 0.1 and at
        // least as fast as the bike; equal speeds count.
        if (HasVehicleFlag(VehicleFlag::countedAsPolice) && byPlayerVehicle && status != VEHICLE_STATUS_ABANDONED &&
            !(moveSpeed.Length() > playerVehicle->moveSpeed.Length()) && playerVehicle->moveSpeed.Length() > 0.1f)
            if (auto* player = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(-1)))
                player->RaiseWantedLevel(1);
        const float b = (d - 25.0f) * (handling ? handling->value29 : 1.0f);
        if (b > 0.0f) {
            const bool own = playerVehicle == this;
            auto* otherVehicle = byVehicle ? static_cast<CVehicleEntity*>(other) : nullptr;
            if (b > 5.0f && driver && otherVehicle && otherVehicle->driver &&
                !(own && otherVehicle->creationSource == 2))
                driver->Speak(66);
            // The first 25 units of a hit are free. With factor 1 a hit of 65 leaves b = 40, which
            // costs the player's bike 20, another bike 10, or 26.7 if the player's vehicle struck
            // it. Armour is tested before that last case and cuts it to 3.3.
            const bool armoured = HasVehicleFlag(kFlagArmoured);
            float loss;
            if (own)
                loss = armoured ? b / 6.0f : b * 0.5f;
            else if (armoured)
                loss = b / 12.0f;
            else if (byPlayerVehicle)
                loss = b / 1.5f;
            else
                loss = b * 0.25f;
            const float before = health;
            health = before - loss;
            // One hit cannot take a bike from above 1 to below it: health 30 with a loss of 40
            // ends at 1.
            if (before > 1.0f && health < 1.0f)
                health = 1.0f;
        }
    }
    // The flag lets only the first hit that finds the health under 250 name the culprit and
    // restart the burn timer; later hits change neither.
    if (health < 250.0f && !(bikeFlags & kFireCulpritKept)) {
        bikeFlags |= kFireCulpritKept;
        burnTimer = 0.0f;
        Track(fireCulprit, other);
    }
}

int32_t CMotorbikeEntity::ApplyRiderKnockOff(CVehicleEntity* bike, const CVec3& n, float x)
{
    CPedEntity* driver = bike ? bike->driver : nullptr;
    CPedEntity* passenger = bike ? bike->passengers[0] : nullptr;
    // Without a driver nobody is thrown, even if a passenger is seated. The mass test guards the
    // division below.
    if (!driver || bike->m_mass <= 0.0f)
        return 0;
    const float skill = driver->RidingSkill();
    // Scales the impulse to a bike of mass 800, so one of 400 doubles it. Skill then softens it:
    // for a player the factor falls from 0.42 to 0.21 at skill 1, for others from 1 to 0.4, and
    // class 2 gets no relief.
    float k = x * 800.0f / bike->m_mass;
    if (bike->GetStatus() == VEHICLE_STATUS_PLAYER)
        k *= 0.42f * (1.0f - 0.5f * skill);
    else if (FallOffClass(driver) != 2)
        k *= 1.0f - 0.6f * skill;
    if (!(k > 10.0f) || driver->pedState != PED_DRIVING)
        return 0;
    // A driver busy with a drive-by stays on, except a cop, for whom the task is not looked up.
    if (driver->pedType != kPedTypeCop && driver->mind) {
        const CTask* primary = driver->mind->taskManager.CurrentPrimary();
        if (primary && primary->GetTypeId() == kTaskDriveBy)
            return 0;
    }

    const CPlacementMatrix& m = bike->GetFullMatrix();
    const float u = CVec3::Dot(n, m.forward);
    // The weight of blows along the bike's length. It jumps when the normal is close to both the
    // bike's axis and straight up, as when it stands on end: n.z 0.9 gives 7 * 0.81 + 0.6 = 6.27.
    // An upside-down bike gets 5 whatever the normal.
    float a = 0.6f;
    if (std::fabs(u) > 0.85f && n.z >= 0.85f)
        a = 7.0f * n.z * n.z + 0.6f;
    const float c = m.up.z < 0.0f ? 5.0f : a;
    float front = c, back = 1.5f, up = 0.05f;
    if (bike->m_modelIndex == 468) {
        front = 0.65f * c;
        up = 0.0375f;
    } else if (bike->vehicleKind == 2) {
        front = 0.65f * c;
        back = 3.0f;
        up = 0.0375f;
    }
    if (u > 0.0f)
        front *= 1.0f - 0.6f * skill;
    if (driver->IsPlayerType() && CAttributeZones::PlayerInCameraZone2()) {
        const CVec3 p = driver->GetPosition();
        if (CAttributeZones::FlagsAt(p.x, p.y, p.z) & 0x2u)
            return 0;
    }
    const float nUp = CVec3::Dot(n, m.up);
    // The last two terms split the vertical part: a normal along the up axis counts little, one
    // against it 1.5 or 3. The minimum is negative or 0, so subtracting it adds. With k 100, a
    // normal straight against forward and front 0.6, the result is 60: enough to throw class 3 but
    // not others.
    const float big = k * (front * std::fabs(u) + 0.45f * std::fabs(CVec3::Dot(n, m.right)) +
                           up * std::max(nUp, 0.0f) - back * std::min(nUp, 0.0f));
    bool thrown = big > 75.0f || (big > 20.0f && FallOffClass(driver) == 3);
    // Comes last because it overrides the force: one rider of class 1 keeps both on.
    if (FallOffClass(driver) == 1 || FallOffClass(passenger) == 1)
        thrown = false;
    if (!thrown)
        return 0;
    const CVec3 away = CVec3(-n.x, -n.y, 0.0f);
    PostThrow(driver, bike, n, 49, driver->GetSideOfDirection(away), x, 0.05f * big, 1);
    if (passenger)
        PostThrow(passenger, bike, n, 49, passenger->GetSideOfDirection(away), x, 0.05f * big, 0);
    return 1;
}

void CMotorbikeEntity::ProcessWater()
{
    CVec3 point(0.0f, 0.0f, 0.0f), impulse(0.0f, 0.0f, 0.0f);
    if (!CBuoyancy::Process(this, point, impulse, buoyancyValue)) {
        vehicleFlags &= ~kFlagSunk;
        m_physicalFlags &= ~(PHYS_IN_WATER | PHYS_TOUCHING_WATER);
        return;
    }
    m_physicalFlags |= PHYS_TOUCHING_WATER;
    ApplyMoveImpulse(impulse);
    ApplyImpulseAtPoint(impulse, point);

    const float dt = CFrameClock::timeStep;
    const float unit = m_mass * 0.008f;
    if (unit <= 0.0f || buoyancyValue <= 0.0f)
        return;
    // The lift as a multiple of unit per time, so 1 means the water gives exactly unit * dt. The
    // floor of 0.01 avoids dividing by a zero time step.
    float s = impulse.z / (unit * std::max(dt, 0.01f));
    // Measures a weak floater against its own buoyancy: at half of unit, s grows by 2.1.
    if (buoyancyValue < unit)
        s = unit * 1.05f / buoyancyValue * s;
    if (m_physicalFlags & PHYS_HEAVY_IN_COLLISIONS)
        s *= 1.5f;
    // Raising to dt makes the damping independent of the step length: s = 1 keeps 0.95 at dt 1 and
    // 0.9025 at dt 2. The base never drops under 0.5.
    const float damp = std::pow(std::max(1.0f - 0.05f * s, 0.5f), dt);
    moveSpeed *= damp;
    turnSpeed *= damp;

    bool lineFree = false, anyTouching = false;
    for (float c : wheelCompression) {
        lineFree = lineFree || !(c < 1.0f);
        anyTouching = anyTouching || c < 1.0f;
    }
    // Deep means s above 0.8, or above 0.4 with at least one wheel line off the ground. At 0.6
    // with all four lines touching the bike is still wading.
    if (!(s > 0.8f || (s > 0.4f && lineFree))) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        vehicleFlags &= ~kFlagSunk;
        return;
    }
    m_physicalFlags |= PHYS_IN_WATER;
    vehicleFlags |= kFlagSunk;
    moveSpeed.z = std::max(moveSpeed.z, -0.1f);
    auto rider = [&](CPedEntity* ped, bool isDriver) {
        if (!ped)
            return;
        ped->m_physicalFlags |= PHYS_TOUCHING_WATER;
        const bool player = ped->IsPlayerType();
        if (player)
            CPlayerPedEntity::HandleBreath(ped, true, 1.0f);
        if (!player && (bikeFlags & kRidersStayInDeepWater))
            return;
        // With no line touching, the bike is afloat and its riders are thrown. If a line still
        // touches, riders other than players are hurt instead.
        if (!anyTouching) {
            PostThrow(ped, this, m_damageNormal, 53, 0, m_damageImpulse, 0.0f, isDriver ? 1 : 0);
            if (isDriver)
                vehicleFlags &= ~VehicleFlag::engineOn;
        } else if (!player) {
            CEventHurt hurt(this, CFrameClock::gameTimeMs, 53, 3, 0, 1);
            if (hurt.ConcernsPed(ped)) {
                CPedDamageInfo(this, 53, 3, 0, dt).ApplyToPed(ped, hurt.result, true);
                if (ped->mind)
                    ped->mind->eventQueue.Post(hurt, 0);
            }
        }
    };
    rider(driver, true);
    for (CPedEntity* p : passengers)
        rider(p, false);
    if (!driver)
        vehicleFlags &= ~VehicleFlag::engineOn;
}

void CMotorbikeEntity::RandomHornOrSpeech()
{
    const bool quiet = hornTimer == 0 || hornTimer == 0xFFFF;
    if (!(quiet || GetStatus() == VEHICLE_STATUS_WRECKED) || hornLevel != 0)
        return;
    // Counts calls, not time: the wait shortens only when a horn is asked for.
    if (hornCooldown > 0) {
        --hornCooldown;
        return;
    }
    hornCooldown = static_cast<uint8_t>(150u + (static_cast<uint32_t>(GameRandom()) & 127u));
    // The low three bits of the new wait also pick the response: 0 and 1 sound the horn, 2 and 3
    // add speech if request bit 0 is set, 4 to 7 only speak. A wait of 200 has low bits 0, so just
    // the horn.
    const uint32_t k = hornCooldown & 7u;
    if (k <= 1) {
        hornLevel = 45;
    } else if (k <= 3) {
        if ((hornRequest & 1u) && driver)
            driver->Speak(22);
        hornLevel = 45;
    } else if (driver) {
        driver->Speak(22);
    }
}

void CMotorbikeEntity::RequestHorn()
{
    if (hornRequest & 3u)
        RandomHornOrSpeech();
}

void CMotorbikeEntity::CountDownHornFrames()
{
    if (hornLevel > 0)
        --hornLevel;
}

void CMotorbikeEntity::PassengerSeatPoint(CVec3& out, float a, float b, float c, float d, float e, float f)
{
    const CPlacementMatrix& m = GetFullMatrix();
    // Builds axes without the bike's roll: h is level and points to its right, v is square to h
    // and forward. For forward (0, 1, 0) they are (1, 0, 0) and (0, 0, 1).
    const CVec3 h = CVec3::Cross(m.forward, CVec3(0.0f, 0.0f, 1.0f));
    const CVec3 v = CVec3::Cross(h, m.forward);
    const CCollisionShape* shape = GetCollisionShape();
    // How far the box's top exceeds its half width, never below 0, and 0 without a shape.
    const float r = shape ? std::max(shape->box.max.z - shape->box.max.x, 0.0f) : 0.0f;
    // The lean moves the point sideways by up·h times r: with r 0.6 and a 30 degree lean on level
    // ground that is 0.3. The height along v is not changed by it.
    out = m.position + h * ((d - a) + CVec3::Dot(m.up, h) * r) + m.forward * (e - b) + v * (f - c);
}
