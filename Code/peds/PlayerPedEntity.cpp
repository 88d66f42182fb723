#include "Code/peds/PlayerPedEntity.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/WantedState.h"

// INTERIM: the player ped's construction: player type of its index, player data of its record.
CPlayerPedEntity::CPlayerPedEntity(int32_t playerIndex) : CPedEntity(playerIndex == 1 ? 1 : 0)
{
    playerData = &CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].playerData;
    CPlayerRecord::CreateOwnedRecords(playerData);
    SetInitialState(false);
}

// INTERIM: the start state; only the player data's per-life reset, its last step.
void CPlayerPedEntity::SetInitialState(bool)
{
    for (CPlayerRecord& record : CPlayerRecord::ms_players)
        if (&record.playerData == playerData)
            record.InitPlayerData();
}

// INTERIM: the slow-motion flag only; its end time is not kept yet.
void CPlayerPedEntity::ClearSlowMotion()
{
    if (playerData)
        playerData->flags &= ~0x2u;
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
