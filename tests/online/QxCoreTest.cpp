// The service core's control, its configuration record and the egg timer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxEggTimer.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

uint64_t g_now = 0;
uint64_t FakeNow() { return g_now; }

class QxCoreTest : public ::testing::Test {
protected:
    void SetUp() override { qxShutdown(); }
    void TearDown() override
    {
        qxShutdown();
        eggtimerSetClock(nullptr);
    }
};

TEST_F(QxCoreTest, InitStartsOnceAndKeepsTheFirstArguments)
{
    EXPECT_EQ(qxInit("vrxqz", "app", "ios", "prod"), 1);
    EXPECT_EQ(qxInit("other", "other", "droid", "stage"), 1);
    EXPECT_TRUE(qxIsInitialised());
    EXPECT_STREQ(cfgGetTitle(), "vrxqz");
    EXPECT_STREQ(cfgGetAppName(), "app");
    EXPECT_STREQ(cfgGetCurrentAppName(), "app");
    EXPECT_STREQ(cfgGetPlatformName(), "ios");
    EXPECT_STREQ(cfgGetEnvironment(), "prod");
    EXPECT_STREQ(cfgGetVersion(), "11");
    EXPECT_STREQ(cfgGetProtocol(), "https");
    EXPECT_STREQ(cfgGetAppPlatform(), "qx");
    EXPECT_FALSE(cfgIsPlatformChanged());
}

TEST_F(QxCoreTest, NothingRunsBeforeInitOrAfterShutdown)
{
    qxUpdate();
    qxBackgroundUpdate();
    qxShutdown();
    EXPECT_FALSE(qxIsInitialised());
    EXPECT_STREQ(cfgGetTitle(), "");
    // The setters have no record to change.
    cfgSetPlatform("xbl");
    EXPECT_FALSE(cfgHasPlatform());

    ASSERT_EQ(qxInit("vrxqz", "app", "ios", "prod"), 1);
    qxUpdate();
    qxBackgroundUpdate();
    qxShutdown();
    qxShutdown();
    EXPECT_FALSE(qxIsInitialised());
    EXPECT_STREQ(cfgGetAppName(), "");
}

TEST_F(QxCoreTest, InitAfterShutdownStartsAfresh)
{
    ASSERT_EQ(qxInit("vrxqz", "app", "ios", "prod"), 1);
    cfgSetPlatform("xbl");
    cfgSetCurrentAppName("game");
    qxSignOut();
    EXPECT_TRUE(qxIsInitialised());
    qxShutdown();
    ASSERT_EQ(qxInit("vrxqz", "second", "ios", "prod"), 1);
    EXPECT_STREQ(cfgGetAppPlatform(), "qx");
    EXPECT_FALSE(cfgIsPlatformChanged());
    EXPECT_STREQ(cfgGetCurrentAppName(), "second");
}

TEST_F(QxCoreTest, PlatformIdChangesOnlyWhenItDiffers)
{
    ASSERT_EQ(qxInit("vrxqz", "app", "ios", "prod"), 1);
    const struct {
        const char* id;
        const char* kept;
        bool changed;
    } rows[] = {
        {"qx", "qx", false},         // the current id
        {"xbl", "xbl", true},        // a new id
        {"xbl", "xbl", false},       // the same again after acknowledging
        {"np", "np", true},
        {"abcdefghi", "abcdefg", true}, // 9 characters keep 7
        {"abcdefgXY", "abcdefg", false}, // same first 7
        {"", "", true},
    };
    for (const auto& r : rows) {
        cfgClearPlatformChanged();
        cfgSetPlatform(r.id);
        EXPECT_EQ(cfgIsPlatformChanged(), r.changed) << r.id;
        EXPECT_EQ(std::string(cfgHasPlatform() ? cfgGetAppPlatform() : ""), r.kept) << r.id;
    }
    EXPECT_FALSE(cfgHasPlatform());
    onlinetest::LogCapture log;
    EXPECT_STREQ(cfgGetAppPlatform(), "");
    EXPECT_TRUE(log.Has("cfgContext->Platform[0]!='\\0'"));
}

TEST_F(QxCoreTest, CurrentAppNameKeepsFifteenCharacters)
{
    ASSERT_EQ(qxInit("vrxqz", "app", "ios", "prod"), 1);
    cfgSetCurrentAppName("app");
    EXPECT_STREQ(cfgGetCurrentAppName(), "app");
    cfgSetCurrentAppName("a-sixteen-chars!");
    EXPECT_STREQ(cfgGetCurrentAppName(), "a-sixteen-chars");
    cfgSetCurrentAppName(cfgGetAppName());
    EXPECT_STREQ(cfgGetCurrentAppName(), "app");
    EXPECT_STREQ(cfgGetAppName(), "app");
}

TEST_F(QxCoreTest, EggTimerCountsWholeWallClockSeconds)
{
    eggtimerSetClock(FakeNow);
    g_now = 1000;
    QxEggTimer never;
    eggtimerInit(&never);
    QxEggTimer now;
    eggtimerSet(&now, 0);
    QxEggTimer later;
    eggtimerSet(&later, 5);
    EXPECT_EQ(later.Last, 1000u);
    EXPECT_EQ(later.Alarm, 1005u);
    const struct {
        uint64_t time;
        bool never, now, later;
    } rows[] = {{1000, false, true, false}, {1004, false, true, false}, {1005, false, true, true},
                {999999, false, true, true}};
    for (const auto& r : rows) {
        g_now = r.time;
        EXPECT_EQ(eggtimerIsAlarm(&never), r.never) << r.time;
        EXPECT_EQ(eggtimerIsAlarm(&now), r.now) << r.time;
        EXPECT_EQ(eggtimerIsAlarm(&later), r.later) << r.time;
    }
    // Setting again re-arms from now.
    eggtimerSet(&later, 10);
    EXPECT_FALSE(eggtimerIsAlarm(&later));
    g_now += 10;
    EXPECT_TRUE(eggtimerIsAlarm(&later));

    eggtimerSetClock(nullptr);
    const uint64_t wall = eggtimerNow();
    EXPECT_GT(wall, 1600000000u);
}

} // namespace
