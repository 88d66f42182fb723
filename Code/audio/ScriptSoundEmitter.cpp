/*
 * Tears down and resets the script sound emitter, and keeps its playing sounds up to date:
 * UpdateSound first looks for the sound in the mission-audio slots and hands one that none of them
 * holds to UpdateEventSound.
 */
#include "Code/audio/ScriptSoundEvents.h"

#include "Code/Core/PositionedObject.h"
#include "Code/Core/WorldEntity.h"

CScriptSoundEmitter::CScriptSoundEmitter() { CSoundList::Get(); }

CScriptSoundEmitter::~CScriptSoundEmitter()
{
    // Sounds are started with this emitter as their owner, so they are stopped before it goes
    // away.
    CSoundList::Get().StopEmitter(this, true);
    for (MissionAudioSlot& s : slots)
        UntrackRef(s.entity);
    UntrackRef(loopEntity);
}

void CScriptSoundEmitter::Reset()
{
    for (int32_t i = 0; i < kSlots; ++i) {
        MissionAudioSlot& s = slots[i];
        CSoundList::Get().StopBankSlot(kFirstBankSlot + i, true);
        UntrackRef(s.entity);
        s.sound = nullptr;
        s.position = CVec3(-1000.0f, -1000.0f, -1000.0f);
    }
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
        // At -1 the slot drops its pointer, so it cannot match this instance again.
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
