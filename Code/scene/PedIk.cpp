/*
 * Bends parts of a ped's skeleton so that a chosen bone points at a target, by cyclic coordinate
 * descent. AddChain takes a chain from a fixed pool, and Build fills it with bone nodes from a
 * second pool, walking from the effector up to the base. Each UpdateAll turns every joint a step
 * toward the target within its angle limits and blends the result into the animation's keyframes.
 * The nodes keep their rotations between calls, so a chain closes in on its target over several
 * frames. RemoveChain or Shutdown must hand back nodes and tracked pointers.
 */
#include "Code/scene/PedIk.h"

#include <cmath>

#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/worldfx/FxInstance.h"

namespace {

constexpr float kRadToDeg = 57.295776f;
constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kPedIkFlag = 5;   // ped flag 0x20 of the first flag byte

// The parent column steers the walk in Build, where -1 means there is nothing further up. Zeros in
// below and above pin an axis to its rest angle. Bone 22, for example, may move from -45 to 70 on
// its second axis and from -103 to 32 on its third.
const CIkBoneLimits kLimits[] = {
    {0, -1, {-0.2f, 0.4f, 87.3f}, {0, 0, 0}, {0, 0, 0}},
    {1, 0, {-180.0f, -88.5f, 90.0f}, {0, 0, 0}, {0, 0, 0}},
    {2, 1, {2.1f, 0.0f, -0.8f}, {30, 20, 5}, {30, 20, 60}},
    {3, 2, {2.6f, 0.4f, 6.1f}, {10, 10, 15}, {10, 10, 10}},
    {4, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {5, 4, {-1.8f, -0.5f, -7.3f}, {65, 15, 45}, {65, 15, 45}},
    {6, 5, {-1.4f, -9.0f, 81.5f}, {0, 0, 0}, {0, 0, 0}},
    {7, 5, {3.2f, 6.7f, 81.7f}, {0, 0, 0}, {0, 0, 0}},
    {8, 5, {0, 0, 111.0f}, {0, 0, 0}, {0, 0, 0}},
    {21, 4, {22.0f, 80.6f, -166.7f}, {0, 0, 0}, {0, 0, 0}},
    {22, 21, {-5.4f, -45.0f, -13.0f}, {0, 0, 90}, {0, 115, 45}},
    {23, 22, {0, 0, -13.6f}, {0, 0, 135}, {0, 0, 13}},
    {24, 23, {113.4f, -4.0f, 6.5f}, {0, 0, 0}, {0, 0, 0}},
    {25, 24, {0, 0, 19.5f}, {0, 0, 0}, {0, 0, 0}},
    {26, 25, {0, 0, 13.3f}, {0, 0, 0}, {0, 0, 0}},
    {31, 4, {-22.0f, -80.6f, -166.7f}, {0, 0, 0}, {0, 0, 0}},
    {32, 31, {5.4f, 45.6f, -13.0f}, {0, 115, 90}, {0, 0, 45}},
    {33, 32, {0, 0, -13.6f}, {0, 0, 135}, {0, 0, 13}},
    {34, 33, {-113.4f, 4.0f, 6.5f}, {0, 0, 0}, {0, 0, 0}},
    {35, 34, {0, 0, 19.5f}, {0, 0, 0}, {0, 0, 0}},
    {36, 35, {0, 0, 13.3f}, {0, 0, 0}, {0, 0, 0}},
    {41, 1, {176.0f, -7.7f, 165.9f}, {0, 20, 30}, {0, 5, 0}},
    {42, 41, {0, 0, -24.4f}, {0, 0, 110}, {0, 0, 0}},
    {43, 42, {-1.4f, -5.0f, 10.0f}, {0, 0, 0}, {0, 0, 0}},
    {44, 43, {0, 0, 90.0f}, {0, 0, 0}, {0, 0, 0}},
    {51, 1, {-176.0f, 7.7f, 165.9f}, {0, 5, 30}, {0, 20, 0}},
    {52, 51, {0, 0, -24.4f}, {0, 0, 110}, {0, 0, 0}},
    {53, 52, {1.4f, 5.0f, 10.0f}, {0, 0, 0}, {0, 0, 0}},
    {54, 53, {0, 0, 90.0f}, {0, 0, 0}, {0, 0, 0}},
    {302, 3, {15.1f, -1.9f, 81.0f}, {0, 0, 0}, {0, 0, 0}},
    {301, 3, {-6.0f, 2.0f, 84.3f}, {0, 0, 0}, {0, 0, 0}},
    {201, 2, {0, 0, 88.1f}, {0, 0, 0}, {0, 0, 0}},
};
static_assert(sizeof(kLimits) / sizeof(kLimits[0]) == 32);

SgAnimHierarchy* HierarchyOf(SgClump* clump)
{
    // The skin's own hierarchy is preferred; the clump's is the fallback.
    if (SgAnimHierarchy* h = GetClumpSkinHierarchy(clump))
        return h;
    return GetClumpHierarchy(clump);
}

// Rotation from a quaternion scaled by 2 / |q|^2, so an unnormalised quaternion still gives a rotation.
void QuatToMatrix(const SgQuat& q, const SgV3d& t, SgMatrix* m)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero quaternion gives s = 0 and so the identity rotation, not a division by zero.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m->right = {1.0f - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w)};
    m->up = {s * (x * y - z * w), 1.0f - s * (x * x + z * z), s * (y * z + x * w)};
    m->at = {s * (x * z + y * w), s * (y * z - x * w), 1.0f - s * (x * x + y * y)};
    m->pos = t;
    // UpdateWorldMatrices passes in a matrix it has not filled, so the flags have to be set here
    // too.
    m->flags = 0;
}

SgV3d TurnBy(const SgV3d& v, const SgMatrix& m)
{
    // Rotation only: the matrix position is left out, and callers that want a point add it
    // themselves.
    return SgV3dAdd(SgV3dAdd(SgV3dScale(m.right, v.x), SgV3dScale(m.up, v.y)), SgV3dScale(m.at, v.z));
}

// v turned by the inverse of the matrix's rotation.
SgV3d TurnByInverse(const SgV3d& v, const SgMatrix& m)
{
    // Dot products with the axes amount to the transpose, which is the inverse only while the axes
    // are perpendicular and of unit length.
    return {SgV3dDot(v, m.right), SgV3dDot(v, m.up), SgV3dDot(v, m.at)};
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

SgV3d ToSg(const CVec3& v) { return {v.x, v.y, v.z}; }

SgMatrix IdentityMatrix()
{
    SgMatrix m{};
    m.right = {1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, 1};
    return m;
}

// ParentWorld returns a reference, so its fallback has to be an object that outlives the call.
const SgMatrix kIdentityMatrix = IdentityMatrix();

} // namespace

const CIkBoneLimits* IkFindBoneLimits(int32_t boneId)
{
    for (const CIkBoneLimits& row : kLimits)
        if (row.boneId == boneId)
            return &row;
    return nullptr;
}

// Reads the quaternion as turns about x, then y, then z. The middle angle stays within -90..90,
// since its cosine g is never negative. For example, x = y = 0 with z = w = 0.7071 gives the
// angles 0, 0, 90.
void IkQuatToAngles(const SgQuat& q, float* angles)
{
    const float f = 2.0f * (q.x * q.z - q.y * q.w);
    // Rounding can push f * f slightly above 1, and the square root of a negative number would be
    // NaN.
    const float g = std::sqrt(std::fmax(0.0f, 1.0f - f * f));
    angles[1] = std::atan2(-f, g) * kRadToDeg;
    if (f != 1.0f && f != -1.0f) {
        angles[0] = std::atan2(2.0f * (q.y * q.z + q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRadToDeg;
        angles[2] = std::atan2(2.0f * (q.x * q.y + q.z * q.w), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRadToDeg;
    } else {
        // With the middle angle at 90 degrees either way, the first and third turns share one
        // axis, so the whole turn goes to the first and the third is 0.
        angles[0] = std::atan2(-2.0f * (q.y * q.z - q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRadToDeg;
        angles[2] = 0.0f;
    }
}

// The counterpart of IkQuatToAngles, built from half angles in the same x, y, z order: 0, 0, 90
// gives z and w of about 0.7071.
SgQuat IkAnglesToQuat(const float* angles)
{
    const float hx = angles[0] * kDegToRad * 0.5f, hy = angles[1] * kDegToRad * 0.5f, hz = angles[2] * kDegToRad * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    SgQuat q = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                cx * cy * cz + sx * sy * sz};
    const float n = SgQuatDot(q, q);
    if (n > 0.0f)
        q = {q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

void CIkBoneNode::SetLimits(const CIkBoneLimits& row)
{
    for (int32_t k = 0; k < 3; ++k) {
        minAngles[k] = row.rest[k] - row.below[k];
        maxAngles[k] = row.rest[k] + row.above[k];
    }
}

// Works on angles, not on the quaternion itself, so a rotation already within its limits is also
// taken apart and rebuilt.
void CIkBoneNode::ApplyLimits()
{
    float a[3];
    IkQuatToAngles(rotation, a);
    float lo[3] = {minAngles[0], minAngles[1], minAngles[2]};
    float hi[3] = {maxAngles[0], maxAngles[1], maxAngles[2]};
    // The first axis is clamped before the others because the head's narrowing below reads the
    // clamped value.
    a[0] = Clamp(a[0], lo[0], hi[0]);
    if (boneId == 5) {
        // The head's turn narrows toward its rest as it tilts, and is fixed at rest from 45 degrees.
        const CIkBoneLimits* row = IkFindBoneLimits(5);
        // At a tilt of 22.5 degrees k is 0.5, and the turn range shrinks from -52.3..37.7 to
        // -29.8..15.2. The limits let the tilt go past 45 degrees, where k would turn negative and
        // swap lo and hi without the fmax.
        const float k = std::fmax(0.0f, 1.0f - std::fabs(a[0]) / 45.0f);
        lo[2] = row->rest[2] - row->below[2] * k;
        hi[2] = row->rest[2] + row->above[2] * k;
    }
    a[1] = Clamp(a[1], lo[1], hi[1]);
    a[2] = Clamp(a[2], lo[2], hi[2]);
    rotation = IkAnglesToQuat(a);
}

CIkBoneNode CPedIkBones::ms_nodes[kPoolSize];
CIkBoneNode* CPedIkBones::ms_free = nullptr;
int32_t CPedIkBones::ms_freeCount = 0;

// Every node returns to the free list even if a chain still points at it, so the chains have to be
// reset along with it, as CPedIkRequests::Init does. Linking from the last node down makes Take
// hand out node 0 first.
void CPedIkBones::Reset()
{
    ms_free = nullptr;
    for (int32_t i = kPoolSize - 1; i >= 0; --i) {
        ms_nodes[i] = CIkBoneNode{};
        ms_nodes[i].nextFree = ms_free;
        ms_free = &ms_nodes[i];
    }
    ms_freeCount = kPoolSize;
}

void CPedIkBones::Release() { Reset(); }

CIkBoneNode* CPedIkBones::Take()
{
    CIkBoneNode* n = ms_free;
    if (!n)
        return nullptr;
    // The link must be read before the node is wiped. Wiping removes the parent and child links of
    // an earlier chain; Build and ParentWorld count on them being null.
    ms_free = n->nextFree;
    --ms_freeCount;
    *n = CIkBoneNode{};
    return n;
}

void CPedIkBones::Give(CIkBoneNode* node)
{
    if (!node)
        return;
    node->nextFree = ms_free;
    ms_free = node;
    ++ms_freeCount;
}

int32_t CPedIkBones::FreeCount() { return ms_freeCount; }

// All checks and the bone walk come before any pointer is tracked, so a failure only has nodes to
// give back.
bool CIkChain::Build(CPedEntity* owner, int32_t effector, int32_t base, CWorldEntity* target, int32_t tBone,
                     const SgV3d& eOffset, const SgV3d& tOffset, float stepSpeed, uint8_t pri)
{
    // Nodes from an earlier build are forgotten here, not given back, so the chain must have
    // released them already.
    nodeCount = 0;
    SgClump* clump = ClumpOf(owner);
    CClumpAnimState* state = clump ? AnimClumpGetState(clump) : nullptr;
    if (!state || !state->slots || state->numBones < 1 || !state->skinned)
        return false;
    const uint8_t first = state->slots[0].flags;
    if (!(first & ANIM_SLOT_UPDATED) || (first & ANIM_SLOT_SKIPPED_BONES) || !owner->HasPedFlag(kPedIkFlag))
        return false;
    CAnimBoneSlot* effectorSlot = AnimClumpFindBoneSlotById(clump, effector);
    if (!effectorSlot || !effectorSlot->target)
        return false;
    // The keyframe holds four quaternion floats and then the translation, hence the 4. An effector
    // with an all-zero translation is refused.
    const float* et = static_cast<const float*>(effectorSlot->target) + 4;
    if (et[0] == 0.0f && et[1] == 0.0f && et[2] == 0.0f)
        return false;
    SgAnimHierarchy* hierarchy = HierarchyOf(clump);
    const int32_t baseIndex = hierarchy ? SgAnimHierarchyGetNodeIndex(hierarchy, base) : -1;
    if (baseIndex < 0 || !hierarchy->matrices)
        return false;

    // The base bone itself gets no node: from effector 24 to base 21 the walk takes 24, 23 and 22.
    for (int32_t bone = effector; bone != base;) {
        const CIkBoneLimits* row = IkFindBoneLimits(bone);
        CAnimBoneSlot* slot = AnimClumpFindBoneSlotById(clump, bone);
        // Take comes last in the condition, so a node leaves the pool only when everything else
        // holds, and one null test covers every failure.
        CIkBoneNode* node = row && slot && slot->target && nodeCount < kMaxNodes ? CPedIkBones::Take() : nullptr;
        if (!node) {
            ReleaseNodes();
            return false;
        }
        auto* frame = static_cast<float*>(slot->target);
        node->boneId = bone;
        node->animated = frame;
        // Copied from the animation only here; from then on Update continues from its own last
        // result.
        node->rotation = {frame[0], frame[1], frame[2], frame[3]};
        node->translation = {frame[4], frame[5], frame[6]};
        node->SetLimits(*row);
        node->weight = 1.0f;
        nodes[nodeCount++] = node;
        bone = row->parentBoneId;
        if (bone < 0) {
            // The walk left the table without meeting the base.
            ReleaseNodes();
            return false;
        }
    }
    // The walk is empty when effector and base are the same bone.
    if (nodeCount == 0)
        return false;
    // The last node keeps a null parent, which tells ParentWorld to use the base matrix.
    for (int32_t i = 0; i + 1 < nodeCount; ++i) {
        nodes[i]->parent = nodes[i + 1];
        nodes[i]->nextSibling = nodes[i + 1]->firstChild;
        nodes[i + 1]->firstChild = nodes[i];
    }
    // Points into the hierarchy's array and is no copy, so each Update sees the base bone's
    // current matrix.
    baseMatrix = &hierarchy->matrices[baseIndex];
    // At blend 0 Update solves the chain but writes nothing to the animation until SetBlend raises
    // it.
    blend = 0.0f;
    tracking = 1;
    priority = pri;
    effectorBone = effector;
    baseBone = base;
    effectorOffset = eOffset;
    targetBone = tBone;
    targetOffset = tOffset;
    targetPosition = tOffset;
    speed = stepSpeed;
    ped = owner;
    owner->TrackPointer(&ped);
    // Cleared first, so that SetTargetEntity finds no earlier target to untrack.
    targetEntity = nullptr;
    SetTargetEntity(target);
    return true;
}

void CIkChain::ReleaseNodes()
{
    for (int32_t i = 0; i < nodeCount; ++i)
        CPedIkBones::Give(nodes[i]);
    // With the count at zero, a repeated call cannot put the same nodes on the free list twice.
    nodeCount = 0;
}

void CIkChain::SetTargetEntity(CWorldEntity* entity)
{
    // The old entity must be untracked while the member still points at it; passing null just lets
    // go of the target.
    if (targetEntity)
        targetEntity->UntrackPointer(&targetEntity);
    targetEntity = entity;
    if (entity)
        entity->TrackPointer(&targetEntity);
}

void CIkChain::SetTargetBoneAndOffset(int32_t bone, float x, float y, float z)
{
    targetBone = bone;
    targetOffset = {x, y, z};
}

const SgMatrix& CIkChain::ParentWorld(int32_t index) const
{
    if (nodes[index]->parent)
        return nodes[index]->parent->world;
    return baseMatrix ? *baseMatrix : kIdentityMatrix;
}

void CIkChain::UpdateWorldMatrices(int32_t fromIndex)
{
    // Runs from the base side toward the effector, because each world matrix is built on its
    // parent's. Nodes above fromIndex are not touched and must already be up to date.
    for (int32_t i = fromIndex; i >= 0; --i) {
        SgMatrix local;
        QuatToMatrix(nodes[i]->rotation, nodes[i]->translation, &local);
        SgMatrixMultiply(&nodes[i]->world, &local, &ParentWorld(i));
    }
}

SgV3d CIkChain::EffectorPoint() const
{
    // The offset is in the effector bone's own space, so the result is only as fresh as node 0's
    // world matrix.
    const SgMatrix& w = nodes[0]->world;
    return SgV3dAdd(w.pos, TurnBy(effectorOffset, w));
}

// Makes one solving pass per call: refresh the matrices, find the target point, turn each joint,
// then write to the keyframes. With tracking off, the last target position is kept.
void CIkChain::Update()
{
    if (nodeCount == 0 || !ped)
        return;
    UpdateWorldMatrices(nodeCount - 1);

    if (tracking && targetEntity) {
        // The target's scene matrix, repaired before it is read; none without a scene object.
        SgMatrix* scene = targetEntity->DrawableFrameMatrix();
        RepairSceneMatrix(scene);
        if (targetBone >= 0) {
            bool found = true;
            if (targetEntity->GetType() == ENTITY_TYPE_PED) {
                CVec3 bone;
                static_cast<CPedEntity*>(targetEntity)->BoneWorldPosition(bone, targetBone, false);
                targetPosition = ToSg(bone);
            } else {
                SgClump* clump = ClumpOf(targetEntity);
                SgAnimHierarchy* h = clump ? HierarchyOf(clump) : nullptr;
                const int32_t index = h && h->matrices ? SgAnimHierarchyGetNodeIndex(h, targetBone) : -1;
                found = index >= 0;
                if (found)
                    targetPosition = h->matrices[index].pos;
            }
            // The offset follows the entity's orientation, not the bone's. When the bone is not
            // found, the previous target position stays.
            if (found && scene)
                targetPosition = SgV3dAdd(targetPosition, TurnBy(targetOffset, *scene));
        } else if (scene) {
            targetPosition = SgV3dAdd(scene->pos, TurnBy(targetOffset, *scene));
        }
    } else if (tracking) {
        // Without an entity the offset itself is the target point in world space.
        targetPosition = targetOffset;
    }

    // Goes from the effector toward the base, turning each joint so that its line to the effector
    // point swings toward its line to the target.
    for (int32_t i = 0; i < nodeCount; ++i) {
        CIkBoneNode* node = nodes[i];
        SgV3d a = SgV3dSub(EffectorPoint(), node->world.pos);
        SgV3d b = SgV3dSub(targetPosition, node->world.pos);
        const float la = std::sqrt(SgV3dDot(a, a)), lb = std::sqrt(SgV3dDot(b, b));
        // A joint lying on the effector point or on the target has no direction to turn by, and
        // the scaling below would divide by almost zero.
        if (la <= 1e-5f || lb <= 1e-5f)
            continue;
        a = SgV3dScale(a, 1.0f / la);
        b = SgV3dScale(b, 1.0f / lb);
        const float dot = SgV3dDot(a, b);
        // Within about 4.4 degrees the joint counts as aligned and is left alone.
        if (dot >= 0.997f)
            continue;
        // Rounding could take the dot product just below -1, where acos gives NaN.
        const float angle = std::acos(Clamp(dot, -1.0f, 1.0f));
        // The node's rotation is relative to its parent, so the world-space axis is brought into
        // the parent's space first.
        const SgV3d axis = TurnByInverse(SgV3dCross(a, b), ParentWorld(i));
        // Only a share of the error is turned per call: 40 degrees off at speed 0.25 and weight 1
        // makes a turn of 10 degrees.
        SgQuatRotate(&node->rotation, &axis, angle * kRadToDeg * speed * node->weight, SG_COMBINE_POST);
        node->ApplyLimits();
        // This joint's turn moved the effector, and the next joint measures from the new effector
        // point.
        UpdateWorldMatrices(i);
    }

    // Only the four quaternion floats are written; the animated translation stays as it is.
    for (int32_t i = 0; i < nodeCount; ++i) {
        CIkBoneNode* node = nodes[i];
        float* q = node->animated;
        if (blend >= 1.0f) {
            q[0] = node->rotation.x;
            q[1] = node->rotation.y;
            q[2] = node->rotation.z;
            q[3] = node->rotation.w;
        } else if (blend > 0.0f) {
            // Starts from the animation's current rotation, so a blend of 0.3 goes 30 percent of
            // the way to the solved one.
            const SgQuat from = {q[0], q[1], q[2], q[3]};
            SgQuatSlerpCache cache;
            SgQuatSlerpCacheSetup(&from, &node->rotation, &cache);
            SgQuat out;
            SgQuatSlerp(&out, &cache, blend);
            q[0] = out.x;
            q[1] = out.y;
            q[2] = out.z;
            q[3] = out.w;
        }
    }
}

// Judges by the matrices and target position of the last Update. Aimed means within about 18
// degrees of the target with the blend almost complete; a zero effector offset has no direction
// and gives false.
bool CIkChain::IsAimed() const
{
    if (nodeCount == 0)
        return false;
    const SgMatrix& w = nodes[0]->world;
    SgV3d aim = TurnBy(effectorOffset, w);
    SgV3d to = SgV3dSub(targetPosition, w.pos);
    const float la = std::sqrt(SgV3dDot(aim, aim)), lt = std::sqrt(SgV3dDot(to, to));
    if (la <= 0.0f || lt <= 0.0f)
        return false;
    return SgV3dDot(aim, to) / (la * lt) >= 0.95f && blend > 0.98f;
}

CIkChain CPedIkRequests::ms_chains[kMaxChains];
// Active chains are linked both ways so that one can be removed from the middle; the free list
// uses next alone.
CIkChain* CPedIkRequests::ms_active = nullptr;
CIkChain* CPedIkRequests::ms_free = nullptr;
bool CPedIkRequests::ms_initialised = false;

// Overwrites every chain without untracking its pointers, so chains still active have to go
// through Shutdown first, as Reset does.
void CPedIkRequests::Init()
{
    CPedIkBones::Reset();
    ms_active = nullptr;
    ms_free = nullptr;
    for (int32_t i = kMaxChains - 1; i >= 0; --i) {
        ms_chains[i] = CIkChain{};
        ms_chains[i].next = ms_free;
        ms_free = &ms_chains[i];
    }
    ms_initialised = true;
}

void CPedIkRequests::Shutdown()
{
    while (ms_active) {
        CIkChain* c = ms_active;
        ms_active = c->next;
        c->ReleaseNodes();
        if (c->ped)
            c->ped->UntrackPointer(&c->ped);
        c->SetTargetEntity(nullptr);
    }
    // The free list stays empty until the next Init, which AddChain runs by itself.
    ms_free = nullptr;
    ms_initialised = false;
}

void CPedIkRequests::Reset()
{
    Shutdown();
    Init();
}

CIkChain* CPedIkRequests::AddChain(const char*, uint8_t priority, CPedEntity* ped, int32_t effectorBone,
                                   int32_t baseBone, CWorldEntity* target, int32_t targetBone, float ex, float ey,
                                   float ez, float tx, float ty, float tz, float speed)
{
    if (!ms_initialised)
        Init();
    CIkChain* c = ms_free;
    if (!c || !ped)
        return nullptr;
    ms_free = c->next;
    // The mask keeps the priority within the four passes of UpdateAll, so 5 becomes 1. A chain
    // that fails to build goes straight back to the free list.
    if (!c->Build(ped, effectorBone, baseBone, target, targetBone, {ex, ey, ez}, {tx, ty, tz}, speed,
                  static_cast<uint8_t>(priority & 3))) {
        c->next = ms_free;
        ms_free = c;
        return nullptr;
    }
    // New chains enter at the head, so among equal priorities the newest is updated first and the
    // oldest writes last.
    c->prev = nullptr;
    c->next = ms_active;
    if (ms_active)
        ms_active->prev = c;
    ms_active = c;
    return c;
}

// The chain must come from AddChain and still be active, since its links are used to take it out
// of the active list.
void CPedIkRequests::RemoveChain(CIkChain* c)
{
    if (!c)
        return;
    c->ReleaseNodes();
    if (c->ped)
        c->ped->UntrackPointer(&c->ped);
    c->SetTargetEntity(nullptr);
    if (c->prev)
        c->prev->next = c->next;
    else if (ms_active == c)
        ms_active = c->next;
    if (c->next)
        c->next->prev = c->prev;
    c->prev = nullptr;
    // From here next belongs to the free list, so a loop over the active chains has to read it
    // before removing one.
    c->next = ms_free;
    ms_free = c;
}

void CPedIkRequests::UpdateAll()
{
    // Priority 0 runs first and 3 last, so on a shared bone the higher number writes over the
    // lower one's result.
    for (int32_t pass = 0; pass < 4; ++pass) {
        // A fresh mark for each pass means UpdateSkeleton runs once per ped and pass, before that
        // ped's first chain, however many chains it has.
        const uint16_t mark = CWorldGrid::ClaimScanValue();
        for (CIkChain* c = ms_active; c; c = c->next) {
            if (c->priority != pass || !c->ped)
                continue;
            if (c->ped->m_scanMark != mark) {
                c->ped->m_scanMark = mark;
                c->ped->UpdateSkeleton();
            }
            c->Update();
        }
    }
}

int32_t CPedIkRequests::ActiveCount()
{
    int32_t n = 0;
    for (CIkChain* c = ms_active; c; c = c->next)
        ++n;
    return n;
}

// The time step is ignored: joints turn by a share per call, whatever the frame's length.
void PedIkRequests::Update(float) { CPedIkRequests::UpdateAll(); }
