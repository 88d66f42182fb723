/*
 * Builds the sign-up form, checks what was typed and sends it to the account service, which gets
 * this screen as the receiver of its answer. The birth date and country come from the root's view
 * 1, and the age worked out from that date decides whether the newsletter choice is offered. While
 * a request runs, a progress box is held; both the failure and the success handler take it down
 * first. Success copies the email and password into the sign-in screen at view 0, uploads the save
 * data under the new ticket and id, and only then empties the forms.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxUtil.h"
#include "online/SaveData.h"

namespace {

// UTF-16 units of a UTF-8 text.
size_t FormUtf16Length(const std::string& text)
{
    // Continuation bytes are skipped, so each character counts at its lead byte. A lead byte of
    // 0xF0 or more begins a four-byte character, which takes a surrogate pair in UTF-16: a
    // two-byte "é" adds 1, a four-byte emoji adds 2.
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

CreateAccount::CreateAccount() : KinhallScreen(6)
{
    // The longer side is taken as the width, so the layout is landscape even if the bounds are
    // reported upright.
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    // All controls sit in this inner view, so animateTextField can shift the whole form by moving
    // one frame.
    m_view = std::make_shared<UiView>(UiRect{0.0f, 0.0f, l, sh});
    addSubview(m_view);
    UiView& v = *m_view;
    m_titleLb = MakeLabel(v, {l * 0.1f, sh * 0.03f, l * 0.8f, 36.0f}, 26.0f);
    m_titleLb->setAlignment(UiTextAlignment::Center);
    m_subTitleLb = MakeLabel(v, {l * 0.1f, sh * 0.09f, l * 0.8f, 26.0f}, 18.0f);
    m_subTitleLb->setAlignment(UiTextAlignment::Center);
    const float x = cx - 200.0f;
    m_nicknameLb = MakeLabel(v, {x, sh * 0.15f, 400.0f, 22.0f}, 16.0f);
    m_nickname = MakeField(v, {x, sh * 0.19f, 400.0f, 36.0f}, this);
    m_emailLb = MakeLabel(v, {x, sh * 0.25f, 400.0f, 22.0f}, 16.0f);
    m_email = MakeField(v, {x, sh * 0.29f, 400.0f, 36.0f}, this);
    m_passwordLb = MakeLabel(v, {x, sh * 0.35f, 400.0f, 22.0f}, 16.0f);
    m_password = MakeField(v, {x, sh * 0.39f, 400.0f, 36.0f}, this);
    m_password->setSecureTextEntry(true);
    m_confirmPasswordLb = MakeLabel(v, {x, sh * 0.45f, 400.0f, 22.0f}, 16.0f);
    m_confirmPassword = MakeField(v, {x, sh * 0.49f, 400.0f, 36.0f}, this);
    m_confirmPassword->setSecureTextEntry(true);
    // The handler reads m_newsLetterBtn when tapped; at this point the member has not been
    // assigned yet.
    m_newsLetterBtn = MakeButton(v, {x, sh * 0.57f, 28.0f, 28.0f}, UiColor{0.3f, 0.3f, 0.35f, 1.0f},
                                 [this] { signUpNewsletterhandler(m_newsLetterBtn.get()); });
    m_newsLetterLb = MakeLabel(v, {x + 36.0f, sh * 0.57f, 364.0f, 28.0f}, 14.0f);
    m_newsLetterLb->setNumberOfLines(0);
    m_acceptBtn = MakeButton(v, {cx - 120.0f, sh * 0.68f, 240.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                             [this] { createAccountHandler(m_acceptBtn.get()); });
    m_cancelBtn = MakeButton(v, {20.0f, 20.0f, 48.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                             [this] { cancelHandler(m_cancelBtn.get()); });
    m_cancelBtn->setText("X");
    setTapAction([this] { closeKeyboard(); });

    // Wake.
    applyViewSettings();
}

// Needs every control to exist already, so the constructor calls it last. Texts and fonts go in
// before the newsletter label is measured, since its size depends on both.
void CreateAccount::applyViewSettings()
{
    const bool tablet = UiUserInterfaceIdiom() != 0;
    m_titleLb->setText(Text("SignUpTitleKey"));
    m_subTitleLb->setText(Text("SignUpSubTitleKey"));
    m_nicknameLb->setText(Text("SignUpNicknameKey"));
    m_emailLb->setText(Text("SignUpEmailKey"));
    m_passwordLb->setText(Text("SignUpPasswordKey"));
    m_confirmPasswordLb->setText(Text("SignUpConfirmPasswordKey"));
    for (UiLabel* label : {m_titleLb.get(), m_subTitleLb.get(), m_nicknameLb.get(), m_emailLb.get(),
                           m_passwordLb.get(), m_confirmPasswordLb.get()})
        UseMedFont(*label);
    m_acceptBtn->setText(Text("SignSubmitKey"));
    UseMedFont(*m_acceptBtn);
    m_acceptBtn->setTextInsets(tablet ? UiEdgeInsets{10.0f, 10.0f, 0.0f, 10.0f} : UiEdgeInsets{5.0f, 5.0f, 0.0f, 5.0f});
    // The newsletter text wraps in its width and is centred on the check button; the submit button goes below it.
    m_newsLetterLb->setText(Text("NewLetterDescriptionKey"));
    UseLightFont(*m_newsLetterLb);
    const UiSize measured = m_newsLetterLb->sizeThatFits();
    const UiRect check = m_newsLetterBtn->frame(), label = m_newsLetterLb->frame();
    // With the check button at y 100 and 28 high, and a text 40 high, the label goes to 100 + 14 -
    // 20 = 94. A submit button 48 high then goes to 94 + 40 + 24 = 158.
    m_newsLetterLb->setFrame(UiRect{label.x, check.y + check.height * 0.5f - measured.height * 0.5f, measured.width,
                                    measured.height});
    const UiRect accept = m_acceptBtn->frame(), placed = m_newsLetterLb->frame();
    m_acceptBtn->setFrame(
        UiRect{accept.x, placed.y + placed.height + accept.height * 0.5f, accept.width, accept.height});
    for (UiTextField* field : {m_nickname.get(), m_email.get(), m_password.get(), m_confirmPassword.get()}) {
        addMargins(*field);
        UseMedFont(*field);
    }
    m_nickname->setPlaceholder(Text("EnterChoseNicknameKey"));
    m_email->setPlaceholder(Text("EnterChosenEmailKey"));
    m_password->setPlaceholder(Text("EnterChosenPasswordKey"));
    m_confirmPassword->setPlaceholder(Text("EnterChosenPasswordKey"));
    // The choice starts off and hidden; setNewLetter is what reveals it.
    m_newsletter = false;
    m_newsLetterBtn->setText("");
    m_newsLetterBtn->setHidden(true);
    m_newsLetterLb->setHidden(true);
}

// Reveals the newsletter choice if the birth date on view 1 makes the player 18 or older. Each
// early return leaves the controls as they are; hiding them is left to reset.
void CreateAccount::setNewLetter()
{
    auto* dob = dynamic_cast<DOBScreen*>(root()->getView(1));
    if (!dob)
        return;
    // An empty or non-numeric text becomes 0, and a month or day of 0 fails the date check below.
    const int32_t month = std::atoi(dob->mMonth()->text().c_str()), day = std::atoi(dob->mDay()->text().c_str());
    const int32_t year = std::atoi(dob->mYear()->text().c_str());
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                           std::chrono::day{unsigned(day)}};
    if (!date.ok())
        return;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local)
        return;
    // The year difference is one too many until this year's birthday. Born on 20 June 2000, a
    // player counts as 17 on 19 June 2018 and as 18 the next day. tm_year counts from 1900 and
    // tm_mon from 0, hence the corrections.
    int32_t years = local->tm_year + 1900 - year;
    if (local->tm_mon + 1 < month || (local->tm_mon + 1 == month && local->tm_mday < day))
        --years;
    if (years < 18)
        return;
    m_newsLetterBtn->setHidden(false);
    m_newsLetterLb->setHidden(false);
}

void CreateAccount::closeKeyboard()
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
}

// The two password fields are lowest on the form and need the larger lift. Start and end of
// editing both ask here, so the form comes down by as much as it went up.
float CreateAccount::liftFor(UiTextField* field) const
{
    if (field == m_password.get() || field == m_confirmPassword.get())
        return UiUserInterfaceIdiom() != 0 ? 170.0f : 100.0f;
    return 30.0f;
}

void CreateAccount::animateTextField(UiTextField*, bool up, float distance)
{
    // The distance is cut to whole units and applied relative to the current frame: from y 0 with
    // a lift of 100 the target is -100, and halfway through the view is at -50.
    const auto d = float(int32_t(distance));
    const UiRect from = m_view->frame();
    const float y = from.y + (up ? -d : d);
    // The animation holds its own reference, so the view outlives this screen if need be until the
    // steps are done.
    std::shared_ptr<UiView> moved = m_view;
    UiAnimate(double(0.3f), [moved, from, y](float t) {
        moved->setFrame(UiRect{moved->frame().x, from.y + (y - from.y) * t, moved->frame().width,
                               moved->frame().height});
    });
}

void CreateAccount::textFieldDidBeginEditing(UiTextField* field)
{
    m_currentTextField = field;
    animateTextField(field, true, liftFor(field));
}

void CreateAccount::textFieldDidEndEditing(UiTextField* field)
{
    animateTextField(field, false, liftFor(field));
    // Cleared only if it still names this field, so that a field which has already begun editing
    // is not forgotten.
    if (m_currentTextField == field)
        m_currentTextField = nullptr;
}

// Limits the nickname to 16 UTF-16 units; other fields take any text. An empty replacement is a
// deletion and passes. With 15 units typed, a plain letter fits, but an emoji would make 17 and is
// refused.
bool CreateAccount::textFieldShouldChangeCharacters(UiTextField* field, size_t, size_t,
                                                    const std::string& replacement)
{
    if (field != m_nickname.get() || replacement.empty())
        return true;
    return FormUtf16Length(field->text()) + FormUtf16Length(replacement) <= 16;
}

// Return moves down the form from nickname to confirmation, where it closes the keyboard instead.
bool CreateAccount::textFieldShouldReturn(UiTextField* field)
{
    if (field == m_nickname.get())
        m_email->becomeFirstResponder();
    else if (field == m_email.get())
        m_password->becomeFirstResponder();
    else if (field == m_password.get())
        m_confirmPassword->becomeFirstResponder();
    else
        field->resignFirstResponder();
    return true;
}

// Tests only that the four fields are filled; whether the passwords match is checked in
// createAccountHandler.
bool CreateAccount::isValid() const
{
    return !m_nickname->text().empty() && !m_email->text().empty() && !m_password->text().empty() &&
           !m_confirmPassword->text().empty();
}

void CreateAccount::createAccountHandler(UiView*)
{
    // Taps within two seconds of the last accepted one are dropped: after one at 10.0, 11.9 is
    // ignored and 12.0 goes through. The time is stored before the fields are checked, so a
    // rejected form starts the wait too.
    const double now = UiNow();
    if (now < m_lastSubmit + 2.0)
        return;
    m_lastSubmit = now;
    Kinhall* r = root();
    auto* dob = dynamic_cast<DOBScreen*>(r->getView(1));
    closeKeyboard();
    const char* error = nullptr;
    // The mismatch is tested first, so differing passwords give that message even when other
    // fields are empty.
    if (m_password->text() != m_confirmPassword->text())
        error = "PasswordsDoNotMatch";
    else if (m_password->text().empty() || m_confirmPassword->text().empty() || m_nickname->text().empty() ||
             m_email->text().empty())
        error = "FieldsAreEmptyKey";
    if (error) {
        showBox(r, Text("SignUpFailed"), Text(error));
    } else {
        // Sent as month/day/year just as typed, or as an empty string if view 1 is not the birth
        // date screen.
        const std::string dateOfBirth =
            dob ? dob->mMonth()->text() + "/" + dob->mDay()->text() + "/" + dob->mYear()->text() : std::string();
        const std::string country = dob ? dob->currentCountryKey() : std::string();
        r->mServices()->createAccountWithEmailAddress(m_email->text().c_str(), m_password->text().c_str(),
                                                      m_nickname->text().c_str(), dateOfBirth.c_str(),
                                                      country.c_str(), m_newsletter, this);
        KinhallDelegate* shell = r->mDelegate();
        // Kept in a member so that whichever answer arrives can remove it. Without a delegate the
        // title is black and the body white.
        m_accountAB = AlertBox::createAcceptCancelAlertBox(
            r, r, Text("CreatingAccountKey"), Text("CreatingAccountPleaseWaitKey"), AlertBox::kProgress,
            shell ? shell->getKinhallAlertTitleColour() : UiColor::Black(),
            shell ? shell->getKinhallAlertBodyColour() : UiColor::White());
    }
    playClick();
}

void CreateAccount::failedWithMessage(int32_t code)
{
    // Moving the pointer out empties the member, so the box is removed once and an answer with no
    // box showing does nothing here.
    if (std::shared_ptr<AlertBox> wait = std::move(m_accountAB))
        wait->removeFromSuperview();
    Kinhall* r = root();
    // Code -1 is reported as a lost connection only when the network really is unreachable;
    // otherwise it gets the message for its code like any other.
    if (code == -1 && !utilIsNetworkReachable())
        AlertBox::createAcceptCancelAlertBox(r, r, Text("FailedToRetrieveLegalDocKey"), Text("WIFIDown"),
                                             AlertBox::kSingleButton);
    else
        showBox(r, Text("FailedCreatingAccountKey"), Kinhall::getErrorMessage(code));
}

void CreateAccount::succeededWithVeltraxId(const char* veltraxId, const char* ticket)
{
    if (std::shared_ptr<AlertBox> wait = std::move(m_accountAB))
        wait->removeFromSuperview();
    Kinhall* r = root();
    // Must come before reset below, which empties the fields copied here.
    if (auto* signIn = dynamic_cast<SignInScreen*>(r->getView(0))) {
        signIn->mEmail()->setText(m_email->text());
        signIn->mPassword()->setText(m_password->text());
    }
    // The ticket and id stay on the root just for the upload and are cleared right after it, so
    // the upload has to take what it needs from them before it returns. A null for either is
    // stored as an empty string.
    r->setMTicket(ticket ? ticket : "");
    r->setMVeltraxId(veltraxId ? veltraxId : "");
    SaveData::instance().set_Kinhall(r);
    SaveData::instance().uploadDataToCloud();
    SaveData::instance().set_Kinhall(nullptr);
    r->setMTicket("");
    r->setMVeltraxId("");
    reset();
    // The birth date and policy screens are emptied as well, so the next sign-up starts from
    // nothing.
    if (auto* dob = dynamic_cast<DOBScreen*>(r->getView(1)))
        dob->reset();
    if (auto* gate = dynamic_cast<Policies*>(r->getView(2)))
        gate->reset();
    showBox(r, Text("SignUpSuccessful"), Text("SignInToUseApp"));
    r->collapseToView(0, true);
}

void CreateAccount::signUpNewsletterhandler(UiView*)
{
    // The flag is what the service is sent; the "X" on the button only mirrors it, so the two must
    // change together.
    m_newsletter = !m_newsletter;
    m_newsLetterBtn->setText(m_newsletter ? "X" : "");
    playClick();
}

void CreateAccount::cancelHandler(UiView*)
{
    // Leaving discards what was typed, passwords included, before view 2 is shown.
    reset();
    root()->setView(2, true);
}

// Also hides the newsletter choice again, so setNewLetter has to run anew before it can be offered
// to the next player.
void CreateAccount::reset()
{
    m_nickname->setText("");
    m_email->setText("");
    m_password->setText("");
    m_confirmPassword->setText("");
    m_newsletter = false;
    m_newsLetterBtn->setText("");
    m_newsLetterBtn->setHidden(true);
    m_newsLetterLb->setHidden(true);
}
