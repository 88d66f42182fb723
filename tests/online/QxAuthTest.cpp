// Sign-in against a loopback service on an injected wall clock: tickets and the account id, renewal points, the
// back-off after failed sign-ins, the cool-down, account creation, password reset and the auth token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/AppEngineHooks.h"
#include "online/QxAuth.h"
#include "online/QxEggTimer.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/StartedUrls.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

uint64_t g_authNow = 0;
uint64_t AuthNow() { return g_authNow; }

std::string TicketXml(const std::string& ticket, const char* secs)
{
    std::string xml = "<Result><Status>1</Status><Ticket>" + ticket + "</Ticket>";
    if (secs)
        xml += std::string("<SecsUntilExpiration>") + secs + "</SecsUntilExpiration>";
    return xml + "<VeltraxId>VX-" + ticket + "</VeltraxId><Nickname>nick</Nickname></Result>";
}

std::string ErrorXml(const char* code, const char* detail)
{
    return std::string("<Result><Status>0</Status><Error Code=\"") + code + "\" CodeEx=\"" + detail + "\" /></Result>";
}

class QxAuthTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        g_authNow = 1'000'000;
        eggtimerSetClock(AuthNow);
        ServiceTestBase::SetUp();
        m_fake.SetHandler([this](const FakeRequest& req) { return Answer(req); });
    }
    void TearDown() override
    {
        ServiceTestBase::TearDown();
        eggtimerSetClock(nullptr);
    }

    // Scripted answers by method; the opened bodies are kept.
    FakeReply Answer(const FakeRequest& req)
    {
        // The presence poll of a signed-in player is not part of what these tests count.
        if (req.path.find("/Presence.asmx/") != std::string::npos)
            return FakeReply{404, {}, ""};
        const std::string body = Opened(req);
        std::lock_guard<std::mutex> lock(m_answerLock);
        m_bodies.push_back(req.path.substr(req.path.rfind('/') + 1) + "?" + body);
        if (req.path.find("CreateTicketQx") != std::string::npos) {
            if (m_failTickets)
                return Sealed(ErrorXml("AuthenticationFailed", "BadPassword"));
            return Sealed(TicketXml("T" + std::to_string(++m_tickets), m_secs));
        }
        if (req.path.find("CreateAccountQx") != std::string::npos)
            return m_createError.empty() ? Sealed("<Result><Status>1</Status></Result>")
                                         : Sealed(ErrorXml("AlreadyExists", m_createError.c_str()));
        if (req.path.find("RequestResetPassword") != std::string::npos)
            return Sealed(ErrorXml("DoesNotExist", "Email"));
        if (req.path.find("GetQxAuthToken") != std::string::npos)
            return Sealed("<Status>1</Status><Result>token-abc</Result>", m_tokenStatus);
        return FakeReply{404, {}, ""};
    }
    std::vector<std::string> Bodies()
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        return m_bodies;
    }

    bool SettleAuth() { return PumpUntil([] { return !authIsBusy(); }, qxUpdate); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            qxUpdate();
    }
    // The ticket text authGetTicket hands out now, or "" with failed.
    std::string TicketNow(uint8_t* failed)
    {
        char** data = authGetTicket(failed);
        return data ? std::string(data[AUTH_RSP_Ticket]) : std::string();
    }
    // Signs in and waits out the cool-down.
    void SignIn(const char* email, const char* password)
    {
        authSetCredentials(email, password);
        uint8_t failed = 9;
        EXPECT_EQ(authGetTicket(&failed), nullptr);
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(SettleAuth());
        Ticks(32);
    }

    std::mutex m_answerLock;
    std::vector<std::string> m_bodies;
    int m_tickets = 0;
    const char* m_secs = "3600";
    bool m_failTickets = false;
    std::string m_createError;
    int m_tokenStatus = 200;
};

TEST_F(QxAuthTest, TicketIsRenewedAMinuteBeforeExpiry)
{
    const struct {
        const char* secs;
        uint64_t renewAfter;
    } cases[] = {{"3600", 3540}, {"45", 45}, {nullptr, 30}};
    for (const auto& c : cases) {
        qxShutdown();
        qxInit("vrxqz", "app", "ios", "prod");
        m_secs = c.secs;
        SignIn("a@b.test", "pw");
        uint8_t failed = 9;
        const std::string first = TicketNow(&failed);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(std::string(AppGetAccountId()), "VX-" + first);
        EXPECT_EQ(Bodies().back(), "CreateTicketQx?platformName=ios&email=a%40b.test&password=pw");

        g_authNow += c.renewAfter - 1;
        EXPECT_EQ(TicketNow(&failed), first);
        EXPECT_FALSE(authIsBusy()) << (c.secs ? c.secs : "none");
        g_authNow += 1;
        EXPECT_EQ(TicketNow(&failed), first) << "the held ticket serves the request that asks";
        EXPECT_TRUE(authIsBusy()) << (c.secs ? c.secs : "none");
        EXPECT_EQ(authGetTicket(&failed), nullptr);
        EXPECT_EQ(failed, 0) << "callers wait while the renewal runs";
        ASSERT_TRUE(SettleAuth());
        Ticks(31);
        EXPECT_EQ(authGetTicket(&failed), nullptr);
        EXPECT_EQ(failed, 0);
        Ticks(1);
        const std::string renewed = TicketNow(&failed);
        EXPECT_NE(renewed, first);
        EXPECT_FALSE(renewed.empty());
        EXPECT_EQ(std::string(AppGetAccountId()), "VX-" + renewed);
    }
}

TEST_F(QxAuthTest, CredentialsDecideWhetherTheTicketIsKept)
{
    SignIn("a@b.test", "pw");
    uint8_t failed = 9;
    const std::string first = TicketNow(&failed);
    ASSERT_FALSE(first.empty());
    const size_t requests = Bodies().size();

    authSetCredentials("a@b.test", "pw");
    EXPECT_EQ(TicketNow(&failed), first);
    EXPECT_FALSE(authIsBusy()) << "the same details re-arm nothing";

    authSetCredentials("c@d.test", "pw2");
    EXPECT_EQ(authGetTicket(&failed), nullptr) << "the previous player's ticket is dropped";
    EXPECT_EQ(failed, 0);
    EXPECT_STREQ(AppGetAccountId(), "");
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(Bodies().size(), requests + 1);
    EXPECT_EQ(Bodies().back(), "CreateTicketQx?platformName=ios&email=c%40d.test&password=pw2");

    authClearCredentials();
    Ticks(32);
    EXPECT_EQ(authGetTicket(&failed), nullptr);
    EXPECT_EQ(failed, 1) << "signed out";
}

TEST_F(QxAuthTest, FailedSignInsBackOffFiveSecondsMoreEachTimeUpToFiveMinutes)
{
    m_failTickets = true;
    onlinetest::LogCapture log;
    authSetCredentials("a@b.test", "wrong");
    std::vector<uint64_t> waits;
    for (int attempt = 1; attempt <= 61; ++attempt) {
        uint8_t failed = 9;
        ASSERT_EQ(authGetTicket(&failed), nullptr);
        ASSERT_EQ(failed, 0) << "the retry time has rung: a new attempt starts";
        ASSERT_TRUE(SettleAuth());
        EXPECT_EQ(authGetResult(), -1);
        const authContext* ctx = authGetContext();
        waits.push_back(ctx->RetryTime.Alarm - g_authNow);
        Ticks(32);
        EXPECT_EQ(authGetTicket(&failed), nullptr);
        EXPECT_EQ(failed, 1) << "no ticket until the back-off rings";
        g_authNow += waits.back();
    }
    const std::vector<uint64_t> firstSix(waits.begin(), waits.begin() + 6);
    EXPECT_EQ(firstSix, (std::vector<uint64_t>{5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(waits[58], 295u);
    EXPECT_EQ(waits[59], 300u);
    EXPECT_EQ(waits[60], 300u);
    EXPECT_TRUE(log.Has("*** ERROR: Create ticket failed. Backing off for 10 seconds. ( -1 )\n"));
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("wrong"), std::string::npos) << "passwords are never logged: " << line;

    m_failTickets = false;
    uint8_t failed = 9;
    EXPECT_EQ(authGetTicket(&failed), nullptr);
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(authGetContext()->BackOff, 5) << "a ticket resets the back-off";
}

TEST_F(QxAuthTest, CreatedAccountSignsInAtOnceAndFailuresReportTheServiceCode)
{
    authSetCredentials("a@b.test", "pw");
    uint8_t failed = 9;
    ASSERT_EQ(authGetTicket(&failed), nullptr) << "the first ticket request runs now";
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(authStartCreateAccount("n@b.test", "pw", "nick", "2000-01-02", true, "GB"), 0)
        << "within 32 ticks of a sign-in attempt";
    Ticks(32);
    ASSERT_EQ(authStartCreateAccount("n@b.test", "p w", "nick", "2000-01-02", true, "GB"), 1);
    std::vector<int32_t> phases;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int32_t p = authGetContext()->Phase;
            if (phases.empty() || phases.back() != p)
                phases.push_back(p);
            return !authIsBusy();
        },
        qxUpdate));
    EXPECT_EQ(phases, (std::vector<int32_t>{AUTH_PHASE_CREATEACCOUNTINIT, AUTH_PHASE_CREATEACCOUNT,
                                            AUTH_PHASE_CREATEACCOUNTCLEANUP, AUTH_PHASE_CREATETICKETINIT,
                                            AUTH_PHASE_CREATETICKET, AUTH_PHASE_CREATETICKETCLEANUP,
                                            AUTH_PHASE_IDLE}));
    const std::vector<std::string> bodies = Bodies();
    ASSERT_GE(bodies.size(), 2u);
    EXPECT_EQ(bodies[bodies.size() - 2],
              "CreateAccountQx?platform=ios&email=n%40b.test&password=p%20w&nickname=nick&acceptNewsletter=True"
              "&avatarUrl=&countryCode=GB&dob=2000%2D01%2D02&languageCode=&phone=&zipCode=");
    EXPECT_EQ(bodies.back(), "CreateTicketQx?platformName=ios&email=n%40b.test&password=p%20w");
    EXPECT_EQ(authGetResult(), 0);
    EXPECT_TRUE(authHasCredentials());

    Ticks(32);
    m_createError = "Nickname";
    ASSERT_EQ(authStartCreateAccount("x@b.test", "pw", "nick", "2000-01-02", false, "GB"), 1);
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(authGetResult(), -11);
    EXPECT_FALSE(authHasCredentials()) << "a failed creation leaves the player signed out";

    Ticks(32);
    const size_t sent = Bodies().size();
    ASSERT_EQ(authStartCreateAccount("x@b.test", "pw", "", "2000-01-02", false, "GB"), 1);
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(authGetResult(), -5);
    Ticks(32);
    ASSERT_EQ(authStartResetPassword("gone@b.test"), 1);
    ASSERT_TRUE(SettleAuth());
    EXPECT_EQ(authGetResult(), -15);
    EXPECT_EQ(Bodies().size(), sent + 1) << "no request for an empty nickname";
    EXPECT_EQ(Bodies().back(), "RequestResetPassword?email=gone%40b.test");
    // Every request goes over https, those the service's table marks plain (reset password) included.
    for (const char* method : {"CreateAccountQx", "CreateTicketQx", "RequestResetPassword"})
        EXPECT_TRUE(onlinetest::StartedOverHttps(method));
}

TEST_F(QxAuthTest, AuthTokenIsKeptOnlyOnExactly200WithStatusOne)
{
    ASSERT_EQ(authtokenStart(), 1);
    ASSERT_TRUE(PumpUntil([] { return !authtokenIsBusy(); }, qxUpdate));
    EXPECT_EQ(authtokenGetResult(), -2) << "not signed in";
    EXPECT_EQ(authtokenGet(), nullptr);

    SignIn("a@b.test", "pw");
    uint8_t failed = 9;
    const std::string ticket = TicketNow(&failed);
    for (int status : {200, 201}) {
        m_tokenStatus = status;
        ASSERT_EQ(authtokenStart(), 1);
        ASSERT_TRUE(PumpUntil([] { return !authtokenIsBusy(); }, qxUpdate));
        if (status == 200)
            EXPECT_STREQ(authtokenGet(), "token-abc");
        else
            EXPECT_EQ(authtokenGet(), nullptr);
        EXPECT_EQ(Bodies().back(), "GetQxAuthToken?ticket=" + ticket);
    }
    EXPECT_TRUE(onlinetest::StartedOverHttps("GetQxAuthToken")) << "a plain address in the service's table";
}

} // namespace
