/*
 * Decodes sound banks from pack files on a worker thread and hands them to slots that the game
 * thread reads. RequestBank and RequestSound skip what a slot already holds and queue the rest.
 * Run takes the oldest request, has LoadRequest and ReadSound decode it with the mutex free, and
 * moves it to the done list, from which Update fills the slot. The mutex guards the two lists; the
 * worker reads the packs, the bank index and the open files without it, so LoadConfig has to
 * finish before requests are queued.
 */
#include "Code/audio/SoundBankLoader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/audio/AudioConfigFile.h"
#include "Code/Core/GameFlow.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsFile.h"
#include "OS/OsPack.h"
#include "OS/OsThread.h"

namespace {

constexpr uint32_t kSoundRecordBytes = 12;
constexpr uint32_t kWavHeaderBytes = 44;
// First bank of each numbering range, in ascending order; BankNumberInPack relies on that order.
constexpr int32_t kBankRangeStarts[] = {0, 7, 144, 147, 365, 411, 429, 638, 690};

// Where a bank's 12-byte records lie in SOUNDINF.DAT: how many there are and the byte offset of
// the first.
struct BankIndex {
    uint32_t soundCount;
    uint32_t offset;
};

// Requests in order; the first stays queued while it is decoded.
struct RequestList {
    uint32_t capacity = 0;
    uint32_t count = 0;
    BankRequest** items = nullptr;

    void Append(BankRequest* request)
    {
        if (count == capacity) {
            // Grows by about a third plus a few: 0, 4, 9, 16 and so on.
            capacity = (capacity + 1) * 4 / 3 + 3;
            items = static_cast<BankRequest**>(std::realloc(items, capacity * sizeof *items));
        }
        items[count++] = request;
    }
    // Needs at least one item, since count - 1 is unsigned and would wrap at 0.
    void RemoveFirst()
    {
        std::memmove(items, items + 1, (count - 1) * sizeof *items);
        --count;
    }
    // Frees the pointer array alone; the requests it points to must already be deleted or handed
    // on.
    void Free()
    {
        std::free(items);
        *this = RequestList();
    }
};

// Shared by the game thread and the "BankLoader" thread.
struct LoaderShared {
    RequestList queue;
    RequestList done;
    OsMutex* mutex = nullptr;
    OsSemaphore* semaphore = nullptr;
    OsThread* thread = nullptr;
    std::atomic<uint8_t> quit{0};
    OsFile* soundInfo = nullptr;
    BankIndex* bankIndex = nullptr;
    uint32_t bankIndexCount = 0;
    OsFile* packFile = nullptr;
    // The pack that packFile was opened for; ReadSound keeps the handle as long as requests stay
    // in the same pack.
    OsPack* packFileOwner = nullptr;
};
LoaderShared g_shared;

int16_t BankReadI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Quiet means below 2048 in magnitude, a sixteenth of full 16-bit scale.
bool IsQuiet(int16_t sample) { return sample >= -2047 && sample <= 2047; }

// Releases the buffers the request still counts, so Update sets soundCount to 0 after moving the
// sounds out.
void DeleteRequest(BankRequest* request)
{
    request->Clear();
    request->Free();
    delete request;
}

} // namespace

// Copies the entry without taking another reference: the caller's reference to the buffer passes
// to the list.
void LoadedSoundList::Append(const LoadedSound& sound)
{
    if (soundCount == soundCapacity) {
        soundCapacity = (soundCapacity + 1) * 4 / 3 + 3;
        sounds = static_cast<LoadedSound*>(std::realloc(sounds, soundCapacity * sizeof *sounds));
    }
    sounds[soundCount++] = sound;
}

void LoadedSoundList::Clear()
{
    for (uint32_t i = 0; i < soundCount; ++i)
        if (sounds[i].buffer)
            sounds[i].buffer->Release();
    soundCount = 0;
}

// Does not release buffers, so Clear has to run first or their references are lost.
void LoadedSoundList::Free()
{
    std::free(sounds);
    sounds = nullptr;
    soundCapacity = soundCount = 0;
}

CSoundBankLoader::CSoundBankLoader()
{
    // g_shared outlives the loader object, so a flag left at 1 by an earlier destructor must be
    // reset before the thread starts. The semaphore and mutex also come first because Run uses
    // them as soon as it has work.
    g_shared.quit = 0;
    g_shared.semaphore = OsSemaphoreCreate();
    g_shared.mutex = OsMutexCreate("BankLoaderMutex");
    g_shared.thread = OsThreadCreate(&CSoundBankLoader::Run, this, 4, "BankLoader", 1, 0);
}

CSoundBankLoader::~CSoundBankLoader()
{
    // The flag is set before the post, so the thread finds it when it wakes from the semaphore and
    // leaves its loop.
    g_shared.quit = 1;
    OsSemaphorePost(g_shared.semaphore);
    if (g_shared.thread) {
        OsThreadJoin(g_shared.thread);
        OsThreadDestroy(g_shared.thread);
    }
    OsSemaphoreDestroy(g_shared.semaphore);
    while (busy)
        OsSleepMicroseconds(1000);
    // Unload locks the mutex and walks both lists, so it runs before either is destroyed, and
    // after the join so that no decode is using the packs.
    Unload();
    OsMutexDestroy(g_shared.mutex);
    g_shared.queue.Free();
    g_shared.done.Free();
    g_shared.mutex = nullptr;
    g_shared.semaphore = nullptr;
    g_shared.thread = nullptr;
}

void CSoundBankLoader::Unload()
{
    {
        OsMutexLockGuard lock(g_shared.mutex);
        for (uint32_t i = 0; i < g_shared.queue.count; ++i)
            DeleteRequest(g_shared.queue.items[i]);
        for (uint32_t i = 0; i < g_shared.done.count; ++i)
            DeleteRequest(g_shared.done.items[i]);
        // The arrays keep their storage. Posts already made to the semaphore remain, and Run
        // passes over them when it finds the queue empty.
        g_shared.queue.count = 0;
        g_shared.done.count = 0;
    }
    if (g_shared.soundInfo)
        CFileAccess::Close(g_shared.soundInfo);
    std::free(g_shared.bankIndex);
    if (g_shared.packFile)
        OsFileClose(g_shared.packFile);
    g_shared.soundInfo = nullptr;
    g_shared.bankIndex = nullptr;
    g_shared.bankIndexCount = 0;
    g_shared.packFile = nullptr;
    // Without this reset, a later pack allocated at the same address would match in ReadSound and
    // its file would not be opened.
    g_shared.packFileOwner = nullptr;
    for (uint32_t i = 0; i < packCount; ++i)
        if (packs[i])
            OsPackDestroy(packs[i]);
    delete[] packs;
    packs = nullptr;
    packCapacity = packCount = 0;
    for (uint32_t i = 0; i < slotCount; ++i) {
        slots[i].Clear();
        slots[i].Free();
    }
    delete[] slots;
    slots = nullptr;
    slotCapacity = slotCount = 0;
    GameFree(config.slotRecords);
    GameFree(config.lookupRecords);
    // Still set when LoadConfig stopped at a bad PAKFILES.DAT; after a full load it is already
    // null.
    GameFree(config.packNames);
    // Clears the loaded flag too, so requests and lookups are refused until the next LoadConfig.
    config = BankConfig();
}

// Returns false at the first file that is missing or has a wrong size. What was read up to then
// stays in place, and Unload releases it.
bool CSoundBankLoader::LoadConfig()
{
    uint32_t size = 0;
    config.slotRecords = AudioReadConfigFile("AUDIO\\CONFIG\\BANKSLOT.DAT", &size);
    // The file is a 2-byte count followed by whole records: 9642 bytes hold 2 slots (2 + 2 x
    // 4820).
    if (!config.slotRecords || size <= 2 || (size - 2) % kSlotRecordBytes != 0)
        return false;
    // The records present bound the count the file gives.
    const int32_t statedSlots = BankReadI16(config.slotRecords);
    const int32_t presentSlots = static_cast<int32_t>((size - 2) / kSlotRecordBytes);
    int32_t slots16 = statedSlots < presentSlots ? statedSlots : presentSlots;
    // The stated count is signed and may be negative.
    if (slots16 < 0)
        slots16 = 0;
    config.slotCount = static_cast<int16_t>(slots16 > 32767 ? 32767 : slots16);

    config.lookupRecords = AudioReadConfigFile("AUDIO\\CONFIG\\BANKLKUP.DAT", &size);
    if (!config.lookupRecords || size % kLookupRecordBytes != 0)
        return false;
    const uint32_t lookups = size / kLookupRecordBytes;
    config.lookupCount = static_cast<int16_t>(lookups > 32767 ? 32767 : lookups);

    auto* names = reinterpret_cast<char*>(AudioReadConfigFile("AUDIO\\CONFIG\\PAKFILES.DAT", &size));
    config.packNames = names;
    if (!names || size % kPackNameBytes != 0)
        return false;
    const uint32_t packNameCount = size / kPackNameBytes;
    config.packCount = static_cast<int16_t>(packNameCount > 32767 ? 32767 : packNameCount);
    // Requests are accepted from here on, even if SOUNDINF.DAT then fails to open; ReadSound falls
    // back to default loop and attenuation values for sounds without a record.
    config.loaded = 1;

    packCapacity = packCount = static_cast<uint32_t>(config.packCount);
    packs = new OsPack*[packCount ? packCount : 1]();
    for (uint32_t i = 0; i < packCount; ++i) {
        char name[kPackNameBytes];
        std::memcpy(name, names + i * kPackNameBytes, kPackNameBytes - 1);
        // At most 51 characters are taken, so a name that fills its whole field is still
        // terminated.
        name[kPackNameBytes - 1] = 0;
        char path[96];
        std::snprintf(path, sizeof path, "AUDIO\\SFX\\%s.dqa", name);
        packs[i] = OsPackCreate(path);
    }
    GameFree(config.packNames);
    config.packNames = nullptr;

    slotCapacity = slotCount = static_cast<uint32_t>(config.slotCount);
    slots = new BankSlotState[slotCount ? slotCount : 1];

    g_shared.soundInfo = CFileAccess::Open("AUDIO/CONFIG/SOUNDINF.DAT", "rb");
    if (!g_shared.soundInfo) {
        CDataNeeds::LogMissing("AUDIO\\CONFIG\\SOUNDINF.DAT");
        return false;
    }
    const int64_t infoSize = CFileAccess::GetSize(g_shared.soundInfo);
    uint8_t word[4] = {};
    if (CFileAccess::ReadBytes(g_shared.soundInfo, word, 4) != 4)
        return false;
    // A count the file cannot hold is cut to the counts present.
    uint32_t banks = AudioReadU32(word);
    if (static_cast<int64_t>(banks) > (infoSize - 4) / 4)
        banks = static_cast<uint32_t>((infoSize - 4) / 4);
    // Zeroed, so banks not reached when a read fails below count as having no records.
    g_shared.bankIndex = static_cast<BankIndex*>(std::calloc(banks ? banks : 1, sizeof(BankIndex)));
    g_shared.bankIndexCount = banks;
    // The records follow the table of counts. With 2 banks of 3 and 5 sounds, the first bank's
    // records start at 4 + 8 = 12 and the second's at 12 + 3 x 12 = 48.
    uint64_t offset = 4 + 4 * static_cast<uint64_t>(banks);
    for (uint32_t i = 0; i < banks; ++i) {
        if (CFileAccess::ReadBytes(g_shared.soundInfo, word, 4) != 4)
            return false;
        const uint32_t count = AudioReadU32(word);
        g_shared.bankIndex[i].soundCount = count;
        // The sum is kept in 64 bits and capped here because ReadSound passes the position on as a
        // signed 32-bit value.
        g_shared.bankIndex[i].offset = offset > 0x7fffffff ? 0x7fffffff : static_cast<uint32_t>(offset);
        offset += static_cast<uint64_t>(count) * kSoundRecordBytes;
    }
    return true;
}

int32_t CSoundBankLoader::BankNumberInPack(int32_t bank)
{
    int32_t start = 0;
    // The last start not above the bank wins: bank 150 falls in the range from 147 and is number
    // 4, while bank 7 opens its own range as number 1.
    for (int32_t s : kBankRangeStarts)
        if (s <= bank)
            start = s;
    return bank + 1 - start;
}

uint32_t CSoundBankLoader::PendingCount()
{
    if (!g_shared.mutex)
        return 0;
    OsMutexLockGuard lock(g_shared.mutex);
    // A request being decoded is still in the queue, and a finished one counts until Update
    // installs it, so 0 means that nothing is left to install either.
    return g_shared.queue.count + g_shared.done.count;
}

void CSoundBankLoader::RequestBank(int32_t bank, int32_t slot)
{
    if (!config.loaded || bank < 0 || bank >= config.lookupCount || slot < 0 ||
        static_cast<uint32_t>(slot) >= slotCount)
        return;
    const uint32_t pack = config.lookupRecords[static_cast<size_t>(bank) * kLookupRecordBytes];
    if (pack >= packCount)
        return;
    const BankSlotState& state = slots[slot];
    // The whole bank is already in the slot. A slot holding one sound of this bank does not count,
    // and the bank is queued to replace it.
    if (state.bank == bank && state.singleSound == 0xffff)
        return;
    QueueRequest(packs[pack], bank, -1, slot);
}

void CSoundBankLoader::RequestSound(int32_t bank, int32_t sound, int32_t slot)
{
    if (!config.loaded || bank < 0 || bank >= config.lookupCount || slot < 0 ||
        static_cast<uint32_t>(slot) >= slotCount || sound < 0 || sound >= kMaxSoundsPerBank)
        return;
    const BankSlotState& state = slots[slot];
    if (state.bank == bank) {
        // A loaded whole bank already covers each sound below its count.
        if (state.singleSound == 0xffff && static_cast<uint32_t>(sound) < state.soundCount)
            return;
        if (state.singleSound == sound)
            return;
    }
    const uint32_t pack = config.lookupRecords[static_cast<size_t>(bank) * kLookupRecordBytes];
    if (pack < packCount)
        QueueRequest(packs[pack], bank, sound, slot);
}

// Adds a request and wakes the loader thread, unless the queue already holds one that covers it.
void CSoundBankLoader::QueueRequest(OsPack* pack, int32_t bank, int32_t sound, int32_t slot)
{
    OsMutexLockGuard lock(g_shared.mutex);
    for (uint32_t i = 0; i < g_shared.queue.count; ++i) {
        const BankRequest* pending = g_shared.queue.items[i];
        // A pending whole bank (-1) also covers its single sounds: with bank 5 queued, sound 12 of
        // bank 5 is dropped. The reverse does not hold, so a whole bank is queued behind its
        // single sounds.
        if (pending->pack == pack && pending->bank == bank && (pending->sound == -1 || pending->sound == sound))
            return;
    }
    auto* request = new BankRequest;
    request->pack = pack;
    request->bank = bank;
    request->sound = sound;
    request->slot = slot;
    g_shared.queue.Append(request);
    // One post for each queued request, matching the one wait Run makes for each.
    OsSemaphorePost(g_shared.semaphore);
}

bool CSoundBankLoader::IsBankLoaded(int32_t bank, int32_t slot) const
{
    return config.loaded && slot >= 0 && static_cast<uint32_t>(slot) < slotCount && slots[slot].bank == bank &&
           slots[slot].singleSound == 0xffff;
}

bool CSoundBankLoader::IsSoundLoaded(int32_t bank, int32_t sound, int32_t slot) const
{
    if (!config.loaded || slot < 0 || static_cast<uint32_t>(slot) >= slotCount || slots[slot].bank != bank)
        return false;
    const BankSlotState& state = slots[slot];
    if (state.singleSound == 0xffff)
        return sound >= 0 && static_cast<uint32_t>(sound) < state.soundCount;
    return state.singleSound == sound;
}

bool CSoundBankLoader::IsSoundOrBankLoaded(int32_t bank, int32_t sound, int32_t slot) const
{
    if (sound == 0xffff)
        return IsBankLoaded(bank, slot);
    return IsSoundLoaded(bank, sound, slot);
}

// Returns a pointer into the slot's own array, valid until Update refills the slot or Unload
// deletes it.
const LoadedSound* CSoundBankLoader::FindSound(int32_t sound, int32_t slot) const
{
    if (!config.loaded || slot < 0 || static_cast<uint32_t>(slot) >= slotCount || sound < 0)
        return nullptr;
    const BankSlotState& state = slots[slot];
    // A slot loaded for one sound keeps it at index 0, so sound 12 is found in sounds[0].
    if (state.singleSound == sound)
        return state.soundCount ? &state.sounds[0] : nullptr;
    if (state.singleSound != 0xffff || static_cast<uint32_t>(sound) >= state.soundCount)
        return nullptr;
    return &state.sounds[sound];
}

// Takes no reference for the caller. The rate is written when the slot has the sound, even if its
// buffer is null, and left alone otherwise.
CAlBuffer* CSoundBankLoader::GetSound(int32_t sound, int32_t slot, uint32_t* rate) const
{
    const LoadedSound* found = FindSound(sound, slot);
    if (!found)
        return nullptr;
    *rate = static_cast<uint32_t>(found->rate);
    return found->buffer;
}

int32_t CSoundBankLoader::GetLoopStart(int32_t sound, int32_t slot) const
{
    const LoadedSound* found = FindSound(sound, slot);
    if (!found)
        return -1;
    if (found->loopStart <= 0)
        return found->loopStart;
    // Rescales from the recorded rate to the decoded one: 11025 samples at 22050 Hz become 22050
    // at 44100 Hz. The product is formed in 64 bits so it cannot overflow.
    return found->loopRate ? static_cast<int32_t>(static_cast<int64_t>(found->loopStart) * found->rate / found->loopRate)
                           : 0;
}

float CSoundBankLoader::GetAttenuation(int32_t sound, int32_t slot) const
{
    const LoadedSound* found = FindSound(sound, slot);
    return found ? static_cast<float>(found->attenuation) / 100.0f : 0.0f;
}

// Each of the four arrays must have 300 elements.
void CSoundBankLoader::ComputeEntryTimes(const int16_t* entrySlots, const int16_t* entrySounds, int16_t* lengths,
                                         int16_t* loopPoints) const
{
    for (int i = 0; i < 300; ++i) {
        lengths[i] = loopPoints[i] = -1;
        const LoadedSound* found = FindSound(entrySounds[i], entrySlots[i]);
        if (!found)
            continue;
        lengths[i] = static_cast<int16_t>(found->lengthMs);
        if (found->loopStart == -1)
            continue;
        if (found->loopStart > 0) {
            // In the ms of the channels' play positions (bytes / (rate x 0.002) of mono 16-bit PCM), the unit the
            // lengths are in too: the sound list wraps a looping sound that has no channel to this point.
            const int64_t samples =
                found->loopRate ? static_cast<int64_t>(found->loopStart) * found->rate / found->loopRate : 0;
            // For example, 22050 samples at 44100 Hz give 500 ms.
            loopPoints[i] = static_cast<int16_t>(found->rate > 0 ? samples * 1000 / found->rate : 0);
        } else {
            // A start of 0 gives a loop point of 0 ms, which differs from the -1 of a sound that
            // does not loop.
            loopPoints[i] = static_cast<int16_t>(found->loopStart);
        }
    }
}

// Requests are installed in the order they finished, so when two name the same slot the later one
// stays.
void CSoundBankLoader::Update()
{
    if (!g_shared.mutex)
        return;
    OsMutexLockGuard lock(g_shared.mutex);
    for (uint32_t i = 0; i < g_shared.done.count; ++i) {
        BankRequest* request = g_shared.done.items[i];
        BankSlotState& state = slots[request->slot];
        state.Clear();
        for (uint32_t s = 0; s < request->soundCount; ++s)
            state.Append(request->sounds[s]);
        request->soundCount = 0;   // the slot holds the buffers now
        state.bank = static_cast<int16_t>(request->bank);
        state.singleSound = request->sound == -1 ? 0xffff : static_cast<uint16_t>(request->sound);
        // Writes the bank into bytes 16 and 17 of the slot's record, low byte first, past the
        // file's 2-byte count: bank 300 is stored as 0x2C, 0x01.
        uint8_t* header = config.slotRecords + 2 + static_cast<size_t>(request->slot) * kSlotRecordBytes;
        header[16] = static_cast<uint8_t>(request->bank);
        header[17] = static_cast<uint8_t>(request->bank >> 8);
        DeleteRequest(request);
    }
    g_shared.done.count = 0;
}

void CSoundBankLoader::Run(void* self)
{
    auto* loader = static_cast<CSoundBankLoader*>(self);
    while (!g_shared.quit) {
        // A gate of 2 holds the loader before it takes its next request, checked every 10 ms along
        // with quit.
        while (CGameFlow::bankLoaderGate.load() == 2 && !g_shared.quit)
            OsSleepMicroseconds(10000);
        OsSemaphoreWait(g_shared.semaphore);
        if (g_shared.quit)
            break;
        BankRequest* request;
        {
            OsMutexLockGuard lock(g_shared.mutex);
            // Unload may have emptied the queue after the post that woke this thread.
            if (g_shared.queue.count == 0)
                continue;
            // Left in the queue while it is decoded, so that QueueRequest still sees it as pending
            // and PendingCount counts it.
            request = g_shared.queue.items[0];
        }
        loader->busy = 1;
        loader->LoadRequest(request);
        loader->busy = 0;
        {
            OsMutexLockGuard lock(g_shared.mutex);
            // New requests are added at the end, so the first is still the one just decoded. Both
            // moves share one lock, so PendingCount cannot miss the request in between.
            g_shared.queue.RemoveFirst();
            g_shared.done.Append(request);
        }
        int32_t open = 1;
        // A gate of 1 lets one request through and then closes to 2; other values are left as they
        // are.
        CGameFlow::bankLoaderGate.compare_exchange_strong(open, 2);
    }
}

void CSoundBankLoader::LoadRequest(BankRequest* request)
{
    if (request->sound == -1) {
        // A slot record holds no more than kMaxSoundsPerBank sounds, whatever count the sound information gives.
        for (int32_t s = 0; s < kMaxSoundsPerBank && !g_shared.quit; ++s) {
            LoadedSound sound;
            // False marks the end of the bank. Sounds that exist but could not be decoded are
            // still appended, without a buffer, so that a sound's index stays equal to its number.
            if (!ReadSound(request, s, &sound))
                break;
            request->Append(sound);
        }
        return;
    }
    LoadedSound sound;
    // The result is not needed: a missing sound is appended without a buffer, so the request
    // completes and the slot reports it as loaded.
    ReadSound(request, request->sound, &sound);
    request->Append(sound);
}

// Returns false when the bank has no such sound, and true with a null buffer when the sound exists
// but gives no usable data.
bool CSoundBankLoader::ReadSound(BankRequest* request, int32_t s, LoadedSound* out)
{
    *out = LoadedSound();
    const uint32_t bank = static_cast<uint32_t>(request->bank);
    const BankIndex info = bank < g_shared.bankIndexCount ? g_shared.bankIndex[bank] : BankIndex{0, 0};
    OsPack* pack = request->pack;
    // With no pack to search, the recorded count decides how many empty sounds the bank gets.
    if (!pack)
        return static_cast<uint32_t>(s) < info.soundCount;

    char name[40];
    const int32_t number = BankNumberInPack(request->bank);
    // Sounds are numbered from 1 in the pack: sound 0 of bank 150 is Bank_004/sound_001, tried as
    // mp3 first and then as wav.
    std::snprintf(name, sizeof name, "Bank_%03d/sound_%03d.mp3", number, s + 1);
    int32_t entry = OsPackFindEntry(pack, name);
    const bool mp3 = entry >= 0;
    if (!mp3) {
        std::snprintf(name, sizeof name, "Bank_%03d/sound_%03d.wav", number, s + 1);
        entry = OsPackFindEntry(pack, name);
        if (entry < 0)
            return false;
    }
    if (g_shared.packFileOwner != pack) {
        if (g_shared.packFile)
            OsFileClose(g_shared.packFile);
        g_shared.packFile = nullptr;
        // Set even if the open fails, so a file that cannot be opened is not tried again for each
        // sound of the bank.
        g_shared.packFileOwner = pack;
        if (OsFileOpen(OS_FILE_DATA, &g_shared.packFile, pack->fileName.c_str(), OS_FILE_READ) != OS_FILE_OK)
            g_shared.packFile = nullptr;
    }
    const OsPackEntry& found = pack->entries[static_cast<size_t>(entry)];
    if (found.size == 0 || !g_shared.packFile)
        return true;
    auto* data = static_cast<uint8_t*>(GameMalloc(found.size));
    OsFileSeek(g_shared.packFile, static_cast<int32_t>(found.offset));
    if (OsFileRead(g_shared.packFile, data, static_cast<int32_t>(found.size)) != OS_FILE_OK) {
        GameFree(data);
        return true;
    }

    uint8_t* pcm = nullptr;
    uint32_t bytes = 0;
    void* decoded = nullptr;
    if (mp3) {
        decoded = Mp3DecodeToMemory(data, found.size, &bytes, &out->channels, &out->rate, &out->lengthMs);
        pcm = static_cast<uint8_t*>(decoded);
    } else if (found.size >= kWavHeaderBytes) {
        // The standard 44-byte WAV header has the sample rate at byte 24 and the data size at byte
        // 40. The channel count is not read and stays 1.
        out->rate = static_cast<int32_t>(AudioReadU32(data + 24));
        bytes = AudioReadU32(data + 40);
        // A rate of 0 or data running past the entry leaves the sound without a buffer.
        if (out->rate > 0 && bytes <= found.size - kWavHeaderBytes) {
            pcm = data + kWavHeaderBytes;
            // Two bytes a sample, so ms is bytes x 500 / rate: 44100 bytes at 22050 Hz last 1000
            // ms.
            out->lengthMs = static_cast<int32_t>(static_cast<int64_t>(bytes) * 500 / out->rate);
        }
    }

    // A sound beyond its bank's records in the sound information keeps the defaults (no loop, no attenuation).
    uint8_t record[kSoundRecordBytes];
    const bool recorded = g_shared.soundInfo && static_cast<uint32_t>(s) < info.soundCount;
    if (recorded)
        CFileAccess::SetPosition(g_shared.soundInfo,
                                 static_cast<int32_t>(info.offset + static_cast<uint32_t>(s) * kSoundRecordBytes), 0);
    if (recorded && CFileAccess::ReadBytes(g_shared.soundInfo, record, kSoundRecordBytes) == kSoundRecordBytes) {
        out->unread = AudioReadU32(record);
        out->loopStart = static_cast<int32_t>(AudioReadU32(record + 4));
        out->loopRate = static_cast<uint16_t>(record[8] | record[9] << 8);
        out->attenuation = BankReadI16(record + 10);
    }

    if (pcm && bytes >= 2 && out->rate > 0) {
        uint32_t begin = 0;
        uint32_t end = bytes & ~1u;
        // Quiet ends are trimmed from MP3 sounds that loop or last under a second; longer sounds
        // that do not loop keep theirs. At least 1024 bytes are left when trimming from either
        // end.
        if (mp3 && !(out->loopStart < 0 && out->lengthMs > 999)) {
            auto sample = [pcm](uint32_t at) {
                return static_cast<int16_t>(pcm[at] | pcm[at + 1] << 8);
            };
            while (end - begin >= 1025 && IsQuiet(sample(begin)))
                begin += 2;
            if (end - begin >= 4 && static_cast<int32_t>(sample(begin)) * sample(begin + 2) >= 1) {
                // Steps back to where the wave changes sign, so the sound does not begin in
                // mid-swing. If the trim stopped at 2500 in the run -5, 3, 900, 2500, 2600, the
                // start moves back to -5.
                while (begin > 0 && static_cast<int32_t>(sample(begin)) * sample(begin + 2) >= 1)
                    begin -= 2;
            }
            while (end - begin > 1024 && IsQuiet(sample(end - 2)))
                end -= 2;
            out->lengthMs = static_cast<int32_t>(static_cast<int64_t>(end - begin) * 500 / out->rate);
        }
        const uint32_t total = end - begin;
        if (total >= 2 && out->loopStart > 0) {
            const int64_t introSamples =
                out->loopRate ? static_cast<int64_t>(out->loopStart) * out->rate / out->loopRate : 0;
            // Loop start in bytes, counted from the trimmed start: 1000 samples at 22050 Hz are
            // 2000 at 44100 Hz, or 4000 bytes in mono.
            uint64_t intro = static_cast<uint64_t>(introSamples) * static_cast<uint32_t>(out->channels) * 2;
            // A loop start past the end keeps at least one sample to loop.
            if (intro + 2 > total)
                intro = total - 2;
            const auto introBytes = static_cast<uint32_t>(intro);
            // The buffer gets the part before the loop start and the part to repeat as separate
            // pieces. A loop start of 0 has no first part and takes the plain form below.
            out->buffer = new CAlBuffer(pcm + begin, introBytes, pcm + begin + introBytes, total - introBytes,
                                        static_cast<uint32_t>(out->rate), out->channels);
        } else if (total >= 2) {
            out->buffer = new CAlBuffer(pcm + begin, total, static_cast<uint32_t>(out->rate), out->channels);
        }
    }
    // pcm points into decoded for an MP3 and into data for a WAV, so both are kept until the
    // buffer has been built.
    if (decoded)
        GameFree(decoded);
    GameFree(data);
    return true;
}
