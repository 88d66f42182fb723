#pragma once
// A game played through input in a child process, as a person plays it: the real start-up, "Play offline" clicked
// with the mouse, then a scenario of steps on the game thread that press keys, move the mouse and press its button
// through SDL, steer by where he stands and where the camera looks, and look at the frames drawn; at the end the
// window is closed. The child reports what it saw on its standard output, one line a report; the parent reads them
// back. Game time runs in fixed steps of a thirtieth of a second, one per running frame.

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/frontend/SelectScreen.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/ScriptEngine.h"
#include "OS/EAGLView.h"
#include "OS/MainViewController.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/FrameReadBack.h"

namespace input_play {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kFrameMicroseconds = 33334;
// A step that waits longer than this many frames is stuck (a hang guard only).
constexpr int32_t kStepGuard = 1500;

using child_game::ChildRun;
using child_game::FastClock;
using child_game::g_reportPrefix;
using child_game::Report;
using child_game::RunChildGame;

// ---- game time in fixed steps: each running frame's clock update sees one 1/30 s step ----

inline std::atomic<bool> g_frozen{false};
inline std::atomic<uint64_t> g_frameTicks{0}, g_frameStartReal{0};

inline uint64_t SteppedTimer()
{
    if (g_frozen.load())
        return g_frameTicks.load();
    if (g_frameTicks.load() == 0)
        return CFrameClock::DefaultTimer();
    return g_frameTicks.load() + (CFrameClock::DefaultTimer() - g_frameStartReal.load());
}

// Relays an event of the game thread; a running frame's clock update, with the stepped timer in use, sees one step.
inline int32_t RelaySteppedFrame(int32_t code, void* argument)
{
    const bool running = code == 26 && CGameFlow::state == CGameFlow::kRunning;
    if (running && CFrameClock::timerFunction == SteppedTimer) {
        g_frameTicks = CFrameClock::lastTicks + kFrameMicroseconds;
        g_frameStartReal = CFrameClock::DefaultTimer();
        g_frozen = true;
    }
    const int32_t answer = RelayAppEvent(code, argument);
    g_frozen = false;
    return answer;
}

// ---- pictures: the frame shown, read back just before its swap on the thread that draws ----

// A frame as read back: rows from the bottom up, four bytes a pixel.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) counted from the top left.
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

inline std::mutex g_pictureLock;
inline bool g_pictureWanted = false;
inline int32_t g_picturesTaken = 0;
inline Picture g_picture;
// Called on the drawing thread before each frame is shown, with the frame bound (none: nothing more is looked at).
inline void (*g_drawHook)() = nullptr;

inline void PictureProbe()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    UiOverlayDraw(OsScreenWidth(), OsScreenHeight());
    if (g_drawHook)
        g_drawHook();
    std::lock_guard<std::mutex> hold(g_pictureLock);
    if (g_pictureWanted && OsScreenWidth() > 0 && OsScreenHeight() > 0) {
        g_picture.width = OsScreenWidth();
        g_picture.height = OsScreenHeight();
        g_picture.rgba = ReadShownFrame(g_picture.width, g_picture.height);
        g_pictureWanted = false;
        g_picturesTaken++;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// What a person sees in a frame, in a few measures.
struct Look {
    double mean = 0.0;     // luminance of the whole frame, 0..255
    double spread = 0.0;   // its standard deviation: a flat screen has none
    double top = 0.0;      // mean luminance of the top tenth (where the pause menu shades the world)
    double middle = 0.0;   // mean luminance of the middle fifth
    double dark = 0.0;     // share of near-black pixels
    int32_t hud = 0;       // pixels of the health bar's red in the top right quarter
    double player = 0.0;   // share of pixels not of the grass in the box where the player stands
    int32_t white = 0;     // white pixels in the box where "WASTED" is drawn
};

inline Look LookAt(const Picture& p)
{
    Look look;
    int64_t n = 0, dark = 0, topCount = 0, middleCount = 0;
    double sum = 0.0, squares = 0.0;
    // Every other pixel of every other row.
    for (int32_t y = 0; y < p.height; y += 2)
        for (int32_t x = 0; x < p.width; x += 2) {
            const uint8_t* c = p.At(x, y);
            const double l = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            sum += l;
            squares += l * l;
            dark += l < 16.0 ? 1 : 0;
            n++;
            if (y < p.height / 10) {
                look.top += l;
                topCount++;
            } else if (y >= p.height * 2 / 5 && y < p.height * 3 / 5) {
                look.middle += l;
                middleCount++;
            }
        }
    const double count = static_cast<double>(std::max<int64_t>(n, 1));
    look.mean = sum / count;
    look.spread = std::sqrt(std::max(0.0, squares / count - look.mean * look.mean));
    look.dark = static_cast<double>(dark) / count;
    look.top /= static_cast<double>(std::max<int64_t>(topCount, 1));
    look.middle /= static_cast<double>(std::max<int64_t>(middleCount, 1));
    // The health bar, the only strong red up there (the sky is blue).
    for (int32_t y = 0; y < p.height / 4; ++y)
        for (int32_t x = p.width / 2; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            look.hud += c[0] >= 200 && c[1] <= 80 && c[2] <= 80 ? 1 : 0;
        }
    // The camera sits behind him: below the horizon in the middle of the frame he stands on the grass.
    int64_t box = 0, other = 0;
    for (int32_t y = p.height * 55 / 100; y < p.height * 88 / 100; ++y)
        for (int32_t x = p.width * 46 / 100; x < p.width * 54 / 100; ++x) {
            const uint8_t* c = p.At(x, y);
            other += c[1] > c[0] && c[1] > c[2] ? 0 : 1;
            box++;
        }
    look.player = static_cast<double>(other) / static_cast<double>(std::max<int64_t>(box, 1));
    // "WASTED": the middle third of the width, just above the centre; grey-white pixels only (the flames' hearts
    // are white too, which only adds to the count).
    for (int32_t y = p.height / 3; y <= p.height * 9 / 20; ++y)
        for (int32_t x = p.width / 3; x < p.width * 2 / 3; ++x) {
            const uint8_t* c = p.At(x, y);
            const int32_t low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
            look.white += low >= 225 && high - low < 20 ? 1 : 0;
        }
    return look;
}

inline std::string LookLine(const Look& look)
{
    std::ostringstream s;
    s << look.mean << " " << look.spread << " " << look.top << " " << look.middle << " " << look.dark << " "
      << look.hud << " " << look.player << " " << look.white;
    return s.str();
}

// A look read back from its line; false when the line does not hold one.
inline bool ParseLook(const std::string& line, Look* look)
{
    std::istringstream in(line);
    return static_cast<bool>(in >> look->mean >> look->spread >> look->top >> look->middle >> look->dark >>
                             look->hud >> look->player >> look->white);
}

// ---- input: keys, the mouse's motion and its left button, decided on the game thread and pushed through SDL by
// the UI thread before the frame they are due ----

struct InputStep {
    int64_t tick;
    SDL_Event event;
};

inline std::mutex g_keyLock;
inline std::condition_variable g_keyDone;
inline std::vector<SDL_Event> g_keysToPush;
inline int64_t g_keysWanted = 0, g_keysPushed = 0, g_keysDispatched = 0;
inline std::atomic<int32_t> g_handOverTimeouts{0};
inline std::atomic<bool> g_quitWanted{false};
inline std::atomic<bool> g_signedIn{false};

// Game thread only: the events scheduled, and what the steps want held from the next frame on (the keys, the fire
// button) and the mouse motion wanted before it.
inline std::vector<InputStep> g_schedule;
inline std::set<SDL_Scancode> g_heldKeys, g_wantedKeys;
inline bool g_fireHeld = false, g_fireWanted = false;
inline int32_t g_motionX = 0, g_motionY = 0;
inline int64_t g_ticks = 0;   // relayed frames, front end and game

inline SDL_Event KeyEvent(SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    return e;
}

// The left mouse button at (x, y), in points of the window.
inline SDL_Event MouseButtonEvent(float x, float y, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    return e;
}

// A click of the left button at (x, y), pushed through SDL at once.
inline void PushClick(float x, float y)
{
    for (const bool down : {true, false}) {
        SDL_Event e = MouseButtonEvent(x, y, down);
        SDL_PushEvent(&e);
    }
}

// The left button, where the captured pointer rests: the middle of the window.
inline SDL_Event FireButtonEvent(bool down)
{
    return MouseButtonEvent(QXAppDelegate::kScreenWidth * 0.5f, QXAppDelegate::kScreenHeight * 0.5f, down);
}

inline SDL_Event MotionEvent(int32_t dx, int32_t dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(QXAppDelegate::kScreenWidth * 0.5f) + dx;
    e.motion.y = static_cast<Sint32>(QXAppDelegate::kScreenHeight * 0.5f) + dy;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline void KeyDown(SDL_Scancode key) { g_schedule.push_back({g_ticks + 1, KeyEvent(key, true)}); }
inline void KeyUp(SDL_Scancode key) { g_schedule.push_back({g_ticks + 1, KeyEvent(key, false)}); }

inline void Tap(SDL_Scancode key)
{
    g_schedule.push_back({g_ticks + 1, KeyEvent(key, true)});
    g_schedule.push_back({g_ticks + 3, KeyEvent(key, false)});
}

// The keys held from the next frame on, in place of those held now (keys pressed by `Tap`, `KeyDown` and `KeyUp`
// are not among them).
inline void HoldKeys(std::set<SDL_Scancode> keys) { g_wantedKeys = std::move(keys); }
inline void HoldFire(bool down) { g_fireWanted = down; }
// Everything held is let go before the next frame.
inline void LetGo()
{
    g_wantedKeys.clear();
    g_fireWanted = false;
}
inline void MoveMouse(int32_t dx, int32_t dy)
{
    g_motionX += dx;
    g_motionY += dy;
}

inline bool InputPending()
{
    return !g_schedule.empty() || g_wantedKeys != g_heldKeys || g_fireWanted != g_fireHeld || g_motionX != 0 ||
           g_motionY != 0;
}

// The game thread hands events to the UI thread and waits until it has pushed them through SDL and dispatched
// them, so that the frame after this one sees them, however the threads are scheduled.
inline void HandOver(const std::vector<SDL_Event>& due)
{
    if (due.empty())
        return;
    std::unique_lock<std::mutex> hold(g_keyLock);
    g_keysToPush.insert(g_keysToPush.end(), due.begin(), due.end());
    const int64_t wanted = ++g_keysWanted;
    // A hang guard only: the UI thread dispatches the input within a pass or two.
    if (!g_keyDone.wait_for(hold, std::chrono::seconds(60), [&] { return g_keysDispatched >= wanted; }))
        g_handOverTimeouts++;
}

// After a relayed frame: the input due at the next frame goes through SDL before it starts.
inline void HandOverKeys()
{
    std::vector<SDL_Event> due;
    for (auto it = g_schedule.begin(); it != g_schedule.end();) {
        if (it->tick <= g_ticks + 1) {
            due.push_back(it->event);
            it = g_schedule.erase(it);
        } else {
            ++it;
        }
    }
    for (SDL_Scancode key : g_heldKeys)
        if (!g_wantedKeys.count(key))
            due.push_back(KeyEvent(key, false));
    for (SDL_Scancode key : g_wantedKeys)
        if (!g_heldKeys.count(key))
            due.push_back(KeyEvent(key, true));
    g_heldKeys = g_wantedKeys;
    if (g_fireWanted != g_fireHeld)
        due.push_back(FireButtonEvent(g_fireHeld = g_fireWanted));
    if (g_motionX != 0 || g_motionY != 0)
        due.push_back(MotionEvent(g_motionX, g_motionY));
    g_motionX = g_motionY = 0;
    HandOver(due);
}

// On the UI thread, once a run-loop pass: the events handed over last pass went through SDL's queue and the
// dispatch, those handed over since are pushed.
inline void PushHandedOver()
{
    std::lock_guard<std::mutex> hold(g_keyLock);
    if (g_keysPushed > g_keysDispatched) {
        g_keysDispatched = g_keysPushed;
        g_keyDone.notify_all();
    }
    if (g_keysWanted > g_keysPushed) {
        for (SDL_Event& e : g_keysToPush)
            SDL_PushEvent(&e);
        g_keysToPush.clear();
        g_keysPushed = g_keysWanted;
    }
}

// ---- what the game shows ----

// The menu's top screen of type T once it has entered and faded in; null otherwise.
template <class T>
T* Settled()
{
    MenuScreen* top = MenuManager::Top();
    T* screen = dynamic_cast<T*>(top);
    return screen && !MenuManager::pending && top->alpha >= 1.0f ? screen : nullptr;
}

inline MainMenuScreen* SettledMainMenu(bool pause)
{
    MainMenuScreen* menu = Settled<MainMenuScreen>();
    return menu && menu->IsPause() == pause ? menu : nullptr;
}

inline CPedEntity* Player() { return CPlayerRecord::ms_players[0].ped; }

// The body parts the last build of the player's model took from the player archive.
inline int32_t BuiltBodyParts()
{
    int32_t parts = 0;
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
        parts += COutfitBuilder::partBones[slot][0] != -1 ? 1 : 0;
    return parts;
}

// The sample world's main script and its globals.
inline const testkit::SampleScript& Script()
{
    static const testkit::SampleScript script = testkit::SampleMainScript();
    return script;
}

inline int32_t Global(uint16_t var) { return CScriptEngine::ReadGlobalInt(var); }

// The key of the brief shown, "none" when none is.
inline std::string BriefKey()
{
    const CScreenMessage& brief = CScreenMessages::briefs[0];
    return brief.text ? std::string(brief.key, strnlen(brief.key, sizeof brief.key)) : "none";
}

// Which key's text a big-message slot shows: the key, "other" or "none".
inline std::string BigMessageKey(int32_t slot, std::initializer_list<const char*> keys)
{
    const uint16_t* text = CScreenMessages::bigMessages[slot][0].text;
    if (!text)
        return "none";
    for (const char* key : keys)
        if (text == CTextTable::Lookup(key))
            return key;
    return "other";
}

// ---- steering as a person steers by the screen ----

// Within this distance he walks instead of running, so that he does not run past.
constexpr float kSlowDown = 2.5f;

// The keys a person holds to go to (x, y): he looks where the camera looks and presses towards the point, in one of
// eight directions; near it he walks; at it he lets go.
inline std::set<SDL_Scancode> KeysToward(float x, float y, float arrived)
{
    const CPedEntity* p = Player();
    SgCamera* camera = CGameCamera::sceneCamera;
    if (!p || !camera || !SgCameraGetFrame(camera))
        return {};
    const CVec3 at = p->GetPosition();
    const float dx = x - at.x, dy = y - at.y, distance = std::hypot(dx, dy);
    if (distance < arrived)
        return {};
    const SgMatrix& w = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
    const float fl = std::hypot(w.at.x, w.at.y);
    if (fl < 1e-3f)
        return {};
    const float fx = w.at.x / fl, fy = w.at.y / fl;
    const float along = (dx * fx + dy * fy) / distance, across = (dx * fy - dy * fx) / distance;
    std::set<SDL_Scancode> keys;
    if (along > 0.38f)
        keys.insert(SDL_SCANCODE_W);
    else if (along < -0.38f)
        keys.insert(SDL_SCANCODE_S);
    if (across > 0.38f)
        keys.insert(SDL_SCANCODE_D);
    else if (across < -0.38f)
        keys.insert(SDL_SCANCODE_A);
    if (distance < kSlowDown)
        keys.insert(SDL_SCANCODE_LALT);
    return keys;
}

// ---- the scenario: steps run one after another on the game thread, each asked once per relayed frame ----

// A step answers true when it is done; `frames` counts the frames it has been asked.
struct Step {
    std::string name;
    std::function<bool(int32_t frames)> run;
};

inline std::vector<Step> g_steps;
inline bool g_stepFailed = false;   // a step gave up: the run quits
// What a report of a stuck step tells besides its name (none: the name alone).
inline std::string (*g_stuckDetail)() = nullptr;
inline size_t g_step = 0;
inline int32_t g_stepFrames = 0;
inline bool g_lastWasRunning = false;

inline bool NoMenu() { return !MenuManager::IsOpen(); }
inline bool Running() { return g_lastWasRunning && Player() != nullptr; }

inline Step Wait(const std::string& name, std::function<bool()> condition)
{
    return {name, [condition](int32_t) { return condition(); }};
}

// Waits for `condition`; a step that is not done within `guard` frames ends the run.
inline Step WaitAtMost(const std::string& name, int32_t guard, std::function<bool()> condition)
{
    return {name, [condition, guard](int32_t frames) {
                if (condition())
                    return true;
                g_stepFailed = g_stepFailed || frames > guard;
                return false;
            }};
}

inline Step Frames(const std::string& name, int32_t count)
{
    return {name, [count](int32_t frames) { return frames >= count; }};
}

inline Step Do(const std::string& name, std::function<void()> action)
{
    return {name, [action](int32_t) {
                action();
                return true;
            }};
}

// Walks him to (x, y) with the keys, steering each frame, until `done`; then lets go. A walk that is not done within
// `guard` frames ends the run.
inline Step WalkTo(const std::string& name, float x, float y, float arrived, std::function<bool()> done,
                   int32_t guard = kStepGuard)
{
    return {name, [x, y, arrived, done, guard](int32_t frames) {
                if (done()) {
                    LetGo();
                    return true;
                }
                HoldKeys(KeysToward(x, y, arrived));
                g_stepFailed = g_stepFailed || frames > guard;
                return false;
            }};
}

// Taps a key, then lets a few frames pass.
inline Step Press(const std::string& name, SDL_Scancode key)
{
    return {name, [key](int32_t frames) {
                if (frames == 0)
                    Tap(key);
                return frames >= 6;
            }};
}

inline int32_t FlowIndex(const FlowScreen* screen, const char* titleKey)
{
    for (uint32_t i = 0; i < screen->itemCount; ++i)
        if (std::strcmp(screen->items[i].titleKey, titleKey) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// Moves the selection of the flow screen on top to the item with the key (left and right keys, one tap at a time).
inline Step SelectFlowItem(const std::string& name, const char* titleKey)
{
    return {name, [titleKey](int32_t frames) {
                FlowScreen* screen = Settled<FlowScreen>();
                if (!screen)
                    return false;
                const int32_t target = FlowIndex(screen, titleKey);
                if (target < 0)
                    return false;
                if (static_cast<int32_t>(screen->selected) == target)
                    return frames % 6 == 5;
                if (frames % 6 == 0)
                    Tap(static_cast<int32_t>(screen->selected) < target ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT);
                return false;
            }};
}

// Moves the selection of the list page on top to the row that `row` answers true for (up and down keys).
inline Step SelectRow(const std::string& name, std::function<bool(int32_t index, SelectScreen::Selection*)> row)
{
    return {name, [row](int32_t frames) {
                SelectScreen* screen = Settled<SelectScreen>();
                if (!screen)
                    return false;
                int32_t target = -1;
                for (uint32_t i = 0; i < screen->items.count && target < 0; ++i)
                    if (row(static_cast<int32_t>(i), screen->items.data[i]))
                        target = static_cast<int32_t>(i);
                if (target < 0)
                    return false;
                if (screen->selected == target)
                    return frames % 6 == 5;
                if (frames % 6 == 0)
                    Tap(screen->selected < target ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
                return false;
            }};
}

// Asks for the next frame shown and hands it to `look` on the game thread.
inline Step TakePicture(const std::string& name, std::function<void(const Picture&)> look)
{
    return {name, [look](int32_t frames) {
                static int32_t taken = 0;
                std::unique_lock<std::mutex> hold(g_pictureLock);
                if (frames == 0) {
                    taken = g_picturesTaken;
                    g_pictureWanted = true;
                    return false;
                }
                if (g_picturesTaken == taken)
                    return false;
                const Picture picture = g_picture;
                hold.unlock();
                look(picture);
                return true;
            }};
}

inline void RunSteps()
{
    while (g_step < g_steps.size()) {
        const Step& step = g_steps[g_step];
        if (!step.run(g_stepFrames)) {
            if (++g_stepFrames > kStepGuard || g_stepFailed) {
                Report("stuck " + step.name + (g_stuckDetail ? " " + g_stuckDetail() : std::string()));
                g_steps.clear();
                g_quitWanted = true;
            }
            return;
        }
        Report("step " + step.name);
        g_step++;
        g_stepFrames = 0;
        // A step that took no frame lets the next one start at once only when it gave no input.
        if (InputPending())
            return;
    }
}

// Called on the game thread after each relayed frame, before the steps (none: nothing).
inline void (*g_frameHook)() = nullptr;

inline int32_t ChildRelay(int32_t code, void* argument)
{
    const bool running = code == 26 && CGameFlow::state == CGameFlow::kRunning;
    const int32_t answer = RelaySteppedFrame(code, argument);
    if (code != 26 && code != 27)
        return answer;
    g_lastWasRunning = running;
    g_ticks++;
    if (g_frameHook)
        g_frameHook();
    RunSteps();
    HandOverKeys();
    return answer;
}

// Where "Play offline" is clicked: the middle of the sign-in screen's button.
inline void ClickPlayOffline()
{
    PushClick(QXAppDelegate::kScreenWidth * 0.5f, QXAppDelegate::kScreenHeight * 0.55f + 24.0f);
}

class PlayerApp : public QXAppDelegate {
public:
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        m_clickAt = Clock::now() + std::chrono::milliseconds(500);
        m_clickDue = true;
    }
    void runLoopPass() override
    {
        // "Play offline" clicked with the mouse.
        if (m_clickDue && Clock::now() >= m_clickAt) {
            m_clickDue = false;
            ClickPlayOffline();
            Report("clicked");
            OsSetOverlayHook(PictureProbe);
            g_signedIn = true;
        }
        PushHandedOver();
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
    bool m_clickDue = false, m_quitPushed = false;
    Clock::time_point m_clickAt;
};

// The game started as the executable starts it, on the given folders, with the relay on the game thread, game time
// in fixed steps and the splash screens sped up, in the application App; its exit status.
template <class App>
int RunSteppedGame(const std::string& dataFolder, const std::string& userFolder, CGameFlow::RelayFn relay)
{
    OsHostFolders folders;
    folders.dataFolder = dataFolder;
    folders.userFolder = userFolder;
    OsHostSetFolders(folders);
    EngineInstallEntry();
    CGameFlow::eventRelay = relay;
    CFrameClock::timerFunction = SteppedTimer;
    UiSetClock(FastClock);
    return child_game::RunApplication<App>();
}

// The child's whole run: the game on the given folders, the steps played, then the window closed. Reports the steps
// reached and the exit status.
inline int RunChild(const std::string& dataFolder, const std::string& userFolder, std::vector<Step> steps)
{
    g_steps = std::move(steps);
    const int status = RunSteppedGame<PlayerApp>(dataFolder, userFolder, ChildRelay);
    Report("steps " + std::to_string(g_step) + " of " + std::to_string(g_steps.size()));
    Report("timeouts " + std::to_string(g_handOverTimeouts.load()));
    Report("exit " + std::to_string(status));
    return status;
}

} // namespace input_play
