/*
 * Takes the player from choosing a platform to signing in, linking the account on the way when
 * needed, and stores the answer to the social-networking disclosure. SelectPlaformScreen::choose()
 * signs in at once for a linked platform; otherwise it gives linkPlatform() a callback to
 * enableButtons(). The status comes back to linkAccountSucceededWithStatus(), which saves the
 * platform, passes the status to the callback and shows result boxes. Callbacks are moved out of
 * their member before they run, so each fires once. m_platform goes back to -1 when a link ends.
 */
#include <string>

#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxConfig.h"
#include "online/SaveData.h"

// ---- Social-networking disclosure ----

SocialNetworkingDisclosureScreen::SocialNetworkingDisclosureScreen() : KinhallScreen(8)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const UiColor purple{0.45f, 0.2f, 0.55f, 1.0f};
    m_acceptBtn = MakeButton(*this, {l * 0.5f - 250.0f, sh * 0.7f, 240.0f, 48.0f}, purple,
                             [this] { acceptHandler(m_acceptBtn.get()); });
    m_declineBtn = MakeButton(*this, {l * 0.5f + 10.0f, sh * 0.7f, 240.0f, 48.0f}, purple,
                              [this] { declineHandler(m_declineBtn.get()); });
    m_cancelBtn = MakeButton(*this, {20.0f, 20.0f, 48.0f, 48.0f}, purple, [this] { cancelHandler(m_cancelBtn.get()); });
    m_cancelBtn->setText("X");
}

// Saves the answer first, so it is stored by the time the next screen or the callback runs. With a
// callback, the views collapse before the call; doing it afterwards would close whatever the
// callback opens.
void SocialNetworkingDisclosureScreen::answer(bool accepted, UiView* sender)
{
    SaveData::instance().setBool(accepted, "acceptedSocialNetworkingDisclosure");
    Kinhall* r = root();
    if (!m_callback) {
        r->gotToPlatformScreen();
        return;
    }
    r->collapseToView(0, false);
    std::unique_ptr<ZVCallBack> callback = std::move(m_callback);
    callback->callback(sender);
}

void SocialNetworkingDisclosureScreen::acceptHandler(UiView* sender) { answer(true, sender); }

void SocialNetworkingDisclosureScreen::declineHandler(UiView* sender) { answer(false, sender); }

// Leaves without going through answer(), so the stored flag keeps its earlier value and the
// callback does not run.
void SocialNetworkingDisclosureScreen::cancelHandler(UiView*) { root()->collapseToView(0, true); }

// ---- Account link ----

LinkAccountsScreen::LinkAccountsScreen() : KinhallScreen(9)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    m_webview = std::make_shared<UiWebView>(UiRect{l * 0.05f, sh * 0.12f, l * 0.9f, sh * 0.8f});
    addSubview(m_webview);
    const UiColor purple{0.45f, 0.2f, 0.55f, 1.0f};
    // The button has no action of its own; linkPlatform() hands it to qxLinkAccount() together
    // with the web view.
    m_cancelBtn = MakeButton(*this, {l - 140.0f, 20.0f, 120.0f, 40.0f}, purple, [] {});
    m_closeBtn = MakeButton(*this, {20.0f, 20.0f, 48.0f, 48.0f}, purple, [this] { closeHandler(m_closeBtn.get()); });
    m_closeBtn->setText("X");
}

// Records the platform before starting the link, because the status handler reads m_platform to
// decide what to save. A null callback leaves a stored one in place, and a null kinhall falls back
// to root().
void LinkAccountsScreen::linkPlatform(int32_t platform, std::unique_ptr<ZVCallBack> callback, Kinhall* kinhall)
{
    m_platform = platform;
    m_kinhall = kinhall ? kinhall : root();
    if (callback)
        m_callback = std::move(callback);
    m_kinhall->mServices()->qxLinkAccount(platform, m_webview.get(), m_cancelBtn.get(), this);
}

// False covers two cases: no callback was stored, or it ran and answered zero. The status is
// passed as the address of a local, so the receiver must read it during the call and not keep the
// pointer.
bool LinkAccountsScreen::invokeCallback(int32_t status)
{
    if (!m_callback)
        return false;
    std::unique_ptr<ZVCallBack> callback = std::move(m_callback);
    int32_t value = status;
    return callback->callback(&value) != 0;
}

void LinkAccountsScreen::linkAccountSucceededWithStatus(int32_t status)
{
    Kinhall* r = m_kinhall ? m_kinhall : root();
    // alertAccepted() reads this when a box is accepted, so it must be set before either box is
    // created.
    m_returnCode = status;
    const bool failed = status == -7 || status == -9;
    // Saving comes before the callback because enableButtons() signs in on status 0. Status 0 with
    // platform 2 sets the config to "xbl" and PlatformID to 2; once m_platform is -1, a further
    // status 0 saves nothing.
    if (status == 0 && m_platform != -1) {
        if (m_platform == 1)
            cfgSetPlatform("np");
        else if (m_platform == 2)
            cfgSetPlatform("xbl");
        SaveData::instance().setInt(m_platform, "PlatformID");
        if (!m_callback)
            AlertBox::createAcceptCancelAlertBox(this, nullptr, Text("AccoundLinkingSucceededTitleKey"),
                                                 Text("AccoundLinkingSucceededDescriptionKey"),
                                                 AlertBox::kSingleButton);
    }
    auto failureBox = [this] {
        AlertBox::createAcceptCancelAlertBox(this, nullptr, Text("AccoundLinkingFailedTitleKey"),
                                             Text("AccoundLinkingFailedDescriptionKey"), AlertBox::kSingleButton);
    };
    if (failed && !m_callback) {
        failureBox();
    } else if (m_callback) {
        // A true answer lets this screen collapse the views; a false one leaves navigation to the
        // caller. With enableButtons() as the callback, -7 returns false, the failure box opens
        // and alertAccepted() leads to view 10. On 0 it signs in and returns false, so neither
        // branch runs.
        if (invokeCallback(status))
            r->collapseToView(0, false);
        else if (failed)
            failureBox();
    }
    m_webview->loadHTMLString("<html></html>");
    m_platform = -1;
}

// Serves both the success and the failure box, told apart by m_returnCode: 0 signs in, anything
// else goes back to the platform choice in view 10.
void LinkAccountsScreen::alertAccepted(AlertBox*)
{
    Kinhall* r = m_kinhall ? m_kinhall : root();
    if (m_returnCode == 0)
        r->signIn();
    else
        r->setView(10, true);
}

void LinkAccountsScreen::closeHandler(UiView*)
{
    // The link page may still wait for the browser: give it up so that a later link can start.
    if (accountlinkIsWaiting())
        accountlinkRemoteCancel();
    // A waiting caller is told -7, one of the two codes the status handler treats as failure;
    // enableButtons() then frees the platform buttons without signing in.
    if (m_callback)
        invokeCallback(-7);
    else
        (m_kinhall ? m_kinhall : root())->setView(10, true);
    // With m_platform at -1, a success arriving after the close saves no platform.
    m_platform = -1;
}

// ---- Platform choice ----

SelectPlaformScreen::SelectPlaformScreen() : KinhallScreen(10)
{
    const UiRect b = UiMainScreenBounds();
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    UiView& v = *this;
    const UiColor purple{0.45f, 0.2f, 0.55f, 1.0f};
    m_qxTitle = MakeLabel(v, {l * 0.1f, sh * 0.04f, l * 0.8f, 36.0f}, 26.0f);
    m_qxSubTitle = MakeLabel(v, {l * 0.1f, sh * 0.11f, l * 0.8f, 28.0f}, 18.0f);
    m_textView = MakeLabel(v, {l * 0.1f, sh * 0.18f, l * 0.8f, 80.0f}, 16.0f);
    m_textView->setNumberOfLines(0);
    auto picture = [this](const char* name, float x) {
        auto view = std::make_shared<UiImageView>(UiImage::Named(name));
        view->setFrame(UiRect{x, 0.0f, 64.0f, 64.0f});
        addSubview(view);
        return view;
    };
    m_pcImage = picture("PC_Icon", cx - 300.0f);
    m_pcButton = MakeButton(v, {cx - 300.0f, sh * 0.7f, 180.0f, 48.0f}, purple, [] {});
    // The y of 0 is overwritten: applyViewSettings() derives the vertical position of icon and
    // button from the height of the description text.
    m_ps3Icon = picture("PSN_Icon", cx - 260.0f);
    m_ps3Button = MakeButton(v, {cx - 260.0f, 0.0f, 240.0f, 64.0f}, purple, [this] { ps3Handler(m_ps3Button.get()); });
    m_xboxIcon = picture("XBL_Icon", cx + 20.0f);
    m_xboxButton = MakeButton(v, {cx + 20.0f, 0.0f, 240.0f, 64.0f}, purple, [this] { xboxHandler(m_xboxButton.get()); });
    // The pictures sit on their buttons.
    bringSubviewToFront(m_ps3Icon.get());
    bringSubviewToFront(m_xboxIcon.get());
    m_closeBtn = MakeButton(v, {20.0f, 20.0f, 48.0f, 48.0f}, purple, [this] { closeHandler(m_closeBtn.get()); });
    m_closeBtn->setText("X");

    // Wake.
    m_pcButton->setHidden(true);
    m_pcImage->setHidden(true);
    applyViewSettings();
}

void SelectPlaformScreen::applyViewSettings()
{
    const bool tablet = UiUserInterfaceIdiom() != 0;
    const float m = tablet ? 10.0f : 5.0f;
    m_textView->setText(Text("PlatformSelectDescriptionKey"));
    UseMedFont(*m_textView);
    m_textView->setTextInsets(UiEdgeInsets{0.0f, m, 0.0f, m});
    // Text, font and insets must be set before this measurement, since they decide the height, and
    // the buttons are placed from the resulting bottom edge.
    const UiRect text = m_textView->frame();
    m_textView->setFrame(UiRect{text.x, text.y, text.width, m_textView->sizeThatFits().height});
    m_textView->setUserInteractionEnabled(false);
    const float bottom = m_textView->frame().y + m_textView->frame().height;
    m_pcButton->setText(Text("PCSettingsKey"));
    UseMedFont(*m_pcButton);
    m_pcButton->setAdjustsFontSizeToFitWidth(true);
    m_pcButton->setTextInsets(UiEdgeInsets{0.0f, 0.0f, 0.0f, m});
    // Puts a button half its height below the text and centres the icon on it. With bottom = 200
    // and both 64 high, the button goes to 200 + 32 = 232 and the icon to 232 + 32 - 32 = 232. The
    // old y is ignored, so repeated calls with the same text don't push them further down.
    const auto place = [bottom](UiButton& button, UiImageView& icon) {
        const UiRect f = button.frame();
        button.setFrame(UiRect{f.x, bottom + f.height * 0.5f, f.width, f.height});
        const UiRect i = icon.frame();
        icon.setFrame(UiRect{i.x, button.frame().y + f.height * 0.5f - i.height * 0.5f, i.width, i.height});
    };
    m_xboxButton->setText(Text("XBOXSettingsKey"));
    UseMedFont(*m_xboxButton);
    m_xboxButton->setAdjustsFontSizeToFitWidth(true);
    m_xboxButton->setTextInsets(UiEdgeInsets{0.0f, 0.0f, 0.0f, m});
    place(*m_xboxButton, *m_xboxIcon);
    m_ps3Button->setText(Text("PSNSettingsKey"));
    UseMedFont(*m_ps3Button);
    m_ps3Button->setAdjustsFontSizeToFitWidth(true);
    m_ps3Button->setTextInsets(UiEdgeInsets{0.0f, tablet ? 60.0f : 30.0f, 0.0f, m});
    place(*m_ps3Button, *m_ps3Icon);
    m_qxTitle->setText(Text("SignInSettingsKey"));
    UseMedFont(*m_qxTitle);
    m_qxTitle->setAdjustsFontSizeToFitWidth(true);
    m_qxSubTitle->setText(Text("PlatformSelectionKey"));
    UseMedFont(*m_qxSubTitle);
    m_qxSubTitle->setAdjustsFontSizeToFitWidth(true);
    setButtonsEnabled(true);
}

void SelectPlaformScreen::setButtonsEnabled(bool enabled)
{
    m_xboxButton->setEnabled(enabled);
    m_pcButton->setEnabled(enabled);
    m_ps3Button->setEnabled(enabled);
}

// Lays a grey veil over the picture, masked by the picture's own image so that transparent parts
// stay uncovered. It is sized from bounds() because a subview lives in its parent's coordinates,
// and as a child of the icon it can be found again by closeHandler().
void SelectPlaformScreen::greyOutImage(UiImageView* view)
{
    if (!view)
        return;
    auto veil = std::make_shared<UiMaskedView>(view->bounds());
    veil->setBackgroundColor(UiColor{0.5f, 0.5f, 0.5f, 1.0f});
    veil->setAlpha(0.7f);
    veil->setMaskImage(view->image());
    veil->setUserInteractionEnabled(false);
    view->addSubview(veil);
}

// A greyed platform can still be chosen: choose() starts a link for it.
void SelectPlaformScreen::updateIcons()
{
    if (!accountlinkIsLinked(1))
        greyOutImage(m_ps3Icon.get());
    if (!accountlinkIsLinked(2))
        greyOutImage(m_xboxIcon.get());
    setButtonsEnabled(true);
}

void SelectPlaformScreen::choose(int32_t platform)
{
    Kinhall* r = root();
    if (accountlinkIsLinked(platform)) {
        // Stored here because no link status will arrive to save it, and before signIn() as on the
        // link path.
        SaveData::instance().setInt(platform, "PlatformID");
        r->signIn();
    } else if (auto* link = dynamic_cast<LinkAccountsScreen*>(r->getView(9))) {
        link->linkPlatform(platform, KinhallCallBack(this, ZVCallBack::action(&SelectPlaformScreen::enableButtons)),
                           r);
    }
    // Blocks a second choice while this one is under way; enableButtons(), updateIcons(),
    // closeHandler() and applyViewSettings() each lift the block.
    setButtonsEnabled(false);
}

void SelectPlaformScreen::ps3Handler(UiView*) { choose(1); }

void SelectPlaformScreen::xboxHandler(UiView*) { choose(2); }

// Receives the status from invokeCallback(). The buttons come back whatever the outcome, so a
// failed link can be tried again. Returning false keeps LinkAccountsScreen from collapsing the
// views and lets it show its failure box when -7 or -9 is reported.
bool SelectPlaformScreen::enableButtons(int32_t* status)
{
    setButtonsEnabled(true);
    if (status && *status == 0)
        root()->signIn();
    return false;
}

void SelectPlaformScreen::closeHandler(UiView*)
{
    // Takes the veils off from the end until none is left; iterating over the list while removing
    // would break, as each removal shortens it. The next updateIcons() then starts from bare
    // pictures.
    for (UiImageView* icon : {m_ps3Icon.get(), m_xboxIcon.get()})
        while (!icon->subviews().empty())
            icon->subviews().back()->removeFromSuperview();
    root()->lightSignOut();
    setButtonsEnabled(true);
}
