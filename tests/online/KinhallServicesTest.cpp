// The request facade over a loopback service: one run per kind at a time, delegates called from MainUpdate, the
// requests that need no server, the plate, text-check and link kinds.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxHttp.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

// Records every call of every delegate kind as a line.
class Recorder : public QxGetCountriesDelegate,
                 public QxAuthDelegate,
                 public QxUserStorageUploadDelegate,
                 public QxAccountInfoDelegate,
                 public QxReloadCloudConfigDelegate,
                 public QxLinkAccountDelegate,
                 public QxLicencePlatesDelegate,
                 public QxCheckTextDelegate {
public:
    void failedWithMessage(int32_t code) override { calls.push_back("failed " + std::to_string(code)); }
    void succeededWithVeltraxId(const char* id, const char* ticket) override
    {
        calls.push_back(std::string("signed in ") + (id ? id : "nil") + " " + (ticket ? ticket : "nil"));
    }
    void getCountriesFailedWithMessage(int32_t code) override
    {
        calls.push_back("countries failed " + std::to_string(code));
    }
    void getCountriesSucceededWithCountries(const std::vector<std::string>& codes,
                                            const std::vector<std::string>& names) override
    {
        std::string line = "countries";
        for (size_t i = 0; i < codes.size() && i < names.size(); ++i)
            line += " " + codes[i] + "=" + names[i];
        calls.push_back(line);
    }
    std::string getLanguageCode() override { return "en"; }
    void succeeded() override { calls.push_back("uploaded"); }
    void succeededWithNickname(const char* nickname, const char* avatar) override
    {
        calls.push_back(std::string("info ") + (nickname ? nickname : "nil") + " " + (avatar ? avatar : "nil"));
    }
    void succeededWithStatus(int32_t status) override { calls.push_back("config " + std::to_string(status)); }
    void linkAccountSucceededWithStatus(int32_t status) override
    {
        calls.push_back("link " + std::to_string(status));
    }
    void succeededWithPlates(const std::vector<std::string>& plates) override
    {
        std::string line = "plates";
        for (const std::string& p : plates)
            line += " " + p;
        calls.push_back(line);
    }
    void succeededWithNewPlate(const char* plate) override { calls.push_back(std::string("plate ") + plate); }
    void succeededWithNewIndex(int32_t index) override { calls.push_back("index " + std::to_string(index)); }
    void succeededWithRetCode(int32_t code) override { calls.push_back("check " + std::to_string(code)); }

    std::vector<std::string> calls;
};

class KinhallServicesTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        accountlinkSetUrlOpener([](const char*) {});
        SetRoute([this](const FakeRequest& req) {
            if (req.path.find("GetLinkedAccountInfo") != std::string::npos)
                return Sealed("<Result><Status>1</Status><PlayerAccount AccountId=\"A1\" OnlineService=\"np\" "
                              "UserId=\"U1\" UserName=\"n\"><AvatarUrl>x</AvatarUrl></PlayerAccount></Result>");
            if (req.path.find("licenseplates.asmx/Get") != std::string::npos)
                return Sealed("<Result><Status>1</Status><LicensePlateInfo><PlateText>BBB</PlateText><PlateIndex>1"
                              "</PlateIndex></LicensePlateInfo><LicensePlateInfo><PlateText>AAA</PlateText>"
                              "<PlateIndex>0</PlateIndex></LicensePlateInfo></Result>");
            if (req.path.find("/saves/") != std::string::npos && req.method == "POST") {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_holdUpload) {
                    FakeReply held;
                    held.stall = true;
                    return held;
                }
                return FakeReply{200, {}, ""};
            }
            if (req.path.find("/global/qx/countries/en.xml") != std::string::npos)
                return FakeReply{200, {}, "<Result><Status>1</Status><Country Code=\"TT\" Name=\"Trinidad &amp; "
                                          "Tobago &amp; more\" /><Country Code=\"FR\" Name=\"France\" /></Result>"};
            if (req.path.find("CheckText") != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_lock);
                return Sealed(m_check);
            }
            FakeReply held;
            held.stall = true;
            return held;
        });
    }
    void TearDown() override
    {
        m_services.cancel();
        accountlinkSetUrlOpener(nullptr);
        SignedInTestBase::TearDown();
    }
    bool TickUntilCalled(size_t count)
    {
        return PumpUntil([this, count] { return m_rec.calls.size() >= count; }, [this] { m_services.MainUpdate(); });
    }

    KinhallServices m_services;
    Recorder m_rec;
    std::mutex m_lock;
    bool m_holdUpload = false;
    std::string m_check = "<Result><Status>0</Status><Error Code=\"Profane\" CodeEx=\"Text\" /></Result>";
};

TEST_F(KinhallServicesTest, RequestsWithoutAServerAnswerOnTheNextTick)
{
    m_services.getAccountInfoWithVeltraxId("ignored", "ignored", &m_rec);
    m_services.qxReloadCloudConfig(&m_rec);
    m_services.qxReloadCloudConfig(&m_rec);
    EXPECT_TRUE(m_rec.calls.empty());
    m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"failed -1", "config 0"}));
    m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls.size(), 2u) << "each kind answers once";
    EXPECT_TRUE(m_fake.Requests().empty());
}

TEST_F(KinhallServicesTest, PlatesCheckAndLinkReachTheirModules)
{
    ASSERT_TRUE(SignIn());
    m_services.getLicencePlatesWithTicket("ignored", &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    m_services.setLicencePlateIndex(0, &m_rec);
    ASSERT_TRUE(TickUntilCalled(2));

    onlinetest::LogCapture log;
    m_services.qxCheckText("RUDE", &m_rec);
    m_services.qxCheckText("OTHER", &m_rec);
    EXPECT_TRUE(log.Has("### qxCheckText: Already running\n"));
    ASSERT_TRUE(TickUntilCalled(3));

    m_services.qxLinkAccount(1, nullptr, nullptr, &m_rec);
    ASSERT_TRUE(TickUntilCalled(4));
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"plates AAA BBB", "index 0", "check -30", "link 0"}));
    EXPECT_EQ(Traffic("CheckText").size(), 1u);
}

TEST_F(KinhallServicesTest, CountryNamesArriveWithPlainAmpersands)
{
    ASSERT_TRUE(SignIn());
    m_services.getCountries(&m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"countries TT=Trinidad & Tobago & more FR=France"});
}

TEST_F(KinhallServicesTest, CancelDropsRunningKindsWithoutCallingThem)
{
    ASSERT_TRUE(SignIn());
    m_services.qxCheckText("RUDE", &m_rec);
    m_services.qxReloadCloudConfig(&m_rec);
    m_services.cancel();
    for (int i = 0; i < 10; ++i)
        m_services.MainUpdate();
    EXPECT_TRUE(m_rec.calls.empty());
}

TEST_F(KinhallServicesTest, AWrongPasswordFailsOnceAndForgetsTheCredentials)
{
    m_fake.SetHandler([this](const FakeRequest& req) {
        if (req.path.find("CreateTicketQx") != std::string::npos)
            return Sealed("<Result><Status>0</Status><Error Code=\"AuthenticationFailed\" CodeEx=\"Password\" />"
                          "</Result>");
        FakeReply held;
        held.stall = true;
        return held;
    });
    m_services.signInWithEmailAddress("a@b.test", "wrong", &m_rec);
    m_services.signInWithEmailAddress("c@d.test", "other", &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    for (int i = 0; i < 30; ++i)
        m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"failed -22"});
    EXPECT_FALSE(authHasCredentials());
    EXPECT_EQ(Traffic("CreateTicketQx").size(), 1u) << "the second start was ignored";
}

TEST_F(KinhallServicesTest, SignInReportsTheTicketAfterTheAvatar)
{
    m_services.signInWithEmailAddress("a@b.test", "pw", &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"signed in VX1 T+1/="});
}

TEST_F(KinhallServicesTest, CancelDuringAnUploadCallsNothingAndLeavesPresenceAlone)
{
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(PumpUntil([] { return httpGetSlot(2)->Busy; }, qxUpdate)) << "presence polls";
    m_holdUpload = true;
    const std::vector<uint8_t> data = {'{', '}'};
    m_services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", data.data(),
                                              int32_t(data.size()), "ticket", &m_rec);
    ASSERT_TRUE(PumpUntil([this] { return !Traffic("/saves/").empty(); },
                          [this] { m_services.MainUpdate(); }));
    m_services.cancel();
    EXPECT_TRUE(httpGetSlot(2)->Busy) << "the presence poll stays";
    for (int i = 0; i < 30; ++i)
        m_services.MainUpdate();
    EXPECT_TRUE(m_rec.calls.empty());
}

TEST_F(KinhallServicesTest, InTheBackgroundAnUploadCompletesAndASignInWaits)
{
    m_services.signInWithEmailAddress("a@b.test", "pw", &m_rec);
    const std::vector<uint8_t> data = {'{', '}'};
    for (int i = 0; i < 50; ++i)
        m_services.BackgroundUpdate();
    EXPECT_TRUE(m_rec.calls.empty());
    ASSERT_TRUE(SignIn());
    m_services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", data.data(),
                                              int32_t(data.size()), "ticket", &m_rec);
    ASSERT_TRUE(PumpUntil([this] { return !m_rec.calls.empty(); }, [this] { m_services.BackgroundUpdate(); }));
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"uploaded"});
    EXPECT_TRUE(Traffic("CreateTicketQx").size() == 1u) << "only the test's own sign-in went out";
    ASSERT_TRUE(TickUntilCalled(2));
    EXPECT_EQ(m_rec.calls.back(), "signed in VX1 T+1/=");

    // The run's last upload result lives for the process; a sent upload left unanswered puts it back to 0 for the
    // tests that follow.
    m_holdUpload = true;
    m_services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", data.data(),
                                              int32_t(data.size()), "ticket", nullptr);
    ASSERT_TRUE(PumpUntil([this] { return Traffic("/saves/").size() == 2u; }, [this] { m_services.MainUpdate(); }));
}

} // namespace
