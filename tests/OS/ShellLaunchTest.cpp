// The application shell's launch: splash flow under a fake clock, the offline choice by touch, URLs, lifecycle.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstdio>

#include <string>
#include <vector>

#include "OS/OsApplication.h"
#include "OS/AppEngineHooks.h"
#include "OS/IOSViewController.h"
#include "OS/LegalSplash.h"
#include "OS/MainHooks.h"
#include "OS/MainViewController.h"
#include "OS/QXAppDelegate.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/TempFolders.h"

namespace {

double g_shellNow = 0.0;
double ShellNow() { return g_shellNow; }

class ShellLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        ASSERT_TRUE(testkit::AlertBoxImages::WriteRootViewImages(m_folders.DataFolder()));
        // The English table of the service's screens.
        for (const char* table : {"Localizable.strings", "en.lproj/Localizable.strings"})
            m_folders.WriteData(table, "\"SignInOfflineButtonKey\" = \"Play offline\";\n"
                                       "\"EnterEmailKey\" = \"Your e-mail address\";\n");
        // The process keeps the table it read first; this test's data folder has its own.
        Localization::setCurrentLanguage("en", false);
        Localization::removeStoredLanguages();
        g_shellNow = 1000.0;
        UiSetClock(ShellNow);
        UiRunLoopReset();
        SaveData::cleanUp();
        OsSetCustomCommandHook(&m_custom);
        OsSetStatEventHook(&m_stat);
    }
    void TearDown() override
    {
        AlertBox::cleanUp();
        m_app.reset();
        OsSetCustomCommandHook(nullptr);
        OsSetStatEventHook(nullptr);
        UiSetClock(nullptr);
    }

    // What is on screen: the top controller of the navigation stack.
    std::string Top() const
    {
        UiViewController* top = m_app->navigationController->topViewController();
        if (dynamic_cast<LegalSplash*>(top))
            return "legal";
        if (dynamic_cast<SplashViewController*>(top))
            return "icon";
        if (dynamic_cast<KinhallViewController*>(top))
            return "service";
        if (dynamic_cast<MainViewController*>(top))
            return "game";
        return "?";
    }

    // Runs the run loop in 0.05-second steps up to `until`, logging every change of screen with its time.
    void RunUntil(double until)
    {
        while (g_shellNow - 1000.0 < until - 1e-9) {
            g_shellNow += 0.05;
            UiRunLoopRunDue();
            const std::string top = Top();
            if (m_log.empty() || m_log.back().second != top)
                m_log.push_back({g_shellNow - 1000.0, top});
        }
    }

    void Launch()
    {
        m_app = std::make_unique<QXAppDelegate>();
        ASSERT_TRUE(m_app->launch(false));
        m_log.push_back({0.0, Top()});
    }

    // A tap at the centre of a view.
    void Tap(UiView& v)
    {
        UiTransform toWindow;
        for (const UiView* p = &v; p; p = p->superview())
            toWindow = p->toSuperview().after(toWindow);
        const UiPoint c = toWindow.apply({v.frame().width / 2.0f, v.frame().height / 2.0f});
        m_app->window->touchBegan(c);
        m_app->window->touchEnded(c);
    }

    testkit::TempFolders m_folders;
    MainCustomCommand m_custom;
    MainStatEvent m_stat;
    std::unique_ptr<QXAppDelegate> m_app;
    std::vector<std::pair<double, std::string>> m_log;
};

TEST_F(ShellLaunchTest, LegalPagesThenIconSplashThenServiceUntilTheOfflineChoice)
{
    Launch();
    EXPECT_EQ(QXAppDelegate::Shared(), m_app.get());
    EXPECT_EQ(m_app->bgTask, 0u);
    EXPECT_TRUE(appsengine::introHiddenFlag());
    EXPECT_EQ(KinhallServices::GetTitleSecretProvider(), m_app.get());
    RunUntil(30.0);

    // One legal page (the three short sections fit together) for 5 seconds, the icon splash for 3.
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[0].second, "legal");
    EXPECT_EQ(m_log[1].second, "icon");
    EXPECT_NEAR(m_log[1].first, 5.0, 0.11); // within two 50 ms steps
    EXPECT_EQ(m_log[2].second, "service");
    EXPECT_NEAR(m_log[2].first, 8.0, 0.11);
    EXPECT_EQ(m_app->kinhallViewController->autoSignIns, 1);
    EXPECT_TRUE(m_app->mainViewController->seenLegal);
    EXPECT_FALSE(m_app->navigationController->contains(m_app->mainViewController.get()));

    // The root view shows the sign-in screen: its fields and buttons are drawn over the root view's background.
    Kinhall* root = m_app->kinhallViewController->getView();
    EXPECT_EQ(root->viewStack(), std::vector<UiView*>{root->getView(0)});
    SignInScreen* signIn = root->signInScreen();
    EXPECT_EQ(signIn->mOfflineBtn()->text(), "Play offline");
    EXPECT_EQ(signIn->mEmail()->placeholder(), "Your e-mail address");
    ASSERT_TRUE(UiOverlayPaint(*m_app->window, 1280, 720, 1.0f, true));
    const UiRect offline = signIn->mOfflineBtn()->frame(), email = signIn->mEmail()->frame();
    const uint32_t button = UiOverlayPixel(int(offline.x) + 3, int(offline.y) + 3);
    const uint32_t field = UiOverlayPixel(int(email.x + email.width) - 3, int(email.y) + 3);
    const uint32_t background = UiOverlayPixel(100, 100);
    // Red, green, blue, alpha from the top byte down.
    EXPECT_EQ(button & 0xFFu, 255u);
    EXPECT_GT((button >> 8) & 0xFFu, 150u) << std::hex << button;
    EXPECT_LT(button >> 24, 100u) << std::hex << button;
    EXPECT_EQ(field, 0xFFFFFFFFu) << std::hex << field;
    EXPECT_EQ(background & 0xFFu, 255u);
    EXPECT_LT((background >> 8) & 0xFFu, 80u) << std::hex << background;
    // The button's title and the field's placeholder are drawn: light pixels on the blue, grey ones on the white.
    int titlePixels = 0, placeholderPixels = 0;
    for (int y = int(offline.y); y < int(offline.y + offline.height); ++y)
        for (int x = int(offline.x); x < int(offline.x + offline.width); ++x)
            titlePixels += (UiOverlayPixel(x, y) >> 24) > 200u ? 1 : 0;
    for (int y = int(email.y); y < int(email.y + email.height); ++y)
        for (int x = int(email.x); x < int(email.x + email.width); ++x)
            placeholderPixels += (UiOverlayPixel(x, y) >> 24) < 230u ? 1 : 0;
    EXPECT_GT(titlePixels, 30);
    EXPECT_GT(placeholderPixels, 30);

    // The keyboard types into the field being edited: text, backspace, and Return ends the editing.
    signIn->mEmail()->becomeFirstResponder();
    SDL_Event key{};
    key.type = SDL_TEXTINPUT;
    std::snprintf(key.text.text, sizeof key.text.text, "%s", "ab");
    OsDispatchKeyEvent(*m_app->mainViewController, key);
    key = SDL_Event{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    OsDispatchKeyEvent(*m_app->mainViewController, key);
    EXPECT_EQ(signIn->mEmail()->text(), "a");
    key.key.keysym.sym = SDLK_RETURN;
    OsDispatchKeyEvent(*m_app->mainViewController, key);
    EXPECT_FALSE(signIn->mEmail()->isFirstResponder());

    // The service's screen takes touches; its offline choice puts the game view on top.
    Tap(*signIn->mOfflineBtn());
    EXPECT_EQ(Top(), "game");
    EXPECT_EQ(m_app->navigationController->viewControllers().size(), 2u);
    EXPECT_TRUE(root->splashHidden());
    EXPECT_FALSE(m_app->mainViewController->IsSignedIn());
    EXPECT_FALSE(AppIsSignedIn());

    // On the game view touches go to the game.
    EXPECT_FALSE(m_app->window->touchBegan({640.0f, 360.0f}));
}

TEST_F(ShellLaunchTest, IconSplashFadesInAndATapSkipsALegalPage)
{
    Launch();
    UiView* legal = m_app->navigationController->topViewController()->view().get();
    Tap(*legal);
    EXPECT_EQ(Top(), "icon");
    auto* splash = dynamic_cast<SplashViewController*>(m_app->navigationController->topViewController());
    ASSERT_NE(splash, nullptr);
    // No "Icon_144" in the data folder: an empty splash that the timer still ends.
    EXPECT_EQ(splash->iconView()->image(), nullptr);
    RunUntil(1.0);
    EXPECT_NEAR(splash->iconView()->alpha(), 0.5f, 0.03f);
    RunUntil(2.5);
    EXPECT_FLOAT_EQ(splash->iconView()->alpha(), 1.0f);
    RunUntil(2.9);
    EXPECT_EQ(Top(), "icon");
    RunUntil(3.1);
    EXPECT_EQ(Top(), "service");
    // The legal splash's timer, still pending from before the tap, does nothing more.
    RunUntil(12.0);
    EXPECT_EQ(m_app->kinhallViewController->autoSignIns, 1);
}

TEST_F(ShellLaunchTest, OrientationFollowsTheTopController)
{
    Launch();
    const auto& nav = *m_app->navigationController;
    EXPECT_EQ(nav.supportedInterfaceOrientations(), 24);
    EXPECT_TRUE(nav.shouldAutorotateToInterfaceOrientation(kUiOrientationLandscapeLeft));
    EXPECT_FALSE(nav.shouldAutorotateToInterfaceOrientation(kUiOrientationPortrait));
    EXPECT_TRUE(nav.prefersHomeIndicatorAutoHidden());
    EXPECT_EQ(nav.preferredScreenEdgesDeferringSystemGestures(), 15);

    const int32_t table[][2] = {{3, 3}, {4, 4}, {1, 4}, {2, 3}, {0, 4}};
    for (const auto& row : table)
        EXPECT_EQ(MainViewController::PresentationOrientationFor(row[0]), row[1]) << row[0];
}

TEST_F(ShellLaunchTest, UrlsAreAccountLinkCallbacksOnlyWhileALinkIsWaiting)
{
    Launch();
    RunUntil(9.0);
    std::vector<std::string> opened;
    accountlinkSetUrlOpener([&opened](const char* url) { opened.push_back(url); });
    const char* success = "vrxqzappaccountlink://?linkStatus=SUCCESS";
    EXPECT_FALSE(m_app->openURL(success));

    MainViewController& mvc = *m_app->mainViewController;
    mvc.linkAccountsTapped(1);
    Kinhall* root = m_app->kinhallViewController->getView();
    for (int i = 0; i < 1000 && !accountlinkIsWaiting(); ++i)
        root->updateForground();
    ASSERT_TRUE(accountlinkIsWaiting());
    // Signed out: no token, so the page carries only the return URL.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://prod-www.vrxqz.net/mobile/link/np?returnUrl=vrxqzappaccountlink%3A%2F%2F");
    EXPECT_FALSE(m_app->openURL("https://example.com/?linkStatus=SUCCESS"));
    EXPECT_TRUE(accountlinkIsWaiting());
    const size_t before = m_app->navigationController->view()->subviews().size();
    EXPECT_TRUE(m_app->openURL(success));
    EXPECT_FALSE(accountlinkIsWaiting());
    for (int i = 0; i < 1000 && accountlinkIsBusy(); ++i)
        root->updateForground();
    root->updateForground();
    // The linked accounts cannot be read signed out, so the link failed; the result shows as an alert over the
    // navigation view.
    ASSERT_EQ(m_app->navigationController->view()->subviews().size(), before + 1);
    auto* box = dynamic_cast<AlertBox*>(m_app->navigationController->view()->subviews().back().get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(AlertBox::currentAlertBox(), box);
    ASSERT_NE(box->mHeaderLabel(), nullptr);
    EXPECT_EQ(box->mHeaderLabel()->text(), "ACCOUNDLINKINGFAILEDTITLEKEY");
    EXPECT_EQ(box->mDelegate(), nullptr);
    // A second callback without a new link is refused.
    EXPECT_FALSE(m_app->openURL(success));
    accountlinkSetUrlOpener(nullptr);

    // The URL never reached the analytics client: only the launch's version event is logged.
    const std::vector<uint8_t> log = testkit::ReadFile(AnalyticsTracker::LogPath());
    const std::string text(log.begin(), log.end());
    EXPECT_EQ(text.find("screenview"), std::string::npos);
    EXPECT_NE(text.find("\tevent\tversion\t1.0\tvrxqz\t1\n"), std::string::npos);
}

TEST_F(ShellLaunchTest, LifecycleForwardingAndABackgroundUploadRequestEachTime)
{
    Launch();
    m_app->didBecomeActive();
    EXPECT_EQ(m_app->bgTask, QXAppDelegate::kInvalidBackgroundTask);

    // Every trip to the background hands changed cloud-synced settings to the service for upload.
    SaveData::instance().set_Kinhall(m_app->kinhallViewController->getView());
    SaveData::instance().setInt(1, "k");
    m_app->didEnterBackground();
    EXPECT_FALSE(SaveData::instance().isModified());
    EXPECT_EQ(SaveData::instance().state(), 1);
    EXPECT_TRUE(m_app->kinhallViewController->getView()->runningInBackground());
    m_app->willEnterForeground();
    EXPECT_FALSE(m_app->kinhallViewController->getView()->runningInBackground());

    MainViewController& mvc = *m_app->mainViewController;
    mvc.signedIn(m_app->kinhallViewController->getView());
    SaveData::instance().setInt(2, "k");
    m_app->didEnterBackground();
    EXPECT_FALSE(SaveData::instance().isModified());

    // A forced sign-out arrives through the custom-view request and runs at the next run-loop pass.
    OsShowCustomController(); // no woken game view: nothing happens
    mvc.showCustomController();
    EXPECT_EQ(Top(), "game");
    RunUntil(0.1);
    EXPECT_EQ(Top(), "service");
    SaveData::instance().set_Kinhall(m_app->kinhallViewController->getView());
    SaveData::instance().setInt(3, "k");
    m_app->didEnterBackground();
    EXPECT_FALSE(SaveData::instance().isModified());
}

TEST_F(ShellLaunchTest, TitleKeySaltComesFromTheSettings)
{
    Launch();
    QxKeySaltRecord* none = m_app->allocKeySalt();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->salt, nullptr);
    m_app->freeKeySalt(none);
    m_app->freeKeySalt(nullptr);

    const std::string salt(86, 'A');
    m_folders.WriteUser("shell.cfg", "Other=1\nTitleKeySalt=" + salt + "==\n");
    QXAppDelegate other;
    QxKeySaltRecord* r = other.allocKeySalt();
    ASSERT_NE(r->salt, nullptr);
    EXPECT_EQ(std::string(r->salt), salt + "==");
    other.freeKeySalt(r);
    EXPECT_STREQ(other.getTitleName(), "vrxqz");
    EXPECT_STREQ(other.getPlatformName(), "ios");
    EXPECT_STREQ(other.getVersion(), "1");
}

} // namespace
