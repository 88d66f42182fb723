/*
 * Checks that the progress blocks of a save game are laid out as expected, read back into the
 * running game and refuse values out of range. A block test runs a writer through Written, looks
 * at the bytes, changes or wipes the game's state and hands the bytes to ReadFrom, which runs the
 * matching reader. The file tests instead build a whole save file, put it in a temporary user
 * folder and call CSaveGame::Load. The state under test is static and shared between tests, so the
 * bodies and fixtures put back what they change, and the stream's flags are cleared after each
 * fixture test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/Radio.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/paths/ScriptedScenes.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/streaming/StreamingSettings.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"
#include "OS/OsLog.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/SaveProgressBlocks.h"
#include "testkit/SaveStream.h"
#include "testkit/TempFolders.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

using S = CSerialStream;
namespace ss = testkit::savestream;
namespace sf = testkit::savefile;
using Bytes = std::vector<uint8_t>;

// Appends the value least significant byte first, whatever the host's order: 500 (0x1F4) becomes
// F4 01 00 00. The shift works on the unsigned value, so -1 gives four FF bytes.
void AddI32(Bytes& out, int32_t v)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Low byte first as well: 0x4004 becomes 04 40.
void AddU16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies the four bytes out, so the offset needs no alignment. The range is not checked: at + 4
// must not pass the end, which is why callers that go on to read at fixed offsets assert the
// block's size first. The bytes are taken in the host's order.
int32_t I32At(const Bytes& b, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// One block written through the stream: its bytes.
Bytes Written(bool (*writer)())
{
    // A writer that returns false is reported here, but the bytes collected so far are still
    // returned and the test goes on. The bytes are copied before Finish ends the stream.
    ss::StartWriting();
    EXPECT_TRUE(writer());
    Bytes bytes = ss::Bytes();
    ss::Finish();
    return bytes;
}

// One block read from the bytes: whether the reader took them, with the stream not failed.
bool ReadFrom(bool (*reader)(), const Bytes& bytes)
{
    ss::StartReading(bytes);
    // Cleared so that a failure left by an earlier block does not count against this one.
    S::failed = false;
    // Both signs of failure count: a reader may return true and still have set the stream's flag.
    const bool ok = reader() && !S::failed;
    ss::Finish();
    // Cleared again because the tests with bad values fail on purpose, and the flag is static.
    S::failed = false;
    return ok;
}

// Ends the stream and resets its static flags after each test. This also runs when an ASSERT
// leaves the test body early, where the restoring lines at the end of the body are skipped.
class SaveProgressTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ss::Finish();
        S::syncFlag = false;
        S::failed = false;
    }
};

// Saving twice in a row moves statistic 176 into 177 once; the radio's counters are taken before the statistics
// are written; the statistics come back whole.
TEST_F(SaveProgressTest, StatisticsMoveTheRememberedValueOnceAndTakeTheRadioCounters)
{
    int32_t savedRadio[CRadio::kStations];
    std::memcpy(savedRadio, CRadio::listeningTimes, sizeof savedRadio);
    // A different value for each station, 1000 for the first and 14000 for index 13, so a wrong
    // order or offset shows up.
    for (int32_t i = 0; i < CRadio::kStations; ++i)
        CRadio::listeningTimes[i] = 1000 * (i + 1);
    // The statistics' own copy starts at zero, so thousands found in the block can only have been
    // fetched from CRadio during the save.
    std::memset(CStatTracker::radioListenTimes, 0, sizeof CStatTracker::radioListenTimes);
    // The save is to add this 5 to the 10 in statistic 177, giving 15, and leave 0 behind here.
    CStatTracker::WriteValue(176, 5.0f);
    CStatTracker::WriteValue(177, 10.0f);
    CStatTracker::WriteValue(3, 2.5f);
    CStatTracker::killsByPedType[7] = 12;
    CStatTracker::table[99] = -4;
    // Seven bytes: six characters and the closing zero.
    std::memcpy(CStatTracker::lastMissionPassed, "MISS_1", 7);
    CStatTracker::messages[127].triggered = 1;

    const Bytes first = Written(&CSaveGame::SaveStats);
    EXPECT_EQ(CStatTracker::ReadValue(176), 0.0f);
    EXPECT_EQ(CStatTracker::ReadValue(177), 15.0f);
    // Statistic 176 is 0 by now, so the second save adds nothing. Without that reset 177 would
    // grow by 5 with each save.
    const Bytes second = Written(&CSaveGame::SaveStats);
    EXPECT_EQ(CStatTracker::ReadValue(177), 15.0f) << "176 was 0 at the second save";
    // The parts add up to 1940 bytes. This has to be an ASSERT, since the reads below trust the
    // length.
    ASSERT_EQ(first.size(), 328u + 892u + 128u + 8u + 56u + 400u + 128u);
    // Equal blocks also show that the move comes before the writing: otherwise the first block
    // would still hold 5 and 10.
    EXPECT_EQ(first, second);
    // The radio part begins at 1356 and is the 56-byte term of the sum above.
    constexpr size_t kRadioAt = 328 + 892 + 128 + 8;
    for (int32_t i = 0; i < CRadio::kStations; ++i)
        EXPECT_EQ(I32At(first, kRadioAt + 4 * static_cast<size_t>(i)), 1000 * (i + 1)) << i;
    // The integers follow the 328 bytes of floats and start at statistic 120, so 177 is the entry
    // at index 57, at byte 328 + 228 = 556.
    EXPECT_EQ(I32At(first, 328 + (177 - 120) * 4), 15) << "statistic 177 among the integers";

    // Everything checked after the load is wiped first, so that the checks can pass only with
    // values from the block.
    CStatTracker::WriteValue(177, 0.0f);
    CStatTracker::WriteValue(3, 0.0f);
    CStatTracker::killsByPedType[7] = 0;
    CStatTracker::table[99] = 0;
    CStatTracker::lastMissionPassed[0] = 0;
    CStatTracker::messages[127].triggered = 0;
    std::memset(CStatTracker::radioListenTimes, 0, sizeof CStatTracker::radioListenTimes);
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadStats, first));
    EXPECT_EQ(CStatTracker::ReadValue(177), 15.0f);
    EXPECT_EQ(CStatTracker::ReadValue(3), 2.5f);
    EXPECT_EQ(CStatTracker::killsByPedType[7], 12);
    EXPECT_EQ(CStatTracker::table[99], -4);
    EXPECT_STREQ(CStatTracker::lastMissionPassed, "MISS_1");
    EXPECT_EQ(CStatTracker::messages[127].triggered, 1);
    EXPECT_EQ(CStatTracker::radioListenTimes[13], 14000);

    // The statistics are static, so the test's values are taken out again for the tests that
    // follow.
    CStatTracker::WriteValue(177, 0.0f);
    CStatTracker::WriteValue(3, 0.0f);
    CStatTracker::killsByPedType[7] = 0;
    CStatTracker::table[99] = 0;
    CStatTracker::lastMissionPassed[0] = 0;
    CStatTracker::messages[127].triggered = 0;
    std::memcpy(CRadio::listeningTimes, savedRadio, sizeof savedRadio);
    CStatTracker::CopyRadioListenTimes();
}

// A stored hold-flags byte joins a resource only when it is loaded at the load; others are read and ignored.
TEST_F(SaveProgressTest, StreamingHoldFlagsJoinOnlyResourcesLoadedAtTheLoad)
{
    // One resource is loaded at both the save and the load, one only at the save, and one at
    // neither.
    constexpr int32_t kKept = 5000, kGone = 5001, kNever = 5002;
    StreamerState& st = Streamer();
    // Whole records are copied because the streamer's state outlives the test; they go back at the
    // end.
    const CResourceRecord saved[3] = {st.records[kKept], st.records[kGone], st.records[kNever]};
    for (int32_t id : {kKept, kGone, kNever}) {
        st.records[id] = CResourceRecord{};
        st.records[id].next = st.records[id].prev = -1;
    }
    st.records[kKept].state = RESSTATE_LOADED;
    st.records[kKept].flags = 0x02;
    st.records[kGone].state = RESSTATE_LOADED;
    st.records[kGone].flags = 0x04;

    const Bytes block = Written(&CSaveGame::SaveStreaming);
    // One byte for each resource and no leading count, so the resource's id is its offset in the
    // block.
    ASSERT_EQ(block.size(), static_cast<size_t>(kResourceRecordCount));
    EXPECT_EQ(block[kKept], 0x02);
    EXPECT_EQ(block[kGone], 0x04);
    // 255 stands for a resource that was not loaded when the game was saved.
    EXPECT_EQ(block[kNever], 255);

    // A flag gained after the save must survive the load: the stored 0x02 is joined to 0x08 and
    // gives 0x0A. A plain assignment in the reader would leave 0x02.
    st.records[kKept].flags = 0x08;
    // The block still holds 0x04 for this resource, but as it is no longer loaded the byte has to
    // be read and dropped.
    st.records[kGone].state = RESSTATE_NOT_LOADED;
    st.records[kGone].flags = 0;
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadStreaming, block));
    EXPECT_EQ(st.records[kKept].flags, 0x0A);
    EXPECT_EQ(st.records[kKept].state, RESSTATE_LOADED);
    EXPECT_EQ(st.records[kGone].flags, 0);
    EXPECT_EQ(st.records[kGone].state, RESSTATE_NOT_LOADED);
    EXPECT_EQ(st.records[kNever].flags, 0);

    st.records[kKept] = saved[0];
    st.records[kGone] = saved[1];
    st.records[kNever] = saved[2];
}

// A placement file removed when the game was saved and loaded now is removed; one that was loaded is requested
// again with the keep flag; both end wanted and not excluded.
TEST_F(SaveProgressTest, PlacementFilesAreRemovedOrRequestedAsTheyWereAtTheSave)
{
    // Counts the releases the streamer asks for. It is a local, so the streamer's pointer to it is
    // set back to null before the test ends.
    CountingConverter converter;
    CResourceStreamer::SetConverter(&converter);
    CResourceStreamer::Init();
    CPlacementFiles::Init();
    const int32_t loadedThen = CPlacementFiles::AddSlot("then");
    const int32_t removedThen = CPlacementFiles::AddSlot("removed");
    // Slot 0 has no byte in the block, so the offsets used below work only for slots from 1 up.
    ASSERT_GT(loadedThen, 0);
    ASSERT_GT(removedThen, 0);
    StreamerState& st = Streamer();
    const int32_t idThen = CPlacementFiles::FIRST_RESOURCE_ID + loadedThen;
    const int32_t idRemoved = CPlacementFiles::FIRST_RESOURCE_ID + removedThen;
    CPlacementSlot* a = CPlacementFiles::GetSlot(loadedThen);
    CPlacementSlot* b = CPlacementFiles::GetSlot(removedThen);
    a->loaded = a->wanted = 1;
    b->loaded = 0;
    b->wanted = 1;

    const Bytes block = Written(&CSaveGame::SavePlacementFiles);
    // The leading word is 256 but only 255 bytes follow, because slot 0 is left out. Slot n is
    // therefore at 4 + n - 1; slot 1 is the first byte after the word.
    ASSERT_EQ(block.size(), 4u + 255u);
    EXPECT_EQ(I32At(block, 0), 256);
    EXPECT_EQ(block[4 + loadedThen - 1], 1);
    EXPECT_EQ(block[4 + removedThen - 1], 0);

    // Now the first is not loaded and the second is loaded and wanted.
    for (int32_t id : {idThen, idRemoved}) {
        st.records[id] = CResourceRecord{};
        st.records[id].next = st.records[id].prev = -1;
    }
    st.records[idThen].sectors = 1;
    // The resource has to count as loaded, so that its removal goes through the streamer and
    // reaches the converter as a release.
    st.records[idRemoved].state = RESSTATE_LOADED;
    a->loaded = 0;
    a->wanted = 0;
    // Excluded is set on both slots, so the checks at the end show that the load clears it whether
    // the file is requested or removed.
    a->excluded = 1;
    b->loaded = 1;
    b->wanted = 1;
    b->excluded = 1;
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadPlacementFiles, block));
    EXPECT_EQ(st.records[idThen].state, RESSTATE_REQUESTED);
    // Only the keep flag is compared; the request may set other flags too.
    EXPECT_EQ(st.records[idThen].flags & RESFLAG_KEEP, RESFLAG_KEEP);
    EXPECT_EQ(st.records[idRemoved].state, RESSTATE_NOT_LOADED);
    // Exactly one release: the file that was not loaded must not be released. The second value of
    // the entry is the slot's index, not the resource id.
    ASSERT_EQ(converter.releases.size(), 1u);
    EXPECT_EQ(converter.releases[0].second, removedThen);
    for (const CPlacementSlot* s : {a, b}) {
        EXPECT_EQ(s->wanted, 1);
        EXPECT_EQ(s->excluded, 0);
    }

    a->loaded = b->loaded = 0;
    CPlacementFiles::Shutdown();
    CResourceStreamer::Init();
    CResourceStreamer::SetConverter(nullptr);
}

// Adds a world, the rectangle tree's node pool, the interior markers and the stunt jumps to the
// stream's cleanup. SetUp creates them in that order and TearDown takes the jumps, markers and
// world down in reverse.
class SaveProgressWorldTest : public SaveProgressTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CRectTreeNode::InitPool();
        CInteriorLinkMarkers::Init();
        CStuntJumps::Init();
    }
    void TearDown() override
    {
        CStuntJumps::Shutdown();
        CInteriorLinkMarkers::Shutdown();
        TearDownWorld();
        // Called by name because this override replaces the base's TearDown; without it the
        // stream's flags would leak into the next test.
        SaveProgressTest::TearDown();
    }
    // Adds a marker in which only the name and x vary, and returns its slot. The result may be
    // negative on failure, so callers check it before GetMarker.
    static int32_t AddMarker(const char* name, float x)
    {
        return CInteriorLinkMarkers::AddMarker(0, 0, 0, 0, 24, 2, name, x, 0.0f, 0.0f, 0.0f, 4.0f, 2.0f, x, 5.0f,
                                               0.0f, 90.0f, 0u);
    }
};

// An empty stack is i32 0, followed by the triples of the markers in use and the closing -1; the flags and links
// come back, a link to a free slot gives none.
TEST_F(SaveProgressWorldTest, AnEntryExitBlockWithAnEmptyStackHoldsZeroTheTriplesAndTheEnd)
{
    const int32_t first = AddMarker("one", 100.0f);
    const int32_t second = AddMarker("two", 200.0f);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    CInteriorLinkMarker* m1 = CInteriorLinkMarkers::GetMarker(first);
    CInteriorLinkMarker* m2 = CInteriorLinkMarkers::GetMarker(second);
    m1->link = m2;
    m1->flags = 0x4004;
    // Empties the stack, so the block has to start with a count of 0.
    CInteriorLinkMarkers::ClearVisited();

    const Bytes block = Written(&CSaveGame::SaveEntryExits);
    Bytes expected;
    AddI32(expected, 0);
    // In order: the first marker's slot, flags and link, then the second's, whose missing link is
    // 0xFFFF, then 0xFFFF in place of a slot as the end. With the count that makes 4 + 7 * 2 = 18
    // bytes.
    for (const uint16_t v : {static_cast<uint16_t>(first), uint16_t(0x4004), static_cast<uint16_t>(second),
                             static_cast<uint16_t>(second), m2->flags, uint16_t(0xFFFF), uint16_t(0xFFFF)})
        AddU16(expected, v);
    EXPECT_EQ(block, expected);

    m1->link = nullptr;
    m1->flags = 0;
    // A marker on the stack before the load shows that a stored count of 0 empties the stack and
    // does not just add nothing to it.
    CInteriorLinkMarkers::PushVisited(m2);
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadEntryExits, block));
    EXPECT_EQ(m1->flags, 0x4004);
    EXPECT_EQ(m1->link, m2);
    EXPECT_EQ(CInteriorLinkMarkers::visitedCount, 0);

    // With the stack of one marker, and a link to a slot that is free at the load.
    Bytes withStack;
    // One stack entry (the second marker), then a triple for the first marker with a link to slot
    // 300. That number is within the table but its slot is free, so the load succeeds with a null
    // link; 455, used in the test of bad values, is refused.
    AddI32(withStack, 1);
    for (const uint16_t v : {static_cast<uint16_t>(second), static_cast<uint16_t>(first), uint16_t(0x4001),
                             uint16_t(300), uint16_t(0xFFFF)})
        AddU16(withStack, v);
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadEntryExits, withStack));
    ASSERT_EQ(CInteriorLinkMarkers::visitedCount, 1);
    EXPECT_EQ(CInteriorLinkMarkers::visited[0], m2);
    EXPECT_EQ(m1->flags, 0x4001);
    EXPECT_EQ(m1->link, nullptr);
}

// The stored jumps take the next free slots of the pool, after the last one taken, and their number becomes the
// jump count.
TEST_F(SaveProgressWorldTest, StuntJumpsTakeFreePoolSlotsInOrder)
{
    // All fifteen coordinates differ, and the second jump takes the points in reverse, so a
    // swapped field or record is noticed.
    const CVec3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), d(10, 11, 12), e(13, 14, 15);
    ASSERT_GE(CStuntJumps::AddJump(a, b, c, d, e, 500), 0);
    ASSERT_GE(CStuntJumps::AddJump(e, d, c, b, a, 700), 0);
    CStuntJumps::Get(1)->found = 1;
    CStuntJumps::Get(1)->completed = 1;
    const Bytes block = Written(&CSaveGame::SaveStuntJumps);
    // Each record is 68 bytes: five points of 12 bytes make 60, the reward follows at 60 and the
    // flag bytes start at 64. Two records and the count make 140.
    ASSERT_EQ(block.size(), 4u + 2u * 68u);
    EXPECT_EQ(I32At(block, 0), 2);
    EXPECT_EQ(I32At(block, 4 + 60), 500);
    EXPECT_EQ(block[4 + 68 + 64], 1);

    // The pool is emptied and one jump added, so the stored jumps must go behind a slot that is in
    // use.
    CStuntJumps::Reset();
    const int32_t taken = CStuntJumps::AddJump(a, a, a, a, a, 1);
    ASSERT_GE(taken, 0);
    // The low seven bits of a handle are the slot's generation, read here while the slot is still
    // free. Taking the slot should move it on by one, and the mask in the later check lets 127
    // wrap to 0.
    const int32_t generation = CStuntJumps::pool->HandleOf(CStuntJumps::pool->Slot(taken + 1)) & 0x7F;
    ASSERT_TRUE(ReadFrom(&CSaveGame::LoadStuntJumps, block));
    // The count is the number stored in the block, although the pool now holds three jumps.
    EXPECT_EQ(CStuntJumps::jumpCount, 2);
    const CStuntJump* j1 = CStuntJumps::Get(taken + 1);
    const CStuntJump* j2 = CStuntJumps::Get(taken + 2);
    ASSERT_NE(j1, nullptr);
    ASSERT_NE(j2, nullptr);
    EXPECT_EQ(j1->reward, 500);
    // The fifth point of the first jump is e, so its z is 15; the second jump begins with e, so
    // its takeOffMin.x is 13.
    EXPECT_EQ(j1->camera.z, 15.0f);
    EXPECT_EQ(j2->reward, 700);
    EXPECT_EQ(j2->takeOffMin.x, 13.0f);
    EXPECT_EQ(j2->found, 1);
    EXPECT_EQ(j2->completed, 1);
    EXPECT_EQ(CStuntJumps::pool->HandleOf(j1) & 0x7F, (generation + 1) & 0x7F);
    EXPECT_EQ(CStuntJumps::Get(taken)->reward, 1) << "the jump in use stays";
}

// The blocks with plain records read back what they wrote, with and without sync counters.
TEST_F(SaveProgressTest, RecordBlocksReadBackWhatTheyWrote)
{
    // The values this test overwrites are kept here and put back at the end.
    CPlayerRecord& player = CPlayerRecord::Get(-1);
    const int32_t savedMoney = player.money;
    const uint8_t savedMaxHealth = player.maxHealth;
    const uint16_t savedHours = player.hoursWithoutFood;
    const float savedScore = player.killScore;
    const int32_t savedPrices = CShops::priceCount;
    const CShops::PriceEntry savedEntry = CShops::prices[1];
    const uint32_t savedWord = CPedTypeRelations::TypeWord(3, 31);
    const CZoneInfo* savedInfo = CGangWarManager::zoneInfo;
    const uint16_t savedInfoCount = CZoneMap::zoneInfoCount;
    const float savedRate = CStreamingSettings::peLightChangeRate;
    const int32_t savedLeft = CStreamingSettings::peLeftX;

    // The values are set anew in each pass, because the cases wipe them before reading.
    for (const bool sync : {false, true}) {
        S::syncFlag = sync;
        player.money = 1234567;
        player.maxHealth = 176;
        player.hoursWithoutFood = 33;
        player.killScore = 2.5f;
        CShops::priceCount = 2;
        CShops::prices[1] = CShops::PriceEntry{4321, {1, -1}, {-5, 0}, 1};
        // The highest and the lowest bit are set, so a word cut short at either end would not
        // compare equal.
        CPedTypeRelations::SetTypeWord(3, 31, 0x80000001u);
        // The zone info's index, 7 here, has to be below this count for the gang-war reader to
        // take it.
        CZoneMap::zoneInfoCount = 10;
        CGangWarManager::zoneInfo = &CZoneMap::zoneInfos[7];
        CGangWarManager::attackTimer = 30500.0f;
        CStreamingSettings::peLightChangeRate = 0.125f;
        CStreamingSettings::peLeftX = 17;
        CPostProcessing::SetInfrared(true);
        CPostProcessing::SetFilterFade(true, 90);
        CPostProcessing::SetSpareEffect(true);
        CPostProcessing::flashSetting = 1;
        CRadio::djHistory[13][7] = 777;
        CRadio::newsDay = -1;
        CSetPieces::count = 3;
        // The last byte of the 6720-byte table, far past the three pieces counted: the whole table
        // must be stored, not just the part in use.
        CSetPieces::table[6719] = 0x5A;

        // clear wipes what the reader is to bring back, and check looks at it afterwards; a block
        // that shares no state with the others can be added as one more entry.
        struct Case {
            const char* name;
            bool (*writer)();
            bool (*reader)();
            std::function<void()> clear;
            std::function<void()> check;
        };
        const Case cases[] = {
            {"player", &CSaveGame::SavePlayerInfo, &CSaveGame::LoadPlayerInfo,
             [&] { player.money = player.maxHealth = player.hoursWithoutFood = 0, player.killScore = 0.0f; },
             [&] {
                 EXPECT_EQ(player.money, 1234567);
                 EXPECT_EQ(player.maxHealth, 176);
                 EXPECT_EQ(player.hoursWithoutFood, 33);
                 EXPECT_EQ(player.killScore, 2.5f);
             }},
            {"shops", &CSaveGame::SaveShopping, &CSaveGame::LoadShopping,
             [] { CShops::priceCount = 0, CShops::prices[1] = {}; },
             [] {
                 EXPECT_EQ(CShops::priceCount, 2);
                 EXPECT_EQ(CShops::prices[1].item, 4321);
                 EXPECT_EQ(CShops::prices[1].effect[1], -1);
                 EXPECT_EQ(CShops::prices[1].amount[0], -5);
                 EXPECT_EQ(CShops::prices[1].bought, 1);
             }},
            {"ped types", &CSaveGame::SavePedTypes, &CSaveGame::LoadPedTypes,
             [] { CPedTypeRelations::SetTypeWord(3, 31, 0); },
             [] { EXPECT_EQ(CPedTypeRelations::TypeWord(3, 31), 0x80000001u); }},
            {"gang wars", &CSaveGame::SaveGangWars, &CSaveGame::LoadGangWars,
             [] { CGangWarManager::zoneInfo = nullptr, CGangWarManager::attackTimer = 0.0f; },
             [] {
                 EXPECT_EQ(CGangWarManager::zoneInfo, &CZoneMap::zoneInfos[7]);
                 EXPECT_EQ(CGangWarManager::attackTimer, 30500.0f);
             }},
            {"post effects", &CSaveGame::SavePostEffects, &CSaveGame::LoadPostEffects,
             [] {
                 CStreamingSettings::peLightChangeRate = 0.0f, CStreamingSettings::peLeftX = 0;
                 CPostProcessing::Reset();
                 CPostProcessing::SetFilterFade(false, -1);
                 CPostProcessing::flashSetting = 0;
             },
             [] {
                 EXPECT_EQ(CStreamingSettings::peLightChangeRate, 0.125f);
                 EXPECT_EQ(CStreamingSettings::peLeftX, 17);
                 EXPECT_EQ(CPostProcessing::infrared, 1);
                 // Only infrared was switched on, so night vision must come back off.
                 EXPECT_EQ(CPostProcessing::nightVision, 0);
                 EXPECT_EQ(CPostProcessing::filterFadeOn, 1);
                 EXPECT_EQ(CPostProcessing::filterFadeAmount, 90);
                 EXPECT_EQ(CPostProcessing::spareEffectFlag, 1);
                 EXPECT_EQ(CPostProcessing::flashSetting, 1);
             }},
            {"radio", &CSaveGame::SaveRadio, &CSaveGame::LoadRadio,
             [] { CRadio::djHistory[13][7] = 0, CRadio::newsDay = 5; },
             [] {
                 EXPECT_EQ(CRadio::djHistory[13][7], 777);
                 EXPECT_EQ(CRadio::newsDay, -1);
             }},
            {"set pieces", &CSaveGame::SaveSetPieces, &CSaveGame::LoadSetPieces,
             [] { CSetPieces::count = 0, CSetPieces::table[6719] = 0; },
             [] {
                 EXPECT_EQ(CSetPieces::count, 3);
                 EXPECT_EQ(CSetPieces::table[6719], 0x5A);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sync ? " with counters" : ""));
            const Bytes block = Written(c.writer);
            c.clear();
            // The reader must expect counters exactly when the writer put them in, so the flag is
            // set again before the read and once more for the next case's writer.
            S::syncFlag = sync;
            ASSERT_TRUE(ReadFrom(c.reader, block));
            c.check();
            S::syncFlag = sync;
        }
    }
    // The fixed sizes lead their records.
    S::syncFlag = false;
    EXPECT_EQ(I32At(Written(&CSaveGame::SavePlayerInfo), 0), 40);
    EXPECT_EQ(I32At(Written(&CSaveGame::SaveGangWars), 0), 96);
    const Bytes effects = Written(&CSaveGame::SavePostEffects);
    ASSERT_EQ(effects.size(), 4u + 348u);
    EXPECT_EQ(I32At(effects, 0), 348);
    EXPECT_EQ(I32At(effects, 4 + 24), 17) << "pe_leftx";
    // The renderer's own settings in their slots: the vision modes at 40 and 41, the fade at 42 and 44, the spare
    // flag at 56 and the photo-flash byte at 68.
    EXPECT_EQ(effects[4 + 40], 0);
    EXPECT_EQ(effects[4 + 41], 1);
    EXPECT_EQ(effects[4 + 42], 1);
    EXPECT_EQ(I32At(effects, 4 + 44), 90);
    EXPECT_EQ(effects[4 + 56], 1);
    EXPECT_EQ(effects[4 + 68], 1);

    player.money = savedMoney;
    player.maxHealth = savedMaxHealth;
    player.hoursWithoutFood = savedHours;
    player.killScore = savedScore;
    CShops::priceCount = savedPrices;
    CShops::prices[1] = savedEntry;
    CPedTypeRelations::SetTypeWord(3, 31, savedWord);
    // The saved pointer was held as const, while the manager's own is not.
    CGangWarManager::zoneInfo = const_cast<CZoneInfo*>(savedInfo);
    CGangWarManager::attackTimer = 0.0f;
    CZoneMap::zoneInfoCount = savedInfoCount;
    CStreamingSettings::peLightChangeRate = savedRate;
    CStreamingSettings::peLeftX = savedLeft;
    CPostProcessing::Reset();
    CPostProcessing::SetFilterFade(false, -1);
    CPostProcessing::flashSetting = 0;
    CRadio::djHistory[13][7] = 0;
    CSetPieces::count = 0;
    CSetPieces::table[6719] = 0;
}

// Each count, index and size word out of its table fails the reader, and with it the load.
TEST_F(SaveProgressWorldTest, HostileValuesFailTheirBlocks)
{
    // Builds a size or count word followed by zero bytes. The two numbers are given apart so that
    // a bad word can stand before a full-length body, as in record(211, 6720), and the failure
    // comes from the word and not from the data running out.
    auto record = [](int32_t size, int32_t fill) {
        Bytes b;
        // Reserved first: GCC 12 takes the growth of an empty vector here for an access past its end.
        b.reserve(4 + static_cast<size_t>(fill > 0 ? fill : 0));
        AddI32(b, size);
        b.resize(b.size() + static_cast<size_t>(fill > 0 ? fill : 0), 0);
        return b;
    };
    Bytes gangInfo = record(96, 96);
    // The count itself is the first index past the zone infos in use. The 4 skips the size word;
    // 12 is the offset inside the record.
    std::memcpy(gangInfo.data() + 4 + 12, &CZoneMap::zoneInfoCount, 2);
    gangInfo[4 + 14] = gangInfo[4 + 15] = 0;
    Bytes gangZone = record(96, 96);
    // -1 means none and is accepted, so each record goes bad in just one place: here the zone info
    // is none and the -2 after it is what must be refused.
    const int32_t none = -1, minusTwo = -2;
    std::memcpy(gangZone.data() + 4 + 12, &none, 4);
    std::memcpy(gangZone.data() + 4 + 16, &minusTwo, 4);
    Bytes gangNumber = record(96, 96);
    // With both zone fields at none, the gang number at offset 56 is the only value left to
    // refuse.
    const int32_t gang = 10;
    std::memcpy(gangNumber.data() + 4 + 12, &none, 4);
    std::memcpy(gangNumber.data() + 4 + 16, &none, 4);
    std::memcpy(gangNumber.data() + 4 + 56, &gang, 4);
    // No prices, then a count of bought flags one above what the table takes, so the second count
    // is reached and judged on its own.
    Bytes shopsBought;
    AddI32(shopsBought, 0);
    AddI32(shopsBought, 561);
    Bytes stackTooDeep;
    AddI32(stackTooDeep, 5);
    Bytes stackSlot;
    AddI32(stackSlot, 1);
    AddU16(stackSlot, 455);
    Bytes tripleSlot;
    AddI32(tripleSlot, 0);
    // The slot is out of range, while the link and the end mark are good; the next block has a
    // good slot and a bad link.
    for (const uint16_t v : {uint16_t(455), uint16_t(0), uint16_t(0xFFFF), uint16_t(0xFFFF)})
        AddU16(tripleSlot, v);
    Bytes linkSlot;
    AddI32(linkSlot, 0);
    for (const uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(455), uint16_t(0xFFFF)})
        AddU16(linkSlot, v);
    Bytes marker(5 * 28, 0);
    // The first byte of the second 28-byte record: the first record is good, so the reader must
    // check further than that.
    marker[28] = 2;
    // A stack count of 0 and then nothing, so the reader runs out of bytes before it meets the
    // closing 0xFFFF.
    Bytes cutShort;
    AddI32(cutShort, 0);

    struct Case {
        const char* name;
        bool (*reader)();
        Bytes bytes;
    };
    const Case cases[] = {
        {"player info size", &CSaveGame::LoadPlayerInfo, record(41, 41)},
        {"set pieces above the table", &CSaveGame::LoadSetPieces, record(211, 6720)},
        {"set pieces negative", &CSaveGame::LoadSetPieces, record(-1, 6720)},
        {"tags above the table", &CSaveGame::LoadTags, record(151, 151)},
        {"placement size", &CSaveGame::LoadPlacementFiles, record(255, 255)},
        {"prices above the table", &CSaveGame::LoadShopping, record(561, 561 * 8)},
        {"bought flags above the table", &CSaveGame::LoadShopping, shopsBought},
        {"gang-war size", &CSaveGame::LoadGangWars, record(95, 96)},
        {"gang-war zone info", &CSaveGame::LoadGangWars, gangInfo},
        {"gang-war zone", &CSaveGame::LoadGangWars, gangZone},
        {"gang-war gang", &CSaveGame::LoadGangWars, gangNumber},
        {"stunt jumps above the pool", &CSaveGame::LoadStuntJumps, record(257, 257 * 68)},
        {"marker stack above 4", &CSaveGame::LoadEntryExits, stackTooDeep},
        {"marker stack slot", &CSaveGame::LoadEntryExits, stackSlot},
        {"marker slot", &CSaveGame::LoadEntryExits, tripleSlot},
        {"marker link slot", &CSaveGame::LoadEntryExits, linkSlot},
        {"marker list cut short", &CSaveGame::LoadEntryExits, cutShort},
        {"user marker", &CSaveGame::LoadUserMarkers, marker},
        {"post-effect size", &CSaveGame::LoadPostEffects, record(347, 348)},
    };
    // EXPECT rather than ASSERT, so that one accepted block does not hide the cases after it; the
    // name tells which it was.
    for (const Case& c : cases)
        EXPECT_FALSE(ReadFrom(c.reader, c.bytes)) << c.name;
    // The refused blocks must leave nothing behind: no jump in the pool and no marker on the
    // stack.
    EXPECT_EQ(CStuntJumps::pool->CountInUse(), 0);
    EXPECT_EQ(CInteriorLinkMarkers::visitedCount, 0);
}

// Whole files in which blocks 1 to 27 stand in as empty but for the stunt jumps (block 24): a version-2 file ends
// after block 27 and leaves the post effects as they were; a bad value fails the load with its block's diagnostic.
class SaveProgressFileTest : public SaveProgressTest {
protected:
    // Stands in for a writer and a reader alike: it succeeds without touching the stream, which
    // matches a block with no content.
    static bool Nothing() { return true; }
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        // The tables are static, so the real functions are copied before they are replaced.
        // TearDown puts them back, and a test can also take single readers from the copy.
        std::memcpy(writers, CSaveGame::blockWriters, sizeof writers);
        std::memcpy(readers, CSaveGame::blockReaders, sizeof readers);
        // Blocks 0, 24 and those from 28 on keep their real functions.
        for (int32_t b = 1; b <= 27; ++b)
            if (b != 24)
                CSaveGame::blockWriters[b] = CSaveGame::blockReaders[b] = &Nothing;
        for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs)
            entry = {};
        g_log = &log;
        OsLogSetSink([](const char* text, void*) { g_log->push_back(text); }, nullptr);
        savedRate = CStreamingSettings::peLightChangeRate;
    }
    void TearDown() override
    {
        CStreamingSettings::peLightChangeRate = savedRate;
        // The sink goes first: it writes through g_log, so a message arriving after g_log is null
        // would dereference a null pointer.
        OsLogSetSink(nullptr, nullptr);
        g_log = nullptr;
        std::memcpy(CSaveGame::blockWriters, writers, sizeof writers);
        std::memcpy(CSaveGame::blockReaders, readers, sizeof readers);
        S::CloseFile();
        S::FreeBuffer();
        S::saveErrorCode = 0;
        CTextTable::Unload(false);
        CFileAccess::SelectDataFolder("");
        SaveProgressTest::TearDown();
    }

    // The record of the running game with the version word, no stunt jumps and, from version 3, block 28.
    sf::File FileOfVersion(int32_t version, const Bytes& postEffects) const
    {
        sf::File file;
        CSimpleVariablesRecord record;
        CSaveGame::CollectSimpleVariables(&record);
        file.record.assign(record.bytes, record.bytes + CSimpleVariablesRecord::kSize);
        const uint32_t word = sf::VersionWord(version);
        // The collected record describes the running game; only its first four bytes, the version
        // word, are replaced.
        std::memcpy(file.record.data(), &word, 4);
        file.blocks.assign(27, {});
        // The list has no entry for block 0, so index 23 is block 24; its single word is a jump
        // count of 0, which the real reader accepts.
        file.blocks[23] = {sf::I32(0)};
        if (version >= 3)
            file.blocks.push_back({sf::I32(348), postEffects});
        // Of the versions used here, only 2 is written with sync counters.
        file.syncCounters = version == 2;
        return file;
    }
    // Writes the file under the name that Load then finds in the static loadFileName. The rejected
    // flag is not looked at; the tests judge by the result and the log.
    bool LoadFile(const sf::File& file)
    {
        folders.WriteUser("VRXQZsf1.b", file.Bytes());
        std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", "VRXQZsf1.b");
        bool rejected = false;
        return CSaveGame::Load(&rejected);
    }
    // The line, or the line followed by where it happened: " (block <n>; <slot and file>)".
    bool Logged(const std::string& line) const
    {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        for (const std::string& l : log)
            if (l == line || l.rfind(line + " (block ", 0) == 0)
                return true;
        return false;
    }

    // Static because the sink is a lambda without captures and cannot reach the fixture's log
    // itself.
    inline static std::vector<std::string>* g_log = nullptr;
    testkit::TempFolders folders;
    CSaveGame::BlockFunction writers[CSaveGame::kBlockCount] = {};
    CSaveGame::BlockFunction readers[CSaveGame::kBlockCount] = {};
    std::vector<std::string> log;
    float savedRate = 0.0f;
};

// A record from elsewhere: both vision modes set leaves night vision alone on, a fade strength out of range is
// brought into 0..255, and the flag bytes count as set when not 0.
TEST(PostEffectRecordTest, ARecordPutsItsSettingsBackWithinTheirRanges)
{
    struct Case {
        const char* what;
        uint8_t night, infrared, fadeOn;
        int32_t amount;
        uint8_t spare, flash;
        uint8_t wantNight, wantInfrared;
        int32_t wantAmount;
    };
    // The second case sets both modes and 300, expecting infrared off and a strength of 255; the
    // third turns 9 into 1 and -5 into 0. Spare 7 and flash 200 in the first case must both end as
    // 1.
    const Case cases[] = {
        {"night vision", 1, 0, 1, 0, 7, 200, 1, 0, 0},
        {"both modes", 1, 1, 0, 300, 0, 0, 1, 0, 255},
        {"infrared", 0, 9, 2, -5, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record(CSaveGame::kPostEffectSize, 0);
        // Filled from the current settings first, with false for copying out, so that the fields
        // not overridden below are loaded back with the values they already have.
        CSaveGame::CopyPostEffects(record.data(), false);
        record[40] = c.night;
        record[41] = c.infrared;
        record[42] = c.fadeOn;
        std::memcpy(record.data() + 44, &c.amount, 4);
        record[56] = c.spare;
        record[68] = c.flash;
        CSaveGame::CopyPostEffects(record.data(), true);
        EXPECT_EQ(CPostProcessing::nightVision, c.wantNight);
        EXPECT_EQ(CPostProcessing::infrared, c.wantInfrared);
        EXPECT_EQ(CPostProcessing::filterFadeOn, c.fadeOn != 0 ? 1 : 0);
        EXPECT_EQ(CPostProcessing::filterFadeAmount, c.wantAmount);
        EXPECT_EQ(CPostProcessing::spareEffectFlag, c.spare != 0 ? 1 : 0);
        EXPECT_EQ(CPostProcessing::flashSetting, c.flash != 0 ? 1 : 0);
    }
    CPostProcessing::Reset();
    CPostProcessing::SetFilterFade(false, -1);
    CPostProcessing::flashSetting = 0;
}

// The record is taken at 0.25 and the live value then moved to 0.5, so the result tells whether
// block 28 was read: 0.5 stays after version 2, and 0.25 returns with version 4.
TEST_F(SaveProgressFileTest, AVersionTwoFileHasNoBlock28AndThePostEffectsKeepTheirValues)
{
    CStreamingSettings::peLightChangeRate = 0.25f;
    Bytes effects(348);
    CSaveGame::CopyPostEffects(effects.data(), false);
    CStreamingSettings::peLightChangeRate = 0.5f;

    ASSERT_TRUE(LoadFile(FileOfVersion(2, effects)));
    EXPECT_EQ(CStreamingSettings::peLightChangeRate, 0.5f);

    ASSERT_TRUE(LoadFile(FileOfVersion(4, effects)));
    EXPECT_EQ(CStreamingSettings::peLightChangeRate, 0.25f);

    sf::File hostile = FileOfVersion(4, effects);
    // Only the jump count is bad, one more than the pool takes, and no records follow. The named
    // diagnostic shows that this block stopped the load.
    hostile.blocks[23] = {sf::I32(257)};
    EXPECT_FALSE(LoadFile(hostile));
    EXPECT_TRUE(Logged("Loading error: STUNTJUMPS"));
}

// Blocks 13 to 28 as the shared writer makes them load through the readers, with and without sync counters.
TEST_F(SaveProgressFileTest, TheWorldStateBlocksOfAFileLoadThroughTheirReaders)
{
    for (int32_t b = 13; b < CSaveGame::kBlockCount; ++b)
        CSaveGame::blockReaders[b] = readers[b];
    const int32_t savedMoney = CPlayerRecord::Get(-1).money;
    sf::ProgressBlocks progress;
    progress.money = 4242;
    // One triple: slot 3, flags 0x4000 and 0xFFFF for no link.
    progress.markerTriples = {3, 0x4000, 0xFFFF};
    for (const int32_t version : {2, 4}) {
        sf::File file = FileOfVersion(version, {});
        // Keeps the 12 empty blocks and drops the rest, including the block 28 that FileOfVersion
        // adds from version 3. Build then supplies everything from block 13 on, with block 28 only
        // when asked; without the cut the blocks would be there twice and out of step.
        file.blocks.resize(12);
        const std::vector<sf::Block> world = progress.Build(version >= 3);
        file.blocks.insert(file.blocks.end(), world.begin(), world.end());
        // Set to 0 in each pass, so 4242 can come only from the file just loaded.
        CPlayerRecord::Get(-1).money = 0;
        EXPECT_TRUE(LoadFile(file)) << version;
        EXPECT_EQ(CPlayerRecord::Get(-1).money, 4242) << version;
    }
    // One above the size of 40 that the writer stores, so the player block fails within an
    // otherwise unchanged file.
    progress.playerInfoSize = 41;
    sf::File file = FileOfVersion(4, {});
    file.blocks.resize(12);
    const std::vector<sf::Block> world = progress.Build();
    file.blocks.insert(file.blocks.end(), world.begin(), world.end());
    EXPECT_FALSE(LoadFile(file));
    EXPECT_TRUE(Logged("Loading error: PLAYERINFO"));
    CPlayerRecord::Get(-1).money = savedMoney;
}

} // namespace
