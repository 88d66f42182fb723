#pragma once
#include <cstdint>
#include <vector>

#include "testkit/DevicelessBanks.h"

class CSoundInstance;

// The collision, impact, glass and splash sounds the game really plays. While one lives, a bank loader without a
// device holds bank 39 in slot 2 and bank 27 in slot 3 unless the audio device already has a loader; the shared sound
// list's entries of the audio front end's collision emitter are read back. Only where no device plays the list.
class CollisionSoundLog {
public:
    struct Sound {
        int16_t bankSlot;
        int16_t soundIndex;
        int32_t eventId;
        bool operator==(const Sound& o) const
        {
            return bankSlot == o.bankSlot && soundIndex == o.soundIndex && eventId == o.eventId;
        }
    };

    CollisionSoundLog();
    ~CollisionSoundLog();
    CollisionSoundLog(const CollisionSoundLog&) = delete;
    CollisionSoundLog& operator=(const CollisionSoundLog&) = delete;

    // The live entries of the collision emitter, in list order.
    std::vector<const CSoundInstance*> Entries() const;
    std::vector<Sound> Sounds() const;
    // Ends every sound of the list and frees the emitter's contact records.
    void Clear();

private:
    DevicelessBanks m_banks;
};
