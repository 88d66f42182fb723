#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "OS/OsFile.h"
#include "testkit/TelemetryWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr int64_t kDay = 86400;

// Fake clocks, figures and shell: what the telemetry reads and what it hands over.
struct Fake {
    double wall = 0;
    uint32_t ms = 0;
    bool busy = false;
    std::vector<std::pair<std::string, std::string>> events;
    int flushes = 0;
    std::vector<std::vector<uint8_t>> blobs;
    float completion = 0;
    uint32_t gameTime = 0;
    int32_t collectibles = 0;
    int32_t settings[33] = {};
    float stats[400] = {};
};
Fake g;

UsageTelemetryHooks FakeHooks()
{
    UsageTelemetryHooks h{};
    h.wallSeconds = [] { return g.wall; };
    h.milliseconds = [] { return g.ms; };
    h.profileStatsBusy = [] { return g.busy; };
    h.sendStatEvent = [](const char* event, const char*, const char* value) { g.events.emplace_back(event, value); };
    h.flushStatEvents = [] { ++g.flushes; };
    h.sendProfileStats = [](const uint8_t* b, int32_t n) { g.blobs.emplace_back(b, b + n); };
    h.machineName = [] { return "testbox"; };
    h.completionPercent = [] { return g.completion; };
    h.gameTimeMs = [] { return g.gameTime; };
    h.collectiblesFound = [] { return g.collectibles; };
    h.mobileSetting = [](int32_t row) { return g.settings[row]; };
    h.statValue = [](int32_t id) { return g.stats[id]; };
    return h;
}

class UsageTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Fake{};
        m_folders.Install();
        UsageTelemetry::Reset();
        UsageTelemetry::SetHooks(FakeHooks());
    }
    void TearDown() override
    {
        UsageTelemetry::Reset();
        UsageTelemetry::SetHooks(UsageTelemetryHooks::Defaults());
    }

    // A restart: the process state is gone, then pre-initialisation loads the file and starts telemetry.
    void Restart()
    {
        UsageTelemetry::Reset();
        UsageTelemetry::Load();
        UsageTelemetry::Init(0);
    }

    const UsageTelemetryState& S() const { return UsageTelemetry::State(); }
    testkit::TempFolders m_folders;
};

TEST_F(UsageTelemetryTest, PlayTimeSurvivesARestartInSeconds)
{
    const int64_t start = 100 * kDay + 1000;   // day 100: ring slot 10
    g.wall = static_cast<double>(start);
    EXPECT_EQ(UsageTelemetry::Load(), OS_FILE_OPEN_FAILED);
    EXPECT_EQ(UsageTelemetry::Init(7), 7);
    EXPECT_EQ(S().firstUseTime, start);

    UsageTelemetry::Tick(0);   // the first tick only notes the time
    EXPECT_EQ(S().playRingA[10] + S().playRingB[10], 0);
    g.wall += 30;
    UsageTelemetry::Tick(0);
    g.wall += 30;
    UsageTelemetry::Tick(1);
    EXPECT_EQ(S().daySlot, 10);
    EXPECT_EQ(S().playRingA[10], 30);
    EXPECT_EQ(S().playRingB[10], 30);

    UsageTelemetry::AddCount(5, 2);
    UsageTelemetry::AddCount(27, 1);    // outside the table: ignored
    UsageTelemetry::AddCount(-1, 1);
    EXPECT_EQ(S().usageDirty, 1);
    EXPECT_EQ(S().usageCounters[5], 2);
    UsageTelemetry::Save();
    EXPECT_EQ(S().usageDirty, 0);
    EXPECT_EQ(S().usageCounters[5], 0);   // counters restart with every write
    const std::vector<uint8_t> file = testkit::ReadFile(m_folders.UserFolder() + "/vrxqztelem.set");
    ASSERT_EQ(file.size(), 392u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "telemv001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 126)), "Usage");

    g.wall += 3600;
    Restart();
    EXPECT_EQ(S().firstUseTime, start);   // kept from the file
    EXPECT_EQ(S().daySlot, 10);
    EXPECT_EQ(S().playRingA[10], 30);
    EXPECT_EQ(S().playRingB[10], 30);
    EXPECT_EQ(S().lastTickTime, 0);

    g.wall = static_cast<double>(101 * kDay + 50);   // next day: slot 11
    UsageTelemetry::Tick(0);
    g.wall += 45;
    UsageTelemetry::Tick(0);
    EXPECT_EQ(S().daySlot, 11);
    EXPECT_EQ(S().playRingA[11], 45);
    EXPECT_EQ(S().playRingA[10], 30);

    g.wall -= 500;   // clock set back: no negative play time
    UsageTelemetry::Tick(0);
    EXPECT_EQ(S().playRingA[11], 45);
}

TEST_F(UsageTelemetryTest, UsageReportsAreJsonOnTheirTimers)
{
    testkit::TelemetryFileFields f;
    f.firstUseTime = 100 * kDay;   // slot 10
    f.daySlot = 11;
    f.playRingA[10] = 600;
    f.playRingA[11] = 1200;
    f.playRingB[11] = 90;
    f.playRingA[5] = 99999;   // a slot outside the days since first use
    m_folders.WriteUser("vrxqztelem.set", testkit::BuildTelemetryFile(f));
    Restart();

    g.wall = static_cast<double>(101 * kDay + 100);
    UsageTelemetry::Tick(0);
    g.wall += 30;
    g.ms = 1000;
    UsageTelemetry::Tick(0);   // never reported: report now
    ASSERT_EQ(g.events.size(), 2u);
    EXPECT_EQ(g.events[0].first, "usage");
    const nlohmann::json usage = nlohmann::json::parse(g.events[0].second);
    EXPECT_EQ(usage["u"], (600 + 1230) / 2);
    EXPECT_EQ(usage["i"], 90 / 2);
    EXPECT_EQ(g.events[1].first, "device");
    const nlohmann::json device = nlohmann::json::parse(g.events[1].second);
    EXPECT_TRUE(device.contains("ios_testbox"));
    EXPECT_EQ(g.flushes, 1);
    EXPECT_EQ(S().lastUsageReport, 1000u);

    const struct {
        uint32_t ms;
        bool busy;
        size_t events;   // stat events so far
        size_t blobs;    // profile-statistics submissions so far
    } steps[] = {
        {2000, false, 2, 0},       // nothing due
        {2000000, true, 2, 0},     // transfer busy: neither submission nor report
        {600001, false, 2, 1},     // statistics every ten minutes come first
        {900001, false, 4, 1},     // one extra report after fifteen minutes
        {950000, false, 4, 1},
        {1200002, false, 4, 1},    // due, but no figure changed: nothing to send
        {8100002, false, 4, 1},    // statistics due again (still nothing changed) take the tick
        {8100003, false, 6, 1},    // two hours after the last report
    };
    g.completion = 1.0f;   // one changed figure for the first submission
    for (const auto& s : steps) {
        g.ms = s.ms;
        g.busy = s.busy;
        g.wall += 30;
        UsageTelemetry::Tick(0);
        EXPECT_EQ(g.events.size(), s.events) << s.ms;
        EXPECT_EQ(g.blobs.size(), s.blobs) << s.ms;
    }
}

// A first-use time from the file at either end of the 64-bit range: before it, every slot of the ring counts; after
// it, none does.
TEST_F(UsageTelemetryTest, FirstUseAtTheEndsOfTheRangeStillReports)
{
    const struct {
        int64_t firstUse;
        int64_t played;
    } cases[] = {{INT64_MIN, (600 + 30 + 300) / 30}, {INT64_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstUse);
        g = Fake{};
        testkit::TelemetryFileFields f;
        f.firstUseTime = c.firstUse;
        f.daySlot = 11;
        f.playRingA[11] = 600;
        f.playRingA[20] = 300;
        m_folders.WriteUser("vrxqztelem.set", testkit::BuildTelemetryFile(f));
        Restart();
        g.wall = static_cast<double>(101 * kDay + 100);
        UsageTelemetry::Tick(0);
        g.wall += 30;
        g.ms = 1000;
        UsageTelemetry::Tick(0);
        ASSERT_EQ(g.events.size(), 2u);
        EXPECT_EQ(nlohmann::json::parse(g.events[0].second)["u"], c.played);
    }
}

TEST_F(UsageTelemetryTest, StatisticsCarryOnlyChangedFigures)
{
    UsageTelemetry::Init(0);
    g.completion = 12.5f;
    g.gameTime = 0x12345678;   // 305419 s: 0x04A90B
    g.collectibles = 3;
    UsageTelemetry::AddCount(0, 4);
    g.settings[2] = 7;
    g.stats[0] = 1.9f;
    g.stats[120] = 5.0f;
    g.stats[121] = NAN;   // unreadable figures count as 0
    g.stats[100] = 9.0f;  // no tracked entry reads statistics 82..119

    g.wall = 1000;
    UsageTelemetry::Tick(0);
    g.wall += 30;
    g.ms = 600001;
    UsageTelemetry::Tick(0);
    ASSERT_EQ(g.blobs.size(), 1u);
    const std::vector<uint8_t> expected = {
        0, 0, 0, 1,   4, 0x00, 0x00, 0x04, 0xE2,   // completion x 100
        0, 0, 0, 2,   4, 0x00, 0x04, 0xA9, 0x0B,   // game time, three low bytes of the seconds
        0, 0, 0, 3,   4, 0, 0, 0, 3,               // collectibles
        0, 0, 0, 4,   4, 0, 0, 0, 4,               // usage counter 0
        0, 0, 0, 33,  4, 0, 0, 0, 7,               // settings row 2
        0, 0, 0, 64,  3, 0, 0, 0, 1,               // float statistic 0
        0, 0, 0, 184, 4, 0, 0, 0, 5,               // statistic 120
    };
    EXPECT_EQ(g.blobs[0], expected);

    g.stats[120] = 6.0f;
    g.wall += 30;
    g.ms = 1200002;
    UsageTelemetry::Tick(0);
    ASSERT_EQ(g.blobs.size(), 2u);
    EXPECT_EQ(g.blobs[1], (std::vector<uint8_t>{0, 0, 0, 184, 4, 0, 0, 0, 6}));
}

TEST_F(UsageTelemetryTest, OldAndDamagedFiles)
{
    std::vector<int32_t> counters(30);
    for (int i = 0; i < 30; ++i)
        counters[static_cast<size_t>(i)] = i + 1;
    m_folders.WriteUser("vrxqztelem.set", testkit::BuildOldTelemetryFile(counters));
    EXPECT_EQ(UsageTelemetry::Load(), OS_FILE_OK);
    EXPECT_EQ(S().usageCounters[0], 1);
    EXPECT_EQ(S().usageCounters[26], 27);   // no more than the table holds
    EXPECT_EQ(S().firstUseTime, 0);

    testkit::TelemetryFileFields f;
    f.firstUseTime = 5 * kDay;
    f.daySlot = 5;
    f.playRingA[5] = 77;
    std::vector<uint8_t> truncated = testkit::BuildTelemetryFile(f);
    truncated.resize(truncated.size() - 4);
    f.daySlot = 31;
    const std::vector<uint8_t> badSlot = testkit::BuildTelemetryFile(f);
    f.daySlot = 5;
    f.counters.assign(1000000, 0);   // a count far beyond the file limit
    const std::vector<uint8_t> hugeCount = testkit::BuildTelemetryFile(f);
    for (const auto& bytes : {truncated, badSlot, hugeCount, std::vector<uint8_t>{'x', 'y'}}) {
        UsageTelemetry::Reset();
        m_folders.WriteUser("vrxqztelem.set", bytes);
        UsageTelemetry::Load();
        EXPECT_EQ(S().firstUseTime, 0);
        EXPECT_EQ(S().playRingA[5], 0);
    }
}

// The shell's defaults read the settings entries from the mobile settings' rows.
TEST_F(UsageTelemetryTest, TheDefaultSettingsSourceIsTheMobileSettingsRows)
{
    const UsageTelemetryHooks defaults = UsageTelemetryHooks::Defaults();
    ASSERT_NE(defaults.mobileSetting, nullptr);
    const int32_t kept = CMobileSettings::rows[2].value;
    CMobileSettings::rows[2].value = 7;
    UsageTelemetryHooks h = FakeHooks();
    h.mobileSetting = defaults.mobileSetting;
    UsageTelemetry::SetHooks(h);
    UsageTelemetry::Init(0);
    g.wall = static_cast<double>(100 * kDay);
    UsageTelemetry::Tick(0);
    g.ms = 600001;   // statistics due
    UsageTelemetry::Tick(0);
    CMobileSettings::rows[2].value = kept;
    ASSERT_EQ(g.blobs.size(), 1u);
    const std::vector<uint8_t> row2 = {0, 0, 0, 33, 4, 0, 0, 0, 7};
    EXPECT_NE(std::search(g.blobs[0].begin(), g.blobs[0].end(), row2.begin(), row2.end()), g.blobs[0].end());
}

} // namespace
