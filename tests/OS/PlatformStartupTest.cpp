// The platform's start-up, refresh and lifecycle through the real entry points: the application loop, the shell's
// launch, the game view controller's waking and refresh, the GL view and the platform delegate.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <enet/enet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "OS/EAGLView.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSReachability.h"
#include "OS/IOSViewController.h"
#include "OS/MainHooks.h"
#include "OS/MainViewController.h"
#include "OS/OsCloud.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsLifecycle.h"
#include "OS/OsMoviePlayer.h"
#include "OS/OsNet.h"
#include "OS/OsRemoteFile.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"
#include "OS/QXAppDelegate.h"
#include "testkit/Headless.h"
#include "testkit/MovieWriter.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

// The interfaces the reachability watcher sees: loopback always, an outside one while the network is up.
std::atomic<bool> g_networkUp{true};
bool TestInterfaces(std::vector<OsNetInterface>& out)
{
    out.push_back({IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET});
    if (g_networkUp)
        out.push_back({IFF_UP | IFF_RUNNING, AF_INET});
    return true;
}

// Lifecycle codes as the engine hears them ("25:2" for code 25 with status 2), with the launch hook's mark.
std::vector<std::string> g_events;
void RecordCode(uint32_t code, const void* record)
{
    // The input codes of the touch and key layer are not lifecycle codes.
    if ((code >= 1 && code <= 7) || code == 23)
        return;
    if (code == 25)
        g_events.push_back("25:" + std::to_string(*static_cast<const int32_t*>(record)));
    else
        g_events.push_back(std::to_string(code));
}
std::vector<std::string> TakeEvents()
{
    std::vector<std::string> e;
    e.swap(g_events);
    return e;
}

class MarkedLaunch : public MainCustomCommand {
public:
    void finishedLaunching() override
    {
        g_events.push_back("launch hooks");
        MainCustomCommand::finishedLaunching();
    }
};

double g_startupCloudNow = 1000.0;
double CloudClock() { return g_startupCloudNow; }

// What the engine's start would see of the device (its settings defaults follow the phone flag).
std::atomic<int32_t> g_phoneAtEngineStart{-1};
int32_t EngineStarts()
{
    g_phoneAtEngineStart = OsDeviceIsPhone();
    return 1;
}
int32_t GameThreadRuns() { return 1; }

// Everything process-wide the platform start-up touches, set as the process entry sets it.
class PlatformStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testkit::UseHeadlessDevices();
        m_folders.WriteData("movies/intro.m4v", testkit::Mp4Movie(600, 1800)); // 3 seconds
        m_folders.WriteUser("iCloud/Documents/QZCloudSave0.mps", "zero");
        AddTrack("1.mp3");
        AddTrack("2.mp3");
        m_folders.Install();
        OsBundleIndexReset();
        OsTimeInit();
        OsInputReset();
        OsAppDelegateReset();
        g_events.clear();
        g_phoneAtEngineStart = -1;
        g_networkUp = true;
        OsReachabilitySetInterfaceSource(TestInterfaces);
        g_startupCloudNow = 1000.0;
        OsCloudReset();
        OsCloudSetClock(CloudClock);
        OsCloudSetContainerName("QZCloudSave");
        OsUserMusicReset();
        GameRandomSeed(3);
        OsEngineEntry engine;
        engine.startFirstFrame = EngineStarts;
        engine.ensureMainThread = GameThreadRuns;
        OsSetEngineEntry(engine);
        OsSetPlatformEventSink(RecordCode);
        OsSetCustomCommandHook(&m_custom);
        OsSetStatEventHook(&m_stat);
    }
    void TearDown() override
    {
        OsSetStatEventHook(nullptr);
        OsSetCustomCommandHook(nullptr);
        OsSetPlatformEventSink(nullptr);
        OsSetEngineEntry(OsEngineEntry{});
        OsMoviePlayer().movieStop();
        OsUserMusicReset();
        OsCloudReset();
        OsCloudSetClock(nullptr);
        OsReachabilitySetInterfaceSource(nullptr);
        OsBundleIndexReset();
    }
    void AddTrack(const std::string& name) const
    {
        m_folders.WriteUser("Music/VRXQZ/" + name, testkit::SilentLayer3Frames(4));
    }

    testkit::TempFolders m_folders;
    MarkedLaunch m_custom;
    MainStatEvent m_stat;
};

// The shell's delegate with a script run at every pass of the application loop; the loop is quit once the
// script says it is done, or after a minute (a hang guard, generous for a loaded machine).
class ScriptedApp : public QXAppDelegate {
public:
    explicit ScriptedApp(std::function<bool()> script) : m_script(std::move(script)) {}
    void runLoopPass() override
    {
        QXAppDelegate::runLoopPass();
        if (m_quitAsked)
            return;
        if (m_deadline == 0.0)
            m_deadline = OsTimeSeconds() + 60.0;
        m_done = m_script();
        if (m_done || OsTimeSeconds() > m_deadline) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            m_quitAsked = true;
        }
    }
    bool done() const { return m_done; }

private:
    std::function<bool()> m_script;
    double m_deadline = 0.0;
    bool m_quitAsked = false, m_done = false;
};

TEST_F(PlatformStartupTest, ApplicationLoopBringsEveryPlatformServiceUp)
{
    constexpr int32_t kBigFile = 200000;
    m_folders.WriteData("big.dat", std::string(kBigFile, 'r'));
    OsDeviceDetectFrom("iPhone2,1", false); // facts from before: a phone
    OsUserMusicSetMode(1);                  // queue mode: the track count shows a re-selected playlist
    OsUserMusicSetPlaylist("VRXQZ");
    ASSERT_EQ(OsUserMusicTrackCount(), 2);

    int32_t phone = -1, model = -1, tier = -1;
    std::string slot0AtLaunch;
    OsFile* big = nullptr;
    std::vector<char> bigBuffer(kBigFile);
    bool readAheadDone = false;
    int step = 0;
    ScriptedApp app([&] {
        if (step == 0) {
            step = 1;
            phone = OsDeviceIsPhone();
            model = OsDeviceModelId();
            tier = OsDevicePerformanceTier();
            const iCloudSaveData* slot0 = OsCloudSaveSlot(0);
            slot0AtLaunch = slot0 ? std::string(slot0->m_pData.begin(), slot0->m_pData.end()) : "<none>";
            // A read queued for the read-ahead thread, a movie asked for as an engine thread asks, the network
            // gone, a track added to the playlist and a cloud document written 31 seconds after the first load.
            if (OsFileOpen(OS_FILE_DATA, &big, "BIG.DAT", OS_FILE_READ_AHEAD) == OS_FILE_OK)
                OsFileRead(big, bigBuffer.data(), kBigFile);
            OsMoviePlayer().RequestMovie("movies\\intro", true, false, 1.0f);
            g_networkUp = false;
            AddTrack("3.mp3");
            m_folders.WriteUser("iCloud/Documents/QZCloudSave2.mps", "two");
            g_startupCloudNow += 31.0;
            return false;
        }
        // Slice 0 only asks whether the read-ahead thread has completed the read; it reads nothing itself.
        readAheadDone = readAheadDone || (big && OsFileServeReadAhead(big, 0) == 1);
        const bool networkNotice = std::find(g_events.begin(), g_events.end(), "25:0") != g_events.end();
        return readAheadDone && OsMoviePlayer().MovieState() == MOVIE_STATE_PLAYING && networkNotice &&
               OsUserMusicTrackCount() == 3 && OsCloudSaveSlot(2) != nullptr;
    });
    EXPECT_EQ(OsApplicationMain(app), 0);
    EXPECT_TRUE(app.done()) << "read-ahead " << readAheadDone << ", movie " << OsMoviePlayer().MovieState()
                            << ", tracks " << OsUserMusicTrackCount() << ", slot 2 "
                            << (OsCloudSaveSlot(2) != nullptr);

    // The host is a desktop-class device: a tablet layout, the values no table row gives, known before the
    // engine starts.
    EXPECT_EQ(g_phoneAtEngineStart, 0);
    EXPECT_EQ(phone, 0);
    EXPECT_EQ(model, 26);
    EXPECT_EQ(tier, 18);
    // The cloud query ran at launch; the refresh of the container brought the later document.
    EXPECT_EQ(slot0AtLaunch, "zero");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(std::all_of(bigBuffer.begin(), bigBuffer.end(), [](char c) { return c == 'r'; }));
    OsFileClose(big);
    // The network status follows the launch hooks, then every change; the quit ends the list.
    const std::vector<std::string> expected{"launch hooks", "25:2", "25:0", "0"};
    EXPECT_EQ(g_events, expected);
}

// ---- The refresh and the GL view, on a woken game view controller ----

class RefreshTest : public PlatformStartupTest {
protected:
    void SetUp() override
    {
        PlatformStartupTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0);
    }
    void TearDown() override
    {
        PlatformStartupTest::TearDown();
        SDL_Quit();
    }
};

SDL_Event FingerDown(float x, float y)
{
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(RefreshTest, MoviesAreServedByTheRefreshAndKeepTheFramebufferUntilATouchSkipsThem)
{
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(320, 200));
    vc.viewWillAppear();
    IOSMoviePlayer& movie = OsMoviePlayer();
    movie.SetLabelSettings("System", 20.0f, true);
    movie.AddMovieText("Skip", false);

    movie.RequestMovie("movies\\intro", true, false, 1.0f);
    vc.drawFrame(); // served, and the player reports ready on the same refresh
    EXPECT_EQ(movie.request_PlayMovie.load(), 0);
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);

    // While the movie shows, a new window size does not re-create the framebuffer.
    SDL_SetWindowSize(static_cast<SDL_Window*>(vc.view()->window()), 400, 240);
    vc.view()->layoutSubviews();
    EXPECT_EQ(vc.view()->framebufferWidth, 320);
    movie.request_StopMovie = 1; // a stop pending holds it too, even with the movie gone
    movie.moviePlayBackDidFinish();
    vc.view()->layoutSubviews();
    EXPECT_EQ(vc.view()->framebufferWidth, 320);
    movie.request_StopMovie = 0;

    movie.moviePlay("movies\\intro", true, false, 1.0f);
    vc.drawFrame();
    ASSERT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);
    // A touch begun on the GL view skips the skippable movie (showing its text on the way).
    EXPECT_TRUE(vc.view()->handleTouchEvent(FingerDown(0.5f, 0.5f)));
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_NONE);
    EXPECT_FALSE(movie.IsMovieShowing());
    vc.view()->layoutSubviews();
    EXPECT_EQ(vc.view()->framebufferWidth, 400);
    EXPECT_EQ(OsScreenWidth(), 400);

    // An unskippable movie only shows its text.
    movie.moviePlay("movies\\intro", false, false, 1.0f);
    vc.drawFrame();
    vc.view()->handleTouchEvent(FingerDown(0.2f, 0.2f));
    EXPECT_EQ(movie.MovieState(), MOVIE_STATE_PLAYING);
    ASSERT_NE(movie.Label(), nullptr);
    EXPECT_EQ(movie.Label()->text, "Skip");
}

TEST_F(RefreshTest, HardwareKeyboardCheckRunsBeforeTheRequestsAreServed)
{
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    vc.drawFrame(); // the start-up dismissal
    EXPECT_FALSE(vc.isFirstResponder());

    // Text input is wanted; a check and a dismissal arrive for the same refresh. The check comes first: it finds
    // no on-screen keyboard, so a hardware keyboard serves, and the dismissal then keeps the text input.
    vc.summonKeyboard();
    vc.usingBluetoothKeyboard = false;
    vc.checkBluetooth = true;
    vc.request_HideKeyboard = true;
    vc.drawFrame();
    EXPECT_FALSE(vc.checkBluetooth);
    EXPECT_TRUE(vc.usingBluetoothKeyboard);
    EXPECT_FALSE(vc.wantsKeyboard);
    EXPECT_TRUE(vc.isFirstResponder());
    EXPECT_TRUE(SDL_IsTextInputActive());

    // With a hardware keyboard in use the controller is made first responder again whenever it is not.
    vc.wantsKeyboard = true;
    vc.resignFirstResponder();
    vc.drawFrame();
    EXPECT_TRUE(vc.isFirstResponder());
}

// A file server that hangs up on every client as soon as it connects.
class HangUpServer {
public:
    HangUpServer()
    {
        EXPECT_TRUE(NetInitialize());
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        m_host = enet_host_create(&address, 1, 2, 0, 0);
        ENetAddress bound{};
        if (m_host)
            enet_socket_get_address(m_host->socket, &bound);
        m_port = bound.port;
        m_thread = OsThreadCreate(&HangUpServer::Run, this, 0, "TestFileServer", 0, 1);
    }
    ~HangUpServer()
    {
        m_stop = true;
        OsThreadJoin(m_thread);
        OsThreadDestroy(m_thread);
        if (m_host)
            enet_host_destroy(m_host);
    }
    uint16_t Port() const { return m_port; }

private:
    static void Run(void* self)
    {
        auto& s = *static_cast<HangUpServer*>(self);
        for (int i = 0; i < 60000 && !s.m_stop && s.m_host; ++i) {   // at most about a minute
            ENetEvent e;
            if (enet_host_service(s.m_host, &e, 1) <= 0)
                continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                enet_peer_disconnect(e.peer, 0);
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
    }

    ENetHost* m_host = nullptr;
    uint16_t m_port = 0;
    OsThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

TEST_F(RefreshTest, TheRefreshServicesTheFileServerConnection)
{
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    vc.drawFrame();
    HangUpServer server;
    // The waits only stop a hang: a loopback connection and its hang-up come at once.
    ASSERT_EQ(OsRemoteFileStart("127.0.0.1", server.Port(), 30000), 1);
    // Only servicing the connection hears the server hang up; the refresh does it after the touch ageing.
    for (int i = 0; i < 30000 && OsRemoteFileIsConnected(); ++i) {
        vc.drawFrame();
        OsSleepMicroseconds(1000);
    }
    EXPECT_FALSE(OsRemoteFileIsConnected());
    OsRemoteFileStop();
}

TEST_F(RefreshTest, AShakeSkipsToAnotherTrackAtMostOnceASecond)
{
    for (const char* t : {"3.mp3", "4.mp3", "5.mp3"})
        AddTrack(t);
    OsUserMusicSetPlaylist("VRXQZ");
    IOSViewController vc;
    ASSERT_TRUE(vc.awakeFromNib(64, 64));
    OsUserMusicPlay();
    ASSERT_TRUE(OsUserMusicIsPlaying());

    struct Sample {
        double refreshTime, x, y, z;
        bool changes;
    };
    const Sample samples[] = {
        {10.0, 0.0, 0.0, -1.0, false}, // the first sample is only stored
        {10.0, 0.9, 0.0, -1.0, false}, // one axis jolted: no shake
        {10.0, 0.0, 0.8, -1.0, true},  // x and y jolted
        {10.5, 0.9, 0.0, -1.0, false}, // a shake half a second after the last
        {11.0, 0.0, 0.9, -1.0, false}, // exactly one second after: not more than one
        {11.1, 0.9, 0.0, -1.0, true},
        {12.5, 1.5, 0.6, -1.0, false}, // jolts of 0.6 and 0.6: not more than 0.7
    };
    for (const Sample& s : samples) {
        const int32_t before = OsUserMusicCurrentTrack();
        vc.setLastFrameTime(s.refreshTime);
        vc.outputAccelerationData(s.x, s.y, s.z);
        EXPECT_EQ(OsUserMusicCurrentTrack() != before, s.changes) << s.refreshTime;
        EXPECT_TRUE(OsUserMusicIsPlaying());
    }

    // Paused music is not skipped.
    OsUserMusicPause();
    const int32_t paused = OsUserMusicCurrentTrack();
    vc.setLastFrameTime(20.0);
    vc.outputAccelerationData(0.0, 0.0, -1.0);
    vc.outputAccelerationData(1.0, 1.0, -1.0);
    EXPECT_EQ(OsUserMusicCurrentTrack(), paused);
}

// ---- The lifecycle, through the shell's launch ----

TEST_F(RefreshTest, LifecycleCallsPauseAndResumeMusicAndMovieAndEndTheWatchers)
{
    OsUserMusicSetMode(0);
    OsUserMusicSetPlaylist("VRXQZ");
    OsCloudSetKeyValueMode(true);
    QXAppDelegate app;
    ASSERT_TRUE(app.launch(true));
    MainViewController& vc = *app.GetMainViewController();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"launch hooks", "25:2"}));
    ASSERT_NE(OsCloudAccess(), nullptr);

    OsUserMusicPlay();
    OsMoviePlayer().RequestMovie("movies\\intro", false, true, 1.0f);
    vc.drawFrame();
    ASSERT_EQ(OsMoviePlayer().MovieState(), MOVIE_STATE_PLAYING);

    struct Row {
        const char* call;
        std::vector<std::string> codes;
        bool musicPlays, moviePlays, animating, keyValueObserved, networkNoticed;
    };
    const Row rows[] = {
        {"resign", {"21", "8"}, false, false, false, true, true},
        {"background", {}, false, false, false, true, true},
        {"foreground", {}, false, false, false, true, true},
        {"active", {"9"}, false, true, true, true, true},
        {"play music", {}, true, true, true, true, true},
        {"terminate", {"0"}, false, true, false, false, false},
    };
    for (const Row& r : rows) {
        const std::string call = r.call;
        if (call == "resign")
            app.willResignActive();
        else if (call == "background")
            app.didEnterBackground();
        else if (call == "foreground")
            app.willEnterForeground();
        else if (call == "active")
            app.didBecomeActive();
        else if (call == "play music")
            OsUserMusicPlay();
        else if (call == "terminate")
            app.willTerminate();
        EXPECT_EQ(TakeEvents(), r.codes) << call;
        EXPECT_EQ(OsUserMusicIsPlaying(), r.musicPlays) << call;
        ASSERT_NE(OsMoviePlayer().Player(), nullptr) << call;
        EXPECT_EQ(OsMoviePlayer().Player()->playing, r.moviePlays) << call;
        EXPECT_EQ(vc.isAnimating(), r.animating) << call;
        EXPECT_EQ(OsCloudAccess()->observing(), r.keyValueObserved) << call;
        // The network comes and goes: the watcher posts code 25 with the new status while it is observed.
        g_networkUp = !g_networkUp;
        OsReachabilityService();
        const std::vector<std::string> notice = TakeEvents();
        if (r.networkNoticed)
            EXPECT_EQ(notice, (std::vector<std::string>{g_networkUp ? "25:2" : "25:0"})) << call;
        else
            EXPECT_TRUE(notice.empty()) << call;
    }
    app.releaseViews();
}

} // namespace
