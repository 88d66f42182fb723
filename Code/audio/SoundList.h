#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CSoundEmitter;
class CWorldEntity;

// CSoundInstance::flags.
enum : uint16_t {
    SOUND_LISTENER_RELATIVE = 0x0001,   // no roll-off, direction loss or Doppler; the mixer's front-end group
    SOUND_KEEPS_CHANNEL = 0x0002,
    SOUND_EMITTER_UPDATES = 0x0004,     // the emitter hears of the sound every frame and at its end
    SOUND_PRIORITY = 0x0008,
    SOUND_RUNS_WHILE_PAUSED = 0x0010,   // also full speed in slow motion
    SOUND_START_PERCENT = 0x0020,       // playPosition is a percentage of the length until the sound first runs
    SOUND_MUSIC = 0x0040,
    SOUND_FOLLOWS_ENTITY = 0x0080,
    SOUND_NOT_NORMALISED = 0x0100,
    SOUND_FIXED_LEVEL = 0x0200,
    SOUND_SHRINKING_SHARE = 0x0400,
    SOUND_SLOW_RELEASE = 0x0800,
    SOUND_STORED_WITH_CHANNEL = 0x1000,
};

// One requested sound. Its entity pointer is tracked: it reads null once the entity is destroyed.
class CSoundInstance {
public:
    CSoundInstance() = default;
    CSoundInstance(const CSoundInstance& other);
    // Copies every field; the copy tracks its own entity reference.
    CSoundInstance& operator=(const CSoundInstance& other);
    ~CSoundInstance();

    // A new sound; the position history starts again at the given point.
    void Init(int16_t bankSlot, int16_t soundIndex, CSoundEmitter* emitter, uint8_t startDelay, uint16_t flags,
              int16_t playPosition, float x, float y, float z, float volume, float distanceScale, float speed,
              float dopplerScale, float speedVariance);
    void SetPosition(float x, float y, float z);
    // Replaces the entity reference (null allowed).
    void AttachEntity(CWorldEntity* newEntity);
    void DropEntity();
    void Stop();
    // As Stop, and the emitter hears no more of the sound.
    void StopAndDetach();
    void SetFlags(uint16_t mask, bool on);
    // The sound has finished: the emitter hears of it and the entry is freed.
    void End();

    int16_t bankSlot = 0;
    int16_t soundIndex = 0;
    CSoundEmitter* emitter = nullptr;
    CWorldEntity* entity = nullptr;
    int32_t eventId = -1;
    float userValue = -1.0f;
    float volume = 0.0f;
    float distanceScale = 1.0f;
    float speed = 1.0f;
    float speedVariance = 0.0f;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 prevPosition{0.0f, 0.0f, 0.0f};
    int32_t positionFrame = 0;
    int32_t positionTime = 0;
    int32_t prevPositionTime = 0;
    float distance = 0.0f;
    float prevDistance = 0.0f;
    float dopplerScale = 0.0f;
    uint8_t startDelay = 0;
    uint16_t flags = 0;
    uint16_t active = 0;
    uint16_t processed = 0;
    int16_t playPosition = 0;   // ms; -1 finished
    uint16_t onChannel = 0;
    float currentVolume = -100.0f;
    float currentSpeed = 1.0f;
    uint16_t stopRequested = 0;
    float soundAttenuation = 0.0f;
    uint16_t length = 0xffff;
};

// The base of everything that makes sound.
class CSoundEmitter {
public:
    CSoundEmitter() = default;
    CSoundEmitter(const CSoundEmitter&) = delete;
    CSoundEmitter& operator=(const CSoundEmitter&) = delete;
    virtual ~CSoundEmitter() = default;

    // The sound's play position in ms each frame, -1 when it has ended.
    virtual void UpdateSound(CSoundInstance* sound, int16_t playPosition);

    // Filled before CSoundList::AddSound.
    CSoundInstance scratch;
};

// The requested sounds and the channels of the device they play on: each update places the loudest on the
// channels of its group and keeps the others running silently until a channel frees.
class CSoundList {
public:
    static constexpr int32_t kEntries = 300;

    static CSoundList& Get()
    {
        static CSoundList list;
        return list;
    }
    CSoundList() = default;
    CSoundList(const CSoundList&) = delete;
    CSoundList& operator=(const CSoundList&) = delete;
    ~CSoundList();

    // Takes a channel group from the device: false with 10 free channels or fewer, and with `channelBase` -1
    // when no group can be had.
    bool Initialise();
    void Free();

    // The stored entry, or null when all are in use; the instance's entity reference moves to the entry.
    CSoundInstance* AddSound(CSoundInstance& instance);
    void Update();

    // 0 none, 1 requested, 2 on a channel.
    int32_t IsBankSlotPlaying(int32_t slot) const;
    int32_t IsEventPlaying(int32_t event, const CSoundEmitter* emitter) const;
    int32_t IsEventPlayingOn(int32_t event, const CSoundEmitter* emitter, const CWorldEntity* onEntity) const;

    void StopEvent(int32_t event, const CSoundEmitter* emitter);
    void StopEventOn(int32_t event, const CSoundEmitter* emitter, const CWorldEntity* onEntity);
    void StopBankSlot(int32_t slot, bool detach);
    void StopEmitter(const CSoundEmitter* emitter, bool detach);
    void StopAll();

    void SetRealTimeClock(bool on) { useRealTime = on ? 1 : 0; }

    // The flags handed to the device for a sound's flags.
    static int32_t ChannelFlags(uint16_t soundFlags);

    uint16_t channelCount = 0;
    int16_t channelBase = -1;
    CSoundInstance entries[kEntries];
    int16_t* channelEntry = nullptr;
    int16_t* channelPosition = nullptr;
    int16_t* candidates = nullptr;
    int16_t entryLength[kEntries] = {};
    int16_t entryLoop[kEntries] = {};
    int32_t clockBase = 0;
    uint8_t onRealTime = 0;
    uint8_t useRealTime = 0;
    int32_t savedGameTime = 0;

private:
    void Rank();
    // This frame's pitch of an entry on a channel.
    float ChannelPitch(const CSoundInstance& entry) const;
    void ApplyToChannel(int32_t channel, const CSoundInstance& entry, bool silenced) const;
};

// The listener-relative vector of a world point: x = -(r . right), y = r . forward, z = r . up from the listener.
CVec3 AudioListenerOffset(const CVec3& point);
// The roll-off in dB at a listener distance (already divided by the sound's distance scale): 0 up to 4.9 units,
// falling to -84.29 at 127.9, -100 from 128 on.
float AudioDistanceRolloff(float distance);
// 0 dB ahead of the listener down to -6 dB behind, from a listener-relative vector.
float AudioDirectionLoss(const CVec3& offset);
float AudioDopplerFactor(int32_t prevPositionTime, int32_t positionTime, float prevDistance, float distance,
                         float dopplerScale);
// 0.5 in slow motion for a sound without SOUND_RUNS_WHILE_PAUSED, outside view mode 46; else 1.
float AudioSlowMotionFactor(uint16_t flags);
