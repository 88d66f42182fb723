/*
 * Builds, copies, draws, streams and destroys clumps, which tie atomics, lights and cameras to one
 * frame hierarchy. Clumps and atomics come from two free lists kept in this module's slice of the
 * engine block, so the module has to be attached before the engine opens and the create functions
 * work only while it is started. Atomics carry their list link themselves, while lights and
 * cameras get theirs from a membership extension whose offset is stored on attach. A clump owns
 * its members and its root frame, and destroying it takes them along. Reading a stream fills
 * temporary frame and geometry lists first, because the members refer to both by index.
 */
#include "Code/scene/SgClump.h"

#include <cstring>

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"

// Starts at the bare struct size; extension data lies behind the struct in the same allocation.
SgPluginRegistry sgClumpRegistry = SgRegistryMake(sizeof(SgClump));

namespace {

// Some frame of the hierarchy below (and including) the frame has an object attached.
bool HierarchyCarriesObjects(const SgFrame* frame)
{
    // The object list is circular with its head in the frame, so it is empty when the head points
    // to itself.
    if (frame->objects.next != &frame->objects)
        return true;
    for (const SgFrame* child = frame->child; child; child = child->next) {
        if (HierarchyCarriesObjects(child))
            return true;
    }
    return false;
}

// Destroys the hierarchies of the list's roots other than frame 0: all of them, or only those that carry no object.
// The roots are picked before any goes, since destroying one frees the list entries below it.
void DestroyFurtherRoots(SgFrameList* frames, bool evenWithObjects)
{
    // Starts at 1 because frame 0 is the clump's own root and goes with the clump. For a list of
    // root, its child and a second root, entry 1 is nulled for having a parent and entry 2 is
    // destroyed. The nulled entries make the list unfit for index lookups afterwards.
    for (int32_t i = 1; i < frames->count; i++) {
        if (SgFrameGetParent(frames->frames[i]) || (!evenWithObjects && HierarchyCarriesObjects(frames->frames[i])))
            frames->frames[i] = nullptr;
    }
    for (int32_t i = 1; i < frames->count; i++) {
        if (frames->frames[i])
            SgFrameDestroyHierarchy(frames->frames[i]);
    }
}

struct Module {
    SgFreeList* atomics;
    SgFreeList* clumps;
};

// The three offsets stay at -1 until their attach function succeeds; readers of the membership
// offsets use the sign to tell whether the extension exists.
int32_t s_clumpOffset = -1;
int32_t s_lightMembership = -1;
int32_t s_cameraMembership = -1;

Module* Data() { return static_cast<Module*>(SgEngineData(s_clumpOffset)); }

void DestroyClumpEntry(void* clump, void*) { SgClumpDestroy(static_cast<SgClump*>(clump)); }
void DestroyAtomicEntry(void* atomic, void*) { SgAtomicDestroy(static_cast<SgAtomic*>(atomic)); }

void* ClumpModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<Module*>(static_cast<uint8_t*>(engine) + offset);
    // The entry size is taken from the registry at this moment, so atomic and clump extensions
    // have to be registered before the engine starts.
    m->atomics = SgFreeListCreate(static_cast<uint32_t>(sgAtomicRegistry.currentSize), 128, 16, 1, nullptr);
    if (!m->atomics)
        return nullptr;
    m->clumps = SgFreeListCreate(static_cast<uint32_t>(sgClumpRegistry.currentSize), 128, 16, 1, nullptr);
    if (!m->clumps) {
        // Undoes the first list, so a failed open leaves no half-built module data behind.
        SgFreeListDestroy(m->atomics);
        m->atomics = nullptr;
        return nullptr;
    }
    return engine;
}

void* ClumpModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<Module*>(static_cast<uint8_t*>(engine) + offset);
    // Clumps go before atomics: destroying a clump also destroys its atomics and returns them to
    // the atomic list, which must still exist. What the second pass finds are atomics that
    // belonged to no clump.
    if (m->clumps) {
        SgFreeListForAllUsed(m->clumps, DestroyClumpEntry, nullptr);
        SgFreeListDestroy(m->clumps);
    }
    if (m->atomics) {
        SgFreeListForAllUsed(m->atomics, DestroyAtomicEntry, nullptr);
        SgFreeListDestroy(m->atomics);
    }
    *m = Module{};
    return engine;
}

SgClumpMembership* Membership(void* object, int32_t offset)
{
    return reinterpret_cast<SgClumpMembership*>(static_cast<uint8_t*>(object) + offset);
}

void* MembershipConstruct(void* object, int32_t offset, int32_t)
{
    // A null clump marks a light or camera as belonging to none, which is what the clump getters
    // then answer. The links stay null until the object is added to a list.
    SgClumpMembership* m = Membership(object, offset);
    m->clump = nullptr;
    m->link.next = m->link.prev = nullptr;
    return object;
}

SgClump* DefaultCallback(SgClump* clump, void*) { return clump; }

SgAtomic* AtomicOf(SgLink* link) { return SG_LINK_OWNER(link, SgAtomic, inClump); }

template <typename T>
T* MemberOf(SgLink* link, int32_t offset)
{
    // Steps back from the link to the membership record, then from there to the object. With
    // 8-byte pointers and an extension offset of 200, a light at address 1000 has its link at
    // 1208, and 1208 - 8 - 200 gives 1000 again.
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(link) - offsetof(SgClumpMembership, link) - offset);
}

// Returns false so that a reader can record an error and fail in one statement; functions
// returning a pointer put a null behind it with the comma operator.
bool Fail(int32_t code)
{
    SgErrorRaise(0, code);
    return false;
}

// Reads a struct chunk holding one frame index; the index must name a frame of the list.
bool ReadFrameIndex(SgStream* stream, const SgFrameList* frames, int32_t* index)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version) || length < 4)
        return Fail(SG_ERR_READ);
    if (!SgVersionIsSupported(version))
        return Fail(SG_ERR_BAD_VERSION);
    // A longer struct is accepted and its tail skipped, so the stream stands at the next chunk: of
    // a length of 12, 4 bytes are read and 8 skipped.
    if (!SgStreamReadInt32(stream, index, 4) || (length > 4 && !SgStreamSkip(stream, length - 4)))
        return Fail(SG_ERR_READ);
    // With an empty frame list no index passes, so callers can use the result as a subscript
    // without another check.
    if (*index < 0 || *index >= frames->count)
        return Fail(SG_ERR_READ);
    return true;
}

} // namespace

SgFreeList* SgAtomicGetFreeList() { return Data()->atomics; }
SgFreeList* SgClumpGetFreeList() { return Data()->clumps; }

int32_t SgAtomicClumpModuleAttach()
{
    const int32_t offset =
        SgEngineRegisterPlugin(sizeof(Module), SG_PLUGIN_ATOMIC_CLUMP, ClumpModuleOpen, ClumpModuleClose);
    if (offset >= 0)
        s_clumpOffset = offset;
    return offset;
}

int32_t SgClumpMembershipAttach()
{
    // Both registrations are tried before either offset is stored, so a failure of one leaves both
    // at -1. The extension has no destructor and no copy function.
    const int32_t camera = SgCameraRegisterPlugin(sizeof(SgClumpMembership), SG_PLUGIN_CLUMP_MEMBERSHIP,
                                                  MembershipConstruct, nullptr, nullptr);
    const int32_t light = SgLightRegisterPlugin(sizeof(SgClumpMembership), SG_PLUGIN_CLUMP_MEMBERSHIP,
                                                MembershipConstruct, nullptr, nullptr);
    if (camera < 0 || light < 0)
        return -1;
    s_cameraMembership = camera;
    s_lightMembership = light;
    return light;
}

SgClump* SgClumpCreate()
{
    auto* clump = static_cast<SgClump*>(SgFreeListAlloc(SgClumpGetFreeList()));
    if (!clump) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Clears only the struct itself; the extension data behind it is left to the plug-in
    // constructors run below.
    memset(clump, 0, sizeof(SgClump));
    clump->object.type = SG_OBJECT_CLUMP;
    // The heads must point to themselves before use, since the loops end on reaching the head
    // again and a zeroed head would lead them to null.
    SgLinkInit(&clump->atomics);
    SgLinkInit(&clump->lights);
    SgLinkInit(&clump->cameras);
    SgLinkInit(&clump->inWorld);
    clump->callback = DefaultCallback;
    if (!SgRegistryConstruct(&sgClumpRegistry, clump)) {
        // Frees the entry directly instead of through SgClumpDestroy, which would run the
        // extension destructors on a clump whose construction failed.
        SgFreeListFree(SgClumpGetFreeList(), clump);
        return nullptr;
    }
    return clump;
}

int32_t SgClumpDestroy(SgClump* clump)
{
    // Extension destructors run first, while the clump still has its members and frames.
    SgRegistryDestruct(&sgClumpRegistry, clump);
    for (SgLink* l = clump->atomics.next; l != &clump->atomics;) {
        // The link lies inside the object about to be destroyed, so the next one is read
        // beforehand. The light and camera loops do the same.
        SgLink* next = l->next;
        SgAtomicDestroy(AtomicOf(l));
        l = next;
    }
    // Without the membership offset a link cannot be turned back into its light, and no light can
    // have been added properly; the same goes for cameras.
    if (s_lightMembership >= 0) {
        for (SgLink* l = clump->lights.next; l != &clump->lights;) {
            SgLink* next = l->next;
            SgLightDestroy(MemberOf<SgLight>(l, s_lightMembership));
            l = next;
        }
    }
    if (s_cameraMembership >= 0) {
        for (SgLink* l = clump->cameras.next; l != &clump->cameras;) {
            SgLink* next = l->next;
            SgCameraDestroy(MemberOf<SgCamera>(l, s_cameraMembership));
            l = next;
        }
    }
    // Frames go after the members that were attached to them.
    if (SgFrame* root = SgClumpGetFrame(clump))
        SgFrameDestroyHierarchy(root);
    SgFreeListFree(SgClumpGetFreeList(), clump);
    return 1;
}

// Copies the hierarchy first, then the atomics, and finds each atomic's new frame through the root
// fields that cloning the hierarchy leaves redirected. Lights and cameras are not copied. Since
// atomics are added at the front while the source is walked front to back, their order turns
// round: C, B, A becomes A, B, C.
SgClump* SgClumpClone(SgClump* clump)
{
    SgClump* copy = SgClumpCreate();
    if (!copy)
        return nullptr;
    SgFrame* root = SgClumpGetFrame(clump);
    if (root) {
        SgFrame* rootCopy = SgFrameCloneHierarchy(root);
        if (!rootCopy) {
            // The copy has no members or frame yet, so this only runs the extension destructors
            // and returns the entry.
            SgClumpDestroy(copy);
            return nullptr;
        }
        SgClumpSetFrame(copy, rootCopy);
    }
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* source = AtomicOf(l);
        SgAtomic* atomic = SgAtomicClone(source);
        if (!atomic) {
            // The source's root fields still name the copies here, so they have to be restored
            // before those copies are destroyed, or the source would keep pointers to freed
            // frames.
            if (root)
                SgFrameUpdateRoots(root);
            SgClumpDestroy(copy);
            return nullptr;
        }
        SgFrame* frame = SgAtomicGetFrame(source);
        // An atomic without a frame has no counterpart to look up. The loop ends with an error
        // recorded, and the copy is still returned with the atomics cloned so far.
        if (!frame) {
            SgAtomicDestroy(atomic);
            SgErrorRaise(0, SG_ERR_CLONE_NO_FRAME);
            break;
        }
        // Until the roots are restored, each source frame's root field names its copy.
        SgAtomicSetFrame(atomic, frame->root);
        SgClumpAddAtomic(copy, atomic);
    }
    if (root)
        SgFrameUpdateRoots(root);
    copy->callback = clump->callback;
    // Extension copy functions run last, so they see a copy that already has its frames, atomics
    // and callback.
    SgRegistryCopy(&sgClumpRegistry, copy, clump);
    return copy;
}

SgClump* SgClumpAddAtomic(SgClump* clump, SgAtomic* atomic)
{
    // An atomic has a single link, so it must not be in a clump when it is added; remove it from
    // the old one first.
    SgLinkAddFront(&clump->atomics, &atomic->inClump);
    atomic->clump = clump;
    return clump;
}

SgClump* SgClumpRemoveAtomic(SgClump* clump, SgAtomic* atomic)
{
    SgLinkRemove(&atomic->inClump);
    atomic->clump = nullptr;
    return clump;
}

SgClump* SgClumpAddLight(SgClump* clump, SgLight* light)
{
    // Needs the membership extension attached: with the offset still at -1 this would address
    // memory in front of the light.
    SgClumpMembership* m = Membership(light, s_lightMembership);
    SgLinkAddFront(&clump->lights, &m->link);
    m->clump = clump;
    return clump;
}

SgClump* SgClumpAddCamera(SgClump* clump, SgCamera* camera)
{
    SgClumpMembership* m = Membership(camera, s_cameraMembership);
    SgLinkAddFront(&clump->cameras, &m->link);
    m->clump = clump;
    return clump;
}

SgClump* SgLightGetClump(const SgLight* light)
{
    return s_lightMembership < 0 ? nullptr : Membership(const_cast<SgLight*>(light), s_lightMembership)->clump;
}

SgClump* SgCameraGetClump(const SgCamera* camera)
{
    return s_cameraMembership < 0 ? nullptr : Membership(const_cast<SgCamera*>(camera), s_cameraMembership)->clump;
}

int32_t SgClumpGetNumAtomics(const SgClump* clump)
{
    int32_t n = 0;
    // Counts by walking the list, so the cost grows with the number of atomics.
    for (const SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next)
        n++;
    return n;
}

SgAtomic* GetFirstAtomic(SgClump* clump)
{
    return SgLinkIsEmpty(&clump->atomics) ? nullptr : AtomicOf(clump->atomics.next);
}

SgClump* SgClumpForEachAtomic(SgClump* clump, SgAtomicIterFn callback, void* data)
{
    for (SgLink* l = clump->atomics.next; l != &clump->atomics;) {
        // Reading the successor first is what lets a callback remove its own atomic. It must not
        // remove the following one, which is already held here.
        SgLink* next = l->next;
        if (!callback(AtomicOf(l), data))
            break;
        l = next;
    }
    return clump;
}

SgClump* SgClumpForEachLight(SgClump* clump, SgLightIterFn callback, void* data)
{
    for (SgLink* l = clump->lights.next; l != &clump->lights;) {
        SgLink* next = l->next;
        if (!callback(MemberOf<SgLight>(l, s_lightMembership), data))
            break;
        l = next;
    }
    return clump;
}

SgClump* SgClumpForEachCamera(SgClump* clump, SgCameraIterFn callback, void* data)
{
    for (SgLink* l = clump->cameras.next; l != &clump->cameras;) {
        SgLink* next = l->next;
        if (!callback(MemberOf<SgCamera>(l, s_cameraMembership), data))
            break;
        l = next;
    }
    return clump;
}

SgClump* SgClumpRender(SgClump* clump)
{
    bool ok = true;
    // Unlike the iteration functions, this reads the next link after the callback, so a render
    // callback must not remove or destroy its atomic.
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* atomic = AtomicOf(l);
        if (!(atomic->base.object.flags & SG_ATOMIC_RENDER))
            continue;
        // The returned matrix is not used; the call is made for its effect on the frame before
        // drawing. An atomic without a frame is still handed to its callback.
        if (SgFrame* frame = SgAtomicGetFrame(atomic))
            SgFrameGetWorldMatrix(frame);
        if (!atomic->renderCallback(atomic))
            ok = false;
    }
    return ok ? clump : nullptr;
}

SgClump* SgClumpStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return Fail(SG_ERR_READ), nullptr;
    if (!SgVersionIsSupported(version))
        return Fail(SG_ERR_BAD_VERSION), nullptr;
    // Holds the numbers of atomics, lights and cameras, in that order. The struct needs at least
    // 12 bytes; a length of 16 leaves 4 to skip.
    int32_t counts[3];
    if (length < sizeof(counts) || !SgStreamReadInt32(stream, counts, sizeof(counts)) ||
        (length > sizeof(counts) && !SgStreamSkip(stream, length - sizeof(counts))))
        return Fail(SG_ERR_READ), nullptr;
    if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0)
        return Fail(SG_ERR_READ), nullptr;

    SgClump* clump = SgClumpCreate();
    if (!clump)
        return nullptr;
    SgFrameList frames = {nullptr, 0};
    SgGeometryList geometries = {nullptr, 0};
    bool ok = SgStreamFindChunk(stream, SG_CHUNK_FRAME_LIST, nullptr, nullptr) &&
              SgFrameListStreamRead(stream, &frames);
    if (!ok) {
        SgClumpDestroy(clump);
        return Fail(SG_ERR_READ), nullptr;
    }
    // The first frame of the list becomes the clump's root, so from here on destroying the clump
    // also destroys that hierarchy.
    if (frames.count > 0)
        SgClumpSetFrame(clump, frames.frames[0]);

    if (ok) {
        ok = SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY_LIST, nullptr, nullptr) &&
             SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version);
        if (ok && !SgVersionIsSupported(version))
            ok = Fail(SG_ERR_BAD_VERSION);
        int32_t count = 0;
        if (ok)
            ok = length >= 4 && SgStreamReadInt32(stream, &count, 4) &&
                 (length == 4 || SgStreamSkip(stream, length - 4));
        // each geometry chunk takes at least a header
        if (ok && count > 0 && static_cast<uint32_t>(count) > SgStreamBytesLeft(stream) / kSgChunkHeaderSize)
            ok = false;
        if (ok && count > 0) {
            geometries.geometries = static_cast<SgGeometry**>(SgMalloc(sizeof(SgGeometry*) * static_cast<size_t>(count)));
            if (!geometries.geometries) {
                SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY, nullptr);
                ok = false;
            }
            for (int32_t i = 0; ok && i < count; i++) {
                if (!SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, &version) || !SgVersionIsSupported(version)) {
                    ok = false;
                    break;
                }
                SgGeometry* g = SgGeometryStreamRead(stream);
                if (!g) {
                    ok = false;
                    break;
                }
                // The count grows only after a successful read, so the cleanup below touches
                // filled entries alone even when reading stops halfway.
                geometries.geometries[geometries.count++] = g;
            }
        }
    }

    for (int32_t i = 0; ok && i < counts[0]; i++) {
        SgAtomic* atomic = nullptr;
        if (SgStreamFindChunk(stream, SG_CHUNK_ATOMIC, nullptr, nullptr))
            atomic = SgAtomicStreamRead(stream, &frames, &geometries);
        if (!atomic)
            ok = false;
        else
            SgClumpAddAtomic(clump, atomic);
    }
    for (int32_t i = 0; ok && i < counts[1]; i++) {
        int32_t index = 0;
        SgLight* light = nullptr;
        // A light is preceded by a struct with its frame index. The index is checked before the
        // light is created, so a bad one leaves no light to clean up.
        if (ReadFrameIndex(stream, &frames, &index) && SgStreamFindChunk(stream, SG_CHUNK_LIGHT, nullptr, nullptr))
            light = SgLightStreamRead(stream);
        if (!light) {
            ok = false;
            break;
        }
        SgObjectSetFrame(&light->base, frames.frames[index]);
        SgClumpAddLight(clump, light);
    }
    for (int32_t i = 0; ok && i < counts[2]; i++) {
        int32_t index = 0;
        SgCamera* camera = nullptr;
        if (ReadFrameIndex(stream, &frames, &index) && SgStreamFindChunk(stream, SG_CHUNK_CAMERA, nullptr, nullptr))
            camera = SgCameraStreamRead(stream);
        if (!camera) {
            ok = false;
            break;
        }
        SgCameraSetFrame(camera, frames.frames[index]);
        SgClumpAddCamera(clump, camera);
    }

    // The temporary geometry list is released on success and failure alike, once the atomics that
    // look up entries in it have been read.
    for (int32_t i = 0; i < geometries.count; i++)
        SgGeometryDestroy(geometries.geometries[i]);
    if (geometries.geometries)
        SgFree(geometries.geometries);
    // Extensions are read only if everything before them succeeded, and they find the clump's
    // members already in place.
    if (ok && SgRegistryReadExtension(&sgClumpRegistry, stream, clump)) {
        // A further root of the list stays while objects of the clump hang from it; one that carries none would be
        // reachable from nothing once the list goes.
        DestroyFurtherRoots(&frames, false);
        SgFrameListDeinit(&frames);
        return clump;
    }
    // Frames of other hierarchies are not the clump's to destroy with it.
    DestroyFurtherRoots(&frames, true);
    SgFrameListDeinit(&frames);
    SgClumpDestroy(clump);
    // The error record keeps the first error, so a more precise one raised earlier, such as a bad
    // version, is not replaced by this one.
    SgErrorRaise(0, SG_ERR_READ);
    return nullptr;
}

int32_t SgClumpRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgClumpRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgClumpRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgClumpRegistry, pluginId, read, write, size);
}

int32_t SgClumpGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgClumpRegistry, pluginId); }
