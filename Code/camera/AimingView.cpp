/*
 * Places an over-the-shoulder camera behind a player ped each frame and, with a firearm on foot,
 * turns the ped towards the crosshair. A stance row gives distances and pitch limits. The
 * crosshair's angular offsets are found first, then heading and pitch come from a tracked target,
 * the mouse, or touch and controller input. Front and source follow from those angles, and only
 * then come crouch lowering, obstruction and the up vector. Angles, speeds, idle time and smoothed
 * target persist in the view between frames, so resetPending must be set when the view starts.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {

// One row per stance kind: distances a and b, pitch factor c, start pitch, height, highest and lowest pitch.
struct AimStance {
    // Angles are in radians. The camera's distance from the pivot is a + b * cos(pitch), so the
    // first row gives 2.6 at level and shrinks towards 1 when looking steeply down. lowest is
    // stored positive and negated at the clamp: 1.553343 allows 89 degrees downwards.
    float a, b, c, startPitch, height, highest, lowest;
};
constexpr AimStance kStances[4] = {
    {1.0f, 1.6f, 1.0f, -0.12f, 0.0f, 0.785398f, 1.553343f},
    {3.5f, 0.7f, 1.0f, -0.16f, 0.2f, 0.610865f, 1.221731f},
    {6.0f, 0.7f, 1.0f, -0.16f, 0.4f, 0.610865f, 1.221731f},
    {2.5f, 0.7f, 1.0f, -0.12f, 0.15f, 0.785398f, 0.794125f},
};

constexpr float kDegrees = kPi / 180.0f;

// The fallback covers only a key without a row; a stored 0 is returned as it is.
int32_t Setting(const char* key, int32_t fallback)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : fallback;
}

// The crouch the view lowers for: the task exists, is not ending and the ped's ducking flag is set.
bool IsCrouched(const CPedEntity* ped)
{
    const CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr;
    return crouch && !crouch->finishing && ped->HasPedFlag(PED_FLAG_CROUCHING);
}

// 70 is the unzoomed value; the pivot's lift and shoulder shift are measured from it, so changing
// it here means changing those too.
float WeaponFieldOfView(int32_t type)
{
    if (type == 30 || type == 31)
        return 50.0f;
    if (type == 33)
        return 35.0f;
    return 70.0f;
}

// Moves value towards wanted by at most rate.
float MoveTowards(float value, float wanted, float rate)
{
    // Returning wanted itself within reach of rate prevents overshoot and jitter around the goal.
    const float d = wanted - value;
    if (std::fabs(d) <= rate)
        return wanted;
    return value + (d > 0.0f ? rate : -rate);
}

// d shrunk towards 0 by the dead zone z (0 inside it).
float ShrinkBy(float d, float z)
{
    // Subtracting z, instead of passing d through, keeps the result continuous at the zone's edge:
    // with z = 0.17, d = 0.18 gives 0.01 and not a jump to 0.18.
    if (std::fabs(d) <= z)
        return 0.0f;
    return d > 0.0f ? d - z : d + z;
}

} // namespace

// Turns heading by scriptAimTurnRate radians per call, not scaled by the time step, until it meets
// scriptAimHeading. A rate of 0 or less means no turn is running.
void ApplyScriptAimTurn(float& heading)
{
    const float r = scriptAimTurnRate;
    if (r <= 0.0f)
        return;
    // d is how far heading lies ahead of the goal, brought into 0 to 2 pi. Heading 0.1 and goal
    // 6.2 give -6.1, then 0.18, so the short way is to subtract.
    float d = std::fmod(heading - scriptAimHeading, 2.0f * kPi);
    if (d < 0.0f)
        d += 2.0f * kPi;
    // Within one step from either side the heading snaps to the goal, and clearing the rate ends
    // the turn.
    if (d < r || 2.0f * kPi - d < r) {
        heading = scriptAimHeading;
        scriptAimTurnRate = 0.0f;
    } else if (d > 2.0f * kPi - d) {
        heading += r;
    } else {
        heading -= r;
    }
}

void CCameraView::ProcessAimingView(const CVec3& point)
{
    if (!IsPed(targetEntity))
        return;
    CPedEntity* ped = static_cast<CPedEntity*>(targetEntity);
    if (!ped->IsPlayerType())
        return;
    const float step = CFrameClock::timeStep;
    CPedMind* mind = ped->mind;
    CControlPad* pad = ped->GetControlPad();
    CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
    const bool inVehicle = ped->IsInVehicle();
    const int32_t type = ped->CurrentWeaponType();
    // Kept for the whole frame. The flag itself is cleared at the very end, so the early returns
    // above leave the first-frame setup pending for a later call.
    const bool first = resetPending;

    // 1. Stance.
    int32_t stance = 0;
    if (inVehicle)
        stance = vehicle && (vehicle->physicsClass == 9 || vehicle->vehicleKind == 2) ? 1 : 2;
    else if (mind && mind->JetpackTask())
        stance = 1;
    else if (ped->CurrentWeapon().IsMelee())
        stance = 3;
    const AimStance& row = kStances[stance];

    const CWeaponData* q = &CWeaponData::Get(type, 1);
    // A running gun task's own weapon data takes precedence over the table's entry for the current
    // weapon type.
    if (const CTask* gun = mind ? mind->UseGunTask() : nullptr)
        if (const CWeaponData* own = static_cast<const CTaskSimpleUseGun*>(gun)->weaponData)
            q = own;
    const bool firearm = q->fireType != 0;
    const bool flag2 = (q->flags & 0x2) != 0;
    const bool meleeTask = mind && mind->SecondaryTask1016();

    // 2. Field of view.
    if (!CGameCamera::transitionActive) {
        const float wanted = WeaponFieldOfView(type);
        // Type 33 is left out of the snap, so its zoom eases in even on the first frame: from 70
        // to 35 takes 35 time-step units at 1 per unit.
        if (first && type != 33)
            fov = wanted;
        else
            fov += std::clamp(wanted - fov, -step, step);
    }

    // 3. Crosshair offsets.
    const float cx = crosshairPosition[0];
    const float cy = crosshairPosition[1];
    const float aspect = screenAspectRatio;
    float oh, op;
    if (firearm) {
        // The angles between the view's centre and the crosshair, positive to the right and
        // upwards. Screen positions are fractions, so 0.5 gives 0; the vertical angle is divided
        // by the aspect ratio because the tangent is for the half width.
        const float t = CrosshairTangent(fov);
        oh = std::atan(t * (cx - 0.5f) * 2.0f);
        op = std::atan(t * (0.5f - cy) * 2.0f / aspect);
        meleeLookBlend = 0.0f;
    } else {
        float newPitch = 3.0f, newHeading = 20.0f, lookTarget = 0.0f;
        if (meleeTask && ped->currentMoveState <= 3 && ped->target) {
            // meleeSideCheck holds the last result in its sign and the time to the next line test
            // in its size. It starts at 100 or -100 and counts towards 0, so the world is tested
            // about once per 100 time-step units and the result holds in between.
            if (std::fabs(meleeSideCheck) <= step) {
                const CVec3 s = CVec3::Cross(ped->target->GetPosition() - ped->GetPosition(), CVec3(0, 0, 1));
                const CVec3 e = ped->GetPosition() + CVec3(0.0f, 0.0f, 0.75f);
                // s is horizontal and as long as the flat distance to the target. The tested line
                // is 2 units long; below a distance of 0.7 it shortens, for example to 1 at 0.35,
                // which also avoids dividing by zero.
                const bool clear =
                    CWorldGrid::IsLineClear(e, e + s * (2.0f / std::fmax(s.Length(), 0.7f)), true, true, false,
                                            true, false);
                meleeSideCheck = clear ? 100.0f : -100.0f;
            } else {
                meleeSideCheck += meleeSideCheck > 0.0f ? -step : step;
            }
            if (meleeSideCheck >= 0.0f) {
                newPitch = 0.0f;
                newHeading = 70.0f;
                lookTarget = 1.0f;
            }
        }
        if (first) {
            meleeOffsetPitch = newPitch;
            meleeOffsetHeading = newHeading;
            meleeLookBlend = 0.0f;
        } else if (!CGameCamera::transitionActive) {
            // Raising the factor to the time step makes the blend independent of the frame rate:
            // two steps of 0.5 decay as much as one of 1.
            const float w = std::pow(0.96f, step);
            meleeOffsetPitch = w * meleeOffsetPitch + (1.0f - w) * newPitch;
            meleeOffsetHeading = w * meleeOffsetHeading + (1.0f - w) * newHeading;
            meleeLookBlend = w * meleeLookBlend + (1.0f - w) * lookTarget;
        }
        op = meleeOffsetPitch * kDegrees;
        oh = meleeOffsetHeading * kDegrees;
    }

    const CPlacementMatrix& pm = ped->GetFullMatrix();
    const float pedHeading = ped->heading;
    const bool keyboard = CInputDevices::GetActiveDeviceKind() == 2;

    // 4. First frame.
    if (first) {
        CGameCamera::SetCrouchOffsets(ped);
        periodicTick = true;
        aimFreeLook = true;
        // Already beyond the 5000 limit below, so a driver who gives no look input starts with the
        // view re-centring.
        aimIdleTime = 60000;
        // -1001 marks that no centre heading is set; real angles stay far above the -1000 tested
        // later.
        aimCentreHeading = -1001.0f;
        headingSpeed = pitchSpeed = 0.0f;
        // With the mouse and no target, the heading and pitch the view already has are kept.
        if (!(keyboard && !ped->target)) {
            pitch = row.startPitch;
            if (inVehicle && vehicle) {
                heading = pedHeading - kPi / 2.0f - oh;
                pitch = std::asin(std::clamp(vehicle->GetFullMatrix().forward.z, -1.0f, 1.0f)) + row.startPitch;
            } else if (!inVehicle && !ped->target) {
                heading = pedHeading - kPi / 2.0f + oh;
                if (ped->IsStanding()) {
                    // Uphill the ground normal leans against the ped's forward, the dot product is
                    // negative and the view tilts up: a 10 degree rise turns -0.12 into about
                    // 0.05.
                    pitch = row.startPitch -
                            std::asin(std::clamp(CVec3::Dot(ped->groundNormal, pm.forward), -1.0f, 1.0f));
                    if (type == 42)
                        pitch -= 0.349066f;
                }
            }
        }
    }

    // 5. The script's aim turn.
    ApplyScriptAimTurn(heading);

    // 6. Pivot, lifted by the stance and the zoom, shifted over the shoulder.
    CVec3 pivot = point;
    ped->UpdateSkeleton();
    // Only x and y of point survive; the height comes from the ped's own position.
    pivot.z = ped->GetPosition().z + 0.5f + row.height;
    if (fov < 70.0f)
        pivot.z += 0.1f * std::fmin((70.0f - fov) / 20.0f, 1.0f);
    float shift = 0.2f;
    if (!flag2 && ped->playerData && ped->playerData->outfit && ped->playerData->outfit->HasVisibleHairStyle(true))
        shift = 0.3f;
    else if (fov < 70.0f)
        shift += 0.1f * std::fmin((70.0f - fov) / 35.0f, 1.0f);
    // front and up are still the previous frame's here, as the new ones are built further down.
    const CVec3 r = CVec3::Cross(front, up);
    // The shift fades with the angle between the camera's right and the ped's: full when they
    // agree, half at 45 degrees, none from 90 degrees on.
    const float g = std::acos(std::clamp(CVec3::Dot(r, pm.right), 0.0f, 1.0f));
    pivot += r * (shift * (1.0f - g / (kPi / 2.0f)));

    // Scales manual looking with the zoom: the same input turns the view half as far at 35 as at
    // 70.
    const float k = fov / 80.0f;
    if (ped->target) {
        // 7. Tracking the weapon target.
        CTouchControls::IsWidgetTouched(175, nullptr, 1);
        if (pad && ped->playerData) {
            const bool left = pad->IsCycleTargetLeft();
            if (left || pad->IsCycleTargetRight())
                static_cast<CPlayerPedEntity*>(ped)->CycleLockOnTarget(ped->target, left);
        }
    }
    // Tested afresh after the cycling, so tracking uses whatever target is set now, and a null one
    // falls through to manual looking.
    if (ped->target) {
        CWorldEntity* target = ped->target;
        CVec3 t = target->GetPosition();
        if (firearm && IsPed(target))
            static_cast<CPedEntity*>(target)->BoneWorldPosition(t, 3, true);
        if (!firearm)
            t.z += 0.75f * (pivot.z - point.z);
        if (first) {
            aimTargetSmoothed = t;
        } else if (meleeTask) {
            const float b = std::pow(0.9f, step);
            aimTargetSmoothed = aimTargetSmoothed * b + t * (1.0f - b);
        } else {
            aimTargetSmoothed = t;
        }
        const CVec3 d = aimTargetSmoothed - pivot;
        // atan2(-x, y) is the ped's heading convention, 0 along +y; the camera's heading is
        // smaller by a quarter turn.
        float wantedHeading = std::atan2(-d.x, d.y) - kPi / 2.0f;
        float wantedPitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
        const float length = d.Length();
        if (firearm) {
            // A target at the pivot gives no parallax.
            const float f = length > 0.0f ? (length + std::fmin((pivot - source).Length(), row.a)) / length : 1.0f;
            oh *= f;
            op *= f;
        } else {
            wantedPitch *= std::cos(oh);
        }
        // Adding oh and subtracting op puts the crosshair, not the middle of the screen, on the
        // target.
        wantedHeading = WrapClosed(wantedHeading + oh);
        wantedPitch = WrapClosed(wantedPitch - op);
        const float rate = 0.033f * step;
        // Moving along the wrapped difference takes the short way across pi: from 3.1 to -3.1 is
        // +0.08, not -6.2.
        heading = WrapClosed(heading + MoveTowards(0.0f, WrapClosed(wantedHeading - heading), rate));
        pitch = MoveTowards(pitch, wantedPitch, rate);
        // Cleared so that no old turning speed carries on once the target is lost.
        headingSpeed = pitchSpeed = 0.0f;
    } else if (keyboard && pad && pad->disableFlags == 0) {
        // 8. The mouse.
        float vx = -CControlPad::mouseCurrent.deltaX;
        float vy = -CControlPad::mouseCurrent.deltaY;
        if (mode == 55 || mode == 65) {
            CVec2 nub{0.0f, 0.0f};
            if (CTouchControls::IsWidgetTouched(167, &nub, 1)) {
                vx = nub.x * -0.075f;
                vy = nub.y * -0.075f;
            }
        }
        if (Setting("FEC_ILU", 0) == 1)
            vy = -vy;
        // Mouse deltas are distances, not rates, so the time step is left out. The default 40
        // gives 0.0045 radians per unit before zoom, and the added 0.0005 keeps the mouse working
        // at a setting of 0.
        heading += k * vx * (static_cast<float>(Setting("MOB_MSX", 40)) / 100.0f * 0.01f + 0.0005f);
        pitch += k * vy * (static_cast<float>(Setting("MOB_MSY", 40)) / 100.0f * 0.0075f + 0.0005f);
        headingSpeed = pitchSpeed = 0.0f;
    } else {
        // 9. Touch and the game controller, with the driver's re-centring.
        const float x = pad ? pad->GetAimLookX(ped, nullptr) : 0.0f;
        const float y = pad ? static_cast<float>(pad->GetAimLookY(ped, nullptr)) : 0.0f;
        float x2 = 0.0f, y2 = 0.0f, rh = 0.0f, rp = 0.0f;
        switch (CInputDevices::GetActiveDeviceKind()) {
        case 0:
            x2 = x * -0.000625f;
            y2 = y * 0.000625f;
            rh = step * k * x2;
            rp = step * k * y2;
            break;
        case 1:
            x2 = -x;
            y2 = y;
            rh = step * k * x2 * (static_cast<float>(Setting("MOB_JYX", 50)) / 100.0f * 0.0004f + 0.0004f);
            rp = step * k * y2 * (static_cast<float>(Setting("MOB_JYY", 50)) / 100.0f * 0.0003f + 0.0004f);
            break;
        // No input is taken for other device kinds, so the speeds just fade out.
        default:
            break;
        }
        // Small input uses the faster decay, so the view stops soon after release; larger input is
        // smoothed more. For kind 0 the scaled values reach 2 only at a raw 3200.
        const float w = std::fabs(x2) < 2.0f && std::fabs(y2) < 2.0f ? std::pow(0.5f, step) : std::pow(0.8f, step);
        headingSpeed = w * headingSpeed + (1.0f - w) * rh;
        pitchSpeed = w * pitchSpeed + (1.0f - w) * rp;

        const bool driver = vehicle && vehicle->driver == ped;
        if (driver) {
            const bool aiming = pad && pad->GetAimTargeting(ped) != 0;
            if (x2 != 0.0f || y2 != 0.0f)
                aimIdleTime = 0;
            else if (!aiming)
                aimIdleTime += static_cast<uint32_t>(step * 20.0f);
            if (aimIdleTime > 5000) {
                aimFreeLook = false;
                aimCentreHeading = pedHeading - kPi / 2.0f + oh;
            } else if (aimIdleTime > 2000) {
                float e = pedHeading - kPi / 2.0f - oh - heading;
                if (e > 2.0f * kPi)
                    e -= 2.0f * kPi;
                else if (e < -2.0f * kPi)
                    e += 2.0f * kPi;
                if (e < 0.5235988f) {
                    aimFreeLook = false;
                    aimIdleTime = 5001;
                    aimCentreHeading = pedHeading - kPi / 2.0f + oh;
                } else {
                    aimFreeLook = true;
                }
            } else {
                aimFreeLook = true;
                if (aiming)
                    aimIdleTime = 0;
            }
        }
        if (aimFreeLook || !driver) {
            aimCentreHeading = -1001.0f;
            heading += headingSpeed;
            pitch += pitchSpeed;
        } else {
            if (aimCentreHeading < -1000.0f)
                aimCentreHeading = pedHeading - kPi / 2.0f;
            if (firearm && !flag2) {
                ped->heading = ped->desiredHeading = aimCentreHeading + kPi / 2.0f;
                ped->ApplyHeading();
                ped->SyncRenderFrame();
            }
            // Re-centring moves 0.025 radians per time-step unit and stops 10 degrees short of the
            // goal, so a view 30 degrees off turns by 20.
            const float m = 0.1f * step * 0.25f;
            const float z = 0.174533f;
            const float dh = ShrinkBy(WrapClosed(aimCentreHeading - oh - heading), z);
            if (std::fabs(dh) < m) {
                heading += dh;
                aimFreeLook = true;
            } else {
                heading += dh > 0.0f ? m : -m;
            }
            const float wantedPitch =
                std::asin(std::clamp(vehicle->GetFullMatrix().forward.z, -1.0f, 1.0f)) + row.startPitch;
            const float dp = ShrinkBy(wantedPitch - pitch, z);
            pitch += std::fabs(dp) < m ? dp : (dp > 0.0f ? m : -m);
        }
    }

    // 10.-11. Limits and placement.
    heading = WrapClosed(heading);
    pitch = std::clamp(pitch, -row.lowest, row.highest);
    // The camera draws closer as the pitch leaves level; in the first row 45 degrees up gives
    // about 2.13. The cap at a quarter turn keeps the cosine from going negative for a larger c.
    const float u = pitch > 0.0f ? std::cos(std::fmin(pitch * row.c, kPi / 2.0f)) : std::cos(pitch);
    const float distance = row.a + row.b * u;
    front = FrontOf(heading, pitch);
    source = pivot - front * distance;

    // 12. Crouch lowering.
    const float lower = IsCrouched(ped) ? -0.35f : 0.0f;
    // A reference, so the easing carries over between frames. Source and pivot move by the same
    // amount, which leaves the view direction unchanged.
    float& c = CGameCamera::crouchOffset[1];
    c += (lower - c) * 0.13f * step;
    source.z += c;
    pivot.z += c;
    target = pivot;

    // 13. Obstruction.
    if (stance != CGameCamera::cameraCollisionIndex) {
        CGameCamera::cameraCollisionIndex = static_cast<uint8_t>(stance);
        CGameCamera::obstructionPullIn = 1.0f;
    }
    if (requestedLookSide == 3) {
        // The list is shared, so it is emptied first. The held object and the ped's vehicle must
        // be entered before the pull-in, or they could count as obstructions themselves.
        CGameCamera::ignoredEntityCount = 0;
        if (mind)
            if (CTaskSimpleHoldEntity* hold = mind->Task307To309(false))
                if (hold->entity)
                    CGameCamera::ignoredEntities[CGameCamera::ignoredEntityCount++] = hold->entity;
        if (vehicle)
            CGameCamera::ignoredEntities[CGameCamera::ignoredEntityCount++] = vehicle;
        CCollisionTests::sweepBuildings = CCollisionTests::sweepVehicles = CCollisionTests::sweepObjects = 1;
        CGameCamera::PullInObstructed(source, pivot);
        CGameCamera::AdjustNearClip(nullptr, ped, source, pivot);
    }

    // 14.-16. Realignment requests, the melee look and the up vector.
    CGameCamera::alignBehindTarget = CGameCamera::alignToHeading = false;
    if (meleeLookBlend > 0.0f && ped->target) {
        const float b = meleeLookBlend;
        // Even at full blend the view looks halfway between pivot and target. It needs the final
        // source, so it comes after the obstruction step; heading and pitch stay as they were.
        front = Unit(pivot * (1.0f - b / 2.0f) + aimTargetSmoothed * (b / 2.0f) - source);
    }
    // Must follow the last change of front, from which up is derived.
    RebuildUp();

    // 17. The ped faces the crosshair; the player's aim pitch follows it.
    if (firearm && !inVehicle && (!flag2 || ped->HasPedFlag(PED_FLAG_CROUCHING))) {
        bool turn = true;
        float a = 0.0f;
        // Type 41 follows the crosshair even when a target is set; other types face the target
        // itself.
        if (type == 41) {
            a = std::atan2(-front.x, front.y) - oh;
        } else if (ped->target) {
            const CVec3 d = ped->target->GetPosition() - ped->GetPosition();
            a = std::atan2(-d.x, d.y);
        } else if (aimFreeLook) {
            a = std::atan2(-front.x, front.y) - oh;
        } else {
            turn = false;
        }
        if (turn) {
            ped->heading = a;
            ped->ApplyHeading();
            ped->SyncRenderFrame();
            // ApplyHeading and SyncRenderFrame have run with the full angle by now; the stored
            // headings end 0.05 lower, so this line can't move above them.
            ped->heading = ped->desiredHeading = a - 0.05f;
        }
        if (ped->playerData) {
            const CCameraView& active = CGameCamera::ActiveView();
            const float t = CrosshairTangent(active.fov);
            // Uses the active view, which need not be this one, and recomputes the crosshair's
            // angle without the target parallax. The sign is reversed: pitch 0.1 with the
            // crosshair 0.05 above centre stores -0.15.
            ped->playerData->secondStoredAngle = -(active.pitch + std::atan(t * (0.5f - cy) * 2.0f / aspect));
        }
    }

    // 18.
    resetPending = false;
}
