/*
 * Checks the camera's swept-sphere test against hand-built collision shapes, along with its
 * primitive tests and the hiding of peds that cut the near plane. Most tests fill a shape, place
 * an entity with that model in the world grid and call Sweep, which yields the fraction of the
 * path at first contact. The effective radius is the start radius times that fraction, so a
 * head-on contact solves length * f + radius * f = distance. Ignore settings, hidden peds and the
 * camera view are static and have to be reset between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

CCollisionSphere SweepSphere(CVec3 c, float r)
{
    CCollisionSphere s;
    s.Set(c, r, 0, 0, 0);
    return s;
}

// Camera sweeps through a hand-built world; model 100 (the fixture's) is a wall in the plane x = 0 of model space.
class CameraSweepTest : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr int kOther = 101;
    CCollisionShape other;
    CAtomicModelDef otherModel;

    void SetUp() override
    {
        SetUpWorld();
        CTrianglePlaneCache::Init();
        CModelDefStore::ms_models[kOther] = &otherModel;
        otherModel.SetCollision(&other, false);
        CCollisionTests::sweepIgnoredEntity = nullptr;
        CCollisionTests::sweepRememberedVehicle = nullptr;
    }
    void TearDown() override
    {
        CCollisionTests::UnhidePeds();
        CCollisionTests::sweepIgnoredEntity = nullptr;
        CCollisionTests::sweepRememberedVehicle = nullptr;
        // The store keeps a bare pointer to a fixture member, so the slot is emptied before that
        // member is destroyed.
        CModelDefStore::ms_models[kOther] = nullptr;
        // Shape data goes before the plane cache shuts down, because a shape may still hold planes
        // built by EnsureTrianglePlanes.
        shape.RemoveData();
        other.RemoveData();
        CTrianglePlaneCache::Shutdown();
        TearDownWorld();
    }

    // A 40 x 40 square of two triangles around the model origin with corners given by two spanning vectors.
    static void MakeSquare(CCollisionShape& s, CVec3 u, CVec3 v)
    {
        // Four vertices and two triangles, which share the diagonal from corner 0 to corner 2 and
        // wind the same way, so both face the same side.
        s.AllocateData(0, 0, 0, 4, 2, false);
        CVec3* p = s.data->vertices;
        p[0] = u * -20.0f + v * -20.0f;
        p[1] = u * 20.0f + v * -20.0f;
        p[2] = u * 20.0f + v * 20.0f;
        p[3] = u * -20.0f + v * 20.0f;
        s.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        s.data->triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0};
        // For perpendicular unit vectors the corners lie 20 * sqrt(2), about 28.3, from the
        // origin, so these bounds hold the square at any orientation.
        s.box.Set(CVec3(-30, -30, -30), CVec3(30, 30, 30));
        s.box.Normalise();
        s.sphere.Set(CVec3(0, 0, 0), 35.0f);
        s.flags |= COLSHAPE_NOT_EMPTY;
    }
    template <class T>
    T* AddAt(float x, float y, float z = 0.0f, int model = kModel)
    {
        T* e = Place<T>(x, y, z);
        e->SetModelIndexOnly(model);
        e->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(e);
        return e;
    }
    static bool Sweep(CVec3 from, CVec3 to, float radius, float& fraction)
    {
        // A value no real hit yields goes in, so a test can tell that a miss left the fraction
        // unwritten.
        fraction = -1.0f;
        return CCollisionTests::SweepCameraSphere(SweepSphere(from, radius), to, fraction, 0.0f);
    }
};

} // namespace

TEST_F(CameraSweepTest, VerticalWallStopsTheShrinkingSphereFromBothSides)
{
    MakeSquare(shape, CVec3(0, 1, 0), CVec3(0, 0, 1));
    AddAt<TestBuilding>(5, 0);
    // The sphere shrinks with the fraction f: it first touches the wall when 10 f + f = 5.
    struct Case {
        const char* what;
        CVec3 from, to;
    } cases[] = {
        {"towards +x", {0, 0, 0}, {10, 0, 0}},
        {"towards -x", {10, 0, 0}, {0, 0, 0}},
    };
    // Both directions must hit although the wall's triangles face only one way; the sloped roof in
    // a later test is found only from its front.
    for (const Case& c : cases) {
        float f;
        ASSERT_TRUE(Sweep(c.from, c.to, 1.0f, f)) << c.what;
        EXPECT_NEAR(f, 5.0f / 11.0f, 0.001f) << c.what;
        EXPECT_NEAR(CCollisionTests::sweepRadius, f, 1e-6f) << c.what;
    }
    float f;
    EXPECT_FALSE(Sweep(CVec3(0, 0, 0), CVec3(4, 0, 0), 0.5f, f)) << "a sweep short of the wall";
    EXPECT_FALSE(Sweep(CVec3(0, 30, 0), CVec3(10, 30, 0), 1.0f, f)) << "a sweep beside the wall";
    EXPECT_EQ(f, -1.0f);
}

TEST_F(CameraSweepTest, EntitiesTheCameraIgnoresAreNoObstacle)
{
    MakeSquare(shape, CVec3(0, 1, 0), CVec3(0, 0, 1));
    TestBuilding* wall = AddAt<TestBuilding>(5, 0);
    float f;
    CGameCamera::ignoredEntities[0] = wall;
    CGameCamera::ignoredEntityCount = 1;
    EXPECT_FALSE(Sweep(CVec3(0, 0, 0), CVec3(10, 0, 0), 1.0f, f));
    // Only the first ignoredEntityCount entries count.
    CGameCamera::ignoredEntityCount = 0;
    EXPECT_TRUE(Sweep(CVec3(0, 0, 0), CVec3(10, 0, 0), 1.0f, f));
    CGameCamera::ignoredEntities[0] = nullptr;
}

TEST_F(CameraSweepTest, SlopedRoofIsFoundOnlyFromItsFront)
{
    const float h = std::sqrt(0.5f);
    MakeSquare(shape, CVec3(h, 0, h), CVec3(0, 1, 0));
    CWorldEntity* roof = AddAt<TestBuilding>(0, 0, 0);
    CCollisionShapeData* d = shape.EnsureTrianglePlanes();
    ASSERT_TRUE(d && d->planes);
    // The normal is read back instead of assumed, so the sweeps start on the intended side
    // whichever way the triangle winds. Its z part has a size of about 0.707 on this 45 degree
    // slope.
    const CVec3 n = d->planes[0].normal;
    ASSERT_GT(std::fabs(n.z), 0.5f);
    const CVec3 centre = roof->GetPosition();
    float f;
    EXPECT_TRUE(Sweep(centre + n * 6.0f, centre - n * 6.0f, 0.5f, f));
    // The path is 12 long and the radius 0.5, so contact comes at 12 f + 0.5 f = 6, or f = 0.48.
    EXPECT_NEAR(f, 6.0f / 12.5f, 0.001f);
    EXPECT_FALSE(Sweep(centre - n * 6.0f, centre + n * 6.0f, 0.5f, f));
}

TEST_F(CameraSweepTest, PrimitiveTestsTable)
{
    CVec3 v[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    CCollisionTriangle tri{0, 1, 2, 0, 0};
    CCollisionTrianglePlane plane{{0, 0, 1}, 0.0f, 4};
    // Start and end spheres share one radius, so the swept volume does not shrink here. The edge
    // rows pass x = 0 at distances 0.4 and 0.6 against a radius of 0.5. The start at height 0.2
    // already overlaps the face, so it hits even though it moves away.
    struct Case {
        const char* what;
        CVec3 from, to;
        float r;
        bool hit;
    } cases[] = {
        {"falls onto the face", {1, 1, 5}, {1, 1, -5}, 0.5f, true},
        {"stops short of the face", {1, 1, 5}, {1, 1, 1}, 0.5f, false},
        {"moves away from the face", {1, 1, 2}, {1, 1, 8}, 0.5f, false},
        {"starts behind the face", {1, 1, -2}, {1, 1, 5}, 0.5f, false},
        {"start sphere cuts the plane inside", {1, 1, 0.2f}, {9, 9, 9}, 0.5f, true},
        {"passes beside an edge within the radius", {-0.4f, 2, 5}, {-0.4f, 2, -5}, 0.5f, true},
        {"passes beside an edge beyond the radius", {-0.6f, 2, 5}, {-0.6f, 2, -5}, 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCollisionTests::CapsuleTouchesTriangle(SweepSphere(c.from, c.r), SweepSphere(c.to, c.r), tri, plane, v),
                  c.hit)
            << c.what;

    CCollisionSphere ball = SweepSphere({5, 0, 0}, 1.0f);
    // The radii add up to 1.5, so a path 1.4 from the ball's centre touches it and one 1.6 away
    // does not.
    EXPECT_TRUE(CCollisionTests::CapsuleTouchesSphere(SweepSphere({0, 1.4f, 0}, 0.5f), SweepSphere({10, 1.4f, 0}, 0.5f), ball));
    EXPECT_FALSE(CCollisionTests::CapsuleTouchesSphere(SweepSphere({0, 1.6f, 0}, 0.5f), SweepSphere({3.5f, 1.6f, 0}, 0.5f), ball));
    EXPECT_TRUE(CCollisionTests::PointInTrianglePlane({2, 0, 0}, {0, 0, 1}, v[0], v[1], v[2])) << "on an edge";
    EXPECT_FALSE(CCollisionTests::PointInTrianglePlane({3, 3, 0}, {0, 0, 1}, v[0], v[1], v[2]));
    // The second argument is a direction, not an end point, and the last one is its squared
    // length, 4 * 4 = 16. The closest points are (2, 0, 1) and (2, 0, 0).
    EXPECT_NEAR(CCollisionTests::SegmentDistanceSq({0, 0, 1}, {4, 0, 0}, {2, -1, 0}, {2, 1, 0}, 16.0f), 1.0f, 1e-5f);
    // A zero direction makes the first segment a point, so its squared length of 0 must not end up
    // as a divisor. The nearest point is (3, 0, 0), giving 9.
    EXPECT_NEAR(CCollisionTests::SegmentDistanceSq({0, 0, 0}, {0, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0.0f), 9.0f, 1e-5f);
}

TEST_F(CameraSweepTest, FullObstacleListReportsAnObstructionAtOnce)
{
    other.AllocateData(120, 0, 0, 0, 0, false);
    for (int i = 0; i < 120; ++i)
        other.data->spheres[i].Set(CVec3(0.05f * i, 0, 0), 0.2f, 0, 0, 0);
    other.box.Set(CVec3(-1, -1, -1), CVec3(7, 1, 1));
    other.sphere.Set(CVec3(3, 0, 0), 5.0f);
    other.flags |= COLSHAPE_NOT_EMPTY;
    AddAt<TestBuilding>(0, 0, 0, kOther);
    ASSERT_TRUE(CCollisionTests::GatherSweepObstacles(SweepSphere({-3, 0, 0}, 0.5f), CVec3(10, 0, 0)));
    EXPECT_EQ(CCollisionTests::SweepObstacleCount(), int(CCollisionTests::MAX_SWEEP_RECORDS));
    const CSweepObstacle* list = CCollisionTests::SweepObstacles();
    EXPECT_EQ(list[0].kind, CSweepObstacle::KIND_ENTITY);
    EXPECT_NE(list[0].entity, nullptr);
    EXPECT_EQ(list[1].kind, CSweepObstacle::KIND_SPHERE);
    EXPECT_EQ(list[1].sphere, 119) << "spheres are tested last to first";
    EXPECT_EQ(list[99].entity, nullptr) << "terminator";
    float f;
    // With the list full the sweep must still report a hit; the fraction is not checked.
    EXPECT_TRUE(Sweep(CVec3(-3, 0, 0), CVec3(10, 0, 0), 0.5f, f));
}

TEST_F(CameraSweepTest, VehicleOfTheIgnoredEntityIsSkippedForThirtyOneMoreSweeps)
{
    shape.AllocateData(0, 1, 0, 0, 0, false);
    shape.data->boxes[0].Set(CVec3(-1, -1, -1), CVec3(1, 1, 1), 0, 0, 0);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    CVehicleEntity* car = AddAt<CVehicleEntity>(5, 0);
    CPedEntity* driver = Place<CPedEntity>(5, 0);
    CVehicleEntity::Track(car->driver, driver);
    float f;
    // The driver was never added to the grid; ignoring him makes the sweep skip the car he drives.
    CCollisionTests::sweepIgnoredEntity = driver;
    EXPECT_FALSE(Sweep(CVec3(0, 0, 0), CVec3(10, 0, 0), 0.5f, f));
    CCollisionTests::sweepIgnoredEntity = nullptr;
    // With the driver link gone as well, only the remembered vehicle can explain the 31 misses
    // that follow. Counting the first sweep, the car is passed over 32 times and hit on the 33rd.
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
    for (int i = 0; i < 31; ++i)
        ASSERT_FALSE(Sweep(CVec3(0, 0, 0), CVec3(10, 0, 0), 0.5f, f)) << "sweep " << i;
    EXPECT_TRUE(Sweep(CVec3(0, 0, 0), CVec3(10, 0, 0), 0.5f, f));
    // The near face of the box is at x = 5 - 1 = 4, so 10 f + 0.5 f = 4.
    EXPECT_NEAR(f, 4.0f / 10.5f, 0.001f);
    delete driver;
}

TEST_F(CameraSweepTest, PedThroughTheNearPlaneIsHiddenUntilTheNextUpdate)
{
    other.AllocateData(1, 0, 0, 0, 0, false);
    // The sphere sits at lens height and 0.4 back from the ped's own position: a ped at x = 0.5
    // has it centred at 0.1, spanning -0.2 to 0.4 across the near plane at 0.05.
    other.data->spheres[0].Set(CVec3(-0.4f, 0, 1.6f), 0.3f, 0, 0, 0);
    other.box.Set(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    other.sphere.Set(CVec3(0, 0, 1), 1.0f);
    CPedEntity* close = AddAt<CPedEntity>(0.5f, 0, 0, kOther);
    CPedEntity* far = AddAt<CPedEntity>(3.0f, 0, 0, kOther);
    CPedEntity* player = AddAt<CPedEntity>(0.5f, 0.2f, 0, kOther);
    // Its sphere reaches 0.01 through the near plane at 0.05 ahead of the lens; the other's stops 0.01 short of it.
    CPedEntity* through = AddAt<CPedEntity>(0.74f, -0.3f, 0, kOther);
    CPedEntity* beyond = AddAt<CPedEntity>(0.76f, 0.3f, 0, kOther);
    // This ped stands as near the lens as the first one, but pedType 0 exempts it from hiding.
    player->pedType = 0;
    for (CPedEntity* p : {close, far, player, through, beyond})
        p->m_flags |= ENTITY_FLAG_VISIBLE;
    // The lens: the active view's placement and near distance.
    CCameraView& view = CGameCamera::ActiveView();
    const CVec3 savedSource = view.source, savedFront = view.front;
    const float savedNear = viewNearClip;
    view.source = CVec3(0, 0, 1.6f);
    view.front = CVec3(1, 0, 0);
    viewNearClip = 0.05f;
    // The close ped holds a box through its hold task, the far one another.
    CWorldEntity box, otherBox;
    for (CWorldEntity* b : {&box, &otherBox})
        b->m_flags |= ENTITY_FLAG_VISIBLE;
    auto hold = [](CPedEntity* ped, CWorldEntity* held) {
        CTaskSimpleHoldEntity* task = new CTaskSimpleHoldEntity(held, nullptr, 6, 16, 191, 0, true);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(ped->mind, nullptr);
        ped->mind->taskManager.AssignSecondary(task, 4);
    };
    hold(close, &box);
    hold(far, &otherBox);
    float f;
    Sweep(CVec3(3, 0, 1.6f), CVec3(0, 0, 1.6f), 0.3f, f);
    EXPECT_TRUE(CCollisionTests::HidePedsNearCamera(CVec3(0, 0, 1.6f), CVec3(1, 0, 0)));
    EXPECT_FALSE(close->HasFlag(ENTITY_FLAG_VISIBLE));
    // An entity held through the hold task disappears and returns together with its holder.
    EXPECT_FALSE(box.HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(far->HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(otherBox.HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(player->HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_FALSE(through->HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(beyond->HasFlag(ENTITY_FLAG_VISIBLE));
    CCollisionTests::UnhidePeds();
    EXPECT_TRUE(close->HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(box.HasFlag(ENTITY_FLAG_VISIBLE));
    // Without its hold task the ped no longer brings the box into the second round, which is about
    // the ped alone.
    close->mind->taskManager.Clear();
    // A hidden ped that dies leaves no dangling entry behind.
    EXPECT_TRUE(CCollisionTests::HidePedsNearCamera(CVec3(0, 0, 1.6f), CVec3(1, 0, 0)));
    // The ped leaves the grid before it is deleted, since the grid would otherwise keep a pointer
    // to it.
    CWorldGrid::RemoveEntity(close);
    delete close;
    CCollisionTests::UnhidePeds();
    view.source = savedSource;
    view.front = savedFront;
    viewNearClip = savedNear;
}
