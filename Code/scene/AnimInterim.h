#pragma once
#include <cstdint>

#include "Code/scene/ClumpAnimState.h"

struct SgClump;
struct CAnimBlendAssociation;
class CAnimClip;

// INTERIM: the ped IK and look-at requests' per-frame step.
struct PedIkRequests {
    static void Update(float) {}
};
// INTERIM: blending a clip in on a clump (the clump animation operations).
inline CAnimBlendAssociation* AnimClumpBlendClip(SgClump*, CAnimClip*, int32_t, float) { return nullptr; }
// INTERIM: the clip of an animation block whose name key matches; no block is loaded yet.
inline CAnimClip* FindBlockClipByKey(int32_t, uint32_t) { return nullptr; }
