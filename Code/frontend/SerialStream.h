#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// INTERIM: the save stream, in memory: values written go to one buffer and reads take them back in order; no pieces,
// file or byte sum yet. While the sync flag is set every value is preceded by a 2-byte sync counter.
class CSerialStream {
public:
    static constexpr uint16_t kFirstSyncCounter = 16384;

    inline static bool syncFlag = false;
    inline static uint32_t syncCounter = 0;
    inline static bool failed = false;
    inline static std::vector<uint8_t> buffer;
    inline static size_t readPosition = 0;

    static bool Write(const void* data, int32_t length);
    static bool Read(void* dest, int32_t length);
    static void WriteSyncCounter();
    static void ReadSyncCounter();
    static void ResetCounters() { syncCounter = 0; }
    // INTERIM: empties the buffer and clears the failure, as starting a save or a load does.
    static void Reset();
};

// INTERIM: the diagnostic of a task record reader that meets a record of another type; it only formats the text.
void SerializeTypeMismatch(int32_t expectedType, int32_t actualType);
