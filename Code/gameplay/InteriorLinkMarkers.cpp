#include "Code/gameplay/InteriorLinkMarkers.h"

// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Update() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Reset() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Shutdown() {}
