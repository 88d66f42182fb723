#pragma once
#include <cstdint>

// Usage records of the game, joined into batches, compressed with raw deflate and submitted to the service.
// Records and the forced flush come from the game thread, the update from the UI thread: one lock serialises them.

struct telemetryContext {
    int64_t BaseTime;    // time of the first record being collected; 0 when none
    int64_t NextWrite;   // earliest automatic submission; 0 when not set
    char* Pending;
    uint32_t PendingCapacity;
    uint32_t PendingLength; // characters plus 1
    char* Sending;
    uint32_t SendingLength;
    int32_t State;       // 0 collecting, 1 send, 2 wait for the reply
    int32_t Interval;    // seconds
    int64_t SendingBaseTime; // the first record's time of the batch being submitted
};

int32_t telemetryInit();
void telemetryShutdown();
void telemetryRecord(const char* name, const char* value);
void telemetryFlush(bool force);
int64_t telemetryGetBaseTime();
void telemetryUpdate();
// Whether the module exists (it switches itself off when the service asks for no more batches).
bool telemetryIsActive();
// The record, for tests and diagnostics; null while the module is absent.
const telemetryContext* telemetryGetContext();

// The batch text (with its zero byte) compressed as raw deflate; the output is qxmemAlloc'd. 1 on success.
int32_t telemetryCompress(const char* text, uint32_t length, uint8_t** out, uint32_t* outLength);
