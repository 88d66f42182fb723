#include "Code/hud/RadarMap.h"

// INTERIM: no radar yet.
void CRadarMap::Init() {}
// INTERIM: no radar yet.
void CRadarMap::ReleaseTiles() {}
// INTERIM: no radar yet.
void CRadarMap::Shutdown() {}
// INTERIM: no radar tiles yet.
void CRadarMap::RequestTilesAround(const CVec3&) {}
