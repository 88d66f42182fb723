/*
 * Checks how box and sphere sound zones are stored, switched and matched against a listener
 * position. Zones, hit lists and the frame counter are static state, so the fixture resets them
 * around each test. A test adds zones, calls Update with a position, then reads the hit counts and
 * hit indices that the update left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Code/Core/FrameClock.h"
#include "Code/audio/SoundZones.h"

namespace {

class SoundZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes before the update, so the distant starting position is set with no zones
        // left from an earlier test.
        CSoundZones::Clear();
        CFrameClock::frameCounter = 1;
        // Far from every zone, so that the first test below always moves 20 units or more.
        CSoundZones::Update(1, 5000.0f, 5000.0f, 5000.0f);
    }
    void TearDown() override
    {
        CSoundZones::Clear();
        CFrameClock::frameCounter = 0;
    }
    // Tests using this make moves under 20 units, such as 10.03 to 9.99, and still expect new hits
    // while the counter stays at 1.
    static void At(float x, float y, float z) { CSoundZones::Update(1, x, y, z); }
};

TEST_F(SoundZonesTest, FacesAndTheRadiusAreOutside)
{
    CSoundZones::AddBox("shop", 3, true, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f);
    CSoundZones::AddSphere("club", 8, true, 100.0f, 0.0f, 0.0f, 5.0f);
    struct Case {
        float x, y, z;
        int32_t boxes, spheres;
    };
    // Containment is strict: x = 0 and x = 10 both miss the box, and (105, 0, 0), exactly 5 from
    // the sphere's centre, misses it too.
    const Case cases[] = {
        {5, 5, 5, 1, 0},     {0, 5, 5, 0, 0},     {10, 5, 5, 0, 0}, {5, 5, 10, 0, 0}, {9.99f, 0.01f, 5, 1, 0},
        {100, 0, 0, 0, 1},   {105, 0, 0, 0, 0},   {100, 4.99f, 0, 0, 1}, {100, 0, -5, 0, 0},
    };
    for (const Case& c : cases) {
        At(c.x, c.y, c.z);
        EXPECT_EQ(CSoundZones::boxHitCount, c.boxes) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(CSoundZones::sphereHitCount, c.spheres) << c.x << " " << c.y << " " << c.z;
    }
    At(5, 5, 5);
    // A hit entry is an index into the zone array, not an id, so the id has to be looked up
    // through it.
    EXPECT_EQ(CSoundZones::boxes[CSoundZones::boxHits[0]].id, 3);
}

TEST_F(SoundZonesTest, CornersAreKeptInEighths)
{
    CSoundZones::AddBox("a", 1, true, -2.3f, 0.0f, 0.0f, 10.06f, 10.0f, 10.0f);
    // 10.06 x 8 = 80.48 is cut to 80, which puts the face at 10.0.
    EXPECT_EQ(CSoundZones::boxes[0].maxCorner[0], 80);
    EXPECT_EQ(CSoundZones::boxes[0].minCorner[0], -18);   // -2.3 x 8 = -18.4, truncated
    At(10.03f, 5, 5);
    EXPECT_EQ(CSoundZones::boxHitCount, 0) << "compared as 10.0";
    At(9.99f, 5, 5);
    EXPECT_EQ(CSoundZones::boxHitCount, 1);
    // A placement file's corner past the 16-bit range of eighths is held at its ends.
    CSoundZones::AddBox("far", 2, true, -10000.0f, 0.0f, std::nanf(""), 10000.0f, 10.0f, 10.0f);
    EXPECT_EQ(CSoundZones::boxes[1].minCorner[0], -32768);
    EXPECT_EQ(CSoundZones::boxes[1].maxCorner[0], 32767);
    // A NaN corner ends up at the low end of the range.
    EXPECT_EQ(CSoundZones::boxes[1].minCorner[2], -32768);
}

TEST_F(SoundZonesTest, SmallMovesWaitForTheSixteenthFrame)
{
    CSoundZones::AddSphere("s", 1, true, 0.0f, 0.0f, 0.0f, 10.0f);
    CSoundZones::Update(0, 19.0f, 0.0f, 0.0f);
    EXPECT_EQ(CSoundZones::sphereHitCount, 0);
    EXPECT_FLOAT_EQ(CSoundZones::lastPosition[0], 19.0f);   // 5000 units away: tested at once
    // 19 units back into the sphere: nothing until the counter mod 16 is 6.
    for (uint32_t frame = 7; frame < 22; ++frame) {
        CFrameClock::frameCounter = frame;
        CSoundZones::Update(0, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(CSoundZones::sphereHitCount, 0) << frame;
    }
    CFrameClock::frameCounter = 22;
    CSoundZones::Update(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(CSoundZones::sphereHitCount, 1);
    // 20 units re-tests at once.
    CFrameClock::frameCounter = 23;
    // 23 mod 16 is 7, so only the distance from the position tested at frame 22 can trigger this.
    CSoundZones::Update(0, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(CSoundZones::sphereHitCount, 0);
}

TEST_F(SoundZonesTest, OnlyActiveZonesCountAndNamesSwitchInAnyCase)
{
    CSoundZones::AddBox("zone", 1, false, 0, 0, 0, 10, 10, 10);
    CSoundZones::AddSphere("ZoNe", 2, false, 5, 5, 5, 3);
    CSoundZones::AddBox("other", 3, true, 0, 0, 0, 10, 10, 10);
    At(5, 5, 5);
    EXPECT_EQ(CSoundZones::sphereHitCount, 0);
    ASSERT_EQ(CSoundZones::boxHitCount, 1);
    EXPECT_EQ(CSoundZones::boxHits[0], 1);
    // One call switches both the box and the sphere, since they share the name apart from case.
    CSoundZones::SetActive("ZONE", true);
    At(5, 5, 5);
    EXPECT_EQ(CSoundZones::sphereHitCount, 1);
    ASSERT_EQ(CSoundZones::boxHitCount, 2);
    // Hits follow array order, so the newly active box 0 now precedes box 1.
    EXPECT_EQ(CSoundZones::boxHits[0], 0);
    CSoundZones::SetActive("zone", false);
    At(5, 5, 5);
    EXPECT_EQ(CSoundZones::sphereHitCount, 0);
    EXPECT_EQ(CSoundZones::boxHitCount, 1);
}

TEST_F(SoundZonesTest, LongNamesAreCutAndExtraZonesRefused)
{
    CSoundZones::AddSphere("verylongname", 1, true, 0, 0, 0, 1);
    EXPECT_STREQ(CSoundZones::spheres[0].name, "verylon");
    // Seven characters are kept, and the shortened name is enough to find the zone.
    CSoundZones::SetActive("verylon", false);
    EXPECT_EQ(CSoundZones::spheres[0].flags & 1, 0);
    for (int32_t i = 1; i < 5; ++i)
        CSoundZones::AddSphere("s", 10 + i, true, 0, 0, 0, 1);
    EXPECT_EQ(CSoundZones::sphereCount, CSoundZones::kMaxSpheres);
    // Ids here are 10 + i, so index 2 holding 12 shows that refused additions overwrote nothing
    // there.
    EXPECT_EQ(CSoundZones::spheres[2].id, 12);
    for (int32_t i = 0; i < 170; ++i)
        CSoundZones::AddBox("b", i, true, 0, 0, 0, 10, 10, 10);
    EXPECT_EQ(CSoundZones::boxCount, CSoundZones::kMaxBoxes);
    EXPECT_EQ(CSoundZones::boxes[157].id, 157);
    // Every box holds the listener: the first 10 count.
    At(5, 5, 5);
    ASSERT_EQ(CSoundZones::boxHitCount, CSoundZones::kMaxHits);
    EXPECT_EQ(CSoundZones::boxHits[9], 9);
}

} // namespace
