/*
 * Builds, compiles and runs pipelines: graphs of nodes that hand clusters of data to one another
 * through the slots of a shared packet. A pipeline is edited while locked, in a superblock with
 * fixed room for 64 nodes; unlocking orders the nodes, works out which clusters are alive at each
 * one, assigns slots, packs everything into one tight block and initialises the nodes. Executing
 * calls the body of node 0, and bodies reach their slots and successors through a file-wide
 * context that is set only for the duration of the run. Slot data comes from the heap at the end,
 * a chunked first-fit allocator that merges adjacent free blocks. The pipeline free list, that
 * heap and the default pipelines live in engine memory at s_offset, so the module has to be
 * attached and opened first.
 */
#include "Code/scene/SgPipeline.h"

#include <cstdarg>
#include <cstring>

#include "Code/scene/SgMemory.h"

namespace {

constexpr uint32_t kPluginPipeline = 0x409;
// Sizes the locked layout and the compile arrays, so the module's maxNodes must not exceed it.
constexpr uint32_t kMaxNodes = 64;
constexpr uint32_t kGlobalHeapSize = 4096;
constexpr uint32_t kMaxSetSize = 64;   // clusters alive at one node during a compile
// AssignSlots keeps one bit per slot in a uint64_t, so this cannot be raised without widening
// those masks.
constexpr uint32_t kMaxSlots = 64;

// Lives in the engine's own memory at the registered offset; ModuleOpen fills it and ModuleClose
// empties it.
struct PipelineModule {
    SgFreeList* freeList;
    SgRenderStateVector defaultState;
    uint32_t maxNodes;
    SgPipeline* defaultAtomic;
    SgPipeline* defaultSector;
    SgHeap* heap;
};

// What a running node body can reach without being handed it; a null pipeline means that nothing
// is executing.
struct ExecContext {
    SgPipeline* pipeline;
    void* data;
    SgHeap* heap;
};

// Stays at -1 until registration succeeds, and the getters that may be called earlier test for
// that.
int32_t s_offset = -1;
bool s_open = false;
ExecContext s_context = {};

// Does not test the offset itself, so callers must know that the module is attached.
PipelineModule* Module() { return static_cast<PipelineModule*>(SgEngineData(s_offset)); }

void Raise(int32_t code) { SgErrorRaise(0, code); }

// The mask works only when `to` is a power of two: RoundUp(13, 8) is 20 & ~7 = 16, and 16 stays
// 16.
size_t RoundUp(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }

// Locked layout of the superblock: room for the maximum node count with their output arrays and sort records.
constexpr size_t kLockedNodesBytes = sizeof(SgPipelineNode) * kMaxNodes;
constexpr size_t kLockedOutputsBytes = sizeof(uint32_t) * SG_PIPELINE_MAX_OUTPUTS * kMaxNodes;
constexpr size_t kLockedSortBytes = sizeof(SgPipelineNodeSort) * kMaxNodes;
constexpr size_t kLockedSize = kLockedNodesBytes + kLockedOutputsBytes + kLockedSortBytes;

// Each node has SG_PIPELINE_MAX_OUTPUTS entries reserved whatever its real output count, so the
// place follows from the index alone and adding a node moves nothing.
uint32_t* LockedOutputs(void* block, uint32_t index)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + kLockedNodesBytes) +
           static_cast<size_t>(index) * SG_PIPELINE_MAX_OUTPUTS;
}

// The sort records start after the outputs area of all 64 nodes, one record per node index.
SgPipelineNodeSort* LockedSort(void* block, uint32_t index)
{
    return reinterpret_cast<SgPipelineNodeSort*>(static_cast<uint8_t*>(block) + kLockedNodesBytes +
                                                 kLockedOutputsBytes) +
           index;
}

// These tables lie in a compiled superblock that is about to be freed. With inputToSlot null,
// SgPipelineNodeGetSlot gives null for the node.
void ClearSlotTables(SgPipelineNode* node)
{
    node->slotClusterRefs = nullptr;
    node->slotFlags = nullptr;
    node->privateData = nullptr;
    node->inputToSlot = nullptr;
}

// Moves the nodes and their outputs into a fresh superblock of the locked layout.
bool RelayLocked(SgPipeline* p)
{
    // Allocated before anything changes, so on failure the pipeline keeps its old block and nodes.
    void* block = SgMalloc(kLockedSize);
    if (!block) {
        Raise(SG_ERR_OUT_OF_MEMORY);
        return false;
    }
    memset(block, 0, kLockedSize);
    auto* nodes = static_cast<SgPipelineNode*>(block);
    for (uint32_t i = 0; i < p->numNodes; i++) {
        nodes[i] = p->nodes[i];
        // The struct copy brought a pointer into the old block; it is redirected first and the
        // entries are then copied across.
        nodes[i].outputs = LockedOutputs(block, i);
        if (p->nodes[i].numOutputs)
            memcpy(nodes[i].outputs, p->nodes[i].outputs, sizeof(uint32_t) * p->nodes[i].numOutputs);
        nodes[i].sortRecord = LockedSort(block, i);
        ClearSlotTables(&nodes[i]);
    }
    // Freed only after the loop, which still reads nodes and outputs from it.
    SgFree(p->superBlock);
    p->superBlock = block;
    p->superBlockSize = static_cast<uint32_t>(kLockedSize);
    p->nodes = nodes;
    // The packet and the entry cluster table were part of the freed block, so their pointers and
    // counts are dropped too.
    p->packet = nullptr;
    p->packetNumSlots = 0;
    p->entryClusters = nullptr;
    p->numEntryClusters = 0;
    return true;
}

// Undoes a node's initialisation: pipeline-node term, use count, node term at 0.
void TermNode(SgPipelineNode* node)
{
    SgNodeDefinition* def = node->definition;
    if (!def)
        return;
    if (def->methods.pipelineNodeTerm)
        def->methods.pipelineNodeTerm(node);
    // The use count covers all initialised nodes sharing the definition, in whatever pipeline, so
    // the definition itself is shut down only when the last of them goes.
    if (--def->useCount == 0 && def->methods.nodeTerm)
        def->methods.nodeTerm(def);
}

// Frees what goes with the node: its init data, and an editable definition that no initialised
// node uses. For an initialised node TermNode must come first, because the use count decides
// whether the definition is freed.
void ReleaseNodeData(SgPipelineNode* node)
{
    if (node->initData)
        SgFree(node->initData);
    node->initData = nullptr;
    node->initDataSize = 0;
    if (node->definition && node->definition->editable && node->definition->useCount == 0)
        SgFree(node->definition);
    node->definition = nullptr;
}

// Removes node `index` of a locked pipeline, closing the gap and renumbering outputs.
void RemoveNode(SgPipeline* p, uint32_t index)
{
    ReleaseNodeData(&p->nodes[index]);
    for (uint32_t i = index; i + 1 < p->numNodes; i++) {
        SgPipelineNode moved = p->nodes[i + 1];
        // A node's outputs have to sit in the area of its new index; a plain struct copy would
        // leave it using the area of the index above.
        uint32_t* outputs = LockedOutputs(p->superBlock, i);
        if (moved.numOutputs)
            memcpy(outputs, moved.outputs, sizeof(uint32_t) * moved.numOutputs);
        moved.outputs = outputs;
        moved.sortRecord = LockedSort(p->superBlock, i);
        p->nodes[i] = moved;
    }
    p->numNodes--;
    // With node 1 of four removed, a target of 1 becomes unconnected, 3 becomes 2 and 0 stays.
    for (uint32_t i = 0; i < p->numNodes; i++) {
        for (uint32_t k = 0; k < p->nodes[i].numOutputs; k++) {
            uint32_t& target = p->nodes[i].outputs[k];
            if (target == SG_PIPELINE_UNCONNECTED)
                continue;
            if (target == index)
                target = SG_PIPELINE_UNCONNECTED;
            else if (target > index)
                target--;
        }
    }
    // If the entry node itself is removed, the index stays and names the node that followed it;
    // should it now lie past the end, CheckAndOrder refuses the pipeline.
    if (p->entryPoint > index)
        p->entryPoint--;
}

// Compile scratch: the clusters alive at each node.
struct ClusterSet {
    const SgClusterDefinition* cluster[kMaxSetSize];
    // In an input set, 1 if the node or something it passes the cluster on to insists on it, 0 if
    // it is only optional.
    uint8_t required[kMaxSetSize];
    uint32_t count;
};

// Compares addresses, so two definitions with equal contents count as different clusters. Gives -1
// if there is none.
int32_t SetFind(const ClusterSet& s, const SgClusterDefinition* c)
{
    for (uint32_t i = 0; i < s.count; i++) {
        if (s.cluster[i] == c)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Merges duplicates, and required wins: adding a cluster as optional and then as required leaves
// one required entry. Gives false only when a new cluster finds the set full.
bool SetAdd(ClusterSet& s, const SgClusterDefinition* c, bool required)
{
    const int32_t at = SetFind(s, c);
    if (at >= 0) {
        s.required[at] |= required ? 1 : 0;
        return true;
    }
    if (s.count >= kMaxSetSize)
        return false;
    s.cluster[s.count] = c;
    s.required[s.count] = required ? 1 : 0;
    s.count++;
    return true;
}

// Closes the gap instead of swapping in the last entry, because the order within the sets decides
// the order of the occurrences and through it the slot numbers.
void SetRemove(ClusterSet& s, int32_t at)
{
    for (uint32_t i = static_cast<uint32_t>(at); i + 1 < s.count; i++) {
        s.cluster[i] = s.cluster[i + 1];
        s.required[i] = s.required[i + 1];
    }
    s.count--;
}

// The position found here also indexes inputRequirements, each output's dispositions and the
// node's inputToSlot, which all run parallel to clustersOfInterest.
int32_t InterestIndex(const SgNodeDefinition* def, const SgClusterDefinition* c)
{
    for (uint32_t j = 0; j < def->numClustersOfInterest; j++) {
        if (def->clustersOfInterest[j].cluster == c)
            return static_cast<int32_t>(j);
    }
    return -1;
}

// Uses the output's own entry when the definition names the cluster and the output has a table,
// otherwise allOthers. That fallback is how a node passes or drops clusters it does not know.
int32_t Disposition(const SgNodeDefinition* def, uint32_t output, const SgClusterDefinition* c)
{
    const SgNodeOutput& out = def->outputs[output];
    const int32_t j = InterestIndex(def, c);
    return j >= 0 && out.dispositions ? out.dispositions[j] : out.allOthers;
}

// Working state of a single SgPipelineUnlock. Each occurrence array has 64 * 64 * 2 = 8192
// entries, so it is allocated rather than put on the stack. Apart from `order`, which maps new
// positions to old indices, node indices in it are those after reordering.
struct Compile {
    SgPipeline* p;
    // Clusters expected to be there when the node starts, whereas `produced` holds those the node
    // makes valid for its successors.
    ClusterSet inputs[kMaxNodes];
    ClusterSet produced[kMaxNodes];
    uint32_t order[kMaxNodes];
    uint32_t placed;
    // live ranges: one occurrence per (node, cluster) of inputs ∪ produced
    uint32_t occNode[kMaxNodes * kMaxSetSize * 2];
    const SgClusterDefinition* occCluster[kMaxNodes * kMaxSetSize * 2];
    // Union-find links: occurrences with the same root form one live range and share a slot.
    uint32_t occParent[kMaxNodes * kMaxSetSize * 2];
    int32_t occSlot[kMaxNodes * kMaxSetSize * 2];
    uint32_t occCount;
};

// A cluster is withdrawn from a node that does not want it itself, and onwards along pass-throughs.
void Withdraw(Compile& cc, uint32_t t, const SgClusterDefinition* c, int depth)
{
    const int32_t at = SetFind(cc.inputs[t], c);
    // The graph has no loops by now, so a path has at most 64 nodes and the recursion ends by
    // itself; the depth test is a second stop.
    if (at < 0 || depth > static_cast<int>(kMaxNodes))
        return;
    SetRemove(cc.inputs[t], at);
    const SgPipelineNode& node = cc.p->nodes[t];
    for (uint32_t k = 0; k < node.numOutputs; k++) {
        const uint32_t u = node.outputs[k];
        if (u == SG_PIPELINE_UNCONNECTED || Disposition(node.definition, k, c) != SG_CLUSTER_PASS)
            continue;
        const int32_t ju = InterestIndex(cc.p->nodes[u].definition, c);
        // A successor that asks for the cluster itself, even as optional, keeps it. One that
        // merely hands it on loses it as well, and the withdrawal continues from there.
        const bool wanted = ju >= 0 && cc.p->nodes[u].definition->inputRequirements &&
                            cc.p->nodes[u].definition->inputRequirements[ju] != SG_CLUSTER_DONT_WANT;
        if (!wanted)
            Withdraw(cc, u, c, depth + 1);
    }
}

// Depth-first topological placement: a node gets its position when the last of its incoming
// connections is placed, and so after all its predecessors. With 0->1, 0->2 and 1->2, placing 0
// places 1 at once; node 2 then has one of two inputs and follows when 0's second output is
// handled, giving 0, 1, 2.
void Place(Compile& cc, uint32_t index)
{
    SgPipeline* p = cc.p;
    cc.order[cc.placed++] = index;
    for (uint32_t k = 0; k < p->nodes[index].numOutputs; k++) {
        const uint32_t t = p->nodes[index].outputs[k];
        if (t == SG_PIPELINE_UNCONNECTED || t >= p->numNodes)
            continue;
        SgPipelineNodeSort* s = p->nodes[t].sortRecord;
        s->inputsPlaced++;
        if (s->inputsPlaced == s->inputs)
            Place(cc, t);
    }
}

// A pair of node and cluster is listed at most once, since AddOcc looks here before adding.
// UINT32_MAX means that it is not listed.
uint32_t FindOcc(const Compile& cc, uint32_t node, const SgClusterDefinition* c)
{
    for (uint32_t i = 0; i < cc.occCount; i++) {
        if (cc.occNode[i] == node && cc.occCluster[i] == c)
            return i;
    }
    return UINT32_MAX;
}

// Each step links an entry to its grandparent, which shortens the path for later searches.
uint32_t Root(Compile& cc, uint32_t i)
{
    while (cc.occParent[i] != i)
        i = cc.occParent[i] = cc.occParent[cc.occParent[i]];
    return i;
}

void Union(Compile& cc, uint32_t a, uint32_t b)
{
    const uint32_t ra = Root(cc, a);
    const uint32_t rb = Root(cc, b);
    if (ra == rb)
        return;
    // the earlier discovered occurrence stays the root, so ranges keep their discovery order
    if (ra < rb)
        cc.occParent[rb] = ra;
    else
        cc.occParent[ra] = rb;
}

// Gives false, so that a check can raise its error and leave in one return statement.
bool Fail(int32_t code)
{
    Raise(code);
    return false;
}

// Checks that there is one entry from which all nodes can be placed, then rewrites the node array
// in execution order. A failed check leaves that array as it was. Afterwards the entry is node 0
// and each connected output names a higher index, which the backward walk in Requirements depends
// on.
bool CheckAndOrder(Compile& cc)
{
    SgPipeline* p = cc.p;
    if (p->entryPoint >= p->numNodes || !p->nodes[p->entryPoint].definition)
        return Fail(SG_ERR_PIPELINE_ENTRY);
    for (uint32_t i = 0; i < p->numNodes; i++)
        *p->nodes[i].sortRecord = SgPipelineNodeSort{0, 0};
    // Counts connections, not source nodes: two outputs leading to the same node count twice here
    // and are placed twice in Place, so the totals still meet.
    for (uint32_t i = 0; i < p->numNodes; i++) {
        for (uint32_t k = 0; k < p->nodes[i].numOutputs; k++) {
            const uint32_t t = p->nodes[i].outputs[k];
            if (t != SG_PIPELINE_UNCONNECTED && t < p->numNodes)
                p->nodes[t].sortRecord->inputs++;
        }
    }
    for (uint32_t i = 0; i < p->numNodes; i++) {
        // Whatever feeds the entry would have to run before it, and any other node without inputs
        // could not be reached.
        const uint32_t inputs = p->nodes[i].sortRecord->inputs;
        if (i == p->entryPoint && inputs != 0)
            return Fail(SG_ERR_PIPELINE_ENTRY);
        if (i != p->entryPoint && inputs == 0)
            return Fail(SG_ERR_PIPELINE_NODE_NO_INPUTS);
    }
    cc.placed = 0;
    Place(cc, p->entryPoint);
    // Nodes on a loop wait for each other, so their inputsPlaced stays below inputs and the number
    // of placed nodes falls short.
    for (uint32_t i = 0; i < p->numNodes; i++) {
        if (p->nodes[i].sortRecord->inputsPlaced != p->nodes[i].sortRecord->inputs || cc.placed != p->numNodes)
            return Fail(SG_ERR_PIPELINE_ORDER);
    }
    // Move the nodes into execution order.
    SgPipelineNode nodes[kMaxNodes];
    // Nodes and outputs are staged in local arrays because old and new positions overlap within
    // the same block.
    uint32_t outputs[kMaxNodes][SG_PIPELINE_MAX_OUTPUTS];
    uint32_t newIndex[kMaxNodes];
    // The inverse of `order`: with order 0, 2, 1 the old node 2 becomes node 1, so an output that
    // named 2 must now name 1.
    for (uint32_t k = 0; k < p->numNodes; k++)
        newIndex[cc.order[k]] = k;
    for (uint32_t k = 0; k < p->numNodes; k++) {
        const SgPipelineNode& src = p->nodes[cc.order[k]];
        nodes[k] = src;
        for (uint32_t o = 0; o < src.numOutputs; o++)
            outputs[k][o] = src.outputs[o] == SG_PIPELINE_UNCONNECTED ? SG_PIPELINE_UNCONNECTED
                                                                      : newIndex[src.outputs[o]];
    }
    for (uint32_t k = 0; k < p->numNodes; k++) {
        p->nodes[k] = nodes[k];
        // The copied struct still carries the pointers of its old index; both must refer to the
        // areas of the new one.
        p->nodes[k].outputs = LockedOutputs(p->superBlock, k);
        p->nodes[k].sortRecord = LockedSort(p->superBlock, k);
        if (nodes[k].numOutputs)
            memcpy(p->nodes[k].outputs, outputs[k], sizeof(uint32_t) * nodes[k].numOutputs);
    }
    p->entryPoint = 0;
    return true;
}

// Walks from the last node to the first, so what the successors need is known before a node is
// handled. A needed cluster becomes an input of this node if it passes it and a product if it
// validates it. Example: A validates X, B passes it and C requires it. C gets X as input, then B
// gets it as input, and A ends with X in its produced set.
bool Requirements(Compile& cc)
{
    SgPipeline* p = cc.p;
    for (uint32_t n = p->numNodes; n-- > 0;) {
        const SgPipelineNode& node = p->nodes[n];
        const SgNodeDefinition* def = node.definition;
        cc.inputs[n].count = 0;
        cc.produced[n].count = 0;
        for (uint32_t j = 0; j < def->numClustersOfInterest; j++) {
            const SgClusterDefinition* c = def->clustersOfInterest[j].cluster;
            if (!c)
                return Fail(SG_ERR_PIPELINE_NULL_CLUSTER);
            // InterestIndex stops at the first match, so the requirement and disposition given for
            // a second entry of the same cluster would be ignored.
            for (uint32_t k = 0; k < j; k++) {
                if (def->clustersOfInterest[k].cluster == c)
                    return Fail(SG_ERR_PIPELINE_DUPLICATE_CLUSTER);
            }
        }
        for (uint32_t k = 0; k < node.numOutputs; k++) {
            const uint32_t t = node.outputs[k];
            if (t == SG_PIPELINE_UNCONNECTED)
                continue;
            // a copy: invalidation may withdraw clusters from t while we walk them
            const ClusterSet needed = cc.inputs[t];
            for (uint32_t i = 0; i < needed.count; i++) {
                const SgClusterDefinition* c = needed.cluster[i];
                const bool required = needed.required[i] != 0;
                switch (Disposition(def, k, c)) {
                case SG_CLUSTER_PASS:
                    if (!SetAdd(cc.inputs[n], c, required))
                        return Fail(SG_ERR_PIPELINE_SCRATCH);
                    break;
                case SG_CLUSTER_VALIDATE:
                    // A produced cluster makes no demand on the nodes before this one; BuildTables
                    // takes the required mark from the input set only.
                    if (!SetAdd(cc.produced[n], c, false))
                        return Fail(SG_ERR_PIPELINE_SCRATCH);
                    break;
                default:
                    // Dropping a cluster that something downstream insists on is an error. If it
                    // is only optional, it is taken out of the target's inputs, as it will not be
                    // available there.
                    if (required)
                        return Fail(SG_ERR_PIPELINE_INVALIDATES_REQUIRED);
                    Withdraw(cc, t, c, 0);
                    break;
                }
            }
        }
        // Adds what the node itself reads. A cluster that it both reads and validates then stands
        // in both sets, and AddOcc merges the two.
        for (uint32_t j = 0; j < def->numClustersOfInterest; j++) {
            // A definition without a requirements table asks for nothing.
            const int32_t req = def->inputRequirements ? def->inputRequirements[j] : SG_CLUSTER_DONT_WANT;
            if (req == SG_CLUSTER_REQUIRED || req == SG_CLUSTER_OPTIONAL) {
                if (!SetAdd(cc.inputs[n], def->clustersOfInterest[j].cluster, req == SG_CLUSTER_REQUIRED))
                    return Fail(SG_ERR_PIPELINE_SCRATCH);
            }
        }
    }
    return true;
}

// A new occurrence starts as a live range of its own, with no slot; one already listed counts as
// success. The limit equals full input and produced sets at all 64 nodes.
bool AddOcc(Compile& cc, uint32_t node, const SgClusterDefinition* c)
{
    if (FindOcc(cc, node, c) != UINT32_MAX)
        return true;
    if (cc.occCount >= kMaxNodes * kMaxSetSize * 2)
        return false;
    cc.occNode[cc.occCount] = node;
    cc.occCluster[cc.occCount] = c;
    cc.occParent[cc.occCount] = cc.occCount;
    cc.occSlot[cc.occCount] = -1;
    cc.occCount++;
    return true;
}

// Live ranges and their slots; returns the slot count.
bool AssignSlots(Compile& cc, uint32_t* slotCount)
{
    SgPipeline* p = cc.p;
    cc.occCount = 0;
    for (uint32_t n = 0; n < p->numNodes; n++) {
        for (uint32_t i = 0; i < cc.inputs[n].count; i++) {
            if (!AddOcc(cc, n, cc.inputs[n].cluster[i]))
                return Fail(SG_ERR_PIPELINE_SCRATCH);
        }
        for (uint32_t i = 0; i < cc.produced[n].count; i++) {
            if (!AddOcc(cc, n, cc.produced[n].cluster[i]))
                return Fail(SG_ERR_PIPELINE_SCRATCH);
        }
    }
    // Joins the occurrences at both ends of each connection that carries the cluster, so that what
    // one node writes is found by the next in the same slot.
    for (uint32_t n = 0; n < p->numNodes; n++) {
        const SgPipelineNode& node = p->nodes[n];
        for (uint32_t k = 0; k < node.numOutputs; k++) {
            const uint32_t t = node.outputs[k];
            if (t == SG_PIPELINE_UNCONNECTED)
                continue;
            for (uint32_t i = 0; i < cc.inputs[t].count; i++) {
                const SgClusterDefinition* c = cc.inputs[t].cluster[i];
                const int32_t d = Disposition(node.definition, k, c);
                if (d == SG_CLUSTER_INVALIDATE)
                    continue;
                const uint32_t a = FindOcc(cc, n, c);
                const uint32_t b = FindOcc(cc, t, c);
                if (a != UINT32_MAX && b != UINT32_MAX)
                    Union(cc, a, b);
            }
        }
    }
    // Bit s of used[n] is set once slot s is taken at node n.
    uint64_t used[kMaxNodes] = {};
    uint32_t count = 0;
    // Each range, in discovery order, takes the lowest slot that is free at all of its nodes. If X
    // covers nodes 0 and 1 it gets slot 0; Y at nodes 1 and 2 meets X at node 1 and gets slot 1; Z
    // at node 2 alone meets only Y and takes slot 0 again.
    for (uint32_t r = 0; r < cc.occCount; r++) {
        if (Root(cc, r) != r)
            continue;
        uint64_t busy = 0;
        for (uint32_t i = 0; i < cc.occCount; i++) {
            if (Root(cc, i) == r)
                busy |= used[cc.occNode[i]];
        }
        uint32_t slot = 0;
        while (slot < kMaxSlots && (busy & (uint64_t{1} << slot)))
            slot++;
        if (slot >= kMaxSlots)
            return Fail(SG_ERR_PIPELINE_SCRATCH);
        for (uint32_t i = 0; i < cc.occCount; i++) {
            if (Root(cc, i) == r) {
                used[cc.occNode[i]] |= uint64_t{1} << slot;
                cc.occSlot[i] = static_cast<int32_t>(slot);
            }
        }
        // The count is the highest slot plus one, not the number of ranges: the three ranges above
        // need two slots.
        if (slot + 1 > count)
            count = slot + 1;
    }
    *slotCount = count;
    return true;
}

// Lays out the compiled superblock: nodes, outputs, packet, per-node tables and the entry cluster table.
bool BuildTables(Compile& cc, uint32_t slotCount)
{
    SgPipeline* p = cc.p;
    const uint32_t n = p->numNodes;
    // The packet has room for one slot even when none is needed, while its numSlots then stays 0.
    const uint32_t packetSlots = slotCount ? slotCount : 1;
    // This sum must use the same pieces and roundings as the take() calls below, or the tables
    // would run past the end of the block.
    size_t size = RoundUp(sizeof(SgPipelineNode) * n, 8);
    for (uint32_t i = 0; i < n; i++)
        size += RoundUp(sizeof(uint32_t) * p->nodes[i].numOutputs, 8);
    size += RoundUp(offsetof(SgPacket, slots) + sizeof(SgPacketSlot) * packetSlots, 8);
    for (uint32_t i = 0; i < n; i++) {
        const SgNodeDefinition* def = p->nodes[i].definition;
        size += RoundUp(sizeof(SgClusterDefinition*) * slotCount, 8);
        size += RoundUp(sizeof(uint32_t) * (slotCount + 1), 8);
        size += RoundUp(sizeof(int32_t) * def->numClustersOfInterest, 8);
        size += RoundUp(def->privateDataSize, 8);
    }
    // The entry table comes last, with room for the most clusters a definition may name, so its
    // real length need not be known yet.
    size += sizeof(SgEntryCluster) * SG_PIPELINE_MAX_CLUSTERS;

    auto* block = static_cast<uint8_t*>(SgMalloc(size));
    if (!block) {
        Raise(SG_ERR_PIPELINE_SCRATCH);
        Raise(SG_ERR_OUT_OF_MEMORY);
        return false;
    }
    memset(block, 0, size);
    uint8_t* at = block;
    // Cuts consecutive pieces off the block at multiples of 8 bytes. A request for 0 bytes gives
    // the current position without moving on.
    auto take = [&at](size_t bytes) {
        uint8_t* here = at;
        at += RoundUp(bytes, 8);
        return here;
    };
    auto* nodes = reinterpret_cast<SgPipelineNode*>(take(sizeof(SgPipelineNode) * n));
    for (uint32_t i = 0; i < n; i++) {
        nodes[i] = p->nodes[i];
        nodes[i].sortRecord = nullptr;
        nodes[i].outputs = reinterpret_cast<uint32_t*>(take(sizeof(uint32_t) * p->nodes[i].numOutputs));
        if (p->nodes[i].numOutputs)
            memcpy(nodes[i].outputs, p->nodes[i].outputs, sizeof(uint32_t) * p->nodes[i].numOutputs);
    }
    auto* packet = reinterpret_cast<SgPacket*>(take(offsetof(SgPacket, slots) + sizeof(SgPacketSlot) * packetSlots));
    packet->numSlots = static_cast<uint16_t>(slotCount);
    packet->pipeline = p;
    for (uint32_t i = 0; i < n; i++) {
        SgPipelineNode& node = nodes[i];
        const SgNodeDefinition* def = node.definition;
        node.slotClusterRefs = reinterpret_cast<const SgClusterDefinition**>(
            take(sizeof(SgClusterDefinition*) * slotCount));
        // One entry more than there are slots: entry 0 is a summary and slot s is at 1 + s.
        node.slotFlags = reinterpret_cast<uint32_t*>(take(sizeof(uint32_t) * (slotCount + 1)));
        node.inputToSlot = reinterpret_cast<int32_t*>(take(sizeof(int32_t) * def->numClustersOfInterest));
        node.privateData = def->privateDataSize ? take(def->privateDataSize) : nullptr;
        for (uint32_t o = 0; o < cc.occCount; o++) {
            if (cc.occNode[o] != i)
                continue;
            const uint32_t slot = static_cast<uint32_t>(cc.occSlot[o]);
            node.slotClusterRefs[slot] = cc.occCluster[o];
            const int32_t at2 = SetFind(cc.inputs[i], cc.occCluster[o]);
            // A slot is present whether the node receives or produces the cluster, but required
            // only if it is a required input.
            node.slotFlags[1 + slot] = static_cast<uint32_t>(SG_SLOT_PRESENT) | (at2 >= 0 && cc.inputs[i].required[at2] ? static_cast<uint32_t>(SG_SLOT_REQUIRED) : 0u);
        }
        // The summary is the AND over all slots, so a flag survives only if each slot has it: one
        // slot not alive at this node makes it 0. Without slots it starts at 0, as the untouched
        // all-ones value would claim every flag.
        uint32_t all = slotCount ? ~0u : 0u;
        for (uint32_t s = 0; s < slotCount; s++)
            all &= node.slotFlags[1 + s];
        node.slotFlags[0] = all;
        for (uint32_t j = 0; j < def->numClustersOfInterest; j++) {
            const uint32_t o = FindOcc(cc, i, def->clustersOfInterest[j].cluster);
            // -1 marks a cluster that the node names but that is not alive here, such as an
            // optional one which nothing upstream supplies and which was withdrawn.
            node.inputToSlot[j] = o == UINT32_MAX ? -1 : cc.occSlot[o];
        }
    }
    auto* entries = reinterpret_cast<SgEntryCluster*>(at);
    uint32_t entryCount = 0;
    const SgNodeDefinition* entryDef = nodes[0].definition;
    for (uint32_t j = 0; j < entryDef->numClustersOfInterest; j++) {
        const int32_t req = entryDef->inputRequirements ? entryDef->inputRequirements[j] : SG_CLUSTER_DONT_WANT;
        if ((req != SG_CLUSTER_REQUIRED && req != SG_CLUSTER_OPTIONAL) || nodes[0].inputToSlot[j] < 0)
            continue;
        SgEntryCluster e = {entryDef->clustersOfInterest[j].cluster, req, static_cast<uint32_t>(nodes[0].inputToSlot[j])};
        uint32_t k = entryCount++;
        // Insertion sort that leaves the table ordered by the address of the cluster definition.
        // The addresses are compared as integers because ordering pointers to unrelated objects is
        // unspecified.
        while (k > 0 && reinterpret_cast<uintptr_t>(entries[k - 1].cluster) > reinterpret_cast<uintptr_t>(e.cluster)) {
            entries[k] = entries[k - 1];
            k--;
        }
        entries[k] = e;
    }
    // The old block was the source of the nodes and outputs copied above, so it goes only now. Up
    // to here a failure leaves the locked layout in place.
    SgFree(p->superBlock);
    p->superBlock = block;
    p->superBlockSize = static_cast<uint32_t>(size);
    p->nodes = nodes;
    p->packet = packet;
    p->packetNumSlots = slotCount;
    p->entryClusters = entries;
    p->numEntryClusters = entryCount;
    return true;
}

// Initialises the nodes from last to first and configures them in a second pass, so that a config
// method finds all nodes initialised. On failure the completed nodes, and only those, are
// terminated, which brings the use counts back to where they were.
bool InitNodes(SgPipeline* p)
{
    uint32_t done = p->numNodes;   // nodes [done, numNodes) are initialised
    bool ok = true;
    for (uint32_t i = p->numNodes; i-- > 0 && ok;) {
        SgPipelineNode* node = &p->nodes[i];
        SgNodeDefinition* def = node->definition;
        // nodeInit runs only for the first use of the definition, also across pipelines. If it
        // fails, the count is taken back without calling nodeTerm.
        if (++def->useCount == 1 && def->methods.nodeInit && !def->methods.nodeInit(def)) {
            def->useCount--;
            ok = false;
            break;
        }
        if (def->methods.pipelineNodeInit && !def->methods.pipelineNodeInit(node)) {
            // The definition was counted but the node was not set up, so only the definition's use
            // is given back and pipelineNodeTerm is left out.
            if (--def->useCount == 0 && def->methods.nodeTerm)
                def->methods.nodeTerm(def);
            ok = false;
            break;
        }
        done = i;
    }
    for (uint32_t i = p->numNodes; ok && i-- > 0;) {
        SgPipelineNode* node = &p->nodes[i];
        if (node->definition->methods.pipelineNodeConfig && !node->definition->methods.pipelineNodeConfig(node, p))
            ok = false;
    }
    if (!ok) {
        for (uint32_t i = done; i < p->numNodes; i++)
            TermNode(&p->nodes[i]);
    }
    return ok;
}

void* ModuleOpen(void* engine, int32_t offset, int32_t)
{
    if (s_open)
        return nullptr;
    auto* m = reinterpret_cast<PipelineModule*>(static_cast<uint8_t*>(engine) + offset);
    *m = PipelineModule{};
    m->heap = SgHeapCreate(kGlobalHeapSize);
    if (!m->heap)
        return nullptr;
    m->freeList = SgFreeListCreate(sizeof(SgPipeline), 64, 8, 1, nullptr);
    if (!m->freeList) {
        SgHeapDestroy(m->heap);
        m->heap = nullptr;
        return nullptr;
    }
    m->maxNodes = kMaxNodes;
    // For the module's own vector this writes the built-in values, provided that the engine has
    // not started yet.
    SgRenderStateVectorGetDefault(&m->defaultState);
    m->defaultAtomic = nullptr;
    m->defaultSector = nullptr;
    // Set last, so an attempt that failed above does not block a later one.
    s_open = true;
    return engine;
}

// Pipelines must be destroyed before this, because SgPipelineDestroy returns them to the free list
// that is released here.
void* ModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* m = reinterpret_cast<PipelineModule*>(static_cast<uint8_t*>(engine) + offset);
    if (m->freeList)
        SgFreeListDestroy(m->freeList);
    if (m->heap)
        SgHeapDestroy(m->heap);
    *m = PipelineModule{};
    s_open = false;
    return engine;
}

} // namespace

// A refused registration gives a negative offset to the caller and leaves s_offset as it was.
int32_t SgPipelineModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(PipelineModule), kPluginPipeline, ModuleOpen, ModuleClose);
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

// All zeros is a valid empty pipeline: unlocked, without nodes or superblock. It must be locked
// before nodes can be added.
SgPipeline* SgPipelineCreate()
{
    auto* p = static_cast<SgPipeline*>(SgFreeListAlloc(Module()->freeList));
    if (!p) {
        Raise(SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(p, 0, sizeof(*p));
    return p;
}

int32_t SgPipelineDestroy(SgPipeline* pipeline)
{
    if (!pipeline)
        return 1;
    for (uint32_t i = 0; i < pipeline->numNodes; i++) {
        // Nodes of a locked pipeline hold no initialisation: SgPipelineLock has terminated them,
        // or they were added since. Terminating them here would lower the use counts a second
        // time.
        if (!pipeline->locked)
            TermNode(&pipeline->nodes[i]);
        ReleaseNodeData(&pipeline->nodes[i]);
    }
    if (pipeline->superBlock)
        SgFree(pipeline->superBlock);
    SgFreeListFree(Module()->freeList, pipeline);
    return 1;
}

// Makes a compiled pipeline editable again by moving it to the roomy layout and undoing the node
// initialisation. One that is already locked is returned as it is; if memory runs out, the
// pipeline stays unlocked and unchanged.
SgPipeline* SgPipelineLock(SgPipeline* pipeline)
{
    if (!pipeline) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (pipeline->locked)
        return pipeline;
    if (!RelayLocked(pipeline))
        return nullptr;
    for (uint32_t i = 0; i < pipeline->numNodes; i++)
        TermNode(&pipeline->nodes[i]);
    pipeline->locked = 1;
    return pipeline;
}

// Appends the definitions given as a variable argument list, which must end with a null pointer,
// and chains them through output 0. It is all or nothing: when one is refused, those added by this
// call are removed again. An empty list gives null without raising an error.
SgPipeline* SgPipelineLockAddNodes(SgPipeline* pipeline, uint32_t* firstIndexOut, ...)
{
    if (!pipeline) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (!pipeline->locked) {
        Raise(SG_ERR_PIPELINE_NOT_LOCKED);
        return nullptr;
    }
    SgNodeDefinition* defs[kMaxNodes + 1];
    uint32_t count = 0;
    va_list args;
    va_start(args, firstIndexOut);
    for (SgNodeDefinition* d = va_arg(args, SgNodeDefinition*); d; d = va_arg(args, SgNodeDefinition*)) {
        // Counting goes on past the array so that the limit test sees the full number. A list that
        // does not fit is refused there, before `defs` is read.
        if (count <= kMaxNodes)
            defs[count] = d;
        count++;
    }
    va_end(args);
    if (count == 0)
        return nullptr;
    if (pipeline->numNodes + count > Module()->maxNodes) {
        Raise(SG_ERR_PIPELINE_TOO_MANY_NODES);
        return nullptr;
    }
    const uint32_t first = pipeline->numNodes;
    for (uint32_t k = 0; k < count; k++) {
        SgNodeDefinition* def = defs[k];
        int32_t error = 0;
        // The locked layout reserves a fixed number of outputs per node, and the entry table is
        // sized for a fixed number of clusters, so larger definitions must not get in.
        if (def->numOutputs > SG_PIPELINE_MAX_OUTPUTS)
            error = SG_ERR_PIPELINE_TOO_MANY_OUTPUTS;
        else if (def->numClustersOfInterest > SG_PIPELINE_MAX_CLUSTERS)
            error = SG_ERR_PIPELINE_TOO_MANY_CLUSTERS;
        else if (def->numOutputs >= Module()->maxNodes)
            error = SG_ERR_PIPELINE_TOO_MANY_NODES;
        bool ok = error == 0;
        if (ok) {
            const uint32_t index = pipeline->numNodes++;
            SgPipelineNode& node = pipeline->nodes[index];
            node = SgPipelineNode{};
            node.definition = def;
            node.numOutputs = def->numOutputs;
            node.outputs = LockedOutputs(pipeline->superBlock, index);
            node.sortRecord = LockedSort(pipeline->superBlock, index);
            // Written explicitly because the area may still hold the targets of a node removed
            // earlier.
            for (uint32_t o = 0; o < node.numOutputs; o++)
                node.outputs[o] = SG_PIPELINE_UNCONNECTED;
            // Only the nodes of this call are chained. The first one is not joined to nodes that
            // were there before; that takes SgPipelineNodeConnect.
            if (k > 0) {
                SgPipelineNode& prev = pipeline->nodes[index - 1];
                if (prev.numOutputs > 0 && prev.outputs[0] == SG_PIPELINE_UNCONNECTED) {
                    prev.outputs[0] = index;
                } else {
                    RemoveNode(pipeline, index);
                    ok = false;
                }
            }
        } else {
            Raise(error);
        }
        if (!ok) {
            // Removing from the end shifts no other node, and RemoveNode also cuts the link from
            // the node before.
            while (pipeline->numNodes > first)
                RemoveNode(pipeline, pipeline->numNodes - 1);
            return nullptr;
        }
    }
    if (firstIndexOut)
        *firstIndexOut = first;
    return pipeline;
}

// Searches behind `after`, so passing in the previous result steps through nodes of the same name;
// an `after` outside the node array is ignored. countOut receives the number of nodes from the
// match to the end, so a match at index 1 of 4 gives 3, and -1 if nothing is found.
SgPipelineNode* SgPipelineFindNodeByName(SgPipeline* pipeline, const char* name, SgPipelineNode* after,
                                         int32_t* countOut)
{
    if (countOut)
        *countOut = -1;
    if (!pipeline || !name)
        return nullptr;
    uint32_t start = 0;
    if (after && after >= pipeline->nodes && after < pipeline->nodes + pipeline->numNodes)
        start = static_cast<uint32_t>(after - pipeline->nodes) + 1;
    for (uint32_t i = start; i < pipeline->numNodes; i++) {
        const SgNodeDefinition* def = pipeline->nodes[i].definition;
        if (def && def->name && sgEngine->stringFuncs.strcmp(def->name, name) == 0) {
            if (countOut)
                *countOut = static_cast<int32_t>(pipeline->numNodes - i);
            return &pipeline->nodes[i];
        }
    }
    return nullptr;
}

// Later nodes move down by one, so node pointers and indices held by the caller beyond the removed
// node no longer fit. A node that is not in this pipeline gives null without an error.
SgPipeline* SgPipelineNodeDestroy(SgPipelineNode* node, SgPipeline* pipeline)
{
    if (!pipeline || !node) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (!pipeline->locked) {
        Raise(SG_ERR_PIPELINE_NOT_LOCKED);
        return nullptr;
    }
    if (node < pipeline->nodes || node >= pipeline->nodes + pipeline->numNodes)
        return nullptr;
    RemoveNode(pipeline, static_cast<uint32_t>(node - pipeline->nodes));
    return pipeline;
}

// SG_PIPELINE_UNCONNECTED as `to` cuts a connection. Indices out of range give null without an
// error, and a loop is accepted here and refused on unlocking.
SgPipeline* SgPipelineNodeConnect(SgPipeline* pipeline, uint32_t from, uint32_t output, uint32_t to)
{
    if (!pipeline) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (!pipeline->locked) {
        Raise(SG_ERR_PIPELINE_NOT_LOCKED);
        return nullptr;
    }
    if (from >= pipeline->numNodes || output >= pipeline->nodes[from].numOutputs ||
        (to != SG_PIPELINE_UNCONNECTED && to >= pipeline->numNodes))
        return nullptr;
    pipeline->nodes[from].outputs[output] = to;
    return pipeline;
}

SgPipeline* SgPipelineUnlock(SgPipeline* pipeline)
{
    if (!pipeline) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (!pipeline->locked) {
        Raise(SG_ERR_PIPELINE_NOT_LOCKED);
        return nullptr;
    }
    // There is nothing to compile; SgPipelineExecute refuses a pipeline without nodes.
    if (pipeline->numNodes == 0) {
        pipeline->locked = 0;
        return pipeline;
    }
    auto* cc = static_cast<Compile*>(SgMalloc(sizeof(Compile)));
    if (!cc) {
        Raise(SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    cc->p = pipeline;
    uint32_t slotCount = 0;
    // Each stage builds on the one before, and && stops at the first failure. The pipeline then
    // stays locked, though its nodes may already be in execution order.
    bool ok = CheckAndOrder(*cc) && Requirements(*cc) && AssignSlots(*cc, &slotCount) && BuildTables(*cc, slotCount);
    SgFree(cc);
    if (!ok)
        return nullptr;
    // BuildTables has already put the packed block in place, which has no room for editing, so a
    // pipeline that stays locked is moved back to the locked layout.
    if (!InitNodes(pipeline)) {
        RelayLocked(pipeline);
        return nullptr;
    }
    pipeline->locked = 0;
    pipeline->packetState = 1;
    return pipeline;
}

SgPipeline* SgPipelineExecute(SgPipeline* pipeline, void* data, int32_t resetHeap)
{
    if (!pipeline) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (pipeline->locked || pipeline->numNodes == 0 || !pipeline->nodes[0].definition->methods.body)
        return nullptr;
    SgHeap* heap = Module()->heap;
    // The heap is shared by all pipelines. A body that executes another pipeline must pass 0 here,
    // or the reset would discard the data in the slots of the outer one.
    if (resetHeap && heap)
        SgHeapReset(heap);
    // Kept on the stack and put back at the end, so that executions can nest and the outer body
    // finds its own context again.
    const ExecContext saved = s_context;
    s_context = ExecContext{pipeline, data, heap};
    pipeline->packetState = 0;
    const SgPipelineNodeParam params = {data, heap};
    const int32_t ok = pipeline->nodes[0].definition->methods.body(&pipeline->nodes[0], &params);
    // SgPacketSlotAlloc sets the state to 2, so a run that allocated no slot data skips the
    // clean-up.
    if (pipeline->packetState > 1) {
        SgPacket* packet = pipeline->packet;
        for (uint32_t s = 0; s < packet->numSlots; s++) {
            SgPacketSlot& slot = packet->slots[s];
            if (!(slot.flags & SG_PACKET_SLOT_IN_USE))
                continue;
            // External data is not taken from this heap, so only the slot's reference to it is
            // dropped.
            if (!(slot.flags & SG_PACKET_SLOT_EXTERNAL) && slot.data)
                SgHeapFree(heap, slot.data);
            slot = SgPacketSlot{};
        }
        pipeline->packetState = 1;
    }
    s_context = saved;
    return ok ? pipeline : nullptr;
}

// `clusterOfInterest` is a position in the node definition's list. The packet is taken from the
// context, so the node must belong to the pipeline being executed; outside an execution, or for a
// cluster not alive at the node, the result is null.
SgPacketSlot* SgPipelineNodeGetSlot(SgPipelineNode* node, uint32_t clusterOfInterest)
{
    SgPipeline* p = s_context.pipeline;
    if (!p || !node->inputToSlot || clusterOfInterest >= node->definition->numClustersOfInterest)
        return nullptr;
    const int32_t slot = node->inputToSlot[clusterOfInterest];
    return slot < 0 ? nullptr : &p->packet->slots[slot];
}

void* SgPacketSlotAlloc(SgPacketSlot* slot, uint32_t numElements, uint32_t stride)
{
    SgPipeline* p = s_context.pipeline;
    if (!p || !slot || !s_context.heap)
        return nullptr;
    // Multiplied in 64 bits: 70000 elements of 70000 bytes come to 4900000000, which would wrap in
    // 32 bits but is refused here.
    const uint64_t bytes = static_cast<uint64_t>(numElements) * stride;
    if (bytes > UINT32_MAX)
        return nullptr;
    // The new block is obtained before the old one is freed, so on failure the slot keeps its
    // data. The old contents are not carried over.
    void* data = SgHeapAlloc(s_context.heap, static_cast<uint32_t>(bytes));
    if (!data)
        return nullptr;
    if ((slot->flags & SG_PACKET_SLOT_IN_USE) && !(slot->flags & SG_PACKET_SLOT_EXTERNAL) && slot->data)
        SgHeapFree(s_context.heap, slot->data);
    slot->flags = SG_PACKET_SLOT_IN_USE;
    slot->data = data;
    slot->stride = stride;
    slot->numElements = numElements;
    slot->numAlloced = numElements;
    p->packetState = 2;
    return data;
}

// Runs the next node's body within the caller's, so the nodes further down are done when this
// returns. An unconnected output is the end of a branch and counts as success; a target without a
// body gives 0.
int32_t SgPipelineNodeForward(SgPipelineNode* node, uint32_t output, const SgPipelineNodeParam* params)
{
    SgPipeline* p = s_context.pipeline;
    if (!p || output >= node->numOutputs)
        return 0;
    const uint32_t target = node->outputs[output];
    if (target == SG_PIPELINE_UNCONNECTED)
        return 1;
    SgPipelineNode* next = &p->nodes[target];
    return next->definition->methods.body ? next->definition->methods.body(next, params) : 0;
}

SgPipeline* SgPipelineGetCurrent() { return s_context.pipeline; }

// The getters give null before the module is attached, while the setters below need it attached.
SgPipeline* SgPipelineGetDefaultAtomic() { return s_offset >= 0 ? Module()->defaultAtomic : nullptr; }
SgPipeline* SgPipelineGetDefaultWorldSector() { return s_offset >= 0 ? Module()->defaultSector : nullptr; }
// Only the pointer is kept. Closing the module drops it without destroying the pipeline.
void SgPipelineSetDefaultAtomic(SgPipeline* pipeline) { Module()->defaultAtomic = pipeline; }
void SgPipelineSetDefaultWorldSector(SgPipeline* pipeline) { Module()->defaultSector = pipeline; }

// Copies the module's default state once the engine has started. Before that only the module's own
// vector is accepted, and it is filled with the built-in values; any other vector raises
// SG_ERR_NOT_STARTED.
SgRenderStateVector* SgRenderStateVectorGetDefault(SgRenderStateVector* vector)
{
    if (!vector) {
        Raise(SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (sgEngine->state == SG_ENGINE_STARTED && s_offset >= 0) {
        if (vector != &Module()->defaultState)
            *vector = Module()->defaultState;
        return vector;
    }
    if (s_offset >= 0 && vector == &Module()->defaultState) {
        *vector = SgRenderStateVector{7, 2, 5, 6, nullptr, 1, 1, 2, {255, 255, 255, 255}, 0, {255, 255, 255, 255}};
        return vector;
    }
    Raise(SG_ERR_NOT_STARTED);
    return nullptr;
}

// Heap

namespace {

// Applies to the start of a chunk's storage. The first data follows a 32-byte header, so callers
// can count on 32-byte alignment only.
constexpr uint32_t kHeapAlign = 128;

// Header directly in front of the data, so b + 1 is the data pointer and SgHeapFree steps back by
// one header.
struct alignas(32) HeapBlock {
    HeapBlock* prev;   // physically adjacent blocks of the same chunk
    HeapBlock* next;
    uint32_t size;     // bytes after the header
    int32_t freeIndex; // entry in the free array, -1 when allocated
};
// Headers of 32 bytes and sizes in multiples of 32 keep each header and data pointer on a 32-byte
// boundary.
static_assert(sizeof(HeapBlock) == 32);

struct HeapChunk {
    HeapChunk* next;
    // Includes the block headers placed in the storage.
    uint32_t size;     // bytes of storage
    // Points into the same allocation as the chunk header, so freeing the chunk frees the storage
    // with it.
    HeapBlock* storage;
};

struct HeapFreeEntry {
    // A copy of block->size that lets the search run without touching the blocks; it must be
    // updated whenever a listed block changes size.
    uint32_t size;
    HeapBlock* block;
};

} // namespace

struct SgHeap {
    // The smallest size of a chunk; larger requests get a larger chunk.
    uint32_t blockSize;
    HeapChunk* first;
    HeapFreeEntry* entries;
    uint32_t entriesAlloced;
    uint32_t entriesUsed;
    // Set by each successful allocation and cleared by a reset.
    int32_t dirty;
};

namespace {

// One allocation holds the header, the padding and the storage. The extra 128 bytes cover the
// rounding: storage that would start at address 1000 moves to 1127 & ~127 = 1024.
HeapChunk* ChunkCreate(uint32_t size)
{
    auto* raw = static_cast<uint8_t*>(SgMalloc(sizeof(HeapChunk) + kHeapAlign + size));
    if (!raw)
        return nullptr;
    auto* chunk = reinterpret_cast<HeapChunk*>(raw);
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw + sizeof(HeapChunk));
    chunk->storage = reinterpret_cast<HeapBlock*>((start + kHeapAlign - 1) & ~uintptr_t{kHeapAlign - 1});
    chunk->size = size;
    chunk->next = nullptr;
    return chunk;
}

// Entry and block refer to each other, the block through freeIndex. The array is unordered and
// grows by 32 entries; if it cannot grow, the block is not listed and the existing entries stay
// valid.
bool AddEntry(SgHeap* heap, HeapBlock* block)
{
    if (heap->entriesUsed == heap->entriesAlloced) {
        const uint32_t grown = heap->entriesAlloced + 32;
        auto* entries = static_cast<HeapFreeEntry*>(SgRealloc(heap->entries, sizeof(HeapFreeEntry) * grown));
        if (!entries)
            return false;
        heap->entries = entries;
        heap->entriesAlloced = grown;
    }
    block->freeIndex = static_cast<int32_t>(heap->entriesUsed);
    heap->entries[heap->entriesUsed++] = HeapFreeEntry{block->size, block};
    return true;
}

// The block must be listed. The last entry fills the gap, so its block needs a new index: removing
// entry 1 of 5 moves entry 4 to place 1 and sets that block's freeIndex to 1.
void RemoveEntry(SgHeap* heap, HeapBlock* block)
{
    const uint32_t at = static_cast<uint32_t>(block->freeIndex);
    const uint32_t last = --heap->entriesUsed;
    if (at != last) {
        heap->entries[at] = heap->entries[last];
        heap->entries[at].block->freeIndex = static_cast<int32_t>(at);
    }
    block->freeIndex = -1;
}

// Turns the whole chunk into one free block without neighbours, overwriting the first header. A
// chunk of 4096 bytes gives a block of 4064.
bool ChunkFree(SgHeap* heap, HeapChunk* chunk)
{
    HeapBlock* b = chunk->storage;
    b->prev = b->next = nullptr;
    b->size = chunk->size - static_cast<uint32_t>(sizeof(HeapBlock));
    return AddEntry(heap, b);
}

} // namespace

SgHeap* SgPipelineGetHeap() { return s_offset >= 0 ? Module()->heap : nullptr; }

SgHeap* SgHeapCreate(uint32_t size)
{
    auto* heap = static_cast<SgHeap*>(SgMalloc(sizeof(SgHeap)));
    if (!heap)
        return nullptr;
    *heap = SgHeap{};
    // At least 1024 and a multiple of 32: 100 becomes 1024 and 1100 becomes 1120.
    heap->blockSize = static_cast<uint32_t>(RoundUp(size < 1024 ? 1024 : size, 32));
    heap->first = ChunkCreate(heap->blockSize);
    if (!heap->first) {
        SgFree(heap);
        return nullptr;
    }
    // Lists the first chunk as free and allocates the entry array; without it the heap would start
    // with no free block.
    if (!SgHeapReset(heap)) {
        SgHeapDestroy(heap);
        return nullptr;
    }
    return heap;
}

void SgHeapDestroy(SgHeap* heap)
{
    if (!heap)
        return;
    if (heap->entries)
        SgFree(heap->entries);
    for (HeapChunk* c = heap->first; c;) {
        HeapChunk* next = c->next;
        SgFree(c);
        c = next;
    }
    SgFree(heap);
}

// Invalidates all pointers handed out so far. The chunks and the entry array are kept, so a heap
// that has grown keeps its capacity.
int32_t SgHeapReset(SgHeap* heap)
{
    heap->entriesUsed = 0;
    for (HeapChunk* c = heap->first; c; c = c->next) {
        if (!ChunkFree(heap, c))
            return 0;
    }
    heap->dirty = 0;
    return 1;
}

void* SgHeapAlloc(SgHeap* heap, uint32_t size)
{
    // The margin keeps the rounding and the added header below from overflowing 32 bits.
    if (!heap || size > UINT32_MAX - 1024)
        return nullptr;
    // A request for 0 bytes still gets a block of 32, so it has a pointer of its own.
    const uint32_t need = static_cast<uint32_t>(RoundUp(size ? size : 1, 32));
    HeapBlock* b = nullptr;
    for (uint32_t i = 0; i < heap->entriesUsed; i++) {
        if (heap->entries[i].size >= need) {
            b = heap->entries[i].block;
            break;
        }
    }
    if (!b) {
        // With chunks of 4096, a request for 5000 bytes needs 5024 and gets a chunk of 5024 + 32 =
        // 5056 to itself.
        const uint32_t chunkSize = need + static_cast<uint32_t>(sizeof(HeapBlock)) > heap->blockSize
                                       ? need + static_cast<uint32_t>(sizeof(HeapBlock))
                                       : heap->blockSize;
        HeapChunk* chunk = ChunkCreate(chunkSize);
        if (!chunk)
            return nullptr;
        HeapChunk** tail = &heap->first;
        while (*tail)
            tail = &(*tail)->next;
        *tail = chunk;
        if (!ChunkFree(heap, chunk))
            return nullptr;
        b = chunk->storage;
    }
    RemoveEntry(heap, b);
    // Splits only if the rest has room for a header and at least 32 bytes. From 4064 bytes, a need
    // of 64 leaves a free block of 4064 - 64 - 32 = 3968; a block of 96 is handed out whole.
    if (b->size >= need + 2 * sizeof(HeapBlock)) {
        auto* rest = reinterpret_cast<HeapBlock*>(reinterpret_cast<uint8_t*>(b + 1) + need);
        rest->size = b->size - need - static_cast<uint32_t>(sizeof(HeapBlock));
        rest->prev = b;
        rest->next = b->next;
        if (b->next)
            b->next->prev = rest;
        b->next = rest;
        b->size = need;
        // RemoveEntry has just vacated a place in the array, so this does not have to grow it and
        // cannot fail.
        AddEntry(heap, rest);
    }
    heap->dirty = 1;
    return b + 1;
}

// The data must come from this heap and from after its last reset. Free neighbours are merged at
// once, so no two adjacent blocks are ever both listed as free.
void SgHeapFree(SgHeap* heap, void* data)
{
    if (!heap || !data)
        return;
    HeapBlock* b = static_cast<HeapBlock*>(data) - 1;
    // A listed block is already free, so freeing it again does nothing.
    if (b->freeIndex >= 0)
        return;
    HeapBlock* next = b->next;
    HeapBlock* prev = b->prev;
    // The next block is absorbed first, so that the previous one can then take both. Freeing 96
    // bytes between free blocks of 64 and 128 gives 96 + 32 + 128 = 256, and then 64 + 32 + 256 =
    // 352.
    if (next && next->freeIndex >= 0) {
        RemoveEntry(heap, next);
        b->size += static_cast<uint32_t>(sizeof(HeapBlock)) + next->size;
        b->next = next->next;
        if (b->next)
            b->next->prev = b;
    }
    if (prev && prev->freeIndex >= 0) {
        prev->size += static_cast<uint32_t>(sizeof(HeapBlock)) + b->size;
        prev->next = b->next;
        if (prev->next)
            prev->next->prev = prev;
        // The previous block keeps its entry and only the size copy is refreshed; the freed block,
        // now part of it, gets no entry.
        heap->entries[prev->freeIndex].size = prev->size;
        return;
    }
    AddEntry(heap, b);
}

// Right after a reset this equals the number of chunks.
uint32_t SgHeapFreeBlockCount(const SgHeap* heap) { return heap ? heap->entriesUsed : 0; }
