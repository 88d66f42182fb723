/*
 * Plays one loaded sound at a time through an OpenAL source that the channel owns. SetSound makes
 * a silent source for a buffer, Play prepares the start, and Start begins playback unless the
 * sound is held. Service drops the source once it has stopped playing, so Start should follow Play
 * before the next Service unless the level was 0.
 */
#include "Code/audio/SoundChannel.h"

#include <AL/al.h>

#include "Code/Core/FrameClock.h"
#include "Code/audio/AlSource.h"

CSoundChannel::~CSoundChannel() { ReleaseSource(); }

void CSoundChannel::ReleaseSource()
{
    if (source)
        source->Release();
    source = nullptr;
}

bool CSoundChannel::SetSound(CAlBuffer* newBuffer, uint16_t newBankSlot, uint16_t newSoundIndex,
                             int32_t loopStartSample, uint32_t rate)
{
    if (rate == 0)
        return false;
    ReleaseSource();
    loop = 0;
    held = false;
    startedAtOffset = false;
    loopStart = loopEnd = 0;
    buffer = newBuffer;
    soundBytes = newBuffer->sizeBytes;
    bankSlot = newBankSlot;
    soundIndex = newSoundIndex;
    if (loopStartSample != -1) {
        loop = 1;
        // Samples to bytes of mono 16-bit sound: sample 1000 is byte 2000.
        loopStart = 2 * static_cast<uint32_t>(loopStartSample);
        loopEnd = soundBytes;
    }
    SetBaseFrequency(rate);
    source = new CAlSource;
    source->SetBuffer(newBuffer);
    source->EnsureSource();
    alSourcei(source->sourceName, AL_BYTE_OFFSET, 0);
    volumeDb = -100.0f;
    source->SetGainDb(-100.0f);
    return true;
}

void CSoundChannel::Play(int32_t startMs, int32_t, float level)
{
    if (!source)
        return;
    // The offset applies to sounds without a part before their loop; others start from the
    // beginning.
    if (startMs != 0 && (!loop || loopStart == 0)) {
        source->EnsureSource();
        alSourcei(source->sourceName, AL_BYTE_OFFSET, static_cast<ALint>(MsToBytes(startMs)));
        startedAtOffset = true;
    } else {
        startedAtOffset = false;
    }
    held = level == 0.0f;
    startPending = true;
}

void CSoundChannel::Start()
{
    // A held sound stays prepared until another Play with a level other than 0 clears the hold.
    if (!source || !startPending || held)
        return;
    if (startedAtOffset)
        source->SetGainDb(volumeDb);
    source->EnsureSource();
    if (source->kind != CAlSource::KIND_INTRO_LOOP)
        alSourcei(source->sourceName, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    source->Play();
    startTime = CFrameClock::gameTimeMs;
    startPending = false;
}

void CSoundChannel::Service()
{
    if (source && !held && !IsSourcePlaying())
        ReleaseSource();
}

bool CSoundChannel::IsPlaying()
{
    if (!source)
        return false;
    // A prepared sound counts as playing, so the channel does not look free before Start.
    if (held || startPending)
        return true;
    return IsSourcePlaying();
}

int16_t CSoundChannel::GetPositionMs() { return IsPlaying() ? BytesToMs(GetPlayedBytes()) : -1; }

int16_t CSoundChannel::GetLengthMs() { return BytesToMs(soundBytes); }

void CSoundChannel::Stop()
{
    if (IsSourcePlaying())
        source->Stop();
    ReleaseSource();
    held = false;
}
