/*
 * Drives CGangWarManager, which keeps two separate state machines: fightState for a fight the
 * player provokes by killing gang members, and attackState for an enemy attack on one of his
 * zones. GangWarTest sets up three zones and often writes states, timers and densities by hand,
 * then lets Update judge them on the next frame. GangWarWaveTest adds a road, ground, models and
 * weapons so that waves of peds and a car can really be placed. Outcomes are read from zone
 * densities, queued briefs, statistics and the marks on the attackers. The manager, zones,
 * statistics and player records are static, so both fixtures reset what they touch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GangWars.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/streaming/StreamerState.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

// Script global that serves as the mission flag: SetOnMission points the engine's offset at it and
// writes 1 or 0.
constexpr uint32_t kGwMissionVar = 400;
// Statistics that SetUp saves and TearDown writes back, since they are shared with other tests.
constexpr int32_t kGwStats[] = {68, 133, 135, 181, 234, 235, 236, 237};

// Three navigation zones: an enemy zone round the player, the player's zone 5 units east of it (close enough to be
// attacked from it) and a far zone; a player ped on foot in the enemy zone; the clock in 20 ms frames.
class GangWarTest : public ::testing::Test {
public:
    testkit::TaskTestWorld world;
    CPedEntity* player = nullptr;
    float savedStats[std::size(kGwStats)] = {};
    // Pointers into CZoneMap's static table, good until TearDown runs CZoneMap::Init again.
    CZoneInfo* enemy = nullptr;
    CZoneInfo* home = nullptr;
    CZoneInfo* far = nullptr;

    void SetUp() override
    {
        // If the world could not be built, SetUp returns here and the player stays null.
        ASSERT_TRUE(world.Ok());
        for (size_t i = 0; i < std::size(kGwStats); ++i)
            savedStats[i] = CStatTracker::ReadValue(kGwStats[i]);
        CStatTracker::WriteValue(181, 0.0f);
        CZoneMap::Init();
        CZoneMap::AddZone("ENEMY", 0, 0, "ENEMY", 0, 0, -100, 200, 200, 500);
        CZoneMap::AddZone("HOME", 0, 0, "HOME", 205, 0, -100, 400, 200, 500);
        CZoneMap::AddZone("FAR", 0, 0, "FAR", 1000, 1000, -100, 1200, 1200, 500);
        // The first zone added after Init gets index 1, so the three are 1, 2 and 3. Tests rely on
        // this when they use navZones[1], allowed zone 3 or the refused index 4.
        enemy = &CZoneMap::zoneInfos[1];
        home = &CZoneMap::zoneInfos[2];
        far = &CZoneMap::zoneInfos[3];
        player = world.AddPed(0);
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::currentPlayer = 0;
        // The centre of the enemy zone, and 202.5 from the centre of HOME at x = 302.5.
        MovePlayer(100.0f, 100.0f);
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 1;
        // In this region the attack timer runs at full speed.
        CWeatherSystem::weatherRegion = 1;
        CScreenMessages::ClearBriefs();
        CGangWarManager::Init();
        CGangWarManager::enabled = 1;
        // Ten minutes, longer than any test here runs, so no attack breaks in unless a test
        // shortens the timer itself.
        CGangWarManager::attackTimer = 600000.0f;
    }
    void TearDown() override
    {
        // Ends a fight or attack while the player's ped and the zones are still in place; the
        // fields below are then reset one by one.
        CGangWarManager::EndAll(false);
        CGangWarManager::Init();
        CGangWarManager::singleZoneMode = 0;
        CGangWarManager::ignoreMissions = 0;
        CGangWarManager::zone = nullptr;
        CGangWarManager::zoneInfo = nullptr;
        CScriptEngine::WriteGlobalInt(kGwMissionVar, 0);
        CScriptEngine::onMissionVarOffset = 0;
        CCutscenePlayer::cutsceneRunning = 0;
        // The records are static and must not keep pointers to peds of the test world, which goes
        // with the fixture.
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[1].ped = nullptr;
        currentArea = 0;
        CWeatherSystem::weatherRegion = 0;
        CScreenMessages::ClearBriefs();
        CZoneMap::Init();
        // Last, so that nothing in the teardown can alter the statistics after they are restored.
        for (size_t i = 0; i < std::size(kGwStats); ++i)
            CStatTracker::WriteValue(kGwStats[i], savedStats[i]);
    }

    void MovePlayer(float x, float y, float z = 10.0f) { player->GetFullMatrix().position = CVec3(x, y, z); }
    static void SetOnMission(bool on)
    {
        CScriptEngine::onMissionVarOffset = kGwMissionVar;
        CScriptEngine::WriteGlobalInt(kGwMissionVar, on ? 1 : 0);
    }
    // Updates frame by frame until the milliseconds have passed.
    static void Run(uint32_t ms)
    {
        // Time moves in whole frames, rounded up: Run(30) makes two frames and 40 ms.
        for (uint32_t t = 0; t < ms; t += 20) {
            CFrameClock::gameTimeMs += 20;
            ++CFrameClock::frameCounter;
            // Update is never called with a counter whose low byte is 56; the counter jumps from
            // 55 to 57 while the clock still moves by 20 ms.
            if ((CFrameClock::frameCounter & 0xFF) == 56)
                ++CFrameClock::frameCounter;
            CGangWarManager::Update();
        }
    }
    // Takes a ped type, not a gang number: type 7 belongs to gang 0, type 8 to gang 1 (the
    // player's own) and type 9 to gang 2.
    static void Kill(int32_t pedType, int32_t times = 1)
    {
        for (int32_t i = 0; i < times; ++i)
            CGangWarManager::OnGangMemberKilled(pedType);
    }
    // The keys of the queued briefs, in order.
    static std::vector<std::string> Briefs()
    {
        std::vector<std::string> keys;
        // A slot without text is empty. The key may fill its array with no terminator, so its
        // length is capped at the array size.
        for (const CScreenMessage& b : CScreenMessages::briefs)
            if (b.text)
                keys.emplace_back(b.key, strnlen(b.key, sizeof b.key));
        return keys;
    }
    static void SetGangs(CZoneInfo* info, std::initializer_list<std::pair<int32_t, int32_t>> densities)
    {
        // Gangs that are not named end at 0, so each call replaces the whole mix. Densities are
        // bytes and go up to 255.
        std::memset(info->values, 0, 10);
        for (const auto& [gang, d] : densities)
            info->values[gang] = static_cast<uint8_t>(d);
    }
    // A stand-alone member of gang 0, marked as the manager marks its own wave peds. Releasing it
    // clears the mark and turns the creator kind back to random, which the tests check.
    CPedEntity* Attacker(float x, float y)
    {
        CPedEntity* ped = world.AddPed(7);
        ped->GetFullMatrix().position = CVec3(x, y, 10.0f);
        ped->gangWarAttacker = 1;
        ped->SetCreatorKind(PED_CREATOR_MISSION);
        return ped;
    }
    // An attack from the enemy zone on the player's zone, announced with the player where he stands.
    void StartAttack()
    {
        // 10 ms is used up within one 20 ms frame, so the attack starts at once. The zones must be
        // filled first: ChooseAttackTarget wants at least 20 of the enemy next door and 16 of gang
        // 1 in HOME.
        CGangWarManager::attackTimer = 10.0f;
        Run(20);
        ASSERT_EQ(CGangWarManager::attackState, 1);
    }
};

// A fight needs more than 2.1 points of provocation, one point for each kill that counts.
TEST_F(GangWarTest, ProvocationDecaysSoOnlyKillsInQuickSuccessionStartAFight)
{
    SetGangs(enemy, {{0, 30}});
    Kill(8, 5);
    Kill(4, 5);
    EXPECT_EQ(CGangWarManager::provocation, 0.0f) << "only the enemy gangs' members count";

    // 1.0 decays by 0.025 a second: kills 30 s apart never pass 2.1.
    for (int32_t i = 0; i < 3; ++i) {
        // 30 s take off 0.75, so the peaks are 1.0, 1.25 and 1.5, and 0.75 is left after the last
        // pause.
        Kill(7);
        Run(30000);
    }
    EXPECT_EQ(CGangWarManager::fightState, 0);
    EXPECT_LT(CGangWarManager::provocation, 2.1f);

    // Gang 2 has no density in this zone, yet its members add to the same total: 0.75 + 3 = 3.75,
    // well above the threshold.
    Kill(9, 3);
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 1);
    EXPECT_EQ(CGangWarManager::provocation, 0.0f);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_PROV"});
    // The mask 0x60 covers the zone's two display bits: 0x40 is the flash, 0x20 the plain
    // territory colour and 0 not shown.
    EXPECT_EQ(enemy->GetFlags() & 0x60, 0x40) << "the zone flashes";
    EXPECT_EQ(enemy->colourR, 255);
    EXPECT_EQ(enemy->colourA, 160);
    EXPECT_EQ(CGangWarManager::zoneInfo, enemy);
}

// The strongest gang decides. In the refused rows gang 3, 5 or 1 leads, even where gang 0 has 30
// behind it.
TEST_F(GangWarTest, OnlyZonesWhereGangZeroOrTwoDominateCanBeProvoked)
{
    struct Case {
        std::initializer_list<std::pair<int32_t, int32_t>> densities;
        bool starts;
        int32_t dominant, second, level;
    };
    const Case cases[] = {
        {{{0, 30}}, true, 0, 0, 2},
        {{{2, 20}, {0, 5}}, true, 2, 2, 1},
        {{{0, 30}, {2, 29}, {3, 1}}, true, 0, 0, 2},       // the second gives way to a dominant above a third of it
        {{{0, 40}, {2, 10}}, true, 0, 0, 2},
        {{{3, 40}, {0, 30}}, false, 0, 0, 0},
        {{{5, 20}}, false, 0, 0, 0},
        {{{1, 90}}, false, 0, 0, 0},                        // nothing to fight
    };
    for (const Case& c : cases) {
        SetGangs(enemy, c.densities);
        // Cleared for each row, as a row that starts a fight leaves the state set.
        CGangWarManager::fightState = 0;
        // Written directly and followed by a direct call, so neither kills nor decay play a part.
        // The points are spent even when no fight comes of them.
        CGangWarManager::provocation = 2.5f;
        CGangWarManager::StartProvokedFight();
        EXPECT_EQ(CGangWarManager::fightState != 0, c.starts);
        EXPECT_EQ(CGangWarManager::provocation, 0.0f);
        // The gang and level columns of the refused rows are fillers and are not compared.
        if (c.starts) {
            EXPECT_EQ(CGangWarManager::dominantGang, c.dominant);
            EXPECT_EQ(CGangWarManager::secondGang, c.second);
            EXPECT_EQ(CGangWarManager::waveLevel, c.level);
        }
    }
}

// The allowed list acts twice: on a kill, where some listed zone must hold the victim's gang, and
// on the start of a fight, where the player's own zone must be listed.
TEST_F(GangWarTest, KillsAndFightsRespectTheAllowedZonesAndSingleZoneMode)
{
    SetGangs(enemy, {{0, 30}});
    SetGangs(far, {{2, 30}});
    // Indices of no zone are refused (a name the script looked up and did not find gives -1); six at most.
    for (int32_t bad : {-1, 4, 999})
        CGangWarManager::AddAllowedZone(bad);
    EXPECT_EQ(CGangWarManager::allowedZoneCount, 0);
    // The same zone eight times: repeats are stored as they come, and the list stops at six
    // entries.
    for (int32_t i = 0; i < 8; ++i)
        CGangWarManager::AddAllowedZone(3); // FAR
    EXPECT_EQ(CGangWarManager::allowedZoneCount, 6);
    Kill(7);
    EXPECT_EQ(CGangWarManager::provocation, 0.0f) << "no allowed zone holds gang 0";
    // FAR holds gang 2, so these kills count although the player is nowhere near it.
    Kill(9, 3);
    EXPECT_EQ(CGangWarManager::provocation, 3.0f);
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 0) << "the player's zone is not listed";
    EXPECT_FALSE(CGangWarManager::IsZoneAllowed(enemy));
    EXPECT_TRUE(CGangWarManager::IsZoneAllowed(far));

    CGangWarManager::ClearAllowedZones();
    CGangWarManager::singleZoneMode = 1;
    // An index into zoneInfos, here the enemy zone. With the list emptied, this one zone is what
    // IsZoneAllowed accepts.
    CGangWarManager::singleZoneInfo = 1;
    EXPECT_TRUE(CGangWarManager::IsZoneAllowed(enemy));
    EXPECT_FALSE(CGangWarManager::IsZoneAllowed(far));
    Kill(7, 3);
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 1);
    EXPECT_EQ(CGangWarManager::waveLevel, 0) << "single-zone fights start at level 0";

    // Territory display: only the single zone is shown, in the gangs' mixed colours.
    SetGangs(far, {{1, 30}});
    CZoneMap::UpdateTerritoryColours(false);
    EXPECT_EQ(enemy->GetFlags() & 0x60, 0x20);
    EXPECT_EQ(far->GetFlags() & 0x60, 0);
    // The colours are worked out even for a zone that is not shown. Gang 1 is alone in FAR, so
    // this is its unmixed colour.
    EXPECT_EQ(far->colourR, 70);
    EXPECT_EQ(far->colourG, 200);
    EXPECT_EQ(far->colourB, 0);
}

// Absence adds up only outdoors and more than 50 units from the zone: a warning at 10 s, the end
// at 30 s.
TEST_F(GangWarTest, LeavingTheZoneWarnsAfterTenSecondsAndEndsTheFightAfterThirty)
{
    SetGangs(enemy, {{0, 30}});
    Kill(7, 3);
    Run(20);
    ASSERT_EQ(CGangWarManager::fightState, 1);
    CScreenMessages::ClearBriefs();

    // Within 50 of the rectangle counts as in the zone; inside an interior the absence does not run.
    MovePlayer(240.0f, 100.0f);
    // x = 240 is 40 past the edge at 200 and still counts as inside. 40 s would be enough for both
    // limits if it did not.
    Run(40000);
    EXPECT_EQ(CGangWarManager::fightState, 1);
    MovePlayer(1100.0f, 1100.0f);
    currentArea = 3;
    Run(40000);
    EXPECT_EQ(CGangWarManager::fightState, 1) << "no wave spawns and no absence counts in an interior";
    EXPECT_TRUE(Briefs().empty());

    currentArea = 0;
    // The count starts from nothing here, as the interior time was not added. 10.1 s passes the
    // warning, 29.1 s is still short of the end, and 30.1 s passes it.
    Run(10100);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_WARN"});
    Run(19000);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_WARN"}) << "shown once";
    EXPECT_EQ(CGangWarManager::fightState, 1);
    Run(1000);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    EXPECT_EQ(Briefs(), (std::vector<std::string>{"GW_WARN", "GW_FLEE"}));
    EXPECT_EQ(enemy->GetFlags() & 0x60, 0x20) << "the flash gives way to the territory colours";
}

// An even fight state means a wave is out. With no attackers alive the next Update takes that wave
// as beaten, so the tests can set the state without placing any peds.
TEST_F(GangWarTest, ClearedWavesWeakenTheEnemyAndTheLastOneWinsTheZone)
{
    SetGangs(enemy, {{0, 100}, {2, 20}, {1, 240}});
    // Normally filled in when a fight starts; as that step is skipped, both zone pointers are set
    // by hand.
    CGangWarManager::zoneInfo = enemy;
    CGangWarManager::zone = &CZoneMap::navZones[1];
    CGangWarManager::fightState = 2;
    CGangWarManager::fightTime = CFrameClock::gameTimeMs;
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 3);
    // Each enemy loses 30 percent: 100 to 70 and 20 to 14. Gang 1 would gain the 36 lost and reach
    // 276, past what a byte can hold.
    EXPECT_EQ(enemy->values[0], 70);
    EXPECT_EQ(enemy->values[2], 14);
    EXPECT_EQ(enemy->values[1], 255) << "the gain stops at 255 instead of wrapping";
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_CLR1"});

    CScreenMessages::ClearBriefs();
    const float respect = CStatTracker::ReadValue(68);
    // The last wave: the zone is won outright, although 70 and 14 were still left in it.
    CGangWarManager::fightState = 6;
    CGangWarManager::attackTimer = 250000.0f;
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    EXPECT_EQ(enemy->values[0], 0);
    EXPECT_EQ(enemy->values[2], 0);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_YRS"});
    EXPECT_EQ(CStatTracker::ReadValue(68), respect + 45.0f);
    EXPECT_EQ(CGangWarManager::attackTimer, 30000.0f - 20.0f) << "30000, then the frame ran it down";

    // A wave whose weakening leaves 3 or less of every enemy wins at once.
    SetGangs(enemy, {{0, 5}, {1, 10}});
    // Not the last wave, but too little of gang 0 remains to go on, so all 5 pass to gang 1: 10 +
    // 5 = 15.
    CGangWarManager::fightState = 4;
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    EXPECT_EQ(enemy->values[1], 15);
}

// An attack the player ignores adds 30 to the attacker in the zone and takes 30 from statistic 68.
// Statistic 235 goes up only when the zone changes hands because of it.
TEST_F(GangWarTest, AnAttackTheyNeverReachStrengthensTheAttackerAndCostsRespect)
{
    struct Case {
        int32_t homeGang1, homeGang0, respect;
        int32_t gang0After;
        float respectAfter, lost;
    };
    const Case cases[] = {
        {40, 0, 50, 30, 20.0f, 0.0f},
        {40, 15, 10, 45, 0.0f, 1.0f},     // respect stays at 0; the zone is lost
        {16, 240, 50, 255, 20.0f, 0.0f},  // the density stops at 255 and the zone stays the enemy's
    };
    for (const Case& c : cases) {
        SetGangs(enemy, {{0, 30}});
        SetGangs(home, {{1, c.homeGang1}, {0, c.homeGang0}});
        CStatTracker::WriteValue(68, static_cast<float>(c.respect));
        CStatTracker::WriteValue(235, 0.0f);
        CScreenMessages::ClearBriefs();
        StartAttack();
        EXPECT_EQ(CGangWarManager::zoneInfo, home);
        EXPECT_EQ(CGangWarManager::dominantGang, 0);
        // Halfway between the zone's x limits, (205 + 400) / 2. The height matches the player's 10
        // rather than the zone's middle of 200.
        EXPECT_EQ(CGangWarManager::attackPoint.x, 302.5f);
        EXPECT_EQ(CGangWarManager::attackPoint.z, 10.0f);
        // 200 ms for each unit of distance on top of four minutes: 40500 + 240000 = 280500.
        EXPECT_EQ(CGangWarManager::timeLeft, static_cast<int32_t>(202.5f * 200.0f) + 240000);
        EXPECT_NE(CGangWarManager::attackBlip, 0);
        EXPECT_FALSE(CGangWarManager::IsAttackPending()) << "202.5 away";

        // 30 ms last into the second of the two frames that follow.
        CGangWarManager::timeLeft = 30;
        Run(40);
        EXPECT_EQ(CGangWarManager::attackState, 0);
        EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_NOSH"});
        EXPECT_EQ(home->values[0], c.gang0After);
        EXPECT_EQ(CStatTracker::ReadValue(68), c.respectAfter);
        EXPECT_EQ(CStatTracker::ReadValue(235), c.lost);
        EXPECT_EQ(CGangWarManager::attackBlip, 0);
        // The next attack is at least 648000 ms away; the exact value varies, so only the lower
        // bound is checked.
        EXPECT_GE(CGangWarManager::attackTimer, 0.6f * 1080000.0f);
    }
}

// Gang 1 gains 10 but is not raised above 55, and a higher density is left alone: 44 becomes 54,
// 54 becomes 55, 60 stays 60. Statistic 234 counts a win only where gang 1 was behind and moves
// ahead, as with 30 against 35.
TEST_F(GangWarTest, ADefendedAttackRaisesThePlayersGang)
{
    struct Case {
        int32_t gang1, gang0, after;
        float won;
    };
    const Case cases[] = {{30, 35, 40, 1.0f}, {44, 0, 54, 0.0f}, {45, 50, 55, 1.0f}, {54, 0, 55, 0.0f},
                          {60, 0, 60, 0.0f}};
    for (const Case& c : cases) {
        SetGangs(home, {{1, c.gang1}, {0, c.gang0}});
        CStatTracker::WriteValue(234, 0.0f);
        CScreenMessages::ClearBriefs();
        CGangWarManager::zoneInfo = home;
        // Defence under way with no attackers alive, which the next Update takes as a victory.
        CGangWarManager::attackState = 2;
        Run(20);
        EXPECT_EQ(CGangWarManager::attackState, 0);
        EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_WON"});
        EXPECT_EQ(home->values[1], c.after);
        EXPECT_EQ(CStatTracker::ReadValue(234), c.won);
    }
}

// Survivors at the end of the time strengthen their gang by 3 each: 36 + 2 x 3 = 42 beats 40, so
// the zone is lost. The dead one adds nothing but is released like the others.
TEST_F(GangWarTest, AttackersStillStandingWhenTimeRunsOutHoldTheZone)
{
    SetGangs(home, {{1, 40}, {0, 36}});
    CStatTracker::WriteValue(68, 100.0f);
    CStatTracker::WriteValue(235, 0.0f);
    CGangWarManager::zoneInfo = home;
    // Set by hand because no announced attack has chosen the gang whose density is to rise.
    CGangWarManager::dominantGang = 0;
    CGangWarManager::attackState = 2;
    CGangWarManager::timeLeft = 100;
    CPedEntity* a = Attacker(110.0f, 100.0f);
    CPedEntity* b = Attacker(150.0f, 100.0f);
    CPedEntity* dead = Attacker(120.0f, 100.0f);
    dead->pedState = PED_DEAD;
    // Ten frames, though the time is up after about five; the frames left show that the outcome is
    // not applied twice.
    Run(200);
    EXPECT_EQ(CGangWarManager::attackState, 0);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"GW_SLOW"});
    EXPECT_EQ(home->values[0], 42) << "3 for each survivor";
    EXPECT_EQ(CStatTracker::ReadValue(235), 1.0f) << "40 no longer holds 42";
    EXPECT_EQ(CStatTracker::ReadValue(68), 70.0f);
    for (CPedEntity* p : {a, b, dead}) {
        EXPECT_EQ(p->gangWarAttacker, 0);
        EXPECT_EQ(p->creatorKind, PED_CREATOR_RANDOM);
    }
}

// While a fight or mission goes on, the attack timer is held at 30000 instead of running out, so
// no attack comes at once when it is over.
TEST_F(GangWarTest, TheAttackTimerRestsDuringFightsMissionsAndFlights)
{
    SetGangs(enemy, {{0, 30}});
    SetGangs(home, {{1, 40}});

    // Outside weather region 1 the timer runs at 6 %.
    CWeatherSystem::weatherRegion = 2;
    CGangWarManager::attackTimer = 100000.0f;
    Run(1000);
    // 1000 ms x 0.06 = 60 ms taken off.
    EXPECT_NEAR(CGangWarManager::attackTimer, 100000.0f - 60.0f, 0.5f);
    CWeatherSystem::weatherRegion = 1;

    CGangWarManager::fightState = 1;
    CGangWarManager::zone = &CZoneMap::navZones[1];
    CGangWarManager::attackTimer = 10.0f;
    Run(100);
    // Exactly 30000 after five frames: the timer is held there, not set once and then run down.
    EXPECT_EQ(CGangWarManager::attackTimer, 30000.0f);
    EXPECT_EQ(CGangWarManager::attackState, 0);
    CGangWarManager::fightState = 0;

    SetOnMission(true);
    // Makes the mission look as if it was running already. Otherwise Update would see it start and
    // end the war, which is a separate case.
    CGangWarManager::onMissionLastFrame = 1;
    CGangWarManager::attackTimer = 10.0f;
    Run(1000);
    EXPECT_EQ(CGangWarManager::attackTimer, 30000.0f);
    EXPECT_EQ(CGangWarManager::attackState, 0);
    Kill(7, 3);
    EXPECT_EQ(CGangWarManager::provocation, 0.0f) << "kills during a mission do not count";
    // With this switch set, kills count again even though the mission flag is still on.
    CGangWarManager::ignoreMissions = 1;
    Kill(7, 3);
    EXPECT_EQ(CGangWarManager::provocation, 3.0f);
    SetOnMission(false);

    MovePlayer(100.0f, 100.0f, 960.0f);
    // The 3 points from the kills above would start a fight on the next frame and hide the reason
    // why no attack comes.
    CGangWarManager::provocation = 0.0f;
    CGangWarManager::attackTimer = 10.0f;
    Run(20);
    EXPECT_EQ(CGangWarManager::attackState, 0) << "above 950";
    MovePlayer(100.0f, 100.0f);
    // Set again so that the same short timer runs out on the ground, where the attack is allowed.
    CGangWarManager::attackTimer = 10.0f;
    Run(20);
    EXPECT_EQ(CGangWarManager::attackState, 1);
}

// In each of these modes Update leaves the war as it is; one set of kills at the start serves the
// whole test.
TEST_F(GangWarTest, TheWarRestsInTwoPlayerModeCutscenesAndWhenSwitchedOff)
{
    SetGangs(enemy, {{0, 30}});
    CPedEntity* second = world.AddPed(1);
    CPlayerRecord::ms_players[1].ped = second;
    Kill(7, 3);
    Run(1000);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    // Still exactly 3 after a second: even the decay, which would have taken 0.025, has stopped.
    EXPECT_EQ(CGangWarManager::provocation, 3.0f);
    CPlayerRecord::ms_players[1].ped = nullptr;

    CCutscenePlayer::cutsceneRunning = 1;
    Run(1000);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    CCutscenePlayer::cutsceneRunning = 0;

    // Written directly, because SetEnabled(false) would also end everything and clear the
    // provocation that the last step needs.
    CGangWarManager::enabled = 0;
    Run(1000);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    CGangWarManager::SetEnabled(true);
    // The points kept since the kills start the fight in the first frame that really runs.
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 1);
}

TEST_F(GangWarTest, EndingEverythingAbandonsTheAttackAndReleasesTheAttackers)
{
    SetGangs(enemy, {{0, 30}});
    SetGangs(home, {{1, 40}, {0, 10}});
    StartAttack();
    // Copied now, as the manager sets its own field to 0 when the attack ends and the radar is to
    // be asked about this handle.
    const int32_t blip = CGangWarManager::attackBlip;
    CPedEntity* a = Attacker(300.0f, 100.0f);
    CPedEntity* b = Attacker(310.0f, 100.0f);
    // Fight and attack run side by side here, so one call has to end both.
    CGangWarManager::fightState = 3;
    CGangWarManager::provocation = 1.5f;

    // Switching off ends everything; the blip goes although the update no longer runs.
    CGangWarManager::SetEnabled(false);
    EXPECT_FALSE(CGangWarManager::IsActive());
    // 10 + 2 x 3 = 16: giving up an attack adds 3 for each of the two attackers alive.
    EXPECT_EQ(home->values[0], 16);
    EXPECT_EQ(CGangWarManager::provocation, 0.0f);
    EXPECT_EQ(CGangWarManager::attackBlip, 0);
    // The manager's field being 0 is not enough; the blip itself has to be gone from the radar.
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), -1);
    for (CPedEntity* p : {a, b}) {
        EXPECT_EQ(p->gangWarAttacker, 0);
        EXPECT_EQ(p->creatorKind, PED_CREATOR_RANDOM);
    }

    // The player's death or arrest ends the war.
    for (int32_t arrest = 0; arrest < 2; ++arrest) {
        // A new attacker for each pass, since the one before has been released already. The death
        // state goes back to 0 so that both passes begin with a living, free player.
        CPedEntity* c = Attacker(300.0f, 100.0f);
        CGangWarManager::fightState = 4;
        CPlayerRecord& record = CPlayerRecord::ms_players[0];
        record.deathState = 0;
        if (arrest)
            record.ArrestPlayer();
        else
            record.KillPlayer();
        EXPECT_EQ(CGangWarManager::fightState, 0);
        EXPECT_EQ(c->gangWarAttacker, 0);
        record.deathState = 0;
    }

    // A mission starting without an allowed list ends the war too.
    CGangWarManager::enabled = 1;
    // Update compares the mission flag with the last frame's value, and the change from off to on
    // is what ends the fight.
    CGangWarManager::fightState = 2;
    SetOnMission(true);
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 0);
    EXPECT_EQ(CGangWarManager::onMissionLastFrame, 1);
}

// Every zone with gang density counts for one gang. The tie of 5 to 5 in FAR goes to gang 2, so at
// first gangs 1, 0 and 2 hold one zone each.
TEST_F(GangWarTest, TerritoryStatisticsCountTheZonesEachGangHolds)
{
    // Stays without densities, so the share is 1 / 3 and not 1 / 4.
    CZoneMap::AddZone("MORE", 0, 0, "MORE", 2000, 2000, -100, 2100, 2100, 500);
    SetGangs(enemy, {{0, 30}, {2, 10}});
    SetGangs(home, {{1, 40}, {0, 20}, {2, 20}});
    SetGangs(far, {{2, 5}, {0, 5}});
    CStatTracker::WriteValue(237, 3.0f);
    CGangWarManager::UpdateTerritoryStats();
    EXPECT_EQ(CStatTracker::ReadValue(236), 1.0f);
    // A current count of 1 does not lower a stored 3.
    EXPECT_EQ(CStatTracker::ReadValue(237), 3.0f);
    EXPECT_FLOAT_EQ(CGangWarManager::territoryShare, 1.0f / 3.0f) << "the empty zone is not counted";
    EXPECT_EQ(CGangWarManager::rankingGangs[0], 1) << "ties keep the order 1, 0, 2";
    EXPECT_EQ(CGangWarManager::rankingGangs[1], 0);
    EXPECT_EQ(CGangWarManager::rankingGangs[2], 2);

    SetGangs(home, {{2, 40}});
    CGangWarManager::UpdateTerritoryStats();
    EXPECT_EQ(CStatTracker::ReadValue(236), 0.0f);
    EXPECT_EQ(CGangWarManager::territoryShare, 0.0f);
    EXPECT_EQ(CGangWarManager::rankingGangs[0], 2);
    // HOME now belongs to gang 2, which together with FAR makes two.
    EXPECT_EQ(CGangWarManager::rankingCounts[0], 2);
}

// Rows sit on the limits: 20 is enough for the enemy zone and 19 is not, 16 is enough for HOME and
// 15 is not. At x = 300 the player is 2.5 from the centre of HOME and keeps it from being chosen.
TEST_F(GangWarTest, AttackTargetsAreThePlayersZonesNextToAnEnemyZone)
{
    struct Case {
        int32_t enemyTotal, homeGang1;
        float playerX;
        bool found;
    };
    const Case cases[] = {
        {20, 16, 100.0f, true},
        {19, 40, 100.0f, false},   // not enemy enough
        {30, 15, 100.0f, false},   // not the player's enough
        {30, 40, 300.0f, false},   // the player is within 60 of the centre
    };
    for (const Case& c : cases) {
        // Gang 2 rather than 0, so that the gang reported below cannot be a leftover zero.
        SetGangs(enemy, {{2, c.enemyTotal}});
        SetGangs(home, {{1, c.homeGang1}});
        MovePlayer(c.playerX, 100.0f);
        EXPECT_EQ(CGangWarManager::ChooseAttackTarget(), c.found) << c.enemyTotal << " " << c.homeGang1;
        if (c.found) {
            EXPECT_EQ(CGangWarManager::dominantGang, 2);
        }
    }
}

// One bit per gang: gang 2 sets bit 2. The player is 100 from the attack point at first and 200
// after he moves, on either side of the limit of 150.
TEST_F(GangWarTest, TheAttackedGangsModelsAreNeededNearTheAttackPoint)
{
    uint16_t mask = 0;
    CGangWarManager::MarkNeededGangModels(mask);
    EXPECT_EQ(mask, 0);
    CGangWarManager::attackState = 1;
    CGangWarManager::dominantGang = 2;
    CGangWarManager::attackPoint = CVec3(200.0f, 100.0f, 10.0f);
    CGangWarManager::MarkNeededGangModels(mask);
    EXPECT_EQ(mask, 1u << 2);
    // Cleared so that the bit set by the previous call cannot pass for a new one.
    mask = 0;
    MovePlayer(400.0f, 100.0f);
    CGangWarManager::MarkNeededGangModels(mask);
    EXPECT_EQ(mask, 0) << "150 or more away";
}

// A street of car nodes round the player, flat ground, a loaded model of gang 0 and the weapons of levels 0 and 1
// (352 stands for the level-1 gun): the waves of a provoked fight can be placed.
class GangWarWaveTest : public TrafficFixture {
protected:
    static constexpr int32_t kGangModel = 150;
    static constexpr int32_t kGangGroup = 42;
    CPedEntity* player = nullptr;
    // The ped model group is a static table, so its contents and count are kept here and copied
    // back in TearDown.
    int16_t savedGroup[CPedModelGroups::kMaxModels] = {};
    int32_t savedCount = 0;
    CVec3 savedCamera;

    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddGround(-300.0f, 300.0f, 0.0f, 150.0f);
        // A second patch of ground under the far part of the road, where the attack car is placed.
        AddGround(-500.0f, 300.0f, 0.0f, 60.0f);
        std::vector<int32_t> n;
        // The last link reaches 160 beyond the player, where an attack car comes from.
        for (float x : {-260.0f, -290.0f, -330.0f, -345.0f, -520.0f})
            n.push_back(w.AddCarNode(x, 300.0f, 0.0f));
        // Links each node to the one before it, which makes a single unbranched street. Load comes
        // after all nodes and links are in.
        for (size_t i = 1; i < n.size(); ++i)
            Road(n[i - 1], n[i]);
        Load();
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(-300.0f, 300.0f, 0.0f);
        // Owned by the fixture: TearDown deletes this ped itself and leaves it out of the pool
        // sweep.
        player = new CPedEntity(0);
        player->SetModelIndexOnly(kModel);
        player->SetPosition(CVec3(-300.0f, 302.0f, 1.0f));
        CPlayerRecord::ms_players[0].ped = player;
        std::memcpy(savedGroup, CPedModelGroups::models[kGangGroup], sizeof savedGroup);
        savedCount = CPedModelGroups::counts[kGangGroup];
        // The group is cut down to one model, the one marked as loaded, so a random choice from it
        // cannot hit a model that is not there.
        CPedModelGroups::models[kGangGroup][0] = kGangModel;
        CPedModelGroups::counts[kGangGroup] = 1;
        for (int32_t id : {kGangModel, 346, 336, 352})
            SetLoaded(id, true);
        CZoneMap::Init();
        CZoneMap::AddZone("ENEMY", 0, 0, "ENEMY", -500, 100, -100, -100, 500, 500);
        // Gang 0 at 30 makes this an enemy zone that can be provoked and starts at wave level 2.
        CZoneMap::zoneInfos[1].values[0] = 30;
        CScreenMessages::ClearBriefs();
        CGangWarManager::Init();
        CGangWarManager::enabled = 1;
        CGangWarManager::attackTimer = 600000.0f;
    }
    void TearDown() override
    {
        CGangWarManager::EndAll(false);
        CGangWarManager::Init();
        CGangWarManager::zone = nullptr;
        CGangWarManager::zoneInfo = nullptr;
        // Waves leave peds in the pool that no test keeps track of, so each used slot except the
        // player's is destroyed.
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (p != player)
                    CPedSpawner::DestroyPed(p);
            }
        // The static record lets go of the ped before it is deleted.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        for (int32_t id : {kGangModel, 346, 336, 352})
            SetLoaded(id, false);
        std::memcpy(CPedModelGroups::models[kGangGroup], savedGroup, sizeof savedGroup);
        CPedModelGroups::counts[kGangGroup] = savedCount;
        CScreenMessages::ClearBriefs();
        CZoneMap::Init();
        CGameCamera::cameraMatrix.position = savedCamera;
        TrafficFixture::TearDown();
    }
    static void Run(uint32_t ms)
    {
        // Same pacing as GangWarTest::Run, but no counter value is skipped here.
        for (uint32_t t = 0; t < ms; t += 20) {
            CFrameClock::gameTimeMs += 20;
            ++CFrameClock::frameCounter;
            CGangWarManager::Update();
        }
    }
    // Collects the marked peds in pool order. Peds the manager has released no longer carry the
    // mark, so an empty result also shows that a wave was let go.
    std::vector<CPedEntity*> Attackers() const
    {
        std::vector<CPedEntity*> out;
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (p->gangWarAttacker)
                    out.push_back(p);
            }
        return out;
    }
};

TEST_F(GangWarWaveTest, WavesComeTenSecondsApartAndEachClearedWaveWeakensTheZone)
{
    // Three kills make 3 points, and one frame of decay leaves them above 2.1.
    CGangWarManager::OnGangMemberKilled(7);
    CGangWarManager::OnGangMemberKilled(7);
    CGangWarManager::OnGangMemberKilled(7);
    Run(20);
    ASSERT_EQ(CGangWarManager::fightState, 1);
    EXPECT_EQ(CGangWarManager::waveLevel, 2);
    // Level 2 comes from the density of 30, but only weapons for levels 0 and 1 are loaded, so the
    // wave could not arm itself.
    CGangWarManager::waveLevel = 0;

    // 9960 ms is still short of the ten seconds between waves; the next 40 ms complete them.
    Run(9960);
    EXPECT_EQ(CGangWarManager::fightState, 1);
    EXPECT_TRUE(Attackers().empty());
    Run(40);
    ASSERT_EQ(CGangWarManager::fightState, 2);
    const std::vector<CPedEntity*> wave = Attackers();
    // Two groups of int(0.7 x 3) = 2, both of the dominant gang's type.
    ASSERT_EQ(wave.size(), 4u);
    for (const CPedEntity* p : wave) {
        EXPECT_EQ(p->pedType, 7);
        EXPECT_EQ(p->creatorKind, PED_CREATOR_MISSION);
        EXPECT_EQ(p->health, 120.0f);
        EXPECT_EQ(p->accuracy, 70);
        EXPECT_EQ(p->gangWarBlip, 1);
        EXPECT_NEAR(p->GetPosition().z, 1.3f, 0.01f);
        EXPECT_LT(std::hypot(p->GetPosition().x + 300.0f, p->GetPosition().y - 302.0f), 60.0f);
    }

    // A dead state is enough for the wave to count as beaten; the peds need not be removed.
    for (CPedEntity* p : wave)
        p->pedState = PED_DEAD;
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 3);
    // 30 percent of 30 is 9, which moves from gang 0 to gang 1.
    EXPECT_EQ(CZoneMap::zoneInfos[1].values[0], 21);
    EXPECT_EQ(CZoneMap::zoneInfos[1].values[1], 9);
    EXPECT_TRUE(Attackers().empty());
    // Without the gun of the wave's level the wave waits for it.
    SetLoaded(352, false);
    // Longer than the ten-second wait, so the missing weapon is the only thing holding the wave
    // back.
    Run(10500);
    EXPECT_EQ(CGangWarManager::fightState, 3);
    SetLoaded(352, true);
    // One frame is enough, as the waiting time is over already.
    Run(20);
    EXPECT_EQ(CGangWarManager::fightState, 4);
    EXPECT_FALSE(Attackers().empty());
}

TEST_F(GangWarWaveTest, TheFirstWaveSendsAGangCarAlongTheRoadFacingThePlayer)
{
    // A reference to the static list itself. It is copied first and put back at the end of the
    // test.
    CModelIdList& cars = CCarModelGroups::groups[CModelGroups::kFirstGangCarGroup];
    const CModelIdList saved = cars;
    cars.Clear();
    // With one entry in the list, the car's model is known in advance.
    cars.ids[0] = kCar;
    CGameCamera::SetSphereTestRadius(1.0e5f);   // the road point 160 away counts as in view
    CGangWarManager::OnGangMemberKilled(7);
    CGangWarManager::OnGangMemberKilled(7);
    CGangWarManager::OnGangMemberKilled(7);
    Run(20);
    CGangWarManager::waveLevel = 0;   // the loaded weapons
    Run(10000);
    ASSERT_EQ(CGangWarManager::fightState, 2);
    CVehicleEntity* car = CGangWarManager::attackCar;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->m_modelIndex, kCar);
    EXPECT_EQ(car->gangWarVehicle, 1);
    const CVec3 at = car->GetPosition();
    EXPECT_NEAR(at.y, 300.0f, 1.0f) << "on the road";
    // The player stands 2 units off the road, so the point lies near x = -460, on the link from
    // -345 to -520.
    EXPECT_NEAR(std::hypot(at.x + 300.0f, at.y - 302.0f), 160.0f, 1.0f);
    CVec3 to = player->GetPosition() - at;
    to.z = 0.0f;
    // The height is dropped and the direction scaled to length 1, so the dot product is 1 exactly
    // when the car points at the player.
    EXPECT_NEAR(CVec3::Dot(car->GetFullMatrix().forward, to * (1.0f / to.Length())), 1.0f, 1e-3f) << "facing the player";
    cars = saved;
}

// Three distances matter in turn: within 150 of the attack point the attack counts as reached,
// within 70 the wave may come, but not while its node is within 40 of the player.
TEST_F(GangWarWaveTest, ReachingAnAnnouncedAttackBringsTheDefenceWaveAroundTheNearestNode)
{
    CGangWarManager::zoneInfo = &CZoneMap::zoneInfos[1];
    CGangWarManager::zone = &CZoneMap::navZones[1];
    CGangWarManager::dominantGang = 0;
    CGangWarManager::attackState = 1;
    CGangWarManager::attackPoint = CVec3(-300.0f, 300.0f, 10.0f);
    CGangWarManager::timeLeft = 100000;

    // 75 from the attack point: near enough to count as reached, too far for the wave.
    player->SetPosition(CVec3(-300.0f, 375.0f, 1.0f));
    Run(20);
    EXPECT_EQ(CGangWarManager::reached, 1) << "within 150";
    EXPECT_TRUE(CGangWarManager::IsAttackPending());
    // Within 70, but the node nearest the attack point (-290, 300) lies within 40 of the player.
    player->SetPosition(CVec3(-295.0f, 330.0f, 1.0f));
    Run(20);
    EXPECT_EQ(CGangWarManager::attackState, 1);
    EXPECT_TRUE(Attackers().empty());
    // 60 from the attack point and about 60.8 from the node, so both conditions now hold. At the
    // place before, both distances were about 30.4.
    player->SetPosition(CVec3(-300.0f, 360.0f, 1.0f));
    Run(20);
    ASSERT_EQ(CGangWarManager::attackState, 2);
    // Two waiting frames cost 40 ms; the third brings the wave and adds 30 s, and its own 20 ms
    // are not taken off.
    EXPECT_EQ(CGangWarManager::timeLeft, 100000 - 40 + 30000);
    const std::vector<CPedEntity*> defenders = Attackers();
    ASSERT_EQ(defenders.size(), 6u) << "int(0.6 x 10) with no territory held";
    for (const CPedEntity* p : defenders) {
        EXPECT_EQ(p->pedType, 7);
        EXPECT_EQ(p->accuracy, 90);
        EXPECT_NE(p->relationWords[4] & CPedTypeRelations::TypeBit(0), 0u);
        // The defenders stand within 5 units of the node at (-290, 300), not around the attack
        // point.
        EXPECT_LE(std::hypot(p->GetPosition().x + 290.0f, p->GetPosition().y - 300.0f), 5.01f);
        EXPECT_NEAR(p->GetPosition().z, 1.0f, 0.01f);
    }

    for (CPedEntity* p : defenders)
        p->pedState = PED_DEAD;
    Run(20);
    EXPECT_EQ(CGangWarManager::attackState, 0);
    EXPECT_FALSE(CGangWarManager::IsAttackPending()) << "the attack is over";
    // Checked before the key is read, since a slot without text holds no brief.
    ASSERT_TRUE(CScreenMessages::briefs[0].text);
    EXPECT_STREQ(CScreenMessages::briefs[0].key, "GW_WON");
    // The reward for a won defence, starting from an empty density: 0 + 10.
    EXPECT_EQ(CZoneMap::zoneInfos[1].values[1], 10);
}

} // namespace
