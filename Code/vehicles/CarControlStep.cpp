// The car's control step, its water step and its wheel probe lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Code/Core/WorldGrid.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/WaterCannons.h"
#include "OS/OsLog.h"

namespace {

// Stands in for an angle on an axle that does not steer; AxleSteerAngles hands it out and
// ProcessAxle receives it.
constexpr float kNoSteering = -999.0f;
constexpr int32_t kWaterSurface = 39;
constexpr int32_t kCheatBoostedCars = 35;
constexpr int32_t kCheatWaterHover = 41;
constexpr int32_t kCheatNitro = 61;
constexpr int32_t kCheatHop = 99;

// Two flags in one mask: the test for it compares against the whole mask, so a car with just one
// of them set still moves.
constexpr uint32_t PHYS_STAY_PUT = PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;

// The masks are 64 bits wide because some bits lie above 31, and because inverting a 32-bit
// unsigned mask to clear a flag would wipe the upper half of vehicleFlags.
constexpr uint64_t kFlagEngineOn = 1ull << 4;
constexpr uint64_t kFlagSkipRoadWork = 1ull << 13;
constexpr uint64_t kFlagWheelTouched = 1ull << 24;
constexpr uint64_t kFlagEngineSoundGear = 1ull << 29;
constexpr uint64_t kFlagSinking = 1ull << 30;
constexpr uint64_t kFlagOnEntity = 1ull << 33;
constexpr uint64_t kFlagBoost = 1ull << 57;

constexpr uint32_t kHandlingRearOnlySteer = 1u << 5;
constexpr uint32_t kHandlingRearSteer = 1u << 6;
constexpr uint32_t kHandlingHydraulics = 1u << 17;
constexpr uint32_t kHandlingNitro = 1u << 19;
constexpr uint32_t kHandlingRearAxleFirst = 1u << 23;

bool Cheat(int32_t index) { return CCheatCodes::flags[index] != 0; }

// These accessors give the numbered handling values their meaning in one place. They take a
// reference, so callers check handling for null first.
float SuspensionForce(const CCarHandling& h) { return h.value21to27[0]; }
float SuspensionUpper(const CCarHandling& h) { return h.value21to27[3]; }
float SuspensionLower(const CCarHandling& h) { return h.value21to27[4]; }
float Traction(const CCarHandling& h) { return h.value8; }
float Brake(const CCarHandling& h) { return h.value17; }
float SteeringLockRadians(const CCarHandling& h) { return h.value20 * kPi / 180.0f; }

// Null for an unknown index and for a model that is not a vehicle; BuildWheelProbeLines then falls
// back to wheel size 1 and positions at the origin.
CVehicleModelDef* VehicleModel(int32_t index)
{
    CModelDef* def = CModelDefStore::Get(index);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// A handling record whose values would divide by zero is reported once per handling id.
void ReportBadHandling(const CCarHandling* h, const char* what)
{
    // The extra last slot is shared by a null record and ids out of range. The mark is per id and
    // not per message, so the first problem found for an id is the one that gets logged.
    static bool reported[HANDLING_COUNT + 1] = {};
    const int32_t id = h && h->id >= 0 && h->id < HANDLING_COUNT ? h->id : HANDLING_COUNT;
    if (reported[id])
        return;
    reported[id] = true;
    OsLogFormat("handling %d: %s is 0, its term is left out", id, what);
}

// Wheels 0 and 2 are the front pair, 1 and 3 the rear pair. A missing record, or a type other than
// '4' and 'F', counts as rear-wheel drive.
bool IsDriven(const CCarHandling* h, int32_t wheel)
{
    const uint8_t type = h ? h->transmission.driveType : 'R';
    if (type == '4')
        return true;
    const bool front = wheel == 0 || wheel == 2;
    return type == 'F' ? front : !front;
}

} // namespace

// Lays one vertical probe line per wheel into the collision shape and derives travel, line length,
// ride heights and hub heights from it. ControlStep later divides by these travels and lengths. It
// can run again on a shape that already has lines, which are then rewritten in place.
void CCarEntity::BuildWheelProbeLines()
{
    CCollisionShape* shape = GetCollisionShape();
    if (!shape || !handling)
        return;
    if (!shape->data)
        shape->CreateEmptyData();
    if (!shape->data)
        return;
    bool fresh = false;
    if (!shape->data->lines) {
        // Lines allocated on their own need arrays of their own.
        shape->SeparateData();
        CCollisionShapeData* d = shape->data;
        const int32_t count = m_modelIndex == 432 ? 12 : 4;
        d->lines = std::calloc(static_cast<size_t>(count), sizeof(CCollisionLine));
        if (!d->lines)
            return;
        d->numLines = static_cast<uint8_t>(count);
        // The same pointer can hold discs or lines, told apart by this flag. Clearing it makes
        // HasDiscs false, so the new zeroed array is read as lines.
        d->dataFlags = static_cast<uint8_t>(d->dataFlags & ~COLDATA_DISCS);
        fresh = true;
    }
    CCollisionShapeData* d = shape->data;
    if (d->HasDiscs() || d->numLines < 4)
        return;
    CCollisionLine* lines = d->Lines();
    CVehicleModelDef* model = VehicleModel(m_modelIndex);
    const float frontSize = model ? model->frontWheelScale : 1.0f;
    const float rearSize = model ? model->rearWheelScale : 1.0f;
    const float upper = SuspensionUpper(*handling);
    const float lower = SuspensionLower(*handling);
    static const int32_t kWheelParts[4] = {5, 7, 2, 4};
    for (int32_t i = 0; i < 4; ++i) {
        CVec3 p(0.0f, 0.0f, 0.0f);
        if (model)
            model->GetWheelPosition(i, &p, 0);
        (void)kWheelParts;
        if (vehicleKind == 2)
            p.x += p.x > 0.0f ? 0.15f : -0.15f;
        const float size = (i == 0 || i == 2) ? frontSize : rearSize;
        // The line starts at the upper suspension limit and ends half a wheel size below the lower
        // one. With upper 0.3, lower -0.1 and size 0.7 around height 0 it runs from 0.3 to -0.45:
        // travel 0.4, length 0.75.
        lines[i].Set(CVec3(p.x, p.y, p.z + upper), CVec3(p.x, p.y, p.z + lower - size * 0.5f));
        suspensionTravel[i] = upper - lower;
        probeLineLength[i] = lines[i].start.z - lines[i].end.z;
    }

    const float k = SuspensionForce(*handling);
    // The share of the travel at which the springs carry the car at rest: force 1 gives 0.75,
    // force 2 gives 0.875. A force of 0 would divide by zero, so it leaves the share at 0.
    float settle = 0.0f;
    if (k != 0.0f)
        settle = 1.0f - 1.0f / (4.0f * k);
    else
        ReportBadHandling(handling, "suspension force");
    // Distance from the ground up to the car's origin at rest: wheel radius plus settled travel,
    // less the height of the line's start. Radius 0.35, travel 0.4, share 0.75 and start 0.3 give
    // 0.35 + 0.3 - 0.3 = 0.35.
    rideHeightFront = frontSize * 0.5f + suspensionTravel[0] * settle - lines[0].start.z;
    rideHeightRear = rearSize * 0.5f + suspensionTravel[3] * settle - lines[3].start.z;
    for (int32_t i = 0; i < 4; ++i)
        wheelHubHeight[i] = ((i == 0 || i == 2) ? frontSize : rearSize) * 0.5f - rideHeightFront;

    // The box has to reach down to the probe's end and the sphere has to enclose the box corners,
    // or the broader tests could miss ground that the line would hit. Both only grow here.
    if (lines[0].end.z < shape->box.min.z)
        shape->box.min.z = lines[0].end.z;
    const float reach = std::max(shape->box.min.Length(), shape->box.max.Length());
    if (reach > shape->sphere.radius)
        shape->sphere.radius = reach;

    if (m_modelIndex == 441) {
        shape->sphere.radius = 2.0f;
        for (int32_t i = 0; i < d->numSpheres; ++i)
            d->spheres[i].radius = 0.3f;
    }

    // Lifts low collision spheres to a clearance above the resting ground. With limit -0.35 a
    // sphere at -0.2 of radius 0.5 shrinks to 0.4 and moves to 0.05, so its bottom sits exactly on
    // -0.35. The test on fresh keeps a later rebuild from altering the spheres again.
    if ((handling->modelFlags & (1u << 30)) && fresh) {
        const float m = (m_modelIndex == 571 ? 0.12f : 0.25f) - rideHeightFront;
        for (int32_t i = 0; i < d->numSpheres; ++i) {
            CCollisionSphere& s = d->spheres[i];
            if (s.centre.z - s.radius >= m)
                continue;
            if (s.radius > 0.4f)
                s.radius = std::max(0.4f, s.centre.z - m);
            s.centre.z = m + s.radius;
        }
    }

    if (m_modelIndex == 432 && d->numLines >= 12) {
        // The extra lines are blends of the front and rear wheel lines on each side. With wheels
        // at y 3 and -3 they fall at 1.8, 0.6, -0.6 and -1.8, an even spacing of 1.2.
        static const float kWeights[4] = {0.8f, 0.6f, 0.4f, 0.2f};
        for (int32_t j = 0; j < 4; ++j) {
            const float w = kWeights[j];
            lines[4 + j].Set(lines[0].start * w + lines[1].start * (1.0f - w), lines[0].end * w + lines[1].end * (1.0f - w));
            lines[8 + j].Set(lines[2].start * w + lines[3].start * (1.0f - w), lines[2].end * w + lines[3].end * (1.0f - w));
        }
    }
}

// Works out how hard the wheels may push and grip in this step and how much of the steering angle
// is kept. It reads drivenWheelsOnGround and wheelContactTimer, so ControlStep has to refresh both
// before calling it.
CCarEntity::DriveLimits CCarEntity::ComputeDriveLimits(float forwardSpeed, uint32_t driveControlBits)
{
    DriveLimits out{0.0f, 0.0f, 1.0f};
    if (!handling)
        return out;
    // Divides both acceleration and traction; 0 is replaced by 1 to keep the division valid.
    const float divisor = m_field1 != 0.0f ? m_field1 : 1.0f;
    const bool boosted = Cheat(kCheatBoostedCars);

    uint8_t mode = 0;
    // Running nitro, shown by a negative timer, takes precedence over the plain boost.
    if ((handlingFlags & kHandlingNitro) && nitroTimer < 0.0f)
        mode = 2;
    else if (boosted || (driveControlBits & 1u))
        mode = 1;
    // With the engine off, or for models with bit 25 or 26, acceleration stays 0, and
    // gearRevFraction and driveForceFactor are left as they were because the call that takes their
    // addresses is skipped.
    if (HasVehicleFlag(kFlagEngineOn) && !(handling->modelFlags & ((1u << 25) | (1u << 26)))) {
        out.acceleration = handling->transmission.DriveForce(gasPedal, gear, forwardSpeed, &gearRevFraction,
                                                             &driveForceFactor, drivenWheelsOnGround > 0, mode) /
                           divisor;
    }

    float t = Traction(*handling) * 0.004f * 0.25f / divisor;
    if (boosted)
        t *= 4.0f;
    // The hover pad grips like a boosted car while its lift is off.
    if (m_modelIndex == CPlaneEntity::kHoverPadModel)
        if (const auto* pad = dynamic_cast<const CPlaneEntity*>(this); pad && pad->HoverLift() == 0.0f)
            t *= 4.0f;
    const bool playerCar = this == CPlayerRecord::GetVehicle(-1, false);
    if (!playerCar) {
        // Cars other than the player's get extra grip and drive in two stages. The cheat takes
        // both, so traction grows by 1.2 * 1.3 = 1.56 on top of its factor 4, and acceleration by
        // 1.4 * 1.4 = 1.96.
        if ((driveControlBits & 1u) || boosted) {
            t *= 1.2f;
            out.acceleration *= 1.4f;
            if ((driveControlBits & 2u) || boosted) {
                t *= 1.3f;
                out.acceleration *= 1.4f;
            }
        }
    }
    out.traction = t;

    // Keeps a fast player car from steering further than its grip can follow. The lower speed
    // bound also keeps the division by the squared speed away from zero.
    if (forwardSpeed > 0.01f && (wheelContactTimer[0] > 0.0f || wheelContactTimer[1] > 0.0f) &&
        GetStatus() == VEHICLE_STATUS_PLAYER) {
        const float g = CSurfaceTable::ms_table.GetAdhesionOf(60, 1);
        // The allowed angle shrinks with the square of the speed. If t * g is 0.002, speed 0.4
        // gives asin(0.2) = 0.2, which on a 30 degree lock (0.52) leaves a scale of 0.38; at 0.2
        // it is asin(0.8) = 0.93 and nothing is cut. The min keeps the argument within asin's
        // domain.
        const float a = std::asin(std::min(16.0f * t * g / (forwardSpeed * forwardSpeed), 1.0f));
        const CVec3 right = GetFullMatrix().right;
        const float side = CVec3::Dot(moveSpeed, right);
        // A car sliding sideways while steered with the matching sign, or with the handbrake on,
        // keeps its full steering so that a slide can be controlled.
        if ((side > 0.05f && steerAngle < 0.0f) || (side < -0.05f && steerAngle > 0.0f) ||
            HasVehicleFlag(VehicleFlag::handbrake)) {
            out.steerScale = 1.0f;
        } else {
            const float lock = SteeringLockRadians(*handling);
            out.steerScale = lock > 0.0f ? std::min(a / lock, 1.0f) : 1.0f;
        }
    }
    return out;
}

// Rear-only steering wins over the other flag and negates the angle, because a rear axle must turn
// the opposite way to swing the car to the same side. Call it after steerAngle has been scaled,
// since it copies the value.
void CCarEntity::AxleSteerAngles(float* front, float* rear) const
{
    *front = (handlingFlags & kHandlingRearOnlySteer) ? kNoSteering : steerAngle;
    *rear = (handlingFlags & kHandlingRearOnlySteer) ? -steerAngle
            : (handlingFlags & kHandlingRearSteer)   ? rearSteerAngle
                                                     : kNoSteering;
}

// Runs one simulation step of the car: driver input, the sleep test, model parts, then either the
// frozen shortcut or collisions, water, wheels and flight, and last fire, rumble, towing and
// leftover motion. Wheel compression arrives from collision as a fraction of the probe line, is
// rescaled to suspension travel, used by the axles, saved and reset. Two early returns, for driver
// control and for waiting on ground that has yet to move, skip everything after them.
void CCarEntity::ControlStep()
{
    const float dt = CFrameClock::timeStep;
    // Control bits for this step, which ProcessDriverControl may change through the pointer. Bit 1
    // feeds the boost in ComputeDriveLimits, 8 silences bumps and rumble, 16 asks for a hop.
    uint32_t bits = HasVehicleFlag(kFlagBoost) ? 1u : 0u;
    carFlags &= static_cast<uint8_t>(~0x40u);
    vehicleFlags &= ~(kFlagSkipRoadWork | kFlagOnEntity);
    burnout = 0;
    soundEmitter.Update();
    CPlacementMatrix& m = GetFullMatrix();

    if (m_modelIndex != 420 && m_modelIndex != 438 && m.up.z < 0.0f)
        carFlags &= static_cast<uint8_t>(~1u);

    // The flying kinds explode on a crash landing.
    bool explode = false;
    if (vehicleKind == 3 || vehicleKind == 4) {
        const int8_t mission = driveState.driveMission;
        const uint8_t status = GetStatus();
        bool test;
        // Missions 57 and 58 are watched until the craft is a wreck. Otherwise only a player's
        // craft with health below 250 and fire kind 2 qualifies.
        if (mission == 57 || mission == 58)
            test = status != VEHICLE_STATUS_WRECKED;
        else
            test = status == VEHICLE_STATUS_PLAYER && health < 250.0f && fireKind == 2;
        if (test) {
            bool anyCompressed = false;
            for (float c : wheelCompression)
                anyCompressed = anyCompressed || c < 1.0f;
            const bool inWater = HasPhys(PHYS_IN_WATER);
            const bool hit = (m_damageImpulse > 0.0f && m_damageNormal.z > 0.0f) ||
                             (!HasPhys(PHYS_FROZEN) &&
                              (inWater || anyCompressed || moveSpeed == CVec3(0.0f, 0.0f, 0.0f)));
            // A hit counts only once the fall has stopped, except in water, where a craft still
            // moving down explodes as well. The result is used by ProcessFire near the end.
            explode = hit && (moveSpeed.z >= 0.0f || inWater);
        }
    }

    if (Cheat(kCheatHop) && GetStatus() == VEHICLE_STATUS_PLAYER && (m_modelIndex == 438 || m_modelIndex == 420))
        bits |= 16u;
    if (Cheat(kCheatNitro) || (bits & 16u)) {
        handlingFlags |= kHandlingNitro;
        nitroCharges = 101;
    }

    UpdateHornTimer();
    UpdateFade();
    UpdateIgnitionBomb();

    // A true result ends the step here, before the sleep test and all collision, wheel and towing
    // work.
    if (ProcessDriverControl(&bits))
        return;

    // Sleep test of parked and wrecked cars.
    const uint8_t status = GetStatus();
    bool frozen = false;
    if (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED) {
        // Settled means the car is already at an exact standstill, with its last wheel in contact
        // in the previous step and no wheel newly touched. Such a car may freeze at once instead
        // of waiting out the counter.
        const bool settled =
            !HasVehicleFlag(kFlagWheelTouched) && moveSpeed == CVec3(0.0f, 0.0f, 0.0f) && prevWheelCompression[3] != 1.0f;
        // Wrecks get wider limits than abandoned cars, so they come to rest sooner. Kind 4 has its
        // own values, with the tighter move limit while another vehicle is hitting it.
        float moveLimit = status == VEHICLE_STATUS_ABANDONED ? 0.003f : 0.006f;
        float turnLimit = status == VEHICLE_STATUS_ABANDONED ? 0.0009f : 0.0015f;
        float pushLimit = status == VEHICLE_STATUS_ABANDONED ? 0.005f : 0.015f;
        const CPhysicalEntity* other = AsPhysical(m_damageEntity);
        if (vehicleKind == 4) {
            moveLimit = m_damageImpulse > 0.0f && other && other->IsVehicle() ? 0.003f : 0.009f;
            turnLimit = 0.003f;
            pushLimit = 0.1f;
        }
        CVec3& avgMove = m_extraVectors[0];
        CVec3& avgTurn = m_extraVectors[1];
        // Each step halves the old average and adds half the current speed, so a single jolt fades
        // quickly: from 0, a steady speed of 0.01 gives 0.005, then 0.0075.
        avgMove = (avgMove + moveSpeed) * 0.5f;
        avgTurn = (avgTurn + turnSpeed) * 0.5f;
        const bool moving = avgMove.LengthSquared() > (moveLimit * dt) * (moveLimit * dt) ||
                            avgTurn.LengthSquared() > (turnLimit * dt) * (turnLimit * dt) ||
                            m_stepDistance >= pushLimit ||
                            (m_damageImpulse > 0.0f && other && other->IsPed());
        // Putting the counter back to 10 keeps the byte from running over while the car sleeps,
        // and leaves it one quiet step away from freezing again.
        auto freeze = [&] {
            if (!(settled && m_counterByte <= 10))
                m_counterByte = 10;
            moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            frozen = true;
        };
        if (moving) {
            // A car at a standstill freezes even though its averages or a recorded push still
            // exceed the limits.
            if (settled) {
                ++m_counterByte;
                freeze();
            } else {
                m_counterByte = 0;
            }
        } else if (HasPhys(PHYS_IN_WATER) && !settled &&
                   (GetPosition() - CGameCamera::GetPosition()).LengthSquared() < 50.0f * 50.0f) {
            m_counterByte = 0;
        } else {
            // From a counter of 0, ten quiet steps raise it to 10 and the eleventh freezes the
            // car.
            ++m_counterByte;
            if (settled || m_counterByte > 10)
                freeze();
        }
        bool onWaterWheel = false;
        for (int32_t i = 0; i < 4; ++i)
            onWaterWheel = onWaterWheel || (wheelCompression[i] < 1.0f && wheelContacts[i].surfaceB == kWaterSurface);
        // Cases that must keep simulating although they look still: a turning rotor, models 417
        // and 447 with no wheel down and no hit, and cars that can ride on water while a wheel
        // touches its surface.
        const bool neverFrozen =
            ((handling && (handling->modelFlags & (1u << 25))) && rotorSpeed > 0.0f) ||
            ((m_modelIndex == 417 || m_modelIndex == 447) && wheelsOnGround == 0 && m_damageImpulse == 0.0f) ||
            ((m_modelIndex == 539 || Cheat(kCheatWaterHover)) && onWaterWheel);
        if (frozen && neverFrozen) {
            frozen = false;
            m_counterByte = 0;
        }
    }

    // Standing on other entities: in the first pass, one that has not moved yet this frame is waited for.
    for (int32_t i = 0; i < 4; ++i) {
        if (!wheelGroundEntity[i])
            continue;
        SetVehicleFlag(kFlagOnEntity, true);
        // The wait applies to the first pass only. In the second the car goes on regardless, so
        // two entities resting on each other cannot hold each other up.
        if (!CWorldGrid::secondControlPass && wheelGroundEntity[i]->HasFlag(ENTITY_FLAG_COLLISION_DONE)) {
            m_flags |= ENTITY_FLAG_BIT6;
            return;
        }
    }
    // The entity underneath may move at any time, so a car standing on one never sleeps.
    if (HasVehicleFlag(kFlagOnEntity)) {
        frozen = false;
        m_counterByte = 0;
    }
    m_physicalFlags = frozen ? (m_physicalFlags | PHYS_FROZEN) : (m_physicalFlags & ~PHYS_FROZEN);

    ApplyImpactDamage(m_damagePiece, m_damageEntity, m_damagePoint, m_damageNormal, 49, 0.0f);

    // Model-specific moving parts.
    bool partMoved = false;
    switch (m_modelIndex) {
    case 406: case 443: case 486: case 524: case 530: case 592:
        partMoved = ProcessMovablePart(-1.0f);
        break;
    case 407: case 601:
        if (status == VEHICLE_STATUS_PLAYER)
            CWaterCannons::FireFromVehicle(this, nullptr);
        break;
    case 432: case 564:
        ProcessTurret();
        break;
    case 525: case 531:
        ProcessTowArm();
        break;
    default:
        if (handlingFlags & kHandlingHydraulics) {
            if (bits & 16u)
                Hop();
            ProcessHydraulics();
        } else if (status == VEHICLE_STATUS_PLAYER && (bits & 16u)) {
            Hop();
            handlingFlags |= kHandlingHydraulics;
            ProcessHydraulics();
        } else if (Cheat(kCheatBoostedCars) && status == VEHICLE_STATUS_PLAYER && moveSpeed.LengthSquared() > 0.04f) {
            Hop();
        }
        break;
    }
    // A moving part shifts the car's load or contacts, so the freeze decided above is withdrawn in
    // both the local and the flag; later code reads one or the other.
    if (partMoved) {
        frozen = false;
        m_physicalFlags &= ~PHYS_FROZEN;
    }
    if (handlingFlags & kHandlingNitro) {
        ProcessNitro(0);
    } else {
        // Iterating over the addresses lets the members themselves be nulled, so no pointer to an
        // effect marked for destruction stays behind.
        for (CFxEffectInstance** flame : {&nitroFlameLeft, &nitroFlameRight}) {
            if (*flame)
                (*flame)->MarkForDestruction();
            *flame = nullptr;
        }
    }

    // The player's explosive charge.
    if (this == CPlayerRecord::GetVehicle(-1, false)) {
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        const uint8_t charge = bombState & 7u;
        if ((charge == 1 || charge == 2) && pad0 && pad0->IsVehicleBombPressed())
            ArmBomb();
    }

    // A sleeping car skips physics, water, wheels and flight, but still goes through fire, rumble
    // and towing below.
    if (frozen) {
        ClearCollisionState();
        vehicleFlags &= ~(kFlagWheelTouched | kFlagEngineSoundGear);
        nitroTimer = 1.0f;
    } else {
        if (!HasVehicleFlag(kFlagWheelTouched))
            ResolveCollisions(true);
        // These values are taken before the base step, which may change them. The old physical
        // flags are needed afterwards to tell entering the water from being in it.
        const bool landed = m_damageImpulse > 0.0f && m_damageNormal.z > 0.1f;
        const uint32_t physBefore = m_physicalFlags;
        const uint64_t entityBefore = m_flags;
        CPhysicalEntity::ControlStep();
        // Model 460 uses the boat handling of its id for water and then keeps the touching flag
        // equal to the in-water flag; other models go through the car's own water step.
        if (m_modelIndex == 460) {
            CVehicleEntity::ProcessWater(CHandlingData::Store().BoatHandlingFor(handling ? handling->id : 0),
                                         turretHeading, (entityBefore & ENTITY_FLAG_TOUCHING_FIXED) != 0, landed);
            m_physicalFlags = HasPhys(PHYS_IN_WATER) ? (m_physicalFlags | PHYS_TOUCHING_WATER)
                                                     : (m_physicalFlags & ~PHYS_TOUCHING_WATER);
        } else {
            ProcessWater();
        }
        // True only in the step in which the car enters the water, so breath is refilled once and
        // not while it stays there.
        if (!(physBefore & PHYS_IN_WATER) && HasPhys(PHYS_IN_WATER)) {
            auto refill = [](CPedEntity* ped) {
                if (auto* player = dynamic_cast<CPlayerPedEntity*>(ped))
                    if (player->IsPlayerType() && player->playerData)
                        player->RefillBreath();
            };
            if (driver && driver->IsPlayerType())
                refill(driver);
            else
                for (int32_t i = 0; i < passengerCount && i < kSeats; ++i)
                    refill(passengers[i]);
        }
        // This model flies before its wheels are processed and the others after; the two opposite
        // tests keep it to one call per step.
        if (m_modelIndex == 464)
            ProcessFlight();

        if (!(carFlags & 0x80)) {
            for (int32_t i = 0; i < 4; ++i) {
                if (probeLineLength[i] == 0.0f) {
                    ReportBadHandling(handling, "probe line length");
                    continue;
                }
                // The share of the probe line taken up by the wheel below the travel. Travel 0.4
                // on a length of 0.75 gives 0.467, so a raw hit at 0.733 becomes 0.5, while 1
                // stays 1 and still means no contact. Zero length or zero travel would divide by
                // zero and is skipped.
                const float f = 1.0f - suspensionTravel[i] / probeLineLength[i];
                if (f == 1.0f) {
                    ReportBadHandling(handling, "suspension travel");
                    continue;
                }
                wheelCompression[i] = (wheelCompression[i] - f) / (1.0f - f);
            }
        }
        ProcessWheels();

        // Contact points and their speeds.
        CVec3 points[4];
        CVec3 speeds[4];
        const CCollisionShape* shape = GetCollisionShape();
        const CCollisionShapeData* data = shape ? shape->data : nullptr;
        for (int32_t i = 0; i < 4; ++i) {
            if (wheelCompression[i] < 1.0f) {
                // Offsets are relative to the car's position but in world axes, as GetSpeedAtPoint
                // is given them. A wheel in the air uses the lower end of its line or disc
                // instead, turned by the matrix.
                points[i] = wheelContacts[i].point - GetPosition();
                wheelSkidKind[i] = CSurfaceTable::ms_table.GetSkidMarkKind(wheelContacts[i].surfaceB);
                wheelOnSoftGround[i] = wheelSkidKind[i] == 2 ? 1 : 0;
            } else if (data && data->lines && i < data->numLines) {
                CVec3 local;
                if (data->HasDiscs()) {
                    local = data->Discs()[i].centre;
                    local.z -= data->Discs()[i].radius;
                } else {
                    local = data->Lines()[i].end;
                }
                points[i] = m.right * local.x + m.forward * local.y + m.up * local.z;
            } else {
                points[i] = CVec3(0.0f, 0.0f, 0.0f);
            }
            speeds[i] = GetSpeedAtPoint(points[i]);
            // Speeds are made relative to the ground entity, so a car parked on a moving one does
            // not appear to skid. The link to that entity is dropped right after, once its speed
            // has been read.
            if (CPhysicalEntity* ground = AsPhysical(wheelGroundEntity[i])) {
                speeds[i] -= ground->GetSpeedAtPoint(wheelGroundOffset[i]);
            }
            if (wheelGroundEntity[i])
                Track(wheelGroundEntity[i], static_cast<CWorldEntity*>(nullptr));
        }
        const float forwardSpeed = CVec3::Dot(moveSpeed, m.forward);

        // A player's wheelie push.
        if (HasVehicleFlag(kFlagEngineSoundGear) && gasPedal > 0.4f && forwardSpeed > 0.15f && brakePedal < 0.1f &&
            this == CPlayerRecord::GetVehicle(-1, false) && CGameCamera::ActiveView().mode != 16 &&
            (wheelCompression[0] < 1.0f || wheelCompression[2] < 1.0f) &&
            (wheelCompression[1] < 1.0f || wheelCompression[3] < 1.0f)) {
            // A downward push one unit behind the centre of mass, which lifts the nose. The cap on
            // the turn mass limits it to 2500 * 0.008 = 20 for heavy cars.
            const CVec3 j = m.up * (std::min(m_turnMass, 2500.0f) * -0.008f);
            ApplyImpulse(true, j, CentreOfMassOffset(true) - m.forward);
        }

        // Wheels on the ground, with a grace time after they leave it.
        prevDrivenWheelsOnGround = drivenWheelsOnGround;
        wheelsOnGround = 0;
        drivenWheelsOnGround = 0;
        for (int32_t i = 0; i < 4; ++i) {
            // With a time step of 1 a wheel leaving the ground goes 3, 2, 1, 0 and so counts as
            // grounded for three more steps.
            if (wheelCompression[i] < 1.0f)
                wheelContactTimer[i] = 4.0f;
            else
                wheelContactTimer[i] = std::max(wheelContactTimer[i] - dt, 0.0f);
            if (wheelContactTimer[i] > 0.0f) {
                ++wheelsOnGround;
                if (IsDriven(handling, i))
                    ++drivenWheelsOnGround;
            }
        }

        // The order matters: the limits need the fresh wheel counts, the steering scale comes from
        // the limits, and AxleSteerAngles copies the scaled angle.
        const DriveLimits limits = ComputeDriveLimits(forwardSpeed, bits);
        steerAngle *= limits.steerScale;
        const float brake = handling ? brakePedal * Brake(*handling) * dt : 0.0f;
        float frontSteer, rearSteer;
        AxleSteerAngles(&frontSteer, &rearSteer);
        auto front = [&] { ProcessAxle(0, 2, speeds, points, 1, frontSteer, limits.traction, limits.acceleration, brake); };
        auto rear = [&] { ProcessAxle(1, 3, speeds, points, 0, rearSteer, limits.traction, limits.acceleration, brake); };
        if (handlingFlags & kHandlingRearAxleFirst) {
            rear();
            front();
        } else {
            front();
            rear();
        }

        if (status == VEHICLE_STATUS_PLAYER) {
            ProcessHornAndSiren(!(handlingFlags & kHandlingHydraulics) && !Cheat(kCheatBoostedCars) && !(bits & 16u));
        } else if (driveState.manoeuvreEndTime == 0 || driveState.manoeuvreEndTime == 0xFFFF ||
                   status == VEHICLE_STATUS_WRECKED) {
            if (hornLevel != 0)
                --hornLevel;
        }
        if (m_modelIndex != 464)
            ProcessFlight();
    }

    ProcessFire(explode);

    // Runs on one frame in eight, which spreads the cost of clearing traffic ahead of the player's
    // siren.
    if ((CFrameClock::frameCounter & 7u) == 5 && HasVehicleFlag(VehicleFlag::sirenOn) && HasSiren() &&
        m_modelIndex != 423 && this == CPlayerRecord::GetVehicle(-1, false))
        CTrafficControl::YieldToSiren(this);

    // Bumps, surface rumble and wheel slip.
    const float speedSq = moveSpeed.LengthSquared();
    float bump = 0.0f, surface = 0.0f, slip = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        // Positive when the suspension was pressed in since the last step; only a jump above 0.3
        // at a speed over 0.2 counts as a bump.
        const float b = prevWheelCompression[i] - wheelCompression[i];
        if (b > 0.3f && speedSq > 0.04f && !(bits & 8u))
            bump = std::max(bump, b);
        if (wheelCompression[i] < 1.0f && status == VEHICLE_STATUS_PLAYER)
            surface = std::max(surface,
                               static_cast<float>(CSurfaceTable::ms_table.GetField23(wheelContacts[i].surfaceB)) * 0.1f);
        if (wheelContactTimer[i] > 0.0f) {
            if (wheelState[i] == 1)
                slip += 1.0f;
        } else if (std::fabs(gasPedal) > 0.5f && IsDriven(handling, i)) {
            slip += 10.0f;
        } else if (wheelState[i] == 1) {
            slip += 1.0f;
        }
        // From here on wheelCompression reads as no contact until collision fills it again, so
        // later code in this step has to use prevWheelCompression.
        prevWheelCompression[i] = wheelCompression[i];
        wheelCompression[i] = 1.0f;
    }
    const bool fourWheelDrive = handling && handling->transmission.driveType == '4';
    // Two slipping wheels, or four on a four-wheel drive, make a target of 1.
    const float target = slip * (fourWheelDrive ? 0.25f : 0.5f);
    // Raising the factor to dt makes the smoothing independent of the frame rate. Slip builds
    // slowly and dies quickly: with dt 1 and target 1 it goes from 0 to 0.05, and with target 0
    // from 1 to 0.7.
    const float r = std::pow(driveWheelSlip <= target ? 0.95f : 0.7f, dt);
    driveWheelSlip = driveWheelSlip * r + target * (1.0f - r);

    // Pad rumble: rough ground only in the first 801 ms of each 2048 ms; outside them, rough ground masks bumps.
    if ((CFrameClock::gameTimeMs & 2047u) > 800u) {
        if (surface >= 0.29f)
            bump = 0.0f;
        surface = 0.0f;
    }
    if (!(bits & 8u) && (bump > 0.0f || surface > 0.0f) && status == VEHICLE_STATUS_PLAYER && speedSq > 0.01f) {
        const float v = std::sqrt(speedSq);
        float strength, factor;
        if (bump > 0.0f) {
            // Bump 0.5 at speed 0.3 and mass 1500 gives 40 + 100 = 140, and with dt 1 a duration
            // of 20000 / 140 = 142. The base keeps the divisor above zero and the cap keeps the
            // strength within a byte.
            strength = std::min(bump * 200.0f * v * 2000.0f / m_mass + 100.0f, 250.0f);
            factor = 20000.0f;
        } else {
            strength = std::min(surface * 200.0f * v * 2000.0f / m_mass + 40.0f, 150.0f);
            factor = 5000.0f;
        }
        if (CControlPad* pad = CControlPad::ForPlayer(0))
            pad->StartRumble(static_cast<int16_t>(dt * factor / strength), static_cast<uint8_t>(strength), 0);
    }

    const bool roadWorkDone = HasVehicleFlag(kFlagSkipRoadWork);
    vehicleFlags &= ~(kFlagWheelTouched | kFlagEngineSoundGear);
    if (!roadWorkDone)
        CTrafficControl::WarnPedsAround(this);
    // The traffic's excluded-area question; its answer changes nothing here.
    CTrafficControl::IsPointExcluded(GetPosition().x, GetPosition().y);

    // Hydraulics roll damping while the car is leaned over one side: by the player's part stick, or by the corner
    // inputs of a script-driven car's collision copy.
    if ((handlingFlags & kHandlingHydraulics) && moveSpeed.Length() < 0.2f) {
        bool leaning = false;
        if (status == VEHICLE_STATUS_PLAYER && driver && driver->IsPlayerType()) {
            const int32_t player = CPlayerRecord::IndexOfPed(driver);
            if (CControlPad* pad = player >= 0 ? CControlPad::ForPlayer(player) : nullptr)
                leaning = std::abs(pad->GetVehiclePartLeftRight(true, false)) > 50 &&
                          std::abs(pad->GetVehiclePartUpDown(true, this, false, 0.0f)) < 50;
        } else if (status == VEHICLE_STATUS_PHYSICS && collisionSlot >= 0 && collisionSlot < kCollisionSlots) {
            const CHydraulicsRecord& record = HydraulicsRecord(collisionSlot);
            // Corners 0 and 1, or 2 and 3, raised together mean that one side of the car is up.
            leaning = (record.corners[0] > 0.5f && record.corners[1] > 0.5f) ||
                      (record.corners[2] > 0.5f && record.corners[3] > 0.5f);
        }
        if (leaning) {
            const CPlacementMatrix& axes = GetFullMatrix();
            const float roll = CVec3::Dot(turnSpeed, axes.forward);
            // Faster roll is damped harder through the squared term: roll 0.1 with dt 1 keeps
            // 0.985 / 1.05 = 0.938 of itself, so delta is -0.0062. The impulse then acts to the
            // right of the centre of mass to take that much away.
            const float k = std::pow(std::pow(0.985f, dt) / (5.0f * roll * roll + 1.0f), dt);
            const float delta = roll * k - roll;
            ApplyImpulseAtPoint(axes.up * (-delta * m_turnMass), axes.right + MultiplyDirection(axes, m_centreOfMass));
        }
    }

    // Towing.
    if (!tower && towed) {
        if (towed->GetStatus() != VEHICLE_STATUS_TOWED) {
            // Track clears the member, so the old vehicle is kept in a local to check whether it
            // still names this car as its tower.
            CVehicleEntity* was = towed;
            Track(towed, static_cast<CVehicleEntity*>(nullptr));
            if (was->tower == this) {
                LeaveMovingList();
                JoinMovingList();
            }
        }
    } else if (tower && status == VEHICLE_STATUS_TOWED) {
        if (tower->moveSpeed.LengthSquared() > 0.0f || moveSpeed.LengthSquared() > 0.01f)
            tower->PullTowed(false, false);
        FollowTower(false, false);
        // The first round may have broken the link, so the tower is tested again before the
        // second.
        if (tower) {
            tower->PullTowed(true, false);
            FollowTower(true, false);
        }
    } else if (tower) {
        DetachFromTower(true);
    }

    // Residual motion.
    if ((m_physicalFlags & PHYS_STAY_PUT) == PHYS_STAY_PUT) {
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        m_moveCorrection = CVec3(0.0f, 0.0f, 0.0f);
        m_turnCorrection = CVec3(0.0f, 0.0f, 0.0f);
    } else if (!frozen && (gasPedal == 0.0f || status == VEHICLE_STATUS_WRECKED) &&
               std::fabs(moveSpeed.x) < 0.005f && std::fabs(moveSpeed.y) < 0.005f && std::fabs(moveSpeed.z) < 0.005f &&
               (m_damageImpulse == 0.0f || m_damageEntity != CPlayerRecord::GetPed(-1))) {
        const bool flyingKind = vehicleKind == 3 || vehicleKind == 4;
        if (!(flyingKind && rotorSpeed != 0.0f)) {
            bool anyDown = false;
            bool onWater = false;
            for (int32_t i = 0; i < 4; ++i) {
                // The current compressions were already reset to 1 above, hence the saved ones.
                anyDown = anyDown || prevWheelCompression[i] < 1.0f;
                onWater = onWater || (prevWheelCompression[i] < 1.0f && wheelContacts[i].surfaceB == kWaterSurface);
            }
            const bool towerStill = !tower || tower->moveSpeed == CVec3(0.0f, 0.0f, 0.0f);
            if ((partAngle == 0 || partAngle == prevPartAngle) && !HasPhys(PHYS_IN_WATER) && towerStill && anyDown) {
                if ((m_modelIndex == 539 || Cheat(kCheatWaterHover)) && onWater) {
                    m_counterByte = 0;
                } else {
                    // Only the spin about the vertical is stopped; pitch and roll stay free so the
                    // suspension can settle.
                    moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
                    turnSpeed.z = 0.0f;
                }
            }
        }
    }

    if (m_modelIndex == 532)
        ProcessCutter();
    if (m_modelIndex == 432 && (moveSpeed.LengthSquared() > 0.0f || turnSpeed.LengthSquared() > 0.0f)) {
        // Giving all four angles the same value pins these two doors while the model is moving.
        for (int32_t door = 4; door <= 5; ++door) {
            doors[door].openAngle = 1.0f;
            doors[door].closedAngle = 1.0f;
            doors[door].angle = 1.0f;
            doors[door].previousAngle = 1.0f;
        }
    }
}

// Asks CBuoyancy for lift, then brakes the car, applies the impulse and decides between floating
// and sinking. Sinking works by draining buoyancyValue over many steps, which weakens the lift
// that the next call gets.
void CCarEntity::ProcessWater()
{
    const float unitBuoyancy = m_mass * 0.008f;
    CVec3 point(0.0f, 0.0f, 0.0f), impulse(0.0f, 0.0f, 0.0f);
    // Out of the water both flags go and buoyancyValue returns to the handling's value, which
    // undoes what sinking had drained.
    if (!CBuoyancy::Process(this, point, impulse, buoyancyValue)) {
        m_physicalFlags &= ~(PHYS_IN_WATER | PHYS_TOUCHING_WATER);
        vehicleFlags &= ~kFlagSinking;
        buoyancyValue = handling ? handling->buoyancy : buoyancyValue;
        return;
    }
    if (vehicleKind == 4 && moveSpeed.z < -1.0f)
        Wreck(this, false);
    m_physicalFlags |= PHYS_TOUCHING_WATER;

    const float dt = CFrameClock::timeStep;
    if (buoyancyValue == 0.0f || unitBuoyancy == 0.0f) {
        ReportBadHandling(handling, "buoyancy");
        return;
    }
    // The buoyancy impulse over the weight of a step: 1 when the water carries the car.
    float s = impulse.z / (unitBuoyancy * std::max(dt, 0.01f));
    // Makes up for drained buoyancy, so the figure keeps describing depth. Unit 12, value 10 and a
    // submersion of 0.9 give 0.75, then 0.75 * 12.6 / 10 = 0.945, which is 1.05 times the
    // submersion.
    if (buoyancyValue < unitBuoyancy)
        s = unitBuoyancy * 1.05f / buoyancyValue * s;
    const float u = HasPhys(PHYS_HEAVY_IN_COLLISIONS) ? 1.5f * s : s;
    // Water drag per unit of time: u = 1 keeps 0.95 of the speed, and the floor of 0.5 holds
    // however large u gets.
    const float d = std::pow(std::max(1.0f - 0.05f * u, 0.5f), dt);
    const CPlacementMatrix& m = GetFullMatrix();
    // An upright model 539 that is not sinking glides over water, so it is spared the drag.
    if (!(m_modelIndex == 539 && m.up.z > 0.3f && !HasVehicleFlag(kFlagSinking))) {
        moveSpeed *= d;
        turnSpeed *= d;
    }

    bool rotorStopped = false;
    if (handling && (handling->modelFlags & (1u << 25)) && rotorSpeed > 0.15f) {
        if (m_modelIndex == 417 || m_modelIndex == 447) {
            if (u > 3.0f)
                rotorSpeed = 0.0f;
        } else {
            // Pushes the craft down against the lift: at u = 0.5 by half the impulse, at u = 0.1
            // by twice the impulse.
            ApplyMoveImpulse(impulse * (-2.0f / std::max(8.0f * u, 1.0f)));
            turnSpeed *= d;
            // Up to 0.9 the turning rotor still holds the craft and the step ends without
            // buoyancy. Deeper, the rotor stops and the craft is treated like other cars from
            // here.
            if (!(u > 0.9f))
                return;
            rotorSpeed = 0.0f;
            rotorStopped = true;
        }
    }

    ApplyMoveImpulse(impulse);
    ApplyImpulseAtPoint(impulse, point);

    const bool skipSink = ((m_modelIndex == 417 || m_modelIndex == 447) && u < 3.0f) || u < 0.6f || m.up.z > -0.5f;
    if (skipSink) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        vehicleFlags &= ~kFlagSinking;
        return;
    }
    if ((m_modelIndex == 539 || Cheat(kCheatWaterHover)) && GetStatus() == VEHICLE_STATUS_PLAYER && m.up.z > 0.3f &&
        !HasVehicleFlag(kFlagSinking)) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        vehicleFlags &= ~kFlagSinking;
        return;
    }
    // A compression of 1 means the wheel has no ground below it. At this point such a car needs u
    // above 0.6 to sink, while one with all wheels down needs 1.
    bool wheelFree = false;
    for (float c : wheelCompression)
        wheelFree = wheelFree || c == 1.0f;
    if (!(rotorStopped || u >= 1.0f || (u > 0.6f && wheelFree))) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        vehicleFlags &= ~kFlagSinking;
        return;
    }

    // Sinking.
    m_physicalFlags |= PHYS_IN_WATER;
    vehicleFlags |= kFlagSinking;
    // Sinking is held to a downward speed of 0.1, so the car goes under gradually.
    moveSpeed.z = std::max(moveSpeed.z, -0.1f);
    // Drains a thousandth of the unit buoyancy per step down to four fifths of it. Mass 1500 has
    // unit 12, loses 0.012 a step and stops near 9.6, about 200 steps after passing 12; the engine
    // goes off once the value is below 12.
    if (buoyancyValue > unitBuoyancy * 100.0f / 125.0f)
        buoyancyValue -= m_mass * 0.001f * 0.008f;
    if (buoyancyValue < unitBuoyancy)
        vehicleFlags &= ~kFlagEngineOn;

    bool allFree = true;
    for (float c : wheelCompression)
        allFree = allFree && c == 1.0f;
    auto occupant = [&](CPedEntity* ped) {
        if (!ped)
            return;
        ped->m_physicalFlags |= PHYS_TOUCHING_WATER;
        const bool player = ped->IsPlayerType();
        // This flag spares other occupants, but a player is still handled.
        if (!player && (carFlags & 4u))
            return;
        // On kind 2 with no wheel on the ground the rider is thrown off against the direction of
        // travel; otherwise the occupant stays seated and either loses breath or takes damage.
        if (vehicleKind == 2 && allFree) {
            CVec3 away = -moveSpeed;
            away.MakeUnit();
            if (ped->mind)
                ped->mind->eventQueue.Post(CEventThrownOffBike(this, CVec3(0.0f, 0.0f, 0.0f), away, 53, 0, 0,
                                                               nullptr, m_mass * moveSpeed.Length(), 0.0f, 0),
                                           0);
            if (player)
                CPlayerPedEntity::HandleBreath(ped, true, 1.0f);
            vehicleFlags &= ~kFlagEngineOn;
        } else if (player) {
            CPlayerPedEntity::HandleBreath(ped, true, 1.0f);
        } else {
            CEventHurt hurt(this, CFrameClock::gameTimeMs, 53, 3, 0, 1);
            if (hurt.ConcernsPed(ped)) {
                CPedDamageInfo(this, 53, 3, 0, dt).ApplyToPed(ped, hurt.result, true);
                if (ped->mind)
                    ped->mind->eventQueue.Post(hurt, 0);
            }
        }
    };
    occupant(driver);
    for (CPedEntity* p : passengers)
        occupant(p);
}
