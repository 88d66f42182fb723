#include "Code/script/ScriptEngine.h"

// INTERIM: no script runs yet, so these stay clear.
uint8_t CScriptEngine::onMission = 0;
uint8_t CScriptEngine::loadingTextShown = 0;
uint8_t CScriptEngine::twoPlayerFrameRate = 0;
int32_t CScriptEngine::activeMissionPack = 0;

// INTERIM: no mission runs yet.
const char* CScriptEngine::RunningMissionName() { return runningMission; }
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
