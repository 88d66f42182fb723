#include "Code/camera/GameCamera.h"

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/GlobalPedScanner.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CutsceneCameraMode.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WaterSurface.h"
#include "OS/OsDevice.h"

namespace {

constexpr float kPi = 3.14159265f;

float Wrap(float a)
{
    while (a >= kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

bool IsVehicle(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_VEHICLE; }
bool IsPed(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_PED; }

CWorldEntity* PlayerPed() { return CPlayerRecord::GetPed(-1); }

uint32_t Now() { return CFrameClock::gameTimeMs; }

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Views

void CCameraView::Construct()
{
    mode = 4;
    lookSide = 3;
    tickPhase = 1;
    tickPeriod = 9;
    tickCounter = 0;
    periodicTick = true;
    resetPending = true;
    resetPending2 = true;
    front = CVec3(0.0f, 0.0f, -1.0f);
    up = CVec3(0.0f, 0.0f, 1.0f);
    lookingBehind = lookingLeft = lookingRight = false;
    followPointSmoothed = CVec3(0.0f, 0.0f, 10000.0f);
    followPointVelocity[0] = followPointVelocity[1] = 0.0f;
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->lastCameraChangeTime = Now();
    requestedLookSide = 3;
    lastProcessedMode = -1;
    CGameCamera::inCinematicSequence = false;
}

void CCameraView::RebuildUp()
{
    up = CVec3(0.0f, 0.0f, 1.0f);
    front.MakeUnit();
    if (front.x == 0.0f && front.y == 0.0f) {
        front.x = 0.0001f;
        front.y = 0.0001f;
    }
    const CVec3 right = Unit(CVec3::Cross(front, up));
    up = CVec3::Cross(right, front);
}

void CCameraView::RecordFrameChanges(const CVec3& newSource, const CVec3& newTarget, const CVec3& newUp, float pitch,
                                     float heading, float newFov)
{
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

void CCameraView::PlaceDefault()
{
    source = CVec3(0.0f, 0.0f, 0.0f);
    front = CVec3(0.0f, 1.0f, 0.0f);
    up = CVec3(0.0f, 0.0f, 1.0f);
}

// INTERIM: the follow-ped view; the camera stands behind and above the start position and looks at it.
void CCameraView::ProcessFollowPed(const CVec3&, float, float)
{
    const float heading = CGameCamera::startHeading * kPi / 180.0f;
    const CVec3 forward(-std::sin(heading), std::cos(heading), 0.0f);
    const CVec3 start = CGameCamera::startPosition;
    source = start - forward * CGameCamera::followDistance + CVec3(0.0f, 0.0f, CGameCamera::followHeight);
    target = start + CVec3(0.0f, 0.0f, CGameCamera::lookHeight);
    front = target - source;
    if (front.LengthSquared() <= 1e-12f)
        front = forward;
    RebuildUp();
    fov = CGameCamera::startViewFov;
}

void CCameraView::Process()
{
    CGlobalPedScanner::requestFlags &= ~1u;
    if (!targetEntity && CGameCamera::targetEntity)
        CGameCamera::SetEntity(targetEntity, CGameCamera::targetEntity);

    // A lock-on reticle of kind 1 is only shown from the remote-controlled plane of model 520.
    if (CLockOnReticles::Kind(0) == 1) {
        CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        if (!vehicle || vehicle->m_modelIndex != 520)
            CLockOnReticles::SwitchOff(0);
    }

    tickCounter = tickCounter < tickPeriod ? tickCounter + 1 : 1;
    periodicTick = tickCounter == tickPhase;

    const float step = CFrameClock::timeStep;
    CVec3 point(0.0f, 0.0f, 0.0f);
    float heading = 0.0f;
    float motion = 0.0f;
    CControlPad* pad = CControlPad::ForPlayer(0);
    if (useFixedTarget) {
        point = fixedTarget;
    } else if (IsVehicle(targetEntity)) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(targetEntity);
        const CPlacementMatrix& m = v->GetFullMatrix();
        point = v->GetPosition();
        heading = (m.forward.x == 0.0f && m.forward.y == 0.0f) ? 0.0f : HeadingOfXY(m.forward.x, m.forward.y);
        CVec3 d(m.forward.x, m.forward.y, 0.0f);
        d.MakeUnit();
        d.x *= v->moveSpeed.x;
        d.y *= v->moveSpeed.y;
        d.z = 0.0f;
        const float s = d.Length();
        motion = d.x + d.y > 0.0f ? std::fmin(s / 0.9f, 1.0f) : -std::fmin(s / 1.8f, 0.5f);
        targetMotionSmoothed = 0.105f * motion + 0.895f * targetMotionSmoothed;
        if (lookSide != 3 && pad) {
            const bool behind = pad->IsLookBehindPressed();
            if (!behind || pad->IsLookLeftPressed(false) || pad->IsLookRightPressed(false))
                CGameCamera::alignBehindTarget = true;
        }
    } else if (targetEntity && targetEntity == PlayerPed()) {
        CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
        point = ped->GetPosition();
        const CVec3 d = point - followPointSmoothed;
        CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        const bool flyingVehicle = vehicle && (vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4);
        const bool keyboardMode4 = CInputDevices::GetActiveDeviceKind() == 2 && mode == 4;
        CVec3 velocity(0.0f, 0.0f, 0.0f);
        if (step >= 0.2f && d.LengthSquared() <= 9.0f && !keyboardMode4 && !flyingVehicle &&
            !(pad && pad->IsFlyingRemoteAircraft()) && !CGameCamera::alignBehindTarget &&
            !CGameCamera::alignToHeading) {
            if (mode == 53 && ped->mind && ped->mind->SecondaryTask1016()) {
                const float b = std::pow(0.9f, step);
                point = followPointSmoothed * b + point * (1.0f - b);
            } else {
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

    lookSide = requestedLookSide;
    requestedLookSide = 3;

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
            side = pad->IsLookBehindPressed() ? 0 : (left ? 1 : (right ? 2 : 3));
            if (side != 3)
                CGameCamera::EndTransition();
            if (side != lookSide)
                CGameCamera::cutThisFrame = true;
        } else if (mode == 4 && IsPed(targetEntity)) {
            choose = true;
            if (pad->IsLookBehindOnFootPressed()) {
                side = 0;
                if (!CGameCamera::transitionActive && lookSide != 0)
                    CGameCamera::cutThisFrame = true;
            } else if (lookSide != 3) {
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
    CGameCamera::seatViewActive = false;

    switch (mode) {
    case 4:
        ProcessFollowPed(point, heading, motion);
        break;
    case 17:
        CCutsceneCameraMode::Step(step);
        break;
    case 33:
        break;
    case 60:
    case 61:
        CGameCamera::nearClipOverride = false;
        break;
    case 3: case 18: case 22:                                   // in-vehicle follow
    case 7: case 34: case 45: case 46: case 8: case 51:         // first-person weapon and free look
    case 53: case 55: case 65:                                  // third-person aiming
    case 39: case 40: case 41: case 42: case 43: case 52:       // head views
    case 14: case 15: case 16: case 35: case 47:                // fixed and attached views
    case 48: case 49: case 50: case 54:                         // two-player views
    case 32:                                                    // busted
    case 56: case 57: case 58: case 59: case 62: case 63: case 64:   // cinematic shots
    case 44:                                                    // debug free camera
        // INTERIM: these modes place the view by default until their functions run.
        PlaceDefault();
        break;
    case 29:
        // INTERIM: the attached view places the view by default until its function runs.
        PlaceDefault();
        CGameCamera::zoneViewActive = false;
        CGameCamera::zoneViewEnded = false;
        break;
    default:
        PlaceDefault();
        break;
    }

    if (mode < 56 || mode > 64)
        CGameCamera::cinematicShotState = -1;
    lastProcessedMode = mode;

    const CVec3 away = source - target;
    orbitHeading = HeadingOfXY(away.x, away.y);
    orbitPitch = HeadingOfXY(std::sqrt(away.x * away.x + away.y * away.y), away.z);
    if (!CGameCamera::transitionActive)
        RecordFrameChanges(source, target, up, orbitPitch, orbitHeading, fov);

    lookingRight = lookingBehind = lookingLeft = false;
    previousSource = source;

    if (active) {
        if (requestedLookSide == 2)
            LookRight();
        else if (requestedLookSide == 1)
            LookLeft();
        else if (requestedLookSide == 0)
            LookBehind();
        lookSide = requestedLookSide;
    }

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
    if (slot)
        slot->UntrackPointer(&slot);
    slot = nullptr;
}

void CGameCamera::SetEntity(CWorldEntity*& slot, CWorldEntity* entity)
{
    if (slot == entity)
        return;
    ReleaseEntity(slot);
    if (entity)
        entity->TrackPointer(&slot);
    slot = entity;
}

void CGameCamera::Init()
{
    for (CCameraView& v : views) {
        ReleaseEntity(v.targetEntity);
        v = CCameraView();
    }
    ReleaseEntity(targetEntity);
    ReleaseEntity(secondaryEntity);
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
    inCinematicSequence = false;
    cinematicShotState = -1;
    mirrorEnabled = false;
    sphereTestRadiusSquared = 0.0f;
    ResetScriptedMoves();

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
    positionPhase1 = 0.25f;
    positionPhase2 = 0.75f;

    CWorldEntity* target = CPlayerRecord::GetVehicle(-1, false);
    if (!target)
        target = PlayerPed();
    SetEntity(targetEntity, target);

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
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    if (frame)
        sceneCameraMatrix.Rebind(SgFrameGetMatrix(frame), 0);
    else
        sceneCameraMatrix.Detach();
    return true;
}

void CGameCamera::SetStartPosition(const CVec3& start, float headingDegrees)
{
    startPosition = start;
    startHeading = headingDegrees;
}

// INTERIM: the target choice; the camera keeps what it follows (the player's ped by default).
void CGameCamera::ChooseTarget() {}

// INTERIM: the view-mode choice; the active view stays in the mode it has (mode 4 from Init).
void CGameCamera::ChooseViewMode() {}

void CGameCamera::PushToSceneCamera(bool keepPrevious)
{
    SgFrame* frame = sceneCamera ? SgCameraGetFrame(sceneCamera) : nullptr;
    if (!frame)
        return;
    SgMatrix* m = SgFrameGetMatrix(frame);
    if (!keepPrevious) {
        previousMatrix.right = CVec3(m->right.x, m->right.y, m->right.z);
        previousMatrix.forward = CVec3(m->at.x, m->at.y, m->at.z);
        previousMatrix.up = CVec3(m->up.x, m->up.y, m->up.z);
        previousMatrix.position = CVec3(m->pos.x, m->pos.y, m->pos.z);
    }
    const CVec3 rows[4] = {cameraMatrix.right, cameraMatrix.up, cameraMatrix.forward, cameraMatrix.position};
    for (int32_t i = 0; i < 4; ++i)
        if ((rows[i] - pushedRows[i]).LengthSquared() >= 1e-10f)
            pushedRows[i] = rows[i];
    m->right = {pushedRows[0].x, pushedRows[0].y, pushedRows[0].z};
    m->up = {pushedRows[1].x, pushedRows[1].y, pushedRows[1].z};
    m->at = {pushedRows[2].x, pushedRows[2].y, pushedRows[2].z};
    m->pos = {pushedRows[3].x, pushedRows[3].y, pushedRows[3].z};
    SgMatrixUpdateFlags(m, nullptr);
    SgFrameOrthonormalise(frame);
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
    const float d = head && IsPed(targetEntity) ? 0.5f : 5.0f;
    const CVec3 p = cameraMatrix.position + cameraMatrix.forward * d;
    const uint32_t n = CFrameClock::frameCounter % 12;
    if (n == 0) {
        headroomPreviousSample = headroomSample;
        uint8_t found = 0;
        const float h = CWorldGrid::CeilingHeightAbove(&found, p.x, p.y, p.z);
        headroomSample = found ? h - p.z : 20.0f;
        // Only surfaces within 20 above count.
        if (headroomSample > 20.0f)
            headroomSample = 20.0f;
    }
    const float t = static_cast<float>(n + 1) / 6.0f;
    headroom = t * headroomSample + (1.0f - t) * headroomPreviousSample;
}

void CGameCamera::Update()
{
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
    CCameraView& other = views[(activeView ^ 1) & 1];
    if (!other.targetEntity && targetEntity)
        SetEntity(other.targetEntity, targetEntity);

    ChooseViewMode();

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

    if (sceneCamera)
        SgCameraSetNearClip(sceneCamera, kBaseNearClip);

    const float h0 = HeadingOfXY(view.front.x, view.front.y);
    view.Process();
    const float h1 = HeadingOfXY(view.front.x, view.front.y);

    if (transitionActive && Now() > transitionStartTime + transitionDuration)
        EndTransition();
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
    if (lookingAway || !transitionActive) {
        source = view.source;
        up = view.up;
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
        // INTERIM: the transition blend; the camera shows the active view's own placement.
        source = view.source;
        front = view.front;
        up = view.up;
        frameFov = view.fov;
    }

    if (transitionActive && !focusOnPoint && followingPlayer && !(CAttributeZones::playerZoneFlags & 0x02) &&
        !zoneViewActive && targetEntity) {
        CCollisionContact hit{};
        CWorldEntity* hitEntity = nullptr;
        if (CWorldGrid::TraceLine(targetEntity->GetPosition(), source, hit, hitEntity, true, false, false, true,
                                  false)) {
            source = hit.point;
            if (sceneCamera)
                SgCameraSetNearClip(sceneCamera, 0.05f);
        }
    }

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
        const CVec3 right = Unit(CVec3::Cross(front, up));
        up = Unit(CVec3::Cross(right, front));
        cameraSwayPhase += 5.0f;
    }

    cameraMatrix.right = CVec3::Cross(up, front);
    cameraMatrix.forward = front;
    cameraMatrix.up = up;
    cameraMatrix.position = source;

    ApplyShake();

    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (view.mode == 16 && playerVehicle && playerVehicle->GetFullMatrix().up.z < 0.2f) {
        SetColourFilter(255, 255, 255, 240, 1);
        flipWarningActive = true;
    } else if (flipWarningActive) {
        flipWarningActive = false;
    }

    SetCameraFieldOfView(cinemaBorders, frameFov);
    UpdateFrustum(false, true);
    PushToSceneCamera(false);
    finalPosition = cameraMatrix.position;
    UpdateHeadroom();

    const bool cutsceneFixed = CCutscenePlayer::cutsceneRunning && !CCutscenePlayer::cutsceneProcessing;
    const float k = cutsceneFixed ? 1.0f : 70.0f / currentFieldOfView;
    lodDistanceScale = CFrontEndOptions::drawDistance * 0.8f * k;
    lodScale = 0.875f * k;

    if (sceneCamera) {
        const float farClip = SgCameraGetFarClip(sceneCamera);
        SgCameraSetFarClip(sceneCamera, static_cast<float>(static_cast<int32_t>(farClip * 100.0f)) / 100.0f);
        viewNearClip = SgCameraGetNearClip(sceneCamera);
        viewFarClip = SgCameraGetFarClip(sceneCamera);
    }

    const CVec3& position = cameraMatrix.position;
    if (resetSpeedTracking || cutThisFrame) {
        speedPrevPosition = position;
        resetSpeedTracking = false;
    }
    speedAccumulator += (position - speedPrevPosition).Length();
    speedFrameCount += 1;
    if (speedFrameCount == speedWindow) {
        averageSpeed = speedAccumulator / static_cast<float>(speedFrameCount);
        speedAccumulator = 0.0f;
        speedFrameCount = 0;
    }
    speedPrevPosition = position;

    const float h = viewHeading + kPi;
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
    applySourceOffset = false;

    const CVec3 probe(position.x + 0.4f * cameraMatrix.forward.x, position.y + 0.4f * cameraMatrix.forward.y,
                      position.z + 0.4f * cameraMatrix.forward.z);
    float level = 0.0f;
    if (CWaterSurface::SampleHeight(&level, true, probe.x, probe.y, probe.z) && level >= probe.z - 0.6f) {
        cameraDepthBelowWater = std::fmax(level - probe.z, 0.0f);
        cameraUnderwaterFactor = level > probe.z + 0.6f ? 1.0f : (level - probe.z + 0.6f) / 1.2f;
    } else {
        cameraUnderwaterFactor = 0.0f;
    }
}

bool CGameCamera::IsUnderwater() { return cameraUnderwaterFactor > 0.5f; }

// ---------------------------------------------------------------------------------------------------------------
// Field of view and sway

void SetCameraFieldOfView(bool, float degrees)
{
    currentFieldOfView = degrees + 11.0f * (screenAspectRatio - 4.0f / 3.0f) / 0.44444f;
}

void SetScreenAspectRatio()
{
    const int32_t h = OsScreenHeight();
    if (h > 0)
        screenAspectRatio = static_cast<float>(OsScreenWidth()) / static_cast<float>(h);
}

void SetCameraSway(float amount) { cameraSwayAmount = std::fmin(std::fmax(amount, 0.0f), 1.0f); }

void ResetTimeScaleAndCameraSway()
{
    CFrameClock::timeScale = 1.0f;
    cameraSwayAmount = 0.0f;
}
