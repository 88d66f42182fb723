// The game's state across a round trip of the whole game on the stepped clock, played by keys and the mouse: two
// runs of the real start-up in child processes on one data folder and one user folder, the input chosen from the
// game's own state (where he stands, where the camera looks, the crosshair's line) and every outcome checked in that
// state. The first clicks "Play offline", starts a new game from the start menu with the keyboard, walks, pauses,
// lowers the effects volume on the audio page, resumes, walks into the sample mission's marker, burns to death in
// the fire and sees the mission fail and the screen clear, walks into the marker again, to the mission's point and
// onto the pistol's pickup, shoots the parked car with the mouse until it burns and blows up and sees the mission
// passed, walks into the save point, saves to a slot and closes the window from the pause menu. The second finds the
// setting kept, loads the slot from the start menu and looks at what it got back: the world, the HUD and the player
// drawn, where he was with his pistol and his money, the clock and the weather, and the passed mission's marker
// starting nothing. Pictures are read back from the frames drawn and the sound is mixed on an OpenAL loopback
// device. (The whole game as a person sees it, in real time and from the screen alone, is WholeGameTest.)
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/Radio.h"
#include "Code/audio/SoundList.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/LoadingScreen.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/FrameReadBack.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/LoopbackSound.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"
#include "tests/tools/ViewAim.h"

namespace stepped_round_trip {

using namespace input_play;

constexpr const char* kChildVariable = "VRX_STEPPED_ROUND_TRIP_CHILD";
constexpr const char* kRunVariable = "VRX_STEPPED_ROUND_TRIP_RUN";
constexpr const char* kDataVariable = "VRX_STEPPED_ROUND_TRIP_DATA";
constexpr const char* kUserVariable = "VRX_STEPPED_ROUND_TRIP_USER";
// The audio page's effects-volume row and the slot saved to.
constexpr int32_t kSfxRow = 11;
constexpr int32_t kSavedSlot = 0;
// Stereo samples mixed per relayed frame: a thirtieth of a second at the device's 22050 Hz.
constexpr int32_t kSamplesPerFrame = 735;
// Frames a walk or the shooting may take before the run gives up on it (hang guards).
constexpr int32_t kWalkGuard = 600;
constexpr int32_t kShootGuard = 1500;
// He has arrived when this near a point: the mission's marker and the save point (3 across), the mission's point
// (4 across), the pickup and the fire (which lights him within 0.45).
constexpr float kAtMarker = 0.6f;
constexpr float kAtPoint = 1.0f;
constexpr float kOnPickup = 0.3f;
constexpr float kAtFire = 0.2f;
// He shoots the car from at most this far.
constexpr float kShootDistance = 8.0f;
// Frames after his death before the picture of "WASTED", after the respawn before the picture of the screen he wakes
// up to, and after a load before the picture of the loaded game: the fades are over by then.
constexpr int32_t kWastedFrames = 40;
constexpr int32_t kAwakeFrames = 150;
constexpr int32_t kSettleFrames = 150;
// Frames listened to after the pass.
constexpr int32_t kPassedFrames = 30;

// ---- the child: the sound, mixed a frame's worth at a time on the game thread ----

// The mix's sum of squares and sample count per stretch of the scenario.
struct SoundStretch {
    double squares = 0.0;
    int64_t samples = 0;
};
std::map<std::string, SoundStretch> g_sound;
std::string g_soundLabel;

void MixFrame()
{
    const std::vector<float> mix = loopback_sound::Render(kSamplesPerFrame);
    if (g_soundLabel.empty() || mix.empty())
        return;
    SoundStretch& s = g_sound[g_soundLabel];
    for (const float v : mix)
        s.squares += static_cast<double>(v) * v;
    s.samples += static_cast<int64_t>(mix.size());
}

Step Sound(const std::string& label)
{
    return Do("sound " + label, [label] { g_soundLabel = label; });
}

Step EndSound(const std::string& label)
{
    return Do("end sound " + label, [label] {
        const SoundStretch& s = g_sound[label];
        char line[128];
        std::snprintf(line, sizeof line, "sound %s %.6f %lld", label.c_str(),
                      s.samples ? std::sqrt(s.squares / static_cast<double>(s.samples)) : 0.0,
                      static_cast<long long>(s.samples));
        Report(line);
        g_soundLabel.clear();
    });
}

// ---- the pictures ----

// The drawing thread's only: the loading screen's most detailed frame so far, reported once it has gone.
Look g_loadingLook;
bool g_loadingSeen = false;
int32_t g_loadingFrames = 0;

void WatchLoadingScreen()
{
    if (CLoadingScreen::IsUp()) {
        if (g_loadingFrames++ % 4 != 0 || OsScreenWidth() <= 0 || OsScreenHeight() <= 0)
            return;
        input_play::Picture p;
        p.width = OsScreenWidth();
        p.height = OsScreenHeight();
        p.rgba = ReadShownFrame(p.width, p.height);
        const Look look = LookAt(p);
        if (!g_loadingSeen || look.spread > g_loadingLook.spread)
            g_loadingLook = look;
        g_loadingSeen = true;
    } else if (g_loadingSeen) {
        Report("picture loading " + LookLine(g_loadingLook));
        g_loadingSeen = false;
        g_loadingFrames = 0;
    }
}

// The frame shown next, and the body parts the last build of the player's model took from the player archive.
Step Picture(const std::string& label)
{
    return TakePicture("picture " + label, [label](const input_play::Picture& p) {
        Report("picture " + label + " " + LookLine(LookAt(p)));
        Report("parts " + label + " " + std::to_string(BuiltBodyParts()));
    });
}

// ---- the game's state ----

// The player, his weapons and the one in his hand, the money, the clock, the weather and the effects volume, and
// the sound's state, as one report line.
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
        s << " weapons " << (weapons.empty() ? "-" : weapons) << " hand " << player->CurrentWeaponType();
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

Step Snapshot(const std::string& label)
{
    return Do("state " + label, [label] { ReportState(label); });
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

// The big messages of slots 0 (the mission's outcome) and 2 ("WASTED").
std::string MessagesLine()
{
    return BigMessageKey(0, {testkit::kSampleMissionFailedText, testkit::kSampleMissionPassedText}) + " " +
           BigMessageKey(2, {"DEAD"});
}

std::string StuckDetail()
{
    std::ostringstream s;
    if (const CPedEntity* p = Player())
        s << p->GetPosition().x << " " << p->GetPosition().y << " health " << p->health << " ";
    s << "brief " << BriefKey() << " on mission " << Global(Script().onMissionVar);
    return s.str();
}

bool OnMissionWithBrief(const char* key)
{
    return Global(Script().onMissionVar) == 1 && CScriptEngine::missionRunning == 1 && BriefKey() == key;
}

CVehicleEntity* Car() { return CEntityPools::VehicleFromHandle(Global(Script().carVar)); }

float DistanceTo(float x, float y)
{
    const CPedEntity* p = Player();
    return p ? std::hypot(x - p->GetPosition().x, y - p->GetPosition().y) : 1e9f;
}

// ---- the sample mission ----

int32_t g_moneyBeforePass = 0;

// The death: into the fire, where he stands still while he burns (and walks back in if it went out before he
// died); "WASTED" and the failed mission while he lies there; the screen he wakes up to at the hospital.
void AddDeathSteps(std::vector<Step>& s)
{
    s.push_back(Picture("mission"));
    const float* fire = testkit::kSampleFireAt;
    s.push_back({"into the fire", [fire](int32_t) {
                     CPedEntity* p = Player();
                     if (CPlayerRecord::ms_players[0].deathState == 1) {
                         LetGo();
                         return true;
                     }
                     HoldKeys(p && p->fire ? std::set<SDL_Scancode>{} : KeysToward(fire[0], fire[1], kAtFire));
                     return false;
                 }});
    s.push_back(Frames("wasted shows", kWastedFrames));
    s.push_back(Picture("wasted"));
    s.push_back(Do("wasted", [] {
        ReportMission("wasted");
        Report("messages wasted " + MessagesLine());
    }));
    s.push_back(Wait("respawned", [] {
        const CPedEntity* p = Player();
        return p && CPlayerRecord::ms_players[0].deathState == 0 && CTwoPlayerGame::restartState == 0 &&
               p->IsLiving();
    }));
    s.push_back(Frames("awake", kAwakeFrames));
    s.push_back(Picture("awake"));
    s.push_back(Snapshot("awake"));
    s.push_back(Do("awake", [] {
        ReportMission("awake");
        Report("messages awake " + MessagesLine());
    }));
}

// Shots fired at the car, and whether it burned.
int32_t g_shots = 0, g_lastAmmo = -1;
bool g_burning = false;

// Turns the view to the car with the mouse and walks toward it with the forward key until it is near enough and
// straight ahead.
Step FaceTheCar()
{
    return {"face the car", [](int32_t frames) {
                const CVehicleEntity* car = Car();
                if (!car || !Player()) {
                    g_stepFailed = true;
                    return false;
                }
                const CVec3 at = car->GetPosition();
                float heading = 0.0f, pitch = 0.0f;
                view_aim::LookError(at, &heading, &pitch);
                MoveMouse(-view_aim::MousePixels(heading), 0);
                const float distance = DistanceTo(at.x, at.y);
                HoldKeys(std::fabs(heading) < 0.35f && distance > kShootDistance ? std::set<SDL_Scancode>{SDL_SCANCODE_W}
                                                                                  : std::set<SDL_Scancode>{});
                if (std::fabs(heading) < 0.1f && distance <= kShootDistance) {
                    LetGo();
                    return true;
                }
                g_stepFailed = g_stepFailed || frames > kWalkGuard;
                return false;
            }};
}

// Keeps the crosshair on the car with the mouse and holds the fire button while it is there, until the car burns;
// then lets go and watches it blow up.
Step ShootTheCar()
{
    return {"shoot the car", [](int32_t frames) {
                CVehicleEntity* car = Car();
                CPedEntity* ped = Player();
                if (!car || !ped) {
                    g_stepFailed = true;
                    return false;
                }
                const CWeaponInstance& w = ped->CurrentWeapon();
                if (g_lastAmmo >= 0 && static_cast<int32_t>(w.ammoTotal) < g_lastAmmo)
                    g_shots += g_lastAmmo - static_cast<int32_t>(w.ammoTotal);
                g_lastAmmo = static_cast<int32_t>(w.ammoTotal);
                g_burning = g_burning || car->health < 250.0f;
                if (car->GetStatus() == VEHICLE_STATUS_WRECKED) {
                    LetGo();
                    Report("car " + std::to_string(g_shots) + " " + std::to_string(g_burning ? 1 : 0) + " wrecked");
                    return true;
                }
                // Until the crosshair is up its line is not there: the button brings it up.
                float heading = 0.0f, pitch = 0.0f;
                const CVec3 mark = car->GetPosition() + CVec3(0.0f, 0.0f, 0.2f);
                if (view_aim::CrosshairError(*ped, mark, &heading, &pitch))
                    MoveMouse(-view_aim::MousePixels(heading), -view_aim::MousePixels(pitch));
                HoldFire(!g_burning && std::fabs(heading) < 0.15f && std::fabs(pitch) < 0.15f);
                g_stepFailed = g_stepFailed || frames > kShootGuard || (w.ammoTotal == 0 && !g_burning);
                return false;
            }};
}

// The sample mission as a person plays it: into its marker, a death in the fire that fails it, into the marker
// again, to its point, onto the pistol's pickup, the parked car shot until it blows up, then the pass with its
// message, reward, statistic and tune.
void AddMissionSteps(std::vector<Step>& s)
{
    const testkit::SampleScript& script = Script();
    const uint16_t passed = script.passedVar;
    const float* marker = testkit::kSampleMissionMarker;
    const float* point = testkit::kSampleMissionPoint;
    const float* pickup = testkit::kSamplePickup;
    s.push_back(Do("before the mission", [] { ReportMission("before"); }));
    s.push_back(WalkTo("into the mission marker", marker[0], marker[1], kAtMarker,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionGoText); }, kWalkGuard));
    s.push_back(Do("mission started", [] {
        ReportMission("started");
        const CScreenMessage& title = CScreenMessages::bigMessages[1][0];
        Report(std::string("mission title ") +
               (title.text && title.text == CTextTable::Lookup(testkit::kSampleMissionTitle) ? "shown" : "none"));
    }));
    AddDeathSteps(s);
    s.push_back(WalkTo("into the mission marker again", marker[0], marker[1], kAtMarker,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionGoText); }, kWalkGuard));
    s.push_back(Do("mission again", [] {
        ReportMission("again");
        g_moneyBeforePass = CPlayerRecord::ms_players[0].money;
    }));
    s.push_back(WalkTo("to the point", point[0], point[1], kAtPoint,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionWeaponText); }, kWalkGuard));
    s.push_back(WalkTo("onto the pickup", pickup[0], pickup[1], kOnPickup,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionCarText); }, kWalkGuard));
    s.push_back(Snapshot("armed"));
    s.push_back(FaceTheCar());
    s.push_back(ShootTheCar());
    s.push_back(WaitAtMost("passed", kWalkGuard, [passed] { return Global(passed) == 1; }));
    s.push_back(Do("passed shown", [] {
        const CScreenMessage& big = CScreenMessages::bigMessages[0][0];
        Report(std::string("mission passed ") +
               (big.text && big.text == CTextTable::Lookup(testkit::kSampleMissionPassedText) ? "shown" : "none") +
               " " + std::to_string(big.numbers[0]) + " reward " +
               std::to_string(CPlayerRecord::ms_players[0].money - g_moneyBeforePass));
        Report("mission tune " + std::to_string(CMissionTrackPlayer::track == CMissionTrackPlayer::ScriptTrack(11) ? 1 : 0) +
               " " + std::to_string(CMissionTrackPlayer::GetStage() != 0 || CMissionTrackPlayer::playRequested ? 1 : 0));
    }));
    s.push_back(Snapshot("passed"));
    s.push_back(Sound("passed"));
    s.push_back(Frames("passed tune", kPassedFrames));
    s.push_back(EndSound("passed"));
    s.push_back(Do("after the mission", [] { ReportMission("after"); }));
}

// ---- the two runs ----

Step ToSlot()
{
    return SelectRow("to slot", [](int32_t, SelectScreen::Selection* row) {
        auto* slot = dynamic_cast<SaveSelectScreen::SaveSelection*>(row);
        return slot && slot->slot == kSavedSlot;
    });
}

// The first run: a new game from the start menu, walk, pause, change a setting, resume, the mission, the save
// point, save, the window closed.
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
                         KeyDown(SDL_SCANCODE_W);
                     if (frames == 45)
                         KeyUp(SDL_SCANCODE_W);
                     return frames >= 75;
                 }});
    s.push_back(EndSound("world"));
    s.push_back(Snapshot("walked"));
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
    s.push_back(SelectRow("to effects volume", [](int32_t, SelectScreen::Selection* row) {
        auto* setting = dynamic_cast<SelectScreen::SettingSelection*>(row);
        return setting && setting->setting == kSfxRow;
    }));
    s.push_back({"lower effects volume", [](int32_t frames) {
                     if (frames == 0)
                         KeyDown(SDL_SCANCODE_LEFT);
                     if (frames == 8)
                         KeyUp(SDL_SCANCODE_LEFT);
                     return frames >= 14;
                 }});
    s.push_back(Snapshot("lowered"));
    s.push_back(Press("back from audio", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("settings again", [] { return Settled<SettingsScreen>() != nullptr; }));
    s.push_back(Press("back from settings", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu again", [] { return SettledMainMenu(true) != nullptr; }));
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
    const float* save = testkit::kSampleSavePoint;
    s.push_back(WalkTo("into the save point", save[0], save[1], 0.0f, [] { return MenuManager::IsOpen(); },
                       kWalkGuard));
    s.push_back(Wait("save page", [] { return Settled<SaveScreen>() != nullptr; }));
    s.push_back(Snapshot("saving"));
    s.push_back(ToSlot());
    s.push_back(Press("save", SDL_SCANCODE_RETURN));
    s.push_back(Wait("saved box", [] { return Settled<OkScreen>() != nullptr; }));
    s.push_back(Do("saved message", [] {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(kSavedSlot, name);
        Report(std::string("saved ") + Settled<OkScreen>()->message + " " + name);
    }));
    s.push_back(Press("ok", SDL_SCANCODE_RETURN));
    s.push_back(Wait("back in game", [] { return NoMenu() && Running(); }));
    s.push_back(Snapshot("after-save"));
    // Standing on in the save point: the page does not open again; the screen has faded in.
    s.push_back(Frames("played on", kSettleFrames));
    s.push_back(Do("after saving", [] { Report(std::string("menu after saving ") + (NoMenu() ? "closed" : "open")); }));
    s.push_back(Picture("saved"));
    // Quit: the pause menu, then the window closed.
    s.push_back(Press("pause to quit", SDL_SCANCODE_ESCAPE));
    s.push_back(Wait("pause menu to quit", [] { return SettledMainMenu(true) != nullptr; }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

// The second run: the setting as it was left, the slot in the load page, the game loaded from it and looked at,
// then a walk into the passed mission's marker.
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
    s.push_back(ToSlot());
    s.push_back(Press("choose slot", SDL_SCANCODE_RETURN));
    s.push_back(Wait("loaded", [] { return NoMenu() && Running(); }));
    s.push_back(Snapshot("loaded"));
    s.push_back(Frames("settle", kSettleFrames));
    s.push_back(Picture("loaded"));
    s.push_back(Do("mission loaded", [] { ReportMission("loaded"); }));
    // Back in the save point he saved in: the page stays closed until he steps out and in again.
    s.push_back(Do("after loading", [] { Report(std::string("menu after loading ") + (NoMenu() ? "closed" : "open")); }));
    // The passed mission's marker starts nothing.
    const float* marker = testkit::kSampleMissionMarker;
    s.push_back(WalkTo("into the mission marker", marker[0], marker[1], kAtMarker,
                       [marker] { return DistanceTo(marker[0], marker[1]) < kAtMarker; }, kWalkGuard));
    s.push_back(Frames("in the mission marker", 20));
    s.push_back(Do("mission again", [] { ReportMission("again"); }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "round-trip ";
    g_stuckDetail = StuckDetail;
    g_frameHook = MixFrame;
    g_drawHook = WatchLoadingScreen;
    const bool second = std::string(std::getenv(kRunVariable)) == "2";
    loopback_sound::Use();
    const int status =
        RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), second ? SecondRunSteps() : FirstRunSteps());
    loopback_sound::Release();
    return status;
});

// ---- the parent -------------------------------------------------------------------------------------------------

struct State {
    bool player = false;
    double x = 0.0, y = 0.0, z = 0.0;
    std::string weapons;
    int hand = -1;
    int64_t money = 0;
    int hours = -1, minutes = -1, seconds = -1;
    int weatherOld = -1, weatherNew = -1, weatherForced = -1;
    int64_t gameTime = 0;
    int sfx = -1;
    double volume = -1.0;
    int sounds = -1;
    int stream = 0;
    int radio = -1;
};

State ParseState(const std::string& line)
{
    State st;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        if (word == "player") {
            st.player = true;
            in >> st.x >> st.y >> st.z;
        } else if (word == "weapons") {
            in >> st.weapons;
        } else if (word == "hand") {
            in >> st.hand;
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

// A child run's reports, with its states, pictures and sounds by label.
struct GameRun {
    ChildRun run;
    std::map<std::string, State> states;
    std::map<std::string, Look> pictures;
    std::map<std::string, double> sound;   // RMS per stretch
};

GameRun RunGame(const std::string& data, const std::string& user, int which)
{
    g_reportPrefix = "round-trip ";
    GameRun game;
    // A long scenario: a generous hang guard for the sanitizer builds on two loaded cores.
    game.run = RunChildGame("round-trip-child",
                            {{kChildVariable, "1"}, {kRunVariable, std::to_string(which)}, {kDataVariable, data},
                             {kUserVariable, user}},
                            std::chrono::minutes(20));
    for (const std::string& report : game.run.reports) {
        std::istringstream in(report);
        std::string word, label;
        in >> word >> label;
        std::string rest;
        std::getline(in, rest);
        if (word == "state") {
            game.states[label] = ParseState(rest);
        } else if (word == "picture") {
            Look look;
            if (ParseLook(rest, &look))
                game.pictures[label] = look;
        } else if (word == "sound") {
            std::istringstream(rest) >> game.sound[label];
        }
    }
    return game;
}

double Horizontal(const State& a, const State& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool HasWeapon(const State& s, int32_t type)
{
    return ("," + s.weapons).find("," + std::to_string(type) + ":") != std::string::npos;
}

// A mission report's fields: passed flag, missions passed, on-mission flag, on-mission test, mission thread, start
// markers drawn, brief.
struct Mission {
    int passed = -1, passes = -1, onMission = -1, onMissionTest = -1, running = -1, markers = -1;
    std::string brief;
    int Running() const { return onMission + onMissionTest + running; }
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

class SteppedRoundTripTest : public SampleWorldSuite<> {};

TEST_F(SteppedRoundTripTest, PlaysTheMissionSavesAndLoadsAcrossARestartByKeysAndMouseAlone)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string user = s_folders->Root() + "/player";
    testkit::WriteFile(user + "/.keep", "", 0);

    // ---- the first run ----
    const GameRun first = RunGame(s_folders->DataFolder(), user, 1);
    const ChildRun& one = first.run;
    const std::string seen = one.All();
    ASSERT_TRUE(one.ended && one.status == 0) << "the first run did not end cleanly:" << seen;
    ASSERT_TRUE(one.Has("clicked")) << seen;
    ASSERT_EQ(one.Find("stuck"), "") << seen;
    ASSERT_TRUE(one.Has("step quit")) << "the scenario did not reach its end:" << seen;
    EXPECT_TRUE(one.Has("timeouts 0")) << seen;
    for (const char* label : {"start-menu", "loading", "world", "pause-menu", "mission", "wasted", "awake", "saved"})
        ASSERT_EQ(first.pictures.count(label), 1u) << "no picture " << label << ":" << seen;
    for (const char* label : {"started", "walked", "paused", "paused-later", "audio-page", "lowered", "resumed",
                              "resumed-later", "before-pause", "awake", "armed", "passed", "saving", "after-save"})
        ASSERT_EQ(first.states.count(label), 1u) << "no state " << label << ":" << seen;

    // The start menu: drawn (a picture, not a flat screen), play chosen with the keys; the loading screen shown.
    EXPECT_EQ(one.Find("start menu"), "FEP_STG,FEP_OPT") << "a fresh user folder: play and settings only";
    EXPECT_GT(first.pictures.at("start-menu").spread, 10.0) << "the start menu is not drawn";
    EXPECT_GT(first.pictures.at("loading").spread, 10.0) << "the loading screen is not drawn";

    // New game: the player on his feet at the start; forward walks him north.
    const State& started = first.states.at("started");
    const State& walked = first.states.at("walked");
    ASSERT_TRUE(started.player && walked.player) << seen;
    EXPECT_NEAR(started.x, testkit::kSampleStart[0], 0.05);
    EXPECT_NEAR(started.y, testkit::kSampleStart[1], 0.05);
    EXPECT_GT(walked.y - started.y, 3.0) << "forward did not walk him north";

    // Paused: the clock and the world stand still; the menu shades the top of the world, which shows behind it.
    const State& paused = first.states.at("paused");
    const State& pausedLater = first.states.at("paused-later");
    EXPECT_EQ(pausedLater.gameTime, paused.gameTime) << "the game time ran on under the pause menu";
    EXPECT_EQ(pausedLater.minutes, paused.minutes);
    EXPECT_EQ(pausedLater.seconds, paused.seconds) << "the clock ran on under the pause menu";
    EXPECT_EQ(Horizontal(pausedLater, paused), 0.0) << "the player moved under the pause menu";
    const Look& world = first.pictures.at("world");
    const Look& pauseMenu = first.pictures.at("pause-menu");
    EXPECT_LT(pauseMenu.top, world.top * 0.8) << "the pause menu's shade is not over the top of the world";
    EXPECT_LT(pauseMenu.middle, world.middle * 0.8) << "the world behind the pause menu is not shaded";
    EXPECT_GT(pauseMenu.middle, world.middle * 0.1) << "the world does not show behind the pause menu";

    // The audio page: the left key lowered the effects volume, and the sound took it.
    const State& lowered = first.states.at("lowered");
    EXPECT_LT(lowered.sfx, first.states.at("audio-page").sfx) << "the left key did not lower the effects volume";
    EXPECT_NEAR(lowered.volume, lowered.sfx / 64.0, 1e-3);

    // Resumed: the clock runs again.
    const State& resumed = first.states.at("resumed");
    const State& resumedLater = first.states.at("resumed-later");
    EXPECT_GT(resumedLater.gameTime, resumed.gameTime + 1000) << "the game did not run on after resume";

    // The sound: the front end's and the world's are heard; under the pause menu the world is silent.
    EXPECT_GT(first.sound.at("menu"), kHeard) << "the front end was not heard";
    EXPECT_GT(first.sound.at("world"), kHeard) << "the world was not heard";
    EXPECT_GT(first.sound.at("resumed"), kHeard) << "the world was not heard after resume";
    EXPECT_GT(first.sound.at("paused"), kHumHeard) << "the pause menu's loop was not heard";
    // Paused, the world's sounds stop and the zone's track holds (-7), leaving the pause menu's own loop (the quiet
    // hum); resumed, the world's sounds come back.
    EXPECT_GE(first.states.at("before-pause").stream, 0) << "the zone's track did not play before the pause" << seen;
    EXPECT_EQ(paused.sounds, 0) << "world sounds play on under the pause menu" << seen;
    EXPECT_EQ(pausedLater.sounds, 0) << seen;
    EXPECT_EQ(paused.stream, -7) << "the zone's track was not paused" << seen;
    EXPECT_LT(first.sound.at("paused"), first.sound.at("world") * 0.5) << "pausing did not silence the world";
    EXPECT_GT(resumedLater.sounds, 0) << "the world's sounds did not come back after resume" << seen;
    // The station the audio page played stopped with the page: on foot no radio plays, and the zone's track is back.
    EXPECT_EQ(resumedLater.radio, 0) << "the radio plays on foot after the audio page" << seen;
    EXPECT_GE(resumedLater.stream, 0) << "the zone's track did not come back after resume" << seen;

    // The mission: before it, its marker drawn and nothing running; walked into, it runs with its title and first
    // brief.
    const Mission before = ParseMission(one.Find("mission before"));
    EXPECT_EQ(before.passed, 0) << seen;
    EXPECT_EQ(before.Running(), 0) << seen;
    EXPECT_GT(before.markers, 0) << "the mission's marker is not drawn" << seen;
    const Mission begun = ParseMission(one.Find("mission started"));
    EXPECT_EQ(begun.Running(), 3) << seen;
    EXPECT_EQ(begun.brief, testkit::kSampleMissionGoText) << seen;
    EXPECT_EQ(one.Find("mission title"), "shown") << seen;

    // Burned to death on it: while he lies there "WASTED" shows, and the mission has failed with its message and
    // stopped, its brief gone and its marker back; at the hospital he wakes up to a screen clear of both messages.
    const std::string failed = testkit::kSampleMissionFailedText;
    EXPECT_LT(first.pictures.at("mission").white, 50) << "white where \"WASTED\" is drawn before he died";
    EXPECT_GT(first.pictures.at("wasted").white, 1000) << "\"WASTED\" is not on the screen" << seen;
    EXPECT_EQ(one.Find("messages wasted"), failed + " DEAD") << seen;
    const Mission wasted = ParseMission(one.Find("mission wasted"));
    EXPECT_EQ(wasted.Running() + wasted.passed, 0) << seen;
    EXPECT_EQ(wasted.brief, "none") << seen;
    const State& awake = first.states.at("awake");
    EXPECT_NEAR(awake.x, testkit::kSampleHospital[0], 1.0) << seen;
    EXPECT_NEAR(awake.y, testkit::kSampleHospital[1], 1.0) << seen;
    EXPECT_LT(first.pictures.at("awake").white, 50) << "\"WASTED\" is still on the screen" << seen;
    EXPECT_EQ(one.Find("messages awake"), "none none") << seen;
    const Mission awakeMission = ParseMission(one.Find("mission awake"));
    EXPECT_EQ(awakeMission.Running(), 0) << seen;
    EXPECT_GT(awakeMission.markers, 0) << "the failed mission's marker is not drawn again" << seen;

    // Played again: the marker starts it; walked onto, the pickup puts the pistol in his hand; the car, shot with the
    // crosshair kept on it, burns and blows up; the mission passes: "mission passed" with the reward shown and paid,
    // one more mission passed, the passed tune asked for and heard, the marker gone.
    EXPECT_EQ(ParseMission(one.Find("mission again")).Running(), 3) << seen;
    const State& armed = first.states.at("armed");
    EXPECT_TRUE(HasWeapon(armed, testkit::kSamplePickupType)) << armed.weapons << seen;
    EXPECT_EQ(armed.hand, testkit::kSamplePickupType) << seen;
    int shots = 0, burned = 0;
    ASSERT_EQ(std::sscanf(one.Find("car").c_str(), "%d %d", &shots, &burned), 2) << seen;
    EXPECT_GT(shots, 0) << seen;
    EXPECT_EQ(burned, 1) << "the car blew up without burning first" << seen;
    const std::string reward = std::to_string(testkit::kSampleMissionReward);
    EXPECT_EQ(one.Find("mission passed"), "shown " + reward + " reward " + reward) << seen;
    EXPECT_EQ(one.Find("mission tune"), "1 1") << "the passed tune was not asked for" << seen;
    EXPECT_GT(first.sound.at("passed"), kHeard) << "nothing was heard after the pass" << seen;
    const Mission after = ParseMission(one.Find("mission after"));
    EXPECT_EQ(after.passed, 1) << seen;
    EXPECT_EQ(after.passes, before.passes + 1) << seen;
    EXPECT_EQ(after.Running(), 0) << seen;
    EXPECT_EQ(after.markers, 0) << "the passed mission's marker is still drawn" << seen;

    // Saved: the box says so and the slot's file is there; standing on in the save point does not open the page
    // again.
    const std::string saved = one.Find("saved");
    ASSERT_EQ(saved.rfind("FES_SSC ", 0), 0u) << "the save did not succeed:" << seen;
    struct stat file {};
    ASSERT_EQ(stat((user + "/" + saved.substr(8)).c_str(), &file), 0) << "no slot file " << saved;
    EXPECT_GT(file.st_size, 0);
    EXPECT_EQ(one.Find("menu after saving"), "closed") << seen;
    const State& at = first.states.at("saving");
    EXPECT_EQ(at.money, first.states.at("passed").money) << "the money changed between the pass and the save";
    EXPECT_GE(at.money, testkit::kSampleMissionReward);

    // What a person sees standing in the save point after the save: the world lit around him, the HUD's health bar
    // and the player himself. The loaded game is measured against it.
    const Look& beforeQuit = first.pictures.at("saved");
    ASSERT_LT(beforeQuit.dark, 0.1) << seen;
    ASSERT_GT(beforeQuit.hud, 500) << seen;
    ASSERT_GT(beforeQuit.player, 0.3) << seen;

    // ---- the second run: the same folders ----
    const GameRun second = RunGame(s_folders->DataFolder(), user, 2);
    const ChildRun& two = second.run;
    const std::string again = two.All();
    ASSERT_TRUE(two.ended && two.status == 0) << "the second run did not end cleanly:" << again;
    ASSERT_EQ(two.Find("stuck"), "") << again;
    ASSERT_TRUE(two.Has("step quit")) << again;
    ASSERT_EQ(second.states.count("start-menu"), 1u) << again;
    ASSERT_EQ(second.states.count("loaded"), 1u) << again;
    ASSERT_EQ(second.pictures.count("loaded"), 1u) << again;
    ASSERT_EQ(second.pictures.count("loading"), 1u) << "the loading screen was not seen:" << again;

    // The changed setting is kept and in effect.
    const State& menu = second.states.at("start-menu");
    EXPECT_EQ(menu.sfx, lowered.sfx) << "the effects volume was not kept";
    EXPECT_NEAR(menu.volume, lowered.sfx / 64.0, 1e-3) << "the kept effects volume is not in effect";

    // The load page lists the slot as good; the loading screen is drawn.
    EXPECT_NE(("," + two.Find("load rows") + ",").find("," + std::to_string(kSavedSlot) + ":0,"), std::string::npos)
        << "the saved slot is not listed as good: " << two.Find("load rows");
    EXPECT_GT(second.pictures.at("loading").spread, 10.0) << "the loading screen is not drawn";

    // Loaded, the game shows what it showed before the quit: the world lit around him, the HUD, and the player,
    // his body built from his outfit's five parts.
    const Look& loadedLook = second.pictures.at("loaded");
    SCOPED_TRACE("saved look: " + LookLine(beforeQuit) + "\nloaded look: " + LookLine(loadedLook));
    EXPECT_LT(loadedLook.dark, 0.1) << "the screen is black";
    EXPECT_GT(loadedLook.mean, beforeQuit.mean * 0.6) << "the world is not drawn";
    EXPECT_GT(loadedLook.spread, beforeQuit.spread * 0.5) << "the world is not drawn";
    EXPECT_GT(loadedLook.hud, beforeQuit.hud / 2) << "the HUD is not drawn";
    EXPECT_GT(loadedLook.player, 0.3) << "the player is not drawn";
    EXPECT_EQ(two.Find("parts loaded"), "5") << again;

    // He is where he saved, with his pistol in his hand and his money, at the clock and the weather saved.
    const State& loaded = second.states.at("loaded");
    ASSERT_TRUE(loaded.player) << again;
    SCOPED_TRACE("saving: " + one.Find("state saving") + "\nloaded: " + two.Find("state loaded"));
    EXPECT_LT(Horizontal(loaded, at), 0.05) << "not back where he was";
    EXPECT_NEAR(loaded.z, at.z, 0.1);
    EXPECT_EQ(loaded.weapons, at.weapons);
    EXPECT_TRUE(HasWeapon(loaded, testkit::kSamplePickupType)) << loaded.weapons;
    EXPECT_EQ(loaded.hand, at.hand);
    EXPECT_EQ(loaded.money, at.money);
    // The save page's save passes six hours of game time before writing.
    const int savedMinutes = ((at.hours + 6) % 24) * 60 + at.minutes;
    EXPECT_NEAR(loaded.hours * 60 + loaded.minutes, savedMinutes, 1) << "the clock is not as saved";
    // The weather is the one written, or the next one that the saved game turned to on its first frame after the
    // save: the clock was set to the start of its minute while the weather kept its fraction of the hour, which reads
    // as an hour gone by to the first frame whose clock is below that fraction.
    const State& afterSave = first.states.at("after-save");
    SCOPED_TRACE("after the save: " + one.Find("state after-save"));
    const bool written = loaded.weatherOld == at.weatherOld && loaded.weatherNew == at.weatherNew;
    const bool turned = loaded.weatherOld == afterSave.weatherOld && loaded.weatherNew == afterSave.weatherNew;
    EXPECT_TRUE(written || turned) << "the weather is not as saved";
    EXPECT_EQ(loaded.weatherForced, at.weatherForced);

    // The mission passed as saved: its flag and statistic kept, nothing running, its marker gone; walked into, it
    // starts nothing; the save point he stands in stays shut.
    const Mission back = ParseMission(two.Find("mission loaded"));
    EXPECT_EQ(back.passed, 1) << again;
    EXPECT_EQ(back.passes, after.passes) << again;
    EXPECT_EQ(back.Running(), 0) << again;
    EXPECT_EQ(back.markers, 0) << again;
    EXPECT_EQ(two.Find("menu after loading"), "closed") << again;
    const Mission inMarker = ParseMission(two.Find("mission again"));
    EXPECT_EQ(inMarker.Running(), 0) << again;
    EXPECT_EQ(inMarker.markers, 0) << again;
    EXPECT_EQ(inMarker.brief, "none") << again;
}

} // namespace stepped_round_trip
