/*
 * Asks the service to send a password reset for a typed email address and reports the outcome in
 * an alert box. submitHandler starts the request with this screen as the listener, and the answer
 * arrives in succeeded or failedWithMessage. Each box carries an id, and alertAccepted leaves the
 * screen only for the id that marks success. Both ways back to view 0 hand the typed address to
 * the sign-in screen.
 */
#include <string>

#include "online/Kinhall.h"

// The 7 matches this screen's slot in Kinhall's table of screens.
ForgotPasswordScreen::ForgotPasswordScreen() : KinhallScreen(7)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    UiView& v = *this;
    m_close = MakeButton(v, {20.0f, 20.0f, 48.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                         [this] { closeHandler(m_close.get()); });
    m_close->setText("X");
    m_titleLb = MakeLabel(v, {cx - 300.0f, sh * 0.06f, 600.0f, 36.0f}, 26.0f);
    m_titleLb->setAlignment(UiTextAlignment::Center);
    m_subTitleLb = MakeLabel(v, {cx - 300.0f, sh * 0.14f, 600.0f, 28.0f}, 20.0f);
    m_subTitleLb->setAlignment(UiTextAlignment::Center);
    m_descriptionLb = MakeLabel(v, {cx - 300.0f, sh * 0.22f, 600.0f, 60.0f}, 16.0f);
    m_descriptionLb->setNumberOfLines(0);
    m_emailLb = MakeLabel(v, {cx - 200.0f, sh * 0.34f, 400.0f, 24.0f}, 18.0f);
    m_email = MakeField(v, {cx - 200.0f, sh * 0.38f, 400.0f, 40.0f}, this);
    m_resetBtn = MakeButton(v, {cx - 120.0f, sh * 0.52f, 240.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                            [this] { submitHandler(m_resetBtn.get()); });
    // A tap on the screen itself ends editing.
    setTapAction([this] { touchesBegan(); });

    // Wake.
    applyViewSettings();
}

void ForgotPasswordScreen::applyViewSettings()
{
    addMargins(*m_email);
    UseMedFont(*m_email);
    m_emailLb->setText(Text("SignInEmailKey"));
    UseMedFont(*m_emailLb);
    m_email->setPlaceholder(Text("EnterEmailKey"));
    m_titleLb->setText(Text("SignInSignInButtonKey"));
    m_titleLb->setAdjustsFontSizeToFitWidth(true);
    UseMedFont(*m_titleLb);
    m_subTitleLb->setText(Text("ForgotPasswordKey"));
    m_subTitleLb->setAdjustsFontSizeToFitWidth(true);
    UseMedFont(*m_subTitleLb);
    m_descriptionLb->setText(Text("SignInForgotPasswordDesKey"));
    m_resetBtn->setText(Text("ResetKey"));
    const bool tablet = UiUserInterfaceIdiom() != 0;
    m_resetBtn->setTextInsets(tablet ? UiEdgeInsets{10.0f, 10.0f, 0.0f, 10.0f} : UiEdgeInsets{5.0f, 5.0f, 0.0f, 5.0f});
    UseMedFont(*m_resetBtn);
    m_resetBtn->setAdjustsFontSizeToFitWidth(true);
}

// Ends editing first, then sends the request only if an address was entered. An empty field gets a
// failure box with id 1, so accepting it leaves the person here to type one.
void ForgotPasswordScreen::submitHandler(UiView*)
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    if (!m_email->text().empty()) {
        root()->mServices()->requestResetPasswordWithEmailAddress(m_email->text().c_str(), this);
        return;
    }
    if (AlertBox* box = showBox(nullptr, Text("PasswordRequestFailedKey"), Text("NoEmailEnteredKey"), this))
        box->setMAlertId(1);
}

// Id 0 is what lets alertAccepted go back to sign-in; every other box of this screen uses 1.
void ForgotPasswordScreen::succeeded()
{
    if (AlertBox* box = showBox(root(), Text("PasswordRequestSentKey"), Text("PasswordRequestSentDesKey"), this))
        box->setMAlertId(0);
}

void ForgotPasswordScreen::failedWithMessage(int32_t code)
{
    if (AlertBox* box = showBox(root(), Text("PasswordRequestFailedKey"), Kinhall::getErrorMessage(code), this))
        box->setMAlertId(1);
}

void ForgotPasswordScreen::alertAccepted(AlertBox* box)
{
    if (!box || box->mAlertId() != 0)
        return;
    Kinhall* r = root();
    // The address is copied before the field is cleared below, so the sign-in form shows the one
    // just used. The cast is checked, and the copy is skipped if view 0 is of another type.
    if (auto* signIn = dynamic_cast<SignInScreen*>(r->getView(0)))
        signIn->mEmail()->setText(m_email->text());
    r->setView(0, true);
    m_email->setText("");
}

// Copies the address as alertAccepted does but leaves it in this field, so it is still there on
// the next visit.
void ForgotPasswordScreen::closeHandler(UiView*)
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    Kinhall* r = root();
    if (auto* signIn = dynamic_cast<SignInScreen*>(r->getView(0)))
        signIn->mEmail()->setText(m_email->text());
    r->setView(0, true);
}

void ForgotPasswordScreen::textFieldDidBeginEditing(UiTextField* field)
{
    m_currentTextField = field;
    if (field == m_email.get())
        SignInScreen::animateTextField(field, true, 30.0f);
}

bool ForgotPasswordScreen::textFieldShouldReturn(UiTextField* field)
{
    field->resignFirstResponder();
    return true;
}

void ForgotPasswordScreen::textFieldDidEndEditing(UiTextField* field)
{
    // Done before the early return so that the record of the current field is dropped for any
    // field, not just the email one.
    if (m_currentTextField == field)
        m_currentTextField = nullptr;
    if (field != m_email.get())
        return;
    SignInScreen::animateTextField(field, false, 30.0f);
    // The address is remembered only while KinhallRemPass is set; otherwise an empty text replaces
    // what was stored.
    SetDefaultString("Email", DefaultBool("KinhallRemPass") ? field->text() : std::string());
}

void ForgotPasswordScreen::touchesBegan()
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
}
