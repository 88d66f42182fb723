/*
 * Follows an event as it spreads from one ped to others: a response is chosen from the decision
 * tables, then copies go to friends nearby, to the squad or to the occupants of a vehicle. Friends
 * and squads are served through the entry arrays of CDelayedEvents, which wait for a due time
 * until ProcessPeds or ProcessSquads runs; occupants are told at once. Copies for friends and
 * squads lose the chosen response and the first-hand mark, and an event without that mark is not
 * passed on again. Tables, entries, squads and the player record are shared state, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Relation words hold one bit per ped type, so the type has to lie between 0 and 31; Bit(7) is
// 0x80.
constexpr uint32_t Bit(int32_t type) { return 1u << type; }

// A shot that every ped hears and that is also passed to the other occupants of the hearer's vehicle.
class CEventSharedShot : public CEventShotFired {
public:
    using CEventShotFired::CEventShotFired;
    // Returns the derived class, so that a copy keeps the two overrides below; a plain
    // CEventShotFired would fall back to the base rules.
    CEventEditableResponse* CopyBody() const override { return new CEventSharedShot(*this); }
    bool ConcernsPed(CPedEntity*) const override { return true; }
    bool PassesToOccupants(CPedEntity*) const override { return true; }
};

// Registers the slot's own address with the entity, so that the slot can be cleared when the
// entity goes. The slot has to be empty beforehand, as an earlier registration in it is not
// released here. A null entity just leaves it empty.
void Track(CWorldEntity** slot, CWorldEntity* entity) { *slot = entity ? entity->TrackPointer(slot) : nullptr; }

class EventSpreadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        store.Init();
        // Event type 15 reads row 1 of a decision table and type 36 reads row 2, so the tests fill
        // row 1 to steer the shots.
        store.rowOfEvent[15] = 1;
        store.rowOfEvent[36] = 2;
        CDelayedEvents::ClearPeds();
        CDelayedEvents::ClearSquads();
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the delayed entries and
        // scanner slots let go of peds that still exist.
        CDelayedEvents::ClearPeds();
        CDelayedEvents::ClearSquads();
        for (CPedEntity* p : peds)
            if (p->mind)
                p->mind->pedScanner.ReleaseAll();
        testkit::ResetPedSquads();
        // The record points at a member of this fixture, which is about to be destroyed.
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CPlayerRecord::ms_players[0].playerData.squadIndex = -1;
        store.Init();
    }
    CPedEntity* Ped(int32_t type, const CVec3& at = CVec3(0, 0, 0))
    {
        CPedEntity* p = world.AddPed(type);
        p->SetPosition(at);
        // With the words cleared, a ped has only the relations that a test sets, whatever its type
        // would give it.
        std::memset(p->relationWords, 0, sizeof p->relationWords);
        p->mind->decisionTable = 3;
        peds.push_back(p);
        return p;
    }
    static void Scan(CPedEntity* ped, const std::vector<CPedEntity*>& seen)
    {
        for (size_t i = 0; i < seen.size(); ++i)
            Track(&ped->mind->pedScanner.entities[i], seen[i]);
    }
    static int32_t PedEntriesInUse()
    {
        int32_t n = 0;
        for (const auto& e : CDelayedEvents::pedEntries)
            n += e.event != nullptr;
        return n;
    }

    TaskTestWorld world;
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    CWantedState wanted;
    std::vector<CPedEntity*> peds;
};

TEST_F(EventSpreadingTest, SourceKindsAndTheResponseChoice)
{
    CPedEntity* ped = Ped(4);
    CPedEntity* same = Ped(4);
    CPedEntity* player = Ped(0);
    CPedEntity* gang = Ped(7);
    CPedEntity* neutral = Ped(21);
    // Word 1 marks types 7 and 0, and word 4 is set per case. A source of the ped's own type gives
    // kind 2 without any bit, and a bit in word 4 wins over both, giving 3.
    ped->relationWords[1] = Bit(7) | Bit(0);
    struct Case {
        CPedEntity* source;
        uint32_t hate;
        int32_t kind;
    } kinds[] = {{nullptr, 0, 0}, {neutral, 0, 0}, {player, 0, 2}, {same, 0, 2}, {gang, 0, 2},
                 {gang, Bit(7), 3},  {same, Bit(4), 3}};
    for (const Case& c : kinds) {
        ped->relationWords[4] = c.hate;
        EXPECT_EQ(EventSourceKind(CEventShotFired(c.source, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), ped), c.kind);
    }
    // Without its bit in word 1 the player drops from kind 2 to 1, not to 0 like the type-21 ped.
    ped->relationWords[1] = 0;
    ped->relationWords[4] = 0;
    EXPECT_EQ(EventSourceKind(CEventShotFired(player, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), ped), 1);

    // Row 1 of slot 3 offers informing friends and an attack to any source; slot 5 offers fleeing.
    const float all[4] = {100, 100, 100, 100};
    store.slots[3].rows[1].AddResponse(1700, all, 1, 1);
    store.slots[3].rows[1].AddResponse(1000, all, 1, 1);
    store.slots[5].rows[1].AddResponse(909, all, 1, 1);
    CEventShotFired shot(neutral, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    shot.facialExpression = 4;
    EXPECT_TRUE(shot.AllowsResponse(ped, 1700));
    EXPECT_FALSE(shot.AllowsResponse(ped, 300));
    // Repeated because a draw between two equally weighted responses could give 1000 by luck;
    // eight in a row would then have a chance of 1 in 256.
    for (int i = 0; i < 8; ++i) {
        CEventShotFired fresh(neutral, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
        fresh.ChooseResponse(ped, false);
        EXPECT_EQ(fresh.responseTaskType, 1000) << "1700, 1200 and 300 are never chosen";
    }
    shot.ChooseResponse(ped, false);
    EXPECT_EQ(shot.facialExpression, -1);
    // The true argument makes an event without a response use the saved table, slot 5, where only
    // 909 is offered; the current table stays slot 3.
    ped->mind->savedDecisionTable = 5;
    shot.ChooseResponse(ped, true);
    EXPECT_EQ(shot.responseTaskType, 1000) << "a chosen response stays";
    CEventShotFired fromSaved(neutral, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    fromSaved.ChooseResponse(ped, true);
    EXPECT_EQ(fromSaved.responseTaskType, 909);
    EXPECT_FALSE(fromSaved.AllowsResponse(ped, 909)) << "the allowed test reads the current table";
}

TEST_F(EventSpreadingTest, SquadResponsesAskTheLeaderOrTheFirstFollower)
{
    CPedEntity* civ = Ped(4);
    CPedEntity* player = Ped(0);
    CPedEntity* follower = Ped(7);
    CPedEntity* source = Ped(9);
    follower->relationWords[4] = Bit(9);   // the follower hates the source's type: kind 3
    // The group table answers kind 0 with 1505, kind 3 with 1502; a player leader sees kind 0 and
    // the squad then flees.
    CDecisionTableRow& row = store.defaultGroup.rows[1];
    // Each array is non-zero for a single source kind, so the response tells whose relations were
    // used: 1505 for a ped with no relation to type 9, 1502 for the follower who hates it.
    const float w0[4] = {1, 0, 0, 0}, w3[4] = {0, 0, 0, 1};
    row.AddResponse(1505, w0, 1, 1);
    row.AddResponse(1502, w3, 1, 1);

    CPedSquad& squad = CPedSquad::squadTable[0];
    CPedSquad::squadInUse[CPedSquad::IndexOf(&squad)] = 1;
    struct Case {
        CPedEntity* leader;
        CPedEntity* first;
        int32_t expected;
    } cases[] = {
        {civ, follower, 1505},       // the leader's own view
        {nullptr, follower, 1502},   // the first follower's
        {player, follower, 1502},    // a player leader: the follower first
        {player, nullptr, 1505},     // no follower: the player leader's view
        {nullptr, nullptr, 200},
    };
    for (const Case& c : cases) {
        squad.members.slots[CPedSquad::kLeaderSlot] = c.leader;
        squad.members.slots[2] = c.first;
        CEventShotFired shot(source, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
        shot.ChooseSquadResponse(&squad);
        EXPECT_EQ(shot.responseTaskType, c.expected);
    }
    // A player leader asks again when the follower's pick is 200.
    follower->relationWords[4] = 0;
    follower->relationWords[1] = Bit(9);   // kind 2: nothing offered
    squad.members.slots[CPedSquad::kLeaderSlot] = player;
    squad.members.slots[2] = follower;
    CEventShotFired shot(source, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    // Kind 2 has zero weight in both entries, so the follower's choice is 200. The player leader,
    // who has no relation to type 9, is asked next and gives 1505.
    shot.ChooseSquadResponse(&squad);
    EXPECT_EQ(shot.responseTaskType, 1505);
}

TEST_F(EventSpreadingTest, NearbyFriendsAreScheduledWithinCountRadiusAndRelations)
{
    GameRandomSeed(11);
    CPedEntity* civ = Ped(4);
    civ->relationWords[0] = Bit(4) | Bit(5);
    CPedEntity* friendA = Ped(5, CVec3(3, 0, 0));
    CPedEntity* stranger = Ped(7, CVec3(1, 0, 0));
    CPedEntity* farFriend = Ped(4, CVec3(0, 0, 14.9f));   // 3D distance counts
    CPedEntity* friendB = Ped(4, CVec3(0, 5, 0));
    CPedEntity* friendC = Ped(4, CVec3(0, 6, 0));
    // The scan order decides who is told first: friendA fits, stranger has a type outside word 0,
    // farFriend is 14.9 away with a radius of 10, the null slot is skipped, and friendB fills the
    // count of 2 before friendC is reached.
    Scan(civ, {friendA, stranger, farFriend, nullptr, friendB, friendC});
    civ->mind->informCount = 2;
    civ->mind->informRadius = 10.0f;

    CEventShotFired shot(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    shot.responseTaskType = 1700;
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    EXPECT_TRUE(shot.InformNearbyFriends(civ));
    ASSERT_EQ(PedEntriesInUse(), 2);
    const CPedEntity* expected[] = {friendA, friendB};
    for (int32_t i = 0; i < 2; ++i) {
        const auto& e = CDelayedEvents::pedEntries[i];
        EXPECT_EQ(e.ped, expected[i]);
        EXPECT_GE(e.dueTime, now + 300);
        EXPECT_LE(e.dueTime, now + 799);
        const auto* copy = static_cast<const CEventEditableResponse*>(e.event);
        EXPECT_EQ(copy->isFirstHand, 0);
        // The shot itself was set to 1700; the copy goes back to 200, which leaves the choice to
        // the receiver's own table.
        EXPECT_EQ(copy->responseTaskType, 200);
    }
    // The same friends again with the same event type: refused while the first waits.
    civ->mind->informCount = 3;
    // A refused friend does not stop the scan: friendA and friendB already wait for this event
    // type, and friendC brings the entries from 2 to 3.
    EXPECT_TRUE(shot.InformNearbyFriends(civ)) << "friendC is still free";
    EXPECT_EQ(PedEntriesInUse(), 3);
    // With all three waiting, nothing new is scheduled, and that is what false reports.
    EXPECT_FALSE(shot.InformNearbyFriends(civ));

    CEventShotFired handedOn(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    handedOn.isFirstHand = 0;
    EXPECT_FALSE(handedOn.InformNearbyFriends(civ));
    civ->mind->informCount = 0;
    EXPECT_FALSE(CEventDeadBody(nullptr, 0, 0).InformNearbyFriends(civ));
    EXPECT_EQ(PedEntriesInUse(), 3);
}

TEST_F(EventSpreadingTest, CopsTellCopsWhileNobodyIsWantedAndPlayersTellThoseWhoRespectThem)
{
    CPedEntity* cop = Ped(6);
    CPedEntity* otherCop = Ped(6, CVec3(2, 0, 0));
    CPedEntity* civ = Ped(4, CVec3(2, 0, 0));
    // Both types are in word 0, so what keeps the civilian out is the rule for cops and not a
    // missing relation.
    cop->relationWords[0] = Bit(4) | Bit(6);
    Scan(cop, {civ, otherCop});
    struct Case {
        int32_t wantedLevel;
        int32_t scheduled;
    } cases[] = {{1, 0}, {0, 1}};
    for (const Case& c : cases) {
        // An entry left from an earlier case would make the same ped refuse the same event type.
        CDelayedEvents::ClearPeds();
        wanted.level = c.wantedLevel;
        EXPECT_EQ(CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).InformNearbyFriends(cop), c.scheduled > 0);
        EXPECT_EQ(PedEntriesInUse(), c.scheduled);
        if (c.scheduled) {
            EXPECT_EQ(CDelayedEvents::pedEntries[0].ped, otherCop);
        }
    }

    CDelayedEvents::ClearPeds();
    CPedEntity* player = Ped(0);
    CPedEntity* fan = Ped(4, CVec3(1, 0, 0));
    CPedEntity* liked = Ped(5, CVec3(1, 0, 0));
    player->relationWords[0] = Bit(5);   // the player's own respect does not count
    // For a player the relation is read the other way round: word 0 of the other ped has to hold
    // the player's type 0.
    fan->relationWords[0] = Bit(0);
    Scan(player, {liked, fan});
    EXPECT_TRUE(CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).InformNearbyFriends(player));
    EXPECT_EQ(PedEntriesInUse(), 1);
    EXPECT_EQ(CDelayedEvents::pedEntries[0].ped, fan);
}

TEST_F(EventSpreadingTest, DelayedPedDeliveries)
{
    CPedEntity* target = Ped(4);
    // Built directly and not through Ped, because TearDown walks the list of peds and this one is
    // deleted halfway through the test.
    CPedEntity* doomed = new CPedEntity(4);
    // Eight entries: the ninth is refused and the caller keeps its event.
    for (int32_t i = 0; i < 8; ++i) {
        CPedEntity* p = i == 0 ? target : i == 1 ? doomed : Ped(4);
        CEvent* e = CEventSharedShot(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).Copy();
        // A ped's queue refuses an editable event without a response, so one is set here to let
        // the delivery be stored.
        static_cast<CEventEditableResponse*>(e)->responseTaskType = 1000;
        ASSERT_TRUE(CDelayedEvents::AddForPed(p, e));
    }
    CEvent* ninth = CEventHurt(nullptr, 0, 0, 0, 0).Copy();
    // An accepted event passes to the entry, but a refused one stays with the caller, hence the
    // delete that follows.
    EXPECT_FALSE(CDelayedEvents::AddForPed(target, ninth));
    delete ninth;

    const int32_t due = CDelayedEvents::pedEntries[0].dueTime;
    delete doomed;   // its entry goes without delivery
    TaskTestWorld::SetTime(static_cast<uint32_t>(due));
    CDelayedEvents::ProcessPeds();
    EXPECT_EQ(CDelayedEvents::pedEntries[0].ped, target) << "not yet below the current time";
    EXPECT_EQ(CDelayedEvents::pedEntries[1].event, nullptr);
    EXPECT_EQ(CDelayedEvents::pedEntries[1].dueTime, -1);

    // An entry is delivered only when its time lies strictly below the clock, so due itself does
    // nothing and due + 1 delivers.
    TaskTestWorld::SetTime(static_cast<uint32_t>(due) + 1);
    CDelayedEvents::ProcessPeds();
    EXPECT_EQ(CDelayedEvents::pedEntries[0].event, nullptr);
    EXPECT_EQ(CDelayedEvents::pedEntries[0].ped, nullptr);
    ASSERT_EQ(target->mind->eventQueue.count, 1);
    EXPECT_EQ(target->mind->eventQueue.events[0]->TypeId(), 15);
}

TEST_F(EventSpreadingTest, SquadDeliveriesWaitForDrivingFoesOutsideThePlayersSquad)
{
    CPedEntity* member = Ped(7);
    CPedEntity* foe = Ped(8);
    foe->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedSquad::squadInUse[1] = 1;
    CPedSquad::squadTable[1].members.slots[0] = member;

    struct Case {
        int32_t playerSquad;
        uint8_t creator;
        int16_t response;
        int32_t delay;
    } cases[] = {
        {-1, PED_CREATOR_RANDOM, 1502, 5000},
        {1, PED_CREATOR_RANDOM, 1502, 0},    // inside the player's squad
        {-1, PED_CREATOR_MISSION, 1502, 0},  // a mission ped
        {-1, PED_CREATOR_RANDOM, 200, 0},    // no response chosen
    };
    // The 5000 ms wait needs its conditions together: a foe in a vehicle, a member outside the
    // player's squad, a random creator and a chosen response. Changing one of the last three drops
    // the delay to 0.
    for (const Case& c : cases) {
        CDelayedEvents::ClearSquads();
        CPlayerRecord::ms_players[0].playerData.squadIndex = c.playerSquad;
        member->creatorKind = c.creator;
        auto* seen = static_cast<CEventEditableResponse*>(CEventKind36(foe, c.response).Copy());
        const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
        ASSERT_TRUE(CDelayedEvents::AddForSquad(member, &CPedSquad::squadTable[1], seen));
        EXPECT_EQ(CDelayedEvents::squadEntries[0].dueTime, now + c.delay) << c.playerSquad << " " << int(c.creator);
        EXPECT_EQ(CDelayedEvents::squadEntries[0].squad, &CPedSquad::squadTable[1]);
    }
    CEvent* again = CEventKind36(foe, 1502).Copy();
    // The waiting entry comes from the last case and has response 200, so a different response,
    // 1502, does not make this a new event.
    EXPECT_FALSE(CDelayedEvents::AddForSquad(member, &CPedSquad::squadTable[1], again)) << "same ped, same type";
    delete again;

    // Informing the squad schedules a handed-on copy; a ped without a squad has none to inform.
    CDelayedEvents::ClearSquads();
    CEventShotFired shot(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    shot.responseTaskType = 909;
    EXPECT_TRUE(shot.InformSquad(member));
    const auto* copy = static_cast<const CEventEditableResponse*>(CDelayedEvents::squadEntries[0].event);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->responseTaskType, 200);
    EXPECT_EQ(copy->isFirstHand, 0);
    EXPECT_FALSE(shot.InformSquad(foe));

    // Delivery frees the entry once due.
    TaskTestWorld::SetTime(static_cast<uint32_t>(CDelayedEvents::squadEntries[0].dueTime) + 1);
    const int32_t inUse = CEntityPools::ms_eventPool->CountInUse();
    CDelayedEvents::ProcessSquads();
    EXPECT_EQ(CDelayedEvents::squadEntries[0].event, nullptr);
    EXPECT_EQ(CDelayedEvents::squadEntries[0].dueTime, -1);
    EXPECT_EQ(CEntityPools::ms_eventPool->CountInUse(), inUse - 1);
}

TEST_F(EventSpreadingTest, OccupantsHearFromAFirstHandPassenger)
{
    CPedEntity* driver = Ped(4);
    CPedEntity* informer = Ped(4);
    CPedEntity* other = Ped(4);
    CVehicleEntity* car = new CVehicleEntity;
    car->maxPassengers = 2;
    Track(reinterpret_cast<CWorldEntity**>(&car->driver), driver);
    Track(reinterpret_cast<CWorldEntity**>(&car->passengers[0]), informer);
    Track(reinterpret_cast<CWorldEntity**>(&car->passengers[1]), other);
    informer->SetVehicle(car);
    informer->SetPedFlag(PED_FLAG_IN_VEHICLE, true);

    CEventSharedShot shot(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0));
    shot.responseTaskType = 909;
    EXPECT_TRUE(shot.InformVehicleOccupants(informer));
    EXPECT_EQ(informer->mind->eventQueue.count, 0);
    // The copies carry no response, so the tables of the hearers decide whether they keep them.
    EXPECT_EQ(driver->mind->topEventTypeSinceScript, 15);
    // The note is read instead of the queue, because it is set even when the queue then refuses
    // the event.
    EXPECT_EQ(other->mind->topEventTypeSinceScript, 15);
    EXPECT_EQ(informer->mind->topEventTypeSinceScript, 0);

    other->mind->topEventTypeSinceScript = 0;
    shot.isFirstHand = 0;
    // The result is still true although nobody is told, so it does not prove that an event was
    // delivered.
    EXPECT_TRUE(shot.InformVehicleOccupants(informer));
    EXPECT_EQ(other->mind->topEventTypeSinceScript, 0) << "handed-on events go no further";

    informer->SetVehicle(nullptr);
    // The registered addresses lie inside the car, so they are withdrawn before the delete;
    // otherwise a ped destroyed later would clear a slot in freed memory.
    car->driver->UntrackPointer(reinterpret_cast<CWorldEntity**>(&car->driver));
    car->passengers[0]->UntrackPointer(reinterpret_cast<CWorldEntity**>(&car->passengers[0]));
    car->passengers[1]->UntrackPointer(reinterpret_cast<CWorldEntity**>(&car->passengers[1]));
    car->driver = car->passengers[0] = car->passengers[1] = nullptr;
    delete car;
}

} // namespace
