#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "OS/OsThread.h"
#include "testkit/SampleWorld.h"
#include "testkit/WeaponDataWriter.h"
#include "tests/tools/SampleWorldChild.h"

// The sample world's save point visited twice, then its mission played through: the start marker and its blip, the player put into the marker, at the
// point and on the pickup, the parked car blown up, and the pass with its message, money, statistics and tune. One
// child process (the game thread starts once per process) on a game clock that steps only while the game loop waits
// for its next frame.

namespace {

constexpr const char* kMissionChildVariable = "VRX_SAMPLE_MISSION_CHILD";
constexpr const char* kMissionReport = "mission: ";
constexpr int32_t kMissionSettleFrames = 30;
// Frames a step may take before the run gives up on it.
constexpr int32_t kMissionStepFrames = 90;
// Frames on the pickup before the weapon is handed over instead.
constexpr int32_t kMissionPickupFrames = 45;
// Frames looked at after the pass.
constexpr int32_t kMissionAfterFrames = 15;
// Frames kept in or out of the save point.
constexpr int32_t kSaveStayFrames = 15;

enum MissionPhase {
    kSettle, kInSavePoint, kStayInSavePoint, kOutOfSavePoint, kBackInSavePoint, kToMarker,
    kAtMarker, kSaveOnMission, kAtPoint, kWeaponStep, kAtPickup, kCarStep, kPassed, kAfter, kFinished
};

struct MissionRun {
    std::mutex lock;
    int32_t runningFrames = 0;
    MissionPhase phase = kSettle;
    int32_t phaseFrame = 0;   // the running frame the phase began at
    int32_t moneyBefore = 0;
    float passesBefore = 0.0f;
    bool armed = false;
    int32_t saveOpens = 0;   // save pages opened
    int32_t otherMenus = 0;  // other screens opened
    std::vector<std::string> findings;
    std::atomic<bool> done{false};
};
MissionRun* g_missionRun = nullptr;

std::atomic<uint64_t> g_missionTicks{1000000};
uint64_t MissionTimer() { return g_missionTicks.load(); }
void MissionSleep(int32_t)
{
    g_missionTicks += 11112;
    OsSleepMicroseconds(20);
}

const testkit::SampleScript& MissionScript()
{
    static const testkit::SampleScript script = testkit::SampleMainScript();
    return script;
}

int32_t MissionGlobal(uint16_t var) { return CScriptEngine::ReadGlobalInt(var); }

// The blip a handle names, or null when it names none in use.
const CBlip* MissionBlip(int32_t handle)
{
    const int32_t index = CRadarMap::GetBlipIndex(handle);
    return index >= 0 && CRadarMap::blips[index].InUse() ? &CRadarMap::blips[index] : nullptr;
}

// The blip in a global: "none", or its kind and then its point (kind 4) or its entity's handle.
std::string MissionBlipLine(uint16_t var)
{
    const CBlip* blip = MissionBlip(MissionGlobal(var));
    if (!blip)
        return "none";
    char line[96];
    if (blip->Type() == 4)
        std::snprintf(line, sizeof line, "4 %.0f %.0f", blip->position.x, blip->position.y);
    else
        std::snprintf(line, sizeof line, "%d %d", blip->Type(), blip->entityHandle);
    return line;
}

// The world markers requested within half a unit of the point (x, y) this frame.
int32_t MissionMarkersAt(float x, float y)
{
    int32_t n = 0;
    for (const CMarker3D& m : CWorldMarkers::markers)
        if (m.type != CMarker3D::kFree && std::fabs(m.placement.position.x - x) < 0.5f &&
            std::fabs(m.placement.position.y - y) < 0.5f)
            ++n;
    return n;
}

std::string MissionBriefKey()
{
    const CScreenMessage& brief = CScreenMessages::briefs[0];
    return brief.text ? std::string(brief.key, strnlen(brief.key, sizeof brief.key)) : "none";
}

// Whether big-message style slot `slot` shows the text of `key`, and its first number.
std::string MissionBigMessage(int32_t slot, const char* key)
{
    const CScreenMessage& big = CScreenMessages::bigMessages[slot][0];
    if (!big.text)
        return "none";
    return std::string(big.text == CTextTable::Lookup(key) ? "shown" : "other") + " " + std::to_string(big.numbers[0]);
}

void MissionPutPlayer(float x, float y)
{
    if (CPedEntity* player = CPlayerRecord::ms_players[0].ped)
        player->Teleport(x, y, 1.0f);
}

void MissionNext(MissionRun& r, MissionPhase phase)
{
    r.phase = phase;
    r.phaseFrame = r.runningFrames;
}

// After each running frame: what the mission shows, and the player's next move.
void MissionAfterFrame(MissionRun& r)
{
    const testkit::SampleScript& s = MissionScript();
    const int32_t frame = r.runningFrames, inPhase = frame - r.phaseFrame;
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    auto fault = [&](const std::string& what) {
        r.findings.push_back("fault " + what + " (frame " + std::to_string(frame) + ", brief " + MissionBriefKey() + ")");
        r.phase = kFinished;
        r.done = true;
    };
    if (!player)
        return fault("no player");
    switch (r.phase) {
    case kSettle:
        if (frame < kMissionSettleFrames)
            return;
        // Before the mission: the marker's blip and its marker, no mission.
        r.findings.push_back("start-blip " + MissionBlipLine(s.startBlipVar));
        if (const CBlip* start = MissionBlip(MissionGlobal(s.startBlipVar)))
            r.findings.push_back("start-blip-height " + std::to_string(std::lround(start->position.z)));
        r.findings.push_back("start-marker " + std::to_string(MissionMarkersAt(testkit::kSampleMissionMarker[0],
                                                                               testkit::kSampleMissionMarker[1])));
        r.findings.push_back("before " + std::to_string(MissionGlobal(s.onMissionVar)) + " " +
                             std::to_string(CScriptEngine::IsOnMission() ? 1 : 0) + " " + MissionBriefKey());
        r.findings.push_back("save-marker " + std::to_string(MissionMarkersAt(testkit::kSampleSavePoint[0],
                                                                              testkit::kSampleSavePoint[1])));
        r.moneyBefore = CPlayerRecord::ms_players[0].money;
        r.passesBefore = CStatTracker::ReadValue(147);
        MissionPutPlayer(testkit::kSampleSavePoint[0], testkit::kSampleSavePoint[1]);
        return MissionNext(r, kInSavePoint);
    // The save point: the page opens on stepping in, not again while he stays, and again once he stepped out.
    case kInSavePoint:
    case kBackInSavePoint:
        if (r.saveOpens < (r.phase == kInSavePoint ? 1 : 2))
            return inPhase > kMissionStepFrames ? fault("the save point did not open the save page") : void();
        return MissionNext(r, r.phase == kInSavePoint ? kStayInSavePoint : kToMarker);
    case kStayInSavePoint:
        if (inPhase < kSaveStayFrames)
            return;
        r.findings.push_back("save-stay " + std::to_string(r.saveOpens));
        MissionPutPlayer(testkit::kSampleStart[0], testkit::kSampleStart[1]);
        return MissionNext(r, kOutOfSavePoint);
    case kOutOfSavePoint:
        if (inPhase < kSaveStayFrames)
            return;
        r.findings.push_back("save-out " + std::to_string(r.saveOpens));
        MissionPutPlayer(testkit::kSampleSavePoint[0], testkit::kSampleSavePoint[1]);
        return MissionNext(r, kBackInSavePoint);
    case kToMarker:
        if (inPhase < kSaveStayFrames)
            return;
        r.findings.push_back("save-again " + std::to_string(r.saveOpens) + " " + std::to_string(r.otherMenus));
        MissionPutPlayer(testkit::kSampleMissionMarker[0], testkit::kSampleMissionMarker[1]);
        return MissionNext(r, kAtMarker);
    case kAtMarker:
        if (MissionBriefKey() != testkit::kSampleMissionGoText)
            return inPhase > kMissionStepFrames ? fault("the mission did not start") : void();
        r.findings.push_back("started " + std::to_string(MissionGlobal(s.onMissionVar)) + " " +
                             std::to_string(CScriptEngine::IsOnMission() ? 1 : 0) + " " +
                             std::to_string(CScriptEngine::missionRunning));
        r.findings.push_back("title " + MissionBigMessage(1, testkit::kSampleMissionTitle));
        r.findings.push_back("start-blip-on-mission " + MissionBlipLine(s.startBlipVar));
        r.findings.push_back("go-blip " + MissionBlipLine(s.stepBlipVar));
        // On a mission the save point opens nothing.
        MissionPutPlayer(testkit::kSampleSavePoint[0], testkit::kSampleSavePoint[1]);
        return MissionNext(r, kSaveOnMission);
    case kSaveOnMission:
        if (inPhase < kSaveStayFrames)
            return;
        r.findings.push_back("save-on-mission " + std::to_string(r.saveOpens) + " " +
                             std::to_string(MissionMarkersAt(testkit::kSampleSavePoint[0], testkit::kSampleSavePoint[1])));
        MissionPutPlayer(testkit::kSampleMissionPoint[0], testkit::kSampleMissionPoint[1]);
        return MissionNext(r, kAtPoint);
    case kAtPoint:
        if (MissionBriefKey() != testkit::kSampleMissionWeaponText)
            return inPhase > kMissionStepFrames ? fault("the point did not end the first step") : void();
        return MissionNext(r, kWeaponStep);
    case kWeaponStep:
        // A frame on, the step's blip has placed its marker.
        if (inPhase < 2)
            return;
        r.findings.push_back("weapon-blip " + MissionBlipLine(s.stepBlipVar));
        r.findings.push_back("pickup " + std::to_string(MissionGlobal(s.pickupVar)));
        r.findings.push_back("weapon-marker " +
                             std::to_string(MissionMarkersAt(testkit::kSamplePickup[0], testkit::kSamplePickup[1])));
        MissionPutPlayer(testkit::kSamplePickup[0], testkit::kSamplePickup[1]);
        return MissionNext(r, kAtPickup);
    case kAtPickup: {
        bool armed = false;
        for (const CWeaponInstance& w : player->weapons)
            armed = armed || static_cast<int32_t>(w.weaponType) == testkit::kSamplePickupType;
        if (armed && !r.armed)
            r.findings.push_back("weapon-by pickup");
        if (!armed && !r.armed && inPhase == kMissionPickupFrames) {
            // Where the sample data has no such weapon to pick up: the ped's own weapon call.
            player->ReceiveWeapon(testkit::kSamplePickupType, 30);
            r.findings.push_back("weapon-by call");
            armed = true;
        }
        r.armed = r.armed || armed;
        if (MissionBriefKey() != testkit::kSampleMissionCarText)
            return inPhase > kMissionPickupFrames + kMissionStepFrames ? fault("the weapon did not end the step")
                                                                        : void();
        r.findings.push_back("car-blip " + MissionBlipLine(s.stepBlipVar));
        r.findings.push_back("car " + std::to_string(MissionGlobal(s.carVar)));
        return MissionNext(r, kCarStep);
    }
    case kCarStep:
        if (inPhase == 1) {
            // The car blown up by the game's own wreck: its status turns wrecked.
            if (CVehicleEntity* car = CEntityPools::VehicleFromHandle(MissionGlobal(s.carVar)))
                car->Wreck(player, false);
            else
                return fault("no car");
            return;
        }
        if (MissionGlobal(s.passedVar) == 0)
            return inPhase > kMissionStepFrames ? fault("the wreck did not pass the mission") : void();
        r.findings.push_back("passed " + MissionBigMessage(0, testkit::kSampleMissionPassedText));
        r.findings.push_back("money " + std::to_string(CPlayerRecord::ms_players[0].money - r.moneyBefore));
        r.findings.push_back("passes " + std::to_string(CStatTracker::ReadValue(147) - r.passesBefore) + " " +
                             std::string(CStatTracker::lastMissionPassed,
                                         strnlen(CStatTracker::lastMissionPassed, sizeof CStatTracker::lastMissionPassed)));
        r.findings.push_back("tune " + std::to_string(CMissionTrackPlayer::track) + " " +
                             std::to_string(CMissionTrackPlayer::ScriptTrack(11)) + " " +
                             std::to_string(CMissionTrackPlayer::GetStage() != 0 || CMissionTrackPlayer::playRequested
                                                ? 1 : 0));
        return MissionNext(r, kPassed);
    case kPassed:
        if (inPhase < kMissionAfterFrames)
            return;
        // Afterwards: no mission, no marker, no blip; the marker does not start it again.
        r.findings.push_back("after " + std::to_string(MissionGlobal(s.onMissionVar)) + " " +
                             std::to_string(CScriptEngine::IsOnMission() ? 1 : 0) + " " +
                             std::to_string(CScriptEngine::missionRunning) + " " +
                             std::to_string(MissionGlobal(s.passedVar)));
        MissionPutPlayer(testkit::kSampleMissionMarker[0], testkit::kSampleMissionMarker[1]);
        return MissionNext(r, kAfter);
    case kAfter:
        if (inPhase < kMissionAfterFrames)
            return;
        r.findings.push_back("again " + std::to_string(MissionGlobal(s.onMissionVar)) + " " +
                             std::to_string(CScriptEngine::missionRunning) + " " + MissionBriefKey());
        r.findings.push_back("end-marker " + std::to_string(MissionMarkersAt(testkit::kSampleMissionMarker[0],
                                                                             testkit::kSampleMissionMarker[1])));
        r.findings.push_back("end-blips " + MissionBlipLine(s.startBlipVar) + " " + MissionBlipLine(s.stepBlipVar));
        r.phase = kFinished;
        r.done = true;
        return;
    case kFinished:
        return;
    }
}

int32_t MissionRelay(int32_t code, void* argument)
{
    MissionRun* r = g_missionRun;
    const bool running = code == 26 && r && CGameFlow::state == CGameFlow::kRunning;
    if (running && r->runningFrames < kMissionSettleFrames)
        CResourceStreamer::LoadRequestedNow(false);
    const int32_t answer = RelayAppEvent(code, argument);
    if (running) {
        std::lock_guard<std::mutex> hold(r->lock);
        ++r->runningFrames;
        // A page the game opened is counted and closed at once, as the player leaving it would.
        if (MenuManager::IsOpen()) {
            MenuScreen* page = MenuManager::pending ? MenuManager::pending : MenuManager::Top();
            ++(dynamic_cast<SaveScreen*>(page) ? r->saveOpens : r->otherMenus);
            MenuManager::CloseAll();
        }
        MissionAfterFrame(*r);
    }
    return answer;
}

void MissionReportLine(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kMissionReport, line.c_str());
    std::fflush(stdout);
}

// Sample data without a weapon data file gets one with the pickup's weapon (a pistol at each skill), so the mission's
// weapon step has a weapon to give.
void MissionWeaponData(const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dataFolder) / "data")) {
        std::string name = e.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
    MissionReportLine("weapon-data written");
}

// The child: the sample world from start-up through the mission, then the quit; its findings on stdout.
int RunMissionChild()
{
    MissionRun run;
    g_missionRun = &run;
    SampleWorldHooks hooks;
    hooks.relay = MissionRelay;
    hooks.sleep = MissionSleep;
    hooks.timer = MissionTimer;
    hooks.done = [] { return g_missionRun->done.load(); };
    hooks.report = MissionReportLine;
    hooks.prepare = MissionWeaponData;
    const bool finished = RunSampleWorld(hooks);
    g_missionRun = nullptr;
    MissionReportLine("frames " + std::to_string(run.runningFrames));
    for (const std::string& line : run.findings)
        MissionReportLine(line);
    return finished ? 0 : 1;
}

class MissionChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kMissionChildVariable))
            std::exit(RunMissionChild());
    }
};
const ::testing::Environment* const g_missionChild = ::testing::AddGlobalTestEnvironment(new MissionChild);

std::string MissionPointText(const float* at)
{
    return std::to_string(std::lround(at[0])) + " " + std::to_string(std::lround(at[1]));
}

TEST(SampleMissionTest, TheMarkerStartsTheMissionItsStepsFollowAndThePassPaysOnce)
{
    const ChildReport run = RunChildReport("mission-child", kMissionChildVariable, kMissionReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();
    for (const std::string& l : run.lines)
        EXPECT_NE(l.rfind("fault ", 0), 0u) << l << run.All();
    // Before: a point blip (kind 4) on the marker, the marker drawn there, no mission and no brief.
    EXPECT_EQ(run.Find("start-blip"), "4 " + MissionPointText(testkit::kSampleMissionMarker)) << run.All();
    // On the ground, as the player stands: not shown as above him.
    EXPECT_EQ(run.Find("start-blip-height"), std::to_string(std::lround(testkit::kSampleGroundHeight))) << run.All();
    EXPECT_NE(run.Find("start-marker"), "0") << run.All();
    EXPECT_EQ(run.Find("before"), "0 0 none") << run.All();
    // The save point, drawn while no mission runs: stepping in opens the save page once; staying opens nothing
    // more; stepping out and in again opens it again; nothing else opens. On the mission it is neither drawn nor
    // opens anything.
    EXPECT_NE(run.Find("save-marker"), "0") << run.All();
    EXPECT_EQ(run.Find("save-stay"), "1") << run.All();
    EXPECT_EQ(run.Find("save-out"), "1") << run.All();
    EXPECT_EQ(run.Find("save-again"), "2 0") << run.All();
    EXPECT_EQ(run.Find("save-on-mission"), "2 0") << run.All();
    // In the marker: the mission runs (its flag, the game's on-mission test, the mission thread) with its title in
    // big-message style 2; the marker's blip is gone, the first step's blip is on the point.
    EXPECT_EQ(run.Find("started"), "1 1 1") << run.All();
    EXPECT_EQ(run.Find("title"), "shown -1") << run.All();
    EXPECT_EQ(run.Find("start-blip-on-mission"), "none") << run.All();
    EXPECT_EQ(run.Find("go-blip"), "4 " + MissionPointText(testkit::kSampleMissionPoint)) << run.All();
    // At the point: the weapon's brief and a blip on the pickup itself (kind 7, its handle), which stands a marker
    // over it in the world.
    EXPECT_EQ(run.Find("weapon-blip"), "7 " + run.Find("pickup")) << run.All();
    EXPECT_NE(run.Find("weapon-marker"), "0") << run.All();
    EXPECT_FALSE(run.Find("weapon-by").empty()) << run.All();
    // Armed: the car's brief and a blip on the car (kind 1, its handle).
    EXPECT_EQ(run.Find("car-blip"), "1 " + run.Find("car")) << run.All();
    // The car wrecked: "mission passed" in style 1 with the reward, the reward in the player's money, one more
    // mission passed under the title's key, and the passed tune (script track 1) asked of the track player.
    EXPECT_EQ(run.Find("passed"), "shown " + std::to_string(testkit::kSampleMissionReward)) << run.All();
    EXPECT_EQ(run.Find("money"), std::to_string(testkit::kSampleMissionReward)) << run.All();
    EXPECT_EQ(run.Find("passes"), std::to_string(1.0f) + " " + testkit::kSampleMissionTitle) << run.All();
    const std::string tune = run.Find("tune");
    int32_t track = 0, wanted = -1, asked = 0;
    ASSERT_EQ(std::sscanf(tune.c_str(), "%d %d %d", &track, &wanted, &asked), 3) << run.All();
    EXPECT_EQ(track, wanted) << run.All();
    EXPECT_EQ(asked, 1) << run.All();
    // Afterwards the mission is over and passed, the marker and the blips are gone, and standing in the marker
    // again starts nothing.
    EXPECT_EQ(run.Find("after"), "0 0 0 1") << run.All();
    EXPECT_EQ(run.Find("again").substr(0, 4), "0 0 ") << run.All();
    EXPECT_EQ(run.Find("end-marker"), "0") << run.All();
    EXPECT_EQ(run.Find("end-blips"), "none none") << run.All();
}

} // namespace
