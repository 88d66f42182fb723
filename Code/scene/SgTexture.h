#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgList.h"
#include "Code/scene/SgPlugin.h"

struct SgRaster;
struct SgImage;
struct SgTexDictionary;

// A named, reference-counted raster with its filtering and addressing, grouped in texture dictionaries. Lookups by
// name ask the texture database first, then the find hook, then the read hook that makes a new texture.

struct SgTexture {
    SgRaster* raster;
    SgTexDictionary* dictionary;
    SgLink inDictionary;
    char name[32];
    char mask[32];
    uint32_t filterAddressing;   // bits 0-7 filter mode, 8-11 addressing in u, 12-15 addressing in v
    int32_t refCount;
    // texture extension data follows
};

struct SgTexDictionary {
    SgObject object;   // type 6
    SgLink textures;
    SgLink inEngine;
    // dictionary extension data follows
};

using SgTextureFindFn = SgTexture* (*)(const char* name);
using SgTextureReadFn = SgTexture* (*)(const char* name, const char* maskName);
using SgTextureCallback = SgTexture* (*)(SgTexture* texture, void* data);
// Builds the file names of a mip level in place (buffers of 256 characters holding the level-0 names).
using SgTextureMipmapNameFn = int32_t (*)(char* name, char* maskName, uint8_t level, int32_t format);
// Fills the levels of a raster from its level 0 (or from the given level-0 image).
using SgTextureMipmapGenerateFn = SgRaster* (*)(SgRaster* raster, SgImage* level0);
// The graphics layer's texture database: a lookup by name, and the release of an entry whose texture lost its last
// reference (the database destroys the texture later with SgTextureDestroyNow).
using SgTextureDatabaseLookupFn = SgTexture* (*)(const char* name);
using SgTextureDatabaseReleaseFn = void (*)(void* entry, SgTexture* texture);

extern SgPluginRegistry sgTextureRegistry;
extern SgPluginRegistry sgTexDictionaryRegistry;

// Engine plug-in 0x408.
int32_t SgTextureModuleAttach();

SgTexture* SgTextureCreate(SgRaster* raster);
int32_t SgTextureDestroy(SgTexture* texture);
int32_t SgTextureDestroyNow(SgTexture* texture);
inline void SgTextureAddRef(SgTexture* texture) { texture->refCount++; }
SgTexture* SgTextureSetName(SgTexture* texture, const char* name);
SgTexture* SgTextureSetMaskName(SgTexture* texture, const char* name);
SgTexture* SgTextureSetRaster(SgTexture* texture, SgRaster* raster);
inline uint32_t SgTextureGetFilterMode(const SgTexture* texture) { return texture->filterAddressing & 0xff; }

SgTexture* SgTextureRead(const char* name, const char* maskName);

void SgTextureSetFindHook(SgTextureFindFn hook);
SgTextureFindFn SgTextureGetFindHook();
void SgTextureSetReadHook(SgTextureReadFn hook);
SgTextureReadFn SgTextureGetReadHook();
void SgTextureSetDatabaseHooks(SgTextureDatabaseLookupFn lookup, SgTextureDatabaseReleaseFn release);
void SgTextureSetMipmapNameHook(SgTextureMipmapNameFn hook);
void SgTextureSetMipmapGenerateHook(SgTextureMipmapGenerateFn hook);
SgTextureMipmapGenerateFn SgTextureGetMipmapGenerateHook();
void SgTextureSetMipmapping(int32_t flag);
int32_t SgTextureGetMipmapping();
void SgTextureSetAutoMipmapping(int32_t flag);
int32_t SgTextureGetAutoMipmapping();

// Texture chunk bodies (type 6): struct with the filter word, name and mask name strings, extension.
SgTexture* SgTextureStreamRead(SgStream* stream);
const SgTexture* SgTextureStreamWrite(const SgTexture* texture, SgStream* stream);
// The chunk's length (without its own header).
int32_t SgTextureStreamGetSize(const SgTexture* texture);

SgTexDictionary* SgTexDictionaryCreate();
int32_t SgTexDictionaryDestroy(SgTexDictionary* dictionary);
SgTexture* SgTexDictionaryAddTexture(SgTexDictionary* dictionary, SgTexture* texture);
SgTexture* SgTexDictionaryRemoveTexture(SgTexture* texture);
SgTexture* SgTexDictionaryFindNamedTexture(SgTexDictionary* dictionary, const char* name);
SgTexDictionary* SgTexDictionaryForEachTexture(SgTexDictionary* dictionary, SgTextureCallback callback, void* data);
SgTexDictionary* SgTexDictionarySetCurrent(SgTexDictionary* dictionary);
SgTexDictionary* SgTexDictionaryGetCurrent();

int32_t SgTextureRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgTextureRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                      SgPluginStreamSizeFn size);
int32_t SgTextureGetPluginOffset(uint32_t pluginId);
int32_t SgTexDictionaryRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                      SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgTexDictionaryGetPluginOffset(uint32_t pluginId);
