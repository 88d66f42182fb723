#include "Code/paths/RoadBlocks.h"

// INTERIM: no road blocks yet.
void CRoadBlocks::Init() {}
// INTERIM: no road blocks yet.
void CRoadBlocks::Update() {}
