/*
 * Shows legal documents fetched through mServices() and holds the player at a gate until all three
 * have been loaded and closed. Policies opens a LegalScreen by view index and hands it a callback;
 * the screen fetches its text, records whether it arrived, and on closing runs that callback
 * before returning to view 2. The callback lands in checkForAgree(), which turns the record into a
 * tick and reveals the agree button once three ticks show. Agreeing then either runs the callback
 * waiting on Policies or moves on to account creation.
 */
#include <limits>
#include <string>

#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxUtil.h"
#include "online/SaveData.h"
#include "online/ScreenShape.h"

// ---- Document screens ----

LegalScreen::LegalScreen(int32_t index, const char* docType, const char* titleKey, const char* subTitleKey,
                         const char* closeKey, bool shrinkTitles)
    : KinhallScreen(index), m_docType(docType), m_titleKey(titleKey), m_subTitleKey(subTitleKey),
      m_closeKey(closeKey), m_shrinkTitles(shrinkTitles)
{
    const UiRect b = UiMainScreenBounds();
    // l is the longer side and sh the shorter, whichever way the bounds are reported, so the
    // layout is landscape: 768 by 1024 gives l = 1024 and sh = 768.
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    UiView& v = *this;
    m_titleLb = MakeLabel(v, {l * 0.1f, sh * 0.04f, l * 0.8f, 36.0f}, 26.0f);
    m_titleLb->setAlignment(UiTextAlignment::Center);
    m_subTitleLb = MakeLabel(v, {l * 0.1f, sh * 0.11f, l * 0.8f, 28.0f}, 18.0f);
    m_subTitleLb->setAlignment(UiTextAlignment::Center);
    m_textView = MakeLabel(v, {l * 0.08f, sh * 0.18f, l * 0.84f, sh * 0.62f}, 15.0f);
    m_textView->setNumberOfLines(0);
    m_closeBtn = MakeButton(v, {l * 0.5f - 120.0f, sh * 0.84f, 240.0f, 48.0f}, UiColor{0.45f, 0.2f, 0.55f, 1.0f},
                            [this] { cancelHandler(m_closeBtn.get()); });
    m_activity = std::make_shared<UiActivityIndicator>(true);
    m_activity->setCenter(UiPoint{l * 0.5f, sh * 0.5f});
    addSubview(m_activity);

    // Wake.
    applyViewSettings();
}

void LegalScreen::applyViewSettings()
{
    m_titleLb->setText(Text(m_titleKey));
    m_subTitleLb->setText(Text(m_subTitleKey));
    m_closeBtn->setText(Text(m_closeKey));
    for (UiLabel* control : {m_titleLb.get(), m_subTitleLb.get(), static_cast<UiLabel*>(m_closeBtn.get()),
                             m_textView.get()})
        UseMedFont(*control);
    m_titleLb->setAdjustsFontSizeToFitWidth(m_shrinkTitles);
    m_subTitleLb->setAdjustsFontSizeToFitWidth(m_shrinkTitles);
}

// Enters the loading state before making the request, because setDoc() and
// failedWithMessageLegalDoc() undo it; the other order would leave the spinner running if the
// answer came during the call. The close button is disabled meanwhile, so cancelHandler() can't
// pass on m_hasSeenLegalDoc from an earlier load.
void LegalScreen::startFetchingLegalDoc(std::unique_ptr<ZVCallBack> callback)
{
    m_agreeCallBack = std::move(callback);
    m_textView->setText("");
    m_closeBtn->setEnabled(false);
    m_activity->startAnimating();
    root()->mServices()->getLegalDocType(m_docType, Localization::getCurrentLanguage().c_str(), this);
}

void LegalScreen::succeededWithDocType(const char* type, const char* contents, int32_t version)
{
    // The version is stored per document, under the type handed back: "tos" gives the key
    // "tos_version".
    SaveData::instance().setInt(version, std::string(type ? type : "") + "_version");
    setDoc(contents ? contents : "");
}

void LegalScreen::setDoc(const std::string& text)
{
    m_textView->setText(text);
    m_activity->stopAnimating();
    m_closeBtn->setEnabled(true);
    m_hasSeenLegalDoc = true;
}

// The close button is enabled on failure too, or the player would be stuck on an empty page.
// Clearing m_hasSeenLegalDoc makes checkForAgree() hide this document's tick.
void LegalScreen::failedWithMessageLegalDoc(int32_t code)
{
    Kinhall* r = root();
    // The no-network box needs both code -1 and an unreachable network; -1 with the network up
    // still gets the message looked up for its code.
    if (code != -1 || utilIsNetworkReachable())
        showBox(r, Text("FailedToRetrieveLegalDocKey"), Kinhall::getErrorMessage(code));
    else
        AlertBox::createAcceptCancelAlertBox(r, r, Text("FailedToRetrieveLegalDocKey"), Text("WIFIDown"),
                                             AlertBox::kSingleButton);
    m_textView->setText("");
    m_activity->stopAnimating();
    m_closeBtn->setEnabled(true);
    m_hasSeenLegalDoc = false;
}

// Moves the callback into a local, so m_agreeCallBack is already empty when it runs and the object
// lives until the call ends. It runs before view 2 is requested, so the ticks are up to date when
// Policies appears.
void LegalScreen::cancelHandler(UiView*)
{
    std::unique_ptr<ZVCallBack> callback = std::move(m_agreeCallBack);
    if (callback)
        callback->callback(this);
    root()->setView(2, true);
}

// ---- Policies gate ----

Policies::Policies() : KinhallScreen(2)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    UiView& v = *this;
    m_titleLb = MakeLabel(v, {l * 0.1f, sh * 0.05f, l * 0.8f, 36.0f}, 26.0f);
    m_titleLb->setAlignment(UiTextAlignment::Center);
    m_subTitleLb = MakeLabel(v, {l * 0.1f, sh * 0.13f, l * 0.8f, 28.0f}, 18.0f);
    m_subTitleLb->setAlignment(UiTextAlignment::Center);
    const UiColor purple{0.45f, 0.2f, 0.55f, 1.0f};
    // Ticks start at x = 0 and get their column below. The 8 added to each y centres a 32 point
    // tick on a 48 point button: (48 - 32) / 2.
    auto tick = [this](float y) {
        auto t = std::make_shared<UiImageView>(UiImage::Named("Tick"));
        t->setFrame(UiRect{0.0f, y, 32.0f, 32.0f});
        t->setBackgroundColor(UiColor{0.2f, 0.7f, 0.3f, 1.0f});
        addSubview(t);
        return t;
    };
    m_privacyBtn = MakeButton(v, {cx - 180.0f, sh * 0.25f, 360.0f, 48.0f}, purple,
                              [this] { PrivacyHandler(m_privacyBtn.get()); });
    m_tosBtn = MakeButton(v, {cx - 180.0f, sh * 0.36f, 360.0f, 48.0f}, purple, [this] { TOSHandler(m_tosBtn.get()); });
    m_eulaBtn = MakeButton(v, {cx - 180.0f, sh * 0.47f, 360.0f, 48.0f}, purple,
                           [this] { EULAHandler(m_eulaBtn.get()); });
    m_privacyTick = tick(sh * 0.25f + 8.0f);
    m_tosTick = tick(sh * 0.36f + 8.0f);
    m_eulaTick = tick(sh * 0.47f + 8.0f);
    // The tick stands 20 points clear of its button, whose right edge is at cx - 180 + 360 = cx +
    // 180.
    for (UiImageView* t : {m_privacyTick.get(), m_tosTick.get(), m_eulaTick.get()})
        t->setFrame(UiRect{cx + 200.0f, t->frame().y, 32.0f, 32.0f});
    m_label = MakeLabel(v, {l * 0.1f, sh * 0.6f, l * 0.8f, 28.0f}, 16.0f);
    m_label->setAlignment(UiTextAlignment::Center);
    m_agree = MakeButton(v, {cx - 120.0f, sh * 0.7f, 240.0f, 48.0f}, purple, [this] { agreeHandle(m_agree.get()); });
    m_cancelBtn = MakeButton(v, {20.0f, 20.0f, 48.0f, 48.0f}, purple, [this] { cancelHandler(m_cancelBtn.get()); });
    m_cancelBtn->setText("X");

    // Wake.
    applyViewSettings();
    // applyViewSettings() hides the agree button and label but not the ticks, so this call is
    // needed for the gate to start with nothing ticked.
    reset();
}

void Policies::applyViewSettings()
{
    m_titleLb->setText(Text("PoliciesTitleKey"));
    m_subTitleLb->setText(Text("PoliciesSubTitleKey"));
    m_privacyBtn->setText(Text("PoliciesPrivacyKey"));
    m_tosBtn->setText(Text("PoliciesTOSKey"));
    m_eulaBtn->setText(Text("EULASubTitleKey"));
    m_agree->setText(Text("PoliciesAgreeKey"));
    m_label->setText(Text("PoliciesConfirmKey"));
    m_agree->setHidden(true);
    m_label->setHidden(true);
    if (!IsTallLargeScreen()) {
        const bool tablet = UiUserInterfaceIdiom() != 0;
        for (UiButton* button : {m_privacyBtn.get(), m_tosBtn.get(), m_eulaBtn.get()}) {
            button->setTextInsets(tablet ? UiEdgeInsets{0.0f, 60.0f, 0.0f, 10.0f}
                                         : UiEdgeInsets{0.0f, 30.0f, 0.0f, 5.0f});
            button->setAdjustsFontSizeToFitWidth(true);
        }
    }
}

void Policies::openDocument(double& lastTap, int32_t index)
{
    const double now = UiNow();
    if (now < lastTap + 2.0)
        return;
    lastTap = now;
    Kinhall* r = root();
    r->setView(index, true);
    if (auto* screen = dynamic_cast<LegalScreen*>(r->getView(index)))
        screen->startFetchingLegalDoc(KinhallCallBack(this, ZVCallBack::action(&Policies::checkForAgree)));
}

void Policies::TOSHandler(UiView*) { openDocument(m_tosTap, 3); }

void Policies::PrivacyHandler(UiView*) { openDocument(m_privacyTap, 4); }

void Policies::EULAHandler(UiView*) { openDocument(m_eulaTap, 5); }

// Policies remembers the seen documents only in the hidden flags of the ticks. A null screen skips
// the update and just tests the three ticks.
bool Policies::checkForAgree(LegalScreen* screen)
{
    UiImageView* tick = nullptr;
    if (screen) {
        const std::string type = screen->docType();
        // Only "tos" and "pp" are matched; any other type lands on the EULA tick, so a fourth
        // document would need its own case.
        tick = type == "tos" ? m_tosTick.get() : type == "pp" ? m_privacyTick.get() : m_eulaTick.get();
        tick->setHidden(!screen->mHasSeenLegalDoc());
    }
    if (!m_tosTick->hidden() && !m_privacyTick->hidden() && !m_eulaTick->hidden()) {
        m_agree->setHidden(false);
        m_label->setHidden(false);
    }
    return true;
}

void Policies::agreeHandle(UiView*)
{
    // With a callback waiting, the gate is cleared before the call, so it is unticked again
    // whatever the callback does. Without one, the player is heading for a new account and goes to
    // the form in view 6.
    if (m_callback) {
        reset();
        std::unique_ptr<ZVCallBack> callback = std::move(m_callback);
        callback->callback(this);
        return;
    }
    Kinhall* r = root();
    r->setView(6, true);
    if (auto* form = dynamic_cast<CreateAccount*>(r->getView(6)))
        form->setNewLetter();
}

// m_callback tells the two uses apart: when a caller waits for consent, refusing signs the player
// out; otherwise it leads back to view 1.
void Policies::cancelHandler(UiView*)
{
    reset();
    if (m_callback)
        root()->signOut();
    else
        root()->setView(1, true);
}

void Policies::reset()
{
    m_agree->setHidden(true);
    m_label->setHidden(true);
    m_privacyTick->setHidden(true);
    m_tosTick->setHidden(true);
    m_eulaTick->setHidden(true);
}
