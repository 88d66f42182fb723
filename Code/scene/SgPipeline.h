#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

struct SgRaster;

// Object pipelines: small graphs of processing nodes through which atomics, world sectors and immediate-mode batches
// are drawn. Nodes are added while a pipeline is locked; unlocking compiles it (execution order, cluster checks and
// packet slots); executing hands the object to the first node, which passes packets on to the nodes it connects to.

struct SgPipeline;
struct SgPipelineNode;
struct SgNodeDefinition;
struct SgHeap;

// A kind of packet data (positions, normals, indices, ...). Only its identity matters to the compile.
struct SgClusterDefinition {
    const char* name;
    uint32_t defaultStride;
    uint32_t defaultAttributes;
};

struct SgClusterRef {
    const SgClusterDefinition* cluster;
    uint32_t flags;
};

// Input requirements of a cluster of interest.
enum : int32_t { SG_CLUSTER_DONT_WANT = 0, SG_CLUSTER_REQUIRED = 1, SG_CLUSTER_OPTIONAL = 2 };
// Output dispositions.
enum : int32_t { SG_CLUSTER_PASS = 0, SG_CLUSTER_VALIDATE = 1, SG_CLUSTER_INVALIDATE = 2 };

struct SgNodeOutput {
    const char* name;
    const int32_t* dispositions;   // one per cluster of interest
    int32_t allOthers;
};

// What a node body receives: the object being drawn and the heap for packet data.
struct SgPipelineNodeParam {
    void* data;
    SgHeap* heap;
};

using SgNodeBodyFn = int32_t (*)(SgPipelineNode* self, const SgPipelineNodeParam* params);
using SgNodeInitFn = int32_t (*)(SgNodeDefinition* definition);
using SgNodeTermFn = int32_t (*)(SgNodeDefinition* definition);
using SgPipelineNodeInitFn = int32_t (*)(SgPipelineNode* node);
using SgPipelineNodeTermFn = int32_t (*)(SgPipelineNode* node);
using SgPipelineNodeConfigFn = int32_t (*)(SgPipelineNode* node, SgPipeline* pipeline);
using SgNodeConfigMessageFn = uint32_t (*)(SgPipelineNode* node, uint32_t message, uint32_t intData, void* data);

struct SgNodeMethods {
    SgNodeBodyFn body;
    SgNodeInitFn nodeInit;
    SgNodeTermFn nodeTerm;
    SgPipelineNodeInitFn pipelineNodeInit;
    SgPipelineNodeTermFn pipelineNodeTerm;
    SgPipelineNodeConfigFn pipelineNodeConfig;
    SgNodeConfigMessageFn configMessage;
};

struct SgNodeDefinition {
    const char* name;
    SgNodeMethods methods;
    uint32_t numClustersOfInterest;        // at most 32
    const SgClusterRef* clustersOfInterest;
    const int32_t* inputRequirements;      // one per cluster of interest
    uint32_t numOutputs;                   // at most 32
    const SgNodeOutput* outputs;
    uint32_t privateDataSize;
    int32_t editable;                      // a copy freed (SgFree) when its last node goes
    int32_t useCount;
};

constexpr uint32_t SG_PIPELINE_UNCONNECTED = 0xFFFFFFFFu;
constexpr uint32_t SG_PIPELINE_MAX_CLUSTERS = 32;
constexpr uint32_t SG_PIPELINE_MAX_OUTPUTS = 32;

struct SgPipelineNodeSort {
    uint32_t inputs;
    uint32_t inputsPlaced;
};

struct SgPipelineNode {
    SgNodeDefinition* definition;
    uint32_t numOutputs;
    uint32_t* outputs;
    const SgClusterDefinition** slotClusterRefs;   // per cluster slot: the cluster living there at this node
    uint32_t* slotFlags;                           // slot count + 1; [0] is the AND of the others
    void* privateData;
    int32_t* inputToSlot;                          // per cluster of interest, -1 = none
    SgPipelineNodeSort* sortRecord;
    void* initData;
    uint32_t initDataSize;
};

// Slot flags of a node.
enum : uint32_t { SG_SLOT_PRESENT = 0x1, SG_SLOT_REQUIRED = 0x2 };

// One cluster slot of a packet.
struct SgPacketSlot {
    uint32_t flags;          // SG_PACKET_SLOT_*
    void* data;
    uint32_t stride;
    uint32_t numElements;
    uint32_t numAlloced;
    uint32_t attributes;
};
enum : uint32_t { SG_PACKET_SLOT_IN_USE = 0x1, SG_PACKET_SLOT_EXTERNAL = 0x2 };

struct SgPacket {
    uint16_t flags;
    uint16_t numSlots;
    SgPipeline* pipeline;
    SgPacketSlot slots[1];   // numSlots of them
};

struct SgEntryCluster {
    const SgClusterDefinition* cluster;
    int32_t requirement;
    uint32_t slot;
};

struct SgPipeline {
    int32_t locked;
    uint32_t numNodes;
    SgPipelineNode* nodes;
    uint32_t packetNumSlots;
    int32_t packetState;
    SgPacket* packet;
    uint32_t numEntryClusters;
    SgEntryCluster* entryClusters;
    void* superBlock;
    uint32_t superBlockSize;
    uint32_t entryPoint;
    uint32_t pluginId;
    uint32_t pluginData;
};

// Render-state vector a pipeline starts from.
struct SgRenderStateVector {
    uint32_t flags;
    int32_t shadeMode;
    int32_t srcBlend;
    int32_t destBlend;
    SgRaster* textureRaster;
    int32_t addressModeU;
    int32_t addressModeV;
    int32_t filterMode;
    uint8_t borderColour[4];
    int32_t fogType;
    uint8_t fogColour[4];
};

// Error codes of the pipeline module (plug-in 0).
enum : int32_t {
    SG_ERR_PIPELINE_ORDER = 28,
    SG_ERR_PIPELINE_INVALIDATES_REQUIRED = 29,
    SG_ERR_PIPELINE_DUPLICATE_CLUSTER = 30,
    SG_ERR_PIPELINE_NULL_CLUSTER = 31,
    SG_ERR_PIPELINE_SCRATCH = 32,
    SG_ERR_PIPELINE_NODE_NO_INPUTS = 34,
    SG_ERR_PIPELINE_ENTRY = 36,
    SG_ERR_PIPELINE_TOO_MANY_CLUSTERS = 40,
    SG_ERR_PIPELINE_TOO_MANY_OUTPUTS = 41,
    SG_ERR_PIPELINE_TOO_MANY_NODES = 42,
    SG_ERR_PIPELINE_NOT_LOCKED = 52,
    SG_ERR_NOT_STARTED = static_cast<int32_t>(0x80000018),
};

// Engine plug-in 0x409.
int32_t SgPipelineModuleAttach();

SgPipeline* SgPipelineCreate();
int32_t SgPipelineDestroy(SgPipeline* pipeline);
SgPipeline* SgPipelineLock(SgPipeline* pipeline);
// Definitions follow firstIndexOut, ending with null.
SgPipeline* SgPipelineLockAddNodes(SgPipeline* pipeline, uint32_t* firstIndexOut, ...);
SgPipelineNode* SgPipelineFindNodeByName(SgPipeline* pipeline, const char* name, SgPipelineNode* after,
                                         int32_t* countOut);
SgPipeline* SgPipelineNodeDestroy(SgPipelineNode* node, SgPipeline* pipeline);
// Connects output `output` of node `from` to node `to` (SG_PIPELINE_UNCONNECTED disconnects); locked pipelines only.
SgPipeline* SgPipelineNodeConnect(SgPipeline* pipeline, uint32_t from, uint32_t output, uint32_t to);
SgPipeline* SgPipelineUnlock(SgPipeline* pipeline);
SgPipeline* SgPipelineExecute(SgPipeline* pipeline, void* data, int32_t resetHeap);

// Inside a node body: the packet slot of a cluster of interest (null when the cluster has no slot here), allocation of
// a slot's data from the heap (marks the packet for release), and handing the packet to the node an output reaches
// (1 when the output is unconnected).
SgPacketSlot* SgPipelineNodeGetSlot(SgPipelineNode* node, uint32_t clusterOfInterest);
void* SgPacketSlotAlloc(SgPacketSlot* slot, uint32_t numElements, uint32_t stride);
int32_t SgPipelineNodeForward(SgPipelineNode* node, uint32_t output, const SgPipelineNodeParam* params);
// The pipeline being executed (null outside execution).
SgPipeline* SgPipelineGetCurrent();

// Engine defaults: the atomic and world-sector pipelines installed by the device.
SgPipeline* SgPipelineGetDefaultAtomic();
SgPipeline* SgPipelineGetDefaultWorldSector();
void SgPipelineSetDefaultAtomic(SgPipeline* pipeline);
void SgPipelineSetDefaultWorldSector(SgPipeline* pipeline);

SgRenderStateVector* SgRenderStateVectorGetDefault(SgRenderStateVector* vector);

// The pipeline heap.
SgHeap* SgPipelineGetHeap();
SgHeap* SgHeapCreate(uint32_t size);
void SgHeapDestroy(SgHeap* heap);
int32_t SgHeapReset(SgHeap* heap);
void* SgHeapAlloc(SgHeap* heap, uint32_t size);
void SgHeapFree(SgHeap* heap, void* data);
// Free blocks of the heap (for tests and statistics).
uint32_t SgHeapFreeBlockCount(const SgHeap* heap);
