// Playing the sample world as a person does: the game starts as its executable starts it, "Play offline" is
// clicked, and the keyboard's keys go in as SDL key events through the real input path. The game runs in a child
// process made of this test binary (the game thread starts once per process); the child plays a fixed scenario,
// keyed on the running frames, and reports what it saw on its standard output; the parent checks the reports.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/IOSViewController.h"
#include "OS/MainHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "online/Kinhall.h"
#include "testkit/SampleActors.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VRX_PLAY_CHILD";
constexpr const char* kReport = "play-child ";
constexpr uint64_t kFrameMicroseconds = 33334;

// ---- the scenario -----------------------------------------------------------------------------------------------

// A key going down or up at a running frame: the key's state is in the pad from that frame on.
struct KeyStep {
    int32_t frame;
    SDL_Scancode key;
    bool down;
};

// Running frames at which each part of the scenario starts.
constexpr int32_t kWalkAt = 60;                  // forward held 3 s, then let go
constexpr int32_t kWalkEnd = kWalkAt + 90;
constexpr int32_t kWallAt = kWalkEnd + 60;       // forward held 5 s, into the block ahead
constexpr int32_t kWallEnd = kWallAt + 150;
// On foot, wherever he stands: the left key held turns him to the camera's left and moves him that way, first with
// the walk key (left Alt), then alone (a run), then with the sprint key tapped and held; then everything is let go.
constexpr int32_t kFootAt = kWallEnd + 30;
constexpr int32_t kFootRunAt = kFootAt + 45;
constexpr int32_t kFootSprintAt = kFootRunAt + 35;   // the sprint key tapped, then held from two frames later
constexpr int32_t kFootEnd = kFootSprintAt + 40;
constexpr int32_t kEndAt = kFootEnd + 30;

std::vector<KeyStep> FootSteps()
{
    return {
        {kFootAt, SDL_SCANCODE_LALT, true},
        {kFootAt, SDL_SCANCODE_A, true},
        {kFootRunAt, SDL_SCANCODE_LALT, false},
        {kFootSprintAt, SDL_SCANCODE_LSHIFT, true},
        {kFootSprintAt + 2, SDL_SCANCODE_LSHIFT, false},
        {kFootSprintAt + 4, SDL_SCANCODE_LSHIFT, true},
        {kFootEnd, SDL_SCANCODE_LSHIFT, false},
        {kFootEnd, SDL_SCANCODE_A, false},
    };
}

const std::vector<KeyStep>& Scenario()
{
    static const std::vector<KeyStep> steps = [] {
        std::vector<KeyStep> all = {
            {kWalkAt, SDL_SCANCODE_W, true},
            {kWalkEnd, SDL_SCANCODE_W, false},
            {kWallAt, SDL_SCANCODE_W, true},
            {kWallEnd, SDL_SCANCODE_W, false},
        };
        for (const KeyStep& step : FootSteps())
            all.push_back(step);
        return all;
    }();
    return steps;
}

// ---- the driving half, after the on-foot half ----

// After kDriveFrom the player is put down a few metres out from the car's driver door, facing it; the enter/exit
// key then takes him to the door and into the seat. Accelerate drives north, a short steer to the right turns the
// car, brake stops it short of the block ahead and the enter/exit key puts him out.
constexpr int32_t kDriveFrom = kEndAt;
constexpr int32_t kEnterAt = kDriveFrom + 10;
constexpr int32_t kSeatedBy = kEnterAt + 150;
constexpr int32_t kDriveAt = kSeatedBy;
constexpr int32_t kSteerAt = kDriveAt + 10;
constexpr int32_t kSteerEnd = kSteerAt + 15;
constexpr int32_t kDriveEnd = kDriveAt + 90;    // 3 s of driving, then the brake
constexpr int32_t kExitAt = kDriveEnd + 35;
constexpr int32_t kOutBy = kExitAt + 80;
constexpr int32_t kDriveDone = kOutBy;
// Where the player is put, in the car's frame (x to its right, y forward).
constexpr float kDriveStart[2] = {-3.5f, -1.0f};

const std::vector<KeyStep>& DrivingScenario()
{
    static const std::vector<KeyStep> steps = {
        {kEnterAt, SDL_SCANCODE_TAB, true},      {kEnterAt + 2, SDL_SCANCODE_TAB, false},
        {kDriveAt, SDL_SCANCODE_W, true},        {kSteerAt, SDL_SCANCODE_D, true},
        {kSteerEnd, SDL_SCANCODE_D, false},      {kDriveEnd, SDL_SCANCODE_W, false},
        {kDriveEnd, SDL_SCANCODE_S, true},       {kExitAt, SDL_SCANCODE_S, false},
        {kExitAt, SDL_SCANCODE_TAB, true},       {kExitAt + 2, SDL_SCANCODE_TAB, false},
    };
    return steps;
}

// Both halves' keys.
const std::vector<KeyStep>& AllSteps()
{
    static const std::vector<KeyStep> steps = [] {
        std::vector<KeyStep> all = Scenario();
        all.insert(all.end(), DrivingScenario().begin(), DrivingScenario().end());
        return all;
    }();
    return steps;
}

// ---- the child --------------------------------------------------------------------------------------------------

std::mutex g_reportLock;

void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// Game time in fixed steps: from the first running frame each frame's clock update sees exactly one step, while the
// running state's pacing between frames sees real time go by.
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

// The hand-over of key events: the game thread, after a frame that has keys due at the next, waits until the UI
// thread has pushed them through SDL and dispatched them, so that every run sees them at the same frame.
std::mutex g_keyLock;
std::condition_variable g_keyDone;
std::atomic<int32_t> g_runningFrames{0};
int32_t g_keysWanted = -1, g_keysPushed = -1, g_keysDispatched = -1;
std::atomic<int32_t> g_handOverTimeouts{0};
std::atomic<bool> g_quitPushed{false};
// The start menu, seen on the game thread's front-end frames: on top and faded in, and the state its active touch
// had (2 just pressed, 3 held).
std::atomic<bool> g_startMenuShown{false};
std::atomic<int32_t> g_menuTouchState{1};
std::atomic<int32_t> g_startMenuFrames{0};
// The running frame after which the child quits.
int32_t g_lastFrame = kDriveDone;

bool KeysDueAt(int32_t frame)
{
    for (const KeyStep& s : AllSteps())
        if (s.frame == frame)
            return true;
    return false;
}

std::string TaskChain(const CPedEntity* ped)
{
    std::string chain;
    if (!ped->mind)
        return "-";
    for (const CTask* t = ped->mind->taskManager.CurrentPrimary(); t; t = t->GetChild())
        chain += (chain.empty() ? "" : ",") + std::to_string(t->GetTypeId());
    return chain.empty() ? "-" : chain;
}

// The car's forward axis and the enter/exit anims playing on the player.
void ReportCarExtras(std::ostringstream& s, const CPedEntity* player, const CVehicleEntity* car)
{
    const CVec3 f = const_cast<CVehicleEntity*>(car)->GetFullMatrix().forward;
    s << " carf " << f.x << " " << f.y << " " << car->health;
    std::string anims;
    if (SgClump* clump = player ? player->GetClump() : nullptr)
        for (const CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if (a->animId >= 351 && a->animId <= 390)
                anims += (anims.empty() ? "" : ",") + std::to_string(a->animId);
    s << " anims " << (anims.empty() ? "-" : anims);
}

// Puts the player down beside the car for the driving half, facing the car.
void PutPlayerBesideCar()
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    CVehicleEntity* car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
    if (!player || !car)
        return;
    const CPlacementMatrix& m = car->GetFullMatrix();
    const CVec3 at = m.position + m.right * kDriveStart[0] + m.forward * kDriveStart[1];
    player->Teleport(at.x, at.y, 1.0f);
    const float heading = std::atan2(-m.right.x, m.right.y);
    player->heading = player->desiredHeading = heading;
    player->ApplyHeading();
}

// What a frame left: the player, the car, the camera.
void ReportFrame(int32_t frame)
{
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(4);
    s << "frame " << frame;
    const CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    if (player) {
        const CVec3 p = player->GetPosition();
        s << " player " << p.x << " " << p.y << " " << p.z << " " << player->heading << " " << player->pedState << " "
          << (player->IsInVehicle() ? 1 : 0) << " " << TaskChain(player);
    }
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    if (const CVehicleEntity* car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar))) {
        const CVec3 p = car->GetPosition();
        s << " car " << p.x << " " << p.y << " " << p.z << " " << car->moveSpeed.x << " " << car->moveSpeed.y;
        ReportCarExtras(s, player, car);
    }
    if (SgCamera* camera = CGameCamera::sceneCamera; camera && SgCameraGetFrame(camera)) {
        const SgMatrix& w = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
        s << " camera " << w.pos.x << " " << w.pos.y << " " << w.pos.z << " " << w.at.x << " " << w.at.y << " "
          << w.at.z << " " << CGameCamera::ActiveView().mode << " " << CGameCamera::GetFadeState();
    }
    Report(s.str());
}

// The player's requested move state on foot.
void ReportFoot(int32_t frame)
{
    const CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    if (player && !player->IsInVehicle())
        Report("foot " + std::to_string(frame) + " " + std::to_string(player->requestedMoveState));
}

// Pictures are read back about every tenth frame while he runs forward and while he walks.
bool PictureWindow(int32_t frame)
{
    return (frame >= kWalkAt + 20 && frame <= kWalkEnd) || (frame >= kFootAt + 15 && frame < kFootRunAt);
}

// The player panel is read back once while he stands after the first walk.
constexpr int32_t kHudAt = kWallAt - 15;
// The panel's place on the screen, as the game thread's widget set last laid it out.
std::mutex g_panelLock;
CWidgetRect g_panel{};
bool g_panelKnown = false;
std::atomic<bool> g_hudRead{false};

void NotePanel()
{
    const CTouchWidget* panel = CTouchControls::widgets[160];
    std::lock_guard<std::mutex> hold(g_panelLock);
    if (panel) {
        g_panel = panel->screenRect;
        g_panelKnown = true;
    }
}

// The runs of columns [x0, x1) in which some pixel of rows [y0, y1) passes the test; a gap of one or two columns (the
// filtered edge of a stroke) does not end a run.
template <class Test>
int32_t ColumnRuns(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t x0, int32_t x1,
                   int32_t y0, int32_t y1, Test test)
{
    int32_t runs = 0, gap = 3;
    for (int32_t x = std::max(x0, 0); x < std::min(x1, width); x++) {
        bool any = false;
        for (int32_t y = std::max(y0, 0); y < std::min(y1, height) && !any; y++)
            any = test(&rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 4]);
        if (any && gap >= 3)
            runs++;
        gap = any ? 0 : gap + 1;
    }
    return runs;
}

// The panel's clock, money and health bar in the frame that is shown, at the places its layout gives them: the
// runs of white columns across the clock's line (one per character), the runs of the money's green across its
// line, and the pixels of the clock's white or the money's green that lie on the health bar.
void ReadPanel(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t frame)
{
    CWidgetRect r;
    {
        std::lock_guard<std::mutex> hold(g_panelLock);
        if (!g_panelKnown)
            return;
        r = g_panel;
    }
    const float w = std::fabs(r.right - r.left), h = std::fabs(r.bottom - r.top);
    const float right = r.left + 0.55f * w;   // where the clock and money end and the bars start
    auto white = [](const uint8_t* p) { return p[0] >= 230 && p[1] >= 230 && p[2] >= 230; };
    // HUD colour 1 (54, 104, 44) under the panel's brightening (x 1.5).
    auto green = [](const uint8_t* p) {
        return std::abs(p[0] - 81) <= 12 && std::abs(p[1] - 156) <= 12 && std::abs(p[2] - 66) <= 12;
    };
    auto row = [&](float fraction, float scale) {
        const float y = r.top + fraction * h;
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(y), static_cast<int32_t>(y + 20.0f * scale * w) + 1);
    };
    const auto clock = row(0.05f, 0.006f);
    const auto money = row(0.255f, 0.00525f);
    const int32_t x0 = static_cast<int32_t>(r.left), x1 = static_cast<int32_t>(right) + 2;
    const int32_t clockRuns = ColumnRuns(rgba, width, height, x0, x1, clock.first, clock.second, white);
    const int32_t moneyRuns = ColumnRuns(rgba, width, height, x0, x1, money.first, money.second, green);
    const int32_t barTop = static_cast<int32_t>(r.top + 0.455f * h);
    const int32_t barBottom = barTop + static_cast<int32_t>(0.095f * h);
    int32_t onBar = 0;
    for (int32_t y = std::max(barTop, 0); y < std::min(barBottom, height); y++)
        for (int32_t x = std::max(x0, 0); x < std::min(static_cast<int32_t>(right), width); x++) {
            const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 4];
            onBar += white(p) || green(p) ? 1 : 0;
        }
    Report("hud " + std::to_string(frame) + " " + std::to_string(clockRuns) + " " + std::to_string(moneyRuns) + " " +
           std::to_string(onBar));
}

// Just before a swap, on the thread that draws: the pixels of the player's shirt (strongly blue, as no other colour
// of the sample world is) in the frame that is shown, by their count, centre and extent as fractions of the screen
// (y from the top).
std::atomic<int32_t> g_nextPicture{0};

void PictureProbe()
{
    const int32_t frame = g_runningFrames.load();
    const bool panel = frame >= kHudAt && !g_hudRead.load();
    if (!panel && (!PictureWindow(frame) || frame < g_nextPicture.load()))
        return;
    if (!panel)
        g_nextPicture = frame + 10;
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (width <= 0 || height <= 0)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (panel) {
        g_hudRead = true;
        ReadPanel(rgba, width, height, frame);
        return;
    }
    int64_t count = 0;
    double sumX = 0.0, sumY = 0.0;
    int32_t left = width, right = -1, top = height, bottom = -1;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
            if (p[2] < 60 || p[2] < 2 * p[1] || p[2] * 2 < 5 * p[0])
                continue;
            const int32_t fromTop = height - 1 - y;
            count++;
            sumX += x;
            sumY += fromTop;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, fromTop), bottom = std::max(bottom, fromTop);
        }
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(3);
    s << "picture " << frame << " " << count;
    if (count > 0)
        s << " " << sumX / count / width << " " << sumY / count / height << " " << double(left) / width << " "
          << double(right + 1) / width << " " << double(top) / height << " " << double(bottom + 1) / height;
    Report(s.str());
}

void PushMouseButton(float x, float y, bool down)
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

int32_t ChildRelay(int32_t code, void* argument)
{
    if (code == 27) {
        const int32_t answer = RelayAppEvent(code, argument);
        const MenuScreen* top = MenuManager::Top();
        g_startMenuShown = dynamic_cast<const MainMenuScreen*>(top) && !MenuManager::pending && top->alpha >= 1.0f;
        g_menuTouchState = MenuManager::touchState[MenuManager::activeTouch];
        if (g_startMenuShown)
            g_startMenuFrames++;
        return answer;
    }
    const bool frame = code == 26 && CGameFlow::state == CGameFlow::kRunning;
    if (frame) {
        if (CFrameClock::timerFunction == SteppedTimer) {
            g_frameTicks = CFrameClock::lastTicks + kFrameMicroseconds;
            g_frameStartReal = CFrameClock::DefaultTimer();
            g_frozen = true;
        }
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (!frame)
        return answer;
    g_frozen = false;
    const int32_t n = ++g_runningFrames;
    ReportFrame(n);
    ReportFoot(n);
    NotePanel();
    // The picture probe stands in for the view layer's overlay (nothing of it shows in play) while pictures are
    // read back.
    if (n == kWalkAt)
        OsSetOverlayHook(PictureProbe);
    else if (n == kFootRunAt)
        UiOverlayInstall();
    if (n == kDriveFrom)
        PutPlayerBesideCar();
    if (KeysDueAt(n + 1)) {
        std::unique_lock<std::mutex> hold(g_keyLock);
        g_keysWanted = n + 1;
        // A hang guard only: the UI thread dispatches the keys within a frame or two.
        if (!g_keyDone.wait_for(hold, std::chrono::seconds(60), [&] { return g_keysDispatched >= n + 1; }))
            g_handOverTimeouts++;
    }
    return answer;
}

void PushKey(SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

void PushClick(float x, float y)
{
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        SDL_PushEvent(&e);
    }
}

// The splash screens, timed by the UI clock, pass twenty times faster.
double FastClock()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() * 20.0;
}

class PlayerApp : public QXAppDelegate {
public:
    void splashViewControllerDidFinish() override
    {
        QXAppDelegate::splashViewControllerDidFinish();
        Report("sign-in");
        m_clickAt = Clock::now() + std::chrono::milliseconds(500);
        m_clickDue = true;
    }
    void runLoopPass() override
    {
        // "Play offline", in the middle of the sign-in screen, clicked as a person does.
        if (m_clickDue && Clock::now() >= m_clickAt) {
            m_clickDue = false;
            // The sign-in screen's texts come from the sample's string table, not their keys.
            if (Kinhall* root = kinhallViewController ? kinhallViewController->getView() : nullptr)
                if (SignInScreen* signIn = root->signInScreen())
                    Report("sign-in texts " + signIn->mOfflineBtn()->text() + " | " + signIn->mEmail()->placeholder());
            PushClick(kScreenWidth * 0.5f, kScreenHeight * 0.55f + 24.0f);
            Report("clicked");
            m_signedIn = true;
        }
        // Then the start menu's centre item, "play", pressed and lifted once the menu saw the button go down. A
        // press the menu did not see, or held too long on a slow machine, is no tap: while the menu stays up, he
        // clicks again.
        if (m_menuReleased && g_startMenuShown && g_startMenuFrames > m_menuFramesAtRelease + 15)
            m_menuPressed = m_menuReleased = false;
        if (m_menuPressed && !m_menuReleased && g_startMenuFrames > m_menuFramesAtPress + 30) {
            PushMouseButton(MenuCanvas::PixelX(320.0f), MenuCanvas::PixelY(400.0f), false);
            m_menuPressed = false;
        } else if (!m_menuPressed && m_signedIn && g_startMenuShown) {
            m_menuPressed = true;
            m_menuFramesAtPress = g_startMenuFrames;
            PushMouseButton(MenuCanvas::PixelX(320.0f), MenuCanvas::PixelY(400.0f), true);
            Report("start menu");
        } else if (m_menuPressed && !m_menuReleased && (g_menuTouchState == 2 || g_menuTouchState == 3)) {
            m_menuReleased = true;
            m_menuFramesAtRelease = g_startMenuFrames;
            PushMouseButton(MenuCanvas::PixelX(320.0f), MenuCanvas::PixelY(400.0f), false);
        }
        {
            std::lock_guard<std::mutex> hold(g_keyLock);
            // The events pushed last pass went through SDL's queue and the key dispatch before this pass.
            if (g_keysPushed > g_keysDispatched) {
                g_keysDispatched = g_keysPushed;
                g_keyDone.notify_all();
            }
            if (g_keysWanted > g_keysPushed) {
                for (const KeyStep& s : AllSteps())
                    if (s.frame == g_keysWanted)
                        PushKey(s.key, s.down);
                g_keysPushed = g_keysWanted;
            }
        }
        const int32_t frames = g_runningFrames.load();
        if (frames >= g_lastFrame && !g_quitPushed.exchange(true)) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        QXAppDelegate::runLoopPass();
    }

private:
    bool m_clickDue = false;
    bool m_menuPressed = false, m_menuReleased = false;
    bool m_signedIn = false;
    int32_t m_menuFramesAtPress = 0, m_menuFramesAtRelease = 0;
    Clock::time_point m_clickAt;
};

int RunChild()
{
    if (const char* frames = std::getenv("VRX_PLAY_FRAMES"))
        g_lastFrame = std::clamp(std::atoi(frames), 1, kDriveDone);
    OsHostFolders folders;
    folders.dataFolder = std::getenv("VRX_PLAY_DATA");
    folders.userFolder = std::getenv("VRX_PLAY_USER");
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

} // namespace

// ---- the parent -----------------------------------------------------------------------------------------------

namespace {

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

// One running frame as the child reported it.
struct Frame {
    bool player = false, car = false, camera = false;
    Vec ped;
    double heading = 0.0;
    int pedState = -1, inVehicle = 0;
    std::string tasks;
    Vec carAt, carSpeed;
    Vec carForward;
    double carHealth = 0.0;
    std::string anims;
    Vec cameraAt, cameraFront;
    int viewMode = -1, fade = -1;
};

struct ChildRun {
    std::vector<std::string> reports;
    std::map<int, Frame> frames;
    std::vector<std::string> frameLines;   // the frames' positions as they came, for the comparison of runs
    std::map<int, std::string> frameReports;   // each frame's whole report, for failure messages
    std::map<int, int> foot;   // on foot: the requested move state
    std::map<int, std::vector<double>> pictures;   // shirt pixels: count, centre x, y, left, right, top, bottom
    int status = -1;
    bool ended = false;
};

Frame ParseFrame(const std::string& line, int* number)
{
    std::istringstream in(line);
    std::string word;
    Frame f;
    in >> word >> *number;
    while (in >> word) {
        if (word == "player") {
            f.player = true;
            in >> f.ped.x >> f.ped.y >> f.ped.z >> f.heading >> f.pedState >> f.inVehicle >> f.tasks;
        } else if (word == "car") {
            f.car = true;
            in >> f.carAt.x >> f.carAt.y >> f.carAt.z >> f.carSpeed.x >> f.carSpeed.y;
        } else if (word == "carf") {
            in >> f.carForward.x >> f.carForward.y >> f.carHealth;
        } else if (word == "anims") {
            in >> f.anims;
        } else if (word == "camera") {
            f.camera = true;
            in >> f.cameraAt.x >> f.cameraAt.y >> f.cameraAt.z >> f.cameraFront.x >> f.cameraFront.y >>
                f.cameraFront.z >> f.viewMode >> f.fade;
        }
    }
    return f;
}

// Runs the scenario in a child process on the written sample world; its reports are collected until it ends
// (at most four minutes: the sanitizers on two loaded cores are slow).
ChildRun RunScenario(const testkit::TempFolders& folders, const std::string& userName, int32_t frames = kDriveDone)
{
    ChildRun run;
    const std::string user = folders.Root() + "/" + userName;
    testkit::WriteFile(user + "/.keep", "", 0);
    const TestChild spawned = StartTestChild("play-child", {{{kChildVariable, "1"},
                                                              {"VRX_PLAY_FRAMES", std::to_string(frames)},
                                                              {"VRX_PLAY_DATA", folders.DataFolder()},
                                                              {"VRX_PLAY_USER", user},
                                                              {"SDL_VIDEODRIVER", "offscreen"}},
                                                             false});
    if (spawned.pid < 0)
        return run;
    const pid_t child = spawned.pid;
    std::string pending;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(4);
    for (;;) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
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
            if (line.rfind(kReport, 0) != 0)
                continue;
            const std::string report = line.substr(std::strlen(kReport));
            if (report.rfind("frame ", 0) == 0) {
                int number = 0;
                const Frame f = ParseFrame(report, &number);
                run.frames[number] = f;
                run.frameReports[number] = report;
                // The positions of the player and the car (the camera's first frames follow the real time of the
                // loading).
                std::ostringstream p;
                p.setf(std::ios::fixed);
                p.precision(4);
                p << "frame " << number << " player " << f.ped.x << " " << f.ped.y << " " << f.ped.z << " " << f.heading
                  << " car " << f.carAt.x << " " << f.carAt.y << " " << f.carAt.z;
                run.frameLines.push_back(p.str());
            } else if (report.rfind("foot ", 0) == 0 || report.rfind("picture ", 0) == 0) {
                std::istringstream in(report);
                std::string word;
                int number = 0;
                in >> word >> number;
                if (word == "foot") {
                    in >> run.foot[number];
                } else {
                    std::vector<double>& values = run.pictures[number];
                    for (double v; in >> v;)
                        values.push_back(v);
                }
            } else {
                run.reports.push_back(report);
            }
        }
    }
    close(spawned.output);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(60); // a hang guard, not a time limit
        while (waitpid(child, &status, WNOHANG) != child) {
            if (Clock::now() > end) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    run.ended = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool Reported(const ChildRun& run, const std::string& line)
{
    return std::find(run.reports.begin(), run.reports.end(), line) != run.reports.end();
}

double Horizontal(const Vec& a, const Vec& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The heading block's footprint, in its own frame: the ped stands outside it when it is not inside.
bool InsideBlock(const Vec& p, double margin)
{
    const testkit::SampleInstance block = testkit::SampleWorldInstances(testkit::kSampleSeed)[testkit::kSampleHeadingBlock];
    const testkit::SampleModel& m = testkit::SampleWorldModels()[static_cast<size_t>(block.model)];
    const double h = block.headingDegrees * M_PI / 180.0;
    const double dx = p.x - block.x, dy = p.y - block.y;
    const double lx = dx * std::cos(h) + dy * std::sin(h), ly = -dx * std::sin(h) + dy * std::cos(h);
    return std::fabs(lx) < m.halfX + margin && std::fabs(ly) < m.halfY + margin;
}

// A point in the car's frame of a frame: x to the car's right, y forward.
Vec InCarFrame(const Frame& f, const Vec& p)
{
    const double dx = p.x - f.carAt.x, dy = p.y - f.carAt.y;
    return {dx * f.carForward.y - dy * f.carForward.x, dx * f.carForward.x + dy * f.carForward.y, p.z - f.carAt.z};
}

bool Plays(const Frame& f, int anim)
{
    std::istringstream in(f.anims);
    for (std::string id; std::getline(in, id, ',');)
        if (id == std::to_string(anim))
            return true;
    return false;
}

// The driving half of the run: enter, drive, steer, brake, get out.
void CheckDriving(const ChildRun& run)
{
    auto at = [&](int frame) -> const Frame& { return run.frames.at(frame); };
    auto lines = [&](int from, int to, int step) {
        std::string out;
        for (int frame = from; frame <= to; frame += step)
            out += "\n  " + (run.frameReports.count(frame) ? run.frameReports.at(frame) : std::string("-"));
        return out;
    };
    ASSERT_GE(run.frames.size(), static_cast<size_t>(kDriveDone));
    for (int frame : {kEnterAt, kSeatedBy, kDriveEnd, kOutBy})
        ASSERT_TRUE(at(frame).player && at(frame).car && at(frame).camera) << "frame " << frame;
    const testkit::SampleCar& model = testkit::SampleCarModel();
    const Frame& before = at(kEnterAt - 1);
    ASSERT_EQ(before.inVehicle, 0);
    const Vec startLocal = InCarFrame(before, before.ped);
    EXPECT_NEAR(startLocal.x, kDriveStart[0], 0.1) << "not put beside the car";

    // The enter/exit key: he walks to the driver's door, outside the car on its left, where the door anims start;
    // the door opens, he gets in and closes it.
    int opening = -1, gettingIn = -1, closing = -1;
    for (int frame = kEnterAt; frame <= kSeatedBy; frame++) {
        if (opening < 0 && Plays(at(frame), 355))
            opening = frame;
        if (gettingIn < 0 && Plays(at(frame), 359))
            gettingIn = frame;
        if (closing < 0 && Plays(at(frame), 367))
            closing = frame;
    }
    const std::string entry = lines(kEnterAt, kSeatedBy, 10);
    ASSERT_GT(opening, 0) << "the door was not opened; the frames:" << entry;
    ASSERT_GT(gettingIn, opening) << "he did not get in after opening; the frames:" << entry;
    EXPECT_GT(closing, gettingIn) << "the door was not closed after getting in; the frames:" << entry;
    const Vec door = InCarFrame(at(opening), at(opening).ped);
    EXPECT_LT(door.x, -model.halfWidth - 0.3) << "the door point is not outside the driver's door" << entry;
    EXPECT_GT(door.x, -model.halfWidth - 1.0) << "the door point is not at the driver's door" << entry;
    EXPECT_NEAR(door.y, 0.0, 0.6) << "the door point is not beside the front seat" << entry;
    EXPECT_NEAR(at(opening).ped.z, 1.0, 0.15) << "not standing on the ground at the door";

    // Seated: in the car, the vehicle view.
    const Frame& seated = at(kSeatedBy);
    ASSERT_EQ(seated.inVehicle, 1) << "not in the car; the frames:" << entry;
    EXPECT_NE(seated.viewMode, before.viewMode) << "the camera did not change to the vehicle view";
    const Vec seat = InCarFrame(seated, seated.ped);
    EXPECT_LT(std::fabs(seat.x), model.halfWidth) << "not seated inside the car";
    EXPECT_LT(std::fabs(seat.y), model.halfLength);

    // Accelerate 3 s: the car moves off forward, the camera follows it; the half-second steer to the right turns
    // it clockwise, and it keeps the new heading once the steer is let go.
    const Frame& driven = at(kDriveEnd);
    const std::string drive = lines(kDriveAt, kDriveEnd, 10);
    const double ahead = (driven.carAt.x - seated.carAt.x) * seated.carForward.x +
                         (driven.carAt.y - seated.carAt.y) * seated.carForward.y;
    EXPECT_GT(ahead, 5.0) << "the car did not drive forward; the frames:" << drive;
    EXPECT_LT(Horizontal(driven.cameraAt, driven.carAt), 15.0) << "the camera did not follow the car";
    const Vec cameraLocal = InCarFrame(driven, driven.cameraAt);
    EXPECT_LT(cameraLocal.y, -2.0) << "the camera is not behind the car";
    const Frame& steered = at(kSteerEnd + 10);
    const double turn = std::atan2(seated.carForward.x * steered.carForward.y - seated.carForward.y * steered.carForward.x,
                                   seated.carForward.x * steered.carForward.x + seated.carForward.y * steered.carForward.y);
    EXPECT_LT(turn, -0.1) << "steering right did not turn the car clockwise; the frames:" << drive;
    EXPECT_NEAR(at(kSteerAt - 1).carForward.x, seated.carForward.x, 0.02) << "the car turned before steering";
    EXPECT_NEAR(driven.carForward.x, steered.carForward.x, 0.05) << "the car turned on after the steer was let go";

    // Brake: the car stops short of the block ahead.
    const std::string braking = lines(kDriveEnd, kExitAt, 5);
    EXPECT_LT(std::hypot(at(kExitAt).carSpeed.x, at(kExitAt).carSpeed.y), 0.05) << "the brake did not stop the car"
                                                                               << braking;
    for (int frame = kDriveAt; frame <= kOutBy; frame++)
        ASSERT_FALSE(InsideBlock(at(frame).carAt, 0.5)) << "the car is inside the block at frame " << frame << braking;

    // The enter/exit key: he ends on foot beside the car, outside its box, feet on the ground.
    const Frame& out = at(kOutBy);
    const std::string exit = lines(kExitAt, kOutBy, 10);
    ASSERT_EQ(out.inVehicle, 0) << "still in the car; the frames:" << exit;
    const Vec outside = InCarFrame(out, out.ped);
    EXPECT_TRUE(std::fabs(outside.x) > model.halfWidth + 0.2 || std::fabs(outside.y) > model.halfLength + 0.2)
        << "he stands inside the car at " << outside.x << ", " << outside.y << "; the frames:" << exit;
    EXPECT_LT(Horizontal(out.ped, out.carAt), 2.5) << "not beside the car";
    EXPECT_NEAR(out.ped.z, 1.0, 0.15) << "the feet are not on the ground";
    EXPECT_EQ(out.anims, "-") << "an enter/exit anim still plays";
}

class PlayTest : public SampleWorldSuite<> {};

// The scenario's first run, made once for the suite's tests.
const ChildRun& FirstRun(const testkit::TempFolders& folders)
{
    static const ChildRun run = RunScenario(folders, "first");
    return run;
}

// Twice the same scenario: the first run is checked step by step, the second must give the same positions frame by
// frame (game time goes in fixed steps, the keys come at fixed frames and the game's randomness is seeded).
TEST_F(PlayTest, RunsStopsAndMeetsAWallTheSameWayEveryRun)
{
    ASSERT_TRUE(s_worldWritten);
    const ChildRun& run = FirstRun(*s_folders);
    std::string seen;
    for (const std::string& r : run.reports)
        seen += "\n  " + r;
    ASSERT_TRUE(run.ended && run.status == 0) << "the game did not end cleanly; reports:" << seen;
    ASSERT_TRUE(Reported(run, "clicked")) << seen;
    ASSERT_TRUE(Reported(run, "start menu")) << seen;
    EXPECT_TRUE(Reported(run, "sign-in texts Play offline | Enter your e-mail")) << seen;
    EXPECT_TRUE(Reported(run, "timeouts 0")) << "keys missed their frames" << seen;
    ASSERT_GE(run.frames.size(), static_cast<size_t>(kEndAt)) << seen;
    auto at = [&](int frame) -> const Frame& { return run.frames.at(frame); };
    for (int frame : {kWalkAt, kWalkEnd, kWallAt, kWallEnd})
        ASSERT_TRUE(at(frame).player && at(frame).camera) << "frame " << frame;

    // Standing at the start, feet on the ground (the ped's position is 1 m above its feet), the camera behind him.
    const Frame& start = at(kWalkAt - 1);
    EXPECT_NEAR(start.ped.x, testkit::kSampleStart[0], 0.01);
    EXPECT_NEAR(start.ped.y, testkit::kSampleStart[1], 0.01);
    EXPECT_NEAR(start.ped.z, 1.0, 0.1) << "the feet are not on the ground";
    // The new game's 2 s fade-in, begun when the start menu closed, is over soon after he sets off.
    EXPECT_EQ(at(kWalkAt + 10).fade, 0);
    EXPECT_LT(start.cameraAt.y, start.ped.y - 2.0) << "the camera is not behind him";

    // Forward for 3 s: north, straight, a run's pace; the camera follows behind.
    const Frame& walked = at(kWalkEnd);
    const double north = walked.ped.y - start.ped.y;
    std::string walkReports;
    for (int frame : {kWalkAt - 1, kWalkAt, kWalkAt + 1, kWalkAt + 2, kWalkAt + 10, kWalkEnd})
        walkReports += "\n  " + (run.frameReports.count(frame) ? run.frameReports.at(frame) : std::string("-"));
    EXPECT_GT(north, 6.0) << "walked north; the frames:" << walkReports;
    EXPECT_LT(north, 15.0) << "walked north";
    EXPECT_NEAR(walked.ped.x, start.ped.x, 0.3) << "walked off the line";
    EXPECT_NEAR(walked.ped.z, 1.0, 0.1);
    EXPECT_NEAR(walked.heading, 0.0, 0.05);
    EXPECT_LT(walked.cameraAt.y, walked.ped.y - 2.0) << "the camera did not follow";
    EXPECT_LT(Horizontal(walked.cameraAt, walked.ped), 6.0) << "the camera did not follow";
    EXPECT_GT(walked.cameraFront.y, 0.8) << "the camera does not look north";

    // Let go: he slows down and stands within a second.
    const Frame& stopped = at(kWallAt - 1);
    EXPECT_LT(Horizontal(stopped.ped, at(kWallAt - 11).ped), 0.02) << "still moving after the key was let go";
    EXPECT_LT(stopped.ped.y - walked.ped.y, 3.0) << "ran on after the key was let go";

    // Forward again for 5 s: he meets the block ahead, whose wall stands slanted across his way, and slides along it
    // to the north-west, pushing north all the while, never inside it.
    const Frame& wall = at(kWallEnd);
    EXPECT_GT(wall.ped.y, stopped.ped.y + 2.0) << "did not walk on to the wall";
    EXPECT_LT(wall.ped.x, start.ped.x - 2.0) << "not turned aside by the wall";
    const double freeRun = at(kWalkEnd).ped.y - at(kWalkEnd - 30).ped.y;
    const double alongWall = wall.ped.y - at(kWallEnd - 30).ped.y;
    EXPECT_LT(alongWall, freeRun * 0.9) << "the wall did not slow him";
    EXPECT_NEAR(wall.heading, 0.0, 0.05);
    for (int frame = kWallAt; frame <= kWallEnd; frame++)
        ASSERT_FALSE(InsideBlock(at(frame).ped, 0.2)) << "inside the block at frame " << frame;
    EXPECT_NEAR(wall.ped.z, 1.0, 0.15);

    // The driving half of the same run.
    CheckDriving(run);

    // The same again, up to the end of the first walk: every frame's positions as in the first run.
    const ChildRun again = RunScenario(*s_folders, "second", kWalkEnd + 10);
    ASSERT_TRUE(again.ended && again.status == 0);
    ASSERT_GE(again.frameLines.size(), static_cast<size_t>(kWalkEnd + 10));
    for (int frame = 0; frame < kWalkEnd + 10; frame++)
        ASSERT_EQ(again.frameLines[static_cast<size_t>(frame)], run.frameLines[static_cast<size_t>(frame)])
            << "the runs differ at frame " << frame + 1;
}

// The first key of a run is the one that hands the game to the keyboard: from three fresh starts in a row, each
// clicking "Play offline" and then holding forward, he runs north every time from the first key press on.
TEST_F(PlayTest, TheFirstKeyAfterPlayOfflineMovesHimOnEveryFreshStart)
{
    ASSERT_TRUE(s_worldWritten);
    constexpr int32_t kCheckAt = kWalkAt + 30;
    for (int start = 1; start <= 3; start++) {
        SCOPED_TRACE("fresh start " + std::to_string(start));
        const ChildRun run = RunScenario(*s_folders, "fresh" + std::to_string(start), kCheckAt);
        std::string seen;
        for (const std::string& r : run.reports)
            seen += "\n  " + r;
        ASSERT_TRUE(run.ended && run.status == 0) << "the game did not end cleanly; reports:" << seen;
        ASSERT_TRUE(Reported(run, "clicked")) << seen;
        EXPECT_TRUE(Reported(run, "timeouts 0")) << "keys missed their frames" << seen;
        ASSERT_GE(run.frames.size(), static_cast<size_t>(kCheckAt)) << seen;
        const Frame& before = run.frames.at(kWalkAt - 1);
        const Frame& after = run.frames.at(kCheckAt);
        ASSERT_TRUE(before.player && after.player);
        std::string frames;
        for (int frame : {kWalkAt - 1, kWalkAt, kWalkAt + 1, kWalkAt + 2, kWalkAt + 10, kCheckAt})
            frames += "\n  " + (run.frameReports.count(frame) ? run.frameReports.at(frame) : std::string("-"));
        EXPECT_NEAR(before.ped.y, testkit::kSampleStart[1], 0.01) << "moved before the key" << frames;
        EXPECT_GT(after.ped.y - before.ped.y, 1.5) << "the first key press did not move him; the frames:" << frames;
        EXPECT_NEAR(after.ped.x, before.ped.x, 0.3) << "walked off the line" << frames;
    }
}

// The player panel while he stands after the first walk, read back from the frame at the places its layout gives:
// the clock shows its hours, colon and minutes, the money a "$" and its "0" on their own line, and neither is drawn
// on the health bar below them.
TEST_F(PlayTest, ThePanelShowsTheClockAndTheMoneyAboveTheHealthBar)
{
    ASSERT_TRUE(s_worldWritten);
    const ChildRun& run = FirstRun(*s_folders);
    ASSERT_TRUE(run.ended && run.status == 0);
    const auto hud = std::find_if(run.reports.begin(), run.reports.end(),
                                  [](const std::string& r) { return r.rfind("hud ", 0) == 0; });
    ASSERT_NE(hud, run.reports.end()) << "the panel was not read back";
    std::istringstream in(*hud);
    std::string word;
    int frame = 0, clock = -1, money = -1, onBar = -1;
    in >> word >> frame >> clock >> money >> onBar;
    EXPECT_GE(frame, kHudAt);
    EXPECT_LT(frame, kWallAt) << "read back after he set off again";
    EXPECT_EQ(clock, 5) << "the clock's characters, HH:MM";
    EXPECT_EQ(money, 2) << "the money's characters, $0";
    EXPECT_EQ(onBar, 0) << "pixels of the clock or the money on the health bar";
}

// The keyboard on foot, in the same run: the left key turns him to the camera's left; the walk key, no key and the
// sprint key give three speeds, his clips' own; letting go stops him. While he runs forward and while he walks, his
// shirt's pixels stay in the lower middle of the picture.
TEST_F(PlayTest, TurnsWalksRunsAndSprintsFromTheKeyboard)
{
    ASSERT_TRUE(s_worldWritten);
    const ChildRun& run = FirstRun(*s_folders);
    ASSERT_TRUE(run.ended && run.status == 0);
    ASSERT_GE(run.frames.size(), static_cast<size_t>(kEndAt));
    auto at = [&](int frame) -> const Frame& { return run.frames.at(frame); };
    auto report = [&](int frame) { return run.frameReports.count(frame) ? run.frameReports.at(frame) : "-"; };
    for (int frame = kFootAt - 1; frame < kEndAt; frame++)
        ASSERT_TRUE(at(frame).player && at(frame).camera && !at(frame).inVehicle) << "frame " << frame;

    // Turned to the camera's left within half a second, and moving that way from then on.
    const Frame& before = at(kFootAt - 1);
    const double cameraHeading = std::atan2(-before.cameraFront.x, before.cameraFront.y);
    const double left = std::remainder(cameraHeading + M_PI / 2.0, 2.0 * M_PI);
    const Frame& turned = at(kFootAt + 15);
    EXPECT_NEAR(std::remainder(turned.heading - left, 2.0 * M_PI), 0.0, 0.05)
        << "before: " << report(kFootAt - 1) << "\nturned: " << report(kFootAt + 15);
    EXPECT_GT(std::fabs(std::remainder(turned.heading - before.heading, 2.0 * M_PI)), 1.0) << "did not turn";
    const Frame& end = at(kFootEnd);
    const double way = Horizontal(end.ped, turned.ped);
    ASSERT_GT(way, 1.0);
    EXPECT_GT(((end.ped.x - turned.ped.x) * -std::sin(left) + (end.ped.y - turned.ped.y) * std::cos(left)) / way, 0.95)
        << "not moving the way he faces";

    // Speeds in metres a second over the last part of each stretch (a frame is 1/30 s of game time).
    auto speed = [&](int from, int to) { return Horizontal(at(to).ped, at(from).ped) * 30.0 / (to - from); };
    const double walk = speed(kFootAt + 15, kFootRunAt);
    const double jog = speed(kFootRunAt + 15, kFootSprintAt);
    const double sprint = speed(kFootSprintAt + 15, kFootEnd);
    EXPECT_NEAR(walk, 1.4, 0.2) << "the walk clip's pace";
    EXPECT_NEAR(jog, 4.0, 0.4) << "the run clip's pace";
    EXPECT_NEAR(sprint, 6.2, 0.6) << "the sprint clip's pace";
    EXPECT_EQ(run.foot.count(kFootEnd - 1) ? run.foot.at(kFootEnd - 1) : -1, 7) << "not sprinting";

    // Let go: he stands within a second.
    EXPECT_LT(Horizontal(at(kEndAt - 1).ped, at(kEndAt - 6).ped), 0.02) << "still moving after the keys were let go";
    EXPECT_LT(Horizontal(at(kEndAt - 1).ped, end.ped), 3.0) << "ran on after the keys were let go";

    // The picture: his shirt in the lower middle, while he runs forward and while he walks.
    int forward = 0, walking = 0;
    for (const auto& [frame, p] : run.pictures) {
        (frame <= kWalkEnd ? forward : walking)++;
        ASSERT_EQ(p.size(), 7u) << "frame " << frame << ": no shirt pixels";
        EXPECT_GT(p[0], 300.0) << "frame " << frame;
        EXPECT_NEAR(p[1], 0.5, 0.1) << "frame " << frame << ": not in the middle";
        EXPECT_GT(p[2], 0.5) << "frame " << frame << ": not in the lower half";
        EXPECT_LT(p[2], 0.95) << "frame " << frame;
        EXPECT_LT(p[4] - p[3], 0.3) << "frame " << frame << ": blue pixels spread over the picture";
    }
    EXPECT_GE(forward, 3);
    EXPECT_GE(walking, 2);
}

} // namespace
