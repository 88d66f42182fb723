/*
 * Checks how a ped slides down a rope and when it comes off. Most tests hang the ped with Hanging
 * and then call SuperviseChild, MakeNextChild or RequestAbort themselves, one call standing for
 * one frame; another hands the task to the ped's task manager and runs whole frames.
 * SuperviseChild moves the ped by adding to the task's descent, and LetGo is the shared test of
 * whether the ped has been released. The rope manager is global, so ropes are removed between
 * tests and between the cases of a loop.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/tasks/TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;

// Lives on the stack for the length of one RequestAbort call. Copy returns null, so it does not
// suit code that keeps events.
class AbseilTestEvent : public CEvent {
public:
    explicit AbseilTestEvent(int32_t type) : type(type) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return 0; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
};

// Given both to AttachRope and to the task, which finds its rope by this value; the two must
// match.
constexpr uintptr_t kAbseilRope = 0x5100;

class AbseilTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        world.AddGround(0.0f);
        CRopeManager::RemoveAll();
        ped = world.AddPed();
        ped->health = 100.0f;
        // With a step of 1 one call lowers the ped by 0.003, so expected heights can be read
        // straight from the rate.
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        ped->mind->taskManager.DeleteAll();
        CRopeManager::RemoveAll();
    }
    // A rope of 20 hanging from the top, and a task hanging on it at the top.
    std::unique_ptr<CTaskComplexAbseil> Hanging(const CVec3& top, CVehicleEntity* heli = nullptr)
    {
        CRopeManager::AttachRope(kAbseilRope, 8, false, 0, false, nullptr, 20000, top.x, top.y, top.z);
        ped->SetPosition(top);
        // Collision off and on-ground set is the reverse of what LetGo looks for, so LetGo stays
        // false until the task changes both. Setting them on each call also undoes the release
        // left by an earlier case.
        ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        // Without a helicopter the shorter constructor is used, so the task is not made to watch
        // one that was never there.
        std::unique_ptr<CTaskComplexAbseil> task(heli ? new CTaskComplexAbseil(kAbseilRope, heli)
                                                      : new CTaskComplexAbseil(kAbseilRope));
        // Puts the ped straight into the hanging stage, skipping the anim. The wait is far longer
        // than any test here, so it does not end by itself.
        task->SetChild(new CTaskSimpleTimedWait(100000));
        return task;
    }
    bool LetGo() const
    {
        // A sliding ped has a vertical speed of -0.03, so the zero also shows that the slide was
        // stopped.
        return (ped->m_flags & ENTITY_FLAG_USES_COLLISION) && !ped->HasPedFlag(PED_FLAG_ON_GROUND) &&
               ped->moveSpeed.z == 0.0f;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

// The ground snaps to 1 above it: the ped lets go once that lies above its feet minus 2.
TEST_F(AbseilTaskTest, LetsGoOnlyWhenTheGroundIsNear)
{
    struct Case {
        float height;
        bool letsGo;
    };
    // With the ground taken as 1 the limit is a height of 3: 2.9 - 2 = 0.9 lies below 1 and lets
    // go, 3.5 - 2 = 1.5 does not.
    for (const Case c : {Case{2.5f, true}, Case{2.9f, true}, Case{3.5f, false}, Case{12.0f, false}}) {
        SCOPED_TRACE(c.height);
        auto task = Hanging(CVec3(3.0f, 4.0f, c.height));
        CTask* next = task->SuperviseChild(ped);
        if (c.letsGo) {
            EXPECT_EQ(TypeOf(next), 200);
            EXPECT_FLOAT_EQ(task->descent, 0.0f);
            // Does by hand what a task manager would: the new child is installed, and the null
            // from MakeNextChild then ends the task.
            task->SetChild(next);
            EXPECT_EQ(task->MakeNextChild(ped), nullptr);
            EXPECT_TRUE(LetGo());
        } else {
            // Getting the same child back means carry on; no new task was made, so there is
            // nothing to install or free.
            EXPECT_EQ(next, task->child);
            EXPECT_GT(task->descent, 0.0f);
            EXPECT_LT(ped->GetPosition().z, c.height);
            EXPECT_FALSE(LetGo());
        }
        CRopeManager::RemoveAll();
    }
}

TEST_F(AbseilTaskTest, SlidesDownTheRopeAtItsRateTurningSlowly)
{
    TaskTestWorld::SetTimeStep(1.667f);
    auto task = Hanging(CVec3(3.0f, 4.0f, 20.0f));
    ped->heading = 1.0f;
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_EQ(task->SuperviseChild(ped), task->child);
    // 30 calls of 0.003 * 1.667 add up to 0.15.
    EXPECT_NEAR(task->descent, 0.15f, 1e-3f);
    EXPECT_NEAR(ped->GetPosition().z, 20.0f - 0.15f, 1e-3f);
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 3.0f);
    // One turning step and not thirty: the desired heading is worked out from the current heading,
    // and no world frame runs here to turn the ped.
    EXPECT_NEAR(ped->desiredHeading, 1.0f - 0.05f * 1.667f, 1e-5f);
    // The speed is a fixed value that does not grow with the time step, and it is not the distance
    // moved, which is 0.003 per unit of step.
    EXPECT_FLOAT_EQ(ped->moveSpeed.z, -0.03f);
}

TEST_F(AbseilTaskTest, ALostRopeOrHelicopterDropsThePedWhereItIs)
{
    enum Loss { kRopeGone, kHeliGone, kHeliCrashing, kHeliWrecked, kHeliFine };
    for (const Loss loss : {kRopeGone, kHeliGone, kHeliCrashing, kHeliWrecked, kHeliFine}) {
        SCOPED_TRACE(loss);
        auto* heli = new CVehicleEntity;
        heli->health = 1000.0f;
        auto task = Hanging(CVec3(0.0f, 0.0f, 15.0f), heli);
        switch (loss) {
        case kRopeGone: CRopeManager::RemoveAll(); break;
        // Nulling the pointer makes the delete at the end of the loop harmless. The task is not
        // told of the loss and has to notice it.
        case kHeliGone: delete heli; heli = nullptr; break;
        case kHeliCrashing: heli->driveState.driveMission = 58; break;
        case kHeliWrecked: heli->health = 0.0f; break;
        case kHeliFine: break;
        }
        CTask* next = task->SuperviseChild(ped);
        if (loss == kHeliFine) {
            EXPECT_EQ(next, task->child);
            EXPECT_LT(ped->GetPosition().z, 15.0f);
            EXPECT_FALSE(LetGo());
        } else if (loss == kRopeGone) {
            // A lost rope takes the same way out as landing, through a child of type 200, and the
            // ped is released by the time MakeNextChild returns null.
            EXPECT_EQ(TypeOf(next), 200);
            task->SetChild(next);
            EXPECT_EQ(task->MakeNextChild(ped), nullptr);
            EXPECT_TRUE(LetGo());
        } else {
            // A lost helicopter ends the task at once, so the ped must already be released when
            // SuperviseChild returns.
            EXPECT_EQ(next, nullptr);
            EXPECT_TRUE(LetGo());
        }
        // One call at a step of 1 slides 0.003; a dropped ped keeps its height of 15.
        EXPECT_FLOAT_EQ(ped->GetPosition().z, loss == kHeliFine ? 15.0f - 0.003f : 15.0f);
        // The task goes before the helicopter it was built with.
        task.reset();
        delete heli;
        CRopeManager::RemoveAll();
    }
}

// Below urgency 2 only the listed events or a health under 20 take the ped off; a request without an event is
// answered as one of no listed type.
TEST_F(AbseilTaskTest, AbortOnlyForTheListedEventsOrLowHealth)
{
    struct Case {
        AbortUrgency urgency;
        int32_t eventType;   // -1: no event
        float health;
        bool stops;
    };
    // The health limit is exclusive: event type 9 is refused at 20.0 and accepted at 19.9. Types
    // 10 and 73 are enough at full health, 9 and 31 are not, and an immediate request needs
    // neither event nor low health.
    const Case cases[] = {
        {ABORT_URGENCY_IMMEDIATE, -1, 100.0f, true}, {ABORT_URGENCY_URGENT, -1, 100.0f, false},
        {ABORT_URGENCY_URGENT, -1, 19.5f, true},     {ABORT_URGENCY_ASK, 9, 100.0f, false},
        {ABORT_URGENCY_URGENT, 9, 20.0f, false},     {ABORT_URGENCY_URGENT, 9, 19.9f, true},
        {ABORT_URGENCY_URGENT, 10, 100.0f, true},    {ABORT_URGENCY_ASK, 73, 100.0f, true},
        {ABORT_URGENCY_URGENT, 31, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.urgency << " " << c.eventType << " " << c.health);
        auto task = Hanging(CVec3(0.0f, 0.0f, 15.0f));
        ped->health = c.health;
        const AbseilTestEvent event(c.eventType);
        EXPECT_EQ(task->RequestAbort(ped, c.urgency, c.eventType < 0 ? nullptr : &event), c.stops);
        // A refusal must leave the ped hanging, and an accepted request must release it within the
        // same call.
        EXPECT_EQ(LetGo(), c.stops);
        CRopeManager::RemoveAll();
    }
}

// A child that refuses keeps the ped on the rope even when the task may go.
TEST_F(AbseilTaskTest, ARefusingChildKeepsThePedOnTheRope)
{
    auto task = Hanging(CVec3(0.0f, 0.0f, 15.0f));
    // Takes the place of the timed wait. Event type 10 is accepted with that wait as the child, so
    // the refusal here comes from the child alone.
    task->SetChild(new CTaskSimpleWaitForever);
    const AbseilTestEvent event(10);
    EXPECT_FALSE(task->RequestAbort(ped, ABORT_URGENCY_URGENT, &event));
    EXPECT_FALSE(LetGo());
}

// Run by the ped's task manager: the anim, then the hanging wait, sliding until the ground is near.
TEST_F(AbseilTaskTest, APedRunByItsManagerSlidesDownAndLetsGoAboveTheGround)
{
    TaskTestWorld::SetTimeStep(3.0f);
    CRopeManager::AttachRope(kAbseilRope, 8, false, 0, false, nullptr, 20000, 1.0f, 1.0f, 4.5f);
    ped->SetPosition(CVec3(1.0f, 1.0f, 4.5f));
    ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    ped->mind->taskManager.AssignPrimary(new CTaskComplexAbseil(kAbseilRope), 3);
    int32_t frames = 0;
    // The cap turns a task that does not end into a failed check below instead of an endless loop.
    while (ped->mind->taskManager.GetPrimary(3) && frames < 400) {
        world.Frame();
        ++frames;
    }
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
    // 1.5 of rope at 0.009 a frame.
    EXPECT_GT(frames, 150);
    // 1.5 / 0.009 is about 167 frames, and the rest of the range leaves room for the anim that
    // plays first.
    EXPECT_LT(frames, 200);
    EXPECT_NEAR(ped->GetPosition().z, 3.0f, 0.05f);
    EXPECT_TRUE(ped->m_flags & ENTITY_FLAG_USES_COLLISION);
}

TEST_F(AbseilTaskTest, TheAnimIsFollowedByTheLongHangingWait)
{
    ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    CTaskComplexAbseil task(kAbseilRope);
    // No rope is attached: choosing the children does not need one, unlike SuperviseChild, which
    // would see it as lost.
    task.SetChild(task.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(task.child), 423);
    task.SetChild(task.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(task.child), 202);
    EXPECT_EQ(static_cast<CTaskSimpleTimedWait*>(task.child)->duration, 100000);
    EXPECT_FALSE(LetGo());
    EXPECT_EQ(task.MakeNextChild(ped), nullptr);
    EXPECT_TRUE(LetGo());
}

} // namespace
