#pragma once
#include <cstdint>

#include "Code/scene/ClumpAnimState.h"

// Starting, blending, finding and stopping the associations of a clump. New associations go to the head of the
// clump's list; "first" means newest first.

// Starting a library animation whose clip the data lacks tells so once (CAnimLibrary::TellIfClipMissing); its
// association plays nothing and, unless it loops, finishes at its first update.

// New association of a library animation at full blend; null when the template or the association cannot be made.
CAnimBlendAssociation* AnimClumpAddAssociation(SgClump* clump, int32_t groupId, int32_t animId);
CAnimBlendAssociation* AnimClumpAddClip(SgClump* clump, CAnimClip* clip, uint16_t flags);
// The association of (group, animation) fading in at `blendDelta` per second, reused when already playing; the
// others of the same partial and layer kind fade out.
CAnimBlendAssociation* AnimClumpBlendAnimation(SgClump* clump, int32_t groupId, int32_t animId, float blendDelta);
CAnimBlendAssociation* AnimClumpBlendClip(SgClump* clump, CAnimClip* clip, int32_t flags, float blendDelta);

// By animation id alone (any group).
CAnimBlendAssociation* AnimClumpGetAssociation(const SgClump* clump, int32_t animId);
CAnimBlendAssociation* AnimClumpFindAssociationByName(const SgClump* clump, const char* clipName);
CAnimBlendAssociation* AnimClumpGetAssociationByClip(const SgClump* clump, const CAnimClip* clip);
CAnimBlendAssociation* AnimClumpGetAssociationWithFlags(const SgClump* clump, uint16_t mask);
// Every association having any bit of the mask (all when the mask is 0).
void AnimClumpSetBlendDeltaAll(SgClump* clump, uint16_t mask, float blendDelta);
// Detaches the whole list; null when the clump has none.
CAnimBlendAssociation* AnimClumpExtractAssociations(SgClump* clump);
// Deletes the clump's own associations and makes the detached list its list.
void AnimClumpGiveAssociations(SgClump* clump, CAnimBlendAssociation* first);
