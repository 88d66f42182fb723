#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

void ExpectNear(const CVec3& a, const CVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class PelletSpreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CWorldGrid::lineShapeInflation = 0.05f;
    }
    void TearDown() override
    {
        CWorldGrid::ResetLineTestOptions();
        CWeaponInstance::FreePelletShape();
    }

    static CCollisionContact Hit(const CVec3& point, const CVec3& normal)
    {
        CCollisionContact hit{};
        hit.point = point;
        hit.normal = normal;
        return hit;
    }

    TaskTestWorld world;
};

// A shot 10 units along x: g = 10 x 1.3 x 0.05. The core segment runs along y over +-g, every other one over +-2g at
// a radius between 0.2 g and g; the box and sphere follow g; the bundle sits on the hit moved back along the shot by
// g x (D . n). Type 27's count of 8 leaves 8 segments.
TEST_F(PelletSpreadTest, SegmentsAndBoundsFollowTheDistanceAndTheCount)
{
    const float g = 10.0f * 1.3f * 0.05f;
    for (int32_t count : {15, 8}) {
        CPlacementMatrix m;
        CWeaponInstance::BuildPelletSpread(count, nullptr, nullptr, CVec3(0.0f, 0.0f, 0.0f),
                                           Hit(CVec3(10.0f, 0.0f, 0.0f), CVec3(-1.0f, 0.0f, 0.0f)), m);
        const CCollisionShape& shape = CWeaponInstance::PelletShape();
        ASSERT_NE(shape.data, nullptr);
        ASSERT_EQ(shape.data->numLines, count);
        const CCollisionLine* lines = shape.data->Lines();
        ExpectNear(lines[0].start, CVec3(0.0f, -g, 0.0f), "core start");
        ExpectNear(lines[0].end, CVec3(0.0f, g, 0.0f), "core end");
        for (int32_t k = 1; k < count; ++k) {
            EXPECT_FLOAT_EQ(lines[k].start.y, -2.0f * g);
            EXPECT_FLOAT_EQ(lines[k].end.y, 2.0f * g);
            EXPECT_EQ(lines[k].start.x, lines[k].end.x);
            EXPECT_EQ(lines[k].start.z, lines[k].end.z);
            const float w = std::hypot(lines[k].start.x, lines[k].start.z);
            EXPECT_GE(w, 0.2f * g - 1e-5f) << k;
            EXPECT_LE(w, g + 1e-5f) << k;
        }
        ExpectNear(shape.box.min, CVec3(-g, -2.0f * g, -g), "box min");
        ExpectNear(shape.box.max, CVec3(g, 2.0f * g, g), "box max");
        EXPECT_FLOAT_EQ(shape.sphere.radius, 2.5f * g);
        ExpectNear(m.forward, CVec3(1.0f, 0.0f, 0.0f), "y along the shot");
        ExpectNear(m.right, CVec3(0.0f, -1.0f, 0.0f), "x = D x up");
        ExpectNear(m.up, CVec3(0.0f, 0.0f, 1.0f), "z = x x y");
        ExpectNear(m.position, CVec3(10.0f - g, 0.0f, 0.0f), "moved back along the shot");
    }
}

// The frame by the hit: a building's faces the surface (y = -n) and sits on the hit; a steep shot takes its x axis
// from a ped shooter's forward vector, or from the world x axis for any other shooter.
TEST_F(PelletSpreadTest, FrameFollowsBuildingNormalsAndSteepShots)
{
    CBuildingEntity* ground = world.AddGround(0.0f);
    CPlacementMatrix m;
    CWeaponInstance::BuildPelletSpread(15, nullptr, ground, CVec3(0.0f, -5.0f, 5.0f),
                                       Hit(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 1.0f)), m);
    ExpectNear(m.forward, CVec3(0.0f, 0.0f, -1.0f), "building y");
    ExpectNear(m.right, CVec3(0.0f, 1.0f, 0.0f), "building x = n x (1, 0, 0)");
    ExpectNear(m.up, CVec3(-1.0f, 0.0f, 0.0f), "building z");
    ExpectNear(m.position, CVec3(0.0f, 0.0f, 0.0f), "building position");

    const CCollisionContact below = Hit(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 1.0f));
    CWeaponInstance::BuildPelletSpread(15, nullptr, nullptr, CVec3(0.0f, 0.0f, 10.0f), below, m);
    ExpectNear(m.right, CVec3(0.0f, -1.0f, 0.0f), "steep, no ped: D x (1, 0, 0)");

    CPedEntity* shooter = world.AddPed(4, false);
    ASSERT_NE(shooter->m_matrix, nullptr);
    CVec3 expected = CVec3::Cross(shooter->m_matrix->forward, CVec3(0.0f, 0.0f, -1.0f));
    expected.MakeUnit();
    CWeaponInstance::BuildPelletSpread(15, shooter, nullptr, CVec3(0.0f, 0.0f, 10.0f), below, m);
    ExpectNear(m.right, expected, "steep, ped: F x D");
    ExpectNear(m.up, CVec3::Cross(m.right, m.forward), "z = x x y");
}

} // namespace
