/*
 * Tests what a ped does at an attractor, from registration through queueing and the activity
 * itself to leaving again. Smaller tests fetch an activity straight from the registry and call its
 * child methods; others put the whole use task into a ped's primary slot and run frames until it
 * ends. Registration is the state that links everything: a point is found by effect and owner,
 * holds its peds in order, and disappears when the last one leaves. Because of that, tests that
 * register a ped over and over must release it in between, either directly or by finishing the
 * activity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

class UseAttractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // A fixed seed makes the random amounts and durations the same in each run, so the
        // statistical checks below give a stable answer.
        GameRandomSeed(7);
        ped = world.AddPed();
    }
    void TearDown() override
    {
        // Tasks go first, as they refer to attractor points whose effects are wiped next.
        ped->mind->taskManager.DeleteAll();
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
        // Rain and the wanted record outlive the fixture, so values set by one test would
        // otherwise reach the next.
        CWeatherSystem::rain = 0.0f;
        if (CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer)) {
            wanted->level = 0;
            wanted->maxPursuers = 0;
        }
    }

    // Script effect 0 as an attractor of the kind.
    static const C2dEffect* Effect(int32_t kind, int32_t index = 0)
    {
        // One index means one address, and so one attractor. Another index is needed where two
        // effects must exist side by side.
        CScriptEffectEntry& e = CScriptEffectTable::entries[index];
        e.inUse = 1;
        e.effect.type = 3;
        e.effect.data[testkit::kAttractorKindByte] = static_cast<uint8_t>(kind);
        return &e.effect;
    }
    // The activity the attractor of the kind hands the ped at its front, registered through a use-attractor task.
    std::unique_ptr<CTaskComplexAttractorActivity> Activity(int32_t kind)
    {
        CAttractorPoint* point = CAttractorRegistry::Instance().Register(ped, Effect(kind), nullptr, 4);
        if (!point)
            return nullptr;
        CAttractorRegistry::Instance().PedArrived(ped, point);   // as the walk to the attractor does on arrival
        // The caller owns the task it collects, which is why it is either returned in a unique_ptr
        // or deleted here.
        CTask* handed = point->TakeTaskForPed(ped);
        if (handed->GetTypeId() != 235) {   // a script attractor's front ped gets its own task
            EXPECT_EQ(handed->GetTypeId(), 246);
            delete handed;
            // Built on the same point, so that a kind with a task of its own can still be run
            // through the activity class like the others.
            handed = new CTaskComplexAttractorActivity(point);
        }
        return std::unique_ptr<CTaskComplexAttractorActivity>(static_cast<CTaskComplexAttractorActivity*>(handed));
    }
    CTask* Primary() const { return ped->mind->taskManager.GetPrimary(3); }
    // The point of script effect 0 the ped is registered at, or null.
    static CAttractorPoint* PointOf(const CPedEntity* p)
    {
        // The lookup matches effect and owner; with a null owner, a registration at an attractor
        // on an object or building is not found.
        return CAttractorRegistry::Instance().FindPointOfPed(p, &CScriptEffectTable::entries[0].effect, nullptr);
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(UseAttractorTest, ActivityByKind)
{
    struct Case {
        int32_t kind;
        int32_t childType;   // -1: the ped leaves
        uint8_t stepSeat;
    };
    // Kinds 1 and 9 share the sitting task and differ in stepSeat alone. Kind 5 leaves here
    // because no script brain has been prepared for it.
    const Case cases[] = {
        {0, 420, 0}, {1, 223, 0}, {2, 237, 0}, {3, 203, 0}, {4, 236, 0}, {5, -1, 0},
        {6, 203, 0}, {7, 249, 0}, {8, 417, 0}, {9, 223, 1},
    };
    for (const Case& c : cases) {
        // Set again for each kind, since making the first child clears it. The alreadySeated check
        // further down shows that the flag is taken into account before it goes.
        ped->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, true);
        auto activity = Activity(c.kind);
        ASSERT_TRUE(activity) << c.kind;
        EXPECT_EQ(activity->GetTypeId(), 235);
        CAttractorPoint* point = activity->attractor;
        CTask* first = activity->MakeFirstChild(ped);
        EXPECT_EQ(first ? first->GetTypeId() : -1, c.childType) << "kind " << c.kind;
        if (first) {
            // The activity is saved and copied as what it is.
            std::unique_ptr<CTask> copy(first->Duplicate());
            EXPECT_EQ(copy->GetTypeId(), c.childType) << "kind " << c.kind;
        }
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR)) << "cleared in every case";
        if (c.childType == 223) {
            const auto* sit = static_cast<const CTaskComplexSit*>(first);
            EXPECT_EQ(sit->stepSeat, c.stepSeat);
            EXPECT_EQ(sit->alreadySeated, 1) << "placed at the attractor: no sitting down";
        }
        if (first) {
            // From here the activity owns the child. It is not run to its end, so the ped has to
            // be released by hand before the next kind registers it.
            activity->SetChild(first);
            EXPECT_EQ(PointOf(ped), point);
            CAttractorRegistry::Instance().ReleasePed(ped, point);
        } else {
            EXPECT_EQ(PointOf(ped), nullptr)
                << "leaving releases the ped";
        }
    }
    EXPECT_EQ(CAttractorRegistry::Instance().Register(ped, Effect(10), nullptr, 4), nullptr) << "no kind above 9";
}

TEST_F(UseAttractorTest, ScriptBrainStartsOnlyWhenReady)
{
    // A loaded attractor brain "brain" and one idle script thread for it.
    CStreamedScriptStore::Init();
    // Any block of data makes the slot count as loaded; the bytes are not executed in this test.
    CStreamedScriptStore::slots[0].data = new uint8_t[8]{};
    CStreamedScriptStore::slots[0].size = 8;
    CScriptBrains::Init();
    // The brain refers to script slot 0 and is stored in upper case, while the point is named in
    // lower case below. The start succeeding shows that the lookup ignores case.
    CScriptBrains::AddNamedBrain(0, "BRAIN", 5);
    CScriptThread& thread = CScriptEngine::threads[0];
    thread.Reset();
    // The thread is made the single entry of the idle list. Starting a brain moves it to the
    // active list, and that move is how the test recognises a start.
    thread.next = thread.prev = nullptr;
    CScriptEngine::idleList = &thread;
    CScriptEngine::activeList = nullptr;
    CBuildingEntity* owner = world.AddGround(0.0f);
    CAttractorPoint* point = CAttractorRegistry::Instance().Register(ped, Effect(5), owner, 4);
    ASSERT_TRUE(point);
    // Effect fills in just the type and the kind, so the name is written into the point directly.
    // It has to be there before the first child is made, which looks the brain up by it.
    std::strcpy(point->name, "brain");
    CAttractorRegistry::Instance().PedArrived(ped, point);
    std::unique_ptr<CTask> activity(point->TakeTaskForPed(ped));
    // A task stored for the ped beforehand, so that the later check for its removal has something
    // to find.
    CScriptBrainTaskTable::Assign(ped, new CTaskSimpleTimedWait(5));

    CTask* first = static_cast<CTaskComplex*>(activity.get())->MakeFirstChild(ped);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTypeId(), 1800);
    EXPECT_STREQ(static_cast<CTaskComplexScriptBrainTasks*>(first)->scriptName, "brain");
    EXPECT_EQ(CScriptEngine::activeList, &thread) << "the owner is no object: the brain starts";
    // The script learns which ped it runs for through its first local variable, as a pool handle
    // and not a pointer.
    EXPECT_EQ(thread.locals[0], CEntityPools::PedHandle(ped));
    EXPECT_EQ(thread.brainKind, 5);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_BRAIN_RUNNING));
    // The running thread holds one use of the script slot.
    EXPECT_EQ(CStreamedScriptStore::slots[0].useCount, 1);
    EXPECT_EQ(CScriptBrainTaskTable::TaskForPed(ped), nullptr) << "the ped's stored task is dropped";
    delete first;

    // Nothing but this flag changes between the two calls, so the null answer is due to it.
    ped->SetPedFlag(PED_FLAG2_ATTRACTOR_BRAIN, true);
    EXPECT_EQ(static_cast<CTaskComplex*>(activity.get())->MakeFirstChild(ped), nullptr)
        << "a ped already running an attractor brain leaves";
    ped->SetPedFlag(PED_FLAG2_ATTRACTOR_BRAIN, false);

    // On an object the brain starts only while the object's attractors are enabled (a script sets that flag).
    CObjectEntity object;
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // The earlier start used up the thread and marked the ped as running a brain. Both are put
        // back in each pass, otherwise a missing start could come from that and not from the
        // object's flag.
        ped->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, false);
        thread.Reset();
        thread.next = thread.prev = nullptr;
        CScriptEngine::idleList = &thread;
        CScriptEngine::activeList = nullptr;
        object.objectFlags = enabled ? CObjectEntity::kAttractorsEnabled : 0u;
        CAttractorPoint* onObject = CAttractorRegistry::Instance().Register(ped, Effect(5), &object, 4);
        ASSERT_TRUE(onObject);
        std::strcpy(onObject->name, "brain");
        CAttractorRegistry::Instance().PedArrived(ped, onObject);
        std::unique_ptr<CTask> use(onObject->TakeTaskForPed(ped));
        ASSERT_TRUE(use);
        CTask* child = static_cast<CTaskComplex*>(use.get())->MakeFirstChild(ped);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->GetTypeId(), 1800) << "the brain's tasks run either way";
        // The returned task is the same in both passes, so the active list is the place where the
        // difference shows.
        EXPECT_EQ(CScriptEngine::activeList, enabled ? &thread : nullptr);
        delete child;
        // The task goes before the ped is released, because the release empties the point and so
        // removes what the task refers to.
        use.reset();
        CAttractorRegistry::Instance().ReleasePed(ped, onObject);
    }

    // Threads, brains and script slots are global; they are emptied so that later tests find
    // neither this thread nor this brain.
    ped->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, false);
    thread.Reset();
    CScriptEngine::activeList = CScriptEngine::idleList = nullptr;
    CScriptBrains::Init();
    CStreamedScriptStore::Init();
}

TEST_F(UseAttractorTest, MoneyChangesAfterCashMachineAndPayment)
{
    std::set<int32_t> gains;
    for (int32_t i = 0; i < 200; ++i) {
        ped->money = 100;
        auto activity = Activity(0);
        ASSERT_TRUE(activity);
        // Called with no child installed, which the activity treats as its finished end: money is
        // paid out, the ped released, and null ends the task.
        EXPECT_EQ(activity->MakeNextChild(ped), nullptr);
        const int32_t gain = ped->money - 100;
        EXPECT_EQ(gain % 20, 0);
        EXPECT_GE(gain, 20);
        EXPECT_LE(gain, 1000);
        gains.insert(gain);
        EXPECT_EQ(PointOf(ped), nullptr)
            << "released after the activity";
    }
    // Steps of 20 from 20 to 1000 allow 50 amounts. More than 20 different ones in 200 draws show
    // that the payout really varies over the range.
    EXPECT_GT(gains.size(), 20u);

    // The price is 10 and the purse stops at zero: 11 leaves 1, but 3 leaves 0 and not a negative
    // amount.
    const struct {
        uint16_t before, after;
    } pay[] = {{100, 90}, {11, 1}, {10, 0}, {3, 0}, {0, 0}};
    for (const auto& p : pay) {
        ped->money = p.before;
        auto activity = Activity(3);
        ASSERT_TRUE(activity);
        activity->MakeNextChild(ped);
        EXPECT_EQ(ped->money, p.after) << p.before;
    }
}

TEST_F(UseAttractorTest, SeatDurationsSplit59To41)
{
    int32_t endless = 0;
    constexpr int32_t kRuns = 2000;
    for (int32_t i = 0; i < kRuns; ++i) {
        auto activity = Activity(1);
        ASSERT_TRUE(activity);
        std::unique_ptr<CTask> first(activity->MakeFirstChild(ped));
        // The duration is read from the sitting task without running it; 9999999 is the value for
        // a ped that stays seated without a set end.
        const int32_t d = static_cast<const CTaskComplexSit*>(first.get())->duration;
        if (d == 9999999)
            ++endless;
        else
            EXPECT_TRUE(d >= 15000 && d <= 59999) << d;
        // The activity is not finished here, so without this release the ped would still be
        // registered when the next run starts.
        CAttractorRegistry::Instance().ReleasePed(ped, activity->attractor);
    }
    // About 1180 of the 2000 runs should be endless. The tolerance allows 1100 to 1260, more than
    // three standard deviations of 22 each way.
    EXPECT_NEAR(endless / static_cast<double>(kRuns), 0.59, 0.04);
}

TEST_F(UseAttractorTest, ShelterHoldsWhileItRains)
{
    // Needs no attractor: the task holds still for 1000 ms at a time and looks at the rain between
    // two holds.
    CTaskComplexShelterFromRain shelter;
    std::unique_ptr<CTask> first(shelter.MakeFirstChild(ped));
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(first.get())->duration, 1000);
    // 0.2 is the limit itself and still counts as rain; 0.19 below does not.
    for (const float rain : {0.2f, 0.9f}) {
        CWeatherSystem::rain = rain;
        std::unique_ptr<CTask> next(shelter.MakeNextChild(ped));
        ASSERT_TRUE(next) << rain;
        EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(next.get())->duration, 1000);
    }
    CWeatherSystem::rain = 0.19f;
    EXPECT_EQ(shelter.MakeNextChild(ped), nullptr);
}

TEST_F(UseAttractorTest, RunsTheAttractorsTasksAndLeavesWhenDone)
{
    // The ped walks to the attractor (already on the spot here), slides into place, and is handed the activity.
    CTaskComplexUseAttractor* use = new CTaskComplexUseAttractor(Effect(3), nullptr);
    // The manager owns the use task and deletes it at its end, so the pointer may be read only
    // while the slot is occupied.
    ped->mind->taskManager.AssignPrimary(use, 3);
    world.Frame();
    ASSERT_EQ(Primary(), use);
    ASSERT_TRUE(use->attractor);
    ASSERT_EQ(use->child->GetTypeId(), 915);
    // Runs frames until the child has the wanted type, the child is gone, or 400 frames have
    // passed. It reads the task after each frame, so it suits a task that is not expected to end
    // meanwhile. A missing child gives -1.
    const auto RunUntil = [this](const CTaskComplexUseAttractor* task, int32_t type) {
        for (int32_t i = 0; i < 400 && task->child && task->child->GetTypeId() != type; ++i)
            world.Frame();
        return task->child ? task->child->GetTypeId() : -1;
    };
    ASSERT_EQ(RunUntil(use, 235), 235);
    EXPECT_EQ(use->child->GetChild()->GetTypeId(), 203);

    // A second ped walks to its place behind, waits there and moves up when the first is done.
    CPedEntity* second = world.AddPed();
    // The same effect and the same null owner, so this joins the existing point instead of making
    // a second one.
    auto* secondUse = new CTaskComplexUseAttractor(&CScriptEffectTable::entries[0].effect, nullptr);
    second->mind->taskManager.AssignPrimary(secondUse, 3);
    world.Frame();
    EXPECT_EQ(secondUse->attractor, use->attractor);
    EXPECT_EQ(secondUse->child->GetTypeId(), 915);
    EXPECT_EQ(RunUntil(secondUse, 234), 234);

    for (int32_t i = 0; i < 700 && Primary(); ++i)   // the purchase lasts 6 to 12 s
        world.Frame();
    // The first use task has been deleted at this stage; from here on only the second one may be
    // looked at.
    EXPECT_EQ(Primary(), nullptr) << "the first ped ends after its activity";
    EXPECT_EQ(RunUntil(secondUse, 235), 235) << "the next ped stands 2 s, then moves up to the front";

    // Its task going takes the ped out of the attractor (and the point, now empty, away).
    second->mind->taskManager.AssignPrimary(nullptr, 3);
    EXPECT_EQ(CAttractorRegistry::Instance().FrontPedAt(&CScriptEffectTable::entries[0].effect, nullptr), nullptr);
}

TEST_F(UseAttractorTest, RegistrationFailuresEndAtOnce)
{
    // No entity and no script effect; no ped attractor; a blocked spot.
    C2dEffect loose{};
    // It has the attractor type, but lies on the stack: neither an entity nor the script effect
    // table provides it.
    loose.type = 3;
    // Entry 1 is used because Effect writes to entry 0, which the third case needs at the same
    // time.
    CScriptEffectEntry& plain = CScriptEffectTable::entries[1];
    plain.inUse = 1;
    plain.effect.type = 1;
    // Each case has one obstacle of its own. The third effect would be accepted, so only the
    // blocked mark set below can refuse it.
    CTaskComplexUseAttractor cases[] = {{&loose, nullptr}, {&plain.effect, nullptr}, {Effect(1), nullptr}};
    cases[2].blocked = 1;
    for (CTaskComplexUseAttractor& use : cases) {
        std::unique_ptr<CTask> first(use.MakeFirstChild(ped));
        // A refusal still gives a child, of type 200, and not null. The last part of the test
        // shows that a task begun this way is gone from its slot within two frames.
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetTypeId(), 200);
        EXPECT_EQ(use.attractor, nullptr);
    }
    EXPECT_EQ(CAttractorRegistry::Instance().FrontPedAt(&CScriptEffectTable::entries[0].effect, nullptr), nullptr);

    auto* use = new CTaskComplexUseAttractor(&plain.effect, nullptr);
    ped->mind->taskManager.AssignPrimary(use, 3);
    world.Frames(2);
    EXPECT_EQ(Primary(), nullptr);
}

TEST_F(UseAttractorTest, PoliceLeaveWhenThePursuitTakesThem)
{
    CPlayerData& data = CPlayerRecord::Get(CPlayerRecord::currentPlayer).playerData;
    // The player's own wanted record is set aside for one that this test controls.
    CWantedState* const kept = data.wanted;
    auto record = std::make_unique<CWantedState>();
    data.wanted = record.get();
    CWantedState* wanted = record.get();
    ped->pedType = 6;
    auto* use = new CTaskComplexUseAttractor(Effect(6), nullptr);
    ped->mind->taskManager.AssignPrimary(use, 3);
    world.Frame();
    ASSERT_TRUE(use->attractor);

    // The cases run in order on one task, so the one that ends it must come last. Being wanted
    // without room for a pursuer keeps the ped, as does room without being wanted; both together
    // take it away.
    const struct {
        int32_t level;
        bool room;
        bool stays;
    } cases[] = {{0, true, true}, {2, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        wanted->level = c.level;
        wanted->maxPursuers = c.room ? 10 : 0;   // room for a pursuer only while cops may pursue
        world.Frame();
        EXPECT_EQ(Primary() != nullptr, c.stays) << c.level << " " << c.room;
    }
    EXPECT_EQ(CAttractorRegistry::Instance().FrontPedAt(&CScriptEffectTable::entries[0].effect, nullptr), nullptr);
    // Put back before the local record is freed at the end of the test, since TearDown asks for
    // the player's wanted record again.
    data.wanted = kept;
}

TEST_F(UseAttractorTest, ContactOnTheSpotBlocksTheAttractor)
{
    CPedEntity* other = world.AddPed();
    const CVec3 spot(10.0f, 0.0f, 0.0f);
    // The spot is (10, 0, 0). In the blocking cases the ped is 0.5 away and the other about 0.71
    // on the ground, with a height of 5 ignored. The refused cases move one of them 2 units away
    // or let the other walk. Both contact event types are covered.
    const struct {
        CVec3 pedAt, otherAt;
        int32_t otherMove;
        int32_t eventType;
        uint8_t blocked;
    } cases[] = {
        {CVec3(10.5f, 0.0f, 0.0f), CVec3(9.5f, 0.5f, 5.0f), 1, 2, 1},   // horizontal distance only
        {CVec3(10.5f, 0.0f, 0.0f), CVec3(9.5f, 0.5f, 0.0f), 1, 3, 1},
        {CVec3(10.5f, 0.0f, 0.0f), CVec3(9.5f, 0.5f, 0.0f), 4, 2, 0},   // the other is walking
        {CVec3(12.0f, 0.0f, 0.0f), CVec3(9.5f, 0.5f, 0.0f), 1, 2, 0},   // this ped is too far
        {CVec3(10.5f, 0.0f, 0.0f), CVec3(8.0f, 0.0f, 0.0f), 1, 2, 0},   // the other is too far
    };
    for (const auto& c : cases) {
        ped->SetPosition(c.pedAt);
        other->SetPosition(c.otherAt);
        other->requestedMoveState = c.otherMove;
        CTaskComplexUseAttractor use(Effect(1), nullptr);
        std::unique_ptr<CTask> first(use.MakeFirstChild(ped));
        ASSERT_TRUE(use.attractor);
        // The use task's child is swapped for a walk to a known spot, because the abort measures
        // both peds against the place this walk leads to.
        use.SetChild(new CTaskComplexGoToAttractor(use.attractor, spot, 0, 4, 0.0f, 0.0f));
        std::unique_ptr<CEvent> event;
        if (c.eventType == 2)
            event = std::make_unique<CEventPedContact>(0, other, CVec3(), CVec3(), 4, 1, 0.0f);
        else
            event = std::make_unique<CEventKind3>(0, other, CVec3(), CVec3(), 4, 1, 0.0f);
        // The abort is agreed and the attractor given up in all cases; what differs is whether the
        // task remembers the spot as blocked.
        EXPECT_TRUE(use.RequestAbort(ped, ABORT_URGENCY_URGENT, event.get()));
        EXPECT_EQ(use.blocked, c.blocked);
        EXPECT_EQ(use.attractor, nullptr);
        EXPECT_EQ(CAttractorRegistry::Instance().FrontPedAt(&CScriptEffectTable::entries[0].effect, nullptr), nullptr);
        if (c.blocked) {
            std::unique_ptr<CTask> again(use.MakeFirstChild(ped));
            EXPECT_EQ(again->GetTypeId(), 200) << "the ped does not try again";
        }
    }
}

TEST_F(UseAttractorTest, BoardsAStoppedVehicleWithTwoSeatsFree)
{
    auto* carOwned = new CVehicleEntity;
    CVehicleEntity& car = *carOwned;
    car.maxPassengers = 3;
    // Not the first entry, so the wait has to search through the scanner's list.
    ped->mind->vehicleScanner.entities[4] = &car;
    // Of 3 seats, 1 passenger leaves two free, which is enough, while 2 passengers leave one and
    // the vehicle is refused. The middle cases have seats enough but lack the stop mark or still
    // roll at 0.006.
    const struct {
        uint8_t stopHere;
        float speed;
        uint8_t passengers;
        bool found;
    } cases[] = {{1, 0.0f, 1, true}, {0, 0.0f, 0, false}, {1, 0.006f, 0, false}, {1, 0.004f, 2, false}};
    for (const auto& c : cases) {
        car.stopHere = c.stopHere;
        car.moveSpeed = CVec3(c.speed, 0.0f, 0.0f);
        car.passengerCount = c.passengers;
        CTaskSimpleWaitForStoppedVehicle wait;
        EXPECT_EQ(wait.Perform(ped), c.found);
        EXPECT_EQ(wait.vehicle, c.found ? &car : nullptr);
    }
    ped->mind->vehicleScanner.entities[4] = nullptr;

    // The wait finds the vehicle, the ped enters it; after the entry it is marked and the player counts it.
    CTaskComplexBoardStoppedVehicle board;
    board.SetChild(board.MakeFirstChild(ped));
    // The scanner is empty again, so the wait's result is written in by hand. The next step takes
    // the vehicle over from the finished wait and builds the entry task for it.
    static_cast<CTaskSimpleWaitForStoppedVehicle*>(board.child)->vehicle = &car;
    board.SetChild(board.MakeNextChild(ped));
    ASSERT_TRUE(board.child);
    EXPECT_EQ(board.child->GetTypeId(), 700);
    EXPECT_EQ(board.vehicle, &car);
    CPedEntity* player = CPlayerRecord::Get(CPlayerRecord::currentPlayer).ped;
    // A world without a player record is allowed for; the count is then not checked.
    const int32_t before = player && player->playerData ? player->playerData->boardedPassengers : 0;
    // The passenger is credited to the player through the car's driver, so this has to be set
    // before the entry is reported as finished.
    if (player)
        car.driver = player;
    // Ends the boarding, and on the way marks the ped and raises the player's count by 5 for this
    // one passenger.
    EXPECT_EQ(board.MakeNextChild(ped), nullptr);
    car.driver = nullptr;
    // The entry task is dropped before the car it leads to is deleted, and the driver has been
    // cleared for the same reason.
    board.SetChild(nullptr);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_BOARDED_AT_STOP));
    EXPECT_TRUE(ped->m_flags & (1ull << 11));
    if (player && player->playerData) {
        EXPECT_EQ(player->playerData->boardedPassengers, before + 5);
    }
    delete carOwned;
}

} // namespace
