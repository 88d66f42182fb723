/*
 * Runs the audio device: it opens OpenAL, owns the channels, mixes their levels once a frame and
 * passes bank and track requests on to the loader and the stream thread. Callers reserve a group
 * of channels and address each by group base and offset. Their volumes, speeds and flags are only
 * stored in arrays, and Mix turns these into source gains and pitches during Service. Channel 0 is
 * the stream channel, and the others play bank sounds. Helpers for random numbers, curves, the
 * player's vehicle and script sound ids close the file.
 */
#include "Code/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Vec3.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundChannel.h"
#include "Code/audio/StreamPackTable.h"
#include "Code/audio/UserMusicLibrary.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsLifecycle.h"
#include "OS/OsThread.h"

namespace {

// The program starts with the channel volumes at -1000 dB, unit speeds and factors and no entries registered.
const bool g_deviceStateSet = (CAudioDevice::ResetState(), true);

// The sum of gains the headroom leaves for the mix, in the mixer's fixed scale.
constexpr float kFullScale = 16383.0f;

} // namespace

// Resets plain values only and leaves the owned objects alone, so it does not take the place of
// Shutdown.
void CAudioDevice::ResetState()
{
    initialised = bankLoadingSuspended = uiPeakHeld = allPeakHeld = initialFrequency = 0;
    freeChannels = channelCount = 0;
    for (int32_t i = 0; i < kMaxChannels; ++i) {
        channelFlags[i] = 0;
        groupSize[i] = 0;
        volumeDb[i] = -1000.0f;
        gain[i] = 0.0f;
        speed[i] = 1.0f;
    }
    musicVolume = effectsVolume = musicFade = effectsFade = unmutedFactor = worldFactor = 1.0f;
    uiPeakDb = allPeakDb = 0.0f;
    for (int32_t i = 0; i < kEntries; ++i) {
        entrySlot[i] = entrySound[i] = -1;
        entryLoopMs[i] = entryLengthMs[i] = 0;
    }
    userTrackId = 0;
    userTrackParam = 0.0f;
    beatWindow = TrackBeatWindow{};
    trackLoop = 0;
}

// On failure the loader and the tables stay allocated. Shutdown deletes them before it looks at
// alContext, so it also cleans up after a start that got no context.
bool CAudioDevice::Initialise()
{
    (void)g_deviceStateSet;
    bankLoader = new CSoundBankLoader;
    streamTables = new CStreamPackTable;
    // Both sets of tables are read, so that every one missing is told at once.
    const bool banks = bankLoader->LoadConfig();
    const bool streams = streamTables->Load();
    if (!banks || !streams)
        return false;

    ALCdevice* device = CAlDeviceHooks::openDevice ? static_cast<ALCdevice*>(CAlDeviceHooks::openDevice())
                                                   : alcOpenDevice(nullptr);
    if (!device)
        return false;
    ALCint attributes[32] = {ALC_FREQUENCY, 22050};
    int32_t n = 2;
    // Pairs are written at n and n + 1 with n even, so the last one fills 28 and 29 and the
    // terminator goes to 30, inside the 32 entries. At most 14 extra pairs fit.
    for (const int32_t* extra = CAlDeviceHooks::extraContextAttributes; extra && extra[0] && n < 29; extra += 2) {
        attributes[n++] = extra[0];
        attributes[n++] = extra[1];
    }
    attributes[n] = 0;
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        // The device is not stored in alDevice yet, so Shutdown would not close it.
        alcCloseDevice(device);
        return false;
    }
    alDevice = device;
    alContext = context;
    OsAudioSetContext(context);
    alcMakeContextCurrent(context);
    alListenerf(AL_GAIN, 0.5f);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // The listener looks along +y with +z up.
    const ALfloat orientation[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    // OpenAL applies no distance attenuation, so loudness comes from the levels Mix sets.
    alDistanceModel(AL_NONE);
    // Has to exist before the stream thread starts, since Release goes unlocked without it.
    CAlObject::CreateTrashMutex();

    streamChannel = new CStreamChannel;
    streamChannel->Setup();
    channels[0] = streamChannel;
    // The stream channel at 0 and 24 sound channels at 1 to 24.
    channelCount = 25;
    initialFrequency = 1;
    for (uint16_t i = 1; i < channelCount; ++i)
        channels[i] = new CSoundChannel(i, initialFrequency);

    streamChannel->SetVolumeDb(-100.0f);
    // The stream keeps its own level outside the normalising and the headroom, and follows the
    // music volume.
    channelFlags[0] = CHANNEL_FRONT_END | CHANNEL_FIXED_LEVEL | CHANNEL_NOT_NORMALISED | CHANNEL_MUSIC | CHANNEL_UNMUTED;

    CUserMusicLibrary::Init();
    streamThread.Start(streamChannel);
    streamThread.Wake();

    // Channel 0 is counted as free and has no group yet, so the first group handed out starts at
    // the stream channel.
    freeChannels = 25;
    initialised = 1;
    return true;
}

void CAudioDevice::Shutdown()
{
    initialised = 0;
    // The thread was given streamChannel, so it has to end before the channels are deleted.
    streamThread.Shutdown();
    streamThread.Join();
    for (CAudioChannel*& channel : channels) {
        delete channel;
        channel = nullptr;
    }
    streamChannel = nullptr;
    delete bankLoader;
    bankLoader = nullptr;
    delete streamTables;
    streamTables = nullptr;
    if (!alContext)
        return;
    // What the channels and the loader released goes while its context is still there.
    CAlObject::ServiceFrame();
    // Must come after ServiceFrame, which empties the list this mutex guards.
    CAlObject::DestroyTrashMutex();
    OsAudioSetContext(nullptr);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(alContext));
    alcCloseDevice(static_cast<ALCdevice*>(alDevice));
    alContext = nullptr;
    alDevice = nullptr;
}

// The order matters. ServiceFrame clears the cached states, so Mix works with fresh ones, and Mix
// sets volume and speed before Start, so a new sound begins at its right level. Channel 0 is left
// out of both loops, because the stream thread object is ticked at the end instead.
void CAudioDevice::Service()
{
    if (!initialised)
        return;
    CAlObject::ServiceFrame();
    Mix();
    for (int32_t i = 1; i < channelCount; ++i)
        if (channels[i])
            channels[i]->Start();
    for (int32_t i = 1; i < channelCount; ++i)
        if (channels[i])
            channels[i]->Service();
    bankLoader->ComputeEntryTimes(entrySlot, entrySound, entryLengthMs, entryLoopMs);
    bankLoader->Update();
    streamThread.TickLocked();
}

void CAudioDevice::Mix()
{
    // Peaks start at 0 dB, so only levels above that count and quiet mixes are not raised.
    float allPeak = 0.0f, uiPeak = 0.0f;
    uint8_t allHeld = 0, uiHeld = 0;
    for (int32_t i = 0; i < channelCount; ++i) {
        if (!channels[i] || !channels[i]->IsPlaying()) {
            volumeDb[i] = -100.0f;
            continue;
        }
        // The flag of the loudest channel decides how its peak will fall later.
        const uint8_t slow = (channelFlags[i] & CHANNEL_SLOW_RELEASE) ? 1 : 0;
        if (volumeDb[i] > allPeak) {
            allPeak = volumeDb[i];
            allHeld = slow;
        }
        if (volumeDb[i] > uiPeak && (channelFlags[i] & CHANNEL_FRONT_END)) {
            uiPeak = volumeDb[i];
            uiHeld = slow;
        }
    }
    // A level that falls is released gradually: 1.2 dB a frame, 0.5 dB after a slow-release sound.
    auto release = [](float& peak, uint8_t& held, float lastPeak, uint8_t lastHeld) {
        // With a last peak of 12 dB and a present one of 6, the peak used is 10.8, or 11.5 after a
        // slow-release sound. This keeps the other sounds from jumping up when a loud one ends.
        if (peak >= lastPeak)
            return;
        if (lastHeld) {
            if (lastPeak - 0.5f > peak) {
                peak = lastPeak - 0.5f;
                // Keeps the slow rate for the next frame, although the sound that asked for it may
                // be over.
                held = 1;
            }
        } else {
            peak = std::max(peak, lastPeak - 1.2f);
        }
    };
    // Compares with the stored values of the previous frame, which are overwritten only further
    // down.
    release(allPeak, allHeld, allPeakDb, allPeakHeld);
    release(uiPeak, uiHeld, uiPeakDb, uiPeakHeld);

    float fixedSum = 0.0f, otherSum = 0.0f;
    for (int32_t i = 0; i < channelCount; ++i) {
        const int32_t f = channelFlags[i];
        // A fixed-level channel keeps its own level: it is neither normalised nor scaled by the headroom.
        if (f & CHANNEL_NOT_NORMALISED)
            volumeDb[i] = std::min(volumeDb[i], 0.0f);
        else if (!(f & CHANNEL_FIXED_LEVEL))
            volumeDb[i] -= (f & CHANNEL_FRONT_END) ? uiPeak : allPeak;
        // Decibels become amplitude: 0 dB gives 1 and -20 dB gives 0.1. With a peak of 12, levels
        // of 12 and 6 have become 0 and -6 dB. The subtraction changes volumeDb itself, so a level
        // must be set again before the next Mix, or the peak is taken off twice.
        gain[i] = std::pow(10.0f, volumeDb[i] / 20.0f);
        if (f & CHANNEL_FIXED_LEVEL) {
            fixedSum += gain[i];
            continue;
        }
        float share = gain[i];
        // The channel claims less of the headroom as its sound runs out, while its own gain stays.
        // A gain of 0.8 at 500 of 2000 ms counts as 0.8 * 1500 / 2000 = 0.6. A negative position
        // keeps the full share.
        if ((f & CHANNEL_SHRINKING_SHARE) && channels[i]) {
            const int32_t p = channels[i]->GetPositionMs();
            if (p >= 0) {
                const int32_t length = channels[i]->GetLengthMs();
                share = length > 0 ? std::clamp(gain[i] * static_cast<float>(length - p) / static_cast<float>(length),
                                                0.0f, gain[i])
                                   : 0.0f;
            }
        }
        otherSum += share;
    }
    uiPeakDb = uiPeak;
    allPeakDb = allPeak;
    uiPeakHeld = uiHeld;
    allPeakHeld = allHeld;

    // Fixed-level channels use up part of the room. With fixedSum 1 and otherSum 4 the scale is
    // 2.2 / 4 = 0.55 of full scale. The cap keeps a thin mix from being amplified, and the zero
    // test avoids a division by zero.
    const float scale = otherSum == 0.0f ? 0.0f : std::min((3.0f - 0.8f * fixedSum) * kFullScale / otherSum, kFullScale);
    for (int32_t i = 0; i < channelCount; ++i) {
        const int32_t f = channelFlags[i];
        gain[i] *= (f & CHANNEL_FIXED_LEVEL) ? kFullScale : scale;
        gain[i] *= (f & CHANNEL_MUSIC) ? musicVolume * musicFade : effectsVolume * effectsFade;
        gain[i] *= (f & CHANNEL_UNMUTED) ? unmutedFactor : worldFactor;
        if (!channels[i])
            continue;
        // Dividing by kFullScale undoes the fixed scale, so 0.55 becomes about -5.2 dB. Silence is
        // -100 dB, which is also the lowest value AudioLog10 leads to.
        const float db = gain[i] == 0.0f ? -100.0f : 20.0f * AudioLog10(gain[i] / kFullScale);
        channels[i]->SetVolumeDb(db);
        // Sent every frame, so a stored speed of 0 pauses the channel and a later non-zero one
        // resumes it.
        channels[i]->SetPitchScale(speed[i]);
    }
}

int32_t CAudioDevice::AllocateChannelGroup(int32_t n)
{
    if (n > freeChannels)
        return -1;
    int32_t i = 0;
    // Steps from group to group by size until it meets an entry without one. After groups of 1 and
    // 4 channels the next starts at 5.
    while (i < kMaxChannels && groupSize[i] != 0)
        i += groupSize[i];
    if (i >= kMaxChannels)
        return -1;
    groupSize[i] = static_cast<uint16_t>(n);
    freeChannels = static_cast<uint16_t>(freeChannels - n);
    return i;
}

namespace {

// The channel index of a group's member, -1 outside the group.
int32_t GroupIndex(int32_t base, int32_t offset)
{
    // The base is checked before it indexes groupSize. Entries inside a group have size 0, so for
    // a group of 4 at 1, base 1 with offset 3 gives 4, while base 2 gives -1.
    if (base < 0 || base >= CAudioDevice::kMaxChannels || offset < 0 || offset >= CAudioDevice::groupSize[base])
        return -1;
    const int32_t index = base + offset;
    return index < CAudioDevice::kMaxChannels ? index : -1;
}

} // namespace

CAudioChannel* CAudioDevice::GroupChannel(int32_t base, int32_t offset)
{
    const int32_t index = GroupIndex(base, offset);
    return index < 0 ? nullptr : channels[index];
}

// Fetches the sound from the bank slot, gives it to the channel and prepares its start, which
// Service makes after the next Mix. When it returns false, the stored flags are unchanged.
bool CAudioDevice::PlayOnChannel(int32_t base, int32_t offset, int32_t bankSlot, int32_t sound, int32_t startMs,
                                 int32_t flags, float playSpeed)
{
    const int32_t index = GroupIndex(base, offset);
    // Entry 0 is the stream channel, which plays no bank sounds.
    if (index < 1 || !channels[index] || !bankLoader)
        return false;
    // The cast holds because Initialise creates every channel from 1 up as a CSoundChannel.
    auto* channel = static_cast<CSoundChannel*>(channels[index]);
    uint32_t rate = 0;
    // The loader takes the sound first and the slot second, the reverse of this class's own
    // methods.
    CAlBuffer* buffer = bankLoader->GetSound(sound, bankSlot, &rate);
    if (!buffer)
        return false;
    const int32_t loopStart = bankLoader->GetLoopStart(sound, bankSlot);
    if (!channel->SetSound(buffer, static_cast<uint16_t>(bankSlot), static_cast<uint16_t>(sound), loopStart, rate))
        return false;
    const int32_t length = channel->GetLengthMs();
    int32_t start = std::max(startMs, 0);
    // The start is then a percentage: 25 with a length of 1800 ms gives 450.
    if ((flags & CHANNEL_START_PERCENT) && startMs > 0)
        start = static_cast<int32_t>(std::floor(static_cast<float>(start) / 100.0f * static_cast<float>(length)));
    // The start is limited to the sound's length, and only the low byte of the flags is passed on.
    // Mix reads the 16-bit copy stored below.
    channel->Play(std::min(length, start), flags & 0xff, playSpeed);
    channelFlags[index] = static_cast<int16_t>(flags);
    channel->flags = flags;
    return true;
}

void CAudioDevice::StopChannel(int32_t base, int32_t offset)
{
    if (CAudioChannel* channel = GroupChannel(base, offset))
        channel->Stop();
}

void CAudioDevice::SetChannelVolume(int32_t base, int32_t offset, float db)
{
    const int32_t index = GroupIndex(base, offset);
    // A NaN would spread through the gain sums into the scale shared by the other channels, so it
    // is taken as silence.
    if (index >= 0)
        volumeDb[index] = std::isnan(db) ? -100.0f : db;
}

void CAudioDevice::SetChannelPosition(int32_t base, int32_t offset, const CVec3& position)
{
    if (CAudioChannel* channel = GroupChannel(base, offset))
        channel->SetPosition(position.x, position.y, position.z);
}

void CAudioDevice::SetChannelPitchScale(int32_t base, int32_t offset, float pitch)
{
    const int32_t index = GroupIndex(base, offset);
    // Takes effect at the next Mix.
    if (index >= 0)
        speed[index] = pitch;
}

void CAudioDevice::SetChannelFlags(int32_t base, int32_t offset, int32_t flags)
{
    const int32_t index = GroupIndex(base, offset);
    if (index >= 0)
        channelFlags[index] = static_cast<int16_t>(flags);
}

void CAudioDevice::GetChannelPositions(int32_t base, int32_t* out)
{
    // With a bad base nothing is written to out. Otherwise it needs room for one value per channel
    // of the group.
    if (base < 0 || base >= kMaxChannels)
        return;
    for (int32_t k = 0; k < groupSize[base]; ++k) {
        CAudioChannel* channel = GroupChannel(base, k);
        out[k] = channel ? channel->GetPositionMs() : -1;
    }
}

// The entry's length and loop point are worked out by the next Service, so copies taken before
// that hold the older values.
void CAudioDevice::RegisterEntry(int32_t entry, int32_t bankSlot, int32_t sound)
{
    if (entry < 0 || entry >= kEntries)
        return;
    entrySlot[entry] = static_cast<int16_t>(bankSlot);
    entrySound[entry] = static_cast<int16_t>(sound);
}

// The whole table is copied, so out needs room for all of it.
void CAudioDevice::CopyEntryLengths(int16_t* out) { std::memcpy(out, entryLengthMs, sizeof entryLengthMs); }

void CAudioDevice::CopyEntryLoopPoints(int16_t* out) { std::memcpy(out, entryLoopMs, sizeof entryLoopMs); }

float CAudioDevice::GetSoundAttenuation(int32_t bankSlot, int32_t sound)
{
    return bankLoader ? bankLoader->GetAttenuation(sound, bankSlot) : 0.0f;
}

void CAudioDevice::RequestBank(int32_t bank, int32_t slot)
{
    // A request made while loading is suspended is dropped, not kept, so the caller has to ask
    // again.
    if (!bankLoadingSuspended && bankLoader)
        bankLoader->RequestBank(bank, slot);
}

bool CAudioDevice::IsBankLoaded(int32_t bank, int32_t slot) { return bankLoader && bankLoader->IsBankLoaded(bank, slot); }

void CAudioDevice::RequestSound(int32_t bank, int32_t sound, int32_t slot)
{
    if (!bankLoadingSuspended && bankLoader)
        bankLoader->RequestSound(bank, sound, slot);
}

bool CAudioDevice::IsSoundLoaded(int32_t bank, int32_t sound, int32_t slot)
{
    return bankLoader && bankLoader->IsSoundLoaded(bank, sound, slot);
}

bool CAudioDevice::IsSoundOrBankLoaded(int32_t bank, int32_t sound, int32_t slot)
{
    return bankLoader && bankLoader->IsSoundOrBankLoaded(bank, sound, slot);
}

void CAudioDevice::RequestTrack(int32_t track, int32_t nextTrack, int32_t startMs, uint8_t loop, int32_t flags,
                                uint8_t a, uint8_t b)
{
    (void)flags;
    // Kept for PlayTrack, which hands it to the stream channel as its flags.
    trackLoop = loop;
    streamThread.RequestTrack(track, nextTrack, startMs, loop, a, b);
}

void CAudioDevice::PlayTrack()
{
    if (streamChannel)
        streamChannel->Play(0, trackLoop, 1.0f);
}

void CAudioDevice::StopTrack()
{
    streamThread.RequestStop();
}

int32_t CAudioDevice::GetStreamState() { return streamThread.GetState(); }
int32_t CAudioDevice::GetTrackLength() { return streamThread.GetLengthMs(); }
int32_t CAudioDevice::GetLoadedTrackId() { return streamThread.GetLoadedTrackId(); }
int32_t CAudioDevice::GetPlayingTrackId() { return streamThread.GetPlayingTrackId(); }

void CAudioDevice::SetUserTrackMode(int32_t id, float param)
{
    userTrackId = id;
    userTrackParam = param;
    streamThread.SetUserTrackMode(id);
}

void CAudioDevice::ClearUserTrackMode() { SetUserTrackMode(0, 0.0f); }

// Fills a window of 20 time and value pairs around the play position: 0 to 9 are past markers, 10
// to 19 the coming ones, with times relative to the position. At 1000 ms, markers at 400, 900 and
// 1500 give -600 in pair 8, -100 in pair 9 and 500 in pair 10.
void CAudioDevice::GetTrackBeats(TrackBeatWindow* out)
{
    // The beat table belongs to the stream's current decoder, which the stream thread may replace: it is read under
    // the stream lock.
    OsMutex* streamLock = streamThread.streamLock;
    if (streamLock)
        OsMutexLock(streamLock);
    TrackBeatWindow& w = beatWindow;
    auto clear = [] {
        std::memset(beatWindow.pairs, 0, sizeof beatWindow.pairs);
        beatWindow.changed = 0;
        beatWindow.lastValue = 0;
    };
    const int32_t* table = streamThread.GetLoadedTrackId() >= 0 ? streamThread.GetBeatTable() : nullptr;
    int32_t p = streamThread.GetPositionMs();
    // A position of -7 with a table present enters neither branch, so the caller gets the previous
    // window again.
    if (!table || (p < 0 && p != -7) || (p >= 0 && table[0] < 0)) {
        clear();
    } else if (p >= 0) {
        constexpr int32_t kMarkers = 1000;
        // Once a marker has been found, the window is read 50 ms behind the play position, but not
        // before 0.
        if (w.currentIndex != -1)
            p = std::max(p - 50, 0);
        w.changed = 1;
        w.lastValue = 0;
        const int32_t previous = w.currentIndex;
        w.currentIndex = -1;
        std::memset(w.pairs, 0, sizeof w.pairs);
        int32_t i = 0;
        // Finds the first marker at or after the position. A value below 1 ends the table.
        while (i < kMarkers && table[2 * i + 1] >= 1 && table[2 * i] < p)
            ++i;
        const bool hasValue = i < kMarkers && table[2 * i + 1] >= 1;
        // The value of the marker just passed is reported only when the index has moved, so one
        // beat is not told in every call.
        if (hasValue && i != previous && i > 0)
            w.lastValue = table[2 * (i - 1) + 1];
        for (int32_t k = 1; k <= 10 && i - k >= 0; ++k) {
            w.pairs[10 - k][0] = table[2 * (i - k)] - p;
            w.pairs[10 - k][1] = table[2 * (i - k) + 1];
        }
        if (hasValue) {
            for (int32_t k = 0; k < 10 && i + k < kMarkers && table[2 * (i + k) + 1] >= 1; ++k) {
                w.pairs[10 + k][0] = table[2 * (i + k)] - p;
                w.pairs[10 + k][1] = table[2 * (i + k) + 1];
            }
            // After the last marker the index stays at -1.
            w.currentIndex = i;
        }
    }
    *out = w;
    if (streamLock)
        OsMutexUnlock(streamLock);
}

// Both ends are included. The fraction is below 1, so for 1 to 6 the largest draw gives 1 + 5 = 6.
int32_t AudioRandomInt(int32_t min, int32_t max)
{
    return min + static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f *
                                      static_cast<float>(max - min + 1));
}

float AudioRandomFloat(float min, float max) { return min + (max - min) * GameRandomUnit(); }

// A chance of 1 or more succeeds without drawing a random number.
bool AudioRandomChance(float p) { return p >= 1.0f || GameRandomUnit() < p; }

// Points are x and y pairs in rising x. Between (0, 0) and (10, 20) an x of 2.5 gives 5, and
// outside the curve the end values hold.
float AudioCurveLookup(int32_t count, const float* points, float x)
{
    if (count <= 0)
        return 0.0f;
    if (x <= points[0])
        return points[1];
    for (int32_t i = 1; i < count; ++i) {
        const float x1 = points[2 * i];
        if (x > x1)
            continue;
        const float x0 = points[2 * i - 2], y0 = points[2 * i - 1], y1 = points[2 * i + 1];
        // Here x lies above x0, as a smaller one was answered earlier, so x1 - x0 is not zero.
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return points[2 * count - 1];
}

// The floor keeps zero and negative input away from the logarithm.
float AudioLog10(float x) { return x < 1e-5f ? -5.0f : std::log10(x); }

uint32_t AudioTimeMs() { return OsTimeMilliseconds(); }

CVehicleEntity* GetPlayerVehicleForAudio()
{
    if (CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, true))
        return vehicle;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // The fallback takes the ped's own vehicle pointer, and only when that entity's type is
    // vehicle.
    if (ped && ped->vehicle && ped->vehicle->GetType() == ENTITY_TYPE_VEHICLE)
        return ped->vehicle;
    return nullptr;
}

// Turns a script id into a bank and a sound: 1800 to 1829 go through the table, and from 2000 on
// each bank holds 200 lines. Id 2450 gives bank 149 and sound 50. When it returns false, bank and
// sound are not written.
bool ScriptAudioIdToBankSound(int32_t id, int32_t* bank, int32_t* sound, int32_t variant)
{
    static const int16_t kScriptBanks[30] = {352, 310, 296, 291, 242, 291, 222, 209, 291, 167,
                                             163, 160, 265, 304, 158, 291, 291, 292, 171, 198,
                                             226, 293, 319, 345, 351, 266, 183, 153, 298, 339};
    if (id < 1800)
        return false;
    if (id < 1830) {
        *bank = kScriptBanks[id - 1800];
        *sound = -1;
        return true;
    }
    // 1830..1999 have no table entry.
    if (id < 2000)
        return false;
    // Tested before the table limit below, so this id has its own answer whatever that limit is.
    if (id == 0xffff) {
        *bank = 291;
        *sound = variant == 1 || variant == 3 ? 2 : 0;
        return true;
    }
    // A line's volume is the event volume table's entry at its id: ids past the table have no line.
    if (id >= CEventVolumeTable::kSize)
        return false;
    *bank = 147 + (id - 2000) / 200;
    *sound = (id - 2000) % 200;
    return true;
}
