#include "Code/peds/PedEntityInterim.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/WantedStateInterim.h"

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

// INTERIM: removes the ped from the world and deletes it.
void CPedSpawner::DestroyPed(CPedEntity* ped)
{
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    delete ped;
}
