/*
 * Checks how crimes, time and nearby police change a player's wanted points, and how the level
 * drawn from those points limits the pursuit. The fixture links player record, ped and wanted
 * state to one another, so crimes reported through CCrimeReporter end up in its own wanted member.
 * Tests then move the game clock by hand and call Update, which runs the crime queue, the decay
 * and the timers. Limits, clock, statistics and region are global, so SetUp and TearDown both set
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/PlayerPools.h"
#include "testkit/TempFolders.h"
#include "testkit/WantedWatch.h"

namespace {

// A player ped (type 0) at the origin with its own wanted state, over the real ped and vehicle pools; cops and
// police cars are placed where a case needs them.
class WantedStateTest : public ::testing::Test {
protected:
    testkit::TempFolders folders;
    CWantedState wanted;
    CPedEntity* player = nullptr;
    // Owns the peds made through Ped(), the player included. TearDown deletes them, so a test must
    // not delete one itself.
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;

    void SetUp() override
    {
        // The pools must be up before the first ped is made, and TearDown stops them after the
        // last ped and vehicle are deleted.
        testkit::StartPlayerPools();
        folders.Install();
        player = Ped(0, CVec3(0, 0, 0));
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CWantedState::ResetLimits();
        CStatTracker::Init();
        // Well above zero, so a test can set lastDecayTime to 0 to mean "long ago" and make the
        // next Update due at once.
        CFrameClock::gameTimeMs = 100000;
        CWeatherSystem::weatherRegion = 1;
        currentArea = 0;
    }
    void TearDown() override
    {
        // Unlinked before the deletes below, so the player's destructor runs without a link to the
        // shared player data.
        player->playerData = nullptr;
        // The wanted record is this fixture's own: no later world shut-down may free it.
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        for (CPedEntity* p : peds)
            delete p;
        for (CVehicleEntity* v : vehicles)
            delete v;
        // The maximum level is static: without this reset a test that lowers it would cap the
        // levels of the tests after it.
        CWantedState::ResetLimits();
        CWeatherSystem::weatherRegion = 0;
        CFrameClock::gameTimeMs = 0;
        CStatTracker::Init();
        testkit::StopPlayerPools();
    }
    // The returned pointer is borrowed from the fixture. The cases use type 6 for cops and type 4
    // for victims.
    CPedEntity* Ped(int32_t type, const CVec3& at)
    {
        CPedEntity* p = new CPedEntity(type);
        p->SetPosition(at);
        peds.push_back(p);
        return p;
    }
    CVehicleEntity* PoliceCar(const CVec3& at)
    {
        CVehicleEntity* v = new CVehicleEntity;
        v->vehicleFlags |= VehicleFlag::countedAsPolice;
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->SetPosition(at);
        vehicles.push_back(v);
        return v;
    }
    void Advance(uint32_t ms) { CFrameClock::gameTimeMs += ms; }
};

TEST_F(WantedStateTest, PointsGiveTheLevelUnderTheCeiling)
{
    // Most pairs sit on either side of a threshold: 179 points are still level 1 and 180 are level
    // 2; 4599 are level 5 and 4600 level 6.
    const std::pair<int32_t, int32_t> table[] = {{49, 0},   {50, 1},   {179, 1},  {180, 2},  {550, 3},
                                                 {1200, 4}, {2399, 4}, {4599, 5}, {4600, 6}, {9200, 6}};
    for (auto [points, level] : table) {
        wanted.points = points;
        wanted.UpdateLevel();
        EXPECT_EQ(wanted.level, level) << points;
    }
    // UpdateLevel writes the capped value back into points, so the excess over the ceiling is lost
    // and not just hidden from the level.
    wanted.points = 20000;
    wanted.UpdateLevel();
    EXPECT_EQ(wanted.points, 9200) << "the start-up ceiling";
    EXPECT_EQ(wanted.maxPursuers, 10);
    EXPECT_EQ(wanted.roadBlockChance, 30);
    // Setting a maximum explicitly, even the top level 6, brings the points ceiling down from 9200
    // to 6900. The stored points follow at the next UpdateLevel.
    CWantedState::SetMaximumLevel(6);
    wanted.UpdateLevel();
    EXPECT_EQ(wanted.points, 6900);
    CWantedState::SetMaximumLevel(7);   // ignored
    EXPECT_EQ(CWantedState::maximumPoints, 6900);

    // SetLevel lands 20 points above the level's threshold: 4600 + 20 = 4620 here, and 1200 + 20 =
    // 1220 for level 4 below.
    wanted.SetLevel(6);
    EXPECT_EQ(wanted.points, 4620);
    wanted.SetLevel(2);
    const int32_t levelTwo = wanted.points;
    EXPECT_LT(levelTwo, 4620);
    wanted.SetLevel(9);   // outside 0-6: the points stay, not the top level's
    EXPECT_EQ(wanted.points, levelTwo);
    wanted.SetLevel(-1);
    EXPECT_EQ(wanted.points, levelTwo);
    EXPECT_EQ(wanted.level, 2);
    CWantedState::SetMaximumLevel(2);
    wanted.SetLevel(5);   // capped at the maximum
    EXPECT_EQ(wanted.level, 2);
    wanted.SetLevelRaisingMaximum(4);
    EXPECT_EQ(CWantedState::maximumLevel, 4);
    EXPECT_EQ(wanted.points, 1220);
    wanted.SetLevelNoDrop(1);
    EXPECT_EQ(wanted.level, 4);
    // With this flag set, SetLevel(0) leaves the level at 4. TearDown does not touch the cheat
    // flags, so the test clears the one it set.
    CCheatCodes::flags[CWantedState::kNeverWantedCheat] = 1;
    wanted.SetLevel(0);
    CCheatCodes::flags[CWantedState::kNeverWantedCheat] = 0;
    EXPECT_EQ(wanted.level, 4);
}

TEST_F(WantedStateTest, BackingOffZeroesTheLimitsButNotTheLevel)
{
    wanted.SetLevel(4);
    wanted.flags |= 0x2;
    wanted.Update();   // the back-off change recomputes the limits
    EXPECT_EQ(wanted.level, 4);
    EXPECT_EQ(wanted.maxPursuers, 0);
    EXPECT_EQ(wanted.maxPoliceCars, 0);
    EXPECT_EQ(wanted.roadBlockChance, 0);
    EXPECT_EQ(wanted.AllowedAirUnits(), 0);
    // The pursuer slots are empty here, yet a cop 5 away is refused: the limit of 0 decides, not
    // the lack of a slot.
    EXPECT_FALSE(wanted.MakeRoomForPursuer(Ped(6, CVec3(5, 0, 0))));
    // Level and points were kept, so clearing the flag and one Update bring back level 4's limits
    // without another SetLevel.
    wanted.flags = 0;
    wanted.Update();
    EXPECT_EQ(wanted.maxPursuers, 6);
    EXPECT_EQ(wanted.AllowedAirUnits(), 2);
}

TEST_F(WantedStateTest, ASeenCrimeCountsAtOnceAndOnlyOnce)
{
    CPedEntity* victim = Ped(4, CVec3(2, 0, 0));
    Ped(6, CVec3(10, 0, 0));   // a cop within 14
    CCrimeReporter::Report(1, victim, player);
    EXPECT_EQ(wanted.level, 1) << "a seen crime gives level 1";
    EXPECT_EQ(wanted.points, 70);
    // The 70 points are level 1's threshold of 50 plus 20. This second kind adds 30, and 100 is
    // still short of the 180 for level 2.
    CCrimeReporter::Report(4, victim, player);
    EXPECT_EQ(wanted.points, 100);
    EXPECT_EQ(CPoliceRadioEmitter::reportState, 0) << "no level rise: nothing announced";
    CCrimeReporter::Report(4, victim, player);
    EXPECT_EQ(wanted.points, 100) << "the same kind and victim again";
    // Reports that are not the player's, and kind 0, change nothing.
    CCrimeReporter::Report(4, player, victim);
    CCrimeReporter::Report(0, victim, player);
    EXPECT_EQ(wanted.points, 100);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1) << "forcing level 1 freed the first entry";
}

TEST_F(WantedStateTest, AnUnseenCrimeWaitsHalfASecondInTheQueue)
{
    CPedEntity* victim = Ped(4, CVec3(2, 0, 0));
    wanted.lastDecayTime = CFrameClock::gameTimeMs;
    CCrimeReporter::Report(17, victim, player);   // no police near
    EXPECT_EQ(wanted.points, 0);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1);
    Advance(400);
    wanted.lastDecayTime = 0;   // a queue pass now: still within 500 ms
    wanted.Update();
    EXPECT_EQ(wanted.points, 0);
    // 400 + 101 = 501 ms since the report, one past the half second. Its 25 points then count, but
    // level 1 needs 50.
    Advance(101);
    wanted.lastDecayTime = 0;
    wanted.Update();
    EXPECT_EQ(wanted.points, 25);
    EXPECT_EQ(CPoliceRadioEmitter::reportState, 0) << "still level 0";
    CCrimeReporter::Report(17, victim, player);   // a repeat within 10 s adds nothing
    // Two seconds pass but one Update takes a single decay step, 25 to 24. The loss depends on how
    // often Update runs, not on the whole time elapsed.
    Advance(2000);
    wanted.Update();
    EXPECT_EQ(wanted.points, 24) << "only the decay of one point";
    Advance(9000);   // past 10 s the entry is freed
    wanted.Update();
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);
}

TEST_F(WantedStateTest, GoodCitizenBonusPaysInsteadOfACrime)
{
    CPedEntity* criminal = Ped(20, CVec3(2, 0, 0));
    criminal->criminalBonus = 1;
    Ped(6, CVec3(5, 0, 0));
    // Not linked into the world: the hurt is a crime like any other.
    CCrimeReporter::Report(2, criminal, player);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 0);
    EXPECT_EQ(wanted.level, 1);
    // In the world (the second player's ped counts as linked) and the player not wanted: the bonus instead.
    wanted.Init();
    CPlayerRecord::ms_players[1].ped = criminal;
    CCrimeReporter::Report(2, criminal, player);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 50);
    EXPECT_NE(CScreenMessages::bigMessages[0][0].text, nullptr);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);
    EXPECT_EQ(wanted.level, 0);
    // A dying criminal: nothing at all.
    criminal->pedState = PED_DIE;
    CCrimeReporter::Report(2, criminal, player);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 50);
    EXPECT_EQ(wanted.level, 0);
    // TearDown deletes this ped but does not clear the second player's record, which would be left
    // pointing at freed memory.
    CPlayerRecord::ms_players[1].ped = nullptr;
    CScreenMessages::bigMessages[0][0] = CScreenMessage{};
}

TEST_F(WantedStateTest, DecayFollowsRegionInteriorVehicleAndPolice)
{
    struct Case {
        const char* what;
        int32_t level;
        uint16_t region;
        int32_t area;
        bool policeNear;
        // Points lost by the first Update more than 1000 ms after the last decay.
        int32_t lost;
    } cases[] = {
        {"level 1, region 1: one a second", 1, 1, 0, false, 1},
        {"level 1, region 0: two", 1, 0, 0, false, 2},
        {"level 1, region 4: two", 1, 4, 0, false, 2},
        {"level 2, region 1: none", 2, 1, 0, false, 0},
        {"level 2, region 0 indoors: none", 2, 0, 3, false, 0},
        {"level 2, region 0 outdoors: two", 2, 0, 0, false, 2},
        {"police within 18: waits", 1, 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        wanted.SetLevel(c.level);
        CWeatherSystem::weatherRegion = c.region;
        currentArea = c.area;
        CPedEntity* cop = c.policeNear ? Ped(6, CVec3(17, 0, 0)) : nullptr;
        const int32_t before = wanted.points;
        wanted.lastDecayTime = CFrameClock::gameTimeMs;
        Advance(1000);
        wanted.Update();   // exactly 1000 ms: not yet
        EXPECT_EQ(wanted.points, before) << c.what;
        Advance(1);
        wanted.Update();
        EXPECT_EQ(before - wanted.points, c.lost) << c.what;
        // A decay step restarts the timer, even when it takes 0 points. Nearby police leave the
        // timer alone, so the step stays overdue until they are gone.
        EXPECT_EQ(wanted.lastDecayTime == CFrameClock::gameTimeMs, !c.policeNear) << c.what;
        if (cop)
            cop->pedState = PED_DEAD;   // no longer a witness
    }
    currentArea = 0;
}

// Three count: the cop at 9.9, the flagged car at 5 and the car at 7.
TEST_F(WantedStateTest, PoliceCountTakesLivingCopsAndPoliceCarsInRange)
{
    Ped(6, CVec3(9.9f, 0, 0));
    Ped(6, CVec3(10, 0, 0));   // exactly on the radius: out
    Ped(4, CVec3(1, 0, 0));
    CPedEntity* dead = Ped(6, CVec3(1, 0, 0));
    dead->pedState = PED_DIE;
    PoliceCar(CVec3(0, 5, 0));
    CVehicleEntity* wreck = PoliceCar(CVec3(0, 6, 0));
    wreck->SetStatus(5);
    CVehicleEntity* model = PoliceCar(CVec3(0, 7, 0));
    // Removes the flag PoliceCar() set, so this car can count through its model index alone.
    model->vehicleFlags = 0;
    model->SetModelIndexOnly(497);
    EXPECT_EQ(CWantedState::CountPoliceNear(CVec3(0, 0, 0), 10.0f), 3);
}

TEST_F(WantedStateTest, SuspensionIsRememberedForTwentySeconds)
{
    wanted.SetLevel(3);
    wanted.Suspend();
    EXPECT_EQ(wanted.level, 0);
    // Level 3's own points, 550 + 20, are kept as the floor while the level itself reads 0.
    EXPECT_EQ(wanted.pointsFloor, 570);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(132), 3.0f);
    wanted.SetLevelNoDrop(1);   // the first seen crime restores the old level
    EXPECT_EQ(wanted.level, 3);
    wanted.Suspend();
    // At exactly 20000 ms the old level is still remembered; one millisecond more clears both it
    // and the floor.
    Advance(20000);
    wanted.Update();
    EXPECT_EQ(wanted.levelBeforeSuspend, 3);
    Advance(1);
    wanted.Update();
    EXPECT_EQ(wanted.levelBeforeSuspend, 0);
    EXPECT_EQ(wanted.pointsFloor, 0);
}

TEST_F(WantedStateTest, HighLevelSecondsReachTheStatistics)
{
    wanted.SetLevel(5);
    wanted.Update();
    for (int32_t s = 0; s < 3; ++s) {
        // Just over a second, so each pass adds one whole second to both statistics. They are read
        // after the level has dropped to 2 and Update has run again.
        Advance(1001);
        wanted.Update();
    }
    wanted.SetLevel(2);
    wanted.Update();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(51), 3.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(52), 3.0f);
}

TEST_F(WantedStateTest, PursuersDropTheDeadAndTheFarthest)
{
    wanted.SetLevel(2);   // three pursuers
    CPedEntity* near = Ped(6, CVec3(3, 0, 0));
    CPedEntity* far = Ped(6, CVec3(30, 0, 0));
    CPedEntity* mid = Ped(6, CVec3(10, 0, 0));
    EXPECT_TRUE(wanted.AddPursuer(near));
    EXPECT_TRUE(wanted.AddPursuer(far));
    EXPECT_TRUE(wanted.AddPursuer(mid));
    EXPECT_EQ(wanted.pursuerCount, 3);
    EXPECT_TRUE(wanted.AddPursuer(mid)) << "already pursuing";
    EXPECT_EQ(wanted.pursuerCount, 3);
    EXPECT_EQ(std::count(std::begin(wanted.pursuers), std::end(wanted.pursuers), mid), 1);
    // The pursuers stand 3, 10 and 30 away, so mid is second nearest and far is third. A count of
    // 0 admits nobody, not even the nearest.
    EXPECT_TRUE(wanted.IsAmongNearestPursuers(mid, 2));
    EXPECT_FALSE(wanted.IsAmongNearestPursuers(far, 2));
    EXPECT_FALSE(wanted.IsAmongNearestPursuers(near, 0));
    // A newcomer nearer than the farthest takes its slot.
    CPedEntity* newcomer = Ped(6, CVec3(5, 0, 0));
    EXPECT_TRUE(wanted.MakeRoomForPursuer(newcomer));
    EXPECT_TRUE(wanted.AddPursuer(newcomer));
    EXPECT_FALSE(wanted.IsPursuer(far));
    EXPECT_EQ(wanted.pursuerCount, 3);
    // One farther than all of them finds no room; a dead pursuer always makes room.
    CPedEntity* distant = Ped(6, CVec3(50, 0, 0));
    EXPECT_FALSE(wanted.MakeRoomForPursuer(distant));
    EXPECT_FALSE(wanted.AddPursuer(distant));
    near->pedState = PED_DEAD;
    // AddPursuer drops the dead cop itself, without a MakeRoomForPursuer call first. That leaves
    // mid at 10, newcomer at 5 and distant at 50.
    EXPECT_TRUE(wanted.AddPursuer(distant));
    EXPECT_FALSE(wanted.IsPursuer(near));
    // Ten slots full with nobody to drop: the cop is not added and the answer says so.
    CWantedState full;
    full.maxPursuers = 10;
    for (int32_t i = 0; i < CWantedState::kPursuerSlots; ++i)
        full.pursuers[i] = Ped(6, CVec3(0.5f, 0, 0));
    // 9 is below the limit of 10, so the count suggests room although all ten slots are taken. The
    // result must come from finding a free slot.
    full.pursuerCount = 9;   // a count that lags behind the slots
    EXPECT_FALSE(full.AddPursuer(Ped(6, CVec3(0.5f, 0, 0))));
    // Removing and compacting.
    wanted.RemovePursuer(mid);
    EXPECT_EQ(wanted.pursuerCount, 2);
    // Removing a pursuer can leave a gap in the slots; compacting moves the two that remain into
    // slots 0 and 1.
    wanted.CompactPursuers();
    EXPECT_NE(wanted.pursuers[0], nullptr);
    EXPECT_NE(wanted.pursuers[1], nullptr);
    EXPECT_EQ(wanted.pursuers[2], nullptr);
    // The lower level must come first, as it sets the new limit of one. The excess pursuer dropped
    // is then distant at 50, and newcomer at 5 stays.
    wanted.SetLevel(1);
    wanted.DropExcessPursuers();
    EXPECT_EQ(wanted.pursuerCount, 1);
    EXPECT_TRUE(wanted.IsPursuer(newcomer));
}

} // namespace
