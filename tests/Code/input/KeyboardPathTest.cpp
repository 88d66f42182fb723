#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/TempFolders.h"

// The keyboard from the host's key events to the game: the platform's key record, the pad's key bindings, device
// detection and the keyboard handler's answers, in the order a game frame runs them.
namespace {

class KeyboardPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsTimeInit();
        OsInputReset();
        OsInputFrameAdvance(1);
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            savedSettings[i] = CMobileSettings::rows[i].value;
        CActionBindings::Initialise();
        CControlPad::ResetAll();
        CInputDevices::Shutdown();
        CInputDevices::currentSlot = 0;
        CInputDevices::autoKeyboard = true;
        CFrameClock::gameTimeMs = 1000;
        CFrameClock::Unpause();
        MenuManager::CloseAll();
    }
    void TearDown() override
    {
        CInputDevices::Shutdown();
        CControlPad::ResetAll();
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            CMobileSettings::rows[i].value = savedSettings[i];
        OsInputReset();
    }

    void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        OsDispatchKeyEvent(view, e);
    }
    // The input side of one game frame up to its queries: the key record advances, the pads update, the suspension
    // after menus falls.
    void BeginFrame()
    {
        OsInputFrameAdvance(1);
        CControlPad::UpdateAll();
        CInputDevices::ResumeInput();
    }
    // The frame's last step.
    void EndFrame()
    {
        CInputDevices::DetectDevices();
        CFrameClock::gameTimeMs += 33;
    }
    static float Value(int32_t action)
    {
        float value = 0.0f;
        return CInputDevices::IsActionDown(action, &value) ? value : 0.0f;
    }
    static const CControlPad& Pad() { return *CControlPad::ForPlayer(0); }

    testkit::TempFolders folders;
    IOSViewController view;
    int32_t savedSettings[CMobileSettings::kRowCount] = {};
};

} // namespace

TEST_F(KeyboardPathTest, MovementRunAndEnterKeysReachThePadAndTheKeyboardHandler)
{
    // The first key typed hands the game to the keyboard at the end of its frame; the pad has it at once.
    Key(SDL_SCANCODE_W, true);
    BeginFrame();
    EXPECT_EQ(Pad().currentState.LeftStickY, -128);
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 0);
    EndFrame();
    ASSERT_EQ(CInputDevices::GetActiveDeviceKind(), 2);

    // Forward held, then turning and running.
    BeginFrame();
    EXPECT_EQ(Value(MAPPING_PED_MOVE_Y), -1.0f);
    EXPECT_EQ(Value(MAPPING_ACCELERATE), 1.0f);
    EXPECT_EQ(Pad().currentState.LeftStickY, -128);
    EndFrame();
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_LSHIFT, true);
    BeginFrame();
    EXPECT_EQ(Value(MAPPING_PED_MOVE_X), -1.0f);
    EXPECT_EQ(Value(MAPPING_VEHICLE_STEER_X), -1.0f);
    EXPECT_EQ(Value(MAPPING_SPRINT), 1.0f);
    EXPECT_EQ(Pad().currentState.LeftStickX, -128);
    EndFrame();
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_D, true);
    BeginFrame();
    EXPECT_EQ(Value(MAPPING_PED_MOVE_X), 1.0f);
    EXPECT_EQ(Pad().currentState.LeftStickX, 128);
    EndFrame();

    // Everything let go: nothing is down; the handler stays in use.
    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_D, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    BeginFrame();
    EndFrame();
    BeginFrame();
    EXPECT_EQ(Value(MAPPING_PED_MOVE_Y), 0.0f);
    EXPECT_EQ(Value(MAPPING_PED_MOVE_X), 0.0f);
    EXPECT_EQ(Pad().currentState.LeftStickY, 0);
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 2);
    EndFrame();

    // The enter-vehicle key counts as pressed in the frame it is let go, once.
    Key(SDL_SCANCODE_TAB, true);
    BeginFrame();
    EXPECT_TRUE(CInputDevices::IsActionDown(MAPPING_ENTER_CAR, nullptr));
    EXPECT_FALSE(CInputDevices::IsActionJustPressed(MAPPING_ENTER_CAR));
    EndFrame();
    Key(SDL_SCANCODE_TAB, false);
    BeginFrame();
    EXPECT_TRUE(CInputDevices::IsActionJustPressed(MAPPING_ENTER_CAR));
    EndFrame();
    BeginFrame();
    EXPECT_FALSE(CInputDevices::IsActionJustPressed(MAPPING_ENTER_CAR));
    EndFrame();
}

TEST_F(KeyboardPathTest, TheKeyboardHandlerStartsFromThePlayersMappingFile)
{
    folders.WriteUser("KeyboardMappings.cfg", "KEY_UP MAPPING_PED_MOVE_Y YES\nKEY_ARU MAPPING_PED_MOVE_Y YES\n");
    Key(SDL_SCANCODE_UP, true);
    BeginFrame();
    EndFrame();
    BeginFrame();
    EXPECT_EQ(Value(MAPPING_PED_MOVE_Y), -1.0f);
    EXPECT_FALSE(CInputDevices::IsActionBound(MAPPING_ACCELERATE));   // the file replaced the defaults
    EndFrame();
}

TEST_F(KeyboardPathTest, TheEnterKeyAsksForTheVehicleOnceInTheFrameItIsLetGo)
{
    // The enter/exit button serves the enter-car mapping, as the game's widget table makes it.
    CTouchButton button(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}, 1, 0, MAPPING_ENTER_CAR);
    CTouchControls::widgets[0] = &button;
    CControlPad& pad = *CControlPad::ForPlayer(0);
    Key(SDL_SCANCODE_W, true);   // the keyboard takes over
    BeginFrame();
    EndFrame();
    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_TAB, true);
    BeginFrame();
    EXPECT_FALSE(pad.IsEnterVehicleRequested(1, nullptr, 0, nullptr)) << "held";
    EndFrame();
    Key(SDL_SCANCODE_TAB, false);
    BeginFrame();
    EXPECT_FALSE(pad.IsEnterVehicleRequested(0, nullptr, 0, nullptr)) << "not enabled";
    EXPECT_TRUE(pad.IsEnterVehicleRequested(1, nullptr, 0, nullptr)) << "let go";
    pad.disableFlags = 0x20;
    EXPECT_FALSE(pad.IsEnterVehicleRequested(1, nullptr, 0, nullptr)) << "controls disabled";
    pad.disableFlags = 0;
    EndFrame();
    BeginFrame();
    EXPECT_FALSE(pad.IsEnterVehicleRequested(1, nullptr, 0, nullptr)) << "the frame after";
    EndFrame();
    CTouchControls::widgets[0] = nullptr;
}

TEST_F(KeyboardPathTest, OnFootKeysReachTheMoveStickTheWalkButtonAndTheSprintButton)
{
    // The on-foot stick (widget 167) and the sprint button of the classic scheme (widget 31), as the game makes them.
    CTouchMoveRegion move(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f});
    CTouchButton sprint(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}, 0, 0x40, MAPPING_SPRINT);
    CTouchControls::widgets[167] = &move;
    CTouchControls::widgets[31] = &sprint;
    CControlPad& pad = *CControlPad::ForPlayer(0);
    Key(SDL_SCANCODE_A, true);   // the keyboard takes over
    BeginFrame();
    EndFrame();
    Key(SDL_SCANCODE_A, false);
    BeginFrame();
    EndFrame();

    // The turning keys push the stick sideways, alone or with forward; the left Alt key holds the walk button.
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> keys;
        int32_t x, y;
        bool walk;
    };
    const Case cases[] = {
        {"A", {SDL_SCANCODE_A}, -128, 0, false},
        {"D", {SDL_SCANCODE_D}, 128, 0, false},
        {"W A", {SDL_SCANCODE_W, SDL_SCANCODE_A}, -128, -128, false},
        {"W Alt", {SDL_SCANCODE_W, SDL_SCANCODE_LALT}, 0, -128, true},
        {"S Alt", {SDL_SCANCODE_S, SDL_SCANCODE_LALT}, 0, 128, true},
    };
    for (const Case& c : cases) {
        for (SDL_Scancode k : c.keys)
            Key(k, true);
        BeginFrame();
        EXPECT_EQ(pad.GetPedMoveX(), c.x) << c.name;
        EXPECT_EQ(pad.GetPedMoveY(), c.y) << c.name;
        EXPECT_EQ(pad.currentState.Button[17] != 0, c.walk) << c.name;
        EndFrame();
        for (SDL_Scancode k : c.keys)
            Key(k, false);
        BeginFrame();
        EXPECT_EQ(pad.GetPedMoveX(), 0) << c.name << " let go";
        EXPECT_EQ(pad.currentState.Button[17], 0) << c.name << " let go";
        EndFrame();
    }

    // The left Shift key holds the sprint button and taps it when let go.
    Key(SDL_SCANCODE_LSHIFT, true);
    BeginFrame();
    EXPECT_TRUE(pad.IsSprintPressed(0));
    EXPECT_FALSE(CTouchControls::IsWidgetReleased(31, nullptr, 1));
    EndFrame();
    Key(SDL_SCANCODE_LSHIFT, false);
    BeginFrame();
    EXPECT_FALSE(pad.IsSprintPressed(0));
    EXPECT_TRUE(CTouchControls::IsWidgetReleased(31, nullptr, 1));
    EndFrame();

    CTouchControls::widgets[167] = nullptr;
    CTouchControls::widgets[31] = nullptr;
}
