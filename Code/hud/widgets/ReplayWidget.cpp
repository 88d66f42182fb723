/*
 * Turns taps into a brief pause through flags that OnTouchEnd sets and Update consumes. The first
 * tap sets the shared replayArmed and swaps the texture, which the next Update during recording
 * swaps back. The arming outlives that swap, until a later tap pauses the clock and clears it.
 */
#include "Code/hud/widgets/ReplayWidget.h"

#include "Code/Core/FrameClock.h"
#include "Code/frontend/FrontEndOptions.h"
#include "OS/OsThread.h"

namespace {

bool Recording() { return CFrontEndOptions::screenRecording != 0; }

} // namespace

CReplayWidget::CReplayWidget(const CLayoutPosition& layout)
    : CTouchWidget("circle", layout, WF_SQUARE | WF_DRAW_WITH_DEVICE, kAction)
{
    // Draw skips a widget whose alpha is 0, so the button starts out invisible.
    colour = CColourRgba(255, 0, 0, 0);
    hitScale = 4.0f;
    secondSprite.Release();
}

CReplayWidget::~CReplayWidget() { secondSprite.Release(); }

void CReplayWidget::Draw()
{
    if (Hidden() || colour.a == 0 || !sprite.texture)
        return;
    sprite.Draw(CScreenRect{screenRect.left, screenRect.bottom, screenRect.right, screenRect.top}, colour);
}

void CReplayWidget::OnTouchEnd()
{
    if (CFrameClock::IsPaused()) {
        CFrameClock::Unpause();
        pausedGame = 0;
        return;
    }
    if (Hidden() || !Recording())
        return;
    if (replayArmed) {
        SetTexture(sprite, "circle", true);
        textureSwapped = 0;
        flashing = 0;
        CFrameClock::Pause();
        replayArmed = 0;
        pausedGame = 1;
    } else if (!flashing) {
        SetTexture(sprite, "white", true);
        replayArmed = 1;
        tapTime = OsTimeMilliseconds();
        flashing = 1;
        textureSwapped = 1;
    }
}

void CReplayWidget::Update()
{
    CTouchWidget::Update();
    FadeStep();
    // pausedGame marks a pause that this button began, so one started elsewhere is left alone.
    if (CFrameClock::IsPaused() && pausedGame) {
        CFrameClock::Unpause();
        pausedGame = 0;
    }
    if (Recording() && textureSwapped) {
        SetTexture(sprite, "circle", true);
        flashing = 0;
        textureSwapped = 0;
    }
}
