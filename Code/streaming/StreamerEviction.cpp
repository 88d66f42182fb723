/*
 * Frees streaming memory when a file about to be converted would exceed the budget. MakeSpaceFor
 * removes one unused resource at a time through RemoveLeastRequested, which tries the loaded list,
 * then ped and vehicle models and the drawables of far entities; when nothing more goes,
 * PurgeToSize sweeps the world sectors around the camera. Drawables come first because a model can
 * leave only when its reference count is zero. Entities with drawables sit on a list between two
 * fixed end nodes, newest near the head, and StreamerBuildDrawnList must run before that list is
 * used.
 */
#include <cmath>
#include <cstdio>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "OS/OsLog.h"

namespace {

// An entity with either of these bits set is passed over by the purge and by the search for a node
// to reuse in AddDrawnEntity.
constexpr uint64_t kEntityFlagsPurgeSpared = 0x24;
// In the second purge pass an entity with this bit skips the view test, so its drawable may go
// even while it is on screen.
constexpr uint64_t kEntityFlagPurgeInView = 0x200;
// In sectors, on each side of the camera's own, so the full window is 21 by 21.
constexpr int32_t kPurgeWindow = 10;

CResourceRecord& Rec(int32_t id) { return Streamer().records[id]; }

// Nodes 0 and 1 are the fixed ends of the list and carry no entity, so insertion and removal need
// no special case for an empty list. Usable nodes start at 2.
CDrawnEntityLink* Head() { return &Streamer().drawnNodes[0]; }
CDrawnEntityLink* Tail() { return &Streamer().drawnNodes[1]; }

// The node must be on the list, since both neighbours are written through. The fixed ends
// guarantee that a listed node has both.
void Unlink(CDrawnEntityLink* n)
{
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->next = n->prev = nullptr;
}

// The new node must be off the list, and at must not be the tail, which has no next node.
void InsertAfter(CDrawnEntityLink* at, CDrawnEntityLink* n)
{
    n->prev = at;
    n->next = at->next;
    at->next->prev = n;
    at->next = n;
}

bool IsModelId(int32_t id) { return id >= 0 && id < kModelCount; }

// A model's record sits on a list: it is loaded and no hold protects it.
bool ModelIsPurgeable(int32_t modelId) { return IsModelId(modelId) && StreamerIsOnList(modelId); }

// Removes the model when nothing references it any more; true when it went.
bool RemoveIfUnreferenced(int32_t modelId)
{
    if (!IsModelId(modelId) || Rec(modelId).state != RESSTATE_LOADED)
        return false;
    if (CResourceStreamer::Converter().GetModelRefCount(modelId) != 0)
        return false;
    CResourceStreamer::RemoveResource(modelId);
    ++Streamer().evictions;
    return true;
}

// The entity the player is in contact with keeps its drawable, unless the ped's first status bit
// is set.
bool IsPlayerContact(const CStreamerWorldView& view, const CWorldEntity* e)
{
    return e == view.playerContactEntity && !view.playerPedFirstStatusBit;
}

// An unknown model counts as distance 0, so only the fixed margins in EvictFarDrawable hold its
// drawable back.
float ModelDrawDistance(int32_t modelId)
{
    const CModelDef* def = CModelDefStore::Get(modelId);
    return def ? def->drawDistance : 0.0f;
}

float ModelCollisionRadius(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

// A model that may go when the walk of the loaded list reaches it.
bool FreeToGo(int32_t id)
{
    CResourceConverter& conv = CResourceStreamer::Converter();
    switch (CResourceStreamer::KindOf(id)) {
    case RESOURCE_MODEL:
        return conv.GetModelRefCount(id) == 0;
    // A block with no references may still be needed, so both tests must pass.
    case RESOURCE_ANIM_BLOCK: {
        const int32_t block = CResourceStreamer::IndexInKind(id);
        return conv.GetAnimBlockRefCount(block) == 0 && !CResourceStreamer::IsAnimBlockNeeded(block);
    }
    case RESOURCE_SCRIPT:
        return conv.IsStreamedScriptUnused(CResourceStreamer::IndexInKind(id));
    // Other kinds of resource are never removed by the walk of the loaded list.
    default:
        return false;
    }
}

// Eight loaded vehicles always allow a removal; five to seven do so only when the current area is
// not 0. With six loaded and area 0, none goes.
bool VehicleRuleAllows(const CStreamerWorldView&)
{
    const int32_t n = Streamer().loadedVehicleCount;
    return n >= 8 || (n >= 5 && currentArea != 0);
}

bool PedRuleAllows() { return Streamer().streamedPedCount >= 5; }

// Drops the drawable of e when the purge pass allows it; true when memory fell below the target.
bool PurgeEntity(CWorldEntity* e, bool secondPass, uint64_t target, const CStreamerWorldView& view)
{
    if (!e->m_renderObject || (e->m_flags & kEntityFlagsPurgeSpared) || !ModelIsPurgeable(e->m_modelIndex) ||
        IsPlayerContact(view, e))
        return false;
    // The first pass has no view test because it covers only rows behind the camera. The second
    // sweeps the whole window and spares what is on screen.
    if (secondPass && !(e->m_flags & kEntityFlagPurgeInView) && e->IsDrawnAndInView())
        return false;
    const int32_t model = e->m_modelIndex;
    // The drawable goes first, so that the reference test on the next line sees the count without
    // it. Other users of the model still keep it loaded.
    e->DestroyDrawable();
    RemoveIfUnreferenced(model);
    return Streamer().memoryInUse < target;
}

// State carried through one purge: done ends every nested loop as soon as memory falls below the
// target, and mark identifies the current pass.
struct PurgeScan {
    bool secondPass;
    uint64_t target;
    const CStreamerWorldView* view;
    uint16_t mark;
    bool done;
};

bool PurgeVisit(CWorldEntity* e, PurgeScan& scan)
{
    // An entity may be listed in several sectors; the mark ensures that it is handled once per
    // pass.
    if (e->m_scanMark == scan.mark)
        return false;
    e->m_scanMark = scan.mark;
    if (PurgeEntity(e, scan.secondPass, scan.target, *scan.view))
        scan.done = true;
    return scan.done;
}

void PurgeSector(int32_t col, int32_t row, PurgeScan& scan)
{
    // The window may reach past the edge of the world, and those sectors are skipped.
    if (col < 0 || row < 0 || col >= CWorldGrid::kSectorsAcross || row >= CWorldGrid::kSectorsAcross)
        return;
    CWorldSector* sector = CWorldGrid::GetSector(col, row);
    for (CEntityListNode* n = sector->buildings; n && !scan.done;) {
        // The next node is read before the visit, so the walk does not depend on this node once
        // the drawable has gone.
        CEntityListNode* next = n->next;
        PurgeVisit(static_cast<CWorldEntity*>(n->item), scan);
        n = next;
    }
    for (CEntityDListNode* n = sector->dummies; n && !scan.done;) {
        CEntityDListNode* next = n->next;
        PurgeVisit(static_cast<CWorldEntity*>(n->item), scan);
        n = next;
    }
    for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(col, row)->objects; n && !scan.done;) {
        CEntityDListNode* next = n->next;
        PurgeVisit(static_cast<CWorldEntity*>(n->item), scan);
        n = next;
    }
}

} // namespace

// Sets the list of drawn entities back to empty and makes all nodes except the two ends free. It
// can be called again: entities still listed first lose their pointers to nodes that are about to
// be reused.
void StreamerBuildDrawnList()
{
    StreamerState& s = Streamer();
    // Entities still listed from an earlier build lose their links before the nodes are reused.
    if (s.drawnBuilt) {
        for (CDrawnEntityLink* n = Head()->next; n && n != Tail(); n = n->next) {
            if (n->entity)
                n->entity->m_streamLink = nullptr;
        }
    }
    Head()->entity = Tail()->entity = nullptr;
    Head()->prev = nullptr;
    Head()->next = Tail();
    Tail()->prev = Head();
    Tail()->next = nullptr;
    s.drawnFree = nullptr;
    // Pushing from the last node down leaves node 2 at the front of the free list, so nodes are
    // handed out in ascending order.
    for (int32_t i = kDrawnEntityNodes - 1; i >= 2; --i) {
        CDrawnEntityLink& n = s.drawnNodes[i];
        n.entity = nullptr;
        n.prev = nullptr;
        n.next = s.drawnFree;
        s.drawnFree = &n;
    }
    s.drawnAnchor = Head();
    s.drawnBuilt = true;
}

// Brings memory in use strictly below the budget less the new file: with a budget of 64 MB and a
// 10 MB file, the loop runs until less than 54 MB is in use. A file as large as the budget gives a
// target of 0, which is never reached, so everything removable goes.
void CResourceStreamer::MakeSpaceFor(uint64_t bytes)
{
    StreamerState& s = Streamer();
    const uint64_t target = s.memoryBudget > bytes ? s.memoryBudget - bytes : 0;
    while (s.memoryInUse >= target) {
        // Resources flagged as area preload are spared here. The sector sweep is tried once, when
        // no single removal is left, and the loop then ends whether or not it was enough.
        if (!RemoveLeastRequested(RESFLAG_AREA_PRELOAD)) {
            PurgeToSize(target);
            if (s.memoryInUse >= target) {
                // The conversion goes ahead over budget; counted so that it can be reported.
                ++s.overBudgetConversions;
                OsLogFormat("Streaming: over budget by %llu bytes for a %llu-byte file",
                             static_cast<unsigned long long>(s.memoryInUse + bytes - s.memoryBudget),
                             static_cast<unsigned long long>(bytes));
            }
            break;
        }
    }
}

// Removes one resource and returns 1, or returns 0 when nothing could go. Resources whose flags
// meet the mask are spared in the list walk and in the drawable search, but the ped and vehicle
// removals do not look at it.
int32_t CResourceStreamer::RemoveLeastRequested(uint8_t mask)
{
    StreamerState& s = Streamer();
    for (int32_t id = Rec(kLoadedListTail).prev; id != kLoadedListHead && id >= 0;) {
        const int32_t prev = Rec(id).prev;
        if (!(Rec(id).flags & mask) && FreeToGo(id)) {
            RemoveResource(id);
            ++s.evictions;
            return 1;
        }
        id = prev;
    }

    CStreamerWorldView view;
    Converter().GetWorldView(view);
    // High above the ground, peds and vehicles are given up before any drawable, and five loaded
    // vehicles are enough whatever the current area.
    if (view.cameraHeightAboveGround > 50.0f) {
        if (PedRuleAllows() && RemoveStreamedPedModel())
            return 1;
        if (s.loadedVehicleCount >= 5 && RemoveLoadedVehicleModel())
            return 1;
    }
    // An area load skips this gentler round and goes straight to the drawables below, where its
    // flag lets any eligible entity be dropped whatever its distance.
    if (!s.areaLoad) {
        if (EvictFarDrawable(false, mask))
            return 1;
        if (PedRuleAllows() && RemoveStreamedPedModel())
            return 1;
        if (VehicleRuleAllows(view) && RemoveLoadedVehicleModel())
            return 1;
    }
    // The last round also drops drawables that are out of view, and then tries vehicles before
    // peds, the reverse of the round above.
    if (EvictFarDrawable(true, mask))
        return 1;
    if (VehicleRuleAllows(view) && RemoveLoadedVehicleModel())
        return 1;
    if (PedRuleAllows() && RemoveStreamedPedModel())
        return 1;
    return 0;
}

// Removes the first streamed ped model that is loaded, unheld and unreferenced. Nothing goes while
// no ped group is remembered or the population cheat is on.
int32_t CResourceStreamer::RemoveStreamedPedModel()
{
    StreamerState& s = Streamer();
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    if (s.rememberedGroup == -1 || view.populationCheatOn)
        return 0;
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot) {
        const int32_t id = s.streamedPeds[slot];
        if (!IsModelId(id) || Rec(id).state != RESSTATE_LOADED || (Rec(id).flags & RESFLAG_HOLDS))
            continue;
        if (Converter().GetModelRefCount(id) != 0)
            continue;
        RemoveResource(id);
        ++s.evictions;
        return 1;
    }
    return 0;
}

namespace {

// Removes the first loaded, unheld and unreferenced model of the list; 1 when one went.
int32_t RemoveFirstUnusedOf(const int16_t* ids, int32_t count)
{
    StreamerState& s = Streamer();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = ids[i];
        if (!IsModelId(id) || Rec(id).state != RESSTATE_LOADED || (Rec(id).flags & RESFLAG_HOLDS))
            continue;
        if (CResourceStreamer::Converter().GetModelRefCount(id) != 0)
            continue;
        CResourceStreamer::RemoveResource(id);
        ++s.evictions;
        return 1;
    }
    return 0;
}

int32_t RemoveFirstUnusedOf(const CModelIdList& list) { return RemoveFirstUnusedOf(list.ids, list.Count()); }

} // namespace

// Removes one unused vehicle model, trying the other cars, then the special cars, then the
// classified ones, and last the loaded vehicles found on none of these lists.
int32_t CResourceStreamer::RemoveLoadedVehicleModel()
{
    StreamerState& s = Streamer();
    if (RemoveFirstUnusedOf(CModelGroups::otherCars))
        return 1;
    const int32_t specials = CModelGroups::specialCars.Count();
    // With the switch on, special cars are touched only when more than two are listed; otherwise
    // one is enough.
    if (specials > (s.specialCarSwitch ? 2 : 0) && RemoveFirstUnusedOf(CModelGroups::specialCars))
        return 1;
    const CModelIdList classified = CModelGroups::classifiedCars;
    if (RemoveFirstUnusedOf(classified))
        return 1;
    // Models the lists had no room for.
    int16_t rest[kMaxLoadedVehicleModels];
    int32_t count = 0;
    for (int32_t i = 0; i < s.loadedVehicleCount; ++i) {
        const int32_t id = s.loadedVehicles[i];
        if (!CModelGroups::ListHas(CModelGroups::otherCars, id) && !CModelGroups::ListHas(CModelGroups::specialCars, id) &&
            !CModelGroups::ListHas(classified, id))
            rest[count++] = static_cast<int16_t>(id);
    }
    return RemoveFirstUnusedOf(rest, count);
}

// Walks from the oldest drawn entity and drops drawables until a model is actually removed. A
// result of 0 can still mean that drawables went, where other references kept their models.
int32_t CResourceStreamer::EvictFarDrawable(bool inViewCheck, uint8_t mask)
{
    StreamerState& s = Streamer();
    if (!s.drawnBuilt)
        return 0;
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    for (CDrawnEntityLink* n = Tail()->prev; n != Head();) {
        // Read before the drawable is destroyed, because that can hand the node back and relink it
        // into the free list.
        CDrawnEntityLink* prev = n->prev;
        CWorldEntity* e = n->entity;
        n = prev;
        if (!e || (e->m_flags & (ENTITY_FLAG_BEING_DRAWN | ENTITY_FLAG_KEEP_DRAWABLE)))
            continue;
        const int32_t model = e->m_modelIndex;
        if (!ModelIsPurgeable(model) || (Rec(model).flags & mask) || IsPlayerContact(view, e))
            continue;

        bool drop = s.areaLoad;
        if (!drop && inViewCheck) {
            // The test uses the topmost entity of the m_lod chain, so a drawable stays while the
            // entity at the top of its chain is in view.
            CWorldEntity* top = e;
            while (top->m_lod)
                top = top->m_lod;
            drop = !top->IsBoundingSphereInView();
        }
        // Entities of another area may go at any distance; area 13 is exempt from this test.
        if (!drop)
            drop = e->m_area != 13 && e->m_area != currentArea;
        if (!drop) {
            float d = ModelDrawDistance(model) * view.drawDistanceMultiplier;
            if (e->m_flags & ENTITY_FLAG_BIG)
                d *= view.farBuildingFactor;
            // Distance is measured from the linked lod entity when there is one, so entities
            // sharing it are judged from the same point.
            const CWorldEntity* from = e->m_lod ? e->m_lod : e;
            const CVec3 delta = from->GetPosition() - view.cameraPosition;
            const float dist = std::sqrt(delta.LengthSquared());
            // With a scaled draw distance of 100 and a fade factor of 1, the drawable goes beyond
            // 100 + 44 + 10 = 154. It also goes past the far clip plus the model's collision
            // radius, whichever is nearer.
            drop = dist > d + 44.0f * view.fadeFactor + 10.0f || dist > view.cameraFarClip + ModelCollisionRadius(e);
        }
        if (!drop)
            continue;
        e->DestroyDrawable();
        if (RemoveIfUnreferenced(model))
            return 1;
    }
    return 0;
}

// Destroys drawables sector by sector around the camera until memory in use is below the given
// size, or both passes are done. It gives no result, so the caller has to check the memory again.
void CResourceStreamer::PurgeToSize(uint64_t bytes)
{
    StreamerState& s = Streamer();
    if (s.memoryInUse < bytes)
        return;
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    const int32_t col = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(view.cameraPosition.x));
    const int32_t row = CWorldGrid::ClampSector(CWorldGrid::SectorRow(view.cameraPosition.y));
    // Rows run along the axis the camera faces most; ties go to y.
    const bool alongX = std::fabs(view.cameraForward.x) > std::fabs(view.cameraForward.y);
    const float facing = alongX ? view.cameraForward.x : view.cameraForward.y;
    const int32_t ahead = facing < 0.0f ? -1 : 1;

    PurgeScan scan{false, bytes, &view, 0, false};
    for (int32_t pass = 0; pass < 2 && !scan.done; ++pass) {
        scan.secondPass = pass == 1;
        // A fresh mark for each pass lets entities spared in the first pass be looked at again in
        // the second.
        scan.mark = CWorldGrid::ClaimScanValue();
        // First pass: the rows behind, from the far edge up to 2 away; second: from the far front edge back.
        const int32_t first = pass == 0 ? -kPurgeWindow : kPurgeWindow;
        const int32_t last = pass == 0 ? -2 : -kPurgeWindow;
        const int32_t step = pass == 0 ? 1 : -1;
        for (int32_t k = first; !scan.done; k += step) {
            // The sign turns the offset to the camera's facing: looking towards negative x, k =
            // -10 gives line = +10, which is behind.
            const int32_t line = k * ahead;
            for (int32_t c = -kPurgeWindow; c <= kPurgeWindow && !scan.done; ++c) {
                if (alongX)
                    PurgeSector(col + line, row + c, scan);
                else
                    PurgeSector(col + c, row + line, scan);
            }
            // Tested after the row is handled, so the last one is included: the first pass covers
            // 9 rows, the second 21.
            if (k == last)
                break;
        }
    }
}

// Puts an entity on the drawn list and returns its node, or null when the list is not built, the
// entity is null, a vehicle or a ped, or no node could be had.
CDrawnEntityLink* CResourceStreamer::AddDrawnEntity(CWorldEntity* entity)
{
    StreamerState& s = Streamer();
    if (!s.drawnBuilt || !entity)
        return nullptr;
    const uint8_t type = entity->GetType();
    if (type == ENTITY_TYPE_VEHICLE || type == ENTITY_TYPE_PED)
        return nullptr;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        if (CDrawnEntityLink* n = s.drawnFree) {
            s.drawnFree = n->next;
            n->entity = entity;
            // The anchor does not move here, so a later addition lands in front of this one:
            // adding B and then C after anchor A gives A, C, B.
            InsertAfter(s.drawnAnchor, n);
            return n;
        }
        if (attempt == 1)
            break;
        // No free node: the oldest entity that may lose its drawable gives its node up.
        for (CDrawnEntityLink* n = Tail()->prev; n != Head(); n = n->prev) {
            if (n->entity && !(n->entity->m_flags & kEntityFlagsPurgeSpared) && n->entity != entity) {
                // The second attempt relies on this putting the entity's node on the free list.
                // Only one entity is tried, so if no node comes free the result is null.
                n->entity->DestroyDrawable();
                break;
            }
        }
    }
    return nullptr;
}

// Moves a node behind the anchor and makes it the new anchor, so entities touched in turn keep
// that order: A, B, C. The anchor itself is left alone, as it cannot be inserted after itself.
void CResourceStreamer::TouchDrawnEntity(CDrawnEntityLink* node)
{
    StreamerState& s = Streamer();
    if (!node || !node->next || node == s.drawnAnchor)
        return;
    Unlink(node);
    InsertAfter(s.drawnAnchor, node);
    s.drawnAnchor = node;
}

void CResourceStreamer::RemoveDrawnEntity(CDrawnEntityLink* node)
{
    StreamerState& s = Streamer();
    if (!node || !node->next)
        return;
    // The anchor steps back to the previous node, so it never points at one that is being freed.
    // At worst it becomes the head.
    if (s.drawnAnchor == node)
        s.drawnAnchor = node->prev;
    Unlink(node);
    node->entity = nullptr;
    node->next = s.drawnFree;
    s.drawnFree = node;
}

// Moves the anchor back to the head, so the entities touched next go to the newest end, ahead of
// those touched earlier.
void CResourceStreamer::ResetDrawnEntityCursor()
{
    if (Streamer().drawnBuilt)
        Streamer().drawnAnchor = Head();
}

int32_t CResourceStreamer::DrawnEntityCount()
{
    if (!Streamer().drawnBuilt)
        return 0;
    int32_t n = 0;
    for (CDrawnEntityLink* l = Head()->next; l != Tail(); l = l->next)
        ++n;
    return n;
}

// Index 0 is the node next to the tail. An index past the last entity, or a negative one, gives
// null.
CWorldEntity* CResourceStreamer::DrawnEntityFromOldest(int32_t index)
{
    if (!Streamer().drawnBuilt || index < 0)
        return nullptr;
    for (CDrawnEntityLink* l = Tail()->prev; l != Head(); l = l->prev) {
        if (index-- == 0)
            return l->entity;
    }
    return nullptr;
}

int32_t CResourceStreamer::OverBudgetConversions() { return Streamer().overBudgetConversions; }
int32_t CResourceStreamer::EvictionCount() { return Streamer().evictions; }
int64_t CResourceStreamer::RequestCount() { return Streamer().requestsMade; }
