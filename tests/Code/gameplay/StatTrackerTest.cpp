/*
 * Checks the player statistics tracker through its static interface: typed reads and writes, rules
 * that spill from one stat into another, derived modifiers, data file loading, and timers that
 * turn activity into stat gains. The fixture builds a single player before each test and resets
 * the tracker afterwards, because the tracker, player record and frame clock are all static state
 * that outlives a test. Tests usually write stats or rates, make one or more tracker calls and
 * read the result back by numeric id. Rates serve both as gains and as intervals or limits, so a
 * test sets the ones it depends on before making the calls. Within a test, values carry over from
 * step to step, so the order of statements matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsLog.h"
#include "testkit/StatFileWriter.h"
#include "testkit/PlayerPools.h"
#include "testkit/TempFolders.h"
#include "testkit/TextTableWriter.h"

namespace {

// Owns the ped and the captured log for one test. TearDown undoes SetUp roughly in reverse, with
// the pools started first and stopped last so that they surround the ped's whole life.
class StatTrackerTest : public ::testing::Test {
protected:
    testkit::TempFolders folders;
    CPedEntity* ped = nullptr;
    // Filled by the sink that CaptureLog installs. It is reached through a raw pointer, so the
    // sink must be removed before the fixture is destroyed.
    std::vector<std::string> log;

    void SetUp() override
    {
        testkit::StartPlayerPools();
        folders.Install();
        // Allocated only after the pools have started; the fixture keeps ownership, and the player
        // record just borrows the pointer.
        ped = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
        // The timer tests count on this step: six frames make 120 ms, and a workout frame with
        // weight 5 makes 20 x 5 / 10 = 10. Changing it shifts their expected numbers.
        CFrameClock::timeStep = 1.0f;   // 20 ms frames
        CStatTracker::Init();
    }
    void TearDown() override
    {
        // The sink holds the address of this fixture's log, so a message logged after the fixture
        // is gone would write through a dangling pointer.
        OsLogSetSink(nullptr, nullptr);
        UntrackRef(CStatTracker::appealVehicle);
        // Cleared before the delete so that the record never points at a freed ped. The Init call
        // further down therefore runs with no player ped set.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete ped;
        // The threshold test turns messages off, and the flag is static, so it is put back here
        // for whichever test runs next.
        CStatTracker::messagesOn = 1;
        CStatTracker::Init();
        testkit::StopPlayerPools();
    }
    void CaptureLog()
    {
        // The lambda captures nothing, which lets it convert to a plain function pointer; the
        // vector travels through the user argument instead. Each text is copied into a string, so
        // the log does not depend on the caller's buffer.
        OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                     &log);
    }
    // The player 'below' points under a maximum health of 100.
    void HealthBelowMaximum(float below)
    {
        // Sets both ends of the gap, so the result does not depend on an earlier step: 10 below
        // gives health 90 against a maximum of 100.
        CPlayerRecord::ms_players[0].maxHealth = 100;
        ped->health = 100.0f - below;
    }
};

TEST_F(StatTrackerTest, InitialisationSetsMaximumHealthAndStamina)
{
    // Nothing is written here first; the values are what Init left during SetUp. Modifier 9 is
    // 0.22 of stat 24, so 569 x 0.22 = 125.18.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(24), 569.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(22), 100.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 0.0f);
    EXPECT_NEAR(CStatTracker::GetAbilityModifier(9), 125.18f, 1e-3f);
}

TEST_F(StatTrackerTest, ValuesCapTruncateAndIgnoreIdsThatDoNotExist)
{
    // One operation on one stat. The function pointer lets add, change, subtract and write share a
    // table; the lambda row ignores its amount and writes a fixed -3.9 instead.
    struct Case {
        const char* what;
        int32_t id;
        float start;
        void (*change)(int32_t, float);
        float amount;
        float expected;
    } cases[] = {
        {"a capped float stops at 1000", 21, 998.0f, CStatTracker::AddValue, 5.0f, 1000.0f},
        {"an uncapped float has no ceiling", 3, 998.0f, CStatTracker::AddValue, 5.0f, 1003.0f},
        {"an uncapped integer has no ceiling", 130, 5000.0f, CStatTracker::AddValue, 5000.0f, 10000.0f},
        {"a capped integer stops at 1000", 160, 999.0f, CStatTracker::AddValue, 7.0f, 1000.0f},
        {"an integer gains the truncated amount", 130, 2.0f, CStatTracker::AddValue, 2.9f, 4.0f},
        {"amounts of 0 or less are not added", 130, 2.0f, CStatTracker::AddValue, -3.0f, 2.0f},
        {"a negative change floors an integer at 0", 130, 2.0f, CStatTracker::ChangeValue, -3.0f, 0.0f},
        {"a negative change truncates the amount", 130, 5.0f, CStatTracker::ChangeValue, -2.9f, 3.0f},
        {"a negative change floors a float at 0", 3, 1.5f, CStatTracker::ChangeValue, -2.0f, 0.0f},
        {"subtracting a negative amount does nothing", 3, 1.5f, CStatTracker::SubtractValue, -2.0f, 1.5f},
        {"subtraction floors at 0", 3, 1.5f, CStatTracker::SubtractValue, 2.0f, 0.0f},
        {"an integer write truncates toward zero", 130, 0.0f,
         [](int32_t id, float) { CStatTracker::WriteValue(id, -3.9f); }, 0.0f, -3.0f},
        // Amounts beyond the integer range, as a script may give: the integer holds at its ends, NaN writes 0.
        {"an infinite amount holds an integer at the largest value", 130, 5.0f, CStatTracker::AddValue, INFINITY,
         2147483647.0f},
        {"a sum past the range holds at the largest value", 130, 2.0e9f, CStatTracker::AddValue, 2.0e9f,
         2147483647.0f},
        {"subtracting an infinite amount floors an integer at 0", 130, 5.0f, CStatTracker::SubtractValue, INFINITY,
         0.0f},
        {"an infinite write holds at the largest value", 130, 0.0f, CStatTracker::WriteValue, INFINITY,
         2147483647.0f},
        {"a write below the range holds at the lowest value", 130, 0.0f, CStatTracker::WriteValue, -1.0e30f,
         -2147483648.0f},
        {"a NaN write gives 0", 130, 7.0f, CStatTracker::WriteValue, NAN, 0.0f},
    };
    for (const Case& c : cases) {
        // Writes the start value directly, so rows that reuse an id such as 130 do not inherit the
        // previous row's result.
        CStatTracker::WriteValue(c.id, c.start);
        c.change(c.id, c.amount);
        EXPECT_FLOAT_EQ(CStatTracker::ReadValue(c.id), c.expected) << c.what;
    }
    // Ids 82-119 and beyond 342 do not exist: they read 0 and take no writes, whatever the operation.
    for (int32_t id : {-1, 82, 100, 119, 343, 1000}) {
        CStatTracker::WriteValue(id, 7.0f);
        CStatTracker::AddValue(id, 7.0f);
        CStatTracker::SetIfGreater(id, 7.0f);
        CStatTracker::SetIfLess(id, 7);
        EXPECT_EQ(CStatTracker::ReadValue(id), 0.0f) << id;
    }
    // The valid neighbours of the rejected ids must still be 0; a write that slipped past the id
    // check by one place would show up here.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(81), 0.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(342), 0.0f);
}

TEST_F(StatTrackerTest, RecordsKeepTheBetterValue)
{
    // A stored 0 counts as no record yet. Without that exception a lowest-value record could never
    // be set, since 90 is not less than 0.
    CStatTracker::SetIfLess(140, 90);   // an empty record takes the value
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(140), 90.0f);
    CStatTracker::SetIfLess(140, 120);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(140), 90.0f);
    // The alternative entry point follows the same rule for a lower value: 60 beats the stored 90.
    CStatTracker::SetIfLessAlt(140, 60);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(140), 60.0f);
    // The highest-value counterpart: 12 replaces the initial 0, and the later 8 is ignored.
    CStatTracker::SetIfGreater(51, 12.0f);
    CStatTracker::SetIfGreater(51, 8.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(51), 12.0f);
}

TEST_F(StatTrackerTest, SideRulesCompareTheWholeId)
{
    // A negative calorie balance burns 23 fat with every stamina gain and stat-225 gain.
    CStatTracker::WriteValue(165, -5.0f);
    // Fat starts at 100 so that two burns of 23 stay clear of the floor at 0: 100, then 77, then
    // 54. Every later check in this test builds on that 54.
    CStatTracker::WriteValue(21, 100.0f);
    CStatTracker::AddValue(22, 1.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 77.0f);
    CStatTracker::AddValue(225, 1.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 54.0f);
    // Stat 278 shares stat 22's low byte but not its rule.
    CStatTracker::AddValue(278, 1.0f);
    // 278 is 256 + 22, so an id cut down to one byte would be taken for stamina and burn another
    // 23, leaving 31.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 54.0f);
    // A balance above 1000 turns the excess into fat.
    CStatTracker::WriteValue(165, 990.0f);
    // The cap is applied before the excess is measured: 990 + 30 is stored as 1000, which leaves
    // nothing above 1000 to turn into fat.
    CStatTracker::AddValue(165, 30.0f);   // capped at 1000: no excess
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 54.0f);
    // A change that leaves the balance negative burns fat too.
    CStatTracker::WriteValue(165, 0.0f);
    CStatTracker::ChangeValue(165, -3.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(165), 0.0f);   // integers floor at 0 first
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 54.0f);
}

TEST_F(StatTrackerTest, HealthAndCaloriesHealUpToTheMaximum)
{
    CPlayerRecord& record = CPlayerRecord::ms_players[0];
    HealthBelowMaximum(10.0f);
    record.hoursWithoutFood = 30;
    CStatTracker::AddValue(335, 25.0f);
    EXPECT_FLOAT_EQ(ped->health, 100.0f);
    // Taking off half of 25 would leave about 18 hours, so the 0 shows that this case clears the
    // counter outright.
    EXPECT_EQ(record.hoursWithoutFood, 0);
    // The added amount is consumed by healing rather than stored, so the stat reads 0 afterwards.
    // Stat 245 behaves the same way below.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(335), 0.0f);

    // A smaller amount lowers the counter by half of it.
    HealthBelowMaximum(10.0f);
    record.hoursWithoutFood = 30;
    // Health goes from 90 to 94, still short of the maximum, and the counter drops by 4 / 2, from
    // 30 to 28.
    CStatTracker::AddValue(335, 4.0f);
    EXPECT_FLOAT_EQ(ped->health, 94.0f);
    EXPECT_EQ(record.hoursWithoutFood, 28);

    // Eating 30 when 10 below: 10 heal, the other 20 make 10 fat.
    HealthBelowMaximum(10.0f);
    // Fat is zeroed first so that the reading below is exactly what the surplus food produced.
    CStatTracker::WriteValue(21, 0.0f);
    CStatTracker::AddValue(245, 30.0f);
    EXPECT_FLOAT_EQ(ped->health, 100.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 10.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(245), 0.0f);

    // Health regained beyond rate 58 raises the maximum-health stat by rate 11.
    CStatTracker::rates[58] = 15.0f;
    // 20 regained is more than the 15 in rate 58, so the stat goes up once by 4, from the initial
    // 569 to 573.
    CStatTracker::rates[11] = 4.0f;
    HealthBelowMaximum(20.0f);
    CStatTracker::AddHealthRecovered(20.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(24), 573.0f);
}

TEST_F(StatTrackerTest, RecruitLevelSkipsOne)
{
    // Pairs of standing and expected level, placed on both sides of the band edges: 9.9 is still
    // level 0 while 10 is already level 2. No standing gives level 1.
    const std::pair<float, int32_t> bands[] = {{0, 0},     {9.9f, 0},  {10, 2},  {59, 2},  {60, 3},  {159, 3},
                                               {160, 4},   {330, 5},   {540, 6}, {799, 6}, {800, 7}, {1000, 7}};
    for (auto [standing, level] : bands) {
        CStatTracker::WriteValue(64, standing);
        EXPECT_EQ(CStatTracker::GetRecruitLevel(), level) << standing;
    }
}

TEST_F(StatTrackerTest, AbilityModifiersFollowFatStaminaAndMuscle)
{
    // These inputs stay fixed for the whole table. Stat 24 is not written, so kind 9 uses its
    // initial 569.
    CStatTracker::WriteValue(21, 600.0f);   // F
    CStatTracker::WriteValue(22, 400.0f);   // S
    CStatTracker::WriteValue(23, 525.0f);   // M
    CStatTracker::WriteValue(225, 600.0f);
    CStatTracker::WriteValue(229, 1500.0f);
    CStatTracker::WriteValue(230, 200.0f);
    CStatTracker::WriteValue(160, 100.0f);
    // Expected results are left as sums so that each contribution stays visible. They come to 0.9
    // for kind 1, 0.85 for kinds 2 and 3, 1.75 for kind 4, 1.15 for kind 5, 0.95 for kind 6 and
    // 0.625 for kind 15.
    const std::pair<int32_t, float> table[] = {
        {0, 1.0f},
        {1, 1.0f - 0.4f * 0.5f + 0.1f},
        {2, 1.0f - 0.1f - 0.05f},
        {3, 1.0f - 0.1f - 0.05f},
        {4, 1.0f + 0.25f + 0.5f},
        {5, 0.2f + 0.2f + 1.0f - 0.5f + 0.25f},
        {6, 0.2f + 1.0f - 0.25f},
        {7, 1350.0f},
        {8, 2500.0f},
        {9, 569.0f * 0.22f},
        {10, 220.0f},
        {11, 1.5f},
        {12, 1.3f},
        {13, 1.25f},
        {14, 1.0f},
        {15, 1.0f - 0.25f - 0.125f},
        {16, 1.0f},
    };
    for (auto [kind, value] : table)
        EXPECT_NEAR(CStatTracker::GetAbilityModifier(kind), value, 1e-4f) << kind;
    // The floors and ceilings.
    CStatTracker::WriteValue(21, 1000.0f);
    // Fat at 1000 with no muscle drives kind 0 to its ceiling of 2 and kind 1 to its floor of 0.7.
    CStatTracker::WriteValue(23, 0.0f);
    EXPECT_FLOAT_EQ(CStatTracker::GetAbilityModifier(0), 2.0f);
    EXPECT_FLOAT_EQ(CStatTracker::GetAbilityModifier(1), 0.7f);
    // Fat is still 1000 here; only muscle changes, which takes kind 15 down to 0.5 and kind 4 up
    // to 2.
    CStatTracker::WriteValue(23, 1000.0f);
    EXPECT_FLOAT_EQ(CStatTracker::GetAbilityModifier(15), 0.5f);
    EXPECT_FLOAT_EQ(CStatTracker::GetAbilityModifier(4), 2.0f);
    CStatTracker::WriteValue(21, 400.0f);
    // Kind 0 reads 1 at fat 600 in the table, 2 at fat 1000 and 0 at fat 400, so its whole range
    // from floor to ceiling is covered.
    EXPECT_FLOAT_EQ(CStatTracker::GetAbilityModifier(0), 0.0f);
}

TEST_F(StatTrackerTest, CompletionAndFavouriteStation)
{
    // Before either stat is written the result is 0, not the NaN that a plain 0 / 0 would give.
    EXPECT_FLOAT_EQ(CStatTracker::GetCompletionPercent(), 0.0f);
    CStatTracker::WriteValue(0, 30.0f);
    CStatTracker::WriteValue(1, 120.0f);
    // Stat 0 is the amount done and stat 1 the total: 30 / 120 is 25 percent. With 200 done the
    // ratio passes 1 and the result is held at 100.
    EXPECT_FLOAT_EQ(CStatTracker::GetCompletionPercent(), 25.0f);
    CStatTracker::WriteValue(0, 200.0f);
    EXPECT_FLOAT_EQ(CStatTracker::GetCompletionPercent(), 100.0f);

    int32_t* counters = CStatTracker::radioListenTimes;
    std::fill(counters, counters + CStatTracker::kRadioCounters, 0);
    // Station 1 is returned although its counter is below the zeros after it, so a counter of 0 is
    // not enough to displace it.
    counters[1] = -5;
    EXPECT_EQ(CStatTracker::FavouriteRadioStation(), 1);   // all 0: the first
    counters[0] = counters[13] = 900;                      // never chosen
    counters[4] = counters[7] = 30;                        // ties keep the lower
    EXPECT_EQ(CStatTracker::FavouriteRadioStation(), 4);
}

// ---- Data files

TEST_F(StatTrackerTest, RateFileSkipsCommentsAndDropsBadLines)
{
    folders.WriteData("DATA/AR_STATS.DAT",
                      testkit::TextLines({"# rates", "", testkit::StatRateLine(0, "CYCLE_STAMINA", 2.5f),
                                          testkit::StatRateLine(58, "HEALTH_BACK", 40.0f),
                                          testkit::StatRateLine(59, "PAST_THE_END", 1.0f),
                                          testkit::StatRateLine(-1, "BEFORE", 1.0f), "12 NO_VALUE",
                                          testkit::StatRateLine(11, "MAX_HEALTH", 3.0f)}));
    // The sink has to be in place before the load, since the dropped lines are reported while the
    // file is being read.
    CaptureLog();
    CStatTracker::LoadRates();
    EXPECT_FLOAT_EQ(CStatTracker::rates[0], 2.5f);
    EXPECT_FLOAT_EQ(CStatTracker::rates[58], 40.0f);
    // This entry comes after the three bad lines in the file, so its value shows that a bad line
    // is skipped without ending the load.
    EXPECT_FLOAT_EQ(CStatTracker::rates[11], 3.0f);
    // The line for index 12 has a name but no number, so it leaves the rate at 0.
    EXPECT_FLOAT_EQ(CStatTracker::rates[12], 0.0f);
    int32_t dropped = 0;
    for (const std::string& line : log)
        dropped += line.find("AR_STATS.DAT") != std::string::npos ? 1 : 0;
    // One log line for each of index 59, index -1 and the entry without a value. The comment and
    // the blank line are skipped silently.
    EXPECT_EQ(dropped, 3);
}

TEST_F(StatTrackerTest, MessageFileChecksEachLine)
{
    std::vector<std::string> lines = {
        "# stat name direction threshold key",
        "",
        testkit::StatMessageLine(21, "FAT", "morethan", 500.0f, "FATUP"),
        testkit::StatMessageLine(21, "FAT", "lessthan", 500.0f, "FATDOWN"),
        testkit::StatMessageLine(21, "FAT", "sideways", 500.0f, "FATX"),
        testkit::StatMessageLine(21, "FAT", "morethan", 600.0f, "TOOLONGKEY"),
        testkit::StatMessageLine(100, "NONE", "morethan", 1.0f, "NOSTAT"),
    };
    // Two good lines above plus 130 here make 132 valid entries, four more than the table of 128
    // takes.
    for (int32_t i = 0; i < 130; ++i)
        lines.push_back(testkit::StatMessageLine(130, "KILLS", "morethan", static_cast<float>(i + 10), "KILLS"));
    folders.WriteData("DATA/STATDISP.DAT", testkit::TextLines(lines));
    CaptureLog();
    CStatTracker::LoadMessages();
    // An assertion that ends the test on failure, so the entries below are not examined when the
    // count is wrong.
    ASSERT_EQ(CStatTracker::messageCount, 128);
    const CStatTracker::ThresholdMessage& up = CStatTracker::messages[0];
    const CStatTracker::ThresholdMessage& down = CStatTracker::messages[1];
    EXPECT_EQ(up.statId, 21);
    EXPECT_EQ(up.direction, 1);
    // A new entry for rising values starts armed, with triggered at 0, while one for falling
    // values starts as already fired. A stat that begins at 0 therefore does not announce a drop
    // before it has ever risen.
    EXPECT_EQ(up.triggered, 0);
    EXPECT_STREQ(up.key, "FATUP");
    EXPECT_EQ(down.direction, 0);
    EXPECT_EQ(down.triggered, 1);
    EXPECT_STREQ(down.key, "FATDOWN");
    EXPECT_EQ(CStatTracker::messages[2].statId, 130);   // the bad lines left no entry
    // Direction, key and id lines, and the four kill lines past the 128th (126 fit after the first two).
    int32_t dropped = 0;
    for (const std::string& line : log)
        dropped += line.find("STATDISP.DAT") != std::string::npos ? 1 : 0;
    // Only a lower bound: one report for each of the three malformed lines, without fixing how
    // often the overflow is logged.
    EXPECT_GE(dropped, 3);
}

TEST_F(StatTrackerTest, ThresholdPairShowsEachWayOnceWhileMessagesAreOn)
{
    folders.WriteData("DATA/STATDISP.DAT",
                      testkit::TextLines({testkit::StatMessageLine(21, "FAT", "morethan", 500.0f, "FATUP"),
                                          testkit::StatMessageLine(21, "FAT", "lessthan", 500.0f, "FATDOWN")}));
    CStatTracker::LoadMessages();
    // References into the tracker's own table, so the checks below see each change of state
    // without fetching the entries again.
    const CStatTracker::ThresholdMessage& up = CStatTracker::messages[0];
    const CStatTracker::ThresholdMessage& down = CStatTracker::messages[1];
    CStatTracker::messagesOn = 0;
    CStatTracker::WriteValue(21, 600.0f);   // gains apply, no message is armed or shown
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 600.0f);
    EXPECT_EQ(up.triggered, 0);
    CStatTracker::messagesOn = 1;
    // Drops below the threshold with messages back on, so that the next gain really crosses 500.
    // The falling entry still counts as fired, so nothing happens yet.
    CStatTracker::WriteValue(21, 499.0f);
    EXPECT_EQ(up.triggered, 0);
    CStatTracker::AddValue(21, 1.0f);   // reaches 500: up fires and arms down
    EXPECT_EQ(up.triggered, 1);
    EXPECT_EQ(down.triggered, 0);
    CStatTracker::AddValue(21, 100.0f);   // stays fired
    EXPECT_EQ(up.triggered, 1);
    EXPECT_EQ(down.triggered, 0);
    // 500 satisfies both directions. Which message fires depends on which one is armed: the same
    // value fired the rising entry above and fires the falling one here.
    CStatTracker::WriteValue(21, 500.0f);   // back to 500: down fires and re-arms up
    EXPECT_EQ(down.triggered, 1);
    EXPECT_EQ(up.triggered, 0);
    // Falling further changes nothing; the falling entry stays fired until the rising one fires
    // and arms it again.
    CStatTracker::WriteValue(21, 400.0f);
    EXPECT_EQ(down.triggered, 1);
    EXPECT_EQ(up.triggered, 0);
}

// ---- Trackers

TEST_F(StatTrackerTest, FootActivityRaisesStaminaAtItsInterval)
{
    // Interval rates are in seconds while the timers count milliseconds. The timer has to exceed
    // the interval, so five frames of 20 ms only reach 100 and the sixth, at 120, pays out.
    CStatTracker::rates[35] = 0.1f;   // 100 ms
    CStatTracker::rates[2] = 5.0f;
    CStatTracker::WriteValue(22, 0.0f);
    for (int32_t frame = 0; frame < 5; ++frame)
        CStatTracker::TrackFootActivity();   // 100 ms: not past the interval yet
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(22), 0.0f);
    CStatTracker::TrackFootActivity();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(22), 5.0f);
    // The timer restarts from 0 after a gain; the 20 ms past the interval are not carried over.
    EXPECT_EQ(CStatTracker::trackers.foot, 0);
    // Fast movement has its own interval and gain. 10 ms is shorter than one frame, so a single
    // call adds 2 to the 5 already there.
    CStatTracker::rates[36] = 0.01f;
    CStatTracker::rates[3] = 2.0f;
    CStatTracker::TrackFastFootActivity();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(22), 7.0f);
}

TEST_F(StatTrackerTest, WorkoutBurnsFatThenMuscleWithAWholeWeight)
{
    CStatTracker::rates[42] = 0.01f;   // the workout timer must pass 10
    CStatTracker::rates[23] = 30.0f;
    CStatTracker::rates[9] = 4.0f;
    CStatTracker::rates[24] = 2.0f;
    CStatTracker::WriteValue(21, 50.0f);
    CStatTracker::WriteValue(23, 100.0f);
    // The weight is cut to a whole number first, so 0.9 counts as 0 and adds no time.
    CStatTracker::StepWorkout(0.9f);   // a weight below 1 stops the timer
    EXPECT_EQ(CStatTracker::trackers.workout, 0);
    CStatTracker::StepWorkout(5.0f);   // 20 ms x 5 / 10 = 10: not past 10
    EXPECT_EQ(CStatTracker::trackers.workout, 10);
    // The timer reaches 20 and passes 10, so one step takes 30 fat, 50 to 20, and adds 4 muscle,
    // 100 to 104.
    CStatTracker::StepWorkout(5.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 20.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(23), 104.0f);
    EXPECT_EQ(CStatTracker::trackers.workoutShowsFat, 1);   // the first banner was fat's; muscle's is next
    // 20 x 11 / 10 = 22 passes the interval in a single call. Fat stops at 0 instead of going to
    // -10, and muscle still gains 4, reaching 108.
    CStatTracker::StepWorkout(11.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(21), 0.0f);
    EXPECT_EQ(CStatTracker::trackers.workoutShowsFat, 0);
    CStatTracker::StepWorkout(11.0f);   // no fat left: muscle falls
    // 108 less the 2 from rate 24; muscle only falls once the fat is used up.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(23), 106.0f);
}

TEST_F(StatTrackerTest, VehicleTrackersScaleTheirTimersBySpeed)
{
    CVehicleEntity* v = new CVehicleEntity;
    // 1000 seconds keeps every interval out of reach, so the timers hold exactly what one frame
    // added instead of being reset by a gain.
    for (int32_t interval : {37, 38, 40})
        CStatTracker::rates[interval] = 1000.0f;
    // The pointer to member picks the timer that belongs to the tracking function, so one loop can
    // check both kinds of vehicle.
    struct Case {
        const char* what;
        void (*track)(CVehicleEntity*);
        float CStatTracker::Trackers::*timer;
        float speed;
        float perFrame;
    } cases[] = {
        {"flying fast", CStatTracker::TrackThirdVehicleClass, &CStatTracker::Trackers::thirdClass, 1.4f, 30.0f},
        {"flying", CStatTracker::TrackThirdVehicleClass, &CStatTracker::Trackers::thirdClass, 0.6f, 10.0f},
        {"flying slowly", CStatTracker::TrackThirdVehicleClass, &CStatTracker::Trackers::thirdClass, 0.5f, 0.0f},
        {"two wheels fast", CStatTracker::TrackTwoWheeler, &CStatTracker::Trackers::twoWheeler, 0.7f, 30.0f},
        {"two wheels", CStatTracker::TrackTwoWheeler, &CStatTracker::Trackers::twoWheeler, 0.3f, 10.0f},
        {"two wheels slowly", CStatTracker::TrackTwoWheeler, &CStatTracker::Trackers::twoWheeler, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        // Timers accumulate, so they are cleared for each row to leave just one frame's step: 30
        // is 1.5 times the 20 ms frame and 10 is half of it.
        CStatTracker::trackers = CStatTracker::Trackers{};
        v->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        c.track(v);
        EXPECT_FLOAT_EQ(CStatTracker::trackers.*c.timer, c.perFrame) << c.what;
    }
    // The flying tracker stands still while the craft lies capsized in the water, even upside down; the flag
    // clear, the same craft advances.
    struct FlagCase {
        const char* what;
        bool capsized;
        bool upsideDown;
        float speed;
        float perFrame;
    } flagCases[] = {
        {"capsized, upside down and still", true, true, 0.0f, 0.0f},
        {"capsized, fast", true, false, 1.4f, 0.0f},
        {"afloat, upside down and still", false, true, 0.0f, 30.0f},
    };
    // The rows below write the up vector through the matrix pointer, so the matrix has to exist
    // first.
    v->EnsureMatrix();
    for (const FlagCase& c : flagCases) {
        CStatTracker::trackers = CStatTracker::Trackers{};
        v->SetVehicleFlag(CVehicleEntity::kFlagUnderWater, c.capsized);
        // A negative up.z marks the craft as upside down. Afloat, that alone gives the full 30 at
        // zero speed, but the water flag overrides it.
        v->m_matrix->up.z = c.upsideDown ? -1.0f : 1.0f;
        v->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        CStatTracker::TrackThirdVehicleClass(v);
        EXPECT_FLOAT_EQ(CStatTracker::trackers.thirdClass, c.perFrame) << c.what;
    }
    // Sets the vehicle upright again, so that the driving rows differ only in class, water flag
    // and speed.
    v->m_matrix->up.z = 1.0f;
    // Driving: a car out of the water always learns at the fast rate; a sinking car or another class by speed.
    struct DrivingCase {
        const char* what;
        int32_t physicsClass;
        bool sinking;
        float speed;
        float perFrame;
    } drivingCases[] = {
        {"a car, fast", 0, false, 0.9f, 30.0f},
        {"a car, slowly", 0, false, 0.2f, 30.0f},
        {"a sinking car, fast", 0, true, 0.9f, 30.0f},
        {"a sinking car", 0, true, 0.5f, 10.0f},
        {"a sinking car, slowly", 0, true, 0.2f, 0.0f},
        {"another class", 1, false, 0.5f, 10.0f},
        {"another class, slowly", 1, false, 0.2f, 0.0f},
    };
    for (const DrivingCase& c : drivingCases) {
        CStatTracker::trackers = CStatTracker::Trackers{};
        // Class 0 is the car. It gets 30 even at speed 0.2, unless the water flag is set, in which
        // case speeds 0.9, 0.5 and 0.2 give 30, 10 and 0.
        v->physicsClass = c.physicsClass;
        v->SetVehicleFlag(CVehicleEntity::kFlagUnderWater, c.sinking);
        v->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        CStatTracker::TrackDriving(v);
        EXPECT_FLOAT_EQ(CStatTracker::trackers.driving, c.perFrame) << c.what;
    }
    v->physicsClass = 0;
    v->SetVehicleFlag(CVehicleEntity::kFlagUnderWater, false);
    // Past the interval the skill gains the rate, truncated for the integer stat.
    CStatTracker::rates[37] = 0.02f;
    // The interval is now 20 ms and a dry car adds 30 per frame, so one call passes it. The gain
    // of 6.7 goes into an integer stat and counts as 6.
    CStatTracker::rates[4] = 6.7f;
    CStatTracker::trackers = CStatTracker::Trackers{};
    v->moveSpeed = CVec3(0.0f, 0.9f, 0.0f);
    CStatTracker::TrackDriving(v);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(160), 6.0f);
    delete v;
}

TEST_F(StatTrackerTest, WeaponSkillCountsRunsAndStopsAtTheTop)
{
    const int32_t stat = 69;   // weapon type 22
    // Both rate indices follow from the stat id: 69 - 57 = 12 holds the gain per call and 69 - 23
    // = 46 the length of the run.
    CStatTracker::rates[stat - 57] = 2.0f;
    CStatTracker::rates[stat - 23] = 1.0f;
    CStatTracker::AddWeaponSkill(22);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(stat), 2.0f);
    EXPECT_EQ(CStatTracker::trackers.lastSkillStat, stat);
    // The first call for a skill only records which one it is; the run counts repeats, so it is
    // still 0.
    EXPECT_EQ(CStatTracker::trackers.skillRun, 0);
    CStatTracker::AddWeaponSkill(22);
    CStatTracker::AddWeaponSkill(22);
    // The run is 2 here, already above the 1 in rate 46, yet it is not reset until the next call.
    EXPECT_EQ(CStatTracker::trackers.skillRun, 2);
    CStatTracker::AddWeaponSkill(22);   // the run passed rate 46: shown and restarted
    EXPECT_EQ(CStatTracker::trackers.skillRun, 0);
    CStatTracker::AddWeaponSkill(23);   // another skill restarts the run
    EXPECT_EQ(CStatTracker::trackers.lastSkillStat, 70);
    CStatTracker::WriteValue(stat, 1000.0f);
    CStatTracker::AddWeaponSkill(22);
    // A skill already at 1000 is left alone before the run is touched, so the last skill is still
    // 70, not 69.
    EXPECT_EQ(CStatTracker::trackers.lastSkillStat, 70);
}

TEST_F(StatTrackerTest, DeathsRaiseMaximumHealthEveryFewDeaths)
{
    // The count must exceed 2, so the third death is the one that pays: 569 + 10 = 579.
    CStatTracker::rates[57] = 2.0f;
    CStatTracker::rates[25] = 10.0f;
    CStatTracker::CountDeath();
    CStatTracker::CountDeath();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(24), 569.0f);
    CStatTracker::CountDeath();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(24), 579.0f);
    CStatTracker::WriteValue(24, 400.0f);   // only above 400
    // Three more deaths would be enough for another gain, so the unchanged 400 comes from the
    // limit and not from the count.
    for (int32_t i = 0; i < 3; ++i)
        CStatTracker::CountDeath();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(24), 400.0f);
}

TEST_F(StatTrackerTest, StandingAndAppealFollowTheirInputs)
{
    CStatTracker::WriteValue(66, 100.0f);
    CStatTracker::WriteValue(68, 50.0f);
    CPlayerRecord::ms_players[0].money = 20000000;   // capped at the full share
    // Standing is computed from its inputs at this call, so they have to be written first. Stat 68
    // supplies the 20, at 0.4 of its 50; the same share turns 100 into 40 in the frame step test.
    CStatTracker::UpdateStanding(false);
    EXPECT_NEAR(CStatTracker::ReadValue(64), 3.0f + 20.0f + 50.0f, 1e-3f);
    CStatTracker::WriteValue(80, 300.0f);
    CStatTracker::UpdateAppeal();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(25), 150.0f);
}

} // namespace

// The per-frame player step refreshes the standing; the telemetry reads the statistics and counts the table's 255s.
TEST_F(StatTrackerTest, TheFrameStepRefreshesTheStandingAndTheTelemetryReadsTheStatistics)
{
    CStatTracker::WriteValue(68, 100.0f);
    // Nothing here calls UpdateStanding directly; the 40 can only appear if the player step
    // refreshes it.
    CTwoPlayerGame::Update();
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(64), 40.0f);

    const UsageTelemetryHooks hooks = UsageTelemetryHooks::Defaults();
    EXPECT_FLOAT_EQ(hooks.statValue(68), 100.0f);
    CStatTracker::table[3] = 255;
    // 0x1ff is 511, whose low byte is 255, so it counts as found although the whole value is not
    // 255. With entry 3 that makes two, and 254 is not counted.
    CStatTracker::table[7] = 0x1ff;   // the low byte counts
    CStatTracker::table[9] = 254;
    EXPECT_EQ(hooks.collectiblesFound(), 2);
    // The table is static and would outlive the test, so the entries changed here are put back to
    // 0.
    CStatTracker::table[3] = CStatTracker::table[7] = CStatTracker::table[9] = 0;
}
