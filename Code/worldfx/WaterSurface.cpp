#include "Code/worldfx/WaterSurface.h"

#include "Code/vehicles/BoatEntity.h"

// INTERIM: nothing loaded yet.
void CWaterSurface::Update() {}
// INTERIM: no water is drawn yet; the boats whose wakes it will draw are collected.
void CWaterSurface::Render() { CBoatEntity::CollectVisibleWakes(); }
// INTERIM: nothing loaded or drawn yet.
void CWaterSurface::Shutdown() {}
