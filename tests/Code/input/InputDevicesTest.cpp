#include <gtest/gtest.h>

#include <cstring>

#include "Code/input/GamepadActionMap.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"

namespace {

// A platform input state the test sets frame by frame.
struct FakePlatform {
    int32_t touchState[4] = {1, 1, 1, 1};
    int32_t touchKind[4] = {2, 2, 2, 2};
    bool keyPressed[100] = {};
    int32_t padKind[4] = {-1, -1, -1, -1};   // -1 not connected
    float axis[4][6] = {};
    int32_t padKey[4][16] = {};

    void NextFrame()
    {
        for (int32_t& s : touchState)
            s = 1;
        std::memset(keyPressed, 0, sizeof keyPressed);
        std::memset(axis, 0, sizeof axis);
        for (auto& pad : padKey)
            for (int32_t& k : pad)
                k = 1;
    }
};
FakePlatform g_fake;

const CInputPlatform kFakePlatform = {
    [] { return 4; },
    [](int32_t slot, int32_t) { return slot >= 0 && slot < 4 ? g_fake.touchState[slot] : -1; },
    [](int32_t slot) { return slot >= 0 && slot < 4 ? g_fake.touchKind[slot] : -1; },
    [](int32_t key) { return key >= 0 && key < 100 && g_fake.keyPressed[key]; },
    [](int32_t pad, int32_t* kind) {
        if (pad < 0 || pad > 3 || g_fake.padKind[pad] < 0)
            return 0;
        *kind = g_fake.padKind[pad];
        return 1;
    },
    [](int32_t pad, int32_t axis) { return pad >= 0 && pad < 4 ? g_fake.axis[pad][axis - 64] : 0.0f; },
    [](int32_t pad, int32_t key) { return pad >= 0 && pad < 4 && key < 16 ? g_fake.padKey[pad][key] : 1; },
    [](int32_t) { return 1; },
    [](int32_t) { return 0.0f; },
    [] { return 0.0; },
};

// A handler that binds everything, answers every query true and counts what is asked of it.
class FakeDevice : public CInputDevice {
public:
    explicit FakeDevice(int32_t kind = 1) : kind(kind) {}
    int32_t kind;
    mutable int32_t calls = 0;
    int32_t updates = 0;
    int32_t resumes = 0;
    bool IsActionBound(int32_t) const override { return ++calls, true; }
    bool IsActionAvailable(int32_t) const override { return ++calls, true; }
    bool IsActionDoubleTapped(int32_t) const override { return ++calls, true; }
    bool IsActionJustPressed(int32_t) const override { return ++calls, true; }
    bool IsActionDown(int32_t, float* value) const override
    {
        ++calls;
        if (value)
            *value = 0.5f;
        return true;
    }
    bool IsActionJustReleased(int32_t) const override { return ++calls, true; }
    int32_t GetDeviceKind() const override { return kind; }
    void Update(int32_t) override { ++updates; }
    void OnResume() override { ++resumes; }
    bool IsActionAxisPositive(int32_t) const override { return ++calls, true; }
    bool IsActionOnAxis(int32_t) const override { return ++calls, true; }
    float GetActionScale(int32_t) const override { return ++calls, 2.0f; }
};

class InputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = CInputDevices::platform;
        CInputDevices::platform = kFakePlatform;
        g_fake = FakePlatform{};
        g_fake.NextFrame();
        CInputDevices::Shutdown();
        CInputDevices::currentSlot = 0;
        CInputDevices::suspendCount = 0;
        CInputDevices::autoKeyboard = true;
    }
    void TearDown() override
    {
        CInputDevices::Shutdown();
        CInputDevices::platform = saved;
        CInputDevices::autoKeyboard = true;
    }
    // Runs one frame's detection with what the test set, then starts a quiet frame.
    void Detect()
    {
        CInputDevices::DetectDevices();
        g_fake.NextFrame();
    }
    static int32_t KindIn(int32_t slot)
    {
        return CInputDevices::handler[slot] ? CInputDevices::handler[slot]->GetDeviceKind() : 0;
    }
    CInputPlatform saved{};
};

} // namespace

TEST_F(InputDevicesTest, WithoutHandlerQueriesAnswerNotBoundAndNotPressed)
{
    float value = 7.0f;
    float corner[2] = {3.0f, 3.0f};
    EXPECT_FALSE(CInputDevices::IsActionBound(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionAvailable(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionDoubleTapped(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionJustPressed(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionDown(MAPPING_JUMP, &value));
    EXPECT_FALSE(CInputDevices::IsActionJustReleased(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionOnAxis(MAPPING_JUMP));
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 0);
    EXPECT_EQ(CInputDevices::GetActionScale(MAPPING_JUMP), 1.0f);
    EXPECT_EQ(CInputDevices::GetActionIcon(nullptr, MAPPING_JUMP, corner, corner), nullptr);
    EXPECT_EQ(corner[0], 3.0f);
    EXPECT_FALSE(CInputDevices::ReservedQuery());
}

TEST_F(InputDevicesTest, SuspensionAfterAMenuSilencesPressesButNotBindings)
{
    auto* device = new FakeDevice;
    CInputDevices::handler[0] = device;
    CInputDevices::suspendCount = 1;   // as the menus leave it when play resumes

    float value = 7.0f;
    EXPECT_FALSE(CInputDevices::IsActionDown(MAPPING_JUMP, &value));
    EXPECT_EQ(value, 7.0f);
    EXPECT_FALSE(CInputDevices::IsActionJustPressed(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionJustReleased(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionDoubleTapped(MAPPING_JUMP));
    EXPECT_FALSE(CInputDevices::IsActionAxisPositive(MAPPING_JUMP));
    EXPECT_EQ(device->calls, 0);
    EXPECT_TRUE(CInputDevices::IsActionBound(MAPPING_JUMP));
    EXPECT_TRUE(CInputDevices::IsActionAvailable(MAPPING_JUMP));
    EXPECT_TRUE(CInputDevices::IsActionOnAxis(MAPPING_JUMP));
    EXPECT_EQ(CInputDevices::GetActionScale(MAPPING_JUMP), 2.0f);
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 1);

    // The game update lowers the suspension after the pads: the next frame answers again.
    CInputDevices::ResumeInput();
    EXPECT_EQ(device->resumes, 1);
    EXPECT_EQ(CInputDevices::suspendCount, 0);
    EXPECT_TRUE(CInputDevices::IsActionDown(MAPPING_JUMP, &value));
    EXPECT_EQ(value, 0.5f);
    CInputDevices::ResumeInput();
    EXPECT_EQ(CInputDevices::suspendCount, 0);
}

TEST_F(InputDevicesTest, QueriesFollowTheCurrentSlot)
{
    CInputDevices::handler[1] = new FakeDevice(2);
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 0);
    CInputDevices::currentSlot = 1;
    EXPECT_EQ(CInputDevices::GetActiveDeviceKind(), 2);
    EXPECT_TRUE(CInputDevices::IsActionJustPressed(MAPPING_ATTACK));
    CInputDevices::currentSlot = 0;
}

TEST_F(InputDevicesTest, MappingNamesIgnoreCase)
{
    FakeDevice device;   // every construction builds the name table
    EXPECT_EQ(CInputDevice::mappingNames.count, 109u);
    EXPECT_EQ(CInputDevice::MappingIdFromName("mapping_jump"), MAPPING_JUMP);
    EXPECT_EQ(CInputDevice::MappingIdFromName("HID_MAPPING_KISS"), HID_MAPPING_KISS);
    EXPECT_EQ(CInputDevice::MappingIdFromName("Mapping_Replay"), MAPPING_REPLAY);
    EXPECT_EQ(CInputDevice::MappingIdFromName("MAPPING_NOTHING"), 0);
    EXPECT_EQ(CInputDevice::MappingIdFromName("MAPPING_JUMPS"), 0);
    EXPECT_EQ(CInputDevice::MappingIdFromName(""), 0);
    EXPECT_EQ(std::strcmp(CInputDevice::mappingNames.rows[36].name, "MAPPING_ENTER_AND_EXIT_TARGETING"), 0);
    // A second construction rebuilds the table rather than growing it.
    FakeDevice again;
    EXPECT_EQ(CInputDevice::mappingNames.count, 109u);
    EXPECT_EQ(CInputDevice::mappingNames.rows[108].id, 108);
}

TEST_F(InputDevicesTest, DeviceDetectionFollowsWhatThePlayerTouches)
{
    // A connected controller that is never touched takes nothing over; an axis at 0.75 is not a touch.
    g_fake.padKind[0] = 9;
    g_fake.axis[0][0] = 0.75f;
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);

    // A stick beyond 0.75 creates its handler.
    g_fake.axis[0][1] = -0.8f;
    Detect();
    EXPECT_NE(dynamic_cast<CGamepadMapMoga*>(CInputDevices::handler[0]), nullptr);
    EXPECT_EQ(CInputDevices::deviceKind[0], 9);

    // A typed key replaces it with the keyboard handler.
    g_fake.keyPressed[29] = true;
    Detect();
    EXPECT_NE(dynamic_cast<CKeyboardDefaultMap*>(CInputDevices::handler[0]), nullptr);
    EXPECT_EQ(CInputDevices::deviceKind[0], -1);

    // Pressing a controller button hands play back to the controller.
    g_fake.padKey[0][0] = 2;
    Detect();
    EXPECT_EQ(KindIn(0), 1);

    // A finger on touch slot 0 alone changes nothing; a second finger drops the handler.
    g_fake.touchState[0] = 2;
    Detect();
    EXPECT_EQ(KindIn(0), 1);
    g_fake.touchState[1] = 2;
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);
    EXPECT_EQ(CInputDevices::deviceKind[0], -1);
}

TEST_F(InputDevicesTest, ASecondFingerSkipsEveryHandlerThatFrame)
{
    auto* slot0 = new FakeDevice(2);
    auto* slot1 = new FakeDevice(1);
    CInputDevices::handler[0] = slot0;
    CInputDevices::handler[1] = slot1;
    CInputDevices::deviceKind[1] = 10;
    g_fake.padKind[1] = 10;
    Detect();
    EXPECT_EQ(slot0->updates, 1);   // the keyboard handler updates without a controller at index 0
    EXPECT_EQ(slot1->updates, 1);

    // The controller of slot 1 stays in use, but its handler is not updated in the frame of the second finger.
    g_fake.touchState[2] = 2;
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);
    EXPECT_EQ(slot1->updates, 1);
    Detect();
    EXPECT_EQ(slot1->updates, 2);
}

TEST_F(InputDevicesTest, FunctionKeysSwitchTheKeyboardByHandForGood)
{
    g_fake.keyPressed[11] = true;   // F11: keyboard on
    Detect();
    EXPECT_EQ(KindIn(0), 2);
    EXPECT_FALSE(CInputDevices::autoKeyboard);
    g_fake.keyPressed[11] = true;   // F11 again: keyboard off
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);

    // Typed keys no longer bring the keyboard back...
    g_fake.keyPressed[29] = true;
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);
    g_fake.keyPressed[12] = true;   // F12 works like F11
    Detect();
    EXPECT_EQ(KindIn(0), 2);
    // ...and a second finger no longer drops it, while a touched controller still takes over.
    g_fake.touchState[1] = 2;
    Detect();
    EXPECT_EQ(KindIn(0), 2);
    g_fake.padKind[0] = 10;
    g_fake.padKey[0][1] = 2;
    Detect();
    EXPECT_EQ(KindIn(0), 1);
}

TEST_F(InputDevicesTest, DisconnectDestroysOnlyControllerHandlers)
{
    g_fake.padKind[0] = 9;
    g_fake.padKey[0][2] = 2;
    g_fake.padKind[1] = 10;
    g_fake.axis[1][5] = 0.9f;   // a trigger counts as activity
    Detect();
    ASSERT_EQ(KindIn(0), 1);
    ASSERT_EQ(KindIn(1), 1);

    // A typed key while slot 1 is current gives that slot the keyboard; controller 1 stays connected but untouched.
    CInputDevices::currentSlot = 1;
    g_fake.keyPressed[30] = true;
    Detect();
    CInputDevices::currentSlot = 0;
    ASSERT_EQ(KindIn(1), 2);

    g_fake.padKind[0] = -1;
    g_fake.padKind[1] = -1;
    Detect();
    EXPECT_EQ(CInputDevices::handler[0], nullptr);
    EXPECT_EQ(CInputDevices::deviceKind[0], -1);
    EXPECT_EQ(KindIn(1), 2);
}

TEST_F(InputDevicesTest, AControllerKindWithoutHandlerEmptiesItsSlot)
{
    g_fake.keyPressed[40] = true;
    Detect();
    ASSERT_EQ(KindIn(0), 2);
    for (int32_t kind : {1, 2, 3, 11}) {
        g_fake.padKind[0] = kind;
        g_fake.padKey[0][0] = 2;
        Detect();
        EXPECT_EQ(CInputDevices::handler[0], nullptr) << kind;
        EXPECT_EQ(CInputDevices::deviceKind[0], kind);
    }
}

TEST_F(InputDevicesTest, ControllerKindsMakeTheirHandlers)
{
    struct Case {
        int32_t kind;
        bool (*isExpected)(const CInputDevice*);
    } cases[] = {
        {0, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapXbox360*>(d) != nullptr; }},
        {4, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapMogaPocket*>(d) != nullptr; }},
        {5, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapXbox360*>(d) != nullptr; }},
        {7, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapMogaPro*>(d) != nullptr; }},
        {8, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapPS3*>(d) != nullptr; }},
        {9, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapMoga*>(d) != nullptr; }},
        {10, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapIOSSimple*>(d) != nullptr; }},
        {13, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapKind12*>(d) != nullptr; }},
        {14, [](const CInputDevice* d) { return dynamic_cast<const CGamepadMapKind14*>(d) != nullptr; }},
        {15, [](const CInputDevice* d) { return d == nullptr; }},
    };
    for (const Case& c : cases) {
        g_fake.padKind[2] = c.kind;
        g_fake.axis[2][0] = 1.0f;
        Detect();
        EXPECT_TRUE(c.isExpected(CInputDevices::handler[2])) << c.kind;
        // The same kind stays without further activity.
        const CInputDevice* kept = CInputDevices::handler[2];
        Detect();
        EXPECT_EQ(CInputDevices::handler[2], kept);
    }
}
