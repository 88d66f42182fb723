// Dying on the sample mission, as a person plays it: the real start-up in a child process, "Play offline" clicked,
// a new game from the start menu with the keyboard, then keys only: he walks into the mission's marker behind the
// start, walks into the fire and burns. The mission fails and cleans up, "WASTED" shows while he lies there and is
// gone from the screen once he is back at the hospital, and the marker starts the mission again. The keys he holds
// are chosen from where he stands and where the camera looks, as a person steers by the screen; pictures are read
// back from the frames drawn.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/ScriptEngine.h"
#include "OS/MainHooks.h"
#include "OS/OsApplication.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/OsShellBridges.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"

namespace mission_death {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VRX_MISSION_DEATH_CHILD";
constexpr const char* kReport = "mission-death ";
constexpr uint64_t kFrameMicroseconds = 33334;
// A step of the scenario that waits longer than this many frames is stuck (a hang guard only).
constexpr int32_t kStepGuard = 1800;
// He has arrived when this near a point (the marker's square is 3 across; the fire lights him within 0.45).
constexpr float kAtMarker = 0.6f;
constexpr float kAtFire = 0.2f;
// Within this distance he walks instead of running, so that he does not run past.
constexpr float kSlowDown = 2.5f;
// Frames after his death before the picture of "WASTED": it has faded in, the screen has not begun to fade out.
constexpr int32_t kWastedFrames = 40;
// Frames after the respawn before the picture of the screen he wakes up to: the fade-in is over.
constexpr int32_t kAwakeFrames = 150;

// ---- the child --------------------------------------------------------------------------------------------------

std::mutex g_reportLock;

void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// Game time in fixed steps: each running frame's clock update sees one 1/30 s step.
std::atomic<bool> g_frozen{false};
std::atomic<uint64_t> g_frameTicks{0}, g_frameStartReal{0};

uint64_t SteppedTimer()
{
    if (g_frozen.load())
        return g_frameTicks.load();
    if (g_frameTicks.load() == 0)
        return CFrameClock::DefaultTimer();
    return g_frameTicks.load() + (CFrameClock::DefaultTimer() - g_frameStartReal.load());
}

// ---- the pictures: read back just before a swap, on the thread that draws ----

std::mutex g_pictureLock;
std::string g_pictureWanted;   // the label of the next picture, empty when none is wanted
std::atomic<int32_t> g_picturesTaken{0};

// The white pixels of the box where "WASTED" is drawn: the middle third of the screen's width, just above its
// centre. Only grey-white pixels count (the flames' hearts are white too, which only adds to the count).
int64_t WhiteInWastedBand()
{
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (width <= 0 || height <= 0)
        return -1;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int64_t white = 0;
    for (int32_t y = 0; y < height; y++) {
        const int32_t fromTop = height - 1 - y;
        if (fromTop < height / 3 || fromTop > height * 9 / 20)
            continue;
        for (int32_t x = width / 3; x < width * 2 / 3; x++) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
            const int32_t low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
            white += low >= 225 && high - low < 20 ? 1 : 0;
        }
    }
    return white;
}

void PictureProbe()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    UiOverlayDraw(OsScreenWidth(), OsScreenHeight());
    std::string label;
    {
        std::lock_guard<std::mutex> hold(g_pictureLock);
        label.swap(g_pictureWanted);
    }
    if (!label.empty()) {
        Report("picture " + label + " " + std::to_string(WhiteInWastedBand()));
        g_picturesTaken++;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// ---- the keys: the set held, changed on the game thread, pushed through SDL by the UI thread before the next frame

std::mutex g_keyLock;
std::condition_variable g_keyDone;
std::vector<SDL_Event> g_keysToPush;
int64_t g_keysWanted = 0, g_keysPushed = 0, g_keysDispatched = 0;
std::atomic<int32_t> g_handOverTimeouts{0};
std::atomic<bool> g_quitWanted{false};
std::atomic<bool> g_signedIn{false};

std::set<SDL_Scancode> g_held;     // game thread only: the keys down
std::set<SDL_Scancode> g_wanted;   // game thread only: the keys the steps want down from the next frame

// After a relayed frame: the keys that go down or up go through SDL before the next frame starts.
void HandOverKeys()
{
    std::vector<SDL_Event> due;
    auto event = [&](SDL_Scancode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        due.push_back(e);
    };
    for (SDL_Scancode key : g_held)
        if (!g_wanted.count(key))
            event(key, false);
    for (SDL_Scancode key : g_wanted)
        if (!g_held.count(key))
            event(key, true);
    g_held = g_wanted;
    if (due.empty())
        return;
    std::unique_lock<std::mutex> hold(g_keyLock);
    g_keysToPush.insert(g_keysToPush.end(), due.begin(), due.end());
    const int64_t wanted = ++g_keysWanted;
    // A hang guard only: the UI thread dispatches the keys within a pass or two.
    if (!g_keyDone.wait_for(hold, std::chrono::seconds(60), [&] { return g_keysDispatched >= wanted; }))
        g_handOverTimeouts++;
}

// ---- what the game shows ----

const testkit::SampleScript& Script()
{
    static const testkit::SampleScript script = testkit::SampleMainScript();
    return script;
}

int32_t Global(uint16_t var) { return CScriptEngine::ReadGlobalInt(var); }

CPedEntity* Player() { return CPlayerRecord::ms_players[0].ped; }

std::string BriefKey()
{
    const CScreenMessage& brief = CScreenMessages::briefs[0];
    return brief.text ? std::string(brief.key, strnlen(brief.key, sizeof brief.key)) : "none";
}

// The blip in a global: "none", or its kind and then its point (kind 4) or its entity's handle.
std::string BlipLine(uint16_t var)
{
    const int32_t index = CRadarMap::GetBlipIndex(Global(var));
    if (index < 0 || !CRadarMap::blips[index].InUse())
        return "none";
    const CBlip& blip = CRadarMap::blips[index];
    char line[96];
    if (blip.Type() == 4)
        std::snprintf(line, sizeof line, "4 %.0f %.0f", blip.position.x, blip.position.y);
    else
        std::snprintf(line, sizeof line, "%d %d", blip.Type(), blip.entityHandle);
    return line;
}

// A HUD text as plain characters, "-" when empty.
std::string Plain(const uint16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 128 ? (*text == ' ' ? '_' : static_cast<char>(*text)) : '?');
    return out.empty() ? "-" : out;
}

// Which key's text a big-message slot's message shows: the key, "other" or "none".
std::string BigMessageKey(int32_t slot, std::initializer_list<const char*> keys)
{
    const uint16_t* text = CScreenMessages::bigMessages[slot][0].text;
    if (!text)
        return "none";
    for (const char* key : keys)
        if (text == CTextTable::Lookup(key))
            return key;
    return "other";
}

// The mission's state: on-mission flag, the game's on-mission test, mission thread, passed flag, the start marker's
// and the step's blips, the brief.
std::string MissionLine()
{
    const testkit::SampleScript& s = Script();
    return std::to_string(Global(s.onMissionVar)) + " " + std::to_string(CScriptEngine::IsOnMission() ? 1 : 0) + " " +
           std::to_string(CScriptEngine::missionRunning) + " " + std::to_string(Global(s.passedVar)) + " | " +
           BlipLine(s.startBlipVar) + " | " + BlipLine(s.stepBlipVar) + " | " + BriefKey();
}

// The messages: the big messages of slots 0 (the outcome) and 2 ("WASTED"), and what the HUD holds in its slot 2.
std::string MessagesLine()
{
    return BigMessageKey(0, {testkit::kSampleMissionFailedText, testkit::kSampleMissionPassedText}) + " " +
           BigMessageKey(2, {"DEAD"}) + " " + Plain(CHudDisplay::bigMessages[2]);
}

// The player: position, health, ped state, death state.
std::string PlayerLine()
{
    const CPedEntity* p = Player();
    if (!p)
        return "none";
    const CVec3 at = p->GetPosition();
    char line[160];
    std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.0f %d %d", at.x, at.y, at.z, p->health, p->pedState,
                  CPlayerRecord::ms_players[0].deathState);
    return line;
}

// The keys a person holds to go to (x, y): he looks where the camera looks and presses towards the point, in one of
// eight directions; near it he walks; at it he lets go.
std::set<SDL_Scancode> KeysToward(float x, float y, float arrived)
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

std::vector<Step> g_steps;
size_t g_step = 0;
int32_t g_stepFrames = 0;
bool g_lastWasRunning = false;
uint32_t g_errorsAtStart = 0;

Step Wait(const std::string& name, std::function<bool()> condition)
{
    return {name, [condition](int32_t) { return condition(); }};
}

Step Frames(const std::string& name, int32_t count)
{
    return {name, [count](int32_t frames) { return frames >= count; }};
}

Step Do(const std::string& name, std::function<void()> action)
{
    return {name, [action](int32_t) {
                action();
                return true;
            }};
}

// Taps a key: down for two frames, then up for a few.
Step Press(const std::string& name, SDL_Scancode key)
{
    return {name, [key](int32_t frames) {
                if (frames < 2)
                    g_wanted = {key};
                else
                    g_wanted.clear();
                return frames >= 6;
            }};
}

Step Picture(const std::string& label)
{
    return {"picture " + label, [label](int32_t frames) {
                static int32_t taken = 0;
                if (frames == 0) {
                    taken = g_picturesTaken.load();
                    std::lock_guard<std::mutex> hold(g_pictureLock);
                    g_pictureWanted = label;
                }
                return g_picturesTaken.load() > taken;
            }};
}

// Walks him to (x, y) with the keys until `done`.
Step WalkTo(const std::string& name, float x, float y, float arrived, std::function<bool()> done)
{
    return {name, [x, y, arrived, done](int32_t) {
                if (done()) {
                    g_wanted.clear();
                    return true;
                }
                g_wanted = KeysToward(x, y, arrived);
                return false;
            }};
}

bool Running() { return g_lastWasRunning && Player() != nullptr; }

MainMenuScreen* SettledStartMenu()
{
    MenuScreen* top = MenuManager::Top();
    auto* menu = dynamic_cast<MainMenuScreen*>(top);
    return menu && !MenuManager::pending && top->alpha >= 1.0f && !menu->IsPause() ? menu : nullptr;
}

bool OnMissionWithFirstBrief()
{
    return Global(Script().onMissionVar) == 1 && CScriptEngine::missionRunning == 1 &&
           BriefKey() == testkit::kSampleMissionGoText;
}

std::vector<Step> Scenario()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledStartMenu(); }));
    s.push_back(Do("start menu item", [] {
        const MainMenuScreen* menu = SettledStartMenu();
        Report(std::string("selected ") + menu->items[menu->selected].titleKey);
    }));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(Wait("running", [] { return Running() && !MenuManager::IsOpen(); }));
    s.push_back(Frames("fade-in", 75));
    s.push_back(Do("before", [] {
        g_errorsAtStart = CScriptEngine::scriptErrorCount;
        Report("before " + MissionLine());
    }));
    const float* marker = testkit::kSampleMissionMarker;
    s.push_back(WalkTo("into the marker", marker[0], marker[1], kAtMarker, OnMissionWithFirstBrief));
    s.push_back(Do("started", [] { Report("started " + MissionLine()); }));
    s.push_back(Picture("mission"));
    // Into the fire: he stands still while he burns, and walks back in if it went out before he died.
    const float* fire = testkit::kSampleFireAt;
    s.push_back({"into the fire", [fire](int32_t frames) {
                     CPedEntity* p = Player();
                     if (CPlayerRecord::ms_players[0].deathState == 1) {
                         g_wanted.clear();
                         return true;
                     }
                     g_wanted = p && p->fire ? std::set<SDL_Scancode>{} : KeysToward(fire[0], fire[1], kAtFire);
                     if (frames % 30 == 0)
                         Report("burning " + std::to_string(frames) + " " + PlayerLine() + " " +
                                std::to_string(p && p->fire ? 1 : 0));
                     return false;
                 }});
    s.push_back(Do("died", [] { Report("died " + PlayerLine() + " | " + MissionLine() + " | " + MessagesLine()); }));
    s.push_back(Frames("wasted shows", kWastedFrames));
    s.push_back(Picture("wasted"));
    s.push_back(Do("wasted", [] {
        Report("wasted " + MissionLine());
        Report("wasted-messages " + MessagesLine());
    }));
    s.push_back(Wait("respawned", [] {
        const CPedEntity* p = Player();
        return p && CPlayerRecord::ms_players[0].deathState == 0 && CTwoPlayerGame::restartState == 0 &&
               p->IsLiving();
    }));
    s.push_back(Do("respawn", [] { Report("respawn " + PlayerLine()); }));
    s.push_back(Frames("awake", kAwakeFrames));
    s.push_back(Picture("awake"));
    s.push_back(Do("awake", [] {
        Report("awake " + PlayerLine());
        Report("awake-mission " + MissionLine());
        Report("awake-messages " + MessagesLine());
    }));
    s.push_back(WalkTo("into the marker again", marker[0], marker[1], kAtMarker, OnMissionWithFirstBrief));
    s.push_back(Do("again", [] {
        Report("again " + MissionLine());
        Report("script-errors " + std::to_string(CScriptEngine::scriptErrorCount - g_errorsAtStart));
    }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

void RunSteps()
{
    while (g_step < g_steps.size()) {
        const Step& step = g_steps[g_step];
        if (!step.run(g_stepFrames)) {
            if (++g_stepFrames > kStepGuard) {
                Report("stuck " + step.name + " " + PlayerLine() + " | " + MissionLine());
                // The keys stay as they are: the game is quitting and takes no more.
                g_steps.clear();
                g_wanted = g_held;
                g_quitWanted = true;
            }
            return;
        }
        Report("step " + step.name);
        g_step++;
        g_stepFrames = 0;
        // A step that changed the keys lets the next one start with the next frame.
        if (g_wanted != g_held)
            return;
    }
}

int32_t ChildRelay(int32_t code, void* argument)
{
    const bool running = code == 26 && CGameFlow::state == CGameFlow::kRunning;
    if (running && CFrameClock::timerFunction == SteppedTimer) {
        g_frameTicks = CFrameClock::lastTicks + kFrameMicroseconds;
        g_frameStartReal = CFrameClock::DefaultTimer();
        g_frozen = true;
    }
    const int32_t answer = RelayAppEvent(code, argument);
    g_frozen = false;
    if (code != 26 && code != 27)
        return answer;
    g_lastWasRunning = running;
    RunSteps();
    HandOverKeys();
    return answer;
}

// The splash screens, timed by the UI clock, pass twenty times faster.
double FastClock() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0; }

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
        // "Play offline", in the middle of the sign-in screen, clicked with the mouse.
        if (m_clickDue && Clock::now() >= m_clickAt) {
            m_clickDue = false;
            for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event e{};
                e.type = type;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = static_cast<Sint32>(kScreenWidth * 0.5f);
                e.button.y = static_cast<Sint32>(kScreenHeight * 0.55f + 24.0f);
                SDL_PushEvent(&e);
            }
            Report("clicked");
            OsSetOverlayHook(PictureProbe);
            g_signedIn = true;
        }
        {
            std::lock_guard<std::mutex> hold(g_keyLock);
            // The events pushed last pass went through SDL's queue and the key dispatch before this pass.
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
        if (g_quitWanted && !m_quitPushed) {
            m_quitPushed = true;
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        QXAppDelegate::runLoopPass();
    }

private:
    bool m_clickDue = false, m_quitPushed = false;
    Clock::time_point m_clickAt;
};

int RunChild()
{
    g_steps = Scenario();
    OsHostFolders folders;
    folders.dataFolder = std::getenv("VRX_MISSION_DEATH_DATA");
    folders.userFolder = std::getenv("VRX_MISSION_DEATH_USER");
    OsHostSetFolders(folders);

    EngineInstallEntry();
    CGameFlow::eventRelay = ChildRelay;
    CFrameClock::timerFunction = SteppedTimer;
    UiSetClock(FastClock);

    MainCustomCommand customCommand;
    MainStatEvent statEvent;
    OsSetCustomCommandHook(&customCommand);
    OsSetStatEventHook(&statEvent);
    int status = 0;
    {
        PlayerApp app;
        status = OsApplicationMain(app);
    }
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    Report("steps " + std::to_string(g_step) + " of " + std::to_string(g_steps.size()));
    Report("timeouts " + std::to_string(g_handOverTimeouts.load()));
    Report("exit " + std::to_string(status));
    return status;
}

// In the child, the run of this binary goes no further than the game.
class ChildEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kChildVariable))
            std::exit(RunChild());
    }
};
const ::testing::Environment* const g_childEnvironment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// ---- the parent -------------------------------------------------------------------------------------------------

struct GameRun {
    std::vector<std::string> reports;
    int status = -1;
    bool ended = false;

    bool Has(const std::string& line) const { return std::find(reports.begin(), reports.end(), line) != reports.end(); }
    std::string Find(const std::string& key) const
    {
        for (const std::string& r : reports)
            if (r.rfind(key + " ", 0) == 0)
                return r.substr(key.size() + 1);
        return {};
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& r : reports)
            all += "\n  " + r;
        return all;
    }
};

// One child run; its reports are collected until it ends (at most four minutes: the sanitizers on two loaded cores
// are slow).
GameRun RunGame(const std::string& data, const std::string& user)
{
    GameRun run;
    const TestChild spawned = StartTestChild("mission-death-child", {{{kChildVariable, "1"},
                                                                      {"VRX_MISSION_DEATH_DATA", data},
                                                                      {"VRX_MISSION_DEATH_USER", user},
                                                                      {"SDL_VIDEODRIVER", "offscreen"}},
                                                                     false});
    if (spawned.pid < 0)
        return run;
    std::string pending;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(4);
    for (;;) {
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            break;
        pollfd p = {spawned.output, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(spawned.output, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, at);
            pending.erase(0, at + 1);
            if (line.rfind(kReport, 0) == 0)
                run.reports.push_back(line.substr(std::strlen(kReport)));
        }
    }
    close(spawned.output);
    int status = 0;
    if (waitpid(spawned.pid, &status, WNOHANG) != spawned.pid) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(60);   // a hang guard, not a time limit
        while (waitpid(spawned.pid, &status, WNOHANG) != spawned.pid) {
            if (Clock::now() > end) {
                kill(spawned.pid, SIGKILL);
                waitpid(spawned.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    run.ended = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string PointText(const float* at)
{
    return std::to_string(std::lround(at[0])) + " " + std::to_string(std::lround(at[1]));
}

// A mission line's fields: on-mission flag, on-mission test, mission thread and passed flag; the start marker's and
// the step's blips; the brief.
struct Mission {
    int onMission = -1, onMissionTest = -1, running = -1, passed = -1;
    std::string startBlip, stepBlip, brief;
};

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

Mission ParseMission(const std::string& line)
{
    Mission m;
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(Trim(part));
    if (parts.size() != 4)
        return m;
    std::istringstream(parts[0]) >> m.onMission >> m.onMissionTest >> m.running >> m.passed;
    m.startBlip = parts[1];
    m.stepBlip = parts[2];
    m.brief = parts[3];
    return m;
}

// A player line: position, health, ped state, death state.
struct PlayerState {
    double x = 0.0, y = 0.0, z = 0.0, health = -1.0;
    int pedState = -1, deathState = -1;
};

PlayerState ParsePlayer(const std::string& line)
{
    PlayerState p;
    std::istringstream(line) >> p.x >> p.y >> p.z >> p.health >> p.pedState >> p.deathState;
    return p;
}

int64_t PictureWhite(const GameRun& run, const std::string& label)
{
    const std::string value = run.Find("picture " + label);
    return value.empty() ? -1 : std::atoll(value.c_str());
}

class MissionDeathTest : public SampleWorldSuite<> {};

TEST_F(MissionDeathTest, BurningOnTheMissionFailsItClearsTheScreenAfterTheRespawnAndTheMarkerStartsItAgain)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string user = s_folders->Root() + "/player";
    testkit::WriteFile(user + "/.keep", "", 0);
    const GameRun run = RunGame(s_folders->DataFolder(), user);
    const std::string seen = run.All();
    ASSERT_TRUE(run.ended && run.status == 0) << "the run did not end cleanly:" << seen;
    ASSERT_EQ(run.Find("stuck"), "") << seen;
    ASSERT_TRUE(run.Has("step quit")) << "the scenario did not reach its end:" << seen;
    EXPECT_TRUE(run.Has("timeouts 0")) << seen;
    EXPECT_EQ(run.Find("selected"), "FEP_STG") << seen;

    // Walked into the marker: the mission runs with its first step's brief and blip; the marker's blip is gone.
    const std::string marker = "4 " + PointText(testkit::kSampleMissionMarker);
    const Mission before = ParseMission(run.Find("before"));
    EXPECT_EQ(before.onMission + before.onMissionTest + before.running, 0) << seen;
    EXPECT_EQ(before.startBlip, marker) << seen;
    const Mission started = ParseMission(run.Find("started"));
    EXPECT_EQ(started.onMission + started.onMissionTest + started.running, 3) << seen;
    EXPECT_EQ(started.startBlip, "none") << seen;
    EXPECT_EQ(started.stepBlip, "4 " + PointText(testkit::kSampleMissionPoint)) << seen;

    // Burned to death: while he lies there "WASTED" shows, the mission has failed with its message, and its step's
    // blip and brief are gone, the marker's blip back; the script ran into no error.
    const Mission wasted = ParseMission(run.Find("wasted"));
    EXPECT_EQ(wasted.onMission + wasted.onMissionTest + wasted.running + wasted.passed, 0) << seen;
    EXPECT_EQ(wasted.stepBlip, "none") << seen;
    EXPECT_EQ(wasted.startBlip, marker) << seen;
    EXPECT_EQ(wasted.brief, "none") << seen;
    EXPECT_EQ(run.Find("wasted-messages"), std::string(testkit::kSampleMissionFailedText) + " DEAD WASTED") << seen;
    EXPECT_EQ(run.Find("script-errors"), "0") << seen;
    EXPECT_LT(PictureWhite(run, "mission"), 50) << "white where \"WASTED\" is drawn before he died" << seen;
    EXPECT_GT(PictureWhite(run, "wasted"), 1000) << "\"WASTED\" is not on the screen" << seen;

    // Back at the hospital on his feet, healed, with the screen clear of "WASTED": its message and the HUD's text are
    // gone, and so is the white where it was drawn.
    const PlayerState awake = ParsePlayer(run.Find("awake"));
    EXPECT_NEAR(awake.x, testkit::kSampleHospital[0], 1.0) << seen;
    EXPECT_NEAR(awake.y, testkit::kSampleHospital[1], 1.0) << seen;
    EXPECT_GT(awake.health, 99.0) << seen;
    EXPECT_EQ(awake.deathState, 0) << seen;
    EXPECT_EQ(run.Find("awake-messages"), "none none -") << seen;
    const int64_t afterRespawn = PictureWhite(run, "awake");
    ASSERT_GE(afterRespawn, 0) << seen;
    EXPECT_LT(afterRespawn, 50) << "\"WASTED\" is still on the screen" << seen;
    const Mission awakeMission = ParseMission(run.Find("awake-mission"));
    EXPECT_EQ(awakeMission.onMission + awakeMission.onMissionTest + awakeMission.running, 0) << seen;
    EXPECT_EQ(awakeMission.stepBlip, "none") << seen;
    EXPECT_EQ(awakeMission.startBlip, marker) << seen;

    // The marker starts the mission again.
    const Mission again = ParseMission(run.Find("again"));
    EXPECT_EQ(again.onMission + again.onMissionTest + again.running, 3) << seen;
    EXPECT_EQ(again.passed, 0) << seen;
    EXPECT_EQ(again.startBlip, "none") << seen;
    EXPECT_EQ(again.stepBlip, "4 " + PointText(testkit::kSampleMissionPoint)) << seen;
    EXPECT_EQ(again.brief, testkit::kSampleMissionGoText) << seen;
}

} // namespace mission_death
