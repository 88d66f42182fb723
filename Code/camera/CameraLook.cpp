/*
 * Turns a view to look behind or to the side of its target, once the normal view has left source
 * and target in place. Both methods choose between a following vehicle view, a seat view (mode 16)
 * and a ped. In the following views the camera moves to the side opposite the wanted direction and
 * looks back across the vehicle. The sweep settings are shared static state, so each
 * PullInObstructed call sits between a set-up and EndLookSweep, and front is computed again
 * afterwards because the sweep may move source.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {
// The on-foot look behind by zoom level 1..3: source raise, look-at raise, swim raise.
constexpr float kSourceRaise[3] = {0.6f, 0.0f, 0.0f};
constexpr float kLookAtRaise[3] = {0.6f, 0.6f, 0.6f};
constexpr float kSwimRaise[3] = {0.0f, 1.0f, 1.0f};

void SetNearClip(float value)
{
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, value);
}

// Without a scene camera this gives 0, so a test for a value above some limit fails.
float NearClip() { return CGameCamera::sceneCamera ? SgCameraGetNearClip(CGameCamera::sceneCamera) : 0.0f; }

// The obstruction sweep's set-up for a look from the entity: it and what it tows pass through, a camera test with
// the fast-mover speed match while the entity moves fast.
void SetUpLookSweep(CWorldEntity* e)
{
    CCollisionTests::sweepIgnoredEntity = e;
    const CVec3 speed = e->IsPhysical() ? static_cast<CPhysicalEntity*>(e)->moveSpeed : CVec3(0.0f, 0.0f, 0.0f);
    // The limit is a squared length: 0.04 stands for a speed of 0.2.
    CCollisionTests::sweepSpeedMatch =
        speed.LengthSquared() > 0.04f ? CCollisionTests::kFastSpeedMatch : CCollisionTests::kSlowSpeedMatch;
    CGameCamera::ignoredEntityCount = 0;
    // A towed vehicle trails close by and would otherwise block the sweep.
    if (IsVehicle(e))
        if (CVehicleEntity* towed = static_cast<CVehicleEntity*>(e)->towed) {
            CGameCamera::ignoredEntities[0] = towed;
            CGameCamera::ignoredEntityCount = 1;
        }
    CCollisionTests::sweepBuildings = CCollisionTests::sweepVehicles = CCollisionTests::sweepObjects = 1;
}

// After a look sweep: nothing is ignored any more and the speed match is the slow one again.
void EndLookSweep()
{
    CCollisionTests::sweepIgnoredEntity = nullptr;
    CCollisionTests::sweepSpeedMatch = CCollisionTests::kSlowSpeedMatch;
}

int32_t ZoomColumn()
{
    // Zoom levels outside 1..3 use the nearest column: 0 reads index 0 and 5 reads index 2.
    return std::clamp(CGameCamera::pedZoomLevel, 1, 3) - 1;
}

} // namespace

// Returns false, with the view unchanged, when there is no target or when the target is a vehicle
// in a mode not handled here.
bool CCameraView::ApplyLookBehind()
{
    CWorldEntity* e = targetEntity;
    const bool vehicle = IsVehicle(e);
    const bool follow = vehicle && (mode == 3 || mode == 18 || mode == 22);
    const bool seat = vehicle && mode == 16;
    if (!follow && !seat && !IsPed(e))
        return false;
    const CVec3 p = e->GetPosition();
    front = p - source;
    bool keepUp = false;

    if (follow) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(e);
        lookingBehind = true;
        const float d = mode == 18 ? followDistance : 15.5f;
        const CVec3 f = v->GetFullMatrix().forward;
        // Places the camera ahead of the vehicle, so that looking at it means looking backwards.
        // The 0.2 is scaled by d as well: at 15.5 the camera gains 3.1 units of height.
        source = vehicleLookAnchor + CVec3(f.x, f.y, f.z + 0.2f) * d;
        SetUpLookSweep(v);
        CGameCamera::PullInObstructed(source, vehicleLookAnchor);
        EndLookSweep();
        front = p - source;
        RebuildUp();
        // Has to follow PullInObstructed, whose pull-in fraction it reads.
        CGameCamera::AdjustNearClip(v, nullptr, source, vehicleLookAnchor);
    } else if (seat) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(e);
        const CPlacementMatrix& m = v->GetFullMatrix();
        lookingBehind = true;
        // The camera sits at the vehicle itself, so nearby parts would be cut away by a larger
        // near clip.
        SetNearClip(0.05f);
        front = Unit(m.forward);
        if (v->physicsClass == 5)
            source.z -= 0.5f;
        const int32_t category = v->HandlingCategory();
        if (category == 2) {
            // The camera moves forward along the old front before front is reversed; swapping the
            // two lines would move it the other way.
            source += front * 2.3f;
            front = front * -1.0f;
            RebuildUp();
        } else if (category == 3) {
            // This category looks straight down out of the vehicle, with the vehicle's forward
            // axis as the top of the picture.
            front = m.up * -1.0f;
            up = m.forward;
            source += front * 0.25f;
            keepUp = true;
        } else {
            source += front * 0.25f;
            front = front * -1.0f;
        }
    } else {
        CPedEntity* ped = static_cast<CPedEntity*>(e);
        const int32_t z = ZoomColumn();
        const float a = heading;
        const CVec3 n = ped->groundNormal;
        // Points the way the normal view looks, so the camera ends up on the far side of the ped.
        // The normal's terms make the line follow the slope of the ground, and 0.3 lifts it: on
        // level ground at heading 0 it is (-1, 0, 0.3) before scaling.
        const CVec3 u =
            Unit(CVec3(-std::cos(a), -std::sin(a), n.x * std::cos(a) + n.y * std::sin(a) + 0.3f));
        const float length = std::max(CGameCamera::pedDistance + 2.0f, 0.6f);
        source = p + u * length;
        CVec3 q = p;
        // Only the camera is raised for swimming, not the point looked at, so the view tilts down
        // more.
        if (ped->mind && ped->mind->SwimTask())
            source.z += kSwimRaise[z];
        source.z += kSourceRaise[z];
        q.z += kLookAtRaise[z];

        const CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr;
        float c = 0.0f;
        // A crouching ped lowers the view by 0.2 while moving and by 0.7 while still.
        if (crouch && ped->HasPedFlag(PED_FLAG_CROUCHING) && !crouch->finishing)
            c = ped->moveSpeed.Length() > 0.001f ? -0.2f : -0.7f;
        float& offset = CGameCamera::crouchOffset[0];
        // Closes a tenth of the gap per unit of timeStep. From 0 towards -0.7 the first step at
        // timeStep 1 is -0.07. The offset is kept between calls, so standing up is eased too.
        offset += (c - offset) * CFrameClock::timeStep * 0.1f;
        source.z += offset;
        q.z += offset;

        CCollisionTests::sweepIgnoredEntity = ped;
        CGameCamera::ignoredEntityCount = 0;
        // The held object is close to the ped and must not count as an obstruction.
        if (ped->mind)
            if (CTaskSimpleHoldEntity* hold = ped->mind->Task307To309(false))
                if (hold->entity) {
                    CGameCamera::ignoredEntities[0] = hold->entity;
                    CGameCamera::ignoredEntityCount = 1;
                }
        CCollisionTests::sweepBuildings = CCollisionTests::sweepVehicles = CCollisionTests::sweepObjects = 1;
        CCollisionTests::sweepSpeedMatch = CCollisionTests::kSlowSpeedMatch;
        CGameCamera::PullInObstructed(source, q);
        EndLookSweep();
        front = q - source;
        RebuildUp();
        CGameCamera::AdjustNearClip(nullptr, ped, source, q);
        // At the closest zoom the near clip may be lower than 0.05 but not higher.
        if (NearClip() > 0.05f && CGameCamera::pedZoomLevel == 1)
            SetNearClip(0.05f);
    }
    // A look down the up axis keeps the vehicle's forward axis as its up; rebuilding it from the world's up would
    // turn the picture by an arbitrary angle.
    if (!keepUp)
        RebuildUp();
    return true;
}

// The direction flag is set before the target is checked, so it stays set even when false is
// returned. For a ped the flag is the whole effect.
bool CCameraView::ApplyLookSide(bool right)
{
    const float s = right ? kPi / 2.0f : -kPi / 2.0f;
    if (right)
        lookingRight = true;
    else
        lookingLeft = true;
    CWorldEntity* e = targetEntity;
    const bool vehicle = IsVehicle(e);
    const bool follow = vehicle && (mode == 3 || mode == 18 || mode == 22);
    const bool seat = vehicle && mode == 16;
    if (!follow && !seat)
        return IsPed(e);

    CVehicleEntity* v = static_cast<CVehicleEntity*>(e);
    const CPlacementMatrix& m = v->GetFullMatrix();
    const CVec3 p = v->GetPosition();
    if (follow) {
        const float d = mode == 18 ? followDistance : 9.0f;
        if (mode == 22 && !CAttributeZones::PlayerZoneFlag04()) {
            const CVehicleModelDef* def = static_cast<const CVehicleModelDef*>(CModelDefStore::Get(v->m_modelIndex));
            const int32_t index = def ? def->handlingIndex : 0;
            source.z = p.z + CHandlingData::ExtraRecordHeight(index);
        }
        // Adding a quarter turn for a look to the right puts the camera on the left. A vehicle
        // facing +y has an angle of 90 degrees; 180 places the camera at p.x - d, looking towards
        // +x.
        const float b = std::atan2(m.forward.y, m.forward.x) + s;
        source.x = p.x + d * std::cos(b);
        source.y = p.y + d * std::sin(b);
        const float before = source.z;
        SetUpLookSweep(v);
        CGameCamera::PullInObstructed(source, p);
        EndLookSweep();
        if (const CCollisionShape* shape = v->GetCollisionShape()) {
            // Takes the side of the box nearest the camera; z1 is the world height of its top
            // edge, with the vehicle's roll included.
            const float edge = right ? shape->box.min.x : shape->box.max.x;
            const float z1 = p.z + edge * m.right.z + shape->box.max.z * m.up.z;
            // The swept height is capped 0.1 above the higher of target and top edge, but never
            // falls below the height before the sweep. Heights of 10.8 swept, 10.5 for the cap and
            // 10.0 before give 10.5.
            source.z = std::max(std::min(source.z, std::max(target.z, z1) + 0.1f), before);
        }
        front = p - source;
        // Looks at a point 1.1 above the vehicle's position, or 2.3 in mode 22.
        front.z = p.z - source.z + 1.1f + (mode == 22 ? 1.2f : 0.0f);
        RebuildUp();
        return true;
    }

    SetNearClip(0.05f);
    if (v->physicsClass == 5) {
        if (CPedEntity* driver = v->driver) {
            CVec3 head;
            driver->BoneWorldPosition(head, 4, true);
            // With a driver the view starts from the bone position, further forward for a look to
            // the right than to the left.
            source = head + m.forward * (right ? 0.7f : 0.3f) + m.up * 0.2f;
        } else {
            source.z -= 0.5f;
        }
    }
    if (v->physicsClass != 9)
        source -= m.forward * 0.35f;
    up = m.up;
    front = Unit(m.forward);
    // The cross product of forward and up points right, and the reverse order points left.
    front = right ? Unit(CVec3::Cross(front, up)) : Unit(CVec3::Cross(up, front));
    // Has to come after front was turned, since the camera backs away along the new view
    // direction.
    if (v->HandlingCategory() == 2)
        source -= front * 1.45f;
    return true;
}
