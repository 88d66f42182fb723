/*
 * Checks how application events are relayed, how the engine starts and stops, and what the window
 * defaults hold. Test doubles can replace the global handler and the engine call table; they write
 * each call into one shared log and answer as the globals below tell them, so a test can compare
 * the exact order of calls and make one chosen step fail. Other tests leave the doubles out and
 * drive the game's own code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsHostPaths.h"
#include "testkit/TempFolders.h"

namespace {

std::vector<std::string> g_log;
int32_t g_failAt = -1;          // handler event that answers 0
int32_t g_answer = 2;           // handler answer for other events
const char* g_failCall = "";    // engine call that fails

// Answers 2 unless told otherwise, which the relay takes as not handled. The event is logged
// before the answer is chosen, so a refused event still shows in the log.
int32_t LoggingHandler(int32_t code, void*)
{
    g_log.push_back("event " + std::to_string(code));
    return code == g_failAt ? 0 : g_answer;
}

int32_t Call(const char* name)
{
    g_log.push_back(name);
    return std::strcmp(name, g_failCall) == 0 ? 0 : 1;
}

// The entries are positional: init, open, start, stop, close, term. The last three undo the first
// three in reverse order.
AppEngineCalls RecordingCalls()
{
    return {[](const SgMemoryFunctions*, uint32_t, uint32_t) { return Call("init"); },
            [](void*) { return Call("open"); },
            [] { return Call("start"); },
            [] { return Call("stop"); },
            [] { return Call("close"); },
            [] { return Call("term"); }};
}

class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_failAt = -1;
        g_answer = 2;
        g_failCall = "";
    }
    // The handler and the call table are globals that outlive the fixture; a double left in place
    // would answer the events of the next test.
    void TearDown() override
    {
        appGameHandler = CGameApp::HandleEvent;
        appEngineCalls = AppDefaultEngineCalls();
        g_appWindow.quitRequested = 0;
    }
};

TEST_F(AppEventsTest, RelayDefaultsApplyOnlyWhenTheHandlerDoesNotHandle)
{
    appGameHandler = LoggingHandler;
    char vms[] = "-vms";
    char other[] = "-x";
    struct Case {
        int32_t code;
        void* argument;
        int32_t expected;
    } cases[] = {{3, nullptr, 1}, {10, nullptr, 1}, {23, nullptr, 1}, {25, nullptr, 1}, {37, vms, 1},
                 {37, other, 0}, {99, nullptr, 2}, {4, nullptr, 2}, {26, nullptr, 2}};
    // The handler answers 2 here, so a result of 0 or 1 comes from the relay. Event 37 depends on
    // its argument: "-vms" gives 1 and "-x" gives 0. Codes 99, 4 and 26 pass the 2 through.
    for (const Case& c : cases)
        EXPECT_EQ(RelayAppEvent(c.code, c.argument), c.expected) << c.code;

    // Event 1 passes event 2 to the handler.
    g_log.clear();
    EXPECT_EQ(RelayAppEvent(1, nullptr), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"event 1", "event 2"}));

    // A handled event keeps the handler's answer.
    g_answer = 0;
    EXPECT_EQ(RelayAppEvent(3, nullptr), 0);
}

TEST_F(AppEventsTest, QuitIsNotedEvenWhenTheHandlerClaimsIt)
{
    appGameHandler = LoggingHandler;
    // An answer of 1 counts as handled, so the relay's defaults are out of play and the quit still
    // has to be noted.
    g_answer = 1;
    g_appWindow.quitRequested = 0;
    EXPECT_EQ(RelayAppEvent(30, nullptr), 1);
    EXPECT_EQ(g_appWindow.quitRequested.load(), 1);
}

TEST_F(AppEventsTest, FrameFlagIsOneAfterAnyOtherEvent)
{
    // The game handler itself: two frames in a row see 1 then 0; any other event in between makes the next 1 again.
    CGameApp::lastEventWasFrame = 0;
    CGameApp::HandleEvent(38, nullptr);
    EXPECT_EQ(CGameApp::lastEventWasFrame, 0);
    CGameApp::lastEventWasFrame = 1;
    CGameApp::HandleEvent(38, nullptr);
    EXPECT_EQ(CGameApp::lastEventWasFrame, 0);
    EXPECT_EQ(CGameApp::HandleEvent(38, nullptr), 1);
    EXPECT_EQ(CGameApp::HandleEvent(99, nullptr), 2);
}

TEST_F(AppEventsTest, EngineStartUnwindsOnlyAsFarAsTheFailingStep)
{
    appGameHandler = LoggingHandler;
    appEngineCalls = RecordingCalls();
    using V = std::vector<std::string>;
    // Each row gives the failing call or event, the result and the full log. With event 23
    // refused, open has already succeeded, so close and term follow; stop does not, as start was
    // never reached. With open failing, only term follows.
    struct Case {
        const char* failCall;
        int32_t failEvent;
        int32_t result;
        V log;
    } cases[] = {
        {"", -1, 1, {"init", "event 3", "event 9", "event 4", "open", "event 23", "start", "event 10"}},
        {"init", -1, 0, {"init"}},
        {"", 9, 0, {"init", "event 3", "event 9"}},
        {"", 4, 0, {"init", "event 3", "event 9", "event 4"}},
        {"open", -1, 0, {"init", "event 3", "event 9", "event 4", "open", "term"}},
        {"", 23, 0, {"init", "event 3", "event 9", "event 4", "open", "event 23", "close", "term"}},
        {"start", -1, 0, {"init", "event 3", "event 9", "event 4", "open", "event 23", "start", "close", "term"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        g_failCall = c.failCall;
        g_failAt = c.failEvent;
        EXPECT_EQ(AppEngineStart(nullptr), c.result) << c.failCall << c.failEvent;
        EXPECT_EQ(g_log, c.log) << c.failCall << c.failEvent;
    }
    g_log.clear();
    g_failCall = "";
    AppEngineStop();
    EXPECT_EQ(g_log, (V{"stop", "close", "term"}));
}

TEST_F(AppEventsTest, EngineStartAndStopDriveTheSceneLibrary)
{
    // Both values are the opposite of those expected after the start, so the checks below pass
    // only if the start sets them.
    SgTextureSetMipmapping(0);
    SgTextureSetAutoMipmapping(1);
    ASSERT_EQ(RelayAppEvent(21, nullptr), 1);
    EXPECT_TRUE(SgEngineIsOpen());
    EXPECT_EQ(sgEngine->state, SG_ENGINE_STARTED);
    EXPECT_EQ(SgTextureGetMipmapping(), 1);
    EXPECT_EQ(SgTextureGetAutoMipmapping(), 0);
    // The input callback slot was registered during the start.
    EXPECT_EQ(g_appWindow.callbacks[2].enabled, 1);
    ASSERT_NE(CGameApp::mainCamera, nullptr);
    EXPECT_EQ(CGameCamera::sceneCamera, CGameApp::mainCamera);
    // The shut-down releases the game's scene before the engine stops: nothing keeps the destroyed camera.
    EXPECT_EQ(RelayAppEvent(22, nullptr), 1);
    EXPECT_FALSE(SgEngineIsOpen());
    EXPECT_EQ(CGameApp::mainCamera, nullptr);
    EXPECT_EQ(CGameApp::sceneWorld, nullptr);
    EXPECT_EQ(CGameCamera::sceneCamera, nullptr);
    EXPECT_FALSE(CGameCamera::sceneCameraMatrix.attached);
    // The game's end follows the stop, as on the game thread: the texture pool the start made goes with it.
    EXPECT_EQ(RelayAppEvent(25, nullptr), 1);
    EXPECT_FALSE(CTextureDictPool::IsCreated());
}

TEST_F(AppEventsTest, CallbackSlots)
{
    // The slots live in the global window, so this clears what an earlier test may have
    // registered.
    AppSetWindowDefaults();
    EXPECT_EQ(AppInvokeInputCallback(31, nullptr), 2);   // before event 4
    // Slots run from 0 to 2. Id 3 is refused with 0, and the next call still gives 2 rather than
    // 7, so the input slot was not touched.
    EXPECT_EQ(AppRegisterCallback(3, [](int32_t, void*) { return 7; }), 0);
    EXPECT_EQ(AppInvokeInputCallback(31, nullptr), 2);
    EXPECT_EQ(AppRegisterCallback(2, [](int32_t code, void*) { return code + 1; }), 1);
    EXPECT_EQ(AppInvokeInputCallback(31, nullptr), 32);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_appWindow.callbacks[i].id, i);
}

TEST_F(AppEventsTest, WindowDefaultsAndLanguage)
{
    // These start away from their defaults, so a field that the call leaves alone fails the test.
    g_appWindow.width = 1;
    g_appWindow.frameRate = 20;
    g_appWindow.quitRequested = 1;
    CGameFlow::state = 9;
    ASSERT_EQ(AppSetWindowDefaults(), 1);
    EXPECT_STREQ(g_appWindow.title, "VRX: Solvanna");
    EXPECT_EQ(g_appWindow.width, 640);
    EXPECT_EQ(g_appWindow.height, 480);
    EXPECT_EQ(g_appWindow.frameRate, 30);
    EXPECT_EQ(g_appWindow.quitRequested.load(), 0);
    EXPECT_NE(g_appWindow.auxiliary, nullptr);
    EXPECT_EQ(CGameFlow::state, 0);
    EXPECT_EQ(CMobileSettings::rows[CMobileSettings::kLanguage].value, CFrontEndOptions::languageIndex);

    // Input and expected text language. Inputs can share a result: 4 and 5 both give 4, while 9,
    // 12, 19 and 20 give 0 just as input 0 does.
    const int32_t table[][2] = {{0, 0}, {4, 4}, {5, 4}, {6, 1}, {7, 1}, {8, 2}, {9, 0}, {10, 3},
                                {11, 5}, {12, 0}, {14, 6}, {19, 0}, {20, 0}};
    for (const auto& row : table)
        EXPECT_EQ(AppTextLanguageFor(row[0]), row[1]) << row[0];
}

// The frame-rate line shows only when the user's shell.cfg asks for it.
TEST_F(AppEventsTest, TheShellSettingsSwitchTheFrameRateLine)
{
    const OsHostFolders saved = OsHostGetFolders();
    testkit::TempFolders folders;
    folders.Install();
    const struct {
        const char* file;   // null: no shell.cfg
        uint8_t shown;
    } cases[] = {{nullptr, 0},
                 {"ServiceDomain=localhost\nShowFps=1\n", 1},
                 {"ShowFps=1\r\n", 1},
                 {"ShowFps=0\n", 0},
                 {"ShowFps=yes\n", 0},
                 {"showfps=1\n", 0}};
    for (const auto& c : cases) {
        // The row without a file has to stay first: the loop never removes shell.cfg, and later
        // rows write to the same name.
        if (c.file)
            folders.WriteUser("shell.cfg", c.file);
        // 7 matches no expected value, so a pass proves that the call wrote the field, even where
        // the answer is 0.
        CFrontEndOptions::showFps = 7;
        ASSERT_EQ(AppSetWindowDefaults(), 1);
        EXPECT_EQ(CFrontEndOptions::showFps, c.shown) << (c.file ? c.file : "no file");
    }
    CFrontEndOptions::showFps = 0;
    OsHostSetFolders(saved);
}

TEST_F(AppEventsTest, CopyPathTurnsSlashesAround)
{
    // The result is a string of its own that the caller must hand to AppReleasePath, which accepts
    // null as well.
    char* path = AppCopyPath("models/generic/a.txd");
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "models\\generic\\a.txd");
    AppReleasePath(path);
    AppReleasePath(nullptr);
}

} // namespace
