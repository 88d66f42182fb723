/*
 * Stands in for loaded mission audio and reads back what the script emitter plays. PlaceLine fills
 * a bank slot of the audio device's loader, the game then adds entries to the shared sound list,
 * and Sounds and EndAll pick out those that belong to the script emitter.
 */
#include "testkit/MissionAudioLog.h"

#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"

MissionAudioLog::MissionAudioLog() { CAudioSystem::script.Reset(); }

// This body runs before m_banks is destroyed, so the sounds end while the banks still exist.
MissionAudioLog::~MissionAudioLog()
{
    CAudioSystem::script.Reset();
    DevicelessBanks::EndAllSounds();
}

void MissionAudioLog::PlaceLine(int32_t slot, int32_t audioId)
{
    // An id that yields no bank and sound leaves the slot untouched, without a report.
    int32_t bank = 0, sound = 0;
    if (!ScriptAudioIdToBankSound(audioId, &bank, &sound, slot))
        return;
    const int32_t bankSlot = CScriptSoundEmitter::kFirstBankSlot + slot;
    DevicelessBanks::Place(bankSlot, static_cast<int16_t>(bank));
    BankSlotState& state = CAudioDevice::bankLoader->slots[bankSlot];
    // A whole bank with as many sounds as a bank may hold, or the one sound.
    const int32_t count = sound < 0 ? CSoundBankLoader::kMaxSoundsPerBank : 1;
    for (int32_t i = 0; i < count; ++i)
        state.Append(LoadedSound{});
    if (sound >= 0)
        state.singleSound = static_cast<uint16_t>(sound);
}

std::vector<const CSoundInstance*> MissionAudioLog::Sounds() const
{
    std::vector<const CSoundInstance*> out;
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && !s.stopRequested && s.emitter == &CAudioSystem::script)
            out.push_back(&s);
    return out;
}

// Unlike Sounds, this also ends entries whose stop has been requested.
void MissionAudioLog::EndAll()
{
    for (CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && s.emitter == &CAudioSystem::script)
            s.End();
}
