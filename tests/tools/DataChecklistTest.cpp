// The game's table of what it reads against what it does read: every file the game opens in its data folder from
// launch to a running new game on the sample world is a row of the table, or a file the level files name. And the
// checklist written beside the sample data names every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameFlow.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/scene/AnimClipUses.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Markers.h"
#include "testkit/DataChecklist.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldChild.h"

namespace data_checklist {

constexpr const char* kChildVariable = "VRX_DATA_CHECKLIST_CHILD";
constexpr int32_t kChildFrames = 20;
std::atomic<int32_t> g_frames{0};
std::mutex g_lock;
std::vector<std::string> g_opened;

// Files are opened on the game thread and on the sound bank loader's.
void RecordOpen(int32_t location, const std::string& path, bool)
{
    if (location != 0)
        return;   // the user folder's files are the player's
    std::lock_guard<std::mutex> hold(g_lock);
    g_opened.push_back(path);
}

int32_t CountingRelay(int32_t code, void* argument)
{
    const int32_t answer = RelayAppEvent(code, argument);
    if (code == 26 && CGameFlow::state == CGameFlow::kRunning)
        g_frames++;
    return answer;
}

// The child: the sample world from launch to some running frames of a new game, every data-folder file asked for
// reported as "opened <path>".
class ChecklistChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv(kChildVariable))
            return;
        SampleWorldHooks hooks;
        hooks.relay = CountingRelay;
        hooks.sleep = OsSleepMicroseconds;
        hooks.done = [] { return g_frames.load() >= kChildFrames; };
        hooks.report = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
        CFileAccess::openObserver = RecordOpen;
        const bool finished = RunSampleWorld(hooks);
        CFileAccess::openObserver = nullptr;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            for (const std::string& path : g_opened)
                std::printf("opened %s\n", path.c_str());
        }
        std::fflush(stdout);
        std::exit(finished ? 0 : 1);
    }
};
const ::testing::Environment* const g_checklistChild = ::testing::AddGlobalTestEnvironment(new ChecklistChild);

// The files the sample's level files name (their second words), archives as the game maps their names.
std::set<std::string> LevelNamedFiles()
{
    std::set<std::string> named;
    testkit::TempFolders folders;
    std::string error;
    EXPECT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) << error;
    for (const char* level : {"data/DEFAULT.DAT", "data/VRX.DAT"}) {
        const std::vector<uint8_t> bytes = testkit::ReadFile(folders.DataFolder() + "/" + level);
        std::istringstream lines(std::string(bytes.begin(), bytes.end()));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind, name;
            if (!(words >> kind >> name))
                continue;
            char mapped[128];
            const char* archive = kind == "IMG" ? CDataFileLoader::MapArchiveName(name.c_str(), mapped, 128) : nullptr;
            named.insert(archive ? archive : name);
        }
    }
    return named;
}

TEST(DataChecklist, EveryFileTheStartOpensIsOnTheGamesList)
{
    const ChildReport run = RunChildReport("checklist-child", kChildVariable, "opened ");
    ASSERT_EQ(run.status, 0) << run.All();
    ASSERT_FALSE(run.lines.empty());
    const std::set<std::string> named = LevelNamedFiles();
    std::set<std::string> unlisted;
    for (const std::string& path : run.lines)
        if (!CDataNeeds::Find(path.c_str()) && !named.count(path))
            unlisted.insert(path);
    std::string all;
    for (const std::string& path : unlisted)
        all += "\n  " + path;
    EXPECT_TRUE(unlisted.empty()) << "opened at start-up, not in the table of what the game reads:" << all;
    // The sample holds the touch layout the game chose, and the game did read it.
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "data\\TouchDefaultTablet4x3.cfg"), run.lines.end())
        << run.All();
}

TEST(DataChecklist, TheChecklistNamesEveryItemTheTableHolds)
{
    const std::string text = testkit::DataChecklist();
    for (const CDataNeeds::Need& need : CDataNeeds::All()) {
        const std::string name = need.kind == CDataNeeds::kLayoutFile ? need.name : CDataNeeds::Path(need);
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // The item's line, wrapped or not, says what the game lacks without it (the layout files share one text).
        const std::string from = text.substr(at);
        std::string joined;
        for (const char c : from.substr(0, from.find("\r\n\r\n")))
            joined += c == '\r' || c == '\n' ? ' ' : c;
        std::string words;
        for (size_t i = 0; i < joined.size(); ++i)
            if (!(joined[i] == ' ' && (words.empty() || words.back() == ' ')))
                words += joined[i];
        EXPECT_NE(words.find(need.without), std::string::npos) << name;
    }
    for (const char* font : CTextRenderer::kFontTextures)
        EXPECT_NE(text.find(std::string("\"") + font + "\""), std::string::npos) << font;
    for (const char* position : CTouchControls::layoutPositionNames)
        EXPECT_NE(text.find(position), std::string::npos) << position;
    EXPECT_NE(text.find("FEH_LAN: FEL_ENG FEL_FRE"), std::string::npos) << "the settings table's keys";
}

// Every clip the player's own moves start, per group, with what he cannot do without it, as the game's table holds
// them.
TEST(DataChecklist, TheChecklistNamesEveryClipThePlayersMovesStartWithWhatIsLost)
{
    const std::string text = testkit::DataChecklist();
    // The entries of the section, each joined back into one line.
    const size_t section = text.find("Clips the player's own moves start");
    ASSERT_NE(section, std::string::npos);
    std::vector<std::string> entries;
    std::istringstream lines(text.substr(section));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("      ", 0) == 0 && !entries.empty())
            entries.back() += " " + line.substr(6);
        else if (line.rfind("  ", 0) == 0)
            entries.push_back(line.substr(2));
    }
    CAnimLibrary::ResetGroupDefinitions();
    int32_t checked = 0;
    for (int32_t r = 0; r < CAnimClipUses::RowCount(); ++r) {
        const CAnimClipUse& row = CAnimClipUses::Rows()[r];
        for (int32_t g = row.firstGroup; g <= row.lastGroup; ++g) {
            const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
            ASSERT_NE(def, nullptr);
            const std::string head = std::to_string(g) + " " + def->name + " (block " + def->blockName + "):";
            const std::string tail = std::string(": ") + row.lost;
            for (int32_t k = 0; k < def->animCount; ++k) {
                const int32_t id = def->descriptors[0].animId + k;
                if (id < row.firstId || id > row.lastId || !def->names[k][0])
                    continue;
                const std::string name = std::string(" ") + def->names[k];
                const bool listed = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
                    return e.rfind(head, 0) == 0 && e.size() >= tail.size() &&
                           e.compare(e.size() - tail.size(), tail.size(), tail) == 0 &&
                           (e.find(name + ",") != std::string::npos || e.find(name + ":") != std::string::npos);
                });
                EXPECT_TRUE(listed) << head << name << tail;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000) << "the vehicle groups alone name 40 clips each";
    // The fight's punch of the bare-fisted style, as a data author reads it.
    EXPECT_NE(text.find("  33 melee_1 (block ped): melee_1_strike_a, melee_1_strike_b"), std::string::npos);
}

// The checklist holds, by what uses them, the textures and effects a game's start looks up by name (the world
// markers' models are rows of the table above), each on a line with what is lost without it.
TEST(DataChecklist, TheChecklistNamesWhatAGameStartLooksUpByName)
{
    const std::string text = testkit::DataChecklist();
    const size_t section = text.find("Looked up by name when a game starts");
    ASSERT_NE(section, std::string::npos);
    for (const char* model : CWorldMarkers::kModelNames) {
        const CDataNeeds::Need* need = CDataNeeds::Find(model);
        ASSERT_NE(need, nullptr) << model;
        EXPECT_NE(text.find(std::string("model \"") + model + "\""), std::string::npos) << model;
    }
    std::string joined;
    for (const char c : text.substr(section))
        joined += c == '\r' ? ' ' : c == '\n' ? ' ' : c;
    std::string words;
    for (size_t i = 0; i < joined.size(); ++i)
        if (!(joined[i] == ' ' && (words.empty() || words.back() == ' ')))
            words += joined[i];
    for (const CDataNeeds::Need& need : CDataNeeds::LookedUp()) {
        const std::string item = (need.kind == CDataNeeds::kEffect ? "effect \"" : "texture \"") +
                                 std::string(need.name) + "\"";
        const size_t at = words.find(item);
        ASSERT_NE(at, std::string::npos) << item;
        const std::string line =
            words.substr(at, std::min(words.find(" texture \"", at + 1), words.find(" effect \"", at + 1)) - at);
        EXPECT_NE(line.find(need.without), std::string::npos) << item << ": " << line;
        if (need.after) {
            EXPECT_NE(line.find(std::string("mask \"") + need.after + "\""), std::string::npos) << line;
        }
    }
    for (const char* effect : CFxSystem::kPreCreatedNames)
        EXPECT_NE(words.find(std::string("effect \"") + effect + "\" (in models\\effects.fxp)"), std::string::npos)
            << effect;
}

} // namespace data_checklist
