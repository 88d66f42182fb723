#pragma once
#include <cstdint>

class CAlBuffer;
class OsPack;

// The bank configuration: slot records, bank lookup records and pack names as read from the data folder.
struct BankConfig {
    uint8_t* slotRecords = nullptr;     // 4820 bytes per slot
    uint8_t* lookupRecords = nullptr;   // 12 bytes per bank; byte 0 is the bank's pack
    char* packNames = nullptr;          // 52 bytes per pack; freed once the packs are open
    int16_t slotCount = 0;
    int16_t lookupCount = 0;
    int16_t packCount = 0;
    uint8_t loaded = 0;
};

// One decoded sound and its sound-information record.
struct LoadedSound {
    CAlBuffer* buffer = nullptr;   // one reference; null when the entry was missing or empty
    int32_t rate = 0;
    int32_t channels = 1;
    int32_t lengthMs = 0;
    uint32_t unread = 0;
    int32_t loopStart = -1;   // samples at loopRate; -1 does not loop
    uint16_t loopRate = 0;
    int16_t attenuation = 0;   // hundredths of a dB
};

// A growable array of decoded sounds.
struct LoadedSoundList {
    uint32_t soundCapacity = 0;
    uint32_t soundCount = 0;
    LoadedSound* sounds = nullptr;

    void Append(const LoadedSound& sound);
    // Releases every buffer and empties the list, keeping its storage.
    void Clear();
    void Free();
};

struct BankSlotState : LoadedSoundList {
    int16_t bank = -1;              // -1 empty
    uint16_t singleSound = 0xffff;  // the one sound loaded; 0xffff the whole bank
};

struct BankRequest : LoadedSoundList {
    OsPack* pack = nullptr;   // null when the bank's pack could not be opened
    int32_t bank = 0;
    int32_t sound = -1;       // -1 the whole bank
    int32_t slot = 0;
};

// Loads sound banks into bank slots. Requests are decoded on the "BankLoader" thread and installed on the game
// thread by Update, once per frame; a slot keeps its old contents until then.
class CSoundBankLoader {
public:
    static constexpr uint32_t kSlotRecordBytes = 4820;
    static constexpr uint32_t kLookupRecordBytes = 12;
    static constexpr uint32_t kPackNameBytes = 52;
    static constexpr int32_t kMaxSoundsPerBank = 400;

    CSoundBankLoader();
    virtual ~CSoundBankLoader();
    CSoundBankLoader(const CSoundBankLoader&) = delete;
    CSoundBankLoader& operator=(const CSoundBankLoader&) = delete;

    bool LoadConfig();
    // Drops the configuration, the packs, the slots' sounds and the pending requests; the loader thread keeps
    // running, ready for another LoadConfig. Only with no request being decoded (PendingCount() is 0).
    void Unload();
    void RequestBank(int32_t bank, int32_t slot);
    void RequestSound(int32_t bank, int32_t sound, int32_t slot);
    bool IsBankLoaded(int32_t bank, int32_t slot) const;
    bool IsSoundLoaded(int32_t bank, int32_t sound, int32_t slot) const;
    // As IsSoundLoaded; sound 0xffff also answers for the whole bank.
    bool IsSoundOrBankLoaded(int32_t bank, int32_t sound, int32_t slot) const;
    // The sound in a slot and its sample rate; null when it is not loaded or has no buffer.
    CAlBuffer* GetSound(int32_t sound, int32_t slot, uint32_t* rate) const;
    // Loop start in samples at the decoded rate; -1 does not loop.
    int32_t GetLoopStart(int32_t sound, int32_t slot) const;
    float GetAttenuation(int32_t sound, int32_t slot) const;
    // Length and loop point in ms of the 300 sound-list entries' sounds, -1 when unknown.
    void ComputeEntryTimes(const int16_t* slots, const int16_t* sounds, int16_t* lengths, int16_t* loopPoints) const;
    // Installs the finished requests; game thread.
    void Update();

    // Number of bank b inside its pack: b + 1 - the first bank of its range.
    static int32_t BankNumberInPack(int32_t bank);
    // Number of requests waiting or being decoded.
    static uint32_t PendingCount();

    BankConfig config;
    volatile uint8_t busy = 0;
    uint32_t packCapacity = 0;
    uint32_t packCount = 0;
    OsPack** packs = nullptr;
    uint32_t slotCapacity = 0;
    uint32_t slotCount = 0;
    BankSlotState* slots = nullptr;

private:
    void QueueRequest(OsPack* pack, int32_t bank, int32_t sound, int32_t slot);
    const LoadedSound* FindSound(int32_t sound, int32_t slot) const;
    static void Run(void* self);
    void LoadRequest(BankRequest* request);
    bool ReadSound(BankRequest* request, int32_t sound, LoadedSound* out);
};
