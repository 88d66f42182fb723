#pragma once
#include <type_traits>
#include <cstdint>

#include "Code/Core/PositionedObject.h"

struct SgMatrix;
struct SgObject;
struct SgFrame;
struct SgMaterial;
struct CTrackedRef;
struct CDrawnEntityLink;
class CCollisionShape;
struct C2dEffect;
class CModelDef;

// Footprint rectangle: top is the larger y.
struct CRectF {
    float left, top, right, bottom;
};

// Entity types (bits 0-2 of the type-and-status byte).
enum EEntityType : uint8_t {
    ENTITY_TYPE_NONE = 0,
    ENTITY_TYPE_BUILDING = 1,
    ENTITY_TYPE_VEHICLE = 2,
    ENTITY_TYPE_PED = 3,
    ENTITY_TYPE_OBJECT = 4,
    ENTITY_TYPE_DUMMY = 5,
    ENTITY_TYPE_NOT_POOLED = 6,
};

// Entity flag bits read by the base.
enum : uint64_t {
    ENTITY_FLAG_USES_COLLISION = 1ull << 0,
    ENTITY_FLAG_AT_REST = 1ull << 2,
    ENTITY_FLAG_COLLISION_DONE = 1ull << 5,
    ENTITY_FLAG_VISIBLE = 1ull << 7,
    ENTITY_FLAG_BIG = 1ull << 8,
    ENTITY_FLAG_DAMAGED = 1ull << 9,
    ENTITY_FLAG_KEEP_DRAWABLE = 1ull << 10,
    ENTITY_FLAG_BEING_DRAWN = 1ull << 13,
    ENTITY_FLAG_MODEL_BIT1 = 1ull << 14,
    ENTITY_FLAG_NON_COLLIDING = 1ull << 16,
    ENTITY_FLAG_OUT_OF_VIEW = 1ull << 17,
    ENTITY_FLAG_PREPARE_DRAW = 1ull << 21,
    ENTITY_FLAG_TRACKED_22 = 1ull << 22,
    ENTITY_FLAG_NO_BONE_UPDATE = 1ull << 23,
    ENTITY_FLAG_ROAD_SIGNS = 1ull << 24,
    ENTITY_FLAG_TRACKED_26 = 1ull << 26,
    ENTITY_FLAG_BIT27 = 1ull << 27,
    ENTITY_FLAG_LIT_PER_ENTITY = 1ull << 28,
    ENTITY_FLAG_BIT40 = 1ull << 40,   // bit 8 of the second word: the accident searches pass the ped over
    ENTITY_FLAG_AT_REST_MASK = 0x40004ull,
};

// Model flag bits read by the base.
enum : uint16_t {
    MODEL_FLAG_PREPARED = 1 << 0,
    MODEL_FLAG_BIT1 = 1 << 1,
    MODEL_FLAG_NON_COLLIDING = 1 << 5,
    MODEL_FLAG_BIT6 = 1 << 6,
    MODEL_FLAG_ANIMATED_CLUMP = 1 << 8,
    MODEL_FLAG_SWAY = 1 << 10,
};

// Base of everything placed in the world.
class CWorldEntity : public CPositionedObject {
public:
    SgObject* m_renderObject = nullptr;
    uint64_t m_flags = 0x08000080;
    uint16_t m_random = 0;
    int16_t m_modelIndex = -1;
    CTrackedRef* m_trackedRefs = nullptr;
    CDrawnEntityLink* m_streamLink = nullptr;
    uint16_t m_scanMark = 0;
    uint8_t m_placementSlot = 0;
    uint8_t m_area = 0;
    CWorldEntity* m_lod = nullptr;
    uint16_t m_lodUsers = 0;
    // Children drawn this frame, counted by the world renderer's scan (-128 marks a child whose drawable is missing).
    int8_t m_lodRenderedChildren = 0;
    uint8_t m_typeStatus = 4 << 3;

    CWorldEntity();
    ~CWorldEntity() override;

    virtual void AddToWorld();
    virtual void AddToWorldSectors(const CRectF& rect);
    virtual void RemoveFromWorld();
    // Takes the entity out of the cells a footprint it had covers; false when none of them listed it.
    bool RemoveFromWorldSectors(const CRectF& rect);
    virtual void SetAtRest(bool on);
    virtual void SetModel(int32_t index);
    virtual void SetModelIndexOnly(int32_t index);
    virtual SgObject* CreateDrawable();
    virtual void DestroyDrawable();
    virtual CRectF GetFootprintRect() const;
    virtual void ControlStep() {}
    virtual void CollisionStep() {}
    virtual void SeparateStep() {}
    virtual bool ProbeCollisions(bool) { return false; }
    virtual void PlaceAt(float, float, float) {}
    virtual void ClassifyContact(CWorldEntity*, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) {}
    virtual int32_t CountCollisionSubsteps(uint8_t*, uint8_t*) { return 1; }
    virtual void PrepareDraw();
    virtual void Draw();
    virtual bool ApplyLighting();
    virtual void ResetLighting(bool wasApplied);
    virtual void MarkForRemoval() {}

    uint8_t GetType() const { return m_typeStatus & 7; }
    void SetType(uint8_t type) { m_typeStatus = static_cast<uint8_t>((m_typeStatus & ~7) | (type & 7)); }
    uint8_t GetStatus() const { return m_typeStatus >> 3; }
    void SetStatus(uint8_t status) { m_typeStatus = static_cast<uint8_t>((m_typeStatus & 7) | (status << 3)); }
    bool IsBuilding() const { return GetType() == ENTITY_TYPE_BUILDING; }
    bool IsDummy() const { return GetType() == ENTITY_TYPE_DUMMY; }
    bool IsPhysical() const
    {
        uint8_t t = GetType();
        return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_PED || t == ENTITY_TYPE_OBJECT;
    }
    bool HasFlag(uint64_t f) const { return (m_flags & f) != 0; }

    CModelDef* GetModel() const;
    static bool NeedsPrepareDraw(int32_t index, const CWorldEntity* entity);

    void AttachDrawable(SgObject* renderObject, bool copyPlacement);
    void DetachDrawable();
    void SyncRenderFrame();
    void UpdateSkeleton();
    void UpdateAnimation();
    // Writes the entity's placement into its render object's frame matrix.
    void WritePlacementToRenderObject();

    CVec3 GetBoundingSphereCentre();
    void GetBoundingSphere(CVec3& out);
    bool IsBoundingSphereInView();
    bool IsDrawnAndInView();
    bool TouchesSphere(const CVec3& point, float radius);
    float GetBaseHeight() const;
    // The position lies in the rectangle (box) spanned by the two corners, bounds included.
    bool IsInRect2D(float x1, float y1, float x2, float y2) const;
    bool IsInBox3D(const CVec3& corner1, const CVec3& corner2) const;
    CCollisionShape* GetCollisionShape() const;
    bool IsSwayModel() const;
    void SetNonColliding();
    // Whether the entity is still a live entity of its kind (`other` goes to the ped rule).
    static bool IsStillValid(const CWorldEntity* entity, const CWorldEntity* other);
    CVec3 GetEffectPosition(int32_t id);
    C2dEffect* PickRandomEffect(uint8_t kind, bool filter);
    void SetUpEffects();
    void RemoveEffects();

    // Steps of PrepareDraw.
    void ApplyWindSway();
    void SpinAboutVertical();
    void PointWindsock();
    // The sway of the render object's up axis this frame for the current wind.
    float WindSwayAmount() const;
    // The row (1-12) of the per-model object cases PrepareDraw applies to this object, or 0.
    int32_t PreDrawObjectCase() const;
    // Places a road sign's frame from the effect's own angles and offset.
    static void PlaceRoadSignFrame(SgFrame* frame, const C2dEffect& effect);

    // Tracked references: holders register the address of their pointer to this entity.
    CWorldEntity* TrackPointer(CWorldEntity** slot);
    void UntrackPointer(CWorldEntity** slot);
    void PruneTrackedPointers();
    void ClearTrackedReferences();
    // Clears every reference to the current player's vehicle and ped but the links of the vehicle's seats, and makes
    // the ped its squad's leader again; answers the ped, or null without one. Used when the player is moved through
    // an interior link.
    static CWorldEntity* DetachPlayerReferences();
    int32_t CountTrackedPointers() const;

    // Count of buildings holding a drawable (read by the mission script).
    static int32_t ms_buildingsWithDrawable;

    // The frame matrix of the entity's drawable, or null without a drawable.
    SgMatrix* DrawableFrameMatrix();

protected:
    // Lists the entity in (or takes it out of) every cell the rectangle covers; true when a removal found it in one.
    bool WalkFootprintCells(const CRectF& rect, bool add);
};

// Tracked references held in fields of an entity type T: TrackRef fills an empty field, UntrackRef empties it and
// RetargetRef moves it from its old entity to a new one (either may be null).
template <typename T>
void TrackRef(T*& ref, std::type_identity_t<T>* entity)
{
    ref = entity ? static_cast<T*>(entity->TrackPointer(reinterpret_cast<CWorldEntity**>(&ref))) : nullptr;
}

template <typename T>
void UntrackRef(T*& ref)
{
    if (ref)
        ref->UntrackPointer(reinterpret_cast<CWorldEntity**>(&ref));
    ref = nullptr;
}

template <typename T>
void RetargetRef(T*& ref, std::type_identity_t<T>* entity)
{
    UntrackRef(ref);
    TrackRef(ref, entity);
}

// Advances and applies a material's UV animation by this frame's step; the material callback of PrepareDraw.
SgMaterial* UpdateMaterialUvAnimation(SgMaterial* material);
