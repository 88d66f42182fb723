/*
 * Moves the camera from one view mode to another without a jump and picks the entity it follows.
 * StartViewTransition prepares the active view for the new mode and stores the starting pose, its
 * rates of change and the timing. BlendTransition then computes the pose for the current game time
 * from those static members, so a start has to come before a blend. It also remembers the pose it
 * showed, from which a chained switch can begin. ChooseTarget sets the target that
 * StartViewTransition hands to the view.
 */
#include <cmath>
#include <initializer_list>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {
// The closest the blended source comes to the blended look-at point horizontally while following the player.
constexpr float kMinimumBlendDistance = 1.3f;
// The task under which a seated player is followed on foot.
constexpr int32_t kOnFootInVehicleTaskType = 1022;

// Used on both sides of a switch: leaving such a mode turns the ped to the view's heading, and
// entering one takes the heading from the player's vehicle or ped.
bool IsHeadOrWeaponView(int32_t mode)
{
    switch (mode) {
    case 7: case 8: case 34: case 39: case 40: case 41: case 42: case 43: case 45: case 46: case 51: case 52:
        return true;
    default:
        return false;
    }
}

bool IsHeadView(int32_t mode) { return (mode >= 39 && mode <= 43) || mode == 46 || mode == 52; }

bool OneOf(int32_t mode, std::initializer_list<int32_t> modes)
{
    for (int32_t m : modes)
        if (m == mode)
            return true;
    return false;
}

// The heading of a horizontal direction.
float FrontHeading(const CVec3& front) { return HeadingOfXY(front.x, front.y); }

// The half-cosine ease from 0 to 1.
float Ease(float t) { return 0.5f - 0.5f * std::cos(t * kPi); }

// The phases are fractions of the duration and add up to 1 in each row of TimingFor.
// BlendTransition divides the time after phase1 by phase2, so with another sum the ease would not
// end exactly on the new view. Both durations are in milliseconds, and targetDuration applies to
// the look-at point while the player is followed.
struct SwitchTiming {
    float phase1;
    float phase2;
    uint32_t duration;
    uint32_t targetDuration;
};

// The timing of a switch from mode o to mode m: the first row that matches.
SwitchTiming TimingFor(int32_t o, int32_t m)
{
    // Row order matters: a switch from 28 to 11 also fits the 350 ms row further down, but gets
    // 1800 ms because this test comes first.
    if (m == 11 && o == 28)
        return {0.25f, 0.75f, 1800, 600};
    if (m == 18 && OneOf(o, {4, 11, 28, 35, 53}))
        return {0.1f, 0.9f, 750, 600};
    if (o == 15)
        return {0.05f, 0.95f, 1350, 600};
    if (m != 18 && o == 35)
        return {0.2f, 0.8f, 1000, 600};
    if (o == 18 && m == 4 && CGameCamera::targetMovingFast)
        return {0.02f, 0.98f, 800, 600};
    if (OneOf(m, {4, 11, 28, 35}) && OneOf(o, {4, 11, 28, 53}))
        return {0.1f, 0.9f, 350, 350};
    if ((m == 18 || m == 22) && IsHeadView(o))
        return {0.0f, 1.0f, 1, 600};
    if (m == 53)
        return {0.0f, 1.0f, 400, 350};
    return {0.25f, 0.75f, 1350, 600};
}

// The view takes the camera's focus point, target and fixed points.
void TakeCameraFocus(CCameraView& v)
{
    v.fixedTarget = CGameCamera::focusPoint;
    CGameCamera::SetEntity(v.targetEntity, CGameCamera::targetEntity);
    v.fixedSource = CGameCamera::fixedViewPosition;
    v.fixedUpOffset = CGameCamera::fixedViewLookAt;
    v.useFixedTarget = CGameCamera::focusOnPoint;
}

} // namespace

void CGameCamera::ResetTransitionState()
{
    // Both durations become zero here, and BlendTransition divides by them, so StartViewTransition
    // has to run before the next blend.
    transitionActive = false;
    transitionStartTime = 0;
    transitionDuration = transitionTargetDuration = 0;
    positionPhase1 = 0.25f;
    positionPhase2 = 0.75f;
    targetPhase1 = targetPhase2 = 0.0f;
    startSource = startTarget = startUp = CVec3(0.0f, 0.0f, 0.0f);
    startFov = startPitch = startHeading = 0.0f;
    startSourceVelocity = startTargetVelocity = startUpVelocity = CVec3(0.0f, 0.0f, 0.0f);
    startFovVelocity = startPitchVelocity = startHeadingVelocity = 0.0f;
    blendSource = blendTarget = blendUp = CVec3(0.0f, 0.0f, 0.0f);
    blendFov = 0.0f;
    shownSource = shownTarget = shownUp = CVec3(0.0f, 0.0f, 0.0f);
    shownPitch = shownHeading = 0.0f;
    chainTransition = false;
    requestDeferred = false;
}

void CGameCamera::EndTransition()
{
    // Just the flags drop. Timing, start pose and shown pose keep their last values.
    transitionActive = false;
    chainTransition = false;
    requestDeferred = false;
}

void CGameCamera::StartViewTransition(uint16_t mode)
{
    CCameraView& v = ActiveView();
    const int32_t o = v.mode;
    const int32_t m = mode;

    realignedThisFrame = false;
    positionPhase1 = 0.25f;
    positionPhase2 = 0.75f;

    // Leaving a head or weapon view: the ped faces where the view looked.
    if (IsHeadOrWeaponView(o) && IsPed(targetEntity)) {
        CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
        // Headings here are measured from the x axis, while a ped with heading 0 faces along y,
        // hence the quarter turn. A view looking along +y has heading pi/2 and gives the ped 0.
        ped->heading = ped->desiredHeading = FrontHeading(v.front) - kPi / 2.0f;
    }

    TakeCameraFocus(v);

    // Mode presets.
    if (IsHeadOrWeaponView(m)) {
        CWorldEntity* e = CPlayerRecord::GetVehicle(-1, false);
        if (!e)
            e = CPlayerRecord::GetPed(-1);
        if (e) {
            const CVec3& f = e->GetFullMatrix().forward;
            v.heading = std::atan2(f.x, f.y);
        }
        v.pitch = 0.0f;
    } else if (m == 3 || m == 22) {
        v.headingSpeed = 0.0f;
    } else if (m == 4) {
        if (zoneViewEnded) {
            // The view heading points from the target towards the camera, the reverse of the look
            // direction, so half a turn is added to the heading of front.
            v.heading = FrontHeading(v.front) + kPi;
            v.realignHeading = 0.0f;
        }
        if (retargetedThisFrame)
            alignToHeading = true;
        if (o == 18) {
            realignedThisFrame = true;
            v.realignHeading = FrontHeading(v.front) + kPi + 0.959931f;
        }
    } else if (m == 18) {
        if (followingPlayer && !zoneViewEnded) {
            realignedThisFrame = true;
            v.realignHeading = FrontHeading(v.front);
        }
    } else if (m == 29) {
        v.pitch = 0.2617994f;
    }

    // Getting into or out of a vehicle keeps the view; any other switch rebuilds it.
    const float heading = v.heading;
    // The heading chosen by the presets is saved above and put back after Construct, so a rebuilt
    // view still starts from it.
    if ((o == 4 && m == 18) || (o == 18 && m == 4)) {
        v.mode = static_cast<int16_t>(m);
    } else {
        v.Construct();
        v.mode = static_cast<int16_t>(m);
        v.heading = heading;
    }
    v.resetPending2 = true;

    const SwitchTiming timing = TimingFor(o, m);
    positionPhase1 = timing.phase1;
    positionPhase2 = timing.phase2;
    transitionDuration = timing.duration;
    transitionActive = true;
    transitionStartTime = CFrameClock::gameTimeMs;

    // A chained switch starts from the pose BlendTransition last showed, not from the view's own
    // pose. Without this the picture would jump when a new switch interrupts a running one.
    if (chainTransition) {
        startSource = shownSource;
        startTarget = shownTarget;
        startUp = shownUp;
        startPitch = shownPitch;
        startHeading = shownHeading;
    } else {
        startSource = v.source;
        startTarget = v.target;
        startUp = v.up;
        startPitch = v.orbitPitch;
        startHeading = v.orbitHeading;
    }

    // Repeated after the possible Construct, so that the view ends up with the camera's focus and
    // the new mode whatever the rebuild did to those fields.
    TakeCameraFocus(v);
    v.mode = static_cast<int16_t>(m);
    transitionActive = true;
    transitionStartTime = CFrameClock::gameTimeMs;

    startFov = v.fov;
    startSourceVelocity = v.sourceChange;
    startTargetVelocity = v.targetChange;
    startUpVelocity = v.upChange;
    startFovVelocity = v.fovChange;
    startPitchVelocity = v.pitchChange;
    startHeadingVelocity = v.headingChange;

    // While the player is followed, the look-at point has its own duration and no first phase, so
    // it heads for the new target from the start. From 4 to 18 it arrives after 600 ms, while the
    // position takes 750 ms. Otherwise both share one timing, and script overrides apply in that
    // case alone.
    if (followingPlayer) {
        transitionTargetDuration = timing.targetDuration;
        targetPhase1 = 0.0f;
        targetPhase2 = 1.0f;
    } else {
        if (transitionOverride) {
            positionPhase1 = overridePhase1;
            positionPhase2 = overridePhase2;
            // A script duration of 0 or less is a cut.
            transitionDuration = overrideDuration > 0 ? static_cast<uint32_t>(overrideDuration) : 1u;
        }
        // Copied after the override, so that the look-at point follows the script's timing too.
        transitionTargetDuration = transitionDuration;
        targetPhase1 = positionPhase1;
        targetPhase2 = positionPhase2;
    }
}

void CGameCamera::BlendTransition(CVec3& source, CVec3& front, CVec3& up, float& fov)
{
    CCameraView& v = ActiveView();
    const uint32_t elapsed = CFrameClock::gameTimeMs - transitionStartTime;
    // Time past the end is held at the duration, so F stops at 1 and the result stays on the
    // view's own pose. The transition is not ended here; transitionActive stays as it was.
    const uint32_t e = elapsed < transitionDuration ? elapsed : transitionDuration;
    const float F = static_cast<float>(e) / static_cast<float>(transitionDuration);
    const float G = std::fmin(static_cast<float>(e) / static_cast<float>(transitionTargetDuration), 1.0f);

    // The point looked at.
    CVec3 T;
    if (G <= targetPhase1) {
        const float t = targetPhase1 == 0.0f ? 0.0f : (targetPhase1 - G) / targetPhase1;
        // The ease runs backwards in this phase: the stored change counts fully at the start and
        // has faded to nothing when the phase ends, leaving startTarget.
        blendTarget = startTarget + startTargetVelocity * Ease(t);
        T = blendTarget;
    } else {
        const float t = targetPhase2 == 0.0f ? 1.0f : (G - targetPhase1) / targetPhase2;
        if (targetPhase1 == 0.0f)
            blendTarget = startTarget;
        T = blendTarget + (v.target - blendTarget) * Ease(t);
    }

    // Position, up and field of view.
    CVec3 S, U;
    float A;
    const bool firstPhase = F <= positionPhase1;
    // With a phase of 0.25 and F at 0.125, t is 0.5 and half of the stored change is added to the
    // start pose. The results go into members because the second phase, in later frames, starts
    // from the last values written here.
    if (firstPhase) {
        const float t = positionPhase1 == 0.0f ? 0.0f : (positionPhase1 - F) / positionPhase1;
        const float w = Ease(t);
        blendSource = startSource + startSourceVelocity * w;
        blendUp = startUp + startUpVelocity * w;
        blendFov = startFov + startFovVelocity * w;
        if (blendFov == 0.0f)
            blendFov = 1.0f;
        S = blendSource;
        U = blendUp;
        A = blendFov;
    } else {
        const float t = positionPhase2 == 0.0f ? 1.0f : (F - positionPhase1) / positionPhase2;
        const float w = Ease(t);
        // The end point is the view's current source, not one stored at the start, so the blend
        // closes in on a view that keeps moving.
        S = blendSource + (v.source - blendSource) * w;
        U = blendUp + (v.up - blendUp) * w;
        A = blendFov + (v.fov - blendFov) * w;
    }
    if (followingPlayer) {
        const float dx = S.x - T.x, dy = S.y - T.y;
        // Pushes the source outwards along its own heading from the look-at point and leaves its
        // height alone. With dx 0.6 and dy 0, S.x becomes T.x + 1.3.
        if (dx * dx + dy * dy < kMinimumBlendDistance * kMinimumBlendDistance) {
            const float a = HeadingOfXY(dx, dy);
            S.x = T.x + kMinimumBlendDistance * std::cos(a);
            S.y = T.y + kMinimumBlendDistance * std::sin(a);
        }
    }

    // What was drawn, the start of a switch that interrupts this one.
    shownSource = S;
    shownTarget = firstPhase ? blendTarget : T;
    shownUp = U;
    const CVec3 away = S - shownTarget;
    shownHeading = HeadingOfXY(away.x, away.y);
    // The pitch is the elevation of the source above the look-at point: for away = (3, 4, 5) the
    // horizontal length is 5, which gives pi/4.
    shownPitch = HeadingOfXY(std::sqrt(away.x * away.x + away.y * away.y), away.z);

    front = Unit(T - S);
    up = followingPlayer ? CVec3(0.0f, 0.0f, 1.0f) : Unit(U);
    if (v.mode == 1 || v.mode == 37) {
        // For a view straight down, a vertical up has no usable cross product with front. Crossing
        // with the x axis still works: front (0, 0, -1) gives up (0, 1, 0).
        up = Unit(CVec3::Cross(front, CVec3(-1.0f, 0.0f, 0.0f)));
    } else {
        const CVec3 right = Unit(CVec3::Cross(front, up));
        up = Unit(CVec3::Cross(right, front));
    }
    source = S;
    fov = A;
    v.RecordFrameChanges(S, T, up, shownPitch, shownHeading, A);
}

void CGameCamera::ChooseTarget()
{
    // Compares the squared speed, so the limit lies near 0.55. It is taken from the target held on
    // entry, before the choice below can replace it, and TimingFor reads it for the switch from 18
    // to 4.
    targetMovingFast = IsVehicle(targetEntity) &&
                       static_cast<CPhysicalEntity*>(targetEntity)->moveSpeed.LengthSquared() > 0.3f;

    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const bool shotOnFoot = cinematicShotIndex == 7 || cinematicShotIndex == 8;
    if (focusRequester == 2 && shotOnFoot && !playerVehicle)
        SetEntity(targetEntity, ped);
    const bool arrested = ped && ped->pedState == PED_ARRESTED;
    const bool ownsCamera = (focusRequester == 2 && !shotOnFoot) || followingPlayer ||
                            (focusRequester == 2 && shotOnFoot && arrested);
    const bool open = !targetEntity || retargetPending;
    // When ownsCamera holds, the target is chosen anew on each call, except during a switch that
    // already has a target and no pending retarget. Otherwise a choice is made just when the
    // target is missing or a retarget is pending.
    if (ownsCamera ? (transitionActive && !open) : !open)
        return;

    // The vehicle while the player sits in one, else the ped.
    bool pedStays = false;
    const CTask* task = ped && ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    if (playerVehicle &&
        (CTwoPlayerGame::IsActive() || !task || task->GetTypeId() != kOnFootInVehicleTaskType)) {
        SetEntity(targetEntity, playerVehicle);
    } else {
        SetEntity(targetEntity, ped);
        if (!ped)
            return;
        // While the ped is getting in, the active view keeps the target it has, and pedStays
        // blocks the vehicle choices below, so the camera's target remains the ped.
        const int32_t state = ped->pedState;
        if (state == PED_ENTER_CAR || state == PED_CARJACK || state == PED_OPEN_DOOR)
            pedStays = true;
        else
            SetEntity(ActiveView().targetEntity, ped);
    }
    if (!ped)
        return;

    // The vehicle the ped gets into, when its doors let it in.
    CVehicleEntity* link = ped->vehicle;
    const bool linkOpen = link && link->IsOpenForPed(ped);
    const int32_t state = ped->pedState;
    if (!pedStays && linkOpen && state == PED_ENTER_CAR && vehicleZoomLevel != 0)
        SetEntity(targetEntity, link);
    if ((state == PED_CARJACK || state == PED_OPEN_DOOR) && linkOpen && !pedStays && vehicleZoomLevel != 0)
        SetEntity(targetEntity, link);
    // Comes after the vehicle choices so that it overrides them: a ped leaving or being pulled out
    // takes the target back.
    if (state == PED_EXIT_CAR || state == PED_DRAGGED_FROM_CAR)
        SetEntity(targetEntity, ped);
    if (IsVehicle(targetEntity) && vehicleZoomLevel == 0 && state == PED_ARRESTED)
        SetEntity(targetEntity, ped);
}
