#pragma once
#include <cstdint>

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
    virtual int32_t AddCollisionSlot(const char* name) = 0;
    virtual int32_t FindOrAddPlacementSlot(const char* name) = 0;
    virtual int32_t RegisterAnimBlock(const char* name) = 0;
    virtual int32_t CarRecordingIndex(const char* name) = 0;
    virtual int32_t AddStreamedScript(const char* name) = 0;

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
};

// The game's converter: answers neutrally where an owning subsystem does not exist yet.
CResourceConverter& GameResourceConverter();
