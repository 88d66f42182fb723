#pragma once
#include <cstdint>

#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/PedIk.h"

struct SgClump;
struct CAnimBlendAssociation;
class CAnimClip;

// The clip of an animation block whose name key matches, or null.
inline CAnimClip* FindBlockClipByKey(int32_t block, uint32_t key) { return CAnimLibrary::FindClipInBlockByKey(key, block); }
