/*
 * Creates, changes, reads and destroys lights, which live in a free list whose pointer sits in the
 * engine's plug-in data. Attaching stores the offset of that data, so it has to succeed, and the
 * open callback has to make the list, before a light is created. Reading from a stream uses the
 * normal creation path and then overwrites the defaults. Plug-in extensions go through one
 * registry at construction, destruction and reading.
 */
#include "Code/scene/SgLight.h"

#include <cmath>
#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"

SgPluginRegistry sgLightRegistry = SgRegistryMake(sizeof(SgLight));

namespace {

constexpr uint32_t kPluginLight = 0x505;
constexpr uint32_t kStructSize = 24;

int32_t s_offset = -1;

SgFreeList*& FreeList() { return *static_cast<SgFreeList**>(SgEngineData(s_offset)); }

void* ModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    // The element size is taken from the registry at this moment and stays fixed for the list, so
    // plug-in sizes registered later are not covered by it.
    list = SgFreeListCreate(static_cast<uint32_t>(sgLightRegistry.currentSize), 32, 8, 1, nullptr);
    return list ? engine : nullptr;
}

void DestroyLeft(void* light, void*) { SgLightDestroy(static_cast<SgLight*>(light)); }

void* ModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    if (list) {
        // Lights still in use go through SgLightDestroy first, so their plug-in destructors run
        // and they leave their frames while the list still exists.
        SgFreeListForAllUsed(list, DestroyLeft, nullptr);
        SgFreeListDestroy(list);
    }
    list = nullptr;
    return engine;
}

SgFrameObject* DefaultSync(SgFrameObject* object) { return object; }

} // namespace

int32_t SgLightModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(SgFreeList*), kPluginLight, ModuleOpen, ModuleClose);
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

SgLight* SgLightCreate(int32_t type)
{
    auto* light = static_cast<SgLight*>(SgFreeListAlloc(FreeList()));
    if (!light) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    SgFrameObjectInit(&light->base, SG_OBJECT_LIGHT, DefaultSync);
    light->base.object.subtype = static_cast<uint8_t>(type);
    light->base.object.flags = 3;
    // Matches the white colour set below; SgLightSetColour keeps the two in step afterwards.
    light->base.object.privateFlags = SG_LIGHT_GREY;
    light->radius = 0.0f;
    light->colour = SgColourF{1.0f, 1.0f, 1.0f, 1.0f};
    // Minus the cosine of pi, so the default cone angle reads back as pi.
    light->minusCosAngle = 1.0f;
    SgLinkInit(&light->sectorTies);
    light->inWorld.next = light->inWorld.prev = nullptr;
    // One behind the engine's counter, so a new light does not carry the current value; a counter
    // of 0 gives 65535.
    light->lightFrame = static_cast<uint16_t>(sgEngine->lightFrame - 1);
    light->deviceByte = 0;
    if (!SgRegistryConstruct(&sgLightRegistry, light)) {
        SgFreeListFree(FreeList(), light);
        return nullptr;
    }
    return light;
}

int32_t SgLightDestroy(SgLight* light)
{
    // Destructors run first, while the light is still whole and in its frame.
    SgRegistryDestruct(&sgLightRegistry, light);
    SgObjectRemoveFromFrame(&light->base);
    SgFreeListFree(FreeList(), light);
    return 1;
}

SgLight* SgLightSetColour(SgLight* light, const SgColourF* colour)
{
    light->colour = *colour;
    // The comparison is exact and ignores alpha: 0.5, 0.5, 0.5 sets the flag and 0.5, 0.5, 0.4
    // clears it.
    if (colour->red == colour->green && colour->red == colour->blue)
        light->base.object.privateFlags |= SG_LIGHT_GREY;
    else
        light->base.object.privateFlags &= static_cast<uint8_t>(~SG_LIGHT_GREY);
    return light;
}

SgLight* SgLightSetRadius(SgLight* light, float radius)
{
    light->radius = radius;
    if (SgFrame* frame = SgLightGetFrame(light))
        SgFrameMarkDirty(frame);
    return light;
}

float SgLightGetConeAngle(const SgLight* light)
{
    float c = -light->minusCosAngle;
    // Rounding can push the value just past 1, where acosf would return NaN. A stored 0 gives pi /
    // 2.
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    return acosf(c);
}

SgLight* SgLightStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    // A shorter struct reads as zeros; a longer one is not a light this library wrote.
    if (length > kStructSize) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    uint8_t record[kStructSize] = {};
    if (length > 0 && SgStreamRead(stream, record, length) != length) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    float values[5];
    uint32_t word = 0;
    memcpy(values, record, sizeof(values));
    // Five floats fill bytes 0 to 19 and this word the rest: 0x00800003 gives type 0x80 and flags
    // 3.
    memcpy(&word, record + 20, 4);
    // A type the library does not know is kept as read: the world files it by its local bit and the device lights
    // with it as an ambient (global) or a point light (local).
    const uint32_t type = word >> 16;
    SgLight* light = SgLightCreate(static_cast<int32_t>(type));
    if (!light)
        return nullptr;
    light->radius = values[0];
    const SgColourF colour = {values[1], values[2], values[3], 1.0f};
    // The setter is used so that the grey flag follows the colour just read.
    SgLightSetColour(light, &colour);
    light->minusCosAngle = values[4];
    light->base.object.flags = static_cast<uint8_t>(word & 0xff);
    // Comes after the light's own fields are set; on failure the whole light is destroyed rather
    // than returned half read.
    if (!SgRegistryReadExtension(&sgLightRegistry, stream, light)) {
        SgLightDestroy(light);
        return nullptr;
    }
    return light;
}

int32_t SgLightRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgLightRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgLightRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgLightRegistry, pluginId, read, write, size);
}

int32_t SgLightGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgLightRegistry, pluginId); }
