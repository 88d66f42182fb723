/*
 * Keeps a tree of frames, each with a modelling matrix relative to its parent and a world matrix
 * (ltm) derived from it lazily. A change marks the frame and queues its root on the engine's
 * dirtyFrames list; SgFrameSyncDirty later walks each queued tree, while SgFrameGetWorldMatrix
 * brings one tree's matrices up to date on demand. Every frame caches its root, so code that
 * relinks frames must refresh the roots before marking anything dirty. Frames come from a free
 * list held in engine extension data, so SgFrameModuleAttach must run before the engine opens.
 */
#include "Code/scene/SgFrame.h"

#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"

// Starts at the size of a bare frame. The free list, the clearing memsets and the clones all go by
// currentSize, so plug-in data shares the frame's block.
SgPluginRegistry sgFrameRegistry = SgRegistryMake(sizeof(SgFrame));

namespace {

constexpr uint32_t kEndOfDataPluginId = 1;   // the error record's plug-in id for a stream that ran out

// Offset of the free-list pointer inside the engine block; SgFrameModuleAttach sets it, and
// FrameFreeList must not be used before that.
int32_t s_frameOffset = -1;

// The high nibble of the private flags carries the bits a frame passes to its children during a walk.
constexpr uint8_t kFlagBits = 0x0F;

SgFreeList*& FrameFreeList() { return *static_cast<SgFreeList**>(SgEngineData(s_frameOffset)); }

void* FrameModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    // The entry size is fixed here, so frame plug-ins have to be registered before this runs.
    list = SgFreeListCreate(static_cast<uint32_t>(sgFrameRegistry.currentSize), 50, 16, 1, nullptr);
    SgLinkInit(&static_cast<SgEngine*>(engine)->dirtyFrames);
    return list ? engine : nullptr;
}

void* FrameModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    if (list)
        SgFreeListDestroy(list);
    list = nullptr;
    return engine;
}

SgFrame* Parent(const SgFrame* f) { return static_cast<SgFrame*>(f->object.parent); }

// Next frame of top's subtree in depth-first order (children in list order), or null. Frames left behind have their
// walk bits cleared.
SgFrame* NextInSubtree(SgFrame* f, const SgFrame* top)
{
    if (f->child)
        return f->child;
    while (f != top) {
        f->object.privateFlags &= kFlagBits;
        if (f->next)
            return f->next;
        f = Parent(f);
    }
    return nullptr;
}

void SetSubtreeRoot(SgFrame* top, SgFrame* root)
{
    for (SgFrame* f = top; f; f = NextInSubtree(f, top))
        f->root = root;
}

// Needs a child that has a parent. The cached roots still name the old tree afterwards, so callers
// follow up with SetSubtreeRoot unless the frame is about to be freed.
void UnlinkFromParent(SgFrame* child)
{
    SgFrame* parent = Parent(child);
    // Walking the address of each link lets the first child, held in parent->child, be removed in
    // the same way as a later one.
    for (SgFrame** p = &parent->child; *p; p = &(*p)->next) {
        if (*p == child) {
            *p = child->next;
            break;
        }
    }
    child->object.parent = nullptr;
    child->next = nullptr;
}

// The HIERARCHY_SYNC bits double as the "queued" marker, so the link and the bits must be dropped
// together or a later SgFrameMarkDirty would not queue the frame.
void LeaveDirtyList(SgFrame* f)
{
    if (f->object.privateFlags & SG_FRAME_HIERARCHY_SYNC) {
        SgLinkRemove(&f->dirtyLink);
        f->object.privateFlags &= ~SG_FRAME_HIERARCHY_SYNC;
    }
}

// Attached objects are not owned by the frame: they survive with a null parent, which
// SgObjectSetFrame reads as "not on any list".
void DetachObjects(SgFrame* f)
{
    while (!SgLinkIsEmpty(&f->objects)) {
        SgFrameObject* object = SG_LINK_OWNER(f->objects.next, SgFrameObject, inFrame);
        SgLinkRemove(&object->inFrame);
        object->object.parent = nullptr;
    }
}

// Frees one frame whose links to parent and children no longer matter.
void FreeFrame(SgFrame* f)
{
    // Plug-in destructors run while the frame's objects are still attached and its memory is
    // intact.
    SgRegistryDestruct(&sgFrameRegistry, f);
    LeaveDirtyList(f);
    DetachObjects(f);
    SgFreeListFree(FrameFreeList(), f);
}

void SyncObjects(SgFrame* f)
{
    for (SgLink* l = f->objects.next; l != &f->objects;) {
        // The successor is taken first because the callback may detach its own object from the
        // list.
        SgLink* next = l->next;
        SgFrameObject* object = SG_LINK_OWNER(l, SgFrameObject, inFrame);
        if (object->sync)
            object->sync(object);
        l = next;
    }
}

// Recomputes the world matrices below a root; objects are synced too when asked.
void SyncRoot(SgFrame* root, bool syncObjects)
{
    const uint8_t rootBits = root->object.privateFlags & kFlagBits;
    if (rootBits & SG_FRAME_HIERARCHY_SYNC_LTM) {
        // A root has no parent transform, so its world matrix is simply its modelling matrix.
        if (rootBits & SG_FRAME_SUBTREE_SYNC_LTM)
            SgMatrixCopy(&root->ltm, &root->modelling);
        if (syncObjects)
            SyncObjects(root);
        root->object.privateFlags = static_cast<uint8_t>(rootBits | (rootBits << 4));
        for (SgFrame* f = root->child; f; f = NextInSubtree(f, root)) {
            const uint8_t inherited = static_cast<uint8_t>((Parent(f)->object.privateFlags >> 4) |
                                                           (f->object.privateFlags & kFlagBits));
            if (inherited & SG_FRAME_SUBTREE_SYNC_LTM)
                SgMatrixMultiply(&f->ltm, &f->modelling, &Parent(f)->ltm);
            if (syncObjects)
                SyncObjects(f);
            // A matrix-only pass leaves the object bits set, so the objects still get their sync
            // in a later SgFrameSyncDirty.
            const uint8_t cleared = syncObjects ? SG_FRAME_SUBTREE_SYNC : SG_FRAME_SUBTREE_SYNC_LTM;
            f->object.privateFlags = static_cast<uint8_t>(((f->object.privateFlags & kFlagBits) & ~cleared) |
                                                          (inherited << 4));
        }
    } else if (syncObjects) {
        SyncObjects(root);
        for (SgFrame* f = root->child; f; f = NextInSubtree(f, root)) {
            SyncObjects(f);
            f->object.privateFlags &= ~SG_FRAME_SUBTREE_SYNC_OBJ;
        }
    }
    root->object.privateFlags &= kFlagBits;
}

// Copies one frame without its attached objects or tree links. It also overwrites src->root with
// the clone, which serves as the source-to-clone map for SgFrameCloneHierarchy; someone has to
// restore it with SgFrameUpdateRoots. A null top makes the clone its own root.
SgFrame* CloneOne(SgFrame* src, SgFrame* top)
{
    auto* clone = static_cast<SgFrame*>(SgFreeListAlloc(FrameFreeList()));
    if (!clone)
        return nullptr;
    memset(clone, 0, static_cast<size_t>(sgFrameRegistry.currentSize));
    clone->object = src->object;
    clone->object.privateFlags &= kFlagBits;
    clone->object.parent = nullptr;
    // The copied private flags may say "queued", but the clone is on no list and needs a link of
    // its own.
    SgLinkInit(&clone->dirtyLink);
    clone->modelling = src->modelling;
    clone->ltm = src->ltm;
    SgLinkInit(&clone->objects);
    clone->root = top ? top : clone;
    src->root = clone;
    SgRegistryConstruct(&sgFrameRegistry, clone);
    SgRegistryCopy(&sgFrameRegistry, clone, src);
    return clone;
}

// Destroys what a failed frame list read created, children before their parents.
void DestroyFrames(SgFrameList* list, int32_t created)
{
    // A record's parent always has a lower index, so counting down reaches children first.
    for (int32_t i = created - 1; i >= 0; i--)
        SgFrameDestroy(list->frames[i]);
    SgFree(list->frames);
    list->frames = nullptr;
    list->count = 0;
}

} // namespace

int32_t SgFrameModuleAttach()
{
    s_frameOffset = SgEngineRegisterPlugin(sizeof(SgFreeList*), SG_PLUGIN_FRAME, FrameModuleOpen, FrameModuleClose);
    return s_frameOffset;
}

SgFrame* SgFrameMarkDirty(SgFrame* frame)
{
    SgFrame* root = frame->root;
    // Either HIERARCHY_SYNC bit means the root is already linked. After SgFrameGetWorldMatrix has
    // cleared the LTM bit, the object bit still prevents a second insertion, which would corrupt
    // the list.
    if (!(root->object.privateFlags & SG_FRAME_HIERARCHY_SYNC))
        SgLinkAddFront(&sgEngine->dirtyFrames, &root->dirtyLink);
    root->object.privateFlags |= SG_FRAME_HIERARCHY_SYNC;
    frame->object.privateFlags |= SG_FRAME_SUBTREE_SYNC;
    return frame;
}

SgFrame* SgFrameCreate()
{
    auto* frame = static_cast<SgFrame*>(SgFreeListAlloc(FrameFreeList()));
    if (!frame)
        return nullptr;
    memset(frame, 0, static_cast<size_t>(sgFrameRegistry.currentSize));
    frame->object.type = SG_OBJECT_FRAME;
    SgLinkInit(&frame->dirtyLink);
    SgMatrixSetIdentity(&frame->modelling);
    SgMatrixSetIdentity(&frame->ltm);
    SgLinkInit(&frame->objects);
    frame->root = frame;
    SgRegistryConstruct(&sgFrameRegistry, frame);
    return frame;
}

int32_t SgFrameDestroy(SgFrame* frame)
{
    // Destructors run first, while the parent, children and objects are still linked.
    SgRegistryDestruct(&sgFrameRegistry, frame);
    if (Parent(frame))
        UnlinkFromParent(frame);
    LeaveDirtyList(frame);
    for (SgFrame* c = frame->child; c; c = c->next)
        c->object.parent = nullptr;
    DetachObjects(frame);
    SgFreeListFree(FrameFreeList(), frame);
    return 1;
}

int32_t SgFrameDestroyHierarchy(SgFrame* root)
{
    // Depth-first, children before their parent, without recursion.
    SgFrame* f = root;
    // Starts at the deepest first child. For a root with children A (child A1) and B the order of
    // freeing is A1, A, B, root.
    while (f->child)
        f = f->child;
    for (;;) {
        // The successor is worked out before the frame is freed, since it is read from the frame's
        // links. Only a step to a sibling descends again; after a step up to the parent, its child
        // pointer leads to frames already freed.
        SgFrame* following = nullptr;
        if (f != root) {
            if (f->next) {
                following = f->next;
                while (following->child)
                    following = following->child;
            } else {
                following = Parent(f);
            }
        }
        FreeFrame(f);
        if (!following)
            break;
        f = following;
    }
    return 1;
}

// Moves the child if it already has a parent, and puts it at the front of the new parent's child
// list. The child's whole subtree takes over the new root.
SgFrame* SgFrameAddChild(SgFrame* parent, SgFrame* child)
{
    if (Parent(child)) {
        UnlinkFromParent(child);
        SetSubtreeRoot(child, child);
        SgFrameMarkDirty(child);
    }
    child->next = parent->child;
    parent->child = child;
    child->object.parent = parent;
    SetSubtreeRoot(child, parent->root);
    // The child may have been queued as a root of its own. Only roots belong on the dirty list, so
    // it leaves, and the mark below queues the new root instead.
    LeaveDirtyList(child);
    SgFrameMarkDirty(child);
    return parent;
}

SgFrame* SgFrameRemoveChild(SgFrame* child)
{
    if (!Parent(child))
        return child;
    UnlinkFromParent(child);
    // The detached frame becomes the root of its subtree before it is marked, so that it is queued
    // itself rather than its old root.
    SetSubtreeRoot(child, child);
    SgFrameMarkDirty(child);
    return child;
}

SgFrame* SgFrameForEachChild(SgFrame* frame, SgFrameCallback callback, void* data)
{
    for (SgFrame* c = frame->child; c;) {
        // Saved before the call so that the callback may unlink or destroy the child it is given.
        // A null result from the callback ends the loop.
        SgFrame* next = c->next;
        if (!callback(c, data))
            break;
        c = next;
    }
    return frame;
}

SgFrame* SgFrameForEachObject(SgFrame* frame, SgFrameObjectCallback callback, void* data)
{
    for (SgLink* l = frame->objects.next; l != &frame->objects;) {
        SgLink* next = l->next;
        if (!callback(SG_LINK_OWNER(l, SgFrameObject, inFrame), data))
            break;
        l = next;
    }
    return frame;
}

// Must precede SgObjectSetFrame, which relies on a null parent to know that inFrame is not linked.
void SgFrameObjectInit(SgFrameObject* object, uint8_t type, SgFrameObjectSyncFn sync)
{
    object->object = SgObject{type, 0, 0, 0, nullptr};
    SgLinkInit(&object->inFrame);
    object->sync = sync;
}

// A null frame just detaches the object. Attaching marks the frame dirty, so the object's sync
// callback runs in the next SgFrameSyncDirty.
SgFrameObject* SgObjectSetFrame(SgFrameObject* object, SgFrame* frame)
{
    if (object->object.parent)
        SgLinkRemove(&object->inFrame);
    object->object.parent = frame;
    if (frame) {
        SgLinkAddFront(&frame->objects, &object->inFrame);
        SgFrameMarkDirty(frame);
    }
    return object;
}

SgFrameObject* SgObjectRemoveFromFrame(SgFrameObject* object) { return SgObjectSetFrame(object, nullptr); }

// Refreshes the whole tree if any frame in it has a pending matrix change, without calling object
// callbacks. The root stays queued for those.
SgMatrix* SgFrameGetWorldMatrix(SgFrame* frame)
{
    SgFrame* root = frame->root;
    if (root->object.privateFlags & SG_FRAME_HIERARCHY_SYNC_LTM) {
        SyncRoot(root, false);
        root->object.privateFlags &= ~(SG_FRAME_HIERARCHY_SYNC_LTM | SG_FRAME_SUBTREE_SYNC_LTM);
    }
    return &frame->ltm;
}

// Answers for the whole hierarchy, not just this frame, and gives the raw flag bits rather than 1.
int32_t SgFrameIsDirty(const SgFrame* frame) { return frame->root->object.privateFlags & SG_FRAME_HIERARCHY_SYNC; }

void SgFrameSyncDirty()
{
    // Work on a detached copy of the list so that callbacks may queue roots for the next pass.
    SgLink pending;
    SgLinkInit(&pending);
    SgLink* head = &sgEngine->dirtyFrames;
    // An empty list must be skipped: its head points to itself, and copying that would make
    // pending lead into the engine's list.
    if (!SgLinkIsEmpty(head)) {
        pending.next = head->next;
        pending.prev = head->prev;
        // The first and last entries still point at the engine's head, so they are redirected to
        // the local one before that head is reset.
        pending.next->prev = &pending;
        pending.prev->next = &pending;
        SgLinkInit(head);
    }
    while (!SgLinkIsEmpty(&pending)) {
        SgFrame* root = SG_LINK_OWNER(pending.next, SgFrame, dirtyLink);
        SgLinkRemove(&root->dirtyLink);
        SyncRoot(root, true);
        root->object.privateFlags &= ~kFlagBits;
    }
}

// If the matrix call fails, the result is null and the frame is not marked. SgFrameRotate and
// SgFrameTransform follow the same rule.
SgFrame* SgFrameTranslate(SgFrame* frame, const SgV3d* v, int32_t combine)
{
    if (!SgMatrixTranslate(&frame->modelling, v, combine))
        return nullptr;
    return SgFrameMarkDirty(frame);
}

SgFrame* SgFrameRotate(SgFrame* frame, const SgV3d* axis, float degrees, int32_t combine)
{
    if (!SgMatrixRotate(&frame->modelling, axis, degrees, combine))
        return nullptr;
    return SgFrameMarkDirty(frame);
}

SgFrame* SgFrameTransform(SgFrame* frame, const SgMatrix* matrix, int32_t combine)
{
    if (!SgMatrixTransform(&frame->modelling, matrix, combine))
        return nullptr;
    return SgFrameMarkDirty(frame);
}

SgFrame* SgFrameSetIdentity(SgFrame* frame)
{
    SgMatrixSetIdentity(&frame->modelling);
    return SgFrameMarkDirty(frame);
}

SgFrame* SgFrameOrthonormalise(SgFrame* frame)
{
    SgMatrixOrthonormalise(&frame->modelling, &frame->modelling);
    return SgFrameMarkDirty(frame);
}

// Recomputes the cached roots of a subtree from its top's parent, whose own root must be right.
// Also undoes the mapping CloneOne leaves in the source.
SgFrame* SgFrameUpdateRoots(SgFrame* frame)
{
    SetSubtreeRoot(frame, Parent(frame) ? Parent(frame)->root : frame);
    return frame;
}

// On success the source frames still have root pointing at their clones, so a caller can look up
// the pairs; SgFrameUpdateRoots on the source must follow before those frames are marked dirty or
// queried. On failure the partial clone is destroyed and the roots are restored here.
SgFrame* SgFrameCloneHierarchy(SgFrame* root)
{
    SgFrame* top = CloneOne(root, nullptr);
    if (!top) {
        SgFrameUpdateRoots(root);
        return nullptr;
    }
    for (SgFrame* src = root->child; src; src = NextInSubtree(src, root)) {
        SgFrame* clone = CloneOne(src, top);
        if (!clone) {
            SgFrameDestroyHierarchy(top);
            SgFrameUpdateRoots(root);
            return nullptr;
        }
        // The source parent was cloned earlier in the walk, so its root field names the cloned
        // parent. Adding at the front reverses siblings: children A, B are cloned as B, A.
        SgFrame* cloneParent = Parent(src)->root;
        clone->object.parent = cloneParent;
        clone->next = cloneParent->child;
        cloneParent->child = clone;
    }
    // Bits copied from a queued source would make SgFrameMarkDirty believe the clone is already on
    // the list.
    top->object.privateFlags &= ~SG_FRAME_HIERARCHY_SYNC;
    SgFrameMarkDirty(top);
    return top;
}

SgFrameList* SgFrameListStreamRead(SgStream* stream, SgFrameList* list)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version))
        return nullptr;
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    // Twelve floats (48 bytes) and two 32-bit integers (8 bytes).
    constexpr uint32_t kRecordSize = 56;
    int32_t count = 0;
    if (length < 4 || !SgStreamReadInt32(stream, &count, 4))
        return length < 4 ? (SgErrorRaise(0, SG_ERR_READ), nullptr) : nullptr;
    // Dividing the length avoids overflow in count * 56. A chunk of 116 bytes has room for (116 -
    // 4) / 56 = 2 records, so a count of 3 is rejected.
    if (count < 0 || static_cast<uint32_t>(count) > (length - 4) / kRecordSize) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    // Records the stream does not hold are a short read, found before the list is allocated for them.
    if (static_cast<uint64_t>(count) * kRecordSize > SgStreamBytesLeft(stream)) {
        SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
        return nullptr;
    }
    list->count = count;
    list->frames = nullptr;
    if (count > 0) {
        list->frames = static_cast<SgFrame**>(SgMalloc(sizeof(SgFrame*) * static_cast<size_t>(count)));
        if (!list->frames) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    for (int32_t i = 0; i < count; i++) {
        float axes[12];
        int32_t tail[2];   // parent index, flags as written
        if (!SgStreamReadReal(stream, axes, sizeof(axes)) || !SgStreamReadInt32(stream, tail, sizeof(tail))) {
            DestroyFrames(list, i);
            return nullptr;
        }
        const int32_t parent = tail[0];
        // A parent must be an earlier record or -1 for a root, so record 0 can only be a root.
        // This rules out cycles and keeps list->frames[parent] valid.
        if (parent < -1 || parent >= i) {
            SgErrorRaise(0, SG_ERR_READ);
            DestroyFrames(list, i);
            return nullptr;
        }
        SgFrame* frame = SgFrameCreate();
        if (!frame) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            DestroyFrames(list, i);
            return nullptr;
        }
        SgMatrix& m = frame->modelling;
        m.right = {axes[0], axes[1], axes[2]};
        m.up = {axes[3], axes[4], axes[5]};
        m.at = {axes[6], axes[7], axes[8]};
        m.pos = {axes[9], axes[10], axes[11]};
        // The matrix keeps its type flags only if its axes are unit length and perpendicular
        // within tolerance and not mirrored; a mirrored set has a determinant near -1. A NaN fails
        // the comparisons and also ends up in the else branch.
        if (SgMatrixNormalError(&m) <= 0.01f && SgMatrixOrthogonalError(&m) <= 0.01f && SgMatrixDeterminant(&m) >= 0.99f)
            m.flags &= ~SG_MATRIX_IDENTITY;
        else
            m.flags &= ~SG_MATRIX_TYPE_MASK;
        list->frames[i] = frame;
        if (parent >= 0)
            SgFrameAddChild(list->frames[parent], frame);
        else
            SgFrameMarkDirty(frame);
    }
    // Extension data follows all the records, so plug-in readers run with the complete hierarchy
    // linked.
    for (int32_t i = 0; i < count; i++) {
        if (!SgRegistryReadExtension(&sgFrameRegistry, stream, list->frames[i])) {
            DestroyFrames(list, count);
            return nullptr;
        }
    }
    return list;
}

// Releases just the pointer array; the frames themselves live on.
void SgFrameListDeinit(SgFrameList* list)
{
    if (list->frames)
        SgFree(list->frames);
    list->frames = nullptr;
    list->count = 0;
}

// Has to be called before the engine opens, because FrameModuleOpen sizes the free list's entries
// from the registry.
int32_t SgFrameRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgFrameRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgFrameRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgFrameRegistry, pluginId, read, write, size);
}

int32_t SgFrameGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgFrameRegistry, pluginId); }
