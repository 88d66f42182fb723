#pragma once
#include <string>
#include <vector>

#include "OS/OsLog.h"

namespace onlinetest {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        OsLogSetSink([](const char* text, void* user) { static_cast<LogCapture*>(user)->lines.push_back(text); },
                     this);
    }
    ~LogCapture() { OsLogSetSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> lines;
};

} // namespace onlinetest

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "online/Kinhall.h"
#include "online/QxAuth.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxHttp.h"
#include "online/QxUtil.h"
#include "testkit/FakeService.h"
#include "testkit/ServiceCipherServer.h"

namespace onlinetest {

// The title secret of the tests: a random salt, or none.
class TestSecretProvider : public QxTitleSecretProvider {
public:
    explicit TestSecretProvider(std::string salt) : salt(std::move(salt)) {}
    QxKeySaltRecord* allocKeySalt() override
    {
        ++taken;
        auto* r = new QxKeySaltRecord();
        r->salt = salt.empty() ? nullptr : salt.c_str();
        return r;
    }
    void freeKeySalt(QxKeySaltRecord* record) override
    {
        if (record)
            ++given;
        delete record;
    }
    const char* getTitleName() override { return "vrxqz"; }
    const char* getPlatformName() override { return "ios"; }
    const char* getVersion() override { return "1"; }

    std::string salt;
    int taken = 0, given = 0;
};

// The service started against a loopback FakeService that answers for the game-services host "prod.gs.test".
class ServiceTestBase : public ::testing::Test {
protected:
    ServiceTestBase()
        : m_fake({"prod.gs.test", "prod.titles.test"}), m_salt(testkit::MakeRandomTitleKeySalt()),
          m_cipher(m_salt), m_provider(m_salt)
    {
    }
    void SetUp() override
    {
        qxShutdown();
        m_gs = ".gs.test:" + std::to_string(m_fake.Port());
        m_titles = ".titles.test:" + std::to_string(m_fake.Port());
        m_hosts = {m_gs.c_str(), m_titles.c_str(), ".avatars.test", ".www.test"};
        utilSetHostTable(&m_hosts);
        httpSetCaFile(m_fake.CaFile().c_str());
        httpSetResolveList(m_fake.ResolveList().c_str());
        httpSetTimeouts(0, 0);
        KinhallServices::SetTitleSecretProvider(&m_provider);
        qxInit("vrxqz", "app", "ios", "prod");
    }
    void TearDown() override
    {
        qxShutdown();
        // A request that arrived late must not reach a handler of a test that is going away.
        m_fake.DropHandler();
        KinhallServices::SetTitleSecretProvider(nullptr);
        httpSetTimeouts(0, 0);
        httpSetResolveList(nullptr);
        httpSetCaFile(nullptr);
        utilSetHostTable(nullptr);
    }
    std::string Url(const std::string& path) const
    {
        return "https://prod.gs.test:" + std::to_string(m_fake.Port()) + path;
    }
    // Steps the slot layer (or the given step) until the condition holds; false after a generous hang guard.
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step = httpUpdate)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool WaitSlot(int32_t slot)
    {
        return PumpUntil([slot] { return !httpGetSlot(slot)->Busy; });
    }
    // The reply text of a slot as the modules read it.
    std::string Response(int32_t slot, int32_t* status)
    {
        int32_t length = 0;
        const char* r = httpGetResponse(&length, status, slot);
        return r ? std::string(r, size_t(length)) : std::string("<busy>");
    }
    // A reply sealed for an encrypted request.
    testkit::FakeReply Sealed(const std::string& xml, int status = 200) const
    {
        testkit::FakeReply r;
        r.status = status;
        const std::vector<uint8_t> sealed = m_cipher.SealReply(std::vector<uint8_t>(xml.begin(), xml.end()), 64);
        r.body.assign(sealed.begin(), sealed.end());
        return r;
    }
    // The plain body of an encrypted request, or "<refused>".
    std::string Opened(const testkit::FakeRequest& req) const
    {
        const auto body = m_cipher.OpenRequest(std::vector<uint8_t>(req.body.begin(), req.body.end()));
        return body ? std::string(body->begin(), body->end()) : std::string("<refused>");
    }

    testkit::FakeService m_fake;
    std::string m_salt;
    testkit::ServiceCipherServer m_cipher;
    TestSecretProvider m_provider;
    std::string m_gs, m_titles;
    QxHostTable m_hosts{};
};


// A signed-in player (ticket "T+1/=", account id "VX1") against the loopback service. Sign-in replies are made
// here; every other request goes to Route, which tests replace. Presence polls are held open unless Route answers
// them.
class SignedInTestBase : public ServiceTestBase {
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        m_fake.SetHandler([this](const testkit::FakeRequest& req) {
            if (req.path.find("CreateTicketQx") != std::string::npos)
                return Sealed("<Result><Status>1</Status><Ticket>" + m_ticket +
                              "</Ticket><SecsUntilExpiration>3600</SecsUntilExpiration><VeltraxId>VX1</VeltraxId>"
                              "</Result>");
            std::function<testkit::FakeReply(const testkit::FakeRequest&)> route;
            {
                std::lock_guard<std::mutex> lock(m_routeLock);
                route = Route;
            }
            if (route)
                return route(req);
            testkit::FakeReply held;
            held.stall = true;
            return held;
        });
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_routeLock);
            Route = nullptr;
        }
        m_fake.ReleaseHeld();
        ServiceTestBase::TearDown();
        // The handler reads this fixture: a request the stopped service left in flight must not reach it while the
        // fixture is being destroyed.
        m_fake.SetHandler(nullptr);
    }
    void SetRoute(std::function<testkit::FakeReply(const testkit::FakeRequest&)> route)
    {
        std::lock_guard<std::mutex> lock(m_routeLock);
        Route = std::move(route);
    }
    // Signs in and steps the service until the ticket is at hand.
    bool SignIn()
    {
        authSetCredentials("a@b.test", "pw");
        return PumpUntil(
            [] {
                uint8_t failed = 0;
                return authGetTicket(&failed) != nullptr;
            },
            qxUpdate);
    }
    // Requests the fake service saw, without sign-ins and presence polls.
    std::vector<testkit::FakeRequest> Traffic(const char* part = nullptr) const
    {
        std::vector<testkit::FakeRequest> out;
        for (const testkit::FakeRequest& r : m_fake.Requests())
            if (part ? r.path.find(part) != std::string::npos
                     : r.path.find("CreateTicketQx") == std::string::npos &&
                           r.path.find("/Presence.asmx/") == std::string::npos)
                out.push_back(r);
        return out;
    }

    std::string m_ticket = "T+1/=";
    std::mutex m_routeLock;
    std::function<testkit::FakeReply(const testkit::FakeRequest&)> Route;
};

} // namespace onlinetest
