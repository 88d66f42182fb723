/*
 * Helpers for the scene library: default render states, lookups through frames and clumps, bounds
 * and bone offsets, material and texture handling, and camera sizing and teardown. Most work
 * directly on the library's intrusive lists, which are circular, so a walk ends when it is back at
 * the list head. The hierarchy lookups feed the skin functions, and ReadTextureDictionary builds
 * on ReadTextureNative. SizeCameraToScreen also publishes the chosen size in renderWidth and
 * renderHeight. Functions that create or read objects give the caller a complete result or null.
 */
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgRenderState.h"

#include <cmath>
#include <cstring>

#include "Code/render/RenderServices.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/EnvironmentCycle.h"

int32_t renderWidth = 640;
int32_t renderHeight = 480;

namespace {

// Opaque black, with alpha in the top byte as in the fog colour below.
constexpr intptr_t kBorderColour = static_cast<intptr_t>(0xFF000000u);

// Texture filter modes.
enum : uint32_t {
    FILTER_NEAREST = 1,
    FILTER_LINEAR = 2,
    FILTER_MIP_NEAREST = 3,
    FILTER_MIP_LINEAR = 4,
};

SgFrameObject* FrameObjectOf(SgLink* link) { return SG_LINK_OWNER(link, SgFrameObject, inFrame); }

SgAtomic* AtomicOf(SgLink* link) { return SG_LINK_OWNER(link, SgAtomic, inClump); }

// The world matrix includes all parent frames; the other one is relative to the direct parent
// only.
const SgMatrix* ChosenMatrix(SgFrame* frame, bool world)
{
    return world ? SgFrameGetWorldMatrix(frame) : SgFrameGetMatrix(frame);
}

} // namespace

void SetDefaultRenderStates()
{
    // Packs the sky's bottom colour as alpha, red, green, blue: 100, 150, 200 gives 0xFF6496C8.
    // Each component must stay within 255, or it would carry into the channel above.
    const uint16_t* fog = CEnvironmentCycle::current.skyBottom;
    const uint32_t fogColour = 0xFF000000u + static_cast<uint32_t>(fog[0]) * 65536u +
                               static_cast<uint32_t>(fog[1]) * 256u + static_cast<uint32_t>(fog[2]);
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 1);
    SgRenderStateSet(RS_PERSPECTIVE_CORRECTION, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_SHADE_MODE, 2);
    SgRenderStateSet(RS_TEXTURE_FILTER, 2);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, 5);
    SgRenderStateSet(RS_DEST_BLEND, 6);
    SgRenderStateSet(RS_BORDER_COLOUR, kBorderColour);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_FOG_COLOUR, static_cast<intptr_t>(fogColour));
    SgRenderStateSet(RS_FOG_TYPE, 1);
    SgRenderStateSet(RS_CULL_MODE, 1);
    SgRenderStateSet(RS_ALPHA_FUNC, 5);
    SgRenderStateSet(RS_ALPHA_REF, 2);
}

// Differs from the 3D defaults in switching off perspective correction, depth test and depth
// write. Fog colour and type are not set here, so they keep their earlier values.
void SetDefault2DRenderStates()
{
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 1);
    SgRenderStateSet(RS_PERSPECTIVE_CORRECTION, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_SHADE_MODE, 2);
    SgRenderStateSet(RS_TEXTURE_FILTER, 2);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, 5);
    SgRenderStateSet(RS_DEST_BLEND, 6);
    SgRenderStateSet(RS_BORDER_COLOUR, kBorderColour);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_CULL_MODE, 1);
    SgRenderStateSet(RS_ALPHA_FUNC, 5);
    SgRenderStateSet(RS_ALPHA_REF, 2);
}

SgFrameObject* GetFirstObject(SgFrame* frame)
{
    return SgLinkIsEmpty(&frame->objects) ? nullptr : FrameObjectOf(frame->objects.next);
}

// Falls back to the first object when the frame holds just one, so null means an empty frame.
SgFrameObject* GetSecondObject(SgFrame* frame)
{
    if (SgLinkIsEmpty(&frame->objects))
        return nullptr;
    // In a circular list the entry after the last is the head, which is not an object and must not
    // be converted to one.
    SgLink* second = frame->objects.next->next;
    return FrameObjectOf(second != &frame->objects ? second : frame->objects.next);
}

SgFrame* GetFirstChild(SgFrame* frame) { return frame->child; }

// Asks the first atomic's skin for its hierarchy, whereas GetClumpHierarchy searches the frame
// tree; the two need not agree.
SgAnimHierarchy* GetClumpSkinHierarchy(SgClump* clump)
{
    SgAtomic* atomic = GetFirstAtomic(clump);
    return atomic ? SgSkinAtomicGetHierarchy(atomic) : nullptr;
}

// Depth-first search: the frame's own hierarchy wins, then each child's whole subtree in list
// order. Siblings of the starting frame are not searched.
SgAnimHierarchy* GetFrameHierarchy(SgFrame* frame)
{
    if (SgAnimHierarchy* own = SgFrameGetAnimHierarchy(frame))
        return own;
    for (SgFrame* child = frame->child; child; child = child->next) {
        if (SgAnimHierarchy* found = GetFrameHierarchy(child))
            return found;
    }
    return nullptr;
}

SgAnimHierarchy* GetClumpHierarchy(SgClump* clump)
{
    SgFrame* frame = SgClumpGetFrame(clump);
    return frame ? GetFrameHierarchy(frame) : nullptr;
}

// The centre is the average of the atomics' centres, not the tightest fit. Centres at x = 0 and x
// = 10 with radii 1 and 3 give centre 5 and radius max(5 + 1, 5 + 3) = 8. On a null result, out is
// left untouched.
SgClump* CalcClumpBoundingSphere(SgClump* clump, SgSphere* out, bool useWorldMatrices)
{
    if (!clump || !out)
        return nullptr;
    const int32_t count = SgClumpGetNumAtomics(clump);
    if (count == 0)
        return nullptr;
    // Centres of the atomics' spheres in the space the flag chooses; the list is walked twice.
    SgV3d sum = {0.0f, 0.0f, 0.0f};
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* atomic = AtomicOf(l);
        // Stale morph bounds are refreshed before the centre is read; the second walk can then use
        // the sphere as it stands.
        if (atomic->interpolator.flags & SG_INTERPOLATOR_DIRTY)
            SgAtomicUpdateMorphBounds(atomic);
        // An atomic without a frame keeps its untransformed centre.
        SgV3d c = atomic->boundingSphere.center;
        if (SgFrame* frame = SgAtomicGetFrame(atomic))
            SgVectorTransformPoint(&c, &atomic->boundingSphere.center, ChosenMatrix(frame, useWorldMatrices));
        sum = SgV3dAdd(sum, c);
    }
    const SgV3d centre = SgV3dScale(sum, 1.0f / static_cast<float>(count));
    float radius = 0.0f;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* atomic = AtomicOf(l);
        SgV3d c = atomic->boundingSphere.center;
        if (SgFrame* frame = SgAtomicGetFrame(atomic))
            SgVectorTransformPoint(&c, &atomic->boundingSphere.center, ChosenMatrix(frame, useWorldMatrices));
        const SgV3d d = SgV3dSub(c, centre);
        // Distance to the common centre plus the atomic's own radius, which is added as stored,
        // without any matrix scale.
        const float reach = std::sqrt(SgV3dDot(d, d)) + atomic->boundingSphere.radius;
        if (reach > radius)
            radius = reach;
    }
    out->center = centre;
    out->radius = radius;
    // Brings the centre back into the clump frame's own space, using the same kind of matrix as
    // above so the two steps match. The radius is not transformed.
    if (SgFrame* frame = SgClumpGetFrame(clump)) {
        SgMatrix inverse;
        SgMatrixInvert(&inverse, ChosenMatrix(frame, useWorldMatrices));
        SgVectorTransformPoint(&out->center, &centre, &inverse);
    }
    return clump;
}

// Gives each bone's position relative to its parent bone. The bone's place in skin space is the
// translation of its inverted matrix, and the parent's inverse matrix takes that point into the
// parent's space. Bone 0 gets zero, and out needs room for every bone handled.
void ComputeSkinBoneOffsets(const SgSkin* skin, const SgAnimHierarchy* hierarchy, SgV3d* out)
{
    if (!out)
        return;
    // Written before the checks, so callers get a zero root offset even when the skin or hierarchy
    // is missing.
    out[0] = {0.0f, 0.0f, 0.0f};
    if (!skin || !hierarchy)
        return;
    const int32_t numBones = static_cast<int32_t>(SgSkinGetNumBones(skin));
    // Node flags come from the hierarchy; bones beyond its nodes have no known parent.
    const int32_t count = numBones < hierarchy->numNodes ? numBones : hierarchy->numNodes;
    const SgMatrix* inverse = SgSkinGetInverseBoneMatrices(skin);
    int32_t stack[kSgSkinMaxBones];
    int32_t depth = 0;
    int32_t parent = 0;
    // The parent is tracked from the node order. If node 1 has the push flag and nodes 2 and 3
    // have pop, node 1 hangs on 0 and saves it, node 2 hangs on 1 and restores 0, and node 3 hangs
    // on 0.
    for (int32_t j = 1; j < count; j++) {
        // The stored flags words are file data: the matrices are taken as general ones.
        SgMatrix skinToBone = inverse[j];
        SgMatrixMarkChanged(&skinToBone);
        SgMatrix boneToSkin;
        SgMatrixInvert(&boneToSkin, &skinToBone);
        SgMatrix skinToParent = inverse[parent];
        SgMatrixMarkChanged(&skinToParent);
        SgVectorTransformPoint(&out[j], &boneToSkin.pos, &skinToParent);
        const int32_t flags = hierarchy->nodes[j].flags;
        // Push comes before pop, so a node with both flags leaves the parent unchanged for its
        // next sibling. The depth check keeps writes inside the stack.
        if ((flags & SG_ANIM_NODE_PUSH) && depth < kSgSkinMaxBones)
            stack[depth++] = parent;
        // Pop marks the end of a branch; with nothing saved, the next node hangs on the root bone.
        if (flags & SG_ANIM_NODE_POP)
            parent = depth > 0 ? stack[--depth] : 0;
        else
            parent = j;
    }
}

// Uses the skin and hierarchy of the clump's first atomic. A null clump or an unskinned atomic
// still zeroes out[0].
void ComputeBoneOffsets(SgClump* clump, SgV3d* out)
{
    SgAtomic* atomic = clump ? GetFirstAtomic(clump) : nullptr;
    const SgSkin* skin = atomic && atomic->geometry ? SgSkinGeometryGetSkin(atomic->geometry) : nullptr;
    ComputeSkinBoneOffsets(skin, clump ? GetClumpSkinHierarchy(clump) : nullptr, out);
}

// Atomics without a skin are passed over. The atomic itself is returned on every path, so the
// result does not tell whether an animation was removed.
SgAtomic* ClearSkinnedAtomicAnimation(SgAtomic* atomic)
{
    if (!atomic->geometry || !SgSkinGeometryGetSkin(atomic->geometry))
        return atomic;
    SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(atomic);
    if (hierarchy && hierarchy->interpolator && hierarchy->interpolator->currentAnim) {
        SgAnimAnimationDestroy(hierarchy->interpolator->currentAnim);
        // Nulled so that the interpolator does not keep a destroyed animation and a second call
        // finds nothing to do.
        hierarchy->interpolator->currentAnim = nullptr;
    }
    return atomic;
}

// Changes both the meshes and the material list, which have to name the same materials. Returns
// true if at least one mesh used the old material.
bool ReplaceGeometryMaterial(SgGeometry* geometry, SgMaterial* oldMaterial, SgMaterial* newMaterial)
{
    if (!geometry || !geometry->mesh || !oldMaterial || !newMaterial || oldMaterial == newMaterial)
        return false;
    bool replaced = false;
    SgMesh* meshes = SgMeshHeaderGetMeshes(geometry->mesh);
    for (uint32_t i = 0; i < geometry->mesh->numMeshes; i++) {
        if (meshes[i].material != oldMaterial)
            continue;
        meshes[i].material = newMaterial;
        replaced = true;
        // The list holds the references; meshes only point at its entries.
        const int32_t index = SgMaterialListFind(&geometry->matList, oldMaterial);
        if (index >= 0) {
            // The list takes its own reference to the new material and gives up the one it held on
            // the old; the caller's references are unaffected. When several meshes share one list
            // entry, later matches find no entry and change only the mesh pointer.
            geometry->matList.materials[index] = SgMaterialAddRef(newMaterial);
            SgMaterialDestroy(oldMaterial);
        }
    }
    return replaced;
}

SgTexture* ReadTextureNative(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_TEXTURE_NATIVE, &length, &version))
        return nullptr;
    // The reader is looked up in the engine's function table; an empty slot counts as a failed
    // read.
    const SgStandardFn read = sgEngine->stdFunc[SG_STD_TEXTURE_NATIVE_READ];
    SgTexture* texture = nullptr;
    if (!read || !read(stream, &texture, static_cast<int32_t>(length)) || !texture)
        return nullptr;
    const uint32_t filter = SgTextureGetFilterMode(texture);
    // Nearest filtering is raised to linear and the mip choice is kept: mode 1 becomes 2 and 3
    // becomes 4. Only the low byte changes, so 0x1101 turns into 0x1102 and the addressing bits
    // survive.
    if (filter == FILTER_NEAREST || filter == FILTER_MIP_NEAREST) {
        const uint32_t linear = filter == FILTER_NEAREST ? FILTER_LINEAR : FILTER_MIP_LINEAR;
        texture->filterAddressing = (texture->filterAddressing & ~0xFFu) | linear;
    }
    return texture;
}

// All or nothing: one unreadable texture discards the whole dictionary. A count of zero gives an
// empty dictionary, not null.
SgTexDictionary* ReadTextureDictionary(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version) || length < 2)
        return nullptr;
    uint8_t countBytes[2];
    // Only the first two bytes of the struct are used; the rest is skipped so that the stream
    // stands at the first texture.
    if (SgStreamRead(stream, countBytes, 2) != 2 || (length > 2 && !SgStreamSkip(stream, length - 2)))
        return nullptr;
    // Built byte by byte as little-endian, whatever the host order: 0x2C, 0x01 gives 300.
    const uint32_t count = static_cast<uint32_t>(countBytes[0]) | static_cast<uint32_t>(countBytes[1]) << 8;
    SgTexDictionary* dictionary = SgTexDictionaryCreate();
    if (!dictionary)
        return nullptr;
    for (uint32_t i = 0; i < count; i++) {
        SgTexture* texture = ReadTextureNative(stream);
        if (!texture) {
            // Destroying the dictionary releases every texture added so far.
            SgTexDictionaryDestroy(dictionary);
            return nullptr;
        }
        SgTexDictionaryAddTexture(dictionary, texture);
    }
    return dictionary;
}

// The size comes from rect (elements 2 and 3) if given, then from a full-screen video mode, then
// from the camera's present raster. With none of these it is zero.
void SizeCameraToScreen(SgCamera* camera, const int32_t* rect, float viewValue, float aspect)
{
    if (!camera)
        return;
    SgVideoMode mode = {};
    const bool fullScreen = SgEngineGetVideoModeInfo(&mode, SgEngineGetCurrentVideoMode()) && (mode.flags & 1);
    SgRaster* colour = camera->frameBuffer;
    int32_t width = 0;
    int32_t height = 0;
    if (rect) {
        width = rect[2];
        height = rect[3];
    } else if (fullScreen) {
        width = mode.width;
        height = mode.height;
    } else if (colour) {
        width = colour->width;
        height = colour->height;
    }
    // Only the rasters' size fields are rewritten here. The depth raster follows the colour raster
    // and is left alone when the colour size already matches.
    if (colour && (colour->width != width || colour->height != height)) {
        colour->width = width;
        colour->height = height;
        if (SgRaster* depth = camera->zBuffer) {
            depth->width = width;
            depth->height = height;
        }
    }
    // The longer side gets the view value: 640 x 480 with 0.7 gives 0.7 x 0.525, and 480 x 640
    // gives 0.525 x 0.7. Full screen uses the aspect argument instead, even with a rect, so aspect
    // must not be zero there.
    SgV2d window;
    if (fullScreen) {
        window = {viewValue, viewValue / aspect};
    } else if (height < width) {
        window = {viewValue, static_cast<float>(height) * viewValue / static_cast<float>(width)};
    } else {
        // A zero size keeps the plain view value rather than dividing by zero.
        window = {height ? static_cast<float>(width) * viewValue / static_cast<float>(height) : viewValue, viewValue};
    }
    SgCameraSetViewWindow(camera, &window);
    renderWidth = width;
    renderHeight = height;
}

// Also takes down partly built cameras, as CreateSceneCamera does when a part fails. Null returns
// 0.
int32_t DestroyCamera(SgCamera* camera)
{
    if (!camera)
        return 0;
    // Done first, while the camera is still whole, so that it is not remembered as current after
    // it is gone.
    ForgetCurrentCamera(camera);
    if (SgFrame* frame = SgCameraGetFrame(camera)) {
        // Detached before the frame is destroyed, so the camera does not point at a dead frame.
        SgCameraSetFrame(camera, nullptr);
        SgFrameDestroy(frame);
    }
    SgRaster* rasters[2] = {camera->frameBuffer, camera->zBuffer};
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    for (SgRaster* raster : rasters) {
        if (!raster)
            continue;
        // Read before the raster is destroyed. A raster that is its own parent must not be
        // destroyed a second time.
        SgRaster* parent = raster->parent;
        SgRasterDestroy(raster);
        if (parent && parent != raster)
            SgRasterDestroy(parent);
    }
    return SgCameraDestroy(camera);
}

int32_t Im2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2)
{
    return SgIm2DRenderLine(vertices, count, vert1, vert2);
}

int32_t Im2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3)
{
    return SgIm2DRenderTriangle(vertices, count, vert1, vert2, vert3);
}

int32_t Im2DRenderPrimitive(int32_t primType, void* vertices, int32_t count)
{
    return SgIm2DRenderPrimitive(primType, vertices, count);
}

int32_t Im2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices, int32_t indexCount)
{
    return SgIm2DRenderIndexedPrimitive(primType, vertices, count, indices, indexCount);
}

// Clamps alpha to 0..255, so 300 becomes 255 and -5 becomes 0. The materials belong to the
// geometry, so every atomic sharing it changes too.
void SetAtomicAlpha(SgAtomic* atomic, int32_t alpha)
{
    SgGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry)
        return;
    const uint8_t a = static_cast<uint8_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
    for (int32_t i = 0; i < geometry->matList.count; ++i)
        if (SgMaterial* m = geometry->matList.materials[i])
            m->colour.alpha = a;
    // Asks for the material colour to be applied when the geometry is drawn; the new alpha depends
    // on it.
    geometry->flags |= SG_GEOMETRY_MODULATE_MATERIAL_COLOUR;
}

SgAtomic* GetFirstAtomicWith2DEffects(SgClump* clump)
{
    // The model-effect plug-in's extension: a pointer to the geometry's effect block.
    constexpr uint32_t kEffectPluginId = 0x253F2F8;
    struct Search {
        int32_t offset;
        SgAtomic* found;
    } search{SgGeometryGetPluginOffset(kEffectPluginId), nullptr};
    // A negative offset means that the plug-in has no data in geometries, so there is nothing to
    // read.
    if (!clump || search.offset < 0)
        return nullptr;
    // The callback has no captures, as it is passed as a plain function; its offset and result
    // travel through the data pointer.
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* atomic, void* data) -> SgAtomic* {
            auto* s = static_cast<Search*>(data);
            const SgGeometry* geometry = atomic->geometry;
            void* block = nullptr;
            // Copies the pointer stored at the plug-in's byte offset inside the geometry; memcpy
            // avoids reading it through an unrelated type.
            if (geometry)
                std::memcpy(&block, reinterpret_cast<const uint8_t*>(geometry) + s->offset, sizeof(block));
            if (!block)
                return atomic;
            s->found = atomic;
            // Returning null ends the walk, which keeps the first match; returning the atomic
            // moves on to the next.
            return nullptr;
        },
        &search);
    return search.found;
}
