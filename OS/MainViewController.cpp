/*
 * Runs the shell's main screen: it takes sign-in results from the online service, opens and closes
 * app tiles, and forwards statistics and telemetry. Sign-in and the offline choice both go through
 * enterGame, which stores the root that services() reads later. currentDescription is the open
 * tile and currentApp the app running in it; either can be null, and the methods check for that. A
 * tap plays a keyframe intro while the tile loads, and keyframeAnimationDidFinish then clears the
 * intro away. signOutWith undoes the sign-in state.
 */
#include "OS/MainViewController.h"

#include <SDL2/SDL.h>
#include <cmath>

#include "appsengine/AppsEngine.h"

namespace {

// The Facebook continuation: filled by facebookFinishedLinking, read by nobody.
MainViewController* g_facebookTarget = nullptr;
const char* g_facebookOperation = nullptr;

} // namespace

MainViewController::~MainViewController()
{
    // Lets go of the delegate slot just when it still points here, so another delegate set since
    // then is kept.
    if (Kinhall* root = _kinhall.load(); root && root->mDelegate() == this)
        root->setMDelegate(nullptr);
    if (g_facebookTarget == this)
        g_facebookTarget = nullptr;
}

// Maps to landscape in all cases: a landscape status bar keeps its side, upside-down portrait
// gives left, and the rest, including the 0 passed when there is no key window, gives right.
int32_t MainViewController::PresentationOrientationFor(int32_t statusBar)
{
    switch (statusBar) {
    case kUiOrientationLandscapeLeft:
    case kUiOrientationLandscapeRight:
        return statusBar;
    case kUiOrientationPortraitUpsideDown:
        return kUiOrientationLandscapeLeft;
    default:
        return kUiOrientationLandscapeRight;
    }
}

int32_t MainViewController::preferredInterfaceOrientationForPresentation() const
{
    UiWindow* w = UiWindow::KeyWindow();
    return PresentationOrientationFor(w ? w->statusBarOrientation : 0);
}

void MainViewController::loadView()
{
    // The game's GL frame is this view's content.
    auto v = std::make_shared<UiView>(UiKeyWindowBounds());
    v->setShowsGameFrame(true);
    setView(v);
}

void MainViewController::viewDidLoad()
{
    // With the tile list emptied first, the layout call below sets the view's frame and background
    // and then returns.
    homeButtons.clear();
    requiresInitialSave = false;
    layOutDualHomeScreen();
}

// Null until enterGame has stored a root, so callers test the result and drop their request when
// there is no service.
KinhallServices* MainViewController::services() const
{
    Kinhall* root = _kinhall.load();
    return root ? root->mServices() : nullptr;
}

// ---- Online service delegate ----

void MainViewController::enterGame(Kinhall* root, bool offline)
{
    // The root and hasSignedIn have to be set before showHome, which returns early while
    // hasSignedIn is false and uses the root to hide the splash screen.
    _kinhall = root;
    hasSignedIn = true;
    offlineMode_ = offline;
    setPlatform();
    // Set by kinhallCloudDataDoesntExist: the cloud holds no data yet, so the local save is
    // uploaded as the first copy.
    if (requiresInitialSave)
        SaveData::instance().uploadDataToCloud();
    preLoadData(); // does nothing, so no background thread is started for it
    showHome();
}

void MainViewController::signedIn(Kinhall* root) { enterGame(root, false); }

void MainViewController::offlineMode(Kinhall* root)
{
    resignFirstResponder();
    enterGame(root, true);
}

void MainViewController::signOut() { shouldSignOut(); }

void MainViewController::kinhallCloudDataSyncSucceeded() { attemptToLaunchAfterFacebook(); }

// A failed sync continues just like a successful one, so a cloud error does not block the launch.
void MainViewController::kinhallCloudDataSyncFailed(int32_t) { attemptToLaunchAfterFacebook(); }

void MainViewController::kinhallCloudDataDoesntExist()
{
    requiresInitialSave = true;
    attemptToLaunchAfterFacebook();
}

void MainViewController::mainReadProfileStats()
{
    if (KinhallServices* s = services())
        s->qxReadProfileStats();
}

void MainViewController::mainProfileStatsSend(const uint8_t* bytes, int32_t length)
{
    // Forwarded signed in or not: the blob holds only the values that changed since the last one, so a dropped
    // blob would lose them for good; the service holds a write until it has a sign-in ticket.
    if (KinhallServices* s = services())
        s->qxProfileStatsSend(bytes, length);
}

// Sends an empty JSON object when the event carries no data.
void MainViewController::sendTelemetry(const char* event) { sendTelemetry(event, "{}"); }

void MainViewController::sendTelemetry(const char* event, const char* json)
{
    if (KinhallServices* s = services())
        s->qxSendTelemetry(event, json);
}

void MainViewController::flushTelemetry()
{
    if (KinhallServices* s = services())
        s->qxFlushTelemetry();
}

// Ids other than 1 and 2 leave the configured platform as it is.
void MainViewController::setPlatform()
{
    const int32_t id = SaveData::instance().getInt("PlatformID");
    if (id == 1)
        cfgSetPlatform("np");
    else if (id == 2)
        cfgSetPlatform("xbl");
}

// ---- Shell operations ----

void MainViewController::finishedIntro()
{
    seenLegal = true;
    showHome();
}

void MainViewController::showHome()
{
    // Recorded before the sign-in check, so the legal screen counts as seen even when home cannot
    // be shown yet; enterGame calls this again after sign-in.
    seenLegal = true;
    if (!hasSignedIn)
        return;
    if (Kinhall* root = _kinhall.load())
        root->hideSplashScreen();
    if (_kinhallViewController)
        _kinhallViewController->resignFirstResponder();
    view()->endEditing();
    if (UiWindow* w = UiWindow::KeyWindow())
        w->statusBarHidden = true;
    // Pushes this controller on the service's own navigation stack; shared_from_this needs it to
    // be owned by a shared_ptr.
    if (_kinhallViewController && _kinhallViewController->navigationController())
        _kinhallViewController->navigationController()->pushViewController(UiViewController::shared_from_this());
    resignFirstResponder();
}

void MainViewController::shouldSignOut() { signOutWith(false); }

void MainViewController::lightSignOut() { signOutWith(true); }

// Both kinds of sign-out share these steps; light is just handed on to the service's view
// controller. The open tile is forgotten before the tiles are cleaned up and the stack is popped
// to its root.
void MainViewController::signOutWith(bool light)
{
    loading = false;
    view()->setUserInteractionEnabled(true);
    currentDescription = nullptr;
    cleanUpApps();
    if (UiNavigationController* nav = navigationController())
        nav->popToRootViewController();
    cfgSetCurrentAppName(cfgGetAppName());
    if (_kinhallViewController)
        _kinhallViewController->signOut(light);
    // Signed out: statistics, profile and cloud uploads stop until the next sign-in or offline choice.
    hasSignedIn = false;
    offlineMode_ = false;
}

void MainViewController::showCustomController()
{
    // The queued block holds a bare this, so the controller has to be alive when it runs.
    UiDispatchAsync([this] { shouldSignOut(); });
}

void MainViewController::updateViews()
{
    UiDispatchSync([this] {
        if (!_kinhallViewController)
            return;
        Kinhall* root = _kinhallViewController->getView();
        // Screen 5 is updated last, after 6 and 7; an index without a screen is skipped.
        for (int32_t index : {0, 1, 2, 3, 4, 6, 7, 5})
            if (KinhallScreen* screen = root->getView(index))
                screen->updateViewSettings();
    });
}

void MainViewController::applicationDidEnterBackground() {}

// With no tile open there is nothing to resume. Tiles 7 and 8 are closed instead of resumed; for
// the others the save is synced and loadApp is set, which allows attemptToLaunchAfterFacebook to
// start the tile again.
void MainViewController::applicationWillEnterForeground()
{
    AppDescription* tile = currentDescription;
    if (!tile)
        return;
    if (tile->_id == 7 || tile->_id == 8) {
        tile->reset();
        appDescWillClose(tile);
        return;
    }
    if (tile->_id == 1) {
        // Tile 1 is shown turned by a quarter; appWillClose sets it back to the identity
        // transform.
        tile->view()->setTransform(UiTransform::Rotation(float(M_PI) / 2.0f));
        tile->view()->setCenter(view()->center());
    }
    SaveData::instance().syncDataWithCloud();
    loadApp = true;
}

void MainViewController::applicationDidBecomeActive()
{
    view()->setUserInteractionEnabled(true);
    // Tile 7 or 8 can still be current here after applicationWillEnterForeground has closed it,
    // since appDescWillClose forgets a tile only if its cleanUpWhenClosing is set.
    if (AppDescription* tile = currentDescription; tile && (tile->_id == 7 || tile->_id == 8)) {
        tile->reset();
        appDescWillClose(tile);
    }
}

void MainViewController::linkAccountsTapped(int32_t platform)
{
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "MENU_SELECT");
    if (!_kinhallViewController)
        return;
    Kinhall* root = _kinhallViewController->getView();
    // The callback does not keep this controller alive; it outlives the service's screens.
    root->linkAccountsScreen()->linkPlatform(
        platform,
        KinhallCallBack(this, [](void* target, void* status) {
            return intptr_t(static_cast<MainViewController*>(target)->accountLinkedHandler(*static_cast<int32_t*>(status)));
        }),
        root);
}

bool MainViewController::accountLinkedHandler(int32_t result)
{
    // The alert goes on the running app's view if there is one, else on this controller's
    // navigation view, else on the service's; with none of these the parent stays null.
    UiView* parent = nullptr;
    if (currentApp) {
        parent = currentApp->appView();
        currentApp->linkedAccountSuccess();
    } else if (UiNavigationController* nav = navigationController()) {
        parent = nav->view().get();
    } else if (_kinhallViewController && _kinhallViewController->navigationController()) {
        parent = _kinhallViewController->navigationController()->view().get();
    }
    // A result of 0 means success; other values select the failure texts.
    const bool failed = result != 0;
    const std::string title = Localization::getStringWithKey(failed ? "AccoundLinkingFailedTitleKey"
                                                                    : "AccoundLinkingSucceededTitleKey");
    const std::string message = Localization::getStringWithKey(failed ? "AccoundLinkingFailedDescriptionKey"
                                                                      : "AccoundLinkingSucceededDescriptionKey");
    AlertBox::createAcceptCancelAlertBox(nullptr, parent, title, message, 1);
    return true;
}

void MainViewController::facebookFinishedLinking()
{
    g_facebookTarget = this;
    g_facebookOperation = "facebookFinishedSigningIn";
    fbHasLoaded = true;
}

void MainViewController::facebookFinishedSigningIn()
{
    loadingFacebook = false;
    if (currentApp) {
        currentApp->introDidFinish();
        if (currentApp->answersSignedIntoFacebook())
            currentApp->signedIntoFacebook();
    }
}

// Does nothing unless a tile is open and loadApp is set. Clearing loadApp at the end means one
// return to the foreground restarts the tile at most once, even if several sync results arrive.
void MainViewController::attemptToLaunchAfterFacebook()
{
    if (!currentDescription || !loadApp)
        return;
    currentDescription->startLoad(true);
    // The intro is ended here unless Facebook was loading and has finished; for that case
    // facebookFinishedSigningIn ends it itself.
    if (!(loadingFacebook && fbHasLoaded) && currentApp)
        currentApp->introDidFinish();
    loadingFacebook = false;
    fbHasLoaded = false;
    loadApp = false;
}

// ---- Home-screen tiles ----

void MainViewController::layOutDualHomeScreen()
{
    const UiRect b = UiKeyWindowBounds();
    view()->setFrame({0.0f, 0.0f, b.width, b.height});
    view()->setBackgroundColor(UiColor::Black());
    const int32_t n = int32_t(homeButtons.size());
    if (n == 0)
        return;
    // At most three columns, with gaps of 10 between tiles: four tiles on a width of 1000 make 3
    // columns and 4 / 3 + 1 = 2 rows, each tile floor((1000 - 20) / 3) = 326 wide, and the fourth
    // starts row 1.
    const int32_t columns = n < 3 ? n : 3;
    const int32_t rows = n / 3 + 1;
    const float tileW = std::floor((b.width - float(columns - 1) * 10.0f) / float(columns));
    const float tileH = std::floor((b.height - float(rows - 1) * 10.0f) / float(rows));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t col = i % 3, row = i / 3;
        AppDescription& tile = *homeButtons[size_t(i)];
        tile._delegate = this;
        tile.setParent(view().get());
        tile.setDefaultFrame({float(col) * (tileW + 10.0f), float(row) * (tileH + 10.0f), tileW, tileH});
        tile.setPosition({float(col), float(row)});
    }
}

// The first tap opens a tile, and a second tap on the same tile closes it. While one tile is open,
// taps on others are ignored.
void MainViewController::onTapped(AppDescription* tile)
{
    if (!tile)
        return;
    if (!currentDescription) {
        currentDescription = tile;
        keyframeManager = std::make_shared<iosKeyframeManager>();
        // Passing this as the delegate is what brings the end of the intro back to
        // keyframeAnimationDidFinish.
        keyframeManager->setupData(tile->callback, this, false);
        keyframeManager->view()->setFrame(tile->view()->frame());
        view()->bringSubviewToFront(tile->view().get());
        const UiRect from = tile->view()->frame(), to = view()->frame();
        pushAppsOffScreen(tile);
        UiAnimate(
            0.3,
            [tile, from, to](float t) {
                // Moves each edge in a straight line from the tile's place to the full view: a
                // left edge at 100 heading for 0 is at 50 when t is 0.5.
                tile->view()->setFrame({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                        from.width + (to.width - from.width) * t,
                                        from.height + (to.height - from.height) * t});
            },
            [this, tile] {
                // The intro is pushed and started once the tile fills the view, and loading begins
                // behind it.
                if (UiNavigationController* nav = navigationController())
                    nav->pushViewController(keyframeManager);
                keyframeManager->setAudioStartFrame(0);
                keyframeManager->play(0.0f, 650.0f);
                tile->startLoad(true);
            });
    } else if (currentDescription == tile) {
        currentDescription = nullptr;
        // No step function is given: the call is there for its completion, which puts the tiles
        // back.
        UiAnimate(0.3, nullptr, [this] { resetApps(); });
    }
}

void MainViewController::finishedAnimating()
{
    if (currentDescription)
        currentDescription->startLoad(false);
}

void MainViewController::load()
{
    AppDescription* tile = currentDescription;
    if (!tile || !currentApp)
        return;
    // A tile without an intro has no animation end to wait for, so the app is told at once.
    if (!tile->showIntro)
        currentApp->introDidFinish();
    // Just tiles 0 and 1 get the offline call; the other tiles receive signedIn with the same root
    // even in offline mode.
    if (offlineMode_ && (tile->_id == 0 || tile->_id == 1))
        currentApp->offlineMode(_kinhall.load());
    else
        currentApp->signedIn(_kinhall.load());
}

void MainViewController::keyframeAnimationDidFinish()
{
    // Pops whatever lies above this controller. The contains test stops the loop if this
    // controller is not on the stack, which would otherwise be emptied.
    if (UiNavigationController* nav = navigationController())
        while (nav->topViewController() && nav->topViewController() != static_cast<UiViewController*>(this) &&
               nav->contains(this))
            nav->popViewController();
    if (currentApp)
        currentApp->introDidFinish();
}

// The argument is not used; the work is done on currentDescription. A tile without
// cleanUpWhenClosing stays current and its app keeps running.
void MainViewController::appDescWillClose(AppDescription*)
{
    UiAnimate(0.3, nullptr, [this] { resetApps(); });
    if (currentDescription && currentDescription->cleanUpWhenClosing) {
        // Must come before currentDescription is cleared, because appWillClose reads it to set
        // tile 1 upright again.
        appWillClose();
        currentDescription->reset();
        currentDescription = nullptr;
    }
    loadApp = false;
    loading = false;
    view()->setUserInteractionEnabled(true);
}

void MainViewController::appWillClose()
{
    loading = false;
    view()->setUserInteractionEnabled(true);
    // Dropped before the tiles clean up, so this controller no longer points at an app they may
    // release.
    currentApp = nullptr;
    cleanUpApps();
    if (currentDescription && currentDescription->_id == 1) {
        currentDescription->view()->setTransform(UiTransform::Identity());
        currentDescription->view()->setCenter(view()->center());
    }
    // Makes the shell's own name current again now that no app is open.
    cfgSetCurrentAppName(cfgGetAppName());
}

// Remembers the status bar orientation, keeping the old value when there is no key window, and
// turns tile 1 sideways again.
void MainViewController::presentViewController()
{
    if (UiWindow* w = UiWindow::KeyWindow())
        previousOrientation = w->statusBarOrientation;
    loadApp = false;
    view()->setUserInteractionEnabled(true);
    if (currentDescription && currentDescription->_id == 1) {
        currentDescription->view()->setTransform(UiTransform::Rotation(float(M_PI) / 2.0f));
        currentDescription->view()->setCenter(view()->center());
    }
}

// The tapped tile's column and row, as set in layOutDualHomeScreen, tell the other tiles where
// they stand relative to it; the 10 equals the gap used there.
void MainViewController::pushAppsOffScreen(AppDescription* tile)
{
    const UiRect screen = UiKeyWindowBounds();
    for (auto& other : homeButtons)
        if (other.get() != tile)
            other->pushOffScreen(tile->getPosition(), screen.size(), 10.0f);
}

void MainViewController::resetApps()
{
    for (auto& tile : homeButtons)
        tile->reset();
}

void MainViewController::cleanUpApps()
{
    for (auto& tile : homeButtons)
        tile->cleanUp();
}
