#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "OS/MainHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "online/Kinhall.h"
#include "online/QxCloudConfig.h"
#include "online/QxUtil.h"
#include "online/SaveData.h"
#include "online/ScreenShape.h"

// ---- Shared screen helpers ----

bool KinhallScreen::DefaultBool(const std::string& key)
{
    const std::optional<std::string> json = OsUserDefaultsGetJson(key);
    return json && *json == "true";
}

std::string KinhallScreen::DefaultString(const std::string& key)
{
    const std::optional<std::string> json = OsUserDefaultsGetJson(key);
    if (!json)
        return std::string();
    const nlohmann::json value = nlohmann::json::parse(*json, nullptr, false);
    return value.is_string() ? value.get<std::string>() : std::string();
}

void KinhallScreen::SetDefaultBool(const std::string& key, bool value) { OsUserDefaultsSetJson(key, value ? "true" : "false"); }

void KinhallScreen::SetDefaultString(const std::string& key, const std::string& value)
{
    OsUserDefaultsSetJson(key, nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string KinhallScreen::RememberedPassword() { return OsUserPrivateGet("Password"); }
void KinhallScreen::SetRememberedPassword(const std::string& password) { OsUserPrivateSet("Password", password); }

std::string KinhallScreen::Text(const char* key) { return Localization::getStringWithKey(key); }

void KinhallScreen::applyViewSettings() { OsLogString("updateViewSettings called"); }

void KinhallScreen::UseMedFont(UiLabel& control) { control.setFont(Kinhall::getMedFont(int32_t(control.fontSize()))); }

void KinhallScreen::UseLightFont(UiLabel& control)
{
    control.setFont(Kinhall::getLightFont(int32_t(control.fontSize())));
}

std::shared_ptr<UiLabel> KinhallScreen::MakeLabel(UiView& parent, const UiRect& frame, float size)
{
    auto label = std::make_shared<UiLabel>(frame);
    label->setFontSize(size);
    label->setTextColor(UiColor::White());
    parent.addSubview(label);
    return label;
}

std::shared_ptr<UiTextField> KinhallScreen::MakeField(UiView& parent, const UiRect& frame, UiTextFieldDelegate* delegate)
{
    auto field = std::make_shared<UiTextField>(frame);
    field->setFontSize(20.0f);
    field->setBackgroundColor(UiColor::White());
    field->setTextColor(UiColor::Black());
    field->setDelegate(delegate);
    parent.addSubview(field);
    return field;
}

std::shared_ptr<UiButton> KinhallScreen::MakeButton(UiView& parent, const UiRect& frame, const UiColor& colour,
                                     std::function<void()> action)
{
    auto button = std::make_shared<UiButton>(frame, "");
    button->setFontSize(20.0f);
    button->setTextColor(UiColor::White());
    button->setBackgroundColor(colour);
    button->setAlignment(UiTextAlignment::Center);
    button->setTapAction(std::move(action));
    parent.addSubview(button);
    return button;
}

AlertBox* KinhallScreen::showBox(UiView* parent, const std::string& title, const std::string& message,
                                 AlertBoxDelegate* delegate)
{
    KinhallDelegate* shell = m_root ? m_root->mDelegate() : nullptr;
    const UiColor titleColour = shell ? shell->getKinhallAlertTitleColour() : UiColor::Black();
    const UiColor bodyColour = shell ? shell->getKinhallAlertBodyColour() : UiColor::White();
    AlertBoxDelegate* d = delegate ? delegate : static_cast<AlertBoxDelegate*>(m_root);
    return AlertBox::createAcceptCancelAlertBox(d, parent, title, message, AlertBox::kSingleButton, titleColour,
                                                bodyColour)
        .get();
}

void KinhallScreen::playClick()
{
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

std::shared_ptr<UiView> KinhallScreen::marginView(float pad, const UiTextField& field)
{
    auto margin = std::make_shared<UiView>(UiRect{0.0f, 0.0f, pad, field.frame().height});
    margin->setUserInteractionEnabled(false);
    return margin;
}

void KinhallScreen::addMargins(UiTextField& field)
{
    const float pad = UiUserInterfaceIdiom() != 0 ? 20.0f : 10.0f;
    field.setLeftView(marginView(pad, field));
    field.setLeftViewMode(3);
    field.setRightView(marginView(pad, field));
    field.setRightViewMode(3);
}

// ---- Sign-in screen ----

SignInScreen::SignInScreen() : KinhallScreen(0)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    UiView& v = *this;
    m_mainTitleLb = MakeLabel(v, {0.0f, sh * 0.04f, l, 40.0f}, 28.0f);
    m_mainTitleLb->setAlignment(UiTextAlignment::Center);
    m_subTitle1Lb = MakeLabel(v, {cx - 200.0f, sh * 0.11f, 200.0f, 28.0f}, 20.0f);
    m_subTitle2Lb = MakeLabel(v, {cx, sh * 0.11f, 200.0f, 28.0f}, 20.0f);
    m_descriptionLb = MakeLabel(v, {cx - 300.0f, sh * 0.16f, 600.0f, 22.0f}, 16.0f);
    m_description1Lb = MakeLabel(v, {cx - 300.0f, sh * 0.19f, 600.0f, 22.0f}, 16.0f);
    m_emailLb = MakeLabel(v, {cx - 200.0f, sh * 0.23f, 400.0f, 24.0f}, 18.0f);
    m_email = MakeField(v, {cx - 200.0f, sh * 0.27f, 400.0f, 40.0f}, this);
    m_passwordLb = MakeLabel(v, {cx - 200.0f, sh * 0.34f, 400.0f, 24.0f}, 18.0f);
    m_password = MakeField(v, {cx - 200.0f, sh * 0.38f, 400.0f, 40.0f}, this);
    m_password->setSecureTextEntry(true);
    m_passRemBtn = MakeButton(v, {cx - 200.0f, sh * 0.46f, 28.0f, 28.0f}, UiColor{0.3f, 0.3f, 0.35f, 1.0f},
                              [this] { rememberPasswordHandler(m_passRemBtn.get()); });
    m_rememberDetailsLb = MakeLabel(v, {cx - 164.0f, sh * 0.46f, 360.0f, 28.0f}, 16.0f);
    m_offlineBtn = MakeButton(v, {cx - 120.0f, sh * 0.55f, 240.0f, 48.0f}, UiColor{0.2f, 0.4f, 0.8f, 1.0f},
                              [this] { offlineMode(m_offlineBtn.get()); });
    m_signInBtn = MakeButton(v, {cx - 250.0f, sh * 0.66f, 240.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                             [this] { signInPress(m_signInBtn.get()); });
    m_signUpBtn = MakeButton(v, {cx + 10.0f, sh * 0.66f, 240.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                             [this] { signUpPress(m_signUpBtn.get()); });
    m_forgotPasswordBtn = MakeButton(v, {cx - 150.0f, sh * 0.76f, 300.0f, 32.0f}, UiColor::Clear(),
                                     [this] { forgotPasswordHandler(m_forgotPasswordBtn.get()); });
    m_prodBtn = MakeButton(v, {10.0f, sh - 50.0f, 60.0f, 40.0f}, UiColor::Clear(), [this] { prodPressed(nullptr); });
    m_certBtn = MakeButton(v, {80.0f, sh - 50.0f, 60.0f, 40.0f}, UiColor::Clear(), [this] { certPressed(nullptr); });
    m_devBtn = MakeButton(v, {150.0f, sh - 50.0f, 60.0f, 40.0f}, UiColor::Clear(), [this] { devPressed(nullptr); });
    m_activity = std::make_shared<UiActivityIndicator>(true);
    m_activity->setCenter(UiPoint{cx, sh * 0.62f});
    addSubview(m_activity);
    setTapAction([this] { touchesBegan(); });

    // Wake.
    applyViewSettings();
    m_prodBtn->setHidden(true);
    m_certBtn->setHidden(true);
    m_devBtn->setHidden(true);
}

SignInScreen::~SignInScreen()
{
    if (m_signInTimer)
        m_signInTimer->invalidate();
}

void SignInScreen::applyViewSettings()
{
    addMargins(*m_email);
    addMargins(*m_password);
    m_email->setPlaceholder(Text("EnterEmailKey"));
    UseMedFont(*m_email);
    m_password->setPlaceholder(Text("EnterPasswordKey"));
    UseMedFont(*m_password);
    m_subTitle1Lb->setText(Text("SignInSubTitle1Key"));
    m_subTitle2Lb->setText(Text("SignInSubTitle2Key"));
    m_descriptionLb->setText(Text("SignInDescriptionKey"));
    m_description1Lb->setText(Text("SignInDescription2Key"));
    m_descriptionLb->setAdjustsFontSizeToFitWidth(true);
    m_description1Lb->setAdjustsFontSizeToFitWidth(true);
    m_emailLb->setText(Text("SignInEmailKey"));
    m_passwordLb->setText(Text("SignInPasswordKey"));
    m_rememberDetailsLb->setText(Text("SignInRememberDetailsKey"));
    m_signInBtn->setText(Text("SignInSignInButtonKey"));
    m_signUpBtn->setText(Text("SignInSignOutButtonKey"));
    m_offlineBtn->setText(Text("SignInOfflineButtonKey"));
    m_forgotPasswordBtn->setText(Text("SignInForgotPasswordKey"));
    UseMedFont(*m_subTitle1Lb);
    for (UiLabel* control : {static_cast<UiLabel*>(m_emailLb.get()), static_cast<UiLabel*>(m_passwordLb.get()),
                             static_cast<UiLabel*>(m_signInBtn.get()), static_cast<UiLabel*>(m_signUpBtn.get()),
                             static_cast<UiLabel*>(m_offlineBtn.get())})
        UseMedFont(*control);
    UseLightFont(*m_rememberDetailsLb);
    UseLightFont(*m_forgotPasswordBtn);
    if (IsTallLargeScreen()) {
        UseMedFont(*m_subTitle2Lb);
        UseMedFont(*m_descriptionLb);
        UseMedFont(*m_description1Lb);
    } else {
        // The second subtitle and the descriptions keep their own fonts.
        m_subTitle1Lb->setAdjustsFontSizeToFitWidth(true);
        // The two subtitles read as one line.
        const UiRect s1 = m_subTitle1Lb->frame(), s2 = m_subTitle2Lb->frame();
        m_subTitle2Lb->setFrame(UiRect{s1.x + s1.width, s1.y, s2.width, s2.height});
        const bool tablet = UiUserInterfaceIdiom() != 0;
        for (UiButton* b : {m_forgotPasswordBtn.get(), m_signInBtn.get(), m_signUpBtn.get(), m_offlineBtn.get()})
            b->setAdjustsFontSizeToFitWidth(true);
        const UiEdgeInsets insets = tablet ? UiEdgeInsets{10.0f, 10.0f, 0.0f, 10.0f} : UiEdgeInsets{5.0f, 5.0f, 0.0f, 5.0f};
        for (UiButton* b : {m_signInBtn.get(), m_signUpBtn.get(), m_offlineBtn.get()})
            b->setTextInsets(insets);
    }
    m_password->setText(RememberedPassword());
    m_email->setText(DefaultString("Email"));
}

void SignInScreen::setControlsEnabled(bool enabled)
{
    m_email->setEnabled(enabled);
    m_password->setEnabled(enabled);
    m_signUpBtn->setEnabled(enabled);
    m_offlineBtn->setEnabled(enabled);
}

void SignInScreen::rememberPasswordHandler(UiView* sender)
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    auto* button = static_cast<UiButton*>(sender ? sender : m_passRemBtn.get());
    m_remember = !m_remember;
    button->setText(m_remember ? "X" : "");
    SetDefaultBool("KinhallRemPass", m_remember);
    SetDefaultBool("AutoSignIn", m_remember);
    if (!m_remember) {
        SetDefaultString("Email", "");
        SetRememberedPassword("");
    }
    playClick();
}

void SignInScreen::forgetRemembered()
{
    m_remember = false;
    m_passRemBtn->setText("");
    m_password->setText("");
}

void SignInScreen::attemptAutoSignIn()
{
    m_remember = DefaultBool("KinhallRemPass");
    m_passRemBtn->setText(m_remember ? "X" : "");
    if (DefaultBool("AutoSignIn") && !m_email->text().empty() && !m_password->text().empty()) {
        signInPress(nullptr);
        return;
    }
    appsengine::isSplashScreenHidden(true);
}

void SignInScreen::signInPress(UiView* sender)
{
    Kinhall* r = root();
    if (sender)
        playClick();
    const bool noEmail = m_email->text().empty(), noPassword = m_password->text().empty();
    if (noEmail || noPassword) {
        const char* message = noEmail && noPassword ? "NoEmailOrPasswordEnteredKey"
                              : noEmail             ? "NoEmailEnteredKey"
                                                    : "NoPasswordEnteredKey";
        UiWindow* w = UiWindow::KeyWindow();
        UiViewController* shell = w ? w->rootViewController() : nullptr;
        showBox(shell ? shell->view().get() : nullptr, Text("SignInFailed"), Text(message));
        return;
    }
    m_activity->startAnimating();
    m_signInBtn->setEnabled(false);
    setControlsEnabled(false);
    m_signInBtn->setAlpha(0.5f);
    r->showSplashScreen();
    if (DefaultBool("KinhallRemPass")) {
        SetDefaultString("Email", m_email->text());
        SetRememberedPassword(m_password->text());
    }
    SaveData::instance().set_Delegate(r);
    SaveData::instance().set_Kinhall(r);
    r->mServices()->qxReloadCloudConfig(this);
}

void SignInScreen::succeededWithStatus(int32_t status)
{
    if (status != 0)
        return;
    Kinhall* r = root();
    m_activity->stopAnimating();
    setControlsEnabled(true);
    startDelayTimer();
    if (cloudcfgGetInt("kill_switch", 0) == 1) {
        const std::string lang = Localization::getCurrentLanguage();
        char title[257] = {}, message[257] = {};
        cloudcfgGetString(("kill_switch_title_" + lang).c_str(), 0, title);
        cloudcfgGetString(("kill_switch_description_" + lang).c_str(), 0, message);
        title[255] = message[255] = '\0';
        showBox(this, title, message);
        r->hideSplashScreen();
        r->lightSignOut();
        return;
    }
    const int32_t version = std::atoi(kBundleShortVersion);
    if (version >= cloudcfgGetInt("fenrix_version", 0)) {
        r->mServices()->signInWithEmailAddress(m_email->text().c_str(), m_password->text().c_str(), this);
        if (!DefaultBool("KinhallRemPass")) {
            m_email->setText("");
            m_password->setText("");
        }
        return;
    }
    if (AlertBox* box = showBox(this, Text("AppOutOfDateKey"), Text("AppOutOfDateDescriptionKey")))
        box->setMAlertId(10);
    r->hideSplashScreen();
    r->lightSignOut();
}

void SignInScreen::succeededWithVeltraxId(const char* veltraxId, const char* ticket)
{
    Kinhall* r = root();
    r->setMVeltraxId(veltraxId ? veltraxId : "");
    r->setMTicket(ticket ? ticket : "");
    r->mServices()->getAccountInfoWithVeltraxId(veltraxId, ticket, this);
}

void SignInScreen::succeededWithNickname(const char* nickname, const char* avatarUrl)
{
    Kinhall* r = root();
    r->setMNickname(nickname ? nickname : "");
    r->setMAvatarUrl(avatarUrl ? avatarUrl : "");
    SaveData::instance().checkCloudFileExists();
}

void SignInScreen::failedWithMessage(int32_t code)
{
    Kinhall* r = root();
    const std::string message =
        code == -1 && !utilIsNetworkReachable() ? Text("WIFIDown") : Kinhall::getErrorMessage(code);
    showBox(r, Text("SignInFailed"), message);
    m_activity->stopAnimating();
    setControlsEnabled(true);
    r->hideSplashScreen();
    r->lightSignOut();
}

void SignInScreen::startDelayTimer()
{
    const int32_t d = cloudcfgGetInt("sign_in_delay", 0);
    if (m_delaySignIn)
        return;
    if (m_signInTimer)
        m_signInTimer->invalidate();
    m_signInTimer = UiScheduleTimer(d < 1 ? 30.0 : double(d), false, [this] { delaySignIn(); });
    m_delaySignIn = true;
}

void SignInScreen::delaySignIn()
{
    m_delaySignIn = false;
    m_signInBtn->setEnabled(true);
    m_signInBtn->setAlpha(1.0f);
}

float SignInScreen::liftDistance() { return IsExtraTallScreen() ? 120.0f : 90.0f; }

void SignInScreen::animateTextField(UiTextField* field, bool up, float distance)
{
    UiView* moved = field ? field->superview() : nullptr;
    if (!moved)
        return;
    const auto d = float(int32_t(distance));
    const UiRect from = moved->frame();
    const float y = from.y + (up ? -d : d);
    std::shared_ptr<UiView> keep = moved->shared_from_this();
    UiAnimate(double(0.3f), [keep, from, y](float t) {
        keep->setFrame(UiRect{keep->frame().x, from.y + (y - from.y) * t, keep->frame().width, keep->frame().height});
    });
}

void SignInScreen::textFieldDidBeginEditing(UiTextField* field)
{
    m_currentTextField = field;
    if (field == m_email.get() || field == m_password.get())
        animateTextField(field, true, liftDistance());
}

void SignInScreen::textFieldDidEndEditing(UiTextField* field)
{
    if (m_currentTextField == field)
        m_currentTextField = nullptr;
    const bool remember = DefaultBool("KinhallRemPass");
    if (field == m_email.get()) {
        animateTextField(field, false, liftDistance());
        SetDefaultString("Email", remember ? field->text() : std::string());
    } else if (field == m_password.get()) {
        animateTextField(field, false, liftDistance());
        SetRememberedPassword(remember ? field->text() : std::string());
    }
}

bool SignInScreen::textFieldShouldReturn(UiTextField* field)
{
    field->resignFirstResponder();
    return true;
}

void SignInScreen::touchesBegan()
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
}

void SignInScreen::offlineMode(UiView*)
{
    playClick();
    if (KinhallDelegate* shell = root()->mDelegate())
        shell->offlineMode(root());
}

void SignInScreen::signUpPress(UiView*)
{
    root()->mServices()->getCountries(this);
    playClick();
}

void SignInScreen::forgotPasswordHandler(UiView*)
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    Kinhall* r = root();
    if (auto* forgot = dynamic_cast<ForgotPasswordScreen*>(r->getView(7)))
        forgot->mEmail()->setText(m_email->text());
    r->setView(7, true);
    playClick();
}

std::string SignInScreen::getLanguageCode()
{
    if (m_triedLocalLanguage)
        return "en";
    const std::string lang = OsPreferredLanguage();
    if (lang == "es" && OsLocaleCountry() == "MX")
        return "es-mx";
    return lang;
}

void SignInScreen::getCountriesSucceededWithCountries(const std::vector<std::string>& codes,
                                                      const std::vector<std::string>& names)
{
    Kinhall* r = root();
    r->setView(1, true);
    std::map<std::string, std::string> countries;
    for (size_t i = 0; i < codes.size() && i < names.size(); ++i)
        countries[codes[i]] = names[i];
    if (auto* dob = dynamic_cast<DOBScreen*>(r->getView(1)))
        dob->setMCountries(std::move(countries));
}

void SignInScreen::getCountriesFailedWithMessage(int32_t)
{
    if (!m_triedLocalLanguage) {
        m_triedLocalLanguage = true;
        root()->mServices()->getCountries(this);
        return;
    }
    showBox(root(), Text("FailedToGetCountriesTitle"), Text("FailedToGetCountriesDescription"));
}
