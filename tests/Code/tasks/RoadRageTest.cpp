/*
 * Checks the tasks behind road rage, squad attacks, a guarding cop, alerted squad mates and the
 * fire-beyond-range flag. Tests call the task steps directly and identify each returned child by
 * its type number. A leaf with a chosen type number often takes the place of a finished child, so
 * one decision can be tested without running the behaviour before it. Squads, wanted state and
 * vehicle flags are set by hand, and much of that state is static or points at locals, which is
 * why teardown undoes it in a fixed order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "AttackTestSetup.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SpeechLog.h"
#include "Code/camera/GameCamera.h"

namespace {

using testkit::TaskTestWorld;


class RoadRageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // This writes the shared record of the test gun, which Arm later hands to peds.
        CWeaponData::ms_records[kGunType].fireType = WEAPON_FIRE_INSTANT_HIT;
        ped = world.AddPed();
        target = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        target->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        GameRandomSeed(4);
    }
    void TearDown() override
    {
        // Tasks go first, while the peds and cars they may point at still exist. The peds then
        // leave their vehicles, and the cars are deleted last.
        ped->mind->taskManager.DeleteAll();
        for (CPedEntity* p : {ped, target})
            LeaveVehicle(p);
        for (CVehicleEntity* v : cars) {
            // The car gives up its pointer to the driver before it is deleted, so its destruction
            // involves no ped.
            v->driver = nullptr;
            delete v;
        }
        testkit::ResetPedSquads();
        // Some tests point this at a local object that is gone once the test body has ended, so it
        // is cleared before the world destroys the ped.
        target->playerData = nullptr;
    }
    // Seats the ped as driver of a new car placed where the ped stands. The fixture's list owns
    // the car; the returned pointer is for use during the test.
    CVehicleEntity* Drive(CPedEntity* p)
    {
        auto* car = new CVehicleEntity;
        cars.push_back(car);
        car->SetPosition(p->GetPosition());
        SeatDriver(p, car);
        return car;
    }
    // Puts the test gun with 50 rounds in slot 3 and makes that slot current, since a gun in
    // another slot would not be the one in hand.
    void Arm(CPedEntity* p)
    {
        p->weapons[3].weaponType = kGunType;
        p->weapons[3].ammoTotal = 50;
        p->currentSlot = 3;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
    std::vector<CVehicleEntity*> cars;
};

TEST_F(RoadRageTest, RoadRagerGetsOutAttacksAndDrivesOnWhenTheTargetGetsAway)
{
    // A cop is left alone; so is anyone by a driver without a car.
    {
        CTaskComplexRoadRage rage(target);
        EXPECT_EQ(rage.MakeFirstChild(ped), nullptr) << "not in a vehicle";
        CVehicleEntity* own = Drive(ped);
        (void)own;
        target->pedType = 6;
        EXPECT_EQ(rage.MakeFirstChild(ped), nullptr) << "the target is a cop";
        // Back to an ordinary type, or the cop rule would go on giving null in the steps below.
        target->pedType = 4;
    }
    // A target on foot is attacked at once; a gang member draws a pistol.
    ped->pedType = 8;
    // The ped still sits in its own car here, so this also shows that a target on foot is attacked
    // without the get-out step first.
    CTaskComplexRoadRage rage(target);
    std::unique_ptr<CTask> first(rage.MakeFirstChild(ped));
    EXPECT_EQ(TypeOf(first.get()), 1000);
    EXPECT_EQ(ped->pendingWeaponType, 22);
    // A driving target: out of the car, face, gesture, walk up, attack the car when armed.
    CVehicleEntity* theirs = Drive(target);
    theirs->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    std::unique_ptr<CTask> out(rage.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(out.get()), 704);
    // Just the flag is cleared. The ped keeps its pointer to the car, which the return trip and
    // the check of the drive mission need.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);   // out now, the car still its own
    const int32_t order[][2] = {{704, 920}, {920, 302}, {302, 907}};
    for (const auto& step : order) {
        // The next step is chosen from the type number of the finished child, so a leaf bearing
        // that number is enough. After 920, for example, the task must give 302.
        rage.SetChild(new TestLeaf(-1, true, step[0]));
        std::unique_ptr<CTask> next(rage.MakeNextChild(ped));
        EXPECT_EQ(TypeOf(next.get()), step[1]) << "after " << step[0];
    }
    rage.SetChild(new TestLeaf(-1, true, 907));
    std::unique_ptr<CTask> unarmed(rage.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(unarmed.get()), 1000);
    Arm(ped);
    // The same finished child is asked about twice. The one difference is the gun now in hand,
    // which turns the attack on the ped, 1000, into an attack on the car, 1003.
    std::unique_ptr<CTask> armed(rage.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(armed.get()), 1003);

    // The target drives more than 20 away: back to the car, which then drives on.
    rage.SetChild(new TestLeaf(-1, true, 1003));
    // The ped is at the origin, so 19 and 21 lie on either side of the limit of 20: the first
    // keeps the child, the second sends the ped back to its car.
    target->SetPosition(CVec3(0.0f, 19.0f, 0.0f));
    EXPECT_EQ(rage.SuperviseChild(ped), rage.child);
    target->SetPosition(CVec3(0.0f, 21.0f, 0.0f));
    std::unique_ptr<CTask> back(rage.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(back.get()), 701);
    rage.SetChild(back.release());
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    // Null ends the task once the ped is back inside. The mission left on the car is a side effect
    // of this same call.
    EXPECT_EQ(rage.MakeNextChild(ped), nullptr);
    EXPECT_EQ(ped->vehicle->driveState.driveMission, 10);
    // A target that leaves its car is attacked on foot.
    rage.SetChild(new TestLeaf(-1, true, 1003));
    // The target is still 21 away, beyond the limit, yet the answer is an attack: being on foot
    // counts before the distance does.
    target->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    std::unique_ptr<CTask> onFoot(rage.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(onFoot.get()), 1000);
}

TEST_F(RoadRageTest, SquadAttackerTakesTheNearestLivingMemberThenLooksAbout)
{
    CPedEntity* far = world.AddPed();
    CPedEntity* near = world.AddPed();
    far->SetPosition(CVec3(0.0f, 30.0f, 0.0f));
    near->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
    CPedSquad& squad = CPedSquad::squadTable[2];
    CPedSquad::squadInUse[CPedSquad::IndexOf(&squad)] = 1;
    // The members sit in slots 0, 3 and 7 at distances 30, 10 and 20. The gaps show that the
    // search passes over empty slots, and the order shows that it goes by distance and not by
    // slot.
    squad.members.slots[0] = far;
    squad.members.slots[3] = near;
    squad.members.slots[7] = target;
    target->SetPosition(CVec3(0.0f, 20.0f, 0.0f));

    CTaskComplexAttackSquad attack(2, nullptr);
    std::unique_ptr<CTask> first(attack.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(first.get()), 1000);
    EXPECT_EQ(attack.target, near);
    attack.SetChild(first.release());
    // With the member at 10 dead, the one at 20 is next, ahead of the living member at 30.
    near->health = 0.0f;
    std::unique_ptr<CTask> second(attack.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(second.get()), 1000);
    EXPECT_EQ(attack.target, target);
    // The whole squad dead: a look about of 3 to 4 s, then the end.
    far->health = 0.0f;
    target->health = 0.0f;
    attack.SetChild(second.release());
    std::unique_ptr<CTask> look(attack.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(look.get()), 422);
    attack.SetChild(look.release());
    // The look about happens once; when it has finished and there is still nobody to attack, null
    // ends the task.
    EXPECT_EQ(attack.MakeNextChild(ped), nullptr);

    // A squad index outside the table names no squad: no target, nothing to do.
    for (int32_t index : {-1, 8, 1000}) {
        CTaskComplexAttackSquad bad(index, nullptr);
        EXPECT_EQ(bad.ChooseTarget(ped, false), nullptr) << index;
        std::unique_ptr<CTask> none(bad.MakeFirstChild(ped));
        // Having nothing to do still yields a task here, type 200, and not null.
        EXPECT_EQ(TypeOf(none.get()), 200) << index;
        CTaskComplexAlertSquadMate alert(index);
        EXPECT_EQ(alert.ChooseTarget(), nullptr) << index;
    }
}

TEST_F(RoadRageTest, SquadAttackerSkipsWantedPlayersAndItsOwnSquad)
{
    CWantedState wanted;
    CPlayerData data;
    data.wanted = &wanted;
    target->pedType = 0;
    target->playerData = &data;
    CPedEntity* mate = world.AddPed();
    mate->SetPosition(CVec3(0.0f, 2.0f, 0.0f));
    CPedSquad::squadInUse[1] = 1;
    CPedSquad::squadTable[1].members.slots[0] = target;
    CPedSquad::squadTable[1].members.slots[1] = mate;
    CPedSquad::squadInUse[4] = 1;
    CPedSquad::squadTable[4].members.slots[0] = ped;
    // The mate belongs to the attacked squad and to the attacker's own. At distance 2 it is nearer
    // than the target at 5, so picking the target shows that sharing a squad rules it out.
    CPedSquad::squadTable[4].members.slots[2] = mate;
    CTaskComplexAttackSquad attack(1, nullptr);
    EXPECT_EQ(attack.ChooseTarget(ped, false), target) << "its own squad mate is spared";
    wanted.pursuerCount = 2;
    EXPECT_EQ(attack.ChooseTarget(ped, false), nullptr) << "the police have the player";
    // A ped created by a mission ignores the pursuers: with the count still at 2, the player is
    // chosen again.
    ped->creatorKind = PED_CREATOR_MISSION;
    EXPECT_EQ(attack.ChooseTarget(ped, false), target);
    // The type is put back while the local player data still exists, so the ped does not reach
    // teardown as a player.
    target->pedType = 4;
}

TEST_F(RoadRageTest, GuardCopAttacksOnlyWhileThePlayerIsWanted)
{
    CWantedState wanted;
    CPlayerData data;
    data.wanted = &wanted;
    target->pedType = 0;
    target->playerData = &data;
    ped->pedType = 6;
    CTaskComplexPoliceStandGuard guard(target);
    guard.SetChild(guard.MakeFirstChild(ped));
    // The flag is a side effect of making the first child, so the guard stays put from the start.
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE));
    ASSERT_EQ(TypeOf(guard.child), 203);
    EXPECT_EQ(guard.SuperviseChild(ped), guard.child);
    wanted.level = 1;
    std::unique_ptr<CTask> attack(guard.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(attack.get()), 1000);
    guard.SetChild(attack.release());
    // While the player stays wanted, the running attack is kept and not made afresh each frame.
    EXPECT_EQ(guard.SuperviseChild(ped), guard.child);
    // The radio reports a suspect on the ground.
    SpeechLog speech;
    CAudioSystem::globalVoice.Setup();
    CGameCamera::cameraMatrix.position = ped->GetPosition();
    target->m_physicalFlags |= PHYS_IN_WATER;
    // This frame is judged by the line it makes the radio voice speak, so the returned child is
    // not looked at. The voice must be set up beforehand.
    guard.SuperviseChild(ped);
    EXPECT_TRUE(CAudioSystem::globalVoice.IsSpeaking());
    EXPECT_EQ(CAudioSystem::globalVoice.context, 175);
    CAudioSystem::globalVoice.Reset();
    wanted.level = 0;
    std::unique_ptr<CTask> standDown(guard.SuperviseChild(ped));
    EXPECT_EQ(TypeOf(standDown.get()), 203);
    target->pedType = 4;
}

TEST_F(RoadRageTest, AlertedPedWalksBehindItsNearestArmedMate)
{
    CPedEntity* unarmed = world.AddPed();
    CPedEntity* gunman = world.AddPed();
    unarmed->SetPosition(CVec3(1.0f, 0.0f, 0.0f));
    gunman->SetPosition(CVec3(6.0f, 0.0f, 0.0f));
    Arm(gunman);
    CPedSquad::squadInUse[0] = 1;
    CPedSquad::squadTable[0].members.slots[0] = ped;
    CPedSquad::squadTable[0].members.slots[1] = unarmed;
    CPedSquad::squadTable[0].members.slots[2] = gunman;
    // The unarmed mate is at 1 and the gunman at 6, so the search must pass over the nearer ped
    // for lack of a gun.
    EXPECT_EQ(CTaskComplexAlertSquadMate::NearestArmedMate(ped), gunman);

    CTaskComplexAlertSquadMate alert(target);
    std::unique_ptr<CTask> round(alert.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(round.get()), 244);
    EXPECT_EQ(alert.target, target);
    EXPECT_EQ(alert.mate, gunman);
    const auto* list = static_cast<const CTaskComplexTaskList*>(round.get());
    ASSERT_EQ(TypeOf(list->steps[0]), 907);
    const auto* seek = static_cast<const CTaskComplexSeekEntityRadial*>(list->steps[0]);
    EXPECT_EQ(seek->entity, gunman);
    // The point sought lies 1.5 behind the mate, whichever way it faces.
    const struct {
        float heading;
        CVec3 behind;
    } facings[] = {{0.0f, {6.0f, -1.5f, 0.0f}}, {-1.5707964f, {4.5f, 0.0f, 0.0f}}, {3.1415927f, {6.0f, 1.5f, 0.0f}}};
    for (const auto& f : facings) {
        gunman->heading = f.heading;
        // Heading and matrix are separate stores, so both are turned together to keep the mate's
        // pose consistent.
        gunman->GetFullMatrix().SetHeadingRotation(f.heading);
        CVec3 sought;
        seek->point.ComputePoint(ped, gunman, sought);
        EXPECT_NEAR(sought.x, f.behind.x, 1e-4f) << f.heading;
        EXPECT_NEAR(sought.y, f.behind.y, 1e-4f) << f.heading;
    }
    gunman->heading = 0.0f;
    gunman->GetFullMatrix().SetHeadingRotation(0.0f);
    EXPECT_EQ(TypeOf(list->steps[1]), 920);
    EXPECT_EQ(TypeOf(list->steps[2]), 203);

    // The mate dies: the nearest other armed mate, or an endless hold without one.
    alert.SetChild(round.release());
    gunman->health = 0.0f;
    // The remaining mate has no gun, so there is no one to walk behind and the ped holds without
    // end.
    std::unique_ptr<CTask> hold(alert.SuperviseChild(ped));
    ASSERT_EQ(TypeOf(hold.get()), 203);
    EXPECT_EQ(static_cast<CTaskSimpleHoldStill*>(hold.get())->endless, 1);
    alert.SetChild(hold.release());
    EXPECT_EQ(alert.MakeNextChild(ped), nullptr);
}

TEST_F(RoadRageTest, FireBeyondRangeIsSetAndClearedInOneStep)
{
    constexpr int32_t kFlag = 64 + 41;
    // The flag starts out set, so the clearing task has something to change. Zero clears it and a
    // nonzero value, here 3, sets it.
    ped->SetPedFlag(kFlag, true);
    CTaskSimpleSetFireBeyondRange clear(0);
    EXPECT_TRUE(clear.Perform(ped));
    EXPECT_FALSE(ped->HasPedFlag(kFlag));
    CTaskSimpleSetFireBeyondRange set(3);
    EXPECT_TRUE(set.Perform(ped));
    EXPECT_TRUE(ped->HasPedFlag(kFlag));
    // The work is done in a single call, and the task refuses to be aborted even at the highest
    // urgency tried here.
    EXPECT_FALSE(set.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
}

} // namespace
