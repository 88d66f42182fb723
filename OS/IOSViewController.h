#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "OS/OsShell.h"

class EAGLView;
struct OsMutex;

// The game view controller: brings the platform layer up, owns the GL view, and runs the display-link service
// routine `drawFrame` on the UI thread at every refresh. Exactly one exists; platform functions reach it through
// Instance().
class IOSViewController {
public:
    IOSViewController();
    virtual ~IOSViewController();
    IOSViewController(const IOSViewController&) = delete;
    IOSViewController& operator=(const IOSViewController&) = delete;

    static IOSViewController* Instance();

    // Brings the platform layer up and creates the view and its GL context. False when the start cannot go on
    // (no window, no GL context, the context cannot be made current, or the engine's start-up hook says no).
    bool awakeFromNib(int32_t windowWidth = 1280, int32_t windowHeight = 720);

    void startAnimation();
    void stopAnimation();
    int64_t animationFrameInterval() const { return m_animationFrameInterval; }
    void setAnimationFrameInterval(int64_t interval);
    bool isAnimating() const { return m_animating; }
    void viewWillAppear();
    void viewWillDisappear();
    void didReceiveMemoryWarning();

    // The display-link service routine.
    void drawFrame();
    // Any thread: presents through the UI thread's present step (see OsSwapBuffers).
    void swapBuffers();
    // Serves the pending request flags now (the UI thread calls this while it waits on engine threads).
    void serveRequests();

    // Set by drawFrame when the game thread has ended: the application loop ends the process with status 0.
    bool processEndRequested() const { return m_processEnd; }
    // Presents counted in the current refresh.
    int32_t presentCount() const { return m_presentCount; }
    bool needsDisplay() const { return m_needsDisplay; }

    // Text entry and other view-controller services. The first responder takes text input (the host's text
    // input is on while it is).
    void summonKeyboard();
    void dismissKeyboard();
    bool canBecomeFirstResponder() const { return wantsKeyboard; }
    bool becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }
    // The refresh's hardware keyboard check and keyboard focus, run before the requests are served.
    void checkHardwareKeyboard();
    void insertText(const char* utf8);
    void deleteBackward();
    void keyboardAppearing();
    void keyboardDisappearing();
    void ShowAlertBox(const char* title, const char* message);
    // One accelerometer sample in units of gravity: shake, tilt and device orientation. This host has no motion
    // sensor; samples come from whoever feeds them.
    void outputAccelerationData(double x, double y, double z);
    void presentPopoverView();
    void cycleInterstitial();
    void userActivityWasContinued();
    // The media library's change notice: selects the stored playlist again.
    void playlistChanged();
    // The movie module's view-controller entry points (OsMoviePlayer): a touch begun while a movie plays, and the
    // platform's pause and resume.
    void IsTouch();
    void moviePause(bool pause);
    // A custom view asked for by the engine or the online service (OsShowCustomController); the shell answers it.
    virtual void showCustomController() {}
    void setLastFrameTime(double seconds) { m_previousRefresh = seconds; }

    EAGLView* view() const { return m_view; }

    bool usingBluetoothKeyboard = false, softKeyboardOut = false, wantsKeyboard = false, checkBluetooth = false;
    // The movie requests are the movie module's (OsMoviePlayer().request_PlayMovie, request_StopMovie).
    std::atomic<bool> request_SwapBuffers{false}, request_ShowKeyboard{false}, request_HideKeyboard{true};
    std::atomic<int32_t> screenWidth{0}, screenHeight{0};
    int32_t physWidth = 0, physHeight = 0;
    bool showingCustomView = false;
    float contentScale = 1.0f;
    bool firstRecording = false;
    bool tiltFlipped = false;

private:
    void presentStep();

    EAGLView* m_view = nullptr;
    OsMutex* m_uiMutex = nullptr;
    bool m_animating = false;
    bool m_startupCalled = false;
    int64_t m_animationFrameInterval = 1;
    double m_previousRefresh = 0.0;
    int32_t m_presentCount = 0;
    bool m_needsDisplay = false;
    bool m_dropKeyboardFocus = false;
    bool m_processEnd = false;
    bool m_firstResponder = false;
    double m_lastSample[3] = {};
    bool m_haveSample = false;
    double m_lastShakeTime = 0.0;
};
