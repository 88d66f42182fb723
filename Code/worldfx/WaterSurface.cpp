#include "Code/worldfx/WaterSurface.h"

// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Shutdown() {}
