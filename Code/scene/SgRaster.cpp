/*
 * Creates, locks, converts and shows rasters by passing requests to the device through the
 * engine's table of standard functions. The module's own data, a free list of raster records and a
 * stack of render contexts, sits in the engine's memory at the offset SgRasterModuleAttach
 * obtains, so attaching and opening the engine come before any other call that uses it. Extensions
 * of a raster are built and torn down through sgRasterRegistry, around the device's own create and
 * destroy.
 */
#include "Code/scene/SgRaster.h"

#include <cstring>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgMemory.h"

SgPluginRegistry sgRasterRegistry = SgRegistryMake(sizeof(SgRaster));

namespace {

constexpr int32_t kContextDepth = 9;

// Lives inside the engine's block. The placeholder stands for "no context", so the device is
// handed a raster even when the stack is empty.
struct RasterModule {
    SgRaster* current;
    SgRaster* stack[kContextDepth];
    int32_t depth;
    SgRaster placeholder;
    SgFreeList* rasters;
};

int32_t s_offset = -1;

RasterModule& Module() { return *static_cast<RasterModule*>(SgEngineData(s_offset)); }

void* RasterModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<RasterModule*>(static_cast<uint8_t*>(engine) + offset);
    memset(&m, 0, sizeof(m));
    m.placeholder.privateFlags = 0x80;
    m.current = &m.placeholder;
    // The record size is read from the registry at this moment, so extensions have to be
    // registered before the engine opens to have room in the records.
    m.rasters = SgFreeListCreate(static_cast<uint32_t>(sgRasterRegistry.currentSize), 128, 8, 1, nullptr);
    return m.rasters ? engine : nullptr;
}

void* RasterModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<RasterModule*>(static_cast<uint8_t*>(engine) + offset);
    if (m.rasters)
        SgFreeListDestroy(m.rasters);
    m.rasters = nullptr;
    return engine;
}

int32_t Std(int32_t slot, void* out, void* inOut, int32_t number)
{
    // An empty slot counts as failure, so callers treat a missing device function like a refused
    // request.
    const SgStandardFn fn = sgEngine->stdFunc[slot];
    return fn ? fn(out, inOut, number) : 0;
}

} // namespace

int32_t SgRasterModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(RasterModule), SG_PLUGIN_RASTER, RasterModuleOpen,
                                                  RasterModuleClose);
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

SgRaster* SgRasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags)
{
    auto* raster = static_cast<SgRaster*>(SgFreeListAlloc(Module().rasters));
    if (!raster) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Clears the base structure but not the extension bytes behind it; those are left to the
    // device and the registered constructors.
    memset(raster, 0, sizeof(SgRaster));
    raster->parent = raster;
    raster->width = width;
    raster->height = height;
    raster->depth = depth;
    // Flags 0x2004 give type 0x04 and format 0x20, which SgRasterGetFormat turns back into 0x2000.
    raster->type = static_cast<uint8_t>(flags & 0xff);
    raster->format = static_cast<uint8_t>((flags >> 8) & 0xff);
    if (!Std(SG_STD_RASTER_CREATE, raster, nullptr, flags)) {
        SgFreeListFree(Module().rasters, raster);
        return nullptr;
    }
    // The device has already accepted the raster at this point, so a failed constructor must undo
    // that before the record goes back to the list.
    if (!SgRegistryConstruct(&sgRasterRegistry, raster)) {
        Std(SG_STD_RASTER_DESTROY, nullptr, raster, 0);
        SgFreeListFree(Module().rasters, raster);
        return nullptr;
    }
    return raster;
}

int32_t SgRasterDestroy(SgRaster* raster)
{
    // Reverse order of creation: extensions go first, while the device's part still exists, and
    // the record last.
    SgRegistryDestruct(&sgRasterRegistry, raster);
    Std(SG_STD_RASTER_DESTROY, nullptr, raster, 0);
    SgFreeListFree(Module().rasters, raster);
    return 1;
}

uint8_t* SgRasterLock(SgRaster* raster, uint8_t level, int32_t mode)
{
    void* pixels = nullptr;
    // The mode is cut to one byte so that it cannot spill into the level above it: level 2 with
    // mode 2 is sent as 0x202.
    if (!Std(SG_STD_RASTER_LOCK, &pixels, raster, (mode & 0xff) | (static_cast<int32_t>(level) << 8)))
        return nullptr;
    return static_cast<uint8_t*>(pixels);
}

SgRaster* SgRasterUnlock(SgRaster* raster)
{
    Std(SG_STD_RASTER_UNLOCK, nullptr, raster, 0);
    return raster;
}

uint8_t* SgRasterLockPalette(SgRaster* raster, int32_t mode)
{
    void* palette = nullptr;
    if (!Std(SG_STD_RASTER_LOCK_PALETTE, &palette, raster, mode))
        return nullptr;
    return static_cast<uint8_t*>(palette);
}

SgRaster* SgRasterUnlockPalette(SgRaster* raster)
{
    Std(SG_STD_RASTER_UNLOCK_PALETTE, nullptr, raster, 0);
    return raster;
}

int32_t SgRasterGetNumLevels(SgRaster* raster)
{
    // A raster without mip levels is answered without asking the device; -1 reports that the
    // device refused.
    if (!(SgRasterGetFormat(raster) & SG_RASTER_FORMAT_MIPMAP))
        return 1;
    int32_t count = 0;
    if (!Std(SG_STD_RASTER_NUM_LEVELS, &count, raster, 0))
        return -1;
    return count;
}

SgImage* SgImageSetFromRaster(SgImage* image, SgRaster* raster)
{
    return Std(SG_STD_IMAGE_FROM_RASTER, image, raster, 0) ? image : nullptr;
}

SgRaster* SgRasterSetFromImage(SgRaster* raster, SgImage* image)
{
    return Std(SG_STD_RASTER_FROM_IMAGE, raster, image, 0) ? raster : nullptr;
}

SgImage* SgImageFindRasterFormat(SgImage* image, int32_t rasterType, int32_t* width, int32_t* height, int32_t* depth,
                                 int32_t* flags)
{
    // A temporary record that the device fills in. The caller's four outputs are written only on
    // success, with format and type joined again as creation flags.
    SgRaster answer;
    memset(&answer, 0, sizeof(answer));
    answer.type = static_cast<uint8_t>(rasterType);
    if (!Std(SG_STD_IMAGE_FIND_RASTER_FORMAT, &answer, image, rasterType))
        return nullptr;
    *width = answer.width;
    *height = answer.height;
    *depth = answer.depth;
    *flags = static_cast<int32_t>(answer.format) << 8 | answer.type;
    return image;
}

SgRaster* SgRasterPushContext(SgRaster* raster)
{
    RasterModule& m = Module();
    if (m.depth >= kContextDepth)
        return nullptr;
    // The device is asked first, so a refusal leaves the stack and the current raster as they
    // were.
    if (!Std(SG_STD_RASTER_SET_CONTEXT, nullptr, raster, 0))
        return nullptr;
    m.stack[m.depth++] = raster;
    m.current = raster;
    return raster;
}

SgRaster* SgRasterPopContext()
{
    RasterModule& m = Module();
    if (m.depth == 0)
        return nullptr;
    SgRaster* top = m.stack[--m.depth];
    SgRaster* below = m.depth > 0 ? m.stack[m.depth - 1] : &m.placeholder;
    // The stack has already moved when the device is asked, so a null result does not mean that
    // the entry is still on it.
    m.current = below;
    if (!Std(SG_STD_RASTER_SET_CONTEXT, nullptr, below, 0))
        return nullptr;
    return top;
}

SgRaster* SgRasterGetCurrentContext()
{
    RasterModule& m = Module();
    return m.current == &m.placeholder ? nullptr : m.current;
}

SgRaster* SgRasterRender(SgRaster* raster, int32_t x, int32_t y)
{
    SgRasterPosition position = {x, y};
    Std(SG_STD_RASTER_RENDER, raster, &position, 0);
    return raster;
}

SgRaster* SgRasterShowRaster(SgRaster* raster, void* deviceWindow, uint32_t flags)
{
    // Runs before the device is asked, so the generation advances even when showing fails.
    SgResourceNextGeneration();
    return Std(SG_STD_RASTER_SHOW, raster, deviceWindow, static_cast<int32_t>(flags)) ? raster : nullptr;
}

int32_t SgRasterRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgRasterRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgRasterGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgRasterRegistry, pluginId); }
