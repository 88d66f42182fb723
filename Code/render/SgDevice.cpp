/*
 * Implements the raster half of the render device: it answers the engine's device messages, fills
 * its table of standard functions, and creates, locks, unlocks, converts and destroys rasters. A
 * raster normally holds no texels in main memory; a lock gives it a buffer and an unlock after a
 * write uploads that buffer to a render queue texture, then usually frees it. The link between a
 * raster and its texture, target and lock state lives in an extension block at a registered
 * offset, so the plugin must be registered before the first raster is created. The image
 * conversions are built on the same lock and unlock pair, and memory goes through the allocator
 * received at device registration.
 */
#include "Code/render/SgDevice.h"

#include <cstdlib>
#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgPalette.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsDevice.h"

// Device state shared by the functions here: the allocator taken at registration, the cached
// texture raster and the current context raster. Destroying a raster has to clear the last two
// when they refer to it.
GlDeviceState gGlDevice;

namespace {

// Byte offset of the extension block inside a raster. It stays negative until the plugin is
// registered, and GlRasterGetExt returns null for as long as it does.
int32_t s_extOffset = -1;
int32_t s_keepCpuCopies = 0;

// Fills table slots that have no handler. Returning 0 reports failure to the caller, which is why
// the palette unlock has its own stub that returns 1.
int32_t StdNoop(void*, void*, int32_t) { return 0; }
int32_t StdPaletteUnlock(void*, void*, int32_t) { return 1; }

// The four null entries before the braces are the 2-D drawing functions, filled in after this
// template is copied during registration.
const SgDeviceRecord kTemplate = {
    1.0f, GlDeviceSystem, 0.0f, 1.0f, GlRenderStateSet, GlRenderStateGet,
    nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr},
};

// One step up is enough because GlRasterSubRaster links a sub-raster straight to the topmost
// raster, never to another sub-raster.
SgRaster* Top(SgRaster* raster) { return raster->parent ? raster->parent : raster; }
int32_t Nibble(const SgRaster* raster) { return SgRasterGetFormat(raster) & SG_RASTER_FORMAT_PIXEL_MASK; }
bool Palettised(const SgRaster* raster)
{
    return (SgRasterGetFormat(raster) & (SG_RASTER_FORMAT_PAL8 | SG_RASTER_FORMAT_PAL4)) != 0;
}
// The result is a power of two, so callers use entries - 1 as a mask that keeps an index inside
// the palette.
int32_t PaletteEntries(const SgRaster* raster) { return (SgRasterGetFormat(raster) & SG_RASTER_FORMAT_PAL4) ? 16 : 256; }

// Smallest power of two that is at least v: 100 gives 128, 64 gives 64, and zero or a negative
// value gives 1. The cap at 1 << 30 stops the shift from overflowing a signed int.
int32_t NextPow2(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Decodes creation flags into the raster's type, private flags, format and depth; 0 on an unsupported combination.
int32_t DecodeFormat(SgRaster* raster, int32_t flags)
{
    // The low three bits hold the type, the next five the private flags, and bits 8 to 15 the
    // format byte. The format is stored shifted down, so a stored 0x05 is what Nibble reports as
    // 0x500.
    const int32_t type = flags & 7;
    raster->type = static_cast<uint8_t>(type);
    raster->privateFlags = static_cast<uint8_t>(flags & 0xF8);
    uint32_t format = (static_cast<uint32_t>(flags) >> 8) & 0xFF;
    switch (type) {
    case 0:
    case 2:
    case 5:
        if (format != 0 && format != 0x05) {
            SgErrorRaise(0, GL_ERR_FORMAT);
            return 0;
        }
        raster->format = 0x05;
        raster->depth = 32;
        return 1;
    case 1:
        raster->depth = 16;
        if (format != 0 && format != 0x07) {
            SgErrorRaise(0, GL_ERR_FORMAT);
            return 0;
        }
        raster->format = 0x07;
        return 1;
    case 4:
        // An empty pixel nibble means the caller has no preference, so 0x05 is added while the
        // upper bits of the format byte stay: 0x80 becomes 0x85. For a raster with a non-zero
        // size, GlRasterCreate sets the depth again from the nibble.
        if ((format & 0x0F) == 0) {
            format += 0x05;
            raster->depth = 32;
        } else {
            raster->depth = (format & 0x06) ? 24 : 32;
        }
        raster->format = static_cast<uint8_t>(format);
        return 1;
    default:
        raster->format = static_cast<uint8_t>(format);
        return 1;
    }
}

// Size of a texel in the locked buffer, not in the texture. Palettised rasters use one byte per
// index even with 16 entries, and 0 marks a layout that GlRasterLock refuses.
int32_t BytesPerPixel(const SgRaster* raster)
{
    if (Palettised(raster))
        return 1;
    switch (Nibble(raster)) {
    case 0x100:
    case 0x200:
    case 0x300: return 2;
    case 0x500: return 4;
    case 0x600: return 3;
    default: return 0;
    }
}

// Maps the pixel nibble to the render queue's format number. For a palettised raster the nibble
// describes the palette entries, so its texture is created in the expanded layout that
// ExpandPalettised produces.
uint32_t QueueFormatOf(const SgRaster* raster)
{
    switch (Nibble(raster)) {
    case 0x100: return 3;
    case 0x200: return 2;
    case 0x300: return 4;
    case 0x600: return 1;
    default: return 0;
    }
}

// One mip level from the level before it, written over the start of the same buffer. Texels beyond a 1-wide or
// 1-high level are not read: the average covers the texels that exist.
void BoxFilter(uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t newWidth, int32_t newHeight)
{
    // Working in place is safe because the output never overtakes the input: texel (x, y) is
    // written at y * newWidth + x, which is no further along than its first source texel at 2y *
    // width + 2x. Changing the loops to run backwards would overwrite texels still to be read.
    for (int32_t y = 0; y < newHeight; y++) {
        const int32_t y0 = 2 * y;
        const int32_t y1 = y0 + 1 < height ? y0 + 1 : y0;
        for (int32_t x = 0; x < newWidth; x++) {
            const int32_t x0 = 2 * x;
            const int32_t x1 = x0 + 1 < width ? x0 + 1 : x0;
            // The sample count is 4, 2 or 1, depending on whether a right and a lower neighbour
            // exist. The average rounds down: 10, 20, 30 and 41 add up to 101 and give 25.
            const int32_t samples = (x1 != x0 ? 2 : 1) * (y1 != y0 ? 2 : 1);
            uint8_t* out = pixels + (static_cast<size_t>(y) * newWidth + x) * channels;
            for (int32_t c = 0; c < channels; c++) {
                uint32_t sum = pixels[(static_cast<size_t>(y0) * width + x0) * channels + c];
                if (x1 != x0)
                    sum += pixels[(static_cast<size_t>(y0) * width + x1) * channels + c];
                if (y1 != y0) {
                    sum += pixels[(static_cast<size_t>(y1) * width + x0) * channels + c];
                    if (x1 != x0)
                        sum += pixels[(static_cast<size_t>(y1) * width + x1) * channels + c];
                }
                out[c] = static_cast<uint8_t>(sum / static_cast<uint32_t>(samples));
            }
        }
    }
}

// Palette indices expanded to the raster's texel layout, for the upload (GlFree).
uint8_t* ExpandPalettised(const SgRaster* raster)
{
    // This must equal the entry size used when the palette was written, since the same number
    // steps through the palette and the output.
    const int32_t bpp = Nibble(raster) == 0x600 ? 3 : 4;
    const size_t count = static_cast<size_t>(raster->width) * raster->height;
    auto* out = static_cast<uint8_t*>(GlAlloc(count * bpp));
    if (!out)
        return nullptr;
    const int32_t mask = PaletteEntries(raster) - 1;
    for (int32_t y = 0; y < raster->height; y++) {
        for (int32_t x = 0; x < raster->width; x++) {
            // Indices are read with the raster's stride but written out tightly packed. The mask
            // keeps a stray high bit from reading past a 16-entry palette.
            const int32_t index = raster->pixels[static_cast<size_t>(y) * raster->stride + x] & mask;
            uint8_t* o = out + (static_cast<size_t>(y) * raster->width + x) * bpp;
            if (raster->palette)
                memcpy(o, raster->palette + index * bpp, static_cast<size_t>(bpp));
            else
                memset(o, 0, static_cast<size_t>(bpp));
        }
    }
    return out;
}

// Sends the locked buffer to the texture, creating the texture on first use or when the format has
// changed. It must run while width, height and stride still describe the locked level, because the
// expansion and the mip chain read them.
void UploadLocked(SgRaster* raster, GlRasterExt* ext)
{
    if (!gRenderQueue)
        return;
    const uint32_t format = QueueFormatOf(raster);
    // Mip levels are built here only for queue formats 0 and 1, whose channels are whole bytes
    // that BoxFilter can average. The 16-bit layouts pack several channels into a byte and are
    // uploaded as a single level.
    const uint32_t autoMip = (SgRasterGetFormat(raster) & SG_RASTER_FORMAT_AUTO_MIPMAP) && format <= 1 ? 1 : 0;
    if (!ext->texture || ext->texture->format != format) {
        // The old texture is no longer referenced by anything: delete it rather than leak it.
        if (ext->texture && !ext->target)
            RqTextureDelete(ext->texture);
        // The saved size is the full size of level 0, while width and height may currently be
        // those of a smaller locked level.
        ext->texture = RqTextureCreate(format, static_cast<uint32_t>(raster->savedWidth),
                                       static_cast<uint32_t>(raster->savedHeight), autoMip);
        ext->texture->SetWrap(0, 0);
    }
    uint8_t* source = raster->pixels;
    uint8_t* expanded = nullptr;
    if (Palettised(raster)) {
        expanded = ExpandPalettised(raster);
        if (!expanded)
            return;
        source = expanded;
    }
    uint32_t level = ext->lockedLevel;
    ext->texture->UploadMip(level, source);
    if (autoMip) {
        // The chain is built in a scratch copy so a kept CPU copy stays level 0.
        const int32_t channels = format == 0 ? 4 : 3;
        int32_t w = raster->width;
        int32_t h = raster->height;
        // An expanded palette buffer is already a private, tightly packed copy and can be filtered
        // directly. Otherwise the rows are copied out without their stride padding.
        uint8_t* work = expanded;
        if (!work) {
            work = static_cast<uint8_t*>(GlAlloc(static_cast<size_t>(w) * h * channels));
            if (!work)
                return;
            for (int32_t y = 0; y < h; y++)
                memcpy(work + static_cast<size_t>(y) * w * channels, source + static_cast<size_t>(y) * raster->stride,
                       static_cast<size_t>(w) * channels);
            expanded = work;
        }
        // Runs until the level is 1 by 1, holding each side at 1 once it gets there. A 5 by 3
        // raster gives 2 by 1 and then 1 by 1, where the sum is 2 and the loop ends. The next pass
        // overwrites work, so UploadMip must be done with it when it returns.
        while (w + h > 2) {
            const int32_t nw = w / 2 > 0 ? w / 2 : 1;
            const int32_t nh = h / 2 > 0 ? h / 2 : 1;
            BoxFilter(work, w, h, channels, nw, nh);
            w = nw;
            h = nh;
            ext->texture->UploadMip(++level, work);
        }
    }
    GlFree(expanded);
}

// Sets a pixel-for-pixel projection over the raster, with identity view and model matrices.
// GlRasterUnlock calls it when a type 2 raster is released, and the model-view matrix is left as
// the current one.
void SetOrthoForRaster(const SgRaster* raster)
{
    if (gRenderQueue)
        RqSetViewport(0, 0, static_cast<uint32_t>(raster->width), static_cast<uint32_t>(raster->height));
    EmuMatrixMode(EMU_GL_PROJECTION);
    EmuLoadIdentity();
    EmuOrtho(0, static_cast<float>(raster->width), 0, static_cast<float>(raster->height), -1, 1);
    EmuMatrixMode(EMU_GL_VIEW);
    EmuLoadIdentity();
    EmuMatrixMode(EMU_GL_MODELVIEW);
    EmuLoadIdentity();
}

// Stops at the first texel whose alpha is not 255. Indexed images are judged by the palette
// entries their texels really use, so an unused translucent entry does not count, and an image
// below 32 bits without a palette is taken as opaque.
bool ImageTranslucent(const SgImage* image)
{
    for (int32_t y = 0; y < image->height; y++) {
        const uint8_t* row = image->pixels + static_cast<size_t>(y) * image->stride;
        for (int32_t x = 0; x < image->width; x++) {
            if (image->depth == 32) {
                if (row[x * 4 + 3] != 255)
                    return true;
            } else if (image->palette) {
                const int32_t index = image->depth == 4 ? row[x] & 15 : row[x];
                if (image->palette[index * 4 + 3] != 255)
                    return true;
            }
        }
    }
    return false;
}

// Picks the handler for a slot of the engine's table. The table is filled from here once per
// request, so a new handler has to be added to this switch to be reachable through the table.
SgStandardFn StandardFunction(int32_t slot)
{
    switch (slot) {
    case SG_STD_CAMERA_BEGIN_UPDATE: return GlCameraBeginUpdate;
    case GL_STD_RGBA_TO_PIXEL: return GlRgbaToPixel;
    case GL_STD_PIXEL_TO_RGBA: return GlPixelToRgba;
    case SG_STD_RASTER_CREATE: return GlRasterCreate;
    case SG_STD_RASTER_DESTROY: return GlRasterDestroy;
    case SG_STD_IMAGE_FROM_RASTER: return GlImageGetRaster;
    case SG_STD_RASTER_FROM_IMAGE: return GlRasterSetImage;
    case SG_STD_TEXTURE_SET_RASTER: return GlTextureSetRaster;
    case SG_STD_IMAGE_FIND_RASTER_FORMAT: return GlImageFindRasterFormat;
    case SG_STD_CAMERA_END_UPDATE: return GlCameraEndUpdate;
    case SG_STD_RASTER_SET_CONTEXT: return GlSetRasterContext;
    case GL_STD_SUB_RASTER: return GlRasterSubRaster;
    case GL_STD_CLEAR_RECT: return GlRasterClearRect;
    case GL_STD_CLEAR: return GlRasterClear;
    case SG_STD_RASTER_LOCK: return GlRasterLock;
    case SG_STD_RASTER_UNLOCK: return GlRasterUnlock;
    case GL_STD_RENDER: return GlRasterRender;
    case GL_STD_RENDER_SCALED: return GlRasterRenderScaled;
    case GL_STD_RENDER_FAST: return GlRasterRenderFast;
    case SG_STD_RASTER_SHOW: return GlRasterShow;
    case SG_STD_CAMERA_CLEAR: return GlCameraClear;
    case SG_STD_RASTER_UNLOCK_PALETTE: return StdPaletteUnlock;
    case SG_STD_TEXTURE_NATIVE_SIZE: return GlNativeTextureGetSize;
    case SG_STD_TEXTURE_NATIVE_READ: return GlNativeTextureRead;
    case SG_STD_TEXTURE_NATIVE_WRITE: return GlNativeTextureWrite;
    case SG_STD_RASTER_NUM_LEVELS: return GlRasterGetMipLevels;
    default: return StdNoop;
    }
}

} // namespace

// Uses the engine's allocator once one is registered and malloc otherwise. GlFree chooses by the
// same kind of test at the time of the call, so the allocator must not change while blocks are
// still held.
void* GlAlloc(size_t size)
{
    return gGlDevice.memory.alloc ? gGlDevice.memory.alloc(size) : malloc(size);
}

void GlFree(void* block)
{
    if (!block)
        return;
    if (gGlDevice.memory.free)
        gGlDevice.memory.free(block);
    else
        free(block);
}

GlRasterExt* GlRasterGetExt(SgRaster* raster)
{
    if (s_extOffset < 0)
        return nullptr;
    return reinterpret_cast<GlRasterExt*>(reinterpret_cast<uint8_t*>(raster) + s_extOffset);
}

int32_t SgDeviceRegisterPlugin()
{
    // GlRasterCreate clears the extension block itself, so each raster starts with no texture, no
    // target and no lock.
    const int32_t offset = SgRasterRegisterPlugin(sizeof(GlRasterExt), SG_PLUGIN_DEVICE_RASTER, nullptr, nullptr,
                                                  nullptr);
    if (offset < 0)
        return 0;
    s_extOffset = offset;
    return 1;
}

// Read when a raster is created, so a change affects later rasters and leaves existing ones as
// they are.
void GlSetKeepCpuCopies(int32_t on) { s_keepCpuCopies = on; }

// Absolute means a leading backslash or a drive letter followed by a colon. A leading forward
// slash gives 0, as do null and an empty path.
int32_t GlPathIsAbsolute(const char* path)
{
    if (!path)
        return 0;
    if (path[0] == '\\')
        return 1;
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' ? 1 : 0;
}

int32_t GlDeviceSystem(int32_t message, void* out, void* in, int32_t number)
{
    switch (message) {
    case SG_DEVICE_OPEN:
    case SG_DEVICE_CLOSE:
    case 7:
    case 8:
    case 9:
    case SG_DEVICE_BEFORE_STOP: return 1;
    case SG_DEVICE_START: GlDeviceStart(); return 1;
    case SG_DEVICE_STOP: GlDeviceStop(); return 1;
    // The template goes in first because it would wipe the drawing functions set after it. When in
    // is null the allocator already held by the device stays in use.
    case SG_DEVICE_REGISTER: {
        auto* record = static_cast<SgDeviceRecord*>(out);
        memcpy(record, &kTemplate, sizeof(kTemplate));
        record->im2DLine = GlIm2DRenderLine;
        record->im2DTriangle = GlIm2DRenderTriangle;
        record->im2DPrimitive = GlIm2DRenderPrimitive;
        record->im2DIndexedPrimitive = GlIm2DRenderIndexedPrimitive;
        // Copied: the engine's record moves between its static block and its instance.
        if (in)
            gGlDevice.memory = *static_cast<const SgMemoryFunctions*>(in);
        return 1;
    }
    case 5: *static_cast<int32_t*>(out) = 1; return 1;
    // There is one video mode, number 0, at the size the operating system reports. The current
    // mode query below therefore answers 0.
    case SG_DEVICE_VIDEO_MODE_INFO: {
        if (number != 0)
            return 0;
        *static_cast<SgVideoMode*>(out) = SgVideoMode{OsScreenWidth(), OsScreenHeight(), 32, 1};
        return 1;
    }
    case SG_DEVICE_CURRENT_VIDEO_MODE:
    case 15: *static_cast<int32_t*>(out) = 0; return 1;
    case SG_DEVICE_STANDARD_FUNCTIONS: {
        auto* table = static_cast<SgStandardFn*>(out);
        // Two passes, because the caller's table may be longer than the set of known slots: the
        // first makes every entry callable, and the second installs handlers for the slots below
        // SG_STD_FUNCTION_COUNT.
        for (int32_t i = 0; i < number; i++)
            table[i] = StdNoop;
        for (int32_t i = 0; i < number && i < SG_STD_FUNCTION_COUNT; i++)
            table[i] = StandardFunction(i);
        return 1;
    }
    case 19: *static_cast<int32_t*>(out) = 2048; return 1;
    case 22: *static_cast<int16_t*>(out) = 2; return 1;
    default: return 0;
    }
}

// Rasters

int32_t GlRasterCreate(void* out, void*, int32_t flags)
{
    auto* raster = static_cast<SgRaster*>(out);
    if (!DecodeFormat(raster, flags))
        return 0;
    GlRasterExt* ext = GlRasterGetExt(raster);
    memset(ext, 0, sizeof(*ext));
    raster->pixels = nullptr;
    GlRasterGetExt(raster)->flags = 0;
    // Both sides may be from 0 to 32768 inclusive. Zero is valid and takes the empty branch
    // further down.
    if (raster->width < 0 || raster->height < 0 || raster->width > 0x8000 || raster->height > 0x8000) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        return 0;
    }
    if (raster->width != 0 && raster->height != 0) {
        const int32_t type = raster->type;
        if (type == 2) {
            raster->depth = 32;
            raster->stride = raster->width * 4;
        } else if (type == 0 || type == 4 || type == 5) {
            const bool pal = Palettised(raster);
            switch (Nibble(raster)) {
            case 0x500:
                raster->depth = 32;
                // A palettised raster stores one byte per index, so its stride is the width even
                // though its depth describes the palette entries.
                raster->stride = pal ? raster->width : raster->width * 4;
                break;
            case 0x600:
                raster->depth = 24;
                raster->stride = pal ? raster->width : raster->width * 3;
                break;
            case 0x100:
            case 0x200:
            case 0x300:
                raster->depth = 16;
                raster->stride = raster->width * 2;
                break;
            default: SgErrorRaise(0, GL_ERR_FORMAT); return 0;
            }
            if (type == 5 && gRenderQueue) {
                ext->target = RqTargetCreate(static_cast<uint32_t>(raster->width),
                                             static_cast<uint32_t>(raster->height), 1, 1);
                // This texture belongs to the target. UploadLocked and GlRasterDestroy check
                // ext->target before deleting a texture so that they do not delete this one on its
                // own.
                ext->texture = ext->target ? ext->target->texture : nullptr;
            }
        }
    } else {
        raster->privateFlags = 0x80;
        raster->stride = raster->width * 4;
        if (raster->depth == 0)
            raster->depth = 32;
    }
    if (s_keepCpuCopies)
        GlRasterGetExt(raster)->flags |= GL_RASTER_KEEP_CPU_COPY;
    return 1;
}

int32_t GlRasterDestroy(void*, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    // The cached texture may be a sub-raster of this one, hence the comparison through Top. The
    // state is reset before the texture is deleted so that the cache does not keep a dangling
    // raster.
    if (gGlDevice.cache.texture && Top(gGlDevice.cache.texture) == raster)
        GlRenderStateSet(1, 0);
    if (gGlDevice.context == raster)
        gGlDevice.context = nullptr;
    GlRasterExt* ext = GlRasterGetExt(raster);
    if (ext->target) {
        if (gRenderQueue)
            RqTargetDelete(ext->target);
    } else if (ext->texture && gRenderQueue) {
        RqTextureDelete(ext->texture);
    }
    ext->target = nullptr;
    ext->texture = nullptr;
    // A sub-raster's pixels point into its parent's buffer, so only a topmost raster frees memory.
    // A sub-raster just forgets its pointers.
    if (Top(raster) == raster) {
        GlFree(raster->pixels);
        GlFree(raster->palette);
    }
    raster->pixels = nullptr;
    raster->palette = nullptr;
    return 1;
}

// Gives the caller a pointer to texels. Type 2 rasters share one buffer on the top raster under a
// lock count; types 0, 4 and 5 get a buffer for the requested level, whose size then replaces the
// raster's own until GlRasterUnlock restores it.
int32_t GlRasterLock(void* out, void* inOut, int32_t mode)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    auto** result = static_cast<uint8_t**>(out);
    // Bits 8 to 15 of the mode hold the mip level, so a mode with 0x0200 set asks for level 2.
    const int32_t level = (mode >> 8) & 0xFF;
    const uint32_t lockBits = ((mode & SG_RASTER_LOCK_READ) ? uint32_t{GL_RASTER_LOCKED_READ} : 0u) |
                              ((mode & SG_RASTER_LOCK_WRITE) ? uint32_t{GL_RASTER_LOCKED_WRITE} : 0u);
    SgRaster* top = Top(raster);
    switch (raster->type) {
    case 2: {
        // A type 2 raster that already has pixels is refused. For a top raster this includes the
        // case where one of its sub-rasters has opened the shared buffer.
        if (level != 0 || raster->pixels)
            return 0;
        if (!top->pixels || top == raster) {
            if (!top->pixels) {
                const size_t bytes = static_cast<size_t>(top->stride) * top->height;
                auto* buffer = static_cast<uint8_t*>(GlAlloc(bytes));
                if (!buffer) {
                    SgErrorRaise(0, GL_ERR_MEMORY);
                    return 0;
                }
                memset(buffer, 0, bytes);
                if (gRenderQueue) {
                    // The framebuffer's rows come bottom first; the buffer's first row is the screen's top.
                    EmuReadPixels(0, 0, static_cast<uint32_t>(top->width), static_cast<uint32_t>(top->height), 0, 0,
                                  buffer);
                    const size_t rowBytes = static_cast<size_t>(top->width) * 4;
                    auto* row = static_cast<uint8_t*>(GlAlloc(rowBytes));
                    // Swaps rows from the outside in; with 5 rows, 0 trades with 4 and 1 with 3,
                    // and the middle row stays put.
                    for (int32_t y = 0; row && y < top->height / 2; y++) {
                        uint8_t* a = buffer + static_cast<size_t>(y) * top->stride;
                        uint8_t* b = buffer + static_cast<size_t>(top->height - 1 - y) * top->stride;
                        memcpy(row, a, rowBytes);
                        memcpy(a, b, rowBytes);
                        memcpy(b, row, rowBytes);
                    }
                    GlFree(row);
                }
                top->pixels = buffer;
            }
        }
        // The count sits on the top raster because that one owns the buffer, while the lock bits
        // go on the raster the caller named. The buffer lives until the count is back to zero.
        GlRasterGetExt(top)->lockCount++;
        GlRasterGetExt(raster)->flags |= lockBits;
        // For a sub-raster at offset (10, 2) in a 640-wide, 32-bit parent this is 2 * 2560 + 10 *
        // 4, or 5160 bytes into the buffer.
        uint8_t* p = top->pixels + static_cast<ptrdiff_t>(raster->offsetY) * top->stride +
                     static_cast<ptrdiff_t>(raster->offsetX) * (top->depth / 8);
        if (raster != top)
            raster->pixels = p;
        *result = p;
        return 1;
    }
    case 0:
    case 4:
    case 5: break;
    default: return 0;
    }
    if (raster != top) {
        *result = raster->pixels;
        return 1;
    }
    // The device keeps no texels of a database texture: its database reads them for a read lock.
    if (!raster->pixels && (mode & SG_RASTER_LOCK_READ) && !(mode & SG_RASTER_LOCK_NOFETCH) && level == 0 &&
        raster->databaseEntry)
        TextureDatabase::FetchTexels(raster);
    if (raster->pixels) {
        GlRasterExt* kept = GlRasterGetExt(raster);
        // A kept copy locked afresh: the unlock restores the size it has now.
        if (!(kept->flags & (GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE))) {
            raster->savedWidth = raster->width;
            raster->savedHeight = raster->height;
            kept->savedStride = raster->stride;
        }
        // When the raster is already locked the new bits are added to the old ones and the saved
        // size is left alone. There is no count here, so one unlock ends every such lock.
        kept->flags |= lockBits;
        *result = raster->pixels;
        return 1;
    }
    const int32_t bpp = BytesPerPixel(raster);
    if (bpp == 0) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        return 0;
    }
    // A level exists while the longer side still has a bit left after the shift. For 8 by 2, level
    // 3 passes and is handed out as 1 by 1, while level 4 is refused.
    if (((raster->width | raster->height) >> level) == 0) {
        SgErrorRaise(0, GL_ERR_NO_LEVEL);
        return 0;
    }
    GlRasterExt* ext = GlRasterGetExt(raster);
    raster->savedWidth = raster->width;
    raster->savedHeight = raster->height;
    ext->savedStride = raster->stride;
    const int32_t w = raster->width >> level ? raster->width >> level : 1;
    const int32_t h = raster->height >> level ? raster->height >> level : 1;
    size_t bytes = static_cast<size_t>(w) * bpp * h;
    // Type 0 rasters get room for the next power of two on each side at four bytes a texel: 100 by
    // 60 reserves 128 * 64 * 4 bytes. The stride set below still follows the real width, here 400.
    if (raster->type == 0)
        bytes = static_cast<size_t>(NextPow2(w)) * 4 * NextPow2(h);
    auto* buffer = static_cast<uint8_t*>(GlAlloc(bytes));
    if (!buffer) {
        SgErrorRaise(0, GL_ERR_MEMORY);
        return 0;
    }
    // A new buffer starts as zeros, not as the texture's present contents. Since the unlock
    // uploads the whole level, a caller that locks for writing has to fill all of it.
    memset(buffer, 0, bytes);
    if (Palettised(raster) && !raster->palette) {
        // Room for 256 entries of 4 bytes, whatever the real entry count and size. The palette
        // outlives the unlock and is freed when the raster is destroyed.
        raster->palette = static_cast<uint8_t*>(GlAlloc(1024));
        if (raster->palette)
            memset(raster->palette, 0, 1024);
    }
    // From here to the unlock the raster describes the locked level. Code that needs the full size
    // meanwhile must use savedWidth and savedHeight.
    raster->width = w;
    raster->height = h;
    raster->stride = w * bpp;
    raster->pixels = buffer;
    ext->lockedLevel = static_cast<uint8_t>(level);
    GlRasterGetExt(raster)->flags |= lockBits;
    *result = buffer;
    return 1;
}

int32_t GlRasterUnlock(void*, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(inOut);
    SgRaster* top = Top(raster);
    if (raster->type == 2) {
        // Neither this raster nor its top holds a buffer, so there is nothing to release, and an
        // extra unlock counts as success.
        if (!raster->pixels && !top->pixels)
            return 1;
        SetOrthoForRaster(raster);
        if (raster != top)
            raster->pixels = nullptr;
        GlRasterExt* ext = GlRasterGetExt(top);
        // The shared buffer is freed when the last lock on it goes. The test for a positive count
        // keeps it from dropping below zero.
        if (ext->lockCount > 0 && --ext->lockCount == 0) {
            GlFree(top->pixels);
            top->pixels = nullptr;
        }
        GlRasterGetExt(raster)->flags &= ~(GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE);
        return 1;
    }
    // Sub-rasters of these types borrow the parent's pixels and hold no lock of their own, so
    // unlocking one succeeds without doing anything.
    if ((raster->type != 0 && raster->type != 4 && raster->type != 5) || raster != top || !raster->pixels)
        return 1;
    GlRasterExt* ext = GlRasterGetExt(raster);
    const bool locked = (GlRasterGetExt(raster)->flags & (GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE)) != 0;
    if (!locked)
        return 1;
    // Only a write lock uploads. This has to come before the sizes are restored below, because
    // UploadLocked reads width, height and stride as those of the locked level.
    if (GlRasterGetExt(raster)->flags & GL_RASTER_LOCKED_WRITE)
        UploadLocked(raster, ext);
    // A kept copy is level 0 only, so later locks of any level find a buffer of the size they expect.
    if (!(GlRasterGetExt(raster)->flags & GL_RASTER_KEEP_CPU_COPY) || ext->lockedLevel != 0) {
        GlFree(raster->pixels);
        raster->pixels = nullptr;
    }
    GlRasterGetExt(raster)->flags &= ~(GL_RASTER_LOCKED_READ | GL_RASTER_LOCKED_WRITE);
    raster->width = raster->savedWidth;
    raster->height = raster->savedHeight;
    raster->stride = ext->savedStride;
    ext->lockedLevel = 0;
    return 1;
}

int32_t GlRasterSubRaster(void* out, void* inOut, int32_t)
{
    auto* sub = static_cast<SgRaster*>(out);
    auto* parent = static_cast<SgRaster*>(inOut);
    // Linking to the top raster keeps the parent chain one step long, which Top relies on. The
    // sub-raster's offsets and size are not set here.
    sub->parent = Top(parent);
    sub->stride = parent->stride;
    sub->depth = parent->depth;
    sub->type = parent->type;
    sub->format = parent->format;
    if (sub->type == 0 || sub->type == 4) {
        uint8_t* pixels = nullptr;
        GlRasterLock(&pixels, sub, SG_RASTER_LOCK_WRITE);
        GlRasterUnlock(nullptr, sub, 0);
    }
    return 1;
}

int32_t GlRasterGetMipLevels(void* out, void* inOut, int32_t)
{
    const auto* raster = static_cast<const SgRaster*>(inOut);
    // Combining the sides with OR gives the bit length of the longer one: 256 by 64 gives 320,
    // which has 9 bits, so 9 levels down to 1 by 1. An empty raster has 0 levels. The limit of 32
    // prevents a shift by the full width of the type.
    const uint32_t bits = static_cast<uint32_t>(raster->width | raster->height);
    int32_t count = 0;
    while (count < 32 && (bits >> count) != 0)
        count++;
    *static_cast<int32_t*>(out) = count;
    return 1;
}

int32_t GlRgbaToPixel(void* out, void* inOut, int32_t format)
{
    const auto* rgba = static_cast<const uint8_t*>(inOut);
    const int32_t nibble = format & SG_RASTER_FORMAT_PIXEL_MASK;
    if (nibble != 0 && nibble != 0x500 && nibble != 0x600) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        return 0;
    }
    // Red lands in the highest byte and alpha in the lowest: 11 22 33 44 in hexadecimal packs to
    // 0x11223344. Format 0x600 has no alpha, so the same colour becomes 0x112233FF.
    const uint32_t a = nibble == 0x600 ? 0xFF : rgba[3];
    *static_cast<uint32_t*>(out) = static_cast<uint32_t>(rgba[0]) << 24 | static_cast<uint32_t>(rgba[1]) << 16 |
                                   static_cast<uint32_t>(rgba[2]) << 8 | a;
    return 1;
}

// Exact reverse of GlRgbaToPixel, with the same accepted formats and the same forced alpha of 255
// for 0x600.
int32_t GlPixelToRgba(void* out, void* inOut, int32_t format)
{
    auto* rgba = static_cast<uint8_t*>(out);
    const uint32_t value = *static_cast<const uint32_t*>(inOut);
    const int32_t nibble = format & SG_RASTER_FORMAT_PIXEL_MASK;
    if (nibble != 0 && nibble != 0x500 && nibble != 0x600) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        return 0;
    }
    rgba[0] = static_cast<uint8_t>(value >> 24);
    rgba[1] = static_cast<uint8_t>(value >> 16);
    rgba[2] = static_cast<uint8_t>(value >> 8);
    rgba[3] = nibble == 0x600 ? 255 : static_cast<uint8_t>(value);
    return 1;
}

// Fills in the size and format a raster should have to receive the image. It creates nothing; the
// caller passes the result on to raster creation.
int32_t GlImageFindRasterFormat(void* out, void* inOut, int32_t flags)
{
    auto* raster = static_cast<SgRaster*>(out);
    const auto* image = static_cast<const SgImage*>(inOut);
    raster->width = image->width;
    raster->height = image->height;
    raster->depth = 0;
    if (!DecodeFormat(raster, flags))
        return 0;
    switch (raster->type) {
    case 1:
    case 2: return 1;
    case 0:
        raster->width = raster->width > 2048 ? 2048 : raster->width;
        raster->height = raster->height > 2048 ? 2048 : raster->height;
        return 1;
    case 4: {
        int32_t w = raster->width > 2048 ? 2048 : raster->width;
        int32_t h = raster->height > 2048 ? 2048 : raster->height;
        // Rounds each side down to a power of two after limiting it to 2048, so 300 by 3000
        // becomes 256 by 2048. The loops cannot go below 1, which is why a zero side is put back
        // to 0 afterwards.
        int32_t pw = 1;
        while (pw * 2 <= w)
            pw *= 2;
        int32_t ph = 1;
        while (ph * 2 <= h)
            ph *= 2;
        raster->width = w > 0 ? pw : 0;
        raster->height = h > 0 ? ph : 0;
        // Of the requested format only bits 0x80 and 0x10 survive. The pixel layout comes from the
        // image instead: 0x05 with alpha if a texel is translucent, otherwise 0x06, so any palette
        // request is dropped.
        const uint32_t requested = (static_cast<uint32_t>(flags) >> 8) & (0x80 | 0x10);
        const uint32_t base = (image->pixels && ImageTranslucent(image)) ? 0x05 : 0x06;
        raster->format = static_cast<uint8_t>(base | requested);
        return 1;
    }
    default: SgErrorRaise(0, GL_ERR_FORMAT); return 0;
    }
}

int32_t GlImageGetRaster(void* out, void* inOut, int32_t)
{
    auto* image = static_cast<SgImage*>(out);
    auto* raster = static_cast<SgRaster*>(inOut);
    const bool pal = Palettised(raster);
    const bool pal8 = (SgRasterGetFormat(raster) & SG_RASTER_FORMAT_PAL8) != 0;
    // The image may be larger than the raster, in which case only the raster's area is written. A
    // smaller image is refused rather than cropped.
    if (!image->pixels || image->width < raster->width || image->height < raster->height)
        return 0;
    if (!pal && image->depth != 32)
        return 0;
    if (pal8 && image->depth < 8)
        return 0;
    // If the caller already holds a read lock, its pixels are used as they are and the lock is
    // left in place. Unlocking here would free the buffer under the caller.
    const bool lockedHere = !(GlRasterGetExt(raster)->flags & GL_RASTER_LOCKED_READ);
    uint8_t* pixels = raster->pixels;
    if (lockedHere && !GlRasterLock(&pixels, raster, SG_RASTER_LOCK_READ))
        return 0;
    int32_t result = 1;
    const int32_t nibble = Nibble(raster);
    if (!pixels) {
        result = 0;
    } else if (!pal && (nibble == 0x500 || nibble == 0x600)) {
        for (int32_t y = 0; y < raster->height; y++) {
            const uint8_t* src = pixels + static_cast<size_t>(y) * raster->stride;
            uint8_t* dst = image->pixels + static_cast<size_t>(y) * image->stride;
            if (nibble == 0x500) {
                memcpy(dst, src, static_cast<size_t>(raster->width) * 4);
            } else {
                for (int32_t x = 0; x < raster->width; x++) {
                    dst[x * 4] = src[x * 3];
                    dst[x * 4 + 1] = src[x * 3 + 1];
                    dst[x * 4 + 2] = src[x * 3 + 2];
                    dst[x * 4 + 3] = 255;
                }
            }
        }
    } else if (pal && (nibble == 0x500 || nibble == 0x600)) {
        const int32_t entries = PaletteEntries(raster);
        const int32_t entryBytes = nibble == 0x500 ? 4 : 3;
        if (image->depth != 32 && image->depth != 8 && image->depth != 4) {
            SgErrorRaise(0, GL_ERR_IMAGE_DEPTH);
            result = 0;
        } else {
            // The palette is first widened to 4-byte entries, the layout image palettes use.
            // Entries of 3 bytes get alpha 255, and a raster without a palette gives opaque black.
            uint8_t palette[1024] = {};
            for (int32_t i = 0; i < entries; i++) {
                const uint8_t* e = raster->palette ? raster->palette + i * entryBytes : nullptr;
                palette[i * 4] = e ? e[0] : 0;
                palette[i * 4 + 1] = e ? e[1] : 0;
                palette[i * 4 + 2] = e ? e[2] : 0;
                palette[i * 4 + 3] = e && entryBytes == 4 ? e[3] : 255;
            }
            for (int32_t y = 0; y < raster->height; y++) {
                const uint8_t* src = pixels + static_cast<size_t>(y) * raster->stride;
                uint8_t* dst = image->pixels + static_cast<size_t>(y) * image->stride;
                for (int32_t x = 0; x < raster->width; x++) {
                    const int32_t index = src[x] & (entries - 1);
                    // A 32-bit image receives colours; a shallower one receives the index, one
                    // byte per texel even at depth 4, and the palette is copied to it after the
                    // loop.
                    if (image->depth == 32)
                        memcpy(dst + x * 4, palette + index * 4, 4);
                    else
                        dst[x] = static_cast<uint8_t>(index);
                }
            }
            if (image->depth != 32 && image->palette)
                memcpy(image->palette, palette, static_cast<size_t>(entries) * 4);
        }
    } else {
        SgErrorRaise(0, GL_ERR_FORMAT);
        result = 0;
    }
    // Failures after the lock set result and fall through to here instead of returning, so that a
    // lock taken in this function is always released.
    if (lockedHere)
        GlRasterUnlock(nullptr, raster, 0);
    return result;
}

// Writes an image into level 0 of a raster, converting to the raster's layout. Only the area
// common to both is copied; in a newly allocated buffer the remainder stays zero.
int32_t GlRasterSetImage(void* out, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(out);
    auto* image = static_cast<SgImage*>(inOut);
    if (!image->pixels)
        return 0;
    const bool lockedHere = !(GlRasterGetExt(raster)->flags & GL_RASTER_LOCKED_WRITE);
    uint8_t* pixels = raster->pixels;
    if (lockedHere && !GlRasterLock(&pixels, raster, SG_RASTER_LOCK_WRITE))
        return 0;
    const int32_t nibble = Nibble(raster);
    const int32_t w = image->width < raster->width ? image->width : raster->width;
    const int32_t h = image->height < raster->height ? image->height : raster->height;
    int32_t result = 1;
    if (!pixels || (nibble != 0x500 && nibble != 0x600)) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        result = 0;
    } else if (Palettised(raster)) {
        const int32_t entries = PaletteEntries(raster);
        const int32_t entryBytes = nibble == 0x500 ? 4 : 3;
        const int32_t bits = entries == 16 ? 4 : 8;
        uint8_t palette[1024] = {};
        SgImage* indexed = image;
        bool quantised = false;
        // The image can be used directly only if it has a palette of the right depth. Otherwise a
        // copy is quantised, which leaves the caller's image unchanged.
        if (image->depth != bits || !image->palette) {
            indexed = SgImageCreate(image->width, image->height, image->depth);
            if (!indexed || !SgImageAllocatePixels(indexed) || !SgImageCopy(indexed, image) ||
                !SgImageQuantise(&indexed, bits)) {
                if (indexed)
                    SgImageDestroy(indexed);
                // Null marks the failure for the test below and also keeps the clean-up from
                // destroying the copy a second time.
                indexed = nullptr;
            }
            quantised = true;
        }
        if (!indexed || !raster->palette) {
            result = 0;
        } else {
            // The raster's palette was allocated by the lock. With 3-byte entries the copy
            // advances 3 bytes in the raster for every 4 in the image, which drops alpha.
            memcpy(palette, indexed->palette, static_cast<size_t>(entries) * 4);
            for (int32_t i = 0; i < entries; i++)
                memcpy(raster->palette + i * entryBytes, palette + i * 4, static_cast<size_t>(entryBytes));
            for (int32_t y = 0; y < h; y++)
                for (int32_t x = 0; x < w; x++)
                    pixels[static_cast<size_t>(y) * raster->stride + x] = static_cast<uint8_t>(
                        indexed->pixels[static_cast<size_t>(y) * indexed->stride + x] & (entries - 1));
        }
        if (quantised && indexed)
            SgImageDestroy(indexed);
    } else {
        const int32_t bpp = nibble == 0x500 ? 4 : 3;
        for (int32_t y = 0; y < h; y++) {
            const uint8_t* src = image->pixels + static_cast<size_t>(y) * image->stride;
            uint8_t* dst = pixels + static_cast<size_t>(y) * raster->stride;
            for (int32_t x = 0; x < w; x++) {
                // For indexed images the texel pointer is redirected to the palette entry, so one
                // copy serves all depths. Copying 3 bytes leaves the alpha behind, and an indexed
                // image without a palette writes zeros.
                const uint8_t* texel = src + x * 4;
                if (image->depth != 32) {
                    const int32_t index = image->depth == 4 ? src[x] & 15 : src[x];
                    texel = image->palette ? image->palette + index * 4 : nullptr;
                }
                if (texel)
                    memcpy(dst + x * bpp, texel, static_cast<size_t>(bpp));
                else
                    memset(dst + x * bpp, 0, static_cast<size_t>(bpp));
            }
        }
    }
    // The upload to the texture happens inside this unlock. A caller that held the write lock
    // beforehand gets the upload at its own unlock.
    if (lockedHere)
        GlRasterUnlock(nullptr, raster, 0);
    return result;
}

int32_t GlTextureSetRaster(void* out, void* inOut, int32_t)
{
    // Only the pointer is stored. A raster the texture held before is not destroyed, so its owner
    // still has to deal with it.
    static_cast<SgTexture*>(out)->raster = static_cast<SgRaster*>(inOut);
    return 1;
}
