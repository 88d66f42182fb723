/*
 * Checks building, compiling and running of node pipelines, and the heap and default render state
 * that go with them. A pipeline is edited while locked, and unlocking compiles it: nodes are put
 * in execution order, initialised and given packet slots. The fixture creates a locked pipeline
 * for each test, and Def builds the node definitions to add. Execution is observed through a
 * shared list of node names, which the default node body fills before it forwards to its outputs.
 * Failed compiles leave the pipeline locked and editable, which lets one test try several faults
 * in turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/scene/SgPipeline.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

std::vector<std::string> g_ran;

// Records the node first and forwards second, so the names appear in the order the nodes are
// entered. A failure further down is passed back up as 0. Forwarding to an unconnected output
// counts as success, which lets the last node of a chain use this body too.
int32_t Body(SgPipelineNode* self, const SgPipelineNodeParam* params)
{
    g_ran.push_back(self->definition->name);
    for (uint32_t o = 0; o < self->numOutputs; o++) {
        if (!SgPipelineNodeForward(self, o, params))
            return 0;
    }
    return 1;
}

int32_t FailingBody(SgPipelineNode*, const SgPipelineNodeParam*) { return 0; }

const SgClusterDefinition kPositions = {"positions", 12, 0};
const SgClusterDefinition kIndices = {"indices", 2, 0};

// A node definition built in a test: name, clusters of interest with their requirements, outputs with dispositions.
struct Def {
    SgNodeDefinition def = {};
    std::vector<SgClusterRef> clusters;
    std::vector<int32_t> requirements;
    std::vector<std::vector<int32_t>> dispositions;
    std::vector<SgNodeOutput> outputs;

    Def(const char* name, std::vector<const SgClusterDefinition*> interest, std::vector<int32_t> req,
        std::vector<std::vector<int32_t>> outs, int32_t allOthers = SG_CLUSTER_PASS)
        : requirements(std::move(req)), dispositions(std::move(outs))
    {
        for (const SgClusterDefinition* c : interest)
            clusters.push_back({c, 0});
        // Each entry of outs makes one output, and {{}} means one output without dispositions of
        // its own, leaving allOthers to apply. The pointers stay valid because dispositions is
        // complete before this loop and isn't changed later.
        for (auto& d : dispositions)
            outputs.push_back({"out", d.empty() ? nullptr : d.data(), allOthers});
        def.name = name;
        def.methods.body = Body;
        def.numClustersOfInterest = static_cast<uint32_t>(clusters.size());
        def.clustersOfInterest = clusters.data();
        def.inputRequirements = requirements.data();
        def.numOutputs = static_cast<uint32_t>(outputs.size());
        def.outputs = outputs.data();
    }
    // Lets tests write &a in the variadic add call and pass the plain definition. Without it the
    // call would receive a Def pointer, and no type check would catch that.
    SgNodeDefinition* operator&() { return &def; }
};

class SgPipelineTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        g_ran.clear();
        pipe = SgPipelineCreate();
        ASSERT_NE(pipe, nullptr);
        // Nodes can be added only while locked, so tests start in that state and call unlock to
        // compile.
        ASSERT_EQ(SgPipelineLock(pipe), pipe);
    }
    void TearDown() override
    {
        // One test destroys the pipeline itself and leaves null here, so this call has to accept
        // null.
        SgPipelineDestroy(pipe);
        SceneTest::TearDown();
    }
    SgPipeline* pipe = nullptr;
};

TEST_F(SgPipelineTest, SingleNodeWithUnconnectedOutputCompilesAndRuns)
{
    Def a("a", {}, {}, {{}});
    // Any value but 0 would do here, as it shows that the call really writes the index of the
    // first added node.
    uint32_t first = 99;
    // The trailing null ends the variadic node list. Nodes named in one call are linked in a
    // chain, each to the next through its first output.
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, &first, &a, nullptr), pipe);
    EXPECT_EQ(first, 0u);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(pipe->locked, 0);
    EXPECT_EQ(pipe->entryPoint, 0u);
    EXPECT_EQ(a.def.useCount, 1);
    EXPECT_EQ(SgPipelineExecute(pipe, nullptr, 1), pipe);
    EXPECT_EQ(g_ran, std::vector<std::string>{"a"});
    // Locking undoes the node initialisation; unlocking compiles again.
    ASSERT_EQ(SgPipelineLock(pipe), pipe);
    EXPECT_EQ(a.def.useCount, 0);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(a.def.useCount, 1);
}

TEST_F(SgPipelineTest, ChainRunsInExecutionOrderAfterReordering)
{
    Def a("a", {}, {}, {{}}), b("b", {}, {}, {{}}), c("c", {}, {}, {{}});
    // Added as c, a, b with a as entry: a -> b -> c.
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &c, nullptr), pipe);
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, nullptr), pipe);
    ASSERT_EQ(SgPipelineNodeConnect(pipe, 2, 0, 0), pipe);
    pipe->entryPoint = 1;
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    ASSERT_EQ(pipe->numNodes, 3u);
    EXPECT_STREQ(pipe->nodes[0].definition->name, "a");
    EXPECT_STREQ(pipe->nodes[1].definition->name, "b");
    // Outputs hold node indices, so they must be renumbered when nodes move: b was at index 2 and
    // c at 0 before the compile.
    EXPECT_EQ(pipe->nodes[0].outputs[0], 1u);
    EXPECT_EQ(pipe->nodes[1].outputs[0], 2u);
    EXPECT_EQ(SgPipelineExecute(pipe, nullptr, 1), pipe);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a", "b", "c"}));
    // For b at index 1 the count comes back as 2, and a failed search sets it to -1.
    int32_t count = 0;
    EXPECT_EQ(SgPipelineFindNodeByName(pipe, "b", nullptr, &count), &pipe->nodes[1]);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SgPipelineFindNodeByName(pipe, "zz", nullptr, &count), nullptr);
    EXPECT_EQ(count, -1);
}

TEST_F(SgPipelineTest, FailedAddLeavesPipelineUnchanged)
{
    Def a("a", {}, {}, {{}}), dead("dead", {}, {}, {}), b("b", {}, {}, {{}});
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), pipe);
    // A node without outputs can't be linked to the one after it. The whole call is undone,
    // including the first node it had already been given.
    EXPECT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &dead, &b, nullptr), nullptr);
    EXPECT_EQ(pipe->numNodes, 1u);
    EXPECT_EQ(pipe->nodes[0].outputs[0], SG_PIPELINE_UNCONNECTED);
    EXPECT_EQ(SgPipelineLockAddNodes(pipe, nullptr, nullptr), nullptr);
}

TEST_F(SgPipelineTest, NodeDestroyRenumbersOutputs)
{
    Def a("a", {}, {}, {{}}), b("b", {}, {}, {{}}), c("c", {}, {}, {{}});
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, &c, nullptr), pipe);
    // The chain is a, b, c. Removing b leaves a with nothing to feed, and c moves down from index
    // 2 to 1.
    ASSERT_EQ(SgPipelineNodeDestroy(&pipe->nodes[1], pipe), pipe);
    ASSERT_EQ(pipe->numNodes, 2u);
    EXPECT_EQ(pipe->nodes[0].outputs[0], SG_PIPELINE_UNCONNECTED);
    EXPECT_STREQ(pipe->nodes[1].definition->name, "c");
}

struct FailCase {
    const char* name;
    int32_t code;
};

// Apart from the first, the cases share the fixture's pipeline. Each one clears its nodes and
// resets the entry point if it changed it, so the next starts empty.
TEST_F(SgPipelineTest, CompileFailureCodes)
{
    // not locked
    {
        // A new pipeline isn't locked, so both unlocking and adding must fail on it.
        SgPipeline* p = SgPipelineCreate();
        EXPECT_EQ(SgPipelineUnlock(p), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_NOT_LOCKED}));
        Def a("a", {}, {}, {{}});
        EXPECT_EQ(SgPipelineLockAddNodes(p, nullptr, &a, nullptr), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_NOT_LOCKED}));
        SgPipelineDestroy(p);
        EXPECT_EQ(SgPipelineUnlock(nullptr), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
    }
    // B feeds the entry A; B is not reachable
    {
        Def a("a", {}, {}, {{}}), b("b", {}, {}, {{}});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &b, &a, nullptr), pipe);
        pipe->entryPoint = 1;
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        const SgError e = TakeError();
        EXPECT_TRUE(e == (SgError{0, SG_ERR_PIPELINE_ENTRY}) || e == (SgError{0, SG_ERR_PIPELINE_NODE_NO_INPUTS}) ||
                    e == (SgError{0, SG_ERR_PIPELINE_ORDER}));
        EXPECT_EQ(pipe->locked, 1);
        // The entry point goes back to 0 before the nodes are removed, so the next case doesn't
        // inherit it.
        pipe->entryPoint = 0;
        SgPipelineNodeDestroy(&pipe->nodes[1], pipe);
        SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
    }
    // entry with no definition index
    {
        Def a("a", {}, {}, {{}});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), pipe);
        // There is only one node, so index 5 points at nothing.
        pipe->entryPoint = 5;
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_ENTRY}));
        pipe->entryPoint = 0;
        SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
    }
    // a cycle behind the entry: a -> b -> c -> b
    {
        Def a("a", {}, {}, {{}}), b("b", {}, {}, {{}}), c("c", {}, {}, {{}});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, &c, nullptr), pipe);
        // Adding the three nodes together gives a to b to c, and this connects c back to b.
        SgPipelineNodeConnect(pipe, 2, 0, 1);
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_ORDER}));
        // Removing a node moves the later ones down, so taking index 0 until none are left clears
        // the pipeline.
        while (pipe->numNodes)
            SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
    }
    // a node invalidates a cluster its successor requires
    {
        // The node requires positions itself but marks them invalid on its output, so b can't get
        // them from anywhere.
        Def a("a", {&kPositions}, {SG_CLUSTER_REQUIRED}, {{SG_CLUSTER_INVALIDATE}});
        Def b("b", {&kPositions}, {SG_CLUSTER_REQUIRED}, {});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, nullptr), pipe);
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_INVALIDATES_REQUIRED}));
        while (pipe->numNodes)
            SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
    }
    // null and duplicate clusters of interest
    {
        Def a("a", {nullptr}, {SG_CLUSTER_REQUIRED}, {});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), pipe);
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_NULL_CLUSTER}));
        SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
        Def d("d", {&kPositions, &kPositions}, {SG_CLUSTER_REQUIRED, SG_CLUSTER_REQUIRED}, {});
        ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &d, nullptr), pipe);
        EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_DUPLICATE_CLUSTER}));
        SgPipelineNodeDestroy(&pipe->nodes[0], pipe);
    }
    // too many outputs, too many nodes
    {
        // 33 empty vectors give 33 outputs, which is refused when the node is added and not at
        // compile time.
        Def wide("wide", {}, {}, std::vector<std::vector<int32_t>>(33));
        EXPECT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &wide, nullptr), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_TOO_MANY_OUTPUTS}));
        Def a("a", {}, {}, {{}});
        // One definition may be used by many nodes. The pipeline is empty at this point, so these
        // 64 adds fill it and the next one must fail.
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), pipe);
        EXPECT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PIPELINE_TOO_MANY_NODES}));
    }
}

TEST_F(SgPipelineTest, ClustersNeverLiveTogetherShareSlotZero)
{
    // a makes positions for b; c makes indices for d.
    Def a("a", {&kPositions}, {SG_CLUSTER_DONT_WANT}, {{SG_CLUSTER_VALIDATE}});
    Def b("b", {&kPositions}, {SG_CLUSTER_REQUIRED}, {{SG_CLUSTER_INVALIDATE}});
    Def c("c", {&kIndices}, {SG_CLUSTER_DONT_WANT}, {{SG_CLUSTER_VALIDATE}});
    Def d("d", {&kIndices}, {SG_CLUSTER_REQUIRED}, {});
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, &c, &d, nullptr), pipe);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(pipe->packetNumSlots, 1u);
    EXPECT_EQ(pipe->nodes[1].inputToSlot[0], 0);
    EXPECT_EQ(pipe->nodes[3].inputToSlot[0], 0);
    // The same slot number stands for a different cluster at each node, so a slot must be read
    // through the references of the node that is running.
    EXPECT_EQ(pipe->nodes[1].slotClusterRefs[0], &kPositions);
    EXPECT_EQ(pipe->nodes[3].slotClusterRefs[0], &kIndices);
    EXPECT_EQ(SgPipelineExecute(pipe, nullptr, 1), pipe);
}

TEST_F(SgPipelineTest, ClustersLiveTogetherGetDistinctSlotsAndEntryTable)
{
    // a needs both (entry cluster table) and passes them on to b.
    Def a("a", {&kPositions, &kIndices}, {SG_CLUSTER_REQUIRED, SG_CLUSTER_OPTIONAL}, {{SG_CLUSTER_PASS, SG_CLUSTER_PASS}});
    Def b("b", {&kPositions, &kIndices}, {SG_CLUSTER_REQUIRED, SG_CLUSTER_REQUIRED}, {});
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, nullptr), pipe);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(pipe->packetNumSlots, 2u);
    EXPECT_NE(pipe->nodes[0].inputToSlot[0], pipe->nodes[0].inputToSlot[1]);
    // A cluster keeps its slot from one node to the next, so its data stays in place between them.
    EXPECT_EQ(pipe->nodes[0].inputToSlot[0], pipe->nodes[1].inputToSlot[0]);
    ASSERT_EQ(pipe->numEntryClusters, 2u);
    // The entry table is ordered by the address of the cluster definition. The comparison uses
    // integers because ordering pointers to unrelated objects isn't well defined.
    EXPECT_LT(reinterpret_cast<uintptr_t>(pipe->entryClusters[0].cluster),
              reinterpret_cast<uintptr_t>(pipe->entryClusters[1].cluster));
    EXPECT_EQ(pipe->nodes[1].slotFlags[0], SG_SLOT_PRESENT | SG_SLOT_REQUIRED);
}

int32_t s_inits = 0;
// The comma makes the function return 1 for success whatever the counter holds. The matching term
// callback counts down, so the counter shows how many initialisations are still open.
int32_t CountingInit(SgNodeDefinition*) { return ++s_inits, 1; }
int32_t CountingTerm(SgNodeDefinition*) { return --s_inits, 1; }
int32_t RefusingConfig(SgPipelineNode*, SgPipeline*) { return 0; }

TEST_F(SgPipelineTest, FailedNodeConfigUndoesInitialisationAndStaysLocked)
{
    Def a("a", {}, {}, {{}}), b("b", {}, {}, {});
    a.def.methods.nodeInit = CountingInit;
    a.def.methods.nodeTerm = CountingTerm;
    b.def.methods.pipelineNodeConfig = RefusingConfig;
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, &b, nullptr), pipe);
    // Node a is initialised before b refuses its configuration. The failed compile must therefore
    // terminate a again, bringing the counter and the use count back to 0.
    EXPECT_EQ(SgPipelineUnlock(pipe), nullptr);
    EXPECT_EQ(pipe->locked, 1);
    EXPECT_EQ(s_inits, 0);
    EXPECT_EQ(a.def.useCount, 0);
    // still editable
    EXPECT_EQ(SgPipelineNodeDestroy(&pipe->nodes[1], pipe), pipe);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(s_inits, 1);
    SgPipelineDestroy(pipe);
    // The pipeline is already destroyed, and clearing the pointer stops TearDown from destroying
    // it again.
    pipe = nullptr;
    EXPECT_EQ(s_inits, 0);
}

// Fills slot 0 and leaves the data there, so that releasing it falls to the pipeline after
// execution. A missing slot or a failed allocation is reported as 0.
int32_t AllocBody(SgPipelineNode* self, const SgPipelineNodeParam*)
{
    SgPacketSlot* slot = SgPipelineNodeGetSlot(self, 0);
    return slot && SgPacketSlotAlloc(slot, 10, 12) ? 1 : 0;
}

TEST_F(SgPipelineTest, ExecuteReleasesPacketDataAndReportsBodyFailure)
{
    Def a("a", {&kPositions}, {SG_CLUSTER_REQUIRED}, {});
    a.def.methods.body = AllocBody;
    ASSERT_EQ(SgPipelineLockAddNodes(pipe, nullptr, &a, nullptr), pipe);
    ASSERT_EQ(SgPipelineUnlock(pipe), pipe);
    EXPECT_EQ(SgPipelineExecute(pipe, nullptr, 1), pipe);
    EXPECT_EQ(pipe->packetState, 1);
    EXPECT_EQ(pipe->packet->slots[0].flags, 0u);
    EXPECT_EQ(SgHeapFreeBlockCount(SgPipelineGetHeap()), 1u);

    // A separate pipeline is used here because the fixture's one is already compiled with a
    // different node.
    SgPipeline* failing = SgPipelineCreate();
    Def f("f", {}, {}, {});
    f.def.methods.body = FailingBody;
    SgPipelineLock(failing);
    SgPipelineLockAddNodes(failing, nullptr, &f, nullptr);
    ASSERT_EQ(SgPipelineUnlock(failing), failing);
    EXPECT_EQ(SgPipelineExecute(failing, nullptr, 0), nullptr);
    SgPipelineDestroy(failing);
}

TEST_F(SgPipelineTest, HeapMergesAdjacentFreeBlocks)
{
    SgHeap* heap = SgHeapCreate(100);
    ASSERT_NE(heap, nullptr);
    void* a = SgHeapAlloc(heap, 40);
    void* b = SgHeapAlloc(heap, 40);
    void* c = SgHeapAlloc(heap, 40);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    // With a and c free, b still separates two free areas. Freeing b joins it to both sides, and a
    // single area remains.
    SgHeapFree(heap, a);
    SgHeapFree(heap, c);
    EXPECT_EQ(SgHeapFreeBlockCount(heap), 2u);
    SgHeapFree(heap, b);
    EXPECT_EQ(SgHeapFreeBlockCount(heap), 1u);
    // Larger than a block: a chained block; a reset gives one free block per block.
    void* big = SgHeapAlloc(heap, 5000);
    ASSERT_NE(big, nullptr);
    SgHeapReset(heap);
    EXPECT_EQ(SgHeapFreeBlockCount(heap), 2u);
    SgHeapDestroy(heap);
}

TEST_F(SgPipelineTest, DefaultRenderStateVector)
{
    // Zeroed first, so the non-zero values checked below can only have come from the call.
    SgRenderStateVector v = {};
    ASSERT_EQ(SgRenderStateVectorGetDefault(&v), &v);
    EXPECT_EQ(v.flags, 7u);
    EXPECT_EQ(v.shadeMode, 2);
    EXPECT_EQ(v.srcBlend, 5);
    EXPECT_EQ(v.destBlend, 6);
    EXPECT_EQ(v.filterMode, 2);
    EXPECT_EQ(v.borderColour[3], 255);
    EXPECT_EQ(SgRenderStateVectorGetDefault(nullptr), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
}

} // namespace
