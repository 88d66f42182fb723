// The request facade over a loopback service: one run per kind at a time, delegates called from MainUpdate, the
// requests that need no server, the plate, text-check and link kinds.
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxHttp.h"
#include "OS/OsReachability.h"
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
                 public QxCheckTextDelegate,
                 public QxResetPasswordDelegate,
                 public QxLegalDocDelegate,
                 public QxUserStorageGetDelegate,
                 public QxUserStorageUploadPublicDelegate,
                 public QxUserStorageDoesFileExistDelegate,
                 public QxGetImageDelegate,
                 public QxReloadLinkedStatusDelegate,
                 public QxGetCrewDelegate,
                 public QxGetFbAppIdDelegate {
public:
    // One override fills this slot for every base that declares the same signature, so the
    // recorded line carries the code but not the request kind. Tests tell kinds apart by the order
    // in which they start them.
    void failedWithMessage(int32_t code) override { calls.push_back("failed " + std::to_string(code)); }
    // A null argument is written as "nil" instead of being handed to std::string, which may not be
    // built from a null pointer. The auth token test relies on this: its delegate call has no id
    // and records "signed in nil token-abc".
    void succeededWithVeltraxId(const char* id, const char* ticket) override
    {
        calls.push_back(std::string("signed in ") + (id ? id : "nil") + " " + (ticket ? ticket : "nil"));
    }
    void getCountriesFailedWithMessage(int32_t code) override
    {
        calls.push_back("countries failed " + std::to_string(code));
    }
    // Pairs code and name by position and stops at the shorter list, so lists of unequal length
    // show up as missing pairs in the recorded line, not as a read past the end.
    void getCountriesSucceededWithCountries(const std::vector<std::string>& codes,
                                            const std::vector<std::string>& names) override
    {
        std::string line = "countries";
        for (size_t i = 0; i < codes.size() && i < names.size(); ++i)
            line += " " + codes[i] + "=" + names[i];
        calls.push_back(line);
    }
    // The fixture's route has a country list for en.xml alone, so this code and that path have to
    // change together.
    std::string getLanguageCode() override { return "en"; }
    void succeeded() override { calls.push_back("succeeded"); }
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
    void failedWithMessageLegalDoc(int32_t code) override { calls.push_back("doc failed " + std::to_string(code)); }
    void succeededWithDocType(const char* type, const char* contents, int32_t version) override
    {
        calls.push_back(std::string("doc ") + type + " " + std::to_string(version) + " " + contents);
    }
    // Copies the bytes into the line, so the record stays valid after the cloud buffer is
    // released.
    void succeededWithFileContents(const std::vector<uint8_t>& data) override
    {
        calls.push_back("file " + std::string(data.begin(), data.end()));
    }
    void failedWithMessagePublic(int32_t code) override { calls.push_back("public failed " + std::to_string(code)); }
    void succeededWithPublicUrl(const char* url) override { calls.push_back(std::string("public ") + url); }
    void succeededWithFlag(bool exists) override { calls.push_back(exists ? "exists yes" : "exists no"); }
    void failedToCheckFileExists(int32_t code) override { calls.push_back("exists failed " + std::to_string(code)); }
    // The comparison with slot 3 has to happen inside the call: the slot is released afterwards
    // and its Body becomes null. The suffix then tells a test whether it was handed the slot's own
    // memory or a copy.
    void succeededWithImage(const uint8_t* bytes, int32_t length) override
    {
        // The bytes are the slot's own reply.
        const bool slots = httpGetSlot(3)->Body == reinterpret_cast<const char*>(bytes);
        // The explicit length keeps a zero byte inside the image; building the string from the
        // pointer alone would end at the first one.
        calls.push_back("image " + std::string(reinterpret_cast<const char*>(bytes), size_t(length)) +
                        (slots ? " (slot 3)" : " (copy)"));
    }
    void failedWithErrorMessage(int32_t code) override { calls.push_back("error " + std::to_string(code)); }
    void succeededWithNothing() override { calls.push_back("linked"); }
    // The three flags are written as adjacent digits in the order system, private, founder. "110
    // 3" therefore means a system crew, private, not a founder crew, with rank 3.
    void succeededWithCrewId(uint32_t crewId, const char* tag, bool systemCrew, bool privateCrew, bool founderCrew,
                             int32_t rank) override
    {
        calls.push_back("crew " + std::to_string(crewId) + " " + tag + " " + std::to_string(systemCrew) +
                        std::to_string(privateCrew) + std::to_string(founderCrew) + " " + std::to_string(rank));
    }
    void succeededWithFbAppId(const char* appId) override { calls.push_back(std::string("app ") + appId); }

    // Lines in call order, which the tests compare whole. The vector has no lock, so delegate
    // calls have to stay on the thread that runs the test.
    std::vector<std::string> calls;
};

// Fixture that joins one facade, one recorder and a scripted service. A test starts requests with
// &m_rec, ticks until the expected number of lines has arrived, then compares the lines and often
// the traffic the service saw. The reply settings at the end of the class let a test change an
// answer without replacing the route.
class KinhallServicesTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        // Linking an account would otherwise hand a URL to the real opener; the empty one keeps
        // the test from leaving the process.
        accountlinkSetUrlOpener([](const char*) {});
        // The first matching branch wins, so narrow paths have to stand before wider ones.
        // CreateTicketQx has no branch here, so tests that sign in count on the base fixture to
        // answer it.
        SetRoute([this](const FakeRequest& req) {
            if (req.path.find("GetLinkedAccountInfo") != std::string::npos)
                return Sealed("<Result><Status>1</Status><PlayerAccount AccountId=\"A1\" OnlineService=\"np\" "
                              "UserId=\"U1\" UserName=\"n\"><AvatarUrl>x</AvatarUrl></PlayerAccount></Result>");
            // The plates are listed out of order on purpose: BBB has index 1 and AAA index 0. The
            // delegate is expected to get "AAA BBB", which shows that the list is ordered by
            // PlateIndex and not by position in the reply.
            if (req.path.find("licenseplates.asmx/Get") != std::string::npos)
                return Sealed("<Result><Status>1</Status><LicensePlateInfo><PlateText>BBB</PlateText><PlateIndex>1"
                              "</PlateIndex></LicensePlateInfo><LicensePlateInfo><PlateText>AAA</PlateText>"
                              "<PlateIndex>0</PlateIndex></LicensePlateInfo></Result>");
            if (req.path.find("/saves/") != std::string::npos && req.method == "POST") {
                // This lock lives in the branch's own scope, and both paths return from it.
                // std::mutex can't be locked twice by one thread, so falling through to the later
                // lock while holding this one would hang.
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
            // Held until the handler returns, so the branches below may read the settings without
            // locking again.
            std::lock_guard<std::mutex> lock(m_lock);
            // An empty m_createError selects the success reply. Other text is spliced in as
            // CodeEx, so "Nickname" gives an AlreadyExists error for the nickname, which the
            // facade reports as -11.
            if (req.path.find("CreateAccountQx") != std::string::npos)
                return Sealed(m_createError.empty() ? "<Result><Status>1</Status></Result>"
                                                    : "<Result><Status>0</Status><Error Code=\"AlreadyExists\" "
                                                      "CodeEx=\"" + m_createError + "\" /></Result>");
            if (req.path.find("RequestResetPassword") != std::string::npos)
                return Sealed(m_resetKnown ? "<Result><Status>1</Status></Result>"
                                           : "<Result><Status>0</Status><Error Code=\"DoesNotExist\" "
                                             "CodeEx=\"Email\" /></Result>");
            if (req.path.find("_fr.xml") != std::string::npos)
                return FakeReply{200, {}, "<Doc><Version>7</Version><Text>Un[PAGE]Deux</Text></Doc>"};
            // Stored files are chosen by name: "missing" answers 404, "broken" answers 500 and
            // other names return the same bytes. Publishing is tested first and answers 201 with
            // an empty body, so the public URL can come only from the Location header.
            if (req.path.find("/cloudservices/members/") != std::string::npos) {
                if (req.path.find("publish/") != std::string::npos)
                    return FakeReply{201, {{"Location", "https://cdn.test/pub/42"}}, ""};
                if (req.path.find("/missing") != std::string::npos)
                    return FakeReply{404, {}, ""};
                if (req.path.find("/broken") != std::string::npos)
                    return FakeReply{500, {}, ""};
                return FakeReply{200, {}, "stored bytes"};
            }
            // The length is given because the literal holds a zero byte: 3 + 1 + 4 = 8 bytes.
            // Without it the body would be just "PNG". This branch has to precede the general
            // /img/ one, which answers 404.
            if (req.path.find("/img/face.png") != std::string::npos)
                return FakeReply{200, {}, std::string("PNG\0data", 8)};
            if (req.path.find("/img/") != std::string::npos)
                return FakeReply{404, {}, "no image"};
            if (req.path.find("/clans.asmx/GetMine") != std::string::npos)
                return Sealed("<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" "
                              "IsOpenClan=\"0\" /><Rank RankOrder=\"3\" /></Result>");
            if (req.path.find("/facebook.asmx/GetAppInfo") != std::string::npos)
                return Sealed("<Result><Status>1</Status><FacebookAppInfo Id=\"1234\" /></Result>");
            if (req.path.find("GetQxAuthToken") != std::string::npos)
                return Sealed("<Status>1</Status><Result>token-abc</Result>");
            // A request that no branch knows is left hanging, not refused, so it stays in flight
            // until something cancels or ends it.
            FakeReply held;
            held.stall = true;
            return held;
        });
    }
    // Cancel comes first, while the recorder is still alive and the base is still set up, so that
    // no running request is left with a pointer to m_rec.
    void TearDown() override
    {
        m_services.cancel();
        accountlinkSetUrlOpener(nullptr);
        SignedInTestBase::TearDown();
    }
    // The count is the total since the calls were last cleared, not the number of new ones: a test
    // waits for 1, then 2, then 3. The comparison is >=, so a surplus call ends the wait and is
    // left for the later check of the whole list to catch.
    bool TickUntilCalled(size_t count)
    {
        return PumpUntil([this, count] { return m_rec.calls.size() >= count; }, [this] { m_services.MainUpdate(); });
    }

    // Declared before m_rec and therefore destroyed after it, which is why TearDown has to cancel
    // and can't leave that to destruction.
    KinhallServices m_services;
    Recorder m_rec;
    // The route takes this before it reads the reply settings below, and the account table takes
    // it while it changes them.
    std::mutex m_lock;
    // When true, a POST to /saves/ reaches the service but gets no answer, which keeps an upload
    // in flight for as long as a test needs.
    bool m_holdUpload = false;
    // The default verdict rejects the text as profane; the facade is expected to report it as -30.
    std::string m_check = "<Result><Status>0</Status><Error Code=\"Profane\" CodeEx=\"Text\" /></Result>";
    std::string m_createError;
    // False makes the reset answer DoesNotExist for the email, reported as -15.
    bool m_resetKnown = true;
};

// At file scope because ReadInterfaces is a free function with no argument through which an object
// could be passed.
std::vector<OsNetInterface> g_interfaces;
// Returns true even for an empty list: the read worked and found no interface. That is how a lost
// network is simulated, as distinct from a failed read.
bool ReadInterfaces(std::vector<OsNetInterface>& out)
{
    out = g_interfaces;
    return true;
}

// The host's network as the reachability test sees it while the object lives; the loopback service still answers.
class NetworkState {
public:
    // The list is filled before the source is installed, so the first read already sees the wanted
    // state. "Up" is one running IPv4 interface; "down" is an empty list.
    explicit NetworkState(bool up)
    {
        g_interfaces.clear();
        if (up)
            g_interfaces.push_back({IFF_UP | IFF_RUNNING, AF_INET});
        OsReachabilitySetInterfaceSource(ReadInterfaces);
    }
    ~NetworkState() { OsReachabilitySetInterfaceSource(nullptr); }
    // Not copyable, because the destructor of a copy would remove the interface source while the
    // original still needs it.
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;
};

// Both kinds are answered locally: the fake has seen no request at the end. The second reload
// starts while the first is pending and is dropped, so three starts give two lines.
TEST_F(KinhallServicesTest, RequestsWithoutAServerAnswerOnTheNextTick)
{
    m_services.getAccountInfoWithVeltraxId("ignored", "ignored", &m_rec);
    m_services.qxReloadCloudConfig(&m_rec);
    m_services.qxReloadCloudConfig(&m_rec);
    // No delegate may run inside the starting call itself; the answer has to wait for a tick.
    EXPECT_TRUE(m_rec.calls.empty());
    m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"failed -1", "config 0"}));
    m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls.size(), 2u) << "each kind answers once";
    EXPECT_TRUE(m_fake.Requests().empty());
}

// Each step waits for its answer before the next kind starts, which fixes the order of the
// recorded lines. The two text checks are the exception: no tick runs between them, so the second
// meets a running check, is logged and sends nothing.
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

// The fixture's name for TT holds two escaped ampersands, so decoding just the first would fail
// here.
TEST_F(KinhallServicesTest, CountryNamesArriveWithPlainAmpersands)
{
    ASSERT_TRUE(SignIn());
    m_services.getCountries(&m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"countries TT=Trinidad & Tobago & more FR=France"});
}

// Cancels one kind that needs the service and one that would have answered on the very next tick,
// so ten silent ticks are enough to show that the pending answer was dropped.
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
    // SetHandler takes the place of the answers that let other tests sign in, so the ticket
    // request can be refused. The Password error is expected as -22.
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
    // More ticks after the failure, to catch a retry or a second call to the delegate.
    for (int i = 0; i < 30; ++i)
        m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"failed -22"});
    EXPECT_FALSE(authHasCredentials());
    EXPECT_EQ(Traffic("CreateTicketQx").size(), 1u) << "the second start was ignored";
}

// The ticket holds +, / and =, characters that URL escaping would alter, so the match also shows
// that it arrives in plain form.
TEST_F(KinhallServicesTest, SignInReportsTheTicketAfterTheAvatar)
{
    m_services.signInWithEmailAddress("a@b.test", "pw", &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"signed in VX1 T+1/="});
}

TEST_F(KinhallServicesTest, CancelDuringAnUploadCallsNothingAndLeavesPresenceAlone)
{
    ASSERT_TRUE(SignIn());
    // Slot 2 has to be busy before the upload starts; otherwise the check after the cancel would
    // prove nothing about the poll surviving it.
    ASSERT_TRUE(PumpUntil([] { return httpGetSlot(2)->Busy; }, qxUpdate)) << "presence polls";
    m_holdUpload = true;
    const std::vector<uint8_t> data = {'{', '}'};
    m_services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", data.data(),
                                              int32_t(data.size()), "ticket", &m_rec);
    // Waits until the service has seen the POST, so the cancel hits an upload that was really sent
    // and not one still waiting to start.
    ASSERT_TRUE(PumpUntil([this] { return !Traffic("/saves/").empty(); },
                          [this] { m_services.MainUpdate(); }));
    m_services.cancel();
    EXPECT_TRUE(httpGetSlot(2)->Busy) << "the presence poll stays";
    for (int i = 0; i < 30; ++i)
        m_services.MainUpdate();
    EXPECT_TRUE(m_rec.calls.empty());
}

// BackgroundUpdate steps uploads but not sign-ins. Fifty background ticks leave the facade's
// sign-in waiting, the upload started later finishes first, and MainUpdate then completes the
// sign-in. The recorded order is therefore the reverse of the starting order.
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
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"succeeded"});
    EXPECT_TRUE(Traffic("CreateTicketQx").size() == 1u) << "only the test's own sign-in went out";
    ASSERT_TRUE(TickUntilCalled(2));
    EXPECT_EQ(m_rec.calls.back(), "signed in VX1 T+1/=");

    // The run's last upload result lives for the process; a sent upload left unanswered puts it back to 0 for the
    // tests that follow.
    m_holdUpload = true;
    m_services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", data.data(),
                                              int32_t(data.size()), "ticket", nullptr);
    // The count includes the earlier upload, so 2 means this one has reached the service. TearDown
    // then cancels it without an answer.
    ASSERT_TRUE(PumpUntil([this] { return Traffic("/saves/").size() == 2u; }, [this] { m_services.MainUpdate(); }));
}

// Each row sets the service's replies and the network state, then runs a creation and a reset. In
// the last row the service still answers with the errors that gave -11 and -15 in the row before,
// so -2 shows that the network state overrides the service's code.
TEST_F(KinhallServicesTest, AccountCreationAndPasswordResetReportTheServiceCodeOrALostNetwork)
{
    const struct {
        const char* name;
        const char* createError;
        bool resetKnown;
        bool networkUp;
        const char* created;
        const char* reset;
    } rows[] = {
        {"accepted", "", true, true, "signed in VX1 T+1/=", "succeeded"},
        {"taken nickname, unknown address", "Nickname", false, true, "failed -11", "failed -15"},
        {"network down", "Nickname", false, false, "failed -2", "failed -2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // Released at the end of this block, before any request starts, because the route
            // needs the same lock to answer.
            std::lock_guard<std::mutex> lock(m_lock);
            m_createError = row.createError;
            m_resetKnown = row.resetKnown;
        }
        // Lives for one row; its destructor removes the interface source before the next row
        // installs its own.
        NetworkState network(row.networkUp);
        m_rec.calls.clear();
        // Traffic adds up over the rows, so each row compares with its own starting count. The
        // count is expected to grow by one with the network down too: the creation is sent and its
        // failure is judged afterwards.
        const size_t sent = Traffic("CreateAccountQx").size();
        m_services.createAccountWithEmailAddress("n@b.test", "pw", "nick", "01/02/2000", "GB", true, &m_rec);
        m_services.createAccountWithEmailAddress("x@b.test", "pw", "other", "01/02/2000", "GB", true, &m_rec);
        ASSERT_TRUE(TickUntilCalled(1));
        m_services.requestResetPasswordWithEmailAddress("n@b.test", &m_rec);
        ASSERT_TRUE(TickUntilCalled(2));
        for (int i = 0; i < 10; ++i)
            m_services.MainUpdate();
        EXPECT_EQ(m_rec.calls, (std::vector<std::string>{row.created, row.reset}));
        EXPECT_EQ(Traffic("CreateAccountQx").size(), sent + 1) << "the second start was ignored";
    }
}

TEST_F(KinhallServicesTest, LegalDocumentsArriveAsDisplayText)
{
    m_services.getLegalDocType("tos", "fr", &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    // The version comes from the document, and the [PAGE] mark doesn't reach the delegate:
    // "Un[PAGE]Deux" turns into two paragraphs with a blank line between them.
    EXPECT_EQ(m_rec.calls.back(), "doc tos 7 \nUn\n\nDeux\n\n");
    // The text was let go: the next document can start.
    m_services.getLegalDocType("pp", "de", &m_rec);
    ASSERT_TRUE(TickUntilCalled(2));
    EXPECT_EQ(m_rec.calls.back(), "doc failed -6");
}

// The same 404 means different things by kind: a get fails with -1, while the existence check
// succeeds with "no". Only another error, here the 500 for "broken", makes the check itself fail,
// with -2.
TEST_F(KinhallServicesTest, CloudKindsReportTheirOutcomes)
{
    ASSERT_TRUE(SignIn());
    const std::vector<uint8_t> shot = {'j', 'p', 'g'};
    const struct {
        const char* name;
        // Stored as a function so that the request starts inside the loop, after the calls are
        // cleared. The lambdas capture by reference, so shot has to outlive the table.
        std::function<void()> start;
        const char* outcome;
    } rows[] = {
        {"get", [&] { m_services.userStorageGetWithVeltraxId("id", "there.bin", "ticket", &m_rec); },
         "file stored bytes"},
        {"get missing", [&] { m_services.userStorageGetWithVeltraxId("id", "missing", "ticket", &m_rec); },
         "failed -1"},
        {"public upload",
         [&] {
             m_services.userStorageUploadPublicWithVeltraxId("id", "shots/a.jpg", "image/jpeg", shot.data(),
                                                             int32_t(shot.size()), "ticket", &m_rec);
         },
         "public https://cdn.test/pub/42"},
        {"exists", [&] { m_services.userStorageDoesFileExist("there.bin", &m_rec); }, "exists yes"},
        {"does not exist", [&] { m_services.userStorageDoesFileExist("missing", &m_rec); }, "exists no"},
        {"exists check fails", [&] { m_services.userStorageDoesFileExist("broken", &m_rec); }, "exists failed -2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_rec.calls.clear();
        row.start();
        ASSERT_TRUE(TickUntilCalled(1));
        EXPECT_EQ(m_rec.calls, std::vector<std::string>{row.outcome});
    }
    EXPECT_EQ(cloudGetBuffer(), nullptr) << "the fetched file's buffer was let go";

    // Without a delegate a get still runs.
    const size_t sent = Traffic("/cloudservices/").size();
    m_services.userStorageGetWithVeltraxId("id", "there.bin", "ticket", nullptr);
    // With no delegate there is no call to count, so completion is read from two signs. New
    // traffic alone would end the wait with the reply still pending, and an idle cloud alone could
    // be true before the request went out.
    ASSERT_TRUE(PumpUntil([&] { return Traffic("/cloudservices/").size() > sent && !cloudIsBusy(); },
                          [this] { m_services.MainUpdate(); }));
}

// The bytes belong to slot 3 and are gone once the delegate returns, so a delegate that wants to
// keep them has to copy them. The slot is also released after a failure, which lets the next image
// start.
TEST_F(KinhallServicesTest, ImagesAreTheSlotsBytesDuringTheCallOnly)
{
    m_services.qxGetImage(Url("/img/face.png").c_str(), &m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    EXPECT_EQ(m_rec.calls.back(), "image " + std::string("PNG\0data", 8) + " (slot 3)");
    EXPECT_FALSE(httpGetSlot(3)->Busy) << "slot 3 was released";
    EXPECT_EQ(httpGetSlot(3)->Body, nullptr);

    m_services.qxGetImage(Url("/img/gone.png").c_str(), &m_rec);
    ASSERT_TRUE(TickUntilCalled(2));
    EXPECT_EQ(m_rec.calls.back(), "error -1");
    EXPECT_FALSE(httpGetSlot(3)->Busy);

    // A URL beyond 255 characters is cut.
    const std::string path = "/img/" + std::string(400, 'x');
    m_services.qxGetImage(Url(path).c_str(), &m_rec);
    ASSERT_TRUE(TickUntilCalled(3));
    // The filter matches the long URL alone, since the earlier images begin with /img/f and
    // /img/g.
    const std::vector<testkit::FakeRequest> sent = Traffic("/img/x");
    ASSERT_EQ(sent.size(), 1u);
    // Url puts the service's address back in front of the received path, so the 255 covers the
    // whole URL and not just its path.
    EXPECT_EQ(Url(sent[0].path).size(), 255u);
}

// Runs the two signed-in kinds first without a session, where each has its own error code, and
// then again after signing in.
TEST_F(KinhallServicesTest, LinkedStatusCrewAndAppIdReachTheirModules)
{
    m_services.qxReloadLinkedStatus(&m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    m_services.qxGetCrewInfo(&m_rec);
    ASSERT_TRUE(TickUntilCalled(2));
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"error -2", "error -1"})) << "signed out";

    ASSERT_TRUE(SignIn());
    m_rec.calls.clear();
    m_services.qxReloadLinkedStatus(&m_rec);
    ASSERT_TRUE(TickUntilCalled(1));
    m_services.qxGetCrewInfo(&m_rec);
    ASSERT_TRUE(TickUntilCalled(2));
    m_services.qxGetFbAppId(&m_rec);
    ASSERT_TRUE(TickUntilCalled(3));
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"linked", "crew 7 ABCD 110 3", "app 1234"}));
    // Counted over the whole test, so the signed-out attempt was turned down without asking the
    // service.
    EXPECT_EQ(Traffic("GetLinkedAccountInfo").size(), 1u);
}

// cleanUp leaves a running token request in place, whereas cancel drops the kinds it is tested
// with. The request then finishes on BackgroundUpdate alone, and the second start adds neither a
// call nor a request.
TEST_F(KinhallServicesTest, TheAuthTokenOutlivesCleanUpAndStepsInTheBackground)
{
    ASSERT_TRUE(SignIn());
    m_services.qxGetAuthToken(&m_rec);
    m_services.qxGetAuthToken(&m_rec);
    m_services.cleanUp();
    ASSERT_TRUE(PumpUntil([this] { return !m_rec.calls.empty(); }, [this] { m_services.BackgroundUpdate(); }));
    for (int i = 0; i < 10; ++i)
        m_services.MainUpdate();
    EXPECT_EQ(m_rec.calls, std::vector<std::string>{"signed in nil token-abc"});
    EXPECT_EQ(Traffic("GetQxAuthToken").size(), 1u);
}

} // namespace
