/*
 * Runs the police tasks (arrest, gunpoint hold, player chase, car crew, tackling of criminals) and
 * the roam scans inside a small test world, and checks which task each one picks next. Most tests
 * build a task on the stack, call MakeFirstChild, MakeNextChild or SuperviseChild by hand and
 * compare the type number of the returned child; a TestLeaf with a chosen number takes the place
 * of a child that should count as running. Two fixtures prepare peds, cars and global state such
 * as the player's wanted record, and put the globals back at teardown. SuperviseChild returns the
 * present child to keep it, another task to replace it, or null to end the parent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "AttackTestSetup.h"
#include "TakeableCarModel.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Index of the model table entry that SetUp fills with the fixture's own model and TearDown
// empties again.
constexpr int32_t kCarModel = 152;
constexpr int32_t kNightstick = 3;
constexpr int32_t kPistol = 22;
constexpr int32_t kShotgun = 25;
constexpr int32_t kArrestAnim = 139;

// Answers of the door line probe, one per door test; an empty queue answers clear.
std::deque<bool> g_doorLines;

// An officer, a suspect and a car in a small world; the current player's wanted record is a plain one with its ten
// pursuer slots.
class PoliceTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but GoogleTest still calls TearDown, which is
    // one reason for its null checks on the peds and the car.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The table keeps a bare pointer to a member of the fixture, so the entry has to be
        // cleared before the fixture is destroyed.
        CModelDefStore::ms_models[kCarModel] = &model;
        officer = world.AddPed(6);
        suspect = world.AddPed(4);
        officer->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        suspect->SetPosition(CVec3(0.0f, 6.0f, 0.0f));
        car = new CVehicleEntity;
        car->m_modelIndex = kCarModel;
        car->SetPosition(CVec3(0.0f, 6.0f, 0.0f));
        savedProbes = CCarDoorAccess::ms_probes;
        // Each call uses up one answer, so the queue lists the results in the order in which the
        // task tests the doors. With {false, true} the first line is blocked and the second is
        // clear; every later call answers clear.
        CCarDoorAccess::ms_probes.lineClear = [](const CVec3&, const CVec3&) {
            if (g_doorLines.empty())
                return true;
            const bool clear = g_doorLines.front();
            g_doorLines.pop_front();
            return clear;
        };
        // The remaining probes describe an empty, flat place: no sphere touches anything, nothing
        // is found above, and the ground lies at height 0 everywhere. Door choices then depend on
        // the queued line answers.
        CCarDoorAccess::ms_probes.sphereContact = [](const CVec3&, float, bool, const CWorldEntity*) {
            return static_cast<CWorldEntity*>(nullptr);
        };
        CCarDoorAccess::ms_probes.probeUp = [](const CVec3&, float, float*) { return false; };
        CCarDoorAccess::ms_probes.probeDown = [](const CVec3&, float, float* z) {
            *z = 0.0f;
            return true;
        };
        g_doorLines.clear();
        // Swapping the pointer lets a test read and write the wanted member directly while the
        // tasks reach the same object through the player record.
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CPlayerRecord::currentPlayer = 0;
        wanted.maxPursuers = 10;
        GameRandomSeed(5);
        // The order of this list fixes the indices in savedGuns: 0 nightstick, 1 pistol, 2
        // shotgun. TearDown restores by those indices, so both places must change together.
        for (int32_t type : {kNightstick, kPistol, kShotgun})
            savedGuns.push_back(CWeaponData::ms_records[type]);
        CWeaponData::ms_records[kNightstick].fireType = WEAPON_FIRE_MELEE;
        CWeaponData::ms_records[kNightstick].slot = 1;
        SetUpTestGun(kPistol);
        CWeaponData::ms_records[kPistol].slot = 2;
        SetUpTestGun(kShotgun);
        CWeaponData::ms_records[kShotgun].slot = 3;
        DisarmOfficer();
    }
    // Only a nightstick in hand.
    void DisarmOfficer()
    {
        // Every slot is emptied, so a gun that an earlier case handed out, or that a task drew by
        // itself, cannot influence the next case.
        for (CWeaponInstance& w : officer->weapons) {
            w.weaponType = 0;
            w.ammoTotal = 0;
        }
        // The nightstick is written straight into entry 1, which matches the slot number given to
        // its weapon record in SetUp.
        officer->weapons[1].weaponType = kNightstick;
        officer->currentSlot = 1;
    }
    // The order matters: tasks go first, while the peds, the car and the test's wanted record
    // still exist, because a chase removes its officer from that record when it is destroyed. The
    // original pointers and records come back afterwards.
    void TearDown() override
    {
        for (CPedEntity* p : {officer, suspect})
            if (p) {
                p->mind->taskManager.DeleteAll();
                LeaveVehicle(p);
            }
        // The car is null when a test has already deleted it, as the locked car test does.
        if (car) {
            car->driver = nullptr;
            car->m_modelIndex = -1;
            delete car;
        }
        CModelDefStore::ms_models[kCarModel] = nullptr;
        CCarDoorAccess::ms_probes = savedProbes;
        // Undoes MakePlayer in both directions and drops the arresting officer that a gunpoint
        // hold stores in the player's record, so no record keeps pointing at a ped of this test.
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            if (r.ped)
                r.ped->playerData = nullptr;
            r.ped = nullptr;
            UntrackRef(r.arrestingOfficer);
        }
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        g_doorLines.clear();
        CWeaponData::ms_records[kNightstick] = savedGuns[0];
        CWeaponData::ms_records[kPistol] = savedGuns[1];
        CWeaponData::ms_records[kShotgun] = savedGuns[2];
    }
    // The ped becomes player 1 or 2.
    void MakePlayer(CPedEntity* p, int32_t index)
    {
        // The index counts from 0, so player 1 is index 0. The ped type takes the same number, and
        // the links run both ways: from the record to the ped and from the ped to the record's
        // data.
        p->pedType = index;
        CPlayerRecord::ms_players[index].ped = p;
        p->playerData = &CPlayerRecord::ms_players[index].playerData;
    }
    void Knock(CPedEntity* p)
    {
        // The first child is made by hand so that the ped counts as knocked down at once, without
        // a world frame. The task sits in primary slot 0, where the arrest test looks it up again.
        auto* down = new CTaskComplexKnockedDown(0, 5000);
        down->SetChild(down->MakeFirstChild(p));
        p->mind->taskManager.AssignPrimary(down, 0);
    }

    // Declared first and therefore destroyed last, after the model and the wanted state. The
    // officer and the suspect come from its AddPed, and TearDown does not delete them.
    TaskTestWorld world{{{kArrestAnim, 100.0f}}};
    CVehicleModelDef model;
    CVehicleEntity* car = nullptr;
    CPedEntity* officer = nullptr;
    CPedEntity* suspect = nullptr;
    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    CCarDoorAccess::Probes savedProbes{};
    // Copies of the three weapon records that SetUp overwrites, in the order of its loop.
    std::vector<CWeaponData> savedGuns;
};

// ---- Arresting ----

TEST_F(PoliceTest, ArrestStartsBySuspectsPlace)
{
    // The physics class and the kind are separate inputs: class 9 alone or kind 2 alone is enough
    // for pulling the rider off. The weapon column shows that the boat cases make the officer
    // change weapon, while the overturned car is attacked with the nightstick still in hand.
    struct Case {
        const char* name;
        bool inVehicle;
        int32_t physicsClass;
        int32_t kind;
        bool overturned;
        bool ownsShotgun;
        int32_t expected;
        int32_t weaponAfter;
    } cases[] = {
        {"on foot: fight it down", false, 0, 0, false, false, 1000, kNightstick},
        {"motorbike rider: pull off", true, 9, 0, false, false, 703, kNightstick},
        {"kind-2 rider: pull off", true, 0, 2, false, false, 703, kNightstick},
        {"boat: pistol drawn, attack it", true, 5, 5, false, false, 1003, kPistol},
        {"boat, shotgun owned: shotgun", true, 5, 5, false, true, 1003, kShotgun},
        {"overturned car: attack it", true, 0, 0, true, false, 1003, kNightstick},
        {"car: to the driver's door", true, 0, 0, false, false, 722, kNightstick},
    };
    // All cases share one officer, suspect and car, so each pass first resets the weapons and the
    // seat and then writes every vehicle property the choice depends on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisarmOfficer();
        if (c.ownsShotgun)
            officer->ReceiveWeapon(kShotgun, 5);
        LeaveVehicle(suspect);
        if (c.inVehicle)
            SeatDriver(suspect, car);
        car->physicsClass = c.physicsClass;
        car->vehicleKind = c.kind;
        // The matrix is ensured before its up vector is written. An up vector with z = -1 turns
        // the car upside down; z = 1 sets it on its wheels again for the next case.
        car->EnsureMatrix();
        car->GetFullMatrix().up = CVec3(0.0f, 0.0f, c.overturned ? -1.0f : 1.0f);
        CTaskComplexArrestPed arrest(suspect);
        // The child is never handed to arrest through SetChild, so the caller owns it and has to
        // free it.
        std::unique_ptr<CTask> first(arrest.MakeFirstChild(officer));
        EXPECT_EQ(TypeOf(first.get()), c.expected);
        EXPECT_EQ(officer->CurrentWeaponType(), c.weaponAfter);
        // The officer had no pistol, so the task supplied one, with 10 rounds.
        if (c.weaponAfter == kPistol) {
            EXPECT_EQ(officer->CurrentWeapon().ammoTotal, 10);
        }
    }
}

// Checks what follows a finished fight or run-up. The officer stands at the origin, so the
// position is also the offset: (2, 1, 0) is 2.24 away and near enough, (3, 1, 0) is 3.16 away and
// too far. The point (1, 0, -2.5) is only 2.69 away but still leads to a run-up, so the height
// difference counts separately.
TEST_F(PoliceTest, ArrestRunsUpToALyingSuspectBeforeTheGunpoint)
{
    struct Case {
        const char* name;
        CVec3 at;
        bool lying;
        float health;
        bool alreadyArrested;
        // Type number of the child that has just ended: 1000 for the fight, 907 for the run-up.
        // The arrived column has a meaning for 907 only.
        int32_t finished;
        bool arrived;
        int32_t expected;
    } cases[] = {
        {"lying within 3: gunpoint", CVec3(2.0f, 1.0f, 0.0f), true, 100.0f, false, 1000, false, 1100},
        {"lying beyond 3: run up", CVec3(3.0f, 1.0f, 0.0f), true, 100.0f, false, 1000, false, 907},
        {"lying 2.5 below: run up", CVec3(1.0f, 0.0f, -2.5f), true, 100.0f, false, 1000, false, 907},
        {"standing: fight on", CVec3(1.0f, 0.0f, 0.0f), false, 100.0f, false, 1000, false, 1000},
        {"dead after the fight: gunpoint", CVec3(1.0f, 0.0f, 0.0f), false, 0.0f, false, 1000, false, 1100},
        {"run up, arrived, lying near: gunpoint", CVec3(1.0f, 0.0f, 0.0f), true, 100.0f, false, 907, true, 1100},
        {"run up, not arrived: fight", CVec3(1.0f, 0.0f, 0.0f), true, 100.0f, false, 907, false, 1000},
        {"arrested by another: run up", CVec3(9.0f, 0.0f, 0.0f), false, 100.0f, true, 1000, false, 907},
        {"arrested by another, arrived: gunpoint", CVec3(1.0f, 0.0f, 0.0f), false, 100.0f, true, 907, true, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the knocked-down task of the previous case; otherwise a suspect meant to be
        // standing would still be lying.
        suspect->mind->taskManager.DeleteAll();
        suspect->SetPosition(c.at);
        suspect->health = c.health;
        suspect->SetPedFlag(PED_FLAG_BEING_ARRESTED, c.alreadyArrested);
        if (c.lying)
            Knock(suspect);
        CTaskComplexArrestPed arrest(suspect);
        if (c.finished == 907) {
            // Built through the arrest task itself, so MakeNextChild finds a real seek task to
            // read. The arrived flag is set by hand, which saves walking the officer there.
            auto* seek = static_cast<CTaskComplexSeekEntity*>(arrest.BuildChild(907, officer));
            if (c.arrived)
                seek->flags |= CTaskComplexSeekEntity::SEEK_ARRIVED;
            arrest.SetChild(seek);
        } else {
            arrest.SetChild(arrest.BuildChild(c.finished, officer));
        }
        std::unique_ptr<CTask> next(arrest.MakeNextChild(officer));
        ASSERT_EQ(TypeOf(next.get()), c.expected);
        // The run-up stops 3 units from a lying suspect but already 4 units from one whom another
        // officer is arresting.
        if (c.expected == 907) {
            EXPECT_FLOAT_EQ(static_cast<CTaskComplexSeekEntity*>(next.get())->arrivalRadius,
                            c.alreadyArrested ? 4.0f : 3.0f);
        }
        if (c.lying && c.expected == 1100) {
            // Choosing the gunpoint also reaches into the suspect's own task and stretches its
            // lying time to 100000, so that the suspect does not get up in the middle of the
            // arrest.
            auto* down = static_cast<CTaskComplexKnockedDown*>(suspect->mind->taskManager.GetPrimary(0));
            EXPECT_EQ(down->lyingTime, 100000) << "held down";
        }
    }
}

// Follows one arrest task through the doors of a car, then through a locked car and finally
// through the deletion of that car. The steps run in order on the same task, so their order is
// part of the test.
TEST_F(PoliceTest, ArrestSwitchesDoorsAndAttacksALockedCar)
{
    SeatDriver(suspect, car);
    officer->ReceiveWeapon(kPistol, 30);
    // The pistol is owned but put away, so finding it in hand after the steps proves that the
    // arrest task drew it.
    officer->currentSlot = 1;
    CTaskComplexArrestPed arrest(suspect);
    std::unique_ptr<CTask> first(arrest.MakeFirstChild(officer));
    ASSERT_EQ(TypeOf(first.get()), 722);

    // Driver's door blocked, the other clear: the other door; then both blocked: a gun drawn, attack the car; the
    // suspect out: fight it.
    struct Step {
        const char* name;
        int32_t running;
        // The first answer belongs to the door now being approached and the second to the opposite
        // one, which is tested when the first is blocked. Two blocked doors keep the approach at
        // 722 but give way to the attack at 728, so the officer goes round the car once before
        // giving up.
        std::deque<bool> doorLines;
        bool suspectOut;
        int32_t expected;
    } steps[] = {
        {"driver's door clear: keep", 722, {true}, false, 722},
        {"driver's door blocked: the other", 722, {false, true}, false, 728},
        {"both blocked at the driver's: keep", 722, {false, false}, false, 722},
        {"other door clear: keep", 728, {true}, false, 728},
        {"other door blocked, driver's clear: back", 728, {false, true}, false, 722},
        {"both blocked: attack the car", 728, {false, false}, false, 1003},
        {"out of the car: fight", 1003, {}, true, 1000},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        LeaveVehicle(suspect);
        if (!st.suspectOut)
            SeatDriver(suspect, car);
        // The leaf reports the type number in its third argument; the second says whether it
        // agrees to be aborted. SuperviseChild can then be tested for a child that never really
        // ran.
        arrest.SetChild(new TestLeaf(-1, true, st.running));
        g_doorLines = st.doorLines;
        CTask* next = arrest.SuperviseChild(officer);
        EXPECT_EQ(TypeOf(next), st.expected);
        // The same pointer means that the running child stays, so a new task is installed only
        // when the pointer differs.
        if (next != arrest.child)
            arrest.SetChild(next);
    }
    EXPECT_EQ(officer->CurrentWeaponType(), kPistol) << "armed before attacking the car";

    // A door approach that found the car locked: remembered, and the fight is kept while the suspect sits in it.
    DisarmOfficer();
    SeatDriver(suspect, car);
    car->doorLock = DOOR_LOCK_LOCKED;
    auto* entry = static_cast<CTaskComplexCarEntry*>(arrest.BuildChild(722, officer));
    // This bit, set by hand, is how the entry task tells the arrest that the car was locked.
    // MakeNextChild reads it and stores the car in lockedVehicle.
    entry->modeFlags |= 0x02;
    arrest.SetChild(entry);
    // MakeNextChild is evaluated first, so it can still read the finished entry task before
    // SetChild replaces it.
    arrest.SetChild(arrest.MakeNextChild(officer));
    EXPECT_EQ(arrest.lockedVehicle, car);
    ASSERT_EQ(TypeOf(arrest.child), 1000);
    arrest.SetChild(new TestLeaf(-1, true, 1000));
    EXPECT_EQ(arrest.SuperviseChild(officer), arrest.child) << "the locked car is not tried again";
    car->doorLock = DOOR_LOCK_UNLOCKED;
    // Both the door lock and the remembered car are reset before the retry, and the arrest then
    // goes for the driver's door again.
    UntrackRef(arrest.lockedVehicle);
    std::unique_ptr<CTask> retry(arrest.SuperviseChild(officer));
    EXPECT_EQ(TypeOf(retry.get()), 722) << "an open car is";
    arrest.SetChild(new TestLeaf(-1, true, 1000));
    // The car is remembered again as a tracked reference, so that deleting it below can be seen to
    // clear the pointer.
    RetargetRef(arrest.lockedVehicle, car);

    // The locked car deleted: the reference reads none.
    LeaveVehicle(suspect);
    car->driver = nullptr;
    car->m_modelIndex = -1;
    delete car;
    // Tells TearDown that the car is already gone and prevents a second delete.
    car = nullptr;
    EXPECT_EQ(arrest.lockedVehicle, nullptr);
}

// The hold never finishes by itself and refuses both milder kinds of abort, so another task or
// event has to end it with an immediate abort or, as a later test shows, with a hurt of the
// officer.
TEST_F(PoliceTest, GunpointHoldsTheSuspectUntilEndedFromOutside)
{
    MakePlayer(suspect, 0);
    suspect->SetPosition(CVec3(2.0f, 2.0f, 0.0f));
    auto* hold = new CTaskSimpleArrestPed(suspect);
    // From here the task manager owns the task. The raw pointer stays usable for the checks
    // because the task remains in slot 3.
    officer->mind->taskManager.AssignPrimary(hold, 3);
    world.Frame();
    EXPECT_EQ(officer->CurrentWeaponType(), kPistol) << "the nightstick gives way to a pistol";
    EXPECT_EQ(officer->CurrentWeapon().ammoTotal, 10);
    EXPECT_NE(TaskTestWorld::Anim(officer, kArrestAnim), nullptr);
    EXPECT_EQ(suspect->pedState, PED_ARRESTED);
    EXPECT_EQ(officer->pedState, 49);
    EXPECT_TRUE(suspect->HasPedFlag(PED_FLAG_BEING_ARRESTED));
    EXPECT_EQ(CPlayerRecord::ms_players[0].arrestingOfficer, officer);

    world.Frames(200);
    ASSERT_EQ(officer->mind->taskManager.GetPrimary(3), hold) << "never ends by itself";
    // A heading of 0 looks along +y, and the angle is atan2(-dx, dy). With the suspect at (2, 2)
    // that gives atan2(-2, 2) = -0.785, an eighth of a turn.
    EXPECT_NEAR(officer->desiredHeading, std::atan2(-2.0f, 2.0f), 0.05f) << "faces the suspect";
    EXPECT_FALSE(hold->RequestAbort(officer, ABORT_URGENCY_ASK, nullptr));
    EXPECT_FALSE(hold->RequestAbort(officer, ABORT_URGENCY_URGENT, nullptr));

    // An immediate abort takes the anim out at once.
    CAnimBlendAssociation* anim = hold->anim;
    // The animation is fetched before the abort because the abort clears the task's own pointer;
    // the copy is needed to check the blend speed afterwards.
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(hold->RequestAbort(officer, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_FLOAT_EQ(anim->blendDelta, -1000.0f);
    EXPECT_EQ(hold->anim, nullptr);
}

// A suspect may be deleted while held. The task must then see an empty target, leave the officer's
// heading alone and carry on without finishing.
TEST_F(PoliceTest, GunpointKeepsTheHeadingWhenTheSuspectVanishes)
{
    // Created outside the world so that the test can delete the ped at a moment of its choosing.
    auto* runaway = new CPedEntity(4);
    ASSERT_NE(runaway, nullptr);
    runaway->SetPosition(CVec3(-3.0f, 0.0f, 0.0f));
    {
        CTaskSimpleArrestPed hold(runaway);
        hold.Perform(officer);
        ASSERT_NE(hold.anim, nullptr);
        hold.Perform(officer);
        // The suspect is at (-3, 0), so the officer turns to atan2(3, 0) = 1.57. Setting 1.0
        // afterwards makes any further turning by the task visible.
        EXPECT_NEAR(officer->heading, std::atan2(3.0f, 0.0f), 0.05f);
        officer->heading = 1.0f;
        delete runaway;
        EXPECT_EQ(hold.target, nullptr);
        EXPECT_FALSE(hold.Perform(officer));
        EXPECT_FLOAT_EQ(officer->heading, 1.0f);
    }
    // The world runs on after the task has gone out of scope, with the officer still in it, to
    // show that he can be updated without the task that started his animation.
    world.Frames(2);
}

// Any hurt lets the hold be aborted, but only a fatal one frees the suspect. The freed suspect
// returns to a state that fits the place: driving when seated in the car, none when on foot.
TEST_F(PoliceTest, FatalHurtOfTheOfficerReleasesTheSuspect)
{
    for (const bool inCar : {false, true}) {
        SCOPED_TRACE(inCar ? "in a car" : "on foot");
        LeaveVehicle(suspect);
        if (inCar)
            SeatDriver(suspect, car);
        CTaskSimpleArrestPed hold(suspect);
        hold.Perform(officer);
        ASSERT_EQ(suspect->pedState, PED_ARRESTED);
        CEventHurt blow(suspect, 0, 0, 3, 0);
        EXPECT_TRUE(hold.RequestAbort(officer, ABORT_URGENCY_URGENT, &blow)) << "a hurt ends it";
        EXPECT_EQ(suspect->pedState, PED_ARRESTED) << "not fatal: still held";
        // The result is written into the event by hand; the same event object turns from a
        // harmless hurt into a fatal one, and nothing else changes between the two calls.
        blow.result.killed = 1;
        EXPECT_TRUE(hold.RequestAbort(officer, ABORT_URGENCY_URGENT, &blow));
        EXPECT_EQ(suspect->pedState, inCar ? PED_DRIVING : PED_NONE);
        EXPECT_FALSE(suspect->HasPedFlag(PED_FLAG_BEING_ARRESTED));
    }
}

TEST_F(PoliceTest, ArrestEndsWhenTheSuspectDies)
{
    CTaskComplexArrestPed arrest(suspect);
    arrest.SetChild(arrest.MakeFirstChild(officer));
    ASSERT_EQ(TypeOf(arrest.child), 1000);
    EXPECT_EQ(arrest.SuperviseChild(officer), arrest.child);
    suspect->health = 0.0f;
    // Death during the fight ends the whole arrest here. A suspect found dead when the fight has
    // already finished goes through MakeNextChild instead, which picks the gunpoint.
    EXPECT_EQ(arrest.SuperviseChild(officer), nullptr);
}

// ---- Pursuit ----

TEST_F(PoliceTest, ChaseTakesTheNearerPlayerUnlessDrivingFast)
{
    CPedEntity* second = world.AddPed(4);
    MakePlayer(suspect, 0);
    MakePlayer(second, 1);
    CVehicleEntity* other = new CVehicleEntity;
    ASSERT_NE(other, nullptr);
    // The officer is at the origin, so the y values are the distances. A driving player is left
    // out once distance times speed passes a limit between 3.9 (6 x 0.65) and 4.2 (6 x 0.7), even
    // if nearer than the other player. With equal distances the first player wins.
    struct Case {
        const char* name;
        float firstY, secondY;
        float firstSpeed;   // in a car when above 0
        int32_t freeSlots;
        CPedEntity* expected;
    } cases[] = {
        {"equally far: player 1", 6.0f, -6.0f, 0.0f, 10, suspect},
        {"player 2 nearer", 6.0f, -5.0f, 0.0f, 10, second},
        {"player 1 driving, d x v = 3.9: still chosen", 6.0f, -7.0f, 0.65f, 10, suspect},
        {"player 1 driving, d x v = 4.2: left out", 6.0f, -7.0f, 0.7f, 10, second},
        {"no cop may pursue: nobody", 6.0f, -7.0f, 0.0f, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeaveVehicle(suspect);
        suspect->SetPosition(CVec3(0.0f, c.firstY, 0.0f));
        second->SetPosition(CVec3(0.0f, c.secondY, 0.0f));
        if (c.firstSpeed > 0.0f) {
            SeatDriver(suspect, car);
            car->moveSpeed = CVec3(c.firstSpeed, 0.0f, 0.0f);
        }
        // Rebuilding the object in place keeps its address, so the pointer in the player record
        // stays valid.
        std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
        wanted.maxPursuers = static_cast<uint8_t>(c.freeSlots);
        {
            // The inner block destroys the chase before the last check of the case, which expects
            // its destructor to have taken the officer off the list of pursuers.
            CTaskComplexPoliceChasePlayer chase;
            std::unique_ptr<CTask> first(chase.MakeFirstChild(officer));
            EXPECT_EQ(chase.player, c.expected);
            // The officer is noted in every case, even when no player could be chosen and the
            // chase has no child.
            EXPECT_EQ(chase.officer, officer);
            if (c.expected) {
                EXPECT_EQ(TypeOf(first.get()), 1101);
                EXPECT_EQ(static_cast<CTaskComplexArrestPed*>(first.get())->target, c.expected);
                EXPECT_TRUE(wanted.IsPursuer(officer));
            } else {
                EXPECT_EQ(first, nullptr);
                EXPECT_EQ(chase.flags & CTaskComplexPoliceChasePlayer::CHASE_PLAYER_FOUND, 0);
            }
        }
        EXPECT_FALSE(wanted.IsPursuer(officer)) << "dropped with the task";
    }
    delete other;
    second->playerData = nullptr;
}

// The chase ends when the officer is no longer on the player's list of pursuers. What follows
// depends on the wanted level first and then on how near the officer's own car is: exactly 5 units
// already counts as too far.
TEST_F(PoliceTest, ChaseEndsBackAtTheCarOrWithAHeadScratch)
{
    MakePlayer(suspect, 0);
    struct Case {
        const char* name;
        int32_t level;
        bool ownCar;
        float carY;
        int32_t expected;
    } cases[] = {
        {"no car: stand", 2, false, 0.0f, 203},
        {"car 5 away: stand", 2, true, 5.0f, 203},
        {"car near: walk to it", 2, true, 4.9f, 907},
        {"wanted no more: scratch the head", 0, true, 4.0f, 421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue outlives each case, so a car event left from an earlier one would otherwise be
        // found again.
        officer->mind->eventQueue.FlushAll(false);
        std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
        wanted.maxPursuers = 10;
        wanted.level = c.level;
        officer->SetVehicle(c.ownCar ? car : nullptr);
        car->SetPosition(CVec3(0.0f, c.carY, 0.0f));
        CTaskComplexPoliceChasePlayer chase;
        chase.SetChild(chase.MakeFirstChild(officer));
        ASSERT_EQ(TypeOf(chase.child), 1101);
        // The arrest child is replaced by a leaf with the same number, so the outcome depends on
        // the chase alone and not on how the arrest is going.
        chase.SetChild(new TestLeaf(-1, true, 1101));
        EXPECT_EQ(chase.SuperviseChild(officer), chase.child) << "a pursuer goes on";
        wanted.RemovePursuer(officer);
        CTask* next = chase.SuperviseChild(officer);
        EXPECT_EQ(TypeOf(next), c.expected);
        const CEvent* posted = officer->mind->eventQueue.FindByType(28);
        EXPECT_EQ(posted != nullptr, c.expected == 421) << "the car event goes with the head scratch";
        if (posted) {
            EXPECT_EQ(static_cast<const CEventKind28*>(posted)->vehicle.Get(), car);
        }
        // Hands the new child to the chase, which then frees it at the end of the case.
        chase.SetChild(next);
    }
    officer->SetVehicle(nullptr);
}

// With the script's police response off, the chase of the player on foot and the car crew pursuing a player give
// up at once; a crew after another ped goes on, and with the switch back on the chase starts again.
TEST_F(PoliceTest, ThePoliceResponseSwitchMakesThePlayersPursuersGiveUp)
{
    MakePlayer(suspect, 0);
    std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
    wanted.maxPursuers = 10;
    wanted.level = 2;
    // This is a global switch outside the fixture; the test sets it back to 1 further down.
    CScriptEngine::policeResponseOn = 0;
    {
        CTaskComplexPoliceChasePlayer chase;
        EXPECT_EQ(chase.MakeFirstChild(officer), nullptr);
        EXPECT_FALSE(wanted.IsPursuer(officer));
        // No child was created while the switch was off, so a leaf is put in by hand to reach the
        // path of a chase that is already running.
        chase.SetChild(new TestLeaf(-1, true, 1101));
        EXPECT_EQ(chase.SuperviseChild(officer), nullptr) << "a running chase gives up";
    }
    SeatDriver(officer, car);
    {
        CTaskComplexPoliceCarCrew crew(car, nullptr, suspect, false);
        EXPECT_EQ(crew.MakeFirstChild(officer), nullptr);
        crew.SetChild(new TestLeaf(-1, true, 724));
        EXPECT_EQ(crew.SuperviseChild(officer), nullptr);
    }
    {
        // This ped is not linked to any player record, and that is why the switch does not affect
        // the crew following it.
        CPedEntity* other = world.AddPed(4);
        CTaskComplexPoliceCarCrew crew(car, nullptr, other, false);
        crew.SetChild(crew.MakeFirstChild(officer));
        ASSERT_EQ(TypeOf(crew.child), 709) << "another ped is still pursued";
        EXPECT_EQ(crew.SuperviseChild(officer), crew.child);
    }
    LeaveVehicle(officer);
    CScriptEngine::policeResponseOn = 1;
    CTaskComplexPoliceChasePlayer chase;
    std::unique_ptr<CTask> first(chase.MakeFirstChild(officer));
    EXPECT_EQ(TypeOf(first.get()), 1101);
}

// Walks one crew without a partner through a whole pursuit: waiting in the car, getting out,
// chasing on foot, getting back in and chasing by car. Each part relies on the flags and the
// vehicle links left by the one before.
TEST_F(PoliceTest, LoneCrewLeavesAfterItsDelaysAndGetsBackInWhenTheTargetDrivesOff)
{
    SeatDriver(officer, car);
    MakePlayer(suspect, 0);
    CTaskComplexPoliceCarCrew crew(car, nullptr, suspect, false);
    crew.SetChild(crew.MakeFirstChild(officer));
    ASSERT_EQ(TypeOf(crew.child), 709);
    EXPECT_TRUE(crew.flags & CTaskComplexPoliceCarCrew::CREW_ALONE) << "no partner: alone";

    // First stop: 3.0 to 5.0 s; later stops 0.25 to 1.5 s.
    struct Delay {
        bool firstStop;
        int32_t low, high;
    };
    // The delay is drawn at random, so each range is sampled eight times. The lower bound belongs
    // to the range and the upper one does not.
    for (const Delay d : {Delay{true, 3000, 5000}, Delay{false, 250, 1500}}) {
        for (int32_t draw = 0; draw < 8; ++draw) {
            crew.flags = static_cast<uint8_t>(CTaskComplexPoliceCarCrew::CREW_ALONE |
                                              CTaskComplexPoliceCarCrew::CREW_LEAVE_NEXT |
                                              (d.firstStop ? CTaskComplexPoliceCarCrew::CREW_FIRST_STOP : 0));
            // A timer that counts as not started makes the next SuperviseChild draw a new delay.
            crew.exitTimer.started = 0;
            crew.SetChild(new TestLeaf(-1, true, 709));
            EXPECT_EQ(crew.SuperviseChild(officer), crew.child);
            ASSERT_TRUE(crew.exitTimer.started);
            EXPECT_GE(crew.exitTimer.interval, d.low);
            EXPECT_LT(crew.exitTimer.interval, d.high);
        }
    }
    // The delay runs out: out of the car (the mission dropped).
    car->driveState.driveMission = 5;
    // The last draws of the loop were for a later stop, whose delay is below 1500 ms, so this step
    // is certain to run it out.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1500);
    CTask* next = crew.SuperviseChild(officer);
    EXPECT_EQ(TypeOf(next), 704);
    EXPECT_EQ(car->driveState.driveMission, 0);
    EXPECT_FALSE(crew.flags & CTaskComplexPoliceCarCrew::CREW_LEAVE_NEXT);
    crew.SetChild(next);

    // On foot chasing while the target sits in another car close by and still: the chase goes on; once that car
    // moves off, the officer gets back in.
    LeaveVehicle(officer);
    // The officer is on foot but keeps the police car as his vehicle; getting back in needs to
    // know which car that is.
    officer->SetVehicle(car);
    car->driver = nullptr;
    CVehicleEntity* getaway = new CVehicleEntity;
    ASSERT_NE(getaway, nullptr);
    getaway->SetPosition(CVec3(0.0f, 8.0f, 0.0f));
    SeatDriver(suspect, getaway);
    car->SetPosition(CVec3(0.0f, 3.0f, 0.0f));
    crew.SetChild(new TestLeaf(-1, true, 1103));
    EXPECT_EQ(TypeOf(crew.SuperviseChild(officer)), 1103);
    getaway->moveSpeed = CVec3(0.2f, 0.0f, 0.0f);
    next = crew.SuperviseChild(officer);
    EXPECT_EQ(TypeOf(next), 701);
    EXPECT_EQ(officer->mind->decisionTable, 6);
    crew.SetChild(next);

    // Back in: the car chase starts, noting that the target drives; the target on foot again gives a fresh chase.
    SeatDriver(officer, car);
    // The child that has just ended is the one for getting back in, and the suspect is driving at
    // this moment, so the flag for a target in a vehicle is set along with the chase.
    next = crew.MakeNextChild(officer);
    ASSERT_EQ(TypeOf(next), 724);
    EXPECT_TRUE(crew.flags & CTaskComplexPoliceCarCrew::CREW_TARGET_WAS_IN_VEHICLE);
    crew.SetChild(new TestLeaf(-1, true, 724));
    // This chase was never given to the crew, which runs a leaf with the same number instead, so
    // the test frees it itself.
    delete next;
    EXPECT_EQ(TypeOf(crew.SuperviseChild(officer)), 724);
    EXPECT_EQ(crew.SuperviseChild(officer), crew.child) << "unchanged: kept";
    LeaveVehicle(suspect);
    getaway->driver = nullptr;
    next = crew.SuperviseChild(officer);
    EXPECT_EQ(TypeOf(next), 724);
    // The old and the new child share type 724, so only the pointers can show that the chase was
    // really replaced. The cause is the change from a seated target to one on foot, seen by
    // comparing with the stored flag.
    EXPECT_NE(next, crew.child) << "a fresh chase";
    EXPECT_FALSE(crew.flags & CTaskComplexPoliceCarCrew::CREW_TARGET_WAS_IN_VEHICLE);
    crew.SetChild(next);
    // The crew lives until the end of the test, longer than the getaway car, so its child is
    // released before that car is deleted.
    crew.SetChild(nullptr);
    car->SetCountedAsPolice(false);
    delete getaway;
}

// Builds the car chase directly for each wanted level and checks the speed, the target and the
// mission handed to it, without running the crew.
TEST_F(PoliceTest, TheCarChaseOfAPlayerFollowsTheWantedLevel)
{
    // The pursuit speed by level: a slow patrol, fixed values, then a share of the car's top speed (2.0 x 60 = 120).
    // The crew hands it over in the chase's fourth argument, before the fixed 10.
    CCarHandling handling{};
    handling.transmission.topSpeed = 2.0f;
    car->handling = &handling;
    SeatDriver(officer, car);
    MakePlayer(suspect, 0);
    CVehicleEntity* getaway = new CVehicleEntity;
    SeatDriver(suspect, getaway);
    CTaskComplexPoliceCarCrew crew(car, nullptr, suspect, false);
    struct Case {
        int32_t level;
        int32_t lowSpeed, highSpeed;   // inclusive
    };
    // With a top speed of 120, levels 3, 4 and 6 come to 90, 120 and 130 percent: 108, 144 and
    // 156. Level 0 draws a value from 12 to 15, while levels 1 and 2 do not depend on the car at
    // all.
    const Case cases[] = {{0, 12, 15}, {1, 25, 25}, {2, 34, 34}, {3, 108, 108}, {4, 144, 144}, {6, 156, 156}};
    for (const Case& c : cases) {
        wanted.level = c.level;
        bool seen[2] = {};
        for (int32_t draw = 0; draw < 32; ++draw) {
            std::unique_ptr<CTask> chase(crew.BuildChild(724, officer));
            ASSERT_EQ(TypeOf(chase.get()), 724);
            const auto* drive = static_cast<const CTaskComplexDriveToEntity*>(chase.get());
            EXPECT_EQ(drive->targetEntity, getaway) << c.level;
            // The pursuit speed is read back from driveStyle, while the field called speed holds
            // the fixed 10.
            EXPECT_GE(drive->driveStyle, c.lowSpeed) << c.level;
            EXPECT_LE(drive->driveStyle, c.highSpeed) << c.level;
            EXPECT_EQ(drive->speed, 10.0f);
            ASSERT_TRUE(drive->mission == 2 || drive->mission == 4) << c.level << " " << drive->mission;
            // Entry 0 records mission 2, the ramming one, and entry 1 records mission 4, the
            // interception. The choice is random, so 32 draws are collected before checking which
            // of them came up.
            seen[drive->mission == 2 ? 0 : 1] = true;
        }
        // Below level 2 the chase only intercepts; from 2 up it also rams.
        EXPECT_EQ(seen[0], c.level >= 2) << c.level;
        EXPECT_TRUE(seen[1]) << c.level;
    }
    // A player on foot is run down on foot's mission.
    LeaveVehicle(suspect);
    // The wanted level is still 6 from the last case, which is why the speed on foot's mission is
    // 156 again.
    getaway->driver = nullptr;
    std::unique_ptr<CTask> chase(crew.BuildChild(724, officer));
    EXPECT_EQ(static_cast<const CTaskComplexDriveToEntity*>(chase.get())->mission, 43);
    EXPECT_EQ(static_cast<const CTaskComplexDriveToEntity*>(chase.get())->driveStyle, 156);
    chase.reset();
    // The handling data is a local variable, so the car has to let go of it before the test
    // returns.
    car->handling = nullptr;
    delete getaway;
}

// The crew lets its child decide whether an abort is possible. Once the child agrees, a fatal hurt
// also brings the car to rest by clearing its mission and its cruise speed; a lesser hurt leaves
// the status as it was.
TEST_F(PoliceTest, FatalHurtOfTheDrivingOfficerStopsThePoliceCar)
{
    SeatDriver(officer, car);
    car->driveState.driveMission = 5;
    car->driveState.cruiseSpeed = 30;
    car->SetStatus(0);
    CTaskComplexPoliceCarCrew crew(car, nullptr, suspect, true);
    crew.SetChild(new TestLeaf(-1, true, 709));
    CEventHurt blow(suspect, 0, 0, 3, 0);
    EXPECT_TRUE(crew.RequestAbort(officer, ABORT_URGENCY_URGENT, &blow));
    EXPECT_EQ(car->GetStatus(), 0) << "not fatal";
    blow.result.killed = 1;
    EXPECT_TRUE(crew.RequestAbort(officer, ABORT_URGENCY_URGENT, &blow));
    EXPECT_EQ(car->GetStatus(), 4);
    EXPECT_EQ(car->driveState.driveMission, 0);
    EXPECT_EQ(car->driveState.cruiseSpeed, 0);
    crew.SetChild(new TestLeaf(-1, false, 709));
    EXPECT_FALSE(crew.RequestAbort(officer, ABORT_URGENCY_URGENT, &blow)) << "a refusing child keeps it";
}

// ---- Tackling criminal peds ----

// Police officers of the police class and criminals, made outside the world's ped list and deleted by the test.
class TackleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CPlayerRecord::currentPlayer = 0;
        GameRandomSeed(11);
        cop = Cop(CVec3(0.0f, 0.0f, 0.0f));
        crook = Crook(CVec3(0.0f, 10.0f, 0.0f));
    }
    void TearDown() override
    {
        // The jobs go first because ending one resets the marks on the police car, which therefore
        // has to exist still. The cars are then emptied and deleted, and the peds follow last.
        tasks.clear();
        for (CPedEntity* p : peds) {
            p->mind->taskManager.DeleteAll();
            LeaveVehicle(p);
        }
        for (CVehicleEntity* v : cars) {
            v->driver = nullptr;
            // A reference to the pointer is needed here, so that the seat itself is cleared and
            // not a copy of it.
            for (CPedEntity*& p : v->passengers)
                p = nullptr;
            delete v;
        }
        for (CPedEntity* p : peds)
            delete p;
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
    }
    CPolicePed* Cop(const CVec3& at)
    {
        auto* p = new CPolicePed(0);
        p->SetPosition(at);
        // Starts every ped without tasks, so that a test sees nothing but those it assigns.
        p->mind->taskManager.DeleteAll();
        peds.push_back(p);
        return p;
    }
    CPedEntity* Crook(const CVec3& at)
    {
        auto* p = new CPedEntity(20);
        p->SetPosition(at);
        p->mind->taskManager.DeleteAll();
        peds.push_back(p);
        return p;
    }
    CVehicleEntity* Car(const CVec3& at)
    {
        auto* v = new CVehicleEntity;
        v->SetPosition(at);
        cars.push_back(v);
        return v;
    }
    // Sets both sides of the link by hand: the ped knows its car and carries the flag, and the car
    // lists the ped and counts it. The seat index starts at 0 and does not include the driver.
    void Passenger(CPedEntity* p, CVehicleEntity* v, int32_t seat)
    {
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        v->passengers[seat] = p;
        ++v->passengerCount;
    }
    CTaskComplexPoliceTackleCriminal* Task(CPedEntity* criminal, bool reckless)
    {
        // The fixture owns every job made here. The returned pointer stays valid until the tasks
        // list is cleared, even when more jobs are added, since the list moves the owners and not
        // the jobs.
        tasks.emplace_back(new CTaskComplexPoliceTackleCriminal(criminal, reckless));
        return tasks.back().get();
    }
    // Finds the event with which an officer hands a task to another ped; null when none is
    // waiting.
    static const CEventKind36* Order(const CPedEntity* p)
    {
        return static_cast<const CEventKind36*>(p->mind->eventQueue.FindByType(36));
    }

    TaskTestWorld world;
    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> cars;
    std::vector<std::unique_ptr<CTaskComplexPoliceTackleCriminal>> tasks;
    CPolicePed* cop = nullptr;
    CPedEntity* crook = nullptr;
};

// Such a job is refused unless the criminal on foot carries the flag or the car is marked as
// recklessly driven. The flag on foot starts it at once, while the car leaves it to chance.
TEST_F(TackleTest, RecklessOnlyJobsNeedTheFlagOrOneChanceInThree)
{
    EXPECT_EQ(Task(crook, true)->MakeFirstChild(cop), nullptr) << "on foot without the flag";
    crook->SetPedFlag(64 + 43, true);
    std::unique_ptr<CTask> first(Task(crook, true)->MakeFirstChild(cop));
    EXPECT_EQ(TypeOf(first.get()), 1000);
    crook->SetPedFlag(64 + 43, false);

    CVehicleEntity* getaway = Car(CVec3(0.0f, 10.0f, 0.0f));
    SeatDriver(crook, getaway);
    EXPECT_EQ(Task(crook, true)->MakeFirstChild(cop), nullptr) << "a car not driven recklessly";
    getaway->SetVehicleFlag(VehicleFlag::recklessDriver, true);
    int32_t started = 0;
    // One chance in three gives about 100 starts in 300 tries, with a standard deviation near 8.
    // The bounds of 70 and 130 therefore leave room of more than three deviations on either side.
    for (int32_t i = 0; i < 300; ++i) {
        std::unique_ptr<CTask> child(Task(crook, true)->MakeFirstChild(cop));
        started += child != nullptr;
        tasks.clear();
    }
    EXPECT_GT(started, 70);
    EXPECT_LT(started, 130);

    // A copy drops the reckless-only flag; a player or a mission ped is never the criminal.
    std::unique_ptr<CTask> copy(Task(crook, true)->Duplicate());
    EXPECT_EQ(static_cast<CTaskComplexPoliceTackleCriminal*>(copy.get())->recklessOnly, 0);
    EXPECT_EQ(static_cast<CTaskComplexPoliceTackleCriminal*>(copy.get())->criminal, crook);
    crook->creatorKind = PED_CREATOR_MISSION;
    EXPECT_EQ(Task(crook, false)->criminal, nullptr);
}

// The driver takes the lead and starts the car chase; the officer beside him receives an event
// carrying task type 1105 and the criminal, and makes his own job from that.
TEST_F(TackleTest, ThePartnerGetsTheJobByEvent)
{
    CVehicleEntity* police = Car(CVec3(0.0f, 0.0f, 0.0f));
    CPolicePed* mate = Cop(CVec3(0.0f, 0.0f, 0.0f));
    SeatDriver(cop, police);
    Passenger(mate, police, 0);
    CVehicleEntity* getaway = Car(CVec3(0.0f, 30.0f, 0.0f));
    SeatDriver(crook, getaway);

    auto* lead = Task(crook, false);
    std::unique_ptr<CTask> first(lead->MakeFirstChild(cop));
    EXPECT_EQ(TypeOf(first.get()), 724) << "the driver leads the car chase";
    EXPECT_TRUE(cop->leadingOfficer);
    EXPECT_EQ(cop->partner, mate);
    EXPECT_EQ(crook->mind->decisionTable, 6);
    EXPECT_EQ(cop->trackedPeds[0], crook);
    const CEventKind36* order = Order(mate);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->responseTaskType, 1105);
    EXPECT_EQ(order->entity.Get(), crook);
    EXPECT_TRUE(police->HasVehicleFlag(VehicleFlag::sirenOn));
    // Both cars are marked for the chase: their removal distance widens.
    EXPECT_EQ(police->cullDistance, 255);
    EXPECT_TRUE(police->HasVehicleFlag(VehicleFlag::chasingCop));
    EXPECT_EQ(getaway->cullDistance, 255);

    // The partner, once the leader runs the job for this criminal, sits in and follows.
    cop->mind->taskManager.AssignPrimary(Task(crook, false)->Duplicate(), 3);
    std::unique_ptr<CTask> follow(Task(crook, false)->MakeFirstChild(mate));
    EXPECT_EQ(TypeOf(follow.get()), 709);
    EXPECT_FALSE(mate->leadingOfficer);

    // The job's end clears the police car's marks.
    cop->mind->taskManager.AssignPrimary(nullptr, 3);
    tasks.clear();
    EXPECT_EQ(police->cullDistance, 0);
    EXPECT_FALSE(police->HasVehicleFlag(VehicleFlag::chasingCop));
}

TEST_F(TackleTest, AStoppedCriminalCarNearThePoliceCarTurnsIntoAFight)
{
    CVehicleEntity* police = Car(CVec3(0.0f, 0.0f, 0.0f));
    SeatDriver(cop, police);
    cop->leadingOfficer = 1;
    CVehicleEntity* getaway = Car(CVec3(0.0f, 10.0f, 0.0f));
    SeatDriver(crook, getaway);
    auto* job = Task(crook, false);
    // This test never calls MakeFirstChild on the job, so the officer that it would work with is
    // set by hand.
    RetargetRef(job->officer, cop);
    job->SetChild(new TestLeaf(-1, true, 724));
    // With a time step of 1 the countdown of 3.0 takes 150 frames, so each frame takes off 0.02.
    // The check allows one frame either way for rounding.
    TaskTestWorld::SetTimeStep(1.0f);

    struct Case {
        const char* name;
        float y;
        int32_t framesStill;
        int32_t expectedFrame;   // the first frame answering the fight, -1 none
    } cases[] = {
        {"still near: 3.0 units of countdown", 10.0f, 160, 150},
        {"still but beyond 15 units", 20.0f, 160, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is shared by both cases, so the countdown and the running child are both put
        // back before each one.
        job->stopCountdown = CTaskComplexPoliceTackleCriminal::kStopCountdown;
        job->SetChild(new TestLeaf(-1, true, 724));
        getaway->SetPosition(CVec3(0.0f, c.y, 0.0f));
        int32_t fought = -1;
        for (int32_t frame = 1; frame <= c.framesStill && fought < 0; ++frame) {
            CTask* next = job->SuperviseChild(cop);
            if (next != job->child) {
                EXPECT_EQ(TypeOf(next), 1000);
                fought = frame;
                job->SetChild(next);
            }
        }
        if (c.expectedFrame < 0) {
            EXPECT_EQ(fought, -1);
        } else {
            EXPECT_NEAR(fought, c.expectedFrame, 1);
        }
    }
    // Moving again sets the countdown to 1.0.
    getaway->moveSpeed = CVec3(0.12f, 0.0f, 0.0f);
    job->SetChild(new TestLeaf(-1, true, 724));
    job->SuperviseChild(cop);
    EXPECT_FLOAT_EQ(job->stopCountdown, 1.0f);
}

// Two separate reasons lead to an order for everyone in the car. Health below 250 means getting
// out, whatever the distance; a sound car standing within 6 units of the officer is told to flee.
// The car is at y = 4, so an officer at -50 is 54 away and one at 0 is 4 away.
TEST_F(TackleTest, StopOrderForADamagedOrStandingCar)
{
    CVehicleEntity* getaway = Car(CVec3(0.0f, 4.0f, 0.0f));
    SeatDriver(crook, getaway);
    CPedEntity* rider = Crook(CVec3(0.0f, 4.0f, 0.0f));
    Passenger(rider, getaway, 1);
    struct Case {
        const char* name;
        float health;
        float copY;
        int16_t expected;   // 0: no order
    } cases[] = {
        {"health 249: get out", 249.0f, -50.0f, 704},
        {"health 250, far: none", 250.0f, -50.0f, 0},
        {"health 250, within 6 of the officer: flee with it", 250.0f, 0.0f, 1030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CPedEntity* p : {crook, rider})
            p->mind->eventQueue.FlushAll(false);
        getaway->health = c.health;
        cop->SetPosition(CVec3(0.0f, c.copY, 0.0f));
        cop->leadingOfficer = 1;
        auto* job = Task(crook, false);
        RetargetRef(job->officer, cop);
        job->SetChild(new TestLeaf(-1, true, 1000));
        job->SuperviseChild(cop);
        // The driver and the passenger each get their own event, and both name the officer as the
        // ped it concerns.
        for (CPedEntity* p : {crook, rider}) {
            const CEventKind36* order = Order(p);
            if (!c.expected) {
                EXPECT_EQ(order, nullptr);
                continue;
            }
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->responseTaskType, c.expected);
            EXPECT_EQ(order->entity.Get(), cop);
        }
        tasks.clear();
    }
}

// The officer starts as the passenger who does not lead. The death of the driving partner is
// noticed in the next SuperviseChild, which makes him the leader, clears the partner and has him
// leave the car.
TEST_F(TackleTest, AnOfficerWhosePartnerDiesLeadsAndLeavesTheCar)
{
    CVehicleEntity* police = Car(CVec3(0.0f, 0.0f, 0.0f));
    CPolicePed* mate = Cop(CVec3(0.0f, 0.0f, 0.0f));
    SeatDriver(mate, police);
    Passenger(cop, police, 0);
    cop->SetPartner(mate);
    cop->leadingOfficer = 0;
    auto* job = Task(crook, false);
    RetargetRef(job->officer, cop);
    job->SetChild(new TestLeaf(-1, true, 709));
    CTask* next = job->SuperviseChild(cop);
    EXPECT_EQ(TypeOf(next), 1022) << "the partner drives, the officer shoots from the car";
    job->SetChild(next);
    mate->health = 0.0f;
    next = job->SuperviseChild(cop);
    EXPECT_EQ(TypeOf(next), 704);
    EXPECT_TRUE(cop->leadingOfficer);
    EXPECT_EQ(cop->partner, nullptr);
    job->SetChild(next);
}

// The job refuses the abort but still makes use of the hurt: the attacker joins the officer's list
// of tracked peds. At a distance of 25 or more from the present criminal the job also turns to the
// attacker; at 20 it does not.
TEST_F(TackleTest, HurtByAnotherPedAddsItAndSwitchesOnlyFromAFarTarget)
{
    CPedEntity* attacker = Crook(CVec3(3.0f, 0.0f, 0.0f));
    struct Case {
        const char* name;
        float crookY;
        bool switches;
    } cases[] = {
        {"criminal within 25: kept", 20.0f, false},
        {"criminal 25 away: the attacker", 25.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list kept by the officer, so that the criminal takes entry 0 and the
        // attacker is expected in entry 1 in both cases.
        cop->ReleaseTrackedPeds();
        crook->SetPosition(CVec3(0.0f, c.crookY, 0.0f));
        auto* job = Task(crook, false);
        RetargetRef(job->officer, cop);
        cop->AddTrackedPed(crook);
        job->SetChild(new TestLeaf(-1, true, 1000));
        CEventHurt blow(attacker, 0, 0, 3, 0);
        EXPECT_FALSE(job->RequestAbort(cop, ABORT_URGENCY_URGENT, &blow));
        EXPECT_EQ(blow.age, 1);
        EXPECT_EQ(cop->trackedPeds[1], attacker) << "added to the criminals";
        EXPECT_EQ(job->criminal, c.switches ? attacker : crook);
        CEventHurt own(crook, 0, 0, 3, 0);
        EXPECT_FALSE(job->RequestAbort(cop, ABORT_URGENCY_URGENT, &own)) << "the criminal's own blow is refused";
        tasks.clear();
    }
}

// ---- Roam scans ----

using ScanTest = TackleTest;

// The alias gives the scan tests a suite name of their own on the same fixture. A car is admired
// when it is worth more than 40000, has more than 500 health and is less than 5 units ahead; each
// case misses exactly one of these conditions, apart from the first.
TEST_F(ScanTest, AWalkerAdmiresACostlySoundCarAheadAndThenRestsItsEyes)
{
    CPedEntity* walker = Crook(CVec3(0.0f, 0.0f, 0.0f));
    walker->pedType = 4;
    CVehicleEntity* shiny = Car(CVec3(0.0f, 4.0f, 0.0f));
    CCarHandling handling{};
    shiny->handling = &handling;
    auto* roam = new CTaskComplexRoamNormal(4, 0, true, 0.5f);
    walker->mind->taskManager.AssignPrimary(roam, 3);
    struct Case {
        const char* name;
        int32_t value;
        float health;
        float y;
        bool seen;
    } cases[] = {
        {"worth 40001, sound, 4 ahead", 40001, 1000.0f, 4.0f, true},
        {"worth 40000", 40000, 1000.0f, 4.0f, false},
        {"health 500", 40001, 500.0f, 4.0f, false},
        {"5 ahead", 40001, 1000.0f, 5.0f, false},
        {"behind", 40001, 1000.0f, -4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        walker->mind->eventQueue.FlushAll(false);
        // The scanner's result is written in directly, so the roam task looks at this car without
        // a real search of the surroundings.
        walker->mind->vehicleScanner.entities[0] = shiny;
        handling.value30 = c.value;
        shiny->health = c.health;
        shiny->SetPosition(CVec3(0.0f, c.y, 0.0f));
        roam->nextScanTime = 0;
        // Both clocks are reset: nextScanTime holds back the next look after a success, and
        // scanTimer spaces the scans 50 ms apart. The first call below merely starts the timer.
        roam->scanTimer.started = 0;
        roam->ScanSurroundings(walker);   // starts the 50 ms timer
        EXPECT_EQ(walker->mind->eventQueue.FindByType(21), nullptr) << "nothing before 50 ms";
        TaskTestWorld::SetTime(TaskTestWorld::Time() + 50);
        roam->ScanSurroundings(walker);
        EXPECT_EQ(walker->mind->eventQueue.FindByType(21) != nullptr, c.seen);
        EXPECT_EQ(roam->nextScanTime,
                  c.seen ? static_cast<int32_t>(TaskTestWorld::Time()) + 100000 : 0) << "postponed by 100 s";
    }
    // Postponed: nothing is looked at for 100 s.
    walker->mind->eventQueue.FlushAll(false);
    handling.value30 = 50000;
    shiny->health = 1000.0f;
    shiny->SetPosition(CVec3(0.0f, 4.0f, 0.0f));
    roam->nextScanTime = static_cast<int32_t>(TaskTestWorld::Time()) + 100000;
    // Only 99 of the 100 seconds have passed, so a car that meets every condition is still
    // ignored.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 99000);
    roam->ScanSurroundings(walker);
    EXPECT_EQ(walker->mind->eventQueue.FindByType(21), nullptr);
    walker->mind->vehicleScanner.entities[0] = nullptr;
}

// The cop receives event 25 naming the criminal, and the criminal receives event 26 in the same
// scan.
TEST_F(ScanTest, ACopReportsARoamingCriminalAheadOnceAndRemembersIt)
{
    CTaskComplexRoamCop roam(4, 0, true, 0.5f);
    crook->SetPosition(CVec3(0.0f, 8.0f, 0.0f));
    // The ped counts as a criminal to report because this roaming task runs in its primary slot 3.
    crook->mind->taskManager.AssignPrimary(new CTaskComplexRoamCriminal(4, 0, true, 0.5f), 3);
    cop->mind->pedScanner.entities[0] = crook;
    roam.ScanSurroundings(cop);
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 50);
    roam.ScanSurroundings(cop);
    const auto* seen = static_cast<const CEventKind25*>(cop->mind->eventQueue.FindByType(25));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->entity.Get(), crook);
    ASSERT_NE(crook->mind->eventQueue.FindByType(26), nullptr);
    EXPECT_EQ(roam.lastCriminal, crook);
    EXPECT_EQ(roam.nextCriminalScan, static_cast<int32_t>(TaskTestWorld::Time()) + 30000);

    // 30 s later the same criminal is skipped.
    cop->mind->eventQueue.FlushAll(false);
    // The waiting time is over at this point, so the missing event is due to the remembered
    // criminal and not to the clock.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 30000);
    roam.ScanSurroundings(cop);
    EXPECT_EQ(cop->mind->eventQueue.FindByType(25), nullptr);

    // A reference that reads none once the criminal is gone.
    cop->mind->pedScanner.entities[0] = nullptr;
    crook->mind->taskManager.DeleteAll();
    // Taken off the fixture's list before the delete, because TearDown deletes every ped that it
    // still finds there.
    peds.erase(std::find(peds.begin(), peds.end(), crook));
    delete crook;
    crook = nullptr;
    EXPECT_EQ(roam.lastCriminal, nullptr);
}

// The same roam task behaves differently for a cop at a road block: he stands still instead of
// walking, leaves his place once the player is wanted, and has nothing to do after the chase.
TEST_F(ScanTest, ARoadBlockCopHoldsChasesTheWantedPlayerAndThenStops)
{
    cop->roadBlockCop = 1;
    CTaskComplexRoamCop roam(4, 0, true, 0.5f);
    roam.SetChild(roam.MakeFirstChild(cop));
    ASSERT_EQ(TypeOf(roam.child), 203) << "an endless hold";
    EXPECT_EQ(roam.SuperviseChild(cop), roam.child) << "not wanted: holds";

    wanted.level = 1;
    wanted.maxPursuers = 10;
    CTask* next = roam.SuperviseChild(cop);
    EXPECT_EQ(TypeOf(next), 1103) << "the hold gives way to the chase";
    roam.SetChild(next);
    EXPECT_EQ(roam.MakeNextChild(cop), nullptr) << "the roam ends after the chase";

    // A plain cop roams again after a chase, with a 3 s pause before the next.
    cop->roadBlockCop = 0;
    CTaskComplexRoamCop plain(4, 0, true, 0.5f);
    // Put in as the child that has just ended, so that MakeNextChild sees a finished chase and
    // starts the pause.
    plain.SetChild(new CTaskComplexPoliceChasePlayer);
    plain.SetChild(plain.MakeNextChild(cop));
    EXPECT_TRUE(plain.pursuitCooldown.started);
    EXPECT_EQ(plain.SuperviseChild(cop), plain.child) << "cooling down";
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 3000);
    plain.SetChild(new TestLeaf(-1, true, 900));
    next = plain.SuperviseChild(cop);
    EXPECT_EQ(TypeOf(next), 1103);
    plain.SetChild(next);
}

// Separates the three outcomes of a scan: the first call just picks a time for a look, a look with
// a fit vehicle may or may not post the event but postpones the next one, and a look without one
// postpones nothing.
TEST_F(ScanTest, ACriminalEyesFitVehiclesEveryThirtySeconds)
{
    CTaskComplexRoamCriminal roam(4, 0, true, 0.5f);
    crook->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    TakeableCarModel carModel;
    CVehicleEntity* near = TakeableCarModel::Fit(Car(CVec3(0.0f, 3.0f, 0.0f)));
    CVehicleEntity* far = TakeableCarModel::Fit(Car(CVec3(0.0f, 9.0f, 0.0f)));
    // The farther car is listed first, so picking the first entry instead of the nearest would
    // fail.
    crook->mind->vehicleScanner.entities[0] = far;
    crook->mind->vehicleScanner.entities[1] = near;
    const int32_t start = static_cast<int32_t>(TaskTestWorld::Time());
    roam.ScanSurroundings(crook);
    // The first look falls at random within the first 30 seconds.
    EXPECT_GE(roam.nextLookTime, start);
    EXPECT_LT(roam.nextLookTime, start + 30000);
    int32_t looks = 0;
    int32_t eyed = 0;
    for (int32_t period = 0; period < 200; ++period) {
        crook->mind->eventQueue.FlushAll(false);
        TaskTestWorld::SetTime(static_cast<uint32_t>(std::max(roam.nextLookTime, start) + 50));
        // An interval of 0 makes the scan timer due at once, so every pass of the loop really
        // looks.
        roam.scanTimer.Start(0);
        const int32_t before = roam.nextLookTime;
        roam.ScanSurroundings(crook);
        ASSERT_EQ(roam.nextLookTime, static_cast<int32_t>(TaskTestWorld::Time()) + 30000) << "the next look";
        ASSERT_GT(roam.nextLookTime, before);
        ++looks;
        if (const auto* e = static_cast<const CEventKind28*>(crook->mind->eventQueue.FindByType(28))) {
            ++eyed;
            EXPECT_EQ(e->vehicle.Get(), near) << "the nearest";
        }
    }
    // For 200 looks this allows 21 to 59 events, so a look leads to one in more than a tenth and
    // fewer than three tenths of the cases.
    EXPECT_GT(eyed, looks / 10);
    EXPECT_LT(eyed, looks * 3 / 10);
    near->health = 500.0f;
    far->health = 500.0f;
    TaskTestWorld::SetTime(static_cast<uint32_t>(roam.nextLookTime + 50));
    roam.scanTimer.Start(0);
    const int32_t before = roam.nextLookTime;
    roam.ScanSurroundings(crook);
    EXPECT_EQ(roam.nextLookTime, before) << "no fit vehicle: looks again at the next scan";
    // The scanner entries are emptied before TearDown deletes the cars they point to.
    crook->mind->vehicleScanner.entities[0] = nullptr;
    crook->mind->vehicleScanner.entities[1] = nullptr;
}

} // namespace
