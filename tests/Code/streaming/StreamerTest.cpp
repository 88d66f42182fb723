/*
 * Exercises requests, holds, read batches, conversion and failure handling of CResourceStreamer,
 * one archive at a time. A request waits on a list until StartBatch moves neighbouring files to
 * one of two channels; once the read is done, the data goes to the converter and the resource
 * becomes loaded. Tests either start a batch by hand to look at the channel or call
 * LoadRequestedNow to run the whole path. Names are registered and the archive added before Init,
 * after which the counting converter's log shows what was converted, in which order and from which
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/LoadingScreen.h"
#include "StreamerFixture.h"

namespace {

using StreamerRequests = StreamerFixture;
using StreamerBatches = StreamerFixture;

int32_t ConversionsOfKind(const CountingConverter& conv, EResourceKind kind)
{
    int32_t n = 0;
    for (const auto& c : conv.conversions)
        n += c.kind == kind;
    return n;
}

// Takes one streamer through the states in order, so each block builds on what the earlier ones
// left on the lists.
TEST_F(StreamerRequests, RequestRulesByState)
{
    Model("tree", 100, 1, 4);
    Model("car", 400, kModelTypeVehicle);
    m_conv.animBlocks["ped"] = 4;
    testkit::ArchiveWriter w;
    w.AddPattern("tree.dff", 1, 1).AddPattern("car.dff", 1, 2).AddPattern("ped.ifp", 1, 3);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();

    // A texture dictionary is loaded at once, with nothing read.
    CResourceStreamer::RequestResource(kFirstTexDictId + 9, 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstTexDictId + 9).state, RESSTATE_LOADED);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);

    // A model with an animation block requests the block with the keep flag.
    CResourceStreamer::RequestResource(100, 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(100).state, RESSTATE_REQUESTED);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstAnimBlockId + 4).state, RESSTATE_REQUESTED);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstAnimBlockId + 4).flags, RESFLAG_KEEP);
    // The two are the model and its animation block, though the test asked for the model alone.
    EXPECT_EQ(CResourceStreamer::PendingCount(), 2);
    EXPECT_EQ(CResourceStreamer::FirstOnRequestList(), 100); // newest at the head

    // Priority given to a waiting request counts once.
    CResourceStreamer::RequestResource(100, RESFLAG_PRIORITY);
    CResourceStreamer::RequestResource(100, RESFLAG_PRIORITY);
    EXPECT_EQ(CResourceStreamer::PriorityCount(), 1);

    // Removing the model leaves the block.
    CResourceStreamer::RemoveResource(100);
    EXPECT_EQ(CResourceStreamer::GetRecord(100).state, RESSTATE_NOT_LOADED);
    // Removing a waiting priority request has to take it out of the count as well, which goes from
    // 1 to 0.
    EXPECT_EQ(CResourceStreamer::PriorityCount(), 0);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 1);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstAnimBlockId + 4).state, RESSTATE_REQUESTED);

    // A loaded vehicle model requested again leaves the loaded list; priority on a loaded resource is dropped.
    CResourceStreamer::RequestResource(400, 0);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(400).state, RESSTATE_LOADED);
    EXPECT_EQ(CResourceStreamer::LoadedVehicleModelCount(), 1);
    CResourceStreamer::RequestResource(400, RESFLAG_PRIORITY);
    EXPECT_EQ(CResourceStreamer::GetRecord(400).flags & RESFLAG_PRIORITY, 0);
    EXPECT_EQ(CResourceStreamer::PriorityCount(), 0);
    // The walk stops at a negative id, which an empty list gives, and at an id past the resource
    // range, which cannot be a resource.
    for (int32_t id = CResourceStreamer::FirstOnLoadedList(); id >= 0 && id < kResourceIdCount;
         id = CResourceStreamer::NextOnList(id))
        EXPECT_NE(id, 400);
    // A hold release puts it back.
    CResourceStreamer::ReleaseGameHold(400);
    EXPECT_EQ(CResourceStreamer::FirstOnLoadedList(), 400);
}

// A resource may carry two holds at once and becomes evictable when the last is gone. Model 100
// covers a loaded resource, and 101 covers one that is still waiting.
TEST_F(StreamerRequests, HoldReleaseRules)
{
    Model("tree", 100);
    Model("rock", 101);
    testkit::ArchiveWriter w;
    w.AddPattern("tree.dff", 1, 1).AddPattern("rock.dff", 1, 2);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();

    CResourceStreamer::RequestResource(100, RESFLAG_GAME_HOLD | RESFLAG_MISSION_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_EQ(CResourceStreamer::GetRecord(100).state, RESSTATE_LOADED);
    EXPECT_EQ(CResourceStreamer::FirstOnLoadedList(), -1); // held: never on the loaded list

    // The mission hold still holds: nothing else changes.
    CResourceStreamer::ReleaseGameHold(100);
    EXPECT_EQ(CResourceStreamer::FirstOnLoadedList(), -1);
    CResourceStreamer::ReleaseMissionHold(100);
    EXPECT_EQ(CResourceStreamer::FirstOnLoadedList(), 100);

    // Releasing the hold of a waiting request cancels it unless it carries the keep flag.
    CResourceStreamer::RequestResource(101, RESFLAG_GAME_HOLD);
    CResourceStreamer::ReleaseGameHold(101);
    EXPECT_EQ(CResourceStreamer::GetRecord(101).state, RESSTATE_NOT_LOADED);
    // The request is made anew because the release above cancelled the first one.
    CResourceStreamer::RequestResource(101, RESFLAG_GAME_HOLD | RESFLAG_KEEP);
    CResourceStreamer::ReleaseGameHold(101);
    EXPECT_EQ(CResourceStreamer::GetRecord(101).state, RESSTATE_REQUESTED);

    // Removing a loaded resource releases it by kind and gives its memory back.
    const uint64_t before = CResourceStreamer::MemoryInUse();
    // The model is one sector long, so exactly 2048 bytes come back.
    CResourceStreamer::RemoveResource(100);
    EXPECT_EQ(CResourceStreamer::MemoryInUse(), before - 2048);
    ASSERT_FALSE(m_conv.releases.empty());
    EXPECT_EQ(m_conv.releases.back().second, 100);
}

// The requests arrive as 12, 10, 11, but the batch follows the disc. File a takes sector 0, b
// sectors 1 and 2, and c sector 3, which gives the offsets 0, 1 and 3 and a length of 4.
TEST_F(StreamerBatches, AdjacentFilesAreReadInOneBatchAndConvertedFromTheirData)
{
    Model("a", 10);
    Model("b", 11);
    Model("c", 12);
    testkit::ArchiveWriter w;
    // The unclaimed last file only sizes the read buffer.
    w.AddPattern("a.dff", 1, 0x10).AddPattern("b.dff", 2, 0x20).AddPattern("c.dff", 1, 0x30).AddPattern("pad.txt", 16, 0);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();

    for (int32_t id : {12, 10, 11})
        CResourceStreamer::RequestResource(id, 0);
    CResourceStreamer::StartBatch(0);
    const CReadChannel& ch = CResourceStreamer::GetChannel(0);
    EXPECT_EQ(ch.state, 1);
    EXPECT_EQ(ch.ids[0], 10);
    EXPECT_EQ(ch.ids[1], 11);
    EXPECT_EQ(ch.ids[2], 12);
    EXPECT_EQ(ch.ids[3], -1);
    EXPECT_EQ(ch.offsets[1], 1);
    EXPECT_EQ(ch.offsets[2], 3);
    EXPECT_EQ(ch.sectors, 4u);
    // A request leaves the waiting list when its batch starts, before its data has arrived.
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);

    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_EQ(m_conv.conversions.size(), 3u);
    // Each file has its own fill byte, so a wrong offset into the shared buffer would show up
    // here.
    EXPECT_EQ(m_conv.conversions[0].firstByte, 0x10);
    EXPECT_EQ(m_conv.conversions[1].firstByte, 0x20);
    EXPECT_EQ(m_conv.conversions[1].size, 2u * 2048);
    EXPECT_EQ(m_conv.conversions[2].firstByte, 0x30);
    // The texture database name is the archive's file name without folder and extension.
    EXPECT_EQ(m_conv.conversions[0].texDb, "VRX3");
    EXPECT_EQ(CResourceStreamer::MemoryInUse(), 4u * 2048);
    EXPECT_EQ(CResourceStreamer::FirstOnLoadedList(), 12); // converted last, newest at the head
}

// Two peds, or two vehicles, may not share a batch, while one of each may. The split affects how
// files are read, not whether they load, so both models must end up loaded in all cases.
TEST_F(StreamerBatches, MixingRulesSplitBatches)
{
    struct Case {
        const char* what;
        int32_t typeA, typeB;
        uint32_t sectorsA;
        bool oneBatch;
    } cases[] = {
        {"two plain models", 1, 1, 1, true},
        {"two ped models", kModelTypePed, kModelTypePed, 1, false},
        {"two vehicle models", kModelTypeVehicle, kModelTypeVehicle, 1, false},
        {"a ped and a vehicle", kModelTypePed, kModelTypeVehicle, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop restarts the fixture by hand for each case. The converter is replaced by
        // assignment while no streamer uses it, and it keeps the address that SetUp passes on
        // again. The last case is torn down by the test framework.
        TearDown();
        m_conv = CountingConverter();
        SetUp();
        Model("a", 20, c.typeA);
        Model("b", 21, c.typeB);
        testkit::ArchiveWriter w;
        w.AddPattern("a.dff", c.sectorsA, 1).AddPattern("b.dff", 1, 2).AddPattern("pad.txt", 16, 0);
        AddArchive("TEXDB\\VRX3.IMG", w);
        CResourceStreamer::Init();
        CResourceStreamer::RequestResource(20, 0);
        CResourceStreamer::RequestResource(21, 0);
        CResourceStreamer::StartBatch(0);
        // Compares two truths: the second slot holds 21 exactly when the case expects one batch.
        EXPECT_EQ(CResourceStreamer::GetChannel(0).ids[1] == 21, c.oneBatch);
        CResourceStreamer::LoadRequestedNow(false);
        EXPECT_EQ(CResourceStreamer::GetRecord(20).state, RESSTATE_LOADED);
        EXPECT_EQ(CResourceStreamer::GetRecord(21).state, RESSTATE_LOADED);
    }
}

TEST_F(StreamerBatches, LargeNonModelFileShutsOutAVehicle)
{
    Model("car", 30, kModelTypeVehicle);
    testkit::ArchiveWriter w;
    w.AddPattern("big.col", 201, 1).AddPattern("car.dff", 1, 2);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    // big.col is the first collision file in the archive, so the converter's slot counter gives it
    // index 0.
    CResourceStreamer::RequestResource(kFirstCollisionId, 0);
    CResourceStreamer::RequestResource(30, 0);
    CResourceStreamer::StartBatch(0);
    EXPECT_EQ(CResourceStreamer::GetChannel(0).ids[0], kFirstCollisionId);
    EXPECT_EQ(CResourceStreamer::GetChannel(0).ids[1], -1);
    // The vehicle was only left out of that batch; a later one picks it up.
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(30).state, RESSTATE_LOADED);
}

TEST_F(StreamerBatches, NextRequestFollowsDiscOrderAndWrapsToTheLowest)
{
    Model("a", 40);
    Model("b", 41);
    Model("c", 42);
    testkit::ArchiveWriter w;
    // Unrelated files between them keep them in separate batches.
    w.AddPattern("a.dff", 1, 1).AddPattern("x.txt", 1, 0).AddPattern("b.dff", 1, 2).AddPattern("y.txt", 1, 0)
        .AddPattern("c.dff", 1, 3);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    for (int32_t id : {40, 41, 42})
        CResourceStreamer::RequestResource(id, 0);

    // Directory entries count from 0 with the text files included, so entry 2 is b.dff and entry 4
    // is c.dff. A file that starts exactly at the position still qualifies, while one sector
    // further on the choice moves to 42.
    EXPECT_EQ(CResourceStreamer::ChooseNextRequest(w.SectorOf(2), false), 41);
    EXPECT_EQ(CResourceStreamer::ChooseNextRequest(w.SectorOf(2) + 1, false), 42);
    // Nothing at or after the position: the lowest wins.
    EXPECT_EQ(CResourceStreamer::ChooseNextRequest(w.SectorOf(4) + 1, false), 40);
    // Priority-only considers only priority requests.
    CResourceStreamer::RequestResource(42, RESFLAG_PRIORITY);
    // From position 0 the nearest waiting file is 40, but it has no priority and is passed over.
    EXPECT_EQ(CResourceStreamer::ChooseNextRequest(0, true), 42);
}

// A file larger than half the buffer needs the space of both channels, so it is read on channel 0
// and only when channel 1 is idle.
TEST_F(StreamerBatches, BigFileIsReadOnChannelZeroIntoTheWholeBuffer)
{
    Model("big", 50);
    Model("small", 51);
    Model("after", 52);
    testkit::ArchiveWriter w;
    w.AddPattern("small.dff", 1, 9).AddPattern("big.dff", 3, 0x44).AddPattern("after.dff", 1, 0x52);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    // The largest file has 3 sectors; the buffer is rounded up to an even 4, so each channel has a
    // half of 2.
    ASSERT_EQ(CResourceStreamer::BufferHalfSectors(), 2u);

    CResourceStreamer::RequestResource(50, 0);
    CResourceStreamer::StartBatch(1); // never on channel 1
    EXPECT_EQ(CResourceStreamer::GetChannel(1).state, 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(50).state, RESSTATE_REQUESTED);

    // Channel 0 takes it only while channel 1 is idle.
    CResourceStreamer::RequestResource(51, 0);
    // Choosing from the start of the disc makes small.dff the next file, ahead of big.dff.
    CArchiveReader::SetLastReadEnd(0);
    CResourceStreamer::StartBatch(1);
    ASSERT_EQ(CResourceStreamer::GetChannel(1).ids[0], 51);
    // Channel 1 is using its half of the buffer, so the big file has to wait and channel 0 stays
    // idle.
    CResourceStreamer::StartBatch(0);
    EXPECT_EQ(CResourceStreamer::GetChannel(0).state, 0);
    // Finishing the small read frees channel 1, without which the big file could not start below.
    CResourceStreamer::FlushChannels();

    // The file after it on the disc would still fit the whole buffer, but a batch fills at most a half: the big
    // file is read alone.
    CResourceStreamer::RequestResource(52, 0);
    CResourceStreamer::StartBatch(0);
    EXPECT_TRUE(CResourceStreamer::IsBigFileRead());
    EXPECT_EQ(CResourceStreamer::GetChannel(0).sectors, 3u);
    EXPECT_EQ(CResourceStreamer::GetChannel(0).ids[1], -1);
    EXPECT_EQ(CResourceStreamer::GetRecord(52).state, RESSTATE_REQUESTED);
    // This finishes the big read, which ends the whole-buffer mode, and then reads 52 in a batch
    // of its own.
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_FALSE(CResourceStreamer::IsBigFileRead());
    EXPECT_EQ(CResourceStreamer::GetRecord(50).state, RESSTATE_LOADED);
    ASSERT_EQ(m_conv.CountFor(50), 1);
    for (const auto& c : m_conv.conversions) {
        if (c.index == 50) {
            EXPECT_EQ(c.firstByte, 0x44);
            EXPECT_EQ(c.size, 3u * 2048);
        }
    }
    EXPECT_EQ(m_conv.CountFor(52), 1);
    EXPECT_EQ(CResourceStreamer::GetRecord(52).state, RESSTATE_LOADED);
}

// The read itself is already under way and goes on. Emptying the slot in the channel is what keeps
// the data of 61 from being converted when it arrives.
TEST_F(StreamerBatches, RemovingABatchedRequestConvertsNothingForIt)
{
    Model("a", 60);
    Model("b", 61);
    testkit::ArchiveWriter w;
    w.AddPattern("a.dff", 1, 1).AddPattern("b.dff", 1, 2);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    CResourceStreamer::RequestResource(60, 0);
    CResourceStreamer::RequestResource(61, 0);
    CResourceStreamer::StartBatch(0);
    CResourceStreamer::RemoveResource(61);
    EXPECT_EQ(CResourceStreamer::GetChannel(0).ids[1], -1);
    CResourceStreamer::FlushChannels();
    EXPECT_EQ(m_conv.CountFor(60), 1);
    EXPECT_EQ(m_conv.CountFor(61), 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(61).state, RESSTATE_NOT_LOADED);
}

// The model lies first on the disc, so disc order alone would convert it first. It has to wait
// until its animation block is loaded.
TEST_F(StreamerBatches, AnimationBlockLoadsBeforeItsModel)
{
    Model("walker", 70, 1, 2);
    m_conv.animBlocks["walk"] = 2;
    testkit::ArchiveWriter w;
    w.AddPattern("walker.dff", 1, 1).AddPattern("walk.ifp", 1, 2);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    CResourceStreamer::RequestResource(70, 0);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstAnimBlockId + 2).state, RESSTATE_LOADED);
    EXPECT_EQ(CResourceStreamer::GetRecord(70).state, RESSTATE_LOADED);
    ASSERT_EQ(m_conv.conversions.size(), 2u);
    EXPECT_EQ(m_conv.conversions[0].kind, RESOURCE_ANIM_BLOCK);
}

// A request that cannot be read would keep a loop running until the list is empty from ever
// ending. The rounds are therefore capped at 10, and the request is still waiting afterwards.
TEST_F(StreamerBatches, LoadRequestedNowEndsInBoundedRounds)
{
    // Animation blocks wait while a cutscene runs: these requests can never be read.
    m_conv.cutscene = true;
    m_conv.animBlocks["a"] = 0;
    testkit::ArchiveWriter w;
    w.AddPattern("a.ifp", 1, 1);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    CResourceStreamer::RequestResource(kFirstAnimBlockId, RESFLAG_KEEP);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::LastLoadRounds(), 10);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstAnimBlockId).state, RESSTATE_REQUESTED);
    EXPECT_EQ(ConversionsOfKind(m_conv, RESOURCE_ANIM_BLOCK), 0);
}

// Conversion is tried kMaxConvertFailures times, after which the resource is marked bad. The
// neighbour on the disc must load normally meanwhile.
TEST_F(StreamerBatches, FailingConversionIsRetriedThenGivenUp)
{
    Model("bad", 80);
    Model("good", 81);
    m_conv.failingIds.insert(80);
    testkit::ArchiveWriter w;
    w.AddPattern("bad.dff", 1, 1).AddPattern("good.dff", 1, 2);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    CResourceStreamer::RequestResource(80, RESFLAG_KEEP);
    CResourceStreamer::RequestResource(81, 0);
    // Further calls after the limit must not convert again, which the exact count below confirms.
    for (int i = 0; i < 5; ++i)
        CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(m_conv.CountFor(80), kMaxConvertFailures);
    EXPECT_TRUE(CResourceStreamer::IsResourceBad(80));
    EXPECT_EQ(CResourceStreamer::GetRecord(80).state, RESSTATE_NOT_LOADED);
    EXPECT_EQ(CResourceStreamer::GetRecord(81).state, RESSTATE_LOADED);
    // A bad resource is not requested again.
    CResourceStreamer::RequestResource(80, 0);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);
}

// The geometry reader's marks depend on the model id and have to be in place during the conversion
// itself, so the converter samples them inside Convert. Mesh batching is on for all five models,
// marked or not.
TEST_F(StreamerBatches, ModelsConvertWithMeshBatchingAndTheirGeometryMarks)
{
    const struct {
        int32_t id;
        int32_t brighterNight;
        int32_t opaque;
    } cases[] = {{16757, 1, 0}, {17003, 1, 0}, {17198, 1, 0}, {13675, 0, 1}, {500, 0, 0}};
    testkit::ArchiveWriter w;
    for (const auto& c : cases) {
        char name[16];
        std::snprintf(name, sizeof(name), "m%d", c.id);
        Model(name, c.id);
        w.AddPattern(std::string(name) + ".dff", 1, static_cast<uint8_t>(c.id));
    }
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    for (const auto& c : cases)
        CResourceStreamer::RequestResource(c.id, RESFLAG_KEEP);
    CResourceStreamer::LoadRequestedNow(false);
    // The loop below skips conversions of other ids, so a missing one would go unnoticed without
    // this count.
    ASSERT_EQ(m_conv.conversions.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (const auto& conversion : m_conv.conversions) {
            if (conversion.index != c.id)
                continue;
            EXPECT_EQ(conversion.brighterNight, c.brighterNight);
            EXPECT_EQ(conversion.opaque, c.opaque);
            EXPECT_EQ(conversion.meshBatching, 1);
        }
    }
    // Starting from -1 shows that the zeros were written by the call. Marks and batching must be
    // off again, or they would affect geometry read later by someone else.
    int32_t night = -1, opaque = -1;
    GlNativeGetReadMarks(&night, &opaque);
    EXPECT_EQ(night, 0);
    EXPECT_EQ(opaque, 0);
    EXPECT_EQ(EmuIsMeshBatching(), 0);
}

// Shared by the tests that watch game steps, so each of them clears it before installing the
// observer.
std::vector<std::string> g_steps;
void RecordStep(const char* call) { g_steps.emplace_back(call); }
int32_t StepCount(const char* call)
{
    int32_t n = 0;
    for (const std::string& s : g_steps)
        n += s == call;
    return n;
}

TEST_F(StreamerBatches, InitDrawsALoadingFrameBetweenArchives)
{
    testkit::ArchiveWriter w;
    w.AddPattern("a.txt", 1, 0);
    AddArchive("TEXDB\\VRX3.IMG", w);
    AddArchive("TEXDB\\VRX_INT.IMG", w);
    AddArchive("DATA\\EXTRA.IMG", w);
    // The observer, the clock and the active flag are global; they are set just around Init and
    // put back before the check.
    g_steps.clear();
    gameStepObserver = RecordStep;
    // A clock that stands still: the directory entries draw one frame, on the first entry.
    LoadingScreenSetClock([] { return 5000u; });
    CLoadingProgress::active = 1;
    CResourceStreamer::Init();
    CLoadingProgress::active = 0;
    LoadingScreenSetClock(nullptr);
    gameStepObserver = nullptr;
    // Three archives have two gaps between them, so 1 + 2 = 3 frames are drawn.
    EXPECT_EQ(StepCount("CLoadingProgress::Render()"), 1 + 2) << "the first entry's frame and one between archives";
}

// Unlike a failed conversion, the data never arrives here, so the converter is not called at all.
TEST_F(StreamerBatches, ReadErrorIsRetriedThenTheResourceIsMarkedBad)
{
    Model("lost", 90);
    testkit::ArchiveWriter w;
    w.AddPattern("first.txt", 1, 0).AddPattern("lost.dff", 2, 1);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(90));

    // The archive loses its tail after its directory was read.
    std::vector<uint8_t> bytes = w.Build();
    // Keeps everything before lost.dff and the first 100 of its 4096 bytes. The streamer still
    // expects two whole sectors, because it read the directory during Init.
    bytes.resize(size_t(w.SectorOf(1)) * 2048 + 100);
    m_folders.WriteData("TEXDB/VRX3.IMG", bytes);

    CResourceStreamer::RequestResource(90, RESFLAG_GAME_HOLD);
    g_steps.clear();
    gameStepObserver = RecordStep;
    CResourceStreamer::LoadRequestedNow(false);
    gameStepObserver = nullptr;
    // The recovery gives the loading screen back the time it waited.
    EXPECT_EQ(StepCount("CLoadingScreen::AdjustTimer()"), 1);
    EXPECT_TRUE(CResourceStreamer::IsResourceBad(90));
    EXPECT_EQ(CResourceStreamer::GetRecord(90).state, RESSTATE_NOT_LOADED);
    // Both channels must return to idle, or the failed read would block later batches.
    EXPECT_EQ(CResourceStreamer::GetChannel(0).state, 0);
    EXPECT_EQ(CResourceStreamer::GetChannel(1).state, 0);
    EXPECT_EQ(m_conv.CountFor(90), 0);
}

// Drives the streamer as a game loop would. Sizes run through 1, 2 and 3 sectors, so half the
// buffer is 2 and the 13 three-sector files need the whole of it. The 14 peds cannot share batches
// with each other, which forces many separate reads.
TEST_F(StreamerBatches, ServiceChannelsAlternatesAndFinishesEverything)
{
    testkit::ArchiveWriter w;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "m" + std::to_string(i);
        Model(name.c_str(), 200 + i, i % 3 == 0 ? kModelTypePed : 1);
        w.AddPattern(name + ".dff", 1 + i % 3, static_cast<uint8_t>(i));
    }
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    for (int i = 0; i < 40; ++i)
        CResourceStreamer::RequestResource(200 + i, RESFLAG_KEEP);
    // The limit of 200 frames turns a stall into failed checks instead of a test that never ends.
    // Idle channels are part of the condition because a resource in flight is no longer pending.
    for (int frame = 0; frame < 200 && (CResourceStreamer::PendingCount() > 0 ||
                                         CResourceStreamer::GetChannel(0).state != 0 ||
                                         CResourceStreamer::GetChannel(1).state != 0);
         ++frame) {
        CResourceStreamer::ServiceChannels();
        // Waiting here lets the reads of this frame finish, so the number of frames does not
        // depend on disc speed.
        CArchiveReader::SyncAll();
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(CResourceStreamer::GetRecord(200 + i).state, RESSTATE_LOADED) << i;
        EXPECT_EQ(m_conv.CountFor(200 + i), 1) << i;
    }
    // Model 200 + i was filled with byte i, so a conversion from another file's data would be
    // caught.
    for (const auto& c : m_conv.conversions)
        EXPECT_EQ(c.firstByte, static_cast<uint8_t>(c.index - 200));
}

} // namespace

// A read still running after Shutdown would write into memory that has been freed.
TEST_F(StreamerBatches, ShutdownWaitsForTheReadInFlightBeforeFreeingItsBuffer)
{
    Model("a", 10);
    testkit::ArchiveWriter w;
    w.AddPattern("a.dff", 64, 0x10).AddPattern("pad.txt", 64, 0);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();

    CResourceStreamer::RequestResource(10, 0);
    CResourceStreamer::StartBatch(0);
    // Makes sure that a batch is really in flight, since the test would prove nothing with an idle
    // channel.
    ASSERT_EQ(CResourceStreamer::GetChannel(0).state, 1);
    CResourceStreamer::Shutdown();
    // The reader outlives the streamer's shutdown, so its channel can still be asked. Neither a
    // running nor a queued read may be left.
    const int32_t status = CArchiveReader::GetStatus(0);
    EXPECT_NE(status, kArchiveStatusReading);
    EXPECT_NE(status, kArchiveStatusQueued);
    CResourceStreamer::Init(); // the fixture's tear-down flushes a running streamer
}
