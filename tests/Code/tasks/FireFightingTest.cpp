#include <gtest/gtest.h>

#include <memory>

#include "Code/gameplay/FireRegistry.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/tasks/TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kExtinguisherType = 42;

class FireFightingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ClearFires();
        ped = world.AddPed();
        other = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        ClearFires();
        ped->weapons[0].weaponType = 0;
    }
    static void ClearFires()
    {
        for (CFireInstance& f : CFireRegistry::fires)
            f = CFireInstance{};
    }
    static CFireInstance& Fire(int32_t index, const CVec3& at, uint8_t flags = 0x01)
    {
        CFireInstance& f = CFireRegistry::fires[index];
        f.position = at;
        f.fireFlags = flags;
        return f;
    }
    static const CTaskComplexReachPointAndWait& Reach(const CTask* task)
    {
        return *static_cast<const CTaskComplexReachPointAndWait*>(task);
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
};

// Which fire each task goes for: the fire fighter takes any burning fire within 20; the one on foot keeps to 10,
// passes over scripted fires and keeps doused ones.
TEST_F(FireFightingTest, EachTaskChoosesTheFiresItMayReach)
{
    struct Case {
        const char* what;
        float distance;
        uint8_t flags;
        bool onPed;
        bool fighterTakes;
        bool onFootTakes;
    };
    const Case cases[] = {
        {"near", 5.0f, 0x01, false, true, true},
        {"19.5 away", 19.5f, 0x01, false, true, false},
        {"20 away", 20.0f, 0x01, false, true, false},
        {"20.5 away", 20.5f, 0x01, false, false, false},
        {"9.9 away", 9.9f, 0x01, false, true, true},
        {"10 away", 10.0f, 0x01, false, true, false},
        {"out", 5.0f, 0x00, false, false, false},
        {"scripted", 5.0f, 0x03, false, true, false},
        {"doused", 5.0f, 0x09, false, true, true},
        {"on a ped", 5.0f, 0x01, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearFires();
        CFireInstance& fire = Fire(7, CVec3(c.distance * 0.6f, c.distance * 0.8f, 0.0f), c.flags);
        if (c.onPed)
            fire.entity = other;

        CTaskComplexExtinguishFires fighter;
        std::unique_ptr<CTask> first(fighter.MakeFirstChild(ped));
        EXPECT_EQ(TypeOf(first.get()), c.fighterTakes ? 903 : -1);
        EXPECT_EQ(fighter.targetFire, c.fighterTakes ? &fire : nullptr);
        if (first) {
            EXPECT_EQ(Reach(first.get()).moveMode, 6);
            EXPECT_FLOAT_EQ(Reach(first.get()).target.y, fire.position.y);
            EXPECT_FLOAT_EQ(Reach(first.get()).radius, 1.5f);
        }

        CTaskComplexExtinguishFireOnFoot onFoot(CVec3(0.0f, 0.0f, 0.0f));
        std::unique_ptr<CTask> go(onFoot.MakeFirstChild(ped));
        EXPECT_EQ(TypeOf(go.get()), c.onFootTakes ? 903 : -1);
        if (go) {
            EXPECT_FLOAT_EQ(onFoot.firePosition.x, fire.position.x);
            EXPECT_FLOAT_EQ(Reach(go.get()).radius, 2.0f);
        }
    }
}

// Beside the fire the ped sprays it with an extinguisher, or without one stands still for 2000 ms; either way the
// fire is out when that step ends, and the next fire follows.
TEST_F(FireFightingTest, TheFireGoesOutWhenTheStepBesideItEnds)
{
    for (const bool extinguisher : {true, false}) {
        SCOPED_TRACE(extinguisher);
        ClearFires();
        ped->weapons[0].weaponType = extinguisher ? kExtinguisherType : 0;
        CFireInstance& first = Fire(0, CVec3(3.0f, 0.0f, 0.0f));
        CFireInstance& second = Fire(1, CVec3(0.0f, 8.0f, 0.0f));

        CTaskComplexExtinguishFires task;
        task.SetChild(task.MakeFirstChild(ped));
        ASSERT_EQ(task.targetFire, &first);
        task.SetChild(task.MakeNextChild(ped));
        if (extinguisher) {
            ASSERT_EQ(TypeOf(task.child), 1020);
            const auto& aim = *static_cast<const CTaskSimpleAimAndFire*>(task.child);
            EXPECT_EQ(aim.targetEntity, nullptr);
            EXPECT_FLOAT_EQ(aim.targetPoint.x, 3.0f);
            EXPECT_EQ(aim.firePattern, 5);
        } else {
            ASSERT_EQ(TypeOf(task.child), 203);
            EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(task.child)->duration, 2000);
        }
        EXPECT_TRUE(first.fireFlags & 0x01);

        task.SetChild(task.MakeNextChild(ped));
        EXPECT_FALSE(first.fireFlags & 0x01);
        ASSERT_EQ(TypeOf(task.child), 903);
        EXPECT_EQ(task.targetFire, &second);

        // The last fire out, nothing is left within reach and the task ends.
        task.SetChild(task.MakeNextChild(ped));
        EXPECT_EQ(task.MakeNextChild(ped), nullptr);
        EXPECT_FALSE(second.fireFlags & 0x01);
    }
}

TEST_F(FireFightingTest, ANearerFireTakesThePedOffTheOneItSprays)
{
    ped->weapons[0].weaponType = kExtinguisherType;
    Fire(0, CVec3(6.0f, 0.0f, 0.0f));
    CTaskComplexExtinguishFires task;
    task.SetChild(task.MakeFirstChild(ped));
    task.SetChild(task.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(task.child), 1020);
    EXPECT_EQ(task.SuperviseChild(ped), task.child);

    CFireInstance& nearer = Fire(1, CVec3(0.0f, -2.0f, 0.0f));
    CTask* next = task.SuperviseChild(ped);
    ASSERT_EQ(TypeOf(next), 903);
    EXPECT_EQ(task.targetFire, &nearer);
    EXPECT_FLOAT_EQ(Reach(next).target.y, -2.0f);
    task.SetChild(next);
}

// While the ped runs, a fire put out by someone else hands it the next one; with none left within reach it stops.
TEST_F(FireFightingTest, TheRunFollowsTheNearestFireUntilNoneIsLeft)
{
    CFireInstance& first = Fire(0, CVec3(4.0f, 0.0f, 0.0f));
    CFireInstance& second = Fire(1, CVec3(0.0f, 12.0f, 0.0f));
    Fire(2, CVec3(0.0f, -25.0f, 0.0f));
    CTaskComplexExtinguishFires task;
    task.SetChild(task.MakeFirstChild(ped));
    CTask* run = task.child;
    ASSERT_EQ(TypeOf(run), 903);

    first.PutOut();
    EXPECT_EQ(task.SuperviseChild(ped), run);
    EXPECT_EQ(task.targetFire, &second);
    EXPECT_FLOAT_EQ(Reach(run).target.y, 12.0f);
    EXPECT_TRUE(Reach(run).flags & CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);

    second.PutOut();
    EXPECT_EQ(task.SuperviseChild(ped), nullptr);
}

} // namespace
