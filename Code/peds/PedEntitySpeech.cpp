// Ped speech through the voice emitter, and two small ped queries of the damage code.
#include "Code/Core/FrameStats.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgMatrix.h"

// Returns -1 for context 0 without reaching the emitter. The context is narrowed to 16 bits, so
// ids must not exceed 32767.
int32_t CPedEntity::Speak(int32_t context, int32_t delayMs, int32_t forced, int32_t loud, int32_t play2D,
                          int32_t unused, float probability)
{
    (void)unused;
    if (context == 0)
        return -1;
    return voiceEmitter.Speak(CPedVoiceEmitter::kEventContext, static_cast<int16_t>(context), delayMs, forced != 0,
                              loud != 0, play2D != 0, probability);
}

bool CPedEntity::IsSpeaking() const { return voiceEmitter.IsSpeaking(); }

void CPedEntity::MuteSpeech(bool stopNow) { voiceEmitter.Mute(stopNow); }

void CPedEntity::UnmuteSpeech() { voiceEmitter.Unmute(); }

void CPedEntity::MuteAmbientSpeech(bool stopNow) { voiceEmitter.MuteAll(stopNow); }

void CPedEntity::UnmuteAmbientSpeech() { voiceEmitter.UnmuteAll(); }

bool CPedEntity::HasVoiceLineFor169() const { return voiceEmitter.active && voiceEmitter.HasChatLines(); }

// Goes out under the script event with the audio id at full width, and has no delay or
// probability.
void CPedEntity::SayScripted(int32_t audioId, int32_t force, int32_t loud, int32_t play2D)
{
    voiceEmitter.SayScriptLine(CPedVoiceEmitter::kEventScript, audioId, force != 0, loud != 0, play2D != 0);
}

// Only records the loss; PreDraw does the visible work for part 2. The range test must precede the
// array lookup. One part is remembered, so a later call replaces the earlier one.
void CPedEntity::RemoveBodyPart(int32_t bodyPart)
{
    if (bodyPart < 0 || bodyPart >= kBodyPartFrames || !bodyPartFrames[bodyPart] || !CContentOptions::AllowsGore())
        return;
    SetPedFlag(PED_FLAG_BODY_PART_REMOVED, true);
    removedBodyPart = static_cast<uint8_t>(bodyPart);
}

// Compares with the ped's own height: at z = 10 and height 0.5 the bone must lie above 10.5. The
// skeleton is not refreshed first, and an absent bone gives false.
bool CPedEntity::IsBoneAboveHeight(float height)
{
    const CAnimBoneSlot* slot = bodyPartFrames[1];
    const SgMatrix* m = slot ? BoneMatrix(slot->nodeId) : nullptr;
    if (!m)
        return false;
    return m->pos.z > GetPosition().z + height;
}
