/*
 * Filters the shared sound list down to the live entries of ped sound emitters. Both queries walk
 * the list afresh on each call, and Played builds on Sounds, so the two agree on what counts as
 * live.
 */
#include "testkit/PedSoundLog.h"

#include "Code/audio/PedSoundEmitter.h"
#include "Code/audio/SoundList.h"
#include "testkit/DevicelessBanks.h"

PedSoundLog::PedSoundLog()
{
    DevicelessBanks::Place(41, 0);
    DevicelessBanks::Place(32, 128);
    DevicelessBanks::Place(5, 143);
    DevicelessBanks::Place(2, 39);
    DevicelessBanks::Place(19, 138);
    Clear();
}

PedSoundLog::~PedSoundLog() { Clear(); }

std::vector<const CSoundInstance*> PedSoundLog::Sounds(const void* emitter) const
{
    std::vector<const CSoundInstance*> out;
    // An entry asked to stop is left out even while still active. The result points at the list's
    // own entries, so use it before the list changes.
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && !s.stopRequested && dynamic_cast<const CPedSoundEmitter*>(s.emitter) &&
            (!emitter || s.emitter == emitter))
            out.push_back(&s);
    return out;
}

std::vector<std::pair<int16_t, int16_t>> PedSoundLog::Played(const void* emitter) const
{
    std::vector<std::pair<int16_t, int16_t>> out;
    for (const CSoundInstance* s : Sounds(emitter))
        out.emplace_back(s->bankSlot, s->soundIndex);
    return out;
}

void PedSoundLog::Clear()
{
    DevicelessBanks::EndAllSounds();
}
