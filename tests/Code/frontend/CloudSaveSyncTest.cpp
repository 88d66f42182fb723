// The cloud-save synchroniser over the real cloud storage module against a loopback service: the sign-in cache,
// the download cycle into slots 6 and 7, downloads that must not replace a local save, restarts, uploads of saved
// cloud slots and the record file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/frontend/CloudSaveSync.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "OS/AppEngineHooks.h"
#include "online/QxCloud.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/TempFolders.h"
#include "tests/online/OnlineTestSupport.h"

// The shell's sign-in answer and the two clocks as the test sets them (test_frontend links with --wrap for them);
// while `faked` is off they are the real ones.
namespace cloudsync {
inline bool faked = false;
inline bool signedIn = false;
inline int32_t shellAsks = 0;
inline uint32_t nowMs = 0;
inline double unixNow = 0.0;
} // namespace cloudsync

extern "C" bool __real__Z13AppIsSignedInv();
extern "C" uint32_t __real__Z18OsTimeMillisecondsv();
extern "C" double __real__Z21AppGetUnixTimeSecondsv();
extern "C" bool __wrap__Z13AppIsSignedInv()
{
    if (!cloudsync::faked)
        return __real__Z13AppIsSignedInv();
    ++cloudsync::shellAsks;
    return cloudsync::signedIn;
}
extern "C" uint32_t __wrap__Z18OsTimeMillisecondsv()
{
    return cloudsync::faked ? cloudsync::nowMs : __real__Z18OsTimeMillisecondsv();
}
extern "C" double __wrap__Z21AppGetUnixTimeSecondsv()
{
    return cloudsync::faked ? cloudsync::unixNow : __real__Z21AppGetUnixTimeSecondsv();
}

namespace {

namespace sf = testkit::savefile;
using testkit::FakeReply;
using testkit::FakeRequest;

// A whole save file whose record carries the given name.
std::string CsSaveBytes(const std::string& name)
{
    sf::File file;
    file.record = sf::Record(sf::VersionWord(4), name);
    file.blocks.assign(CSaveGame::kBlockCount - 1, sf::Block{});
    const std::vector<uint8_t> bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Signed in to the loopback service as "VX1", with a fresh user folder; the synchroniser starts from state 0 with
// the clocks far past anything an earlier test left.
class CloudSaveSyncTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        m_folders.Install();
        CFileAccess::SelectDataFolder("");
        SetRoute([this](const FakeRequest& req) { return Answer(req); });
        std::memcpy(m_writers, CSaveGame::blockWriters, sizeof m_writers);
        for (int32_t b = 1; b < CSaveGame::kBlockCount; ++b)
            CSaveGame::blockWriters[b] = [] { return true; };
        static uint32_t s_ms = __real__Z18OsTimeMillisecondsv() + 1'000'000u;
        static double s_unix = __real__Z21AppGetUnixTimeSecondsv();
        s_ms += 1'000'000u;
        s_unix += 1000.0;
        cloudsync::nowMs = s_ms;
        cloudsync::unixNow = s_unix;
        cloudsync::signedIn = true;
        cloudsync::shellAsks = 0;
        cloudsync::faked = true;
        CloudSaveSyncState = 0;
        std::memset(cloudSaveRecords, 0, sizeof cloudSaveRecords);
        ASSERT_TRUE(SignIn());
        ASSERT_STREQ(AppGetAccountId(), "VX1");
    }
    void TearDown() override
    {
        // Later tests find the cache signed out and the real clocks.
        cloudsync::signedIn = false;
        cloudsync::nowMs += 10'000;
        CloudSaveIsAvailable();
        cloudsync::faked = false;
        CloudSaveSyncState = 0;
        std::memcpy(CSaveGame::blockWriters, m_writers, sizeof m_writers);
        CSerialStream::saveErrorCode = 0;
        CFileAccess::SelectDataFolder("");
        SignedInTestBase::TearDown();
    }

    // Cloud files by name (absent: 404); heads and gets carry the current stamp; uploads are kept.
    FakeReply Answer(const FakeRequest& req)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::string path = req.path.substr(0, req.path.find('?'));
        if (path.find("/Presence.asmx/") != std::string::npos) {
            FakeReply held;
            held.stall = true;
            return held;
        }
        if (req.method == "POST")
            return FakeReply{200, {}, ""};
        const std::string name = path.substr(path.rfind('/') + 1);
        if (!m_cloud.count(name))
            return FakeReply{404, {}, ""};
        return FakeReply{200, {{"Last-Modified", m_stamp[name]}}, m_cloud[name]};
    }
    void PutCloud(const std::string& name, const std::string& bytes, const std::string& stamp)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cloud[name] = bytes;
        m_stamp[name] = stamp;
    }
    // One game frame: the synchroniser's step, then the service's.
    static void Frame()
    {
        CloudSaveSync();
        qxUpdate();
    }
    // Frames until the cycle is done.
    bool RunCycle()
    {
        return PumpUntil([] { return CloudSaveSyncState == 9; }, Frame);
    }
    // Member-file requests as "METHOD name", in order.
    std::vector<std::string> CloudCalls() const
    {
        std::vector<std::string> out;
        for (const FakeRequest& r : Traffic("/members/qx/VX1/")) {
            const std::string path = r.path.substr(0, r.path.find('?'));
            out.push_back(r.method + " " + path.substr(path.rfind('/') + 1));
        }
        return out;
    }
    std::string SlotFile(int32_t slot) const
    {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        return m_folders.UserFolder() + "/" + name;
    }
    static std::string Read(const std::string& path)
    {
        if (!testkit::FileExists(path))
            return "<none>";
        const std::vector<uint8_t> bytes = testkit::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string RecordFile() const { return Read(m_folders.UserFolder() + "/vrxcloudsave.set"); }
    // Downloads left under their temporary names.
    std::vector<std::string> LeftoverDownloads() const
    {
        std::vector<std::string> out;
        for (const char* name : {"VRXQZsf7_VX1.b.dl", "VRXQZsf8_VX1.b.dl"})
            if (testkit::FileExists(m_folders.UserFolder() + "/" + name))
                out.push_back(name);
        return out;
    }

    testkit::TempFolders m_folders;
    CSaveGame::BlockFunction m_writers[CSaveGame::kBlockCount] = {};
    std::mutex m_lock;
    std::map<std::string, std::string> m_cloud;
    std::map<std::string, std::string> m_stamp;
};

// A 193-byte record as the record file holds it.
std::string CsRecord(uint8_t changed, const std::string& path, const std::string& stamp)
{
    std::string r(193, '\0');
    r[0] = static_cast<char>(changed);
    r.replace(1, path.size(), path);
    r.replace(129, stamp.size(), stamp);
    return r;
}

TEST_F(CloudSaveSyncTest, SignedOutNoStepRunsAndTheShellIsAskedAtMostOnceEveryFiveSeconds)
{
    cloudsync::signedIn = false;
    // Each frame 1 s later, with the menus asking too: the shell is asked at the first frame and then only when
    // more than 5000 ms passed.
    for (int32_t frame = 0; frame < 20; ++frame) {
        Frame();
        EXPECT_FALSE(CloudSaveIsAvailable());
        cloudsync::nowMs += 1000;
    }
    EXPECT_EQ(cloudsync::shellAsks, 4) << "at 0, 6, 12 and 18 s";
    EXPECT_EQ(CloudSaveSyncState, 0);
    EXPECT_TRUE(CloudCalls().empty());

    // Signed in now: the cache holds the old answer until more than 5000 ms passed since the last ask (at 18 s).
    cloudsync::signedIn = true;
    cloudsync::nowMs += 3000;   // 18 s + 5000 ms
    Frame();
    EXPECT_EQ(CloudSaveSyncState, 0);
    EXPECT_FALSE(CloudSaveIsAvailable());
    cloudsync::nowMs += 1;
    Frame();
    EXPECT_EQ(cloudsync::shellAsks, 5);
    EXPECT_EQ(CloudSaveSyncState, 1) << "the first step runs in the frame that finds the player signed in";
    EXPECT_TRUE(CloudSaveIsAvailable());

    // Signed out in the middle of the cycle: it halts where it is.
    cloudsync::signedIn = false;
    cloudsync::nowMs += 5001;
    Frame();
    Frame();
    EXPECT_EQ(CloudSaveSyncState, 1);
    EXPECT_TRUE(CloudCalls().empty());
}

TEST_F(CloudSaveSyncTest, CycleFetchesBothFilesIntoTheirSlotsAndKeepsTheirRecords)
{
    const std::string save0 = CsSaveBytes("CLOUD0");
    const std::string save1 = CsSaveBytes("CLOUD1");
    PutCloud("SaveGame0.save", save0, "Tue, 01 Dec 2026 10:00:00 GMT");
    PutCloud("SaveGame1.save", save1, "Wed, 02 Dec 2026 11:00:00 GMT");
    m_folders.WriteUser("VRXQZsf8_VX1.b", "older local save");
    std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "VRXQZsf2.b");

    ASSERT_TRUE(RunCycle());
    EXPECT_EQ(CloudCalls(), (std::vector<std::string>{"GET SaveGame0.save", "HEAD SaveGame0.save",
                                                      "GET SaveGame1.save", "HEAD SaveGame1.save"}));
    EXPECT_TRUE(Read(SlotFile(6)) == save0) << "slot 6";
    EXPECT_TRUE(Read(SlotFile(7)) == save1) << "slot 7 replaced";
    EXPECT_TRUE(LeftoverDownloads().empty()) << "no temporary file is left";
    EXPECT_STREQ(CSaveGame::loadFileName, "VRXQZsf2.b") << "the pending load file is kept";
    EXPECT_EQ(CSaveGame::slotStatus[6], 0) << "slots rescanned";
    EXPECT_EQ(CSaveGame::slotStatus[7], 0);

    const std::string records = RecordFile();
    ASSERT_EQ(records.size(), 386u);
    EXPECT_TRUE(records == CsRecord(0, "SaveGame0.save", "Tue, 01 Dec 2026 10:00:00 GMT") +
                               CsRecord(0, "SaveGame1.save", "Wed, 02 Dec 2026 11:00:00 GMT"));
    EXPECT_EQ(std::memcmp(cloudSaveRecords, records.data(), records.size()), 0);
    EXPECT_EQ(cloudGetBuffer(), nullptr);

    // Idle from now on.
    for (int32_t i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(CloudSaveSyncState, 9);
    EXPECT_EQ(CloudCalls().size(), 4u);
}

TEST_F(CloudSaveSyncTest, OnlyTheSecondFileInTheCloudStillFetchesSlot7)
{
    const std::string save1 = CsSaveBytes("CLOUD1");
    PutCloud("SaveGame1.save", save1, "Wed, 02 Dec 2026 11:00:00 GMT");
    m_folders.WriteUser("VRXQZsf7_VX1.b", "local slot 6");

    ASSERT_TRUE(RunCycle());
    EXPECT_EQ(CloudCalls(),
              (std::vector<std::string>{"GET SaveGame0.save", "GET SaveGame1.save", "HEAD SaveGame1.save"}))
        << "no last-modified query for the missing file";
    EXPECT_EQ(Read(SlotFile(6)), "local slot 6");
    EXPECT_TRUE(Read(SlotFile(7)) == save1);
    const std::string records = RecordFile();
    EXPECT_TRUE(records == std::string(193, '\0') + CsRecord(0, "SaveGame1.save", "Wed, 02 Dec 2026 11:00:00 GMT"));
}

TEST_F(CloudSaveSyncTest, DownloadsThatDoNotCheckLeaveTheLocalSaveAsItWas)
{
    const std::string local = CsSaveBytes("LOCAL");
    const std::string good = CsSaveBytes("CLOUD");
    std::string damaged = good;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x40);
    struct Case {
        const char* what;
        std::string cloud;
    };
    const std::vector<Case> cases = {
        {"zero length", ""},
        {"damaged", damaged},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not a save", "<html>gateway error</html>"},
    };
    m_folders.WriteUser("VRXQZsf7_VX1.b", std::string(local));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string stamp = "Thu, 03 Dec 2026 12:00:0" + std::to_string(i) + " GMT";
        PutCloud("SaveGame0.save", c.cloud, stamp);
        const size_t before = CloudCalls().size();
        if (i > 0) {
            cloudsync::unixNow += 60.0;
            CloudSaveRestart();
            ASSERT_EQ(CloudSaveSyncState, 1);
        }
        ASSERT_TRUE(RunCycle());
        const std::vector<std::string> calls = CloudCalls();
        ASSERT_EQ(calls.size(), before + 3);
        EXPECT_EQ(calls[before], "GET SaveGame0.save");
        EXPECT_EQ(calls[before + 1], "HEAD SaveGame0.save") << "the last-modified query still runs";
        EXPECT_EQ(calls[before + 2], "GET SaveGame1.save");
        EXPECT_TRUE(Read(SlotFile(6)) == local);
        EXPECT_TRUE(LeftoverDownloads().empty());
        EXPECT_TRUE(RecordFile().substr(0, 193) == CsRecord(0, "SaveGame0.save", stamp));
    }
}

TEST_F(CloudSaveSyncTest, RestartsStartOneCycleEveryThirtySecondsAndOnlyWhenIdle)
{
    PutCloud("SaveGame0.save", CsSaveBytes("CLOUD0"), "Tue, 01 Dec 2026 10:00:00 GMT");
    // Before the first cycle is done a restart does nothing and does not count as a start.
    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 0);
    ASSERT_TRUE(RunCycle());
    const size_t oneCycle = CloudCalls().size();
    ASSERT_EQ(oneCycle, 3u);

    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 1);
    ASSERT_TRUE(RunCycle());
    EXPECT_EQ(CloudCalls().size(), 2 * oneCycle);

    // 10 s later: nothing.
    cloudsync::unixNow += 10.0;
    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 9);
    // 29.5 s after the start: still nothing; 30 s after it: the next cycle.
    cloudsync::unixNow += 19.5;
    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 9);
    cloudsync::unixNow += 0.5;
    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 1);
    ASSERT_TRUE(RunCycle());
    EXPECT_EQ(CloudCalls().size(), 3 * oneCycle);

    // Signed out (once the cache has learnt it): no restart.
    cloudsync::signedIn = false;
    cloudsync::nowMs += 5001;
    cloudsync::unixNow += 60.0;
    CloudSaveRestart();
    EXPECT_EQ(CloudSaveSyncState, 9);
}

TEST_F(CloudSaveSyncTest, SavingACloudSlotUploadsItsFile)
{
    ASSERT_TRUE(RunCycle());   // nothing in the cloud
    struct Case {
        int32_t slot;
        bool signedIn;
        const char* cloudName;   // null: no upload
    };
    const Case cases[] = {
        {6, true, "SaveGame0.save"},
        {7, true, "SaveGame1.save"},
        {5, true, nullptr},
        {6, false, nullptr},
    };
    size_t uploads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        cloudsync::signedIn = c.signedIn;
        cloudsync::nowMs += 5001;
        ASSERT_EQ(CSaveGame::SaveToSlot(c.slot, true), 0);
        ASSERT_TRUE(PumpUntil([] { return !cloudIsBusy(); }, qxUpdate));
        std::vector<FakeRequest> posts;
        for (const FakeRequest& r : m_fake.Requests())
            if (r.method == "POST" && r.path.find("/members/qx/VX1/") != std::string::npos)
                posts.push_back(r);
        if (!c.cloudName) {
            EXPECT_EQ(posts.size(), uploads);
            continue;
        }
        ASSERT_EQ(posts.size(), ++uploads);
        const FakeRequest& post = posts.back();
        const std::string file = Read(SlotFile(c.slot));
        ASSERT_NE(file, "<none>");
        EXPECT_NE(post.body.find(std::string("filename=\"") + c.cloudName + "\"\r\nContent-Type: multipart/form-data\r\n\r\n" +
                                 file + "\r\n--"),
                  std::string::npos);
    }
}

} // namespace
