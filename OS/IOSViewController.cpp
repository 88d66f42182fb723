/*
 * Runs the game's main view on the UI thread: it brings the platform up, serves each display
 * refresh, and passes presents, text entry, motion samples and file requests between engine and
 * host. awakeFromNib must come first, because it publishes the instance and records the UI thread
 * that later calls are checked against. Engine threads do no UI work themselves; they raise
 * request flags, which serveRequests clears from drawFrame or while the UI thread waits. The free
 * functions at the end reach the controller through the shared instance pointer and fall back to
 * defaults, or do nothing, when there is none.
 */
#include "OS/IOSViewController.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>

#include "OS/EAGLView.h"
#include "OS/IOSAppDelegate.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsHostPaths.h"
#include "OS/OsInput.h"
#include "OS/OsMoviePlayer.h"
#include "OS/OsMoviePlayerHooks.h"
#include "OS/OsRemoteFile.h"
#include "OS/OsUserMusic.h"
#include "OS/OsUserMusicHooks.h"
#include "OS/OsShell.h"
#include "OS/OsThread.h"
#include "OS/ui/UiRunLoop.h"

namespace {

// Set in awakeFromNib and cleared by the destructor. It is atomic because engine threads read it,
// and swapBuffers also uses it to stop waiting once the controller is gone.
std::atomic<IOSViewController*> g_instance{nullptr};
pthread_t g_uiThread;
OsEngineEntry g_engine;
OsPlatformSettings g_settings;

// The instance is tested first, so g_uiThread is not read before awakeFromNib has published a
// controller; until then no thread counts as the UI thread.
bool OnUIThread() { return g_instance.load() && pthread_equal(g_uiThread, pthread_self()); }

// The view's part of a present, run after the swap (which the thread holding the context has done).
void PresentHook()
{
    if (IOSViewController* vc = g_instance)
        vc->swapBuffers();
}

} // namespace

// The entry is copied, so the caller's struct may go away afterwards. awakeFromNib reads
// startupHook from it, so it has to be set before that call for the hook to run.
void OsSetEngineEntry(const OsEngineEntry& entry) { g_engine = entry; }

OsPlatformSettings& OsGetPlatformSettings() { return g_settings; }

IOSViewController::IOSViewController() = default;

IOSViewController::~IOSViewController()
{
    // The hook goes first so that no new present is routed here, then the pointer is cleared,
    // which ends the wait loop in swapBuffers. An object that never became the instance leaves
    // both alone.
    if (g_instance.load() == this) {
        OsSetPresentHook(nullptr);
        g_instance = nullptr;
    }
    delete m_view;
    // The mutex has been held since awakeFromNib, so it is released before it is destroyed.
    if (m_uiMutex) {
        OsMutexUnlock(m_uiMutex);
        OsMutexDestroy(m_uiMutex);
    }
}

IOSViewController* IOSViewController::Instance() { return g_instance.load(); }

bool IOSViewController::awakeFromNib(int32_t windowWidth, int32_t windowHeight)
{
    contentScale = 1.0f;
    OsThreadLocalInit();
    OsTimeInit();
    OsFileStartReadAhead();
    OsDeviceDetect();
    OsGamepadDetect();

    g_instance = this;
    g_uiThread = pthread_self();
    wantsKeyboard = usingBluetoothKeyboard = softKeyboardOut = checkBluetooth = false;
    request_SwapBuffers = request_ShowKeyboard = false;
    OsMoviePlayer().request_PlayMovie = 0;
    OsMoviePlayer().request_StopMovie = 0;
    // Starts out raised, so the first serveRequests passes through dismissKeyboard and text entry
    // begins from a known, closed state.
    request_HideKeyboard = true;

    m_view = new EAGLView();
    if (!m_view->initWithSize(windowWidth, windowHeight))
        return false;
    void* context = m_view->createContext(g_settings.wantES3 != 0);
    if (!context) {
        SDL_Log("Failed to create ES context");
        return false;
    }
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_view->window()), static_cast<SDL_GLContext>(context)) != 0) {
        SDL_Log("Failed to set ES context current");
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        return false;
    }
    // The view is handed the context only once it is current; on the failure path above, the
    // context is deleted here instead.
    m_view->setContext(context);
    OsSetPresentHook(PresentHook);

    m_view->setFramebuffer();
    m_view->setFramebuffer();
    OsSetDefaultFramebuffer(m_view->defaultFramebuffer);

    // Width and height are taken crosswise and swapped if needed, so the published screen size is
    // landscape whichever way the framebuffer lies. For a 1280 x 720 framebuffer, w starts as 720
    // and h as 1280, and the swap gives 1280 x 720.
    int32_t w = m_view->framebufferHeight, h = m_view->framebufferWidth;
    if (w < h)
        std::swap(w, h);
    screenWidth = w;
    screenHeight = h;
    physWidth = m_view->physicalWidth;
    physHeight = m_view->physicalHeight;

    // A missing hook counts as consent; only a hook that returns zero stops the start.
    if (g_engine.startupHook && !g_engine.startupHook(0))
        return false;

    m_view->setFramebuffer();
    m_animating = false;
    m_startupCalled = false;
    m_animationFrameInterval = 1;
    firstRecording = true;

    // The UI thread owns this lock from here on. Other threads can take it only in the short gap
    // drawFrame opens at the end of a refresh.
    m_uiMutex = OsMutexCreate("UI");
    if (m_uiMutex)
        OsMutexLock(m_uiMutex);
    return true;
}

void IOSViewController::startAnimation()
{
    if (m_animating)
        return;
    // Restarting the clock here keeps the time spent stopped out of the next refresh's dt.
    m_previousRefresh = OsTimeSeconds();
    m_animating = true;
}

void IOSViewController::stopAnimation() { m_animating = false; }

// Values below 1 are ignored and the old interval stays. A running animation is restarted, which
// also resets the refresh clock, so a change made from drawFrame gives that refresh a dt near
// zero.
void IOSViewController::setAnimationFrameInterval(int64_t interval)
{
    if (interval < 1)
        return;
    m_animationFrameInterval = interval;
    if (m_animating) {
        stopAnimation();
        startAnimation();
    }
}

void IOSViewController::viewWillAppear()
{
    startAnimation();
    showingCustomView = false;
    // The focus is not dropped at once but in the next presentStep.
    m_dropKeyboardFocus = true;
}

void IOSViewController::viewWillDisappear() { stopAnimation(); }

void IOSViewController::didReceiveMemoryWarning() { OsSendPlatformEvent(20, nullptr); }

// Off the UI thread this returns with the flags still raised, so nothing is lost. Hide is served
// before show: when both are pending, the keyboard ends up open.
void IOSViewController::serveRequests()
{
    if (!OnUIThread())
        return;
    if (request_HideKeyboard)
        dismissKeyboard();
    if (request_ShowKeyboard)
        summonKeyboard();
    if (request_SwapBuffers)
        presentStep();
    OsMoviePlayer().ServeRequests();
}

void IOSViewController::drawFrame()
{
    // The count restarts at each refresh, so presentStep sets m_needsDisplay only when two or more
    // presents fall within one refresh.
    m_presentCount = 0;
    m_needsDisplay = false;
    if (m_view)
        OsSetDefaultFramebuffer(m_view->defaultFramebuffer);

    // Runs before the requests so that summonKeyboard and dismissKeyboard act on an up-to-date
    // usingBluetoothKeyboard.
    checkHardwareKeyboard();
    serveRequests();

    if (g_settings.frameInterval != m_animationFrameInterval)
        setAnimationFrameInterval(g_settings.frameInterval);

    const double now = OsTimeSeconds();
    const double dt = now - m_previousRefresh;
    m_previousRefresh = now;
    // The host's movie player runs on the refresh: its status and its end arrive here.
    OsMoviePlayer().Update(now);

    // The engine is started on the first refresh, not in awakeFromNib. A missing or failing
    // startFirstFrame ends the process, and the return skips the rest of that refresh.
    if (!m_startupCalled) {
        m_startupCalled = true;
        if (!g_engine.startFirstFrame || !g_engine.startFirstFrame()) {
            OsSendPlatformEvent(0, nullptr);
            m_processEnd = true;
            return;
        }
    } else {
        OsGamepadPoll();
        // Unlike startFirstFrame, a missing ensureMainThread is accepted. When it reports failure
        // the refresh still runs to its end; the application loop acts on m_processEnd afterwards.
        if (g_engine.ensureMainThread && !g_engine.ensureMainThread()) {
            OsSendPlatformEvent(0, nullptr);
            m_processEnd = true;
        }
        OsTouchIdleUpdate(dt);
        OsRemoteFileService();
    }

    // Lets threads waiting for the UI lock in once per refresh. Work done under that lock on
    // another thread therefore delays the UI thread.
    if (m_uiMutex) {
        OsMutexUnlock(m_uiMutex);
        OsMutexLock(m_uiMutex);
    }
}

void IOSViewController::swapBuffers()
{
    // An engine thread blocks here, polling every 100 microseconds, until the UI thread has run
    // presentStep. The UI thread must therefore keep calling serveRequests while it waits for an
    // engine thread, or the two would wait on each other for good.
    if (!OnUIThread()) {
        request_SwapBuffers = true;
        while (g_instance.load() == this && request_SwapBuffers)
            OsSleepMicroseconds(100);
        return;
    }
    presentStep();
}

void IOSViewController::presentStep()
{
    if (m_dropKeyboardFocus) {
        resignFirstResponder();
        m_dropKeyboardFocus = false;
    }
    // The swap itself has been done by the thread that holds the context (OsSwapBuffers).
    if (m_view)
        m_view->setFramebuffer();
    ++m_presentCount;
    if (m_presentCount >= 2)
        m_needsDisplay = true;
    OsInputFrameAdvance(0);
    // Cleared last, because this releases the thread waiting in swapBuffers; clearing it earlier
    // would let that thread go on before the input frame has advanced.
    request_SwapBuffers = false;
}

// ---- Text entry ----

void IOSViewController::summonKeyboard()
{
    // Must be set before becomeFirstResponder, which refuses focus without it, and before
    // keyboardAppearing, which sends its event only when the keyboard is wanted.
    wantsKeyboard = true;
    request_ShowKeyboard = false;
    becomeFirstResponder();
    // No on-screen keyboard appeared: a hardware keyboard serves.
    usingBluetoothKeyboard = !softKeyboardOut;
}

void IOSViewController::dismissKeyboard()
{
    request_HideKeyboard = false;
    // With a hardware keyboard the focus is kept, so text input stays on although the keyboard is
    // no longer wanted.
    if (!usingBluetoothKeyboard)
        resignFirstResponder();
    wantsKeyboard = false;
}

bool IOSViewController::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    SDL_StartTextInput();
    m_firstResponder = true;
    SDL_Window* window = m_view ? static_cast<SDL_Window*>(m_view->window()) : nullptr;
    // The softKeyboardOut test keeps an already open on-screen keyboard from being announced a
    // second time.
    if (window && !softKeyboardOut && SDL_IsScreenKeyboardShown(window))
        keyboardAppearing();
    return true;
}

void IOSViewController::resignFirstResponder()
{
    SDL_StopTextInput();
    m_firstResponder = false;
}

void IOSViewController::checkHardwareKeyboard()
{
    // Probes for a hardware keyboard by retaking the focus and seeing whether the on-screen
    // keyboard comes up; if it does not, a hardware keyboard is assumed. The flag is cleared
    // first, so one request gives one probe.
    if (checkBluetooth) {
        checkBluetooth = false;
        if (softKeyboardOut) {
            resignFirstResponder();
            // resignFirstResponder does not touch this flag. Left true, it would make
            // becomeFirstResponder skip its check and the probe would learn nothing.
            softKeyboardOut = false;
            becomeFirstResponder();
            usingBluetoothKeyboard = !softKeyboardOut;
        } else {
            becomeFirstResponder();
            if (softKeyboardOut) {
                usingBluetoothKeyboard = false;
                if (!wantsKeyboard) {
                    resignFirstResponder();
                    softKeyboardOut = false;
                }
            } else {
                usingBluetoothKeyboard = true;
            }
        }
    }
    // Takes back focus lost since the last refresh. It has no effect while wantsKeyboard is false,
    // since becomeFirstResponder then refuses.
    if (usingBluetoothKeyboard && !isFirstResponder())
        becomeFirstResponder();
}

void IOSViewController::insertText(const char* utf8)
{
    if (!utf8)
        return;
    // UTF-8 to UTF-16 code units, each handed to the keyboard in order.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t cp = 0;
        int extra = 0;
        if (*s < 0x80)
            cp = *s;
        else if ((*s & 0xE0) == 0xC0)
            cp = *s & 0x1F, extra = 1;
        else if ((*s & 0xF0) == 0xE0)
            cp = *s & 0x0F, extra = 2;
        else if ((*s & 0xF8) == 0xF0)
            cp = *s & 0x07, extra = 3;
        else {
            // A stray continuation byte or an invalid lead byte is skipped alone, and decoding
            // resumes at the next byte.
            ++s;
            continue;
        }
        ++s;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++s) {
            // The terminating zero is not a continuation byte, so a sequence cut short at the end
            // of the string stops here and never reads past it. The offending byte is not
            // consumed; the outer loop examines it again as a possible start.
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
        }
        if (!ok)
            continue;
        // Code points above the 16-bit range go out as a surrogate pair, high half first. For
        // U+1F600 the remainder is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            OsKeyboardInjectKey(0xD800 + (cp >> 10));
            OsKeyboardInjectKey(0xDC00 + (cp & 0x3FF));
        } else {
            OsKeyboardInjectKey(cp);
        }
    }
}

void IOSViewController::deleteBackward() { OsKeyboardInjectKey(8); }

void IOSViewController::keyboardAppearing()
{
    // Updated before the event is sent, since opening and closing send the same event and only
    // this flag tells them apart.
    softKeyboardOut = true;
    if (wantsKeyboard)
        OsSendPlatformEvent(10, nullptr);
}

void IOSViewController::keyboardDisappearing()
{
    softKeyboardOut = false;
    if (wantsKeyboard)
        OsSendPlatformEvent(10, nullptr);
}

// ---- Other services ----

void IOSViewController::ShowAlertBox(const char* title, const char* message)
{
    // No caller; the host has no alert layer of its own yet, so the alert is logged with its one button.
    SDL_Log("Alert: %s: %s [OK]", title ? title : "", message ? message : "");
}

void IOSViewController::outputAccelerationData(double x, double y, double z)
{
    if (g_settings.shakeSwitch) {
        // A shake is a jolt of more than 0.7 g on at least two axes since the previous sample.
        const double sample[3] = {x, y, z};
        // The first sample has nothing to be compared with and counts no jolts. Going from (0, 0,
        // -1) to (0.9, 0.8, -1) jolts two axes and counts as a shake.
        int32_t jolted = 0;
        for (int i = 0; i < 3; ++i)
            jolted += m_haveSample && std::fabs(sample[i] - m_lastSample[i]) > 0.7 ? 1 : 0;
        std::copy(sample, sample + 3, m_lastSample);
        m_haveSample = true;
        // Timed on the refresh clock, so one long shake changes the track at most about once a
        // second.
        if (jolted >= 2 && m_previousRefresh - m_lastShakeTime > 1.0) {
            OsUserMusicRandomTrack();
            m_lastShakeTime = m_previousRefresh;
        }
    }

    // Converts to metres per second squared. The flip has a wide dead band so that it does not
    // flutter near level: x = -0.6 gives -5.88 and flips, x = 0.4 gives 3.92 and changes nothing,
    // x = 0.6 gives 5.88 and flips back.
    const double tx = x * 9.8, ty = y * 9.8, tz = z * 9.8;
    if (tx < -5.0 && !tiltFlipped)
        tiltFlipped = true;
    else if (tx > 5.0 && tiltFlipped)
        tiltFlipped = false;
    const double sign = tiltFlipped ? -1.0 : 1.0;
    // The x and y axes change places on the way out, and the flip negates both but leaves z alone.
    OsMotionStore(float(ty * sign), float(tx * sign), float(tz));

    // Starts from the current code, so a device held between positions, such as x = 0.5 and y =
    // 0.5, keeps its last orientation. The x axis is tested first and wins if both pass 0.75.
    int32_t code = g_settings.orientation;
    if (x >= 0.75)
        code = 4;
    else if (x <= -0.75)
        code = 3;
    else if (y <= -0.75)
        code = 1;
    else if (y >= 0.75)
        code = 2;
    if (code != g_settings.orientation) {
        g_settings.orientation = code;
        SDL_Log("%d", code);
    }
}

void IOSViewController::presentPopoverView() { SDL_Log("popover: not available on this host"); }

void IOSViewController::cycleInterstitial() { SDL_Log("interstitial: not available on this host"); }

void IOSViewController::IsTouch() { OsMoviePlayer().IsTouch(); }

void IOSViewController::moviePause(bool pause) { OsMoviePlayer().moviePause(pause); }

void IOSViewController::userActivityWasContinued() { SDL_Log("Handoff continuing on another device"); }

void IOSViewController::playlistChanged()
{
    const char* name = OsUserMusicPlaylistName();
    if (name[0])
        OsUserMusicSetPlaylist(name);
}

void OsViewControllerPlaylistChanged()
{
    // The library notice is served the same with or without a woken view controller.
    if (IOSViewController* vc = g_instance)
        vc->playlistChanged();
    else if (const char* name = OsUserMusicPlaylistName(); name[0])
        OsUserMusicSetPlaylist(name);
}

void OsViewControllerSetLastFrameTime(double seconds)
{
    if (IOSViewController* vc = g_instance)
        vc->setLastFrameTime(seconds);
}

void OsMovieViewMetrics(float* physWidth, float* physHeight, float* contentScale)
{
    IOSViewController* vc = g_instance;
    // Both sizes must be known, otherwise all three values come from the fallback, so that size
    // and scale always belong together.
    if (vc && vc->physWidth > 0 && vc->physHeight > 0) {
        *physWidth = float(vc->physWidth);
        *physHeight = float(vc->physHeight);
        *contentScale = vc->contentScale;
        return;
    }
    *physWidth = static_cast<float>(OsScreenWidth());
    *physHeight = static_cast<float>(OsScreenHeight());
    *contentScale = 1.0f;
}

void OsShowCustomController()
{
    if (IOSViewController* vc = g_instance) {
        // Raised before the virtual call so an override already sees it; viewWillAppear lowers it
        // again.
        vc->showingCustomView = true;
        vc->showCustomController();
    }
}

// ---- Platform functions ----

int32_t OsScreenWidth()
{
    IOSViewController* vc = g_instance;
    // The 1024 x 768 default serves callers that ask before awakeFromNib has measured the
    // framebuffer.
    return vc && vc->screenWidth > 0 ? vc->screenWidth.load() : 1024;
}

int32_t OsScreenHeight()
{
    IOSViewController* vc = g_instance;
    return vc && vc->screenHeight > 0 ? vc->screenHeight.load() : 768;
}

void OsServeUiRequests()
{
    if (IOSViewController* vc = g_instance)
        vc->serveRequests();
    // A thread may also wait for work of the UI layer's run loop.
    UiRunLoopServeWaiting();
}

const char* OsDocumentsPath(const char* name)
{
    // One buffer per thread: the returned pointer is good until the same thread calls again, so
    // callers that keep the path must copy it. A null or empty name yields the folder itself.
    thread_local std::string path;
    path = OsHostGetFolders().userFolder;
    if (name && *name) {
        path += "/";
        path += name;
    }
    return path.c_str();
}

namespace {

// A user-file name stays inside the user folder: relative, and no ".." component.
bool StaysInUserFolder(const char* name)
{
    if (!name || !*name || name[0] == '/')
        return false;
    const std::string n(name);
    size_t start = 0;
    // The comparison includes the end so that a trailing slash yields one last empty part. Whole
    // components are compared: "a/../b" is refused, while "a..b" passes.
    while (start <= n.size()) {
        const size_t end = n.find('/', start);
        const std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

// The first argument is ignored. A refused name and a failed removal, including that of a file
// that does not exist, both return 3; 0 means the file was removed.
int32_t OsDeleteUserFile(int32_t, const char* name)
{
    if (!StaysInUserFolder(name)) {
        SDL_Log("couldn't delete prefs plist file: %s", "name outside the user folder");
        return 3;
    }
    const std::string path = OsDocumentsPath(name);
    if (std::remove(path.c_str()) != 0) {
        SDL_Log("couldn't delete prefs plist file: %s", std::strerror(errno));
        return 3;
    }
    return 0;
}
