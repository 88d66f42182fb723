#pragma once
#include <cstdint>

struct SgAtomic;
struct SgClump;
struct SgFrame;
struct SgGeometry;
struct SgMaterial;
struct SgTexture;
class CModelDef;

// The game's own extension data on scene objects: model ids and part flags of atomics, alpha and visibility of
// clumps, node ids and names of frames, game pipeline ids, night colours of geometry and the reflection and specular
// data of materials.

enum : uint32_t {
    GAME_PLUGIN_ATOMIC = 0x253F200,
    GAME_PLUGIN_CLUMP = 0x253F201,
    GAME_PLUGIN_FRAME = 0x253F202,
    GAME_PLUGIN_PIPELINE_ID = 0x253F2F3,
    GAME_PLUGIN_ATOMIC_REFLECTION = 0x253F2F4,
    GAME_PLUGIN_SPECULAR = 0x253F2F6,
    GAME_PLUGIN_NIGHT_COLOURS = 0x253F2F9,
    GAME_PLUGIN_REFLECTION = 0x253F2FC,
    GAME_PLUGIN_NODE_NAME = 0x253F2FE,
};

// Geometry format flag: a second (night) colour set.
constexpr uint32_t kGeometryNightColours = 0x200;
constexpr uint32_t kGameFrameNameLength = 23;
constexpr uint32_t kSpecularNameLength = 24;
constexpr uint64_t kTextureToCome = 0xCCCCCCCCCCCCCCCCull;

using ClumpVisibleFn = bool (*)(SgClump* clump);

struct GameAtomicData {
    int16_t modelId;
    uint16_t flags;
};

struct GameClumpData {
    ClumpVisibleFn visible;
    int32_t alpha;
};

struct NightColourData {
    uint8_t* night;
    uint8_t* day;
    float blend;
};

// Reflection parameters: scales as value x 8, shininess as value x 255. A texture slot read from a file is never a
// usable pointer: it only says a texture is to come (pending), which the reflective pipeline resolves by name.
struct ReflectionParams {
    int8_t scaleX;
    int8_t scaleY;
    int8_t transScaleX;
    int8_t transScaleY;
    uint8_t shininess;
    uint16_t zero;
    uint8_t texturePending;
    SgTexture* texture;
};

struct MaterialReflectionData {
    ReflectionParams* params; // the shared default or a pool entry
    uint8_t preparation;      // bits of the material preparation of the game pipelines
};

struct SpecularData {
    float value;
    SgTexture* texture;
};

// Twelve bytes of per-atomic state kept by the reflective pipeline.
struct AtomicReflectionData {
    float fade;
    float lastPosition[2];
};

extern ReflectionParams gDefaultReflectionParams;

// Registrations (true on success).
int32_t AttachGamePlugins();
int32_t AttachFrameNodeNamePlugin();
int32_t AttachPipelineIdPlugin();
// Night colours, reflection parameters, atomic reflection data and specular data.
int32_t AttachRenderPlugins();

// The three pools behind the reflection data (4096, 1024 and 4096 entries); made and freed with the reflective
// pipeline. Without pools, copies and reads take no entry.
bool CreateReflectionPools();
void DestroyReflectionPools();
ReflectionParams* TakeReflectionParams();
void GiveReflectionParams(ReflectionParams* params);

// Atomics.
void SetAtomicModelId(SgAtomic* atomic, int32_t id);
int32_t GetAtomicModelId(const SgAtomic* atomic);
CModelDef* GetAtomicModelDef(const SgAtomic* atomic);
void SetAtomicFlags(SgAtomic* atomic, uint16_t bits);
void ClearAtomicFlags(SgAtomic* atomic, uint16_t bits);
void SetAtomicFlagsValue(SgAtomic* atomic, uint16_t value);
uint16_t GetAtomicFlags(const SgAtomic* atomic);
void SetClumpAtomicFlags(SgClump* clump, uint16_t bits);
void ClearClumpAtomicFlags(SgClump* clump, uint16_t bits);
// The alpha an atomic without part flags (a spray tag's) keeps in its game flag word; 0 without the extension.
void SetRenderObjectAlpha(SgAtomic* atomic, int32_t alpha);
int32_t GetRenderObjectAlpha(const SgAtomic* atomic);

// Frames.
void SetFrameNodeId(SgFrame* frame, intptr_t id);
intptr_t GetFrameNodeId(const SgFrame* frame);
const char* GetFrameNodeName(const SgFrame* frame);
void SetFrameNodeName(SgFrame* frame, const char* name);
// The frame name and node id extensions of frames.
inline const char* FrameGetNodeName(SgFrame* frame) { return GetFrameNodeName(frame); }
inline int32_t FrameGetNodeId(SgFrame* frame) { return static_cast<int32_t>(GetFrameNodeId(frame)); }
inline void FrameSetNodeId(SgFrame* frame, int32_t id) { SetFrameNodeId(frame, id); }

// Clumps.
CModelDef* GetClumpModelDef(const SgClump* clump);
void SetClumpModelDef(SgClump* clump, CModelDef* def);
void SetClumpAlpha(SgClump* clump, int32_t alpha);
int32_t GetClumpAlpha(const SgClump* clump);
bool IsClumpVisible(SgClump* clump);
// Vehicle clump visibility: the collision sphere in the current camera's frustum; the near form also drops
// clumps beyond the far detail distance.
bool VehicleClumpVisible(SgClump* clump);
bool VehicleClumpVisibleNear(SgClump* clump);

// Game pipeline ids.
int32_t GetAtomicPipelineId(const SgAtomic* atomic);
void SetAtomicPipelineId(SgAtomic* atomic, int32_t id);

// Geometry and material data (null when absent or not registered).
NightColourData* GetNightColours(const SgGeometry* geometry);
MaterialReflectionData* GetMaterialReflection(const SgMaterial* material);
SpecularData* GetMaterialSpecular(const SgMaterial* material);
AtomicReflectionData* GetAtomicReflection(const SgAtomic* atomic);

// The game application's names for the registrations.
int32_t RegisterTexturePlugin();
int32_t RegisterAtomicVisibilityPlugin();
