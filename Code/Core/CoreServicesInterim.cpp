#include "Code/Core/AttributeZones.h"
#include "Code/Core/ContentOptions.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"

uint8_t CZoneMap::visitedZones[100] = {};

// INTERIM: nothing measured yet.
void CFrameStats::Begin() {}
// INTERIM: nothing measured yet.
void CFrameStats::End() {}
// INTERIM: no content options yet.
void CContentOptions::Init() {}
// INTERIM: no visited-zone grid yet.
void CZoneMap::UpdateVisited() {}
// INTERIM: no visited-zone grid yet.
void CZoneMap::ResetVisited() {}
// INTERIM: no attribute zones yet.
void CAttributeZones::Update() {}
// INTERIM: no zone names yet.
void CZoneNameDisplay::Init() {}
// INTERIM: no zone names yet.
void CZoneNameDisplay::Update() {}
// INTERIM: the per-frame world update (event queues, control, collision and separation passes ...).
void CWorldGrid::Process() {}
// INTERIM: the ped minds' per-frame process.
void CWorldGrid::ProcessPedMinds() {}
