#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/ZVCallBack.h"
#include "appsengine/appsengine/ui/AlertBox.h"

class Kinhall;
class UiActivityIndicator;
class UiTimer;

// One screen of the root view's stack. The root view outlives its screens and is set once when it makes them.
class KinhallScreen : public UiView {
public:
    explicit KinhallScreen(int32_t index) : m_index(index) {}
    int32_t index() const { return m_index; }
    // Re-reads the screen's texts for the current language (the shell sends it after a language change).
    void updateViewSettings()
    {
        ++settingsUpdates;
        applyViewSettings();
    }
    void setRoot(Kinhall* root) { m_root = root; }
    Kinhall* root() const { return m_root; }
    int32_t settingsUpdates = 0;

protected:
    // The screen's own texts and fonts; the base only logs.
    virtual void applyViewSettings();
    // The control takes the service's medium (light) font at its own point size cut to whole points.
    static void UseMedFont(UiLabel& control);
    static void UseLightFont(UiLabel& control);
    // The standard box: one accept button, the root view its delegate, the shell's colours.
    AlertBox* showBox(UiView* parent, const std::string& title, const std::string& message,
                      AlertBoxDelegate* delegate = nullptr);
    // The button click on a free player.
    static void playClick();
    // A plain margin view for a text field: pad wide, the field's height, no interaction.
    static std::shared_ptr<UiView> marginView(float pad, const UiTextField& field);
    // Margins at both sides of the field, 20 points on a tablet, else 10.
    static void addMargins(UiTextField& field);
    static std::string Text(const char* key);
    // User defaults.
    static bool DefaultBool(const std::string& key);
    static std::string DefaultString(const std::string& key);
    static void SetDefaultBool(const std::string& key, bool value);
    static void SetDefaultString(const std::string& key, const std::string& value);
    // The remembered password lives in a private file of the user folder, never in the plain defaults.
    static std::string RememberedPassword();
    static void SetRememberedPassword(const std::string& password);
    // Controls of the screens' own layouts, added to the parent.
    static std::shared_ptr<UiLabel> MakeLabel(UiView& parent, const UiRect& frame, float size);
    static std::shared_ptr<UiTextField> MakeField(UiView& parent, const UiRect& frame, UiTextFieldDelegate* delegate);
    static std::shared_ptr<UiButton> MakeButton(UiView& parent, const UiRect& frame, const UiColor& colour,
                                                std::function<void()> action);

private:
    int32_t m_index;
    Kinhall* m_root = nullptr;
};

// A callback that does not keep its target alive (the screens and the root view outlive the requests they call back
// from).
template <class T>
std::unique_ptr<ZVCallBack> KinhallCallBack(T* target, ZVCallBack::Selector selector)
{
    return ZVCallBack::callBackWithNotifier(std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(target)),
                                            std::move(selector));
}

// Screen 0: e-mail and password, remembered on request, automatic sign-in at launch, the first half of the sign-in
// chain (configuration, sign-in, account details, cloud file check), offline play, account creation and password
// recovery.
class SignInScreen : public KinhallScreen,
                     public UiTextFieldDelegate,
                     public QxAuthDelegate,
                     public QxAccountInfoDelegate,
                     public QxReloadCloudConfigDelegate,
                     public QxGetCountriesDelegate {
public:
    SignInScreen();
    ~SignInScreen() override;

    // Button actions; a null sender is the screen itself (no click).
    void signInPress(UiView* sender);
    void signUpPress(UiView* sender);
    void offlineMode(UiView* sender);
    void forgotPasswordHandler(UiView* sender);
    void rememberPasswordHandler(UiView* sender);
    void devPressed(UiView*) {}
    void certPressed(UiView*) {}
    void prodPressed(UiView*) {}

    void attemptAutoSignIn();
    void startDelayTimer();
    void delaySignIn();
    bool delaySignInRunning() const { return m_delaySignIn; }
    // Moves the field's superview up or down by the distance (whole points) over 0.3 s.
    static void animateTextField(UiTextField* field, bool up, float distance);

    // Text fields.
    void textFieldDidBeginEditing(UiTextField* field) override;
    void textFieldDidEndEditing(UiTextField* field) override;
    bool textFieldShouldReturn(UiTextField* field) override;
    void touchesBegan();

    // Facade answers.
    void succeededWithStatus(int32_t status) override;
    void succeededWithVeltraxId(const char* veltraxId, const char* ticket) override;
    void succeededWithNickname(const char* nickname, const char* avatarUrl) override;
    // Both the sign-in and the account answer fail here.
    void failedWithMessage(int32_t code) override;
    std::string getLanguageCode() override;
    void getCountriesSucceededWithCountries(const std::vector<std::string>& codes,
                                            const std::vector<std::string>& names) override;
    void getCountriesFailedWithMessage(int32_t code) override;

    UiTextField* mEmail() const { return m_email.get(); }
    UiTextField* mPassword() const { return m_password.get(); }
    UiActivityIndicator* mActivityView() const { return m_activity.get(); }
    UiButton* mSignInBtn() const { return m_signInBtn.get(); }
    UiButton* mSignUpBtn() const { return m_signUpBtn.get(); }
    UiButton* mPassRemBtn() const { return m_passRemBtn.get(); }
    UiButton* mOfflineBtn() const { return m_offlineBtn.get(); }
    UiButton* mForgotPasswordBtn() const { return m_forgotPasswordBtn.get(); }
    UiButton* mProdBtn() const { return m_prodBtn.get(); }
    UiLabel* mSubTitle1Lb() const { return m_subTitle1Lb.get(); }
    UiLabel* mEmailLb() const { return m_emailLb.get(); }
    // The remember button's selected state.
    bool remembers() const { return m_remember; }
    // A full sign-out: the remember button deselected and the password field emptied.
    void forgetRemembered();

protected:
    void applyViewSettings() override;

private:
    void setControlsEnabled(bool enabled);
    // The lift of an edited field: 120 on an extra-tall screen, else 90.
    static float liftDistance();

    std::shared_ptr<UiTextField> m_email, m_password;
    std::shared_ptr<UiActivityIndicator> m_activity;
    std::shared_ptr<UiButton> m_prodBtn, m_certBtn, m_devBtn;
    std::shared_ptr<UiButton> m_signInBtn, m_signUpBtn, m_passRemBtn, m_offlineBtn, m_forgotPasswordBtn;
    std::shared_ptr<UiLabel> m_mainTitleLb, m_subTitle1Lb, m_subTitle2Lb, m_descriptionLb, m_description1Lb;
    std::shared_ptr<UiLabel> m_emailLb, m_passwordLb, m_rememberDetailsLb;
    UiTextField* m_currentTextField = nullptr;
    bool m_triedLocalLanguage = false;
    std::shared_ptr<UiTimer> m_signInTimer;
    bool m_delaySignIn = false;
    bool m_remember = false;
};

// Screen 1: the date of birth in three fields ordered by the locale and the country from a picker; checks the date
// and the age limit before the policies screen. The account-creation screen reads what was entered.
class DOBScreen : public KinhallScreen, public UiTextFieldDelegate, public UiPickerViewDelegate {
public:
    DOBScreen();

    // Country code to name; the locale's country becomes the current choice.
    void setMCountries(std::map<std::string, std::string> countries);
    void dobSubmit(UiView* sender);
    void cancelHandler(UiView* sender);
    void reset();
    // True when the date lies at least 14 whole calendar years back (today's date in the local time zone).
    static bool checkAge(int32_t year, int32_t month, int32_t day);
    void sortCountries();

    void textFieldDidBeginEditing(UiTextField* field) override;
    void textFieldDidEndEditing(UiTextField* field) override;
    bool textFieldShouldChangeCharacters(UiTextField* field, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UiTextField* field) override;
    void touchesBegan();

    int32_t numberOfComponentsInPickerView(UiPickerView*) override { return 1; }
    int32_t pickerViewNumberOfRowsInComponent(UiPickerView* picker, int32_t component) override;
    std::string pickerViewTitleForRow(UiPickerView* picker, int32_t row, int32_t component) override;
    int32_t pickerViewWidthForComponent(UiPickerView* picker, int32_t component) override;
    void pickerViewDidSelectRow(UiPickerView* picker, int32_t row, int32_t component) override;

    UiTextField* mMonth() const { return m_month.get(); }
    UiTextField* mDay() const { return m_day.get(); }
    UiTextField* mYear() const { return m_year.get(); }
    UiTextField* mCountry() const { return m_country.get(); }
    UiButton* mDOBBtn() const { return m_dobBtn.get(); }
    const std::string& currentCountryKey() const { return m_currentCountryKey; }
    const std::map<std::string, std::string>* mCountries() const { return m_hasCountries ? &m_countries : nullptr; }
    const std::vector<std::string>& sortedCountries() const { return m_sortedCountries; }
    const std::vector<UiTextField*>& sortedDateFields() const { return m_sortedDateFields; }

protected:
    void applyViewSettings() override;

private:
    std::shared_ptr<UiTextField> m_month, m_day, m_year, m_country;
    std::shared_ptr<UiButton> m_dobBtn, m_cancelBtn;
    std::string m_currentCountryKey = "US";
    std::map<std::string, std::string> m_countries;
    bool m_hasCountries = false;
    std::vector<std::string> m_sortedCountries;
    UiTextField* m_currentTextField = nullptr;
    std::vector<UiTextField*> m_sortedDateFields;
    std::shared_ptr<UiLabel> m_dobSubTitleLb, m_dobTitleLb, m_countriesTitleLb;
};

// Screen 7: asks the service to send a password-reset message to an address.
class ForgotPasswordScreen : public KinhallScreen,
                             public UiTextFieldDelegate,
                             public AlertBoxDelegate,
                             public QxResetPasswordDelegate {
public:
    ForgotPasswordScreen();

    void closeHandler(UiView* sender);
    void submitHandler(UiView* sender);
    void touchesBegan();
    void textFieldDidBeginEditing(UiTextField* field) override;
    bool textFieldShouldReturn(UiTextField* field) override;
    void textFieldDidEndEditing(UiTextField* field) override;
    void alertAccepted(AlertBox* box) override;
    void succeeded() override;
    void failedWithMessage(int32_t code) override;

    UiTextField* mEmail() const { return m_email.get(); }
    UiButton* mClose() const { return m_close.get(); }
    UiButton* mResetBtn() const { return m_resetBtn.get(); }

protected:
    void applyViewSettings() override;

private:
    std::shared_ptr<UiButton> m_close, m_resetBtn;
    std::shared_ptr<UiLabel> m_titleLb, m_subTitleLb;
    std::shared_ptr<UiTextField> m_email;
    std::shared_ptr<UiLabel> m_emailLb, m_descriptionLb;
    UiTextField* m_currentTextField = nullptr;
};

// Screens 3, 4 and 5: one legal document each, fetched in the current language and shown; closing tells the gate.
class LegalScreen : public KinhallScreen, public QxLegalDocDelegate {
public:
    LegalScreen(int32_t index, const char* docType, const char* titleKey, const char* subTitleKey,
                const char* closeKey, bool shrinkTitles);

    void startFetchingLegalDoc(std::unique_ptr<ZVCallBack> callback);
    void succeededWithDocType(const char* type, const char* contents, int32_t version) override;
    void failedWithMessageLegalDoc(int32_t code) override;
    void setDoc(const std::string& text);
    void cancelHandler(UiView* sender);
    bool mHasSeenLegalDoc() const { return m_hasSeenLegalDoc; }
    const char* docType() const { return m_docType; }

    UiLabel* mTextView() const { return m_textView.get(); }
    UiButton* mCloseBtn() const { return m_closeBtn.get(); }
    UiActivityIndicator* mActivityView() const { return m_activity.get(); }

protected:
    void applyViewSettings() override;

private:
    const char* m_docType;
    const char *m_titleKey, *m_subTitleKey, *m_closeKey;
    bool m_shrinkTitles;
    std::shared_ptr<UiLabel> m_textView;
    std::shared_ptr<UiActivityIndicator> m_activity;
    std::shared_ptr<UiButton> m_closeBtn;
    std::shared_ptr<UiLabel> m_titleLb, m_subTitleLb;
    std::unique_ptr<ZVCallBack> m_agreeCallBack;
    bool m_hasSeenLegalDoc = false;
};

class TOSScreen : public LegalScreen {
public:
    TOSScreen() : LegalScreen(3, "tos", "TOSTitleKey", "TOSSubTitleKey", "TOSCloseKey", false) {}
};
class PrivacyScreen : public LegalScreen {
public:
    PrivacyScreen() : LegalScreen(4, "pp", "PrivacyTitleKey", "PrivacySubTitleKey", "PrivacyCloseKey", true) {}
};
class EULAScreen : public LegalScreen {
public:
    EULAScreen() : LegalScreen(5, "eula", "TOSTitleKey", "EULASubTitleKey", "TOSCloseKey", true) {}
};

// Screen 2: the policies gate. A tick shows beside each document once it has been shown; with all three the agree
// button appears.
class Policies : public KinhallScreen {
public:
    Policies();

    // The opener's callback; null when the gate is reached during account creation.
    void setCallback(std::unique_ptr<ZVCallBack> callback) { m_callback = std::move(callback); }
    ZVCallBack* callback() const { return m_callback.get(); }
    void TOSHandler(UiView* sender);
    void PrivacyHandler(UiView* sender);
    void EULAHandler(UiView* sender);
    bool checkForAgree(LegalScreen* screen);
    void agreeHandle(UiView* sender);
    void cancelHandler(UiView* sender);
    void reset();

    UiImageView* mPrivacyTick() const { return m_privacyTick.get(); }
    UiImageView* mTosTick() const { return m_tosTick.get(); }
    UiImageView* MEULATick() const { return m_eulaTick.get(); }
    UiButton* mAgree() const { return m_agree.get(); }
    UiLabel* mLabel() const { return m_label.get(); }
    UiButton* mPoliciesTOSBtn() const { return m_tosBtn.get(); }

protected:
    void applyViewSettings() override;

private:
    // Opens document screen `index` unless the handler's last accepted tap is under 2 s old.
    void openDocument(double& lastTap, int32_t index);

    std::shared_ptr<UiImageView> m_privacyTick, m_tosTick, m_eulaTick;
    std::shared_ptr<UiButton> m_agree;
    std::shared_ptr<UiLabel> m_label, m_titleLb, m_subTitleLb;
    std::shared_ptr<UiButton> m_privacyBtn, m_tosBtn, m_eulaBtn, m_cancelBtn;
    std::unique_ptr<ZVCallBack> m_callback;
    // The last accepted tap of each document button (the UI clock's seconds).
    double m_tosTap = -1e300, m_privacyTap = -1e300, m_eulaTap = -1e300;
};

// Screen 6: the sign-up form, sent with the date of birth and country of screen 1.
class CreateAccount : public KinhallScreen, public UiTextFieldDelegate, public QxAuthDelegate {
public:
    CreateAccount();

    void setNewLetter();
    void createAccountHandler(UiView* sender);
    void cancelHandler(UiView* sender);
    void signUpNewsletterhandler(UiView* sender);
    bool isValid() const;
    void reset();
    void closeKeyboard();
    void animateTextField(UiTextField* field, bool up, float distance);

    void textFieldDidBeginEditing(UiTextField* field) override;
    void textFieldDidEndEditing(UiTextField* field) override;
    bool textFieldShouldChangeCharacters(UiTextField* field, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UiTextField* field) override;

    void failedWithMessage(int32_t code) override;
    void succeededWithVeltraxId(const char* veltraxId, const char* ticket) override;

    UiTextField* mNickname() const { return m_nickname.get(); }
    UiTextField* mEmail() const { return m_email.get(); }
    UiTextField* mPassword() const { return m_password.get(); }
    UiTextField* mConfirmPassword() const { return m_confirmPassword.get(); }
    UiButton* mSignUpNewsLetter() const { return m_newsLetterBtn.get(); }
    UiLabel* mNewsLetterLb() const { return m_newsLetterLb.get(); }
    UiButton* mAcceptBtn() const { return m_acceptBtn.get(); }
    UiView* mView() const { return m_view.get(); }
    bool newsletterSelected() const { return m_newsletter; }
    AlertBox* accountAB() const { return m_accountAB.get(); }

protected:
    void applyViewSettings() override;

private:
    float liftFor(UiTextField* field) const;

    std::shared_ptr<UiView> m_view;
    std::shared_ptr<UiTextField> m_nickname, m_email, m_password, m_confirmPassword;
    std::shared_ptr<UiLabel> m_titleLb, m_subTitleLb, m_nicknameLb, m_emailLb, m_passwordLb, m_confirmPasswordLb,
        m_newsLetterLb;
    std::shared_ptr<UiButton> m_newsLetterBtn, m_acceptBtn, m_cancelBtn;
    UiTextField* m_currentTextField = nullptr;
    std::shared_ptr<AlertBox> m_accountAB;
    bool m_newsletter = false;
    // The last accepted submit tap (the UI clock's seconds).
    double m_lastSubmit = -1e300;
};

// Screen 8: the social-networking disclosure.
class SocialNetworkingDisclosureScreen : public KinhallScreen {
public:
    SocialNetworkingDisclosureScreen();
    void showWithCallback(std::unique_ptr<ZVCallBack> callback) { m_callback = std::move(callback); }
    void acceptHandler(UiView* sender);
    void declineHandler(UiView* sender);
    void cancelHandler(UiView* sender);

private:
    void answer(bool accepted, UiView* sender);
    std::unique_ptr<ZVCallBack> m_callback;
    std::shared_ptr<UiButton> m_acceptBtn, m_declineBtn, m_cancelBtn;
};

// Screen 9: links the account with a console network's (1 "np", 2 "xbl") and tells the caller or shows a box.
class LinkAccountsScreen : public KinhallScreen, public QxLinkAccountDelegate, public AlertBoxDelegate {
public:
    LinkAccountsScreen();

    // The callback hears the status (a pointer to a 32-bit integer); a true answer collapses the stack to screen 0.
    void linkPlatform(int32_t platform, std::unique_ptr<ZVCallBack> callback, Kinhall* kinhall);
    void linkAccountSucceededWithStatus(int32_t status) override;
    void closeHandler(UiView* sender);
    bool invokeCallback(int32_t status);
    void alertAccepted(AlertBox* box) override;

    UiWebView* webview() const { return m_webview.get(); }
    UiButton* cancelBtn() const { return m_cancelBtn.get(); }
    int32_t platform() const { return m_platform; }
    bool holdsCallback() const { return m_callback != nullptr; }

private:
    std::shared_ptr<UiWebView> m_webview;
    std::shared_ptr<UiButton> m_cancelBtn, m_closeBtn;
    int32_t m_platform = -1;
    std::unique_ptr<ZVCallBack> m_callback;
    int32_t m_returnCode = 0;
    Kinhall* m_kinhall = nullptr;
};

// Screen 10: the console network choice; linked networks' pictures show in colour, the others veiled.
class SelectPlaformScreen : public KinhallScreen {
public:
    SelectPlaformScreen();

    void updateIcons();
    void ps3Handler(UiView* sender);
    void xboxHandler(UiView* sender);
    void closeHandler(UiView* sender);
    bool enableButtons(int32_t* status);
    void greyOutImage(UiImageView* view);

    UiImageView* ps3_icon() const { return m_ps3Icon.get(); }
    UiImageView* xbox_icon() const { return m_xboxIcon.get(); }
    UiButton* ps3_button() const { return m_ps3Button.get(); }
    UiButton* xbox_button() const { return m_xboxButton.get(); }
    UiButton* pc_button() const { return m_pcButton.get(); }

protected:
    void applyViewSettings() override;

private:
    void choose(int32_t platform);
    void setButtonsEnabled(bool enabled);

    std::shared_ptr<UiButton> m_pcButton;
    std::shared_ptr<UiImageView> m_pcImage;
    std::shared_ptr<UiLabel> m_textView;
    std::shared_ptr<UiImageView> m_ps3Icon, m_xboxIcon;
    std::shared_ptr<UiButton> m_ps3Button, m_xboxButton, m_closeBtn;
    std::shared_ptr<UiLabel> m_qxTitle, m_qxSubTitle;
};
