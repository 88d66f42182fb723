#include "Code/worldfx/WaterCreatures.h"

// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Update(float) {}
// INTERIM: nothing loaded or drawn yet.
void CWaterCreatures::Shutdown() {}
