#include "Code/Core/WorldEntity.h"

// INTERIM: the attached-effect set-up run when a drawable is created or attached; no runtime effect parts yet.
void CWorldEntity::SetUpEffects() { m_flags &= ~ENTITY_FLAG_ROAD_SIGNS; }

// INTERIM: removal of the attached effects' runtime parts.
void CWorldEntity::RemoveEffects() {}

// INTERIM: the per-frame pre-draw work keyed by model.
void CWorldEntity::PrepareDraw() {}

// INTERIM: drawing of the render object.
void CWorldEntity::Draw() {}

// INTERIM: per-entity lighting set-up before drawing; nothing applied.
bool CWorldEntity::ApplyLighting() { return false; }

// INTERIM: restores lighting after drawing.
void CWorldEntity::ResetLighting(bool) {}
