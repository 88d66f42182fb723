/*
 * Checks how a ped reacts to a vehicle that hits it or comes at it: which reaction an impact
 * picks, what a bump or a run-down does to health, events and speeds, and how evasive steps and
 * dives run and stop. Typically a test puts a task in primary slot 3 of a new ped, runs frames and
 * reads the slot, the ped's event queue and the speeds. Others call MakeFirstChild, MakeNextChild
 * or RequestAbort directly, to see a choice without playing it out. The global event queue and the
 * player record outlive a test, so they are emptied or restored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"
#include "testkit/WantedWatch.h"

namespace {

using testkit::TaskTestWorld;


// Gives every test a new world and one car with its front at y 2.5, its sides at x -1 and 1 and
// its roof at 1.5. The positions in the case tables are chosen against these bounds, so a change
// of the box changes what the cases mean.
class VehicleImpactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here makes gtest skip the test body, but TearDown still runs and must cope
        // with an empty car pointer.
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // The queue is static, so an event left by an earlier test could answer a later
        // FindByType.
        CGlobalEventQueue::Flush();
        // A car 2 wide, 5 long and 1.5 high at the origin, facing +y.
        carModel = world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f));
        car.reset(new CVehicleEntity);
        car->SetModelIndexOnly(carModel);
        car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        car->m_mass = 1000.0f;
    }
    void TearDown() override
    {
        CGlobalEventQueue::Flush();
        car.reset();
    }

    // Heading 0 faces +y. It is kept both in the heading field and in the matrix, and the two must
    // agree. The position is written after the rotation, so it stands whatever the rotation does
    // to the matrix. Type 4 serves as the street ped, 0 as the player and 6 as the police officer.
    CPedEntity* PedAt(const CVec3& at, int32_t type = 4)
    {
        CPedEntity* ped = world.AddPed(type);
        ped->SetPosition(at);
        ped->heading = 0.0f;
        ped->GetFullMatrix().SetHeadingRotation(0.0f);
        ped->GetFullMatrix().position = at;
        return ped;
    }
    // Null means the task has ended and the slot has let go of it, so a raw pointer kept to that
    // task must not be followed any more.
    static CTask* Slot(const CPedEntity* p) { return p->mind->taskManager.GetPrimary(3); }
    // The cast is valid because type 9 is the hurt event. When the queue holds none, the null
    // passes through the cast unchanged.
    static const CEventHurt* Hurt(const CPedEntity* p)
    {
        return static_cast<const CEventHurt*>(p->mind->eventQueue.FindByType(9));
    }

    TaskTestWorld world;
    int32_t carModel = -1;
    // Declared after the world, so it would be destroyed first even without the reset in TearDown.
    std::unique_ptr<CVehicleEntity> car;
};

TEST_F(VehicleImpactTest, ImpactStrengthChoosesTheReaction)
{
    struct Case {
        bool player;
        float strength;
        float normalZ;
        int32_t child;
    };
    // The limits are exclusive and higher for the player. Run down (506) starts above 20 for a
    // player and above 12 for others; a bump (507) starts above 10 and above 6; below that the ped
    // only steps aside (502). A strength of 15 therefore falls between the two run-down limits. A
    // strongly negative normal z lowers the bump limit: 5 is then enough, 3 is not.
    const Case cases[] = {
        {true, 15.0f, 0.0f, 507},  {false, 15.0f, 0.0f, 506},   // a player only bumped, a street ped run down
        {true, 20.0f, 0.0f, 507},  {true, 20.5f, 0.0f, 506},    // a player's capped 20 never runs it down
        {false, 12.0f, 0.0f, 507}, {false, 12.5f, 0.0f, 506},
        {true, 10.0f, 0.0f, 502},  {true, 10.5f, 0.0f, 507},
        {false, 6.0f, 0.0f, 502},  {false, 6.5f, 0.0f, 507},
        {true, 5.0f, -0.9f, 507},  {false, 5.0f, -0.9f, 507},   // pressed down from above: a bump for anyone
        {true, 5.0f, 0.9f, 502},   {false, 5.0f, 0.9f, 502},
        {false, 3.0f, -0.9f, 502},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = PedAt(CVec3(1.5f, 0.0f, 0.0f), c.player ? 0 : 4);
        ped->m_damageNormal = CVec3(0.0f, 0.0f, c.normalZ);
        CTaskComplexHitByVehicle hit(car.get(), c.strength);
        // The parent is never put in a slot, so the child it makes belongs to the test and is
        // freed here.
        std::unique_ptr<CTask> child(hit.MakeFirstChild(ped));
        ASSERT_TRUE(child);
        EXPECT_EQ(child->GetTypeId(), c.child) << (c.player ? "player " : "ped ") << c.strength << " " << c.normalZ;
        if (c.child == 502) {
            // The step points out of the side of the car the ped stands at (its right).
            const auto* step = static_cast<const CTaskComplexEvadeStep*>(child.get());
            EXPECT_NEAR(step->direction.x, 1.0f, 1e-5f);
            EXPECT_NEAR(step->direction.y, 0.0f, 1e-5f);
        }
    }
}

// Strength 8 lies between the street ped's limits of 6 and 12, so both peds get the bump. The same
// hit leaves one alive with 70 health and kills the one that starts with 20.
TEST_F(VehicleImpactTest, ASurvivedBumpKnocksDownByTheSideHitAndAFatalOneDoesNot)
{
    // The car drives +y into a ped facing +y: hit from behind.
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    CPedEntity* survivor = PedAt(CVec3(0.0f, 3.0f, 0.0f));
    survivor->mind->taskManager.AssignPrimary(new CTaskComplexHitByVehicle(car.get(), 8.0f), 3);
    world.Frame();
    ASSERT_TRUE(Slot(survivor));
    // One frame is enough for the bump to finish and for the parent to choose the knock-down after
    // it.
    const CTask* next = Slot(survivor)->GetChild();
    ASSERT_TRUE(next);
    ASSERT_EQ(next->GetTypeId(), 208);
    EXPECT_EQ(static_cast<const CTaskComplexKnockedDown*>(next)->animId, 24) << "\"KO_skid_front\"";
    EXPECT_EQ(static_cast<const CTaskComplexKnockedDown*>(next)->lyingTime, 1000);
    EXPECT_FLOAT_EQ(survivor->health, 70.0f);
    EXPECT_EQ(Hurt(survivor), nullptr) << "a survived bump posts no hurt";
    // The ped takes three quarters of the car's speed: 0.75 * 0.3 = 0.225.
    EXPECT_NEAR(survivor->moveSpeed.y, 0.225f, 1e-5f);

    CPedEntity* weak = PedAt(CVec3(0.0f, 3.0f, 0.0f));
    weak->health = 20.0f;
    weak->mind->taskManager.AssignPrimary(new CTaskComplexHitByVehicle(car.get(), 8.0f), 3);
    world.Frame();
    EXPECT_EQ(Slot(weak), nullptr) << "no knock-down after a fatal bump";
    const CEventHurt* hurt = Hurt(weak);
    ASSERT_TRUE(hurt);
    EXPECT_TRUE(hurt->result.killed);
    EXPECT_EQ(hurt->weaponType, 49);
    // Direction 2 stands for a hit from behind here: the ped faces +y and the car is at lower y.
    EXPECT_EQ(hurt->direction, 2);
}

TEST_F(VehicleImpactTest, RunDownByWhereThePedMeetsTheCar)
{
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    struct Case {
        const char* what;
        CVec3 at;
        int32_t damageKind;
        int32_t bodyPart;
        CVec3 speed;   // the ped's afterwards; it starts at (7, 7, 7)
        bool fallingOver;
    };
    // The ped's place picks the outcome. At x 1.2 it is outside the half width of 1, so it is
    // beside the car, and the side sets the body part (6 right, 5 left). At y 2.3 it is still
    // beside the car but close to the front at 2.5, which counts as a corner hit. At y 2.7 it is
    // in front, and its height above the car's base decides between thrown and run over. The
    // dragged and run-over peds get nine tenths of the car's speed: 0.9 * 0.5 = 0.45.
    const Case cases[] = {
        {"alongside, dragged", CVec3(1.2f, 0.0f, 0.0f), 50, 6, CVec3(0.0f, 0.45f, 0.0f), false},
        {"alongside on the left", CVec3(-1.2f, -1.0f, 0.0f), 50, 5, CVec3(0.0f, 0.45f, 0.0f), false},
        {"at the front corner", CVec3(1.2f, 2.3f, 0.0f), 49, 6, CVec3(7.0f, 7.0f, 7.0f), false},
        // Roof 1.5 above the base, 2.5 to run at 0.5 a step: a rise of (1.5 - 0.5) / 5 per step.
        {"in front above the base, thrown", CVec3(0.0f, 2.7f, 0.5f), 49, 4, CVec3(0.0f, 0.2f, 0.0f), true},
        {"in front at the base, run over", CVec3(0.0f, 2.7f, 0.05f), 50, 9, CVec3(0.0f, 0.45f, 0.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* ped = PedAt(c.at);
        // The value is one the task would not produce, so a 7 left afterwards proves the speed was
        // not touched, as in the corner case.
        ped->moveSpeed = CVec3(7.0f, 7.0f, 7.0f);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        // Set again in every round, because a hit pushes the car and would change the speed that
        // the next case starts from.
        car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        // Without this, the type 14 event of an earlier round would satisfy the check at the end
        // of this one.
        CGlobalEventQueue::Flush();
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleRunDownByVehicle(car.get(), 30.0f), 3);
        world.Frame();
        EXPECT_EQ(Slot(ped), nullptr) << "done in one frame";
        const CEventHurt* hurt = Hurt(ped);
        ASSERT_TRUE(hurt);
        EXPECT_EQ(hurt->weaponType, c.damageKind);
        EXPECT_EQ(hurt->bodyPart, c.bodyPart);
        EXPECT_TRUE(hurt->result.killed);
        EXPECT_NEAR(ped->moveSpeed.x, c.speed.x, 1e-5f);
        EXPECT_NEAR(ped->moveSpeed.y, c.speed.y, 1e-5f);
        EXPECT_NEAR(ped->moveSpeed.z, c.speed.z, 1e-5f);
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_FALLING_OVER), c.fallingOver);
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_ON_GROUND));
        EXPECT_NE(CGlobalEventQueue::Instance()->FindByType(14), nullptr);
    }
}

TEST_F(VehicleImpactTest, AThrowByAVehicleWithoutLengthGivesNoEndlessRise)
{
    // No collision model: the run over the bonnet is 0 long and would be covered in no time.
    std::unique_ptr<CVehicleEntity> shapeless(new CVehicleEntity);
    shapeless->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    shapeless->m_mass = 1000.0f;
    shapeless->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    // The position is ahead of a vehicle without extent and above its base, which selects the
    // throw, the branch that divides by the time the run takes.
    CPedEntity* ped = PedAt(CVec3(0.0f, 0.5f, 0.5f));
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleRunDownByVehicle(shapeless.get(), 30.0f), 3);
    world.Frame();
    ASSERT_TRUE(Hurt(ped));
    EXPECT_EQ(Hurt(ped)->bodyPart, 4) << "thrown";
    EXPECT_TRUE(std::isfinite(ped->moveSpeed.y));
    EXPECT_FLOAT_EQ(ped->moveSpeed.y, 0.0f);
}

TEST_F(VehicleImpactTest, TheCarIsPushedBackLessWhenItIsLight)
{
    struct Case {
        float mass;
        bool runDown;
        float push;   // along the ped-to-car direction, in speed
    };
    // The impulse is halved for the light car (50 against 100, 30 against 60), but the speed
    // gained is impulse over mass. Run down, the 2800 car gains 100 / 2800 = 0.036 and the 700 car
    // 50 / 700 = 0.071.
    const Case cases[] = {
        {2800.0f, true, 100.0f / 2800.0f}, {700.0f, true, 50.0f / 700.0f},
        {2800.0f, false, 60.0f / 2800.0f}, {700.0f, false, 30.0f / 700.0f},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = PedAt(CVec3(0.0f, 3.0f, 0.0f));
        car->m_mass = c.mass;
        // Starting from rest, the speed read after the frame is the push alone.
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        // The casts give both arms of the conditional the common base type; pointers to two
        // sibling classes have none by themselves.
        CTask* task = c.runDown ? static_cast<CTask*>(new CTaskSimpleRunDownByVehicle(car.get(), 30.0f))
                                : static_cast<CTask*>(new CTaskSimpleBumpedByVehicle(car.get(), 8.0f));
        ped->mind->taskManager.AssignPrimary(task, 3);
        world.Frame();
        // The ped stands at +y, so the direction from ped to car is -y and the push has a minus
        // sign.
        EXPECT_NEAR(car->moveSpeed.y, -c.push, 1e-6f) << c.mass << (c.runDown ? " run down" : " bump");
        EXPECT_NEAR(car->moveSpeed.x, 0.0f, 1e-6f);
    }
}

// ---- Stepping and diving out of the way ----

TEST_F(VehicleImpactTest, EvadeStepRefusesAPoliteStopAndFadesItsAnim)
{
    CPedEntity* ped = PedAt(CVec3(2.0f, 0.0f, 0.0f));
    auto* step = new CTaskSimpleEvadeStep(car.get());
    ped->mind->taskManager.AssignPrimary(step, 3);
    world.Frame();
    CAnimBlendAssociation* anim = TaskTestWorld::Anim(ped, 126);
    ASSERT_TRUE(anim) << "\"EV_step\"";
    EXPECT_EQ(anim->flags & 0x4, 0) << "its last frame holds";
    // The refused request must also leave the blend alone, hence the check that the anim is not
    // fading. The urgent one starts the fade and drops the task's pointer, so that the task no
    // longer refers to an anim that is on its way out.
    EXPECT_FALSE(step->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_GE(anim->blendDelta, 0.0f);
    EXPECT_TRUE(step->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_FLOAT_EQ(anim->blendDelta, -4.0f);
    EXPECT_EQ(step->anim, nullptr);

    // Played out, the anim fades at -4.0 and the step ends.
    CPedEntity* other = PedAt(CVec3(-2.0f, 0.0f, 0.0f));
    auto* second = new CTaskSimpleEvadeStep(car.get());
    other->mind->taskManager.AssignPrimary(second, 3);
    world.Frame();
    CAnimBlendAssociation* played = TaskTestWorld::Anim(other, 126);
    ASSERT_TRUE(played);
    int32_t frames = 0;
    // The frame limit turns a step that never ends into a failed check below instead of a hang.
    while (Slot(other) && frames++ < 100)
        world.Frame();
    EXPECT_EQ(Slot(other), nullptr);
    // The faded anim may already be gone by now, so its blend is looked at only if it is still
    // there.
    if (CAnimBlendAssociation* fading = TaskTestWorld::Anim(other, 126)) {
        EXPECT_LT(fading->blendDelta, 0.0f);
    }

    // Without its entity the step finishes at once and plays nothing.
    CPedEntity* third = PedAt(CVec3(5.0f, 5.0f, 0.0f));
    third->mind->taskManager.AssignPrimary(new CTaskSimpleEvadeStep(nullptr), 3);
    world.Frame();
    EXPECT_EQ(Slot(third), nullptr);
    EXPECT_EQ(TaskTestWorld::Anim(third, 126), nullptr);
}

// Follows the dive through its children: 503 dives, 202 lies and 205 gets up. The lying time is
// measured by counting the frames spent in 202.
TEST_F(VehicleImpactTest, ADiveLiesForItsTimeTurnsAQuarterAndGetsUp)
{
    for (const int32_t lying : {0, 600}) {
        SCOPED_TRACE(lying);
        CPedEntity* ped = PedAt(CVec3(3.0f, 0.0f, 0.0f));
        ped->heading = 1.0f;
        auto* dive = new CTaskComplexEvadeDive(car.get(), lying, CVec3(1.0f, 0.0f, 0.0f), 0);
        ped->mind->taskManager.AssignPrimary(dive, 3);
        world.Frame();
        ASSERT_EQ(dive->child->GetTypeId(), 503);
        ASSERT_TRUE(TaskTestWorld::Anim(ped, 127)) << "\"EV_dive\"";
        const float before = ped->heading;
        int32_t frames = 0;
        // The slot is compared first, because the dive may be followed only while the slot still
        // holds it.
        while (Slot(ped) == dive && dive->child->GetTypeId() == 503 && frames++ < 100)
            world.Frame();
        int32_t waited = 0;
        while (Slot(ped) == dive && dive->child->GetTypeId() == 202 && waited++ < 100)
            world.Frame();
        ASSERT_EQ(Slot(ped), dive);
        ASSERT_EQ(dive->child->GetTypeId(), 205);
        // Time passes in whole frames, so the count may be off by up to two of them. With 0 asked
        // for, the lying child may thus still show up briefly.
        EXPECT_NEAR(waited * static_cast<int32_t>(TaskTestWorld::FrameMs()), lying, TaskTestWorld::FrameMs() * 2);
        // The turn is a quarter circle to the negative side: a heading of 1.0 would become 1.0 -
        // 1.571 = -0.571. The desired heading follows, or the ped would turn back.
        EXPECT_NEAR(ped->heading, WrapAngleRadians(before) - kPi / 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(ped->desiredHeading, ped->heading);
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

TEST_F(VehicleImpactTest, APoliceOfficerDivingFromThePlayersCarRaisesCrimes)
{
    CWantedState wanted;
    // The record is static and points at a local from here on. Only EXPECT checks stand between
    // this and the restore, since an ASSERT would leave the test early with the pointer still set.
    CWantedState* saved = CPlayerRecord::ms_players[0].playerData.wanted;
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    CPedEntity* driver = PedAt(CVec3(0.0f, 0.0f, 0.0f), 0);
    car->driver = driver;
    // Both peds dive from the same driven car, and the count is taken after both, so a total of 2
    // leaves no room for a crime from the civilian.
    for (const int32_t type : {6, 4}) {
        CPedEntity* ped = PedAt(CVec3(3.0f, 0.0f, 0.0f), type);
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleEvadeDive(car.get()), 3);
        world.Frame();
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
    EXPECT_EQ(testkit::RegisteredCrimeCount(wanted), 2) << "the officer's two crimes, none for the civilian";
    EXPECT_EQ(testkit::LastQueuedKind(wanted), 9);
    car->driver = nullptr;
    CPlayerRecord::ms_players[0].playerData.wanted = saved;
}

TEST_F(VehicleImpactTest, ADiveStopsForAVehicleHitOnlyWhenNotUrgent)
{
    CPedEntity* ped = PedAt(CVec3(3.0f, 0.0f, 0.0f));
    // This dive has never run a frame, so the requests also reach it before it has started an
    // anim.
    CTaskSimpleEvadeDive dive(car.get());
    const CEventHurt byCar(car.get(), 0, 49, 3, 0);
    // Differs from the first event only in its kind, 54 instead of 49, and the next one only in
    // its source, a ped instead of the car.
    const CEventHurt byFall(car.get(), 0, 54, 3, 0);
    const CEventHurt byPed(ped, 0, 49, 3, 0);
    EXPECT_TRUE(dive.RequestAbort(ped, ABORT_URGENCY_ASK, &byCar));
    EXPECT_FALSE(dive.RequestAbort(ped, ABORT_URGENCY_URGENT, &byFall));
    EXPECT_FALSE(dive.RequestAbort(ped, ABORT_URGENCY_URGENT, &byPed));
    EXPECT_FALSE(dive.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_TRUE(dive.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
}

TEST_F(VehicleImpactTest, AMountedPedDivesAsideFromACarDrivingAtIt)
{
    struct Case {
        const char* what;
        CVec3 at;
        CVec3 speed;
        CVec3 direction;
    };
    // On the front of an approaching car the ped goes sideways, to the side it is nearer to: x 0.4
    // gives +x, x -0.4 gives -x. When the car backs away, it goes straight off the front. On the
    // side it goes straight off that side, even though the car drives.
    const Case cases[] = {
        {"on the front, car driving at it, nearer the right", CVec3(0.4f, 2.7f, 0.5f), CVec3(0.0f, 0.3f, 0.0f),
         CVec3(1.0f, 0.0f, 0.0f)},
        {"on the front, car driving at it, nearer the left", CVec3(-0.4f, 2.7f, 0.5f), CVec3(0.0f, 0.3f, 0.0f),
         CVec3(-1.0f, 0.0f, 0.0f)},
        {"on the front, car backing away", CVec3(0.4f, 2.7f, 0.5f), CVec3(0.0f, -0.3f, 0.0f),
         CVec3(0.0f, 1.0f, 0.0f)},
        {"on the right side", CVec3(1.2f, 0.0f, 0.5f), CVec3(0.0f, 0.3f, 0.0f), CVec3(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* ped = PedAt(c.at);
        car->moveSpeed = c.speed;
        ASSERT_TRUE(ped->MountOnEntity(car.get(), 0, 0, c.at.x, c.at.y, c.at.z, 1.0f));
        ped->SetPosition(c.at);
        auto* away = new CTaskComplexDiveAway(0);
        ped->mind->taskManager.AssignPrimary(away, 3);
        // No frame has run yet: assigning the task already makes its first child and fixes the
        // direction.
        EXPECT_NEAR(away->direction.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(away->direction.y, c.direction.y, 1e-5f);
        // 2 pi is a full circle.
        EXPECT_FLOAT_EQ(ped->mountArc, 6.2831855f);
        ASSERT_EQ(away->child->GetTypeId(), 902);
        EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleAchvHeading*>(away->child)->heading,
                        DirectionAngleRadians(c.direction.x, c.direction.y, 0.0f, 0.0f));
        // Once turned, the ped leaves its mount and dives.
        away->SetChild(away->MakeNextChild(ped));
        EXPECT_EQ(ped->attachedTo, nullptr);
        EXPECT_EQ(away->child->GetTypeId(), 503);
        ped->mind->taskManager.AssignPrimary(nullptr, 3);
    }
}

} // namespace
