#include "Code/peds/PedEntityInterim.h"

#include <cmath>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/WantedStateInterim.h"
#include "Code/input/ControlPad.h"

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

int32_t CPedEntity::GetSideOfDirection(const CVec3& direction) const
{
    float a = std::atan2(-direction.x, direction.y) - GetHeading();
    const float quarter = 1.5707964f;
    a = std::fmod(a + quarter * 0.5f, 4.0f * quarter);
    if (a < 0.0f)
        a += 4.0f * quarter;
    int32_t side = static_cast<int32_t>(a / quarter);
    return side > 3 ? 3 : side;
}

void CPedSpawner::Init()
{
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();
}

CControlPad* CPedEntity::GetControlPad() const
{
    if (!IsPlayerType())
        return nullptr;
    return CControlPad::ForPlayer(pedType);
}
