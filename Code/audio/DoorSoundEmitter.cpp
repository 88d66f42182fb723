/*
 * Plays the sounds of a moving door: a start event (159 or 161) begins a running loop and its stop
 * event (160 or 162) ends it with a clunk. OnEvent asks the sound list what is playing under each
 * event number instead of keeping a state of its own, and UpdateSound ends loops whose stop event
 * does not come. All of them play through PlayDoorSound, which needs bank 51 in slot 31.
 */
#include "Code/audio/DoorSoundEmitter.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"

namespace {

constexpr int16_t kDoorSlot = 31;
constexpr int32_t kDoorBank = 51;
constexpr int16_t kClunk = 2;
constexpr int16_t kRunningLoop = 0;
constexpr int16_t kSwing = 1;

} // namespace

CDoorSoundEmitter::CDoorSoundEmitter() { CSoundList::Get(); }

CDoorSoundEmitter::~CDoorSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

bool CDoorSoundEmitter::IsPlaying(int32_t event) const { return CSoundList::Get().IsEventPlaying(event, this) != 0; }

void CDoorSoundEmitter::PlayDoorSound(int16_t sound, int32_t event, const CVec3& position, float db, float speed)
{
    // The sound is dropped, not queued, so only calls made once the bank has loaded are heard.
    if (!CAudioDevice::IsBankLoaded(kDoorBank, kDoorSlot)) {
        CAudioDevice::RequestBank(kDoorBank, kDoorSlot);
        return;
    }
    // A position of all -1000 or all 0 stands for no place in the world, and the sound is then
    // placed relative to the listener.
    const bool atListener = (position.x == -1000.0f && position.y == -1000.0f && position.z == -1000.0f) ||
                            (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f);
    const CVec3 at = atListener ? CVec3(0.0f, 1.0f, 0.0f) : position;
    scratch.Init(kDoorSlot, sound, this, 0, SOUND_EMITTER_UPDATES, 0, at.x, at.y, at.z,
                 CEventVolumeTable::Get(event) + db, 2.0f, speed, 1.0f, 0.0f);
    scratch.SetFlags(SOUND_LISTENER_RELATIVE, atListener);
    scratch.eventId = event;
    CSoundList::Get().AddSound(scratch);
}

void CDoorSoundEmitter::OnEvent(int32_t event, const CVec3& position, float db, float speed)
{
    if (event < 159 || event > 162)
        return;
    CSoundList& list = CSoundList::Get();
    const uint32_t now = CFrameClock::gameTimeMs;
    // After an event at 1000 ms a start clunk is due again from 1301. Repeated events do not
    // restart a loop, but each one moves lastEventTime and so holds off the timeout in
    // UpdateSound.
    const bool clunkDue = now > lastEventTime + 300;
    switch (event) {
    case 159:
        if (!IsPlaying(159)) {
            list.StopEmitter(this, true);
            if (clunkDue)
                PlayDoorSound(kClunk, 159, position, db, 0.79f);
            PlayDoorSound(kRunningLoop, 159, position, db, speed);
        }
        break;
    case 160:
        // A stop counts only while its own loop plays, so a stray or repeated one is silent.
        if (!IsPlaying(160) && IsPlaying(159)) {
            list.StopEmitter(this, true);
            PlayDoorSound(kClunk, 160, position, db, 1.0f);
        }
        break;
    case 161:
        if (!IsPlaying(161)) {
            if (clunkDue)
                PlayDoorSound(kClunk, 161, position, db, 1.0f);
            PlayDoorSound(kRunningLoop, 161, position, db, speed);
        }
        break;
    default:   // 162
        if (!IsPlaying(162) && IsPlaying(161)) {
            list.StopEmitter(this, true);
            PlayDoorSound(kClunk, 162, position, db, 0.79f);
        }
        break;
    }
    lastEventTime = now;
}

void CDoorSoundEmitter::OnSwingEvent(const CWorldEntity* entity)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    if (!entity || IsPlaying(163) || now <= lastSwingTime + 4000)
        return;
    PlayDoorSound(kSwing, 163, entity->GetPosition(), 0.0f, 1.0f);
    lastSwingTime = now;
}

void CDoorSoundEmitter::Reset()
{
    lastEventTime = 0;
    CSoundList::Get().StopEmitter(this, true);
}

void CDoorSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    if (playPosition <= 0 || (sound->eventId != 159 && sound->eventId != 161))
        return;
    const int32_t loopEvent = sound->eventId;
    const int32_t stopEvent = loopEvent == 159 ? 160 : 162;
    const float stopSpeed = loopEvent == 159 ? 1.0f : 0.79f;
    const uint32_t now = CFrameClock::gameTimeMs;
    // With the last event at 20000 ms, the loop ends itself from 30001 on, with the clunk and
    // speed its stop event would have used.
    if (now > lastEventTime + 10000) {
        if (!IsPlaying(stopEvent) && IsPlaying(loopEvent)) {
            // Passing zeros makes PlayDoorSound choose the listener again; the stored (0, 1, 0)
            // would be taken for a point in the world.
            const CVec3 at = (sound->flags & SOUND_LISTENER_RELATIVE) ? CVec3(0.0f, 0.0f, 0.0f) : sound->position;
            CSoundList::Get().StopEmitter(this, true);
            PlayDoorSound(kClunk, stopEvent, at, 0.0f, stopSpeed);
            lastEventTime = now;
        }
        sound->StopAndDetach();
    } else if (IsPlaying(stopEvent)) {
        sound->StopAndDetach();
    }
}
