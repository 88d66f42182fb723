/*
 * Creates, copies, destroys, draws and loads atomics, and keeps their local and world bounding
 * spheres up to date. Two dirty bits drive the spheres: the interpolator's bit asks for a new
 * local sphere from the morph targets, and the private flag asks for a new world sphere from the
 * frame's matrix. The frame's sync callback settles the first bit and raises the second, so the
 * world sphere is computed only when SgAtomicGetWorldBoundingSphere is called. An atomic holds one
 * counted reference to its geometry, taken and dropped as geometry is set, cloned or destroyed.
 * Loading builds the object through the same setters, and plug-in data goes through the shared
 * registry.
 */
#include "Code/scene/SgAtomic.h"

#include <cmath>
#include <cstring>

#include "Code/scene/SgClump.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgWorld.h"

SgPluginRegistry sgAtomicRegistry = SgRegistryMake(sizeof(SgAtomic));

namespace {

// Four 32-bit fields, of which the reader uses the frame index, the geometry index and the object
// flags, in that order.
constexpr uint32_t kStructSize = 16;

// Installed as the frame's sync callback. It only marks the world sphere stale; the transform is
// left to SgAtomicGetWorldBoundingSphere, so moving an atomic that nobody queries costs no matrix
// work here.
SgFrameObject* DefaultSync(SgFrameObject* object)
{
    auto* atomic = reinterpret_cast<SgAtomic*>(object);
    if (atomic->interpolator.flags & SG_INTERPOLATOR_DIRTY)
        SgAtomicUpdateMorphBounds(atomic);
    atomic->base.object.privateFlags |= SG_ATOMIC_WORLD_SPHERE_DIRTY;
    return object;
}

void MarkFrameIfInWorld(SgAtomic* atomic)
{
    SgFrame* frame = SgAtomicGetFrame(atomic);
    if (frame && SgAtomicGetWorld(atomic))
        SgFrameMarkDirty(frame);
}

// The result lets callers write "return Fail(code), nullptr": the comma operator drops the false
// and returns the null pointer.
bool Fail(int32_t code)
{
    SgErrorRaise(0, code);
    return false;
}

} // namespace

SgAtomic* SgAtomicCreate()
{
    auto* atomic = static_cast<SgAtomic*>(SgFreeListAlloc(SgAtomicGetFreeList()));
    if (!atomic) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Clears only the SgAtomic part of the block. Extension data behind it is left to the plug-in
    // constructors that run below.
    memset(atomic, 0, sizeof(SgAtomic));
    SgFrameObjectInit(&atomic->base, SG_OBJECT_ATOMIC, DefaultSync);
    atomic->base.object.flags = SG_ATOMIC_COLLISION_TEST | SG_ATOMIC_RENDER;
    atomic->base.object.privateFlags = SG_ATOMIC_WORLD_SPHERE_DIRTY;
    SgLinkInit(&atomic->inClump);
    atomic->renderCallback = SgAtomicRender;
    // Flags 3 include the dirty bit, so the local sphere counts as pending from the start. Without
    // geometry SgAtomicUpdateMorphBounds returns early and leaves the bit set, so the work is done
    // once a geometry with morph targets is there.
    atomic->interpolator = SgInterpolator{3, 0, 0, 1.0f, 1.0f, 0.0f};
    SgLinkInit(&atomic->sectorTies);
    if (!SgRegistryConstruct(&sgAtomicRegistry, atomic)) {
        SgFreeListFree(SgAtomicGetFreeList(), atomic);
        return nullptr;
    }
    return atomic;
}

int32_t SgAtomicDestroy(SgAtomic* atomic)
{
    // Plug-in destructors run first, while the geometry and the frame are still attached and can
    // be reached from them.
    SgRegistryDestruct(&sgAtomicRegistry, atomic);
    if (atomic->instance)
        SgResourceFree(atomic->instance);
    atomic->instance = nullptr;
    if (atomic->geometry) {
        SgGeometryDestroy(atomic->geometry);
        atomic->geometry = nullptr;
        // The world re-ties what hangs from the frame at its next sync.
        MarkFrameIfInWorld(atomic);
    }
    // Must follow the marking above, which finds the frame through the parent pointer.
    SgObjectRemoveFromFrame(&atomic->base);
    SgFreeListFree(SgAtomicGetFreeList(), atomic);
    return 1;
}

// The clone shares the geometry by reference and starts without a frame, clump or device instance.
// Plug-in data is copied last, so copy callbacks see a clone whose base fields are already filled
// in.
SgAtomic* SgAtomicClone(SgAtomic* atomic)
{
    SgAtomic* clone = SgAtomicCreate();
    if (!clone)
        return nullptr;
    clone->base.object.type = atomic->base.object.type;
    clone->base.object.subtype = atomic->base.object.subtype;
    clone->base.object.flags = atomic->base.object.flags;
    // The world sphere itself is not copied, so its dirty bit is forced on even if the source's
    // sphere was current.
    clone->base.object.privateFlags = atomic->base.object.privateFlags | SG_ATOMIC_WORLD_SPHERE_DIRTY;
    if (atomic->geometry)
        clone->geometry = SgGeometryAddRef(atomic->geometry);
    clone->boundingSphere = atomic->boundingSphere;
    clone->renderCallback = atomic->renderCallback;
    clone->pipeline = atomic->pipeline;
    clone->interpolator = atomic->interpolator;
    SgRegistryCopy(&sgAtomicRegistry, clone, atomic);
    return clone;
}

SgAtomic* SgAtomicSetFrame(SgAtomic* atomic, SgFrame* frame)
{
    SgObjectSetFrame(&atomic->base, frame);
    atomic->base.object.privateFlags |= SG_ATOMIC_WORLD_SPHERE_DIRTY;
    return atomic;
}

SgAtomic* SgAtomicSetGeometry(SgAtomic* atomic, SgGeometry* geometry, uint32_t flags)
{
    // Setting the same geometry again changes nothing, whatever the flags: neither the reference
    // count nor the bounding sphere is touched.
    if (atomic->geometry == geometry)
        return atomic;
    // The new reference is taken before the old one is dropped, so releasing the old geometry
    // cannot take the new one with it.
    if (geometry)
        SgGeometryAddRef(geometry);
    if (atomic->geometry)
        SgGeometryDestroy(atomic->geometry);
    atomic->geometry = geometry;
    // The sphere starts from morph target 0. A null geometry, or one without morph targets, leaves
    // the previous sphere in place and the frame unmarked.
    if (!(flags & 1) && geometry && geometry->numMorphTargets > 0) {
        atomic->boundingSphere = geometry->morphTargets[0].boundingSphere;
        MarkFrameIfInWorld(atomic);
    }
    return atomic;
}

SgAtomic* SgAtomicUpdateMorphBounds(SgAtomic* atomic)
{
    const SgGeometry* g = atomic->geometry;
    // Leaves the dirty bit set, so the update is tried again at the next sync or query.
    if (!g || g->numMorphTargets <= 0)
        return atomic;
    const int32_t n = g->numMorphTargets;
    const int32_t s = atomic->interpolator.startMorphTarget;
    const int32_t e = atomic->interpolator.endMorphTarget;
    const bool sIn = s >= 0 && s < n;
    const bool eIn = e >= 0 && e < n;
    if (s == e || !sIn || !eIn) {
        // Equal, valid indices use that target directly. If either index is out of range, target 0
        // stands in: with 3 targets, start 1 and end 5 give target 0, not 1.
        atomic->boundingSphere = g->morphTargets[sIn && eIn ? s : 0].boundingSphere;
    } else {
        const SgSphere& a = g->morphTargets[s].boundingSphere;
        const SgSphere& b = g->morphTargets[e].boundingSphere;
        // The blend factor is the position as a fraction of the duration and is not clamped here.
        // With recipTime 0.5 and position 1, t is 0.5, so radii 2 and 4 blend to 3.
        const float t = atomic->interpolator.recipTime * atomic->interpolator.position;
        atomic->boundingSphere.radius = a.radius + t * (b.radius - a.radius);
        atomic->boundingSphere.center = SgV3dAdd(a.center, SgV3dScale(SgV3dSub(b.center, a.center), t));
    }
    atomic->interpolator.flags &= ~SG_INTERPOLATOR_DIRTY;
    atomic->base.object.privateFlags |= SG_ATOMIC_WORLD_SPHERE_DIRTY;
    return atomic;
}

// Returns a pointer into the atomic, so the value behind it changes when the sphere is next
// recomputed. The morph update comes first because it can change the local sphere and raises the
// private flag tested further down.
const SgSphere* SgAtomicGetWorldBoundingSphere(SgAtomic* atomic)
{
    if (atomic->interpolator.flags & SG_INTERPOLATOR_DIRTY)
        SgAtomicUpdateMorphBounds(atomic);
    SgFrame* frame = SgAtomicGetFrame(atomic);
    if (!frame) {
        // Without a frame, local and world space coincide. The private flag is not cleared, so a
        // frame attached later still triggers the transform.
        atomic->worldBoundingSphere = atomic->boundingSphere;
        return &atomic->worldBoundingSphere;
    }
    // The frame's own dirty state is checked too: it may have moved since the last sync, before
    // DefaultSync had a chance to raise the private flag.
    if (SgFrameIsDirty(frame) || (atomic->base.object.privateFlags & SG_ATOMIC_WORLD_SPHERE_DIRTY)) {
        const SgMatrix* m = SgFrameGetWorldMatrix(frame);
        SgVectorTransformPoints(&atomic->worldBoundingSphere.center, &atomic->boundingSphere.center, 1, m);
        if ((m->flags & SG_MATRIX_ORTHONORMAL) != SG_MATRIX_ORTHONORMAL) {
            // A scaling matrix stretches the radius by its longest axis. Comparing squared lengths
            // needs just one square root: axes of length 2, 1 and 1 give 4, 1 and 1, the factor is
            // 2, and a local radius of 3 becomes 6.
            float largest = SgV3dDot(m->right, m->right);
            const float up = SgV3dDot(m->up, m->up);
            const float at = SgV3dDot(m->at, m->at);
            largest = up > largest ? up : largest;
            largest = at > largest ? at : largest;
            atomic->worldBoundingSphere.radius = atomic->boundingSphere.radius * sqrtf(largest);
        } else {
            atomic->worldBoundingSphere.radius = atomic->boundingSphere.radius;
        }
        atomic->base.object.privateFlags &= static_cast<uint8_t>(~SG_ATOMIC_WORLD_SPHERE_DIRTY);
    }
    return &atomic->worldBoundingSphere;
}

SgAtomic* SgAtomicRender(SgAtomic* atomic)
{
    SgPipeline* pipeline = atomic->pipeline ? atomic->pipeline : SgPipelineGetDefaultAtomic();
    if (!pipeline || !SgPipelineExecute(pipeline, atomic, 1))
        return nullptr;
    return atomic;
}

SgAtomic* SgAtomicStreamRead(SgStream* stream, const SgFrameList* frameList, const SgGeometryList* geometryList)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return Fail(SG_ERR_READ), nullptr;
    if (!SgVersionIsSupported(version))
        return Fail(SG_ERR_BAD_VERSION), nullptr;
    // The record is read up to its size; a longer struct's tail is skipped.
    uint8_t record[kStructSize] = {};
    // Bytes missing from a short struct stay zero: an 8-byte record supplies both indices and
    // yields flags 0.
    const uint32_t take = length < kStructSize ? length : kStructSize;
    if ((take > 0 && SgStreamRead(stream, record, take) != take) ||
        (length > take && !SgStreamSkip(stream, length - take)))
        return Fail(SG_ERR_READ), nullptr;
    int32_t fields[4];
    memcpy(fields, record, sizeof(fields));
    const int32_t frameIndex = fields[0];
    const int32_t geometryIndex = fields[1];
    // An index is range-checked only when its list has entries. With an empty or null geometry
    // list the index is ignored and the geometry must follow in the stream as a chunk of its own.
    // The checks come before creation, so a bad index leaves nothing to undo.
    const bool haveFrames = frameList && frameList->count > 0;
    const bool haveGeometries = geometryList && geometryList->count > 0;
    if ((haveFrames && (frameIndex < 0 || frameIndex >= frameList->count)) ||
        (haveGeometries && (geometryIndex < 0 || geometryIndex >= geometryList->count)))
        return Fail(SG_ERR_READ), nullptr;

    SgAtomic* atomic = SgAtomicCreate();
    if (!atomic)
        return nullptr;
    // Replaces the default flags set by SgAtomicCreate with the low byte of the stored field.
    atomic->base.object.flags = static_cast<uint8_t>(fields[2] & 0xff);
    if (haveFrames)
        SgAtomicSetFrame(atomic, frameList->frames[frameIndex]);
    if (haveGeometries) {
        SgAtomicSetGeometry(atomic, geometryList->geometries[geometryIndex], 0);
    } else {
        if (!SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, &version)) {
            SgAtomicDestroy(atomic);
            return Fail(SG_ERR_READ), nullptr;
        }
        if (!SgVersionIsSupported(version)) {
            SgAtomicDestroy(atomic);
            return Fail(SG_ERR_BAD_VERSION), nullptr;
        }
        SgGeometry* geometry = SgGeometryStreamRead(stream);
        if (!geometry) {
            SgAtomicDestroy(atomic);
            return Fail(SG_ERR_READ), nullptr;
        }
        SgAtomicSetGeometry(atomic, geometry, 0);
        // SgAtomicSetGeometry took its own reference, so the one from reading is dropped here and
        // the atomic remains the holder.
        SgGeometryDestroy(geometry);
    }
    // Cleared before the extensions are read, so that a plug-in id left from an earlier object is
    // not applied to this one.
    SgRightToRenderClear();
    if (!SgRegistryReadExtension(&sgAtomicRegistry, stream, atomic)) {
        SgAtomicDestroy(atomic);
        return Fail(SG_ERR_READ), nullptr;
    }
    // Runs after the whole extension has been read, so the rights callback finds the atomic's
    // plug-in data loaded. An id of zero means no callback is invoked.
    if (const uint32_t plugin = SgRightToRenderGetPlugin())
        SgRegistryInvokeRights(&sgAtomicRegistry, plugin, atomic, SgRightToRenderGetExtraData());
    return atomic;
}

int32_t SgAtomicRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgAtomicRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgAtomicRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                     SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgAtomicRegistry, pluginId, read, write, size);
}

int32_t SgAtomicSetStreamAlwaysCallback(uint32_t pluginId, SgPluginObjectFn callback)
{
    return SgRegistrySetAlwaysCallback(&sgAtomicRegistry, pluginId, callback);
}

// The callback set here is reached from the end of SgAtomicStreamRead, through
// SgRegistryInvokeRights.
int32_t SgAtomicSetStreamRightsCallback(uint32_t pluginId, SgPluginRightsFn callback)
{
    return SgRegistrySetRightsCallback(&sgAtomicRegistry, pluginId, callback);
}

int32_t SgAtomicGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgAtomicRegistry, pluginId); }
