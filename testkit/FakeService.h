#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testkit {

// One request as the fake service read it. Header names are lower-case.
struct FakeRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that (lower-case) name, or empty.
    std::string Header(const std::string& name) const;
    // How many headers of that name came.
    int Count(const std::string& name) const;
};

// A scripted reply. A stalled reply never comes (the connection stays open until the service stops); a streamed
// one sends its chunks apart, a gap after each, and may then stay open. A raw reply is sent byte for byte as it
// stands, in place of everything built from the other fields, in pieces of rawPiece bytes (all at once when 0)
// rawGapMs apart; the connection closes after it. Streams and raw replies stop when the client has gone.
struct FakeReply {
    FakeReply() = default;
    FakeReply(int status, std::vector<std::pair<std::string, std::string>> headers, std::string body)
        : status(status), headers(std::move(headers)), body(std::move(body))
    {
    }

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool stall = false;
    std::vector<std::string> chunks;
    int chunkGapMs = 50;
    bool holdOpen = false;
    std::string raw;
    size_t rawPiece = 0;
    int rawGapMs = 0;
};

// An HTTPS/1.1 server on 127.0.0.1 with a certificate for the given host names, signed by a throw-away CA made
// when it starts. Every request goes to the handler, one connection per request.
class FakeService {
public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    explicit FakeService(std::vector<std::string> hostNames);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    void SetHandler(Handler handler);
    // Removes the handler and waits (10 s at most) for the calls of it in progress to return, so that what it
    // refers to can go away; later requests get 404.
    void DropHandler();
    int Port() const { return m_port; }
    // A PEM file of the CA the client must trust.
    const std::string& CaFile() const { return m_caFile; }
    // libcurl resolve entries sending every host name at this port to 127.0.0.1, joined by ",".
    std::string ResolveList() const;
    std::vector<FakeRequest> Requests() const;
    int Connections() const { return m_connections.load(); }
    // Ends every stalled or held-open reply.
    void ReleaseHeld();

private:
    void AcceptLoop();
    void Serve(int fd);
    // Waits the time, or less when the service stops.
    void Pause(int ms);

    std::vector<std::string> m_hosts;
    std::string m_caFile;
    void* m_ctx = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    int m_releaseGeneration = 0;
    Handler m_handler;
    int m_handlerCalls = 0;
    std::vector<FakeRequest> m_requests;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace testkit
