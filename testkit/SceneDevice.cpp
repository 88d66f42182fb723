/*
 * Replaces a set of the scene engine's standard functions with versions that keep raster pixels in
 * ordinary vectors and count their calls. The engine's callbacks carry no user pointer, so they
 * reach the device through s_current, which allows one device at a time. A raster's storage hangs
 * on its deviceData from Create to Destroy; Lock exposes one level of it, and the image copies
 * work on that level. The callbacks answer 1 for success and 0 for refusal. The constructor saves
 * the engine's functions and the destructor puts them back, so the engine must exist at both
 * moments.
 */
#include "testkit/SceneDevice.h"

#include <cstring>
#include <set>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"

namespace testkit {

namespace {

struct Level {
    int32_t width;
    int32_t height;
    int32_t stride;
    std::vector<uint8_t> pixels;
};

// Storage behind one raster. There is at least one level, since Create adds level 0 before its
// loop can stop; the palette is empty for 32-bit rasters, and lockedLevel is -1 while nothing is
// locked.
struct DeviceRaster {
    std::vector<Level> levels;
    std::vector<uint8_t> palette;
    int32_t lockedLevel = -1;
};

SceneDevice* s_current = nullptr;
// Owns the storage: Create inserts, Destroy erases and deletes, and the device's destructor
// deletes what is left.
std::set<DeviceRaster*> s_live;

// Each slot listed here needs a case in FunctionFor, or a null function would be installed, and a
// value below 32 to fit m_saved.
constexpr int32_t kSlots[] = {SG_STD_RASTER_CREATE,        SG_STD_RASTER_DESTROY,    SG_STD_IMAGE_FROM_RASTER,
                              SG_STD_RASTER_FROM_IMAGE,    SG_STD_TEXTURE_SET_RASTER, SG_STD_IMAGE_FIND_RASTER_FORMAT,
                              SG_STD_RASTER_SET_CONTEXT,   SG_STD_RASTER_LOCK,       SG_STD_RASTER_UNLOCK,
                              SG_STD_RASTER_RENDER,        SG_STD_RASTER_SHOW,       SG_STD_RASTER_NUM_LEVELS,
                              SG_STD_CAMERA_BEGIN_UPDATE,  SG_STD_CAMERA_END_UPDATE, SG_STD_CAMERA_CLEAR};

DeviceRaster* Data(SgRaster* raster) { return static_cast<DeviceRaster*>(raster->deviceData); }

int32_t PixelDepth(const SgRaster* raster)
{
    const int32_t format = SgRasterGetFormat(raster);
    if (format & SG_RASTER_FORMAT_PAL8)
        return 8;
    if (format & SG_RASTER_FORMAT_PAL4)
        return 4;
    return 32;
}

int32_t Create(void* out, void*, int32_t flags)
{
    auto* raster = static_cast<SgRaster*>(out);
    // Counted before the checks, so refused creations are included. A refusal allocates nothing; a
    // size of zero is accepted.
    s_current->createCalls++;
    if (s_current->refuseCreate || raster->width < 0 || raster->height < 0)
        return 0;
    auto* data = new DeviceRaster;
    const int32_t depth = PixelDepth(raster);
    raster->depth = depth;
    int32_t w = raster->width;
    int32_t h = raster->height;
    // Builds the level chain by halving each side, with 1 as the floor. A 64 x 16 raster with the
    // mipmap flag gets 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1, seven levels;
    // without the flag the loop stops after the first.
    for (;;) {
        Level level;
        level.width = w;
        level.height = h;
        level.stride = SgImageStrideFor(w, depth);
        level.pixels.assign(static_cast<size_t>(level.stride) * h, 0);
        data->levels.push_back(std::move(level));
        if (!(flags & SG_RASTER_FORMAT_MIPMAP) || (w <= 1 && h <= 1))
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Room for 256 entries of four bytes, also for 4-bit rasters, so a palette copy of either
    // length fits.
    if (depth != 32)
        data->palette.assign(1024, 0);
    raster->stride = data->levels[0].stride;
    raster->deviceData = data;
    s_live.insert(data);
    s_current->liveRasters++;
    return 1;
}

int32_t Destroy(void*, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    s_current->destroyCalls++;
    DeviceRaster* data = Data(raster);
    // Storage that is not in s_live is not deleted, and liveRasters drops only for a real release.
    // The call still succeeds and clears the pointer.
    if (data && s_live.erase(data)) {
        delete data;
        s_current->liveRasters--;
    }
    raster->deviceData = nullptr;
    return 1;
}

int32_t Lock(void* out, void* inOut, int32_t number)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    DeviceRaster* data = Data(raster);
    // The level sits in bits 8 to 15 of the argument: 0x0203 selects level 2. The low byte is
    // ignored.
    const int32_t level = (number >> 8) & 0xff;
    if (!data || level >= static_cast<int32_t>(data->levels.size()))
        return 0;
    Level& l = data->levels[static_cast<size_t>(level)];
    data->lockedLevel = level;
    raster->pixels = l.pixels.data();
    raster->palette = data->palette.empty() ? nullptr : data->palette.data();
    // The raster takes on the size of the locked level, so a 64 x 32 raster locked at level 2
    // reads as 16 x 8 until Unlock.
    raster->width = l.width;
    raster->height = l.height;
    raster->stride = l.stride;
    *static_cast<void**>(out) = raster->pixels;
    return 1;
}

int32_t Unlock(void*, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    DeviceRaster* data = Data(raster);
    if (!data)
        return 0;
    data->lockedLevel = -1;
    raster->pixels = nullptr;
    raster->palette = nullptr;
    // Undoes the size change made by Lock by going back to level 0, whichever level was locked.
    raster->width = data->levels[0].width;
    raster->height = data->levels[0].height;
    raster->stride = data->levels[0].stride;
    return 1;
}

int32_t NumLevels(void* out, void* inOut, int32_t)
{
    s_current->levelCountCalls++;
    DeviceRaster* data = Data(static_cast<SgRaster*>(inOut));
    if (!data)
        return 0;
    *static_cast<int32_t*>(out) = static_cast<int32_t>(data->levels.size());
    return 1;
}

// The locked level, or level 0 when none is locked. To fill a smaller level, lock it, copy the
// image and unlock.
Level* TargetLevel(DeviceRaster* data)
{
    return &data->levels[static_cast<size_t>(data->lockedLevel >= 0 ? data->lockedLevel : 0)];
}

int32_t RasterFromImage(void* out, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(out);
    auto* image = static_cast<SgImage*>(inOut);
    DeviceRaster* data = Data(raster);
    if (!data || !image->pixels)
        return 0;
    const int32_t depth = PixelDepth(raster);
    const bool palettised = depth != 32;
    // Palettised and 32-bit data are not converted into each other, but a 4-bit image may go into
    // an 8-bit raster and the reverse.
    if (palettised != (image->depth != 32))
        return 0;
    Level* level = TargetLevel(data);
    // Only the area common to both is copied, without scaling: a 100-pixel-wide image fills a
    // 64-pixel level with its first 64 columns. Rows are copied singly because the two strides may
    // differ.
    const int32_t w = image->width < level->width ? image->width : level->width;
    const int32_t h = image->height < level->height ? image->height : level->height;
    const size_t rowBytes = static_cast<size_t>(w) * (palettised ? 1 : 4);
    for (int32_t y = 0; y < h; y++)
        memcpy(level->pixels.data() + static_cast<size_t>(y) * level->stride,
               image->pixels + static_cast<size_t>(y) * image->stride, rowBytes);
    // A 4-bit image brings 16 entries of four bytes; the rest of the raster's palette keeps its
    // contents.
    if (palettised && image->palette)
        memcpy(data->palette.data(), image->palette, image->depth == 4 ? 64 : 1024);
    return 1;
}

int32_t ImageFromRaster(void* out, void* inOut, int32_t)
{
    auto* image = static_cast<SgImage*>(out);
    auto* raster = static_cast<SgRaster*>(inOut);
    DeviceRaster* data = Data(raster);
    // The image must already have its pixels allocated; this copy fills them and does not create
    // them.
    if (!data || !image->pixels || (image->depth == 32) != (PixelDepth(raster) == 32))
        return 0;
    Level* level = TargetLevel(data);
    const int32_t w = image->width < level->width ? image->width : level->width;
    const int32_t h = image->height < level->height ? image->height : level->height;
    const size_t rowBytes = static_cast<size_t>(w) * (image->depth == 32 ? 4 : 1);
    for (int32_t y = 0; y < h; y++)
        memcpy(image->pixels + static_cast<size_t>(y) * image->stride,
               level->pixels.data() + static_cast<size_t>(y) * level->stride, rowBytes);
    if (image->palette && !data->palette.empty())
        memcpy(image->palette, data->palette.data(), image->depth == 4 ? 64 : 1024);
    return 1;
}

// The answer comes back in a raster used as a plain carrier for size, depth, format and type; no
// storage is made.
int32_t FindFormat(void* out, void* inOut, int32_t type)
{
    auto* answer = static_cast<SgRaster*>(out);
    auto* image = static_cast<SgImage*>(inOut);
    answer->width = image->width;
    answer->height = image->height;
    answer->depth = image->depth;
    const int32_t palette = image->depth == 8 ? SG_RASTER_FORMAT_PAL8 : image->depth == 4 ? SG_RASTER_FORMAT_PAL4 : 0;
    // The format field is one byte, so it takes bits 8 to 15 of the flags.
    answer->format = static_cast<uint8_t>((palette | 0x0500) >> 8);
    answer->type = static_cast<uint8_t>(type);
    return 1;
}

int32_t SetContext(void*, void* inOut, int32_t)
{
    if (s_current->refuseContext)
        return 0;
    // Refused calls are not recorded, and a raster made current twice appears twice.
    s_current->contexts.push_back(inOut);
    return 1;
}

int32_t TextureSetRaster(void* out, void* inOut, int32_t)
{
    // Just the pointer changes; the raster the texture held before is not destroyed.
    static_cast<SgTexture*>(out)->raster = static_cast<SgRaster*>(inOut);
    return 1;
}

int32_t Render(void*, void*, int32_t) { return 1; }

int32_t Show(void*, void*, int32_t)
{
    // The count goes up before the callback, so onShow sees showCalls equal to 3 during the third
    // show.
    s_current->showCalls++;
    if (s_current->onShow)
        s_current->onShow();
    return 1;
}

int32_t CameraBegin(void*, void*, int32_t)
{
    // Refused begins are counted too, so this number can exceed that of the ends.
    s_current->beginUpdateCalls++;
    return s_current->refuseBeginUpdate ? 0 : 1;
}

int32_t CameraEnd(void*, void*, int32_t)
{
    s_current->endUpdateCalls++;
    return 1;
}

int32_t CameraClear(void*, void*, int32_t)
{
    s_current->clearCalls++;
    return 1;
}

SgStandardFn FunctionFor(int32_t slot)
{
    switch (slot) {
    case SG_STD_RASTER_CREATE: return Create;
    case SG_STD_RASTER_DESTROY: return Destroy;
    case SG_STD_IMAGE_FROM_RASTER: return ImageFromRaster;
    case SG_STD_RASTER_FROM_IMAGE: return RasterFromImage;
    case SG_STD_TEXTURE_SET_RASTER: return TextureSetRaster;
    case SG_STD_IMAGE_FIND_RASTER_FORMAT: return FindFormat;
    case SG_STD_RASTER_SET_CONTEXT: return SetContext;
    case SG_STD_RASTER_LOCK: return Lock;
    case SG_STD_RASTER_UNLOCK: return Unlock;
    case SG_STD_RASTER_RENDER: return Render;
    case SG_STD_RASTER_SHOW: return Show;
    case SG_STD_RASTER_NUM_LEVELS: return NumLevels;
    case SG_STD_CAMERA_BEGIN_UPDATE: return CameraBegin;
    case SG_STD_CAMERA_END_UPDATE: return CameraEnd;
    case SG_STD_CAMERA_CLEAR: return CameraClear;
    default: return nullptr;
    }
}

} // namespace

void AttachSceneObjectModules()
{
    SgWorldPluginAttach();
}

SceneDevice::SceneDevice()
{
    s_current = this;
    for (int32_t slot : kSlots) {
        // Each old function is saved under its own slot number, before the slot is overwritten, so
        // the destructor can restore it by the same index.
        m_saved[slot] = reinterpret_cast<void*>(sgEngine->stdFunc[slot]);
        sgEngine->stdFunc[slot] = FunctionFor(slot);
    }
}

SceneDevice::~SceneDevice()
{
    for (int32_t slot : kSlots)
        sgEngine->stdFunc[slot] = reinterpret_cast<SgStandardFn>(m_saved[slot]);
    // The storage of rasters still alive goes with the device, so their pixels must not be used
    // after this.
    for (DeviceRaster* data : s_live)
        delete data;
    s_live.clear();
    s_current = nullptr;
}

SceneDevice* SceneDevice::Current() { return s_current; }

} // namespace testkit
