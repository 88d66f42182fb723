/*
 * Places the view for modes bound to a target's own frame, a fixed point or an entity with an
 * offset, instead of trailing on an orbit. CCameraView::Process picks a method by mode, and the
 * method writes source, front, up and fov into the view. ProcessSeatView first tries
 * ProcessAttachedView and falls back to its own placement when that reports a blocked line. The
 * seat and overhead views carry state between calls and start afresh on resetPending. Entities
 * ignored by the collision tests are shared globals, set around a test and then cleared or put
 * back.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"

using namespace CameraMath;

namespace {

const CVec3 kWorldUp(0.0f, 0.0f, 1.0f);

// Mode 14's source offsets in the target's frame (x right, y forward, z up).
const CVec3 kPedOffset(-0.3f, -0.5f, 0.1f);
const CVec3 kRollingVehicleOffset(-1.55f, -2.3f, 0.3f);
constexpr float kFlankGap = 0.33f;
constexpr float kTwoWheelerFlankGap = 0.2f;
constexpr float kBehind = -2.3f;
constexpr float kAbove = 0.3f;
// The slow roll of mode 14: amplitude (rad) and phase per ms, one swing over 131072 ms.
constexpr float kRollAmplitude = 0.4f;
constexpr float kRollRate = 0.0000479369f;
// Times kRollRate this is 2 pi, so the roll runs on without a jump when the clock's remainder
// wraps to zero. Change the two together.
constexpr uint32_t kRollPeriodMs = 131072;

// The seat view's climb while the vehicle is upside down.
constexpr float kSeatLiftStep = 0.03f;
// Reached on the 17th call in a row upside down, as the step is added once per call (16 x 0.03 =
// 0.48).
constexpr float kSeatLiftMax = 0.5f;
// The overhead view's rise per step and its sway.
constexpr float kOverheadRise = 0.04f;
constexpr float kOverheadSway = 2.0f;
constexpr float kOverheadSwayMs = 600.0f;

CVec3 BoxMin(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
}

CVec3 BoxMax(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
}

// Up rebuilt from world up at right angles to the front: right := unit(front x z), up := unit(right x front).
void Level(const CVec3& front, CVec3& right, CVec3& up)
{
    // front must not be vertical, where this cross product is zero. A front of (1, 0, 0) gives
    // right (0, -1, 0) and up (0, 0, 1).
    right = Unit(CVec3::Cross(front, kWorldUp));
    up = Unit(CVec3::Cross(right, front));
}

// Under water the screen takes the water colour, its channels reversed. The camera must lie more than `below` under
// the surface.
void TintUnderWater(const CVec3& source, float below)
{
    float level = 0.0f;
    // Without water here, or with the source too shallow, the filter is left alone. With below at
    // 0.3 and the surface at 10, a source at 9.8 returns and one at 9.6 is tinted.
    if (!CWaterSurface::SampleHeight(source.x, source.y, source.z, &level, CWaterSurface::kAnyDepth) ||
        source.z >= level - below)
        return;
    const float* water = CEnvironmentCycle::current.water;
    CVec3 c(water[0], water[1], water[2]);
    const float length = c.Length();
    // Shortens a bright colour to length 10 and keeps its hue: (30, 40, 0) has length 50 and
    // becomes (6, 8, 0).
    if (length > 10.0f)
        c = c * (10.0f / length);
    CGameCamera::SetColourFilter(static_cast<int32_t>(c.z), static_cast<int32_t>(c.y), static_cast<int32_t>(c.x), 20,
                                 2);
}

bool LineClearToTarget(const CVec3& from, CWorldEntity* target)
{
    // The target's own body would otherwise block the line that ends inside it. The shared slot is
    // set to null afterwards, not to its former value, so a caller cannot keep an entity of its
    // own there.
    CWorldGrid::lineTestIgnoredEntity = target;
    const bool clear = CWorldGrid::IsLineClear(from, target->GetPosition(), true, false, false, true, false);
    CWorldGrid::lineTestIgnoredEntity = nullptr;
    return clear;
}

// A sphere of radius 0.3 at the point touches a building, vehicle or object other than the target.
bool OverheadSphereTouches(const CVec3& centre, const CWorldEntity* target)
{
    return CWorldGrid::FindSphereContact(target, true, true, false, true, false, false, centre.x, centre.y, centre.z,
                                         0.3f) != nullptr;
}

// The point the overhead view looks down on: a vehicle's position raised by its box top, a ped's bone 3.
CVec3 OverheadPoint(CWorldEntity* target)
{
    if (IsVehicle(target))
        return target->GetPosition() + CVec3(0.0f, 0.0f, BoxMax(target).z);
    if (IsPed(target)) {
        CVec3 p;
        static_cast<CPedEntity*>(target)->BoneWorldPosition(p, 3, true);
        return p;
    }
    return target->GetPosition();
}

// The horizontal side of the target: unit(target forward x z) without its height.
CVec3 OverheadSide(CWorldEntity* target)
{
    CVec3 side = CVec3::Cross(target->GetFullMatrix().forward, kWorldUp);
    side.z = 0.0f;
    return Unit(side);
}

// The model's seat dummy: number 4, number 0 for boat models.
CVec3 SeatDummy(const CVehicleEntity* v)
{
    const CModelDef* def = v->GetModel();
    // The model type is checked before the cast and structure before its dummies are read. A zero
    // result makes the seat view count its fixed offsets from the vehicle's origin.
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return CVec3(0.0f, 0.0f, 0.0f);
    const CVehicleModelDef* model = static_cast<const CVehicleModelDef*>(def);
    if (!model->structure)
        return CVec3(0.0f, 0.0f, 0.0f);
    return model->structure->dummies[model->vehicleType == 5 ? 0 : 4];
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Mode 14: fixed to the target

bool CCameraView::ProcessAttachedView()
{
    // The result says whether the line from the camera to the target is clear. Process ignores it,
    // while ProcessSeatView decides by it. The placement is written before the test, so a false
    // result leaves source, front and up changed.
    fov = 70.0f;
    CWorldEntity* e = targetEntity;
    if (!e)
        return false;
    const CPlacementMatrix& M = e->GetFullMatrix();
    const float step = CFrameClock::timeStep;
    const CVec3 previousUp = up;
    CVec3 up0, right;

    if (IsVehicle(e)) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(e);
        const float L = BoxMin(v).x;
        source = MultiplyPoint(M, CVec3(L - kFlankGap, kBehind, kAbove));
        front = M.forward;
        const int32_t category = v->HandlingCategory();
        if (category == 3 || category == 5) {
            // The horizon rolls with the vehicle.
            source = MultiplyPoint(M, kRollingVehicleOffset);
            up0 = M.up;
            right = M.right;
        } else if (v->physicsClass == 5) {
            Level(front, right, up0);
            if (CPedEntity* driver = v->driver) {
                CVec3 eye;
                driver->BoneWorldPosition(eye, 5, true);
                eye += v->moveSpeed * step;
                eye += right * -0.5f - M.forward * 0.8f + CVec3(0.0f, 0.0f, 0.3f);
                // For model 430 both offsets together leave 0.3 to the left, 0.6 back and no rise
                // above the driver's bone.
                if (v->m_modelIndex == 430)
                    eye += right * 0.2f + M.forward * 0.2f - CVec3(0.0f, 0.0f, 0.3f);
                source = eye;
            } else {
                source.z += 2.0f * kAbove;
            }
        } else if (v->physicsClass == 9) {
            // The rise and the front follow the up of the last call, which already holds that
            // call's roll, not the vehicle's own up.
            source = v->GetPosition() + M.right * (L - kTwoWheelerFlankGap) + M.forward * kBehind +
                     previousUp * kAbove;
            front = Unit(CVec3::Cross(previousUp, M.right));
            up0 = kWorldUp;
            right = M.right;
        } else {
            // When the vehicle moves backwards the view looks the way it travels; the source keeps
            // its place beside the vehicle.
            if (v->physicsClass == 6 && CVec3::Dot(v->moveSpeed, front) < 0.0f)
                front = front * -1.0f;
            Level(front, right, up0);
        }
    } else {
        source = e->GetPosition() + MultiplyDirection(M, kPedOffset);
        front = CVec3(1.0f, 0.0f, 0.0f);
        Level(front, right, up0);
    }

    TintUnderWater(source, 0.3f);

    const float r =
        kRollAmplitude * std::cos(static_cast<float>(CFrameClock::gameTimeMs % kRollPeriodMs) * kRollRate);
    // Turns up0 about the line of sight by r. Unit is needed because in the class 9 branch up0 and
    // right need not be at right angles.
    up = Unit(up0 * std::cos(r) + right * std::sin(r));
    front = Unit(front);

    return LineClearToTarget(source, e);
}

// ---------------------------------------------------------------------------------------------------------------
// Modes 15 and 35: from a fixed point

void CCameraView::ProcessFixedPointView(const CVec3& point)
{
    lookSide = 3;
    source = fixedSource;
    front = Unit(point - source);
    target = point;
    // What lasts of this call is its work on front, which it nudges off the vertical so that the
    // cross products below have a length. The up it builds is replaced at once.
    RebuildUp();
    up = Unit(fixedUpOffset + kWorldUp);
    const CVec3 right = Unit(CVec3::Cross(front, up));
    up = Unit(CVec3::Cross(right, front));
    fov = 70.0f;

    TintUnderWater(source, 0.0f);

    if (scriptFixedViewAvoidance) {
        CWorldEntity* saved = CCollisionTests::sweepIgnoredEntity;
        // The sweep runs towards a point that may lie in the player's vehicle, so that vehicle
        // must not count as an obstacle. The former entry is put back below.
        CCollisionTests::sweepIgnoredEntity = CPlayerRecord::GetVehicle(-1, false);
        CVec3 free;
        float fraction = 1.0f;
        if (CGameCamera::SweepSphere(source, point, free, fraction, 2.0f, 0.1f))
            source = free;
        CCollisionTests::sweepIgnoredEntity = saved;
    }
}

void CCameraView::ProcessFixedTrackingView(const CVec3& point)
{
    source = fixedSource;
    target = point + CVec3(0.0f, 0.0f, targetLift);
    front = point - source;

    const CVec3 wanted = source;
    CGameCamera::KeepTargetVisible(wanted, target, source, fov);

    // The lift enters a second time, after the one in target: with a lift of 0.5 and a point level
    // with the source, front.z ends at 1.0 before it is made a unit.
    front.z += targetLift;
    RebuildUp();
    up = Unit(up + fixedUpOffset);
    // (up x front) x up is the part of front at right angles to up. Here front yields to the
    // tilted up, whereas ProcessFixedPointView fits up to front.
    front = Unit(CVec3::Cross(CVec3::Cross(up, front), up));
    fov = 70.0f;

    // A ped aiming a gun at someone turns to face them.
    if (!IsPed(targetEntity))
        return;
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    CWorldEntity* aimedAt = ped->target;
    if (!aimedAt)
        return;
    const int32_t type = ped->CurrentWeaponType();
    if (type < 0 || type >= CWeaponData::kRecordCount)
        return;
    const CWeaponData& data = CWeaponData::Get(type, ped->CurrentWeaponSkill());
    if (data.fireType == WEAPON_FIRE_MELEE)
        return;
    if ((data.flags & 0x2u) != 0 && !ped->HasPedFlag(PED_FLAG_CROUCHING))
        return;
    const CVec3 d = aimedAt->GetPosition() - ped->GetPosition();
    // Heading 0 looks along +y: a target straight towards +x gives atan2(-1, 0), which is -pi/2.
    const float heading = std::atan2(-d.x, d.y);
    ped->heading = heading;
    ped->desiredHeading = heading;
    ped->ApplyHeading();
    ped->SyncRenderFrame();
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 16: the seat view

namespace {

// Whether the seat view tries mode 14's placement this frame: neither pad button 1 nor 3 is held, and either the
// game started less than 3 s ago (or a two-wheeler kept the outside view within the last 3 s), or the vehicle is a
// two-wheeler that shows or holds the outside view.
bool TriesExteriorView(const CVehicleEntity* v)
{
    const CControlPad* pad = CControlPad::ForPlayer(0);
    if (pad && (pad->currentState.Button[1] != 0 || pad->currentState.Button[3] != 0))
        return false;
    const int64_t now = CFrameClock::gameTimeMs;
    if (now - seatViewExteriorTime < 3000)
        return true;
    // Reached once the 3 s hold has run out, so the time is renewed about every 3 s and not on
    // each call. The outside view therefore outlasts its cause by up to 3 s.
    if (v->physicsClass == 9 && (v->exteriorView != 0 || CGameCamera::slideSpeed > 0.0f)) {
        seatViewExteriorTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        return true;
    }
    return false;
}

} // namespace

void CCameraView::ProcessSeatView(float)
{
    CGameCamera::seatViewActive = true;
    fov = 70.0f;
    // Returns with resetPending still set, so the lift and slide are cleared on a later call, once
    // there is something to show.
    if (!targetEntity || !targetEntity->m_renderObject)
        return;
    if (resetPending) {
        seatViewLift = 0.0f;
        CGameCamera::slideSpeed = 0.0f;
    }
    if (!IsVehicle(targetEntity)) {
        resetPending = false;
        return;
    }
    CVehicleEntity* v = static_cast<CVehicleEntity*>(targetEntity);
    const float step = CFrameClock::timeStep;
    const CVec3 previousFront = front, previousUp = up;

    if (TriesExteriorView(v)) {
        if (ProcessAttachedView()) {
            // slideSpeed works as a countdown here. It is filled to 50 while exteriorView is set
            // and loses one time step when the flag was found cleared. The flag is then set again,
            // so the next call refills it unless the flag was cleared in between.
            if (v->exteriorView != 0) {
                CGameCamera::slideSpeed = 50.0f;
            } else {
                CGameCamera::slideSpeed -= step;
                v->exteriorView = 1;
            }
            return;
        }
        seatViewExteriorTime = 0;
        CGameCamera::slideSpeed = 0.0f;
        v->exteriorView = 0;
        fov = 70.0f;
    }

    const bool twoWheeler = v->physicsClass == 9;
    CPlacementMatrix M = v->GetFullMatrix();
    if (twoWheeler)
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(v)) {
            bike->ApplyLean();
            M = bike->leanMatrix;
        }

    // The sideways part is dropped to centre the view: a dummy at (0.4, -0.2, 0.1) gives (0,
    // -0.12, 0.72).
    CVec3 o = SeatDummy(v);
    o.x = 0.0f;
    o.y += 0.08f;
    o.z += 0.62f;
    fov = 60.0f;
    source = v->GetPosition() + MultiplyDirection(M, o);

    if (twoWheeler && v->driver) {
        CVec3 e;
        v->driver->BoneWorldPosition(e, 4, true);
        e += v->moveSpeed * step;
        source.z = e.z + 0.15f;
        // One unit to the right of the last view. If a building blocks the line across the camera
        // from side to side, the view moves to the vehicle's own x and y and 0.62 higher.
        const CVec3 r = CVec3::Cross(previousFront, previousUp);
        if (!CWorldGrid::IsLineClear(source + r, source - r, true, false, false, false, false)) {
            const CVec3& p = v->GetPosition();
            source = CVec3(p.x, p.y, e.z + 0.62f + 0.15f);
        }
    } else if (v->physicsClass == 5) {
        source.z += 0.5f;
    }

    if (v->GetFullMatrix().up.z <= -0.9f)
        seatViewLift = std::fmin(seatViewLift + kSeatLiftStep, kSeatLiftMax);
    else
        seatViewLift = 0.0f;
    source.z += seatViewLift;

    front = Unit(M.forward);
    up = Unit(M.up);
    const CVec3 right = Unit(CVec3::Cross(front, up));
    up = Unit(CVec3::Cross(right, front));

    TintUnderWater(source, 0.3f);
    resetPending = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 29: high above the dead player

void CCameraView::ProcessOverheadView()
{
    CWorldEntity* t = CGameCamera::targetEntity;
    if (!t)
        return;
    const CVec3 T = OverheadPoint(t);
    const CVec3 side = OverheadSide(t);
    const uint32_t now = CFrameClock::gameTimeMs;

    if (resetPending) {
        CGameCamera::overheadStartTime = now;
        // Starts 2 above the target but at least 1.5 above water: a target at 1 gives 3, and water
        // at 2.5 lifts that to 4.
        float z = T.z + 2.0f;
        float water = 0.0f;
        if (CWaterSurface::SampleBaseHeight(T.x, T.y, z, &water) && water > z - 1.5f)
            z = water + 1.5f;
        source = CVec3(T.x, T.y, z);
        front = Unit(T - source);
        up = Unit(CVec3::Cross(side, front));
        resetPending = false;
    } else {
        const CVec3 s = source;
        float z = s.z;
        if (!OverheadSphereTouches(CVec3(s.x, s.y, z + 0.2f), t))
            z += kOverheadRise * CFrameClock::timeStep;
        const float e = static_cast<float>(now - CGameCamera::overheadStartTime);
        // The sway grows over the first 1000 ms, so the view does not jump sideways. At 942 ms the
        // sine is 1 and the shift 2 x 0.942 = 1.88.
        const CVec3 P =
            T + side * (kOverheadSway * std::sin(e / kOverheadSwayMs) * std::fmin(e, 1000.0f) / 1000.0f);
        const CVec3 d = Unit(CVec3(P.x - s.x, P.y - s.y, 0.0f));
        if (OverheadSphereTouches(s + d * 0.2f, t))
            source = CVec3(s.x, s.y, z);
        else
            source = CVec3(P.x, P.y, z);
        // The lean builds up over 2000 ms to at most 0.35 sideways per 1 down, about 19 degrees.
        front = Unit(side * (-0.35f * std::fmin(e, 2000.0f) / 2000.0f * std::cos(e / kOverheadSwayMs)) +
                     CVec3(0.0f, 0.0f, -1.0f));
        up = Unit(CVec3::Cross(side, front));
    }

    const CVec3 wanted = source;
    CGameCamera::KeepTargetVisible(wanted, T, source, fov);
    // Otherwise Update would add sourceOffset and aim at view.target, which this view does not
    // write.
    CGameCamera::applySourceOffset = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 47: on the entity a script attached the camera to

void CCameraView::ProcessEntityAttachedView()
{
    fov = 70.0f;
    CWorldEntity* E = CGameCamera::secondaryEntity;
    if (!E)
        return;
    const CPlacementMatrix& m = E->GetFullMatrix();
    source = E->GetPosition() + MultiplyDirection(m, CGameCamera::attachOffset);
    // With neither a look offset nor a target entity, front keeps its direction from the last call
    // and is just made level again.
    if (CGameCamera::focusOnPoint)
        front = E->GetPosition() + MultiplyDirection(m, CGameCamera::attachLookOffset) - source;
    else if (CGameCamera::targetEntity)
        front = CGameCamera::targetEntity->GetPosition() - source;
    front = Unit(front);
    CVec3 right, up0;
    Level(front, right, up0);

    TintUnderWater(source, 0.3f);

    const float a = CGameCamera::attachRoll * kPi / 180.0f;
    up = up0 * std::cos(a) + right * std::sin(a);
    CCollisionTests::sweepIgnoredEntity = nullptr;
}
