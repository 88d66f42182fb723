#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/frontend/KeyboardControlsScreen.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TextTable.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/input/FakeInputPlatform.h"

namespace {

constexpr int32_t kKbtNumpad5 = 91;
constexpr int32_t kKbtNumpad6 = 92;
constexpr float kKbtRowHeight = 290.0f / 10.5f;

// Row indices of the two pages.
constexpr int32_t kFootSprint = 6, kFootJump = 7, kFootCameraCloser = 11, kFootZoomIn = 16, kFootPhone = 18;
constexpr int32_t kCarSteerLeft = 1, kCarSteerRight = 3;

// A main text table in which every key name has a text of its own (the page compares key texts by identity).
struct KbtKeyTexts {
    KbtKeyTexts()
    {
        saved = CTextTable::mainRows;
        savedCount = CTextTable::mainRowCount;
        std::vector<const char*> names;
        for (int32_t code = 0; code < 100; ++code)
            names.push_back(CKeyboardActionMap::KeyName(code));
        for (int32_t input = 0; input < 5; ++input)
            names.push_back(CKeyboardActionMap::PointerInputName(input));
        for (const char* name : names) {
            const uint32_t hash = NameKeyUpperCase(name);
            if (std::any_of(rows.begin(), rows.end(), [hash](const CTextKeyRow& r) { return r.hash == hash; }))
                continue;
            const std::string ascii(name);
            texts.emplace_back(ascii.begin(), ascii.end());
            rows.push_back(CTextKeyRow{texts.back().c_str(), hash});
        }
        std::sort(rows.begin(), rows.end(), [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
        CTextTable::mainRows = rows.data();
        CTextTable::mainRowCount = static_cast<uint32_t>(rows.size());
    }
    ~KbtKeyTexts()
    {
        CTextTable::mainRows = saved;
        CTextTable::mainRowCount = savedCount;
    }
    std::deque<std::basic_string<uint16_t>> texts;
    std::vector<CTextKeyRow> rows;
    CTextKeyRow* saved = nullptr;
    uint32_t savedCount = 0;
};

// A keyboard action map with its default keys as the active handler, a temporary user folder for its mapping file,
// a 640 x 480 screen (menu units are pixels), raw keys, mouse and wheel all idle, and the sounds recorded.
class KeyboardControlsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        map = new CKeyboardDefaultMap(nullptr);
        texts.emplace();   // the key names come with a keyboard map: none may have been made before this test
        menuScreen.emplace(map);
        KeyboardControlsScreen::waitingForKey = 0;
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        KeyboardControlsScreen::waitingForKey = 0;
        menuScreen.reset();
        texts.reset();
        delete map;
        if (ped) {
            CPlayerRecord::ms_players[0].ped = nullptr;
            delete ped;
            CMatrixLinkPool::Shutdown();
            CEntityPools::Destroy();
        }
    }

    void MakePlayer(int32_t pedState)
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        ped = new CPedEntity(0);
        ped->pedType = 0;
        ped->pedState = pedState;
        CPlayerRecord::ms_players[0].ped = ped;
    }

    // Selects a row and activates it as the accept key or a click does: the page waits for a key.
    static void Activate(KeyboardControlsScreen& screen, int32_t row)
    {
        screen.selected = row;
        MenuManager::touchState[0] = 0;
        screen.Update(0.0f);
        MenuManager::touchState[0] = 1;
    }
    // One update with a raw key released.
    void ReleaseKey(KeyboardControlsScreen& screen, int32_t key)
    {
        raw.key[key] = 0;
        screen.Update(0.0f);
        raw.key[key] = 1;
    }
    // Activates a row and answers the wait with a key.
    void BindRow(KeyboardControlsScreen& screen, int32_t row, int32_t key)
    {
        Activate(screen, row);
        ASSERT_EQ(KeyboardControlsScreen::waitingForKey, 1);
        ReleaseKey(screen, key);
    }
    // One update with the active touch in a state at (x, y).
    static void Touch(KeyboardControlsScreen& screen, int32_t state, float x, float y)
    {
        ::Touch(screen, state, x, y);
        MenuManager::touchState[0] = 1;
    }

    // The (key, pointer input) of every binding of an action and negate flag.
    std::vector<std::pair<int32_t, int32_t>> KeysOf(int32_t action, uint8_t negate) const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const CKeyBinding& b : map->bindings)
            if (b.action == action && b.negate == negate)
                out.emplace_back(b.key, b.pointerInput);
        return out;
    }
    std::string SavedText() const
    {
        const std::vector<uint8_t> bytes = testkit::ReadFile(folders.UserFolder() + "/KeyboardMappings.cfg");
        return std::string(bytes.begin(), bytes.end());
    }
    bool Saved() const { return testkit::FileExists(folders.UserFolder() + "/KeyboardMappings.cfg"); }

    testkit::TempFolders folders;
    std::optional<KbtKeyTexts> texts;
    FakeInputPlatform raw;
    testkit::FakeTouchPlatform touchPlatform;
    CKeyboardDefaultMap* map = nullptr;
    CPedEntity* ped = nullptr;
    std::optional<MenuTestScreen> menuScreen;   // set up once the map exists
    IdleMenuTouches idleTouches;
};

} // namespace

// The page follows the player: the 30 vehicle rows while driving, else the 22 on-foot rows, each with the pairs
// allowed to share a key.
TEST_F(KeyboardControlsScreenTest, PageFollowsThePlayersPedState)
{
    struct Case {
        const char* what;
        int32_t pedState;   // -1 no player ped
        int32_t page;
        uint32_t rows;
        const char* firstCaption;
    } cases[] = {
        {"no player", -1, 1, 22, "MOB_KMP"},
        {"on foot", PED_IDLE, 1, 22, "MOB_KMP"},
        {"driving", PED_DRIVING, 2, 30, "MOB_KAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pedState >= 0) {
            if (!ped)
                MakePlayer(c.pedState);
            ped->pedState = c.pedState;
        }
        KeyboardControlsScreen screen;
        EXPECT_EQ(screen.page, c.page);
        ASSERT_EQ(screen.bindingRows.count, c.rows);
        EXPECT_EQ(screen.items.count, c.rows);
        EXPECT_STREQ(screen.bindingRows.data[0].caption, c.firstCaption);
        EXPECT_STREQ(static_cast<SelectScreen::FunctionSelection*>(screen.items.data[0])->textKey, c.firstCaption);
        EXPECT_EQ(screen.title[0], '\0');
        EXPECT_EQ(screen.hasBack, 1);
        EXPECT_EQ(screen.pressedTab, -1);
    }

    KeyboardControlsScreen screen;   // still driving
    // 7 with 87, 19 with 89, 20 with 88, 20 with 50, 32 with 54, 88 with 50: rows 10, 12, 13, 15, 18, 19, 20, 23, 25.
    const std::vector<std::vector<int32_t>> shared = {
        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {18}, {}, {20}, {19, 25}, {}, {23},
        {}, {}, {10}, {13, 25}, {12}, {}, {}, {15}, {}, {13, 19}, {}, {}, {}, {}};
    for (uint32_t i = 0; i < screen.bindingRows.count; ++i) {
        const auto& list = screen.bindingRows.data[i].sharedWith;
        EXPECT_EQ(std::vector<int32_t>(list.data, list.data + list.count), shared[i]) << "row " << i;
    }
    EXPECT_EQ(screen.bindingRows.data[kCarSteerLeft].action, MAPPING_VEHICLE_STEER_X);
    EXPECT_EQ(screen.bindingRows.data[kCarSteerLeft].negative, 1);
    EXPECT_EQ(screen.bindingRows.data[kCarSteerRight].negative, 0);
}

// A key bound to two rows allowed to share it gives no warning; bound to two others it marks both and raises the
// warning line. Every binding is in the mapping file at once.
TEST_F(KeyboardControlsScreenTest, SharedKeysWarnOnlyWhereNotAllowed)
{
    KeyboardControlsScreen screen;
    for (int32_t row : {kFootSprint, kFootJump, kFootCameraCloser, kFootZoomIn})
        ASSERT_FALSE(screen.RowConflicts(row)) << "row " << row << " with its default key";

    BindRow(screen, kFootCameraCloser, kKbtNumpad5);
    EXPECT_EQ(KeyboardControlsScreen::waitingForKey, 0);
    EXPECT_EQ(KeysOf(MAPPING_CAMERA_CLOSER, 0), (std::vector<std::pair<int32_t, int32_t>>{{kKbtNumpad5, -1}}));
    EXPECT_NE(SavedText().find("KEY_NM5 MAPPING_CAMERA_CLOSER NO"), std::string::npos);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{1, 1})) << "activation, then the binding";
    BindRow(screen, kFootZoomIn, kKbtNumpad5);
    EXPECT_FALSE(screen.RowConflicts(kFootCameraCloser));
    EXPECT_FALSE(screen.RowConflicts(kFootZoomIn));
    screen.Draw(0);
    EXPECT_EQ(screen.conflict, 0);

    BindRow(screen, kFootJump, kKbtNumpad6);
    BindRow(screen, kFootSprint, kKbtNumpad6);
    EXPECT_TRUE(screen.RowConflicts(kFootJump));
    EXPECT_TRUE(screen.RowConflicts(kFootSprint));
    EXPECT_FALSE(screen.RowConflicts(kFootCameraCloser));
    const std::string saved = SavedText();
    EXPECT_NE(saved.find("KEY_NM6 MAPPING_JUMP NO"), std::string::npos);
    EXPECT_NE(saved.find("KEY_NM6 MAPPING_SPRINT NO"), std::string::npos);
    EXPECT_NE(saved.find("KEY_NM5 MAPPING_WEAPON_ZOOM_IN NO"), std::string::npos);

    // The warning line fades in while drawing finds a conflict, and out once it is gone.
    screen.Draw(0);
    EXPECT_EQ(screen.conflict, 1);
    screen.Update(0.2f);
    EXPECT_NEAR(screen.conflictAlpha, 0.6f, 1e-5f);
    screen.Update(0.2f);
    EXPECT_FLOAT_EQ(screen.conflictAlpha, 1.0f);
    BindRow(screen, kFootSprint, kKbtNumpad5 - 1);
    screen.Draw(0);
    EXPECT_EQ(screen.conflict, 0);
    screen.Update(0.1f);
    EXPECT_NEAR(screen.conflictAlpha, 0.7f, 1e-5f);
}

// The steering rows also bind the one-way steer action of their side, the phone row the two actions that share its
// button; a wheel turn binds the wheel, a mouse button its button, key 0 only cancels.
TEST_F(KeyboardControlsScreenTest, LinkedActionsWheelButtonsAndCancel)
{
    using Keys = std::vector<std::pair<int32_t, int32_t>>;
    const int32_t pointer = CKeyboardActionMap::kPointerKey;
    {
        KeyboardControlsScreen screen;
        ASSERT_FALSE(KeysOf(MAPPING_SWAP_WEAPONS_AND_PURCHASE, 0).empty());
        ASSERT_FALSE(KeysOf(MAPPING_DROP_ITEM, 0).empty());
        BindRow(screen, kFootPhone, kKbtNumpad5);
        EXPECT_EQ(KeysOf(MAPPING_PHONE, 0), (Keys{{kKbtNumpad5, -1}}));
        EXPECT_EQ(KeysOf(MAPPING_SWAP_WEAPONS_AND_PURCHASE, 0), (Keys{{kKbtNumpad5, -1}}));
        EXPECT_EQ(KeysOf(MAPPING_DROP_ITEM, 0), (Keys{{kKbtNumpad5, -1}}));
        EXPECT_NE(SavedText().find("KEY_NM5 MAPPING_DROP_ITEM NO"), std::string::npos);
    }

    MakePlayer(PED_DRIVING);
    KeyboardControlsScreen screen;
    ASSERT_EQ(screen.page, 2);
    const Keys rightBefore = KeysOf(MAPPING_VEHICLE_STEER_RIGHT, 0);
    ASSERT_FALSE(KeysOf(MAPPING_VEHICLE_STEER_LEFT, 0).empty());
    BindRow(screen, kCarSteerLeft, kKbtNumpad6);
    EXPECT_EQ(KeysOf(MAPPING_VEHICLE_STEER_X, 1), (Keys{{kKbtNumpad6, -1}}));
    EXPECT_EQ(KeysOf(MAPPING_VEHICLE_STEER_LEFT, 0), (Keys{{kKbtNumpad6, -1}}));
    EXPECT_EQ(KeysOf(MAPPING_VEHICLE_STEER_RIGHT, 0), rightBefore);

    struct Case {
        const char* what;
        int32_t button;   // mouse button word released, -1 none
        float wheel;
        Keys expected;
    } cases[] = {
        {"wheel forward", -1, 1.0f, {{pointer, 3}}},
        {"wheel back", -1, -2.5f, {{pointer, 4}}},
        {"right button", 1, 0.0f, {{pointer, 1}}},
        {"a button before any key", 2, 0.0f, {{pointer, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Activate(screen, kCarSteerRight);
        ASSERT_EQ(KeyboardControlsScreen::waitingForKey, 1);
        if (c.button >= 0)
            raw.touch[0][c.button] = 0;
        raw.scroll = c.wheel;
        raw.key[kKbtNumpad5] = c.button == 2 ? 0 : 1;
        screen.Update(0.0f);
        raw.Quiet();
        EXPECT_EQ(KeyboardControlsScreen::waitingForKey, 0);
        EXPECT_EQ(KeysOf(MAPPING_VEHICLE_STEER_X, 0), c.expected);
        EXPECT_EQ(KeysOf(MAPPING_VEHICLE_STEER_RIGHT, 0), c.expected);
    }

    // Key 0 is the back key: it ends the wait with the back sound and binds nothing.
    const Keys before = KeysOf(MAPPING_ACCELERATE, 0);
    const std::string file = SavedText();
    Activate(screen, 0);
    FrontEndSoundLog::Clear();
    raw.key[0] = 0;
    testkit::FakeTouchPlatform::key0 = 0;
    screen.Update(0.0f);
    raw.key[0] = 1;
    testkit::FakeTouchPlatform::key0 = 1;
    EXPECT_EQ(KeyboardControlsScreen::waitingForKey, 0);
    EXPECT_EQ(KeysOf(MAPPING_ACCELERATE, 0), before);
    EXPECT_EQ(SavedText(), file);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{2});
}

// The list scrolls by wheel, drag and the selection, between 0 and the height the rows need beyond the band.
TEST_F(KeyboardControlsScreenTest, ScrollRange)
{
    KeyboardControlsScreen screen;
    EXPECT_FLOAT_EQ(screen.GetRowHeight(0), kKbtRowHeight);
    raw.scroll = -100.0f;
    screen.Update(0.0f);
    EXPECT_NEAR(screen.scroll, 290.0f - 22.0f * kKbtRowHeight, 1e-3f);
    EXPECT_NEAR(screen.scroll, -317.6f, 0.05f);
    raw.scroll = 1.0f;
    screen.Update(0.0f);
    EXPECT_NEAR(screen.scroll, 290.0f - 22.0f * kKbtRowHeight + kKbtRowHeight / 2.0f, 1e-3f);
    raw.scroll = 100.0f;
    screen.Update(0.0f);
    EXPECT_FLOAT_EQ(screen.scroll, 0.0f);
    raw.scroll = 0.0f;

    // A drag that starts inside the band moves the rows with the touch; one that starts above it does not.
    Touch(screen, 2, 300.0f, 300.0f);
    EXPECT_FLOAT_EQ(screen.dragStartY, 300.0f);
    MenuManager::touchPos[0][1] = 300.0f;
    EXPECT_FALSE(screen.IsTouchDragging());
    Touch(screen, 3, 300.0f, 250.0f);
    EXPECT_FLOAT_EQ(screen.scroll, -50.0f);
    EXPECT_TRUE(screen.IsTouchDragging());
    Touch(screen, 3, 300.0f, 240.0f);
    EXPECT_FLOAT_EQ(screen.scroll, -60.0f);
    Touch(screen, 1, 300.0f, 240.0f);
    EXPECT_FLOAT_EQ(screen.dragStartY, 0.0f);
    Touch(screen, 2, 300.0f, 100.0f);
    Touch(screen, 3, 300.0f, 50.0f);
    EXPECT_FLOAT_EQ(screen.scroll, -60.0f);
    Touch(screen, 1, 300.0f, 50.0f);

    // Following the selection glides 7.5 rows a second until the row is inside the band.
    screen.scroll = 0.0f;
    screen.selected = 15;
    screen.followSelection = 1;
    MenuManager::touchActive = 0;
    screen.Update(0.1f);
    EXPECT_NEAR(screen.scroll, -0.75f * kKbtRowHeight, 1e-3f);
    for (int32_t i = 0; i < 100; ++i)
        screen.Update(0.1f);
    const float bottom = 120.0f + screen.scroll + kKbtRowHeight * 16.0f;
    EXPECT_LE(bottom, 410.0f);
    EXPECT_GT(bottom, 410.0f - 0.75f * kKbtRowHeight);
    screen.selected = 0;
    for (int32_t i = 0; i < 100; ++i)
        screen.Update(0.1f);
    EXPECT_FLOAT_EQ(screen.scroll, 0.0f) << "back up to the first row";
}

// A game controller whose stick is held down.
class KbtStickDown : public testkit::FakeInputDevice {
public:
    KbtStickDown() : FakeInputDevice(1) { bound = {MAPPING_MENU_DOWN, MAPPING_PED_MOVE_Y}; }
    bool IsActionAxisPositive(int32_t action) const override { return action == MAPPING_PED_MOVE_Y; }
};

// A held stick steps the selection once per repeat time, as on every list, and the list follows it: the page's own
// question about the direction does not take the step from the list.
TEST_F(KeyboardControlsScreenTest, HeldStickStepsAndIsFollowed)
{
    KbtStickDown stick;
    CInputDevices::handler[0] = &stick;
    KeyboardControlsScreen screen;
    MenuInput::repeatTime = 0.0;
    testkit::FakeTouchPlatform::time = 10.0;
    screen.Update(0.0f);
    EXPECT_EQ(screen.selected, 1);
    EXPECT_EQ(screen.followSelection, 1);
    testkit::FakeTouchPlatform::time = 10.1;
    screen.Update(0.0f);
    EXPECT_EQ(screen.selected, 1) << "within the repeat time";
    testkit::FakeTouchPlatform::time = 10.3;
    screen.Update(0.0f);
    EXPECT_EQ(screen.selected, 2);
    MenuInput::repeatTime = 0.0;
    CInputDevices::handler[0] = map;
}

// The tabs act on a release inside the tab the touch went down on: the other page, or the default keys saved.
TEST_F(KeyboardControlsScreenTest, Tabs)
{
    KeyboardControlsScreen screen;
    Touch(screen, 2, 200.0f, 75.0f);
    Touch(screen, 0, 200.0f, 75.0f);
    EXPECT_EQ(screen.page, 1) << "no tab before the first draw";
    EXPECT_EQ(screen.pressedTab, -1);

    screen.Draw(0);
    EXPECT_FLOAT_EQ(screen.onFootTab[0], 103.0f);
    EXPECT_FLOAT_EQ(screen.onFootTab[1], 70.0f * 480.0f / 448.0f + 18.0f);
    EXPECT_FLOAT_EQ(screen.vehicleTab[2], 537.0f);
    EXPECT_FLOAT_EQ(screen.defaultsTab[3], 30.0f * 480.0f / 448.0f - 18.0f);

    struct Step {
        const char* what;
        float downX, upX, y;   // y < 0: the on-foot tab's bottom edge
        int32_t page;
        std::vector<int32_t> sounds;
    } steps[] = {
        {"to the vehicle page", 400.0f, 400.0f, 75.0f, 2, {3}},
        {"the current page's tab", 400.0f, 400.0f, 75.0f, 2, {}},
        {"down on foot, up on vehicle", 200.0f, 400.0f, 75.0f, 2, {}},
        {"down between the tabs", 320.0f, 200.0f, 75.0f, 2, {}},
        {"back on foot, on the tab's edges", 313.0f, 103.0f, -1.0f, 1, {3}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        FrontEndSoundLog::Clear();
        screen.scroll = -20.0f;
        const float y = s.y < 0.0f ? screen.onFootTab[1] : s.y;
        Touch(screen, 2, s.downX, y);
        Touch(screen, 0, s.upX, y);
        EXPECT_EQ(screen.page, s.page);
        EXPECT_EQ(screen.bindingRows.count, s.page == 2 ? 30u : 22u);
        EXPECT_EQ(screen.items.count, screen.bindingRows.count);
        EXPECT_EQ(screen.highlights.count, screen.bindingRows.count);
        EXPECT_EQ(Sounds(), s.sounds);
        EXPECT_FLOAT_EQ(screen.scroll, s.sounds.empty() ? -20.0f : 0.0f);
    }

    // The defaults tab puts the default keys back and saves them.
    MenuManager::touchActive = 0;
    BindRow(screen, kFootJump, kKbtNumpad5);
    ASSERT_NE(SavedText().find("KEY_NM5 MAPPING_JUMP"), std::string::npos);
    FrontEndSoundLog::Clear();
    Touch(screen, 2, 300.0f, 75.0f);
    Touch(screen, 0, 320.0f, 30.0f);
    EXPECT_EQ(KeysOf(MAPPING_JUMP, 0), (std::vector<std::pair<int32_t, int32_t>>{{kKbtNumpad5, -1}}));
    EXPECT_NE(SavedText().find("KEY_NM5 MAPPING_JUMP"), std::string::npos) << "released on another tab";
    Touch(screen, 2, 320.0f, 30.0f);
    Touch(screen, 0, 320.0f, 30.0f);
    EXPECT_EQ(KeysOf(MAPPING_JUMP, 0), (std::vector<std::pair<int32_t, int32_t>>{{68, -1}}));
    EXPECT_EQ(SavedText().find("KEY_NM5 MAPPING_JUMP"), std::string::npos);
    EXPECT_NE(SavedText().find("KEY_SPC MAPPING_JUMP NO"), std::string::npos);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
}

// The current page's tab is lit from its first corner; while waiting for a key the dialog box stands over the list.
TEST_F(KeyboardControlsScreenTest, DrawLightsTheCurrentTabAndTheWaitBox)
{
    MakePlayer(PED_DRIVING);
    KeyboardControlsScreen screen;
    screen.alpha = 1.0f;
    // The first corner of the quad with a vertex of this colour, or (-1, -1).
    auto cornerOf = [](const testkit::Im2DRecording& rec, CColourRgba c) {
        for (const testkit::Im2DCall* d : rec.Draws())
            for (const testkit::Im2DVertex& v : d->vertices)
                if (d->vertices.size() == 4 && v.r == c.r && v.g == c.g && v.b == c.b && v.a == c.a)
                    return std::pair<float, float>(v.x, v.y);
        return std::pair<float, float>(-1.0f, -1.0f);
    };
    {
        testkit::Im2DRecording rec;
        screen.Draw(0);
        EXPECT_EQ(cornerOf(rec, CColourRgba(240, 240, 240, 102)),
                  (std::pair<float, float>(327.0f, screen.vehicleTab[1])));
        EXPECT_EQ(cornerOf(rec, CColourRgba(0, 0, 0, 128)).first, -1.0f) << "no wait box";
    }
    Activate(screen, 0);
    testkit::Im2DRecording rec;
    screen.Draw(0);
    EXPECT_EQ(cornerOf(rec, CColourRgba(0, 0, 0, 128)), (std::pair<float, float>(200.0f, 174.0f)));
    EXPECT_EQ(cornerOf(rec, CColourRgba(128, 128, 128, 192)), (std::pair<float, float>(200.0f, 274.0f)));
}

// Without a keyboard every row shows the name of key 100, so every row is marked, and a key ends the wait without
// storing anything.
TEST_F(KeyboardControlsScreenTest, WithoutKeyboardNothingIsStored)
{
    CInputDevices::handler[0] = nullptr;
    KeyboardControlsScreen screen;
    for (uint32_t i = 0; i < screen.bindingRows.count; ++i)
        EXPECT_TRUE(screen.RowConflicts(static_cast<int32_t>(i))) << "row " << i;
    screen.Draw(0);
    EXPECT_EQ(screen.conflict, 1);
    const auto before = KeysOf(MAPPING_JUMP, 0);
    BindRow(screen, kFootJump, kKbtNumpad5);
    EXPECT_EQ(KeyboardControlsScreen::waitingForKey, 0);
    EXPECT_EQ(KeysOf(MAPPING_JUMP, 0), before);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{1, 1}));
}

// The description of the selected row fades in while the previous one fades out.
TEST_F(KeyboardControlsScreenTest, DescriptionsFollowTheSelection)
{
    KeyboardControlsScreen screen;
    screen.selected = 2;
    screen.Update(0.1f);
    EXPECT_STREQ(screen.descKey, "MOB_X58");
    EXPECT_NEAR(screen.descAlpha, 0.3f, 1e-5f);
    screen.Update(0.5f);
    EXPECT_FLOAT_EQ(screen.descAlpha, 1.0f);
    screen.selected = 4;
    screen.Update(0.1f);
    EXPECT_STREQ(screen.prevDescKey, "MOB_X58");
    EXPECT_STREQ(screen.descKey, "MOB_X00");
    EXPECT_NEAR(screen.prevDescAlpha, 0.7f, 1e-5f);
    EXPECT_NEAR(screen.descAlpha, 0.3f, 1e-5f);
    screen.selected = -1;
    screen.Update(0.2f);
    EXPECT_NEAR(screen.descAlpha, 0.0f, 1e-5f);
    EXPECT_STREQ(screen.descKey, "MOB_X00");
}
