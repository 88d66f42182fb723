#pragma once
#include <cstdint>
#include <vector>

#include "testkit/DevicelessBanks.h"

class CWorldEntity;

// The vehicle sounds the game really plays. While one lives, a bank loader without a device holds the vehicle event
// banks in their slots (bank 138 in slot 19, 39 in 2, 27 in 3, 143 in 5 and 69 in 40) unless the audio device already
// has a loader; the shared sound list's entries of vehicle emitters are read back. Only where no device plays the list.
class VehicleSoundLog {
public:
    struct Sound {
        int16_t bankSlot;
        int16_t soundIndex;
        int32_t eventId;                 // -1 for the sounds that play without one
        const CWorldEntity* entity;      // what the sound follows, or null
        bool operator==(const Sound& o) const
        {
            return bankSlot == o.bankSlot && soundIndex == o.soundIndex && eventId == o.eventId;
        }
    };

    VehicleSoundLog();
    ~VehicleSoundLog();
    VehicleSoundLog(const VehicleSoundLog&) = delete;
    VehicleSoundLog& operator=(const VehicleSoundLog&) = delete;

    // The live entries of vehicle emitters (and those their vehicle left playing), in list order.
    std::vector<Sound> Sounds() const;
    // Their event ids (-1 for the sounds without one).
    std::vector<int32_t> Events() const;
    // Ends every sound of the list.
    void Clear();

    // The door sounds a vehicle model plays: opening and shutting.
    static Sound DoorOpen(int32_t model);
    static Sound DoorShut(int32_t model);

private:
    DevicelessBanks m_banks;
};
