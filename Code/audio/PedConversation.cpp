/*
 * Starts and ends the two kinds of ped conversation, of which only one can be started at a time. A
 * start checks that those involved may speak, marks speech slots in the shared table as reserved
 * and records them in static state. A chat between two peds also has its whole line script drawn
 * at random at the start. Ending hands the slots back and resets the record, and does nothing when
 * no conversation runs.
 */
#include "Code/audio/PedConversation.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"

namespace {

// The square of 40 units, compared with a squared distance so that no root is needed.
constexpr float kChatRangeSq = 1600.0f;

bool ChatSilenced(const CPedEntity* ped) { return ped->voiceEmitter.muted || ped->voiceEmitter.mutedAll; }

bool ChatFemaleType(const CPedEntity* ped) { return ped->pedType == 5 || ped->pedType == 22; }

bool ChatNearCamera(const CPedEntity* ped)
{
    return (ped->GetPosition() - CGameCamera::cameraMatrix.position).LengthSquared() <= kChatRangeSq;
}

// The slot back to free, its markers gone.
void ChatFreeSlot(int16_t slot)
{
    if (slot >= 0 && slot < CPedVoiceEmitter::kSlots)
        CPedVoiceEmitter::speechSlots[slot].Clear();
}

} // namespace

bool CPedConversation::StartPedConversation(CPedEntity* left, CPedEntity* right)
{
    if (!left || !right || left == right || CPedVoiceEmitter::SpeechDisabled || ChatSilenced(left) ||
        ChatSilenced(right) || IsAnyRunning())
        return false;
    const CPedVoiceEmitter& a = left->voiceEmitter;
    const CPedVoiceEmitter& b = right->voiceEmitter;
    if (a.GetVoiceIndex() == b.GetVoiceIndex() || !a.HasChatLines() || !b.HasChatLines() || a.IsSpeaking() ||
        b.IsSpeaking() || !ChatNearCamera(left) || !ChatNearCamera(right))
        return false;
    int16_t slots[2] = {-1, -1};
    int32_t found = 0;
    for (int16_t k = 0; k < CPedVoiceEmitter::kPedSlots && found < 2; ++k)
        if (CPedVoiceEmitter::speechSlots[k].state == SpeechSlot::kFree)
            slots[found++] = k;
    // No slot has been marked yet, so giving up with only one free slot leaves the table as it
    // was.
    if (found < 2)
        return false;
    for (int16_t k : slots) {
        CPedVoiceEmitter::speechSlots[k].state = SpeechSlot::kReserved;
        CPedVoiceEmitter::speechSlots[k].conversationReserved = 1;
    }
    // The peds must be in the record before WriteLineScript runs, because it picks greetings and
    // farewells by their types.
    ms_ped = PedConversation{};
    ms_ped.left = left;
    ms_ped.right = right;
    ms_ped.leftSlot = slots[0];
    ms_ped.rightSlot = slots[1];
    ms_ped.active = 1;
    WriteLineScript();
    return true;
}

void CPedConversation::WriteLineScript()
{
    uint16_t* line = ms_ped.lines;
    for (int32_t i = 0; i < kLines; ++i)
        line[i] = 0;
    const auto farewell = [](const CPedEntity* p) -> uint16_t { return ChatFemaleType(p) ? 167 : 168; };
    const auto statement = [] {
        static const uint16_t kStatements[3] = {162, 161, 163};
        return kStatements[AudioRandomInt(0, 2)];
    };
    // The greetings, like the farewells below, come in pairs: the even entry is picked by the type
    // of the right ped, the odd one by that of the left.
    line[0] = ChatFemaleType(ms_ped.right) ? 165 : 166;
    line[1] = ChatFemaleType(ms_ped.left) ? 165 : 166;
    const int32_t pick = AudioRandomInt(1, 10);
    if (pick <= 4) {
        // One draw picks both lines, so 171 is followed by 162 and 170 by 161.
        const bool c = AudioRandomInt(0, 1) == 1;
        line[2] = c ? 171 : 170;
        line[3] = c ? 162 : 161;
        line[4] = 169;
        line[5] = statement();
        line[6] = farewell(ms_ped.right);
        line[7] = farewell(ms_ped.left);
        ms_ped.exchanges = 3;
    } else if (pick <= 8) {
        line[2] = 169;
        line[3] = statement();
        line[4] = farewell(ms_ped.right);
        line[5] = farewell(ms_ped.left);
        ms_ped.exchanges = 2;
    } else {
        // In the shortest script both openings are followed by 164, and there are no farewells.
        line[2] = AudioRandomInt(0, 1) == 1 ? 171 : 170;
        line[3] = 164;
        ms_ped.exchanges = 1;
    }
}

void CPedConversation::EndPedConversation()
{
    if (!ms_ped.active)
        return;
    if (ms_ped.leftSlot < 0 || ms_ped.rightSlot < 0) {
        ms_ped.active = 0;
        return;
    }
    for (int16_t k : {ms_ped.leftSlot, ms_ped.rightSlot}) {
        SpeechSlot& s = CPedVoiceEmitter::speechSlots[k];
        // Speech under way is stopped before the slot is cleared, since the speaking emitter is
        // reached through the slot.
        if ((s.state == SpeechSlot::kRequested || s.state == SpeechSlot::kLoaded || s.state == SpeechSlot::kPlaying) &&
            s.emitter)
            s.emitter->StopSpeech();
        ChatFreeSlot(k);
    }
    ms_ped.active = 0;
    ms_ped.left = ms_ped.right = nullptr;
    ms_ped.leftSlot = ms_ped.rightSlot = -1;
}

bool CPedConversation::StartPlayerConversation(CPedEntity* ped)
{
    if (!ped || CPedVoiceEmitter::SpeechDisabled || ChatSilenced(ped) || IsAnyRunning() ||
        ped->voiceEmitter.IsSpeaking())
        return false;
    // A missing player does not prevent the conversation; only a silenced one does.
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (player && ChatSilenced(player))
        return false;
    for (int16_t k = 0; k < CPedVoiceEmitter::kPedSlots; ++k) {
        SpeechSlot& s = CPedVoiceEmitter::speechSlots[k];
        if (s.state != SpeechSlot::kFree)
            continue;
        s.state = SpeechSlot::kReserved;
        s.playerConversationReserved = 1;
        ms_player.active = 1;
        ms_player.ped = ped;
        ms_player.slot = k;
        return true;
    }
    return false;
}

void CPedConversation::EndPlayerConversation()
{
    if (!ms_player.active)
        return;
    const int16_t k = ms_player.slot;
    if (k >= 0 && k < CPedVoiceEmitter::kSlots) {
        SpeechSlot& s = CPedVoiceEmitter::speechSlots[k];
        // A slot that is requested, loaded or playing keeps its state, so a line under way is not
        // cut off as in EndPedConversation. Only its reservation mark goes.
        if (s.state == SpeechSlot::kFree || s.state == SpeechSlot::kReserved)
            s.Clear();
        s.playerConversationReserved = 0;
    }
    ms_player.active = 0;
    ms_player.ped = nullptr;
    ms_player.slot = -1;
}
