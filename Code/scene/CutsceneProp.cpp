/*
 * Moves one cutscene model and prepares it for drawing. SetModel binds the clump to its animation
 * state, then ControlStep either turns the animation's root displacement into a position or copies
 * the matrix of a parent's bone or a followed frame. PrepareDraw refreshes placement, skeleton,
 * bounds, shadow and ground light before the model is drawn. moveSpeed links animation and
 * movement: the animation state holds a pointer to it and ControlStep consumes it.
 */
#include "Code/scene/CutsceneProp.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

enum : uint8_t { RENDER_OBJECT_CLUMP = 2 };
enum : uint32_t { PHYS_FROZEN_A = 0x0020, PHYS_FROZEN_B = 0x2000 };
constexpr uint64_t kDeferredAttachFlag = 1ull << 6;
constexpr uint64_t kPlayerModelDrawFlag = 0x800000ull;
constexpr int32_t kCutscenePlayerModel = 1;

// Vehicles that appear in cutscenes and get the reflective pipeline.
const char* const kReflectiveNames[] = {"cscopcarla92", "cscopcarsf", "csbravura", "CsFireLa", "csmothership",
                                        "CsVoodoo"};
uint32_t g_reflectiveKeys[6];
bool g_reflectiveKeysReady = false;

// The key table is built on the first call and kept. Model keys come from the same
// NameKeyUpperCase, so comparing keys stands in for comparing names.
bool IsReflectiveModel(uint32_t key)
{
    if (!g_reflectiveKeysReady) {
        for (int32_t i = 0; i < 6; ++i)
            g_reflectiveKeys[i] = NameKeyUpperCase(kReflectiveNames[i]);
        g_reflectiveKeysReady = true;
    }
    for (uint32_t k : g_reflectiveKeys)
        if (k == key)
            return true;
    return false;
}

SgAtomic* MakeReflective(SgAtomic* atomic, void*)
{
    SetReflectivePipeline(atomic);
    return atomic;
}

// The scene graph's up axis becomes the game's forward and its at axis the game's up; copying by
// matching field names would tip the prop over.
void CopyMatrixInto(CPlacementMatrix& out, const SgMatrix& m)
{
    out.right = CVec3(m.right.x, m.right.y, m.right.z);
    out.forward = CVec3(m.up.x, m.up.y, m.up.z);
    out.up = CVec3(m.at.x, m.at.y, m.at.z);
    out.position = CVec3(m.pos.x, m.pos.y, m.pos.z);
}

struct RadiusWalk {
    SgFrame* root;
    float best;
};

SgAtomic* AtomicRadius(SgAtomic* atomic, void* data)
{
    auto* walk = static_cast<RadiusWalk*>(data);
    SgV3d c = atomic->boundingSphere.center;
    // Carries the centre up through the parent frames but stops before the root, whose own
    // placement must not count.
    for (SgFrame* f = SgAtomicGetFrame(atomic); f && f != walk->root; f = SgFrameGetParent(f))
        SgVectorTransformPoint(&c, &c, &f->modelling);
    // Farthest reach of the sphere from the root's origin: centre (3, 4, 0) with radius 2 gives 5
    // + 2 = 7.
    const float r = atomic->boundingSphere.radius + std::sqrt(SgV3dDot(c, c));
    if (r > walk->best)
        walk->best = r;
    return atomic;
}

} // namespace

// `start` is a floor: it comes back unchanged for a null clump or when no atomic reaches farther.
float CutsceneAtomicRadius(SgClump* clump, float start)
{
    RadiusWalk walk{clump ? SgClumpGetFrame(clump) : nullptr, start};
    if (clump)
        SgClumpForEachAtomic(clump, AtomicRadius, &walk);
    return walk.best;
}

CCutsceneProp::CCutsceneProp()
{
    ownerKind = 4;
    SetStatus(2);
    m_flags |= 0x10000400ull;
    m_flags &= ~(0x1ull | 0x4ull | 0x8000000ull);
    // 0.5 is the top of the range UpdateGroundLighting aims for, so a new prop starts at full
    // level.
    m_lightLevel = 0.5f;
}

// A skinned prop moves by its root bone: the geometry's bounding sphere is centred on the bone's translation.
void CCutsceneProp::CentreBoundsOnRootBone()
{
    SgAtomic* first = Clump() ? GetFirstAtomic(Clump()) : nullptr;
    SgGeometry* geometry = first ? first->geometry : nullptr;
    if (!geometry || geometry->numMorphTargets < 1 || !SgSkinGeometryGetSkin(geometry))
        return;
    SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(first);
    if (!hierarchy || !hierarchy->interpolator)
        return;
    const auto* root = static_cast<const SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(hierarchy->interpolator, 0));
    // Edits the geometry itself, so anything else sharing it sees the new centre; the radius is
    // kept.
    geometry->morphTargets[0].boundingSphere.center = root->t;
}

SgClump* CCutsceneProp::Clump() const
{
    if (!m_renderObject || *reinterpret_cast<const uint8_t*>(m_renderObject) != RENDER_OBJECT_CLUMP)
        return nullptr;
    return reinterpret_cast<SgClump*>(m_renderObject);
}

void CCutsceneProp::SetModel(int32_t index)
{
    CObjectEntity::SetModel(index);
    CModelDef* model = GetModel();
    if (SgClump* clump = Clump()) {
        if (CClumpAnimState* state = AnimClumpInitialise(clump)) {
            // The state now points into this prop, so it must not be used once the prop is gone.
            state->rootMotion = &moveSpeed.x;
            if (state->numBones > 0)
                state->slots[0].flags |= ANIM_SLOT_ROOT_3D;
        }
        if (model && IsReflectiveModel(model->nameKey))
            SgClumpForEachAtomic(clump, MakeReflective, nullptr);
    }
    // Written to the shared model definition, not to this prop alone.
    if (model)
        model->alpha = 255;
}

void CCutsceneProp::PlaceOnAttachment()
{
    if (attachParent) {
        SgClump* parentClump = attachParent->Clump();
        SgAnimHierarchy* h = parentClump ? GetClumpSkinHierarchy(parentClump) : nullptr;
        // The bone number indexes the matrices directly. With no skeleton, or a number out of
        // range, the prop keeps its last placement.
        if (!h || !h->matrices || attachBone < 0 || attachBone >= h->numNodes)
            return;
        EnsureMatrix();
        CopyMatrixInto(*m_matrix, h->matrices[attachBone]);
    } else if (attachFrame) {
        EnsureMatrix();
        CopyMatrixInto(*m_matrix, *SgFrameGetWorldMatrix(attachFrame));
    }
}

// Chooses between following a bone, following a frame and moving freely. A parent with bone 0
// counts as unattached, so the prop moves freely even if attachFrame is set too.
void CCutsceneProp::ControlStep()
{
    if (attachParent && attachBone != 0) {
        // The parent's skeleton must be current first, so the follower runs one step behind the flag.
        if (!(m_flags & kDeferredAttachFlag)) {
            m_flags |= kDeferredAttachFlag;
            return;
        }
        CObjectEntity::ControlStep();
        attachParent->UpdateSkeleton();
        PlaceOnAttachment();
        m_flags &= ~kDeferredAttachFlag;
        return;
    }
    if (!attachParent && attachFrame) {
        CObjectEntity::ControlStep();
        PlaceOnAttachment();
        return;
    }
    CObjectEntity::ControlStep();
    const float step = CFrameClock::timeStep;
    // Turns the step's displacement into a rate: 0.5 units over a step of 2 gives 0.25. Below 0.01
    // the factor stays at 100, so a zero step is never divided by.
    moveSpeed = step < 0.01f ? moveSpeed * 100.0f : moveSpeed * (1.0f / step);
    // A frozen prop keeps its accumulated rootMotion and carries on from there when released.
    if (HasPhys(PHYS_FROZEN_A) || HasPhys(PHYS_FROZEN_B)) {
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Multiplying by the step again recovers the displacement, 0.25 * 2 = 0.5, and adds it up. The
    // position is rebuilt from basePosition, so shift a free prop through basePosition; a bare
    // SetPosition is overwritten on the next unfrozen step.
    rootMotion = rootMotion + moveSpeed * CFrameClock::timeStep;
    SetPosition(basePosition + rootMotion);
}

void CCutsceneProp::PrepareDraw()
{
    if (IsAttached())
        PlaceOnAttachment();
    UpdateSkeleton();
    CentreBoundsOnRootBone();
    // The ped shadow is the fallback for when no real-time shadow is granted.
    if (!CRealTimeShadowManager::RequestShadow(this))
        CShadowStore::QueuePedShadow(this, CEnvironmentCycle::sunShadowRings[0][CEnvironmentCycle::sunIndex],
                                     CEnvironmentCycle::sunShadowRings[1][CEnvironmentCycle::sunIndex],
                                     CEnvironmentCycle::sunShadowRings[2][CEnvironmentCycle::sunIndex],
                                     CEnvironmentCycle::sunShadowRings[3][CEnvironmentCycle::sunIndex],
                                     CEnvironmentCycle::sunShadowRings[4][CEnvironmentCycle::sunIndex],
                                     CEnvironmentCycle::sunShadowRings[5][CEnvironmentCycle::sunIndex]);
    if (m_modelIndex == kCutscenePlayerModel) {
        COutfitBuilder::FixExtraBones(Clump());
        m_flags |= kPlayerModelDrawFlag;
    }
    UpdateGroundLighting();
}

void CCutsceneProp::UpdateGroundLighting()
{
    const CVec3 p = GetPosition();
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    // With no ground between 0.5 above and 4.5 below the prop, the previous level stays.
    if (!CWorldGrid::TraceLine(CVec3(p.x, p.y, p.z + 0.5f), CVec3(p.x, p.y, p.z - 4.5f), hit, entity, true, true,
                               false, false, false))
        return;
    const float dt = CFrameClock::timeStep;
    const float day = gDayNightFactor;
    const uint8_t b = hit.lightingB;
    // The high four bits are the day level and the low four the night level, each scaled from
    // 0..15 to 0..0.5. For 0xA5, full day gives 10 * 0.5 / 15 = 0.33 and full night 0.17.
    const float target = day * static_cast<float>(b >> 4) * 0.5f / 15.0f +
                         (1.0f - day) * static_cast<float>(b & 15) * 0.5f / 15.0f;
    // Closes a tenth of the gap per unit of time step: from 0.5 toward 0.33 with dt 1 gives about
    // 0.483.
    m_lightLevel = m_lightLevel * (1.0f - 0.1f * dt) + 0.1f * dt * target;
}
