/*
 * Runs the game's camera each frame. CGameCamera::Update picks target and mode, lets the active
 * view's Process place itself, applies transition, sway and shake, and pushes the matrix to the
 * scene camera. Process works out the point to follow, dispatches by mode, records the changes
 * since the last frame, and then applies looks to the side and scripted overrides. The state is
 * shared widely: views read and clear one-frame requests in CGameCamera, so the order of steps
 * matters. Entity pointers held here are registered with their entities and must be changed
 * through SetEntity or ReleaseEntity.
 */
#include "Code/camera/GameCamera.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/camera/CameraMath.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/GridRef.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WaterSurface.h"
#include "OS/OsDevice.h"

using namespace CameraMath;

namespace {
CWorldEntity* PlayerPed() { return CPlayerRecord::GetPed(-1); }

uint32_t Now() { return CFrameClock::gameTimeMs; }

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Views

void CCameraView::Construct()
{
    mode = 4;
    lookSide = 3;
    // With phase 1 and period 9, Process sets periodicTick on the first call and then on one call
    // in nine.
    tickPhase = 1;
    tickPeriod = 9;
    tickCounter = 0;
    periodicTick = true;
    // Both flags start set, so the first follow call places the view straight behind the target
    // and takes the mouse angles from there instead of easing in from old values.
    resetPending = true;
    resetPending2 = true;
    front = CVec3(0.0f, 0.0f, -1.0f);
    up = CVec3(0.0f, 0.0f, 1.0f);
    lookingBehind = lookingLeft = lookingRight = false;
    // The absurd height puts the first real point more than 3 away, so Process takes that point as
    // it is instead of gliding towards it.
    followPointSmoothed = CVec3(0.0f, 0.0f, 10000.0f);
    followPointVelocity[0] = followPointVelocity[1] = 0.0f;
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->lastCameraChangeTime = Now();
    requestedLookSide = 3;
    // Matches no mode, so the first call does not look like a continuation of one.
    lastProcessedMode = -1;
    CGameCamera::inCinematicSequence = false;
    CGameCamera::cinematicHelpCount = 2;
    CScriptEngine::showPlayerInFixedView = true;
    targetLift = 0.5f;
    gunnerAimX = gunnerAimY = 0.0f;
    rearPlayer = 0;
    swingBlend = 0.0f;
    zoomFactor = 0.75f;
    bothSeenTime = turnHoldTime = 0;
}

void CCameraView::RebuildUp()
{
    // Makes front a unit in place and builds an up without roll at right angles to it: a front of
    // (0.6, 0, -0.8) gives an up of (0.8, 0, 0.6).
    up = CVec3(0.0f, 0.0f, 1.0f);
    front.MakeUnit();
    // A vertical front has no cross product with world up, so a tiny sideways part is added to
    // give right a direction.
    if (front.x == 0.0f && front.y == 0.0f) {
        front.x = 0.0001f;
        front.y = 0.0001f;
    }
    const CVec3 right = Unit(CVec3::Cross(front, up));
    up = CVec3::Cross(right, front);
}

// Keeps this frame's placement and its difference from the last one. Angle differences go through
// Wrap, so that crossing the end of the angle range does not count as almost a full turn.
void CCameraView::RecordFrameChanges(const CVec3& newSource, const CVec3& newTarget, const CVec3& newUp, float pitch,
                                     float heading, float newFov)
{
    // On the first record or a cut the new values are stored first, which makes all the
    // differences below zero. A jump is thus not taken for motion.
    if (!recorded || CGameCamera::cutThisFrame) {
        recordedSource = newSource;
        recordedTarget = newTarget;
        recordedUp = newUp;
        recordedPitch = pitch;
        recordedHeading = heading;
        recordedFov = newFov;
        recorded = true;
    }
    sourceChange = newSource - recordedSource;
    targetChange = newTarget - recordedTarget;
    upChange = newUp - recordedUp;
    fovChange = newFov - recordedFov;
    headingChange = Wrap(heading - recordedHeading);
    pitchChange = Wrap(pitch - recordedPitch);
    recordedSource = newSource;
    recordedTarget = newTarget;
    recordedUp = newUp;
    recordedPitch = pitch;
    recordedHeading = heading;
    recordedFov = newFov;
}

// Used for modes that Process does not list: at the origin, looking along +y.
void CCameraView::PlaceDefault()
{
    source = CVec3(0.0f, 0.0f, 0.0f);
    front = CVec3(0.0f, 1.0f, 0.0f);
    up = CVec3(0.0f, 0.0f, 1.0f);
}

namespace {
CVec3 ForwardOf(const CPedEntity* ped)
{
    if (ped->m_matrix)
        return ped->m_matrix->forward;
    // Without a matrix the heading must serve: 0 gives (0, 1, 0) and pi/2 gives (-1, 0, 0).
    const float h = ped->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

int32_t MouseSetting(const char* key)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : 0;
}

bool IsTrain(const CWorldEntity* e) { return IsVehicle(e) && static_cast<const CVehicleEntity*>(e)->vehicleKind == 6; }

// The crouch whose height the view follows: the task exists, the ped's crouch flag is set, and it is not ending.
bool IsCrouched(const CPedEntity* ped)
{
    const CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr;
    return crouch && ped->HasPedFlag(PED_FLAG_CROUCHING) && !crouch->finishing;
}

// The swim task's state (tread 0 ... under water 4).
int32_t SwimState(const CTask* swim) { return static_cast<const CTaskSimpleSwim*>(swim)->state; }

} // namespace

// Works on the same scheme as ProcessFollowVehicle: directionPoint and distancePoint from the last
// call give the direction and distance, and both are laid again at the end. The difference is that
// a standing ped does not turn the view, while swimming, a jetpack or the recentre button can turn
// it without movement. hardReset also drops the smoothed follow point and keeps heading and pitch.
void CCameraView::ProcessFollowPed(const CVec3& point, bool hardReset)
{
    if (!IsPed(targetEntity))
        return;
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    if (!ped->IsPlayerType())
        return;
    CControlPad* pad = CControlPad::ForPlayer(ped->pedType == 1 ? 1 : 0);
    const float step = CFrameClock::timeStep;
    const bool interior = currentArea != 0;
    // Row 0 is for outdoors and row 1 for interiors; the indices used below mean the same in both.
    const float* row = followPedTuning[interior ? 1 : 0];
    CPedMind* mind = ped->mind;
    const bool onGround = ped->IsStanding();
    CVec3 t = point;

    // Distance.
    float dist = row[1];
    if (CGameCamera::pedZoomLevel == 3 && !onGround && mind && mind->IsUsingParachute())
        dist *= 2.0f;
    dist += CGameCamera::pedDistance;
    // When the wanted distance has grown since the last call, say by a zoom change, the minimum is
    // the full distance, so the camera moves out at once. Otherwise a ped backing towards it may
    // shorten the distance down to row[3].
    const float minPull = dist > lastFollowDistance ? dist : row[3];
    lastFollowDistance = dist;
    float offset = row[2];
    switch (CGameCamera::pedZoomLevel) {
    case 1: offset += zoomPitchOffsets[0]; break;
    case 2: offset += zoomPitchOffsets[interior ? 2 : 1]; break;
    case 3: offset += zoomPitchOffsets[3]; break;
    default: break;
    }
    const float refDist = std::fmax(dist, row[4]);

    // Weights.
    const CTask* swim = mind ? mind->SwimTask() : nullptr;
    const bool jetpack = mind && mind->JetpackTask();
    float turnWeight = 0.0f, pitchWeight = 0.0f;
    // A weight above zero turns the view without regard to speed. Treading water, state 0, gives
    // no turn weight, and state 4, under water, gives no pitch weight.
    if (swim) {
        turnWeight = SwimState(swim) == 0 ? 0.0f : 1.0f;
        pitchWeight = SwimState(swim) == 4 ? 0.0f : 0.5f;
    } else if (jetpack && !onGround) {
        // While the ascend button is held the weights stay zero, and the view turns with movement
        // as it does on foot.
        if (!(pad && pad->IsAscendHeld())) {
            turnWeight = 0.5f;
            pitchWeight = 3.0f;
        }
    }

    // Field of view.
    if (!CGameCamera::transitionActive) {
        if (resetPending)
            fov = 70.0f;
        else
            fov += std::clamp(70.0f - fov, -step, step);
    }

    t.z += row[0];

    // Reset decision.
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool reset = resetPending || hardReset || CGameCamera::alignBehindTarget || CGameCamera::alignToHeading ||
                       (playerVehicle && playerVehicle->Flies()) ||
                       (playerVehicle && pad && pad->IsFlyingRemoteAircraft());

    const CVec3 pedForward = ForwardOf(ped);
    // Positive uphill: the ground normal then leans back against the ped's forward, which makes
    // the dot product negative. The clamp keeps rounding from pushing asin out of its range.
    const float groundSlope = -std::asin(std::clamp(CVec3::Dot(ped->groundNormal, pedForward), -1.0f, 1.0f));
    const float pedHeading = ped->GetHeading();
    CWorldEntity* standingOn = ped->groundEntity;

    if (!reset) {
        // Ride along with a train the ped stands on.
        CWorldEntity* carrier = nullptr;
        if (IsTrain(standingOn))
            carrier = standingOn;
        else if (standingOn && standingOn->IsPhysical() &&
                 IsTrain(static_cast<CPhysicalEntity*>(standingOn)->attachedTo))
            carrier = standingOn;
        if (carrier && carrier->IsPhysical()) {
            const CVec3 v = static_cast<CPhysicalEntity*>(carrier)->moveSpeed;
            // The trailing points travel with the train, so its motion is not read as the ped
            // walking away. At speed 0.5 the factor is 0.98, and up to 0.01 it is 0. The lower
            // bound on the divisor covers a standing train.
            const float m = v.Length();
            const float k = std::fmax(m - 0.01f, 0.0f) / std::fmax(m, 0.01f);
            directionPoint += v * (k * step);
            distancePoint += v * (k * step);
        }
    } else {
        if (hardReset) {
            // Sets the smoothing state that Process keeps to the ped itself; otherwise the next
            // call would glide in from the old place.
            followPointSmoothed = ped->GetPosition();
            followPointVelocity[0] = followPointVelocity[1] = 0.0f;
            t = ped->GetPosition();
            t.z += row[0];
        }
        CGameCamera::SetCrouchOffsets(ped);
        recentreLatched = false;
        periodicTick = true;
        if (!CGameCamera::zoneViewEnded && !hardReset) {
            heading = pedHeading - kPi / 2.0f;
            if (CGameCamera::alignToHeading)
                heading += kPi;
            pitch = onGround ? groundSlope : 0.0f;
        }
        pitchSpeed = 0.0f;
        headingSpeed = 0.0f;
        // Both points are laid with the slope as pitch, and after that the shown pitch takes the
        // offset. The order matters, as the points must hold the pitch without offset.
        const CVec3 f = FrontOf(heading, pitch);
        directionPoint = t - f * refDist;
        distancePoint = t - f * dist;
        if (!CGameCamera::zoneViewEnded && !hardReset)
            pitch = -offset;
        // Tilts the view 15 degrees down for a swimmer who is not under water, or 20 degrees down
        // for a jetpack.
        if (swim && SwimState(swim) != 4)
            pitch -= 0.2617994f;
        else if (jetpack)
            pitch -= 0.34906587f;
        CControlPad::ClearMouseState();
    }

    // Direction and distance.
    const CVec3 u = Unit(t - directionPoint);
    const float e = (t - distancePoint).Length();
    // The distance may shrink with the gap but not grow past dist, so the camera does not lag
    // behind a running ped.
    if (e < dist && dist > row[3])
        dist = std::fmax(minPull, e);

    // Turning behind the ped.
    float hDir = std::atan2(-u.x, u.y) - kPi / 2.0f;
    // atan2 less pi/2 can reach down to -3 pi/2; this brings it back to -pi or above.
    if (hDir < -kPi)
        hDir += 2.0f * kPi;
    const float hPed = Near(pedHeading - kPi / 2.0f, hDir);
    const bool lookInput = pad && (pad->GetAimLookX(ped, nullptr) != 0.0f || pad->GetAimLookY(ped, nullptr) != 0);
    const float pedSpeedSq = ped->moveSpeed.LengthSquared();
    // The button latches the turn, so a short press is enough to bring the view all the way round.
    // Once it is released, movement, look input or a gap under 0.01 ends the latch.
    if (pad && pad->IsRecentreHeld())
        recentreLatched = true;
    else if (pedSpeedSq > 0.001f || std::fabs(hPed - hDir) < 0.01f || lookInput)
        recentreLatched = false;
    float rate = 0.0f, limit = 0.0f, turn = 0.0f;
    // The bound is 170 degrees. A ped facing the camera almost head-on does not swing it, since a
    // slight change of facing would flip the side it turns to.
    if (std::fabs(hPed - hDir) < 2.9670596f || turnWeight != 0.0f || recentreLatched) {
        rate = row[10] * step;
        limit = row[11] * step;
        if (turnWeight == 0.0f && !recentreLatched) {
            CVec3 v = ped->moveSpeed;
            // Speed is taken relative to what the ped stands on, so standing still on a moving
            // vehicle does not count as walking.
            if (standingOn && standingOn->IsPhysical())
                v -= static_cast<CPhysicalEntity*>(standingOn)->moveSpeed;
            rate = std::fmin(rate * v.Length(), 1.0f);
        } else {
            // With no speed to scale by, the turn runs at half the rate and twice the limit.
            rate = std::fmin(rate * 0.5f, 1.0f);
            limit *= 2.0f;
            if (turnWeight != 0.0f) {
                rate *= turnWeight;
                limit *= turnWeight;
            }
        }
        turn = std::clamp((hPed - hDir) * rate, -limit, limit);
    }
    hDir = Near(hDir + turn, heading);

    // Orbit pitch.
    float p = std::asin(std::clamp(u.z, -1.0f, 1.0f));
    const float away = std::fabs(hPed - hDir);
    // A ped moving towards the camera narrows the range of pitch. k reaches 1 at 165 degrees off,
    // where the limit is 90 - 70 = 20 degrees; the pitch eases there by 0.9 to the power of the
    // step.
    if (away > kPi / 2.0f && pedSpeedSq > 0.002f) {
        const float k = std::fmin((away - kPi / 2.0f) * 1.2f / (kPi / 2.0f), 1.0f);
        const float lim = kPi / 2.0f - 1.2217305f * k;
        const float f = std::pow(0.9f, step);
        if (p > lim)
            p = f * p + (1.0f - f) * lim;
        else if (p < -lim)
            p = f * p - (1.0f - f) * lim;
    }
    float autoPitch = 0.0f;
    if (pitchWeight != 0.0f || (recentreLatched && onGround)) {
        // The goal is 20 degrees down with a jetpack, 15 down for a swimmer and the slope of the
        // ground otherwise. A jetpack is tested first.
        const float goal = jetpack ? -0.34906587f : (swim ? -0.2617994f : (onGround ? groundSlope : 0.0f));
        float r = std::fmin(rate, 1.0f);
        float m = 4.0f * limit;
        if (pitchWeight != 0.0f) {
            r *= pitchWeight;
            m *= pitchWeight;
        }
        autoPitch = std::clamp(r * (goal - p), -m, m);
    }
    // The offset is taken off here and added back when the orbit points are laid, so it shifts the
    // picture without building up from call to call.
    const float wanted = std::clamp(p + autoPitch - offset, -row[14], row[13]);
    const float dp = std::clamp((1.0f - std::pow(row[5], step)) * (wanted - pitch), -row[6] * step, row[6] * step);

    // Look input.
    bool touchX = false, touchY = false;
    float lx = pad ? pad->GetAimLookX(ped, &touchX) * -2.6f : 0.0f;
    float ly = pad ? static_cast<float>(pad->GetAimLookY(ped, &touchY)) * 1.95f : 0.0f;
    const int32_t moveX = pad ? pad->GetPedMoveX() : 0;
    const int32_t moveY = pad ? pad->GetPedMoveY() : 0;
    if (mind) {
        if (const CTask* gun = mind->UseGunTask()) {
            const int8_t state = static_cast<const CTaskSimpleUseGun*>(gun)->state;
            // With a gun task in state 2 or 3, sideways movement input turns the view whenever it
            // is stronger than the look input.
            if ((state == 2 || state == 3) && !CTaskSimpleUseGun::TargetsWithFlag1(gun) &&
                std::fabs(lx) < std::fabs(static_cast<float>(moveX)))
                lx = -static_cast<float>(moveX);
        }
    }
    if ((lx != 0.0f || ly != 0.0f) && moveX == 0 && moveY == 0) {
        const CVec3 cameraForward = CGameCamera::cameraMatrix.forward;
        // The head turns to a point 5 ahead of the view, provided the view is within about 72
        // degrees of the ped's facing. cameraMatrix still holds the last frame, because Update
        // writes it after Process.
        if (CVec3::Dot(pedForward, cameraForward) > 0.3f) {
            if (CPedEntity* player = CPlayerRecord::GetPed(-1)) {
                const CVec3 at = ped->GetPosition() + cameraForward * 5.0f;
                const SgV3d where{at.x, at.y, at.z};
                CPedIkRequests::RequestLookAt("FollowPedQZ", player, nullptr, 1500, -1, &where, 0, 500, 3, 0.25f,
                                              false);
            }
        }
    }
    const float k = fov / 80.0f;
    // Squares the input but keeps its sign, so half a deflection gives a quarter of the speed and
    // small corrections stay fine. A narrower fov slows it further.
    lx = lx * 0.007f * 0.007f * std::fabs(lx) * k / 14.0f;
    ly = ly * 0.007f * 0.007f * std::fabs(ly) * k * 3.0f / 70.0f;

    // Task hooks.
    if (CTask* climb = mind ? mind->ActiveTask254() : nullptr) {
        // The climb gets pitch, heading and the look input before they are smoothed and limited,
        // and takes precedence over the car entry below.
        static_cast<CTaskSimpleClimb*>(climb)->AdjustCamera(ped, pitch, heading, ly, lx);
    } else if (CTask* primary = mind ? mind->taskManager.CurrentPrimary() : nullptr) {
        // The type id guards the cast to the car entry task.
        if (primary->GetTypeId() == 701)
            CTaskComplexCarEntry::AssistEntryCamera(static_cast<CTaskComplexCarEntry*>(primary), ped, dist, heading,
                                                    pitch, &ly, &lx);
    }

    // Heading.
    const float f = std::pow(row[8], step);
    const float hv = std::clamp((hDir - heading) / std::fmax(step, 1.0f) + lx, -row[9], row[9]);
    // Blends the wanted speed with the old one. f falls as the step grows, so long frames give the
    // new value more weight.
    headingSpeed = (1.0f - f) * hv + f * headingSpeed;
    if (std::fabs(headingSpeed) < 0.0001f)
        headingSpeed = 0.0f;
    const int32_t device = CInputDevices::GetActiveDeviceKind();
    const bool mouse = device == 2 && pad && pad->disableFlags == 0;
    const float seconds = std::floor(step / 50.0f * 1000.0f) / 1000.0f;
    if (mouse) {
        const float mx = (fov / -80.0f) * CControlPad::mouseCurrent.deltaX *
                         (static_cast<float>(MouseSetting("MOB_MSX")) / 100.0f * 0.02f + 0.0005f);
        // resetPending2 is cleared further down in the pitch part, after both mouse angles have
        // been taken over from the view.
        if (resetPending2)
            mouseHeading = heading;
        mouseHeading = WrapClosed(mouseHeading + mx);
        // The mouse moves a goal and the view closes in on it: a quarter of the gap in 0.02 s, the
        // whole of it from 0.08 s on.
        heading += WrapClosed(mouseHeading - heading) * std::fmin(12.5f * seconds, 1.0f);
        headingSpeed = 0.0f;
    } else if (device == 1) {
        const float a = k * (pad ? pad->GetAimLookX(ped, nullptr) : 0.0f) *
                        (static_cast<float>(MouseSetting("MOB_JYX")) / 100.0f * 0.0008f + 0.00025f);
        ly = step * k * (static_cast<float>(MouseSetting("MOB_JYY")) / 100.0f * 0.0006f + 0.00025f) *
             static_cast<float>(pad ? pad->GetAimLookY(ped, nullptr) : 0);
        // Direct input moves the heading at once and stops the coasting speed; without it the
        // speed left over carries the view on.
        if (step * a != 0.0f) {
            heading -= step * a;
            headingSpeed = 0.0f;
        } else {
            heading += headingSpeed * (touchX ? 1.0f : step);
        }
    } else if (device == 0) {
        heading += headingSpeed * (touchX ? 1.0f : step);
    }
    heading = WrapClosed(heading);

    // Pitch.
    pitchSpeed = std::clamp(f * ly + (1.0f - f) * pitchSpeed, -row[9], row[9]);
    if (std::fabs(pitchSpeed) < 0.0001f)
        pitchSpeed = 0.0f;
    // Kept for the orbit points, because the mouse branch and the limits below set pitchSpeed to
    // zero before they are laid.
    const float blendedPitchSpeed = pitchSpeed;
    if (mouse) {
        float my = k * CControlPad::mouseCurrent.deltaY *
                   (static_cast<float>(MouseSetting("MOB_MSY")) / 100.0f * 0.0175f + 0.0005f);
        if (MouseSetting("FEC_ILU") == 0)
            my = -my;
        const bool dark = CGameCamera::fadeAlpha > 200 ||
                          (CGameCamera::fading && CGameCamera::fadeDirection == 1 && CGameCamera::fadeAlpha > 45);
        // While the screen is dark, mouse movement is replaced by a return to the resting pitch of
        // at most 0.05 per call.
        if (dark)
            my = std::clamp(-offset - pitch, -0.05f, 0.05f);
        if (resetPending2) {
            mousePitch = pitch;
            resetPending2 = false;
        }
        mousePitch = WrapClosed(mousePitch + my);
        pitch += WrapClosed(mousePitch - pitch) * std::fmin(12.5f * seconds, 1.0f);
        pitchSpeed = 0.0f;
    } else {
        pitch += dp;
    }
    const float clamped = std::clamp(pitch, -row[14], row[13]);
    if (clamped != pitch) {
        pitch = clamped;
        // Stops the speed at the limit so that it does not go on pushing against it on the next
        // call.
        pitchSpeed = 0.0f;
    }
    // Drops changes below 0.0001 to keep a resting view still.
    if (std::fabs(lastFollowPitch - pitch) < 0.0001f)
        pitch = lastFollowPitch;
    lastFollowPitch = pitch;
    if (std::fabs(lastFollowHeading - heading) < 0.0001f)
        heading = lastFollowHeading;
    lastFollowHeading = heading;

    // Placement.
    front = FrontOf(heading, pitch);
    RebuildUp();
    CGameCamera::alignBehindTarget = CGameCamera::alignToHeading = false;
    source = t - front * dist;
    Quantise(source);
    // offset + wanted is the pitch without the offset, and the look speed is added to it. The
    // input thus shifts the orbit that the next call reads back, and the shown pitch eases after
    // it.
    const float q = offset + wanted + blendedPitchSpeed * (touchY ? 1.0f : step);
    const CVec3 back(std::cos(heading) * std::cos(q), std::sin(heading) * std::cos(q), -std::sin(q));
    directionPoint = t + back * refDist;
    distancePoint = t + back * dist;

    // The ped turns with the camera.
    if (pad && pad->IsRecentreHeld() && pad->GetAimLookX(ped, nullptr) != 0.0f &&
        std::fabs(WrapClosed(heading - (pedHeading - kPi / 2.0f))) < 0.1f * step)
        ped->desiredHeading = heading + kPi / 2.0f;

    // Crouch height.
    const float crouchGoal = IsCrouched(ped) ? (pedSpeedSq <= 0.000001f ? -0.7f : -0.2f) : 0.0f;
    float& c = CGameCamera::crouchOffset[0];
    c += (crouchGoal - c) * step * 0.1f;
    // Camera and look-at point sink by the same amount, so front still fits and needs no
    // rebuilding.
    source.z += c;
    t.z += c;
    target = t;
    Quantise(source);

    // Obstruction.
    const int32_t index = CGameCamera::pedZoomLevel + (interior ? 6 : 3);
    // Zoom levels 1 to 3 give records 4 to 6 outdoors and 7 to 9 indoors. A change starts with the
    // pull-in at 1.0, so the value found for the old record does not carry over.
    if (index != CGameCamera::cameraCollisionIndex) {
        CGameCamera::SelectCollisionIndex(index);
        CGameCamera::obstructionPullIn = 1.0f;
    }
    if (requestedLookSide == 3) {
        CGameCamera::ignoredEntityCount = 0;
        // Something carried lies close to the line between ped and camera and would pull the view
        // in all the time, so it is left out of the test.
        if (mind)
            if (CTaskSimpleHoldEntity* hold = mind->Task307To309(false))
                if (CWorldEntity* carried = hold->entity) {
                    CGameCamera::ignoredEntities[0] = carried;
                    CGameCamera::ignoredEntityCount = 1;
                }
        CCollisionTests::sweepBuildings = CCollisionTests::sweepVehicles = CCollisionTests::sweepObjects = 1;
        CGameCamera::PullInObstructed(source, t);
        CGameCamera::AdjustNearClip(nullptr, ped, source, t);
        Quantise(source);
    }

    CGameCamera::alignBehindTarget = CGameCamera::alignToHeading = false;
    Quantise(source);
    RebuildUp();
    // Cleared here alone in this method, so a call that returns early because the target is not a
    // player ped leaves the reset waiting.
    resetPending = false;
}

// One frame of a view. The point to follow is found first, since the mode methods take it as an
// argument. The look request must be settled before them because they skip input and obstruction
// tests when it is set. The look itself is applied after the frame's changes are recorded, and
// scripted values come last so that they override everything before.
void CCameraView::Process()
{
    if (mode != 4)
        recentreLatched = false;
    if (!targetEntity && CGameCamera::targetEntity)
        CGameCamera::SetEntity(targetEntity, CGameCamera::targetEntity);

    // A lock-on reticle of kind 1 is only shown from the remote-controlled plane of model 520.
    if (CLockOnReticles::reticles[0].kind == 1) {
        CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        if (!vehicle || vehicle->m_modelIndex != 520)
            CLockOnReticles::ExpireNow(0);
    }

    // Counts from 1 to tickPeriod and starts again at 1.
    tickCounter = tickCounter < tickPeriod ? tickCounter + 1 : 1;
    periodicTick = tickCounter == tickPhase;

    const float step = CFrameClock::timeStep;
    CVec3 point(0.0f, 0.0f, 0.0f);
    float heading = 0.0f;   // the target's heading, which the vehicle views take
    float motion = 0.0f;
    CControlPad* pad = CControlPad::ForPlayer(0);
    // A fixed target leaves heading and motion at zero for the mode methods.
    if (useFixedTarget) {
        point = fixedTarget;
    } else if (IsVehicle(targetEntity)) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(targetEntity);
        const CPlacementMatrix& m = v->GetFullMatrix();
        point = v->GetPosition();
        // A vehicle pointing straight up or down has no heading in the plane, so 0 stands in.
        heading = (m.forward.x == 0.0f && m.forward.y == 0.0f) ? 0.0f : HeadingOfXY(m.forward.x, m.forward.y);
        CVec3 d(m.forward.x, m.forward.y, 0.0f);
        d.MakeUnit();
        d.x *= v->moveSpeed.x;
        d.y *= v->moveSpeed.y;
        d.z = 0.0f;
        const float s = d.Length();
        // d.x + d.y is the dot product of facing and velocity, so its sign tells forward from
        // reverse. Along +y, 0.45 forwards gives 0.5 and 0.45 backwards gives -0.25; the ends of
        // the range are 1 and -0.5.
        motion = d.x + d.y > 0.0f ? std::fmin(s / 0.9f, 1.0f) : -std::fmin(s / 1.8f, 0.5f);
        targetMotionSmoothed = 0.105f * motion + 0.895f * targetMotionSmoothed;
        // lookSide still holds the last frame's look here. When it was to the side or behind, the
        // view is asked to line up behind the vehicle, except while look behind is held alone.
        if (lookSide != 3 && pad) {
            const bool behind = pad->IsVehicleLookBehindPressed();
            if (!behind || pad->IsLookLeftPressed(false) || pad->IsLookRightPressed(false))
                CGameCamera::alignBehindTarget = true;
        }
    } else if (targetEntity && targetEntity == PlayerPed()) {
        CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
        point = ped->GetPosition();
        if (CTask* climb = ped->mind ? ped->mind->ActiveTask254() : nullptr)
            static_cast<CTaskSimpleClimb*>(climb)->GetCameraTarget(ped, point);
        const CVec3 d = point - followPointSmoothed;
        CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        const bool flyingVehicle = vehicle && (vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4);
        const bool keyboardMode4 = CInputDevices::GetActiveDeviceKind() == 2 && mode == 4;
        CVec3 velocity(0.0f, 0.0f, 0.0f);
        // Smoothing is skipped for jumps over 3 units, very short steps, flying and pending
        // realignment. The ped's point is then used as it is, and the zero velocity keeps old
        // motion out of later frames.
        if (step >= 0.2f && d.LengthSquared() <= 9.0f && !keyboardMode4 && !flyingVehicle &&
            !(pad && pad->IsFlyingRemoteAircraft()) && !CGameCamera::alignBehindTarget &&
            !CGameCamera::alignToHeading) {
            if (mode == 53 && ped->mind && ped->mind->SecondaryTask1016()) {
                const float b = std::pow(0.9f, step);
                point = followPointSmoothed * b + point * (1.0f - b);
            } else {
                // Predicts x and y from the stored velocity and corrects towards the ped; height
                // is not smoothed. At step 1, a ped jumping from 0 to 1 with no velocity gives
                // 0.4, and the velocity becomes 0.2 x 0.4 = 0.08.
                const float a = 1.0f - std::pow(0.6f, step);
                const float c = 1.0f - std::pow(0.8f, step);
                const float qx = a * point.x + (1.0f - a) * (followPointSmoothed.x + followPointVelocity[0] * step);
                const float qy = a * point.y + (1.0f - a) * (followPointSmoothed.y + followPointVelocity[1] * step);
                const float div = std::fmax(step, 1.0f);
                velocity.x = (1.0f - c) * followPointVelocity[0] + c * (qx - followPointSmoothed.x) / div;
                velocity.y = (1.0f - c) * followPointVelocity[1] + c * (qy - followPointSmoothed.y) / div;
                point.x = qx;
                point.y = qy;
            }
        }
        // Stored in the unsmoothed case too, so smoothing resumes from the true place when its
        // conditions hold again.
        followPointSmoothed = point;
        followPointVelocity[0] = velocity.x;
        followPointVelocity[1] = velocity.y;
        const CPlacementMatrix& m = ped->GetFullMatrix();
        heading = HeadingOfXY(m.forward.x, m.forward.y);
        targetMotionSmoothed = 0.0f;
    } else if (targetEntity) {
        point = targetEntity->GetPosition();
        const CPlacementMatrix& m = targetEntity->GetFullMatrix();
        heading = HeadingOfXY(m.forward.x, m.forward.y);
        targetMotionSmoothed = 0.0f;
    }

    // Takes over last frame's request and sets the new one to 3, no look, so a look ends by itself
    // when the button is let go.
    lookSide = requestedLookSide;
    requestedLookSide = 3;

    // An inactive view keeps the request at 3; the buttons act on the view being shown.
    const bool active = this == &CGameCamera::ActiveView();
    if (active && mode <= 53 && pad) {
        int32_t side = 3;
        bool choose = false;
        if ((mode == 3 || mode == 16 || mode == 18 || mode == 22) && IsVehicle(targetEntity)) {
            choose = true;
            const int32_t category = static_cast<CVehicleEntity*>(targetEntity)->HandlingCategory();
            const bool ignoreSides = category == 3 || category == 5;
            const bool left = !ignoreSides && pad->IsLookLeftPressed(true);
            const bool right = !ignoreSides && pad->IsLookRightPressed(true);
            // Behind wins over left and left over right. Categories 3 and 5 can look behind but
            // not aside.
            side = pad->IsVehicleLookBehindPressed() ? 0 : (left ? 1 : (right ? 2 : 3));
            if (side != 3)
                CGameCamera::EndTransition();
            // Any change of side is a cut, so the swing of the view is not treated as motion
            // between frames.
            if (side != lookSide)
                CGameCamera::cutThisFrame = true;
        } else if (mode == 4 && IsPed(targetEntity)) {
            choose = true;
            if (pad->IsLookBehindPressed()) {
                side = 0;
                if (!CGameCamera::transitionActive && lookSide != 0)
                    CGameCamera::cutThisFrame = true;
            } else if (lookSide != 3) {
                // Back from a look behind, the pull-in starts at 1.0, as the obstruction was not
                // tested while looking away.
                CGameCamera::obstructionPullIn = 1.0f;
            }
        } else if (mode == 53) {
            choose = true;
            if (lookSide != 3)
                CGameCamera::obstructionPullIn = 1.0f;
        }
        if (choose)
            requestedLookSide = side;
    }

    if (CGameCamera::cutThisFrame) {
        CGameCamera::obstructionPullIn = 1.0f;
        CGameCamera::resetPreviousMatrix = true;
    }
    if (mode != 3 && mode != 16 && mode != 18 && mode != 22 && mode != 49)
        CPostProcessing::inVehicle = 0;
    // Cleared before the dispatch; ProcessSeatView sets it again if it runs.
    CGameCamera::seatViewActive = false;

    // Modes 33, 60 and 61 leave the placement as it stands, and unlisted modes go to PlaceDefault.
    switch (mode) {
    case 4:
        // Without a ped to follow the view stays where it is.
        if (targetEntity)
            ProcessFollowPed(point, false);
        break;
    case 17:
        ProcessCutsceneView(point, heading, targetMotionSmoothed, motion);
        break;
    case 33:
        break;
    case 60:
    case 61:
        CGameCamera::nearClipOverride = false;
        break;
    case 3:
    case 18:
    case 22:
        ProcessFollowVehicle(point, false);
        break;
    case 7: case 34: case 45: case 46:
        ProcessWeaponFirstPerson(point);
        break;
    case 8:
    case 51:
        ProcessFirstPersonLook(mode == 51);
        break;
    case 39: case 40: case 41: case 42: case 43: case 52:
        ProcessHeadView(heading);
        break;
    case 53: case 55: case 65:
        ProcessAimingView(point);
        break;
    case 32:
        ProcessBustedView();
        break;
    case 44:
        ProcessDebugFreeCamera();
        break;
    case 48:
        ProcessTwoPlayerView();
        break;
    case 49:
        ProcessGunnerView();
        break;
    case 50:
        ProcessTwoVehicleView();
        break;
    case 54:
        ProcessTwoPlayerOverheadView();
        break;
    case 56:
        ProcessFlyPastShot();
        break;
    case 57:
        ProcessStreetLampShot();
        break;
    case 58:
        ProcessRoadsideSlideShot();
        break;
    case 59:
        ProcessGroundPointShot();
        break;
    case 62:
        ProcessAircraftSweepShot();
        break;
    case 63:
        ProcessAircraftOrbitShot();
        break;
    case 64:
        ProcessAircraftNoseShot();
        break;
    case 14:
        ProcessAttachedView();
        break;
    case 15:
        ProcessFixedPointView(point);
        break;
    case 16:
        ProcessSeatView(heading);
        break;
    case 35:
        ProcessFixedTrackingView(point);
        break;
    case 47:
        ProcessEntityAttachedView();
        break;
    case 29:
        ProcessOverheadView();
        CGameCamera::zoneViewActive = false;
        CGameCamera::zoneViewEnded = false;
        break;
    default:
        PlaceDefault();
        break;
    }

    // The cinematic shot state survives within modes 56 to 64 and is dropped as soon as another
    // mode runs.
    if (mode < 56 || mode > 64)
        CGameCamera::cinematicShotState = -1;
    // Set after the dispatch, because ProcessFollowVehicle compares it to tell whether mode 18
    // already ran on the call before.
    lastProcessedMode = mode;

    // From the target to the camera, so orbitHeading is the side the camera stands on and
    // orbitPitch follows from height against horizontal distance. Both are taken before a look
    // aside moves the source.
    const CVec3 away = source - target;
    orbitHeading = HeadingOfXY(away.x, away.y);
    orbitPitch = HeadingOfXY(std::sqrt(away.x * away.x + away.y * away.y), away.z);
    if (!CGameCamera::transitionActive)
        RecordFrameChanges(source, target, up, orbitPitch, orbitHeading, fov);

    lookingRight = lookingBehind = lookingLeft = false;
    // Saved before a look moves the camera. Update puts it back afterwards, so the next frame goes
    // on from the unturned view.
    previousSource = source;

    if (active) {
        if (requestedLookSide == 2)
            ApplyLookSide(true);
        else if (requestedLookSide == 1)
            ApplyLookSide(false);
        else if (requestedLookSide == 0)
            ApplyLookBehind();
        lookSide = requestedLookSide;
    }

    // Each scripted flag holds for one frame and is cleared on use. The position goes before the
    // look-at, which aims from the source.
    if (CGameCamera::fovMoveActive) {
        fov = CGameCamera::fovMoveValue;
        CGameCamera::fovMoveActive = false;
    }
    if (CGameCamera::positionMoveActive) {
        source = CGameCamera::positionMoveValue;
        CGameCamera::positionMoveActive = false;
    }
    if (CGameCamera::lookAtMoveActive) {
        front = Unit(CGameCamera::lookAtMoveValue - source);
        RebuildUp();
        CGameCamera::lookAtMoveActive = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Camera

void CGameCamera::ReleaseEntity(CWorldEntity*& slot)
{
    // The entity holds the address of the slot, so the entry must go before the slot is
    // overwritten.
    if (slot)
        slot->UntrackPointer(&slot);
    slot = nullptr;
}

void CGameCamera::SetEntity(CWorldEntity*& slot, CWorldEntity* entity)
{
    // Setting the same entity again would release and register it for nothing. A null entity just
    // empties the slot.
    if (slot == entity)
        return;
    ReleaseEntity(slot);
    if (entity)
        entity->TrackPointer(&slot);
    slot = entity;
}

void CGameCamera::Init()
{
    // The pointers are released first: assigning a fresh view over them would leave the entities
    // holding registrations for slots that no longer name them.
    for (CCameraView& v : views) {
        ReleaseEntity(v.targetEntity);
        v = CCameraView();
    }
    ReleaseEntity(targetEntity);
    ReleaseEntity(secondaryEntity);
    ReleaseEntity(bustedArrester);
    activeView = 0;
    focusPoint = CVec3(0.0f, 0.0f, 0.0f);
    focusRequester = 0;
    modeChangeRequested = justRestored = targetMovingFast = false;
    zoneViewActive = zoneViewEnded = false;
    previousPosition = finalPosition = CVec3(0.0f, 0.0f, 0.0f);
    viewHeading = 0.0f;
    horizontalFront[0] = 0.0f;
    horizontalFront[1] = 0.0f;
    sourceOffset = CVec3(0.0f, 0.0f, 0.0f);
    averageSpeed = speedAccumulator = 0.0f;
    speedFrameCount = 0;
    speedPrevPosition = CVec3(0.0f, 0.0f, 0.0f);
    headroom = headroomSample = headroomPreviousSample = 0.0f;
    lodScale = 0.0f;
    transitionDuration = transitionTargetDuration = 0;
    shakeStrength = 0.0f;
    shakeStartTime = 0;
    seatViewActive = false;
    overheadStartTime = 0;
    inCinematicSequence = false;
    cinematicShotState = -1;
    mirrorEnabled = false;
    sphereTestRadiusSquared = 0.0f;
    ResetScriptedMoves();

    // Construct runs after the clearing above because it sets camera state of its own, such as
    // cinematicHelpCount.
    for (CCameraView& v : views)
        v.Construct();
    views[0].mode = 4;
    views[1].mode = 4;
    views[0].zoomDistances[0] = -0.55f;
    views[0].zoomDistances[1] = 1.5f;
    views[0].zoomDistances[2] = 3.6f;
    views[0].zoomPitchOffsets[0] = 0.06f;
    views[0].zoomPitchOffsets[1] = -0.1f;
    views[0].zoomPitchOffsets[2] = 0.0f;
    views[0].zoomPitchOffsets[3] = -0.07f;
    for (CCameraView& v : views)
        v.useFixedTarget = false;

    weaponViewMode = 0;
    applySourceOffset = cutThisFrame = transitionActive = false;
    transitionStartTime = 0;
    alignBehindTarget = alignToHeading = false;
    alignHeading = 0.0f;
    cinemaBorders = cinemaBordersEnding = false;
    cinemaBordersLevel = 0.0f;
    nearClipOverride = retargetPending = false;
    nearClipOverrideValue = 0.9f;
    requestedMode = 4;
    requestedSwitchStyle = 1;
    followingPlayer = true;
    focusOnPoint = false;
    resetSpeedTracking = true;
    speedWindow = 4;
    resetPreviousMatrix = true;
    lodDistanceScale = 1.0f;
    ResetTransitionState();
    InitViewModeChoice();

    // The player's vehicle comes before the ped as target.
    CWorldEntity* target = CPlayerRecord::GetVehicle(-1, false);
    if (!target)
        target = PlayerPed();
    SetEntity(targetEntity, target);

    // With 0 a fade in progress is cancelled for screen and music. With 1 it runs on and just the
    // music delay is cleared; any other value leaves it all alone.
    if (CFrontEndOptions::fadePersistence == 0) {
        fading = false;
        fadeDirection = 0;
        fadeValue = 0.0f;
        fadeDuration = 0.0f;
        fadeStartTime = 0;
        fadeTintSpecial = false;
        musicFading = false;
        musicFadeDirection = 0;
        musicVolume = 0.0f;
        musicFadeDuration = 0.0f;
        musicFadeDelay = 0.0f;
        musicFadeStartTime = 0;
        fadeAlpha = 0;
    } else if (CFrontEndOptions::fadePersistence == 1) {
        musicFadeDelay = 0.0f;
    }

    cameraMatrix.MakeIdentity();
    SetColourFilter(255, 255, 255, 0, 0);
    crosshairPosition[0] = 0.53f;
    crosshairPosition[1] = 0.4f;
}

bool CGameCamera::SetSceneCamera(SgCamera* camera)
{
    sceneCamera = camera;
    // A null camera, or one without a frame, detaches the matrix, so it does not stay bound to the
    // frame of an earlier camera.
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    if (frame)
        sceneCameraMatrix.Rebind(SgFrameGetMatrix(frame), 0);
    else
        sceneCameraMatrix.Detach();
    CCameraEffectHooks::SetCamera(camera);
    return true;
}

void CGameCamera::PushToSceneCamera(bool keepPrevious)
{
    SgFrame* frame = sceneCamera ? SgCameraGetFrame(sceneCamera) : nullptr;
    if (!frame)
        return;
    SgMatrix* m = SgFrameGetMatrix(frame);
    // The old matrix must be read before the new one is written over it. With keepPrevious it
    // stays as it was, so a second push in a frame does not lose it.
    if (!keepPrevious) {
        previousMatrix.right = CVec3(m->right.x, m->right.y, m->right.z);
        previousMatrix.forward = CVec3(m->at.x, m->at.y, m->at.z);
        previousMatrix.up = CVec3(m->up.x, m->up.y, m->up.z);
        previousMatrix.position = CVec3(m->pos.x, m->pos.y, m->pos.z);
    }
    const CVec3 rows[4] = {cameraMatrix.right, cameraMatrix.up, cameraMatrix.forward, cameraMatrix.position};
    // Rows that moved by less than 0.00001 keep the value pushed before, which stops tiny jitter
    // from reaching the scene.
    for (int32_t i = 0; i < 4; ++i)
        if ((rows[i] - pushedRows[i]).LengthSquared() >= 1e-10f)
            pushedRows[i] = rows[i];
    m->right = {pushedRows[0].x, pushedRows[0].y, pushedRows[0].z};
    m->up = {pushedRows[1].x, pushedRows[1].y, pushedRows[1].z};
    m->at = {pushedRows[2].x, pushedRows[2].y, pushedRows[2].z};
    m->pos = {pushedRows[3].x, pushedRows[3].y, pushedRows[3].z};
    SgMatrixUpdateFlags(m, nullptr);
    // Rows can be held back one by one and so may stem from different frames; this squares them up
    // again.
    SgFrameOrthonormalise(frame);
    // After a cut the previous matrix is set to the new one, so there is no motion between them.
    if (resetPreviousMatrix && !keepPrevious) {
        previousMatrix.right = CVec3(m->right.x, m->right.y, m->right.z);
        previousMatrix.forward = CVec3(m->at.x, m->at.y, m->at.z);
        previousMatrix.up = CVec3(m->up.x, m->up.y, m->up.z);
        previousMatrix.position = CVec3(m->pos.x, m->pos.y, m->pos.z);
        resetPreviousMatrix = false;
    }
}

void CGameCamera::UpdateHeadroom()
{
    const int16_t mode = GetActiveMode();
    const bool head = mode == 7 || mode == 8 || mode == 16 || mode == 34 || (mode >= 39 && mode <= 43) ||
                      mode == 45 || mode == 46 || mode == 51 || mode == 52;
    // Probes the ceiling close to the eye for head views of a ped and further ahead for the
    // others.
    const float d = head && IsPed(targetEntity) ? 0.5f : 5.0f;
    const CVec3 p = cameraMatrix.position + cameraMatrix.forward * d;
    const uint32_t n = CFrameClock::frameCounter % 12;
    // The ceiling is looked up on one frame in 12, and the last two results are kept for the mix
    // below.
    if (n == 0) {
        headroomPreviousSample = headroomSample;
        uint8_t found = 0;
        const float h = CWorldGrid::CeilingHeightAbove(&found, p.x, p.y, p.z);
        // No ceiling counts as 20, the same as the cap.
        headroomSample = found ? h - p.z : 20.0f;
        // Only surfaces within 20 above count.
        if (headroomSample > 20.0f)
            headroomSample = 20.0f;
    }
    const float t = static_cast<float>(n + 1) / 6.0f;
    headroom = t * headroomSample + (1.0f - t) * headroomPreviousSample;
}

// One camera frame. The target has to be settled before the mode, the mode before Process, and the
// finished matrix before frustum, scene camera and speed tracking read it. Shake and sway act on
// the output alone, so they do not feed back into the view's own source and front.
void CGameCamera::Update()
{
    CPlayerSightings::flags &= ~CPlayerSightings::FLAG_ENABLED;
    CCollisionTests::UnhidePeds();

    cutThisFrame = false;
    float frameFov = 1.0f;
    previousPosition = cameraMatrix.position;

    if (followingPlayer || retargetPending || focusRequester == 2)
        ChooseTarget();

    if (!targetEntity)
        SetEntity(targetEntity, PlayerPed());
    CCameraView& view = ActiveView();
    if (!view.targetEntity && targetEntity)
        SetEntity(view.targetEntity, targetEntity);
    // The second view gets a target as well, so that a switch to it has something to follow.
    CCameraView& other = views[(activeView ^ 1) & 1];
    if (!other.targetEntity && targetEntity)
        SetEntity(other.targetEntity, targetEntity);

    ChooseViewMode();

    // These run before view.Process, which takes up their values and clears their flags.
    ProcessPositionMove();
    ProcessLookAtMove();
    ProcessFovMove();

    if (fading)
        ProcessFade();
    if (musicFading)
        ProcessMusicFade();

    if (cinemaBorders && cinemaBordersEnding) {
        cinemaBorders = cinemaBordersEnding = false;
        cinemaBordersLevel = 0.0f;
    } else if (cinemaBorders) {
        cinemaBordersLevel = 30.0f;
    }

    // Back to the base distance on each frame, as the follow views and the transition test may
    // change it later in the same frame.
    if (sceneCamera)
        SgCameraSetNearClip(sceneCamera, kBaseNearClip);

    // The headings before and after Process show a jump: more than 0.3 rad, about 17 degrees, in
    // one frame is treated as a cut.
    const float h0 = HeadingOfXY(view.front.x, view.front.y);
    view.Process();
    const float h1 = HeadingOfXY(view.front.x, view.front.y);

    if (transitionActive && Now() > transitionStartTime + transitionDuration)
        EndTransition();
    // After Process, so the override wins over a near clip set by the view.
    if (nearClipOverride && sceneCamera)
        SgCameraSetNearClip(sceneCamera, nearClipOverrideValue);
    if (std::fabs(Wrap(h1 - h0)) > 0.3f && !cutThisFrame) {
        // A jump of the view is a cut as if the view had asked for one: nothing of this frame is blended with the
        // last.
        cutThisFrame = true;
        obstructionPullIn = 1.0f;
        resetPreviousMatrix = true;
        if (!transitionActive)
            view.RecordFrameChanges(view.source, view.target, view.up, view.orbitPitch, view.orbitHeading, view.fov);
    }

    const bool lookingAway = view.lookSide != 3 && IsVehicle(targetEntity);
    if (static_cast<float>(Now()) <= handheldEnd)
        ProcessHandheldShake();

    CVec3 source, front, up;
    // A look aside in a vehicle is shown straight away, even during a transition.
    if (lookingAway || !transitionActive) {
        source = view.source;
        up = view.up;
        // Moving the source changes the line to the target, so front is aimed again and up is
        // squared to it.
        if (applySourceOffset) {
            source += sourceOffset;
            front = Unit(view.target - source);
            const CVec3 right = Unit(CVec3::Cross(front, up));
            up = Unit(CVec3::Cross(right, front));
        } else {
            front = view.front;
        }
        frameFov = view.fov;
    } else {
        BlendTransition(source, front, up, frameFov);
    }

    if (transitionActive && !focusOnPoint && followingPlayer && !(CAttributeZones::playerZoneFlags & 0x02) &&
        !zoneViewActive && targetEntity) {
        CCollisionContact hit{};
        CWorldEntity* hitEntity = nullptr;
        // A blend between two clear places can pass through a wall. The camera is then put on the
        // wall where the line from the target meets it, with a near clip short enough to see from
        // there.
        if (CWorldGrid::TraceLine(targetEntity->GetPosition(), source, hit, hitEntity, true, false, false, true,
                                  false)) {
            source = hit.point;
            if (sceneCamera)
                SgCameraSetNearClip(sceneCamera, 0.05f);
        }
    }

    // Moves source, up and front round a small circle. The phase gains 5 degrees a frame, so one
    // round takes 72 frames.
    if (cameraSwayAmount > 0.0f) {
        const float a = cameraSwayPhase * kPi / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        const float amount = cameraSwayAmount;
        source.x += -0.02f * amount * c;
        source.z += -0.02f * amount * s;
        up.MakeUnit();
        up.x += 0.05f * amount * c;
        up.y += 0.05f * amount * s;
        up.MakeUnit();
        front.MakeUnit();
        front.x += -0.1f * amount * c;
        front.y += -0.1f * amount * s;
        front.MakeUnit();
        // The sway has bent up and front separately, so they are brought back to right angles
        // before the matrix is built.
        const CVec3 right = Unit(CVec3::Cross(front, up));
        up = Unit(CVec3::Cross(right, front));
        cameraSwayPhase += 5.0f;
    }

    // up x front points the opposite way to the right that the views use, front x up. Code that
    // reads cameraMatrix.right has to allow for that.
    cameraMatrix.right = CVec3::Cross(up, front);
    cameraMatrix.forward = front;
    cameraMatrix.up = up;
    cameraMatrix.position = source;

    ApplyShake();

    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    // up.z below 0.2 means the vehicle is tipped by more than about 78 degrees.
    if (view.mode == 16 && playerVehicle && playerVehicle->GetFullMatrix().up.z < 0.2f) {
        SetColourFilter(255, 255, 255, 240, 1);
        flipWarningActive = true;
    } else if (flipWarningActive) {
        flipWarningActive = false;
    }

    // The field of view comes first because UpdateFrustum and the LOD scales below depend on the
    // camera as it is drawn.
    SetCameraFieldOfView(cinemaBorders, frameFov);
    UpdateFrustum(false, true);
    PushToSceneCamera(false);
    finalPosition = cameraMatrix.position;
    UpdateHeadroom();

    const bool cutsceneFixed = CCutscenePlayer::cutsceneRunning && !CCutscenePlayer::IsProcessing();
    // A narrow view sees further: at a drawn fov of 35 k is 2 and lodScale is 1.75.
    const float k = cutsceneFixed ? 1.0f : 70.0f / currentFieldOfView;
    lodDistanceScale = drawDistanceMultiplier * 0.8f * k;
    lodScale = 0.875f * k;

    if (sceneCamera) {
        const float farClip = SgCameraGetFarClip(sceneCamera);
        SgCameraSetFarClip(sceneCamera, static_cast<float>(static_cast<int32_t>(farClip * 100.0f)) / 100.0f);
        viewNearClip = SgCameraGetNearClip(sceneCamera);
        viewFarClip = SgCameraGetFarClip(sceneCamera);
    }

    const CVec3& position = cameraMatrix.position;
    // On a cut the jump itself is left out, since the distance measured just below becomes zero.
    if (resetSpeedTracking || cutThisFrame) {
        speedPrevPosition = position;
        resetSpeedTracking = false;
    }
    speedAccumulator += (position - speedPrevPosition).Length();
    speedFrameCount += 1;
    // Averages distance per frame over the window. With a window of 4, moves of 0.1, 0.2, 0.3 and
    // 0.2 give 0.2.
    if (speedFrameCount == speedWindow) {
        averageSpeed = speedAccumulator / static_cast<float>(speedFrameCount);
        speedAccumulator = 0.0f;
        speedFrameCount = 0;
    }
    speedPrevPosition = position;

    const float h = viewHeading + kPi;
    // Undoes the look on the view's source now that the frame has been pushed, so the orbit goes
    // on from where it was.
    if (view.lookSide != 3 && view.mode != 37) {
        view.source = view.previousSource;
        viewHeading = h;
    }
    if (transitionActive && other.targetEntity && IsPed(targetEntity) && !IsVehicle(other.targetEntity) &&
        view.mode != 37 && other.lookSide != 3) {
        other.source = view.previousSource;
        viewHeading = h;
    }

    justRestored = false;
    // The offset counts for one frame and has to be asked for again.
    applySourceOffset = false;

    const CVec3 probe(position.x + 0.4f * cameraMatrix.forward.x, position.y + 0.4f * cameraMatrix.forward.y,
                      position.z + 0.4f * cameraMatrix.forward.z);
    float level = 0.0f;
    if (CWaterSurface::SampleHeight(probe.x, probe.y, probe.z, &level, CWaterSurface::kAnyDepth) &&
        level >= probe.z - 0.6f) {
        cameraDepthBelowWater = std::fmax(level - probe.z, 0.0f);
        // Runs from 0 to 1 while the surface rises from 0.6 below the probe to 0.6 above it; level
        // with the probe it is 0.5.
        cameraUnderwaterFactor = level > probe.z + 0.6f ? 1.0f : (level - probe.z + 0.6f) / 1.2f;
    } else {
        cameraUnderwaterFactor = 0.0f;
    }
}

// True once the surface is above the probe point, which lies 0.4 in front of the camera.
bool CGameCamera::IsUnderwater() { return cameraUnderwaterFactor > 0.5f; }

// ---------------------------------------------------------------------------------------------------------------
// Field of view and sway

float DrawnFieldOfView(float degrees) { return degrees + 11.0f * (screenAspectRatio - 4.0f / 3.0f) / 0.44444f; }

float CrosshairTangent(float viewFov) { return std::tan(DrawnFieldOfView(viewFov) * 0.5f * 3.14159265f / 180.0f); }

// Stores the widened angle, not the one asked for: 70 stays 70 at 4:3 and becomes about 81 at
// 16:9.
void SetCameraFieldOfView(bool, float degrees) { currentFieldOfView = DrawnFieldOfView(degrees); }

void SetScreenAspectRatio()
{
    const int32_t h = OsScreenHeight();
    // A height of zero is not divided by; the earlier ratio stays in use.
    if (h > 0)
        screenAspectRatio = static_cast<float>(OsScreenWidth()) / static_cast<float>(h);
}

// Amounts outside 0 to 1 are brought to the nearest end.
void SetCameraSway(float amount) { cameraSwayAmount = std::fmin(std::fmax(amount, 0.0f), 1.0f); }

void ResetTimeScaleAndCameraSway()
{
    CFrameClock::timeScale = 1.0f;
    // Zero makes Update skip the sway, and its phase stays where it stopped.
    cameraSwayAmount = 0.0f;
}
