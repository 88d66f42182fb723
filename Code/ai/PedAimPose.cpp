/*
 * Turns the ped's aim and lean angles into rotations on its skeleton bones. AimAt works out a yaw
 * and pitch from the weapon's aiming origin and hands them to SetAim, which updates the stored
 * aim, clamps it and writes it to the upper body through ApplyAim. ApplyLean is a separate path
 * that limits the lean and roll and spreads them over spine, legs, feet and root. Angles are kept
 * in radians and converted to degrees as they reach the rotate calls. Most turns are combined with
 * the rotation a bone already holds, so a repeated call on the same pose adds up.
 */
#include "Code/ai/PedAimPose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgQuat.h"

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kMaxYaw = 50.0f * kRadians;
constexpr float kMinPitch = -55.0f * kRadians;
constexpr float kMaxPitch = 60.0f * kRadians;
// The steps apply per call, with no frame time factor, so the turning speed depends on how often
// SetAim runs.
constexpr float kYawStep = 3.0f * kRadians;
constexpr float kPitchStep = 5.0f * kRadians;
constexpr float kMaxLeanForward = 30.0f * kRadians;
constexpr float kMaxLeanBack = -35.0f * kRadians;
constexpr float kMaxRoll = 45.0f * kRadians;
constexpr float kMaxTwist = 30.0f * kRadians;
// In radians, a little over half a degree; a lean, roll or twist at or below this is treated as
// none.
constexpr float kSmall = 0.01f;
constexpr int32_t kFallingBackTask = 1027;
constexpr int32_t kWalkMoveState = 4;

// Skeleton node ids.
constexpr int32_t kSpineBone = 2;
constexpr int32_t kUpperBodyBone = 3;
// One row per leg, used by position in ApplyLean. The last id of each row is also in kFeetBones,
// so that bone can get both a lean turn and a roll turn.
constexpr int32_t kLegBones[2][3] = {{51, 52, 53}, {41, 42, 43}};
constexpr int32_t kFeetBones[2] = {43, 53};

constexpr SgV3d kAxisX{1.0f, 0.0f, 0.0f};
constexpr SgV3d kAxisY{0.0f, 1.0f, 0.0f};
constexpr SgV3d kAxisZ{0.0f, 0.0f, 1.0f};

SgClump* ClumpOf(const CPedEntity* ped) { return ped ? ped->GetClump() : nullptr; }

// Takes the upper body from the ped's stored frame when there is one and otherwise searches the
// clump by id. The result is null without a clump or animation state, which Rotate accepts.
CAnimBoneSlot* Bone(const CPedEntity* ped, int32_t id)
{
    if (id == kUpperBodyBone && ped->bodyPartFrames[1])
        return ped->bodyPartFrames[1];
    SgClump* clump = ClumpOf(ped);
    return clump && AnimClumpHasState(clump) ? AnimClumpFindBoneSlotById(clump, id) : nullptr;
}

// Takes degrees, unlike the stored angles. A null bone or a bone without a target is skipped, so
// callers can pass the result of Bone unchecked.
void Rotate(CAnimBoneSlot* bone, const SgV3d& axis, float degrees, int32_t combine)
{
    if (bone && bone->target)
        SgQuatRotate(static_cast<SgQuat*>(bone->target), &axis, degrees, combine);
}

// The hierarchy matrix of the bone, or null.
const SgMatrix* BoneMatrix(const CPedEntity* ped, int32_t id)
{
    SgClump* clump = ClumpOf(ped);
    SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
    if (!h || !h->matrices)
        return nullptr;
    // A negative index means the skeleton has no such node; it must not reach the matrix array.
    const int32_t index = SgAnimHierarchyGetNodeIndex(h, id);
    return index >= 0 ? &SgAnimHierarchyGetMatrices(h)[index] : nullptr;
}

// Moves value toward target by at most step; true when it landed on the target.
bool StepToward(float& value, float target, float step)
{
    // Landing exactly on the target avoids swinging around it. From 0 to 10 degrees in steps of 3
    // the value goes 3, 6, 9, then 10, and only that last call returns true.
    if (std::fabs(target - value) < step) {
        value = target;
        return true;
    }
    value += target > value ? step : -step;
    return false;
}

// Clamps value into [low, high]; false when it had to.
bool Limit(float& value, float low, float high)
{
    if (value > high) {
        value = high;
        return false;
    }
    if (value < low) {
        value = low;
        return false;
    }
    return true;
}

} // namespace

// The aim starts at the ped's position moved along its forward and up axes by the weapon's
// offsets, so the same target can need a different pitch when crouching.
bool CPedAimPose::AimAt(const CVec3& target, float speed)
{
    const CWeaponData& weapon = CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
    float forward = 0.0f, up = 0.0f;
    // An animation group outside the aim records leaves both offsets at zero, and the aim then
    // starts at the ped's own position.
    const int32_t record = weapon.animGroup - CWeaponData::kFirstAimGroup;
    if (record >= 0 && record < CWeaponData::kAimRecordCount) {
        const CWeaponAimRecord& aim = CWeaponData::ms_aimRecords[record];
        const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
        forward = crouching ? aim.crouchSideOffset : aim.standSideOffset;
        up = crouching ? aim.crouchHeightOffset : aim.standHeightOffset;
    }
    const CPlacementMatrix& m = ped->GetFullMatrix();
    const CVec3 origin = ped->GetPosition() + m.forward * forward + m.up * up;
    const float yaw = DirectionAngleRadians(target.x, target.y, origin.x, origin.y);
    // Height difference over horizontal distance: a target 10 units away and 10 higher gives 45
    // degrees.
    const float pitch = std::atan2(target.z - origin.z, std::hypot(target.x - origin.x, target.y - origin.y));
    return SetAim(false, yaw, pitch, speed);
}

bool CPedAimPose::SetAim(bool mirror, float yaw, float pitch, float speed)
{
    // Wrapping gives the short way round: a yaw of 170 degrees against a heading of -170 becomes
    // -20, not 340.
    const float y = WrapAngleRadians(yaw - ped->heading);
    // Drops the on-target bit of the previous call, so it has to be earned again each time; the
    // other state bits stay.
    state = (state & ~STATE_AIM_MASK) | STATE_AIMING;
    bool within;
    if (speed >= 0.0f) {
        // Scales the wanted angle itself, not the distance from the current aim: 40 degrees at
        // speed 0.5 gives 20 whatever the aim was before.
        aimYaw = y * speed;
        aimPitch = pitch * speed;
        // Both limits are evaluated before they are joined; a direct && would skip the pitch clamp
        // whenever the yaw was out of range.
        const bool yawWithin = Limit(aimYaw, -kMaxYaw, kMaxYaw);
        const bool pitchWithin = Limit(aimPitch, kMinPitch, kMaxPitch);
        within = yawWithin && pitchWithin;
        if (within && speed > 0.9f)
            state |= STATE_ON_TARGET;
    } else {
        // Only the yaw decides whether the target is reached; the pitch may still be stepping.
        // With a target 80 degrees to the side the yaw stops at 50 and is clamped on every call,
        // so the on-target bit stays clear.
        const bool reached = StepToward(aimYaw, y, kYawStep);
        StepToward(aimPitch, pitch, kPitchStep);
        const bool yawWithin = Limit(aimYaw, -kMaxYaw, kMaxYaw);
        const bool pitchWithin = Limit(aimPitch, kMinPitch, kMaxPitch);
        within = yawWithin && pitchWithin;
        if (within && reached)
            state |= STATE_ON_TARGET;
    }
    ApplyAim(mirror);
    return within;
}

void CPedAimPose::ApplyAim(bool mirror)
{
    CAnimBoneSlot* upper = Bone(ped, kUpperBodyBone);
    if (!upper)
        return;
    float f = 0.0f;
    // The angle between the spine's direction and the heading, used to turn the pitch axis.
    // Without a spine matrix it stays 0 and the axis is plain Z, or plain Y when mirrored.
    if (const SgMatrix* spine = BoneMatrix(ped, kSpineBone))
        f = WrapAngleRadians(std::atan2(-spine->at.x, -spine->at.y) - ped->heading);
    // Both are unit axes in the bone's YZ plane, and the mirrored one is at right angles to the
    // other.
    const SgV3d axis = mirror ? SgV3d{0.0f, std::cos(f), -std::sin(f)} : SgV3d{0.0f, std::sin(f), std::cos(f)};
    Rotate(upper, axis, aimPitch * kDegrees, SG_COMBINE_POST);
    Rotate(upper, kAxisX, aimYaw * kDegrees, SG_COMBINE_POST);
    ped->SetPedFlag(PED_FLAG_POSE_ADJUSTED, true);
}

void CPedAimPose::SetTorsoAngles(CAnimBoneSlot* frame, float aboutX, float aboutZ, bool combine)
{
    // The X turn has to come first: without the flag it replaces the bone's rotation and would
    // wipe out an earlier Z turn.
    Rotate(frame, kAxisX, aboutX * kDegrees, combine ? SG_COMBINE_PRE : SG_COMBINE_REPLACE);
    Rotate(frame, kAxisZ, aboutZ * kDegrees, SG_COMBINE_PRE);
    ped->SetPedFlag(PED_FLAG_POSE_ADJUSTED, true);
}

// Nothing happens between -60 and 45 degrees. Beyond that the excess counts, up to 45 on the
// positive side and 20 on the negative, and is halved because two bones each make the turn. An
// angle of 75 gives 15 per bone, 120 gives 22.5 and -70 gives -5.
float CPedAimPose::TorsoTurnDegrees(float angle)
{
    float t = 0.0f;
    if (angle > 45.0f * kRadians)
        t = std::min(angle - 45.0f * kRadians, 45.0f * kRadians);
    else if (angle < -60.0f * kRadians)
        t = std::max(angle + 60.0f * kRadians, -20.0f * kRadians);
    return t / 2.0f * kDegrees;
}

void CPedAimPose::TurnTorsoToward(const CVec3& point)
{
    const CVec3& at = ped->GetPosition();
    const float a = WrapAngleRadians(DirectionAngleRadians(point.x, point.y, at.x, at.y) - ped->heading);
    const float turn = TorsoTurnDegrees(a);
    // The exact comparison works because angles in the dead zone leave the turn at a literal zero.
    if (turn == 0.0f)
        return;
    Rotate(Bone(ped, kUpperBodyBone), kAxisX, turn, SG_COMBINE_POST);
    Rotate(Bone(ped, kSpineBone), kAxisX, turn, SG_COMBINE_POST);
    ped->SetPedFlag(PED_FLAG_POSE_ADJUSTED, true);
}

void CPedAimPose::ApplyLean()
{
    const bool dying = ped->pedState == PED_DIE || ped->pedState == PED_DEAD || ped->HasPedFlag(PED_FLAG2_LYING);
    if (!dying && std::fabs(lean) > kSmall) {
        // Opens the lean limit gradually. The factor settles at 1, or at 0.85 in move state 4.
        // Starting from 0, the first call gives 0.1 and so allows 3 degrees forward, the second
        // 0.19 and 5.7 degrees.
        leanScale = leanScale * 0.9f + (ped->currentMoveState == kWalkMoveState ? 0.085f : 0.1f);
        lean = std::clamp(lean, kMaxLeanBack * leanScale, kMaxLeanForward * leanScale);
    }
    if (!dying && std::fabs(roll) > kSmall)
        roll = std::clamp(roll, -kMaxRoll, kMaxRoll);
    twist = std::fabs(twist) <= kSmall ? 0.0f : std::clamp(twist, -kMaxTwist, kMaxTwist);

    SgClump* clump = ClumpOf(ped);
    SgFrame* root = clump ? SgClumpGetFrame(clump) : nullptr;
    bool posed = false;
    if (dying) {
        // The whole skeleton tilts about a point one unit above its root.
        if (root) {
            SgMatrix* m = SgFrameGetMatrix(root);
            // The pivot is copied before the matrix changes, since the final translation needs the
            // original position to put the body back.
            const SgV3d pivot{m->pos.x, m->pos.y, m->pos.z + 1.0f};
            const SgV3d back{-pivot.x, -pivot.y, -pivot.z};
            SgMatrixTranslate(m, &back, SG_COMBINE_POST);
            SgMatrixRotate(m, &kAxisX, -lean * kDegrees, SG_COMBINE_POST);
            SgMatrixRotate(m, &kAxisY, roll * kDegrees, SG_COMBINE_POST);
            SgMatrixTranslate(m, &pivot, SG_COMBINE_POST);
            ped->SyncRenderFrame();
        }
    } else if (std::fabs(lean) <= kSmall) {
        lean = 0.0f;
    } else if (ped->mind && ped->mind->taskManager.CurrentPrimary() &&
               ped->mind->taskManager.CurrentPrimary()->GetTypeId() == kFallingBackTask) {
        // In this task the spine alone takes the full lean; legs and root stay as animated.
        Rotate(Bone(ped, kSpineBone), kAxisZ, lean * kDegrees, SG_COMBINE_PRE);
        posed = true;
    } else {
        posed = true;
        // The spine turns by three quarters of the lean, while the root below tilts by half of it.
        Rotate(Bone(ped, kSpineBone), kAxisZ, -0.75f * lean * kDegrees, SG_COMBINE_PRE);
        for (const auto& leg : kLegBones) {
            const SgMatrix* upperMatrix = BoneMatrix(ped, leg[0]);
            // The clamp keeps rounding just past 1 from making asin return NaN. A missing matrix
            // gives 0, which leaves the leg unturned.
            const float f = upperMatrix ? std::asin(std::clamp(upperMatrix->right.z, -1.0f, 1.0f)) : 0.0f;
            // The products are used directly as degrees. With f 0.5 and lean 0.4 the three bones
            // turn 6, 0 and -6; with f -0.5 they turn -6, -6 and 0.
            Rotate(Bone(ped, leg[0]), kAxisZ, f * 30.0f * lean, SG_COMBINE_POST);
            Rotate(Bone(ped, leg[1]), kAxisZ, -30.0f * std::max(0.0f, -(f * lean)), SG_COMBINE_POST);
            Rotate(Bone(ped, leg[2]), kAxisZ, -30.0f * lean * std::max(0.0f, f), SG_COMBINE_POST);
        }
        if (root) {
            SgMatrix* m = SgFrameGetMatrix(root);
            SgMatrixRotate(m, &kAxisX, -0.5f * lean * kDegrees, SG_COMBINE_PRE);
            const CVec3 forward = ped->GetFullMatrix().forward;
            // Shifts the root along the ped's heading as it tilts: a lean of 30 degrees moves it
            // 0.375 units.
            const float along = 0.75f * std::sin(lean);
            m->pos.x += forward.x * along;
            m->pos.y += forward.y * along;
            // Raises the root as the body rolls, by about 0.124 at 45 degrees. The roll limit
            // above keeps the cosine well away from zero.
            m->pos.z += 0.3f / std::cos(roll) - 0.3f;
            ped->SyncRenderFrame();
        }
    }

    if (std::fabs(roll) > kSmall) {
        // Runs for a dying ped too, whose roll has not been clamped.
        for (int32_t id : kFeetBones) {
            const SgMatrix* foot = BoneMatrix(ped, id);
            const float h = foot ? WrapAngleRadians(std::atan2(foot->at.y, foot->at.x) - ped->heading) : 0.0f;
            const SgV3d axis{0.0f, std::cos(h), std::sin(h)};
            Rotate(Bone(ped, id), axis, roll * kDegrees, SG_COMBINE_PRE);
        }
        posed = true;
    } else {
        roll = 0.0f;
    }
    if (posed)
        ped->SetPedFlag(PED_FLAG_POSE_ADJUSTED, true);
    state &= ~STATE_LEAN;
}
