/*
 * Feeds made-up gamepad readings through the platform poll and checks what the game's controller
 * code makes of them: the button word, the flags per controller button and the pad's
 * gamepadSource. A separate test checks the mapping of character codes to game keys. Read applies
 * the whole array of readings and then reads one pad. The button state is static and outlives a
 * test, so SetUp and TearDown both clear it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/GameController.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"

namespace {

class GameControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::UseHeadlessDevices();
        OsTimeInit();
        OsInputReset();
        OsGamepadDetect();
        RegisterGameInputCallback();
        CActionBindings::controllerResetRequest = 1;
        std::memset(CActionBindings::controllerButtons, 0, sizeof(CActionBindings::controllerButtons));
        for (OsGamepadReading& r : readings)
            r = OsGamepadReading{};
        ClearSources();
    }
    void TearDown() override
    {
        // A button left down would count as new input for the next test's waits.
        for (OsGamepadReading& r : readings)
            r = OsGamepadReading{};
        // Clearing the array alone changes nothing in the platform layer; the empty readings have
        // to be applied as well.
        OsGamepadApplyPoll(readings);
        OsInputReset();
        CActionBindings::currentButtonMask = 0;
        CActionBindings::previousButtonMask = 0;
        std::memset(CActionBindings::controllerButtons, 0, sizeof(CActionBindings::controllerButtons));
        ClearSources();
    }
    void ClearSources()
    {
        std::memset(&CControlPad::ForPlayer(0)->gamepadSource, 0, sizeof(CPadInputState));
        std::memset(&CControlPad::ForPlayer(1)->gamepadSource, 0, sizeof(CPadInputState));
    }
    uint32_t Read(int32_t pad)
    {
        // The button word is shared by both pads, so the result belongs to the pad read last. The
        // readings stay in place between calls until a test changes them.
        OsGamepadApplyPoll(readings);
        ReadGameController(pad);
        return CActionBindings::currentButtonMask;
    }
    const CPadInputState& Source(int32_t pad) { return CControlPad::ForPlayer(pad)->gamepadSource; }
    OsGamepadReading readings[OS_GAMEPADS];
};

TEST_F(GameControllerTest, ButtonWordFollowsThePadColumns)
{
    // Each row names a reading by member pointer, with the word it gives on each pad; the d-pad
    // gives nothing on pad 1.
    struct Case {
        float OsGamepadReading::*button;
        uint32_t pad0, pad1;
    } cases[] = {
        {&OsGamepadReading::a, 0x2, 0x2},
        {&OsGamepadReading::b, 0x1, 0x1},
        {&OsGamepadReading::x, 0x4, 0x4},
        {&OsGamepadReading::y, 0x8, 0x8},
        {&OsGamepadReading::leftShoulder, 0x10, 0x10},
        {&OsGamepadReading::rightShoulder, 0x20, 0x20},
        {&OsGamepadReading::dpadUp, 0x1000, 0},
        {&OsGamepadReading::dpadDown, 0x4000, 0},
        {&OsGamepadReading::dpadLeft, 0x8000, 0},
        {&OsGamepadReading::dpadRight, 0x2000, 0},
    };
    for (const Case& c : cases) {
        for (int32_t pad = 0; pad < 2; ++pad) {
            // A fresh reading drops the button of the previous row. It also counts as
            // disconnected, so the profile has to be set again.
            readings[pad] = OsGamepadReading{};
            readings[pad].profile = 2;
            readings[pad].*c.button = 1.0f;
            EXPECT_EQ(Read(pad), pad == 0 ? c.pad0 : c.pad1);
        }
    }
}

TEST_F(GameControllerTest, TriggersCountAboveThreeQuarters)
{
    readings[0].profile = 2;
    // Exactly 0.75 does not count, so only the right trigger's 0x80 appears.
    readings[0].leftTrigger = 0.75f;
    readings[0].rightTrigger = 0.76f;
    EXPECT_EQ(Read(0), 0x80u);
    readings[1] = readings[0];
    readings[1].rightTrigger = 1.0f;
    EXPECT_EQ(Read(1), 0u); // pad 1 reads no triggers
}

TEST_F(GameControllerTest, SticksOutsideTheDeadZoneReachThePad)
{
    readings[0].profile = 2;
    readings[0].leftX = 0.06f;
    readings[0].leftY = -0.5f;   // platform axis 65 = 0.5 (down)
    readings[0].rightX = 0.05f;  // exactly the dead zone
    readings[0].rightY = -0.5f;  // platform axis 67 = 0.5
    Read(0);
    // The results fit a scale of 128 with the fraction dropped: 0.06 gives 7.68, so 7, and 0.5
    // gives 64. The same -0.5 comes out as 64 on the left stick's Y and as -64 on the right's.
    EXPECT_EQ(Source(0).LeftStickX, 7);
    EXPECT_EQ(Source(0).LeftStickY, 64);
    EXPECT_EQ(Source(0).RightStickX, 0);
    EXPECT_EQ(Source(0).RightStickY, -64);
    EXPECT_EQ(Source(1).LeftStickY, 0);
}

TEST_F(GameControllerTest, DisconnectedControllerGivesNoInput)
{
    readings[0].profile = 2;
    readings[0].leftX = 0.5f;
    readings[0].a = 1.0f;
    Read(0);
    EXPECT_EQ(Source(0).LeftStickX, 64);
    EXPECT_EQ(Source(0).Button[12], 255); // controller button 2 (bit 1 of the word)
    // The sources are emptied by hand, so the zeros below show that the second read writes no
    // input into them.
    ClearSources();
    readings[0] = OsGamepadReading{};
    EXPECT_EQ(Read(0), 0u);
    EXPECT_EQ(Source(0).LeftStickX, 0);
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(CActionBindings::controllerButtons[0][k], 0);
    for (int16_t b : Source(0).Button)
        EXPECT_EQ(b, 0);
}

TEST_F(GameControllerTest, ReleaseThenPressWritesOnlyTheCurrentRead)
{
    readings[0].profile = 2;
    readings[0].b = 1.0f; // word 0x1 -> controller button 1 -> pad button 13
    Read(0);
    EXPECT_EQ(Source(0).Button[13], 255);
    // The word goes from 0x1 to 0x4 and the test clears nothing in between, so button 13 below
    // still holds the first read's value.
    readings[0].b = 0.0f;
    readings[0].x = 1.0f; // word 0x4 -> controller button 3 -> pad button 10
    Read(0);
    EXPECT_EQ(Source(0).Button[10], 255);
    EXPECT_EQ(Source(0).Button[13], 255); // slot 0 is not part of the release pass
    EXPECT_EQ(CActionBindings::previousButtonMask, 0x1u);
}

TEST_F(GameControllerTest, OtherCodesChangeNothing)
{
    // The sixteen low bits are all set, so a code that did copy the word would show in the flags.
    CActionBindings::currentButtonMask = 0xFFFF;
    int32_t player = 0;
    EXPECT_EQ(GameInputCallback(30, &player), 2);
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(CActionBindings::controllerButtons[0][k], 0);
    EXPECT_EQ(GameInputCallback(31, &player), 1);
    EXPECT_EQ(CActionBindings::controllerButtons[0][15], 1);
}

TEST(MapCharToGameKey, CharactersAndPlatformKeys)
{
    // Shifted and unshifted characters share a key, such as '-' and '_' at 24, and both letter
    // cases appear: q gives 28 and P gives 37. The codes from 1000 on are platform keys, and
    // several may share one key, as 1023, 1033, 1040 and 1041 do at 83.
    const struct {
        uint32_t code, key;
    } cases[] = {
        {'0', 14}, {'9', 23}, {'-', 24}, {'_', 24}, {'+', 25}, {'=', 25}, {'q', 28}, {'P', 37},
        {'[', 38}, {'}', 39}, {'?', 40}, {'a', 42}, {'L', 50}, {':', 51}, {'"', 52}, {'\'', 52},
        {'z', 55}, {'M', 61}, {'<', 62}, {'.', 63}, {'|', 64}, {'`', 13}, {'~', 13},
        {' ', 100}, {13, 100}, {1000, 0}, {1001, 100}, {1012, 100}, {1013, 73}, {1022, 82},
        {1023, 83}, {1033, 83}, {1040, 83}, {1041, 83}, {1024, 84}, {1025, 89}, {1026, 85},
        {1027, 97}, {1028, 93}, {1029, 94}, {1030, 95}, {1031, 90}, {1032, 91}, {1034, 92},
        {1035, 86}, {1036, 87}, {1037, 88}, {1038, 96}, {1039, 53}, {1045, 53}, {1042, 26},
        {1043, 27}, {1044, 41}, {1046, 54}, {1048, 54}, {1047, 65}, {1049, 66}, {1050, 70},
        {1051, 67}, {1052, 69}, {1053, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapCharToGameKey(c.code), c.key) << c.code;
}

} // namespace
