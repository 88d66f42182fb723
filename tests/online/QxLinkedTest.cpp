// The cloud configuration's absent-document answers and the linked-accounts table read from sealed replies of a
// loopback service: skipped entries, the sixteen-entry limit, the cache against a forced load, failures, sign-out.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "online/QxCloudConfig.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

// Builds one account entry whose values carry the number i, so a test can tell which entry an
// answer came from: i = 2 gives A2, U2 and name2. Without a user id the entry lacks an attribute
// and is one the module must skip. The avatar address has a blank on both sides, which the lookup
// is expected to have trimmed away.
std::string LinkedAccountXml(int i, bool withUserId, const char* service)
{
    std::string xml = "<PlayerAccount AccountId=\"A" + std::to_string(i) + "\" OnlineService=\"" + service + "\"";
    if (withUserId)
        xml += " UserId=\"U" + std::to_string(i) + "\"";
    return xml + " UserName=\"name" + std::to_string(i) + "\"><AvatarUrl> http://a.test/" + std::to_string(i) +
           ".png </AvatarUrl></PlayerAccount>";
}

class QxLinkedTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        // Set after the base class has done its own set-up. A request for another method that
        // reaches this route is stalled, so it gets no answer that could disturb the table.
        SetRoute([this](const FakeRequest& req) {
            if (req.path.find("GetLinkedAccountInfo") == std::string::npos) {
                FakeReply held;
                held.stall = true;
                return held;
            }
            // The reply is read here while the server answers and changed by the test between
            // loads, hence the lock on both sides.
            std::lock_guard<std::mutex> lock(m_replyLock);
            return Sealed(m_reply, m_status);
        });
    }
    // The two statuses fail independently: status is the HTTP code, serviceStatus the number
    // inside the document. A reply can therefore be 200 with a refusal in it, or 500 around a good
    // document.
    void SetReply(const std::string& accounts, int status = 200, int serviceStatus = 1)
    {
        std::lock_guard<std::mutex> lock(m_replyLock);
        m_reply = "<Result><Status>" + std::to_string(serviceStatus) + "</Status>" + accounts + "</Result>";
        m_status = status;
    }
    // True means that the load started and came to rest, not that it succeeded. Failed loads
    // return true as well, so the outcome must be read from linkedGetResult().
    bool Load(bool force)
    {
        if (!linkedStart(force))
            return false;
        return PumpUntil([] { return !linkedIsBusy(); }, qxUpdate);
    }

    std::mutex m_replyLock;
    std::string m_reply;
    int m_status = 200;
};

TEST_F(QxLinkedTest, CloudConfigurationAnswersAsForAnAbsentDocument)
{
    // The text serves as a marker: if the string getter wrote anything, even an empty string, the
    // comparison below would fail.
    char buffer[257] = "untouched";
    for (const char* key : {"kill_switch", "fenrix_version", "sign_in_delay", "long_polling_enabled",
                            "save_data_delay"}) {
        for (int32_t document : {0, 1}) {
            EXPECT_EQ(cloudcfgGetInt(key, document), 0) << key;
            cloudcfgGetString(key, document, buffer);
            EXPECT_STREQ(buffer, "untouched") << key;
        }
    }
}

TEST_F(QxLinkedTest, ReplyEntriesMissingAnAttributeAreSkipped)
{
    ASSERT_TRUE(SignIn());
    // Three entries: np has no user id and is dropped, xbl is complete, and fb lacks just the
    // avatar element, which does not cost it its place.
    SetReply(LinkedAccountXml(1, false, "np") + LinkedAccountXml(2, true, "xbl") +
             "<PlayerAccount AccountId=\"A3\" OnlineService=\"fb\" UserId=\"U3\" UserName=\"n3\"></PlayerAccount>");
    ASSERT_TRUE(Load(true));
    EXPECT_EQ(linkedGetResult(), 0);
    EXPECT_TRUE(linkedIsLoaded());
    EXPECT_EQ(linkedFind("np", LINKED_AccountId), nullptr);
    EXPECT_STREQ(linkedFind("xbl", LINKED_AccountId), "A2");
    EXPECT_STREQ(linkedFind("xbl", LINKED_UserId), "U2");
    EXPECT_STREQ(linkedFind("xbl", LINKED_UserName), "name2");
    EXPECT_STREQ(linkedFind("xbl", LINKED_AvatarUrl), "http://a.test/2.png");
    // A field number with no field behind it gives null even for a service that is in the table.
    EXPECT_EQ(linkedFind("xbl", 5), nullptr);
    EXPECT_STREQ(linkedFind("fb", LINKED_AccountId), "A3");
    EXPECT_EQ(linkedFind("fb", LINKED_AvatarUrl), nullptr) << "no avatar element";
    EXPECT_EQ(linkedFind(nullptr, 0), nullptr);

    const auto sent = Traffic("GetLinkedAccountInfo");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The ticket is percent-encoded in the sealed body: T%2B1%2F%3D stands for T+1/=.
    EXPECT_EQ(Opened(sent[0]), "ticket=T%2B1%2F%3D");
    EXPECT_NE(sent[0].path.find("/gameservices/kinhall.asmx/GetLinkedAccountInfo"), std::string::npos)
        << sent[0].path;
}

TEST_F(QxLinkedTest, TwentyAccountsKeepTheFirstSixteenComplete)
{
    ASSERT_TRUE(SignIn());
    std::string accounts;
    // Entry 3 is made without a user id, to show whether a skipped entry uses up one of the
    // sixteen places.
    for (int i = 0; i < 20; ++i)
        accounts += LinkedAccountXml(i, i != 3, ("s" + std::to_string(i)).c_str());
    SetReply(accounts);
    ASSERT_TRUE(Load(false));
    EXPECT_EQ(linkedFind("s3", LINKED_AccountId), nullptr);
    for (int i = 0; i < 20; ++i) {
        const std::string service = "s" + std::to_string(i);
        // It does not: entries 0 to 16 are seventeen, less number 3 makes sixteen, so s16 is still
        // kept and s17 to s19 are dropped.
        const bool kept = i != 3 && i <= 16;
        EXPECT_EQ(linkedFind(service.c_str(), LINKED_AccountId) != nullptr, kept) << service;
    }
}

TEST_F(QxLinkedTest, CacheForceFailureAndSignOut)
{
    ASSERT_TRUE(SignIn());
    SetReply(LinkedAccountXml(1, true, "xbl"));
    ASSERT_TRUE(Load(false));
    ASSERT_EQ(Traffic("GetLinkedAccountInfo").size(), 1u);

    // An unforced start answers from the cache: idle after two steps, nothing sent.
    ASSERT_EQ(linkedStart(false), 1);
    EXPECT_EQ(linkedStart(false), 0) << "busy";
    // Stepped directly instead of through Load(), so that the two steps can be counted: busy after
    // the first, idle after the second.
    linkedUpdate();
    EXPECT_TRUE(linkedIsBusy());
    linkedUpdate();
    EXPECT_FALSE(linkedIsBusy());
    EXPECT_EQ(Traffic("GetLinkedAccountInfo").size(), 1u);

    // Forcing goes past the cache, which shows as a second request.
    ASSERT_TRUE(Load(true));
    EXPECT_EQ(Traffic("GetLinkedAccountInfo").size(), 2u);
    EXPECT_STREQ(linkedFind("xbl", LINKED_UserName), "name1");

    // First a refusal inside a 200 reply, then HTTP 500 around a document that reports success.
    // Both must end in -33.
    for (const auto& failure : {std::pair<int, int>{200, 0}, std::pair<int, int>{500, 1}}) {
        // The table is filled again before each failure; otherwise finding it empty afterwards
        // would prove nothing.
        SetReply(LinkedAccountXml(1, true, "xbl"));
        ASSERT_TRUE(Load(true));
        ASSERT_TRUE(linkedIsLoaded());
        // The failing reply carries the same valid account, so the null below also shows that
        // nothing is taken from a failed reply.
        SetReply(LinkedAccountXml(1, true, "xbl"), failure.first, failure.second);
        ASSERT_TRUE(Load(true));
        EXPECT_EQ(linkedGetResult(), -33);
        EXPECT_FALSE(linkedIsLoaded());
        EXPECT_EQ(linkedFind("xbl", LINKED_AccountId), nullptr) << "the table is emptied";
    }

    SetReply(LinkedAccountXml(1, true, "xbl"));
    ASSERT_TRUE(Load(true));
    ASSERT_NE(linkedFind("xbl", 3), nullptr);
    // Sign-out empties the table at once: no update step runs between this call and the checks.
    qxSignOut();
    EXPECT_EQ(linkedFind("xbl", 3), nullptr);
    EXPECT_FALSE(linkedIsLoaded());

    // Without a ticket: -2, and the (empty) table stays.
    authClearCredentials();
    // The start is still accepted without a ticket; the failure shows in the result once the
    // module is idle.
    ASSERT_TRUE(Load(false));
    EXPECT_EQ(linkedGetResult(), -2);
}

} // namespace
