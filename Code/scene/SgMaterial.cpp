/*
 * Creates, shares and releases reference-counted materials, and rebuilds them and their lists from
 * chunk streams. Attaching reserves a pointer-sized slot in the engine's data; opening the module
 * fills it with the free list that SgMaterialCreate and SgMaterialDestroy use, so both must happen
 * before the first material is made. Extension data lives in the same block as the base struct,
 * and the registry constructs, destructs and reads it. The stream readers return null on failure,
 * after releasing what they had built so far.
 */
#include "Code/scene/SgMaterial.h"

#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"

SgPluginRegistry sgMaterialRegistry = SgRegistryMake(sizeof(SgMaterial));

namespace {

constexpr uint32_t kPluginMaterial = 0x501;
constexpr uint32_t kStructSize = 28;
constexpr int32_t kGrowBy = 20;

int32_t s_materialOffset = -1;
SgSurfaceProperties s_defaultSurface = {1.0f, 1.0f, 1.0f};

SgFreeList*& FreeList() { return *static_cast<SgFreeList**>(SgEngineData(s_materialOffset)); }

void* MaterialModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    // The entry size is read once, here, so material plug-ins have to be registered before the
    // module opens for their data to fit in the entries.
    list = SgFreeListCreate(static_cast<uint32_t>(sgMaterialRegistry.currentSize), 256, 8, 1, nullptr);
    return list ? engine : nullptr;
}

void* MaterialModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    if (list)
        SgFreeListDestroy(list);
    list = nullptr;
    return engine;
}

// Finds a struct chunk the object readers accept; raises the error of what is wrong with it.
bool FindStruct(SgStream* stream, uint32_t* length)
{
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, length, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return false;
    }
    return true;
}

// Same check as FindStruct, for chunks whose length the caller does not need because the body's
// own reader deals with it.
bool FindVersionedChunk(SgStream* stream, uint32_t type)
{
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, type, nullptr, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return false;
    }
    return true;
}

} // namespace

int32_t SgMaterialModuleAttach()
{
    const int32_t offset =
        SgEngineRegisterPlugin(sizeof(SgFreeList*), kPluginMaterial, MaterialModuleOpen, MaterialModuleClose);
    // A failed attach leaves the stored offset as it was; the negative result tells the caller.
    if (offset >= 0)
        s_materialOffset = offset;
    return offset;
}

// The caller owns the single initial reference and gives it back with SgMaterialDestroy.
SgMaterial* SgMaterialCreate()
{
    auto* material = static_cast<SgMaterial*>(SgFreeListAlloc(FreeList()));
    if (!material) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    material->texture = nullptr;
    material->colour = SgRGBA{255, 255, 255, 255};
    material->pipeline = nullptr;
    material->surface = s_defaultSurface;
    material->refCount = 1;
    // Plug-in constructors run last, so they see a material whose base fields are already valid.
    // If they fail, the block goes straight back to the free list; no texture is held yet, so
    // there is nothing else to release.
    if (!SgRegistryConstruct(&sgMaterialRegistry, material)) {
        SgFreeListFree(FreeList(), material);
        return nullptr;
    }
    return material;
}

// Drops one reference; only the last one tears the material down. With refCount 2 the first call
// just leaves 1, and the second frees the block.
int32_t SgMaterialDestroy(SgMaterial* material)
{
    if (material->refCount > 1) {
        material->refCount--;
        return 1;
    }
    // Extension destructors run while the texture pointer and the other base fields are still
    // intact.
    SgRegistryDestruct(&sgMaterialRegistry, material);
    if (material->texture)
        SgTextureDestroy(material->texture);
    material->texture = nullptr;
    SgFreeListFree(FreeList(), material);
    return 1;
}

// The material takes its own reference, so the caller keeps the one it had. Null removes the
// texture. Setting the texture already in place changes no count.
SgMaterial* SgMaterialSetTexture(SgMaterial* material, SgTexture* texture)
{
    if (material->texture == texture)
        return material;
    if (texture)
        SgTextureAddRef(texture);
    if (material->texture)
        SgTextureDestroy(material->texture);
    material->texture = texture;
    return material;
}

// Affects only materials created afterwards, since each one copies the values in SgMaterialCreate.
void SgMaterialSetDefaultSurfaceProperties(const SgSurfaceProperties* properties)
{
    s_defaultSurface = properties ? *properties : SgSurfaceProperties{1.0f, 1.0f, 1.0f};
}

const SgSurfaceProperties* SgMaterialGetDefaultSurfaceProperties() { return &s_defaultSurface; }

SgMaterial* SgMaterialStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    if (!FindStruct(stream, &length))
        return nullptr;
    // A shorter struct reads as zeros; a longer one is not a material this library wrote.
    if (length > kStructSize) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    // Zero filling gives missing fields a defined value: a 16-byte struct still supplies colour
    // and texture flag, but its surface becomes (0, 0, 0), not the default surface.
    uint8_t record[kStructSize] = {};
    if (length > 0 && SgStreamRead(stream, record, length) != length) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    int32_t textured = 0;
    float surface[3];
    // The fields are copied out because the byte array carries no alignment guarantee for int or
    // float.
    memcpy(&textured, record + 12, 4);
    memcpy(surface, record + 16, 12);
    SgMaterial* material = SgMaterialCreate();
    if (!material)
        return nullptr;
    material->colour = SgRGBA{record[4], record[5], record[6], record[7]};
    material->surface = SgSurfaceProperties{surface[0], surface[1], surface[2]};
    if (textured) {
        if (!FindVersionedChunk(stream, SG_CHUNK_TEXTURE)) {
            SgMaterialDestroy(material);
            return nullptr;
        }
        // A texture that cannot be found leaves the material untextured.
        if (SgTexture* texture = SgTextureStreamRead(stream)) {
            SgMaterialSetTexture(material, texture);
            // SgMaterialSetTexture added the material's own reference, so the one obtained from
            // the reader is dropped here.
            SgTextureDestroy(texture);
        }
    }
    if (!SgRegistryReadExtension(&sgMaterialRegistry, stream, material)) {
        SgMaterialDestroy(material);
        return nullptr;
    }
    return material;
}

SgMaterialList* SgMaterialListInit(SgMaterialList* list)
{
    list->materials = nullptr;
    list->count = 0;
    list->capacity = 0;
    return list;
}

// Gives up the list's reference on each material, frees the array and leaves an empty list that
// can be filled again.
SgMaterialList* SgMaterialListDeinit(SgMaterialList* list)
{
    for (int32_t i = 0; i < list->count; i++)
        SgMaterialDestroy(list->materials[i]);
    if (list->materials)
        SgFree(list->materials);
    return SgMaterialListInit(list);
}

// Returns the new index, or -1 when the array cannot grow. The list takes its own reference, and
// the same material may appear more than once.
int32_t SgMaterialListAppend(SgMaterialList* list, SgMaterial* material)
{
    if (list->count >= list->capacity) {
        const int32_t capacity = list->capacity + kGrowBy;
        auto* grown = static_cast<SgMaterial**>(SgRealloc(list->materials, sizeof(SgMaterial*) * capacity));
        // The list is updated only after the reallocation succeeded, so on failure it still holds
        // its old array and count.
        if (!grown) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return -1;
        }
        list->materials = grown;
        list->capacity = capacity;
    }
    material->refCount++;
    list->materials[list->count] = material;
    return list->count++;
}

// Searches from the end, so a material listed twice is found at its higher index.
int32_t SgMaterialListFind(const SgMaterialList* list, const SgMaterial* material)
{
    for (int32_t i = list->count - 1; i >= 0; i--) {
        if (list->materials[i] == material)
            return i;
    }
    return -1;
}

SgMaterialList* SgMaterialListStreamRead(SgStream* stream, SgMaterialList* list)
{
    uint32_t length = 0;
    if (!FindStruct(stream, &length))
        return nullptr;
    int32_t count = 0;
    if (length < 4) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgStreamReadInt32(stream, &count, 4))
        return nullptr;
    // Dividing avoids the overflow that count * 4 could have. With length 16, (16 - 4) / 4 allows
    // up to 3 entries. The comparison with the bytes left keeps a false length from causing a huge
    // allocation.
    if (count < 0 || static_cast<uint32_t>(count) > (length - 4) / 4 || length - 4 > SgStreamBytesLeft(stream)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    SgMaterialListInit(list);
    if (count == 0)
        return SgStreamSkip(stream, length - 4) ? list : nullptr;
    auto* entries = static_cast<int32_t*>(SgMalloc(sizeof(int32_t) * static_cast<size_t>(count)));
    list->materials = static_cast<SgMaterial**>(SgMalloc(sizeof(SgMaterial*) * static_cast<size_t>(count)));
    if (!entries || !list->materials) {
        if (entries)
            SgFree(entries);
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        SgMaterialListDeinit(list);
        return nullptr;
    }
    // The array already has its final size, so the appends below never reallocate. The count still
    // starts at 0 and grows with each append, which lets SgMaterialListDeinit release exactly what
    // was added if a later entry fails.
    list->capacity = count;
    bool ok = SgStreamReadInt32(stream, entries, 4 * static_cast<uint32_t>(count)) != nullptr &&
              SgStreamSkip(stream, length - 4 - 4 * static_cast<uint32_t>(count)) != nullptr;
    // A negative entry means that a new material chunk follows; any other value shares an earlier
    // slot. Entries {-1, -1, 0} read two materials and put the first one in slot 2 as well,
    // leaving it with refCount 2.
    for (int32_t i = 0; ok && i < count; i++) {
        const int32_t entry = entries[i];
        if (entry < 0) {
            SgMaterial* material = FindVersionedChunk(stream, SG_CHUNK_MATERIAL) ? SgMaterialStreamRead(stream) : nullptr;
            ok = material != nullptr && SgMaterialListAppend(list, material) >= 0;
            // The list holds its own reference by now, so the creation reference goes. If the
            // append failed, this frees the material.
            if (material)
                SgMaterialDestroy(material);
        } else if (entry < i) {
            ok = SgMaterialListAppend(list, list->materials[entry]) >= 0;
        } else {
            // Entries name earlier entries only.
            SgErrorRaise(0, SG_ERR_READ);
            ok = false;
        }
    }
    SgFree(entries);
    if (!ok) {
        SgMaterialListDeinit(list);
        return nullptr;
    }
    return list;
}

int32_t SgMaterialRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                                 SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgMaterialRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgMaterialRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                       SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgMaterialRegistry, pluginId, read, write, size);
}

int32_t SgMaterialGetPluginOffset(uint32_t pluginId)
{
    return SgRegistryGetPluginOffset(&sgMaterialRegistry, pluginId);
}
