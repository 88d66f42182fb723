/*
 * Exercises the screens under the root view by filling their fields and calling their handlers,
 * then reads the view stack, the boxes, the stored settings and the requests that reached the
 * loopback service. SetUp builds no root: a test first stores its settings, configuration or
 * window and then calls MakeRoot, because the screens read some of these while being built. A
 * handler starts a request, a network thread answers it, and TickUntil runs the loop until the
 * result shows. The replies depend on fixture fields shared with those threads, so they are
 * changed under m_lock.
 */
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OS/MainHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsHostPaths.h"
#include "OS/OsReachability.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxConfig.h"
#include "online/QxCloudConfig.h"
#include "online/SaveData.h"
#include "online/ScreenShape.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/TempFolders.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

double g_screensNow = 0.0;
double ScreensNow() { return g_screensNow; }
// Affects what the reachability code sees and nothing else. The loopback service goes on answering
// while this is false.
bool g_screensNetworkUp = true;
bool ScreensInterfaces(std::vector<OsNetInterface>& out)
{
    out.clear();
    if (g_screensNetworkUp)
        out.push_back({IFF_UP | IFF_RUNNING, AF_INET});
    return true;
}

// Overrides the calls these tests look at. The refresh and cloud data calls stay with the base
// class.
class ScreensShell : public KinhallDelegate {
public:
    void signedIn(Kinhall*) override { calls.push_back("signedIn"); }
    void offlineMode(Kinhall*) override { calls.push_back("offline"); }
    void signOut() override { calls.push_back("signOut"); }
    void lightSignOut() override { calls.push_back("lightSignOut"); }
    std::vector<std::string> calls;
};

// The locale variables as a test sets them; the old values come back at the end.
class LocaleEnv {
public:
    // Clears all four variables before setting the two given, so an LC_ALL or LC_MESSAGES from the
    // machine cannot outrank the test's choice. A null argument leaves its variable unset.
    LocaleEnv(const char* language, const char* lang)
    {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // An empty optional records that the variable was not set, which is different from
            // being set to an empty string.
            m_saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        if (language)
            setenv("LANGUAGE", language, 1);
        if (lang)
            setenv("LANG", lang, 1);
    }
    ~LocaleEnv()
    {
        // The saved values lie in the order of kNames, so the index pairs them. When two guards
        // share a scope, the later one is destroyed first and brings back the values of the
        // earlier one.
        for (size_t i = 0; i < 4; ++i) {
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // A copy would restore the environment a second time, possibly over values that were set in
    // between.
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;

private:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

// Used on both sides when titles are compared, since the box shows its title in capitals. Messages
// are compared as they are.
std::string Upper(std::string t)
{
    for (char& c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

std::string Text(const char* key) { return Localization::getStringWithKey(key); }

// The root view with its screens on a 1280 x 720 window against the loopback service, on a fake clock.
class KinhallScreensTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        m_folders.Install();
        g_screensNetworkUp = true;
        OsReachabilitySetInterfaceSource(ScreensInterfaces);
        UiRunLoopReset();
        g_screensNow = 0.0;
        UiSetClock(ScreensNow);
        m_window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, 1280.0f, 720.0f});
        m_window->makeKeyAndVisible();
        // Gives the window a view of the shell's own, apart from the root view, so a test can tell
        // which of the two a box was put over.
        m_shellController = std::make_shared<UiViewController>();
        m_window->setRootViewController(m_shellController);
        SaveData::cleanUp();
        ASSERT_TRUE(testkit::AlertBoxImages::WriteRootViewImages(m_folders.DataFolder()));
        SetRoute([this](const testkit::FakeRequest& req) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (req.path.find("/global/qx/countries/") != std::string::npos) {
                // Recorded before the failure is decided, so a test sees the attempts that were
                // refused as well, in order.
                m_countryPaths.push_back(req.path);
                if (m_countriesFail)
                    return testkit::FakeReply{500, {}, ""};
                return testkit::FakeReply{200, {}, "<Result><Status>1</Status><Country Code=\"FR\" Name=\"France\" />"
                                                   "<Country Code=\"GB\" Name=\"United Kingdom\" /></Result>"};
            }
            if (req.path.find("/legal/") != std::string::npos) {
                // The slashes on both sides make the match cover the whole path part, so "tos"
                // fails the terms and no other document.
                for (const std::string& type : m_failingDocs)
                    if (req.path.find("/legal/" + type + "/") != std::string::npos)
                        return testkit::FakeReply{500, {}, ""};
                // "/legal/" has 7 characters, so this takes the three that follow it. A path with
                // "/legal/tos/" gives "tos" and the document text "text tos".
                const std::string type = req.path.substr(req.path.find("/legal/") + 7, 3);
                return testkit::FakeReply{200, {}, "<Doc><Version>4</Version><Text>text " + type + "</Text></Doc>"};
            }
            // An empty m_createError makes the account. Otherwise its value goes out as CodeEx, so
            // "Email" makes the service report that the address is already in use.
            if (req.path.find("CreateAccountQx") != std::string::npos)
                return Sealed(m_createError.empty() ? "<Result><Status>1</Status><Ticket>NEWT</Ticket>"
                                                      "<VeltraxId>VX9</VeltraxId></Result>"
                                                    : "<Result><Status>0</Status><Error Code=\"AlreadyExists\" "
                                                      "CodeEx=\"" + m_createError + "\" /></Result>");
            if (req.path.find("RequestResetPassword") != std::string::npos)
                return Sealed(m_resetKnown ? "<Result><Status>1</Status></Result>"
                                           : "<Result><Status>0</Status><Error Code=\"DoesNotExist\" "
                                             "CodeEx=\"Email\" /></Result>");
            return testkit::FakeReply{404, {}, ""};
        });
    }
    void TearDown() override
    {
        AlertBox::cleanUp();
        AlertBox::setLayoutDelegate(nullptr);
        SaveData::cleanUp();
        // Null when a test never got as far as MakeRoot or has already dropped its last root in a
        // loop.
        if (m_root)
            m_root->mServices()->cancel();
        m_root.reset();
        m_window.reset();
        UiRunLoopReset();
        UiSetClock(nullptr);
        OsReachabilitySetInterfaceSource(nullptr);
        // The configuration document is held outside the fixture, so one set by a test would steer
        // the sign-in of the next.
        cloudcfgSetDocument(0, nullptr);
        SignedInTestBase::TearDown();
    }
    // Called once the stored details, the configuration and the window are in place. A test that
    // goes through several roots calls it for each one, which also points the box layout at the
    // new root.
    void MakeRoot()
    {
        m_root = std::make_shared<Kinhall>();
        m_root->setMDelegate(&m_shell);
        AlertBox::setLayoutDelegate(m_root.get());
    }
    SignInScreen* SignInView() { return m_root->signInScreen(); }
    DOBScreen* Dob() { return m_root->dobScreen(); }
    ForgotPasswordScreen* Forgot() { return m_root->forgotPasswordScreen(); }
    // One pass of the UI thread's loop a 60th of a second later (the tick timer's single-precision interval is a
    // little longer than the double one).
    void Tick()
    {
        g_screensNow += 0.017;
        UiRunLoopRunDue();
    }
    // Runs the slides to their end.
    void FinishSlides()
    {
        for (int i = 0; i < 30; ++i)
            Advance(0.02);
    }
    // Moves the clock in one jump and runs the loop once. Used to step over a delay or up to just
    // before its end.
    void Advance(double seconds)
    {
        g_screensNow += seconds;
        UiRunLoopRunDue();
    }
    // Ticks (with the network threads given time) until the condition holds; false after a generous hang guard.
    bool TickUntil(const std::function<bool()>& done)
    {
        // Each round moves the fake clock by 0.017 s, so waiting for a reply also ages the timers.
        // 60 rounds are 1.02 s, which counts towards tap guards and button delays.
        return PumpUntil(done, [this] { Tick(); });
    }
    std::string BoxTitle()
    {
        AlertBox* box = AlertBox::currentAlertBox();
        return box && box->mHeaderLabel() ? box->mHeaderLabel()->text() : std::string("<none>");
    }
    std::string BoxMessage()
    {
        AlertBox* box = AlertBox::currentAlertBox();
        return box && box->mMessageTextView() ? box->mMessageTextView()->text() : std::string("<none>");
    }
    // Counts the box on show and those queued behind it, so a result of 1 also rules out a second
    // box waiting its turn.
    size_t Boxes() { return (AlertBox::currentAlertBox() ? 1u : 0u) + AlertBox::pendingAlertBoxes().size(); }
    // Call it before MakeRoot, because the sign-in screen fills its fields from these values as it
    // is built. The address is put between quotes without escaping, so it must hold no quote or
    // backslash. The password goes to the private store and not to the defaults. With remember
    // off, automatic sign-in is stored as off whatever the last argument says.
    void StoreDetails(const char* email, const char* password, bool remember, bool autoSignIn = true)
    {
        OsUserDefaultsSetJson("KinhallRemPass", remember ? "true" : "false");
        OsUserDefaultsSetJson("AutoSignIn", remember && autoSignIn ? "true" : "false");
        OsUserDefaultsSetJson("Email", std::string("\"") + email + "\"");
        OsUserPrivateSet("Password", password);
    }
    std::string PasswordFile() const { return OsHostGetFolders().userFolder + "/Password.private"; }

    testkit::TempFolders m_folders;
    std::unique_ptr<UiWindow> m_window;
    std::shared_ptr<UiViewController> m_shellController;
    std::shared_ptr<Kinhall> m_root;
    ScreensShell m_shell;
    std::mutex m_lock;
    bool m_countriesFail = false;
    bool m_resetKnown = true;
    std::vector<std::string> m_countryPaths;
    std::vector<std::string> m_failingDocs;
    std::string m_createError;
};

// ---- Fonts ----

// The face of every text a screen shows, by its text (a field by its placeholder).
void CollectFaces(const UiView& view, std::multimap<std::string, UiFontFace>& out)
{
    if (const auto* field = dynamic_cast<const UiTextField*>(&view); field && !field->placeholder().empty())
        out.emplace(field->placeholder(), field->fontFace());
    else if (const auto* label = dynamic_cast<const UiLabel*>(&view); label && !label->text().empty())
        out.emplace(label->text(), label->fontFace());
    for (const auto& sub : view.subviews())
        CollectFaces(*sub, out);
}

TEST_F(KinhallScreensTest, ServiceScreensDrawTheNamedControlsInTheBundleFont)
{
    // Short names for the table: B is the bundle font's face and S the plain sans face.
    constexpr UiFontFace B = kAppBundleFontFace, S = UiFontFace::Sans;
    struct Row {
        int32_t screen;
        const char* key;
        UiFontFace tall, other; // the face on a tall large screen and on any other
    };
    const Row rows[] = {
        {0, "EnterEmailKey", B, B},           {0, "EnterPasswordKey", B, B},
        {0, "SignInSubTitle1Key", B, B},      {0, "SignInSubTitle2Key", B, S},
        {0, "SignInDescriptionKey", B, S},    {0, "SignInDescription2Key", B, S},
        {0, "SignInEmailKey", B, B},          {0, "SignInPasswordKey", B, B},
        {0, "SignInRememberDetailsKey", B, B}, {0, "SignInSignInButtonKey", B, B},
        {0, "SignInSignOutButtonKey", B, B},  {0, "SignInOfflineButtonKey", B, B},
        {0, "SignInForgotPasswordKey", B, B}, {1, "DOBSubmitButtonKey", B, B},
        {1, "DOBTitleKey", B, B},             {1, "DOBSubTitleKey", B, B},
        {1, "DOBCountriesKey", B, B},         {1, "DOBMonthKey", B, B},
        {1, "DOBDayKey", B, B},               {1, "DOBYearKey", B, B},
        {1, "X", S, S},                       {2, "PoliciesTitleKey", S, S},
        {3, "TOSTitleKey", B, B},             {3, "TOSSubTitleKey", B, B},
        {3, "TOSCloseKey", B, B},             {4, "PrivacyTitleKey", B, B},
        {4, "PrivacySubTitleKey", B, B},      {4, "PrivacyCloseKey", B, B},
        {5, "EULASubTitleKey", B, B},         {6, "SignUpTitleKey", B, B},
        {6, "SignUpSubTitleKey", B, B},       {6, "SignUpNicknameKey", B, B},
        {6, "SignUpEmailKey", B, B},          {6, "SignUpPasswordKey", B, B},
        {6, "SignUpConfirmPasswordKey", B, B}, {6, "SignSubmitKey", B, B},
        {6, "NewLetterDescriptionKey", B, B}, {6, "EnterChoseNicknameKey", B, B},
        {6, "EnterChosenEmailKey", B, B},     {6, "EnterChosenPasswordKey", B, B},
        {7, "SignInEmailKey", B, B},          {7, "EnterEmailKey", B, B},
        {7, "SignInSignInButtonKey", B, B},   {7, "ForgotPasswordKey", B, B},
        {7, "ResetKey", B, B},                {7, "SignInForgotPasswordDesKey", S, S},
        {10, "PlatformSelectDescriptionKey", B, B}, {10, "PCSettingsKey", B, B},
        {10, "XBOXSettingsKey", B, B},        {10, "PSNSettingsKey", B, B},
        {10, "SignInSettingsKey", B, B},      {10, "PlatformSelectionKey", B, B},
    };
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall ? "tall large screen" : "small screen");
        // Setting the cached shape to 0 makes the next question work it out from the current
        // window. Without this the small window would still count as the tall one.
        screenShapeCached = 0;
        if (!tall) {
            m_window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, 480.0f, 320.0f});
            m_window->makeKeyAndVisible();
            m_window->setRootViewController(m_shellController);
        }
        MakeRoot();
        ASSERT_EQ(IsTallLargeScreen() != 0, tall);
        // A language change runs the settings again; the faces and sizes stay.
        for (int32_t i = 0; i <= 10; ++i)
            m_root->getView(i)->updateViewSettings();
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.screen) + " " + r.key);
            std::multimap<std::string, UiFontFace> faces;
            CollectFaces(*m_root->getView(r.screen), faces);
            const auto [from, to] = faces.equal_range(Text(r.key));
            // Without this check a text that is missing from the screen would pass, since the loop
            // below would have nothing to compare.
            ASSERT_NE(from, to);
            for (auto it = from; it != to; ++it)
                EXPECT_EQ(it->second, tall ? r.tall : r.other);
        }
        // Controls without a text yet.
        EXPECT_EQ(Dob()->mCountry()->fontFace(), B);
        auto* tos = dynamic_cast<LegalScreen*>(m_root->getView(3));
        EXPECT_EQ(tos->mTextView()->fontFace(), B);
        EXPECT_EQ(tos->mTextView()->fontSize(), 15.0f);
        // On a small screen the date-of-birth captions are cut to their texts.
        UiLabel* dobTitle = nullptr;
        for (const auto& sub : Dob()->subviews())
            if (auto* label = dynamic_cast<UiLabel*>(sub.get()); label && label->text() == Text("DOBTitleKey"))
                dobTitle = label;
        ASSERT_NE(dobTitle, nullptr);
        // Compares the equality itself with !tall. On a small screen the width must equal that of
        // the text, and on a tall one it must differ.
        EXPECT_EQ(dobTitle->frame().width == dobTitle->sizeThatFits().width, !tall);
        // Boxes, services and root go in that order before the next window is tried, so nothing of
        // the first root reaches the second.
        AlertBox::cleanUp();
        m_root->mServices()->cancel();
        m_root.reset();
    }
    screenShapeCached = 0;
}

TEST_F(KinhallScreensTest, OnlyAScreenWithoutSettingsOfItsOwnLogsTheBaseLine)
{
    MakeRoot();
    for (int32_t i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        onlinetest::LogCapture log;
        m_root->getView(i)->updateViewSettings();
        // The line comes from the base version of the method. Screens 8 and 9 are expected to log
        // it, and the other nine must run settings of their own without it.
        EXPECT_EQ(log.Has("updateViewSettings called"), i == 8 || i == 9);
    }
}

// ---- Sign-in screen ----

TEST_F(KinhallScreensTest, TheFieldCheckGivesOneBoxOverTheShellAndChangesNothingElse)
{
    MakeRoot();
    const struct {
        const char *email, *password, *message;
    } rows[] = {
        {"", "", "NoEmailOrPasswordEnteredKey"},
        {"a@b.test", "", "NoPasswordEnteredKey"},
        {"", "pw", "NoEmailEnteredKey"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        AlertBox::cleanUp();
        // The fields are set again for each row, because the screen is kept for the whole test.
        SignInView()->mEmail()->setText(r.email);
        SignInView()->mPassword()->setText(r.password);
        onlinetest::LogCapture log;
        SignInView()->signInPress(SignInView()->mSignInBtn());
        EXPECT_TRUE(log.Has("FRONT_END")) << "the click";
        EXPECT_EQ(Boxes(), 1u);
        EXPECT_EQ(Upper(BoxTitle()), Upper(Text("SignInFailed")));
        EXPECT_EQ(BoxMessage(), Text(r.message));
        // This box hangs on the shell's view. A failed sign-in, tested further down, puts its box
        // on the root instead.
        EXPECT_EQ(AlertBox::currentAlertBox()->mParent(), m_shellController->view().get());
        EXPECT_TRUE(m_root->splashHidden());
        // The check comes before the controls are locked, so the user can correct the fields and
        // press again at once.
        EXPECT_TRUE(SignInView()->mSignInBtn()->isEnabled());
        EXPECT_TRUE(SignInView()->mEmail()->isEnabled());
        EXPECT_FALSE(SignInView()->mActivityView()->isAnimating());
    }
    // Spaces are text: the sign-in starts.
    AlertBox::cleanUp();
    // A single space in each field gets past the check, which shows that it looks for empty text
    // and does not trim.
    SignInView()->mEmail()->setText(" ");
    SignInView()->mPassword()->setText(" ");
    SignInView()->signInPress(nullptr);
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_FALSE(m_root->splashHidden());
    EXPECT_FALSE(SignInView()->mSignInBtn()->isEnabled());
    // The locked sign-in button is also drawn at half strength. It returns to 1 when the button is
    // given back.
    EXPECT_EQ(SignInView()->mSignInBtn()->alpha(), 0.5f);
    EXPECT_FALSE(SignInView()->mOfflineBtn()->isEnabled());
    EXPECT_TRUE(SignInView()->mActivityView()->isAnimating());
}

TEST_F(KinhallScreensTest, AutomaticSignInRunsTheChainWithoutAClickAndKeepsRememberedFields)
{
    StoreDetails("a@b.test", "pw", true);
    MakeRoot();
    EXPECT_EQ(SignInView()->mEmail()->text(), "a@b.test");
    EXPECT_EQ(SignInView()->mPassword()->text(), "pw");
    onlinetest::LogCapture log;
    m_root->attemptAutoSignIn();
    EXPECT_FALSE(log.Has("FRONT_END")) << "no click sound";
    EXPECT_TRUE(SignInView()->remembers());
    EXPECT_FALSE(m_root->splashHidden());
    // The configuration answers on the next tick; the sign-in, the account details and the cloud file check follow.
    Tick();
    // Once the configuration has answered, the offline button is free again, while the sign-in
    // button stays locked for its delay.
    EXPECT_TRUE(SignInView()->mOfflineBtn()->isEnabled());
    EXPECT_FALSE(SignInView()->mSignInBtn()->isEnabled()) << "the delay runs";
    // The cloud file check is the last step of the chain, so once its request is seen the ticket
    // and the account details must already be in place.
    ASSERT_TRUE(TickUntil([this] { return !Traffic("/cloudservices/members/").empty(); }));
    EXPECT_EQ(m_root->mVeltraxId(), "VX1");
    EXPECT_EQ(m_root->mTicket(), m_ticket);
    EXPECT_EQ(Traffic("CreateTicketQx").size(), 1u);
    EXPECT_EQ(SignInView()->mEmail()->text(), "a@b.test") << "remembered fields stay";
    EXPECT_EQ(SignInView()->mPassword()->text(), "pw");
}

TEST_F(KinhallScreensTest, WithoutAStoredPasswordTheScreenWaitsAndReportsTheSplashHidden)
{
    // Remember and automatic sign-in are both on, so the empty password alone is what holds the
    // sign-in back.
    StoreDetails("a@b.test", "", true);
    MakeRoot();
    // Set to false first, so the true read below can only come from the call under test.
    appsengine::isSplashScreenHidden(false);
    m_root->attemptAutoSignIn();
    EXPECT_TRUE(appsengine::splashScreenHiddenFlag());
    EXPECT_TRUE(m_root->splashHidden());
    EXPECT_TRUE(SignInView()->mSignInBtn()->isEnabled());
    // Gives a request that was merely put off a few passes in which to show itself.
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_TRUE(Traffic("CreateTicketQx").empty());
}

TEST_F(KinhallScreensTest, RememberOffForgetsTheStoredDetailsAndEmptiesTheFieldsAfterTheRequest)
{
    // Automatic sign-in is stored as off, so attemptAutoSignIn brings back the remember state and
    // sends nothing.
    StoreDetails("a@b.test", "pw", true, false);
    MakeRoot();
    m_root->attemptAutoSignIn();
    EXPECT_TRUE(SignInView()->remembers());
    struct stat st {};
    ASSERT_EQ(stat(PasswordFile().c_str(), &st), 0);
    // The password file may be read and written by its owner and by no one else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Off: the stored details go at once, the fields keep their text.
    SignInView()->rememberPasswordHandler(SignInView()->mPassRemBtn());
    EXPECT_FALSE(SignInView()->remembers());
    EXPECT_EQ(*OsUserDefaultsGetJson("KinhallRemPass"), "false");
    EXPECT_EQ(*OsUserDefaultsGetJson("AutoSignIn"), "false");
    EXPECT_EQ(*OsUserDefaultsGetJson("Email"), "\"\"");
    // stat fails once the file is gone. An emptied file that was still there would not pass.
    EXPECT_NE(stat(PasswordFile().c_str(), &st), 0) << "the password file is removed";
    EXPECT_EQ(SignInView()->mEmail()->text(), "a@b.test");
    EXPECT_EQ(SignInView()->mPassword()->text(), "pw");

    // Ending an edit stores the empty text for that field.
    OsUserDefaultsSetJson("Email", "\"old\"");
    const float y = SignInView()->frame().y;
    // Editing starts a short animation that raises the screen by 90. 0.4 s is enough for it to
    // finish, both here and on the way back.
    SignInView()->mEmail()->becomeFirstResponder();
    Advance(0.4);
    EXPECT_EQ(SignInView()->frame().y, y - 90.0f) << "the edited field lifts its screen";
    SignInView()->mEmail()->insertText("x");
    // A touch outside the field ends the edit. That lowers the screen, gives up the focus and
    // writes the stored address, all of which is checked below.
    SignInView()->touchesBegan();
    Advance(0.4);
    EXPECT_EQ(SignInView()->frame().y, y);
    EXPECT_FALSE(SignInView()->mEmail()->isFirstResponder());
    EXPECT_EQ(*OsUserDefaultsGetJson("Email"), "\"\"");

    // A sign-in with remember off empties both fields once the request has taken their texts.
    SignInView()->mEmail()->setText("a@b.test");
    SignInView()->signInPress(nullptr);
    // The fields are still full right after the press. They are emptied on the tick that hands
    // their texts to the request, so the request does not go out with empty ones.
    Tick();
    EXPECT_EQ(SignInView()->mEmail()->text(), "");
    EXPECT_EQ(SignInView()->mPassword()->text(), "");
    ASSERT_TRUE(TickUntil([this] { return !Traffic("CreateTicketQx").empty(); }));
    EXPECT_NE(stat(PasswordFile().c_str(), &st), 0);
    EXPECT_FALSE(OsUserDefaultsGetJson("Password")) << "never in the plain defaults";
}

TEST_F(KinhallScreensTest, TheSignInButtonWaitsForTheConfiguredDelayEvenAfterAFailure)
{
    // Without a document, or with a delay of 0, the wait is the default of 30 s. A positive value
    // such as 5 is used as it stands.
    const struct {
        const char* config;
        double delay;
    } rows[] = {{nullptr, 30.0}, {"<cfg><sign_in_delay>5</sign_in_delay></cfg>", 5.0},
                {"<cfg><sign_in_delay>0</sign_in_delay></cfg>", 30.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.delay);
        cloudcfgSetDocument(0, r.config);
        MakeRoot();
        SignInView()->mEmail()->setText("a@b.test");
        SignInView()->mPassword()->setText("pw");
        SignInView()->signInPress(nullptr);
        Tick();
        // The delay counts from the tick on which the configuration answered. The clock is not put
        // back between rows, so the times below are relative to this one.
        const double answered = g_screensNow;
        // The sign-in fails: the box, the controls back, the overlay gone; the button still waits.
        SignInView()->failedWithMessage(-22);
        EXPECT_EQ(Upper(BoxTitle()), Upper(Text("SignInFailed")));
        EXPECT_EQ(BoxMessage(), Kinhall::getErrorMessage(-22));
        EXPECT_TRUE(m_root->splashHidden());
        EXPECT_TRUE(SignInView()->mEmail()->isEnabled());
        EXPECT_FALSE(SignInView()->mSignInBtn()->isEnabled());
        // Stops 0.1 s before the end of the delay. In the first row the configuration answers at
        // 0.017 s, so the clock goes to 29.917 s and the button must still be locked. The next
        // step, to 30.117 s, is past the end at 30.017 s.
        Advance(answered + r.delay - 0.1 - g_screensNow);
        EXPECT_FALSE(SignInView()->mSignInBtn()->isEnabled());
        Advance(0.2);
        EXPECT_TRUE(SignInView()->mSignInBtn()->isEnabled());
        EXPECT_EQ(SignInView()->mSignInBtn()->alpha(), 1.0f);
        AlertBox::cleanUp();
        m_root->mServices()->cancel();
        m_root.reset();
    }
}

TEST_F(KinhallScreensTest, AFailureWhileUnreachableSaysTheWifiIsDown)
{
    MakeRoot();
    g_screensNetworkUp = false;
    // The same code is passed both times, so the network state alone changes the text.
    SignInView()->failedWithMessage(-1);
    EXPECT_EQ(BoxMessage(), Text("WIFIDown"));
    EXPECT_EQ(AlertBox::currentAlertBox()->mParent(), m_root.get());
    EXPECT_EQ(m_shell.calls, std::vector<std::string>{});
    AlertBox::cleanUp();
    g_screensNetworkUp = true;
    SignInView()->failedWithMessage(-1);
    EXPECT_EQ(BoxMessage(), Kinhall::getErrorMessage(-1));
}

TEST_F(KinhallScreensTest, KillSwitchAndMinimumVersionStopTheSignIn)
{
    // With French chosen, the box must take the texts that end in _fr. The English title says
    // "Wrong", so picking it would fail the comparison.
    Localization::setCurrentLanguage("fr", false);
    // atoi reads the leading whole number, so a version text of "7.2" would count as 7. The rows
    // are built around that number.
    const int32_t version = std::atoi(kBundleShortVersion);
    const struct {
        std::string config;
        const char* title; // null: the sign-in goes on
        // A configured version one above the app's own stops the sign-in, while an equal one lets
        // it through. A kill switch of 0 counts as off, and a missing version key sets no limit.
        const char* message;
    } rows[] = {
        {"<cfg><kill_switch>1</kill_switch><kill_switch_title_fr>Closed</kill_switch_title_fr>"
         "<kill_switch_title_en>Wrong</kill_switch_title_en><kill_switch_description_fr>Come back later"
         "</kill_switch_description_fr></cfg>",
         "Closed", "Come back later"},
        {"<cfg><fenrix_version>" + std::to_string(version + 1) + "</fenrix_version></cfg>", "AppOutOfDateKey",
         "AppOutOfDateDescriptionKey"},
        {"<cfg><fenrix_version>" + std::to_string(version) + "</fenrix_version></cfg>", nullptr, nullptr},
        {"<cfg><kill_switch>0</kill_switch></cfg>", nullptr, nullptr}, // the version key absent
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.config);
        cloudcfgSetDocument(0, r.config.c_str());
        MakeRoot();
        SignInView()->mEmail()->setText("a@b.test");
        SignInView()->mPassword()->setText("pw");
        SignInView()->signInPress(nullptr);
        Tick();
        if (r.title) {
            const bool outOfDate = std::string(r.title) == "AppOutOfDateKey";
            // The kill switch texts come straight from the configuration, whereas the out-of-date
            // texts are keys that have to be looked up first.
            EXPECT_EQ(Upper(BoxTitle()), Upper(outOfDate ? Text(r.title) : r.title));
            EXPECT_EQ(BoxMessage(), outOfDate ? Text(r.message) : r.message);
            EXPECT_EQ(AlertBox::currentAlertBox()->mParent(), SignInView());
            // 10 is the id for which the root view opens the store page when the box is accepted.
            // The kill switch box keeps 0.
            EXPECT_EQ(AlertBox::currentAlertBox()->mAlertId(), outOfDate ? 10 : 0);
            EXPECT_TRUE(m_root->splashHidden());
            for (int i = 0; i < 10; ++i)
                Tick();
            EXPECT_FALSE(authHasCredentials()) << "no sign-in request";
        } else {
            EXPECT_EQ(Boxes(), 0u);
            // The first tick brought the configuration. The sign-in request starts on this one.
            Tick();
            EXPECT_TRUE(authHasCredentials()) << "the sign-in request is under way";
        }
        AlertBox::cleanUp();
        m_root->mServices()->cancel();
        m_root.reset();
        // The credentials outlive the root, so those from a row that signs in would break the
        // check for no request in a later row.
        authClearCredentials();
    }
    Localization::setCurrentLanguage("en", false);
}

TEST_F(KinhallScreensTest, TheCountryListAsksInTheLocalLanguageThenInEnglish)
{
    MakeRoot();
    // The region of LANG is added in small letters when LANGUAGE is a bare "es" or missing, so
    // es_MX gives "es-mx". Spain stays "es", and a LANGUAGE that has its own region, es_AR, gives
    // "es-AR". "de" gets no region.
    const struct {
        const char *language, *lang, *code;
    } rows[] = {
        {"es", "es_MX.UTF-8", "es-mx"}, {nullptr, "es_MX.UTF-8", "es-mx"}, {"es", "es_ES.UTF-8", "es"},
        {"es_AR", "es_MX.UTF-8", "es-AR"}, {"de", "de_DE.UTF-8", "de"},
    };
    for (const auto& r : rows) {
        LocaleEnv env(r.language, r.lang);
        EXPECT_EQ(SignInView()->getLanguageCode(), r.code) << r.lang;
    }
    // Stays in force for the requests below, so that the first path asked for is the Mexican one.
    LocaleEnv env("es", "es_MX.UTF-8");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_countriesFail = true;
    }
    SignInView()->signUpPress(SignInView()->mSignUpBtn());
    // The second path is recorded before its reply is sent, so the box may not be there yet and
    // needs a wait of its own.
    ASSERT_TRUE(TickUntil([this] {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_countryPaths.size() >= 2;
    }));
    ASSERT_TRUE(TickUntil([this] { return Boxes() > 0; }));
    EXPECT_NE(m_countryPaths[0].find("/countries/es-mx.xml"), std::string::npos) << m_countryPaths[0];
    EXPECT_NE(m_countryPaths[1].find("/countries/en.xml"), std::string::npos) << m_countryPaths[1];
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("FailedToGetCountriesTitle")));
    // The fallback sticks. Although the locale is still Mexican Spanish, the code now reads "en".
    EXPECT_EQ(SignInView()->getLanguageCode(), "en") << "for the rest of the run";
    EXPECT_EQ(m_root->viewStack(), std::vector<UiView*>{SignInView()});

    // A list that arrives shows the date-of-birth screen with the locale's country chosen.
    AlertBox::cleanUp();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_countriesFail = false;
    }
    // Declared while env still lives, and destroyed before it, so the variables are unwound in the
    // right order.
    LocaleEnv gb(nullptr, "en_GB.UTF-8");
    SignInView()->signUpPress(nullptr);
    // The list appears on the screen when the reply has been handled, which makes it a sign that
    // the screen is ready to be checked.
    ASSERT_TRUE(TickUntil([this] { return Dob()->mCountries() != nullptr; }));
    EXPECT_EQ(m_root->viewStack().back(), Dob());
    EXPECT_EQ(Dob()->mCountries()->size(), 2u);
    EXPECT_EQ(Dob()->currentCountryKey(), "GB");
    // The preselected country appears as the placeholder and not as the field's text, though the
    // key is already set.
    EXPECT_EQ(Dob()->mCountry()->placeholder(), "United Kingdom");
}

TEST_F(KinhallScreensTest, OfflineAndForgotPasswordButtons)
{
    MakeRoot();
    SignInView()->mEmail()->setText("x@y.test");
    SignInView()->forgotPasswordHandler(SignInView()->mForgotPasswordBtn());
    EXPECT_EQ(m_root->viewStack().back(), Forgot());
    // The address typed on the sign-in screen is carried over, so it need not be typed again.
    EXPECT_EQ(Forgot()->mEmail()->text(), "x@y.test");
    m_root->collapseToView(0, false);
    // Taps the button itself rather than calling the handler, so the link between the two is
    // tested as well.
    SignInView()->mOfflineBtn()->performTap();
    EXPECT_EQ(m_shell.calls, std::vector<std::string>{"offline"});
}

// ---- Date-of-birth screen ----

TEST_F(KinhallScreensTest, DateFieldsFollowTheLocaleAndReturnMovesThroughThem)
{
    MakeRoot();
    DOBScreen* d = Dob();
    UiTextField *M = d->mMonth(), *D = d->mDay(), *Y = d->mYear();
    // The region counts before the language: "ja" with a US region still gives month, day, year,
    // while "ja" with a British one gives year, month, day. A Chinese region gives year first even
    // with English.
    const struct {
        const char *language, *lang;
        std::vector<UiTextField*> order;
    } rows[] = {
        {nullptr, "en_US.UTF-8", {M, D, Y}}, {nullptr, "en_GB.UTF-8", {D, M, Y}}, {"ja", "en_GB.UTF-8", {Y, M, D}},
        {"zh_TW", "en_GB.UTF-8", {Y, M, D}}, {nullptr, "ko_KR.UTF-8", {Y, M, D}}, {nullptr, "en_CN.UTF-8", {Y, M, D}},
        {"ja", "en_US.UTF-8", {M, D, Y}},    {nullptr, "fr_FR.UTF-8", {D, M, Y}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.language ? r.language : "-") + " " + r.lang);
        LocaleEnv env(r.language, r.lang);
        // The order is worked out in the view settings, so they have to run again after each
        // change of locale.
        d->updateViewSettings();
        EXPECT_EQ(d->sortedDateFields(), r.order);
        // The fields must also stand in that order from left to right, not merely be listed in it.
        EXPECT_LT(r.order[0]->frame().x, r.order[1]->frame().x);
        EXPECT_LT(r.order[1]->frame().x, r.order[2]->frame().x);
        // Return goes along the sorted order and from the last date field to the country. Moving
        // in a fixed month, day, year order would fail most rows.
        r.order[0]->becomeFirstResponder();
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_TRUE(r.order[i - 1]->returnKey());
            EXPECT_TRUE(r.order[i]->isFirstResponder());
        }
        r.order[2]->returnKey();
        EXPECT_TRUE(d->mCountry()->isFirstResponder());
        d->touchesBegan();
        EXPECT_EQ(UiTextField::firstResponder(), nullptr);
    }
}

TEST_F(KinhallScreensTest, DateFieldsTakeTwoOrFourCharactersAndAlwaysDelete)
{
    MakeRoot();
    DOBScreen* d = Dob();
    d->mDay()->becomeFirstResponder();
    d->mDay()->insertText("123");
    EXPECT_EQ(d->mDay()->text(), "") << "a 3-character paste is refused";
    d->mDay()->insertText("1");
    d->mDay()->insertText("2");
    // With "12" in the field a third character is dropped. The limit applies to the text that
    // would result, and an insertion over it is refused whole and not cut to fit.
    d->mDay()->insertText("3");
    EXPECT_EQ(d->mDay()->text(), "12");
    // Deleting has to work on a full field, or a wrong entry could never be corrected.
    d->mDay()->deleteBackward();
    EXPECT_EQ(d->mDay()->text(), "1");
    d->mYear()->becomeFirstResponder();
    EXPECT_FALSE(d->mDay()->isFirstResponder());
    d->mYear()->insertText("2000");
    d->mYear()->insertText("1");
    EXPECT_EQ(d->mYear()->text(), "2000");
    d->mYear()->deleteBackward();
    EXPECT_EQ(d->mYear()->text(), "200");
    d->mMonth()->becomeFirstResponder();
    d->mMonth()->insertText("123");
    d->mMonth()->insertText("12");
    EXPECT_EQ(d->mMonth()->text(), "12");
}

TEST_F(KinhallScreensTest, TheDateAndTheAgeLimitAreChecked)
{
    using namespace std::chrono;
    MakeRoot();
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The date is the local
    // one.
    const year_month_day today{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                               day{unsigned(local.tm_mday)}};
    // Gives the date that many years ago, moved on by some days. The parameters hide the chrono
    // names, so those are written out in full below.
    const auto back = [&](int years, int days) {
        year_month_day d = today - std::chrono::years{years};
        // Taking years from 29 February can give a day that does not exist. 29 February 2024 less
        // 14 years becomes 28 February 2010. The repair comes before the days are added, because
        // converting a date that is not valid would slip into March.
        if (!d.ok()) // the 29th of February
            d = year_month_day{sys_days{d.year() / d.month() / last}};
        return year_month_day{sys_days{d} + std::chrono::days{days}};
    };
    const auto text = [](auto v) { return std::to_string(unsigned(v)); };
    // back(14, 1) is a birthday that falls tomorrow, one day short of 14, and must be refused.
    // back(14, 0) turns 14 today and passes, so the two rows enclose the limit. The "empty" row
    // leaves out the year alone.
    const struct {
        std::string name;
        year_month_day date;
        const char *title, *message; // null: the policies screen comes
        bool filled = true;
    } rows[] = {
        {"31 February", year{2000} / February / day{31}, "IncorrectDate", "IncorrectDateEnterValid"},
        {"day 0", year{2000} / March / day{0}, "IncorrectDate", "IncorrectDateEnterValid"},
        {"empty", today, "IncorrectDate", "IncorrectDateEnterValid", false},
        {"tomorrow", year_month_day{sys_days{today} + days{1}}, "IncorrectDate", "DateInFuture"},
        {"13 years 364 days", back(14, 1), "SignUpFailed", "TooYoung"},
        {"14 years", back(14, 0), nullptr, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before may have ended on the sign-in or the policies screen, so each row starts
        // again from the stack [0, 1].
        m_root->collapseToView(0, false);
        m_root->setView(1, false);
        AlertBox::cleanUp();
        Dob()->mDay()->setText(text(r.date.day()));
        Dob()->mMonth()->setText(text(r.date.month()));
        Dob()->mYear()->setText(r.filled ? std::to_string(int(r.date.year())) : "");
        Dob()->dobSubmit(nullptr);
        if (!r.title) {
            EXPECT_EQ(Boxes(), 0u);
            EXPECT_EQ(m_root->viewStack().back(), m_root->getView(2));
            continue;
        }
        EXPECT_EQ(Boxes(), 1u);
        EXPECT_EQ(Upper(BoxTitle()), Upper(Text(r.title)));
        EXPECT_EQ(BoxMessage(), Text(r.message));
        const bool tooYoung = std::string(r.message) == "TooYoung";
        // Being too young sends the user back to the sign-in screen and empties the date. A wrong
        // date leaves both the screen and the fields as they are, to be corrected.
        EXPECT_EQ(m_root->viewStack().back(), tooYoung ? static_cast<UiView*>(SignInView()) : Dob());
        EXPECT_EQ(Dob()->mDay()->text().empty(), tooYoung);
    }
}

TEST_F(KinhallScreensTest, ThePickerPutsTheLocalesCountriesFirstAndShowsPlainAmpersands)
{
    MakeRoot();
    m_root->setView(1, false);
    // "austria" in small letters checks that sorting ignores case, and "&amp;" checks that the
    // list keeps the raw name while the picker and the field show it decoded.
    const std::map<std::string, std::string> countries = {
        {"US", "United States"}, {"GB", "United Kingdom"}, {"FR", "France"},
        {"AT", "austria"},       {"TT", "Trinidad &amp; Tobago"}, {"BE", "Belgium"}};
    // The British and American rows differ in which of the two countries leads, with the other one
    // second. Switzerland is not in the list, so the last row has no country of its own to select
    // and row 0 stays chosen.
    const struct {
        const char* lang;
        std::vector<std::string> order;
    } rows[] = {
        {"en_GB.UTF-8",
         {"United Kingdom", "United States", "austria", "Belgium", "France", "Trinidad &amp; Tobago"}},
        {"en_US.UTF-8",
         {"United States", "United Kingdom", "austria", "Belgium", "France", "Trinidad &amp; Tobago"}},
        {"fr_FR.UTF-8",
         {"France", "austria", "Belgium", "Trinidad &amp; Tobago", "United Kingdom", "United States"}},
        {"de_CH.UTF-8",
         {"austria", "Belgium", "France", "Trinidad &amp; Tobago", "United Kingdom", "United States"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        LocaleEnv env(nullptr, r.lang);
        // Given inside the locale guard, because the order and the chosen country depend on the
        // locale.
        Dob()->setMCountries(countries);
        Dob()->mCountry()->becomeFirstResponder();
        EXPECT_EQ(Dob()->sortedCountries(), r.order);
        auto* picker = dynamic_cast<UiPickerView*>(Dob()->mCountry()->inputView().get());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(Dob()->pickerViewNumberOfRowsInComponent(picker, 0), 6);
        // The locale's own country is selected when the list has it.
        EXPECT_EQ(picker->selectedRowInComponent(0), 0);
        // Ends the edit, so that the next row starts a new one under its own locale.
        Dob()->mCountry()->resignFirstResponder();
    }
    LocaleEnv env(nullptr, "en_GB.UTF-8");
    Dob()->setMCountries(countries);
    Dob()->mCountry()->becomeFirstResponder();
    auto* picker = dynamic_cast<UiPickerView*>(Dob()->mCountry()->inputView().get());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(Dob()->pickerViewTitleForRow(picker, 5, 0), "Trinidad & Tobago");
    // Row 5 is the last of the six. Choosing it sets the key from the raw name and the field from
    // the decoded one.
    picker->chooseRow(5);
    EXPECT_EQ(Dob()->currentCountryKey(), "TT");
    EXPECT_EQ(Dob()->mCountry()->text(), "Trinidad & Tobago");
    // Nine tenths of the window's width of 1280, which comes to 1152.
    EXPECT_EQ(Dob()->pickerViewWidthForComponent(picker, 0), int32_t(1280.0f * 0.9f));
    Dob()->cancelHandler(nullptr);
    // Cancelling puts the key back to "US", which is not the locale's GB, and drops the list, so
    // the countries have to be given again before the screen is next used.
    EXPECT_EQ(Dob()->currentCountryKey(), "US");
    EXPECT_EQ(Dob()->mCountry()->text(), "");
    EXPECT_EQ(Dob()->mCountries(), nullptr);
}

// ---- Forgot-password screen ----

TEST_F(KinhallScreensTest, ForgotPasswordRequestsAndAnswers)
{
    MakeRoot();
    m_root->setView(7, false);
    // Empty: the box and no request.
    Forgot()->submitHandler(Forgot()->mResetBtn());
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("PasswordRequestFailedKey")));
    EXPECT_EQ(BoxMessage(), Text("NoEmailEnteredKey"));
    // The two boxes of this screen are told apart by id: 1 is the failure, which merely closes,
    // and 0 is the success, whose accept leaves the screen.
    EXPECT_EQ(AlertBox::currentAlertBox()->mAlertId(), 1);
    AlertBox::cleanUp();

    // A single space is sent as it is; success and its accept return to the sign-in screen with the address.
    Forgot()->mEmail()->setText(" ");
    Forgot()->submitHandler(nullptr);
    ASSERT_TRUE(TickUntil([this] { return Boxes() > 0; }));
    // Counting the requests here also covers the empty attempt above: had that one gone out, there
    // would be two.
    ASSERT_EQ(Traffic("RequestResetPassword").size(), 1u);
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("PasswordRequestSentKey")));
    EXPECT_EQ(AlertBox::currentAlertBox()->mAlertId(), 0);
    EXPECT_EQ(AlertBox::currentAlertBox()->mParent(), m_root.get());
    AlertBox::currentAlertBox()->acceptHandler();
    // Accepting moves the address to the sign-in screen and empties it here, so the user returns
    // with the field already filled.
    EXPECT_EQ(SignInView()->mEmail()->text(), " ");
    EXPECT_EQ(Forgot()->mEmail()->text(), "");
    EXPECT_EQ(m_root->viewStack().back(), SignInView());
    AlertBox::cleanUp();

    // A failure shows the service's error text; while unreachable that of -2.
    m_root->collapseToView(7, false);
    // The service still answers with its DoesNotExist error. The unreachable state takes
    // precedence, and the text is that of -2 instead.
    g_screensNetworkUp = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_resetKnown = false;
    }
    Forgot()->mEmail()->setText("n@b.test");
    Forgot()->submitHandler(nullptr);
    ASSERT_TRUE(TickUntil([this] { return Boxes() > 0; }));
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("PasswordRequestFailedKey")));
    EXPECT_EQ(BoxMessage(), Kinhall::getErrorMessage(-2));
    EXPECT_EQ(AlertBox::currentAlertBox()->mAlertId(), 1);
    AlertBox::currentAlertBox()->acceptHandler();
    EXPECT_EQ(Forgot()->mEmail()->text(), "n@b.test") << "the failure box just closes";
    EXPECT_EQ(m_root->viewStack().back(), Forgot());
}

TEST_F(KinhallScreensTest, ForgotPasswordEditingAndClose)
{
    MakeRoot();
    m_root->setView(7, false);
    // With remember off, the end of an edit writes an empty address over "old". With it on,
    // further down, the typed address is stored.
    OsUserDefaultsSetJson("KinhallRemPass", "false");
    OsUserDefaultsSetJson("Email", "\"old\"");
    Forgot()->mEmail()->becomeFirstResponder();
    Forgot()->mEmail()->insertText("m@b.test");
    EXPECT_TRUE(Forgot()->mEmail()->returnKey());
    EXPECT_FALSE(Forgot()->mEmail()->isFirstResponder());
    EXPECT_EQ(*OsUserDefaultsGetJson("Email"), "\"\"");
    OsUserDefaultsSetJson("KinhallRemPass", "true");
    // The first edit ended with the return key, and this one ends with a touch outside the field.
    // Both ways must store.
    Forgot()->mEmail()->becomeFirstResponder();
    Forgot()->touchesBegan();
    EXPECT_EQ(*OsUserDefaultsGetJson("Email"), "\"m@b.test\"");
    Forgot()->closeHandler(Forgot()->mClose());
    EXPECT_EQ(SignInView()->mEmail()->text(), "m@b.test");
    EXPECT_EQ(Forgot()->mEmail()->text(), "m@b.test") << "the field keeps its text";
    EXPECT_EQ(m_root->viewStack().back(), SignInView());
}

// ---- Policies gate and document screens ----

TEST_F(KinhallScreensTest, TheGateTicksEachShownDocumentAndOffersAgreeWhenAllThreeAre)
{
    MakeRoot();
    m_root->setView(2, false);
    auto* gate = dynamic_cast<Policies*>(m_root->getView(2));
    ASSERT_NE(gate, nullptr);
    auto* tos = dynamic_cast<LegalScreen*>(m_root->getView(3));
    // Opens one document through the gate's handler, waits for it, closes it and returns to the
    // gate. Ticks are checked after the close, because coming back to the gate is what brings them
    // up to date.
    const auto open = [&](void (Policies::*handler)(UiView*), int32_t index) {
        (gate->*handler)(nullptr);
        auto* doc = dynamic_cast<LegalScreen*>(m_root->getView(index));
        EXPECT_EQ(m_root->viewStack().back(), doc);
        EXPECT_FALSE(doc->mCloseBtn()->isEnabled()) << "closing waits for the document";
        EXPECT_TRUE(TickUntil([doc] { return doc->mCloseBtn()->isEnabled(); }));
        doc->cancelHandler(doc->mCloseBtn());
        EXPECT_EQ(m_root->viewStack().back(), gate);
        // The gate ignores taps for 2 s after one it has accepted, so the next document could not
        // be opened without this.
        Advance(2.5);
    };
    open(&Policies::TOSHandler, 3);
    EXPECT_EQ(tos->mTextView()->text(), "\ntext tos\n\n") << "as the module pages it";
    // The version that came with the document is stored when it is shown. Later version checks
    // compare against it.
    EXPECT_EQ(SaveData::instance().getInt("tos_version"), 4);
    open(&Policies::PrivacyHandler, 4);
    EXPECT_FALSE(gate->mTosTick()->hidden());
    EXPECT_FALSE(gate->mPrivacyTick()->hidden());
    EXPECT_TRUE(gate->MEULATick()->hidden());
    // Two of the three documents have been seen, which is not enough for the agree button.
    EXPECT_TRUE(gate->mAgree()->hidden());
    open(&Policies::EULAHandler, 5);
    EXPECT_FALSE(gate->MEULATick()->hidden());
    EXPECT_FALSE(gate->mAgree()->hidden());
    EXPECT_FALSE(gate->mLabel()->hidden());

    // The terms fail on a second opening: their tick goes, with a box of the error's text.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failingDocs = {"tos"};
    }
    gate->TOSHandler(nullptr);
    // No wait is needed before the second opening, because the helper has already moved the clock
    // past the tap guard.
    ASSERT_TRUE(TickUntil([this] { return Boxes() > 0; }));
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("FailedToRetrieveLegalDocKey")));
    EXPECT_EQ(BoxMessage(), Kinhall::getErrorMessage(-6));
    EXPECT_EQ(tos->mTextView()->text(), "");
    // A failed load clears the seen mark and the text, and the gate then hides a tick it had shown
    // before. Agreeing needs a document that could really be read.
    EXPECT_FALSE(tos->mHasSeenLegalDoc());
    tos->cancelHandler(nullptr);
    EXPECT_TRUE(gate->mTosTick()->hidden());
    AlertBox::cleanUp();

    // Unreachable with -1: the WIFI text.
    g_screensNetworkUp = false;
    // Called directly, so the choice of text is tested without a request that has to fail.
    tos->failedWithMessageLegalDoc(-1);
    EXPECT_EQ(BoxMessage(), Text("WIFIDown"));
}

TEST_F(KinhallScreensTest, DocumentTapsWithinTwoSecondsOpenOnce)
{
    MakeRoot();
    m_root->setView(2, false);
    auto* gate = dynamic_cast<Policies*>(m_root->getView(2));
    // Moves the clock well away from its start at 0, so the first tap is not measured against the
    // guard's starting value.
    Advance(100.0);
    gate->TOSHandler(nullptr);
    // Returns to the gate without a slide, so that an ignored tap can be told from one that opens
    // the document again.
    m_root->collapseToView(2, false);
    Advance(1.5);
    gate->TOSHandler(nullptr);
    EXPECT_EQ(m_root->viewStack().back(), gate) << "ignored";
    // Brings the total to exactly 2 s after the first tap. The ignored tap at 1.5 s did not
    // restart the guard, and 2 s itself is enough.
    Advance(0.5);
    gate->TOSHandler(nullptr);
    EXPECT_EQ(m_root->viewStack().back(), m_root->getView(3)) << "2 s after the first";
}

TEST_F(KinhallScreensTest, CancelOnTheGateSignsOutOrGoesBackAndAgreeCallsTheOpener)
{
    MakeRoot();
    auto* gate = dynamic_cast<Policies*>(m_root->getView(2));
    // Reached from the date of birth (no callback): back to it.
    m_root->setView(1, false);
    m_root->setView(2, false);
    gate->cancelHandler(nullptr);
    // This cancel may slide, so the slide is run to its end before the next screen is pushed.
    FinishSlides();
    EXPECT_EQ(m_root->viewStack().back(), Dob());
    // Without a callback agreeing moves on to the account form.
    m_root->setView(2, false);
    gate->agreeHandle(nullptr);
    EXPECT_EQ(m_root->viewStack().back(), m_root->getView(6));

    // Opened by the version check: agree calls it back once; cancel signs out.
    m_root->collapseToView(0, false);
    int heard = 0;
    // The notifier takes a target object and a function. The int here merely serves as the target,
    // and the count goes up only if the gate passes itself or some other sender along.
    gate->setCallback(ZVCallBack::callBackWithNotifier(std::make_shared<int>(0), [&heard](void*, void* sender) {
        heard += sender != nullptr ? 1 : 0;
        return intptr_t(1);
    }));
    gate->agreeHandle(nullptr);
    EXPECT_EQ(heard, 1);
    // The gate lets go of the callback once it has been called, so a later visit without one takes
    // the account form route again.
    EXPECT_EQ(gate->callback(), nullptr);
    EXPECT_TRUE(m_root->checkVersion(1, "pp"));
    ASSERT_NE(gate->callback(), nullptr);
    // Signed in first, so that the false below shows that the cancel really signed out.
    m_root->signIn();
    gate->cancelHandler(nullptr);
    EXPECT_FALSE(m_root->isSignedIn());
    EXPECT_EQ(*OsUserDefaultsGetJson("KinhallRemPass"), "false") << "the full sign-out";
}

// ---- Account creation ----

TEST_F(KinhallScreensTest, TheFormChecksLocallyInOrderAndGuardsItsSubmitButton)
{
    MakeRoot();
    auto* form = dynamic_cast<CreateAccount*>(m_root->getView(6));
    ASSERT_NE(form, nullptr);
    Advance(100.0);
    // The first row has no nickname or address either, yet its message is about the passwords,
    // which shows that they are compared first. Two empty passwords match and are then caught by
    // the check for empty fields.
    const struct {
        const char *nickname, *email, *password, *confirm, *message;
    } rows[] = {
        {"", "", "a", "b", "PasswordsDoNotMatch"},
        {"nick", "n@b.test", "", "", "FieldsAreEmptyKey"},
        {"", "n@b.test", "pw", "pw", "FieldsAreEmptyKey"},
        {"nick", "", "pw", "pw", "FieldsAreEmptyKey"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        AlertBox::cleanUp();
        // A tap starts the 2 s guard even when its check fails, so each row has to wait before
        // pressing again.
        Advance(2.0);
        form->mNickname()->setText(r.nickname);
        form->mEmail()->setText(r.email);
        form->mPassword()->setText(r.password);
        form->mConfirmPassword()->setText(r.confirm);
        form->createAccountHandler(nullptr);
        EXPECT_EQ(Boxes(), 1u);
        EXPECT_EQ(Upper(BoxTitle()), Upper(Text("SignUpFailed")));
        EXPECT_EQ(BoxMessage(), Text(r.message));
        EXPECT_EQ(form->mNickname()->text(), r.nickname) << "the form keeps its contents";
    }
    // A tap within 2 s of the last accepted one does nothing at all.
    AlertBox::cleanUp();
    // Capturing starts here, so the clicks of the rows above are not found by the check below.
    onlinetest::LogCapture log;
    Advance(1.5);
    form->createAccountHandler(nullptr);
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_FALSE(log.Has("FRONT_END"));
    // Exactly 2 s have now passed since the last accepted tap, and the button answers again.
    Advance(0.5);
    form->createAccountHandler(nullptr);
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_TRUE(log.Has("FRONT_END"));

    // The nickname takes 16 characters; a full one refuses even a replacing paste, backspace works.
    form->mNickname()->setText("");
    form->mNickname()->becomeFirstResponder();
    // 17 characters are refused whole, although the first 16 would fit. The next line's 16 are
    // taken.
    form->mNickname()->insertText("abcdefghijklmnopq");
    EXPECT_EQ(form->mNickname()->text(), "");
    form->mNickname()->insertText("abcdefghijklmnop");
    // Asks about replacing the last character. An empty replacement is a deletion and is allowed.
    // Replacing it with "x" is refused on a full field, although the length would stay at 16.
    EXPECT_TRUE(form->textFieldShouldChangeCharacters(form->mNickname(), 15, 1, std::string()));
    EXPECT_FALSE(form->textFieldShouldChangeCharacters(form->mNickname(), 15, 1, "x"));
    form->mNickname()->insertText("q");
    EXPECT_EQ(form->mNickname()->text(), "abcdefghijklmnop");
    form->mNickname()->deleteBackward();
    EXPECT_EQ(form->mNickname()->text(), "abcdefghijklmno");
    // The limit belongs to the nickname: 40 characters are accepted for the address.
    EXPECT_TRUE(form->textFieldShouldChangeCharacters(form->mEmail(), 0, 0, std::string(40, 'e')));
    // Return moves nickname, e-mail, password, confirmation, then closes the keyboard.
    form->mNickname()->returnKey();
    EXPECT_TRUE(form->mEmail()->isFirstResponder());
    form->mEmail()->returnKey();
    form->mPassword()->returnKey();
    EXPECT_TRUE(form->mConfirmPassword()->isFirstResponder());
    form->mConfirmPassword()->returnKey();
    EXPECT_EQ(UiTextField::firstResponder(), nullptr);
}

TEST_F(KinhallScreensTest, TheNewsletterChoiceShowsFromTheEighteenthBirthday)
{
    using namespace std::chrono;
    MakeRoot();
    auto* form = dynamic_cast<CreateAccount*>(m_root->getView(6));
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    const year_month_day today{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                               day{unsigned(local.tm_mday)}};
    // A birthday that would fall on a missing 29 February is moved to the last day of that month,
    // so that the conversion below gets a date that exists.
    year_month_day eighteen = today - years{18};
    if (!eighteen.ok())
        eighteen = year_month_day{sys_days{eighteen.year() / eighteen.month() / last}};
    const auto fill = [this](const year_month_day& d) {
        Dob()->mMonth()->setText(std::to_string(unsigned(d.month())));
        Dob()->mDay()->setText(std::to_string(unsigned(d.day())));
        Dob()->mYear()->setText(std::to_string(int(d.year())));
    };
    // Someone born one day after this date turns 18 tomorrow, the nearest case that must not see
    // the choice.
    fill(year_month_day{sys_days{eighteen} + days{1}});
    // The form reads the age from the fields of the date-of-birth screen, so those have to be
    // filled before this call.
    form->setNewLetter();
    EXPECT_TRUE(form->mSignUpNewsLetter()->hidden()) << "one day short";
    fill(eighteen);
    form->setNewLetter();
    EXPECT_FALSE(form->mSignUpNewsLetter()->hidden());
    EXPECT_FALSE(form->mNewsLetterLb()->hidden());
    form->signUpNewsletterhandler(form->mSignUpNewsLetter());
    EXPECT_TRUE(form->newsletterSelected());
    // A language change re-runs the layout: hidden and deselected again.
    form->updateViewSettings();
    EXPECT_TRUE(form->mSignUpNewsLetter()->hidden());
    EXPECT_FALSE(form->newsletterSelected());
    // The accept button lies below the newsletter line even while that line is hidden.
    EXPECT_GT(form->mAcceptBtn()->frame().y, form->mNewsLetterLb()->frame().y);
}

TEST_F(KinhallScreensTest, AnAccountIsCreatedAndTheSignInScreenHoldsItsDetails)
{
    MakeRoot();
    auto* form = dynamic_cast<CreateAccount*>(m_root->getView(6));
    auto* gate = dynamic_cast<Policies*>(m_root->getView(2));
    {
        // The guard covers this one call, because the locale's country is chosen when the list is
        // given. It stays chosen afterwards, and the request below must carry GB.
        LocaleEnv env(nullptr, "en_GB.UTF-8");
        Dob()->setMCountries({{"GB", "United Kingdom"}});
    }
    Dob()->mMonth()->setText("02");
    Dob()->mDay()->setText("01");
    Dob()->mYear()->setText("1990");
    m_root->setView(1, false);
    m_root->setView(2, false);
    gate->checkForAgree(nullptr);
    m_root->setView(6, false);
    // Takes the clock past the form's tap guard before the first submit.
    Advance(100.0);

    // A refusal: the wait box goes, the service's text shows, the form stays.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_createError = "Email";
    }
    form->mNickname()->setText("nick");
    form->mEmail()->setText("n@b.test");
    form->mPassword()->setText("pw1");
    form->mConfirmPassword()->setText("pw1");
    form->createAccountHandler(nullptr);
    ASSERT_NE(form->accountAB(), nullptr);
    EXPECT_EQ(AlertBox::currentAlertBox(), form->accountAB());
    // Without buttons the user cannot close the box while the request is under way. The reply
    // closes it, and accountAB() turning null marks that moment.
    EXPECT_TRUE(AlertBox::currentAlertBox()->buttons().empty()) << "a wait box";
    ASSERT_TRUE(TickUntil([form] { return form->accountAB() == nullptr; }));
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("FailedCreatingAccountKey")));
    // The service's AlreadyExists with CodeEx "Email" comes out as code -12.
    EXPECT_EQ(BoxMessage(), Kinhall::getErrorMessage(-12)) << BoxMessage();
    EXPECT_EQ(form->mEmail()->text(), "n@b.test");
    const std::vector<testkit::FakeRequest> sent = Traffic("CreateAccountQx");
    ASSERT_EQ(sent.size(), 1u);
    // The body is sealed on its way out, so it is opened before it is searched. The birth year and
    // the country show that the other screen's entries went into the request.
    const std::string body = Opened(sent[0]);
    EXPECT_NE(body.find("1990"), std::string::npos) << body;
    // The newsletter was never chosen in this test, so the request has to say False in so many
    // words.
    EXPECT_NE(body.find("acceptNewsletter=False"), std::string::npos) << body;
    EXPECT_NE(body.find("GB"), std::string::npos) << body;
    AlertBox::cleanUp();

    // -1 while unreachable: the legal-document title with the WIFI text.
    g_screensNetworkUp = false;
    // Called directly, since the loopback service would go on answering with the network flag
    // down.
    form->failedWithMessage(-1);
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("FailedToRetrieveLegalDocKey")));
    EXPECT_EQ(BoxMessage(), Text("WIFIDown"));
    AlertBox::cleanUp();
    g_screensNetworkUp = true;

    // Success.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_createError.clear();
    }
    // More than the 2 s guard, so the second submit is accepted.
    Advance(3.0);
    form->createAccountHandler(nullptr);
    ASSERT_TRUE(TickUntil([form] { return form->accountAB() == nullptr; }));
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("SignUpSuccessful")));
    EXPECT_EQ(BoxMessage(), Text("SignInToUseApp"));
    // The new account's details move to the sign-in screen, and the form, the date of birth and
    // the agreement are emptied, so a second sign-up would start from nothing.
    EXPECT_EQ(SignInView()->mEmail()->text(), "n@b.test");
    EXPECT_EQ(SignInView()->mPassword()->text(), "pw1");
    EXPECT_EQ(form->mEmail()->text(), "");
    EXPECT_EQ(Dob()->mYear()->text(), "");
    EXPECT_TRUE(gate->mAgree()->hidden());
    // The reply carried the ticket NEWT and the id VX9, but neither is kept. Creating an account
    // does not sign in, and the user still has to do that.
    EXPECT_EQ(m_root->mTicket(), "");
    EXPECT_EQ(m_root->mVeltraxId(), "");
    FinishSlides();
    EXPECT_EQ(m_root->viewStack(), std::vector<UiView*>{SignInView()});
}

// ---- Account link, disclosure and platform choice ----

TEST_F(KinhallScreensTest, LinkOutcomesWithAndWithoutACallback)
{
    MakeRoot();
    LinkAccountsScreen* link = m_root->linkAccountsScreen();
    // Replaces the opener with one that does nothing, so that no real page is opened while the
    // test links.
    accountlinkSetUrlOpener([](const char*) {});
    // Platform 2, no callback: configuration, stored id, success box; accepting it signs in.
    cfgSetPlatform("");
    link->linkPlatform(2, nullptr, m_root.get());
    // Hands the outcome over directly instead of waiting for the service. 0 is success, and
    // platform 2 then sets the configuration to "xbl".
    link->linkAccountSucceededWithStatus(0);
    EXPECT_STREQ(cfgGetAppPlatform(), "xbl");
    EXPECT_EQ(SaveData::instance().getInt("PlatformID"), 2);
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("AccoundLinkingSucceededTitleKey")));
    EXPECT_EQ(link->webview()->page(), "<html></html>") << "the web view is cleared";
    // -1 means that no link is under way, which later tests use to show that none was started.
    EXPECT_EQ(link->platform(), -1);
    AlertBox::currentAlertBox()->acceptHandler();
    EXPECT_TRUE(m_root->isSignedIn());
    AlertBox::cleanUp();
    m_root->lightSignOut();
    // Stops what the sign-in and the link have started before the next case, so that a late reply
    // cannot disturb it.
    m_root->mServices()->cancel();

    // A callback answering true: stored, no box, the stack collapses to screen 0 at once.
    SaveData::instance().setInt(0, "PlatformID");
    m_root->setView(9, false);
    std::vector<int32_t> heard;
    // Builds a callback that notes the outcome and returns the given answer. A true answer tells
    // the screen that the caller has dealt with the outcome, so no box is shown.
    const auto callback = [&heard](bool answer) {
        return ZVCallBack::callBackWithNotifier(std::make_shared<int>(0), [&heard, answer](void*, void* status) {
            heard.push_back(*static_cast<int32_t*>(status));
            return intptr_t(answer);
        });
    };
    link->linkPlatform(1, callback(true), m_root.get());
    link->linkAccountSucceededWithStatus(0);
    EXPECT_EQ(heard, std::vector<int32_t>{0});
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(SaveData::instance().getInt("PlatformID"), 1);
    EXPECT_EQ(m_root->viewStack(), std::vector<UiView*>{SignInView()});
    m_root->mServices()->cancel();

    // A close without a callback, then an outcome of 0: nothing stored, nothing shown.
    SaveData::instance().setInt(0, "PlatformID");
    // PlatformID was set to 0 above, so a value of 2 stored after the close would be noticed.
    link->linkPlatform(2, nullptr, m_root.get());
    link->closeHandler(nullptr);
    link->linkAccountSucceededWithStatus(0);
    EXPECT_EQ(SaveData::instance().getInt("PlatformID"), 0);
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(m_root->viewStack().back(), m_root->getView(10)) << "the close shows the platform choice";
    m_root->mServices()->cancel();

    // A callback answering false hears a failure, and the failure box shows.
    link->linkPlatform(2, callback(false), m_root.get());
    link->linkAccountSucceededWithStatus(-9);
    EXPECT_EQ(heard.back(), -9);
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("AccoundLinkingFailedTitleKey")));
    AlertBox::currentAlertBox()->acceptHandler();
    // Accepting the failure box leads back to the platform choice, where another network can be
    // tried.
    EXPECT_EQ(m_root->viewStack().back(), m_root->getView(10));
    m_root->mServices()->cancel();
    accountlinkSetUrlOpener(nullptr);
}

TEST_F(KinhallScreensTest, ClosingDuringALinkTellsTheCallerAndLetsALaterLinkStart)
{
    MakeRoot();
    LinkAccountsScreen* link = m_root->linkAccountsScreen();
    std::vector<std::string> opened;
    // The opener writes to a local vector, so it has to be taken away before the test returns.
    accountlinkSetUrlOpener([&opened](const char* url) { opened.push_back(url); });
    std::vector<int32_t> heard;
    link->linkPlatform(1,
                       ZVCallBack::callBackWithNotifier(std::make_shared<int>(0),
                                                        [&heard](void*, void* status) {
                                                            heard.push_back(*static_cast<int32_t*>(status));
                                                            return intptr_t(0);
                                                        }),
                       m_root.get());
    // The link must have opened its page and be waiting for the user before the close means
    // anything.
    ASSERT_TRUE(TickUntil([] { return accountlinkIsWaiting(); }));
    EXPECT_EQ(opened.size(), 1u);
    link->closeHandler(nullptr);
    // Closing tells the caller -7 at once, without waiting for the abandoned link to end.
    EXPECT_EQ(heard, std::vector<int32_t>{-7});
    EXPECT_FALSE(link->holdsCallback());
    // The abandoned link ends with its own box: no callback is left to hear it.
    ASSERT_TRUE(TickUntil([this] { return Boxes() > 0; }));
    EXPECT_EQ(Upper(BoxTitle()), Upper(Text("AccoundLinkingFailedTitleKey")));
    // Still one entry: the caller heard of the close and does not hear of the same link a second
    // time.
    EXPECT_EQ(heard.size(), 1u);
    AlertBox::cleanUp();
    // A later link starts.
    link->linkPlatform(2, nullptr, m_root.get());
    ASSERT_TRUE(TickUntil([] { return accountlinkIsWaiting(); }));
    EXPECT_EQ(opened.size(), 2u);
    link->closeHandler(nullptr);
    // Waits for the closed link to end, since it might otherwise still use the opener that the
    // next line removes.
    ASSERT_TRUE(TickUntil([] { return !accountlinkIsBusy(); }));
    accountlinkSetUrlOpener(nullptr);
}

TEST_F(KinhallScreensTest, DeclineStoresNoAndGoesOnAsAcceptDoes)
{
    MakeRoot();
    auto* disclosure = dynamic_cast<SocialNetworkingDisclosureScreen*>(m_root->getView(8));
    ASSERT_NE(disclosure, nullptr);
    // Both answers lead on to the same step, and what differs is the stored value. Signing out at
    // the end of each round makes the signed-in check count again for the next.
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        m_root->collapseToView(0, false);
        m_root->setView(8, false);
        if (accept)
            disclosure->acceptHandler(nullptr);
        else
            disclosure->declineHandler(nullptr);
        EXPECT_EQ(SaveData::instance().getBool("acceptedSocialNetworkingDisclosure"), accept);
        EXPECT_TRUE(m_root->isSignedIn()) << "the platform step signs in";
        m_root->lightSignOut();
    }
    int heard = 0;
    m_root->setView(8, false);
    // With a callback the screen calls it and returns to the sign-in screen. Without one, as in
    // the loop above, it goes on to the platform step.
    disclosure->showWithCallback(ZVCallBack::callBackWithNotifier(std::make_shared<int>(0), [&heard](void*, void*) {
        ++heard;
        return intptr_t(0);
    }));
    disclosure->declineHandler(nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(m_root->viewStack(), std::vector<UiView*>{SignInView()});
}

TEST_F(KinhallScreensTest, PlatformChoiceVeilsUnlinkedNetworksAndLinksThem)
{
    MakeRoot();
    auto* choice = dynamic_cast<SelectPlaformScreen*>(m_root->getView(10));
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->pc_button()->hidden());
    // The title insets of the two network buttons on a phone.
    EXPECT_EQ(choice->ps3_button()->textInsets(), (UiEdgeInsets{0.0f, 30.0f, 0.0f, 5.0f}));
    EXPECT_EQ(choice->xbox_button()->textInsets(), (UiEdgeInsets{0.0f, 0.0f, 0.0f, 5.0f}));

    // Neither linked (no list loaded): both veiled, twice over after two updates; a choice starts the link.
    linkedClear();
    choice->updateIcons();
    choice->updateIcons();
    EXPECT_EQ(choice->ps3_icon()->subviews().size(), 2u);
    EXPECT_EQ(choice->xbox_icon()->subviews().size(), 2u);
    auto* veil = dynamic_cast<UiMaskedView*>(choice->xbox_icon()->subviews()[0].get());
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->alpha(), 0.7f);
    accountlinkSetUrlOpener([](const char*) {});
    choice->xboxHandler(choice->xbox_button());
    // Both buttons are locked and not just the one pressed, so no second link can be started while
    // the first is under way.
    EXPECT_FALSE(choice->xbox_button()->isEnabled());
    EXPECT_FALSE(choice->ps3_button()->isEnabled());
    EXPECT_EQ(m_root->linkAccountsScreen()->platform(), 2);
    EXPECT_TRUE(m_root->linkAccountsScreen()->holdsCallback());
    // A failed link only re-enables the buttons; a link signs in.
    m_root->linkAccountsScreen()->linkAccountSucceededWithStatus(-9);
    EXPECT_TRUE(choice->xbox_button()->isEnabled());
    EXPECT_FALSE(m_root->isSignedIn());
    AlertBox::cleanUp();
    m_root->mServices()->cancel();
    choice->ps3Handler(nullptr);
    // The same route with success: the callback unlocks the buttons and signs in.
    m_root->linkAccountsScreen()->linkAccountSucceededWithStatus(0);
    EXPECT_TRUE(choice->ps3_button()->isEnabled());
    EXPECT_TRUE(m_root->isSignedIn());
    m_root->mServices()->cancel();

    // Closing removes every veil and signs out lightly.
    choice->closeHandler(nullptr);
    EXPECT_TRUE(choice->ps3_icon()->subviews().empty());
    EXPECT_TRUE(choice->xbox_icon()->subviews().empty());
    EXPECT_FALSE(m_root->isSignedIn());

    // Both linked: no veil; a choice stores its number and signs in without the link screen.
    char reply[] = "<PlayerAccount AccountId=\"A1\" OnlineService=\"np\" UserId=\"U1\" UserName=\"n\">"
                   "</PlayerAccount><PlayerAccount AccountId=\"A2\" OnlineService=\"xbl\" UserId=\"U2\" "
                   "UserName=\"m\"></PlayerAccount>";
    // From here both networks have an account, so a choice needs no link.
    linkedParseReply(reply);
    choice->updateIcons();
    EXPECT_TRUE(choice->ps3_icon()->subviews().empty());
    EXPECT_TRUE(choice->xbox_icon()->subviews().empty());
    for (int32_t platform : {1, 2}) {
        // Signed out before each choice, so the signed-in check below is earned by that choice. It
        // also resets the settings, so PlatformID has to be stored anew.
        m_root->lightSignOut();
        platform == 1 ? choice->ps3Handler(nullptr) : choice->xboxHandler(nullptr);
        EXPECT_EQ(SaveData::instance().getInt("PlatformID"), platform);
        EXPECT_TRUE(m_root->isSignedIn());
        EXPECT_EQ(m_root->linkAccountsScreen()->platform(), -1) << "no link";
    }
    linkedClear();
    accountlinkSetUrlOpener(nullptr);

    // On a tablet the insets are 60/10 and 0/10.
    OsDeviceDetectFrom(nullptr, true);
    choice->updateViewSettings();
    EXPECT_EQ(choice->ps3_button()->textInsets(), (UiEdgeInsets{0.0f, 60.0f, 0.0f, 10.0f}));
    EXPECT_EQ(choice->xbox_button()->textInsets(), (UiEdgeInsets{0.0f, 0.0f, 0.0f, 10.0f}));
    OsDeviceDetectFrom(nullptr, false);
}

} // namespace
