#pragma once
#include <cstdint>

class CAlBuffer;

// INTERIM: the bank loader; it loads an empty configuration and never loads a bank, so no sound is ever ready.
class CSoundBankLoader {
public:
    CSoundBankLoader() = default;
    ~CSoundBankLoader();
    CSoundBankLoader(const CSoundBankLoader&) = delete;
    CSoundBankLoader& operator=(const CSoundBankLoader&) = delete;

    bool LoadConfig() { return true; }
    void RequestBank(int32_t, int32_t) {}
    void RequestSound(int32_t, int32_t, int32_t) {}
    bool IsBankLoaded(int32_t, int32_t) const { return false; }
    bool IsSoundLoaded(int32_t, int32_t, int32_t) const { return false; }
    bool IsSoundOrBankLoaded(int32_t, int32_t, int32_t) const { return false; }
    // The sound in a slot and its sample rate; null when it is not loaded.
    CAlBuffer* GetSound(int32_t sound, int32_t slot, uint32_t* rate) const;
    int32_t GetLoopStart(int32_t sound, int32_t slot) const;
    float GetAttenuation(int32_t, int32_t) const { return 0.0f; }
    void ComputeEntryTimes(const int16_t* slots, const int16_t* sounds, int16_t* lengths, int16_t* loopPoints) const;
    void Update() {}

    // One sound placed in a slot by hand, standing in for a loaded bank (tests).
    void PlaceSound(int32_t slot, int32_t sound, CAlBuffer* buffer, uint32_t rate, int32_t loopStart);

private:
    int32_t m_slot = -1;
    int32_t m_sound = -1;
    CAlBuffer* m_buffer = nullptr;
    uint32_t m_rate = 0;
    int32_t m_loopStart = -1;
};
