/*
 * Writes small layout files into temporary folders, has CTouchControls read them, and compares the
 * static layoutPositions table with the expected numbers. Some tests call ReadLayoutFile directly
 * to check single lines, while others go through Init, which chooses a default file by device and
 * aspect, shifts its entries on tall screens and then applies the user file. The table and the
 * screen shape flags outlive a test, so the fixture resets them before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/hud/TouchControls.h"
#include "OS/OsLog.h"
#include "online/ScreenShape.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "testkit/TouchLayoutWriter.h"

namespace {

// Indices into layoutPositions, which runs parallel to layoutPositionNames. Reordering the names
// means changing these too.
constexpr int32_t kBrake = 4;
constexpr int32_t kHorn = 7;
constexpr int32_t kEnterCar = 0;
constexpr int32_t kRadar = 113;
constexpr int32_t kLook = 123;

// Sizes are half extents in layout units, not pixels. The index is printed on failure because
// callers check several entries, or the whole table, in a row.
void ExpectEntry(int32_t index, float x, float y, float hw, float hh)
{
    const CLayoutPosition& p = CTouchControls::layoutPositions[index];
    EXPECT_FLOAT_EQ(p.x, x) << index;
    EXPECT_FLOAT_EQ(p.y, y) << index;
    EXPECT_FLOAT_EQ(p.halfWidth, hw) << index;
    EXPECT_FLOAT_EQ(p.halfHeight, hh) << index;
}

class TouchLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CTouchControls::ResetLayoutPositions();
        // Marking the shape as cached makes the answer below the one in force, so a test chooses
        // the tall-screen shift by setting screenShapeAnswer alone.
        screenShapeCached = 1;
        screenShapeAnswer = 0;
    }
    void TearDown() override
    {
        CTouchControls::ResetLayoutPositions();
        screenShapeCached = 0;
        screenShapeAnswer = 0;
    }
    // Tests that don't call this rely on the fake platform's starting size leading Init to the 4:3
    // tablet file.
    void Screen(int32_t w, int32_t h, bool phone = false)
    {
        testkit::FakeTouchPlatform::width = w;
        testkit::FakeTouchPlatform::height = h;
        testkit::FakeTouchPlatform::phone = phone ? 1 : 0;
    }

    testkit::TempFolders folders;
    testkit::FakeTouchPlatform platform;
};

TEST_F(TouchLayoutTest, LinesOfBothFormsSetTheirEntryAndOthersChangeNothing)
{
    struct Case {
        const char* what;
        std::string line;
        int32_t width;   // screen width at height 1000
        int32_t index;
        CLayoutPosition expected;
    };
    // Glued to the 20-character horn name this gives a word of 320 characters. Used as the
    // separator, it stands before a valid name, and the entry must still keep its values.
    const std::string longWord(300, 'A');
    // The values ResetLayoutPositions leaves: the origin, with half sizes of 10.
    const CLayoutPosition untouched{0.0f, 0.0f, 10.0f, 10.0f};
    // A named scale gives a square, and on very wide screens it shrinks to 0.85: medium is 24, but
    // 20.4 at 2000 x 1000. Four explicit numbers are taken as they are, so 30 x 40 stays the same
    // at that width. SCALE_LARGE is a prefix of SCALE_LARGEST, which is a prefix of
    // SCALE_LARGEST_PHONE, so 29, 36 and 42 show that the whole word is matched.
    const Case cases[] = {
        {"scale form, 4:3", "PositionAndScale 100, 200, SCALE_MEDIUM ; WIDGET_POSITION_BRAKE", 1333, kBrake,
         {100, 200, 24, 24}},
        {"scale form at 1.5", "PositionAndScale 100, 200, SCALE_MEDIUM ; WIDGET_POSITION_BRAKE", 1500, kBrake,
         {100, 200, 24, 24}},
        {"scale form at 1.78", "PositionAndScale 100, 200, SCALE_MEDIUM ; WIDGET_POSITION_BRAKE", 1778, kBrake,
         {100, 200, 24, 24}},
        {"scale form above 1.9", "PositionAndScale 100, 200, SCALE_MEDIUM ; WIDGET_POSITION_BRAKE", 2000, kBrake,
         {100, 200, 20.4f, 20.4f}},
        {"lower-case name", "PositionAndScale 100, 200, SCALE_MEDIUM ; widget_position_brake", 1333, kBrake,
         {100, 200, 24, 24}},
        {"largest is not large", "PositionAndScale 1, 2, SCALE_LARGEST ; WIDGET_POSITION_BRAKE", 1333, kBrake,
         {1, 2, 36, 36}},
        {"large", "PositionAndScale 1, 2, SCALE_LARGE ; WIDGET_POSITION_BRAKE", 1333, kBrake, {1, 2, 29, 29}},
        {"largest phone", "PositionAndScale 1, 2, SCALE_LARGEST_PHONE ; WIDGET_POSITION_BRAKE", 1333, kBrake,
         {1, 2, 42, 42}},
        {"smallest is not small", "PositionAndScale 1, 2, SCALE_SMALLEST ; WIDGET_POSITION_BRAKE", 1333, kBrake,
         {1, 2, 11.5f, 11.5f}},
        {"size form", "PositionAndScale 10 20 30 40 ; WIDGET_POSITION_HORN", 1333, kHorn, {10, 20, 30, 40}},
        {"size form with commas", "PositionAndScale 10, 20, 30, 40 ; WIDGET_POSITION_HORN", 2000, kHorn,
         {10, 20, 30, 40}},
        {"unknown name", "PositionAndScale 10 20 30 40 ; WIDGET_POSITION_NOTHING", 1333, kHorn, untouched},
        {"comment", "; PositionAndScale 10 20 30 40 ; WIDGET_POSITION_HORN", 1333, kHorn, untouched},
        {"no keyword", "Position 10 20 30 40 ; WIDGET_POSITION_HORN", 1333, kHorn, untouched},
        {"a 300-character word", "PositionAndScale 10 20 30 40 ; WIDGET_POSITION_HORN" + longWord, 1333, kHorn,
         untouched},
        {"a 300-character separator", "PositionAndScale 10 20 30 40 " + longWord + " WIDGET_POSITION_HORN", 1333,
         kHorn, untouched},
        {"missing name", "PositionAndScale 10 20 30 40 ;", 1333, kHorn, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the horn would still hold 10, 20, 30, 40 from the size-form cases, and the
        // lines that must change nothing would fail.
        CTouchControls::ResetLayoutPositions();
        Screen(c.width, 1000);
        folders.WriteData("data/TouchDefaultTablet4x3.cfg", c.line + "\n");
        // The file is named directly, so the width affects only the scale and the 4:3 file serves
        // every aspect.
        CTouchControls::ReadLayoutFile("TouchDefaultTablet4x3.cfg", true);
        ExpectEntry(c.index, c.expected.x, c.expected.y, c.expected.halfWidth, c.expected.halfHeight);
    }
}

TEST_F(TouchLayoutTest, DefaultFileFollowsDeviceClassAndAspect)
{
    struct Case {
        bool phone;
        int32_t width, height;
        const char* file;
    };
    // Phones at 1.5 (960 x 640) already count as widescreen; at 1.33 they get the 3x2 file, where
    // a tablet gets the 4x3 one.
    const Case cases[] = {
        {true, 1920, 1080, "TouchDefaultPhoneWidescreen.cfg"}, {false, 1024, 768, "TouchDefaultTablet4x3.cfg"},
        {true, 960, 640, "TouchDefaultPhoneWidescreen.cfg"},  {true, 1024, 768, "TouchDefaultPhone3x2.cfg"},
        {false, 1920, 1080, "TouchDefaultTabletWidescreen.cfg"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CTouchControls::DefaultLayoutName(c.phone, c.width, c.height), c.file) << c.width;

    // Init reads the chosen file only.
    Screen(1920, 1080, true);
    folders.WriteData("data/TouchDefaultPhoneWidescreen.cfg",
                      testkit::TouchLayoutText({{"WIDGET_POSITION_HORN", 1, 2, "", 3, 4}}));
    // A decoy: if Init read this file as well or instead, the horn would show nines.
    folders.WriteData("data/TouchDefaultTablet4x3.cfg",
                      testkit::TouchLayoutText({{"WIDGET_POSITION_HORN", 9, 9, "", 9, 9}}));
    CTouchControls::Init();
    ExpectEntry(kHorn, 1, 2, 3, 4);
}

// The shift is 15 units toward the middle, applied to the default entries before the user file is
// read. The horn shows the order: its default x of 100 would become 115, yet the user's 100
// stands. The phone entry at 500 would likewise drop to 485 if it were moved.
TEST_F(TouchLayoutTest, UserFileReplacesDefaultEntriesAndIsNeverShifted)
{
    screenShapeAnswer = 1;   // a tall large screen
    folders.WriteData("data/TouchDefaultTablet4x3.cfg",
                      testkit::TouchLayoutText({{"WIDGET_POSITION_ENTER_CAR", 100, 50, "", 20, 20},
                                                {"WIDGET_POSITION_BRAKE", 500, 60, "SCALE_SMALL"},
                                                {"WIDGET_POSITION_RADAR", 100, 100, "", 40, 40},
                                                {"WIDGET_POSITION_LOOK", 320, 224, "", 100, 100},
                                                {"WIDGET_POSITION_HORN", 100, 10, "", 5, 5}}));
    folders.WriteUser("Adjustable.cfg", testkit::TouchLayoutText({{"WIDGET_POSITION_HORN", 100, 20, "SCALE_LARGE"},
                                                                  {"WIDGET_POSITION_PHONE", 500, 30, "", 6, 7}}));
    CTouchControls::Init();
    ExpectEntry(kEnterCar, 115, 50, 20, 20);   // x < 160 moves right
    ExpectEntry(kBrake, 485, 60, 17, 17);      // x > 480 moves left
    ExpectEntry(kRadar, 130, 115, 40, 40);     // and the radar 15 more on both axes
    ExpectEntry(kLook, 320, 224, 100, 100);    // the middle stays
    ExpectEntry(kHorn, 100, 20, 29, 29);       // the user file's line, not moved
    ExpectEntry(9, 500, 30, 6, 7);
}

TEST_F(TouchLayoutTest, MissingFilesLeaveTheDefaultsAndAMissingDefaultFileIsToldOnce)
{
    std::vector<std::string> log;
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &log);
    // The flag is static, so an earlier test's Init may already have set it and silenced the
    // message expected here.
    CTouchControls::layoutMissingTold = 0;
    CTouchControls::Init();
    CTouchControls::Init();
    // The sink holds a pointer to the local log, so it is removed before the assertions, one of
    // which can leave the test early.
    OsLogSetSink(nullptr, nullptr);
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        ExpectEntry(i, 0, 0, 10, 10);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "data\\TouchDefaultTablet4x3.cfg: cannot be opened; the touch controls and the HUD's panels have "
                      "no places of their own: every one sits in the top-left corner at 10 x 10 units");
}

// Each entry gets its own x, its index plus 200, so a name that lands in another entry's slot
// shows up as well as one that isn't recognised.
TEST_F(TouchLayoutTest, EveryPositionNameIsRead)
{
    std::vector<testkit::TouchLayoutLine> lines;
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        lines.push_back({std::string("WIDGET_POSITION_") + CTouchControls::layoutPositionNames[i],
                         static_cast<float>(i + 200), 1, "", 2, 3});
    folders.WriteData("data/TouchDefaultTablet4x3.cfg", testkit::TouchLayoutText(lines));
    CTouchControls::Init();
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        ExpectEntry(i, static_cast<float>(i + 200), 1, 2, 3);
    // Pins the table's order at a high index, which the loop can't do because it takes names and
    // slots from the same table.
    EXPECT_STREQ(CTouchControls::layoutPositionNames[137], "REPLAY");
}

} // namespace
