// Dying on the sample mission, as a person plays it: the real start-up in a child process, "Play offline" clicked,
// a new game from the start menu with the keyboard, then keys only: he walks into the mission's marker behind the
// start, walks into the fire and burns. The mission fails and cleans up, "WASTED" shows while he lies there and is
// gone from the screen once he is back at the hospital, and the marker starts the mission again. The keys he holds
// are chosen from where he stands and where the camera looks, as a person steers by the screen; pictures are read
// back from the frames drawn.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/TestChild.h"

namespace mission_death {

using namespace input_play;

constexpr const char* kChildVariable = "VRX_MISSION_DEATH_CHILD";
constexpr const char* kDataVariable = "VRX_MISSION_DEATH_DATA";
constexpr const char* kUserVariable = "VRX_MISSION_DEATH_USER";
// He has arrived when this near a point (the marker's square is 3 across; the fire lights him within 0.45).
constexpr float kAtMarker = 0.6f;
constexpr float kAtFire = 0.2f;
// Frames after his death before the picture of "WASTED": it has faded in, the screen has not begun to fade out.
constexpr int32_t kWastedFrames = 40;
// Frames after the respawn before the picture of the screen he wakes up to: the fade-in is over.
constexpr int32_t kAwakeFrames = 150;

// ---- the child: what the game shows ----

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

std::string StuckDetail() { return PlayerLine() + " | " + MissionLine(); }

// The white where "WASTED" is drawn in the frame shown next.
Step Picture(const std::string& label)
{
    return TakePicture("picture " + label,
                       [label](const input_play::Picture& p) { Report("picture " + label + " " + std::to_string(LookAt(p).white)); });
}

uint32_t g_errorsAtStart = 0;

bool OnMissionWithFirstBrief()
{
    return Global(Script().onMissionVar) == 1 && CScriptEngine::missionRunning == 1 &&
           BriefKey() == testkit::kSampleMissionGoText;
}

std::vector<Step> Scenario()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(Do("start menu item", [] {
        const MainMenuScreen* menu = SettledMainMenu(false);
        Report(std::string("selected ") + menu->items[menu->selected].titleKey);
    }));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(Wait("running", [] { return Running() && NoMenu(); }));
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
                         LetGo();
                         return true;
                     }
                     HoldKeys(p && p->fire ? std::set<SDL_Scancode>{} : KeysToward(fire[0], fire[1], kAtFire));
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

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "mission-death ";
    g_stuckDetail = StuckDetail;
    return RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), Scenario());
});

// ---- the parent -------------------------------------------------------------------------------------------------

ChildRun RunGame(const std::string& data, const std::string& user)
{
    g_reportPrefix = "mission-death ";
    return RunChildGame("mission-death-child", {{kChildVariable, "1"}, {kDataVariable, data}, {kUserVariable, user}});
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

int64_t PictureWhite(const ChildRun& run, const std::string& label)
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
    const ChildRun run = RunGame(s_folders->DataFolder(), user);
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
