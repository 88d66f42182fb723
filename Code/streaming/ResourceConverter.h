#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
struct CModelIdList;

// The kinds of streamed resources, by id range.
enum EResourceKind : int32_t {
    RESOURCE_MODEL,
    RESOURCE_TEXDICT,
    RESOURCE_COLLISION,
    RESOURCE_PLACEMENT,
    RESOURCE_PATH_AREA,
    RESOURCE_ANIM_BLOCK,
    RESOURCE_CAR_RECORDING,
    RESOURCE_SCRIPT,
    RESOURCE_NONE,
};

// The world as the streamer's frame update and eviction see it; filled once per use by the converter.
struct CStreamerWorldView {
    CVec3 cameraPosition{0.0f, 0.0f, 0.0f};
    CVec3 cameraForward{0.0f, 1.0f, 0.0f};
    CVec3 cameraTarget{0.0f, 0.0f, 0.0f};
    float cameraFarClip = 800.0f;
    float cameraHeightAboveGround = 0.0f; // camera target height minus the ground level below it
    int32_t cameraFadeState = 0;          // 0 none, 1 fading, 2 fully faded

    bool hasPlayer = false;
    CVec3 playerPosition{0.0f, 0.0f, 0.0f};
    int32_t playerArea = 0;
    bool playerOutdoors = true;
    bool playerInVehicle = false;
    int32_t playerVehicleKind = -1;
    CVec3 playerVehicleMoveSpeed{0.0f, 0.0f, 0.0f}; // units per frame
    bool hasRemoteVehicle = false;
    CVec3 remoteVehiclePosition{0.0f, 0.0f, 0.0f};
    CWorldEntity* playerContactEntity = nullptr; // the player ped's recorded contact entity
    bool playerPedFirstStatusBit = false;

    bool clockPaused = false;
    bool frontendUp = false;

    // World renderer values of this frame.
    float farDistance = 800.0f;
    float drawDistanceMultiplier = 1.0f;
    float farBuildingFactor = 1.0f;
    float fadeFactor = 1.0f;
    bool zoneSuppressesMapModels = false;

    // Population and wanted level.
    bool populationCheatOn = false; // any of the 8 population cheats
    bool populationZoneKnown = false;
    int32_t zoneGroup = -1;
    int32_t town = 0;
    bool hasWanted = false;
    int32_t wantedLevel = 0;
    bool swatActive = false;
    bool fbiActive = false;
    bool armyActive = false;
    int32_t helicopterCount = 0;
    bool secondHelicopter = false;
    bool specialCarNodeNear = false; // a road node flagged 0x80 within 80 units of the camera target

    // The population's current zone, for the streamed model groups.
    uint16_t gangDensityMask = 0;    // bit g: gang g has a non-zero density in the current zone information
    int32_t gangAtWarNearby = -1;    // the gang at war while the player is within 150 units of the war zone
    int32_t popTimeSlot = 0;         // population-cycle time slot 0-11, day kind 0-1 and zone type 0-19;
    int32_t popDayKind = 0;          // a zone type of -1 means no zone is known
    int32_t popZoneType = -1;
    uint8_t zoneRecordFlags = 0;     // bits 0 and 1 of the population's zone record
    float populationDensityFactor = 0.0f;
    int32_t weatherCategory = 0;
    const CModelIdList* ambientGroup = nullptr; // the population's current ambient group
};

// What the streamer asks of the subsystems that own the resources: model definitions, the texture dictionary pool,
// the collision, placement, animation, road network, car recording and streamed script stores. The streamer turns
// requests into reads and hands each finished file to `Convert`; everything it knows of a resource's contents comes
// through here. Store indexes are the id minus the first id of the kind; every index answered is range-checked by the
// streamer.
class CResourceConverter {
public:
    virtual ~CResourceConverter() = default;

    // Model definitions. Model types: 1 atomic, 3 timed, 4 weapon, 5 clump, 6 vehicle, 7 ped, 8 low-detail; 0 when
    // there is no definition.
    virtual int32_t GetModelType(int32_t modelId) = 0;
    virtual int32_t GetModelAnimBlock(int32_t modelId) = 0; // -1 when none
    virtual int32_t GetModelRefCount(int32_t modelId) = 0;
    virtual int32_t GetModelTexDictSlot(int32_t modelId) = 0; // -1 when none
    virtual bool ModelHasSceneObject(int32_t modelId) = 0;
    // One past the highest model id that may have a definition (every id from here on has none).
    virtual int32_t ModelIdEnd() { return INT32_MAX; }
    // Sets the alpha byte of an atomic model definition; no effect on other definitions.
    virtual void SetModelAlpha(int32_t modelId, uint8_t alpha) = 0;

    // Binding archive entries to store indexes by name (the file name without its extension, except car
    // recordings, which get the whole name). -1 when the store has no place for it.
    virtual int32_t FindModelByName(const char* name) = 0;
    // Bracket the model name lookups of one reading of the archive directories.
    virtual void BeginModelNameLookups() {}
    virtual void EndModelNameLookups() {}
    virtual int32_t FindOrAddTexDictSlot(const char* name, const char* archiveName) = 0;
    virtual bool TexDictSlotHasDictionary(int32_t slot) = 0;
    // One past the highest texture dictionary slot that may be taken (every slot from here on is free).
    virtual int32_t TexDictSlotEnd() { return INT32_MAX; }
    virtual int32_t AddCollisionSlot(const char* name) = 0;
    virtual int32_t FindOrAddPlacementSlot(const char* name) = 0;
    virtual int32_t RegisterAnimBlock(const char* name) = 0;
    virtual int32_t CarRecordingIndex(const char* name) = 0;
    virtual int32_t AddStreamedScript(const char* name) = 0;
    // Empties the streamed-script store before the archives are read again.
    virtual void ResetStreamedScripts() {}
    // A new game: no thread uses a streamed script any more, so every one of them may be unloaded. The registered
    // names stay: the archive directories are read only at start-up.
    virtual void ClearStreamedScriptUses() {}
    // A vehicle model that has just been streamed in: its definition's recent-use counter starts again at 0.
    virtual void ResetVehicleModelUses(int32_t) {}

    // Builds a resource from a finished read of `size` bytes; false when the data cannot be used. `texDbName` is the
    // texture database a model's textures come from.
    virtual bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size,
                         const char* texDbName) = 0;
    // Unloads a converted resource.
    virtual void Release(EResourceKind kind, int32_t index) = 0;

    // Conditions the batch builder reads.
    virtual bool IsCutsceneRunning() = 0;
    virtual bool IsSmallDevice() = 0;
    // The render queue's cleanup before channels are flushed, and the texture database's residency update.
    virtual void FlushRenderCleanup() = 0;
    virtual void UpdateTextureResidency() = 0;

    // Special models (ids bound to a model file by name at run time); the defaults answer neutrally.
    virtual uint32_t GetModelNameKey(int32_t) { return 0; }
    // References to a texture dictionary slot (held by default).
    virtual int32_t GetTexDictRefCount(int32_t) { return 1; }
    // The definition's flag word.
    virtual uint16_t GetModelFlags(int32_t) { return 0; }
    // Gives the definition a new name (and its name key).
    virtual void SetModelName(int32_t, const char*) {}
    // Resets the definition for its new file; its texture dictionary becomes the pool slot of that name, else
    // "generic".
    virtual void ResetSpecialModel(int32_t, const char*) {}
    // Takes (true) or drops (false) a reference on a texture dictionary slot.
    virtual void HoldTexDict(int32_t, bool) {}
    // While the model still has references: deletes the peds (not players) and objects using it that may go.
    virtual void DeleteRemovableUsers(int32_t) {}

    // Eviction and frame update; the defaults answer neutrally (nothing evictable, an empty world).
    virtual int32_t GetAnimBlockRefCount(int32_t) { return 1; }
    virtual bool IsStreamedScriptUnused(int32_t) { return false; }
    virtual void GetWorldView(CStreamerWorldView&) {}
    // A ped model for the population's current zone, or -1.
    virtual int32_t PickZonePedModel() { return -1; }
    // Whether the population may use a ped model now (its zone and time restrictions).
    virtual bool MayUsePedModel(int32_t) { return true; }
    // The texture database's residency update with the elapsed seconds of this frame.
    virtual void UpdateTextureResidencyTimed(float, bool) {}
};

// The game's converter: answers neutrally where an owning subsystem does not exist yet.
CResourceConverter& GameResourceConverter();
