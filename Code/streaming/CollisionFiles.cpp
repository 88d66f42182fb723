/*
 * Keeps a table of collision files and decides which of them the resource streamer should load or
 * drop. Slots are added by name, LoadAllOnce reads the files to learn their models, and
 * BuildAreaTree then enters the slots' rectangles in a tree. A position query walks that tree and
 * leaves its answer as `wanted` marks on the slots; the loop after it turns the marks into
 * requests, removals or a yes or no, and clears them. Marks and query area are shared state, so a
 * query and its loop must run as one unit.
 */
#include "Code/streaming/CollisionFiles.h"

#include <cstdint>
#include <cstdio>
#include <strings.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/RectTree.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"

static_assert(CCollisionFiles::FIRST_RESOURCE_ID == kFirstCollisionId);
static_assert(CCollisionFiles::NUM_SLOTS == kCollisionCount);

namespace {

// A flag byte starts at 0x80. Taking the slot gives (0x80 + 1) & 0x7F = 1, freeing it gives 0x81
// and taking it again gives 2, so the counter survives the free state.
struct SlotPool {
    CCollisionFileSlot slots[CCollisionFiles::NUM_SLOTS];
    char names[CCollisionFiles::NUM_SLOTS][24];   // as added, for messages
    uint8_t flags[CCollisionFiles::NUM_SLOTS]; // bit 7 free, low 7 bits reuse counter
    int32_t searchStart;
};

SlotPool* g_pool = nullptr;
CRectTreeNode* g_tree = nullptr;
CVec3 g_extraPosition;
bool g_extraPositionSet = false;
// Area of the running query, kept here because the tree callbacks receive just the point and the
// item.
int32_t g_queryArea = 0;
CCollisionShape g_staticShapes[CCollisionFiles::NUM_STATIC_SHAPES];
int32_t g_slotReadOnce = -1;   // the slot LoadAllOnce is reading

// A new slot's rectangle is inside out, minimum above maximum, so it contains no point until real
// bounds replace these.
const float kNewMin = 1000000.0f;
const float kNewMax = -1000000.0f;
// With the growth of 120 below, a file spanning x 0 to 100 is stored as -120 to 220. The plain
// test accepts that whole span, the margin of 80 leaves -40 to 140 and the margin of 110 leaves
// -10 to 110.
const float kWellInsideMargin = 80.0f;
const float kBlockingMargin = 110.0f;
const float kTreeGrowth = 120.0f;
const float kLookAheadSteps = 20.0f;
const uint8_t kRequestFlags = RESFLAG_KEEP | RESFLAG_PRIORITY;

bool IsUsed(int32_t slot)
{
    return g_pool && slot >= 0 && slot < CCollisionFiles::NUM_SLOTS && !(g_pool->flags[slot] & 0x80);
}

int32_t ResourceId(int32_t slot) { return CCollisionFiles::FIRST_RESOURCE_ID + slot; }

// The tree's item pointer holds the slot number itself: there is nothing to free, and it must not
// be dereferenced.
void* SlotItem(int32_t slot) { return reinterpret_cast<void*>(static_cast<intptr_t>(slot)); }
int32_t ItemSlot(void* item) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(item)); }

bool StartsWithNoCase(const char* name, const char* prefix)
{
    size_t n = 0;
    while (prefix[n]) n++;
    return strncasecmp(name, prefix, n) == 0;
}

// Prefixes accept longer names, so "int_la2" counts, while "props" and "props2" must match whole.
// The result hides a slot from queries in area 0.
bool IsInteriorName(const char* name)
{
    static const char* const kPrefixes[] = {"int_la", "int_sf", "int_veg", "int_cont", "gen_int1", "gen_int2",
                                            "gen_int3", "gen_int4", "gen_int5", "gen_intb", "savehous", "levelmap",
                                            "stadint"};
    for (const char* p : kPrefixes)
        if (StartsWithNoCase(name, p))
            return true;
    return strcasecmp(name, "props") == 0 || strcasecmp(name, "props2") == 0;
}

bool IsProceduralName(const char* name)
{
    return strcasecmp(name, "procobj") == 0 || strcasecmp(name, "proc_int") == 0 || strcasecmp(name, "proc_int2") == 0;
}

// The point handed to the tree's callbacks.
struct TreeQuery {
    float x, y;
};

// Marks the slot when the point lies in its rectangle, edges included. Area 0 passes over interior
// files; other areas accept both kinds. The mark is the result, and the return value stays 0.
int32_t InsideTest(void* query, void* item)
{
    const TreeQuery& q = *static_cast<const TreeQuery*>(query);
    CCollisionFileSlot* s = CCollisionFiles::GetSlot(ItemSlot(item));
    if (!s || (g_queryArea == 0 && s->interior))
        return 0;
    if (s->minX <= q.x && q.x <= s->maxX && s->minY <= q.y && q.y <= s->maxY)
        s->wanted = 1;
    return 0;
}

// Stricter than InsideTest: the point must be 80 units in from each edge, and interior files need
// a non-zero area, the others area 0.
int32_t WellInsideTest(void* query, void* item)
{
    const TreeQuery& q = *static_cast<const TreeQuery*>(query);
    CCollisionFileSlot* s = CCollisionFiles::GetSlot(ItemSlot(item));
    if (!s)
        return 0;
    if (s->minX + kWellInsideMargin <= q.x && q.x <= s->maxX - kWellInsideMargin &&
        s->minY + kWellInsideMargin <= q.y && q.y <= s->maxY - kWellInsideMargin &&
        (s->interior != 0) == (g_queryArea != 0))
        s->wanted = 1;
    return 0;
}

// Adds marks without clearing older ones, so RequestAround can combine several queries before its
// loop reads them. Without a tree nothing is marked.
void Query(float x, float y, int32_t areaCode, bool inside)
{
    if (!g_tree)
        return;
    g_queryArea = areaCode;
    TreeQuery q{x, y};
    g_tree->ForEachAtPoint(&q, inside ? InsideTest : WellInsideTest);
}

// The player as the streamer sees it.
CStreamerWorldView PlayerView()
{
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    return view;
}

// With a player the area is the player's; the plain inside test holds while that is the current area.
void QueryChosen(const CStreamerWorldView& view, float x, float y)
{
    if (view.hasPlayer) {
        int32_t area = view.playerArea;
        Query(x, y, area, area == currentArea);
    } else {
        Query(x, y, currentArea, true);
    }
}

bool HoldsWithMargin(const CCollisionFileSlot& s, const CVec3& p, float margin)
{
    return s.minX + margin <= p.x && p.x <= s.maxX - margin && s.minY + margin <= p.y && p.y <= s.maxY - margin;
}

// An area code of -1 means the player's area, or the current area without a player. An area other
// than the current one gets the stricter test.
void QueryForArea(const CVec3& position, int32_t areaCode)
{
    if (areaCode == -1) {
        const CStreamerWorldView view = PlayerView();
        areaCode = view.hasPlayer ? view.playerArea : currentArea;
    }
    Query(position.x, position.y, areaCode, areaCode == currentArea);
}

} // namespace

// Creates the pool and tree if they do not exist. "generic" is added first, so in a new pool it
// takes slot 0, which the position-driven loops leave out by starting at 1.
void CCollisionFiles::Init()
{
    if (!g_pool) {
        g_pool = new SlotPool();
        for (int32_t i = 0; i < NUM_SLOTS; i++)
            g_pool->flags[i] = 0x80;
        g_pool->searchStart = -1;
    }
    AddSlot("generic");
    if (!g_tree) {
        CRectTreeNode::InitPool();
        g_tree = new CRectTreeNode(CRectF{-3000.0f, 3000.0f, 3000.0f, -3000.0f}, 3);
    }
    g_extraPositionSet = false;
}

void CCollisionFiles::Shutdown()
{
    // The area tree's item lists come from the entity list-node pool; a game shut-down that destroyed the pools
    // took them with it.
    if (g_tree && !CEntityPools::ms_listNodePool)
        g_tree->ForgetItems();
    // Slots go before the pool and tree are deleted, because RemoveSlot works on both.
    if (g_pool) {
        for (int32_t i = 0; i < NUM_SLOTS; i++)
            if (IsUsed(i))
                RemoveSlot(i);
    }
    delete g_pool;
    g_pool = nullptr;
    delete g_tree;
    g_tree = nullptr;
}

// Returns the new slot, or -1 without a pool or with all slots taken. The search starts after
// searchStart and wraps to 0 once; reaching the end again means the pool is full.
int32_t CCollisionFiles::AddSlot(const char* name)
{
    if (!g_pool)
        return -1;
    int32_t i = g_pool->searchStart;
    bool wrapped = false;
    for (;;) {
        i++;
        if (i >= NUM_SLOTS) {
            if (wrapped)
                return -1;
            wrapped = true;
            i = 0;
        }
        if (g_pool->flags[i] & 0x80)
            break;
    }
    g_pool->flags[i] = static_cast<uint8_t>((g_pool->flags[i] + 1) & 0x7F);
    g_pool->searchStart = i;

    std::snprintf(g_pool->names[i], sizeof(g_pool->names[i]), "%s", name ? name : "");
    CCollisionFileSlot& s = g_pool->slots[i];
    s.minX = kNewMin;
    s.maxY = kNewMax;
    s.maxX = kNewMax;
    s.minY = kNewMin;
    // Last below first means the range is unknown: LoadFile takes it as a first read, and the loop
    // in UnloadFile runs zero times.
    s.firstModel = 32767;
    s.lastModel = -32768;
    s.refCount = 0;
    s.loaded = 0;
    s.wanted = 0;
    s.procedural = IsProceduralName(name) ? 1 : 0;
    s.interior = IsInteriorName(name) ? 1 : 0;
    return i;
}

int32_t CCollisionFiles::FindSlot(const char*)
{
    return -1;
}

void CCollisionFiles::RemoveSlot(int32_t slot)
{
    if (!IsUsed(slot))
        return;
    // Must come before the free bit is set, because UnloadFile finds the slot through GetSlot,
    // which returns null for a free one.
    if (g_pool->slots[slot].loaded)
        UnloadFile(slot);
    if (g_tree)
        g_tree->Erase(SlotItem(slot));
    g_pool->flags[slot] |= 0x80;
    if (slot < g_pool->searchStart)
        g_pool->searchStart = slot;
}

CCollisionFileSlot* CCollisionFiles::GetSlot(int32_t slot)
{
    return IsUsed(slot) ? &g_pool->slots[slot] : nullptr;
}

const char* CCollisionFiles::GetSlotName(int32_t slot)
{
    return IsUsed(slot) ? g_pool->names[slot] : "";
}

// Widens the range to take in the id: 400 on a new slot gives 400 to 400, then 350 gives 350 to
// 400. Ids that do not fit 16 bits are ignored.
void CCollisionFiles::ExtendModelRange(int32_t slot, int32_t modelId)
{
    CCollisionFileSlot* s = GetSlot(slot);
    if (!s || modelId < -32768 || modelId > 32767)
        return;
    if (modelId < s->firstModel) s->firstModel = static_cast<int16_t>(modelId);
    if (modelId > s->lastModel) s->lastModel = static_cast<int16_t>(modelId);
}

void CCollisionFiles::AddRef(int32_t slot)
{
    if (CCollisionFileSlot* s = GetSlot(slot))
        s->refCount++;
}

void CCollisionFiles::RemoveRef(int32_t slot)
{
    if (CCollisionFileSlot* s = GetSlot(slot))
        s->refCount--;
}

// Picks the reader by what is known: an unknown model range means a first read, a match with
// g_slotReadOnce a repeated full read, and otherwise the chunks are loaded for the known range. Of
// the three only the last reports failure, and `loaded` then keeps its value.
bool CCollisionFiles::LoadFile(int32_t slot, const uint8_t* buffer, uint32_t length)
{
    CCollisionFileSlot* s = GetSlot(slot);
    if (!s || !buffer)
        return false;
    if (s->lastModel < s->firstModel) {
        // First read: the chunks name the file's models and give its range.
        CDataFileLoader::LoadCollisionBuffer(buffer, length, slot);
    } else if (slot == g_slotReadOnce) {
        // Read again at a later level set-up: models defined since the first read join the range and get shapes.
        CDataFileLoader::LoadCollisionBuffer(buffer, length, slot, true);
    } else if (!CDataFileLoader::LoadCollisionChunks(buffer, length, slot))
        return false;
    s->loaded = 1;
    return true;
}

void CCollisionFiles::UnloadFile(int32_t slot)
{
    CCollisionFileSlot* s = GetSlot(slot);
    if (!s)
        return;
    s->loaded = 0;
    // The counter is 32 bits wide, so a lastModel of 32767 still ends the loop.
    for (int32_t id = s->firstModel; id <= s->lastModel; id++) {
        CModelDef* def = CModelDefStore::Get(id);
        // The range may also cover models of other files, so the shape's slot is checked before
        // its data is freed. The shape object keeps its box and sphere.
        if (def && (def->flags & CModelDef::FLAG_OWNS_COLLISION) && def->colShape && def->colShape->slot == slot)
            def->colShape->RemoveData();
    }
}

// Adds a second query point for RequestAround, which keeps it while `exact` is set and drops it at
// the end of a call without.
void CCollisionFiles::SetExtraPosition(const CVec3& position)
{
    g_extraPosition = position;
    g_extraPositionSet = true;
}

// Gathers marks from the given point, the extra position and the mission's entities, and only then
// requests and removes files in one pass. Removing any earlier could drop a file that a later
// source needs.
void CCollisionFiles::RequestAround(bool exact, float x, float y)
{
    if (!g_pool || CResourceStreamer::IsMapStreamingOff())
        return;
    const CStreamerWorldView view = PlayerView();
    if (!exact && view.hasPlayer && view.playerInVehicle) {
        x += kLookAheadSteps * view.playerVehicleMoveSpeed.x;
        y += kLookAheadSteps * view.playerVehicleMoveSpeed.y;
    }
    QueryChosen(view, x, y);
    if (g_extraPositionSet) {
        if (currentArea != -1)
            Query(g_extraPosition.x, g_extraPosition.y, currentArea, true);
        else
            QueryChosen(view, g_extraPosition.x, g_extraPosition.y);
    }
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries) {
        CWorldEntity* entity = nullptr;
        if (e.type == CMissionCleanupList::kPed) {
            CPedEntity* ped = CEntityPools::PedFromHandle(e.handle);
            if (ped && ped->pedState != 54 && ped->pedState != 55)
                entity = ped;
        } else if (e.type == CMissionCleanupList::kVehicle) {
            CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(e.handle);
            if (vehicle && vehicle->GetStatus() != 5)
                entity = vehicle;
        }
        if (entity && !(entity->m_flags & 0x60)) {
            const CVec3& p = entity->GetPosition();
            Query(p.x, p.y, entity->m_area, false);
        }
    }

    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        CCollisionFileSlot* s = GetSlot(i);
        if (!s)
            continue;
        // A mark, the procedural flag or a live reference is enough to keep a file. The second
        // branch is reached with the mark already 0, so it has nothing to clear.
        if (s->wanted || s->procedural || s->refCount > 0) {
            if (!s->loaded)
                CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
            s->wanted = 0;
        } else if (s->loaded) {
            CResourceStreamer::RemoveResource(ResourceId(i));
        }
    }
    if (!exact)
        g_extraPositionSet = false;
}

// Has the streamer load the needed files before it returns, where RequestAt merely queues them.
// Does nothing while the player's area differs from the current one.
void CCollisionFiles::EnsureLoadedAtPlayer(const CVec3& position)
{
    if (!g_pool || CResourceStreamer::IsMapStreamingOff())
        return;
    const CStreamerWorldView view = PlayerView();
    if (view.playerArea != currentArea)
        return;
    QueryChosen(view, position.x, position.y);
    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        CCollisionFileSlot* s = GetSlot(i);
        if (!s || !s->wanted)
            continue;
        if (HoldsWithMargin(*s, position, kBlockingMargin) &&
            CResourceStreamer::GetRecord(ResourceId(i)).state != RESSTATE_LOADED) {
            CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
            if (CGameCamera::GetFadeState() == 0 && CFrontEndOptions::ShowMessageScreen("LOADCOL", false, false))
                CGameApp::EndFrame(0);
            CFrameClock::BeginLongOperation();
            CResourceStreamer::LoadRequestedNow(true);
            CFrameClock::EndLongOperation();
        }
        s->wanted = 0;
    }
}

// Queues files without waiting. IsLoadedAt uses the same query and margin, so with equal arguments
// it checks the files requested here.
void CCollisionFiles::RequestAt(const CVec3& position, int32_t areaCode)
{
    if (!g_pool)
        return;
    QueryForArea(position, areaCode);
    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        CCollisionFileSlot* s = GetSlot(i);
        if (!s || !s->wanted)
            continue;
        if (HoldsWithMargin(*s, position, kBlockingMargin))
            CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
        s->wanted = 0;
    }
}

// Also true without a pool, and when no file holds the point with the margin: there is nothing to
// wait for.
bool CCollisionFiles::IsLoadedAt(const CVec3& position, int32_t areaCode)
{
    if (!g_pool)
        return true;
    QueryForArea(position, areaCode);
    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        CCollisionFileSlot* s = GetSlot(i);
        if (!s || !s->wanted)
            continue;
        s->wanted = 0;
        if (HoldsWithMargin(*s, position, kBlockingMargin) && !s->loaded) {
            // Returning early would leave marks on the later slots, and the next query's loop
            // would take them for its own.
            for (int32_t j = i + 1; j < NUM_SLOTS; j++)
                if (CCollisionFileSlot* later = GetSlot(j))
                    later->wanted = 0;
            return false;
        }
    }
    return true;
}

void CCollisionFiles::RemoveUnheld()
{
    for (int32_t i = 0; i < NUM_SLOTS; i++) {
        if (!IsUsed(i))
            continue;
        if (!(CResourceStreamer::GetRecord(ResourceId(i)).flags & RESFLAG_HOLDS))
            CResourceStreamer::RemoveResource(ResourceId(i));
    }
}

void CCollisionFiles::LoadAllOnce()
{
    // A replayed cache gives every shape its bounds without reading the files.
    if (CLevelCache::IsReplaying() && CLevelCache::ReplayShapes())
        return;
    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        if (!IsUsed(i))
            continue;
        // Loaded at once: a priority request.
        g_slotReadOnce = i;
        CResourceStreamer::RequestResource(ResourceId(i), RESFLAG_PRIORITY);
        CResourceStreamer::LoadRequestedNow(true);
        CResourceStreamer::RemoveResource(ResourceId(i));
    }
    // LoadFile compares this with the slot during the load, so it is set before each request is
    // carried out and reset here; later loads of a known file then take the chunk path.
    g_slotReadOnce = -1;
}

void CCollisionFiles::BuildAreaTree()
{
    if (!g_tree)
        return;
    for (int32_t i = 1; i < NUM_SLOTS; i++) {
        CCollisionFileSlot* s = GetSlot(i);
        if (!s)
            continue;
        // Bounds grow before they are recorded, so the recorded rectangle already contains the 120
        // units and a replayed slot must not be widened again.
        if (!CLevelCache::IsReplaying() || !CLevelCache::ReplayCollisionSlot(*s)) {
            s->minX -= kTreeGrowth;
            s->maxY += kTreeGrowth;
            s->maxX += kTreeGrowth;
            s->minY -= kTreeGrowth;
            CLevelCache::RecordCollisionSlot(*s);
        }
        // Erasing first keeps a repeated call from entering the slot twice.
        g_tree->Erase(SlotItem(i));
        g_tree->Insert(SlotItem(i), CRectF{s->minX, s->maxY, s->maxX, s->minY});
    }
}

void CCollisionFiles::LoadAroundFocus()
{
    const CVec3& focus = CPlayerRecord::GetFocusPosition(-1);
    RequestAround(false, focus.x, focus.y);
    CResourceStreamer::LoadRequestedNow(false);
}

void CCollisionFiles::ReleaseStaticShapes()
{
    for (CCollisionShape& s : g_staticShapes)
        s.RemoveData();
}

// An index out of range yields shape 0, so the caller gets a valid reference but may be sharing
// that shape.
CCollisionShape& CCollisionFiles::GetStaticShape(int32_t index)
{
    if (index < 0 || index >= NUM_STATIC_SHAPES)
        index = 0;
    return g_staticShapes[index];
}
