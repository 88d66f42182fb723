#include "Code/peds/PlayerPedEntity.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/WantedState.h"

// INTERIM: the player ped's construction: player type of its index, player data of its record.
CPlayerPedEntity::CPlayerPedEntity(int32_t playerIndex) : CPedEntity(playerIndex == 1 ? 1 : 0)
{
    playerData = &CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].playerData;
    CPlayerRecord::CreateOwnedRecords(playerData);
}

// INTERIM: the level is set as asked, capped at the maximum; no crimes or points are kept.
void CPlayerPedEntity::ForceWantedLevel(int32_t level)
{
    if (playerData && playerData->wanted)
        playerData->wanted->wantedLevel = level < CWantedState::maximumWantedLevel ? level : CWantedState::maximumWantedLevel;
}

// INTERIM: the wanted level only rises.
void CPlayerPedEntity::RaiseWantedLevel(int32_t level)
{
    if (playerData && playerData->wanted && playerData->wanted->wantedLevel < level)
        playerData->wanted->wantedLevel = level;
}
