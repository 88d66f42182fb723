// Profile statistics against a loopback service: the write form, reading values back, the switch-off after a zero
// interval and blobs too large for the form.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "online/QxAuth.h"
#include "online/QxProfileStats.h"
#include "online/QxUtil.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

std::string Base64(const std::vector<uint8_t>& bytes)
{
    std::string out(12000, '\0');
    int32_t n = 0;
    EXPECT_EQ(utilBase64Encode(bytes.data(), int32_t(bytes.size()), int32_t(out.size()), out.data(), &n), 1);
    out.resize(size_t(n));
    return out;
}

std::string PercentEncoded(const std::string& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    utilUrlEncode(out.data(), out.data() + out.size(), text.c_str());
    return out.c_str();
}

class QxProfileStatsTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        m_fake.SetHandler([this](const FakeRequest& req) { return Answer(req); });
        authSetCredentials("a@b.test", "pw");
    }
    FakeReply Answer(const FakeRequest& req)
    {
        if (req.path.find("CreateTicketQx") != std::string::npos)
            return Sealed("<Result><Status>1</Status><Ticket>TK+1</Ticket><SecsUntilExpiration>3600"
                          "</SecsUntilExpiration></Result>");
        if (req.path.find("/profilestats.asmx/") != std::string::npos) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back(req.path.substr(req.path.rfind('/') + 1) + "?" + Opened(req));
            return Sealed(m_reply);
        }
        return FakeReply{404, {}, ""};
    }
    std::vector<std::string> Posts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posts;
    }
    bool Settle()
    {
        return PumpUntil([] { return !profilestatsIsBusy(); }, qxUpdate);
    }
    std::vector<uint8_t> Blob()
    {
        int32_t n = 0;
        const uint8_t* b = profilestatsGetBlob(&n);
        return std::vector<uint8_t>(b, b + n);
    }

    std::mutex m_lock;
    std::vector<std::string> m_posts;
    std::string m_reply = "<Result><Status>1</Status><SecsUntilNextWrite>180</SecsUntilNextWrite></Result>";
};

TEST_F(QxProfileStatsTest, WrittenBlobReadsBack)
{
    std::vector<uint8_t> blob;
    for (int i = 0; i < 90; ++i)
        blob.push_back(uint8_t(i * 37 + 251));
    const std::string text = Base64(blob);
    ASSERT_NE(text.find_first_of("+/"), std::string::npos) << "the fixture must need percent-encoding";

    profilestatsStartWrite(blob.data(), int32_t(blob.size()));
    EXPECT_TRUE(profilestatsIsBusy());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0], "WriteStats?ticket=TK%2B1&submission=" + PercentEncoded(text) + "&");

    std::vector<uint8_t> other(blob.rbegin(), blob.rend());
    m_reply = "<Result><Status>1</Status><Values>" + Base64(other) + "</Values></Result>";
    profilestatsStartRead();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Posts().size(), 2u);
    EXPECT_EQ(Posts()[1], "ReadAllStats?ticket=TK%2B1&");
    EXPECT_EQ(Blob(), other);
    EXPECT_EQ(profilestatsGetContext()->Interval, -1);

    // Values longer than 256 characters read as nothing.
    m_reply = "<Result><Status>1</Status><Values>" + std::string(300, 'A') + "</Values></Result>";
    profilestatsStartRead();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Blob().empty());
}

TEST_F(QxProfileStatsTest, AWriteDuringAReadCopiesTheBlobWithoutASecondRequest)
{
    profilestatsStartRead();
    const uint8_t blob[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    profilestatsStartWrite(blob, 9);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Blob(), std::vector<uint8_t>(blob, blob + 9));
}

TEST_F(QxProfileStatsTest, ZeroIntervalAfterAWriteSwitchesTheModuleOff)
{
    onlinetest::LogCapture log;
    m_reply = "<Result><Status>1</Status><SecsUntilNextWrite>0</SecsUntilNextWrite></Result>";
    const uint8_t blob[] = {9, 9, 9};
    profilestatsStartWrite(blob, 3);
    ASSERT_TRUE(PumpUntil([] { return profilestatsGetContext() == nullptr; }, qxUpdate));
    EXPECT_TRUE(log.Has("ProfileSTats: Exit"));
    EXPECT_FALSE(profilestatsIsBusy());
    profilestatsStartWrite(blob, 3);
    profilestatsStartRead();
    EXPECT_FALSE(profilestatsIsBusy());
    for (int i = 0; i < 20; ++i)
        qxUpdate();
    EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(QxProfileStatsTest, BlobsTooLargeForTheFormAreRefused)
{
    const struct {
        const char* name;
        std::vector<uint8_t> blob;
        bool sent;
    } cases[] = {
        {"4 KB of plain base64", std::vector<uint8_t>(4096, 0x00), true},
        {"over 6144 bytes", std::vector<uint8_t>(6145, 0x00), false},
        {"2100 bytes all encoded", std::vector<uint8_t>(2100, 0xFF), false},
    };
    size_t posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onlinetest::LogCapture log;
        profilestatsStartWrite(c.blob.data(), int32_t(c.blob.size()));
        EXPECT_EQ(profilestatsIsBusy(), c.sent);
        ASSERT_TRUE(Settle());
        posts += c.sent ? 1 : 0;
        EXPECT_EQ(Posts().size(), posts);
        EXPECT_EQ(log.Has("ProfileSTats: blob too large to submit."), !c.sent);
    }
}

} // namespace
