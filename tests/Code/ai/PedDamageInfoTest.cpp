/*
 * Checks what a single hit does to a ped: how the amount is scaled, split between armour and
 * health, turned into a kill, remembered by the victim and answered with a pain line. The Hit
 * helper builds the damage description, applies it and hands back the result, so most tests are
 * tables of hits with the losses they should cause. The player, the clock, the cheats and the
 * player record are globals shared with the code under test; the fixture sets them up, and a test
 * that changes other globals puts them back itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/FightTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SpeechLog.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

class PedDamageInfoTest : public ::testing::Test, protected PedTestWorld {
protected:
    CPlayerPedEntity* player = nullptr;
    // The two cheat flags as they stood before the test. TearDown writes them back, so a test may
    // leave a cheat on, even when it ends early.
    uint8_t savedCheats[2] = {};

    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        savedCheats[0] = CCheatCodes::flags[CCheatCodes::kNoWeaponHealthLoss];
        savedCheats[1] = CCheatCodes::flags[CCheatCodes::kDeadlyFists];
        player = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(player, nullptr);
        player->SetModelIndexOnly(kPedModel);
        // A fixed, nonzero time, so the damage times stored on the ped and in the player record
        // can be compared with exact numbers.
        CFrameClock::gameTimeMs = 50000;
    }
    void TearDown() override
    {
        CCheatCodes::flags[CCheatCodes::kNoWeaponHealthLoss] = savedCheats[0];
        CCheatCodes::flags[CCheatCodes::kDeadlyFists] = savedCheats[1];
        CPedDamageInfo::playerInvulnerable = 0;
        CStatTracker::Init();
        // The player is null when the assertion in SetUp failed, and TearDown still runs then.
        // Otherwise it must leave the world grid before it is deleted, or the grid would keep a
        // pointer to freed memory.
        if (player) {
            CWorldGrid::RemoveEntity(player);
            delete player;
        }
        // The record's pointer would otherwise outlive the player deleted above.
        CPlayerRecord::ms_players[0].ped = nullptr;
        testkit::ResetPedSquads();
        TearDownWorld();
    }

    // Health is written straight to the ped, so a test can start above 100, as the instant-kill
    // table does with 200 to make a 10-point hit survivable.
    CPedEntity* Victim(float health = 100.0f, float armour = 0.0f)
    {
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
        ped->health = health;
        ped->armour = armour;
        return ped;
    }
    static CPedDamageResult Hit(CPedEntity* ped, CWorldEntity* source, int32_t weapon, int32_t bodyPart, float amount,
                                uint8_t nonLethal = 0, bool speak = false)
    {
        // A new result for each hit matters: one that is already marked handled makes ApplyToPed
        // do nothing.
        CPedDamageResult result;
        CPedDamageInfo(source, weapon, bodyPart, nonLethal, amount).ApplyToPed(ped, result, speak);
        return result;
    }
    CPedSquad* PlayerSquad() const { return player->Squad(); }
};

TEST_F(PedDamageInfoTest, ArmourThenHealthWithTheVictimsScaling)
{
    CPedEntity* unrelated = Ped(4, CVec3(0.0f, 5.0f, 0.0f));
    CPedEntity* missionMate = Ped(9, CVec3(0.0f, 5.0f, 0.0f));
    struct Case {
        const char* what;
        bool playerVictim;
        float health, armour;
        // A hit from missionMate is cut to a tenth once the victim is a mission ped in the same
        // squad, 60 becoming 6, but fire (weapon 37) keeps its full 60. The player takes a factor
        // of 0.33 instead, so 30 becomes 9.9.
        CWorldEntity* source;
        int32_t weapon, bodyPart;
        float amount;
        // With weapon 54 this holds the victim at 5 health: 12 less 30 ends at 5, and 7 is
        // reported as lost.
        uint8_t nonLethal;
        // Armour is spent first: 50 against 40 armour uses up the 40 and takes the other 10 from
        // health. Weapons 53 and 54 go past the armour.
        float healthAfter, armourAfter, healthLost, armourLost;
        // A ped left with less than 1.0 dies and loses what remained: 10 less 9.5 would leave 0.5,
        // so health drops to 0 and the reported loss is 10, not 9.5. Exactly 1.0 survives.
        uint8_t killed;
    } cases[] = {
        {"firearm in the leg through 40 armour", false, 100, 40, nullptr, 22, 7, 50, 0, 90, 0, 10, 40, 0},
        {"a fall off a bike leaves the armour", false, 100, 40, nullptr, 54, 3, 50, 0, 50, 40, 50, 0, 0},
        {"a fall leaves the armour", false, 100, 40, nullptr, 53, 3, 20, 0, 80, 40, 20, 0, 0},
        {"armour takes a small hit whole", false, 100, 40, nullptr, 22, 7, 30, 0, 100, 10, 0, 30, 0},
        {"a player takes a third", true, 100, 0, unrelated, 22, 3, 30, 0, 90.1f, 0, 9.9f, 0, 0},
        {"non-lethal bike fall keeps 5", false, 12, 0, nullptr, 54, 3, 30, 1, 5, 0, 7, 0, 0},
        {"lethal bike fall kills", false, 12, 0, nullptr, 54, 3, 30, 0, 0, 0, 12, 0, 1},
        {"under 1.0 left kills", false, 10, 0, nullptr, 49, 3, 9.5f, 0, 0, 0, 10, 0, 1},
        {"exactly 1.0 left lives", false, 10, 0, nullptr, 49, 3, 9.0f, 0, 1, 0, 9, 0, 0},
        {"a mission ped hit by a squad mate", false, 100, 0, missionMate, 22, 3, 60, 0, 94, 0, 6, 0, 0},
        {"a mission ped hit by a squad mate's fire", false, 100, 0, missionMate, 37, 3, 60, 0, 40, 0, 60, 0, 0},
    };
    const int32_t squadIndex = CPedSquad::Allocate();
    // The index is used on the squad table next, so a failed allocation has to end the test here.
    ASSERT_GE(squadIndex, 0);
    CPedSquad& squad = CPedSquad::squadTable[squadIndex];
    squad.AppointLeader(missionMate);
    for (const Case& c : cases) {
        CPedEntity* ped = c.playerVictim ? player : Victim(c.health, c.armour);
        // The player does not come from Victim, and earlier rows may have hurt it, so both values
        // are set here.
        ped->health = c.health;
        ped->armour = c.armour;
        if (c.source == missionMate) {
            ped->creatorKind = PED_CREATOR_MISSION;
            squad.Enlist(ped);
        }
        const CPedDamageResult r = Hit(ped, c.source, c.weapon, c.bodyPart, c.amount, c.nonLethal);
        EXPECT_NEAR(ped->health, c.healthAfter, 1e-4f) << c.what;
        EXPECT_NEAR(ped->armour, c.armourAfter, 1e-4f) << c.what;
        EXPECT_NEAR(r.healthLost, c.healthLost, 1e-4f) << c.what;
        EXPECT_NEAR(r.armourLost, c.armourLost, 1e-4f) << c.what;
        EXPECT_EQ(r.killed, c.killed) << c.what;
        EXPECT_EQ(r.handled, 1) << c.what;
        EXPECT_EQ(r.damageApplied, 1) << c.what;
        // Runs for each row, including victims that never joined, so the squad is back to its
        // leader before the next one.
        squad.Expel(ped);
    }
}

TEST_F(PedDamageInfoTest, HitsBetweenSquadMatesAndFriendsAreCutToATenthCappedAt12AndAHalf)
{
    const int32_t before = CPlayerRecord::Get(-1).hitsDealt;
    // 200 cut to a tenth is 20 and is then capped at 12.5; 80 gives 8 and 20 gives 2. Fire is not
    // cut, and neither is the amount 5555.55, which takes the full 100 health.
    struct Case {
        float amount;
        int32_t weapon;
        float lost;
    } cases[] = {{200, 22, 12.5f}, {80, 22, 8.0f}, {20, 22, 2.0f}, {80, 37, 80.0f}, {5555.55f, 22, 100.0f}};
    // The player's own squad, so attacker and victim are mates while the row runs.
    CPedSquad* squad = PlayerSquad();
    ASSERT_NE(squad, nullptr);
    for (const auto& c : cases) {
        CPedEntity* mate = Victim();
        squad->Enlist(mate);
        const CPedDamageResult r = Hit(mate, player, c.weapon, 3, c.amount);
        EXPECT_NEAR(r.healthLost, c.lost, 1e-3f) << c.amount << " with weapon " << c.weapon;
        // The mate leaves again, so a place in the squad is free for the next row's victim.
        squad->Expel(mate);
    }
    // The 2.0 hit stays under the count's threshold of 3.
    EXPECT_EQ(CPlayerRecord::Get(-1).hitsDealt, before + 4);

    // A ped of a type that likes the player's hurts it for a tenth of the third.
    CPedEntity* friendly = Ped(4, CVec3(0.0f, 3.0f, 0.0f));
    friendly->relationWords[1] = CPedTypeRelations::TypeBit(0);
    // Full health again, so the loss below is bounded by the scaling: 30 * 0.33 * 0.1 is 0.99,
    // both factors multiplied.
    player->health = 100.0f;
    EXPECT_NEAR(Hit(player, friendly, 22, 3, 30.0f).healthLost, 0.99f, 1e-4f);
    // Outside any squad a player's hit is taken whole.
    EXPECT_NEAR(Hit(Victim(), player, 22, 3, 80.0f).healthLost, 80.0f, 1e-4f);
}

TEST_F(PedDamageInfoTest, InstantKills)
{
    // One car shared by the seated rows; a victim counts as seated through both the flag and the
    // vehicle pointer.
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(10, 10, 0));
    struct Case {
        const char* what;
        bool seated, playerShooter, aimed;
        int32_t weapon, bodyPart;
        uint8_t instantKill;
    } cases[] = {
        {"a seated ped shot in the head", true, false, false, 22, 9, 1},
        {"a seated ped shot in the arm", true, false, false, 22, 5, 0},
        {"a sniper shot in the head always rolls a kill", false, false, false, 34, 9, 1},
        {"a sniper shot in the body", false, false, false, 34, 3, 0},
        {"the player's aimed head shot", false, true, true, 22, 9, 1},
        {"the player's aimed body shot", false, true, true, 22, 3, 0},
        {"a punch never kills at once", false, true, true, 0, 9, 0},
        {"a fall never kills at once", false, false, false, 53, 9, 0},
    };
    for (const Case& c : cases) {
        // 200 health puts a normal death out of reach of a 10-point hit, so a kill can come just
        // from the instant-kill rule, and survivors must stand at 190.
        CPedEntity* ped = Victim(200.0f);
        if (c.seated) {
            ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
            ped->vehicle = car;
        }
        // Written for each row, so an aimed row does not leave the player aiming in the next.
        player->playerData->aimingMode = c.aimed ? 5 : 0;
        const CPedDamageResult r = Hit(ped, c.playerShooter ? player : nullptr, c.weapon, c.bodyPart, 10.0f);
        EXPECT_EQ(r.instantKill, c.instantKill) << c.what;
        EXPECT_EQ(r.killed, c.instantKill) << c.what;
        EXPECT_EQ(ped->health, c.instantKill ? 0.0f : 190.0f) << c.what;
        ped->vehicle = nullptr;
    }

    // A player is never killed at once by a firearm, however the roll goes; a flagged ped never at all.
    for (int32_t i = 0; i < 16; ++i) {
        // Sixteen hits are made because the outcome is rolled. Health is refilled each time, so
        // the hits cannot wear the player down to an ordinary death.
        player->health = 100.0f;
        EXPECT_EQ(Hit(player, nullptr, 34, 9, 3.0f).instantKill, 0);
    }
    CPedEntity* tough = Victim();
    tough->noInstantKill = 1;
    EXPECT_EQ(Hit(tough, nullptr, 34, 9, 3.0f).instantKill, 0);

    // Blasts kill at once only what they would kill anyway, and only with gore on.
    EXPECT_EQ(Hit(Victim(50.0f), nullptr, 35, 3, 49.5f).instantKill, 1);
    // 49.5 leaves 0.5 of 50, which is below 1.0 and so fatal anyway; 40 leaves 10, and the blast
    // then wounds like any other hit.
    EXPECT_EQ(Hit(Victim(50.0f), nullptr, 35, 3, 40.0f).instantKill, 0);
    // A global that TearDown does not restore, hence the line below that turns it back on.
    CContentOptions::goreAllowed = 0;
    EXPECT_EQ(Hit(Victim(50.0f), nullptr, 35, 3, 49.5f).instantKill, 0);
    CContentOptions::goreAllowed = 1;

    // A sword (weapon 8) kills at once now and then, only in the player's sword move.
    auto* fight = new CTaskSimpleFight(nullptr, 0, 1000);
    fight->style = 11;
    fight->move = 0;
    // The task manager holds the fight from here on. The test keeps its pointer and changes the
    // style of the running move through it, so the task has to stay in its slot until the last
    // hit.
    player->mind->taskManager.AssignSecondary(fight, CPedTaskManager::kSlotAttack);
    int32_t kills = 0;
    for (int32_t i = 0; i < 64; ++i)
        kills += Hit(Victim(), player, 8, 3, 1.0f).instantKill;
    // Each hit takes 1.0 from a fresh victim of 100, so a death can come just from the roll. The
    // bounds are loose because the count varies: at least one kill in 64, but fewer than half.
    EXPECT_GT(kills, 0);
    EXPECT_LT(kills, 32);
    // The same move number under another style no longer counts as the sword move.
    fight->style = 9;
    kills = 0;
    for (int32_t i = 0; i < 16; ++i)
        kills += Hit(Victim(), player, 8, 3, 1.0f).instantKill;
    EXPECT_EQ(kills, 0);
}

TEST_F(PedDamageInfoTest, AResultIsAppliedOnceAndInvulnerabilityAndCheatsHoldDamageBack)
{
    CPedEntity* ped = Victim();
    CPedDamageResult result;
    CPedDamageInfo(nullptr, 22, 3, 0, 30.0f).ApplyToPed(ped, result, false);
    EXPECT_EQ(ped->health, 70.0f);
    // The same result object goes in a second time. It is already handled, so health stays at 70
    // and the loss recorded by the first hit stays at 30.
    CPedDamageInfo(nullptr, 22, 3, 0, 30.0f).ApplyToPed(ped, result, false);
    EXPECT_EQ(ped->health, 70.0f) << "a handled result is not applied again";
    EXPECT_EQ(result.healthLost, 30.0f);

    CPedDamageInfo::playerInvulnerable = 1;
    player->health = 100.0f;
    CPedDamageResult shielded = Hit(player, nullptr, 22, 3, 30.0f);
    EXPECT_EQ(player->health, 100.0f);
    // A hit that is held back still counts as handled, although it took no health.
    EXPECT_EQ(shielded.handled, 1);
    EXPECT_EQ(Hit(ped, nullptr, 22, 3, 10.0f).healthLost, 10.0f) << "only player peds are shielded";
    CPedDamageInfo::playerInvulnerable = 0;

    // Stops the firearm's loss completely but not weapon 49, which still takes 30 * 0.33, or 9.9.
    CCheatCodes::flags[CCheatCodes::kNoWeaponHealthLoss] = 1;
    EXPECT_EQ(Hit(player, nullptr, 22, 3, 30.0f).healthLost, 0.0f);
    EXPECT_NEAR(Hit(player, nullptr, 49, 3, 30.0f).healthLost, 9.9f, 1e-4f) << "vehicles still hurt";
    CCheatCodes::flags[CCheatCodes::kNoWeaponHealthLoss] = 0;

    CCheatCodes::flags[CCheatCodes::kDeadlyFists] = 1;
    // A punch of 1.0 could not kill a ped with 150 health, so its death shows that the cheat
    // replaces the amount. Both health and its maximum are raised, so the ped starts at full
    // health.
    CPedEntity* punched = Victim(150.0f);
    punched->maxHealth = 150.0f;
    const CPedDamageResult fist = Hit(punched, nullptr, 0, 3, 1.0f);
    EXPECT_EQ(fist.killed, 1);
    EXPECT_EQ(Hit(Victim(), nullptr, 4, 3, 1.0f).killed, 0) << "a knife is no bare hand";
}

TEST_F(PedDamageInfoTest, TheVictimRemembersTheHitAndThePlayerRecordCountsIt)
{
    CPedEntity* attacker = Ped(4, CVec3(0.0f, 3.0f, 0.0f));
    CPedEntity* ped = Victim();
    Hit(ped, attacker, 4, 3, 10.0f);
    // The blade starts the bleeding countdown at 200 on an ordinary ped; the player, cut by the
    // same weapon further down, gets none.
    EXPECT_EQ(ped->bleedCountdown, 200);
    EXPECT_EQ(ped->lastDamageWeaponType, 4);
    EXPECT_EQ(ped->lastDamageSource, attacker);
    EXPECT_EQ(ped->lastDamageTime, 50000);

    // A sourceless hit keeps the last attacker; a hit that takes nothing leaves everything.
    CFrameClock::gameTimeMs = 60000;
    // The weapon type follows this hit, but the time stays at 50000 although the clock has moved
    // on: source and time belong together and describe the last hit that had an attacker.
    Hit(ped, nullptr, 22, 3, 5.0f);
    EXPECT_EQ(ped->lastDamageSource, attacker);
    EXPECT_EQ(ped->lastDamageWeaponType, 22);
    EXPECT_EQ(ped->lastDamageTime, 50000);
    CPedEntity* untouched = Victim();
    // No loss means no memory of the hit, even though an attacker is given.
    Hit(untouched, attacker, 22, 3, 0.0f);
    EXPECT_EQ(untouched->lastDamageSource, nullptr);

    // The player: no blade wound, the loss times and the temper.
    CPlayerRecord& record = CPlayerRecord::Get(-1);
    // 30 is scaled to 9.9 for the player; 5 of that uses up the armour and 4.9 reaches health, so
    // one hit sets both loss times.
    player->armour = 5.0f;
    // The stats pointer may be null, in which case the temper is not checked. Otherwise being hurt
    // raises this byte by one.
    const uint8_t temper = player->pedStats ? player->pedStats->byte2 : 0;
    Hit(player, attacker, 4, 3, 30.0f);
    EXPECT_EQ(player->bleedCountdown, 0);
    EXPECT_EQ(record.lastArmourLossTime, 60000);
    EXPECT_EQ(record.lastHealthLossTime, 60000);
    if (player->pedStats) {
        EXPECT_EQ(player->pedStats->byte2, temper + 1);
    }
    EXPECT_EQ(player->lastDamageSource, attacker);
}

TEST_F(PedDamageInfoTest, PainLinesAndTheIntroScriptsGentlerHits)
{
    // The line depends on the hit and on what it leaves: 4 points from 100 give 345, but the same
    // 4 from 14 leave 10 and give 344, as a heavy hit does. A non-lethal bike fall gives the light
    // line even for 20 points.
    struct Case {
        const char* what;
        int32_t weapon;
        float health, amount;
        uint8_t nonLethal;
        int32_t line;
    } cases[] = {
        {"a light hit", 22, 100, 4, 0, 345},
        {"a light hit that leaves little", 22, 14, 4, 0, 344},
        {"a heavy hit", 22, 100, 20, 0, 344},
        {"a fall", 53, 100, 20, 0, 357},
        {"a non-lethal bike fall", 54, 100, 20, 1, 345},
    };
    SpeechLog speech;
    // Line 357 is said only in weather 9.
    const uint16_t weather[2] = {CWeatherSystem::oldWeatherType, CWeatherSystem::newWeatherType};
    // Old and new type are both set, so the weather is 9 whichever of the two is asked.
    CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 9;
    for (const Case& c : cases) {
        // Forgets earlier lines, so Said cannot return one from the row before.
        SpeechLog::Hush();
        CPedEntity* ped = Victim(c.health);
        SpeechLog::Voice(ped);
        Hit(ped, nullptr, c.weapon, 3, c.amount, c.nonLethal, true);
        EXPECT_EQ(SpeechLog::Said(ped), c.line) << c.what;
    }
    CWeatherSystem::oldWeatherType = weather[0];
    CWeatherSystem::newWeatherType = weather[1];
    SpeechLog::Hush();
    CPedEntity* quiet = Victim();
    SpeechLog::Voice(quiet);
    Hit(quiet, nullptr, 22, 3, 20.0f, 0, false);
    EXPECT_EQ(SpeechLog::Said(quiet), -1) << "speak clear";

    CScriptThread intro;
    std::memset(intro.name, 0, sizeof intro.name);
    std::strncpy(intro.name, "intro1", sizeof intro.name);
    CScriptThread* saved = CScriptEngine::activeList;
    // The script engine now sees a running script named intro1. The thread lives on this
    // function's stack, so the saved list has to be put back before the function returns.
    CScriptEngine::activeList = &intro;
    player->health = 100.0f;
    // Two factors apply: 100 * 0.33 is 33 for a player, and 0.77 of that, 25.41, while the intro
    // script runs.
    EXPECT_NEAR(Hit(player, nullptr, 22, 3, 100.0f).healthLost, 33.0f * 0.77f, 1e-3f);
    CScriptEngine::activeList = saved;
}

} // namespace
