// Ped speech through the voice emitter, and two small ped queries of the damage code.
#include "Code/Core/FrameStats.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgMatrix.h"

namespace {

constexpr int32_t kEventContextLine = 52;
constexpr int32_t kEventScriptedLine = 53;

} // namespace

int32_t CPedEntity::Speak(int32_t context, int32_t delayMs, int32_t forced, int32_t a, int32_t b, int32_t c,
                          float volume)
{
    if (context == 0)
        return -1;
    return voiceEmitter.OnPedEvent(kEventContextLine, static_cast<int16_t>(context), delayMs, forced, a, b, c, volume);
}

bool CPedEntity::IsSpeaking() const { return voiceEmitter.initialised && voiceEmitter.speaking; }

void CPedEntity::MuteSpeech(bool stopNow)
{
    if (!voiceEmitter.initialised)
        return;
    voiceEmitter.speechMuted = 1;
    if (stopNow)
        voiceEmitter.StopSpeech();
}

void CPedEntity::UnmuteSpeech()
{
    if (voiceEmitter.initialised)
        voiceEmitter.speechMuted = 0;
}

void CPedEntity::MuteAmbientSpeech(bool stopNow)
{
    if (!voiceEmitter.initialised)
        return;
    voiceEmitter.ambientMuted = 1;
    if (stopNow)
        voiceEmitter.StopSpeech();
}

void CPedEntity::UnmuteAmbientSpeech()
{
    if (voiceEmitter.initialised)
        voiceEmitter.ambientMuted = 0;
}

bool CPedEntity::HasVoiceLineFor169() const
{
    if (!voiceEmitter.initialised || voiceEmitter.voiceType < 0 || voiceEmitter.voiceType > 5)
        return false;
    return voiceEmitter.HasLineForContext169();
}

int32_t CPedEntity::SayScripted(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return voiceEmitter.OnScriptedSpeech(kEventScriptedLine, a, b, c, d);
}

void CPedEntity::RemoveBodyPart(int32_t bodyPart)
{
    if (bodyPart < 0 || bodyPart >= kBodyPartFrames || !bodyPartFrames[bodyPart] || !CContentOptions::AllowsGore())
        return;
    SetPedFlag(PED_FLAG_BODY_PART_REMOVED, true);
    removedBodyPart = static_cast<uint8_t>(bodyPart);
}

bool CPedEntity::IsBoneAboveHeight(float height)
{
    const CAnimBoneSlot* slot = bodyPartFrames[1];
    const SgMatrix* m = slot ? BoneMatrix(slot->nodeId) : nullptr;
    if (!m)
        return false;
    return m->pos.z > GetPosition().z + height;
}
