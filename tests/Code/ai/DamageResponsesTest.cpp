/*
 * Checks which task a ped is given after damage or danger: being thrown off a bike, hit, burned,
 * wrecked, revived or threatened. A typical test seats peds in vehicles through the fixture,
 * passes an event straight to a RespondTo function, then reads the responder's task fields, the
 * ped's event queue and the vehicle's seats. Since no decision step runs first, tests that depend
 * on a chosen answer write responseTaskType into the event themselves. Tasks are compared by
 * numeric type id before they are cast. Decision tables, squads and statistics are shared by the
 * whole process, so the fixture or the test puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrder.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Maps a missing task to -1, so a table row can expect "no task" in the same column as a real type
// id and a failed check prints a number instead of crashing.
int32_t TypeOfDamageResponse(const CTask* t) { return t ? t->GetTypeId() : -1; }

// Riders on a bike at the origin, with a responder per test ped; every built task is deleted at the end.
class DamageResponsesTest : public ::testing::Test {
protected:
    // The order matters: the store is emptied by Init before rows are added, so answers left by an
    // earlier test cannot decide which events are kept here.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        world.AddGround(-1.0f);
        // A fixed seed makes random draws, such as the delay before getting out of a car, repeat
        // from run to run.
        GameRandomSeed(11);
        // The pulled-out and car-involved events are kept only when the ped's table answers them.
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        store.Init();
        // The four weights are equal, so the one response added to a row, task type 1000, is not
        // favoured for one column over another.
        const float weights[4] = {100.0f, 100.0f, 100.0f, 100.0f};
        int32_t row = 1;
        // Rows are handed out from 1 in list order: event 7 gets row 1, event 43 row 2 and event
        // 55 row 3. The ped and group tables are filled alike because rowOfEvent gives one row
        // number for both.
        for (int32_t type : {7, 43, 55}) {
            store.rowOfEvent[type] = row;
            store.defaultPed.rows[row].AddResponse(1000, weights, 1, 1);
            store.defaultGroup.rows[row].AddResponse(1000, weights, 1, 1);
            ++row;
        }
    }
    // Takes things apart from the outside in: tasks and responders first, then the links between
    // peds and vehicles, then the vehicles, and last the shared pools. Deleting vehicles earlier
    // would leave peds and tasks pointing at freed memory.
    void TearDown() override
    {
        for (CPedEventResponder* r : responders) {
            // The responders' tasks were built but not handed to a task manager, so the fixture
            // owns them and must delete them. Null entries are harmless to delete.
            for (CTask* t : {r->physicalResponseTask, r->eventResponseTask, r->attackTask, r->speechTask,
                             r->partialAnimTask})
                delete t;
            // The task fields still hold the addresses just freed, so they are dropped before the
            // responder itself goes.
            r->ForgetTasks();
            delete r;
        }
        // This pointer is static and outlives the test, so it must not keep the address of a ped
        // or vehicle from this one.
        CWorldGrid::lineTestIgnoredEntity = nullptr;
        for (CPedEntity* p : peds)
            p->SetVehicle(nullptr);
        for (CVehicleEntity* v : vehicles) {
            v->SetDriver(nullptr);
            // Taken by reference because the address of the seat slot itself is what the ped has
            // on record. A copy of the pointer would have a different address and the tracking
            // entry would not match.
            for (CPedEntity*& p : v->passengers)
                if (p)
                    p->UntrackPointer(reinterpret_cast<CWorldEntity**>(&p));
            // Done after the driver and passengers are unhooked, since the tracked slots lie
            // inside the vehicle's own memory.
            delete v;
        }
        testkit::ResetPedSquads();
        CPedSquadOrder::ResetPool();
        // Drops the rows added in SetUp, so tests outside this fixture find the store as Init
        // leaves it.
        CDecisionTableStore::Instance().Init();
    }
    // Adds a ped of type 4. Unlike vehicles, it is not deleted by TearDown; the list is kept so
    // that its vehicle link can be cleared.
    CPedEntity* Ped(const CVec3& at = CVec3(0, 0, 0))
    {
        CPedEntity* p = world.AddPed(4);
        p->SetPosition(at);
        p->m_mass = 70.0f;
        peds.push_back(p);
        return p;
    }
    // Builds a bare vehicle that the fixture owns through the vehicles list. These tests pass
    // physics class 9 for bikes and 0 for cars, except where a bike is marked by its kind instead.
    CVehicleEntity* Vehicle(int32_t physicsClass, const CVec3& at = CVec3(0, 0, 0))
    {
        auto* v = new CVehicleEntity;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(at);
        v->physicsClass = physicsClass;
        v->m_mass = 300.0f;
        vehicles.push_back(v);
        return v;
    }
    // Links both sides: the vehicle's seat points to the ped and the ped to the vehicle, with the
    // in-vehicle flag set. A negative seat means the driver, 0 and up a passenger slot. It does
    // not look whether the seat is taken, so a test that reuses a vehicle must empty it first.
    static void Seat(CVehicleEntity* v, CPedEntity* p, int32_t seat)
    {
        if (seat < 0) {
            v->SetDriver(p);
        } else {
            // A passenger slot is a plain pointer written by hand, so it has to be registered with
            // the ped by hand too. Whoever clears the slot must untrack it in the same way.
            p->TrackPointer(reinterpret_cast<CWorldEntity**>(&v->passengers[seat]));
            v->passengers[seat] = p;
        }
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    // The returned reference stays valid when more responders are added, because the vector holds
    // pointers to separately allocated objects and only those pointers move when it grows.
    CPedEventResponder& Responder(CPedEntity* p)
    {
        responders.push_back(new CPedEventResponder(p));
        return *responders.back();
    }
    // Counts the queued events of one type, skipping empty entries. With several matches keepAlive
    // receives the value of the last one; with none it is left untouched, so the caller should set
    // it beforehand.
    static int32_t Queued(const CPedEntity* p, int32_t type, uint8_t* keepAlive = nullptr)
    {
        const CPedEventQueue& q = p->mind->eventQueue;
        int32_t n = 0;
        for (int32_t i = 0; i < q.count; ++i)
            if (q.events[i] && q.events[i]->TypeId() == type) {
                ++n;
                if (keepAlive)
                    *keepAlive = q.events[i]->keepAlive;
            }
        return n;
    }

    // Declared first and so destroyed last, after the lists below. TearDown has run by then, while
    // the world's peds still existed.
    TaskTestWorld world;
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CPedEventResponder*> responders;
};

// The expected ids are 240 for the fall through the air, 217 for dying, 208 for a knock-down and
// -1 for nothing built. For a dead rider the cause and the side pick the death animation: cause 55
// gives 106 from side 0 but 25 from side 1.
TEST_F(DamageResponsesTest, ThrownRidersLandFallOrDieByCauseAndHealth)
{
    struct Case {
        int32_t cause;
        int32_t side;
        float health;
        int32_t task;
        int32_t anim;   // of the dying or knock-down task; -1 not checked
    } cases[] = {
        {53, 0, 50.0f, 240, -1},    // thrown clear with health left: in the air
        {53, 0, 0.0f, 217, 120},    // thrown clear and dead
        {55, 0, 0.0f, 217, 106},    // killed with no fall anim: from the side
        {55, 1, 0.0f, 217, 25},
        {55, 3, 0.0f, 217, 27},
        {49, 3, 50.0f, 208, 22},    // rammed: knocked down with the fall anim
        {0, 0, 50.0f, -1, -1},      // a plain dismount builds nothing
    };
    for (const Case& c : cases) {
        // The list size is read before the new bike is added, so the bikes stand 20 units apart:
        // the first at x = 0, the seventh at x = 120. This keeps them clear of one another in the
        // shared world.
        CVehicleEntity* bike = Vehicle(9, CVec3(static_cast<float>(vehicles.size()) * 20.0f, 0, 0));
        CPedEntity* rider = Ped(bike->GetPosition());
        Seat(bike, rider, -1);
        rider->health = c.health;
        CPedEventResponder& r = Responder(rider);
        const CEventThrownOffBike e(bike, CVec3(), CVec3(1, 0, 0), c.cause, c.side, 1500, nullptr, 1.0f, 0.0f, 1);
        RespondToThrownOffBike(r, e);
        SCOPED_TRACE(testing::Message() << "cause " << c.cause << " side " << c.side << " health " << c.health);
        EXPECT_EQ(TypeOfDamageResponse(r.eventResponseTask), c.task);
        // Holds for each row, also for cause 0, where no task is built: leaving the seat does not
        // depend on there being a response.
        EXPECT_EQ(bike->driver, nullptr) << "taken off";
        // The type id picked here is what makes the static_cast below valid, as the tasks are held
        // by their base type.
        if (c.task == 217) {
            const auto* dying = static_cast<const CTaskComplexDying*>(r.eventResponseTask);
            EXPECT_EQ(dying->animId, c.anim);
            EXPECT_EQ(dying->damageKind, c.cause);
            EXPECT_EQ(dying->animGroup, 0);
            EXPECT_FLOAT_EQ(dying->blendDelta, 4.0f);
        } else if (c.task == 208) {
            const auto* down = static_cast<const CTaskComplexKnockedDown*>(r.eventResponseTask);
            EXPECT_EQ(down->animId, c.anim);
            EXPECT_EQ(down->lyingTime, 1500) << "the event's duration";
        }
        // Checked for the living and the dead rider alike, so the airborne flags follow from the
        // cause and not from the health.
        if (c.cause == 53) {
            EXPECT_FALSE(rider->HasPedFlag(PED_FLAG_ON_GROUND));
            EXPECT_TRUE(rider->HasPedFlag(9));
        }
    }
}

// The two passes differ in the rider's health and in where the bike stands. With 50 health the
// rider queues an event of type 7 and the bike gets its flag; with 0 neither happens, although the
// puller is the same.
TEST_F(DamageResponsesTest, APullerIsReportedOnlyWhileTheRiderLives)
{
    CPedEntity* puller = Ped(CVec3(5, 5, 0));
    for (const float health : {50.0f, 0.0f}) {
        CVehicleEntity* bike = Vehicle(9, CVec3(health > 0.0f ? 0.0f : 30.0f, 0, 0));
        CPedEntity* rider = Ped(bike->GetPosition());
        Seat(bike, rider, -1);
        rider->health = health;
        CPedEventResponder& r = Responder(rider);
        const CEventThrownOffBike e(bike, CVec3(), CVec3(1, 0, 0), 49, 0, 1000, puller, 1.0f, 0.0f, 1);
        RespondToThrownOffBike(r, e);
        // Starts at 0 so that the expected 1 can only have come from the queued event.
        uint8_t keepAlive = 0;
        if (health > 0.0f) {
            EXPECT_EQ(Queued(rider, 7, &keepAlive), 1);
            EXPECT_EQ(keepAlive, 1);
            EXPECT_TRUE(bike->HasVehicleFlag(1ull << 4)) << "the thrown-rider flag";
        } else {
            EXPECT_EQ(Queued(rider, 7), 0) << "a dead rider reports nobody";
            EXPECT_FALSE(bike->HasVehicleFlag(1ull << 4));
        }
    }
}

// Runs three riders through the same event with cause 49. What differs is their place in the squad
// and on the bike: a follower on the passenger seat, a follower who was driving, and a leader.
TEST_F(DamageResponsesTest, AFollowerClimbsBackOnBehindItsLeaderAndALeaderTellsItsSquad)
{
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    CPedSquad& squad = CPedSquad::squadTable[index];
    // The first squad's leader sits in a car 30 units away, not on the bike, so the follower is
    // thrown off without him.
    CVehicleEntity* car = Vehicle(0, CVec3(-30, 0, 0));
    CPedEntity* leader = Ped(car->GetPosition());
    Seat(car, leader, -1);
    squad.AppointLeader(leader);

    CVehicleEntity* bike = Vehicle(9);
    CPedEntity* follower = Ped();
    Seat(bike, follower, 0);
    squad.Enlist(follower);
    CPedEventResponder& r = Responder(follower);
    RespondToThrownOffBike(r, CEventThrownOffBike(bike, CVec3(), CVec3(1, 0, 0), 49, 0, 1000, nullptr, 1.0f, 0.0f, 0));
    // 244 is a task list run in order: lie down first (208), then enter the same bike again (700).
    // The order of the steps is checked because climbing on has to wait for the knock-down.
    ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 244);
    const auto* list = static_cast<const CTaskComplexTaskList*>(r.eventResponseTask);
    EXPECT_EQ(TypeOfDamageResponse(list->steps[0]), 208);
    ASSERT_EQ(TypeOfDamageResponse(list->steps[1]), 700);
    EXPECT_EQ(static_cast<const CTaskComplexCarEntry700*>(list->steps[1])->vehicle, bike);

    // A follower that drove the bike only lies down.
    CVehicleEntity* bike2 = Vehicle(9, CVec3(20, 0, 0));
    CPedEntity* driver = Ped(bike2->GetPosition());
    Seat(bike2, driver, -1);
    squad.Enlist(driver);
    CPedEventResponder& r2 = Responder(driver);
    RespondToThrownOffBike(r2, CEventThrownOffBike(bike2, CVec3(), CVec3(1, 0, 0), 49, 0, 1000, nullptr, 1.0f, 0.0f, 1));
    // The bare knock-down instead of a list shows that the seat makes the difference, since this
    // ped belongs to the same squad as the one before.
    EXPECT_EQ(TypeOfDamageResponse(r2.eventResponseTask), 208);

    // A thrown leader tells its squad.
    CVehicleEntity* bike3 = Vehicle(9, CVec3(40, 0, 0));
    const int32_t other = CPedSquad::Allocate();
    ASSERT_GE(other, 0);
    CPedEntity* boss = Ped(bike3->GetPosition());
    Seat(bike3, boss, -1);
    CPedSquad::squadTable[other].AppointLeader(boss);
    // The squad hears of it while a follower is on its way into a vehicle.
    CPedEntity* boarding = Ped(CVec3(-27, 0, 0));
    // The entry task is in primary slot 3 before the ped joins the squad, so he already counts as
    // boarding when the leader is thrown. The vehicle he is entering is the car, not the leader's
    // bike.
    boarding->mind->taskManager.AssignPrimary(new CTaskComplexCarEntry700(car, 0, false), 3);
    CPedSquad::squadTable[other].Enlist(boarding);
    CPedEventResponder& r3 = Responder(boss);
    RespondToThrownOffBike(r3, CEventThrownOffBike(bike3, CVec3(), CVec3(1, 0, 0), 49, 0, 1000, nullptr, 1.0f, 0.0f, 1));
    EXPECT_EQ(TypeOfDamageResponse(r3.eventResponseTask), 208);
    const CEventForGroup* pending = CPedSquad::squadTable[other].orders.pendingEvent;
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(pending->wrapped, nullptr);
    // This 55 is the type of the wrapped event, one of the types given a table row in SetUp. It is
    // not the cause of the fall, which is 49 here.
    EXPECT_EQ(pending->wrapped->TypeId(), 55);
}

// Covers two peds who must be left alone: one who is not on the vehicle at all and one who is, but
// in passenger slot 4, beyond slots 0 to 2. For the second, the test is that he keeps his seat.
TEST_F(DamageResponsesTest, NotARiderOfTheVehicleNothingHappens)
{
    CVehicleEntity* bike = Vehicle(9);
    CPedEntity* walker = Ped(CVec3(3, 0, 0));
    CPedEventResponder& r = Responder(walker);
    RespondToThrownOffBike(r, CEventThrownOffBike(bike, CVec3(), CVec3(1, 0, 0), 49, 0, 1000, nullptr, 1.0f, 0.0f, 0));
    EXPECT_EQ(r.eventResponseTask, nullptr);
    CVehicleEntity* bus = Vehicle(0, CVec3(20, 0, 0));
    CPedEntity* back = Ped(bus->GetPosition());
    Seat(bus, back, 4);
    RespondToThrownOffBike(Responder(back), CEventThrownOffBike(bus, CVec3(), CVec3(), 49, 0, 0, nullptr, 0, 0, 0));
    EXPECT_EQ(bus->passengers[4], back) << "only the driver and the first three seats are thrown";
}

// Both occupants end in the dying task with damage kind 51. The difference is the two-wheeler,
// whose driver seat is empty afterwards.
TEST_F(DamageResponsesTest, AWreckKillsInPlaceOrThrowsOffATwoWheeler)
{
    CVehicleEntity* car = Vehicle(0);
    CPedEntity* driver = Ped();
    Seat(car, driver, -1);
    CPedEventResponder& r = Responder(driver);
    RespondToVehicleWrecked(r, CEventVehicleWrecked(car));
    EXPECT_EQ(driver->health, 0.0f);
    ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 217);
    const auto* dying = static_cast<const CTaskComplexDying*>(r.eventResponseTask);
    EXPECT_EQ(dying->damageKind, 51);
    EXPECT_EQ(dying->animId, 15);

    // The physics class is 0, the same as the car's, so vehicleKind alone makes this a
    // two-wheeler. The bikes in the other tests rely on class 9 instead.
    CVehicleEntity* bike = Vehicle(0, CVec3(30, 0, 0));
    bike->vehicleKind = 2;   // a two-wheeler by kind
    CPedEntity* rider = Ped(bike->GetPosition());
    Seat(bike, rider, -1);
    CPedEventResponder& r2 = Responder(rider);
    RespondToVehicleWrecked(r2, CEventVehicleWrecked(bike));
    ASSERT_EQ(TypeOfDamageResponse(r2.eventResponseTask), 217);
    EXPECT_EQ(static_cast<const CTaskComplexDying*>(r2.eventResponseTask)->damageKind, 51);
    EXPECT_EQ(bike->driver, nullptr) << "thrown off";
}

// The chosen type is translated rather than built as it stands. For a driver 704 becomes the
// single task 714, while 706 becomes a list of 714 followed by 911. 726 is kept for a driver but
// turns into 911 for a ped on foot, who has nothing to drive. 700 is no answer to a fire and
// builds nothing.
TEST_F(DamageResponsesTest, ABurningVehicleAnsweredByTheChosenType)
{
    CVehicleEntity* car = Vehicle(0);
    car->health = 500.0f;
    struct Case {
        int32_t chosen;
        bool drives;
        int32_t task;
        // 0 means that the task is not a list, so the step checks are skipped.
        int32_t listSteps;
    } cases[] = {
        {704, true, 714, 0}, {706, true, 244, 2}, {707, true, 244, 1}, {726, true, 726, 0},
        {726, false, 911, 0}, {909, false, 909, 0}, {911, false, 911, 0}, {700, false, -1, 0},
    };
    for (const Case& c : cases) {
        CPedEntity* p = Ped(CVec3(2, 0, 0));
        if (c.drives)
            Seat(car, p, -1);
        CPedEventResponder& r = Responder(p);
        CEventVehicleBurning burning(car);
        burning.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToVehicleBurning(r, burning);
        EXPECT_EQ(TypeOfDamageResponse(r.eventResponseTask), c.task) << c.chosen;
        if (c.listSteps) {
            const auto* list = static_cast<const CTaskComplexTaskList*>(r.eventResponseTask);
            EXPECT_EQ(TypeOfDamageResponse(list->steps[0]), 714);
            // A list of one step has a null second entry, which the helper reports as -1.
            EXPECT_EQ(TypeOfDamageResponse(list->steps[1]), c.listSteps == 2 ? 911 : -1);
        }
        // The same car serves the whole table, so the driver is taken out before the next row.
        // Otherwise a row meant for a ped on foot would run with somebody still at the wheel.
        if (c.drives)
            car->SetDriver(nullptr);
        p->SetVehicle(nullptr);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }

    // A burnt-out car kills whoever is still in it, whatever was chosen.
    car->health = 0.0f;
    CPedEntity* inside = Ped();
    Seat(car, inside, -1);
    CPedEventResponder& r = Responder(inside);
    CEventVehicleBurning burning(car);
    // 911 is a valid answer in the table above, so getting the dying task here shows that the
    // car's zero health is looked at before the choice.
    burning.responseTaskType = 911;
    RespondToVehicleBurning(r, burning);
    ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 217);
    EXPECT_EQ(static_cast<const CTaskComplexDying*>(r.eventResponseTask)->damageKind, 0);
}

// Runs once with primary slot 4 empty and once with a task in it. An empty slot must be filled,
// since a revived ped needs something to go on with; a task already there has to survive.
TEST_F(DamageResponsesTest, RevivalRestoresHealthAndKeepsARunningDefaultTask)
{
    for (const bool hasDefault : {false, true}) {
        CPedEntity* p = Ped();
        p->health = 0.0f;
        p->ChangeState(PED_DEAD);
        CPedTaskManager& tasks = p->mind->taskManager;
        // The long duration makes this a task that would still be running when the ped is revived.
        CTask* kept = hasDefault ? new CTaskSimpleSpeakLine(1, 100000) : nullptr;
        tasks.AssignPrimary(kept, 4);
        CPedEventResponder& r = Responder(p);
        RespondToRevival(r, CEventKind18());
        EXPECT_EQ(p->health, 100.0f);
        EXPECT_TRUE(p->IsLiving());
        EXPECT_EQ(TypeOfDamageResponse(r.eventResponseTask), 206) << "standing up";
        ASSERT_EQ(TypeOfDamageResponse(r.speechTask), 301);
        EXPECT_EQ(static_cast<const CTaskSimpleSpeakLine*>(r.speechTask)->speechId, 179);
        if (hasDefault)
            EXPECT_EQ(tasks.GetPrimary(4), kept);
        else
            EXPECT_NE(tasks.GetPrimary(4), nullptr) << "a roam task when slots 3 and 4 were empty";
    }
}

// Row one stays below the cap of 0.2 and shows the averaging. The other rows start with speeds of
// 2 and 3, where half the old speed alone, 1 and 1.5, is already above it, so the result is the
// cap itself.
TEST_F(DamageResponsesTest, AKnockBackNeverLeavesThePedFasterThanTheCap)
{
    struct Case {
        CVec3 velocity;
        CVec3 push;
        float speed;
    } cases[] = {
        {CVec3(0, 0, 0), CVec3(0.1f, 0, 0), 0.03f},   // (0 + 0.06) / 2
        {CVec3(2, 0, 0), CVec3(5, 0, 0), 0.2f},
        {CVec3(0, -3, 0), CVec3(0, -1, 0), 0.2f},
    };
    for (const Case& c : cases) {
        CPedEntity* p = Ped();
        p->moveSpeed = c.velocity;
        CPedEventResponder& r = Responder(p);
        RespondToKnockBack(r, CEventKind64(CVec3(), c.push));
        // Measures the length of the horizontal part, so the limit holds in whichever direction
        // the ped is pushed; row three moves along negative y. The lift in z is left out and
        // checked separately.
        EXPECT_NEAR(std::hypot(p->moveSpeed.x, p->moveSpeed.y), c.speed, 1e-5f);
        EXPECT_GT(p->moveSpeed.z, 0.0f) << "lifted";
        EXPECT_EQ(TypeOfDamageResponse(r.eventResponseTask), 208);
    }
}

// The knock-down lands in physicalResponseTask, not in eventResponseTask as in the bike tests. It
// needs both a source and a fitting cause: 49, 50 and 54 knock down, while 51 from the same car
// does not, nor does 49 with no source. Naming the driver as source works like naming the car.
TEST_F(DamageResponsesTest, AHitByACarKnocksDownAndReportsTheCar)
{
    CVehicleEntity* car = Vehicle(0, CVec3(5, 0, 0));
    CPedEntity* driver = Ped(car->GetPosition());
    Seat(car, driver, -1);
    struct Case {
        int32_t pedType;
        CWorldEntity* source;
        int32_t weapon;
        int32_t lying;   // -1 no knock-down
    } cases[] = {
        {4, car, 49, 1000}, {0, car, 50, 500}, {4, driver, 54, 1000}, {4, car, 51, -1}, {4, nullptr, 49, -1},
    };
    for (const Case& c : cases) {
        // Added directly because Ped() is fixed to type 4 and this table also needs type 0, the
        // player. It still goes into the list so that TearDown unhooks it.
        CPedEntity* p = world.AddPed(c.pedType);
        peds.push_back(p);
        CPedEventResponder& r = Responder(p);
        CEventHurt hit(c.source, 0, c.weapon, 3, 0, 0);
        // Set on the event so that the check below can tell that the knock-down takes its
        // animation from there.
        hit.animId = 20;
        RespondToHurt(r, hit);
        SCOPED_TRACE(testing::Message() << "type " << c.pedType << " weapon " << c.weapon);
        if (c.lying < 0) {
            EXPECT_EQ(r.physicalResponseTask, nullptr);
            continue;
        }
        ASSERT_EQ(TypeOfDamageResponse(r.physicalResponseTask), 208);
        const auto* down = static_cast<const CTaskComplexKnockedDown*>(r.physicalResponseTask);
        EXPECT_EQ(down->lyingTime, c.lying);
        EXPECT_EQ(down->animId, 20);
        // A player takes no type-43 event; anyone else hears about the car, whoever drove it into him.
        EXPECT_EQ(Queued(p, 43), c.pedType == 0 ? 0 : 1);
    }
}

// The responder is already dealing with a hit by this attacker with weapon 22. A second-hand event
// with the same attacker and weapon adds nothing and is dropped, whereas weapon 23 makes it a new
// attack and gets the chosen task 1000.
TEST_F(DamageResponsesTest, AHandedOnCopyOfTheSameAttackIsIgnored)
{
    CPedEntity* attacker = Ped(CVec3(3, 0, 0));
    CPedEntity* p = Ped();
    CPedEventResponder& r = Responder(p);
    r.currentEvent = CEventHurt(attacker, 0, 22, 3, 0, 0).Copy();
    struct Case {
        int32_t weapon;
        // The ignored row has to come first: both rows share one responder, and after an answered
        // one its task field would no longer be null.
        bool answered;
    } cases[] = {{22, false}, {23, true}};
    for (const Case& c : cases) {
        CEventHurt copy(attacker, 0, c.weapon, 3, 0, 0);
        copy.isFirstHand = 0;
        copy.responseTaskType = 1000;
        RespondToHurt(r, copy);
        if (!c.answered) {
            EXPECT_EQ(r.eventResponseTask, nullptr) << c.weapon;
            continue;
        }
        ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 1000) << c.weapon;
        EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(r.eventResponseTask)->target, attacker);
    }
    // A player never answers a handed-on copy.
    CPedEntity* player = world.AddPed(0);
    peds.push_back(player);
    CPedEventResponder& pr = Responder(player);
    // Weapon 23 was answered by the other ped and this responder has no current event to match, so
    // the lack of a response comes from the ped being a player.
    CEventHurt copy(attacker, 0, 23, 3, 0, 0);
    copy.isFirstHand = 0;
    copy.responseTaskType = 1000;
    RespondToHurt(pr, copy);
    EXPECT_EQ(pr.eventResponseTask, nullptr);
}

// A ped killed while getting up gets a death animation that fits the stand-up animation he was in:
// 115 leads to 39 and 116 to 36. The clip lasts 2 seconds, so times 0.5 and 0.99 are 25% and 49.5%
// through, both within the first half, and 115 gives the same result at either.
TEST_F(DamageResponsesTest, KilledWhileStandingUpDiesByHowFarTheGetUpHasGone)
{
    CAnimClip clip;
    clip.length = 2.0f;
    struct Case {
        int32_t standUpAnim;
        float time;
        int32_t deathAnim;
    } cases[] = {{115, 0.5f, 39}, {116, 0.5f, 36}, {115, 0.99f, 39}};
    for (const Case& c : cases) {
        CPedEntity* p = Ped();
        // Lives on the stack for one pass of the loop, while the stand-up task pointing at it
        // belongs to the ped and lasts longer.
        CAnimBlendAssociation assoc;
        assoc.clip = &clip;
        assoc.animId = static_cast<int16_t>(c.standUpAnim);
        assoc.currentTime = c.time;
        auto* standUp = new CTaskSimpleStandUp;
        standUp->anim = &assoc;
        p->mind->taskManager.AssignPrimary(standUp, 2);
        CPedEventResponder& r = Responder(p);
        CPedEntity* attacker = Ped(CVec3(3, 0, 0));
        CEventHurt hit(attacker, 0, 22, 3, 0, 0);
        // The kill is signalled by the event's result; the test does not lower the ped's health.
        hit.result.killed = 1;
        const float deaths = CStatTracker::ReadValue(120);
        RespondToHurt(r, hit);
        const float booked = CStatTracker::ReadValue(120) - deaths;
        // The statistic and the borrowed pointer are both put back before the ASSERT below,
        // because a failing ASSERT leaves the function at once and would skip any clean-up after
        // it.
        CStatTracker::WriteValue(120, deaths);
        standUp->anim = nullptr;
        ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 217);
        const auto* dying = static_cast<const CTaskComplexDying*>(r.eventResponseTask);
        EXPECT_EQ(dying->animId, c.deathAnim) << c.standUpAnim << " at " << c.time;
        EXPECT_EQ(dying->damageKind, 22);
        EXPECT_EQ(booked, 1.0f) << "booked as a death by somebody else";
    }
}

// Calls RecordPedKill directly, without a responder. A kill by the player raises killCount by 10,
// killScore by 5, and the mission kills and statistic 121 by 1. Running someone over raises
// statistic 121 by 1 as well, but leaves the other three alone. Other deaths go to statistic 120,
// and a missing victim books nothing.
TEST_F(DamageResponsesTest, KillsAreBookedByWhoOrWhatKilled)
{
    CPedEntity* player = world.AddPed(0);
    peds.push_back(player);
    CVehicleEntity* car = Vehicle(0, CVec3(40, 0, 0));
    CPedEntity* victim = Ped();
    CPedEntity* stranger = Ped(CVec3(4, 0, 0));
    CPlayerRecord& record = CPlayerRecord::Get(-1);
    // Makes this ped the one that kills are compared with; without it no row could count as the
    // player's.
    record.ped = player;
    CPedSquad::wasOnMission = 1;
    struct Case {
        CPedEntity* victim;
        CWorldEntity* killer;
        bool seated;
        int32_t playerKills;   // booked as the player's kills (statistic 121 by the kill reports)
        int32_t otherKills;    // booked as other deaths (statistic 120)
        float stat;            // statistic 121 booked directly
        const char* what;
    } cases[] = {
        {victim, player, false, 1, 0, 0.0f, "a kill by the player"},
        {player, player, false, 0, 1, 0.0f, "the player's own death is nobody's kill"},
        {victim, car, true, 0, 0, 1.0f, "run over with the player's car"},
        {victim, car, false, 0, 1, 0.0f, "a car the player is not in"},
        {victim, stranger, false, 0, 1, 0.0f, "a kill by a ped"},
        {victim, nullptr, false, 0, 1, 0.0f, "no killer"},
        {nullptr, player, false, 0, 0, 0.0f, "no victim"},
    };
    // The counters belong to the whole process, so they are copied before the first kill is booked
    // and written back after the loop.
    const float savedDeaths = CStatTracker::ReadValue(120);
    const float savedKillsThisMission = CStatTracker::ReadValue(176);
    std::vector<uint8_t> savedCounts(sizeof CKillFrenzy::killCounts);
    std::memcpy(savedCounts.data(), CKillFrenzy::killCounts, savedCounts.size());
    std::vector<int32_t> savedByType(std::begin(CStatTracker::killsByPedType), std::end(CStatTracker::killsByPedType));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.seated)
            Seat(car, player, -1);
        // Totals carry over from row to row, so each row is judged by the change since these
        // readings and not by absolute values.
        const int32_t count = record.killCount;
        const float score = record.killScore;
        const float others = CStatTracker::ReadValue(120);
        const int32_t missionKills = CPedSquad::playerKillsThisMission;
        const float stat = CStatTracker::ReadValue(121);
        RecordPedKill(c.victim, c.killer, 22, 1);
        EXPECT_EQ(record.killCount - count, 10 * c.playerKills);
        EXPECT_FLOAT_EQ(record.killScore - score, 5.0f * static_cast<float>(c.playerKills));
        EXPECT_EQ(CPedSquad::playerKillsThisMission - missionKills, c.playerKills);
        EXPECT_FLOAT_EQ(CStatTracker::ReadValue(120) - others, static_cast<float>(c.otherKills));
        EXPECT_FLOAT_EQ(CStatTracker::ReadValue(121) - stat, c.stat + static_cast<float>(c.playerKills));
        // Empties the car again, because the next row uses the same car and expects that the
        // player is not in it.
        if (c.seated) {
            car->SetDriver(nullptr);
            player->SetVehicle(nullptr);
            player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        }
    }
    CStatTracker::WriteValue(121, 0.0f);
    CStatTracker::WriteValue(120, savedDeaths);
    CStatTracker::WriteValue(176, savedKillsThisMission);
    std::memcpy(CKillFrenzy::killCounts, savedCounts.data(), savedCounts.size());
    std::copy(savedByType.begin(), savedByType.end(), std::begin(CStatTracker::killsByPedType));
    CPedSquad::wasOnMission = 0;
    CPedSquad::playerKillsThisMission = 0;
    record.killCount = 0;
    record.killScore = 0.0f;
    // The record outlives the test's peds, so it must not go on pointing at this one.
    record.ped = nullptr;
}

// Compares two hits with the same weapon and the same chosen answer, 1000. The killing one
// overrides that answer: the rider comes off and dies. The light one leaves him on the bike and
// starts the attack on whoever hit him.
TEST_F(DamageResponsesTest, AKillingHitOnATwoWheelerThrowsTheRiderOff)
{
    CVehicleEntity* bike = Vehicle(9);
    CPedEntity* rider = Ped();
    Seat(bike, rider, -1);
    rider->health = 0.0f;
    CPedEntity* attacker = Ped(CVec3(5, 0, 0));
    CPedEventResponder& r = Responder(rider);
    CEventHurt hit(attacker, 0, 22, 3, 3, 0);
    hit.result.killed = 1;
    hit.responseTaskType = 1000;
    RespondToHurt(r, hit);
    EXPECT_EQ(bike->driver, nullptr);
    ASSERT_EQ(TypeOfDamageResponse(r.eventResponseTask), 217) << "dying, not an attack";
    // 22 is passed on from the hit. A rider killed by a wreck would carry 51 instead, so the cause
    // of death is kept through the throw.
    EXPECT_EQ(static_cast<const CTaskComplexDying*>(r.eventResponseTask)->damageKind, 22) << "the hit's weapon";

    // A light hit leaves the rider on and answers the attacker.
    CVehicleEntity* bike2 = Vehicle(9, CVec3(20, 0, 0));
    CPedEntity* rider2 = Ped(bike2->GetPosition());
    Seat(bike2, rider2, -1);
    CPedEventResponder& r2 = Responder(rider2);
    CEventHurt light(attacker, 0, 22, 3, 0, 0);
    light.responseTaskType = 1000;
    RespondToHurt(r2, light);
    EXPECT_EQ(bike2->driver, rider2);
    ASSERT_EQ(TypeOfDamageResponse(r2.eventResponseTask), 1000);
    EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(r2.eventResponseTask)->target, attacker);
}

// The wanted level is raised, not simply set: from nothing it becomes 1, a level of 3 stays 3, and
// a suspended 3 comes back as 3 rather than 1. The occupant's own response is checked separately
// from the player's level.
TEST_F(DamageResponsesTest, APoliceCarEnteredEmptiesItAndMakesThePlayerWanted)
{
    CWantedState wanted;
    CPlayerData data;
    data.wanted = &wanted;
    CVehicleEntity* car = Vehicle(0);
    CPedEntity* cop = Ped();
    Seat(car, cop, 0);
    CPedEntity* player = world.AddPed(0);
    peds.push_back(player);
    player->playerData = &data;
    CPedEventResponder& r = Responder(cop);
    RespondToPoliceCarEntered(r, CEventPoliceCarEntered(player, car));
    const auto* getOut = dynamic_cast<const CTaskComplexGetOutOfCar*>(r.eventResponseTask);
    ASSERT_NE(getOut, nullptr) << "the occupant gets out";
    // No delay, unlike the random wait given for event type 45.
    EXPECT_EQ(getOut->delay, 0);
    EXPECT_EQ(wanted.level, 1);

    // An already wanted player keeps the higher level; a bystander on foot does nothing.
    wanted.level = 3;
    CPedEntity* walker = Ped(CVec3(3, 0, 0));
    CPedEventResponder& r2 = Responder(walker);
    RespondToPoliceCarEntered(r2, CEventPoliceCarEntered(player, car));
    EXPECT_EQ(r2.eventResponseTask, nullptr);
    EXPECT_EQ(wanted.level, 3);

    // A level suspended (by a respray) comes back in full.
    wanted.level = 0;
    wanted.levelBeforeSuspend = 3;
    CPedEntity* driver = Ped();
    // Uses passenger slot 1 because the cop from the first part is still in slot 0.
    Seat(car, driver, 1);
    CPedEventResponder& r3 = Responder(driver);
    RespondToPoliceCarEntered(r3, CEventPoliceCarEntered(player, car));
    EXPECT_EQ(wanted.level, 3);
    // The player data and wanted state are locals of this test, while the ped lives until the
    // fixture is destroyed, so the link is cut before they go out of scope.
    player->playerData = nullptr;
}

// 726 suits only a ped at the wheel. A passenger given it does nothing, and a ped on foot gets 911
// instead. 911 itself is accepted from a passenger as well as on foot, and 700 is not answered.
TEST_F(DamageResponsesTest, AThreatToTheVehicleDrivesAwayOrFlees)
{
    CVehicleEntity* car = Vehicle(0);
    CPedEntity* threat = Ped(CVec3(8, 0, 0));
    struct Case {
        int32_t seat;   // -2 on foot, -1 driving, 0 passenger
        int32_t chosen;
        int32_t task;
    } cases[] = {{-1, 726, 726}, {0, 726, -1}, {-2, 726, 911}, {-2, 911, 911}, {0, 911, 911}, {-2, 700, -1}};
    for (const Case& c : cases) {
        CPedEntity* p = Ped(CVec3(1, 0, 0));
        if (c.seat > -2)
            Seat(car, p, c.seat);
        CPedEventResponder& r = Responder(p);
        CEventKind75 e(threat, 20.0f);
        e.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToKind75(r, e);
        EXPECT_EQ(TypeOfDamageResponse(r.eventResponseTask), c.task) << c.seat << " " << c.chosen;
        if (c.seat == -1)
            car->SetDriver(nullptr);
        // Undoes Seat by hand for a passenger. The slot is untracked while it still holds the ped,
        // then cleared, so that the next passenger can be registered there.
        if (c.seat == 0) {
            p->UntrackPointer(reinterpret_cast<CWorldEntity**>(&car->passengers[0]));
            car->passengers[0] = nullptr;
        }
        p->SetVehicle(nullptr);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }

    // Type 45 about the ped's own vehicle gets it out after 100 to 399 ms; about another vehicle nothing.
    CPedEntity* inside = Ped();
    Seat(car, inside, -1);
    CPedEventResponder& r = Responder(inside);
    RespondToKind45(r, CEventKind45(car));
    auto* out = dynamic_cast<CTaskComplexGetOutOfCar*>(r.eventResponseTask);
    ASSERT_NE(out, nullptr);
    // The delay is random, so the range is tested: 100 is allowed, 400 is not.
    EXPECT_GE(out->delay, 100);
    EXPECT_LT(out->delay, 400);
    // A fresh responder for the same ped, since the first one already holds a task and could not
    // show that nothing was built. The ped is still sitting in the first car, which makes the new
    // vehicle a stranger to him.
    CPedEventResponder& r2 = Responder(inside);
    RespondToKind45(r2, CEventKind45(Vehicle(0, CVec3(20, 0, 0))));
    EXPECT_EQ(r2.eventResponseTask, nullptr);
}

} // namespace
