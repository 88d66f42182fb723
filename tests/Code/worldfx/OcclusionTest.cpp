#include <gtest/gtest.h>

#include <cmath>

#include "Code/streaming/CollisionShape.h"
#include "tests/Code/worldfx/WorldScanFixture.h"

namespace {

// The camera at the origin looking along +y, 640 x 480 pixels, a 70-degree view.
class OcclusionTest : public WorldScanFixture {
protected:
    void TearDown() override
    {
        for (auto& m : m_models) {
            delete m.second->colShape;
            m.second->colShape = nullptr;
        }
        WorldScanFixture::TearDown();
    }

    static void Add(float x, float y, float z, float width, float length, float height, float rotationZ = 0.0f)
    {
        COcclusion::AddOccluder(0, false, x, y, z, width, length, height, rotationZ, 0.0f, 0.0f);
    }

    // A building whose model has a collision box from `mn` to `mx` and a bounding sphere of `radius`.
    CWorldEntity* Building(int32_t id, const CVec3& at, const CVec3& mn, const CVec3& mx, float radius)
    {
        DrawableModel& model = Model(id, 1000.0f, true);
        model.colShape = new CCollisionShape;
        model.colShape->box.Set(mn, mx);
        model.colShape->sphere.Set((mn + mx) * 0.5f, radius);
        return PlaceBuilding(id, at.x, at.y, false);
    }

    static int32_t ListLength(uint16_t head)
    {
        int32_t n = 0;
        for (uint16_t i = head; i != COcclusion::kListEnd; i = COcclusion::worldOccluders[i].link & COcclusion::kListEnd)
            ++n;
        return n;
    }
};

TEST_F(OcclusionTest, OccludersNeedSizeOnScreenAndADepthUpTo300)
{
    struct Case {
        const char* what;
        float y, width, length, height;
        bool active;
    } cases[] = {
        {"box at 250", 250, 100, 10, 80, true},
        {"box at 301", 301, 100, 10, 80, false},
        {"box 50 wide: under 15 % of the width", 250, 50, 10, 80, false},
        {"box 60 wide", 250, 60, 10, 80, true},
        {"panel at 250", 250, 80, 0, 60, true},
        {"panel 30 wide: under 10 % of the width", 250, 30, 0, 60, false},
        {"panel at 301", 301, 80, 0, 60, false},
        {"behind the camera", -50, 100, 10, 80, false},
    };
    for (const Case& c : cases) {
        COcclusion::Reset();
        Add(0.0f, c.y, 0.0f, c.width, c.length, c.height);
        COcclusion::SelectActiveOccluders();
        EXPECT_EQ(COcclusion::activeCount, c.active ? 1 : 0) << c.what;
    }
    // Two or more zero extents (whole units, any sign) are never stored.
    COcclusion::Reset();
    COcclusion::AddOccluder(0, false, 0, 100, 0, 0.5f, -0.9f, 40, 0, 0, 0);
    COcclusion::AddOccluder(0, true, 0, 100, 0, 0, 0, 40, 0, 0, 0);
    EXPECT_EQ(COcclusion::worldCount + COcclusion::interiorCount, 0);
    COcclusion::AddOccluder(0, false, 0, 100, 0, 0.5f, -20, 40, 0, 0, 0);
    EXPECT_EQ(COcclusion::worldCount, 1);
    // Values beyond the 16-bit quarter-unit record, or not numbers, are held to its range.
    COcclusion::AddOccluder(0, false, 2e6f, -2e6f, NAN, 20, 20, 40, INFINITY, 0, 0);
    ASSERT_EQ(COcclusion::worldCount, 2);
    EXPECT_EQ(COcclusion::worldOccluders[1].x, 32767);
    EXPECT_EQ(COcclusion::worldOccluders[1].y, -32768);
    EXPECT_EQ(COcclusion::worldOccluders[1].z, 0);
    EXPECT_EQ(COcclusion::worldOccluders[1].rotationZ, 0);
    // Infinite extents are whole ones, held to the range; extents that are not numbers count as zero.
    COcclusion::AddOccluder(0, false, 0, 100, 0, INFINITY, -INFINITY, 40, 0, 0, 0);
    ASSERT_EQ(COcclusion::worldCount, 3);
    EXPECT_EQ(COcclusion::worldOccluders[2].width, 32767);
    EXPECT_EQ(COcclusion::worldOccluders[2].length, 32767);
    COcclusion::AddOccluder(0, false, 0, 100, 0, NAN, 20, -NAN, 0, 0, 0);
    EXPECT_EQ(COcclusion::worldCount, 3);
}

TEST_F(OcclusionTest, OnlyWhatLiesWhollyBehindIsHidden)
{
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "panel" : "box");
        COcclusion::Reset();
        Add(0.0f, 250.0f, 0.0f, 100.0f, panel ? 0.0f : 10.0f, 80.0f);
        COcclusion::SelectActiveOccluders();
        ASSERT_EQ(COcclusion::activeCount, 1);
        EXPECT_TRUE(COcclusion::IsSphereOccluded(0.0f, 280.0f, 0.0f, 5.0f)) << "behind";
        EXPECT_FALSE(COcclusion::IsSphereOccluded(150.0f, 280.0f, 0.0f, 5.0f)) << "beside";
        EXPECT_FALSE(COcclusion::IsSphereOccluded(50.0f, 280.0f, 0.0f, 15.0f)) << "straddling the edge";
        EXPECT_FALSE(COcclusion::IsSphereOccluded(0.0f, 200.0f, 0.0f, 5.0f)) << "in front";
        EXPECT_FALSE(COcclusion::IsSphereOccluded(0.0f, 247.0f, 0.0f, 5.0f)) << "through the face";
    }
    // Entities: the sphere test first.
    CWorldEntity* behind = Building(100, CVec3(0.0f, 280.0f, 0.0f), CVec3(-3, -3, -3), CVec3(3, 3, 3), 5.0f);
    CWorldEntity* straddling = Building(101, CVec3(50.0f, 280.0f, 0.0f), CVec3(-10, -10, -10), CVec3(10, 10, 10), 15.0f);
    COcclusion::Reset();
    Add(0.0f, 250.0f, 0.0f, 100.0f, 10.0f, 80.0f);
    COcclusion::SelectActiveOccluders();
    EXPECT_TRUE(COcclusion::IsEntityOccluded(behind));
    EXPECT_FALSE(COcclusion::IsEntityOccluded(straddling));
    // The scan leaves the hidden one out.
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(behind), "none");
    EXPECT_TRUE(behind->m_flags & CWorldRenderer::kFlagOffScreen);
    EXPECT_STREQ(Where(straddling), "visible");
}

// The corner test of a building: the top front corners count only for one over 60 long and over 30 high.
TEST_F(OcclusionTest, LargeBuildingsTestSixCornersOthersFour)
{
    // The occluder's top edge (15 up at depth 95) hides the building's back top edge but not its front top edge.
    Add(0.0f, 100.0f, 0.0f, 200.0f, 10.0f, 30.0f);
    COcclusion::SelectActiveOccluders();
    ASSERT_EQ(COcclusion::activeCount, 1);
    CWorldEntity* sixty = Building(100, CVec3(0.0f, 200.0f, 0.0f), CVec3(-5, -30, 0), CVec3(5, 30, 31), 35.0f);
    CWorldEntity* sixtyOne =
        Building(101, CVec3(0.0f, 200.0f, 0.0f), CVec3(-5, -30.5f, 0), CVec3(5, 30.5f, 31), 35.0f);
    EXPECT_TRUE(COcclusion::IsEntityOccluded(sixty)) << "four corners, all hidden";
    EXPECT_FALSE(COcclusion::IsEntityOccluded(sixtyOne)) << "its top front corners show";
    EXPECT_FALSE(COcclusion::IsSphereOccluded(0.0f, 200.0f, 15.5f, 35.0f)) << "the sphere alone is not hidden";
}

TEST_F(OcclusionTest, OccludersInsideANearerOutlineAreDropped)
{
    Add(0.0f, 200.0f, 0.0f, 100.0f, 4.0f, 60.0f);
    COcclusion::SelectActiveOccluders();
    ASSERT_EQ(COcclusion::activeCount, 1);
    Add(0.0f, 100.0f, 0.0f, 120.0f, 4.0f, 80.0f);
    Add(0.0f, 100.0f, 0.0f, 20.0f, 4.0f, 80.0f, 90.0f);   // turned: a box 20 wide seen from its 4-unit side
    COcclusion::SelectActiveOccluders();
    ASSERT_EQ(COcclusion::activeCount, 1) << "the far box and the thin one lie within the near outline";
    EXPECT_LT(COcclusion::activeOccluders[0].nearDepth, 0);
}

TEST_F(OcclusionTest, TheFarListIsWalked16AFrameAndNearOccludersGoBack)
{
    // New occluders go to the head of the far list: three far ones at its end, then forty behind the camera (near,
    // never usable).
    for (int32_t i = 0; i < 3; ++i)
        Add(1000.0f + static_cast<float>(i), 0.0f, 0.0f, 20.0f, 20.0f, 20.0f);
    for (int32_t i = 0; i < 40; ++i)
        Add(static_cast<float>(i) * 2.0f, -50.0f, 0.0f, 20.0f, 20.0f, 20.0f);
    EXPECT_EQ(ListLength(COcclusion::farListHead), 43);
    for (const int32_t nearNow : {16, 32, 40, 40}) {
        COcclusion::SelectActiveOccluders();
        EXPECT_EQ(ListLength(COcclusion::nearListHead), nearNow);
        EXPECT_EQ(ListLength(COcclusion::farListHead), 43 - nearNow);
        EXPECT_EQ(COcclusion::activeCount, 0);
    }
    PlaceCamera(CVec3(2000.0f, 2000.0f, 0.0f), 0.0f);
    COcclusion::SelectActiveOccluders();
    EXPECT_EQ(ListLength(COcclusion::nearListHead), 0);
    EXPECT_EQ(ListLength(COcclusion::farListHead), 43);
}

TEST_F(OcclusionTest, AtMost28AreActive)
{
    // Forty equal boxes: none is nearer than another, so none is dropped as hidden.
    for (int32_t i = 0; i < 40; ++i)
        Add(0.0f, 100.0f, 0.0f, 100.0f, 10.0f, 80.0f);
    for (int32_t frame = 0; frame < 3; ++frame)
        COcclusion::SelectActiveOccluders();
    EXPECT_EQ(ListLength(COcclusion::nearListHead), 40);
    EXPECT_EQ(COcclusion::activeCount, 28);
}

} // namespace
