#pragma once
#include <cstdint>

#include "Code/scene/SgPlugin.h"

struct SgTexture;
struct SgPipeline;

// How a group of triangles is drawn: a texture, an RGBA colour, surface lighting coefficients and an optional
// pipeline. Materials are reference counted and shared through material lists, which geometry and worlds own.

struct SgRGBA {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

struct SgSurfaceProperties {
    float ambient;
    float specular;
    float diffuse;
};

struct SgMaterial {
    SgTexture* texture;   // one reference held; null = untextured
    SgRGBA colour;
    SgPipeline* pipeline;
    SgSurfaceProperties surface;
    int16_t refCount;
    // material extension data follows
};

struct SgMaterialList {
    SgMaterial** materials;
    int32_t count;
    int32_t capacity;
};

extern SgPluginRegistry sgMaterialRegistry;

// Engine plug-in 0x501 (the material free list).
int32_t SgMaterialModuleAttach();

SgMaterial* SgMaterialCreate();
int32_t SgMaterialDestroy(SgMaterial* material);
inline SgMaterial* SgMaterialAddRef(SgMaterial* material)
{
    material->refCount++;
    return material;
}
SgMaterial* SgMaterialSetTexture(SgMaterial* material, SgTexture* texture);
// Null restores (1, 1, 1).
void SgMaterialSetDefaultSurfaceProperties(const SgSurfaceProperties* properties);
const SgSurfaceProperties* SgMaterialGetDefaultSurfaceProperties();

// Material chunk body (type 7): struct, optional texture chunk, extension.
SgMaterial* SgMaterialStreamRead(SgStream* stream);

SgMaterialList* SgMaterialListInit(SgMaterialList* list);
SgMaterialList* SgMaterialListDeinit(SgMaterialList* list);
inline SgMaterial* SgMaterialListGetMaterial(const SgMaterialList* list, int32_t index)
{
    return list->materials[index];
}
int32_t SgMaterialListAppend(SgMaterialList* list, SgMaterial* material);
int32_t SgMaterialListFind(const SgMaterialList* list, const SgMaterial* material);
// Material list chunk body (type 8) into an empty list.
SgMaterialList* SgMaterialListStreamRead(SgStream* stream, SgMaterialList* list);

int32_t SgMaterialRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                 SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgMaterialRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                       SgPluginStreamSizeFn size);
int32_t SgMaterialGetPluginOffset(uint32_t pluginId);
