/*
 * Checks the render command ring from the writer's side: the test thread writes commands and
 * commits them, the render thread runs them, and Finish waits until they are done. Results live in
 * test locals or in g_log, so a test calls Finish before it reads them or lets them go out of
 * scope. The fixture starts a threaded queue with an activity query that tests can switch off. The
 * remaining tests cover ring size selection, the payload reader alone, and a queue without a
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Code/render/RenderQueue.h"
#include "Code/render/RqHandlers.h"
#include "OS/OsThread.h"
#include "testkit/Rng.h"

// The queue without a GL context: rqCopy and client-data commands need none, and a replaced handler checks payloads.
namespace {

// Filled in by CheckBlockHandler on the render thread and read by the test after Finish, which is
// why the fields need no atomics.
struct BlockLog {
    uint32_t expectedSequence = 0;
    uint32_t received = 0;
    uint32_t corrupt = 0;
    uint32_t rewindsSeen = 0;
    // Compared by address alone; the bytes behind it may already have been overwritten.
    const uint8_t* lastBlock = nullptr;
};
BlockLog g_log;

// Sequence 10 at byte 4 gives 310 + 28 + 3 = 341, stored as 85. Consecutive sequences differ by 31
// at the same offset, so leftovers of the previous block show up.
uint8_t PatternByte(uint32_t sequence, uint32_t i) { return static_cast<uint8_t>(sequence * 31 + i * 7 + 3); }

// Stands in for rqVertexBufferCPU: same payload layout (u32 size, block), but checks the block's bytes and order.
void CheckBlockHandler(RqReader& r)
{
    // Size and block are taken in the order AppendBlock writes them, and in full even for a bad
    // block, so that the reader ends at the next command.
    uint32_t size = r.U32();
    const uint8_t* block = r.Block(size);
    if (reinterpret_cast<uintptr_t>(block) % 8 != 0)
        g_log.corrupt++;
    // Blocks move upwards through the ring, so a lower address than the last one means the writer
    // went back to the start.
    if (g_log.lastBlock && block < g_log.lastBlock)
        g_log.rewindsSeen++;
    g_log.lastBlock = block;
    uint32_t sequence = 0;
    if (size >= 4) {
        std::memcpy(&sequence, block, 4);
        for (uint32_t i = 4; i < size; i++)
            if (block[i] != PatternByte(sequence, i)) {
                g_log.corrupt++;
                break;
            }
        if (sequence != g_log.expectedSequence)
            g_log.corrupt++;
    }
    // Continues from the number received, so one lost block is counted once and not again for each
    // later block.
    g_log.expectedSequence = sequence + 1;
    g_log.received++;
}

// Atomic because the test thread changes it while the queue may be querying it from the render
// thread.
std::atomic<uint8_t> g_active{1};
uint8_t TestActive() { return g_active.load(); }

class RenderQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = BlockLog();
        g_active = 1;
        // Installed before Start, so the render thread has the query from its first pass.
        RenderQueueSetActiveQuery(TestActive);
        ASSERT_TRUE(RenderQueue::Start());
        // A shortcut to the global queue. It dangles once Stop has run, so TearDown tests
        // gRenderQueue instead.
        q = gRenderQueue;
    }
    void TearDown() override
    {
        // A test may have left the queue inactive, and then the commands that Flush has to see
        // through would not run.
        g_active = 1;
        if (gRenderQueue) {
            RenderQueue::Flush(gRenderQueue);
            RenderQueue::Stop();
        }
        RenderQueueSetActiveQuery(nullptr);
    }

    void AppendBlock(uint32_t sequence, uint32_t size)
    {
        std::vector<uint8_t> data(size);
        if (size >= 4) {
            std::memcpy(data.data(), &sequence, 4);
            for (uint32_t i = 4; i < size; i++)
                data[i] = PatternByte(sequence, i);
        }
        // The 24 extra bytes cover the command id and the size word, 4 each, plus up to 7 bytes of
        // padding before and after the block: 22 at most. Space is reserved before Begin because a
        // command must not be split by a rewind. A failed assertion here leaves this helper, not
        // the calling test.
        ASSERT_TRUE(q->Reserve(size + 24));
        q->Begin(rqVertexBufferCPU);
        q->PutU32(size);
        q->PutBlock(data.data(), size);
        q->Commit();
    }

    RenderQueue* q = nullptr;
};

TEST_F(RenderQueueTest, StressWithRandomPayloadsRunsEveryCommandInOrderAcrossManyRewinds)
{
    // Replaced before the first block is committed, so the render thread never runs the real
    // handler on this test's data.
    q->handlers[rqVertexBufferCPU] = CheckBlockHandler;
    testkit::SeededRng rng(77);
    std::vector<uint32_t> copies(4000, 0);
    // The copy commands hold pointers, so sources and destinations must stay in place until Finish
    // returns.
    uint32_t copySource[4000];
    const uint32_t kCommands = 4000;
    for (uint32_t i = 0; i < kCommands; i++) {
        // Mostly small blocks with some large ones among them, so that rewinds happen at varying
        // offsets.
        uint32_t size = static_cast<uint32_t>(rng.Range(1, 4) == 1 ? rng.Range(4, 60000) : rng.Range(4, 300));
        AppendBlock(i, size);
        copySource[i] = i * 3 + 1;
        RqAppendCopy(&copies[i], &copySource[i], 4);
    }
    RenderQueue::Finish(q);
    EXPECT_EQ(g_log.received, kCommands);
    EXPECT_EQ(g_log.corrupt, 0u);
    EXPECT_GT(g_log.rewindsSeen, 20u);
    for (uint32_t i = 0; i < kCommands; i++)
        ASSERT_EQ(copies[i], i * 3 + 1) << i;
}

TEST_F(RenderQueueTest, ProcessWithNothingCommittedRunsNothing)
{
    RenderQueue::Finish(q);
    // The render thread is idle: nothing is committed, so a pass of our own finds nothing either.
    EXPECT_EQ(q->readPtr.load(), q->commitPtr.load());
}

TEST_F(RenderQueueTest, UncommittedCommandNeverRunsUntilCommitted)
{
    uint32_t destination = 0, source = 0xABCD;
    // Written by hand, not with RqAppendCopy, to be able to pause between payload and Commit. The
    // handler expects destination, source, then byte count.
    q->Begin(rqCopy);
    q->PutPtr(&destination);
    q->PutPtr(&source);
    q->PutU32(4);
    OsSleepMicroseconds(3000);
    EXPECT_EQ(destination, 0u);
    EXPECT_EQ(q->readPtr.load(), q->commitPtr.load());
    q->Commit();
    RenderQueue::Finish(q);
    EXPECT_EQ(destination, 0xABCDu);
}

TEST_F(RenderQueueTest, NearlyFullRingRewindsOnceAndWriterContinuesAtTheStart)
{
    uint32_t sink = 0, source = 1;
    uint32_t rewinds = 0;
    size_t before = 0;
    while (rewinds == 0) {
        // Measured before each append, so after the loop it holds the free space that the
        // rewinding commit started from.
        before = q->FreeBytes();
        RqAppendCopy(&sink, &source, 4);
        if (q->commitPtr.load() == q->bufferBegin)
            rewinds++;
    }
    EXPECT_GE(before - 24, 0u);
    // A copy command takes 24 bytes. Starting with 1040 free leaves 1016, below the slack of 1024,
    // and rewinds; starting with 1048 leaves 1024 and does not.
    EXPECT_LT(before - 24, RenderQueue::kCommitSlack); // the commit that left < 1024 bytes rewound
    EXPECT_GE(before, RenderQueue::kCommitSlack);
    EXPECT_EQ(q->writePtr, q->bufferBegin);
    // The reader is back at the start without a Finish, so the rewinding commit itself waited for
    // the ring to drain.
    EXPECT_EQ(q->readPtr.load(), q->bufferBegin);
    RqAppendCopy(&sink, &source, 4);
    EXPECT_EQ(q->commitPtr.load(), q->bufferBegin + 24);
    RenderQueue::Finish(q);   // the copies read this frame's locals
}

TEST_F(RenderQueueTest, ReserveRewindsBeforeTheCommandOnlyWhenTheDataDoesNotFit)
{
    uint32_t sink = 0, source = 1;
    RqAppendCopy(&sink, &source, 4);
    uint8_t* commit = q->commitPtr.load();
    // The two requests sit on either side of the limit: leaving 7 bytes over still fits, leaving 6
    // rewinds. The first moves nothing, so FreeBytes is the same for both.
    EXPECT_TRUE(q->Reserve(q->FreeBytes() - 7));
    EXPECT_EQ(q->commitPtr.load(), commit);
    EXPECT_TRUE(q->Reserve(q->FreeBytes() - 6));
    EXPECT_EQ(q->commitPtr.load(), q->bufferBegin);
    // Larger than the whole ring: refused, nothing written, the caller sends it by reference.
    EXPECT_FALSE(q->Reserve(q->Capacity()));
    EXPECT_EQ(q->commitPtr.load(), q->bufferBegin);
    EXPECT_EQ(q->writePtr, q->bufferBegin);
}

TEST_F(RenderQueueTest, ClientDataSetBeforeARewindIsCopiedOutOfTheRing)
{
    uint8_t vertices[100], indices[12];
    for (int i = 0; i < 100; i++)
        vertices[i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 12; i++)
        indices[i] = static_cast<uint8_t>(200 + i);
    q->Begin(rqIndexBufferCPU);
    q->PutU32(12);
    q->PutBlock(indices, 12);
    q->Commit();
    q->Begin(rqVertexBufferCPU);
    q->PutU32(100);
    q->PutBlock(vertices, 100);
    q->Commit();
    RenderQueue::Flush(q);
    // Overwrite the ring's start with other commands; the client data must live elsewhere now.
    uint32_t sink[64], source[64] = {};
    // 64 copies of 24 bytes write 1536 bytes, well past the 136 that the two client-data commands
    // took up at the start of the ring.
    for (int i = 0; i < 64; i++)
        RqAppendCopy(&sink[i], &source[i], 4);
    RenderQueue::Finish(q);
    const uint8_t* v = RqClientVertexData();
    const uint8_t* ix = RqClientIndexData();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(ix, nullptr);
    EXPECT_TRUE(v < q->bufferBegin || v >= q->bufferEnd);
    EXPECT_TRUE(ix < q->bufferBegin || ix >= q->bufferEnd);
    EXPECT_EQ(RqClientVertexSize(), 100u);
    EXPECT_EQ(std::memcmp(v, vertices, 100), 0);
    EXPECT_EQ(std::memcmp(ix, indices, 12), 0);
}

TEST_F(RenderQueueTest, FinishReturnsOnlyAfterEveryCommittedCommand)
{
    std::vector<uint32_t> out(2000, 0);
    std::vector<uint32_t> in(2000);
    for (uint32_t i = 0; i < 2000; i++) {
        // No value below 2000 gives zero here, so a copy that was skipped cannot pass for one that
        // ran.
        in[i] = i ^ 0x5A5A;
        RqAppendCopy(&out[i], &in[i], 4);
    }
    RenderQueue::Finish(q);
    EXPECT_EQ(out, in);
}

TEST_F(RenderQueueTest, NothingRunsWhileInactiveAndFinishCompletesOnceActive)
{
    g_active = 0;
    // Gives the render thread time to see the flag before a command is committed.
    OsSleepMicroseconds(1000);
    uint32_t destination = 0, source = 42;
    RqAppendCopy(&destination, &source, 4);
    OsSleepMicroseconds(3000);
    EXPECT_EQ(destination, 0u);

    // Finish blocks while the queue is inactive, so a second thread calls it and this one stays
    // free to raise the flag. The test leaves the queue alone until that thread is joined, and the
    // join also keeps waiter alive long enough.
    struct Waiter {
        RenderQueue* q;
        std::atomic<int> done{0};
    } waiter{q};
    OsThread* t = OsThreadCreate(
        [](void* p) {
            auto* w = static_cast<Waiter*>(p);
            RenderQueue::Finish(w->q);
            w->done = 1;
        },
        &waiter, 0, "finisher", 0, 1);
    ASSERT_NE(t, nullptr);
    OsSleepMicroseconds(3000);
    EXPECT_EQ(waiter.done.load(), 0);
    g_active = 1;
    OsThreadJoin(t);
    OsThreadDestroy(t);
    EXPECT_EQ(waiter.done.load(), 1);
    EXPECT_EQ(destination, 42u);
}

TEST_F(RenderQueueTest, StopReturnsWhileTheApplicationIsInactive)
{
    g_active = 0;
    OsSleepMicroseconds(1000);
    RenderQueue::Stop();
    // The null pointer also tells TearDown that there is nothing left to flush or stop.
    EXPECT_EQ(gRenderQueue, nullptr);
}

TEST_F(RenderQueueTest, FreeReleasesOnTheRenderThreadAfterEarlierCommands)
{
    uint32_t* block = static_cast<uint32_t*>(std::malloc(16));
    block[0] = 9;
    uint32_t copy = 0;
    RqAppendCopy(&copy, block, 4);
    // From here on the block belongs to the queue; the test must neither read nor free it.
    RqAppendFree(block);
    RenderQueue::Finish(q);
    EXPECT_EQ(copy, 9u); // ASan reports a use after free if the order were wrong
}

TEST(RenderQueueSize, SmallDevicesGetTheSmallRing)
{
    struct Case {
        int32_t tier, model;
        bool small;
    };
    // Neither number decides alone: 26 is small with tiers 1 and 2 but not with 0, 3 or 18, and
    // tier 18 is small with 9 but not with 8 or 26.
    const Case cases[] = {{1, 26, true}, {2, 26, true}, {0, 26, false}, {3, 26, false},
                          {18, 9, true}, {18, 8, false}, {18, 26, false}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderQueueIsSmallDeviceFor(c.tier, c.model), c.small) << c.tier << " " << c.model;
}

TEST(RenderQueueReader, ReadsPointersAtFourByteAlignmentAndBlocksAtEight)
{
    // Aligned to 8 so that offsets in the buffer match address alignment. The id fills bytes 0 to
    // 3, the pointer 4 to 11, and the block skips to 16. Its 3 bytes end at 19, and the reader
    // moves on to 24.
    alignas(8) uint8_t buffer[64] = {};
    void* pointer = buffer + 7;
    uint32_t id = 3;
    std::memcpy(buffer, &id, 4);
    std::memcpy(buffer + 4, &pointer, 8);
    buffer[16] = 0xEE;
    RqReader r{buffer};
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.Ptr(), pointer);
    const uint8_t* block = r.Block(3);
    EXPECT_EQ(block, buffer + 16);
    EXPECT_EQ(*block, 0xEE);
    EXPECT_EQ(r.p, buffer + 24);
}

} // namespace

// Unthreaded, the writer runs every command at its commit; a rewind still copies client data out of the ring.
TEST(RenderQueueUnthreaded, CommandsRunAtCommitAndARewindKeepsClientData)
{
    // No fixture here, so this test has to stop the queue itself.
    ASSERT_TRUE(RenderQueue::Start(false));
    RenderQueue* q = gRenderQueue;
    EXPECT_EQ(q->threaded, 0);
    uint32_t destination = 0, source = 0x1234;
    q->Begin(rqCopy);
    q->PutPtr(&destination);
    q->PutPtr(&source);
    q->PutU32(4);
    // Even without a thread, writing the payload runs nothing; Commit does.
    EXPECT_EQ(destination, 0u);
    q->Commit();
    EXPECT_EQ(destination, 0x1234u);
    EXPECT_EQ(q->readPtr.load(), q->commitPtr.load());

    uint8_t vertices[40];
    for (int i = 0; i < 40; i++)
        vertices[i] = static_cast<uint8_t>(3 * i + 1);
    q->Begin(rqVertexBufferCPU);
    q->PutU32(40);
    q->PutBlock(vertices, 40);
    q->Commit();
    // Fill the ring to its commit slack: the commit that crosses it rewinds at once.
    std::vector<uint32_t> out(60000, 0), in(60000, 7);
    size_t copies = 0;
    // The size check keeps the index in range: should 60000 copies not fill the ring, the
    // expectation after the loop fails instead.
    while (q->commitPtr.load() != q->bufferBegin && copies < out.size()) {
        RqAppendCopy(&out[copies], &in[copies], 4);
        copies++;
    }
    EXPECT_EQ(q->commitPtr.load(), q->bufferBegin);
    EXPECT_EQ(q->writePtr, q->bufferBegin);
    // Compares just the copies made; beyond them out is still 0 while in is 7. No Finish is needed
    // first, as each copy ran at its commit.
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(copies)),
              std::vector<uint32_t>(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(copies)));
    const uint8_t* v = RqClientVertexData();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v < q->bufferBegin || v >= q->bufferEnd);
    EXPECT_EQ(std::memcmp(v, vertices, 40), 0);
    // With no render thread to wait for, both calls must still return.
    RenderQueue::Finish(q);
    RenderQueue::Flush(q);
    RenderQueue::Stop();
    EXPECT_EQ(gRenderQueue, nullptr);
}
