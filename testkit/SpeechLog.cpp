#include "testkit/SpeechLog.h"

#include "Code/audio/PedConversation.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/SpeechVoiceData.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr int16_t kSpeechLogLines = 20;

void SpeechLogClearConversations()
{
    CPedConversation::ms_ped = PedConversation{};
    CPedConversation::ms_player = PlayerConversation{};
}

} // namespace

SpeechLog::SpeechLog() : m_camera(CGameCamera::cameraMatrix.position)
{
    CSpeechVoiceData::Reset();
    CSpeechVoiceData& data = CSpeechVoiceData::Get();
    for (SpeechContextRow& row : data.contexts) {
        if (row.context < 0)
            break;
        for (int16_t& r : row.rows)
            r = 0;
        row.repeatDelay = 0;
    }
    for (int32_t type = 0; type < CSpeechVoiceData::kVoiceTypes; ++type)
        for (int32_t voice = 0; voice < CSpeechVoiceData::kVoiceCounts[type]; ++voice)
            data.SetLine(type, 0, voice, 0, kSpeechLogLines - 1);
    for (int32_t variant = 0; variant < 3; ++variant)
        data.SetPainLine(0, variant, 0, kSpeechLogLines - 1);
    CPedVoiceEmitter::ResetSpeechState();
    SpeechLogClearConversations();
}

SpeechLog::~SpeechLog()
{
    CGameCamera::cameraMatrix.position = m_camera;
    CPedVoiceEmitter::ResetSpeechState();
    SpeechLogClearConversations();
    CSpeechVoiceData::Reset();
}

void SpeechLog::Voice(CPedEntity* ped, int16_t type, int16_t index)
{
    CPedVoiceEmitter& v = ped->voiceEmitter;
    v.ped = ped;
    v.active = 1;
    v.voiceType = type;
    v.voiceIndex = index;
}

int32_t SpeechLog::Said(const CPedEntity* ped)
{
    const CPedVoiceEmitter& v = ped->voiceEmitter;
    return v.IsSpeaking() ? v.context : -1;
}

void SpeechLog::Hush(CPedEntity* ped)
{
    const auto hush = [](CPedVoiceEmitter& v) {
        v.StopSpeech();
        for (uint32_t& t : v.contextTimers)
            t = 0;
    };
    if (ped) {
        hush(ped->voiceEmitter);
    } else {
        for (SpeechSlot& s : CPedVoiceEmitter::speechSlots)
            if (s.emitter && (s.state == SpeechSlot::kRequested || s.state == SpeechSlot::kLoaded ||
                              s.state == SpeechSlot::kPlaying))
                hush(*s.emitter);
    }
    for (uint32_t& t : CPedVoiceEmitter::SpeechContextTimers)
        t = 0;
}

int32_t SpeechLog::Lines()
{
    int32_t n = 0;
    for (const CPedVoiceEmitter::LineKey& k : CPedVoiceEmitter::SpeechLineHistory)
        if (k.sound != 0xffff || k.bank != 0xffff)
            ++n;
    return n;
}

void SpeechLog::OnlyResponses(uint8_t kinds)
{
    CSpeechVoiceData& data = CSpeechVoiceData::Get();
    for (SpeechContextRow& row : data.contexts) {
        if (row.context < 48 || row.context > 55)
            continue;
        const bool has = ((kinds >> (row.context - 48)) & 1u) != 0;
        for (int16_t& r : row.rows)
            r = has ? 0 : -1;
    }
}
