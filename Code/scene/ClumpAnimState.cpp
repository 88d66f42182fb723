/*
 * Attaches animation state to clumps through a plug-in pointer and turns the clump's playing
 * associations into bone poses on each update. Initialising builds one slot per bone, whose target
 * is either a skinned interpolation frame or a scene frame, and later code reaches the state
 * through AnimClumpGetState. An update fades the associations, collects their channel arrays, sets
 * their time steps, blends bone by bone into the slot targets and then moves the clocks on. Root
 * movement can be taken out of the pose and handed to the owner through rootMotion. The plug-in
 * has to be attached before any of this works; until then the lookups return null.
 */
#include "Code/scene/ClumpAnimState.h"

#include <cmath>
#include <new>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/worldfx/FxCore.h"

namespace {

// Byte offset of the state pointer inside a clump, or -1 until AnimClumpPluginAttach has run.
// StatePointer adds it unchecked, so callers go through StateRegistered first.
int32_t s_stateOffset = -1;
int32_t s_engineOffset = -1;

// The offset outlives the engine that registered it: a later engine opened without this plug-in has clumps with no
// room for the pointer.
bool StateRegistered()
{
    return s_stateOffset >= 0 && SgClumpGetPluginOffset(ANIM_PLUGIN_CLUMP_STATE) == s_stateOffset;
}

// Returns a reference into the clump's own memory, so NewState can assign through it. The clump
// must be non-null and the plug-in registered, since neither is checked here.
CClumpAnimState*& StatePointer(const SgClump* clump)
{
    return *reinterpret_cast<CClumpAnimState**>(reinterpret_cast<uint8_t*>(const_cast<SgClump*>(clump)) +
                                                s_stateOffset);
}

// The associations must be gone before this runs: unlinking the head only takes the head itself
// out of the list and deletes nothing behind it. The slots come from the aligned allocator and
// have to go back through its matching free.
void DestroyState(CClumpAnimState* state)
{
    state->head.Unlink();
    if (state->slots)
        GameFreeAligned(state->slots);
    delete state;
}

// A clump starts with a null pointer, which is how AnimClumpGetState tells one that was never
// initialised.
void* StateConstruct(void* object, int32_t offset, int32_t)
{
    *reinterpret_cast<CClumpAnimState**>(static_cast<uint8_t*>(object) + offset) = nullptr;
    return object;
}

void* StateDestruct(void* object, int32_t offset, int32_t)
{
    auto*& state = *reinterpret_cast<CClumpAnimState**>(static_cast<uint8_t*>(object) + offset);
    if (state) {
        // The associations go first, because AnimClumpDestroyAssociations finds the list through
        // the state pointer that is cleared below.
        AnimClumpDestroyAssociations(static_cast<SgClump*>(object));
        DestroyState(state);
        state = nullptr;
    }
    // The empty bone-frame animation an instance's skin set-up made current goes with the clump.
    SgAnimHierarchy* hierarchy = GetClumpHierarchy(static_cast<SgClump*>(object));
    SgAnimInterpolator* interp = hierarchy ? hierarchy->interpolator : nullptr;
    // The type id check limits the deletion to animations of this plug-in's own scheme. Any other
    // current animation is left to whoever owns it.
    if (interp && interp->currentAnim && interp->currentAnim->scheme &&
        interp->currentAnim->scheme->typeId == static_cast<int32_t>(ANIM_PLUGIN_CLUMP_STATE)) {
        SgAnimAnimationDestroy(interp->currentAnim);
        interp->currentAnim = nullptr;
    }
    return object;
}

// Leaves the destination pointer as it is, so a copied clump does not share the source's state and
// needs initialising itself. Sharing it would have both clumps delete the same slots and
// associations.
void* StateCopy(void* dst, const void*, int32_t, int32_t) { return dst; }

void* BoneSchemeOpen(void* engine, int32_t, int32_t)
{
    // Starts from a copy of the standard scheme, so callbacks not replaced below stay the standard
    // ones. Apply and interpolate are replaced because the poses of these frames are written by
    // the blend here and not by key frames.
    SgAnimScheme scheme = *SgStdKeyFrameGetScheme();
    scheme.typeId = static_cast<int32_t>(ANIM_PLUGIN_CLUMP_STATE);
    scheme.interpKeyFrameSize = sizeof(SgStdInterpFrame);
    scheme.keyFrameSize = sizeof(SgStdKeyFrame);
    scheme.apply = AnimBoneFrameToMatrix;
    scheme.interpolate = AnimBoneFrameReset;
    scheme.customDataSize = 0;
    // Already registered when the engine was opened before.
    if (!SgAnimGetScheme(scheme.typeId))
        SgAnimRegisterScheme(&scheme);
    return engine;
}

void* BoneSchemeClose(void* engine, int32_t, int32_t) { return engine; }

// Allocates the state and its slots, and stores the pointer in the clump only when both succeeded,
// so a failure leaves the clump as it was. Zero bones is valid and gives a state with null slots;
// a negative count gives null.
CClumpAnimState* NewState(SgClump* clump, int32_t numBones, bool skinned)
{
    if (numBones < 0)
        return nullptr;
    auto* state = new (std::nothrow) CClumpAnimState();
    if (!state)
        return nullptr;
    state->head.Init(nullptr);
    state->numBones = numBones;
    state->rootMotion = nullptr;
    state->skinned = skinned;
    state->slots = nullptr;
    if (numBones > 0) {
        // A 64-byte aligned block, uninitialised when it arrives, so the loop below assigns every
        // slot in full.
        state->slots = static_cast<CAnimBoneSlot*>(
            GameMallocAligned(sizeof(CAnimBoneSlot) * static_cast<size_t>(numBones), 64));
        if (!state->slots) {
            delete state;
            return nullptr;
        }
        for (int32_t i = 0; i < numBones; i++)
            state->slots[i] = CAnimBoneSlot{0, CVec3(0.0f, 0.0f, 0.0f), nullptr, -1};
    }
    // A state made anew on a clump that had one replaces the pointer.
    StatePointer(clump) = state;
    return state;
}

// Counts the descendants of a frame without the frame itself. It has to visit the same frames as
// BindFrames, since its result sizes the slot array that BindFrames fills without a bounds check.
int32_t CountFrames(const SgFrame* frame)
{
    int32_t n = 0;
    for (const SgFrame* child = frame->child; child; child = child->next)
        n += 1 + CountFrames(child);
    return n;
}

// Numbers the frames depth first, parent before children, with one running index shared by the
// whole recursion. For a root with children A and C, where A has a child B, the slots become A =
// 0, B = 1, C = 2. The current position of each frame is kept as its rest translation, so binding
// should happen while the clump stands in its rest pose.
void BindFrames(SgFrame* frame, CAnimBoneSlot* slots, int32_t* index)
{
    for (SgFrame* child = frame->child; child; child = child->next) {
        CAnimBoneSlot& slot = slots[(*index)++];
        slot.target = child;
        slot.nodeId = -1;
        slot.baseTranslation = CVec3(child->modelling.pos.x, child->modelling.pos.y, child->modelling.pos.z);
        BindFrames(child, slots, index);
    }
}

// Judged by the first atomic alone; a clump without atomics or geometry counts as a frame clump.
bool ClumpIsSkinned(SgClump* clump)
{
    SgAtomic* atomic = GetFirstAtomic(clump);
    return atomic && atomic->geometry && SgSkinGeometryGetSkin(atomic->geometry);
}

// Blending

inline float Dot(const CQuaternion& a, const CQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// A quaternion and its negative describe the same rotation, yet adding the two cancels them. With
// the sign test, a contribution pointing away from the sum so far is subtracted instead. The first
// one meets a zero sum, whose dot product is 0, and is simply added.
inline void Accumulate(CQuaternion& sum, const CQuaternion& q, bool signTest)
{
    if (signTest && Dot(sum, q) < 0.0f) {
        sum.x -= q.x;
        sum.y -= q.y;
        sum.z -= q.z;
        sum.w -= q.w;
    } else {
        sum.x += q.x;
        sum.y += q.y;
        sum.z += q.z;
        sum.w += q.w;
    }
}

// A zero sum, as when no channel drives the bone, becomes the identity rotation instead of a
// division by zero.
inline CQuaternion Normalised(const CQuaternion& q)
{
    const float len = std::sqrt(Dot(q, q));
    if (len == 0.0f)
        return CQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    const float r = 1.0f / len;
    return CQuaternion(q.x * r, q.y * r, q.z * r, q.w * r);
}

// The channel arrays of the associations taking part in one update, with the first index choosing
// the association and the second the bone slot. The arrays stay owned by their associations, and
// entries from numArrays on are uninitialised. nonSyncPresent tells that at least one association
// is not movement-synchronised.
struct CollectedChannels {
    CAnimChannel* arrays[kAnimMaxBlendAssociations];
    int16_t counts[kAnimMaxBlendAssociations];
    int32_t numArrays;
    bool nonSyncPresent;
};

struct BlendVariant {
    bool skinned;
    bool compressed;
};

// Null when the association has fewer channels than the clump has bones, or when its clip has no
// sequence for this bone. Callers skip such a channel, so it adds neither rotation nor
// translation.
inline CAnimChannel* ChannelOf(const CollectedChannels& c, int32_t a, int32_t slot)
{
    if (slot >= c.counts[a])
        return nullptr;
    CAnimChannel* ch = &c.arrays[a][slot];
    return ch->sequence ? ch : nullptr;
}

// Moves the channel on and fills the sample. The root blends take the returned flag as a sign that
// the clip wrapped round during this step.
inline bool AdvanceChannel(CAnimChannel* ch, bool compressed, float n, CAnimChannelSample* s)
{
    return compressed ? ch->AdvanceCompressed(n, s) : ch->Advance(n, s);
}

inline CVec3 TranslationNow(const CAnimChannel* ch, bool compressed, float n)
{
    return compressed ? ch->GetTranslationCompressed(n) : ch->GetTranslation(n);
}

inline CVec3 EndTranslation(const CAnimChannel* ch, bool compressed, float n)
{
    return compressed ? ch->GetEndTranslationCompressed(n) : ch->GetEndTranslation(n);
}

// A skinned target is a plain float record with the rotation in elements 0 to 3. A frame target
// has its whole matrix reset to identity first, which also clears the position, so the rotation
// must be written before the translation.
void WriteRotation(const CAnimBoneSlot& slot, bool skinned, const CQuaternion& q)
{
    if (skinned) {
        auto* f = static_cast<float*>(slot.target);
        f[0] = q.x;
        f[1] = q.y;
        f[2] = q.z;
        f[3] = q.w;
        return;
    }
    SgMatrix* m = &static_cast<SgFrame*>(slot.target)->modelling;
    SgMatrixSetIdentity(m);
    m->flags |= SG_MATRIX_TYPE_MASK;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Expects a unit quaternion. For q = (0, 0, 0.7071, 0.7071) this gives right = (0, 1, 0), up =
    // (-1, 0, 0) and at = (0, 0, 1), a quarter turn about z.
    m->right = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y};
    m->up = {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x};
    m->at = {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y};
    SgMatrixMarkChanged(m);
}

// Elements 4 to 6 of a skinned record, or the matrix position of a frame; the rotation written
// before it stays intact.
void WriteTranslation(const CAnimBoneSlot& slot, bool skinned, const CVec3& t)
{
    if (skinned) {
        auto* f = static_cast<float*>(slot.target);
        f[4] = t.x;
        f[5] = t.y;
        f[6] = t.z;
        return;
    }
    SgMatrix* m = &static_cast<SgFrame*>(slot.target)->modelling;
    m->pos = {t.x, t.y, t.z};
    SgMatrixMarkChanged(m);
}

enum class BlendMode { Ordinary, PlanarRoot, Root3d };

// Sum of the partial blend amounts on this bone (only with a non-synchronised association present).
float PartialSum(const CollectedChannels& c, int32_t slot, bool skipNotRoot)
{
    if (!c.nonSyncPresent)
        return 0.0f;
    float p = 0.0f;
    for (int32_t a = 0; a < c.numArrays; a++) {
        const CAnimChannel* ch = ChannelOf(c, a, slot);
        if (!ch)
            continue;
        const CAnimBlendAssociation* assoc = ch->association;
        // With skipNotRoot set, partial associations marked as not affecting the root take no
        // share, so the full-body animations keep their whole weight there.
        if ((assoc->flags & ANIM_ASSOC_PARTIAL) && !(skipNotRoot && (assoc->flags & ANIM_ASSOC_PARTIAL_NOT_ROOT)))
            p += assoc->blendAmount;
    }
    return p;
}

// Blends a bone whose translation stays entirely in the pose. Partial associations claim their
// share first and the rest get n: a partial blend amount of 0.3 leaves n = 0.7 for the others.
void BlendOrdinary(const CollectedChannels& c, CAnimBoneSlot& slot, int32_t index, BlendVariant v)
{
    const float n = 1.0f - PartialSum(c, index, false);
    CQuaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    CVec3 t(0.0f, 0.0f, 0.0f);
    float w = 0.0f;
    for (int32_t a = 0; a < c.numArrays; a++) {
        CAnimChannel* ch = ChannelOf(c, a, index);
        if (!ch)
            continue;
        CAnimChannelSample s;
        // Runs even if the slot flags forbid writing the result, so the channel keeps pace with
        // its association. Advancing changes the channel, so a bone must be blended once per
        // update.
        AdvanceChannel(ch, v.compressed, n, &s);
        Accumulate(q, s.rotation, v.skinned);
        if (ch->sequence->HasTranslation()) {
            t = t + s.translation;
            w += ch->association->blendAmount;
        }
    }
    if (!(slot.flags & ANIM_SLOT_NO_ROTATION))
        WriteRotation(slot, v.skinned, Normalised(q));
    if (!(slot.flags & ANIM_SLOT_NO_TRANSLATION)) {
        // w is the blend weight that came with a translation, and the rest translation fills what
        // is missing. At w = 0.6 it counts for 0.4; with no translating channel w is 0 and the
        // bone sits exactly at its rest translation.
        const CVec3 rest = slot.baseTranslation * (1.0f - w);
        WriteTranslation(slot, v.skinned, (v.skinned ? t * w : t) + rest);
    }
}

// Splits the root bone's translation in two: the horizontal movement since the last update goes to
// rootOut[0] and [1], and what remains is posed on the bone. It reads uncompressed clips only.
void BlendPlanarRoot(const CollectedChannels& c, CAnimBoneSlot& slot, int32_t index, bool skinned, float* rootOut)
{
    const float n = 1.0f - PartialSum(c, index, skinned);
    float px = 0.0f, py = 0.0f;
    // This pass sums the positions before the step and has to finish before the next loop, whose
    // Advance moves the channels on.
    for (int32_t a = 0; a < c.numArrays; a++) {
        const CAnimChannel* ch = ChannelOf(c, a, index);
        if (!ch || !ch->sequence->HasTranslation())
            continue;
        const uint16_t f = ch->association->flags;
        if ((f & ANIM_ASSOC_MOVES_ROOT) && !(f & ANIM_ASSOC_IGNORE_ROOT_TRANSLATION)) {
            const CVec3 p = ch->GetTranslation(n);
            py += p.y;
            if (f & ANIM_ASSOC_ROOT_X)
                px += p.x;
        }
    }
    CQuaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    CVec3 acc(0.0f, 0.0f, 0.0f);
    float mx = 0.0f, my = 0.0f, lx = 0.0f, ly = 0.0f;
    bool wrap = false;
    for (int32_t a = 0; a < c.numArrays; a++) {
        CAnimChannel* ch = ChannelOf(c, a, index);
        if (!ch)
            continue;
        CAnimChannelSample s;
        const bool wrapped = ch->Advance(n, &s);
        Accumulate(q, s.rotation, skinned);
        const uint16_t f = ch->association->flags;
        if (!ch->sequence->HasTranslation() || (f & ANIM_ASSOC_IGNORE_ROOT_TRANSLATION))
            continue;
        acc = acc + s.translation;
        // Movement along y is taken from each root-moving association, movement along x only from
        // those that also have ANIM_ASSOC_ROOT_X. Without that flag the x translation stays in the
        // pose as sway.
        if (f & ANIM_ASSOC_MOVES_ROOT) {
            my += s.translation.y;
            if (f & ANIM_ASSOC_ROOT_X)
                mx += s.translation.x;
            if (wrapped) {
                const CVec3 e = ch->GetEndTranslation(n);
                ly += e.y;
                if (f & ANIM_ASSOC_ROOT_X)
                    lx += e.x;
                wrap = true;
            }
        }
    }
    if (!(slot.flags & ANIM_SLOT_NO_ROTATION))
        WriteRotation(slot, skinned, Normalised(q));
    // Returning here leaves rootOut with its earlier values, so the owner should not take them for
    // this update's movement.
    if (slot.flags & ANIM_SLOT_NO_TRANSLATION)
        return;
    // New position minus old, plus the end position of clips that wrapped. A walk that ends at y =
    // 10 and goes from 9 round to 1 gives 1 - 9 + 10 = 2, where the plain difference would throw
    // the clump back by 8.
    rootOut[0] = mx - px + (wrap ? lx : 0.0f);
    rootOut[1] = my - py + (wrap ? ly : 0.0f);
    if (!skinned) {
        WriteTranslation(slot, false, CVec3(acc.x - mx, acc.y - my, acc.z));
        return;
    }
    const CVec3& base = slot.baseTranslation;
    float z;
    // Fades the rest height out as the animated height drops. The factor acc.z * 2.5 + 2 is 1 at
    // -0.4 and 0 at -0.8, so the three cases join without a jump. With acc.z = -0.6 and base.z = 1
    // the factor is 0.5 and z becomes -0.1.
    if (acc.z < -0.8f)
        z = acc.z;
    else if (acc.z < -0.4f)
        z = acc.z + (acc.z * 2.5f + 2.0f) * base.z;
    else
        z = acc.z + base.z;
    WriteTranslation(slot, true, CVec3(base.x + (acc.x - mx), base.y + (acc.y - my), z));
}

// Like the planar root, but the movement is taken on all three axes, so rootOut must have room for
// three floats. Neither ANIM_ASSOC_ROOT_X nor ANIM_ASSOC_IGNORE_ROOT_TRANSLATION is consulted
// here.
void BlendRoot3d(const CollectedChannels& c, CAnimBoneSlot& slot, int32_t index, BlendVariant v, float* rootOut)
{
    const float n = 1.0f - PartialSum(c, index, v.skinned && !v.compressed);
    // Positions before the step, summed ahead of the advancing loop for the same reason as in
    // BlendPlanarRoot.
    CVec3 prev(0.0f, 0.0f, 0.0f);
    for (int32_t a = 0; a < c.numArrays; a++) {
        const CAnimChannel* ch = ChannelOf(c, a, index);
        if (ch && ch->sequence->HasTranslation() && (ch->association->flags & ANIM_ASSOC_MOVES_ROOT))
            prev = prev + TranslationNow(ch, v.compressed, n);
    }
    CQuaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    CVec3 acc(0.0f, 0.0f, 0.0f), moved(0.0f, 0.0f, 0.0f), last(0.0f, 0.0f, 0.0f);
    bool wrap = false;
    for (int32_t a = 0; a < c.numArrays; a++) {
        CAnimChannel* ch = ChannelOf(c, a, index);
        if (!ch)
            continue;
        CAnimChannelSample s;
        const bool wrapped = AdvanceChannel(ch, v.compressed, n, &s);
        Accumulate(q, s.rotation, false);
        if (!ch->sequence->HasTranslation())
            continue;
        acc = acc + s.translation;
        if (ch->association->flags & ANIM_ASSOC_MOVES_ROOT) {
            moved = moved + s.translation;
            if (wrapped) {
                last = last + EndTranslation(ch, v.compressed, n);
                wrap = true;
            }
        }
    }
    if (!(slot.flags & ANIM_SLOT_NO_ROTATION))
        WriteRotation(slot, v.skinned, Normalised(q));
    if (slot.flags & ANIM_SLOT_NO_TRANSLATION)
        return;
    // The wrap correction works per axis as for the planar root: old position 9, new position 1
    // and clip end 10 give a movement of 2.
    const CVec3 out = moved - prev + (wrap ? last : CVec3(0.0f, 0.0f, 0.0f));
    rootOut[0] = out.x;
    rootOut[1] = out.y;
    rootOut[2] = out.z;
    // Only the translation of associations that do not move the root is left in acc - moved, so a
    // clump driven purely by root-moving clips keeps this bone at its rest translation.
    WriteTranslation(slot, v.skinned, slot.baseTranslation + (acc - moved));
}

// Without a rootMotion target the root is blended like any other bone and its movement shows in
// the pose. With one, compressed clips always take the three-axis path, as the planar blend cannot
// read them.
void BlendBone(const CClumpAnimState* state, const CollectedChannels& c, int32_t index, BlendVariant v)
{
    CAnimBoneSlot& slot = state->slots[index];
    if (!(slot.flags & ANIM_SLOT_ROOT) || !state->rootMotion)
        BlendOrdinary(c, slot, index, v);
    else if (v.compressed || (slot.flags & ANIM_SLOT_ROOT_3D))
        BlendRoot3d(c, slot, index, v, state->rootMotion);
    else
        BlendPlanarRoot(c, slot, index, v.skinned, state->rootMotion);
}

// The per-bone steps of the update, one per clump kind and clip storage.
void AnimClumpBlendBoneSkinned(const CClumpAnimState* s, const CollectedChannels& c, int32_t i)
{
    BlendBone(s, c, i, {true, false});
}
void AnimClumpBlendBoneFrame(const CClumpAnimState* s, const CollectedChannels& c, int32_t i)
{
    BlendBone(s, c, i, {false, false});
}
void AnimClumpBlendBoneSkinnedCompressed(const CClumpAnimState* s, const CollectedChannels& c, int32_t i)
{
    BlendBone(s, c, i, {true, true});
}
void AnimClumpBlendBoneFrameCompressed(const CClumpAnimState* s, const CollectedChannels& c, int32_t i)
{
    BlendBone(s, c, i, {false, true});
}

// The planar root of the skinned blend. A frame clump keeps its own layout: the skinned one written into a frame
// would overwrite it.
void AnimClumpBlendRootPlanar(const CClumpAnimState* s, const CollectedChannels& c)
{
    BlendPlanarRoot(c, s->slots[0], 0, s->skinned, s->rootMotion);
}

// Off-screen: only the root slot moves, when the owner takes root movement; the other bones' channels stand still.
void AnimClumpBlendRootOnly(const CClumpAnimState* s, const CollectedChannels& c)
{
    if (s->rootMotion && (s->slots[0].flags & ANIM_SLOT_ROOT))
        AnimClumpBlendRootPlanar(s, c);
}

} // namespace

// Registers the clump pointer and then an engine plug-in of size 0, which exists only for its open
// and close callbacks. Returns 1 on success and 0 if either registration fails.
int32_t AnimClumpPluginAttach()
{
    s_stateOffset = SgClumpRegisterPlugin(sizeof(CClumpAnimState*), ANIM_PLUGIN_CLUMP_STATE, StateConstruct,
                                          StateDestruct, StateCopy);
    if (s_stateOffset < 0)
        return 0;
    s_engineOffset = SgEngineRegisterPlugin(0, ANIM_PLUGIN_CLUMP_STATE, BoneSchemeOpen, BoneSchemeClose);
    return s_engineOffset < 0 ? 0 : 1;
}

// The checked way to the state: null for a null clump, an unregistered plug-in or a clump not yet
// initialised. Nearly every function below relies on it for those cases.
CClumpAnimState* AnimClumpGetState(const SgClump* clump)
{
    if (!clump || !StateRegistered())
        return nullptr;
    return StatePointer(clump);
}

// Picks the skinned or the frame set-up by the clump's first atomic. For a frame clump the clump's
// own frame gets no slot; slot 0 is its first child, and that one is marked as the root.
CClumpAnimState* AnimClumpInitialise(SgClump* clump)
{
    if (!clump || !StateRegistered())
        return nullptr;
    if (ClumpIsSkinned(clump)) {
        const SkinSkeleton skeleton = GetClumpSkinSkeleton(clump);
        if (!skeleton.boneIds)
            return nullptr;
        return AnimClumpInitialiseSkinned(clump, skeleton.numBones, skeleton.boneIds, skeleton.restTranslations,
                                          skeleton.frames, skeleton.frameStride);
    }
    SgFrame* root = SgClumpGetFrame(clump);
    const int32_t count = root ? CountFrames(root) : 0;
    CClumpAnimState* state = NewState(clump, count, false);
    if (!state)
        return nullptr;
    int32_t index = 0;
    if (root)
        BindFrames(root, state->slots, &index);
    if (count > 0)
        state->slots[0].flags |= ANIM_SLOT_ROOT;
    return state;
}

// Slot i points at frames + i * frameStride, so with a stride of 36 bone 2 starts at byte 72. The
// blend writes seven floats there, so each record needs at least 28 bytes. boneIds and
// restTranslations must hold numBones entries; they are copied, whereas the frames are only
// pointed at and must outlive the state.
CClumpAnimState* AnimClumpInitialiseSkinned(SgClump* clump, int32_t numBones, const int32_t* boneIds,
                                            const CVec3* restTranslations, void* frames, int32_t frameStride)
{
    // The rest translations come in a table of 64.
    if (!clump || !StateRegistered() || numBones > kAnimMaxSkinnedBones || numBones < 0)
        return nullptr;
    CClumpAnimState* state = NewState(clump, numBones, true);
    if (!state)
        return nullptr;
    for (int32_t i = 0; i < numBones; i++) {
        CAnimBoneSlot& slot = state->slots[i];
        slot.target = static_cast<uint8_t*>(frames) + static_cast<intptr_t>(i) * frameStride;
        slot.nodeId = boneIds[i];
        slot.baseTranslation = restTranslations[i];
        slot.flags = 0;
    }
    if (numBones > 0)
        state->slots[0].flags |= ANIM_SLOT_ROOT;
    return state;
}

// A state without bones counts as none, since there is nothing to pose.
bool AnimClumpHasState(const SgClump* clump)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    return state && state->numBones > 0;
}

// nameKey has to be the key of the upper-cased name. Skinned bones are named by their id, frame
// bones by the name on the frame. The search does not stop at a match, so of several bones with
// one name the last is returned.
CAnimBoneSlot* AnimClumpFindBoneSlotByName(const SgClump* clump, uint32_t nameKey)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return nullptr;
    CAnimBoneSlot* found = nullptr;
    for (int32_t i = 0; i < state->numBones; i++) {
        CAnimBoneSlot& slot = state->slots[i];
        const char* name = state->skinned ? GetBoneName(slot.nodeId)
                                          : FrameGetNodeName(static_cast<SgFrame*>(slot.target));
        if (name && NameKeyUpperCase(name) == nameKey)
            found = &slot;
    }
    return found;
}

// Runs to the end as well, so the last slot with the id wins. Frame clumps store -1 in each slot's
// nodeId, so real ids are found on skinned clumps alone.
CAnimBoneSlot* AnimClumpFindBoneSlotById(const SgClump* clump, int32_t id)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return nullptr;
    CAnimBoneSlot* found = nullptr;
    for (int32_t i = 0; i < state->numBones; i++) {
        if (state->slots[i].nodeId == id)
            found = &state->slots[i];
    }
    return found;
}

// Entries without a bone are not touched, so the caller should clear the table beforehand. A frame
// clump fills what it finds and returns true even with gaps. A skinned clump fills nodes 1 to 18
// and returns false at the first missing one, with the earlier entries already written; a table of
// 19 holds them all.
bool AnimClumpGetPedBoneSlots(const SgClump* clump, CAnimBoneSlot** table, int32_t tableSize)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return false;
    if (!state->skinned) {
        for (int32_t i = 0; i < state->numBones; i++) {
            const int32_t node = FrameGetNodeId(static_cast<SgFrame*>(state->slots[i].target));
            if (node >= 0 && node < tableSize)
                table[node] = &state->slots[i];
        }
        return true;
    }
    for (int32_t node = 1; node <= 18 && node < tableSize; node++) {
        CAnimBoneSlot* slot = AnimClumpFindBoneSlotById(clump, PedNodeBoneId(node));
        if (!slot)
            return false;
        table[node] = slot;
    }
    return true;
}

// Turns a clip's sequence into a slot index, which is also the channel index used in blending; -1
// when the clump has no such bone.
int32_t AnimClumpFindSequenceSlot(const SgClump* clump, const CAnimSequence& sequence)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return -1;
    const CAnimBoneSlot* slot = (sequence.flags & ANIM_SEQ_BONE_ID)
                                    ? AnimClumpFindBoneSlotById(clump, sequence.GetBoneId())
                                    : AnimClumpFindBoneSlotByName(clump, sequence.nameKey);
    return slot ? static_cast<int32_t>(slot - state->slots) : -1;
}

void AnimClumpAddAssociation(SgClump* clump, CAnimBlendAssociation* association)
{
    CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state || !association)
        return;
    // Unlinking first lets an association move over from another list without leaving that list's
    // links pointing at it. From here on it is deleted with the clump's state.
    association->link.Unlink();
    association->link.LinkAfter(&state->head);
}

CAnimBlendAssociation* AnimClumpGetFirstAssociation(const SgClump* clump)
{
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state || state->numBones <= 0 || !state->head.next)
        return nullptr;
    return state->head.next->owner;
}

void AnimClumpDestroyAssociations(SgClump* clump)
{
    CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return;
    while (state->head.next)
        delete state->head.next->owner;   // each unlinks itself
}

namespace {

// A non-looping association at its end: delete-at-end becomes delete-once-faded, and a pending finish callback is
// called once.
void FinishAssociation(CAnimBlendAssociation* assoc)
{
    if (assoc->flags & ANIM_ASSOC_DELETE_AT_END) {
        assoc->flags = static_cast<uint16_t>((assoc->flags & ~ANIM_ASSOC_DELETE_AT_END) | ANIM_ASSOC_DELETE_FADED);
        // At -4 per second an association at full blend has faded out after 0.25 seconds.
        assoc->blendDelta = -4.0f;
    }
    if (assoc->callbackKind == ANIM_CALLBACK_FINISH) {
        // The default callback takes its place before the call, which may delete the association.
        CAnimBlendCallback fn = assoc->callback;
        void* data = assoc->callbackData;
        assoc->callback = CDefaultAnimCallback::DefaultAnimCB;
        assoc->callbackData = nullptr;
        if (fn)
            fn(assoc, data);
    }
}

} // namespace

// The passes depend on their order: blend amounts are settled first, the time steps use their
// sums, the bones are posed, and only then do the clocks advance. An empty list returns at once
// and leaves the last pose standing.
void AnimClumpUpdate(SgClump* clump, bool visible, float dt)
{
    CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state || !state->head.next)
        return;
    CollectedChannels c;
    c.numArrays = 0;
    c.nonSyncPresent = false;
    float syncS = 0.0f, syncB = 0.0f;
    for (CAnimBlendLink* l = state->head.next; l;) {
        CAnimBlendAssociation* assoc = l->owner;
        // The next link is read before the association is updated, so the walk survives its
        // leaving the list during the call.
        l = l->next;
        if (!assoc->UpdateBlend(dt))
            continue;
        if (!assoc->clip || assoc->clip->numSequences <= 0)
            continue;
        assoc->clip->Prepare();
        // Associations beyond the array's capacity are not blended, but they still count in the
        // sums below and their time runs on.
        if (c.numArrays < kAnimMaxBlendAssociations && assoc->channels) {
            c.arrays[c.numArrays] = assoc->channels;
            c.counts[c.numArrays] = assoc->numChannels;
            c.numArrays++;
        }
        if (assoc->flags & ANIM_ASSOC_MOVEMENT_SYNC) {
            // Sums weighted cycle times so that synchronised clips share one. A clip of length 1.0
            // and one of 0.6, both at speed 1 and blend 0.5, give syncS = 0.8 and syncB = 1. Their
            // rates become 1.25 and 0.75, and both finish a cycle in 0.8 seconds. A speed of 0 is
            // left out to avoid the division.
            if (assoc->speed != 0.0f)
                syncS += assoc->clip->length / assoc->speed * assoc->blendAmount;
            syncB += assoc->blendAmount;
        } else {
            c.nonSyncPresent = true;
        }
    }
    for (CAnimBlendLink* l = state->head.next; l; l = l->next) {
        CAnimBlendAssociation* assoc = l->owner;
        if (!(assoc->flags & ANIM_ASSOC_PLAYING))
            continue;
        const float length = assoc->clip ? assoc->clip->length : 0.0f;
        float rate = assoc->speed;
        // If no synchronised clip had a speed, syncS is 0 and each runs through its whole length
        // in one second.
        if (assoc->flags & ANIM_ASSOC_MOVEMENT_SYNC)
            rate = syncS != 0.0f ? syncB / syncS * length : length;
        assoc->timeStep = rate * dt;
    }
    if (state->numBones > 0) {
        // Slot 0 carries flags that concern the whole clump, such as compressed playback and
        // skipped bones, besides its own root flags.
        CAnimBoneSlot& first = state->slots[0];
        first.flags |= ANIM_SLOT_UPDATED;
        // Compressed clumps blend all bones whether visible or not, so they never need the re-seek
        // below.
        if (first.flags & ANIM_SLOT_DIRECT_COMPRESSED) {
            for (int32_t i = 0; i < state->numBones; i++) {
                if (state->skinned)
                    AnimClumpBlendBoneSkinnedCompressed(state, c, i);
                else
                    AnimClumpBlendBoneFrameCompressed(state, c, i);
            }
        } else if (!visible) {
            // The other bones are re-seeked once the clump is seen again.
            AnimClumpBlendRootOnly(state, c);
            first.flags |= ANIM_SLOT_SKIPPED_BONES;
        } else {
            if (first.flags & ANIM_SLOT_SKIPPED_BONES) {
                for (int32_t a = 0; a < c.numArrays; a++) {
                    // Starts at 1 when root motion is taken, because the root's channels kept
                    // advancing off-screen and a seek would disturb them. Otherwise slot 0 stood
                    // still like the others and is sought too.
                    for (int32_t i = state->rootMotion ? 1 : 0; i < state->numBones; i++) {
                        if (CAnimChannel* ch = ChannelOf(c, a, i))
                            ch->Seek(ch->association->currentTime,
                                     (ch->association->flags & ANIM_ASSOC_LOOPING) != 0);
                    }
                }
            }
            for (int32_t i = 0; i < state->numBones; i++) {
                if (state->skinned)
                    AnimClumpBlendBoneSkinned(state, c, i);
                else
                    AnimClumpBlendBoneFrame(state, c, i);
            }
            first.flags &= static_cast<uint8_t>(~ANIM_SLOT_SKIPPED_BONES);
        }
    }
    for (CAnimBlendLink* l = state->head.next; l;) {
        CAnimBlendAssociation* assoc = l->owner;
        // Read ahead again, as a finish callback may delete the current association.
        l = l->next;
        if (!(assoc->flags & ANIM_ASSOC_PLAYING))
            continue;
        const float length = assoc->clip ? assoc->clip->length : 0.0f;
        if (length <= 0.0f) {
            // Nothing to play (a clip the data lacks, or one of no length): it stops here instead of wrapping for
            // ever, and one that does not loop finishes at once, so that whoever waits for its end is not kept
            // waiting.
            assoc->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
            assoc->currentTime = 0.0f;
            if (!(assoc->flags & ANIM_ASSOC_LOOPING))
                FinishAssociation(assoc);
            continue;
        }
        // A clip that reached its end in an earlier update stops here, so its final pose is
        // blended once more before the playing flag goes. With length 1.0, time 0.95 and a step of
        // 0.1, the time is set to 1.0 and the finish reported now; the flag is cleared at the next
        // update.
        if (assoc->currentTime >= length) {
            assoc->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
            continue;
        }
        assoc->currentTime += assoc->timeStep;
        if (assoc->currentTime < length)
            continue;
        if (assoc->flags & ANIM_ASSOC_LOOPING) {
            // Keeps the overshoot so that loops stay even. A step longer than the clip needs the
            // remainder: with length 0.5, 0.4 + 1.3 = 1.7 becomes 1.2 and then 0.2.
            assoc->currentTime -= length;
            if (assoc->currentTime >= length)
                assoc->currentTime = std::fmod(assoc->currentTime, length);
            continue;
        }
        assoc->currentTime = length;
        FinishAssociation(assoc);
    }
    if (SgFrame* frame = SgClumpGetFrame(clump))
        SgFrameMarkDirty(frame);
}

// The ids are sparse, and one without a name gives null, which the search by name skips. The
// strings are literals and must not be freed.
const char* GetBoneName(int32_t boneId)
{
    switch (boneId) {
    case 0: return "Root";
    case 1: return "Pelvis";
    case 2: return "Spine";
    case 3: return "Spine1";
    case 4: return "Neck";
    case 5: return "Head";
    case 6: return "L Brow";
    case 7: return "R Brow";
    case 8: return "Jaw";
    case 21: return "Bip01 R Clavicle";
    case 22: return "R UpperArm";
    case 23: return "R Forearm";
    case 24: return "R Hand";
    case 25: return "R Fingers";
    case 26: return "R Finger01";
    case 31: return "Bip01 L Clavicle";
    case 32: return "L UpperArm";
    case 33: return "L Forearm";
    case 34: return "L Hand";
    case 35: return "L Fingers";
    case 36: return "L Finger01";
    case 41: return "L Thigh";
    case 42: return "L Calf";
    case 43: return "L Foot";
    case 44: return "L Toe";
    case 51: return "R Thigh";
    case 52: return "R Calf";
    case 53: return "R Foot";
    case 54: return "R Toe";
    case 201: return "Belly";
    case 301: return "R Breast";
    case 302: return "L Breast";
    default: return nullptr;
    }
}

// Nodes count from 1, so node 5 reads entry 4, which is bone 34, "L Hand". Node 0 and anything
// above 18 give -1.
int32_t PedNodeBoneId(int32_t node)
{
    static const int32_t kBoneIds[18] = {3, 5, 32, 22, 34, 24, 41, 51, 43, 53, 52, 42, 33, 23, 31, 21, 4, 8};
    return node >= 1 && node <= 18 ? kBoneIds[node - 1] : -1;
}

void AnimBoneFrameToMatrix(SgMatrix* matrix, void* frame)
{
    auto* f = static_cast<SgStdInterpFrame*>(frame);
    // No component of a unit quaternion exceeds 1, so beyond a small rounding margin the value is
    // taken as garbage and zeroed in the frame itself. A zero quaternion makes the rows below an
    // identity rotation.
    if (std::fabs(f->q.x) > 1.01f || std::fabs(f->q.y) > 1.01f || std::fabs(f->q.z) > 1.01f ||
        std::fabs(f->q.w) > 1.01f)
        f->q = {0.0f, 0.0f, 0.0f, 0.0f};
    const float x = f->q.x, y = f->q.y, z = f->q.z, w = f->q.w;
    matrix->right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    matrix->up = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)};
    matrix->at = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)};
    matrix->pos = f->t;
    matrix->flags = SG_MATRIX_ORTHONORMAL;
    RepairSceneMatrix(matrix);
}

// Ignores both source key frames and the time, and always gives the identity pose. That lets an
// animation without key frame data run on this scheme.
void AnimBoneFrameReset(void* out, void*, void*, float, void*)
{
    auto* f = static_cast<SgStdInterpFrame*>(out);
    f->q = {0.0f, 0.0f, 0.0f, 1.0f};
    f->t = {0.0f, 0.0f, 0.0f};
}

// The result belongs to the caller until it becomes the current animation of a clump's hierarchy,
// when StateDestruct destroys it. Its scheme must have been registered by BoneSchemeOpen. Null
// comes back for a null hierarchy or a failed creation.
SgAnimAnimation* AnimCreateBoneFrameAnimation(const SgAnimHierarchy* hierarchy)
{
    if (!hierarchy)
        return nullptr;
    SgAnimAnimation* animation = SgAnimAnimationCreate(static_cast<int32_t>(ANIM_PLUGIN_CLUMP_STATE), 0, 0, 0.0f);
    // The count is set to two frames per node, 64 for 32 nodes, although the animation was created
    // with none. Its key frames must therefore not be read, and AnimBoneFrameReset does not read
    // them.
    if (animation)
        animation->numFrames = 2 * hierarchy->numNodes;
    return animation;
}
