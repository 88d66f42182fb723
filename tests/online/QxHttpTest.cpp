// The four HTTP slots against a loopback HTTPS service: queueing on slot 0, replies and their headers, time-outs,
// the speed limit and deadlines, the reply cap, malformed replies, encrypted requests and refused replies,
// certificates, long-poll messages and the duplicate-login sign-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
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

class QxHttpTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        httpSetDeadlines(0, 0);
    }
    void TearDown() override
    {
        httpSetDeadlines(0, 0);
        ServiceTestBase::TearDown();
    }
    // Ends the slot's request the way a module does, answering its status and text.
    int32_t Finish(int32_t slot, std::string* text)
    {
        EXPECT_TRUE(WaitSlot(slot));
        int32_t status = 0;
        *text = Response(slot, &status);
        httpRelease(slot);
        return status;
    }
};

// A raw reply: the status line and the given header lines, then the body.
std::string RawReply(const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

std::vector<std::string> PopAll(int32_t slot)
{
    std::vector<std::string> out;
    while (char* m = httpPopMessage(slot)) {
        out.push_back(m);
        qxmemFree(m);
    }
    return out;
}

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
    std::atomic<bool> stall{true};   // read by the server's thread
    m_fake.SetHandler([&](const FakeRequest&) {
        FakeReply r{200, {}, "fine"};
        r.stall = stall.load();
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

TEST_F(QxHttpTest, CertificatesThatDoNotVouchForTheHostAreRefused)
{
    m_fake.SetHandler([](const FakeRequest&) { return FakeReply{200, {}, "should not arrive"}; });
    // A CA the client does not trust, and a trusted CA whose certificate names another host.
    testkit::FakeService stranger({"prod.gs.test"});
    testkit::FakeService elsewhere({"elsewhere.test"});
    elsewhere.SetHandler([](const FakeRequest&) { return FakeReply{200, {}, "should not arrive"}; });
    const struct {
        const char* name;
        std::string caFile;
        testkit::FakeService* server;
    } cases[] = {
        {"untrusted CA", stranger.CaFile(), &m_fake},
        {"another name", elsewhere.CaFile(), &elsewhere},
    };
    for (const auto& c : cases) {
        httpSetCaFile(c.caFile.c_str());
        const std::string port = std::to_string(c.server->Port());
        const std::string resolve = "prod.gs.test:" + port + ":127.0.0.1";
        httpSetResolveList(resolve.c_str());
        const std::string url = "https://prod.gs.test:" + port + "/a";
        ASSERT_EQ(httpStartGet(url.c_str(), nullptr, 0), 1) << c.name;
        std::string text;
        EXPECT_EQ(Finish(0, &text), -1) << c.name;
        EXPECT_EQ(text, std::string("Timeout", 8)) << c.name;
        EXPECT_TRUE(c.server->Requests().empty()) << c.name;
    }
    elsewhere.DropHandler();
}

TEST_F(QxHttpTest, SlowRequestsEndAtTheSpeedLimitOrTheirDeadline)
{
    // 2 bytes a second: below the speed limit, so the idle time-out ends it however long the deadline is.
    FakeReply trickle;
    trickle.raw = RawReply("Content-Length: 100000\r\n", std::string(100000, 't'));
    trickle.rawPiece = 1;
    trickle.rawGapMs = 500;
    // Far above the speed limit, but the whole reply would take about a minute.
    FakeReply steady;
    steady.raw = RawReply("Content-Length: " + std::to_string(kHttpMaxReplyBytes) + "\r\n",
                          std::string(size_t(kHttpMaxReplyBytes), 's'));
    steady.rawPiece = 4096;
    steady.rawGapMs = 50;
    // A long poll that keeps sending messages: never idle.
    FakeReply stream;
    for (int i = 0; i < 2000; ++i)
        stream.chunks.push_back("{\"vos.n\":\"" + std::to_string(i) + "\"}");
    stream.holdOpen = true;
    const struct {
        const char* name;
        const FakeReply* reply;
        int32_t slot;
        bool longPoll;
        int32_t idleSeconds, deadlineSeconds;
    } cases[] = {
        {"trickle", &trickle, 0, false, 1, 600},
        {"steady", &steady, 1, false, 0, 2},
        {"streaming long poll", &stream, 2, true, 0, 2},
    };
    for (const auto& c : cases) {
        m_fake.SetHandler([&](const FakeRequest&) { return *c.reply; });
        httpSetTimeouts(c.idleSeconds, c.idleSeconds);
        httpSetDeadlines(c.deadlineSeconds, c.deadlineSeconds);
        const std::string url = Url("/slow");
        ASSERT_EQ(c.longPoll ? httpStartLongPoll(url.c_str(), "ticket=t", nullptr, c.slot)
                             : httpStartGet(url.c_str(), nullptr, c.slot),
                  1)
            << c.name;
        std::vector<std::string> messages;
        if (c.longPoll) {
            // The queue holds 32 messages: take them as they come.
            ASSERT_TRUE(PumpUntil([&] {
                for (const std::string& m : PopAll(c.slot))
                    messages.push_back(m);
                return !httpGetSlot(c.slot)->Busy;
            })) << c.name;
        }
        std::string text;
        EXPECT_EQ(Finish(c.slot, &text), -2) << c.name << ": a time-out, which may be retried";
        EXPECT_EQ(text, std::string("Timeout", 8)) << c.name;
        if (c.longPoll) {
            ASSERT_FALSE(messages.empty()) << c.name;
            EXPECT_EQ(messages.front(), "{\"vos.n\":\"0\"}") << c.name;
        }
    }
}

TEST_F(QxHttpTest, RepliesOverTheCapFailLikeALostConnection)
{
    const std::string whole(size_t(kHttpMaxReplyBytes), 'w');
    FakeReply atCap{200, {}, whole};
    FakeReply announced;
    announced.raw = RawReply("Content-Length: " + std::to_string(kHttpMaxReplyBytes + 1) + "\r\n", "x");
    FakeReply grown; // chunked, so no length is announced
    grown.chunks = {whole.substr(0, size_t(kHttpMaxReplyBytes) / 2), whole.substr(0, size_t(kHttpMaxReplyBytes) / 2),
                    "x"};
    grown.chunkGapMs = 0;
    // A HEAD reply announces the length of a body it does not send.
    FakeReply headOfBig{200, {}, whole + "x"};
    const struct {
        const char* name;
        const FakeReply* reply;
        bool head;
        int32_t status;
    } cases[] = {
        {"body of the cap", &atCap, false, 200},
        {"longer body announced", &announced, false, -1},
        {"body grown past the cap", &grown, false, -1},
        {"HEAD of a longer body", &headOfBig, true, 200},
    };
    const std::string url = Url("/big");
    for (const auto& c : cases) {
        m_fake.SetHandler([&](const FakeRequest&) { return *c.reply; });
        onlinetest::LogCapture log;
        ASSERT_EQ(c.head ? httpStartHead(url.c_str(), 0) : httpStartGet(url.c_str(), nullptr, 0), 1) << c.name;
        ASSERT_TRUE(WaitSlot(0)) << c.name;
        int32_t status = 0;
        int32_t length = 0;
        const char* body = httpGetResponse(&length, &status, 0);
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        if (c.status == 200) {
            EXPECT_EQ(length, c.head ? 0 : kHttpMaxReplyBytes) << c.name;
            EXPECT_EQ(httpGetSlot(0)->BodyLen, length) << c.name;
        } else {
            // Only the head is compared, so that a failure does not print megabytes.
            EXPECT_EQ(length, 8) << c.name;
            EXPECT_EQ(std::string(body, std::min<size_t>(size_t(length), 16)), std::string("Timeout", 8)) << c.name;
            EXPECT_EQ(httpGetSlot(0)->Body, nullptr) << c.name;
            EXPECT_TRUE(log.Has("*** http0: Reply over 4194304 bytes refused.\n")) << c.name;
        }
        httpRelease(0);
    }
}

TEST_F(QxHttpTest, MalformedRepliesFailLikeALostConnection)
{
    const struct {
        const char* name;
        std::string raw;
    } cases[] = {
        {"status line without a code", "HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok"},
        {"no status line", "hello there\r\n\r\n"},
        {"short body", RawReply("Content-Length: 100\r\n", "only ten b")},
        {"bad chunk size", RawReply("Transfer-Encoding: chunked\r\n", "zz\r\nok\r\n0\r\n\r\n")},
        {"chunked body cut off", RawReply("Transfer-Encoding: chunked\r\n", "10\r\nonly six")},
        {"header without a colon", RawReply("NoColonHere\r\nContent-Length: 2\r\n", "ok")},
        {"200 KiB header", RawReply("X-Big: " + std::string(200 * 1024, 'h') + "\r\nContent-Length: 2\r\n", "ok")},
    };
    const std::string url = Url("/bad");
    for (const auto& c : cases) {
        m_fake.SetHandler([&](const FakeRequest&) {
            FakeReply r;
            r.raw = c.raw;
            return r;
        });
        ASSERT_EQ(httpStartGet(url.c_str(), nullptr, 0), 1) << c.name;
        std::string text;
        EXPECT_EQ(Finish(0, &text), -1) << c.name;
        EXPECT_EQ(text, std::string("Timeout", 8)) << c.name;
    }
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

TEST_F(QxHttpTest, LongPollDropsAnOverlongMessageAndKeepsTheRest)
{
    m_fake.SetHandler([](const FakeRequest&) {
        FakeReply r;
        r.chunks.push_back("{\"vos.a\":\"1\"}{\"vos.big\":\"");
        for (int i = 0; i < 64; ++i)
            r.chunks.push_back(std::string(64 * 1024, 'b'));
        r.chunks.push_back("\"}{\"vos.c\":\"3\"}");
        r.chunkGapMs = 0;
        return r;
    });
    onlinetest::LogCapture log;
    const std::string url = Url("/presence");
    ASSERT_EQ(httpStartLongPoll(url.c_str(), "ticket=t", nullptr, 2), 1);
    ASSERT_TRUE(WaitSlot(2));
    int32_t status = 0;
    Response(2, &status);
    EXPECT_EQ(status, 200);
    const std::vector<std::string> expected = {"{\"vos.a\":\"1\"}", "{\"vos.c\":\"3\"}", ""};
    EXPECT_EQ(PopAll(2), expected);
    httpRelease(2);
    EXPECT_TRUE(log.Has("*** http2: Message over 65536 bytes dropped.\n"));
}

// The splitter fed directly: how the stream is cut does not change the messages, every byte is looked at once,
// and an object longer than the limit is dropped without holding more than the limit.
// A reply handed to the slot without a connection ends it as the same reply over a connection does: status, body,
// the headers kept and the long poll's messages.
TEST_F(QxHttpTest, AFedReplyEndsTheSlotAsTheSameReplyOverAConnection)
{
    struct Case {
        const char* what;
        int32_t kind;   // 0 GET, 1 POST, 2 encrypted POST, 3 long poll
        int status;
        std::vector<std::string> headers;
        std::string body;
    };
    const Case cases[] = {
        {"moved", 0, 302, {"Location: https://x.test/next", "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT"}, "gone"},
        {"server error", 1, 500, {"Content-Type: text/xml"}, "<Error Code=\"-7\" />"},
        {"sealed", 2, 200, {}, "<Status>1</Status><Ticket>T</Ticket>"},
        {"long poll", 3, 200, {}, "{\"vos.a\":\"1\"}{\"vos.b\":\"}\"} {\"vos.c\":3}"},
    };
    struct Outcome {
        int32_t status;
        std::string body, location, lastModified;
        std::vector<std::string> messages;
    };
    auto start = [&](const Case& c) {
        const int32_t slot = c.kind == 3 ? 2 : 0;
        const std::string url = Url("/fed");
        const int32_t started = c.kind == 0   ? httpStartGet(url.c_str(), nullptr, slot)
                                : c.kind == 3 ? httpStartLongPoll(url.c_str(), "t=1", nullptr, slot)
                                              : httpStartPost(url.c_str(), "t=1", nullptr, 0, slot, c.kind == 2);
        EXPECT_EQ(started, 1);
        return slot;
    };
    auto outcome = [&](int32_t slot) {
        Outcome o;
        o.body = Response(slot, &o.status);
        o.location = httpGetLocation(slot);
        o.lastModified = httpGetLastModified(slot);
        o.messages = PopAll(slot);
        httpRelease(slot);
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = c.kind == 2 ? Sealed(c.body).body : c.body;
        std::string head = "HTTP/1.1 " + std::to_string(c.status) + " X\r\n";
        for (const std::string& h : c.headers)
            head += h + "\r\n";
        m_fake.SetHandler([&](const FakeRequest&) {
            FakeReply r;
            r.raw = head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            return r;
        });
        int32_t slot = start(c);
        ASSERT_TRUE(WaitSlot(slot));
        const Outcome sent = outcome(slot);

        slot = start(c);
        HttpFedReply fed;
        fed.status = c.status;
        fed.headerLines.push_back("HTTP/1.1 " + std::to_string(c.status) + " X\r\n");
        for (const std::string& h : c.headers)
            fed.headerLines.push_back(h + "\r\n");
        fed.headerLines.push_back("\r\n");
        fed.bodyPieces = {body.substr(0, body.size() / 2), body.substr(body.size() / 2)};
        ASSERT_TRUE(httpFeedReply(slot, fed));
        EXPECT_FALSE(httpGetSlot(slot)->Busy);
        const Outcome fedOutcome = outcome(slot);
        EXPECT_EQ(fedOutcome.status, sent.status);
        EXPECT_EQ(fedOutcome.body, sent.body);
        EXPECT_EQ(fedOutcome.location, sent.location);
        EXPECT_EQ(fedOutcome.lastModified, sent.lastModified);
        EXPECT_EQ(fedOutcome.messages, sent.messages);
    }
    EXPECT_FALSE(httpFeedReply(0, HttpFedReply{})) << "a slot with no request takes no reply";
}

TEST(HttpMessageSplitterTest, MessagesDoNotDependOnHowTheStreamIsCut)
{
    const std::string stream = "noise{\"a\":\"}{\\\"\"}\r\n{\"b\":{\"c\":\"1\"}}x{}";
    const std::vector<std::string> expected = {"{\"a\":\"}{\\\"\"}", "{\"b\":{\"c\":\"1\"}}", "{}"};
    for (size_t piece : {stream.size(), size_t(1), size_t(2), size_t(5)}) {
        HttpMessageSplitter splitter;
        std::vector<std::string> got;
        for (size_t from = 0; from < stream.size(); from += piece)
            splitter.Feed(stream.data() + from, std::min(piece, stream.size() - from),
                          [&](const std::string& m) { got.push_back(m); });
        EXPECT_EQ(got, expected) << "pieces of " << piece;
        EXPECT_EQ(splitter.Scanned(), stream.size()) << "pieces of " << piece;
        EXPECT_EQ(splitter.Pending(), 0u);
    }
}

TEST(HttpMessageSplitterTest, AnUnclosedObjectIsScannedOnceAndCapped)
{
    HttpMessageSplitter splitter;
    std::vector<std::string> got;
    auto feed = [&](const std::string& bytes) {
        splitter.Feed(bytes.data(), bytes.size(), [&](const std::string& m) { got.push_back(m); });
    };
    uint64_t fed = 0;
    const std::string open = "{\"vos.big\":{";
    feed(open);
    fed += open.size();
    const std::string piece(1024, 'q');
    for (int i = 0; i < 4096; ++i) { // 4 MiB
        feed(piece);
        fed += piece.size();
        ASSERT_LE(splitter.Pending(), kHttpMaxMessageBytes);
    }
    EXPECT_EQ(splitter.Scanned(), fed) << "each byte looked at once";
    EXPECT_EQ(splitter.Dropped(), 1u);
    EXPECT_EQ(splitter.Pending(), 0u);
    const std::string rest = "}}{\"vos.c\":\"3\"}";
    feed(rest);
    const std::vector<std::string> expected = {"{\"vos.c\":\"3\"}"};
    EXPECT_EQ(got, expected);

    // The limit itself is kept, one byte more is not.
    HttpMessageSplitter small(8);
    got.clear();
    const std::string three = "{\"a\":12}{\"a\":123}{}";
    small.Feed(three.data(), three.size(), [&](const std::string& m) { got.push_back(m); });
    const std::vector<std::string> kept = {"{\"a\":12}", "{}"};
    EXPECT_EQ(got, kept);
    EXPECT_EQ(small.Dropped(), 1u);
}

} // namespace
