#include "Code/worldfx/GroundSpots.h"

// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CGroundSpots::Shutdown() {}
