#include "Code/worldfx/FxSystem.h"

// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Update(float) {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::ResetInstances() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Shutdown() {}
