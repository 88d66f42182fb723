// The game started on a sample world damaged one way per case: each damage is told in one line naming the file and
// what was wrong. A start that cannot go on makes the game binary exit with a non-zero status. A start that can go
// on reaches the start menu; the game is played from there (in a child process of this binary, whose start menu the
// child drives), runs its frames and quits cleanly, or, when a stage of the new game stops, ends with a non-zero
// status. Besides the hand-made cases, the table of what the game reads gives one case per item a stage stops
// without and one case without every item the game runs on without.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Code/Core/DataNeeds.h"
#include "Code/hud/TouchControls.h"
#include "Code/worldfx/Markers.h"
#include "OS/OsShellBridges.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldChild.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// How the start ends: it goes on into a game, it stops before the start menu, or the new game's stage stops.
enum class Start { GoesOn, Stops, StopsTheNewGame };

struct DamageCase {
    std::string name;
    std::function<void(const std::string& data)> damage;
    std::string expected;   // a line of the output holds this
    Start start;
    bool once = false;      // the expected line comes exactly once
    // Lines the output holds besides: each of them holds all the parts of one entry.
    std::vector<std::vector<std::string>> lines = {};
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::string At(const std::string& data, const char* rel) { return data + "/" + rel; }

void Write(const std::string& path, const std::string& text) { testkit::WriteFile(path, text.data(), text.size()); }

void Edit(const std::string& path, const std::function<void(Bytes&)>& edit)
{
    Bytes bytes = testkit::ReadFile(path);
    edit(bytes);
    testkit::WriteFile(path, bytes.data(), bytes.size());
}

// Replaces the first line after the first that starts with `prefix`.
void ReplaceLine(const std::string& path, const std::string& prefix, const std::string& line)
{
    Bytes bytes = testkit::ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
    const size_t found = text.find('\n' + prefix);
    ASSERT_NE(found, std::string::npos) << prefix;
    const size_t at = found + 1;
    text.replace(at, text.find('\n', at) - at, line);
    Write(path, text);
}

void SetU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Every format's file of the world texture database with the given suffix.
void EachFormat(const std::string& data, const char* suffix, const std::function<void(const std::string&)>& edit)
{
    for (const char* format : {"unc", "dxt", "pvr", "etc"}) {
        const std::string path = data + "/texdb/vrx3/vrx3." + format + suffix;
        if (testkit::FileExists(path))
            edit(path);
    }
}

constexpr size_t kSector = 2048;

// The byte offset of a file's data in the archive, from its directory entry.
size_t EntryData(const Bytes& img, const char* name)
{
    const uint32_t count = img[4] | img[5] << 8 | img[6] << 16 | static_cast<uint32_t>(img[7]) << 24;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = &img[8 + 32 * i];
        if (std::strncmp(reinterpret_cast<const char*>(e + 8), name, 24) == 0)
            return (e[0] | e[1] << 8 | e[2] << 16 | static_cast<size_t>(e[3]) << 24) * kSector;
    }
    ADD_FAILURE() << name << " is not in the archive";
    return 0;
}

// The directory entry of a file, by index.
size_t EntryIndex(const Bytes& img, const char* name)
{
    const uint32_t count = img[4] | img[5] << 8 | img[6] << 16 | static_cast<uint32_t>(img[7]) << 24;
    for (uint32_t i = 0; i < count; i++)
        if (std::strncmp(reinterpret_cast<const char*>(&img[8 + 32 * i + 8]), name, 24) == 0)
            return i;
    ADD_FAILURE() << name << " is not in the archive";
    return 0;
}

// ---- The items of the game's table of what it reads ----

using Need = CDataNeeds::Need;

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The data folder's path of a file the game names with backslashes and in any case: the name as written on disk.
std::string OnDisk(const std::string& data, const std::string& gamePath)
{
    std::filesystem::path at(data);
    std::string rest = gamePath;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string part = rest.substr(start, end - start);
        std::filesystem::path next = at / part;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(at, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == part.size() &&
                std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                next = entry.path();
        }
        at = next;
        start = end + 1;
    }
    return at.string();
}

// Every texture database's description lines naming the texture lose their first letter: the texture is gone.
void RemoveTexture(const std::string& data, const std::string& name)
{
    std::error_code error;
    for (const auto& db : std::filesystem::directory_iterator(data + "/texdb", error)) {
        const std::string description = (db.path() / (db.path().filename().string() + ".txt")).string();
        if (!testkit::FileExists(description))
            continue;
        const Bytes bytes = testkit::ReadFile(description);
        std::string text(bytes.begin(), bytes.end());
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            if (text.compare(at, name.size() + 1, name + " ") == 0)
                text[at] = '_';
            if (text.find('\n', at) == std::string::npos)
                break;
        }
        Write(description, text);
    }
}

// Whether a texture database holds a texture a stage stops without.
bool HoldsAStoppingTexture(const std::string& data, const std::string& database)
{
    const std::string description = data + "/texdb/" + database + "/" + database + ".txt";
    if (!testkit::FileExists(description))
        return false;
    const Bytes bytes = testkit::ReadFile(description);
    const std::string text = "\n" + std::string(bytes.begin(), bytes.end());
    for (const Need& need : CDataNeeds::All())
        if (need.kind == CDataNeeds::kTexture && need.use == CDataNeeds::kStops &&
            text.find("\n" + std::string(need.name) + " ") != std::string::npos)
            return true;
    return false;
}

void RemoveNeed(const std::string& data, const Need& need)
{
    switch (need.kind) {
    case CDataNeeds::kTexture:
        RemoveTexture(data, need.name);
        break;
    case CDataNeeds::kTextureDatabase:
        testkit::RemoveTree(data + "/texdb/" + need.name);
        break;
    case CDataNeeds::kFile:
    case CDataNeeds::kLayoutFile:
        testkit::RemoveTree(OnDisk(data, CDataNeeds::Path(need)));
        break;
    case CDataNeeds::kEffect:
        break;
    case CDataNeeds::kModel:
        // Defined still, its file renamed in the archive (when the archive is there).
        if (testkit::FileExists(At(data, "texdb/VRX3.IMG")))
            Edit(At(data, "texdb/VRX3.IMG"),
             [&need](Bytes& b) { b[8 + 32 * EntryIndex(b, (std::string(need.name) + ".dff").c_str()) + 8] = '_'; });
        break;
    }
}

// The parts of the line that tells an item missing: its name and what the game lacks without it.
std::vector<std::string> MissingParts(const Need& need)
{
    return {need.kind == CDataNeeds::kTexture || need.kind == CDataNeeds::kTextureDatabase ||
                    need.kind == CDataNeeds::kModel
                ? "\"" + std::string(need.name) + "\""
                : BaseName(CDataNeeds::Path(need)),
            need.without};
}

// "Without" and the item's file or texture name, its words capitalised: "WithoutTimecycDat".
std::string CaseName(const Need& need)
{
    std::string name = "Without";
    bool first = true;
    for (const char c : BaseName(CDataNeeds::Path(need))) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            first = true;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        name += static_cast<char>(first ? std::toupper(u) : std::tolower(u));
        first = false;
    }
    return name;
}

// A case per item a stage stops without: a file the game data stops without stops the start before the menu; a
// texture the new game's stages stop without stops the new game.
std::vector<DamageCase> StoppingItemCases()
{
    std::vector<DamageCase> cases;
    for (const Need& need : CDataNeeds::All()) {
        if (need.use != CDataNeeds::kStops)
            continue;
        DamageCase c;
        c.name = CaseName(need);
        c.damage = [&need](const std::string& d) { RemoveNeed(d, need); };
        const bool beforeTheMenu = std::string(need.stage) == "game data" || std::string(need.stage) == "boot data";
        c.start = beforeTheMenu ? Start::Stops : Start::StopsTheNewGame;
        if (need.kind == CDataNeeds::kTexture) {
            c.expected = CDataNeeds::MissingLine(need);
            c.once = true;
        } else {
            c.expected = BaseName(CDataNeeds::Path(need)) + ": cannot be opened";
        }
        cases.push_back(c);
    }
    return cases;
}

// How many items an item is read after: 0 for one read whatever came before.
int32_t ReadDepth(const Need& need)
{
    int32_t depth = 0;
    for (const Need* at = &need; at && at->after; at = CDataNeeds::Find(at->after))
        ++depth;
    return depth;
}

// Cases without every item the game runs on without, but for the default touch layouts (the game reads only the one
// for its screen; they have a case of their own) and a texture database that holds a stopping texture (the sample's
// "txd"). An item read only after another is missing in a case of its own depth, with the items before it there.
std::vector<DamageCase> EveryLoggedItemMissing()
{
    const auto wanted = [](const Need& need, int32_t depth) {
        return need.use == CDataNeeds::kLogged && need.kind != CDataNeeds::kLayoutFile && ReadDepth(need) == depth;
    };
    int32_t deepest = 0;
    for (const Need& need : CDataNeeds::All())
        deepest = std::max(deepest, ReadDepth(need));
    std::vector<DamageCase> cases;
    for (int32_t depth = 0; depth <= deepest; ++depth) {
        DamageCase c;
        c.name = "EveryItemTheGameRunsOnWithoutMissing" + (depth ? "AfterOthers" + std::to_string(depth) : "");
        c.start = Start::GoesOn;
        c.expected = "cannot be opened";
        c.damage = [wanted, depth](const std::string& d) {
            for (const Need& need : CDataNeeds::All())
                if (wanted(need, depth) &&
                    !(need.kind == CDataNeeds::kTextureDatabase && HoldsAStoppingTexture(d, need.name)))
                    RemoveNeed(d, need);
        };
        for (const Need& need : CDataNeeds::All())
            if (wanted(need, depth) && !(need.kind == CDataNeeds::kTextureDatabase && std::string(need.name) == "txd"))
                c.lines.push_back(MissingParts(need));
        cases.push_back(c);
    }
    return cases;
}

// Each marker model's line: its name, that it is not defined, and what is not drawn without it.
std::vector<std::vector<std::string>> MarkerLines()
{
    std::vector<std::vector<std::string>> lines;
    for (const char* name : CWorldMarkers::kModelNames)
        lines.push_back({"markers: model \"" + std::string(name) + "\" is not defined", CDataNeeds::Find(name)->without});
    return lines;
}

std::vector<DamageCase> HandMadeCases()
{
    const auto gone = [](const char* rel) { return [rel](const std::string& d) { testkit::RemoveTree(At(d, rel)); }; };
    const auto emptied = [](const char* rel) { return [rel](const std::string& d) { Write(At(d, rel), ""); }; };
    return {
        {"MissingDataFolder", [](const std::string& d) { testkit::RemoveTree(d); }, "does not exist", Start::Stops},
        {"MissingDataSubfolder", gone("data"), "has no data/ subfolder", Start::Stops},
        {"EmptyTimeCycle", emptied("data/TIMECYC.DAT"), "TIMECYC.DAT: file ends early at data line 1", Start::Stops},
        {"EmptyColourCycle", emptied("data/colorcycle.dat"), "data/colorcycle.dat: file ends early at data line 1",
         Start::Stops},
        {"EmptyPopulationCycle", emptied("data/POPCYCLE.DAT"), "POPCYCLE.DAT: file ends early at data line 1",
         Start::Stops},
        {"MissingTimeCycle", gone("data/TIMECYC.DAT"), "TIMECYC.DAT: cannot be opened", Start::Stops},
        {"ShortColourCycleLine",
         [](const std::string& d) { ReplaceLine(At(d, "data/colorcycle.dat"), "1.4925373", "0.0 0.0 1"); },
         "data/colorcycle.dat: line too short at data line 2", Start::Stops},
        {"EmptyLevelFile", emptied("data/VRX.DAT"), "DATA\\VRX.DAT: holds no level lines", Start::GoesOn},
        {"GarbledLevelFile", [](const std::string& d) { Write(At(d, "data/VRX.DAT"), "\x01\xfe\x80junk\n\xff\xff\n"); },
         "DATA\\VRX.DAT: line 1: not a level line, skipped", Start::GoesOn},
        {"MissingLevelFile", gone("data/VRX.DAT"), "DATA\\VRX.DAT: cannot be opened", Start::GoesOn},
        {"LevelLineLeavingTheDataFolder",
         [](const std::string& d) { Write(At(d, "data/DEFAULT.DAT"), "IDE ..\\..\\etc\\passwd\n"); },
         "DATA\\DEFAULT.DAT: line 1: names a file outside the data folder, skipped", Start::GoesOn},
        {"MissingMapsFolder", gone("data/maps"), "DATA\\MAPS\\SAMPLE.IDE: cannot be opened", Start::GoesOn},
        {"GarbledIdeLine",
         [](const std::string& d) { ReplaceLine(At(d, "data/maps/SAMPLE.IDE"), "4002", "4002, smp_tower_b"); },
         "DATA\\MAPS\\SAMPLE.IDE: line 5: model definition rejected", Start::GoesOn},
        {"IdeOfJunk", [](const std::string& d) { Write(At(d, "data/maps/SAMPLE.IDE"), "\x89PNG\x1a\x0a junk\n"); },
         "DATA\\MAPS\\SAMPLE.IDE: line 1: not a section name, skipped", Start::GoesOn},
        {"GarbledIplLine",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/maps/SAMPLE.IPL"), "4000", "4000, smp_ground, 0, not-a-number");
         },
         "DATA\\MAPS\\SAMPLE.IPL: line 3: instance does not read", Start::GoesOn},
        {"IplInstanceOfAnUndefinedModel",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/maps/SAMPLE.IPL"), "4000",
                         "4999, nothing, 0, 0.0, 0.0, 0.0, 0, 0, 0.0, 1.0, -1");
         },
         "DATA\\MAPS\\SAMPLE.IPL: line 3: instance of an undefined model", Start::GoesOn},
        {"GarbledZoneLine",
         [](const std::string& d) {
             const std::string path = At(d, "data/maps/SAMPLE.IPL");
             Bytes b = testkit::ReadFile(path);
             const std::string zone = "zone\nz1, 0, -10, -10\nend\n";
             b.insert(b.end(), zone.begin(), zone.end());
             testkit::WriteFile(path, b.data(), b.size());
         },
         "zone does not read", Start::GoesOn},
        {"MissingArchive", gone("texdb/VRX3.IMG"), "Streaming: archive TEXDB\\VRX3.IMG does not open", Start::GoesOn,
         true},
        {"TruncatedArchiveDirectory", [](const std::string& d) { Edit(At(d, "texdb/VRX3.IMG"), [](Bytes& b) { b.resize(100); }); },
         "Archive TEXDB\\VRX3.IMG: bad directory", Start::GoesOn, true,
         {{"TEXDB\\VRX3.IMG: damaged: its directory cannot be read", "none of its models"}}},
        {"ArchiveEntryOutsideTheArchive",
         [](const std::string& d) {
             Edit(At(d, "texdb/VRX3.IMG"),
                  [](Bytes& b) { SetU32(b, 8 + 32 * EntryIndex(b, "smp_tower_c.dff"), 0x00FFFFF0); });
         },
         "lies outside the archive", Start::GoesOn, false,
         {{"TEXDB\\VRX3.IMG: damaged: 1 of its ", " files lie past its end and do not load"}}},
        {"CollisionFileWithoutChunks",
         [](const std::string& d) {
             Edit(At(d, "texdb/VRX3.IMG"), [](Bytes& b) { std::memset(&b[EntryData(b, "sample.col")], 0xEE, 64); });
         },
         "collision file sample: no collision chunk at its start", Start::GoesOn},
        {"CollisionChunkPastTheFile",
         [](const std::string& d) {
             Edit(At(d, "texdb/VRX3.IMG"), [](Bytes& b) { SetU32(b, EntryData(b, "sample.col") + 4, 0x7FFFFFFF); });
         },
         "collision file sample: chunk 1 has a size of 2147483647 bytes, past the file", Start::GoesOn},
        {"CorruptModelFile",
         [](const std::string& d) {
             Edit(At(d, "texdb/VRX3.IMG"), [](Bytes& b) {
                 std::memset(&b[EntryData(b, "smp_tower_a.dff") + 24], 0xFF, kSector - 24);
             });
         },
         "given up", Start::GoesOn},
        {"GarbledThumbnails",
         [](const std::string& d) { EachFormat(d, ".tmb", [](const std::string& p) { Write(p, "thumbnails?"); }); },
         "texture database \"vrx3\": texdb/vrx3/vrx3.", Start::GoesOn},
        {"PackCutShort",
         [](const std::string& d) {
             EachFormat(d, ".dat", [](const std::string& p) { Edit(p, [](Bytes& b) { b.resize(b.size() / 3); }); });
             EachFormat(d, ".toc", [](const std::string& p) { testkit::RemoveTree(p); });
         },
         "ends early", Start::GoesOn},
        {"DescriptionShorterThanItsThumbnails",
         [](const std::string& d) { Write(At(d, "texdb/vrx3/vrx3.txt"), "cat=0 name=world\nsmp_grass cat=0\n"); },
         "holds more records than the 1 entries of its description", Start::GoesOn},
        {"MissingTextureDatabase", gone("texdb/vrx3"), "texture database \"vrx3\" could not be loaded",
         Start::GoesOn},
        {"MissingSurfaceFile", gone("data/surface.dat"), "data\\surface.dat: cannot be opened; every pair of surfaces grips alike",
         Start::GoesOn, true},
        // Names the data uses or lacks.
        {"PlayerWalkClipMissing",
         [](const std::string& d) {
             Edit(At(d, "anim/ped.ifp"), [](Bytes& b) {
                 const std::string from = "player_walk";
                 auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
                 ASSERT_NE(at, b.end());
                 at[8] = 'x';
             });
         },
         "anim group 54 \"player\": animation block \"ped\" (file ANIM\\PED.IFP) has no clip \"player_walk\"; its "
         "peds do not play it",
         Start::GoesOn, true},
        // The world markers' models, which the game looks up by name when a game starts, each told with what is
        // not drawn without it.
        {"MarkerModelsUndefined",
         [](const std::string& d) {
             Edit(At(d, "data/DEFAULT.IDE"), [](Bytes& b) {
                 const std::string section = "# the world markers' models";
                 const auto at = std::search(b.begin(), b.end(), section.begin(), section.end());
                 ASSERT_NE(at, b.end());
                 b.erase(at, b.end());
             });
         },
         "markers: model \"hoop\" is not defined in the level's definition files", Start::GoesOn, true,
         MarkerLines()},
        {"HandlingLineOfAnUnknownName",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/HANDLING.CFG"), "; enter and exit",
                         "NOSUCHCAR 1400.0 3000.0 2.5 0.0 0.0 -0.15 75 0.75 0.85 0.5 5 160.0 18.0 10.0 R P");
         },
         "DATA\\HANDLING.CFG: line 3: not a name of the handling table; the line is dropped: NOSUCHCAR", Start::GoesOn,
         true},
        {"VehicleOfAHandlingNoLineDefines",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/DEFAULT.IDE"), "400,",
                         "400, smp_car, smp_car, car, CAR001, SMPCAR, null, normal, 10, 0, 0, -1, 0.70, 0.70, -1");
         },
         "line 16: handling \"CAR001\" has no handling line; the vehicle's record is all zero", Start::GoesOn, true},
        {"VehicleOfAnUnknownHandling",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/DEFAULT.IDE"), "400,",
                         "400, smp_car, smp_car, car, NOSUCH, SMPCAR, null, normal, 10, 0, 0, -1, 0.70, 0.70, -1");
         },
         "line 16: handling \"NOSUCH\" is not known; the vehicle gets handling record 0", Start::GoesOn, true},
        {"PedOfUnknownNames",
         [](const std::string& d) {
             ReplaceLine(At(d, "data/DEFAULT.IDE"), "7,",
                         "7, smp_walker_a, smp_peds, NOTYPE, NOSTATS, nogroup, ffff, 0, null, 1, 2, PED_TYPE_GEN, "
                         "NO_VOICE, NO_VOICE");
         },
         "line 8: anim group \"nogroup\" is not known; its peds have no animations of their own", Start::GoesOn, true},
        // The default touch layouts: the keyboard still plays, and the missing one is told once.
        {"MissingTouchLayouts",
         [](const std::string& d) {
             for (const char* name : CTouchControls::kDefaultLayoutFiles)
                 testkit::RemoveTree(At(d, (std::string("data/") + name).c_str()));
         },
         ".cfg: cannot be opened; the touch controls and the HUD's panels have no places of their own", Start::GoesOn,
         true, {{"data\\TouchDefault"}}},
    };
}

std::vector<DamageCase> Cases()
{
    std::vector<DamageCase> cases = HandMadeCases();
    for (DamageCase& c : StoppingItemCases())
        cases.push_back(std::move(c));
    for (DamageCase& c : EveryLoggedItemMissing())
        cases.push_back(std::move(c));
    return cases;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

constexpr const char* kChildVariable = "VRX_DAMAGED_START_CASE";
constexpr int32_t kChildFrames = 30;
std::atomic<int32_t> g_childFrames{0};

int32_t CountingRelay(int32_t code, void* argument)
{
    const int32_t answer = RelayAppEvent(code, argument);
    if (code == 26 && CGameFlow::state == CGameFlow::kRunning)
        g_childFrames++;
    return answer;
}

// The child: the damaged world from start-up, a new game chosen on the start menu, some running frames, the quit;
// or the quit as soon as the new game has stopped and asked for a failure status, which the child then exits with.
// Its log goes to the standard output the parent reads.
int RunDamagedStart(const DamageCase& c)
{
    dup2(STDOUT_FILENO, STDERR_FILENO);
    SampleWorldHooks hooks;
    hooks.relay = CountingRelay;
    hooks.sleep = OsSleepMicroseconds;
    hooks.done = [] { return g_childFrames.load() >= kChildFrames || OsExitStatus() != 0; };
    hooks.report = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    hooks.prepare = c.damage;
    const bool finished = RunSampleWorld(hooks);
    std::fflush(stdout);
    return finished ? OsExitStatus() : 1;
}

// Every entry of the case's lines has a line of the output holding all its parts.
void ExpectLines(const DamageCase& c, const std::string& text)
{
    std::vector<std::string> output;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        output.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (const std::vector<std::string>& parts : c.lines) {
        const bool found = std::any_of(output.begin(), output.end(), [&](const std::string& line) {
            return std::all_of(parts.begin(), parts.end(),
                                [&](const std::string& part) { return line.find(part) != std::string::npos; });
        });
        std::string wanted;
        for (const std::string& part : parts)
            wanted += "\"" + part + "\" ";
        EXPECT_TRUE(found) << "no line holds " << wanted << "in:\n" << text;
    }
}

class DamagedStartChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* name = std::getenv(kChildVariable);
        if (!name)
            return;
        for (const DamageCase& c : Cases())
            if (c.name == name)
                std::exit(RunDamagedStart(c));
        std::exit(2);
    }
};
const ::testing::Environment* const g_damagedStartChild = ::testing::AddGlobalTestEnvironment(new DamagedStartChild);

class DamagedDataStart : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDataStart, TellsWhatWasWrongAndExitsAsTheStartCan)
{
    const DamageCase& c = GetParam();
    if (c.start == Start::GoesOn || c.start == Start::StopsTheNewGame) {
        TestChildOptions options;
        options.variables = {{kChildVariable, c.name}};
        // The drivers' own leaks are not the game's.
        options.leakCheck = false;
        const TestChild child = StartTestChild("damaged-start-child", options);
        ASSERT_GE(child.pid, 0);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(child.output, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        close(child.output);
        int status = 0;
        waitpid(child.pid, &status, 0);
        EXPECT_NE(text.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << text;
        if (c.once) {
            EXPECT_EQ(Count(text, c.expected), 1u) << text;
        }
        ExpectLines(c, text);
        if (c.start == Start::GoesOn) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << text;
            EXPECT_NE(text.find("vrx: the game cannot start without its data files"), std::string::npos) << text;
        }
        return;
    }
    testkit::TempFolders folders;
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) << error;
    c.damage(folders.DataFolder());
    const std::string log = folders.Root() + "/game.log";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) && std::strncmp(*e, "ALSOFT_DRIVERS=", 15) &&
            std::strncmp(*e, "ASAN_OPTIONS=", 13))
            env.push_back(*e);
    // The driver's own leaks are not the game's; they would otherwise decide the exit status.
    for (const char* e : {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"})
        env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = VRX_GAME_BINARY, dataArg = "--data", userArg = "--user";
    std::string data = folders.DataFolder(), user = folders.UserFolder();
    char* argv[] = {binary.data(), dataArg.data(), data.data(), userArg.data(), user.data(), nullptr};

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    auto output = [&] {
        const Bytes b = testkit::ReadFile(log);
        return std::string(b.begin(), b.end());
    };
    // Waits for the process to end (true, with its status) or for the deadline.
    int status = 0;
    auto ended = [&](Clock::duration limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    const bool exited = ended(std::chrono::seconds(90));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not end:\n" << output();
    }
    const std::string text = output();
    EXPECT_NE(text.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << text;
    if (c.once) {
        EXPECT_EQ(Count(text, c.expected), 1u) << text;
    }
    ExpectLines(c, text);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << text;
    EXPECT_NE(WEXITSTATUS(status), 0) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedDataStart, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

} // namespace
