#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/frontend/ControlsScreen.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/MobileTextures.h"

namespace {

namespace sf = testkit::savefile;

constexpr int32_t kBlocked = 4, kMove = 3, kSelect = 1, kBack = 2;

std::vector<std::string> g_ran;

template <int N>
void Ran()
{
    g_ran.push_back("item" + std::to_string(N));
}

std::vector<std::string> Titles(const FlowScreen& s)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < s.itemCount; ++i)
        out.push_back(s.items[i].titleKey);
    return out;
}

// A 640 x 480 screen (menu units are pixels) with the menu's textures, a user folder for saves and settings, the
// touch platform and clock in the test's hands and no game running.
class FlowScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(textures.Ok());
        TextureDatabase::Activate(textures.db);
        folders.Install();
        CFileAccess::SelectDataFolder("");
        savedState = CGameFlow::state;
        CGameFlow::state = CGameFlow::kFrontEndIdle;
        testkit::FakeTouchPlatform::time = 10.0;
        testkit::FakeTouchPlatform::key0 = 1;
        MenuManager::lastUpdateTime = 10.0;
        MenuManager::worldHidden = 0;
        MenuManager::mapVisible = 0;
        MenuManager::touchActive = 1;
        MenuManager::activeTouch = 0;
        MenuManager::touchState[0] = 1;
        MenuManager::restartRequested = 0;
        MenuManager::loadRequested = 0;
        MainMenuScreen::resumeSlot = -1;
        CScreenMessages::rememberedBriefs[0] = CRememberedBrief{};
        UsageTelemetry::Reset();
        g_appWindow.quitRequested = 0;
        GameRandomSeed(77);
        FrontEndSoundLog::Clear();
        g_ran.clear();
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        GlSetPresentSkip(0);
        MenuManager::restartRequested = 0;
        MenuManager::loadRequested = 0;
        MenuManager::touchState[0] = 1;
        MainMenuScreen::resumeSlot = -1;
        CScreenMessages::rememberedBriefs[0] = CRememberedBrief{};
        g_appWindow.quitRequested = 0;
        CGameFlow::state = savedState;
        CFileAccess::SelectDataFolder("");
    }

    void WriteGoodSlot(int32_t slot, int64_t unixTime = 0) const
    {
        sf::File file;
        file.record = sf::Record(sf::VersionWord(3), "SLOT");
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        const std::string path = folders.WriteUser(name, file.Bytes());
        if (unixTime != 0) {
            const timespec times[2] = {{static_cast<time_t>(unixTime), 0}, {static_cast<time_t>(unixTime), 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    }

    // A flow screen of n items (handlers item0..item4) on top of the stack, faded in.
    FlowScreen* Carousel(uint32_t n, uint32_t selected = 0)
    {
        static constexpr FlowScreen::Handler kHandlers[5] = {Ran<0>, Ran<1>, Ran<2>, Ran<3>, Ran<4>};
        auto* s = new FlowScreen(true, false);
        for (uint32_t i = 0; i < n; ++i)
            s->AddItem("menu_mainplay", "FEP_STG", kHandlers[i]);
        MenuManager::PushScreen(s, true);
        s->selected = selected;
        s->OnEnter();
        s->alpha = 1.0f;
        return s;
    }

    // One update of the screen at dt = 1/30 s with the active touch in the given state at (x, y).
    static void Step(FlowScreen* s, int32_t touchState, float x = 0.0f, float y = 0.0f)
    {
        testkit::FakeTouchPlatform::time += 1.0 / 30.0;
        MenuManager::touchState[0] = touchState;
        MenuManager::touchPos[0][0] = x;
        MenuManager::touchPos[0][1] = y;
        s->Update(1.0f / 30.0f);
    }

    MobileTextures textures{{"menu_selector", "menu_mainpresents", "menu_main1", "menu_main2", "menu_main3",
                             "menu_main4", "menu_mainplay", "menu_mainresume", "menu_mainsettings", "menu_mainstats",
                             "menu_mainbriefs", "menu_maindelete", "menu_maincontrols", "menu_maindisplay",
                             "menu_mainaudio", "menu_mainlanguage", "menu_char0", "menu_char1", "menu_char2",
                             "menu_char3", "menu_char4", "menu_char5", "menu_char6", "menu_char7"},
                            "menu"};
    testkit::TempFolders folders;
    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{0};
    MenuTestScreen menuScreen{&device};
    int32_t savedState = 0;
};

// The start menu offers resume only with a save in the resume slot; the pause menu has four items, five with
// remembered briefs. The resume slot is the newer of 8 and 9 (8 on a tie, 9 with neither), chosen once.
TEST_F(FlowScreensTest, ItemListsOfTheStartAndPauseMenus)
{
    {
        MainMenuScreen start(false, false);
        EXPECT_EQ(Titles(start), (std::vector<std::string>{"FEP_STG", "FEP_OPT"}));
        EXPECT_EQ(MainMenuScreen::resumeSlot, 9);
        EXPECT_NE(start.currentArt, nullptr);
        EXPECT_NE(start.nextArt, start.currentArt);
        EXPECT_NE(start.presentsTexture, nullptr);
    }
    struct Case {
        const char* name;
        int64_t time8, time9;   // 0: no file
        int32_t slot;
    } cases[] = {
        {"only 8", 1000, 0, 8},
        {"only 9", 0, 1000, 9},
        {"9 newer", 1000, 2000, 9},
        {"8 newer", 2000, 1000, 8},
        {"same time", 1500, 1500, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t slot : {8, 9}) {
            char name[CSaveGame::kNameSize];
            CSaveGame::BuildSlotFileName(slot, name);
            std::filesystem::remove(folders.UserFolder() + "/" + name);
        }
        if (c.time8)
            WriteGoodSlot(8, c.time8);
        if (c.time9)
            WriteGoodSlot(9, c.time9);
        MainMenuScreen::resumeSlot = -1;
        MainMenuScreen start(false, false);
        EXPECT_EQ(MainMenuScreen::resumeSlot, c.slot);
        EXPECT_EQ(Titles(start), (std::vector<std::string>{"FEP_RES", "FEP_STG", "FEP_OPT"}));
    }
    // Chosen once per run: a newer slot 9 later changes nothing.
    WriteGoodSlot(9, 5000);
    EXPECT_TRUE(MainMenuScreen::HasResumeSave());
    EXPECT_EQ(MainMenuScreen::resumeSlot, 8);

    CGameFlow::state = CGameFlow::kRunning;
    {
        MainMenuScreen pause(true, true);
        EXPECT_EQ(Titles(pause), (std::vector<std::string>{"FEP_RES", "FEP_OPT", "FEH_STA", "FEP_STG"}));
        EXPECT_EQ(pause.currentArt, nullptr) << "no artwork over a running game";
        EXPECT_EQ(pause.hasBriefs, 0);
    }
    std::snprintf(CScreenMessages::rememberedBriefs[0].key, 8, "BRIEF1");
    MainMenuScreen pause(true, true);
    EXPECT_EQ(Titles(pause), (std::vector<std::string>{"FEP_RES", "FEP_OPT", "FEH_STA", "FEH_BRI", "FEP_STG"}));
    EXPECT_EQ(pause.hasBriefs, 1);
}

// Left and right step through the items with the move sound and stop at the ends with the blocked sound; the
// accept button runs the selected item once the top has faded in, back goes back with its sound.
TEST_F(FlowScreensTest, CarouselByKeys)
{
    FlowScreen* s = Carousel(3);
    device.bound.insert(MAPPING_MENU_LEFT);
    device.bound.insert(MAPPING_MENU_RIGHT);
    device.bound.insert(MAPPING_MENU_ACCEPT);

    device.released = {MAPPING_MENU_LEFT};
    Step(s, 1);
    EXPECT_EQ(s->selected, 0u);
    EXPECT_EQ(FrontEndSoundLog::Count(kBlocked), 1);
    EXPECT_EQ(FrontEndSoundLog::Count(kMove), 0);

    device.released = {MAPPING_MENU_RIGHT};
    Step(s, 1);
    Step(s, 1);
    EXPECT_EQ(s->selected, 2u);
    EXPECT_EQ(FrontEndSoundLog::Count(kMove), 2);
    FrontEndSoundLog::Clear();
    device.released = {MAPPING_MENU_RIGHT};
    Step(s, 1);
    EXPECT_EQ(s->selected, 2u);
    EXPECT_EQ(FrontEndSoundLog::Count(kBlocked), 1);

    // Accept waits for the fade-in.
    device.released = {MAPPING_MENU_ACCEPT};
    s->alpha = 0.5f;
    Step(s, 1);
    EXPECT_TRUE(g_ran.empty());
    s->alpha = 1.0f;
    Step(s, 1);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"item2"}));
    EXPECT_EQ(FrontEndSoundLog::Last(), kSelect);

    device.released.clear();
    testkit::FakeTouchPlatform::key0 = 0;   // released this frame
    Step(s, 1);
    EXPECT_FALSE(MenuManager::IsOpen()) << "back from the only screen closes the menu";
    EXPECT_EQ(FrontEndSoundLog::Last(), kBack);
}

// A quick tap in the carousel band acts by where it lands: the middle runs the selected item at once, the
// neighbours scroll and run once the carousel has settled, the outer fifths jump two; slow taps and taps above the
// band do nothing.
TEST_F(FlowScreensTest, TapZones)
{
    struct Case {
        float x, y;
        double heldSeconds;
        uint32_t selected;
        bool ranAtOnce;
        uint8_t pending;
    } cases[] = {
        {100.0f, 400.0f, 0.1, 0, false, 0}, {119.0f, 400.0f, 0.1, 0, false, 0}, {120.0f, 400.0f, 0.1, 1, false, 1},
        {239.0f, 400.0f, 0.1, 1, false, 1}, {240.0f, 400.0f, 0.1, 2, true, 0},  {400.0f, 400.0f, 0.1, 2, true, 0},
        {401.0f, 400.0f, 0.1, 3, false, 1}, {520.0f, 400.0f, 0.1, 3, false, 1}, {521.0f, 400.0f, 0.1, 4, false, 0},
        {320.0f, 320.0f, 0.1, 2, false, 0}, {320.0f, 400.0f, 0.25, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        MenuManager::CloseAll();
        g_ran.clear();
        FlowScreen* s = Carousel(5, 2);
        Step(s, 2, c.x, c.y);
        testkit::FakeTouchPlatform::time += c.heldSeconds - 1.0 / 30.0;
        Step(s, 0, c.x, c.y);
        if (c.ranAtOnce) {
            EXPECT_EQ(g_ran, (std::vector<std::string>{"item2"}));
            continue;
        }
        EXPECT_TRUE(g_ran.empty());
        EXPECT_EQ(s->selected, c.selected);
        EXPECT_EQ(s->tapPending, c.pending);
    }

    // A neighbour runs once the carousel has settled, and only once.
    MenuManager::CloseAll();
    g_ran.clear();
    FrontEndSoundLog::Clear();
    FlowScreen* s = Carousel(5, 2);
    Step(s, 2, 450.0f, 400.0f);
    Step(s, 0, 450.0f, 400.0f);
    int frames = 0;
    while (g_ran.empty() && frames < 200) {
        Step(s, 1, 450.0f, 400.0f);
        ++frames;
    }
    EXPECT_EQ(g_ran, (std::vector<std::string>{"item3"}));
    EXPECT_GT(frames, 20) << "ran before the carousel settled";
    EXPECT_LT(std::fabs(3.0f - s->scrollPos), 0.04f);
    EXPECT_EQ(FrontEndSoundLog::Count(kMove), 1);
    EXPECT_EQ(FrontEndSoundLog::Last(), kSelect);
}

// A drag moves the carousel no further than one place before the first item and two past the last; the selection
// stays on the items and the carousel eases back to it after the release. A short swipe snaps on to the next item.
TEST_F(FlowScreensTest, DragClampsAndEasesBack)
{
    FlowScreen* s = Carousel(3);
    Step(s, 2, 600.0f, 300.0f);
    for (int i = 0; i < 10; ++i)
        Step(s, 3, 600.0f - 200.0f * static_cast<float>(i + 1), 300.0f);
    EXPECT_FLOAT_EQ(s->scrollPos, 4.0f);
    EXPECT_EQ(s->selected, 2u);
    Step(s, 0, -1400.0f, 300.0f);
    for (int i = 0; i < 120; ++i)
        Step(s, 1, -1400.0f, 300.0f);
    EXPECT_NEAR(s->scrollPos, 2.0f, 0.01f);
    EXPECT_TRUE(g_ran.empty());

    for (int i = 0; i < 10; ++i)
        Step(s, i == 0 ? 2 : 3, 100.0f + 300.0f * static_cast<float>(i), 300.0f);
    EXPECT_FLOAT_EQ(s->scrollPos, -1.0f);
    EXPECT_EQ(s->selected, 0u);

    // A swipe of 0.3 items from item 0 to the right snaps on to item 1.
    MenuManager::CloseAll();
    s = Carousel(3);
    Step(s, 2, 300.0f, 300.0f);
    Step(s, 3, 300.0f - 0.3f / 0.007f, 300.0f);
    EXPECT_EQ(s->selected, 0u);
    Step(s, 0, 300.0f - 0.3f / 0.007f, 300.0f);
    EXPECT_EQ(s->selected, 1u);
}

// The artwork changes after 5 / 0.35 s to the picture that was next, with a new next one; a flow screen pushed over
// another carries the same pictures, timer and layout on, and keeps them after the first is gone.
TEST_F(FlowScreensTest, ArtworkTimingAndTakeOver)
{
    auto* first = new MainMenuScreen(false, false);
    MenuManager::PushScreen(first, true);
    SgTexture* const next = first->nextArt;
    const int32_t refs = next->refCount;
    for (int i = 0; i < 142; ++i)
        first->Update(0.1f);
    EXPECT_NEAR(first->artTimer, 5.0f - 14.2f * 0.35f, 1e-3f);
    EXPECT_NE(first->currentArt, next);
    first->Update(0.1f);
    EXPECT_FLOAT_EQ(first->artTimer, 5.0f);
    EXPECT_EQ(first->currentArt, next);
    EXPECT_EQ(next->refCount, refs) << "the reference moved with the picture";
    ASSERT_NE(first->nextArt, nullptr);
    EXPECT_NE(first->nextArt, first->currentArt);
    first->Update(1.0f);
    first->artLayout = 2;

    auto* settings = new SettingsScreen();
    MenuManager::PushScreen(settings, true);
    EXPECT_EQ(settings->currentArt, first->currentArt);
    EXPECT_EQ(settings->nextArt, first->nextArt);
    EXPECT_FLOAT_EQ(settings->artTimer, first->artTimer);
    EXPECT_EQ(settings->artLayout, 2);
    SgTexture* const shown = settings->currentArt;
    const int32_t shownRefs = shown->refCount;
    delete first;
    MenuManager::screens[0] = nullptr;
    EXPECT_EQ(shown->refCount, shownRefs - 1);
    EXPECT_EQ(settings->currentArt, shown);
}

// The settings page writes the settings file when it is left, though nothing changed.
TEST_F(FlowScreensTest, LeavingTheSettingsPageWritesTheSettingsFile)
{
    MenuManager::PushScreen(new MainMenuScreen(false, false), true);
    auto* settings = new SettingsScreen();
    MenuManager::PushScreen(settings, true);
    EXPECT_EQ(Titles(*settings), (std::vector<std::string>{"FEC_RED", "FEH_LOA", "FEO_DIS", "FEO_AUD", "FEO_LAN"}));
    settings->alpha = 1.0f;
    const std::string file = folders.UserFolder() + "/vrx_qz.set";
    ASSERT_FALSE(std::filesystem::exists(file));
    testkit::FakeTouchPlatform::key0 = 0;
    Step(settings, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(MenuManager::pending, MenuManager::screens[0]) << "a step back to the start menu";
    MenuManager::ApplyPendingScreen();
    EXPECT_EQ(MenuManager::count, 1u);
}

// On the start menu, holding platform key 0 raises the quit request every frame it is held and nothing else
// happens; the pause menu ignores it.
TEST_F(FlowScreensTest, HoldingKeyZeroOnTheStartMenuQuits)
{
    auto* start = new MainMenuScreen(false, false);
    MenuManager::PushScreen(start, true);
    testkit::FakeTouchPlatform::key0 = 3;
    for (int i = 0; i < 3; ++i) {
        g_appWindow.quitRequested = 0;
        Step(start, 1);
        EXPECT_EQ(g_appWindow.quitRequested.load(), 1) << i;
        EXPECT_FLOAT_EQ(start->alpha, 0.0f) << "nothing else happens";
    }
    MenuManager::CloseAll();
    g_appWindow.quitRequested = 0;
    CGameFlow::state = CGameFlow::kRunning;
    auto* pause = new MainMenuScreen(true, true);
    MenuManager::PushScreen(pause, true);
    Step(pause, 1);
    EXPECT_EQ(g_appWindow.quitRequested.load(), 0);
    EXPECT_GT(pause->alpha, 0.0f);
}

// With no usable save and no game running, the play item starts a new game at once and closes the menu; with a
// save it opens the start-game page.
TEST_F(FlowScreensTest, PlayStartsANewGameOrOpensTheStartGamePage)
{
    MenuManager::PushScreen(new MainMenuScreen(false, false), true);
    MainMenuScreen::OnStartGame();
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_EQ(MenuManager::restartRequested, 1);

    MenuManager::restartRequested = 0;
    WriteGoodSlot(3);
    MenuManager::PushScreen(new MainMenuScreen(false, false), true);
    MainMenuScreen::OnStartGame();
    EXPECT_EQ(MenuManager::restartRequested, 0);
    ASSERT_EQ(MenuManager::count, 2u);
    auto* page = dynamic_cast<StartGameScreen*>(MenuManager::Top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Titles(*page), (std::vector<std::string>{"FES_NGA", "FET_LG", "FES_DEL"}));
    EXPECT_EQ(page->currentArt, static_cast<FlowScreen*>(MenuManager::screens[0])->currentArt);
}

// The start-game page opens the load page (loading at once outside a game) and the delete page as pending screens,
// and its new-game item starts a new game and closes the menu.
TEST_F(FlowScreensTest, StartGamePageItems)
{
    MenuManager::PushScreen(new MainMenuScreen(false, false), true);
    MenuManager::PushScreen(new StartGameScreen(), true);
    StartGameScreen::OnLoadGame();
    auto* load = dynamic_cast<LoadScreen*>(MenuManager::pending);
    ASSERT_NE(load, nullptr);
    ASSERT_GT(load->items.count, 0u);
    EXPECT_EQ(static_cast<SaveSelectScreen::SaveSelection*>(load->items.data[0])->inGame, 0);
    MenuManager::ApplyPendingScreen();
    StartGameScreen::OnDeleteGame();
    EXPECT_NE(dynamic_cast<DeleteScreen*>(MenuManager::pending), nullptr);
    MenuManager::ApplyPendingScreen();

    StartGameScreen::OnNewGameCheck();
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_EQ(MenuManager::restartRequested, 1);
}

// The carousel's selected icon sits centred under the arc at (320, 389) with a half size of 21, the next one is
// smaller and to the right; the artwork covers the upper three quarters in six strips.
TEST_F(FlowScreensTest, CarouselAndArtworkGeometry)
{
    auto* start = new MainMenuScreen(false, false);
    MenuManager::PushScreen(start, true);
    start->alpha = 1.0f;
    testkit::Im2DRecording rec;
    start->Draw(0);
    bool selectedIcon = false, neighbourIcon = false;
    int strips = 0;
    for (const testkit::Im2DCall* d : rec.Draws()) {
        if (d->vertices.size() != 4)
            continue;
        const testkit::Im2DVertex* v = d->vertices.data();
        const float w = v[1].x - v[0].x, h = v[2].y - v[0].y;
        if (std::fabs(w - 42.0f) < 0.01f && std::fabs(h - 42.0f) < 0.01f) {
            EXPECT_NEAR(v[0].x + 21.0f, 320.0f, 0.01f);
            EXPECT_NEAR(v[0].y + 21.0f, 389.2f, 0.1f);
            EXPECT_EQ(v[0].a, 254);
            selectedIcon = true;
        }
        if (std::fabs(w - 36.0f) < 0.01f && std::fabs(h - 36.0f) < 0.01f && v[0].x > 320.0f)
            neighbourIcon = true;
        if (v[0].y == 0.0f && v[2].y == 360.0f && v[3].y == 360.0f)
            ++strips;
    }
    EXPECT_TRUE(selectedIcon);
    EXPECT_TRUE(neighbourIcon);
    EXPECT_EQ(strips, 6) << "at the start only the current picture shows in each strip";
}

// The controls page lists the rows of the active device kind, with restore defaults apart at the bottom; restore
// resets every row and counts the controls page's restore.
TEST_F(FlowScreensTest, ControlsPageRowsByDeviceKind)
{
    struct Case {
        int32_t kind;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"FEC_ADJ", "FEC_TOU", "FEC_STE", "MOB_ACC", "FEC_ILU", "MOB_BIK", "MOB_ANA", "MOB_ATC", "MOB_RTD"}},
        {1, {"FEC_ADJ", "FEC_TOU", "FEC_STE", "MOB_ACC", "FEC_ILU", "MOB_JYX", "MOB_JYY", "MOB_ATC", "MOB_RTD"}},
        {2, {"FEC_KEY", "FEC_TOU", "FEC_STE", "MOB_ACC", "FEC_ILU", "MOB_MSX", "MOB_MSY", "MOB_ATC", "MOB_RTD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        device.kind = c.kind;
        ControlsScreen page;
        EXPECT_STREQ(page.title, "FEC_RED");
        EXPECT_EQ(page.lastItemApart, 1);
        std::vector<std::string> rows;
        for (uint32_t i = 0; i < page.items.count; ++i) {
            const SelectScreen::Selection* row = page.items.data[i];
            if (auto* f = dynamic_cast<const SelectScreen::FunctionSelection*>(row))
                rows.push_back(f->textKey);
            else if (auto* s = dynamic_cast<const SelectScreen::SettingSelection*>(row))
                rows.push_back(s->textKey);
        }
        EXPECT_EQ(rows, c.rows);
    }

    CMobileSettings::Init();
    CMobileSettingRow& aim = CMobileSettings::rows[35];
    const int32_t saved = aim.value;
    aim.value = aim.defaultValue == aim.minimum ? aim.maximum : aim.minimum;
    ControlsScreen page;
    SelectScreen::OnRestoreDefaults(&page, 0);
    EXPECT_EQ(aim.value, aim.defaultValue);
    EXPECT_EQ(UsageTelemetry::State().usageCounters[26], 1);
    aim.value = saved;
}

// A list row steps on with right (wrapping at the maximum) and back with left (wrapping at the minimum); a slider row
// moves 20 steps a second while held and a touch grabs it only strictly inside its track.
TEST_F(FlowScreensTest, SettingRowsStepWrapAndSlide)
{
    CMobileSettings::Init();
    const int32_t listRow = 35;
    CMobileSettingRow& list = CMobileSettings::rows[listRow];
    ASSERT_EQ(list.isSlider, 0);
    const int32_t savedList = list.value;
    ControlsScreen page;
    SelectScreen::SettingSelection row("MOB_ATC", listRow);
    device.bound = {MAPPING_MENU_LEFT, MAPPING_MENU_RIGHT};
    MenuManager::touchState[0] = 1;
    list.value = list.maximum;
    device.released = {MAPPING_MENU_RIGHT};
    row.HandleInput(&page, 0.0f);
    EXPECT_EQ(list.value, list.minimum);
    device.released = {MAPPING_MENU_LEFT};
    row.HandleInput(&page, 0.0f);
    EXPECT_EQ(list.value, list.maximum);
    EXPECT_EQ(FrontEndSoundLog::Count(kSelect), 2);
    list.value = savedList;

    int32_t sliderRow = -1;
    for (int32_t r : {3, 8, 15, 18, 23, 25, 26, 31, 32})
        if (CMobileSettings::rows[r].isSlider == 1 && CMobileSettings::rows[r].maximum - CMobileSettings::rows[r].minimum >= 20)
            sliderRow = r;
    ASSERT_GE(sliderRow, 0);
    CMobileSettingRow& slider = CMobileSettings::rows[sliderRow];
    const int32_t savedSlider = slider.value;
    slider.value = slider.minimum;
    SelectScreen::SettingSelection bar("FEC_STE", sliderRow);
    device.released.clear();
    device.down = {{MAPPING_MENU_RIGHT, 1.0f}};
    for (int i = 0; i < 10; ++i)
        bar.HandleInput(&page, 0.05f);
    EXPECT_EQ(slider.value, slider.minimum + 9) << "the accumulator must pass 1 before a step";
    device.down.clear();

    bar.sliderLeft = 100.0f;
    bar.sliderRight = 300.0f;
    for (float x : {100.0f, 300.0f}) {
        testkit::FakeTouchPlatform::time += 0.1;
        MenuManager::touchState[0] = 2;
        MenuManager::touchPos[0][0] = x;
        bar.HandleInput(&page, 0.0f);
        EXPECT_EQ(bar.grabbed, 0) << x;
    }
    MenuManager::touchPos[0][0] = 200.0f;
    bar.HandleInput(&page, 0.0f);
    EXPECT_EQ(bar.grabbed, 1);
    MenuManager::touchState[0] = 3;
    MenuManager::touchPos[0][0] = 250.0f;
    bar.HandleInput(&page, 0.0f);
    EXPECT_EQ(slider.value, slider.minimum + static_cast<int32_t>(0.75f * static_cast<float>(slider.maximum - slider.minimum)));
    MenuManager::touchState[0] = 0;
    bar.HandleInput(&page, 0.0f);
    EXPECT_EQ(bar.grabbed, 0);
    slider.value = savedSlider;
}

} // namespace
