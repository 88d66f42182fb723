#include <gtest/gtest.h>

#include <set>

#include "Code/Core/FrameClock.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

using Areas = std::set<int32_t>;

// Every outdoor area in the archive (one footpath node in each), streamed through the game's own converter, with
// the player's ped standing at a point of each test's choosing.
class RoadStreamingTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        CRoadNetwork::Init();
        CRoadNetwork::ResetForNewGame();
        m_folders.Install();
        ASSERT_TRUE(CArchiveReader::Init(5));
        CArchiveReader::SetLastReadEnd(0);
        CResourceStreamer::ClearArchiveList();
        CResourceStreamer::SetConverter(nullptr);

        testkit::RoadNetworkWriter roads;
        for (int32_t area = 0; area < 64; ++area)
            roads.AddPedNode((area % 8) * 750.0f - 2625.0f, (area / 8) * 750.0f - 2625.0f, 0.0f);
        testkit::ArchiveWriter archive;
        roads.AddToArchive(archive, true);
        m_folders.WriteData("TEXDB/VRX3.IMG", archive.Build());
        ASSERT_GE(CResourceStreamer::AddArchive("TEXDB\\VRX3.IMG", 1), 0);
        CResourceStreamer::Init();

        m_player = new CPlayerPedEntity(0);
        CPlayerRecord::ms_players[0].ped = m_player;
        m_savedTime = CFrameClock::gameTimeMs;
        m_savedPrevious = CFrameClock::history[0];
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::history[0] = 10000;
    }
    void TearDown() override
    {
        CRoadNetwork::RemoveAllAreas();
        CRoadNetwork::ResetForNewGame();
        // Areas still requested would leave the streamer busy for the tests after (busy streaming hushes speech).
        CResourceStreamer::CancelAllRequests();
        testkit::StopStreamer();
        CResourceStreamer::SetConverter(nullptr);
        for (CVehicleEntity* v : m_vehicles)
            delete v;
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete m_player;
        ResetPlayerRecords();
        TearDownWorld();
        CRoadNetwork::Init();
        CFrameClock::gameTimeMs = m_savedTime;
        CFrameClock::history[0] = m_savedPrevious;
    }

    void PlayerAt(float x, float y) { m_player->SetPosition(CVec3(x, y, 0.0f)); }
    CVehicleEntity* VehicleAt(float x, float y, uint8_t source, uint8_t kind)
    {
        CVehicleEntity* v = new CVehicleEntity;
        v->creationSource = source;
        v->vehicleKind = kind;
        v->SetPosition(CVec3(x, y, 0.0f));
        m_vehicles.push_back(v);
        return v;
    }
    // The next frame: `ms` of game time later.
    static void Frame(uint32_t ms)
    {
        CFrameClock::history[0] = CFrameClock::gameTimeMs;
        CFrameClock::gameTimeMs += ms;
        CRoadNetwork::UpdateAreaStreaming(false);
    }
    static void Complete() { CResourceStreamer::LoadRequestedNow(false); }
    static const CResourceRecord& Record(int32_t area)
    {
        return CResourceStreamer::GetRecord(CRoadNetwork::kFirstAreaResourceId + area);
    }
    static Areas Requested()
    {
        Areas out;
        for (int32_t a = 0; a < 64; ++a)
            if (Record(a).state == RESSTATE_REQUESTED)
                out.insert(a);
        return out;
    }
    static Areas Loaded()
    {
        Areas out;
        for (int32_t a = 0; a < 64; ++a)
            if (CRoadNetwork::IsAreaLoaded(a))
                out.insert(a);
        return out;
    }

    testkit::TempFolders m_folders;
    CPlayerPedEntity* m_player = nullptr;
    std::vector<CVehicleEntity*> m_vehicles;
    uint32_t m_savedTime = 0, m_savedPrevious = 0;
};

TEST_F(RoadStreamingTest, TheSquareAroundThePlayerStreamsOncePer512Milliseconds)
{
    PlayerAt(100, -60);
    // 10000 -> 10200 stays in one 512 ms period (bit 9 and above unchanged).
    Frame(200);
    EXPECT_EQ(Requested(), Areas{});
    Frame(400);
    EXPECT_EQ(Requested(), (Areas{27, 28, 35, 36}));
    EXPECT_EQ(Record(36).flags, RESFLAG_KEEP);
    Complete();
    EXPECT_EQ(Loaded(), (Areas{27, 28, 35, 36}));
    EXPECT_NE(CRoadNetwork::NodeAt({36, 0}), nullptr) << "read through the archive and the game's converter";

    // Walking north-east: the new square is requested and what left it is removed, at the next period only.
    PlayerAt(400, 400);
    Frame(10);
    EXPECT_EQ(Loaded(), (Areas{27, 28, 35, 36}));
    Frame(600);
    EXPECT_EQ(Loaded(), (Areas{36}));
    EXPECT_EQ(Record(27).state, RESSTATE_NOT_LOADED);
    EXPECT_EQ(Requested(), (Areas{37, 44, 45}));
    Complete();
    EXPECT_EQ(Loaded(), (Areas{36, 37, 44, 45}));

    // Without a player nothing is wanted.
    CPlayerRecord::ms_players[0].ped = nullptr;
    Frame(600);
    EXPECT_EQ(Loaded(), Areas{});
    CPlayerRecord::ms_players[0].ped = m_player;
}

TEST_F(RoadStreamingTest, PointRequestsMissionVehiclesAndTheLoadBoxWantTheirAreas)
{
    PlayerAt(100, -60);
    // A point request runs the update at once, for one update only.
    CRoadNetwork::RequestLoadAtPoint(-2000.0f, 2000.0f, 0.0f);
    Frame(0);
    EXPECT_EQ(Requested(), (Areas{27, 28, 35, 36, 48, 49, 56, 57}));
    Complete();
    Frame(0);
    EXPECT_EQ(Loaded().size(), 8u) << "no update within the period once the request is served";
    Frame(600);
    EXPECT_EQ(Loaded(), (Areas{27, 28, 35, 36}));

    // Mission vehicles (creation source 2) of the road-going kinds.
    VehicleAt(2500, -2500, 2, 0);
    VehicleAt(-2500, -2500, 2, 5);   // boat
    VehicleAt(-2500, -2500, 2, 3);   // helicopter
    VehicleAt(2500, 2500, 1, 0);     // random traffic
    Frame(600);
    EXPECT_EQ(Requested(), (Areas{6, 7, 14, 15}));

    // The load box is requested at once, held for the mission.
    CRoadNetwork::SetLoadBox(2000, 2100, 2000, 2100);
    EXPECT_EQ(Requested(), (Areas{6, 7, 14, 15, 54}));
    EXPECT_EQ(Record(54).flags, RESFLAG_MISSION_HOLD);
    EXPECT_EQ(Record(6).flags, RESFLAG_KEEP);

    // The streamer's load-around-a-point asks for the square of +-350 with no flags.
    CRoadNetwork::RequestAreasAroundPoint(-2900, -2900);
    EXPECT_EQ(Record(0).state, RESSTATE_REQUESTED);
    EXPECT_EQ(Record(0).flags, 0);
    EXPECT_EQ(Record(1).state, RESSTATE_NOT_LOADED);
}

TEST_F(RoadStreamingTest, ATeleportKeepsOnlyTheLoadBoxAndMissionVehicleAreas)
{
    PlayerAt(100, -60);
    VehicleAt(2500, -2500, 2, 0);
    CRoadNetwork::SetLoadBox(2000, 2100, 2000, 2100);
    Complete();
    EXPECT_EQ(Loaded(), (Areas{6, 7, 14, 15, 27, 28, 35, 36, 54}));

    PlayerAt(-1000, 1000);
    Frame(600);
    EXPECT_EQ(Loaded(), (Areas{6, 7, 14, 15, 35, 54}));
    Complete();
    EXPECT_EQ(Loaded(), (Areas{6, 7, 14, 15, 34, 35, 42, 43, 54}));

    // The box lasts until it is cleared.
    CRoadNetwork::ClearLoadBox();
    Frame(600);
    EXPECT_EQ(Loaded(), (Areas{6, 7, 14, 15, 34, 35, 42, 43}));
    EXPECT_FALSE(CRoadNetwork::AreAreasLoaded(2000, 2100, 2000, 2100));

    CRoadNetwork::RemoveAllAreas();
    EXPECT_EQ(Loaded(), Areas{});
    EXPECT_EQ(Record(35).state, RESSTATE_NOT_LOADED);
}

} // namespace
