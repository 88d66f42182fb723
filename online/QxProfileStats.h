#pragma once
#include <cstdint>

// The game's statistics blob, written to the service and read back. The game thread starts writes and asks
// whether a transfer runs; the UI thread starts reads and steps the module. One lock serialises them.

struct profilestatsContext {
    int32_t State;    // 0 idle, 1 send, 2 wait
    int32_t Interval; // seconds
};

constexpr int32_t kProfileStatsBlobSize = 8192;

int32_t profilestatsInit();
void profilestatsShutdown();
bool profilestatsIsBusy();
void profilestatsStartRead();
void profilestatsStartWrite(const uint8_t* bytes, int32_t length);
void profilestatsUpdate();
// The blob read back by the last read (or the one last written) and its length.
const uint8_t* profilestatsGetBlob(int32_t* length);
// The record, for tests and diagnostics; null while the module is absent.
const profilestatsContext* profilestatsGetContext();
