/*
 * Moves one blob of bytes between memory and the service through three states: idle, send and
 * wait. The start calls choose the operation and raise an idle state to send; profilestatsUpdate
 * then posts the request and, on later calls, looks for the reply on HTTP slot 0. Except for
 * profilestatsGetContext, the public calls take StatsLock, and the helpers rely on it being held.
 * The record can vanish during an update, as a write answered with an interval of 0 ends the
 * module.
 */
#include "online/QxProfileStats.h"

#include <cstring>
#include <mutex>

#include "OS/OsLog.h"
#include "online/QxAuth.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

profilestatsContext* StatsCtx = nullptr;
std::recursive_mutex StatsLock;
int32_t StatsOperation = 0; // 0 read all, 1 read metadata, 2 write
uint8_t StatsBlob[kProfileStatsBlobSize];
int32_t StatsBlobLength = 0;
// Scratch for base64 text, used by the size check, the send and the read reply. Nothing in it has
// to last between calls, since StatsSend encodes StatsBlob afresh.
char StatsSubmission[kProfileStatsBlobSize];

const char* StatsMethodName()
{
    switch (StatsOperation) {
    case 0:
        return "ReadAllStats";
    case 1:
        return "ReadMetadata";
    default:
        return "WriteStats";
    }
}

// Ends the request before it starts: the state returns to idle.
void StatsRefuse(const char* why)
{
    OsLogString(why);
    StatsCtx->State = 0;
}

// Whether the blob's form field ("submission=", the percent-encoded base64 text, "&") fits the body.
bool StatsSubmissionFits(const uint8_t* bytes, int32_t length)
{
    int32_t encoded = 0;
    if (length > kProfileStatsBlobSize ||
        !utilBase64Encode(bytes, length, kProfileStatsBlobSize, StatsSubmission, &encoded))
        return false;
    // The 12 is the 11 characters of "submission=" plus the closing "&". Characters that need
    // encoding count 3 each: 3000 bytes become 4000 characters, and with 100 of them '+' or '/'
    // the size is 12 + 4000 + 200 = 4212. The strict comparison below keeps a byte for the
    // terminating zero.
    int32_t size = 12;
    char scratch[4];
    for (const char* c = StatsSubmission; *c; ++c)
        size += utilUrlEncodeChar(scratch, *c);
    return size < kProfileStatsBlobSize;
}

// Leaving without StatsRefuse keeps state 1, so a missing ticket or a request that did not start
// is tried again on the next update. Only a write whose blob does not encode or fit goes back to
// idle.
void StatsSend()
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket || !ticket[AUTH_RSP_Ticket])
        return;
    char url[512];
    if (!utilBuildServiceUrl(url, sizeof url, "profilestats.asmx", StatsMethodName(), true))
        return;
    char* body = static_cast<char*>(qxmemAlloc(kProfileStatsBlobSize));
    if (!body)
        return;
    char* const end = body + kProfileStatsBlobSize;
    char* p = utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]);
    if (p && StatsOperation == 2) {
        int32_t encoded = 0;
        if (!utilBase64Encode(StatsBlob, StatsBlobLength, kProfileStatsBlobSize, StatsSubmission, &encoded)) {
            qxmemFree(body);
            StatsRefuse("ProfileSTats: blob too large to submit.");
            return;
        }
        // The ticket shares the body with the blob, so this can still fail after
        // StatsSubmissionFits, which counts the blob's field alone.
        p = utilAddFormField(p, end, "submission", StatsSubmission);
        if (!p) {
            qxmemFree(body);
            StatsRefuse("ProfileSTats: blob too large to submit.");
            return;
        }
    }
    if (p && httpStartPost(url, body, nullptr, 0, 0, true))
        StatsCtx->State = 2;
    qxmemFree(body);
}

void StatsWait()
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    // Stands unless the service accepts the request and names its own interval.
    StatsCtx->Interval = 180;
    if (status == 200 && xmlGetInt(reply, "Status") == 1) {
        if (StatsOperation == 0) {
            char values[257];
            xmlGetText(reply, "Values", values);
            std::memcpy(StatsSubmission, values, std::strlen(values) + 1);
            int32_t decoded = 0;
            utilBase64Decode(StatsSubmission, kProfileStatsBlobSize, StatsBlob, &decoded);
            StatsBlobLength = decoded;
        }
        StatsCtx->Interval = xmlGetInt(reply, "SecsUntilNextWrite");
    }
    httpRelease(0);
    // An interval of 0 in answer to a write switches the module off, while after a read it only
    // returns to idle. The branch has to return, as the code below writes through StatsCtx.
    if (StatsOperation == 2 && StatsCtx->Interval == 0) {
        OsLogString("ProfileSTats: Exit");
        StatsCtx = static_cast<profilestatsContext*>(qxmemFree(StatsCtx));
        return;
    }
    OsLogString("ProfileSTats: Cleaning up.");
    StatsCtx->State = 0;
}

} // namespace

int32_t profilestatsInit()
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    if (StatsCtx)
        return 0;
    StatsCtx = static_cast<profilestatsContext*>(qxmemAlloc(sizeof(profilestatsContext)));
    if (!StatsCtx)
        return 0;
    StatsCtx->State = 0;
    StatsCtx->Interval = 180;
    return 1;
}

void profilestatsShutdown()
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    StatsCtx = static_cast<profilestatsContext*>(qxmemFree(StatsCtx));
}

bool profilestatsIsBusy()
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    return StatsCtx && StatsCtx->State != 0;
}

void profilestatsStartRead()
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    StatsOperation = 0;
    if (StatsCtx && StatsCtx->State == 0)
        StatsCtx->State = 1;
}

void profilestatsStartWrite(const uint8_t* bytes, int32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    if (!StatsCtx)
        return;
    if (!bytes || length < 0)
        length = 0;
    // Checked before anything is stored, so a refused write leaves the earlier blob and operation
    // as they were.
    if (!StatsSubmissionFits(bytes, length)) {
        OsLogString("ProfileSTats: blob too large to submit.");
        return;
    }
    StatsOperation = 2;
    if (length > 0)
        std::memcpy(StatsBlob, bytes, static_cast<size_t>(length));
    StatsBlobLength = length;
    // A send still pending keeps its state and takes the new bytes, because the blob is encoded
    // only when StatsSend runs.
    if (StatsCtx->State == 0)
        StatsCtx->State = 1;
}

void profilestatsUpdate()
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    if (!StatsCtx)
        return;
    if (StatsCtx->State == 1)
        StatsSend();
    else if (StatsCtx->State == 2)
        StatsWait();
}

// Hands out the module's own buffer, not a copy: the next accepted write or read reply changes the
// bytes behind the pointer. The buffer is static, so it outlives the record.
const uint8_t* profilestatsGetBlob(int32_t* length)
{
    std::lock_guard<std::recursive_mutex> guard(StatsLock);
    *length = StatsBlobLength;
    return StatsBlob;
}

const profilestatsContext* profilestatsGetContext() { return StatsCtx; }
