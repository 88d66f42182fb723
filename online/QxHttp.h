#pragma once
#include <cstdint>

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
void httpSetTimeouts(int32_t requestSeconds, int32_t longPollSeconds);
// The slot record (null before httpInit or for a bad slot number); for tests and diagnostics.
const HttpSlot* httpGetSlot(int32_t slot);
