/*
 * Runs a small HTTPS server inside the test process. The constructor makes a CA and a server
 * certificate, writes the CA to a temporary file for the client, and listens on a loopback port
 * that the system picks. One thread accepts connections and gives each its own thread, which reads
 * one request, records it, asks the handler for a reply and plays that reply out. The request
 * list, handler, open sockets and release counter are shared under one mutex, and one condition
 * variable wakes the waiting threads for a stop, a release or a finished handler call.
 */
#include "testkit/FakeService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testkit {

namespace {

// Turns a failed setup step into an exception that names the step, so a test stops there and not
// later at a puzzling connection error.
void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("FakeService: ") + what);
}

// Builds one extension from its text form. The context names both certificates because some values
// are worked out from them: "hash" from the subject's key, "keyid:always" from the issuer's key
// identifier. Adding the extension copies it, so the local one is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Require(ext != nullptr, "certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Makes an unsigned certificate; a null issuer makes it name itself as issuer. The caller adds the
// extensions and signs last, because the signature covers them. Version is counted from zero, so 2
// means X.509 v3, which extensions need. Validity starts an hour back, which tolerates a small
// clock difference, and ends in two days.
X509* MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, long serial)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 2);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

// Appends what one read gives, at most 4096 bytes. A closed connection and an error both answer
// false, so callers stop reading in either case.
bool ReadSome(SSL* ssl, std::string& into)
{
    char buf[4096];
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0)
        return false;
    into.append(buf, size_t(n));
    return true;
}

// Goes on from the last byte taken until the whole text is sent; false means the connection can no
// longer be used. Empty data succeeds without a write.
bool WriteAll(SSL* ssl, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const int n = SSL_write(ssl, data.data() + done, int(data.size() - done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

std::string FakeRequest::Header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (n == name)
            return v;
    return {};
}

int FakeRequest::Count(const std::string& name) const
{
    return int(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; }));
}

FakeService::FakeService(std::vector<std::string> hostNames) : m_hosts(std::move(hostNames))
{
    // A write to a client that has gone would otherwise end the whole test process by SIGPIPE;
    // ignored, it comes back as a failed write. The setting holds for the process, not just for
    // this object.
    std::signal(SIGPIPE, SIG_IGN);
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* leafKey = EVP_EC_gen("P-256");
    Require(caKey && leafKey, "key generation");

    X509* ca = MakeCert(caKey, "Test Service CA", nullptr, 1);
    AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be on the CA before the leaf is made, since the leaf's authority key identifier is
    // copied from it.
    AddExtension(ca, ca, NID_subject_key_identifier, "hash");
    Require(X509_sign(ca, caKey, EVP_sha256()) > 0, "CA signature");

    X509* leaf = MakeCert(leafKey, m_hosts.empty() ? "localhost" : m_hosts[0].c_str(), ca, 2);
    std::string san;
    // Hosts "a.test" and "b.test" give "DNS:a.test,DNS:b.test". With no hosts the text stays empty
    // and the extension is left out.
    for (const std::string& h : m_hosts)
        san += (san.empty() ? "DNS:" : ",DNS:") + h;
    if (!san.empty())
        AddExtension(leaf, ca, NID_subject_alt_name, san.c_str());
    AddExtension(leaf, ca, NID_basic_constraints, "CA:FALSE");
    AddExtension(leaf, ca, NID_ext_key_usage, "serverAuth");
    AddExtension(leaf, ca, NID_authority_key_identifier, "keyid:always");
    Require(X509_sign(leaf, caKey, EVP_sha256()) > 0, "leaf signature");

    char path[] = "/tmp/vrx-fake-ca-XXXXXX";
    const int fd = mkstemp(path);
    Require(fd >= 0, "CA file");
    FILE* f = fdopen(fd, "w");
    PEM_write_X509(f, ca);
    std::fclose(f);
    m_caFile = path;

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    Require(ctx != nullptr, "TLS context");
    Require(SSL_CTX_use_certificate(ctx, leaf) == 1 && SSL_CTX_use_PrivateKey(ctx, leafKey) == 1, "server cert");
    // The context keeps its own references to the leaf and its key, so the local ones can be freed
    // right after. The CA key is not kept: nothing more can be signed once the constructor is
    // done.
    m_ctx = ctx;
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(leafKey);
    EVP_PKEY_free(caKey);

    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    Require(m_listen >= 0, "socket");
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so several services can run side by side;
    // getsockname below reads back which one it was.
    addr.sin_port = 0;
    Require(bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
    Require(listen(m_listen, 16) == 0, "listen");
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, because the loop uses the listening socket and the TLS context at once.
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

// The order matters: set the stop flag, wake whatever blocks, join the threads, and only then free
// the socket and context they use.
FakeService::~FakeService()
{
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Shut down, not closed: a thread blocked in a read returns, while the descriptor still
        // belongs to Serve, which closes it itself.
        for (int fd : m_openFds)
            shutdown(fd, SHUT_RDWR);
    }
    m_wake.notify_all();
    // The acceptor is the only thread that adds to m_threads, so once it has ended the list can be
    // walked without the lock.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    close(m_listen);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
    std::remove(m_caFile.c_str());
}

void FakeService::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_handler = std::move(handler);
}

// Serve copies the handler and counts the call under this same lock, so a request either was
// counted before the handler went, and is waited for, or finds none. Calling this from inside a
// handler would wait out the full time, as that call itself is still counted.
void FakeService::DropHandler()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_handler = nullptr;
    m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_handlerCalls == 0; });
}

std::string FakeService::ResolveList() const
{
    std::string out;
    for (const std::string& h : m_hosts)
        out += (out.empty() ? "" : ",") + h + ":" + std::to_string(m_port) + ":127.0.0.1";
    return out;
}

std::vector<FakeRequest> FakeService::Requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// Raises a counter instead of setting a flag, so nothing has to be reset: replies that noted the
// earlier number end, and requests recorded afterwards wait for the next release.
void FakeService::ReleaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

void FakeService::Pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Only the stop flag ends the wait early; the wake-ups sent for releases and finished handlers
    // leave the gap at its full length.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void FakeService::AcceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The short timeout lets the loop see the stop flag within about 50 ms when no client
        // comes.
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        // Held over both additions, so the new thread cannot try to take its descriptor off the
        // list before it is there.
        std::lock_guard<std::mutex> lock(m_lock);
        m_openFds.push_back(fd);
        m_threads.emplace_back([this, fd] { Serve(fd); });
    }
}

// Handles one connection from handshake to close. Once ok turns false the remaining reads and
// writes are skipped, but the clean-up at the end still runs.
void FakeService::Serve(int fd)
{
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_ctx));
    SSL_set_fd(ssl, fd);
    FakeRequest req;
    bool ok = SSL_accept(ssl) == 1;
    std::string in;
    size_t headerEnd = std::string::npos;
    while (ok && (headerEnd = in.find("\r\n\r\n")) == std::string::npos)
        ok = ReadSome(ssl, in);
    if (ok) {
        const std::string head = in.substr(0, headerEnd);
        // The last read may have brought part or all of the body along with the headers, so the
        // body starts with what follows the blank line.
        std::string body = in.substr(headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t contentLength = 0;
        while (lineEnd != std::string::npos) {
            // lineEnd stands at the line break before the next header; 2 skips "\r\n". It moves on
            // before the line is checked, so a line without a colon can be passed over without
            // looping for ever.
            const size_t from = lineEnd + 2;
            lineEnd = head.find("\r\n", from);
            const std::string line = head.substr(from, lineEnd == std::string::npos ? std::string::npos
                                                                                    : lineEnd - from);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            req.headers.emplace_back(name, line.substr(v));
            if (name == "content-length")
                contentLength = size_t(std::strtoul(line.c_str() + v, nullptr, 10));
        }
        // Without a Content-Length the wanted length is 0 and nothing more is read.
        while (ok && body.size() < contentLength)
            ok = ReadSome(ssl, body);
        req.body = body;
    }
    if (ok) {
        Handler handler;
        int generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Recorded before the handler runs, so Requests() also shows requests whose reply is
            // stalled. The release number is noted at the same moment, so a ReleaseHeld during the
            // handler already ends this reply's wait.
            m_requests.push_back(req);
            handler = m_handler;
            generation = m_releaseGeneration;
            if (handler)
                ++m_handlerCalls;
        }
        // Called without the lock, so a handler may use the service's own methods, and handlers of
        // several connections may run at the same time.
        const FakeReply reply = handler ? handler(req) : FakeReply{404, {}, "no handler"};
        if (handler) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                --m_handlerCalls;
            }
            m_wake.notify_all();
        }
        auto waitRelease = [&] {
            // Gives up after 60 seconds, so a forgotten release cannot hang a test for good.
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, std::chrono::seconds(60),
                            [&] { return m_stop.load() || m_releaseGeneration != generation; });
        };
        if (reply.stall) {
            waitRelease();
        } else if (!reply.raw.empty()) {
            const size_t piece = reply.rawPiece ? reply.rawPiece : reply.raw.size();
            // Ten bytes with a rawPiece of 4 go out as 4, 4 and 2, with a gap before the second
            // and third piece.
            for (size_t from = 0; ok && !m_stop && from < reply.raw.size(); from += piece) {
                if (from > 0)
                    Pause(reply.rawGapMs);
                ok = WriteAll(ssl, reply.raw.substr(from, piece));
            }
        } else {
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
            for (const auto& [n, v] : reply.headers)
                out += n + ": " + v + "\r\n";
            out += "Connection: close\r\n";
            // A streamed reply announces no length, since the chunked form marks its own end; the
            // body field is not used then.
            const bool streamed = !reply.chunks.empty() || reply.holdOpen;
            if (streamed)
                out += "Transfer-Encoding: chunked\r\n\r\n";
            else
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
            // A HEAD reply states the length of the body but must not carry it.
            if (!streamed && req.method != "HEAD")
                out += reply.body;
            ok = WriteAll(ssl, out);
            if (streamed) {
                for (const std::string& chunk : reply.chunks) {
                    if (!ok || m_stop)
                        break;
                    char size[32];
                    // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". A size of 0
                    // marks the end of the body, so scripted chunks should not be empty.
                    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
                    ok = WriteAll(ssl, size + chunk + "\r\n");
                    Pause(reply.chunkGapMs);
                }
                if (reply.holdOpen && ok)
                    waitRelease();
                // The closing chunk is sent after a release but not after a stop, where the client
                // sees the stream break off.
                if (ok && !m_stop)
                    WriteAll(ssl, "0\r\n\r\n");
            }
        }
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Taken off the list before the close: the system may give the freed number to a new
        // connection at once, and this removal would then strike that connection's entry.
        m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    }
    close(fd);
}

} // namespace testkit
