/*
 * Runs the saved settings end to end against a cloud that is a route function holding one file in
 * memory. A setter changes the singleton and the local store; a direct call, or the timer on the
 * fake clock, then starts an upload or a sync. Answers come in while a test pumps MainUpdate, so a
 * check on a request's outcome has to wait with Settle, Advance or PumpUntil. The delegate's calls
 * are recorded as text, and the tests compare their order and codes. The singleton holds pointers
 * to the fixture's root view and recorder, so Data sets them again after each cleanUp.
 */
#include <gtest/gtest.h>

#include <climits>

#include <net/if.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "OS/OsReachability.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "online/Kinhall.h"
#include "online/SaveData.h"
#include "testkit/TempFolders.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

// Fake time in seconds. Global because the run loop takes its clock as a plain function; the
// recorder reads it too, to stamp uploads.
double g_saveDataNow = 0.0;
double SaveDataNow() { return g_saveDataNow; }

// Reports one running interface, so the network counts as reachable whatever the machine that runs
// the tests has.
bool SaveDataInterfacesUp(std::vector<OsNetInterface>& out)
{
    out = {{IFF_UP | IFF_RUNNING, AF_INET}};
    return true;
}

// Writes each call down as text, with the code after it where there is one, so a whole sequence
// can be compared in one check.
class SaveDataRecorder : public SaveDataDelegate {
public:
    void saveDataCloudSyncStarted() override { calls.push_back("sync started"); }
    void saveDataCloudSyncFinished() override { calls.push_back("sync finished"); }
    void saveDataCloudSyncFailed(int32_t code) override { calls.push_back("sync failed " + std::to_string(code)); }
    void saveDataCloudUploadStarted() override
    {
        calls.push_back("upload started");
        // Fake clock time of the start, from which the distance between two uploads is measured.
        uploadTimes.push_back(g_saveDataNow);
    }
    void saveDataCloudUploadFinished() override { calls.push_back("upload finished"); }
    void saveDataCloudUploadFailed(int32_t code) override
    {
        calls.push_back("upload failed " + std::to_string(code));
    }
    void saveDataCloudFileDoesntExist(int32_t code) override { calls.push_back("no file " + std::to_string(code)); }

    std::vector<std::string> calls;
    std::vector<double> uploadTimes;
};

// The settings of player "N" against the loopback cloud, whose "saveData.json" the test reads and writes, on a fake
// run-loop clock.
class SaveDataTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        m_folders.Install();
        OsReachabilitySetInterfaceSource(SaveDataInterfacesUp);
        UiRunLoopReset();
        g_saveDataNow = 0.0;
        UiSetClock(SaveDataNow);
        // Drops the instance an earlier test may have left, so the first Data call starts with a
        // new one.
        SaveData::cleanUp();
        m_root = std::make_shared<Kinhall>();
        m_root->setMNickname("N");
        m_root->setMVeltraxId("VX1");
        m_root->setMTicket(m_ticket);
        // Plays the cloud: a POST of the file replaces the stored text, HEAD tells whether it
        // exists, and other requests for it return it. It takes m_lock because the test body reads
        // and changes the same fields.
        SetRoute([this](const testkit::FakeRequest& req) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (req.method == "POST" && req.body.find("filename=\"saveData.json\"") != std::string::npos) {
                if (m_failUploads)
                    return testkit::FakeReply{500, {}, ""};
                // Takes the file out of the multipart body: it starts after the first blank line,
                // which ends the part's headers, and stops before the last "\r\n--", which begins
                // the closing boundary. This holds for a body with a single part.
                const size_t from = req.body.find("\r\n\r\n") + 4;
                m_cloud = req.body.substr(from, req.body.rfind("\r\n--") - from);
                m_hasCloud = true;
                return testkit::FakeReply{200, {}, ""};
            }
            // Answers 404 to requests for other paths too, and to requests for the file until one
            // has been uploaded or set.
            if (req.path.find("/saveData.json") == std::string::npos || !m_hasCloud)
                return testkit::FakeReply{404, {}, ""};
            if (req.method == "HEAD")
                return testkit::FakeReply{200, {}, ""};
            return testkit::FakeReply{200, {}, m_cloud};
        });
        ASSERT_TRUE(SignIn());
    }
    void TearDown() override
    {
        // The settings are dropped first, then the requests still running are cancelled, then the
        // root view goes. The recorder is a member of this fixture, so nothing may be left that
        // could call it once the fixture is destroyed.
        SaveData::cleanUp();
        // Some tests have already let go of the root view themselves.
        if (m_root)
            m_root->mServices()->cancel();
        m_root.reset();
        UiRunLoopReset();
        UiSetClock(nullptr);
        OsReachabilitySetInterfaceSource(nullptr);
        SignedInTestBase::TearDown();
    }
    SaveData& Data()
    {
        // Returns the current instance, a new one after cleanUp, and connects it again each time.
        // Both pointers are raw: the root view and the recorder have to outlive their use, or the
        // view must be forgotten when it goes.
        SaveData& d = SaveData::instance();
        d.set_Kinhall(m_root.get());
        d.set_Delegate(&m_rec);
        return d;
    }
    // Steps the facade until the settings' request has been answered.
    bool Settle()
    {
        // State 0 means that no request of the settings is running, so this also returns when
        // nothing was started.
        return PumpUntil([] { return SaveData::instance().state() == 0; }, [this] { m_root->mServices()->MainUpdate(); });
    }
    // Moves the fake clock on second by second, letting every request finish before the next second.
    void Advance(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            // One second at a time, so a timer that is due fires at its own second. One big jump
            // would blur the upload times that the 31-second test compares.
            g_saveDataNow += 1.0;
            UiRunLoopRunDue();
            ASSERT_TRUE(Settle());
        }
    }
    // Puts a file in the cloud as another device would, without an upload by the settings under
    // test.
    void SetCloud(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cloud = text;
        m_hasCloud = true;
    }
    std::string Cloud()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_cloud;
    }

    testkit::TempFolders m_folders;
    std::shared_ptr<Kinhall> m_root;
    SaveDataRecorder m_rec;
    std::mutex m_lock;
    std::string m_cloud;
    // m_hasCloud tells a missing file from an empty one. m_failUploads turns each upload of the
    // file into a 500 and leaves the stored text alone.
    bool m_hasCloud = false, m_failUploads = false;
};

TEST_F(SaveDataTest, AbsentKeysAndLocalStorePerNickname)
{
    SaveData& d = Data();
    // An absent integer reads as -1, not 0, so callers can tell it from a stored 0. The float has
    // no such mark and gives 0.
    EXPECT_EQ(d.getInt("x"), -1);
    EXPECT_FALSE(d.getBool("x"));
    EXPECT_EQ(d.getString("x"), "");
    EXPECT_EQ(d.getFloat("x"), 0.0f);

    // The server time may move on while the setter runs, so the stamp is checked to lie between
    // two readings.
    const int64_t before = m_root->getServerTime();
    d.setInt(2, "PlatformID");
    const int64_t after = m_root->getServerTime();
    const int64_t stamp = std::stoll(d.getString("saveTime"));
    EXPECT_TRUE(stamp >= before && stamp <= after) << stamp;
    // Values can be read as another type than they were set as: true reads back as the text "1",
    // and the text "007" as the integer 7 and as true.
    d.setBool(true, "b");
    d.setString("007", "s");
    EXPECT_EQ(d.getInt("PlatformID"), 2);
    EXPECT_EQ(d.getString("b"), "1");
    EXPECT_TRUE(d.getBool("b"));
    EXPECT_EQ(d.getInt("s"), 7);
    EXPECT_TRUE(d.getBool("s"));
    // Each setter stores the account's set at once, stamped with the server time.
    const auto stored = OsUserDefaultsGetJson("LocalData");
    ASSERT_TRUE(stored);
    const nlohmann::json local = nlohmann::json::parse(*stored);
    // The store is keyed by nickname first and then by setting, so accounts on one device stay
    // apart. Here the integer is still a number, while the cloud file writes it as text.
    EXPECT_EQ(local["N"]["PlatformID"], 2);
    EXPECT_EQ(local["N"]["saveTime"], d.getString("saveTime"));

    // A removal is kept only with the next setter.
    d.removeStat("PlatformID");
    EXPECT_EQ(nlohmann::json::parse(*OsUserDefaultsGetJson("LocalData"))["N"].count("PlatformID"), 1u);
    d.setInt(1, "other");
    EXPECT_EQ(nlohmann::json::parse(*OsUserDefaultsGetJson("LocalData"))["N"].count("PlatformID"), 0u);

    // Without a nickname nothing is stored locally.
    m_root->setMNickname("");
    // With the nickname empty there is no account to store under, and the set kept for "N" must
    // not take the value either.
    d.setInt(5, "later");
    EXPECT_EQ(nlohmann::json::parse(*OsUserDefaultsGetJson("LocalData"))["N"].count("later"), 0u);
}

TEST_F(SaveDataTest, CloudFileTextEscapesWhatWouldBreakIt)
{
    SaveData& d = Data();
    // The value comes first and the key second, which is why the file reads "a":"x".
    d.setString("x", "a");
    const std::string time = d.getString("saveTime");
    EXPECT_EQ(d.getDataAsJSON(), "{\"version\":1, \"ownerID\":\"N\", \"saveData\":{\"a\":\"x\",\"saveTime\":\"" + time +
                                     "\"}}");
    d.setInt(3, "n");
    EXPECT_NE(d.getDataAsJSON().find("\"n\":\"3\""), std::string::npos);

    // A quote, a backslash and a newline would each break the JSON if they were copied in as they
    // are.
    const std::string nick = "Q\"uo\\te\n";
    m_root->setMNickname(nick);
    d.clearSettings();
    d.setString("say \"hi\"", "k\\");
    // With exceptions turned off, bad JSON gives a discarded value, and the next check fails with
    // the text shown.
    const nlohmann::json file = nlohmann::json::parse(d.getDataAsJSON(), nullptr, false);
    ASSERT_TRUE(file.is_object()) << d.getDataAsJSON();
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["ownerID"], nick);
    EXPECT_EQ(file["saveData"]["k\\"], "say \"hi\"");
}

TEST_F(SaveDataTest, UploadsEvery31SecondsWhenChangedAndRetriesAFailure)
{
    SaveData& d = Data();
    // Long enough for three upload intervals, so an upload without a change would show.
    Advance(100);
    EXPECT_TRUE(m_rec.uploadTimes.empty()) << "nothing changed";

    d.setInt(2, "PlatformID");
    Advance(31);
    ASSERT_EQ(m_rec.uploadTimes.size(), 1u);
    EXPECT_EQ(m_rec.calls.back(), "upload finished");
    EXPECT_NE(Cloud().find("\"PlatformID\":\"2\""), std::string::npos);
    // Two more intervals pass without an upload: the successful one cleared the mark that there
    // are changes.
    Advance(62);
    EXPECT_EQ(m_rec.uploadTimes.size(), 1u) << "no change since the upload";

    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failUploads = true;
    }
    d.setInt(1, "PlatformID");
    Advance(31);
    ASSERT_EQ(m_rec.uploadTimes.size(), 2u);
    // The 500 reaches the delegate as -1. The settings stay marked as modified, and that is what
    // makes the next interval try again.
    EXPECT_EQ(m_rec.calls.back(), "upload failed -1");
    EXPECT_TRUE(d.isModified());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failUploads = false;
    }
    Advance(31);
    ASSERT_EQ(m_rec.uploadTimes.size(), 3u);
    EXPECT_EQ(m_rec.uploadTimes[2] - m_rec.uploadTimes[1], 31.0);
    EXPECT_EQ(m_rec.calls.back(), "upload finished");
    EXPECT_NE(Cloud().find("\"PlatformID\":\"1\""), std::string::npos);

    // A second device of the same account reads the linked platform back.
    SaveData::cleanUp();
    // With the instance and the local store both gone, the platform can come back only from the
    // cloud file.
    OsUserDefaultsRemove("LocalData");
    SaveData& other = Data();
    other.syncDataWithCloud();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(other.getInt("PlatformID"), 1);
}

// Numbers of a downloaded copy read as integers within the 32-bit range, whatever their size.
TEST_F(SaveDataTest, DownloadedNumbersReadWithinTheIntegerRange)
{
    SaveData::cleanUp();
    SaveData& d = Data();
    // Both floats and 1e300 lie beyond the 32-bit range and read as its nearest end; -2.5 loses
    // its fraction and becomes -2. The save time arrives as text and is kept as it came.
    const std::string file = "{\"version\":1, \"saveData\":{\"saveTime\":\"5\",\"big\":3e38,\"small\":-3e38,"
                             "\"huger\":1e300,\"half\":-2.5}}";
    // Hands the file straight to the method that takes a downloaded one, so no request is needed.
    d.succeededWithFileContents(std::vector<uint8_t>(file.begin(), file.end()));
    EXPECT_EQ(d.getInt("big"), INT32_MAX);
    EXPECT_EQ(d.getInt("small"), INT32_MIN);
    EXPECT_EQ(d.getInt("huger"), INT32_MAX);
    EXPECT_EQ(d.getInt("half"), -2);
    EXPECT_EQ(d.getString("saveTime"), "5");
}

// An instance dropped while its requests run still hears their answers (and tells its delegate), and goes with the
// last one: one dropped in the middle of an upload, and one in the middle of a file check that goes on to a sync.
TEST_F(SaveDataTest, ADroppedInstanceIsFreedWithItsLastAnswer)
{
    SetCloud("{\"version\":1, \"ownerID\":\"N\", \"saveData\":{\"k\":\"cloud\",\"saveTime\":\"1\"}}");
    const struct {
        const char* what;
        const char* lastCall;
    } rows[] = {{"upload", "upload finished"}, {"check and sync", "sync finished"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SaveData::cleanUp();
        // Counts are compared with this starting value, so instances retired elsewhere do not
        // matter.
        const size_t before = SaveData::retiredInstances();
        SaveData& d = Data();
        m_rec.calls.clear();
        if (std::string(row.what) == "upload") {
            d.setInt(3, "PlatformID");
            d.uploadtoCloud();
        } else {
            d.checkCloudFileExists();
        }
        // Drops the singleton while its request runs. The instance now counts as retired, and
        // after its last answer the reference d must not be used again.
        SaveData::cleanUp();
        EXPECT_EQ(SaveData::retiredInstances(), before + 1) << "kept while the facade may still answer it";
        ASSERT_TRUE(PumpUntil([&] { return !m_rec.calls.empty() && m_rec.calls.back() == row.lastCall; },
                              [this] { m_root->mServices()->MainUpdate(); }));
        EXPECT_EQ(SaveData::retiredInstances(), before) << "freed with its last answer";
    }
    // An instance with nothing running goes at once; one still asking goes with the root view whose services it
    // asked through.
    const size_t before = SaveData::retiredInstances();
    // A setter alone starts no request, so there is no answer to wait for.
    Data().setInt(4, "PlatformID");
    SaveData::cleanUp();
    EXPECT_EQ(SaveData::retiredInstances(), before);
    Data().checkCloudFileExists();
    SaveData::cleanUp();
    EXPECT_EQ(SaveData::retiredInstances(), before + 1);
    // Cancelling and dropping the root view ends the wait without an answer, and the retired
    // instance goes with it.
    m_root->mServices()->cancel();
    m_root.reset();
    EXPECT_EQ(SaveData::retiredInstances(), before);
}

TEST_F(SaveDataTest, SyncKeepsTheLaterSaveTimeAndTheCloudWinsATie)
{
    const struct {
        const char* name;
        int cloudAhead; // seconds the cloud copy is later than the local one
        const char* cloudText;
        const char* expected; // value of "k" after the sync; "" when absent
    } rows[] = {
        {"cloud newer", 10, nullptr, "cloud"},
        {"cloud older", -10, nullptr, "local"},
        {"tie", 0, nullptr, "cloud"},
        {"unparsable", 0, "{\"version\":1, \"saveData\":{\"k\":\"cl", "local"},
        // Save times past any integer: the nearest one stands for them.
        {"a huge number", 0, "{\"version\":1, \"saveData\":{\"k\":\"cloud\",\"saveTime\":1e300}}", "cloud"},
        {"a huge negative number", 0, "{\"version\":1, \"saveData\":{\"k\":\"cloud\",\"saveTime\":-1e300}}",
         "local"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SaveData::cleanUp();
        SaveData& d = Data();
        d.setString("local", "k");
        // The stamp the setter has just written, from which the cloud's time is counted: 10 ahead
        // is newer, -10 older and 0 a tie.
        const int local = d.getInt("saveTime");
        // A row without its own text gets a well-formed file with the computed save time.
        SetCloud(row.cloudText ? row.cloudText
                               : "{\"version\":1, \"ownerID\":\"N\", \"saveData\":{\"k\":\"cloud\",\"saveTime\":\"" +
                                     std::to_string(local + row.cloudAhead) + "\"}}");
        m_rec.calls.clear();
        // The check finds the file and goes on to a sync by itself, so the test waits for the end
        // of the sync, not of the check.
        d.checkCloudFileExists();
        ASSERT_TRUE(PumpUntil([this] { return !m_rec.calls.empty() && m_rec.calls.back() == "sync finished"; },
                              [this] { m_root->mServices()->MainUpdate(); }));
        // Even the unparsable file ends in "sync finished": the local value stays and no failure
        // is reported.
        EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"sync started", "sync finished"}));
        EXPECT_EQ(d.getString("k"), row.expected);

        // Within the delay a second sync does nothing; after it, one goes out again.
        m_rec.calls.clear();
        d.syncDataWithCloud();
        EXPECT_TRUE(m_rec.calls.empty());
        Advance(30);
        d.syncDataWithCloud();
        ASSERT_FALSE(m_rec.calls.empty());
        // Looks at the last call alone, since the 30 seconds before it may have brought others.
        EXPECT_EQ(m_rec.calls.back(), "sync started");
        // Lets this sync end before the next row calls cleanUp, which would otherwise retire a
        // busy instance.
        ASSERT_TRUE(Settle());
    }
}

TEST_F(SaveDataTest, AMissingFileOrAFailedCheckIsReported)
{
    SaveData& d = Data();
    d.checkCloudFileExists();
    ASSERT_TRUE(PumpUntil([this] { return !m_rec.calls.empty(); }, [this] { m_root->mServices()->MainUpdate(); }));
    // The 404 is reported as a missing file with code 0. The failed get further down gives -1
    // through the sync's own callback.
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"no file 0"});

    // A sync whose get fails leaves the settings as they were.
    d.setString("v", "k");
    m_rec.calls.clear();
    d.syncDataWithCloud();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"sync started", "sync failed -1"}));
    EXPECT_EQ(d.getString("k"), "v");
}

} // namespace

namespace {

TEST_F(SaveDataTest, AGoneRootViewIsForgotten)
{
    SaveData& d = Data();
    d.setInt(1, "k");
    // The settings still hold the raw pointer that Data gave them, so they have to notice that the
    // view is gone.
    m_root.reset();
    // Nothing to upload through any more: the change stays marked for later.
    d.uploadtoCloud();
    EXPECT_TRUE(d.isModified());
    EXPECT_EQ(d.state(), 0);
    d.setInt(2, "k");
    // Without a root view there is no server time to ask for, and the stamp becomes "0".
    EXPECT_EQ(d.getString("saveTime"), "0");
}

} // namespace
