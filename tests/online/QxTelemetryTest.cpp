// Telemetry batches against a loopback service on an injected wall clock: record and batch texts, raw deflate,
// the server's intervals, records dropped while a batch is in flight and records from a second thread.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "online/QxAuth.h"
#include "online/QxEggTimer.h"
#include "online/QxTelemetry.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

std::atomic<uint64_t> g_telNow{0};
uint64_t TelNowClock() { return g_telNow.load(); }

// Inflates with the given window bits; empty with ok false when the stream is refused.
std::string Inflate(const std::string& data, int windowBits, bool* ok)
{
    z_stream z{};
    *ok = false;
    if (inflateInit2(&z, windowBits) != Z_OK)
        return {};
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    *ok = rc == Z_STREAM_END;
    return *ok ? out : std::string();
}

class QxTelemetryTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        g_telNow = 2'000'000;
        eggtimerSetClock(TelNowClock);
        ServiceTestBase::SetUp();
        m_fake.SetHandler([this](const FakeRequest& req) { return Answer(req); });
    }
    void TearDown() override
    {
        ServiceTestBase::TearDown();
        eggtimerSetClock(nullptr);
    }
    FakeReply Answer(const FakeRequest& req)
    {
        if (req.path.find("CreateTicketQx") != std::string::npos)
            return Sealed("<Result><Status>1</Status><Ticket>TK+1</Ticket><SecsUntilExpiration>3600"
                          "</SecsUntilExpiration></Result>");
        if (req.path.find("/telemetry.asmx/SubmitCompressed") != std::string::npos) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back(Opened(req));
            return Sealed(m_reply, m_status);
        }
        return FakeReply{404, {}, ""};
    }
    std::vector<std::string> Posts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posts;
    }
    void SignIn()
    {
        authSetCredentials("a@b.test", "pw");
        uint8_t failed = 0;
        authGetTicket(&failed);
        ASSERT_TRUE(PumpUntil([] { return !authIsBusy(); }, qxUpdate));
        for (int i = 0; i < 32; ++i)
            qxUpdate();
    }
    // Steps the service until the batch in flight is answered.
    bool Submit()
    {
        return PumpUntil([] { return !telemetryIsActive() || telemetryGetContext()->State == 0; }, qxUpdate);
    }
    std::string Pending() const
    {
        const telemetryContext* c = telemetryGetContext();
        return c && c->Pending ? std::string(c->Pending) : std::string();
    }

    std::mutex m_lock;
    std::vector<std::string> m_posts;
    std::string m_reply = "<Result><Status>1</Status><SecsUntilNextWrite>600</SecsUntilNextWrite></Result>";
    int m_status = 200;
};

TEST_F(QxTelemetryTest, RecordsJoinIntoARawDeflateBatch)
{
    SignIn();
    const uint64_t base = g_telNow;
    telemetryRecord("usage", "{}");
    // Signed in, the batch leaves once the base time is more than three seconds behind.
    g_telNow = base + 3;
    qxUpdate();
    EXPECT_EQ(telemetryGetContext()->State, 0);
    g_telNow = base + 5;
    telemetryRecord("usage", "{}");
    telemetryRecord(nullptr, "{}");
    telemetryRecord("device", nullptr);
    EXPECT_EQ(Pending(), ",{\"m\":\"usage\",\"t\":0,\"v\"{}},{\"m\":\"usage\",\"t\":5,\"v\"{}}");
    EXPECT_EQ(telemetryGetContext()->PendingLength, Pending().size() + 1);
    qxUpdate();
    EXPECT_EQ(telemetryGetContext()->State, 1);
    ASSERT_TRUE(Submit());
    ASSERT_EQ(Posts().size(), 1u);

    const std::string body = Posts()[0];
    const std::string form = "ticket=TK%2B1&data=";
    ASSERT_EQ(body.compare(0, form.size(), form), 0) << body;
    const std::string packed = body.substr(form.size());
    bool ok = false;
    const std::string batch = Inflate(packed, -15, &ok);
    ASSERT_TRUE(ok);
    const std::string expected = "[{\"t\":" + std::to_string(base + 5) + ",\"bt\":" + std::to_string(base) +
                                 ",\"v\":1,\"game\":{}},{\"m\":\"usage\",\"t\":0,\"v\"{}},{\"m\":\"usage\",\"t\":5,"
                                 "\"v\"{}}}]" + std::string(1, '\0');
    EXPECT_EQ(batch, expected);
    for (const int bits : {15, 31}) {
        Inflate(packed, bits, &ok);
        EXPECT_FALSE(ok) << "window bits " << bits;
    }
    // A new collection starts its own base time.
    EXPECT_EQ(telemetryGetContext()->BaseTime, 0);
    EXPECT_EQ(Pending(), "");
}

TEST_F(QxTelemetryTest, ServerRepliesSetTheNextSubmission)
{
    SignIn();
    const struct {
        const char* name;
        int status;
        std::string reply;
        bool active;
        int64_t nextWrite; // seconds after the reply
    } cases[] = {
        {"600", 200, "<Result><Status>1</Status><SecsUntilNextWrite>600</SecsUntilNextWrite></Result>", true, 600},
        {"missing", 200, "<Result><Status>1</Status></Result>", false, 0},
        {"zero", 200, "<Result><Status>1</Status><SecsUntilNextWrite>0</SecsUntilNextWrite></Result>", false, 0},
        {"status 0", 200, "<Result><Status>0</Status><SecsUntilNextWrite>600</SecsUntilNextWrite></Result>", true, 60},
        {"http 500", 500, "<Result/>", true, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!telemetryIsActive())
            telemetryInit();
        m_reply = c.reply;
        m_status = c.status;
        telemetryRecord("usage", "{}");
        telemetryFlush(true);
        ASSERT_TRUE(Submit());
        EXPECT_EQ(telemetryIsActive(), c.active);
        if (!c.active) {
            // Switched off: records, flushes and updates do nothing.
            telemetryRecord("usage", "{}");
            telemetryFlush(true);
            qxUpdate();
            EXPECT_EQ(telemetryGetContext(), nullptr);
            continue;
        }
        EXPECT_EQ(telemetryGetContext()->NextWrite, static_cast<int64_t>(g_telNow.load()) + c.nextWrite);
        EXPECT_EQ(telemetryGetContext()->Sending, nullptr);
        // Not yet due, then due.
        telemetryRecord("usage", "{}");
        g_telNow += 2;
        qxUpdate();
        EXPECT_EQ(telemetryGetContext()->State, 0);
        g_telNow += static_cast<uint64_t>(c.nextWrite);
        m_reply = cases[0].reply;
        m_status = 200;
        qxUpdate();
        EXPECT_EQ(telemetryGetContext()->State, 1);
        ASSERT_TRUE(Submit());
    }
}

TEST_F(QxTelemetryTest, RecordsWhileABatchIsInFlightAreDropped)
{
    // Without credentials the batch waits for a ticket in the send state.
    telemetryFlush(false);
    EXPECT_EQ(telemetryGetContext()->State, 0);
    telemetryRecord("usage", "{\"a\":1}");
    g_telNow += 100;
    qxUpdate();
    EXPECT_EQ(telemetryGetContext()->State, 0) << "no automatic submission without credentials";
    telemetryFlush(true);
    EXPECT_EQ(telemetryGetContext()->State, 1);
    qxUpdate();
    EXPECT_EQ(telemetryGetContext()->State, 1);
    telemetryRecord("usage", "{\"b\":2}");
    EXPECT_EQ(Pending(), "");
    const_cast<telemetryContext*>(telemetryGetContext())->NextWrite = 123;
    telemetryFlush(true);
    EXPECT_EQ(telemetryGetContext()->NextWrite, 0);
    EXPECT_EQ(std::string(telemetryGetContext()->Sending), ",{\"m\":\"usage\",\"t\":0,\"v\"{\"a\":1}}");

    // Once signed in the waiting batch goes out with the first record's time.
    SignIn();
    ASSERT_TRUE(Submit());
    ASSERT_EQ(Posts().size(), 1u);
    bool ok = false;
    const std::string batch = Inflate(Posts()[0].substr(Posts()[0].find("data=") + 5), -15, &ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(batch.find("\"bt\":2000000,"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("\"b\":2"), std::string::npos);
}

TEST_F(QxTelemetryTest, GameThreadRecordsAgainstTheUiTick)
{
    SignIn();
    m_reply = "<Result><Status>1</Status><SecsUntilNextWrite>1</SecsUntilNextWrite></Result>";
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "r" + std::to_string(i);
            telemetryRecord(name.c_str(), "{\"x\":\"0123456789abcdef0123456789abcdef\"}");
            if (i % 97 == 0)
                telemetryFlush(true);
        }
        done = true;
    });
    while (!done) {
        g_telNow += 1;
        qxUpdate();
        httpUpdate();
    }
    game.join();
    telemetryFlush(true);
    ASSERT_TRUE(Submit());
    std::set<std::string> seen;
    for (const std::string& post : Posts()) {
        bool ok = false;
        const std::string batch = Inflate(post.substr(post.find("data=") + 5), -15, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(batch.substr(batch.size() - 3), std::string("}]") + '\0');
        for (size_t at = batch.find("{\"m\":\""); at != std::string::npos; at = batch.find("{\"m\":\"", at + 1)) {
            const size_t end = batch.find('"', at + 6);
            EXPECT_TRUE(seen.insert(batch.substr(at + 6, end - at - 6)).second) << "a record sent twice";
        }
    }
    EXPECT_FALSE(seen.empty());
}

} // namespace
