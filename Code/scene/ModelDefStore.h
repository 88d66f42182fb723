#pragma once
#include <cstdint>
#include <vector>

#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/VehicleModelDef.h"

// An entry of the model id table: reads as the definition pointer; every store into it marks the store's name index
// out of date, so that lookups by name see the table as it is.
class CModelSlot {
public:
    operator CModelDef*() const { return m_def; }
    CModelDef* operator->() const { return m_def; }
    CModelDef* operator=(CModelDef* def);
    CModelDef* operator=(const CModelSlot& other) { return *this = other.m_def; }

private:
    CModelDef* m_def = nullptr;
};

// One fixed array per kind of model definition, the model id table (ids 0 to 19999) and the 2D-effect store.
class CModelDefStore {
public:
    static constexpr int32_t kCount = 20000;
    static constexpr int32_t kAtomicCapacity = 14000;
    static constexpr int32_t kDamageableCapacity = 70;
    static constexpr int32_t kLowDetailCapacity = 1;
    static constexpr int32_t kTimedCapacity = 169;
    static constexpr int32_t kLowDetailTimedCapacity = 1;
    static constexpr int32_t kWeaponCapacity = 51;
    static constexpr int32_t kClumpCapacity = 92;
    static constexpr int32_t kVehicleCapacity = 212;
    static constexpr int32_t kPedCapacity = 278;
    static constexpr int32_t kEffectCapacity = 100;

    // The id table; null for unused ids.
    static CModelSlot ms_models[kCount];

    static CModelDef* Get(int32_t id) { return id >= 0 && id < kCount ? static_cast<CModelDef*>(ms_models[id]) : nullptr; }

    // Each takes the next element of its kind, calls Init and enters it at the id (replacing an earlier entry). Null
    // for an id outside 0..19999 or when the kind's array is full.
    static CAtomicModelDef* AddAtomic(int32_t id);
    static CDamageableModelDef* AddDamageable(int32_t id);
    static CTimedModelDef* AddTimed(int32_t id);
    static CWeaponModelDef* AddWeapon(int32_t id);
    static CClumpModelDef* AddClump(int32_t id);
    static CVehicleModelDef* AddVehicle(int32_t id);
    static CPedModelDef* AddPed(int32_t id);

    // Searches from the last hit up to 19999, then from the last hit down to 0; `outId` is untouched on a miss.
    static CModelDef* FindByName(const char* name, int32_t* outId = nullptr);
    // The same search; `outId` becomes 0 on a miss.
    static CModelDef* FindIdByName(const char* name, uint16_t* outId);
    static CModelDef* FindByKey(uint32_t key, int32_t* outId = nullptr);
    static CModelDef* FindByNameInRange(const char* name, int32_t firstId, int32_t lastId);
    // The model-id cache's replay: the next recorded id, checked against the name (see CModelIdCache).
    static CModelDef* FindByNameCached(const char* name, int32_t* outId);
    // The id of a name, -1 when no definition has it.
    static int32_t FindId(const char* name);

    static bool IsCarModel(int32_t id) { return IsVehicleOfType(id, 0); }
    static bool IsHeliModel(int32_t id) { return IsVehicleOfType(id, 3); }
    static bool IsPlaneModel(int32_t id) { return IsVehicleOfType(id, 4); }
    static bool IsBoatModel(int32_t id) { return IsVehicleOfType(id, 5); }

    // The 2D-effect store: records in file order.
    static C2dEffect* GetEffectStore() { return ms_effects; }
    static int32_t EffectCount() { return ms_effectCount; }
    // The next free record, or null when all 100 are used.
    static C2dEffect* NewEffect();
    // Every effect record gives back what it holds (light textures, a name block and its atomic); none are left.
    static void ReleaseEffects();

    // Empties every kind, the id table and the effect store.
    static void Clear();
    // Level load: empties every kind and the effect store, then sets up the eight fixed models 374 to 381.
    static void Reset();
    // Shuts every used definition down and frees what the effects hold.
    static void ShutdownAll();
    // Every used definition lets go of its collision, those a later one replaced in the id table too.
    static void ReleaseAllCollision();
    // Deletes every definition's scene object and drops the definitions.
    static void ReleaseAll() { ShutdownAll(); }
    // The vehicle models' shared "white" texture and env-map frame.
    static void ReleaseShared() { ReleaseVehicleSharedTextures(); }
    // The vehicle models' shared light textures.
    static void ReleaseTextures() { ReleaseVehicleLightTextures(); }

    static int32_t CountOfKind(int32_t modelType);
    // A definition's name or the id table changed: the name index is rebuilt before the next lookup by name.
    static void NoteNamesChanged() { ms_namesChanged = true; }
    static bool ms_namesChanged;
    // One past the highest id given a definition since the table was last cleared: every id from here on is null.
    static int32_t IdEnd() { return ms_idEnd; }
    static void NoteIdUsed(const CModelSlot* slot);
    // Between the two calls every store into the id table is logged: the ids stored into, ascending and each once,
    // with whether the id held a definition before its first store.
    struct StoredId {
        int32_t id;
        bool wasDefined;
    };
    static void BeginStoreLog();
    static std::vector<StoredId> EndStoreLog();
    static bool StoreLogOpen() { return ms_storeLogOpen; }
    static void LogStore(const CModelSlot* slot, bool wasDefined);
    static int32_t LastHit() { return ms_lastHit; }
    static void SetLastHit(int32_t id) { ms_lastHit = id; }

private:
    static bool IsVehicleOfType(int32_t id, int32_t vehicleType);

    static C2dEffect ms_effects[kEffectCapacity];
    static int32_t ms_effectCount;
    static int32_t ms_lastHit;
    static int32_t ms_idEnd;
    static bool ms_storeLogOpen;
    static std::vector<StoredId> ms_storeLog;
};

inline CModelDef* CModelSlot::operator=(CModelDef* def)
{
    const bool wasDefined = m_def != nullptr;
    m_def = def;
    CModelDefStore::NoteNamesChanged();
    if (def)
        CModelDefStore::NoteIdUsed(this);
    if (CModelDefStore::StoreLogOpen())
        CModelDefStore::LogStore(this, wasDefined);
    return def;
}

// Remembers which model id each archive entry resolved to, so that later level loads skip the name search. The file
// ("MODELS\\MINFO.BIN" in the user folder) is exactly kFileSize bytes: one u16 id per model entry in reading order,
// 0xFFFF for an entry that named no model, zeros after the last. An entry whose recorded id no longer fits its name is
// searched for by name and the corrected list is written back, so a stale file does not lose models.
class CModelIdCache {
public:
    static constexpr int32_t kIdCapacity = 20550;
    static constexpr int32_t kFileSize = 2 * kIdCapacity;

    // Reads the file when it is there; otherwise lookups search and Close writes the file.
    static void Open(const char* fileName);
    // The definition and id of an archive entry's name (without its extension); null and id -1 when none.
    static CModelDef* Lookup(const char* entryName, int32_t* outId);
    // Writes the file when it was not read or an entry was corrected, frees the list and disables the cache.
    static void Close();
    // The next recorded id, 0xFFFF past the list.
    static uint16_t NextId();

    static bool IsLoaded() { return ms_loaded; }
    static bool IsDisabled() { return ms_disabled; }
    static int32_t Cursor() { return ms_cursor; }
    // Back to the state at process start (enabled, nothing open).
    static void ResetForLoad();

private:
    static uint16_t* ms_ids;
    static int32_t ms_cursor;
    static char ms_fileName[64];
    static bool ms_disabled;
    static bool ms_loaded;
    static bool ms_corrected;   // a replayed entry was searched for and changed
};
