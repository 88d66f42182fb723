// One front tick of the service facade with every request kind in the middle of its request: a cloud upload holds
// slot 0 (the other kinds wait for it), the presence poll slot 2 and an image slot 3, all held open by a loopback
// server. The baseline is one plain libcurl multi poll (perform and message read) over as many transfers held open
// on the same server. Nothing may finish while it runs: a delegate call ends the benchmark with an error. The log
// lines the waiting modules write each tick go to a sink that drops them, so the terminal's speed is not measured.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "OS/OsLog.h"
#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxCore.h"
#include "online/QxHttp.h"
#include "online/QxUtil.h"
#include "testkit/FakeService.h"
#include "testkit/ServiceCipherServer.h"

namespace {

// Both timed bodies loop this many times and the same count goes to AgainstBaseline, so one
// service tick is set against one multi poll.
constexpr int64_t kTicks = 16;

// The title's identity for the facade. Each salt record points into m_salt, so this object has to
// outlive the records it hands out; the benchmark clears the provider pointer before its local
// Secret goes away.
class Secret : public QxTitleSecretProvider {
public:
    explicit Secret(std::string salt) : m_salt(std::move(salt)) {}
    QxKeySaltRecord* allocKeySalt() override
    {
        auto* r = new QxKeySaltRecord();
        r->salt = m_salt.c_str();
        return r;
    }
    // Frees the record alone: the characters behind r->salt belong to m_salt.
    void freeKeySalt(QxKeySaltRecord* record) override { delete record; }
    const char* getTitleName() override { return "vrxqz"; }
    const char* getPlatformName() override { return "ios"; }
    const char* getVersion() override { return "1"; }

private:
    std::string m_salt;
};

// Counts every answer of every kind.
class Counter : public QxAuthDelegate,
                public QxUserStorageUploadDelegate,
                public QxGetCountriesDelegate,
                public QxLicencePlatesDelegate,
                public QxCheckTextDelegate,
                public QxResetPasswordDelegate,
                public QxLegalDocDelegate,
                public QxUserStorageGetDelegate,
                public QxGetImageDelegate,
                public QxReloadLinkedStatusDelegate,
                public QxGetCrewDelegate,
                public QxGetFbAppIdDelegate {
public:
    // One override answers for every base that declares the same signature, so kinds that share a
    // callback also share this counter.
    void failedWithMessage(int32_t) override { ++calls; }
    void succeededWithVeltraxId(const char*, const char*) override { ++calls; }
    void succeeded() override { ++calls; }
    void getCountriesFailedWithMessage(int32_t) override { ++calls; }
    void getCountriesSucceededWithCountries(const std::vector<std::string>&, const std::vector<std::string>&) override
    {
        ++calls;
    }
    // A question asked of the delegate and not an answer, so it leaves the counter alone.
    std::string getLanguageCode() override { return "en"; }
    void succeededWithPlates(const std::vector<std::string>&) override { ++calls; }
    void succeededWithRetCode(int32_t) override { ++calls; }
    void failedWithMessageLegalDoc(int32_t) override { ++calls; }
    void succeededWithDocType(const char*, const char*, int32_t) override { ++calls; }
    void succeededWithFileContents(const std::vector<uint8_t>&) override { ++calls; }
    void succeededWithImage(const uint8_t*, int32_t) override { ++calls; }
    void failedWithErrorMessage(int32_t) override { ++calls; }
    void succeededWithNothing() override { ++calls; }
    void succeededWithCrewId(uint32_t, const char*, bool, bool, bool, int32_t) override { ++calls; }
    void succeededWithFbAppId(const char*) override { ++calls; }

    // Must stay 0 from the first request to the end of the measurement; it is checked before the
    // timed run and again after it.
    int calls = 0;
};

// Drives the facade until done() holds, for at most 30 seconds. The condition is tested first, so
// one that already holds returns true without a tick. A plain function pointer is taken, so a
// lambda passed here cannot capture.
bool TickUntil(KinhallServices& services, bool (*done)())
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        services.MainUpdate();
        // The pause leaves the loopback server time to answer between ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// True while the upload, the presence poll and the image are all in flight. It is the start
// condition of the measurement and is checked again at its end.
bool SlotsHeld()
{
    return httpGetSlot(0)->Busy && httpGetSlot(2)->Busy && httpGetSlot(3)->Busy;
}

void BM_ServiceTickOverMultiPoll(benchmark::State& state)
{
    testkit::FakeService fake({"prod.gs.test", "prod.titles.test"});
    const std::string salt = testkit::MakeRandomTitleKeySalt();
    testkit::ServiceCipherServer cipher(salt);
    Secret secret(salt);
    // Answers the ticket request, so that sign-in completes, and stalls every other path. The
    // lambda holds cipher by reference, and cipher is destroyed before fake, being declared later;
    // that is why DropHandler is called at the end.
    fake.SetHandler([&cipher](const testkit::FakeRequest& req) {
        testkit::FakeReply reply;
        if (req.path.find("CreateTicketQx") != std::string::npos) {
            const std::string xml = "<Result><Status>1</Status><Ticket>T1</Ticket><SecsUntilExpiration>3600"
                                    "</SecsUntilExpiration><VeltraxId>VX1</VeltraxId></Result>";
            const std::vector<uint8_t> sealed = cipher.SealReply(std::vector<uint8_t>(xml.begin(), xml.end()), 64);
            reply.body.assign(sealed.begin(), sealed.end());
            return reply;
        }
        reply.stall = true;
        return reply;
    });
    const std::string port = std::to_string(fake.Port());
    // The first two suffixes carry the fake's port. With "prod" in front, ".gs.test:port" gives
    // prod.gs.test, one of the two names the fake was built with.
    const std::string gs = ".gs.test:" + port, titles = ".titles.test:" + port;
    const QxHostTable hosts = {gs.c_str(), titles.c_str(), ".avatars.test", ".www.test"};
    utilSetHostTable(&hosts);
    httpSetCaFile(fake.CaFile().c_str());
    httpSetResolveList(fake.ResolveList().c_str());
    httpSetTimeouts(0, 0);
    // The host table, the CA file, the resolve list and the secret are all in place before qxInit,
    // and are taken back after qxShutdown.
    KinhallServices::SetTitleSecretProvider(&secret);
    qxInit("vrxqz", "app", "ios", "prod");

    // Declared outside the inner scope so that it outlives services, which is given its address
    // with each request.
    Counter counter;
    {
        KinhallServices services;
        authSetCredentials("a@b.test", "pw");
        // Waits for the ticket and for slot 2 as well, so the presence poll is already open when
        // the other requests are made.
        const bool signedIn = TickUntil(services, [] {
            uint8_t failed = 0;
            return authGetTicket(&failed) != nullptr && httpGetSlot(2)->Busy;
        });
        const std::vector<uint8_t> save(4096, 7);
        const std::string image = "https://prod.gs.test:" + port + "/img/face.png";
        services.userStorageUploadWithVeltraxId("id", "saves/SaveGame1.save", "application/octet-stream", save.data(),
                                                int32_t(save.size()), "ticket", &counter);
        services.qxGetImage(image.c_str(), &counter);
        // This tick lets the upload and the image start before the remaining kinds are asked for;
        // otherwise another kind could be first to slot 0.
        services.MainUpdate();
        services.requestResetPasswordWithEmailAddress("a@b.test", &counter);
        services.getLegalDocType("tos", "en", &counter);
        services.getLicencePlatesWithTicket("ticket", &counter);
        services.userStorageGetWithVeltraxId("id", "saves/SaveGame2.save", "ticket", &counter);
        services.getCountries(&counter);
        services.qxGetCrewInfo(&counter);
        services.qxGetFbAppId(&counter);
        services.qxCheckText("TEXT", &counter);
        services.qxReloadLinkedStatus(&counter);
        services.qxGetAuthToken(&counter);
        // A failed sign-in skips the second wait. The error is reported further down, so the
        // failing path goes through the same clean-up as the good one.
        const bool held = signedIn && TickUntil(services, SlotsHeld);
        // Extra ticks let the work of starting the requests settle before anything is timed.
        for (int i = 0; i < 40; ++i)
            services.MainUpdate();

        // The baseline's transfers, held open by the same server.
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> easies;
        // The entry has libcurl's host:port:address form. The easy handles use the list without
        // copying it, so it is freed after they are cleaned up.
        curl_slist* resolve = curl_slist_append(nullptr, (std::string("prod.gs.test:") + port + ":127.0.0.1").c_str());
        // Three transfers, to match the three slots that SlotsHeld checks.
        for (int i = 0; i < 3; ++i) {
            CURL* e = curl_easy_init();
            const std::string url = "https://prod.gs.test:" + port + "/held/" + std::to_string(i);
            // libcurl copies string options, so url may go out of scope at the end of each turn.
            curl_easy_setopt(e, CURLOPT_URL, url.c_str());
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_CAINFO, fake.CaFile().c_str());
            curl_easy_setopt(e, CURLOPT_RESOLVE, resolve);
            curl_multi_add_handle(multi, e);
            easies.push_back(e);
        }
        int running = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t seen = 0;
        while (std::chrono::steady_clock::now() < until) {
            curl_multi_perform(multi, &running);
            // Counted afresh in each round, because Requests() is walked from the start. The
            // transfers count as held once the server has seen all three paths, not merely once
            // they were added.
            seen = 0;
            for (const testkit::FakeRequest& r : fake.Requests())
                seen += r.path.find("/held/") != std::string::npos;
            if (seen == easies.size())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

        if (!held || counter.calls != 0 || seen != easies.size()) {
            state.SkipWithError("the requests were not all held open");
        } else {
            int64_t messages = 0;
            OsLogSetSink([](const char*, void*) {}, nullptr);
            bench::AgainstBaseline(
                state, kTicks,
                [&] {
                    for (int64_t i = 0; i < kTicks; ++i)
                        services.MainUpdate();
                },
                [&] {
                    for (int64_t i = 0; i < kTicks; ++i) {
                        curl_multi_perform(multi, &running);
                        int left = 0;
                        // With all transfers held there is no message to read, so the loop costs
                        // one empty check per poll. The count keeps the result in use.
                        while (curl_multi_info_read(multi, &left))
                            ++messages;
                    }
                });
            OsLogSetSink(nullptr, nullptr);
            benchmark::DoNotOptimize(messages);
            // running still has the value of the last baseline poll. Less than 3 means that a
            // baseline transfer ended, so part of the run compared unequal work.
            if (counter.calls != 0 || !SlotsHeld() || running != int(easies.size()))
                state.SkipWithError("a request finished during the run");
        }
        // libcurl's order: take each easy handle out of the multi, clean it up, then free the
        // multi and last the resolve list.
        for (CURL* e : easies) {
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
        }
        curl_multi_cleanup(multi);
        curl_slist_free_all(resolve);
        // Runs while services and counter still exist, and before the fake server releases the
        // requests it holds.
        services.cancel();
        qxShutdown();
    }
    fake.DropHandler();
    fake.ReleaseHeld();
    // The provider is a local object, so the static pointer to it must not survive this function.
    KinhallServices::SetTitleSecretProvider(nullptr);
    httpSetResolveList(nullptr);
    httpSetCaFile(nullptr);
    utilSetHostTable(nullptr);
}

// With manual time, the benchmark library reports the times the body hands over and not the wall
// time of the loop, which keeps the set-up out.
BENCHMARK(BM_ServiceTickOverMultiPoll)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
