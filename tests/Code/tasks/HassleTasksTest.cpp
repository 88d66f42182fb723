/*
 * Drives the car hassle, ped hassle and stare tasks by hand: the cases call MakeFirstChild,
 * SuperviseChild and MakeNextChild directly, run no frames, and check the type of the task that
 * comes back. From supervision, the same child means carry on, another task takes its place, and
 * null ends the task. The fixture shares one car and one ped of type 8, and a hassle holds a
 * numbered place at the car while the task lives. Clock, distances and anim times are set
 * directly. A last case checks the speech line chosen by the types of speaker and listener.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HassleTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/VehicleSoundLog.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;

constexpr float kHasslePi = 3.14159265f;
constexpr int32_t kHassleGangs = 52;

// A missing task reads as -1, so a comparison with an expected id fails with a message instead of
// dereferencing null.
int32_t HassleTypeOfTask(const CTask* task) { return task ? task->GetTypeId() : -1; }

// Members are destroyed in reverse order of declaration: sounds, then the car, then the world with
// its peds. TearDown has to break the links between them first, because the peds outlive the car.
class HassleTasksTest : public ::testing::Test {
protected:
    SpeechLog speech;
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // A car 2 wide and 5 long at the origin, facing +y: its right is +x.
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
        PlaceEntity(car.get(), CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        // Mass and turn mass decide how far a blow rocks the car: an impulse of 1500 x 0.02 = 30
        // one unit off centre adds 30 / 3000 = 0.01 to the turn speed.
        car->m_mass = 1500.0f;
        car->m_turnMass = 3000.0f;
        member = world.AddPed(8);
        SpeechLog::Voice(member);
        car->soundEmitter.Initialise(car.get());
    }
    // The order matters: the member's tasks are deleted while the car they point at still exists,
    // and a driver left in the seat is detached before the car is destroyed, since the ped belongs
    // to the world and lives on.
    void TearDown() override
    {
        sounds.Clear();
        if (squadIndex >= 0)
            CPedSquad::Disband(squadIndex);
        car->soundEmitter.Terminate();
        member->mind->taskManager.AbortAndDeleteAll();
        if (car->driver)
            car->driver->SetVehicle(nullptr);
        car.reset();
    }
    static void PlaceEntity(CWorldEntity* e, const CVec3& at, float heading)
    {
        e->GetFullMatrix().SetHeadingRotation(heading);
        e->GetFullMatrix().position = at;
    }
    static void PlacePed(CPedEntity* ped, const CVec3& at, float heading)
    {
        // Both headings are set, so the ped has no turn outstanding, and the matrix is written to
        // agree with them.
        ped->heading = ped->desiredHeading = heading;
        PlaceEntity(ped, at, heading);
    }
    // Links both sides by hand, ped to vehicle and vehicle to driver, without running an entering
    // task.
    static void Seat(CPedEntity* d, CVehicleEntity* v)
    {
        d->SetVehicle(v);
        d->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        CVehicleEntity::Track(v->driver, d);
    }
    CPedEntity* SeatDriverOf(CVehicleEntity* v, int32_t pedType = 4)
    {
        CPedEntity* d = world.AddPed(pedType);
        Seat(d, v);
        return d;
    }
    static void LeaveCar(CVehicleEntity* v)
    {
        // Read the driver before Track clears the pointer; the vehicle must have one.
        CPedEntity* d = v->driver;
        d->SetVehicle(nullptr);
        d->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        CVehicleEntity::Track(v->driver, static_cast<CPedEntity*>(nullptr));
    }
    // A hassle that has started: its place taken and its first child in place.
    std::unique_ptr<CTaskComplexHassleVehicle> StartHassle(CPedEntity* ped, int32_t mode = 0)
    {
        // The last argument is the gap kept between the car's body and a place.
        std::unique_ptr<CTaskComplexHassleVehicle> task(
            new CTaskComplexHassleVehicle(car.get(), -1, mode, 0.25f, 0.65f));
        // The child may be null, when no place is free or the car is too big; SetChild makes the
        // task its owner.
        task->SetChild(task->MakeFirstChild(ped));
        return task;
    }

    // The member's look-at, or null.
    static const CTaskSimpleIkChain* LookAt(const CPedEntity* ped)
    {
        // The cast relies on secondary slot 5 holding nothing but the IK manager; an empty slot
        // gives null.
        const auto* ik = static_cast<const CTaskSimpleIkManager*>(ped->mind->taskManager.GetSecondary(5));
        return ik ? ik->IkTaskAt(CTaskSimpleIkManager::kLookAtPlace) : nullptr;
    }

    // Set only by the stare case; -1 tells TearDown that there is no squad to disband.
    int32_t squadIndex = -1;
    TaskTestWorld world{{{296, 1.0f}, {297, 1.0f}, {298, 1.0f}}, {kHassleGangs}};
    std::unique_ptr<CVehicleEntity> car;
    CPedEntity* member = nullptr;
    VehicleSoundLog sounds;
};

TEST_F(HassleTasksTest, PlacesRoundACarDependOnItsKindAndAreFreedWithTheTask)
{
    // One ped starts all seven hassles, since places are counted per task and not per ped. Seven
    // is one more than the largest number of places, so every kind also meets a full car.
    const struct {
        int32_t kind;
        int32_t places;
    } kinds[] = {{0, 6}, {2, 2}, {9, 2}, {10, 2}, {1, 0}, {3, 0}, {5, 0}};
    // Slot order: left front, right front, left rear, right rear, behind, in front.
    const CVec3 points[6] = {{-1.65f, 1.25f, 0.0f}, {1.65f, 1.25f, 0.0f}, {-1.65f, -1.25f, 0.0f},
                             {1.65f, -1.25f, 0.0f}, {0.0f, -3.15f, 0.0f}, {0.0f, 3.15f, 0.0f}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        car->vehicleKind = k.kind;
        // Keeping the tasks alive keeps their places taken. Slots are handed out in ascending
        // order, so task i holds slot i.
        std::vector<std::unique_ptr<CTaskComplexHassleVehicle>> tasks;
        for (int32_t i = 0; i < 7; ++i) {
            tasks.push_back(StartHassle(member));
            CTaskComplexHassleVehicle& t = *tasks.back();
            if (i >= k.places) {
                EXPECT_EQ(t.child, nullptr) << "member " << i << " finds no free place";
                EXPECT_EQ(t.hassleSlot, -1);
                continue;
            }
            EXPECT_EQ(t.hassleSlot, i);
            ASSERT_EQ(HassleTypeOfTask(t.child), 925);
            // The offset is in the car's own frame, so the place moves and turns with the car. For
            // slot 0 it is x = -(1.0 + 0.65) = -1.65 and y = 2.5 / 2 = 1.25; behind the car it is
            // y = -(2.5 + 0.65) = -3.15.
            const auto* follow = static_cast<const CTaskComplexFollowEntityAtOffset*>(t.child);
            EXPECT_EQ(follow->target, car.get());
            EXPECT_TRUE(follow->entityFrame);
            EXPECT_NEAR(follow->offset.x, points[i].x, 1e-5f);
            EXPECT_NEAR(follow->offset.y, points[i].y, 1e-5f);
            EXPECT_EQ(follow->offset.z, 0.0f);
            EXPECT_EQ(follow->farDistance, 40.0f);
        }
        // Slot 2 is emptied while the others stay taken, so the next free place must be the gap.
        // Kinds with two places have no slot 2.
        if (k.places > 2) {
            tasks[2].reset();
            EXPECT_EQ(car->FirstFreePedSpot(), 2) << "a destroyed hassle frees its place";
        }
        // Clear before the next kind, or places taken under this one would still be marked on the
        // shared car.
        tasks.clear();
        EXPECT_EQ(car->pedSpotBits, 0);
    }
}

TEST_F(HassleTasksTest, OnlyCarsUpToFourWideAndEightLongAreHassled)
{
    // Both limits are inclusive: 2.0 + 2.0 = 4 wide by 4.0 + 4.0 = 8 long is still hassled, while
    // 4.1 wide or 8.1 long alone is enough to refuse the car.
    const struct {
        CVec3 min, max;
        bool hassled;
    } boxes[] = {
        {{-2.0f, -4.0f, 0.0f}, {2.0f, 4.0f, 1.5f}, true},
        {{-2.05f, -2.5f, 0.0f}, {2.05f, 2.5f, 1.5f}, false},
        {{-1.0f, -4.05f, 0.0f}, {1.0f, 4.05f, 1.5f}, false},
    };
    for (const auto& b : boxes) {
        car->SetModelIndexOnly(world.BoxModel(b.min, b.max));
        // The task ends with the iteration and gives its place back, so the bits read below belong
        // to this box.
        auto task = StartHassle(member);
        EXPECT_EQ(task->child != nullptr, b.hassled) << b.max.x - b.min.x << " x " << b.max.y - b.min.y;
        EXPECT_EQ(car->pedSpotBits != 0, b.hassled) << "no place is taken at a car that is not hassled";
    }
}

TEST_F(HassleTasksTest, AStrikeRocksTheStruckSideAndNeverChangesTheCarsHealth)
{
    // Slot 0 stands at the car's left facing +x; slot 1 at its right facing -x.
    const struct {
        CVec3 at;
        float heading;
        // An upward push at x = -1 gives a moment about +y and one at x = 1 about -y, hence the
        // opposite signs.
        float turnSign;
    } sides[] = {{{-1.65f, 1.25f, 0.5f}, -kHasslePi / 2.0f, 1.0f}, {{1.65f, 1.25f, 0.5f}, kHasslePi / 2.0f, -1.0f}};
    CPedEntity* second = world.AddPed(8);
    CPedEntity* peds[2] = {member, second};
    std::unique_ptr<CTaskComplexHassleVehicle> tasks[2];
    for (int32_t i = 0; i < 2; ++i) {
        // Slots go by the order of claiming, so the ped on the left has to start first to get slot
        // 0.
        PlacePed(peds[i], sides[i].at, sides[i].heading);
        tasks[i] = StartHassle(peds[i]);
        ASSERT_EQ(tasks[i]->hassleSlot, i);
    }
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Drop what earlier blows left, so the sum below counts these five only.
        car->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        car->health = 600.0f;
        // Each blow bangs on the body (event 108); one still banging is not doubled.
        int32_t bangs = 0;
        for (int32_t n = 0; n < 5; ++n) {
            // The log is emptied before the blow, so the count goes up only when this blow logged
            // exactly one event 108.
            sounds.Clear();
            tasks[i]->Strike(peds[i]);
            bangs += sounds.Events() == std::vector<int32_t>{108};
        }
        EXPECT_EQ(car->health, 600.0f) << "the blows land on the body without hurting it";
        // Five impulses of mass x 0.02 straight up, a unit to the side of the centre.
        EXPECT_NEAR(car->turnSpeed.y, sides[i].turnSign * 5.0f * 1500.0f * 0.02f / 3000.0f, 1e-4f);
        // No turn about x, although the peds stand at y = 1.25: the push acts level with the
        // centre along the car's length, so the car rolls without pitching.
        EXPECT_NEAR(car->turnSpeed.x, 0.0f, 1e-6f);
        EXPECT_EQ(bangs, 5);
        // This sixth blow comes without clearing the log. The fifth bang is still there, so the
        // list keeps one entry.
        tasks[i]->Strike(peds[i]);
        EXPECT_EQ(sounds.Events(), std::vector<int32_t>{108});
    }
}

TEST_F(HassleTasksTest, ABadlyDamagedCarIsFledAndANonZeroModeAttacksTheDriverWhenTheTimeIsUp)
{
    // The limit lies between 249 and 250: at 249 the first child is the flight, at 250 the member
    // still hassles.
    car->health = 249.0f;
    auto fleeing = StartHassle(member);
    EXPECT_EQ(HassleTypeOfTask(fleeing->child), 911);
    EXPECT_EQ(fleeing->MakeNextChild(member), nullptr) << "the flight is the last step";

    car->health = 250.0f;
    // The driver must be seated before the hassle starts, since the task notes at its start whom
    // it is dealing with.
    CPedEntity* driver = SeatDriverOf(car.get());
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto task = StartHassle(member, mode);
        ASSERT_EQ(HassleTypeOfTask(task->child), 925);
        EXPECT_EQ(task->driver, driver);
        // The interval is random from 150000 to 249999, so moving the clock on by 250000 passes it
        // whatever was drawn.
        EXPECT_GE(task->hassleTimer.interval, 150000);
        EXPECT_LT(task->hassleTimer.interval, 250000);
        EXPECT_EQ(task->SuperviseChild(member), task->child);

        TaskTestWorld::SetTime(TaskTestWorld::Time() + 250000);
        // If the answer is the child the task already owns, it has to be released again, or it
        // would be deleted twice.
        std::unique_ptr<CTask> answer(task->SuperviseChild(member));
        if (mode == 0) {
            EXPECT_EQ(answer.get(), task->child) << "mode 0 never attacks";
            answer.release();
        } else {
            ASSERT_EQ(HassleTypeOfTask(answer.get()), 1000);
            EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(answer.get())->target, driver);
        }
    }

    // Damage while hassling: the follow lets go and the ped flees.
    auto task = StartHassle(member);
    // This hassle has only just started and its time is not up, so the flight can only come from
    // the damage.
    car->health = 100.0f;
    std::unique_ptr<CTask> answer(task->SuperviseChild(member));
    EXPECT_EQ(HassleTypeOfTask(answer.get()), 911);
}

TEST_F(HassleTasksTest, ADriverWhoGetsOutIsHassledOnFoot)
{
    CPedEntity* driver = SeatDriverOf(car.get(), 7);
    const struct {
        int32_t mode;
        int32_t pedMode;
    } modes[] = {{0, CTaskComplexHasslePed::MODE_KEEP_ON}, {1, CTaskComplexHasslePed::MODE_ATTACK}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        // LeaveCar emptied the seat in the first round, so the same ped is seated again.
        if (!car->driver)
            Seat(driver, car.get());
        auto task = StartHassle(member, m.mode);
        EXPECT_EQ(task->SuperviseChild(member), task->child) << "the driver still sits in the car";
        LeaveCar(car.get());
        // The seat is empty but the ped noted as driver still exists, so the hassle moves from the
        // car to that ped. Mode 0 becomes the mode that keeps on, mode 1 the one that attacks.
        std::unique_ptr<CTask> answer(task->SuperviseChild(member));
        ASSERT_EQ(HassleTypeOfTask(answer.get()), 1212);
        const auto* onFoot = static_cast<const CTaskComplexHasslePed*>(answer.get());
        EXPECT_EQ(onFoot->target, driver);
        EXPECT_EQ(onFoot->mode, m.pedMode);
        EXPECT_EQ(onFoot->minTime, 12000);
        EXPECT_EQ(onFoot->maxTime, 20000);
        EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_DRIVER);
        // Make the answer the current child before asking for the next one, as happens when
        // supervision replaces a child.
        task->SetChild(answer.release());
        EXPECT_EQ(task->MakeNextChild(member), nullptr) << "the hassle ends with the hassle of the driver";
    }
}

TEST_F(HassleTasksTest, TheMemberTurnsToTheCarAtItsPlaceThenShakesIt)
{
    // The member stands exactly at slot 0 but faces +y, a quarter turn away from the car, so
    // arriving and turning can be told apart.
    PlacePed(member, CVec3(-1.65f, 1.25f, 0.0f), 0.0f);
    auto task = StartHassle(member);
    ASSERT_EQ(task->hassleSlot, 0);
    auto* follow = static_cast<CTaskComplexFollowEntityAtOffset*>(task->child);
    CPedTaskManager& tasks = member->mind->taskManager;

    // The follow task is not run; its stored squared distance is set by hand. At 1.0 the member
    // has not arrived, so the state stays at approach while the line is said and the anims are
    // taken hold of.
    follow->distanceSq = 1.0f;
    EXPECT_EQ(task->SuperviseChild(member), follow);
    EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_APPROACH);
    EXPECT_EQ(SpeechLog::Said(member), 257);
    ASSERT_TRUE(task->animsHeld) << "the block of the test world is loaded";

    // 0.04 is 0.2 squared, inside the 0.25 given to StartHassle, so the member counts as arrived.
    follow->distanceSq = 0.04f;
    task->SuperviseChild(member);
    EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_TURN);
    // By this second supervision the desired heading is set, but the real heading is still 0, so
    // the state must not move on.
    task->SuperviseChild(member);
    EXPECT_NEAR(member->desiredHeading, -kHasslePi / 2.0f, 1e-3f) << "facing the car's right vector";
    EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_TURN) << "not yet turned";

    // No frame runs to turn the ped, so the finished turn is put in place by hand.
    PlacePed(member, CVec3(-1.65f, 1.25f, 0.0f), -kHasslePi / 2.0f);
    member->currentMoveState = 1;
    task->SuperviseChild(member);
    EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_AT_CAR);

    // At the car with a shake playing in the upper-body slot: the blow lands when the anim passes its hit time.
    tasks.AssignSecondary(new CTaskSimplePlayAnim(kHassleGangs, 296, false, 4.0f), 4);
    // Blending the anim here returns its association, whose time the case then sets directly.
    CAnimBlendAssociation* shake = AnimClumpBlendAnimation(member->GetClump(), kHassleGangs, 296, 4.0f);
    ASSERT_NE(shake, nullptr);
    car->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    SpeechLog::Hush();
    // With a step of 0.1 the three supervisions cover 0.35 to 0.45, 0.45 to 0.55 and 0.55 to 0.65.
    // Only the middle stretch contains the hit time, so exactly one blow lands.
    shake->currentTime = 0.45f;
    shake->timeStep = 0.1f;
    task->SuperviseChild(member);
    EXPECT_EQ(car->turnSpeed.y, 0.0f) << "before the hit time";
    const int32_t said = SpeechLog::Said(member);
    EXPECT_TRUE(said >= 254 && said <= 256) << said;
    shake->currentTime = 0.55f;
    task->SuperviseChild(member);
    EXPECT_GT(car->turnSpeed.y, 0.0f) << "struck at the left side";
    const float once = car->turnSpeed.y;
    shake->currentTime = 0.65f;
    task->SuperviseChild(member);
    EXPECT_EQ(car->turnSpeed.y, once) << "one blow per pass of the hit time";

    // Pushed off the place, the member walks back.
    follow->distanceSq = 0.0625f + 0.06f;
    // The squared distance is now 0.1225, which is 0.35 squared and outside 0.25, so the state
    // falls back from the car to the approach.
    task->SuperviseChild(member);
    EXPECT_EQ(task->state, CTaskComplexHassleVehicle::STATE_APPROACH);
}

TEST_F(HassleTasksTest, APedHassleStopsKeepsOnOrAttacksByItsMode)
{
    CPedEntity* target = world.AddPed(7);
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        SpeechLog::Hush();
        // The interval is drawn from 8000 up to but not including 12000, so the later step of
        // 12000 ms uses it up in each mode.
        CTaskComplexHasslePed task(target, mode, 8000, 12000);
        task.SetChild(task.MakeFirstChild(member));
        ASSERT_EQ(HassleTypeOfTask(task.child), 907);
        const auto* seek = static_cast<const CTaskComplexSeekEntity*>(task.child);
        EXPECT_EQ(seek->entity, target);
        EXPECT_GE(seek->arrivalRadius, 3.0f);
        EXPECT_LE(seek->arrivalRadius, 5.0f);
        EXPECT_EQ(seek->moveMode, 6);
        EXPECT_TRUE(seek->flags & CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
        EXPECT_GE(task.timer.interval, 8000);
        EXPECT_LT(task.timer.interval, 12000);

        EXPECT_EQ(task.SuperviseChild(member), task.child);
        // Mode 0 has a line of its own; the other two say the rival line of the gang table, where
        // type 8 at type 7 gives 1.
        EXPECT_EQ(SpeechLog::Said(member), mode == 0 ? 86 : 1) << "a member of type 8 at one of type 7";

        TaskTestWorld::SetTime(TaskTestWorld::Time() + 12000);
        // Time up is where the modes part: 0 ends, 1 keeps its child, 2 attacks.
        std::unique_ptr<CTask> answer(task.SuperviseChild(member));
        switch (mode) {
        case 0: EXPECT_EQ(answer, nullptr); break;
        case 1:
            EXPECT_EQ(answer.get(), task.child);
            answer.release();
            break;
        default:
            ASSERT_EQ(HassleTypeOfTask(answer.get()), 1000);
            EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(answer.get())->target, target);
            // Once the attack is the child, the expired timer no longer matters and supervision
            // leaves it alone.
            task.SetChild(answer.release());
            EXPECT_EQ(task.SuperviseChild(member), task.child) << "the attack goes on";
            EXPECT_EQ(task.MakeNextChild(member), nullptr) << "the hassle ends with the attack";
            break;
        }
        task.SetChild(nullptr);
    }
}

TEST_F(HassleTasksTest, AStareLastsWhileTheTargetStaysNearTheLeaderAndTheBlockIsIn)
{
    squadIndex = CPedSquad::Allocate();
    ASSERT_GE(squadIndex, 0);
    CPedSquad* squad = &CPedSquad::squadTable[squadIndex];
    CPedEntity* leader = world.AddPed(8);
    squad->AppointLeader(leader);
    squad->Enlist(member);
    CPedEntity* target = world.AddPed(7);
    PlacePed(leader, CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    // The member stands apart from the leader so that the two distances differ. At 8.1 from the
    // leader the target is about 7.17 from the member (7.1 across, 1 along), nearer than the
    // accepted 7.9, so the refusal shows that the leader's distance counts.
    PlacePed(member, CVec3(1.0f, 1.0f, 0.0f), 0.0f);

    const struct {
        const char* what;
        CVec3 targetAt;
        bool busy;
        bool stares;
    } cases[] = {
        {"7.9 from the leader", {7.9f, 0.0f, 0.0f}, false, true},
        {"8.1 from the leader", {8.1f, 0.0f, 0.0f}, false, false},
        {"the block cannot stream", {2.0f, 0.0f, 0.0f}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePed(target, c.targetAt, 0.0f);
        CTaskComplexStareAtPed task(squad, target, 99999999);
        task.SetChild(task.MakeFirstChild(member));
        ASSERT_EQ(HassleTypeOfTask(task.child), 203);
        // Makes the streamer report a missing model for this one supervision. The setting is
        // static, so it is cleared straight afterwards and does not reach the next case.
        CResourceStreamer::SetMissingModelThisFrame(c.busy);
        CTask* answer = task.SuperviseChild(member);
        CResourceStreamer::SetMissingModelThisFrame(false);
        EXPECT_EQ(answer != nullptr, c.stares);
        ASSERT_NE(LookAt(member), nullptr) << "the stare looks at its target first";
        EXPECT_EQ(CPedIkRequests::GetLookAtTarget(member), target);
        // The look-at is still there while it fades, so blendingOut is tested rather than its
        // absence.
        EXPECT_EQ(LookAt(member)->blendingOut != 0, !c.stares) << "an ended stare lets its look-at go";
        if (c.stares) {
            EXPECT_EQ(answer, task.child);
            // The target walks away from the leader: the stare ends at the next supervision.
            PlacePed(target, CVec3(9.0f, 0.0f, 0.0f), 0.0f);
            EXPECT_EQ(task.SuperviseChild(member), nullptr);
            EXPECT_NE(LookAt(member)->blendingOut, 0);
        }
        task.SetChild(nullptr);
        // Removes the look-at of this case, or LookAt could find the old one in the next.
        member->mind->taskManager.AbortAndDeleteAll();
    }

    // Once started, the stare turns to face the target between short holds.
    PlacePed(target, CVec3(2.0f, 0.0f, 0.0f), 0.0f);
    CTaskComplexStareAtPed task(squad, target, 99999999);
    // A hold as current child puts the task in the middle of its cycle: after a hold comes a turn,
    // after a turn another hold.
    task.SetChild(new CTaskSimpleHoldStill(500, 0, 0, 8.0f));
    std::unique_ptr<CTask> face(task.MakeNextChild(member));
    EXPECT_EQ(HassleTypeOfTask(face.get()), 920);
    task.SetChild(face.release());
    std::unique_ptr<CTask> hold(task.MakeNextChild(member));
    EXPECT_EQ(HassleTypeOfTask(hold.get()), 203);
    task.SetChild(nullptr);

    // A copy stares for the time still left; only a live ped of the pool is stared at.
    task.timer.Start(5000);
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1500);
    std::unique_ptr<CTaskComplexStareAtPed> copy(static_cast<CTaskComplexStareAtPed*>(task.Duplicate()));
    // 5000 - 1500 = 3500, so a copy made partway does not start the stare afresh.
    EXPECT_EQ(copy->stareTimeMs, 3500);
    EXPECT_EQ(copy->target, target);
    // The car is an entity but not from the ped pool, so the task keeps no target.
    CTaskComplexStareAtPed atCar(squad, car.get(), 1000);
    EXPECT_EQ(atCar.target, nullptr);
}

TEST_F(HassleTasksTest, GangLinesDependOnBothPedTypes)
{
    const struct {
        // The line follows the listener's type, provided the speaker's type speaks at all: types 8
        // and 16 both say 1 to type 7, while speakers of type 4, 6 and 17 stay silent.
        int32_t pedType;
        int32_t otherType;   // 0 the player
        int32_t atRival;     // -1 nothing
        int32_t atTarget;
    } cases[] = {
        {8, 0, 4, -1},  {8, 8, 4, -1},  {8, 7, 1, 17},  {8, 10, 7, -1}, {8, 11, 8, -1}, {8, 12, 6, -1},
        {8, 13, 5, -1}, {8, 14, 3, 19}, {8, 9, -1, 18}, {8, 15, -1, -1}, {8, 16, -1, -1}, {8, 4, -1, -1},
        {7, 8, 4, -1},  {16, 7, 1, 17}, {4, 7, -1, -1}, {6, 8, -1, -1}, {17, 8, -1, -1},
    };
    CPedEntity* other = world.AddPed(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pedType << " at " << c.otherType);
        member->pedType = c.pedType;
        other->pedType = c.otherType;
        for (const bool rival : {true, false}) {
            // Forget the previous line, so a silent pair reads -1.
            SpeechLog::Hush();
            // Lines is a running total, so the difference tells whether this one call spoke.
            const int32_t before = SpeechLog::Lines();
            if (rival)
                GangSpeechAtRival(member, other);
            else
                GangSpeechAtTarget(member, other);
            const int32_t expected = rival ? c.atRival : c.atTarget;
            EXPECT_EQ(SpeechLog::Lines() - before, expected < 0 ? 0 : 1) << (rival ? "rival" : "target");
            EXPECT_EQ(SpeechLog::Said(member), expected) << (rival ? "rival" : "target");
        }
    }
}

} // namespace
