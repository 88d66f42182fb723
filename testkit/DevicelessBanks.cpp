/*
 * Installs a bare bank loader in the audio device's static pointer and takes it out again on
 * destruction, if this object was the one to make it. Place needs a loader to be there already,
 * its own or another.
 */
#include "testkit/DevicelessBanks.h"

#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"

namespace {

constexpr uint32_t kSlots = 43;

} // namespace

DevicelessBanks::DevicelessBanks()
{
    // An existing loader is left alone; m_own stays false, so the destructor does not free it.
    if (CAudioDevice::bankLoader)
        return;
    CSoundBankLoader* loader = new CSoundBankLoader;
    loader->slots = new BankSlotState[kSlots];
    loader->slotCapacity = loader->slotCount = kSlots;
    loader->config.loaded = 1;
    CAudioDevice::bankLoader = loader;
    m_own = true;
}

DevicelessBanks::~DevicelessBanks()
{
    if (!m_own)
        return;
    delete CAudioDevice::bankLoader;
    CAudioDevice::bankLoader = nullptr;
}

void DevicelessBanks::Place(int32_t slot, int16_t bank)
{
    BankSlotState& s = CAudioDevice::bankLoader->slots[slot];
    // Cleared first, so nothing of the slot's former bank stays beside the new values.
    s.Clear();
    s.bank = bank;
    s.singleSound = 0xffff;
}

void DevicelessBanks::EndAllSounds()
{
    for (CSoundInstance& s : CSoundList::Get().entries)
        if (s.active) {
            s.DropEntity();
            s.emitter = nullptr;
            s.active = 0;
            s.stopRequested = 0;
        }
}
