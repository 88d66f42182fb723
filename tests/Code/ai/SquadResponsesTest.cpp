/*
 * Tests how a squad turns an event heard by one member into tasks for all. BuildResponse reads the
 * response code chosen on the wrapped event and may override it for the player; it then either
 * returns an order, which plans later, or writes templates straight into the response table and
 * returns null. The tests check both the order kind and the template types by slot, where slot 7
 * is the leader. A derived fixture adds a car and more followers for the boarding and leaving
 * events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrder.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/worldfx/FxCore.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HassleTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kGun = 22;
constexpr int32_t kFlee = 911;

// A squad of a leader at the origin and two followers beside it; the table choice of each event is set by the test.
class SquadResponsesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // Stare times, greeting kinds and exit delays are random; a fixed seed makes each run draw
        // the same values.
        GameRandomSeed(67);
        savedFireType = CWeaponData::ms_records[kGun].fireType;
        CWeaponData::ms_records[kGun].fireType = WEAPON_FIRE_MELEE + 1;
        index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        leader = PedAt(0.0f, 0.0f);
        squad().AppointLeader(leader);
        for (int32_t i = 0; i < 2; ++i)
            squad().Enlist(PedAt(1.0f, static_cast<float>(i)));
        squad().Update();
    }
    void TearDown() override
    {
        CWeaponData::ms_records[kGun].fireType = savedFireType;
        testkit::ResetPedSquads();
        CPedSquadOrder::ResetPool();
    }
    CPedSquad& squad() { return CPedSquad::squadTable[index]; }
    CPedEntity* PedAt(float x, float y, int32_t type = 7)
    {
        CPedEntity* ped = world.AddPed(type);
        ped->GetFullMatrix().position = CVec3(x, y, 0.0f);
        return ped;
    }
    // The squad's answer to the wrapped event heard by the first follower; the templates stay in the squad.
    std::unique_ptr<CPedSquadOrder> Respond(CEvent* wrapped)
    {
        // A template of the same type as a new one stays in the table, so answers from an earlier
        // row could pass for this row's. Clearing first means that whatever a test reads was
        // written by this response.
        squad().orders.ClearResponseTables();
        CEventForGroup event(squad().PedInSlot(0), wrapped);
        // A returned order occupies a block of the static pool until the unique_ptr deletes it.
        // Callers that ignore the result free it at once, while the templates written into the
        // squad stay readable.
        return std::unique_ptr<CPedSquadOrder>(CPedSquadOrders::BuildResponse(&event, &squad()));
    }
    template <class E, class... A>
    static CEvent* Chosen(int16_t response, A... args)
    {
        auto* e = static_cast<E*>(E(args...).Copy());
        e->responseTaskType = response;
        return e;
    }
    int32_t ResponseType(int32_t slot)
    {
        const CTask* t = squad().orders.responseTasks[slot].task;
        return t ? t->GetTypeId() : -1;
    }
    // The response template types of slots 0, 1 and the leader.
    std::vector<int32_t> Types() { return {ResponseType(0), ResponseType(1), ResponseType(7)}; }

    TaskTestWorld world;
    int32_t index = -1;
    int32_t savedFireType = 0;
    CPedEntity* leader = nullptr;
};

TEST_F(SquadResponsesTest, AnArmedPopulationSquadFightsThePlayerWhateverItsTableChose)
{
    // The player stands 3 from the leader, well inside the flight range of 8, so the rows that
    // expect flight do not fail for distance.
    CPedEntity* player = PedAt(3.0f, 0.0f, 0);
    struct Row {
        const char* what;
        uint8_t scriptOwned;
        int32_t leaderWeapon;
        bool respectsPlayer;
        int32_t eventType;
        int32_t order;   // order kind, 0 none
        int32_t leaderTask;
        int16_t finalChoice;
    } rows[] = {
        {"hurt by the player", 0, kGun, false, 9, 10, -1, 1502},
        {"type 31 about the player", 0, kGun, false, 31, 10, -1, 1502},
        {"script-owned: its table's flight", 1, kGun, false, 9, 0, kFlee, 1505},
        {"melee leader: its table's flight", 0, 0, false, 9, 0, kFlee, 1505},
        {"leader respects the player: flight", 0, kGun, true, 31, 0, kFlee, 1505},
    };
    for (const Row& r : rows) {
        squad().scriptOwned = r.scriptOwned;
        leader->CurrentWeapon().weaponType = static_cast<uint32_t>(r.leaderWeapon);
        // Respect is a bit for the other ped's type in the first relation word; the player is of
        // type 0.
        leader->relationWords[0] = r.respectsPlayer ? CPedTypeRelations::TypeBit(0) : 0u;
        CEvent* w = r.eventType == 9 ? Chosen<CEventHurt>(1505, player, 0, 0, 3, 0, uint8_t{0})
                                     : Chosen<CEventKind31>(1505, static_cast<CWorldEntity*>(player));
        // The wrapper is built here and not through Respond because it must still exist when w is
        // read at the end of the row: the override is written back into the wrapped event, turning
        // 1505 into 1502.
        CEventForGroup event(squad().PedInSlot(0), w);
        squad().orders.ClearResponseTables();
        std::unique_ptr<CPedSquadOrder> order(CPedSquadOrders::BuildResponse(&event, &squad()));
        EXPECT_EQ(order ? order->KindId() : 0, r.order) << r.what;
        // An order writes no templates until its first Update, so the rows with order 10 find the
        // leader's entry empty. Flight has no order and fills the table at once.
        EXPECT_EQ(ResponseType(7), r.leaderTask) << r.what;
        EXPECT_EQ(static_cast<CEventEditableResponse*>(w)->responseTaskType, r.finalChoice) << r.what;
    }
}

TEST_F(SquadResponsesTest, APulledOutMemberFleesFromAPlayerItsSquadRespects)
{
    CPedEntity* player = PedAt(3.0f, 0.0f, 0);
    CPedEntity* source = squad().PedInSlot(0);
    struct Row {
        const char* what;
        uint8_t scriptOwned;
        bool respects;
        int32_t order;
    } rows[] = {
        {"respected player, population squad: flight", 0, true, 0},
        {"respected player, script-owned squad: fight", 1, true, 9},
        {"not respected: street fight", 0, false, 10},
    };
    leader->CurrentWeapon().weaponType = kGun;
    for (const Row& r : rows) {
        squad().scriptOwned = r.scriptOwned;
        // Here the respect of the member pulled out decides, not the leader's, whose relation word
        // is left alone. The event asks for a fight (1502); respect turns that into flight only in
        // a squad that no script owns.
        source->relationWords[0] = r.respects ? CPedTypeRelations::TypeBit(0) : 0u;
        auto order = Respond(Chosen<CEventPulledOutOfVehicle>(1502, static_cast<CWorldEntity*>(player),
                                                               static_cast<CWorldEntity*>(nullptr), uint8_t{0}));
        EXPECT_EQ(order ? order->KindId() : 0, r.order) << r.what;
        EXPECT_EQ(ResponseType(0), r.order ? -1 : kFlee) << r.what;
    }
}

TEST_F(SquadResponsesTest, FleeStareAndHassleReachOnlyAsFarAsTheirRanges)
{
    struct Row {
        const char* what;
        int16_t response;
        float distance;
        int32_t type;
    } rows[] = {
        {"flee at 8", 1505, 8.0f, kFlee},         {"flee at 8.1", 1505, 8.1f, -1},
        {"stare at 8", 1504, 8.0f, 257},          {"stare at 8.1", 1504, 8.1f, -1},
        {"hassle at 12", 1509, 12.0f, 1212},      {"hassle at 12.1", 1509, 12.1f, -1},
        {"car hassle on foot at 12", 1517, 12.0f, 1212},
    };
    for (const Row& r : rows) {
        CPedEntity* target = PedAt(r.distance, 0.0f, 9);
        auto order = Respond(Chosen<CEventKind36>(r.response, static_cast<CWorldEntity*>(target)));
        EXPECT_EQ(order, nullptr) << r.what;
        // The squad is in range or out of it as a whole, measured from the leader at the origin.
        // With the target at 8.1 the first follower is only 7.1 away, yet it gets nothing either.
        EXPECT_EQ(Types(), (std::vector<int32_t>{r.type, r.type, r.type})) << r.what;
    }
}

TEST_F(SquadResponsesTest, StareTimesByEventType)
{
    CPedEntity* target = PedAt(5.0f, 0.0f, 9);
    auto stareTime = [&](int32_t slot) {
        auto* t = static_cast<const CTaskComplexStareAtPed*>(squad().orders.responseTasks[slot].task);
        // A missing template counts as -1, which would pull the lowest time below 2000 and fail
        // the test.
        return t ? t->stareTimeMs : -1;
    };
    Respond(Chosen<CEventKind37>(1504, static_cast<CWorldEntity*>(target)));
    EXPECT_EQ(stareTime(0), 99999999);
    EXPECT_EQ(stareTime(7), 99999999);

    int32_t lowest = 1 << 30;
    int32_t highest = 0;
    // Three members over 200 rounds give 600 draws, enough to come near both ends of the range, so
    // a constant or a much narrower range would fail the last two checks.
    for (int32_t round = 0; round < 200; ++round) {
        Respond(Chosen<CEventKind20>(1504, static_cast<CWorldEntity*>(target)));
        for (int32_t slot : {0, 1, 7}) {
            lowest = std::min(lowest, stareTime(slot));
            highest = std::max(highest, stareTime(slot));
        }
    }
    EXPECT_GE(lowest, 2000);
    EXPECT_LE(highest, 5998);
    EXPECT_LT(lowest, 2600) << "the range is used";
    EXPECT_GT(highest, 5400) << "the range is used";
}

TEST_F(SquadResponsesTest, AGreetingNeedsAFollowerFourToTenUnitsAwayAndIsNotRepeated)
{
    struct Row {
        const char* what;
        float distance;   // from the nearest follower, which stands at (1, 0)
        bool greets;
    } rows[] = {{"3.9", 3.9f, false}, {"4", 4.0f, true}, {"10", 10.0f, true}, {"10.1", 10.1f, false}};
    for (const Row& r : rows) {
        // The outsider stands on the leader's side of the follower. At distance 3.9 it is at x =
        // -2.9, and at 10.1 it is at x = -9.1, only 9.1 from the leader; that row still gives no
        // greeting, so the leader's distance does not count.
        CPedEntity* outsider = PedAt(1.0f - r.distance, 0.0f, 9);
        outsider->mind->taskManager.AssignPrimary(new CTaskComplexRoamNormal(4, 0, false, 0.5f),
                                                  CPedTaskManager::kSlotPrimaryTask);
        // Forgetting the last greeted ped leaves the distance as the only thing that differs
        // between the rows.
        squad().lastGreetedPed = nullptr;
        Respond(Chosen<CEventKind38>(1507, static_cast<CWorldEntity*>(outsider)));
        EXPECT_EQ(ResponseType(0), r.greets ? 1203 : -1) << r.what;
        EXPECT_EQ(squad().lastGreetedPed == outsider, r.greets) << r.what;
        const CEvent* posted = outsider->mind->eventQueue.count > 0 ? outsider->mind->eventQueue.events[0] : nullptr;
        EXPECT_EQ(posted && posted->TypeId() == 70, r.greets) << r.what << ": the outsider hears of it";
        if (!r.greets)
            continue;
        const auto* kind70 = static_cast<const CEventKind70*>(posted);
        EXPECT_EQ(kind70->partner.Get(), squad().PedInSlot(0));
        EXPECT_GE(kind70->kind, 1);
        EXPECT_LE(kind70->kind, 6);

        // Respond has emptied the table, so -1 means that this greeting was refused: the outsider
        // is still the squad's lastGreetedPed.
        Respond(Chosen<CEventKind38>(1507, static_cast<CWorldEntity*>(outsider)));
        EXPECT_EQ(ResponseType(0), -1) << r.what << ": not twice in a row";
    }
}

class SquadBoardingTest : public SquadResponsesTest {
protected:
    void SetUp() override
    {
        SquadResponsesTest::SetUp();
        // Five followers; slots 3 and 4 are mission peds.
        for (int32_t i = 2; i < 5; ++i)
            squad().Enlist(PedAt(1.0f, static_cast<float>(i)));
        squad().PedInSlot(3)->creatorKind = PED_CREATOR_MISSION;
        squad().PedInSlot(4)->creatorKind = PED_CREATOR_MISSION;
        squad().Update();
        car = std::make_unique<CVehicleEntity>();
        car->EnsureMatrix();
        // Three passenger seats for five followers, so two must go without.
        car->maxPassengers = 3;
    }
    void TearDown() override
    {
        car.reset();
        SquadResponsesTest::TearDown();
    }
    std::unique_ptr<CVehicleEntity> car;
};

TEST_F(SquadBoardingTest, MissionPedsBoardFirstAndThoseWithoutASeatGetOut)
{
    // Code 1513 with an empty script task list boards as usual.
    squad().orders.scriptTaskListIndex = 5;
    ASSERT_EQ(CScriptTaskListTable::Entry(5)->steps[0], nullptr);
    Respond(Chosen<CEventKind54>(1513, static_cast<CWorldEntity*>(car.get())));
    squad().orders.scriptTaskListIndex = -1;
    const int32_t types[5] = {ResponseType(0), ResponseType(1), ResponseType(2), ResponseType(3), ResponseType(4)};
    // The mission peds in slots 3 and 4 take two seats first; slot 0 gets the third as the first
    // of the others. Slots 1 and 2 find no seat and receive 714 instead of the boarding task 718.
    EXPECT_EQ(std::vector<int32_t>(types, types + 5), (std::vector<int32_t>{718, 714, 714, 718, 718}));
    // Each boards behind the ped ahead: the leader, then slot 3, then slot 4.
    auto ahead = [&](int32_t slot) {
        auto* join = static_cast<const CTaskComplexJoinCarAsPassenger*>(squad().orders.responseTasks[slot].task);
        return join->leader;
    };
    // The chain follows the boarding order and not the slot numbers: leader, slot 3, slot 4, slot
    // 0.
    EXPECT_EQ(ahead(3), leader);
    EXPECT_EQ(ahead(4), squad().PedInSlot(3));
    EXPECT_EQ(ahead(0), squad().PedInSlot(4));
    // The boarders' and the leader's defaults now drive the car first.
    for (int32_t slot : {0, 3, 4, 7}) {
        const auto* list = static_cast<const CTaskComplexTaskList*>(squad().orders.defaultTasks[slot].task);
        ASSERT_NE(list, nullptr) << slot;
        EXPECT_EQ(list->GetTypeId(), 244) << slot;
        EXPECT_EQ(list->steps[0]->GetTypeId(), 709) << slot;
        // The flag goes with the new default list: the leader and the three boarders have it, slot
        // 1 without a seat does not.
        EXPECT_TRUE(squad().PedInSlot(slot)->HasPedFlag(64 + 25)) << slot;
    }
    EXPECT_FALSE(squad().PedInSlot(1)->HasPedFlag(64 + 25));
}

TEST_F(SquadBoardingTest, FollowersLeaveTheLeadersCarWithStaggeredDelaysAndRunFromItWhenItBurns)
{
    for (CPedEntity* ped : {leader, squad().PedInSlot(0), squad().PedInSlot(1)}) {
        ped->vehicle = car.get();
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    CFxEffectInstance fire;
    for (bool burning : {false, true}) {
        // The effect is attached in both rounds; only play state 0 makes the car count as burning,
        // so a fire effect that is present but not playing must not cause flight.
        fire.playState = burning ? 0 : 1;
        car->fireFx = &fire;
        Respond(CEventKind55().Copy());
        // The effect is a local of this test and the car outlives it, so the pointer must not stay
        // behind.
        car->fireFx = nullptr;
        EXPECT_EQ(ResponseType(2), -1) << "on foot without a boarding task";
        EXPECT_EQ(ResponseType(7), -1) << "the leader stays";
        for (int32_t slot : {0, 1}) {
            const CTask* task = squad().orders.responseTasks[slot].task;
            ASSERT_NE(task, nullptr);
            if (burning) {
                ASSERT_EQ(task->GetTypeId(), 244);
                const auto* list = static_cast<const CTaskComplexTaskList*>(task);
                // In a burning car the same exit task is the first step of a list whose second
                // step is flight. Unwrapping it lets both rounds share the checks below.
                task = list->steps[0];
                EXPECT_EQ(list->steps[1]->GetTypeId(), kFlee);
            }
            ASSERT_EQ(task->GetTypeId(), 704);
            const int32_t delay = static_cast<const CTaskComplexGetOutOfCar*>(task)->delay;
            // Slot 0 waits 250 to 749 and slot 1 waits 750 to 1249. The ranges do not overlap, so
            // the second follower always starts after the first.
            EXPECT_GE(delay, 250 + 500 * slot) << slot;
            EXPECT_LT(delay, 750 + 500 * slot) << slot;
        }
    }
    // TearDown destroys the car while the peds still exist in the world, so they must let go of it
    // here.
    for (CPedEntity* ped : {leader, squad().PedInSlot(0), squad().PedInSlot(1)}) {
        ped->vehicle = nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
}

} // namespace
