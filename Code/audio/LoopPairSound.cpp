/*
 * Runs two sounds side by side with one of them audible, and swaps them at random intervals so
 * that the result varies. Init stores the settings, Start begins both sounds, and the callback
 * does the swaps until Stop. The silent sound keeps running at -100 dB, so a swap only exchanges
 * volumes. Intervals are measured in real time, not game time.
 */
#include "Code/audio/LoopPairSound.h"

#include "Code/Core/FrameClock.h"
#include "Code/audio/AudioDevice.h"

CLoopPairSound::CLoopPairSound() { CSoundList::Get(); }

CLoopPairSound::~CLoopPairSound()
{
    if (active)
        StopSounds();
    CSoundList::Get().StopEmitter(this, true);
}

// Marks the pair active before anything plays and drops the old sound pointers without stopping
// them, so a running pair must be stopped first.
void CLoopPairSound::Init(int16_t slot, int16_t a, int16_t b, const void* newOwner, int16_t minMs, int16_t maxMs,
                          int16_t startAt, int16_t startBt)
{
    bankSlot = slot;
    soundA = a;
    soundB = b;
    owner = newOwner;
    minInterval = minMs;
    maxInterval = maxMs;
    startA = startAt;
    startB = startBt;
    active = 1;
    aAudible = 1;
    playingA = playingB = nullptr;
}

void CLoopPairSound::StopSounds()
{
    if (playingA)
        playingA->StopAndDetach();
    if (playingB)
        playingB->StopAndDetach();
    playingA = playingB = nullptr;
}

void CLoopPairSound::ScheduleSwap()
{
    nextSwapTime = CFrameClock::realTimeMs + static_cast<uint32_t>(AudioRandomInt(minInterval, maxInterval));
}

void CLoopPairSound::Start(uint16_t flags, float x, float y, float z, float volume, float speed, float distanceScale,
                           float dopplerScale)
{
    StopSounds();
    // These two flags are added whatever the caller passes: swaps depend on the updates, and the
    // start values are percentages. A start of -1 is drawn for each sound separately, so the two
    // need not run in step.
    flags = static_cast<uint16_t>(flags | SOUND_EMITTER_UPDATES | SOUND_START_PERCENT);
    const auto startOf = [](int16_t start) {
        return static_cast<int16_t>(start == -1 ? AudioRandomInt(0, 99) : start);
    };
    scratch.Init(bankSlot, soundA, this, 0, flags, startOf(startA), x, y, z, volume, distanceScale, speed,
                 dopplerScale, 0.0f);
    playingA = CSoundList::Get().AddSound(scratch);
    scratch.Init(bankSlot, soundB, this, 0, flags, startOf(startB), x, y, z, -100.0f, distanceScale, speed,
                 dopplerScale, 0.0f);
    playingB = CSoundList::Get().AddSound(scratch);
    ScheduleSwap();
    aAudible = 1;
}

void CLoopPairSound::SetVolumeAndPosition(float x, float y, float z, float volume, float speed)
{
    CSoundInstance* audible = aAudible ? playingA : playingB;
    // The silent sound is moved and retuned as well, so it is right when its turn comes; only its
    // volume is left alone, or both would be heard.
    for (CSoundInstance* s : {playingA, playingB}) {
        if (!s)
            continue;
        s->SetPosition(x, y, z);
        s->speed = speed;
        if (s == audible)
            s->volume = volume;
    }
}

bool CLoopPairSound::IsSwapDue() const { return nextSwapTime < CFrameClock::realTimeMs; }

void CLoopPairSound::Stop()
{
    StopSounds();
    active = 0;
}

void CLoopPairSound::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (playPosition == -1) {
        if (sound == playingA)
            playingA = nullptr;
        if (sound == playingB)
            playingB = nullptr;
        return;
    }
    // Only the update of playingA may swap; if both sounds did it, one update could swap twice.
    // Once either sound has ended there are no more swaps.
    if (sound != playingA || !playingB || !(CFrameClock::realTimeMs > nextSwapTime))
        return;
    CSoundInstance* audible = aAudible ? playingA : playingB;
    CSoundInstance* silent = aAudible ? playingB : playingA;
    // The volume is read at the moment of the swap, so later changes carry over: with A at -6 and
    // B at -100, B takes -6 before A drops to -100.
    silent->volume = audible->volume;
    audible->volume = -100.0f;
    aAudible = aAudible ? 0 : 1;
    ScheduleSwap();
}
