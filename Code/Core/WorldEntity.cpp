/*
 * Ties a placed entity to its render object, the world grid's lists and the resource streamer.
 * Choosing a model sets entity flags and builds a drawable, which brings a model reference, a
 * streamer link and, for animated clumps, moving-list handling; DestroyDrawable and DetachDrawable
 * give back the reference and the link, and only the first destroys the render object. Adding to
 * and removing from the grid share one cell walk over a rectangle, so an entity has to be removed
 * with the rectangle it was added with. The footprint and the bounding sphere use the pool matrix
 * when there is one and m_placement otherwise.
 */
#include "Code/Core/WorldEntity.h"

#include <algorithm>
#include <cstdio>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgSkin.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Escalators.h"
#include "OS/OsLog.h"

// Raised by CreateDrawable and lowered by DestroyDrawable, for buildings only.
int32_t CWorldEntity::ms_buildingsWithDrawable = 0;

namespace {

enum : uint8_t { RENDER_OBJECT_ATOMIC = 1, RENDER_OBJECT_CLUMP = 2 };

// Reads the kind from the object's first byte, so atomics and clumps must both begin with it. The
// pointer must not be null.
uint8_t RenderObjectKind(const SgObject* o) { return *reinterpret_cast<const uint8_t*>(o); }

SgFrame* RenderObjectFrame(SgObject* o)
{
    if (RenderObjectKind(o) == RENDER_OBJECT_CLUMP)
        return SgClumpGetFrame(reinterpret_cast<SgClump*>(o));
    // Whatever is not a clump is treated as an atomic.
    return SgAtomicGetFrame(reinterpret_cast<SgAtomic*>(o));
}

// Limits the warning to once per process; later failures to get a node are silent.
bool s_nodePoolWarned = false;

void WarnNodePoolExhausted()
{
    if (!s_nodePoolWarned) {
        OsLogString("World list nodes exhausted: entity not listed in every cell");
        s_nodePoolWarned = true;
    }
}

// Tests the inclusive run of names from first to last, so the order of the names in CModelIdTable
// decides which models match. Names without an id are skipped.
bool IsNamedModel(int32_t index, CModelIdTable::Name first, CModelIdTable::Name last)
{
    for (int32_t n = first; n <= last; ++n)
        if (CModelIdTable::IsSet(CModelIdTable::ids[n]) && CModelIdTable::ids[n] == index)
            return true;
    return false;
}

} // namespace

CWorldEntity::CWorldEntity() { m_random = static_cast<uint16_t>(GameRandom()); }

CWorldEntity::~CWorldEntity()
{
    // The LOD counts the entities that point at it. The count is reached through m_lod, so it is
    // given back before the reference is untracked; the test keeps it from going below zero.
    if (m_lod && m_lod->m_lodUsers > 0)
        --m_lod->m_lodUsers;
    UntrackRef(m_lod);
    // Derived parts are already destroyed at this point, so the base version is named outright. It
    // returns at once when there is no drawable.
    CWorldEntity::DestroyDrawable();
    ClearTrackedReferences();
}

CModelDef* CWorldEntity::GetModel() const { return CModelDefStore::Get(m_modelIndex); }

void CWorldEntity::SetAtRest(bool on)
{
    if (on)
        m_flags |= ENTITY_FLAG_AT_REST;
    else
        m_flags &= ~ENTITY_FLAG_AT_REST;
}

void CWorldEntity::SetModel(int32_t index)
{
    // The index must be set first, because CreateDrawable finds the model through it.
    SetModelIndexOnly(index);
    CreateDrawable();
}

void CWorldEntity::SetModelIndexOnly(int32_t index)
{
    // The index is kept in 16 bits. DestroyDrawable and DetachDrawable use it to find the model
    // whose reference they drop, so an existing drawable has to go before the index changes.
    m_modelIndex = static_cast<int16_t>(index);
    if (NeedsPrepareDraw(index, this))
        m_flags |= ENTITY_FLAG_PREPARE_DRAW;
    else
        m_flags &= ~ENTITY_FLAG_PREPARE_DRAW;
    CModelDef* model = GetModel();
    if (!model)
        return;
    // The two model flags act in one direction each: this one can only set its entity flag, the
    // next can only clear its own.
    if (model->flags & MODEL_FLAG_BIT1)
        m_flags |= ENTITY_FLAG_MODEL_BIT1;
    if (!(model->flags & MODEL_FLAG_BIT6))
        m_flags &= ~ENTITY_FLAG_BIT27;
    CModelDef* atomic = model->AsAtomic();
    // Tags are registered as soon as the model is chosen, before a drawable exists; CreateDrawable
    // applies the stored alpha for the same special kind.
    if (atomic && !(atomic->flags & 0x8000) && atomic->SpecialKind() == 6)
        CSprayTagRegistry::AddTag(this);
}

// The first rule that matches decides. The entity may be null, which skips the rules that apply to
// objects only.
bool CWorldEntity::NeedsPrepareDraw(int32_t index, const CWorldEntity* entity)
{
    CModelDef* model = CModelDefStore::Get(index);
    if (!model)
        return false;
    int32_t kind = model->SpecialKind();
    if (kind == 1 || kind == 2 || kind == 9)
        return true;
    if (IsNamedModel(index, CModelIdTable::Package1, CModelIdTable::Beachball) ||
        IsNamedModel(index, CModelIdTable::Flare, CModelIdTable::Flare) ||
        IsNamedModel(index, CModelIdTable::BonyrdWindsock, CModelIdTable::PlayerHarness))
        return true;
    if (index == 342 || index == 344 || index == 345)
        return true;
    if (entity && entity->GetType() == ENTITY_TYPE_OBJECT) {
        CModelDef* atomic = model->AsAtomic();
        if (atomic && (atomic->SpecialKind() == 4 || atomic->SpecialKind() == 5))
            return true;
        // The cast is valid only because the type was checked above.
        if (static_cast<const CObjectEntity*>(entity)->objectFlags & 1)
            return true;
    }
    if (IsNamedModel(index, CModelIdTable::Trafficlight1, CModelIdTable::Doublestreetlght1))
        return true;
    for (int32_t i = 0; i < model->effectCount; ++i)
        if (model->GetEffect(i)->type == 0)
            return true;
    return false;
}

SgMatrix* CWorldEntity::DrawableFrameMatrix()
{
    SgFrame* frame = m_renderObject ? RenderObjectFrame(m_renderObject) : nullptr;
    return frame ? SgFrameGetMatrix(frame) : nullptr;
}

void CWorldEntity::WritePlacementToRenderObject()
{
    if (!m_renderObject)
        return;
    SgFrame* frame = RenderObjectFrame(m_renderObject);
    if (!frame)
        return;
    // Only the matrix is written here; marking the frame dirty is a separate step, done by
    // SyncRenderFrame.
    SgMatrix* m = SgFrameGetMatrix(frame);
    if (HasPoolMatrix())
        m_matrix->WriteSceneMatrix(m);
    else
        m_placement.ToSceneMatrix(m);
}

SgObject* CWorldEntity::CreateDrawable()
{
    // A null result can mean a hidden entity, no model or a failed instance; in each case no
    // reference, link or effect has been taken.
    if (!(m_flags & ENTITY_FLAG_VISIBLE))
        return nullptr;
    CModelDef* model = GetModel();
    if (!model)
        return nullptr;
    if (m_flags & ENTITY_FLAG_DAMAGED) {
        // The damaged choice travels through a static switch, not an argument, so it must be put
        // back straight after the call or instances for other entities would be created with it
        // still set.
        CDamageableModelDef::ms_createDamaged = true;
        m_renderObject = model->CreateInstance();
        CDamageableModelDef::ms_createDamaged = false;
    } else {
        m_renderObject = model->CreateInstance();
    }
    if (!m_renderObject)
        return nullptr;
    if (IsBuilding())
        ++ms_buildingsWithDrawable;
    WritePlacementToRenderObject();

    SgAtomic* firstAtomic;
    if (RenderObjectKind(m_renderObject) == RENDER_OBJECT_CLUMP) {
        SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
        if (model->flags & MODEL_FLAG_ANIMATED_CLUMP) {
            // Objects join through their own method and are woken; other types are pushed onto the
            // grid's list directly. That is why teardown removes only non-objects from the list.
            if (GetType() == ENTITY_TYPE_OBJECT) {
                static_cast<CPhysicalEntity*>(this)->JoinMovingList();
                SetAtRest(false);
            } else if (!PushEntityDoubleList(CWorldGrid::movingList, this)) {
                WarnNodePoolExhausted();
            }
        }
        // When the LOD is drawn as a clump too, its animation time is copied so both stay in step:
        // with the LOD at 1.5, this animation also starts at 1.5.
        if (m_lod && m_lod->m_renderObject && RenderObjectKind(m_lod->m_renderObject) == RENDER_OBJECT_CLUMP) {
            CAnimBlendAssociation* lodAnim =
                AnimClumpGetFirstAssociation(reinterpret_cast<SgClump*>(m_lod->m_renderObject));
            CAnimBlendAssociation* mine = AnimClumpGetFirstAssociation(clump);
            if (lodAnim && mine)
                mine->SetCurrentTime(lodAnim->currentTime);
        }
        firstAtomic = GetFirstAtomic(clump);
    } else {
        firstAtomic = reinterpret_cast<SgAtomic*>(m_renderObject);
        if (model->SpecialKind() == 6)
            CSprayTagRegistry::ApplyStoredAlpha(this);
    }
    // Balanced by RemoveRef in DestroyDrawable or DetachDrawable. The link stored next is what
    // those methods hand back to the streamer.
    model->AddRef();
    m_streamLink = CResourceStreamer::AddDrawnEntity(this);
    SetUpEffects();
    // One atomic decides for the whole drawable: for a clump, it is the first.
    if (!IsBuildingPipelineAtomic(firstAtomic))
        m_flags |= ENTITY_FLAG_LIT_PER_ENTITY;
    return m_renderObject;
}

void CWorldEntity::AttachDrawable(SgObject* renderObject, bool copyPlacement)
{
    // A hidden entity does not take the render object, so it stays with the caller.
    if (!(m_flags & ENTITY_FLAG_VISIBLE))
        return;
    m_renderObject = renderObject;
    if (!renderObject)
        return;
    if (copyPlacement) {
        const CPlacementMatrix& m = GetFullMatrix();
        if (SgFrame* frame = RenderObjectFrame(renderObject)) {
            SgMatrix* fm = SgFrameGetMatrix(frame);
            fm->right = {m.right.x, m.right.y, m.right.z};
            // The names shift between the two matrix types: the placement's forward goes into up,
            // and its up into at.
            fm->up = {m.forward.x, m.forward.y, m.forward.z};
            fm->at = {m.up.x, m.up.y, m.up.z};
            fm->pos = {m.position.x, m.position.y, m.position.z};
        }
    }
    CModelDef* model = GetModel();
    if (model && RenderObjectKind(renderObject) == RENDER_OBJECT_CLUMP && (model->flags & MODEL_FLAG_ANIMATED_CLUMP)) {
        if (GetType() == ENTITY_TYPE_OBJECT) {
            static_cast<CPhysicalEntity*>(this)->JoinMovingList();
            SetAtRest(false);
        } else if (!PushEntityDoubleList(CWorldGrid::movingList, this)) {
            WarnNodePoolExhausted();
        }
    }
    if (model)
        model->AddRef();
    m_streamLink = CResourceStreamer::AddDrawnEntity(this);
    SetUpEffects();
}

// Undoes the bookkeeping of a drawable but leaves the render object alive; the entity merely
// forgets the pointer.
void CWorldEntity::DetachDrawable()
{
    if (m_renderObject) {
        CModelDef* model = GetModel();
        if (model)
            model->RemoveRef();
        CResourceStreamer::RemoveDrawnEntity(m_streamLink);
        m_streamLink = nullptr;
        if (model && RenderObjectKind(m_renderObject) == RENDER_OBJECT_CLUMP &&
            (model->flags & MODEL_FLAG_ANIMATED_CLUMP) && GetType() != ENTITY_TYPE_OBJECT)
            RemoveFromEntityDoubleList(CWorldGrid::movingList, this);
        RemoveEffects();
    }
    m_renderObject = nullptr;
}

void CWorldEntity::DestroyDrawable()
{
    if (!m_renderObject)
        return;
    // Noted now because the moving-list test further down needs it after the object is gone.
    bool clump = RenderObjectKind(m_renderObject) == RENDER_OBJECT_CLUMP;
    if (clump) {
        SgClump* c = reinterpret_cast<SgClump*>(m_renderObject);
        // Skin storage is found through the clump, so it has to be released before the clump is
        // destroyed.
        if (AtomicHasSkin(GetFirstAtomic(c)))
            ReleaseClumpSkinStorage(c);
        SgClumpDestroy(c);
    } else {
        SgAtomic* a = reinterpret_cast<SgAtomic*>(m_renderObject);
        // The frame is fetched while the atomic still exists, since it is destroyed separately
        // afterwards.
        SgFrame* f = SgAtomicGetFrame(a);
        SgAtomicDestroy(a);
        if (f)
            SgFrameDestroy(f);
    }
    m_renderObject = nullptr;
    CModelDef* model = GetModel();
    if (model)
        model->RemoveRef();
    CResourceStreamer::RemoveDrawnEntity(m_streamLink);
    m_streamLink = nullptr;
    if (IsBuilding())
        --ms_buildingsWithDrawable;
    // Mirrors the test made when the drawable was created, with objects left out because they
    // joined through JoinMovingList.
    if (clump && model && (model->flags & MODEL_FLAG_ANIMATED_CLUMP) && GetType() != ENTITY_TYPE_OBJECT)
        RemoveFromEntityDoubleList(CWorldGrid::movingList, this);
    RemoveEffects();
    CEscalators::RemoveForEntity(this);
}

void CWorldEntity::SyncRenderFrame()
{
    if (SgFrame* frame = m_renderObject ? RenderObjectFrame(m_renderObject) : nullptr)
        SgFrameMarkDirty(frame);
}

void CWorldEntity::UpdateSkeleton()
{
    if (!m_renderObject || RenderObjectKind(m_renderObject) != RENDER_OBJECT_CLUMP)
        return;
    SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
    // Clumps without a skin have no matrices to update, and ENTITY_FLAG_NO_BONE_UPDATE holds the
    // skeleton as it is until UpdateAnimation clears it.
    if (AtomicHasSkin(GetFirstAtomic(clump)) && !(m_flags & ENTITY_FLAG_NO_BONE_UPDATE))
        UpdateClumpSkinMatrices(clump);
}

void CWorldEntity::UpdateAnimation()
{
    // Cleared before the early returns, so it is dropped even when there is nothing to animate.
    m_flags &= ~ENTITY_FLAG_NO_BONE_UPDATE;
    if (!m_renderObject || RenderObjectKind(m_renderObject) != RENDER_OBJECT_CLUMP)
        return;
    SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
    if (!AnimClumpGetFirstAssociation(clump))
        return;
    // A cutscene object runs on the clock's unclamped step and always moves its bones.
    if (GetType() == ENTITY_TYPE_OBJECT && static_cast<const CObjectEntity*>(this)->ownerKind == 4) {
        AnimClumpUpdate(clump, true, CFrameClock::timeStepRaw / 50.0f);
        return;
    }
    // The sphere test is skipped when the flag is already set; this method sets it but does not
    // clear it.
    if (!(m_flags & ENTITY_FLAG_OUT_OF_VIEW) && !IsBoundingSphereInView())
        m_flags |= ENTITY_FLAG_OUT_OF_VIEW;
    bool inView = !(m_flags & ENTITY_FLAG_OUT_OF_VIEW);
    // Clumps out of view are still updated, with inView false. A time step of 1.0 is passed on as
    // 0.02.
    AnimClumpUpdate(clump, inView, CFrameClock::timeStep / 50.0f);
}

CCollisionShape* CWorldEntity::GetCollisionShape() const
{
    // A vehicle with a collision slot of its own collides with that shape instead of its model's.
    if (GetType() == ENTITY_TYPE_VEHICLE) {
        const int8_t slot = static_cast<const CVehicleEntity*>(this)->collisionSlot;
        // Slot 0 is a real slot; only negative values fall through to the model's shape.
        if (slot >= 0)
            return CVehicleEntity::CollisionSlotShape(slot);
    }
    CModelDef* model = GetModel();
    return model ? model->colShape : nullptr;
}

CRectF CWorldEntity::GetFootprintRect() const
{
    CCollisionShape* shape = GetCollisionShape();
    const CVec3& p = GetPosition();
    // Without a shape the footprint shrinks to a point, which WalkFootprintCells still accepts
    // because left equals right.
    if (!shape)
        return CRectF{p.x, p.y, p.x, p.y};
    const CVec3& a = shape->box.min;
    const CVec3& b = shape->box.max;
    // Covers the four x/y pairings of the box, with the low z on the a.y side and the high z on
    // the b.y side. For an entity turned only about z these bound it exactly: a box reaching 1 in
    // x and 2 in y, turned 90 degrees, reaches 2 and 1.
    const CVec3 corners[4] = {CVec3(a.x, a.y, a.z), CVec3(b.x, b.y, b.z), CVec3(b.x, a.y, a.z), CVec3(a.x, b.y, b.z)};
    // Starts inside out so that the first corner replaces all four sides. NaN corners replace
    // none, and the cell walk rejects the result.
    CRectF r{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    for (const CVec3& c : corners) {
        CVec3 w;
        if (HasPoolMatrix())
            w = MultiplyPoint(*m_matrix, c);
        else
            m_placement.TransformPoint(w, c);
        if (w.x < r.left) r.left = w.x;
        if (w.x > r.right) r.right = w.x;
        if (w.y < r.bottom) r.bottom = w.y;
        if (w.y > r.top) r.top = w.y;
    }
    return r;
}

void CWorldEntity::AddToWorld() { AddToWorldSectors(GetFootprintRect()); }

void CWorldEntity::AddToWorldSectors(const CRectF& rect) { WalkFootprintCells(rect, true); }

// The rectangle is worked out afresh from the current placement and model, so call this before
// either changes; otherwise other cells are searched and old entries stay listed.
void CWorldEntity::RemoveFromWorld() { WalkFootprintCells(GetFootprintRect(), false); }

bool CWorldEntity::RemoveFromWorldSectors(const CRectF& rect) { return WalkFootprintCells(rect, false); }

bool CWorldEntity::WalkFootprintCells(const CRectF& rect, bool add)
{
    // Clamps to the world, with 2999 as the upper limit so that 3000 does not reach a cell past
    // the edge. A span of -3200 to 3100 becomes -3000 to 2999, while 3100 to 3200 ends with left
    // above right and is rejected below.
    float left = rect.left < -3000.0f ? -3000.0f : rect.left;
    float bottom = rect.bottom < -3000.0f ? -3000.0f : rect.bottom;
    float right = rect.right >= 3000.0f ? 2999.0f : rect.right;
    float top = rect.top >= 3000.0f ? 2999.0f : rect.top;
    // An empty (or NaN) footprint, or one wholly outside the world, is listed nowhere.
    if (!(left <= right) || !(bottom <= top))
        return false;

    bool found = false;
    // Big entities go into the coarse cells whatever their type, so this flag must not change
    // while the entity is listed.
    if (m_flags & ENTITY_FLAG_BIG) {
        int32_t r0 = CWorldGrid::BigCellCoord(bottom), r1 = CWorldGrid::BigCellCoord(top);
        int32_t c0 = CWorldGrid::BigCellCoord(left), c1 = CWorldGrid::BigCellCoord(right);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                CEntityListNode** head = CWorldGrid::GetBigCell(c, r);
                if (add) {
                    if (!PushEntityList(*head, this))
                        WarnNodePoolExhausted();
                } else {
                    // Every covered cell is searched even after a hit; the result is true if at
                    // least one held the entity.
                    found |= RemoveFromEntityList(*head, this);
                }
            }
        return found;
    }

    int32_t i0 = CWorldGrid::SectorRow(bottom), i1 = CWorldGrid::SectorRow(top);
    int32_t j0 = CWorldGrid::SectorColumn(left), j1 = CWorldGrid::SectorColumn(right);
    uint8_t type = GetType();
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            bool ok = true;
            switch (type) {
            case ENTITY_TYPE_BUILDING: {
                CEntityListNode*& head = CWorldGrid::GetSector(j, i)->buildings;
                // The comma expression makes ok true for a removal, so an entity missing from a
                // cell does not raise the node warning.
                ok = add ? PushEntityList(head, this) : (found |= RemoveFromEntityList(head, this), true);
                break;
            }
            case ENTITY_TYPE_DUMMY: {
                CEntityDListNode*& head = CWorldGrid::GetSector(j, i)->dummies;
                ok = add ? PushEntityDoubleList(head, this) : (found |= RemoveFromEntityDoubleList(head, this), true);
                break;
            }
            case ENTITY_TYPE_VEHICLE:
            case ENTITY_TYPE_PED:
            case ENTITY_TYPE_OBJECT: {
                CRepeatSector* rs = CWorldGrid::GetRepeatSector(j, i);
                CEntityDListNode*& head =
                    type == ENTITY_TYPE_VEHICLE ? rs->vehicles : (type == ENTITY_TYPE_PED ? rs->peds : rs->objects);
                ok = add ? PushEntityDoubleList(head, this) : (found |= RemoveFromEntityDoubleList(head, this), true);
                break;
            }
            // Other types have no list here and are listed only when they are big.
            default:
                break;
            }
            // A failed push does not stop the walk or undo earlier cells, so the entity may end up
            // listed in part of its footprint.
            if (!ok)
                WarnNodePoolExhausted();
        }
    return found;
}

CVec3 CWorldEntity::GetBoundingSphereCentre()
{
    CVec3 out;
    GetBoundingSphere(out);
    return out;
}

void CWorldEntity::GetBoundingSphere(CVec3& out)
{
    CCollisionShape* shape = GetCollisionShape();
    // Without a shape the sphere is centred on the entity's own position.
    CVec3 local = shape ? shape->sphere.centre : CVec3(0, 0, 0);
    if (HasPoolMatrix())
        out = MultiplyPoint(*m_matrix, local);
    else
        m_placement.TransformPoint(out, local);
}

bool CWorldEntity::IsBoundingSphereInView()
{
    CCollisionShape* shape = GetCollisionShape();
    // A radius of 0 turns the test into one for a single point.
    return CGameCamera::SphereInView(GetBoundingSphereCentre(), shape ? shape->sphere.radius : 0.0f);
}

bool CWorldEntity::IsDrawnAndInView()
{
    if (!m_renderObject || !(m_flags & ENTITY_FLAG_VISIBLE))
        return false;
    return IsBoundingSphereInView();
}

bool CWorldEntity::TouchesSphere(const CVec3& point, float radius)
{
    CCollisionShape* shape = GetCollisionShape();
    float r = (shape ? shape->sphere.radius : 0.0f) + radius;
    // Compares squares to avoid a root. Touching exactly does not count: radii 2 and 3 at distance
    // 5 compare 25 with 25 and give false.
    return (GetBoundingSphereCentre() - point).LengthSquared() < r * r;
}

float CWorldEntity::GetBaseHeight() const
{
    CCollisionShape* shape = GetCollisionShape();
    // Height of the entity's origin above the bottom of its box: a lowest z of -1.2 gives 1.2.
    return shape ? -shape->box.min.z : 0.0f;
}

bool CWorldEntity::IsInRect2D(float x1, float y1, float x2, float y2) const
{
    const CVec3 p = GetPosition();
    // The corners may come in either order, and points on the edges count as inside.
    return p.x >= std::min(x1, x2) && p.x <= std::max(x1, x2) && p.y >= std::min(y1, y2) && p.y <= std::max(y1, y2);
}

bool CWorldEntity::IsInBox3D(const CVec3& corner1, const CVec3& corner2) const
{
    const CVec3 p = GetPosition();
    return IsInRect2D(corner1.x, corner1.y, corner2.x, corner2.y) && p.z >= std::min(corner1.z, corner2.z) &&
           p.z <= std::max(corner1.z, corner2.z);
}

bool CWorldEntity::IsSwayModel() const
{
    CModelDef* model = GetModel();
    if (!model)
        return false;
    int32_t kind = model->SpecialKind();
    return kind == 1 || kind == 2 || (model->flags & MODEL_FLAG_SWAY);
}

void CWorldEntity::SetNonColliding()
{
    m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    // The big flag selects which grid lists are used, so an entity that is already listed must be
    // removed before this call and added again after it.
    m_flags |= ENTITY_FLAG_BIG | ENTITY_FLAG_NON_COLLIDING;
    if (CModelDef* model = GetModel())
        model->flags |= MODEL_FLAG_NON_COLLIDING;
}

bool CWorldEntity::IsStillValid(const CWorldEntity* entity, const CWorldEntity* other)
{
    if (!entity)
        return false;
    // The pool an entity lives in gives its kind, so nothing of a released slot is read: each class's rule checks
    // the slot is in use before it looks at the entity.
    const auto in = [entity](const CEntityPool* pool) { return pool && pool->IndexOf(entity) >= 0; };
    if (in(CEntityPools::ms_buildingPool))
        return CBuildingEntity::IsValidPointer(entity);
    if (in(CEntityPools::ms_dummyPool))
        return CDummyEntity::IsValidPointer(entity);
    if (in(CEntityPools::ms_vehiclePool))
        return CVehicleEntity::IsLiveWithContacts(entity);
    // Only the ped rule looks at other.
    if (in(CEntityPools::ms_pedPool))
        return CPedEntity::IsValidPed(entity, other);
    if (in(CEntityPools::ms_objectPool))
        return CObjectEntity::IsValidInWorld(entity);
    // Reached for entities in none of the pools above; the type is then read from the entity
    // itself, so the pointer must still refer to a live one.
    return entity->GetType() == ENTITY_TYPE_NOT_POOLED;
}

CVec3 CWorldEntity::GetEffectPosition(int32_t id)
{
    CModelDef* model = GetModel();
    if (!model)
        return CVec3(0, 0, 0);
    for (int32_t i = 0; i < model->effectCount; ++i) {
        C2dEffect* e = model->GetEffect(i);
        // The first effect of type 8 with this id wins; its local position is moved into the
        // world. The zero vector also stands for no match.
        if (e && e->type == 8 && static_cast<int32_t>(e->GetU32(16)) == id)
            return MultiplyPoint(GetFullMatrix(), e->position);
    }
    return CVec3(0, 0, 0);
}

C2dEffect* CWorldEntity::PickRandomEffect(uint8_t kind, bool filter)
{
    CModelDef* model = GetModel();
    if (!model)
        return nullptr;
    C2dEffect* found[32];
    int32_t count = 0;
    // Stops at 32 matches, the size of the array, so later effects of the model cannot be picked.
    for (int32_t i = 0; i < model->effectCount && count < 32; ++i) {
        C2dEffect* e = model->GetEffect(i);
        if (!e || e->type != kind)
            continue;
        if (filter && !CAttractorRegistry::Instance().AcceptsEffect(e, this))
            continue;
        found[count++] = e;
    }
    if (count == 0)
        return nullptr;
    // Scales 16 random bits to the range from 0 up to count: 32768 with 5 matches gives 2.5, hence
    // index 2.
    int32_t pick = static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f * count);
    // Keeps the index inside the array even if the product were to round up to count.
    return found[pick < count ? pick : count - 1];
}
