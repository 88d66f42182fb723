// The main view controller as the online service's delegate, and the engine hooks that reach it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OS/AppEngineHooks.h"
#include "OS/MainHooks.h"
#include "OS/MainViewController.h"
#include "OS/OsUserDefaults.h"
#include "OS/QXAppDelegate.h"
#include "appsengine/AppsEngine.h"
#include "OS/ui/UiRunLoop.h"
#include "online/Kinhall.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxEggTimer.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"
#include "testkit/TempFolders.h"

namespace {

// Launching is left to each test, so the hooks can be tried while there is still no application
// delegate. The run loop, save data and platform are process-wide state, so they are reset before
// every test to keep one test's leftovers out of the next.
class MainViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        UiRunLoopReset();
        SaveData::cleanUp();
        cfgSetPlatform("");
        OsSetCustomCommandHook(&m_custom);
        OsSetStatEventHook(&m_stat);
    }
    void TearDown() override
    {
        m_app.reset();
        // The hooks point at members of this fixture, so both are cleared before those members are
        // destroyed.
        OsSetCustomCommandHook(nullptr);
        OsSetStatEventHook(nullptr);
    }
    void Launch()
    {
        m_app = std::make_unique<QXAppDelegate>();
        ASSERT_TRUE(m_app->launch(false));
    }
    MainViewController& Mvc() { return *m_app->mainViewController; }
    Kinhall* Root() { return m_app->kinhallViewController->getView(); }
    KinhallServices& Services() { return *Root()->mServices(); }
    std::string AnalyticsLog()
    {
        const std::vector<uint8_t> log = testkit::ReadFile(AnalyticsTracker::LogPath());
        return std::string(log.begin(), log.end());
    }

    testkit::TempFolders m_folders;
    MainCustomCommand m_custom;
    MainStatEvent m_stat;
    std::unique_ptr<QXAppDelegate> m_app;
};

// Walks one controller through a chain of transitions and checks three views of the same state
// after each: the controller's own flag, the engine hook and the navigation stack.
TEST_F(MainViewControllerTest, IsSignedInAcrossSignInOfflineAndSignOut)
{
    struct Step {
        const char* action;
        bool signedIn;
        bool gameOnTop;
    };
    // Each row starts from the state the row before left, so the order matters. "start" matches no
    // branch below and checks the state straight after launch. "offline" is the one action that
    // shows the game without being signed in, also when it follows a sign-in.
    const Step steps[] = {
        {"start", false, false},   {"intro", false, false},   {"offline", false, true}, {"signout", false, false},
        {"signin", true, true},    {"signout", false, false}, {"signin", true, true},   {"offline", false, true},
        {"signin", true, true},
    };
    EXPECT_FALSE(AppIsSignedIn()); // no application delegate yet
    Launch();
    for (const Step& s : steps) {
        const std::string a = s.action;
        if (a == "intro")
            Mvc().finishedIntro();
        else if (a == "offline")
            Mvc().offlineMode(Root());
        else if (a == "signin")
            Mvc().signedIn(Root());
        else if (a == "signout")
            Mvc().signOut();
        EXPECT_EQ(Mvc().IsSignedIn(), s.signedIn) << a;
        EXPECT_EQ(AppIsSignedIn(), s.signedIn) << a;
        EXPECT_EQ(m_app->navigationController->contains(&Mvc()), s.gameOnTop) << a;
    }
    // The service's screens are back at sign-in.
    EXPECT_FALSE(Root()->isSignedIn());
    // The controller ends signed in while the service does not, because the test calls only the
    // controller's callbacks and never Root()->signIn().
    EXPECT_EQ(Root()->viewStack(), std::vector<UiView*>{Root()->getView(0)});
    EXPECT_STREQ(cfgGetCurrentAppName(), cfgGetAppName());
}

// A constant time keeps the expected record text independent of how fast the test runs.
uint64_t FixedClock() { return 1'500'000; }

// No context, no pending text and an empty batch all read as "", so a test that needs the context
// itself has to check it separately.
std::string PendingTelemetry()
{
    const telemetryContext* c = telemetryGetContext();
    return c && c->Pending ? std::string(c->Pending) : std::string();
}

std::vector<uint8_t> ProfileBlob()
{
    int32_t n = 0;
    const uint8_t* b = profilestatsGetBlob(&n);
    return std::vector<uint8_t>(b, b + n);
}

// The steps build on one another: the queued records and the held blob carry over from one sign-in
// state to the next, and each check relies on what the earlier ones left.
TEST_F(MainViewControllerTest, StatEventsGoOnlyWhileSignedInProfileStatsAlways)
{
    qxShutdown(); // a fresh service for this launch
    eggtimerSetClock(FixedClock);
    const uint8_t blob[4] = {1, 2, 3, 4};
    AppSendProfileStats(blob, 4); // no application delegate yet: nobody to hand it to
    Launch();
    EXPECT_FALSE(profilestatsIsBusy());
    OsSendStatEvent("boot", "name", "{\"a\":1}"); // not signed in: dropped
    m_stat.SendStatEvent("plain");
    EXPECT_EQ(PendingTelemetry(), "");

    Mvc().signedIn(Root());
    OsSendStatEvent("boot", "name", "{\"a\":1}");
    m_stat.SendStatEvent("plain");
    // The first argument becomes "m" and the third "v"; the second, "name", does not appear. An
    // event sent without a value gets an empty object.
    const std::string records = ",{\"m\":\"boot\",\"t\":0,\"v\"{\"a\":1}},{\"m\":\"plain\",\"t\":0,\"v\"{}}";
    EXPECT_EQ(PendingTelemetry(), records);
    AppSendProfileStats(blob, 4);
    EXPECT_TRUE(profilestatsIsBusy());
    EXPECT_EQ(ProfileBlob(), std::vector<uint8_t>(blob, blob + 4));

    // After sign-out no stat event goes; the statistics blob still reaches the service, which holds a write until
    // it has a sign-in ticket (a dropped blob would lose its changed values for good).
    Mvc().signOut();
    OsSendStatEvent("late", "name", "{}");
    const uint8_t later[3] = {5, 6, 7};
    AppSendProfileStats(later, 3);
    // Unchanged text shows two things: "late" was dropped, and signing out did not discard the
    // batch queued before it.
    EXPECT_EQ(PendingTelemetry(), records);
    // A new blob replaces the one still held: the result is 5, 6, 7 and not 1, 2, 3, 4 followed by
    // them.
    EXPECT_EQ(ProfileBlob(), std::vector<uint8_t>(later, later + 3));
    // The flush goes through signed in or not: the batch waits for a ticket.
    OsFlushStatEvents();
    EXPECT_EQ(PendingTelemetry(), "");
    ASSERT_NE(telemetryGetContext(), nullptr);
    EXPECT_EQ(telemetryGetContext()->State, 1);

    Mvc().offlineMode(Root());
    OsSendStatEvent("offline", "name", "{}");
    const uint8_t offline[2] = {8, 9};
    AppSendProfileStats(offline, 2);
    // The flush above emptied the batch, so an empty text here means that the offline event was
    // dropped.
    EXPECT_EQ(PendingTelemetry(), "");
    EXPECT_EQ(ProfileBlob(), std::vector<uint8_t>(offline, offline + 2));
    // The service and its clock outlive the fixture, so both are put back by hand for the tests
    // that follow.
    qxShutdown();
    eggtimerSetClock(nullptr);
}

// Once the service has reported that no cloud copy exists, every later sign-in or offline choice hands the settings
// over again, also after an upload has succeeded.
TEST_F(MainViewControllerTest, InitialSaveIsAskedForAtEverySignInOnceNoCloudCopyWasReported)
{
    Launch();
    // Handing the settings over for upload stamps them with a save time.
    SaveData& data = SaveData::instance();
    Mvc().signedIn(Root());
    // Without the report a sign-in hands nothing over, which makes the report the trigger for the
    // stamps below.
    EXPECT_FALSE(data.isSet("saveTime"));
    Mvc().kinhallCloudDataDoesntExist();
    Mvc().signedIn(Root());
    EXPECT_TRUE(data.isSet("saveTime"));
    // Removes the last stamp, so that finding one again proves a new handover.
    data.clearSettings();
    Mvc().offlineMode(Root());
    EXPECT_TRUE(data.isSet("saveTime"));
    Mvc().kinhallCloudDataUploadSucceeded();
    data.clearSettings();
    Mvc().signedIn(Root());
    EXPECT_TRUE(data.isSet("saveTime"));
}

TEST_F(MainViewControllerTest, ALightSignOutKeepsTheRememberedDetails)
{
    Launch();
    OsUserDefaultsSetJson("KinhallRemPass", "true");
    OsUserDefaultsSetJson("Password", "\"pw\"");
    // The light sign-out has to come first: the full one turns the stored "true" into "false", and
    // the loop does not restore it.
    const struct {
        bool light;
        const char* remembered;
    } rows[] = {{true, "true"}, {false, "false"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.light);
        // Both kinds of sign-out clear the platform, so every round sets it again; otherwise the
        // check below would hold without the sign-out doing anything.
        cfgSetPlatform("np");
        Root()->signIn();
        Mvc().signedIn(Root());
        if (r.light)
            Mvc().lightSignOut();
        else
            Mvc().signOut();
        EXPECT_FALSE(Mvc().IsSignedIn());
        EXPECT_FALSE(Root()->isSignedIn());
        EXPECT_FALSE(cfgHasPlatform());
        // The entry must exist in both cases, as the result is dereferenced: a full sign-out
        // stores "false" and does not remove the key.
        EXPECT_EQ(*OsUserDefaultsGetJson("KinhallRemPass"), r.remembered);
    }
}

TEST_F(MainViewControllerTest, PlatformIdChoosesTheLinkedPlatform)
{
    Launch();
    // An id of -1 stands for no stored PlatformID. The rows run in sequence on one platform: 1
    // switches to "np", the following 0 leaves "np" in place, and 2 switches back to "xbl".
    const struct {
        int32_t id;
        const char* platform;
    } rows[] = {{-1, "xbl"}, {0, "xbl"}, {3, "xbl"}, {1, "np"}, {0, "np"}, {2, "xbl"}};
    cfgSetPlatform("xbl");
    for (const auto& r : rows) {
        if (r.id >= 0)
            SaveData::instance().setInt(r.id, "PlatformID");
        Mvc().signedIn(Root());
        EXPECT_STREQ(cfgGetAppPlatform(), r.platform) << r.id;
    }
}

TEST_F(MainViewControllerTest, UpdateViewsRefreshesTheServiceScreens)
{
    Launch();
    AppUpdateServiceViews(); // on the UI thread itself it runs at once
    // Views 8 to 10 exist but are left out of the refresh. A count of exactly 1 also shows that
    // launching did not refresh the others already.
    for (int32_t i = 0; i <= 10; ++i) {
        const bool refreshed = i <= 7;
        EXPECT_EQ(Root()->getView(i)->settingsUpdates, refreshed ? 1 : 0) << i;
    }
    EXPECT_EQ(Root()->getView(11), nullptr);
}

TEST_F(MainViewControllerTest, ALanguageChosenOnTheGameThreadRefreshesTheScreensOnTheUiThread)
{
    // The string table is written before the launch, so it is in place when the language is
    // chosen.
    m_folders.WriteData("de.lproj/Localizable.strings", "\"Hello\" = \"Hallo\";\n");
    Launch();
    std::atomic<bool> done{false};
    std::thread game([&] {
        AppSetLanguage("de");
        done = true;
    });
    // The game thread waits until the UI thread has refreshed every screen.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int32_t refreshes = 0;
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        // Read before the run loop gets its turn: if the game thread had already finished by then,
        // AppSetLanguage returned without waiting for the refresh that this turn performs.
        const bool finishedBefore = done;
        UiRunLoopRunDue(); // this thread is the UI thread
        // View 0 serves as the sign that a refresh ran in this turn; the counts of the other views
        // are checked after the loop.
        if (Root()->getView(0)->settingsUpdates > refreshes) {
            refreshes = Root()->getView(0)->settingsUpdates;
            EXPECT_FALSE(finishedBefore);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining first means the game thread has ended before the counters and the language are read.
    game.join();
    for (int32_t i = 0; i <= 10; ++i)
        EXPECT_EQ(Root()->getView(i)->settingsUpdates, i <= 7 ? 1 : 0) << i;
    EXPECT_EQ(Localization::getCurrentLanguage(), "de");
    EXPECT_EQ(Localization::getStringWithKey("Hello"), "Hallo");
    EXPECT_EQ(OsUserDefaultsGetStringArray("AppleLanguages"), std::vector<std::string>{"de"});
    // The next launch forgets the choice.
    m_app.reset();
    Launch();
    EXPECT_EQ(OsUserDefaultsGetStringArray("AppleLanguages"), std::nullopt);
}

// Callers may keep the pointer and write into the buffer directly, so the session calls may change
// its content but not its address.
TEST_F(MainViewControllerTest, AccountIdBufferKeepsItsAddress)
{
    char* before = AppGetAccountId();
    EXPECT_STREQ(before, "");
    std::snprintf(before, kAppAccountIdSize, "%s", "player-42");
    EXPECT_EQ(AppGetAccountId(), before);
    Launch();
    Mvc().signedIn(Root());
    Mvc().signOut();
    EXPECT_EQ(AppGetAccountId(), before);
    // The id written above is gone after the sign-in and sign-out, although the buffer is the
    // same.
    EXPECT_STREQ(AppGetAccountId(), "");
    ASSERT_NE(AppGetDataRootPrefix(), nullptr);
    EXPECT_STREQ(AppGetDataRootPrefix(), "");
    // The bound tells seconds since the Unix epoch from a count that starts at boot or launch,
    // which would be far smaller.
    EXPECT_GT(AppGetUnixTimeSeconds(), 1.6e9);
}

TEST_F(MainViewControllerTest, AnalyticCommandsBecomeLoggedEvents)
{
    EXPECT_EQ(OsSendCustomCommand("Analytic", "early"), 1); // answered, but no tracker before launch
    Launch();
    const struct {
        const char* command;
        int32_t answer;
    } rows[] = {{"Analytic", 1}, {"analytic", 0}, {"Analytic ", 0}, {"IsDownloaded", 0}, {"Download", 0},
                {"resetinput", 0}};
    // The command must match exactly: a lower-case first letter or a trailing space is answered
    // with 0. The tab and the line break in the value would split a log line, so they are logged
    // as spaces.
    for (const auto& r : rows)
        EXPECT_EQ(OsSendCustomCommand(r.command, "menu\topened\nx"), r.answer) << r.command;
    const std::string log = AnalyticsLog();
    // Launch's version event, then the one analytic event; a value cannot break the line format.
    EXPECT_NE(log.find("\tevent\tversion\t1.0\tvrxqz\t1\n"), std::string::npos);
    EXPECT_NE(log.find("\tevent\tAnalytic\tmenu opened x\tvrxqz\t1\n"), std::string::npos);
    // Two line ends mean that the five refused commands logged nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_EQ(log.find("early"), std::string::npos);
}

TEST_F(MainViewControllerTest, QueryStringsAndCampaignReferrals)
{
    // Pairs are split before they are decoded, so "c%3D=%41" gives the key "c=" with the value
    // "A". "bad" has no equals sign and is dropped, while "d=" is kept with an empty value, which
    // leaves four entries.
    const auto q = MainCustomCommand::parseQueryString("a=1&b=two%20words&c%3D=%41&bad&d=");
    EXPECT_EQ(q.size(), 4u);
    EXPECT_EQ(q.at("a"), "1");
    EXPECT_EQ(q.at("b"), "two words");
    EXPECT_EQ(q.at("c="), "A");
    EXPECT_EQ(q.at("d"), "");

    Launch();
    // An address without campaign parameters is logged as a referral from its host. One that has
    // them is logged with those instead, in name order: utm_campaign comes before utm_source
    // although the address gives them the other way round.
    EXPECT_EQ(m_custom.openURL("https://news.example.org/page?x=1"), 1);
    EXPECT_EQ(m_custom.openURL("vrx://open?utm_source=mail&utm_campaign=spring"), 1);
    const std::string log = AnalyticsLog();
    EXPECT_NE(log.find("screenview\tMain\tutm_medium=referer\tutm_source=news.example.org\n"), std::string::npos);
    EXPECT_NE(log.find("screenview\tMain\tutm_campaign=spring\tutm_source=mail\n"), std::string::npos);
}

} // namespace
