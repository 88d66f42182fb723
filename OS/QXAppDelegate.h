#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "OS/IOSAppDelegate.h"
#include "OS/LegalSplash.h"
#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"
#include "online/Kinhall.h"
#include "online/SaveData.h"

class MainViewController;

// The window's root controller; orientation questions go to the top controller of its stack.
class MainNavigationViewController : public UiNavigationController {
public:
    explicit MainNavigationViewController(std::shared_ptr<UiViewController> root);
    bool shouldAutorotate() const override { return true; }
    int32_t supportedInterfaceOrientations() const override;
    int32_t preferredInterfaceOrientationForPresentation() const override;
    bool shouldAutorotateToInterfaceOrientation(int32_t o) const override;
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    int32_t preferredScreenEdgesDeferringSystemGestures() const override { return 15; }
};

class SplashViewControllerDelegate {
public:
    virtual ~SplashViewControllerDelegate() = default;
    virtual void splashViewControllerDidFinish() = 0;
};

// The icon splash: "Icon_144" fading in over 2 seconds, ended by a 3-second timer.
class SplashViewController : public UiViewController {
public:
    static constexpr double kFadeSeconds = 2.0, kShowSeconds = 3.0;
    ~SplashViewController() override;
    void viewDidLoad() override;
    void finishSplashScreen();
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    int32_t preferredScreenEdgesDeferringSystemGestures() const override { return 15; }
    UiImageView* iconView() const { return m_icon.get(); }

    SplashViewControllerDelegate* delegate = nullptr;

private:
    std::shared_ptr<UiImageView> m_icon;
    std::shared_ptr<UiTimer> m_timer;
};

// The application's delegate: builds the window and the shell's controllers, runs legal splash, icon splash and
// automatic sign-in, and forwards the lifecycle to the platform delegate and the main view controller.
class QXAppDelegate : public OsApplicationDelegate,
                      public LegalSplashDelegate,
                      public SplashViewControllerDelegate,
                      public QxTitleSecretProvider {
public:
    // The screen in points; the game view opens at this size.
    static constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;
    static constexpr uint64_t kInvalidBackgroundTask = ~uint64_t(0);

    QXAppDelegate();
    ~QXAppDelegate() override;

    // The process-wide application-delegate slot; null until launching has finished.
    static QXAppDelegate* Shared();

    // Launch. With `wakeGameView` false the game view controller is not woken (no GL window): tests of the shell.
    bool didFinishLaunching() override { return launch(true); }
    bool launch(bool wakeGameView);
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;
    void willTerminate() override;
    bool openURL(const char* url) override;
    IOSViewController* gameViewController() override;
    void runLoopPass() override;
    bool handleViewEvent(const SDL_Event& event) override;
    // Drops the window, the controllers and the game view (before the host's video system goes).
    void releaseViews() override;

    MainViewController* GetMainViewController() const { return mainViewController.get(); }
    void startLegalSplash();
    void legalSplashDidFinish() override;
    void splashViewControllerDidFinish() override;
    void updateBackground();

    // Persistent object store: no store model ships with the data, so nothing is built and nothing saved.
    void saveContext();
    bool managedObjectModel();
    std::string applicationDocumentsDirectory();

    // Title secret. The key salt is a setting ("TitleKeySalt" in the user folder's "shell.cfg", or the
    // VRX_TITLE_KEY_SALT environment variable); without one the record points at nothing.
    QxKeySaltRecord* allocKeySalt() override;
    void freeKeySalt(QxKeySaltRecord* record) override;
    const char* getTitleName() override { return "vrxqz"; }
    const char* getPlatformName() override { return "ios"; }
    const char* getVersion() override { return "1"; }

    std::shared_ptr<MainNavigationViewController> navigationController;
    std::shared_ptr<MainViewController> mainViewController;
    std::shared_ptr<KinhallViewController> kinhallViewController;
    std::shared_ptr<UiTimer> backgroundTimer;
    uint64_t bgTask = 0;
    std::unique_ptr<IOSAppDelegate> iosAppDelegate;
    std::unique_ptr<UiWindow> window;

private:
    bool m_uiTouch = false;
    std::string m_keySalt;
};
