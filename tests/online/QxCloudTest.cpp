// Cloud user storage against a loopback service: member and title URLs, the step sequence of each request kind,
// downloads and their buffer, byte-exact multipart uploads, tracked-file stamps and change notices, and starts and
// queries from a second thread while the UI tick steps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxSha1.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

const char kCloudTicketQuery[] = "?ticket=T%2B1%2F%3D";
const char kCloudMembers[] = "/cloudservices/members/qx/VX1/";

std::string CloudSha1Hex(const std::string& data)
{
    char hex[41];
    utilSha1Hex(hex, reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()));
    return hex;
}

class QxCloudTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        SetRoute([this](const FakeRequest& req) { return Answer(req); });
    }

    // Member files by name; "/missing" answers 404, "/broken" 500; heads carry the current stamp.
    FakeReply Answer(const FakeRequest& req)
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        const std::string path = req.path.substr(0, req.path.find('?'));
        if (path.find("/Presence.asmx/") != std::string::npos) {
            FakeReply held;
            held.stall = true;
            return held;
        }
        if (req.method == "POST") {
            if (path.find("publish/") != std::string::npos)
                return FakeReply{201, {{"Location", "https://cdn.test/pub/42"}}, ""};
            return FakeReply{m_uploadStatus, {}, ""};
        }
        if (path.find("/missing") != std::string::npos)
            return FakeReply{404, {}, ""};
        if (path.find("/broken") != std::string::npos)
            return FakeReply{500, {}, ""};
        const std::string name = path.substr(path.rfind('/') + 1);
        return FakeReply{200, {{"Last-Modified", m_stamp}}, m_files.count(name) ? m_files[name] : "body of " + name};
    }
    bool Settle() { return PumpUntil([] { return !cloudIsBusy(); }, qxUpdate); }
    void SetStamp(const std::string& stamp)
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        m_stamp = stamp;
    }
    std::string Buffer() const
    {
        const uint8_t* b = cloudGetBuffer();
        return b ? std::string(reinterpret_cast<const char*>(b), size_t(cloudGetBufferSize())) : "<null>";
    }

    std::mutex m_filesLock;
    std::map<std::string, std::string> m_files;
    std::string m_stamp = "Tue, 01 Dec 2026 10:00:00 GMT";
    int m_uploadStatus = 200;
};

TEST_F(QxCloudTest, GetSendsWaitsStoresTheBodyAndClosesInOneStep)
{
    ASSERT_TRUE(SignIn());
    m_files["SaveGame0.save"] = std::string("ab\0cd", 5);
    ASSERT_EQ(cloudStartGet("SaveGame0.save"), 1);
    EXPECT_EQ(cloudStartGet("SaveGame0.save"), 0) << "one request at a time";
    EXPECT_TRUE(cloudIsBusy());

    cloudUpdate(); // send
    ASSERT_TRUE(WaitSlot(0));
    EXPECT_TRUE(cloudIsBusy());
    cloudUpdate(); // wait: the reply is taken
    EXPECT_TRUE(cloudIsBusy()) << "the closing step still follows";
    EXPECT_FALSE(httpGetSlot(0)->Body) << "slot 0 released";
    cloudUpdate(); // closing
    EXPECT_FALSE(cloudIsBusy());

    EXPECT_EQ(cloudGetResult(), 0);
    EXPECT_EQ(Buffer(), std::string("ab\0cd", 5));
    EXPECT_EQ(cloudGetBuffer()[5], 0) << "a zero byte follows the body";
    const auto get = Traffic("SaveGame0.save");
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].method, "GET");
    EXPECT_NE(get[0].path.find(std::string(kCloudMembers) + "SaveGame0.save" + kCloudTicketQuery), std::string::npos)
        << get[0].path;
    const CloudTrackedFile* tracked = cloudFindTrackedFile("SaveGame0.save");
    ASSERT_NE(tracked, nullptr);
    EXPECT_STREQ(tracked->LastModified, "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(tracked->Changed, 0);

    // The held buffer blocks gets, uploads, heads and exists checks until it is freed.
    onlinetest::LogCapture log;
    EXPECT_EQ(cloudStartGet("a"), 0);
    EXPECT_EQ(cloudStartUpload("a", "text/plain", "x", 1), 0);
    EXPECT_EQ(cloudStartExistsCheck("a"), 0);
    EXPECT_EQ(cloudStartHead("a"), 0);
    EXPECT_TRUE(log.Has("*** cloud buffer not free. waiting...\n"));
    EXPECT_FALSE(cloudIsBusy());
    cloudFreeBuffer();
    EXPECT_EQ(cloudGetBuffer(), nullptr);
    EXPECT_EQ(cloudGetBufferSize(), 0);
    EXPECT_EQ(cloudStartGet("a"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Buffer(), "body of a");
    cloudFreeBuffer();
}

TEST_F(QxCloudTest, GetOutcomes)
{
    ASSERT_TRUE(SignIn());
    m_files["empty.bin"] = "";
    struct Case {
        std::string path;
        int32_t result;
        std::string buffer;
    };
    const std::vector<Case> cases = {
        {"dir/missing", -2, "<null>"},
        {"dir/broken", -2, "<null>"},
        {"empty.bin", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(cloudStartGet(c.path.c_str()), 1);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(cloudGetResult(), c.result);
        EXPECT_EQ(Buffer(), c.buffer);
        if (cloudGetBuffer()) {
            EXPECT_EQ(cloudGetBuffer()[0], 0);
        }
        cloudFreeBuffer();
    }
    EXPECT_EQ(cloudFindTrackedFile("dir/missing"), nullptr);

    // A long path is cut to its first 127 characters.
    const std::string longPath(200, 'p');
    ASSERT_EQ(cloudStartGet(longPath.c_str()), 1);
    ASSERT_TRUE(Settle());
    const auto sent = Traffic("ppp");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].path.find(std::string(kCloudMembers) + std::string(127, 'p') + "?ticket="), std::string::npos);
    cloudFreeBuffer();
}

TEST_F(QxCloudTest, SignedOutTitleFilesStillLoadAndMemberRequestsFailAtOnce)
{
    ASSERT_EQ(cloudStartGet("titles:appconfig.xml"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cloudGetResult(), 0);
    EXPECT_EQ(Buffer(), "body of appconfig.xml");
    const auto sent = Traffic("appconfig");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/Titles/vrxqz/pcvos/appconfig.xml");
    EXPECT_EQ(sent[0].Header("host").rfind("prod.titles.test", 0), 0u);
    cloudFreeBuffer();

    const size_t before = m_fake.Requests().size();
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(kind == 0   ? cloudStartGet("SaveGame0.save")
                  : kind == 1 ? cloudStartHead("SaveGame0.save")
                  : kind == 2 ? cloudStartExistsCheck("SaveGame0.save")
                              : cloudStartPublicUpload("x/y.png", "image/png", "x", 1),
                  1);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(cloudGetResult(), kind == 3 ? -1 : -2);
        EXPECT_EQ(cloudGetBuffer(), nullptr);
    }
    EXPECT_EQ(m_fake.Requests().size(), before) << "nothing is sent without a ticket";
}

TEST_F(QxCloudTest, UploadSendsTheMultipartBodyByteForByte)
{
    ASSERT_TRUE(SignIn());
    const std::string data("he\0llo\r\n--\0", 11);
    const std::string boundary = "----" + CloudSha1Hex(data);
    ASSERT_EQ(boundary.size(), 44u);
    EXPECT_EQ(cloudGetLastResult(), 0) << "before the first upload";

    std::string copy = data;
    ASSERT_EQ(cloudStartUpload("saves/SaveGame1.save", "application/octet-stream", copy.data(), int32_t(copy.size())),
              1);
    copy.assign(copy.size(), 'Z'); // the module keeps its own copy
    EXPECT_EQ(cloudStartUpload("b", "t", "x", 1), 0) << "busy";
    cloudUpdate(); // send
    EXPECT_EQ(cloudGetLastResult(), 0);
    ASSERT_TRUE(WaitSlot(0));
    cloudUpdate(); // wait
    EXPECT_EQ(cloudGetLastResult(), 1);
    EXPECT_TRUE(cloudIsBusy());
    cloudUpdate(); // closing frees the copy
    EXPECT_FALSE(cloudIsBusy());
    EXPECT_EQ(cloudGetBuffer(), nullptr);
    EXPECT_EQ(cloudGetResult(), 0);

    const auto sent = Traffic();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_NE(sent[0].path.find(std::string(kCloudMembers) + "saves/" + kCloudTicketQuery), std::string::npos) << sent[0].path;
    EXPECT_EQ(sent[0].Header("content-type"), "multipart/form-data, boundary=" + boundary);
    const std::string expected = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"SaveGame1.save\""
                                 "\r\nContent-Type: application/octet-stream\r\n\r\n" +
                                 data + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(sent[0].body, expected);

    // The same data gives the same boundary; a failed upload reads -1.
    m_uploadStatus = 500;
    ASSERT_EQ(cloudStartUpload("SaveGame1.save", "application/octet-stream", data.data(), int32_t(data.size())), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cloudGetResult(), -2);
    EXPECT_EQ(cloudGetLastResult(), -1);
    EXPECT_EQ(Traffic().back().Header("content-type"), "multipart/form-data, boundary=" + boundary);

    // An upload that ends early for want of a ticket keeps the last result.
    authClearCredentials();
    ASSERT_EQ(cloudStartUpload("SaveGame1.save", "application/octet-stream", "x", 1), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cloudGetResult(), -2);
    EXPECT_EQ(cloudGetLastResult(), -1);
    EXPECT_EQ(cloudGetBuffer(), nullptr);
}

TEST_F(QxCloudTest, PublicUploadPublishesAndLeavesTheLastResultAlone)
{
    ASSERT_TRUE(SignIn());
    ASSERT_EQ(cloudStartUpload("a.txt", "text/plain", "1", 1), 1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(cloudGetLastResult(), 1);

    ASSERT_EQ(cloudStartPublicUpload("shots/pic.png", "image/png", "PNG", 3), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cloudGetResult(), 0);
    EXPECT_STREQ(cloudGetPublicLocation(), "https://cdn.test/pub/42");
    EXPECT_EQ(cloudGetLastResult(), 1);
    EXPECT_EQ(cloudGetBuffer(), nullptr);
    const FakeRequest sent = Traffic().back();
    EXPECT_NE(sent.path.find(std::string(kCloudMembers) + "shots/publish/VX1" + kCloudTicketQuery), std::string::npos)
        << sent.path;
    EXPECT_EQ(sent.Header("content-type"), "multipart/form-data, boundary=----" + CloudSha1Hex("PNG"));
    EXPECT_NE(sent.body.find("filename=\"pic.png\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n"), std::string::npos);
}

TEST_F(QxCloudTest, HeadsAndExistsChecks)
{
    ASSERT_TRUE(SignIn());
    const char* save = "SaveGame1.save";
    // First stamp: stored only.
    ASSERT_EQ(cloudStartHead(save), 1);
    cloudUpdate();
    ASSERT_TRUE(WaitSlot(0));
    cloudUpdate();
    EXPECT_TRUE(cloudIsBusy());
    cloudUpdate();
    EXPECT_FALSE(cloudIsBusy());
    EXPECT_EQ(Traffic().back().method, "HEAD");
    EXPECT_STREQ(cloudFindTrackedFile(save)->LastModified, "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_FALSE(cloudIsTrackedFileChanged(save));
    // Same stamp: nothing changes; a new stamp marks the file.
    ASSERT_EQ(cloudStartHead(save), 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(cloudIsTrackedFileChanged(save));
    SetStamp("Wed, 02 Dec 2026 10:00:00 GMT");
    ASSERT_EQ(cloudStartHead(save), 1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(cloudIsTrackedFileChanged(save));
    EXPECT_STREQ(cloudFindTrackedFile(save)->LastModified, "Wed, 02 Dec 2026 10:00:00 GMT");
    cloudClearTrackedFileChanged(save);
    EXPECT_FALSE(cloudIsTrackedFileChanged(save));
    // A head that fails keeps the stamp.
    ASSERT_EQ(cloudStartHead("missing"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cloudGetResult(), -2);

    struct Case {
        const char* path;
        int32_t result;
        bool exists;
    };
    for (const Case& c : {Case{"there.bin", 0, true}, Case{"missing", 0, false}, Case{"broken", -2, false}}) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(cloudStartExistsCheck(c.path), 1);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(cloudGetResult(), c.result);
        EXPECT_EQ(cloudGetFileExists(), c.exists);
        EXPECT_EQ(cloudGetBuffer(), nullptr);
    }
}

TEST_F(QxCloudTest, TrackedFilesAndChangeNotices)
{
    EXPECT_EQ(sizeof(CloudTrackedFile), 193u);
    EXPECT_EQ(offsetof(CloudTrackedFile, Path), 1u);
    EXPECT_EQ(offsetof(CloudTrackedFile, LastModified), 129u);
    EXPECT_NE(cloudFindTrackedFile("SaveGame0.save"), nullptr);
    EXPECT_NE(cloudFindTrackedFile("SaveGame1.save"), nullptr);
    EXPECT_EQ(cloudFindTrackedFile("VRXQZ/appgame.json"), nullptr);
    cloudTrackGameFile("VRXQZ/appgame.json");
    ASSERT_NE(cloudFindTrackedFile("VRXQZ/appgame.json"), nullptr);

    cloudMarkMemberFileChanged("/members/qx/VX1/SaveGame0.save");
    EXPECT_FALSE(cloudIsTrackedFileChanged("SaveGame0.save")) << "nobody signed in";

    ASSERT_TRUE(SignIn());
    for (const char* other : {"/members/qx/VX2/SaveGame0.save", "/members/xx/VX1/SaveGame0.save",
                              "/members/qx/VX1/SaveGame0.sav", "/members/qx/VX1/other.save", "SaveGame0.save"}) {
        cloudMarkMemberFileChanged(other);
        EXPECT_FALSE(cloudIsTrackedFileChanged("SaveGame0.save")) << other;
    }
    cloudMarkMemberFileChanged("/members/qx/VX1/SaveGame0.save");
    EXPECT_TRUE(cloudIsTrackedFileChanged("SaveGame0.save"));
    EXPECT_FALSE(cloudIsTrackedFileChanged("SaveGame1.save"));
    cloudMarkMemberFileChanged("/members/qx/VX1/VRXQZ/appgame.json");
    EXPECT_TRUE(cloudIsTrackedFileChanged("VRXQZ/appgame.json"));
}

TEST_F(QxCloudTest, GameThreadStartsAndPollsWhileTheUiTickSteps)
{
    ASSERT_TRUE(SignIn());
    std::atomic<bool> done{false};
    std::vector<std::string> got;
    std::vector<int32_t> uploads;
    std::thread game([&] {
        for (int round = 0; round < 6; ++round) {
            const std::string name = "file" + std::to_string(round);
            while (!cloudStartGet(name.c_str()))
                std::this_thread::yield();
            while (cloudIsBusy())
                std::this_thread::yield();
            const uint8_t* b = cloudGetBuffer();
            got.push_back(b ? std::string(reinterpret_cast<const char*>(b), size_t(cloudGetBufferSize())) : "<null>");
            cloudFreeBuffer();
            while (!cloudStartUpload(name.c_str(), "text/plain", name.data(), int32_t(name.size())))
                std::this_thread::yield();
            while (cloudIsBusy() || cloudGetLastResult() == 0)
                std::this_thread::yield();
            uploads.push_back(cloudGetLastResult());
        }
        done = true;
    });
    const bool finished = PumpUntil([&] { return done.load(); }, qxUpdate);
    if (!finished)
        m_fake.ReleaseHeld();
    game.join();
    ASSERT_TRUE(finished);
    ASSERT_EQ(got.size(), 6u);
    for (int round = 0; round < 6; ++round) {
        EXPECT_EQ(got[size_t(round)], "body of file" + std::to_string(round));
        EXPECT_EQ(uploads[size_t(round)], 1);
    }
}

} // namespace
