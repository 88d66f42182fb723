/*
 * These tests drive the gamepad handlers through a fake input platform: a test sets axis values,
 * button states and the clock, then queries a handler for the action bound to that input. Buttons
 * are answered straight from the platform's state, while several axis tests compare the live value
 * with the one stored by the last update, so the side of the update on which a query stands
 * decides the answer. The remaining tests cover the default bindings, the withheld actions, the
 * choice of icon cell, and the drawing and lifetime of the image set's texture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/input/GamepadActionMap.h"
#include "Code/input/InputDevices.h"
#include "Code/scene/SgTexture.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/input/FakeInputPlatform.h"
#include "tests/Code/input/RecordedIcon.h"

namespace {

// Input codes as the bindings store them. Codes from 64 up are axes, which the fake keeps at index
// code - 64, so 65 is axis[pad][1] and 69 is axis[pad][5]; small codes index padKey directly.
constexpr int32_t kA = 0;
constexpr int32_t kPause = 4;
constexpr int32_t kLeftStickY = 65;
constexpr int32_t kRightTrigger = 69;

// A handler class under test. The make function returns a new object that the caller owns, so the
// tests wrap it in a unique_ptr at once.
struct HandlerKind {
    const char* name;
    std::function<CGamepadActionMap*()> make;
};

// The order matters: the expected values in the bindings test and the handler indices in the icon
// test both refer to positions in this table. A new entry belongs at the end, with a matching
// value in each of those arrays.
const HandlerKind kHandlers[] = {
    {"Xbox360", [] { return new CGamepadMapXbox360(nullptr); }},
    {"PS3", [] { return new CGamepadMapPS3(nullptr); }},
    {"MogaPro", [] { return new CGamepadMapMogaPro(nullptr); }},
    {"Kind12", [] { return new CGamepadMapKind12(nullptr); }},
    {"Kind14", [] { return new CGamepadMapKind14(nullptr); }},
    {"Moga", [] { return new CGamepadMapMoga(nullptr); }},
    {"MogaPocket", [] { return new CGamepadMapMogaPocket(nullptr); }},
    {"IOSSimple", [] { return new CGamepadMapIOSSimple(nullptr); }},
};

// The fake platform is a member, so it is installed before SetUp runs and put back after TearDown,
// afresh for each test.
class GamepadActionMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slot and the input block are statics that outlive a test, and some tests here change
        // them, so both start from a known value.
        CInputDevices::currentSlot = 0;
        CCheatCodes::inputBlock = 0;
    }
    void TearDown() override { CCheatCodes::inputBlock = 0; }

    // The handler's update at the end of a frame, then the clock moves on.
    void EndFrame(CGamepadActionMap& map, double seconds = 1.0 / 30.0)
    {
        // The update comes before the clock moves, so it sees the inputs and the time of the frame
        // that is ending. A query made after this call sees the stored values of that frame but
        // the time of the next.
        map.Update(0);
        fake.now += seconds;
    }

    FakeInputPlatform fake;
};

} // namespace

TEST_F(GamepadActionMapTest, EachHandlerHasItsDefaultBindings)
{
    // One value per entry of kHandlers, in the same order. The loop below runs to the size of
    // kHandlers, so these arrays must be at least as long.
    const uint32_t counts[] = {100, 90, 90, 88, 99, 85, 66, 61};
    // A few ids whose input tells the columns apart: brake, grab, crouch, menu map.
    const int32_t brake[] = {2, 2, 2, 2, 68, 68, 6, 6};
    // -1 means that the handler binds no input to the action, as with grab and crouch in the last
    // two.
    const int32_t grab[] = {6, 7, 7, 7, 0, 7, -1, -1};
    const int32_t crouch[] = {12, 12, 12, 12, 12, 9, -1, -1};
    const int32_t menuMap[] = {5, 5, 5, 3, 3, 3, 5, 3};
    for (size_t i = 0; i < std::size(kHandlers); ++i) {
        std::unique_ptr<CGamepadActionMap> map(kHandlers[i].make());
        SCOPED_TRACE(kHandlers[i].name);
        EXPECT_EQ(map->bindings.count, counts[i]);
        EXPECT_EQ(map->GetInputForAction(MAPPING_BRAKE), brake[i]);
        EXPECT_EQ(map->GetInputForAction(MAPPING_GRAB), grab[i]);
        EXPECT_EQ(map->GetInputForAction(MAPPING_CROUCH), crouch[i]);
        EXPECT_EQ(map->GetInputForAction(MAPPING_MENU_MAP), menuMap[i]);
        // With two bindings for one action the first one wins here, while GetIconCell takes the
        // later one for the same action.
        EXPECT_EQ(map->GetInputForAction(MAPPING_SKIP_CUTSCENE), kPause);   // pause first, then A
        // These ids have no binding in any of the eight handlers. The -1 at the end checks that an
        // id outside the table is answered like an unbound one.
        for (int32_t unbound : {0, 21, 26, 27, 86, 87, 90, 91, 92, 93, 108, 109, -1}) {
            EXPECT_EQ(map->GetInputForAction(unbound), -1) << unbound;
            EXPECT_FALSE(map->IsActionBound(unbound)) << unbound;
        }
        EXPECT_EQ(map->GetDeviceKind(), 1);
        EXPECT_EQ(map->GetActionScale(MAPPING_JUMP), 1.0f);
    }
}

TEST_F(GamepadActionMapTest, AxesAnswerLiveAndTheirTestsAfterTheUpdate)
{
    CGamepadMapXbox360 map(nullptr);
    // A value that no input produces, so a query that fails to write its result shows up.
    float value = -5.0f;

    fake.axis[0][kRightTrigger - 64] = 0.8f;
    EXPECT_TRUE(map.IsActionDown(MAPPING_NEXT_WEAPON, &value));
    EXPECT_FLOAT_EQ(value, 0.8f);
    EXPECT_TRUE(map.IsActionOnAxis(MAPPING_NEXT_WEAPON));
    EXPECT_FALSE(map.IsActionAxisPositive(MAPPING_NEXT_WEAPON));   // nothing stored before the update
    EXPECT_FALSE(map.IsActionJustPressed(MAPPING_NEXT_WEAPON));
    EndFrame(map);
    EXPECT_TRUE(map.IsActionAxisPositive(MAPPING_NEXT_WEAPON));
    EXPECT_TRUE(map.IsActionJustPressed(MAPPING_NEXT_WEAPON));
    EndFrame(map);   // held: the edge lasts one update
    EXPECT_FALSE(map.IsActionJustPressed(MAPPING_NEXT_WEAPON));

    // Let go: the axis-released tests see the stored value above 0.5 and the live one below.
    fake.axis[0][kRightTrigger - 64] = 0.0f;
    // The two release tests answer on opposite sides of the update. Before it, the stored 0.8 and
    // the live 0.0 make the axis test true; after it, the stored value is 0.0 too, so that test
    // turns false and the just-released edge appears.
    EXPECT_TRUE(map.IsActionAxisPositiveReleased(MAPPING_NEXT_WEAPON));
    EXPECT_FALSE(map.IsActionJustReleased(MAPPING_NEXT_WEAPON));
    EndFrame(map);
    EXPECT_TRUE(map.IsActionJustReleased(MAPPING_NEXT_WEAPON));
    EXPECT_FALSE(map.IsActionAxisPositiveReleased(MAPPING_NEXT_WEAPON));

    // A stick within the dead zone is not down but still reports its value.
    fake.axis[0][kLeftStickY - 64] = 0.05f;
    EXPECT_FALSE(map.IsActionDown(MAPPING_PED_MOVE_Y, &value));
    EXPECT_FLOAT_EQ(value, 0.05f);

    // Up is negative: only the negative tests fire, and the edges belong to the positive direction alone.
    fake.axis[0][kLeftStickY - 64] = -0.9f;
    EndFrame(map);
    EXPECT_TRUE(map.IsActionAxisNegative(MAPPING_RHYTHM_UP));
    EXPECT_FALSE(map.IsActionAxisPositive(MAPPING_RHYTHM_UP));
    EXPECT_FALSE(map.IsActionJustPressed(MAPPING_RHYTHM_UP));
    fake.axis[0][kLeftStickY - 64] = 0.0f;
    // The mirror of the positive case: -0.9 is stored and the live value is back at 0.0.
    EXPECT_TRUE(map.IsActionAxisNegativeReleased(MAPPING_RHYTHM_UP));
    EndFrame(map);
    EXPECT_FALSE(map.IsActionJustReleased(MAPPING_RHYTHM_UP));

    // Buttons have no axis tests.
    EXPECT_FALSE(map.IsActionOnAxis(MAPPING_JUMP));
    EXPECT_FALSE(map.IsActionAxisPositive(MAPPING_JUMP));
}

TEST_F(GamepadActionMapTest, ButtonsAnswerTheirFrameStates)
{
    CGamepadMapXbox360 map(nullptr);
    float value = -5.0f;
    // The button states and what they mean to the queries: 2 is the frame of the press, 3 is held,
    // 0 is the frame of the release and 1 is up. No update is run in this test, since the edges
    // are already part of the state.
    struct Case {
        int32_t state;
        bool down, pressed, released;
        float value;
    } cases[] = {
        {2, true, true, false, 1.0f},
        {3, true, false, false, 1.0f},
        {0, false, false, true, 0.0f},
        {1, false, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        fake.padKey[0][kA] = c.state;
        EXPECT_EQ(map.IsActionDown(MAPPING_SPRINT, &value), c.down) << c.state;
        // The value is written even when the answer is false: 0.0 for a button that is up,
        // replacing the -5 or the 1.0 left by an earlier case.
        EXPECT_EQ(value, c.value) << c.state;
        EXPECT_EQ(map.IsActionJustPressed(MAPPING_SPRINT), c.pressed) << c.state;
        EXPECT_EQ(map.IsActionJustReleased(MAPPING_SPRINT), c.released) << c.state;
    }

    // "Skip cutscene" is on pause and A: either button counts.
    fake.padKey[0][kA] = 1;
    // A is put up first, so that pause alone has to make the action count; then the roles are
    // swapped.
    fake.padKey[0][kPause] = 2;
    EXPECT_TRUE(map.IsActionDown(MAPPING_SKIP_CUTSCENE, &value));
    fake.padKey[0][kPause] = 1;
    fake.padKey[0][kA] = 3;
    EXPECT_TRUE(map.IsActionDown(MAPPING_SKIP_CUTSCENE, &value));

    // Queries read the controller of the current slot.
    fake.padKey[1][kA] = 3;
    fake.padKey[0][kA] = 1;
    CInputDevices::currentSlot = 1;
    // The value pointer is optional, and null asks for the yes or no alone.
    EXPECT_TRUE(map.IsActionDown(MAPPING_SPRINT, nullptr));
    CInputDevices::currentSlot = 0;
    EXPECT_FALSE(map.IsActionDown(MAPPING_SPRINT, nullptr));
}

TEST_F(GamepadActionMapTest, SecondReleaseWithinAThirdOfASecondIsADoubleTap)
{
    // The gap is measured from release to release. The cases lie on both sides of a third of a
    // second, 0.25 below and 0.4 above, for a button and for an axis.
    struct Case {
        const char* what;
        bool axis;
        double gap;
        bool doubleTap;
    } cases[] = {
        {"button 0.25 s", false, 0.25, true},
        {"button 0.4 s", false, 0.4, false},
        {"axis 0.25 s", true, 0.25, true},
        {"axis 0.4 s", true, 0.4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new handler for each case, so that no release time or stored axis value carries over
        // from the one before.
        CGamepadMapXbox360 map(nullptr);
        const int32_t action = c.axis ? MAPPING_NEXT_WEAPON : MAPPING_SPRINT;
        // Quiet puts every input up but leaves the clock alone, so the timeline set by the test is
        // kept.
        auto press = [&] {
            fake.Quiet();
            if (c.axis)
                fake.axis[0][kRightTrigger - 64] = 0.9f;
            else
                fake.padKey[0][kA] = 2;
        };
        // The axis drops to 0.2 and not to zero: falling below 0.5 is enough for a release. For
        // the button, 0 is the state of the release frame.
        auto release = [&] {
            fake.Quiet();
            if (c.axis)
                fake.axis[0][kRightTrigger - 64] = 0.2f;
            else
                fake.padKey[0][kA] = 0;
        };
        const double start = fake.now;
        press();
        EndFrame(map, 0.05);
        release();
        EXPECT_FALSE(map.IsActionDoubleTapped(action));   // the first release
        // The update records this release at start + 0.05. The clock is not advanced because the
        // next line sets it outright.
        EndFrame(map, 0.0);
        // The second press comes 0.05 s before the second release. With a gap of 0.25 the releases
        // are at start + 0.05 and start + 0.30, and this press is at start + 0.25.
        fake.now = start + 0.05 + c.gap - 0.05;
        press();
        EXPECT_FALSE(map.IsActionDoubleTapped(action));
        EndFrame(map, 0.0);
        fake.now = start + 0.05 + c.gap;
        release();
        // Asked before the update, while the handler still holds the time of the first release to
        // compare with.
        EXPECT_EQ(map.IsActionDoubleTapped(action), c.doubleTap);
        EndFrame(map);
        fake.Quiet();
        EXPECT_FALSE(map.IsActionDoubleTapped(action));   // only in the frame of the release
    }
}

TEST_F(GamepadActionMapTest, AvailabilityWithholdsListedActionsAndTheInputBlock)
{
    CGamepadMapXbox360 map(nullptr);
    EXPECT_TRUE(map.IsActionAvailable(MAPPING_JUMP));
    EXPECT_TRUE(map.IsActionAvailable(MAPPING_PED_MOVE_X));
    for (int32_t withheld : {12, 13, 14, 15, 17, 22, 34, 35, 40, 45, 50, 56, 59, 62, 65, 71, 79, 83, 84}) {
        // Shows that the action has a binding, so the refusal on the next line comes from the
        // withheld list and not from a missing input.
        EXPECT_TRUE(map.IsActionBound(withheld)) << withheld;
        EXPECT_FALSE(map.IsActionAvailable(withheld)) << withheld;
    }
    EXPECT_FALSE(map.IsActionAvailable(MAPPING_VEHICLE_LOOK_BACK));   // unbound
    // A nonzero block withholds even an action that was available at the start of this test.
    CCheatCodes::inputBlock = 1;
    EXPECT_FALSE(map.IsActionAvailable(MAPPING_JUMP));
}

TEST_F(GamepadActionMapTest, IconCellsFollowEachImageSetLayout)
{
    // An expected cell, counted from zero, in an image set of grid x grid cells. An unbound action
    // and an input without a cell both fall back to row 0, column 0.
    struct Case {
        const char* what;
        size_t handler;   // index into kHandlers
        // A null widget leaves the choice to the action's binding. In the 8 x 8 sets a steer or
        // move name takes precedence, and it is also recognised inside a longer name, as the first
        // such case shows.
        const char* widget;
        int32_t action;
        int32_t row, column, grid;
    } cases[] = {
        {"pause then A: the later binding's cell", 0, nullptr, MAPPING_SKIP_CUTSCENE, 1, 0, 8},
        {"button B", 0, nullptr, MAPPING_ATTACK, 1, 1, 8},
        {"right trigger", 0, nullptr, MAPPING_NEXT_WEAPON, 2, 1, 8},
        {"button 13", 3, nullptr, MAPPING_CAMERA_CLOSER, 6, 0, 8},
        {"unbound: the first cell", 3, nullptr, MAPPING_ARCADE_RESET, 0, 0, 8},
        {"button Y", 3, nullptr, MAPPING_MENU_MAP, 1, 3, 8},
        {"set without 4: pause has no cell", 4, nullptr, MAPPING_RADAR, 0, 0, 8},
        {"steer-left widget overrides", 0, "hud_widget_vehicle_steer_left_2", MAPPING_JUMP, 5, 2, 8},
        {"move-up widget", 1, "widget_ped_move_up", MAPPING_PED_MOVE_Y, 5, 4, 8},
        {"move-down widget", 4, "widget_ped_move_down", MAPPING_PED_MOVE_Y, 5, 1, 8},
        {"steer-right widget", 3, "widget_vehicle_steer_right", MAPPING_JUMP, 5, 3, 8},
        {"a 4 x 4 set ignores the widget", 5, "widget_vehicle_steer_left", MAPPING_JUMP, 1, 2, 4},
        {"set M direction pad", 5, nullptr, MAPPING_CROUCH, 3, 0, 4},
        {"set M trigger", 5, nullptr, MAPPING_BRAKE, 2, 0, 4},
        {"set P shoulder", 6, nullptr, MAPPING_BRAKE, 2, 0, 4},
        {"set P right stick", 6, nullptr, MAPPING_LOOK_X, 0, 3, 4},
        {"set S left stick y", 7, nullptr, MAPPING_PED_MOVE_Y, 0, 3, 4},
        {"set S left stick x", 7, nullptr, MAPPING_PED_MOVE_X, 0, 2, 4},
        {"set S shoulder", 7, nullptr, MAPPING_ACCELERATE, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CGamepadActionMap> map(kHandlers[c.handler].make());
        const CIconCellRect r = map->GetIconCell(c.widget, c.action, 1);
        // The rectangle is in fractions of the texture. Row 1, column 3 of an 8 x 8 set gives left
        // 0.375, right 0.5, top 0.125 and bottom 0.25.
        const float n = static_cast<float>(c.grid);
        EXPECT_FLOAT_EQ(r.left, c.column / n);
        EXPECT_FLOAT_EQ(r.right, (c.column + 1) / n);
        EXPECT_FLOAT_EQ(r.top, c.row / n);
        EXPECT_FLOAT_EQ(r.bottom, (c.row + 1) / n);
    }
}

TEST_F(GamepadActionMapTest, AMissingImageSetDrawsNothingButStillAnswersTheCell)
{
    CGamepadMapXbox360 map("ButtonsXbox360");   // no texture database and no scene library here
    EXPECT_EQ(map.imageSet.texture, nullptr);
    {
        // The recording is confined to this block, so it holds just the draws of the one call.
        testkit::Im2DRecording recording;
        map.DrawActionIcon(nullptr, MAPPING_ATTACK, 255, 0, 10.0f, 20.0f, 32.0f);
        EXPECT_TRUE(recording.Draws().empty());
    }

    float topLeft[2] = {-1.0f, -1.0f};
    float bottomRight[2] = {-1.0f, -1.0f};
    // The returned pointer is the handler's own member and is not null even without a texture, so
    // a caller can't take it as a sign that there is something to draw.
    EXPECT_EQ(map.GetActionIcon(nullptr, MAPPING_ATTACK, topLeft, bottomRight), &map.imageSet);
    EXPECT_FLOAT_EQ(topLeft[0], 1.0f / 8);
    EXPECT_FLOAT_EQ(topLeft[1], 1.0f / 8);
    EXPECT_FLOAT_EQ(bottomRight[0], 2.0f / 8);
    EXPECT_FLOAT_EQ(bottomRight[1], 2.0f / 8);
    // Both corner pointers may be null when only the image set is wanted.
    EXPECT_EQ(map.GetActionIcon(nullptr, MAPPING_ATTACK, nullptr, nullptr), &map.imageSet);
}

TEST_F(GamepadActionMapTest, TheImageSetIsTakenByNameAndDrawnUpright)
{
    // The scene is declared before the device, so the device is destroyed first.
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    testkit::SceneDevice device;
    SgTexture* buttons = SgTextureCreate(nullptr);
    // The name and the place in the current dictionary must be set before the handler is
    // constructed, because its constructor looks the texture up by name.
    SgTextureSetName(buttons, "ButtonsMoga");
    SgTexDictionaryAddTexture(SgTexDictionaryGetCurrent(), buttons);
    {
        // The inner block ends the handler's life while the scene still exists, so the reference
        // count can be checked afterwards.
        CGamepadMapMoga map("ButtonsMoga");
        ASSERT_EQ(map.imageSet.texture, buttons);
        // One reference from the creation and one taken by the handler.
        EXPECT_EQ(buttons->refCount, 2);

        testkit::Im2DRecording recording;
        // This set is 4 x 4, so the widget name is ignored and the icon is that of the jump
        // button. The 77 comes back as the alpha, and position 10, 20 with size 32 gives the right
        // and bottom edges 42 and 52.
        map.DrawActionIcon("widget_vehicle_steer_left", MAPPING_JUMP, 77, 0, 10.0f, 20.0f, 32.0f);
        const auto draws = recording.Draws();
        ASSERT_EQ(draws.size(), 1u);
        const DrawnIcon q = IconOf(*draws[0]);
        EXPECT_EQ(q.left, 10.0f);
        EXPECT_EQ(q.top, 20.0f);
        EXPECT_EQ(q.right, 42.0f);
        EXPECT_EQ(q.bottom, 52.0f);
        EXPECT_EQ(q.r, 192);
        EXPECT_EQ(q.a, 77);
        // Button X is cell (1, 2) of the 4 x 4 set; its top-left texture corner goes to the top-left screen corner.
        const float expected[8] = {0.5f, 0.25f, 0.75f, 0.25f, 0.5f, 0.5f, 0.75f, 0.5f};
        // The pairs are u, v for the top left, top right, bottom left and bottom right corners.
        // Column 2 of 4 spans u 0.5 to 0.75, and row 1 spans v 0.25 to 0.5.
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(q.uv[i], expected[i]) << i;
    }
    EXPECT_EQ(buttons->refCount, 1);   // the handler gave its reference back
}

TEST_F(GamepadActionMapTest, AHandlerOutlivingTheSceneLibraryLeavesItsTextureAlone)
{
    // The game terminates the handlers after the scene library has stopped and freed every texture.
    auto scene = std::make_unique<testkit::SceneEngineScope>();
    // The scene, device and handler are held by pointer so that they can be ended in a chosen
    // order instead of the reverse of their declaration.
    ASSERT_TRUE(scene->Ok());
    auto device = std::make_unique<testkit::SceneDevice>();
    SgTexture* buttons = SgTextureCreate(nullptr);
    SgTextureSetName(buttons, "ButtonsXbox360");
    SgTexDictionaryAddTexture(SgTexDictionaryGetCurrent(), buttons);
    auto map = std::make_unique<CGamepadMapXbox360>("ButtonsXbox360");
    ASSERT_EQ(map->imageSet.texture, buttons);
    device.reset();
    scene.reset();
    // The handler still holds the address of a texture that is gone, so its destructor must not
    // release it. There is no expectation to check: the test passes if this runs without touching
    // freed memory in a way that stops the program.
    map.reset();
}
