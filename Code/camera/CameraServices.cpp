/*
 * Places the camera for special situations and keeps its line to the subject open.
 * KeepTargetVisible pulls a fixed camera in front of obstacles and eases it off nearby surfaces,
 * while the busted, two-player, gunner and cinematic methods work out sources, directions and
 * frames for their own views. World traces and sphere tests decide whether a spot is usable, and
 * several results are passed back through output references. The near clip is shared state:
 * helpers here read and write it both on the scene camera and in viewNearClip, so one method's
 * change is seen by the next.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {
// Least gap kept between the near plane and the looked-at point.
constexpr float kKeepVisibleMargin = 0.5f;
constexpr float kNearClipFloor = 0.15f;
// Makes the test sphere 15 percent wider than half the near plane.
constexpr float kFrustumScale = 1.15f;
// Share of the slide speed that survives one unit of time step.
constexpr float kSlideDecayBase = 0.9f;

// The busted shots' distances: over the shoulder (side, back, least from the point), beside the ped (ahead,
// across, height above ground) and the pole distance aimed for.
constexpr float kShoulderSide = 3.0f;
constexpr float kShoulderBack = 5.0f;
constexpr float kShoulderLeast = 8.0f;
constexpr float kBesideAhead = 5.0f;
constexpr float kBesideAcross = 10.0f;
constexpr float kBesideGround = 0.7f;
constexpr float kPoleDistance = 17.0f;

float SceneNearClip()
{
    return CGameCamera::sceneCamera ? SgCameraGetNearClip(CGameCamera::sceneCamera) : viewNearClip;
}

void SetSceneNearClip(float value)
{
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, value);
    // Written even when a scene camera exists, so SceneNearClip still returns the last value if
    // that camera is gone.
    viewNearClip = value;
}

// Front and up from a front and a wanted up: the up re-derived at right angles to the front.
void FrameFromUp(CVec3& front, CVec3& up, const CVec3& wantedUp)
{
    front.MakeUnit();
    // A vertical front is parallel to an upright wanted up and their cross product would be zero.
    // The small x gives it a direction: (0, 0, -1) with up (0, 0, 1) then yields right (0, -1, 0).
    if (front.x == 0.0f && front.y == 0.0f)
        front.x = 0.0001f;
    const CVec3 right = Unit(CVec3::Cross(front, wantedUp));
    up = Unit(CVec3::Cross(right, front));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Per-model tuning of the in-vehicle view

void CGameCamera::InitVehicleTuning()
{
    // Fills the table once, so entries changed later are not overwritten by the next
    // ChooseVehicleTuning.
    if (vehicleTuningInitialised)
        return;
    vehicleTuning[0] = {501, 1.0f, 1.0f, 0.17899f};
    // Model -1 marks a free entry with neutral values.
    for (int32_t i = 1; i < 5; ++i)
        vehicleTuning[i] = {-1, 1.0f, 1.0f, 0.0f};
    vehicleTuningInitialised = true;
}

void CGameCamera::ChooseVehicleTuning(const CVehicleEntity* vehicle)
{
    // Returns early for a null vehicle or one whose tuning is already loaded. A model without an
    // entry is never stored as the current one, so it searches the table on each call.
    if (!vehicle || vehicle->m_modelIndex == vehicleTuningModel)
        return;
    // Neutral values first: a model that is not in the table ends with 1, 1 and 0 and not with the
    // previous vehicle's tuning.
    vehicleTuningA = 1.0f;
    vehicleTuningB = 1.0f;
    vehicleTuningC = 0.0f;
    vehicleTuningModel = -1;
    InitVehicleTuning();
    for (const VehicleCameraTuning& t : vehicleTuning) {
        if (t.model == vehicle->m_modelIndex) {
            vehicleTuningA = t.a;
            vehicleTuningB = t.b;
            vehicleTuningC = t.c;
            vehicleTuningModel = t.model;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Keeping the target visible from a fixed camera

void CGameCamera::KeepTargetVisible(const CVec3& wanted, const CVec3& lookAt, CVec3& out, float fieldOfView)
{
    const float step = CFrameClock::timeStep;
    // Cleared on each call, so a frame without a contact adds no push.
    sourceOffset = CVec3(0.0f, 0.0f, 0.0f);

    const CVec3 v = lookAt - wanted;
    float hx = v.x, hy = v.y;
    // A vertical line has no heading of its own, so the camera's is used. If both points coincide,
    // this also makes d the camera's flat forward instead of world x.
    if (hx == 0.0f && hy == 0.0f) {
        hx = cameraMatrix.forward.x;
        hy = cameraMatrix.forward.y;
    }
    const float h = std::atan2(hy, hx);
    const float p = std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y));
    const CVec3 d(std::cos(h) * std::cos(p), std::sin(h) * std::cos(p), std::sin(p));
    out = lookAt - d * v.Length();

    // The target would otherwise block its own line. The field is shared by other line tests, so
    // it is set back to null right after the trace.
    CWorldGrid::lineTestIgnoredEntity = targetEntity;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    // Traced from the target outward, so the camera ends at the obstacle nearest the target, on
    // the side from which it can still be seen.
    if (CWorldGrid::TraceLine(lookAt, out, hit, hitEntity, true, false, false, true, false))
        out = hit.point;
    CWorldGrid::lineTestIgnoredEntity = nullptr;

    float nearClip = SceneNearClip();
    if (CPlayerRecord::GetPed(0)) {
        // The near plane must not cut into the target. At distance 0.9 a near clip of 1.0 drops to
        // 0.4; at distance 0.6 the margin leaves 0.1, which is raised to the floor of 0.15.
        const float n = (lookAt - out).Length() - kKeepVisibleMargin;
        if (nearClip > n) {
            nearClip = std::max(n, kNearClipFloor);
            SetSceneNearClip(nearClip);
        }
    }

    // The sphere sits at the centre of the near plane and covers its half width. Near clip 0.3,
    // field of view 70 and aspect 4/3 give 0.3 * 0.70 * 1.15 * 1.33, about 0.32.
    const CVec3 c = out + d * nearClip;
    const float radius =
        nearClip * std::tan(fieldOfView * (kPi / 180.0f) * 0.5f) * kFrustumScale * screenAspectRatio;
    CCollisionContact contact{};
    float f = 0.0f;
    if (CWorldGrid::FindSphereContact(nullptr, true, false, false, true, false, false, c.x, c.y, c.z, radius,
                                      &contact)) {
        f = 1.0f;
        const CVec3 toPoint = contact.point - c;
        // Depth of the contact ahead of the sphere's centre; a contact level with or behind it
        // gives 0 or less and takes the floor value.
        const float e = CVec3::Dot(toPoint, d);
        if (e > kNearClipFloor && e < 0.9f && e < nearClip)
            SetSceneNearClip(e);
        else if (e < kNearClipFloor)
            SetSceneNearClip(kNearClipFloor);
        CVec3 m = contact.normal;
        // The normal is turned against the view direction, so the push below works the same
        // whichever way the surface reports it.
        if (CVec3::Dot(m, d) > 0.0f)
            m = m * -1.0f;
        // A contact at the test centre gives no direction to push along.
        const float distance = toPoint.Length();
        if (distance > 0.0f) {
            // How far the surface reaches into the sphere. With radius 0.32 and a contact 0.12
            // away straight against m, the overlap is 0.2 and the offset 0.2 along m.
            const float k = radius - distance;
            const CVec3 overlap = toPoint * (k / distance);
            sourceOffset = m * -CVec3::Dot(overlap, m);
        }
        // The sideways slide starts just when the near clip has been squeezed below 0.3 by a close
        // surface.
        if (IsPed(targetEntity) && SceneNearClip() < 0.3f) {
            const CPlacementMatrix& pm = targetEntity->GetFullMatrix();
            const float facing = CVec3::Dot(m, pm.forward);
            // Facing against the normal builds speed one way, facing along it the other. The max
            // and min drop any speed of the opposite sign at once; between 0 and 0.5 nothing is
            // added.
            if (facing < 0.0f)
                slideSpeed = std::max(slideSpeed, 0.0f) + step;
            else if (facing > 0.5f)
                slideSpeed = std::min(slideSpeed, 0.0f) - step;
            // Chosen once and then held while it is nonzero, so the camera does not flip from side
            // to side around the ped.
            if (slideSide == 0)
                slideSide = CVec3::Dot(out - pm.position, pm.right) < 0.0f ? -1 : 1;
        }
    }

    // The power ties the decay to elapsed time and not to the number of frames: step 2 leaves
    // 0.81, the same as two steps of 1.
    slideSpeed *= std::pow(kSlideDecayBase, step);
    const float wantedRate = (f - slideAmount) * 0.2f;
    // The rate eases toward its goal and the amount follows the rate, so the push starts softly.
    // From rest, with f = 1 and step 1, the wanted rate is 0.2 but both the rate and the amount
    // reach just 0.01.
    slideRate += (wantedRate - slideRate) * std::min(step * 0.05f, 1.0f);
    slideAmount += std::min(step, 10.0f) * slideRate;
    // Scaled last, after the amount has been advanced. With no contact the offset is zero, and the
    // amount just fades for the next one.
    sourceOffset = sourceOffset * slideAmount;
    applySourceOffset = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Busted shots

bool CCameraView::BustedHeadShot(CPedEntity* arrester, bool random)
{
    // A random try gives up at once on a draw above 0.65; a direct call always goes on.
    if (random && GameRandomUnit() > 0.65f)
        return false;
    if (!IsPed(targetEntity) || !arrester)
        return false;
    // Runs from 0 to 1 over the first second of the shot and then stays at 1.
    float u = static_cast<float>(CFrameClock::gameTimeMs - bustedShotStart) / 1000.0f;
    u = std::clamp(u, 0.0f, 1.0f);
    const CVec3 oldSource = source;
    source = targetEntity->GetPosition() + CVec3(0.0f, 0.0f, bustedLowering);
    CVec3 head;
    arrester->BoneWorldPosition(head, 5, true);
    // Lowers the aim from 0.06 to 0.56 below the bone during that second, so the view sinks
    // slowly.
    head.z -= 0.06f + 0.5f * u;
    fov = 100.0f;
    front = head - source;
    FrameFromUp(front, up, CVec3(0.0f, 0.0f, 1.0f));
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    // A blocked line rejects a random try. A direct call must produce a shot, so it goes back to
    // the previous source and carries on.
    if (CWorldGrid::TraceLine(source, head, hit, hitEntity, true, random, false, true, false)) {
        if (random)
            return false;
        source = oldSource;
    }
    // The lens stands at the target's own position, so its body is hidden to keep it out of the
    // picture.
    targetEntity->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_VISIBLE);
    // Held at true during the first second, then flipped on each successful call.
    bustedShotToggle = u >= 1.0f ? !bustedShotToggle : true;
    return true;
}

bool CCameraView::BustedOverShoulder(CWorldEntity* /*target*/, CPedEntity* arrester, const CVec3& point, CVec3& out)
{
    const CVec3 c = arrester->GetPosition();
    // A level unit vector to the right of the line from the arrester to the point.
    const CVec3 a = Unit(CVec3::Cross(point - c, CVec3(0.0f, 0.0f, 1.0f)));
    CVec3 b = Unit(point - c);
    // Limits the look down to 45 degrees and rescales the flat part so that b keeps unit length:
    // (0.3, 0, -0.954) becomes (0.7071, 0, -0.7071). An upward look is levelled instead, which
    // keeps the camera from dropping below the arrester.
    if (b.z < -0.7071f) {
        const float flat = std::sqrt(b.x * b.x + b.y * b.y);
        const float scale = flat > 0.0f ? 0.7071f / flat : 0.0f;
        b = CVec3(b.x * scale, b.y * scale, -0.7071f);
    } else if (b.z > 0.0f) {
        b.z = 0.0f;
        b.MakeUnit();
    }
    out = c + a * kShoulderSide - b * kShoulderBack;
    const CVec3 away = out - point;
    const float distance = away.Length();
    // Pushes a camera that is too close straight out from the point to 8 units. At zero distance
    // there is no direction to push along, so it stays.
    if (distance > 0.0f && distance < kShoulderLeast)
        out = point + away * (kShoulderLeast / distance);
    return true;
}

bool CCameraView::BustedBesidePed(CWorldEntity* target, CPedEntity* /*arrester*/, const CVec3& point, CVec3& out)
{
    const CVec3 e = target->GetPosition();
    // Flat direction from the target to the point; height is left out so that the shot stands
    // beside them. With the target at (0, 0) and the point at (0, 2), the camera goes to (10, 7).
    const CVec3 side = Unit(CVec3(point.x - e.x, point.y - e.y, 0.0f));
    const CVec3 across = CVec3::Cross(side, CVec3(0.0f, 0.0f, 1.0f));
    out.x = point.x + side.x * kBesideAhead + across.x * kBesideAcross;
    out.y = point.y + side.y * kBesideAhead + across.y * kBesideAcross;
    // Starts 5 above the point so that the ground search below begins high enough for a slope.
    // This height also stays as the fallback when no ground is found.
    out.z = point.z + 5.0f;
    uint8_t found = 0;
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, out.x, out.y, out.z);
    if (found)
        out.z = ground + kBesideGround;
    return true;
}

bool CCameraView::IsStreetFurniture(CWorldEntity* e)
{
    if (!e || (e->m_flags & (0x4ull | 0x40000ull)) == 0)
        return false;
    // Rejects objects tilted more than about 26 degrees, such as a pole that has been knocked
    // over.
    if (!(e->GetFullMatrix().up.z > 0.9f))
        return false;
    // Relies on the table order: each id between the two names counts as furniture, so a model
    // added between them joins the set. IsSet keeps unassigned ids from matching.
    for (int32_t n = CModelIdTable::Trafficlight1; n <= CModelIdTable::Traincross2; ++n)
        if (CModelIdTable::IsSet(CModelIdTable::ids[n]) && CModelIdTable::ids[n] == e->m_modelIndex)
            return true;
    return false;
}

bool CCameraView::BustedFromStreetFurniture(const CVec3& point, CVec3& out)
{
    CWorldEntity* found[15] = {};
    int16_t count = 0;
    // At most 15 entities within 30 units are looked at.
    CWorldGrid::GatherInRadius(point, 30.0f, false, &count, 15, found, false, false, false, true, false);
    float bestMiss = 1.0e9f;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        CWorldEntity* e = found[i];
        if (!IsStreetFurniture(e))
            continue;
        const CPlacementMatrix& m = e->GetFullMatrix();
        const float distance = (e->GetPosition() - point).Length();
        // Objects within 5 units are too close to film from.
        if (!(distance > 5.0f))
            continue;
        // Scores by the gap to the wanted distance: a pole 14 away misses by 3 and beats one 25
        // away, which misses by 8. On a tie the first one found stays.
        const float miss = std::fabs(distance - kPoleDistance);
        if (miss >= bestMiss)
            continue;
        const CCollisionShape* shape = e->GetCollisionShape();
        if (!shape)
            continue;
        // Centre of the box's upper face, taken through the entity's matrix into world space.
        const CVec3 top = MultiplyPoint(
            m, CVec3((shape->box.min.x + shape->box.max.x) * 0.5f, (shape->box.min.y + shape->box.max.y) * 0.5f,
                     shape->box.max.z));
        // The line test comes last, so it runs just for candidates that would beat the best so
        // far.
        if (!CWorldGrid::IsLineClear(top, point, true, false, false, false, false))
            continue;
        bestMiss = miss;
        out = top;
        any = true;
    }
    // When nothing qualifies, out still holds what the caller put there.
    return any;
}

// ---------------------------------------------------------------------------------------------------------------
// Two-player views

float CCameraView::TwoPlayerPlacement(CVec3& outSource, CVec3& outDirection, CVec3& outMiddle, float yaw)
{
    const CVec3 p1 = CPlayerRecord::GetPosition(0);
    const CVec3 p2 = CPlayerRecord::GetPosition(1);
    // The horizontal part points opposite to yaw, because yaw is the side on which the camera
    // stands.
    outDirection = CVec3(-std::cos(yaw) * std::cos(pitch), -std::sin(yaw) * std::cos(pitch), std::sin(pitch));
    const CVec3 between = Unit(CVec3(p1.x - p2.x, p1.y - p2.y, 0.0f));
    const CVec3 flat = Unit(CVec3(outDirection.x, outDirection.y, 0.0f));
    // Player 0's weight, from 0.25 to 0.75. If that player is straight behind the other as seen
    // from the camera, the product is 1 and g is 0.25, so the middle leans toward the nearer
    // player.
    const float g = 0.5f - 0.25f * CVec3::Dot(between, flat);
    outMiddle = p1 * g + p2 * (1.0f - g);
    // Distance grows with the gap between the players: 10 apart gives 6.7 + 7 = 13.7, and the
    // source is raised by a tenth of that, 1.37.
    const float l = (p1 - p2).Length() * 0.67f + 7.0f;
    outSource.x = outMiddle.x - outDirection.x * l;
    outSource.y = outMiddle.y - outDirection.y * l;
    outSource.z = l * 0.1f + outMiddle.z - l * outDirection.z;
    return outSource.z;
}

bool CGameCamera::TwoPlayerBothVisible(const CVec3& point)
{
    // Set before both line tests and left at 5 on return.
    cameraCollisionIndex = 5;
    const CVec3 p1 = CPlayerRecord::GetPosition(0);
    const CVec3 p2 = CPlayerRecord::GetPosition(1);
    if (!CWorldGrid::IsLineClear(point, p1, true, false, false, false, false, true))
        return false;
    return CWorldGrid::IsLineClear(point, p2, true, false, false, false, false, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Gunner view

bool CCameraView::GunnerFollowYaw(const CVec3& point, float angle)
{
    if (!IsVehicle(targetEntity))
        return true;
    CVehicleEntity* vehicle = static_cast<CVehicleEntity*>(targetEntity);
    const float step = CFrameClock::timeStep;
    const CVec3 speed = vehicle->moveSpeed;
    // Above a flat speed of 0.06 (0.0036 is its square) the direction of travel replaces the angle
    // passed in. The result points from the vehicle back to the camera: travel along +x gives -pi,
    // which is behind it.
    if (speed.x * speed.x + speed.y * speed.y > 0.0036f)
        angle = std::atan2(-speed.x, speed.y) - kPi * 0.5f;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    // The view catches up with a turn either way.
    if (CVec3::Dot(m.forward, speed) > 0.1f && std::fabs(Wrap(angle - heading)) > 0.34906578f &&
        !CGameCamera::transitionActive)
        gunnerTurning = true;
    CControlPad* pad = CGameCamera::pad;
    const bool anyLook = pad && (pad->IsLookLeftPressed(true) || pad->IsLookRightPressed(true) ||
                                 pad->IsVehicleLookBehindPressed() || pad->IsLookBehindPressed());
    // Letting go of the look buttons while a side look is still set asks for a view from behind.
    if (!anyLook && lookSide != 3)
        CGameCamera::alignBehindTarget = true;
    const bool active = this == &CGameCamera::ActiveView();
    // The player in a helicopter or a plane, or flying a remote-controlled aircraft.
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool aircraft = (playerVehicle && playerVehicle->Flies()) || (pad && pad->IsFlyingRemoteAircraft());
    // Align requests move the active view alone, while a turn already under way goes on in an
    // inactive view as well.
    if ((active && (aircraft || CGameCamera::alignBehindTarget || CGameCamera::alignToHeading ||
                    CGameCamera::realignedThisFrame)) ||
        gunnerTurning) {
        const float difference = Wrap(angle - heading);
        const float wantedSpeed = 0.1f * difference;
        // Caps the change of speed, so the turn builds up gradually. With a difference of 0.5 and
        // step 1 the goal is 0.05, but the speed rises by 0.0015 at most.
        const float most = std::fabs(step * 0.003f * difference);
        headingSpeed += std::clamp(wantedSpeed - headingSpeed, -most, most);
        heading += std::min(step, 10.0f) * headingSpeed;
        // These cases overwrite the eased heading and jump at once, in this order of priority.
        // Adding pi puts the camera on the opposite side, in front.
        if (aircraft || CGameCamera::alignBehindTarget)
            heading = angle;
        else if (CGameCamera::alignToHeading)
            heading = angle + kPi;
        else if (CGameCamera::realignedThisFrame)
            heading = realignHeading;
        // Swings the source around the point at its present flat distance; the height does not
        // change.
        const float radius = std::sqrt((source.x - point.x) * (source.x - point.x) +
                                       (source.y - point.y) * (source.y - point.y));
        source.x = point.x + radius * std::cos(heading);
        source.y = point.y + radius * std::sin(heading);
        // The turn ends within about 2 degrees; it starts above about 20, and the gap between the
        // two keeps it from switching on and off.
        if (std::fabs(Wrap(angle - heading)) < 0.034906585f)
            gunnerTurning = false;
    }
    // Requests last for one call and are dropped even if this view is inactive.
    CGameCamera::alignBehindTarget = false;
    CGameCamera::alignToHeading = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Cinematic shots

void CCameraView::GatherCinematicTarget(CinematicTargetInfo& out)
{
    CWorldEntity* e = targetEntity;
    // Without a target nothing in out is written.
    if (!e)
        return;
    out.position = e->GetPosition();
    out.savedSource = cinematicBaseSource;
    if (e->m_matrix) {
        out.right = e->m_matrix->right;
        out.forward = e->m_matrix->forward;
        out.up = e->m_matrix->up;
    } else {
        // An entity without a matrix gets level axes from its heading: 0 gives right (1, 0, 0) and
        // forward (0, 1, 0).
        const float h = e->GetHeading();
        out.right = CVec3(std::cos(h), std::sin(h), 0.0f);
        out.forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
        out.up = CVec3(0.0f, 0.0f, 1.0f);
    }
    // Just these types are cast to a physical entity. For others the speeds in out stay as the
    // caller set them, and the lengths below are taken from those.
    if (e->GetType() == ENTITY_TYPE_PED || e->GetType() == ENTITY_TYPE_VEHICLE ||
        e->GetType() == ENTITY_TYPE_OBJECT) {
        const CPhysicalEntity* p = static_cast<const CPhysicalEntity*>(e);
        out.speed = p->moveSpeed;
        out.turnSpeed = p->turnSpeed;
    }
    out.speedLength = out.speed.Length();
    out.turnSpeedLength = out.turnSpeed.Length();
    const CCollisionShape* shape = e->GetCollisionShape();
    out.radius = shape ? shape->sphere.radius : 0.0f;
    out.sphereCentre = e->GetBoundingSphereCentre();
}

void CCameraView::AimWithHandheld(const CVec3& at, const CVec3& lookAt, float roll, float fieldOfView, float strength)
{
    front = lookAt - at;
    source = at;
    // Roll tilts the wanted up in the x-z plane; 0 gives plain world up.
    FrameFromUp(front, up, CVec3(std::sin(roll), 0.0f, std::cos(roll)));
    fov = fieldOfView;
    SetSceneNearClip(0.4f);
    // The base frame is saved before the shake is applied, so it holds the steady view, stamped
    // with the frame it belongs to.
    cinematicBaseUp = up;
    cinematicBaseFront = front;
    cinematicBaseRight = CVec3::Cross(front, up);
    cinematicBaseSource = source;
    cinematicBaseFov = fov;
    cinematicBaseNearClip = 0.4f;
    cinematicBaseFrame = CFrameClock::frameCounter;

    HandheldShaker& shaker = CGameCamera::handheldShakers[0];
    shaker.Update(strength);
    const CPlacementMatrix& r = shaker.rotation;
    // Projects the front onto the shaker's three axes, which turns it by the inverse of that
    // rotation.
    front = CVec3(CVec3::Dot(r.right, front), CVec3::Dot(r.forward, front), CVec3::Dot(r.up, front));
    const float a = shaker.offset[1] * strength;
    for (int32_t i = 0; i < 2; ++i)
        FrameFromUp(front, up, CVec3(std::sin(a), 0.0f, std::cos(a)));
}

// ---------------------------------------------------------------------------------------------------------------
// Distance of an entity in front of the lens

float CGameCamera::SphereDistanceAhead(const CWorldEntity* entity)
{
    // Also the answer when the entity is null or has no collision spheres to measure.
    float best = 999999.0f;
    CWorldEntity* e = const_cast<CWorldEntity*>(entity);
    CCollisionShape* shape = e ? CWorldGrid::HitShape(e) : nullptr;
    if (!shape || !shape->data)
        return best;
    const CCameraView& view = ActiveView();
    const float nearClip = SceneNearClip();
    const CPlacementMatrix& m = e->GetFullMatrix();
    // Looks at the first 12 spheres at most, which bounds the cost for detailed shapes.
    const int32_t count = std::min<int32_t>(shape->data->numSpheres, 12);
    for (int32_t i = 0; i < count; ++i) {
        const CVec3 centre = MultiplyPoint(m, shape->data->spheres[i].centre);
        // Depth along the view from the near plane to the sphere's surface: centre 10 ahead,
        // radius 1 and near clip 0.3 give 8.7. Negative once the sphere reaches the plane or lies
        // behind it. Offset to the side is not considered.
        const float distance = CVec3::Dot(view.front, centre) - CVec3::Dot(view.front, view.source) -
                               shape->data->spheres[i].radius - nearClip;
        best = std::min(best, distance);
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------------------
// Gunner aim

CWorldEntity* CCameraView::GunnerAimDirection(CVec3& direction) const
{
    // The gunner: the player whose ped sits in the other player's vehicle, else player 2.
    int32_t gunner = 1;
    CPedEntity* first = CPlayerRecord::GetPed(0);
    CPedEntity* second = CPlayerRecord::GetPed(1);
    // Player 0 is the gunner just when both share a vehicle and the other one drives it.
    if (first && second && first->vehicle && first->vehicle == second->vehicle && first->vehicle->driver == second)
        gunner = 0;
    CPedEntity* ped = gunner == 0 ? first : second;
    CWorldEntity* found = nullptr;
    if (ped) {
        const CWeaponData& weapon = CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
        const CVec3 at = ped->GetPosition();
        // Searches around the aim point on screen, out to twice the weapon's range from the
        // gunner's ped.
        found = CLockOnReticles::FindTargetNearScreenPoint(nullptr, nullptr, gunnerAimX, gunnerAimY,
                                                           weapon.weaponRange * 2.0f, at.x, at.y, at.z);
    }
    if (found) {
        // Aims from the lens and not from the ped, so the line passes through the target as seen
        // on screen.
        direction = Unit(found->GetPosition() - source);
        return found;
    }
    const float t = std::tan(fov * 0.5f * (kPi / 180.0f));
    const CVec3 right = CVec3::Cross(front, up);
    const float aspect = screenAspectRatio > 0.0f ? screenAspectRatio : 4.0f / 3.0f;
    // Not of unit length, unlike the locked direction above; GetCrosshairAimLine normalises it
    // afterwards. A positive gunnerAimY points down, and an aim of (0, 0) gives the plain front.
    direction = front + right * (gunnerAimX * t) - up * (gunnerAimY * t / aspect);
    return nullptr;
}
