#include "Code/gameplay/GameplayServicesInterim.h"

// INTERIM: no respawn points yet.
void CRespawnPoints::Reset() {}
// INTERIM: no garages yet.
void CGarageManager::Init(SgCamera*) {}
// INTERIM: no garages yet.
void CGarageManager::Update() {}
// INTERIM: no garages yet.
void CGarageManager::DrawMessages() {}
// INTERIM: no garages yet.
void CGarageManager::Shutdown() {}
// INTERIM: no ropes yet.
void CRopeManager::Init() {}
// INTERIM: no ropes yet.
void CRopeManager::Update() {}
// INTERIM: no ropes yet.
void CRopeManager::Render() {}
// INTERIM: no ropes yet.
void CRopeManager::Shutdown() {}
// INTERIM: no fires yet.
void CFireRegistry::Init() {}
// INTERIM: no fires yet.
void CFireRegistry::Update() {}
// INTERIM: no fires yet.
void CFireRegistry::UpdateGrid() {}
// INTERIM: no fires yet.
void CFireRegistry::ExtinguishAll() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Update() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Reset() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Shutdown() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::Update() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetFound() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetState() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::Shutdown() {}
// INTERIM: no police spawn areas yet.
void CPoliceSpawnAreas::Update() {}
// INTERIM: no police spawn areas yet.
void CPoliceSpawnAreas::Reset() {}
// INTERIM: no conversations yet.
void CConversations::Init() {}
// INTERIM: no conversations yet.
void CConversations::Update() {}
// INTERIM: no player conversation yet.
void CPedToPlayerConversation::Update() {}
// INTERIM: no player conversation yet.
void CPedToPlayerConversation::End() {}
// INTERIM: no shops yet.
void CShops::Reset() {}
// INTERIM: no script counters yet.
void COnscreenCounters::Draw() {}
