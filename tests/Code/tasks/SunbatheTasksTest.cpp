/*
 * Checks the sunbathing task, which takes a ped from lying down (428) through a looped pose (418)
 * to getting up (430). What comes first depends on the loaded animation blocks, a towel, the
 * caller's wish to lie down and whether the player is driving past. A random period limits the
 * pose; unsuitable weather or hours pause that period and make the ped get up. Time of day,
 * weather and the player record are globals that the task reads, so the fixture sets them before
 * and restores them after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/SunbatheTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/SightingsWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Provides a ped at noon in suitable weather, plus helpers to stage a passing player and to list
// the child tasks in the order they run.
class SunbatheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        beach = CAnimLibrary::GetBlockIndex("beach");
        sunbathe = CAnimLibrary::GetBlockIndex("sunbathe");
        ASSERT_GE(beach, 0);
        ASSERT_GE(sunbathe, 0);
        // Noon and weather 0 both suit sunbathing, so a posed ped stays down unless a test changes
        // one of them.
        CTimeOfDay::hours = 12;
        CWeatherSystem::oldWeatherType = 0;
        CPlayerRecord::currentPlayer = 0;
    }
    void TearDown() override
    {
        // The player record must let go of the ped, and the ped of the car, before the world is
        // destroyed.
        StopPlayerPassing();
        CTimeOfDay::hours = 0;
        CWeatherSystem::oldWeatherType = 0;
    }

    void SetLoaded(bool beachLoaded, bool sunbatheLoaded)
    {
        // Writing the flags directly lets a test act out a missing block without any loading or
        // unloading.
        CAnimLibrary::GetBlock(beach)->loaded = beachLoaded ? 1 : 0;
        CAnimLibrary::GetBlock(sunbathe)->loaded = sunbatheLoaded ? 1 : 0;
    }
    // The local player's ped sits in a car moving at the speed (per step).
    void StartPlayerPassing(float speed)
    {
        // The player's ped is made once and reused by later calls, while StopPlayerPassing deletes
        // the car, so a new one is made after it.
        if (!player)
            player = world.AddPed(0);
        if (!car)
            car = new CVehicleEntity;
        ASSERT_NE(car, nullptr);
        player->vehicle = car;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        car->moveSpeed = CVec3(speed, 0.0f, 0.0f);
        CPlayerRecord::Get(0).ped = player;
    }
    void StopPlayerPassing()
    {
        CPlayerRecord::Get(0).ped = nullptr;
        if (player) {
            player->vehicle = nullptr;
            player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        }
        // Deleting a null car does nothing, so TearDown can call this in tests that never staged a
        // player.
        delete car;
        car = nullptr;
    }

    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(3); }
    int32_t LeafType() const
    {
        // Walks down to the innermost child, because the slot holds the outer task, whose type
        // does not change between phases.
        const CTask* t = Slot();
        while (t && t->GetChild())
            t = t->GetChild();
        return t ? t->GetTypeId() : -1;
    }
    // The child types in the order they ran, until the task ends or the frames run out.
    std::vector<int32_t> Run(int32_t maxFrames)
    {
        std::vector<int32_t> leaves;
        for (int32_t i = 0; i < maxFrames && Slot(); ++i) {
            world.Frame();
            const int32_t leaf = LeafType();
            // A type is stored when it differs from the previous entry, so a phase lasting many
            // frames appears once.
            if (leaf != -1 && (leaves.empty() || leaves.back() != leaf))
                leaves.push_back(leaf);
        }
        return leaves;
    }

    TaskTestWorld world{{}, {47, 48}};
    CPedEntity* ped = nullptr;
    CPedEntity* player = nullptr;
    CVehicleEntity* car = nullptr;
    int32_t beach = -1;
    int32_t sunbathe = -1;
};

TEST_F(SunbatheTest, SunbathingWeatherAndHours)
{
    // Weather types missing from this set must be refused, which is why the loop runs through
    // every value from 0 to 22.
    const std::set<int> good{0, 1, 2, 3, 5, 6, 10, 11, 13, 14, 17, 18};
    for (int weather = 0; weather <= 22; ++weather) {
        CWeatherSystem::oldWeatherType = static_cast<int16_t>(weather);
        CTimeOfDay::hours = 12;
        EXPECT_EQ(CTaskComplexSunbathe::IsSunbathingWeather(), good.count(weather) == 1) << weather;
    }
    CWeatherSystem::oldWeatherType = 0;
    for (int hour = 0; hour < 24; ++hour) {
        CTimeOfDay::hours = static_cast<uint8_t>(hour);
        // Both ends are included: hour 17 still suits and 18 does not.
        EXPECT_EQ(CTaskComplexSunbathe::IsSunbathingWeather(), hour >= 10 && hour <= 17) << hour;
    }
}

// A passing player has the first say: the ped is posed at once, or gets no child without the beach
// block. Otherwise a wish to lie down gives 428 if both blocks are loaded and there is no towel,
// and a ped that need not lie down is posed directly. In the remaining rows the task starts with
// 202.
TEST_F(SunbatheTest, FirstChildByPassingPlayerBlocksAndTowel)
{
    std::unique_ptr<CObjectEntity> towelObject(new CObjectEntity);
    CObjectEntity& towel = *towelObject;
    struct Case {
        bool passing;
        bool beachLoaded;
        bool sunbatheLoaded;
        int32_t lieDown;
        bool onTowel;
        int32_t first;   // -1: none
        bool posed;
    } cases[] = {
        // Raced past: straight into the pose, or nothing without the beach block.
        {true, true, false, 1, false, 418, true},
        {true, false, true, 1, false, -1, false},
        // A slow car is no passing.
        {false, true, true, 1, false, 428, false},
        {false, true, false, 1, false, 202, false},
        {false, true, true, 1, true, 202, false},
        {false, true, true, 0, false, 418, true},
        {false, false, true, 0, false, 202, false},
    };
    for (const Case& c : cases) {
        if (c.passing)
            StartPlayerPassing(0.25f);
        else
            StartPlayerPassing(0.15f);
        SetLoaded(c.beachLoaded, c.sunbatheLoaded);
        CTaskComplexSunbathe task(c.onTowel ? &towel : nullptr, c.lieDown);
        CTask* first = task.MakeFirstChild(ped);
        // The row's position in the array, found by pointer difference, names the failing case.
        const std::string what = std::to_string(&c - cases);
        EXPECT_EQ(first ? first->GetTypeId() : -1, c.first) << what;
        EXPECT_EQ(task.posed, c.posed) << what;
        EXPECT_EQ(task.pose, 1) << "an ordinary male lies on his back";
        if (c.posed) {
            // Taking up a pose starts the period, drawn between 20 and just under 100 seconds.
            EXPECT_TRUE(task.timer.started);
            EXPECT_GE(task.timer.interval, 20000) << what;
            EXPECT_LT(task.timer.interval, 100000) << what;
        }
        delete first;
        StopPlayerPassing();
    }
}

// The pose depends on who lies down: ped type 5 draws from 2, 3 and 4, the ped with the beach
// stats from 0 and 1, and the ordinary male gets 1. The pose then decides how long one loop lasts.
TEST_F(SunbatheTest, PoseByPedTypeAndStatsAndTheLoopLengthOfEachPose)
{
    CPedStats beachStats{};
    beachStats.index = 38;
    CPedEntity* woman = world.AddPed(5);
    CPedEntity* local = world.AddPed(4);
    local->pedStats = &beachStats;
    std::set<int32_t> womanPoses, localPoses;
    // The pose is drawn anew for each task, so many rounds are run to let all the possible ones
    // turn up in the sets.
    for (int32_t i = 0; i < 60; ++i) {
        for (CPedEntity* p : {woman, local, ped}) {
            CTaskComplexSunbathe task(nullptr, 0);
            CTask* first = task.MakeFirstChild(p);
            ASSERT_NE(first, nullptr);
            ASSERT_EQ(first->GetTypeId(), 418);
            const int32_t left = task.timer.interval;
            const auto* loop = static_cast<const CTaskSimplePlayAnimTimed*>(first);
            EXPECT_EQ(loop->animGroup, 47);
            // The loop animations follow one another in pose order, so pose 0 plays 239 and pose 4
            // plays 243.
            EXPECT_EQ(loop->animId, 239 + task.pose);
            if (task.pose == 0 || task.pose == 2) {
                // Those with idles shift about every 3 to 12 seconds.
                EXPECT_GE(loop->duration, 3000);
                EXPECT_LT(loop->duration, 12000);
            } else {
                // The extra second makes the period run out before the loop does.
                EXPECT_EQ(loop->duration, left + 1000) << "no idles: the loop lasts the whole period and a second";
            }
            if (p == woman) {
                womanPoses.insert(task.pose);
            } else if (p == local) {
                localPoses.insert(task.pose);
            } else {
                EXPECT_EQ(task.pose, 1);
            }
            delete first;
        }
    }
    // The stats live on this test's stack and the ped outlives them, so the pointer is cleared.
    local->pedStats = nullptr;
    EXPECT_EQ(womanPoses, (std::set<int32_t>{2, 3, 4}));
    EXPECT_EQ(localPoses, (std::set<int32_t>{0, 1}));
}

// Runs the three phases in order under the task manager, then checks that the task gives back its
// block references.
TEST_F(SunbatheTest, LiesDownPosesAndGetsUpWithThePoseAnims)
{
    TaskTestWorld::SetTimeStep(10.0f);   // 200 ms frames: the period lasts up to 100 s
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(nullptr, 1), 3);
    world.Frame();
    EXPECT_NE(TaskTestWorld::Anim(ped, 245), nullptr) << "\"Lay_Bac_in\"";
    const auto* running = static_cast<const CTaskComplexSunbathe*>(Slot());
    EXPECT_EQ(running->beachBlockHeld, 1);
    EXPECT_EQ(running->sunbatheBlockHeld, 1);
    bool lying = false;
    const auto leaves = [&] {
        // The first frame has already run, so the list starts with the child active now; the
        // lie-down phase would otherwise depend on the next frame still showing it.
        std::vector<int32_t> seen{LeafType()};
        for (int32_t i = 0; i < 1000 && Slot(); ++i) {
            world.Frame();
            const int32_t leaf = LeafType();
            if (leaf == 418)
                lying = ped->HasPedFlag(PED_FLAG2_LYING) && ped->HasPedFlag(PED_FLAG_ALIGN_TO_GROUND);
            if (leaf != -1 && seen.back() != leaf)
                seen.push_back(leaf);
        }
        return seen;
    }();
    EXPECT_EQ(leaves, (std::vector<int32_t>{428, 418, 430}));
    EXPECT_TRUE(lying) << "posed peds lie aligned to the ground";
    EXPECT_EQ(Slot(), nullptr);

    // The task's references go with it; the anims keep their own while they live.
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(nullptr, 0), 3);
    world.Frame();
    // The counts are taken while the task is alive. Removing it must lower each by exactly one,
    // because references held by animations still playing stay.
    const int32_t beachRefs = CAnimLibrary::GetBlockRefCount(beach);
    const int32_t sunbatheRefs = CAnimLibrary::GetBlockRefCount(sunbathe);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(beach), beachRefs - 1);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(sunbathe), sunbatheRefs - 1);
}

// Weather and hour are tried separately, so each of them alone must be enough to end the pose.
TEST_F(SunbatheTest, AnUnsuitableHourOrWeatherGetsAPosedPedUp)
{
    for (const bool byWeather : {true, false}) {
        ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(nullptr, 0), 3);
        world.Frames(10);
        ASSERT_EQ(LeafType(), 418);
        auto* task = static_cast<CTaskComplexSunbathe*>(Slot());
        if (byWeather)
            CWeatherSystem::oldWeatherType = 8;
        else
            CTimeOfDay::hours = 18;
        world.Frame();
        EXPECT_TRUE(task->timer.restartPending) << "the period is paused";
        // The loop must not return: the list holds the getting-up animation alone, and the slot is
        // then empty.
        EXPECT_EQ(Run(200), (std::vector<int32_t>{430})) << byWeather;
        EXPECT_EQ(Slot(), nullptr);
        // Both globals go back to suitable values, or the second round would never reach its pose.
        CWeatherSystem::oldWeatherType = 0;
        CTimeOfDay::hours = 12;
        world.Frames(20);
    }
}

// Pausing must freeze the remaining time itself. A period that kept counting would lose 10000 ms
// over the ten supervisions below.
TEST_F(SunbatheTest, ThePausedPeriodKeepsItsTimeLeft)
{
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(nullptr, 0), 3);
    world.Frames(5);
    auto* task = static_cast<CTaskComplexSunbathe*>(Slot());
    // Hold the loop so that the task stays in bad weather.
    CWeatherSystem::oldWeatherType = 8;
    task->SuperviseChild(ped);
    // Read after the first supervision in bad weather, since that call is what pauses the timer.
    const int32_t left = task->timer.interval;
    for (int32_t i = 0; i < 10; ++i) {
        TaskTestWorld::SetTime(TaskTestWorld::Time() + 1000);
        task->SuperviseChild(ped);
    }
    EXPECT_EQ(task->timer.interval, left) << "ten seconds of rain do not count";
}

// Contact events are turned down at every urgency, even the immediate one, so a ped that is
// touched or bumped stays on the ground. Other events are put to the running loop, and the task
// follows its answer.
TEST_F(SunbatheTest, ContactEventsNeverEndIt)
{
    ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(nullptr, 0), 3);
    world.Frames(5);
    ASSERT_EQ(LeafType(), 418);
    CTask* task = Slot();
    const CEventPedContact contact(0, nullptr, {}, {}, 0, 0, 0.0f);
    const CEventKind3 touched(0, nullptr, {}, {}, 0, 0, 0.0f);
    for (const AbortUrgency urgency : {ABORT_URGENCY_ASK, ABORT_URGENCY_URGENT, ABORT_URGENCY_IMMEDIATE}) {
        EXPECT_FALSE(task->RequestAbort(ped, urgency, &contact)) << urgency;
        EXPECT_FALSE(task->RequestAbort(ped, urgency, &touched)) << urgency;
    }
    // The refused requests must leave no trace, or the next supervision would end the task after
    // all.
    EXPECT_EQ(static_cast<CTaskComplexSunbathe*>(task)->aborting, 0);
    const CEventKind4 other(0, nullptr, {}, {}, 0, 0, 0.0f);
    EXPECT_TRUE(task->RequestAbort(ped, ABORT_URGENCY_ASK, &other)) << "the loop agrees, so the task does";
    EXPECT_EQ(static_cast<CTaskComplexSunbathe*>(task)->aborting, 1);
    world.Frame();
    EXPECT_EQ(Slot(), nullptr) << "ends at the next supervision";
}

// The task marks the towel as held when it is built and as temporary when it is destroyed, and a
// duplicate shares the same towel.
TEST_F(SunbatheTest, TheTowelIsInUseWhileTheTaskLives)
{
    std::unique_ptr<CObjectEntity> towelObject(new CObjectEntity);
    CObjectEntity& towel = *towelObject;
    towel.ownerKind = OBJECT_OWNER_GAME;
    {
        // The inner scope destroys the task before the checks that follow it.
        CTaskComplexSunbathe task(&towel, 1);
        EXPECT_EQ(towel.ownerKind, OBJECT_OWNER_HELD) << "kept while used";
        CTask* copy = task.Duplicate();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(static_cast<CTaskComplexSunbathe*>(copy)->towel, &towel);
        EXPECT_EQ(static_cast<CTaskComplexSunbathe*>(copy)->lieDownFirst, 1);
        delete copy;
        // The mark is not counted per user: the end of the copy sets it although the first task
        // still refers to the towel.
        EXPECT_EQ(towel.ownerKind, OBJECT_OWNER_TEMPORARY);
    }
    EXPECT_EQ(towel.ownerKind, OBJECT_OWNER_TEMPORARY);
    // No task may stay registered with the towel, since the object is destroyed at the end of the
    // test.
    EXPECT_EQ(towel.CountTrackedPointers(), 0);
    towel.ownerKind = OBJECT_OWNER_GAME;   // it was never counted as a temporary object
}

// The watch covers both the first and the next child, so a count of one means that the two steps
// together offer her once.
TEST_F(SunbatheTest, WomenAreOfferedToThePlayersSightings)
{
    CPedEntity* woman = world.AddPed(5);
    testkit::SightingsWatch sightings;
    CTaskComplexSunbathe task(nullptr, 1);
    task.SetChild(task.MakeFirstChild(woman));
    ASSERT_NE(task.child, nullptr);
    task.SetChild(task.MakeNextChild(woman));
    EXPECT_EQ(sightings.Listed(), 1);
    EXPECT_EQ(sightings.Count(2, woman), 1);
}

} // namespace
