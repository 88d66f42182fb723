#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/Core/NameKey.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/LoadingScreen.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "StreamerFixture.h"
#include "testkit/ByteWriter.h"

namespace {

using ArchiveDirectoryBinding = StreamerFixture;

TEST_F(ArchiveDirectoryBinding, BindsEntriesByExtension)
{
    Model("tree", 100);
    m_conv.texDicts["tree"] = 3;
    m_conv.animBlocks["ped"] = 5;

    testkit::ArchiveWriter w;
    w.AddPattern("tree.dff", 1, 0)                        // 0 model 100
        .AddPattern("TREE.TXD", 1, 0)                     // 1 texture dictionary slot 3
        .AddPattern("unknown.dff", 1, 0)                  // 2 no model of that name
        .AddPattern("a.col", 1, 0)                        // 3 collision slot 0
        .AddPattern("b.COL", 2, 0)                        // 4 collision slot 1
        .AddPattern("city.ipl", 1, 0)                     // 5 placement slot 0
        .AddPattern("nodes12.dat", 1, 0)                  // 6 path area 12
        .AddPattern("nodes99.dat", 1, 0)                  // 7 path area past the table
        .AddPattern("abcdefghijklmnopqrstu.dff", 1, 0)    // 8 dot more than 20 characters in
        .AddPattern("ped.ifp", 1, 0)                      // 9 animation block 5
        .AddPattern("carrec.rrr", 1, 0)                   // 10 recording name without a number
        .AddPattern("carrec7.rrr", 1, 0)                  // 11 recording 7
        .AddPattern("mission.scm", 1, 0)                  // 12 streamed script 3
        .AddPattern("readme.txt", 1, 0)                   // 13 unknown extension
        .AddPattern("noext", 1, 0);                       // 14 no dot
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();

    struct Case {
        int32_t id;
        size_t file; // index in the archive
    } bound[] = {
        {100, 0}, {kFirstTexDictId + 3, 1}, {kFirstCollisionId + 0, 3}, {kFirstCollisionId + 1, 4},
        {kFirstPlacementId + 0, 5}, {kFirstPathAreaId + 12, 6}, {kFirstAnimBlockId + 5, 9},
        {kFirstCarRecordingId + 7, 11}, {kFirstScriptId + 3, 12},
    };
    for (const Case& c : bound) {
        const CResourceRecord& r = CResourceStreamer::GetRecord(c.id);
        EXPECT_EQ(r.offset, w.SectorOf(c.file)) << "id " << c.id;
        EXPECT_EQ(r.archive, 0) << "id " << c.id;
        EXPECT_EQ(r.flags, 0) << "id " << c.id;
        EXPECT_TRUE(CResourceStreamer::HasArchiveEntry(c.id)) << "id " << c.id;
    }
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstCollisionId + 1).sectors, 2u);

    // Nothing claimed the rest: no record got an entry past its table.
    int32_t withEntry = 0;
    for (int32_t id = 0; id < kResourceIdCount; ++id)
        withEntry += CResourceStreamer::HasArchiveEntry(id);
    EXPECT_EQ(withEntry, 9);

    // Chains: neighbours with ids are linked; an entry without an id breaks the chain.
    EXPECT_EQ(CResourceStreamer::GetRecord(100).nextOnDisc, kFirstTexDictId + 3);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstTexDictId + 3).nextOnDisc, -1);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstCollisionId).nextOnDisc, kFirstCollisionId + 1);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstPlacementId).nextOnDisc, kFirstPathAreaId + 12);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstPathAreaId + 12).nextOnDisc, -1);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstCarRecordingId + 7).nextOnDisc, kFirstScriptId + 3);

    // The model-less directory keeps the unnamed model file, archive index in the offset's top bits.
    const CArchiveDirectory* modelLess = CResourceStreamer::ModelLessDirectory();
    ASSERT_NE(modelLess, nullptr);
    uint32_t offset = 0, size = 0;
    ASSERT_TRUE(modelLess->FindByName("UNKNOWN.DFF", &offset, &size));
    EXPECT_EQ(offset, w.SectorOf(2));
    EXPECT_EQ(size, 1u);

    EXPECT_STREQ(CResourceStreamer::GetArchiveFileName(100), "VRX3");
    EXPECT_STREQ(CResourceStreamer::GetArchiveFileName(101), "txd");
}

TEST_F(ArchiveDirectoryBinding, FirstArchiveWinsAndArchiveSizeReplacesStreamingSize)
{
    Model("tree", 100);
    Model("rock", 101);
    Model("bush", 102);
    testkit::ArchiveWriter first;
    first.AddPattern("tree.dff", 1, 0).Add("rock.dff", testkit::PatternBytes(3 * 2048, 0), 0, 3);
    testkit::ArchiveWriter second;
    second.AddPattern("tree.dff", 2, 0).Add("bush.dff", testkit::PatternBytes(5 * 2048, 0), 5, 2);
    AddArchive("TEXDB\\VRX3.IMG", first);
    AddArchive("TEXDB\\VRX_INT.IMG", second);
    CResourceStreamer::Init();

    EXPECT_EQ(CResourceStreamer::GetRecord(100).archive, 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(100).sectors, 1u);
    EXPECT_EQ(CResourceStreamer::GetRecord(101).sectors, 3u); // archive size 0: the streaming size
    EXPECT_EQ(CResourceStreamer::GetRecord(102).archive, 1);
    EXPECT_EQ(CResourceStreamer::GetRecord(102).sectors, 5u); // a non-zero archive size wins
    // The ignored duplicate breaks the second archive's chain.
    EXPECT_EQ(CResourceStreamer::GetRecord(102).nextOnDisc, -1);
    EXPECT_STREQ(CResourceStreamer::GetArchiveFileName(102), "VRX_INT");
    // The read buffer holds the largest file in two halves.
    EXPECT_EQ(CResourceStreamer::BufferHalfSectors(), 3u);
}

TEST_F(ArchiveDirectoryBinding, MissingAndMalformedArchivesBindNothing)
{
    Model("tree", 100);
    EXPECT_EQ(CResourceStreamer::AddArchive("TEXDB\\MISSING.IMG", 1), 0);
    EXPECT_FALSE(CResourceStreamer::GetArchiveListEntry(0).opened);

    // A count larger than the file holds, and an entry pointing past the end.
    testkit::ByteWriter lying;
    lying.U32(0).U32(1000000).U32(1).U16(1).U16(0).FixedString("tree.dff", 24);
    m_folders.WriteData("LYING.IMG", lying.Take());
    ASSERT_EQ(CResourceStreamer::AddArchive("LYING.IMG", 1), 1);
    testkit::ByteWriter past;
    past.U32(0).U32(1).U32(50).U16(4).U16(0).FixedString("tree.dff", 24).Align(2048);
    m_folders.WriteData("PAST.IMG", past.Take());
    ASSERT_EQ(CResourceStreamer::AddArchive("PAST.IMG", 1), 2);

    CResourceStreamer::Init();
    EXPECT_FALSE(CResourceStreamer::HasArchiveEntry(100));
    // A model with no archive entry is not queued: there is nothing to read.
    CResourceStreamer::RequestResource(100, 0);
    EXPECT_EQ(CResourceStreamer::GetRecord(100).state, RESSTATE_NOT_LOADED);
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);
}

uint32_t g_directoryClock = 0;
std::vector<uint32_t> g_loadingFrames;

// While a loading screen is up, a long directory draws a loading frame whenever 34 ms have passed; without the screen
// it draws none.
TEST_F(ArchiveDirectoryBinding, ALongDirectoryKeepsTheLoadingScreenGoing)
{
    testkit::ArchiveWriter w;
    for (int32_t i = 0; i < 20; ++i)
        w.AddPattern(("m" + std::to_string(i) + ".dff").c_str(), 1, 0);
    AddArchive("TEXDB\\VRX3.IMG", w);
    const uint8_t savedActive = CLoadingProgress::active;
    for (const uint8_t screen : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(screen);
        g_directoryClock = 0;
        g_loadingFrames.clear();
        LoadingScreenSetClock([] { return g_directoryClock += 10; });   // each entry takes 10 ms
        gameStepObserver = [](const char* call) {
            if (std::string(call) == "CLoadingProgress::Render()")
                g_loadingFrames.push_back(g_directoryClock);
        };
        CLoadingProgress::active = screen;
        CResourceStreamer::Init();
        gameStepObserver = nullptr;
        LoadingScreenSetClock(nullptr);
        if (!screen) {
            EXPECT_TRUE(g_loadingFrames.empty());
            continue;
        }
        ASSERT_GE(g_loadingFrames.size(), 4u);
        for (size_t i = 1; i < g_loadingFrames.size(); ++i)
            EXPECT_GE(g_loadingFrames[i] - g_loadingFrames[i - 1], 34u);
    }
    CLoadingProgress::active = savedActive;
}

TEST_F(ArchiveDirectoryBinding, FullListRefusesFurtherArchives)
{
    testkit::ArchiveWriter w;
    w.AddPattern("x.dff", 1, 0);
    for (int i = 0; i < kArchiveListSize; ++i) {
        const std::string name = "A" + std::to_string(i) + ".IMG";
        m_folders.WriteData(name, w.Build());
        EXPECT_EQ(CResourceStreamer::AddArchive(name.c_str(), 0), i);
    }
    m_folders.WriteData("LAST.IMG", w.Build());
    EXPECT_EQ(CResourceStreamer::AddArchive("LAST.IMG", 0), -1);
}

TEST(ArchiveDirectory, FindsByNameAndKeyAndDropsWhenFull)
{
    CArchiveDirectoryEntry storage[2];
    CArchiveDirectory dir(2, storage);
    CArchiveDirectoryEntry a;
    a.offset = 7;
    a.streamingSize = 3;
    std::snprintf(a.name, sizeof(a.name), "Cuts.dat");
    CArchiveDirectoryEntry b = a;
    b.offset = 9;
    std::snprintf(b.name, sizeof(b.name), "other.ifp");
    dir.AddEntry(a);
    dir.AddEntry(b);
    dir.AddEntry(b); // full: dropped with a console line
    EXPECT_EQ(dir.Count(), 2);

    uint32_t offset = 0, size = 0;
    EXPECT_TRUE(dir.FindByName("CUTS.DAT", &offset, &size));
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(dir.FindByKey(NameKeyUpperCase("OTHER.IFP"), &offset, &size));
    EXPECT_EQ(offset, 9u);
    EXPECT_FALSE(dir.FindByName("missing.dat", &offset, &size));
}

TEST(ArchiveDirectory, EntryNameIsAlwaysTerminated)
{
    testkit::ByteWriter w;
    w.U32(12).U16(3).U16(4);
    for (int i = 0; i < 24; ++i)
        w.U8('x');
    const std::vector<uint8_t> bytes = w.Take();
    const CArchiveDirectoryEntry e = ParseArchiveDirectoryEntry(std::span<const uint8_t, 32>(bytes.data(), 32));
    EXPECT_EQ(e.offset, 12u);
    EXPECT_EQ(e.streamingSize, 3);
    EXPECT_EQ(e.archiveSize, 4);
    EXPECT_EQ(std::string(e.name), std::string(23, 'x'));
}

} // namespace
