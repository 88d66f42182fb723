/*
 * Reads back the weapon sounds in the shared sound list, after setting up the banks and global
 * emitter they need. The bank holder is a member, so it is built before the constructor body uses
 * the loader.
 */
#include "testkit/WeaponSoundLog.h"

#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"
#include "testkit/DevicelessBanks.h"
#include "Code/audio/WeaponSoundEmitter.h"

WeaponSoundLog::WeaponSoundLog()
{
    DevicelessBanks::Place(5, 143);
    DevicelessBanks::Place(19, 138);
    DevicelessBanks::Place(2, 39);
    // The shared slot 40 keeps a vehicle's extra bank when one is there.
    if (CAudioDevice::bankLoader->slots[40].bank < 0)
        DevicelessBanks::Place(40, 36);
    // An emitter that is already there is used as it is; m_ownEmitter marks one made here, the
    // only kind the destructor deletes.
    if (!CAudioSystem::globalWeapon) {
        CAudioSystem::globalWeapon = new CGlobalWeaponSoundEmitter;
        CAudioSystem::globalWeapon->Prepare();
        m_ownEmitter = true;
    }
    Clear();
}

WeaponSoundLog::~WeaponSoundLog()
{
    // Sounds are ended before the emitter they may refer to is deleted.
    Clear();
    if (m_ownEmitter) {
        delete CAudioSystem::globalWeapon;
        CAudioSystem::globalWeapon = nullptr;
    }
}

std::vector<const CSoundInstance*> WeaponSoundLog::Sounds() const
{
    std::vector<const CSoundInstance*> out;
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && !s.stopRequested && dynamic_cast<const CWeaponSoundEmitter*>(s.emitter))
            out.push_back(&s);
    return out;
}

std::vector<int16_t> WeaponSoundLog::SoundIndices() const
{
    std::vector<int16_t> out;
    for (const CSoundInstance* s : Sounds())
        out.push_back(s->soundIndex);
    return out;
}

void WeaponSoundLog::Clear()
{
    DevicelessBanks::EndAllSounds();
}
