/*
 * Declares the sound device as one program-wide object: its methods and state are static, so no
 * instance is made. A caller starts it with Initialise, takes channels with AllocateChannelGroup
 * and then names a channel by the group's base and an offset. Bank, sound and track requests
 * return nothing, so progress is polled through the matching IsLoaded and state queries. Master
 * volumes, fades and the world factor are plain stored numbers that stay until the next setter
 * call.
 */
#pragma once
#include <cstdint>

#include "Code/audio/StreamChannel.h"

class CAudioChannel;
class CSoundBankLoader;
class CStreamPackTable;
class CVehicleEntity;
struct CVec3;

// The last result of CAudioDevice::GetTrackBeats: slots 0..9 the ten markers before the play position (slot 9 the
// nearest), 10..19 the markers from the position on, as (time offset ms, value).
struct TrackBeatWindow {
    // In each pair [0] is the time offset and [1] the value, so pairs[9] and pairs[10] are the
    // neighbours on either side of the play position.
    int32_t pairs[20][2] = {};
    uint32_t changed = 0;
    int32_t lastValue = 0;
    // Starts at -1, which is no valid index, so a fresh window differs from one that points at
    // element 0.
    int32_t currentIndex = -1;
};

// The one owner of OpenAL: device and context, the fixed listener, 25 channel entries (0 the stream channel, 1..24
// the bank-sound channels), the bank loader, the stream thread, the master volumes and the per-frame mixer that
// turns each channel's requested dB into a gain.
class CAudioDevice {
public:
    // Each flag is its own bit, so flags combine with |. Together they make 0x3FF, which fits the
    // int16_t elements of channelFlags; a flag of 0x8000 would land on the sign bit there.
    enum : int32_t {
        CHANNEL_FRONT_END = 0x001,
        CHANNEL_FIXED_LEVEL = 0x002,
        CHANNEL_NOT_NORMALISED = 0x004,
        CHANNEL_START_PERCENT = 0x008,
        CHANNEL_MUSIC = 0x010,
        CHANNEL_UNMUTED = 0x020,
        CHANNEL_SHRINKING_SHARE = 0x040,
        CHANNEL_SLOW_RELEASE = 0x080,
        // Only stored with the channel.
        CHANNEL_STORED = 0x100,
        CHANNEL_FRONT_END_UNPAUSED = 0x200,
    };
    static constexpr int32_t kMaxChannels = 30;
    // Sizes the four entry arrays below, so a valid entry number is 0..299.
    static constexpr int32_t kEntries = 300;

    static bool Initialise();
    // CAudioSystem::Initialise calls this after any failed step, even when Initialise here
    // returned false, so it has to cope with a device that is only partly set up.
    static void Shutdown();
    // Also called inside the wait loops of CAudioSystem::Start and WaitUntilIdle, which hold up
    // their thread while they poll.
    static void Service();
    static void Mix();

    static int32_t AllocateChannelGroup(int32_t n);
    static int32_t GetFreeChannelCount() { return freeChannels; }
    static bool PlayOnChannel(int32_t base, int32_t offset, int32_t bankSlot, int32_t sound, int32_t startMs,
                              int32_t flags, float speed);
    static void StopChannel(int32_t base, int32_t offset);
    static void SetChannelVolume(int32_t base, int32_t offset, float db);
    static void SetChannelPosition(int32_t base, int32_t offset, const CVec3& position);
    static void SetChannelPitchScale(int32_t base, int32_t offset, float speed);
    static void SetChannelFlags(int32_t base, int32_t offset, int32_t flags);
    static void GetChannelPositions(int32_t base, int32_t* out);
    static void RegisterEntry(int32_t entry, int32_t bankSlot, int32_t sound);
    static void CopyEntryLengths(int16_t* out);
    static void CopyEntryLoopPoints(int16_t* out);
    static float GetSoundAttenuation(int32_t bankSlot, int32_t sound);

    // The caller learns of the arrival by polling IsBankLoaded with the same bank and slot.
    static void RequestBank(int32_t bank, int32_t slot);
    static bool IsBankLoaded(int32_t bank, int32_t slot);
    static void RequestSound(int32_t bank, int32_t sound, int32_t slot);
    static bool IsSoundLoaded(int32_t bank, int32_t sound, int32_t slot);
    static bool IsSoundOrBankLoaded(int32_t bank, int32_t sound, int32_t slot);
    // A flag and not a counter: one ResumeBankLoading undoes any number of suspends, so nested
    // users would release each other.
    static void SuspendBankLoading() { bankLoadingSuspended = 1; }
    static void ResumeBankLoading() { bankLoadingSuspended = 0; }

    static void RequestTrack(int32_t track, int32_t nextTrack, int32_t startMs, uint8_t loop, int32_t flags, uint8_t a,
                             uint8_t b);
    static void PlayTrack();
    static void StopTrack();
    static int32_t GetStreamState();
    static int32_t GetTrackLength();
    static int32_t GetLoadedTrackId();
    static int32_t GetPlayingTrackId();
    static void SetUserTrackMode(int32_t id, float param);
    static void ClearUserTrackMode();
    static void GetTrackBeats(TrackBeatWindow* out);

    // Platform hooks; they do nothing.
    static void OnAppBackground(int32_t) {}
    static void ApplySettingValue(int32_t) {}

    static void SetMusicVolume(float v) { musicVolume = v; }
    static void SetEffectsVolume(float v) { effectsVolume = v; }
    static float GetMusicVolume() { return musicVolume; }
    static float GetEffectsVolume() { return effectsVolume; }
    // Kept apart from the master volume, so a fade can go to 0 and back without losing the volume
    // that was set.
    static void SetMusicFade(float f) { musicFade = f; }
    static void SetEffectsFade(float f) { effectsFade = f; }
    static void SetWorldFactor(float f) { worldFactor = f; }

    // Back to the state the program starts in; for tests.
    static void ResetState();

    // Being inline, these members are defined here and are still one object across all the files
    // that include the header.
    inline static uint8_t initialised = 0;
    inline static uint8_t bankLoadingSuspended = 0;
    inline static uint8_t uiPeakHeld = 0;
    inline static uint8_t allPeakHeld = 0;
    inline static uint8_t initialFrequency = 0;
    inline static int16_t channelFlags[kMaxChannels] = {};
    inline static uint16_t freeChannels = 0;
    inline static uint16_t channelCount = 0;
    inline static uint16_t groupSize[kMaxChannels] = {};
    // Decibels, while gain next to it is a linear factor: 0 dB is a gain of 1 and -20 dB a gain of
    // 0.1.
    inline static float volumeDb[kMaxChannels] = {};
    inline static float gain[kMaxChannels] = {};
    inline static float speed[kMaxChannels] = {};
    inline static float musicVolume = 1.0f;
    inline static float effectsVolume = 1.0f;
    inline static float musicFade = 1.0f;
    inline static float effectsFade = 1.0f;
    inline static float unmutedFactor = 1.0f;
    inline static float worldFactor = 1.0f;
    inline static float uiPeakDb = 0.0f;
    inline static float allPeakDb = 0.0f;
    inline static int16_t entrySlot[kEntries] = {};
    inline static int16_t entrySound[kEntries] = {};
    // Milliseconds in 16 signed bits reach 32767, so loop points and lengths here top out at about
    // 32.7 seconds.
    inline static int16_t entryLoopMs[kEntries] = {};
    inline static int16_t entryLengthMs[kEntries] = {};
    inline static int32_t userTrackId = 0;
    inline static float userTrackParam = 0.0f;
    inline static CSoundBankLoader* bankLoader = nullptr;
    inline static CStreamPackTable* streamTables = nullptr;
    // Untyped, so files that include this header need no OpenAL header.
    inline static void* alDevice = nullptr;
    inline static void* alContext = nullptr;
    inline static CStreamChannel* streamChannel = nullptr;
    // Held by value, so its full type must be known here; the classes held by pointer get by with
    // a forward declaration.
    inline static CStreamThread streamThread;
    inline static CAudioChannel* channels[kMaxChannels] = {};
    inline static TrackBeatWindow beatWindow;
    inline static uint8_t trackLoop = 0;

private:
    static CAudioChannel* GroupChannel(int32_t base, int32_t offset);
};

int32_t AudioRandomInt(int32_t min, int32_t max);
float AudioRandomFloat(float min, float max);
bool AudioRandomChance(float p);
// Points are (x, y) pairs in rising x.
float AudioCurveLookup(int32_t count, const float* points, float x);
float AudioLog10(float x);
// The 32-bit count wraps after about 49.7 days, so compare two times by their signed difference,
// as CAudioSystem::IsRadioHeld does, and not with < or >.
uint32_t AudioTimeMs();
CVehicleEntity* GetPlayerVehicleForAudio();
bool ScriptAudioIdToBankSound(int32_t id, int32_t* bank, int32_t* sound, int32_t variant);
