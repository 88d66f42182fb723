/*
 * Drives the app delegate, the view controller, touch input and the display-link routine by hand,
 * with events and refreshes made by the tests. Outgoing notices arrive as numeric codes at a
 * process-wide sink, where most tests record them in g_codes and compare their order. The
 * display-link tests also plug a small engine with real render and game threads into the platform
 * layer. Their UI thread must keep calling drawFrame, because the render thread waits in
 * OsSwapBuffers until a refresh presents its frame.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "OS/EAGLView.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/TempFolders.h"

namespace {

std::vector<uint32_t> g_codes;
void CodeSink(uint32_t code, const void*) { g_codes.push_back(code); }

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsTimeInit();
        OsAppDelegateReset();
        g_codes.clear();
        OsSetPlatformEventSink(CodeSink);
    }
    // The sink is shared by the whole process, so it is detached before another test can send
    // codes into it.
    void TearDown() override { OsSetPlatformEventSink(nullptr); }
};

SDL_Event WindowEvent(Uint8 kind)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}

TEST_F(LifecycleTest, FocusLossAndGainAfterLaunch)
{
    IOSViewController vc;
    vc.startAnimation();
    IOSAppDelegate app(&vc);
    // After launch has finished, losing focus alone sends both 21 and 8. Before that, resigning
    // sends only 21 and the background notice brings the 8, as the next test shows.
    OsSetLaunchFinished();
    int audio = 0;
    // Only the address matters. The context reads as null while the app is inactive, and the same
    // pointer is back once focus returns.
    OsAudioSetContext(&audio);

    EXPECT_TRUE(app.handleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED))); // first focus: not a return
    EXPECT_TRUE(g_codes.empty());

    app.handleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8}));
    EXPECT_EQ(OsIsAppActive(), 0);
    EXPECT_FALSE(vc.isAnimating());
    EXPECT_EQ(OsAudioGetContext(), nullptr);

    app.handleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8, 9}));
    EXPECT_EQ(OsIsAppActive(), 1);
    EXPECT_TRUE(vc.isAnimating());
    EXPECT_EQ(OsAudioGetContext(), &audio);

    app.willTerminate();
    EXPECT_EQ(g_codes.back(), 0u);
    EXPECT_FALSE(vc.isAnimating());
}

TEST_F(LifecycleTest, BeforeLaunchFinishesTheBackgroundNoticePauses)
{
    IOSAppDelegate app(nullptr);
    // Launch has not been marked as finished, so resigning stops at 21. The delegate is also built
    // without a view controller and must cope with that.
    app.willResignActive();
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21}));
    app.didEnterBackground();
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8}));
    app.didBecomeActive();
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8, 9}));
    // Minimising a window is resign plus background.
    g_codes.clear();
    app.handleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8}));
    app.handleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{21, 8, 9}));
}

TEST_F(LifecycleTest, MemoryWarningAndKeyboardNotices)
{
    IOSViewController vc;
    IOSAppDelegate app(&vc);
    SDL_Event low{};
    low.type = SDL_APP_LOWMEMORY;
    EXPECT_TRUE(app.handleEvent(low));
    vc.keyboardAppearing(); // no text wanted: nothing
    // This flag decides whether a keyboard notice goes out: the call before it adds nothing, and
    // the one after it adds code 10.
    vc.wantsKeyboard = true;
    vc.keyboardDisappearing();
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{20, 10}));
}

TEST(IOSViewController, AnimationIntervalBelowOneIsIgnored)
{
    IOSViewController vc;
    vc.setAnimationFrameInterval(0);
    EXPECT_EQ(vc.animationFrameInterval(), 1);
    vc.startAnimation();
    // Changing the interval while the animation runs must leave it running.
    vc.setAnimationFrameInterval(2);
    EXPECT_EQ(vc.animationFrameInterval(), 2);
    EXPECT_TRUE(vc.isAnimating());
}

TEST(IOSViewController, InsertedTextBecomesKeyPairsInOrder)
{
    OsInputReset();
    // Static so that the lambda below can use it without a capture. It outlives the test body,
    // which is why it is cleared before use.
    static std::vector<int32_t> chars;
    chars.clear();
    OsSetPlatformEventSink([](uint32_t code, const void* r) {
        // Code 1 is stored as a positive character and code 2 as a negative one, so one list shows
        // both the pairing and the order. Other codes are left alone, since their record may not
        // be a key event.
        if (code == 1 || code == 2)
            chars.push_back(static_cast<const OsKeyEventRecord*>(r)->character * (code == 1 ? 1 : -1));
    });
    IOSViewController vc;
    // The two bytes C3 A9 are UTF-8 for a single code point, so they must give one pair with 0xE9
    // and not two. deleteBackward arrives as character 8.
    vc.insertText("a\xC3\xA9z"); // a, e-acute, z
    vc.deleteBackward();
    OsSetPlatformEventSink(nullptr);
    EXPECT_EQ(chars, (std::vector<int32_t>{'a', -'a', 0xE9, -0xE9, 'z', -'z', 8, -8}));
}

TEST(IOSViewController, TiltFlipsAndOrientationFollowsTheSample)
{
    IOSViewController vc;
    OsGetPlatformSettings().orientation = 4;
    // The rows run in order on one controller, and each starts from the state the last one left.
    // In the second row 0.3 * 9.8 = 2.94 is too little to change the flip, so it stays true from
    // the first. In the last, x = -0.8 flips again and also passes -0.75, which gives orientation
    // 3.
    struct Case {
        double x, y;
        bool flipped;
        int32_t orientation;
    } cases[] = {
        {-0.6, 0.0, true, 4},   // tx = -5.88: flipped
        {0.3, 0.0, true, 4},    // between: keeps the last state
        {0.8, 0.0, false, 4},   // tx = 7.84: unflipped; x >= 0.75 gives 4
        {0.5, -0.9, false, 1},
        {0.1, 0.2, false, 1},   // within 0.75 keeps the code
        {-0.8, 0.0, true, 3},
    };
    for (const Case& c : cases) {
        vc.outputAccelerationData(c.x, c.y, -1.0);
        EXPECT_EQ(vc.tiltFlipped, c.flipped) << c.x;
        EXPECT_EQ(OsGetPlatformSettings().orientation, c.orientation) << c.x << " " << c.y;
    }
    float x = 0, y = 0, z = 0;
    OsMotionGet(&x, &y, &z);
    // The last sample has tx = -0.8 * 9.8 = -7.84, and negation while flipped makes it 7.84.
    EXPECT_FLOAT_EQ(y, float(0.8 * 9.8)); // (ty, tx, tz) negated while flipped
}

TEST(IOSViewController, UserFileDeleteStaysInTheUserFolder)
{
    testkit::TempFolders folders;
    folders.Install();
    const std::string user = folders.UserFolder();
    folders.WriteUser("slot1.b", "x");
    // A real file outside the user folder, so the final check can show that none of the refused
    // paths removed it.
    const std::string outside = testkit::WriteFile(folders.Root() + "/outside.b", "x", 1);

    EXPECT_EQ(std::string(OsDocumentsPath("slot1.b")), user + "/slot1.b");
    EXPECT_EQ(std::string(OsDocumentsPath(nullptr)), user);
    EXPECT_EQ(OsDeleteUserFile(0, "slot1.b"), 0);
    EXPECT_FALSE(testkit::FileExists(user + "/slot1.b"));
    // A missing file returns the same 3 as a refused path, so a caller cannot tell the two apart
    // by the result.
    EXPECT_EQ(OsDeleteUserFile(0, "slot1.b"), 3); // already gone
    // The second path first goes down into "sub" and then climbs out, so looking only at how a
    // path begins would not catch it.
    for (const char* bad : {"../outside.b", "sub/../../outside.b", "..", "/etc/hostname", ""})
        EXPECT_EQ(OsDeleteUserFile(0, bad), 3) << bad;
    EXPECT_TRUE(testkit::FileExists(outside));
}

TEST(EAGLView, LeftMouseButtonIsTouchSlotZero)
{
    OsTimeInit();
    OsInputReset();
    // The reset alone does not leave the slots ready: this ageing step frees them, and a touch can
    // then take slot zero.
    OsTouchIdleUpdate(0.016);
    EAGLView view;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 120;
    e.button.y = 80;
    EXPECT_TRUE(view.handleTouchEvent(e));
    // SDL_Event is a union, so the motion and button members share storage. Writing the motion
    // position leaves the button number from the press intact, and the release below is still one
    // of the left button.
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 140;
    e.motion.y = 90;
    view.handleTouchEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = 140;
    e.button.y = 90;
    view.handleTouchEvent(e);
    // Press, move and release all came before this first advance, yet the touch is still seen for
    // one frame as state 2. The next advance brings it to 0, while the position stays at the last
    // point.
    OsInputFrameAdvance(1);
    EXPECT_EQ(OsTouchGetState(0, 0), 2);
    OsInputFrameAdvance(1);
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
    int32_t x = 0, y = 0;
    OsTouchGetPosition(0, &x, &y, nullptr);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 90);
    e.type = SDL_KEYDOWN;
    EXPECT_FALSE(view.handleTouchEvent(e));
}

// ---- The display-link routine, headless ----

struct FakeEngine {
    // These members are atomic because the UI, render and game threads share them.
    std::atomic<int> startCalls{0}, ensureCalls{0};
    std::atomic<bool> uiOwnedContextAtStart{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> presented{false};
    // Starts at -1 so that the 0 expected later can only come from the render thread's own call.
    std::atomic<int> madeCurrent{-1};
    // Not atomic: the render thread fills it before it sets presented, and the test reads it only
    // after it has seen presented.
    unsigned char pixel[4] = {};
    OsThread* render = nullptr;
    OsThread* game = nullptr;
    bool failStart = false;
};
// The engine callbacks take no argument for their state, so they find it here. It points into the
// fixture, and threads that use it must be joined before TearDown clears it.
FakeEngine* g_engine = nullptr;

// Runs on the render thread: takes the context, draws one green frame, waits for it to be
// presented and gives the context back. presented is set only after OsSwapBuffers returns, so it
// stands for a completed handover.
void RenderBody(void*)
{
    FakeEngine& f = *g_engine;
    f.madeCurrent = OsMakeGLContextCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, f.pixel);
    OsSwapBuffers(); // waits for the UI thread's present step
    f.presented = true;
    OsReleaseGLContext();
}

void GameBody(void*)
{
    while (!g_engine->quit) {
        OsInputFrameAdvance(1);
        OsSleepMicroseconds(500);
    }
}

int32_t FakeStartFirstFrame()
{
    FakeEngine& f = *g_engine;
    ++f.startCalls;
    // Recorded before the release below, which would make the answer false.
    f.uiOwnedContextAtStart = OsGLContextOwnedByCaller();
    if (f.failStart)
        return 0;
    // A GL context can be current on only one thread at a time, so the UI thread lets go before
    // the render thread exists. The failure path above returns with the context still held.
    OsReleaseGLContext();
    f.render = OsThreadCreate(RenderBody, nullptr, 0, "RenderQueue", 0, 3);
    return f.render ? 1 : 0;
}

// The first call creates the game thread, and later calls only report whether it still runs. A 0
// from a later call is how the display-link routine learns that the game has ended.
int32_t FakeEnsureMainThread()
{
    FakeEngine& f = *g_engine;
    ++f.ensureCalls;
    if (!f.game) {
        f.game = OsThreadCreate(GameBody, nullptr, 0, "MainThread", 0, 2);
        if (!f.game)
            return 0;
        // Waits for the thread to be running, since the next refresh would otherwise take a slow
        // start for an ended thread.
        while (!OsThreadIsRunning(f.game) && !f.quit)
            OsSleepMicroseconds(100);
        return 1;
    }
    return OsThreadIsRunning(f.game) ? 1 : 0;
}

void FakeSink(uint32_t code, const void*)
{
    g_codes.push_back(code);
    // Code 0 shuts the game thread down. quit has to be set before the join, or GameBody would
    // loop forever, and clearing the pointer lets a later code 0 pass without a second join.
    if (code == 0 && g_engine->game) {
        g_engine->quit = true;
        OsThreadJoin(g_engine->game);
        OsThreadDestroy(g_engine->game);
        g_engine->game = nullptr;
    }
}

class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::UseHeadlessDevices();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0);
        OsTimeInit();
        OsInputReset();
        OsAppDelegateReset();
        g_codes.clear();
        // Set before the entry points and the sink are registered, because those functions
        // dereference it.
        g_engine = &engine;
        OsEngineEntry entry;
        entry.startFirstFrame = FakeStartFirstFrame;
        entry.ensureMainThread = FakeEnsureMainThread;
        OsSetEngineEntry(entry);
        OsSetPlatformEventSink(FakeSink);
    }
    void TearDown() override
    {
        // The sink and the engine entry are detached first, so nothing can call into them once
        // g_engine is null.
        OsSetPlatformEventSink(nullptr);
        OsSetEngineEntry(OsEngineEntry{});
        g_engine = nullptr;
        SDL_Quit();
    }
    FakeEngine engine;
};

TEST_F(DisplayLinkTest, StartsTheEngineThenTheGameThreadAndServesAPresentFromTheRenderThread)
{
    {
        // The inner scope destroys the controller before the final check that Instance() has been
        // cleared.
        IOSViewController vc;
        ASSERT_TRUE(vc.awakeFromNib(320, 200));
        EXPECT_EQ(OsScreenWidth(), 320);
        EXPECT_EQ(OsScreenHeight(), 200);
        EXPECT_TRUE(OsGLContextOwnedByCaller());
        vc.viewWillAppear();

        vc.drawFrame(); // refresh 1: engine start on the UI thread, which holds the context
        EXPECT_EQ(engine.startCalls, 1);
        EXPECT_TRUE(engine.uiOwnedContextAtStart);
        EXPECT_EQ(engine.ensureCalls, 0);

        vc.drawFrame(); // refresh 2: the game thread
        EXPECT_EQ(engine.ensureCalls, 1);
        ASSERT_NE(engine.game, nullptr);

        // A touch begun now finds the slots freed by refresh 2's ageing.
        OsTouchEvent(2, 50, 60, OsSystemUptime(), 0.0f);
        EXPECT_EQ(OsTouchRawSlot(0).state, 2);

        // The render thread is blocked until a refresh serves its present request, so this loop
        // has to keep drawing and cannot simply wait. 30000 turns of at least 1 ms make the half
        // minute.
        for (int i = 0; i < 30000 && !engine.presented; ++i) {   // a hang guard of half a minute
            vc.drawFrame();
            OsSleepMicroseconds(1000);
        }
        EXPECT_TRUE(engine.presented);
        EXPECT_EQ(engine.madeCurrent, 0);
        // Green at full strength is the colour RenderBody cleared to, so its drawing reached the
        // framebuffer.
        EXPECT_EQ(engine.pixel[1], 255);
        EXPECT_FALSE(vc.request_SwapBuffers);
        ASSERT_NE(engine.render, nullptr);
        OsThreadJoin(engine.render);
        OsThreadDestroy(engine.render);

        IOSAppDelegate app(&vc);
        // Terminating sends code 0, on which FakeSink joins the game thread and clears its
        // pointer. An ending asked for this way does not set the controller's own end request.
        app.willTerminate();
        EXPECT_EQ(g_codes.back(), 0u);
        EXPECT_EQ(engine.game, nullptr);
        EXPECT_FALSE(vc.processEndRequested());
    }
    EXPECT_EQ(IOSViewController::Instance(), nullptr);
}

TEST_F(DisplayLinkTest, TwoPresentsInOneRefreshAskForARedraw)
{
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    // No drawFrame runs between these two calls, so both presents fall in the same refresh. The
    // first is only counted, and the second asks for a redraw.
    vc.swapBuffers();
    EXPECT_EQ(vc.presentCount(), 1);
    EXPECT_FALSE(vc.needsDisplay());
    vc.swapBuffers();
    EXPECT_TRUE(vc.needsDisplay());
}

TEST_F(DisplayLinkTest, EngineStartFailureSendsQuit)
{
    // Set before the first refresh, because that is when the engine starts. The start then returns
    // 0 before any thread is created, so there is nothing to join.
    engine.failStart = true;
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    vc.drawFrame();
    EXPECT_EQ(g_codes, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(vc.processEndRequested());
}

TEST_F(DisplayLinkTest, EndedGameThreadEndsTheProcess)
{
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    vc.drawFrame();
    vc.drawFrame();
    ASSERT_NE(engine.game, nullptr);
    for (int i = 0; i < 30000 && !engine.presented; ++i) {   // a hang guard of half a minute
        vc.drawFrame();
        OsSleepMicroseconds(1000);
    }
    // An ASSERT and not an EXPECT: without a present the render thread would still wait in
    // OsSwapBuffers, and joining it below would hang.
    ASSERT_TRUE(engine.presented);
    // Ends the game thread directly instead of through code 0, so the controller has to notice it
    // by itself when the ensure call returns 0.
    engine.quit = true;
    OsThreadJoin(engine.game);
    OsThreadJoin(engine.render);
    OsThreadDestroy(engine.render);
    for (int i = 0; i < 100 && !vc.processEndRequested(); ++i)
        vc.drawFrame();
    EXPECT_TRUE(vc.processEndRequested());
    EXPECT_EQ(g_codes.back(), 0u);
}

TEST(DisplayLinkStart, NoVideoFailsTheStartCleanly)
{
    const char* was = getenv("SDL_VIDEODRIVER");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string driver = was ? was : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // Starts events only. Video is left to awakeFromNib, which then meets the driver name that
    // does not exist.
    SDL_Init(SDL_INIT_EVENTS);
    {
        IOSViewController vc;
        EXPECT_FALSE(vc.awakeFromNib(64, 64));
    }
    SDL_Quit();
    // A variable that was not set before is removed again and not left as an empty value, so later
    // tests see the environment as it was.
    if (was)
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(OsGLContextAvailable());
}

} // namespace
