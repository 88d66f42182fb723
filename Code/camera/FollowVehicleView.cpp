/*
 * Trails a camera behind a vehicle and stores the placement in the view. Two points left behind by
 * the last call, directionPoint and distancePoint, hold the orbit: as the vehicle moves away from
 * them, the new direction and distance follow from the gap. Travel, look input and limits then
 * adjust heading and pitch, the source is placed and pulled in before obstacles, and the points
 * are laid again for the next call. Tuning comes from a table row chosen by vehicle class, while
 * load blend, speeds and mouse angles persist in the view.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {
// A missing key gives a negative row, and then the caller's fallback counts.
int32_t Setting(const char* key, int32_t fallback)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : fallback;
}

// The result picks the row of vehicleFollowTuning and the collision record. Listed models are
// tested first and so override class and kind; model 539 is kind 4 but uses row 0.
int32_t CameraClass(const CVehicleEntity* v)
{
    switch (v->m_modelIndex) {
    case 441: case 464: case 564: case 594: return 5;
    case 465: case 501: return 6;
    default: break;
    }
    if (v->physicsClass == 9 || v->vehicleKind == 2)
        return 1;
    if (v->vehicleKind == 3)
        return 2;
    if (v->vehicleKind == 4)
        return v->m_modelIndex == 539 ? 0 : 3;
    if (v->vehicleKind == 5)
        return 4;
    return 0;
}

// Not simply category minus one: category 4 reads column 4 and category 5 reads column 3.
int32_t HandlingColumn(int32_t category)
{
    switch (category) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 3;
    default: return 0;
    }
}

bool LevelsItself(const CVehicleEntity* v)
{
    switch (v->m_modelIndex) {
    case 406: case 443: case 486: case 520: case 524: case 525: case 530: case 531: case 564: case 592: return true;
    default: return v->physicsClass == 0 && v->HasVehicleFlag(VehicleFlag::hydraulicsFitted);
    }
}

// Flag bit 0 of the passenger's task of type 1309: the first of its flags, set while it waits.
bool PassengerTaskRaisesView(const CTask* task) { return static_cast<const CTaskComplexProzzy*>(task)->waiting; }

CBoundingBox BoxOf(const CWorldEntity* e)
{
    CBoundingBox box;
    box.Set(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    if (const CCollisionShape* shape = e->GetCollisionShape())
        box = shape->box;
    return box;
}

CVec3 ForwardOf(const CVehicleEntity* v)
{
    if (v->m_matrix)
        return v->m_matrix->forward;
    const float h = v->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

bool mouseStarted = false;

} // namespace

// heading is the angle at which the camera stands as seen from the target. A vehicle facing +y has
// heading 0, the view then settles at -pi/2 and the camera stands on the -y side. A reset must lay
// both trailing points before they are read, since direction and distance come from them.
// hardReset keeps the present heading and pitch.
void CCameraView::ProcessFollowVehicle(const CVec3& point, bool hardReset)
{
    if (!targetEntity || targetEntity->GetType() != ENTITY_TYPE_VEHICLE)
        return;
    CVehicleEntity* V = static_cast<CVehicleEntity*>(targetEntity);
    CControlPad* pad = CControlPad::ForPlayer(V->driver && V->driver->pedType == 1 ? 1 : 0);
    const float step = CFrameClock::timeStep;
    CVec3 t = point;

    const bool highCamera = Setting("MOB_CAM", 1) != 0 && V->IsHighCameraCar();
    // Rewritten on each call that gets here, before row 0 can be read, so that the value for one
    // vehicle does not stay in the table for the next.
    vehicleFollowTuning[0][0] = highCamera ? 3.0f : 1.3f;
    CGameCamera::ChooseVehicleTuning(V);
    const int32_t c = CameraClass(V);
    const float* T = vehicleFollowTuning[c];

    // Pitch offset.
    const bool remote = V->GetStatus() == VEHICLE_STATUS_REMOTE;
    const int32_t category = V->HandlingCategory();
    const int32_t column = HandlingColumn(category);
    const int32_t zoom = CGameCamera::vehicleZoomLevel;
    float o = 0.0f;
    if (remote)
        o = vehiclePitchOffsets[1][column];
    else if (zoom >= 1 && zoom <= 3)
        o = vehiclePitchOffsets[zoom - 1][column];

    // Size, with a towed load or a rider behind the driver.
    const CBoundingBox box = BoxOf(V);
    float h = box.max.z;
    float s = 2.0f * std::fabs(box.min.y);
    // A reference into lasting state between 0 and 1. At 0.02 per unit of time step a full change
    // takes 50 units, so a new load or rider does not make the view jump.
    float& b = vehicleLoadBlend;
    CVehicleEntity* load = V->towed;
    if (load) {
        b = std::fmin(b + 0.02f * step, 1.0f);
        const CBoundingBox loadBox = BoxOf(load);
        s += 0.5f * b * (loadBox.max - loadBox.min).Length();
        h += b * (std::fmax(h, loadBox.max.z) - h);
        t = t * (1.0f - b / 2.0f) + load->GetPosition() * (b / 2.0f);
    } else if (V->vehicleKind == 9 || V->vehicleKind == 2) {
        if (V->passengers[0])
            b = std::fmin(b + 0.02f * step, 1.0f);
        else
            b = std::fmax(b - 0.02f * step, 0.0f);
        h += 0.4f * b;
    } else {
        b = 0.0f;
    }

    s *= CGameCamera::vehicleTuningA;
    float dist = CGameCamera::vehicleOffset + T[1] + s;

    // Look-at height.
    if (category == 3 && !remote) {
        const CVec3 upAxis = V->m_matrix ? V->m_matrix->up : CVec3(0.0f, 0.0f, 1.0f);
        t += upAxis * (0.6f * h);
    } else {
        // The look-at point and the distance grow by the same amount. With h 1.5, T[0] 1.3 and
        // T[2] 0.95, e is 1.0, so a distance of 5 becomes 6 and o gains 0.05.
        const float e = h * T[0] - T[2];
        if (e > 0.0f) {
            t.z += e;
            dist += e;
            o += e * 0.3f / dist;
        }
    }
    t.z *= CGameCamera::vehicleTuningB;
    o += CGameCamera::vehicleTuningC;

    const float r = zoom == 1 && (c == 0 || c == 1) ? T[4] * 0.65f : T[4];
    // directionPoint hangs on an arm of at least r. On a longer arm the same movement of the
    // vehicle turns the view less, which steadies close views.
    const float refDist = std::fmax(dist, r);
    followDistance = dist;

    // Field of view, then the reset decision.
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool aircraft = playerVehicle && (playerVehicle->Flies() || (pad && pad->IsFlyingRemoteAircraft()));
    bool reset = resetPending;
    if (resetPending) {
        fov = 70.0f;
    } else {
        if (V->vehicleKind == 0 || V->vehicleKind == 9) {
            const float v = CVec3::Dot(V->moveSpeed, ForwardOf(V));
            if (v > 0.4f)
                fov += (v - 0.4f) * step;
        }
        // Loses 2 percent of the excess per unit of step, which balances the gain above. At speed
        // 0.8 and step 1 the excess settles at 19.6, so fov stays near 89.6.
        if (fov > 70.0f)
            fov = 70.0f + (fov - 70.0f) * std::pow(0.98f, step);
        fov = std::clamp(fov, 70.0f, 100.0f);
        reset = aircraft || CGameCamera::alignBehindTarget || CGameCamera::alignToHeading;
    }
    const float vehicleHeading = V->GetHeading();
    if (reset) {
        resetPending = false;
        periodicTick = true;
        CGameCamera::resetPreviousMatrix = true;
        // When a zone view has just ended, or on a hard reset, the present angles stay and the
        // points are laid to match them.
        const bool keep = CGameCamera::zoneViewEnded || hardReset;
        if (!keep) {
            pitch = 0.0f;
            heading = vehicleHeading - kPi / 2.0f;
            if (CGameCamera::alignToHeading)
                heading += kPi;
        }
        pitchSpeed = 0.0f;
        headingSpeed = 0.0f;
        front = FrontOf(heading, pitch);
        directionPoint = t - front * refDist;
        distancePoint = t - front * dist;
        // The points are laid without the offset o, but the pitch shown includes it. The goal p -
        // o below then equals this pitch, so nothing swings on the first frame unless a limit
        // steps in.
        if (!keep)
            pitch = -o;
    }

    // Direction and distance.
    const CVec3 toTarget = t - directionPoint;
    front = toTarget.LengthSquared() > 0.0f ? Unit(toTarget) : CVec3(1.0f, 0.0f, 0.0f);
    const float e = (t - distancePoint).Length();

    // Turning behind the direction of travel: only the velocity across the view swings it.
    float hDir = std::atan2(-front.x, front.y) - kPi / 2.0f;
    if (hDir < -kPi)
        hDir += 2.0f * kPi;
    const CVec3 w = V->moveSpeed;
    float hVel = std::sqrt(w.x * w.x + w.y * w.y) > 0.02f ? std::atan2(-w.x, w.y) - kPi / 2.0f : hDir;
    hVel = Near(hVel, hDir);
    const float side = (w - front * CVec3::Dot(front, w)).Length();
    const float rate = std::fmin(T[10] * step * side, 1.0f);
    const float turn = std::clamp((hVel - hDir) * rate, -T[11] * step, T[11] * step);
    hDir = Near(hDir + turn, heading);

    const float p = std::asin(std::clamp(front.z, -1.0f, 1.0f));
    const float minD = T[3] * s;
    // A target that gets ahead is followed at full distance at once, one that backs up closes in
    // first. With dist 6 and minD 3, e of 8, 5 and 2 give 6, 5 and 3.
    const float distNow = (e >= dist || dist <= minD) ? dist : std::fmax(minD, e);

    // Highest pitch, lowered next to a vehicle at rest so the view does not look up from under the ground.
    float maxP = T[13];
    const int32_t wheels = V->WheelsOnGround();
    const CVec3 F = ForwardOf(V);
    const CVec3 n = Unit(CVec3::Cross(Unit(CVec3::Cross(F, CVec3(0.0f, 0.0f, 1.0f))), F));
    if (V->moveSpeed.LengthSquared() < 0.04f && (V->physicsClass != 9 || wheels >= 4) && V->vehicleKind != 3 &&
        (V->vehicleKind != 4 || wheels >= 1) && CVec3::Dot(front, n) > 0.0f) {
        const float rel = heading - (vehicleHeading - kPi / 2.0f);
        const float a = std::asin(std::fabs(std::sin(rel)));
        // The angle from the middle to a rear corner decides whether the line of sight leaves over
        // the flank or the end. edge is the distance to clear on that face, and dividing by
        // cos(folded) stretches it for a slanting view. With 1.0 of height and an edge of 4.0 seen
        // from straight behind, the limit is atan2(1, 4.8), about 0.205.
        const float corner = std::atan2(box.max.x, -box.min.y);
        float edge, folded;
        if (a > corner) {
            edge = box.max.x + 1.2f;
            folded = std::fmax(kPi / 2.0f - a, 0.0f);
        } else {
            edge = 1.5f - box.min.y;
            folded = a;
        }
        maxP = std::atan2(V->RideHeight() + (t.z - V->GetPosition().z), edge / std::cos(folded) * 1.2f) +
               std::cos(rel) * std::atan2(F.z, std::sqrt(F.x * F.x + F.y * F.y));
        if (V->physicsClass == 0 && wheels >= 2 && std::fabs(CVec3::Dot(F, V->turnSpeed)) < 0.05f) {
            const CVec3 R = V->m_matrix ? V->m_matrix->right : CVec3(F.y, -F.x, 0.0f);
            maxP += std::cos(rel + kPi / 2.0f) * std::atan2(R.z, std::sqrt(R.x * R.x + R.y * R.y));
        }
    }

    float wanted = p - o > maxP ? maxP : std::fmax(p - o, -T[14]);
    // The power makes the easing independent of the frame rate: a T[5] of 0.9 closes 10 percent of
    // the gap in a step of 1 and 19 percent in a step of 2.
    const float dp = std::clamp((1.0f - std::pow(T[5], step)) * (wanted - pitch), -T[6] * step, T[6] * step);

    // Look input.
    const int32_t device = CInputDevices::GetActiveDeviceKind();
    const float lookX = pad ? pad->GetAimLookX(V->driver, nullptr) : 0.0f;
    const float lookY = pad ? static_cast<float>(pad->GetAimLookY(V->driver, nullptr)) : 0.0f;
    float lx = lookX;
    float ly = device == 2 ? 0.0f : lookY * 1.2f * 0.0006f;
    if (device == 1) {
        const float k = fov / 80.0f;
        lx = -(step * k * lookX * (static_cast<float>(Setting("MOB_JYX", 50)) / 100.0f * 0.0005f + 0.000175f));
        ly = step * k * (static_cast<float>(Setting("MOB_JYY", 50)) / 100.0f * 0.0004f + 0.000175f) * lookY;
    } else {
        lx = lx * -1.6f * 0.0006f;
    }
    if (requestedLookSide != 3)
        lx = ly = 0.0f;
    if (ly > 0.0f)
        ly /= 2.0f;
    const bool mouseMode = device == 2 && pad && pad->disableFlags == 0;
    if (mouseMode) {
        float mx = -CControlPad::mouseCurrent.deltaX;
        float my = Setting("FEC_ILU", 0) != 0 ? CControlPad::mouseCurrent.deltaY : -CControlPad::mouseCurrent.deltaY;
        if (aircraft || CGameCamera::alignBehindTarget)
            mx = my = 0.0f;
        const float k = fov / 80.0f;
        lx = (static_cast<float>(Setting("MOB_MSX", 40)) / 100.0f * 0.02f + 0.0005f) * mx * k;
        ly = (static_cast<float>(Setting("MOB_MSY", 40)) / 100.0f * 0.015f + 0.0005f) * my * k;
        pitchSpeed = 0.0f;
        headingSpeed = 0.0f;
        // Lays the orbit points below from the current pitch. dp was worked out before this line
        // and still carries the easing into the mouse pitch.
        wanted = pitch;
    }
    if (CPedEntity* rider = V->passengers[0]) {
        const CTask* task = rider->mind ? rider->mind->taskManager.CurrentPrimary() : nullptr;
        // The type id must match before PassengerTaskRaisesView casts the task.
        if (task && task->GetTypeId() == 1309 && PassengerTaskRaisesView(task))
            ly = pitch < maxP - 0.1f ? 0.0035f * step : 0.0f;
    }
    if (LevelsItself(V)) {
        // In mode 18 the view levels once and then leaves the pitch to the player; in 3 and 22 every frame.
        if (lastProcessedMode != 18)
            autoLevelDone = false;
        if (!(lastProcessedMode == 18 && autoLevelDone)) {
            if (std::fabs(o + pitch) > 0.05f)
                ly = (-o - pitch) * 0.05f;
            else
                autoLevelDone = true;
        }
    }
    lx *= T[12];

    // Heading.
    const float f = std::pow(T[8], step);
    // The gap is divided by the step because headingSpeed is multiplied by it later: 0.2 at step 2
    // asks for 0.1 per unit. Below step 1 the divisor stays 1, so short frames do not inflate the
    // speed.
    const float hv = std::clamp((hDir - heading) / std::fmax(step, 1.0f) + lx, -T[9], T[9]);
    headingSpeed = (1.0f - f) * hv + f * headingSpeed;
    if (std::fabs(headingSpeed) < 0.0001f)
        headingSpeed = 0.0f;
    // 50 units of step make a second, cut down to whole milliseconds: a step of 1 is 0.02.
    const float seconds = std::floor(step / 50.0f * 1000.0f) / 1000.0f;
    const bool frozen = aircraft || CGameCamera::alignBehindTarget;
    if (mouseMode) {
        if (resetPending2 || !mouseStarted) {
            vehicleMouseHeading = heading;
            vehicleMousePitch = pitch;
            mouseStarted = true;
        }
        if (!frozen) {
            vehicleMouseHeading =
                WrapClosed(vehicleMouseHeading + lx + headingSpeed * std::fmin(100.0f * seconds, 1.0f));
            // Closes a quarter of the gap to the mouse heading in 0.02 s and all of it from 0.08 s
            // on.
            heading += WrapClosed(vehicleMouseHeading - heading) * std::fmin(12.5f * seconds, 1.0f);
        } else {
            heading += lx;
        }
    } else {
        heading += headingSpeed * step;
    }
    if (CGameCamera::zoneViewEnded)
        heading = HeadingOfXY(front.x, front.y) + kPi;
    heading = WrapClosed(heading);

    // Pitch.
    ly *= T[12];
    if ((c == 0 || c == 1) && e >= distNow && wanted < pitch && (V->physicsClass == 9 || V->physicsClass == 0) &&
        wheels > 1)
        ly += (wanted - pitch) * 0.075f;
    const float pitchLimit = ly > 0.0f ? T[9] * 0.5f : T[9];
    pitchSpeed = std::clamp((1.0f - f) * ly + f * pitchSpeed, -pitchLimit, pitchLimit);
    if (std::fabs(pitchSpeed) < 0.0001f)
        pitchSpeed = 0.0f;
    if (mouseMode) {
        if (resetPending2) {
            vehicleMousePitch = pitch;
            resetPending2 = false;
        }
        vehicleMousePitch = WrapClosed(vehicleMousePitch + ly + dp * std::fmin(45.0f * seconds, 1.0f));
        if (!frozen)
            pitch += WrapClosed(vehicleMousePitch - pitch) * std::fmin(12.5f * seconds, 1.0f);
    } else {
        // The stick moves the orbit the next frame follows, not the pitch itself.
        wanted += pitchSpeed * step;
        pitch += dp;
    }
    // maxP is applied last, so it wins if the two limits ever cross.
    const float clamped = std::fmin(std::fmax(pitch, -T[14]), maxP);
    if (clamped != pitch) {
        pitch = clamped;
        pitchSpeed = 0.0f;
    }
    // Changes below 0.0001 are dropped, which keeps a resting view from creeping.
    if (std::fabs(lastVehicleFollowPitch - pitch) < 0.0001f)
        pitch = lastVehicleFollowPitch;
    lastVehicleFollowPitch = pitch;
    if (std::fabs(lastVehicleFollowHeading - heading) < 0.0001f)
        heading = lastVehicleFollowHeading;
    lastVehicleFollowHeading = heading;

    // Placement.
    front = FrontOf(heading, pitch);
    RebuildUp();
    CGameCamera::alignBehindTarget = CGameCamera::alignToHeading = false;
    source = t - front * distNow;
    target = t;
    // Adds back the offset that the shown pitch has taken off, so the next call reads the bare
    // orbit pitch from directionPoint as p.
    const float q = o + wanted;
    const CVec3 back(std::cos(heading) * std::cos(q), std::sin(heading) * std::cos(q), -std::sin(q));
    directionPoint = t + back * refDist;
    distancePoint = t + back * distNow;

    // Obstruction; a look behind or aside is placed by the look instead.
    CGameCamera::SelectCollisionRecord(c, zoom);
    if (requestedLookSide == 3) {
        CCollisionTests::sweepIgnoredEntity = V;
        CGameCamera::ignoredEntityCount = 0;
        if (load) {
            CGameCamera::ignoredEntities[0] = load;
            CGameCamera::ignoredEntityCount = 1;
        }
        // Above a speed of 0.2 just buildings pull the camera in, so passing traffic does not make
        // it jump.
        const uint8_t slow = V->moveSpeed.LengthSquared() <= 0.04f ? 1 : 0;
        CCollisionTests::sweepBuildings = 1;
        CCollisionTests::sweepVehicles = CCollisionTests::sweepObjects = slow;
        CVec3 aim = t;
        if (highCamera)
            aim.z -= 0.425f;
        CGameCamera::PullInObstructed(source, aim);
        CGameCamera::AdjustNearClip(V, nullptr, source, t);
        CCollisionTests::sweepIgnoredEntity = nullptr;
        Quantise(source);
    }

    CGameCamera::alignBehindTarget = CGameCamera::alignToHeading = false;
    Quantise(source);
    RebuildUp();
    vehicleLookAnchor = t;
}
