#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "testkit/DevicelessBanks.h"

class CSoundInstance;

// The ped body sounds the game really plays. While one lives, a bank loader without a device holds the banks of the
// ped sound emitters in their slots (bank 0 in slot 41, 128 in 32, 143 in 5, 39 in 2 and 138 in 19) unless the audio
// device already has a loader; the shared sound list's entries of ped sound emitters are read back. Only where no
// device plays the list.
class PedSoundLog {
public:
    PedSoundLog();
    ~PedSoundLog();
    PedSoundLog(const PedSoundLog&) = delete;
    PedSoundLog& operator=(const PedSoundLog&) = delete;

    // The live entries of ped sound emitters, in list order; with an emitter, only its own.
    std::vector<const CSoundInstance*> Sounds(const void* emitter = nullptr) const;
    // Their (bank slot, sound) pairs, in list order.
    std::vector<std::pair<int16_t, int16_t>> Played(const void* emitter = nullptr) const;
    // Ends every sound of the list.
    void Clear();

private:
    DevicelessBanks m_banks;
};
