#include "Code/worldfx/GroundSpots.h"

int32_t CGroundSpots::frameCount = 0;
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::RenderEffects() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Shutdown() {}
