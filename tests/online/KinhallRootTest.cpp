/*
 * Drives the Kinhall root view through its calls and checks the view stack, the current alert box,
 * the shell delegate's calls and the stored settings. The fixture swaps in a clock, an interface
 * list and loopback replies before it builds the root. It takes them away again once the root is
 * gone. Time moves when a test adds to the fake clock and runs the loop, so a slide can be checked
 * at its start and at its end. Auth, configuration and SaveData state outlives a test, so it is
 * put back by hand.
 */
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OS/OsReachability.h"
#include "OS/OsShellBridges.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxConfig.h"
#include "online/SaveData.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/TempFolders.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

// Seconds on the fake clock. SetUp puts it back to 0, so no test inherits the time an earlier one
// reached.
double g_rootNow = 0.0;
double RootNow() { return g_rootNow; }
bool g_rootNetworkUp = true;
// Returns true even with the network down: the query itself succeeds, and the empty list is what
// says there is no network. The list is cleared first so that a reused vector keeps no old entry.
bool RootInterfaces(std::vector<OsNetInterface>& out)
{
    out.clear();
    if (g_rootNetworkUp)
        out.push_back({IFF_UP | IFF_RUNNING, AF_INET});
    return true;
}

// Keeps the calls in order as short words, so one comparison checks which calls came, how often
// and in what sequence. Tests clear the list between steps.
class ShellRecorder : public KinhallDelegate {
public:
    void signedIn(Kinhall*) override { calls.push_back("signedIn"); }
    void offlineMode(Kinhall*) override { calls.push_back("offline"); }
    void signOut() override { calls.push_back("signOut"); }
    void lightSignOut() override { calls.push_back("lightSignOut"); }
    void refreshData(Kinhall*) override { calls.push_back("refresh"); }
    void kinhallCloudDataDoesntExist() override { calls.push_back("no cloud data"); }
    // The code becomes part of the entry, so -14 is recorded as "sync failed -14".
    void kinhallCloudDataSyncFailed(int32_t code) override { calls.push_back("sync failed " + std::to_string(code)); }

    std::vector<std::string> calls;
};

// The root view on a 1280 x 720 window, its shell delegate recorded, against the loopback service on a fake clock.
class KinhallRootTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        m_folders.Install();
        g_rootNetworkUp = true;
        OsReachabilitySetInterfaceSource(RootInterfaces);
        UiRunLoopReset();
        g_rootNow = 0.0;
        UiSetClock(RootNow);
        m_window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, 1280.0f, 720.0f});
        m_window->makeKeyAndVisible();
        SaveData::cleanUp();
        m_root = std::make_shared<Kinhall>();
        // The recorder is declared after m_root and would be destroyed before it. TearDown resets
        // m_root by hand, while the recorder still lives.
        m_root->setMDelegate(&m_shell);
        // A failure here ends SetUp and skips the test body, but TearDown still runs. It calls
        // into m_root, so the root has to exist by this line.
        ASSERT_TRUE(testkit::AlertBoxImages::WriteRootViewImages(m_folders.DataFolder()));
        AlertBox::setLayoutDelegate(m_root.get());
        // The lock covers the two settings that the replies are built from. A path that matches
        // none of the branches gets a 404.
        SetRoute([this](const testkit::FakeRequest& req) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (req.path.find("/legal/pp/") != std::string::npos)
                return testkit::FakeReply{200, {}, "<Doc><Version>" + std::to_string(m_ppVersion) +
                                                        "</Version><Text>pp</Text></Doc>"};
            if (req.path.find("/legal/tos/") != std::string::npos)
                return testkit::FakeReply{200, {}, "<Doc><Version>4</Version><Text>tos</Text></Doc>"};
            if (req.path.find("GetLinkedAccountInfo") != std::string::npos)
                return m_linkedFails ? testkit::FakeReply{500, {}, ""}
                                     : Sealed("<Result><Status>1</Status></Result>");
            return testkit::FakeReply{404, {}, ""};
        });
    }
    void TearDown() override
    {
        AlertBox::cleanUp();
        // The layout delegate is a plain pointer to the root, so it is taken away before the root
        // is destroyed.
        AlertBox::setLayoutDelegate(nullptr);
        SaveData::cleanUp();
        m_root->mServices()->cancel();
        m_root.reset();
        m_window.reset();
        UiRunLoopReset();
        UiSetClock(nullptr);
        OsReachabilitySetInterfaceSource(nullptr);
        // The reason is kept outside the fixture. The background test leaves a reason of 1 that no
        // tick has taken, and the next test's first tick would otherwise act on it.
        authSetSignOutReason(0);
        SignedInTestBase::TearDown();
    }
    // Runs the slides to their end.
    void FinishSlides()
    {
        // 30 steps of 0.02 s move the clock by 0.6 s, so a slide must be shorter than that to be
        // over when this returns.
        for (int i = 0; i < 30; ++i) {
            g_rootNow += 0.02;
            UiRunLoopRunDue();
        }
    }
    // Turns screen numbers into view pointers in the same order, ready to compare with
    // viewStack(). A number may be repeated, as in {0, 0}.
    std::vector<UiView*> Stack(std::initializer_list<int32_t> screens)
    {
        std::vector<UiView*> out;
        for (int32_t i : screens)
            out.push_back(m_root->getView(i));
        return out;
    }
    // Texts of the current box, in capitals (the box shows its title so).
    static std::string Upper(std::string t)
    {
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        for (char& c : t)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return t;
    }
    std::string BoxTitle()
    {
        AlertBox* box = AlertBox::currentAlertBox();
        return box && box->mHeaderLabel() ? Upper(box->mHeaderLabel()->text()) : std::string("<none>");
    }
    std::string BoxMessage()
    {
        AlertBox* box = AlertBox::currentAlertBox();
        return box && box->mMessageTextView() ? Upper(box->mMessageTextView()->text()) : std::string("<none>");
    }
    static std::string Text(const char* key) { return Localization::getStringWithKey(key); }

    testkit::TempFolders m_folders;
    std::unique_ptr<UiWindow> m_window;
    std::shared_ptr<Kinhall> m_root;
    ShellRecorder m_shell;
    std::mutex m_lock;
    int32_t m_ppVersion = 3;
    bool m_linkedFails = false;
};

TEST_F(KinhallRootTest, WakeLeavesTheSignInScreenAndASixtyHertzTick)
{
    EXPECT_EQ(m_root->viewStack(), Stack({0}));
    ASSERT_NE(m_root->tickTimer(), nullptr);
    // The expected value is worked out in single precision and then widened. 1.0 / 60.0 in double
    // precision differs from it by about 1e-9, which is too much for this comparison.
    EXPECT_DOUBLE_EQ(m_root->tickTimer()->fireTime(), double(1.0f / 60.0f));
    // Screens run from 0 to 10, so 11 and -1 lie just outside at either end and give null.
    EXPECT_EQ(m_root->getView(11), nullptr);
    EXPECT_EQ(m_root->getView(-1), nullptr);
    EXPECT_EQ(m_root->getPreviousView(), nullptr);
}

TEST_F(KinhallRootTest, ScreensSlideInAndOut)
{
    KinhallScreen* signIn = m_root->getView(0);
    KinhallScreen* dob = m_root->getView(1);
    // Forward: the date-of-birth screen comes in from the right; the sign-in screen leaves when the slide ends.
    m_root->setView(1, true);
    // Read before any time has passed: the new screen waits one window width to the right, yet it
    // is already on the stack.
    EXPECT_EQ(dob->frame().x, 1280.0f);
    EXPECT_EQ(m_root->viewStack(), Stack({0, 1}));
    FinishSlides();
    EXPECT_EQ(dob->frame().x, 0.0f);
    EXPECT_EQ(signIn->frame().x, -1280.0f);
    EXPECT_EQ(signIn->superview(), nullptr);
    EXPECT_EQ(dob->frame().width, 1280.0f);
    EXPECT_EQ(dob->frame().height, 720.0f);

    // Backward: the sign-in screen comes in from the left, the other one leaves to the right.
    m_root->setView(0, true);
    EXPECT_EQ(signIn->frame().x, -1280.0f);
    // Going back takes the screen off the stack at once, while it is still sliding out.
    EXPECT_EQ(m_root->viewStack(), Stack({0}));
    FinishSlides();
    EXPECT_EQ(signIn->frame().x, 0.0f);
    EXPECT_EQ(dob->frame().x, 1280.0f);

    // The top again: nothing with a slide, a second entry without one.
    m_root->setView(0, true);
    EXPECT_EQ(m_root->viewStack(), Stack({0}));
    m_root->setView(0, false);
    EXPECT_EQ(m_root->viewStack(), Stack({0, 0}));

    // A collapse passes [sign-in, top] and slides back to the sign-in screen.
    m_root->collapseToView(0, false);
    // The stack is now [0, 1, 2]. The collapse drops screen 1 without showing it.
    m_root->setView(1, false);
    m_root->setView(2, false);
    m_root->collapseToView(0, true);
    EXPECT_EQ(m_root->viewStack(), Stack({0}));
    EXPECT_EQ(signIn->frame().x, -1280.0f);
    FinishSlides();
    EXPECT_EQ(signIn->frame().x, 0.0f);
    EXPECT_EQ(signIn->superview(), m_root.get());
}

TEST_F(KinhallRootTest, ErrorCodesNameTheirTexts)
{
    EXPECT_EQ(Kinhall::getErrorMessage(0), "");
    // Besides -1, the fallback text also serves -13, the -36 just past the last listed code, and
    // the positive 7.
    const struct {
        int32_t code;
        const char* key;
    } rows[] = {{-1, "UnknownError"},        {-36, "UnknownError"},       {7, "UnknownError"},
                {-2, "ConnectionFailure"},    {-17, "TooYoungForCountry"}, {-35, "InvalidArgPassword"},
                {-13, "UnknownError"},        {-22, "IncorrectPassword"}};
    for (const auto& r : rows)
        EXPECT_EQ(Kinhall::getErrorMessage(r.code), Text(r.key)) << r.code;
}

TEST_F(KinhallRootTest, TickReportsLostNetworkAndForcedSignOuts)
{
    // Signed out, nothing is watched.
    g_rootNetworkUp = false;
    m_root->updateForground();
    EXPECT_TRUE(m_shell.calls.empty());

    m_root->signIn();
    ASSERT_TRUE(m_root->isSignedIn());
    // signIn() may have recorded calls of its own, so the list is emptied before the tick under
    // test.
    m_shell.calls.clear();
    m_root->updateForground();
    EXPECT_EQ(BoxTitle(), Upper(Text("ConnectionFailure")));
    EXPECT_EQ(m_shell.calls, std::vector<std::string>{"signOut"});
    g_rootNetworkUp = true;

    const struct {
        int32_t reason;
        const char* title;
        const char* shell;
    } rows[] = {{1, "DCFromKinhallKey", "signOut"}, {2, "ConnectionFailure", "lightSignOut"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reason);
        // A box left from the row before would make the new one wait behind it, and the title
        // check would read the old box.
        AlertBox::cleanUp();
        m_shell.calls.clear();
        authSetSignOutReason(r.reason);
        m_root->updateForground();
        EXPECT_EQ(BoxTitle(), Upper(Text(r.title)));
        ASSERT_NE(AlertBox::currentAlertBox(), nullptr);
        EXPECT_TRUE(AlertBox::pendingAlertBoxes().empty()) << "the box is the only one";
        EXPECT_EQ(m_shell.calls, std::vector<std::string>{r.shell});
        // Reads 0 because the tick has already taken the reason, so a second tick does not sign
        // out again.
        EXPECT_EQ(authTakeSignOutReason(), 0);
    }

    // In the background nothing runs.
    AlertBox::cleanUp();
    m_shell.calls.clear();
    authSetSignOutReason(1);
    m_root->startRunningInBackground();
    m_root->updateForground();
    EXPECT_TRUE(m_shell.calls.empty());
    m_root->startRunningInForeground();
}

TEST_F(KinhallRootTest, AChangedGameFileAsksTheShellToRefresh)
{
    ASSERT_TRUE(SignIn());
    // The platform is part of the tracked file's name: "np" gives gamenp.json.
    cfgSetPlatform("np");
    m_root->updateForground();
    EXPECT_TRUE(m_shell.calls.empty());
    const std::string path = std::string("VRXQZ/") + cfgGetCurrentAppName() + "/gamenp.json";
    ASSERT_NE(cloudFindTrackedFile(path.c_str()), nullptr);
    // The change is reported under the full member path, "/members/qx/", the account id and then
    // the tracked path. The tracked-file calls use the short path.
    cloudMarkMemberFileChanged((std::string("/members/qx/") + qxAccountId + "/" + path).c_str());
    ASSERT_TRUE(cloudIsTrackedFileChanged(path.c_str()));
    m_root->updateForground();
    EXPECT_EQ(m_shell.calls, std::vector<std::string>{"refresh"});
    // The tick clears the mark, so one change asks for one refresh.
    EXPECT_FALSE(cloudIsTrackedFileChanged(path.c_str()));
    cfgSetPlatform("");
}

TEST_F(KinhallRootTest, SignInCompletesThroughLegalVersionsAndLinkedStatus)
{
    ASSERT_TRUE(SignIn());
    // Runs the services' main-thread update between checks, because this test does not run the
    // tick timer.
    auto pump = [this](const std::function<bool()>& done) {
        return PumpUntil(done, [this] { m_root->mServices()->MainUpdate(); });
    };
    // No cloud file: privacy policy (version 3 already agreed to), terms (4 agreed to), linked status, signed in.
    SaveData& data = SaveData::instance();
    data.set_Kinhall(m_root.get());
    // The value comes first and the key second. 3 and 4 are the versions the route serves, so
    // neither document halts the chain.
    data.setInt(3, "pp_version");
    data.setInt(4, "tos_version");
    m_root->showSplashScreen();
    // A code of 0 says that the file is absent, which is normal for a new account. A negative code
    // takes the failure path.
    m_root->saveDataCloudFileDoesntExist(0);
    ASSERT_TRUE(pump([this] { return m_root->isSignedIn(); }));
    EXPECT_EQ(m_shell.calls, (std::vector<std::string>{"no cloud data", "signedIn"}));
    EXPECT_NE(m_root->splashScreen(), nullptr) << "the shell hides the overlay";
    EXPECT_EQ(m_root->viewStack(), Stack({0}));

    // A new privacy policy version: the policies screen, the overlay hidden.
    EXPECT_FALSE(m_root->checkVersion(3, "pp"));
    EXPECT_TRUE(m_root->checkVersion(2, "pp"));
    EXPECT_EQ(m_root->viewStack(), Stack({0, 2}));
    EXPECT_EQ(m_root->splashScreen(), nullptr);
    ASSERT_NE(dynamic_cast<Policies*>(m_root->getView(2))->callback(), nullptr);
}

TEST_F(KinhallRootTest, SignInFailuresShowABoxAndSignOutLightly)
{
    // The file check shows UnknownError for -2, while the linked status shows ConnectionFailure
    // for the same code. The first path does not pass its code on to the text lookup.
    const struct {
        const char* name;
        std::function<void(Kinhall&)> fail;
        const char* title;
        std::string message;
    } rows[] = {
        {"file check failed", [](Kinhall& k) { k.saveDataCloudFileDoesntExist(-2); }, "SignInFailed",
         Text("UnknownError")},
        {"sync failed", [](Kinhall& k) { k.saveDataCloudSyncFailed(-14); }, "SignInFailed", Text("NoAccount")},
        {"linked status failed", [](Kinhall& k) { k.failedWithErrorMessage(-2); }, "SignInFailed",
         Text("ConnectionFailure")},
        {"legal document failed", [](Kinhall& k) { k.failedWithMessageLegalDoc(-6); }, "FailedToRetrieveLegalDocKey",
         Text("FailedLegalDocs")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AlertBox::cleanUp();
        // Credentials, ticket, nickname and overlay are filled in for each row, so the checks
        // below cannot pass on values that were empty from the start.
        authSetCredentials("a@b.test", "pw");
        m_root->setMTicket("T");
        m_root->setMNickname("N");
        m_root->showSplashScreen();
        r.fail(*m_root);
        EXPECT_EQ(BoxTitle(), Upper(Text(r.title)));
        EXPECT_EQ(BoxMessage(), Upper(r.message));
        EXPECT_EQ(m_root->mTicket(), "");
        EXPECT_EQ(m_root->mNickname(), "");
        EXPECT_EQ(m_root->splashScreen(), nullptr);
        EXPECT_FALSE(authHasCredentials()) << "a light sign-out forgets the renewal credentials";
    }
}

TEST_F(KinhallRootTest, SignOutStrengths)
{
    OsUserDefaultsSetJson("KinhallRemPass", "true");
    OsUserPrivateSet("Password", "pw");
    SignInScreen* signInScreen = m_root->signInScreen();
    signInScreen->attemptAutoSignIn();
    signInScreen->mPassword()->setText("pw");
    ASSERT_TRUE(signInScreen->remembers());
    // forgetsTicket also decides whether the settings are reset and the stack falls back to screen
    // 0. The full sign-out has to be the last row, because it erases the password that the rows
    // before it expect to find.
    const struct {
        const char* name;
        void (Kinhall::*signOut)();
        bool forgetsTicket, forgetsPassword, forgetsCredentials;
    } rows[] = {
        {"partial", &Kinhall::partialSignOut, false, false, false},
        {"light", &Kinhall::lightSignOut, true, false, true},
        {"full", &Kinhall::signOut, true, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        m_root->signIn();
        m_root->setView(1, false);
        m_root->setMTicket("T");
        authSetCredentials("a@b.test", "pw");
        qxAccountId[0] = 'A';
        SaveData::instance().setInt(1, "k");
        (m_root.get()->*r.signOut)();
        EXPECT_FALSE(m_root->isSignedIn());
        EXPECT_EQ(qxAccountId[0], '\0');
        EXPECT_EQ(m_root->mTicket().empty(), r.forgetsTicket);
        EXPECT_EQ(SaveData::instance().isSet("k"), !r.forgetsTicket) << "settings reset";
        EXPECT_EQ(*OsUserDefaultsGetJson("KinhallRemPass"), r.forgetsPassword ? "false" : "true");
        EXPECT_EQ(OsUserPrivateGet("Password"), r.forgetsPassword ? "" : "pw");
        EXPECT_FALSE(OsUserDefaultsGetJson("Password")) << "never in the plain defaults";
        // The sign-in screen shows what is remembered.
        EXPECT_EQ(signInScreen->remembers(), !r.forgetsPassword);
        EXPECT_EQ(signInScreen->mPassRemBtn()->text(), r.forgetsPassword ? "" : "X");
        EXPECT_EQ(signInScreen->mPassword()->text(), r.forgetsPassword ? "" : "pw");
        EXPECT_EQ(authHasCredentials(), !r.forgetsCredentials);
        FinishSlides();
        // The partial sign-out leaves the pushed screen up, so its stack is still [0, 1].
        EXPECT_EQ(m_root->viewStack(), r.forgetsTicket ? Stack({0}) : Stack({0, 1}));
        m_root->collapseToView(0, false);
    }
    // After the full sign-out the next tap on the remember button switches it on again.
    signInScreen->rememberPasswordHandler(nullptr);
    EXPECT_TRUE(signInScreen->remembers());
    EXPECT_EQ(*OsUserDefaultsGetJson("KinhallRemPass"), "true");
}

TEST_F(KinhallRootTest, OverlayIsBuiltOnceAndBoxTenOpensTheStorePage)
{
    m_root->showSplashScreen();
    m_root->showSplashScreen();
    ASSERT_NE(m_root->splashScreen(), nullptr);
    int overlays = 0;
    // Compares each child of the root with the overlay's container and adds up the matches. A
    // second overlay from the second call would make it 2.
    for (const auto& v : m_root->subviews())
        overlays += v.get() == m_root->splashScreen()->superview();
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(m_root->subviews().back().get(), m_root->splashScreen()->superview()) << "on top";
    EXPECT_FALSE(appsengine::splashScreenHiddenFlag());
    m_root->hideSplashScreen();
    EXPECT_EQ(m_root->splashScreen(), nullptr);
    EXPECT_TRUE(appsengine::splashScreenHiddenFlag());

    OsSetStoreAppId("189");
    // Copied into a string, so a later request cannot change the value it is compared with.
    const std::string before = OsLastStorePageRequest();
    // Neither box is ever shown. alertAccepted goes by the box's id: the default one does nothing,
    // and 10 asks for the store page.
    AlertBox other, outOfDate;
    m_root->alertAccepted(&other);
    EXPECT_EQ(OsLastStorePageRequest(), before);
    outOfDate.setMAlertId(10);
    m_root->alertAccepted(&outOfDate);
    EXPECT_STREQ(OsLastStorePageRequest(), "store:product/189");
    OsSetStoreAppId(nullptr);
}

} // namespace
