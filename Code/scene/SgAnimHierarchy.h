#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"

struct SgFrame;
struct SgAnimInterpolator;

// Bone hierarchies: a flat, depth-first list of the nodes of a frame hierarchy with one matrix per node. Updating a
// hierarchy turns the interpolator's keyframes (one per node, in node order) into node matrices and optionally writes
// them into the nodes' frames. A hierarchy is attached to a frame as frame extension data (plug-in 0x11E) and travels
// in the frame list's extension chunks.

constexpr uint32_t SG_PLUGIN_ANIM_HIERARCHY = 0x11E;
constexpr int32_t kSgAnimHierarchyStreamVersion = 0x100;

// Hierarchy flags.
enum : int32_t {
    SG_ANIM_HIERARCHY_SUB = 0x1,             // shares the arrays of the hierarchy it belongs to
    SG_ANIM_HIERARCHY_NO_MATRICES = 0x2,
    SG_ANIM_HIERARCHY_UPDATE_MODELLING = 0x1000,
    SG_ANIM_HIERARCHY_UPDATE_LTM = 0x2000,
    SG_ANIM_HIERARCHY_LOCAL_SPACE = 0x4000,  // node matrices relative to the hierarchy's frame
};

// Node flags: 0 the next node is a child of this one, 3 a sibling.
enum : int32_t {
    SG_ANIM_NODE_POP = 0x1,    // the next node's parent comes off the stack
    SG_ANIM_NODE_PUSH = 0x2,   // the current parent is pushed before descending into this node
};

struct SgAnimNode {
    int32_t nodeId;
    int32_t nodeIndex;
    int32_t flags;
    SgFrame* frame;            // set when the hierarchy is attached to a frame hierarchy
};

struct SgAnimHierarchy {
    int32_t flags;
    int32_t numNodes;
    SgMatrix* matrices;        // 16-byte aligned; null with SG_ANIM_HIERARCHY_NO_MATRICES
    void* matrixAllocation;
    SgAnimNode* nodes;
    SgFrame* parentFrame;      // the frame the hierarchy is attached to
    SgAnimHierarchy* root;     // itself, or the hierarchy it is part of
    int32_t rootIndex;         // sub-hierarchies: the node inside the root; -1 none
    SgAnimInterpolator* interpolator;
};

// Registers the engine module and the frame extension with its stream callbacks; 1 on success.
int32_t SgAnimPluginAttach();

// A new hierarchy with the nodes (ids, indices, flags) of `like`, its own arrays and an interpolator for keyframes of
// the given size; null when anything cannot be allocated.
SgAnimHierarchy* SgAnimHierarchyCreateLike(const SgAnimHierarchy* like, int32_t flags, int32_t keyFrameSize);
// Frees a hierarchy that no frame owns (frames free the hierarchies they carry).
int32_t SgAnimHierarchyDestroy(SgAnimHierarchy* hierarchy);

inline SgMatrix* SgAnimHierarchyGetMatrices(const SgAnimHierarchy* hierarchy) { return hierarchy->matrices; }
// Index of the first node with this id, or -1.
int32_t SgAnimHierarchyGetNodeIndex(const SgAnimHierarchy* hierarchy, int32_t nodeId);
int32_t SgAnimHierarchyUpdateMatrices(SgAnimHierarchy* hierarchy);

// The previous hierarchy loses its parent frame; the new one (or null) gets this frame.
int32_t SgFrameSetAnimHierarchy(SgFrame* frame, SgAnimHierarchy* hierarchy);
SgAnimHierarchy* SgFrameGetAnimHierarchy(const SgFrame* frame);
SgFrame* SgFrameSetAnimNodeId(SgFrame* frame, int32_t nodeId);
int32_t SgFrameGetAnimNodeId(const SgFrame* frame);
