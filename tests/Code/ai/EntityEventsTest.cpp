/*
 * Checks which peds and squads an event matters to, and which of two events wins. A test places
 * peds in a small world, gives them the state under test such as a task, a squad, a fire or death,
 * builds an event about an entity, and asks it through ConcernsPed, ConcernsSquad or Outranks.
 * Some answers also depend on global state: the clock, the rain, the player record and its wanted
 * state. The fixture sets these up before each test and detaches its own objects before the world
 * is taken down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/WantedState.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"
#include "testkit/WantedWatch.h"

namespace {

// The defaults describe an attractor that is used whenever chance decides, with use chance 100 and
// look chance 0, so a refusal in a test has another cause.
struct AttractorSetup {
    int32_t kind = 0;
    uint8_t useChance = 100;
    uint8_t lookChance = 0;
    const char* name = "";
};

class EntityEventsTest : public ::testing::Test, protected PedTestWorld {
protected:
    // Test effects are written into the shared effect store from this index upwards; usedEffects
    // counts them so that TearDown clears just those.
    static constexpr int32_t kFirstEffect = 90;
    int32_t usedEffects = 0;
    // Owned by the fixture and linked into player record 0, so a test can read queued crimes here
    // or set the level directly.
    CWantedState wanted;
    CPlayerData playerData;

    void SetUp() override
    {
        SetUpWorld();
        // Event times in the tests are given relative to this moment, for example 100000 + 1999.
        CFrameClock::gameTimeMs = 100000;
        CCrimeReporter::Reset();
        CWeatherSystem::rain = 0.0f;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    }
    // Links to objects the world does not own have to go before TearDownWorld: the fire is a local
    // of a finished test and playerData belongs to the fixture. The current event is deleted here
    // because tests store heap copies in the responder themselves.
    void TearDown() override
    {
        for (CWorldEntity* e : entities)
            if (CPedEntity* ped = AsPed(e)) {
                ped->fire = nullptr;
                ped->playerData = nullptr;
                if (ped->mind) {
                    delete ped->mind->responder.currentEvent;
                    ped->mind->responder.currentEvent = nullptr;
                }
            }
        for (int32_t i = 0; i < usedEffects; ++i)
            std::memset(&CModelDefStore::GetEffectStore()[kFirstEffect + i], 0, sizeof(C2dEffect));
        // The wanted state is destroyed with the fixture, so the global record must not keep
        // pointing at it.
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CWeatherSystem::rain = 0.0f;
        CCrimeReporter::Reset();
        CGlobalEventQueue::Flush();
        TearDownWorld();
    }

    // Peds start out facing +y. The position is read first and written back, so the ped keeps its
    // place whatever setting the rotation does to the matrix.
    static void Face(CPedEntity* ped, float heading)
    {
        const CVec3 p = ped->GetPosition();
        ped->GetFullMatrix().SetHeadingRotation(heading);
        ped->GetFullMatrix().position = p;
    }
    // Changes the state and nothing else: the ped stays in its squad and keeps its tasks, so a
    // refusal can be put down to death.
    static void Kill(CPedEntity* ped) { ped->pedState = PED_DEAD; }
    static void RunTask(CPedEntity* ped, CTask* task, int32_t slot = 3)
    {
        ped->mind->taskManager.AssignPrimary(task, slot);
    }
    // The ped looks at the entity through its IK task.
    static void LookAt(CPedEntity* ped, CWorldEntity* target)
    {
        CPedIkRequests::RequestLookAt("test", ped, target, 5000, -1, nullptr, 0, 500, 3, 0.25f, true);
    }
    // The slot is marked in use before the leader and followers join. A squad led by a ped of the
    // current player counts as the player's squad in the greeting test.
    CPedSquad& Squad(int32_t index, CPedEntity* leader, std::initializer_list<CPedEntity*> followers)
    {
        CPedSquad& squad = CPedSquad::squadTable[index];
        CPedSquad::squadInUse[CPedSquad::IndexOf(&squad)] = 1;
        squad.AppointLeader(leader);
        for (CPedEntity* f : followers)
            squad.Enlist(f);
        return squad;
    }
    // Makes the ped the one in player record 0. With a squad index the player also has a squad; -1
    // leaves the player without one.
    CPedEntity* CurrentPlayer(const CVec3& at, int32_t squadIndex = -1)
    {
        CPedEntity* player = Ped(0, at);
        player->playerData = &playerData;
        playerData.squadIndex = squadIndex;
        CPlayerRecord::ms_players[0].ped = player;
        return player;
    }

    // A building at the position whose model carries the attractor, and the attractor's effect record.
    C2dEffect* Attractor(const AttractorSetup& setup, const CVec3& position, CBuildingEntity** building = nullptr)
    {
        // The model's box lies about 20 units below the building's position, well away from the
        // peds standing at height 0. Every call asks for a model of its own, so an effect of one
        // attractor does not belong to another's building.
        const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, -20.0f), CVec3(0.1f, 0.1f, -19.8f));
        C2dEffect* e = &CModelDefStore::GetEffectStore()[kFirstEffect + usedEffects++];
        std::memset(e, 0, sizeof *e);
        e->position = CVec3(0, 1, 0);
        e->type = 3;
        // The bytes are addressed by their offset in the whole record, while data starts at offset
        // 16, hence the subtraction for the name at 56. The name field takes 8 characters; the
        // names used here have 6, so strncpy pads them with zeros.
        e->SetByte(52, static_cast<uint8_t>(setup.kind));
        e->SetByte(53, setup.useChance);
        e->SetByte(54, setup.lookChance);
        std::strncpy(reinterpret_cast<char*>(e->data + (56 - 16)), setup.name, 8);
        CModelDefStore::ms_models[model]->AddEffect(e);
        CBuildingEntity* b = Building(model, position);
        if (building)
            *building = b;
        return e;
    }
};

// Six acquaintance kinds are sampled across the cases. A missing or dead entity, a dead or burning
// ped, and a shared squad each rule the event out; belonging to different squads does not.
TEST_F(EntityEventsTest, AcquaintancesConcernLivingPedsOutsideTheEntitysSquad)
{
    CFireInstance fire;
    // The conditions are stored as functions, so each case creates its peds and squads when its
    // turn comes and not while the table is built.
    struct Case {
        const char* what;
        std::function<bool()> concerns;
        bool expected;
    } cases[] = {
        {"a living ped about a living one", [&] { return CEventKind37(Ped(4, CVec3())).ConcernsPed(Ped(4, CVec3())); },
         true},
        {"no entity", [&] { return CEventKind38(nullptr).ConcernsPed(Ped(4, CVec3())); }, false},
        {"the ped is dead",
         [&] {
             CPedEntity* p = Ped(4, CVec3());
             Kill(p);
             return CEventKind36(Ped(4, CVec3())).ConcernsPed(p);
         },
         false},
        {"the entity is dead",
         [&] {
             CPedEntity* e = Ped(4, CVec3());
             Kill(e);
             return CEventKind72(e).ConcernsPed(Ped(4, CVec3()));
         },
         false},
        {"the ped burns",
         [&] {
             CPedEntity* p = Ped(4, CVec3());
             p->fire = &fire;
             return CEventKind39(Ped(4, CVec3())).ConcernsPed(p);
         },
         false},
        {"both in one squad",
         [&] {
             CPedEntity* p = Ped(4, CVec3());
             CPedEntity* e = Ped(4, CVec3());
             Squad(1, p, {e});
             return CEventKind37(e).ConcernsPed(p);
         },
         false},
        {"a half-seen hater in another squad",
         [&] {
             CPedEntity* p = Ped(4, CVec3());
             CPedEntity* e = Ped(4, CVec3());
             Squad(2, e, {});
             return CEventKind63(e, 100000, CVec3()).ConcernsPed(p);
         },
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.concerns(), c.expected) << c.what;
}

// A repeat about the same hater counts when at least 2000 ms have passed and the hater was seen at
// least 1 unit from the earlier place. Both are needed: 5 units after 1999 ms fails, and so does
// 0.9 units after 2000 ms. Another hater is not held back.
TEST_F(EntityEventsTest, AHalfSeenHaterIsNotAnsweredAgainTooSoonOrTooClose)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 0));
    CPedEntity* hater = Ped(4, CVec3(10, 0, 0));
    CPedEntity* other = Ped(4, CVec3(-10, 0, 0));
    EXPECT_TRUE(CEventKind63(hater, 100000, CVec3(10, 0, 0)).ConcernsPed(ped)) << "nothing answered yet";

    // This is the event later sightings are compared with. The responder holds a heap copy, which
    // TearDown deletes.
    ped->mind->responder.currentEvent = CEventKind63(hater, 100000, CVec3(10, 0, 0)).Copy();
    struct Case {
        const char* what;
        CPedEntity* entity;
        int32_t later;
        CVec3 at;
        bool concerns;
    } cases[] = {
        {"seen again at once, same place", hater, 500, CVec3(10, 0, 0), false},
        {"1999 ms later, 5 units on", hater, 1999, CVec3(15, 0, 0), false},
        {"2000 ms later, 0.9 units on", hater, 2000, CVec3(10.9f, 0, 0), false},
        {"2000 ms later, 1 unit on", hater, 2000, CVec3(11, 0, 0), true},
        {"another hater at once", other, 0, CVec3(-10, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEventKind63(c.entity, 100000 + c.later, c.at).ConcernsPed(ped), c.concerns) << c.what;
}

// Between two events of the same type the one about a player wins, and two about players or two
// about others do not outrank each other. Between different types the priority decides, whoever
// the event is about.
TEST_F(EntityEventsTest, AnAcquaintanceAboutAPlayerOutranksOneAboutAnybodyElse)
{
    CPedEntity* player = Ped(0, CVec3());
    CPedEntity* civ = Ped(4, CVec3());
    EXPECT_TRUE(CEventKind36(player).Outranks(CEventKind36(civ)));
    // A null entity must be handled as a non-player and not be dereferenced.
    EXPECT_TRUE(CEventKind36(player).Outranks(CEventKind36(nullptr)))
        << "no entity counts as no player";
    EXPECT_FALSE(CEventKind36(civ).Outranks(CEventKind36(player)));
    EXPECT_FALSE(CEventKind36(civ).Outranks(CEventKind36(civ))) << "same type, neither a player";
    EXPECT_FALSE(CEventKind36(player).Outranks(CEventKind36(player)));
    // Other types go by priority: 36 (26) is above 37 (24).
    EXPECT_TRUE(CEventKind36(civ).Outranks(CEventKind37(player)));
    EXPECT_FALSE(CEventKind37(player).Outranks(CEventKind36(civ)));
    EXPECT_EQ(CEventKind72(civ).SourceEntity(), civ);
    EXPECT_TRUE(CEventKind63(civ).RestartsOnRepeat());
}

// All six kinds ignore a squad's own members and a missing entity. The two greeting kinds, 38 and
// 39, also refuse members of the player's squad, the ped greeted last, and any squad the player
// leads; the other four still answer those.
TEST_F(EntityEventsTest, SquadsAreNotGreetedByTheirOwnOrThePlayersPeople)
{
    CPedEntity* leader = Ped(4, CVec3());
    CPedEntity* member = Ped(4, CVec3());
    CPedEntity* outsider = Ped(4, CVec3());
    CPedEntity* player = CurrentPlayer(CVec3(), 5);
    CPedEntity* playersMate = Ped(4, CVec3());
    CPedSquad& squad = Squad(1, leader, {member});
    Squad(5, player, {playersMate});
    CPedSquad& playerLed = CPedSquad::squadTable[5];

    for (int32_t type : {36, 37, 38, 39, 63, 72}) {
        auto about = [type](CPedEntity* e) -> CEventWithEntity* {
            switch (type) {
            case 36: return new CEventKind36(e);
            case 37: return new CEventKind37(e);
            case 38: return new CEventKind38(e);
            case 39: return new CEventKind39(e);
            case 63: return new CEventKind63(e);
            default: return new CEventKind72(e);
            }
        };
        const bool greeting = type == 38 || type == 39;
        // The helper takes a new event for each question and deletes it, so no state of one event
        // can reach the next check.
        auto check = [&](CPedEntity* e, CPedSquad& s, bool expected, const char* what) {
            CEventWithEntity* event = about(e);
            EXPECT_EQ(event->ConcernsSquad(&s), expected) << type << ": " << what;
            delete event;
        };
        check(outsider, squad, true, "an outsider");
        check(member, squad, false, "a member");
        check(playersMate, squad, !greeting, "a member of the player's squad");
        // Set for one check and cleared again; the field belongs to this squad, so the squad led
        // by the player is refused for its own reason.
        squad.lastGreetedPed = outsider;
        check(outsider, squad, !greeting, "the ped greeted last");
        squad.lastGreetedPed = nullptr;
        check(outsider, playerLed, !greeting, "a squad led by the player");
        CEventWithEntity* none = about(nullptr);
        EXPECT_FALSE(none->ConcernsSquad(&squad)) << type << ": no entity";
        delete none;
    }
}

// Without the flag the distance must be below 20 units in any direction, and exactly 20 is too
// far. With it the body must lie in front and within 8 units: 6 ahead passes, 6 behind and 15 to
// the side do not.
TEST_F(EntityEventsTest, ADeadBodyIsNoticedWithinTwentyUnitsOrEightInFrontWhenFlagged)
{
    // Peds face +y.
    struct Case {
        const char* what;
        CVec3 at;
        bool flagged;
        bool concerns;
    } cases[] = {
        {"15 units away", CVec3(15, 0, 0), false, true},
        {"15 units away, flagged", CVec3(15, 0, 0), true, false},
        {"6 units in front", CVec3(0, 6, 0), false, true},
        {"6 units in front, flagged", CVec3(0, 6, 0), true, true},
        {"6 units behind", CVec3(0, -6, 0), false, true},
        {"6 units behind, flagged", CVec3(0, -6, 0), true, false},
        {"20 units away", CVec3(0, 20, 0), false, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        // Each pair gets its own place 100 units further on, far beyond the 20 units that matter,
        // so bodies from earlier cases are out of range.
        x += 100.0f;
        CPedEntity* ped = Ped(4, CVec3(x, 0, 0));
        CPedEntity* body = Ped(4, CVec3(x, 0, 0) + c.at);
        Kill(body);
        // Flag 72 narrows the range in which the body is noticed.
        body->SetPedFlag(64 + 8, c.flagged);
        EXPECT_EQ(CEventDeadBody(body, 0, 0).ConcernsPed(ped), c.concerns) << c.what;
    }

    CPedEntity* ped = Ped(4, CVec3(0, 0, 0));
    CPedEntity* body = Ped(4, CVec3(0, 5, 0));
    Kill(body);
    const CEventDeadBody event(body, 0, 0);
    EXPECT_EQ(event.SourceEntity(), body);
    EXPECT_FALSE(event.ConcernsPed(body)) << "the dead ped itself";
    // The body floats in deep water: its water step marks it in water.
    CBuoyancy::ms_water.sampleHeight = [](float, float, float, bool, float* h) {
        *h = 10.0f;
        return true;
    };
    // Water at height 10 is above the body at height 0, so the ordinary water step sets the flag.
    // The sampler is global and is put back to its defaults straight away.
    body->ProcessWater();
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    ASSERT_TRUE(body->HasPhys(PHYS_IN_WATER));
    EXPECT_FALSE(event.ConcernsPed(ped)) << "in water";
    // Without clearing these flags the next refusal would come from the water and prove nothing
    // about looking.
    body->m_physicalFlags &= ~(PHYS_IN_WATER | PHYS_TOUCHING_WATER);
    LookAt(ped, body);
    EXPECT_FALSE(event.ConcernsPed(ped)) << "looked at already";
    EXPECT_FALSE(CEventDeadBody(nullptr, 0, 0).ConcernsPed(ped));
}

// The use chance decides first-hand whether the attractor is taken, and the force argument
// overrules it. When the look chance succeeds the ped merely glances, so the event does not
// concern it even at use chance 100.
TEST_F(EntityEventsTest, AttractorChancesDecideUnlessForced)
{
    CBuildingEntity* owner = nullptr;
    const C2dEffect* never = Attractor({0, 0, 0}, CVec3(0, 5, 0), &owner);
    CBuildingEntity* owner2 = nullptr;
    const C2dEffect* always = Attractor({0, 100, 0}, CVec3(0, 10, 0), &owner2);
    CBuildingEntity* owner3 = nullptr;
    const C2dEffect* glanced = Attractor({0, 100, 100}, CVec3(0, 15, 0), &owner3);
    CPedEntity* ped = Ped(4, CVec3(0, 0, 0));
    // Chances of 0 and 100 must give the same answer every time, so each is asked 50 times.
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_FALSE(CEventAttractor(never, owner).ConcernsPed(ped)) << "use chance 0";
        EXPECT_TRUE(CEventAttractor(never, owner, 1).ConcernsPed(ped)) << "use chance 0, forced";
        EXPECT_TRUE(CEventAttractor(always, owner2).ConcernsPed(ped)) << "use chance 100, look chance 0";
        EXPECT_FALSE(CEventAttractor(glanced, owner3).ConcernsPed(ped)) << "tempted: only a glance";
        EXPECT_TRUE(CEventKind48(always, nullptr).ConcernsPed(ped)) << "a linked attractor needs no entity";
    }

    // The chance draws are the game's: a use chance of 50 lets about half through.
    CBuildingEntity* owner4 = nullptr;
    const C2dEffect* half = Attractor({0, 50, 0}, CVec3(0, 20, 0), &owner4);
    int32_t used = 0;
    for (int32_t i = 0; i < 400; ++i)
        used += CEventAttractor(half, owner4).ConcernsPed(ped);
    // With chance one half, 400 tries give 200 on average with a standard deviation of sqrt(400 *
    // 0.25) = 10. The limits of 140 and 260 lie six deviations out, so a correct draw practically
    // never fails here.
    EXPECT_GT(used, 140);
    EXPECT_LT(used, 260);
}

// Most checks pass the force argument, so a refusal comes from a fixed rule and not from chance.
// Forcing gets past a busy ped, but not past death, a foreign effect, a missing entity, a coupled
// ped, a dry shelter or the rules for cops.
TEST_F(EntityEventsTest, AttractorsRefuseCouplesBusyPedsCopsAndDryShelters)
{
    CBuildingEntity* owner = nullptr;
    const C2dEffect* atm = Attractor({0}, CVec3(0, 5, 0), &owner);
    CBuildingEntity* shelterOwner = nullptr;
    const C2dEffect* shelter = Attractor({4}, CVec3(0, 10, 0), &shelterOwner);
    CBuildingEntity* scriptedOwner = nullptr;
    const C2dEffect* copSeat = Attractor({5, 100, 0, "COPSIT"}, CVec3(0, 15, 0), &scriptedOwner);
    CBuildingEntity* dancerOwner = nullptr;
    const C2dEffect* dancer = Attractor({5, 100, 0, "DANCER"}, CVec3(0, 20, 0), &dancerOwner);

    CPedEntity* dead = Ped(4, CVec3());
    Kill(dead);
    EXPECT_FALSE(CEventAttractor(atm, owner, 1).ConcernsPed(dead));
    EXPECT_FALSE(CEventAttractor(atm, shelterOwner, 1).ConcernsPed(Ped(4, CVec3()))) << "another model's effect";
    EXPECT_FALSE(CEventAttractor(atm, nullptr, 1).ConcernsPed(Ped(4, CVec3()))) << "type 27 without an entity";

    CPedEntity* coupled = Ped(4, CVec3());
    // This task blocks the attractor even when forced, whereas the task given to the busy ped
    // below blocks it only unforced.
    RunTask(coupled, new TypedLeaf(1215), 4);
    EXPECT_FALSE(CEventAttractor(atm, owner, 1).ConcernsPed(coupled));

    CPedEntity* busy = Ped(4, CVec3());
    RunTask(busy, new TypedLeaf(233));
    EXPECT_FALSE(CEventAttractor(atm, owner).ConcernsPed(busy));
    EXPECT_TRUE(CEventAttractor(atm, owner, 1).ConcernsPed(busy)) << "forced";

    CPedEntity* walker = Ped(4, CVec3());
    EXPECT_FALSE(CEventAttractor(shelter, shelterOwner, 1).ConcernsPed(walker)) << "no rain";
    CWeatherSystem::rain = 0.2f;
    EXPECT_TRUE(CEventAttractor(shelter, shelterOwner, 1).ConcernsPed(walker)) << "rain";

    // The ped model is shared by the fixture, so its type is changed for the cop part and set back
    // at the end of the test.
    pedModel.pedType = 6;
    CPedEntity* cop = Ped(6, CVec3());
    EXPECT_FALSE(CEventAttractor(atm, owner, 1).ConcernsPed(cop)) << "a cop at an ordinary attractor";
    EXPECT_FALSE(CEventAttractor(dancer, dancerOwner, 1).ConcernsPed(cop)) << "a name cops may not use";
    EXPECT_TRUE(CEventAttractor(copSeat, scriptedOwner, 1).ConcernsPed(cop));
    EXPECT_TRUE(CEventKind48(atm, owner, 1).ConcernsPed(cop)) << "the cop rule is type 27's";
    // The level is read through player record 0, so the same seat that was accepted above is now
    // refused.
    wanted.level = 1;
    EXPECT_FALSE(CEventAttractor(copSeat, scriptedOwner, 1).ConcernsPed(cop)) << "the player is wanted";
    wanted.level = 0;
    pedModel.pedType = 4;
}

// An effect qualifies when it is an attractor and is listed on the entity's own model. The second
// building has an equal attractor on another model, which shows that the record itself is matched
// and not its contents.
TEST_F(EntityEventsTest, AnAttractorEffectBelongsToTheEntitysModel)
{
    CBuildingEntity* a = nullptr;
    CBuildingEntity* b = nullptr;
    C2dEffect* effect = Attractor({0}, CVec3(0, 5, 0), &a);
    Attractor({0}, CVec3(0, 10, 0), &b);
    EXPECT_TRUE(IsAttractorEffectOfEntity(effect, a));
    EXPECT_FALSE(IsAttractorEffectOfEntity(effect, b));
    EXPECT_FALSE(IsAttractorEffectOfEntity(effect, nullptr));
    EXPECT_FALSE(IsAttractorEffectOfEntity(nullptr, a));
    effect->type = 9;
    EXPECT_FALSE(IsAttractorEffectOfEntity(effect, a)) << "a cover point";
}

TEST_F(EntityEventsTest, AnAttractivePedMattersUnlessBothRunTheSamePartnerTask)
{
    // A task number of 0 means that the ped runs no task. New peds are made on every call, so
    // tasks from an earlier pair cannot interfere.
    auto pair = [&](int32_t mine, int32_t theirs) {
        CPedEntity* p = Ped(4, CVec3());
        CPedEntity* e = Ped(5, CVec3(0, 3, 0));
        if (mine)
            RunTask(p, new TypedLeaf(mine));
        if (theirs)
            RunTask(e, new TypedLeaf(theirs));
        return CEventKind20(e).ConcernsPed(p);
    };
    EXPECT_TRUE(pair(0, 0));
    EXPECT_TRUE(pair(1202, 0));
    EXPECT_TRUE(pair(0, 1203));
    EXPECT_TRUE(pair(1202, 1215));
    // Of the tested pairs this is the one where both run the same task. 1202 against 1215 still
    // concerns the ped, since two different partner tasks do not make them a couple.
    EXPECT_FALSE(pair(1203, 1203));

    CPedEntity* p = Ped(4, CVec3());
    CPedEntity* e = Ped(5, CVec3(0, 3, 0));
    EXPECT_TRUE(CEventKind20(e).ConcernsPed(p));
    LookAt(p, e);
    EXPECT_FALSE(CEventKind20(e).ConcernsPed(p)) << "looking at it already";
    Kill(e);
    // Asked for a new ped that is not looking at the entity, so the refusal is due to the death
    // alone.
    EXPECT_FALSE(CEventKind20(e).ConcernsPed(Ped(4, CVec3())));
    EXPECT_FALSE(CEventKind20(nullptr).ConcernsPed(Ped(4, CVec3())));
}

// ConcernsPed has a side effect here: when a cop who sees the player is concerned, the crime is
// reported to the wanted state. Asking it twice therefore has to leave one queued crime, and a
// refusal must leave none.
TEST_F(EntityEventsTest, AGunAimedAtACopIsReportedEachTimeItConcernsTheCop)
{
    CPedEntity* player = CurrentPlayer(CVec3(0, 0, 0));
    const CEventKind31 aimed(player);
    // Peds face +y: these stand ahead of the player and turn round to face it.
    CPedEntity* cop = Ped(6, CVec3(0, 5, 0));
    Face(cop, 3.14159265f);
    EXPECT_TRUE(aimed.ConcernsPed(cop));
    EXPECT_TRUE(aimed.ConcernsPed(cop));
    // The cop witnesses it: the crime counts once, and the player is wanted.
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 1);
    EXPECT_EQ(testkit::LastQueuedKind(wanted), 22);
    EXPECT_EQ(wanted.crimes[0].victim, cop);
    EXPECT_EQ(wanted.level, 1);
    (void)player;

    // Rebuilds the state at the same address, so the pointer in player record 0 stays valid while
    // queued crimes and the level start afresh.
    std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
    CPedEntity* civ = Ped(4, CVec3(0, 5, 0));
    Face(civ, 3.14159265f);
    EXPECT_TRUE(aimed.ConcernsPed(civ));
    EXPECT_FALSE(aimed.ConcernsPed(Ped(6, CVec3(0, 5, 0)))) << "a cop with its back to the player";
    // This ped stands behind the player at -5 and faces +y, thus towards the gun, so it is refused
    // for being a player and not for looking away.
    EXPECT_FALSE(aimed.ConcernsPed(Ped(1, CVec3(0, -5, 0)))) << "a player";
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);

    CPedEntity* reacting = Ped(4, CVec3(0, 5, 0));
    Face(reacting, 3.14159265f);
    RunTask(reacting, new TypedLeaf(601));
    EXPECT_FALSE(aimed.ConcernsPed(reacting)) << "reacting to an aimed gun already";

    CPedEntity* passenger = Ped(4, CVec3(0, 5, 0));
    Face(passenger, 3.14159265f);
    // The passenger counts while the car has no driver and stops counting once somebody drives.
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(30, 30, 0));
    car->maxPassengers = 1;
    car->passengers[0] = passenger;
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    passenger->vehicle = car;
    EXPECT_TRUE(aimed.ConcernsPed(passenger)) << "no driver";
    car->driver = Ped(4, CVec3(30, 30, 0));
    EXPECT_FALSE(aimed.ConcernsPed(passenger)) << "a driven car's passenger";
    // The links between car and peds are undone by hand before the world is taken down.
    car->driver = nullptr;
    car->passengers[0] = nullptr;
    passenger->vehicle = nullptr;

    CPedEntity* mate = Ped(4, CVec3(0, 5, 0));
    Face(mate, 3.14159265f);
    // The aimer is an ordinary ped, so this refusal shows the squad rule without any rule about
    // players.
    CPedEntity* aimer = Ped(4, CVec3(0, 0, 0));
    Squad(1, aimer, {mate});
    EXPECT_FALSE(CEventKind31(aimer).ConcernsPed(mate)) << "a squad mate aiming";
    EXPECT_FALSE(CEventKind31(nullptr).ConcernsPed(civ));
}

// The aimed gun has the lower priority, 50 against 65 for a hit, yet it wins when a player aims
// and the hit came from somebody else. With the same source, or with an ordinary ped aiming, the
// priority decides again.
TEST_F(EntityEventsTest, AGunAimedByThePlayerOutranksHitsAndSightingsFromOthers)
{
    CPedEntity* player = Ped(0, CVec3());
    CPedEntity* civ = Ped(4, CVec3());
    const CEventKind31 byPlayer(player);
    const CEventKind31 byCiv(civ);
    EXPECT_TRUE(byPlayer.IsPlayerCrime());
    EXPECT_FALSE(byCiv.IsPlayerCrime());
    EXPECT_EQ(byPlayer.SourceEntity(), player);
    // A hit ranks 65, above the aimed gun's 50.
    EXPECT_TRUE(byPlayer.Outranks(CEventHurt(civ, 0, 22, 3, 0)));
    EXPECT_FALSE(byPlayer.Outranks(CEventHurt(player, 0, 22, 3, 0))) << "the same source";
    EXPECT_FALSE(byCiv.Outranks(CEventHurt(player, 0, 22, 3, 0)));
}

// Fear spreads from the fleer to peds closer than about 10 units (9.9 passes, 10.1 does not),
// provided the fleer is itself answering an event that has a source. The fleer itself and players
// are left out, however near.
TEST_F(EntityEventsTest, FleeingSpreadsWithinTenUnitsWhileTheFleerAnswersASourcedEvent)
{
    CPedEntity* fleer = Ped(4, CVec3(0, 0, 0));
    CPedEntity* near = Ped(4, CVec3(9.9f, 0, 0));
    CPedEntity* far = Ped(4, CVec3(10.1f, 0, 0));
    const CEventKind65 fleeing(fleer);
    EXPECT_EQ(fleeing.SourceEntity(), fleer);
    EXPECT_FALSE(fleeing.ConcernsPed(near)) << "the fleer answers nothing";
    fleer->mind->responder.currentEvent = CEventKind10(0).Copy();
    EXPECT_FALSE(fleeing.ConcernsPed(near)) << "an event without a source";
    // The responder's pointer is replaced by hand, so the old copy has to be deleted first or it
    // would leak.
    delete fleer->mind->responder.currentEvent;
    fleer->mind->responder.currentEvent = CEventKind37(Ped(4, CVec3(0, -20, 0))).Copy();
    EXPECT_TRUE(fleeing.ConcernsPed(near));
    EXPECT_FALSE(fleeing.ConcernsPed(far));
    EXPECT_FALSE(fleeing.ConcernsPed(fleer));
    EXPECT_FALSE(fleeing.ConcernsPed(Ped(0, CVec3(1, 0, 0)))) << "a player";
    EXPECT_FALSE(CEventKind65(nullptr).ConcernsPed(near));
}

// The attacker is concerned when its target stands on ground of another area, or on no ground at
// all. Area 13 matches every area, on either side. A target passing through an entry counts as
// well, even while both still stand on the same ground.
TEST_F(EntityEventsTest, AnAttackTargetInAnotherAreaConcernsItsAttacker)
{
    CBuildingEntity* street = Building(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 0)), CVec3(500, 0, 0));
    CBuildingEntity* shop = Building(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 0)), CVec3(510, 0, 0));
    CBuildingEntity* everywhere = Building(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 0)), CVec3(520, 0, 0));
    shop->m_area = 3;
    everywhere->m_area = 13;
    // Returns a new pair in which the first ped runs an attack on the second, each placed on the
    // given ground.
    auto fight = [&](CWorldEntity* attackerGround, CWorldEntity* targetGround) {
        CPedEntity* attacker = Ped(4, CVec3());
        CPedEntity* target = Ped(4, CVec3());
        attacker->SetGroundEntity(attackerGround);
        target->SetGroundEntity(targetGround);
        RunTask(attacker, new CTaskComplexAttackPed(target, 0, 0, 0, 0, 0));
        return std::make_pair(attacker, target);
    };
    struct Case {
        const char* what;
        CWorldEntity* attackerGround;
        CWorldEntity* targetGround;
        bool concerns;
    } cases[] = {
        {"street and shop", street, shop, true},
        {"both on the street", street, street, false},
        {"the target on ground of every area", street, everywhere, false},
        {"the attacker on ground of every area", everywhere, shop, false},
        {"the target in the air", street, nullptr, true},
    };
    for (const Case& c : cases) {
        auto [attacker, target] = fight(c.attackerGround, c.targetGround);
        EXPECT_EQ(CEventKind67(target).ConcernsPed(attacker), c.concerns) << c.what;
        EXPECT_EQ(CEventKind77(target).ConcernsPed(attacker), c.concerns) << c.what;
    }

    auto [attacker, target] = fight(street, street);
    RunTask(target, new TypedLeaf(932), 4);
    EXPECT_TRUE(CEventKind67(target).ConcernsPed(attacker)) << "the target goes through an entry";
    // Street and shop would concern the attacker, so the dead target is the one reason for the
    // refusal.
    auto [a2, t2] = fight(street, shop);
    Kill(t2);
    EXPECT_FALSE(CEventKind67(t2).ConcernsPed(a2)) << "the target is dead";
    EXPECT_FALSE(CEventKind67(a2).ConcernsPed(t2)) << "not attacked by the target";
    EXPECT_FALSE(CEventKind67(nullptr).ConcernsPed(a2));

    // An officer whose attack aims elsewhere still follows the ped it arrests.
    auto [officer, other] = fight(street, street);
    CPedEntity* suspect = Ped(4, CVec3());
    suspect->SetGroundEntity(shop);
    EXPECT_FALSE(CEventKind67(suspect).ConcernsPed(officer));
    // The officer's attack is aimed at another ped, so the event is refused until the arrest task
    // in the secondary slot names the suspect.
    officer->mind->taskManager.AssignSecondary(new CTaskComplexArrestPed(suspect), 3);
    EXPECT_TRUE(CEventKind67(suspect).ConcernsPed(officer));

    // A squad is concerned when one of its members attacks the ped in question. The attacker
    // follows its target in this squad, so an event about the target counts and one about the
    // attacker does not.
    CPedSquad& squad = Squad(1, target, {attacker});
    EXPECT_TRUE(CEventKind77(target).ConcernsSquad(&squad));
    EXPECT_FALSE(CEventKind77(attacker).ConcernsSquad(&squad));
    EXPECT_TRUE(CEventKind77(target).Outranks(CEventKind93(target)));
    EXPECT_TRUE(CEventKind67(target).Outranks(CEventKind93(target))) << "above the collision class";
}

// Posting stores a copy and leaves the sender's event untouched. The copy keeps type, priority,
// entity and the assigned response, and both events drop their entity when it is deleted.
TEST_F(EntityEventsTest, AnAssignedResponseKeepsTheSendersTaskInTheQueueAndForgetsADeletedEntity)
{
    CPedEntity* cop = Ped(6, CVec3(0, 0, 0));
    // Created outside the world so that the test can delete it while events still refer to it.
    auto* chased = new CPedEntity(4);
    CEventKind36 order(chased);
    order.responseTaskType = 1105;
    // The returned pointer belongs to the queue and is valid until the flush at the end.
    auto* posted = static_cast<CEventKind36*>(cop->mind->eventQueue.Post(order, 0));
    ASSERT_NE(posted, nullptr);
    EXPECT_NE(posted, &order);
    EXPECT_EQ(posted->TypeId(), 36);
    EXPECT_EQ(posted->PriorityLevel(), 26);
    EXPECT_EQ(posted->responseTaskType, 1105);
    EXPECT_EQ(posted->SourceEntity(), chased);

    // The body copy alone takes the constructor's response; Copy carries the sender's over.
    CEvent* body = posted->CopyBody();
    EXPECT_EQ(static_cast<CEventKind36*>(body)->responseTaskType, 200);
    delete body;

    // Both the sender's event and the queued copy must now answer null, which shows that the copy
    // registered its own reference and does not hold a bare pointer.
    delete chased;
    EXPECT_EQ(posted->SourceEntity(), nullptr);
    EXPECT_EQ(order.SourceEntity(), nullptr);
    cop->mind->eventQueue.FlushAll(false);
}

} // namespace
