#include "Code/gameplay/FireRegistry.h"

// INTERIM: no fires yet.
void CFireRegistry::Init() {}
// INTERIM: no fires yet.
void CFireRegistry::Update() {}
// INTERIM: no fires yet.
void CFireRegistry::UpdateGrid() {}
// INTERIM: no fires yet.
void CFireRegistry::ExtinguishAll() {}
