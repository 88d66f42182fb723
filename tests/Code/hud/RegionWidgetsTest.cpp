/*
 * Drives the touch regions for the colour grid, pool cue and spin, radio, and sprint with scripted
 * fingers, and reads the results back through CTouchControls or the widget itself. Each test
 * places its widget in a numbered slot, then alternates finger changes with Frame so that the
 * press, the move and the release are seen as separate steps. Input devices and the player's pad
 * are faked in the same way, as state set before a query.
 */
#include <gtest/gtest.h>

#include "Code/gameplay/StatTracker.h"
#include "Code/hud/widgets/RegionWidgets.h"
#include "Code/input/ControlPad.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

class RegionWidgetsTest : public WidgetFixture {
protected:
    void TearDown() override
    {
        // The pad is reached through a static lookup, so a stick value left by a test would still
        // count as movement in the next one.
        CControlPad::ForPlayer(0)->currentState.LeftStickX = 0;
        WidgetFixture::TearDown();
    }
};

// The grid is 8 x 8 over the rect, counted row by row from the top-left.
TEST_F(RegionWidgetsTest, ColourGridCells)
{
    auto* grid = Place(112, new CTouchColourPicker({320.0f, 224.0f, 80.0f, 80.0f}));   // 480..800, 288..608
    EXPECT_FLOAT_EQ(CTouchControls::GetWidgetValue(112), 0.0f) << "untouched";
    Frame();
    // A cell is 320 / 8 = 40 pixels wide and high. The point (700, 500) lies 220 and 212 pixels
    // into the rect, so column 5 of row 5, which is 5 * 8 + 5 = 45. The far corner pixel (799,
    // 607) must still give 63.
    struct Case {
        int32_t x, y;
        float cell;
    };
    for (const Case& c : {Case{480, 288, 0.0f}, Case{799, 607, 63.0f}, Case{520, 288, 1.0f}, Case{480, 328, 8.0f},
                          Case{700, 500, 45.0f}}) {
        FakeTouchPlatform::Down(0, c.x, c.y);
        // The result is dropped. The value that counts is read after Frame has handled the touch.
        CTouchControls::GetWidgetValue(112);
        Frame();
        EXPECT_FLOAT_EQ(CTouchControls::GetWidgetValue(112), c.cell) << c.x << "," << c.y;
        // Lifting the finger and running a frame makes the next case a new press instead of a drag
        // from this point.
        FakeTouchPlatform::Up(0);
        Frame();
    }
    (void)grid;
}

// Drags are scaled to a fifth of a 1024-wide screen, upward positive; a point that does not project leaves the
// handle in place.
TEST_F(RegionWidgetsTest, CueBallDragAndPlacement)
{
    // Set before Place so that the cue region is laid out for this width: its centre 320 of 640
    // becomes 1024, where the finger goes down.
    renderWidth = 2048;
    auto* cue = Place(36, new CTouchCueBallRegion({320.0f, 224.0f, 30.0f, 30.0f}));
    auto* spin = Place(35, new CTouchPoolEnglishRegion({100.0f, 100.0f, 50.0f, 50.0f}));
    CTouchControls::IsWidgetTouched(35, nullptr, 1000);
    CTouchControls::IsWidgetTouched(36, nullptr, 1000);
    Frame();
    FakeTouchPlatform::Down(0, 1024, 448);
    Frame();
    FakeTouchPlatform::Down(0, 1034, 438);
    Frame();
    EXPECT_TRUE(cue->IsTouched(nullptr));
    float x = 0.0f, y = 0.0f;
    CTouchControls::GetWidgetDrag(36, &x, &y);
    // Ten pixels on a 2048-wide screen are 5 on a 1024-wide one, and a fifth of that is 1. The
    // finger went from y 448 up to 438, hence the positive y.
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_FALSE(cue->IsTouched(nullptr));

    FakeTouchPlatform::Down(1, 320, 224);
    Frame();
    FakeTouchPlatform::Down(1, 313, 230);
    Frame();
    CTouchControls::GetWidgetDrag(35, &x, &y);
    EXPECT_FLOAT_EQ(x, -7.0f) << "the spin control reports pixels";
    // Here downward is positive, from 224 to 230, the opposite sign to the cue ball drag.
    EXPECT_FLOAT_EQ(y, 6.0f);
    (void)spin;

    const CWidgetRect before = cue->screenRect;
    CTouchControls::SetWidgetParams3(36, 0.0f, 0.0f, 0.0f);   // no camera: nothing projects
    EXPECT_FLOAT_EQ(cue->screenRect.left, before.left);
    EXPECT_FLOAT_EQ(cue->layoutRect.x, 320.0f);
}

// A keyboard that serves RADIO_NEXT_STATION takes the swipe's place; a controller that only binds it adds to it.
TEST_F(RegionWidgetsTest, RadioSwipesByDevice)
{
    Place(166, new CTouchRadioRegion({320.0f, 100.0f, 200.0f, 40.0f}));
    auto swipeRight = [&] {
        CTouchControls::IsWidgetSwipedRight(166, 5);
        Frame();
        FakeTouchPlatform::Down(0, 600, 200);
        Frame();
        FakeTouchPlatform::Down(0, 700, 200);
        Frame();
        FakeTouchPlatform::Up(0);
        // The release is processed by hand instead of through Frame, so that the swipe can be
        // queried before Advance moves the fake platform on.
        CTouchControls::ProcessTouches();
        const bool swiped = CTouchControls::IsWidgetSwipedRight(166, 5);
        FakeTouchPlatform::Advance();
        return swiped;
    };
    EXPECT_TRUE(swipeRight()) << "touch only";

    IconDevice& keys = UseDevice(2);
    keys.bound.insert(13);
    keys.handled.insert(13);
    EXPECT_FALSE(swipeRight()) << "the keyboard serves the action: the swipe is ignored";
    keys.released.insert(13);
    // No finger is down now, so the true result comes from the key's release alone.
    EXPECT_TRUE(CTouchControls::IsWidgetSwipedRight(166, 5));

    IconDevice& pad = UseDevice(1);
    pad.bound.insert(13);
    EXPECT_TRUE(swipeRight()) << "a controller leaves the swipe working";
    pad.released.insert(13);
    EXPECT_TRUE(CTouchControls::IsWidgetSwipedRight(166, 5)) << "and its button counts too";
    EXPECT_FALSE(CTouchControls::IsWidgetSwipedLeft(166, 5));
}

// Held while standing the gauge fades out; moving while held fades it in, to at most 100.
TEST_F(RegionWidgetsTest, SprintGaugeFadesWithMovement)
{
    MakePlayer();
    auto* sprint = Place(168, new CTouchSprintRegion({500.0f, 300.0f, 100.0f, 100.0f}));
    CTouchControls::IsWidgetTouched(168, nullptr, 100000);
    Frame();
    // A middle value leaves room for the fade to show in either direction.
    sprint->gaugeAlpha = 50;
    FakeTouchPlatform::Down(0, 1000, 600);
    Frame();
    EXPECT_TRUE(sprint->IsTouched(nullptr));
    EXPECT_LT(sprint->gaugeAlpha, 50) << "standing still";
    CControlPad* pad = CControlPad::ForPlayer(0);
    pad->currentState.LeftStickX = 100;   // moving
    // Enough frames to reach the top and stay there, so the check after the loop also proves the
    // cap.
    for (int32_t i = 0; i < 100; ++i)
        Frame();
    pad->currentState.LeftStickX = 0;
    EXPECT_EQ(sprint->gaugeAlpha, 100);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_FALSE(sprint->IsTouched(nullptr));
    EXPECT_LT(sprint->gaugeAlpha, 100);
}

// The stamina icon follows the swim state only while the region is enabled.
TEST_F(RegionWidgetsTest, StaminaIconIsSetOnlyWhileEnabled)
{
    MakePlayer();
    auto* sprint = Place(168, new CTouchSprintRegion({500.0f, 300.0f, 100.0f, 100.0f}));
    CTouchControls::ActivateMobileTextures();
    // Seeds a texture that a player on foot would not get, so an untouched icon can be told from
    // an updated one.
    sprint->staminaIcon.SetTexture("hud_swim");
    CTouchControls::DeactivateMobileTextures();
    sprint->isEnabled = 0;
    // Update is called directly, without a Frame, so the isEnabled value written above is the one
    // it sees.
    sprint->Update();
    EXPECT_STREQ(TextureName(sprint->staminaIcon), "hud_swim") << "disabled: left as it was";
    sprint->isEnabled = 1;
    sprint->Update();
    EXPECT_STREQ(TextureName(sprint->staminaIcon), "sprint") << "enabled, on foot";
}

} // namespace
