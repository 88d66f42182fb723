#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "Code/scene/CutscenePlayer.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"

namespace {

std::vector<std::string> g_calls;

// A screen that writes every call the stack makes on it into g_calls.
class RecordingScreen : public MenuScreen {
public:
    RecordingScreen(std::string name, bool allowsMap = false)
        : MenuScreen(true), name(std::move(name)), allowsMap(allowsMap)
    {
    }
    ~RecordingScreen() override { g_calls.push_back(name + ".delete"); }
    void Update(float dt) override
    {
        g_calls.push_back(name + ".Update");
        MenuScreen::Update(dt);
    }
    void Draw(int32_t index) override { g_calls.push_back(name + ".Draw" + std::to_string(index)); }
    void OnEnter() override { g_calls.push_back(name + ".OnEnter"); }
    void TakeOver(MenuScreen* previousTop) override
    {
        g_calls.push_back(name + ".TakeOver" + (previousTop ? static_cast<RecordingScreen*>(previousTop)->name : ""));
    }
    bool AllowsMap() const override { return allowsMap; }

    std::string name;
    bool allowsMap;
};

size_t Count(const std::string& call)
{
    size_t n = 0;
    for (const std::string& c : g_calls)
        n += c == call;
    return n;
}

// A 640 x 480 screen (menu units are pixels), the touch platform and clock in the test's hands, a game running,
// the scene library up for what the menu draws, and user folders of its own for what closing the menu saves.
class MenuStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ok());
        folders.Install();
        testkit::FakeTouchPlatform::time = 10.0;
        MenuManager::lastUpdateTime = 10.0;
        MenuManager::mapVisible = 0;
        MenuManager::mapFade = 0.0f;
        MenuManager::worldHidden = 0;
        savedState = CGameFlow::state;
        CGameFlow::state = CGameFlow::kRunning;
        g_calls.clear();
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        GlSetPresentSkip(0);
        CGameFlow::state = savedState;
    }
    // One frame of dt seconds.
    static void Frame(double dt)
    {
        testkit::FakeTouchPlatform::time += dt;
        MenuManager::Update();
    }

    testkit::SceneEngineScope scene;
    testkit::TempFolders folders;
    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{1};
    MenuTestScreen menuScreen{&device};
    int32_t savedState = 0;
};

// A push without `now` waits; a second one first lets the older pending screen in. The next update applies the
// newer one once the top has faded out, and every new screen starts in key/pad navigation.
TEST_F(MenuStackTest, PendingScreensEnterInOrder)
{
    auto* a = new RecordingScreen("A");
    auto* b = new RecordingScreen("B");
    MenuManager::PushScreen(a, false);
    EXPECT_EQ(MenuManager::count, 0u);
    EXPECT_TRUE(MenuManager::IsOpen());
    MenuManager::PushScreen(b, false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.OnEnter"}));
    EXPECT_EQ(MenuManager::count, 1u);
    EXPECT_EQ(MenuManager::pending, b);

    a->alpha = 0.5f;
    MenuManager::touchActive = 1;
    Frame(0.05);   // A fades to 0.25
    EXPECT_EQ(MenuManager::count, 1u);
    EXPECT_FLOAT_EQ(a->alpha, 0.25f);
    Frame(0.05);   // to 0
    Frame(0.05);   // B enters
    EXPECT_EQ(MenuManager::count, 2u);
    EXPECT_EQ(MenuManager::Top(), b);
    EXPECT_EQ(MenuManager::pending, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.OnEnter", "B.OnEnter"})) << "no update while a screen waits";
    EXPECT_EQ(MenuManager::touchActive, 0);

    // A push with `now` enters at once, after the screen on top was told.
    auto* c = new RecordingScreen("C");
    MenuManager::PushScreen(c, true);
    EXPECT_EQ(MenuManager::count, 3u);
    EXPECT_EQ(g_calls.back(), "C.OnEnter");
    EXPECT_EQ(g_calls[g_calls.size() - 2], "C.TakeOverB");
    EXPECT_GE(MenuManager::capacity, 3u);
}

// Back from a deeper screen waits for the top to fade to 0, then removes it and gives the screen below exactly one
// OnEnter. Back from the only screen closes the menu in the same call and the game resumes: clock running, two
// presents skipped.
TEST_F(MenuStackTest, BackFadesOutFirstAndTheLastScreenClosesTheMenuAtOnce)
{
    MenuManager::Open();
    ASSERT_TRUE(CFrameClock::userPause.load());
    auto* a = new RecordingScreen("A");
    auto* b = new RecordingScreen("B");
    MenuManager::PushScreen(a, true);
    MenuManager::PushScreen(b, true);
    b->alpha = 1.0f;
    g_calls.clear();

    b->Back();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.TakeOverB"}));
    EXPECT_EQ(MenuManager::pending, a);
    int frames = 0;
    while (MenuManager::count == 2 && frames < 100) {
        Frame(0.05);
        ++frames;
    }
    EXPECT_EQ(frames, 5) << "four frames of fading, then the step back";
    EXPECT_EQ(MenuManager::count, 1u);
    EXPECT_EQ(Count("B.delete"), 1u);
    EXPECT_EQ(Count("A.OnEnter"), 1u);
    EXPECT_EQ(Count("B.Update"), 0u);

    a->Back();
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_EQ(Count("A.delete"), 1u);
    EXPECT_FALSE(CFrameClock::userPause.load());
    EXPECT_EQ(GlGetPresentSkip(), 2);
    // The touch widgets ignore the confirm key (the back key that may have closed the menu) in this frame and the
    // next.
    EXPECT_EQ(MenuManager::inputCooldown, 2);
    MenuManager::PushScreen(new RecordingScreen("C"), true);
    Frame(0.05);
    EXPECT_EQ(MenuManager::inputCooldown, 1);
    Frame(0.05);
    Frame(0.05);
    EXPECT_EQ(MenuManager::inputCooldown, 0);
    MenuManager::PopScreen(true, false);
    EXPECT_EQ(MenuManager::inputCooldown, 2);
    MenuManager::inputCooldown = 0;

    // Out of a game no presents are skipped.
    GlSetPresentSkip(0);
    CGameFlow::state = CGameFlow::kFrontEndIdle;
    MenuManager::PushScreen(new RecordingScreen("D"), true);
    MenuManager::PopScreen(false, false);
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_EQ(GlGetPresentSkip(), 0);
    // keep-open leaves the menu open with nothing on the stack.
    MenuManager::PushScreen(new RecordingScreen("E"), true);
    MenuManager::PopScreen(true, true);
    EXPECT_EQ(MenuManager::count, 0u);
}

// At 2.16:1 the backdrop window is 0.864 wide and never leaves the texture; the first frame after the set-up is
// grey above 0, a pan chosen later starts black.
TEST_F(MenuStackTest, BackdropPanStaysInsideItsTexture)
{
    renderWidth = 1080;
    renderHeight = 500;
    GameRandomSeed(1234);
    MenuManager::InitBackgroundPan();
    EXPECT_NEAR(MenuManager::panWindow[0], 0.864f, 1e-6f);
    EXPECT_FLOAT_EQ(MenuManager::panWindow[1], 0.4f);
    EXPECT_NEAR(std::hypot(MenuManager::panPos[0] - MenuManager::panStart[0],
                           MenuManager::panPos[1] - MenuManager::panStart[1]),
                0.15f, 1e-5f);

    MenuManager::PushScreen(new RecordingScreen("A"), true);
    {
        testkit::Im2DRecording rec;
        MenuManager::Draw();
        const auto draws = rec.Draws();
        ASSERT_GE(draws.size(), 2u);
        EXPECT_GT(draws[0]->vertices[0].r, 0) << "the backdrop is lit in the first frame";
        EXPECT_LE(draws[0]->vertices[0].r, 50);
        EXPECT_NEAR(draws[0]->vertices[3].u - draws[0]->vertices[0].u, 0.864f, 1e-5f);
    }
    bool newPan = false;
    for (int i = 0; i < 20000; ++i) {
        const float startX = MenuManager::panStart[0];
        Frame(0.1);
        ASSERT_GE(MenuManager::panPos[0], 0.0f) << i;
        ASSERT_LE(MenuManager::panPos[0], 0.136f + 1e-6f) << i;
        ASSERT_GE(MenuManager::panPos[1], 0.0f) << i;
        ASSERT_LE(MenuManager::panPos[1], 0.6f + 1e-6f) << i;
        if (MenuManager::panStart[0] != startX && !newPan) {
            newPan = true;
            testkit::Im2DRecording rec;
            MenuManager::Draw();
            EXPECT_EQ(rec.Draws()[0]->vertices[0].r, 0) << "a new pan starts black";
        }
    }
    EXPECT_TRUE(newPan);
}

// A quick tap in the upper two thirds opens the map page over a screen that allows it: 199 ms at y 319 does, 200 ms
// or y 320 does not. Nothing opens it over an absent world.
TEST_F(MenuStackTest, MapPageTapThresholds)
{
    struct Case {
        int32_t ms, y;
        bool hidden;
        uint8_t opens;
    } cases[] = {{199, 319, false, 1}, {200, 319, false, 0}, {199, 320, false, 0}, {50, 100, true, 0}};
    for (const Case& c : cases) {
        MenuManager::CloseAll();
        MenuManager::PushScreen(new RecordingScreen("A", true), true);
        MenuManager::worldHidden = c.hidden ? 1 : 0;
        MenuManager::touchActive = 1;
        testkit::FakeTouchPlatform::time = 20.0;
        Frame(0.0);
        testkit::FakeTouchPlatform::Down(0, 300, c.y);
        Frame(0.0);
        testkit::FakeTouchPlatform::Advance();
        testkit::FakeTouchPlatform::Up(0);
        Frame(c.ms / 1000.0);
        testkit::FakeTouchPlatform::Advance();
        EXPECT_EQ(MenuManager::mapVisible, c.opens) << c.ms << " ms at y " << c.y;
        MenuManager::mapVisible = 0;
    }
}

// The top screen is updated and drawn with its stack index; the pause request opens no menu during a cut-scene.
TEST_F(MenuStackTest, TheTopRunsAndACutsceneHoldsThePauseBack)
{
    auto* a = new RecordingScreen("A");
    MenuManager::PushScreen(a, true);
    g_calls.clear();
    Frame(0.05);
    {
        testkit::Im2DRecording rec;
        MenuManager::Draw();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Update", "A.Draw0"}));
    MenuManager::CloseAll();

    CCutscenePlayer::cutsceneRunning = 1;
    testkit::FakeTouchPlatform::key0 = 0;   // Escape released
    Frame(0.05);
    EXPECT_FALSE(MenuManager::IsOpen());
    CCutscenePlayer::cutsceneRunning = 0;
    testkit::FakeTouchPlatform::key0 = 1;
}

} // namespace
