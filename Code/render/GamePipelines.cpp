/*
 * Builds three atomic pipelines, assigns them to atomics and draws their meshes with day/night
 * vertex colours and environment-map reflections. Assigning a pipeline first condenses the
 * geometry's materials into preparation bits, then stores the pipeline and its id on the atomic;
 * the render callbacks later read those bits mesh by mesh. Day/night instancing packs two colour
 * sets into one vertex buffer, and gDayNightFactor blends them at draw time. Pipelines and
 * reflection pools should exist before atomics are set up, because a material with its own
 * reflection settings takes a record from a pool.
 */
#include "Code/render/GamePipelines.h"
#include "Code/scene/SgRenderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/RenderServices.h"
#include "Code/render/SceneLights.h"
#include "Code/render/SgDevice.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/MirrorPass.h"

float gDayNightFactor = 1.0f;
// Read by ReflectiveRender: at 0 or below the reflection keeps its full strength, between 0 and 1
// it is scaled by 1 - fade, and from 1 up it is left out.
float gReflectionFade = 0.0f;

// Each test relies on the ones before it, so the ramps need no clamping: 390 gives (420 - 390) /
// 60 = 0.5 on the way down and 1230 gives 0.5 on the way up. Values below 0 or past 1440 land in
// the night branches and return 1.
float DayNightFactorAt(float t)
{
    if (t < 360.0f)
        return 1.0f;
    if (t < 420.0f)
        return (420.0f - t) / 60.0f;
    if (t < 1200.0f)
        return 0.0f;
    if (t < 1260.0f)
        return (t - 1200.0f) / 60.0f;
    return 1.0f;
}

void UpdateDayNightFactor()
{
    // Seconds enter as a fraction of a minute, so the blend moves smoothly instead of in steps: 6
    // h 30 min 30 s becomes 390.5, a factor of about 0.49.
    const float t = CTimeOfDay::hours * 60.0f + CTimeOfDay::minutes + CTimeOfDay::secondsInMinute / 60.0f;
    gDayNightFactor = DayNightFactorAt(t);
}

// The result is not clamped; ReflectiveRender handles values outside 0..1. Quality 1 fades from 5
// to 10 units, quality 2 from 10 to 30, and the default from 20 to 50, so at quality 2 a distance
// of 15 gives 0.25 and a distance of 4 gives -0.3, which means no fade. Quality 0 never fades by
// distance.
float ReflectionFadeFor(float d, int32_t quality)
{
    switch (quality) {
    case 0: return 0.0f;
    case 1: return (d - 5.0f) / 5.0f;
    case 2: return (d - 10.0f) / 20.0f;
    default: return (d - 20.0f) / 30.0f;
    }
}

namespace {

// OpenGL component type codes, handed to the mesh calls in DayNightInstance.
constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kGlUByte = 0x1401;
constexpr uint32_t kGlUShort = 0x1403;
// Attribute slots of the day/night vertex layout: day colours go to kAttrGlobalColour and night
// colours to kAttrColour2, the two inputs of the colour blend.
constexpr uint32_t kAttrPosition = 0;
constexpr uint32_t kAttrTexCoord0 = 1;
constexpr uint32_t kAttrNormal = 2;
constexpr uint32_t kAttrGlobalColour = 3;
constexpr uint32_t kAttrColour2 = 6;
constexpr intptr_t kAddressWrap = 1;
constexpr uint32_t kEnvTextureFilterAddressing = 0x1102;
// Both bits must be set for the flag test in QualifiesForDayNight to pass; one alone is not
// enough.
constexpr uint32_t kGeometryDayNightFlags = 0x200 | 0x08;
// Tested in the flags passed to ReflectiveRender, which then draws nothing for the whole atomic.
constexpr uint32_t kGeometryNoDraw = 0x400;
// OpenGL codes of the texture and model-view matrix stacks.
constexpr uint32_t kMatrixModeTexture = 0x1702;
constexpr uint32_t kMatrixModeObject = 0x1700;
constexpr uint8_t kLightLightsAtomics = 1;

// Null until the matching create call succeeds, and again after the destroy call. SetPipeline
// accepts a null pipeline, so atomics can be set up at either time.
SgPipeline* s_dayNightPipeline = nullptr;
SgPipeline* s_buildingPipeline = nullptr;
SgPipeline* s_reflectivePipeline = nullptr;

SgGeometry* AtomicGeometry(SgAtomic* atomic) { return atomic ? atomic->geometry : nullptr; }

// Two routes lead to yes: the geometry flags already say so, or a night colour array was loaded
// and there are prelit colours to act as the day side.
bool QualifiesForDayNight(const SgGeometry* g)
{
    if (!g)
        return false;
    if ((g->flags & kGeometryDayNightFlags) == kGeometryDayNightFlags)
        return true;
    const NightColourData* n = GetNightColours(g);
    return n && n->night && g->preLitLum;
}

// Runs prepare on the geometry's materials, skipping empty slots. An atomic without geometry is
// left alone.
void PrepareMaterials(SgAtomic* atomic, void (*prepare)(SgMaterial*))
{
    SgGeometry* g = AtomicGeometry(atomic);
    if (!g)
        return;
    for (int32_t i = 0; i < g->matList.count; i++) {
        if (g->matList.materials[i])
            prepare(g->matList.materials[i]);
    }
}

void SetPipeline(SgAtomic* atomic, SgPipeline* pipeline, int32_t id, void (*prepare)(SgMaterial*))
{
    if (!atomic)
        return;
    PrepareMaterials(atomic, prepare);
    // Without the pipeline the atomic keeps the default one.
    if (pipeline)
        atomic->pipeline = pipeline;
    // The id is stored even when the pipeline is null, so the Is...PipelineAtomic queries still
    // answer correctly and ReapplyGameAtomicPipeline can attach the reflective pipeline later.
    SetAtomicPipelineId(atomic, id);
}

// The material's environment-map texture when its effect is the environment map, else null; *isEnv tells which.
SgTexture* EnvMapTexture(const SgMaterial* material, bool* isEnv)
{
    *isEnv = false;
    if (SgMatFXMaterialGetEffects(material) != SG_MATFX_ENV_MAP)
        return nullptr;
    const SgMatFX* fx = SgMatFXMaterialGetData(material);
    if (!fx)
        return nullptr;
    *isEnv = true;
    for (const SgMatFXSlot& slot : fx->slots) {
        if (slot.type == SG_MATFX_SLOT_ENV)
            return slot.env.texture;
    }
    // The effect can be present with no texture in it: *isEnv is then true and the result null.
    // Callers need that difference, since without the effect they keep the record's texture state
    // and with it they overwrite that state.
    return nullptr;
}

// Gives the material its own record (from the default when it points there); null when the pool is full.
ReflectionParams* OwnRecord(MaterialReflectionData* d)
{
    // The default record is shared by many materials, so writing a texture into it would change
    // them too; only a record from the pool may be modified.
    if (d->params && d->params != &gDefaultReflectionParams)
        return d->params;
    ReflectionParams* entry = TakeReflectionParams();
    if (entry)
        *entry = gDefaultReflectionParams;
    // With an empty pool this stores null, so code that reads params has to check it first.
    d->params = entry;
    return entry;
}

// A pending texture counts as present: the stream said there is one, although no pointer has been
// set yet.
bool HasTexture(const ReflectionParams* p) { return p->texture || p->texturePending; }

RqTexture* QueueTexture(SgRaster* raster)
{
    const GlRasterExt* ext = raster ? GlRasterGetExt(raster) : nullptr;
    return ext ? ext->texture : nullptr;
}

RqTexture* QueueTexture(SgTexture* texture) { return texture ? QueueTexture(texture->raster) : nullptr; }

// Sphere-map texture transform: the camera's world matrix at (offsetX, offsetY, 0) scaled by (scaleX, scaleY, 1).
void LoadEnvTransform(float scaleX, float scaleY, float offsetX, float offsetY)
{
    // The pushed matrix and the selected texture stack stay in effect for the draw that follows;
    // EndEnvTransform must be called once afterwards to undo both.
    EmuMatrixMode(kMatrixModeTexture);
    EmuPushMatrix();
    EmuLoadIdentity();
    const SgMatrix* camera = GetCurrentCameraMatrix();
    SgMatrix m;
    if (camera)
        m = *camera;
    else
        SgMatrixSetIdentity(&m);
    // The position is replaced next, so flags copied from the camera matrix may no longer describe
    // this one.
    m.flags = 0;
    m.pos = {offsetX, offsetY, 0.0f};
    SgMatrix scale;
    SgMatrixSetIdentity(&scale);
    const SgV3d s = {scaleX, scaleY, 1.0f};
    SgMatrixScale(&scale, &s, 0);
    SgMatrix result;
    SgMatrixMultiply(&result, &m, &scale);
    GlMultSceneMatrix(&result);
}

void EndEnvTransform()
{
    // Selects the texture stack again before popping, so the pop does not depend on which stack
    // the draw left selected, then returns to the object stack.
    EmuMatrixMode(kMatrixModeTexture);
    EmuPopMatrix();
    EmuMatrixMode(kMatrixModeObject);
}

// The option as the renderer uses it: below 1 there are no reflections, 1 uses the material's own
// texture, and 2 or more uses the colour raster of the mirror pass.
int32_t CarReflections()
{
    return CMobileSettings::rows[CMobileSettings::kCarReflections].value;
}

// The game's main directional light lights atomics.
bool MainLightOnAtomics()
{
    const SgLight* light = gSceneLights.directional;
    return light && (light->base.object.flags & kLightLightsAtomics);
}

} // namespace

// Pipelines

int32_t CreateReflectivePipeline()
{
    if (s_reflectivePipeline)
        return 1;
    // The pools come first because preparing a reflective material may take a record from them;
    // without them the pipeline is not created.
    if (!CreateReflectionPools())
        return 0;
    SgPipeline* p = GlCreateAtomicPipeline(GAME_PIPELINE_REFLECTIVE, GAME_PIPELINE_REFLECTIVE);
    SgPipelineNode* node = GlPipelineInstanceNode(p);
    if (!node) {
        DestroyReflectionPools();
        return 0;
    }
    GlNodeSetInstanceCallback(node, ReflectiveInstance);
    GlNodeSetRenderCallback(node, ReflectiveRender);
    s_reflectivePipeline = p;
    return 1;
}

void DestroyReflectivePipeline()
{
    if (s_reflectivePipeline)
        SgPipelineDestroy(s_reflectivePipeline);
    // Clearing the pointer makes a second destroy harmless and lets the pipeline be created again.
    s_reflectivePipeline = nullptr;
    DestroyReflectionPools();
}

int32_t CreateBuildingPipelines()
{
    // The two pointers are stored together at the end, so they are either both set or both null.
    if (s_dayNightPipeline && s_buildingPipeline)
        return 1;
    SgPipeline* dayNight = GlCreateAtomicPipeline(GAME_PIPELINE_BUILDING_DAY_NIGHT, GAME_PIPELINE_BUILDING_DAY_NIGHT);
    SgPipeline* building = GlCreateAtomicPipeline(GAME_PIPELINE_BUILDING, GAME_PIPELINE_BUILDING);
    SgPipelineNode* dnNode = GlPipelineInstanceNode(dayNight);
    SgPipelineNode* bNode = GlPipelineInstanceNode(building);
    // One pipeline without the other is not kept: whichever was made is destroyed and the stored
    // pointers stay null.
    if (!dnNode || !bNode) {
        if (dayNight)
            SgPipelineDestroy(dayNight);
        if (building)
            SgPipelineDestroy(building);
        return 0;
    }
    GlNodeSetInstanceCallback(dnNode, DayNightInstance);
    GlNodeSetRenderCallback(dnNode, DayNightRender);
    // Plain buildings use the stock instancing; only the day/night pipeline needs its own vertex
    // layout.
    GlNodeSetInstanceCallback(bNode, GlAtomicInstance);
    GlNodeSetRenderCallback(bNode, BuildingRender);
    s_dayNightPipeline = dayNight;
    s_buildingPipeline = building;
    return 1;
}

void DestroyBuildingPipelines()
{
    if (s_dayNightPipeline)
        SgPipelineDestroy(s_dayNightPipeline);
    if (s_buildingPipeline)
        SgPipelineDestroy(s_buildingPipeline);
    s_dayNightPipeline = s_buildingPipeline = nullptr;
}

SgPipeline* GetBuildingDayNightPipeline() { return s_dayNightPipeline; }
SgPipeline* GetBuildingPipeline() { return s_buildingPipeline; }
SgPipeline* GetReflectivePipeline() { return s_reflectivePipeline; }

void ChooseBuildingPipeline(SgAtomic* atomic)
{
    if (QualifiesForDayNight(AtomicGeometry(atomic)))
        SetBuildingDayNightPipeline(atomic);
    else
        SetBuildingPipeline(atomic);
}

bool IsBuildingPipelineAtomic(SgAtomic* atomic)
{
    if (!atomic)
        return false;
    // The stored id is asked first; geometry that qualifies for day/night colours counts as a
    // building even when no id was ever set.
    const int32_t id = GetAtomicPipelineId(atomic);
    return id == GAME_PIPELINE_BUILDING_DAY_NIGHT || id == GAME_PIPELINE_BUILDING ||
           QualifiesForDayNight(AtomicGeometry(atomic));
}

bool IsReflectivePipelineAtomic(SgAtomic* atomic)
{
    return atomic && GetAtomicPipelineId(atomic) == GAME_PIPELINE_REFLECTIVE;
}

void SetBuildingDayNightPipeline(SgAtomic* atomic)
{
    SetPipeline(atomic, s_dayNightPipeline, GAME_PIPELINE_BUILDING_DAY_NIGHT, PrepareBuildingMaterial);
}

void SetBuildingPipeline(SgAtomic* atomic)
{
    SetPipeline(atomic, s_buildingPipeline, GAME_PIPELINE_BUILDING, PrepareBuildingMaterial);
}

void SetReflectivePipeline(SgAtomic* atomic)
{
    SetPipeline(atomic, s_reflectivePipeline, GAME_PIPELINE_REFLECTIVE, PrepareReflectiveMaterial);
}

void SetClumpReflectivePipeline(SgClump* clump)
{
    if (clump)
        SgClumpForEachAtomic(clump, [](SgAtomic* a, void*) { SetReflectivePipeline(a); return a; }, nullptr);
}

// An id read from a stream sets no pipeline and prepares no materials by itself; this does both
// for the reflective id and ignores the others.
void ReapplyGameAtomicPipeline(SgAtomic* atomic)
{
    if (IsReflectivePipelineAtomic(atomic))
        SetReflectivePipeline(atomic);
}

// Material preparation

void PrepareBuildingMaterial(SgMaterial* material)
{
    MaterialReflectionData* d = GetMaterialReflection(material);
    if (!d)
        return;
    // The bits are rebuilt from nothing on each call, so preparing a material again after its
    // texture or effect changed leaves no stale bits.
    d->preparation = 0;
    bool isEnv = false;
    SgTexture* envTexture = EnvMapTexture(material, &isEnv);
    if (isEnv) {
        if (ReflectionParams* p = OwnRecord(d)) {
            p->texture = envTexture;
            // The effect has now settled which texture is used, even if that is none, so the note
            // from the stream that one was to come is dropped.
            p->texturePending = 0;
            if (envTexture)
                envTexture->filterAddressing = kEnvTextureFilterAddressing;
        }
    }
    // Shininess is the strength of the reflection, so zero means there is nothing to draw. The
    // default record has full shininess but no texture and therefore sets no bit.
    const ReflectionParams* p = d->params;
    if (p && p->shininess != 0 && HasTexture(p))
        d->preparation |= MATERIAL_PREP_ENV_MAP;
}

void PrepareReflectiveMaterial(SgMaterial* material)
{
    MaterialReflectionData* d = GetMaterialReflection(material);
    if (!d)
        return;
    d->preparation = 0;
    bool isEnv = false;
    SgTexture* envTexture = EnvMapTexture(material, &isEnv);
    if (isEnv) {
        if (ReflectionParams* p = OwnRecord(d)) {
            p->texture = envTexture;
            p->texturePending = 0;
            if (envTexture)
                envTexture->filterAddressing = kEnvTextureFilterAddressing;
            // A record that cannot produce a reflection goes back to the pool at once. The
            // material must then point at the default, because the returned record may be handed
            // to another material.
            if (!envTexture || p->shininess == 0) {
                GiveReflectionParams(p);
                d->params = &gDefaultReflectionParams;
            }
        } else {
            d->params = &gDefaultReflectionParams;
        }
    }
    const ReflectionParams* p = d->params;
    if (p && p->shininess != 0) {
        // Pending is tested first because the texture pointer is still null then and has no name
        // to look at. A texture whose name starts with 'x' gets the other bit, which
        // ReflectionStrength turns into an eighth of the usual strength.
        if (p->texturePending)
            d->preparation |= MATERIAL_PREP_ENV_MAP;
        else if (p->texture && p->texture->name[0] == 'x')
            d->preparation |= MATERIAL_PREP_ENV_MAP_X;
        else if (p->texture)
            d->preparation |= MATERIAL_PREP_ENV_MAP;
    }
    // Specular is independent of the environment map, so both kinds of bit can be set.
    // WantsAutoReflection looks for this bit standing alone.
    const SpecularData* specular = GetMaterialSpecular(material);
    if (specular && specular->value != 0.0f && specular->texture)
        d->preparation |= MATERIAL_PREP_SPECULAR;
}

uint8_t GetMaterialPreparation(const SgMaterial* material)
{
    const MaterialReflectionData* d = material ? GetMaterialReflection(material) : nullptr;
    return d ? d->preparation : 0;
}

// Instancing and rendering

int32_t DayNightInstance(void* object, GlInstanceHeader* header, GlMeshInstance* r, int32_t reinstance)
{
    auto* atomic = static_cast<SgAtomic*>(object);
    SgGeometry* g = atomic->geometry;
    // Geometry without prelit colours, in native form or without a morph target cannot fill this
    // vertex layout, so the stock instancing takes over.
    if (!(g->flags & SG_GEOMETRY_PRELIT) || !g->preLitLum || (g->flags & SG_GEOMETRY_NATIVE) ||
        g->numMorphTargets < 1)
        return GlAtomicInstance(object, header, r, reinstance);
    // Nothing was locked since the last instancing, so the existing buffer still matches the
    // geometry.
    if (reinstance && (g->lockedSinceInstance & SG_GEOMETRY_LOCK_ALL) == 0)
        return 1;
    // An empty mesh counts as done, while a vertex range that runs past the geometry's arrays
    // fails before anything is copied.
    if (r->vertexCount == 0 || r->firstVertex + r->vertexCount > static_cast<uint32_t>(g->numVertices))
        return r->vertexCount == 0 ? 1 : 0;
    const NightColourData* night = GetNightColours(g);
    const uint8_t* nightColours = night && night->night ? night->night : nullptr;
    const uint8_t* dayColours = night && night->day ? night->day : reinterpret_cast<const uint8_t*>(g->preLitLum);
    // With no night colours both slots hold the day colours, so the blend gives the same result at
    // any factor.
    if (!nightColours)
        nightColours = dayColours;
    const bool normals = (g->flags & SG_GEOMETRY_NORMALS) != 0;
    const bool textured = g->numTexCoordSets > 0 && g->texCoords[0];
    const uint32_t normalOffset = 12;
    // Layout: position at 0, optional normal at 12, then four bytes each of day and night colour,
    // then an optional texture coordinate. With normals and texture the colours start at 24, the
    // coordinate at 32 and the stride is 40; with neither, the colours start at 12 and the stride
    // is 20.
    const uint32_t colourOffset = normals ? 24 : 12;
    const uint32_t texOffset = colourOffset + 8;
    const uint32_t stride = texOffset + (textured ? 8 : 0);
    uint8_t* block = GlNewVertexBlock(r, stride, reinstance);
    if (!block)
        return 0;
    const SgMorphTarget& m = g->morphTargets[0];
    r->hasTranslucentVertices = 0;
    for (uint32_t i = 0; i < r->vertexCount; i++) {
        // The source arrays cover the whole geometry, so they are indexed from the mesh's first
        // vertex; the output block holds this mesh alone and starts at 0.
        const uint32_t v = r->firstVertex + i;
        uint8_t* out = block + i * stride;
        if (m.vertices)
            memcpy(out, &m.vertices[v], 12);
        if (normals && m.normals)
            memcpy(out + normalOffset, &m.normals[v], 12);
        memcpy(out + colourOffset, dayColours + 4 * v, 4);
        memcpy(out + colourOffset + 4, nightColours + 4 * v, 4);
        // Byte 3 of each colour is its alpha. One value below 255 by day or by night marks the
        // mesh, since the blend can make it translucent at some hour.
        if (out[colourOffset + 3] != 255 || out[colourOffset + 7] != 255)
            r->hasTranslucentVertices = 1;
        if (textured)
            memcpy(out + texOffset, &g->texCoords[0][v], 8);
    }
    g->lockedSinceInstance = 0;
    EmuMeshReset();
    if (r->indices)
        EmuMeshSetIndices(r->indices, kGlUShort, r->numIndices);
    EmuMeshSetVertices(block, r->vertexBytes, r->vertexCount, stride);
    // These offsets have to match the ones the copy loop wrote with; the colours are normalised
    // bytes and the rest are floats.
    EmuMeshSetAttribute(kAttrPosition, 3, kGlFloat, 0, 0);
    if (normals)
        EmuMeshSetAttribute(kAttrNormal, 3, kGlFloat, 0, normalOffset);
    EmuMeshSetAttribute(kAttrGlobalColour, 4, kGlUByte, 1, colourOffset);
    EmuMeshSetAttribute(kAttrColour2, 4, kGlUByte, 1, colourOffset + 4);
    if (textured)
        EmuMeshSetAttribute(kAttrTexCoord0, 2, kGlFloat, 0, texOffset);
    r->mesh = EmuMeshCreate(reinstance ? 1 : 0, 1);
    if (!r->mesh) {
        GameFree(block);
        return 0;
    }
    return 1;
}

int32_t ReflectiveInstance(void* object, GlInstanceHeader* header, GlMeshInstance* r, int32_t reinstance)
{
    return GlAtomicInstance(object, header, r, reinstance);
}

void BuildingRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags)
{
    GlMeshListRender(header, object, type, flags);
}

void DayNightRender(GlInstanceHeader* header, void*, uint8_t, uint32_t flags)
{
    // The interpolation is global draw state, so it is switched on once for the meshes and off
    // again after the loop; left on, it would reach whatever is drawn next.
    EmuSetColourInterp(1, gDayNightFactor);
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        GlMeshInstance* r = &meshes[i];
        int32_t modulated = 0;
        if (!GlMeshBeginDraw(r, flags, &modulated))
            continue;
        bool envMap = false;
        const MaterialReflectionData* d = r->material ? GetMaterialReflection(r->material) : nullptr;
        if (d && (d->preparation & MATERIAL_PREP_ENV_MAP) && d->params) {
            const ReflectionParams* p = d->params;
            // Shininess 255 gives a strength of 1.5 and 51 gives 0.3.
            EmuSetEnvMap(QueueTexture(p->texture), 0, p->shininess / 255.0f * 1.5f);
            GlRenderStateSet(RS_TEXTURE_ADDRESS, kAddressWrap);
            // Scales are stored in eighths, so a stored 8 means 1.0.
            LoadEnvTransform(p->scaleX / 8.0f, p->scaleY / 8.0f, 0.0f, 0.0f);
            envMap = true;
        }
        if (GlMeshSetTexture(r, flags))
            GlMeshDraw(r);
        // The modulation began in GlMeshBeginDraw and must be ended even when the texture step
        // refused the draw.
        if (modulated)
            EmuEndAlphaModulate();
        if (envMap) {
            EmuClearEnvMap();
            EndEnvTransform();
        }
    }
    EmuSetColourInterp(0, 0.0f);
}

// The preparation must be exactly the specular bit, so a material with its own environment map is
// refused. So is one on the default record, whose k is 1.0. Colours with no red and near-white
// ones are left out: (240, 240, 240) is refused, (240, 240, 239) is not.
bool WantsAutoReflection(const SgMaterial* material, float k, uint8_t preparation, int32_t carReflections)
{
    if (carReflections < 2 || k >= 0.9f || preparation != MATERIAL_PREP_SPECULAR)
        return false;
    const SgRGBA c = material->colour;
    if (c.red == 0 || (c.red >= 240 && c.green >= 240 && c.blue >= 240))
        return false;
    return !material->texture || !strstr(material->texture->name, "interior");
}

float ReflectionStrength(float k, uint8_t preparation, uint8_t red, uint8_t green, uint8_t blue, bool modulated,
                         bool dim)
{
    if (dim)
        return 0.05f;
    if (preparation == MATERIAL_PREP_ENV_MAP_X)
        return k * 0.125f;
    if (modulated)
        return k;
    const float s = static_cast<float>(red + green + blue);
    // Dark colours get a boost of up to two: black gives q = 2, and a channel sum of 51 gives 204
    // * 2 / 255 = 1.6. From a sum of 127.5 up, q is 1.
    const float q = std::max((255.0f - s) * 2.0f / 255.0f, 1.0f);
    if (red == 255 || q != 1.0f)
        return k * q;
    // Bright colours whose red is below 255 get a boost once the sum passes 600: (250, 250, 250)
    // gives 1.25 squared, about 1.56 times k.
    const float r = s / 600.0f;
    return k * std::max(r * r, 1.0f);
}

void ReflectiveRender(GlInstanceHeader* header, void* object, uint8_t, uint32_t flags)
{
    if (flags & kGeometryNoDraw)
        return;
    auto* atomic = static_cast<SgAtomic*>(object);
    const uint16_t f = GetAtomicFlags(atomic);
    const int32_t option = CarReflections();
    // Bit 0x2000 turns reflections off unless 0x4000 is set too. They are also off while the
    // mirror pass renders, so its image is not used to draw itself.
    const bool allowed =
        !((f & 0x2000) && !(f & 0x4000)) && option >= 1 && !CMirrorPass::IsRenderingReflection();
    const bool dim = (f & 0x4000) && !MainLightOnAtomics();
    GlMeshInstance* meshes = GlInstanceMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; i++) {
        GlMeshInstance* r = &meshes[i];
        SgMaterial* material = r->material;
        // Dimming edits the material itself for the length of GlMeshBeginDraw, so the old values
        // are kept here. Other atomics may use the same material and must not see the dark
        // version.
        SgRGBA savedColour{};
        SgSurfaceProperties savedSurface{};
        if (dim && material) {
            savedColour = material->colour;
            savedSurface = material->surface;
            material->colour.red >>= 3;
            material->colour.green >>= 3;
            material->colour.blue >>= 3;
            material->surface.diffuse = 0.0f;
            material->surface.ambient = 0.0f;
        }
        int32_t modulated = 0;
        const int32_t begun = GlMeshBeginDraw(r, flags, &modulated);
        const MaterialReflectionData* d = material ? GetMaterialReflection(material) : nullptr;
        const ReflectionParams* p = d ? d->params : nullptr;
        const uint8_t prep = d ? d->preparation : 0;
        float k = p ? p->shininess / 255.0f : 0.0f;
        bool wanted = allowed && (prep & (MATERIAL_PREP_ENV_MAP | MATERIAL_PREP_ENV_MAP_X));
        if (allowed && material && WantsAutoReflection(material, k, prep, option)) {
            wanted = true;
            // The automatic reflection replaces the record's strength with a fixed one.
            k = 0.2f;
        }
        wanted = wanted && p;
        bool envMap = false;
        bool pushed = false;
        if (begun && wanted && gReflectionFade < 1.0f) {
            float s = dim ? 0.05f
                          : ReflectionStrength(k, prep, material->colour.red, material->colour.green,
                                               material->colour.blue, modulated != 0, false);
            if (gReflectionFade > 0.0f)
                s *= std::max(1.0f - gReflectionFade, 0.0f);
            // At this level the mirror pass image replaces the material's texture, which lets
            // specular-only materials reflect as well. If the raster has no queue texture yet, the
            // mesh is drawn without a reflection.
            if (option >= 2) {
                RqTexture* pass = QueueTexture(CMirrorPass::carReflectionColourRaster);
                if (pass) {
                    EmuSetEnvMap(pass, 1, modulated ? 5.0f * s : s);
                    envMap = true;
                }
            } else {
                EmuSetEnvMap(QueueTexture(p->texture), 0, s * 1.5f);
                GlRenderStateSet(RS_TEXTURE_ADDRESS, kAddressWrap);
                const SgFrame* frame = SgAtomicGetFrame(atomic);
                const float m = frame ? frame->ltm.pos.x : 0.0f;
                const float n = frame ? frame->ltm.pos.y : 0.0f;
                // The reflection slides as the object moves and repeats after pp units. With a
                // stored scale of 8, pp is 50: x = 130 leaves a remainder of 30 and an offset of
                // -0.6. A zero scale gives no offset and avoids the division.
                const float pp = p->transScaleX / 8.0f * 50.0f;
                const float qq = p->transScaleY / 8.0f * 50.0f;
                const float ox = pp != 0.0f ? -(m - pp * std::trunc(m / pp)) / pp : 0.0f;
                const float oy = qq != 0.0f ? -(n - qq * std::trunc(n / qq)) / qq : 0.0f;
                LoadEnvTransform(p->scaleX / 8.0f, p->scaleY / 8.0f, ox, oy);
                envMap = pushed = true;
            }
        }
        // Restored whether or not the draw began, and before the texture step and the next mesh.
        if (dim && material) {
            material->colour = savedColour;
            material->surface = savedSurface;
        }
        if (begun && GlMeshSetTexture(r, flags)) {
            if (!(dim && material && material->colour.alpha <= 192))
                GlMeshDraw(r);
        }
        if (modulated)
            EmuEndAlphaModulate();
        if (envMap) {
            EmuClearEnvMap();
            // Only the branch with the material's own texture pushed a matrix; popping after the
            // mirror pass branch would unbalance the stack.
            if (pushed)
                EndEnvTransform();
        }
    }
}
