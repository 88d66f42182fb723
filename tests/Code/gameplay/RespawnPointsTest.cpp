#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/StatTracker.h"

namespace {

constexpr int32_t kProgress = 181;

class RespawnPointsTest : public ::testing::Test {
protected:
    float savedProgress = 0.0f;
    uint8_t savedWorldRegion = 0;

    void SetUp() override
    {
        savedProgress = CStatTracker::ReadValue(kProgress);
        CStatTracker::WriteValue(kProgress, 0.0f);
        CZoneMap::Init();
        savedWorldRegion = CZoneMap::mapZones[0].region;
        CZoneMap::mapZones[0].region = 0;
        // Region 1 east of x = 0, region 2 west of it; the far south is region 0.
        CZoneMap::AddZone("EASTR", 3, 1, "EASTR", 1, -1000, -100, 1000, 1000, 100);
        CZoneMap::AddZone("WESTR", 3, 2, "WESTR", -1000, -1000, -100, -1, 1000, 100);
        CRespawnPoints::Reset();
    }
    void TearDown() override
    {
        CRespawnPoints::Reset();
        CZoneMap::mapZones[0].region = savedWorldRegion;
        CZoneMap::Init();
        CStatTracker::WriteValue(kProgress, savedProgress);
    }
    struct Result {
        CVec3 position{-1.0f, -1.0f, -1.0f};
        float heading = -1.0f;
    };
    static Result Hospital(float x, float y, float z = 0.0f)
    {
        Result r;
        CRespawnPoints::FindHospitalRestart(r.position, r.heading, x, y, z);
        return r;
    }
    static Result Police(float x, float y, float z = 0.0f)
    {
        Result r;
        CRespawnPoints::FindPoliceRestart(r.position, r.heading, x, y, z);
        return r;
    }
};

TEST_F(RespawnPointsTest, NearestUnlockedPointWithTheRegionFactor)
{
    struct Case {
        const char* what;
        float progress;
        CVec3 fall;
        float heading;   // of the expected point, -1 when none qualifies
    } cases[] = {
        // Points: A east (10, 0) heading 1; B west (-20, 0) heading 2 needs progress 5; C east (100, 0) heading 3;
        // D (0, -2200) in region 0, heading 4.
        {"nearest in the same region", 5, {5, 0, 0}, 1},
        // From (-5, 0) in region 2: A is 15 away but in region 1 (90); B is 15 away in region 2.
        {"other region counts six times", 5, {-5, 0, 0}, 2},
        {"locked point never chosen", 4, {-19, 0, 0}, 1},
        // From (-2, 0): A 12 x 6 = 72 loses to B at 18.
        {"same region wins at a fifth of the distance", 5, {-2, 0, 0}, 2},
        // From region 0 (south of the regions) no factor: A (about 1010) beats D in region 0 (1190).
        {"region 0 applies no factor", 5, {5, -1010, 0}, 1},
    };
    CRespawnPoints::AddHospitalPoint({10, 0, 0}, 0, 1);
    CRespawnPoints::AddHospitalPoint({-20, 0, 0}, 5, 2);
    CRespawnPoints::AddHospitalPoint({100, 0, 0}, 0, 3);
    CRespawnPoints::AddHospitalPoint({0, -2200, 0}, 0, 4);
    for (const Case& c : cases) {
        CStatTracker::WriteValue(kProgress, c.progress);
        EXPECT_EQ(Hospital(c.fall.x, c.fall.y).heading, c.heading) << c.what;
    }
}

TEST_F(RespawnPointsTest, SixTimesRuleTiesKeepTheFirstPoint)
{
    // From (-1, 0) in region 2: E (5, 0) in region 1 is 6 away -> 36; W (-37, 0) in region 2 is 36 away.
    CRespawnPoints::AddPolicePoint({5, 0, 0}, 0, 1);
    CRespawnPoints::AddPolicePoint({-37, 0, 0}, 0, 2);
    EXPECT_EQ(Police(-1, 0).heading, 1);
    CRespawnPoints::Reset();
    CRespawnPoints::AddPolicePoint({-37, 0, 0}, 0, 2);
    CRespawnPoints::AddPolicePoint({5, 0, 0}, 0, 1);
    EXPECT_EQ(Police(-1, 0).heading, 2);
    // Just inside the other region's advantage: W one unit further loses.
    CRespawnPoints::Reset();
    CRespawnPoints::AddPolicePoint({-38, 0, 0}, 0, 2);
    CRespawnPoints::AddPolicePoint({5, 0, 0}, 0, 1);
    EXPECT_EQ(Police(-1, 0).heading, 1);
}

TEST_F(RespawnPointsTest, NoQualifyingPointKeepsTheCallersValues)
{
    Result r = Hospital(0, 0);
    EXPECT_EQ(r.heading, -1.0f);
    CRespawnPoints::AddPolicePoint({10, 0, 0}, 3, 1);
    r = Police(5, 0);
    EXPECT_EQ(r.heading, -1.0f);
    EXPECT_EQ(r.position, CVec3(-1, -1, -1));
    // Police stations start from 99999.9: a point further away than that is never chosen.
    CRespawnPoints::Reset();
    CRespawnPoints::AddPolicePoint({50, 0, 0}, 0, 1);
    EXPECT_EQ(Police(50, -200000).heading, -1.0f);
    CRespawnPoints::AddHospitalPoint({50, 0, 0}, 0, 1);
    EXPECT_EQ(Hospital(50, -200000).heading, 1.0f);
}

TEST_F(RespawnPointsTest, ZoneForcedRestartAndSearchOverride)
{
    CRespawnPoints::AddHospitalPoint({10, 0, 0}, 0, 1);
    CRespawnPoints::AddPolicePoint({10, 0, 0}, 0, 1);
    CRespawnPoints::hospitalZone = {{500, 500, 7}, 20.0f, 45.0f};
    // Inside the hospital zone (ground distance only): its centre and heading; the police list ignores it.
    Result r = Hospital(510, 500, 90);
    EXPECT_EQ(r.position, CVec3(500, 500, 7));
    EXPECT_EQ(r.heading, 45.0f);
    EXPECT_EQ(Police(510, 500).heading, 1.0f);
    EXPECT_EQ(Hospital(520, 500).heading, 1.0f);   // on the rim: outside

    // A forced restart wins over the zone, serves either list once.
    CRespawnPoints::SetForcedRestart({1, 2, 3}, 90.0f);
    r = Police(510, 500);
    EXPECT_EQ(r.position, CVec3(1, 2, 3));
    EXPECT_EQ(r.heading, 90.0f);
    r = Hospital(510, 500);
    EXPECT_EQ(r.position, CVec3(500, 500, 7));
    CRespawnPoints::SetForcedRestart({1, 2, 3}, 90.0f);
    CRespawnPoints::CancelForcedRestart();
    EXPECT_EQ(Hospital(0, 0).heading, 1.0f);

    // The search override measures from its point once: the fall far away lands in the zone.
    CRespawnPoints::OverrideSearchPoint(505, 505, 0);
    EXPECT_EQ(Hospital(0, 0).heading, 45.0f);
    EXPECT_EQ(Hospital(0, 0).heading, 1.0f);
    CRespawnPoints::OverrideSearchPoint(505, 505, 0);
    CRespawnPoints::CancelSearchPointOverride();
    EXPECT_EQ(Hospital(0, 0).heading, 1.0f);
}

TEST_F(RespawnPointsTest, EleventhPointIsRefused)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(CRespawnPoints::AddHospitalPoint({float(100 + i), 0, 0}, 0, float(i)));
    EXPECT_FALSE(CRespawnPoints::AddHospitalPoint({0, 0, 0}, 0, 99.0f));
    EXPECT_EQ(CRespawnPoints::hospitals.count, 10);
    EXPECT_EQ(Hospital(0, 0).heading, 0.0f);
    EXPECT_TRUE(CRespawnPoints::AddPolicePoint({0, 0, 0}, 0, 5.0f));
}

TEST_F(RespawnPointsTest, SaveBlockKeepsForcedRestartWithoutHeading)
{
    CRespawnPoints::AddHospitalPoint({10, 20, 30}, 2, 45.0f);
    CRespawnPoints::AddPolicePoint({-5, 6, 7}, 0, 180.0f);
    CRespawnPoints::AddPolicePoint({8, 9, 10}, 1, 270.0f);
    CRespawnPoints::SetForcedRestart({1, 2, 3}, 90.0f);
    CRespawnPoints::OverrideSearchPoint(4, 5, 6);
    CRespawnPoints::fadeAfterArrest = 0;
    CRespawnPoints::policeZone = {{11, 12, 13}, 14.0f, 15.0f};

    std::vector<uint8_t> block;
    CRespawnPoints::Save(block);
    ASSERT_EQ(block.size(), 2u + 20 + 2 + 40 + 1 + 12 + 2 + 20 + 20);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[22], 2);   // the police count
    EXPECT_EQ(block[64], 1);   // forced restart
    EXPECT_EQ(block[77], 1);
    EXPECT_EQ(block[78], 0);

    CRespawnPoints::Reset();
    ASSERT_TRUE(CRespawnPoints::Load(block.data(), block.size()));
    std::vector<uint8_t> again;
    CRespawnPoints::Save(again);
    EXPECT_EQ(again, block);
    EXPECT_EQ(CRespawnPoints::searchOverride, 0);
    Result r = Hospital(0, 0);
    EXPECT_EQ(r.position, CVec3(1, 2, 3));
    EXPECT_EQ(r.heading, 0.0f);
    EXPECT_EQ(CRespawnPoints::policeStations.requiredProgress[1], 1);

    // A short block loads nothing.
    EXPECT_FALSE(CRespawnPoints::Load(block.data(), block.size() - 1));
    EXPECT_EQ(CRespawnPoints::hospitals.count, 0);
    EXPECT_EQ(CRespawnPoints::fadeAfterArrest, 1);
}

TEST_F(RespawnPointsTest, SavedCountsAboveTenAreCut)
{
    // Twelve hospitals in the block: ten kept, the other two read past so the rest still loads.
    std::vector<uint8_t> block = {12, 0};
    for (int i = 0; i < 12; ++i) {
        const float f[4] = {float(i), 0, 0, float(i)};
        const int32_t progress = 0;
        block.insert(block.end(), reinterpret_cast<const uint8_t*>(f), reinterpret_cast<const uint8_t*>(f) + 16);
        block.insert(block.end(), reinterpret_cast<const uint8_t*>(&progress),
                     reinterpret_cast<const uint8_t*>(&progress) + 4);
    }
    std::vector<uint8_t> rest;
    CRespawnPoints::Reset();
    CRespawnPoints::AddPolicePoint({1, 1, 1}, 0, 33.0f);
    CRespawnPoints::Save(rest);
    block.insert(block.end(), rest.begin() + 2, rest.end());   // the police list onwards
    ASSERT_TRUE(CRespawnPoints::Load(block.data(), block.size()));
    EXPECT_EQ(CRespawnPoints::hospitals.count, 10);
    EXPECT_EQ(CRespawnPoints::hospitals.headings[9], 9.0f);
    EXPECT_EQ(CRespawnPoints::policeStations.count, 1);
    EXPECT_EQ(CRespawnPoints::policeStations.headings[0], 33.0f);
}

} // namespace
