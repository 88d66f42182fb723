#include "Code/worldfx/RopeTrails.h"

// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CRopeTrails::RenderSound() {}
