#include "testkit/DevicelessBanks.h"

#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"

namespace {

constexpr uint32_t kSlots = 43;

} // namespace

DevicelessBanks::DevicelessBanks()
{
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
    s.Clear();
    s.bank = bank;
    s.singleSound = 0xffff;
}
