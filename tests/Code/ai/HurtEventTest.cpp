/*
 * Checks the life of a hurt event: how it is built and copied, which peds and squads it concerns,
 * which crime it reports, how it ranks against other events, and which body part, animation and
 * push it picks for the victim. The tests build events straight from attacker, weapon, body part
 * and direction, then set result fields by hand where the damage code would have filled them in.
 * Several tests alter shared tables, such as the weapon data and the first melee combo, and these
 * must be put back for the tests that follow. Animation ids and impulses are exact, so tuning them
 * in the event code means changing the case tables here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/WantedWatch.h"

namespace {

class HurtEventTest : public ::testing::Test, protected PedTestWorld {
protected:
    CPlayerPedEntity* player = nullptr;
    // The first row of the shared combo table, which the two reaction tests overwrite.
    CMeleeCombo savedCombo{};

    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        // Saved before the player is created, because TearDown writes it back even when the
        // assertion below ends SetUp early.
        savedCombo = CMeleeCombo::ms_combos[0];
        player = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(player, nullptr);
        player->SetModelIndexOnly(kPedModel);
        // Away from the origin, where Civilian puts peds by default, so the player doesn't stand
        // among them.
        player->GetFullMatrix().position = CVec3(20.0f, 20.0f, 0.0f);
        // A known start for the test that spaces out the player's reactions; it moves this clock
        // by hand.
        CFrameClock::gameTimeMs = 50000;
    }
    void TearDown() override
    {
        CMeleeCombo::ms_combos[0] = savedCombo;
        for (CWorldEntity* e : entities)
            if (CPedEntity* ped = AsPed(e); ped && ped->mind) {
                // HitReactions stores a heap copy here. It is freed while the peds still exist,
                // and the pointer is cleared so that nothing can free it again.
                delete ped->mind->responder.currentEvent;
                ped->mind->responder.currentEvent = nullptr;
            }
        CStatTracker::Init();
        // Null when SetUp failed to create the player. Otherwise he leaves the grid before he is
        // deleted, so the grid keeps no pointer to freed memory.
        if (player) {
            CWorldGrid::RemoveEntity(player);
            delete player;
        }
        // The player table outlives the test and would go on pointing at the deleted ped.
        CPlayerRecord::ms_players[0].ped = nullptr;
        testkit::ResetPedSquads();
        // Comes last, since the steps above still use the entities and the grid.
        TearDownWorld();
    }
    CPedEntity* Civilian(const CVec3& at = CVec3(0.0f, 0.0f, 0.0f)) { return Ped(4, at); }
    // A copy handed on to another ped.
    static std::unique_ptr<CEventHurt> HandedOn(const CEventHurt& hurt)
    {
        // The cast holds because Copy returns an object of the same class. Clearing the first-hand
        // mark is what makes it count as passed on, and that switches on the stricter rules which
        // HandedOnCopies tests.
        auto* copy = static_cast<CEventHurt*>(hurt.Copy());
        copy->isFirstHand = 0;
        return std::unique_ptr<CEventHurt>(copy);
    }
};

TEST_F(HurtEventTest, ConstructionAndCopies)
{
    CPedEntity* attacker = Civilian();
    // Asks for all eight flag bits; bits 5 to 7 are dropped, so 0xFF becomes 0x1F.
    CEventHurt hurt(attacker, 1234, 22, 9, 2, 0xFF);
    EXPECT_EQ(hurt.hurtFlags, 0x1F) << "bits 0 to 4; bit 3 always";
    // With no flags asked for, bit 3 is still set.
    EXPECT_EQ(CEventHurt(nullptr, 0, 0, 3, 0).hurtFlags, CEventHurt::HURT_FLAG_ALWAYS);
    EXPECT_EQ(hurt.animGroup, 0);
    // 191 is the id left in place when no reaction is chosen; the reaction tests below look for it
    // in that sense.
    EXPECT_EQ(hurt.animId, 191);
    EXPECT_EQ(hurt.blendDelta, 8.0f);
    EXPECT_EQ(hurt.animSpeed, 1.0f);
    EXPECT_EQ(hurt.result.handled, 0);
    EXPECT_TRUE(hurt.RestartsOnRepeat());
    EXPECT_EQ(hurt.SoundLevel(), 55.0f);

    // Fields are moved off their starting values before copying, so a Copy that merely built a new
    // event from the constructor arguments would fail below.
    hurt.animId = 184;
    hurt.result.killed = 1;
    hurt.result.healthLost = 12.0f;
    hurt.isFirstHand = 0;
    std::unique_ptr<CEvent> copy(hurt.Copy());
    const auto& c = static_cast<const CEventHurt&>(*copy);
    EXPECT_EQ(c.source.Get(), attacker);
    EXPECT_EQ(c.time, 1234);
    EXPECT_EQ(c.direction, 2);
    EXPECT_EQ(c.hurtFlags, 0x1F);
    EXPECT_EQ(c.animId, 184);
    EXPECT_EQ(c.result.killed, 1);
    EXPECT_EQ(c.result.healthLost, 12.0f);
    EXPECT_EQ(c.isFirstHand, 0);
    // The copy counts as the same attack. Weapon 23 in place of 22, or no attacker, makes it a
    // different one.
    EXPECT_TRUE(c.SameAttack(hurt));
    EXPECT_FALSE(c.SameAttack(CEventHurt(attacker, 0, 23, 9, 2)));
    EXPECT_FALSE(c.SameAttack(CEventHurt(nullptr, 0, 22, 9, 2)));
    EXPECT_TRUE(hurt.SuppressesInformingFriends());
    EXPECT_FALSE(CEventHurt(attacker, 0, 22, 9, 2).SuppressesInformingFriends());
}

TEST_F(HurtEventTest, WhoIsConcerned)
{
    CPedEntity* mate = Civilian(CVec3(0, 3, 0));
    CPedEntity* victim = Civilian();
    CPedEntity* outsider = Civilian(CVec3(0, 5, 0));
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    // The leader is a squad member as well, so his shots at the enlisted victim fall under the
    // rule for mates.
    CPedSquad::squadTable[index].AppointLeader(mate);
    CPedSquad::squadTable[index].Enlist(victim);

    EXPECT_FALSE(CEventHurt(mate, 0, 22, 3, 0).ConcernsPed(victim)) << "a squad mate's shot";
    EXPECT_TRUE(CEventHurt(mate, 0, 51, 3, 0).ConcernsPed(victim)) << "a squad mate's blast";
    EXPECT_TRUE(CEventHurt(outsider, 0, 22, 3, 0).ConcernsPed(victim));
    CPedEntity* follower = Civilian(CVec3(2, 0, 0));
    player->Squad()->Enlist(follower);
    // The player leads this squad, yet his shot counts, unlike that of the mate above with the
    // same weapon 22.
    EXPECT_TRUE(CEventHurt(player, 0, 22, 3, 0).ConcernsPed(follower)) << "the player hurts his own squad";

    // The current player: fire while fireproof, and the hurt-events switch.
    CPlayerRecord::Get(-1).fireproof = 1;
    EXPECT_FALSE(CEventHurt(nullptr, 0, 18, 3, 0).ConcernsPed(player));
    EXPECT_FALSE(CEventHurt(nullptr, 0, 37, 3, 0).ConcernsPed(player));
    // Fireproofing blocks weapons 18 and 37 and leaves a pistol hit alone.
    EXPECT_TRUE(CEventHurt(nullptr, 0, 22, 3, 0).ConcernsPed(player));
    CPlayerRecord::Get(-1).fireproof = 0;
    // With the flag cleared the same weapon 37 gets through, so the refusal above came from the
    // flag.
    EXPECT_TRUE(CEventHurt(nullptr, 0, 37, 3, 0).ConcernsPed(player));
    player->playerData->hurtEventsOn = 0;
    // The switch stops even weapon 22, which fireproofing let through. It is turned on again
    // because later checks use the same player.
    EXPECT_FALSE(CEventHurt(nullptr, 0, 22, 3, 0).ConcernsPed(player));
    player->playerData->hurtEventsOn = 1;

    // A gang ped's shot reaches the player only from a gang ped attacking him.
    CPedEntity* gang = Ped(8, CVec3(0, 8, 0));
    // This gang ped has no task attacking the player, so his shot is refused while his melee hit
    // passes.
    EXPECT_FALSE(CEventHurt(gang, 0, 22, 3, 0).ConcernsPed(player));
    EXPECT_TRUE(CEventHurt(gang, 0, 5, 3, 0).ConcernsPed(player)) << "melee";

    // Bike falls: not in jetpack flight, not attached, not with the exclusion flag.
    EXPECT_TRUE(CEventHurt(nullptr, 0, 54, 3, 0).ConcernsPed(player));
    player->mind->taskManager.AssignPrimary(new TypedLeaf(1303, true), CPedTaskManager::kSlotPrimaryTask);
    EXPECT_FALSE(CEventHurt(nullptr, 0, 54, 3, 0).ConcernsPed(player));
    // Jetpack flight rules out the bike fall, 54, but not a car hit, 49.
    EXPECT_TRUE(CEventHurt(nullptr, 0, 49, 3, 0).ConcernsPed(player));
    // Assigning null empties the slot, so the player is no longer in jetpack flight.
    player->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotPrimaryTask);
    outsider->m_physicalFlags |= PHYS_NO_FALL_HURT;
    EXPECT_FALSE(CEventHurt(nullptr, 0, 54, 3, 0).ConcernsPed(outsider));

    // Immunity, drowning and the body-shot flag.
    outsider->m_physicalFlags |= PHYS_IMMUNE_TO_BULLETS;
    EXPECT_FALSE(CEventHurt(nullptr, 0, 22, 3, 0).ConcernsPed(outsider));
    // The flags add up on this ped. Weapon 5 isn't a bullet, so its refusal below comes from the
    // new flag: the same hit passes when the player deals it, and a blast passes without any
    // attacker.
    outsider->m_physicalFlags |= PHYS_ONLY_PLAYER_HARMS;
    EXPECT_FALSE(CEventHurt(nullptr, 0, 5, 3, 0).ConcernsPed(outsider));
    EXPECT_TRUE(CEventHurt(player, 0, 5, 3, 0).ConcernsPed(outsider));
    EXPECT_TRUE(CEventHurt(nullptr, 0, 51, 3, 0).ConcernsPed(outsider));
    CPedEntity* swimmer = Civilian(CVec3(9, 9, 0));
    EXPECT_TRUE(CEventHurt(nullptr, 0, 53, 3, 0).ConcernsPed(swimmer));
    // The check above passes with the ped's starting value, so this field alone causes the
    // refusal.
    swimmer->admitsDrowning = 0;
    EXPECT_FALSE(CEventHurt(nullptr, 0, 53, 3, 0).ConcernsPed(swimmer));
    CWeaponData& pistol = CWeaponData::Get(22, 1);
    // Weapon data is shared by all tests, so the value is put back once the body-shot checks are
    // done.
    const int32_t savedFireType = pistol.fireType;
    pistol.fireType = 1;
    swimmer->ignoresBodyShots = 1;
    // The flag drops a shot at body part 4 but not at part 9, the head.
    EXPECT_FALSE(CEventHurt(nullptr, 0, 22, 4, 0).ConcernsPed(swimmer));
    EXPECT_TRUE(CEventHurt(nullptr, 0, 22, 9, 0).ConcernsPed(swimmer));
    pistol.fireType = savedFireType;

    // The dead are not concerned, unless the dealer posted the hit without damage.
    victim->pedState = PED_DEAD;
    CEventHurt undealt(mate, 0, 22, 3, 0);
    EXPECT_FALSE(undealt.ConcernsPed(victim));
    // Three states are traced for a dead victim: not handled, no; handled without damage, yes;
    // handled with damage applied, no. Both fields therefore have to be looked at.
    undealt.result.handled = 1;
    EXPECT_TRUE(undealt.ConcernsPed(victim));
    undealt.result.damageApplied = 1;
    EXPECT_FALSE(undealt.ConcernsPed(victim));
}

TEST_F(HurtEventTest, HandedOnCopies)
{
    CPedEntity* attacker = Civilian(CVec3(0, 5, 0));
    CPedEntity* facing = Civilian();              // heading 0 faces +y, toward the attacker
    CPedEntity* away = Civilian(CVec3(0, 10, 0)); // the attacker lies behind it
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(10, 10, 0));

    const CEventHurt shot(attacker, 0, 23, 3, 0);
    EXPECT_FALSE(HandedOn(shot)->ConcernsPed(facing)) << "silenced shots reach only occupants";
    // Being an occupant takes both the flag and the vehicle pointer, and both are undone so that
    // the ped is on foot again for the sight checks.
    facing->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    facing->vehicle = car;
    EXPECT_TRUE(HandedOn(shot)->ConcernsPed(facing));
    facing->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    facing->vehicle = nullptr;
    EXPECT_TRUE(shot.ConcernsPed(facing)) << "first hand";

    // An attacker seizing someone is noticed only by peds that see it.
    attacker->mind->taskManager.AssignPrimary(new TypedLeaf(1027, true), CPedTaskManager::kSlotPrimaryTask);
    const CEventHurt seize(attacker, 0, 5, 3, 0);
    // Both peds look along +y. The attacker at y = 5 is ahead of the one at 0 and behind the one
    // at 10, so a handed-on copy concerns just the first.
    EXPECT_TRUE(HandedOn(seize)->ConcernsPed(facing));
    EXPECT_FALSE(HandedOn(seize)->ConcernsPed(away));
    EXPECT_TRUE(seize.ConcernsPed(away)) << "first hand";

    const int32_t index = CPedSquad::Allocate();
    CPedSquad::squadTable[index].AppointLeader(facing);
    // The event is first-hand here, and still the squad's answer changes when its leader is
    // swapped for a ped facing the other way. The squad check applies the sight rule without
    // regard to that mark.
    EXPECT_TRUE(seize.ConcernsSquad(&CPedSquad::squadTable[index]));
    CPedSquad::squadTable[index].AppointLeader(away);
    EXPECT_FALSE(seize.ConcernsSquad(&CPedSquad::squadTable[index]));
    // Silenced weapon 23 is kept from the squad and weapon 22 is not, though the leader and the
    // missing attacker are the same.
    EXPECT_FALSE(CEventHurt(nullptr, 0, 23, 3, 0).ConcernsSquad(&CPedSquad::squadTable[index]));
    EXPECT_TRUE(CEventHurt(nullptr, 0, 22, 3, 0).ConcernsSquad(&CPedSquad::squadTable[index]));
}

TEST_F(HurtEventTest, SourcesCrimesAndRanks)
{
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(5, 5, 0));
    CPedEntity* driver = Civilian();
    CVehicleEntity::Track(car->driver, driver);
    // A car that hurts someone answers with its driver, and with itself once the seat is empty, as
    // checked further down.
    EXPECT_EQ(CEventHurt(car, 0, 49, 3, 0).SourceEntity(), driver);
    EXPECT_TRUE(CEventHurt(car, 0, 49, 3, 0).PassesToOccupants(driver));
    // Passing the event to the occupants takes both a car as source and a fitting weapon: 53 fails
    // with the car, and 49 fails without it.
    EXPECT_FALSE(CEventHurt(car, 0, 53, 3, 0).PassesToOccupants(driver));
    EXPECT_FALSE(CEventHurt(nullptr, 0, 49, 3, 0).PassesToOccupants(driver));
    EXPECT_FALSE(CEventHurt(car, 0, 49, 3, 0).IsPlayerCrime());
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(player));
    // Same car and same weapon as in the check above; changing the driver to the player makes it
    // his crime.
    EXPECT_TRUE(CEventHurt(car, 0, 49, 3, 0).IsPlayerCrime());
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
    EXPECT_EQ(CEventHurt(car, 0, 49, 3, 0).SourceEntity(), car);

    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    ASSERT_NE(wanted, nullptr);
    CPedEntity* cop = Ped(6, CVec3(3, 0, 0));
    CPedEntity* civilian = Civilian(CVec3(4, 0, 0));
    struct Case {
        int32_t weapon;
        CPedEntity* witness;
        // -1 means that no crime was queued. In these rows a civilian witness goes with an even
        // kind, 2, 4 or 10, and a cop with an odd one, 3, 5 or 11.
        int32_t kind;
    } cases[] = {{0, civilian, 2}, {9, cop, 3}, {10, civilian, 4}, {41, cop, 5}, {49, civilian, 10}, {50, cop, 11},
                 {42, civilian, -1}, {51, civilian, -1}};
    for (const Case& c : cases) {
        // Without this a row that queues nothing would read the kind left by the row before it.
        wanted->ClearQueuedCrimes();
        CEventHurt(player, 0, c.weapon, 3, 0).ReportPlayerCrime(c.witness);
        EXPECT_EQ(testkit::LastQueuedKind(*wanted), c.kind) << c.weapon;
    }
    wanted->ClearQueuedCrimes();
    CEventHurt(civilian, 0, 0, 3, 0).ReportPlayerCrime(cop);
    EXPECT_EQ(testkit::LastQueuedKind(*wanted), -1) << "not the player's doing";

    // Ranks: a fatal first-hand hit outranks the weightier 58; different attackers outrank each other.
    CEventHurt fatal(civilian, 0, 22, 3, 0);
    const CEventKind58 fiftyEight;
    // By priority a hurt event has 65 and type 58 has 66, so it loses. Being fatal lifts it above,
    // but only while it is first-hand, as the next two checks show.
    EXPECT_FALSE(fatal.Outranks(fiftyEight));
    fatal.result.killed = 1;
    EXPECT_TRUE(fatal.Outranks(fiftyEight));
    fatal.isFirstHand = 0;
    EXPECT_FALSE(fatal.Outranks(fiftyEight));
    // Both sides have the same priority, so a plain comparison couldn't put one above the other;
    // the differing attackers decide it.
    EXPECT_TRUE(CEventHurt(civilian, 0, 22, 3, 0).Outranks(CEventHurt(cop, 0, 22, 3, 0)));
    EXPECT_TRUE(CEventHurt(player, 0, 22, 3, 0).Outranks(CEventHurt(cop, 0, 22, 3, 0)));
}

TEST_F(HurtEventTest, FatalBlowsAndDismembering)
{
    CPedEntity* ped = Civilian();
    // One dummy slot serves all five pieces, as they just need a non-null frame to count as
    // present.
    CAnimBoneSlot slot{};
    for (int32_t piece : {2, 3, 4, 7, 8})
        ped->bodyPartFrames[piece] = &slot;
    // A piece of -1 means nothing comes off. The two results are separate: weapon 22 at the head
    // is a fatal blow that removes nothing, while weapon 24 at part 6 removes piece 4 without
    // being one.
    struct Case {
        int32_t weapon, bodyPart;
        uint8_t instantKill;
        int32_t piece;
        bool fatalBlow;
    } cases[] = {
        {24, 9, 1, 2, true}, {24, 6, 1, 4, false}, {24, 5, 1, 3, false}, {33, 7, 1, 7, false}, {38, 8, 1, 8, false},
        {24, 9, 0, -1, false}, {22, 9, 1, -1, true}, {24, 3, 1, -1, false}, {8, 3, 1, 2, true}, {46, 3, 1, 2, true},
        {8, 3, 0, -1, false}, {53, 9, 1, -1, false},
    };
    for (const Case& c : cases) {
        // The ped is reused, so the flag and the piece number, where 255 stands for none, are
        // reset before each row.
        ped->SetPedFlag(PED_FLAG_BODY_PART_REMOVED, false);
        ped->removedBodyPart = 255;
        CEventHurt hurt(nullptr, 0, c.weapon, c.bodyPart, 1);
        hurt.result.instantKill = c.instantKill;
        hurt.Dismember(ped);
        EXPECT_EQ(ped->removedBodyPart, c.piece == -1 ? 255 : c.piece) << c.weapon << " on " << c.bodyPart;
        // Starts as the opposite of what is expected, so IsFatalBlow must write its output in both
        // directions; leaving it untouched fails the row.
        bool fatal = !c.fatalBlow;
        hurt.IsFatalBlow(fatal);
        EXPECT_EQ(fatal, c.fatalBlow) << c.weapon << " on " << c.bodyPart;
    }
    std::set<int32_t> blasted;
    // The piece taken by a blast varies. If the five were equally likely, a given one would be
    // missed by 64 blasts with a chance of 0.8 to the power 64, below one in a million.
    for (int32_t i = 0; i < 64; ++i) {
        // A blast that removed nothing would leave 255 in the set and fail the comparison.
        ped->removedBodyPart = 255;
        CEventHurt blast(nullptr, 0, 35, 3, 0);
        blast.result.instantKill = 1;
        blast.Dismember(ped);
        blasted.insert(ped->removedBodyPart);
    }
    EXPECT_EQ(blasted, (std::set<int32_t>{2, 3, 4, 7, 8}));
    // The slot is a local of this test and the ped lives on until TearDown, so the pointers are
    // cleared first.
    for (CAnimBoneSlot*& frame : ped->bodyPartFrames)
        frame = nullptr;
}

TEST_F(HurtEventTest, DeathReactions)
{
    CPedEntity* attacker = Civilian(CVec3(0, 3, 0));   // in front: +y
    // Directions are 0 front, 1 left, 2 back and 3 right. Several rows give 24 plus the direction,
    // such as 26 for the bat in the back. A car from behind breaks that pattern with 24, so its
    // row must not be derived from the others.
    struct Case {
        const char* what;
        int32_t weapon, bodyPart, direction;
        uint8_t instantKill;
        int32_t anim;
        float push;   // horizontal impulse away from the attacker
    } cases[] = {
        {"a bat in the back", 2, 3, 2, 0, 26, 7.5f},
        {"a fatal bat blow", 2, 3, 2, 1, 19, 0},
        {"a punch from the left", 0, 3, 1, 0, 25, 2.5f},
        {"a knife", 4, 3, 0, 0, 24, 0},
        {"a rifle shot from the right", 25, 3, 3, 0, 27, 10.0f},
        {"a fatal rifle head shot", 25, 9, 0, 1, 15, 0},
        {"a pistol", 22, 3, 0, 0, 15, 0},
        {"a blast", 51, 3, 1, 0, 25, 0},
        {"fire", 37, 3, 0, 0, 15, 0},
        {"a car at the legs from the front", 49, 6, 0, 0, 23, 0},
        {"a car from behind", 49, 3, 2, 0, 24, 0},
        {"a car from the right", 50, 3, 3, 0, 27, 0},
        {"drowning", 53, 3, 0, 0, 140, 0},
        {"a fall off a bike", 54, 3, 0, 0, 17, 0},
    };
    for (const Case& c : cases) {
        // A new ped for each row, because pushes add to the speed and would pile up on a shared
        // one.
        CPedEntity* ped = Civilian();
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CEventHurt hurt(attacker, 0, c.weapon, c.bodyPart, c.direction);
        hurt.result.instantKill = c.instantKill;
        hurt.ChooseDeathReaction(ped, false);
        EXPECT_EQ(hurt.animId, c.anim) << c.what;
        EXPECT_EQ(hurt.animGroup, 0) << c.what;
        EXPECT_EQ(hurt.blendDelta, 4.0f) << c.what;
        // Speed times mass gives back the impulse. The attacker stands at +y, so a push away is
        // negative: the bat's 7.5 shows up as -7.5.
        EXPECT_NEAR(ped->moveSpeed.y * ped->m_mass, -c.push, 1e-3f) << c.what;
        // A pushed ped also gets 5 upward and loses its on-ground flag; without a push neither
        // changes.
        EXPECT_NEAR(ped->moveSpeed.z * ped->m_mass, c.push > 0 ? 5.0f : 0.0f, 1e-3f) << c.what;
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_ON_GROUND), c.push == 0) << c.what;
    }

    // A player attacker with the strength flag pushes five times as hard.
    player->GetFullMatrix().position = CVec3(3, 0, 0);
    player->playerData->flags |= 0x2;
    CPedEntity* punched = Civilian();
    CEventHurt punch(player, 0, 0, 3, 3);
    punch.ChooseDeathReaction(punched, false);
    // A plain punch pushes 2.5, and five times that is 12.5. The player stands at +x, so the ped
    // goes towards -x.
    EXPECT_NEAR(punched->moveSpeed.x * punched->m_mass, -12.5f, 1e-3f);

    // A fight move whose record lets it knock down picks the fight anim of its stage.
    CMeleeCombo::ms_combos[0].animGroup = 77;
    // Lets the move knock down in a death reaction; HitReactions uses 0x40 for its own case.
    CMeleeCombo::ms_combos[0].flags = 0x20;
    auto* fight = new CTaskSimpleFight(nullptr, 0, 1000);
    fight->style = CTaskSimpleFight::STYLE_UNARMED;
    fight->move = 1;
    // The task goes to the attacker, since the reaction is looked up from the move he is making.
    attacker->mind->taskManager.AssignSecondary(fight, CPedTaskManager::kSlotAttack);
    CPedEntity* struck = Civilian();
    CEventHurt blow(attacker, 0, 0, 3, 0);
    blow.ChooseDeathReaction(struck, false);
    EXPECT_EQ(blow.animGroup, 77);
    // Move 1 gives 220, and move 2 gives 221 in HitReactions. The push of 5 below replaces the 2.5
    // of a punch made without a fight task.
    EXPECT_EQ(blow.animId, 220);
    EXPECT_EQ(blow.blendDelta, 16.0f);
    EXPECT_NEAR(struck->moveSpeed.y * struck->m_mass, -5.0f, 1e-3f);

    // Seated, or the running task refuses: no anim.
    CPedEntity* seated = Civilian();
    seated->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CEventHurt inCar(attacker, 0, 2, 3, 2);
    inCar.ChooseDeathReaction(seated, false);
    EXPECT_EQ(inCar.animId, 191);
    CPedEntity* busy = Civilian();
    // The false makes this task refuse to be interrupted. That matters only when the second
    // argument of ChooseDeathReaction is true; with false the task isn't asked and the usual 26 is
    // chosen.
    busy->mind->taskManager.AssignPrimary(new TypedLeaf(9301, false), CPedTaskManager::kSlotPrimaryTask);
    CEventHurt refused(nullptr, 0, 2, 3, 2);
    refused.ChooseDeathReaction(busy, true);
    EXPECT_EQ(refused.animId, 191);
    CEventHurt unasked(nullptr, 0, 2, 3, 2);
    unasked.ChooseDeathReaction(busy, false);
    EXPECT_EQ(unasked.animId, 26);
}

TEST_F(HurtEventTest, HitReactions)
{
    CPedEntity* attacker = Civilian(CVec3(0, 3, 0));

    // Two torso hits from the front: 184, then another torso anim.
    CPedEntity* ped = Civilian();
    CEventHurt first(attacker, 0, 22, 3, 0);
    first.ChooseHitReaction(ped, false);
    EXPECT_EQ(first.animId, 184);
    // The choice looks at the reaction of the ped's current event, so the first hit has to be
    // stored there. The ped gets its own copy because the original is a local.
    ped->mind->responder.currentEvent = first.Copy();
    // Repeated because the choice may vary; none of the eight may come out as 184 again.
    for (int32_t i = 0; i < 8; ++i) {
        CEventHurt second(attacker, 0, 22, 3, 0);
        second.ChooseHitReaction(ped, false);
        EXPECT_TRUE(second.animId == 183 || second.animId == 185 || second.animId == 186) << second.animId;
    }

    // The two punches from the front differ in health lost alone: 25 gives 37 and 5 gives 32.
    struct Case {
        const char* what;
        int32_t weapon, bodyPart, direction;
        float healthLost;
        int32_t anim;
    } cases[] = {
        {"an arm from behind", 22, 5, 2, 0, 171}, {"a leg from the right", 22, 6, 3, 0, 176},
        {"the head", 22, 9, 1, 0, 33},            {"a punch from behind", 0, 3, 2, 0, 40},
        {"a hard punch from the front", 0, 3, 0, 25, 37}, {"a light punch from the front", 0, 3, 0, 5, 32},
        {"a car from the left", 49, 3, 1, 0, 33},
    };
    for (const Case& c : cases) {
        // A new victim has no current event, so no earlier reaction can influence the choice.
        CPedEntity* victim = Civilian();
        CEventHurt hurt(attacker, 0, c.weapon, c.bodyPart, c.direction);
        hurt.result.healthLost = c.healthLost;
        hurt.ChooseHitReaction(victim, false);
        EXPECT_EQ(hurt.animId, c.anim) << c.what;
        EXPECT_FALSE(hurt.KnockDown()) << c.what;
    }

    // A running ped shot by a pistol staggers with the quick reaction.
    CPedEntity* runner = Civilian();
    runner->requestedMoveState = 6;
    CEventHurt stagger(attacker, 0, 22, 3, 1);
    stagger.ChooseHitReaction(runner, false);
    // The quick reactions are 28 plus the direction: 29 here for 1, and 28 and 30 in the player
    // test for 0 and 2.
    EXPECT_EQ(stagger.animId, 29);
    EXPECT_EQ(stagger.blendDelta, 8.0f);

    // A rifle knocks a ped down and pushes it away; the no-fall flags keep it standing.
    CPedEntity* knocked = Civilian();
    CEventHurt rifle(attacker, 0, 25, 3, 0);
    rifle.ChooseHitReaction(knocked, false);
    EXPECT_TRUE(rifle.KnockDown());
    EXPECT_EQ(rifle.animId, 24);
    // Half the 10 that the same weapon gives in a death reaction.
    EXPECT_NEAR(knocked->moveSpeed.y * knocked->m_mass, -5.0f, 1e-3f);
    CPedEntity* steady = Civilian();
    steady->noFallFlag2 = 1;
    CEventHurt rifle2(attacker, 0, 25, 3, 0);
    rifle2.ChooseHitReaction(steady, false);
    EXPECT_FALSE(rifle2.KnockDown());

    // A weak ped goes down under a punch.
    CPedEntity* weak = Civilian();
    // The low health makes the difference: the same punch from behind gives 40 and no fall in the
    // table above.
    weak->health = 10.0f;
    CEventHurt punch(attacker, 0, 0, 3, 2);
    punch.ChooseHitReaction(weak, false);
    EXPECT_TRUE(punch.KnockDown());
    EXPECT_EQ(punch.animId, 26);

    // The running task refuses: 192 and no knock-down.
    CPedEntity* busy = Civilian();
    // Just as weak as the ped before, so this punch would knock it down if the task allowed it. A
    // refused hit gives 192, whereas a refused death reaction leaves 191.
    busy->health = 10.0f;
    busy->mind->taskManager.AssignPrimary(new TypedLeaf(9301, false), CPedTaskManager::kSlotPrimaryTask);
    CEventHurt refused(attacker, 0, 0, 3, 2);
    refused.ChooseHitReaction(busy, true);
    EXPECT_EQ(refused.animId, 192);
    EXPECT_FALSE(refused.KnockDown());
    EXPECT_EQ(busy->moveSpeed.y, 0.0f);

    // Seated: no anim; a heavy melee weapon knocks down.
    CPedEntity* seated = Civilian();
    seated->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CWeaponData& bat = CWeaponData::Get(5, 1);
    const int32_t savedFireType = bat.fireType;
    // Set here so that the result doesn't depend on the loaded weapon data, and restored after the
    // checks.
    bat.fireType = 0;
    CEventHurt batHit(attacker, 0, 5, 3, 0);
    batHit.ChooseHitReaction(seated, false);
    EXPECT_EQ(batHit.animId, 191);
    // The knock-down is decided separately from the animation: a seated ped gets the first without
    // the second.
    EXPECT_TRUE(batHit.KnockDown());
    bat.fireType = savedFireType;

    // A fight move's reaction, knocking down when its record says so.
    CMeleeCombo::ms_combos[0].animGroup = 77;
    // This bit marks the move as a knock-down for a hit the victim survives. TearDown restores the
    // combo row.
    CMeleeCombo::ms_combos[0].flags = 0x40;
    auto* fight = new CTaskSimpleFight(nullptr, 0, 1000);
    fight->style = CTaskSimpleFight::STYLE_UNARMED;
    fight->move = 2;
    attacker->mind->taskManager.AssignSecondary(fight, CPedTaskManager::kSlotAttack);
    CPedEntity* fought = Civilian();
    CEventHurt blow(attacker, 0, 0, 3, 0);
    blow.ChooseHitReaction(fought, false);
    EXPECT_EQ(blow.animGroup, 77);
    EXPECT_EQ(blow.animId, 221);
    EXPECT_EQ(blow.blendDelta, 16.0f);
    EXPECT_TRUE(blow.KnockDown());
}

// Traced on the clock, the first hit at 50000 blocks reactions until 51500. The second at 51000
// gets none. The third at 51600 does, and since weapon 31 waits 2500 ms it blocks until 54100.
TEST_F(HurtEventTest, APlayersHitReactionsAreSpacedOut)
{
    CPedEntity* shooter = Civilian(CVec3(20, 25, 0));
    CEventHurt first(shooter, 0, 22, 3, 0);
    first.ChooseHitReaction(player, false);
    EXPECT_EQ(first.animId, 28);
    CFrameClock::gameTimeMs += 1000;
    CEventHurt second(shooter, 0, 22, 3, 0);
    second.ChooseHitReaction(player, false);
    EXPECT_EQ(second.animId, 191) << "within 1500 ms";
    CFrameClock::gameTimeMs += 600;
    CEventHurt third(shooter, 0, 31, 3, 2);
    third.ChooseHitReaction(player, false);
    EXPECT_EQ(third.animId, 30);
    // Checked before the clock moves again, as the stored time counts from the moment of the third
    // hit.
    EXPECT_EQ(player->playerData->nextHitReactionTime, CFrameClock::gameTimeMs + 2500) << "weapon 31 waits longer";
    CFrameClock::gameTimeMs += 2000;
    CEventHurt fourth(shooter, 0, 22, 3, 0);
    fourth.ChooseHitReaction(player, false);
    // At 53600 the usual 1500 ms would be over, so this refusal shows that the wait follows the
    // weapon of the last reaction and not that of the new hit.
    EXPECT_EQ(fourth.animId, 191);
}

} // namespace
