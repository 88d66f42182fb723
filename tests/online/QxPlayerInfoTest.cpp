// Avatar, countries, crews and the social-app id against a loopback service; the crew emblem fetched on its own
// thread.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxCore.h"
#include "online/QxPlayerInfo.h"
#include "testkit/AllocationWatch.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

TEST(QxAvatarUrl, SizeSuitsTheScreen)
{
    // A tablet gets the large picture whatever the other values are. Otherwise it takes a display
    // link and a scale of exactly 2: scales 1 and 3 both fall back to 32x32.
    const struct {
        bool tablet, displayLinks;
        float scale;
        const char* size;
    } cases[] = {
        {true, false, 1.0f, "128x128"}, {false, true, 2.0f, "128x128"}, {false, false, 2.0f, "32x32"},
        {false, true, 3.0f, "32x32"},   {false, true, 1.0f, "32x32"},   {true, true, 3.0f, "128x128"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(avatarSizeText(c.tablet, c.displayLinks, c.scale), c.size)
            << c.tablet << " " << c.displayLinks << " " << c.scale;
}

TEST(QxAvatarUrl, RelativePathsLoseTheirPrefix)
{
    const std::string prefix = "https://-avatars.vrxqz.net/images/avatars/32x32/";
    // The second path shows how the prefix is dropped: when ../images/avatars/ is found, its 18
    // characters are cut from the front of the path, wherever the match lies. From
    // abc../images/avatars/face.png that leaves rs/face.png. The last two paths mark the length
    // limit: 128 characters pass and 129 are refused.
    const struct {
        std::string path;
        std::string url; // empty: refused
    } cases[] = {
        {"../images/avatars/face.png", prefix + "face.png"},
        {"abc../images/avatars/face.png", prefix + "rs/face.png"},
        {"plain/face.png", prefix + "plain/face.png"},
        {std::string(128, 'a'), prefix + std::string(128, 'a')},
        {std::string(129, 'a'), ""},
    };
    for (const auto& c : cases) {
        char url[512];
        // The buffer starts out uninitialised, so it is read only when the call reports success; a
        // refusal is compared as an empty string.
        const int32_t ok = avatarBuildUrl(url, sizeof url, "32x32", c.path.c_str());
        EXPECT_EQ(ok ? std::string(url) : std::string(), c.url) << c.path;
    }
}

TEST(QxCrewEmblem, IdHashGivesTheFolder)
{
    // The hash starts at 5381 and, for each digit of the id written as text, multiplies by 33 and
    // adds the character code. For 7 that is 5381 * 33 + 55 = 177628.
    EXPECT_EQ(crewEmblemHash(7), 177628u);
    EXPECT_EQ(crewEmblemHash(12), (5381u * 33 + '1') * 33 + '2');
    char url[512];
    ASSERT_EQ(crewEmblemUrl(url, sizeof url, 7), 1);
    // The folder 7628 is made of the last four digits of the hash 177628, followed by the id
    // itself.
    EXPECT_STREQ(url, "https://prod-titles.vrxqz.net/crews/qx/7628/7/publish/emblem/emblem_64.png");
}

// Writes the latest answer down as one line of text and counts the answers, so a test can check
// the content and also that nothing was delivered twice.
class RecordingDelegate : public CrewTagGetterDelegate {
public:
    void crewTagDownloaded(const std::shared_ptr<CrewEmblem>& emblem, const std::string& tag, bool systemCrew,
                           bool privateCrew, bool, int32_t rank) override
    {
        // The line reads size, tag, system and private flags, rank: "emblem 2x3 ABCD 11 3" is a 2
        // x 3 picture for a private system crew with rank 3. A missing emblem would show as -1x-1.
        // The unnamed flag is not recorded.
        got = "emblem " + std::to_string(emblem ? emblem->width : -1) + "x" +
              std::to_string(emblem ? emblem->height : -1) + " " + tag + " " + std::to_string(systemCrew) +
              std::to_string(privateCrew) + " " + std::to_string(rank);
        ++answers;
    }
    void crewTagDownloadedFailed(int32_t code) override
    {
        got = "failed " + std::to_string(code);
        ++answers;
    }
    // Holds the last answer only; answers tells whether there were more.
    std::string got;
    int answers = 0;
};

class QxPlayerInfoTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        // Avatars come from the title-files host of the loopback service.
        m_hosts.avatar = m_titles.c_str();
        utilSetHostTable(&m_hosts);
        // This handler takes over the whole conversation, the ticket request included, so sign-in
        // works only because Answer() serves a ticket.
        m_fake.SetHandler([this](const FakeRequest& req) { return Answer(req); });
        authSetCredentials("a@b.test", "pw");
    }
    // Chooses the reply by a part of the path and records the request first, so a test waiting for
    // a request may see it before its reply has gone out. A path that matches nothing gets 404.
    // The lock is held throughout, because the tests change the replies between rounds.
    FakeReply Answer(const FakeRequest& req)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const bool service = req.path.find("/gameservices/") != std::string::npos;
        // Presence polls run beside every signed-in test; only the modules' own requests are kept.
        if (req.path.find("/Presence.asmx/") != std::string::npos)
            return FakeReply{404, {}, ""};
        // Requests to the game services are recorded with their opened body after a question mark,
        // plain downloads with method and path alone.
        m_requests.push_back(req.method + " " + req.path + (service ? "?" + Opened(req) : ""));
        // The avatar path reaches the client in the ticket reply, so the avatar test depends on a
        // sign-in having taken place.
        if (req.path.find("CreateTicketQx") != std::string::npos)
            return Sealed("<Result><Status>1</Status><Ticket>TK</Ticket><SecsUntilExpiration>3600"
                          "</SecsUntilExpiration><AvatarUrl>" + m_avatar + "</AvatarUrl></Result>");
        if (req.path.find("/images/avatars/") != std::string::npos)
            return FakeReply{200, {}, "PIC"};
        if (req.path.find("/global/qx/countries/") != std::string::npos)
            return FakeReply{200, {}, m_countries};
        if (req.path.find("/clans.asmx/GetMine") != std::string::npos)
            return Sealed(m_crew);
        if (req.path.find("/facebook.asmx/GetAppInfo") != std::string::npos)
            return Sealed("<Result><Status>1</Status><FacebookAppInfo Id=\"12345678901234567890123456789012\" />"
                          "</Result>");
        // A prepared reply comes before everything else here. Without one, an empty m_emblem means
        // 404, and a stalled request uses up one of m_stallEmblems, so that later ones are
        // answered at once.
        if (req.path.find("/emblem_64.png") != std::string::npos) {
            if (m_useEmblemReply)
                return m_emblemReply;
            FakeReply reply{m_emblem.empty() ? 404 : 200, {}, m_emblem};
            if (m_stallEmblems > 0) {
                --m_stallEmblems;
                reply.stall = true;
            }
            return reply;
        }
        return FakeReply{404, {}, ""};
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    // Takes the busy function of the module under test and steps the services until it reports
    // idle.
    bool Settle(bool (*busy)()) { return PumpUntil([busy] { return !busy(); }, qxUpdate); }
    // A root whose own timer is stopped: the test steps its services.
    static std::shared_ptr<Kinhall> StillRoot()
    {
        const std::shared_ptr<Kinhall> root = std::make_shared<Kinhall>();
        root->tickTimer()->invalidate();
        return root;
    }
    // The PNG file of a 2 x 3 picture: an emblem the fetch decodes.
    static void SmallEmblem(std::string* png)
    {
        testkit::TempFolders folders;
        const std::string path = folders.Root() + "/emblem.png";
        // An ASSERT can be used only in a function returning void, hence the output parameter.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE, since a failure here would not stop
        // them by itself.
        ASSERT_TRUE(testkit::WritePng(path, 2, 3, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint8_t>(2 * 3 * 4, 0x7F)));
        const std::vector<uint8_t> bytes = testkit::ReadFile(path);
        png->assign(bytes.begin(), bytes.end());
    }
    // The player's crew served with its rank and no emblem; the next emblem request is held by the server until
    // released.
    void HoldNextEmblem()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_crew = kRankedCrew;
        // An empty emblem becomes a 404 once the held reply is released, so the tests using this
        // expect a failed fetch, not a picture.
        m_emblem = "";
        m_stallEmblems = 1;
    }

    // The player's crew, complete with its rank: its answer starts the emblem fetch.
    static constexpr const char* kRankedCrew = "<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" "
                                               "IsSystemClan=\"1\" IsOpenClan=\"0\" /><Rank RankOrder=\"3\" />"
                                               "</Result>";

    // Guards the request list and the replies that Answer() reads. It is not recursive: Requests()
    // and EmblemsAsked() take it and must not be called while it is held.
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::string m_avatar = "../images/avatars/face.png";
    // The third country has no code, which makes a gap in the middle of the list, and the second
    // name contains an escaped ampersand.
    std::string m_countries = "<Result><Status>1</Status><Countries><Country Code=\"FR\" Name=\"France\" />"
                              "<Country Code=\"TT\" Name=\"Trinidad &amp; Tobago\" /><Country Name=\"NoCode\" />"
                              "<Country Code=\"GB\" Name=\"United Kingdom\" /></Countries></Result>";
    size_t EmblemsAsked()
    {
        // Counts by a part of the recorded line, so it covers the requests since m_requests was
        // last cleared.
        size_t seen = 0;
        for (const std::string& r : Requests())
            seen += r.find("emblem") != std::string::npos ? 1 : 0;
        return seen;
    }

    std::string m_crew;
    // The bytes of the picture file to serve; empty means that the emblem is missing.
    std::string m_emblem;
    int m_stallEmblems = 0;        // the next emblem requests held by the server until released
    bool m_useEmblemReply = false; // every emblem request gets m_emblemReply
    FakeReply m_emblemReply;
};

// The PNG file with the size its header declares replaced (and the header's check sum made again).
std::string Declaring(std::string png, uint32_t width, uint32_t height)
{
    // Writes the number with its highest byte first, as PNG wants it: 32000 becomes 00 00 7D 00.
    // The string was passed by value, so the caller's picture stays as it was.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    // Signature (8), then the header chunk: length (4), "IHDR" (4), width, height, 5 more bytes and the check sum.
    put(16, width);
    put(20, height);
    // The check sum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
    // stored right behind them at 29. With the old sum a decoder could refuse the file for its
    // damaged header, and the size check would go untested.
    put(29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

TEST_F(QxPlayerInfoTest, AvatarIsFetchedOncePerPath)
{
    ASSERT_EQ(avatarStart(), 1);
    ASSERT_TRUE(Settle(avatarIsBusy));
    EXPECT_EQ(avatarGetResult(), 0);
    ASSERT_EQ(avatarGetContext()->PictureSize, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(avatarGetContext()->Picture), 3), "PIC");
    EXPECT_STREQ(avatarGetContext()->AvatarUrl, "../images/avatars/face.png");
    const size_t before = Requests().size();
    // The expected size comes from the same function the first test checks, with a display link
    // and scale 1: 128x128 on a tablet and 32x32 on a phone.
    EXPECT_EQ(Requests().back(),
              std::string("GET /images/avatars/") + avatarSizeText(!OsDeviceIsPhone(), true, 1.0f) + "/face.png");

    // The path is unchanged, so the second start must succeed without a request and leave the
    // three bytes in place.
    ASSERT_EQ(avatarStart(), 1);
    ASSERT_TRUE(Settle(avatarIsBusy));
    EXPECT_EQ(avatarGetResult(), 0);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(avatarGetContext()->PictureSize, 3) << "the picture in hand stands";

    avatarClear();
    EXPECT_EQ(avatarGetContext()->Picture, nullptr);
    EXPECT_STREQ(avatarGetContext()->AvatarUrl, "");
}

TEST_F(QxPlayerInfoTest, CountryListLoadsOncePerRun)
{
    ASSERT_EQ(countriesStart("en"), 1);
    ASSERT_TRUE(Settle(countriesIsBusy));
    EXPECT_EQ(countriesGetResult(), 0);
    // Asking for another language succeeds too, but the list in hand is kept: the one request
    // recorded is the one for en.
    ASSERT_EQ(countriesStart("fr"), 1);
    ASSERT_TRUE(Settle(countriesIsBusy));
    std::vector<std::string> fetched;
    for (const std::string& r : Requests())
        if (r.find("/countries/") != std::string::npos)
            fetched.push_back(r);
    EXPECT_EQ(fetched, std::vector<std::string>{"GET /global/qx/countries/en.xml"});

    std::vector<std::string> walk;
    char code[32], name[128];
    // Walks well past the four entries, because 0 does not mark the end for certain.
    for (int i = 0; i < 10; ++i) {
        // The sizes passed are one less than the buffers, which leaves a byte for the terminator.
        const int32_t more = countriesNext(code, 31, name, 127);
        walk.push_back(more ? std::string(code) + "=" + name : "<0>");
    }
    // The entry without a code answers 0 and is still stepped over, so GB follows it; a loop
    // stopping at the first 0 would miss GB. The name keeps &amp; as it was sent.
    const std::vector<std::string> expected = {"FR=France", "TT=Trinidad &amp; Tobago", "<0>", "GB=United Kingdom",
                                               "<0>", "<0>", "<0>", "<0>", "<0>", "<0>"};
    EXPECT_EQ(walk, expected);
    countriesRewind();
    ASSERT_EQ(countriesNext(code, 31, name, 127), 1);
    EXPECT_STREQ(code, "FR");
}

TEST_F(QxPlayerInfoTest, CrewRepliesLoadTheCrewOnlyWhenComplete)
{
    const struct {
        const char* name;
        std::string reply;
        bool loaded;
    } cases[] = {
        {"no rank", "<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" IsOpenClan=\"0\" />"
                    "</Result>", false},
        {"tag too long", "<Clan Id=\"7\" Tag=\"ABCDE\" IsSystemClan=\"1\" IsOpenClan=\"0\" /><Rank RankOrder=\"2\" />",
         false},
        {"no open flag", "<Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" /><Rank RankOrder=\"2\" />", false},
        {"complete", "<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" IsOpenClan=\"0\" />"
                     "<Rank RankOrder=\"3\" /></Result>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_crew = c.reply;
        // Forgets the crew before the next reply, so a crew found afterwards can only come from
        // that reply.
        crewsClear();
        ASSERT_EQ(crewsStart(), 1);
        ASSERT_TRUE(Settle(crewsIsBusy));
        // The result is 0 for the incomplete replies as well; whether a crew was loaded shows only
        // in crewsGetInfo().
        EXPECT_EQ(crewsGetResult(), 0);
        // Fatal on purpose, as the pointer is used after the loop. The complete reply has to stay
        // the last case, because the checks below read the crew it loaded.
        ASSERT_EQ(crewsGetInfo() != nullptr, c.loaded);
    }
    const crewInfo* info = crewsGetInfo();
    EXPECT_EQ(info->CrewId, 7);
    EXPECT_STREQ(info->Tag, "ABCD");
    EXPECT_TRUE(info->SystemCrew);
    // Private is the reverse of the flag sent: IsOpenClan is 0. The reply says nothing about
    // founders, and that flag stays false.
    EXPECT_TRUE(info->PrivateCrew);
    EXPECT_FALSE(info->FounderCrew);
    EXPECT_EQ(info->Rank, 3);
    // A failed reply keeps the crew loaded earlier.
    m_crew = "<Result><Status>0</Status></Result>";
    ASSERT_EQ(crewsStart(), 1);
    ASSERT_TRUE(Settle(crewsIsBusy));
    EXPECT_NE(crewsGetInfo(), nullptr);
    const std::vector<std::string> requests = Requests();
    ASSERT_GE(requests.size(), 2u);
    // The first request recorded comes before any crew request, so the first crew request is at
    // index 1. The cut removes the method and anything else ahead of the service path.
    EXPECT_EQ(requests[1].substr(requests[1].find("/gameservices/")),
              "/gameservices/clans.asmx/GetMine?ticket=TK&pageIndex=0&pageSize=1");

    ASSERT_EQ(socialappStart(), 1);
    ASSERT_TRUE(Settle(socialappIsBusy));
    ASSERT_NE(socialappGetId(), nullptr);
    // The id has 32 digits, too many for an integer type, and must come back unshortened as text.
    EXPECT_STREQ(socialappGetId(), "12345678901234567890123456789012");
    socialappClear();
    EXPECT_EQ(socialappGetId(), nullptr);
}

TEST_F(QxPlayerInfoTest, EmblemFetchAsksTheFacadeRunsOnItsOwnThreadAndAnswersAfterShutdown)
{
    UiRunLoopReset();
    // Makes the test's thread the UI thread, so answers posted for the UI are delivered when the
    // test runs the loop itself.
    UiSetMainThread();
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(SmallEmblem(&bytes));
    const std::string crew = kRankedCrew;
    const std::shared_ptr<Kinhall> owner = StillRoot();
    Kinhall& root = *owner;

    // The last case serves a good picture but a crew without its rank. Its failure can therefore
    // come only from the crew, and no emblem may be asked for.
    const struct {
        const char* name;
        std::string crew, served;
        const char* got;
        const char* log;
    } cases[] = {
        {"picture", crew, bytes, "emblem 2x3 ABCD 11 3", nullptr},
        {"not a picture", crew, "not a png", "failed -1", "Bad emblem image data downloaded."},
        {"missing", crew, "", "failed -1", "Error reading image from server: error code"},
        {"no crew", "<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" "
                    "IsOpenClan=\"0\" /></Result>", bytes, "failed -1", "Failed to get crew for player: -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per round, so a message from an earlier case cannot satisfy a later one.
        onlinetest::LogCapture log;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_emblem = c.served;
            m_crew = c.crew;
            // Cleared so that the emblem count at the end of the round covers this case alone.
            m_requests.clear();
        }
        // Repeated in each round, since the previous one ended with a shutdown and a new start of
        // the services.
        authSetCredentials("a@b.test", "pw");
        RecordingDelegate delegate;
        // The getter asks the facade, which fetches the crew; its answer starts the emblem fetch.
        CrewTagGetter::getInstance()->beginFetchingTags(&root, &delegate);
        // Both conditions are needed: the crew module is idle before its request goes out too, so
        // idleness alone would end the wait too early.
        const auto asked = [this] {
            for (const std::string& r : Requests())
                if (r.find("/clans.asmx/GetMine") != std::string::npos)
                    return !crewsIsBusy();
            return false;
        };
        ASSERT_TRUE(PumpUntil(asked, [&root] { root.mServices()->MainUpdate(); }));
        // Shutdown does not wait for the fetch; its answer still reaches the delegate on the UI thread.
        qxShutdown();
        // The UI loop has not been run in this round, so whatever the fetch has finished by now is
        // still waiting to be delivered.
        EXPECT_EQ(delegate.got, "");
        const auto answered = [&] {
            // Waits for the fetch as well as the answer, so the round does not leave a running
            // fetch to the next one.
            return delegate.answers > 0 && CrewTagGetter::getInstance()->fetchesRunning() == 0;
        };
        ASSERT_TRUE(PumpUntil(answered, UiRunLoopRunDue));
        // One more turn of the loop, so that a second answer, if one were queued, would show in
        // the count.
        UiRunLoopRunDue();
        EXPECT_EQ(delegate.got, c.got);
        EXPECT_EQ(delegate.answers, 1);
        if (c.log) {
            EXPECT_TRUE(log.Has(c.log));
        }
        size_t emblems = 0;
        for (const std::string& r : Requests())
            if (r.find("emblem") != std::string::npos) {
                EXPECT_EQ(r, "GET /crews/qx/7628/7/publish/emblem/emblem_64.png");
                ++emblems;
            }
        // One request for the cases with a complete crew, failed pictures included, so a failure
        // is not tried again; none without the rank.
        EXPECT_EQ(emblems, c.crew == crew ? 1u : 0u);
        // Starts the services again for the next round, and after the last one for the clean-up.
        qxInit("vrxqz", "app", "ios", "prod");
    }
    // The picture came from the first case; the three failures after it did not clear it.
    EXPECT_EQ(CrewTagGetter::getInstance()->crewEmblem()->width, 2) << "the last emblem downloaded stays";
    UiRunLoopReset();
}

// A fetch still on its way when the next crew answer comes is handed off, not waited for: the second fetch starts
// while the first is held by the server, and the current delegate hears both.
TEST_F(QxPlayerInfoTest, ANewRequestHandsTheFetchInFlightOffAndTheCurrentDelegateHearsBoth)
{
    UiRunLoopReset();
    UiSetMainThread();
    HoldNextEmblem();
    authSetCredentials("a@b.test", "pw");
    const std::shared_ptr<Kinhall> owner = StillRoot();
    Kinhall& root = *owner;
    RecordingDelegate first, second;
    CrewTagGetter* getter = CrewTagGetter::getInstance();
    getter->beginFetchingTags(&root, &first);
    // Goes on only when the server has the first emblem request, which makes sure that the single
    // stall falls on the first fetch and not on the second.
    ASSERT_TRUE(PumpUntil([&] { return EmblemsAsked() >= 1; }, [&root] { root.mServices()->MainUpdate(); }));
    // The first emblem is held by the server while the second request takes the delegate.
    getter->beginFetchingTags(&root, &second);
    // The second request can arrive only if the getter does not wait for the first fetch. It is
    // not stalled and gets its 404 straight away.
    ASSERT_TRUE(PumpUntil([&] { return EmblemsAsked() >= 2; }, [&root] { root.mServices()->MainUpdate(); }));
    // At least one, not exactly two, because the second fetch may have ended already.
    EXPECT_GE(getter->fetchesRunning(), 1u) << "the first fetch is still held";
    // Released before the join, which would otherwise wait for a reply the server is holding back.
    m_fake.ReleaseHeld();
    getter->join();
    // The join ends the fetches but does not deliver their answers; that takes a turn of the UI
    // loop.
    UiRunLoopRunDue();
    EXPECT_EQ(first.answers, 0);
    // Both answers go to the delegate set last, even the one from the fetch begun for the first.
    // Both are failures, as no emblem is served.
    EXPECT_EQ(second.answers, 2);
    EXPECT_EQ(second.got, "failed -1");
    // The tag comes from the crew reply and stays although the emblem failed.
    EXPECT_EQ(getter->crewTag(), "ABCD");
    UiRunLoopReset();
}

// A getter that goes while its fetch is held does not wait for it: the fetch is cancelled and nobody hears of it.
TEST_F(QxPlayerInfoTest, AGetterGoingHandsItsFetchOff)
{
    UiRunLoopReset();
    UiSetMainThread();
    HoldNextEmblem();
    authSetCredentials("a@b.test", "pw");
    const std::shared_ptr<Kinhall> owner = StillRoot();
    Kinhall& root = *owner;
    RecordingDelegate delegate;
    // An instance of its own instead of the shared one, so that the test can delete it while its
    // fetch is under way.
    auto* getter = new CrewTagGetter();
    getter->beginFetchingTags(&root, &delegate);
    ASSERT_TRUE(PumpUntil([&] { return EmblemsAsked() >= 1; }, [&root] { root.mServices()->MainUpdate(); }));
    // Must return while the server still holds the reply; a destructor that waited for the fetch
    // would be stuck here, as the release comes afterwards.
    delete getter;
    // The held reply is let go only now: the getter went while it was still held.
    m_fake.ReleaseHeld();
    // Nothing signals that an answer will not come, so the loop is run for about half a second, 50
    // times 10 ms, to give a late one the chance to show up.
    for (int i = 0; i < 50; ++i) {
        UiRunLoopRunDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(delegate.answers, 0);
    UiRunLoopReset();
}

// The emblem fetch keeps to the service's request bounds: a trickling server, a reply past the deadline, a body
// larger than an emblem (announced or not) and a picture declaring a size no emblem has each end the fetch as a
// failure.
TEST_F(QxPlayerInfoTest, EmblemFetchKeepsToTheRequestBounds)
{
    UiRunLoopReset();
    UiSetMainThread();
    std::string small;
    ASSERT_NO_FATAL_FAILURE(SmallEmblem(&small));
    // The file stays small and only its header claims 32000 x 32000, so the size of the body
    // cannot be what stops it.
    const std::string huge = Declaring(small, 32000, 32000);
    // Writes the whole HTTP answer by hand, to be sent in pieces with a pause between them.
    // Without an announced length the closing connection marks the end, so the client learns the
    // size only by counting.
    const auto raw = [](const std::string& body, size_t piece, int gapMs, bool announced) {
        FakeReply r;
        r.raw = "HTTP/1.1 200 OK\r\n" +
                (announced ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : std::string()) +
                "Connection: close\r\n\r\n" + body;
        r.rawPiece = piece;
        r.rawGapMs = gapMs;
        return r;
    };
    const struct {
        const char* name;
        FakeReply reply;
        // The limits are chosen so that one bound acts at a time. The trickle of 100 bytes, one
        // each half second, would last some 50 seconds, far inside its 600-second deadline, so the
        // idle limit of 1 must end it. The steady body is 256 pieces of 2048 bytes at 50 ms, about
        // 12.8 seconds, and runs into the deadline of 2.
        int32_t idleSeconds, deadlineSeconds;
        const char* log;
    } cases[] = {
        {"2 bytes a second", raw(std::string(100, 't'), 1, 500, true), 1, 600, "(timed out)"},
        {"steady past the deadline", raw(std::string(512 * 1024, 's'), 2048, 50, true), 0, 2, "(timed out)"},
        {"a body announced past the cap", raw(std::string(size_t(kCrewEmblemMaxReplyBytes) + 1, 'b'), 0, 0, true), 0,
         0, "(reply too large)"},
        {"a body growing past the cap", raw(std::string(3 * 1024 * 1024, 'b'), 65536, 0, false), 0, 0,
         "(reply too large)"},
        {"a picture of 32000 x 32000", raw(huge, 0, 0, true), 0, 0, "Bad emblem image data downloaded."},
    };
    const std::shared_ptr<Kinhall> owner = StillRoot();
    Kinhall& root = *owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_crew = kRankedCrew;
            m_emblemReply = c.reply;
            // Makes the prepared reply answer the emblem request, so m_emblem and the stall count
            // play no part in this test.
            m_useEmblemReply = true;
            m_requests.clear();
        }
        // Set before the getter starts, so that the fetch runs under the limits of its own case.
        httpSetTimeouts(c.idleSeconds, c.idleSeconds);
        httpSetDeadlines(c.deadlineSeconds, c.deadlineSeconds);
        onlinetest::LogCapture log;
        RecordingDelegate delegate;
        CrewTagGetter* getter = CrewTagGetter::getInstance();
        getter->beginFetchingTags(&root, &delegate);
        // Without this wait the next one could end at once, since no fetch is running before the
        // crew has answered.
        ASSERT_TRUE(PumpUntil([&] { return EmblemsAsked() >= 1; }, [&root] { root.mServices()->MainUpdate(); }));
        ASSERT_TRUE(PumpUntil([&] { return getter->fetchesRunning() == 0; }, UiRunLoopRunDue));
        UiRunLoopRunDue();
        EXPECT_EQ(delegate.got, "failed -1");
        EXPECT_EQ(delegate.answers, 1);
        // The delegate hears the same "failed -1" in all five cases; the log line is what tells
        // which bound ended the fetch.
        EXPECT_TRUE(log.Has(c.log));
    }
    // The limits are not tied to this fixture and would carry over into later tests, so they go
    // back to 0.
    httpSetTimeouts(0, 0);
    httpSetDeadlines(0, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_useEmblemReply = false;
    }
    UiRunLoopReset();
}

// Pictures up to the largest emblem side decode; a larger declared size, either way, is refused from the header.
TEST(QxCrewEmblem, DecodingRefusesPicturesLargerThanAnEmblem)
{
    testkit::TempFolders folders;
    const std::string path = folders.Root() + "/side.png";
    // One row at the greatest width allowed, so the limit itself is shown to be accepted. At four
    // bytes a pixel the decoded row takes kCrewEmblemMaxSide * 4 bytes.
    ASSERT_TRUE(testkit::WritePng(path, kCrewEmblemMaxSide, 1, PNG_COLOR_TYPE_RGBA, 8,
                                  std::vector<uint8_t>(kCrewEmblemMaxSide * 4, 0x11)));
    const std::vector<uint8_t> bytes = testkit::ReadFile(path);
    const std::string widest(bytes.begin(), bytes.end());
    const std::shared_ptr<CrewEmblem> emblem = EmblemDecodePng(widest);
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->width, int32_t(kCrewEmblemMaxSide));
    EXPECT_EQ(emblem->rgba.size(), kCrewEmblemMaxSide * 4u);
    // One pixel over the limit, first in width and then in height. The check sum is made to fit,
    // so the declared size is the reason for the refusal.
    EXPECT_EQ(EmblemDecodePng(Declaring(widest, kCrewEmblemMaxSide + 1, 1)), nullptr);
    EXPECT_EQ(EmblemDecodePng(Declaring(widest, 1, kCrewEmblemMaxSide + 1)), nullptr);
    // Begun just before the huge picture: decoded at four bytes a pixel, 32000 x 32000 would need
    // about 4 GB.
    testkit::AllocationWatch watch;
    EXPECT_EQ(EmblemDecodePng(Declaring(widest, 32000, 32000)), nullptr);
    if (testkit::AllocationWatch::Available()) {
        // A refusal alone is not enough: it has to come before memory is reserved for the picture,
        // so the largest single allocation must stay below 1 MiB. Checked only where allocations
        // can be watched.
        EXPECT_LT(watch.Largest(), size_t(1024 * 1024));
    }
    // Data too short to hold even a signature gives null as well.
    EXPECT_EQ(EmblemDecodePng(""), nullptr);
}

} // namespace
