#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/ui/AlertBox.h"
#include "online/QxAccountLink.h"
#include "online/QxConfig.h"
#include "online/QxEggTimer.h"
#include "online/QxPresence.h"
#include "online/QxTitleSecret.h"
#include "appsengine/appsengine/ZVCallBack.h"

// The online account service as the application shell sees it: its view controller and root view with the
// account screens, the delegate it reports to, its request facade, its save data and configuration.

class Kinhall;

// What the service tells the application.
class KinhallDelegate {
public:
    virtual ~KinhallDelegate() = default;
    virtual void signedIn(Kinhall* root) = 0;
    virtual void offlineMode(Kinhall* root) = 0;
    virtual void signOut() = 0;
    // A sign-out that keeps the remembered sign-in details.
    virtual void lightSignOut() = 0;
    virtual void refreshData(Kinhall* /*root*/) {}
    virtual void kinhallCloudDataUploadSucceeded() {}
    virtual void kinhallCloudDataUploadFailed(int32_t /*code*/) {}
    virtual void kinhallCloudDataSyncSucceeded() {}
    virtual void kinhallCloudDataSyncFailed(int32_t /*code*/) {}
    virtual void kinhallCloudDataDoesntExist() {}
    virtual void kinhallCloudDataSyncStarted() {}
    virtual void kinhallCloudDataUploadStarted() {}
    virtual UiColor getKinhallAlertTitleColour() { return UiColor::Black(); }
    virtual UiColor getKinhallAlertBodyColour() { return UiColor::White(); }
};

class UiButton;

// What the facade's requests report. Delegates are not owned: each stays alive while its request runs.
class QxAccountInfoDelegate {
public:
    virtual ~QxAccountInfoDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    virtual void succeededWithNickname(const char* nickname, const char* avatarUrl) = 0;
};
class QxAuthDelegate {
public:
    virtual ~QxAuthDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    virtual void succeededWithVeltraxId(const char* veltraxId, const char* ticket) = 0;
};
class QxUserStorageUploadDelegate {
public:
    virtual ~QxUserStorageUploadDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    virtual void succeeded() = 0;
};
class QxGetCountriesDelegate {
public:
    virtual ~QxGetCountriesDelegate() = default;
    virtual void getCountriesFailedWithMessage(int32_t code) = 0;
    virtual void getCountriesSucceededWithCountries(const std::vector<std::string>& codes,
                                                    const std::vector<std::string>& names) = 0;
    virtual std::string getLanguageCode() = 0;
};
class QxReloadCloudConfigDelegate {
public:
    virtual ~QxReloadCloudConfigDelegate() = default;
    virtual void succeededWithStatus(int32_t status) = 0;
};
class QxLinkAccountDelegate {
public:
    virtual ~QxLinkAccountDelegate() = default;
    virtual void linkAccountSucceededWithStatus(int32_t status) = 0;
};
class QxLicencePlatesDelegate {
public:
    virtual ~QxLicencePlatesDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    virtual void succeededWithPlates(const std::vector<std::string>& /*plates*/) {}
    virtual void succeededWithNewPlate(const char* /*plate*/) {}
    virtual void succeededWithNewIndex(int32_t /*index*/) {}
};
class QxCheckTextDelegate {
public:
    virtual ~QxCheckTextDelegate() = default;
    virtual void succeededWithRetCode(int32_t code) = 0;
};
class QxResetPasswordDelegate {
public:
    virtual ~QxResetPasswordDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    virtual void succeeded() = 0;
};
class QxLegalDocDelegate {
public:
    virtual ~QxLegalDocDelegate() = default;
    virtual void failedWithMessageLegalDoc(int32_t code) = 0;
    virtual void succeededWithDocType(const char* type, const char* contents, int32_t version) = 0;
};
class QxUserStorageGetDelegate {
public:
    virtual ~QxUserStorageGetDelegate() = default;
    virtual void failedWithMessage(int32_t code) = 0;
    // Never sent.
    virtual void suceededWithDirectoryListing(const std::vector<std::string>& /*listing*/) {}
    virtual void succeededWithFileContents(const std::vector<uint8_t>& data) = 0;
};
class QxUserStorageUploadPublicDelegate {
public:
    virtual ~QxUserStorageUploadPublicDelegate() = default;
    virtual void failedWithMessagePublic(int32_t code) = 0;
    virtual void succeededWithPublicUrl(const char* url) = 0;
};
class QxUserStorageDoesFileExistDelegate {
public:
    virtual ~QxUserStorageDoesFileExistDelegate() = default;
    virtual void succeededWithFlag(bool exists) = 0;
    virtual void failedToCheckFileExists(int32_t code) = 0;
};
class QxGetImageDelegate {
public:
    virtual ~QxGetImageDelegate() = default;
    // The bytes belong to the request and are valid only during the call.
    virtual void succeededWithImage(const uint8_t* bytes, int32_t length) = 0;
    virtual void failedWithErrorMessage(int32_t code) = 0;
};
class QxReloadLinkedStatusDelegate {
public:
    virtual ~QxReloadLinkedStatusDelegate() = default;
    virtual void failedWithErrorMessage(int32_t code) = 0;
    virtual void succeededWithNothing() = 0;
};
class QxGetCrewDelegate {
public:
    virtual ~QxGetCrewDelegate() = default;
    virtual void failedWithErrorMessage(int32_t code) = 0;
    virtual void succeededWithCrewId(uint32_t crewId, const char* tag, bool systemCrew, bool privateCrew,
                                     bool founderCrew, int32_t rank) = 0;
};
// What the cloud-synced settings tell about their syncs and uploads.
class SaveDataDelegate {
public:
    virtual ~SaveDataDelegate() = default;
    virtual void saveDataCloudSyncStarted() {}
    virtual void saveDataCloudSyncFinished() {}
    virtual void saveDataCloudSyncFailed(int32_t /*code*/) {}
    virtual void saveDataCloudUploadStarted() {}
    virtual void saveDataCloudUploadFinished() {}
    virtual void saveDataCloudUploadFailed(int32_t /*code*/) {}
    // 0 when the check found no cloud file, else the failed check's code.
    virtual void saveDataCloudFileDoesntExist(int32_t /*code*/) {}
};
class QxGetFbAppIdDelegate {
public:
    virtual ~QxGetFbAppIdDelegate() = default;
    virtual void succeededWithFbAppId(const char* appId) = 0;
    virtual void failedWithErrorMessage(int32_t code) = 0;
};

// The service's request facade: each request kind runs at most once at a time and reports from MainUpdate.
class KinhallServices {
public:
    KinhallServices();
    ~KinhallServices();
    KinhallServices(const KinhallServices&) = delete;
    KinhallServices& operator=(const KinhallServices&) = delete;

    void createAccountWithEmailAddress(const char* email, const char* password, const char* nickname,
                                       const char* dateOfBirth, const char* country, bool acceptNewsletter,
                                       QxAuthDelegate* delegate);
    void signInWithEmailAddress(const char* email, const char* password, QxAuthDelegate* delegate);
    void requestResetPasswordWithEmailAddress(const char* email, QxResetPasswordDelegate* delegate);
    // type "pp", "tos" or "eula".
    void getLegalDocType(const char* type, const char* language, QxLegalDocDelegate* delegate);
    // The id and ticket are ignored; a null delegate still fetches.
    void userStorageGetWithVeltraxId(const char* veltraxId, const char* path, const char* ticket,
                                     QxUserStorageGetDelegate* delegate);
    // The id and ticket are ignored; a null delegate still uploads.
    void userStorageUploadWithVeltraxId(const char* veltraxId, const char* path, const char* contentType,
                                        const uint8_t* data, int32_t length, const char* ticket,
                                        QxUserStorageUploadDelegate* delegate);
    void getCountries(QxGetCountriesDelegate* delegate);
    void getAccountInfoWithVeltraxId(const char* veltraxId, const char* ticket, QxAccountInfoDelegate* delegate);
    void qxReloadCloudConfig(QxReloadCloudConfigDelegate* delegate);
    void qxLinkAccount(int32_t accountType, UiView* webView, UiButton* cancelButton,
                       QxLinkAccountDelegate* delegate);
    void getLicencePlatesWithTicket(const char* ticket, QxLicencePlatesDelegate* delegate);
    void changeLicencePlate(const char* plate, const char* ticket, QxLicencePlatesDelegate* delegate);
    void setLicencePlateIndex(int32_t index, QxLicencePlatesDelegate* delegate);
    void qxCheckText(const char* text, QxCheckTextDelegate* delegate);
    void userStorageUploadPublicWithVeltraxId(const char* veltraxId, const char* path, const char* contentType,
                                              const uint8_t* data, int32_t length, const char* ticket,
                                              QxUserStorageUploadPublicDelegate* delegate);
    void userStorageDoesFileExist(const char* path, QxUserStorageDoesFileExistDelegate* delegate);
    // The URL is cut to 255 characters.
    void qxGetImage(const char* url, QxGetImageDelegate* delegate);
    void qxReloadLinkedStatus(QxReloadLinkedStatusDelegate* delegate);
    void qxGetCrewInfo(QxGetCrewDelegate* delegate);
    // Answers succeededWithVeltraxId with a null id and the token.
    void qxGetAuthToken(QxAuthDelegate* delegate);
    void qxGetFbAppId(QxGetFbAppIdDelegate* delegate);

    void MainUpdate();
    void BackgroundUpdate();
    // Drops every running kind without calling its delegate.
    void cleanUp();
    void cancel();
    // Cancels the connections of slots 0, 1 and 3; the presence slot is left alone.
    void cancelAllConnections();
    void cancelAuth() {}
    void cancelLicencePlate() {}
    void cancelUserStorage() {}

    void qxReadProfileStats();
    void qxProfileStatsSend(const uint8_t* bytes, int32_t length);
    void qxSendTelemetry(const char* event, const char* json);
    void qxFlushTelemetry();
    int64_t qxGetTelemetryBaseTime();
    int32_t getServerTimeSecondsAhead();

    // The title secret provider, one for the process (not owned).
    static void SetTitleSecretProvider(QxTitleSecretProvider* provider);
    static QxTitleSecretProvider* GetTitleSecretProvider();

private:
    void CreateAccountUpdate(QxAuthDelegate* delegate);
    void CreateTicketUpdate(QxAuthDelegate* delegate);
    void RequestResetPasswordUpdate(QxResetPasswordDelegate* delegate);
    void RetrieveLegalDocUpdate(QxLegalDocDelegate* delegate);
    void UserStorageGetUpdate(QxUserStorageGetDelegate* delegate);
    void UserStorageUploadPublicUpdate(QxUserStorageUploadPublicDelegate* delegate);
    void UserStorageDoesFileExistUpdate(QxUserStorageDoesFileExistDelegate* delegate);
    void GetImageUpdate(QxGetImageDelegate* delegate);
    void GetCrewInfoUpdate(QxGetCrewDelegate* delegate);
    void GetFbAppIdUpdate(QxGetFbAppIdDelegate* delegate);
    void ReloadLinkedStatusUpdate(QxReloadLinkedStatusDelegate* delegate);
    void GetAuthTokenUpdate(QxAuthDelegate* delegate);
    void UserStorageUploadUpdate(QxUserStorageUploadDelegate* delegate);
    void GetCountriesUpdate(QxGetCountriesDelegate* delegate);
    void GetAccountInfoUpdate(QxAccountInfoDelegate* delegate);
    void ReloadCloudConfigUpdate(QxReloadCloudConfigDelegate* delegate);
    void LinkAccountUpdate(QxLinkAccountDelegate* delegate);
    void ChangeLicencePlateUpdate(QxLicencePlatesDelegate* delegate);
    void SetLicencePlateIndexUpdate(QxLicencePlatesDelegate* delegate);
    void GetLicencePlatesUpdate(QxLicencePlatesDelegate* delegate);
    void qxCheckTextUpdate(QxCheckTextDelegate* delegate);

    bool m_CreateAccountRunning = false;
    QxAuthDelegate* m_CreateAccountDelegate = nullptr;
    bool m_CreateAccountStarted = false;
    char* m_CreateAccountEmail = nullptr;
    char* m_CreateAccountPassword = nullptr;
    char* m_CreateAccountNickname = nullptr;
    char* m_CreateAccountDob = nullptr;
    char* m_CreateAccountCountry = nullptr;
    bool m_CreateAccountAcceptNewsletter = false;
    bool m_CreateTicketRunning = false;
    QxAuthDelegate* m_CreateTicketDelegate = nullptr;
    bool m_CreateTicketStarted = false;
    int32_t m_CreateTicketPostPhase = 0;
    char* m_CreateTicketEmail = nullptr;
    char* m_CreateTicketPassword = nullptr;
    bool m_RequestResetPasswordRunning = false;
    QxResetPasswordDelegate* m_RequestResetPasswordDelegate = nullptr;
    bool m_RequestResetPasswordStarted = false;
    char* m_RequestResetPasswordEmail = nullptr;
    bool m_GetAccountInfoRunning = false;
    QxAccountInfoDelegate* m_GetAccountInfoDelegate = nullptr;
    bool m_RetrieveLegalDocRunning = false;
    QxLegalDocDelegate* m_RetrieveLegalDocDelegate = nullptr;
    bool m_RetrieveLegalDocStarted = false;
    char* m_RetrieveLegalDocType = nullptr;
    char* m_RetrieveLegalDocLangCode = nullptr;
    bool m_ChangeLicencePlateRunning = false;
    QxLicencePlatesDelegate* m_ChangeLicencePlateDelegate = nullptr;
    bool m_ChangeLicencePlateStarted = false;
    char* m_ChangeLicencePlateText = nullptr;
    bool m_GetLicencePlatesRunning = false;
    QxLicencePlatesDelegate* m_GetLicencePlatesDelegate = nullptr;
    bool m_GetLicencePlatesStarted = false;
    bool m_SetIndexLicencePlateRunning = false;
    QxLicencePlatesDelegate* m_SetIndexLicencePlateDelegate = nullptr;
    bool m_SetIndexLicencePlateStarted = false;
    int32_t m_SetIndexLicencePlateIndex = 0;
    bool m_UserStorageGetRunning = false;
    QxUserStorageGetDelegate* m_UserStorageGetDelegate = nullptr;
    bool m_UserStorageGetStarted = false;
    char* m_UserStorageGetPath = nullptr;
    bool m_UserStorageUploadRunning = false;
    QxUserStorageUploadDelegate* m_UserStorageUploadDelegate = nullptr;
    bool m_UserStorageUploadStarted = false;
    char* m_UserStorageUploadPath = nullptr;
    char* m_UserStorageUploadContentType = nullptr;
    uint8_t* m_UserStorageUploadData = nullptr;
    int32_t m_UserStorageUploadLength = 0;
    bool m_UserStorageUploadPublicRunning = false;
    QxUserStorageUploadPublicDelegate* m_UserStorageUploadPublicDelegate = nullptr;
    bool m_UserStorageUploadPublicStarted = false;
    char* m_UserStorageUploadPublicPath = nullptr;
    char* m_UserStorageUploadPublicContentType = nullptr;
    uint8_t* m_UserStorageUploadPublicData = nullptr;
    int32_t m_UserStorageUploadPublicLength = 0;
    bool m_UserStorageDoesFileExistRunning = false;
    QxUserStorageDoesFileExistDelegate* m_UserStorageDoesFileExistDelegate = nullptr;
    bool m_UserStorageDoesFileExistStarted = false;
    char* m_UserStorageDoesFileExistPath = nullptr;
    bool m_ReloadCloudConfigRunning = false;
    QxReloadCloudConfigDelegate* m_ReloadCloudConfigDelegate = nullptr;
    bool m_ReloadCloudConfigStarted = false;
    [[maybe_unused]] QxEggTimer m_ReloadCloudConfigTimer{};
    bool m_GetCountriesRunning = false;
    QxGetCountriesDelegate* m_GetCountriesDelegate = nullptr;
    bool m_GetCountriesStarted = false;
    std::string m_GetCountriesLanguage;
    bool m_LinkAccountRunning = false;
    QxLinkAccountDelegate* m_LinkAccountDelegate = nullptr;
    bool m_LinkAccountStarted = false;
    UiView* m_LinkAccountWebView = nullptr;
    UiButton* m_LinkAccountButton = nullptr;
    int32_t m_LinkAccountAccountType = 0;
    bool m_GetImageRunning = false;
    QxGetImageDelegate* m_GetImageDelegate = nullptr;
    bool m_GetImageStarted = false;
    char m_GetImageUrl[256] = {};
    bool m_ReloadLinkedStatusRunning = false;
    QxReloadLinkedStatusDelegate* m_ReloadLinkedStatusDelegate = nullptr;
    bool m_ReloadLinkedStatusStarted = false;
    bool m_GetCrewInfoRunning = false;
    QxGetCrewDelegate* m_GetCrewInfoDelegate = nullptr;
    bool m_GetCrewInfoStarted = false;
    bool m_GetFbAppIdRunning = false;
    QxGetFbAppIdDelegate* m_GetFbAppIdDelegate = nullptr;
    bool m_GetFbAppIdStarted = false;
    bool m_CheckTextRunning = false;
    QxCheckTextDelegate* m_CheckTextDelegate = nullptr;
    bool m_CheckTextStarted = false;
    char* m_CheckTextText = nullptr;
    bool m_GetAuthTokenRunning = false;
    QxAuthDelegate* m_GetAuthTokenDelegate = nullptr;
    bool m_GetAuthTokenStarted = false;
};

#include "online/KinhallScreens.h"

class UiActivityIndicator;
class UiImageView;
class UiTimer;

// The service's root view: the stack of its eleven screens (0 sign-in, 1 date of birth, 2 policies, 3 terms of
// service, 4 privacy policy, 5 end-user licence, 6 account creation, 7 password recovery, 8 social-networking
// disclosure, 9 account linking, 10 platform choice), the facade stepped by a 60 Hz timer, the splash overlay, the
// end of a sign-in and the three sign-outs. UI thread only.
class Kinhall : public UiView,
                public AlertBoxLayoutDelegate,
                public AlertBoxDelegate,
                public SaveDataDelegate,
                public QxReloadLinkedStatusDelegate,
                public QxLegalDocDelegate {
public:
    // Wakes with the sign-in screen alone on the stack and the tick scheduled; the header frame comes from the
    // layout (none: at the top, no height).
    explicit Kinhall(std::optional<UiRect> headerFrame = std::nullopt);
    ~Kinhall() override;

    // Screen stack.
    KinhallScreen* getView(int32_t index);
    UiView* getPreviousView();
    void setView(int32_t index, bool animated);
    void collapseToView(int32_t index, bool animated);
    void animationDidStop(const std::string& animationId, bool finished);
    const std::vector<UiView*>& viewStack() const { return m_viewStack; }
    UiView* header() const { return m_header.get(); }

    // Splash overlay.
    void showSplashScreen();
    void hideSplashScreen();
    UiImageView* splashScreen() const { return m_splashScreen.get(); }
    bool splashHidden() const { return m_splashScreen == nullptr; }

    // Driving and lifecycle.
    void updateForground();
    void startRunningInBackground() { m_runningInBackground = true; }
    void startRunningInForeground() { m_runningInBackground = false; }
    bool runningInBackground() const { return m_runningInBackground; }
    void updateBackground();
    // Seconds since 1970 by this device's clock plus the service's offset.
    int64_t getServerTime();
    UiTimer* tickTimer() const { return m_timer.get(); }

    // Sign-in state.
    bool isSignedIn() const { return m_isSignedIn; }
    void signIn();
    void partialSignOut();
    void lightSignOut();
    void signOut();
    void attemptAutoSignIn();
    void gotToPlatformScreen();
    bool checkForLinkedPlatform() { return true; }
    bool checkOnlinePolicesUpdated() { return true; }
    bool policesCallback(void*);
    void updateBounds();

    // The localised message of a service error code; empty for 0.
    static std::string getErrorMessage(int32_t code);
    // The service's medium and light fonts at a whole point size: both are the bundle's font.
    static UiFontSpec getMedFont(int32_t size);
    static UiFontSpec getLightFont(int32_t size);

    // Alert boxes' layout.
    std::string getCenterPath() override { return "PopUp_BG_Fill"; }
    std::string getTopLeftPath() override { return "PopUp_BG_Corners_TL"; }
    std::string getTopPath() override { return "PopUp_BG_Edges_T"; }
    std::string getButtonPath() override;
    std::string getExitPath() override;
    UiColor getOverlayColour() override { return {0.0f, 0.0f, 0.0f, 0.89999998f}; }
    // As the boxes' delegate.
    bool answersGetTitleColour() const override { return true; }
    UiColor getTitleColour() override { return UiColor::Black(); }
    void alertAccepted(AlertBox* box) override;

    // Sign-in completion.
    void saveDataCloudSyncStarted() override;
    void saveDataCloudSyncFinished() override;
    void saveDataCloudSyncFailed(int32_t code) override;
    void saveDataCloudUploadStarted() override;
    void saveDataCloudUploadFinished() override;
    void saveDataCloudUploadFailed(int32_t code) override;
    void saveDataCloudFileDoesntExist(int32_t code) override;
    void getPrivacyPolicy();
    void succeededWithDocType(const char* type, const char* contents, int32_t version) override;
    void failedWithMessageLegalDoc(int32_t code) override;
    bool checkVersion(int32_t version, const std::string& type);
    bool policesCallbackCheckSocialNetworking(void*);
    void checkSocialNetworkingOrSignIn();
    void succeededWithNothing() override;
    void failedWithErrorMessage(int32_t code) override;

    void setMDelegate(KinhallDelegate* d) { m_delegate = d; }
    KinhallDelegate* mDelegate() const { return m_delegate; }
    KinhallServices* mServices() { return m_services.get(); }
    const std::string& mVeltraxId() const { return m_veltraxId; }
    void setMVeltraxId(const std::string& v) { m_veltraxId = v; }
    const std::string& mTicket() const { return m_ticket; }
    void setMTicket(const std::string& v) { m_ticket = v; }
    const std::string& mNickname() const { return m_nickname; }
    void setMNickname(const std::string& v) { m_nickname = v; }
    const std::string& mAvatarUrl() const { return m_avatarUrl; }
    void setMAvatarUrl(const std::string& v) { m_avatarUrl = v; }
    bool mHasStoppedAnimating() const { return m_hasStoppedAnimating; }
    void setMHasStoppedAnimating(bool v) { m_hasStoppedAnimating = v; }

    // Screens 0, 1 and 7.
    SignInScreen* signInScreen() const;
    DOBScreen* dobScreen() const;
    ForgotPasswordScreen* forgotPasswordScreen() const;
    LinkAccountsScreen* linkAccountsScreen() const;

private:
    // The standard failure box: one accept button, this view its delegate and parent, the delegate's colours.
    void showBox(const std::string& titleKey, const std::string& message);
    // The screen frame at x: below the header, the screen's long side by its short side.
    UiRect screenFrame(float x) const;
    // Makes this view the boxes' layout delegate and removes every box.
    void clearBoxes();

    std::shared_ptr<KinhallScreen> m_screens[11];
    std::shared_ptr<UiView> m_header;
    std::vector<UiView*> m_viewStack;
    std::unique_ptr<KinhallServices> m_services;
    KinhallDelegate* m_delegate = nullptr;
    std::string m_veltraxId, m_ticket, m_nickname, m_avatarUrl;
    bool m_isSignedIn = false;
    bool m_hasStoppedAnimating = false;
    std::shared_ptr<UiImageView> m_splashScreen;
    bool m_runningInBackground = false;
    std::shared_ptr<UiTimer> m_timer;
};

class KinhallViewController : public UiViewController, public AlertBoxDelegate {
public:
    // Loading the view starts the service (app name from the information list) and loads the root view with the
    // layout for the device.
    void loadView() override;
    void initialize();
    // "Kinhall_iPad" on a pad, "Kinhall6" on a tall large phone, else "Kinhall"; "KinhallX" on an extra-tall
    // screen.
    static std::string chooseLayout();
    bool shouldAutorotate() const override { return true; }
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    int32_t preferredScreenEdgesDeferringSystemGestures() const override { return 15; }
    // Re-centres the current alert box.
    void didRotateFromInterfaceOrientation(int32_t from);
    Kinhall* getView();
    void autoSignIn();
    // The shell's sign-out: the screens return to sign-in, the service signs out and forgets the credentials and
    // the linked platform.
    void signOut(bool light);
    void partialSignOut();
    void updateViewController();
    // Stops the service.
    void viewDidUnload();
    // Shows the link-accounts screen and starts linking the platform (1 "np", 2 "xbl").
    void openLinkAccountsScreenWithPlaform(int32_t platform, std::function<void(int32_t)> callback);
    void openSocialNetworkingDisclosureScreenWithCallback(ZVCallBack*) {}
    void alertAccepted(AlertBox*) override {}
    void alertCancelled(AlertBox*) override {}
    void alertMulti(AlertBox*, int64_t) override {}

    int32_t autoSignIns = 0;
};
