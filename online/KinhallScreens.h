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
    // Policies screen: whom to tell when the player agrees.
    void setCallback(std::unique_ptr<ZVCallBack> callback) { m_callback = std::move(callback); }
    ZVCallBack* callback() const { return m_callback.get(); }
    // INTERIM: link-accounts screen: starts linking the account of a console platform; the callback hears 0 on
    // success.
    void linkPlatform(const char* platform, std::function<void(int32_t)> callback, Kinhall* root);

    int32_t settingsUpdates = 0;

protected:
    virtual void applyViewSettings() {}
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
    std::unique_ptr<ZVCallBack> m_callback;
};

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
    float m_slots[3] = {};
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
