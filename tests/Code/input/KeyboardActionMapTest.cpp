/*
 * Tests the keyboard action map against a fake platform whose keys, touches, wheel and clock are
 * set by hand. A test sets the input of one frame, asks the map about actions, and ends the frame
 * with an update that also clears the input. Constructing a map fills in the defaults and then
 * reads KeyboardMappings.cfg from the user folder, so the fixture redirects that folder to a
 * temporary one before a map is made. Tests that need the plain defaults while such a file exists
 * call FillDefaults again. The later tests cover the drawn key hints and the saving and loading of
 * the mapping file, including input that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "testkit/KeyboardMappingsWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "tests/Code/input/FakeInputPlatform.h"
#include "tests/Code/input/RecordedIcon.h"

namespace {

// Key codes as the platform reports them; the same number looks up the name, so KeyName(68) gives
// KEY_SPC.
constexpr int32_t kKeyQ = 28;
constexpr int32_t kKeyW = 29;
constexpr int32_t kKeyA = 42;
constexpr int32_t kKeyS = 43;
constexpr int32_t kKeyD = 44;
constexpr int32_t kKeySpace = 68;
constexpr int32_t kKeyPause = 72;
// Stands in the key field of bindings that listen to the pointer. The binding's pointer input then
// selects what fires it, with 0 for the left button, and -1 makes a binding that never fires.
constexpr int32_t kPointer = CKeyboardActionMap::kPointerKey;

using Binding = std::tuple<int32_t, int32_t, int32_t, int32_t>;   // key, action, negate, pointer input

// Copies the bindings in table order and leaves out lastReleaseTime, so two maps compare equal
// when they bind the same things in the same order, whatever was pressed before.
std::vector<Binding> BindingsOf(const CKeyboardActionMap& map)
{
    std::vector<Binding> out;
    for (const CKeyBinding& b : map.bindings)
        out.emplace_back(b.key, b.action, b.negate, b.pointerInput);
    return out;
}

// The constructor may have loaded a mapping file that the running test wrote. FillDefaults
// replaces the bindings rather than adding to them, so the result does not depend on that file.
std::vector<Binding> Defaults()
{
    CKeyboardDefaultMap map(nullptr);
    map.FillDefaults();
    return BindingsOf(map);
}

class KeyboardActionMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because each map constructed later reads its mapping file from the user
        // folder.
        folders.Install();
        CInputDevices::Shutdown();
        CInputDevices::currentSlot = 0;
        // A nonzero block makes actions unavailable. It is static, like the handler registry, so a
        // value left by one test would reach the next.
        CCheatCodes::inputBlock = 0;
    }
    void TearDown() override
    {
        CInputDevices::Shutdown();
        CCheatCodes::inputBlock = 0;
    }

    // Update has to run before Quiet: it must still see the keys as this frame left them, or a
    // release would be cleared before the map could take note of it. Passing 0 seconds lets a test
    // set the clock itself.
    void EndFrame(CKeyboardActionMap& map, double seconds = 1.0 / 30.0)
    {
        map.Update(0);
        fake.now += seconds;
        fake.Quiet();
    }
    std::string UserFile(const char* name) const { return folders.UserFolder() + "/" + name; }
    // Reads the file as raw bytes, so comparisons also cover the line ends.
    std::string SavedText() const
    {
        const std::vector<uint8_t> bytes = testkit::ReadFile(UserFile("KeyboardMappings.cfg"));
        return std::string(bytes.begin(), bytes.end());
    }

    testkit::TempFolders folders;
    // Lives as long as the fixture object, so it is still there when TearDown shuts the handlers
    // down.
    FakeInputPlatform fake;
};

} // namespace

TEST_F(KeyboardActionMapTest, DefaultKeysDriveTheMovementAxes)
{
    CKeyboardDefaultMap map(nullptr);
    ASSERT_EQ(map.bindings.count, 96u);
    EXPECT_EQ(map.GetDeviceKind(), 2);
    struct Case {
        const char* what;
        std::vector<int32_t> held;
        int32_t action;
        bool down;
        float value;
    } cases[] = {
        {"A and D: the first binding down wins", {kKeyA, kKeyD}, MAPPING_PED_MOVE_X, true, -1.0f},
        {"D alone", {kKeyD}, MAPPING_PED_MOVE_X, true, 1.0f},
        {"W is forward, negative", {kKeyW}, MAPPING_PED_MOVE_Y, true, -1.0f},
        {"S is back", {kKeyS}, MAPPING_PED_MOVE_Y, true, 1.0f},
        {"nothing held", {}, MAPPING_PED_MOVE_Y, false, 0.0f},
        {"A steers left", {kKeyA}, MAPPING_VEHICLE_STEER_X, true, -1.0f},
        {"W accelerates", {kKeyW}, MAPPING_ACCELERATE, true, 1.0f},
    };
    for (const Case& c : cases) {
        // Lets go of the keys of the previous case; otherwise W would still be held in the case
        // for S.
        fake.Quiet();
        for (int32_t key : c.held)
            fake.key[key] = 3;
        // The 9 shows whether the value was written: a bound action that is not down writes 0,
        // while an action without a binding leaves the 9 in place.
        float value = 9.0f;
        EXPECT_EQ(map.IsActionDown(c.action, &value), c.down) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
    fake.Quiet();
    float untouched = 9.0f;
    EXPECT_FALSE(map.IsActionDown(MAPPING_LOOK_X, &untouched));   // no binding: value unwritten
    EXPECT_EQ(untouched, 9.0f);
}

TEST_F(KeyboardActionMapTest, APressIsReportedWhenTheKeyIsLetGo)
{
    CKeyboardDefaultMap map(nullptr);
    // States 2 and 3 mean down, 0 is the frame of the release and 1 is at rest. Just pressed and
    // just released therefore give the same answer, true for state 0 alone, and a caller waiting
    // for a press gets it when the key comes up.
    for (int32_t state : {2, 3, 0, 1}) {
        fake.key[kKeySpace] = state;
        const bool released = state == 0;
        EXPECT_EQ(map.IsActionJustReleased(MAPPING_JUMP), released) << state;
        EXPECT_EQ(map.IsActionJustPressed(MAPPING_JUMP), released) << state;
        EXPECT_EQ(map.IsActionDown(MAPPING_JUMP, nullptr), state >= 2) << state;
    }
    // The left pointer button through touch slot 0.
    fake.touch[0][0] = 3;
    EXPECT_TRUE(map.IsActionDown(MAPPING_ATTACK, nullptr));
    fake.touch[0][0] = 0;
    EXPECT_TRUE(map.IsActionJustReleased(MAPPING_ATTACK));
    fake.touch[0][1] = 2;   // right button: next weapon and handbrake
    EXPECT_TRUE(map.IsActionDown(MAPPING_HANDBRAKE, nullptr));
}

TEST_F(KeyboardActionMapTest, SecondReleaseWithinAThirdOfASecondIsADoubleTap)
{
    // The two gaps lie on either side of the 0.33 s limit. With 0.2 the key goes down at 0.15 s
    // and its second release at 0.2 s counts; with 0.4 it goes down at 0.35 s and the release at
    // 0.4 s comes too late.
    for (double gap : {0.2, 0.4}) {
        // A new map for each gap, so no release time carries over from the previous round.
        CKeyboardDefaultMap map(nullptr);
        const double start = fake.now;
        fake.key[kKeySpace] = 0;
        EXPECT_FALSE(map.IsActionDoubleTapped(MAPPING_JUMP)) << gap;
        // Hands the first release to the map at exactly the start time; the clock is then set from
        // start, so the gap between releases is exact.
        EndFrame(map, 0.0);
        fake.now = start + gap - 0.05;
        fake.key[kKeySpace] = 2;
        EXPECT_FALSE(map.IsActionDoubleTapped(MAPPING_JUMP)) << gap;
        EndFrame(map, 0.0);
        fake.now = start + gap;
        fake.key[kKeySpace] = 0;
        EXPECT_EQ(map.IsActionDoubleTapped(MAPPING_JUMP), gap < 0.33) << gap;
        EndFrame(map);
        // The answer holds only in the frame of the release: one frame later the key is at rest
        // and the double tap is gone.
        EXPECT_FALSE(map.IsActionDoubleTapped(MAPPING_JUMP)) << gap;
    }
}

TEST_F(KeyboardActionMapTest, AWheelNotchLastsOneFrameAndNeverDoubleTaps)
{
    CKeyboardDefaultMap map(nullptr);
    // Actions on the wheel are scaled by 0.25; actions on a key, or without a binding, keep 1.
    EXPECT_EQ(map.GetActionScale(MAPPING_CAMERA_CLOSER), 0.25f);
    EXPECT_EQ(map.GetActionScale(MAPPING_CAMERA_FARTHER), 0.25f);
    EXPECT_EQ(map.GetActionScale(MAPPING_JUMP), 1.0f);
    EXPECT_EQ(map.GetActionScale(MAPPING_LOOK_X), 1.0f);

    // At 0.1 s apart, two key releases would count as a double tap, so the false answer in the
    // second round comes from the wheel being exempt.
    for (int32_t notch = 0; notch < 2; ++notch) {   // two notches 0.1 s apart
        fake.scroll = 1.0f;
        float value = 0.0f;
        EXPECT_TRUE(map.IsActionDown(MAPPING_CAMERA_CLOSER, &value));
        EXPECT_EQ(value, 1.0f);
        // A notch has no separate down and up frames, so down, just pressed and just released are
        // all true in the same frame.
        EXPECT_TRUE(map.IsActionJustReleased(MAPPING_CAMERA_CLOSER));
        EXPECT_TRUE(map.IsActionJustPressed(MAPPING_CAMERA_CLOSER));
        EXPECT_FALSE(map.IsActionDown(MAPPING_CAMERA_FARTHER, nullptr));
        EXPECT_FALSE(map.IsActionDoubleTapped(MAPPING_CAMERA_CLOSER));
        EndFrame(map, 0.1);
        EXPECT_FALSE(map.IsActionDown(MAPPING_CAMERA_CLOSER, nullptr));
        EXPECT_FALSE(map.IsActionJustReleased(MAPPING_CAMERA_CLOSER));
    }
    // The sign alone picks the direction; the size of the scroll does not matter for being down.
    fake.scroll = -2.0f;
    EXPECT_TRUE(map.IsActionDown(MAPPING_WEAPON_ZOOM_OUT, nullptr));
}

// Being bound is not enough to be available: an action on the withheld list, one without a
// binding, or any action tried here under a nonzero inputBlock is refused.
TEST_F(KeyboardActionMapTest, AvailabilityWithholdsListedActionsAndTheInputBlock)
{
    CKeyboardDefaultMap map(nullptr);
    EXPECT_TRUE(map.IsActionAvailable(MAPPING_JUMP));
    EXPECT_TRUE(map.IsActionAvailable(MAPPING_CRANE_DOWN));
    for (int32_t withheld : {22, 40, 45, 50, 56, 60, 65, 71, 79, 83, 84})
        EXPECT_FALSE(map.IsActionAvailable(withheld)) << withheld;
    EXPECT_FALSE(map.IsActionAvailable(MAPPING_LOOK_X));   // unbound
    CCheatCodes::inputBlock = 1;
    // The same action was available above, so the block alone makes the difference.
    EXPECT_FALSE(map.IsActionAvailable(MAPPING_JUMP));
}

TEST_F(KeyboardActionMapTest, KeyNamesCoverCodesZeroTo97)
{
    CKeyboardDefaultMap map(nullptr);
    EXPECT_EQ(CKeyboardActionMap::keyNames.count, 98u);
    EXPECT_STREQ(CKeyboardActionMap::KeyName(0), "KEY_ESC");
    EXPECT_STREQ(CKeyboardActionMap::KeyName(kKeySpace), "KEY_SPC");
    EXPECT_STREQ(CKeyboardActionMap::KeyName(kKeyPause), "KEY_PAU");
    EXPECT_STREQ(CKeyboardActionMap::KeyName(97), "KEY_NPR");
    // 98 is the first code past the table, 100 is the pointer's code and -1 is below the range;
    // lookups outside the table must give the fallback name rather than read beyond it.
    for (int32_t code : {98, 99, 100, -1})
        EXPECT_STREQ(CKeyboardActionMap::KeyName(code), "KEY_UNK") << code;
    // The name table is static and shared by the maps, and it is filled on construction.
    CKeyboardDefaultMap again(nullptr);   // rebuilt, not grown
    EXPECT_EQ(CKeyboardActionMap::keyNames.count, 98u);
}

TEST_F(KeyboardActionMapTest, KeyHintsDrawTheCapAndWriteTheKeyOnIt)
{
    // The scene must be running before the texture is made, and the texture must be in the current
    // dictionary under its name before the map is constructed, because the constructor looks it up
    // by that name.
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    testkit::SceneDevice device;
    SgTexture* caps = SgTextureCreate(nullptr);
    SgTextureSetName(caps, "ButtonsKeyboard");
    SgTexDictionaryAddTexture(SgTexDictionaryGetCurrent(), caps);

    CKeyboardDefaultMap map("ButtonsKeyboard");
    ASSERT_EQ(map.imageSet.texture, caps);
    // The cap image is a grid of cells one third wide and high. EXPECT_FLOAT_EQ allows only a few
    // rounding steps, so the expected values need this same rounded constant instead of 1.0f / 3.
    const float k = 0.33333f;

    // The left pointer button has its own cell and no text.
    testkit::Im2DRecording recording;
    // Size 40 gives a cap of 0.8 * 40 = 32, which leaves a margin of 4 on each side: x runs from
    // 104 to 136 and y from 54 to 86.
    map.DrawActionIcon(nullptr, MAPPING_ATTACK, 200, 0, 100.0f, 50.0f, 40.0f);
    ASSERT_EQ(recording.Draws().size(), 1u);
    const DrawnIcon q = IconOf(*recording.Draws().back());
    EXPECT_FLOAT_EQ(q.left, 104.0f);   // a cap of 0.8 of the size, centred
    EXPECT_FLOAT_EQ(q.top, 54.0f);
    EXPECT_FLOAT_EQ(q.right, 136.0f);
    EXPECT_FLOAT_EQ(q.bottom, 86.0f);
    EXPECT_EQ(q.a, 200);
    EXPECT_FLOAT_EQ(q.uv[0], 1 * k);   // cell (0, 1)
    EXPECT_FLOAT_EQ(q.uv[1], 0.0f);
    EXPECT_FLOAT_EQ(q.uv[6], 2 * k);
    EXPECT_FLOAT_EQ(q.uv[7], 1 * k);
    EXPECT_EQ(map.iconRequestCount, 0);

    // A key gets the blank cap and a request to write its name.
    map.DrawActionIcon(nullptr, MAPPING_JUMP, 200, 0, 100.0f, 50.0f, 40.0f);
    // The blank cap is the cell in the first column, so u runs from 0 to one third.
    EXPECT_FLOAT_EQ(IconOf(*recording.Draws().back()).uv[0], 0.0f);
    EXPECT_FLOAT_EQ(IconOf(*recording.Draws().back()).uv[6], k);
    ASSERT_EQ(map.iconRequestCount, 1);
    // The counter belongs to the text renderer and may not start at zero, so the checks below
    // count from here.
    const int32_t strings = CTextRenderer::queuedStrings;
    // Writes the requested names over the caps and empties the list, so a request is served once.
    map.DrawDeferred();
    EXPECT_EQ(map.iconRequestCount, 0);
    ASSERT_EQ(CTextRenderer::queuedStrings, strings + 1);
    // The text scales with the cap, not with the requested size: 0.045 * 32 = 1.44.
    EXPECT_FLOAT_EQ(CTextRenderer::lastScale, 0.045f * 32.0f);
    EXPECT_FLOAT_EQ(CTextRenderer::lastX, 104.0f + 16.0f);   // the cap's centre
    EXPECT_FLOAT_EQ(CTextRenderer::lastY, 54.0f + 16.0f - CTextRenderer::GetLineHeight() / 2.0f);

    // The wheel shows its cell; a binding on the pointer without text is drawn but never written on.
    map.DrawActionIcon(nullptr, MAPPING_CAMERA_CLOSER, 255, 0, 0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(IconOf(*recording.Draws().back()).uv[0], 1 * k);
    EXPECT_FLOAT_EQ(IconOf(*recording.Draws().back()).uv[1], 1 * k);
    map.Rebind(MAPPING_JUMP, kPointer, 0, 7);   // a pointer input without a cell: blank cap, no text
    map.DrawActionIcon(nullptr, MAPPING_JUMP, 255, 0, 0.0f, 0.0f, 10.0f);
    // The request is still queued for this binding; it is DrawDeferred that finds no text for it
    // and writes nothing.
    ASSERT_EQ(map.iconRequestCount, 1);
    map.DrawDeferred();
    EXPECT_EQ(CTextRenderer::queuedStrings, strings + 1);

    // At most 100 hints a frame are written.
    map.FillDefaults();
    // One more than the list holds: the request beyond 100 is dropped. The total below is 101
    // because one string was already written earlier in this test.
    for (int32_t i = 0; i < 101; ++i)
        map.DrawActionIcon(nullptr, MAPPING_JUMP, 255, 0, 0.0f, 0.0f, 10.0f);
    EXPECT_EQ(map.iconRequestCount, 100);
    map.DrawDeferred();
    EXPECT_EQ(CTextRenderer::queuedStrings, strings + 101);
    map.DrawActionIcon(nullptr, MAPPING_JUMP, 255, 0, 0.0f, 0.0f, 10.0f);
    // Drops the pending requests without writing them.
    map.ClearDeferred();
    EXPECT_EQ(map.iconRequestCount, 0);

    float topLeft[2], bottomRight[2];
    // The result points into the map itself, so it must not outlive the map. The corners are those
    // of cell (0, 1): u from one to two thirds, v from 0 to one third.
    EXPECT_EQ(map.GetActionIcon(nullptr, MAPPING_ATTACK, topLeft, bottomRight), &map.imageSet);
    EXPECT_FLOAT_EQ(topLeft[0], k);
    EXPECT_FLOAT_EQ(bottomRight[1], k);
}

TEST_F(KeyboardActionMapTest, WithoutTheCapImageNothingIsDrawnOrQueued)
{
    CKeyboardDefaultMap map("ButtonsKeyboard");   // no scene library: the image set stays empty
    testkit::Im2DRecording recording;
    map.DrawActionIcon(nullptr, MAPPING_JUMP, 255, 0, 0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(recording.Draws().empty());
    // Without a cap there must be no request either, or the key's name would appear on its own.
    EXPECT_EQ(map.iconRequestCount, 0);
}

TEST_F(KeyboardActionMapTest, SavingWritesTheHeaderAndOneLinePerBinding)
{
    CKeyboardDefaultMap map(nullptr);
    ASSERT_TRUE(map.SaveMappings());
    const std::string text = SavedText();
    EXPECT_EQ(text, testkit::KeyboardMappingsText(testkit::DefaultKeyboardMappings()));
    // A search limited to position 0 can only match at the very start, so the result 0 means that
    // the file begins with exactly these lines.
    EXPECT_EQ(text.rfind("; Key, Mapping, Negate (used internally)\n;-----------------------------------\n"
                         "KEY_LSH MAPPING_SPRINT NO\nKEY_W MAPPING_ACCELERATE NO\nKEY_LMB MAPPING_ATTACK NO\n",
                         0),
              0u);
    // The text goes to a temporary file first, which then takes the place of the real one; after a
    // successful save it is gone.
    EXPECT_FALSE(testkit::FileExists(UserFile("KeyboardMappings.cfg.tmp")));

    // Rebinding moves every binding of the action and negate flag, and adds none.
    map.Rebind(MAPPING_ACCELERATE, kKeyPause, 0, -1);
    // The negate flag picks which half of the axis moves: forward (YES) goes to Q, while S keeps
    // the other half, as checked below. Q may serve replay as well, since a key can drive several
    // actions.
    map.Rebind(MAPPING_PED_MOVE_Y, kKeyQ, 1, -1);
    map.Rebind(MAPPING_REPLAY, kKeyQ, 0, -1);
    EXPECT_EQ(map.bindings.count, 96u);
    ASSERT_TRUE(map.SaveMappings());
    const std::string rebound = SavedText();
    EXPECT_NE(rebound.find("\nKEY_PAU MAPPING_ACCELERATE NO\n"), std::string::npos);
    // The following line is included to show that a rebound binding keeps its place in the table.
    // Order matters because the first binding that is down decides an axis.
    EXPECT_NE(rebound.find("\nKEY_Q MAPPING_PED_MOVE_Y YES\nKEY_E MAPPING_MAGNET NO\n"), std::string::npos);
    EXPECT_NE(rebound.find("\nKEY_S MAPPING_PED_MOVE_Y NO\n"), std::string::npos);

    // Codes without a name are written as unknown keys.
    map.Rebind(MAPPING_JUMP, 98, 0, -1);
    map.Rebind(MAPPING_ATTACK, kPointer, 0, 9);
    ASSERT_TRUE(map.SaveMappings());
    EXPECT_NE(SavedText().find("\nKEY_UNK MAPPING_JUMP NO\n"), std::string::npos);
    EXPECT_NE(SavedText().find("\nKEY_UNK MAPPING_ATTACK NO\n"), std::string::npos);
}

TEST_F(KeyboardActionMapTest, SaveThenLoadGivesBackTheBindings)
{
    CKeyboardDefaultMap map(nullptr);
    map.Rebind(MAPPING_ACCELERATE, kKeyPause, 0, -1);
    map.Rebind(MAPPING_JUMP, kPointer, 0, 2);
    map.Rebind(MAPPING_HORN, 98, 0, -1);
    map.Rebind(MAPPING_CROUCH, 99, 0, -1);
    ASSERT_TRUE(map.SaveMappings());

    CKeyboardDefaultMap loaded(nullptr);   // the constructor reads the file after the defaults
    // Only bindings whose key has no name change on the way through the file: codes 98 and 99 are
    // both written as KEY_UNK, so the original code cannot be recovered.
    std::vector<Binding> expected = BindingsOf(map);
    for (Binding& b : expected) {
        if (std::get<0>(b) == 98 || std::get<0>(b) == 99) {   // no name: back as a key that never fires
            std::get<0>(b) = kPointer;
            std::get<3>(b) = -1;
        }
    }
    EXPECT_EQ(BindingsOf(loaded), expected);
    fake.key[kKeyPause] = 3;
    EXPECT_TRUE(loaded.IsActionDown(MAPPING_ACCELERATE, nullptr));
    fake.key[kKeyPause] = 1;
    // Pointer input 2 is the third button of touch slot 0.
    fake.touch[0][2] = 2;
    EXPECT_TRUE(loaded.IsActionDown(MAPPING_JUMP, nullptr));

    // Back to the defaults through the registry, as the controls screen does.
    CInputDevices::handler[0] = new CKeyboardDefaultMap(nullptr);
    CKeyboardActionMap::ResetKeyboardToDefaults();
    EXPECT_EQ(BindingsOf(*static_cast<CKeyboardActionMap*>(CInputDevices::handler[0])), Defaults());
}

TEST_F(KeyboardActionMapTest, MappingFileLinesAreCheckedFieldByField)
{
    // Longer than the buffer a field is read into.
    const std::string longToken(300, 'K');
    // Fields a line lacks are taken from the line before: after a line ending in YES, "KEY_D
    // MAPPING_JUMP" is negated too, and a lone "KEY_S" then takes both the jump and the YES. The
    // binary case passes its length, 14, because the text would otherwise end at its zero byte.
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::vector<Binding> expected;   // empty: the defaults stay
    } cases[] = {
        {"header and defaults", testkit::KeyboardMappingsText(testkit::DefaultKeyboardMappings()), true, Defaults()},
        {"commas and mixed case", "KEY_Q,MAPPING_JUMP,yes\nkey_lmb Mapping_Attack no\n", true,
         {{kKeyQ, MAPPING_JUMP, 1, -1}, {kPointer, MAPPING_ATTACK, 0, 0}}},
        {"a semicolon anywhere skips the line",
         "KEY_Q MAPPING_JUMP NO ; note\n  ;KEY_W MAPPING_JUMP NO\nKEY_W MAPPING_BRAKE NO\n", true,
         {{kKeyW, MAPPING_BRAKE, 0, -1}}},
        {"unknown and MAPPING_UNKNOWN mappings are skipped",
         "KEY_Q MAPPING_UNKNOWN NO\nKEY_Q MAPPING_FLY NO\nKEY_E MAPPING_JUMP NO\n", true,
         {{30, MAPPING_JUMP, 0, -1}}},
        {"a missing field keeps the previous line's", "KEY_A MAPPING_PED_MOVE_X YES\nKEY_D MAPPING_JUMP\nKEY_S\n",
         true,
         {{kKeyA, MAPPING_PED_MOVE_X, 1, -1}, {kKeyD, MAPPING_JUMP, 1, -1}, {kKeyS, MAPPING_JUMP, 1, -1}}},
        {"an unknown key never fires", "KEY_XYZ MAPPING_JUMP NO\n", true, {{kPointer, MAPPING_JUMP, 0, -1}}},
        {"a field too long for its buffer skips the line",
         "KEY_Q " + longToken + " NO\n" + longToken + " MAPPING_JUMP NO\nKEY_E MAPPING_JUMP\n", true,
         {{30, MAPPING_JUMP, 0, -1}}},
        {"line ends of either kind and control characters", "KEY_Q\tMAPPING_JUMP\tNO\r\nKEY_E MAPPING_JUMP YES\r\n",
         true, {{kKeyQ, MAPPING_JUMP, 0, -1}, {30, MAPPING_JUMP, 1, -1}}},
        {"a file without a valid line keeps the defaults",
         "; only a comment\n\n   \nKEY_Q MAPPING_UNKNOWN NO\n" + longToken + "\n", false, {}},
        {"an empty file keeps the defaults", "", false, {}},
        {"binary noise keeps the defaults", std::string("\x01\xff\x00\x7f MAPPING_\x80", 14), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folders.WriteUser("KeyboardMappings.cfg", c.text);
        CKeyboardDefaultMap map(nullptr);
        // The constructor has already read the file, so the defaults are put back first. The load
        // below then starts from a known table, and a refused file must leave that table whole.
        map.FillDefaults();
        EXPECT_EQ(map.LoadMappings(true), c.loads);
        EXPECT_EQ(BindingsOf(map), c.expected.empty() ? Defaults() : c.expected);
        // Loaded bindings start without a release time, so nothing from before the load can
        // complete a double tap.
        for (const CKeyBinding& b : map.bindings)
            EXPECT_EQ(b.lastReleaseTime, 0.0f);
    }

    // No file: the defaults stay.
    testkit::RemoveTree(UserFile("KeyboardMappings.cfg"));
    CKeyboardDefaultMap map(nullptr);
    EXPECT_FALSE(map.LoadMappings(true));
    EXPECT_EQ(BindingsOf(map), Defaults());

    // A file whose unknown key became code 100 without pointer input never answers, whatever is held.
    folders.WriteUser("KeyboardMappings.cfg", "KEY_XYZ MAPPING_JUMP NO\n");
    CKeyboardDefaultMap unknown(nullptr);
    // Holds down every key, the three buttons of each touch slot and the wheel, so a binding that
    // listened to any of them would answer.
    for (int32_t& k : fake.key)
        k = 3;
    for (auto& slot : fake.touch)
        slot[0] = slot[1] = slot[2] = 3;
    fake.scroll = 1.0f;
    EXPECT_FALSE(unknown.IsActionDown(MAPPING_JUMP, nullptr));
    EXPECT_FALSE(unknown.IsActionJustReleased(MAPPING_JUMP));
}

TEST_F(KeyboardActionMapTest, AFailedSaveLeavesTheOldFileAlone)
{
    const std::string old = testkit::KeyboardMappingsText({{"KEY_Q", "MAPPING_JUMP", "NO"}});
    folders.WriteUser("KeyboardMappings.cfg", old);
    CKeyboardDefaultMap map(nullptr);
    // Confirms that the constructor loaded the one-line file. The defaults that follow make the
    // map differ from it, so a save that wrote anything would show.
    ASSERT_EQ(map.bindings.count, 1u);
    map.FillDefaults();

    // The temporary file cannot be created.
    ASSERT_TRUE(OsHostMakeFolders(UserFile("KeyboardMappings.cfg.tmp")));
    EXPECT_FALSE(map.SaveMappings());
    EXPECT_EQ(SavedText(), old);
    EXPECT_EQ(map.bindings.count, 96u);
    testkit::RemoveTree(UserFile("KeyboardMappings.cfg.tmp"));

    // The file cannot be replaced: the temporary file goes again.
    testkit::RemoveTree(UserFile("KeyboardMappings.cfg"));
    // Turns the target into a folder with a file in it, which a rename cannot replace. This time
    // the temporary file does get written, and the failed save has to remove it.
    folders.WriteUser("KeyboardMappings.cfg/keep", "x");
    EXPECT_FALSE(map.SaveMappings());
    EXPECT_FALSE(testkit::FileExists(UserFile("KeyboardMappings.cfg.tmp")));
    testkit::RemoveTree(UserFile("KeyboardMappings.cfg"));

    // With the obstacles gone the same map saves normally, so a failed save leaves nothing behind
    // that blocks a later one.
    EXPECT_TRUE(map.SaveMappings());
    EXPECT_EQ(SavedText(), testkit::KeyboardMappingsText(testkit::DefaultKeyboardMappings()));
}
