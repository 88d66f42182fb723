// The whole game as a person plays it, across a restart: two runs of the real start-up in child processes on one
// data folder and one user folder. The first clicks "Play offline", starts a new game from the start menu with the
// keyboard, walks, earns money, pauses, changes a setting, resumes, plays the sample mission, walks into the save
// point, saves to a slot and quits; the second finds the setting kept, loads the slot from the start menu and reports
// the world it got back, the mission passed. Pictures are read back from
// the frames drawn and the sound is mixed on an OpenAL loopback device.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/stat.h>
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundList.h"
#include "Code/audio/Radio.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/LoadingScreen.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/MainHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/WeaponDataWriter.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"

namespace whole_game {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VRX_WHOLE_GAME_CHILD";
constexpr const char* kReport = "whole-game ";
constexpr uint64_t kFrameMicroseconds = 33334;
// The audio page's effects-volume row, the slot saved to, the money earned and the weather set before saving.
constexpr int32_t kSfxRow = 11;
constexpr int32_t kSavedSlot = 0;
constexpr int32_t kMoneyEarned = 2500;
constexpr int16_t kSavedWeather = 7;
// Samples mixed per relayed frame: a thirtieth of a second at the device's 22050 Hz.
constexpr int32_t kSamplesPerFrame = 735;
// A step of the scenario that waits longer than this many frames is stuck (a hang guard only).
constexpr int32_t kStepGuard = 1500;
// Frames a step of the mission or the save point may take before the run gives up on it.
constexpr int32_t kMissionStepGuard = 150;
// Frames on the pickup before the weapon is handed over instead; frames looked at after the pass.
constexpr int32_t kPickupFrames = 45;
constexpr int32_t kPassedFrames = 30;
// How far from a marker's centre the player is put before he walks into it, facing south.
constexpr float kWalkInDistance = 3.5f;
constexpr float kSouth = 3.14159265f;

// ---- the child --------------------------------------------------------------------------------------------------

std::mutex g_reportLock;

void Report(const std::string& line)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// Game time in fixed steps, as the play test has it: each running frame's clock update sees one 1/30 s step.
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

// ---- the sound: the game's device is a loopback device, mixed a frame's worth at a time on the game thread ----

ALCdevice* g_loopback = nullptr;

void* OpenLoopback()
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_loopback = open ? open(nullptr) : nullptr;
    return g_loopback;
}

const int32_t kLoopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                       0};

// The mix's sum of squares and sample count per stretch of the scenario.
struct SoundStretch {
    double squares = 0.0;
    int64_t samples = 0;
};
std::map<std::string, SoundStretch> g_sound;
std::string g_soundLabel;

void MixFrame()
{
    if (!g_loopback || CAudioDevice::alDevice != g_loopback)
        return;
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    std::vector<float> mix(kSamplesPerFrame);
    render(g_loopback, mix.data(), kSamplesPerFrame);
    if (g_soundLabel.empty())
        return;
    SoundStretch& s = g_sound[g_soundLabel];
    for (const float v : mix)
        s.squares += static_cast<double>(v) * v;
    s.samples += kSamplesPerFrame;
}

void ReportSound(const std::string& label)
{
    const SoundStretch& s = g_sound[label];
    char line[128];
    std::snprintf(line, sizeof line, "sound %s %.6f %lld", label.c_str(),
                  s.samples ? std::sqrt(s.squares / static_cast<double>(s.samples)) : 0.0,
                  static_cast<long long>(s.samples));
    Report(line);
}

// ---- the pictures: read back just before a swap, on the thread that draws ----

std::mutex g_pictureLock;
std::string g_pictureWanted;   // the label of the next picture, empty when none is wanted
std::atomic<int32_t> g_picturesTaken{0};
// The drawing thread's only: the loading screen's most detailed frame so far.
std::string g_loadingPicture;
double g_loadingSpread = -1.0;
int32_t g_loadingFrames = 0;

// Luminance statistics of the frame shown: the whole frame's mean and spread, the top band's mean (the upper tenth,
// where the pause menu shades the world) and the middle band's mean.
std::string PictureStats(double* spread = nullptr)
{
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (width <= 0 || height <= 0)
        return "none";
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    double sum = 0.0, squares = 0.0, top = 0.0, middle = 0.0;
    int64_t topCount = 0, middleCount = 0;
    // Every other pixel of every other row.
    for (int32_t y = 0; y < height; y += 2) {
        const int32_t fromTop = height - 1 - y;
        for (int32_t x = 0; x < width; x += 2) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l;
            squares += l * l;
            if (fromTop < height / 10) {
                top += l;
                topCount++;
            } else if (fromTop >= height * 2 / 5 && fromTop < height * 3 / 5) {
                middle += l;
                middleCount++;
            }
        }
    }
    const double n = static_cast<double>((width + 1) / 2) * ((height + 1) / 2);
    const double mean = sum / n;
    const double sd = std::sqrt(std::max(0.0, squares / n - mean * mean));
    if (spread)
        *spread = sd;
    char line[160];
    std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f", mean, sd,
                  top / static_cast<double>(std::max<int64_t>(topCount, 1)),
                  middle / static_cast<double>(std::max<int64_t>(middleCount, 1)));
    return line;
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
        Report("picture " + label + " " + PictureStats());
        g_picturesTaken++;
    } else if (CLoadingScreen::IsUp() && g_loadingFrames++ % 4 == 0) {
        // The loading screen's frames: the one with the most detail is reported once it has gone.
        double spread = -1.0;
        const std::string stats = PictureStats(&spread);
        if (spread > g_loadingSpread) {
            g_loadingSpread = spread;
            g_loadingPicture = stats;
        }
    } else if (!CLoadingScreen::IsUp() && !g_loadingPicture.empty()) {
        Report("picture loading " + g_loadingPicture);
        g_loadingPicture.clear();
        g_loadingSpread = -1.0;
        g_loadingFrames = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// ---- the keys: scheduled on the game thread, pushed through SDL by the UI thread before the frame they are due ----

struct KeyStep {
    int64_t tick;
    SDL_Scancode key;
    bool down;
};

std::mutex g_keyLock;
std::condition_variable g_keyDone;
std::vector<SDL_Event> g_keysToPush;
int64_t g_keysWanted = 0, g_keysPushed = 0, g_keysDispatched = 0;
std::atomic<int32_t> g_handOverTimeouts{0};
std::atomic<bool> g_quitWanted{false};
std::atomic<bool> g_signedIn{false};

std::vector<KeyStep> g_schedule;   // game thread only
int64_t g_ticks = 0;               // relayed frames, front end and game

void Tap(SDL_Scancode key)
{
    g_schedule.push_back({g_ticks + 1, key, true});
    g_schedule.push_back({g_ticks + 3, key, false});
}

void Hold(SDL_Scancode key, int32_t frames)
{
    g_schedule.push_back({g_ticks + 1, key, true});
    g_schedule.push_back({g_ticks + 1 + frames, key, false});
}

// After a relayed frame: the keys due at the next frame go through SDL before it starts.
void HandOverKeys()
{
    std::vector<SDL_Event> due;
    for (auto it = g_schedule.begin(); it != g_schedule.end();) {
        if (it->tick <= g_ticks + 1) {
            SDL_Event e{};
            e.type = it->down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = it->down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = it->key;
            e.key.keysym.sym = SDL_GetKeyFromScancode(it->key);
            due.push_back(e);
            it = g_schedule.erase(it);
        } else {
            ++it;
        }
    }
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

// The menu's top screen of type T once it has entered and faded in; null otherwise.
template <class T>
T* Settled()
{
    MenuScreen* top = MenuManager::Top();
    T* screen = dynamic_cast<T*>(top);
    return screen && !MenuManager::pending && top->alpha >= 1.0f ? screen : nullptr;
}

MainMenuScreen* SettledMainMenu(bool pause)
{
    MainMenuScreen* menu = Settled<MainMenuScreen>();
    return menu && menu->IsPause() == pause ? menu : nullptr;
}

int32_t FlowIndex(const FlowScreen* screen, const char* titleKey)
{
    for (uint32_t i = 0; i < screen->itemCount; ++i)
        if (std::strcmp(screen->items[i].titleKey, titleKey) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// The player, the money, the clock, the weather and the effects volume, as one report line.
void ReportState(const std::string& label)
{
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(4);
    s << "state " << label;
    const CPlayerRecord& record = CPlayerRecord::ms_players[0];
    if (const CPedEntity* player = record.ped) {
        const CVec3 p = player->GetPosition();
        s << " player " << p.x << " " << p.y << " " << p.z;
        // His weapons: type and ammunition of every slot that holds one.
        std::string weapons;
        for (const CWeaponInstance& w : player->weapons)
            if (w.weaponType != 0)
                weapons += (weapons.empty() ? "" : ",") + std::to_string(w.weaponType) + ":" + std::to_string(w.ammoTotal);
        s << " weapons " << (weapons.empty() ? "-" : weapons);
    }
    s << " money " << record.money << " clock " << int(CTimeOfDay::hours) << " " << int(CTimeOfDay::minutes) << " "
      << CTimeOfDay::secondsInMinute << " weather " << CWeatherSystem::oldWeatherType << " "
      << CWeatherSystem::newWeatherType << " " << CWeatherSystem::forcedWeatherType << " gametime "
      << CFrameClock::gameTimeMs << " sfx " << CMobileSettings::rows[kSfxRow].value << " volume "
      << CAudioDevice::GetEffectsVolume();
    // The world's sounds (those that do not run on while paused), the stream's state and whether the radio is busy.
    int32_t sounds = 0;
    for (const CSoundInstance& e : CSoundList::Get().entries)
        sounds += e.active && !(e.flags & SOUND_RUNS_WHILE_PAUSED) ? 1 : 0;
    s << " sounds " << sounds << " stream " << CAudioDevice::GetStreamState() << " radio " << CRadio::IsBusy();
    Report(s.str());
}

// ---- the scenario: steps run one after another on the game thread, each asked once per relayed frame ----

// A step answers true when it is done; `frames` counts the frames it has been asked.
struct Step {
    std::string name;
    std::function<bool(int32_t frames)> run;
};

std::vector<Step> g_steps;
bool g_stepFailed = false;   // a step gave up: the run quits
size_t g_step = 0;
int32_t g_stepFrames = 0;
int32_t g_runningFrames = 0;
bool g_lastWasRunning = false;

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

// Taps a key, then lets a few frames pass.
Step Press(const std::string& name, SDL_Scancode key)
{
    return {name, [key](int32_t frames) {
                if (frames == 0)
                    Tap(key);
                return frames >= 6;
            }};
}

// Moves the selection of the flow screen on top to the item with the key (left and right keys, one tap at a time).
Step SelectFlowItem(const std::string& name, const char* titleKey)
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

// Moves the selection of the list page on top to the row `row` answers true for (up and down keys).
Step SelectRow(const std::string& name, std::function<bool(SelectScreen::Selection*)> row)
{
    return {name, [row](int32_t frames) {
                SelectScreen* screen = Settled<SelectScreen>();
                if (!screen)
                    return false;
                int32_t target = -1;
                for (uint32_t i = 0; i < screen->items.count && target < 0; ++i)
                    if (row(screen->items.data[i]))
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

Step Sound(const std::string& label)
{
    return Do("sound " + label, [label] { g_soundLabel = label; });
}

Step EndSound(const std::string& label)
{
    return Do("end sound " + label, [label] {
        ReportSound(label);
        g_soundLabel.clear();
    });
}

Step Snapshot(const std::string& label)
{
    return Do("state " + label, [label] { ReportState(label); });
}

bool NoMenu() { return !MenuManager::IsOpen(); }

bool Running() { return g_lastWasRunning && CPlayerRecord::ms_players[0].ped != nullptr; }

// ---- the sample mission and the save point ----

const testkit::SampleScript& Script()
{
    static const testkit::SampleScript script = testkit::SampleMainScript();
    return script;
}

int32_t Global(uint16_t var) { return CScriptEngine::ReadGlobalInt(var); }

std::string BriefKey()
{
    const CScreenMessage& brief = CScreenMessages::briefs[0];
    return brief.text ? std::string(brief.key, strnlen(brief.key, sizeof brief.key)) : "none";
}

// The world markers requested this frame within half a unit of the point (x, y).
int32_t MarkersAt(const float* at)
{
    int32_t n = 0;
    for (const CMarker3D& m : CWorldMarkers::markers)
        if (m.type != CMarker3D::kFree && std::fabs(m.placement.position.x - at[0]) < 0.5f &&
            std::fabs(m.placement.position.y - at[1]) < 0.5f)
            ++n;
    return n;
}

bool Armed(int32_t type)
{
    if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped)
        for (const CWeaponInstance& w : player->weapons)
            if (static_cast<int32_t>(w.weaponType) == type)
                return true;
    return false;
}

// Puts the player at (x, y) facing `heading`, the camera behind him.
void PutPlayer(float x, float y, float heading)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    if (!player)
        return;
    player->Teleport(x, y, 1.0f);
    player->heading = player->desiredHeading = heading;
    player->ApplyHeading();
    CGameCamera::RestoreToPlayer();
    CGameCamera::AlignBehindPlayer();
}

// Waits for `condition`; a step that is not done within `guard` frames ends the run.
Step WaitAtMost(const std::string& name, int32_t guard, std::function<bool()> condition)
{
    return {name, [condition, guard](int32_t frames) {
                if (condition())
                    return true;
                g_stepFailed = g_stepFailed || frames > guard;
                return false;
            }};
}

// Puts the player a few metres north of a marker's square, facing it, and walks him in with the forward key until
// `arrived`.
Step WalkInto(const std::string& name, const float* marker, std::function<bool()> arrived)
{
    return {name, [marker, arrived](int32_t frames) {
                if (frames == 0) {
                    PutPlayer(marker[0], marker[1] + kWalkInDistance, kSouth);
                    return false;
                }
                if (frames == 2)
                    Hold(SDL_SCANCODE_W, 40);
                if (arrived())
                    return true;
                g_stepFailed = g_stepFailed || frames > kMissionStepGuard;
                return false;
            }};
}

// The mission's state: the script's passed and on-mission flags, the game's on-mission test and mission thread,
// missions passed (statistic 147), the start marker drawn and the brief shown.
void ReportMission(const std::string& label)
{
    const testkit::SampleScript& script = Script();
    Report("mission " + label + " " + std::to_string(Global(script.passedVar)) + " " +
           std::to_string(static_cast<int32_t>(CStatTracker::ReadValue(147))) + " " +
           std::to_string(Global(script.onMissionVar)) + " " + std::to_string(CScriptEngine::IsOnMission() ? 1 : 0) +
           " " + std::to_string(CScriptEngine::missionRunning) + " " +
           std::to_string(MarkersAt(testkit::kSampleMissionMarker)) + " " + BriefKey());
}

// Sample data without a weapon data file gets one with the pickup's weapon (a pistol at each skill).
void AddWeaponData(const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dataFolder) / "data")) {
        std::string name = e.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (name == "WEAPON.DAT")
            return;
    }
    std::vector<std::string> lines;
    for (int32_t skill : {0, 1, 2}) {
        testkit::WeaponGunLine pistol;
        pistol.skill = skill;
        lines.push_back(testkit::GunLine(pistol));
    }
    std::ofstream(fs::path(dataFolder) / "data" / "WEAPON.DAT", std::ios::binary) << testkit::WeaponDataFile(lines);
}

int32_t g_moneyBeforeMission = 0;

// The sample mission played before saving: into its marker with the forward key, put at its point and
// on its pickup, the parked car wrecked, then passed with its message, reward, statistic and tune.
void AddMissionSteps(std::vector<Step>& s)
{
    s.push_back(Do("before the mission", [] {
        ReportMission("before");
        g_moneyBeforeMission = CPlayerRecord::ms_players[0].money;
    }));
    const testkit::SampleScript& script = Script();
    const uint16_t onMission = script.onMissionVar, passed = script.passedVar, carVar = script.carVar;
    s.push_back(WalkInto("into the mission marker", testkit::kSampleMissionMarker, [onMission] {
        return Global(onMission) == 1 && BriefKey() == testkit::kSampleMissionGoText;
    }));
    s.push_back(Do("mission started", [] {
        ReportMission("started");
        const CScreenMessage& title = CScreenMessages::bigMessages[1][0];
        Report(std::string("mission title ") +
               (title.text && title.text == CTextTable::Lookup(testkit::kSampleMissionTitle) ? "shown" : "none"));
        PutPlayer(testkit::kSampleMissionPoint[0], testkit::kSampleMissionPoint[1], 0.0f);
    }));
    s.push_back(WaitAtMost("at the point", kMissionStepGuard,
                           [] { return BriefKey() == testkit::kSampleMissionWeaponText; }));
    s.push_back(Do("to the pickup", [] { PutPlayer(testkit::kSamplePickup[0], testkit::kSamplePickup[1], 0.0f); }));
    s.push_back({"the weapon", [](int32_t frames) {
                     static bool handed = false;
                     if (frames == 0)
                         handed = false;
                     if (!handed && !Armed(testkit::kSamplePickupType) && frames == kPickupFrames) {
                         // Where the pickup cannot be collected yet: the ped's own weapon call.
                         CPlayerRecord::ms_players[0].ped->ReceiveWeapon(testkit::kSamplePickupType, 30);
                         handed = true;
                     }
                     if (BriefKey() == testkit::kSampleMissionCarText) {
                         Report(std::string("weapon by ") + (handed ? "call" : "pickup"));
                         return true;
                     }
                     g_stepFailed = g_stepFailed || frames > kPickupFrames + kMissionStepGuard;
                     return false;
                 }});
    s.push_back(Snapshot("armed"));
    // The parked car wrecked by the game's own call.
    s.push_back(Do("wreck the car", [carVar] {
        if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(Global(carVar)))
            car->Wreck(CPlayerRecord::ms_players[0].ped, false);
        Report("car by wreck");
    }));
    s.push_back(WaitAtMost("passed", kMissionStepGuard, [passed] { return Global(passed) == 1; }));
    s.push_back(Do("passed shown", [] {
        const CScreenMessage& big = CScreenMessages::bigMessages[0][0];
        Report(std::string("mission passed ") +
               (big.text && big.text == CTextTable::Lookup(testkit::kSampleMissionPassedText) ? "shown" : "none") +
               " " + std::to_string(big.numbers[0]) + " reward " +
               std::to_string(CPlayerRecord::ms_players[0].money - g_moneyBeforeMission));
        Report("mission tune " + std::to_string(CMissionTrackPlayer::track == CMissionTrackPlayer::ScriptTrack(11) ? 1 : 0) +
               " " + std::to_string(CMissionTrackPlayer::GetStage() != 0 || CMissionTrackPlayer::playRequested ? 1 : 0));
    }));
    s.push_back(Snapshot("passed"));
    s.push_back(Sound("passed"));
    s.push_back(Frames("passed tune", kPassedFrames));
    s.push_back(EndSound("passed"));
    s.push_back(Do("after the mission", [] {
        ReportMission("after");
        Report("mission tune stage " + std::to_string(CMissionTrackPlayer::GetStage()));
    }));
}

// The first run: a new game from the start menu, walk, earn, pause, change a setting, resume, the mission, the save
// point, save, quit.
std::vector<Step> FirstRunSteps()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(Sound("menu"));
    s.push_back(Frames("start menu shown", 10));
    s.push_back(Picture("start-menu"));
    s.push_back(Do("start menu items", [] {
        std::string items;
        if (const MainMenuScreen* menu = SettledMainMenu(false))
            for (uint32_t i = 0; i < menu->itemCount; ++i)
                items += std::string(i ? "," : "") + menu->items[i].titleKey;
        Report("start menu " + items);
    }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(EndSound("menu"));
    s.push_back(Wait("running", [] { return Running() && NoMenu(); }));
    s.push_back(Frames("fade-in", 75));
    s.push_back(Snapshot("started"));
    s.push_back(Sound("world"));
    s.push_back({"walk", [](int32_t frames) {
                     if (frames == 0)
                         Hold(SDL_SCANCODE_W, 45);
                     return frames >= 75;
                 }});
    s.push_back(EndSound("world"));
    s.push_back(Snapshot("walked"));
    // Money earned through the game's own call; the weather set as the script's weather command sets it.
    s.push_back(Do("earn", [] {
        CPlayerRecord::AddMoney(CPlayerRecord::ms_players[0].money, kMoneyEarned);
        CWeatherSystem::SetWeatherImmediately(kSavedWeather);
    }));
    s.push_back(Frames("earned", 10));
    s.push_back(Picture("world"));
    s.push_back(Snapshot("before-pause"));
    // The pause key opens the pause menu over the frozen world.
    s.push_back(Press("pause key", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu", [] { return SettledMainMenu(true) != nullptr; }));
    s.push_back(Frames("pause settles", 15));
    s.push_back(Snapshot("paused"));
    s.push_back(Sound("paused"));
    s.push_back(Frames("paused", 45));
    s.push_back(EndSound("paused"));
    s.push_back(Snapshot("paused-later"));
    s.push_back(Picture("pause-menu"));
    // Settings, then the audio page: the effects volume lowered with the left key, then back twice (the settings
    // file is written on leaving the settings page).
    s.push_back(SelectFlowItem("to settings", "FEP_OPT"));
    s.push_back(Press("settings", SDL_SCANCODE_RETURN));
    s.push_back(Wait("settings page", [] { return Settled<SettingsScreen>() != nullptr; }));
    s.push_back(SelectFlowItem("to audio", "FEO_AUD"));
    s.push_back(Press("audio", SDL_SCANCODE_RETURN));
    s.push_back(Wait("audio page", [] { return Settled<AudioScreen>() != nullptr; }));
    s.push_back(Snapshot("audio-page"));
    s.push_back(SelectRow("to effects volume", [](SelectScreen::Selection* row) {
        auto* setting = dynamic_cast<SelectScreen::SettingSelection*>(row);
        return setting && setting->setting == kSfxRow;
    }));
    s.push_back({"lower effects volume", [](int32_t frames) {
                     if (frames == 0)
                         Hold(SDL_SCANCODE_LEFT, 8);
                     return frames >= 14;
                 }});
    s.push_back(Snapshot("lowered"));
    s.push_back(Press("back from audio", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("settings again", [] { return Settled<SettingsScreen>() != nullptr; }));
    s.push_back(Press("back from settings", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu again", [] { return SettledMainMenu(true) != nullptr; }));
    s.push_back(Snapshot("paused-after-settings"));
    // Resume goes back to the game, whose clock moves again.
    s.push_back(SelectFlowItem("to resume", "FEP_RES"));
    s.push_back(Press("resume", SDL_SCANCODE_RETURN));
    s.push_back(Wait("resumed", [] { return NoMenu() && Running(); }));
    s.push_back(Snapshot("resumed"));
    s.push_back(Sound("resumed"));
    s.push_back(Frames("resumed", 45));
    s.push_back(EndSound("resumed"));
    s.push_back(Snapshot("resumed-later"));
    AddMissionSteps(s);
    // The save point: walked into, it opens the save page; the first slot, empty, saves at once.
    s.push_back(WalkInto("into the save point", testkit::kSampleSavePoint, [] { return MenuManager::IsOpen(); }));
    s.push_back(Wait("save page", [] { return Settled<SaveScreen>() != nullptr; }));
    s.push_back(Snapshot("saving"));
    s.push_back(SelectRow("to slot", [](SelectScreen::Selection* row) {
        auto* slot = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return slot && slot->slot == kSavedSlot;
    }));
    s.push_back(Press("save", SDL_SCANCODE_RETURN));
    s.push_back(Wait("saved box", [] { return Settled<OkScreen>() != nullptr; }));
    s.push_back(Do("saved message", [] {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(kSavedSlot, name);
        Report(std::string("saved ") + Settled<OkScreen>()->message + " " + name);
    }));
    s.push_back(Press("ok", SDL_SCANCODE_RETURN));
    s.push_back(Wait("back in game", [] { return NoMenu() && Running(); }));
    s.push_back(Frames("played on", 20));
    // Still in the save point: the page does not open again.
    s.push_back(Do("after saving", [] { Report(std::string("menu after saving ") + (NoMenu() ? "closed" : "open")); }));
    // Quit: the pause menu, then the window closed.
    s.push_back(Press("pause to quit", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu to quit", [] { return SettledMainMenu(true) != nullptr; }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// The second run: the setting as it was left, the slot in the load page, the game loaded from it.
std::vector<Step> SecondRunSteps()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(Snapshot("start-menu"));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(Wait("start game page", [] { return Settled<StartGameScreen>() != nullptr; }));
    s.push_back(SelectFlowItem("to load", "FET_LG"));
    s.push_back(Press("load", SDL_SCANCODE_RETURN));
    s.push_back(Wait("load page", [] { return Settled<LoadScreen>() != nullptr; }));
    s.push_back(Do("load rows", [] {
        std::string rows;
        const LoadScreen* page = Settled<LoadScreen>();
        for (uint32_t i = 0; i < page->items.count; ++i)
            if (auto* row = dynamic_cast<SaveSelectScreen::SaveSelection*>(page->items.data[i]))
                rows += std::string(i ? "," : "") + std::to_string(row->slot) + ":" +
                        std::to_string(CSaveGame::slotStatus[row->slot]);
        Report("load rows " + rows);
    }));
    s.push_back(SelectRow("to slot", [](SelectScreen::Selection* row) {
        auto* slot = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return slot && slot->slot == kSavedSlot;
    }));
    s.push_back(Press("choose slot", SDL_SCANCODE_RETURN));
    s.push_back(Wait("loaded", [] { return NoMenu() && Running(); }));
    s.push_back(Snapshot("loaded"));
    s.push_back(Do("mission loaded", [] { ReportMission("loaded"); }));
    // Back in the save point he saved in: the page stays closed until he steps out and in again.
    s.push_back(Frames("in the save point", 20));
    s.push_back(Do("after loading", [] { Report(std::string("menu after loading ") + (NoMenu() ? "closed" : "open")); }));
    // The passed mission's marker starts nothing.
    s.push_back(Do("to the mission marker", [] {
        PutPlayer(testkit::kSampleMissionMarker[0], testkit::kSampleMissionMarker[1], kSouth);
    }));
    s.push_back(Frames("in the mission marker", 20));
    s.push_back(Do("mission again", [] { ReportMission("again"); }));
    s.push_back(Frames("played on", 30));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

void RunSteps()
{
    while (g_step < g_steps.size()) {
        const Step& step = g_steps[g_step];
        if (!step.run(g_stepFrames)) {
            if (++g_stepFrames > kStepGuard || g_stepFailed) {
                Report("stuck " + step.name);
                g_steps.clear();
                g_quitWanted = true;
            }
            return;
        }
        Report("step " + step.name);
        g_step++;
        g_stepFrames = 0;
        // A step that took no frame lets the next one start at once only when it pressed nothing.
        if (!g_schedule.empty())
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
    if (running)
        g_runningFrames++;
    g_ticks++;
    MixFrame();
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
    const bool second = std::getenv("VRX_WHOLE_GAME_RUN") && std::string(std::getenv("VRX_WHOLE_GAME_RUN")) == "2";
    g_steps = second ? SecondRunSteps() : FirstRunSteps();
    OsHostFolders folders;
    folders.dataFolder = std::getenv("VRX_WHOLE_GAME_DATA");
    folders.userFolder = std::getenv("VRX_WHOLE_GAME_USER");
    OsHostSetFolders(folders);

    CAlDeviceHooks::openDevice = OpenLoopback;
    CAlDeviceHooks::extraContextAttributes = kLoopbackAttributes;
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
    CAlDeviceHooks::openDevice = nullptr;
    CAlDeviceHooks::extraContextAttributes = nullptr;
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

struct State {
    bool player = false;
    double x = 0.0, y = 0.0, z = 0.0;
    int64_t money = 0;
    int hours = -1, minutes = -1, seconds = -1;
    int weatherOld = -1, weatherNew = -1, weatherForced = -1;
    int64_t gameTime = 0;
    int sfx = -1;
    double volume = -1.0;
    int sounds = -1;
    int radio = -1;
    std::string weapons;
    int stream = 0;
};

struct GameRun {
    std::vector<std::string> reports;
    std::map<std::string, State> states;
    std::map<std::string, std::vector<double>> pictures;   // mean, spread, top band, middle band
    std::map<std::string, double> sound;                   // RMS per stretch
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

State ParseState(std::istringstream& in)
{
    State st;
    for (std::string word; in >> word;) {
        if (word == "player") {
            st.player = true;
            in >> st.x >> st.y >> st.z;
        } else if (word == "weapons") {
            in >> st.weapons;
        } else if (word == "money") {
            in >> st.money;
        } else if (word == "clock") {
            in >> st.hours >> st.minutes >> st.seconds;
        } else if (word == "weather") {
            in >> st.weatherOld >> st.weatherNew >> st.weatherForced;
        } else if (word == "gametime") {
            in >> st.gameTime;
        } else if (word == "sfx") {
            in >> st.sfx;
        } else if (word == "volume") {
            in >> st.volume;
        } else if (word == "sounds") {
            in >> st.sounds;
        } else if (word == "stream") {
            in >> st.stream;
        } else if (word == "radio") {
            in >> st.radio;
        }
    }
    return st;
}

void Collect(GameRun& run, const std::string& report)
{
    run.reports.push_back(report);
    std::istringstream in(report);
    std::string word, label;
    in >> word >> label;
    if (word == "state") {
        run.states[label] = ParseState(in);
    } else if (word == "picture") {
        std::vector<double>& values = run.pictures[label];
        for (double v; in >> v;)
            values.push_back(v);
    } else if (word == "sound") {
        in >> run.sound[label];
    }
}

// One child run on the data and user folders; its reports are collected until it ends (at most four minutes: the
// sanitizers on two loaded cores are slow).
GameRun RunGame(const std::string& data, const std::string& user, int which)
{
    GameRun run;
    const TestChild spawned = StartTestChild("whole-game-child", {{{kChildVariable, "1"},
                                                                   {"VRX_WHOLE_GAME_RUN", std::to_string(which)},
                                                                   {"VRX_WHOLE_GAME_DATA", data},
                                                                   {"VRX_WHOLE_GAME_USER", user},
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
                Collect(run, line.substr(std::strlen(kReport)));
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

double Horizontal(const State& a, const State& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A mission report's fields: passed flag, missions passed, on-mission flag, on-mission test, mission thread, start
// markers drawn, brief.
struct Mission {
    int passed = -1, passes = -1, onMission = -1, onMissionTest = -1, running = -1, markers = -1;
    std::string brief;
};

Mission ParseMission(const std::string& line)
{
    Mission m;
    std::istringstream in(line);
    in >> m.passed >> m.passes >> m.onMission >> m.onMissionTest >> m.running >> m.markers >> m.brief;
    return m;
}

// A tenth of the loudest full-scale sine's level: far above the mix's rounding noise.
constexpr double kHeard = 1e-3;
// The front end's continuous hum, which the pause menu keeps playing, is a quiet sound: a tenth of that.
constexpr double kHumHeard = 1e-4;

class WholeGameTest : public SampleWorldSuite<> {};

TEST_F(WholeGameTest, PlaysFromTheStartMenuToALoadedSaveAcrossARestart)
{
    ASSERT_TRUE(s_worldWritten);
    AddWeaponData(s_folders->DataFolder());
    const std::string user = s_folders->Root() + "/player";
    testkit::WriteFile(user + "/.keep", "", 0);

    // ---- the first run ----
    const GameRun first = RunGame(s_folders->DataFolder(), user, 1);
    const std::string seen = first.All();
    ASSERT_TRUE(first.ended && first.status == 0) << "the first run did not end cleanly:" << seen;
    ASSERT_TRUE(first.Has("clicked")) << seen;
    ASSERT_EQ(first.Find("stuck"), "") << seen;
    ASSERT_TRUE(first.Has("step quit")) << "the scenario did not reach its end:" << seen;
    EXPECT_TRUE(first.Has("timeouts 0")) << seen;

    // The start menu: drawn (a picture, not a flat screen), play chosen with the keys; the loading screen shown.
    EXPECT_EQ(first.Find("start menu"), "FEP_STG,FEP_OPT") << "a fresh user folder: play and settings only";
    ASSERT_EQ(first.pictures.count("start-menu"), 1u) << seen;
    EXPECT_GT(first.pictures.at("start-menu")[1], 10.0) << "the start menu is not drawn";
    ASSERT_EQ(first.pictures.count("loading"), 1u) << "the loading screen was not seen:" << seen;
    EXPECT_GT(first.pictures.at("loading")[1], 10.0) << "the loading screen is not drawn";

    // New game: the player on his feet at the start; forward walks him north.
    const State& started = first.states.at("started");
    const State& walked = first.states.at("walked");
    ASSERT_TRUE(started.player && walked.player) << seen;
    EXPECT_NEAR(started.x, testkit::kSampleStart[0], 0.05);
    EXPECT_NEAR(started.y, testkit::kSampleStart[1], 0.05);
    EXPECT_GT(walked.y - started.y, 3.0) << "forward did not walk him north";
    EXPECT_EQ(first.states.at("before-pause").money, started.money + kMoneyEarned);

    // The mission: before it, its marker drawn and nothing running; walked into, it runs with its title and first
    // brief; at its point, on its pickup and with the car wrecked it passes: "mission passed" with the reward shown
    // and paid, one more mission passed, the passed tune asked for and heard, the marker gone.
    const Mission before = ParseMission(first.Find("mission before"));
    EXPECT_EQ(before.passed, 0) << seen;
    EXPECT_EQ(before.onMission + before.onMissionTest + before.running, 0) << seen;
    EXPECT_GT(before.markers, 0) << "the mission's marker is not drawn" << seen;
    const Mission begun = ParseMission(first.Find("mission started"));
    EXPECT_EQ(begun.onMission + begun.onMissionTest + begun.running, 3) << seen;
    EXPECT_EQ(begun.brief, testkit::kSampleMissionGoText) << seen;
    EXPECT_EQ(first.Find("mission title"), "shown") << seen;
    const std::string weaponBy = first.Find("weapon by");
    EXPECT_TRUE(weaponBy == "pickup" || weaponBy == "call") << seen;
    RecordProperty("weapon_by", weaponBy);
    EXPECT_NE(("," + first.states.at("armed").weapons).find("," + std::to_string(testkit::kSamplePickupType) + ":"),
              std::string::npos) << "no weapon " << testkit::kSamplePickupType << seen;
    EXPECT_EQ(first.Find("car by"), "wreck") << seen;
    const std::string reward = std::to_string(testkit::kSampleMissionReward);
    EXPECT_EQ(first.Find("mission passed"), "shown " + reward + " reward " + reward) << seen;
    EXPECT_EQ(first.Find("mission tune"), "1 1") << "the passed tune was not asked for" << seen;
    EXPECT_GT(first.sound.at("passed"), kHeard) << "nothing was heard after the pass" << seen;
    const Mission after = ParseMission(first.Find("mission after"));
    EXPECT_EQ(after.passed, 1) << seen;
    EXPECT_EQ(after.passes, before.passes + 1) << seen;
    EXPECT_EQ(after.onMission + after.onMissionTest + after.running, 0) << seen;
    EXPECT_EQ(after.markers, 0) << "the passed mission's marker is still drawn" << seen;
    EXPECT_EQ(first.states.at("saving").money, first.states.at("passed").money);

    // Paused: the clock and the world stand still; the menu shades the top of the world, which shows behind it.
    const State& paused = first.states.at("paused");
    const State& pausedLater = first.states.at("paused-later");
    EXPECT_EQ(pausedLater.gameTime, paused.gameTime) << "the game time ran on under the pause menu";
    EXPECT_EQ(pausedLater.minutes, paused.minutes);
    EXPECT_EQ(pausedLater.seconds, paused.seconds) << "the clock ran on under the pause menu";
    EXPECT_EQ(Horizontal(pausedLater, paused), 0.0) << "the player moved under the pause menu";
    ASSERT_EQ(first.pictures.count("world"), 1u);
    ASSERT_EQ(first.pictures.count("pause-menu"), 1u);
    const std::vector<double>& world = first.pictures.at("world");
    const std::vector<double>& pauseMenu = first.pictures.at("pause-menu");
    EXPECT_LT(pauseMenu[2], world[2] * 0.8) << "the pause menu's shade is not over the top of the world";
    EXPECT_LT(pauseMenu[3], world[3] * 0.8) << "the world behind the pause menu is not shaded";
    EXPECT_GT(pauseMenu[3], world[3] * 0.1) << "the world does not show behind the pause menu";

    // The audio page: the left key lowered the effects volume, and the sound took it.
    const State& audioPage = first.states.at("audio-page");
    const State& lowered = first.states.at("lowered");
    EXPECT_LT(lowered.sfx, audioPage.sfx) << "the left key did not lower the effects volume";
    EXPECT_NEAR(lowered.volume, lowered.sfx / 64.0, 1e-3);

    // Resumed: the clock runs again.
    const State& resumed = first.states.at("resumed");
    const State& resumedLater = first.states.at("resumed-later");
    EXPECT_GT(resumedLater.gameTime, resumed.gameTime + 1000) << "the game did not run on after resume";

    // Saved: the box says so and the slot's file is there.
    const std::string saved = first.Find("saved");
    ASSERT_EQ(saved.rfind("FES_SSC ", 0), 0u) << "the save did not succeed:" << seen;
    struct stat file {};
    ASSERT_EQ(stat((user + "/" + saved.substr(8)).c_str(), &file), 0) << "no slot file " << saved;
    EXPECT_GT(file.st_size, 0);
    // Standing on in the save point after the save does not open the page again.
    EXPECT_EQ(first.Find("menu after saving"), "closed") << seen;

    // The sound: the front end's and the world's are heard; under the pause menu the world is silent.
    EXPECT_GT(first.sound.at("menu"), kHeard) << "the front end was not heard";
    EXPECT_GT(first.sound.at("world"), kHeard) << "the world was not heard";
    EXPECT_GT(first.sound.at("resumed"), kHeard) << "the world was not heard after resume";
    EXPECT_GT(first.sound.at("paused"), kHumHeard) << "the pause menu's loop was not heard";
    // Paused, the world's sounds stop and the zone's track holds (-7), leaving the pause menu's own loop (the quiet
    // hum); resumed, the world's sounds come back.
    const State& beforePause = first.states.at("before-pause");
    EXPECT_GE(beforePause.stream, 0) << "the zone's track did not play before the pause" << seen;
    EXPECT_EQ(paused.sounds, 0) << "world sounds play on under the pause menu" << seen;
    EXPECT_EQ(pausedLater.sounds, 0) << seen;
    EXPECT_EQ(paused.stream, -7) << "the zone's track was not paused" << seen;
    EXPECT_LT(first.sound.at("paused"), first.sound.at("world") * 0.5) << "pausing did not silence the world";
    EXPECT_GT(resumedLater.sounds, 0) << "the world's sounds did not come back after resume" << seen;
    // The station the audio page played stopped with the page: on foot no radio plays, and the zone's track is back.
    EXPECT_EQ(resumedLater.radio, 0) << "the radio plays on foot after the audio page" << seen;
    EXPECT_GE(resumedLater.stream, 0) << "the zone's track did not come back after resume" << seen;

    // ---- the second run: the same folders ----
    const GameRun second = RunGame(s_folders->DataFolder(), user, 2);
    const std::string again = second.All();
    ASSERT_TRUE(second.ended && second.status == 0) << "the second run did not end cleanly:" << again;
    ASSERT_EQ(second.Find("stuck"), "") << again;
    ASSERT_TRUE(second.Has("step quit")) << again;

    // The changed setting is kept and in effect.
    const State& menu = second.states.at("start-menu");
    EXPECT_EQ(menu.sfx, lowered.sfx) << "the effects volume was not kept";
    EXPECT_NEAR(menu.volume, lowered.sfx / 64.0, 1e-3) << "the kept effects volume is not in effect";

    // The load page lists the slot as good.
    EXPECT_NE(("," + second.Find("load rows") + ",").find("," + std::to_string(kSavedSlot) + ":0,"), std::string::npos)
        << "the saved slot is not listed as good: " << second.Find("load rows");
    ASSERT_EQ(second.pictures.count("loading"), 1u) << "the loading screen was not seen:" << again;
    EXPECT_GT(second.pictures.at("loading")[1], 10.0) << "the loading screen is not drawn";

    // Loaded: where he was, with his money, the clock and the weather as saved.
    const State& at = first.states.at("saving");
    const State& loaded = second.states.at("loaded");
    ASSERT_TRUE(loaded.player) << again;
    SCOPED_TRACE("saving: " + first.Find("state saving") + "\nloaded: " + second.Find("state loaded"));
    EXPECT_LT(Horizontal(loaded, at), 0.05) << "not back where he was";
    EXPECT_NEAR(loaded.z, at.z, 0.1);
    EXPECT_EQ(loaded.weapons, at.weapons);
    EXPECT_EQ(loaded.money, at.money);
    // The save page's save passes six hours of game time before writing.
    const int savedMinutes = ((at.hours + 6) % 24) * 60 + at.minutes;
    EXPECT_NEAR(loaded.hours * 60 + loaded.minutes, savedMinutes, 1) << "the clock is not as saved";
    EXPECT_EQ(loaded.weatherOld, at.weatherOld);
    EXPECT_EQ(loaded.weatherNew, at.weatherNew);
    EXPECT_EQ(loaded.weatherForced, at.weatherForced);
    EXPECT_EQ(at.weatherNew, kSavedWeather);
    // The mission passed as saved: its flag and statistic kept, nothing running, its marker gone and standing in it
    // starts nothing; the save point he stands in stays shut.
    EXPECT_NE(("," + loaded.weapons).find("," + std::to_string(testkit::kSamplePickupType) + ":"), std::string::npos);
    const Mission back = ParseMission(second.Find("mission loaded"));
    EXPECT_EQ(back.passed, 1) << again;
    EXPECT_EQ(back.passes, after.passes) << again;
    EXPECT_EQ(back.onMission + back.onMissionTest + back.running, 0) << again;
    EXPECT_EQ(back.markers, 0) << again;
    EXPECT_EQ(second.Find("menu after loading"), "closed") << again;
    const Mission inMarker = ParseMission(second.Find("mission again"));
    EXPECT_EQ(inMarker.onMission + inMarker.onMissionTest + inMarker.running, 0) << again;
    EXPECT_EQ(inMarker.markers, 0) << again;
    EXPECT_EQ(inMarker.brief, "none") << again;
}

} // namespace whole_game
