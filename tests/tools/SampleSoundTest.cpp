// Hearing the sample world: the game runs whole in a child process with its sound device on OpenAL Soft's loopback
// device, which the child renders in stereo after every frame (1/30 s of samples a frame, the game clock stepping a
// frame each time). The child plays a fixed scenario and reports what each window of frames sounded like: the mean
// square of each channel and the power in a few frequency bands. The parent checks the reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/frontend/MenuManager.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/ai/PedMind.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsThread.h"
#include "testkit/InputFakes.h"
#include "testkit/SampleAudio.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/LoopbackSound.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"

namespace sample_sound {
namespace {

constexpr const char* kChildVariable = "VRX_SOUND_CHILD";
constexpr const char* kReport = "sound: ";
constexpr int32_t kRate = 22050;
constexpr int32_t kFrameSamples = 735;   // 1/30 s
// The bands (Hz) of the MP3 tracks' square waves: a subband is 1/64 of the rate wide.
constexpr double kSubband = kRate / 64.0;
constexpr double kRadioBand[2] = {kSubband * testkit::kSampleRadioSubband, kSubband * (testkit::kSampleRadioSubband + 1)};
constexpr double kMissionBand[2] = {kSubband * testkit::kSampleMissionSubband,
                                    kSubband * (testkit::kSampleMissionSubband + 1)};

void Report(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// ---- the child --------------------------------------------------------------------------------------------------

std::atomic<bool> g_done{false};
int32_t g_frames = 0;        // frames since the game first ran, the pause menu's included
std::vector<float> g_window;  // the rendered frames of the current window, interleaved left, right
std::string g_windowName;
bool g_collect = true;        // false: the frame is left out of the window
testkit::FakeInputDevice g_pad(2);

CVehicleEntity* SampleCar()
{
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    return CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
}

// The camera's flat forward and right in the world (right = forward x up).
void CameraAxes(CVec3* at, CVec3* forward, CVec3* right)
{
    const CPlacementMatrix& m = CGameCamera::cameraMatrix;
    *at = m.position;
    CVec3 f(m.forward.x, m.forward.y, 0.0f);
    f.MakeUnit();
    *forward = f;
    *right = CVec3(f.y, -f.x, 0.0f);
}

// The mean square of the tone at a frequency in the samples: the power there (Goertzel) of 2048-sample pieces under
// a Hann window, averaged; a sine of amplitude a anywhere within about 10 Hz of it gives about a^2 / 2.
double ToneMeanSquare(const std::vector<float>& mono, double hz)
{
    constexpr size_t kPiece = 2048;
    const double w = 2.0 * M_PI * hz / kRate;
    const double c = 2.0 * std::cos(w);
    double sum = 0.0;
    size_t pieces = 0;
    for (size_t start = 0; start + kPiece <= mono.size(); start += kPiece / 2, ++pieces) {
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < kPiece; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(kPiece - 1));
            const double s = mono[start + i] * hann + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        sum += power * 8.0 / (double(kPiece) * double(kPiece));
    }
    return pieces ? sum / double(pieces) : 0.0;
}

// The strongest tone (Hz) between two frequencies, in 5 Hz steps, and its mean square.
std::pair<double, double> Strongest(const std::vector<float>& mono, double from, double to)
{
    double best = 0.0, bestHz = from;
    for (double hz = from; hz <= to; hz += 5.0) {
        const double p = ToneMeanSquare(mono, hz);
        if (p > best)
            best = p, bestHz = hz;
    }
    return {bestHz, best};
}

// A window's report: its name, the mean square of each channel, the strongest tone of the engine's band (50..400
// Hz) with its mean square, and the mean square of the strongest tone in the radio's band and in the mission
// tune's band.
void CloseWindow()
{
    if (g_windowName.empty())
        return;
    const size_t n = g_window.size() / 2;
    double left = 0.0, right = 0.0;
    std::vector<float> mono(n);
    for (size_t i = 0; i < n; ++i) {
        left += double(g_window[2 * i]) * g_window[2 * i];
        right += double(g_window[2 * i + 1]) * g_window[2 * i + 1];
        mono[i] = 0.5f * (g_window[2 * i] + g_window[2 * i + 1]);
    }
    left /= n ? double(n) : 1.0;
    right /= n ? double(n) : 1.0;
    const auto engine = Strongest(mono, 50.0, 400.0);
    const auto radio = Strongest(mono, kRadioBand[0], kRadioBand[1]);
    const auto mission = Strongest(mono, kMissionBand[0], kMissionBand[1]);
    char line[320];
    std::snprintf(line, sizeof line, "window %s %.3e %.3e %.1f %.3e %.3e %.3e", g_windowName.c_str(), left, right,
                  engine.first, engine.second, radio.second, mission.second);
    Report(line);
    g_windowName.clear();
    g_window.clear();
}

void OpenWindow(const std::string& name)
{
    CloseWindow();
    g_windowName = name;
}

// A list entry as "bank slot:bank in it:sound", with "!" when the slot holds no such sound.
std::string SoundKey(const CSoundInstance& e)
{
    const CSoundBankLoader* loader = CAudioDevice::bankLoader;
    if (!loader || e.bankSlot < 0 || static_cast<uint32_t>(e.bankSlot) >= loader->slotCount)
        return "?";
    uint32_t rate = 0;
    const bool loaded = loader->GetSound(e.soundIndex, e.bankSlot, &rate) != nullptr;
    return std::to_string(e.bankSlot) + ":" + std::to_string(loader->slots[e.bankSlot].bank) + ":" +
           std::to_string(e.soundIndex) + (loaded ? "" : "!");
}

// The sounds in the list (on a channel: "*") with their volumes, what the stream plays and the radio's station.
void ReportSounds(const char* when)
{
    std::ostringstream s;
    s << "sounds " << g_frames << " " << when;
    for (const CSoundInstance& e : CSoundList::Get().entries)
        if (e.active && !e.stopRequested)
            s << " " << SoundKey(e) << (e.onChannel ? "*" : "") << "@" << int(e.currentVolume);
    s << " stream " << CAudioDevice::GetPlayingTrackId() << " radio " << CAudioSystem::GetRadioStation();
    Report(s.str());
}

void Render()
{
    const std::vector<float> out = loopback_sound::Render(kFrameSamples);
    if (!g_windowName.empty() && g_collect)
        g_window.insert(g_window.end(), out.begin(), out.end());
}

// A point beside the camera: metres to its right (negative: left) and ahead, on the ground.
CVec3 BesideCamera(float side, float ahead)
{
    CVec3 at, f, r;
    CameraAxes(&at, &f, &r);
    return CVec3(at.x + r.x * side + f.x * ahead, at.y + r.y * side + f.y * ahead, 1.0f);
}

// The street ped made for the footsteps, by handle: the game may remove him.
int32_t g_walker = -1;

// Every sound the list held, with the first frame it was seen.
std::map<std::string, int32_t> g_seen;
void TraceSounds()
{
    for (const CSoundInstance& e : CSoundList::Get().entries)
        if (e.active)
            g_seen.emplace(SoundKey(e), g_frames);
}

// The scenario, by frames since the game first ran.
constexpr int32_t kProbesAt = 120;     // the side probes, every kProbeGap frames
constexpr int32_t kProbeGap = 50;
// The window of each kind of probe: horn, shot, step, blast.
constexpr int32_t kProbeWindows[4] = {30, 12, 30, 30};
constexpr int32_t kBaseWindow = 15;   // what played before each
constexpr int32_t kSeatedAt = kProbesAt + 8 * kProbeGap + 20;
constexpr int32_t kEngineAt = kSeatedAt + 40;   // idle, then given speed
constexpr int32_t kEngineWindow = 20;
constexpr float kEngineSpeeds[3] = {0.0f, 0.15f, 0.3f};
constexpr int32_t kThrottleAt = kEngineAt + 3 * (kEngineWindow + 10) + 30;
constexpr int32_t kRadioAt = kThrottleAt + 60;
constexpr int32_t kPauseAt = kRadioAt + 30;
constexpr int32_t kResumeAt = kPauseAt + 50;
constexpr int32_t kExitAt = kResumeAt + 40;
constexpr int32_t kOutsideAt = kExitAt + 120;
constexpr int32_t kTuneAt = kOutsideAt + 40;
constexpr int32_t kEndAt = kTuneAt + 150;

CVec3 g_parkedAt;

void MoveCar(CVehicleEntity* car, const CVec3& p)
{
    CTrafficControl::TeleportVehicle(car, 0, false, p.x, p.y, car->GetPosition().z);
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
}

void PressResume()
{
    if (auto* menu = dynamic_cast<MainMenuScreen*>(MenuManager::Top()))
        for (uint32_t i = 0; i < menu->itemCount; ++i)
            if (std::strcmp(menu->items[i].titleKey, "FEP_RES") == 0) {
                menu->items[i].handler();
                return;
            }
    Report("no resume item");
}

// What happens before frame n.
void Before(int32_t n)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    CVehicleEntity* car = SampleCar();
    if (!player || !car)
        return;
    // The script's fire is put out (its crackle would cover the probes) and the music turned off (the radio is
    // music) until the radio's turn. A street ped is made for the footsteps later.
    if (n == 20) {
        CFireRegistry::RemoveAllScriptFires();
        CAudioSystem::SetMusicVolume(0);
        g_parkedAt = car->GetPosition();
    }
    // Side probes: each thing left then right of the camera, 4 m aside and 1 m ahead.
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t at = kProbesAt + kProbeGap * k;
        const float side = k % 2 == 0 ? -4.0f : 4.0f;
        const CVec3 p = BesideCamera(side, 1.0f);
        const int32_t kind = k / 2;
        const std::string name = std::string(kind == 0 ? "horn" : kind == 1 ? "shot" : kind == 2 ? "step" : "blast") +
                                 (side < 0 ? "-left" : "-right");
        if (n == at - kBaseWindow - 2 && kind <= 1)
            MoveCar(car, p);
        // The car has a body: it goes back to its place once the shots are heard, so the walker is not put inside
        // it, and it has settled before the steps' windows. He is made then, clear of the car the probes moved about
        // (which could have landed on him), ahead of the camera; the step probes bring him to their points.
        if (n == at - kProbeGap + kProbeWindows[1] + 3 && k == 4)
            MoveCar(car, g_parkedAt);
        if (n == at - kProbeGap + kProbeWindows[1] + 8 && k == 4)
            g_walker = CEntityPools::PedHandle(CPedSpawner::CreatePed(4, 7, BesideCamera(0.0f, 6.0f), true));
        if (n == at - kBaseWindow)
            OpenWindow("base-" + name);
        if (n == at) {
            OpenWindow(name);
            if (kind == 0)
                car->hornTimer = 3000;
            else if (kind == 1)
                CAudioSystem::PlayWeaponSound(145, 22, car);
            else if (kind == 3)
                CExplosionManager::StartExplosion(nullptr, nullptr, 8, p, 0, true, true);
        }
        // Footsteps are short: their windows (and the ones before) keep the two frames from each step on.
        if (kind == 2 && n >= at - kBaseWindow && n < at + kProbeWindows[kind])
            g_collect = (n - at + 60) % 6 < 2;
        if (kind == 2 && n == at + kProbeWindows[kind])
            g_collect = true;
        CPedEntity* walker = g_walker >= 0 ? CEntityPools::PedFromHandle(g_walker) : nullptr;
        if (kind == 2 && walker && n >= at && n < at + kProbeWindows[kind] && (n - at) % 6 == 0) {
            walker->Teleport(p.x, p.y, p.z);
            walker->soundEmitter.OnEvent(54, nullptr, 0, 0, 0, 0.0f, 1.0f);
        }
        if (n == at + 2)
            ReportSounds(name.c_str());
        if (n == at + kProbeWindows[kind]) {
            CloseWindow();
            car->hornTimer = 0;
        }
    }
    if (n == kSeatedAt - 10)
        MoveCar(car, g_parkedAt);
    if (n == kSeatedAt) {
        CTaskSimplePlaceInCar place(car, nullptr);
        place.warp = true;
        place.Perform(player);
    }
    // The engine at rest and at two speeds, the pad's pedals untouched.
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t at = kEngineAt + k * (kEngineWindow + 10);
        if (n >= at && n < at + kEngineWindow + 10 && kEngineSpeeds[k] > 0.0f) {
            const CVec3 f = car->GetFullMatrix().forward;
            car->moveSpeed = CVec3(f.x * kEngineSpeeds[k], f.y * kEngineSpeeds[k], car->moveSpeed.z);
        }
        if (n == at + 10)
            OpenWindow("engine-" + std::to_string(k));
        if (n == at + 10 + kEngineWindow / 2)
            ReportSounds(("engine-" + std::to_string(k)).c_str());
        if (n == at + 10 + kEngineWindow)
            CloseWindow();
    }
    if (n == kThrottleAt - 30)
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    if (n == kThrottleAt)
        g_pad.down[MAPPING_ACCELERATE] = 1.0f;
    if (n == kThrottleAt + 10)
        OpenWindow("throttle");
    if (n == kThrottleAt + 20)
        ReportSounds("throttle");
    if (n == kThrottleAt + 30) {
        CloseWindow();
        g_pad.down.erase(MAPPING_ACCELERATE);
        g_pad.down[MAPPING_BRAKE] = 1.0f;
    }
    if (n == kThrottleAt + 55)
        g_pad.down.erase(MAPPING_BRAKE);
    // The radio in the car, the pause menu over it, the resume, and out of the car.
    if (n == kRadioAt - 5)
        CAudioSystem::SetMusicVolume(64);
    if (n == kRadioAt)
        OpenWindow("radio");
    if (n == kPauseAt) {
        CloseWindow();
        pauseMenuRequested = 1;
    }
    if (n == kPauseAt + 20)
        OpenWindow("paused");
    if (n == kPauseAt + 30)
        ReportSounds("paused");
    if (n == kResumeAt) {
        CloseWindow();
        PressResume();
    }
    if (n == kResumeAt + 10)
        OpenWindow("resumed");
    if (n == kExitAt) {
        CloseWindow();
        player->mind->taskManager.AssignPrimary(new CTaskComplexGetOutOfCar(car, 0, 0), 3, 0);
    }
    if (n == kOutsideAt)
        OpenWindow("outside");
    if (n == kOutsideAt + 10)
        ReportSounds("outside");
    // The mission-passed tune (mission track 11) as the script's command plays it.
    if (n == kTuneAt - 20) {
        CloseWindow();
        CAudioSystem::PreloadMissionTrack(11);
    }
    if (n >= kTuneAt - 20 && n < kTuneAt + 60 && CAudioSystem::IsMissionTrackPlaying() == 2) {
        CAudioSystem::PlayMissionTrack(false);
        OpenWindow("tune");
    }
    if (n == kTuneAt + 60)
        ReportSounds("tune");
    if (n == kTuneAt + 90)
        CloseWindow();
    if (n == kEndAt) {
        CloseWindow();
        std::string seen = "seen";
        for (const auto& [key, frame] : g_seen)
            seen += " " + key + "@" + std::to_string(frame);
        Report(seen);
        g_done = true;
    }
    // Every 30 frames the car, the stream and the track players; with VRX_SOUND_TRACE set in the child's
    // environment, every frame from the pause to the exit.
    if (n % 30 == 0 || (std::getenv("VRX_SOUND_TRACE") && n >= kPauseAt && n <= kExitAt + 30)) {
        std::ostringstream s;
        s << "frame " << n << " car " << car->GetPosition().x << " " << car->GetPosition().y << " " << car->moveSpeed.x
          << " " << car->moveSpeed.y << " in " << player->IsInVehicle() << " stream " << CAudioDevice::GetPlayingTrackId()
          << " radio " << CAudioSystem::GetRadioStation() << " " << CRadio::state << " r" << CRadio::retuneOffset
          << "/" << CRadio::previousRetuneOffset << " q" << CRadio::request << " p" << CRadio::pausedRequest << " s"
          << CRadio::startPending << " w" << CRadio::startedWhilePaused << CRadio::playingWhilePaused << " paused "
          << CFrameClock::IsPaused() << " menu " << MenuManager::IsOpen() << " ambient "
          << CAmbientTrackPlayer::state << " " << CAmbientTrackPlayer::track << " mission "
          << CAudioSystem::IsMissionTrackPlaying();
        Report(s.str());
    }
}

int32_t SoundRelay(int32_t code, void* argument)
{
    // From the first running frame on, every frame counts, the pause menu's too.
    const bool frame = code == 26 && (CGameFlow::state == CGameFlow::kRunning || g_frames > 0);
    CInputDevice* saved = CInputDevices::handler[0];
    if (frame) {
        ++g_frames;
        Before(g_frames);
        CInputDevices::handler[0] = &g_pad;
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (frame) {
        CInputDevices::handler[0] = saved;
        TraceSounds();
        Render();
    }
    return answer;
}

int RunSound()
{
    loopback_sound::Use();
    SampleWorldHooks hooks;
    hooks.relay = SoundRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = [] { return g_done.load(); };
    hooks.report = Report;
    const bool finished = RunSampleWorld(hooks);
    CloseWindow();
    loopback_sound::Release();
    Report("frames " + std::to_string(g_frames));
    return finished ? 0 : 1;
}

const ::testing::Environment* const g_soundChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunSound(); });

// ---- the parent -------------------------------------------------------------------------------------------------

// One window as the child reported it: the mean square of each channel, the strongest tone of the engine's band and
// its mean square, and the strongest tone's mean square in the radio's and the mission tune's bands.
struct Window {
    double left = 0.0, right = 0.0, engineHz = 0.0, engine = 0.0, radio = 0.0, mission = 0.0;
    double Both() const { return left + right; }
};

struct SoundRun {
    ChildReport report;
    std::map<std::string, Window> windows;
    bool Has(const std::string& name) const { return windows.count(name) != 0; }
    const Window& operator[](const std::string& name) const { return windows.at(name); }
};

const SoundRun& TheRun()
{
    static const SoundRun run = [] {
        SoundRun r;
        r.report = RunChildReport("sound-child", kChildVariable, kReport);
        for (const std::string& line : r.report.lines) {
            char name[64];
            Window w;
            if (std::sscanf(line.c_str(), "window %63s %lf %lf %lf %lf %lf %lf", name, &w.left, &w.right, &w.engineHz,
                            &w.engine, &w.radio, &w.mission) == 7)
                r.windows[name] = w;
        }
        return r;
    }();
    return run;
}

class SampleSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const SoundRun& run = TheRun();
        ASSERT_TRUE(WIFEXITED(run.report.status) && WEXITSTATUS(run.report.status) == 0)
            << "status " << run.report.status << run.report.All();
    }
};

// Every sound the game asked for while it ran (the start, the street, the probes, the car, the menus) was in the
// bank its slot held.
TEST_F(SampleSoundTest, EverySoundAskedForIsInItsBank)
{
    const std::string seen = TheRun().report.Find("seen");
    ASSERT_FALSE(seen.empty()) << TheRun().report.All();
    EXPECT_EQ(seen.find('!'), std::string::npos) << "sounds missing from their banks (slot:bank:sound!): " << seen;
    EXPECT_EQ(seen.find('?'), std::string::npos) << seen;
    for (const char* wanted : {"17:74:7", "5:143:52", "4:52:1", "41:0:1", "40:99:2", ":98:1"})
        EXPECT_NE(seen.find(wanted), std::string::npos) << wanted << " never played: " << seen;
}

// The car's horn (its alarm hooting), a pistol shot, footsteps and an explosion, each 4 m to the left and then to
// the right of the listener: each is heard over what played before it, louder in the channel of its side.
TEST_F(SampleSoundTest, EachSoundIsHeardOnItsSide)
{
    const SoundRun& run = TheRun();
    for (const char* thing : {"horn", "shot", "step", "blast"})
        for (const bool left : {true, false}) {
            const std::string name = std::string(thing) + (left ? "-left" : "-right");
            SCOPED_TRACE(name);
            ASSERT_TRUE(run.Has(name) && run.Has("base-" + name)) << run.report.All();
            const Window& w = run[name];
            const Window& before = run["base-" + name];
            const double near = left ? w.left : w.right, far = left ? w.right : w.left;
            const double nearBefore = left ? before.left : before.right;
            EXPECT_GT(near, 1.3 * nearBefore) << "not heard over what played before" << run.report.All();
            EXPECT_GT(near, 1.5 * far) << "the louder channel is not the source's side" << run.report.All();
        }
}

// In the car, standing and then moving at two speeds with the pedals untouched: the engine's tone rises with the
// speed and gets no quieter; the accelerator revs it above the idle.
TEST_F(SampleSoundTest, TheEngineRisesWithTheCarsSpeed)
{
    const SoundRun& run = TheRun();
    ASSERT_TRUE(run.Has("engine-0") && run.Has("engine-1") && run.Has("engine-2") && run.Has("throttle"))
        << run.report.All();
    const Window& rest = run["engine-0"];
    const Window& slow = run["engine-1"];
    const Window& fast = run["engine-2"];
    EXPECT_GT(rest.engine, 0.05 * rest.Both()) << "no engine tone at rest" << run.report.All();
    EXPECT_GT(slow.engineHz, rest.engineHz * 1.15) << run.report.All();
    EXPECT_GT(fast.engineHz, slow.engineHz * 1.03) << run.report.All();
    EXPECT_GT(fast.Both(), 0.9 * rest.Both()) << "the engine got quieter with speed" << run.report.All();
    EXPECT_GT(run["throttle"].engineHz, rest.engineHz * 1.15) << "the accelerator did not rev the engine"
                                                              << run.report.All();
}

// The car's radio plays its station in the car; the pause menu silences everything and "resume" brings the radio
// back; out of the car the radio is off.
TEST_F(SampleSoundTest, TheRadioPlaysInTheCarPausesWithTheGameAndStopsOutside)
{
    const SoundRun& run = TheRun();
    ASSERT_TRUE(run.Has("radio") && run.Has("paused") && run.Has("resumed") && run.Has("outside"))
        << run.report.All();
    const Window& radio = run["radio"];
    EXPECT_GT(radio.radio, 0.2 * radio.Both()) << "the radio does not play in the car" << run.report.All();
    EXPECT_LT(run["paused"].Both(), 0.001 * radio.Both()) << "the pause did not silence the game" << run.report.All();
    EXPECT_GT(run["resumed"].radio, 0.3 * radio.radio) << "the radio did not come back after resume"
                                                       << run.report.All();
    EXPECT_LT(run["outside"].radio, 0.01 * radio.radio) << "the radio plays on outside the car" << run.report.All();
}

// The mission-passed tune (the mission track the script's command plays) is heard.
TEST_F(SampleSoundTest, TheMissionPassedTunePlays)
{
    const SoundRun& run = TheRun();
    ASSERT_TRUE(run.Has("tune") && run.Has("outside")) << run.report.All();
    EXPECT_GT(run["tune"].mission, 20.0 * run["outside"].mission) << run.report.All();
    EXPECT_GT(run["tune"].mission, 0.2 * run["tune"].Both()) << run.report.All();
}

} // namespace
} // namespace sample_sound
