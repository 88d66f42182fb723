#include "Code/peds/PlayerPedEntity.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/WantedState.h"

// INTERIM: the player ped's construction: player type of its index, player data of its record.
CPlayerPedEntity::CPlayerPedEntity(int32_t playerIndex)
{
    pedType = playerIndex == 1 ? 1 : 0;
    playerData = &CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].playerData;
    CPlayerRecord::CreateOwnedRecords(playerData);
}

// INTERIM: the wanted level only rises.
void CPlayerPedEntity::RaiseWantedLevel(int32_t level)
{
    if (playerData && playerData->wanted && playerData->wanted->wantedLevel < level)
        playerData->wanted->wantedLevel = level;
}
