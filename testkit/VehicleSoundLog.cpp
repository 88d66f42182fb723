/*
 * Reads back the vehicle sounds in the shared sound list and gives the door sounds to expect for a
 * model. The bank holder is a member, so it exists before the constructor places banks and
 * outlives the Clear in the destructor. Events builds on Sounds, so both apply the same filter.
 */
#include "testkit/VehicleSoundLog.h"

#include <algorithm>

#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"
#include "testkit/DevicelessBanks.h"
#include "Code/audio/VehicleSoundEmitter.h"

namespace {

const CVehicleAudioSettings& VehicleAudioSettingsOf(int32_t model)
{
    // Models outside the table use its first or last record instead of reading past it.
    const int32_t i = std::clamp(model - kVehicleAudioFirstModel, 0, kVehicleAudioRecords - 1);
    return VehicleAudioSettingsTable[static_cast<size_t>(i)];
}

} // namespace

VehicleSoundLog::VehicleSoundLog()
{
    DevicelessBanks::Place(19, 138);
    DevicelessBanks::Place(2, 39);
    DevicelessBanks::Place(3, 27);
    DevicelessBanks::Place(5, 143);
    DevicelessBanks::Place(40, 69);
    Clear();
}

VehicleSoundLog::~VehicleSoundLog()
{
    Clear();
}

std::vector<VehicleSoundLog::Sound> VehicleSoundLog::Sounds() const
{
    std::vector<Sound> out;
    // Sounds already asked to stop are left out. The cast gives null for a null emitter or one of
    // another kind, which skips the entry.
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && !s.stopRequested && dynamic_cast<const CVehicleSoundEmitter*>(s.emitter))
            out.push_back(Sound{s.bankSlot, s.soundIndex, s.eventId, s.entity});
    return out;
}

std::vector<int32_t> VehicleSoundLog::Events() const
{
    std::vector<int32_t> out;
    for (const Sound& s : Sounds())
        out.push_back(s.eventId);
    return out;
}

void VehicleSoundLog::Clear()
{
    DevicelessBanks::EndAllSounds();
}

VehicleSoundLog::Sound VehicleSoundLog::DoorOpen(int32_t model)
{
    static constexpr int16_t kOpen[] = {39, 41, 40, 43, 42};
    const uint8_t c = VehicleAudioSettingsOf(model).doorSoundClass;
    // Class 1 opens with sound 41; classes from 5 up fall back to 40, the same as class 2. The
    // null entity doesn't hinder a comparison, as Sound's equality ignores that field.
    return Sound{19, c < 5 ? kOpen[c] : int16_t{40}, -1, nullptr};
}

VehicleSoundLog::Sound VehicleSoundLog::DoorShut(int32_t model)
{
    static constexpr int16_t kShut[] = {32, 34, 33, 36, 35};
    const uint8_t c = VehicleAudioSettingsOf(model).doorSoundClass;
    return Sound{19, c < 5 ? kShut[c] : int16_t{33}, -1, nullptr};
}
