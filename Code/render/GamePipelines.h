#pragma once
#include <cstdint>

// The game's render pipelines' shared values: the day/night colour factor that drives night vertex colours, and the
// reflection fade each vehicle sets before it is drawn.

enum : int32_t {
    GAME_PIPELINE_BUILDING_DAY_NIGHT = 0x53F20098,
    GAME_PIPELINE_REFLECTIVE = 0x53F2009A,
    GAME_PIPELINE_BUILDING = 0x53F2009C,
};

// 1 at night, 0 by day.
extern float gDayNightFactor;
extern float gReflectionFade;

// The factor for a time of day in minutes: 1 before 06:00, down to 0 by 07:00, 0 until 20:00, up to 1 by 21:00.
float DayNightFactorAt(float minutes);
// Once per world update, from the game clock.
void UpdateDayNightFactor();
// The reflection fade for a vehicle at distance d from the camera under visual quality 0..3.
float ReflectionFadeFor(float distance, int32_t quality);

struct SgAtomic;
struct SgClump;
struct SgMaterial;
struct SgPipeline;

// The three game atomic pipelines. Creating the reflective one also creates the reflection pools; each returns 0
// (nothing stored) when it cannot be built.
int32_t CreateReflectivePipeline();
void DestroyReflectivePipeline();
int32_t CreateBuildingPipelines();
void DestroyBuildingPipelines();
SgPipeline* GetBuildingDayNightPipeline();
SgPipeline* GetBuildingPipeline();
SgPipeline* GetReflectivePipeline();

// Geometry with night colours and prelit colours goes to the day/night pipeline, other buildings to the plain one.
void ChooseBuildingPipeline(SgAtomic* atomic);
bool IsBuildingPipelineAtomic(SgAtomic* atomic);
bool IsReflectivePipelineAtomic(SgAtomic* atomic);
void SetBuildingDayNightPipeline(SgAtomic* atomic);
void SetBuildingPipeline(SgAtomic* atomic);
void SetReflectivePipeline(SgAtomic* atomic);
void SetClumpReflectivePipeline(SgClump* clump);
// Sets the reflective pipeline on an atomic whose game pipeline id asks for it.
void ReapplyGameAtomicPipeline(SgAtomic* atomic);

// Material preparation bits.
enum : uint8_t {
    MATERIAL_PREP_ENV_MAP = 0x1,
    MATERIAL_PREP_ENV_MAP_X = 0x2,
    MATERIAL_PREP_SPECULAR = 0x4,
};
void PrepareBuildingMaterial(SgMaterial* material);
void PrepareReflectiveMaterial(SgMaterial* material);
uint8_t GetMaterialPreparation(const SgMaterial* material);

// The environment strength of a reflective mesh (before fading), from the record's shininess k, the preparation
// field, the material colour and whether the mesh is alpha-modulated.
float ReflectionStrength(float k, uint8_t preparation, uint8_t red, uint8_t green, uint8_t blue, bool modulated,
                         bool dim);
// Whether a specular-only material gets the automatic environment map (k = 0.2) under the car-reflection option.
bool WantsAutoReflection(const SgMaterial* material, float k, uint8_t preparation, int32_t carReflections);

struct GlInstanceHeader;
struct GlMeshInstance;
// The pipelines' instance and render callbacks.
int32_t DayNightInstance(void* object, GlInstanceHeader* header, GlMeshInstance* instance, int32_t reinstance);
int32_t ReflectiveInstance(void* object, GlInstanceHeader* header, GlMeshInstance* instance, int32_t reinstance);
void BuildingRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);
void DayNightRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);
void ReflectiveRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);
