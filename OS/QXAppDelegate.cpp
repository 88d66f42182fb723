/*
 * Builds the shell around the game view and carries the application from launch to shutdown.
 * Launch stacks the legal splash over the service's controller on one navigation stack. Each
 * splash reports back through a delegate call that pops it, and the last one starts sign-in and
 * ends the intro. Later calls from the host are lifecycle changes, run-loop passes and input
 * events, which are passed on to the controllers that launch created. Several objects hold plain
 * pointers into this one, so releaseViews clears those links before it drops the controllers.
 */
#include "OS/QXAppDelegate.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <sys/stat.h>

#include "OS/EAGLView.h"
#include "OS/MainViewController.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/ServiceAddress.h"
#include "OS/ui/UiOverlay.h"
#include "appsengine/AppsEngine.h"

namespace {

QXAppDelegate* g_shared = nullptr;

// Tests length and alphabet. 88 characters are 22 groups of four, which is 64 bytes when two '='
// pad the end.
bool IsBase64Text(const std::string& s)
{
    if (s.size() != 88)
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return false;
    return true;
}

// The title key salt from the settings; empty when none is set or it is not an 88-character base64 text.
std::string ReadKeySalt()
{
    // The environment wins over shell.cfg. A malformed environment value is passed over without a
    // message and the file is asked next.
    if (const char* env = std::getenv("VRX_TITLE_KEY_SALT"); env && IsBase64Text(env))
        return env;
    const std::string value = ShellSetting("TitleKeySalt");
    if (IsBase64Text(value))
        return value;
    // An absent setting is normal and stays silent; a text that is present but malformed is
    // logged.
    if (!value.empty())
        SDL_Log("shell.cfg: TitleKeySalt is not an 88-character base64 text");
    return "";
}

} // namespace

// ---- Navigation controller ----

MainNavigationViewController::MainNavigationViewController(std::shared_ptr<UiViewController> root)
    : UiNavigationController(std::move(root))
{
    // Subviews may paint outside the navigation view's own bounds.
    view()->setClipsToBounds(false);
}

int32_t MainNavigationViewController::supportedInterfaceOrientations() const
{
    // An empty stack has no controller to ask, so a fixed landscape answer stands in.
    UiViewController* top = topViewController();
    return top ? top->supportedInterfaceOrientations() : kUiOrientationMaskLandscape;
}

int32_t MainNavigationViewController::preferredInterfaceOrientationForPresentation() const
{
    UiViewController* top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : kUiOrientationLandscapeRight;
}

bool MainNavigationViewController::shouldAutorotateToInterfaceOrientation(int32_t o) const
{
    UiViewController* top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(o) : true;
}

// ---- Icon splash ----

SplashViewController::~SplashViewController()
{
    // The timer's callback holds a plain `this`, so the timer must be stopped before the
    // controller goes.
    if (m_timer)
        m_timer->invalidate();
}

void SplashViewController::viewDidLoad()
{
    m_icon = std::make_shared<UiImageView>(UiImage::Named("Icon_144"));
    // The longer side is taken as the width: a 720 by 1280 frame and a 1280 by 720 frame both put
    // the icon's centre at (640, 360).
    const UiRect f = view()->frame();
    // Centred on the landscape screen even before the view has turned.
    if (f.width < f.height)
        m_icon->setCenter({f.height / 2.0f, f.width / 2.0f});
    else
        m_icon->setCenter({f.width / 2.0f, f.height / 2.0f});
    m_icon->setAlpha(0.0f);
    view()->addSubview(m_icon);
    // The animation holds the icon weakly: if the splash is gone before the fade ends, the
    // remaining steps do nothing.
    std::weak_ptr<UiImageView> icon = m_icon;
    UiAnimate(kFadeSeconds, [icon](float t) {
        if (auto i = icon.lock())
            i->setAlpha(t);
    });
    // A one-shot timer, one second longer than the fade, so the icon stands at full strength for
    // that second.
    m_timer = UiScheduleTimer(kShowSeconds, false, [this] { finishSplashScreen(); });
}

void SplashViewController::finishSplashScreen()
{
    if (delegate)
        delegate->splashViewControllerDidFinish();
}

// ---- Application delegate ----

QXAppDelegate* QXAppDelegate::Shared() { return g_shared; }

QXAppDelegate::QXAppDelegate() = default;

// The host may have called releaseViews already; the controllers are null-tested there, so running
// it again is allowed.
QXAppDelegate::~QXAppDelegate() { releaseViews(); }

// Undoes launch, also one that stopped halfway. The order matters: plain pointers held by others
// are cleared first, then the window and navigation stack go, then the overlay while the GL view
// still exists, and the main view controller after it.
void QXAppDelegate::releaseViews()
{
    // The slot is cleared only when it holds this object, so another instance's registration
    // survives.
    if (g_shared == this)
        g_shared = nullptr;
    // The service view points at the main view controller without owning it. The loaded test comes
    // first so that teardown asks for the view only when there is one.
    if (kinhallViewController && kinhallViewController->isViewLoaded())
        kinhallViewController->getView()->setMDelegate(nullptr);
    // The alert boxes' layout reference is dropped only if it is this controller's view; one set
    // by someone else stays.
    if (AlertBox::layoutDelegate() && kinhallViewController && kinhallViewController->isViewLoaded() &&
        AlertBox::layoutDelegate() == kinhallViewController->getView())
        AlertBox::setLayoutDelegate(nullptr);
    if (KinhallServices::GetTitleSecretProvider() == this)
        KinhallServices::SetTitleSecretProvider(nullptr);
    OsSetOverlayHook(nullptr);
    // The window and the controllers go before the GL view of the main view controller.
    window.reset();
    navigationController.reset();
    UiRunLoopReset();
    if (iosAppDelegate)
        iosAppDelegate->setViewController(nullptr);
    // Needs the GL view, so it has to run before the main view controller is reset below.
    if (mainViewController && mainViewController->glView())
        UiOverlayReset(OsGLContextOwnedByCaller());
    mainViewController.reset();
    kinhallViewController.reset();
}

// Returns false only when the game view cannot be woken. Shared() then stays null, and the parts
// built so far are left for releaseViews. Without `wakeGameView` the shell is complete except for
// the GL view, its animation and the overlay.
bool QXAppDelegate::launch(bool wakeGameView)
{
    UiSetMainThread();
    // 1-2: status bar hidden; the platform delegate launches (stat-event and custom-command hooks hear it).
    iosAppDelegate = std::make_unique<IOSAppDelegate>(nullptr);
    iosAppDelegate->didFinishLaunching();
    // 3-4
    appsengine::isIntroHidden(true);
    // Registered as a plain pointer; releaseViews takes it back before this object ends.
    KinhallServices::SetTitleSecretProvider(this);
    ApplyServiceAddressSettings();
    // 5: the window.
    window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, kScreenWidth, kScreenHeight});
    window->statusBarHidden = true;
    window->setBackgroundColor(UiColor::White());
    window->makeKeyAndVisible();
    // 6: the online service's controller, its root view the alert boxes' layout reference.
    kinhallViewController = std::make_shared<KinhallViewController>();
    AlertBox::setLayoutDelegate(kinhallViewController->getView());
    // 7: the navigation controller as the window's root.
    navigationController = std::make_shared<MainNavigationViewController>(kinhallViewController);
    navigationController->setNavigationBarHidden(true);
    navigationController->view()->setBackgroundColor(UiColor::Black());
    navigationController->view()->setClipsToBounds(false);
    // The service's controller is the bottom of this stack. The splashes are pushed over it, so
    // popping the last one uncovers it.
    window->setRootViewController(navigationController);
    window->makeKeyAndVisible();
    // 8: the main view controller, the service's delegate.
    mainViewController = std::make_shared<MainViewController>();
    mainViewController->set_kinhallViewController(kinhallViewController);
    // The service view and the platform delegate both get a non-owning pointer to the main view
    // controller; releaseViews nulls both before that controller is destroyed.
    kinhallViewController->getView()->setMDelegate(mainViewController.get());
    iosAppDelegate->setViewController(mainViewController.get());
    // 9-10
    startLegalSplash();
    bgTask = 0;
    // 11: waking the game view brings up the platform layer and the GL view; the display link runs from now on,
    // so the engine starts behind the splash screens.
    if (wakeGameView) {
        if (!mainViewController->awakeFromNib(int32_t(kScreenWidth), int32_t(kScreenHeight)))
            return false;
        mainViewController->startAnimation();
        UiOverlayInstall();
    }
    // 12: the language choice is the engine's, made again each run. 13: the screen stays awake.
    Localization::removeStoredLanguages();
    SDL_DisableScreenSaver();
    // 14
    g_shared = this;
    return true;
}

IOSViewController* QXAppDelegate::gameViewController() { return mainViewController.get(); }

// The splash reports back through the plain `this` given here, which leads to
// legalSplashDidFinish.
void QXAppDelegate::startLegalSplash()
{
    std::vector<std::string> texts{Localization::getStringWithKey("LegalText1"),
                                   Localization::getStringWithKey("LegalText2"),
                                   Localization::getStringWithKey("LegalText3")};
    navigationController->pushViewController(std::make_shared<LegalSplash>(std::move(texts), this));
}

void QXAppDelegate::legalSplashDidFinish()
{
    // The splash is popped after its own call has returned: it may not go while it runs.
    std::shared_ptr<UiViewController> legal = navigationController->popViewController();
    auto splash = std::make_shared<SplashViewController>();
    splash->delegate = this;
    navigationController->pushViewController(splash);
    // The empty block exists for its capture: it holds what may be the last reference to the
    // popped controller until the run loop lets the block go.
    UiDispatchAsync([legal] {});
}

// Reached from the icon splash's own timer callback, so the popped splash is kept alive by a
// queued block here too. With both splashes gone, sign-in starts first and the game is then told
// that the intro is over.
void QXAppDelegate::splashViewControllerDidFinish()
{
    std::shared_ptr<UiViewController> splash = navigationController->popViewController();
    kinhallViewController->autoSignIn();
    mainViewController->finishedIntro();
    UiDispatchAsync([splash] {});
}

// This and the other lifecycle methods use the controllers without null tests: they may be called
// only between a launch and releaseViews.
void QXAppDelegate::willResignActive()
{
    iosAppDelegate->willResignActive();
    presencePause();
}

// On the way out the platform delegate hears of the change before the main view controller; on the
// way back the order is reversed.
void QXAppDelegate::didEnterBackground()
{
    ZVAudio::stopAllAudio();
    iosAppDelegate->didEnterBackground();
    mainViewController->applicationDidEnterBackground();
    SaveData::instance().uploadtoCloud();
    kinhallViewController->getView()->startRunningInBackground();
}

void QXAppDelegate::willEnterForeground()
{
    mainViewController->applicationWillEnterForeground();
    iosAppDelegate->willEnterForeground();
    kinhallViewController->getView()->startRunningInForeground();
}

void QXAppDelegate::didBecomeActive()
{
    mainViewController->applicationDidBecomeActive();
    iosAppDelegate->didBecomeActive();
    // Counterpart of the presencePause in willResignActive.
    presenceResumeAfter(1, 1);
    if (backgroundTimer) {
        // Invalidated before the reference is dropped, because a timer that is also held elsewhere
        // would otherwise still fire.
        backgroundTimer->invalidate();
        backgroundTimer.reset();
    }
    bgTask = kInvalidBackgroundTask;
}

void QXAppDelegate::willTerminate()
{
    saveContext();
    iosAppDelegate->willTerminate();
}

// A null address counts as not handled; any nonzero answer from the link handler counts as
// handled.
bool QXAppDelegate::openURL(const char* url) { return url && accountlinkHandleUrl(url) != 0; }

void QXAppDelegate::updateBackground() { kinhallViewController->getView()->updateBackground(); }

// Due timers and blocks run first, so the frame painted below already shows their changes. The
// pointers are tested after them, and a launch without a GL view ends here with its timers served.
void QXAppDelegate::runLoopPass()
{
    UiRunLoopRunDue();
    if (!window || !mainViewController || !mainViewController->glView())
        return;
    const EAGLView& gl = *mainViewController->glView();
    // Pixels per point, taken from the width and used for both axes: a framebuffer 1920 wide over
    // 1280 points gives 1.5.
    const float scale = float(gl.framebufferWidth) / window->bounds().width;
    UiOverlayPaint(*window, gl.framebufferWidth, gl.framebufferHeight, scale);
}

// True means that the views took the event and the game should not see it. `m_uiTouch` remembers
// whether a view accepted the press; the motion and release that follow belong to the views or to
// the game accordingly.
bool QXAppDelegate::handleViewEvent(const SDL_Event& e)
{
    if (!window)
        return false;
    const UiRect b = window->bounds();
    int ww = 0, wh = 0;
    if (mainViewController && mainViewController->glView() && mainViewController->glView()->window())
        SDL_GetWindowSize(static_cast<SDL_Window*>(mainViewController->glView()->window()), &ww, &wh);
    // Mouse positions come in window units and are scaled to points: in a window 1920 wide, x =
    // 960 becomes 640. With no window to measure, the factor stays 1.
    const float sx = ww > 0 ? b.width / float(ww) : 1.0f, sy = wh > 0 ? b.height / float(wh) : 1.0f;
    switch (e.type) {
    case SDL_FINGERDOWN:
        // While no view holds a touch, just finger 0 is offered to the views; other fingers go
        // back to the caller.
        if (e.tfinger.fingerId != 0 && !m_uiTouch)
            return false;
        // SDL gives finger positions as fractions of the window, so the bounds alone turn them
        // into points.
        m_uiTouch = window->touchBegan({e.tfinger.x * b.width, e.tfinger.y * b.height});
        return m_uiTouch;
    case SDL_FINGERUP:
        if (!m_uiTouch)
            return false;
        m_uiTouch = false;
        return window->touchEnded({e.tfinger.x * b.width, e.tfinger.y * b.height});
    case SDL_FINGERMOTION:
        return m_uiTouch;
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also send a touch as a mouse press under this id. It is skipped, since the
        // finger event has already been dealt with.
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID)
            return false;
        m_uiTouch = window->touchBegan({float(e.button.x) * sx, float(e.button.y) * sy});
        return m_uiTouch;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !m_uiTouch)
            return false;
        m_uiTouch = false;
        return window->touchEnded({float(e.button.x) * sx, float(e.button.y) * sy});
    case SDL_MOUSEMOTION:
        // Motion is swallowed during a view's touch, not passed on to the view.
        return m_uiTouch;
    default:
        return false;
    }
}

bool QXAppDelegate::managedObjectModel()
{
    struct stat st{};
    return stat((OsHostGetFolders().dataFolder + "/vrxqz.momd").c_str(), &st) == 0;
}

std::string QXAppDelegate::applicationDocumentsDirectory() { return OsHostGetFolders().userFolder; }

void QXAppDelegate::saveContext()
{
    // The store needs its model; this host ships none, so there is never a context with changes.
    if (managedObjectModel())
        SDL_Log("Unresolved error %s, %s", "no object store on this host", "{}");
}

// The setting is read on first use and kept once it is found; while it is empty, each call reads
// it again. The record points into `m_keySalt`, so its text is valid only as long as this delegate
// lives.
QxKeySaltRecord* QXAppDelegate::allocKeySalt()
{
    if (m_keySalt.empty())
        m_keySalt = ReadKeySalt();
    auto* record = new QxKeySaltRecord;
    record->salt = m_keySalt.empty() ? nullptr : m_keySalt.c_str();
    return record;
}

// Frees the record alone; the salt text belongs to the delegate.
void QXAppDelegate::freeKeySalt(QxKeySaltRecord* record) { delete record; }
