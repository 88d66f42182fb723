/*
 * Tests how peds travel to a point, walk up to an attractor and slide into an exact place. The
 * travel and attractor tests call the first-child, supervise and next-child methods directly and
 * look at the type and settings of the task that comes back. The slide tests call Perform by hand
 * for single steps, and use the task manager with real frames where elapsed time matters.
 * Vehicles, script effects and the clock are shared state that the tests set up themselves, so
 * pointers to them have to be dropped before their owners go.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "TakeableCarModel.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


// ---- Travel to a point ----

class TravelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        car = std::make_unique<CVehicleEntity>();
        TakeableCarModel::Fit(car.get());
        // A precondition for the rest: were the vehicle unfit from the start, the cases that
        // expect it to be left alone would pass for the wrong reason.
        ASSERT_TRUE(CCarDoorAccess::CanPedTakeVehicle(car.get(), ped));
    }
    void TearDown() override
    {
        // The scanner and the ped hold plain pointers to the car. They are cleared here because
        // the car is destroyed with the fixture, right after this.
        ped->mind->vehicleScanner.nearest = nullptr;
        SeatPed(nullptr, false);
    }
    void SeatPed(CVehicleEntity* vehicle, bool driving)
    {
        // Flag, vehicle pointer and driver are set together so that they cannot disagree. A
        // passenger has the first two without being the driver. The car has to exist even when the
        // ped is put on foot, since its driver field is written each time.
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, vehicle != nullptr);
        ped->vehicle = vehicle;
        car->driver = driving ? ped : nullptr;
    }
    // Replaces the child by what supervision answers; the answer's type.
    static int32_t Supervise(CTaskComplexTravelToPoint& travel, CPedEntity* runner)
    {
        // The answer is either the running child, which means carry on, or a replacement that has
        // to be installed. Skipping SetChild for the same pointer keeps the running child
        // untouched.
        CTask* answer = travel.SuperviseChild(runner);
        if (answer != travel.child)
            travel.SetChild(answer);
        return TypeOf(answer);
    }

    // Members are destroyed in reverse order, so the car goes first, then the model it was fitted
    // with, and the world last.
    TaskTestWorld world;
    TakeableCarModel carModel;
    CPedEntity* ped = nullptr;
    std::unique_ptr<CVehicleEntity> car;
    const CVec3 target{40.0f, 0.0f, 0.0f};
};

TEST_F(TravelTest, ChildrenFollowTheVehicleAndThePedsSeat)
{
    struct Case {
        const char* what;
        bool taskVehicle;
        bool seated, driving;
        int32_t first;
    };
    const Case cases[] = {
        {"on foot without a vehicle: the footpath route", false, false, false, 906},
        {"driving its own vehicle: drive", false, true, true, 710},
        {"a passenger without a task vehicle walks", false, true, false, 906},
        {"with a vehicle, on foot: get in", true, false, false, 701},
        {"with a vehicle, seated: drive", true, true, false, 710},
    };
    for (const Case& c : cases) {
        SeatPed(c.seated ? car.get() : nullptr, c.driving);
        // This form takes the move mode first and may be given a null vehicle; the form used
        // further down takes the point first and has no vehicle. The -1 stands for no vehicle
        // model to create.
        CTaskComplexTravelToPoint travel(4, target, c.taskVehicle ? car.get() : nullptr, -1, 1.5f);
        std::unique_ptr<CTask> first(travel.MakeFirstChild(ped));
        EXPECT_EQ(TypeOf(first.get()), c.first) << c.what;
    }

    // After the entry (or the creation) the ped drives when it sits in a vehicle, else walks; then out and stand.
    struct Next {
        int32_t finished;
        bool seated;
        int32_t next;
    };
    // Read as chains: an entry that ended in a seat runs 701, 710, 704, 903 and then stops, while
    // one that ended on foot runs 701, 906 and stops. The 832 rows branch in the same way, and -1
    // marks the end.
    const Next steps[] = {{701, true, 710}, {701, false, 906}, {832, true, 710}, {832, false, 906},
                          {710, true, 704}, {704, false, 903}, {903, false, -1}, {906, false, -1}};
    for (const Next& s : steps) {
        SeatPed(s.seated ? car.get() : nullptr, s.seated);
        CTaskComplexTravelToPoint travel(target, 4, -1, 1.5f);
        travel.SetChild(new TestLeaf(1, true, s.finished));
        std::unique_ptr<CTask> next(travel.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(next.get()), s.next) << s.finished << (s.seated ? " seated" : " on foot");
        if (s.next == 903) {
            const auto* stand = static_cast<const CTaskComplexReachPointAndWait*>(next.get());
            // The radius is the one given to the travel task; the slow-down distance and move mode
            // are checked with it because the final walk and the route below use different values
            // for slowing down.
            EXPECT_EQ(stand->radius, 1.5f);
            EXPECT_EQ(stand->slowDownDistance, 2.0f);
            EXPECT_EQ(stand->moveMode, 4);
        }
        if (s.next == 906) {
            const auto* route = static_cast<const CTaskComplexReachPointOrWarp*>(next.get());
            EXPECT_EQ(route->endRadius, 1.5f);
            EXPECT_EQ(route->endSlowDown, 3.0f);
            EXPECT_EQ(route->heightTolerance, 2.0f);
        }
    }
}

TEST_F(TravelTest, TakesANearbyVehicleOnlyFarFromThePoint)
{
    // The scanner's answer is planted by hand, so where the car itself stands plays no part in
    // these cases.
    ped->mind->vehicleScanner.nearest = car.get();
    // The target is (40, 0, 0). The first ped is 40 units off. The second is only 30 off on the
    // ground, but with the height the distance is the root of 900 + 1608, about 50.08, which is
    // just enough. The third is 100 off, so only the car's low health can stop it.
    const struct {
        const char* what;
        CVec3 pedAt;
        bool fit;
        bool taken;
    } cases[] = {
        {"within 50 units (3-D)", CVec3(40.0f, 40.0f, 0.0f), true, false},
        {"just over 50 units", CVec3(40.0f, 30.0f, 40.1f), true, true},
        {"an unfit vehicle is left", CVec3(40.0f, 100.0f, 0.0f), false, false},
    };
    for (const auto& c : cases) {
        ped->SetPosition(c.pedAt);
        car->health = c.fit ? 1000.0f : 500.0f;
        CTaskComplexTravelToPoint travel(target, 4, -1, 0.5f);
        travel.SetChild(travel.MakeFirstChild(ped));
        ASSERT_EQ(TypeOf(travel.child), 906);
        // Several looks without moving the clock: once the entry task has been installed, the
        // later ones must leave it in place.
        for (int32_t frame = 0; frame < 3; ++frame)
            Supervise(travel, ped);
        EXPECT_EQ(TypeOf(travel.child), c.taken ? 701 : 906) << c.what;
        EXPECT_EQ(travel.vehicle, c.taken ? car.get() : nullptr) << c.what;
    }

    // A vehicle that could not be entered is not taken again: the route goes on.
    ped->SetPosition(CVec3(40.0f, 100.0f, 0.0f));
    car->health = 1000.0f;
    CTaskComplexTravelToPoint travel(4, target, car.get(), -1, 0.5f);
    travel.SetChild(travel.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(travel.child), 701);
    // The ped was never seated, so the step after the entry is the route on foot.
    travel.SetChild(travel.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(travel.child), 906) << "the entry ended with the ped on foot";
    // The ped is 100 units off and the scanner still offers the fit car, the very conditions that
    // led to an entry above, yet the route is kept.
    EXPECT_EQ(Supervise(travel, ped), 906);

    // A vehicle that goes away leaves the task without one.
    CTaskComplexTravelToPoint held(4, target, car.get(), -1, 0.5f);
    // Destroying the car clears the task's pointer to it.
    car.reset();
    EXPECT_EQ(held.vehicle, nullptr);
    // The scanner's plain pointer is cleared by hand, and a new car is made because TearDown
    // writes to the car's driver field.
    ped->mind->vehicleScanner.nearest = nullptr;
    car = std::make_unique<CVehicleEntity>();
}

TEST_F(TravelTest, VehicleModelIsCreatedEvery3000Ms)
{
    ped->SetPosition(CVec3(40.0f, 2.0f, 0.0f));   // close: the model is created all the same
    CTaskComplexTravelToPoint travel(target, 4, 400, 0.5f);
    travel.SetChild(travel.MakeFirstChild(ped));
    const uint32_t start = TaskTestWorld::Time();
    std::vector<uint32_t> creations;
    // Steps of 100 ms reach past the second creation but stop well before a third at 9000.
    for (uint32_t t = 0; t <= 6600; t += 100) {
        TaskTestWorld::SetTime(start + t);
        // When a creation is due, the helper has already installed it as the child by the time its
        // type is compared.
        if (Supervise(travel, ped) == 832) {
            creations.push_back(t);
            const auto* create = static_cast<const CTaskSimpleCreateCarAndGetIn*>(travel.child);
            EXPECT_EQ(create->model, 400);
            EXPECT_EQ(create->point.y, 2.0f) << "at the ped's position";
            travel.SetChild(travel.MakeNextChild(ped));   // nothing made: back on the route
            ASSERT_EQ(TypeOf(travel.child), 906);
        }
    }
    // The wait begins at 0 and begins again in the step that creates. If it were restarted on the
    // following look at 3100, the second creation would come at 6100.
    EXPECT_EQ(creations, (std::vector<uint32_t>{3000, 6000}));

    CTaskComplexTravelToPoint none(target, 4, -1, 0.5f);
    none.SetChild(none.MakeFirstChild(ped));
    // Far beyond 3000 ms, so a task with a model would be due by now.
    TaskTestWorld::SetTime(start + 10000);
    EXPECT_EQ(Supervise(none, ped), 906);
    EXPECT_FALSE(none.createTimer.started) << "no model: no timer";
}

TEST_F(TravelTest, CopyKeepsTheVehicleAndModelAndOtherChildrenAreLeftAlone)
{
    CTaskComplexTravelToPoint travel(6, target, car.get(), 401, 2.5f);
    // Started on the source so that the copy's stopped timer means something.
    travel.createTimer.Start(5);
    std::unique_ptr<CTask> copy(travel.Duplicate());
    const auto* c = static_cast<const CTaskComplexTravelToPoint*>(copy.get());
    EXPECT_EQ(c->GetTypeId(), 918);
    EXPECT_EQ(c->vehicle, car.get());
    EXPECT_EQ(c->vehicleModel, 401);
    EXPECT_EQ(c->moveMode, 6);
    EXPECT_EQ(c->endRadius, 2.5f);
    EXPECT_EQ(c->point.x, target.x);
    EXPECT_FALSE(c->createTimer.started) << "the timer is not copied";

    // Only the route is supervised: a drive is kept even with a vehicle model due.
    travel.SetChild(new TestLeaf(-1, true, 710));
    // Long past the 3000 ms interval, so with model 401 set a supervised route would be replaced;
    // the drive has to survive this.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 10000);
    EXPECT_EQ(Supervise(travel, ped), 710);
}

// ---- Go to an attractor ----

class GoToAttractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The ground gives a placed ped something to stand on at height 0.
        world.AddGround(0.0f);
        ped = world.AddPed();
    }
    void TearDown() override
    {
        // Tasks go before the effect entries are wiped, since attractor tasks refer to those
        // entries.
        ped->mind->taskManager.DeleteAll();
        ped->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, false);
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
    }
    // Every call rewrites the same entry and returns the same address. Repeated calls with one
    // kind therefore name one and the same attractor, while a call with another kind changes what
    // earlier pointers see.
    static const C2dEffect* Effect(int32_t kind)
    {
        CScriptEffectEntry& e = CScriptEffectTable::entries[0];
        e.inUse = 1;
        e.effect.type = 3;
        e.effect.data[testkit::kAttractorKindByte] = static_cast<uint8_t>(kind);
        return &e.effect;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(GoToAttractorTest, WalksThenSlidesShelterIsRunTo)
{
    const CVec3 spot(5.0f, 6.0f, 1.0f);
    // Kinds 1 and 0 keep the move mode they were given. Kind 4 is asked for 4 and gets 6, so the
    // shelter overrides the caller.
    const struct {
        int32_t kind;
        int32_t moveMode;
        int32_t expected;
    } cases[] = {{1, 4, 4}, {0, 6, 6}, {4, 4, 6}};
    for (const auto& c : cases) {
        std::unique_ptr<CAttractorPoint> point(NewAttractorPoint(c.kind, Effect(c.kind), nullptr, 4));
        CTaskComplexGoToAttractor go(point.get(), spot, 0, c.moveMode, 1.25f, 0.0f);
        std::unique_ptr<CTask> first(go.MakeFirstChild(ped));
        ASSERT_EQ(TypeOf(first.get()), 244);
        const auto* list = static_cast<const CTaskComplexTaskList*>(first.get());
        ASSERT_EQ(TypeOf(list->steps[0]), 903);
        ASSERT_EQ(TypeOf(list->steps[1]), 934);
        // A null step marks the end of the list, so there is nothing after the walk and the slide.
        EXPECT_EQ(list->steps[2], nullptr);
        const auto* walk = static_cast<const CTaskComplexReachPointAndWait*>(list->steps[0]);
        EXPECT_EQ(walk->moveMode, c.expected) << "kind " << c.kind;
        // The walk may stop half a unit off; the slide after it covers the rest and turns the ped
        // to the final heading.
        EXPECT_EQ(walk->radius, 0.5f);
        EXPECT_EQ(walk->slowDownDistance, 2.0f);
        EXPECT_EQ(walk->target.x, spot.x);
        const auto* slide = static_cast<const CTaskSimpleSlideIntoPlace*>(list->steps[1]);
        EXPECT_EQ(slide->heading, 1.25f);
        EXPECT_EQ(slide->slideFactor, 0.5f);
        EXPECT_FALSE(slide->PlaysNamedAnim());
        EXPECT_EQ(slide->point.y, spot.y);
    }
}

TEST_F(GoToAttractorTest, APlacedPedIsPutOnTheGroundAndHoldsAnInstant)
{
    std::unique_ptr<CAttractorPoint> point(NewAttractorPoint(1, Effect(1), nullptr, 4));
    ped->SetPosition(CVec3(-3.0f, 0.0f, 0.0f));
    // Has to be set before the first child is made, because that call looks at the flag and moves
    // the ped at once instead of building the walk.
    ped->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, true);
    CTaskComplexGoToAttractor go(point.get(), CVec3(2.0f, 3.0f, 4.0f), 0, 4, 0.75f, 0.0f);
    std::unique_ptr<CTask> first(go.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(first.get()), 203);
    // A hold of 0 ms ends straight away, so the task goes on to the arrival step without a visible
    // pause.
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(first.get())->duration, 0);
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 3.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 1.0f) << "one unit above the ground under the point";
    EXPECT_EQ(ped->heading, 0.75f);
    // Both headings are set. With the wanted one left at its old value the ped would start turning
    // away from the attractor.
    EXPECT_EQ(ped->desiredHeading, 0.75f);
}

TEST_F(GoToAttractorTest, ArrivalHandsThePedToTheAttractor)
{
    // Two peds queued at one attractor: the front one gets the activity and keeps its placed flag, the one behind
    // waits in the queue and loses it.
    CPedEntity* second = world.AddPed();
    // The first ped is registered by making the first child of a use task; the second is
    // registered directly, and joins the same point because effect and owner are the same.
    CTaskComplexUseAttractor firstUse(Effect(3), nullptr);
    std::unique_ptr<CTask> firstChild(firstUse.MakeFirstChild(ped));
    CAttractorPoint* point = firstUse.attractor;
    ASSERT_TRUE(point);
    ASSERT_TRUE(CAttractorRegistry::Instance().Register(second, Effect(3), nullptr, 4));
    // Collects what the attractor already holds for the second ped, so that the task collected
    // after its arrival is the one the arrival produced.
    std::unique_ptr<CTask> secondsFirst(point->TakeTaskForPed(second));

    for (CPedEntity* p : {ped, second}) {
        p->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, true);
        CTaskComplexGoToAttractor go(point, CVec3(), 0, 4, 0.0f, 0.0f);
        // The null return ends the walk. The follow-up task is not returned here but left with the
        // attractor, from which it is collected below.
        EXPECT_EQ(go.MakeNextChild(p), nullptr) << "the walk ends";
    }
    std::unique_ptr<CTask> front(point->TakeTaskForPed(ped));
    EXPECT_EQ(TypeOf(front.get()), 235);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR)) << "the first user keeps the flag";
    std::unique_ptr<CTask> behind(point->TakeTaskForPed(second));
    ASSERT_EQ(TypeOf(behind.get()), 234);
    // Places count from 0 at the front, so the second ped is at 1.
    EXPECT_EQ(static_cast<const CTaskComplexWaitInAttractorQueue*>(behind.get())->queueIndex, 1);
    EXPECT_FALSE(second->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR));

    // A ped the attractor does not know is not handed anything.
    CPedEntity* stranger = world.AddPed();
    EXPECT_FALSE(CAttractorRegistry::Instance().PedArrived(stranger, point));
    EXPECT_FALSE(CAttractorRegistry::Instance().PedArrived(stranger, nullptr));
    EXPECT_EQ(point->TakeTaskForPed(stranger), nullptr);

    // No use task stands behind this registration, so it is taken back by hand.
    CAttractorRegistry::Instance().Deregister(second, point);

    // A walk whose attractor has gone hands the ped to no one and drops the placed flag.
    auto* gone = NewAttractorPoint(3, Effect(3), nullptr, 4);
    CTaskComplexGoToAttractor late(gone, CVec3(), 0, 4, 0.0f, 0.0f);
    delete gone;
    stranger->SetPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR, true);
    // The deleted point must have been cleared from the walk; the call then still finishes
    // properly and resets the flag even though nobody takes the ped.
    EXPECT_EQ(late.MakeNextChild(stranger), nullptr);
    EXPECT_FALSE(stranger->HasPedFlag(PED_FLAG2_PLACED_AT_ATTRACTOR));
}

// ---- Slide into place ----

class SlideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    // Frames until the slot empties; the game ms it took, or -1.
    int32_t RunMs(int32_t maxFrames)
    {
        // Time is read after the frame in which the slot emptied, so the result can exceed the
        // task's own limit by a few frames. The callers allow for three.
        const uint32_t start = TaskTestWorld::Time();
        for (int32_t i = 0; i < maxFrames; ++i) {
            world.Frame();
            if (!Slot())
                return static_cast<int32_t>(TaskTestWorld::Time() - start);
        }
        return -1;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(SlideTest, DrivesTheMotionInThePedsFrameAndEndsInPlaceAndFacing)
{
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    ped->heading = 0.0f;
    CTaskSimpleSlideIntoPlace slide(CVec3(1.0f, 2.0f, 0.0f), 0.4f, 0.5f);
    EXPECT_FALSE(slide.Perform(ped));
    const CPlacementMatrix& frame = ped->GetFullMatrix();
    // The gap of (1, 2) times the slide factor 0.5. The motion is stored along the ped's own axes,
    // so this world vector is projected on its right and forward directions.
    const CVec3 offset(0.5f, 1.0f, 0.0f);
    EXPECT_NEAR(ped->animVelocity[0], CVec3::Dot(offset, frame.right), 1e-5f);
    EXPECT_NEAR(ped->animVelocity[1], CVec3::Dot(offset, frame.forward), 1e-5f);
    EXPECT_EQ(ped->desiredHeading, 0.4f);
    EXPECT_FALSE(slide.slideFlags & CTaskSimpleSlideIntoPlace::SLIDE_FIRST_PERFORM);
    ASSERT_NE(TaskTestWorld::Anim(ped, 3), nullptr) << "the first step puts the ped into its idle";

    // In place (within 0.05 on the ground): no motion; finished once the heading is within 0.1.
    ped->SetPosition(CVec3(1.03f, 2.03f, 5.0f));
    // The point is missed by about 0.042 on the ground, inside 0.05, and the height of 5 does not
    // matter. The heading is still 0.15 short of 0.4, so the slide goes on turning without moving.
    ped->heading = 0.25f;
    EXPECT_FALSE(slide.Perform(ped));
    EXPECT_EQ(ped->animVelocity[0], 0.0f);
    EXPECT_EQ(ped->animVelocity[1], 0.0f);
    // Now 0.05 short, within the tolerance of 0.1.
    ped->heading = 0.35f;
    EXPECT_TRUE(slide.Perform(ped));

    EXPECT_TRUE(slide.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) << "without an anim every abort is agreed";
    std::unique_ptr<CTask> copy(slide.Duplicate());
    EXPECT_EQ(copy->GetTypeId(), 934);
    EXPECT_FALSE(static_cast<const CTaskSimpleSlideIntoPlace*>(copy.get())->PlaysNamedAnim());
}

TEST_F(SlideTest, APointOutOfReachEndsAfter2000MsOr500AfterTheAnim)
{
    const CVec3 far(30.0f, 0.0f, 0.0f);
    // The manager owns the task from here and removes it when it finishes, which is what empties
    // the slot.
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleSlideIntoPlace(far, 1.0f, 0.5f), 3);
    const int32_t plain = RunMs(400);
    EXPECT_GE(plain, 2000);
    EXPECT_LE(plain, 2000 + 3 * static_cast<int32_t>(TaskTestWorld::FrameMs()));

    // With an anim deleted at its end: 500 ms after the anim.
    auto* withAnim = new CTaskSimpleSlideIntoPlace(far, "handsCOWER", "ped", ANIM_ASSOC_DELETE_AT_END, 4.0f, 1.0f,
                                                   0.5f);
    ASSERT_TRUE(withAnim->PlaysNamedAnim());
    // The task may be deleted in any frame from now on, so the loop fetches it from the slot again
    // each time and does not use withAnim.
    ped->mind->taskManager.AssignPrimary(withAnim, 3);
    const uint32_t start = TaskTestWorld::Time();
    int32_t animEnded = -1;
    for (int32_t i = 0; i < 400 && Slot(); ++i) {
        world.Frame();
        // Records the first frame in which the anim is over while the slide still holds the slot;
        // later frames must not overwrite it.
        if (animEnded < 0 && Slot() && static_cast<CTaskSimpleSlideIntoPlace*>(Slot())->IsFinished())
            animEnded = static_cast<int32_t>(TaskTestWorld::Time() - start);
    }
    // The loop also stops after 400 frames, so the slot has to be seen empty before the elapsed
    // time means anything.
    ASSERT_EQ(Slot(), nullptr);
    const int32_t total = static_cast<int32_t>(TaskTestWorld::Time() - start);
    ASSERT_GT(animEnded, 900) << "the one-second clip ran first";
    EXPECT_GE(total - animEnded, 500);
    EXPECT_LE(total - animEnded, 500 + 3 * static_cast<int32_t>(TaskTestWorld::FrameMs()));

    // A fresh source for the copy, as the task that ran has been deleted by the manager.
    CTaskSimpleSlideIntoPlace copySource(far, "handsCOWER", "ped", ANIM_ASSOC_DELETE_AT_END, 4.0f, 1.0f, 0.5f);
    std::unique_ptr<CTask> copy(copySource.Duplicate());
    const auto* c = static_cast<const CTaskSimpleSlideIntoPlace*>(copy.get());
    EXPECT_TRUE(c->PlaysNamedAnim());
    EXPECT_STREQ(c->animName, "handsCOWER");
    EXPECT_EQ(c->animFlags, ANIM_ASSOC_DELETE_AT_END);
}

TEST_F(SlideTest, APlayersDefaultTaskIsStoppedAtOnce)
{
    CPedEntity* player = world.AddPed(0);
    // The abort counters are shared by all leaves, so they are cleared before each half of the
    // test.
    TaskLog::Reset();
    // Slot 4 holds the default task; the leaf merely counts the abort requests it receives.
    player->mind->taskManager.AssignPrimary(new TestLeaf(-1, true), 4);
    CTaskSimpleSlideIntoPlace slide(CVec3(10.0f, 0.0f, 0.0f), 0.0f, 0.5f);
    slide.Perform(player);
    EXPECT_EQ(TaskLog::aborts, 1);
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_IMMEDIATE);
    slide.Perform(player);
    EXPECT_EQ(TaskLog::aborts, 1) << "on the first step only";

    TaskLog::Reset();
    ped->mind->taskManager.AssignPrimary(new TestLeaf(-1, true), 4);
    CTaskSimpleSlideIntoPlace other(CVec3(10.0f, 0.0f, 0.0f), 0.0f, 0.5f);
    other.Perform(ped);
    EXPECT_EQ(TaskLog::aborts, 0) << "not for other peds";
    // This fixture has no TearDown, so the leaves are removed here while the world still exists.
    player->mind->taskManager.DeleteAll();
    ped->mind->taskManager.DeleteAll();
}

} // namespace
