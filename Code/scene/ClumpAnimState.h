#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/AnimBlendAssociation.h"

// The per-clump animation state (clump extension 0x0253F2FB): the list of associations playing on the clump and one
// bone slot per bone; the per-frame update that fades, synchronises and blends the associations into the bones and
// turns root translation into entity movement.

struct SgAnimAnimation;
struct SgAnimHierarchy;
struct SgClump;
struct SgFrame;
struct SgMatrix;

constexpr uint32_t ANIM_PLUGIN_CLUMP_STATE = 0x0253F2FB;
constexpr int32_t kAnimMaxBlendAssociations = 11;
constexpr int32_t kAnimMaxSkinnedBones = 64;

enum : uint8_t {
    ANIM_SLOT_NO_ROTATION = 0x02,
    ANIM_SLOT_NO_TRANSLATION = 0x04,
    ANIM_SLOT_ROOT = 0x08,
    ANIM_SLOT_ROOT_3D = 0x10,
    // slot 0 only
    ANIM_SLOT_SKIPPED_BONES = 0x20,
    ANIM_SLOT_DIRECT_COMPRESSED = 0x40,
    ANIM_SLOT_UPDATED = 0x80,
};

struct CAnimBoneSlot {
    uint8_t flags;
    CVec3 baseTranslation;
    void* target;     // skinned: the bone's interpolated frame (quaternion x y z w, translation x y z); else SgFrame
    int32_t nodeId;   // skinned: the bone id; frame: -1
};

struct CClumpAnimState {
    CAnimBlendLink head;
    int32_t numBones;
    float* rootMotion;     // x, y, z of the root's movement this update; null when the owner takes none
    CAnimBoneSlot* slots;  // 64-byte aligned
    bool skinned;
};

// Registers the clump extension and the bone-frame interpolation scheme; 1 on success.
int32_t AnimClumpPluginAttach();

CClumpAnimState* AnimClumpGetState(const SgClump* clump);
// Creates the state of a frame clump (one slot per frame below the root, depth first) or of a skinned clump (one
// slot per bone). Null (and no state) when the slots cannot be allocated or a skeleton has more than 64 bones.
CClumpAnimState* AnimClumpInitialise(SgClump* clump);
// The skinned form with the skeleton given: bone ids, rest translations and the interpolated frames (seven floats
// each, `frameStride` bytes apart).
CClumpAnimState* AnimClumpInitialiseSkinned(SgClump* clump, int32_t numBones, const int32_t* boneIds,
                                            const CVec3* restTranslations, void* frames, int32_t frameStride);
bool AnimClumpHasState(const SgClump* clump);
CAnimBoneSlot* AnimClumpFindBoneSlotByName(const SgClump* clump, uint32_t nameKey);
CAnimBoneSlot* AnimClumpFindBoneSlotById(const SgClump* clump, int32_t id);
// Fills table entries by ped body node; false when a skinned skeleton lacks one of the 18 bones.
bool AnimClumpGetPedBoneSlots(const SgClump* clump, CAnimBoneSlot** table, int32_t tableSize);
// The slot index a clip's sequence binds to, or -1.
int32_t AnimClumpFindSequenceSlot(const SgClump* clump, const CAnimSequence& sequence);

// Links at the head of the clump's list (the clump operations' way of starting an association).
void AnimClumpAddAssociation(SgClump* clump, CAnimBlendAssociation* association);
CAnimBlendAssociation* AnimClumpGetFirstAssociation(const SgClump* clump);
void AnimClumpDestroyAssociations(SgClump* clump);

void AnimClumpUpdate(SgClump* clump, bool visible, float dt);

const char* GetBoneName(int32_t boneId);
int32_t PedNodeBoneId(int32_t node);

// Bone-frame scheme operations.
void AnimBoneFrameToMatrix(SgMatrix* matrix, void* frame);
void AnimBoneFrameReset(void* out, void* keyFrame1, void* keyFrame2, float time, void* customData);
// An animation of the bone-frame scheme without keyframes that counts two per node of the hierarchy, so that the
// hierarchy's interpolator takes it and lays its frames out for the bone blend; null for a null hierarchy.
SgAnimAnimation* AnimCreateBoneFrameAnimation(const SgAnimHierarchy* hierarchy);
