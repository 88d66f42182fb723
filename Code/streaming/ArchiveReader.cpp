/*
 * Runs archive reads on one background thread. Read fills a channel, puts its number in a ring and
 * posts a semaphore; ThreadMain wakes, takes the number at the head and lets ServeChannel do the
 * seek and read. Callers then poll with GetStatus or block in Sync, which shares a lock and a
 * second semaphore with ServeChannel. All of it hangs on the one g_reader object, which Init fills
 * before the thread starts and Shutdown empties after the thread has ended.
 */
#include "Code/streaming/ArchiveReader.h"

#include <cstdio>
#include <cstring>

#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "OS/OsThread.h"

namespace {

struct ArchiveReaderState {
    OsFile* files[kArchiveFileSlots] = {};
    char names[kArchiveFileSlots][kArchiveNameLength] = {};

    int32_t channelCount = 0;
    CReadRequestChannel* channels = nullptr;

    // Ring of queued channel numbers, count + 1 entries. The tail is written by the queueing thread and the head by
    // the reader; the request semaphore orders them (one post per entry).
    int32_t* ring = nullptr;
    // The spare cell keeps a full ring from looking empty, as head == tail means empty. A channel
    // can be queued only once at a time, so 5 channels need at most 5 of the 6 cells, and Read
    // needs no test for a full ring.
    int32_t ringSize = 0;
    std::atomic<int32_t> ringHead{0};
    std::atomic<int32_t> ringTail{0};

    OsSemaphore* requests = nullptr;
    OsThread* thread = nullptr;
    std::atomic<bool> stopping{false};
    uint32_t lastReadEnd = 0;
};

ArchiveReaderState g_reader;

bool ValidChannel(int32_t channel)
{
    return g_reader.channels && channel >= 0 && channel < g_reader.channelCount;
}

void FreeChannels()
{
    // Also cleans up after an Init that stopped halfway, where later channels have no semaphore or
    // lock yet; hence the null tests. The reader thread must not be running, because it uses what
    // is deleted here.
    for (int32_t i = 0; i < g_reader.channelCount; ++i) {
        CReadRequestChannel& ch = g_reader.channels[i];
        if (ch.done)
            OsSemaphoreDestroy(ch.done);
        if (ch.lock)
            OsMutexDestroy(ch.lock);
    }
    delete[] g_reader.channels;
    g_reader.channels = nullptr;
    g_reader.channelCount = 0;
    delete[] g_reader.ring;
    g_reader.ring = nullptr;
    g_reader.ringSize = 0;
    if (g_reader.requests)
        OsSemaphoreDestroy(g_reader.requests);
    g_reader.requests = nullptr;
}

} // namespace

bool CArchiveReader::Init(int32_t channelCount)
{
    if (g_reader.thread || channelCount <= 0)
        return false;

    g_reader.channelCount = channelCount;
    g_reader.channels = new CReadRequestChannel[channelCount];
    for (int32_t i = 0; i < channelCount; ++i) {
        CReadRequestChannel& ch = g_reader.channels[i];
        ch.done = OsSemaphoreCreate();
        ch.lock = OsMutexCreate("CdStreamChannel");
        if (!ch.done || !ch.lock) {
            FreeChannels();
            return false;
        }
    }
    g_reader.ringSize = channelCount + 1;
    g_reader.ring = new int32_t[g_reader.ringSize]();
    g_reader.ringHead.store(0);
    g_reader.ringTail.store(0);
    g_reader.requests = OsSemaphoreCreate();
    g_reader.stopping.store(false);
    g_reader.lastReadEnd = 0;
    if (!g_reader.requests) {
        FreeChannels();
        return false;
    }
    // The thread starts last, because it waits on the request semaphore and reads the ring as soon
    // as it runs.
    g_reader.thread = OsThreadCreate(&CArchiveReader::ThreadMain, nullptr, 3, "CdStream", 0, 3);
    if (!g_reader.thread) {
        FreeChannels();
        return false;
    }
    return true;
}

void CArchiveReader::Shutdown()
{
    if (!g_reader.thread)
        return;
    // The reader drains what is queued before it sees the flag's post, so no caller stays blocked in Sync.
    g_reader.stopping.store(true);
    OsSemaphorePost(g_reader.requests);
    // The join must come before FreeChannels: the thread may still be serving queued reads from
    // the channels and the ring.
    OsThreadJoin(g_reader.thread);
    OsThreadDestroy(g_reader.thread);
    g_reader.thread = nullptr;
    FreeChannels();
}

bool CArchiveReader::IsRunning() { return g_reader.thread != nullptr; }

int64_t CArchiveReader::OpenArchive(const char* fileName)
{
    if (!fileName || !*fileName)
        return kArchiveOpenFailed;
    for (int32_t slot = 0; slot < kArchiveFileSlots; ++slot) {
        if (g_reader.files[slot])
            continue;
        OsFile* file = nullptr;
        if (OsFileOpen(OS_FILE_DATA, &file, fileName, OS_FILE_READ) != 0 || !file)
            return kArchiveOpenFailed;
        g_reader.files[slot] = file;
        // The slot number becomes the top byte of the positions in this archive, so slot 3 answers
        // 0x03000000. The stored name is cut at 63 characters, while the file was opened with the
        // full one.
        std::snprintf(g_reader.names[slot], kArchiveNameLength, "%s", fileName);
        return static_cast<int64_t>(slot) << 24;
    }
    OsLogFormat("CdStream: no free archive slot for %s", fileName);
    return kArchiveOpenFailed;
}

// A queued channel holds the raw file pointer, so reads must have finished before this is called.
// The freed slots are reused by later OpenArchive calls, which makes old position bases point into
// other files.
void CArchiveReader::CloseAllArchives()
{
    for (int32_t slot = 0; slot < kArchiveFileSlots; ++slot) {
        if (g_reader.files[slot])
            OsFileClose(g_reader.files[slot]);
        g_reader.files[slot] = nullptr;
        g_reader.names[slot][0] = '\0';
    }
}

const char* CArchiveReader::GetArchiveName(int32_t slot)
{
    if (slot < 0 || slot >= kArchiveFileSlots || !g_reader.files[slot])
        return nullptr;
    return g_reader.names[slot];
}

int32_t CArchiveReader::Read(int32_t channel, void* buffer, uint32_t position, uint32_t sectors)
{
    // Recorded before the checks, so a refused or busy request moves this value too.
    g_reader.lastReadEnd = position + sectors;
    if (!ValidChannel(channel) || !g_reader.thread)
        return kArchiveReadRefused;

    CReadRequestChannel& ch = g_reader.channels[channel];
    if (ch.remaining.load() != 0 || ch.busy.load())
        return kArchiveReadBusy;

    OsFile* file = g_reader.files[ArchiveSlotOf(position)];
    if (sectors == 0 || sectors > kArchiveMaxSectorsPerRead || !buffer || !file)
        return kArchiveReadRefused;

    ch.file = file;
    // Clears an error nobody collected; ServeChannel reads from the file only while the status is
    // ok.
    ch.status.store(kArchiveStatusOk);
    ch.sector.store(ArchiveSectorOf(position));
    ch.buffer = buffer;
    ch.waiting.store(0);
    ch.remaining.store(sectors);

    // The channel must be completely filled before the tail moves and the semaphore is posted,
    // since the reader may take it at once. Load and store of the tail are separate steps, so only
    // one thread may queue reads. With 6 cells a tail of 5 wraps to 0.
    const int32_t tail = g_reader.ringTail.load();
    g_reader.ring[tail] = channel;
    g_reader.ringTail.store((tail + 1) % g_reader.ringSize);
    OsSemaphorePost(g_reader.requests);
    return kArchiveReadQueued;
}

int32_t CArchiveReader::GetStatus(int32_t channel)
{
    if (!ValidChannel(channel))
        return kArchiveStatusReadError;
    CReadRequestChannel& ch = g_reader.channels[channel];
    // Busy is tested first because the remaining count stays non-zero during the read as well; the
    // other order would report a running read as queued.
    if (ch.busy.load())
        return kArchiveStatusReading;
    if (ch.remaining.load() != 0)
        return kArchiveStatusQueued;
    // A pending error is reported once.
    return ch.status.exchange(kArchiveStatusOk);
}

uint32_t CArchiveReader::GetLastReadEnd() { return g_reader.lastReadEnd; }

void CArchiveReader::SetLastReadEnd(uint32_t position) { g_reader.lastReadEnd = position; }

int32_t CArchiveReader::Sync(int32_t channel)
{
    if (!ValidChannel(channel))
        return kArchiveStatusReadError;
    CReadRequestChannel& ch = g_reader.channels[channel];
    // Testing the remaining count and setting the waiting mark happen under the lock in which
    // ServeChannel clears the count and looks at the mark. Either the read is already finished
    // here, or the reader sees the mark and posts; without the lock that post could be missed and
    // the wait would never end.
    OsMutexLock(ch.lock);
    if (ch.remaining.load() == 0) {
        ch.busy.store(0);
        OsMutexUnlock(ch.lock);
    } else {
        ch.waiting.store(1);
        OsMutexUnlock(ch.lock);
        OsSemaphoreWait(ch.done);
        ch.busy.store(0);
    }
    // The status is only read, not cleared, so a later GetStatus still reports the error.
    return ch.status.load();
}

void CArchiveReader::SyncAll()
{
    for (int32_t i = 0; i < g_reader.channelCount; ++i)
        Sync(i);
}

int32_t CArchiveReader::ChannelCount() { return g_reader.channelCount; }

void CArchiveReader::ServeChannel(int32_t channel)
{
    CReadRequestChannel& ch = g_reader.channels[channel];
    ch.busy.store(1);
    if (ch.status.load() == kArchiveStatusOk) {
        // Shifting by 11 turns sectors into bytes, in 64 bits because a 24-bit sector can pass 32.
        // Sector 16 is byte 32768, while sector 1048576 is byte 2147483648 and already fails the
        // limit below.
        const uint64_t offset = static_cast<uint64_t>(ch.sector.load()) << kArchiveSectorShift;
        const uint64_t length = static_cast<uint64_t>(ch.remaining.load()) << kArchiveSectorShift;
        int32_t status = kArchiveStatusReadError;
        // The platform takes signed 32-bit offsets and lengths.
        if (ch.file && offset + length <= 0x7FFFFFFFull &&
            OsFileSeek(ch.file, static_cast<int32_t>(offset)) == OS_FILE_OK &&
            OsFileRead(ch.file, ch.buffer, static_cast<int32_t>(length)) == OS_FILE_OK)
            status = kArchiveStatusOk;
        ch.status.store(status);
    }
    // The ring cell is given back before the remaining count is cleared, so the channel cannot be
    // queued again while its old cell is still taken. The status is stored earlier too, so whoever
    // sees the count at 0 finds the result ready.
    g_reader.ringHead.store((g_reader.ringHead.load() + 1) % g_reader.ringSize);

    OsMutexLock(ch.lock);
    ch.remaining.store(0);
    if (ch.waiting.load())
        OsSemaphorePost(ch.done);
    ch.busy.store(0);
    OsMutexUnlock(ch.lock);
}

void CArchiveReader::ThreadMain(void*)
{
    for (;;) {
        // Each post stands for one ring entry or for the stop. With two reads queued at Shutdown
        // there are three posts: two serve a channel, and the third finds the ring empty and ends
        // the thread.
        OsSemaphoreWait(g_reader.requests);
        const int32_t head = g_reader.ringHead.load();
        if (head == g_reader.ringTail.load()) {
            // Only the stop post finds the ring empty.
            if (g_reader.stopping.load())
                return;
            continue;
        }
        ServeChannel(g_reader.ring[head]);
    }
}
