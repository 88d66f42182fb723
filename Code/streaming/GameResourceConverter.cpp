/*
 * Connects the resource streamer to the game's stores through one CResourceConverter object.
 * Convert turns a loaded file buffer into live data by passing it, wrapped in a memory stream
 * where needed, to the store of its kind, and Release takes that data out again. The other methods
 * answer the streamer's questions about reference counts, slots and names, or fill in a snapshot
 * of camera, zone, player and wanted state. The converter holds no data of its own: everything is
 * read from static stores, so the answers follow their state at the moment of the call, and a
 * missing model or pool gives a neutral value.
 */
#include "Code/streaming/ResourceConverter.h"

#include <cstdio>
#include <cstring>

#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgStream.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgUVAnim.h"
#include "Code/streaming/ModelFileLoader.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/worldfx/WorldRenderer.h"

namespace {

// The cheats that change the population; while one is on the streamer keeps its streamed ped models.
constexpr int32_t kStreamerPopulationCheats[] = {47, 48, 49, 50, 52, 53, 78, 83};


// In the user folder: the data folder may be read-only.
constexpr const char* kModelIdCacheFile = "MODELS\\MINFO.BIN";

// A model file: atomic kinds take the atomics out of its clump (after an optional UV-animation dictionary, current
// for the read), clump kinds keep the clump. The model's texture dictionary is current, with `texDbName` as the
// texture database to search.
bool ConvertModel(int32_t id, const uint8_t* data, uint32_t size, const char* texDbName)
{
    CModelDef* def = CModelDefStore::Get(id);
    if (!def || !data)
        return false;
    // The model's animation block is referenced for the length of the read, so that it counts as
    // in use while the model is being built. A negative index means the model has no block.
    const int32_t block = def->GetAnimFileIndex();
    if (block >= 0)
        CAnimLibrary::AddBlockRef(block);
    // The dictionary has to be current before the read, because the model's materials look up
    // their textures by name in it. It is not set back here.
    if (def->texDictSlot >= 0 && CTextureDictPool::IsCreated())
        CTextureDictPool::SetCurrent(def->texDictSlot, texDbName);

    // The stream argument wants a writable pointer, hence the cast; the stream is opened for
    // reading only.
    SgMemoryArg arg = {const_cast<uint8_t*>(data), size};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    int32_t ok = 0;
    // Kind 1 is the atomic kind. Only these files are checked for a leading UV-animation
    // dictionary; other kinds go straight to the clump reader.
    if (stream && def->GetSceneObjectKind() == 1) {
        SgDictSchema* schema = SgUVAnimGetDictSchema();
        SgDict* uvDict = nullptr;
        SgChunkInfo info;
        // Reading the chunk header moves the stream forward even when the chunk is something else.
        // That is why the stream is closed and opened again below instead of being read on.
        if (SgStreamReadChunkInfo(stream, &info) && info.type == SG_CHUNK_UVANIM_DICT) {
            uvDict = SgDictSchemaStreamReadDict(schema, stream);
            // The dictionary must be current while the model is read, so that materials can find
            // their UV animations by name.
            if (uvDict)
                SgDictSchemaSetCurrentDict(schema, uvDict);
        }
        // The model is read from the start of the file again.
        SgStreamClose(stream, nullptr);
        stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        if (stream)
            ok = LoadAtomicModel(stream, id);
        // Runs after a failed load too. The schema's current dictionary is cleared first, so it
        // does not keep a pointer to the destroyed one.
        if (uvDict) {
            SgDictSchemaSetCurrentDict(schema, nullptr);
            SgDictDestroy(uvDict);
        }
    } else if (stream) {
        ok = LoadClumpModel(stream, id);
    }
    if (stream)
        SgStreamClose(stream, nullptr);
    // Balances the AddBlockRef above. No return lies between the two, so the count is restored
    // whether or not the load worked.
    if (block >= 0)
        CAnimLibrary::RemoveBlockRef(block);
    return ok != 0;
}

// The texture database a dictionary of an archive belongs to: the archive's file name without folder and extension.
void DatabaseNameOfArchive(const char* archiveName, char* out, size_t outSize)
{
    // A null archive name is treated as an empty one and gives an empty database name.
    const char* name = archiveName ? archiveName : "";
    // The folder is cut off before the dot is searched, so a dot in a folder name does no harm.
    // "MODELS\\ABC.IMG" gives "ABC", and "A.B.IMG" gives "A.B", since only the last extension
    // goes. Only a backslash counts as a folder separator.
    if (const char* slash = std::strrchr(name, '\\'))
        name = slash + 1;
    std::snprintf(out, outSize, "%s", name);
    if (char* dot = std::strrchr(out, '.'))
        *dot = '\0';
}

// The owning stores call in here as they land; until then each service gives the neutral answer.
class CGameResourceConverter final : public CResourceConverter {
public:
    // Like the other model queries below, this accepts an id without a definition and answers with
    // a neutral value, here 0.
    int32_t GetModelType(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->GetModelType() : 0;
    }
    // -1 stands for no block, both for an unknown id and for a model without animations;
    // ConvertModel tests for the same negative range.
    int32_t GetModelAnimBlock(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->GetAnimFileIndex() : -1;
    }
    int32_t GetModelRefCount(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->refCount : 0;
    }
    int32_t GetTexDictRefCount(int32_t slot) override
    {
        // The pool test comes first because the streamer's questions can arrive without a pool. A
        // free slot counts as having no references.
        if (!CTextureDictPool::IsCreated() || CTextureDictPool::IsFree(slot))
            return 0;
        const CTextureDictSlot* s = CTextureDictPool::GetSlot(slot);
        return s ? s->refCount : 0;
    }
    uint16_t GetModelFlags(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->flags : 0;
    }
    int32_t GetModelTexDictSlot(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->texDictSlot : -1;
    }
    bool ModelHasSceneObject(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def && def->sceneObject;
    }
    int32_t ModelIdEnd() override { return CModelDefStore::IdEnd(); }
    void SetModelAlpha(int32_t id, uint8_t alpha) override
    {
        CModelDef* def = CModelDefStore::Get(id);
        // AsAtomic gives null for the other kinds of model, whose alpha is left as it is.
        if (def && def->AsAtomic())
            def->alpha = alpha;
    }
    // Opens the name cache for a run of FindModelByName calls; EndModelNameLookups closes it when
    // the run is over.
    void BeginModelNameLookups() override { CModelIdCache::Open(kModelIdCacheFile); }
    int32_t FindModelByName(const char* name) override
    {
        int32_t id = -1;
        // The id counts only when the lookup reports success; otherwise the answer is -1.
        return CModelIdCache::Lookup(name, &id) ? id : -1;
    }
    void EndModelNameLookups() override { CModelIdCache::Close(); }
    int32_t FindOrAddTexDictSlot(const char* name, const char* archiveName) override
    {
        if (!CTextureDictPool::IsCreated())
            return -1;
        const int32_t slot = CTextureDictPool::FindSlot(name);
        // A name that already has a slot keeps it along with its database; the archive matters
        // only for a name seen for the first time.
        if (slot >= 0)
            return slot;
        // Archive names longer than 31 characters are cut to fit, and snprintf still ends them
        // with a zero.
        char database[32];
        DatabaseNameOfArchive(archiveName, database, sizeof(database));
        return CTextureDictPool::AddSlot(name, database, 0);
    }
    bool TexDictSlotHasDictionary(int32_t slot) override
    {
        const CTextureDictSlot* s = CTextureDictPool::IsCreated() ? CTextureDictPool::GetSlot(slot) : nullptr;
        // A slot can exist with no dictionary loaded in it; only a loaded one gives true.
        return s && s->dictionary;
    }
    int32_t TexDictSlotEnd() override { return CTextureDictPool::SlotEnd(); }
    int32_t AddCollisionSlot(const char* name) override { return CCollisionFiles::AddSlot(name); }
    int32_t FindOrAddPlacementSlot(const char* name) override
    {
        const int32_t slot = CPlacementFiles::FindSlot(name);
        // Adding only after a failed search keeps one slot per name, even when several archives
        // hold the same file name.
        return slot >= 0 ? slot : CPlacementFiles::AddSlot(name);
    }
    uint32_t GetModelNameKey(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->nameKey : 0;
    }
    void SetModelName(int32_t id, const char* name) override
    {
        if (CModelDef* def = CModelDefStore::Get(id))
            def->SetName(name);
    }
    void ResetSpecialModel(int32_t id, const char* name) override
    {
        CModelDef* def = CModelDefStore::Get(id);
        if (!def)
            return;
        // A shared shape the definition line gave (a ped's, a weapon's) stays: the new file brings none, and a ped
        // without it would fall through the ground.
        CCollisionShape* shared = (def->flags & CModelDef::FLAG_OWNS_COLLISION) ? nullptr : def->colShape;
        // Init resets the definition, so the shared shape has to be picked up before this call and
        // attached again after it. It goes back as not owned, matching the flag tested above; a
        // shape the model owned is not carried over.
        def->Init();
        if (shared)
            def->SetCollision(shared, false);
        if (!CTextureDictPool::IsCreated())
            return;
        // A dictionary slot with the new model's name is used when there is one, searched in
        // "vrx3"; otherwise the model falls back to the "generic" dictionary.
        if (CTextureDictPool::FindSlot(name) >= 0)
            def->SetTexDictionary(name, "vrx3");
        else
            def->SetTexDictionary("generic", "txd");
    }
    void HoldTexDict(int32_t slot, bool hold) override
    {
        if (!CTextureDictPool::IsCreated() || !CTextureDictPool::GetSlot(slot))
            return;
        // Each hold adds one reference and each release takes one away, so calls must come in
        // pairs. The held reference also shows up in GetTexDictRefCount.
        if (hold)
            CTextureDictPool::AddRef(slot);
        else
            CTextureDictPool::RemoveRef(slot);
    }
    // Deletes the peds and objects that use the model and may go, to bring its reference count
    // down. Entities that must stay are skipped, so the count can still be above 0 on return and
    // the caller has to check it.
    void DeleteRemovableUsers(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        if (!def)
            return;
        if (const CEntityPool* peds = CEntityPools::ms_pedPool) {
            // The count is read from the definition on each pass, and deleting a user can lower
            // it, so the loop stops as soon as nothing uses the model.
            for (int32_t i = 0; i < peds->m_count && def->refCount > 0; ++i) {
                // The in-use test comes before the slot is treated as a ped, because a free slot
                // holds no live object.
                auto* ped = peds->IsInUse(i) ? static_cast<CPedEntity*>(peds->Slot(i)) : nullptr;
                // Players and peds that something else owns are spared. The rest go through the
                // script engine's delete instead of a plain delete.
                if (ped && ped->m_modelIndex == id && !ped->IsPlayerType() && ped->IsUnowned())
                    CScriptEngine::DeletePed(ped);
            }
        }
        if (const CEntityPool* objects = CEntityPools::ms_objectPool) {
            for (int32_t i = 0; i < objects->m_count && def->refCount > 0; ++i) {
                auto* object = objects->IsInUse(i) ? static_cast<CObjectEntity*>(objects->Slot(i)) : nullptr;
                if (object && object->m_modelIndex == id && object->CanBeRemoved()) {
                    // The object leaves the world and the moving list before its memory is freed;
                    // otherwise those lists would point at a deleted object.
                    object->RemoveFromWorld();
                    object->LeaveMovingList();
                    delete object;
                }
            }
        }
    }
    int32_t RegisterAnimBlock(const char* name) override { return CAnimLibrary::RegisterBlock(name); }
    int32_t CarRecordingIndex(const char* name) override { return CCarRecordings::RegisterRecording(name); }
    int32_t AddStreamedScript(const char* name) override { return CStreamedScriptStore::AddName(name); }
    void ResetStreamedScripts() override { CStreamedScriptStore::Init(); }
    void ClearStreamedScriptUses() override { CStreamedScriptStore::ClearUseCounts(); }
    void ResetVehicleModelUses(int32_t modelId) override
    {
        // The cast is valid only for vehicle models, so the type is tested first; other ids are
        // ignored.
        if (CModelDef* def = CModelDefStore::Get(modelId); def && def->GetModelType() == MODEL_TYPE_VEHICLE)
            static_cast<CVehicleModelDef*>(def)->recentUses = 0;
    }
    bool IsStreamedScriptUnused(int32_t slot) override
    {
        // The range is checked before the array is read. A slot outside it gives false, so it is
        // not reported as unused.
        return slot >= 0 && slot < CStreamedScriptStore::kSlotCount && CStreamedScriptStore::slots[slot].useCount == 0;
    }
    static bool LoadStreamedScript(int32_t slot, const uint8_t* data, uint32_t size)
    {
        SgMemoryArg arg{const_cast<uint8_t*>(data), size};
        SgStream stream;
        // With a stream the function provides itself, SgStreamInit needs no close afterwards, as
        // in LoadRoadArea below.
        if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
            return false;
        return CStreamedScriptStore::LoadFromStream(&stream, slot);
    }
    // Passes the buffer to the reader of its kind and returns whether that worked. The database
    // name is used for models only.
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDbName) override
    {
        if (kind == RESOURCE_MODEL)
            return ConvertModel(index, data, size, texDbName);
        if (kind == RESOURCE_COLLISION)
            return CCollisionFiles::LoadFile(index, data, size);
        if (kind == RESOURCE_PLACEMENT)
            return CPlacementFiles::LoadFile(index, data, size);
        // The index is not passed on here: the animation reader gets just the file's contents.
        if (kind == RESOURCE_ANIM_BLOCK)
            return LoadAnimBlock(data, size);
        if (kind == RESOURCE_PATH_AREA)
            return LoadRoadArea(index, data, size);
        if (kind == RESOURCE_SCRIPT)
            return LoadStreamedScript(index, data, size);
        if (kind == RESOURCE_CAR_RECORDING)
            return LoadCarRecording(index, data, size);
        // Kinds without a reader above, texture dictionaries among them, count as converted
        // because there is nothing to do for them here.
        return true;
    }
    // The counterpart of Convert. For a model only the scene object goes; the definition stays, so
    // its id, name and flags can still be asked for and the file loaded again later.
    void Release(EResourceKind kind, int32_t index) override
    {
        if (kind == RESOURCE_MODEL) {
            if (CModelDef* def = CModelDefStore::Get(index))
                def->DeleteSceneObject();
        } else if (kind == RESOURCE_TEXDICT) {
            // Without a pool there is no slot to clear, so the request is dropped.
            if (CTextureDictPool::IsCreated())
                CTextureDictPool::ClearSlot(index);
        } else if (kind == RESOURCE_COLLISION)
            CCollisionFiles::UnloadFile(index);
        else if (kind == RESOURCE_PLACEMENT)
            CPlacementFiles::UnloadFile(index);
        else if (kind == RESOURCE_ANIM_BLOCK)
            CAnimLibrary::RemoveBlock(index);
        else if (kind == RESOURCE_PATH_AREA)
            CRoadNetwork::UnloadArea(index);
        else if (kind == RESOURCE_SCRIPT)
            CStreamedScriptStore::Free(index);
        // A car recording's block belongs to the recording store, which frees it.
    }
    int32_t GetAnimBlockRefCount(int32_t block) override { return CAnimLibrary::GetBlockRefCount(block); }
    static bool LoadRoadArea(int32_t area, const uint8_t* data, uint32_t size)
    {
        // A read stream over the buffer, kept on the stack: a memory read stream holds nothing to release.
        SgMemoryArg arg{const_cast<uint8_t*>(data), size};
        SgStream stream;
        if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
            return false;
        return CRoadNetwork::LoadArea(&stream, area);
    }
    static bool LoadCarRecording(int32_t index, const uint8_t* data, uint32_t size)
    {
        SgMemoryArg arg{const_cast<uint8_t*>(data), size};
        SgStream stream;
        if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
            return false;
        // The recording reader gets the byte count as well as the stream, converted to the signed
        // type it takes.
        return CCarRecordings::LoadRecording(&stream, index, static_cast<int32_t>(size));
    }
    static bool LoadAnimBlock(const uint8_t* data, uint32_t size)
    {
        SgMemoryArg arg{const_cast<uint8_t*>(data), size};
        // This stream is allocated by SgStreamOpen, unlike the stack streams of the other loaders,
        // so it has to be closed on the way out.
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        if (!stream)
            return false;
        const bool ok = CAnimLibrary::ReadAnimFile(stream, true, nullptr);
        SgStreamClose(stream, nullptr);
        // Runs once the file's animations have been read, and also after a failed read; only the
        // read decides the result.
        CAnimLibrary::BuildTemplateGroups();
        return ok;
    }
    bool IsCutsceneRunning() override { return CCutscenePlayer::cutsceneRunning != 0; }
    bool IsSmallDevice() override { return RenderQueueIsSmallDevice(); }
    void FlushRenderCleanup() override
    {
        // Without a running queue there is nothing to clean up.
        if (gRenderQueue)
            RqAppendWords(rqCleanup, nullptr, 0);
    }
    // The same update as the timed version below, with no time passed and the front end taken as
    // up. The two parameters of UpdateResidency come in the opposite order to those of
    // UpdateTextureResidencyTimed.
    void UpdateTextureResidency() override { TextureDatabase::UpdateResidency(true, 0.0f); }
    void UpdateTextureResidencyTimed(float seconds, bool frontendUp) override
    {
        TextureDatabase::UpdateResidency(frontendUp, seconds);
    }
    int32_t PickZonePedModel() override { return CPedSpawner::PickModelToStream(); }
    // Writes only the fields whose source exists and leaves the others as the caller passed them.
    // The masks and the cheat flag are added to, not reset, and gangAtWarNearby must come in
    // negative, so each call needs a freshly initialised view.
    void GetWorldView(CStreamerWorldView& view) override
    {
        view.cameraPosition = CGameCamera::GetPosition();
        view.cameraForward = CGameCamera::cameraMatrix.forward;
        view.cameraTarget = CGameCamera::GetPosition();
        // The target is the camera's own position here, so this is the camera's height over the
        // ground: at z 30 above ground at 10 it is 20.
        view.cameraHeightAboveGround = view.cameraTarget.z - CGameCamera::GetTargetGroundLevel(0);
        view.cameraFarClip = CEnvironmentCycle::current.farClip;
        view.cameraFadeState = CGameCamera::GetFadeState();
        // Asked only on the frame the streamer reads it.
        if ((CFrameClock::frameCounter & 127) == 106)
            view.specialCarNodeNear = CRoadNetwork::IsWaterNodeNear(view.cameraTarget.x, view.cameraTarget.y, 80.0f);
        view.farDistance = CWorldRenderer::farClip;
        view.drawDistanceMultiplier = CGameCamera::lodDistanceScale;
        view.farBuildingFactor = CWorldRenderer::lodDistanceScale;
        view.fadeFactor = CWorldRenderer::fadeRangeScale;
        view.weatherCategory = CWeatherSystem::Category();
        // The zone fields are valid only together with populationZoneKnown, which needs both a
        // zone record and a zone type that is not negative.
        if (const CZoneInfo* zone = CPedSpawner::zoneRecord; zone && CPedSpawner::zoneType >= 0) {
            view.populationZoneKnown = true;
            view.zoneRecordFlags = static_cast<uint8_t>(zone->GetFlags() & 3);
            view.zoneGroup = CPedSpawner::zoneType;
            view.popTimeSlot = CPedSpawner::timeSlot;
            view.popDayKind = CPedSpawner::weekend;
            view.popZoneType = CPedSpawner::zoneType;
            // Sets one bit per gang with a value above 0 in this zone: gangs 0 and 3 give 1 + 8 =
            // 9. Ten gangs fit the 16-bit mask.
            for (int32_t g = 0; g < 10; ++g)
                if (zone->values[g] != 0)
                    view.gangDensityMask = static_cast<uint16_t>(view.gangDensityMask | (1u << g));
        }
        view.populationDensityFactor = CPedSpawner::densityMultiplier;
        // One active cheat of the list is enough; once the flag is true, later entries cannot
        // clear it.
        for (const int32_t cheat : kStreamerPopulationCheats)
            view.populationCheatOn = view.populationCheatOn || CCheatCodes::flags[cheat] != 0;
        const int32_t player = CPlayerRecord::currentPlayer;
        // Without a player ped hasPlayer is not set, and the position, area and vehicle fields are
        // not written.
        if (const CPedEntity* ped = CPlayerRecord::Get(player).ped) {
            view.hasPlayer = true;
            view.playerPosition = CPlayerRecord::GetPosition(player);
            view.playerArea = ped->m_area;
            // Area 0 is the outside world; any other number is an interior.
            view.playerOutdoors = ped->m_area == 0;
            if (const CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(player, false)) {
                view.playerInVehicle = true;
                view.playerVehicleKind = vehicle->vehicleKind;
                view.playerVehicleMoveSpeed = vehicle->moveSpeed;
            }
        }
        // Checked apart from the ped, so a remote-controlled vehicle is reported whether or not
        // the player is also in a vehicle.
        if (const CVehicleEntity* remote = CPlayerRecord::Get(player).remoteVehicle) {
            view.hasRemoteVehicle = true;
            view.remoteVehiclePosition = remote->GetPosition();
        }
        // The unit flags come from the wanted state's own methods and not from comparing the level
        // here, so the rules for each unit stay in one place.
        if (const CWantedState* wanted = CPlayerRecord::GetWanted(player)) {
            view.hasWanted = true;
            view.wantedLevel = wanted->level;
            view.swatActive = wanted->NeedsLevel4Units();
            view.fbiActive = wanted->NeedsLevel5Units();
            view.armyActive = wanted->NeedsLevel6Units();
            view.helicopterCount = wanted->AllowedAirUnits();
            view.secondHelicopter = CWantedState::helicopterPermission != 0;
        }
        uint16_t warMask = 0;
        CGangWarManager::MarkNeededGangModels(warMask);
        // Takes the lowest gang whose bit is set: a mask of 20 (bits 2 and 4) gives gang 2. With
        // an empty mask the field keeps its negative value, meaning no gang.
        for (int32_t g = 0; g < 10 && view.gangAtWarNearby < 0; ++g)
            if (warMask & (1u << g))
                view.gangAtWarNearby = g;
        view.clockPaused = CFrameClock::IsPaused();
        view.town = CZoneMap::currentRegion;
    }
};

} // namespace

CResourceConverter& GameResourceConverter()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid and each caller gets the same object.
    static CGameResourceConverter converter;
    return converter;
}
