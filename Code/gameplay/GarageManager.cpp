#include "Code/gameplay/GarageManager.h"

// INTERIM: no garages yet.
void CGarageManager::Init(SgCamera*) {}
// INTERIM: no garages yet.
void CGarageManager::Update() {}
// INTERIM: no garages yet.
void CGarageManager::DrawMessages() {}
// INTERIM: no garages yet.
void CGarageManager::Shutdown() {}
