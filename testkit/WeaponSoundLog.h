#pragma once
#include <cstdint>
#include <vector>

#include "testkit/DevicelessBanks.h"

class CSoundInstance;

// The weapon sounds the game really plays. While one lives, a bank loader without a device holds the weapon banks in
// their slots (bank 143 in slot 5, 138 in 19, 39 in 2 and 36 in an empty slot 40) unless the audio device already has a loader, and
// the audio front end has its global weapon emitter; the shared sound list's entries of weapon emitters (the peds'
// and the global one) are read back. Only where no device plays the list.
class WeaponSoundLog {
public:
    WeaponSoundLog();
    ~WeaponSoundLog();
    WeaponSoundLog(const WeaponSoundLog&) = delete;
    WeaponSoundLog& operator=(const WeaponSoundLog&) = delete;

    // The live entries of weapon emitters, in list order.
    std::vector<const CSoundInstance*> Sounds() const;
    // Their sound numbers, in list order.
    std::vector<int16_t> SoundIndices() const;
    // Ends every sound of the list.
    void Clear();

private:
    DevicelessBanks m_banks;
    bool m_ownEmitter = false;
};
