#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using AtSpeed = CTaskSimpleReachPointAtSpeed;

class SpeedGoToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        ped->heading = 0.0f;
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        TaskTestWorld::SetTimeStep(1.0f);
    }

    // The blend amount of the anim after the clump's next update; -1 when it is gone.
    float Amount(int32_t animId) const
    {
        const CAnimBlendAssociation* a = TaskTestWorld::Anim(ped, animId);
        return a ? a->blendAmount : -1.0f;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(SpeedGoToTest, SpeedForMoveMode)
{
    const std::pair<int32_t, float> cases[] = {{4, 1.0f}, {5, 0.0f}, {6, 2.0f}, {7, 3.0f}, {1, 0.0f}, {8, 0.0f}};
    for (const auto& [mode, speed] : cases)
        EXPECT_FLOAT_EQ(AtSpeed::SpeedForMoveMode(mode), speed) << mode;
}

TEST_F(SpeedGoToTest, MoveAnimsBlendBySpeed)
{
    struct Case {
        float speed;
        float walk, run, sprint;   // -1: not playing
        int32_t state;
    };
    // From a walk at 1.0 each time; -1 amounts are removed.
    const Case cases[] = {
        {0.5f, 1.0f, -1.0f, -1.0f, 4}, {1.0f, 1.0f, -1.0f, -1.0f, 4}, {1.25f, 0.75f, 0.25f, -1.0f, 6},
        {2.0f, 0.0f, 1.0f, -1.0f, 6},  {2.5f, -1.0f, 0.5f, 0.5f, 7},  {3.0f, -1.0f, 0.0f, 1.0f, 7},
    };
    for (const Case& c : cases) {
        AtSpeed start(1.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
        start.SetMoveAnimsBySpeed(ped);
        world.AdvanceAnims();
        AtSpeed step(c.speed, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
        step.SetMoveAnimsBySpeed(ped);
        EXPECT_EQ(ped->requestedMoveState, c.state) << c.speed;
        EXPECT_EQ(ped->currentMoveState, c.state) << c.speed;
        EXPECT_EQ(step.moveMode, c.state) << c.speed;
        world.AdvanceAnims();
        EXPECT_FLOAT_EQ(Amount(0), c.walk) << c.speed;
        EXPECT_FLOAT_EQ(Amount(1), c.run) << c.speed;
        EXPECT_FLOAT_EQ(Amount(2), c.sprint) << c.speed;
    }
}

TEST_F(SpeedGoToTest, StandingAndAboveTheTopSpeed)
{
    AtSpeed run(2.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    run.SetMoveAnimsBySpeed(ped);
    world.AdvanceAnims();

    AtSpeed fast(3.5f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    fast.SetMoveAnimsBySpeed(ped);
    EXPECT_EQ(ped->requestedMoveState, 6) << "above 3.0 nothing changes";
    EXPECT_EQ(fast.moveMode, 4);
    world.AdvanceAnims();
    EXPECT_FLOAT_EQ(Amount(1), 1.0f);

    AtSpeed stand(0.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    stand.SetMoveAnimsBySpeed(ped);
    EXPECT_EQ(ped->requestedMoveState, 1);
    EXPECT_NE(TaskTestWorld::Anim(ped, 3), nullptr) << "the idle blends in";
    world.AdvanceAnims();
    EXPECT_EQ(TaskTestWorld::Anim(ped, 0), nullptr);
    EXPECT_EQ(TaskTestWorld::Anim(ped, 1), nullptr);

    // Moving again drops the idle and restarts the walk.
    AtSpeed walk(1.0f, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
    walk.SetMoveAnimsBySpeed(ped);
    world.AdvanceAnims();
    EXPECT_EQ(TaskTestWorld::Anim(ped, 3), nullptr);
    EXPECT_FLOAT_EQ(Amount(0), 1.0f);
}

TEST_F(SpeedGoToTest, GoesToThePointAndStops)
{
    auto* step = new AtSpeed(1.5f, CVec3(-10.0f, 10.0f, 0.0f), 0.5f);
    ped->mind->taskManager.AssignPrimary(step, 3);
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), step);
    EXPECT_NEAR(ped->desiredHeading, std::atan2(10.0f, 10.0f), 1e-4f) << "turned toward the point";
    EXPECT_EQ(ped->requestedMoveState, 6);
    step->SetSpeed(0.5f);
    world.Frame();
    EXPECT_EQ(ped->requestedMoveState, 4);
    ped->SetPosition(CVec3(-9.7f, 10.0f, 0.0f));
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "within the radius the step ends";

    AtSpeed other(2.0f, CVec3(0.0f, 10.0f, 0.0f), 0.5f);
    EXPECT_TRUE(other.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
}

} // namespace
