/*
 * Checks the HUD's touch buttons that change their place, image, action or visibility with the
 * state of the game. A test places a widget under a numeric id, sets the state it reacts to, runs
 * Update or a whole Frame, then reads rectangles, texture names or recorded draw calls. Layout
 * positions are a centre and half extents which the screen here doubles, so {100, 100, 20, 20}
 * covers 160..240 both ways. Polling with IsWidgetTouched also enables a widget for a limited
 * number of updates, so polls come before the updates that depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

class ButtonWidgetsTest : public WidgetFixture {};

float CentreX(const CWidgetRect& r) { return (r.left + r.right) * 0.5f; }
float CentreY(const CWidgetRect& r) { return (r.top + r.bottom) * 0.5f; }

// Mode 1 puts the look buttons on the shoot positions; mode 0 moves their layout onto the steering positions in the
// update after the change, and their screen rects follow one update later.
TEST_F(ButtonWidgetsTest, LookButtonsFollowTheSteeringMode)
{
    // The four x positions differ, so a centre alone tells which one a button took: 100, 540, 60
    // and 580 double to 200, 1080, 120 and 1160.
    SetLayout("VEHICLE_SHOOT_LEFT", {100.0f, 300.0f, 20.0f, 20.0f});
    SetLayout("VEHICLE_SHOOT_RIGHT", {540.0f, 300.0f, 20.0f, 20.0f});
    SetLayout("VEHICLE_STEER_LEFT", {60.0f, 380.0f, 30.0f, 30.0f});
    SetLayout("VEHICLE_STEER_RIGHT", {580.0f, 380.0f, 30.0f, 30.0f});
    auto* left = Place(16, new CTouchVehicleLookButton(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 19));
    auto* right = Place(17, new CTouchVehicleLookButton(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 20));

    CMobileSettings::rows[steerRow].value = 1;
    // One round is enough for layoutRect; the second is there for the centres checked below.
    left->Update();
    right->Update();
    left->Update();
    right->Update();
    EXPECT_FLOAT_EQ(left->layoutRect.x, 100.0f);
    EXPECT_FLOAT_EQ(right->layoutRect.x, 540.0f);
    EXPECT_FLOAT_EQ(CentreX(left->screenRect), 200.0f);
    EXPECT_FLOAT_EQ(CentreX(right->screenRect), 1080.0f);

    CMobileSettings::rows[steerRow].value = 0;
    left->Update();
    right->Update();
    EXPECT_FLOAT_EQ(left->layoutRect.x, 60.0f);
    EXPECT_FLOAT_EQ(right->layoutRect.y, 380.0f);
    EXPECT_FLOAT_EQ(CentreX(left->screenRect), 200.0f) << "the rect follows in the next update";
    left->Update();
    right->Update();
    EXPECT_FLOAT_EQ(CentreX(left->screenRect), 120.0f);
    EXPECT_FLOAT_EQ(CentreY(right->screenRect), 760.0f);
}

// A device that binds the look action answers for it; the long press needs the look and the attack held together.
TEST_F(ButtonWidgetsTest, LookButtonsAnswerFromABindingDevice)
{
    auto* left = Place(16, new CTouchVehicleLookButton(nullptr, {100.0f, 100.0f, 20.0f, 20.0f}, 19));
    left->Update();
    EXPECT_FALSE(left->IsTouched(nullptr));
    IconDevice& pad = UseDevice(1);
    // Action 1 is the attack. It is bound but not yet down, so IsLongPressed has to ask for the
    // held state and not stop at the binding.
    pad.bound.insert(1);
    pad.down[19] = 1.0f;
    EXPECT_TRUE(left->IsTouched(nullptr));
    EXPECT_FALSE(left->IsLongPressed()) << "attack bound but not held";
    pad.down[1] = 1.0f;
    EXPECT_TRUE(left->IsLongPressed());
}

// Taps on a toggle button flip it on each release; while on it draws its pressed image and reads 1.0.
TEST_F(ButtonWidgetsTest, ToggleCaptionButtonFlipsOnEachRelease)
{
    testkit::Im2DRecording recording;
    auto* b = Place(124, new CTouchCaptionButton(nullptr, "HoldButtonPressed", {100.0f, 100.0f, 20.0f, 20.0f},
                                                 BS_TOGGLE, 0, nullptr, 56));
    // Has to run before the first poll: nothing has asked for the button yet, while the same call
    // gives true after one poll and one frame.
    EXPECT_TRUE(CTouchCaptionButton::AnyEnabled() == false);
    auto tap = [&] {
        // Each tap polls again so that the button stays enabled through its three frames: the
        // press, the release and one more.
        CTouchControls::IsWidgetTouched(124, nullptr, 10);
        FakeTouchPlatform::Down(0, 200, 200);
        Frame();
        FakeTouchPlatform::Up(0);
        Frame();
        Frame();
    };
    CTouchControls::IsWidgetTouched(124, nullptr, 10);
    Frame();
    EXPECT_TRUE(CTouchCaptionButton::AnyEnabled());
    // The button starts off, so three taps read 1, 0, 1, and it is left on after the loop. The
    // constructor got no released image, which is why the off state records no draw.
    for (float expected : {1.0f, 0.0f, 1.0f}) {
        tap();
        EXPECT_FLOAT_EQ(CTouchControls::GetWidgetValue(124), expected);
        recording.Clear();
        b->Draw();
        EXPECT_EQ(recording.Draws().size(), expected == 1.0f ? 1u : 0u)
            << "only the pressed image exists, drawn while on";
    }
    // The script sets the bit directly; action-off clears the action at the next update.
    CTouchControls::SetButtonStyleBits(124, BS_ACTION_OFF);
    b->Update();
    EXPECT_EQ(b->actionId, 0);
    // The action comes back as 56, the number given to the constructor, so the button must keep
    // that number apart from actionId, which the earlier update set to 0.
    CTouchControls::ClearButtonStyleBits(124, BS_ACTION_OFF);
    b->Update();
    EXPECT_EQ(b->actionId, 56);
}

// The reverse of the toggle case: with a released image and no pressed one, the held button draws
// nothing instead of falling back to the released image.
TEST_F(ButtonWidgetsTest, CaptionButtonWithoutPressedImageVanishesWhileHeld)
{
    testkit::Im2DRecording recording;
    CTouchControls::ActivateMobileTextures();
    // Only the construction stands between the activate and deactivate calls; the draws come after
    // the mobile textures are deactivated again.
    auto* b = Place(123, new CTouchCaptionButton("HoldButton", nullptr, {100.0f, 100.0f, 20.0f, 20.0f}, 0, 0,
                                                 nullptr, 56));
    CTouchControls::DeactivateMobileTextures();
    CTouchControls::IsWidgetTouched(123, nullptr, 10);
    Frame();
    b->Draw();
    EXPECT_EQ(recording.Draws().size(), 1u);
    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    // Without this check an empty recording could also come from a button that is no longer
    // enabled, and the test would pass for the wrong reason.
    ASSERT_TRUE(b->IsTouched(nullptr));
    recording.Clear();
    b->Draw();
    EXPECT_TRUE(recording.Draws().empty());
}

TEST_F(ButtonWidgetsTest, ArcadeButtonTakesItsColourPairByValue)
{
    auto* b = Place(37, new CTouchArcadeButton("ArcadeGreenReleased", "ArcadeGreenPressed",
                                               {100.0f, 100.0f, 20.0f, 20.0f}, 0, 0, nullptr, 67));
    CTouchControls::SetWidgetValue(37, 2.0f);
    EXPECT_STREQ(TextureName(b->sprite), "ArcadeRedReleased");
    EXPECT_STREQ(TextureName(b->pressedSprite), "ArcadeRedPressed");
    // Out of range, negative and fractional values keep the current pair. Red was set first so
    // that a fall back to the green pair of the constructor would be noticed too.
    for (float ignored : {4.0f, -1.0f, 1.5f}) {
        CTouchControls::SetWidgetValue(37, ignored);
        EXPECT_STREQ(TextureName(b->sprite), "ArcadeRedReleased") << ignored;
        EXPECT_STREQ(TextureName(b->pressedSprite), "ArcadeRedPressed") << ignored;
    }
    CTouchControls::SetWidgetValue(37, 1.0f);
    EXPECT_STREQ(TextureName(b->sprite), "ArcadeYellowReleased");
    EXPECT_FLOAT_EQ(b->GetValue(), 0.0f) << "the value never sets the toggle bit";
}

TEST_F(ButtonWidgetsTest, EnterExitIconByKindModelAndFlag)
{
    struct Case {
        int32_t kind;
        uint64_t flags;
        bool entering;
        int32_t model;
        const char* icon;
    };
    // The rows also fix which input wins. Flag 0x20000 beats model 539 for kind 0, but model 539
    // beats the flag for kind 3, which otherwise gives the chopper. The flag counts only when
    // entering, and kinds without an icon of their own, such as 42 and -1, get the car.
    const Case cases[] = {
        {0, 0x20000, true, 400, "hydraulicCar"}, {0, 0, true, 400, "hud_car"},
        {5, 0, true, 539, "hud_boat"},           {0, 0x20000, true, 539, "hydraulicCar"},
        {3, 0x20000, true, 539, "hud_boat"},     {1, 0, true, 1, "hud_monstertruck"},
        {2, 0, true, 1, "hud_bike"},             {9, 0, true, 1, "hud_bike"},
        {3, 0, true, 1, "hud_chopper"},          {4, 0, true, 1, "hud_plane"},
        {8, 0, true, 1, "hud_plane"},            {6, 0, true, 1, "hud_train"},
        {10, 0, true, 1, "hud_bicycle"},         {11, 0, true, 1, "hud_trailer"},
        {42, 0, true, 1, "hud_car"},             {-1, 0, true, 1, "hud_car"},
        {0, 0x20000, false, 400, "hud_car"},     {5, 0, false, 1, "hud_boat"},
    };
    auto* b = Place(0, new CTouchEnterExitButton("hud_car", {100.0f, 100.0f, 20.0f, 20.0f}));
    // One button serves all rows, so each SetVehicle call must replace the icon left by the row
    // before.
    for (const Case& c : cases) {
        b->SetVehicle(c.kind, c.flags, c.entering, CVec3(0.0f, 0.0f, 0.0f), c.model);
        EXPECT_STREQ(TextureName(b->sprite), c.icon) << c.kind << " " << c.flags << " " << c.entering << " " << c.model;
    }
}

// The arrow sits on the rim towards the vehicle: ahead of the player it is at the top; a target at {0, 0, z} shows
// none.
TEST_F(ButtonWidgetsTest, EnterExitArrowOnTheVehiclesSide)
{
    MakePlayer()->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    // The camera matrix is shared by all tests. The checks below are EXPECT, which carry on after
    // a failure, so the restore at the end is still reached; an ASSERT would return before it.
    const CPlacementMatrix saved = CGameCamera::cameraMatrix;
    // With the player at the origin and the camera axes equal to the world axes, a vehicle's
    // position is also its offset as seen from the camera.
    CGameCamera::cameraMatrix.right = CVec3(1.0f, 0.0f, 0.0f);
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
    auto* b = Place(0, new CTouchEnterExitButton("hud_car", {100.0f, 100.0f, 20.0f, 20.0f}));
    b->Update();
    const CWidgetRect r = b->screenRect;   // 160..240 both ways

    b->SetVehicle(0, 0, true, CVec3(0.0f, 0.0f, 7.0f), 400);
    EXPECT_EQ(b->arrowRect.left, 0.0f);
    EXPECT_EQ(b->arrowRect.top, 0.0f);

    b->SetVehicle(0, 0, true, CVec3(0.0f, 10.0f, 0.0f), 400);
    // Screen y grows downwards, so straight up is -pi/2. With w = 80 the centre comes to x = 200 -
    // 0.6 = 199.4 and y = 200 - 0.4 - 40.8 = 158.8, and the arrow is 17.6 wide.
    EXPECT_NEAR(b->arrowAngle, -1.5707964f, 1e-5f);
    const float w = r.right - r.left;
    EXPECT_NEAR(CentreX(b->arrowRect), 200.0f - 0.0075f * w, 1e-3f);
    EXPECT_NEAR(CentreY(b->arrowRect), 200.0f - 0.005f * w - 0.51f * w, 1e-3f);
    EXPECT_NEAR(b->arrowRect.right - b->arrowRect.left, 0.22f * w, 1e-3f);

    // Same position as before, so only the entering argument can have cleared the arrow that the
    // previous call set.
    b->SetVehicle(0, 0, false, CVec3(0.0f, 10.0f, 0.0f), 400);
    EXPECT_EQ(b->arrowRect.right, 0.0f) << "leaving shows no arrow";
    CGameCamera::cameraMatrix = saved;
}

TEST_F(ButtonWidgetsTest, SwapWeaponStandsAtTheAttackPositionInTwoPlayerMode)
{
    SetLayout("SWAP_WEAPONS", {500.0f, 100.0f, 20.0f, 20.0f});
    SetLayout("TARGETING_AND_ATTACK", {560.0f, 300.0f, 30.0f, 30.0f});
    auto* b = Place(29, new CTouchSwapWeaponButton("hud_x", {0.0f, 0.0f, 10.0f, 10.0f}));
    // One update is enough here, unlike for the look buttons, whose rectangle lags by one.
    b->Update();
    EXPECT_FLOAT_EQ(CentreX(b->screenRect), 1000.0f) << "placed before the button's update, in the same frame";
    // Two-player mode: both player records have a ped.
    CPlayerRecord::ms_players[1].ped = MakePlayer();
    b->Update();
    // The record is reset before the checks, which read only the rectangle the update has already
    // computed.
    CPlayerRecord::ms_players[1].ped = nullptr;
    EXPECT_FLOAT_EQ(CentreX(b->screenRect), 1120.0f);
    EXPECT_FLOAT_EQ(CentreY(b->screenRect), 600.0f);
}

TEST_F(ButtonWidgetsTest, MissionStartStaysHiddenWhileBombOrGrabShows)
{
    for (int32_t blocker : {25, 66}) {
        // The blocker shares the start button's position, but merely existing does not hide it;
        // the first check below runs while the blocker has not been polled.
        auto* other = Place(blocker, new CTouchButton(nullptr, {300.0f, 100.0f, 20.0f, 20.0f}, 1, 0, 37));
        auto* start = Place(69, new CTouchMissionStartButton("hud_x", {300.0f, 100.0f, 20.0f, 20.0f}, 22));
        CTouchControls::IsWidgetTouched(69, nullptr, 5);
        start->Update();
        EXPECT_TRUE(start->IsEnabled()) << "nothing in its place yet";
        // The blocker gets no Update of its own, so the poll alone must be enough for the start
        // button to give way.
        CTouchControls::IsWidgetTouched(blocker, nullptr, 5);
        CTouchControls::IsWidgetTouched(69, nullptr, 5);
        start->Update();
        EXPECT_FALSE(start->IsEnabled()) << blocker;
        (void)other;
        // Removed so that the next round tests its own blocker alone.
        CTouchControls::DeleteWidget(blocker);
    }
}

TEST_F(ButtonWidgetsTest, ZoomButtonsDropDeviceFlagsWithAKeyboard)
{
    auto* zoom = Place(50, new CTouchZoomButton("hud_x", {100.0f, 100.0f, 20.0f, 20.0f}, 34));
    zoom->Update();
    // Comparing with the full mask demands both bits; a test for non-zero would pass with just one
    // of them.
    EXPECT_EQ(zoom->flags & 0xc00u, 0xc00u) << "touch only";
    UseDevice(2);
    zoom->Update();
    EXPECT_EQ(zoom->flags & 0xc00u, 0u) << "keyboard";
    // Going back from the keyboard shows that the update sets the bits again and does not only
    // clear them.
    UseDevice(1);
    zoom->Update();
    EXPECT_EQ(zoom->flags & 0xc00u, 0xc00u) << "game controller";
}

// The cancel button turns into the drop button in three activities, and onto the enter position in one of them.
TEST_F(ButtonWidgetsTest, CancelButtonFollowsTheActivityScript)
{
    SetLayout("MISSION_START_AND_MISSION_CANCEL", {300.0f, 50.0f, 20.0f, 20.0f});
    SetLayout("ENTER_CAR", {600.0f, 400.0f, 20.0f, 20.0f});
    auto* b = Place(71, new CTouchMissionCancelButton("hud_x", {0.0f, 0.0f, 10.0f, 10.0f}, 22));
    CScriptThread thread{};
    CScriptThread* savedList = CScriptEngine::activeList;
    // The list now points at a local object, so the saved pointer must be restored before the
    // function ends.
    CScriptEngine::activeList = &thread;
    struct Case {
        const char* script;
        const char* texture;
        float x;
    };
    for (const Case& c : {Case{"main", "hud_x", 300.0f}, Case{"bball", "hud_drop_jetpack", 300.0f},
                          Case{"shrange", "hud_drop_jetpack", 600.0f}, Case{"bbchal", "hud_drop_jetpack", 300.0f}}) {
        // strncpy adds no terminator when it fills its whole count; clearing the array first and
        // copying one byte less keeps the name terminated.
        std::memset(thread.name, 0, sizeof thread.name);
        std::strncpy(thread.name, c.script, sizeof thread.name - 1);
        // The poll is renewed for each script. With "bbchal" after "shrange" the button also has
        // to move back from x 600 to 300.
        CTouchControls::IsWidgetTouched(71, nullptr, 2);
        b->Update();
        EXPECT_STREQ(TextureName(b->sprite), c.texture) << c.script;
        EXPECT_FLOAT_EQ(b->layoutRect.x, c.x) << c.script;
    }
    CScriptEngine::activeList = savedList;
}

} // namespace
