#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/widgets/ActionWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/scene/SgCamera.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

class ActionWidgetsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        savedStep = CFrameClock::timeStep;
        savedStat = CStatTracker::ReadValue(23);
        CFrameClock::timeStep = 1.0f;
    }
    void TearDown() override
    {
        CFrameClock::timeStep = savedStep;
        CStatTracker::WriteValue(23, savedStat);
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->handbrakeLatch = pad->handbrakeLatchB = 0;
        CTouchResponseRegion::tapPending = CTouchResponseRegion::singlePending = 0;
        CTouchResponseRegion::tapTimer = 0.0f;
        CTouchBasketballShootButton::chargeTime = 0.0f;
        WidgetFixture::TearDown();
    }
    float savedStep = 1.0f, savedStat = 0.0f;
};

TEST_F(ActionWidgetsTest, AttackButtonShowsTheWeaponAndReleasesAnywhere)
{
    auto* attack = Place(1, new CTouchAttackButton("punch", {100.0f, 100.0f, 20.0f, 20.0f}));
    attack->Update();
    EXPECT_STREQ(TextureName(attack->sprite), "shoot") << "no player ped";
    MakePlayer();
    struct Case {
        uint32_t type;
        const char* icon;
    };
    for (const Case& c : {Case{0, "punch"}, Case{22, "shoot"}, Case{38, "shoot"}, Case{43, "shoot"},
                          Case{41, "hud_spraycan"}, Case{16, "hud_throw"}, Case{39, "hud_throw"}, Case{44, "goggles"},
                          Case{45, "goggles"}, Case{46, "punch"}}) {
        ped->weapons[ped->currentSlot].weaponType = c.type;
        attack->Update();
        EXPECT_STREQ(TextureName(attack->sprite), c.icon) << c.type;
    }
    // Lifted far outside the button it still counts as released.
    CTouchControls::IsWidgetTouched(1, nullptr, 100);
    Frame();
    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    FakeTouchPlatform::Down(0, 900, 700);
    Frame();
    FakeTouchPlatform::Up(0);
    CTouchControls::ProcessTouches();
    EXPECT_TRUE(CTouchControls::IsWidgetReleased(1, nullptr, 1));
}

// Held for exactly the sweet-spot time the shot is pure green; past it the tint turns red; releasing resets it.
TEST_F(ActionWidgetsTest, BasketballShotColourByChargeTime)
{
    CStatTracker::WriteValue(23, 0.0f);   // sweet spot 0.55 s
    auto* shot = Place(87, new CTouchBasketballShootButton("basketball_shoot", {100.0f, 100.0f, 20.0f, 20.0f}));
    CTouchControls::IsWidgetTouched(87, nullptr, 100);
    Frame();
    FakeTouchPlatform::Down(0, 200, 200);
    CFrameClock::timeStep = 27.5f;   // 0.55 s in one frame
    Frame();
    EXPECT_FLOAT_EQ(CTouchBasketballShootButton::chargeTime, 0.55f);
    EXPECT_EQ(shot->colour.r, 0);
    EXPECT_EQ(shot->colour.g, 255);
    EXPECT_EQ(shot->colour.b, 0);
    Frame();   // 1.1 s: well past the spot
    EXPECT_EQ(shot->colour.r, 255);
    EXPECT_EQ(shot->colour.g, 0);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(CTouchBasketballShootButton::chargeTime, 0.0f);
    EXPECT_EQ(shot->colour.r, 255);
    EXPECT_EQ(shot->colour.g, 255);
    EXPECT_EQ(shot->colour.b, 255);
    CFrameClock::timeStep = 5.5f;   // 0.11 s: a fifth of the way to the lower edge
    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    EXPECT_EQ(shot->colour.r, 152);
    EXPECT_EQ(shot->colour.g, 47);
}

// The cell stays {1, 1} until the drag from the touch's begin exceeds a tenth of the rect.
TEST_F(ActionWidgetsTest, ArcadeJoystickCells)
{
    Place(40, new CTouchArcadeJoystick("ArcadeJoystick_Knob", {320.0f, 224.0f, 100.0f, 100.0f}));
    CTouchWidget* stick = CTouchControls::widgets[40];
    CTouchControls::IsWidgetTouched(40, nullptr, 1000);
    Frame();
    Frame();
    float x = -1.0f, y = -1.0f;
    FakeTouchPlatform::Down(0, 640, 448);
    Frame();
    struct Case {
        int32_t dx, dy;
        float column, row;
    };
    // The rect is 400 pixels wide and high: a tenth is 40.
    for (const Case& c : {Case{0, 0, 1.0f, 1.0f}, Case{40, 0, 1.0f, 1.0f}, Case{41, 0, 2.0f, 1.0f},
                          Case{-41, 40, 0.0f, 1.0f}, Case{41, -41, 2.0f, 0.0f}, Case{-5, 41, 1.0f, 2.0f}}) {
        FakeTouchPlatform::Down(0, 640 + c.dx, 448 + c.dy);
        Frame();
        stick->Draw();
        CTouchControls::GetWidgetDrag(40, &x, &y);
        EXPECT_FLOAT_EQ(x, c.column) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(y, c.row) << c.dx << "," << c.dy;
    }
    FakeTouchPlatform::Up(0);
    Frame();
    stick->Draw();
    CTouchControls::GetWidgetDrag(40, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    CTouchControls::SetWidgetValue(40, 2.0f);
    EXPECT_STREQ(TextureName(stick->sprite), "ArcadeJoystick_Knob_Teal");
    CTouchControls::SetWidgetValue(40, 7.0f);
    EXPECT_STREQ(TextureName(stick->sprite), "ArcadeJoystick_Knob_Teal");
}

// A double tap on the pedal at 15 or less holds both pedals; moving faster it does not; a flying kind never.
TEST_F(ActionWidgetsTest, DrivePedalDoubleTapHoldsBothPedals)
{
    CControlPad* pad = CControlPad::ForPlayer(0);
    struct Case {
        int32_t kind;
        float speed;
        bool held;
    };
    for (const Case& c : {Case{0, 0.0f, true}, Case{0, 15.0f, true}, Case{0, 16.0f, false}, Case{4, 0.0f, false},
                          Case{10, 0.0f, false}}) {
        SeatPlayer(c.kind, 400, 0);
        vehicle->moveSpeed = CVec3(0.0f, c.speed / 180.0f, 0.0f);
        auto* pedal = Place(158, new CTouchDriveHybridRegion({560.0f, 380.0f, 80.0f, 60.0f}));
        pad->handbrakeLatch = pad->handbrakeLatchB = 0;
        CTouchControls::IsWidgetTouched(158, nullptr, 100);
        Frame();
        FakeTouchPlatform::Down(0, 1120, 760);
        Frame();
        FakeTouchPlatform::Up(0);
        Frame();
        FakeTouchPlatform::Down(0, 1120, 760);
        Frame();
        Frame();   // the second touch-begin counts once it is older than the frame it began in
        EXPECT_EQ(pad->handbrakeLatch == 1 && pad->handbrakeLatchB == 1, c.held) << c.kind << " " << c.speed;
        EXPECT_GT(pedal->driveLevel, 0);
        FakeTouchPlatform::Up(0);
        Frame();
        Frame();
        ped->SetVehicle(nullptr);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        delete vehicle;
        vehicle = nullptr;
    }
    // On foot the pedal switches itself off.
    auto* pedal = Place(158, new CTouchDriveHybridRegion({560.0f, 380.0f, 80.0f, 60.0f}));
    EXPECT_FALSE(CTouchControls::IsWidgetTouched(158, nullptr, 5));
    EXPECT_FALSE(pedal->IsEnabled());
}

// One release reports a single tap just after the 0.33 s window; a second tap inside it reports only the double.
TEST_F(ActionWidgetsTest, ResponseAreaSingleAndDoubleTaps)
{
    MakePlayer();
    auto* area = Place(157, new CTouchResponseRegion({320.0f, 224.0f, 100.0f, 100.0f}));
    // The pad asks the area every frame, between the touch pass and the widgets' update.
    auto Frame = [] {
        FakeTouchPlatform::time += 0.02;
        CTouchControls::ProcessTouches();
        CTouchControls::IsWidgetTouched(157, nullptr, 1);
        CTouchControls::UpdateAll();
        FakeTouchPlatform::Advance();
    };
    Frame();
    FakeTouchPlatform::Down(0, 640, 448);
    Frame();
    FakeTouchPlatform::Up(0);
    Frame();
    int32_t singleAt = -1, singles = 0, doubles = 0;
    for (int32_t i = 1; i <= 30; ++i) {
        Frame();
        if (area->singleTap && singleAt < 0)
            singleAt = i;
        singles += area->singleTap;
        doubles += area->doubleTap;
    }
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);
    EXPECT_GE(singleAt, 17) << "not before the window closes";
    EXPECT_LE(singleAt, 19);

    FakeTouchPlatform::Down(0, 640, 448);
    Frame();
    FakeTouchPlatform::Up(0);
    Frame();
    Frame();
    FakeTouchPlatform::Down(0, 640, 448);
    Frame();
    singles = doubles = 0;
    doubles += area->doubleTap;
    FakeTouchPlatform::Up(0);
    for (int32_t i = 0; i < 40; ++i) {
        Frame();
        singles += area->singleTap;
        doubles += area->doubleTap;
    }
    EXPECT_GT(doubles, 0);
    EXPECT_EQ(singles, 0);
}

// The area follows the player on the screen: it spans his head and hands spread apart, so it holds his projected
// position, has a width and a height, and moves with him.
TEST_F(ActionWidgetsTest, ResponseAreaFramesThePlayerOnTheScreen)
{
    MakePlayer();
    auto* area = Place(157, new CTouchResponseRegion({320.0f, 224.0f, 100.0f, 100.0f}));
    // A camera at the origin looking north: world x to the screen's right, world z up the screen, y into it.
    SgCamera camera{};
    camera.viewMatrix.right = {1, 0, 0};
    camera.viewMatrix.up = {0, 0, 1};
    camera.viewMatrix.at = {0, -1, 0};
    camera.nearPlane = 0.5f;
    camera.farPlane = 100.0f;
    SgCamera* const savedCamera = CGameCamera::sceneCamera;
    const CVec3 savedForward = CGameCamera::cameraMatrix.forward;
    CGameCamera::sceneCamera = &camera;
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);

    CVec3 centres[2];
    for (int32_t i = 0; i < 2; ++i) {
        ped->SetPosition(CVec3(static_cast<float>(i) * 2.0f, 10.0f, 0.5f));
        CTouchControls::IsWidgetTouched(157, nullptr, 100);
        Frame();
        const CWidgetRect& r = area->screenRect;
        CVec3 at;
        ASSERT_TRUE(ProjectWorldToScreen(ped->GetPosition(), &at, nullptr, nullptr, 1, 1));
        EXPECT_LT(r.left, at.x);
        EXPECT_GT(r.right, at.x);
        EXPECT_LT(r.top, at.y);
        EXPECT_GT(r.bottom, at.y);
        centres[i] = at;
    }
    const float moved = centres[1].x - centres[0].x;
    ASSERT_GT(moved, 1.0f);
    EXPECT_NEAR((area->screenRect.left + area->screenRect.right) * 0.5f - centres[1].x, 0.0f, moved * 0.1f);
    CGameCamera::sceneCamera = savedCamera;
    CGameCamera::cameraMatrix.forward = savedForward;
}

// Nothing is drawn while a row is empty or "DUMMY"; rows outside 0..6 are ignored.
TEST_F(ActionWidgetsTest, HorseResultsNeedAllSevenRows)
{
    testkit::Im2DRecording recording;
    auto* panel = Place(179, new CTouchHorseResults({320.0f, 224.0f, 150.0f, 120.0f}));
    CTouchControls::IsWidgetTouched(179, nullptr, 100);
    Frame();
    Frame();
    const char* keys[7] = {"HEAD", "H1", "H2", "H3", "H4", "H5", "FOOT"};
    for (int32_t row = 0; row < 6; ++row)
        CTouchControls::SetWidgetResultRow(179, row, row - 1, 0, 0, keys[row], nullptr);
    CTouchControls::SetWidgetResultRow(179, 6, 250, 0, 0, "dummy", "kept");
    EXPECT_FALSE(panel->RowsComplete());
    panel->Draw();
    EXPECT_TRUE(recording.Draws().empty());
    CTouchControls::SetWidgetResultRow(179, 6, 250, 0, 0, "", nullptr);
    EXPECT_FALSE(panel->RowsComplete());

    CTouchControls::SetWidgetResultRow(179, 6, 250, 7, 8, keys[6], "second");
    EXPECT_TRUE(panel->RowsComplete());
    EXPECT_EQ(panel->resultRows[6].rowValue3, 8);
    EXPECT_STREQ(panel->resultRows[6].text2, "second");
    for (int32_t bad : {-1, 7, -100}) {
        CTouchControls::SetWidgetResultRow(179, bad, 99, 99, 99, "DUMMY", nullptr);
        EXPECT_TRUE(panel->RowsComplete()) << bad;
    }
    recording.Clear();
    panel->Draw();
    EXPECT_FALSE(recording.Draws().empty());
}

} // namespace
