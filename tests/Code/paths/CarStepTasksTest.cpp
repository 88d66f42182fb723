#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WaypointList.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "tests/Code/paths/CarDoorFixture.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

class CarStepTasksTest : public CarDoorFixture {
protected:
    // The walk as the entry task makes it, with its first child in place.
    std::unique_ptr<CTaskComplexGoToCarDoor> Walk(CVehicleEntity* v, CPedEntity* ped, bool asDriver,
                                                  int32_t preference = 0)
    {
        auto walk = std::make_unique<CTaskComplexGoToCarDoor>(v, 4, asDriver, preference, 30000, 0.5f, 4.0f, 50.0f);
        walk->SetChild(walk->MakeFirstChild(ped));
        return walk;
    }
    // Gives the car one collision sphere round its centre, so that a line past the middle is blocked.
    void GiveCarBody(float radius)
    {
        m_sphere.centre = CVec3(0.0f, 0.0f, 0.0f);
        m_sphere.radius = radius;
        m_data = CCollisionShapeData{};
        m_data.numSpheres = 1;
        m_data.spheres = &m_sphere;
        m_shape.data = &m_data;
        m_carModel->colShape = &m_shape;
    }
    void TearDown() override
    {
        m_shape.data = nullptr;   // the test's own record, not the shape's to free
        if (m_carModel)
            m_carModel->colShape = nullptr;
        CarDoorFixture::TearDown();
    }
    static int32_t ChildType(const CTaskComplex& t) { return t.child ? t.child->GetTypeId() : -1; }

    CCollisionSphere m_sphere{};
    CCollisionShapeData m_data{};
    CCollisionShape m_shape{};
};

TEST_F(CarStepTasksTest, WalkGivesUpFarAwayOrAtAFriendlySeatWithoutArriving)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    ped->SetPosition(CVec3(0.0f, 50.0f, 0.0f));
    auto far = Walk(v, ped, false);
    EXPECT_EQ(ChildType(*far), 203);
    EXPECT_EQ(far->MakeNextChild(ped), nullptr);
    EXPECT_FALSE(far->arrived);

    ped->SetPosition(CVec3(3.0f, 0.6f, 0.0f));
    CPedEntity* friendPed = Ped();
    friendPed->friendly = 1;
    v->passengers[0] = friendPed;
    auto friendly = Walk(v, ped, false, DOOR_RIGHT_FRONT);
    EXPECT_EQ(ChildType(*friendly), 203);
    EXPECT_FALSE(friendly->arrived);

    friendPed->friendly = 0;   // anyone else in the seat: the walk goes to the door (to pull them out)
    auto other = Walk(v, ped, false, DOOR_RIGHT_FRONT);
    EXPECT_EQ(ChildType(*other), 900);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_HEADING_TO_DOOR));
}

TEST_F(CarStepTasksTest, BusyDoorsSendThePedBesideTheNearestDoorToWaitThenItStartsOver)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    ped->SetPosition(CVec3(3.0f, 0.6f, 0.0f));
    v->doorsEntering = 4 | 8 | 2;   // 8, 9 and 11 being entered
    auto walk = Walk(v, ped, false);
    ASSERT_EQ(ChildType(*walk), 828);
    EXPECT_EQ(walk->door, DOOR_RIGHT_FRONT);

    // The beside point is twice as far out from the car's centre as the door point.
    auto* beside = static_cast<CTaskSimpleGoToPointBesideCarDoor*>(walk->child);
    ped->SetPosition(CVec3(5.0f, 0.6f, 0.0f));
    EXPECT_FALSE(beside->Perform(ped));   // still walking there
    const CVec3 door = CCarDoorAccess::DoorPosition(v, DOOR_RIGHT_FRONT);
    EXPECT_FLOAT_EQ(beside->reach->target.x, 2.0f * door.x);
    ped->SetPosition(beside->reach->target);
    EXPECT_TRUE(beside->Perform(ped));

    walk->SetChild(walk->MakeNextChild(ped));
    ASSERT_EQ(ChildType(*walk), 810);
    auto* wait = static_cast<CTaskSimpleCarWaitForDoorFree*>(walk->child);
    EXPECT_FALSE(wait->Perform(ped));
    v->doorsEntering = 8 | 2;
    v->doorsLeaving = 4;   // leaving counts as busy too
    EXPECT_FALSE(wait->Perform(ped));
    v->doorsLeaving = 0;
    EXPECT_TRUE(wait->Perform(ped));

    walk->SetChild(walk->MakeNextChild(ped));
    EXPECT_EQ(ChildType(*walk), 900);
    EXPECT_EQ(walk->door, DOOR_RIGHT_FRONT);
}

TEST_F(CarStepTasksTest, ArrivalNeedsTheReachAndAHeightWithinThree)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    const struct {
        float dz;
        bool reached;
        bool arrived;
    } cases[] = {{0.0f, true, true}, {2.9f, true, true}, {-2.9f, true, true}, {3.0f, true, false},
                 {-3.0f, true, false}, {0.0f, false, false}};
    for (const auto& c : cases) {
        ped->SetPosition(CVec3(3.0f, 0.6f, 0.0f));
        auto walk = Walk(v, ped, true, DOOR_LEFT_FRONT);
        ASSERT_EQ(ChildType(*walk), 900);
        auto* reach = static_cast<CTaskSimpleReachPoint*>(walk->child);
        if (c.reached)
            reach->pointFlags |= CTaskSimpleReachPoint::POINT_ARRIVED;
        const CVec3 t = reach->target;
        ped->SetPosition(CVec3(t.x, t.y, t.z + c.dz));
        EXPECT_EQ(walk->MakeNextChild(ped), nullptr);
        EXPECT_EQ(walk->arrived, c.arrived) << c.dz << " " << c.reached;
    }
}

TEST_F(CarStepTasksTest, RouteRoundTheCarIsReplannedWhenTheDoorMovesAndDroppedWhenTheWayClears)
{
    GiveCarBody(1.0f);
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    ped->SetPosition(CVec3(-3.0f, 0.6f, 0.1f));   // on the far side of door 8
    auto walk = Walk(v, ped, false, DOOR_RIGHT_FRONT);
    ASSERT_EQ(ChildType(*walk), 905);
    ASSERT_NE(walk->route, nullptr);
    EXPECT_LE(walk->route->count, CWaypointList::kMaxPoints);
    CTask* route = walk->child;

    // The door has not moved: the route goes on.
    EXPECT_EQ(walk->SuperviseChild(ped), route);
    // Moved by less than 0.1: still the same route; by more: a new one.
    v->SetPosition(CVec3(0.0f, 0.09f, 0.0f));
    EXPECT_EQ(walk->SuperviseChild(ped), route);
    v->SetPosition(CVec3(0.0f, 0.2f, 0.0f));
    CTask* replanned = walk->SuperviseChild(ped);
    ASSERT_NE(replanned, nullptr);
    EXPECT_NE(replanned, route);
    EXPECT_EQ(replanned->GetTypeId(), 905);
    walk->SetChild(replanned);

    // Round the corner the straight line is clear: a direct walk to the door point.
    ped->SetPosition(CVec3(3.0f, 0.8f, 0.1f));
    CTask* direct = walk->SuperviseChild(ped);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetTypeId(), 900);
    walk->SetChild(direct);

    // A vehicle that vanishes ends the walk in the next supervision.
    delete v;
    EXPECT_EQ(walk->vehicle, nullptr);
    EXPECT_EQ(walk->SuperviseChild(ped), nullptr);
}

TEST_F(CarStepTasksTest, SavedWalkIsItsConstructorValuesAndReloadsWithTheEntryDistance)
{
    PartsVehicle* v = MakeVehicle();
    testkit::savestream::StartWriting();
    CTaskComplexGoToCarDoor walk(v, 6, true, DOOR_RIGHT_REAR, 30000, 0.5f, 4.0f, 50.0f);
    walk.WriteSave();
    ASSERT_EQ(testkit::savestream::Bytes().size(), 4u * 7 + 1);
    int32_t head[3];
    std::memcpy(head, testkit::savestream::Bytes().data(), sizeof head);
    EXPECT_EQ(head[0], 800);
    EXPECT_EQ(head[1], CEntityPools::VehicleHandle(v));
    EXPECT_EQ(head[2], 6);
    EXPECT_EQ(testkit::savestream::Bytes()[12], 1);

    testkit::savestream::ReadBack();
    std::unique_ptr<CTask, void (*)(CTask*)> back{CTaskFactory::CreateFromSave(), [](CTask* t) { delete t; }};
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetTypeId(), 800);
    auto* again = static_cast<CTaskComplexGoToCarDoor*>(back.get());
    EXPECT_EQ(again->vehicle, v);
    EXPECT_EQ(again->moveState, 6);
    EXPECT_TRUE(again->asDriver);
    EXPECT_EQ(again->doorPreference, DOOR_RIGHT_REAR);
    EXPECT_EQ(again->targetRadius, 0.5f);
    EXPECT_EQ(again->param4, 4.0f);
    EXPECT_EQ(again->timeLimit, 30000);
    EXPECT_EQ(again->maxDistance, 50.0f);   // not the saved time limit: the reloaded walk can still give up

    // The other steps save their type id alone.
    testkit::savestream::StartWriting();
    CTaskSimpleCarWaitForDoorFree wait(v, 8, 10);
    wait.WriteSave();
    EXPECT_EQ(testkit::savestream::Bytes().size(), 4u);
}

// A step of the animation frame with a fixed anim; counts its extra finish work.
class TestAnimStep : public CTaskSimpleCarAnimStep {
public:
    using CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep;
    CTask* Duplicate() const override { return new TestAnimStep(vehicle, door, placement); }
    int32_t GetTypeId() const override { return 807; }
    int finishes = 0;

protected:
    int32_t StepAnim(CPedEntity*) override { return 359; }
    void OnFinished(CAnimBlendAssociation*) override { ++finishes; }
};
static_assert(sizeof(TestAnimStep) <= CEntityPools::kTaskSlotSize);

// A step whose anim cannot be played (its group is not loaded) ends at once as if it had played through, so the ped
// is not held at the door for ever; without a clump nothing starts and the step waits.
TEST(CarAnimStepStartTest, AnAnimThatCannotPlayEndsTheStepAtOnce)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CPedEntity* ped = world.AddPed();
    auto* v = new CVehicleEntity(1);
    TestAnimStep step(v, DOOR_LEFT_FRONT, nullptr);
    EXPECT_TRUE(step.Perform(ped));
    EXPECT_EQ(step.finishes, 1);
    EXPECT_EQ(step.anim, nullptr);

    auto* bare = new CPedEntity(4);
    TestAnimStep waiting(v, DOOR_LEFT_FRONT, nullptr);
    EXPECT_FALSE(waiting.Perform(bare));
    EXPECT_EQ(waiting.finishes, 0);
    delete bare;
    delete v;
}

// A step whose group is there but lacks the step's clip (the data has no get-in clip) is over at the anim's first
// update, through its finish callback, as if the clip had played through.
TEST(CarAnimStepStartTest, AStepWhoseClipTheDataLacksEndsAtTheFirstUpdate)
{
    testkit::TaskTestWorld world({{359, -1.0f}}, {88});
    ASSERT_TRUE(world.Ok());
    CPedEntity* ped = world.AddPed();
    auto* v = new CVehicleEntity(1);
    CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(v);
    const CCarAnimGroupRecord kept = record;
    record.groupA = record.groupB = CAR_ANIM_GROUP_FIRST;
    TestAnimStep step(v, DOOR_LEFT_FRONT, nullptr);
    EXPECT_FALSE(step.Perform(ped));
    record = kept;
    ASSERT_NE(step.anim, nullptr) << "the group is there: the anim starts";
    EXPECT_EQ(step.anim->clip, nullptr);
    world.AdvanceAnims();
    EXPECT_EQ(step.finishes, 1);
    EXPECT_TRUE(step.Perform(ped));
    delete v;
}

TEST_F(CarStepTasksTest, AnimStepFinishesByItsCallbackFadesOnImmediateAbortAndLetsGoOfItsAnim)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    CAnimBlendAssociation anim;

    auto* step = new TestAnimStep(v, DOOR_LEFT_FRONT, nullptr);
    ASSERT_NE(step, nullptr);
    step->anim = &anim;
    anim.SetFinishCallback(CTaskSimpleCarAnimStep::FinishCB, step);
    anim.blendDelta = 4.0f;
    EXPECT_FALSE(step->Perform(ped));
    EXPECT_FALSE(step->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_FALSE(step->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_EQ(anim.blendDelta, 4.0f);
    EXPECT_TRUE(step->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_EQ(anim.blendDelta, -1000.0f);

    // Deleted while its anim still plays: the anim no longer calls into the task.
    delete step;
    EXPECT_EQ(anim.callback, &CDefaultAnimCallback::DefaultAnimCB);
    EXPECT_EQ(anim.callbackData, nullptr);

    auto* done = new TestAnimStep(v, DOOR_LEFT_FRONT, nullptr);
    done->anim = &anim;
    CTaskSimpleCarAnimStep::FinishCB(&anim, done);
    EXPECT_EQ(done->anim, nullptr);
    EXPECT_EQ(done->finishes, 1);
    EXPECT_TRUE(done->Perform(ped));
    EXPECT_TRUE(done->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));   // nothing left to fade
    delete done;

    // Without its vehicle a step is over.
    TestAnimStep orphan(v, DOOR_LEFT_FRONT, nullptr);
    delete v;
    EXPECT_TRUE(orphan.Perform(ped));
}

} // namespace
