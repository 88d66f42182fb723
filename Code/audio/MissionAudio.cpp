/*
 * Loads, places and plays the mission-audio slots, each tied to its own bank slot from 26 up. The
 * working order is to load an id, poll until its data is in, place the slot or attach it to an
 * entity, play it, then poll until it has finished. Loading drops the earlier placement, so
 * placing has to come after it. UpdateSound looks after a playing sound: it forgets it when it
 * ends and otherwise moves it to the slot's entity. Slots 0 and 1 are judged busy by their stored
 * sound pointer, slots 2 and 3 by the play state of their bank slot.
 */
#include "Code/audio/MissionAudio.h"

#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"

namespace {

constexpr CVec3 kUnset(CScriptSoundEmitter::kUnsetPosition, CScriptSoundEmitter::kUnsetPosition,
                       CScriptSoundEmitter::kUnsetPosition);
// Where a slot with no usable position plays, relative to the listener.
constexpr CVec3 kAtListener(0.0f, 1.0f, 0.0f);
// An id's event volume entry of this value plays speech in slots 0 and 1 at +6 dB.
constexpr float kLoudSpeechEntry = -128.0f;
constexpr float kLoudSpeechDb = 6.0f;
constexpr float kSilentDb = -100.0f;

// The comparison is exact: (0, 0, 0) counts as no position, while (0, 0, 0.1) is a real place.
bool IsUsable(const CVec3& p) { return !(p == kUnset) && !(p == CVec3(0.0f, 0.0f, 0.0f)); }

} // namespace

CScriptSoundEmitter::CScriptSoundEmitter() { CSoundList::Get(); }

CScriptSoundEmitter::~CScriptSoundEmitter()
{
    CSoundList::Get().StopEmitter(this, true);
    for (MissionAudioSlot& s : slots)
        UntrackRef(s.entity);
    // A tracked reference is nulled when its entity dies, so each one is withdrawn before the
    // memory that holds it goes.
    UntrackRef(loopEntity);
}

void CScriptSoundEmitter::StopSlot(int32_t slot)
{
    MissionAudioSlot& s = slots[slot];
    // Stops the whole bank slot and not just the stored sound, since script events can also be
    // playing from the banks in slots 2 and 3.
    CSoundList::Get().StopBankSlot(kFirstBankSlot + slot, true);
    UntrackRef(s.entity);
    s.sound = nullptr;
    s.position = kUnset;
}

int32_t CScriptSoundEmitter::LoadSlot(int32_t slot, int32_t audioId)
{
    if (!IsSlot(slot))
        return 0;
    MissionAudioSlot& s = slots[slot];
    const int32_t bankSlot = kFirstBankSlot + slot;
    if (slot < 2) {
        if (s.sound)
            return 0;
    } else if (const int32_t state = CSoundList::Get().IsBankSlotPlaying(bankSlot); state != 0) {
        return state;
    }
    if (!ScriptAudioIdToBankSound(audioId, &s.bank, &s.soundIndex, slot))
        return 0;
    if (s.soundIndex < 0)
        CAudioDevice::RequestBank(s.bank, bankSlot);
    else
        CAudioDevice::RequestSound(s.bank, s.soundIndex, bankSlot);
    s.audioId = audioId;
    UntrackRef(s.entity);
    s.position = kUnset;
    return 1;
}

bool CScriptSoundEmitter::IsSlotLoaded(int32_t slot) const
{
    // An invalid slot counts as loaded, so a loop waiting on the answer can end; PlaySlot checks
    // the slot again for itself.
    if (!IsSlot(slot))
        return true;
    const MissionAudioSlot& s = slots[slot];
    if (s.bank < 0)
        return true;
    if (s.soundIndex < 0)
        return CAudioDevice::IsBankLoaded(s.bank, kFirstBankSlot + slot);
    return CAudioDevice::IsSoundLoaded(s.bank, s.soundIndex, kFirstBankSlot + slot);
}

void CScriptSoundEmitter::PlaySlot(int32_t slot)
{
    if (!IsSlot(slot))
        return;
    MissionAudioSlot& s = slots[slot];
    const int32_t bankSlot = kFirstBankSlot + slot;
    // A whole bank is played through the script sound events, never here.
    if (s.bank < 0 || s.soundIndex < 0 || !CAudioDevice::IsSoundLoaded(s.bank, s.soundIndex, bankSlot))
        return;
    const bool special = s.audioId == kSpecialAudioId;
    float volume = kSilentDb;
    if (!special) {
        const float entry = CEventVolumeTable::Get(s.audioId);
        // An entry of -128 becomes +6 dB in slot 1 but stays -128 dB in slot 2. The special id
        // skips the table and keeps -100 dB.
        volume = slot < 2 && entry == kLoudSpeechEntry ? kLoudSpeechDb : entry;
    }
    CVec3 at = kAtListener;
    bool listenerRelative = true;
    if (s.entity) {
        at = s.entity->GetPosition();
        listenerRelative = false;
    } else if (IsUsable(s.position)) {
        at = s.position;
        listenerRelative = false;
    }
    uint16_t flags = SOUND_KEEPS_CHANNEL | SOUND_EMITTER_UPDATES | SOUND_PRIORITY;
    if (listenerRelative)
        flags |= SOUND_LISTENER_RELATIVE;
    if (slot < 2 && !special)
        flags |= SOUND_NOT_NORMALISED | SOUND_FIXED_LEVEL | SOUND_SLOW_RELEASE;
    // The entity is not attached: UpdateSound moves the sound to it every frame.
    scratch.Init(static_cast<int16_t>(bankSlot), static_cast<int16_t>(s.soundIndex), this, 0, flags, 0, at.x, at.y,
                 at.z, volume, 2.0f, 1.0f, 1.0f, 0.0f);
    // UpdateSound recognises the slot's sound by this pointer, and LoadSlot refuses slots 0 and 1
    // for as long as it is set.
    s.sound = CSoundList::Get().AddSound(scratch);
}

bool CScriptSoundEmitter::HasSlotFinished(int32_t slot) const
{
    if (!IsSlot(slot))
        return true;
    if (slot < 2)
        return slots[slot].sound == nullptr;
    return CSoundList::Get().IsBankSlotPlaying(kFirstBankSlot + slot) == 0;
}

void CScriptSoundEmitter::ClearSlot(int32_t slot)
{
    if (IsSlot(slot))
        StopSlot(slot);
}

void CScriptSoundEmitter::SetSlotPosition(int32_t slot, float x, float y, float z)
{
    if (!IsSlot(slot))
        return;
    // Position and entity exclude each other. An entity left in place would win over the new
    // position in PlaySlot.
    slots[slot].position = CVec3(x, y, z);
    UntrackRef(slots[slot].entity);
}

void CScriptSoundEmitter::AttachSlot(int32_t slot, CWorldEntity* entity)
{
    if (!IsSlot(slot))
        return;
    RetargetRef(slots[slot].entity, entity);
    // With the old position gone, a slot whose entity dies before it plays falls back to the
    // listener and not to a stale place.
    slots[slot].position = kUnset;
}

int32_t CScriptSoundEmitter::GetSlotAudioId(int32_t slot) const { return IsSlot(slot) ? slots[slot].audioId : 0; }

const CVec3* CScriptSoundEmitter::GetSlotPosition(int32_t slot) const
{
    if (!IsSlot(slot))
        return nullptr;
    const MissionAudioSlot& s = slots[slot];
    // The result points into the entity or the slot itself, so it holds only until either changes.
    if (s.entity)
        return &static_cast<const CWorldEntity*>(s.entity)->GetPosition();
    return IsUsable(s.position) ? &s.position : nullptr;
}

int32_t CScriptSoundEmitter::GetSlotBank(int32_t slot) const { return IsSlot(slot) ? slots[slot].bank : 0; }

int32_t CScriptSoundEmitter::GetSlotSoundIndex(int32_t slot) const
{
    return IsSlot(slot) ? slots[slot].soundIndex : 0;
}

CVec3 CScriptSoundEmitter::GetSlotStoredPosition(int32_t slot) const
{
    return IsSlot(slot) ? slots[slot].position : kUnset;
}

// Puts back the bookkeeping only. No data is requested here, so PlaySlot stays silent until the
// sound is in its bank slot.
void CScriptSoundEmitter::RestoreSlot(int32_t slot, const CVec3& position, int32_t audioId, int32_t bank,
                                      int32_t soundIndex)
{
    if (!IsSlot(slot))
        return;
    MissionAudioSlot& s = slots[slot];
    UntrackRef(s.entity);
    s.sound = nullptr;
    s.position = position;
    s.audioId = audioId;
    s.bank = bank;
    s.soundIndex = soundIndex;
}

void CScriptSoundEmitter::InitialiseSlots()
{
    for (MissionAudioSlot& s : slots) {
        s.sound = nullptr;
        s.position = kUnset;
        UntrackRef(s.entity);
    }
}

void CScriptSoundEmitter::Reset()
{
    for (int32_t i = 0; i < kSlots; ++i)
        StopSlot(i);
    followUpPlayed = 0;
    loopActive = 0;
    UntrackRef(loopEntity);
    fadeState = 2.0f;
}

void CScriptSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    bool ofSlot = false;
    for (MissionAudioSlot& s : slots) {
        if (s.sound != sound)
            continue;
        ofSlot = true;
        // A position of -1 reports the end of the sound. The pointer must go now, or slots 0 and 1
        // would never count as finished.
        if (playPosition == -1) {
            s.sound = nullptr;
            break;
        }
        if (s.entity) {
            const CVec3& p = s.entity->GetPosition();
            sound->SetPosition(p.x, p.y, p.z);
        }
    }
    if (!ofSlot)
        UpdateEventSound(sound, playPosition);
}
