/*
 * Checks the search for a ledge in front of a ped, the stages of the climb that follows, and the
 * climb's save record. Walls are box models whose top sits at the entity's own height. Search
 * tests call the static finder directly, while climb tests put a task with a ready-made grab point
 * into primary slot 3 and step 20 ms frames until the slot empties or a frame cap is reached.
 * Surface record 0 and stat 21 are global state that decides what can be climbed, so the fixture
 * sets them before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <memory>

#include "Code/Core/FrameClock.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

// The ull suffix is needed because bit 41 does not fit a 32-bit integer.
constexpr uint64_t kClimbable = 1ull << 41;

// A wall across the ped's path: its face 0.6 ahead of the ped (at the origin, facing +y), its top at the building's
// height.
class ClimbTest : public ::testing::Test {
protected:
    ClimbTest() = default;
    // The ped file with the clip lengths given (a negative length leaves a clip out).
    explicit ClimbTest(const std::map<int32_t, float>& lengths) : world(lengths) {}
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The old bits are kept before the flag is added, because the table is shared and TearDown
        // writes them back whole. That also undoes a test that clears the flag itself.
        keptBits = CSurfaceTable::ms_table.records[0].bits;
        CSurfaceTable::ms_table.records[0].bits |= kClimbable;
        CStatTracker::WriteValue(21, 500.0f);   // fat 500: climbing ability 1
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table.records[0].bits = keptBits;
        CStatTracker::WriteValue(21, 500.0f);
        CTaskSimpleClimb::Shutdown();
    }
    CBuildingEntity* Wall(float faceY, float backY, float top)
    {
        // The box runs from z -3 to 0 in model space, so placing it at height top puts its upper
        // face exactly there. With top 1.2 it spans -1.8 to 1.2, and even the highest wall used,
        // 2.6, still reaches below the ped's origin.
        const int32_t model = world.BoxModel(CVec3(-2.0f, faceY, -3.0f), CVec3(2.0f, backY, 0.0f));
        return world.AddBuilding(model, CVec3(0.0f, 0.0f, top));
    }
    static void MoveTo(CWorldEntity* e, float top)
    {
        // Taken out of the grid before the move and put back after it, so the grid does not hold
        // the entity under an old position.
        CWorldGrid::RemoveEntity(e);
        e->SetPosition(CVec3(0.0f, 0.0f, top));
        CWorldGrid::AddEntity(e);
    }
    struct Found {
        CWorldEntity* entity;
        CVec3 point;
        float heading;
    };
    static Found Find(CPedEntity* p, bool nearSearch)
    {
        // The heading starts at 0.5 as a marker. A search that fails without touching it leaves
        // 0.5, while a ledge refused for lack of head room reports kNoHeadRoom, so tests can tell
        // the two failures apart.
        Found f{nullptr, CVec3(0, 0, 0), 0.5f};
        uint8_t surface = 0xff;
        f.entity = CTaskSimpleClimb::FindClimbableEntity(p, f.point, f.heading, surface, nearSearch);
        return f;
    }

    TaskTestWorld world;
    uint64_t keptBits = 0;
};

TEST_F(ClimbTest, ProbeShapesAreTheFixedTables)
{
    CTaskSimpleClimb::BuildProbeShapes();
    struct Row {
        const CCollisionShape* shape;
        int32_t count;
        float radius;
        float boundRadius;
    };
    const Row rows[] = {{&CTaskSimpleClimb::ms_ledgeProbe, 22, 0.4f, 2.02f},
                        {&CTaskSimpleClimb::ms_headShape, 7, 0.35f, 1.5f},
                        {&CTaskSimpleClimb::ms_feetShape, 6, 0.3f, 1.15f},
                        {&CTaskSimpleClimb::ms_grabCheck, 16, 0.3f, 0.9f}};
    for (const Row& r : rows) {
        ASSERT_TRUE(r.shape->data);
        EXPECT_EQ(r.shape->data->numSpheres, r.count);
        EXPECT_FLOAT_EQ(r.shape->sphere.radius, r.boundRadius);
        for (int32_t i = 0; i < r.count; ++i) {
            const CCollisionSphere& s = r.shape->data->spheres[i];
            EXPECT_FLOAT_EQ(s.radius, r.radius);
            // Surface and piece both hold the sphere's own index, so a contact can be traced back
            // to the sphere that made it.
            EXPECT_EQ(s.surface, i);
            EXPECT_EQ(s.piece, i);
            EXPECT_FLOAT_EQ(s.centre.x, 0.0f);
        }
    }
    const CCollisionSphere* ledge = CTaskSimpleClimb::ms_ledgeProbe.data->spheres;
    EXPECT_FLOAT_EQ(ledge[3].centre.z, 2.5f);
    EXPECT_FLOAT_EQ(ledge[5].centre.y, 0.5f);
    EXPECT_FLOAT_EQ(ledge[5].centre.z, 2.4f);
    EXPECT_FLOAT_EQ(ledge[18].centre.y, 1.5f);
    EXPECT_FLOAT_EQ(ledge[18].centre.z, 1.9f);
    const CCollisionSphere* grab = CTaskSimpleClimb::ms_grabCheck.data->spheres;
    // Written as row 2, column 3 of rows of four, which is sphere 11 of the 16.
    EXPECT_FLOAT_EQ(grab[4 * 2 + 3].centre.y, -0.1f);
    EXPECT_FLOAT_EQ(grab[4 * 2 + 3].centre.z, -0.1f);
}

TEST_F(ClimbTest, LedgeHeightsByClimbLevelAndSearch)
{
    CPedEntity* ped = world.AddPed();
    CPedEntity* player = world.AddPed(0);
    CWorldEntity* wall = Wall(0.6f, 3.0f, 1.2f);
    struct Row {
        float top;
        int32_t level;   // -1: not a player
        bool nearSearch;
        bool grabbed;
    };
    // A higher level means a poorer climber. A top of 1.9 is grabbed at level 0, needs the near
    // search at level 1 and is out of reach at level 2. In these rows a ped that is not a player
    // does as well as a level 0 player.
    const Row rows[] = {
        {1.2f, -1, false, true}, {1.2f, 0, false, true},  {1.2f, 1, false, true},  {1.2f, 2, false, true},
        {1.9f, -1, false, true}, {1.9f, 0, false, true},  {1.9f, 1, false, false}, {1.9f, 1, true, true},
        {1.9f, 2, false, false}, {1.9f, 2, true, false},  {2.4f, -1, false, false}, {2.4f, -1, true, true},
        {2.4f, 0, true, true},   {2.4f, 1, true, false},  {2.4f, 2, true, false},
    };
    for (const Row& r : rows) {
        MoveTo(wall, r.top);
        CPedEntity* who = r.level < 0 ? ped : player;
        // Rows for the other ped leave the stat as the row before set it. The 1.9 row with level
        // -1 runs with fat still at 900 and must grab all the same, so the stat counts for the
        // player alone.
        if (r.level >= 0)
            CStatTracker::WriteValue(21, r.level == 0 ? 0.0f : (r.level == 1 ? 500.0f : 900.0f));
        const Found f = Find(who, r.nearSearch);
        SCOPED_TRACE(testing::Message() << "top " << r.top << " level " << r.level << " near " << r.nearSearch);
        EXPECT_EQ(f.entity, r.grabbed ? wall : nullptr);
        if (r.grabbed) {
            EXPECT_NEAR(f.heading, 0.0f, 1e-4f) << "facing the wall";
            EXPECT_NEAR(f.point.y, 0.6f, 0.05f);
            EXPECT_NEAR(f.point.z, r.top, 0.35f);
        }
    }
}

TEST_F(ClimbTest, WallsThatOnlyTheTopSpheresTouchAreBlocked)
{
    CPedEntity* ped = world.AddPed();
    // Sphere 4 (0.5 ahead, 2.9 high) and sphere 10 (1.0 ahead) reach a top at 2.6; nothing below them is judged.
    for (const float face : {0.6f, 1.1f}) {
        CBuildingEntity* wall = Wall(face, face + 2.0f, 2.6f);
        const Found f = Find(ped, true);
        EXPECT_EQ(f.entity, nullptr) << face;
        EXPECT_FLOAT_EQ(f.heading, 0.5f) << "a blocked jump is no ledge without head room";
        // Only one wall may stand ahead of the ped at a time, or the nearer one would decide the
        // next search too.
        CWorldGrid::RemoveEntity(wall);
    }
    // A surface without the climbable flag is passed over.
    Wall(0.6f, 3.0f, 1.2f);
    CSurfaceTable::ms_table.records[0].bits &= ~kClimbable;
    EXPECT_EQ(Find(ped, true).entity, nullptr);
}

TEST_F(ClimbTest, ALedgeUnderALowCeilingHasNoHeadRoom)
{
    CPedEntity* ped = world.AddPed();
    CWorldEntity* wall = Wall(0.6f, 3.0f, 1.2f);
    // Proves that the ledge can be grabbed without the slab, so the failure below is due to the
    // slab.
    ASSERT_EQ(Find(ped, false).entity, wall);
    // A slab over the ledge, 0.85 above it where the head goes.
    const int32_t slab = world.BoxModel(CVec3(-2.0f, 0.7f, 2.05f), CVec3(2.0f, 3.0f, 2.15f));
    world.AddBuilding(slab, CVec3(0.0f, 0.0f, 0.0f));
    const Found f = Find(ped, false);
    EXPECT_EQ(f.entity, nullptr);
    EXPECT_FLOAT_EQ(f.heading, CTaskSimpleClimb::kNoHeadRoom);
}

TEST_F(ClimbTest, AMovingTrainIsNeverClimbedAStandingOneIs)
{
    CPedEntity* ped = world.AddPed();
    const int32_t model = world.BoxModel(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 0.0f));
    auto* train = new CVehicleEntity;
    ASSERT_TRUE(train);
    train->vehicleKind = 6;
    train->SetModelIndexOnly(model);
    train->SetPosition(CVec3(0.0f, 0.0f, 1.2f));
    CWorldGrid::AddEntity(train);
    const Found standing = Find(ped, false);
    EXPECT_EQ(standing.entity, train);
    // For a vehicle the point is relative to the vehicle, so it stays right if the vehicle moves.
    // The train stands at y 0, which is why the value equals the wall tests' 0.6.
    EXPECT_NEAR(standing.point.y, 0.6f, 0.05f) << "in the train's frame";
    train->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    EXPECT_EQ(Find(ped, false).entity, nullptr);
    // Any other vehicle is no ledge.
    train->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    train->vehicleKind = 0;
    EXPECT_EQ(Find(ped, false).entity, nullptr);
    // Must come before the delete, or the grid would keep a pointer to a freed entity.
    CWorldGrid::RemoveEntity(train);
    delete train;
}

// The stage positions: the grab point moved back along the heading and up.
CVec3 StagePoint(const CVec3& grab, float back, float up) { return grab + CVec3(0.0f, back, up); }

TEST_F(ClimbTest, HangingInTheIdleLetsGoAfterHalfASecondAwayFromTheHangPosition)
{
    CBuildingEntity* wall = Wall(0.6f, 3.0f, 1.9f);
    const CVec3 grab(0.0f, 0.6f, 1.9f);
    // The climb starts in stage 1 and is not forced. In the first pass the ped stays at the
    // origin, off the hang position; in the second it is put there, 0.4 in front of the edge and
    // 1.1 below it, at (0, 0.2, 0.8).
    for (const bool atHang : {false, true}) {
        CPedEntity* ped = world.AddPed();
        if (atHang)
            ped->SetPosition(StagePoint(grab, -0.4f, -1.1f));
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleClimb(wall, grab, 0, 1, false, 0.0f), 3);
        int32_t idleFrames = -1;
        int32_t frames = 0;
        while (ped->mind->taskManager.GetPrimary(3) && frames < 200) {
            world.Frame();
            ++frames;
            // The count stays at -1 until clip 129, the idle, first shows, so the frames of the
            // jump before it are left out.
            if (idleFrames < 0 && TaskTestWorld::Anim(ped, 129))
                idleFrames = 0;
            else if (idleFrames >= 0)
                ++idleFrames;
        }
        if (atHang) {
            EXPECT_EQ(frames, 200) << "at the hang position the timer does not run";
            EXPECT_NE(TaskTestWorld::Anim(ped, 129), nullptr);
            ped->mind->taskManager.AssignPrimary(nullptr, 3);
        } else {
            ASSERT_GE(idleFrames, 0) << "the jump anim ended in the idle";
            // 20 ms a frame: past 500 ms after 26 frames of the idle.
            EXPECT_GE(idleFrames, 24);
            EXPECT_LE(idleFrames, 28);
            EXPECT_LT(ped->moveSpeed.y, 0.0f) << "pushed back off the wall";
        }
    }
}

TEST_F(ClimbTest, ALowLedgeIsStoodOnOrVaultedWhenNoFloorLiesBehindIt)
{
    struct Row {
        float back;    // the wall's far side
        bool onGround;
        int8_t lastStage;
    };
    // Both walls start at y 0.6. The one reaching back to 3.0 has room to stand on and ends in
    // stage 4; the other is only 0.2 deep and is vaulted, ending in stage 6.
    const Row rows[] = {{3.0f, true, 4}, {0.8f, false, 6}};
    for (const Row& r : rows) {
        CBuildingEntity* wall = Wall(0.6f, r.back, 1.2f);
        const CVec3 grab(0.0f, 0.6f, 1.2f);
        CPedEntity* ped = world.AddPed();
        ped->SetPosition(StagePoint(grab, -0.4f, 0.0f));
        auto* climb = new CTaskSimpleClimb(wall, grab, 0, 2, true, 0.0f);
        ped->mind->taskManager.AssignPrimary(climb, 3);
        int32_t frames = 0;
        int8_t stage = 0;
        bool vaulted = false;
        bool seenStage = false;   // the mind reports the climb's stage to the collision step
        while (ped->mind->taskManager.GetPrimary(3) && frames < 300) {
            // Read before the frame, because the task may end during it and the pointer is good
            // only while the slot is filled. The last value read is therefore the final stage.
            stage = climb->targetStage;
            EXPECT_EQ(ped->mind->ActiveTask254SubState(), ped->mind->ActiveTask254() ? climb->currentStage : -1);
            seenStage |= ped->mind->ActiveTask254SubState() > 0;
            vaulted |= TaskTestWorld::Anim(ped, 133) != nullptr;
            world.Frame();
            ++frames;
        }
        SCOPED_TRACE(testing::Message() << "back " << r.back);
        EXPECT_LT(frames, 300);
        EXPECT_EQ(stage, r.lastStage);
        EXPECT_EQ(vaulted, !r.onGround);
        EXPECT_TRUE(seenStage);
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_ON_GROUND), r.onGround);
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND));
        // With the grab at (0, 0.6, 1.2), standing ends at (0, 0.75, 2.2) on top of the wall. The
        // vault ends at (0, 1.1, 1.2), beyond the far side at 0.8.
        const CVec3 end = r.onGround ? StagePoint(grab, 0.15f, 1.0f) : StagePoint(grab, 0.5f, 0.0f);
        EXPECT_NEAR((ped->GetPosition() - end).Length(), 0.0f, 1e-3f);
        CWorldGrid::RemoveEntity(wall);
    }
}

TEST_F(ClimbTest, AVehicleClimbedIsTheExemptEntityUntilTheClimbIsDone)
{
    const int32_t model = world.BoxModel(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 0.0f));
    auto* train = new CVehicleEntity;
    ASSERT_TRUE(train);
    train->vehicleKind = 6;
    train->SetModelIndexOnly(model);
    train->SetPosition(CVec3(0.0f, 0.0f, 1.2f));
    CWorldGrid::AddEntity(train);
    CPedEntity* ped = world.AddPed();
    // The ped is placed in world coordinates but the grab point given to the climb is local: z 0
    // on a train standing at 1.2 is the same edge as 1.2 in the world.
    ped->SetPosition(StagePoint(CVec3(0.0f, 0.6f, 1.2f), -0.4f, 0.0f));
    // The grab point in the train's frame.
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleClimb(train, CVec3(0.0f, 0.6f, 0.0f), 0, 2, true, 0.0f), 3);
    world.Frame();
    EXPECT_EQ(ped->ignoredEntity, train);
    int32_t frames = 0;
    while (ped->mind->taskManager.GetPrimary(3) && frames < 300) {
        world.Frame();
        ++frames;
    }
    EXPECT_LT(frames, 300);
    // The exemption has to end with the climb, or the ped would go on ignoring the train.
    EXPECT_EQ(ped->ignoredEntity, nullptr);
    CWorldGrid::RemoveEntity(train);
    delete train;
}

TEST_F(ClimbTest, SaveRecordKeepsAVehicleByHandleAndDropsABuilding)
{
    auto* train = new CVehicleEntity;
    ASSERT_TRUE(train);
    CBuildingEntity* wall = Wall(0.6f, 3.0f, 1.2f);
    testkit::savestream::StartWriting();
    // The temporary climb writes its record and is destroyed at the end of the statement, so only
    // the record can carry its values on.
    CTaskSimpleClimb(train, CVec3(1.0f, 2.0f, 3.0f), 7, 2, true, 0.25f).WriteSave();
    CTaskSimpleClimb(wall, CVec3(4.0f, 5.0f, 6.0f), 3, 1, false, -1.0f).WriteSave();
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> a(CTaskFactory::CreateFromSave());
    std::unique_ptr<CTask> b(CTaskFactory::CreateFromSave());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->GetTypeId(), 254);
    const auto* onTrain = static_cast<const CTaskSimpleClimb*>(a.get());
    EXPECT_EQ(onTrain->entity, train);
    EXPECT_FLOAT_EQ(onTrain->grabPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(onTrain->heading, 0.25f);
    EXPECT_EQ(onTrain->surface, 7);
    EXPECT_EQ(onTrain->targetStage, 2);
    EXPECT_TRUE(onTrain->forced);
    ASSERT_EQ(b->GetTypeId(), 254);
    const auto* onWall = static_cast<const CTaskSimpleClimb*>(b.get());
    EXPECT_EQ(onWall->entity, nullptr) << "a building has no handle; the climb lets go when it runs";
    EXPECT_FLOAT_EQ(onWall->grabPoint.z, 6.0f);
    EXPECT_FALSE(onWall->forced);
    // The restored climb still refers to the train, so it is destroyed before the train is.
    a.reset();
    testkit::savestream::StartWriting();
    delete train;
}

} // namespace

namespace {

// The data without the climbing clips: a climb onto a low ledge, or onto one with no floor behind it, goes through
// its stages without waiting on a clip and ends.
class ClimbWithoutClipsTest : public ClimbTest {
protected:
    ClimbWithoutClipsTest()
        : ClimbTest({{128, -1.0f}, {129, -1.0f}, {130, -1.0f}, {131, -1.0f}, {132, -1.0f}, {133, -1.0f}, {134, -1.0f}})
    {
    }
};

TEST_F(ClimbWithoutClipsTest, AClimbWithoutItsClipsEnds)
{
    // The same two depths as in the test with clips, so both the standing and the vaulting path
    // run without them.
    for (const float back : {3.0f, 0.8f}) {
        CBuildingEntity* wall = Wall(0.6f, back, 1.2f);
        const CVec3 grab(0.0f, 0.6f, 1.2f);
        CPedEntity* ped = world.AddPed();
        ped->SetPosition(StagePoint(grab, -0.4f, 0.0f));
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleClimb(wall, grab, 0, 2, true, 0.0f), 3);
        int32_t frames = 0;
        while (ped->mind->taskManager.GetPrimary(3) && frames < 300) {
            world.Frame();
            ++frames;
        }
        // The loop allows 300 frames, but 100, or 2 seconds, is the real limit: a climb that
        // waited long on an absent clip would fail here.
        EXPECT_LT(frames, 100) << "back " << back;
        CWorldGrid::RemoveEntity(wall);
    }
}

} // namespace
