/*
 * Runs the two walk-to-a-point-while-aiming tasks on one armed ped and a second ped that serves as
 * the thing aimed at. The fixture sets the weapon record, builds a task with its first child and
 * reads the gun task from the ped's secondary slot 0. The tests then call the supervising step by
 * hand, one call standing for one frame, and look at the returned child and at the command or move
 * input left in the gun task. The children themselves are not run, so whatever state a child would
 * leave behind is set by the test. The last test checks copies and saved records.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/UseGunTask.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Aiming = CTaskComplexReachPointAiming;
using Shooting = CTaskComplexReachPointShooting;
using TaskPtr = std::unique_ptr<CTask>;


class ReachPointAimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, so
        // no test works with peds from a world that did not come up.
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        CGlobalEventQueue::Flush();
        ped = world.AddPed();
        target = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        target->SetPosition(CVec3(0.0f, 20.0f, 0.0f));
        ped->weapons[0].weaponType = kGunType;
        ped->weapons[0].state = CWeaponInstance::STATE_READY;
        ped->currentSlot = 0;
        // The record is looked up through the ped's current weapon, so the weapon type and the
        // current slot have to be in place before this call.
        SetWeapon(0x02, WEAPON_FIRE_INSTANT_HIT);
        // The fixed seed makes the random firing repeatable, so the count of shots in the long
        // firing test is the same on every run.
        GameRandomSeed(11);
    }
    void TearDown() override
    {
        ped->mind->taskManager.DeleteAll();
        CGlobalEventQueue::Flush();
        testkit::savestream::StartWriting();
        // The save test leaves this static flag true after its second pass; without the reset the
        // value would carry over into later tests.
        CSerialStream::syncFlag = false;
    }

    void SetWeapon(uint32_t flags, int32_t fireType)
    {
        // The reference reaches the shared weapon record, not a copy held by the ped. A change
        // therefore outlives the call, and SetUp writes both fields again for the next test.
        CWeaponData& w = CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
        w.flags = flags;
        w.fireType = fireType;
    }
    // The task with its first child in place, as the task manager starts it.
    template <class T>
    std::unique_ptr<T> Start(const CVec3& point, float radius = 1.5f, float slowDown = 5.0f)
    {
        // Move mode 6 and an aim offset of (0, 0, 0.5) are fixed for these tests; the 0.5 is what
        // later shows up as the z of the gun task's target point.
        std::unique_ptr<T> task(new T(6, point, target, 0.0f, 0.0f, 0.5f, radius, slowDown));
        // Making the first child can also put a gun task into slot 0, so the weapon must be chosen
        // before Start is called.
        task->SetChild(task->MakeFirstChild(ped));
        return task;
    }
    CTask* Slot0() const { return ped->mind->taskManager.GetSecondary(0); }
    CTaskSimpleUseGun* Gun() const { return static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()); }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
};

TEST_F(ReachPointAimingTest, TheWeaponChoosesTheChildAndTheGunTask)
{
    // One weapon set-up and what it should lead to. Child 903 is the reach-point-and-wait task and
    // 1020 the standing aim-and-fire task, as the casts in these tests show.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t fireType;
        bool shooting;
        int32_t child;
        int32_t gunCommand;   // -1: no gun task in slot 0
    };
    // Bit 0x02 gives a walking child plus a gun task. With 0x01 alone the fire type decides:
    // instant hit and area effect give the standing child, while a projectile falls back to
    // walking without a gun task. For example, 0x03 with instant hit walks, and the shooting task
    // opens with a burst.
    const Case cases[] = {
        {"aims on the move", 0x02, WEAPON_FIRE_INSTANT_HIT, false, 903, USEGUN_AIM},
        {"fires on the move", 0x03, WEAPON_FIRE_INSTANT_HIT, true, 903, USEGUN_BURST},
        {"aims standing, instant hit", 0x01, WEAPON_FIRE_INSTANT_HIT, false, 1020, -1},
        {"aims standing, area effect", 0x01, WEAPON_FIRE_AREA_EFFECT, true, 1020, -1},
        {"aims standing but throws", 0x01, WEAPON_FIRE_PROJECTILE, false, 903, -1},
        {"melee", 0x00, WEAPON_FIRE_MELEE, true, 903, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWeapon(c.flags, c.fireType);
        // The two branches yield different pointer types, so each is wrapped in the base pointer
        // to give the conditional a common type.
        TaskPtr task = c.shooting ? TaskPtr(Start<Shooting>(CVec3(0.0f, 10.0f, 0.0f)))
                                  : TaskPtr(Start<Aiming>(CVec3(0.0f, 10.0f, 0.0f)));
        ASSERT_NE(task->GetChild(), nullptr);
        EXPECT_EQ(task->GetChild()->GetTypeId(), c.child);
        if (c.gunCommand < 0) {
            EXPECT_EQ(Slot0(), nullptr);
        } else {
            ASSERT_NE(Gun(), nullptr);
            EXPECT_EQ(Gun()->requestedCommand, c.gunCommand);
            // The burst length is compared with the same number as the command, so both fields
            // must carry it.
            EXPECT_EQ(Gun()->burstLength, c.gunCommand);
            EXPECT_EQ(Gun()->targetEntity, target);
            EXPECT_EQ(Gun()->targetPoint.z, 0.5f);
        }
        if (c.child == 1020) {
            const auto& aim = *static_cast<const CTaskSimpleAimAndFire*>(task->GetChild());
            EXPECT_EQ(aim.firePattern, c.shooting ? AIMFIRE_REPEATED_BURSTS : AIMFIRE_AIM_ONLY);
            EXPECT_EQ(aim.burstLength, 1);
            EXPECT_EQ(aim.duration, 600000);
            EXPECT_EQ(aim.targetEntity, target);
        }
        // Slot 0 has to be empty before the next row, or a gun task left from this one would spoil
        // the rows that expect none.
        ped->mind->taskManager.DeleteAll();
    }
}

TEST_F(ReachPointAimingTest, AnotherTaskInSlotZeroIsAskedToStopFirst)
{
    // The manager takes over this task. It occupies slot 0 before the aiming task starts, so the
    // gun task finds its place taken while the walking child is still made.
    ped->mind->taskManager.AssignSecondary(new CTaskSimpleAimAndFire(target, nullptr, nullptr, 0, 1, -1), 0);
    auto task = Start<Aiming>(CVec3(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(task->GetChild()->GetTypeId(), 903);
    ASSERT_NE(Slot0(), nullptr);
    EXPECT_EQ(Slot0()->GetTypeId(), 1020);   // not replaced while it runs
}

TEST_F(ReachPointAimingTest, TheFirstGoToUsesTheGivenRadiusAndLaterFramesRetargetItOnce)
{
    auto task = Start<Aiming>(CVec3(0.0f, 10.0f, 0.0f), 1.5f, 5.0f);
    auto* go = static_cast<CTaskComplexReachPointAndWait*>(task->GetChild());
    EXPECT_EQ(go->radius, 1.5f);
    EXPECT_EQ(go->slowDownDistance, 5.0f);
    // The mark is cleared by hand because the child never runs here. Finding it set again then
    // proves that the supervising call changed the target.
    go->flags &= static_cast<uint8_t>(~CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);
    EXPECT_EQ(task->SuperviseChild(ped), go);
    EXPECT_EQ(go->radius, 0.5f);
    EXPECT_EQ(go->slowDownDistance, 2.0f);
    EXPECT_TRUE(go->flags & CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);
    go->flags &= static_cast<uint8_t>(~CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);
    // The radius and slow-down already hold 0.5 and 2.0 by now, so a second call must leave the
    // mark alone; setting it each frame would keep restarting the walk.
    task->SuperviseChild(ped);
    EXPECT_FALSE(go->flags & CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED);
}

TEST_F(ReachPointAimingTest, OnlyTheShootingTaskFiresAboutOnceInSixtyFourFrames)
{
    for (const bool shooting : {false, true}) {
        SCOPED_TRACE(shooting ? "901" : "924");
        TaskPtr task = shooting ? TaskPtr(Start<Shooting>(CVec3(0.0f, 10.0f, 0.0f)))
                                : TaskPtr(Start<Aiming>(CVec3(0.0f, 10.0f, 0.0f)));
        auto* complex = static_cast<CTaskComplex*>(task.get());
        int32_t fires = 0;
        for (int32_t f = 0; f < 6400; ++f) {
            // Wiping the command before each call means that what is read afterwards was asked for
            // in this very frame and is not left from the one before.
            Gun()->requestedCommand = USEGUN_NONE;
            complex->SuperviseChild(ped);
            ASSERT_GE(Gun()->requestedCommand, USEGUN_AIM);
            fires += Gun()->requestedCommand == USEGUN_FIRE;
        }
        if (shooting) {
            // One shot in 64 frames gives about 6400 / 64 = 100 shots. The limits of 60 and 150
            // leave room for the random spread around that.
            EXPECT_GT(fires, 60);
            EXPECT_LT(fires, 150);
        } else {
            EXPECT_EQ(fires, 0);
        }
        ped->mind->taskManager.DeleteAll();
    }
}

TEST_F(ReachPointAimingTest, LosingTheGunTaskOnTheMoveGivesANewAimingOne)
{
    auto task = Start<Shooting>(CVec3(0.0f, 10.0f, 0.0f));
    // Assigning null empties the slot, as the next check confirms. The replacement then aims,
    // although the shooting task had started with a burst.
    ped->mind->taskManager.AssignSecondary(nullptr, 0);
    ASSERT_EQ(Slot0(), nullptr);
    task->SuperviseChild(ped);
    ASSERT_NE(Gun(), nullptr);
    EXPECT_EQ(Gun()->requestedCommand, USEGUN_AIM);
    EXPECT_EQ(Gun()->burstLength, 1);
}

TEST_F(ReachPointAimingTest, StandingAimersStrafeTowardThePointAndStandInsideTheRadius)
{
    SetWeapon(0x01, WEAPON_FIRE_INSTANT_HIT);
    struct Case {
        CVec3 point;
        float x, y;   // the settled move input
    };
    // The ped stands at the origin, so the input is the flat direction to the point with y
    // negated. (3, 4) has length 5 and gives 0.6 and -0.8; (0, -8, 2) gives 0 and 1, its height
    // ignored; (0.6, 0.8) is 1 away, inside 1.5, and gives no movement.
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, 0.6f, -0.8f},
        {{0.0f, -8.0f, 2.0f}, 0.0f, 1.0f},
        {{0.6f, 0.8f, 0.0f}, 0.0f, 0.0f},   // inside the radius of 1.5
    };
    for (const Case& c : cases) {
        auto task = Start<Aiming>(c.point, 1.5f, 5.0f);
        ASSERT_EQ(task->GetChild()->GetTypeId(), 1020);
        // The standing child is not run, so the gun task that receives the move input is supplied
        // here.
        ped->mind->taskManager.AssignSecondary(new CTaskSimpleUseGun(target, USEGUN_AIM, 1, false, 0, 0, 0), 0);
        // Starting from 0.3 on both axes makes the row with no movement meaningful, since the
        // input has to be brought back to zero.
        Gun()->moveX = 0.3f;
        Gun()->moveY = 0.3f;
        for (int32_t f = 0; f < 60; ++f)
            EXPECT_EQ(task->SuperviseChild(ped), task->GetChild());
        EXPECT_NEAR(Gun()->moveX, c.x, 1e-4f);
        EXPECT_NEAR(Gun()->moveY, c.y, 1e-4f);
        ped->mind->taskManager.DeleteAll();
    }
}

TEST_F(ReachPointAimingTest, ANewTargetRestartsWithoutAskingTheChild)
{
    SetWeapon(0x01, WEAPON_FIRE_INSTANT_HIT);
    auto task = Start<Shooting>(CVec3(0.0f, 10.0f, 0.0f));
    const CTask* first = task->GetChild();
    task->SetTarget(CVec3(0.0f, 10.0f, 0.0f), 1.5f, 5.0f);   // unchanged: no restart
    EXPECT_EQ(task->SuperviseChild(ped), first);
    task->SetTarget(CVec3(5.0f, 10.0f, 0.0f), 1.5f, 5.0f);
    // The new child is not handed to SetChild, so the test owns it and the task keeps the first
    // one. Both are alive when compared, so different addresses mean different objects, though the
    // type is the same.
    std::unique_ptr<CTask> next(task->SuperviseChild(ped));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next.get(), first);
    EXPECT_EQ(next->GetTypeId(), 1020);
    // The restart request is used up by the call; left set, it would restart the child again next
    // frame.
    EXPECT_EQ(task->flags, 0);
}

TEST_F(ReachPointAimingTest, CopiesAndSaveRecords)
{
    const CVec3 point(1.0f, 2.0f, 3.0f);
    // Most numbers differ from one another, so a copy or record that swaps two fields shows up in
    // the checks.
    Aiming aiming(4, point, target, 0.1f, 0.2f, 0.3f, 2.5f, 6.0f);
    Shooting shooting(7, point, target, 0.1f, 0.2f, 0.3f, 2.5f, 6.0f);
    for (const Aiming* original : {static_cast<const Aiming*>(&aiming), static_cast<const Aiming*>(&shooting)}) {
        TaskPtr copy(original->Duplicate());
        ASSERT_EQ(copy->GetTypeId(), original->GetTypeId());
        const auto& c = static_cast<const Aiming&>(*copy);
        EXPECT_EQ(c.moveMode, original->moveMode);
        EXPECT_EQ(c.aimEntity, target);
        EXPECT_EQ(c.aimOffset.y, 0.2f);
        EXPECT_EQ(c.point.z, 3.0f);
        EXPECT_EQ(c.radius, 2.5f);
        EXPECT_EQ(c.slowDownDistance, 6.0f);
    }
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        // The records carry no lookup by name here: they are read back in the order written, 924
        // first and 901 second.
        aiming.WriteSave();
        shooting.WriteSave();
        testkit::savestream::ReadBack();
        TaskPtr a(CTaskFactory::CreateFromSave());
        TaskPtr s(CTaskFactory::CreateFromSave());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(s, nullptr);
        // The types are asserted before the casts below, which do no checking of their own.
        ASSERT_EQ(a->GetTypeId(), 924);
        ASSERT_EQ(s->GetTypeId(), 901);
        const auto& ra = static_cast<const Aiming&>(*a);
        const auto& rs = static_cast<const Aiming&>(*s);
        // A saved 924 comes back with the fixed radius and slow-down; a 901 keeps its own.
        EXPECT_EQ(ra.radius, 0.5f);
        EXPECT_EQ(ra.slowDownDistance, 4.0f);
        EXPECT_EQ(rs.radius, 2.5f);
        EXPECT_EQ(rs.slowDownDistance, 6.0f);
        for (const Aiming* r : {&ra, &rs}) {
            EXPECT_EQ(r->aimEntity, target);
            EXPECT_EQ(r->point.y, 2.0f);
            EXPECT_EQ(r->aimOffset.z, 0.3f);
        }
        EXPECT_EQ(ra.moveMode, 4);
        EXPECT_EQ(rs.moveMode, 7);
        // Reading must use up exactly the bytes written. A reader that took fewer or more would
        // shift every record that follows.
        EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size());
    }
}

} // namespace
