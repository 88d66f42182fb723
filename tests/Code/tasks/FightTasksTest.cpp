/*
 * Drives the melee fight task and the control task that commands it inside a small simulated
 * world, and checks their choices frame by frame or through direct calls. The shared fixture fills
 * the static combo and weapon tables with regular values, so a result such as 11 damage points to
 * one move. Data flows from weapon type to fight style to combo record, and from there to moves,
 * hit tests, damage, sounds and noise events. Those tables, the event queue and the tracked stats
 * are global, so setup rewrites them before a test changes single entries. Tests that register
 * local objects in global stores must unregister them before returning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/SoundList.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/tasks/MeleeData.h"
#include "testkit/PedSoundLog.h"
#include "testkit/WorldEffectsLog.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using Fight = CTaskSimpleFight;

constexpr int32_t kMeleeGroup = 33;   // "melee_1", read from the ped block
constexpr int32_t kKnifeGroup = 39;   // "knife_1", its block never loaded here

// The melee record of a style: strikes 214..216 play 0.8 s, the windows open at 0.2 s and close at 0.4 s.
CMeleeCombo& Record(int32_t style, uint16_t flags)
{
    // Styles start at 4, so style 4 is record 0 and style 16 is record 12. The index is not
    // checked here: callers must stay within 4..16.
    CMeleeCombo& c = CMeleeCombo::ms_combos[style - 4];
    c.animGroup = kMeleeGroup;
    c.range = 1.2f;
    for (int32_t m = 0; m < 5; ++m) {
        c.moveStart[m] = 0.2f;
        c.moveEnd[m] = 0.4f;
        c.moveRadius[m] = 0.3f;
        c.hitLevel[m] = 7;
        // Damage differs by move, 10 for move 0 up to 14 for move 4, so the health a victim loses
        // tells which move was applied.
        c.damage[m] = static_cast<uint8_t>(10 + m);
        c.firstSound[m] = 61 + m;
        // The second sound is the same for the five moves, which lets the blocked-strike check
        // expect one fixed result whatever the move.
        c.secondSound[m] = 66;
    }
    c.blockStart = 0.1f;
    c.blockEnd = 0.3f;
    c.flags = flags;
    return c;
}

// Holds the world, one player record and the list of players made from it. Tests either let the
// world run the fight task or build a Fight on the stack and call its methods directly with style
// and move set by hand.
class FightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CMeleeCombo::ResetAll();
        // Gives the 13 styles the same record with flags 0x2, a combo of three moves. Tests
        // override single styles by calling Record again.
        for (int32_t style = 4; style <= 16; ++style)
            Record(style, 0x2);
        // Maps the 47 weapon types to style 4, so the weapon a ped carries does not change its
        // style until a test edits that weapon's entry.
        for (int32_t t = 0; t < 47; ++t)
            CWeaponData::ms_records[t].fightStyle = 4;
        // The queue is global and NoisesAt counts what is in it, so events left by an earlier test
        // would spoil the counts.
        CGlobalEventQueue::Flush();
        // Fat 200 and muscle 50 give fighting abilities 3 and 4 of 1.
        CStatTracker::WriteValue(21, 200.0f);
        CStatTracker::WriteValue(23, 50.0f);
        playerData = CPlayerData{};
    }
    // playerData is declared after world and is therefore destroyed before it. Detaching it here
    // keeps the peds from pointing at a dead record while the world is torn down.
    void TearDown() override
    {
        CGlobalEventQueue::Flush();
        for (CPedEntity* p : players)
            p->playerData = nullptr;
    }

    // The heading is stored twice, as an angle on the ped and as a rotation in its matrix. Both
    // are set together so that code reading either one sees the same facing.
    static void Place(CPedEntity* p, float x, float y, float heading)
    {
        p->heading = heading;
        p->GetFullMatrix().SetHeadingRotation(heading);
        p->SetPosition(CVec3(x, y, 0.0f));
    }
    // Players made here share the fixture's single playerData, so flags or a wanted state set on
    // it apply to them all. The list is what TearDown uses to detach it.
    CPedEntity* Player()
    {
        CPedEntity* p = world.AddPed(0);
        p->playerData = &playerData;
        players.push_back(p);
        return p;
    }
    // Puts a new fight into the secondary slot 0 of the ped's task manager. The returned pointer
    // is for poking at the running task; a caller that runs frames until the fight ends should
    // look it up again with FightOf.
    Fight* GiveFight(CPedEntity* p, int32_t command, uint32_t idleLimit = 60000)
    {
        auto* fight = new Fight(nullptr, command, idleLimit);
        p->mind->taskManager.AssignSecondary(fight, 0);
        return fight;
    }
    // The cast is unchecked, so the ped's secondary task must be a fight or null. Null stays null,
    // which is how tests see that the fight has ended.
    static Fight* FightOf(CPedEntity* p) { return static_cast<Fight*>(p->mind->SecondaryTask1016()); }
    // Compares the level for exact equality, so callers pass the same literal the event was made
    // with: in these tests 40 for a player's miss and 55 for a hit. Empty queue slots are skipped.
    static int32_t NoisesAt(float level)
    {
        int32_t n = 0;
        const CGlobalEventQueue& q = *CGlobalEventQueue::Instance();
        for (int32_t i = 0; i < q.count; ++i)
            if (q.events[i] && q.events[i]->TypeId() == 62 && q.events[i]->SoundLevel() == level)
                ++n;
        return n;
    }

    // A player who presses a strike button once in each move's window: the moves that played, in order, until the
    // strike anims are over.
    std::vector<int32_t> PressEachWindow(CPedEntity* p, int32_t button)
    {
        Fight* fight = GiveFight(p, Fight::FIGHT_STANCE);
        // One frame in the stance comes first, so the strike button arrives at a fight that is
        // already running.
        world.Frame();
        fight->SetCommand(nullptr, button);
        std::vector<int32_t> moves;
        for (int32_t f = 0; f < 200; ++f) {
            CAnimBlendAssociation* a = fight->strikeAnim;
            // Records a move when it differs from the last one noted, not once per frame. The same
            // move played twice in a row would show up once.
            if (a && (moves.empty() || moves.back() != fight->move))
                moves.push_back(fight->move);
            // The bounds repeat moveStart and moveEnd from Record, with the end excluded. If those
            // values change there, they must change here too.
            const bool window = a && a->currentTime >= 0.2f && a->currentTime < 0.4f;
            // Outside the window the stance command stands for a released button, so a follow-up
            // move can come just from a press inside the window.
            fight->SetCommand(nullptr, window ? button : Fight::FIGHT_STANCE);
            world.Frame();
            // Stops once a strike has been seen and its anim is gone. The check on moves keeps the
            // loop going while the first strike has not started yet; the 200 frame cap ends a run
            // where none does.
            if (!moves.empty() && !fight->strikeAnim)
                break;
        }
        return moves;
    }

    // Lists clip ids with their lengths in seconds, then the anim groups whose blocks are loaded.
    // Being declared first, the world is destroyed after the other members.
    TaskTestWorld world{{{214, 0.8f}, {215, 0.8f}, {216, 0.8f}, {222, 0.6f}}, {kMeleeGroup}};
    CPlayerData playerData;
    std::vector<CPedEntity*> players;
};

TEST_F(FightTest, StyleNamesAndOutOfRangeStyleBytes)
{
    EXPECT_EQ(Fight::StyleFromName("SWORD"), 11);
    EXPECT_EQ(Fight::StyleFromName("CHAINSAW"), 12);
    EXPECT_EQ(Fight::StyleFromName("UNARMED"), 4);
    EXPECT_EQ(Fight::StyleFromName("SPOON"), 4);
    EXPECT_EQ(Fight::StyleFromName(nullptr), 4);

    // Style s reads record s - 4, the gun strike record 12; bytes outside 4..16 read record 0.
    EXPECT_EQ(&Fight::Combo(11), &CMeleeCombo::ms_combos[7]);
    EXPECT_EQ(&Fight::Combo(16), &CMeleeCombo::ms_combos[12]);
    EXPECT_EQ(&Fight::Combo(3), &CMeleeCombo::ms_combos[0]);
    EXPECT_EQ(&Fight::Combo(200), &CMeleeCombo::ms_combos[0]);

    // A scripted fighting style out of range fights unarmed.
    CPedEntity* ped = world.AddPed();
    ped->fightStyle = 99;
    // The ped's scripted style 99 lies outside 4..16, so the choice falls back to 4 even though
    // the fight was built without a target.
    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    EXPECT_EQ(fight.ChooseCombo(ped, Fight::FIGHT_STRIKE_SECOND), 4);
}

TEST_F(FightTest, SameButtonChainsUpToTheComboLength)
{
    struct Case {
        uint16_t flags;
        std::vector<int32_t> moves;
    };
    // The low flag bits set the combo length: 0x2 allows moves 0, 1 and 2, 0x1 allows two moves
    // and 0x0 stops after the first, however often the button is pressed.
    const Case cases[] = {{0x2, {0, 1, 2}}, {0x1, {0, 1}}, {0x0, {0}}};
    for (const Case& c : cases) {
        Record(4, c.flags);
        CPedEntity* p = Player();
        Place(p, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(PressEachWindow(p, Fight::FIGHT_STRIKE_FIRST), c.moves) << "flags " << c.flags;
    }
}

TEST_F(FightTest, APlayerIdleBeyondTheLimitLeavesTheStance)
{
    CPedEntity* p = Player();
    Fight* fight = GiveFight(p, Fight::FIGHT_STANCE, 500);
    // The player's control keeps the task commanded with nothing to do.
    for (int32_t f = 0; f < 20; ++f) {
        fight->SetCommand(nullptr, Fight::FIGHT_STANCE);
        world.Frame();
    }
    ASSERT_NE(fight->stanceAnim, nullptr);
    EXPECT_EQ(fight->lastCommand, Fight::FIGHT_STANCE);
    int32_t frames = 0;
    // Looks the fight up anew on each pass, because the task may be gone after any frame and the
    // old pointer must not be used then.
    while (FightOf(p) && frames < 200) {
        FightOf(p)->SetCommand(nullptr, Fight::FIGHT_STANCE);
        world.Frame();
        ++frames;
    }
    EXPECT_EQ(FightOf(p), nullptr) << "still fighting after " << frames << " frames";
    // The lower bound shows that the player waited in the stance for a while and did not leave as
    // soon as it was idle.
    EXPECT_GT(frames, 5);
}

TEST_F(FightTest, AStyleWhoseBlockIsNotLoadedFightsUnarmedAndWaitsAsButtonEleven)
{
    CPedEntity* ped = world.AddPed();
    // Weapon type 4 now leads to style 9, whose record names group 39. The world loaded just group
    // 33, so the choice has to fall back to style 4.
    CWeaponData::ms_records[4].fightStyle = 9;
    ped->weapons[0].weaponType = 4;
    Record(9, 0x2).animGroup = kKnifeGroup;
    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    fight.requestedCommand = 13;
    EXPECT_EQ(fight.ChooseCombo(ped, 13), 4);
    // Choosing the combo also changes the task: the waiting command 13 is rewritten to the first
    // strike button. The wanted group is noted in heldGroup, while blockHeld stays false because
    // nothing is loaded yet.
    EXPECT_EQ(fight.requestedCommand, Fight::FIGHT_STRIKE_FIRST);
    EXPECT_EQ(fight.heldGroup, kKnifeGroup);
    EXPECT_FALSE(fight.blockHeld);

    // A style of the always-loaded group is used as it is.
    ped->weapons[0].weaponType = 0;
    // Style 8 keeps group 33, which is loaded, so the chosen style comes back unchanged instead of
    // falling back to 4.
    Record(8, 0x2);
    CWeaponData::ms_records[0].fightStyle = 8;
    EXPECT_EQ(fight.ChooseCombo(ped, Fight::FIGHT_STRIKE_FIRST), 8);
}

TEST_F(FightTest, BlocksDamageAndSounds)
{
    // Scales the unarmed damage of peds using this statistics entry. Move 2 does 12 x 1.5 = 18,
    // and move 1 does 11 x 1.5 = 16.5, truncated to 16.
    CPedStats::ms_stats[5].value3 = 1.5f;
    struct Case {
        const char* what;
        bool player;
        bool slowMotion;
        int32_t weapon;
        int32_t attackStyle;
        int32_t move;
        bool blocking;
        bool inFront;
        int32_t damage;   // -1 blocked
    };
    // Damage starts from 10 + move. Knuckles with move 3 give 13 x 1.5 = 19.5, cut to 19, while
    // weapon 5 with move 4 stays at 14 although its owner has the same 1.5 statistic.
    const Case cases[] = {
        {"an unarmed strike into a block only sounds", false, false, 0, 4, 0, true, true, -1},
        {"a knife beats an unarmed block", false, false, 4, 9, 0, true, true, 10},
        {"a block does not cover the back", false, false, 5, 4, 1, true, false, 11},
        {"a kick of style 7 move 1 goes through", false, false, 0, 7, 1, true, true, 16},
        {"an unarmed non-player scales by its statistics", false, false, 0, 4, 2, false, true, 18},
        {"knuckles deal half as much again, truncated", false, false, 1, 4, 3, false, true, 19},
        {"other weapons deal the move's damage", false, false, 5, 4, 4, false, true, 14},
        {"a player in slow motion deals 50", true, true, 0, 4, 0, false, true, 50},
        {"a player deals the move's damage by its ability", true, false, 0, 4, 2, false, true, 18},
    };
    // Replaces the muscle value from SetUp, so a player's move 2 does 12 x 1.5 = 18.
    CStatTracker::WriteValue(23, 525.0f);   // ability 4 of 1.5
    Record(7, 0x2);
    PedSoundLog sounds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.Clear();
        CPedEntity* attacker = c.player ? Player() : world.AddPed();
        attacker->pedStats = &CPedStats::ms_stats[5];
        attacker->weapons[0].weaponType = static_cast<uint32_t>(c.weapon);
        playerData.flags = c.slowMotion ? 0x2 : 0;
        CPedEntity* defender = world.AddPed();
        Place(defender, 0.0f, 0.0f, 0.0f);
        // The defender has heading 0 and faces +y, so an attacker at y = 1 stands before it and
        // one at y = -1 stands behind it.
        Place(attacker, 0.0f, c.inFront ? 1.0f : -1.0f, 3.14159265f);
        if (c.blocking) {
            Fight* guard = GiveFight(defender, Fight::FIGHT_BLOCK);
            // The block has to be raised and held before the strike. The command is repeated each
            // frame, and the asserts below confirm that clip 222 is up and has stopped advancing.
            for (int32_t f = 0; f < 20; ++f) {
                guard->SetCommand(nullptr, Fight::FIGHT_BLOCK);
                world.Frame();
            }
            ASSERT_NE(guard->strikeAnim, nullptr);
            ASSERT_EQ(guard->strikeAnim->animId, 222);
            ASSERT_EQ(guard->strikeAnim->flags & ANIM_ASSOC_PLAYING, 0);
        }
        // This strike is never handed to a task manager. Style and move are set directly and
        // HitPed is called once, so no anim timing affects the result.
        Fight strike(defender, Fight::FIGHT_STANCE, 1000);
        strike.style = static_cast<int8_t>(c.attackStyle);
        strike.move = static_cast<int8_t>(c.move);
        const float before = defender->health;
        CPedEntity* struck = strike.HitPed(attacker, defender, defender->GetPosition());
        // A blocked strike returns null and leaves health untouched; one that lands returns the
        // ped it struck and makes a single noise of level 55.
        if (c.damage < 0) {
            EXPECT_EQ(struck, nullptr);
            EXPECT_EQ(defender->health, before);
            // The blocked move's hit event 66 turns the swing into sound 87 at -6 dB and 0.84.
            const auto played = sounds.Sounds(&attacker->soundEmitter);
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0]->bankSlot, 5);
            EXPECT_EQ(played[0]->soundIndex, 87);
            EXPECT_FLOAT_EQ(played[0]->volume, -6.0f);
            EXPECT_FLOAT_EQ(played[0]->speed, 0.84f);
        } else {
            EXPECT_EQ(struck, defender);
            EXPECT_FLOAT_EQ(before - defender->health, static_cast<float>(c.damage));
            EXPECT_EQ(NoisesAt(55.0f), 1);
        }
        // Emptied per case, otherwise the noise of this hit would be counted again in the next
        // one.
        CGlobalEventQueue::Flush();
    }
}

TEST_F(FightTest, AMissedPlayerStrikeMakesANoiseAndMarksTheHitPoint)
{
    CPedEntity* p = Player();
    Place(p, 2.0f, 3.0f, 0.0f);
    p->weapons[0].weaponType = 5;
    GlassLog::Clear();
    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    fight.style = 4;
    fight.move = 0;
    fight.HitTest(p, CVec3(2.0f, 3.75f, 0.0f));
    EXPECT_EQ(NoisesAt(40.0f), 1);
    ASSERT_EQ(GlassLog::SphereHits().size(), 1u);   // a player with a weapon breaks glass
    EXPECT_EQ(GlassLog::SphereHits()[0].centre, CVec3(2.0f, 3.75f, 0.0f));
    EXPECT_EQ(p->lastMeleeHitPoint, CVec3(2.0f, 3.75f, 0.0f));

    // A non-player that misses stays quiet.
    CGlobalEventQueue::Flush();
    // Reuses the same fight with a ped that has no player data. The queue was flushed just before,
    // so a count of 0 means this miss added nothing.
    CPedEntity* other = world.AddPed();
    fight.HitTest(other, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(NoisesAt(40.0f), 0);
}

TEST_F(FightTest, TheHitTestStrikesScannedPedsWhoseHitSpheresAreInReach)
{
    // Without a skeleton the model's hit spheres sit around the world origin: a ped standing there is struck at it.
    constexpr int32_t kModel = 150;
    CPedModelDef model;
    // The store keeps a pointer to a local model. It has to be cleared, and the peds' model
    // indexes reset, before the function returns.
    CModelDefStore::ms_models[kModel] = &model;
    CPedEntity* attacker = Player();
    Place(attacker, 0.0f, -1.0f, 0.0f);
    CPedEntity* near = world.AddPed();
    CPedEntity* far = world.AddPed();
    CPedEntity* dead = world.AddPed();
    for (CPedEntity* p : {near, far, dead})
        p->m_modelIndex = kModel;
    Place(near, 0.0f, 0.0f, 0.0f);
    Place(far, 3.0f, 0.0f, 0.0f);
    // Stands exactly where the near ped stands, so its dead state is what spares it from the
    // strike.
    Place(dead, 0.0f, 0.0f, 0.0f);
    dead->pedState = PED_DEAD;
    CNearbyEntityScan& scan = attacker->mind->pedScanner;
    // Fills slots 0, 1 and 15 and leaves the ones between empty, so the hit test must pass over
    // gaps and still reach slot 15. TrackPointer is given the address of the slot, hence the
    // ReleaseAll at the end.
    scan.entities[0] = far->TrackPointer(&scan.entities[0]);
    scan.entities[1] = dead->TrackPointer(&scan.entities[1]);
    scan.entities[15] = near->TrackPointer(&scan.entities[15]);

    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    fight.style = 4;
    fight.move = 1;
    fight.HitTest(attacker, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(near->health, 100.0f - 11.0f);
    EXPECT_FLOAT_EQ(far->health, 100.0f);
    EXPECT_FLOAT_EQ(dead->health, 100.0f);
    // A hit replaces the miss noise: one event at 55 and none at 40. The 11 points lost by the
    // near ped are the damage of move 1.
    EXPECT_EQ(NoisesAt(40.0f), 0);
    EXPECT_EQ(NoisesAt(55.0f), 1);

    scan.ReleaseAll();
    for (CPedEntity* p : {near, far, dead})
        p->m_modelIndex = -1;
    CModelDefStore::ms_models[kModel] = nullptr;
}

// A ped with collision off is not in the open: riding, attached and the like. Colliding peds are struck.
TEST_F(FightTest, TheHitTestPassesOverPedsWithCollisionOff)
{
    constexpr int32_t kModel = 150;
    CPedModelDef model;
    CModelDefStore::ms_models[kModel] = &model;
    CPedEntity* attacker = Player();
    Place(attacker, 0.0f, -1.0f, 0.0f);
    CPedEntity* victim = world.AddPed();
    victim->m_modelIndex = kModel;
    Place(victim, 0.0f, 0.0f, 0.0f);
    CNearbyEntityScan& scan = attacker->mind->pedScanner;
    scan.entities[0] = victim->TrackPointer(&scan.entities[0]);
    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    fight.style = 4;
    fight.move = 1;
    for (const bool colliding : {false, true}) {
        // The flag is widened to 64 bits before it is inverted, so clearing it leaves the other
        // flag bits alone.
        if (colliding)
            victim->m_flags |= ENTITY_FLAG_USES_COLLISION;
        else
            victim->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_USES_COLLISION);
        // Restored on both passes, so a drop below 100 can come just from the strike that follows.
        victim->health = 100.0f;
        fight.HitTest(attacker, CVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(victim->health < 100.0f, colliding) << "collision " << colliding;
    }
    scan.ReleaseAll();
    victim->m_modelIndex = -1;
    CModelDefStore::ms_models[kModel] = nullptr;
}

// A player getting up is spared by the task it runs, not by whatever leaf is below another task.
TEST_F(FightTest, APlayerIsSparedWhileItsPrimaryTaskIsTheGetUp)
{
    CPedEntity* attacker = world.AddPed();
    Place(attacker, 0.0f, 1.0f, 3.1415927f);
    CPedEntity* victim = Player();
    Place(victim, 0.0f, 0.0f, 0.0f);
    Fight strike(victim, Fight::FIGHT_STANCE, 1000);
    strike.style = 4;
    strike.move = 0;

    // With the simple get-up as the primary task itself, the strike is refused and HitPed returns
    // null.
    victim->mind->taskManager.AssignPrimary(new CTaskSimpleStandUp, 3);
    EXPECT_EQ(strike.HitPed(attacker, victim, victim->GetPosition()), nullptr);

    victim->mind->taskManager.AssignPrimary(new CTaskComplexStandUp, 3);
    // The complex task needs a frame to create its subtask. The leaf is then confirmed to be type
    // 205, so the hit that follows shows that the primary task decides, not the leaf.
    world.Frame();
    const CTask* leaf = victim->mind->taskManager.CurrentLeaf();
    ASSERT_TRUE(leaf && leaf->GetTypeId() == 205);
    EXPECT_EQ(strike.HitPed(attacker, victim, victim->GetPosition()), victim);
    CGlobalEventQueue::Flush();
}

// A knocked-down ped counts as lying in reach once its fall anim is over, not while it still falls.
TEST_F(FightTest, AKnockedDownTargetIsInReachOnceItsAnimIsOver)
{
    CPedEntity* attacker = world.AddPed();
    Place(attacker, 0.0f, 0.0f, 0.0f);
    CPedEntity* target = world.AddPed();
    Place(target, 0.0f, 0.0f, 0.0f);
    target->pedState = PED_DEAD;
    auto* down = new CTaskSimpleKnockedDown(0, 0, 1000);
    target->mind->taskManager.AssignPrimary(down, 3);
    Fight fight(target, Fight::FIGHT_STANCE, 1000);
    fight.style = 4;
    // The flag is set by hand and no frame runs, so the end of the fall anim is the one thing that
    // differs between the two checks.
    for (const bool over : {false, true}) {
        down->animFinished = over;
        EXPECT_EQ(fight.IsLyingTargetInReach(attacker), over) << "anim over " << over;
    }
}

// A static object hit is made dynamic and takes the push at once; an immovable one, one that breaks into pieces,
// one of a damage multiplier of 99.9 or one that an uproot limit holds stays put.
TEST_F(FightTest, AStaticObjectHitWakesAndIsPushed)
{
    CPedEntity* attacker = world.AddPed();
    Place(attacker, 0.0f, -1.0f, 0.0f);
    Fight fight(nullptr, Fight::FIGHT_STANCE, 1000);
    fight.style = 4;
    fight.move = 0;
    // The first case is the baseline that moves; the others each change one property of it, so a
    // failure names the condition that went wrong.
    const struct Case {
        const char* what;
        bool immovable;
        uint8_t breakKind;
        float multiplier, uproot;
        bool pushed;
    } cases[] = {
        {"loose", false, 0, 1.0f, 0.0f, true},
        {"immovable", true, 0, 1.0f, 0.0f, false},
        {"breaks into pieces", false, 200, 1.0f, 0.0f, false},
        {"multiplier 99.9", false, 0, 99.9f, 0.0f, false},
        {"held by its uproot limit", false, 0, 1.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        CObjectTuning record{};
        record.value7 = c.multiplier;
        record.value6 = c.uproot;
        CObjectEntity object;
        object.SetModel(world.BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f)));
        object.EnsureMatrix();
        object.SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        object.tuning = &record;
        object.breakKind = c.breakKind;
        // The fixed flag is set or cleared explicitly, so the result does not depend on what
        // SetModel left in the physical flags.
        object.m_physicalFlags = c.immovable ? (object.m_physicalFlags | PHYS_FIXED) : (object.m_physicalFlags & ~PHYS_FIXED);
        object.m_flags |= ENTITY_FLAG_AT_REST_MASK;
        // The hit point lies on the box face at y = -0.5, with the direction pointing back at the
        // attacker at y = -1. A push away from the attacker therefore gives a positive y speed.
        fight.HitObject(attacker, &object, CVec3(0.0f, -0.5f, 0.0f), CVec3(0.0f, -1.0f, 0.0f));
        EXPECT_EQ((object.m_flags & ENTITY_FLAG_AT_REST_MASK) == 0, c.pushed) << c.what;
        EXPECT_EQ(object.moveSpeed.y > 0.0f, c.pushed) << "pushed away from the attacker: " << c.what;
        // The object is a local, so it must be off the moving list before it goes out of scope at
        // the end of the pass.
        object.LeaveMovingList();
        object.tuning = nullptr;
    }
}

TEST_F(FightTest, AFlagFortyStyleSparesAWantedHealthyPlayerItsThirdMove)
{
    CWantedState wanted;
    playerData.wanted = &wanted;
    CPedEntity* target = Player();
    CPedEntity* ped = world.AddPed();
    GameRandomSeed(7);
    // Sets the three conditions, then draws 400 moves and counts them by index. The five counters
    // match the five moves of a record, so ChooseAiMove has to return 0..4.
    auto movesSeen = [&](uint16_t flags, int32_t level, float health) {
        Record(4, flags);
        wanted.level = level;
        target->health = health;
        Fight fight(target, Fight::FIGHT_STANCE, 1000);
        fight.style = 4;
        std::vector<int32_t> seen(5, 0);
        for (int32_t i = 0; i < 400; ++i)
            ++seen[static_cast<size_t>(fight.ChooseAiMove(ped))];
        return seen;
    };
    // 0x43 is the 0x40 limit flag on top of 0x03. With a wanted level of 2 and full health move 2
    // must not turn up, while move 1 still does, so the combo is limited rather than switched off.
    std::vector<int32_t> seen = movesSeen(0x43, 2, 100.0f);
    EXPECT_EQ(seen[2], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(movesSeen(0x43, 0, 100.0f)[2], 0);   // not wanted
    EXPECT_GT(movesSeen(0x43, 2, 20.0f)[2], 0);    // hurt
    EXPECT_GT(movesSeen(0x03, 2, 100.0f)[2], 0);   // no limit flag
    // The wanted state is a local, whereas playerData lives on in the fixture, so the pointer is
    // cleared before it dangles.
    playerData.wanted = nullptr;
}

TEST_F(FightTest, AbortRules)
{
    CPedEntity* ped = world.AddPed();
    CPedEntity* target = world.AddPed();
    Place(ped, 0.0f, 0.0f, 0.0f);
    Place(target, 0.0f, 2.0f, 0.0f);

    Fight* fight = GiveFight(ped, Fight::FIGHT_STANCE);
    world.Frame();
    EXPECT_FALSE(fight->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    // A polite ask is refused but not ignored: it turns the request into the leave command, so the
    // fight ends by itself later.
    EXPECT_EQ(fight->requestedCommand, Fight::FIGHT_LEAVE);
    CEventPedContact pedContact(0, target, CVec3(), CVec3(), 1, 1, 1.0f);   // priority 60
    CEventNoise noise(target, 60.0f);
    EXPECT_FALSE(fight->RequestAbort(ped, ABORT_URGENCY_URGENT, &pedContact));
    EXPECT_FALSE(fight->RequestAbort(ped, ABORT_URGENCY_URGENT, &noise));
    CEventObjectContact objectContact(0, target, CVec3(), CVec3(), 1, 1.0f);   // priority 57
    // Accepted at priority 57 although the ped contact of 60 was refused, so the kind of event
    // counts here and not just its rank. The task is marked finished at once, without another
    // frame.
    EXPECT_TRUE(fight->RequestAbort(ped, ABORT_URGENCY_URGENT, &objectContact));
    EXPECT_TRUE(fight->finished);

    struct Case {
        const char* what;
        AbortUrgency urgency;
        const CEvent* event;
        bool withTarget;
        bool accepted;
    };
    // The target stands at y = 2 and the ped at y = 0, so a vector of +y pushes the ped toward its
    // target and -y pushes it away.
    CEventVehicleContact towards(0, target, CVec3(0.0f, 1.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 1, 0, 1.0f);
    CEventVehicleContact away(0, target, CVec3(0.0f, -1.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 1, 0, 1.0f);
    CEventKind3 touched(0, target, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 1, 1, 1.0f);
    const Case cases[] = {
        {"a polite ask is refused", ABORT_URGENCY_ASK, nullptr, true, false},
        {"clearing the ped is accepted", ABORT_URGENCY_IMMEDIATE, nullptr, true, true},
        {"an urgent abort without event is accepted", ABORT_URGENCY_URGENT, nullptr, true, true},
        {"a low priority event is refused", ABORT_URGENCY_URGENT, &noise, true, false},
        {"a ped contact is refused", ABORT_URGENCY_URGENT, &pedContact, true, false},
        {"a touch by the player is refused", ABORT_URGENCY_URGENT, &touched, true, false},
        {"a contact pushing toward the target is refused", ABORT_URGENCY_URGENT, &towards, true, false},
        {"a contact pushing away from the target is accepted", ABORT_URGENCY_URGENT, &away, true, true},
        {"a contact without a target is accepted", ABORT_URGENCY_URGENT, &towards, false, true},
    };
    for (const Case& c : cases) {
        CTaskSimpleFightControl control(c.withTarget ? target : nullptr, 0, 1.0f);
        EXPECT_EQ(control.RequestAbort(ped, c.urgency, c.event), c.accepted) << c.what;
    }

    // With a fight task running: an urgent abort the control lets through is put to it, and the control ends only
    // when the fight takes it; a contact with nothing to fight and a clearing of the ped end the control at once and
    // leave the fight alone.
    CEventPedComing coming(target, CVec3(), 0);   // priority 28: the fight task refuses it
    struct FightCase {
        const char* what;
        AbortUrgency urgency;
        const CEvent* event;
        bool withTarget;
        bool accepted;
        bool fightFinished;
    };
    const FightCase fightCases[] = {
        {"an event the fight refuses", ABORT_URGENCY_URGENT, &coming, true, false, false},
        {"an event the fight takes", ABORT_URGENCY_URGENT, &away, true, true, true},
        {"no event: the fight takes it", ABORT_URGENCY_URGENT, nullptr, true, true, true},
        {"a contact without a target", ABORT_URGENCY_URGENT, &towards, false, true, false},
        {"clearing the ped", ABORT_URGENCY_IMMEDIATE, &coming, true, true, false},
    };
    for (const FightCase& c : fightCases) {
        // Empties the secondary slot first, so each case starts with a fresh, unfinished fight and
        // not one ended by the case before.
        ped->mind->taskManager.AssignSecondary(nullptr, 0);
        Fight* running = GiveFight(ped, Fight::FIGHT_STANCE);
        CTaskSimpleFightControl control(c.withTarget ? target : nullptr, 0, 1.0f);
        EXPECT_EQ(control.RequestAbort(ped, c.urgency, c.event), c.accepted) << c.what;
        // The control's finished flag must agree with its answer: a refusal leaves it running, an
        // acceptance ends it immediately.
        EXPECT_EQ(control.finished, c.accepted) << c.what;
        EXPECT_EQ(running->finished, c.fightFinished) << c.what;
    }
}

// Adds a ped whose control task has already created its fight. The tests call Perform by hand and
// run no world frame, so world time stands still between calls and the stored fight pointer stays
// usable.
class FightControlTest : public FightTest {
protected:
    void SetUp() override
    {
        FightTest::SetUp();
        ped = world.AddPed();
        target = world.AddPed();
        ped->creatorKind = PED_CREATOR_MISSION;
        // This is the skill that the attack and block timing below are computed from.
        ped->accuracy = 40;
        Place(ped, 0.0f, 0.0f, 0.0f);
        // One unit ahead, inside the 1.2 range of the combo records.
        Place(target, 0.0f, 1.0f, 0.0f);
        control = new CTaskSimpleFightControl(target, 0, 1.0f);
        ped->mind->taskManager.AssignPrimary(control, 3);
        // The first Perform makes the control put its fight into the ped's secondary slot, which
        // is why the fight can be fetched on the next line.
        control->Perform(ped);
        fight = FightOf(ped);
        ASSERT_NE(fight, nullptr);
    }

    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
    CTaskSimpleFightControl* control = nullptr;
    Fight* fight = nullptr;
};

TEST_F(FightControlTest, SkillFortyWaitsHalfToTwoAndAHalfSecondsBetweenAttacks)
{
    int32_t shortest = 1 << 30;
    int32_t longest = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        GameRandomSeed(seed);
        // A time of 0 makes the attack due, so Perform draws a new wait. The clock does not move,
        // so subtracting the current time gives that wait in full.
        control->nextAttackTime = 0;
        fight->style = 4;
        control->Perform(ped);
        const int32_t wait = control->nextAttackTime - static_cast<int32_t>(TaskTestWorld::Time());
        shortest = std::min(shortest, wait);
        longest = std::max(longest, wait);
    }
    EXPECT_GE(shortest, 500);
    EXPECT_LT(longest, 2500);
    // The spread is checked as well as the limits: over 300 seeds the waits must come within 100
    // ms of both ends, which a narrower range would fail.
    EXPECT_LT(shortest, 600);
    EXPECT_GT(longest, 2400);

    // A better fighter comes back sooner: skill 80 at factor 1 gives rate 1.7.
    ped->accuracy = 80;
    GameRandomSeed(3);
    control->nextAttackTime = 0;
    control->Perform(ped);
    // The longest wait of 2500 ms divided by the rate 1.7 is 1470.6, rounded up to 1471.
    EXPECT_LE(control->nextAttackTime - static_cast<int32_t>(TaskTestWorld::Time()), 1471);
}

TEST_F(FightControlTest, BlocksStartAtSkillOverTwentyPercentAndLastHalfToTwoSeconds)
{
    GameRandomSeed(11);
    int32_t blocks = 0;
    const int32_t tries = 20000;
    for (int32_t i = 0; i < tries; ++i) {
        // Puts the attack 100 seconds ahead so no strike is due. With the block time and command
        // also cleared, each pass is an independent draw for starting a block.
        control->nextAttackTime = static_cast<int32_t>(TaskTestWorld::Time()) + 100000;
        control->blockTimeLeft = 0;
        fight->style = 4;
        fight->requestedCommand = 0;
        control->Perform(ped);
        if (fight->requestedCommand == Fight::FIGHT_BLOCK) {
            ++blocks;
            EXPECT_GE(control->blockTimeLeft, 500);
            EXPECT_LE(control->blockTimeLeft, 2000);
        }
    }
    // 40 x 2 / 40 = 2 percent.
    EXPECT_GT(blocks, tries * 15 / 1000);
    EXPECT_LT(blocks, tries * 25 / 1000);

    // A running block keeps the command and counts down by the frame.
    control->blockTimeLeft = 100;
    fight->requestedCommand = 0;
    control->Perform(ped);
    EXPECT_EQ(fight->requestedCommand, Fight::FIGHT_BLOCK);
    EXPECT_EQ(control->blockTimeLeft, 100 - static_cast<int32_t>(TaskTestWorld::FrameMs()));

    // When the attack is due the ped strikes.
    control->nextAttackTime = static_cast<int32_t>(TaskTestWorld::Time());
    fight->requestedCommand = 0;
    control->Perform(ped);
    EXPECT_EQ(fight->requestedCommand, Fight::FIGHT_STRIKE_FIRST);
}

} // namespace

namespace {

// The data without some of the fight's clips: the player is not held in a fight he cannot see. A strike without its
// clip is over at once; without the stance clip the fight is left once no move plays, and without a shuffle clip
// pushing on leaves it walking, within a few frames either way.
TEST(FightWithoutClipsTest, APlayerLeavesAFightWhoseStanceOrShuffleTheDataLacks)
{
    struct Case {
        const char* what;
        std::map<int32_t, float> lengths;
        bool push;   // the player pushes forward after the strike
    };
    // A length of -1 stands for a clip the data lacks. Clips 214 to 216 are the strikes, 223 is
    // the stance and 41 the forward shuffle.
    const Case cases[] = {
        {"no strike and no stance clips", {{214, -1.0f}, {215, -1.0f}, {216, -1.0f}, {223, -1.0f}}, false},
        {"no strike and no stance clips, pushing on", {{214, -1.0f}, {223, -1.0f}}, true},
        {"no forward shuffle clip, pushing on", {{41, -1.0f}}, true},
    };
    for (const Case& c : cases) {
        // Each case needs its own set of clips, so the world is built inside the loop and the
        // tables are filled again instead of using the fixture.
        TaskTestWorld world(c.lengths, {kMeleeGroup});
        ASSERT_TRUE(world.Ok()) << c.what;
        CMeleeCombo::ResetAll();
        for (int32_t style = 4; style <= 16; ++style)
            Record(style, 0x2);
        for (int32_t t = 0; t < 47; ++t)
            CWeaponData::ms_records[t].fightStyle = 4;
        CPlayerData data;
        CPedEntity* p = world.AddPed(0);
        p->playerData = &data;
        // Starts directly with a strike. The idle limit is 60000, against 500 in the idle test, so
        // ordinary idling does not explain an exit within a few frames.
        auto* fight = new Fight(nullptr, Fight::FIGHT_STRIKE_FIRST, 60000);
        p->mind->taskManager.AssignSecondary(fight, 0);
        // Frames from the end of the strike (at once without its clip).
        int32_t all = 0, frames = 0, lastCommand = -1;
        for (; all < 120 && p->mind->SecondaryTask1016(); ++all) {
            // The player's control commands the fight every frame: the stance, or a step forward when pushing.
            Fight* f = static_cast<Fight*>(p->mind->SecondaryTask1016());
            // Read before the frame runs, because the task may be gone afterwards. After the loop
            // it holds the last command seen while the fight still existed.
            lastCommand = f->lastCommand;
            frames += f->strikeAnim ? 0 : 1;
            // The first pass sends nothing, so the strike given to the constructor gets its frame
            // before the player's control takes over.
            if (all > 0 && !f->strikeAnim && c.push) {
                data.fightMoveY = -1.0f;
                f->SetCommand(nullptr, 3);
            } else if (all > 0) {
                f->SetCommand(nullptr, Fight::FIGHT_STANCE);
            }
            world.Frame();
        }
        EXPECT_EQ(p->mind->SecondaryTask1016(), nullptr) << c.what << ": still fighting after " << all;
        EXPECT_LE(frames, 15) << c.what;
        // The fight must have ended through one of the leave commands. The starting value -1 also
        // fails here if the fight was never seen running.
        EXPECT_GE(lastCommand, Fight::FIGHT_LEAVE_IDLE) << c.what;
        // data is destroyed before world at the end of the pass, so the ped must let go of it
        // first.
        p->playerData = nullptr;
    }
}

} // namespace
