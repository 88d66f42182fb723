/*
 * Draws a frame in the middle of a load, rate-limited by a replaceable clock, through the loading
 * screen when that is active or else through the game's redraw while streaming is busy.
 */
#include "Code/render/LoadingScreen.h"

#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsThread.h"

namespace {

constexpr uint32_t kLoadingFrameIntervalMs = 34;

uint32_t (*s_clock)() = nullptr;
uint32_t s_lastFrameMs = 0;
bool s_frameDrawn = false;
// A loading frame can read data files itself; those reads must not draw another frame inside it.
bool s_drawing = false;

} // namespace

void LoadingScreenSetClock(uint32_t (*clock)())
{
    s_clock = clock;
    s_frameDrawn = false;
}

void KeepLoadingScreenAlive()
{
    if (s_drawing)
        return;
    const uint32_t now = s_clock ? s_clock() : OsTimeMilliseconds();
    // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 is 16 ms, so no
    // frame is drawn yet.
    if (s_frameDrawn && now - s_lastFrameMs < kLoadingFrameIntervalMs)
        return;
    const bool screen = CLoadingProgress::active != 0;
    if (!screen && !CResourceStreamer::IsBusy())
        return;
    s_frameDrawn = true;
    s_lastFrameMs = now;
    s_drawing = true;
    if (screen)
        GAME_STEP(CLoadingProgress::Render());
    else
        GAME_STEP(CGameApp::RedrawWhileLoading());
    s_drawing = false;
}
