#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/SkidMarks.h"

namespace {

// The marks freshly started on a fake clock; the camera sees a sphere when its centre is within 10 of the camera.
class SkidMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSkidMarks::Init();
        CFrameClock::gameTimeMs = 100000;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::SetSphereTestRadius(10.0f);
    }
    void TearDown() override
    {
        CSkidMarks::Clear();
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = savedCamera;
    }
    // A point of owner 7 at (x, 0) heading along x, 0.3 wide.
    static void Add(float x, uint8_t& blood, uint32_t owner = 7, uint32_t surface = 0)
    {
        CSkidMarks::AddPoint(owner, CVec3(x, 0.0f, 0.0f), surface, blood, 1.0f, 0.0f, 0.3f);
    }
    static CSkidMark* Growing(uint32_t owner = 7)
    {
        for (CSkidMark& m : CSkidMarks::marks)
            if (m.state == 1 && m.ownerId == owner)
                return &m;
        return nullptr;
    }
    static int32_t Count(uint8_t state)
    {
        int32_t n = 0;
        for (const CSkidMark& m : CSkidMarks::marks)
            n += m.state == state ? 1 : 0;
        return n;
    }
    static void Step(uint32_t ms) { CFrameClock::gameTimeMs += ms; }

    CVec3 savedCamera;
};

} // namespace

TEST_F(SkidMarksTest, CallsEvery50MsAppendAPointEveryThirdCallAndMoveTheNewestBetween)
{
    uint8_t blood = 0;
    std::vector<int16_t> lastIndex;
    for (int32_t call = 0; call < 8; ++call) {
        Add(0.5f * call, blood);
        lastIndex.push_back(Growing()->lastIndex);
        Step(50);
    }
    // The first point is stamped 1000 ms old: the second call appends, then every third.
    EXPECT_EQ(lastIndex, (std::vector<int16_t>{0, 1, 1, 1, 2, 2, 2, 3}));
    const CSkidMark& m = *Growing();
    // The calls between moved the newest point: points 1 and 2 are where calls 3 and 6 put them.
    EXPECT_FLOAT_EQ(m.points[1].x, 1.5f);
    EXPECT_FLOAT_EQ(m.points[2].x, 3.0f);
    EXPECT_FLOAT_EQ(m.points[3].x, 3.5f);
    // A straight run along the heading: the side is a quarter left, half the width.
    EXPECT_FLOAT_EQ(m.sideX[1], 0.0f);
    EXPECT_FLOAT_EQ(m.sideY[1], 0.15f);
    EXPECT_FLOAT_EQ(m.sideY[0], 0.15f) << "the second point's side is copied to the first";
}

TEST_F(SkidMarksTest, ASidewaysSlideWidensTheStrip)
{
    uint8_t blood = 0;
    CSkidMarks::AddPoint(7, CVec3(0.0f, 0.0f, 0.0f), 0, blood, 0.0f, 1.0f, 0.3f);
    Step(200);
    // Moving along x while heading along y: the side (0, 1) lies along the heading, widening by 2.
    CSkidMarks::AddPoint(7, CVec3(1.0f, 0.0f, 0.0f), 0, blood, 0.0f, 1.0f, 0.3f);
    EXPECT_FLOAT_EQ(Growing()->sideY[1], 0.3f);
}

TEST_F(SkidMarksTest, TheSeventeenthPointEndsTheMarkAndClearsTheBloodFlagAndTheNextCallStartsAnother)
{
    uint8_t blood = 0;
    for (int32_t i = 0; i < 16; ++i) {
        Add(static_cast<float>(i), blood);
        Step(200);
    }
    ASSERT_NE(Growing(), nullptr);
    EXPECT_EQ(Growing()->lastIndex, 15);
    blood = 1;
    CSkidMark* full = Growing();
    full->surface = CSkidMarks::kBloodSurface; // a blood mark, so the flag matches
    Add(16.0f, blood);
    EXPECT_EQ(full->state, 2);
    EXPECT_EQ(full->fadeStart, CFrameClock::gameTimeMs + 10000);
    EXPECT_EQ(full->fadeEnd, CFrameClock::gameTimeMs + 20000);
    EXPECT_EQ(blood, 0);
    Step(200);
    Add(17.0f, blood);
    ASSERT_NE(Growing(), nullptr);
    EXPECT_NE(Growing(), full);
    EXPECT_EQ(Growing()->lastIndex, 0);
}

TEST_F(SkidMarksTest, ABloodMarkLosesTheFlagAtItsTenthPointAndTheNextCallEndsIt)
{
    uint8_t blood = 1;
    for (int32_t i = 0; i < 9; ++i) {
        Add(static_cast<float>(i), blood);
        Step(200);
        EXPECT_EQ(blood, 1) << i;
    }
    CSkidMark* mark = Growing();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->surface, CSkidMarks::kBloodSurface);
    Add(9.0f, blood);
    EXPECT_EQ(mark->lastIndex, 9);
    EXPECT_EQ(blood, 0) << "the tenth point clears the flag";
    Step(200);
    Add(10.0f, blood, 7, 1);
    EXPECT_EQ(mark->state, 2) << "the blood state changed: the mark ends";
    EXPECT_EQ(mark->lastIndex, 9);
    Step(200);
    Add(11.0f, blood, 7, 1);
    ASSERT_NE(Growing(), nullptr);
    EXPECT_EQ(Growing()->surface, 1u) << "a new ordinary (mud) mark";
}

TEST_F(SkidMarksTest, AMarkLeftAloneHoldsAndFadesByItsLength)
{
    struct Case {
        int32_t points;
        uint32_t hold, end;
    };
    for (const Case& c : {Case{3, 2500, 5000}, Case{4, 2500, 5000}, Case{5, 5000, 10000}, Case{9, 5000, 10000},
                          Case{10, 10000, 20000}}) {
        CSkidMarks::Clear();
        uint8_t blood = 0;
        for (int32_t i = 0; i < c.points; ++i) {
            Add(static_cast<float>(i), blood);
            Step(200);
        }
        CSkidMarks::Update(); // touched this frame: still growing
        CSkidMark* mark = Growing();
        ASSERT_NE(mark, nullptr) << c.points;
        const uint32_t now = CFrameClock::gameTimeMs;
        CSkidMarks::Update(); // a frame without a point
        EXPECT_EQ(mark->state, 2) << c.points;
        EXPECT_EQ(mark->fadeStart, now + c.hold) << c.points;
        EXPECT_EQ(mark->fadeEnd, now + c.end) << c.points;
        CFrameClock::gameTimeMs = now + c.end;
        CSkidMarks::Update();
        EXPECT_EQ(mark->state, 2) << "freed only after its fade end" << c.points;
        CFrameClock::gameTimeMs = now + c.end + 1;
        CSkidMarks::Update();
        EXPECT_EQ(mark->state, 0) << c.points;
    }
}

TEST_F(SkidMarksTest, AFullTableTakesTheOldestUntouchedMarkOutOfViewElseDropsThePoint)
{
    // 32 marks: the first 16 far from the camera (out of view), the rest beside it; the 4th is the oldest.
    for (uint32_t owner = 0; owner < CSkidMarks::kMarks; ++owner) {
        uint8_t blood = 0;
        const float x = owner < 16 ? 100.0f + 10.0f * static_cast<float>(owner) : 1.0f;
        if (owner == 4)
            CFrameClock::gameTimeMs -= 5000;
        CSkidMarks::AddPoint(100 + owner, CVec3(x, 0.0f, 0.0f), 0, blood, 1.0f, 0.0f, 0.3f);
        if (owner == 4)
            CFrameClock::gameTimeMs += 5000;
    }
    EXPECT_EQ(Count(1), CSkidMarks::kMarks);
    // Every mark was touched in this frame: the point is lost and the blood flag cleared.
    uint8_t blood = 1;
    Add(0.0f, blood, 999);
    EXPECT_EQ(Growing(999), nullptr);
    EXPECT_EQ(blood, 0);
    // Next frame (the marks stay growing while touched) nothing is touched: the oldest out of view goes.
    for (CSkidMark& m : CSkidMarks::marks)
        m.touched = 0;
    blood = 0;
    Add(0.0f, blood, 999);
    ASSERT_NE(Growing(999), nullptr);
    EXPECT_EQ(Growing(999), &CSkidMarks::marks[4]);
    // With only marks in view left untouched, nothing is taken.
    for (CSkidMark& m : CSkidMarks::marks)
        m.touched = m.points[0].x > 50.0f ? 1 : 0;
    blood = 1;
    Add(0.0f, blood, 1000);
    EXPECT_EQ(Growing(1000), nullptr);
    EXPECT_EQ(blood, 0);
}
