/*
 * Exercises the attack on a vehicle, its melee and armed branches, and the drive-by shot fired
 * from a seat. Most tests place the ped or the target at a chosen distance or bearing, call one
 * decision method directly and check the type id or the fields it leaves behind. The drive-by
 * tests often fill in what Perform would otherwise provide, such as the weapon data, the time of
 * the next line test or the animation clip. Time, the camera mode and the save stream's sync flag
 * are global, so tests that need their old values put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "AttackTestSetup.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Attack = CTaskComplexAttackVehicle;
using Melee = CTaskComplexAttackVehicleMelee;
using Armed = CTaskComplexAttackVehicleArmed;
using DriveBy = CTaskSimpleShootFromVehicle;

constexpr int32_t kCarModel = 151;
// Larger than the box below, which reaches 2 units along its length, so a strike distance taken
// from the box would not pass for one taken from the sphere.
constexpr float kCarRadius = 2.5f;

class AttackVehicleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        SetUpTestGun(kGunType);
        shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), kCarRadius);
        shape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        // The model, the shape and the store slot are linked by plain addresses of fixture
        // members; TearDown cuts these links again.
        model.colShape = &shape;
        CModelDefStore::ms_models[kCarModel] = &model;
        car = new CVehicleEntity;
        car->m_modelIndex = kCarModel;
        car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        ped = world.AddPed();
        target = world.AddPed();
        GameRandomSeed(5);
    }
    void TearDown() override
    {
        // The tasks are deleted while the car and the peds they refer to still exist.
        ped->mind->taskManager.DeleteAll();
        if (ped->vehicle) {
            car->driver = nullptr;
            ped->SetVehicle(nullptr);
        }
        // The index is dropped before the car is deleted and before the store slot is emptied.
        car->m_modelIndex = -1;
        delete car;
        model.colShape = nullptr;
        CModelDefStore::ms_models[kCarModel] = nullptr;
        testkit::savestream::StartWriting();
    }
    void Arm(CPedEntity* p, int32_t slot, int32_t ammo)
    {
        p->weapons[slot].weaponType = kGunType;
        p->weapons[slot].ammoTotal = ammo;
        // The clip gets at most the 30 rounds that SetUpTestGun allows: with 100 rounds the clip
        // holds 30, with 20 it holds all 20. The slot is also taken in hand.
        p->weapons[slot].ammoInClip = ammo > 30 ? 30 : ammo;
        p->currentSlot = static_cast<uint8_t>(slot);
    }
    void Seat() { SeatDriver(ped, car); }
    // A point at the distance and bearing (degrees, counter-clockwise from the vehicle's heading +y).
    static CVec3 AtBearing(float degrees, float distance)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        // Positive bearings lie to the left: 90 degrees at distance 10 gives (-10, 0, 0), -90
        // gives (10, 0, 0) and 180 gives (0, -10, 0).
        return CVec3(-std::sin(a) * distance, std::cos(a) * distance, 0.0f);
    }

    // Declared first and so destroyed last, after the shape and the model.
    TaskTestWorld world{{}, {DriveBy::kGroupDriveBys}};
    CCollisionShape shape;
    CVehicleModelDef model;
    CVehicleEntity* car = nullptr;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
};

TEST_F(AttackVehicleTest, MeleeAttackerStrikesFromTheBoundingRadiusPlusAMargin)
{
    struct Case {
        const char* name;
        float distance;
        int32_t first;
    } cases[] = {
        {"beyond the strike distance it walks up", 2.9f, 907},
        {"within it it fights", 2.8f, 1019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ped->SetPosition(CVec3(0.0f, c.distance, 0.0f));
        // The strike distance is 2.5 + 0.35 = 2.85, so 2.9 is just outside it and 2.8 just inside.
        Melee melee(car);
        std::unique_ptr<CTask> first(melee.MakeFirstChild(ped));
        ASSERT_EQ(TypeOf(first.get()), c.first);
        EXPECT_FLOAT_EQ(melee.strikeDistance, kCarRadius + 0.35f);
        if (c.first == 1019) {
            // The fight is given the same distance as its reach; otherwise the ped could stop at a
            // place from which its blows fall short.
            EXPECT_FLOAT_EQ(static_cast<CTaskSimpleFightControl*>(first.get())->reach, kCarRadius + 0.35f);
        }
    }
    // During the fight: a step beyond strike distance + 0.6 walks up again, nearer the fight follows the ped.
    Melee melee(car);
    ped->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    melee.SetChild(melee.MakeFirstChild(ped));
    // The limit during the fight is 2.85 + 0.6 = 3.45, so 3.4 keeps the fight and 3.5 below ends
    // it. The gap between the two limits keeps a small step from switching back and forth.
    ped->SetPosition(CVec3(3.4f, 0.0f, 0.0f));
    EXPECT_EQ(melee.SuperviseChild(ped), melee.child);
    ped->SetPosition(CVec3(0.0f, 3.5f, 0.0f));
    std::unique_ptr<CTask> walk(melee.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(walk.get()), 907);
}

TEST_F(AttackVehicleTest, WeaponInHandChoosesMeleeOrShooting)
{
    ped->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
    // Picking up a gun during the melee attack switches to shooting.
    {
        // The three numbers mean nothing to this test; they only have to reach the armed task
        // unchanged.
        Attack attack(car, 1, 2, 3);
        attack.SetChild(new TestLeaf(-1, true, 1004));
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child);
        // Until now the ped held no gun and the melee child was kept; the gun in hand is the only
        // change.
        Arm(ped, 3, 50);
        std::unique_ptr<CTask> armed(attack.SuperviseChild(ped));
        ASSERT_EQ(TypeOf(armed.get()), 1005);
        const auto* a = static_cast<const Armed*>(armed.get());
        EXPECT_EQ(a->params[0], 1);
        EXPECT_EQ(a->params[2], 3);
    }
    // Out of rounds: the first loaded slot; with none, fists and the melee attack.
    {
        Attack attack(car, 0, 0, 0);
        attack.SetChild(new TestLeaf(-1, true, 1005));
        Arm(ped, 5, 40);
        // Comes after slot 5 is loaded, because the last Arm decides the slot in hand: the ped now
        // holds an empty gun and has 40 rounds elsewhere.
        Arm(ped, 3, 0);
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child);
        EXPECT_EQ(ped->currentSlot, 5);
        // With slots 3 and 5 both empty, supervision falls back to weapon type 0 and the melee
        // child.
        ped->weapons[5].ammoTotal = 0;
        std::unique_ptr<CTask> melee(attack.SuperviseChild(ped));
        EXPECT_EQ(TypeOf(melee.get()), 1004);
        EXPECT_EQ(ped->CurrentWeaponType(), 0);
    }
    // A wrecked vehicle (health 0) ends the attack at once.
    Attack attack(car, 0, 0, 0);
    attack.SetChild(new TestLeaf(-1, true, 1004));
    // Null from SuperviseChild leaves the attack without a child, which ends it.
    car->health = 0.0f;
    EXPECT_EQ(attack.SuperviseChild(ped), nullptr);
}

TEST_F(AttackVehicleTest, GunmanShootsFromWithinAlmostHalfItsRange)
{
    Arm(ped, 3, 50);
    // Beyond the far distance of 22, so the first child walks up instead of shooting.
    ped->SetPosition(CVec3(0.0f, 30.0f, 0.0f));
    Armed armed(car, 0, 0, 0);
    armed.SetChild(armed.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(armed.child), 907);
    // With the test gun's range of 40, the far and near distances lie 2 units either side of half
    // the range.
    EXPECT_FLOAT_EQ(armed.farDistance, 22.0f);
    EXPECT_FLOAT_EQ(armed.nearDistance, 18.0f);
    // Still half a unit outside 22, so the walk goes on; at 21.5 the ped stops walking and shoots.
    ped->SetPosition(CVec3(0.0f, 22.5f, 0.0f));
    EXPECT_EQ(armed.SuperviseChild(ped), armed.child);
    ped->SetPosition(CVec3(0.0f, 21.5f, 0.0f));
    std::unique_ptr<CTask> shoot(armed.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(shoot.get()), 1020);
}

TEST_F(AttackVehicleTest, AttackerInAVehicleGetsOutFirst)
{
    Seat();
    // Nobody has seated the target, so this picks the fixture's car: the ped attacks the very car
    // it sits in and must get out first.
    Attack attack(target->vehicle ? target->vehicle : car, 0, 0, 0);
    std::unique_ptr<CTask> first(attack.MakeFirstChild(ped));
    EXPECT_EQ(TypeOf(first.get()), 704);
    // A mere ask is refused while the attacker is still in its seat.
    EXPECT_FALSE(attack.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
}

TEST_F(AttackVehicleTest, DriveBySidesAndArcs)
{
    Arm(ped, 3, 100);
    Seat();
    // Quarters run 0 front, 1 left, 2 back, 3 right. In this first choice modes 0 and 2 take the
    // left, 1 and 3 the right, 5 the front and 6 the back, wherever the target is. Mode 4 picks
    // left or right, 7 front or back, and 8 any of the four.
    struct Case {
        int32_t mode;
        float bearing;
        int32_t quarter;   // -1: none chosen
        // A quarter can be chosen although the target is outside its arc: in mode 0 at 30 degrees
        // the ped turns to the left but has no shot yet.
        bool inArc;
    } cases[] = {
        {0, 90.0f, 1, true},    {0, 30.0f, 1, false},   {0, -90.0f, 1, false},
        {1, -90.0f, 3, true},   {1, 180.0f, 3, false},  {1, 170.0f, 3, false},  {1, -170.0f, 3, false},
        {4, 60.0f, 1, true},    {4, 150.0f, 1, false},  {4, -60.0f, 3, true},   {4, 0.0f, -1, false},
        {4, 179.0f, -1, false},
        {7, 10.0f, 0, true},    {7, 60.0f, 0, false},   {7, 100.0f, -1, false}, {7, 110.0f, 2, false},
        {7, 150.0f, 2, true},   {7, -106.0f, 2, false}, {7, -170.0f, 2, true},  {7, 180.0f, 2, true},
        {8, 0.0f, 0, true},     {8, 100.0f, 1, true},   {8, -100.0f, 3, true},  {8, 170.0f, 2, true},
        {5, 90.0f, 0, false},   {6, 180.0f, 2, true},   {2, -90.0f, 1, false},  {3, 90.0f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " bearing " << c.bearing);
        target->SetPosition(ped->GetPosition() + AtBearing(c.bearing, 10.0f));
        // The give-up distance of 100 is far beyond the 10 units used here, so distance never
        // decides a row.
        DriveBy task(target, nullptr, 50, c.mode, 0, 100.0f);
        // ChooseSide is called without Perform, so the weapon data it reads has to be set by hand.
        task.weaponData = &CWeaponData::ms_records[kGunType];
        task.lineTestTime = TaskTestWorld::Time() + 100000;   // the line counts as clear
        task.ChooseSide(ped);
        EXPECT_EQ(task.animId, c.quarter < 0 ? DriveBy::kNoAnim : DriveBy::QuarterAnim(c.quarter, false));
        EXPECT_EQ(task.inArc != 0, c.inArc);
        // Range is judged apart from the side, so it holds even in the rows where no quarter is
        // chosen.
        EXPECT_EQ(task.inRange, 1);
    }
    // Once a side is chosen, modes 2 and 3 follow the target's side.
    target->SetPosition(ped->GetPosition() + AtBearing(-90.0f, 10.0f));
    DriveBy task(target, nullptr, 50, 2, 1, 100.0f);
    task.weaponData = &CWeaponData::ms_records[kGunType];
    task.lineTestTime = TaskTestWorld::Time() + 100000;
    // No side has been chosen yet, so mode 2 starts with its fixed one although the target is on
    // the right.
    task.ChooseSide(ped);
    EXPECT_EQ(task.animId, 236);
    // The second call finds a side already chosen and moves to the target's, which also brings the
    // target into the arc.
    task.ChooseSide(ped);
    EXPECT_EQ(task.animId, 235);
    EXPECT_EQ(task.inArc, 1);
}

TEST_F(AttackVehicleTest, DriveByEndsWhenATargetThatCameCloseLeaves)
{
    Arm(ped, 3, 100);
    Seat();
    // The last argument is the give-up distance, here 8.
    DriveBy task(target, nullptr, 50, 8, 0, 8.0f);
    task.weaponData = &CWeaponData::ms_records[kGunType];
    task.lineTestTime = TaskTestWorld::Time() + 100000;
    // At 12 units the target is already beyond 8, but it has not been close yet, so the task keeps
    // aiming instead of giving up.
    target->SetPosition(ped->GetPosition() + AtBearing(90.0f, 12.0f));
    task.ChooseSide(ped);
    EXPECT_EQ(task.requestedCommand, DriveBy::COMMAND_AIM);
    // At 6 units the target comes inside 8, which sets wasClose; from then on, going beyond 8 ends
    // the task.
    target->SetPosition(ped->GetPosition() + AtBearing(90.0f, 6.0f));
    task.ChooseSide(ped);
    EXPECT_EQ(task.wasClose, 1);
    EXPECT_EQ(task.requestedCommand, DriveBy::COMMAND_AIM);
    // The same kind of distance as the first one, 9 being over 8, but now wasClose is set and the
    // task asks to finish.
    target->SetPosition(ped->GetPosition() + AtBearing(90.0f, 9.0f));
    task.ChooseSide(ped);
    EXPECT_EQ(task.requestedCommand, DriveBy::COMMAND_FINISH);
    // A copy remembers that the target was close.
    std::unique_ptr<CTask> copy(task.Duplicate());
    EXPECT_EQ(static_cast<DriveBy*>(copy.get())->wasClose, 1);
}

TEST_F(AttackVehicleTest, DriveByRetestsItsLineEveryTwoSecondsOrSo)
{
    Seat();
    // The interval is drawn at random, so twenty seeds are tried against its bounds.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(seed);
        DriveBy task(target, nullptr, 50, 8, 0, 100.0f);
        const uint32_t now = TaskTestWorld::Time();
        // A new task has no test pending, so the first call tests the line at once and sets the
        // time of the next test.
        EXPECT_TRUE(task.HasLineOfFire(ped));
        EXPECT_GE(task.lineTestTime, now + 1750);
        // The two bounds are 2000 - 250 and 2000 + 249, a spread of 500 values.
        EXPECT_LE(task.lineTestTime, now + 2249);
        const uint32_t next = task.lineTestTime;
        // Nothing really blocks the line. The false answer one millisecond early thus shows that
        // the stored result is used, and the true one at the exact time shows a new test.
        task.lineBlocked = 1;   // kept until the next test
        TaskTestWorld::SetTime(next - 1);
        EXPECT_FALSE(task.HasLineOfFire(ped));
        TaskTestWorld::SetTime(next);
        EXPECT_TRUE(task.HasLineOfFire(ped));
        EXPECT_GT(task.lineTestTime, next);
        // The clock goes back so that each seed starts from the same time.
        TaskTestWorld::SetTime(now);
    }
    // The command delay runs from 200 ms up to (100 - frequency) x 100 ms.
    EXPECT_EQ(DriveBy::CommandDelay(0, 0.0f), 200);
    EXPECT_EQ(DriveBy::CommandDelay(0, 0.99999f), 9999);
    // The upper end is (100 - 90) x 100 = 1000, and halfway between 200 and 1000 is 600.
    EXPECT_EQ(DriveBy::CommandDelay(90, 0.5f), 600);
}

// The line of fire starts inside the shooter's own vehicle: that vehicle is left out of the test, nothing else.
TEST_F(AttackVehicleTest, DriveByLineLeavesOutOnlyTheShootersOwnVehicle)
{
    const int32_t cabin = world.BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.5f));
    const int32_t wall = world.BoxModel(CVec3(-3.0f, -0.5f, -1.0f), CVec3(3.0f, 0.5f, 3.0f));
    // A negative index means that the box model could not be made.
    ASSERT_GE(cabin, 0);
    ASSERT_GE(wall, 0);
    car->m_modelIndex = static_cast<int16_t>(cabin);
    car->m_flags |= 1;   // uses collision
    // The line test finds only what is in the world grid, so the car has to be added here and
    // removed again before TearDown deletes it.
    CWorldGrid::AddEntity(car);
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    target->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
    // A new task for each call, because one that has already tested would answer from its stored
    // result for about two seconds.
    auto test = [&] {
        DriveBy task(target, nullptr, 50, 8, 0, 100.0f);
        return task.HasLineOfFire(ped);
    };

    // The ped stands at the car's centre without being its occupant, so the car gets no exception.
    EXPECT_FALSE(test()) << "standing inside the car's box, the car is in the way";
    Seat();
    const uint64_t flags = car->m_flags;
    EXPECT_TRUE(test()) << "seated in it, the car is left out";
    // Leaving the car out must not change it for others: its flags have to be the same after the
    // test as before.
    EXPECT_EQ(car->m_flags, flags) << "and keeps its collision flag";
    auto* other = new CVehicleEntity;
    other->m_modelIndex = static_cast<int16_t>(wall);
    other->m_flags |= 1;
    // Halfway between the shooter at y = 0 and the target at y = 10.
    other->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    CWorldGrid::AddEntity(other);
    EXPECT_FALSE(test()) << "another vehicle on the line still blocks it";

    // Taken out of the grid before it is deleted, or the grid would keep a pointer to freed
    // memory.
    CWorldGrid::RemoveEntity(other);
    other->m_modelIndex = -1;
    delete other;
    CWorldGrid::RemoveEntity(car);
    // Back to the fixture's model, since the box model was only needed for this test.
    car->m_modelIndex = kCarModel;
}

// A player's drive-by shot resets its aim spread.
TEST_F(AttackVehicleTest, APlayersDriveByShotResetsTheAimSpread)
{
    CPlayerData data;
    ped->playerData = &data;
    ped->pedType = 0;
    Arm(ped, 3, 100);
    Seat();
    const int16_t savedMode = CGameCamera::views[CGameCamera::activeView].mode;
    // The camera views are static, so the old mode is saved above and put back at the end.
    CGameCamera::views[CGameCamera::activeView].mode = 55;
    // Any value other than 0 will do; it only has to show that the shot resets it.
    data.aimBuildUp = 0.7f;
    DriveBy task(target, nullptr, 50, 8, 0, 100.0f);
    // Called directly, so neither the arc nor the frequency has a say in whether the shot is
    // fired.
    task.Fire(ped);
    EXPECT_EQ(ped->weapons[3].ammoTotal, 99) << "the shot spent a round";
    EXPECT_EQ(data.aimBuildUp, 0.0f);
    CGameCamera::views[CGameCamera::activeView].mode = savedMode;
    // The record is a local of this test, so the ped lets go of it before it goes out of scope.
    ped->playerData = nullptr;
}

TEST_F(AttackVehicleTest, DriveByFiresOnlyWithAFrequencyAndInArc)
{
    Arm(ped, 3, 1000);
    Seat();
    // Each row runs for 1500 frames; fires says whether a round may have been spent by the end.
    struct Case {
        const char* name;
        int32_t frequency;
        int32_t mode;
        float bearing;
        bool fires;
    } cases[] = {
        {"frequency 0 keeps aiming", 0, 0, 90.0f, false},
        {"right side never reaches a target behind", 99, 1, 180.0f, false},
        {"a frequent shooter fires into its arc", 99, 0, 90.0f, true},
        {"a frequent shooter fires to the right", 99, 1, -90.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRandomSeed(3);
        target->SetPosition(ped->GetPosition() + AtBearing(c.bearing, 10.0f));
        // The drive-by clip, played here by hand: 20 ms a frame while it plays, fully blended in.
        CAnimClip clipData;
        clipData.length = 1.0f;
        CAnimBlendAssociation clip;
        clip.clip = &clipData;
        // Must be the clip that ChooseSide will ask for, left or, in mode 1, right; with another
        // id the task would let this clip go and take its own.
        clip.animId = static_cast<int16_t>(DriveBy::QuarterAnim(c.mode == 1 ? 3 : 1, false));
        clip.blendAmount = 1.0f;
        clip.blendDelta = 0.0f;
        clip.flags = ANIM_ASSOC_PLAYING;
        clip.currentTime = 0.0f;
        clip.timeStep = 0.0f;
        DriveBy task(target, nullptr, c.frequency, c.mode, 0, 100.0f);
        task.anim = &clip;
        // Refills the gun, so the count taken below starts from 1000 in each row.
        Arm(ped, 3, 1000);
        ped->weapons[3].state = CWeaponInstance::STATE_READY;   // the last case's gun may be reloading
        const int32_t rounds = ped->weapons[3].ammoTotal;
        int32_t aimedFrames = 0;
        for (int32_t f = 0; f < 1500; ++f) {
            TaskTestWorld::SetTime(TaskTestWorld::Time() + TaskTestWorld::FrameMs());
            // False means that the task is not finished; it has to keep running through all the
            // frames, whether it fires or not.
            ASSERT_FALSE(task.Perform(ped));
            ASSERT_EQ(task.anim, &clip);
            // The task halts and restarts the clip through its playing flag, so time only moves on
            // while that flag is set.
            clip.timeStep = (clip.flags & ANIM_ASSOC_PLAYING) ? 0.02f : 0.0f;
            clip.currentTime += clip.timeStep;
            // Keeps the time within the clip's length of 1.
            if (clip.currentTime > 1.0f)
                clip.currentTime = 1.0f;
            // Counts the frames in which the task aims with the clip halted, which is the held
            // pose.
            aimedFrames += task.state == DriveBy::COMMAND_AIM && !(clip.flags & ANIM_ASSOC_PLAYING);
        }
        EXPECT_EQ(ped->weapons[3].ammoTotal < rounds, c.fires);
        if (!c.fires) {
            // Leaves fewer than 100 of the 1500 frames for getting into the pose.
            EXPECT_GT(aimedFrames, 1400) << "it holds the aim pose";
        }
        // The clip and its data are locals that the test owns, so both links are cut before they
        // go out of scope.
        task.anim = nullptr;
        clip.clip = nullptr;
    }
}

TEST_F(AttackVehicleTest, DriveByTurningToAnotherSideStopsTheOldClip)
{
    Arm(ped, 3, 100);
    Seat();
    target->SetPosition(ped->GetPosition() + AtBearing(90.0f, 10.0f));   // on the left
    // A front clip of an earlier choice, playing.
    CAnimClip clipData;
    clipData.length = 1.0f;
    CAnimBlendAssociation front;
    front.clip = &clipData;
    // A front clip, while mode 0 always takes the left, so the first Perform has to change clips.
    front.animId = static_cast<int16_t>(DriveBy::QuarterAnim(0, false));
    front.blendAmount = 1.0f;
    front.flags = ANIM_ASSOC_PLAYING;
    DriveBy task(target, nullptr, 50, 0, 0, 100.0f);
    task.anim = &front;
    task.Perform(ped);
    EXPECT_EQ(task.animId, DriveBy::QuarterAnim(1, false));
    EXPECT_NE(task.anim, &front) << "the wanted left clip took over";
    EXPECT_FALSE(front.flags & ANIM_ASSOC_PLAYING) << "the old clip is stopped as it is let go";
    // With no callback data left, the released clip holds no pointer back to the task.
    EXPECT_EQ(front.callbackData, nullptr);
}

TEST_F(AttackVehicleTest, SaveRecordsComeBack)
{
    car->SetStatus(3);
    {
        Attack saved(car, 4, 5, 6);
        saved.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        ASSERT_EQ(TypeOf(back.get()), 1003);
        const auto* a = static_cast<const Attack*>(back.get());
        // The same pointer comes back, so the record leads to the car that is in the world and not
        // to a copy.
        EXPECT_EQ(a->vehicle, car);
        EXPECT_EQ(a->params[0], 4);
        EXPECT_EQ(a->params[2], 6);
    }
    // The drive-by's record, plain and with sync counters.
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "plain");
        testkit::savestream::StartWriting();
        // The flag is global and has to have the same value while writing and while reading, or
        // the reader would expect another layout.
        CSerialStream::syncFlag = sync;
        const CVec3 point(1.0f, 2.0f, 3.0f);
        DriveBy saved(target, &point, 40, 7, 1, 12.5f);
        saved.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
        // Cleared before the first assertion, because a failing one leaves the test and the flag
        // would stay set for the tests after it.
        CSerialStream::syncFlag = false;
        ASSERT_EQ(TypeOf(back.get()), 1022);
        const auto* d = static_cast<const DriveBy*>(back.get());
        EXPECT_EQ(d->targetEntity, target);
        // The target entity and the separate point are both kept in the record; neither replaces
        // the other.
        EXPECT_EQ(d->targetPoint.y, 2.0f);
        EXPECT_EQ(d->giveUpDistance, 12.5f);
        EXPECT_EQ(d->frequency, 40);
        EXPECT_EQ(d->sideMode, 7);
        EXPECT_EQ(d->rightSide, 1);
    }
}

} // namespace
