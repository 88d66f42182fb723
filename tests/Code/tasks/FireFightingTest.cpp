#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterCannons.h"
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
        SitIn(nullptr);
    }
    // Seats the ped in the truck, or takes it out with null.
    void SitIn(CVehicleEntity* vehicle)
    {
        ped->vehicle = vehicle;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, vehicle != nullptr);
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
    std::unique_ptr<CVehicleEntity> truck{new CVehicleEntity};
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

// Where a fire truck's crew goes: the driver to the nearest burning fire that is neither scripted nor being doused,
// else cruising; the passenger rides; a crew member out of the vehicle has nothing to do.
TEST_F(FireFightingTest, TheTruckDriverHeadsForTheFireItMayTake)
{
    struct Case {
        const char* what;
        uint8_t flags;
        bool driver;
        bool seated;
        int32_t child;
    };
    const Case cases[] = {
        {"burning", 0x01, true, true, 710},   {"scripted", 0x03, true, true, 711}, {"doused", 0x09, true, true, 711},
        {"out", 0x00, true, true, 711},       {"passenger", 0x01, false, true, 709},
        {"on foot", 0x01, true, false, -1},
    };
    truck->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearFires();
        // A farther fire than the crew's reach on foot: the truck drives to any distance.
        CFireInstance& fire = Fire(3, CVec3(0.0f, 300.0f, 1.0f), c.flags);
        SitIn(c.seated ? truck.get() : nullptr);
        CTaskComplexFireTruckCrew crew(truck.get(), other, c.driver);
        std::unique_ptr<CTask> first(crew.MakeFirstChild(ped));
        ASSERT_EQ(TypeOf(first.get()), c.child);
        if (c.child == 710) {
            const auto& drive = *static_cast<const CTaskComplexDriveToPosition*>(first.get());
            EXPECT_EQ(crew.targetFire, &fire);
            EXPECT_EQ(drive.vehicle, truck.get());
            EXPECT_FLOAT_EQ(drive.targetPoint.y, 300.0f);
            EXPECT_EQ(drive.destinationKind, 2);
            EXPECT_FLOAT_EQ(drive.speed, 30.0f);
            EXPECT_FLOAT_EQ(drive.arrivalRadius, 25.0f);
        } else if (c.child == 711) {
            const auto& drive = *static_cast<const CTaskComplexDrive711*>(first.get());
            EXPECT_EQ(crew.targetFire, nullptr);
            EXPECT_EQ(drive.driveStyle, 0);
            EXPECT_FLOAT_EQ(drive.speed, 10.0f);
        }
    }
}

// The driver's round: cruise, a fire appears, drive there, switch fires when the target is being doused, cruise on
// when none is left; at the fire the water cannon, then the round again. Out of the truck the task ends.
TEST_F(FireFightingTest, TheTruckCrewRoundEndsWhenThePedLeavesTheTruck)
{
    SitIn(truck.get());
    CTaskComplexFireTruckCrew crew(truck.get(), other, true);
    crew.SetChild(crew.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(crew.child), 711);
    EXPECT_EQ(crew.SuperviseChild(ped), crew.child);

    CFireInstance& first = Fire(0, CVec3(40.0f, 0.0f, 0.0f));
    CFireInstance& second = Fire(1, CVec3(0.0f, 90.0f, 0.0f));
    crew.SetChild(crew.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(crew.child), 710);
    EXPECT_EQ(crew.targetFire, &first);
    EXPECT_EQ(crew.SuperviseChild(ped), crew.child) << "a target still burning keeps the drive as it is";

    first.fireFlags |= 0x08;
    EXPECT_EQ(crew.SuperviseChild(ped), crew.child);
    EXPECT_EQ(crew.targetFire, &second);
    EXPECT_FLOAT_EQ(static_cast<const CTaskComplexDriveToPosition*>(crew.child)->targetPoint.y, 90.0f);

    std::unique_ptr<CTask> cannon(crew.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(cannon.get()), 109);
    EXPECT_EQ(static_cast<const CTaskComplexUseWaterCannon*>(cannon.get())->fire, &second);

    second.fireFlags |= 0x08;
    crew.SetChild(crew.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(crew.child), 711) << "no fire left to drive to";

    crew.SetChild(cannon.release());
    std::unique_ptr<CTask> again(crew.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(again.get()), 711);

    SitIn(nullptr);
    EXPECT_EQ(crew.SuperviseChild(ped), nullptr);
    EXPECT_EQ(crew.MakeNextChild(ped), nullptr);
}

// The cannon aims only while the truck stands and the fire burns; otherwise the crew sits on in a timed car step.
TEST_F(FireFightingTest, TheWaterCannonAimsOnlyAtABurningFireFromAStandingTruck)
{
    struct Case {
        const char* what;
        uint8_t status;
        uint8_t flags;
        bool aims;
    };
    const Case cases[] = {
        {"standing, burning", 3, 0x01, true},
        {"driven", 2, 0x01, false},
        {"standing, out", 3, 0x10, false},
    };
    SitIn(truck.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFireInstance& fire = Fire(5, CVec3(10.0f, 0.0f, 0.0f), c.flags);
        truck->SetStatus(c.status);
        CTaskComplexUseWaterCannon use(&fire);
        use.SetChild(use.MakeFirstChild(ped));
        ASSERT_EQ(TypeOf(use.child), 709);
        CWaterCannons::Init();
        truck->cannonHeading = 0.0f;
        CTask* next = use.SuperviseChild(ped);
        // The fire lies to the truck's right (heading -pi/2): the cannon turns toward it by 0.01 a step.
        EXPECT_EQ(CWaterCannons::jets[0].owner, c.aims ? truck.get() : nullptr);
        if (c.aims) {
            EXPECT_EQ(next, use.child);
            EXPECT_NEAR(truck->cannonHeading, -0.01f * CFrameClock::timeStep, 1e-6f);
            CWaterCannons::Init();
            continue;
        }
        ASSERT_EQ(TypeOf(next), 719);
        const auto& sit = *static_cast<const CTaskSimpleCar719*>(next);
        EXPECT_EQ(sit.vehicle, truck.get());
        EXPECT_EQ(sit.duration, 0);
        use.SetChild(next);
        EXPECT_EQ(use.SuperviseChild(ped), next) << "the car step is left to run out";
        EXPECT_EQ(use.MakeNextChild(ped), nullptr);
    }
}

} // namespace
