#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/WaterFileWriter.h"

namespace {

// Midday outside, far from water, the camera 10 up looking along y; every sphere counts as in view.
class BirdsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        testkit::ClearWater();
        CWaterSurface::Clear();
        CWaterSurface::nearestWaterDistance = 1000.0f;
        CWeatherSystem::weatherRegion = 0;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 10.0f);
        CGameCamera::horizontalFront[0] = 0.0f;
        CGameCamera::horizontalFront[1] = 1.0f;
        CGameCamera::SetSphereTestRadius(1000.0f);
        CFrameClock::frameCounter = 6;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 100000;
        CTimeOfDay::hours = 12;
        currentArea = 0;
        RenderScratchBuffer.Clear();
        CBirds::Init();
    }
    void TearDown() override
    {
        CBirds::Init();
        RenderScratchBuffer.Clear();
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CWaterSurface::nearestWaterDistance = 0.0f;
        testkit::ClearWater();
        CWaterSurface::Clear();
        currentArea = 0;
        TearDownWorld();
    }

    // Whether any record was filled since Init (a made bird keeps its place even once it is checked away).
    static bool AnyMade()
    {
        for (const CBird& b : CBirds::birds)
            if (b.position.z != 0.0f)
                return true;
        return false;
    }

    static void Alive(int32_t slot, const CVec3& at)
    {
        CBird& b = CBirds::birds[slot];
        b.position = at;
        b.active = 1;
        b.marker = 1;
        b.vanishRadius = 40.0f;
        b.wingPeriod = 500;
        b.size = 1.0f;
        ++CBirds::count;
    }
};

TEST_F(BirdsTest, FlocksAppearOnlyOnTheirFrameOutsideByDayAndHighEnough)
{
    struct Case {
        const char* what;
        uint32_t frame;
        int32_t area;
        uint8_t hour;
        float cameraZ;
        float water;   // flat water level, or NaN for none
        bool made;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"midday", 6, 0, 12, 10.0f, none, true},
        {"first day hour", 6, 0, 6, 10.0f, none, true},
        {"last day hour", 6 + 512, 0, 21, 10.0f, none, true},
        {"other frame", 7, 0, 12, 10.0f, none, false},
        {"interior", 6, 1, 12, 10.0f, none, false},
        {"22:00", 6, 0, 22, 10.0f, none, false},
        {"05:59", 6, 0, 5, 10.0f, none, false},
        {"spawn height 5 or lower", 6, 0, 12, -5.0f, none, false},
        {"water too close below", 6, 0, 12, 10.0f, 20.0f, false},
        {"more than 4 above the water", 6, 0, 12, 10.0f, -10.0f, true},
    };
    for (const Case& c : cases) {
        CBirds::Init();
        GameRandomSeed(11);
        CFrameClock::frameCounter = c.frame;
        currentArea = c.area;
        CTimeOfDay::hours = c.hour;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, c.cameraZ);
        if (std::isnan(c.water)) {
            testkit::ClearWater();
            CWaterSurface::Clear();
        } else {
            testkit::SetFlatWater(c.water);
        }
        CBirds::Update();
        EXPECT_EQ(AnyMade(), c.made) << c.what;
    }
}

TEST_F(BirdsTest, WithFiveAliveOnlyASingleGullCanJoin)
{
    for (int32_t i = 0; i < 5; ++i)
        Alive(i, CVec3(static_cast<float>(i), 0.0f, 20.0f));
    // The dark birds' region allows at most 3 - count: nothing.
    CWeatherSystem::weatherRegion = 4;
    GameRandomSeed(3);
    CBirds::Update();
    EXPECT_EQ(CBirds::count, 5);
    EXPECT_EQ(CBirds::birds[5].position.z, 0.0f);

    // Near water the gulls come, one of them.
    CWaterSurface::nearestWaterDistance = 10.0f;
    GameRandomSeed(3);
    CBirds::Update();
    EXPECT_EQ(CBirds::count, 6);
    EXPECT_EQ(CBirds::birds[5].vanishRadius, 45.0f) << "a gull";
    EXPECT_GE(CBirds::birds[5].size, 0.8f);
    EXPECT_LT(CBirds::birds[5].size, 1.2f);

    // A full set spawns nothing more.
    CBirds::birds[5].position = CVec3(0.0f, 0.0f, 0.0f);
    CBirds::Update();
    EXPECT_EQ(CBirds::count, 6);
}

// The way is tested from the start point for every member: a wall on it keeps the whole flock back, a wall only
// across one member's own line from its formation place keeps nobody back.
TEST_F(BirdsTest, AFlockWhoseWayIsBlockedIsNotMade)
{
    // A thin wall across member 1's own line only (offset -1, -1, 0.5), off the start point's line.
    Building(BoxModel(CVec3(-1.5f, 0.0f, -0.3f), CVec3(-0.5f, 1.0f, 0.3f)), CVec3(0.0f, 40.0f, 20.5f));
    CBirds::CreateFlock(3, 2, true, CVec3(0.0f, 0.0f, 20.0f), CVec3(0.0f, 100.0f, 20.0f));
    ASSERT_EQ(CBirds::count, 3);
    EXPECT_FLOAT_EQ(CBirds::birds[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(CBirds::birds[1].position.x, -1.0f) << "placed in its formation all the same";
    EXPECT_FLOAT_EQ(CBirds::birds[2].position.x, 2.0f);
    EXPECT_FLOAT_EQ(CBirds::birds[2].position.z, 21.0f);
    for (int32_t i = 0; i < 3; ++i) {
        const CBird& b = CBirds::birds[i];
        EXPECT_NEAR(b.heading, 0.0f, 1e-6f);
        EXPECT_NEAR(b.targetVelocity.x, 0.0f, 1e-6f);
        EXPECT_GE(b.targetVelocity.y, 5.0f);
        EXPECT_LE(b.targetVelocity.y, 5.6f);
        EXPECT_GE(b.wingPeriod, 320);
        EXPECT_LE(b.wingPeriod, 500);
        EXPECT_GE(b.bodyColour[0], 128);
        EXPECT_EQ(b.marker, 1);
    }

    // A wall across the start point's line, 96 units long: nobody is made.
    CBirds::Init();
    Building(BoxModel(CVec3(-0.5f, 0.0f, -0.3f), CVec3(0.5f, 1.0f, 0.3f)), CVec3(0.0f, 60.0f, 20.0f));
    CBirds::CreateFlock(3, 2, true, CVec3(0.0f, 0.0f, 20.0f), CVec3(0.0f, 100.0f, 20.0f));
    EXPECT_EQ(CBirds::count, 0);

    // Without the path check all three are made.
    CBirds::CreateFlock(3, 2, false, CVec3(0.0f, 0.0f, 20.0f), CVec3(0.0f, 100.0f, 20.0f));
    EXPECT_EQ(CBirds::count, 3);
}

TEST_F(BirdsTest, BirdsFlyTowardTheTargetAndOneARecordIsCheckedForVanishing)
{
    Alive(1, CVec3(50.0f, 0.0f, 20.0f));   // beyond its radius of 40
    Alive(2, CVec3(0.0f, 50.0f, 20.0f));   // also beyond, but not checked this frame
    Alive(3, CVec3(0.0f, 10.0f, 20.0f));
    CBirds::birds[3].targetVelocity = CVec3(0.0f, 5.0f, 0.0f);
    CFrameClock::frameCounter = 7;        // 7 mod 6 checks record 1
    CFrameClock::timeStep = 1.0f;         // 0.02 s: blend 0.01
    CBirds::Update();
    EXPECT_FALSE(CBirds::birds[1].active);
    EXPECT_TRUE(CBirds::birds[2].active);
    EXPECT_EQ(CBirds::count, 2);
    EXPECT_NEAR(CBirds::birds[3].velocity.y, 0.05f, 1e-6f);
    EXPECT_NEAR(CBirds::birds[3].position.y, 10.0f + 0.05f * 0.02f, 1e-5f);

    // A circling bird turns its target by 0.002 radians per time step.
    CBirds::birds[3].circling = 1;
    CFrameClock::frameCounter = 9;
    CFrameClock::timeStep = 10.0f;
    CBirds::Update();
    EXPECT_NEAR(std::atan2(-CBirds::birds[3].targetVelocity.x, CBirds::birds[3].targetVelocity.y), 0.02f, 1e-5f);
    EXPECT_NEAR(CBirds::birds[3].heading, std::atan2(CBirds::birds[3].targetVelocity.x, 5.0f), 1e-3f);
}

TEST_F(BirdsTest, AShotLineRemovesTheBirdsItPassesWithinHalfAUnit)
{
    Alive(0, CVec3(0.0f, 10.0f, 20.4f));
    Alive(1, CVec3(0.0f, 20.0f, 20.6f));
    Alive(2, CVec3(0.0f, 30.0f, 19.7f));
    Alive(3, CVec3(0.0f, 60.0f, 20.0f));   // past the line's end
    CBirds::HandleShot(CVec3(0.0f, 0.0f, 20.0f), CVec3(0.0f, 50.0f, 20.0f));
    EXPECT_FALSE(CBirds::birds[0].active);
    EXPECT_TRUE(CBirds::birds[1].active);
    EXPECT_FALSE(CBirds::birds[2].active);
    EXPECT_TRUE(CBirds::birds[3].active);
    EXPECT_EQ(CBirds::count, 2);
}

TEST_F(BirdsTest, AGlidingBirdKeepsItsWingsNearlyStill)
{
    CBird flapping;
    flapping.wingPeriod = 1000;
    CBird gliding;
    gliding.wingPeriod = CBirds::kGlidePeriod;
    auto tipTravel = [](const CBird& b) {
        float lowest = 1e9f, highest = -1e9f;
        for (uint32_t t = 0; t < 1000; t += 50) {
            SgIm3DVertex mesh[CBirds::kMeshVertices];
            CBirds::BuildMesh(b, 0, 100000 + t, mesh);
            lowest = std::min(lowest, mesh[4].position.z);
            highest = std::max(highest, mesh[4].position.z);
        }
        return highest - lowest;
    };
    EXPECT_GT(tipTravel(flapping), 0.5f);
    EXPECT_LT(tipTravel(gliding), 0.01f);
}

TEST_F(BirdsTest, TheMeshesOfBirdsInViewGoIntoTheBatchFadingWithDistance)
{
    Alive(0, CVec3(0.0f, 20.0f, 20.0f));   // within 0.7 x 40
    Alive(2, CVec3(0.0f, 34.0f, 20.0f));   // halfway between 28 and 40
    CBirds::birds[0].bodyColour[0] = 100;
    CBirds::birds[0].tipColour[0] = 200;
    EXPECT_EQ(CBirds::FillBatch(), 2);
    EXPECT_EQ(RenderScratchBuffer.vertexCount, 32);
    EXPECT_EQ(RenderScratchBuffer.indexCount, 120);
    EXPECT_EQ(RenderScratchBuffer.vertices[0].colour[3], 255);
    EXPECT_NEAR(RenderScratchBuffer.vertices[16].colour[3], 127, 1);
    EXPECT_EQ(RenderScratchBuffer.vertices[0].colour[0], 100);
    EXPECT_EQ(RenderScratchBuffer.vertices[4].colour[0], 200) << "wing tip";
    EXPECT_EQ(RenderScratchBuffer.vertices[8].colour[0], 80) << "mirrored half at 0.8";
    EXPECT_EQ(RenderScratchBuffer.indices[60], 16) << "the second bird's indices start at its vertices";
    // The mirrored half lies across the body.
    EXPECT_NEAR(RenderScratchBuffer.vertices[2].position.x, -RenderScratchBuffer.vertices[10].position.x, 1e-5f);

    // Out of view: not added.
    RenderScratchBuffer.Clear();
    CGameCamera::SetSphereTestRadius(1.0f);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, -5000.0f);
    EXPECT_EQ(CBirds::FillBatch(), 0);
    EXPECT_EQ(RenderScratchBuffer.indexCount, 0);
}

} // namespace
