// Account linking against a loopback service with a recording URL opener: the link table, early and foreign
// callbacks, remote cancel, abandonment by close and by time-out, the token's absence from the log.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "online/QxAccountLink.h"
#include "online/QxCloudConfig.h"
#include "online/QxCore.h"
#include "online/QxEggTimer.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

std::atomic<uint64_t> g_linkNow{1000000};
uint64_t LinkFakeNow() { return g_linkNow.load(); }

class QxAccountLinkTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        accountlinkSetUrlOpener([this](const char* url) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_opened.push_back(url);
        });
        SetRoute([this](const FakeRequest& req) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (req.path.find("GetLinkedAccountInfo") != std::string::npos)
                return Sealed("<Result><Status>1</Status>" +
                              (m_listed ? std::string("<PlayerAccount AccountId=\"A1\" OnlineService=\"") +
                                              m_platform + "\" UserId=\"U1\" UserName=\"n\"><AvatarUrl>x</AvatarUrl>"
                                                           "</PlayerAccount>"
                                        : std::string()) +
                              "</Result>");
            if (req.path.find("GetQxAuthToken") != std::string::npos)
                return Sealed(m_tokenReply);
            if (req.path.find("/Presence.asmx/") != std::string::npos && m_kick) {
                FakeReply r;
                r.chunks = {"{\"vos.presence.kicked\":\"\"}"};
                r.holdOpen = true;
                return r;
            }
            FakeReply held;
            held.stall = true;
            return held;
        });
        ASSERT_TRUE(SignIn());
    }
    void TearDown() override
    {
        accountlinkSetUrlOpener(nullptr);
        eggtimerSetClock(nullptr);
        SignedInTestBase::TearDown();
    }
    void Set(bool listed, const char* platform = "np")
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_listed = listed;
        m_platform = platform;
    }
    std::vector<std::string> Opened()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_opened;
    }
    // Starts a link and steps until its page is open (or it ended without one).
    bool StartAndWait(int32_t type)
    {
        if (!accountlinkStart(nullptr, type, nullptr))
            return false;
        return PumpUntil([] { return accountlinkIsWaiting() || !accountlinkIsBusy(); }, qxUpdate);
    }
    bool Finish() { return PumpUntil([] { return !accountlinkIsBusy(); }, qxUpdate); }

    std::mutex m_lock;
    std::vector<std::string> m_opened;
    bool m_listed = false;
    bool m_kick = false;
    std::string m_platform = "np";
    std::string m_tokenReply = "<Response><Status>1</Status><Result>tok+en/1</Result></Response>";
};

TEST_F(QxAccountLinkTest, CallbacksDecideTheLink)
{
    const struct {
        const char* name;
        int32_t type;
        const char* callback;
        bool listedAfter;
        int32_t handled;
        int32_t result;
    } cases[] = {
        {"success, now listed", 1, "appappaccountlink://?linkStatus=SUCCESS", true, 1, 0},
        {"success, not listed", 1, "appappaccountlink://?linkStatus=SUCCESS", false, 1, -9},
        {"success and more", 1, "appappaccountlink://?linkStatus=SUCCESS&x=1", true, 1, -9},
        {"failed though listed", 1, "appappaccountlink://?linkStatus=FAILED", true, 1, -9},
        {"no status", 1, "vrxnpappaccountlink://done", true, 0, -9},
        {"companion scheme, xbl", 2, "vrxxblappaccountlink://?linkStatus=SUCCESS", true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* platform = c.type == 1 ? "np" : "xbl";
        Set(false, platform);
        const size_t before = Opened().size();
        ASSERT_TRUE(StartAndWait(c.type));
        ASSERT_TRUE(accountlinkIsWaiting());
        ASSERT_EQ(Opened().size(), before + 1);
        EXPECT_EQ(Opened().back(), std::string("https://prod.www.test/mobile/link/") +
                                       (c.type == 1 ? "np" : "xbl/auth") +
                                       "?qxAuthToken=tok%2Ben%2F1&returnUrl=appappaccountlink%3A%2F%2F");
        Set(c.listedAfter, platform);
        EXPECT_EQ(accountlinkHandleUrl(c.callback), c.handled);
        EXPECT_FALSE(accountlinkIsWaiting());
        ASSERT_TRUE(Finish());
        EXPECT_EQ(accountlinkGetResult(), c.result);
        EXPECT_EQ(accountlinkIsLinked(c.type), c.listedAfter);
    }
}

TEST_F(QxAccountLinkTest, AnAlreadyLinkedPlatformOpensNoPage)
{
    Set(true);
    ASSERT_TRUE(StartAndWait(1));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(accountlinkGetResult(), 0);
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(accountlinkIsLinked(1));
    EXPECT_FALSE(accountlinkIsLinked(2));
    EXPECT_EQ(accountlinkStart(nullptr, 3, nullptr), 0) << "a type-3 link has no steps";
    EXPECT_FALSE(accountlinkIsBusy());
}

TEST_F(QxAccountLinkTest, StrayCallbacksChangeNothing)
{
    EXPECT_EQ(accountlinkHandleUrl("appappaccountlink://?linkStatus=SUCCESS"), 0) << "no link yet";
    ASSERT_TRUE(StartAndWait(1));
    EXPECT_EQ(accountlinkHandleUrl("https://evil.test/appappaccountlink://?linkStatus=SUCCESS"), 0);
    EXPECT_EQ(accountlinkHandleUrl("otherappaccountlink://?linkStatus=SUCCESS"), 0);
    EXPECT_TRUE(accountlinkIsWaiting());
    // The cancel button only plays its sound; the link waits on.
    auto button = std::make_shared<UiButton>(UiRect{0, 0, 10, 10}, "x");
    accountlinkRemoteCancel();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(accountlinkGetResult(), -7);
    ASSERT_TRUE(accountlinkStart(nullptr, 1, button.get()));
    ASSERT_TRUE(PumpUntil([] { return accountlinkIsWaiting(); }, qxUpdate));
    onlinetest::LogCapture log;
    EXPECT_TRUE(button->performTap());
    EXPECT_TRUE(log.Has("*** Cancel clicked!"));
    for (int i = 0; i < 20; ++i)
        qxUpdate();
    EXPECT_TRUE(accountlinkIsWaiting());
    accountlinkRemoteCancel();
    ASSERT_TRUE(Finish());
}

TEST_F(QxAccountLinkTest, AWaitingLinkEndsWhenKickedOrAbandoned)
{
    // Closed by the screen, listed or not: cancelled.
    Set(true);
    m_listed = false;
    ASSERT_TRUE(StartAndWait(1));
    Set(true);
    accountlinkRemoteCancel();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(accountlinkGetResult(), -7);

    // No callback ten minutes after the page opened.
    Set(false);
    eggtimerSetClock(LinkFakeNow);
    ASSERT_TRUE(StartAndWait(1));
    g_linkNow += kAccountLinkWaitSeconds - 1;
    for (int i = 0; i < 20; ++i)
        qxUpdate();
    EXPECT_TRUE(accountlinkIsWaiting());
    g_linkNow += 1;
    ASSERT_TRUE(Finish());
    EXPECT_EQ(accountlinkGetResult(), -7);
    eggtimerSetClock(nullptr);

    // The account signed in elsewhere.
    ASSERT_TRUE(StartAndWait(1));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_kick = true;
    }
    m_fake.ReleaseHeld();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(accountlinkGetResult(), -7);
}

TEST_F(QxAccountLinkTest, TheTokenStaysOutOfTheLog)
{
    onlinetest::LogCapture log;
    ASSERT_TRUE(StartAndWait(1));
    EXPECT_TRUE(log.Has("*** platform link request url:"));
    EXPECT_TRUE(log.Has("qxAuthToken=<token>&returnUrl="));
    EXPECT_FALSE(log.Has("tok+en"));
    EXPECT_FALSE(log.Has("tok%2Ben"));
    accountlinkRemoteCancel();
    ASSERT_TRUE(Finish());

    // Without a token the page gets the return URL alone.
    m_tokenReply = "<Response><Status>0</Status></Response>";
    ASSERT_TRUE(StartAndWait(1));
    EXPECT_EQ(Opened().back(), "https://prod.www.test/mobile/link/np?returnUrl=appappaccountlink%3A%2F%2F");
    accountlinkRemoteCancel();
    ASSERT_TRUE(Finish());
}

} // namespace
