#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/AppDescription.h"
#include "OS/IOSViewController.h"
#include "OS/KeyframeManager.h"
#include "OS/ui/UiView.h"
#include "online/Kinhall.h"
#include "online/SaveData.h"

// The running app of a home-screen tile. Nothing in this program creates one.
class MainAppProtocol {
public:
    virtual ~MainAppProtocol() = default;
    virtual void introDidFinish() {}
    virtual bool answersSignedIntoFacebook() const { return false; }
    virtual void signedIntoFacebook() {}
    virtual void linkedAccountSuccess() {}
    virtual void signedIn(Kinhall*) {}
    virtual void offlineMode(Kinhall*) {}
    virtual UiView* appView() { return nullptr; }
};

// The game view controller as the shell sees it: the online service's delegate, which puts the game view on
// screen after sign-in or the offline choice, carries out sign-out and forwards the engine's telemetry.
class MainViewController : public IOSViewController,
                           public UiViewController,
                           public KinhallDelegate,
                           public AppDescriptionDelegate,
                           public KeyFrameManagerDelegate {
public:
    MainViewController() = default;
    ~MainViewController() override;

    // The shell's view of the game (the UI layer's view); the GL view is glView().
    using UiViewController::view;
    EAGLView* glView() const { return IOSViewController::view(); }

    void set_kinhallViewController(std::shared_ptr<KinhallViewController> vc) { _kinhallViewController = std::move(vc); }
    KinhallViewController* kinhallViewController() const { return _kinhallViewController.get(); }

    // Orientation and system gestures.
    bool shouldAutorotate() const override { return true; }
    int32_t supportedInterfaceOrientations() const override { return kUiOrientationMaskLandscape; }
    int32_t preferredInterfaceOrientationForPresentation() const override;
    static int32_t PresentationOrientationFor(int32_t statusBarOrientation);
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    int32_t preferredScreenEdgesDeferringSystemGestures() const override { return 15; }

    void loadView() override;
    void viewDidLoad() override;
    // One responder: text input ends and so does editing in the shell's views.
    void resignFirstResponder()
    {
        IOSViewController::resignFirstResponder();
        UiViewController::resignFirstResponder();
    }

    // The online service's delegate.
    void signedIn(Kinhall* root) override;
    void offlineMode(Kinhall* root) override;
    void signOut() override;
    // Signs out through the service's view controller, keeping the remembered sign-in details.
    void lightSignOut() override;
    void refreshData(Kinhall*) override {}
    void kinhallCloudDataUploadSucceeded() override {}
    void kinhallCloudDataUploadFailed(int32_t) override {}
    void kinhallCloudDataSyncSucceeded() override;
    void kinhallCloudDataSyncFailed(int32_t) override;
    void kinhallCloudDataDoesntExist() override;
    UiColor getKinhallAlertTitleColour() override { return UiColor::Black(); }
    UiColor getKinhallAlertBodyColour() override { return UiColor::White(); }
    void mainReadProfileStats();
    void mainProfileStatsSend(const uint8_t* bytes, int32_t length);
    void sendTelemetry(const char* event);
    void sendTelemetry(const char* event, const char* json);
    void flushTelemetry();
    void setPlatform();

    // Shell operations.
    void finishedIntro();
    void showHome();
    void shouldSignOut();
    void signOutWith(bool light);
    void showCustomController() override;
    bool IsSignedIn() const { return hasSignedIn && !offlineMode_; }
    void updateViews();
    void preLoadData() {}
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // Links the account of a console network (1 PlayStation Network, 2 Xbox Live).
    void linkAccountsTapped(int32_t platform);
    bool accountLinkedHandler(int32_t result);
    void handleFacebookAtStart() {}
    void failedWithErrorMessage(const char*) {}
    static bool isLoggedIntoFacebook() { return false; }
    static bool isFbAppIdSet() { return false; }
    void facebookFinishedLinking();
    void facebookFinishedSigningIn();
    void attemptToLaunchAfterFacebook();

    // Home-screen tiles.
    void layOutDualHomeScreen();
    void onTapped(AppDescription* tile) override;
    void finishedAnimating();
    bool appDescWillLoad(AppDescription*) override { return false; }
    void load() override;
    void keyframeAnimationDidFinish() override;
    void appDescWillClose(AppDescription* tile) override;
    void appWillClose();
    void presentViewController();
    void pushAppsOffScreen(AppDescription* tile);
    void resetApps();
    void cleanUpApps();

    Kinhall* kinhall() const { return _kinhall.load(); }
    std::vector<std::shared_ptr<AppDescription>> homeButtons;
    AppDescription* currentDescription = nullptr;
    MainAppProtocol* currentApp = nullptr;
    bool seenLegal = false;
    std::atomic<bool> hasSignedIn{false};
    bool loadApp = false, loading = false;
    bool requiresInitialSave = false;
    bool loadingFacebook = false;
    std::atomic<bool> offlineMode_{false};
    std::shared_ptr<iosKeyframeManager> keyframeManager;
    int64_t previousOrientation = 0;
    bool fbHasLoaded = false;

private:
    void enterGame(Kinhall* root, bool offline);
    KinhallServices* services() const;

    std::atomic<Kinhall*> _kinhall{nullptr};
    std::shared_ptr<KinhallViewController> _kinhallViewController;
};
