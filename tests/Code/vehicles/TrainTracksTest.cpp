/*
 * Writes small track files into a temporary data folder, loads them and checks the resulting
 * static tables of CTrainTracks. Some tests read one track with ReadTrackFile; others go through
 * CTrainEntity::LoadTracks, which also fills in the stations. Because the tables are shared by the
 * whole process and a loaded track is not read again by LoadTracks, the fixture shuts them down
 * before and after each test. A test must therefore write its files before it loads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/render/GamePipelines.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/TrainTracks.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "testkit/AllocationWatch.h"
#include "testkit/TempFolders.h"
#include "testkit/TrackFileWriter.h"

namespace {

using testkit::TrackNodeLine;

// Indexed by track number and paired with CTrainTracks::kFileNames: a test writes through this
// table and reads through that one with the same index. The order is not numeric, since track 1 is
// tracks3.dat and track 2 is tracks2.dat.
const char* const kTrackPaths[] = {"data/paths/tracks.dat", "data/paths/tracks3.dat", "data/paths/tracks2.dat",
                                   "data/paths/tracks4.dat"};

class TrainTracksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host folders are global, so they are remembered before the temporary ones go in, and
        // TearDown puts them back.
        m_saved = OsHostGetFolders();
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CTrainTracks::Shutdown();
    }
    void TearDown() override
    {
        CTrainTracks::Shutdown();
        CTrainService::ClearSwitches();
        OsHostSetFolders(m_saved);
        OsBundleIndexReset();
    }
    // Resets the bundle index after writing, so that a lookup made before the file existed or
    // changed cannot answer for it.
    void Write(int32_t track, const std::string& text)
    {
        m_folders.WriteData(kTrackPaths[track], text);
        OsBundleIndexReset();
    }

    OsHostFolders m_saved;
    testkit::TempFolders m_folders;
};

TEST_F(TrainTracksTest, NodesKeepEighthsAndDistancesInThirdsOverTheClosedLoop)
{
    // Four nodes are listed but the count says 3, so the last one must be ignored. From (0, 0) to
    // (3, 4) is 5 units, stored as 15 thirds.
    Write(0, testkit::TrackFile({{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}, {3.0f, 4.0f, 10.0f}, {12.34f, -0.2f, 1.0f}},
                                true, 3));
    CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[0], 0);
    ASSERT_TRUE(CTrainTracks::IsLoaded(0));
    ASSERT_EQ(CTrainTracks::nodeCount[0], 3) << "the count after \"processed\" bounds the nodes";
    const CTrackNode* n = CTrainTracks::nodes[0];
    EXPECT_EQ(n[0].distance, 0u);
    EXPECT_EQ(n[1].distance, 15u);
    EXPECT_EQ(n[2].distance, 15u) << "the vertical step adds nothing";
    EXPECT_FLOAT_EQ(CTrainTracks::length[0], 10.0f) << "5 + 0 + the closing 5";
    EXPECT_EQ(n[2].z, 80);
    // Reading a file does not sample the rail light; the node is left marked as not sampled.
    EXPECT_EQ(n[1].lightSampled, 0);

    // 12.34 * 8 is 98.72, kept as 98 and read back as 98 / 8 = 12.25. Rounding down instead of
    // toward zero would turn -98.72 into -99.
    Write(1, testkit::TrackFile({{12.34f, -12.34f, 0.0f}, {20.0f, 0.0f, 0.0f}}, false));
    CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[1], 1);
    ASSERT_EQ(CTrainTracks::nodeCount[1], 2);
    EXPECT_EQ(CTrainTracks::nodes[1][0].x, 98);
    EXPECT_EQ(CTrainTracks::nodes[1][0].y, -98) << "truncated toward zero";
    EXPECT_FLOAT_EQ(CTrainTracks::nodes[1][0].Position().x, 12.25f);
}

TEST_F(TrainTracksTest, LongLoopsKeepTheirDistancesBeyondSixteenBits)
{
    // Node 4 lies 28000 units along: 84000 thirds would wrap in 16 bits.
    Write(0, testkit::TrackFile({{-4000.0f, 0.0f, 0.0f}, {-4000.0f, 4000.0f, 0.0f}, {4000.0f, 4000.0f, 0.0f},
                                 {4000.0f, -4000.0f, 0.0f}, {-4000.0f, -4000.0f, 0.0f}},
                                false));
    CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[0], 0);
    ASSERT_EQ(CTrainTracks::nodeCount[0], 5);
    EXPECT_EQ(CTrainTracks::nodes[0][4].distance, 84000u);
    // The legs are 4000 + 8000 + 8000 + 8000 = 28000, and the way back from node 4 to node 0 adds
    // 4000.
    EXPECT_FLOAT_EQ(CTrainTracks::length[0], 32000.0f);
}

TEST_F(TrainTracksTest, BadFilesLeaveTheTrackUnloadedOrKeepTheCompleteLines)
{
    // Starts as a valid node line but is padded past the line limit, so the case that uses it
    // shows that the length ends the reading, not the content.
    const std::string longLine = "1 2 3 0" + std::string(CTrainTracks::kLineSize, ' ') + "\n";
    const std::string valid = testkit::TrackFile({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    // An expected node count of 0 also means that the track must not count as loaded. The last two
    // cases pin the size limit: a file of exactly kFileSize bytes is read, while a larger one is
    // refused whole, even though its surplus is only newlines after valid nodes.
    const struct {
        const char* name;
        std::string text;
        bool write;
        int32_t nodes;
    } cases[] = {
        {"missing file", "", false, 0},
        {"empty file", "", true, 0},
        {"no count", "processed\n", true, 0},
        {"negative count", "-4\n1 2 3 0\n", true, 0},
        {"count above the lines", testkit::TrackFile({{0, 0, 0}, {10, 0, 0}}, false, 9), true, 2},
        {"a broken node line ends the nodes", "3\n0 0 0 0\n5 5\n9 9 9 0\n", true, 1},
        {"overlong line", "3\n0 0 0 0\n" + longLine + "9 9 9 0\n", true, 1},
        {"file above the buffer", valid + std::string(CTrainTracks::kFileSize, '\n'), true, 0},
        {"file exactly the buffer", valid + std::string(CTrainTracks::kFileSize - valid.size(), '\n'), true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTrainTracks::Shutdown();
        // Clears what the case before wrote, so that no case can read an older file.
        testkit::RemoveTree(m_folders.DataFolder() + "/data");
        if (c.write)
            Write(2, c.text);
        else
            OsBundleIndexReset();
        CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[2], 2);
        EXPECT_EQ(CTrainTracks::IsLoaded(2), c.nodes > 0);
        EXPECT_EQ(CTrainTracks::nodeCount[2], c.nodes);
    }
}

// The count line is outside data: a huge count reads the lines there are without a node table of its size.
TEST_F(TrainTracksTest, AHugeCountAllocatesOnlyWhatTheFileCanHold)
{
    for (const int32_t count : {100000000, 2147483647}) {
        SCOPED_TRACE(count);
        CTrainTracks::Shutdown();
        Write(1, testkit::TrackFile({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true, count));
        // Starts after Write, so only allocations made while reading are measured. The largest
        // must stay below 1 MiB, whatever the count line claims.
        testkit::AllocationWatch watch;
        CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[1], 1);
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
        ASSERT_TRUE(CTrainTracks::IsLoaded(1));
        EXPECT_EQ(CTrainTracks::nodeCount[1], 3);
        EXPECT_FLOAT_EQ(CTrainTracks::length[1], 10.0f + 10.0f + std::sqrt(200.0f));
    }
}

TEST_F(TrainTracksTest, StationsComeFromTheFirstSixFlaggedNodesOfTheMainTrackOnly)
{
    // Node 0 is unflagged and nodes 1 to 9 are flagged, so the six stations must be nodes 1 to 6,
    // at x = 100 to 600. The nodes lie on a straight line from x = 0, which makes each station's
    // distance equal to its x.
    std::vector<TrackNodeLine> main;
    for (int32_t i = 0; i < 10; ++i)
        main.push_back({static_cast<float>(i * 100), 0.5f, 2.0f, i == 0 ? 0 : 1});
    Write(0, testkit::TrackFile(main, false));
    // Both nodes are flagged, but track 1 is not the main track, so neither may turn up among the
    // stations.
    Write(1, testkit::TrackFile({{-500.0f, -500.0f, 0.0f, 1}, {-400.0f, -500.0f, 0.0f, 1}}, false));
    CTrainTracks::stations[5][0] = 1.0f;   // a stale value the reload replaces
    CTrainEntity::LoadTracks();
    EXPECT_TRUE(CTrainTracks::IsLoaded(0));
    EXPECT_TRUE(CTrainTracks::IsLoaded(1));
    EXPECT_FALSE(CTrainTracks::IsLoaded(2)) << "a missing file leaves its track out";
    for (int32_t s = 0; s < CTrainTracks::kStations; ++s) {
        EXPECT_FLOAT_EQ(CTrainTracks::stations[s][0], static_cast<float>((s + 1) * 100));
        EXPECT_FLOAT_EQ(CTrainTracks::stations[s][1], 0.5f) << "the file's floats, not the eighths";
        EXPECT_FLOAT_EQ(CTrainTracks::stationDistance[s], static_cast<float>((s + 1) * 100));
    }

    // A second load keeps the tables; the distances are computed again.
    Write(0, testkit::TrackFile({{0, 0, 0}, {1, 0, 0}}, false));
    CTrainEntity::LoadTracks();
    // The new file has two nodes; the count stays at 10 because track 0 was already loaded and its
    // file is not read again.
    EXPECT_EQ(CTrainTracks::nodeCount[0], 10);
}

TEST_F(TrainTracksTest, DefaultStationsStayWithoutFlaggedNodes)
{
    Write(0, testkit::TrackFile({{1600.0f, -1954.0f, 15.0f}, {1760.0f, -1954.0f, 15.0f}, {1760.0f, -1900.0f, 15.0f}},
                                false));
    CTrainEntity::LoadTracks();
    EXPECT_FLOAT_EQ(CTrainTracks::stations[0][0], 1741.0f);
    EXPECT_FLOAT_EQ(CTrainTracks::stations[5][1], 1281.0f);
    // Node 1 is 19 units from the station and node 0 is 141 away. A station takes the distance of
    // its nearest node, here 160, not its own projection on the line.
    EXPECT_FLOAT_EQ(CTrainTracks::stationDistance[0], 160.0f) << "node 1 is nearest to (1741, -1954, 15)";
}

TEST_F(TrainTracksTest, NearestNodeTiesGoToTheLowerTrackThenTheLowerIndex)
{
    // Track 2 gets no file, so the search has to pass over an unloaded track to reach track 3.
    Write(0, testkit::TrackFile({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 10, 0}}, false));
    Write(1, testkit::TrackFile({{10, 0, 0}, {50, 50, 0}}, false));
    Write(3, testkit::TrackFile({{30, 0, 0}, {30, 1, 0}}, false));
    CTrainEntity::LoadTracks();
    const struct {
        CVec3 point;
        int32_t track, node;
    } cases[] = {
        {{10.0f, 0.0f, 0.0f}, 0, 1},    // track 0 and track 1 at the same place
        {{5.0f, 5.0f, 0.0f}, 0, 0},     // nodes 0, 1 and 3 of track 0 equally near
        {{49.0f, 49.0f, 0.0f}, 1, 1},
        {{31.0f, 0.2f, 0.0f}, 3, 0},
        {{20.0f, 0.0f, 3.0f}, 0, 2},    // height counts
    };
    for (const auto& c : cases) {
        int32_t track = -1, node = -1;
        ASSERT_TRUE(CTrainTracks::FindNearestNode(c.point, &track, &node));
        EXPECT_EQ(track, c.track);
        EXPECT_EQ(node, c.node);
    }
    // With no track loaded there is no nearest node, and the search reports that by returning
    // false.
    CTrainTracks::Shutdown();
    int32_t track = -1, node = -1;
    EXPECT_FALSE(CTrainTracks::FindNearestNode(CVec3(0, 0, 0), &track, &node));
}

TEST_F(TrainTracksTest, RailLightMixesDayAndNightNibbles)
{
    const float saved = gDayNightFactor;
    // The high nibble is weighted by the factor and the low one by the rest, each scaled so that
    // 15 gives 0.5. For 0x48 at 0.5 that is 0.5 * 0.1333 + 0.5 * 0.2667 = 0.2.
    const struct {
        float balance;
        uint8_t light;
        float expected;
    } cases[] = {{1.0f, 0xF0, 0.5f}, {0.0f, 0xF0, 0.0f}, {0.5f, 0x48, 0.5f * (4 * 0.5f / 15) + 0.5f * (8 * 0.5f / 15)}};
    for (const auto& c : cases) {
        gDayNightFactor = c.balance;
        EXPECT_FLOAT_EQ(CTrainTracks::LightAt(c.light), c.expected);
    }
    gDayNightFactor = saved;

    // Nothing under the rails: the middle light, not cached.
    Write(0, testkit::TrackFile({{0, 0, 0}, {10, 0, 0}}, false));
    CTrainEntity::LoadTracks();
    // 72 is 0x48, the byte of the mixed case above. Since lightSampled stays 0, this fallback is
    // not mistaken for a sampled value.
    EXPECT_EQ(CTrainTracks::NodeLight(0, 1), 72);
    EXPECT_EQ(CTrainTracks::nodes[0][1].lightSampled, 0);
}

} // namespace
