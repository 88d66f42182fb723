/*
 * Runs the lean-on-vehicle tasks against one parked car and one ped in a small task world. Some
 * tests put a task in the ped's primary slot and step frames, while others call MakeFirstChild,
 * MakeNextChild and SuperviseChild by hand, so that one decision can be checked without the rest
 * of the simulation. The steps come in a fixed order: walk (903), turn (902), hold while the anims
 * are missing (203), lean (1217). A reservation flag on the car is shared by all lean tasks, so
 * nearly every test also checks when it is set and cleared, and loops over cases must leave it
 * clear for the next pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/LeanOnVehicleTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr float kLeanPi = 3.14159265f;
constexpr int32_t kLeanSlot = 3;

// Gives -1 for a null task, so a step that was not created fails the type comparison instead of
// crashing the test.
int32_t LeanTypeOfTask(const CTask* task) { return task ? task->GetTypeId() : -1; }

class LeanOnVehicleTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // A car 2 wide and 5 long at the origin, facing +y: its right is +x and the lean points are (+-1.5, 0).
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
        car->GetFullMatrix().SetHeadingRotation(0.0f);
        car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 0.0f);
        car->m_turnMass = 3000.0f;
        ped = world.AddPed(8);
        // The ped starts on the car's right, 1.5 from the lean point at (1.5, 0). That is more
        // than a metre, so the first child is a walk and not an immediate end.
        PedAt(CVec3(3.0f, 0.0f, 0.0f), 0.0f);
    }
    void TearDown() override
    {
        // The tasks go first, while the car they point at still exists.
        ped->mind->taskManager.AbortAndDeleteAll();
        if (car && car->driver) {
            // The ped's link is cleared before the car's, because the driver is reached through
            // car->driver, which the next line empties.
            car->driver->SetVehicle(nullptr);
            CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
        }
        car.reset();
    }
    void PedAt(const CVec3& at, float heading)
    {
        // The heading, the desired heading and the matrix are set together; with an old desired
        // heading left over, the ped could turn away again on the next frame.
        ped->heading = ped->desiredHeading = heading;
        ped->GetFullMatrix().SetHeadingRotation(heading);
        ped->GetFullMatrix().position = at;
    }
    bool Reserved() const { return CTaskComplexLeanOnVehicle::IsReservedForLeaning(car.get()); }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(kLeanSlot); }
    // The lean anims on the ped's clump as a string of I, D and O.
    std::string LeanAnims() const
    {
        // The letters come in a fixed order, not in order of start: a lean-in still present when
        // the idle begins reads as "ID".
        std::string s;
        if (TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIn))
            s += 'I';
        if (TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIdle))
            s += 'D';
        if (TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanOut))
            s += 'O';
        return s;
    }
    // Frames until the condition holds; false when it never did within the limit.
    bool RunUntil(const std::function<bool()>& done, int32_t limit = 400)
    {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // test after the loop covers the last frame.
        for (int32_t i = 0; i < limit; ++i) {
            if (done())
                return true;
            world.Frame();
        }
        return done();
    }
    // Runs slot 3 until it is empty and notes the lean anims in the order they start.
    std::string RunLean(int32_t limit = 400)
    {
        std::string started;
        // Starts empty, so an anim that was already playing before the call is listed as started
        // on the first frame.
        std::string last;
        // Reaching the limit also ends the loop, and the result does not tell the two apart, so
        // callers check Slot() themselves.
        for (int32_t i = 0; i < limit && Slot(); ++i) {
            world.Frame();
            const std::string now = LeanAnims();
            // A letter counts as started when the previous frame lacked it. Frames reading I, ID,
            // D, DO, O give "I,D,O"; an anim that went away and came back would be listed twice.
            for (const char a : now)
                if (last.find(a) == std::string::npos)
                    started += started.empty() ? std::string(1, a) : std::string(",") + a;
            last = now;
        }
        return started;
    }

    TaskTestWorld world{{{303, 0.5f}, {304, 1.0f}, {305, 0.5f}}, {52}};
    std::unique_ptr<CVehicleEntity> car;
    CPedEntity* ped = nullptr;
};

TEST_F(LeanOnVehicleTest, TheLeaderWalksToTheCarsSideTurnsItsBackAndLeansUntilTheTimeIsUp)
{
    ped->mind->taskManager.AssignPrimary(new CTaskComplexLeanOnVehicle(car.get(), 1000), kLeanSlot);
    world.Frame();
    auto* walk = static_cast<CTaskComplexReachPointAndWait*>(ped->mind->taskManager.FindCurrentTaskOfType(903));
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(Reserved());
    EXPECT_EQ(walk->moveMode, 4);
    EXPECT_NEAR(walk->target.x, 1.5f, 1e-5f) << "half a metre outside the right side";
    EXPECT_NEAR(walk->target.y, 0.0f, 1e-5f);

    // The ped is put on the target directly, so the test does not depend on walking; the frames
    // that follow only let the step notice the arrival.
    PedAt(CVec3(1.5f, 0.0f, 0.0f), 0.0f);
    ASSERT_TRUE(RunUntil([&] { return ped->mind->taskManager.FindCurrentTaskOfType(902) != nullptr; }));
    const auto* turn = static_cast<const CTaskSimpleAchvHeading*>(ped->mind->taskManager.FindCurrentTaskOfType(902));
    // Heading 0 faces +y and positive angles turn left, so minus a quarter turn faces +x.
    EXPECT_NEAR(turn->heading, -kLeanPi / 2.0f, 1e-3f) << "facing +x, away from the car";
    PedAt(CVec3(1.5f, 0.0f, 0.0f), -kLeanPi / 2.0f);

    ASSERT_TRUE(RunUntil([&] { return ped->mind->taskManager.FindCurrentTaskOfType(1217) != nullptr; }));
    EXPECT_EQ(ped->ignoredEntity, car.get()) << "the ped stands against the body";
    EXPECT_EQ(RunLean(), "I,D,O");
    EXPECT_EQ(Slot(), nullptr) << "the lean task ends with the lean";
    EXPECT_FALSE(Reserved());
    EXPECT_EQ(ped->ignoredEntity, nullptr);
}

TEST_F(LeanOnVehicleTest, AStartWithinAMetreEndsAtOnceAndTheNextLeanOnTheCarClearsTheReservation)
{
    PedAt(CVec3(2.4f, 0.3f, 0.0f), 0.0f);   // 0.95 from (1.5, 0)
    // The three tasks all live until the end of the test, so each change of the reservation
    // between the checks comes from a MakeFirstChild call and not from a task being destroyed.
    CTaskComplexLeanOnVehicle first(car.get(), 1000);
    EXPECT_EQ(first.MakeFirstChild(ped), nullptr);
    EXPECT_TRUE(Reserved()) << "this path keeps the car reserved";

    PedAt(CVec3(3.0f, 0.0f, 0.0f), 0.0f);
    CTaskComplexLeanOnVehicle second(car.get(), 1000);
    // The refusal itself clears the flag, which is why the third task, created under the same
    // conditions, gets its walk.
    EXPECT_EQ(second.MakeFirstChild(ped), nullptr) << "a reserved car is not leant on";
    EXPECT_FALSE(Reserved());

    CTaskComplexLeanOnVehicle third(car.get(), 1000);
    // The child is not handed to the task with SetChild, so the test has to own it.
    std::unique_ptr<CTask> walk(third.MakeFirstChild(ped));
    EXPECT_EQ(LeanTypeOfTask(walk.get()), 903);
    EXPECT_TRUE(Reserved());
}

TEST_F(LeanOnVehicleTest, BeforeTheBlockIsInTheLeaderStandsWithItsBackToTheCar)
{
    for (const float x : {3.0f, -3.0f}) {
        SCOPED_TRACE(x);
        PedAt(CVec3(x, 0.0f, 0.0f), 0.0f);
        CTaskComplexLeanOnVehicle task(car.get(), 1000);
        task.SetChild(task.MakeFirstChild(ped));
        ASSERT_EQ(LeanTypeOfTask(task.child), 903);
        EXPECT_EQ(task.side, x > 0.0f ? 1 : 0);
        EXPECT_NEAR(task.leanPoint.x, x > 0.0f ? 1.5f : -1.5f, 1e-5f);

        // The next step depends on the child that is currently set, so each result is stored
        // before the following call.
        task.SetChild(task.MakeNextChild(ped));
        ASSERT_EQ(LeanTypeOfTask(task.child), 902);
        EXPECT_NEAR(static_cast<const CTaskSimpleAchvHeading*>(task.child)->heading,
                    x > 0.0f ? -kLeanPi / 2.0f : kLeanPi / 2.0f, 1e-3f);
        // Two passes show that the hold is repeated for as long as animsHeld is false, rather than
        // the lean starting after a single wait.
        for (int32_t i = 0; i < 2; ++i) {
            task.SetChild(task.MakeNextChild(ped));
            ASSERT_EQ(LeanTypeOfTask(task.child), 203) << "waiting for the anims";
            EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(task.child)->duration, 500);
        }
        HoldGangAnims(task.animsHeld);
        ASSERT_TRUE(task.animsHeld);
        task.SetChild(task.MakeNextChild(ped));
        ASSERT_EQ(LeanTypeOfTask(task.child), 1217);
        const auto* lean = static_cast<const CTaskSimpleLeanOnVehicle*>(task.child);
        EXPECT_EQ(lean->leanTime, 1000);
        EXPECT_EQ(lean->skipLeanIn, 0);
        EXPECT_TRUE(Reserved());
        // This also leaves the car free for the pass on the other side; a reservation left over
        // would make its MakeFirstChild return null.
        EXPECT_EQ(task.MakeNextChild(ped), nullptr) << "the lean has ended";
        EXPECT_FALSE(Reserved());
        task.SetChild(nullptr);
    }
}

TEST_F(LeanOnVehicleTest, ADriverAMovingCarASideChangeOrAStuckPedEndTheLeanOnceTheChildAgrees)
{
    const struct {
        const char* what;
        std::function<void(LeanOnVehicleTest&)> change;
        // Whether the situation calls for an end at all. Whether the task really ends also depends
        // on the child, which is worked out in the loop.
        bool ends;
    } cases[] = {
        {"nothing changes", [](LeanOnVehicleTest&) {}, false},
        {"the car gets a driver",
         [](LeanOnVehicleTest& t) {
             CPedEntity* d = t.world.AddPed(4);
             d->SetVehicle(t.car.get());
             CVehicleEntity::Track(t.car->driver, d);
         },
         true},
        {"the car rolls at 0.02", [](LeanOnVehicleTest& t) { t.car->moveSpeed = CVec3(0.0f, 0.02f, 0.0f); }, true},
        {"the car creeps at 0.005", [](LeanOnVehicleTest& t) { t.car->moveSpeed = CVec3(0.0f, 0.005f, 0.0f); }, false},
        {"the car turns under the ped", [](LeanOnVehicleTest& t) { t.car->turnSpeed = CVec3(0.0f, 0.0f, 0.01f); },
         true},
        {"the ped crosses the centre line", [](LeanOnVehicleTest& t) { t.PedAt(CVec3(-0.1f, -4.0f, 0.0f), 0.0f); },
         true},
        {"the ped walks along its side", [](LeanOnVehicleTest& t) { t.PedAt(CVec3(3.0f, -4.0f, 0.0f), 0.0f); },
         false},
        {"30 stuck frames", [](LeanOnVehicleTest& t) { t.ped->mind->stuckFrames = 30; }, false},
        {"31 stuck frames", [](LeanOnVehicleTest& t) { t.ped->mind->stuckFrames = 31; }, true},
    };
    // The side-change case places the ped at y = -4, behind the car's rear at -2.5, so it crosses
    // the centre line without standing inside the body.
    for (const auto& c : cases) {
        for (const bool leaning : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (leaning ? " while leaning" : " while walking"));
            PedAt(CVec3(3.0f, 0.0f, 0.0f), 0.0f);
            car->moveSpeed = car->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            ped->mind->stuckFrames = 0;
            CTaskComplexLeanOnVehicle task(car.get(), 1000);
            task.SetChild(task.MakeFirstChild(ped));
            ASSERT_TRUE(Reserved());
            // The walk agrees to stop; the lean only winds down when asked urgently.
            if (leaning)
                task.SetChild(new CTaskSimpleLeanOnVehicle(car.get(), 1000, 0));
            // Applied only after the first child exists, so the side and the reservation were
            // taken from the undisturbed state.
            c.change(*this);
            const bool stuck = ped->mind->stuckFrames > 30;
            const CTask* answer = task.SuperviseChild(ped);
            // A walking ped ends in every case marked so, a leaning one only when stuck. With the
            // car rolling at 0.02, the leaning task keeps its child and the reservation and just
            // has abortAsked set; with 31 stuck frames it stops at once.
            const bool ends = c.ends && (!leaning || stuck);
            EXPECT_EQ(answer == nullptr, ends);
            EXPECT_EQ(Reserved(), !ends);
            if (leaning && c.ends && !stuck) {
                EXPECT_TRUE(static_cast<const CTaskSimpleLeanOnVehicle*>(task.child)->abortAsked);
            }
            if (ends && leaning) {
                EXPECT_TRUE(static_cast<const CTaskSimpleLeanOnVehicle*>(task.child)->stop) << "stopped at once";
            }
            task.SetChild(nullptr);
            // A case that did not end leaves the car reserved, and the next MakeFirstChild would
            // then refuse it.
            CTaskComplexLeanOnVehicle::SetReservedForLeaning(car.get(), false);
            // A driver left in place would end the later cases by itself and hide what they are
            // meant to show.
            if (CPedEntity* d = car->driver) {
                d->SetVehicle(nullptr);
                CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
            }
        }
    }

    // A car that is deleted ends the task.
    std::unique_ptr<CVehicleEntity> other(new CVehicleEntity);
    other->SetModelIndexOnly(car->m_modelIndex);
    CTaskComplexLeanOnVehicle task(other.get(), 1000);
    task.SetChild(task.MakeFirstChild(ped));
    // Deleting the car empties the task's vehicle pointer without any call on the task, so the
    // calls below run with a null vehicle.
    other.reset();
    EXPECT_EQ(task.vehicle, nullptr);
    EXPECT_EQ(task.SuperviseChild(ped), nullptr);
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
}

TEST_F(LeanOnVehicleTest, AnAbortClearsTheReservationOnlyWhenTheLeanStops)
{
    const struct {
        AbortUrgency urgency;
        bool leaning;
        bool agreed;
    } cases[] = {
        {ABORT_URGENCY_ASK, false, true},     {ABORT_URGENCY_URGENT, false, true},
        {ABORT_URGENCY_ASK, true, false},     {ABORT_URGENCY_URGENT, true, false},
        {ABORT_URGENCY_IMMEDIATE, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "urgency " << c.urgency << (c.leaning ? " leaning" : " walking"));
        CTaskComplexLeanOnVehicle task(car.get(), 1000);
        task.SetChild(task.MakeFirstChild(ped));
        if (c.leaning)
            task.SetChild(new CTaskSimpleLeanOnVehicle(car.get(), 1000, 0));
        EXPECT_EQ(task.RequestAbort(ped, c.urgency, nullptr), c.agreed);
        // A refused abort keeps the car reserved, since the ped is still leaning on it.
        EXPECT_EQ(Reserved(), !c.agreed);
        task.SetChild(nullptr);
        CTaskComplexLeanOnVehicle::SetReservedForLeaning(car.get(), false);
    }
}

TEST_F(LeanOnVehicleTest, AnUrgentAbortWindsTheLeanDownFromWhereItIs)
{
    // During leanIN: it fades at -8.0 and the task ends with its end, without the idle or the lean-out.
    auto* lean = new CTaskSimpleLeanOnVehicle(car.get(), 1000, 0);
    ped->mind->taskManager.AssignPrimary(lean, kLeanSlot);
    world.Frame();
    ASSERT_EQ(LeanAnims(), "I");
    // Read before the request, so that one frame later the fade shows as a lower value while the
    // anim is still present.
    const float blendBefore = TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIn)->blendAmount;
    EXPECT_FALSE(lean->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    world.Frame();
    ASSERT_NE(TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIn), nullptr);
    EXPECT_LT(TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIn)->blendAmount, blendBefore) << "fading";
    // The "I" is the fading lean-in, seen on RunLean's first frame, and not a second start.
    EXPECT_EQ(RunLean(40), "I") << "no idle and no lean-out";
    EXPECT_EQ(Slot(), nullptr);
    EXPECT_EQ(ped->ignoredEntity, nullptr);

    // During leanIDLE: leanOUT at once, played at triple speed.
    lean = new CTaskSimpleLeanOnVehicle(car.get(), -1, 1);
    ped->mind->taskManager.AssignPrimary(lean, kLeanSlot);
    world.Frames(100);
    ASSERT_EQ(LeanAnims(), "D") << "a negative lean time idles until asked to stop";
    lean->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    world.Frame();
    ASSERT_NE(TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanOut), nullptr);
    world.Frame();
    EXPECT_EQ(TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanOut)->speed, 3.0f);
    // Counting starts two frames after the request, and the cap of 100 keeps a lean that never
    // ends from hanging the test.
    int32_t frames = 0;
    while (Slot() && frames < 100) {
        world.Frame();
        ++frames;
    }
    EXPECT_EQ(Slot(), nullptr);
    EXPECT_LT(frames, 12) << "half a second of leanOUT at triple speed";

    // An immediate abort lets go of everything at once.
    lean = new CTaskSimpleLeanOnVehicle(car.get(), -1, 1);
    ped->mind->taskManager.AssignPrimary(lean, kLeanSlot);
    world.Frames(3);
    // The anim is fetched before the abort because the task drops its own association during it.
    CAnimBlendAssociation* idle = TaskTestWorld::Anim(ped, CTaskSimpleLeanOnVehicle::kLeanIdle);
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(lean->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    // Checked before another frame runs, while the association can still be read; so steep a
    // negative delta removes the blend practically at once.
    EXPECT_EQ(idle->blendDelta, -1000.0f);
    EXPECT_EQ(lean->association, nullptr);
    EXPECT_EQ(ped->ignoredEntity, nullptr);
    // With the anim released, the next Perform has to report the task as finished rather than
    // start a new lean.
    EXPECT_TRUE(lean->Perform(ped));
}

} // namespace
