/*
 * Keeps the pool of placement-file slots and decides which of them the streamer should hold in
 * memory. RegisterLevelFile ties slots to a level file and its LOD table, and gets their bounds
 * from the level cache or by loading them once. After that, a rectangle tree finds the slots
 * around a point, Mark sets their wanted flags, and RequestAround, LoadWantedNearNow or
 * AreWantedLoadedAt act on those flags and clear them. The flags are shared, so a query must not
 * leave its marks for the next one. UnloadFile deletes what a load created, using the pool ranges
 * and slot stamps left by the loader.
 */
#include "Code/streaming/PlacementFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/objects/DummyObjectEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/PlacementStoreState.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/vehicles/ParkedCarSpawners.h"

// ResourceId adds the slot to FIRST_RESOURCE_ID, so start and length must match the streamer's own
// range or requests would reach other resources.
static_assert(CPlacementFiles::FIRST_RESOURCE_ID == kFirstPlacementId);
static_assert(CPlacementFiles::NUM_SLOTS == kPlacementCount);

namespace {

PlacementStore g_store;

// Inverted limits, minimum above maximum, so the first rectangle added replaces them.
constexpr float kUnknownMin = 1000000.0f;
constexpr float kUnknownMax = -1000000.0f;
// These take back part of the loader's margin. Of a 200 margin, a shrink of 190 leaves 10 units
// around the placed entities, 160 leaves 40 and 140 leaves 60; of a 350 margin, 190 leaves 160.
constexpr float kInteriorShrink = 140.0f;
constexpr float kOtherAreaShrink = 160.0f;
constexpr float kNearShrink = 190.0f;
constexpr float kHighInteriorZ = 900.0f;
constexpr uint8_t kRequestFlags = RESFLAG_KEEP | RESFLAG_PRIORITY;

const char* const kInteriorNames[] = {"gen_int1", "gen_int2", "gen_int3", "gen_int4", "gen_int5",
                                      "gen_intb", "savehous", "stadint",  "int_la",   "int_sf",
                                      "int_veg",  "int_cont", "levelmap"};

int32_t ResourceId(int32_t slot) { return CPlacementFiles::FIRST_RESOURCE_ID + slot; }

bool IsUsed(int32_t slot)
{
    // Bit 0x80 marks a free slot. This also covers a missing pool and an index out of range, so
    // GetSlot can be called with any number.
    return g_store.pool && slot >= 0 && slot < CPlacementFiles::NUM_SLOTS && !(g_store.pool->flags[slot] & 0x80);
}

// The tree stores the slot number itself in the pointer. Slot 0 becomes a null pointer, so an item
// must not be dereferenced or taken for missing when null.
void* SlotItem(int32_t slot) { return reinterpret_cast<void*>(static_cast<intptr_t>(slot)); }
int32_t ItemSlot(void* item) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(item)); }

// Edges count as inside. A box narrower than twice the shrink contains no point at all.
bool InsideShrunk(const CPlacementSlot& s, float x, float y, float shrink)
{
    return s.bounds[0] + shrink <= x && x <= s.bounds[2] - shrink && s.bounds[3] + shrink <= y &&
           y <= s.bounds[1] - shrink;
}

struct MarkQuery {
    float x, y; // the tree reads the point from the front of the record
    float z;
    int32_t area;
};

// Called by the tree for each slot it finds at the point. It only sets wanted and never clears it,
// so several Mark calls add up before the flags are used.
int32_t MarkSlot(void* query, void* item)
{
    const MarkQuery& q = *static_cast<const MarkQuery*>(query);
    CPlacementSlot* s = CPlacementFiles::GetSlot(ItemSlot(item));
    if (!s || !InsideShrunk(*s, q.x, q.y, 0.0f))
        return 0;
    // Area 0 counts as low at any height, another area only below z 900. Area 3 at z 950 therefore
    // takes the last branch, where only interior files within the 140 shrink are wanted.
    const bool low = q.area == 0 || q.z < kHighInteriorZ;
    bool wanted = false;
    if (low && q.area == currentArea) {
        // In the current area, ordinary files are wanted anywhere within their bounds, interior
        // ones only outside area 0 and closer in.
        wanted = s->interior ? q.area != 0 && InsideShrunk(*s, q.x, q.y, kInteriorShrink) : true;
    } else if (low) {
        // For a point in another area than the current one, interior files go with areas other
        // than 0 and ordinary files with area 0.
        wanted = InsideShrunk(*s, q.x, q.y, kOtherAreaShrink) && (s->interior != 0) == (q.area != 0);
    } else {
        wanted = s->interior && InsideShrunk(*s, q.x, q.y, kInteriorShrink);
    }
    if (wanted)
        s->wanted = 1;
    return 0;
}

void Mark(const CVec3& p, int32_t area)
{
    // -1 stands for the player's area, or the current area when there is no player.
    if (area == -1) {
        CStreamerWorldView view;
        CResourceStreamer::Converter().GetWorldView(view);
        area = view.hasPlayer ? view.playerArea : currentArea;
    }
    g_store.lastQueryArea = area;
    if (!g_store.tree)
        return;
    MarkQuery q{p.x, p.y, p.z, area};
    g_store.tree->ForEachAtPoint(&q, MarkSlot);
}

bool ResourceLoaded(int32_t slot) { return CResourceStreamer::GetRecord(ResourceId(slot)).state == RESSTATE_LOADED; }

void InsertIntoTree(int32_t slot)
{
    if (!g_store.tree)
        return;
    const CPlacementSlot& s = g_store.pool->slots[slot];
    // Erased first, so a slot entered again with new bounds does not appear in the tree twice.
    g_store.tree->Erase(SlotItem(slot));
    g_store.tree->Insert(SlotItem(slot), CRectF{s.bounds[0], s.bounds[1], s.bounds[2], s.bounds[3]});
}

} // namespace

PlacementStore& PlacementStoreState() { return g_store; }

void PlacementStoreEnterTree(int32_t slot)
{
    if (IsUsed(slot))
        InsertIntoTree(slot);
}

int32_t CPlacementFiles::ms_trainCrossingModel = -1;

// Can be called again: pool and tree are kept, while the LOD tables are freed and the per-level
// state is reset. Slots keep their names and bounds.
void CPlacementFiles::Init()
{
    if (!g_store.pool) {
        g_store.pool = new PlacementSlotPool();
        for (uint8_t& f : g_store.pool->flags)
            f = 0x80;
        // AddSlot steps forward before it looks, so -1 makes "generic" slot 0, the one
        // RequestAround leaves out.
        g_store.pool->searchStart = -1;
        AddSlot("generic");
    }
    if (!g_store.tree) {
        CRectTreeNode::InitPool();
        g_store.tree = new CRectTreeNode(CRectF{-3000.0f, 3000.0f, 3000.0f, -3000.0f}, 3);
    }
    for (PlacementLodTable& t : g_store.lodTables) {
        // Frees only the array of pointers; the entities in it are not deleted here.
        delete[] t.entries;
        t = PlacementLodTable{};
    }
    g_store.collection = nullptr;
    g_store.collected = 0;
    g_store.collectionCapacity = 0;
    g_store.secondFocusSet = false;
    g_store.skipped = 0;
}

// The order matters: the streamer lets go of its files first, then whatever is still loaded is
// unloaded, and only then do the pool and tree go, since UnloadFile reaches its slot through the
// pool. Resources with the RESFLAG_HOLDS flag are not removed through the streamer, but are still
// unloaded.
void CPlacementFiles::Shutdown()
{
    if (g_store.pool) {
        for (int32_t i = 0; i < NUM_SLOTS; ++i) {
            if (IsUsed(i) && !(CResourceStreamer::GetRecord(ResourceId(i)).flags & RESFLAG_HOLDS))
                CResourceStreamer::RemoveResource(ResourceId(i));
        }
        for (int32_t i = 0; i < NUM_SLOTS; ++i) {
            if (IsUsed(i) && g_store.pool->slots[i].loaded)
                UnloadFile(i);
        }
        for (int32_t i = 0; i < NUM_SLOTS; ++i) {
            if (IsUsed(i) && g_store.tree)
                g_store.tree->Erase(SlotItem(i));
        }
    }
    delete g_store.pool;
    g_store.pool = nullptr;
    for (PlacementLodTable& t : g_store.lodTables) {
        delete[] t.entries;
        t = PlacementLodTable{};
    }
    delete g_store.tree;
    g_store.tree = nullptr;
    g_store.collection = nullptr;
    g_store.secondFocusSet = false;
}

// Searches from the slot after the last one taken and wraps round once. Returns -1 when no slot is
// free.
int32_t CPlacementFiles::AddSlot(const char* name)
{
    if (!g_store.pool || !name)
        return -1;
    PlacementSlotPool& pool = *g_store.pool;
    int32_t i = pool.searchStart;
    bool wrapped = false;
    for (;;) {
        if (++i >= NUM_SLOTS) {
            if (wrapped)
                return -1;
            wrapped = true;
            i = 0;
        }
        if (pool.flags[i] & 0x80)
            break;
    }
    // Clears the free bit and steps the count in the low seven bits: 0x80 becomes 1.
    pool.flags[i] = static_cast<uint8_t>((pool.flags[i] + 1) & 0x7F);
    pool.searchStart = i;

    CPlacementSlot& s = pool.slots[i];
    s.bounds[0] = kUnknownMin;
    s.bounds[1] = kUnknownMax;
    s.bounds[2] = kUnknownMax;
    s.bounds[3] = kUnknownMin;
    std::snprintf(s.name, sizeof(s.name), "%s", name);
    // An empty range, first above last, so unloading a slot that placed nothing visits no
    // entities.
    s.firstBuilding = s.firstDummy = 32767;
    s.lastBuilding = s.lastDummy = -32768;
    s.lodTable = -1;
    s.interior = 0;
    s.loaded = 0;
    s.wanted = 0;
    // A new slot takes no part in streaming by position until RegisterLevelFile or
    // SetExcludeAfterUnload clears this.
    s.excluded = 1;
    s.excludeAfterUnload = 0;
    s.hasFarEntities = 0;
    return i;
}

int32_t CPlacementFiles::FindSlot(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        if (IsUsed(i) && strcasecmp(g_store.pool->slots[i].name, name) == 0)
            return i;
    }
    return -1;
}

CPlacementSlot* CPlacementFiles::GetSlot(int32_t slot) { return IsUsed(slot) ? &g_store.pool->slots[slot] : nullptr; }

// Binds the slots named after a level file to its LOD table and makes their bounds known. For
// "maps\\town.ipl" the base is "town" and slots whose names begin with "town_stream" match,
// whatever the case. Returns how many instances with a LOD were put into out; slots replayed from
// the cache add none.
int32_t CPlacementFiles::RegisterLevelFile(const char* path, int32_t lodTable, CWorldEntity** out, int32_t capacity)
{
    if (!path || !g_store.pool)
        return 0;
    const char* backslash = std::strrchr(path, '\\');
    if (!backslash)
        return 0;
    const char* dot = std::strchr(backslash + 1, '.');
    if (!dot)
        return 0;
    char base[32];
    const size_t len = static_cast<size_t>(dot - (backslash + 1));
    // Room for "_stream" and the terminator, 8 bytes in all, so a base name may have up to 24
    // characters.
    if (len + 8 > sizeof(base))
        return 0;
    std::memcpy(base, backslash + 1, len);
    base[len] = '\0';
    uint8_t interior = 0;
    for (const char* n : kInteriorNames)
        interior = interior || strcasecmp(base, n) == 0;
    std::strcat(base, "_stream");
    const size_t prefix = std::strlen(base);

    // PlaceInstance writes to the caller's array during the load below. It is detached before
    // returning, so that later loads cannot write to memory the store does not own.
    g_store.collection = out;
    g_store.collectionCapacity = out ? capacity : 0;
    g_store.collected = 0;
    bool requested = false;
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        CPlacementSlot* s = GetSlot(i);
        if (!s || strncasecmp(s->name, base, prefix) != 0)
            continue;
        s->lodTable = static_cast<int16_t>(lodTable);
        s->interior = interior;
        s->excluded = 0;
        if (CLevelCache::IsReplaying() && CLevelCache::ReplayPlacementSlot(i, *s)) {
            // A replayed slot gets its data from the cache without the file being read, so its
            // entities do not exist yet.
            s->loaded = 0;
            if (s->BoundsKnown())
                PlacementStoreEnterTree(i);
            continue;
        }
        // Recording, or a slot the cache holds no record of: read it now.
        CResourceStreamer::RequestResource(ResourceId(i), RESFLAG_KEEP);
        requested = true;
    }
    // The requests are carried out here, while the array is still attached; loading them later
    // would collect nothing.
    if (requested)
        CResourceStreamer::LoadRequestedNow(false);
    const int32_t collected = g_store.collected;
    g_store.collection = nullptr;
    g_store.collectionCapacity = 0;
    g_store.collected = 0;
    return collected;
}

int32_t CPlacementFiles::AllocLodTable(int32_t entries)
{
    if (entries <= 0)
        return -1;
    for (int32_t i = 0; i < MAX_LOD_TABLES; ++i) {
        PlacementLodTable& t = g_store.lodTables[i];
        if (t.entries)
            continue;
        // Zero-filled, so an entry not set yet reads as null and PlaceInstance skips the instances
        // that refer to it. A table is free when its entries pointer is null.
        t.entries = new CWorldEntity*[static_cast<size_t>(entries)]();
        t.count = entries;
        return i;
    }
    return -1;
}

CWorldEntity** CPlacementFiles::GetLodTable(int32_t index)
{
    return index >= 0 && index < MAX_LOD_TABLES ? g_store.lodTables[index].entries : nullptr;
}

int32_t CPlacementFiles::GetLodTableSize(int32_t index)
{
    return index >= 0 && index < MAX_LOD_TABLES ? g_store.lodTables[index].count : 0;
}

// Slots keep their table index after removal. An index of -1 matches the slots that have no table.
void CPlacementFiles::RemoveByLodTable(int32_t index)
{
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        const CPlacementSlot* s = GetSlot(i);
        if (s && s->lodTable == index)
            CResourceStreamer::RemoveResource(ResourceId(i));
    }
}

// Measures slots whose bounds are still unknown by loading and removing them one at a time, so
// their contents need not be in memory together. A file that placed nothing stays unknown and is
// read again on the next call.
void CPlacementFiles::EnsureBounds()
{
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        CPlacementSlot* s = GetSlot(i);
        if (!s || s->BoundsKnown())
            continue;
        if (CLevelCache::IsReplaying() && CLevelCache::ReplayPlacementSlot(i, *s)) {
            s->loaded = 0;
            if (s->BoundsKnown())
                PlacementStoreEnterTree(i);
            continue;
        }
        CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
        CResourceStreamer::LoadRequestedNow(true);
        CResourceStreamer::RemoveResource(ResourceId(i));
    }
}

// The regular pass: marks around the position, the second focus and the mission's peds and
// vehicles, then requests wanted files and removes loaded ones no longer wanted. Bit 0 of flags
// turns off the look-ahead and keeps the second focus for a later call.
void CPlacementFiles::RequestAround(uint32_t flags, const CVec3& position)
{
    if (!g_store.pool || CResourceStreamer::IsMapStreamingOff())
        return;
    CVec3 p = position;
    if (!(flags & 1)) {
        CStreamerWorldView view;
        CResourceStreamer::Converter().GetWorldView(view);
        if (view.playerInVehicle) {
            // Looks ahead along the vehicle's movement: a speed of 0.25 moves the query point 20
            // units.
            const float ax = 80.0f * view.playerVehicleMoveSpeed.x;
            const float ay = 80.0f * view.playerVehicleMoveSpeed.y;
            p.x += ax > 40.0f ? 40.0f : ax;
            p.y += ay > 40.0f ? 40.0f : ay;
        }
    }
    Mark(p, -1);
    if (g_store.secondFocusSet)
        Mark(g_store.secondFocus, currentArea);
    // Mission entities far from the player keep the map around them loaded. Handles that no longer
    // resolve give null and are passed over, as are attached entities.
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries) {
        CPhysicalEntity* entity = nullptr;
        if (e.type == CMissionCleanupList::kPed) {
            CPedEntity* ped = CEntityPools::PedFromHandle(e.handle);
            if (ped && !ped->attachedTo && ped->pedState != 54 && ped->pedState != 55)
                entity = ped;
        } else if (e.type == CMissionCleanupList::kVehicle) {
            CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(e.handle);
            const uint8_t status = vehicle ? vehicle->GetStatus() : 0;
            if (vehicle && !vehicle->attachedTo && status >= 2 && status <= 4)
                entity = vehicle;
        }
        if (entity && !(entity->m_flags & 0x60))
            Mark(entity->GetPosition(), entity->m_area);
    }

    // Starts at 1, so "generic" is neither requested nor removed here. Excluded slots are left to
    // RequestFile and RemoveFile.
    for (int32_t i = 1; i < NUM_SLOTS; ++i) {
        CPlacementSlot* s = GetSlot(i);
        if (!s || s->excluded)
            continue;
        if (s->wanted) {
            if (!s->loaded)
                CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
            s->wanted = 0;
        } else if (s->loaded) {
            CResourceStreamer::RemoveResource(ResourceId(i));
            // Ends the stay that SetExcludeAfterUnload granted: once removed, the file is not
            // requested by position again.
            if (s->excludeAfterUnload)
                s->excluded = 1;
        }
    }
    if (!(flags & 1))
        g_store.secondFocusSet = false;
}

// Loads on the spot the wanted files whose bounds, shrunk by 190, contain the position, and
// returns when they are in. Does nothing while the player is in another area than the current one.
void CPlacementFiles::LoadWantedNearNow(const CVec3& position)
{
    if (!g_store.pool || CResourceStreamer::IsMapStreamingOff())
        return;
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    if (view.hasPlayer && view.playerArea != currentArea)
        return;
    Mark(position, -1);
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        CPlacementSlot* s = GetSlot(i);
        if (!s || !s->wanted)
            continue;
        // Cleared before the tests below, so files that are passed over do not stay marked.
        s->wanted = 0;
        if (s->excluded || !InsideShrunk(*s, position.x, position.y, kNearShrink) || ResourceLoaded(i))
            continue;
        CResourceStreamer::RequestResource(ResourceId(i), kRequestFlags);
        if (view.cameraFadeState == 0 && CFrontEndOptions::ShowMessageScreen("LOADCOL", false, false))
            CGameApp::EndFrame(0);
        // The blocking load is bracketed as one long operation for the frame clock; the two calls
        // must stay paired.
        CFrameClock::BeginLongOperation();
        CResourceStreamer::LoadRequestedNow(true);
        CFrameClock::EndLongOperation();
    }
}

// Only asks and requests nothing. True when no wanted file near the position is missing, and also
// when there is no pool.
bool CPlacementFiles::AreWantedLoadedAt(const CVec3& position, int32_t area)
{
    if (!g_store.pool)
        return true;
    Mark(position, area);
    for (int32_t i = 0; i < NUM_SLOTS; ++i) {
        CPlacementSlot* s = GetSlot(i);
        if (!s || !s->wanted)
            continue;
        s->wanted = 0;
        if (InsideShrunk(*s, position.x, position.y, kNearShrink) && !s->loaded && !s->excluded) {
            // The early return would leave the marks of later slots set, and the next pass would
            // take them for its own, so they are cleared first.
            for (int32_t j = i + 1; j < NUM_SLOTS; ++j) {
                if (CPlacementSlot* later = GetSlot(j))
                    later->wanted = 0;
            }
            return false;
        }
    }
    return true;
}

// Holds until the next RequestAround without bit 0 has used it, so it must be set again for each
// such pass.
void CPlacementFiles::SetSecondFocus(const CVec3& position)
{
    g_store.secondFocus = position;
    g_store.secondFocusSet = true;
}

void CPlacementFiles::ClearSecondFocus() { g_store.secondFocusSet = false; }

void CPlacementFiles::RequestFile(int32_t slot)
{
    if (CPlacementSlot* s = GetSlot(slot)) {
        CResourceStreamer::RequestResource(ResourceId(slot), RESFLAG_KEEP);
        // Excluded so that RequestAround does not remove the file again when the position is far
        // away.
        s->excluded = 1;
    }
}

void CPlacementFiles::RemoveFile(int32_t slot)
{
    if (CPlacementSlot* s = GetSlot(slot)) {
        CResourceStreamer::RemoveResource(ResourceId(slot));
        // Excluded so that RequestAround does not bring the file back when the position is near.
        s->excluded = 1;
    }
}

// Lets the position decide about the file again, but only until RequestAround next removes it.
void CPlacementFiles::SetExcludeAfterUnload(int32_t slot)
{
    if (CPlacementSlot* s = GetSlot(slot)) {
        s->excluded = 0;
        s->excludeAfterUnload = 1;
    }
}

// Deletes what the slot's load created, but keeps the slot with its bounds, name and pool ranges,
// so the file can be loaded again.
void CPlacementFiles::UnloadFile(int32_t slot)
{
    CPlacementSlot* s = GetSlot(slot);
    if (!s)
        return;
    s->loaded = 0;
    // Objects made from this slot's dummies go back to them first.
    if (CEntityPool* objects = CEntityPools::ms_objectPool; objects && objects->AnyInUse()) {
        // These objects point at their dummies, so they must be dealt with before the loop below
        // deletes the dummies.
        for (int32_t i = 0; i < objects->m_count; ++i) {
            if (!objects->IsInUse(i))
                continue;
            auto* object = static_cast<CObjectEntity*>(objects->Slot(i));
            auto* dummy = static_cast<CDummyEntity*>(object->sourceDummy);
            if (!dummy || dummy->m_placementSlot != slot)
                continue;
            // The dummy takes over from the object first; after that the object leaves the grid
            // and is deleted.
            CDummyObjectEntity::TakeBackFromObject(dummy, object);
            CWorldGrid::RemoveEntity(object);
            delete object;
        }
    }
    struct Range {
        CEntityPool* pool;
        int32_t first, last;
    };
    const Range ranges[2] = {{CEntityPools::ms_buildingPool, s->firstBuilding, s->lastBuilding},
                             {CEntityPools::ms_dummyPool, s->firstDummy, s->lastDummy}};
    for (const Range& r : ranges) {
        if (!r.pool)
            continue;
        // The ranges can cover entities of other files, hence the slot check on each one. A
        // negative start is raised to 0, and the pool's size limits the end.
        for (int32_t i = r.first < 0 ? 0 : r.first; i <= r.last && i < r.pool->m_count; ++i) {
            if (!r.pool->IsInUse(i))
                continue;
            CWorldEntity* e = static_cast<CWorldEntity*>(r.pool->Slot(i));
            if (e->m_placementSlot == slot) {
                // The grid must drop its references before the delete, or it would be left with
                // pointers to freed memory.
                CWorldGrid::RemoveEntity(e);
                CWorldGrid::ForgetEntity(e);
                delete e;
            }
        }
    }
    // LoadFile adds the cars again on the next load, so keeping the old spawners would double
    // them.
    CParkedCarSpawners::RemoveForFile(slot);
}
