/*
 * Gives scene frames a node id and an optional animation hierarchy, and turns the interpolated
 * keyframes of a hierarchy into matrices. Plugin callbacks construct, copy, stream and destroy
 * this data along with the frame, and a hierarchy is destroyed with the frame recorded as its
 * parentFrame. Hierarchy records come from a free list that exists between the engine plugin's
 * open and close calls, so they must be created and destroyed in that span. The update walks the
 * nodes in stored order, follows the tree through push and pop flags, and writes to the
 * hierarchy's matrices, the linked frames or both.
 */
#include "Code/scene/SgAnimHierarchy.h"

#include <cstring>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/scene/SgStream.h"

namespace {

constexpr int32_t kRecordsPerBlock = 128;
// Up to this many nodes the update's parent stack needs no allocation.
constexpr int32_t kStackInPlace = 64;
// Keyframe sizes are stored without the interpolated keyframe's header of two keyframe pointers. Files made where
// pointers are 4 bytes carry the bare payload (28 for the standard scheme), so the size read is rounded up to the
// pointer alignment this build's keyframes have.
constexpr int32_t kKeyFrameHeader = static_cast<int32_t>(sizeof(SgAnimInterpFrameHeader));
constexpr int32_t kKeyFrameAlign = static_cast<int32_t>(alignof(SgAnimInterpFrameHeader));

int32_t InMemoryKeyFrameSize(int32_t stored)
{
    // With 8-byte pointers a stored 28 becomes 28 + 16 = 44, rounded up to 48; with 4-byte
    // pointers it becomes 28 + 8 = 36 and stays so. The mask needs an alignment that is a power of
    // two.
    return (stored + kKeyFrameHeader + kKeyFrameAlign - 1) & ~(kKeyFrameAlign - 1);
}
// No scheme's keyframe comes near this; larger stored sizes are bad data.
constexpr int32_t kMaxKeyFrameSize = 4096;

struct FrameAnimData {
    int32_t nodeId;
    SgAnimHierarchy* hierarchy;
};

SgFreeList* s_records = nullptr;
int32_t s_frameOffset = -1;

// Opening supplies the free list and attaching the frame offset. DataOf checks neither, so the
// public accessors ask here first.
bool IsOpen() { return s_records != nullptr && s_frameOffset >= 0; }

FrameAnimData& DataOf(SgFrame* frame)
{
    return *reinterpret_cast<FrameAnimData*>(reinterpret_cast<uint8_t*>(frame) + s_frameOffset);
}

const FrameAnimData& DataOf(const SgFrame* frame)
{
    return *reinterpret_cast<const FrameAnimData*>(reinterpret_cast<const uint8_t*>(frame) + s_frameOffset);
}

void* ModuleOpen(void* engine, int32_t, int32_t)
{
    s_records = SgFreeListCreate(sizeof(SgAnimHierarchy), kRecordsPerBlock, alignof(SgAnimHierarchy), 1, nullptr);
    if (!s_records)
        return nullptr;
    // The standard scheme, unless someone registered it before.
    if (!SgAnimGetScheme(SG_STD_KEYFRAME_TYPE))
        SgStdKeyFrameRegister();
    return engine;
}

void* ModuleClose(void* engine, int32_t, int32_t)
{
    if (s_records)
        SgFreeListDestroy(s_records);
    s_records = nullptr;
    return engine;
}

// The record, its arrays (node i has index i) and its interpolator; null when anything cannot be had.
SgAnimHierarchy* CreateHierarchy(int32_t flags, int32_t numNodes, int32_t keyFrameSize)
{
    auto* h = static_cast<SgAnimHierarchy*>(SgFreeListAlloc(s_records));
    if (!h) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The zeroed record lets SgAnimHierarchyDestroy clean up after a partly failed creation, as it
    // skips null members.
    memset(h, 0, sizeof(*h));
    h->flags = flags & ~SG_ANIM_HIERARCHY_SUB;   // a new hierarchy owns its arrays
    h->numNodes = numNodes;
    h->root = h;
    h->rootIndex = -1;
    h->interpolator = SgAnimInterpolatorCreate(numNodes, keyFrameSize);
    if (!(flags & SG_ANIM_HIERARCHY_NO_MATRICES)) {
        // The 15 spare bytes leave room to round up to a 16-byte boundary: 0x1008 becomes 0x1010.
        // The unrounded pointer is kept because that is the one to free.
        h->matrixAllocation = SgMalloc(sizeof(SgMatrix) * static_cast<size_t>(numNodes) + 15);
        if (h->matrixAllocation) {
            const uintptr_t p = (reinterpret_cast<uintptr_t>(h->matrixAllocation) + 15) & ~uintptr_t{15};
            h->matrices = reinterpret_cast<SgMatrix*>(p);
            memset(h->matrices, 0, sizeof(SgMatrix) * static_cast<size_t>(numNodes));
        }
    }
    // At least one node is asked for, so that an empty hierarchy does not get a null that would
    // pass for a failed allocation.
    h->nodes = static_cast<SgAnimNode*>(SgCalloc(static_cast<size_t>(numNodes > 0 ? numNodes : 1), sizeof(SgAnimNode)));
    if (!h->interpolator || !h->nodes || (!(flags & SG_ANIM_HIERARCHY_NO_MATRICES) && !h->matrixAllocation)) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        SgAnimHierarchyDestroy(h);
        return nullptr;
    }
    for (int32_t i = 0; i < numNodes; i++)
        h->nodes[i].nodeIndex = i;
    return h;
}

void* FrameConstructor(void* object, int32_t offset, int32_t)
{
    auto& data = *reinterpret_cast<FrameAnimData*>(static_cast<uint8_t*>(object) + offset);
    data.nodeId = -1;
    data.hierarchy = nullptr;
    return object;
}

void* FrameDestructor(void* object, int32_t offset, int32_t)
{
    auto* frame = static_cast<SgFrame*>(object);
    auto& data = *reinterpret_cast<FrameAnimData*>(static_cast<uint8_t*>(object) + offset);
    if (SgAnimHierarchy* h = data.hierarchy) {
        // Links to frames are dropped before the hierarchy can be destroyed, since that frees the
        // node array.
        for (int32_t i = 0; i < h->numNodes; i++)
            h->nodes[i].frame = nullptr;
        // Only the frame recorded as parentFrame destroys the hierarchy; any other frame just lets
        // go of it.
        if (h->parentFrame == frame) {
            h->parentFrame = nullptr;
            SgAnimHierarchyDestroy(h);
        }
    }
    data.nodeId = -1;
    data.hierarchy = nullptr;
    return object;
}

void* FrameCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    auto& to = *reinterpret_cast<FrameAnimData*>(static_cast<uint8_t*>(dst) + offset);
    const auto& from = *reinterpret_cast<const FrameAnimData*>(static_cast<const uint8_t*>(src) + offset);
    to.nodeId = from.nodeId;
    const SgAnimHierarchy* h = from.hierarchy;
    // The copy gets a hierarchy of its own, because each frame destroys the one it holds. A
    // sub-hierarchy is not copied, as it does not own its arrays.
    if (h && !(h->flags & SG_ANIM_HIERARCHY_SUB)) {
        // The new nodes have ids, indices and flags but no frames, so they must be linked before
        // an update can write to the copied frames. If this fails, the frame is still copied,
        // without a hierarchy.
        SgAnimHierarchy* copy = SgAnimHierarchyCreateLike(h, h->flags, h->interpolator->maxInterpKeyFrameSize);
        if (copy) {
            SgFrameSetAnimHierarchy(static_cast<SgFrame*>(dst), copy);
        }
    }
    return dst;
}

SgStream* FrameStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    auto* frame = static_cast<SgFrame*>(object);
    auto& data = *reinterpret_cast<FrameAnimData*>(static_cast<uint8_t*>(object) + offset);
    SgChunkReader r{stream, static_cast<uint32_t>(length)};
    int32_t head[3];   // version, node id, count
    if (!r.Int32(head, 2))
        return nullptr;
    if (head[0] != kSgAnimHierarchyStreamVersion) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    data.nodeId = head[1];
    if (!r.Int32(&head[2]))
        return nullptr;
    const int32_t count = head[2];
    if (count > 0) {
        int32_t info[2];   // flags, stored keyframe size
        if (!r.Int32(info, 2))
            return nullptr;
        // Each node takes 12 bytes. Dividing the remaining bytes avoids an overflow in count * 12:
        // with 120 bytes left, 10 nodes pass and 11 are refused.
        if (static_cast<uint32_t>(count) > r.remaining / 12 || info[1] < 0 || info[1] > kMaxKeyFrameSize) {
            SgErrorRaise(0, SG_ERR_READ);
            return nullptr;
        }
        SgAnimHierarchy* h = CreateHierarchy(info[0], count, InMemoryKeyFrameSize(info[1]));
        // The nodes are read even when no hierarchy could be created, so that the stream stays in
        // step.
        for (int32_t i = 0; i < count; i++) {
            int32_t node[3];
            if (!r.Int32(node, 3)) {
                // The hierarchy is not attached to the frame yet, so nothing else would free it.
                if (h)
                    SgAnimHierarchyDestroy(h);
                return nullptr;
            }
            if (h) {
                h->nodes[i].nodeId = node[0];
                h->nodes[i].nodeIndex = node[1];
                h->nodes[i].flags = node[2];
            }
        }
        // Without the record the frame simply carries no hierarchy.
        if (h) {
            // A hierarchy that the frame already owns would be lost when the pointer is
            // overwritten.
            if (data.hierarchy && data.hierarchy->parentFrame == frame)
                SgAnimHierarchyDestroy(data.hierarchy);
            data.hierarchy = h;
            h->parentFrame = frame;
            h->root = h;
            // While root is the hierarchy itself, the update does not use this index.
            h->rootIndex = 0;
        }
    }
    // Unread bytes are skipped so that the stream ends up behind this frame's data.
    if (r.remaining > 0 && !SgStreamSkip(stream, r.remaining))
        return nullptr;
    return stream;
}

bool IsFull(const SgAnimHierarchy* h) { return h && !(h->flags & SG_ANIM_HIERARCHY_SUB); }

// Must match FrameStreamWrite: five integers and three per node, so 5 nodes take 20 + 60 = 80
// bytes. A frame with only an id, or with a sub-hierarchy, takes three integers, and one with
// neither takes 0.
int32_t FrameStreamSize(const void* object, int32_t offset, int32_t)
{
    const auto& data = *reinterpret_cast<const FrameAnimData*>(static_cast<const uint8_t*>(object) + offset);
    if (IsFull(data.hierarchy))
        return 20 + 12 * data.hierarchy->numNodes;
    if (data.nodeId != -1 || data.hierarchy)
        return 12;
    return 0;
}

SgStream* FrameStreamWrite(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const auto& data = *reinterpret_cast<const FrameAnimData*>(static_cast<const uint8_t*>(object) + offset);
    const SgAnimHierarchy* h = data.hierarchy;
    const int32_t head[3] = {kSgAnimHierarchyStreamVersion, data.nodeId, IsFull(h) ? h->numNodes : 0};
    if (!SgStreamWriteInt32(stream, head, sizeof(head)))
        return nullptr;
    if (!IsFull(h))
        return stream;
    // The header is taken off because its size depends on the pointer size. A 48-byte slot with a
    // 16-byte header is stored as 32, and reading brings it back to 48.
    const int32_t info[2] = {h->flags, h->interpolator->maxInterpKeyFrameSize - kKeyFrameHeader};
    if (!SgStreamWriteInt32(stream, info, sizeof(info)))
        return nullptr;
    for (int32_t i = 0; i < h->numNodes; i++) {
        const int32_t node[3] = {h->nodes[i].nodeId, h->nodes[i].nodeIndex, h->nodes[i].flags};
        if (!SgStreamWriteInt32(stream, node, sizeof(node)))
            return nullptr;
    }
    return stream;
}

// World matrix of a frame without syncing its hierarchy: modelling matrices multiplied up to the root.
void ComputeWorldMatrix(SgFrame* frame, SgMatrix* out)
{
    // The stored world matrix of a clean frame is current, so the climb is needed only for a dirty
    // one.
    if (!SgFrameIsDirty(frame)) {
        *out = frame->ltm;
        return;
    }
    *out = frame->modelling;
    for (SgFrame* f = SgFrameGetParent(frame); f; f = SgFrameGetParent(f)) {
        // The product goes to a temporary because `out` is also an input of the multiplication.
        SgMatrix product;
        SgMatrixMultiply(&product, out, &f->modelling);
        *out = product;
    }
}

// Local matrix of one interpolated keyframe.
void KeyFrameToMatrix(SgAnimInterpolator* interp, void* keyFrame, SgMatrix* out)
{
    if (interp->apply && interp->apply != SgStdKeyFrameApply) {
        // The identity gives a defined value to whatever the scheme's apply function leaves
        // unwritten.
        SgMatrixSetIdentity(out);
        interp->apply(out, keyFrame);
        return;
    }
    const auto* f = static_cast<const SgStdInterpFrame*>(keyFrame);
    const float x = f->q.x, y = f->q.y, z = f->q.z, w = f->q.w;
    // Expects a unit quaternion; the orthonormal flag below holds only for one. A quarter turn
    // about z has z = w = 0.7071, which gives right = (0, 1, 0), up = (-1, 0, 0) and at = (0, 0,
    // 1).
    out->right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    out->up = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)};
    out->at = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)};
    out->pos = f->t;
    out->flags = SG_MATRIX_ORTHONORMAL;
    out->pad1 = out->pad2 = out->pad3 = 0;
}

} // namespace

int32_t SgAnimPluginAttach()
{
    // No engine data is reserved; the registration only installs the open and close calls.
    if (SgEngineRegisterPlugin(0, SG_PLUGIN_ANIM_HIERARCHY, ModuleOpen, ModuleClose) < 0)
        return 0;
    s_frameOffset = SgFrameRegisterPlugin(sizeof(FrameAnimData), SG_PLUGIN_ANIM_HIERARCHY, FrameConstructor,
                                          FrameDestructor, FrameCopy);
    if (s_frameOffset < 0)
        return 0;
    return SgFrameRegisterPluginStream(SG_PLUGIN_ANIM_HIERARCHY, FrameStreamRead, FrameStreamWrite,
                                       FrameStreamSize) < 0
               ? 0
               : 1;
}

// Copies the tree (ids, indices and flags) but not the pose, matrices or frame links. The key
// frame size is the full slot size, pair header included, and the result is not attached to a
// frame.
SgAnimHierarchy* SgAnimHierarchyCreateLike(const SgAnimHierarchy* like, int32_t flags, int32_t keyFrameSize)
{
    SgAnimHierarchy* h = CreateHierarchy(flags, like->numNodes, keyFrameSize);
    if (!h)
        return nullptr;
    for (int32_t i = 0; i < like->numNodes; i++) {
        h->nodes[i].nodeId = like->nodes[i].nodeId;
        h->nodes[i].nodeIndex = like->nodes[i].nodeIndex;
        h->nodes[i].flags = like->nodes[i].flags;
    }
    return h;
}

// A sub-hierarchy borrows its matrices and nodes, so only its interpolator and record are freed.
// The pointer held by a frame is not cleared here; a hierarchy that is still attached must be
// detached or replaced by the caller.
int32_t SgAnimHierarchyDestroy(SgAnimHierarchy* hierarchy)
{
    if (!(hierarchy->flags & SG_ANIM_HIERARCHY_SUB)) {
        if (hierarchy->matrixAllocation)
            SgFree(hierarchy->matrixAllocation);
        if (hierarchy->nodes)
            SgFree(hierarchy->nodes);
    }
    if (hierarchy->interpolator)
        SgAnimInterpolatorDestroy(hierarchy->interpolator);
    SgFreeListFree(s_records, hierarchy);
    return 1;
}

// Returns the position in the node array, not the nodeIndex field. With duplicate ids the first
// one wins, and -1 means not found.
int32_t SgAnimHierarchyGetNodeIndex(const SgAnimHierarchy* hierarchy, int32_t nodeId)
{
    for (int32_t i = 0; i < hierarchy->numNodes; i++)
        if (hierarchy->nodes[i].nodeId == nodeId)
            return i;
    return -1;
}

int32_t SgFrameSetAnimHierarchy(SgFrame* frame, SgAnimHierarchy* hierarchy)
{
    if (!IsOpen())
        return 0;
    FrameAnimData& data = DataOf(frame);
    // The previous hierarchy is detached, not destroyed, and is then the caller's to free. Setting
    // the same hierarchy again works, because its parentFrame is restored below.
    if (data.hierarchy)
        data.hierarchy->parentFrame = nullptr;
    data.hierarchy = hierarchy;
    if (hierarchy)
        hierarchy->parentFrame = frame;
    return 1;
}

SgAnimHierarchy* SgFrameGetAnimHierarchy(const SgFrame* frame) { return IsOpen() ? DataOf(frame).hierarchy : nullptr; }

SgFrame* SgFrameSetAnimNodeId(SgFrame* frame, int32_t nodeId)
{
    if (IsOpen())
        DataOf(frame).nodeId = nodeId;
    return frame;
}

int32_t SgFrameGetAnimNodeId(const SgFrame* frame) { return IsOpen() ? DataOf(frame).nodeId : -1; }

int32_t SgAnimHierarchyUpdateMatrices(SgAnimHierarchy* hierarchy)
{
    const int32_t flags = hierarchy->flags;
    const int32_t count = hierarchy->numNodes;
    SgAnimInterpolator* interp = hierarchy->interpolator;
    // Having nothing to update counts as success.
    if (!interp || interp->numNodes < count || count <= 0)
        return 1;

    SgMatrix base;   // parent of the first node
    SgMatrix world;  // the hierarchy frame's parent in the world (local-space hierarchies writing world matrices)
    SgMatrixSetIdentity(&base);
    SgMatrixSetIdentity(&world);
    SgFrame* frameParent = hierarchy->parentFrame ? SgFrameGetParent(hierarchy->parentFrame) : nullptr;
    // A sub-hierarchy hangs off a matrix that its root hierarchy has already computed, so the root
    // must be updated first. Otherwise the base is the world matrix of the frame's parent, or the
    // identity for local space or without a parent.
    if ((flags & SG_ANIM_HIERARCHY_SUB) && hierarchy->rootIndex >= 0 && hierarchy->root != hierarchy &&
        hierarchy->root->matrices) {
        base = hierarchy->root->matrices[hierarchy->rootIndex];
    } else if (!(flags & SG_ANIM_HIERARCHY_LOCAL_SPACE) && frameParent) {
        ComputeWorldMatrix(frameParent, &base);
    }
    // In local space the node matrices stay relative to the hierarchy, but the frames need world
    // matrices, so the missing part is kept apart and multiplied in for each frame.
    if ((flags & SG_ANIM_HIERARCHY_UPDATE_LTM) && (flags & SG_ANIM_HIERARCHY_LOCAL_SPACE) && frameParent)
        ComputeWorldMatrix(frameParent, &world);

    if ((flags & SG_ANIM_HIERARCHY_UPDATE_LTM) && hierarchy->parentFrame) {
        SgFrame* root = hierarchy->parentFrame->root;
        // A root with sync flags set is taken to be in the dirty list already; linking it a second
        // time would break the list.
        if (!(root->object.privateFlags & SG_FRAME_HIERARCHY_SYNC))
            SgLinkAddFront(&sgEngine->dirtyFrames, &root->dirtyLink);
        root->object.privateFlags |= SG_FRAME_HIERARCHY_SYNC_OBJ;
    }

    // Parent stack: one push per node at most, so the node count bounds it.
    SgMatrix inPlace[kStackInPlace];
    SgMatrix* stack = inPlace;
    if (count > kStackInPlace) {
        stack = static_cast<SgMatrix*>(SgMalloc(sizeof(SgMatrix) * static_cast<size_t>(count)));
        // This is the one case in which the update returns 0.
        if (!stack) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return 0;
        }
    }
    int32_t depth = 0;
    SgMatrix parent = base;
    for (int32_t i = 0; i < count; i++) {
        SgMatrix local;
        KeyFrameToMatrix(interp, SgAnimInterpolatorGetFrame(interp, i), &local);
        SgMatrix node;
        SgMatrixMultiply(&node, &local, &parent);
        if (hierarchy->matrices && !(flags & SG_ANIM_HIERARCHY_NO_MATRICES))
            hierarchy->matrices[i] = node;
        // Nodes without a linked frame still yield a matrix and still act as parents.
        if (SgFrame* frame = hierarchy->nodes[i].frame) {
            if (flags & SG_ANIM_HIERARCHY_UPDATE_MODELLING) {
                frame->modelling = local;
                // When the world matrix is written directly, the frame is not marked dirty, as
                // that would ask for it to be computed again.
                if (!(flags & SG_ANIM_HIERARCHY_UPDATE_LTM))
                    SgFrameMarkDirty(frame);
            }
            if (flags & SG_ANIM_HIERARCHY_UPDATE_LTM) {
                if (flags & SG_ANIM_HIERARCHY_LOCAL_SPACE)
                    SgMatrixMultiply(&frame->ltm, &node, &world);
                else
                    frame->ltm = node;
                // The world matrix is now current, so its sync flag is cleared, while the objects
                // attached to the frame still have to follow.
                frame->object.privateFlags =
                    static_cast<uint8_t>((frame->object.privateFlags & ~SG_FRAME_SUBTREE_SYNC_LTM) |
                                         SG_FRAME_SUBTREE_SYNC_OBJ);
            }
        }
        // The flags say what the next node hangs off. Take A without flags, B with push, D with
        // pop, then C: A becomes the parent of B; B saves A and becomes the parent of D; D's pop
        // restores A, so C is a child of A.
        switch (hierarchy->nodes[i].flags & (SG_ANIM_NODE_POP | SG_ANIM_NODE_PUSH)) {
        case SG_ANIM_NODE_PUSH:
            if (depth < count)
                stack[depth++] = parent;
            parent = node;
            break;
        case SG_ANIM_NODE_POP:
            // A pop with nothing pushed is bad data: the next node hangs off the hierarchy's base instead.
            parent = depth > 0 ? stack[--depth] : base;
            break;
        case 0:
            parent = node;
            break;
        // Push and pop together cancel out: the node has no children and the next one shares its
        // parent.
        default:
            break;
        }
    }
    if (stack != inPlace)
        SgFree(stack);
    return 1;
}
