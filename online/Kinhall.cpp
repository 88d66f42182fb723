/*
 * Runs the account interface: a root view that owns eleven screens, slides between them, and
 * carries a sign-in from cloud data through legal documents and linked accounts to the signed-in
 * state. Screens are addressed by their index in m_screens, and m_viewStack records the path to
 * the one on show. A repeating timer drives the services and watches for lost connections, forced
 * sign-outs and changed files. Asynchronous answers come back as callbacks on Kinhall, each
 * starting the next step or signing out. The view controller starts the underlying library before
 * it creates the root view, and clears both on sign-out.
 */
#include "online/Kinhall.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <utility>

#include "OS/AppEngineHooks.h"
#include "OS/OsDevice.h"
#include "OS/OsBundleInfo.h"
#include "OS/OsLog.h"
#include "OS/OsShellBridges.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/Timer.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxConfig.h"
#include "online/QxUtil.h"
#include "online/SaveData.h"
#include "online/ScreenShape.h"
#include "online/QxAccountLink.h"
#include "online/QxCore.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"

namespace {

// Held as a plain pointer and not owned here: whoever sets a provider must keep it alive until it
// is replaced. Null until the first set.
QxTitleSecretProvider* g_secretProvider = nullptr;

} // namespace

void KinhallServices::SetTitleSecretProvider(QxTitleSecretProvider* provider) { g_secretProvider = provider; }

QxTitleSecretProvider* KinhallServices::GetTitleSecretProvider() { return g_secretProvider; }

namespace {

// The screens' long and short sides in points, in single precision.
void ScreenSides(float* longSide, float* shortSide)
{
    const UiRect b = UiMainScreenBounds();
    *longSide = b.width > b.height ? b.width : b.height;
    *shortSide = b.width > b.height ? b.height : b.width;
}

// Shared by the incoming and outgoing slides in setView, so that the two screens move together as
// one strip.
constexpr double kSlideSeconds = 0.2;

} // namespace

std::string Kinhall::getButtonPath() { return UiUserInterfaceIdiom() != 0 ? "QX_Purple_Button@2x" : "QX_Purple_Button"; }

std::string Kinhall::getExitPath() { return UiUserInterfaceIdiom() != 0 ? "Settings_Exit@2x" : "Settings_Exit"; }

// Builds everything in the order the later steps rely on: the header before any screen is shown,
// because screenFrame reads its y, and the services before the timer, because each foreground tick
// uses them.
Kinhall::Kinhall(std::optional<UiRect> headerFrame)
{
    float l = 0.0f, sh = 0.0f;
    ScreenSides(&l, &sh);
    setFrame(UiRect{0.0f, 0.0f, l, sh});
    setBackgroundColor({0.08f, 0.1f, 0.16f, 1.0f});
    m_header = std::make_shared<UiView>(headerFrame ? *headerFrame : UiRect{0.0f, 0.0f, l, 0.0f});
    addSubview(m_header);
    // The slot numbers are the view numbers used throughout, in setView calls and in the accessors
    // that cast a slot to its type. Moving a screen means changing all of those too.
    m_screens[0] = std::make_shared<SignInScreen>();
    m_screens[1] = std::make_shared<DOBScreen>();
    m_screens[2] = std::make_shared<Policies>();
    m_screens[3] = std::make_shared<TOSScreen>();
    m_screens[4] = std::make_shared<PrivacyScreen>();
    m_screens[5] = std::make_shared<EULAScreen>();
    m_screens[6] = std::make_shared<CreateAccount>();
    m_screens[7] = std::make_shared<ForgotPasswordScreen>();
    m_screens[8] = std::make_shared<SocialNetworkingDisclosureScreen>();
    m_screens[9] = std::make_shared<LinkAccountsScreen>();
    m_screens[10] = std::make_shared<SelectPlaformScreen>();
    for (const std::shared_ptr<KinhallScreen>& screen : m_screens)
        screen->setRoot(this);

    // Wake.
    m_services = std::make_unique<KinhallServices>();
    collapseToView(0, false);
    // The timer's action holds a bare pointer to this view, so the destructor has to stop it.
    m_timer = UiScheduleTimer(static_cast<double>(1.0f / 60.0f), true, [this] { updateForground(); });
}

// Undoes what would outlive the view: the timer, the splash state, and the references held by
// AlertBox and SaveData. The layout delegate is cleared only if it is still this view, so that
// another one's registration survives.
Kinhall::~Kinhall()
{
    if (m_timer)
        m_timer->invalidate();
    hideSplashScreen();
    if (AlertBox::layoutDelegate() == this)
        AlertBox::setLayoutDelegate(nullptr);
    SaveData::forgetKinhall(this);
}

// ---- Screen stack ----

KinhallScreen* Kinhall::getView(int32_t index) { return index < 0 || index > 10 ? nullptr : m_screens[index].get(); }

// The entry just below the top, or null with fewer than two. setView uses it to recognise a step
// back.
UiView* Kinhall::getPreviousView()
{
    return m_viewStack.size() < 2 ? nullptr : m_viewStack[m_viewStack.size() - 2];
}

UiRect Kinhall::screenFrame(float x) const
{
    float l = 0.0f, sh = 0.0f;
    ScreenSides(&l, &sh);
    return UiRect{x, m_header->frame().y, l, sh};
}

// Shows a screen and keeps the stack in step. An unknown index does nothing, and neither does an
// animated call for the screen already on top. Without animation the old top is taken off the
// display but stays in the stack, so it can still be stepped back to.
void Kinhall::setView(int32_t index, bool animated)
{
    KinhallScreen* v = getView(index);
    if (!v)
        return;
    const std::shared_ptr<UiView> shown = v->shared_from_this();
    if (animated && !m_viewStack.empty()) {
        UiView* top = m_viewStack.back();
        if (top == v)
            return;
        // Index 0 puts the screen behind its siblings, so the header and a splash overlay stay in
        // front.
        insertSubview(shown, 0);
        // Going to the entry below the top counts as a step back: the screen enters from the left
        // and the old top is popped. Anything else enters from the right and is pushed. With a
        // long side of 800, a forward slide brings the new screen from 800 to 0 and sends the old
        // one from 0 to -800.
        const bool backward = v == getPreviousView();
        float l = 0.0f, sh = 0.0f;
        ScreenSides(&l, &sh);
        const auto offset = static_cast<float>(static_cast<int32_t>(backward ? -l : l));
        v->setFrame(screenFrame(offset));
        const std::shared_ptr<UiView> leaving = top->shared_from_this();
        const UiRect from = leaving->frame(), to = screenFrame(-offset);
        // The closures hold shared pointers, so both screens stay alive until their slides are
        // done.
        UiAnimate(
            kSlideSeconds,
            [leaving, from, to](float t) {
                leaving->setFrame(UiRect{from.x + (to.x - from.x) * t, to.y, to.width, to.height});
            },
            [this] { animationDidStop("animateImageOff", true); });
        const UiRect onFrom = v->frame(), onTo = screenFrame(0.0f);
        UiAnimate(kSlideSeconds, [shown, onFrom, onTo](float t) {
            shown->setFrame(UiRect{onFrom.x + (onTo.x - onFrom.x) * t, onTo.y, onTo.width, onTo.height});
        });
        if (backward)
            m_viewStack.pop_back();
        else
            m_viewStack.push_back(v);
        return;
    }
    if (!m_viewStack.empty())
        m_viewStack.back()->removeFromSuperview();
    v->setFrame(screenFrame(0.0f));
    insertSubview(shown, 0);
    m_viewStack.push_back(v);
}

// Shows a screen and drops the history behind it. The plain form takes every stacked view off the
// display and leaves the target as the sole entry.
void Kinhall::collapseToView(int32_t index, bool animated)
{
    KinhallScreen* v = getView(index);
    if (!v)
        return;
    if (animated && !m_viewStack.empty()) {
        UiView* top = m_viewStack.back();
        bool wasInStack = false;
        for (UiView* e : m_viewStack)
            wasInStack = wasInStack || e == v;
        const bool isTop = top == v;
        // The stack is rebuilt so that setView sees a step back. From A, B, C with A as the target
        // it becomes A, C; setView finds A below the top, slides it in from the left and pops C,
        // which leaves just A.
        m_viewStack.clear();
        if (isTop) {
            setView(index, false);
            return;
        }
        m_viewStack.push_back(v);
        if (wasInStack)
            m_viewStack.push_back(top);
        setView(index, true);
        return;
    }
    for (UiView* e : m_viewStack)
        e->removeFromSuperview();
    m_viewStack.clear();
    setView(index, false);
}

void Kinhall::animationDidStop(const std::string&, bool finished)
{
    if (!finished)
        return;
    // After a forward slide the entry below the top is the screen that was just covered, so it can
    // leave the display while keeping its place in the stack.
    if (UiView* below = getPreviousView())
        below->removeFromSuperview();
}

// ---- Splash overlay ----

void Kinhall::showSplashScreen()
{
    appsengine::isSplashScreenHidden(false);
    float l = 0.0f, sh = 0.0f;
    ScreenSides(&l, &sh);
    std::shared_ptr<UiImage> icon = UiImage::Named("Icon_144");
    DebugHelper::displayCGSizeToLog(icon ? UiSize{float(icon->width), float(icon->height)} : UiSize{});
    DebugHelper::displayCGRectToLog(frame());
    DebugHelper::displayCGSizeToLog(UiSize{l, sh});
    // A second call while the splash is up keeps the overlay that is already there.
    if (m_splashScreen)
        return;
    // The negative y cancels this view's own offset: with the frame at y 20 the overlay starts at
    // -20, the top of the display. Clipping is turned off below so that this strip is drawn.
    auto overlay = std::make_shared<UiView>(UiRect{0.0f, -frame().y, l, sh});
    overlay->setBackgroundColor(UiColor::Black());
    m_splashScreen = std::make_shared<UiImageView>(icon);
    m_splashScreen->setBackgroundColor(UiColor::Black());
    m_splashScreen->setClipsToBounds(true);
    m_splashScreen->setUserInteractionEnabled(true);
    m_splashScreen->setCenter(UiPoint{l * 0.5f, sh * 0.5f});
    overlay->addSubview(m_splashScreen);
    // The overlay swallows touches while it is up.
    overlay->setTapAction([] {});
    addSubview(overlay);
    setBackgroundColor(UiColor::Black());
    setClipsToBounds(false);
    auto spinner = std::make_shared<UiActivityIndicator>(true);
    spinner->setCenter(UiPoint{l * 0.5f, sh * 0.75f});
    spinner->startAnimating();
    overlay->addSubview(spinner);
}

void Kinhall::hideSplashScreen()
{
    if (m_splashScreen) {
        // The overlay is not stored but found through the image's superview, so it must be looked
        // up before the image is detached.
        if (UiView* overlay = m_splashScreen->superview())
            overlay->removeFromSuperview();
        m_splashScreen->removeFromSuperview();
        m_splashScreen.reset();
    }
    // Runs even when no splash was up, so the engine's flag is set on every path, the destructor's
    // included.
    appsengine::isSplashScreenHidden(true);
}

// ---- Tick and lifecycle ----

void Kinhall::clearBoxes()
{
    AlertBox::setLayoutDelegate(this);
    AlertBox::cleanUp();
}

// The title is a localization key but the message is finished text, so callers look the message up
// themselves. Without a delegate the title is black and the body white.
void Kinhall::showBox(const std::string& titleKey, const std::string& message)
{
    const UiColor title = m_delegate ? m_delegate->getKinhallAlertTitleColour() : UiColor::Black();
    const UiColor body = m_delegate ? m_delegate->getKinhallAlertBodyColour() : UiColor::White();
    AlertBox::createAcceptCancelAlertBox(this, this, Localization::getStringWithKey(titleKey), message,
                                         AlertBox::kSingleButton, title, body);
}

// One foreground tick. The services go first so that the checks below see their latest state. A
// lost connection or a sign-out reason of 1 ends the tick early, while reason 2 signs out lightly
// and goes on to the file check.
void Kinhall::updateForground()
{
    if (m_runningInBackground)
        return;
    m_services->MainUpdate();
    // The flag is cleared after the refresh, so one finished animation brings one refresh.
    if (m_hasStoppedAnimating) {
        if (m_delegate)
            m_delegate->refreshData(this);
        if (cfgIsPlatformChanged())
            cfgClearPlatformChanged();
        m_hasStoppedAnimating = false;
    }
    if (m_isSignedIn) {
        if (!utilIsNetworkReachable()) {
            clearBoxes();
            showBox("ConnectionFailure", Localization::getStringWithKey("WIFIDown"));
            if (m_delegate)
                m_delegate->signOut();
            return;
        }
        const int32_t reason = authTakeSignOutReason();
        if (reason == 1) {
            clearBoxes();
            showBox("DCFromKinhallKey", Localization::getStringWithKey("AccountInUseDescriptionKey"));
            if (m_delegate)
                m_delegate->signOut();
            return;
        }
        if (reason == 2) {
            clearBoxes();
            showBox("ConnectionFailure", Localization::getStringWithKey("PresenceFailure"));
            if (m_delegate)
                m_delegate->lightSignOut();
        }
    }
    if (cfgHasPlatform()) {
        char path[256];
        // The file check is skipped when the path cannot be built in the buffer. The change mark
        // is cleared after the delegate is told, so that the next tick does not report the same
        // change again.
        if (utilBuildAppPath(path, int32_t(sizeof path), "VRXQZ/", "game", ".json")) {
            cloudTrackGameFile(path);
            if (cloudIsTrackedFileChanged(path)) {
                if (m_delegate)
                    m_delegate->refreshData(this);
                cloudClearTrackedFileChanged(path);
            }
        }
    }
}

void Kinhall::updateBackground()
{
    // The counterpart of updateForground: the same flag that stops the foreground tick allows this
    // one, so only one of them does work at a time.
    if (m_runningInBackground)
        m_services->BackgroundUpdate();
}

// Seconds since 1970 by the device clock, corrected by the offset the services hold: a device at
// 1000 with the server 5 ahead gives 1005.
int64_t Kinhall::getServerTime()
{
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since1970).count() +
           m_services->getServerTimeSecondsAhead();
}

void Kinhall::updateBounds()
{
    const UiRect b = UiMainScreenBounds();
    UiWindow* w = UiWindow::KeyWindow();
    // Leaves 20 points at the top for a visible status bar, and none when it is hidden or there is
    // no key window.
    setFrame(UiRect{0.0f, w && !w->statusBarHidden ? 20.0f : 0.0f, b.width, b.height});
}

// ---- Sign-in state ----

void Kinhall::attemptAutoSignIn() { signInScreen()->attemptAutoSignIn(); }

// The unchecked cast here and in the accessors below is valid because the constructor fills these
// slots with exactly these types.
SignInScreen* Kinhall::signInScreen() const { return static_cast<SignInScreen*>(m_screens[0].get()); }

DOBScreen* Kinhall::dobScreen() const { return static_cast<DOBScreen*>(m_screens[1].get()); }

LinkAccountsScreen* Kinhall::linkAccountsScreen() const
{
    return static_cast<LinkAccountsScreen*>(m_screens[9].get());
}

ForgotPasswordScreen* Kinhall::forgotPasswordScreen() const
{
    return static_cast<ForgotPasswordScreen*>(m_screens[7].get());
}

void Kinhall::gotToPlatformScreen()
{
    if (checkForLinkedPlatform())
        signIn();
}

bool Kinhall::policesCallback(void*)
{
    setView(8, true);
    return true;
}

// Marks the session as signed in before the delegate hears of it. The splash goes up first and
// stays in front while the stack collapses to the sign-in screen beneath it.
void Kinhall::signIn()
{
    m_isSignedIn = true;
    showSplashScreen();
    collapseToView(0, false);
    if (m_delegate)
        m_delegate->signedIn(this);
}

// Drops only the account id and the signed-in flag; the ticket, the nickname, the save data and
// the current screen stay as they are.
void Kinhall::partialSignOut()
{
    qxAccountId[0] = '\0';
    m_isSignedIn = false;
}

// Ends the session and clears the credentials, but leaves the remembered-password settings alone,
// unlike signOut. The failure paths of sign-in use this form.
void Kinhall::lightSignOut()
{
    hideSplashScreen();
    m_ticket.clear();
    m_nickname.clear();
    qxAccountId[0] = '\0';
    m_isSignedIn = false;
    SaveData::cleanUp();
    authClearCredentials();
    collapseToView(0, true);
}

// Also gives up the remembered password, in the stored settings and in the sign-in screen. It does
// not clear the auth credentials itself; KinhallViewController::signOut does that after calling
// it.
void Kinhall::signOut()
{
    hideSplashScreen();
    m_ticket.clear();
    m_nickname.clear();
    qxAccountId[0] = '\0';
    m_isSignedIn = false;
    OsUserDefaultsSetJson("KinhallRemPass", "false");
    OsUserPrivateSet("Password", "");
    signInScreen()->forgetRemembered();
    SaveData::cleanUp();
    collapseToView(0, true);
}

// ---- Error texts and fonts ----

std::string Kinhall::getErrorMessage(int32_t code)
{
    if (code == 0)
        return std::string();
    static const std::pair<int32_t, const char*> kKeys[] = {
        {-2, "ConnectionFailure"},     {-5, "InvalidLoginDetails"},     {-6, "FailedLegalDocs"},
        {-11, "AccountNicknameExists"}, {-12, "AccountEmailExists"},    {-14, "NoAccount"},
        {-15, "IncorrectEmail"},        {-16, "DateUnacceptable"},      {-17, "TooYoungForCountry"},
        {-18, "NickNameTooShort"},      {-19, "PasswordIncorrectLength"}, {-20, "NicknameProfanity"},
        {-22, "IncorrectPassword"},     {-25, "TooManyEmailsInPeriod"}, {-27, "InvalidArgEmail"},
        {-28, "PlatInUse"},             {-29, "FailedProfaneWord"},     {-31, "InvalidArgumentDOB"},
        {-32, "InvalidArgNickname"},    {-33, "FailedLinkAccountInfo"}, {-34, "TooManyRequests"},
        {-35, "InvalidArgPassword"},
    };
    const char* key = "UnknownError";
    for (const auto& [c, k] : kKeys)
        if (c == code)
            key = k;
    return Localization::getStringWithKey(key);
}

UiFontSpec Kinhall::getMedFont(int32_t size) { return {kAppBundleFontFace, float(size)}; }

UiFontSpec Kinhall::getLightFont(int32_t size) { return {kAppBundleFontFace, float(size)}; }

void Kinhall::alertAccepted(AlertBox* box)
{
    // The out-of-date box sends the player to the store page.
    if (box && box->mAlertId() == 10)
        OsOpenStoreRatingPage(nullptr);
}

// ---- Sign-in completion ----

void Kinhall::saveDataCloudFileDoesntExist(int32_t code)
{
    // Code 0 means that there is simply no saved file, so sign-in goes on to the legal documents.
    // Any other code ends the attempt. The delegate is told in both cases.
    if (code != 0) {
        showBox("SignInFailed", getErrorMessage(-1));
        lightSignOut();
    } else {
        getPrivacyPolicy();
    }
    if (m_delegate)
        m_delegate->kinhallCloudDataDoesntExist();
}

void Kinhall::saveDataCloudSyncFinished()
{
    // Only a sync that is part of signing in goes on to the legal documents; a later one must not
    // send a signed-in player through them again.
    if (!m_isSignedIn)
        getPrivacyPolicy();
    if (m_delegate)
        m_delegate->kinhallCloudDataSyncSucceeded();
}

void Kinhall::saveDataCloudSyncFailed(int32_t code)
{
    // The splash comes down before the box is shown. The delegate is told last, when the session
    // has already been cleared.
    hideSplashScreen();
    AlertBox::setLayoutDelegate(this);
    showBox("SignInFailed", getErrorMessage(code));
    lightSignOut();
    if (m_delegate)
        m_delegate->kinhallCloudDataSyncFailed(code);
}

void Kinhall::saveDataCloudSyncStarted()
{
    if (m_delegate)
        m_delegate->kinhallCloudDataSyncStarted();
}

void Kinhall::saveDataCloudUploadStarted()
{
    if (m_delegate)
        m_delegate->kinhallCloudDataUploadStarted();
}

void Kinhall::saveDataCloudUploadFinished()
{
    if (m_delegate)
        m_delegate->kinhallCloudDataUploadSucceeded();
}

void Kinhall::saveDataCloudUploadFailed(int32_t code)
{
    if (m_delegate)
        m_delegate->kinhallCloudDataUploadFailed(code);
}

// First link of the legal chain: the pp document, then tos, then the linked status, then signIn.
// The answer arrives in succeededWithDocType or failedWithMessageLegalDoc.
void Kinhall::getPrivacyPolicy()
{
    m_services->getLegalDocType("pp", Localization::getCurrentLanguage().c_str(), this);
}

void Kinhall::succeededWithDocType(const char* type, const char*, int32_t version)
{
    // A null type becomes an empty text and matches neither branch, so nothing follows. When
    // checkVersion returns true the chain pauses here, and the policy screen's callback takes it
    // up again.
    const std::string t = type ? type : "";
    if (t == "pp") {
        if (!checkVersion(version, t))
            m_services->getLegalDocType("tos", Localization::getCurrentLanguage().c_str(), this);
    } else if (t == "tos") {
        if (!checkVersion(version, t))
            checkSocialNetworkingOrSignIn();
    }
}

void Kinhall::failedWithMessageLegalDoc(int32_t code)
{
    lightSignOut();
    showBox("FailedToRetrieveLegalDocKey", getErrorMessage(code));
}

// Returns true when the player has to see the policies. Any difference counts, not just a higher
// number: with pp_version saved as 3, a 3 returns false, while a 4 or a 2 opens the policy screen.
// The new number is not stored here.
bool Kinhall::checkVersion(int32_t version, const std::string& type)
{
    if (SaveData::instance().getInt(type + "_version") == version)
        return false;
    setView(2, true);
    // The callback does not own the root view, which outlives its screens.
    static_cast<Policies*>(m_screens[2].get())
        ->setCallback(KinhallCallBack(this, ZVCallBack::action<Kinhall, bool, void>(
                                                &Kinhall::policesCallbackCheckSocialNetworking)));
    hideSplashScreen();
    return true;
}

// Resumes sign-in after the policy screen, straight at the linked-status step, and sends the save
// data to the cloud.
bool Kinhall::policesCallbackCheckSocialNetworking(void*)
{
    checkSocialNetworkingOrSignIn();
    SaveData::instance().uploadDataToCloud();
    return true;
}

// The answer comes back as succeededWithNothing, which moves on to the platform check, or as
// failedWithErrorMessage, which signs out.
void Kinhall::checkSocialNetworkingOrSignIn() { m_services->qxReloadLinkedStatus(this); }

void Kinhall::failedWithErrorMessage(int32_t code)
{
    showBox("SignInFailed", getErrorMessage(code));
    lightSignOut();
}

void Kinhall::succeededWithNothing() { gotToPlatformScreen(); }

// ---- View controller ----

void KinhallViewController::loadView() { initialize(); }

// qxInit has to come before the Kinhall is made, since its constructor creates the services and
// starts the tick. A bundle without a name counts as vrxqz; any other name gives the title
// unknown, while the full name still goes in as the second argument.
void KinhallViewController::initialize()
{
    const std::optional<std::string> info = OsBundleInfoString("appName");
    OsLogFormat("name %s", info ? info->c_str() : "(null)");
    const std::string appName = info ? *info : "vrxqz";
    char title[16];
    std::snprintf(title, sizeof title, "%s", appName == "vrxqz" ? "vrxqz" : "unknown");
    qxInit(title, appName.c_str(), "ios", "prod");
    setView(std::make_shared<Kinhall>(OsLayoutFrame(chooseLayout(), "header")));
}

std::string KinhallViewController::chooseLayout()
{
    std::string layout;
    if (UiUserInterfaceIdiom() != 0)
        layout = "Kinhall_iPad";
    else if (IsTallLargeScreen())
        layout = "Kinhall6";
    else
        layout = "Kinhall";
    // Tested last and on its own, so an extra tall screen overrides whichever layout was picked
    // above.
    if (IsExtraTallScreen())
        layout = "KinhallX";
    return layout;
}

void KinhallViewController::didRotateFromInterfaceOrientation(int32_t)
{
    AlertBox::recentreCurrentAlertBox();
}

// The cast relies on initialize having set a Kinhall as this controller's view.
Kinhall* KinhallViewController::getView() { return static_cast<Kinhall*>(view().get()); }

void KinhallViewController::autoSignIn()
{
    ++autoSignIns;
    getView()->attemptAutoSignIn();
}

void KinhallViewController::updateViewController()
{
    if (UiWindow* w = UiWindow::KeyWindow()) {
        if (w->statusBarOrientation == kUiOrientationLandscapeLeft ||
            w->statusBarOrientation == kUiOrientationLandscapeRight)
            w->statusBarOrientation = kUiOrientationPortrait;
        w->statusBarHidden = true;
    }
    // The header sits under the status bar's thickness.
    const UiWindow* w = UiWindow::KeyWindow();
    // The bar's frame may be given with its sides swapped in landscape, so the smaller side is the
    // thickness: 480 by 20 and 20 by 480 both give 20. Without a window it is 0.
    const UiRect bar = w ? w->statusBarFrame() : UiRect{};
    UiView* header = getView()->header();
    const UiRect f = header->frame();
    // screenFrame takes its y from the header, so screens shown after this start at the new
    // height.
    header->setFrame(UiRect{0.0f, std::trunc(std::min(bar.width, bar.height)), f.width, f.height});
}

// Clears the view's session first, then the library's, the credentials and the platform. The
// credentials are cleared here because the full sign-out of the root view leaves them in place.
void KinhallViewController::signOut(bool light)
{
    updateViewController();
    Kinhall* root = getView();
    AlertBox::setLayoutDelegate(root);
    if (light)
        root->lightSignOut();
    else
        root->signOut();
    qxSignOut();
    authClearCredentials();
    cfgSetPlatform("");
}

void KinhallViewController::partialSignOut() { getView()->partialSignOut(); }

void KinhallViewController::viewDidUnload() { qxShutdown(); }

// Opens view 9 without a slide and starts linking there. The callback is optional; without one a
// null is passed on.
void KinhallViewController::openLinkAccountsScreenWithPlaform(int32_t platform, std::function<void(int32_t)> callback)
{
    Kinhall* root = getView();
    root->setView(9, false);
    updateViewController();
    std::unique_ptr<ZVCallBack> heard;
    if (callback)
        heard = ZVCallBack::callBackWithNotifier(
            std::make_shared<std::function<void(int32_t)>>(std::move(callback)), [](void* target, void* status) {
                (*static_cast<std::function<void(int32_t)>*>(target))(*static_cast<int32_t*>(status));
                return intptr_t(0);
            });
    root->linkAccountsScreen()->linkPlatform(platform, std::move(heard), root);
}
