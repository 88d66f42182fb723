#pragma once
#include <atomic>
#include <cstdint>


struct OsFile;
struct OsThread;
struct OsMutex;
struct OsSemaphore;

// Archive positions: bits 24-31 the archive file slot, bits 0-23 the sector inside that file.
constexpr uint32_t kArchiveSectorSize = 2048;
constexpr uint32_t kArchiveSectorShift = 11;
constexpr int32_t kArchiveFileSlots = 32;
constexpr int32_t kArchiveNameLength = 64; // 63 characters and the terminator
constexpr uint32_t ArchiveSlotOf(uint32_t position) { return position >> 24; }
constexpr uint32_t ArchiveSectorOf(uint32_t position) { return position & 0xFFFFFF; }

// Answered by OpenArchive when the file does not open or no slot is free; never a valid position base.
constexpr int64_t kArchiveOpenFailed = -1;

// Channel status codes as GetStatus reports them.
constexpr int32_t kArchiveStatusOk = 0;
constexpr int32_t kArchiveStatusQueued = 250;
constexpr int32_t kArchiveStatusReadError = 254;
constexpr int32_t kArchiveStatusReading = 255;

// Answers of Read.
constexpr int32_t kArchiveReadQueued = 1;
constexpr int32_t kArchiveReadBusy = 0;     // the channel still has a read queued or running
constexpr int32_t kArchiveReadRefused = -1; // a request that can never be served (no sectors, no archive, bad channel)

// Largest run of sectors one request may read (keeps the byte count inside the platform's signed 32 bits).
constexpr uint32_t kArchiveMaxSectorsPerRead = 0xFFFFF;

struct CReadRequestChannel {
    std::atomic<uint32_t> sector{0};
    std::atomic<uint32_t> remaining{0};
    void* buffer = nullptr;
    std::atomic<uint8_t> waiting{0};
    std::atomic<uint8_t> busy{0};
    std::atomic<int32_t> status{0};
    OsSemaphore* done = nullptr;
    OsMutex* lock = nullptr;
    OsFile* file = nullptr;
};

// Reads runs of 2048-byte sectors from open archive files on its own thread, "CdStream". The game thread queues a
// read per channel, polls the channel's status and may wait for it.
class CArchiveReader {
public:
    // Starts the reader with `channelCount` channels; false when a lock, semaphore or the thread cannot be made.
    static bool Init(int32_t channelCount);
    // Lets the thread finish what is queued, stops it with a flag, joins it and frees the channels.
    // Archive files stay open.
    static void Shutdown();
    static bool IsRunning();

    // Opens an archive from the data folder into the first free slot; answers its position base (slot << 24), or
    // kArchiveOpenFailed.
    static int64_t OpenArchive(const char* fileName);
    // Closes every open archive file (process end and tests).
    static void CloseAllArchives();
    // The name an archive slot was opened with, or null when the slot is free.
    static const char* GetArchiveName(int32_t slot);

    static int32_t Read(int32_t channel, void* buffer, uint32_t position, uint32_t sectors);
    static int32_t GetStatus(int32_t channel);
    static uint32_t GetLastReadEnd();
    static void SetLastReadEnd(uint32_t position);
    static int32_t Sync(int32_t channel);
    static void SyncAll();
    static int32_t ChannelCount();

private:
    static void ThreadMain(void* userData);
    static void ServeChannel(int32_t channel);
};
