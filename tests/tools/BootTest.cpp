#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/camera/GameCamera.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// The running frames (event 26, one a pass of the running state, on the game thread) and what the overlay hook
// sees just before each swap, on the thread that owns the context.
struct FrameProbe {
    std::mutex lock;
    std::vector<Clock::time_point> frames;
    size_t presents = 0;
    std::vector<uint8_t> pixels;   // the last frame, RGBA rows bottom first
    int32_t flowState = -1;        // the game flow's state, read on the game thread that writes it
    std::atomic<bool> capture{false};
};
FrameProbe* g_probe = nullptr;

void ProbeOverlay()
{
    FrameProbe* p = g_probe;
    if (!p)
        return;
    std::vector<uint8_t> frame;
    if (p->capture.load()) {
        // What the swap shows: the screen's framebuffer, whatever the renderer left bound.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
        frame.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    std::lock_guard<std::mutex> hold(p->lock);
    p->presents++;
    if (!frame.empty())
        p->pixels.swap(frame);
}

int32_t FrameRecorder(int32_t code, void* argument)
{
    if (code == 26 && g_probe) {
        std::lock_guard<std::mutex> hold(g_probe->lock);
        g_probe->frames.push_back(Clock::now());
        g_probe->flowState = CGameFlow::state;
    }
    return RelayAppEvent(code, argument);
}

std::vector<uint32_t> g_codes;
void LifecycleSink(uint32_t code, const void*)
{
    g_codes.push_back(code);
    EngineHandlePlatformEvent(code);
}

struct Rgb {
    int r, g, b;
};
Rgb PixelAt(const std::vector<uint8_t>& pixels, float fx, float fyFromTop)
{
    const int x = std::clamp(static_cast<int>(fx * kWidth), 0, kWidth - 1);
    const int y = std::clamp(kHeight - 1 - static_cast<int>(fyFromTop * kHeight), 0, kHeight - 1);
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
}
int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole product in one process: platform start-up, engine start, the game-flow states into the running game on
// a freshly written sample world, a run of frames, and the quit. "MainThread" starts once per process, so this
// file holds one test.
TEST(BootTest, BootsTheSampleWorldRunsFramesAndShutsDownCleanly)
{
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) << error;
    folders.Install();
    OsBundleIndexReset();

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    OsThreadLocalInit();
    OsTimeInit();
    OsInputReset();
    OsAppDelegateReset();
    g_codes.clear();

    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink(LifecycleSink);

    const CVec3 start(testkit::kSampleStart[0], testkit::kSampleStart[1], testkit::kSampleStart[2]);
    CGameCamera::SetStartPosition(start, 0.0f);

    FrameProbe probe;
    g_probe = &probe;
    OsSetOverlayHook(ProbeOverlay);
    CGameFlow::eventRelay = FrameRecorder;
    testing::internal::CaptureStderr();

    bool reachedRunning = false;
    size_t framesAtRunning = 0;
    constexpr size_t kFramesToRun = 120;
    {
        IOSViewController vc;
        ASSERT_TRUE(vc.awakeFromNib(kWidth, kHeight));
        testkit::KeepGLDriverLoaded();
        vc.viewWillAppear();
        IOSAppDelegate app(&vc);
        ASSERT_TRUE(app.didFinishLaunching());

        // Refreshes until the game runs (bounded: 20 s), then until enough frames have been presented.
        const Clock::time_point bootDeadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < bootDeadline && !vc.processEndRequested()) {
            vc.drawFrame();
            {
                std::lock_guard<std::mutex> hold(probe.lock);
                reachedRunning = probe.flowState == CGameFlow::kRunning;
            }
            if (reachedRunning)
                break;
            OsSleepMicroseconds(1000);
        }
        if (reachedRunning) {
            {
                std::lock_guard<std::mutex> hold(probe.lock);
                framesAtRunning = probe.frames.size();
            }
            const Clock::time_point runDeadline = Clock::now() + std::chrono::seconds(15);
            for (;;) {
                size_t frames;
                {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    frames = probe.frames.size();
                }
                if (frames + 5 >= framesAtRunning + kFramesToRun)
                    probe.capture = true;
                if (frames >= framesAtRunning + kFramesToRun || Clock::now() > runDeadline ||
                    vc.processEndRequested())
                    break;
                vc.drawFrame();
                OsSleepMicroseconds(1000);
            }
        }

        // Quit: the lifecycle code 0 reaches the engine, which shuts the game down and joins its threads.
        app.willTerminate();
        EXPECT_FALSE(vc.isAnimating());
    }
    OsSetOverlayHook(nullptr);
    CGameFlow::eventRelay = RelayAppEvent;
    g_probe = nullptr;
    const std::string log = testing::internal::GetCapturedStderr();
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();

    ASSERT_TRUE(reachedRunning) << "the game flow did not reach the running state; state " << CGameFlow::state;

    // Shut-down: code 0 was sent, the game thread is joined and will not start again.
    ASSERT_FALSE(g_codes.empty());
    EXPECT_EQ(g_codes.back(), 0u);
    EXPECT_EQ(MainThreadHandle, nullptr);
    EXPECT_EQ(EnsureMainThread(), 0);

    // Nothing was logged as an error or a failure.
    const std::string lower = Lower(log);
    EXPECT_EQ(lower.find("error"), std::string::npos) << log;
    EXPECT_EQ(lower.find("fail"), std::string::npos) << log;

    // Pacing: the frames came; no stall, and a steady rate even under the sanitizers. The first frames of the
    // running game take the world streamed around the start and build the GPU programs it is drawn with (no
    // shader key list is read yet); the pacing is measured after them.
    constexpr size_t kWarmUpFrames = 5;
    const std::vector<Clock::time_point>& frames = probe.frames;
    ASSERT_GE(frames.size(), framesAtRunning + kFramesToRun) << "frames stopped coming while running";
    std::vector<double> gaps;
    for (size_t i = framesAtRunning + kWarmUpFrames + 1; i < frames.size(); i++)
        gaps.push_back(std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();
    // The loop is paced at the window record's rate (30 a second): not faster, and not far slower.
    const double target = 1000.0 / g_appWindow.frameRate;
    EXPECT_GT(median, target * 0.8) << "median frame time (ms)";
    EXPECT_LT(median, target * 2.5) << "median frame time (ms)";
    EXPECT_LT(worst, 1000.0) << "longest frame (ms)";

    // The picture: the framebuffer of the last frames.
    ASSERT_GT(probe.presents, 0u) << "no frame was presented";
    ASSERT_EQ(probe.pixels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    // The camera stands 8 m behind and 3 m above the start looking north: the ground fills the lower screen, the
    // first tower (36 m high, 60 m ahead) the upper middle, sky the rest of the top rows.
    const Rgb ground = PixelAt(probe.pixels, 0.5f, 0.9f);
    const Rgb tower = PixelAt(probe.pixels, 0.5f, 0.2f);
    // The sky: the commonest colour of the top row.
    std::vector<Rgb> top;
    for (int x = 0; x < kWidth; x++)
        top.push_back(PixelAt(probe.pixels, (x + 0.5f) / kWidth, 0.0f));
    Rgb sky = top[0];
    size_t skyCount = 0;
    for (const Rgb& c : top) {
        const size_t n = static_cast<size_t>(
            std::count_if(top.begin(), top.end(), [&](const Rgb& o) { return Distance(c, o) <= 12; }));
        if (n > skyCount) {
            sky = c;
            skyCount = n;
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i + 3 < probe.pixels.size(); i += 4) {
        const Rgb p = {probe.pixels[i], probe.pixels[i + 1], probe.pixels[i + 2]};
        if (Distance(p, sky) > 24)
            differing++;
    }
    EXPECT_GE(skyCount, static_cast<size_t>(kWidth / 5)) << "sky across the top";
    // The sample colour cycle's day sky is blue, its grass green, the first tower's walls light stone.
    EXPECT_GT(sky.b, sky.r + 40) << "the colour cycle's sky: " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(Distance(ground, sky), 24) << "ground below the camera";
    EXPECT_GT(ground.g, std::max(ground.r, ground.b) + 20)
        << "grass texture on the ground: " << ground.r << "," << ground.g << "," << ground.b;
    EXPECT_GT(Distance(tower, sky), 24) << "the tower ahead";
    EXPECT_GT(Distance(tower, ground), 24) << "the tower's walls: " << tower.r << "," << tower.g << "," << tower.b;
    EXPECT_GT(differing, static_cast<size_t>(kWidth * kHeight / 4)) << "the world fills a good part of the frame";
}

} // namespace
