#include <gtest/gtest.h>

#include <string>

#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"

namespace {

// A fake device whose held values also answer the axis queries (beyond 0.5 either way).
class AxisDevice : public testkit::FakeInputDevice {
public:
    AxisDevice() : FakeInputDevice(1) {}
    bool IsActionAxisPositive(int32_t a) const override
    {
        const auto it = down.find(a);
        return it != down.end() && it->second > 0.5f;
    }
    bool IsActionAxisNegative(int32_t a) const override
    {
        const auto it = down.find(a);
        return it != down.end() && it->second < -0.5f;
    }
};

// A 1024 x 768 screen, the touch platform and clock in the test's hands, a fake pad in slot 0.
class MenuInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CInputDevices::suspendCount = 0;
        MenuInput::repeatTime = 0.0;
        ResetTouches(1);
    }
    void TearDown() override { ResetTouches(1); }
    static void ResetTouches(uint8_t active)
    {
        MenuManager::touchActive = active;
        MenuManager::activeTouch = 0;
        for (int32_t i = 0; i < 4; ++i) {
            MenuManager::touchPos[i][0] = MenuManager::touchPos[i][1] = 0.0f;
            MenuManager::touchState[i] = 1;
            MenuManager::touchDownTime[i] = 0;
        }
    }

    testkit::FakeTouchPlatform platform;
    AxisDevice device;
    MenuTestScreen menuScreen{&device, 1024, 768};
};

// Keys act on release, once per release; the stick steps at once after a pause and then every 0.25 s at most,
// with one repeat time for all four directions.
TEST_F(MenuInputTest, ReleasesStepOnceAndTheStickRepeatsEveryQuarterSecond)
{
    device.bound = {MAPPING_MENU_UP, MAPPING_MENU_DOWN, MAPPING_MENU_LEFT, MAPPING_MENU_RIGHT};
    struct Frame {
        double time;
        int32_t released;   // -1 none
        int32_t axis;       // -1 none
        float value;
        bool up, down, left;
    } frames[] = {
        {1.00, -1, -1, 0.0f, false, false, false},
        {1.02, -1, MAPPING_MENU_UP, 1.0f, false, false, false},   // held: nothing until released
        {1.04, MAPPING_MENU_UP, -1, 0.0f, true, false, false},
        {1.06, -1, -1, 0.0f, false, false, false},
        {1.08, -1, MAPPING_PED_MOVE_Y, -1.0f, true, false, false},   // first stick push steps at once
        {1.20, -1, MAPPING_PED_MOVE_Y, -1.0f, false, false, false},
        {1.33, -1, MAPPING_PED_MOVE_Y, -1.0f, false, false, false},  // 0.25 exactly: not yet
        {1.34, -1, MAPPING_PED_MOVE_Y, -1.0f, true, false, false},
        {1.40, -1, MAPPING_PED_MOVE_X, -1.0f, false, false, false},  // another direction shares the repeat time
        {1.60, -1, MAPPING_PED_MOVE_X, -1.0f, false, false, true},
        {1.61, MAPPING_MENU_DOWN, MAPPING_PED_MOVE_Y, 0.3f, false, true, false},   // a release ignores the repeat
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.time);
        testkit::FakeTouchPlatform::time = f.time;
        device.down.clear();
        device.released.clear();
        if (f.released >= 0)
            device.released.insert(f.released);
        if (f.axis >= 0)
            device.down[f.axis] = f.value;
        EXPECT_EQ(MenuInput::UpPressed(), f.up);
        EXPECT_EQ(MenuInput::DownPressed(), f.down);
        EXPECT_EQ(MenuInput::LeftPressed(), f.left);
    }
    // Held: the key down or the stick pushed; nothing without a binding of the key or the stick.
    device.down = {{MAPPING_MENU_UP, 1.0f}};
    EXPECT_TRUE(MenuInput::UpHeld());
    EXPECT_FALSE(MenuInput::DownHeld());
    device.down = {{MAPPING_PED_MOVE_X, 0.9f}};
    EXPECT_TRUE(MenuInput::RightHeld());
    device.bound.clear();
    device.down.clear();
    device.released = {MAPPING_MENU_UP};
    EXPECT_FALSE(MenuInput::UpPressed()) << "neither the key nor the stick bound";
}

// After touch use, the first stick push only switches to key/pad navigation (the repeat time was just taken), while a
// key release both switches and moves.
TEST_F(MenuInputTest, FirstPushAfterTouchOnlySwitchesAKeyReleaseSwitchesAndMoves)
{
    device.bound = {MAPPING_MENU_UP};
    testkit::FakeTouchPlatform::time = 5.0;
    device.down = {{MAPPING_PED_MOVE_Y, -1.0f}};
    MenuManager::SampleTouches();
    EXPECT_EQ(MenuManager::touchActive, 0);
    EXPECT_FALSE(MenuInput::UpPressed()) << "the screen's own query in the same frame";

    ResetTouches(1);
    MenuInput::repeatTime = 0.0;
    device.down.clear();
    device.released = {MAPPING_MENU_UP};
    MenuManager::SampleTouches();
    EXPECT_EQ(MenuManager::touchActive, 0);
    EXPECT_TRUE(MenuInput::UpPressed());
}

// Back: a touch released in the back box (menu y 430..480, x Rb - 100..Rb), platform key 0 released, or the back
// action released.
TEST_F(MenuInputTest, BackBoxEdgesKeyZeroAndTheBackAction)
{
    const float rb = 320.0f + (512.0f - 12.5f) * 480.0f / 768.0f + 16.0f;
    struct Case {
        float x, y;
        uint8_t active;
        int32_t state;
        bool back;
    } cases[] = {
        {rb - 50.0f, 429.0f, 1, 0, false},
        {rb - 50.0f, 430.0f, 1, 0, true},
        {rb - 50.0f, 480.0f, 1, 0, true},
        {rb - 100.0f, 450.0f, 1, 0, true},
        {rb, 450.0f, 1, 0, true},
        {rb - 101.0f, 450.0f, 1, 0, false},
        {rb + 1.0f, 450.0f, 1, 0, false},
        {rb - 50.0f, 450.0f, 1, 3, false},   // still held
        {rb - 50.0f, 450.0f, 0, 0, false},   // touch navigation off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        MenuManager::touchActive = c.active;
        MenuManager::activeTouch = 2;
        MenuManager::touchPos[2][0] = c.x;
        MenuManager::touchPos[2][1] = c.y;
        MenuManager::touchState[2] = c.state;
        EXPECT_EQ(MenuInput::BackPressed(), c.back);
    }
    MenuManager::touchState[2] = 1;
    testkit::FakeTouchPlatform::key0 = 0;
    EXPECT_TRUE(MenuInput::BackPressed()) << "key 0 released";
    testkit::FakeTouchPlatform::key0 = 3;
    EXPECT_FALSE(MenuInput::BackPressed()) << "key 0 held";
    device.released = {MAPPING_MENU_BACK};
    EXPECT_FALSE(MenuInput::BackPressed()) << "the back action unbound";
    device.bound = {MAPPING_MENU_BACK};
    EXPECT_TRUE(MenuInput::BackPressed());
}

// Touch bookkeeping: positions in menu units, press times, the active slot; a resting finger does not bring touch
// navigation back, a moving one or a new touch does.
TEST_F(MenuInputTest, ARestingFingerDoesNotReenableTouchANewTouchDoes)
{
    testkit::FakeTouchPlatform::time = 2.5;
    testkit::FakeTouchPlatform::Down(1, 512, 384);
    MenuManager::SampleTouches();
    EXPECT_EQ(MenuManager::activeTouch, 1);
    EXPECT_FLOAT_EQ(MenuManager::touchPos[1][0], 320.0f);
    EXPECT_FLOAT_EQ(MenuManager::touchPos[1][1], 240.0f);
    EXPECT_EQ(MenuManager::touchState[1], 2);
    EXPECT_EQ(MenuManager::touchDownTime[1], 2500u);

    // Keys take over; the finger rests where it was.
    MenuManager::touchActive = 0;
    testkit::FakeTouchPlatform::Advance();
    for (int32_t frame = 0; frame < 3; ++frame) {
        MenuManager::SampleTouches();
        EXPECT_EQ(MenuManager::touchActive, 0);
        EXPECT_EQ(MenuManager::touchState[1], 1) << "a slot that did not move reads as up";
    }
    // It moves: touch navigation is back.
    testkit::FakeTouchPlatform::Down(1, 540, 384);
    MenuManager::SampleTouches();
    EXPECT_EQ(MenuManager::touchActive, 1);
    EXPECT_EQ(MenuManager::touchState[1], 3);

    // Lifted and touched again at the same spot while keys lead: a new touch re-enables touch navigation.
    testkit::FakeTouchPlatform::Up(1);
    MenuManager::SampleTouches();
    MenuManager::touchActive = 0;
    testkit::FakeTouchPlatform::Advance();
    testkit::FakeTouchPlatform::Down(1, 540, 384);
    MenuManager::SampleTouches();
    EXPECT_EQ(MenuManager::touchActive, 1);
}

} // namespace
