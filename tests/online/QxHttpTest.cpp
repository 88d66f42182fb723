// The four HTTP slots against a loopback HTTPS service: queueing on slot 0, replies and their headers, time-outs,
// encrypted requests and refused replies, long-poll messages and the duplicate-login sign-out.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxModules.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

std::string HttpDate(time_t when)
{
    char text[64];
    tm parts{};
    gmtime_r(&when, &parts);
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

class QxHttpTest : public onlinetest::ServiceTestBase {};

TEST_F(QxHttpTest, SecondStartInOneTickWaitsUntilTheFirstIsReleased)
{
    m_fake.SetHandler([](const FakeRequest& req) { return FakeReply{200, {}, "reply to " + req.body}; });
    const std::string url = Url("/a");
    EXPECT_EQ(httpStartPost(url.c_str(), "first", nullptr, 0, 0, false), 1);
    EXPECT_EQ(httpStartPost(url.c_str(), "second", nullptr, 0, 0, false), 0);
    ASSERT_TRUE(WaitSlot(0));
    EXPECT_EQ(httpStartPost(url.c_str(), "second", nullptr, 0, 0, false), 0) << "a reply not released blocks the slot";
    int32_t status = 0;
    EXPECT_EQ(Response(0, &status), "reply to first");
    EXPECT_EQ(status, 200);
    httpRelease(0);
    EXPECT_EQ(httpStartPost(url.c_str(), "second", nullptr, 0, 0, false), 1);
    ASSERT_TRUE(WaitSlot(0));
    EXPECT_EQ(Response(0, &status), "reply to second");
    httpRelease(0);
    ASSERT_EQ(m_fake.Requests().size(), 2u);
    EXPECT_EQ(m_fake.Requests()[1].body, "second");
    EXPECT_EQ(m_fake.Requests()[1].Header("user-agent"), "") << "plain requests carry no service user-agent";
}

TEST_F(QxHttpTest, RepliesKeepStatusBodyAndHeaders)
{
    int32_t status = -9;
    int32_t length = 0;
    const char* fresh = httpGetResponse(&length, &status, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh, "error");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 6);

    const std::string longLocation = "https://x.test/" + std::string(300 - 15, 'L');
    const time_t hourAhead = time(nullptr) + 3600;
    m_fake.SetHandler([&](const FakeRequest& req) {
        if (req.path == "/missing")
            return FakeReply{404, {{"Date", HttpDate(hourAhead)}}, "not here"};
        return FakeReply{302, {{"Location", longLocation}, {"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, ""};
    });
    const std::string missing = Url("/missing");
    ASSERT_EQ(httpStartGet(missing.c_str(), nullptr, 1), 1);
    ASSERT_TRUE(WaitSlot(1));
    EXPECT_EQ(Response(1, &status), "not here");
    EXPECT_EQ(status, 404);
    EXPECT_FALSE(httpIsSuccess(status));
    EXPECT_NEAR(httpGetServerTimeOffset(), 3600, 5);
    httpRelease(1);
    EXPECT_EQ(Response(1, &status), std::string("error", 6));
    EXPECT_EQ(status, 404) << "a 404 stays until the next reply";

    const std::string moved = Url("/moved");
    ASSERT_EQ(httpStartHead(moved.c_str(), 1), 1);
    ASSERT_TRUE(WaitSlot(1));
    EXPECT_EQ(Response(1, &status), "");
    EXPECT_EQ(status, 302);
    EXPECT_EQ(std::string(httpGetLocation(1)), longLocation.substr(0, 255));
    EXPECT_STREQ(httpGetLastModified(1), "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_NEAR(httpGetServerTimeOffset(), 3600, 5) << "a reply without Date leaves the offset";
    httpRelease(1);
    ASSERT_EQ(m_fake.Requests().size(), 2u);
    EXPECT_EQ(m_fake.Requests()[1].method, "HEAD");
}

TEST_F(QxHttpTest, ExtraHeadersSplitAtPlusOnly)
{
    m_fake.SetHandler([](const FakeRequest&) { return FakeReply{200, {}, "ok"}; });
    const std::string url = Url("/h");
    const struct {
        const char* extra;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"X-Form:multipart/form-data, boundary=--b0undary", {{"x-form", "multipart/form-data, boundary=--b0undary"}}},
        {"X-Form:a, b+X-Second:2", {{"x-form", "a, b"}, {"x-second", "2"}}},
        {"X-Spaced: v w", {{"x-spaced", "v w"}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(httpStartGet(url.c_str(), c.extra, 0), 1);
        ASSERT_TRUE(WaitSlot(0));
        httpRelease(0);
        const FakeRequest req = m_fake.Requests().back();
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(req.Count(name), 1) << c.extra;
            EXPECT_EQ(req.Header(name), value) << c.extra;
        }
    }
}

TEST_F(QxHttpTest, TimeOutsGiveMinusTwoTwiceThenMinusOne)
{
    httpSetTimeouts(1, 1);
    bool stall = true;
    m_fake.SetHandler([&](const FakeRequest&) {
        FakeReply r{200, {}, "fine"};
        r.stall = stall;
        return r;
    });
    const std::string url = Url("/slow");
    auto attempt = [&](std::string* text) {
        EXPECT_EQ(httpStartGet(url.c_str(), nullptr, 0), 1);
        EXPECT_TRUE(WaitSlot(0));
        int32_t status = 0;
        *text = Response(0, &status);
        httpRelease(0);
        return status;
    };
    std::string text;
    EXPECT_EQ(attempt(&text), -2);
    EXPECT_EQ(text, std::string("Timeout", 8));
    EXPECT_EQ(attempt(&text), -2);
    EXPECT_EQ(attempt(&text), -1);
    EXPECT_EQ(text, std::string("Timeout", 8));
    EXPECT_EQ(httpGetSlot(0)->RetryCount, 0) << "releasing a -1 clears the count";
    EXPECT_EQ(attempt(&text), -2);
    stall = false;
    EXPECT_EQ(attempt(&text), 200);
    EXPECT_EQ(text, "fine");
    stall = true;
    EXPECT_EQ(attempt(&text), -2) << "a reply in between starts the count again";
    EXPECT_EQ(attempt(&text), -2);
    m_fake.ReleaseHeld();
}

TEST_F(QxHttpTest, EncryptedPostIsSealedAndItsReplyOpened)
{
    std::string seen;
    m_fake.SetHandler([&](const FakeRequest& req) {
        seen = Opened(req);
        return Sealed("<Status>1</Status><Echo>" + seen + "</Echo>");
    });
    const std::string url = Url("/gameservices/auth.asmx/CreateTicketQx");
    const std::string body = "email=a%40b.test&password=pw";
    ASSERT_EQ(httpStartPost(url.c_str(), body.c_str(), "Content-Type:text/plain+X-Extra:1+user-agent:mine", 0, 0,
                            true),
              1);
    ASSERT_TRUE(WaitSlot(0));
    int32_t status = 0;
    EXPECT_EQ(Response(0, &status), "<Status>1</Status><Echo>" + body + "</Echo>");
    EXPECT_EQ(status, 200);
    httpRelease(0);
    EXPECT_EQ(seen, body);
    const FakeRequest req = m_fake.Requests().back();
    EXPECT_EQ(req.body.size(), body.size() + 36);
    EXPECT_EQ(req.Count("content-type"), 1);
    EXPECT_EQ(req.Header("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(req.Count("user-agent"), 1);
    EXPECT_EQ(testkit::ServiceCipherServer::OpenUserAgent(req.Header("user-agent")), std::string("e=1,t=vrxqz,p=ios,v=") + cfgGetVersion());
    EXPECT_EQ(req.Header("x-extra"), "1");
    EXPECT_EQ(m_provider.taken, m_provider.given);
}

TEST_F(QxHttpTest, RepliesThatFailTheChecksAreNotHandedOn)
{
    std::string mode;
    m_fake.SetHandler([&](const FakeRequest&) {
        if (mode == "forged")
            return FakeReply{200, {}, "<Status>1</Status><Ticket>forged</Ticket>"};
        FakeReply r = Sealed("<Status>1</Status><Ticket>real</Ticket>");
        r.body[r.body.size() / 2] ^= 0x20;
        return r;
    });
    const std::string url = Url("/gameservices/auth.asmx/CreateTicketQx");
    for (const char* m : {"forged", "tampered"}) {
        mode = m;
        ASSERT_EQ(httpStartPost(url.c_str(), "x=1", nullptr, 0, 0, true), 1);
        ASSERT_TRUE(WaitSlot(0));
        int32_t status = 0;
        EXPECT_EQ(Response(0, &status), std::string("Timeout", 8)) << m;
        httpRelease(0);
    }

    m_provider.salt.clear();
    const int before = m_fake.Connections();
    ASSERT_EQ(httpStartPost(url.c_str(), "x=1", nullptr, 0, 0, true), 1);
    int32_t status = 0;
    EXPECT_EQ(Response(0, &status), std::string("Timeout", 8));
    EXPECT_EQ(status, -1);
    httpRelease(0);
    for (int i = 0; i < 50; ++i)
        httpUpdate();
    EXPECT_EQ(m_fake.Connections(), before) << "nothing is sent without the salt";
}

TEST_F(QxHttpTest, LongPollCutsItsStreamIntoMessages)
{
    m_fake.SetHandler([](const FakeRequest&) {
        FakeReply r;
        r.chunks = {"{\"vos.a\":\"1\"}{\"vos.b\":", "\"x}{\"}", "\r\n{\"vos.c\":\"3\"}"};
        return r;
    });
    const std::string url = Url("/presence");
    ASSERT_EQ(httpStartLongPoll(url.c_str(), "ticket=t", nullptr, 2), 1);
    ASSERT_TRUE(WaitSlot(2));
    std::vector<std::string> messages;
    while (char* m = httpPopMessage(2)) {
        messages.push_back(m);
        qxmemFree(m);
    }
    const std::vector<std::string> expected = {"{\"vos.a\":\"1\"}", "{\"vos.b\":\"x}{\"}", "{\"vos.c\":\"3\"}", ""};
    EXPECT_EQ(messages, expected);
    httpRelease(2);
    EXPECT_EQ(httpPopMessage(0), nullptr) << "only a long-poll slot has messages";

    m_fake.SetHandler([](const FakeRequest&) {
        FakeReply r;
        std::string all;
        for (int i = 0; i < 40; ++i)
            all += "{\"n\":\"" + std::to_string(i) + "\"}";
        r.chunks = {all};
        return r;
    });
    onlinetest::LogCapture log;
    ASSERT_EQ(httpStartLongPoll(url.c_str(), "ticket=t", nullptr, 2), 1);
    ASSERT_TRUE(WaitSlot(2));
    EXPECT_TRUE(log.Has("*** http2: Message queue full.\n"));
    int count = 0;
    while (char* m = httpPopMessage(2)) {
        ++count;
        qxmemFree(m);
    }
    EXPECT_EQ(count, 32);
    httpRelease(2);
}

TEST_F(QxHttpTest, ServerOutsideTheTrustedCaIsRefused)
{
    m_fake.SetHandler([](const FakeRequest&) { return FakeReply{200, {}, "should not arrive"}; });
    testkit::FakeService stranger({"prod.gs.test"});
    httpSetCaFile(stranger.CaFile().c_str());
    const std::string url = Url("/a");
    ASSERT_EQ(httpStartGet(url.c_str(), nullptr, 0), 1);
    ASSERT_TRUE(WaitSlot(0));
    int32_t status = 0;
    EXPECT_EQ(Response(0, &status), std::string("Timeout", 8));
    EXPECT_EQ(status, -1);
    httpRelease(0);
    EXPECT_TRUE(m_fake.Requests().empty());
}

TEST_F(QxHttpTest, DuplicateLoginInAnyReplyAsksForSignOut)
{
    authTakeSignOutReason();
    m_fake.SetHandler([](const FakeRequest&) {
        return FakeReply{500, {}, "<Error Code=\"AuthenticationFailed\" CodeEx=\"DupLogin\" />"};
    });
    const std::string url = Url("/titles/file");
    ASSERT_EQ(httpStartGet(url.c_str(), nullptr, 0), 1);
    ASSERT_TRUE(WaitSlot(0));
    EXPECT_EQ(authTakeSignOutReason(), 0) << "nothing before the reply is read";
    int32_t status = 0;
    Response(0, &status);
    httpRelease(0);
    EXPECT_EQ(authTakeSignOutReason(), 1);
}

} // namespace
