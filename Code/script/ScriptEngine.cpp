#include "Code/script/ScriptEngine.h"

#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"

// INTERIM: no script runs yet, so these stay clear.
uint8_t CScriptEngine::onMission = 0;
uint8_t CScriptEngine::loadingTextShown = 0;
uint8_t CScriptEngine::twoPlayerFrameRate = 0;
int32_t CScriptEngine::activeMissionPack = 0;

// INTERIM: no mission runs yet.
const char* CScriptEngine::RunningMissionName() { return nullptr; }
// INTERIM: no helper markers yet.
bool CScriptEngine::HasDebugMarkers() { return false; }
// INTERIM: no script is loaded yet.
void CScriptEngine::Init() {}
// INTERIM: no script is loaded yet.
void CScriptEngine::StartMainThread() {}
// INTERIM: no script threads run yet.
void CScriptEngine::Update() {}
// INTERIM: no script objects yet.
void CScriptEngine::DeleteScriptObjects() {}
// INTERIM: no script-held entities yet.
void CScriptEngine::ReleaseScriptSprites() {}
// INTERIM: no script sprites yet.
void CScriptEngine::ReleaseTextures() {}
// INTERIM: no helper markers yet.
void CScriptEngine::RenderDebugMarkers() {}

void CScriptEngine::DeletePed(CPedEntity* ped)
{
    if (!ped)
        return;
    // INTERIM: the ped's vehicle seat and the script's effects attached to it; no ped drives or carries one yet.
    CWorldGrid::ForgetEntity(ped);
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    delete ped;
}
