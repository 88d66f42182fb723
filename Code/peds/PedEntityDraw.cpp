/*
 * Poses and draws a ped, and handles its teleport, seating, removal and validity checks. PreDraw
 * rebuilds the skeleton and then edits the resulting bone matrices in place, so PreDraw has to
 * come before Draw, which renders the body followed by the held weapon, goggles and jetpack. Bone
 * queries depend on PED_FLAG2_BONES_CURRENT: while it is set they read the live matrices,
 * otherwise they fall back to a fixed table of offsets. Held weapons may be queued in a render
 * list and drawn later through a callback.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/render/RenderLists.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/worldfx/WorldRenderer.h"

namespace {

// One white drip of water through the small-splash particles, at the given alpha.
void EmitPedDrip(const CVec3& position, const CVec3& velocity, float alpha)
{
    // PreCreated may yield no effect, in which case the drip is silently dropped.
    if (CFxEffectInstance* splash = CFxSystem::PreCreated(CFxSystem::FX_SPLASH))
        splash->EmitParticle(position, velocity, CFxParticleParams(1.0f, 1.0f, 1.0f, alpha, 1.0f, 1.0f, 1.0f), 0, 0.0f,
                             -1.0f, 1.2f, 0.6f);
}

// Bit of bodyPose.state that makes PreDraw apply the lean; the swim, jetpack and in-air poses
// clear it.
constexpr uint32_t kPoseFollowSlope = 0x8;
constexpr uint64_t kEntityMarkedForRemoval = 1ull << 11;
constexpr int32_t kPlayerRenderState = 30;
constexpr int32_t kMinigun = 38;
constexpr uint32_t kPlayerFlagDrawWeapon = 1u << 12;
constexpr int32_t kDrawBlipKindPed = 2;

// Bone offsets relative to the ped's matrix for a skeleton that is not up to date, indexed by bone id.
const CVec3 kStaticBoneOffsets[32] = {
    {0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.4f},   {0.0f, 0.0f, 0.6f},
    {0.0f, 0.0f, 0.7f},   {0.0f, 0.0f, 0.8f},   {0.0f, 0.0f, 0.8f},   {0.0f, 0.0f, 0.7f},   {0.1f, 0.0f, 0.6f},
    {0.2f, 0.0f, 0.6f},   {0.2f, 0.0f, 0.4f},   {0.2f, 0.0f, 0.0f},   {0.2f, 0.0f, 0.0f},   {0.2f, 0.0f, 0.0f},
    {-0.1f, 0.0f, 0.6f},  {-0.2f, 0.0f, 0.6f},  {-0.2f, 0.0f, 0.4f},  {-0.2f, 0.0f, 0.0f},  {-0.2f, 0.0f, 0.0f},
    {-0.2f, 0.0f, 0.0f},  {-0.1f, 0.0f, -0.3f}, {-0.1f, 0.0f, -0.5f}, {-0.1f, 0.0f, -0.9f}, {-0.1f, 0.0f, -0.9f},
    {0.1f, 0.0f, -0.3f},  {0.1f, 0.0f, -0.5f},  {0.1f, 0.0f, -0.9f},  {0.1f, 0.0f, -0.9f},  {0.0f, 0.0f, 0.2f},
    {0.1f, 0.0f, 0.5f},   {-0.1f, 0.0f, 0.5f},
};

CVec3 ScenePosition(const SgMatrix& m) { return CVec3(m.pos.x, m.pos.y, m.pos.z); }

// Takes p from the matrix's own space to the space the matrix is placed in: x runs along right, y
// along up and z along at, then the position is added.
CVec3 SceneTransform(const SgMatrix& m, const CVec3& p)
{
    return CVec3(m.right.x * p.x + m.up.x * p.y + m.at.x * p.z + m.pos.x,
                 m.right.y * p.x + m.up.y * p.y + m.at.y * p.z + m.pos.y,
                 m.right.z * p.x + m.up.z * p.y + m.at.z * p.z + m.pos.z);
}

// Returns a pointer into the live matrix array, so writing through it changes the pose that is
// drawn. The result is null without a clump, without a skin hierarchy or when the skeleton lacks
// the bone, and callers must test for that.
SgMatrix* HierarchyMatrix(SgClump* clump, int32_t bone)
{
    SgAnimHierarchy* h = clump ? GetClumpSkinHierarchy(clump) : nullptr;
    if (!h)
        return nullptr;
    const int32_t index = SgAnimHierarchyGetNodeIndex(h, bone);
    return index >= 0 ? &SgAnimHierarchyGetMatrices(h)[index] : nullptr;
}

// A bone the skeleton lacks is skipped without notice, which lets PreDraw name bones without
// checking the model first.
void RotateBone(SgClump* clump, int32_t bone, float degrees, int32_t combine)
{
    if (SgMatrix* m = HierarchyMatrix(clump, bone)) {
        const SgV3d axis{0.0f, 0.0f, 1.0f};
        SgMatrixRotate(m, &axis, degrees, combine);
    }
}

void ScaleBone(SgClump* clump, int32_t bone, const SgV3d& scale)
{
    if (SgMatrix* m = HierarchyMatrix(clump, bone))
        SgMatrixScale(m, &scale, SG_COMBINE_PRE);
}

// Uses the low 16 bits, so the result runs from 0 up to but not including 1; 0x8000 gives 0.5.
float Uniform() { return static_cast<float>(GameRandom() & 0xffff) / 65536.0f; }

// A scale vector whose three components lie in 1 - k .. 1 + k, drawn separately.
SgV3d FlapScale(float k)
{
    // Uniform() * 2 - 1 spreads the draw over -1 to 1. With k = 0.1 and a draw of 0.75 the
    // component is 1 + 0.1 * 0.5 = 1.05; k = 0 gives exactly 1.
    const float x = 1.0f + k * (Uniform() * 2.0f - 1.0f);
    const float y = 1.0f + k * (Uniform() * 2.0f - 1.0f);
    const float z = 1.0f + k * (Uniform() * 2.0f - 1.0f);
    return SgV3d{x, y, z};
}

// The model type is checked before the downcast; null comes back for a null entity, one without a
// model, or a model of another type.
CVehicleModelDef* VehicleModelOf(const CWorldEntity* v)
{
    CModelDef* def = v ? v->GetModel() : nullptr;
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// The camera's axes: along its view, to its right and up.
void CameraAxes(CVec3& right, CVec3& forward, CVec3& up)
{
    forward = CGameCamera::GetViewDirection();
    right = CVec3::Cross(forward, CVec3(0.0f, 0.0f, 1.0f));
    // Looking almost straight up or down leaves the cross product near zero, and normalising that
    // would give garbage, so the world x axis steps in. The limit of 1e-6 on the squared length
    // means a length of 0.001.
    if (right.LengthSquared() < 1e-6f)
        right = CVec3(1.0f, 0.0f, 0.0f);
    right.MakeUnit();
    up = CVec3::Cross(right, forward);
}

} // namespace

// Works for any id without reading past the table's 32 entries.
const CVec3& CPedEntity::StaticBoneOffset(int32_t bone)
{
    if (bone >= 0 && bone < 32)
        return kStaticBoneOffsets[bone];
    // The legs' and the head's further bones stand for the nearest table entry; any other id for the root.
    switch (bone) {
    case 41: case 42: case 43: case 44:
        // 41 to 44 map to entries 21 to 24, and 51 to 54 below map to 25 to 28.
        return kStaticBoneOffsets[bone - 20];
    case 51: case 52: case 53: case 54:
        return kStaticBoneOffsets[bone - 26];
    case 201:
        return kStaticBoneOffsets[5];
    case 301:
        return kStaticBoneOffsets[9];
    case 302:
        return kStaticBoneOffsets[15];
    default:
        return kStaticBoneOffsets[0];
    }
}

const SgMatrix* CPedEntity::BoneMatrix(int32_t bone) const { return HierarchyMatrix(GetClump(), bone); }

// Gives the bone's position from the best source at hand: the live matrix if the bones are
// current, the fixed offset if they are not, and the ped's own position if the skeleton lacks the
// bone. With updateFirst the skeleton is rebuilt at most once, because the flag set here spares
// later calls the work.
void CPedEntity::BoneWorldPosition(CVec3& out, int32_t bone, bool updateFirst)
{
    if (updateFirst && !HasPedFlag(PED_FLAG2_BONES_CURRENT)) {
        UpdateSkeleton();
        SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    }
    if (!HasPedFlag(PED_FLAG2_BONES_CURRENT)) {
        out = MultiplyPoint(GetFullMatrix(), StaticBoneOffset(bone));
        return;
    }
    const SgMatrix* m = BoneMatrix(bone);
    out = m ? ScenePosition(*m) : GetPosition();
}

void CPedEntity::TransformByBone(CVec3& point, int32_t bone, bool updateFirst)
{
    if (updateFirst && !HasPedFlag(PED_FLAG2_BONES_CURRENT)) {
        UpdateSkeleton();
        SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    }
    if (!HasPedFlag(PED_FLAG2_BONES_CURRENT)) {
        point = MultiplyPoint(GetFullMatrix(), StaticBoneOffset(bone));
        return;
    }
    // With current bones, point goes in relative to the bone and comes out as a world position.
    const SgMatrix* m = BoneMatrix(bone);
    point = m ? SceneTransform(*m, point) : GetPosition();
}

// Yields the head position and the midpoint between two hand frames. An entry without a slot or
// matrix counts as the ped's position, so the outputs are filled in either way.
void CPedEntity::GetHeadAndHandPoints(CVec3& head, CVec3& hands, bool spread)
{
    auto framePosition = [this](int32_t entry) {
        const CAnimBoneSlot* slot = bodyPartFrames[entry];
        const SgMatrix* m = slot ? BoneMatrix(slot->nodeId) : nullptr;
        return m ? ScenePosition(*m) : GetPosition();
    };
    head = framePosition(2);
    hands = (framePosition(9) + framePosition(10)) * 0.5f;
    // Pushes the two points apart on screen: the head goes 0.5 right and 0.2 up, the hands the
    // opposite way, adding 1.0 sideways and 0.4 upwards between them.
    if (spread) {
        CVec3 right, forward, up;
        CameraAxes(right, forward, up);
        head += right * 0.5f + up * 0.2f;
        hands -= right * 0.5f + up * 0.2f;
    }
}

// Spreads a limb's roll over the extra bones 302 and 301 so the skin turns gradually. A side is
// skipped if one of its three bones is absent.
void CPedEntity::UpdateTwistBones(SgClump* clump)
{
    // A twist bone takes the source bone's matrix with half of its first angle relative to the parent.
    auto twist = [clump](int32_t parentBone, int32_t sourceBone, int32_t twistBone) {
        SgMatrix* parentMatrix = HierarchyMatrix(clump, parentBone);
        SgMatrix* sourceMatrix = HierarchyMatrix(clump, sourceBone);
        SgMatrix* twistMatrix = HierarchyMatrix(clump, twistBone);
        if (!parentMatrix || !sourceMatrix || !twistMatrix)
            return;
        *twistMatrix = *sourceMatrix;
        // Both wrappers are bound to live matrices: parent is only read, while bone writes its
        // result back through PushToSceneMatrix. They are detached before the lambda ends.
        CPlacementMatrix parent, bone;
        parent.BindTo(parentMatrix, 0);
        bone.BindTo(twistMatrix, 0);
        CPlacementMatrix relative = MultiplyMatrices(parent.InverseOrthonormal(), bone);
        // Kept aside and restored after the angles are set, so halving the roll leaves the twist
        // bone at the source bone's place. A first angle of 60 degrees relative to the parent
        // becomes 30.
        const CVec3 offset = relative.position;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        relative.GetEulerAngles(&a, &b, &c, 21);
        relative.SetEulerAngles(21, a * 0.5f, b, c);
        relative.position = offset;
        bone.CopyRows(MultiplyMatrices(parent, relative));
        bone.PushToSceneMatrix();
        parent.Detach();
        bone.Detach();
    };
    twist(31, 32, 302);
    twist(21, 22, 301);
}

// Peds in the PED_DRIVING state get no pose update, shadow or drips from this call.
void CPedEntity::PrepareDraw()
{
    if (pedState == PED_DRIVING)
        return;
    PreDraw();
}

// Order matters here. Task poses and the lean come before UpdateSkeleton, which turns them into
// matrices; scaling and rotating of single bones comes after it, since another rebuild would wipe
// those edits.
void CPedEntity::PreDraw()
{
    SgClump* clump = GetClump();
    const float step = CFrameClock::timeStep;
    const CVec3 pos = GetPosition();

    // One pose source wins, in the order swim, jetpack, task 241, lean. The first three clear the
    // follow-slope bit, so the lean does not resume through that bit once the task ends.
    if (CTask* swim = mind ? mind->SwimTask() : nullptr) {
        static_cast<CTaskSimpleSwim*>(swim)->ApplyBodyTilt(this);
        bodyPose.state &= ~kPoseFollowSlope;
    } else if (CTask* jet = mind ? mind->JetpackTask() : nullptr) {
        static_cast<CTaskSimpleJetpackFlight*>(jet)->PoseBones(this);
        bodyPose.state &= ~kPoseFollowSlope;
    } else if (CTask* air = mind ? mind->ActiveTask241() : nullptr) {
        static_cast<CTaskSimpleInAir*>(air)->PoseBones(this);
        bodyPose.state &= ~kPoseFollowSlope;
    } else if ((bodyPose.state & kPoseFollowSlope) || (!IsPlayerType() && bodyPose.lean != 0.0f)) {
        bodyPose.ApplyLean();
    }

    // From here on BoneWorldPosition reads real matrices, which the shadow and blood code below
    // rely on when passing updateFirst as false.
    SetPedFlag(PED_FLAG2_BONES_CURRENT, true);
    UpdateSkeleton();

    // minigunSpin is in radians per time step and is converted to degrees: a spin of 0.2 over a
    // step of 1 turns the barrel about 11.5 degrees. The turn adds to the frame's matrix, so it
    // must stop while the game is paused.
    if (!CFrameClock::IsPaused() && playerData && CurrentWeaponType() == kMinigun && weaponClump) {
        if (SgFrame* barrel = FindFrameByName(weaponClump, "minigun2")) {
            const SgV3d axis{1.0f, 0.0f, 0.0f};
            SgFrameRotate(barrel, &axis, playerData->minigunSpin * step * 180.0f / kPi, SG_COMBINE_PRE);
        }
    }

    // Shadow from the sun.
    if (HasFlag(ENTITY_FLAG_VISIBLE) && (!CShadowStore::shadowsDisabled || CPostProcessing::IsVisionModeOn())) {
        CVec3 head;
        BoneWorldPosition(head, 0, false);
        const float range = CShadowStore::pedShadowDistance;
        if ((head - CGameCamera::GetPosition()).LengthSquared() < range * range && !HasPhys(PHYS_IN_WATER)) {
            bool cast = true;
            // Inside a vehicle a ped casts its own shadow only for vehicle kinds 2, 9 and 10, or
            // while getting out.
            if (IsInVehicle()) {
                const int32_t kind = vehicle ? vehicle->vehicleKind : -1;
                cast = kind == 2 || kind == 9 || kind == 10 || pedState == PED_EXIT_CAR;
            }
            // The real-time shadow has first claim; the stored ped shadow is queued only when that
            // request is refused, so a ped never gets both here.
            if (cast && !CRealTimeShadowManager::RequestShadow(this))
                CShadowStore::QueuePedShadow(this, CEnvironmentCycle::sunShadowRings[0][CEnvironmentCycle::sunIndex],
                                             CEnvironmentCycle::sunShadowRings[1][CEnvironmentCycle::sunIndex],
                                             CEnvironmentCycle::sunShadowRings[2][CEnvironmentCycle::sunIndex],
                                             CEnvironmentCycle::sunShadowRings[3][CEnvironmentCycle::sunIndex],
                                             CEnvironmentCycle::sunShadowRings[4][CEnvironmentCycle::sunIndex],
                                             CEnvironmentCycle::sunShadowRings[5][CEnvironmentCycle::sunIndex]);
        }
    }

    // Done before the flapping below scales bones 31, 32, 21 and 22, because the twist relies on
    // an inverse meant for unscaled axes.
    if (m_modelIndex == 0) {
        if (clump)
            UpdateTwistBones(clump);
        m_flags |= ENTITY_FLAG_NO_BONE_UPDATE;
    }

    // Clothes flap in the wind and at speed.
    float flap = 0.0f;
    // The driver's flap strength is the vehicle's speed along its own forward axis, so sideways
    // sliding adds nothing. Passengers get none from this.
    if (IsInVehicle() && vehicle && vehicle->driver == this &&
        (vehicle->physicsClass == 9 || (vehicle->physicsClass == 0 && vehicle->IsOpenToAir())))
        flap = CVec3::Dot(vehicle->moveSpeed, static_cast<CWorldEntity*>(vehicle)->GetFullMatrix().forward);
    float pushX = 0.0f;
    float pushY = 0.0f;
    // Strength is how far the push's length lies from 1: a push of (3, 4) has length 5 and gives
    // 4, while a length of exactly 1 gives none. The larger of this and the riding value is used.
    if (IsPlayerType() && !CAttributeZones::PlayerInNoWeatherZone() &&
        CWeatherSystem::GetDownwashPush(&pushX, &pushY, pos))
        flap = std::max(flap, std::fabs(std::sqrt(pushX * pushX + pushY * pushY) - 1.0f));
    const COutfit* outfit = playerData ? playerData->outfit : nullptr;
    // With "vest" or "torso" on the upper body there is no loose cloth to move, so the strength is
    // dropped whatever its source.
    if (IsPlayerType() && outfit && (outfit->TorsoItemIs("vest") || outfit->TorsoItemIs("torso")))
        flap = 0.0f;
    if (flap != 0.0f && clump) {
        ScaleBone(clump, 4, FlapScale(0.2f * flap));
        // One draw is shared by both shoulders and bone 3 so that they swell together; separate
        // draws would make the sides jitter against each other. The arms share theirs for the same
        // reason.
        const SgV3d shoulders = FlapScale(0.1f * flap);
        ScaleBone(clump, 31, shoulders);
        ScaleBone(clump, 21, shoulders);
        // On foot with a jetpack task, bone 3 keeps its size.
        if (IsInVehicle() || !(mind && mind->JetpackTask()))
            ScaleBone(clump, 3, shoulders);
        const SgV3d arms = FlapScale(0.2f * flap);
        ScaleBone(clump, 32, arms);
        ScaleBone(clump, 22, arms);
    }

    // Part 2 is the head; RemoveBodyPart records it, and the mesh is hidden here by shrinking its
    // bones to nothing. This must be redone after each skeleton rebuild.
    const bool headless = HasPedFlag(PED_FLAG_BODY_PART_REMOVED) && removedBodyPart == 2;
    if (headless && clump)
        for (int32_t bone : {5, 8, 6, 7})
            ScaleBone(clump, bone, SgV3d{0.0f, 0.0f, 0.0f});

    // A nod that dies away: the tilt is -5 degrees at an angle of pi/2 and shrinks to zero as the
    // angle runs down. Once the angle is zero or less the block is skipped, so overshooting on the
    // last step does no harm.
    if (stepBobAngle > 0.0f) {
        const float e = -5.0f * std::sin(stepBobAngle);
        stepBobAngle -= stepBobSpeed * step;
        if (clump) {
            if (!IsPlayerType()) {
                RotateBone(clump, 302, e, SG_COMBINE_PRE);
                RotateBone(clump, 301, e, SG_COMBINE_PRE);
            }
            RotateBone(clump, 201, e, SG_COMBINE_PRE);
        }
    }

    const float wind = CWeatherSystem::wind;
    if (wind > 0.0f && clump) {
        // One random angle between -wind and +wind times 0.0025 degrees, shared by all the bones
        // below; a wind of 1 gives at most 0.0025 degrees either way.
        const float angle = (2.0f * wind * Uniform() - wind) * 0.0025f;
        for (int32_t bone : {42, 52, 33, 23, 32, 22, 43, 53, 34, 24, 5})
            RotateBone(clump, bone, angle, SG_COMBINE_POST);
    }

    // Testing bit 4 of the frame counter makes the blood come in bursts, four frames on and four
    // off.
    if (headless && !HasPedFlag(64 + 37) && pedState != PED_DEAD && (CFrameClock::frameCounter & 4)) {
        CVec3 neck;
        BoneWorldPosition(neck, 5, false);
        CFxSystem::EmitBlood(neck, GetFullMatrix().up * 0.6f, 16, m_lightLevel);
    }

    // Rain drips off a ped standing in the rain.
    const float camera2 = (pos - CGameCamera::GetPosition()).LengthSquared();
    // The cheap tests come first, since the sphere update below is costly. 625 is a squared
    // distance, so drips appear within 25 units of the camera.
    if (CWeatherSystem::rain > 0.3f && CGameCamera::headroom > 15.0f && !IsInVehicle() && currentArea == 0 &&
        pos.z < 900.0f && !CAttributeZones::CameraInNoWeatherZone() && camera2 < 625.0f && clump) {
        CModelDef* def = GetModel();
        CPedModelDef* pedDef = def && def->GetModelType() == MODEL_TYPE_PED ? static_cast<CPedModelDef*>(def) : nullptr;
        if (pedDef && pedDef->hitSpheres) {
            // Moves the hit spheres to the current pose; the centres read below would otherwise be
            // stale.
            pedDef->UpdateBoneSpheresWorld(clump);
            const CVec3* velocity = CPlayerRecord::GetVelocity(-1);
            const CVec3 v = velocity ? *velocity : CVec3(0.0f, 0.0f, 0.0f);
            const bool busy = pedState == PED_ATTACK || pedState == PED_FIGHT || pedState == 42 || !IsLiving();
            // Needs near standstill on both horizontal axes, so the drip's horizontal speed,
            // scaled by 50, stays within 2.5 per axis.
            if (std::fabs(v.x) <= 0.05f && std::fabs(v.y) <= 0.05f && !busy &&
                CPlayerPedEntity::IsStandingInRain(this) && !AnimClumpGetAssociation(clump, 10)) {
                const CCollisionShapeData* spheres = pedDef->hitSpheres->data;
                for (int32_t i = 0; spheres && i < spheres->numSpheres; ++i) {
                    const CCollisionSphere& s = spheres->spheres[i];
                    if (s.piece != 5 && s.piece != 6 && s.piece != 9)
                        continue;
                    // Starts near the top of the sphere, three quarters of its radius above the
                    // centre, with up to 0.08 of sideways scatter. A radius of 0.2 puts the drip
                    // 0.15 up.
                    const CVec3 p = s.centre + CVec3((Uniform() * 2.0f - 1.0f) * 0.08f, (Uniform() * 2.0f - 1.0f) * 0.08f,
                                                     0.75f * s.radius);
                    EmitPedDrip(p, v * 50.0f, 0.35f);
                }
            }
        }
    }

    // A wet player drips on its own account, rain or not, until submersion passes 29. Wetness sets
    // the opacity: 50 gives an alpha of 0.5.
    if (playerData && playerData->wetness > 0 && playerData->submersion <= 29) {
        const CVec3 p = pos + CVec3((Uniform() * 2.0f - 1.0f) * 0.3f, (Uniform() * 2.0f - 1.0f) * 0.3f,
                                    Uniform() * 1.0f - 0.8f);
        EmitPedDrip(p, CVec3(0.0f, 0.0f, 0.0f), static_cast<float>(playerData->wetness) / 100.0f);
    }

    // An occupant takes on the vehicle's light so that the two match.
    if (IsInVehicle() && vehicle)
        m_lightLevel = vehicle->m_lightLevel;
}

namespace {

// A weapon held in both hands.
constexpr uint32_t kWeaponFlagTwin = 0x800;

// The render list hands the ped back as an untyped pointer, so only a CPedEntity pointer may be
// queued with this callback.
void DrawQueuedWeapon(void* ped, float) { static_cast<CPedEntity*>(ped)->DrawHeldWeapon(); }

} // namespace

// Runs either straight from Draw or later from the render list, so it checks the weapon clump and
// the hand bone itself.
void CPedEntity::DrawHeldWeapon()
{
    if (!weaponClump)
        return;
    const int32_t type = CurrentWeaponType();
    // Type 46 hangs from bone 3; the other types sit in the hand at bone 24.
    const SgMatrix* hand = BoneMatrix(type == 46 ? 3 : 24);
    if (!hand)
        return;
    // The returned value goes back to ResetLighting at the end. Nothing returns in between, so the
    // pair stays balanced.
    const bool lit = ApplyLighting();
    UpdateGunFlash(false);
    ::DrawHeldWeapon(weaponClump, type, *hand);
    // Twin weapons reuse the one clump, drawn a second time at bone 34. The flash is updated
    // before each drawing because both hands share it.
    if (CWeaponData::Get(type, CurrentWeaponSkill()).flags & kWeaponFlagTwin) {
        if (const SgMatrix* other = BoneMatrix(34)) {
            UpdateGunFlash(true);
            DrawHeldWeaponInOtherHand(weaponClump, *other);
        }
    }
    ResetLighting(lit);
}

void CPedEntity::Draw()
{
    if (CWorldRenderer::renderMode == 3)
        return;
    if (HasPedFlag(PED_FLAG2_NOT_DRAWN))
        return;
    // A ped not marked visible is still drawn when drawOverride is on, except in render mode 2.
    if (!HasFlag(ENTITY_FLAG_VISIBLE) && !(CWorldRenderer::drawOverride && CWorldRenderer::renderMode != 2))
        return;
    if (IsInVehicle() && pedState != PED_EXIT_CAR && !(mind && mind->taskManager.FindCurrentTaskOfType(824))) {
        if (!HasPedFlag(PED_FLAG_DRAWN_IN_VEHICLE))
            return;
        if (!IsPlayerType() && vehicle && vehicle->physicsClass != 9 && vehicle->vehicleKind != 2) {
            const int32_t quality = CMobileSettings::GetValue(CMobileSettings::kVisualQuality);
            const float detail = quality <= 0 ? 0.65f : (quality == 1 ? 0.83f : 1.0f);
            // Non-player occupants are dropped beyond a range set by quality and vehicle class: at
            // quality 0 it is 0.65 * 25 = 16.25 units, or 26 for physics class 5, before the
            // camera's scale. Players, class 9 and kind 2 are exempt.
            const float range = detail * (vehicle->physicsClass == 5 ? 40.0f : 25.0f) * CGameCamera::lodDistanceScale;
            if ((GetPosition() - CGameCamera::GetPosition()).LengthSquared() > range * range)
                return;
        }
    }

    const bool player = IsPlayerType();
    intptr_t savedState = 0;
    // Saved only after the early returns, so that each path which changes the state also reaches
    // the restore at the end.
    if (player) {
        SgRenderStateGet(kPlayerRenderState, &savedState);
        SgRenderStateSet(kPlayerRenderState, 1);
    }
    // Read once, so the set-up before the body and the restore after it cannot disagree. The two
    // restores run in reverse order.
    const bool vision = CPostProcessing::IsVisionModeOn();
    if (vision) {
        CPostProcessing::ForceNightLook();
        CPostProcessing::SetPedHeatLights(this);
    }
    CWorldEntity::Draw();
    if (vision) {
        CPostProcessing::RestorePedLights();
        CPostProcessing::RestoreNightLook();
    }

    // The weapon stays hidden while swimming or carrying something, and for a player unless the
    // draw-weapon flag is set.
    if (weaponClump && (!playerData || (playerData->flags & kPlayerFlagDrawWeapon)) && !(mind && mind->SwimTask()) &&
        !GetCarryTask()) {
        // When the list does not accept the entry, the weapon is drawn on the spot instead.
        if (!AddPedWeapon(this, DrawQueuedWeapon))
            DrawHeldWeapon();
        HideGunFlash();
    }

    if (gogglesClump) {
        if (const SgMatrix* head = BoneMatrix(5)) {
            if (SgFrame* frame = SgClumpGetFrame(gogglesClump)) {
                // Follows the head bone, moved 0.084 along the bone's up axis. The matrix is
                // written directly, so the frame must be marked dirty for the change to take
                // effect.
                frame->modelling = *head;
                frame->modelling.pos.x += head->up.x * 0.084f;
                frame->modelling.pos.y += head->up.y * 0.084f;
                frame->modelling.pos.z += head->up.z * 0.084f;
                SgFrameMarkDirty(frame);
            }
            SgClumpRender(gogglesClump);
        }
    }

    if (CTask* jet = mind ? mind->JetpackTask() : nullptr)
        static_cast<CTaskSimpleJetpackFlight*>(jet)->Render(this);
    SetPedFlag(PED_FLAG2_DRAWN, true);
    if (player)
        SgRenderStateSet(kPlayerRenderState, savedState);
}

// Leaves the world grid before the move and re-enters it afterwards, so the ped is filed under its
// new position. Both speeds are cleared so that no motion carries over.
void CPedEntity::Teleport(float x, float y, float z)
{
    // Players lose their running tasks; other peds lose them only while task 704 is active.
    if (mind && (IsPlayerType() || mind->taskManager.FindCurrentTaskOfType(704)))
        mind->FlushAll(true);
    CWorldGrid::RemoveEntity(this);
    SetPosition(CVec3(x, y, z));
    SetPedFlag(PED_FLAG_ON_GROUND, false);
    ignoredEntity = nullptr;
    CWorldGrid::AddEntity(this);
    moveSpeed = turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
}

// Places the ped in its seat from the model's dummies: 4 for the front and 5 for the rear. Without
// a model structure both are zero and the ped sits at the seat base itself.
void CPedEntity::UpdateSeatPosition()
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return;
    CVec3 front(0.0f, 0.0f, 0.0f), rear(0.0f, 0.0f, 0.0f);
    if (const CVehicleModelDef* def = VehicleModelOf(v); def && def->structure) {
        front = def->structure->dummies[4];
        rear = def->structure->dummies[5];
    }
    const bool twoWheeler = v->physicsClass == 9;
    CVec3 seat = front;
    int32_t passenger = -1;
    if (v->driver == this) {
        // The front dummy describes the passenger side, so the driver's seat is mirrored: x = 0.5
        // becomes -0.5. Classes 5 and 9 use the dummy unmirrored.
        if (v->physicsClass != 5 && !twoWheeler)
            seat.x = -seat.x;
        if (v->vehicleKind == 10)
            seat.z -= std::fabs(v->BikeLean()) * 0.001f;
    } else if (v->passengers[0] == this) {
        passenger = 0;
        seat = twoWheeler || v->vehicleKind == 2 ? rear : front;
    } else if (v->passengers[1] == this) {
        passenger = 1;
        seat = CVec3(-rear.x, rear.y, rear.z);
    } else if (v->passengers[2] == this) {
        passenger = 2;
        seat = rear;
    }

    CPlacementMatrix base;
    v->GetSeatBase(base);
    CPlacementMatrix& m = GetFullMatrix();
    m.right = base.right;
    m.forward = base.forward;
    m.up = base.up;
    m.position = MultiplyPoint(base, seat);
    float h = static_cast<CWorldEntity*>(v)->GetHeading();
    if (v->HandlingId() == 13 && (passenger == 1 || passenger == 2)) {
        // Sideways rear seats face out of the vehicle.
        const float turn = passenger == 1 ? -kPi / 2.0f : kPi / 2.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        // The old right axis is needed for both results, and the next line overwrites it. For a
        // turn of -pi/2 the cosine is 0 and the sine -1, so forward becomes the old right and
        // right becomes minus the old forward.
        const CVec3 r = m.right;
        m.right = r * c + m.forward * s;
        m.forward = m.forward * c - r * s;
        h += turn;
        if (passenger == 1)
            m.position += m.forward * 0.6f;
    }
    // Setting both leaves the ped with no turn still to make.
    heading = desiredHeading = h;
}

// Flags the ped and cuts its ties without deleting it. The vehicle is dealt with first, because
// SetVehicle(nullptr) drops the pointer this work needs.
void CPedEntity::MarkForRemoval()
{
    m_flags |= kEntityMarkedForRemoval;
    if (IsInVehicle() && vehicle) {
        if (vehicle->driver == this) {
            CVehicleEntity::Track(vehicle->driver, static_cast<CPedEntity*>(nullptr));
            if (IsPlayerType() && vehicle->GetStatus() != 5)
                vehicle->SetStatus(4);
        } else {
            vehicle->DropPassenger(this);
        }
    }
    SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    SetVehicle(nullptr);
    // Mission peds also give up their cover point and radar blips and end as PED_DEAD; the rest
    // end as PED_NONE.
    if (creatorKind == PED_CREATOR_MISSION) {
        ReleaseCoverPoint();
        if (HasPedFlag(PED_FLAG2_HAS_BLIPS))
            CRadarMap::RemoveBlipsForEntity(kDrawBlipKindPed, CEntityPools::PedHandle(this));
        pedState = PED_DEAD;
    } else {
        pedState = PED_NONE;
    }
}

// A non-player driver tunes the radio to one of its model's two stations, chosen by a random bit;
// passengers and players change nothing.
void CPedEntity::PickVehiclePreference()
{
    if (IsPlayerType() || !vehicle || vehicle->driver != this)
        return;
    CModelDef* def = GetModel();
    const CPedModelDef* pedDef = def && def->GetModelType() == MODEL_TYPE_PED ? static_cast<CPedModelDef*>(def) : nullptr;
    if (!pedDef)
        return;
    vehicle->radioStation = (GameRandom() & 1) ? pedDef->radio1 : pedDef->radio2;
}

// Sets the same model again, blanking the index first so that SetModel starts from no model. The
// old index has to be saved before that. A ped that is not driving falls back to idle.
void CPedEntity::ReloadModel()
{
    const int32_t old = m_modelIndex;
    m_modelIndex = -1;
    SetModel(old);
    if (pedState != PED_DRIVING)
        pedState = PED_IDLE;
    CWorldGrid::AddEntity(this);
    RevertTurnSpeed();
}

// Checks the pointer against the ped pool before reading through it, so a stale pointer to a freed
// slot is rejected. An occupant counts as valid only if its vehicle does; on foot it must be in
// the grid's sectors or be a player's ped.
bool CPedEntity::IsValidPed(const CWorldEntity* entity, const CWorldEntity* other)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    const int32_t index = pool && entity ? pool->IndexOf(entity) : -1;
    if (index < 0 || !pool->IsInUse(index))
        return false;
    const CPedEntity* ped = static_cast<const CPedEntity*>(entity);
    if (ped->IsInVehicle())
        return ped->vehicle && CWorldEntity::IsStillValid(ped->vehicle, other);
    return ped->m_sectorLinks != nullptr || CPlayerRecord::IndexOfPed(ped) >= 0;
}

// Unlike IsValidPed, this ignores the vehicle: a seated ped passes only with sector links or a
// player record.
bool CPedEntity::IsInWorldList() const
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    if (!pool || pool->IndexOf(this) < 0)
        return false;
    return m_sectorLinks != nullptr || CPlayerRecord::IndexOfPed(this) >= 0;
}
