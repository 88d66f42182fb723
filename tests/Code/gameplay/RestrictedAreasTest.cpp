/*
 * Checks the story-locked regions, the riot rectangles and the gate search against a real player
 * ped and wanted state. The fixture links both into player record 0, and each test then sets
 * static game state (stat 181, the clock, the riot and cheat flags) and a position before calling
 * the code. Results are read from the wanted state, from return values or from an offset written
 * by the gate search. As that state is static and outlives a test, teardown has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PlayerPedEntity.h"
#include "testkit/PlayerPools.h"
#include "testkit/TempFolders.h"

namespace {

class RestrictedAreasTest : public ::testing::Test {
protected:
    testkit::TempFolders folders;
    CWantedState wanted;
    CPedEntity* player = nullptr;

    void SetUp() override
    {
        // The ped is created after the pools start and deleted before they stop; keep that order.
        testkit::StartPlayerPools();
        folders.Install();
        CStatTracker::Init();
        player = new CPedEntity(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CWantedState::ResetLimits();
        // A nonzero clock lets the region test tell a change time of 0 (forced check) from one
        // stamped with the current time (50000).
        CFrameClock::gameTimeMs = 50000;
    }
    void TearDown() override
    {
        // The ped only borrows playerData from the static player record, so it is detached before
        // the delete.
        player->playerData = nullptr;
        delete player;
        // The wanted state is this fixture's: the player record must not keep (and later free) it.
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CRestrictedAreas::riotFlag = 0;
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        CFrameClock::gameTimeMs = 0;
        CFrameClock::frameCounter = 0;
        CStatTracker::Init();
        testkit::StopPlayerPools();
    }
    // The default height of 10 keeps the player under the 950 limit, so only tests that pass z
    // exercise that limit.
    void PlaceAt(float x, float y, float z = 10.0f) { player->SetPosition(CVec3(x, y, z)); }
};

TEST_F(RestrictedAreasTest, LockedRegionsForceLevelFourByStory)
{
    struct Case {
        const char* what;
        float x, y, z;
        float story;
        int32_t levelBefore;
        int32_t expected;
    } cases[] = {
        {"region A before the story opens it", 0, 1500, 10, 1, 0, 4},
        {"region A once opened", 0, 1500, 10, 2, 0, 0},
        {"region B at story 0", -2000, 0, 10, 0, 1, 4},
        {"region B at story 1", -2000, 0, 10, 1, 1, 1},
        {"outside both", 500, -500, 10, 0, 0, 0},
        {"above height 950", 0, 1500, 951, 0, 0, 0},
        {"already at level 4 or more", 0, 1500, 10, 0, 5, 5},
    };
    for (const Case& c : cases) {
        // Clears the level and change time left by the previous case, so that a raise to 4 can't
        // be carried over.
        wanted.Init();
        wanted.SetLevel(c.levelBefore);
        CStatTracker::WriteValue(181, c.story);
        PlaceAt(c.x, c.y, c.z);
        CRestrictedAreas::Check(true);
        EXPECT_EQ(wanted.level, c.expected) << c.what;
        // Only cases where the check itself raised the level have a change time to test; the row
        // starting at 5 is left out.
        if (c.expected == 4 && c.levelBefore < 4) {
            EXPECT_EQ(wanted.lastLevelChangeTime, 0u) << c.what;
        }
    }
    // Without force only on frames whose counter ends in 18 (of 32), and the change time stays.
    wanted.Init();
    CStatTracker::WriteValue(181, 0.0f);
    PlaceAt(0, 1500);
    CFrameClock::frameCounter = 17;
    CRestrictedAreas::Check(false);
    EXPECT_EQ(wanted.level, 0);
    // 50 leaves 18 when divided by 32, so this frame is due, while 17 above was not.
    CFrameClock::frameCounter = 32 + 18;
    CRestrictedAreas::Check(false);
    EXPECT_EQ(wanted.level, 4);
    EXPECT_EQ(wanted.lastLevelChangeTime, 50000u);
}

TEST_F(RestrictedAreasTest, RiotRectanglesExcludeTheirEdges)
{
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{1700, -1500, true}, {1620, -1100, false}, {2824, -1500, false}, {1700, -2178, false},
                 {1700, -1067, false}, {200, -1500, true},  {157, -1500, false}, {100, -1500, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CRestrictedAreas::IsInRiotRectangle(c.x, c.y), c.inside) << c.x << " " << c.y;
    PlaceAt(1700, -1500);
    EXPECT_FALSE(IsPlayerInRiotArea()) << "no riot";
    CRestrictedAreas::riotFlag = 1;
    EXPECT_TRUE(IsPlayerInRiotArea());
    PlaceAt(1620, -1100);
    EXPECT_FALSE(IsPlayerInRiotArea()) << "on the edge";
    // The player still stands on the edge and riotFlag is still 1, so the cheat is what lifts the
    // rectangle limit here.
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;
    EXPECT_TRUE(IsPlayerInRiotArea()) << "the cheat";
    PlaceAt(1700, -1500, 951);
    EXPECT_FALSE(IsPlayerInRiotArea()) << "above 950 even with the cheat";
}

TEST_F(RestrictedAreasTest, GatesAndHomeRegions)
{
    CVec3 offset(1, 2, 3);
    // Story 0: gates 1 and 3. From the origin looking north-east only gate 3 lies ahead.
    CStatTracker::WriteValue(181, 0.0f);
    float d = CRestrictedAreas::FindNearestGate(false, 0, 0, 5, 1, 1, 0, &offset);
    // The distance is measured on the ground: the -5 in the offset's z doesn't count.
    EXPECT_NEAR(d, std::hypot(2770.0f, 277.0f), 0.01f);
    EXPECT_EQ(offset, CVec3(2770, 277, -5));
    d = CRestrictedAreas::FindNearestGate(true, 0, 0, 5, 1, 0, 0, &offset);
    EXPECT_NEAR(d, std::hypot(82.0f, 1021.0f), 0.01f) << "every active gate";
    // Story 1: gates 2 and 3; story 2: none, the offset untouched.
    CStatTracker::WriteValue(181, 1.0f);
    // Facing -x puts gate 3, at x = 2770, behind the player, which leaves gate 2.
    d = CRestrictedAreas::FindNearestGate(false, 0, 0, 0, -1, 0, 0, &offset);
    EXPECT_NEAR(d, std::hypot(1568.0f, 537.0f), 0.01f);
    CStatTracker::WriteValue(181, 2.0f);
    // Earlier calls overwrote the offset, so it gets known values again to show that a failed
    // search writes nothing.
    offset = CVec3(1, 2, 3);
    EXPECT_EQ(CRestrictedAreas::FindNearestGate(true, 0, 0, 0, 1, 0, 0, &offset), CRestrictedAreas::kNoGate);
    EXPECT_EQ(offset, CVec3(1, 2, 3));

    EXPECT_EQ(CRestrictedAreas::GetRegionOfPoint(1670, -1137), 1);
    EXPECT_EQ(CRestrictedAreas::GetRegionOfPoint(-1810, 884), 2);
    EXPECT_EQ(CRestrictedAreas::GetRegionOfPoint(2161, 2140), 3);
    // This is the midpoint of the first and third points above: (1670 + 2161) / 2 = 1915.5 and
    // (-1137 + 2140) / 2 = 501.5.
    EXPECT_EQ(CRestrictedAreas::GetRegionOfPoint(1915.5f, 501.5f), 1) << "as near 1 as 3: 1";
}

} // namespace
