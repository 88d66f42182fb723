/*
 * Collects small text records in a growing buffer and submits them to the service as compressed
 * batches. telemetryRecord appends to Pending; a flush moves that buffer to Sending and raises the
 * state, after which telemetryUpdate posts the batch and looks for the reply on HTTP slot 0.
 * Records are accepted only in state 0, so none are taken while a batch is on its way. Helpers
 * that touch TelCtx expect the public call to hold TelLock. A reply that asks for no further
 * batches frees TelCtx, so the public calls test it each time.
 */
#include "online/QxTelemetry.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "online/QxAuth.h"
#include "online/QxEggTimer.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

telemetryContext* TelCtx = nullptr;
std::recursive_mutex TelLock;

int64_t TelNow() { return static_cast<int64_t>(eggtimerNow()); }

// PendingLength counts the terminating zero, so a piece is written at PendingLength - 1, over the
// old zero. Capacity doubles until the text fits with a byte to spare: with a length of 1000 and a
// piece of 30, 30 + 1000 + 1 passes 1024 and the buffer becomes 2048. When growing fails, the old
// buffer stays and the piece is dropped.
void telemetryAppend(const char* piece)
{
    const uint32_t n = static_cast<uint32_t>(std::strlen(piece));
    if (n == 0)
        return;
    if (!TelCtx->Pending) {
        TelCtx->Pending = static_cast<char*>(qxmemAlloc(1024));
        if (!TelCtx->Pending)
            return;
        TelCtx->Pending[0] = '\0';
        TelCtx->PendingLength = 1;
        TelCtx->PendingCapacity = 1024;
    }
    while (n + TelCtx->PendingLength + 1 >= TelCtx->PendingCapacity) {
        const uint32_t capacity = TelCtx->PendingCapacity ? TelCtx->PendingCapacity * 2 : 1024;
        char* grown = static_cast<char*>(qxmemAlloc(static_cast<int32_t>(capacity)));
        if (!grown)
            return;
        std::memcpy(grown, TelCtx->Pending, TelCtx->PendingLength);
        qxmemFree(TelCtx->Pending);
        TelCtx->Pending = grown;
        TelCtx->PendingCapacity = capacity;
    }
    std::memcpy(TelCtx->Pending + TelCtx->PendingLength - 1, piece, n + 1);
    TelCtx->PendingLength += n;
}

void TelFlushLocked(bool force)
{
    if (!TelCtx)
        return;
    // Forcing does not interrupt a transfer that is under way; it only clears the time of the next
    // automatic submission.
    if (force && TelCtx->State != 0) {
        TelCtx->NextWrite = 0;
        return;
    }
    if (!TelCtx->Pending || TelCtx->PendingLength <= 1 || TelCtx->Sending || TelCtx->State != 0)
        return;
    // The buffer changes owner by pointer, without a copy. Pending must be null afterwards, so
    // that the next record allocates its own buffer and sets a new base time.
    TelCtx->Sending = TelCtx->Pending;
    TelCtx->SendingLength = TelCtx->PendingLength;
    TelCtx->SendingBaseTime = TelCtx->BaseTime;
    TelCtx->Pending = nullptr;
    TelCtx->PendingCapacity = 0;
    TelCtx->PendingLength = 0;
    TelCtx->BaseTime = 0;
    TelCtx->State = 1;
}

void TelShutdownLocked()
{
    if (!TelCtx)
        return;
    qxmemFree(TelCtx->Pending);
    qxmemFree(TelCtx->Sending);
    TelCtx = static_cast<telemetryContext*>(qxmemFree(TelCtx));
}

// Header, records, "}]" and the zero byte, compressed.
int32_t TelBuildBatch(uint8_t** out, uint32_t* outLength)
{
    char header[128];
    const int h = std::snprintf(header, sizeof header, "[{\"t\":%lld,\"bt\":%lld,\"v\":1,\"game\":{}}",
                                static_cast<long long>(TelNow()), static_cast<long long>(TelCtx->SendingBaseTime));
    if (h <= 0 || static_cast<size_t>(h) >= sizeof header)
        return 0;
    // SendingLength already includes a zero byte. With a header of 40 and a SendingLength of 101,
    // the text is 40 + 100 + 2 = 142 characters, its zero makes 143, and 144 bytes are allocated.
    const uint32_t size = static_cast<uint32_t>(h) + TelCtx->SendingLength + 3;
    char* batch = static_cast<char*>(qxmemAlloc(static_cast<int32_t>(size)));
    if (!batch)
        return 0;
    std::memcpy(batch, header, static_cast<size_t>(h));
    std::memcpy(batch + h, TelCtx->Sending, TelCtx->SendingLength - 1);
    std::memcpy(batch + h + TelCtx->SendingLength - 1, "}]", 3);
    // The batch text and its zero byte; the buffer holds one byte more.
    const int32_t ok = telemetryCompress(batch, size - 1, out, outLength);
    qxmemFree(batch);
    return ok;
}

// An early return keeps state 1 and the batch, so the next update tries again with a newly built
// text whose "t" is the time of that attempt.
void TelSend()
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket || !ticket[AUTH_RSP_Ticket])
        return;
    uint8_t* packed = nullptr;
    uint32_t packedLength = 0;
    if (!TelBuildBatch(&packed, &packedLength))
        return;
    char url[512];
    const int32_t formCapacity = 2048;
    // The form text is held to the first 2048 bytes, so there is room behind it for the whole
    // packed batch and a zero byte.
    char* body = static_cast<char*>(qxmemAlloc(formCapacity + static_cast<int32_t>(packedLength) + 1));
    char* end = body ? body + formCapacity : nullptr;
    char* p = body ? utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]) : nullptr;
    p = utilAppend(p, end, "data=");
    if (p && utilBuildServiceUrl(url, sizeof url, "telemetry.asmx", "SubmitCompressed", false)) {
        std::memcpy(p, packed, packedLength);
        p[packedLength] = '\0';
        // Compressed bytes may contain zeros, so the length is passed along; measuring the body as
        // a string could cut it short.
        const int32_t length = static_cast<int32_t>(p - body) + static_cast<int32_t>(packedLength);
        if (httpStartPost(url, body, nullptr, length, 0, true))
            TelCtx->State = 2;
    }
    qxmemFree(body);
    qxmemFree(packed);
}

void TelWait()
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    // Used when the service did not accept the batch. The batch is freed in either case and not
    // sent again.
    int32_t interval = 60;
    if (status == 200 && xmlGetInt(reply, "Status") == 1)
        interval = xmlGetInt(reply, "SecsUntilNextWrite");
    httpRelease(0);
    // Zero or less ends telemetry. TelShutdownLocked frees TelCtx, so nothing below may run after
    // it.
    if (interval <= 0) {
        TelShutdownLocked();
        return;
    }
    TelCtx->Interval = interval;
    TelCtx->Sending = static_cast<char*>(qxmemFree(TelCtx->Sending));
    TelCtx->SendingLength = 0;
    TelCtx->NextWrite = TelNow() + interval;
    TelCtx->State = 0;
}

} // namespace

int32_t telemetryInit()
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    if (TelCtx)
        return 0;
    TelCtx = static_cast<telemetryContext*>(qxmemAlloc(sizeof(telemetryContext)));
    if (!TelCtx)
        return 0;
    std::memset(TelCtx, 0, sizeof *TelCtx);
    TelCtx->Interval = 3;
    return 1;
}

void telemetryShutdown()
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    TelShutdownLocked();
}

void telemetryRecord(const char* name, const char* value)
{
    if (!name || !value)
        return;
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    if (!TelCtx || TelCtx->State != 0)
        return;
    const int64_t now = TelNow();
    if (TelCtx->BaseTime == 0)
        TelCtx->BaseTime = now;
    char t[24];
    // Times in records are relative to the batch: a base of 1000 and a now of 1007 give 7.
    std::snprintf(t, sizeof t, "%d", static_cast<int32_t>(now - TelCtx->BaseTime));
    for (const char* piece : {",{\"m\":\"", name, "\",\"t\":", static_cast<const char*>(t), ",\"v\"", value, "}"})
        telemetryAppend(piece);
}

void telemetryFlush(bool force)
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    TelFlushLocked(force);
}

int64_t telemetryGetBaseTime()
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    // With no module or no record held, the current time takes the place of the base.
    return TelCtx && TelCtx->BaseTime ? TelCtx->BaseTime : TelNow();
}

void telemetryUpdate()
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    if (!TelCtx)
        return;
    switch (TelCtx->State) {
    case 0: {
        if (TelCtx->BaseTime == 0 || TelCtx->Sending)
            return;
        const int64_t now = TelNow();
        // The comparison is strict: with a base of 1000 and the starting interval of 3, the flush
        // comes at 1004. The NextWrite test below asks for no credentials, though TelSend still
        // waits for a ticket.
        if (authHasCredentials() && TelCtx->BaseTime + TelCtx->Interval < now) {
            TelFlushLocked(false);
            return;
        }
        if (TelCtx->NextWrite && TelCtx->NextWrite < now)
            TelFlushLocked(false);
        return;
    }
    case 1:
        TelSend();
        return;
    case 2:
        TelWait();
        return;
    default:
        return;
    }
}

bool telemetryIsActive()
{
    std::lock_guard<std::recursive_mutex> guard(TelLock);
    return TelCtx != nullptr;
}

const telemetryContext* telemetryGetContext() { return TelCtx; }

int32_t telemetryCompress(const char* text, uint32_t length, uint8_t** out, uint32_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    z_stream z{};
    // Window bits -9: raw deflate with the smallest window this zlib accepts.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -9, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    const uLong bound = deflateBound(&z, length);
    uint8_t* buffer = static_cast<uint8_t*>(qxmemAlloc(static_cast<int32_t>(bound)));
    if (!buffer) {
        deflateEnd(&z);
        return 0;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    z.avail_in = length;
    z.next_out = buffer;
    z.avail_out = static_cast<uInt>(bound);
    int rc = Z_OK;
    while (rc == Z_OK) {
        // The buffer has the worst-case size from deflateBound, so Z_FINISH can complete in one
        // call. The break keeps a full buffer from looping on, and anything short of Z_STREAM_END
        // counts as failure, with the outputs left null and 0.
        rc = deflate(&z, Z_FINISH);
        if (rc == Z_OK && z.avail_out == 0)
            break;
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        qxmemFree(buffer);
        return 0;
    }
    *out = buffer;
    *outLength = static_cast<uint32_t>(z.total_out);
    return 1;
}
