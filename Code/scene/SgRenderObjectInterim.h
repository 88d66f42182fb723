#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"

// Render-pipeline, skinning and plug-in services the entity base and the model definitions ask of atomics and
// clumps.
struct C2dEffect;

// INTERIM: the geometry 2D-effect data (count and records) of an atomic, and a clump's first atomic that has any;
// no geometry carries any yet.
inline int32_t AtomicGet2dEffectCount(SgAtomic*) { return 0; }
inline C2dEffect* AtomicGet2dEffect(SgAtomic*, int32_t) { return nullptr; }
inline SgAtomic* GetFirstAtomicWith2DEffects(SgClump*) { return nullptr; }

// The frame name and node id extensions of frames.
inline const char* FrameGetNodeName(SgFrame* frame) { return GetFrameNodeName(frame); }
inline int32_t FrameGetNodeId(SgFrame* frame) { return static_cast<int32_t>(GetFrameNodeId(frame)); }
inline void FrameSetNodeId(SgFrame* frame, int32_t id) { SetFrameNodeId(frame, id); }
