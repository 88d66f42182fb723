#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/objects/ObjectEntity.h"

struct SgFrame;
struct SgClump;

// The object that carries one cutscene model: moved by its animation's root motion, or following a bone of another
// prop or a frame.
class CCutsceneProp : public CObjectEntity {
public:
    CCutsceneProp* attachParent = nullptr;
    int32_t attachBone = 0;            // skin hierarchy index in the parent; 0 means not attached
    SgFrame* attachFrame = nullptr;    // followed when there is no parent
    CVec3 basePosition{0.0f, 0.0f, 0.0f};
    CVec3 rootMotion{0.0f, 0.0f, 0.0f};

    CCutsceneProp();
    void SetModel(int32_t index) override;
    void ControlStep() override;
    void PrepareDraw() override;
    // Lit as peds and vehicles are, not as objects.
    bool ApplyLighting() override { return ApplyMovingEntityLighting(); }
    void ResetLighting(bool) override { ResetMovingEntityLighting(); }

    bool IsAttached() const { return attachParent ? attachBone != 0 : attachFrame != nullptr; }
    SgClump* Clump() const;
    void CentreBoundsOnRootBone();
    // Puts the prop on the parent's bone or the followed frame.
    void PlaceOnAttachment();
    // Eases the entity's lighting level (what its drawing is lit by) toward the day or night lighting of the ground
    // below.
    void UpdateGroundLighting();
};
static_assert(sizeof(CCutsceneProp) <= CEntityPools::kObjectSlotSize);

// The largest atomic radius of a clump, each atomic's sphere centre carried through its frames to the clump root.
float CutsceneAtomicRadius(SgClump* clump, float start);
