#include "Code/audio/PedConversation.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/peds/PedEntity.h"

namespace {

bool IsMuted(const CPedEntity* ped) { return ped->voiceEmitter.speechMuted != 0; }

} // namespace

bool CPedConversation::StartPlayerConversation(CPedEntity* ped)
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!ped || ms_running || ms_playerActive || IsMuted(ped) || (player && IsMuted(player)) || ped->IsSpeaking())
        return false;
    ms_playerActive = true;
    return true;
}
