#pragma once
// The game played as a person plays it, in real time, in a child process: the real start-up on the real clock, the
// frames read back as they are shown, at about 15 a second (the drawing thread is held to that pace, as a loaded
// host gives), and a person on a thread of his own who looks at the latest frame, decides, and gives input through
// SDL alone: keys, the mouse's motion and its left button. Nothing he decides on comes from the game's state.

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Code/Core/GameThread.h"
#include "OS/EAGLView.h"
#include "OS/MainViewController.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "testkit/TexDbWriter.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/FrameReadBack.h"

namespace screen_play {

using Clock = std::chrono::steady_clock;
using child_game::Report;

// The drawing thread's pace: a frame every 1/15 s at most.
constexpr std::chrono::microseconds kFramePeriod{66667};

// ---- what is seen: the frames as shown ----------------------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A frame as read back, with (0, 0) the top left pixel.
struct Frame {
    int32_t width = 0, height = 0;
    int64_t number = 0;
    std::vector<uint8_t> rgba;   // rows from the bottom up
    Rgb At(int32_t x, int32_t y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* c =
            &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return {c[0], c[1], c[2]};
    }
};
using FramePtr = std::shared_ptr<const Frame>;

inline std::mutex g_frameLock;
inline std::condition_variable g_frameShown;
inline FramePtr g_latest;
inline int64_t g_framesShown = 0;
inline std::atomic<bool> g_stopping{false};

// On the drawing thread, before each swap: the shell's overlay, the pace, and the frame handed to the person.
inline void FrameProbe()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    UiOverlayDraw(OsScreenWidth(), OsScreenHeight());
    static Clock::time_point last;
    const Clock::time_point due = last + kFramePeriod;
    if (Clock::now() < due)
        std::this_thread::sleep_until(due);
    last = Clock::now();
    if (OsScreenWidth() > 0 && OsScreenHeight() > 0) {
        auto frame = std::make_shared<Frame>();
        frame->width = OsScreenWidth();
        frame->height = OsScreenHeight();
        frame->rgba = ReadShownFrame(frame->width, frame->height);
        std::lock_guard<std::mutex> hold(g_frameLock);
        frame->number = ++g_framesShown;
        g_latest = std::move(frame);
    }
    g_frameShown.notify_all();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// The first frame shown after `after` (the number of a frame seen before); null once the game has ended.
inline FramePtr NextFrame(int64_t after)
{
    std::unique_lock<std::mutex> hold(g_frameLock);
    // A hang guard only: the game shows frames all the time.
    g_frameShown.wait_for(hold, std::chrono::seconds(120),
                          [after] { return g_stopping.load() || (g_latest && g_latest->number > after); });
    return g_latest && g_latest->number > after ? g_latest : nullptr;
}

// Writes a frame as a PNG picture (for a look at what the person saw when a step failed).
inline bool SaveFrame(const Frame& f, const std::string& path)
{
    std::vector<uint8_t> rows(f.rgba.size());
    const size_t stride = static_cast<size_t>(f.width) * 4;
    for (int32_t y = 0; y < f.height; ++y)
        std::copy_n(&f.rgba[static_cast<size_t>(f.height - 1 - y) * stride], stride,
                    &rows[static_cast<size_t>(y) * stride]);
    for (size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 255;
    return testkit::WritePng(path, static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height), 6, 8, rows);
}

// ---- what is done: input through SDL --------------------------------------------------------------------------

inline void PushKey(SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

// A tap: the key pressed and let go at once, between two frames.
inline void Tap(SDL_Scancode key)
{
    PushKey(key, true);
    PushKey(key, false);
}

// The left button at (x, y), in points of the window.
inline void PushButton(float x, float y, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    SDL_PushEvent(&e);
}

inline void Click(float x, float y)
{
    PushButton(x, y, true);
    PushButton(x, y, false);
}

// The fire button, where the captured pointer rests: the middle of the window.
inline void Fire(bool down)
{
    PushButton(QXAppDelegate::kScreenWidth * 0.5f, QXAppDelegate::kScreenHeight * 0.5f, down);
}

// The mouse moved by (dx, dy) pixels: right turns the view right, down turns it down.
inline void MoveMouse(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(QXAppDelegate::kScreenWidth * 0.5f) + dx;
    e.motion.y = static_cast<Sint32>(QXAppDelegate::kScreenHeight * 0.5f) + dy;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

// The keys held, changed to exactly `keys`.
class Keys {
public:
    void Hold(std::vector<SDL_Scancode> keys)
    {
        for (SDL_Scancode k : m_held)
            if (std::find(keys.begin(), keys.end(), k) == keys.end())
                PushKey(k, false);
        for (SDL_Scancode k : keys)
            if (std::find(m_held.begin(), m_held.end(), k) == m_held.end())
                PushKey(k, true);
        m_held = std::move(keys);
    }
    void LetGo() { Hold({}); }

private:
    std::vector<SDL_Scancode> m_held;
};

// ---- the game: the application as the executable runs it, the frames probed and the window closed on request ----

inline std::atomic<bool> g_quitWanted{false};

class ScreenApp : public QXAppDelegate {
public:
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        OsSetOverlayHook(FrameProbe);
    }
    void runLoopPass() override
    {
        // The window closed, as SDL tells of it: the window's close, then the quit that the last window's close
        // brings.
        if (g_quitWanted && !m_quitPushed) {
            m_quitPushed = true;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            if (mainViewController && mainViewController->glView())
                e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(mainViewController->glView()->window()));
            SDL_PushEvent(&e);
            e = {};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        QXAppDelegate::runLoopPass();
    }

private:
    bool m_quitPushed = false;
};

// The game on the given folders, on the real clock, with `person` playing it on a thread of his own; once he is done
// the window is closed. The game's exit status.
inline int PlayGame(const std::string& dataFolder, const std::string& userFolder, std::function<void()> person)
{
    OsHostFolders folders;
    folders.dataFolder = dataFolder;
    folders.userFolder = userFolder;
    OsHostSetFolders(folders);
    EngineInstallEntry();
    std::thread player([person = std::move(person)] {
        person();
        g_quitWanted = true;
    });
    const int status = child_game::RunApplication<ScreenApp>();
    {
        std::lock_guard<std::mutex> hold(g_frameLock);
        g_stopping = true;
    }
    g_frameShown.notify_all();
    player.join();
    return status;
}

// ---- looking at a frame ---------------------------------------------------------------------------------------

struct Box {
    int32_t x0, y0, x1, y1;   // inclusive left and top, exclusive right and bottom
};

// The pixels of a box that a test answers true for: how many, their centroid and their extent.
struct Blob {
    int64_t count = 0;
    double x = 0.0, y = 0.0;
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    bool Seen(int64_t least = 1) const { return count >= least; }
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

template <class Test>
Blob FindPixels(const Frame& f, const Box& box, Test test, int32_t step = 1)
{
    Blob b;
    b.left = box.x1;
    b.top = box.y1;
    double sx = 0.0, sy = 0.0;
    for (int32_t y = std::max(box.y0, 0); y < std::min(box.y1, f.height); y += step)
        for (int32_t x = std::max(box.x0, 0); x < std::min(box.x1, f.width); x += step) {
            if (!test(f.At(x, y)))
                continue;
            b.count++;
            sx += x;
            sy += y;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    if (b.count > 0) {
        b.x = sx / static_cast<double>(b.count);
        b.y = sy / static_cast<double>(b.count);
    }
    return b;
}

inline Box Whole(const Frame& f) { return {0, 0, f.width, f.height}; }

inline int Luma(const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }
inline bool Near(const Rgb& c, int r, int g, int b, int tolerance)
{
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

} // namespace screen_play
