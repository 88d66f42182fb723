// The sample world with its fight and weapon clips taken out (the bare-fisted fight group's clips, the default
// group's fight and gun clips and the pistol's own block): a click of the fire button, with bare fists and then with
// the pistol picked up, holds the player no longer than a frame or two; the forward key walks him on within two
// seconds of game time, and the log names the clips he lacks and what he cannot do without them, once each. The game
// runs in a child process from its real start-up, with keys and mouse pushed through SDL.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "OS/OsLog.h"
#include "testkit/AnimWriter.h"
#include "testkit/SampleActors.h"
#include "testkit/SampleGunAnims.h"
#include "testkit/SampleWeapon.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"
#include "tests/tools/ViewAim.h"

namespace missing_clips_play {

constexpr const char* kChildVariable = "VRX_MISSING_CLIPS_PLAY_CHILD";
constexpr const char* kReport = "clips: ";
constexpr int32_t kLastFrame = 2400;
constexpr int32_t kClickFrames = 3;
// After the click he must be walking within this many frames: two seconds of game time.
constexpr int32_t kWalkWithin = 60;
// How far from where the click left him counts as walking.
constexpr float kWalked = 0.5f;

// The default group's fight moves (41-48) and its gun holds, moves and crouches (49-59).
constexpr int32_t kFirstFightClip = 41;
constexpr int32_t kLastGunClip = 59;
constexpr const char* kBareFistGroup = "melee_1";

enum Phase { kStart, kFistClick, kFistWalk, kFistClickAgain, kFistWalkAgain, kToPistol, kArmed, kGunClick, kGunWalk, kDone };

struct Play : SamplePlay<Phase>, SampleInput {
    CVec3 from;
    int32_t ammoBefore = -1;
};
Play* g_play = nullptr;

std::mutex g_logLock;
std::vector<std::string> g_log;

void KeepLog(const char* text, void*)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.emplace_back(text);
}

void Report(const std::string& line) { PrintSampleReport(kReport, line); }

CPedEntity* Player() { return CPlayerRecord::ms_players[0].ped; }

float Moved(const Play& p)
{
    const CVec3 at = Player()->GetPosition();
    return std::hypot(at.x - p.from.x, at.y - p.from.y);
}

// ---- the data: the clips taken out ----

// The names of the clips taken out of the ped animation file.
std::vector<std::string> TakenOutNames()
{
    std::vector<std::string> names;
    auto add = [&names](const CAnimGroupDef* def, int32_t first, int32_t last) {
        for (int32_t k = first; def && def->names && k <= last && k < def->animCount; ++k)
            if (def->names[k][0])
                names.emplace_back(def->names[k], strnlen(def->names[k], CAnimLibrary::kAnimNameSize));
    };
    CAnimLibrary::ResetGroupDefinitions();
    add(CAnimLibrary::GetGroupDefinition(0), kFirstFightClip, kLastGunClip);
    for (int32_t g = 1; g < CAnimLibrary::GroupCount(); ++g)
        if (const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g); def && strcasecmp(def->name, kBareFistGroup) == 0)
            add(def, 0, def->animCount - 1);
    return names;
}

// The ped animation file without the fight and gun clips, and the pistol's block without its clips (their names
// changed to ones no group looks up).
void TakeOutClips(const std::string& data)
{
    const std::vector<std::string> out = TakenOutNames();
    std::vector<testkit::AnimFileClip> kept;
    for (testkit::AnimFileClip& clip : testkit::SamplePedClips()) {
        const bool taken = std::any_of(out.begin(), out.end(), [&](const std::string& n) {
            return strncasecmp(n.c_str(), clip.name.data(), clip.name.size()) == 0 && n.size() == clip.name.size();
        });
        if (!taken)
            kept.push_back(std::move(clip));
    }
    const std::vector<uint8_t> ped = testkit::PackedAnimFile(true, "ped", kept);
    testkit::WriteFile(data + "/anim/ped.ifp", ped.data(), ped.size());

    const std::string archive = data + "/texdb/VRX3.IMG";
    std::vector<uint8_t> img = testkit::ReadFile(archive);
    const uint32_t count = img[4] | img[5] << 8 | img[6] << 16 | static_cast<uint32_t>(img[7]) << 24;
    const std::string entry = std::string(testkit::kSampleGunBlock) + ".ifp";
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = &img[8 + 32 * i];
        if (std::strncmp(reinterpret_cast<const char*>(e + 8), entry.c_str(), 24) != 0)
            continue;
        const size_t at = (e[0] | e[1] << 8 | e[2] << 16 | static_cast<size_t>(e[3]) << 24) * 2048;
        const size_t size = static_cast<size_t>(e[4] | e[5] << 8) * 2048;
        // Clip names start "colt45_"; the block name is "colt45" alone and stays.
        const std::string from = std::string(testkit::kSampleGunBlock) + "_", to = "nogun0_";
        for (size_t k = at; k + from.size() <= at + size && k + from.size() <= img.size(); ++k)
            if (std::memcmp(&img[k], from.data(), from.size()) == 0)
                std::memcpy(&img[k], to.data(), to.size());
    }
    testkit::WriteFile(archive, img.data(), img.size());
}

// ---- the scenario ----

void Start(Play& p)
{
    if (!Player() || !SamplePistolPickupShown()) {
        if (p.phaseFrames > 300)
            Next(p, kDone);
        return;
    }
    if (p.HandToKeyboard(p.phaseFrames))
        return;
    Next(p, kFistClick);
}

void Click(Play& p, Phase then)
{
    p.fire = p.phaseFrames >= 1 && p.phaseFrames <= kClickFrames;
    if (p.phaseFrames > kClickFrames + 1) {
        p.from = Player()->GetPosition();
        Next(p, then);
    }
}

// The forward key held from just after the click: the frames until he has walked off.
void WalkOn(Play& p, const char* key, Phase then)
{
    p.forward = true;
    const float moved = Moved(p);
    if (moved >= kWalked || p.phaseFrames > 4 * kWalkWithin) {
        p.forward = false;
        p.lines[key] = std::to_string(moved >= kWalked ? p.phaseFrames : -1);
        Next(p, moved >= kWalked ? then : kDone);
    }
}

void ToPistol(Play& p)
{
    CPedEntity* player = Player();
    const CVec3 pickup(testkit::kSamplePickup[0], testkit::kSamplePickup[1], testkit::kSamplePickup[2]);
    float heading = 0.0f, pitch = 0.0f;
    view_aim::LookError(pickup, &heading, &pitch);
    p.moveX = -view_aim::MousePixels(heading);
    const CVec3 at = player->GetPosition();
    p.forward = std::fabs(heading) < 0.35f && std::hypot(pickup.x - at.x, pickup.y - at.y) >= 0.3f;
    const bool armed = player->currentSlot == testkit::kSampleWeaponSlot && player->weaponClump;
    if (armed || p.phaseFrames > 900) {
        p.forward = false;
        p.moveX = 0;
        p.lines["armed"] = armed ? "1" : "0";
        Next(p, armed ? kArmed : kDone);
    }
}

void Armed(Play& p)
{
    if (p.phaseFrames < 30)
        return;
    p.ammoBefore = Player()->weapons[testkit::kSampleWeaponSlot].ammoTotal;
    Next(p, kGunClick);
}

void Step(Play& p)
{
    switch (p.phase) {
    case kStart: Start(p); break;
    case kFistClick: Click(p, kFistWalk); break;
    case kFistWalk: WalkOn(p, "fist walk", kFistClickAgain); break;
    case kFistClickAgain: Click(p, kFistWalkAgain); break;
    case kFistWalkAgain: WalkOn(p, "fist walk again", kToPistol); break;
    case kToPistol: ToPistol(p); break;
    case kArmed: Armed(p); break;
    case kGunClick: Click(p, kGunWalk); break;
    case kGunWalk:
        WalkOn(p, "gun walk", kDone);
        if (p.phase == kDone)
            p.lines["rounds"] = std::to_string(p.ammoBefore) + " " +
                                std::to_string(Player()->weapons[testkit::kSampleWeaponSlot].ammoTotal);
        break;
    case kDone: break;
    }
}

int32_t PlayRelay(int32_t code, void* argument) { return RelaySamplePlay(code, argument, g_play, Step, kLastFrame); }

bool HandOverInput()
{
    g_play->HandOver();
    return g_play->done.load();
}

int RunPlayChild()
{
    Play play;
    g_play = &play;
    SampleWorldHooks hooks;
    hooks.relay = PlayRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = HandOverInput;
    hooks.report = Report;
    hooks.prepare = TakeOutClips;
    OsLogSetSink(KeepLog, nullptr);
    const bool finished = RunSampleWorld(hooks);
    OsLogSetSink(nullptr, nullptr);
    g_play = nullptr;
    for (const auto& [key, value] : play.lines)
        Report(key + " " + value);
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        for (const std::string& line : g_log)
            if (line.find("clip") != std::string::npos)
                Report("log " + line);
    }
    Report("frames " + std::to_string(play.frames));
    return finished ? 0 : 1;
}

const ::testing::Environment* const g_playChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunPlayChild(); });

// How many of the log lines the child reported hold all the parts.
int LogLines(const ChildReport& run, std::initializer_list<const char*> parts)
{
    int count = 0;
    for (const std::string& line : run.lines)
        if (line.rfind("log ", 0) == 0 &&
            std::all_of(parts.begin(), parts.end(), [&](const char* part) { return line.find(part) != std::string::npos; }))
            ++count;
    return count;
}

TEST(MissingClipsPlayTest, AClickWithoutFightOrGunClipsGivesThePlayerBackAndTheLogNamesTheClips)
{
    const ChildReport run = RunChildReport("missing-clips-child", kChildVariable, kReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();
    // After each punch that has no clip, and after the pistol's click that has none, the forward key walks him on
    // within two seconds.
    for (const char* walk : {"fist walk", "fist walk again", "gun walk"}) {
        const int frames = std::atoi(run.Find(walk).c_str());
        EXPECT_GE(frames, 1) << walk << run.All();
        EXPECT_LE(frames, kWalkWithin) << walk << run.All();
    }
    ASSERT_EQ(run.Find("armed"), "1") << run.All();
    // The log names each clip he lacked, its group and block, and what he cannot do without it, once for both
    // punches.
    EXPECT_EQ(LogLines(run, {"anim group 33 \"melee_1\"", "block \"ped\"", "no clip \"melee_1_strike_a\"",
                             "the player cannot strike"}),
              1)
        << run.All();
    EXPECT_EQ(LogLines(run, {"\"melee_1_stance\"", "the player cannot hold a fight stance"}), 1) << run.All();
    EXPECT_EQ(LogLines(run, {"anim group 13 \"colt45\"", "no clip \"colt45_fire\"", "the player cannot fire"}), 1)
        << run.All();
}

} // namespace missing_clips_play
