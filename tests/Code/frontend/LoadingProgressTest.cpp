#include <gtest/gtest.h>

#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/LoadingScreen.h"

namespace {

class LoadingProgressTest : public ::testing::Test {
protected:
    // No loading screen, the default total, no step and no splash yet, whatever a test before left.
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        CLoadingProgress::End();
        CLoadingProgress::stepTotal = CLoadingProgress::kDefaultTotal;
        CLoadingProgress::stepCount = -1;
        CLoadingProgress::splashIndex = -1;
        CLoadingProgress::percent = 0.0f;
    }
};

// Each step shows the steps taken before it: the first no bar (from -1), the second 0 %, and a count beyond the
// total none (above 100 %).
TEST_F(LoadingProgressTest, EachStepShowsTheStepsTakenBeforeIt)
{
    CLoadingProgress::Begin(false, true);
    EXPECT_EQ(CLoadingProgress::active.load(), 1);
    EXPECT_TRUE(CLoadingScreen::IsUp());
    EXPECT_EQ(CLoadingProgress::firstFrame, 0);
    EXPECT_EQ(CLoadingProgress::stepTotal, 140);
    struct Step {
        int32_t step;
        float percent;
        bool bar;
    };
    const Step steps[] = {{1, -1.0f * 99.999f / 140.0f, false}, {2, 0.0f, true},
                          {71, 69.0f * 99.999f / 140.0f, true}, {142, 99.999f, true},
                          {143, 141.0f * 99.999f / 140.0f, false}};
    int32_t taken = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.step);
        while (taken < s.step) {
            CLoadingProgress::Advance();
            ++taken;
        }
        EXPECT_FLOAT_EQ(CLoadingProgress::percent, s.percent);
        EXPECT_EQ(CLoadingProgress::percent >= 0.0f && CLoadingProgress::percent <= 100.0f, s.bar);
        EXPECT_EQ(CLoadingProgress::stepCount, s.step - 1);
    }

    // A loaded save's blocks fill the rest of a longer bar.
    CLoadingProgress::SetTotal(30, true);
    EXPECT_EQ(CLoadingProgress::stepTotal, 170);
    CLoadingProgress::SetTotal(30, false);
    EXPECT_EQ(CLoadingProgress::stepTotal, 30);

    CLoadingProgress::End();
    EXPECT_FALSE(CLoadingScreen::IsUp());
    CLoadingProgress::Advance();
    EXPECT_EQ(CLoadingProgress::stepCount, 142) << "no step while no loading screen runs";
}

// A single loading frame ends at once and keeps the step count; a new screen restarts the count and moves on to the
// next splash only from none.
TEST_F(LoadingProgressTest, BeginStartsOrShowsOneFrame)
{
    CLoadingProgress::stepCount = 7;
    CLoadingProgress::stepTotal = 30;
    CLoadingProgress::Begin(true, true);
    EXPECT_EQ(CLoadingProgress::active.load(), 0);
    EXPECT_EQ(CLoadingProgress::stepCount, 7);
    EXPECT_EQ(CLoadingProgress::stepTotal, 140);
    EXPECT_EQ(CLoadingProgress::splashIndex, -1);

    CLoadingProgress::Begin(false, false);
    EXPECT_EQ(CLoadingProgress::stepCount, -1);
    EXPECT_EQ(CLoadingProgress::splashIndex, -1);
    CLoadingProgress::Begin(false, true);
    EXPECT_EQ(CLoadingProgress::splashIndex, 0);
    CLoadingProgress::splashIndex = 1;
    CLoadingProgress::Begin(false, true);
    EXPECT_EQ(CLoadingProgress::splashIndex, 1);
}

} // namespace
