#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/audio/AudioSystem.h"
#include "Code/frontend/ControlsScreen.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TouchLayoutEditor.h"
#include "online/ScreenShape.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchLayoutWriter.h"
#include "tests/Code/hud/WidgetFixture.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

using testkit::FakeTouchPlatform;

constexpr const char kEditorHeader[] =
    ";User defined touch control placement. This file contains only positions that have\n"
    "; been modified by the user and is loaded on top of the defaults file.\n";

const char* const kEditorPositions[CTouchLayoutEditor::kEntries] = {
    "ENTER_CAR", "TARGETING_AND_ATTACK", "KQ_SHOOT", "KQ_SHOOT_ALT", "SWAP_WEAPONS",
    "MISSION_START_AND_MISSION_CANCEL", "ACCELERATE", "BRAKE", "HANDBRAKE_AND_AIR_SHOOT", "VEHICLE_STEER_LEFT",
    "VEHICLE_STEER_RIGHT", "HORN", "CAM_TOGGLE", "VEHICLE_SHOOT_LEFT", "VEHICLE_SHOOT_RIGHT", "CAR_SHOOT",
    "BUTTON_SPRINT_AND_SWIM", "PHONE", "HYDRAULICS",
};

float EditorCx(const CWidgetRect& r) { return 0.5f * (r.left + r.right); }
float EditorCy(const CWidgetRect& r) { return 0.5f * (r.bottom + r.top); }
float EditorHalf(const CWidgetRect& r) { return 0.5f * (r.right - r.left); }
CWidgetRect EditorCircle(float cx, float cy, float half) { return {cx - half, cy + half, cx + half, cy - half}; }

// On a 1280 x 896 screen (two pixels a layout unit) the nineteen controls stand on a grid of 100 x 80 units with
// the medium size (48 pixels half-width): row i at x 60 + 100 (i % 6), y 120 + 80 (i / 6); the horn's default
// has separate half sizes. The player panel puts the top limit at 90 pixels.
class TouchLayoutEditorTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        folders.Install();
        screenShapeCached = 1;
        screenShapeAnswer = 0;
        std::vector<testkit::TouchLayoutLine> lines;
        for (int32_t i = 0; i < CTouchLayoutEditor::kEntries; ++i) {
            const std::string name = std::string("WIDGET_POSITION_") + kEditorPositions[i];
            const float x = 60.0f + 100.0f * static_cast<float>(i % 6), y = 120.0f + 80.0f * static_cast<float>(i / 6);
            if (i == 11)
                lines.push_back({name, x, y, "", 24.0f, 12.0f});
            else
                lines.push_back({name, x, y, "SCALE_MEDIUM", 0.0f, 0.0f});
        }
        lines.push_back({"WIDGET_POSITION_PLAYER_INFO", 560.0f, 40.0f, "", 10.0f, 10.0f});
        folders.WriteData("data/TouchDefaultTablet4x3.cfg", testkit::TouchLayoutText(lines));
        CTouchControls::ResetLayoutPositions();
        CTouchControls::LoadDefaultLayout();
        CTouchControls::ReadLayoutFile("Adjustable.cfg", false);
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        delete CTouchLayoutEditor::instance;
        CTouchLayoutEditor::instance = nullptr;
        CTouchLayoutEditor::keyNudged = 0;
        screenShapeCached = 0;
        CTouchControls::ResetLayoutPositions();
        WidgetFixture::TearDown();
    }
    std::string UserFile() const
    {
        const std::vector<uint8_t> bytes = testkit::ReadFile(folders.UserFolder() + "/Adjustable.cfg");
        return std::string(bytes.begin(), bytes.end());
    }
    // No user file, and the default placement.
    void Fresh() const
    {
        testkit::RemoveTree(folders.UserFolder() + "/Adjustable.cfg");
        CTouchControls::ResetLayoutPositions();
        CTouchControls::LoadDefaultLayout();
    }
    bool UserFileExists(const char* name) const { return testkit::FileExists(folders.UserFolder() + "/" + name); }
    // One menu frame of the editor with the finger down at a point, or lifted.
    static void TouchAt(CTouchLayoutEditor& e, int32_t x, int32_t y)
    {
        FakeTouchPlatform::Down(0, x, y);
        e.Update();
        FakeTouchPlatform::Advance();
    }
    static void Lift(CTouchLayoutEditor& e)
    {
        FakeTouchPlatform::Up(0);
        e.Update();
        FakeTouchPlatform::Advance();
    }
    // Takes an entry at its centre and drags it so that the touch ends at a point.
    static void DragTo(CTouchLayoutEditor& e, int32_t row, int32_t x, int32_t y)
    {
        const CWidgetRect& r = e.entries[row].rect;
        TouchAt(e, static_cast<int32_t>(EditorCx(r)), static_cast<int32_t>(EditorCy(r)));
        TouchAt(e, x, y);
    }

    testkit::TempFolders folders;
};

TEST_F(TouchLayoutEditorTest, OpensWithTheCurrentPlacementAndTheDrivingPage)
{
    CTouchLayoutEditor editor;
    EXPECT_EQ(editor.mode, 1);
    EXPECT_FLOAT_EQ(CTouchLayoutEditor::GetWidgetTopLimit(), 90.0f);
    const CWidgetRect& brake = editor.entries[7].rect;   // (160, 200) units
    EXPECT_FLOAT_EQ(brake.left, 272.0f);
    EXPECT_FLOAT_EQ(brake.right, 368.0f);
    EXPECT_FLOAT_EQ(brake.top, 352.0f);
    EXPECT_FLOAT_EQ(brake.bottom, 448.0f);
    const CWidgetRect& horn = editor.entries[11].rect;   // half sizes 24 x 12, both by the horizontal factor
    EXPECT_FLOAT_EQ(horn.bottom - horn.top, 48.0f);
    EXPECT_EQ(editor.entries[7].positionId,
              CTouchControls::FindLayoutPosition("BRAKE") - CTouchControls::layoutPositions);

    SeatPlayer(0, 400, 0);
    ped->pedState = PED_DRIVING;
    CTouchLayoutEditor driving;
    EXPECT_EQ(driving.mode, 2);
}

TEST_F(TouchLayoutEditorTest, AvailabilityFollowsTheWidgetsShownAndTheSettings)
{
    auto* swap = Place(29, new CTouchButton("hud_x", CLayoutPosition{100.0f, 100.0f, 10.0f, 10.0f}, 0, 0, 0));
    swap->wasEnabled = 1;
    CMobileSettings::rows[steerRow].value = 0;
    CMobileSettings::rows[schemeRow].value = 1;
    CTouchLayoutEditor editor;
    EXPECT_EQ(editor.entries[4].inactive, 0) << "swap weapons shown";
    EXPECT_EQ(editor.entries[2].inactive, 1);
    EXPECT_EQ(editor.entries[9].inactive, 1);
    EXPECT_EQ(editor.entries[6].inactive, 1) << "the second touch layout";
    EXPECT_EQ(editor.entries[16].inactive, 1);
    EXPECT_EQ(editor.entries[0].inactive, 0);
    CMobileSettings::rows[steerRow].value = 1;
    CMobileSettings::rows[schemeRow].value = 0;
    editor.Update();
    EXPECT_EQ(editor.entries[9].inactive, 0) << "steering buttons";
    EXPECT_EQ(editor.entries[10].inactive, 0);
    EXPECT_EQ(editor.entries[6].inactive, 0);
    swap->wasEnabled = 0;
    editor.Update();
    EXPECT_EQ(editor.entries[4].inactive, 1);
}

// Drags on the on-foot page: row 0 at (120, 240) px, row 1 at (320, 240), row 3 moved below row 0; 48 px radii,
// steps of 2.56 px from the obstacle.
TEST_F(TouchLayoutEditorTest, DragsStopAgainstOtherControlsAndClamp)
{
    struct Case {
        const char* what;
        float row3x, row3y;   // row 3 moved here first (0: left where it is)
        int32_t toX, toY;     // the touch's end; grabbed at the centre
        float x, y;           // row 1's centre after
    };
    const float unitX = 0.4472136f, unitY = 0.8944272f;
    const Case cases[] = {
        {"free", 0, 0, 300, 500, 300.0f, 500.0f},
        {"straight at row 0: stops against it", 0, 0, 150, 240, 120.0f + 38 * 2.56f, 240.0f},
        {"sideways: slides along it", 0, 0, 150, 300, 120.0f + unitX * 38 * 2.56f, 240.0f + unitY * 38 * 2.56f},
        {"two obstacles: past the second", 120, 380, 120, 300, 120.0f, 240.0f + 93 * 2.56f},
        {"no free place in 100 steps: stays", 120, 420, 120, 300, 320.0f, 240.0f},
        {"left edge", 0, 0, 5, 600, 48.0f, 600.0f},
        {"top limit", 0, 0, 700, 20, 700.0f, 138.0f},
        {"bottom band", 0, 0, 700, 895, 700.0f, 896.0f - 48.0f - 0.067f * 896.0f},
    };
    for (const Case& c : cases) {
        Fresh();
        CTouchLayoutEditor editor;
        if (c.row3x > 0)
            editor.entries[3].rect = EditorCircle(c.row3x, c.row3y, 48.0f);
        DragTo(editor, 1, c.toX, c.toY);
        EXPECT_NEAR(EditorCx(editor.entries[1].rect), c.x, 1e-3f) << c.what;
        EXPECT_NEAR(EditorCy(editor.entries[1].rect), c.y, 1e-3f) << c.what;
        EXPECT_FLOAT_EQ(EditorHalf(editor.entries[1].rect), 48.0f) << c.what;
        Lift(editor);
        EXPECT_EQ(editor.selected, -1);
        EXPECT_FLOAT_EQ(EditorHalf(editor.entries[1].rect), 48.0f) << c.what << ": a drag does not resize";
    }
}

TEST_F(TouchLayoutEditorTest, KeysNudgeTheHeldControlUnlessItWouldOverlap)
{
    CTouchLayoutEditor editor;
    editor.entries[1].rect = EditorCircle(216.5f, 240.0f, 48.0f);   // 96.5 px from row 0
    TouchAt(editor, 216, 240);
    ASSERT_EQ(editor.selected, 1);
    FakeTouchPlatform::keys[81] = 2;   // left arrow: into row 0
    TouchAt(editor, 216, 240);
    FakeTouchPlatform::keys[81] = 1;
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 216.5f);
    FakeTouchPlatform::keys[44] = 2;   // D: away
    TouchAt(editor, 216, 240);
    FakeTouchPlatform::keys[44] = 1;
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 217.5f);
    FakeTouchPlatform::keys[29] = 2;   // W: up
    TouchAt(editor, 216, 240);
    FakeTouchPlatform::keys[29] = 1;
    EXPECT_FLOAT_EQ(EditorCy(editor.entries[1].rect), 239.0f);
    EXPECT_EQ(CTouchLayoutEditor::keyNudged, 1);
    Lift(editor);
    EXPECT_EQ(CTouchLayoutEditor::keyNudged, 0);
    EXPECT_FLOAT_EQ(EditorHalf(editor.entries[1].rect), 48.0f) << "a nudged control is not resized on release";
}

// A tap steps the size; the larger of two equally near sizes counts as the current one.
TEST_F(TouchLayoutEditorTest, TapsStepTheSize)
{
    struct Case {
        const char* what;
        int32_t phone;
        float half;   // row 17's half-width before, in pixels
        float after;
    };
    const Case cases[] = {
        {"medium to large", 0, 48.0f, 58.0f},
        {"tablet: largest to smallest", 0, 72.0f, 23.0f},
        {"phone: largest to the phone size", 1, 72.0f, 84.0f},
        {"phone: phone size to smallest", 1, 84.0f, 23.0f},
        {"tablet: the phone size counts as largest", 0, 84.0f, 23.0f},
        {"a tie between medium and large", 0, 53.0f, 64.0f},
    };
    for (const Case& c : cases) {
        Fresh();
        FakeTouchPlatform::phone = c.phone;
        CTouchLayoutEditor editor;
        editor.entries[17].rect = EditorCircle(1120.0f, 560.0f, c.half);
        TouchAt(editor, 1120, 560);
        Lift(editor);
        EXPECT_FLOAT_EQ(EditorHalf(editor.entries[17].rect), c.after) << c.what;
        EXPECT_FLOAT_EQ(EditorCx(editor.entries[17].rect), 1120.0f) << c.what;
    }
    FakeTouchPlatform::phone = 0;
}

TEST_F(TouchLayoutEditorTest, AResizeMovesAwayFromTheObstacleOrIsDropped)
{
    {
        CTouchLayoutEditor editor;
        editor.entries[1].rect = EditorCircle(320.0f, 240.0f, 58.0f);   // large
        editor.entries[2].rect = EditorCircle(430.0f, 240.0f, 48.0f);
        TouchAt(editor, 320, 240);
        Lift(editor);
        // Larger (64 px) overlaps row 2: the first free place from row 2 toward the touch is 44 steps away.
        EXPECT_FLOAT_EQ(EditorHalf(editor.entries[1].rect), 64.0f);
        EXPECT_NEAR(EditorCx(editor.entries[1].rect), 430.0f - 44 * 2.56f, 1e-3f);
        EXPECT_FLOAT_EQ(EditorCy(editor.entries[1].rect), 240.0f);
    }
    Fresh();
    CTouchLayoutEditor editor;
    editor.entries[2].rect = EditorCircle(900.0f, 240.0f, 530.0f);
    TouchAt(editor, 320, 240);
    Lift(editor);
    EXPECT_FLOAT_EQ(EditorHalf(editor.entries[1].rect), 48.0f) << "no free place within 100 steps";
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 320.0f);
}

// Save with two on-foot controls overlapping turns to the on-foot page with the warning until the next touch.
TEST_F(TouchLayoutEditorTest, SaveWithAnOverlapStaysOpen)
{
    CTouchLayoutEditor::Toggle();
    CTouchLayoutEditor& editor = *CTouchLayoutEditor::instance;
    editor.entries[16].rect = EditorCircle(1100.0f, 560.0f, 48.0f);   // onto row 17
    editor.mode = 2;
    editor.Draw();
    TouchAt(editor, 1200, 870);
    EXPECT_EQ(editor.pressedButton, 2);
    Lift(editor);
    ASSERT_EQ(CTouchLayoutEditor::instance, &editor);
    EXPECT_EQ(editor.mode, 1);
    EXPECT_EQ(editor.showOverlapMessage, 1);
    EXPECT_EQ(editor.applyRequested, 0);
    EXPECT_EQ(FrontEndSoundLog::Last(), 4);
    editor.Draw();
    EXPECT_GT(editor.messageBox.right, editor.messageBox.left);
    TouchAt(editor, 640, 20);
    EXPECT_EQ(editor.showOverlapMessage, 0);
    Lift(editor);

    // Moved apart, Save closes and writes.
    editor.entries[16].rect = EditorCircle(900.0f, 700.0f, 48.0f);
    TouchAt(editor, 1200, 870);
    Lift(editor);
    EXPECT_EQ(CTouchLayoutEditor::instance, nullptr);
    EXPECT_EQ(FrontEndSoundLog::Last(), 2);
    EXPECT_EQ(UserFile(), std::string(kEditorHeader) +
                              "PositionAndScale 450, 350, SCALE_MEDIUM ; WIDGET_POSITION_BUTTON_SPRINT_AND_SWIM\n");
}

TEST_F(TouchLayoutEditorTest, CancelBackAndEscapeRestoreTheOpeningPlacement)
{
    for (int32_t how = 0; how < 2; ++how) {
        Fresh();
        ControlsScreen::DoAdjustableHUD(nullptr, 0);
        CTouchLayoutEditor& editor = *CTouchLayoutEditor::instance;
        editor.Draw();
        DragTo(editor, 1, 700, 600);
        Lift(editor);
        ASSERT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 700.0f);
        if (how == 0) {
            TouchAt(editor, 50, 870);   // cancel
            Lift(editor);
        } else {
            // The menu hands its frames to the open editor.
            MenuManager::count = 1;
            FakeTouchPlatform::key0 = 0;   // Escape released
            MenuManager::Update();
            FakeTouchPlatform::key0 = 1;
            EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 320.0f);
            MenuManager::Update();
            MenuManager::count = 0;
        }
        EXPECT_EQ(CTouchLayoutEditor::instance, nullptr) << how;
        EXPECT_EQ(UserFile(), kEditorHeader) << how;
    }
}

// The file holds the controls whose rectangle differs from the default, in row order; the reader brings them back
// square, and the editor reopens with them.
TEST_F(TouchLayoutEditorTest, UserFileRoundTrip)
{
    {
        CTouchLayoutEditor editor;
    }
    EXPECT_EQ(UserFile().size(), 154u);
    EXPECT_EQ(UserFile(), kEditorHeader);
    EXPECT_FALSE(UserFileExists("Adjustable.cfg.tmp"));

    {
        CTouchLayoutEditor editor;
        editor.entries[11].rect = EditorCircle(661.0f, 401.0f, 53.0f);   // horn: a tie between medium and large
        editor.entries[1].rect = EditorCircle(333.0f, 250.0f, 48.0f);
        const CWidgetRect brake = editor.entries[7].rect;
        editor.entries[7].rect = EditorCircle(700.0f, 700.0f, 48.0f);
        editor.entries[7].rect = brake;   // moved back exactly
    }
    EXPECT_EQ(UserFile(), std::string(kEditorHeader) +
                              "PositionAndScale 166, 125, SCALE_MEDIUM ; WIDGET_POSITION_TARGETING_AND_ATTACK\n"
                              "PositionAndScale 330, 200, SCALE_LARGE ; WIDGET_POSITION_HORN\n");
    const CLayoutPosition* horn = CTouchControls::FindLayoutPosition("HORN");
    EXPECT_FLOAT_EQ(horn->x, 330.0f);
    EXPECT_FLOAT_EQ(horn->halfWidth, 29.0f);
    EXPECT_FLOAT_EQ(horn->halfHeight, 29.0f) << "comes back square";

    // Reopened and closed unchanged, the same lines are written again.
    const std::string before = UserFile();
    {
        CTouchLayoutEditor editor;
        EXPECT_FLOAT_EQ(EditorCx(editor.entries[11].rect), 660.0f);
    }
    EXPECT_EQ(UserFile(), before);
}

const std::string kBrakeMoved =
    std::string(kEditorHeader) + "PositionAndScale 450, 350, SCALE_MEDIUM ; WIDGET_POSITION_BRAKE\n";

// Defaults empties the file at once and resets the page shown; the other page's edits stay and are written.
TEST_F(TouchLayoutEditorTest, DefaultsEmptiesTheFileAndKeepsTheOtherPage)
{
    folders.WriteUser("Adjustable.cfg",
                      std::string(kEditorHeader) +
                          "PositionAndScale 166, 125, SCALE_MEDIUM ; WIDGET_POSITION_TARGETING_AND_ATTACK\n");
    CTouchControls::ReadLayoutFile("Adjustable.cfg", false);
    CTouchLayoutEditor::Toggle();
    CTouchLayoutEditor& editor = *CTouchLayoutEditor::instance;
    editor.Draw();
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 332.0f);
    editor.entries[7].rect = EditorCircle(900.0f, 700.0f, 48.0f);   // a vehicle control
    TouchAt(editor, 640, 60);   // defaults, on the on-foot page
    EXPECT_EQ(editor.pressedButton, 4);
    Lift(editor);
    EXPECT_EQ(FrontEndSoundLog::Last(), 1);
    EXPECT_EQ(UserFile(), "");
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[1].rect), 320.0f);
    EXPECT_FLOAT_EQ(EditorCx(editor.entries[7].rect), 900.0f);

    CTouchLayoutEditor::Toggle();   // saved
    EXPECT_EQ(UserFile(), kBrakeMoved);

    // Defaults and then Cancel: the file was emptied and Cancel writes the opening placement again.
    CTouchLayoutEditor::Toggle();
    CTouchLayoutEditor& second = *CTouchLayoutEditor::instance;
    second.mode = 2;
    second.Draw();
    TouchAt(second, 640, 60);
    Lift(second);
    EXPECT_EQ(UserFile(), "");
    TouchAt(second, 50, 870);
    Lift(second);
    EXPECT_EQ(CTouchLayoutEditor::instance, nullptr);
    EXPECT_EQ(UserFile(), kBrakeMoved);
}

// A write that fails keeps the previous file whole.
TEST_F(TouchLayoutEditorTest, AFailedWriteKeepsTheOldFile)
{
    const std::string old =
        std::string(kEditorHeader) + "PositionAndScale 300, 300, SCALE_SMALL ; WIDGET_POSITION_PHONE\n";
    folders.WriteUser("Adjustable.cfg", old);
    ASSERT_EQ(symlink("/dev/full", (folders.UserFolder() + "/Adjustable.cfg.tmp").c_str()), 0);
    {
        CTouchLayoutEditor editor;
        editor.entries[1].rect = EditorCircle(333.0f, 250.0f, 48.0f);
    }
    EXPECT_EQ(UserFile(), old);
    EXPECT_FALSE(UserFileExists("Adjustable.cfg.tmp"));
    EXPECT_FLOAT_EQ(CTouchControls::FindLayoutPosition("PHONE")->x, 300.0f) << "the old file is read back";
}

} // namespace
