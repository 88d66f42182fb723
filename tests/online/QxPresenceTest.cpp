// Presence cadence counted in service ticks over real long polls to a loopback service: replies 200, time-outs,
// connection failures and other statuses, pause and resume, and messages streamed in the middle of a poll.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxPresence.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

class QxPresenceTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        SetRoute([this](const FakeRequest&) {
            std::lock_guard<std::mutex> lock(m_replyLock);
            return m_reply;
        });
    }
    void Reply(const FakeReply& reply)
    {
        std::lock_guard<std::mutex> lock(m_replyLock);
        m_reply = reply;
    }
    static FakeReply Held(std::vector<std::string> chunks = {})
    {
        FakeReply r;
        if (chunks.empty()) {
            r.stall = true;
        } else {
            r.chunks = std::move(chunks);
            r.holdOpen = true;
        }
        return r;
    }
    static bool Polling() { return httpGetSlot(2)->Busy; }
    static int32_t State() { return presenceGetContext()->State; }
    static int32_t SignOutReason() { return authGetContext()->SignOutReason; }
    size_t Polls() const { return Traffic("/Presence.asmx/").size(); }
    // Signs in and steps until the first poll is out.
    void StartPolling()
    {
        ASSERT_TRUE(SignIn());
        ASSERT_TRUE(PumpUntil(Polling, qxUpdate));
        ASSERT_EQ(State(), PRESENCE_STATE_WAIT);
        ASSERT_TRUE(PumpUntil([this] { return Polls() == 1; }));
    }
    // Lets the slot layer take the poll's end without stepping presence.
    bool AwaitPollEnd() { return PumpUntil([] { return !Polling(); }); }
    // Steps the service; the number of the step on which a poll went out, or 0 within the limit.
    int StepsUntilPoll(int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            qxUpdate();
            if (Polling())
                return i;
        }
        return 0;
    }

    std::mutex m_replyLock;
    FakeReply m_reply = Held();
};

TEST_F(QxPresenceTest, NothingIsSentWhileNobodyIsSignedIn)
{
    for (int i = 0; i < 300; ++i)
        qxUpdate();
    EXPECT_EQ(State(), PRESENCE_STATE_START);
    EXPECT_EQ(m_fake.Requests().size(), 0u);
}

TEST_F(QxPresenceTest, RepliesSetTheCadenceAndTheSignOutReason)
{
    Reply(FakeReply{200, {}, ""});
    StartPolling();
    const FakeRequest first = Traffic("/Presence.asmx/").front();
    EXPECT_EQ(first.method, "POST");
    EXPECT_NE(first.path.find("/gameservices/Presence.asmx/WaitMessage"), std::string::npos) << first.path;
    EXPECT_EQ(first.path.find("LongPoll"), std::string::npos);
    EXPECT_EQ(first.body, "ticket=T%2B1%2F%3D");

    // 200: the next poll on the third update after the one that takes the reply.
    ASSERT_TRUE(AwaitPollEnd());
    authSetSignOutReason(2);
    qxUpdate();
    EXPECT_EQ(presenceGetContext()->LastStatus, 200);
    EXPECT_EQ(SignOutReason(), 0) << "a 200 clears the reason";
    EXPECT_EQ(StepsUntilPoll(10), 3);

    // Another status (500): released, no reason, the poll comes again after the time-out pause.
    Reply(FakeReply{500, {}, ""});
    ASSERT_TRUE(AwaitPollEnd());
    Reply(Held());
    qxUpdate();
    EXPECT_EQ(presenceGetContext()->LastStatus, 500);
    EXPECT_EQ(SignOutReason(), 0);
    EXPECT_EQ(StepsUntilPoll(400), 252);

    // Connection failure (-1): reason 2 and a new poll on the third update.
    const std::string refused = m_fake.ResolveList() + ",prod.gs.test:1:127.0.0.1";
    const std::string gsRefused = ".gs.test:1";
    QxHostTable hosts = m_hosts;
    hosts.gameServices = gsRefused.c_str();
    httpCancel(2);
    ASSERT_EQ(State(), PRESENCE_STATE_WAIT);
    utilSetHostTable(&hosts);
    httpSetResolveList(refused.c_str());
    presenceResumeAfter(0, PRESENCE_STATE_SEND);
    ASSERT_TRUE(PumpUntil([] { return State() == PRESENCE_STATE_WAIT; }, qxUpdate));
    ASSERT_TRUE(AwaitPollEnd());
    EXPECT_EQ(httpGetSlot(2)->Status, -1);
    qxUpdate();
    EXPECT_EQ(SignOutReason(), 2);
    utilSetHostTable(&m_hosts);
    httpSetResolveList(m_fake.ResolveList().c_str());
    EXPECT_EQ(StepsUntilPoll(10), 3);
}

TEST_F(QxPresenceTest, TimeOutWaitsTwoHundredAndFiftyOneUpdates)
{
    httpSetTimeouts(10, 1);
    StartPolling();
    ASSERT_TRUE(AwaitPollEnd());
    EXPECT_EQ(httpGetSlot(2)->Status, -2);
    authSetSignOutReason(2);
    qxUpdate();
    EXPECT_EQ(SignOutReason(), 0);
    EXPECT_EQ(StepsUntilPoll(400), 252);
    // The second time-out in a row waits the same.
    ASSERT_TRUE(AwaitPollEnd());
    EXPECT_EQ(httpGetSlot(2)->Status, -2);
    qxUpdate();
    EXPECT_EQ(StepsUntilPoll(400), 252);
    EXPECT_TRUE(PumpUntil([this] { return Polls() == 3; }));
}

TEST_F(QxPresenceTest, PauseParksAndResumePollsAgain)
{
    StartPolling();
    presencePause();
    EXPECT_FALSE(Polling()) << "the poll is cancelled";
    qxUpdate();
    EXPECT_EQ(State(), PRESENCE_STATE_COUNTDOWN);
    qxUpdate();
    EXPECT_EQ(State(), PRESENCE_STATE_PARKED);
    for (int i = 0; i < 300; ++i)
        qxUpdate();
    EXPECT_EQ(State(), PRESENCE_STATE_PARKED);
    EXPECT_EQ(Polls(), 1u);

    presenceResumeAfter(1, PRESENCE_STATE_SEND);
    EXPECT_EQ(StepsUntilPoll(10), 3);
    ASSERT_TRUE(PumpUntil([this] { return Polls() == 2; }, httpUpdate));

    // A reply that arrives just before a pause is let go when presence resumes.
    Reply(FakeReply{200, {}, ""});
    m_fake.ReleaseHeld();
    ASSERT_TRUE(AwaitPollEnd());
    presencePause();
    qxUpdate();
    qxUpdate();
    ASSERT_EQ(State(), PRESENCE_STATE_PARKED);
    presenceResumeAfter(1, PRESENCE_STATE_SEND);
    EXPECT_EQ(StepsUntilPoll(10), 3);

    // Signing out parks presence too.
    qxSignOut();
    EXPECT_FALSE(Polling());
    qxUpdate();
    qxUpdate();
    EXPECT_EQ(State(), PRESENCE_STATE_PARKED);
}

TEST_F(QxPresenceTest, MessagesStreamedDuringAPollAreActedOn)
{
    Reply(Held({"{\"vos.cloud.file.changed\":\"/members/qx/VX2/SaveGame1.save\"}",
                "{\"vos.cloud.file.changed\":\"/members/qx/VX1/SaveGame1.save\"}"}));
    StartPolling();
    ASSERT_TRUE(PumpUntil([] { return cloudIsTrackedFileChanged("SaveGame1.save"); }, qxUpdate));
    EXPECT_FALSE(cloudIsTrackedFileChanged("SaveGame0.save"));
    EXPECT_EQ(State(), PRESENCE_STATE_WAIT);
    EXPECT_EQ(Polls(), 1u);

    // A kick queued just before a pause still ends the sign-in.
    m_fake.ReleaseHeld();
    ASSERT_TRUE(AwaitPollEnd());
    qxUpdate();
    Reply(Held({"{\"vos.presence.kicked\":\"\"}"}));
    ASSERT_EQ(StepsUntilPoll(10), 3);
    ASSERT_TRUE(PumpUntil([] { return httpGetSlot(2)->Messages.count > 0; }));
    onlinetest::LogCapture log;
    presencePause();
    qxUpdate();
    EXPECT_EQ(SignOutReason(), 1);
    EXPECT_TRUE(log.Has("Remote cancel"));
}

} // namespace
