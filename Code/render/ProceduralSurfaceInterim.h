#pragma once

class CModelDef;

// INTERIM: the procedural surface scan of a model's collision shape (sets or clears the model's
// FLAG_PROCEDURAL_SURFACE); marks nothing.
inline void MarkProceduralSurfaceModel(CModelDef*) {}
