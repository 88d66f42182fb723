// The car's moving parts: the driver-moved part of the working models, the hydraulic suspension, the hop, nitro,
// the turrets, the tow arm and the flight a cheat gives ordinary cars.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"

namespace {

// Collision triangles and spheres carrying this surface travel with the moving part; those with
// another surface keep their place.
constexpr uint8_t kMovingSurface = 65;
constexpr uint32_t kHandlingLowRider = 1u << 16;
constexpr uint32_t kHandlingHydraulicsFitted = 1u << 17;
constexpr uint32_t kHandlingHydraulicsOff = 1u << 18;
constexpr uint32_t kHandlingNitroFitted = 1u << 19;
constexpr int32_t kNitroUpgradeSlot = 15;
constexpr int32_t kCheatCarsFly = 56;
constexpr uint8_t kMissionVehicle = 2;
constexpr uint64_t kVehicleFlag3 = 1ull << 3;

constexpr int32_t kSoundPartSettled = 111;
constexpr int32_t kSoundSuspensionUp = 109;
constexpr int32_t kSoundSuspensionDown = 107;

// The tank's interval runs from the shooter's player record, so a shot is allowed at exactly 800
// ms. The minigun's runs from the vehicle's lastShotTime and must be exceeded, so 60 ms is still
// too soon and 61 is enough.
constexpr int32_t kTankFireIntervalMs = 800;
constexpr int32_t kMinigunIntervalMs = 60;
constexpr int32_t kMinigunWeapon = 38;
constexpr int32_t kMinigunSoundEvent = 145;
constexpr int32_t kTankShellExplosion = 10;
constexpr float kTankShellRange = 60.0f;

// The models a script may pose by fraction. It is asked only when no player drives the car.
bool IsRangeModel(int32_t model)
{
    switch (model) {
    case 406: case 443: case 486: case 524: case 530: case 544: case 592:
        return true;
    default:
        return false;
    }
}

CVehicleModelDef* ModelOf(int32_t index)
{
    CModelDef* def = CModelDefStore::Get(index);
    // The type test makes the downcast valid; an empty index or a definition of another type gives
    // null, so callers need a fallback.
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// The pad of the player who drives a player-driven car; null otherwise.
CControlPad* PlayerDriverPad(const CCarEntity* car)
{
    if (car->GetStatus() != VEHICLE_STATUS_PLAYER || !car->driver || !car->driver->IsPlayerType())
        return nullptr;
    const int32_t player = CPlayerRecord::IndexOfPed(car->driver);
    // A ped without a player record gives a negative index, which must not reach the pad lookup.
    return player >= 0 ? CControlPad::ForPlayer(player) : nullptr;
}

// The motion of a moving part: a turn about the x axis through a pivot, or a lift along z.
struct PartMotion {
    // Stays false until a part is found for the model, so a default motion means there is nothing
    // to move.
    bool moves = false;
    bool lift = false;
    CVec3 pivot{0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float height = 0.0f;

    CVec3 Apply(const CVec3& v) const
    {
        if (lift)
            return CVec3(v.x, v.y, v.z + height);
        // A positive angle lifts what lies ahead of the pivot: at 0.5 rad a point one unit ahead
        // (y 1, z 0) goes to about y 0.88, z 0.48. x does not change.
        const float c = std::cos(angle), s = std::sin(angle);
        const CVec3 d = v - pivot;
        return pivot + CVec3(d.x, d.y * c - d.z * s, d.y * s + d.z * c);
    }
};

// The model-space position of a car part's frame, false when the model has no such part.
bool PartLocalPosition(const CCarEntity* car, int32_t part, CVec3& out)
{
    if (part < 0 || part >= CCarEntity::kPartCount || !car->partFrames[part])
        return false;
    const SgV3d& p = car->partFrames[part]->modelling.pos;
    out = CVec3(p.x, p.y, p.z);
    return true;
}

// The part, rotation rate per unit of `partAngle` and fixed pivot of each turning part.
struct TurningPart {
    int32_t model;
    int32_t part;   // -1: the fixed pivot
    float rate;
    CVec3 pivot;
};
// At the full range of 2500 these rates turn model 406 and 486 by 0.5 rad, 443 by -0.25 rad (the
// other way) and 592 by 0.375 rad.
constexpr TurningPart kTurningParts[] = {
    {406, 22, 0.0002f, CVec3(0.0f, 0.0f, 0.0f)},
    {443, 20, -0.0001f, CVec3(0.0f, 0.0f, 0.0f)},
    {486, 20, 0.0002f, CVec3(0.0f, 0.0f, 0.0f)},
    {592, 24, 0.00015f, CVec3(0.0f, 0.0f, 0.0f)},
};
// At the full range the part stands 2500 x 0.0006 = 1.5 units above its rest height.
constexpr float kLiftRate = 0.0006f;   // model 530

// Null for a model without an entry, which includes 530, whose part lifts instead of turning.
const TurningPart* TurningPartOf(int32_t model)
{
    for (const TurningPart& t : kTurningParts)
        if (t.model == model)
            return &t;
    return nullptr;
}


float StepTowards(float value, float target, float maxStep)
{
    // Lands exactly on the target once it is within maxStep, so it does not swing around it.
    // maxStep must not be negative, or the clamp's bounds would be crossed.
    return value + std::clamp(target - value, -maxStep, maxStep);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Movable part

bool CCarEntity::ProcessMovablePart(float fraction)
{
    // Works in three stages: find who commands the part (a player's pad or a script's fraction),
    // store the new partAngle, then rebuild the moving collision from the model's own shape. False
    // only says that the collision stayed as it was; partAngle may still have changed.
    const int32_t model = m_modelIndex;
    // Copied before the early returns, so a step without input leaves both values equal and
    // MovingPartPointSpeed finds no motion. Copied later, the last movement would seem to go on
    // after the part had stopped.
    if (model == 406 || model == 443 || model == 486 || model == 524 || model == 530 || model == 592)
        prevPartAngle = partAngle;

    CControlPad* pad = nullptr;
    if (GetStatus() == VEHICLE_STATUS_PLAYER && driver && driver->IsPlayerType()) {
        if (MenuManager::IsOpen())
            return false;
        pad = PlayerDriverPad(this);
    } else if (fraction < 0.0f || creationSource != kMissionVehicle || !IsRangeModel(model)) {
        return false;
    }
    const float dt = CFrameClock::timeStep;

    // For these two models only the number changes, so they leave before a private collision copy
    // is claimed.
    if (model == 524 || model == 544) {
        prevPartAngle = partAngle;
        int32_t angle = partAngle;
        if (fraction >= 0.0f) {
            angle = static_cast<int32_t>(kMovablePartRange * fraction);
        } else if (pad) {
            const int32_t u = pad->GetVehiclePartUpDown(true, this, false, static_cast<float>(kMovablePartRange));
            // Pushing below -10 raises the angle by up to 20 per time unit at -128. Otherwise the
            // part sinks back by itself: with the pad at rest and dt 1 it loses 100 x 10 / 128,
            // cut to 7, until it reaches 0.
            if (u < -10)
                angle = std::min(kMovablePartRange, angle - static_cast<int32_t>(dt * 20.0f * u / 128.0f));
            else if (angle != 0)
                angle = std::max(0, angle - static_cast<int32_t>(dt * (u + 100) * 10.0f / 128.0f));
        }
        // The clamp has to come before the narrowing, because a negative number would wrap to a
        // large unsigned angle; it also holds fractions above 1 to the range.
        partAngle = static_cast<uint16_t>(std::clamp(angle, 0, kMovablePartRange));
        return false;
    }

    // The model's shape belongs to the model definition, so moving its vertices would move the
    // part for other cars of the model too. When no copy can be had, the part stays where it is.
    if (!TakePrivateCollisionSlot())
        return false;

    if (fraction >= 0.0f) {
        // A fraction of 0.5 gives 1250.
        partAngle = static_cast<uint16_t>(std::clamp(static_cast<int32_t>(kMovablePartRange * fraction), 0,
                                                     kMovablePartRange));
    } else {
        if (!pad)
            return false;
        const int32_t u = pad->GetVehiclePartUpDown(true, this, false, static_cast<float>(kMovablePartRange));
        // A dead zone of 10 either way keeps a slightly off-centre stick from moving the part.
        if (std::abs(u) <= 10)
            return false;
        // Model 530 comes down twice as fast as it goes up: at dt 1 a full push of 128 adds 10 and
        // a full pull takes away 20.
        const float s = (model == 530 && u <= 0) ? 20.0f : 10.0f;
        // The step is cut to a whole number towards zero, so at dt 1 and factor 10 a push of 12
        // gives 0.94 and moves nothing, while 13 moves the part by one.
        partAngle = static_cast<uint16_t>(
            std::clamp(partAngle + static_cast<int32_t>(dt * u * s / 128.0f), 0, kMovablePartRange));
    }

    // The motion is built from the whole partAngle and not from this step's change. It is applied
    // to the model's untouched shape, so rounding errors do not add up over many steps.
    PartMotion motion;
    if (model == 530) {
        motion.moves = partFrames[20] != nullptr;
        motion.lift = true;
        motion.height = kLiftRate * partAngle;
    } else if (const TurningPart* t = TurningPartOf(model)) {
        // Model 406 turns its part only when vehicleKind is 1. The pivot is read from the part's
        // frame, so a car without that frame has no motion.
        motion.moves = (model != 406 || vehicleKind == 1) && PartLocalPosition(this, t->part, motion.pivot);
        motion.angle = t->rate * partAngle;
    }
    if (!motion.moves)
        return false;

    const CModelDef* def = CModelDefStore::Get(model);
    const CCollisionShape* original = def ? def->colShape : nullptr;
    CCollisionShape* copy = CollisionSlotShape(collisionSlot);
    if (!original || !original->data || !copy || !copy->data)
        return false;
    const CCollisionShapeData& from = *original->data;
    CCollisionShapeData& to = *copy->data;

    // The height limits start from the model's own box, so the copy's box grows with a raised part
    // and shrinks again when the part comes down.
    float top = original->box.max.z, bottom = original->box.min.z;
    auto note = [&](float high, float low) {
        top = std::max(top, high);
        bottom = std::min(bottom, low);
    };
    // The smaller count keeps the index inside both shapes.
    const int32_t triangles = std::min(from.numTriangles, to.numTriangles);
    bool trianglesMoved = false;
    for (int32_t i = 0; i < triangles; ++i) {
        const CCollisionTriangle& t = to.triangles[i];
        if (t.surface != kMovingSurface)
            continue;
        // A vertex shared by several moving triangles is written more than once with the same
        // result, because the source is the untouched shape. A fixed triangle sharing that vertex
        // would be bent along with it.
        for (uint32_t v : {t.a, t.b, t.c}) {
            to.vertices[v] = motion.Apply(from.vertices[v]);
            note(to.vertices[v].z, to.vertices[v].z);
        }
        trianglesMoved = true;
    }
    // The planes (and the line tests' tree over them) are built again from the moved vertices on their next use.
    if (trianglesMoved && to.planes)
        copy->ReleaseTrianglePlanes();
    const int32_t spheres = std::min(from.numSpheres, to.numSpheres);
    for (int32_t i = 0; i < spheres; ++i) {
        CCollisionSphere& s = to.spheres[i];
        if (s.surface != kMovingSurface)
            continue;
        s.centre = motion.Apply(from.spheres[i].centre);
        note(s.centre.z + s.radius, s.centre.z - s.radius);
    }
    copy->box.max.z = top;
    copy->box.min.z = bottom;
    return true;
}

// Turns the change of partAngle over the step into a speed, so that something resting on the part
// can be carried with it. A lift gives a speed along the car's up axis, a turn the cross product
// of turn rate and arm.
CVec3 CCarEntity::MovingPartPointSpeed(const CVec3& point) const
{
    const CVec3 none(0.0f, 0.0f, 0.0f);
    const uint8_t status = GetStatus();
    // A car nobody drives counts only when it is a mission vehicle, since its part may be posed by
    // a script, and only if the part is or was off its rest position.
    const bool mission = creationSource == kMissionVehicle && (partAngle != 0 || prevPartAngle != 0);
    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_PLAYER_REMOTE_HOME && !mission)
        return none;
    const int32_t c = static_cast<int32_t>(partAngle) - static_cast<int32_t>(prevPartAngle);
    const float dt = CFrameClock::timeStep;
    // A jump of more than 100 units is taken as the part being placed, not moved; a script going
    // from 0 to 2500 in one step would otherwise fling whatever touches the part. The dt test also
    // guards the divisions below.
    if (c < -100 || c > 100 || !(dt > 0.0f))
        return none;
    const CPlacementMatrix& m = const_cast<CCarEntity*>(this)->GetFullMatrix();
    if (m_modelIndex == 530)
        return m.up * (static_cast<float>(c) * 0.0012f / dt);
    const TurningPart* t = TurningPartOf(m_modelIndex);
    if (!t)
        return none;
    CVec3 pivot(0.0f, 0.0f, 2.0f);   // model 443 turns about a fixed point
    if (m_modelIndex != 443 && !PartLocalPosition(this, t->part, pivot))
        return none;
    // A change of 10 units on model 486 at dt 1 is 0.002 rad per time unit about the car's right
    // axis; a point 3 units ahead of the pivot then rises at 0.006.
    const CVec3 w = m.right * (static_cast<float>(c) * t->rate / dt);
    // The point is given relative to the car's position, so the pivot is only rotated into world
    // axes, without the car's translation.
    return CVec3::Cross(w, point - MultiplyDirection(m, pivot));
}

// Model 486 at partAngle 1000 gives an amount of 0.2 rad, model 530 gives a lift of 0.6. Either
// pointer may be null when the caller wants just one value.
void CCarEntity::MovablePartRate(float* amount, float* rate) const
{
    float r = 0.0f;
    if (partAngle != 0) {
        if (m_modelIndex == 530)
            r = kLiftRate;
        else if (const TurningPart* t = TurningPartOf(m_modelIndex))
            r = t->rate;
    }
    if (amount)
        *amount = r * partAngle;
    if (rate)
        *rate = r;
}

// ---------------------------------------------------------------------------------------------------------------
// Hydraulics and the hop

namespace {
// Indexed by collision slot and not by car, so a record not reset on a change of owner would give
// the new car the old one's suspension heights.
CHydraulicsRecord s_hydraulicsRecords[CVehicleEntity::kCollisionSlots];
} // namespace

CHydraulicsRecord& CCarEntity::HydraulicsRecord(int32_t slot)
{
    // A car without a copy has a negative slot and is answered with record 0, which may belong to
    // another car. Check for a valid slot before writing through the result.
    return s_hydraulicsRecords[std::clamp(slot, 0, kCollisionSlots - 1)];
}

void CCarEntity::ResetHydraulicsRecord(int32_t slot)
{
    CHydraulicsRecord& record = HydraulicsRecord(slot);
    // Only the marker has to be set: the other heights are worked out again when ProcessHydraulics
    // meets a raisedTop of 100.
    record.raisedTop = 100.0f;
    for (float& c : record.corners)
        c = 0.0f;
}

void CCarEntity::ProcessHydraulics()
{
    // The off flag wins over the fitted flag.
    if (!(handlingFlags & kHandlingHydraulicsFitted) || (handlingFlags & kHandlingHydraulicsOff) || !handling)
        return;
    const uint8_t status = GetStatus();
    // The corner inputs lie in the slot's record, so a scripted car must already hold a slot; it
    // is not given one here for the first time.
    const bool scripted = status == VEHICLE_STATUS_PHYSICS && creationSource == kMissionVehicle && collisionSlot >= 0;
    if ((status != VEHICLE_STATUS_PLAYER && !scripted) || MenuManager::IsOpen())
        return;
    if (!TakePrivateCollisionSlot())
        return;
    CCollisionShape* copy = CollisionSlotShape(collisionSlot);
    CCollisionShapeData* data = copy ? copy->data : nullptr;
    // There must be one probe line for each wheel. Discs share the same storage and cannot be
    // treated as lines.
    if (!data || !data->lines || data->HasDiscs() || data->numLines < 4)
        return;
    CCollisionLine* lines = data->Lines();
    CHydraulicsRecord& record = HydraulicsRecord(collisionSlot);

    CVehicleModelDef* model = ModelOf(m_modelIndex);
    // Half the wheel scale serves as the wheel radius, taken from the front wheels for all four;
    // without a vehicle model it is 0.5.
    const float r = (model ? model->frontWheelScale : 1.0f) * 0.5f;
    const float lower = CarHandling::SuspensionLowerLimit(*handling);
    const float upper = CarHandling::SuspensionUpperLimit(*handling);
    const bool lowRider = (handlingFlags & kHandlingLowRider) != 0;
    const float travel = (upper - lower) * (lowRider ? 1.5f : 1.0f);
    // The raised position puts the probe lines lower under the car, which makes the body ride
    // higher. Low riders get twice this drop and one and a half times the travel.
    const float k = lowRider ? -0.4f : -0.2f;
    float wheelZ[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        CVec3 p(0.0f, 0.0f, 0.0f);
        if (model)
            model->GetWheelPosition(i, &p, 0);
        wheelZ[i] = p.z;
    }

    // Runs once per claimed copy. With lower limit -0.1, upper 0.3 and no low rider, travel is
    // 0.4: normal runs from 0.3 to -0.1, the raised bottom is -0.3 and rest runs from 0.24 to
    // -0.04, before any drop.
    if (record.raisedTop >= 100.0f) {
        float m = 0.0f;
        for (int32_t i = 0; i < data->numSpheres; ++i)
            m = std::min(m, data->spheres[i].centre.z - data->spheres[i].radius);
        const float z0 = wheelZ[0];
        record.normalTop = lower + travel;
        record.normalBottom = lower;
        // The raised line's top is held at or above the lowest collision sphere, measured from
        // wheel 0, so that lowering the line does not start it underneath the body.
        record.raisedTop = std::max(m - z0, lower + travel + k);
        record.raisedBottom = lower + k;
        record.restTop = lower + travel - 0.15f * travel;
        record.restBottom = lower + 0.15f * travel;
        const float reach = r + (m - z0) - 0.1f;
        // Moves the resting range down as a whole, keeping its travel, until the end of wheel 0's
        // line lies at least 0.1 below the lowest collision sphere.
        if (reach < record.restBottom) {
            const float drop = record.restBottom - reach;
            record.restTop -= drop;
            record.restBottom -= drop;
        }
    }

    // Puts line i at (top, top - travel) and keeps the ground a touching wheel found at its height; answers the
    // change of the line's end height. The line's old end and travel stay in oldEnd and oldTravel.
    float oldEnd[4], oldTravel[4];
    // Compression is a fraction of the travel, 1 meaning no contact, so it must be restated when
    // the line moves. With the old end at -0.8, travel 0.4 and compression 0.5 the ground is at
    // -0.6; moving the end to -0.9 makes it 0.25. The zero test guards the division.
    auto keepGround = [&](int32_t i, float& compression) {
        if (compression >= 1.0f || suspensionTravel[i] == 0.0f)
            return;
        const float ground = oldEnd[i] + oldTravel[i] * (1.0f - compression);
        compression = std::min(1.0f, 1.0f - (ground - lines[i].end.z) / suspensionTravel[i]);
    };
    auto setLine = [&](int32_t i, float top, float lineTravel) {
        // The old end and travel must be saved before they are overwritten, since keepGround needs
        // both the old and the new line.
        oldEnd[i] = lines[i].end.z;
        oldTravel[i] = suspensionTravel[i];
        lines[i].start.z = wheelZ[i] + top;
        lines[i].end.z = wheelZ[i] + top - lineTravel - r;
        suspensionTravel[i] = lineTravel;
        probeLineLength[i] = lines[i].start.z - lines[i].end.z;
        keepGround(i, wheelCompression[i]);
        // Negative when the line's end went down, which means the suspension is extending.
        return lines[i].end.z - oldEnd[i];
    };

    // For a hydraulic car partAngle is a state: 0 settled, 1 to 60 a countdown of steps to
    // settling, 500 and more raised. The settling sound plays on the step that reaches 0.
    if (partAngle >= 1 && partAngle <= 60) {
        --partAngle;
        if (partAngle == 0)
            soundEmitter.OnEvent(kSoundPartSettled, 0.0f);
    }

    CControlPad* pad = PlayerDriverPad(this);
    if (pad && pad->IsHornReleased()) {
        // Releasing the horn switches between the two states. Going down starts the 60-step
        // countdown instead of jumping straight to the resting height.
        const bool raise = partAngle < 500;
        partAngle = raise ? 500 : 60;
        const float top = raise ? record.raisedTop : record.normalTop;
        const float bottom = raise ? record.raisedBottom : record.normalBottom;
        for (int32_t i = 0; i < 4; ++i) {
            setLine(i, top, top - bottom);
            // The previous compression must describe the same ground on the new line, or the move
            // of the line would look like wheel travel between the steps.
            if (raise)
                keepGround(i, prevWheelCompression[i]);
        }
        soundEmitter.OnEvent(raise ? kSoundSuspensionUp : kSoundSuspensionDown, 0.0f);
    } else {
        // Each value is a wheel's share, from 0 to 1, of the way to the opposite height: towards
        // raised when the car is down, towards normal when it is up. A value set by neither branch
        // below stays 1.
        float corner[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (status == VEHICLE_STATUS_PHYSICS) {
            for (int32_t i = 0; i < 4; ++i)
                corner[i] = record.corners[i];
        } else if (pad && !pad->IsDirectionPadReleased()) {
            const float lr = static_cast<float>(pad->GetVehiclePartLeftRight(true, false));
            const float ud = static_cast<float>(pad->GetVehiclePartUpDown(true, this, false, 0.0f));
            // The quarter turn lines the four pad diagonals up with the four wheels. Left-right 0
            // and up-down 128 give a = -45 degrees and m = 1.5, so corners 1 and 3, the rear
            // wheels, get 1.06, limited to 1 below, and the front ones 0.
            const float a = std::atan2(lr, ud) - kPi / 4.0f;
            const float m = std::sqrt(lr * lr + ud * ud) * 1.5f / 128.0f;
            corner[0] = std::max(0.0f, -std::cos(a) * m);
            corner[1] = std::max(0.0f, -std::sin(a) * m);
            corner[2] = std::max(0.0f, std::sin(a) * m);
            corner[3] = std::max(0.0f, std::cos(a) * m);
        }
        for (float& c : corner)
            c = std::min(c, 1.0f);

        float normalTop = record.normalTop, normalBottom = record.normalBottom;
        const float raisedTravel = record.raisedTop - record.raisedBottom;
        float largest = 0.0f;
        auto keepLargest = [&](float change) {
            // Compares sizes but keeps the sign, so the direction of the strongest wheel movement
            // survives for the choice of sound.
            if (std::fabs(change) > std::fabs(largest))
                largest = change;
        };
        if (partAngle < 500) {
            const bool anyCorner = corner[0] != 0.0f || corner[1] != 0.0f || corner[2] != 0.0f || corner[3] != 0.0f;
            if (anyCorner) {
                // From the settled state the first input only brings the car from rest to normal
                // height; the corners start moving on the next step. Each step with input restarts
                // the countdown at 60.
                if (partAngle == 0)
                    for (float& c : corner)
                        c = 0.0f;
                partAngle = 60;
            } else if (partAngle == 0) {
                // Settled and without input, the travel is 70 percent of normal, with 15 percent
                // taken off each end.
                normalTop = record.restTop;
                normalBottom = record.restBottom;
            }
            const float normalTravel = normalTop - normalBottom;
            for (int32_t i = 0; i < 4; ++i)
                keepLargest(setLine(i, normalTop + (record.raisedTop - normalTop) * corner[i],
                                    normalTravel + (raisedTravel - normalTravel) * corner[i]));
        } else {
            // Counts the first steps after raising and stops at 504, which still reads as raised.
            if (partAngle < 504)
                ++partAngle;
            const float normalTravel = normalTop - normalBottom;
            for (int32_t i = 0; i < 4; ++i)
                keepLargest(setLine(i, record.raisedTop + (normalTop - record.raisedTop) * corner[i],
                                    raisedTravel + (normalTravel - raisedTravel) * corner[i]));
        }

        // This is the full stroke of the line's end between normal and raised, -0.2 or -0.4 for a
        // low rider. Movements of up to 1 percent of it are ignored.
        const float d = record.raisedBottom - record.normalBottom;
        if (d != 0.0f && std::fabs(largest / d) > 0.01f) {
            // Maps the movement to 0..1 around 0.5: no change is 0.5, a full raise (largest equal
            // to d) is 1 and a full drop is 0.
            const float level = std::clamp((largest + d) * 0.5f / d, 0.0f, 1.0f);
            // Beyond 0.4 and 0.6 the line has moved more than a fifth of the full stroke in one
            // step, so the previous compression is carried over to the new line as well.
            if (level < 0.4f || level > 0.6f)
                for (int32_t i = 0; i < 4; ++i)
                    keepGround(i, prevWheelCompression[i]);
            const float dt = CFrameClock::timeStep;
            if (level < 0.5f - 0.05f * dt)
                soundEmitter.OnEvent(kSoundSuspensionDown, 0.0f);
            else if (level > 0.5f + 0.05f * dt)
                soundEmitter.OnEvent(kSoundSuspensionUp, 0.0f);
            else if (level > 0.5f + 0.025f * dt)
                soundEmitter.OnEvent(kSoundSuspensionDown, 0.0f);
        }
    }
    // Corner inputs last for one step; a script has to write them again for each step it wants
    // them held.
    for (float& c : record.corners)
        c = 0.0f;
}

void CCarEntity::Hop()
{
    // Wheel 0 must touch the ground, since a compression of 1 means its line found none. This
    // stops a second hop in the air.
    if (!driver || !driver->IsPlayerType() || wheelCompression[0] >= 1.0f)
        return;
    CControlPad* pad = CControlPad::ForPlayer(CPlayerRecord::currentPlayer);
    if (!pad || !pad->IsSprintDoubleTapped())
        return;
    // Scaling by mass gives heavy and light cars the same upward speed change of 0.15.
    ApplyMoveImpulse(CVec3(0.0f, 0.0f, m_mass * 0.15f));
    const CPlacementMatrix& m = GetFullMatrix();
    // This push acts one unit ahead of the centre of mass, so it tips the nose up. It scales with
    // the turn mass to keep the pitch similar between cars.
    ApplyImpulseAtPoint(m.up * (m_turnMass * 0.01f), CentreOfMassOffset(true) + m.forward);
}

// ---------------------------------------------------------------------------------------------------------------
// Nitro

void CCarEntity::ProcessNitro(int32_t charges)
{
    // Clearing the pointers makes a repeated call harmless and keeps a later flame update from
    // using an effect that is on its way out.
    auto destroyFlames = [this] {
        for (CFxEffectInstance** flame : {&nitroFlameLeft, &nitroFlameRight}) {
            if (*flame)
                (*flame)->MarkForDestruction();
            *flame = nullptr;
        }
    };
    if (charges != 0) {
        if (charges > 0) {
            handlingFlags |= kHandlingNitroFitted;
            // Capped because the counter is 8 bits signed and a larger number would wrap to a
            // negative one.
            nitroCharges = static_cast<int8_t>(std::min(charges, 127));
        } else {
            handlingFlags &= ~kHandlingNitroFitted;
            nitroCharges = 0;
        }
        nitroTimer = 1.0f;
        destroyFlames();
        return;
    }

    const float dt = CFrameClock::timeStep;
    // The timer is also the state: exactly 1 is ready, below 0 is burning down to -1, and from
    // just above 0 up to 1 is recharging. A burn lasts about 1000 time units.
    if (nitroTimer < 0.0f) {
        nitroTimer -= dt * 0.001f;
        if (nitroTimer < -1.0f) {
            nitroTimer = 0.000001f;
            // Charges are counted when a burn starts, so the last one burns to its end before the
            // upgrade and the fitted flag are taken away.
            if (nitroCharges <= 0) {
                const int32_t upgrade = UpgradeInSlot(kNitroUpgradeSlot);
                if (upgrade >= 0)
                    RemoveUpgrade(upgrade);
                handlingFlags &= ~kHandlingNitroFitted;
                nitroTimer = 1.0f;
            }
        }
        UpdateNitroFlames(gasPedal > 0.0f ? std::fabs(gasPedal) * 0.5f + 0.5f : 0.5f);
        return;
    }
    if (nitroTimer < 1.0f) {
        // Recharging takes about 1000 time units with the pedal released but 4000 at full
        // throttle, where the rate is held at its minimum of 0.25.
        nitroTimer = std::min(1.0f, nitroTimer + dt * 0.001f * std::max(1.0f - gasPedal, 0.25f));
        UpdateNitroFlames((1.0f - nitroTimer) * 0.5f);
        return;
    }
    // The exact comparison holds because the timer is set to 1 or capped at 1, not merely brought
    // near it.
    if (nitroTimer == 1.0f && nitroCharges > 0) {
        bool fire = false;
        // A car in the physics status presses no button: it fires as soon as the timer is full and
        // a charge is left.
        if (GetStatus() == VEHICLE_STATUS_PHYSICS) {
            fire = true;
        } else if (CControlPad* pad = PlayerDriverPad(this)) {
            fire = pad->IsNitroPressed() && !pad->IsLookLeftPressed(false) && !pad->IsLookRightPressed(false) &&
                   !pad->IsVehicleLookBehindPressed();
        }
        if (fire) {
            // The tiny negative value is needed to enter the burning branch on the next step;
            // plain 0 would count as recharging.
            nitroTimer = -0.000001f;
            // More than 100 charges means an endless supply: 101 stays 101, while 100 goes down to
            // 99.
            if (nitroCharges <= 100)
                --nitroCharges;
        }
        destroyFlames();
    }
}

void CCarEntity::FitNitro(CVehicleEntity* vehicle, int32_t charges)
{
    // Zero must be turned away here, because ProcessNitro takes it as a request for its per-step
    // update.
    if (!vehicle || charges == 0)
        return;
    if (CCarEntity* car = dynamic_cast<CCarEntity*>(vehicle)) {
        car->ProcessNitro(charges);
        return;
    }
    if (charges > 0) {
        vehicle->handlingFlags |= kHandlingNitroFitted;
        vehicle->nitroCharges = static_cast<int8_t>(std::min(charges, 127));
    } else {
        vehicle->handlingFlags &= ~kHandlingNitroFitted;
        vehicle->nitroCharges = 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Turrets

void CCarEntity::ProcessTurret()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const float dt = CFrameClock::timeStep;
    CPlacementMatrix& m = GetFullMatrix();

    if (m_modelIndex == 564) {
        if (GetStatus() != VEHICLE_STATUS_REMOTE)
            return;
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        // The unsigned difference stays right even when the millisecond clock wraps past its
        // largest value.
        if (!pad0 || !pad0->IsCarWeaponPressed() || now - lastShotTime <= static_cast<uint32_t>(kMinigunIntervalMs))
            return;
        // The weapon object exists for one shot, so the rate of fire has to be kept in the car's
        // lastShotTime.
        CWeaponInstance gun(kMinigunWeapon, 5000);
        // Adding one step of the car's movement keeps the shot from starting behind a fast-moving
        // vehicle.
        const CVec3 from = MultiplyPoint(m, CVec3(0.0f, 0.5f, 0.2f)) + moveSpeed * dt;
        gun.ShootInstantHit(this, from, from, nullptr, nullptr, nullptr, false, true);
        gun.EmitGunSmoke(this, from, 0.0f, 0.1f, 0.025f);
        CAudioSystem::PlayWeaponSound(kMinigunSoundEvent, kMinigunWeapon, this);
        lastShotTime = now;
        return;
    }
    if (m_modelIndex != 432)
        return;
    // A pad from this helper also proves that there is a driver, which the firing code below
    // relies on.
    CControlPad* pad = PlayerDriverPad(this);
    if (!pad || MenuManager::IsOpen())
        return;

    if (CGameCamera::GetActiveMode() == 18) {
        // The camera's direction is brought into the car's own axes, so the turret angles are
        // relative to the hull: heading 0 is straight ahead and positive turns left.
        const CVec3 d = MultiplyDirectionTransposed(CGameCamera::cameraMatrix.forward, m);
        const float heading = std::atan2(-d.x, d.y);
        const float pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)) + 0.2617994f;
        // Wrapping the difference takes the turret the short way round: from 3.0 to -3.0 it turns
        // on by 0.28 through pi instead of back by 6.
        turretHeading += std::clamp(WrapAngleToPi(heading - turretHeading), -0.015f * dt, 0.015f * dt);
        turretPitch = StepTowards(turretPitch, pitch, 0.005f * dt);
    } else {
        const float lr = static_cast<float>(pad->GetVehiclePartLeftRight(true, false));
        const float ud = static_cast<float>(pad->GetVehiclePartUpDown(true, this, false, 0.0f));
        turretHeading -= dt * 0.015f * lr / 128.0f;
        turretPitch += dt * 0.005f * ud / 128.0f;
    }
    turretHeading = WrapAngleToPi(turretHeading);
    float lowest = -0.122173056f;
    // Facing backwards, the barrel may dip less. Its lower limit is -7 degrees over the front half
    // and rises to -3 degrees (-0.052 rad) straight behind.
    if (std::fabs(turretHeading) > kPi / 2.0f)
        lowest = std::max(std::cos(turretHeading) * 1.3f, -1.0f) * -0.06981318f - 0.122173056f;
    turretPitch = std::clamp(turretPitch, lowest, 0.6108653f);

    CPlayerData* shooter = driver->playerData;
    if (!shooter || !pad->IsCarWeaponPressed() ||
        now - static_cast<uint32_t>(shooter->lastShotTime) < static_cast<uint32_t>(kTankFireIntervalMs))
        return;
    shooter->lastShotTime = static_cast<int32_t>(now);
    const float h = turretHeading;
    const CVec3 direction =
        MultiplyDirection(m, CVec3(std::sin(-h), std::cos(h), std::sin(turretPitch)));
    CVec3 muzzle;
    if (HasPart(22)) {
        PartPosition(22, muzzle);
        // The part's position is moved on by one step of the speed at that point, which includes
        // the hull's rotation.
        muzzle += GetSpeedAtPoint(muzzle - GetPosition()) * dt;
    } else {
        // Without the part, the muzzle comes from fixed points: at heading 0 it is (0, 2.95, 1.97)
        // in model space. This fallback ignores the pitch.
        muzzle = MultiplyPoint(m, CVec3(0.0f, -1.394f, 2.296f) +
                                      CVec3(-4.344f * std::sin(h), 4.344f * std::cos(h), -0.326f));
    }
    // The recoil pushes against the shot at the muzzle and not at the car's centre, so it rocks
    // the tank as well as moving it back.
    ApplyImpulse(true, direction * (m_mass * -0.1f), muzzle - GetPosition());
    CVec3 end = muzzle + direction * kTankShellRange;
    FireTankShellAlongLine(this, driver, muzzle, end);
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    // The line begins at the tank's own barrel, so the tank must be left out of the test. The
    // setting is shared by other line tests and has to be cleared straight afterwards.
    CWorldGrid::lineTestIgnoredEntity = this;
    const bool blocked = CWorldGrid::TraceLine(muzzle, end, hit, hitEntity, true, true, true, true, true);
    CWorldGrid::lineTestIgnoredEntity = nullptr;
    // Pulls the blast 4 percent back towards the muzzle, 2 units for a hit at 50, so it starts in
    // front of the surface. With nothing hit, the shell explodes at the end of its range.
    if (blocked && hitEntity)
        end = hit.point + (muzzle - hit.point) * 0.04f;
    CExplosionManager::StartExplosion(nullptr, CPlayerRecord::GetPed(-1), kTankShellExplosion, end);
    // The muzzle fire is made only when the camera is within 25 units; comparing squares saves the
    // root.
    if ((CGameCamera::GetPosition() - muzzle).LengthSquared() < 25.0f * 25.0f)
        CFxSystem::CreateTankFire(muzzle, end - muzzle);
}

// ---------------------------------------------------------------------------------------------------------------
// Tow arm

void CCarEntity::ProcessTowArm()
{
    CControlPad* pad = PlayerDriverPad(this);
    if (!pad)
        return;
    const int32_t u = pad->GetVehiclePartUpDown(true, this, false, static_cast<float>(kTowArmRange));
    int32_t angle = partAngle;
    if (std::abs(u) > 10) {
        // The arm moves three times faster towards the end of its range than back: 768 against 256
        // units per time unit at full push.
        const float k = u > 0 ? 6.0f : 2.0f;
        angle = std::clamp(angle + static_cast<int32_t>(k * u * CFrameClock::timeStep), 0, kTowArmRange);
    }
    // With a vehicle in tow the arm cannot go below half its range, whatever the pad says.
    if (towed)
        angle = std::max(angle, kTowArmTowingMinimum);
    partAngle = static_cast<uint16_t>(angle);
    // The search for a vehicle to hook runs only with nothing in tow and the arm at the very end
    // of its range.
    if (towed || partAngle != kTowArmRange)
        return;

    CVec3 coupling;
    if (!TowCouplingPosition(coupling, true, nullptr))
        return;
    int16_t count = 0;
    CWorldEntity* found[16] = {};
    CWorldGrid::GatherInRadius(coupling, 10.0f, false, &count, 16, found, false, true, false, false, false);
    for (int32_t i = 0; i < count; ++i) {
        CVehicleEntity* other = found[i] && found[i]->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(found[i]) : nullptr;
        if (!other || other == this)
            continue;
        CVec3 hook;
        if (!other->TowHookPosition(hook, true))
            continue;
        const float dx = hook.x - coupling.x, dy = hook.y - coupling.y;
        // The hook must be less than 0.5 away on the ground plane and less than 1 in height.
        if (dx * dx + dy * dy >= 0.5f * 0.5f || std::fabs(hook.z - coupling.z) >= 1.0f ||
            other->HasVehicleFlag(kVehicleFlag3))
            continue;
        // Leaving the end of the range, at 19900, keeps the search from starting again until the
        // arm has been run to the end once more.
        if (other->AttachToTower(this, false))
            partAngle = static_cast<uint16_t>(partAngle - 100);
        // The first vehicle within reach ends the search, even when attaching it fails.
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Cheat flight

void CCarEntity::ProcessFlight()
{
    const uint8_t status = GetStatus();
    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_PHYSICS && status != VEHICLE_STATUS_REMOTE)
        return;
    // A car standing perfectly still is left alone, as is any car while the clock does not
    // advance.
    if (!CCheatCodes::flags[kCheatCarsFly] || !(CFrameClock::timeStep > 0.0f) || moveSpeed.LengthSquared() == 0.0f)
        return;
    ProcessFlight(3, kReadFromPad, kReadFromPad, kReadFromPad, kReadFromPad);
}
