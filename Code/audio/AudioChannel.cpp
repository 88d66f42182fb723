/*
 * Drives one reference-counted source for a device channel and converts between bytes and
 * milliseconds. Pitch is sent to OpenAL as frequency divided by baseFrequency, so a sound's base
 * rate has to be set before a scale has any effect. The conversions take the data as 16-bit mono.
 */
#include "Code/audio/AudioChannel.h"

#include <AL/al.h>
#include <cmath>

#include "Code/audio/AlSource.h"

CAudioChannel::CAudioChannel(uint16_t channelNumber, uint32_t initialFrequency)
    : number(channelNumber), frequency(initialFrequency)
{
}

CAudioChannel::~CAudioChannel()
{
    if (source)
        source->Release();
    source = nullptr;
}

void CAudioChannel::SetPitchScale(float scale)
{
    if (scale != 0.0f) {
        // With a base of 32000 and a scale of 1.5 this gives 48000, sent as a pitch of 1.5.
        const uint32_t f = static_cast<uint32_t>(static_cast<float>(baseFrequency) * scale);
        if (f != frequency) {
            frequency = f;
            if (source && baseFrequency) {
                source->EnsureSource();
                alSourcef(source->sourceName, AL_PITCH, static_cast<float>(f) / static_cast<float>(baseFrequency));
            }
        }
        if (paused) {
            if (source) {
                source->EnsureSource();
                // An intro-and-loop source repeats through its queue. With AL_LOOPING set its
                // entries would never count as processed, and ServiceFrame could not refill it.
                if (source->kind != CAlSource::KIND_INTRO_LOOP)
                    alSourcei(source->sourceName, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
                source->Play();
            }
            paused = 0;
        }
        return;
    }
    if (paused)
        return;
    if (source && source->GetState() == AL_PLAYING) {
        if (source->kind == CAlSource::KIND_INTRO_LOOP)
            source->ReclaimProcessed();
        source->Stop();
        // The byte count restarts with the sound, and the cached state is set by hand so that this
        // frame's later checks see it stopped.
        source->playedBytes = 0;
        source->cachedState = AL_STOPPED;
        source->stopped = 1;
    }
    paused = 1;
}

void CAudioChannel::SetVolumeDb(float db)
{
    // Without a source volumeDb stays as it was, so the same level is still applied once there is
    // one.
    if (!source || db == volumeDb)
        return;
    source->EnsureSource();
    source->SetGainDb(db);
    volumeDb = db;
}

bool CAudioChannel::IsSourcePlaying() { return source && source->GetState() == AL_PLAYING; }

void CAudioChannel::SetPosition(float x, float y, float z)
{
    if (!source)
        return;
    source->EnsureSource();
    alSource3f(source->sourceName, AL_POSITION, x, y, z);
}

uint32_t CAudioChannel::GetPlayedBytes()
{
    if (!source)
        return 0;
    source->EnsureSource();
    ALint offset = 0;
    alGetSourcei(source->sourceName, AL_BYTE_OFFSET, &offset);
    // Bytes of entries already unqueued are added to the offset in the present queue, so the
    // position does not jump back.
    return static_cast<uint32_t>(offset) + source->playedBytes;
}

int16_t CAudioChannel::BytesToMs(uint32_t bytes) const
{
    if (baseFrequency == 0)
        return 0;
    // At 32000 Hz one millisecond is 64 bytes, so 6500 bytes give 101.
    return static_cast<int16_t>(
        static_cast<int32_t>(std::floor(static_cast<double>(bytes) / (static_cast<double>(baseFrequency) * 0.002))));
}

uint32_t CAudioChannel::MsToBytes(int32_t ms) const
{
    if (ms <= 0)
        return 0;
    const auto d = static_cast<uint32_t>(std::floor(static_cast<double>(baseFrequency) * 0.002 * ms));
    // Rounds up to a whole 16-bit sample: 15 ms at 22050 Hz is 661 bytes, returned as 662.
    return d + d % 2;
}

void CAudioChannel::SetFrequency(uint32_t hz)
{
    if (hz == frequency)
        return;
    frequency = hz;
    if (source && baseFrequency) {
        source->EnsureSource();
        alSourcef(source->sourceName, AL_PITCH, static_cast<float>(hz) / static_cast<float>(baseFrequency));
    }
}

void CAudioChannel::SetBaseFrequency(uint32_t hz) { frequency = baseFrequency = hz; }
