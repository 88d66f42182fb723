/*
 * Checks how a ped steers round another ped in its way, how a ped turns to face an entity or a
 * point, and how both tasks come back from a save record. The fixture puts the ped at the origin,
 * looking along +y, with the other ped 2 units ahead. Avoidance runs in primary slot 2 and facing
 * in slot 3; tests assign a task, change the scene, step the world in 20 ms frames and then look
 * at the slot and the child task under it. An empty slot means the task has ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;
using Avoid = CTaskComplexAvoidOthPed;

class AvoidAndFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        ped = world.AddPed();
        other = world.AddPed();
        for (CPedEntity*& p : crowd)
            p = world.AddPed();
        Place(ped, CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        Place(other, CVec3(0.0f, 2.0f, 0.0f), 0.0f);
        for (int32_t i = 0; i < 3; ++i)
            Place(crowd[i], CVec3(50.0f + 10.0f * static_cast<float>(i), 50.0f, 0.0f), 0.0f);
        // The ped's scanner sees everyone else.
        CNearbyEntityScan& scan = ped->mind->pedScanner;
        CPedEntity* seen[] = {other, crowd[0], crowd[1], crowd[2]};
        for (int32_t i = 0; i < 4; ++i)
            scan.entities[i] = seen[i]->TrackPointer(&scan.entities[i]);
    }
    // Squads live in static tables that one test fills by hand, so they are emptied here even when
    // a test stops early at an ASSERT.
    void TearDown() override
    {
        testkit::savestream::StartWriting();
        testkit::ResetPedSquads();
    }

    static void Place(CPedEntity* p, const CVec3& at, float heading)
    {
        p->GetFullMatrix().SetHeadingRotation(heading);
        p->heading = heading;
        p->SetPosition(at);
    }
    CTask* Slot() const { return ped->mind->taskManager.GetPrimary(2); }
    int32_t ChildType() const { return Slot() && Slot()->GetChild() ? Slot()->GetChild()->GetTypeId() : -1; }
    // The target is 20 ahead, so the other ped stands on the straight line to it. The result is
    // null if the task no longer holds slot 2 after the assignment; only addresses are compared,
    // so a task already gone is not read.
    Avoid* Give(int32_t mode = 4)
    {
        auto* avoid = new Avoid(other, CVec3(0.0f, 20.0f, 0.0f), mode);
        ped->mind->taskManager.AssignPrimary(avoid, 2);
        return Slot() == avoid ? avoid : nullptr;
    }
    // The other ped walks on with a go-to of its own.
    void OtherWalks(const CVec3& speed)
    {
        other->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(0.0f, 60.0f, 0.0f), 0.5f), 3);
        other->moveSpeed = speed;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
    CPedEntity* crowd[3] = {};
};

TEST_F(AvoidAndFaceTest, AvoidSphereFit)
{
    struct Case {
        const char* what;
        CVec3 first;
        CVec3 second;
        bool squadMate;
        // The centre is the mean of the peds gathered, the radius the distance to the farthest of
        // them plus 1.05. Peds at x 0 and 1 give centre 0.5 and radius 0.5 + 1.05 = 1.55; peds at
        // 0, 1 and 2.5 give centre 1.1667 and radius 1.3333 + 1.05 = 2.3833.
        CVec3 centre;
        float radius;
    };
    const CVec3 away(50.0f, 50.0f, 0.0f);
    const CVec3 away2(70.0f, 50.0f, 0.0f);
    const Case cases[] = {
        {"one ped", away, away2, false, {0.0f, 2.0f, 0.0f}, 1.05f},
        {"two touching", {1.0f, 2.0f, 0.0f}, away2, false, {0.5f, 2.0f, 0.0f}, 1.55f},
        // The third stands 2.5 from the other ped: it joins only once the first has widened the sphere.
        {"three in a row", {1.0f, 2.0f, 0.0f}, {2.5f, 2.0f, 0.0f}, false, {3.5f / 3.0f, 2.0f, 0.0f},
         2.5f - 3.5f / 3.0f + 1.05f},
        {"a squad mate is left out", {1.0f, 2.0f, 0.0f}, away2, true, {0.0f, 2.0f, 0.0f}, 1.05f},
        {"apart", {3.0f, 2.0f, 0.0f}, away2, false, {0.0f, 2.0f, 0.0f}, 1.05f},
    };
    for (const Case& c : cases) {
        Place(crowd[0], c.first, 0.0f);
        Place(crowd[1], c.second, 0.0f);
        testkit::ResetPedSquads();
        if (c.squadMate) {
            // The ped leads and crowd[0] is a member of the same squad. The positions match the
            // "two touching" case, so membership alone brings the radius from 1.55 back to 1.05.
            CPedSquad::squadInUse[0] = 1;
            CPedSquad::squadTable[0].members.slots[CPedSquad::kLeaderSlot] = ped;
            CPedSquad::squadTable[0].members.slots[0] = crowd[0];
        }
        const Avoid avoid(other, CVec3(0.0f, 20.0f, 0.0f), 4);
        const CBoundingSphere s = avoid.BuildAvoidSphere(ped);
        EXPECT_NEAR(s.centre.x, c.centre.x, 1e-4f) << c.what;
        EXPECT_NEAR(s.centre.y, c.centre.y, 1e-4f) << c.what;
        EXPECT_NEAR(s.radius, c.radius, 1e-4f) << c.what;
    }
    testkit::ResetPedSquads();
}

TEST_F(AvoidAndFaceTest, DetoursRoundTheOtherAndIgnoresArrivalHeight)
{
    Avoid* avoid = Give();
    ASSERT_TRUE(avoid);
    ASSERT_EQ(ChildType(), 900);
    const auto* step = static_cast<const CTaskSimpleReachPoint*>(Slot()->GetChild());
    EXPECT_FLOAT_EQ(step->radius, 0.5f);
    // 1.05 is the sphere radius of a ped on its own. Squared lengths in the ground plane are
    // compared, with a small tolerance so that a point right on the circle passes.
    const float dx = step->target.x - other->GetPosition().x;
    const float dy = step->target.y - other->GetPosition().y;
    EXPECT_GE(dx * dx + dy * dy, 1.05f * 1.05f - 1e-4f) << "the detour point lies clear of the other ped";
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT));
    EXPECT_EQ(avoid->sameWayTimer.interval, 2000);
}

TEST_F(AvoidAndFaceTest, SameWayWalkersStopAvoidingAfterTwoSecondsWhenNotSlower)
{
    struct Case {
        const char* what;
        CVec3 otherSpeed;
        bool othersGoTo;
        bool stops;
    };
    // The ped walks at 0.1. Being 0.0004 slower still counts as keeping up and 0.001 slower does
    // not, so the margin lies between the two. The last case has full speed but no go-to, which
    // shows that speed alone is not enough.
    const Case cases[] = {
        {"as fast, on a go-to", {0.0f, 0.1f, 0.0f}, true, true},
        {"slightly slower, within the margin", {0.0f, 0.0996f, 0.0f}, true, true},
        {"just beyond the margin", {0.0f, 0.099f, 0.0f}, true, false},
        {"slower", {0.0f, 0.05f, 0.0f}, true, false},
        {"standing without a go-to", {0.0f, 0.1f, 0.0f}, false, false},
    };
    for (const Case& c : cases) {
        Place(ped, CVec3(0.0f, 0.0f, 0.0f), 0.0f);
        ped->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
        // Drops the go-to left by the previous case, which the last case would otherwise inherit.
        other->mind->taskManager.AssignPrimary(nullptr, 3);
        if (c.othersGoTo)
            OtherWalks(c.otherSpeed);
        other->moveSpeed = c.otherSpeed;
        ASSERT_TRUE(Give()) << c.what;
        world.Frames(99);   // 1980 ms
        EXPECT_NE(Slot(), nullptr) << c.what;
        // 101 frames make 2020 ms, past the 2000 ms same-way timer.
        world.Frames(2);
        EXPECT_EQ(Slot() == nullptr, c.stops) << c.what;
        if (c.stops) {
            EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT)) << c.what;
        }
        ped->mind->taskManager.AssignPrimary(nullptr, 2);
    }
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
}

TEST_F(AvoidAndFaceTest, HeightAndDistanceEndTheAvoidance)
{
    // Each position breaks one limit: 3.1 above, 3.1 below, or 2.7 away on the level. Avoidance is
    // started at 2.0 first, so it is the end condition that gets tested and not the start.
    for (const CVec3& at : {CVec3(0.0f, 2.0f, 3.1f), CVec3(0.0f, 2.0f, -3.1f), CVec3(0.0f, 2.7f, 0.0f)}) {
        Place(other, CVec3(0.0f, 2.0f, 0.0f), 0.0f);
        ASSERT_TRUE(Give());
        Place(other, at, 0.0f);
        world.Frame();
        EXPECT_EQ(Slot(), nullptr) << at.y << " " << at.z;
    }
    Place(other, CVec3(0.0f, 2.0f, 2.9f), 0.0f);
    ASSERT_TRUE(Give());
    world.Frame();
    EXPECT_NE(Slot(), nullptr) << "2.9 apart in height keeps avoiding";
    ped->mind->taskManager.AssignPrimary(nullptr, 2);
}

TEST_F(AvoidAndFaceTest, TheDetourIsReplannedEvery200Ms)
{
    ASSERT_TRUE(Give());
    world.Frame();   // starts the re-plan timer
    auto* step = static_cast<CTaskSimpleReachPoint*>(Slot()->GetChild());
    const CVec3 first = step->target;
    Place(other, CVec3(-1.0f, 2.0f, 0.0f), 0.0f);   // the way now passes the other side
    // The timer was started by the frame above, so nine frames bring it to 180 ms and the two
    // after the checks to 220 ms.
    world.Frames(9);
    EXPECT_EQ(Slot()->GetChild(), step);
    EXPECT_EQ(step->target.x, first.x) << "not before 200 ms";
    world.Frames(2);
    EXPECT_EQ(Slot()->GetChild(), step) << "the same go-to, retargeted";
    EXPECT_NE(step->target.x, first.x);
    ped->mind->taskManager.AssignPrimary(nullptr, 2);
}

TEST_F(AvoidAndFaceTest, AStuckPedPausesThenPlansAgain)
{
    ASSERT_TRUE(Give());
    ped->mind->stuckFrames = 31;
    world.Frame();
    ASSERT_EQ(ChildType(), 203);
    const auto* pause = static_cast<const CTaskSimpleHoldStill*>(Slot()->GetChild());
    EXPECT_GE(pause->duration, 500);
    EXPECT_LT(pause->duration, 2500);
    // Worked out before stepping, since the pause is gone once a new detour replaces it. The two
    // extra frames cover the rounding down: 1234 ms gives 61 + 2 = 63 frames, or 1260 ms.
    const int32_t frames = pause->duration / 20 + 2;
    ped->mind->stuckFrames = 0;
    world.Frames(frames);
    EXPECT_EQ(ChildType(), 900) << "a new detour after the pause";
    ped->mind->taskManager.AssignPrimary(nullptr, 2);
}

TEST_F(AvoidAndFaceTest, FaceTargetFollowsAMovingEntityAndEndsWhenItIsGone)
{
    auto* car = new CVehicleEntity;
    car->SetPosition(CVec3(10.0f, 0.0f, 0.0f));
    auto* face = new CTaskComplexFaceTarget(car, 0.5f, 0.2f);
    ped->mind->taskManager.AssignPrimary(face, 3);
    ASSERT_EQ(face->child->GetTypeId(), 902);
    const auto* turn = static_cast<const CTaskSimpleAchvHeading*>(face->child);
    // A heading is atan2(-dx, dy): zero along +y and growing anticlockwise, so +x is -pi/2.
    EXPECT_NEAR(turn->heading, std::atan2(-10.0f, 0.0f), 1e-3f) << "toward +x";
    car->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    world.Frame();
    // The same child is read again, so the turn must be retargeted in place and not replaced. Both
    // pi and -pi point along -y, hence the absolute value.
    EXPECT_NEAR(std::fabs(turn->heading), 3.14159f, 1e-3f) << "toward -y";
    delete car;
    world.Frame();
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr) << "the turn ends at the ped's own heading";

    // A point is faced once; the child is left alone.
    auto* atPoint = new CTaskComplexFaceTarget(CVec3(0.0f, 10.0f, 0.0f), 0.5f, 0.2f);
    ped->heading = 2.0f;
    ped->mind->taskManager.AssignPrimary(atPoint, 3);
    ASSERT_EQ(atPoint->child->GetTypeId(), 902);
    EXPECT_NEAR(static_cast<const CTaskSimpleAchvHeading*>(atPoint->child)->heading, 0.0f, 1e-3f);
    ped->mind->taskManager.AssignPrimary(nullptr, 3);
}

TEST_F(AvoidAndFaceTest, SaveRecords)
{
    // Rate 1.0 and tolerance 0.1 are chosen to differ from the 0.5 and 0.2 expected after loading:
    // a restored face task does not get back the values it was built with.
    const Avoid avoid(other, CVec3(1.0f, 2.0f, 3.0f), 6);
    const CTaskComplexFaceTarget facePed(other, 1.0f, 0.1f);
    const CTaskComplexFaceTarget facePoint(CVec3(4.0f, 5.0f, 6.0f), 1.0f, 0.1f);
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        // Each flag value covers both the writing and the reading, and the tasks are read back in
        // the order they were written.
        CSerialStream::syncFlag = sync;
        avoid.WriteSave();
        facePed.WriteSave();
        facePoint.WriteSave();
        testkit::savestream::ReadBack();
        std::unique_ptr<CTask> a(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> b(CTaskFactory::CreateFromSave());
        std::unique_ptr<CTask> c(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(a && b && c);
        ASSERT_EQ(a->GetTypeId(), 917);
        const auto* back = static_cast<const Avoid*>(a.get());
        EXPECT_EQ(back->other, other);
        EXPECT_EQ(back->moveMode, 6);
        EXPECT_FLOAT_EQ(back->target.z, 3.0f);
        ASSERT_EQ(b->GetTypeId(), 920);
        const auto* fp = static_cast<const CTaskComplexFaceTarget*>(b.get());
        EXPECT_EQ(fp->entity, other);
        EXPECT_EQ(fp->entityMode, 1);
        EXPECT_FLOAT_EQ(fp->rateFactor, 0.5f);
        EXPECT_FLOAT_EQ(fp->tolerance, 0.2f);
        const auto* fq = static_cast<const CTaskComplexFaceTarget*>(c.get());
        EXPECT_EQ(fq->entityMode, 0);
        EXPECT_FLOAT_EQ(fq->point.y, 5.0f);
    }
    CSerialStream::syncFlag = false;
}

} // namespace
