/*
 * Puts draws off until later in the frame in six linked lists whose nodes all come from one static
 * array. Entities enter through the Add and Insert functions with their camera distance as key;
 * RenderListDraw later hands each node to its callback, which for entities is RenderListedEntity,
 * choosing between a faded and a normal draw. CreateRenderLists has to run first, since
 * GetRenderList returns null until then and insertions fail. Drawing leaves the nodes in place, so
 * a list must be cleared before it is filled for the next frame; only RenderPedWeapons does that
 * itself.
 */
#include "Code/Core/MobileSettings.h"
#include "Code/render/RenderLists.h"
#include "Code/scene/SgRenderState.h"

#include <algorithm>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/CollisionShape.h"

namespace {

// Indexed by RenderListId. The sum, 490, has to equal kTotalNodes, because CreateRenderLists deals
// out consecutive slices of gNodes with no bounds check.
constexpr int32_t kCapacities[RENDER_LIST_COUNT] = {20, 20, 200, 100, 50, 100};
constexpr int32_t kTotalNodes = 20 + 20 + 200 + 100 + 50 + 100;

RenderListNode gNodes[kTotalNodes];
RenderList gLists[RENDER_LIST_COUNT];
bool gCreated = false;

// The head and tail sentinels spare insertion and clearing any special case for an empty list.
// They point at each other inside the RenderList, so a list that has been set up must not be
// copied or moved.
void InitList(RenderList* list, RenderListNode* nodes, int32_t capacity, bool sorted)
{
    list->nodes = nodes;
    list->capacity = capacity;
    list->sorted = sorted;
    list->head = {nullptr, nullptr, 0.0f, nullptr, &list->tail};
    list->tail = {nullptr, nullptr, 1e8f, &list->head, nullptr};
    list->freeList = nullptr;
    for (int32_t i = capacity - 1; i >= 0; --i) {
        nodes[i].next = list->freeList;
        list->freeList = &nodes[i];
    }
}

} // namespace

void CreateRenderLists()
{
    RenderListNode* next = gNodes;
    for (int32_t i = 0; i < RENDER_LIST_COUNT; ++i) {
        InitList(&gLists[i], next, kCapacities[i], i != RENDER_LIST_PED_WEAPONS);
        next += kCapacities[i];
    }
    gCreated = true;
}

void DestroyRenderLists()
{
    // Nulls the sentinel links and the free list, which is what makes the list functions return
    // early on a pointer fetched before this call.
    for (RenderList& list : gLists)
        list = {};
    gCreated = false;
}

RenderList* GetRenderList(int32_t id)
{
    if (!gCreated || id < 0 || id >= RENDER_LIST_COUNT)
        return nullptr;
    return &gLists[id];
}

// The list keeps only the item pointer, so the item must stay valid until the list is cleared or
// no longer drawn.
bool RenderListInsert(RenderList* list, void* item, RenderListDrawFn draw, float key)
{
    if (!list || !list->freeList)
        return false;
    RenderListNode* node = list->freeList;
    list->freeList = node->next;
    node->item = item;
    node->draw = draw;
    node->key = key;
    RenderListNode* after = &list->tail;
    if (list->sorted) {
        // Stops at the first key that is not smaller, so a new node goes before its equals and is
        // drawn after them. With 10, 30, 50 in the list, a second 30 lands between 10 and the old
        // 30; the draw order is 50, old 30, new 30, 10.
        after = list->head.next;
        while (after != &list->tail && after->key < key)
            after = after->next;
    }
    node->next = after;
    node->prev = after->prev;
    after->prev->next = node;
    after->prev = node;
    return true;
}

void RenderListDraw(const RenderList* list)
{
    if (!list || !list->tail.prev)
        return;
    for (RenderListNode* node = list->tail.prev; node != &list->head; node = node->prev)
        if (node->draw)
            node->draw(node->item, node->key);
}

void RenderListClear(RenderList* list)
{
    if (!list || !list->head.next)
        return;
    RenderListNode* node = list->head.next;
    while (node != &list->tail) {
        // Read before the node's link is reused for the free list, or the rest of the list would
        // be lost.
        RenderListNode* next = node->next;
        node->next = list->freeList;
        list->freeList = node;
        node = next;
    }
    list->head.next = &list->tail;
    list->tail.prev = &list->head;
}

int32_t RenderListCount(const RenderList* list)
{
    if (!list || !list->head.next)
        return 0;
    int32_t count = 0;
    for (const RenderListNode* node = list->head.next; node != &list->tail; node = node->next)
        ++count;
    return count;
}

void ClearVehicleAlphaList() { RenderListClear(GetRenderList(RENDER_LIST_VEHICLE_ALPHA)); }

void ClearFrameLists()
{
    // Relies on the four ids being consecutive in RenderListId; a new id placed between them would
    // be cleared here too.
    for (int32_t id = RENDER_LIST_BOAT_ALPHA; id <= RENDER_LIST_SPECIAL_MODELS; ++id)
        RenderListClear(GetRenderList(id));
}

EntityListFactors gEntityListFactors = {1.0f, 1.0f};

namespace {


// Model definition flags the listed entities read.
constexpr uint16_t kModelFlagNoDepthWrite = 0x08;
constexpr uint16_t kModelFlagAdditive = 0x04;

bool IsSpecialListModel(const CModelDef* def)
{
    static const uint32_t grasshouse = NameKeyUpperCase("grasshouse");
    static const uint32_t gasStation = NameKeyUpperCase("sw_gas01");
    return def && (def->nameKey == grasshouse || def->nameKey == gasStation);
}

// The alpha arrives as the address of a local in DrawFadingEntity. Atomics without the render flag
// are skipped here, a test the single-atomic path does not make.
SgAtomic* DrawAtomicWithAlpha(SgAtomic* atomic, void* alpha)
{
    if (atomic->base.object.flags & SG_ATOMIC_RENDER)
        RenderAtomicAlpha(atomic, *static_cast<int32_t*>(alpha));
    return atomic;
}

void DrawFadingEntity(CWorldEntity* entity, const CModelDef* def, float key)
{
    // The fade alpha can fall below the reference of 100 that RenderListedEntity uses for normal
    // draws, so the reference is lowered to 0.
    SgRenderStateSet(RS_ALPHA_REF, 0);
    int32_t alpha = ListedEntityAlpha(entity, key);
    entity->m_flags |= ENTITY_FLAG_BEING_DRAWN;
    const bool cullOff = !(entity->m_flags & kEntityFlagKeepCulling);
    if (cullOff)
        SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    // The result has to go back to ResetLighting after the draw, so the two calls stay paired
    // around it.
    const bool lit = entity->ApplyLighting();
    const bool additive = def && (def->flags & kModelFlagAdditive);
    if (additive)
        SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    if (entity->m_renderObject->type == SG_OBJECT_CLUMP)
        SgClumpForEachAtomic(reinterpret_cast<SgClump*>(entity->m_renderObject), DrawAtomicWithAlpha, &alpha);
    else
        RenderAtomicAlpha(reinterpret_cast<SgAtomic*>(entity->m_renderObject), alpha);
    if (additive)
        SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    entity->ResetLighting(lit);
    // Widened before the complement, so that the mask keeps the upper flag bits set.
    entity->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_BEING_DRAWN);
    // Runs even when culling was left alone, so back-face culling is on after each fading entity.
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}

void DrawLitEntity(CWorldEntity* entity)
{
    const bool lit = entity->ApplyLighting();
    entity->Draw();
    entity->ResetLighting(lit);
}

ListedEntityDrawFn gListedEntityDraw = DrawLitEntity;

bool AddToList(int32_t id, CWorldEntity* entity, float key)
{
    return RenderListInsert(GetRenderList(id), entity, RenderListedEntity, key);
}

} // namespace

// The alpha falls linearly with distance and reaches 0 at e + f. With both factors and the
// multiplier at 1, a linked entity of draw distance 100, model alpha 255 and a farther world limit
// has e = 100 and f = r = 22: full alpha up to 94.5, 204 at 100, 102 at 111 and 0 from 122.
int32_t ListedEntityAlpha(CWorldEntity* entity, float key)
{
    const CModelDef* def = entity->GetModel();
    if (!def)
        return 255;
    const CCollisionShape* shape = entity->GetCollisionShape();
    const float radius = shape ? shape->sphere.radius : 0.0f;
    const float m1 = gRenderDistances.drawMultiplier;
    const float f = gEntityListFactors.fadeFactor * 22.0f;
    float e = std::min(def->drawDistance * m1, gRenderDistances.worldFarDistance + radius);
    float r = f;
    if (!entity->m_lod) {
        const float b = std::min(def->drawDistance, e);
        // A larger r starts the fade nearer without moving its end. For b = 300, r is 30, so the
        // fade starts at 284.5 and still ends at 322.
        if (b > 150.0f)
            r = b / 15.0f + 10.0f;
        // Applied after r is chosen, so it shifts the fade without changing its width.
        if (entity->m_flags & kEntityFlagFarLod)
            e *= gEntityListFactors.lodFactor;
    }
    // A fade factor of 0 can make r zero; the entity then gets its full model alpha instead of a
    // division by zero.
    const float scale = r > 0.0f ? std::min(0.8f * (f + e - key) / r, 1.0f) : 1.0f;
    const int32_t alpha = static_cast<int32_t>(scale * static_cast<float>(def->alpha));
    return alpha < 0 ? 0 : alpha;
}

bool AddEntityToSortedList(CWorldEntity* entity, float key)
{
    if (!entity)
        return false;
    // A full special list falls through to the flag test, but a full list C or D is not replaced
    // by the other.
    if (IsSpecialListModel(entity->GetModel()) && AddToList(RENDER_LIST_SPECIAL_MODELS, entity, key))
        return true;
    return AddToList((entity->m_flags & kEntityFlagListD) ? RENDER_LIST_FLAGGED : RENDER_LIST_FADED, entity, key);
}

bool AddEntityToListC(CWorldEntity* entity, float key)
{
    return entity && AddToList(RENDER_LIST_FADED, entity, key);
}

bool InsertAlphaEntityBeforeWater(CWorldEntity* entity, float key)
{
    return entity && AddToList(RENDER_LIST_FLAGGED, entity, key);
}

// Null restores the default, so RenderListedEntity can call the pointer unchecked.
void SetListedEntityDraw(ListedEntityDrawFn draw) { gListedEntityDraw = draw ? draw : DrawLitEntity; }

void RenderListedEntity(void* item, float key)
{
    auto* entity = static_cast<CWorldEntity*>(item);
    // Listing does not check the render object, and DrawFadingEntity dereferences it.
    if (!entity || !entity->m_renderObject)
        return;
    const CModelDef* def = entity->GetModel();
    const bool noDepthWrite = def && (def->flags & kModelFlagNoDepthWrite);
    if (noDepthWrite)
        SgRenderStateSet(RS_DEPTH_WRITE, 0);
    if (entity->m_flags & kEntityFlagFading) {
        DrawFadingEntity(entity, def, key);
    } else {
        SgRenderStateSet(RS_ALPHA_REF, (currentArea != 0 || noDepthWrite) ? 0 : 100);
        gListedEntityDraw(entity);
    }
    if (noDepthWrite)
        SgRenderStateSet(RS_DEPTH_WRITE, 1);
}

void RenderBoatAndFadedLists()
{
    RenderList* faded = GetRenderList(RENDER_LIST_FADED);
    // From quality 2 the list is drawn twice, first without blended meshes and then without opaque
    // ones, so the opaque parts of all its entities come before any blended part. Each node's
    // callback therefore runs twice. Both skips end at 0, so later draws are complete.
    if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) < 2) {
        RenderListDraw(faded);
    } else {
        GlSkipBlendedMeshes(1);
        GlSkipOpaqueMeshes(0);
        RenderListDraw(faded);
        GlSkipBlendedMeshes(0);
        GlSkipOpaqueMeshes(1);
        RenderListDraw(faded);
        GlSkipOpaqueMeshes(0);
    }
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    RenderListDraw(GetRenderList(RENDER_LIST_BOAT_ALPHA));
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}

void RenderFlaggedEntityList() { RenderListDraw(GetRenderList(RENDER_LIST_FLAGGED)); }

void RenderSpecialModelList()
{
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    SetAmbientFrame();
    SetDirectionalOff();
    RenderListDraw(GetRenderList(RENDER_LIST_SPECIAL_MODELS));
    SgRenderStateSet(RS_FOG_ENABLE, 0);
}

bool AddPedWeapon(void* ped, RenderListDrawFn drawWeapon)
{
    // The list is unsorted and the key unused for order: nodes are appended and drawn from the
    // tail, so the last ped added is drawn first.
    return RenderListInsert(GetRenderList(RENDER_LIST_PED_WEAPONS), ped, drawWeapon, 0.0f);
}

void RenderPedWeapons()
{
    RenderList* list = GetRenderList(RENDER_LIST_PED_WEAPONS);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_ALPHA_REF, 20);
    RenderListDraw(list);
    // Peds have to be added again before each call.
    RenderListClear(list);
}

void DrawHeldWeapon(SgClump* weapon, int32_t weaponType, const SgMatrix& handBone)
{
    SgFrame* frame = weapon ? SgClumpGetFrame(weapon) : nullptr;
    if (!frame)
        return;
    *SgFrameGetMatrix(frame) = handBone;
    if (weaponType == 46) {
        const SgV3d offset = {0.1f, -0.15f, 0.0f};
        const SgV3d yAxis = {0.0f, 1.0f, 0.0f};
        SgFrameTranslate(frame, &offset, SG_COMBINE_PRE);
        SgFrameRotate(frame, &yAxis, 90.0f, SG_COMBINE_PRE);
    }
    // The bone matrix was written straight into the frame, so the frame must be marked before the
    // clump is drawn.
    SgFrameMarkDirty(frame);
    SgClumpRender(weapon);
}

void DrawHeldWeaponInOtherHand(SgClump* weapon, const SgMatrix& otherHandBone)
{
    SgFrame* frame = weapon ? SgClumpGetFrame(weapon) : nullptr;
    if (!frame)
        return;
    const SgV3d xAxis = {1.0f, 0.0f, 0.0f};
    const SgV3d offset = {0.04f, -0.05f, 0.0f};
    *SgFrameGetMatrix(frame) = otherHandBone;
    // The order matters: the translation is pre-combined after the half turn, so the offset is
    // turned as well, and its y of -0.05 becomes +0.05 along the bone's axis.
    SgFrameRotate(frame, &xAxis, 180.0f, SG_COMBINE_PRE);
    SgFrameTranslate(frame, &offset, SG_COMBINE_PRE);
    SgFrameMarkDirty(frame);
    SgClumpRender(weapon);
}
