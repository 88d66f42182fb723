/*
 * Answers questions about the camera view and records requests for a new one. A focus request
 * stores a target, mode and switch style in CGameCamera's static fields and raises
 * modeChangeRequested or restoreRequest; it does not move the view itself. Focus requests carry a
 * requester number, and TargetPlayer puts that number back to 0, which opens the camera to game
 * requests again. The queries mostly read the active view, while the aiming, ground level and
 * crouch helpers work out values from the world or the player.
 */
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {
// Uses just x and y of the forward axis, so the pitch of a climbing or diving entity does not
// enter the result.
float HeadingOfForward(CWorldEntity* e)
{
    const CVec3& f = e->GetFullMatrix().forward;
    return HeadingOfXY(f.x, f.y);
}

// The player's vehicle, else the current player's ped.
CWorldEntity* PlayerFocus()
{
    if (CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
        return v;
    return CPlayerRecord::GetPed(-1);
}

// A game request loses against a script request.
bool GameRequestLoses(int32_t requester)
{
    // Requester 1 holds the camera against requester 2 until TargetPlayer stores 0 or an accepted
    // request stores another number.
    return requester == 2 && CGameCamera::focusRequester == 1;
}

// The view in mode 17: the active one, else the other of views 0 and 1.
CCameraView* CutsceneView()
{
    CCameraView& active = CGameCamera::ActiveView();
    if (active.mode == 17)
        return &active;
    // The mask keeps the index at 0 or 1 whatever activeView holds: 0 gives 1, 1 gives 0, and 2
    // gives 3 & 1 = 1.
    CCameraView& other = CGameCamera::views[(CGameCamera::activeView ^ 1) & 1];
    return other.mode == 17 ? &other : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// View queries and requests

bool CCameraView::IsMouseFollowPed() const { return CInputDevices::GetActiveDeviceKind() == 2 && mode == 4; }

bool CCameraView::IsTargetWeaponActive() const
{
    // This test must come first, because the cast below is valid for a ped alone.
    if (!IsPed(targetEntity))
        return false;
    return static_cast<const CPedEntity*>(targetEntity)->CurrentWeapon().state != 0;
}

// A new kick replaces a running one; the amplitudes do not add up. The stored game time marks its
// start.
void CCameraView::StartAimKick(float headingAmplitude, float pitchAmplitude)
{
    kickHeading = headingAmplitude;
    kickPitch = pitchAmplitude;
    kickStartTime = CFrameClock::gameTimeMs;
}

// ---------------------------------------------------------------------------------------------------------------
// Camera queries

int32_t CGameCamera::GetCurrentLookSide()
{
    const CCameraView& v = ActiveView();
    const bool followMode = v.mode == 4 || v.mode == 16 || v.mode == 18 || v.mode == 22;
    // 3 stands for no side look, so other modes report 3 whatever their lookSide holds. Mode 4
    // with lookSide 1 gives 1; mode 17 with lookSide 1 gives 3.
    return followMode && v.lookSide != 3 ? v.lookSide : 3;
}

bool CGameCamera::IsWeaponViewFirstPerson()
{
    // Tests the weapon view mode set by SetWeaponViewMode, not the mode of the active view.
    switch (weaponViewMode) {
    case 7: case 8: case 34: case 45: case 46: case 51: case 65:
        return true;
    default:
        return false;
    }
}

bool CGameCamera::IsPedAimingView(const CPedEntity* ped)
{
    // The aiming flag or a lock-on target is enough by itself. Without a ped, or with neither, the
    // weapon view mode decides.
    if (ped && ((ped->playerData && ped->playerData->aimingFlag) || ped->target))
        return true;
    return IsWeaponViewFirstPerson();
}

bool CGameCamera::IsPlayerAimingView() { return IsPedAimingView(CPlayerRecord::GetPed(-1)); }

bool CGameCamera::IsVehicleView(const CPedEntity* ped)
{
    // False while followingPlayer is set, even if the target is the ped's own vehicle, as it is
    // after TargetPlayer with the player driving.
    return ped && ped->vehicle && !followingPlayer && targetEntity == ped->vehicle;
}

uint32_t CGameCamera::GetCutsceneCameraDuration()
{
    const CCameraView* v = CutsceneView();
    // 0 means that neither the active view nor the other one is in mode 17.
    return v ? v->cutsceneDuration : 0;
}

bool CGameCamera::GetCrosshairAimLine(CVec3& start, CVec3& end, float range, float x, float y, float z)
{
    const CCameraView& v = ActiveView();
    // The line runs through the crosshair as drawn, on a screen that is drawn wider than the view's own field.
    const float t = CrosshairTangent(v.fov);
    const float cx = crosshairPosition[0];
    const float cy = crosshairPosition[1];
    start = v.source;
    CVec3 d = v.front;
    // In mode 49 the gunner's aim replaces the crosshair; the entity it may lock on to is not
    // needed here, just the direction.
    if (v.mode == 49) {
        v.GunnerAimDirection(d);
    } else {
        const float aspect = screenAspectRatio > 0.0f ? screenAspectRatio : 4.0f / 3.0f;
        // Screen y grows downward, hence 0.5 - cy. A crosshair at (0.5, 0.5) leaves the front
        // unchanged; one at (0.75, 0.5) adds t * 0.5 to the right. The vertical part is divided by
        // the aspect because t spans half the width.
        d += v.up * (t * (0.5f - cy) * 2.0f / aspect);
        d += CVec3::Cross(v.front, v.up) * (t * (cx - 0.5f) * 2.0f);
    }
    d.MakeUnit();
    const CVec3 p(x, y, z);
    // Needs d at unit length. Moves the start along the line to the point nearest p, so range
    // counts from there and not from the lens. With the source at the origin, d along x, p = (3,
    // 1, 0) and range 50, the line runs from (3, 0, 0) to (53, 0, 0).
    start = start + d * CVec3::Dot(p - start, d);
    end = start + d * range;
    return true;
}

float CGameCamera::GetTargetGroundLevel(int32_t kind)
{
    const CVec3& c = cameraMatrix.position;
    const CVec3& m = groundLevelPosition;
    // The levels are cached: a new trace runs once the camera is over 20 units from the last
    // traced position on some axis.
    if (std::fabs(c.x - m.x) > 20.0f || std::fabs(c.y - m.y) > 20.0f || std::fabs(c.z - m.z) > 20.0f) {
        CCollisionContact hit{};
        CWorldEntity* entity = nullptr;
        if (CWorldGrid::TraceVertical(CVec3(c.x, c.y, c.z + 1000.0f), hit, entity, true, false, false, false, true,
                                      -1000.0f)) {
            // Index 1 is the surface hit, 0 the base and 2 the top of what was hit. An entity at
            // height 10 with a box from -4 to 30 gives 6 for the base and 40 for the top.
            groundLevels[1] = hit.point.z;
            groundLevels[0] = hit.point.z;
            const CCollisionShape* shape = entity ? entity->GetCollisionShape() : nullptr;
            if (shape) {
                const CBoundingBox& box = shape->box;
                const float height = entity->GetPosition().z;
                groundLevels[2] = height + box.max.z;
                // An entity wider than 120 units along x or y keeps the hit height as its base
                // level.
                if (box.max.x - box.min.x <= 120.0f && box.max.y - box.min.y <= 120.0f)
                    groundLevels[0] = height + box.min.z;
            } else {
                groundLevels[2] = hit.point.z;
            }
            groundLevels[0] = std::fmax(groundLevels[0], 0.0f);
        }
        // Stored after a miss too: the old levels then stay in use until the camera has moved far
        // enough again.
        groundLevelPosition = c;
    }
    if (kind == 1)
        return groundLevels[1];
    if (kind == 2)
        return groundLevels[2];
    return groundLevels[0];
}

int32_t CGameCamera::VehicleZoomColumn(int32_t handlingCategory)
{
    // The categories do not map in order: 4 goes to column 4 but 5 to column 3. Unlisted ones
    // share column 0.
    switch (handlingCategory) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 3;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Requests

void CGameCamera::TargetPlayer(uint16_t switchStyle)
{
    // Clears what earlier requests left behind and picks the player's target. It raises neither
    // modeChangeRequested nor restoreRequest; the two restore methods below each raise one after
    // calling it.
    nearClipOverride = false;
    followingPlayer = true;
    focusOnPoint = false;
    requestedSwitchStyle = switchStyle;
    focusRequester = 0;
    cutsceneProgress = 0.0f;
    cutsceneCameraStarted = false;
    cinematicShotIndex = 30;
    transitionOverride = false;
    justRestored = true;

    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false)) {
        requestedMode = 18;
        SetEntity(targetEntity, vehicle);
    } else {
        requestedMode = 4;
        SetEntity(targetEntity, ped);
    }
    // The ped's state overrides the choice above. A ped getting in already has mode 18, though the
    // target may still be the ped; one getting out is followed on foot even if GetVehicle still
    // returned the vehicle.
    if (ped) {
        const int32_t state = ped->pedState;
        if (state == PED_ENTER_CAR || state == PED_CARJACK || state == PED_OPEN_DOOR) {
            requestedMode = 18;
        } else if (state == PED_EXIT_CAR) {
            requestedMode = 4;
            SetEntity(targetEntity, ped);
        }
    }
}

void CGameCamera::RestoreToPlayer()
{
    // Must run first, since the two-player choice below overwrites its mode and target.
    TargetPlayer(2);
    restoreRequest = true;

    CPedEntity* first = CPlayerRecord::GetPed(0);
    CPedEntity* second = CPlayerRecord::GetPed(1);
    if (twoPlayerCamera && first && second) {
        CVehicleEntity* firstVehicle = CPlayerRecord::GetVehicle(0, false);
        CVehicleEntity* secondVehicle = CPlayerRecord::GetVehicle(1, false);
        // Separate vehicles take mode 0 of the table, a shared one mode 1 or 2, and anything else
        // mode 3, including one player driving while the other walks. The target is then player
        // 0's vehicle or ped.
        if (firstVehicle && secondVehicle) {
            if (firstVehicle != secondVehicle)
                requestedMode = twoPlayerModes[0];
            else
                requestedMode = twoPlayerSharedVehicleGunner ? twoPlayerModes[1] : twoPlayerModes[2];
            SetEntity(targetEntity, firstVehicle);
        } else {
            requestedMode = twoPlayerModes[3];
            SetEntity(targetEntity, first);
        }
    }

    pedDistanceScripted = false;
    vehicleOffsetScripted = false;
}

void CGameCamera::RestoreToPlayerSmooth()
{
    // Unlike RestoreToPlayer, this uses style 1, asks for a mode change and leaves out the
    // two-player modes.
    TargetPlayer(1);
    ReleaseEntity(secondaryEntity);
    modeChangeRequested = true;

    pedDistanceScripted = false;
    vehicleOffsetScripted = false;
}

void CGameCamera::FocusOnEntity(CWorldEntity* entity, uint16_t mode, uint16_t switchStyle, int32_t requester)
{
    // During a cinematic sequence even a game request may take over from a script.
    if (GameRequestLoses(requester) && !inCinematicSequence)
        return;
    focusRequester = requester;
    // With no entity the player is used and the mode is kept as passed, even 0.
    if (!entity) {
        entity = PlayerFocus();
    } else if (mode == 0) {
        // The mode follows the target being replaced.
        mode = IsPed(targetEntity) ? 4 : (IsVehicle(targetEntity) ? 18 : 0);
    }
    focusOnPoint = false;
    // Has to follow the mode choice, which still reads the old targetEntity.
    SetEntity(targetEntity, entity);
    requestedMode = mode;
    requestedSwitchStyle = switchStyle;
    followingPlayer = false;
    modeChangeRequested = true;
}

void CGameCamera::FocusOnPoint(const CVec3& point, uint16_t switchStyle, int32_t requester)
{
    if (GameRequestLoses(requester))
        return;
    focusRequester = requester;
    requestedMode = 15;
    followingPlayer = false;
    // targetEntity is left as it was; this flag marks the stored point as the subject.
    focusOnPoint = true;
    focusPoint = point;
    requestedSwitchStyle = switchStyle;
    modeChangeRequested = true;
}

void CGameCamera::AttachToEntity(CWorldEntity* entity, CWorldEntity* lookAt, const CVec3& firstOffset,
                                 const CVec3& secondOffset, uint16_t switchStyle, int32_t requester, float roll)
{
    if (GameRequestLoses(requester))
        return;
    focusRequester = requester;
    if (!lookAt)
        lookAt = PlayerFocus();
    if (entity) {
        SetEntity(targetEntity, entity);
        focusOnPoint = false;
    } else {
        focusOnPoint = true;
        // Without an entity, two equal offsets would give no direction to look along, so the look
        // offset becomes zero. With an entity, secondOffset is not read.
        const bool differ = secondOffset.x != firstOffset.x || secondOffset.y != firstOffset.y ||
                            secondOffset.z != firstOffset.z;
        attachLookOffset = differ ? secondOffset : CVec3(0.0f, 0.0f, 0.0f);
    }
    // A zero offset would put the camera at the entity's origin, so it becomes 2 units up.
    const bool zero = firstOffset.x == 0.0f && firstOffset.y == 0.0f && firstOffset.z == 0.0f;
    attachOffset = zero ? CVec3(0.0f, 0.0f, 2.0f) : firstOffset;
    attachRoll = roll;
    SetEntity(secondaryEntity, lookAt);
    requestedMode = 47;
    requestedSwitchStyle = switchStyle;
    followingPlayer = false;
    modeChangeRequested = true;
}

void CGameCamera::FocusOnCutscene(uint16_t switchStyle)
{
    // Takes no requester, so a script's hold on the focus neither blocks it nor is changed by it.
    requestedMode = 17;
    followingPlayer = false;
    focusOnPoint = false;
    cutsceneCameraStopped = false;
    requestedSwitchStyle = switchStyle;
    modeChangeRequested = true;
}

void CGameCamera::FollowEntityHeading(CWorldEntity* entity)
{
    if (!entity)
        return;
    followingPlayer = false;
    SetEntity(targetEntity, entity);
    // Written to the active view as well, so the new target applies without waiting for a mode
    // change.
    SetEntity(ActiveView().targetEntity, entity);
    alignToHeading = true;
    alignHeading = HeadingOfForward(entity);
}

void CGameCamera::AlignBehindPlayer()
{
    // Same heading as AlignToPlayerHeading but another flag: GunnerFollowYaw turns to its angle
    // for this one and to the opposite side for alignToHeading.
    alignBehindTarget = true;
    if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
        alignHeading = HeadingOfForward(ped);
}

void CGameCamera::AlignToPlayerHeading()
{
    alignToHeading = true;
    if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
        alignHeading = HeadingOfForward(ped);
}

void CGameCamera::SetWeaponViewMode(uint16_t mode, int16_t limitA, int16_t limitB)
{
    weaponViewMode = mode;
    weaponViewLimitA = limitA;
    weaponViewLimitB = limitB;
    weaponViewTime = 0;
}

void CGameCamera::ResetWeaponViewMode()
{
    weaponViewMode = 0;
    weaponViewTime = 0;
    weaponViewLimitA = -1;
    weaponViewLimitB = 1;
    // A ped still in the sniper state would stay there without its view, so it is sent back to
    // idle.
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (ped && ped->pedState == PED_SNIPER_MODE)
        ped->ChangeState(PED_IDLE);
}

void CGameCamera::StartCinemaBorders()
{
    cinemaBorders = true;
    cinemaBordersEnding = false;
}

// Copying the flag means that ending starts just when the borders are on.
void CGameCamera::EndCinemaBorders() { cinemaBordersEnding = cinemaBorders; }

void CGameCamera::SetFixedViewPoints(const CVec3& position, const CVec3& lookAt)
{
    fixedViewPosition = position;
    fixedViewLookAt = lookAt;
    fixedViewUsed = false;
}

void CGameCamera::SetTransitionTiming(int32_t durationMs, int32_t phase1Percent, int32_t phase2Percent)
{
    // Percentages become shares: 25 gives 0.25.
    overridePhase1 = static_cast<float>(phase1Percent) / 100.0f;
    overridePhase2 = static_cast<float>(phase2Percent) / 100.0f;
    // A script duration of 0 or less would blend for no time or for years: make it a cut.
    overrideDuration = durationMs > 0 ? durationMs : 1;
    transitionOverride = true;
}

void CGameCamera::SetScriptBlend(float percent, float value)
{
    // Share and rest add up to 1: 30 percent gives 0.3 and 0.7.
    scriptBlendShare = percent / 100.0f;
    scriptBlendRest = (100.0f - percent) / 100.0f;
    scriptBlendValue = value;
    scriptBlendRequested = true;
}

void CGameCamera::EnableTwoPlayerCamera()
{
    twoPlayerCamera = true;
    CTwoPlayerGame::twoPlayerViewSetting = 2;
}

void CGameCamera::SetNearClipOverride(float distance)
{
    nearClipOverrideValue = distance;
    nearClipOverride = true;
}

void CGameCamera::SetCrouchOffsets(const CPedEntity* ped)
{
    // Zeroed first, so the early returns leave no offset for a ped that stands or is getting up.
    crouchOffset[0] = 0.0f;
    crouchOffset[1] = 0.0f;
    if (!ped || !ped->mind || !ped->HasPedFlag(PED_FLAG_CROUCHING))
        return;
    const CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(false);
    if (!crouch || crouch->finishing)
        return;
    // A crouched ped at rest lowers the first offset more than a moving one, -0.7 against -0.2.
    crouchOffset[0] = ped->moveSpeed.Length() > 0.001f ? -0.2f : -0.7f;
    crouchOffset[1] = -0.35f;
}

void CGameCamera::SkipCutsceneCamera()
{
    // Putting the elapsed time at the full duration ends the shot. The progress and stop flag
    // below are set even if no view is in mode 17.
    if (CCameraView* v = CutsceneView())
        v->cutsceneElapsed = v->cutsceneDuration;
    cutsceneProgress = 1.0f;
    cutsceneCameraStopped = true;
}

void CGameCamera::SetOnFootZoom(uint16_t level)
{
    static constexpr float kDistances[3] = {0.25f, 1.5f, 2.9f};
    // A level above 2 keeps the last distance but still turns the scripted one on.
    if (level <= 2)
        pedDistanceScriptValue = kDistances[level];
    pedDistanceScripted = true;
}

void CGameCamera::SetVehicleZoom(uint16_t level)
{
    // Reads view 0's target, not the active view's; anything but a vehicle falls back to the
    // on-foot zoom.
    CWorldEntity* target = views[0].targetEntity;
    if (!IsVehicle(target)) {
        SetOnFootZoom(level);
        return;
    }
    if (level <= 2) {
        // Level 1 with handling category 5 reads row 1, column 3.
        const int32_t column = VehicleZoomColumn(static_cast<CVehicleEntity*>(target)->HandlingCategory());
        vehicleOffsetScriptValue = kVehicleZoomOffsets[level][column];
    }
    vehicleOffsetScripted = true;
}
