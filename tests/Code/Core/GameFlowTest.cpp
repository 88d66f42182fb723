#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgWorld.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/RoadSigns.h"
#include "OS/OsInput.h"
#include "OS/OsShellBridges.h"
#include "OS/OsThread.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"

namespace {

// Where the tests register the script's on-mission variable.
constexpr uint16_t kOnMissionVar = 64;

// Simulated time: the clock's timer and the pacing sleep both run on it.
uint64_t g_nowUs = 0;
std::vector<int32_t> g_events;

uint64_t FakeTimer() { return g_nowUs; }
void FakeSleep(int32_t us) { g_nowUs += static_cast<uint64_t>(us); }

int32_t RecordEvent(int32_t code, void*)
{
    g_events.push_back(code);
    // A frame (and a front-end frame) starts with the clock update.
    if (code == 26 || code == 27)
        CFrameClock::Update();
    return 1;
}

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowUs = 1000000;
        g_events.clear();
        CFrameClock::timerFunction = FakeTimer;
        CFrameClock::Init();
        CGameFlow::eventRelay = RecordEvent;
        CGameFlow::sleepMicroseconds = FakeSleep;
        CGameFlow::state = 0;
        CGameFlow::firstStartPending = 1;
        MenuManager::restartRequested = 0;
        MenuManager::loadRequested = 0;
        MenuManager::CloseAll();
        CScriptEngine::twoPlayerFrameRate = 0;
        CScriptEngine::onMissionVarOffset = 0;
        CSerialStream::failed = false;
        framesAllowed = 1;
        g_appWindow.quitRequested = 0;
        folders.Install();
        // The boot data builds render pipelines: the scene library is started, as the engine start leaves it.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        ASSERT_EQ(SgWorldPluginAttach(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        DestroyBuildingPipelines();
        DestroyReflectivePipeline();
        // The game shuts its shadow cameras and glyph atlases down before the engine stops.
        CRealTimeShadowManager::Shutdown();
        CNumberPlates::Shutdown();
        CRoadSigns::Shutdown();
        atlases.reset();
        device.reset();
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
        CFrameClock::timerFunction = nullptr;
        CGameFlow::eventRelay = RelayAppEvent;
        CGameFlow::sleepMicroseconds = OsSleepMicroseconds;
    }

    // A new game's stages read the plate and sign glyph atlases, which need a raster device.
    void ProvideGlyphAtlases()
    {
        device = std::make_unique<testkit::SceneDevice>();
        atlases = std::make_unique<testkit::GlyphAtlasTextures>();
        ASSERT_TRUE(atlases->Ok());
    }

    int m_display = 0;
    // The boot writes its start-up cache into the user folder.
    testkit::TempFolders folders;
    std::unique_ptr<testkit::SceneDevice> device;
    std::unique_ptr<testkit::GlyphAtlasTextures> atlases;

    static int32_t FramesIn(uint64_t simulatedUs)
    {
        g_events.clear();
        const uint64_t end = g_nowUs + simulatedUs;
        while (g_nowUs < end)
            CGameFlow::Update();
        int32_t frames = 0;
        for (int32_t e : g_events)
            frames += e == 26;
        return frames;
    }
};

TEST_F(GameFlowTest, BootWalksToTheFrontEndAndALoadStartsInTheSameStep)
{
    std::vector<int32_t> states;
    for (int i = 0; i < 4; ++i) {
        CGameFlow::Update();
        states.push_back(CGameFlow::state);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{5, 6, 7, 7}));
    EXPECT_EQ(CGameFlow::flowRanOnce, 1);
    EXPECT_TRUE(MenuManager::IsOpen());   // the start menu
    EXPECT_EQ(g_events, std::vector<int32_t>{27});
    EXPECT_EQ(g_appWindow.frameRate, 30);

    // A pending load runs game initialisation in the same call, which ends the loop pass for the restart.
    ProvideGlyphAtlases();
    MenuManager::loadRequested = 1;
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 9);
    EXPECT_EQ(MenuManager::restartRequested, 1);
    EXPECT_EQ(CLoadingProgress::active.load(), 1);   // the load keeps the loading screen
    EXPECT_EQ(CLoadingProgress::stepTotal, 170) << "the save's blocks add 30 steps";

    EXPECT_TRUE(CGameFlow::HandleRestart());
    EXPECT_EQ(MenuManager::loadRequested, 0);
    EXPECT_EQ(MenuManager::restartRequested, 0);
    EXPECT_EQ(CGameFlow::firstStartPending, 0);
    EXPECT_EQ(CLoadingProgress::active.load(), 0);
    EXPECT_EQ(framesAllowed.load(), 0);
    EXPECT_EQ(CGameFlow::state, 9);
}

TEST_F(GameFlowTest, RestartTable)
{
    // A new game from the boot menu: the next pass initialises the game.
    ProvideGlyphAtlases();
    CGameFlow::state = 7;
    MenuManager::restartRequested = 1;
    EXPECT_TRUE(CGameFlow::HandleRestart());
    EXPECT_EQ(CGameFlow::state, 8);
    EXPECT_EQ(CGameFlow::firstStartPending, 0);
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 9);
    EXPECT_EQ(CLoadingProgress::active.load(), 0);

    // A new game from within the game reloads and stays running.
    MenuManager::restartRequested = 1;
    EXPECT_TRUE(CGameFlow::HandleRestart());
    EXPECT_EQ(CGameFlow::state, 9);
    EXPECT_EQ(MenuManager::restartRequested, 0);

    // Quitting ends the game thread from any state.
    for (int32_t s : {9, 7, 0}) {
        CGameFlow::state = s;
        EXPECT_FALSE(CGameFlow::HandleRestart()) << s;
    }
}

TEST_F(GameFlowTest, ANewGameWhoseStageStopsEndsTheStartWithAFailureStatus)
{
    // Without the plate glyph atlas the first stage stops: the game does not run an empty world but shows why until
    // the player confirms (Return, pressed before the pass), then quits with a failure status.
    CGameFlow::state = CGameFlow::kGameInit;
    OsInputReset();
    OsKeyboardInjectKey('\r');
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, CGameFlow::kGameInit);
    EXPECT_EQ(OsExitStatus(), 1);
    EXPECT_EQ(g_appWindow.quitRequested, 1);
    EXPECT_EQ(CLoadingProgress::active.load(), 0);
    EXPECT_NE(std::string(StartupStopReason()).find("texture \"platecharset\""), std::string::npos)
        << StartupStopReason();
    EXPECT_TRUE(std::find(g_events.begin(), g_events.end(), 26) == g_events.end()) << "no frame of a game ran";
    OsSetExitStatus(0);
    OsInputReset();
}

TEST_F(GameFlowTest, RunningStatePacesFramesAtTheWindowRate)
{
    struct Case {
        uint8_t twoPlayer;
        int32_t menuScreens;
        int32_t rate;
        int32_t minFrames, maxFrames;   // in 10 simulated seconds, checked every 100 microseconds
    } cases[] = {
        {0, 0, 30, 295, 300},
        {1, 0, 20, 195, 200},
        {1, 1, 30, 295, 300},   // with the menu open the two-player switch is ignored
    };
    for (const Case& c : cases) {
        CGameFlow::state = 9;
        CScriptEngine::twoPlayerFrameRate = c.twoPlayer;
        MenuManager::count = static_cast<uint32_t>(c.menuScreens);
        const int32_t frames = FramesIn(10000000);
        EXPECT_EQ(g_appWindow.frameRate, c.rate);
        EXPECT_GE(frames, c.minFrames) << c.rate;
        EXPECT_LE(frames, c.maxFrames) << c.rate;
    }

    // No frames while the loop is between restarts.
    framesAllowed = 0;
    EXPECT_EQ(FramesIn(1000000), 0);
}

TEST_F(GameFlowTest, AnOverrunFrameIsFollowedAtOnceWithoutCatchUp)
{
    CGameFlow::state = 9;
    g_nowUs += 500000;   // a stall of half a second
    EXPECT_EQ(FramesIn(100), 1);
    EXPECT_EQ(FramesIn(30000), 0);
}

TEST_F(GameFlowTest, AutoSaveReasons)
{
    struct Case {
        int32_t state;
        uint8_t onMission;
        int32_t reason;
        int32_t saved;
    } cases[] = {
        {9, 0, 0, 1}, {9, 0, 1, 1}, {9, 0, 2, 1}, {9, 0, 3, 1}, {9, 0, 4, 1}, {9, 0, 5, 1}, {9, 0, 6, 0},
        {9, 1, 0, 1}, {9, 1, 1, 0}, {9, 1, 3, 0}, {9, 1, 4, 0}, {9, 1, 5, 1},
        {7, 0, 3, 0}, {0, 0, 0, 0},
    };
    CFrameClock::Update();   // the clock runs, so the save suspends it
    for (const Case& c : cases) {
        CGameFlow::state = c.state;
        // The script's registered on-mission variable.
        CScriptEngine::onMissionVarOffset = kOnMissionVar;
        CScriptEngine::WriteGlobalInt(kOnMissionVar, c.onMission);
        EXPECT_EQ(CGameFlow::AutoSave(c.reason, "event"), c.saved)
            << "state " << c.state << " mission " << int(c.onMission) << " reason " << c.reason;
        EXPECT_EQ(CGameFlow::lastAutoSaveReason, c.reason);
        EXPECT_EQ(CFrameClock::suspendDepth, 0);
    }

    // The saves went to slot 9; one that cannot be written opens the save-failed screen and the game goes on.
    EXPECT_TRUE(testkit::FileExists(folders.UserFolder() + "/VRXQZsf10.b"));
    EXPECT_FALSE(MenuManager::IsOpen());
    CGameFlow::state = 9;
    CScriptEngine::WriteGlobalInt(kOnMissionVar, 0);
    std::filesystem::create_directories(folders.UserFolder() + "/VRXQZsf10.b.tmp");
    EXPECT_EQ(CGameFlow::AutoSave(3, nullptr), 1);
    EXPECT_FALSE(CSerialStream::failed);
    EXPECT_TRUE(MenuManager::IsOpen());
}

TEST_F(GameFlowTest, UnenteredWaitStatesMoveOnOnlyWithInput)
{
    CGameFlow::state = 1;
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 2);
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 2);
    CGameFlow::skipRequested = 1;
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 3);
    CGameFlow::Update();
    CGameFlow::Update();
    EXPECT_EQ(CGameFlow::state, 5);
    CGameFlow::skipRequested = 0;
}

TEST(GameFlowStartup, TheDataStageRunsWhateverTheBootStageAnswers)
{
    static std::vector<std::string> stages;
    static int32_t bootAnswer, dataAnswer;
    CGameFlow::bootDataStage = [] {
        stages.emplace_back("boot");
        return bootAnswer;
    };
    CGameFlow::gameDataStage = [] {
        stages.emplace_back("data");
        return dataAnswer;
    };
    // Boot answer, data answer, whether the game thread is then told to quit.
    const int32_t table[][3] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}};
    for (const auto& row : table) {
        stages.clear();
        bootAnswer = row[0];
        dataAnswer = row[1];
        g_appWindow.quitRequested = 0;
        CGameFlow::state = CGameFlow::kStartupData;
        CGameFlow::Update();
        EXPECT_EQ(stages, (std::vector<std::string>{"boot", "data"})) << row[0] << row[1];
        EXPECT_EQ(g_appWindow.quitRequested, row[2]) << row[0] << row[1];
        EXPECT_EQ(CGameFlow::state, CGameFlow::kDownloadCheck);
    }
    CGameFlow::bootDataStage = InitialiseBootData;
    CGameFlow::gameDataStage = LoadGameDataOnce;
    g_appWindow.quitRequested = 0;
    CGameFlow::state = 0;
}

} // namespace
