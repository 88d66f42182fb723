/*
 * Checks that files the game rewrites in the user folder survive a write that fails part way, and
 * that telemetry counters are not lost with such a write. The fixture installs temporary folders,
 * and because the settings, telemetry, fault hook and log sink are process-wide, it puts them back
 * after the test. The first test works from a table that pairs a file name with one action that
 * puts old content in place and one that makes the game write new content. It runs both without a
 * fault to learn the two contents, then replays the write once per fault point.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/input/KeyboardActionMap.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/LevelCache.h"
#include "OS/OsFileFaults.h"
#include "OS/OsLog.h"
#include "testkit/FileFaults.h"
#include "testkit/TempFolders.h"

namespace {

// The user pointer is the vector handed to OsLogSetSink; the text is copied into a string, so it
// can be inspected after the logging call has returned.
void CaptureLine(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

// The clock stands still because telemetry files from separate saves are compared byte for byte.
double FixedWallClock() { return 1.0e9; }

class UserFileWritersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        CMobileSettings::Init();
        UsageTelemetry::Reset();
        // Starts from the defaults so that only the wall clock is replaced.
        UsageTelemetryHooks hooks = UsageTelemetryHooks::Defaults();
        hooks.wallSeconds = FixedWallClock;
        UsageTelemetry::SetHooks(hooks);
    }
    void TearDown() override
    {
        OsFileSetFaultHook({});
        // The sink's user pointer is a vector local to one loop pass, so it must not stay
        // registered beyond the test.
        OsLogSetSink(nullptr, nullptr);
        CMobileSettings::Init();
        CGameCamera::lookSensitivity = 0.0025f;
        UsageTelemetry::Reset();
        UsageTelemetry::SetHooks(UsageTelemetryHooks::Defaults());
        CModelIdCache::ResetForLoad();
    }
    std::string User(const std::string& name) const { return m_folders.UserFolder() + "/" + name; }

    testkit::TempFolders m_folders;
};

// Each file the game rewrites in the user folder, written while a fault strikes at every point tried: the old
// content stays whole (or, once renamed, the new one is whole), a failure leaves no temporary file and logs the
// file's name, and the next write puts the new content in place.
TEST_F(UserFileWritersTest, EveryRewrittenFileKeepsItsOldContentWhenAWriteFailsPartWay)
{
    const auto saveSettings = [](float sensitivity) {
        CGameCamera::lookSensitivity = sensitivity;
        CFrontEndOptions::SaveSettings();
    };
    // writeNew runs once cleanly, then under a fault and again after it, so it has to produce the
    // same bytes on repeated runs.
    struct Row {
        const char* file;
        std::function<void()> writeOld, writeNew;
    };
    const std::vector<Row> rows = {
        {"vrx_qz.set", [&] { saveSettings(0.001f); }, [&] { saveSettings(0.004f); }},
        {"vrxqztelem.set", [this] { m_folders.WriteUser("vrxqztelem.set", "an older telemetry record"); },
         [] { UsageTelemetry::Save(); }},
        {"CINFO.BIN", [this] { m_folders.WriteUser("CINFO.BIN", "an older level cache"); },
         [] {
             CLevelCache::Begin(nullptr, 0);
             CLevelCache::End();
         }},
        {"MINFO.BIN", [this] { m_folders.WriteUser("MINFO.BIN", "an older model list"); },
         [] {
             CModelIdCache::ResetForLoad();
             CModelIdCache::Open("MINFO.BIN");
             CModelIdCache::Close();
         }},
        {"KeyboardMappings.cfg", [this] { m_folders.WriteUser("KeyboardMappings.cfg", "KEY_Q MAPPING_JUMP NO\n"); },
         [] {
             CKeyboardDefaultMap map(nullptr);
             map.FillDefaults();
             map.SaveMappings();
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        row.writeOld();
        const std::vector<uint8_t> old = testkit::ReadFile(User(row.file));
        // An empty old file could not be told apart from a truncated one in the checks below.
        ASSERT_FALSE(old.empty());
        row.writeNew();
        const std::vector<uint8_t> fresh = testkit::ReadFile(User(row.file));
        ASSERT_NE(fresh, old);
        const std::string temporary = User(std::string(row.file) + ".tmp");

        // The fault points depend on the size of the new content, which is why the clean write
        // comes first.
        for (const testkit::FileFault& fault : testkit::FileFaultPoints(fresh.size())) {
            SCOPED_TRACE(fault.name);
            // Puts back the same start for this fault: old content in place and no temporary file
            // left by a killed write.
            m_folders.WriteUser(row.file, old);
            std::remove(temporary.c_str());
            std::vector<std::string> lines;
            OsLogSetSink(CaptureLine, &lines);
            EXPECT_TRUE(testkit::RunWithFault(fault, row.file, row.writeNew)) << "the fault did not strike";
            OsLogSetSink(nullptr, nullptr);
            EXPECT_EQ(testkit::ReadFile(User(row.file)), fault.keepsOld ? old : fresh);
            // A killed write gets no chance to clean up or log, so these checks cover only the
            // faults it can react to.
            if (!fault.kill) {
                EXPECT_FALSE(testkit::FileExists(temporary));
                bool named = false;
                for (const std::string& l : lines)
                    named = named || l.find(row.file) != std::string::npos;
                // A failure names the file; so does a folder that could not be flushed after the rename.
                EXPECT_EQ(named, fault.keepsOld || fault.step == OsFileStep::SyncFolder);
            }
            // Runs on whatever the fault left behind, so a stale temporary file must not block the
            // next write.
            row.writeNew();
            EXPECT_EQ(testkit::ReadFile(User(row.file)), fresh) << "the next write";
        }
    }
}

// A telemetry write that fails keeps the counters it would have cleared, for the next write.
TEST_F(UserFileWritersTest, AFailedTelemetryWriteKeepsItsCounters)
{
    UsageTelemetry::AddCount(5, 3);
    // ENOSPC is the system's error for a full disk, raised here at the write step.
    testkit::FileFault noSpace{"no space", OsFileStep::Write, 0, ENOSPC};
    ASSERT_TRUE(testkit::RunWithFault(noSpace, "vrxqztelem.set", [] { UsageTelemetry::Save(); }));
    // There was no earlier file, so the failed write must leave none rather than a partial one.
    EXPECT_FALSE(testkit::FileExists(User("vrxqztelem.set")));
    EXPECT_EQ(UsageTelemetry::State().usageCounters[5], 3);
    EXPECT_EQ(UsageTelemetry::State().usageDirty, 1);
    // Only a save that succeeds clears the counter from 3 to 0 and the dirty mark from 1 to 0.
    UsageTelemetry::Save();
    EXPECT_TRUE(testkit::FileExists(User("vrxqztelem.set")));
    EXPECT_EQ(UsageTelemetry::State().usageCounters[5], 0);
    EXPECT_EQ(UsageTelemetry::State().usageDirty, 0);
}

} // namespace
