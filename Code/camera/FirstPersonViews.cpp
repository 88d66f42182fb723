/*
 * Runs the views seen through a ped's eyes: a weapon view with zoom, a free look with an optional
 * vehicle lock-on, and a head view. A view sets its starting angles while resetPending is set,
 * turns heading and pitch from the input, derives front from them, places source near the ped's
 * head, and finally turns the ped to match. The weapon view and the free look share
 * ApplyFirstPersonInput; the head view reads mouse and pad itself and measures heading half a turn
 * apart from the other two. The field of view feeds into the turn rate, so zooming in slows the
 * aim.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgMatrix.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {

// The mouse codes of the binding slot 2 that stand for the wheel.
constexpr int32_t kWheelForward = 4;
constexpr int32_t kWheelBackward = 5;

// A negative row means the key was not found, and the fallback is used instead.
int32_t Setting(const char* key, int32_t fallback)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : fallback;
}

// A ped without a pad of its own is steered by the pad of player 0.
CControlPad* PadOf(const CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    return pad ? pad : CControlPad::ForPlayer(0);
}

void SetNearClip(float value)
{
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, value);
}

// The ped faces where the view looks.
void FaceView(CPedEntity* ped, const CVec3& front)
{
    // Ped heading 0 looks along +y and grows anticlockwise: a front of (1, 0) gives -pi/2. Both
    // headings are set, so the ped has no remaining turn to make towards an older desired heading.
    const float h = std::atan2(-front.x, front.y);
    ped->heading = h;
    ped->desiredHeading = h;
}

// Answers a zero vector when the widget is not touched; touched is overwritten on each call, so
// callers must test it before reading the next widget.
CVec2 WidgetVector(int32_t id, bool& touched)
{
    CVec2 v{0.0f, 0.0f};
    touched = CTouchControls::IsWidgetTouched(id, &v, 1);
    return touched ? v : CVec2{0.0f, 0.0f};
}

// The smoothed turn of the game controller: each speed eases towards its rate and is added.
void SmoothTurn(CCameraView& view, float vx, float vy, float rateHeading, float ratePitch)
{
    const float step = CFrameClock::timeStep;
    // The weight is a power of the time step, so the easing does not depend on how time is cut
    // into frames: below 2 on both axes, one step keeps 0.5 of the old speed and two steps keep
    // 0.25. Larger input keeps 0.8 per step, which makes the turn build up slowly but die quickly
    // on release.
    const float w = std::fabs(vx) < 2.0f && std::fabs(vy) < 2.0f ? std::pow(0.5f, step) : std::pow(0.8f, step);
    view.headingSpeed = w * view.headingSpeed + (1.0f - w) * rateHeading;
    view.pitchSpeed = w * view.pitchSpeed + (1.0f - w) * ratePitch;
    view.heading += view.headingSpeed;
    view.pitch += view.pitchSpeed;
}

void DirectTurn(CCameraView& view, float dh, float dp)
{
    view.heading += dh;
    view.pitch += dp;
    // Clearing the speeds stops an earlier smoothed turn from carrying on after the input source
    // changes.
    view.headingSpeed = view.pitchSpeed = 0.0f;
}

// Squares the input but keeps its sign: 64 gives 0.25 and -64 gives -0.25, so small movements aim
// finely.
float Curve(float x) { return (x / 128.0f) * std::fabs(x / 128.0f); }

} // namespace

// The aim input of the first-person views, by active device: family 7 is the weapon view (modes 7, 34, 45, 46),
// family 8 the free look (modes 8, 51).
void CCameraView::ApplyFirstPersonInput(CPedEntity* ped, bool freeLook, bool mounted)
{
    const float step = CFrameClock::timeStep;
    // The turn scale follows the zoom: a field of view of 70 gives 0.875, one of 12 gives 0.15.
    const float k = fov / 80.0f;
    const bool invert = Setting("FEC_ILU", 0) == 1;
    // The settings are percentages, so the default of 50 becomes 0.5.
    const float jx = static_cast<float>(Setting("MOB_JYX", 50)) / 100.0f;
    const float jy = static_cast<float>(Setting("MOB_JYY", 50)) / 100.0f;
    const float mx = static_cast<float>(Setting("MOB_MSX", 40)) / 100.0f;
    const float my = static_cast<float>(Setting("MOB_MSY", 40)) / 100.0f;
    CControlPad* pad = PadOf(ped);
    bool touched = false;

    switch (CInputDevices::GetActiveDeviceKind()) {
    case 1: {
        float vx = 0.0f, vy = 0.0f;
        if (!freeLook) {
            // Both widgets may drive the weapon view. The look widget is read second and replaces
            // the nub's values when both are in use.
            const CVec2 nub = WidgetVector(167, touched);
            if (touched && (CInputDevices::IsActionDown(MAPPING_PED_MOVE_X, nullptr) ||
                            CInputDevices::IsActionDown(MAPPING_PED_MOVE_Y, nullptr))) {
                vx = -nub.x * (jx + 0.3f);
                vy = -nub.y * (jy + 0.3f);
            }
            const CVec2 look = WidgetVector(175, touched);
            if (touched && (CInputDevices::IsActionDown(MAPPING_LOOK_X, nullptr) ||
                            CInputDevices::IsActionDown(MAPPING_LOOK_Y, nullptr))) {
                vx = -look.x * (jx + 0.3f);
                vy = -look.y * (jy + 0.3f);
            }
            // Inversion is applied once here, after the source is chosen, so it holds for both
            // widgets.
            const float vy2 = invert ? -vy : vy;
            float rh, rp;
            if (mounted) {
                // A mounted weapon turns by the squared curve; on foot the response is linear. The
                // sensitivity then counts twice on foot, once in vx and once in the rate: at 0.5
                // the factors are 0.8 and 0.00065.
                rh = step * k * 0.04f * Curve(vx);
                rp = step * k * 0.0342857f * Curve(vy2);
            } else {
                rh = step * k * vx * (jx * 0.001f + 0.00015f);
                rp = step * k * vy2 * (jy * 0.00075f + 0.00015f);
            }
            SmoothTurn(*this, vx, vy, rh, rp);
        } else {
            const CVec2 look = WidgetVector(175, touched);
            if (touched) {
                vx = -look.x;
                vy = -look.y;
            }
            // In free look the nub is read last, so here it wins over the look widget.
            const CVec2 nub = WidgetVector(167, touched);
            if (touched) {
                vx = -nub.x;
                vy = -nub.y;
            }
            const float vy2 = invert ? -vy : vy;
            DirectTurn(*this, step * k * vx * (jx * 0.0004f + 0.0002f), step * k * vy2 * (jy * 0.0003f + 0.0002f));
        }
        break;
    }
    case 2: {
        // A touched nub replaces the mouse movement for this frame; the two are not added.
        const CVec2 nub = WidgetVector(167, touched);
        float vx, vy;
        if (touched) {
            vx = nub.x * -0.075f;
            vy = nub.y * -0.075f;
        } else {
            vx = -CControlPad::mouseCurrent.deltaX;
            vy = -CControlPad::mouseCurrent.deltaY;
        }
        // Mouse movement is not multiplied by the time step, so a step of 0 would not stop the
        // weapon view by itself; the input is zeroed here instead.
        if (!freeLook && ((pad && pad->disableFlags != 0) || step == 0.0f))
            vx = vy = 0.0f;
        const float vy2 = invert ? -vy : vy;
        if (!freeLook)
            DirectTurn(*this, vx * (mx * 0.008f + 0.0005f) * k, vy2 * (my * 0.006f + 0.0005f) * k);
        else
            DirectTurn(*this, vx * (mx * 0.01f + 0.0005f) * k, vy2 * (my * 0.0075f + 0.0005f) * k);
        break;
    }
    default: {
        const CVec2 drag = WidgetVector(175, touched);
        if (!freeLook) {
            if (touched) {
                const float vx = drag.x * -0.5f;
                const float vy = drag.y * -0.5f;
                DirectTurn(*this, vx * 0.0025f * k, (invert ? -vy : vy) * 0.0015f * k);
            } else {
                // Without a drag, zero rates let a speed left over from the controller fade out
                // instead of cutting it off.
                SmoothTurn(*this, 0.0f, 0.0f, 0.0f, 0.0f);
            }
        } else {
            const float vx = touched ? drag.x : 0.0f;
            const float vy = touched ? drag.y : 0.0f;
            DirectTurn(*this, step * k * vx * -0.001f, step * k * vy * (invert ? 0.0007f : -0.0007f));
        }
        break;
    }
    }
    heading = WrapClosed(heading);
}

namespace {

// The wheel code bound to an action in the pad's mouse slot (0 when none).
int32_t WheelBinding(int32_t action) { return CActionBindings::GetMouseCode(action); }

// One limit of a mounted view: past three quarters of the limit the angle is pulled back by 5 % of the excess per
// step, and it never passes the limit. Answers the signed excess (0 inside three quarters).
float PullTowardsBase(float& angle, float base, float limit)
{
    const float step = CFrameClock::timeStep;
    // The difference is not wrapped, so base must lie on the same turn as angle: 3.1 against -3.1
    // would count as 6.2 although the directions almost meet. The heading caller passes its base
    // through Near for this reason.
    const float d = base - angle;
    if (std::fabs(d) <= 0.75f * limit)
        return 0.0f;
    const float e = d > 0.0f ? d - 0.75f * limit : d + 0.75f * limit;
    const float pull = 0.05f * step * std::fabs(e);
    // Takes the larger correction. With a limit of 1 and a step of 1, a difference of 0.8 has an
    // excess of 0.05 and moves the angle by 0.0025. A difference of 1.5 has an excess of 0.75,
    // more than the quarter left up to the limit, so the angle moves by 0.5 and lands on the
    // limit.
    const float m = std::fabs(e) > 0.25f * limit + pull ? std::fabs(e) - 0.25f * limit : pull;
    angle += e > 0.0f ? m : -m;
    return e;
}

} // namespace

void CCameraView::ProcessWeaponFirstPerson(const CVec3&)
{
    if (!IsPed(targetEntity))
        return;
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    CWorldEntity* mount = ped->attachedTo;
    // An attachment alone is not enough: a ped that is not of player type is handled as if on
    // foot.
    const bool mounted = ped->IsPlayerType() && mount != nullptr;
    const float step = CFrameClock::timeStep;
    const uint32_t now = CFrameClock::gameTimeMs;
    const bool ducking = ped->HasPedFlag(PED_FLAG_CROUCHING);

    // 2. First frame.
    if (resetPending) {
        // With device kind 2, no target and no mount, heading and pitch carry over from the
        // previous view, so switching views does not swing the aim. Otherwise the view starts
        // level; on foot its heading is the ped's less a quarter turn.
        if (CInputDevices::GetActiveDeviceKind() != 2 || ped->target || mounted) {
            heading = mounted ? scriptAimHeading : ped->heading - kPi / 2.0f;
            pitch = 0.0f;
        }
        resetPending = false;
        weaponViewNearBlocked = false;
        // Forces the near-wall test on the first frame, as there is no earlier answer to rely on.
        periodicTick = true;
        fovSpeed = 0.0f;
        // The zoom target starts at the current value, so no easing begins until the player zooms.
        weaponZoomTargetFov = fov;
        headingSpeed = pitchSpeed = 0.0f;
    }

    // 3. Field of view.
    if (mode == 34 || mode == 45) {
        fov = 70.0f;
    } else {
        CControlPad* pad = PadOf(ped);
        const int32_t d = CControlPad::mouseCurrent.wheel;
        const bool wheel = d != 0;
        // The factor grows with the size of the wheel movement: a value of 100 gives 1.07. Zooming
        // out multiplies by it and zooming in divides, so equal movements cancel out.
        const float wheelFactor = (static_cast<float>(std::abs(d)) * 7.0f + 10000.0f) / 10000.0f;
        const int32_t out = WheelBinding(CActionBindings::PED_SNIPER_ZOOM_OUT);
        const int32_t in = WheelBinding(CActionBindings::PED_SNIPER_ZOOM_IN);
        if ((out == kWheelForward && d > 0) || (out == kWheelBackward && d < 0))
            weaponZoomTargetFov *= wheelFactor;
        else if ((in == kWheelForward && d > 0) || (in == kWheelBackward && d < 0))
            weaponZoomTargetFov /= wheelFactor;
        const float buttonFactor = (255.0f * step + 10000.0f) / 10000.0f;
        // Buttons count while the wheel is still. They change fov directly and take the target
        // along, otherwise the easing below would pull the zoom back.
        if (!wheel && pad && pad->IsZoomOutPressed()) {
            fov = fov * buttonFactor;
            fovSpeed = 0.0f;
            weaponZoomTargetFov = fov;
        } else if (!wheel && pad && pad->IsZoomInPressed()) {
            fov = fov / (255.0f * step + 10000.0f) * 10000.0f;
            fovSpeed = 0.0f;
            weaponZoomTargetFov = fov;
        } else if (std::fabs(weaponZoomTargetFov - fov) > 0.5f) {
            // Aims for a speed of half the remaining gap and closes a quarter of the speed
            // difference per step. From 70 towards 50 with a step of 1, wanted is -10, the speed
            // becomes -2.5 and fov 67.5. The cap matters for steps above 4, where the speed would
            // overshoot wanted.
            const float wanted = (weaponZoomTargetFov - fov) * 0.5f;
            fovSpeed += step * 0.25f * (wanted - fovSpeed);
            if ((wanted > 0.0f && fovSpeed > wanted) || (wanted < 0.0f && fovSpeed < wanted))
                fovSpeed = wanted;
            fov += std::fmin(step, 10.0f) * fovSpeed;
        } else {
            fovSpeed = 0.0f;
        }
        // Mode 7 zooms in as far as 12, the other zooming modes as far as 3.
        fov = std::fmax(std::fmin(fov, 70.0f), mode == 7 ? 12.0f : 3.0f);
        CGameCamera::SetColourFilter(180, 255, 180, 120, 1);
    }

    // 4. The script's aim turn.
    if (mounted)
        ApplyScriptAimTurn(heading);

    // 5. Input and the aim kick.
    ApplyFirstPersonInput(ped, false, mounted);
    // A start time of 0 means no kick is running. The cosine has a period of 800 ms, so it pushes
    // one way, swings back from 200 ms and is at zero again at 600 ms, where the kick ends without
    // a jump.
    if (kickStartTime != 0) {
        const float c = 0.1f * std::cos(2.0f * kPi * static_cast<float>(now - kickStartTime) / 800.0f);
        heading += kickHeading * c;
        pitch += kickPitch * c;
        const float decay = std::pow(0.95f, step);
        kickHeading *= decay;
        kickPitch *= decay;
        if (now > kickStartTime + 600)
            kickStartTime = 0;
    }

    CVec3 eye;
    if (!mounted) {
        // 6. On foot.
        pitch = std::clamp(pitch, -1.4922565f, 1.0471976f);
        ped->SyncRenderFrame();
        ped->BoneWorldPosition(eye, 5, true);
        eye.z += 0.1f;
        // The axes are flattened to the ground plane, so the body's tilt cannot move the eye up or
        // down when it is drawn back.
        const CPlacementMatrix& m = ped->GetFullMatrix();
        const CVec3 forward(m.forward.x, m.forward.y, 0.0f);
        const CVec3 right(m.right.x, m.right.y, 0.0f);
        if (ducking)
            eye -= forward * 0.5f + right * 0.18f;
        else
            eye -= forward * 0.3f;
    } else {
        // 7. Mounted.
        const CPlacementMatrix& mm = mount->GetFullMatrix();
        const float h = std::atan2(-mm.forward.x, mm.forward.y);
        const CVec3& r = mm.right;
        const CVec3& f = mm.forward;
        float baseHeading, sine;
        // Chooses which side of the mount the seat faces: 0 forward, 1 left, 2 back, 3 right. View
        // heading runs a quarter turn behind ped heading, hence h - pi/2 for forward. The sine is
        // the height of that same direction, so on a tilted mount the resting pitch follows the
        // slope; on a level one it is 0.
        switch (ped->mountDirection & 3) {
        case 0: baseHeading = h - kPi / 2.0f; sine = f.z; break;
        case 1: baseHeading = h; sine = -r.z; break;
        case 2: baseHeading = h + kPi / 2.0f; sine = -f.z; break;
        default: baseHeading = h - kPi; sine = r.z; break;
        }
        // Rounding can leave a matrix component slightly beyond 1, for which asin would answer
        // NaN; the clamp prevents that.
        const float basePitch = std::asin(std::clamp(sine, -1.0f, 1.0f));
        ped->UpdateMountPosition();
        ped->SyncRenderFrame();
        ped->BoneWorldPosition(eye, 5, true);
        const CVehicleEntity* vehicle = IsVehicle(mount) ? static_cast<const CVehicleEntity*>(mount) : nullptr;
        float up, down, lift, pull;
        if (vehicle && vehicle->physicsClass == 9) {
            // For this class the mount gives one pitch limit for both directions, and the eye
            // stays exactly at the bone.
            up = down = ped->mountExtra;
            lift = pull = 0.0f;
        } else {
            up = 1.0471976f;
            down = 1.4922565f;
            lift = 0.1f;
            pull = ducking ? 0.8f : 0.3f;
        }
        const CPlacementMatrix& pm = ped->GetFullMatrix();
        eye += pm.up * lift;
        eye -= pm.forward * pull;

        const float e = PullTowardsBase(heading, Near(baseHeading, heading), ped->mountArc);
        // Aiming near the edge of the arc also moves the helicopter's wantedHeading: with a step
        // of 1, an excess of 0.2 changes it by -0.02. Values of 0 or below are left alone.
        if (e != 0.0f && vehicle && vehicle->vehicleKind == 3) {
            CHelicopterEntity* heli = static_cast<CHelicopterEntity*>(mount);
            if (heli->wantedHeading > 0.0f)
                heli->wantedHeading += step * -0.1f * e;
        }
        // The limit depends on the side of the base the pitch is on, as looking up and looking
        // down have different ranges.
        PullTowardsBase(pitch, basePitch, pitch > basePitch ? up : down);
    }

    // 8.-10. Direction and the near-wall test.
    pitch = std::clamp(pitch, -1.2f, 1.2f);
    // The pitch has just been cut to 1.2 either way, which is tighter than the lower limit on
    // foot; there the final range is -1.2 to 1.0471976.
    front = FrontOf(heading, pitch);
    const CVec3 testStart = eye + front * 3.0f;
    const CVec3 pushed = eye + front * 0.4f;
    // The line tests run on a periodic tick and stop at the first blocked line. The angles used
    // are 35 degrees to either side and 20 degrees off the pitch.
    if (periodicTick) {
        const float b = pitch - 0.34906587f;
        const auto side = [&](float a) {
            return pushed + CVec3(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)) * 3.0f;
        };
        const bool clear =
            CWorldGrid::IsLineClear(testStart, pushed, true, true, false, true, false) &&
            CWorldGrid::IsLineClear(side(heading + 0.6108653f), pushed, true, true, false, true, false) &&
            CWorldGrid::IsLineClear(side(heading - 0.6108653f), pushed, true, true, false, true, false);
        // Kept between ticks, because the near clip is chosen from it on the frames without a
        // test. A blocked view uses 0.3. A clear one in mode 46 moves the plane out with the zoom:
        // a field of view of 5 gives 0.3 * 2.5 = 0.75, while 15 or more gives 0.3.
        weaponViewNearBlocked = !clear;
        if (!clear)
            SetNearClip(0.3f);
    }
    // 11. Without a tick the last answer stands.
    if (weaponViewNearBlocked)
        SetNearClip(0.3f);
    else if (mode == 46)
        SetNearClip(0.3f * (1.0f + 0.15f * (15.0f - std::fmin(fov, 15.0f))));

    // 12. Placement.
    source = eye;
    RebuildUp();
    // Comes after the kick and the limits, so the ped faces the direction finally shown.
    FaceView(ped, front);
}

// Free look from the head, with the field of view fixed at 70. With lockOn set it also runs the
// vehicle lock-on, which reads source and front and therefore has to follow their update.
void CCameraView::ProcessFirstPersonLook(bool lockOn)
{
    if (!IsPed(targetEntity)) {
        SetNearClip(0.15f);
        return;
    }
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    fov = 70.0f;
    if (resetPending) {
        if (!(CInputDevices::GetActiveDeviceKind() == 2 && !ped->target)) {
            heading = ped->heading - kPi / 2.0f;
            pitch = 0.0f;
        }
        resetPending = false;
        periodicTick = true;
    }
    ped->SyncRenderFrame();
    CVec3 eye;
    ped->BoneWorldPosition(eye, 5, true);
    eye.z += 0.1f;
    source = eye;

    ApplyFirstPersonInput(ped, true, false);
    // The range is 89.5 degrees down to 60 up. Stopping short of straight down keeps a horizontal
    // part in front, from which FaceView takes the ped's heading.
    pitch = std::clamp(pitch, -1.5620697f, 1.0471976f);
    front = FrontOf(heading, pitch);
    RebuildUp();
    FaceView(ped, front);

    // UpdateVehicleLockOn uses the player data without a check of its own, so this test is its
    // precondition.
    if (lockOn && ped->playerData)
        UpdateVehicleLockOn(ped);
    SetNearClip(0.15f);
}

// The heat-seeking launcher's lock-on, kept in the player data: the scope timer is the lock-on start, the second word
// after it the line-of-sight answer in bit 0 with the time of its test above it.
void CCameraView::UpdateVehicleLockOn(CPedEntity* ped)
{
    CPlayerData* data = ped->playerData;
    const uint32_t now = CFrameClock::gameTimeMs;
    // A timer of 0 means not yet started; without this the lock age would be counted from the
    // start of the game clock.
    if (data->scopeTimer == 0)
        data->scopeTimer = static_cast<int32_t>(now);
    CVehicleEntity* locked = data->LockOnVehicle();

    CVehicleEntity* candidate = CWeaponInstance::FindHeatSeekTarget(ped, false, locked, source, front, 1.2f);
    bool visible = false;
    if (candidate) {
        // The trace runs between the two entities' own positions, so their collision is switched
        // off to keep them from blocking it. The saved bits are put back with OR, so an entity
        // whose collision was already off stays that way.
        const uint32_t pedFlags = ped->m_flags & ENTITY_FLAG_USES_COLLISION;
        const uint32_t candidateFlags = candidate->m_flags & ENTITY_FLAG_USES_COLLISION;
        ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        candidate->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        visible = CWorldGrid::IsLineClear(ped->GetPosition(), candidate->GetPosition(), true, true, false, true, false);
        ped->m_flags |= pedFlags;
        candidate->m_flags |= candidateFlags;
        // The time is shifted up one bit to make room for the answer: 1000 ms with a clear line is
        // stored as 2001.
        data->scopeWords[1] = static_cast<int32_t>((now << 1) | (visible ? 1u : 0u));
    }

    uint32_t age = 0;
    // The lock ages while the same vehicle stays in view. A new candidate or a blocked line
    // restarts the timer, so time gathered on one vehicle does not count for another.
    if (visible) {
        if (candidate != locked)
            data->scopeTimer = static_cast<int32_t>(now);
        CLockOnReticles::SetReticle(0, 255, 255, 255, 100, 1, candidate->GetPosition(), 1.3f);
        age = now - static_cast<uint32_t>(data->scopeTimer);
    } else {
        data->scopeTimer = static_cast<int32_t>(now);
    }
    CLockOnReticles::Reticle& reticle = CLockOnReticles::reticles[0];
    reticle.r = 255;
    // The lock completes after 1500 ms: at 1500 the reticle is still white with level 0, at 1501
    // it turns red with level 1. These writes must follow SetReticle, which passes plain white.
    reticle.g = reticle.b = age < 1501 ? 255 : 0;
    reticle.lockLevel = age > 1500 ? 1.0f : 0.0f;
    reticle.expiry = 0;

    // Stored for the next frame's comparison with the candidate. Clearing it when the line is
    // blocked makes the same vehicle count as new when it reappears.
    data->SetLockOnVehicle(visible ? candidate : nullptr);
}

void CCameraView::ProcessHeadView(float)
{
    // Mode 39 keeps its field of view from frame to frame, because its zoom builds on the last
    // value.
    if (mode != 39)
        fov = 70.0f;
    // Returns with resetPending still set, so the first-frame setup waits until there is something
    // to draw.
    if (!targetEntity || !targetEntity->m_renderObject)
        return;
    if (!IsPed(targetEntity)) {
        resetPending = false;
        SetNearClip(0.05f);
        return;
    }
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    const float step = CFrameClock::timeStep;
    const float k = fov / 80.0f;

    // 3. The head point in the skeleton's space; the head is scaled away so it is not drawn around the eye.
    CVec3 p(0.0f, 0.0f, 0.0f);
    SgAnimHierarchy* hierarchy =
        ped->GetClump() ? GetClumpSkinHierarchy(ped->GetClump()) : nullptr;
    // Without a hierarchy or a matching node the index is -1 and p stays at the origin; the view
    // still works, just without following head movement.
    const int32_t index = hierarchy ? SgAnimHierarchyGetNodeIndex(hierarchy, 5) : -1;
    if (index >= 0 && SgAnimHierarchyGetMatrices(hierarchy)) {
        SgMatrix& m = SgAnimHierarchyGetMatrices(hierarchy)[index];
        const float values[] = {m.right.x, m.right.y, m.right.z, m.up.x, m.up.y, m.up.z,
                                m.at.x,    m.at.y,    m.at.z,    m.pos.x, m.pos.y, m.pos.z};
        // A non-finite or huge element would spread through the head point into the camera
        // position, so such a matrix is replaced by the identity first.
        bool broken = false;
        for (float v : values)
            broken = broken || !std::isfinite(v) || std::fabs(v) > 100000.0f;
        if (broken)
            SgMatrixSetIdentity(&m);
        const SgV3d head{0.06f, 0.05f, 0.0f};
        SgV3d out{};
        // The point has to be taken before the matrix is scaled to zero, or its offset from the
        // bone would collapse.
        SgVectorTransformPoint(&out, &head, &m);
        p = CVec3(out.x, out.y, out.z);
        const SgV3d zero{0.0f, 0.0f, 0.0f};
        SgMatrixScale(&m, &zero, SG_COMBINE_PRE);
    }

    if (resetPending) {
        // Heading is a quarter turn ahead of the ped's here, since front below is (cos, sin): ped
        // heading 0 gives pi/2 and so a front along +y.
        heading = ped->heading + kPi / 2.0f;
        pitch = 0.0f;
        periodicTick = true;
        // Records the starting head point, which makes the measured movement 0 on the first frame.
        headViewStartOffset[0] = p.x;
        headViewStartOffset[1] = p.y;
    }

    // 5. The eye, pushed forward by the head's movement since the view began.
    const float moved = std::hypot(p.x - headViewStartOffset[0], p.y - headViewStartOffset[1]);
    const CPlacementMatrix& pm = ped->GetFullMatrix();
    const CVec3 f = Unit(CVec3(pm.forward.x, pm.forward.y, 0.0f));
    // The movement is a distance without a sign, so the eye goes forward whichever way the head
    // shifts: 0.1 units of shift gives 0.123 forward.
    source = ped->GetPosition() + f * (1.23f * moved) + CVec3(0.0f, 0.0f, 0.59f);
    ped->UpdateSkeleton();

    // 6. Input.
    const float mouseX = CControlPad::mouseCurrent.deltaX;
    const float mouseY = CControlPad::mouseCurrent.deltaY;
    CControlPad* pad = PadOf(ped);
    // Mouse movement takes precedence over the stick for the frame. It is not scaled by the time
    // step, while the stick, a held rate, is.
    if (mouseX != 0.0f || mouseY != 0.0f) {
        heading += mouseX * -0.0075f * k;
        pitch += mouseY * 0.006f * k;
    } else if (pad) {
        const float sx = static_cast<float>(pad->GetCameraStickX()) / 100.0f;
        const float sy = static_cast<float>(pad->GetCameraStickY()) / 150.0f;
        // Squaring drops the sign, which is put back when the turn is added. Half deflection turns
        // at a quarter of the full rate.
        const float th = step * k * 0.0571429f * sx * sx;
        const float tp = step * k * 0.0714286f * sy * sy;
        heading += sx > 0.0f ? -th : th;
        pitch += sy < 0.0f ? -tp : tp;
    }
    heading = WrapClosed(heading);
    pitch = std::clamp(pitch, -1.5620697f, 1.0471976f);

    // 8. A mounted player is held within the mount's arc.
    if (ped->IsPlayerType() && ped->attachedTo) {
        const CPlacementMatrix& mm = ped->attachedTo->GetFullMatrix();
        // Indexed by mountDirection: forward, left, back, right. The values lie half a turn from
        // the weapon view's base headings because this view measures heading the other way round.
        static const float kSide[4] = {kPi / 2.0f, kPi, -kPi / 2.0f, 0.0f};
        const float base = std::atan2(-mm.forward.x, mm.forward.y) + kSide[ped->mountDirection & 3];
        const float limit = ped->mountArc;
        // The offset is wrapped before clamping so that headings on both sides of the pi seam
        // compare as neighbours. This is a hard stop, without the gradual pull of the weapon view.
        // mountArc must not be negative, since std::clamp needs its lower bound first.
        heading = base + std::clamp(WrapClosed(heading - base), -limit, limit);
    }

    // 9. Direction (the head view's own convention) and the pushed eye.
    front = Unit(CVec3(std::cos(heading) * std::cos(pitch), std::sin(heading) * std::cos(pitch), std::sin(pitch)));
    source += front * 0.4f;
    RebuildUp();
    // The ped's heading is changed first and then applied, so the body turns with the view in the
    // same frame.
    FaceView(ped, front);
    ped->ApplyHeading();
    ped->SyncRenderFrame();

    // 10. Zoom buttons in mode 39.
    if (mode == 39) {
        // Zooming comes after the input, so the new field of view affects the turn rate from the
        // next frame on. One step of 1 changes it by about 2.55 percent.
        if (pad && pad->IsZoomOutPressed())
            fov = fov * (255.0f * step + 10000.0f) / 10000.0f;
        else if (pad && pad->IsZoomInPressed())
            fov = fov / (255.0f * step + 10000.0f) * 10000.0f;
        CGameCamera::SetColourFilter(180, 255, 180, 120, 1);
        fov = std::fmax(std::fmin(fov, 70.0f), 12.0f);
    }

    // Cleared at the end, once the starting heading and head offset have been taken.
    resetPending = false;
    SetNearClip(0.05f);
}
