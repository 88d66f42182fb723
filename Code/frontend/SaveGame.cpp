#include "Code/frontend/SaveGame.h"

#include "Code/Core/EntityPools.h"
#include "Code/hud/widgets/PanelWidgets.h"

uint8_t CSaveGame::failed = 0;

// INTERIM: nothing is written yet. A save that succeeds shows the save notice.
int32_t CSaveGame::SaveToSlot(int32_t, int32_t)
{
    const int32_t result = 0;
    if (result == 0)
        CTouchSaveNotice::OnGameSaved();
    return result;
}

// INTERIM: no slot files to scan yet.
void CSaveGame::ScanSlots() {}

// INTERIM: no cloud saves yet.
void CloudSaveSync() {}

uint8_t CSaveGame::loadFailed = 0;
uint8_t CSaveGame::simpleVariableBytes[2] = {};
int32_t CSaveGame::gameStateWord = 0;

// INTERIM: nothing to prepare.
int32_t CSaveGame::PrepareLoad() { return 0; }

// INTERIM: no reader yet, so a load fails.
int32_t CSaveGame::Load(uint8_t* missingMissionPack)
{
    if (missingMissionPack)
        *missingMissionPack = 0;
    return 0;
}

// Save handles: the entity's pool handle, -1 for none.
int32_t CSaveGame::GetPedHandle(const CPedEntity* ped) { return ped ? CEntityPools::PedHandle(ped) : -1; }
int32_t CSaveGame::GetVehicleHandle(const CVehicleEntity* vehicle)
{
    return vehicle ? CEntityPools::VehicleHandle(vehicle) : -1;
}
int32_t CSaveGame::GetObjectHandle(const CObjectEntity* object)
{
    return object ? CEntityPools::ObjectHandle(object) : -1;
}
