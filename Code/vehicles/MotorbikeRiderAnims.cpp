// The rider of a two-wheeler: the standing, reversing, lean and pitch poses, the throw-offs of a spinning or
// reversing bike, the head buffeting at speed and the hands on the grips.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"

namespace {

constexpr int32_t kAnimStand = 195;
constexpr int32_t kAnimLeanLeft = 196;
constexpr int32_t kAnimLeanRight = 197;
constexpr int32_t kAnimLeanBack = 198;
constexpr int32_t kAnimLeanForward = 199;
constexpr int32_t kAnimReverse = 200;
constexpr int32_t kRiderDriveByAnims[3] = {202, 203, 204};
constexpr int32_t kBargripDummy = 10;

CAnimBlendAssociation* ClumpAnim(SgClump* clump, int32_t id)
{
    return clump ? AnimClumpGetAssociation(clump, id) : nullptr;
}

// Table order decides: the first of the three drive-by animations found on the clump is returned.
// A null clump gives null through ClumpAnim.
CAnimBlendAssociation* DriveByPose(SgClump* clump)
{
    for (int32_t id : kRiderDriveByAnims)
        if (CAnimBlendAssociation* a = ClumpAnim(clump, id))
            return a;
    return nullptr;
}

float RiderClipLength(const CAnimBlendAssociation* a) { return a && a->clip ? a->clip->length : 0.0f; }

// The blend an animation will have after this step.
float PredictedBlend(const CAnimBlendAssociation* a, float stepMs)
{
    return a ? a->blendAmount + a->blendDelta * (stepMs / 50.0f) : 0.0f;
}

// Only queues the event, so the rider is not thrown inside this call. The vehicle is dereferenced
// unchecked and must not be null, while a rider without a mind is skipped.
void PostTurnOver(CPedEntity* rider, CVehicleEntity* vehicle, int32_t flags)
{
    if (!rider || !rider->mind)
        return;
    rider->mind->eventQueue.Post(CEventThrownOffBike(vehicle, vehicle->moveSpeed, CVec3(0.0f, 0.0f, 1.0f), 54, 2, 0,
                                                     nullptr, 0.0f, 0.0f, flags),
                                 0);
}

// A paused pose at a position of its clip with a blend.
void Pose(SgClump* clump, int32_t group, int32_t id, float blend, float position)
{
    // The animation is reused if the clump has it and added otherwise. With the blend delta at
    // zero and playing switched off, the pose holds until the next call. The sign of the position
    // is dropped, because the caller has already picked the clip by it: -0.5 on a clip 0.4 long
    // sets the time to 0.2.
    CAnimBlendAssociation* a = ClumpAnim(clump, id);
    if (!a)
        a = AnimClumpAddAssociation(clump, group, id);
    if (!a)
        return;
    a->blendAmount = blend;
    a->blendDelta = 0.0f;
    a->flags = static_cast<uint16_t>(a->flags & ~ANIM_ASSOC_PLAYING);
    a->SetCurrentTime(std::fabs(position) * RiderClipLength(a));
}

// The result points into the hierarchy's own matrix array, so callers that write through it change
// the skeleton in place. It is null without a clump, a hierarchy or that bone.
SgMatrix* BoneOf(SgClump* clump, int32_t bone)
{
    SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
    if (!h)
        return nullptr;
    const int32_t index = SgAnimHierarchyGetNodeIndex(h, bone);
    return index >= 0 ? &SgAnimHierarchyGetMatrices(h)[index] : nullptr;
}

// Shifts the translation alone and leaves the bone's rotation as it was. The delta is in world
// space, and an absent bone is ignored.
void MoveBone(SgClump* clump, int32_t bone, const CVec3& delta, float share)
{
    if (SgMatrix* m = BoneOf(clump, bone)) {
        m->pos.x += delta.x * share;
        m->pos.y += delta.y * share;
        m->pos.z += delta.z * share;
    }
}

CVec3 BonePoint(const SgMatrix& m, const CVec3& offset)
{
    return CVec3(m.right.x * offset.x + m.up.x * offset.y + m.at.x * offset.z + m.pos.x,
                 m.right.y * offset.x + m.up.y * offset.y + m.at.y * offset.z + m.pos.y,
                 m.right.z * offset.x + m.up.z * offset.y + m.at.z * offset.z + m.pos.z);
}

} // namespace

// With bit 17 set, anyone but a player is left alone. Otherwise a null ped is harmless, since
// UpdateRiderAnims returns when there is no clump.
void CMotorbikeEntity::ChooseSeatAnims(CPedEntity* ped, int32_t)
{
    if ((m_flags & (1ull << 17)) && !(ped && ped->IsPlayerType()))
        return;
    UpdateRiderAnims(ped, this, riderState, bikeHandling);
}

// The vehicle need not be a CMotorbikeEntity: the cast then gives null and the steps that touch
// bike fields are skipped. The lean and pitch blends in the state carry over from call to call, so
// each rider setup needs its own lasting state.
void CMotorbikeEntity::UpdateRiderAnims(CPedEntity* ped, CVehicleEntity* vehicle, CBikeRiderState& state,
                                        const CBikeHandling* bikeHandling)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    if (!clump || !vehicle)
        return;
    auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle);
    const float dt = CFrameClock::timeStep;
    const float skill = ped->RidingSkill();
    const bool player = ped->IsPlayerType();
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    CPedEntity* passenger = vehicle->passengers[0];

    // 1. Spinning too hard.
    const float spin = (skill + 1.0f) * 0.3f;
    // Squares are compared to spare a square root. Skill 0 allows a spin of 0.3 and skill 1 allows
    // 0.6. Posting here does not end the update, unlike the reversing case below.
    if (vehicle->turnSpeed.LengthSquared() > spin * spin) {
        PostTurnOver(ped, vehicle, 1);
        if (passenger && passenger != ped)
            PostTurnOver(passenger, vehicle, 0);
    }

    // 2. One hand off the bars of a bicycle.
    CAnimBlendAssociation* driveBy = DriveByPose(clump);
    // Dropping this request makes PlaceRiderHands leave that arm to the animation, so this update
    // has to come before the hands are placed.
    if (bike && vehicle->vehicleKind == 10 && (ClumpAnim(clump, kAnimReverse) || driveBy))
        bike->gripHands[1] = 0;

    // 3. Standing, reversing.
    const float f = CVec3::Dot(vehicle->moveSpeed, m.forward);
    // Compared with the signed forward speed as it stands, so the tests below work with a negative
    // value.
    const float maxReverse = vehicle->handling ? vehicle->handling->transmission.reverseTopSpeed : 0.0f;
    bool fastReverse = false;
    // The fade is started only if the standing pose is neither full nor already rising, which
    // keeps it from being restarted on each update.
    if (!driveBy && std::fabs(f) < 0.02f) {
        CAnimBlendAssociation* stand = ClumpAnim(clump, kAnimStand);
        if (!stand || !(stand->blendAmount >= 1.0f || stand->blendDelta > 0.0f))
            AnimClumpBlendAnimation(clump, state.animGroup, kAnimStand, 2.0f);
    } else if (f < 0.0f) {
        // With a reverse top speed of -0.1, skill 0 is thrown off below -0.35 and skill 1 below
        // -0.7; kind 2 doubles both.
        const float limit = maxReverse * (skill + 1.0f) * 3.5f * (vehicle->vehicleKind == 2 ? 2.0f : 1.0f);
        // A bike on its back may have no wheel on the ground, so a collision within the last 100
        // ms stands in for wheel contact.
        const bool upsideDownJustHit =
            m.up.z < -0.5f && CFrameClock::gameTimeMs - vehicle->m_lastCollisionTime < 100u;
        if (f < limit && (vehicle->WheelsOnGround() > 0 || upsideDownJustHit)) {
            PostTurnOver(ped, vehicle, 1);
            if (passenger && passenger != ped)
                PostTurnOver(passenger, vehicle, 0);
            // Leaves before the poses are set, so the lean and pitch blends keep their last
            // values.
            return;
        }
        // With -0.1 again, the reversing pose is started down to -0.15 while the gas is negative.
        // Faster than that, a player's lean is centred and the pitch goes fully back instead.
        if (vehicle->gasPedal < 0.0f && f > 1.5f * maxReverse)
            AnimClumpBlendAnimation(clump, state.animGroup, kAnimReverse, 4.0f);
        fastReverse = player && f < 1.5f * maxReverse;
    } else {
        for (int32_t id : {kAnimStand, kAnimReverse})
            if (CAnimBlendAssociation* a = ClumpAnim(clump, id))
                a->blendDelta = -4.0f;
    }

    // 4. What the standing, drive-by and reversing poses leave to the lean and pitch poses.
    const float stepMs = dt / 50.0f * 1000.0f;
    // Looked up afresh, because step 3 may just have added the standing pose.
    const CAnimBlendAssociation* stand = ClumpAnim(clump, kAnimStand);
    float w = stand ? 1.0f - std::min(PredictedBlend(stand, stepMs), 1.0f) : 1.0f;
    // The poses share one unit of weight: standing at 0.25 and drive-by at 0.5 leave 0.25 for lean
    // and pitch. Overlapping fades can ask for more than 1, hence the floor at zero below.
    w -= std::max(PredictedBlend(driveBy, stepMs), 0.0f);
    w -= std::max(PredictedBlend(ClumpAnim(clump, kAnimReverse), stepMs), 0.0f);
    w = std::max(w, 0.0f);

    // 5. Lean position.
    const float fullLean = bikeHandling ? bikeHandling->values[6 - 1] : 0.0f;
    // A lean of 0.3 against a full lean of 0.6 gives 0.5. A missing or zero full lean gives 0 and
    // avoids the division.
    float g = fullLean != 0.0f ? std::clamp(state.leanAngle / fullLean, -1.0f, 1.0f) : 0.0f;
    if (fastReverse)
        g = 0.0f;
    // Raising the factor to the time step makes the smoothing independent of frame rate: two steps
    // of 1 end where one step of 2 does. At a step of 1 the blend closes 14% of the gap.
    const float k = std::pow(0.86f, dt);
    state.leanAnimBlend = k * state.leanAnimBlend + (1.0f - k) * g;

    // 6, 7. Pitch position of a player rider.
    float leanWeight = 1.0f, pitchWeight = 0.0f;
    if (player) {
        float q = 0.0f;
        if (fastReverse) {
            q = -1.0f;
        } else if (!passenger) {
            q = state.pitchInput;
            // The bike's line timers, or the kind-2 car's own wheel timers (which keep no high-wheelie mark).
            const CCarEntity* quad = bike || vehicle->vehicleKind != 2 ? nullptr : dynamic_cast<CCarEntity*>(vehicle);
            const float* t = bike ? bike->wheelContactTimer : (quad ? quad->wheelContactTimer : nullptr);
            if (t) {
                if (bike)
                    bike->bikeFlags = static_cast<uint8_t>(bike->bikeFlags & ~kHighWheelie);
                bool high = false;
                const float wheelie = bikeHandling ? bikeHandling->values[11 - 1] : 0.0f;
                const float stoppie = bikeHandling ? bikeHandling->values[12 - 1] : 0.0f;
                bool skipBrakeRule = false;
                // First wheel pair off the ground, nose up, second pair touching. With a wheelie
                // value of 0.5 the mark is set once forward.z passes 0.25, and past 0.35 the rider
                // is moved at least 0.25 forward.
                if (t[0] == 0.0f && t[1] == 0.0f && m.forward.z > 0.0f && (t[2] != 0.0f || t[3] != 0.0f)) {
                    const float o = wheelie - m.forward.z;
                    high = o < 0.5f * wheelie;
                    if (o < 0.15f) {
                        q = std::max(q, 0.25f);
                        skipBrakeRule = true;
                    }
                } else if (t[2] == 0.0f && t[3] == 0.0f && m.forward.z < 0.0f && (t[0] != 0.0f || t[1] != 0.0f)) {
                    // The limit shares the sign of forward.z: at -0.5, a nose lower than -0.2
                    // counts as high.
                    high = stoppie - m.forward.z > 0.6f * stoppie;
                }
                if (bike && high)
                    bike->bikeFlags |= kHighWheelie;
                if (!skipBrakeRule) {
                    const float maxSpeed = vehicle->handling ? vehicle->handling->transmission.topSpeed : 0.0f;
                    if (f > 0.01f && vehicle->brakePedal > 0.5f)
                        q = std::max(q, 0.1f);
                    else if (q <= 0.0f && vehicle->gasPedal > 0.5f && f < 0.3f * maxSpeed)
                        q = std::min(q, -0.3f);
                }
            }
            // Pitch fades out as the lean grows: a lean of 0.43 halves it, and at 0.56 nothing is
            // left, the same value at which lean takes over the weights below.
            if (std::fabs(g) > 0.3f)
                q *= std::max(0.0f, 1.0f - (std::fabs(g) - 0.3f) / 0.26f);
        }
        const float h = std::pow(0.89f, dt);
        state.pitchAnimBlend = h * state.pitchAnimBlend + (1.0f - h) * q;

        // 8. Weights.
        const float lean = state.leanAnimBlend, pitch = state.pitchAnimBlend;
        // Lean is tested first and wins when both are large. Otherwise the weights follow the
        // direction of the pair: lean 0.3 and pitch 0.4 give 0.6 and 0.8. Near zero the defaults
        // stay, which avoids dividing by a tiny length.
        if (std::fabs(lean) > 0.56f) {
            leanWeight = 1.0f;
            pitchWeight = 0.0f;
        } else if (std::fabs(pitch) > 0.56f) {
            leanWeight = 0.0f;
            pitchWeight = 1.0f;
        } else {
            const float length = std::sqrt(lean * lean + pitch * pitch);
            if (length > 0.01f) {
                leanWeight = std::fabs(lean) / length;
                pitchWeight = std::fabs(pitch) / length;
            }
        }
    } else {
        state.pitchAnimBlend = 0.0f;
    }
    const float lean = state.leanAnimBlend, pitch = state.pitchAnimBlend;
    const int32_t group = state.animGroup;
    // The opposite clip is set to zero blend in the same update, so a change of side leaves
    // nothing of the old pose behind.
    Pose(clump, group, lean > 0.0f ? kAnimLeanRight : kAnimLeanLeft, w * leanWeight, lean);
    Pose(clump, group, lean > 0.0f ? kAnimLeanLeft : kAnimLeanRight, 0.0f, 0.0f);
    Pose(clump, group, pitch > 0.0f ? kAnimLeanForward : kAnimLeanBack, w * pitchWeight, pitch);
    Pose(clump, group, pitch > 0.0f ? kAnimLeanBack : kAnimLeanForward, 0.0f, 0.0f);

    // 9. The head buffeted at speed.
    if (f > 0.3f) {
        for (int32_t bone : {4, 5}) {
            if (SgMatrix* b = BoneOf(clump, bone)) {
                const SgV3d axis{0.0f, 0.0f, 1.0f};
                // Each bone gets its own draw, and the swing widens with speed: at 0.5 the angle
                // lies within 3 either way.
                const float angle = (GameRandomUnit() * 2.0f - 1.0f) * 6.0f * f;
                SgMatrixRotate(b, &axis, angle, SG_COMBINE_PRE);
            }
        }
        ped->SetPedFlag(PED_FLAG2_BONES_CURRENT, false);
    }
}

// Works on the final bone matrices, pulling each requested arm to its grip. The requests in
// gripHands are used up here and must be set again before the next call.
void CMotorbikeEntity::PlaceRiderHands(CPedEntity* ped)
{
    if (!ped || (!gripHands[0] && !gripHands[1]))
        return;
    SgClump* clump = ped->GetClump();
    const SgMatrix* hand = BoneOf(clump, 24);
    if (!hand) {
        gripHands[0] = gripHands[1] = 0;
        return;
    }
    CModelDef* def = CModelDefStore::Get(m_modelIndex);
    const auto* vdef =
        def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
    const CVec3 bargrip = vdef && vdef->structure ? vdef->structure->dummies[kBargripDummy] : CVec3(0.0f, 0.0f, 0.0f);
    const SgFrame* chassis = partFrames[1];
    CVec3 local;
    CVec3 handPoint;
    bool throughChassis = false;
    // A zero dummy position counts as no dummy. The dummy is taken through the chassis frame, the
    // fixed fallback points through the vehicle's own matrix.
    if (bargrip != CVec3(0.0f, 0.0f, 0.0f) && chassis) {
        local = bargrip;
        throughChassis = true;
        handPoint = BonePoint(*hand, CVec3(-0.075f, -0.03f, 0.0f));
    } else {
        local = m_modelIndex == 509 ? CVec3(0.25f, 0.21f, 0.69f) : CVec3(0.25f, 0.29f, 0.525f);
        handPoint = BonePoint(*hand, CVec3(0.0f, 0.0f, 0.0f));
    }
    auto toWorld = [&](const CVec3& p) {
        return throughChassis ? BonePoint(chassis->ltm, p) : MultiplyPoint(GetFullMatrix(), p);
    };
    const bool player = ped->IsPlayerType();
    if (gripHands[1]) {
        const CVec3 delta = toWorld(local) - handPoint;
        for (int32_t bone : {24, 25, 26})
            MoveBone(clump, bone, delta, 1.0f);
        // The upper bones take a falling share of the shift, which spreads the stretch along the
        // arm: a gap of 0.09 moves the hand by 0.09 and the next two bones by 0.06 and 0.03.
        MoveBone(clump, 23, delta, 0.667f);
        MoveBone(clump, 22, delta, 0.333f);
        if (player)
            MoveBone(clump, 301, delta, 0.333f);
    }
    if (gripHands[0]) {
        const SgMatrix* left = BoneOf(clump, 34);
        if (left) {
            // The other grip is the mirror image across the vehicle's centre line, so x 0.25
            // becomes -0.25.
            const CVec3 mirrored(-local.x, local.y, local.z);
            const CVec3 delta = toWorld(mirrored) - BonePoint(*left, CVec3(0.0f, 0.0f, 0.0f));
            for (int32_t bone : {34, 35, 36})
                MoveBone(clump, bone, delta, 1.0f);
            MoveBone(clump, 33, delta, 0.75f);
            MoveBone(clump, 32, delta, 0.4f);
            if (player)
                MoveBone(clump, 302, delta, 0.4f);
        }
    }
    gripHands[0] = gripHands[1] = 0;
}
