/*
 * Checks when KeepLoadingScreenAlive draws a frame and which one it picks. The clock is replaced
 * by g_now, and the game step observer appends the name of each reported call to g_draws, so
 * DrawAt can count the frames of one call by how much that list grows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/render/LoadingScreen.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

uint32_t g_now = 0;
std::vector<std::string> g_draws;

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        g_draws.clear();
        LoadingScreenSetClock([] { return g_now; });
        gameStepObserver = [](const char* call) { g_draws.emplace_back(call); };
        savedActive = CLoadingProgress::active.load();
    }
    // The observer, clock, active flag and missing-model flag outlive a test, so they are put back
    // here.
    void TearDown() override
    {
        gameStepObserver = nullptr;
        LoadingScreenSetClock(nullptr);
        CLoadingProgress::active = savedActive;
        CResourceStreamer::SetMissingModelThisFrame(false);
    }
    // The number of frames drawn by the call at the time given.
    size_t DrawAt(uint32_t ms)
    {
        g_now = ms;
        const size_t before = g_draws.size();
        KeepLoadingScreenAlive();
        return g_draws.size() - before;
    }

    uint8_t savedActive = 0;
};

TEST_F(LoadingScreenTest, DrawsTheLoadingScreenAtMostEvery34Milliseconds)
{
    CLoadingProgress::active = 1;
    // The wait counts from the last frame drawn: 1033 is 33 ms after 1000 and too early, 1034
    // draws, and 1067 is again 33 ms later.
    const std::pair<uint32_t, size_t> calls[] = {{1000, 1}, {1001, 0}, {1033, 0}, {1034, 1}, {1067, 0}, {1100, 1}};
    for (const auto& [ms, frames] : calls)
        EXPECT_EQ(DrawAt(ms), frames) << ms;
    EXPECT_EQ(g_draws, std::vector<std::string>(3, "CLoadingProgress::Render()"));
    // The clock wrapping round is still 34 ms later.
    DrawAt(0xFFFFFFF0u);
    // Unsigned subtraction carries over the wrap: 0x12 - 0xFFFFFFF0 = 0x22, which is 34.
    EXPECT_EQ(DrawAt(0x12), 1u);
}

TEST_F(LoadingScreenTest, WithoutTheScreenABusyStreamerRedrawsTheGameAndOtherwiseNothingIsDrawn)
{
    CLoadingProgress::active = 0;
    CResourceStreamer::SetMissingModelThisFrame(false);
    EXPECT_EQ(DrawAt(1000), 0u);
    // Nothing drawn uses up no frame: the streamer's redraw follows at once.
    CResourceStreamer::SetMissingModelThisFrame(true);
    ASSERT_EQ(DrawAt(1001), 1u);
    EXPECT_EQ(g_draws.back(), "CGameApp::RedrawWhileLoading()");
    // 19 ms after the last redraw: the same wait applies to the streamer's frames.
    EXPECT_EQ(DrawAt(1020), 0u);
}

} // namespace
