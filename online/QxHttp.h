#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/QxUtil.h"

// The four HTTP request slots of the service. A slot carries one request at a time and keeps its reply until the
// module that started it releases it. Requests run on libcurl's multi interface, stepped without blocking by
// httpUpdate on the UI thread; every connection callback runs inside that step.

enum : int32_t {
    HTTP_KIND_GET = 0,
    HTTP_KIND_POST = 1,
    HTTP_KIND_HEAD = 2,
    HTTP_KIND_LONGPOLL = 3,
};

constexpr int32_t kHttpSlotCount = 4;

// The largest reply body a slot takes. The biggest reply of the service is a cloud save file, which stays under
// 1 MiB; a reply announced or grown beyond this fails like a lost connection.
constexpr int64_t kHttpMaxReplyBytes = 4 * 1024 * 1024;
// Below this average speed (bytes a second) for the idle time-out, a request other than the long poll gives up.
constexpr int32_t kHttpLowestSpeed = 1024;
// The longest long-poll message kept while it arrives; a longer one is dropped.
constexpr size_t kHttpMaxMessageBytes = 64 * 1024;

// Cuts the long poll's byte stream into its top-level JSON objects; braces inside strings do not count and bytes
// between objects are dropped. Each byte is looked at once however the stream is cut into pieces, and an object
// longer than the limit is dropped whole.
class HttpMessageSplitter {
public:
    explicit HttpMessageSplitter(size_t limit = kHttpMaxMessageBytes) : m_limit(limit) {}

    // Hands each object these bytes complete to onMessage, in order.
    void Feed(const char* data, size_t size, const std::function<void(const std::string&)>& onMessage);
    // Bytes looked at so far.
    uint64_t Scanned() const { return m_scanned; }
    // Objects dropped for their length so far.
    uint64_t Dropped() const { return m_dropped; }
    // Bytes of the unfinished object held.
    size_t Pending() const { return m_pending.size(); }

private:
    void Keep(const char* data, size_t size);

    size_t m_limit;
    std::string m_pending;
    uint64_t m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_dropping = false;
    uint64_t m_scanned = 0;
    uint64_t m_dropped = 0;
};

struct HttpSlot {
    bool Busy;
    int32_t Kind;
    int32_t Status;    // last reply's HTTP status; -1 failed; -2 timed out, may be retried; 0 none
    char* Body;        // reply with a NUL after it, owned until httpRelease
    int32_t BodyLen;
    char ErrorText[8]; // handed out in place of a missing body
    char Location[256];
    char LastModified[256];
    QxMessageQueue Messages;
    bool Encrypted;
    int32_t RetryCount;
    void* Received;    // the body as it arrives (a growable buffer of the slot layer)
    void* Connection;  // the transfer in flight
};

// 1, or 0 when done already or out of memory.
int32_t httpInit();
void httpShutdown();
void httpUpdate();

// 1 when started, 0 when the slot is not free. A length of 0 means the body's string length.
int32_t httpStartPost(const char* url, const char* body, const char* extraHeaders, int32_t length, int32_t slot,
                      bool encrypt);
int32_t httpStartGet(const char* url, const char* extraHeaders, int32_t slot);
int32_t httpStartHead(const char* url, int32_t slot);
// A POST of the body's string length whose reply arrives as queued messages.
int32_t httpStartLongPoll(const char* url, const char* body, const char* extraHeaders, int32_t slot);
// Null while busy; otherwise the body (or the error text, its length counting the NUL) and the status.
const char* httpGetResponse(int32_t* length, int32_t* status, int32_t slot);
void httpRelease(int32_t slot);
void httpCancel(int32_t slot);
char* httpPopMessage(int32_t slot);
const char* httpGetLocation(int32_t slot);
const char* httpGetLastModified(int32_t slot);
bool httpIsSuccess(int32_t status);
int32_t httpGetServerTimeOffset();

// Transport settings, kept across httpInit and httpShutdown.
// The CA bundle that verifies the servers' certificates; null or empty uses libcurl's default.
void httpSetCaFile(const char* path);
const char* httpGetCaFile();
// Fixed addresses for host names, entries "host:port:address" joined by ","; null clears them.
void httpSetResolveList(const char* entries);
const char* httpGetResolveList();
// Seconds without progress before a request (and separately the long poll) gives up; 10 and 180 by default.
// 0 or less restores a default.
void httpSetTimeouts(int32_t requestSeconds, int32_t longPollSeconds);
// Seconds a whole request (and separately the long poll) may take before it gives up as timed out, however it
// progresses; 60 and 180 by default. 0 or less restores a default.
void httpSetDeadlines(int32_t requestSeconds, int32_t longPollSeconds);
// The slot record (null before httpInit or for a bad slot number); for tests and diagnostics.
const HttpSlot* httpGetSlot(int32_t slot);

// A GET run to its end on a thread of the caller's choosing, on a connection of its own, with the slots' transport
// and bounds: the CA bundle, the fixed addresses, the connect and idle time-outs, the speed floor, the whole-request
// deadline and a reply cap (at most kHttpMaxReplyBytes). The settings are taken when it is made, so make it where
// the settings are kept (the UI thread); Run and Cancel may then be called from any thread.
class HttpDirectGet {
public:
    enum Result : int32_t {
        kDone = 0,      // a reply with a success status (200 to 299); the body is the reply's
        kFailed = 1,    // no connection, a transfer broken off, or another status
        kTimedOut = 2,  // the deadline passed, or the speed stayed under the floor for the idle time-out
        kTooLarge = 3,  // the reply outgrew the cap, or announced that it would
        kCancelled = 4,
    };
    HttpDirectGet(const char* url, int64_t maxBytes);
    // The request, once; the body holds what arrived (empty unless done).
    Result Run(std::string* body);
    // Makes a Run in flight end soon (within about a second) as cancelled, and a later Run end at once.
    void Cancel() { m_cancelled.store(true); }
    // The reply's status, 0 when none came; the transfer's own error text after a failure.
    int32_t Status() const { return m_status; }
    const std::string& ErrorText() const { return m_errorText; }

private:
    std::string m_url, m_caFile, m_resolve;
    int64_t m_maxBytes;
    long m_idleSeconds, m_deadlineSeconds;
    bool m_ready = false;
    std::atomic<bool> m_cancelled{false};
    int32_t m_status = 0;
    std::string m_errorText;
};

// A reply as a transfer delivers it: the header lines as libcurl hands them over (the status line first, each with
// its line end; `status` is the code libcurl reads from the status line), the body in the pieces it arrives in, and
// how the transfer ends: 0 complete, 1 failed, 2 timed out.
struct HttpFedReply {
    int32_t status = 200;
    std::vector<std::string> headerLines;
    std::vector<std::string> bodyPieces;
    int32_t result = 0;
};
// Hands a busy slot the reply without a connection, through the callbacks a transfer runs; the request the slot
// waited on is dropped unsent. For tests and fuzzing; false when the slot is not busy.
bool httpFeedReply(int32_t slot, const HttpFedReply& reply);
