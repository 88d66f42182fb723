// The account service as the player meets it: the game's shell launched as the game launches it, pointed at a
// loopback service by the settings of its user folder, its screens driven by clicks and typed keys through the UI
// run loop. Signing in shows the signed-in state and lets the game's telemetry out; with no service the sign-in says
// so and "Play offline" still starts the game; replies that fail the service's checks are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Code/Core/UsageTelemetry.h"
#include "OS/AppEngineHooks.h"
#include "OS/LegalSplash.h"
#include "OS/MainHooks.h"
#include "OS/MainViewController.h"
#include "OS/OsApplication.h"
#include "OS/OsDevice.h"
#include "OS/OsReachability.h"
#include "OS/OsShellBridges.h"
#include "OS/QXAppDelegate.h"
#include "OS/ServiceAddress.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxHttp.h"
#include "online/QxPlayerInfo.h"
#include "online/QxTelemetry.h"
#include "online/QxUtil.h"
#include "online/SaveData.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/FakeService.h"
#include "testkit/SampleWorld.h"
#include "testkit/ServiceCipherServer.h"
#include "testkit/TempFolders.h"

namespace accountservicetest {

using testkit::FakeReply;
using testkit::FakeRequest;

double g_now = 0.0;
double Now() { return g_now; }
bool g_networkUp = true;
bool Interfaces(std::vector<OsNetInterface>& out)
{
    out.clear();
    if (g_networkUp)
        out.push_back({IFF_UP | IFF_RUNNING, AF_INET});
    return true;
}
uint32_t TelemetryMilliseconds() { return 1000; }

// A loopback port that nothing listens on.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return 9;
    }
    close(fd);
    return ntohs(addr.sin_port);
}

// Raw deflate undone; empty when the stream is refused.
std::string InflateRaw(const std::string& data)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    std::string out(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// The account the loopback service knows.
constexpr const char* kEmail = "player.one@sample.test";
constexpr const char* kPassword = "Correct-Horse 7";
constexpr const char* kTicket = "TK+77/ab=";
constexpr const char* kAccountId = "VX77";
constexpr const char* kNickname = "PlayerOne";
constexpr const char* kAvatarPath = "../images/avatars/p1.png";

class AccountServiceTest : public ::testing::Test {
protected:
    AccountServiceTest()
        : m_fake({"prod-games.localhost", "prod-titles.localhost", "prod-avatars.localhost", "prod-www.localhost"}),
          m_salt(testkit::MakeRandomTitleKeySalt()), m_cipher(m_salt)
    {
    }
    void SetUp() override
    {
        qxShutdown();
        m_folders.Install();
        ASSERT_TRUE(testkit::AlertBoxImages::WriteRootViewImages(m_folders.DataFolder()));
        std::string table;
        for (const auto& [key, value] : testkit::SampleShellTexts())
            table += "\"" + key + "\" = \"" + value + "\";\n";
        m_folders.WriteData(testkit::kSampleShellTable, table);
        m_folders.WriteData(std::string("en.lproj/") + testkit::kSampleShellTable, table);
        // The texts are read from the bundle once a process: a test before may have read another folder's.
        Localization::setCurrentLanguage("en", false);
        Localization::removeStoredLanguages();
        g_networkUp = true;
        OsReachabilitySetInterfaceSource(Interfaces);
        g_now = 1000.0;
        UiSetClock(Now);
        UiRunLoopReset();
        SaveData::cleanUp();
        OsSetCustomCommandHook(&m_custom);
        OsSetStatEventHook(&m_stat);
        m_fake.SetHandler([this](const FakeRequest& req) { return Answer(req); });
    }
    void TearDown() override
    {
        Quit();
        m_fake.ReleaseHeld();
        m_fake.DropHandler();
        OsSetCustomCommandHook(nullptr);
        OsSetStatEventHook(nullptr);
        UiSetClock(nullptr);
        OsReachabilitySetInterfaceSource(nullptr);
        utilSetHostTable(nullptr);
        httpSetCaFile(nullptr);
        UsageTelemetry::SetHooks(UsageTelemetryHooks::Defaults());
        UsageTelemetry::Reset();
    }

    // The player's settings: the service's address and the certificate of its test authority, and the title key.
    void WriteSettings(int port)
    {
        m_folders.WriteUser("shell.cfg", "TitleKeySalt=" + m_salt + "\nServiceDomain=localhost:" +
                                             std::to_string(port) + "\nServiceCaFile=" + m_fake.CaFile() + "\n");
    }

    // The game starts, as its executable starts it, and runs through its splash screens to the sign-in screen.
    void Launch()
    {
        m_app = std::make_unique<QXAppDelegate>();
        ASSERT_TRUE(m_app->launch(false));
        ASSERT_TRUE(RunUntil([this] { return Top() != "legal" && Top() != "icon"; }));
    }
    void Quit()
    {
        AlertBox::cleanUp();
        if (m_app && m_app->kinhallViewController)
            m_app->kinhallViewController->getView()->mServices()->cancel();
        m_app.reset();
        qxShutdown();
        SaveData::cleanUp();
        UiRunLoopReset();
        authSetSignOutReason(0);
    }

    Kinhall* Root() const { return m_app->kinhallViewController->getView(); }
    SignInScreen* SignIn() const { return Root()->signInScreen(); }

    // What is on screen: the top controller of the navigation stack.
    std::string Top() const
    {
        UiViewController* top = m_app->navigationController->topViewController();
        if (dynamic_cast<LegalSplash*>(top))
            return "legal";
        if (dynamic_cast<SplashViewController*>(top))
            return "icon";
        if (dynamic_cast<KinhallViewController*>(top))
            return "service";
        if (dynamic_cast<MainViewController*>(top))
            return "game";
        return "?";
    }

    // Passes of the UI thread's loop, a 60th of a second apart, until the condition holds (the network's threads
    // are given time between them); false after a generous hang guard.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Step(double seconds)
    {
        g_now += seconds;
        UiRunLoopRunDue();
    }
    void Wait(double seconds)
    {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0)
            Step(1.0 / 60.0);
    }

    // The centre of a view in window points.
    static UiPoint Centre(const UiView& v)
    {
        UiTransform toWindow;
        for (const UiView* p = &v; p; p = p->superview())
            toWindow = p->toSuperview().after(toWindow);
        return toWindow.apply({v.frame().width / 2.0f, v.frame().height / 2.0f});
    }
    // A click at the centre of a view, as the host hands the mouse to the shell.
    void Click(UiView& v)
    {
        const UiPoint c = Centre(v);
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(c.x);
            e.button.y = static_cast<Sint32>(c.y);
            m_app->handleViewEvent(e);
        }
        Step(1.0 / 60.0);
    }
    // The front-most shown button with that title whose centre is on the screen; null when there is none.
    static UiButton* FindButton(UiView& v, const std::string& title)
    {
        if (v.hidden())
            return nullptr;
        UiButton* found = nullptr;
        if (auto* b = dynamic_cast<UiButton*>(&v); b && b->text() == title) {
            const UiPoint c = Centre(*b);
            if (c.x > 0.0f && c.x < QXAppDelegate::kScreenWidth && c.y > 0.0f && c.y < QXAppDelegate::kScreenHeight)
                found = b;
        }
        for (const std::shared_ptr<UiView>& s : v.subviews())
            if (UiButton* inner = FindButton(*s, title))
                found = inner;
        return found;
    }
    // Clicks the button with that title once it shows, stands still and takes clicks.
    bool ClickButton(const std::string& title)
    {
        UiButton* button = nullptr;
        UiPoint last{-1.0f, -1.0f};
        const bool shown = RunUntil([&] {
            UiView* top = m_app->window->rootViewController()->view().get();
            button = FindButton(*top, title);
            if (!button || !button->isEnabled())
                return false;
            const UiPoint c = Centre(*button);
            const bool still = c.x == last.x && c.y == last.y;
            last = c;
            return still;
        });
        if (!shown)
            return false;
        Click(*button);
        return true;
    }
    // Clicks the field and types the text into it on the keyboard; Return ends the editing.
    void Type(UiTextField& field, const std::string& text)
    {
        Click(field);
        ASSERT_TRUE(field.isFirstResponder());
        for (size_t at = 0; at < text.size(); at += 8) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text.substr(at, 8).c_str());
            OsDispatchKeyEvent(*m_app->mainViewController, e);
        }
        SDL_Event ret{};
        ret.type = SDL_KEYDOWN;
        ret.key.keysym.sym = SDLK_RETURN;
        OsDispatchKeyEvent(*m_app->mainViewController, ret);
        Step(1.0 / 60.0);
    }
    // The player fills in the sign-in screen and clicks "Sign in".
    void SignInAs(const std::string& email, const std::string& password)
    {
        Type(*SignIn()->mEmail(), email);
        Type(*SignIn()->mPassword(), password);
        ASSERT_TRUE(ClickButton(Text("SignInSignInButtonKey")));
    }

    // Pixels of a view's area on the painted screen that differ from the area's top-left pixel: its text drawn.
    int Ink(const UiView& v)
    {
        if (!UiOverlayPaint(*m_app->window, 1280, 720, 1.0f, true))
            return -1;
        UiTransform toWindow;
        for (const UiView* p = &v; p; p = p->superview())
            toWindow = p->toSuperview().after(toWindow);
        const UiPoint a = toWindow.apply({0.0f, 0.0f}), b = toWindow.apply({v.frame().width, v.frame().height});
        const uint32_t ground = UiOverlayPixel(int(a.x) + 1, int(a.y) + 1);
        int ink = 0;
        for (int y = int(a.y) + 1; y < int(b.y) - 1; ++y)
            for (int x = int(a.x) + 1; x < int(b.x) - 1; ++x)
                ink += UiOverlayPixel(x, y) != ground ? 1 : 0;
        return ink;
    }

    // The policies gate of a first sign-in: he opens each document, closes it, and agrees.
    void AgreeToPolicies()
    {
        ASSERT_TRUE(RunUntil([this] { return Root()->viewStack().back() == Root()->getView(2); })) << Box();
        for (const char* document : {"PoliciesTOSKey", "PoliciesPrivacyKey", "EULASubTitleKey"}) {
            SCOPED_TRACE(document);
            ASSERT_TRUE(ClickButton(Text(document)));
            ASSERT_TRUE(ClickButton(Text("TOSCloseKey")));
            Wait(0.5);
        }
        ASSERT_TRUE(ClickButton(Text("PoliciesAgreeKey")));
    }

    static std::string Text(const char* key) { return Localization::getStringWithKey(key); }
    static std::string Upper(std::string t)
    {
        for (char& c : t)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return t;
    }
    // The box on screen: its title (shown in capitals) and message.
    static std::string Box()
    {
        AlertBox* box = AlertBox::currentAlertBox();
        if (!box || !box->mHeaderLabel() || !box->mMessageTextView())
            return "<none>";
        return box->mHeaderLabel()->text() + " | " + box->mMessageTextView()->text();
    }
    static std::string Expected(const char* titleKey, const char* messageKey)
    {
        return Upper(Text(titleKey)) + " | " + Text(messageKey);
    }

    // ---- the loopback service ----

    std::string Opened(const FakeRequest& req) const
    {
        const auto body = m_cipher.OpenRequest(std::vector<uint8_t>(req.body.begin(), req.body.end()));
        return body ? std::string(body->begin(), body->end()) : std::string("<refused>");
    }
    FakeReply Sealed(const std::string& xml) const
    {
        const std::vector<uint8_t> sealed = m_cipher.SealReply(std::vector<uint8_t>(xml.begin(), xml.end()), 64);
        return FakeReply{200, {}, std::string(sealed.begin(), sealed.end())};
    }
    static std::string TicketXml(const std::string& ticket, const std::string& id)
    {
        return "<Result><Status>1</Status><Ticket>" + ticket + "</Ticket><SecsUntilExpiration>3600"
               "</SecsUntilExpiration><VeltraxId>" + id + "</VeltraxId><Nickname>" + kNickname +
               "</Nickname><AvatarUrl>" + kAvatarPath + "</AvatarUrl></Result>";
    }
    // The service as the game's protocol has it: the ticket for the known account (an error for other details), the
    // avatar, the legal documents, the player's cloud settings file once uploaded, no linked accounts, presence held
    // open and telemetry taken. The sign-in reply can be made bad on purpose.
    FakeReply Answer(const FakeRequest& req)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::string& p = req.path;
        if (p.find("/auth.asmx/CreateTicketQx") != std::string::npos) {
            const std::string form = Opened(req);
            if (m_ticketReply == "malformed")
                return FakeReply{200, {}, "<Result><Stat"};
            if (m_ticketReply == "forged")
                return FakeReply{200, {}, TicketXml("FORGED", "EVIL1")};
            if (form.find("email=player.one%40sample.test&") == std::string::npos ||
                form.find("password=Correct%2DHorse%207") == std::string::npos)
                return Sealed("<Result><Status>0</Status><Error Code=\"AuthenticationFailed\" CodeEx=\"Password\" />"
                              "</Result>");
            FakeReply r = Sealed(TicketXml(kTicket, kAccountId));
            if (m_ticketReply == "tampered")
                r.body[r.body.size() / 2] ^= 0x01;
            return r;
        }
        if (p.find("/images/avatars/") != std::string::npos)
            return FakeReply{200, {{"Content-Type", "image/png"}}, "PNG-BYTES"};
        if (p.find("/legal/") != std::string::npos) {
            const size_t from = p.find("/legal/") + 7;
            const std::string type = p.substr(from, p.find('/', from) - from);
            return FakeReply{200, {}, "<Doc><Version>2</Version><Text>The " + type + " text.</Text></Doc>"};
        }
        if (p.find("GetLinkedAccountInfo") != std::string::npos)
            return Sealed("<Result><Status>1</Status></Result>");
        if (p.find("/Presence.asmx/") != std::string::npos) {
            FakeReply held;
            held.stall = true;
            return held;
        }
        if (p.find("/telemetry.asmx/SubmitCompressed") != std::string::npos)
            return Sealed("<Result><Status>1</Status><SecsUntilNextWrite>600</SecsUntilNextWrite></Result>");
        if (p.find("/cloudservices/members/qx/VX77/vrxqz/") != std::string::npos) {
            // His cloud settings file: kept from its upload (the part of the form after its headers), then found
            // and read.
            if (req.method == "POST") {
                const size_t start = req.body.find("\r\n\r\n"), end = req.body.rfind("\r\n--");
                if (start != std::string::npos && end != std::string::npos && end > start)
                    m_cloudFile = req.body.substr(start + 4, end - start - 4);
                return FakeReply{200, {}, "<Result><Status>1</Status></Result>"};
            }
            if (p.find("saveData.json") != std::string::npos && !m_cloudFile.empty())
                return FakeReply{200, {}, req.method == "GET" ? m_cloudFile : std::string()};
        }
        return FakeReply{404, {}, ""};
    }
    std::vector<FakeRequest> Traffic(const char* part) const
    {
        std::vector<FakeRequest> out;
        for (const FakeRequest& r : m_fake.Requests())
            if (r.path.find(part) != std::string::npos)
                out.push_back(r);
        return out;
    }

    testkit::TempFolders m_folders;
    testkit::FakeService m_fake;
    std::string m_salt;
    testkit::ServiceCipherServer m_cipher;
    MainCustomCommand m_custom;
    MainStatEvent m_stat;
    std::unique_ptr<QXAppDelegate> m_app;
    std::mutex m_lock;
    std::string m_ticketReply;
    std::string m_cloudFile;
};


TEST_F(AccountServiceTest, SettingsPointTheGameAtTheServiceAndKeepItsCertificatesChecked)
{
    for (const char* good : {"localhost", "localhost:8443", "svc.example-1.test:443"})
        EXPECT_TRUE(IsServiceDomainText(good)) << good;
    for (const char* bad : {"", ":443", "a b", "evil.test/x", "evil.test?x", "a@evil.test", "x.test:", "x.test:0",
                            "x.test:65536", "x.test:80:80", ".x.test", "x.test.", "-x.test"})
        EXPECT_FALSE(IsServiceDomainText(bad)) << bad;

    // Without settings the built-in hosts stand and the system's certificates verify them.
    Launch();
    char host[128];
    ASSERT_TRUE(utilGetGameServicesHost(host, sizeof host));
    EXPECT_STREQ(host, "prod-games.vrxqz.net");
    EXPECT_STREQ(httpGetCaFile(), "");
    Quit();

    // A domain that is no host name is left out.
    m_folders.WriteUser("shell.cfg", "ServiceDomain=evil.test/steal?\n");
    Launch();
    ASSERT_TRUE(utilGetGameServicesHost(host, sizeof host));
    EXPECT_STREQ(host, "prod-games.vrxqz.net");
    Quit();

    // A certificate the settings do not name is refused: no sign-in against a server the player did not choose to
    // trust.
    m_folders.WriteUser("shell.cfg", "TitleKeySalt=" + m_salt + "\nServiceDomain=localhost:" +
                                         std::to_string(m_fake.Port()) + "\n");
    Launch();
    ASSERT_TRUE(utilGetTitleFilesHost(host, sizeof host));
    EXPECT_EQ(std::string(host), "prod-titles.localhost:" + std::to_string(m_fake.Port()));
    SignInAs(kEmail, kPassword);
    ASSERT_TRUE(RunUntil([] { return AlertBox::currentAlertBox() != nullptr; }));
    EXPECT_EQ(Box(), Expected("SignInFailed", "UnknownError"));
    EXPECT_FALSE(Root()->isSignedIn());
    EXPECT_GT(m_fake.Connections(), 0) << "the server was reached";
    EXPECT_TRUE(Traffic("CreateTicketQx").empty()) << "but its certificate was refused before the request";
}

TEST_F(AccountServiceTest, SigningInShowsTheAccountAndSendsTheGamesTelemetry)
{
    WriteSettings(m_fake.Port());
    Launch();
    SignInScreen* screen = SignIn();
    EXPECT_EQ(screen->mOfflineBtn()->text(), "Play offline");
    const int emptyField = Ink(*screen->mEmail());
    Type(*screen->mEmail(), kEmail);
    EXPECT_EQ(screen->mEmail()->text(), kEmail);
    EXPECT_GT(Ink(*screen->mEmail()), emptyField + 50) << "what he typed shows in the field";
    Type(*screen->mPassword(), kPassword);
    EXPECT_EQ(screen->mPassword()->text(), kPassword);
    ASSERT_TRUE(ClickButton(Text("SignInSignInButtonKey")));

    // The request carries what he typed, enciphered for the service.
    ASSERT_TRUE(RunUntil([this] { return !Traffic("CreateTicketQx").empty(); }));
    const FakeRequest ticketRequest = Traffic("CreateTicketQx")[0];
    EXPECT_EQ(ticketRequest.method, "POST");
    EXPECT_EQ(Opened(ticketRequest),
              "platformName=ios&email=player.one%40sample.test&password=Correct%2DHorse%207");
    EXPECT_EQ(testkit::ServiceCipherServer::OpenUserAgent(ticketRequest.Header("user-agent")).value_or("<none>"),
              "e=1,t=vrxqz,p=ios,v=" + std::string(cfgGetVersion()));

    // A first sign-in meets the policies.
    AgreeToPolicies();

    // Signed in: the game is on screen, the shell and the engine know the account, the service's screens hold it.
    ASSERT_TRUE(RunUntil([this] { return Top() == "game"; })) << Box();
    EXPECT_EQ(Box(), "<none>");
    EXPECT_TRUE(Root()->isSignedIn());
    EXPECT_EQ(Root()->mVeltraxId(), kAccountId);
    EXPECT_EQ(Root()->mTicket(), kTicket);
    EXPECT_EQ(Root()->mNickname(), kNickname);
    EXPECT_EQ(Root()->mAvatarUrl(), kAvatarPath);
    EXPECT_EQ(Root()->splashScreen(), nullptr) << "the overlay is gone";
    EXPECT_TRUE(m_app->mainViewController->IsSignedIn());
    EXPECT_TRUE(AppIsSignedIn());
    EXPECT_STREQ(AppGetAccountId(), kAccountId);
    EXPECT_EQ(SaveData::instance().getInt("pp_version"), 2) << "the agreed versions are kept";
    EXPECT_EQ(SaveData::instance().getInt("tos_version"), 2);
    // On the way: his picture, the documents, the cloud check and the linked accounts.
    EXPECT_EQ(Traffic("/images/avatars/32x32/p1.png").size(), 1u);
    ASSERT_NE(avatarGetContext(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(avatarGetContext()->Picture),
                          size_t(avatarGetContext()->PictureSize)),
              "PNG-BYTES")
        << "his picture is kept";
    EXPECT_FALSE(Traffic("/legal/pp/").empty());
    EXPECT_FALSE(Traffic("/cloudservices/members/qx/VX77/").empty());
    EXPECT_EQ(Traffic("GetLinkedAccountInfo").size(), 1u);
    EXPECT_EQ(Traffic("CreateTicketQx").size(), 1u);
    EXPECT_EQ(screen->mEmail()->text(), "") << "details not remembered leave the screen";

    // The game's usage report goes out in one batch, records the service decodes as the game made them.
    UsageTelemetryHooks hooks = UsageTelemetryHooks::Defaults();
    hooks.milliseconds = TelemetryMilliseconds;
    UsageTelemetry::SetHooks(hooks);
    UsageTelemetry::Reset();
    UsageTelemetry::Tick(0);
    UsageTelemetry::Tick(0);
    ASSERT_TRUE(RunUntil([this] { return !Traffic("SubmitCompressed").empty(); }));
    const std::string form = Opened(Traffic("SubmitCompressed")[0]);
    const std::string ticketField = "ticket=TK%2B77%2Fab%3D&data=";
    ASSERT_EQ(form.compare(0, ticketField.size(), ticketField), 0) << form.substr(0, 40);
    const std::string batch = InflateRaw(form.substr(ticketField.size()));
    ASSERT_FALSE(batch.empty());
    EXPECT_EQ(batch.rfind("[{\"t\":", 0), 0u) << batch;
    // The header, then the usage record (the batch's first, at 0 s) and the device record, each as the game wrote
    // it; the text goes with its zero byte.
    EXPECT_NE(batch.find(",\"v\":1,\"game\":{}},{\"m\":\"usage\",\"t\":0,\"v\"{\"u\":0,\"i\":0}},{\"m\":\"device\",\"t\":"),
              std::string::npos)
        << batch;
    const std::string deviceEnd = ",\"v\"{\"ios_" + std::string(OsGetMachineName()) + "\":1}}}]" + std::string(1, '\0');
    EXPECT_TRUE(batch.size() > deviceEnd.size() && batch.compare(batch.size() - deviceEnd.size(), deviceEnd.size(),
                                                                  deviceEnd) == 0)
        << batch;
    // The service's answer is taken: the next batch waits the ten minutes it asked for.
    ASSERT_TRUE(RunUntil([] { return telemetryGetContext() && telemetryGetContext()->State == 0; }));
    EXPECT_EQ(telemetryGetContext()->Interval, 600);
    EXPECT_EQ(Traffic("SubmitCompressed").size(), 1u);

    // The network goes: the game says so and signs him out, back to the sign-in screen.
    g_networkUp = false;
    ASSERT_TRUE(RunUntil([this] { return Top() == "service"; }));
    EXPECT_EQ(Box(), Expected("ConnectionFailure", "WIFIDown"));
    EXPECT_FALSE(Root()->isSignedIn());
    EXPECT_FALSE(AppIsSignedIn());
    EXPECT_STREQ(AppGetAccountId(), "");
    EXPECT_EQ(Root()->viewStack().back(), Root()->getView(0));
}

TEST_F(AccountServiceTest, ARememberedPlayerIsSignedInAgainOnTheNextStart)
{
    WriteSettings(m_fake.Port());
    Launch();
    Click(*SignIn()->mPassRemBtn());
    EXPECT_EQ(SignIn()->mPassRemBtn()->text(), "X") << "the box is ticked";
    SignInAs(kEmail, kPassword);
    AgreeToPolicies();
    ASSERT_TRUE(RunUntil([this] { return Top() == "game"; })) << Box();
    // His settings go to his cloud file while he plays; his password stays on this machine, readable by him only.
    ASSERT_TRUE(RunUntil([this] {
        std::lock_guard<std::mutex> lock(m_lock);
        return !m_cloudFile.empty();
    }));
    EXPECT_NE(m_cloudFile.find("\"pp_version\":\"2\""), std::string::npos) << m_cloudFile;
    struct stat info{};
    ASSERT_EQ(stat((m_folders.UserFolder() + "/Password.private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Quit();

    // The next start signs him in with nothing typed, and the policies he agreed to are not asked again.
    Launch();
    EXPECT_EQ(SignIn()->mEmail()->text(), kEmail);
    ASSERT_TRUE(RunUntil([this] { return Top() == "game"; })) << Box();
    EXPECT_TRUE(Root()->isSignedIn());
    EXPECT_TRUE(AppIsSignedIn());
    EXPECT_STREQ(AppGetAccountId(), kAccountId);
    EXPECT_EQ(Traffic("CreateTicketQx").size(), 2u);
    EXPECT_EQ(Opened(Traffic("CreateTicketQx")[1]), Opened(Traffic("CreateTicketQx")[0]));
    EXPECT_EQ(Traffic("/legal/eula/").size(), 1u) << "the licence was shown once, on the first start";
}

TEST_F(AccountServiceTest, WithNoServiceTheSignInSaysSoAndPlayOfflineStartsTheGame)
{
    const struct {
        const char* name;
        bool networkUp;
        const char* message;
    } rows[] = {
        {"network up, nothing listening", true, "UnknownError"},
        {"no network", false, "WIFIDown"},
    };
    WriteSettings(ClosedPort());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_networkUp = row.networkUp;
        Launch();
        SignInAs(kEmail, kPassword);
        ASSERT_TRUE(RunUntil([] { return AlertBox::currentAlertBox() != nullptr; }));
        EXPECT_EQ(Box(), Expected("SignInFailed", row.message));
        Wait(1.0);
        EXPECT_GT(Ink(*AlertBox::currentAlertBox()->mMessageTextView()), 100) << "the message is drawn";
        EXPECT_FALSE(Root()->isSignedIn());
        EXPECT_EQ(Root()->splashScreen(), nullptr) << "the sign-in screen is usable again";
        EXPECT_TRUE(SignIn()->mOfflineBtn()->isEnabled());

        // He dismisses the box and plays offline.
        ASSERT_TRUE(ClickButton("OK"));
        ASSERT_TRUE(RunUntil([] { return AlertBox::currentAlertBox() == nullptr; }));
        ASSERT_TRUE(ClickButton("Play offline"));
        EXPECT_EQ(Top(), "game");
        EXPECT_TRUE(m_app->mainViewController->hasSignedIn);
        EXPECT_TRUE(m_app->mainViewController->offlineMode_);
        EXPECT_FALSE(AppIsSignedIn());
        EXPECT_STREQ(AppGetAccountId(), "");
        // Offline, the game's usage report stays on this machine.
        UsageTelemetryHooks hooks = UsageTelemetryHooks::Defaults();
        hooks.milliseconds = TelemetryMilliseconds;
        UsageTelemetry::SetHooks(hooks);
        UsageTelemetry::Reset();
        UsageTelemetry::Tick(0);
        UsageTelemetry::Tick(0);
        ASSERT_NE(telemetryGetContext(), nullptr);
        EXPECT_EQ(telemetryGetContext()->Pending, nullptr);
        EXPECT_EQ(telemetryGetContext()->State, 0);
        Quit();
    }
}

// A wrong password is answered by the service with its error; a reply that is malformed, a plain one where the
// service enciphers (forged), or an enciphered one with a byte changed (tampered) fails the checks. Each is refused.
TEST_F(AccountServiceTest, AWrongPasswordAndBadOrTamperedRepliesAreRefused)
{
    const struct {
        const char* reply;
        const char* password;
        const char* message;
    } rows[] = {
        {"", "Wrong-Horse 7", "IncorrectPassword"},
        {"malformed", kPassword, "UnknownError"},
        {"forged", kPassword, "UnknownError"},
        {"tampered", kPassword, "UnknownError"},
    };
    WriteSettings(m_fake.Port());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ticketReply = row.reply;
        }
        const size_t before = Traffic("CreateTicketQx").size();
        Launch();
        SignInAs(kEmail, row.password);
        ASSERT_TRUE(RunUntil([] { return AlertBox::currentAlertBox() != nullptr; }));
        EXPECT_EQ(Box(), Expected("SignInFailed", row.message));
        EXPECT_EQ(Traffic("CreateTicketQx").size(), before + 1);
        // Nothing of the reply is taken: no ticket, no account, not signed in, still on the sign-in screen.
        uint8_t failed = 0;
        EXPECT_EQ(authGetTicket(&failed), nullptr);
        EXPECT_TRUE(Root()->mTicket().empty());
        EXPECT_TRUE(Root()->mVeltraxId().empty());
        EXPECT_STREQ(AppGetAccountId(), "");
        EXPECT_FALSE(Root()->isSignedIn());
        EXPECT_FALSE(AppIsSignedIn());
        EXPECT_EQ(Top(), "service");
        Wait(1.0);
        EXPECT_TRUE(Traffic("/images/avatars/").empty()) << "no request follows a refused sign-in";
        EXPECT_TRUE(Traffic("/cloudservices/").empty());
        Quit();
    }
}

} // namespace accountservicetest
