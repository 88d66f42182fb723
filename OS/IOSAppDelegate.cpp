#include "OS/IOSAppDelegate.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "OS/EAGLView.h"
#include "OS/IOSReachability.h"
#include "OS/IOSViewController.h"
#include "OS/OsCloud.h"
#include "OS/OsInput.h"
#include "OS/OsMoviePlayerHooks.h"
#include "OS/OsShellBridges.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"
#include "OS/OsWindowWatch.h"
#include "OS/ui/UiView.h"

namespace {

std::atomic<uint8_t> g_appActive{1};
std::atomic<uint8_t> g_launchFinished{0};
std::atomic<uint8_t> g_enteredBackground{0};
std::atomic<uint8_t> g_pausedByPlatform{0};
std::atomic<void*> g_savedAudioContext{nullptr};
std::atomic<void*> g_liveAudioContext{nullptr};

// The quit signal caught, 0 before. Only this flag is touched in the handler; the application loop turns it into
// the quit. The handler is installed for one signal at a time (SA_RESETHAND): a second Ctrl+C while the game is
// still shutting down ends the process the default way.
volatile std::sig_atomic_t g_quitSignal = 0;

void CatchQuitSignal(int signal) { g_quitSignal = signal; }

// SIGINT and SIGTERM end the game through its own shut-down, also when the process was started with them ignored
// (a launcher's background job): a user who sends them means them. SDL's own handlers are left out so that there
// is one owner.
struct QuitSignals {
    struct sigaction previous[2] = {};
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};

    QuitSignals()
    {
        g_quitSignal = 0;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        struct sigaction action = {};
        action.sa_handler = CatchQuitSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &action, &previous[i]);
    }
    ~QuitSignals()
    {
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &previous[i], nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

} // namespace

uint8_t OsIsAppActive() { return g_appActive.load(); }

void OsSetLaunchFinished() { g_launchFinished = 1; }

void OsAudioSetContext(void* context)
{
    g_savedAudioContext = context;
    g_liveAudioContext = context;
}

void* OsAudioGetContext() { return g_liveAudioContext.load(); }

void OsAppDelegateReset()
{
    g_appActive = 1;
    g_launchFinished = 0;
    g_enteredBackground = 0;
    g_pausedByPlatform = 0;
    g_savedAudioContext = nullptr;
    g_liveAudioContext = nullptr;
}

namespace {

void ReachabilityNotice(const char* /*notification*/, IOSReachability* /*object*/, void* delegate)
{
    static_cast<IOSAppDelegate*>(delegate)->reachabilityChanged();
}

} // namespace

IOSAppDelegate::~IOSAppDelegate()
{
    stopObservingReachability();
    delete m_reach;
}

bool IOSAppDelegate::didFinishLaunching()
{
    OsCloudKeyValueStart();
    OsCloudStartQuery();
    // Nothing of the player's own music plays on from before the launch.
    OsUserMusicStop();
    if (StatEventProtocol* stat = OsGetStatEventHook())
        stat->StatEventInit();
    if (CustomCommandProtocol* custom = OsGetCustomCommandHook())
        custom->finishedLaunching();
    if (!m_observingReachability) {
        OsReachabilityAddObserver(ReachabilityNotice, this);
        m_observingReachability = true;
    }
    if (!m_reach)
        m_reach = IOSReachability::reachabilityForInternetConnection();
    if (m_reach)
        m_reach->startNotifier();
    GetNetworkStatus();
    return true;
}

void IOSAppDelegate::stopObservingReachability()
{
    if (m_observingReachability)
        OsReachabilityRemoveObserver(ReachabilityNotice, this);
    m_observingReachability = false;
}

bool IOSAppDelegate::openURL(const char* url)
{
    CustomCommandProtocol* custom = OsGetCustomCommandHook();
    return custom && url && custom->openURL(url) != 0;
}

void OsMovieClearPausedByPlatform() { g_pausedByPlatform = 0; }

void IOSAppDelegate::pauseForPlatform()
{
    OsSendPlatformEvent(8, nullptr);
    g_pausedByPlatform = 1;
    OsUserMusicPause();
    g_liveAudioContext = nullptr;
    SDL_EnableScreenSaver();
    if (m_viewController) {
        m_viewController->stopAnimation();
        m_viewController->moviePause(true);
    }
}

void IOSAppDelegate::willResignActive()
{
    OsSendPlatformEvent(21, nullptr);
    if (g_launchFinished)
        pauseForPlatform();
    g_appActive = 0;
}

void IOSAppDelegate::didEnterBackground()
{
    g_enteredBackground = 1;
    if (!g_launchFinished)
        pauseForPlatform();
}

void IOSAppDelegate::didBecomeActive()
{
    g_appActive = 1;
    if (g_enteredBackground || g_launchFinished) {
        g_enteredBackground = 0;
        g_pausedByPlatform = 0;
        if (m_viewController)
            m_viewController->startAnimation();
        g_liveAudioContext = g_savedAudioContext.load();
        OsSendPlatformEvent(9, nullptr);
        if (m_viewController)
            m_viewController->moviePause(false);
    }
    if (OsGetPlatformSettings().keepScreenAwake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void IOSAppDelegate::willTerminate()
{
    OsUserMusicStop();
    OsUserMusicStopObservingLibrary();
    OsCloudKeyValueStop();
    stopObservingReachability();
    OsSendPlatformEvent(0, nullptr);
    if (m_viewController)
        m_viewController->stopAnimation();
}

int32_t IOSAppDelegate::GetNetworkStatus()
{
    const NetworkStatus watched = m_reach ? m_reach->currentReachabilityStatus() : NotReachable;
    const int32_t status = watched == ReachableViaWWAN ? 1 : watched == ReachableViaWiFi ? 2 : 0;
    OsSendPlatformEvent(25, &status);
    return status;
}

void IOSAppDelegate::reachabilityChanged() { GetNetworkStatus(); }

bool IOSAppDelegate::handleEvent(const SDL_Event& e) { return OsDispatchLifecycleEvent(*this, m_viewController, e); }

bool OsDispatchLifecycleEvent(OsApplicationDelegate& app, IOSViewController* viewController, const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (g_appActive)
                app.willResignActive();
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The first focus of a new window is not a return: only a resigned application becomes active again.
            if (!g_appActive)
                app.didBecomeActive();
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (g_appActive)
                app.willResignActive();
            app.didEnterBackground();
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            app.willEnterForeground();
            if (!g_appActive)
                app.didBecomeActive();
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (viewController && viewController->view())
                viewController->view()->layoutSubviews();
            return true;
        default:
            return false;
        }
    case SDL_APP_LOWMEMORY:
        if (viewController)
            viewController->didReceiveMemoryWarning();
        return true;
    default:
        return false;
    }
}

void OsDispatchKeyEvent(IOSViewController& vc, const SDL_Event& e)
{
    // A text field of the shell's screens being edited takes the keyboard.
    if (UiTextField* field = UiTextField::firstResponderOnScreen()) {
        if (e.type == SDL_TEXTINPUT) {
            field->insertText(e.text.text);
        } else if (e.type == SDL_KEYDOWN) {
            if (e.key.keysym.sym == SDLK_BACKSPACE)
                field->deleteBackward();
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                field->returnKey();
        }
        return;
    }
    if (e.type == SDL_TEXTINPUT) {
        if (vc.wantsKeyboard)
            vc.insertText(e.text.text);
        return;
    }
    if (e.key.repeat)
        return;
    const bool down = e.type == SDL_KEYDOWN;
    if (vc.wantsKeyboard) {
        // Text entry: the characters come as text; the editing keys come as their characters.
        if (!down)
            return;
        if (e.key.keysym.sym == SDLK_BACKSPACE)
            vc.deleteBackward();
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
            OsKeyboardInjectKey(13);
        else if (e.key.keysym.sym == SDLK_TAB)
            OsKeyboardInjectKey(9);
        return;
    }
    const int32_t key = OsKeyIdForScancode(e.key.keysym.scancode);
    const SDL_Keycode sym = e.key.keysym.sym;
    OsKeyboardHardwareKey(key, down ? 1 : 0, sym < 0x80 ? int32_t(sym) : 0);
}

namespace {

// The host has no notification centre: its notices are looked for a few times a second.
constexpr double kHostNoticePeriod = 0.25;

void ServeHostNotices(double now, double* nextLook)
{
    if (now < *nextLook)
        return;
    *nextLook = now + kHostNoticePeriod;
    OsReachabilityService();
    OsCloudService();
    OsUserMusicService();
}

// SDL's video drivers that show nothing to a person.
bool IsHeadlessDriver(const char* name)
{
    return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

const char* NamedDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return nullptr;
}

// A busy X server may refuse a new client for a moment; SDL then falls back to a driver that draws nowhere, and the
// game would run without a window, never seeing a click. So when a display is named and no driver is asked for
// (SDL_VIDEODRIVER), the video system must come up on that display: it is started again for a while, then the
// start fails.
constexpr int kVideoStartAttempts = 20;
constexpr int32_t kVideoStartPauseMicroseconds = 100000;

bool StartVideo()
{
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        SDL_Log("vrx: cannot start the video system: %s", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* display = driver && *driver ? nullptr : NamedDisplay();
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (!display || !IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
                return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (!display || attempt == kVideoStartAttempts)
            break;
        OsSleepMicroseconds(kVideoStartPauseMicroseconds);
    }
    if (display)
        SDL_Log("vrx: cannot open a window on the display %s", display);
    else
        SDL_Log("vrx: cannot start the video system: %s", SDL_GetError());
    SDL_Quit();
    return false;
}

} // namespace

int OsApplicationMain(OsApplicationDelegate& app)
{
    QuitSignals signals;
    if (!StartVideo())
        return 1;
    int status = 0;
    {
        IOSViewController* launched = app.didFinishLaunching() ? app.gameViewController() : nullptr;
        if (!launched) {
            status = 1;
        } else {
            IOSViewController& vc = *launched;
            OsWindowWatchStart(vc.view() ? vc.view()->window() : nullptr);

            double nextRefresh = OsTimeSeconds();
            double nextNoticeLook = nextRefresh;
            bool quit = false;
            bool pointerHeld = false;
            while (!quit && !vc.processEndRequested()) {
                // A quit signal, or a window that another client destroyed or whose X server went away.
                if (g_quitSignal || OsWindowLost()) {
                    app.willTerminate();
                    break;
                }
                SDL_Event e;
                const auto takeEvent = [](SDL_Event* event) {
                    OsWindowIoScope io;
                    return SDL_PollEvent(event) != 0;
                };
                while (!quit && takeEvent(&e)) {
                    if (OsWindowWatchEvent(e)) {
                        if (OsWindowLost()) {
                            app.willTerminate();
                            quit = true;
                        }
                    } else if (e.type == SDL_QUIT || e.type == SDL_APP_TERMINATING) {
                        app.willTerminate();
                        quit = true;
                    } else if (OsDispatchLifecycleEvent(app, &vc, e)) {
                    } else if (app.handleViewEvent(e)) {
                    } else if (vc.view() && vc.view()->handleTouchEvent(e)) {
                    } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT) {
                        OsDispatchKeyEvent(vc, e);
                    } else if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
                        OsGamepadPauseHandler(OsGamepadPadForInstance(e.cbutton.which));
                    }
                }
                if (quit)
                    break;
                // Mouse look holds the pointer in the window while the game asks for it.
                if (const bool captured = OsInputCaptured(); captured != pointerHeld) {
                    pointerHeld = captured;
                    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
                }
                ServeHostNotices(OsTimeSeconds(), &nextNoticeLook);
                app.runLoopPass();
                const double period = double(vc.animationFrameInterval()) / 60.0;
                double now = OsTimeSeconds();
                if (vc.isAnimating() && now >= nextRefresh) {
                    vc.drawFrame();
                    nextRefresh += period;
                    if (nextRefresh < now)
                        nextRefresh = now + period;
                    now = OsTimeSeconds();
                } else if (!vc.isAnimating()) {
                    nextRefresh = now; // requests wait until the display link runs again
                }
                // A stopped display link (an inactive window) still wakes for events, without spinning.
                const double wait = vc.isAnimating() ? nextRefresh - now : 0.002;
                OsSleepMicroseconds(wait > 0.002 ? 2000 : wait > 0.0 ? int32_t(wait * 1e6) : 0);
            }
        }
    }
    app.releaseViews();
    OsWindowWatchFlush();
    // Without its display connection SDL's video system cannot shut down (it waits for answers): the process's
    // end releases what is left.
    if (!OsWindowDisplayLost())
        SDL_Quit();
    OsWindowWatchStop();
    return status ? status : OsExitStatus();
}
