/*
 * Runs HTTP requests in a fixed set of slots over one libcurl multi handle. A start function
 * claims a slot and ties a Transfer to it; httpUpdate then moves all transfers on, the callbacks
 * collect headers and body, and Complete files the reply or the failure in the slot. Callers poll
 * httpGetResponse and call httpRelease before the slot takes another request. Long polls instead
 * queue each JSON object as it arrives. HttpDirectGet stands apart from the slots and blocks until
 * its one request ends.
 */
#include "online/QxHttp.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

#include "OS/OsLog.h"
#include "OS/OsShellBridges.h"
#include "online/Kinhall.h"
#include "online/QxConfig.h"
#include "online/QxCrypt.h"
#include "online/QxEggTimer.h"
#include "online/QxMem.h"
#include "online/QxModules.h"

static_assert(kHttpMaxReplyBytes < INT32_MAX, "a slot's 32-bit body length holds any reply taken");

namespace {

// What libcurl needs alive while a transfer runs; the slot's Connection points at it.
struct Transfer {
    CURL* easy = nullptr;
    // libcurl keeps just the pointers to these two lists, so they must outlive the easy handle.
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    // Set once the slot has taken the headers. DidReceiveResponse starts an empty body, so a
    // second run would lose what has arrived.
    bool responded = false;
    bool tooLarge = false; // the body outgrew kHttpMaxReplyBytes
    uint64_t received = 0; // body bytes so far
    std::string location, lastModified, date;
    HttpMessageSplitter messages; // long poll
    long fedStatus = 0;            // the status of a reply fed without a connection (no easy handle)
};

HttpSlot* g_slots = nullptr;
CURLM* g_multi = nullptr;
// Seconds to add to the local clock to get the server's, from the last readable Date header.
int32_t g_serverTimeOffset = 0;
std::string g_caFile;
std::string g_resolve;
// Seconds allowed for connecting and for staying below the speed floor; the deadlines below limit
// the whole transfer.
int32_t g_requestSeconds = 10;
int32_t g_longPollSeconds = 180;
int32_t g_requestDeadline = 60;
int32_t g_longPollDeadline = 180;

bool ValidSlot(int32_t slot) { return g_slots && slot >= 0 && slot < kHttpSlotCount; }

// The slot is plain zeroed memory, so the growing body is a heap string behind an untyped pointer,
// freed by ReleaseReceived.
std::string* ReceivedOf(HttpSlot& s) { return static_cast<std::string*>(s.Received); }

void ReleaseReceived(HttpSlot& s)
{
    delete ReceivedOf(s);
    s.Received = nullptr;
}

// Finds the slot by its Connection, which is set only after StartTransfer returns. That is early
// enough, as the callbacks run later, inside curl_multi_perform. -1 means that no slot holds the
// transfer.
int32_t SlotOf(const Transfer* t)
{
    if (!g_slots || !t)
        return -1;
    for (int32_t i = 0; i < kHttpSlotCount; ++i)
        if (g_slots[i].Connection == t)
            return i;
    return -1;
}

// The handle leaves the multi handle before it is cleaned up, and the lists go after it. The
// slot's Connection is not touched, so callers must clear or replace it.
void EndTransfer(Transfer* t)
{
    if (!t)
        return;
    if (t->easy) {
        if (g_multi)
            curl_multi_remove_handle(g_multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    curl_slist_free_all(t->headers);
    curl_slist_free_all(t->resolve);
    delete t;
}

// The status code libcurl read from the reply's status line, or the one a fed reply gives.
long ResponseCode(Transfer* t)
{
    if (!t->easy)
        return t->fedStatus;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

void CopyHeaderText(char* out, const std::string& value)
{
    // 255 characters and the terminator fill the slot's 256 bytes; longer values are cut.
    std::snprintf(out, 256, "%.255s", value.c_str());
}

// The reply's status line and headers are in.
void DidReceiveResponse(int32_t slot, Transfer* t)
{
    HttpSlot& s = g_slots[slot];
    s.Status = int32_t(ResponseCode(t));
    CopyHeaderText(s.Location, t->location);
    CopyHeaderText(s.LastModified, t->lastModified);
    if (!t->date.empty()) {
        const time_t when = curl_getdate(t->date.c_str(), nullptr);
        // An unreadable date keeps the earlier offset. A server at 1000 with the local clock at
        // 990 gives 10.
        if (when != time_t(-1))
            g_serverTimeOffset = int32_t(int64_t(when) - int64_t(eggtimerNow()));
    }
    ReleaseReceived(s);
    s.Received = new std::string();
    // An answer of any status ends the run of time-outs that DidFail counts.
    s.RetryCount = 0;
}

void DidReceiveData(int32_t slot, Transfer* t, const char* data, size_t size)
{
    HttpSlot& s = g_slots[slot];
    if (s.Kind == HTTP_KIND_LONGPOLL) {
        // The splitter counts dropped messages, so comparing before and after shows whether this
        // piece caused one. Long-poll bytes go to the queue and not into Received.
        const uint64_t dropped = t->messages.Dropped();
        t->messages.Feed(data, size, [&](const std::string& message) {
            if (!msgqueuePush(&s.Messages, message.c_str()))
                OsLogFormat("*** http%d: Message queue full.\n", slot);
        });
        if (t->messages.Dropped() != dropped)
            OsLogFormat("*** http%d: Message over %zu bytes dropped.\n", slot, kHttpMaxMessageBytes);
        return;
    }
    if (!s.Received)
        s.Received = new std::string();
    ReceivedOf(s)->append(data, size);
}

// The request ends without a reply: a time-out may be retried twice in a row, anything else is final.
void DidFail(int32_t slot, bool timedOut)
{
    HttpSlot& s = g_slots[slot];
    // The first time-out finds a count of 0 and the second a count of 1; both give status -2. The
    // third finds 2 and gives -1.
    if (timedOut && s.RetryCount <= 1) {
        OsLogFormat("*** http%d: Attempt Retry, %i", slot, s.RetryCount);
        s.Status = -2;
        ++s.RetryCount;
    } else {
        OsLogFormat("*** http%d: Error recieved, Bailing!, retry count%i", slot, s.RetryCount);
        s.Status = -1;
    }
    ReleaseReceived(s);
    s.Body = static_cast<char*>(qxmemFree(s.Body));
    s.BodyLen = 0;
    // The same text stands for each kind of failure; callers tell them apart by the status.
    std::snprintf(s.ErrorText, sizeof s.ErrorText, "%s", "Timeout");
    // With neither Busy nor Body set, the slot can be claimed again at once, without a release.
    s.Busy = false;
}

void DidFinishLoading(int32_t slot)
{
    HttpSlot& s = g_slots[slot];
    // Moves the bytes out instead of copying them; the emptied string is deleted below.
    std::string plain = s.Received ? std::move(*ReceivedOf(s)) : std::string();
    bool refused = false;
    // Encrypted was set by the request, so anything the server sends back to an encrypted post
    // must decrypt, error pages included.
    if (s.Encrypted) {
        QxTitleSecretProvider* provider = KinhallServices::GetTitleSecretProvider();
        QxKeySaltRecord* salt = provider ? provider->allocKeySalt() : nullptr;
        CryptResult* r = (salt && salt->salt)
                             ? cryptDecryptBody(salt, reinterpret_cast<const uint8_t*>(plain.data()),
                                                int32_t(plain.size()))
                             : nullptr;
        if (r) {
            // Copies the plain bytes, so the result can be freed right after.
            plain.assign(reinterpret_cast<const char*>(cryptGetPlainData(r)), size_t(cryptGetPlainLength(r)));
            cryptFreeResult(r);
        } else {
            // A reply that fails the checks is not trusted: it is handed on without its body.
            refused = true;
        }
        // The salt goes back to the provider that gave it, whether or not the reply could be
        // opened.
        if (provider)
            provider->freeKeySalt(salt);
    }
    ReleaseReceived(s);
    // The Transfer itself is still alive here; Complete frees it after this returns.
    s.Connection = nullptr;
    s.Body = static_cast<char*>(qxmemFree(s.Body));
    s.BodyLen = 0;
    // A refused reply keeps its HTTP status, while httpGetResponse hands out the error text in
    // place of a body.
    if (refused) {
        OsLogFormat("*** http%d: Reply refused.\n", slot);
        std::snprintf(s.ErrorText, sizeof s.ErrorText, "%s", "Timeout");
    } else {
        // The extra byte is for the terminator. It also gives an empty reply a non-null Body, so
        // the slot counts as answered and stays taken until httpRelease.
        s.Body = static_cast<char*>(qxmemAlloc(int32_t(plain.size()) + 1));
        if (!s.Body) {
            s.Status = -1;
            std::snprintf(s.ErrorText, sizeof s.ErrorText, "%s", "Timeout");
        } else {
            std::memcpy(s.Body, plain.data(), plain.size());
            s.Body[plain.size()] = '\0';
            s.BodyLen = int32_t(plain.size());
        }
    }
    // The objects were queued as they arrived and Received stayed empty, so this adds an empty
    // message that marks the end of the poll.
    if (s.Kind == HTTP_KIND_LONGPOLL && !msgqueuePush(&s.Messages, s.Body ? s.Body : ""))
        OsLogFormat("*** http%d: Message queue full.\n", slot);
    s.Busy = false;
}

// Called by libcurl once for each header line. It returns the full size on every path, since any
// other value would end the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const int32_t slot = SlotOf(t);
    if (slot < 0)
        return n;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    // A status line opens a new header block, for example after an interim 100 reply, so values
    // from the block before are forgotten.
    if (line.rfind("HTTP/", 0) == 0) {
        t->location.clear();
        t->lastModified.clear();
        t->date.clear();
        return n;
    }
    if (line.empty()) {
        // The empty line closes a block. Codes below 200 are interim and the real reply is still
        // to come; the flag keeps trailers after the body from starting the reply again.
        if (ResponseCode(t) >= 200 && !t->responded) {
            t->responded = true;
            DidReceiveResponse(slot, t);
        }
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = line.substr(0, colon);
    size_t from = colon + 1;
    // Spaces and tabs after the colon are not part of the value: "Date:  x" gives "x".
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    const std::string value = line.substr(from);
    // Header names are compared without regard to case, as HTTP requires.
    if (strcasecmp(name.c_str(), "Location") == 0)
        t->location = value;
    else if (strcasecmp(name.c_str(), "Last-Modified") == 0)
        t->lastModified = value;
    else if (strcasecmp(name.c_str(), "Date") == 0)
        t->date = value;
    return n;
}

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const int32_t slot = SlotOf(t);
    if (slot < 0)
        return n;
    // A long poll has no limit on its total, since it may run on; its splitter limits each message
    // instead.
    if (g_slots[slot].Kind != HTTP_KIND_LONGPOLL) {
        // Anything short of the whole chunk makes libcurl end the transfer.
        if (t->received + n > uint64_t(kHttpMaxReplyBytes)) {
            // libcurl will report a mere write error, so this flag lets Complete log the true
            // cause.
            t->tooLarge = true;
            return 0;
        }
        t->received += n;
    }
    DidReceiveData(slot, t, data, n);
    return n;
}

// Splits "name:value+name:value" into curl header lines; with skipServiceHeaders, the two headers the service sets
// itself (Content-Type, user-agent; case-blind) are left out so that its own replace them.
curl_slist* AddExtraHeaders(curl_slist* list, const char* extra, bool skipServiceHeaders)
{
    if (!extra)
        return list;
    const char* p = extra;
    while (*p) {
        // The name runs to the first colon and the value to the next plus sign, so a value cannot
        // itself contain a plus. "a:1+b:" gives the lines "a:1" and "b;". A remainder without a
        // colon ends the list.
        const char* colon = std::strchr(p, ':');
        if (!colon)
            break;
        const char* end = std::strchr(colon + 1, '+');
        if (!end)
            end = colon + std::strlen(colon);
        char name[512];
        char value[512];
        // Names and values are cut at 511 characters each.
        std::snprintf(name, sizeof name, "%.*s", int(colon - p), p);
        std::snprintf(value, sizeof value, "%.*s", int(end - colon - 1), colon + 1);
        const bool replaced = skipServiceHeaders &&
                              (strcasecmp(name, "Content-Type") == 0 || strcasecmp(name, "user-agent") == 0);
        if (!replaced && name[0]) {
            std::string line = name;
            // libcurl drops a header given as "name:" with nothing after it; "name;" sends it empty.
            line += value[0] ? std::string(":") + value : std::string(";");
            list = curl_slist_append(list, line.c_str());
        }
        if (!*end)
            break;
        p = end + 1;
    }
    return list;
}

// The transport every request shares: the URL, certificate checks, the fixed addresses (the list handed back, for
// the caller to free after the transfer), the connect and idle time-outs, the speed floor and the deadline.
curl_slist* SetTransport(CURL* e, const char* url, const std::string& caFile, const std::string& resolve,
                         long idleSeconds, long lowestSpeed, long deadlineSeconds)
{
    curl_easy_setopt(e, CURLOPT_URL, url);
    // Keeps libcurl from using signals for its time-outs, which would not work with transfers on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, idleSeconds);
    // Ends the transfer when it stays below lowestSpeed bytes a second for idleSeconds. This, the
    // connect limit and the deadline all end as CURLE_OPERATION_TIMEDOUT, the one result DidFail
    // lets callers retry.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, lowestSpeed);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, deadlineSeconds);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // With 2 the certificate must also name the host that is asked for.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    curl_slist* list = nullptr;
    size_t from = 0;
    // Splits the list at its commas and skips empty entries, so "x,,y" gives two.
    // curl_slist_append copies each text, so the temporary strings may go.
    while (from < resolve.size()) {
        size_t comma = resolve.find(',', from);
        if (comma == std::string::npos)
            comma = resolve.size();
        if (comma > from)
            list = curl_slist_append(list, resolve.substr(from, comma - from).c_str());
        from = comma + 1;
    }
    if (list)
        curl_easy_setopt(e, CURLOPT_RESOLVE, list);
    return list;
}

// A direct request's reply as it arrives, held to its cap.
struct DirectReply {
    // Belongs to the caller of Run; the callback appends to it directly.
    std::string* body;
    uint64_t cap;
    bool tooLarge = false;
    // Atomic, as the flag may be set on another thread while Run blocks.
    const std::atomic<bool>* cancelled;
};

size_t OnDirectData(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<DirectReply*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past the cap. Returning 0 makes libcurl
    // end the transfer.
    if (r->body->size() + n > r->cap) {
        r->tooLarge = true;
        return 0;
    }
    r->body->append(data, n);
    return n;
}

int OnDirectProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer aborts the transfer, which is how a cancellation reaches a blocking
    // request.
    return static_cast<DirectReply*>(user)->cancelled->load() ? 1 : 0;
}

// Builds and starts a transfer; null when it cannot be made.
Transfer* StartTransfer(const char* url, const char* method, const uint8_t* body, int32_t length,
                        const char* extra, bool encrypted, bool longTimeout)
{
    auto* t = new Transfer();
    t->easy = curl_easy_init();
    if (!t->easy) {
        delete t;
        return nullptr;
    }
    CURL* e = t->easy;
    // The long poll is quiet by nature: for it the speed rule only catches a silent server.
    const long seconds = longTimeout ? g_longPollSeconds : g_requestSeconds;
    t->resolve = SetTransport(e, url, g_caFile, g_resolve, seconds, longTimeout ? 1L : long(kHttpLowestSpeed),
                              long(longTimeout ? g_longPollDeadline : g_requestDeadline));
    // A HEAD reply may announce the size of a body it does not send, so the limit would refuse it
    // wrongly. For the other requests it turns down a reply by its announced size; OnData counts
    // the bytes as well, for replies that announce none.
    if (!longTimeout && std::strcmp(method, "HEAD") != 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kHttpMaxReplyBytes));
    if (std::strcmp(method, "POST") == 0) {
        // The size must be set before the body, because COPYPOSTFIELDS copies that many bytes at
        // once. Otherwise libcurl would measure the body as text and cut encrypted data at its
        // first zero byte. Thanks to the copy the caller may free the body after this function.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(body));
    } else if (std::strcmp(method, "HEAD") == 0) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // A name with nothing after the colon removes the header that libcurl would add to larger
    // posts, and with it the wait for an interim reply.
    t->headers = curl_slist_append(nullptr, "Expect:");
    // An encrypted request drops the caller's two service headers here, as its own follow below.
    t->headers = AddExtraHeaders(t->headers, extra, encrypted);
    if (encrypted) {
        char agent[512];
        cryptBuildUserAgent(agent, sizeof agent, cfgGetTitle(), cfgGetPlatformName(), cfgGetVersion());
        t->headers = curl_slist_append(t->headers, (std::string("Content-Type: ") + cryptGetContentType()).c_str());
        t->headers = curl_slist_append(t->headers, (std::string("user-agent: ") + agent).c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    // Lets httpUpdate get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    if (curl_multi_add_handle(g_multi, e) != CURLM_OK) {
        EndTransfer(t);
        return nullptr;
    }
    return t;
}

// The transfer has ended with the result: its slot gets the reply or the failure, and the transfer goes.
void Complete(Transfer* t, CURLcode result)
{
    const int32_t slot = SlotOf(t);
    if (slot >= 0) {
        // OnHeader starts the reply at the empty line after the headers. A fed reply may lack that
        // line, so the slot's status and headers are taken here instead.
        if (result == CURLE_OK && !t->responded)
            DidReceiveResponse(slot, t);
        if (result == CURLE_OK) {
            DidFinishLoading(slot);
        } else {
            // Covers both ways of exceeding the limit: the size announced by the server and the
            // bytes counted in OnData.
            if (result == CURLE_FILESIZE_EXCEEDED || t->tooLarge)
                OsLogFormat("*** http%d: Reply over %lld bytes refused.\n", slot,
                            static_cast<long long>(kHttpMaxReplyBytes));
            // Detached first, as the Transfer is deleted below and the slot may be claimed again
            // once DidFail clears Busy.
            g_slots[slot].Connection = nullptr;
            DidFail(slot, result == CURLE_OPERATION_TIMEDOUT);
        }
    }
    // Runs even when no slot holds the transfer, so nothing is left in the multi handle.
    EndTransfer(t);
}

// A Body still held means an answer that has not been released, and starting anew would lose it.
bool SlotFree(int32_t slot) { return !g_slots[slot].Busy && !g_slots[slot].Body; }

// Marks the slot busy with the kind; the caller then starts the transfer.
void Claim(int32_t slot, int32_t kind)
{
    HttpSlot& s = g_slots[slot];
    s.Busy = true;
    s.Kind = kind;
    // Messages left from an earlier poll must not be read as the new one's.
    if (kind == HTTP_KIND_LONGPOLL)
        msgqueueClear(&s.Messages);
}

// The request could not be made: it ends as a failed connection, nothing was sent.
void FailUnsent(int32_t slot)
{
    g_slots[slot].Connection = nullptr;
    DidFail(slot, false);
}

int32_t StartPost(const char* url, const char* body, const char* extra, int32_t length, int32_t slot, bool encrypt,
                  bool longPoll)
{
    // Returning 0 means that nothing was claimed and the slot is as it was, so the caller may
    // simply try again later.
    if (!ValidSlot(slot) || !SlotFree(slot) || !url || !body)
        return 0;
    Claim(slot, longPoll ? HTTP_KIND_LONGPOLL : HTTP_KIND_POST);
    // A length of 0 means that the body is text: "abc" is sent as 3 bytes. Binary bodies need
    // their length given.
    if (length == 0)
        length = int32_t(std::strlen(body));
    g_slots[slot].Encrypted = encrypt;
    Transfer* t = nullptr;
    if (encrypt) {
        QxTitleSecretProvider* provider = KinhallServices::GetTitleSecretProvider();
        QxKeySaltRecord* salt = provider ? provider->allocKeySalt() : nullptr;
        // Without a usable salt nothing is sealed and the request fails below; it is not sent
        // unencrypted instead.
        CryptResult* sealed = (salt && salt->salt && salt->salt[0])
                                  ? cryptEncryptBody(salt, reinterpret_cast<const uint8_t*>(body), length)
                                  : nullptr;
        // The sealed message no longer needs the salt, so it is given back before the transfer
        // starts.
        if (provider)
            provider->freeKeySalt(salt);
        if (!sealed) {
            OsLogFormat("*** http%d: Body not encrypted, request dropped.\n", slot);
            FailUnsent(slot);
            return 1;
        }
        t = StartTransfer(url, "POST", cryptGetCipherData(sealed), cryptGetCipherLength(sealed), extra, true,
                          false);
        // StartTransfer made libcurl copy the bytes, so the sealed message can go even though
        // nothing has been sent yet.
        cryptFreeResult(sealed);
    } else {
        t = StartTransfer(url, "POST", reinterpret_cast<const uint8_t*>(body), length, extra, false, longPoll);
    }
    if (!t) {
        FailUnsent(slot);
        return 1;
    }
    // From here on the callbacks can find the slot through SlotOf.
    g_slots[slot].Connection = t;
    return 1;
}

} // namespace

// Copies the shared settings, so Run can work on another thread without reading globals that the
// setters may change. A maxBytes of 0, below 0 or above the general limit becomes that limit.
HttpDirectGet::HttpDirectGet(const char* url, int64_t maxBytes)
    : m_url(url ? url : ""), m_caFile(g_caFile), m_resolve(g_resolve),
      m_maxBytes(maxBytes > 0 && maxBytes < kHttpMaxReplyBytes ? maxBytes : kHttpMaxReplyBytes),
      m_idleSeconds(g_requestSeconds), m_deadlineSeconds(g_requestDeadline)
{
    // Made here, where the slots are set up, as libcurl's start-up may not run on two threads at once.
    static const bool globalDone = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    m_ready = globalDone;
}

// Blocks until the request ends. A cancellation made before the call returns at once, without a
// connection.
HttpDirectGet::Result HttpDirectGet::Run(std::string* body)
{
    body->clear();
    m_status = 0;
    m_errorText.clear();
    if (m_cancelled.load())
        return kCancelled;
    CURL* e = m_ready ? curl_easy_init() : nullptr;
    if (!e) {
        m_errorText = "no connection could be made";
        return kFailed;
    }
    curl_slist* resolve =
        SetTransport(e, m_url.c_str(), m_caFile, m_resolve, m_idleSeconds, long(kHttpLowestSpeed), m_deadlineSeconds);
    DirectReply reply{body, uint64_t(m_maxBytes), false, &m_cancelled};
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnDirectData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
    // libcurl leaves progress calls off by default; without this line OnDirectProgress would not
    // run and a cancel would go unnoticed.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnDirectProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &reply);
    const CURLcode rc = curl_easy_perform(e);
    long code = 0;
    // Read before the cleanup, which ends the handle and its data.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(e);
    curl_slist_free_all(resolve);
    m_status = int32_t(code);
    Result result = kDone;
    // Cancellation is tested first because it also shows up as a transfer error. The size comes
    // next, since exceeding it in OnDirectData shows up as a write error.
    if (m_cancelled.load())
        result = kCancelled;
    else if (rc == CURLE_FILESIZE_EXCEEDED || reply.tooLarge)
        result = kTooLarge;
    else if (rc == CURLE_OPERATION_TIMEDOUT)
        result = kTimedOut;
    else if (rc != CURLE_OK || !httpIsSuccess(m_status))
        result = kFailed;
    if (result != kDone) {
        // Without a transfer error the text names the HTTP status, such as "status 404". The body
        // is emptied so that a partial reply or an error page is not taken for the result.
        m_errorText = rc != CURLE_OK ? curl_easy_strerror(rc) : "status " + std::to_string(m_status);
        body->clear();
    }
    return result;
}

int32_t httpInit()
{
    if (g_slots)
        return 0;
    static const bool globalDone = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!globalDone)
        return 0;
    g_slots = static_cast<HttpSlot*>(qxmemAlloc(int32_t(sizeof(HttpSlot) * kHttpSlotCount)));
    if (!g_slots)
        return 0;
    g_multi = curl_multi_init();
    if (!g_multi) {
        // Undoes the allocation, so g_slots is set only while there is a multi handle to go with
        // it.
        g_slots = static_cast<HttpSlot*>(qxmemFree(g_slots));
        return 0;
    }
    for (int32_t i = 0; i < kHttpSlotCount; ++i) {
        HttpSlot& s = g_slots[i];
        std::memset(&s, 0, sizeof s);
        // Until its first request a slot answers httpGetResponse with this text and status 0.
        std::snprintf(s.ErrorText, sizeof s.ErrorText, "%s", "error");
        msgqueueInit(&s.Messages);
    }
    return 1;
}

void httpShutdown()
{
    if (!g_slots)
        return;
    for (int32_t i = 0; i < kHttpSlotCount; ++i) {
        // A transfer still in flight is dropped with its slot.
        httpCancel(i);
        httpRelease(i);
        msgqueueClear(&g_slots[i].Messages);
    }
    g_slots = static_cast<HttpSlot*>(qxmemFree(g_slots));
    // Comes after the loop, because EndTransfer has to take each easy handle out of the multi
    // handle first.
    curl_multi_cleanup(g_multi);
    g_multi = nullptr;
}

void httpUpdate()
{
    if (!g_slots || !g_multi)
        return;
    int running = 0;
    // Does not wait: it moves each transfer as far as it can go now and runs OnHeader and OnData
    // from within.
    curl_multi_perform(g_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(g_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        // The result is passed by value because Complete destroys the easy handle, after which msg
        // is no longer valid.
        Complete(t, msg->data.result);
    }
}

// Plays a ready-made reply through the same callbacks and the same Complete as a real transfer, so
// limits, header reading, decryption and retries behave alike. The slot must be waiting on a
// request.
bool httpFeedReply(int32_t slot, const HttpFedReply& reply)
{
    if (!ValidSlot(slot) || !g_slots[slot].Busy)
        return false;
    // The request waited on goes unsent; the fed transfer takes its place.
    EndTransfer(static_cast<Transfer*>(g_slots[slot].Connection));
    auto* t = new Transfer();
    t->fedStatus = reply.status;
    g_slots[slot].Connection = t;
    for (const std::string& line : reply.headerLines)
        OnHeader(const_cast<char*>(line.data()), 1, line.size(), t);
    // 0 is success and 2 a time-out, which DidFail may offer for retry; any other number is a
    // final receive error.
    CURLcode result = reply.result == 0 ? CURLE_OK : reply.result == 2 ? CURLE_OPERATION_TIMEDOUT : CURLE_RECV_ERROR;
    for (const std::string& piece : reply.bodyPieces) {
        if (result != CURLE_OK)
            break;
        // libcurl ends a transfer whose write callback takes less than it was given.
        if (OnData(const_cast<char*>(piece.data()), 1, piece.size(), t) != piece.size())
            result = CURLE_WRITE_ERROR;
    }
    Complete(t, result);
    return true;
}

int32_t httpStartPost(const char* url, const char* body, const char* extraHeaders, int32_t length, int32_t slot,
                      bool encrypt)
{
    return StartPost(url, body, extraHeaders, length, slot, encrypt, false);
}

int32_t httpStartLongPoll(const char* url, const char* body, const char* extraHeaders, int32_t slot)
{
    return StartPost(url, body, extraHeaders, 0, slot, false, true);
}

int32_t httpStartGet(const char* url, const char* extraHeaders, int32_t slot)
{
    if (!ValidSlot(slot) || !SlotFree(slot) || !url)
        return 0;
    Claim(slot, HTTP_KIND_GET);
    // The slot may last have carried an encrypted post; left set, the flag would have
    // DidFinishLoading try to decrypt this reply.
    g_slots[slot].Encrypted = false;
    Transfer* t = StartTransfer(url, "GET", nullptr, 0, extraHeaders, false, false);
    if (!t) {
        FailUnsent(slot);
        return 1;
    }
    g_slots[slot].Connection = t;
    return 1;
}

int32_t httpStartHead(const char* url, int32_t slot)
{
    if (!ValidSlot(slot) || !SlotFree(slot) || !url)
        return 0;
    // The answer lies in the status and headers. Body becomes an empty text, so the slot still
    // needs its release.
    Claim(slot, HTTP_KIND_HEAD);
    g_slots[slot].Encrypted = false;
    Transfer* t = StartTransfer(url, "HEAD", nullptr, 0, nullptr, false, false);
    if (!t) {
        FailUnsent(slot);
        return 1;
    }
    g_slots[slot].Connection = t;
    return 1;
}

const char* httpGetResponse(int32_t* length, int32_t* status, int32_t slot)
{
    if (!ValidSlot(slot))
        return nullptr;
    HttpSlot& s = g_slots[slot];
    // Null tells the caller to ask again later; after a failure the error text is returned
    // instead.
    if (s.Busy)
        return nullptr;
    if (status)
        *status = s.Status;
    if (!s.Body) {
        if (length)
            *length = int32_t(std::strlen(s.ErrorText)) + 1;
        return s.ErrorText;
    }
    if (utilGetErrorCode(s.Body) == -36) {
        // The account signed in elsewhere: this sign-in ends, whichever module asked.
        authSetSignOutReason(1);
        OsShowCustomController();
    }
    if (length)
        *length = s.BodyLen;
    // The slot keeps the buffer, so the pointer holds until httpRelease.
    return s.Body;
}

void httpRelease(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    HttpSlot& s = g_slots[slot];
    s.Body = static_cast<char*>(qxmemFree(s.Body));
    s.BodyLen = 0;
    // Status -2 and its count survive the release, so that the next time-out on this slot still
    // counts as one in a row.
    if (s.Status == 200 || s.Status == -1) {
        s.Status = 0;
        s.RetryCount = 0;
    }
    // Unread messages are lost here, so a long poll's queue must be emptied before the release.
    if (s.Kind == HTTP_KIND_LONGPOLL)
        msgqueueClear(&s.Messages);
}

void httpCancel(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    HttpSlot& s = g_slots[slot];
    if (!s.Busy)
        return;
    // Ends the transfer without reporting a failure: the status stays as it was, and as a busy
    // slot holds no Body, it can be claimed again at once.
    EndTransfer(static_cast<Transfer*>(s.Connection));
    ReleaseReceived(s);
    s.Connection = nullptr;
    s.Busy = false;
}

char* httpPopMessage(int32_t slot)
{
    // Messages can be taken while the poll still runs, unlike a reply from httpGetResponse.
    if (!ValidSlot(slot) || g_slots[slot].Kind != HTTP_KIND_LONGPOLL)
        return nullptr;
    return msgqueuePop(&g_slots[slot].Messages);
}

const char* httpGetLocation(int32_t slot) { return ValidSlot(slot) ? g_slots[slot].Location : ""; }

const char* httpGetLastModified(int32_t slot) { return ValidSlot(slot) ? g_slots[slot].LastModified : ""; }

bool httpIsSuccess(int32_t status) { return status >= 200 && status <= 299; }

int32_t httpGetServerTimeOffset() { return g_serverTimeOffset; }

// Applies to requests made afterwards; running transfers and existing HttpDirectGet objects keep
// their setting.
void httpSetCaFile(const char* path) { g_caFile = path ? path : ""; }
const char* httpGetCaFile() { return g_caFile.c_str(); }

void httpSetResolveList(const char* entries) { g_resolve = entries ? entries : ""; }
const char* httpGetResolveList() { return g_resolve.c_str(); }

void httpSetTimeouts(int32_t requestSeconds, int32_t longPollSeconds)
{
    // A value of 0 or less restores the default.
    g_requestSeconds = requestSeconds > 0 ? requestSeconds : 10;
    g_longPollSeconds = longPollSeconds > 0 ? longPollSeconds : 180;
}

void httpSetDeadlines(int32_t requestSeconds, int32_t longPollSeconds)
{
    g_requestDeadline = requestSeconds > 0 ? requestSeconds : 60;
    g_longPollDeadline = longPollSeconds > 0 ? longPollSeconds : 180;
}

const HttpSlot* httpGetSlot(int32_t slot) { return ValidSlot(slot) ? &g_slots[slot] : nullptr; }

void HttpMessageSplitter::Feed(const char* data, size_t size,
                               const std::function<void(const std::string&)>& onMessage)
{
    // The scan state lives in locals for the loop: the bytes are chars, which the compiler must assume alias the
    // members, so member state would be stored and reloaded on every byte.
    m_scanned += size;
    // Depth counts open braces, and all three values carry over from piece to piece, so an object
    // may be split anywhere, even inside a string or after a backslash.
    uint64_t depth = m_depth;
    bool inString = m_inString, escaped = m_escaped;
    size_t from = 0; // where the open object's bytes in this piece begin
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // Bytes between objects, such as line ends, are skipped.
        if (depth == 0) {
            if (c == '{') {
                depth = 1;
                from = i;
            }
            continue;
        }
        // Braces in strings do not count, so {"a":"}"} is one message. The character after a
        // backslash is passed over, which keeps an escaped quote from ending the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            // Adds this piece's share, closing brace included. When the object began in an earlier
            // piece, from is still 0: {"a" followed by :1} keeps 4 bytes, then 3.
            Keep(data + from, i + 1 - from);
            if (!m_dropping)
                onMessage(m_pending);
            // Reset after a dropped message too, so the next object starts afresh.
            m_pending.clear();
            m_dropping = false;
        }
    }
    m_depth = depth;
    m_inString = inString;
    m_escaped = escaped;
    // Holds the unfinished object's bytes until the next piece, since the caller's buffer is gone
    // by then.
    if (depth > 0)
        Keep(data + from, size - from);
}

void HttpMessageSplitter::Keep(const char* data, size_t size)
{
    if (m_dropping)
        return;
    // m_pending never exceeds m_limit, so the subtraction cannot wrap, whereas a sum of the two
    // sizes could.
    if (size > m_limit - m_pending.size()) {
        m_dropping = true;
        // Counted once a message, as the test above skips its remaining pieces.
        ++m_dropped;
        // Swapping with an empty string gives the memory back, which clear would not have to do.
        std::string().swap(m_pending);
        return;
    }
    m_pending.append(data, size);
}
