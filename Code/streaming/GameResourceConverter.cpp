#include "Code/streaming/ResourceConverter.h"

#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgStream.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameStateInterim.h"
#include "Code/camera/GameCameraInterim.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/worldfx/WorldFxServicesInterim.h"

namespace {

// In the user folder: the data folder may be read-only.
constexpr const char* kModelIdCacheFile = "MINFO.BIN";

// The owning stores call in here as they land; until then each service gives the neutral answer.
class CGameResourceConverter final : public CResourceConverter {
public:
    int32_t GetModelType(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->GetModelType() : 0;
    }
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
    void SetModelAlpha(int32_t id, uint8_t alpha) override
    {
        CModelDef* def = CModelDefStore::Get(id);
        if (def && def->AsAtomic())
            def->alpha = alpha;
    }
    void BeginModelNameLookups() override { CModelIdCache::Open(kModelIdCacheFile, CModelIdCache::DefinitionTableKey()); }
    int32_t FindModelByName(const char* name) override
    {
        int32_t id = -1;
        return CModelIdCache::Lookup(name, &id) ? id : -1;
    }
    void EndModelNameLookups() override { CModelIdCache::Close(); }
    // INTERIM: texture dictionary pool lookup and slot creation
    int32_t FindOrAddTexDictSlot(const char*, const char*) override { return -1; }
    // INTERIM: texture dictionary pool
    bool TexDictSlotHasDictionary(int32_t) override { return false; }
    int32_t AddCollisionSlot(const char* name) override { return CCollisionFiles::AddSlot(name); }
    int32_t FindOrAddPlacementSlot(const char* name) override
    {
        const int32_t slot = CPlacementFiles::FindSlot(name);
        return slot >= 0 ? slot : CPlacementFiles::AddSlot(name);
    }
    int32_t RegisterAnimBlock(const char* name) override { return CAnimLibrary::RegisterBlock(name); }
    // INTERIM: car recording store index by name
    int32_t CarRecordingIndex(const char*) override { return -1; }
    // INTERIM: streamed script store
    int32_t AddStreamedScript(const char*) override { return -1; }
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char*) override
    {
        if (kind == RESOURCE_COLLISION)
            return CCollisionFiles::LoadFile(index, data, size);
        if (kind == RESOURCE_PLACEMENT)
            return CPlacementFiles::LoadFile(index, data, size);
        if (kind == RESOURCE_ANIM_BLOCK)
            return LoadAnimBlock(data, size);
        // INTERIM: the loaders of the other kinds (model files, placement, road network, animation, car recordings,
        // scripts)
        return true;
    }
    void Release(EResourceKind kind, int32_t index) override
    {
        if (kind == RESOURCE_COLLISION)
            CCollisionFiles::UnloadFile(index);
        else if (kind == RESOURCE_PLACEMENT)
            CPlacementFiles::UnloadFile(index);
        else if (kind == RESOURCE_ANIM_BLOCK)
            CAnimLibrary::RemoveBlock(index);
        // INTERIM: the unloaders of the other kinds
    }
    int32_t GetAnimBlockRefCount(int32_t block) override { return CAnimLibrary::GetBlockRefCount(block); }
    static bool LoadAnimBlock(const uint8_t* data, uint32_t size)
    {
        SgMemoryArg arg{const_cast<uint8_t*>(data), size};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        if (!stream)
            return false;
        const bool ok = CAnimLibrary::ReadAnimFile(stream, true, nullptr);
        SgStreamClose(stream, nullptr);
        CAnimLibrary::BuildTemplateGroups();
        return ok;
    }
    // INTERIM: cutscene player state
    bool IsCutsceneRunning() override { return false; }
    // INTERIM: render queue device class
    bool IsSmallDevice() override { return false; }
    // INTERIM: render queue cleanup command
    void FlushRenderCleanup() override {}
    // INTERIM: texture database residency update
    void UpdateTextureResidency() override {}
    void GetWorldView(CStreamerWorldView& view) override
    {
        view.cameraPosition = CGameCamera::GetPosition();
        view.cameraTarget = CGameCamera::GetPosition();
        view.cameraFarClip = CEnvironmentCycle::farClip;
        view.cameraFadeState = CGameCamera::GetFadeState();
        // INTERIM: the camera's forward vector and target ground height, the renderer's frame values, the
        // population and the wanted level keep their neutral values.
        view.hasPlayer = CGameStateInterim::hasPlayer;
        view.playerPosition = CGameStateInterim::focus;
        view.playerArea = CGameStateInterim::playerArea;
        view.playerOutdoors = CGameStateInterim::playerArea == 0;
        view.playerInVehicle = CGameStateInterim::playerInVehicle;
        view.playerVehicleMoveSpeed = CGameStateInterim::playerVehicleMoveSpeed;
        view.clockPaused = CFrameClock::IsPaused();
    }
};

} // namespace

CResourceConverter& GameResourceConverter()
{
    static CGameResourceConverter converter;
    return converter;
}
