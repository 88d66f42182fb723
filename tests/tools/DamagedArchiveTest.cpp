// The world's archive cut in half, met as a player meets it: the game still starts a new game from the start menu,
// and its loading screen names the damaged file across the top of the picture, read back from the frames shown;
// the log tells it once. The whole archive's loading screen shows no such lines.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Core/GameSteps.h"
#include "Code/frontend/LoadingProgress.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsLog.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/FrameReadBack.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SampleWorldSuite.h"

namespace damaged_archive {

using namespace input_play;

constexpr const char* kChildVariable = "VRX_DAMAGED_ARCHIVE_CHILD";
constexpr const char* kDataVariable = "VRX_DAMAGED_ARCHIVE_DATA";
constexpr const char* kUserVariable = "VRX_DAMAGED_ARCHIVE_USER";
constexpr const char* kArchive = "TEXDB\\VRX3.IMG";

// ---- the child ----

// The loading screen's state belongs to the game thread: it is looked at there, between two steps of the load, and
// what the frame read back must show is handed to the thread that shows the frames.
std::atomic<bool> g_lookWanted{false};
bool g_wantedLines = false;
std::string g_wantedText;
std::atomic<bool> g_looked{false};

// The text of a message line, as ASCII.
std::string Line(int32_t index)
{
    std::string text;
    for (const uint16_t* c = CLoadingProgress::noticeLines[index]; *c; ++c)
        text += static_cast<char>(*c);
    return text;
}

// On the game thread, before each step: once signed in, a loading screen well into the load, or one that shows
// notice lines, is the one to look at.
void WatchLoading(const char*)
{
    if (!g_signedIn.load() || g_lookWanted.load() || !CLoadingProgress::active.load())
        return;
    const bool lines = CLoadingProgress::noticeLines[0][0] != 0;
    if (!lines && CLoadingProgress::stepCount < 10)
        return;
    g_wantedLines = lines;
    g_wantedText = lines ? Line(0) + " | " + Line(1) : std::string("none");
    g_lookWanted.store(true, std::memory_order_release);
}

// On the thread that shows the frames: the next loading frame once one is wanted (with notice lines, a few frames
// later: the frame shown may have been drawn before they were set) is read back, and the white pixels of the band
// across its top, where the lines stand, are counted.
int32_t g_framesWithLines = 0;
void LookAtLoadingFrame()
{
    if (g_looked.load() || !g_lookWanted.load(std::memory_order_acquire) || !CLoadingProgress::active.load())
        return;
    if (g_wantedLines && ++g_framesWithLines < 3)
        return;
    g_looked = true;
    const int32_t w = OsScreenWidth(), h = OsScreenHeight();
    const std::vector<uint8_t> rgba = ReadShownFrame(w, h);
    int32_t white = 0;
    // Rows from the bottom up: the band is the top sixth.
    for (int32_t y = h - h / 6; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* c = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            white += c[0] >= 230 && c[1] >= 230 && c[2] >= 230 ? 1 : 0;
        }
    Report("loading white " + std::to_string(white));
    Report("loading lines " + g_wantedText);
}

void ForwardLog(const char* text, void*) { child_game::Report(std::string("log ") + text); }

std::vector<Step> Steps()
{
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(WaitAtMost("running", kStepGuard, [] { return g_lastWasRunning && NoMenu(); }));
    s.push_back(Frames("play on", 30));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "damaged-archive ";
    OsLogSetSink(ForwardLog, nullptr);
    gameStepObserver = WatchLoading;
    g_drawHook = LookAtLoadingFrame;
    const int status = RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), Steps());
    gameStepObserver = nullptr;
    OsLogSetSink(nullptr, nullptr);
    return status;
});

// ---- the parent ----

ChildRun Play(const std::string& data, const std::string& user)
{
    g_reportPrefix = "damaged-archive ";
    testkit::WriteFile(user + "/.keep", "", 0);
    return RunChildGame("damaged-archive-child", {{kChildVariable, "1"}, {kDataVariable, data}, {kUserVariable, user}});
}

int32_t LinesHolding(const ChildRun& run, const std::string& part)
{
    int32_t n = 0;
    for (const std::string& r : run.reports)
        n += r.rfind("log ", 0) == 0 && r.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class DamagedArchiveTest : public SampleWorldSuite<> {};

TEST_F(DamagedArchiveTest, TheLoadingScreenNamesTheDamagedArchiveOnce)
{
    ASSERT_TRUE(s_worldWritten);
    const ChildRun whole = Play(s_folders->DataFolder(), s_folders->Root() + "/whole");
    ASSERT_TRUE(whole.ended && whole.status == 0) << whole.All();
    ASSERT_TRUE(whole.Has("step quit")) << whole.All();
    EXPECT_EQ(whole.Find("loading lines"), "none") << whole.All();
    EXPECT_EQ(LinesHolding(whole, "damaged"), 0) << whole.All();

    testkit::TempFolders cut;
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(cut.DataFolder(), testkit::kSampleSeed, &error)) << error;
    const std::string archive = cut.DataFolder() + "/texdb/VRX3.IMG";
    std::vector<uint8_t> bytes = testkit::ReadFile(archive);
    bytes.resize(bytes.size() / 2);
    testkit::WriteFile(archive, bytes.data(), bytes.size());
    const ChildRun damaged = Play(cut.DataFolder(), cut.Root() + "/player");
    ASSERT_TRUE(damaged.ended && damaged.status == 0) << damaged.All();
    // The game plays on.
    ASSERT_TRUE(damaged.Has("step quit")) << damaged.All();
    const std::string lines = damaged.Find("loading lines");
    EXPECT_EQ(lines.rfind("Damaged data file: TEXDB/VRX3.IMG | ", 0), 0u) << damaged.All();
    EXPECT_NE(lines.find("lie past its end and do not load"), std::string::npos) << damaged.All();
    EXPECT_EQ(LinesHolding(damaged, std::string(kArchive) + ": damaged: "), 1) << damaged.All();
    // The lines are drawn: white letters in the band, where the whole archive's loading screen has none.
    const int32_t white = std::atoi(damaged.Find("loading white").c_str());
    const int32_t wholeWhite = std::atoi(whole.Find("loading white").c_str());
    EXPECT_GT(white, 300) << damaged.All();
    EXPECT_GT(white, 10 * wholeWhite + 100) << whole.All();
}

} // namespace damaged_archive
