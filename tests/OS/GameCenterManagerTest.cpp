/*
 * Exercises the path an achievement takes from GameCenterManager through the service to a JSON
 * record in a temporary user folder. A submitted fraction is checked against the manager's cache
 * if signed in, reaches the observer as a percentage, and is read back from the record. The
 * fixture installs fresh folders and resets the service before each test, since the service, the
 * observer and g_reports are shared by the whole process. Sign-in builds the cache from the
 * record, so tests that prepare a record write it before they authenticate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/GameCenterManager.h"
#include "OS/OsHostPaths.h"
#include "testkit/TempFolders.h"

namespace {

std::vector<GKAchievement> g_reports;
void RecordReport(const GKAchievement& a)
{
    g_reports.push_back(a);
}

// Returns -1.0 for an identifier the record does not hold. The load check is an EXPECT, so a
// failed load marks the test as failed and still returns a number.
double RecordedPercent(const std::string& id)
{
    std::vector<GKAchievement> list;
    EXPECT_TRUE(GameCenterLoadRecord(list));
    for (const GKAchievement& a : list)
        if (a.identifier == id)
            return a.percentComplete;
    return -1.0;
}

class GameCenterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        GameCenterResetService();
        g_reports.clear();
        GameCenterSetReportObserver(RecordReport);
    }
    void TearDown() override
    {
        GameCenterSetReportObserver(nullptr);
        GameCenterResetService();
    }
    testkit::TempFolders m_folders;
};

TEST_F(GameCenterManagerTest, CachedProgressNeverDrops)
{
    GameCenterManager manager;
    manager.authenticateLocalUser();
    ASSERT_TRUE(GameCenterIsLocalPlayerAuthenticated());
    ASSERT_NE(manager.earnedAchievementCache, nullptr);

    // Only the first call reports: 0.5 becomes 50 percent, 0.4 is lower and the second 0.5 is
    // equal, so neither reaches the observer.
    manager.submitAchievement("ach.half", 0.5);
    manager.submitAchievement("ach.half", 0.4);
    manager.submitAchievement("ach.half", 0.5);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_DOUBLE_EQ(g_reports[0].percentComplete, 50.0);
    EXPECT_FALSE(g_reports[0].showsCompletionBanner);

    // 0.75 beats the cached 50 and 1.0 completes the other achievement, which makes three reports
    // in total. The banner flag is set on the completing report.
    manager.submitAchievement("ach.half", 0.75);
    manager.submitAchievement("ach.done", 1.0);
    manager.submitAchievement("ach.done", 1.0);
    manager.submitAchievement("ach.done", 2.0);   // complete already: nothing
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_DOUBLE_EQ(g_reports[1].percentComplete, 75.0);
    EXPECT_TRUE(g_reports[2].showsCompletionBanner);
    EXPECT_DOUBLE_EQ((*manager.earnedAchievementCache)["ach.half"].percentComplete, 75.0);
    EXPECT_DOUBLE_EQ(RecordedPercent("ach.half"), 75.0);
    EXPECT_DOUBLE_EQ(RecordedPercent("ach.done"), 100.0);
}

TEST_F(GameCenterManagerTest, EarnedAchievementsComeBackFromTheRecord)
{
    {
        GameCenterManager first;
        first.authenticateLocalUser();
        first.submitAchievement("ach.a", 0.3);
    }
    // The first manager has gone out of scope, and Current() must let go of it before another
    // manager can take its place.
    EXPECT_EQ(GameCenterManager::Current(), nullptr);
    // The reset does not touch the stored record, nor the observer: 30 percent is still read back
    // below, and the next submission is still counted.
    GameCenterResetService();

    GameCenterManager manager;
    EXPECT_EQ(GameCenterManager::Current(), &manager);
    // Before sign-in there is no cache: the report goes out uncached, and the record keeps the higher value.
    manager.submitAchievement("ach.a", 0.1);
    EXPECT_EQ(manager.earnedAchievementCache, nullptr);
    EXPECT_EQ(g_reports.size(), 2u);
    EXPECT_DOUBLE_EQ(RecordedPercent("ach.a"), 30.0);

    manager.authenticateLocalUser();
    ASSERT_NE(manager.earnedAchievementCache, nullptr);
    EXPECT_DOUBLE_EQ((*manager.earnedAchievementCache)["ach.a"].percentComplete, 30.0);
    // 20 percent is below the 30 that sign-in loaded into the cache, so the count stays at two.
    manager.submitAchievement("ach.a", 0.2);
    EXPECT_EQ(g_reports.size(), 2u);

    manager.resetAchievements();
    EXPECT_EQ(manager.earnedAchievementCache, nullptr);
    // RecordedPercent also expects a successful load, so a reset must leave a record that can
    // still be read, without this achievement.
    EXPECT_DOUBLE_EQ(RecordedPercent("ach.a"), -1.0);
}

TEST_F(GameCenterManagerTest, BadRecordsAreRefusedCleanly)
{
    struct Case {
        const char* text;
        bool loads;
        size_t entries;
    };
    // A broken outline refuses the whole record, while a bad entry costs only itself. In the last
    // row a numeric identifier, a negative percentage and a bare number are dropped, and one of
    // five entries remains.
    const Case cases[] = {
        {"", false, 0},
        {"{\"achievements\": [", false, 0},
        {"[1, 2]", false, 0},
        {"{\"achievements\": 5}", false, 0},
        {R"({"achievements": [{"identifier": "a", "percentComplete": 10}, {"identifier": 3},
            {"identifier": "", "percentComplete": 1}, {"identifier": "b", "percentComplete": -5}, 7]})", true, 1},
    };
    for (const Case& c : cases) {
        m_folders.WriteUser("GameCenter/achievements.json", c.text);
        std::vector<GKAchievement> list;
        EXPECT_EQ(GameCenterLoadRecord(list), c.loads) << c.text;
        EXPECT_EQ(list.size(), c.entries) << c.text;
    }

    m_folders.WriteUser("GameCenter/achievements.json", "not json");
    testing::internal::CaptureStdout();
    GameCenterManager manager;
    manager.authenticateLocalUser();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error loading achievements from GameCenter"),
              std::string::npos);
    EXPECT_EQ(manager.earnedAchievementCache, nullptr);
    // Reporting replaces the unreadable record.
    manager.submitAchievement("ach.a", 0.5);
    EXPECT_DOUBLE_EQ(RecordedPercent("ach.a"), 50.0);
}

// An achievement the record lists twice counts once, at its highest percentage: the cache, the progress that is
// reported and the record written back agree with it.
TEST_F(GameCenterManagerTest, AnAchievementListedTwiceKeepsItsHighest)
{
    // The higher value stands first, 100 and then 10, so a merge that let the last entry win would
    // show 10.
    m_folders.WriteUser("GameCenter/achievements.json",
                        R"({"achievements": [{"identifier": "a", "percentComplete": 100}, {"identifier": "b",
                            "percentComplete": 20}, {"identifier": "a", "percentComplete": 10}]})");
    std::vector<GKAchievement> list;
    ASSERT_TRUE(GameCenterLoadRecord(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].identifier, "a");
    EXPECT_DOUBLE_EQ(list[0].percentComplete, 100.0);

    GameCenterManager manager;
    manager.authenticateLocalUser();
    ASSERT_NE(manager.earnedAchievementCache, nullptr);
    EXPECT_DOUBLE_EQ((*manager.earnedAchievementCache)["a"].percentComplete, 100.0);
    manager.submitAchievement("a", 0.5);   // complete already: no report, no banner
    EXPECT_TRUE(g_reports.empty());
    manager.submitAchievement("b", 0.5);
    // The list still holds two entries from the first load, so a size of two also shows that
    // loading replaces the contents instead of appending.
    ASSERT_TRUE(GameCenterLoadRecord(list));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(RecordedPercent("a"), 100.0);
    EXPECT_DOUBLE_EQ(RecordedPercent("b"), 50.0);
}

TEST_F(GameCenterManagerTest, SignInFailsWithoutAPlaceForTheRecord)
{
    OsHostSetFolders(OsHostFolders{});
    GameCenterManager manager;
    manager.authenticateLocalUser();
    EXPECT_FALSE(GameCenterIsLocalPlayerAuthenticated());
    EXPECT_TRUE(GameCenterSignInFailed());
    // Capture starts after the first failed attempt, so the alert found below can only come from
    // the second.
    testing::internal::CaptureStdout();
    manager.authenticateLocalUser();   // the next attempt shows the alert first
    EXPECT_NE(testing::internal::GetCapturedStdout().find("GameCenter_Disabled"), std::string::npos);
}

} // namespace
