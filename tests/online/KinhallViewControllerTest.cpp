#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/ScreenShape.h"
#include "testkit/TempFolders.h"

namespace {

class ControllerShell : public KinhallDelegate {
public:
    void signedIn(Kinhall*) override {}
    void offlineMode(Kinhall*) override {}
    void signOut() override {}
    void lightSignOut() override {}
};

class KinhallViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        qxShutdown();
        UiRunLoopReset();
        OsDeviceDetectFrom("iPhone2,1", false);
        SetScreen(1280.0f, 720.0f, 1.0);
    }
    void TearDown() override
    {
        m_vc.reset();
        qxShutdown();
        UiRunLoopReset();
        SetScreen(0.0f, 0.0f, 1.0);
        m_window.reset();
        OsDeviceDetectFrom("iPhone2,1", false);
    }
    // A device profile: the window in points and the scale; the screen-shape cache starts empty.
    void SetScreen(float w, float h, double scale)
    {
        m_window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, w, h});
        m_window->makeKeyAndVisible();
        UiSetMainScreenScale(scale);
        screenShapeCached = 0;
        screenShapeAnswer = 0;
        screenShapeAspect = 0.0f;
    }
    Kinhall* Load()
    {
        m_vc = std::make_shared<KinhallViewController>();
        m_vc->view();
        return m_vc->getView();
    }

    testkit::TempFolders m_folders;
    std::unique_ptr<UiWindow> m_window;
    std::shared_ptr<KinhallViewController> m_vc;
};

TEST_F(KinhallViewControllerTest, TheAppNameComesFromTheInformationList)
{
    const struct {
        const char* info; // null: no file
        const char* appName;
        const char* title;
    } rows[] = {
        {nullptr, "vrxqz", "vrxqz"},
        {"{\"appName\":\"vrxqz\"}", "vrxqz", "vrxqz"},
        {"{\"appName\":\"other\"}", "other", "unknown"},
        {"{\"name\":\"other\"}", "vrxqz", "vrxqz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.info ? r.info : "no file");
        m_folders.WriteData("Info.json", r.info ? r.info : "");
        qxShutdown();
        Load();
        EXPECT_STREQ(cfgGetAppName(), r.appName);
        EXPECT_STREQ(cfgGetTitle(), r.title);
    }
}

TEST_F(KinhallViewControllerTest, TheLayoutFollowsTheDeviceAndPlacesTheHeader)
{
    const struct {
        float w, h;
        double scale;
        bool pad;
        const char* layout;
    } rows[] = {
        {480, 320, 2, false, "Kinhall"},       {667, 375, 2, false, "Kinhall6"},
        {812, 375, 3, false, "KinhallX"},      {1024, 768, 2, true, "Kinhall_iPad"},
        {1280, 720, 1, false, "Kinhall6"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.layout);
        SetScreen(r.w, r.h, r.scale);
        OsDeviceDetectFrom(r.pad ? "iPad2,1" : "iPhone2,1", r.pad);
        EXPECT_EQ(KinhallViewController::chooseLayout(), r.layout);
    }

    SetScreen(667, 375, 2);
    OsDeviceDetectFrom("iPhone2,1", false);
    m_folders.WriteData("layouts/Kinhall6.json", "{\"header\":[4, 12, 667, 40]}");
    Kinhall* root = Load();
    EXPECT_EQ(root->header()->frame().y, 12.0f);
    EXPECT_EQ(root->getView(0)->frame().y, 12.0f);
    root->setView(1, false);
    EXPECT_EQ(root->getView(1)->frame().y, 12.0f);

    // The controller's status-bar pass hides the bar and moves the header under its (now empty) thickness.
    m_window->statusBarHidden = false;
    m_window->statusBarOrientation = kUiOrientationLandscapeLeft;
    EXPECT_EQ(m_window->statusBarFrame().height, 20.0f);
    m_vc->updateViewController();
    EXPECT_TRUE(m_window->statusBarHidden);
    EXPECT_EQ(m_window->statusBarOrientation, kUiOrientationPortrait);
    EXPECT_EQ(root->header()->frame(), (UiRect{0.0f, 0.0f, 667.0f, 40.0f}));
    root->setView(2, false);
    EXPECT_EQ(root->getView(2)->frame().y, 0.0f);
}

TEST_F(KinhallViewControllerTest, ALightSignOutStillForgetsCredentialsAndPlatform)
{
    Kinhall* root = Load();
    ControllerShell shell;
    root->setMDelegate(&shell);
    root->signIn();
    root->setMTicket("T");
    authSetCredentials("a@b.test", "pw");
    cfgSetPlatform("np");
    m_vc->signOut(true);
    EXPECT_FALSE(root->isSignedIn());
    EXPECT_EQ(root->mTicket(), "");
    EXPECT_FALSE(authHasCredentials());
    EXPECT_FALSE(cfgHasPlatform());
    EXPECT_TRUE(m_window->statusBarHidden);
    root->setMDelegate(nullptr);

    // The link-accounts screen is shown without a slide; a platform without a service name starts no link.
    m_window->statusBarHidden = false;
    m_vc->openLinkAccountsScreenWithPlaform(3, [](int32_t) {});
    EXPECT_EQ(root->viewStack().back(), root->getView(9));
    EXPECT_TRUE(m_window->statusBarHidden);
}

} // namespace
