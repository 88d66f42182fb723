/*
 * Exercises the attack-on-a-ped task and its seek-and-attack variant, mostly by calling
 * MakeFirstChild, SuperviseChild and MakeNextChild directly and checking the type id of the task
 * that comes back. Returning the current child means carry on, another task replaces it, and null
 * ends the attack. Two tests instead assign the attack to the ped's task manager and run world
 * frames until it finishes. The fixture shares one attacker, one target and one car, and replaces
 * the global door probes, so each test has to undo what it does to them or leave that to TearDown.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "AttackTestSetup.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Attack = CTaskComplexAttackPed;
using SeekAttack = CTaskComplexSeekAndAttackPed;

// The slot of CModelDefStore::ms_models that SetUp points at the fixture's model and TearDown
// empties again.
constexpr int32_t kCarModel = 152;
// Flag number 86. The tests expect it to be up after SuperviseChild has run and down once the
// attack ends or is aborted.
constexpr int32_t kInCombat = 64 + 22;

// Read by the lineClear probe. It lives at namespace scope so that the probe's lambda needs no
// capture, and a test can block the door by writing false here.
bool g_doorLineClear = true;

class AttackPedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        SetUpTestGun(kGunType);
        // The store only gets the address of a fixture member, so the slot must be emptied before
        // the fixture is destroyed.
        CModelDefStore::ms_models[kCarModel] = &model;
        ped = world.AddPed();
        target = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        target->SetPosition(CVec3(0.0f, 6.0f, 0.0f));
        car = new CVehicleEntity;
        car->m_modelIndex = kCarModel;
        car->SetPosition(CVec3(0.0f, 6.0f, 0.0f));
        // The probes are static and outlive the test, so the old set is kept here for TearDown to
        // put back.
        savedProbes = CCarDoorAccess::ms_probes;
        CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) { return g_doorLineClear; };
        CCarDoorAccess::ms_probes.sphereContact = [](const CVec3&, float, bool, const CWorldEntity*) {
            return static_cast<CWorldEntity*>(nullptr);
        };
        CCarDoorAccess::ms_probes.probeUp = [](const CVec3&, float, float*) { return false; };
        // Reports ground at height 0, the height at which these tests place the peds and the car.
        CCarDoorAccess::ms_probes.probeDown = [](const CVec3&, float, float* z) {
            *z = 0.0f;
            return true;
        };
        g_doorLineClear = true;
        // A fixed seed makes whatever the tasks draw at random the same on each run.
        GameRandomSeed(9);
    }
    void TearDown() override
    {
        // The tasks go first, while the ped, the target and the car they may point to still exist.
        ped->mind->taskManager.DeleteAll();
        for (CPedEntity* p : {ped, target})
            LeaveVehicle(p);
        // LeaveVehicle does not touch the driver pointer, so it is cleared separately before the
        // car is deleted.
        car->driver = nullptr;
        // The car gives up its model index before it is deleted and before the store slot is
        // emptied, so it no longer refers to the fixture's model by then.
        car->m_modelIndex = -1;
        delete car;
        CModelDefStore::ms_models[kCarModel] = nullptr;
        CCarDoorAccess::ms_probes = savedProbes;
        // A test may have pointed this at a local record, which is already gone when TearDown
        // runs.
        target->playerData = nullptr;
        testkit::savestream::StartWriting();
    }
    void Drive(CPedEntity* p) { SeatDriver(p, car); }
    // Also takes the slot in hand. With ammo 0 the ped therefore holds an empty gun, which is how
    // the out-of-rounds cases are made.
    void Arm(int32_t slot, int32_t ammo)
    {
        ped->weapons[slot].weaponType = kGunType;
        ped->weapons[slot].ammoTotal = ammo;
        ped->currentSlot = static_cast<uint8_t>(slot);
    }
    // Looks in slot 3, where the tests assign the attack. Null means that the task has ended and
    // been removed.
    CTask* Primary() const { return ped->mind->taskManager.GetPrimary(3); }

    // Declared first and so destroyed last, after the model below it.
    TaskTestWorld world;
    CVehicleModelDef model;
    CVehicleEntity* car = nullptr;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
    CCarDoorAccess::Probes savedProbes{};
};

TEST_F(AttackPedTest, FirstChildByVehiclesAndWeapon)
{
    // One row sets who sits in the car, how the car moves and what is in hand; expected is the
    // type id of the first child.
    struct Case {
        const char* name;
        bool attackerDrives;
        bool targetDrives;
        float carSpeed;
        int32_t carKind;
        bool doorClear;
        bool armed;
        int32_t expected;
    } cases[] = {
        {"on foot, unarmed: fight", false, false, 0.0f, 0, true, false, 1001},
        {"on foot, armed: shoot", false, false, 0.0f, 0, true, true, 1002},
        {"in a car: get out first", true, false, 0.0f, 0, true, false, 704},
        {"target in a still car, door reachable: jack", false, true, 0.0f, 0, true, false, 703},
        {"door blocked: attack the car", false, true, 0.0f, 0, false, false, 1003},
        {"car moving: attack the car", false, true, 0.2f, 0, true, false, 1003},
        {"slow car counts as still", false, true, 0.09f, 0, true, false, 703},
        {"flying: attack it", false, true, 0.0f, 3, true, false, 1003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.attackerDrives)
            Drive(ped);
        if (c.targetDrives)
            Drive(target);
        // The rows place the limit for a still car between 0.09, which is jacked, and 0.2, which
        // is attacked.
        car->moveSpeed = CVec3(c.carSpeed, 0.0f, 0.0f);
        car->vehicleKind = c.carKind;
        g_doorLineClear = c.doorClear;
        // The gun from the armed row stays in slot 3 for the later rows; going back to slot 0 is
        // what makes them unarmed.
        ped->currentSlot = 0;
        if (c.armed)
            Arm(3, 50);
        Attack attack(target, -1, 0, 0, 0, 1);
        // The child is never handed to the attack, so the test owns it and has to delete it.
        std::unique_ptr<CTask> first(attack.MakeFirstChild(ped));
        EXPECT_EQ(TypeOf(first.get()), c.expected);
        // The flag follows the door probe in every row, including those where the target is on
        // foot and no jack is considered.
        EXPECT_EQ((attack.flags & Attack::FLAG_DOOR_REACHABLE) != 0, c.doorClear);
        for (CPedEntity* p : {ped, target}) {
            // The rows share the peds and the car, so both seats are emptied before the next one.
            p->SetVehicle(nullptr);
            p->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        }
        car->driver = nullptr;
    }
}

TEST_F(AttackPedTest, ChildTransitions)
{
    // After leaving the car the ped fights by weapon.
    {
        Attack attack(target, -1, 0, 0, 0, 1);
        // A dummy child: the attack goes by the type id in the last argument, here that of leaving
        // a car.
        attack.SetChild(new TestLeaf(-1, true, 704));
        std::unique_ptr<CTask> next(attack.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(next.get()), 1001);
        // The same finished child now gives another answer, because the ped is seated again.
        Drive(ped);
        std::unique_ptr<CTask> drive(attack.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(drive.get()), 719) << "still seated: drive off a moment, then try again";
        ped->SetVehicle(nullptr);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        car->driver = nullptr;
    }
    // A jack is abandoned for the car attack when the target drives off.
    {
        Drive(target);
        Attack attack(target, -1, 0, 0, 0, 1);
        // A real entry task rather than a dummy, because the drag-out mark is read from it further
        // down.
        attack.SetChild(new CTaskComplexCarEntry703(target, 0));
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child);
        // Just over the limit: 0.09 still counts as standing in the first-child test, 0.11 does
        // not.
        car->moveSpeed = CVec3(0.0f, 0.11f, 0.0f);
        std::unique_ptr<CTask> next(attack.SuperviseChild(ped));
        EXPECT_EQ(TypeOf(next.get()), 1003);
        // A jack that ended before its pull-out finished (drag-out mark still set): the car attack follows; one whose
        // pull-out finished: fight by weapon.
        auto* jack = new CTaskComplexCarEntry703(target, 0);
        attack.SetChild(jack);
        std::unique_ptr<CTask> abandoned(attack.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(abandoned.get()), 1003);
        // The car is still moving at 0.11 and the child is the same, so the cleared mark alone
        // changes the outcome from 1003 to 1001.
        jack->SetMode(CTaskComplexCarEntry::kDragOutTarget, false);
        std::unique_ptr<CTask> pulledOut(attack.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(pulledOut.get()), 1001);
        // The car is stopped and emptied so that the blocks below start with both peds on foot.
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        target->SetVehicle(nullptr);
        target->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        car->driver = nullptr;
    }
    // Weapon changes.
    {
        Attack attack(target, -1, 0, 0, 0, 1);
        attack.SetChild(new TestLeaf(-1, true, 1001));
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child);
        // The gun appears while the ped fights with its fists, so supervision has to replace the
        // fight with shooting.
        Arm(3, 50);
        std::unique_ptr<CTask> shoot(attack.SuperviseChild(ped));
        EXPECT_EQ(TypeOf(shoot.get()), 1002);

        attack.SetChild(new TestLeaf(-1, true, 1002));
        Arm(5, 20);
        // The order matters: the last Arm decides the slot in hand, so the ped holds the empty
        // slot 3 while slot 5 has 20 rounds.
        Arm(3, 0);
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child) << "a loaded slot is taken";
        EXPECT_EQ(ped->currentSlot, 5);
        // Slots 3 and 5 are now both empty, so there is no loaded slot left to change to.
        ped->weapons[5].ammoTotal = 0;
        std::unique_ptr<CTask> fists(attack.SuperviseChild(ped));
        EXPECT_EQ(TypeOf(fists.get()), 1001);
        EXPECT_EQ(ped->CurrentWeaponType(), 0);
    }
    // The attack is over after a fight, a shooting or a car attack, and the in-combat flag goes.
    for (int32_t type : {200, 203, 1001, 1002, 1003}) {
        Attack attack(target, -1, 0, 0, 0, 1);
        attack.SetChild(new TestLeaf(-1, true, type));
        // Supervision raises the in-combat flag; without this call the check that it is cleared
        // would prove nothing.
        attack.SuperviseChild(ped);
        EXPECT_TRUE(ped->HasPedFlag(kInCombat));
        EXPECT_EQ(attack.MakeNextChild(ped), nullptr) << type;
        EXPECT_FALSE(ped->HasPedFlag(kInCombat));
    }
    // An abort clears it too.
    Attack attack(target, -1, 0, 0, 0, 1);
    attack.SetChild(new TestLeaf(-1, true, 1001));
    attack.SuperviseChild(ped);
    EXPECT_TRUE(attack.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_FALSE(ped->HasPedFlag(kInCombat));
}

TEST_F(AttackPedTest, DeadTargetIsTauntedOnlyWithTheFlag)
{
    // A new attack is made each round, so its death-handled flag starts clear although the target
    // is already dead in the second round.
    for (bool taunt : {false, true}) {
        SCOPED_TRACE(taunt);
        ped->SetPedFlag(PED_FLAG2_TAUNT_DEAD, taunt);
        target->health = 0.0f;
        Attack attack(target, -1, 0, 0, 0, 1);
        attack.SetChild(new TestLeaf(-1, true, 1001));
        std::unique_ptr<CTask> next(attack.SuperviseChild(ped));
        ASSERT_EQ(TypeOf(next.get()), taunt ? 1210 : 200);
        EXPECT_NE(attack.flags & Attack::FLAG_DEATH_HANDLED, 0);
        // The flag is what keeps the next SuperviseChild from answering the same death with yet
        // another task.
        attack.SetChild(next.release());
        EXPECT_EQ(attack.SuperviseChild(ped), attack.child) << "death is handled once";
    }
    // In the world: the target dies during the fight; the signal lasts at most 1.5 s, then the task ends.
    target->health = 100.0f;
    ped->SetPedFlag(PED_FLAG2_TAUNT_DEAD, true);
    ped->mind->taskManager.AssignPrimary(new Attack(target, -1, 0, 0, 0, 1), 3);
    world.Frames(5);
    ASSERT_EQ(TypeOf(Primary()->GetChild()), 1001);
    target->health = 0.0f;
    const uint32_t start = TaskTestWorld::Time();
    bool signalled = false;
    // Null from Primary() is the expected way out; the 3000 ms bound only keeps a task that never
    // ends from hanging the test.
    while (Primary() && TaskTestWorld::Time() - start < 3000) {
        world.Frame();
        // Primary() is asked again because the frame just run may have removed the task.
        if (Primary() && TypeOf(Primary()->GetChild()) == 1210)
            signalled = true;
    }
    EXPECT_TRUE(signalled);
    EXPECT_EQ(Primary(), nullptr);
    // The 1500 ms of the signal plus 100 ms for the frames around it.
    EXPECT_LE(TaskTestWorld::Time() - start, 1600u);
    EXPECT_FALSE(ped->HasPedFlag(kInCombat));
}

TEST_F(AttackPedTest, TimeLimitEndsTheFightWithOneHoldStill)
{
    // The target keeps its health and stays 30 units away, which leaves the time limit to end the
    // attack.
    target->SetPosition(CVec3(0.0f, 30.0f, 0.0f));
    ped->mind->taskManager.AssignPrimary(new Attack(target, 5000, 0, 0, 0, 1), 3);
    const uint32_t start = TaskTestWorld::Time();
    int32_t holdFrames = 0;
    int32_t fightFrames = 0;
    while (Primary() && TaskTestWorld::Time() - start < 8000) {
        world.Frame();
        // Once the task is gone the type is -1, which adds to neither count.
        const int32_t type = Primary() ? TypeOf(Primary()->GetChild()) : -1;
        holdFrames += type == 203;
        fightFrames += type == 1001;
    }
    EXPECT_EQ(Primary(), nullptr);
    EXPECT_GE(TaskTestWorld::Time() - start, 5000u);
    EXPECT_LE(TaskTestWorld::Time() - start, 5200u);
    // At 20 ms a frame, 5000 ms is 250 frames, so the fight must fill most of the time.
    EXPECT_GT(fightFrames, 200);
    EXPECT_LE(holdFrames, 2);
}

TEST_F(AttackPedTest, WantedStateMakesTheAttackerWait)
{
    CWantedState wanted;
    CPlayerData data;
    data.wanted = &wanted;
    // The wanted state is reached through the target's player record, so the target is made type 0
    // and given one for this test.
    target->pedType = 0;
    target->playerData = &data;
    Attack attack(target, -1, 0, 0, 0, 1);
    attack.flags |= Attack::FLAG_WAIT_WANTED;
    attack.SetChild(new TestLeaf(-1, true, 1001));
    EXPECT_EQ(attack.SuperviseChild(ped), attack.child);
    wanted.flags |= 0x4;
    std::unique_ptr<CTask> wait(attack.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(wait.get()), 202);
    // Bit 0x40 is up only while the attacker waits; 0x20 stays, as the last check shows, so a
    // later wanted state can make it wait again.
    EXPECT_EQ(attack.flags & 0x60, 0x60);
    // While it waits the flag clears: the wait is cut short and the attack starts over.
    attack.SetChild(wait.release());
    wanted.flags &= ~0x4u;
    attack.SuperviseChild(ped);
    std::unique_ptr<CTask> again(attack.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(again.get()), 1001);
    EXPECT_EQ(attack.flags & 0x60, 0x20);
    // The target stops being type 0 before the local player record goes out of scope.
    target->pedType = 4;
}

TEST_F(AttackPedTest, SeekAndAttackSearchesForATargetOutOfSight)
{
    SeekAttack seek(target);
    seek.SetChild(seek.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(seek.child), 1001);
    // In front and in the open: seen.
    EXPECT_EQ(seek.SuperviseChild(ped), seek.child);
    // -1 stands for a target in view; otherwise the field holds the time at which it was lost.
    EXPECT_EQ(seek.lostSightTime, -1);
    // Behind the ped: lost; kept for 5 s, then the last-seen place is investigated.
    target->SetPosition(CVec3(0.0f, -6.0f, 0.0f));
    const uint32_t lost = TaskTestWorld::Time();
    EXPECT_EQ(seek.SuperviseChild(ped), seek.child);
    EXPECT_EQ(seek.lostSightTime, static_cast<int32_t>(lost));
    TaskTestWorld::SetTime(lost + 5000);
    EXPECT_EQ(seek.SuperviseChild(ped), seek.child);
    // The limit is exclusive: at exactly 5000 ms the attack is kept, one millisecond later it
    // gives way to the search.
    TaskTestWorld::SetTime(lost + 5001);
    std::unique_ptr<CTask> search(seek.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(search.get()), 935);
    // The search goes to y = 6, where the target was last seen, and not to y = -6, where it now
    // stands.
    EXPECT_EQ(static_cast<CTaskComplexInvDisturb*>(search.get())->point.y, 6.0f);
    seek.SetChild(search.release());
    // Back in view but not looked at: the search goes on.
    target->SetPosition(CVec3(0.0f, 8.0f, 0.0f));
    EXPECT_EQ(seek.SuperviseChild(ped), seek.child);
    EXPECT_NE(seek.lostSightTime, -1);
    // Looked at: the search is dropped and the attack starts again.
    ASSERT_TRUE(CPedIkRequests::RequestLookAt("Test", ped, target, 2000, -1, nullptr, 0, 500, 3, 0.25f, true));
    std::unique_ptr<CTask> again(seek.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(again.get()), 1001);
    EXPECT_EQ(seek.lostSightTime, -1);
    // Seeing the target again also moves the last-seen place, from 6 to 8.
    EXPECT_EQ(seek.lastSeenPosition.y, 8.0f);
    // Never seen: a look about with a head scratch instead.
    SeekAttack blind(nullptr);
    // The height doubles as the mark for a target that has not been seen yet.
    EXPECT_EQ(blind.lastSeenPosition.z, SeekAttack::kNeverSeen);
}

TEST_F(AttackPedTest, SavesKeepTheTargetForTheAttackOnly)
{
    Attack saved(target, 3000, 4, 100, 50, 2);
    saved.WriteSave();
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> back(CTaskFactory::CreateFromSave());
    ASSERT_EQ(TypeOf(back.get()), 1000);
    const auto* a = static_cast<const Attack*>(back.get());
    EXPECT_EQ(a->target, target);
    // Only the target is in the record. The duration of 3000 is lost and comes back as -1, and the
    // cover mode as 1.
    EXPECT_EQ(a->duration, -1);
    EXPECT_EQ(a->coverMode, 1);
    // Starts an empty stream, so the byte count below covers the second record alone.
    testkit::savestream::StartWriting();
    SeekAttack seek(target);
    seek.WriteSave();
    EXPECT_EQ(testkit::savestream::Bytes().size(), 4u) << "the type id alone";
}

} // namespace
