/*
 * Steps the camera for two players sharing one screen: a joint follow view, a gunner's view that
 * also moves the crosshair and fires, a view swinging between two vehicles, and a fixed overhead
 * view. A step reads the player records and the frame's time step, then writes the view's source,
 * front, target and field of view. Heading, turn speed, crosshair, swing and zoom carry over from
 * one call to the next, so the result depends on the previous frame as well as on the players. The
 * input slot is global and is borrowed while a pad other than player 0's is read, so it has to be
 * handed back.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {

// Mode 48.
constexpr float kSharedPitch = -0.5235988f;
constexpr float kSharedFov = 70.0f;
constexpr float kHeadingEase = 0.2f;
constexpr float kHeadingStepLimit = 0.1f;
constexpr float kProbeStep = 0.15f;
// The current heading plus ten steps of 0.15 to either side, so the search reaches 1.5 radians
// each way.
constexpr int32_t kProbeCount = 21;
constexpr float kMotionGain = 0.1f;
constexpr float kMotionTurnLimit = 0.02f;
// Squared together with the stick value: a combined input of 128 at a field of view of 70 gives
// 128 * 128 * 0.000049 * 0.875 * 0.0714 = 0.05 radians per unit of time.
constexpr float kStickFactor = 0.007f;
constexpr float kStickScale = 0.0714286f;
constexpr float kTurnSpeedLimit = 0.1f;
constexpr float kTurnSmoothingBase = 0.8f;
constexpr float kDeadBand = 0.01f;
constexpr uint32_t kTurnWaitMs = 1000;
constexpr uint32_t kLostPullInMs = 500;
constexpr uint32_t kWarningIntervalMs = 60000;
constexpr int32_t kMostWarnings = 6;
const char* const kLostViewHelp = "WRN2_2P";

// Mode 49.
constexpr float kGunnerSpeedThreshold = 0.4f;
constexpr float kGunnerFov = 70.0f;
constexpr float kGunnerMaxFov = 100.0f;
constexpr float kGunnerFovDecayBase = 0.98f;
constexpr float kAimInputScale = 0.000036f;
constexpr float kAimInputX = 0.0714286f;
constexpr float kAimInputY = 0.0428571f;
constexpr float kAimLimit = 0.9f;
// The stick values are whole numbers, so this limit and kRestInputLimit both mean a stick reading
// exactly zero.
constexpr float kLockInputLimit = 0.1f;
constexpr float kLockEaseBase = 0.85f;
constexpr float kLockStepLimit = 0.01f;
constexpr float kRestInputLimit = 1.0f;
constexpr float kRestX = 0.0f;
constexpr float kRestY = -0.4f;
constexpr float kRestSpeed = 0.002f;
constexpr float kHeightFactor = 1.3f;
constexpr float kHeightOffset = 0.4f;
constexpr float kUpAxisFactor = 0.6f;
constexpr float kPitchBase = -0.34906587f;
constexpr float kPitchSmoothingBase = 0.96f;
constexpr float kPitchLow = -1.0471976f;
constexpr float kPitchHigh = 0.5235988f;
constexpr float kPitchHighHelicopter = 0.1745329f;
constexpr float kLeastHorizontal = 0.002f;
constexpr float kShotFrequency = 100.0f;
constexpr int32_t kShotSideMode = 8;
constexpr float kShotGiveUp = 100.0f;
constexpr float kRecoilFloor = 0.03f;
constexpr int32_t kHelicopterKind = 3;
constexpr int32_t kPlaneKind = 4;
constexpr int32_t kRemoteStatus = 8;

// Mode 50.
constexpr float kTwoVehicleFov = 80.0f;
constexpr float kStationBack = 6.0f;
constexpr float kSideDip = -0.1f;
constexpr float kSideReach = 0.75f;
constexpr float kSideChangeSpeed = -0.13f;
constexpr float kSwingRate = 0.04f;

// Mode 54.
constexpr float kOverheadFov = 80.0f;
constexpr float kZoomRate = 0.005f;
constexpr float kOverheadSpan = 10.0f;
constexpr float kOverheadLeast = 30.0f;
// Sine and cosine of 0.4 radians. They form a unit vector, which keeps the overhead camera exactly
// the zoomed distance from the players' middle.
constexpr float kOverheadAcross = 0.38941833f;
constexpr float kOverheadDown = 0.921061f;

uint32_t TwoPlayerViewsNow() { return CFrameClock::gameTimeMs; }

// Up at right angles to the front with no roll.
CVec3 LevelUp(const CVec3& front)
{
    // The front must not be vertical, as the cross product with the world's up axis is then zero.
    // A front of (0, 1, 0) gives (-1, 0, 0) here and (0, 0, 1) as the result.
    const CVec3 right = Unit(CVec3::Cross(CVec3(0.0f, 0.0f, 1.0f), front));
    return Unit(CVec3::Cross(front, right));
}

// Null stands for no ped, a ped on foot or no vehicle set; callers test the result instead of
// asking the ped first.
CVehicleEntity* SeatedVehicle(const CPedEntity* ped) { return ped && ped->IsInVehicle() ? ped->vehicle : nullptr; }

float TopOf(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->box.max.z : 0.0f;
}

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The probe heading moved a step in the turn's direction, when the turn is beyond the dead band.
float ProbeAfterTurn(float probe, float turn)
{
    // The probe moves a whole step however small the turn: a turn of 0.02 tests a heading 0.15
    // further on, so a player about to slip out of view is noticed early.
    if (turn > kDeadBand)
        return probe + kProbeStep;
    if (turn < -kDeadBand)
        return probe - kProbeStep;
    return probe;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Mode 48

void CCameraView::ProcessTwoPlayerView()
{
    // Settings 0 and 1 follow that player alone; other values give the shared view below.
    const int32_t setting = CTwoPlayerGame::twoPlayerViewSetting;
    CPedEntity* first = CPlayerRecord::Get(0).ped;
    if (setting == 0 || setting == 1) {
        CPedEntity* followed = CPlayerRecord::Get(setting).ped;
        if (CVehicleEntity* vehicle = SeatedVehicle(followed)) {
            CGameCamera::SetEntity(targetEntity, vehicle);
            ProcessFollowVehicle(vehicle->GetPosition(), false);
        } else if (followed) {
            CGameCamera::SetEntity(targetEntity, followed);
            ProcessFollowPed(followed->GetPosition(), false);
        }
        // The target entity is switched for the follow call alone and goes back to player 0's ped,
        // whichever player was followed.
        CGameCamera::SetEntity(targetEntity, first);
        resetPending = false;
        return;
    }

    const float t = CFrameClock::timeStep;
    const uint32_t now = TwoPlayerViewsNow();
    pitch = kSharedPitch;
    pitchSpeed = 0.0f;

    // Probe headings either side of the current one, nearest first, for one that sees both players.
    CVec3 trialSource, trialDirection;
    float c = heading;
    bool centred = false;
    bool lost = true;
    for (int32_t i = 0; i < kProbeCount; ++i) {
        // Offsets run 0, +0.15, -0.15, +0.30, -0.30 and so on. The first heading that shows both
        // players ends the search, so the smallest change wins.
        const float k = static_cast<float>((i + 1) / 2) * kProbeStep;
        const float trial = i % 2 == 1 ? heading + k : heading - k;
        TwoPlayerPlacement(trialSource, trialDirection, target, trial);
        if (CGameCamera::TwoPlayerBothVisible(trialSource)) {
            c = trial;
            lost = false;
            bothSeenTime = now;
            // Following and stick turns need the current heading itself to show both players. A
            // hit further out restarts the hold time instead, so the correction is not fought by
            // other turns.
            if (i == 0)
                centred = true;
            else
                turnHoldTime = now;
            break;
        }
    }
    if (lost) {
        // With no good heading the camera stays where it points. bothSeenTime is left alone, so
        // its age measures how long a player has been out of sight.
        c = heading;
        turnHoldTime = now;
    }

    // A reset jumps straight to the found heading, which also leaves the easing below nothing to
    // do.
    if (resetPending)
        heading = c;
    // Takes a fifth of the gap, at most 0.1: a gap of 0.30 gives 0.06, a gap of 0.75 is cut from
    // 0.15 to 0.1.
    float d = heading + std::clamp((Near(c, heading) - heading) * kHeadingEase, -kHeadingStepLimit, kHeadingStepLimit);

    // A turn that would lose a player is refused: it stops the smoothed turn its way and holds turning a while.
    auto refuseLosingTurn = [&](float& turn) {
        // Tests c, which is captured by reference, so the caller must move c with ProbeAfterTurn
        // first.
        TwoPlayerPlacement(trialSource, trialDirection, target, c);
        if (CGameCamera::TwoPlayerBothVisible(trialSource))
            return;
        // Speed in the other direction is kept, since it leads away from the heading that loses a
        // player.
        if (Sign(headingSpeed) == Sign(turn))
            headingSpeed = 0.0f;
        // This also shuts the look-input block later in the same call when the motion turn is
        // refused.
        turnHoldTime = now;
        turn = 0.0f;
    };

    // Follow the players' common motion.
    float g = 0.0f;
    if (centred && now >= turnHoldTime + kTurnWaitMs) {
        // The velocities are added, so players moving apart at equal speed cancel out and cause no
        // turn.
        const CVec3 v = *CPlayerRecord::GetVelocity(0) + *CPlayerRecord::GetVelocity(1);
        const float speedSquared = v.x * v.x + v.y * v.y + v.z * v.z;
        if (speedSquared > 0.01f) {
            // The camera's heading lies a quarter turn below the direction's own angle: motion
            // along +Y has angle 0 and gives -pi/2. The gunner's view uses the same convention.
            const float a = Near(std::atan2(-v.x, v.y) - kPi * 0.5f, d);
            const float gain = std::min(kMotionGain * t * std::sqrt(speedSquared), 1.0f);
            g = std::clamp(gain * (a - d), -kMotionTurnLimit * t, kMotionTurnLimit * t);
            c = ProbeAfterTurn(c, g);
            if (std::fabs(g) > kDeadBand)
                refuseLosingTurn(g);
        }
    }
    d = Near(d + g, heading);
    // Turns the step for this frame into a rate, because the smoothed speed is multiplied by the
    // time step again below. The floor of 1 keeps short frames from inflating it.
    float s = (d - heading) / std::max(t, 1.0f);

    // Turn by both players' look input.
    if (centred && now >= turnHoldTime + kTurnWaitMs) {
        CPedEntity* second = CPlayerRecord::Get(1).ped;
        const float u = first ? CControlPad::ForPlayer(0)->GetAimLookX(first, nullptr) : 0.0f;
        float w = 0.0f;
        if (second) {
            // The second player's look input is read with the input slot set to 1; it must return
            // to 0 before anything else reads input.
            CInputDevices::currentSlot = 1;
            w = CControlPad::ForPlayer(1)->GetAimLookX(second, nullptr);
            CInputDevices::currentSlot = 0;
        }
        // Both players' inputs add up or cancel, and the clamp keeps two sticks from turning
        // faster than one full one. Multiplying by the absolute value squares the input but keeps
        // its sign.
        const float x = std::clamp(-w - u, -128.0f, 128.0f);
        float b = x * std::fabs(x) * kStickFactor * kStickFactor * (fov / 80.0f) * kStickScale;
        c = ProbeAfterTurn(c, b);
        if (std::fabs(b) > kDeadBand)
            refuseLosingTurn(b);
        // Already a rate, so unlike the motion turn it is not divided by the time step.
        s += b;
    }

    s = std::clamp(s, -kTurnSpeedLimit, kTurnSpeedLimit);
    // Raising the base to the time step keeps the smoothing even across frame rates: 0.8 of the
    // old speed remains after a step of 1, 0.64 after a step of 2.
    const float r = std::pow(kTurnSmoothingBase, t);
    headingSpeed = r * headingSpeed + (1.0f - r) * s;
    heading += headingSpeed * t;
    // The probes wrote to the trial vectors; source and front are set here, from the final
    // heading.
    TwoPlayerPlacement(source, front, target, heading);

    // Lost sight of a player for a while: pull in before the first building and warn now and then.
    if (lost && now - bothSeenTime > kLostPullInMs) {
        CGameCamera::cameraCollisionIndex = 5;
        CCollisionContact hit{};
        CWorldEntity* hitEntity = nullptr;
        if (CWorldGrid::TraceLine(target, source, hit, hitEntity, true, false, false, false, false))
            source = hit.point;
        // The time and count live in CTwoPlayerGame, outside the view, and allow six warnings at
        // least a minute apart.
        if (now > CTwoPlayerGame::twoPlayerWarningTime && CTwoPlayerGame::twoPlayerWarningCount < kMostWarnings) {
            CHudDisplay::ShowHelp(kLostViewHelp, CTextTable::Lookup(kLostViewHelp));
            CTwoPlayerGame::twoPlayerWarningTime = now + kWarningIntervalMs;
            ++CTwoPlayerGame::twoPlayerWarningCount;
        }
    }

    up = LevelUp(front);
    fov = kSharedFov;
    resetPending = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 49

int32_t CCameraView::GunnerFiringSide(const CVec3& from, const CVec3& aimPoint, float vehicleHeading)
{
    // The added eighth turn centres the quarters on the vehicle's axes: ahead gives 0, left 1,
    // behind 2 and right 3. A point to the right has angle -pi/2, becomes -pi/4, wraps to 7pi/4
    // and yields 3.
    float a = WrapClosed(std::atan2(-(aimPoint.x - from.x), aimPoint.y - from.y) - vehicleHeading) + kPi * 0.25f;
    if (a < 0.0f)
        a += 2.0f * kPi;
    return std::clamp(static_cast<int32_t>(a / (kPi * 0.5f)), 0, 3);
}

void CCameraView::ProcessGunnerView()
{
    if (!IsVehicle(targetEntity))
        return;
    CVehicleEntity* V = static_cast<CVehicleEntity*>(targetEntity);
    const float t = CFrameClock::timeStep;
    const float H = V->GetHeading();
    CVec3 T = V->GetPosition();

    // The gunner is the player who does not drive; its pad serves the camera meanwhile.
    CPedEntity* first = CPlayerRecord::Get(0).ped;
    // Player 1 is the gunner when player 0 drives; in any other case it is player 0.
    const int32_t gunner = first && V->driver == first ? 1 : 0;
    CPedEntity* gunnerPed = CPlayerRecord::Get(gunner).ped;
    CControlPad* pad = CControlPad::ForPlayer(gunner);
    // The slot and the camera's pad stay switched until the end of the method. A return added in
    // between would have to restore both.
    CInputDevices::currentSlot = gunner;
    CGameCamera::pad = pad;

    // Widen with forward speed, easing back to 70.
    if (V->vehicleKind == 0 || V->vehicleKind == 9) {
        const float s = CVec3::Dot(V->moveSpeed, V->GetFullMatrix().forward);
        // Growth and decay balance at 49 times the gain per unit step: a forward speed of 0.9 adds
        // 0.5 a step and settles near 94.5.
        if (s > kGunnerSpeedThreshold)
            fov += (s - kGunnerSpeedThreshold) * t;
    }
    if (fov > kGunnerFov)
        fov = (fov - kGunnerFov) * std::pow(kGunnerFovDecayBase, t) + kGunnerFov;
    fov = std::clamp(fov, kGunnerFov, kGunnerMaxFov);

    // Crosshair input.
    int32_t stickX = 0, stickY = 0;
    pad->GetLeftStick(&stickX, &stickY);
    const float vx = static_cast<float>(stickX);
    const float vy = static_cast<float>(stickY);
    const float inputScale = kAimInputScale * (fov / 80.0f) * t;
    // The crosshair is in screen units with the centre at 0 and y growing downwards. A stick value
    // of 128 at a field of view of 70 moves x by about 0.037 per unit of time.
    gunnerAimX += vx * std::fabs(vx) * inputScale * kAimInputX;
    gunnerAimY += vy * std::fabs(vy) * inputScale * kAimInputY;

    // Soft lock onto what lies under the crosshair while the stick is still.
    CWorldEntity* locked = nullptr;
    if (gunnerPed) {
        const CWeaponData& weapon = CWeaponData::Get(gunnerPed->CurrentWeaponType(), gunnerPed->CurrentWeaponSkill());
        const CVec3 at = gunnerPed->GetPosition();
        float p = 0.0f, q = 0.0f;
        CWorldEntity* found = CLockOnReticles::FindTargetNearScreenPoint(&p, &q, gunnerAimX, gunnerAimY,
                                                                         weapon.weaponRange * 2.0f, at.x, at.y, at.z);
        if (found && std::fabs(vx) <= kLockInputLimit && std::fabs(vy) <= kLockInputLimit)
            locked = found;
        const CWeaponInstance& slot = gunnerPed->CurrentWeapon();
        // An empty weapon is swapped for slot 0, which is why the firing code below fetches the
        // weapon and its data again.
        if (slot.ammoTotal <= 0 && slot.weaponType != 0)
            gunnerPed->SelectWeapon(0);
        if (locked) {
            // At a time step of 1 this closes 15 percent of the gap, capped at 0.01, so a target
            // further off than about 0.067 draws the crosshair at constant speed.
            const float e = 1.0f - std::pow(kLockEaseBase, t);
            const float most = kLockStepLimit * t;
            gunnerAimX += std::clamp((p - gunnerAimX) * e, -most, most);
            gunnerAimY += std::clamp((q - gunnerAimY) * e, -most, most);
        }
    }

    // Limits: the excess to the side turns the camera round the vehicle, the excess up or down tilts it.
    float f = 0.0f;
    if (gunnerAimX > kAimLimit) {
        // Kept until the source is placed, then used as an angle in radians to swing the camera.
        f = gunnerAimX - kAimLimit;
        gunnerAimX = kAimLimit;
    } else if (gunnerAimX < -kAimLimit) {
        f = gunnerAimX + kAimLimit;
        gunnerAimX = -kAimLimit;
    }
    if (gunnerAimY > kAimLimit) {
        // Pushing above the top limit raises the pitch: y at -0.95 adds 0.025 at a time step of 1.
        pitch += (gunnerAimY - kAimLimit) * -0.5f * t;
        gunnerAimY = kAimLimit;
    } else if (gunnerAimY < -kAimLimit) {
        pitch += (gunnerAimY + kAimLimit) * -0.5f * t;
        gunnerAimY = -kAimLimit;
    }

    // Back to rest above the centre.
    if (std::fabs(vx) < kRestInputLimit && std::fabs(vy) < kRestInputLimit && !locked) {
        const float dx = kRestX - gunnerAimX, dy = kRestY - gunnerAimY;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float stepLength = kRestSpeed * t;
        // Landing exactly on the rest point when less than a step remains prevents overshooting
        // back and forth.
        if (distance < stepLength) {
            gunnerAimX = kRestX;
            gunnerAimY = kRestY;
        } else {
            gunnerAimX += dx / distance * stepLength;
            gunnerAimY += dy / distance * stepLength;
        }
    }

    // Distance and height by the vehicle's box.
    const CCollisionShape* shape = V->GetCollisionShape();
    const CVec3 boxMin = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 boxMax = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    float E = std::fabs(boxMin.y) * 2.0f + 0.5f;
    float b = kPitchBase;
    if (V->HandlingCategory() != 3 || V->GetStatus() == kRemoteStatus) {
        // With a box top of 0.8 and a rear end at -2.5, F is 0.64, the distance E grows from 5.5
        // to 6.14 and the base pitch rises from -0.349 to about -0.318. Tops below about 0.31
        // change nothing.
        const float F = boxMax.z * kHeightFactor - kHeightOffset;
        if (F > 0.0f) {
            T.z += F;
            E += F;
            b = F * 0.3f / E + kPitchBase;
        }
    } else {
        // Here the target rises along the vehicle's own up axis, so it tilts with the vehicle;
        // distance and base pitch stay as they are.
        T = T + V->GetFullMatrix().up * (kUpAxisFactor * boxMax.z);
    }

    const CVec3 toTarget = T - source;
    // Measured from where the camera was left last frame, so it trails the moving vehicle. The
    // distance correction below moves the source along the same bearing and leaves this heading
    // valid.
    heading = std::atan2(-toTarget.x, toTarget.y) - kPi * 0.5f;
    {
        const float dx = source.x - T.x, dy = source.y - T.y;
        const float distance = std::max(std::sqrt(dx * dx + dy * dy), kLeastHorizontal);
        // Inside this band the camera is not moved: for E of 6.14 it may drift between about 5.53
        // and 8.14 from the target.
        const float wanted = std::clamp(distance, 0.9f * E, E + 2.0f);
        source.x = T.x + dx * (wanted / distance);
        source.y = T.y + dy * (wanted / distance);
    }

    // Pitch with the climb of the travel.
    const CVec3& speed = V->moveSpeed;
    const float speedSquared = speed.x * speed.x + speed.y * speed.y + speed.z * speed.z;
    const bool helicopter = V->vehicleKind == kHelicopterKind;
    // At a near standstill the direction of travel means nothing, so the pitch keeps its value,
    // including any tilt from the crosshair.
    if (speedSquared > 0.0001f) {
        const float k = helicopter ? 3.0f : 5.0f;
        const float climb = std::atan2(speed.z, std::sqrt(speed.x * speed.x + speed.y * speed.y));
        const float r = std::pow(kPitchSmoothingBase, t);
        // The climb counts in full from a speed of 0.21, or about 0.34 for a helicopter, and fades
        // to nothing at 0.01.
        pitch = r * pitch + (1.0f - r) * (b + climb * std::min((std::sqrt(speedSquared) - 0.01f) * k, 1.0f));
    }
    pitch = std::clamp(pitch, kPitchLow, helicopter ? kPitchHighHelicopter : kPitchHigh);
    // A negative pitch puts the camera above the target: -0.349 with E of 6.14 lifts it by about
    // 2.8.
    source.z = T.z - (E + 2.0f) * std::sin(pitch);

    GunnerFollowYaw(T, H - kPi * 0.5f);
    target = T;
    CGameCamera::KeepTargetVisible(source, target, source, fov);

    // The crosshair's side excess turns the view round the vehicle.
    if (f != 0.0f) {
        // A positive excess turns the camera's offset clockwise seen from above, so the view
        // swings right. The front must be taken after this. The moved source carries into the next
        // frame, so holding the stick keeps turning.
        const float sx = source.x - T.x, sy = source.y - T.y;
        const float cf = std::cos(f), sf = std::sin(f);
        source.x = T.x + cf * sx + sf * sy;
        source.y = T.y + cf * sy - sf * sx;
    }
    front = T - source;
    resetPending = false;
    RebuildUp();

    // Fire the gunner's weapon through the crosshair.
    if (gunnerPed) {
        const bool driveBy = V->AllowsDriveByFor(gunnerPed);
        CWeaponInstance& slot = gunnerPed->CurrentWeapon();
        // Where the vehicle allows drive-by for this ped, the view neither updates nor fires the
        // weapon. The update comes before the ready test so that the test reads the state it
        // leaves.
        if (!driveBy)
            slot.Update(gunnerPed);
        const int32_t flying = V->vehicleKind == kHelicopterKind || V->vehicleKind == kPlaneKind ? 1 : 0;
        if (pad->GetVehicleFire(flying, flying) != 0 && !driveBy && !slot.IsMelee() &&
            slot.state == CWeaponInstance::STATE_READY) {
            const CWeaponData& weapon =
                CWeaponData::Get(gunnerPed->CurrentWeaponType(), gunnerPed->CurrentWeaponSkill());
            CVec3 aimPoint;
            if (locked) {
                aimPoint = locked->GetPosition();
            } else {
                // The field of view is horizontal, so the vertical offset is divided by the
                // aspect. At 70 degrees the tangent is about 0.7, and a crosshair at x 0.9 leans
                // 0.63 sideways per unit ahead.
                const float spread = std::tan(fov * 0.5f * (kPi / 180.0f));
                const float aspect = screenAspectRatio > 0.0f ? screenAspectRatio : 4.0f / 3.0f;
                const CVec3 right = CVec3::Cross(front, up);
                aimPoint = source + (front + right * (gunnerAimX * spread) - up * (gunnerAimY * spread / aspect)) *
                                        (3.0f * weapon.weaponRange);
            }
            CTaskSimpleShootFromVehicle shot(nullptr, nullptr, static_cast<int32_t>(kShotFrequency), kShotSideMode,
                                             V->passengers[0] != gunnerPed ? 1 : 0, kShotGiveUp);
            shot.weaponData = &weapon;
            // The quarter is judged from the camera's source, not from the gunner's seat, against
            // the vehicle's heading.
            shot.fireQuarter = static_cast<int8_t>(GunnerFiringSide(source, aimPoint, H));
            shot.Fire(gunnerPed);

            const uint32_t now = TwoPlayerViewsNow();
            // What is left of the current shake, which fades by 1 a second. Recoil starts a new
            // one below 0.03, so a stronger shake is not cut short by firing.
            const float shake = std::clamp(
                CGameCamera::shakeStrength - static_cast<float>(now - CGameCamera::shakeStartTime) * 0.001f, 0.0f,
                2.0f);
            if (shake < kRecoilFloor) {
                CGameCamera::shakeStrength = kRecoilFloor;
                CGameCamera::shakeStartTime = now;
            }
        }
    }

    CInputDevices::currentSlot = 0;
    CGameCamera::pad = CControlPad::ForPlayer(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 50

void CCameraView::ProcessTwoVehicleView()
{
    CVehicleEntity* first = SeatedVehicle(CPlayerRecord::Get(0).ped);
    CVehicleEntity* second = SeatedVehicle(CPlayerRecord::Get(1).ped);
    // Unless both players sit in vehicles the view keeps its last placement.
    if (!first || !second)
        return;
    const float t = CFrameClock::timeStep;
    fov = kTwoVehicleFov;
    const CVec3 A = first->GetPosition();
    const CVec3 B = second->GetPosition();
    const CVec3 n = Unit(B - A);

    // A station behind each vehicle, looking past it at the other.
    const CVec3 u1 = A - n * kStationBack + CVec3(0.0f, 0.0f, TopOf(first) + 1.0f);
    const CVec3 u2 = B + n * kStationBack + CVec3(0.0f, 0.0f, TopOf(second) + 1.0f);
    const CVec3 d1 = Unit(B - u1);
    const CVec3 d2 = Unit(A - u2);
    // A level direction at right angles to the line between the stations. The dip set next lifts
    // the camera on its way round, because the source moves against this vector, and tips the view
    // slightly down.
    CVec3 m = Unit(CVec3(u1.y - u2.y, u2.x - u1.x, 0.0f));
    m.z = kSideDip;
    m = Unit(m);

    // Swing from one station to the other round the side.
    const float sigma = std::sin(swingBlend * kPi);
    const float K = (std::cos(swingBlend * kPi) + 1.0f) * 0.5f;
    const float L = 1.0f - K;
    const float D = (A - B).Length();
    source = u1 * K + u2 * L - m * (sigma * D * kSideReach);
    front = Unit(m * sigma + (d1 * K + d2 * L) * (1.0f - sigma));
    // Follows the rear player at once, while source and front still swing across.
    target = rearPlayer == 0 ? B : A;
    up = LevelUp(front);

    // The rear player falling back past the other hands the rear station over.
    const CVec3 flat = Unit(CVec3(front.x, front.y, 0.0f));
    const CVehicleEntity* rear = rearPlayer == 0 ? first : second;
    const CVehicleEntity* other = rearPlayer == 0 ? second : first;
    const float y = CVec3::Dot(rear->moveSpeed, flat);
    // The rear vehicle must move against the view faster than 0.13, and both speeds along the view
    // must sum below zero. Speeds of -0.2 and 0.1 hand over; -0.2 and 0.3 do not. Once the view
    // has swung round, the same motion counts as forward.
    if (y < kSideChangeSpeed && y < -CVec3::Dot(other->moveSpeed, flat))
        rearPlayer = 1 - rearPlayer;

    // Changed after the placement, so it shows from the next call. A full swing takes 25 units of
    // time.
    swingBlend = std::clamp(swingBlend + (rearPlayer == 1 ? kSwingRate : -kSwingRate) * t, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Mode 54

void CCameraView::ProcessTwoPlayerOverheadView()
{
    const float t = CFrameClock::timeStep;
    fov = kOverheadFov;
    const CVec3 p1 = CPlayerRecord::GetPosition(0);
    const CVec3 p2 = CPlayerRecord::GetPosition(1);
    const int32_t inVehicles = (SeatedVehicle(CPlayerRecord::Get(0).ped) ? 1 : 0) +
                               (SeatedVehicle(CPlayerRecord::Get(1).ped) ? 1 : 0);
    // The zoom is widest with both players in vehicles. Going from 0.45 to 1 takes 110 units of
    // time, so boarding does not make the view jump.
    const float goal = inVehicles == 2 ? 1.0f : (inVehicles == 1 ? 0.75f : 0.45f);
    const float stepLength = kZoomRate * t;
    if (std::fabs(goal - zoomFactor) < stepLength)
        zoomFactor = goal;
    else
        zoomFactor += goal > zoomFactor ? stepLength : -stepLength;

    // The floor applies before the zoom: players on foot 5 apart get 30 * 0.45 = 13.5, and two
    // vehicles 50 apart get 60.
    const float L = std::max((p1 - p2).Length() + kOverheadSpan, kOverheadLeast) * zoomFactor;
    const CVec3 middle = (p1 + p2) * 0.5f;
    source = CVec3(middle.x, middle.y - kOverheadAcross * L, middle.z + kOverheadDown * L);
    // Constant, so the view never turns and +Y stays at the top of the screen. Front and up are at
    // right angles; changing one means changing the other and the source offset.
    front = CVec3(0.0f, kOverheadAcross, -kOverheadDown);
    up = CVec3(0.0f, kOverheadDown, kOverheadAcross);
    // The point looked at is the players' middle, which lies on the view line L ahead.
    target = middle;
}
