#include <gtest/gtest.h>

#include <vector>

#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/RenderLists.h"

namespace {

SgMatrix Axes()
{
    SgMatrix m = {};
    m.right = {1.0f, 0.0f, 0.0f};
    m.up = {0.0f, 1.0f, 0.0f};
    m.at = {0.0f, 0.0f, 1.0f};
    return m;
}

TEST(ModelRenderCallbacksTest, ThresholdsScaleWithTheMultipliersAndDetail)
{
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    EXPECT_FLOAT_EQ(gRenderDistances.nearFacing, 400.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.farFacing, 2500.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDetail, 4050.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDraw, 9800.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.largeVehicleDraw, 45000.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.pedDraw, 7200.0f);

    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 2.0f, 0.5f, 0);
    EXPECT_FLOAT_EQ(gRenderDistances.nearFacing, 1600.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.vehicleDraw, 2450.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.pedDraw, 2.0f * 90.0f * 90.0f);
}

TEST(ModelRenderCallbacksTest, ClumpDistanceAndElevation)
{
    SetupRenderDistancesAt({0.0f, 0.0f, 10.0f}, 1.0f, 1.0f, 1);
    SetupClumpDistanceAt({30.0f, 40.0f, 10.0f});
    EXPECT_FLOAT_EQ(gRenderDistances.clumpDistance2, 2500.0f);
    EXPECT_FLOAT_EQ(gRenderDistances.clumpElevation, 0.0f);
    SetupClumpDistanceAt({0.0f, 10.0f, 0.0f});
    EXPECT_NEAR(gRenderDistances.clumpElevation, 0.7853982f, 1e-6f);   // camera 10 above, 10 away
}

TEST(ModelRenderCallbacksTest, FacingValueByPartFlags)
{
    const SgMatrix m = Axes();
    const SgV3d v = {2.0f, 3.0f, 4.0f};
    struct Case {
        uint16_t flags;
        float expected;
    } cases[] = {
        {0x0000, 0.0f},
        {0x0010, 3.0f},                 // up
        {0x0004, -2.0f},                // right, negated
        {0x0020, -3.0f},                // up, negated
        {0x0008, 2.0f},                 // right, not negated
        {0x8000, 10.0f},                // 0 + 2.5 x at
        {0x8010, 13.0f},                // up + 2.5 x at
        {0x0200, 0.0f},                 // t = 3 but e = s = 0 is not positive
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VehiclePartFacing(v, m, c.flags), c.expected) << std::hex << c.flags;

    // Vertical parts: both positive add up; both negative add up.
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 0.0f}, m, 0x0210), 6.0f);      // s = 3, t = 3
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 0.0f}, m, 0x0130), -6.0f);   // s = -3, t = -3
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, -3.0f, 0.0f}, m, 0x0110), -3.0f);    // s = -3, t = 3: e = s
    EXPECT_FLOAT_EQ(VehiclePartFacing({0.0f, 3.0f, 4.0f}, m, 0x8210), 7.0f);   // s = 3 + 0.25 x 4, t = 3
}

TEST(ModelRenderCallbacksTest, FacingSkipByDistanceElevationAndFacing)
{
    SetupRenderDistancesAt({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1);
    const float nearFacing = gRenderDistances.nearFacing;
    // 30 units away, g = 10 (g^2 = 100 > 0.1 x 900).
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.1f, 10.0f, true));
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.2f, 10.0f, true));
    // 15 units away: inside the near facing distance, always drawn.
    EXPECT_FALSE(VehiclePartFacingSkip(225.0f, nearFacing, 0, 0.0f, 10.0f, true));
    // Turned towards the camera, or flagged never to skip.
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, -10.0f, true));
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, PART_NO_FACING_SKIP, 0.0f, 10.0f, true));
    // A small facing value is kept unless the part always skips or the ratio test is off.
    EXPECT_FALSE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, 9.0f, true));
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, PART_FACE_ALWAYS, 0.0f, 9.0f, true));
    EXPECT_TRUE(VehiclePartFacingSkip(900.0f, nearFacing, 0, 0.0f, 9.0f, false));
}

std::vector<float> gDrawn;
void Record(void*, float key) { gDrawn.push_back(key); }

TEST(ModelRenderCallbacksTest, ListsDrawBackToFrontAndRefuseWhenFull)
{
    CreateRenderLists();
    RenderList* a = GetRenderList(RENDER_LIST_VEHICLE_ALPHA);
    ASSERT_NE(a, nullptr);
    gDrawn.clear();
    const float keys[] = {5.0f, 1.0f, 9.0f, 3.0f};
    for (float k : keys)
        EXPECT_TRUE(RenderListInsert(a, nullptr, Record, k));
    RenderListDraw(a);
    EXPECT_EQ(gDrawn, (std::vector<float>{9.0f, 5.0f, 3.0f, 1.0f}));

    for (int32_t i = RenderListCount(a); i < 20; ++i)
        EXPECT_TRUE(RenderListInsert(a, nullptr, Record, 0.0f));
    EXPECT_FALSE(RenderListInsert(a, nullptr, Record, 0.0f));
    RenderVehicleAlphaParts();
    EXPECT_EQ(RenderListCount(a), 0);
    EXPECT_TRUE(RenderListInsert(a, nullptr, Record, 0.0f));

    RenderList* f = GetRenderList(RENDER_LIST_PED_WEAPONS);
    gDrawn.clear();
    RenderListInsert(f, nullptr, Record, 1.0f);
    RenderListInsert(f, nullptr, Record, 2.0f);
    RenderListDraw(f);
    EXPECT_EQ(gDrawn, (std::vector<float>{2.0f, 1.0f}));   // unsorted: reverse of insertion order

    RenderListInsert(GetRenderList(RENDER_LIST_FADED), nullptr, Record, 1.0f);
    ClearFrameLists();
    EXPECT_EQ(RenderListCount(GetRenderList(RENDER_LIST_FADED)), 0);
    EXPECT_EQ(RenderListCount(a), 1);
    DestroyRenderLists();
    EXPECT_EQ(GetRenderList(RENDER_LIST_VEHICLE_ALPHA), nullptr);
    EXPECT_FALSE(RenderListInsert(nullptr, nullptr, Record, 0.0f));
}

} // namespace
