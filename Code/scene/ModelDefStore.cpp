/*
 * Keeps the model definitions in fixed arrays, one per kind, and reaches them through a table
 * indexed by model id. Adding a model takes the next element of its kind's array, initialises it
 * and stores it under its id. Searches by name go through a hash index that is rebuilt lazily,
 * after ms_namesChanged has been set. The shared 2D-effect records live here too and own the
 * textures, blocks and atomics they point to. A model-id cache records the results of a load's
 * name lookups in call order and replays them on a later load, so it depends on the lookups coming
 * in the same order.
 */
#include "Code/scene/ModelDefStore.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "Code/streaming/StartupSteps.h"

CModelSlot CModelDefStore::ms_models[kCount];
C2dEffect CModelDefStore::ms_effects[kEffectCapacity];
int32_t CModelDefStore::ms_effectCount;
// Where FindByName starts its search, so the answer for a name carried by several ids depends on
// the lookup before it.
int32_t CModelDefStore::ms_lastHit;
// Starts true because the zeroed index has no kNone slots, and Find needs one to end its probe.
// The first lookup therefore has to build the index.
bool CModelDefStore::ms_namesChanged = true;
// One past the highest id noted since the last Clear. It bounds the walk over the id table, and
// only Clear lowers it.
int32_t CModelDefStore::ms_idEnd = 0;

bool CModelDefStore::ms_storeLogOpen = false;
std::vector<CModelDefStore::StoredId> CModelDefStore::ms_storeLog;

void CModelDefStore::BeginStoreLog()
{
    ms_storeLog.clear();
    ms_storeLogOpen = true;
}

// Closes the log and hands it over sorted by id.
std::vector<CModelDefStore::StoredId> CModelDefStore::EndStoreLog()
{
    ms_storeLogOpen = false;
    std::vector<StoredId> log = std::move(ms_storeLog);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    ms_storeLog.clear();
    // Each id once, as it was before its first store.
    std::stable_sort(log.begin(), log.end(), [](const StoredId& a, const StoredId& b) { return a.id < b.id; });
    // The stable sort keeps stores of one id in their order, and unique keeps the first of each
    // run. Stores of 5 (undefined), 3 (defined), 5 (defined) become 3 (defined), 5 (undefined).
    log.erase(std::unique(log.begin(), log.end(), [](const StoredId& a, const StoredId& b) { return a.id == b.id; }),
              log.end());
    return log;
}

// Works out the id from the slot's address. A slot outside ms_models has no id and is ignored. The
// open flag is not tested here, so that is up to the caller.
void CModelDefStore::LogStore(const CModelSlot* slot, bool wasDefined)
{
    // Compared as integers, because ordering pointers into unrelated objects is not defined by the
    // language.
    const auto at = reinterpret_cast<uintptr_t>(slot);
    const auto first = reinterpret_cast<uintptr_t>(ms_models);
    if (at < first || at >= first + sizeof(ms_models))
        return;
    ms_storeLog.push_back({static_cast<int32_t>((at - first) / sizeof(CModelSlot)), wasDefined});
}

// Raises ms_idEnd to cover the slot's id. An id at or above ms_idEnd would be skipped by Clear,
// which stops there.
void CModelDefStore::NoteIdUsed(const CModelSlot* slot)
{
    const auto at = reinterpret_cast<uintptr_t>(slot);
    const auto first = reinterpret_cast<uintptr_t>(ms_models);
    if (at < first || at >= first + sizeof(ms_models))
        return;
    const auto id = static_cast<int32_t>((at - first) / sizeof(CModelSlot));
    if (id >= ms_idEnd)
        ms_idEnd = id + 1;
}

namespace {

// One fixed array of a kind and its count of used elements.
template <typename T, int32_t N>
struct KindArray {
    T items[N];
    int32_t count = 0;

    // Elements are handed out in order and never given back singly; null means the array is full.
    // The array does not move, so pointers to its elements stay valid.
    T* Take() { return count < N ? &items[count++] : nullptr; }
};

KindArray<CAtomicModelDef, CModelDefStore::kAtomicCapacity> g_atomics;
KindArray<CDamageableModelDef, CModelDefStore::kDamageableCapacity> g_damageables;
KindArray<CLowDetailModelDef, CModelDefStore::kLowDetailCapacity> g_lowDetails;
KindArray<CTimedModelDef, CModelDefStore::kTimedCapacity> g_timeds;
KindArray<CLowDetailTimedModelDef, CModelDefStore::kLowDetailTimedCapacity> g_lowDetailTimeds;
KindArray<CWeaponModelDef, CModelDefStore::kWeaponCapacity> g_weapons;
KindArray<CClumpModelDef, CModelDefStore::kClumpCapacity> g_clumps;
KindArray<CVehicleModelDef, CModelDefStore::kVehicleCapacity> g_vehicles;
KindArray<CPedModelDef, CModelDefStore::kPedCapacity> g_peds;

// Takes, initialises and publishes a definition; null for an id out of range or a full array.
template <typename T, int32_t N>
T* AddTo(KindArray<T, N>& array, int32_t id)
{
    // Checked before Take, so a bad id does not use up an element.
    if (id < 0 || id >= CModelDefStore::kCount)
        return nullptr;
    T* def = array.Take();
    if (!def)
        return nullptr;
    // The element may have served another id before Clear reset the count, so it is initialised
    // again before the table points to it.
    def->Init();
    CModelDefStore::ms_models[id] = def;
    return def;
}

// Reaches only counted elements, so it has to run before the count is set to zero.
template <typename T, int32_t N>
void ShutdownKind(KindArray<T, N>& array)
{
    for (int32_t i = 0; i < array.count; ++i)
        array.items[i].Shutdown();
}

template <typename T, int32_t N>
void ReleaseKindCollision(KindArray<T, N>& array)
{
    for (int32_t i = 0; i < array.count; ++i)
        array.items[i].ReleaseCollision();
}

// The ids of each name key, for the lookups by name: a hash of the keys in use, each with the ascending chain of the
// ids that carry it. Rebuilt from the id table on the first lookup after a change; answers are those of the scans.
struct NameIndex {
    // Even if every id had its own key, empty slots would remain, which is what ends the probe in
    // Find.
    static constexpr uint32_t kSlots = 32768; // a power of two, well above the id count
    static constexpr uint16_t kNone = 0xFFFF;
    uint32_t keys[kSlots];
    uint16_t first[kSlots]; // kNone: empty slot
    uint16_t last[kSlots];
    // The next higher id with the same key, indexed by id; kNone ends the chain.
    uint16_t next[CModelDefStore::kCount];

    // Walks the ids upwards and appends each at the tail, which keeps the chains ascending as the
    // range search and FindByName require. If ids 5, 90 and 400 share a key, first is 5, next[5]
    // is 90, next[90] is 400 and last is 400. A nameKey changed afterwards is not seen until
    // ms_namesChanged is set again.
    void Build()
    {
        // Filling with 0xFF bytes makes each 16-bit entry kNone. The other arrays need no
        // clearing, as they are read only after being written for a used slot or id.
        std::memset(first, 0xFF, sizeof(first));
        for (int32_t id = 0; id < CModelDefStore::IdEnd(); ++id) {
            const CModelDef* def = CModelDefStore::ms_models[id];
            if (!def)
                continue;
            next[id] = kNone;
            uint32_t slot = Find(def->nameKey);
            if (first[slot] == kNone) {
                keys[slot] = def->nameKey;
                first[slot] = last[slot] = static_cast<uint16_t>(id);
            } else {
                next[last[slot]] = static_cast<uint16_t>(id);
                last[slot] = static_cast<uint16_t>(id);
            }
        }
    }
    // The slot of a key, or the empty slot where it would go.
    uint32_t Find(uint32_t key) const
    {
        // The mask keeps 15 bits, so the higher bits are folded in first. Key 0x18003 gives
        // 0x18003 ^ 3 = 0x18000, hence slot 0. Collisions step to the next slot and wrap from the
        // last to slot 0.
        uint32_t slot = (key ^ (key >> 15)) & (kSlots - 1);
        while (first[slot] != kNone && keys[slot] != key)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    // The first id carrying the key, kNone when none does.
    uint16_t Head(uint32_t key) const { return first[Find(key)]; }
};
NameIndex g_names;

// Lookups must get the index through here, not from g_names directly, or they may read a stale
// one.
const NameIndex& Names()
{
    if (CModelDefStore::ms_namesChanged) {
        g_names.Build();
        CModelDefStore::ms_namesChanged = false;
    }
    return g_names;
}

constexpr int32_t kFixedModelFirst = 374;
constexpr int32_t kFixedModelLast = 381;

} // namespace

CAtomicModelDef* CModelDefStore::AddAtomic(int32_t id) { return AddTo(g_atomics, id); }
CDamageableModelDef* CModelDefStore::AddDamageable(int32_t id) { return AddTo(g_damageables, id); }
CTimedModelDef* CModelDefStore::AddTimed(int32_t id) { return AddTo(g_timeds, id); }
CWeaponModelDef* CModelDefStore::AddWeapon(int32_t id) { return AddTo(g_weapons, id); }
CClumpModelDef* CModelDefStore::AddClump(int32_t id) { return AddTo(g_clumps, id); }
CVehicleModelDef* CModelDefStore::AddVehicle(int32_t id) { return AddTo(g_vehicles, id); }
CPedModelDef* CModelDefStore::AddPed(int32_t id) { return AddTo(g_peds, id); }

// Groups the arrays by what GetModelType reports: damageable models inherit the atomic type, and
// low-detail timed models report the timed one. Unlisted types count as 0.
int32_t CModelDefStore::CountOfKind(int32_t modelType)
{
    switch (modelType) {
    case 1: return g_atomics.count + g_damageables.count;
    case 3: return g_timeds.count + g_lowDetailTimeds.count;
    case 4: return g_weapons.count;
    case 5: return g_clumps.count;
    case 6: return g_vehicles.count;
    case 7: return g_peds.count;
    case 8: return g_lowDetails.count;
    default: return 0;
    }
}

// Returns null for a null or unknown name and then leaves outId untouched.
CModelDef* CModelDefStore::FindByName(const char* name, int32_t* outId)
{
    if (!name)
        return nullptr;
    const uint32_t key = NameKeyUpperCase(name);
    const int32_t start = ms_lastHit >= 0 && ms_lastHit < kCount ? ms_lastHit : 0;
    // As the search from the last hit up to 19999 and then down to 0: the first id at or above it, else the nearest
    // below it.
    const NameIndex& names = Names();
    int32_t found = -1;
    // The chain ascends, so the loop stops at the first id not below start, or ends holding the
    // highest one below it. With ids 10, 50 and 90, a last hit of 60 gives 90, and so does 95.
    for (uint16_t id = names.Head(key); id != NameIndex::kNone; id = names.next[id]) {
        found = id;
        if (id >= start)
            break;
    }
    if (found < 0)
        return nullptr;
    ms_lastHit = found;
    if (outId)
        *outId = found;
    return ms_models[found];
}

// A miss writes id 0, which is also a valid id, so callers must test the returned pointer.
CModelDef* CModelDefStore::FindIdByName(const char* name, uint16_t* outId)
{
    int32_t id = 0;
    CModelDef* def = FindByName(name, &id);
    if (outId)
        *outId = def ? static_cast<uint16_t>(id) : 0;
    return def;
}

int32_t CModelDefStore::FindId(const char* name)
{
    int32_t id = -1;
    return FindByName(name, &id) ? id : -1;
}

// Gives the lowest id with the key, whatever the last hit was, and does not move ms_lastHit.
CModelDef* CModelDefStore::FindByKey(uint32_t key, int32_t* outId)
{
    const uint16_t id = Names().Head(key);
    if (id == NameIndex::kNone)
        return nullptr;
    if (outId)
        *outId = id;
    return ms_models[id];
}

// Both bounds are inclusive and are clamped to the table. The lowest match wins; with ids 10, 50
// and 90, the range 20 to 60 gives 50. ms_lastHit plays no part.
CModelDef* CModelDefStore::FindByNameInRange(const char* name, int32_t firstId, int32_t lastId)
{
    if (!name)
        return nullptr;
    const uint32_t key = NameKeyUpperCase(name);
    if (firstId < 0)
        firstId = 0;
    if (lastId >= kCount)
        lastId = kCount - 1;
    const NameIndex& names = Names();
    for (uint16_t id = names.Head(key); id != NameIndex::kNone && id <= lastId; id = names.next[id])
        if (id >= firstId)
            return ms_models[id];
    return nullptr;
}

bool CModelDefStore::IsVehicleOfType(int32_t id, int32_t vehicleType)
{
    CModelDef* def = Get(id);
    // The type test has to precede the cast, since only a vehicle definition has vehicleType.
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE &&
           static_cast<CVehicleModelDef*>(def)->vehicleType == vehicleType;
}

// Consecutive calls return neighbouring records, which keeps one model's effects contiguous if
// they are made without others in between. Null when the store is full.
C2dEffect* CModelDefStore::NewEffect()
{
    if (ms_effectCount >= kEffectCapacity)
        return nullptr;
    C2dEffect* e = &ms_effects[ms_effectCount++];
    // Records are reused after a release. Zeroing clears old pointers, which ReleaseEffects would
    // otherwise destroy if the new record were never filled in.
    std::memset(e, 0, sizeof(*e));
    return e;
}

// Empties the store, then defines the fixed models 374 to 381. Clearing first means these eight
// take the first elements of the atomic array.
void CModelDefStore::Reset()
{
    Clear();
    for (int32_t id = kFixedModelFirst; id <= kFixedModelLast; ++id) {
        CAtomicModelDef* def = AddAtomic(id);
        // Given as not owned, so ReleaseCollision only drops the pointer and does not delete the
        // shape.
        def->SetCollision(StaticCollisionShapeOfModel(id), false);
        def->SetTexDictionary("generic", "txd");
        def->drawDistance = 80.0f;
    }
}

// Destroys what the records own, by type: type 0 holds two textures, type 7 a byte block and an
// atomic. Other types own nothing here. The count ends at zero, so a second call does nothing.
void CModelDefStore::ReleaseEffects()
{
    for (int32_t i = 0; i < ms_effectCount; ++i) {
        C2dEffect& e = ms_effects[i];
        if (e.type == 0) {
            // Two eight-byte pointers, filling record bytes 48 to 63.
            for (int32_t offset : {48, 56}) {
                if (SgTexture* texture = static_cast<SgTexture*>(e.GetPointer(offset)))
                    SgTextureDestroy(texture);
                e.SetPointer(offset, nullptr);
            }
        } else if (e.type == 7) {
            // The block must have been allocated with new[] as bytes to match this; null is
            // allowed.
            delete[] static_cast<uint8_t*>(e.GetPointer(40));
            e.SetPointer(40, nullptr);
            if (SgAtomic* atomic = static_cast<SgAtomic*>(e.GetPointer(48))) {
                // The frame is fetched before the atomic is detached, as it could not be reached
                // through the atomic afterwards. Both are then destroyed separately.
                SgFrame* frame = SgAtomicGetFrame(atomic);
                SgAtomicSetFrame(atomic, nullptr);
                if (frame)
                    SgFrameDestroy(frame);
                SgAtomicDestroy(atomic);
            }
            e.SetPointer(48, nullptr);
        }
    }
    ms_effectCount = 0;
}

// Forgets the definitions without shutting them down or freeing their shapes. ShutdownAll and
// ReleaseAllCollision go by the counts, so they have to run before this if they are needed.
void CModelDefStore::Clear()
{
    ReleaseEffects();
    for (int32_t id = 0; id < ms_idEnd; ++id)
        ms_models[id] = nullptr;
    // Reset only after the loop above, which uses it as its bound.
    ms_idEnd = 0;
    NoteNamesChanged();
    g_atomics.count = g_damageables.count = g_lowDetails.count = g_timeds.count = g_lowDetailTimeds.count = 0;
    g_weapons.count = g_clumps.count = g_vehicles.count = g_peds.count = 0;
    ms_effectCount = 0;
    // Goes over the whole arrays, because the counts are already zero here.
    for (CLowDetailModelDef& def : g_lowDetails.items)
        def.lowDetailWord = 0;
    for (CLowDetailTimedModelDef& def : g_lowDetailTimeds.items)
        def.lowDetailWord = 0;
    ms_lastHit = 0;
}

// Shuts down the definitions before the effects are released and the counts cleared. The id table
// is left as it is; Clear empties that.
void CModelDefStore::ShutdownAll()
{
    ShutdownKind(g_atomics);
    ShutdownKind(g_damageables);
    ShutdownKind(g_lowDetails);
    ShutdownKind(g_timeds);
    ShutdownKind(g_lowDetailTimeds);
    ShutdownKind(g_weapons);
    ShutdownKind(g_clumps);
    ShutdownKind(g_vehicles);
    ShutdownKind(g_peds);
    ReleaseEffects();
    g_atomics.count = g_damageables.count = g_lowDetails.count = g_timeds.count = g_lowDetailTimeds.count = 0;
    g_weapons.count = g_clumps.count = g_vehicles.count = g_peds.count = 0;
    ms_effectCount = 0;
}

// The definitions stay counted and keep their ids; only their shapes go. Repeating the call is
// harmless because each pointer is null afterwards.
void CModelDefStore::ReleaseAllCollision()
{
    ReleaseKindCollision(g_atomics);
    ReleaseKindCollision(g_damageables);
    ReleaseKindCollision(g_lowDetails);
    ReleaseKindCollision(g_timeds);
    ReleaseKindCollision(g_lowDetailTimeds);
    ReleaseKindCollision(g_weapons);
    ReleaseKindCollision(g_clumps);
    ReleaseKindCollision(g_vehicles);
    ReleaseKindCollision(g_peds);
}

// ---- model-id cache

uint16_t* CModelIdCache::ms_ids;
// Position of the next entry to replay or record. Each lookup uses one entry, whether or not it
// finds a model.
int32_t CModelIdCache::ms_cursor;
char CModelIdCache::ms_fileName[64];
// Set by Close or a failed allocation. Open then does nothing more than store the name until
// ResetForLoad clears it.
bool CModelIdCache::ms_disabled;
// True while a list read from the file is replayed; false with a table present means results are
// being recorded.
bool CModelIdCache::ms_loaded;
// A replayed entry was changed, so Close has to write the file again.
bool CModelIdCache::ms_corrected;

namespace {

constexpr uint16_t kNoModel = 0xFFFF;

} // namespace

// Drops the table without writing it. Call it before Open to use the cache again after a Close.
void CModelIdCache::ResetForLoad()
{
    std::free(ms_ids);
    ms_ids = nullptr;
    ms_cursor = 0;
    ms_disabled = ms_loaded = ms_corrected = false;
    ms_fileName[0] = '\0';
}

// Leaves the cache in one of three states: replaying a list from the file, recording into a zeroed
// table when there is no usable file, or disabled when memory ran out.
void CModelIdCache::Open(const char* fileName)
{
    std::strncpy(ms_fileName, fileName ? fileName : "", sizeof(ms_fileName) - 1);
    // strncpy adds no terminator when the source fills the space; names are cut at 63 characters.
    ms_fileName[sizeof(ms_fileName) - 1] = '\0';
    if (ms_disabled || ms_ids)
        return;
    ms_cursor = 0;
    ms_loaded = ms_corrected = false;
    ms_ids = static_cast<uint16_t*>(std::calloc(kIdCapacity, sizeof(uint16_t)));
    if (!ms_ids) {
        ms_disabled = true;
        return;
    }
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_USER, &file, ms_fileName, OS_FILE_READ) != OS_FILE_OK)
        return;
    // Only a whole list is replayed; anything else is rebuilt.
    std::vector<uint8_t> bytes;
    if (OsFileSize(file) == kFileSize) {
        bytes.resize(kFileSize);
        // A failed read empties the buffer, so the size test below turns it into a fresh
        // recording.
        if (OsFileRead(file, bytes.data(), kFileSize) != OS_FILE_OK)
            bytes.clear();
    }
    OsFileClose(file);
    if (bytes.size() != static_cast<size_t>(kFileSize))
        return;
    // Little-endian 16-bit ids: on a little-endian host the file is the table.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(ms_ids, bytes.data(), kFileSize);
    } else {
        // Low byte first: bytes 0x76, 0x01 give 0x0176, which is id 374.
        for (int32_t i = 0; i < kIdCapacity; ++i)
            ms_ids[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    ms_loaded = true;
}

// Gives kNoModel without advancing once the table is used up or absent.
uint16_t CModelIdCache::NextId()
{
    if (!ms_ids || ms_cursor >= kIdCapacity)
        return kNoModel;
    return ms_ids[ms_cursor++];
}

// Takes the next recorded id and accepts it only if that model still carries the name's key. The
// entry is consumed even on a mismatch, which keeps later lookups in step.
CModelDef* CModelDefStore::FindByNameCached(const char* name, int32_t* outId)
{
    const uint16_t id = CModelIdCache::NextId();
    CModelDef* def = id == kNoModel ? nullptr : Get(id);
    if (!def || def->nameKey != NameKeyUpperCase(name))
        return nullptr;
    if (outId)
        *outId = id;
    return def;
}

// Finds a model by name in whichever state Open left the cache. Unlike FindByName, a miss sets
// outId to -1.
CModelDef* CModelIdCache::Lookup(const char* entryName, int32_t* outId)
{
    int32_t id = -1;
    if (!ms_ids) {
        CModelDef* def = CModelDefStore::FindByName(entryName, &id);
        if (outId)
            *outId = def ? id : -1;
        return def;
    }
    if (ms_loaded) {
        // Kept because the cached lookup moves the cursor past the entry that may need correcting.
        const int32_t position = ms_cursor;
        CModelDef* def = CModelDefStore::FindByNameCached(entryName, &id);
        if (!def) {
            // The recorded id does not fit the name: a recorded miss, or data that changed since the file was made.
            // The name decides, and a changed entry is written back at the end.
            def = CModelDefStore::FindByName(entryName, &id);
            // If entry 12 says 400 but the name is now found at 410, entry 12 becomes 410. A
            // recorded miss that still misses gives kNoModel again and changes nothing.
            const uint16_t now = def ? static_cast<uint16_t>(id) : kNoModel;
            if (position < kIdCapacity && ms_ids[position] != now) {
                ms_ids[position] = now;
                ms_corrected = true;
            }
        }
        if (outId)
            *outId = def ? id : -1;
        return def;
    }
    // Searching: the result is appended while there is room.
    CModelDef* def = CModelDefStore::FindByName(entryName, &id);
    // Once the table is full, lookups still work but are no longer recorded.
    if (ms_cursor < kIdCapacity)
        ms_ids[ms_cursor++] = def ? static_cast<uint16_t>(id) : kNoModel;
    if (outId)
        *outId = def ? id : -1;
    return def;
}

void CModelIdCache::Close()
{
    if (ms_disabled)
        return;
    // A replay that needed no correction leaves the file alone.
    if (ms_ids && (!ms_loaded || ms_corrected)) {
        // The whole table is written, including unused entries, since Open accepts only a file of
        // exactly this size.
        std::vector<uint8_t> out(kFileSize);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out.data(), ms_ids, kFileSize);
        } else {
            for (int32_t i = 0; i < kIdCapacity; ++i) {
                out[2 * i] = static_cast<uint8_t>(ms_ids[i]);
                out[2 * i + 1] = static_cast<uint8_t>(ms_ids[i] >> 8);
            }
        }
        OsFileReplace(ms_fileName, out.data(), out.size());
    }
    std::free(ms_ids);
    ms_ids = nullptr;
    ms_cursor = 0;
    ms_loaded = false;
    // From here Lookup searches by name directly, and another Close returns at once.
    ms_disabled = true;
}
