/*
 * Keeps a table of requested sounds and decides in each update which of them play on the channels
 * taken from the audio device. A caller fills a CSoundInstance, AddSound copies it into a free
 * entry, and CSoundList::Update then carries the entry through reading back positions, moving,
 * volume, ranking and starting or stopping channels. Stop calls set a mark; the entry is freed
 * when its play position has become -1 and Update calls End on it. Update does nothing until
 * Initialise has obtained a channel group. The free functions turn distance, direction, movement
 * and slow motion into dB and pitch factors, reading the global camera and frame clock.
 */
#include "Code/audio/SoundList.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AudioDevice.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr int32_t kRolloffEntries = 1280;

// dB every 5 units from 5 to 125, then the last entry (127.9).
constexpr float kRolloffRows[] = {-0.38f,  -14.57f, -23.83f, -30.82f, -36.49f, -41.27f, -45.42f,
                                  -49.10f, -52.41f, -55.42f, -58.18f, -60.74f, -63.11f, -65.34f,
                                  -67.43f, -69.41f, -71.28f, -73.05f, -74.75f, -76.37f, -77.92f,
                                  -79.41f, -80.84f, -82.21f, -83.54f};
constexpr float kRolloffLast = -84.29f;

// One value per 0.1 unit, straight between the rows.
std::array<float, kRolloffEntries> BuildRolloffTable()
{
    std::array<float, kRolloffEntries> table{};
    constexpr int kRows = static_cast<int>(sizeof kRolloffRows / sizeof kRolloffRows[0]);
    for (int i = 0; i < kRolloffEntries; ++i) {
        if (i < 50) {
            table[static_cast<size_t>(i)] = 0.0f;
            continue;
        }
        // Entry 75 (7.5 units) has row 0, from 50 and to 100, so it lies halfway between -0.38 and
        // -14.57, at -7.475. The last row has no successor and runs from 1250 to 1279 towards
        // kRolloffLast, which makes the final entry exactly that value.
        const int row = i / 50 - 1;   // the row at or below i
        const int from = (row + 1) * 50;
        const float a = kRolloffRows[row];
        const int to = row + 1 < kRows ? from + 50 : kRolloffEntries - 1;
        const float b = row + 1 < kRows ? kRolloffRows[row + 1] : kRolloffLast;
        table[static_cast<size_t>(i)] = a + (b - a) * static_cast<float>(i - from) / static_cast<float>(to - from);
    }
    return table;
}

const std::array<float, kRolloffEntries> g_rolloff = BuildRolloffTable();

// The camera moved forward towards the player's ped, or back behind the seat and close views.
CVec3 ListenerPosition()
{
    const CPlacementMatrix& camera = CGameCamera::cameraMatrix;
    const int16_t mode = CGameCamera::GetActiveMode();
    // In these modes the listener sits 2 units behind the camera, whatever the ped's distance.
    if (mode == 7 || mode == 8 || mode == 16)
        return camera.position - camera.forward * 2.0f;
    float ahead = 0.0f;
    // A ped 0.8 units from the camera moves the listener 0.3 forward, and from 1 unit on the shift
    // stays at 0.5. Without a ped the listener is the camera itself.
    if (const CPedEntity* ped = CPlayerRecord::GetPed(-1))
        ahead = std::clamp((ped->GetPosition() - camera.position).Length() - 0.5f, 0.0f, 0.5f);
    return camera.position + camera.forward * ahead;
}

CVec3 OffsetFrom(const CVec3& listener, const CVec3& point)
{
    // The right component is negated, so a point to the camera's right gets a negative x.
    // Front-end sounds skip this conversion, and their position must already be in this frame.
    const CPlacementMatrix& camera = CGameCamera::cameraMatrix;
    const CVec3 r = point - listener;
    return CVec3(-CVec3::Dot(r, camera.right), CVec3::Dot(r, camera.forward), CVec3::Dot(r, camera.up));
}

// A float position in ms as the 32-bit value it truncates to; out of range and NaN give the nearest limit or 0.
int32_t TruncateMs(float ms)
{
    // NaN is the one value unequal to itself; std::clamp would let it through to a cast with
    // undefined behaviour.
    if (!(ms == ms))
        return 0;
    // The upper limit is the largest float below 2^31, because 2^31 itself would not fit the
    // int32_t.
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0f, 2147483520.0f));
}

} // namespace

float AudioDistanceRolloff(float distance)
{
    // Written as a negated comparison so that NaN also ends here instead of becoming a table
    // index. It also bounds the index: anything below 128 gives at most 1279, the last entry.
    if (!(distance < 128.0f))
        return -100.0f;
    const int index = static_cast<int>(std::floor(distance * 10.0f));
    return g_rolloff[static_cast<size_t>(index < 0 ? 0 : index)];
}

CVec3 AudioListenerOffset(const CVec3& point) { return OffsetFrom(ListenerPosition(), point); }

float AudioDirectionLoss(const CVec3& offset)
{
    CVec3 unit = offset;
    unit.MakeUnit();
    // With the vector at unit length, y is the cosine of the angle from straight ahead. Within
    // about 45 degrees of the front nothing is lost, within 45 of the back the full 6 dB, and
    // between them the loss is linear in the cosine: a sound directly to the side (c = 0) loses 3
    // dB.
    const float c = unit.y;
    if (c >= 0.707f)
        return 0.0f;
    if (c <= -0.707f)
        return -6.0f;
    return (0.707f - c) / 1.414f * -6.0f;
}

float AudioDopplerFactor(int32_t prevPositionTime, int32_t positionTime, float prevDistance, float distance,
                         float dopplerScale)
{
    // No time passed, no change of distance or a camera cut all mean there is no usable speed. The
    // first test also keeps the division below from dividing by zero.
    if (!(prevPositionTime < positionTime) || distance == prevDistance || dopplerScale == 0.0f ||
        CGameCamera::IsCutThisFrame())
        return 1.0f;
    // v is the speed of separation in units per second, positive when moving away. Going from 10
    // to 10.5 units in 50 ms at scale 1 gives 10, and a factor of 340 / 350 = 0.971, a lower
    // pitch.
    float v = (distance - prevDistance) * 1000.0f / static_cast<float>(positionTime - prevPositionTime) * dopplerScale;
    // So large a speed is treated as a jump in position, not as movement, and leaves the pitch
    // alone. This test must come before the clamp, which would hide it.
    if (std::fabs(v) >= 340.0f)
        return 1.0f;
    // Keeps the factor between about 0.907 (moving away) and 1.115 (approaching).
    v = std::clamp(v, -35.0f, 35.0f);
    return 340.0f / (340.0f + v);
}

float AudioSlowMotionFactor(uint16_t flags)
{
    if (CFrameClock::timeScale < 1.0f && !(flags & SOUND_RUNS_WHILE_PAUSED) && CGameCamera::GetActiveMode() != 46)
        return 0.5f;
    return 1.0f;
}

// ---- CSoundInstance ----

CSoundInstance::CSoundInstance(const CSoundInstance& other) { *this = other; }

CSoundInstance& CSoundInstance::operator=(const CSoundInstance& other)
{
    // Without this check a self-assignment would drop the entity reference it is about to copy.
    if (this == &other)
        return *this;
    DropEntity();
    bankSlot = other.bankSlot;
    soundIndex = other.soundIndex;
    emitter = other.emitter;
    // The reference is registered for this object's own pointer. Copying the plain pointer would
    // leave it untracked, and it would dangle once the entity is destroyed.
    TrackRef(entity, other.entity);
    eventId = other.eventId;
    userValue = other.userValue;
    volume = other.volume;
    distanceScale = other.distanceScale;
    speed = other.speed;
    speedVariance = other.speedVariance;
    position = other.position;
    prevPosition = other.prevPosition;
    positionFrame = other.positionFrame;
    positionTime = other.positionTime;
    prevPositionTime = other.prevPositionTime;
    distance = other.distance;
    prevDistance = other.prevDistance;
    dopplerScale = other.dopplerScale;
    startDelay = other.startDelay;
    flags = other.flags;
    active = other.active;
    processed = other.processed;
    playPosition = other.playPosition;
    onChannel = other.onChannel;
    currentVolume = other.currentVolume;
    currentSpeed = other.currentSpeed;
    stopRequested = other.stopRequested;
    soundAttenuation = other.soundAttenuation;
    length = other.length;
    return *this;
}

CSoundInstance::~CSoundInstance() { DropEntity(); }

void CSoundInstance::DropEntity() { UntrackRef(entity); }

void CSoundInstance::AttachEntity(CWorldEntity* newEntity) { RetargetRef(entity, newEntity); }

// Releases any entity held before, so AttachEntity has to be called after Init, not before it. The
// processed mark and the sound's attenuation are not set here; AddSound fills them in the stored
// entry.
void CSoundInstance::Init(int16_t newBankSlot, int16_t newSoundIndex, CSoundEmitter* newEmitter,
                          uint8_t newStartDelay, uint16_t newFlags, int16_t newPlayPosition, float x, float y, float z,
                          float newVolume, float newDistanceScale, float newSpeed, float newDopplerScale,
                          float newSpeedVariance)
{
    DropEntity();
    eventId = -1;
    userValue = -1.0f;
    bankSlot = newBankSlot;
    soundIndex = newSoundIndex;
    emitter = newEmitter;
    startDelay = newStartDelay;
    flags = newFlags;
    playPosition = newPlayPosition;
    volume = newVolume;
    distanceScale = newDistanceScale;
    speed = newSpeed;
    dopplerScale = newDopplerScale;
    speedVariance = newSpeedVariance;
    // A reused instance must not carry the last sound's movement into this one's Doppler.
    positionFrame = 0;
    SetPosition(x, y, z);
    active = 1;
    onChannel = 0;
    currentVolume = -100.0f;
    currentSpeed = 1.0f;
    stopRequested = 0;
    length = 0xffff;
}

// Keeps the position and camera distance of two different frames, which AudioDopplerFactor
// compares. A positionFrame of 0 means no history: both samples become the same point and the
// factor is 1. The first call in a new frame shifts the current sample into the previous one.
void CSoundInstance::SetPosition(float x, float y, float z)
{
    const CVec3 point(x, y, z);
    const float d = (point - CGameCamera::GetPosition()).Length();
    const auto frame = static_cast<int32_t>(CFrameClock::frameCounter);
    if (positionFrame == 0) {
        position = prevPosition = point;
        distance = prevDistance = d;
        prevPositionTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        positionFrame = frame;
    } else if (positionFrame != frame) {
        prevPosition = position;
        prevDistance = distance;
        prevPositionTime = positionTime;
        positionFrame = frame;
        position = point;
        distance = d;
    } else {
        // A further call in the same frame replaces the current sample alone. Shifting again would
        // compare two points of one frame and lose the real previous one.
        position = point;
        distance = d;
    }
    positionTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
}

// Marks the sound and lets go of its entity; the channel keeps running until the next Update acts
// on the mark. The entry stays active meanwhile, so its slot cannot be reused yet.
void CSoundInstance::Stop()
{
    stopRequested = 1;
    DropEntity();
}

// Entries hold a plain pointer to their emitter. Clearing both the flag and the pointer means
// neither Update nor End will call through it again, so this form suits an emitter that is about
// to be destroyed.
void CSoundInstance::StopAndDetach()
{
    Stop();
    flags = static_cast<uint16_t>(flags & ~SOUND_EMITTER_UPDATES);
    emitter = nullptr;
}

void CSoundInstance::SetFlags(uint16_t mask, bool on)
{
    flags = static_cast<uint16_t>(on ? (flags | mask) : (flags & ~mask));
}

// Called by Update for an entry whose play position is -1. The emitter is told before the entity
// is dropped and before active is cleared, so its callback still sees the complete sound at its
// final position.
void CSoundInstance::End()
{
    if (flags & SOUND_FOLLOWS_ENTITY) {
        if (entity) {
            const CVec3& p = entity->GetPosition();
            SetPosition(p.x, p.y, p.z);
        } else {
            stopRequested = 1;
        }
    }
    if ((flags & SOUND_EMITTER_UPDATES) && emitter) {
        emitter->UpdateSound(this, -1);
        if (speedVariance == 0.0f)
            currentSpeed = speed;
    }
    active = 0;
    DropEntity();
    playPosition = 0;
    onChannel = 0;
}

void CSoundEmitter::UpdateSound(CSoundInstance*, int16_t) {}

// ---- CSoundList ----

CSoundList::~CSoundList()
{
    for (CSoundInstance& entry : entries)
        entry.DropEntity();
    Free();
}

bool CSoundList::Initialise()
{
    // At least 11 free channels are required. The group takes all that are free, up to one for
    // each entry: 40 free give a group of 40, 400 give 300.
    const int32_t free = CAudioDevice::GetFreeChannelCount();
    if (free <= 10)
        return false;
    const int32_t n = std::min(free, kEntries);
    const int32_t base = CAudioDevice::AllocateChannelGroup(n);
    channelBase = static_cast<int16_t>(base);
    if (base < 0)
        return false;
    // Releases the arrays of an earlier call before new ones are allocated in the size of the new
    // group.
    Free();
    channelCount = static_cast<uint16_t>(n);
    channelEntry = new int16_t[channelCount];
    channelPosition = new int16_t[channelCount];
    candidates = new int16_t[channelCount];
    for (CSoundInstance& entry : entries) {
        entry.active = 0;
        entry.onChannel = 0;
    }
    for (int32_t k = 0; k < channelCount; ++k) {
        channelEntry[k] = -1;
        channelPosition[k] = -1;
        candidates[k] = -1;
    }
    // Starts the clock at the present game time, so the first Update does not count all the time
    // since 0 as elapsed.
    clockBase = static_cast<int32_t>(CFrameClock::gameTimeMs);
    onRealTime = useRealTime = 0;
    return true;
}

// The pointers are nulled so that a second call deletes nothing, and so that Update sees there are
// no arrays and returns.
void CSoundList::Free()
{
    delete[] channelEntry;
    delete[] channelPosition;
    delete[] candidates;
    channelEntry = channelPosition = candidates = nullptr;
}

// Takes the first inactive entry. When the table is full it returns null and leaves the instance
// untouched, including its entity reference.
CSoundInstance* CSoundList::AddSound(CSoundInstance& instance)
{
    int32_t i = 0;
    while (i < kEntries && entries[i].active)
        ++i;
    if (i == kEntries)
        return nullptr;
    CSoundInstance& entry = entries[i];
    entry = instance;
    instance.DropEntity();
    // The run state is set afresh whatever the instance carried. With processed at 0 the next
    // Update will neither convert a percentage start nor advance the position before the sound has
    // been through one pass.
    entry.active = 1;
    entry.onChannel = 0;
    entry.stopRequested = 0;
    entry.processed = 0;
    entry.soundAttenuation = CAudioDevice::GetSoundAttenuation(entry.bankSlot, entry.soundIndex);
    entry.currentSpeed = entry.speed;
    // A variance of 0.1 on speed 1 draws a speed from 0.9 to 1.1. A variance as large as the speed
    // is ignored, because the result could reach zero or below.
    const float v = entry.speedVariance;
    if (v > 0.0f && v < entry.speed)
        entry.currentSpeed += AudioRandomFloat(-v, v);
    // The entry's index is its key at the device: CopyEntryLengths and CopyEntryLoopPoints later
    // fill arrays that are read by this same index.
    CAudioDevice::RegisterEntry(i, entry.bankSlot, entry.soundIndex);
    return &entry;
}

// Translates the flags the device needs to know. Keeping a channel, priority, following an entity
// and emitter updates have no counterpart, since this list handles them itself.
int32_t CSoundList::ChannelFlags(uint16_t f)
{
    int32_t c = 0;
    if (f & SOUND_LISTENER_RELATIVE)
        c |= CAudioDevice::CHANNEL_FRONT_END;
    if (f & SOUND_FIXED_LEVEL)
        c |= CAudioDevice::CHANNEL_FIXED_LEVEL;
    if (f & SOUND_NOT_NORMALISED)
        c |= CAudioDevice::CHANNEL_NOT_NORMALISED;
    if (f & SOUND_START_PERCENT)
        c |= CAudioDevice::CHANNEL_START_PERCENT;
    if (f & SOUND_MUSIC)
        c |= CAudioDevice::CHANNEL_MUSIC;
    if (f & SOUND_SHRINKING_SHARE)
        c |= CAudioDevice::CHANNEL_SHRINKING_SHARE;
    if (f & SOUND_SLOW_RELEASE)
        c |= CAudioDevice::CHANNEL_SLOW_RELEASE;
    if (f & SOUND_STORED_WITH_CHANNEL)
        c |= CAudioDevice::CHANNEL_STORED;
    // Running through a pause is passed on just for front-end sounds. For other sounds Update does
    // the work by silencing, or not silencing, their channel.
    if ((f & SOUND_LISTENER_RELATIVE) && (f & SOUND_RUNS_WHILE_PAUSED))
        c |= CAudioDevice::CHANNEL_FRONT_END_UNPAUSED;
    return c;
}

float CSoundList::ChannelPitch(const CSoundInstance& entry) const
{
    const float doppler = (entry.flags & SOUND_LISTENER_RELATIVE)
                              ? 1.0f
                              : AudioDopplerFactor(entry.prevPositionTime, entry.positionTime, entry.prevDistance,
                                                   entry.distance, entry.dopplerScale);
    // The factors multiply: speed 1, Doppler 0.971 and slow motion 0.5 give about 0.486.
    return entry.currentSpeed * doppler * AudioSlowMotionFactor(entry.flags);
}

void CSoundList::ApplyToChannel(int32_t channel, const CSoundInstance& entry, bool silenced) const
{
    // A paused sound keeps its channel at -100 dB and pitch 0 instead of being stopped.
    if (silenced) {
        CAudioDevice::SetChannelVolume(channelBase, channel, -100.0f);
        CAudioDevice::SetChannelPitchScale(channelBase, channel, 0.0f);
    } else {
        CAudioDevice::SetChannelVolume(channelBase, channel, entry.currentVolume);
        CAudioDevice::SetChannelPitchScale(channelBase, channel, ChannelPitch(entry));
    }
    const CVec3 at = (entry.flags & SOUND_LISTENER_RELATIVE) ? entry.position : AudioListenerOffset(entry.position);
    CAudioDevice::SetChannelPosition(channelBase, channel, at);
}

// Fills candidates with the entries that deserve a channel, best first, and expects Update to have
// set the array to -1. There is no loudness threshold, so even a sound at -100 dB gets a channel
// while there is room. Sounds still waiting out their start delay are left out.
void CSoundList::Rank()
{
    const int32_t count = channelCount;
    // Keepers already on a channel first, in channel order.
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int16_t e = channelEntry[k];
        if (e >= 0 && (entries[e].flags & SOUND_KEEPS_CHANNEL))
            candidates[kept++] = e;
    }
    int32_t filled = kept;
    for (int32_t i = 0; i < kEntries; ++i) {
        const CSoundInstance& s = entries[i];
        if (!s.active || s.startDelay != 0)
            continue;
        // A keeper listed above must not be entered twice, or it would take two places.
        if (s.onChannel && (s.flags & SOUND_KEEPS_CHANNEL)) {
            bool counted = false;
            for (int32_t k = 0; k < kept && !counted; ++k)
                counted = candidates[k] == i;
            if (counted)
                continue;
        }
        // Climb from the end of the list while this sound passes the one above.
        int32_t at = filled;
        while (at > kept) {
            const CSoundInstance& above = entries[candidates[at - 1]];
            // Equal volume is enough to pass, so of two equally loud sounds the later entry ranks
            // higher. Priority lifts a sound over quieter and louder ones without it, but a louder
            // ordinary sound also passes a quieter priority one when its turn comes later.
            const bool passes = s.currentVolume >= above.currentVolume ||
                                ((s.flags & SOUND_PRIORITY) && !(above.flags & SOUND_PRIORITY));
            if (!passes)
                break;
            --at;
        }
        // True when the list is full and this sound passed nobody, or when keepers hold all the
        // places.
        if (at >= count)
            continue;
        // In a full list the last candidate falls off. With 3 places holding volumes -10, -20 and
        // -30, a sound at -5 climbs to place 0 and leaves -5, -10 and -20.
        const int32_t last = std::min(filled, count - 1);
        for (int32_t k = last; k > at; --k)
            candidates[k] = candidates[k - 1];
        candidates[at] = static_cast<int16_t>(i);
        filled = std::min(filled + 1, count);
    }
}

void CSoundList::Update()
{
    if (channelBase < 0 || !channelEntry)
        return;
    const int32_t count = channelCount;
    // 1.
    for (int32_t k = 0; k < count; ++k)
        candidates[k] = -1;

    // 2. The clock: real time while paused or in the menus, else game time.
    int32_t elapsed = 0;
    if (CFrameClock::IsPaused() || useRealTime) {
        const auto now = static_cast<int32_t>(CFrameClock::realTimeMs);
        if (onRealTime) {
            elapsed = now - clockBase;
        } else {
            // Game and real time have different origins and must never be subtracted from each
            // other. With the game clock at 5000 a pause saves 5000 and restarts the base at real
            // time, say 90000; the next paused update at 90016 yields 16, and resuming at game
            // time 5020 yields 20.
            savedGameTime = clockBase;
            elapsed = 0;
        }
        onRealTime = 1;
        clockBase = now;
    } else {
        const auto now = static_cast<int32_t>(CFrameClock::gameTimeMs);
        elapsed = now - (onRealTime ? savedGameTime : clockBase);
        onRealTime = 0;
        clockBase = now;
    }
    const bool stopped = onRealTime != 0;

    // 3.
    int32_t positions[CAudioDevice::kMaxChannels];
    CAudioDevice::GetChannelPositions(channelBase, positions);
    // The copied positions are used for the whole update, so all later steps agree on which
    // channels have finished.
    for (int32_t k = 0; k < count; ++k)
        channelPosition[k] = static_cast<int16_t>(k < CAudioDevice::kMaxChannels ? positions[k] : -1);
    CAudioDevice::CopyEntryLengths(entryLength);
    CAudioDevice::CopyEntryLoopPoints(entryLoop);

    // 4. A start given as a percentage becomes ms once the sound has run.
    for (int32_t i = 0; i < kEntries; ++i) {
        CSoundInstance& s = entries[i];
        if (!s.active || !s.processed || !(s.flags & SOUND_START_PERCENT))
            continue;
        // Clearing the flag makes the conversion happen once: 50 with a length of 3000 becomes
        // 1500, which must not be read as a percentage again. A sound on a channel gets its
        // position from the device in the next step instead.
        s.flags = static_cast<uint16_t>(s.flags & ~SOUND_START_PERCENT);
        if (!s.onChannel)
            s.playPosition = static_cast<int16_t>(s.playPosition * entryLength[i] / 100);
    }

    // 5.
    for (int32_t k = 0; k < count; ++k) {
        const int16_t e = channelEntry[k];
        if (e < 0)
            continue;
        // The device is the authority for a sound on a channel. Once its channel reports -1, that
        // value reaches the entry here and leads to End below. A requested stop is asked for again
        // in each update until then.
        entries[e].playPosition = channelPosition[k];
        if (entries[e].stopRequested)
            CAudioDevice::StopChannel(channelBase, k);
    }

    // 6. Sounds without a channel run on virtually.
    for (int32_t i = 0; i < kEntries; ++i) {
        CSoundInstance& s = entries[i];
        if (!s.active || !s.processed || s.startDelay != 0)
            continue;
        s.length = static_cast<uint16_t>(entryLength[i]);
        if (s.onChannel)
            continue;
        // No channel has to wind down, so a virtual sound is finished at once and ended in this
        // same update.
        if (s.stopRequested) {
            s.playPosition = -1;
            continue;
        }
        // While the clock runs on real time, only sounds flagged to run through a pause move on.
        const int32_t dt = (stopped && !(s.flags & SOUND_RUNS_WHILE_PAUSED)) ? 0 : elapsed;
        int32_t p = static_cast<int16_t>(TruncateMs(s.playPosition + s.currentSpeed * static_cast<float>(dt)));
        const int32_t len = entryLength[i];
        // Past its end a looping sound returns to its loop point plus the overshoot: length 1000,
        // loop point 200 and position 1050 give 250. A loop point of -1 or a length of 0 means it
        // has finished.
        if (p >= len)
            p = (len != 0 && entryLoop[i] != -1) ? entryLoop[i] + p % len : -1;
        s.playPosition = static_cast<int16_t>(p);
    }

    // 7.
    for (int32_t k = 0; k < count; ++k)
        if (channelPosition[k] == -1)
            channelEntry[k] = -1;

    // 8.
    for (CSoundInstance& s : entries)
        if (s.active && s.startDelay == 0 && s.playPosition == -1)
            s.End();

    // 9.
    for (CSoundInstance& s : entries) {
        if (!s.active)
            continue;
        // The position is refreshed before the emitter is called, so the emitter can override it,
        // and both come before the volumes are calculated. If the entity is gone the sound is
        // marked here and stopped by the next update.
        if (s.flags & SOUND_FOLLOWS_ENTITY) {
            if (s.entity) {
                const CVec3& p = s.entity->GetPosition();
                s.SetPosition(p.x, p.y, p.z);
            } else {
                s.stopRequested = 1;
            }
        }
        if ((s.flags & SOUND_EMITTER_UPDATES) && s.emitter) {
            s.emitter->UpdateSound(&s, s.playPosition);
            // A sound with variance keeps the speed drawn in AddSound; the others follow a speed
            // the emitter may just have changed.
            if (s.speedVariance == 0.0f)
                s.currentSpeed = s.speed;
        }
    }

    // 10.
    const CVec3 listener = ListenerPosition();
    for (CSoundInstance& s : entries) {
        if (!s.active)
            continue;
        float db = s.volume;
        if (!(s.flags & SOUND_LISTENER_RELATIVE)) {
            const CVec3 offset = OffsetFrom(listener, s.position);
            // Dividing by the scale stretches the roll-off. At volume -6, a sound 15 units
            // directly to the side with scale 2 is looked up at 7.5 units: -6 - 7.475 - 3 =
            // -16.475 dB, before its own attenuation is subtracted.
            db += AudioDistanceRolloff(offset.Length() / s.distanceScale) + AudioDirectionLoss(offset);
        }
        s.currentVolume = db - s.soundAttenuation;
    }

    // 11, 12.
    Rank();

    // 13. Channels whose sound lost its place stop; sounds keeping theirs need no new one.
    for (int32_t k = 0; k < count; ++k) {
        const int16_t e = channelEntry[k];
        if (e < 0)
            continue;
        bool chosen = false;
        for (int32_t c = 0; c < count; ++c) {
            if (candidates[c] == e) {
                chosen = true;
                // Crossing out a candidate that already plays leaves in the list just those that
                // still need a channel.
                candidates[c] = -1;
                break;
            }
        }
        if (!chosen) {
            CAudioDevice::StopChannel(channelBase, k);
            // The entry remains active and goes on virtually from its last position. Freeing the
            // channel here, before the next step, lets a newcomer have it in this same update.
            entries[e].onChannel = 0;
            channelEntry[k] = -1;
        }
    }

    // 14.
    int32_t next = 0;
    for (int32_t c = 0; c < count; ++c) {
        const int16_t e = candidates[c];
        if (e < 0)
            continue;
        // The search never has to go back, as channels fill from the lowest upwards and none is
        // freed during this loop.
        while (next < count && channelEntry[next] != -1)
            ++next;
        if (next == count)
            break;
        CSoundInstance& s = entries[e];
        channelEntry[next] = e;
        s.onChannel = 1;
        // Starting at playPosition lets a sound that ran virtually come in where it would be by
        // now, not at its beginning.
        CAudioDevice::PlayOnChannel(channelBase, next, s.bankSlot, s.soundIndex, s.playPosition, ChannelFlags(s.flags),
                                    s.speed);
        ApplyToChannel(next, s, false);
    }

    // 15.
    for (int32_t k = 0; k < count; ++k) {
        const int16_t e = channelEntry[k];
        if (e < 0 || !entries[e].active)
            continue;
        const CSoundInstance& s = entries[e];
        // All occupied channels are refreshed, including those just started, so a sound started
        // during a pause is silenced before Service is called.
        ApplyToChannel(k, s, stopped && !(s.flags & SOUND_RUNS_WHILE_PAUSED));
    }

    // 16.
    CAudioDevice::Service();

    // 17.
    for (CSoundInstance& s : entries) {
        if (!s.active)
            continue;
        s.processed = 1;
        // The delay is counted in updates, not ms: a sound added with 2 is ranked for the first
        // time in its third update. A pause holds the count unless the sound runs through it.
        if (s.startDelay > 0 && (!stopped || (s.flags & SOUND_RUNS_WHILE_PAUSED)))
            --s.startDelay;
    }
}

// ---- Queries and stops ----

namespace {

// Gives the best state among the matching entries, so the scan ends at the first one on a channel.
// A sound that was told to stop still counts until Update has ended it.
int32_t PlayState(const CSoundInstance* entries, int32_t n, auto&& matches)
{
    int32_t state = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CSoundInstance& s = entries[i];
        if (!s.active || !matches(s))
            continue;
        if (s.onChannel)
            return 2;
        state = 1;
    }
    return state;
}

} // namespace

int32_t CSoundList::IsBankSlotPlaying(int32_t slot) const
{
    return PlayState(entries, kEntries, [&](const CSoundInstance& s) { return s.bankSlot == slot; });
}

// Both the event and the emitter must match. A sound stopped through StopAndDetach has lost its
// emitter, so it drops out at once even while its channel is still winding down.
int32_t CSoundList::IsEventPlaying(int32_t event, const CSoundEmitter* emitter) const
{
    return PlayState(entries, kEntries,
                     [&](const CSoundInstance& s) { return s.eventId == event && s.emitter == emitter; });
}

int32_t CSoundList::IsEventPlayingOn(int32_t event, const CSoundEmitter* emitter, const CWorldEntity* onEntity) const
{
    return PlayState(entries, kEntries, [&](const CSoundInstance& s) {
        return s.eventId == event && s.emitter == emitter && s.entity == onEntity;
    });
}

void CSoundList::StopEvent(int32_t event, const CSoundEmitter* emitter)
{
    for (CSoundInstance& s : entries)
        if (s.active && s.eventId == event && s.emitter == emitter)
            s.StopAndDetach();
}

void CSoundList::StopEventOn(int32_t event, const CSoundEmitter* emitter, const CWorldEntity* onEntity)
{
    for (CSoundInstance& s : entries)
        if (s.active && s.eventId == event && s.emitter == emitter && s.entity == onEntity)
            s.StopAndDetach();
}

// Without detach, an emitter that asked for updates still hears of the sound, including the final
// call with -1. With detach it hears nothing more.
void CSoundList::StopBankSlot(int32_t slot, bool detach)
{
    for (CSoundInstance& s : entries) {
        if (!s.active || s.bankSlot != slot)
            continue;
        if (detach)
            s.StopAndDetach();
        else
            s.Stop();
    }
}

// Pass detach as true when the emitter is going away, because a plain Stop leaves its pointer in
// the entries.
void CSoundList::StopEmitter(const CSoundEmitter* emitter, bool detach)
{
    for (CSoundInstance& s : entries) {
        if (!s.active || s.emitter != emitter)
            continue;
        if (detach)
            s.StopAndDetach();
        else
            s.Stop();
    }
}

// Emitters stay attached and are told of each end as the following updates work through the marks.
void CSoundList::StopAll()
{
    for (CSoundInstance& s : entries)
        if (s.active)
            s.Stop();
}
