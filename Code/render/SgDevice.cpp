#include "Code/render/SgDevice.h"

#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqTexture.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"

namespace {

const SgMemoryFunctions* s_memoryFuncs = nullptr;
intptr_t s_renderStates[64];

int32_t StdNoop(void*, void*, int32_t) { return 0; }

int32_t s_extOffset = -1;

// INTERIM: raster creation of the GL device; texture rasters get their queue texture from the texture database or
// from an image, so nothing is allocated here.
int32_t StdRasterCreate(void* out, void*, int32_t)
{
    if (GlRasterExt* ext = GlRasterGetExt(static_cast<SgRaster*>(out)))
        memset(ext, 0, sizeof(*ext));
    return 1;
}

// INTERIM: raster destruction of the GL device: deletes the queue texture and the CPU copy.
int32_t StdRasterDestroy(void*, void* inOut, int32_t)
{
    GlRasterExt* ext = GlRasterGetExt(static_cast<SgRaster*>(inOut));
    if (!ext)
        return 1;
    if (ext->texture)
        RqTextureDelete(ext->texture);
    GameFree(ext->cpuPixels);
    ext->texture = nullptr;
    ext->cpuPixels = nullptr;
    return 1;
}

// INTERIM: texture raster setting of the GL device
int32_t StdTextureSetRaster(void* out, void* inOut, int32_t)
{
    static_cast<SgTexture*>(out)->raster = static_cast<SgRaster*>(inOut);
    return 1;
}

int32_t PowerOfTwoAtMost2048(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < 2048)
        p <<= 1;
    return p;
}

bool ImageHasAlpha(const SgImage* image)
{
    if (image->depth == 32) {
        for (int32_t y = 0; y < image->height; y++)
            for (int32_t x = 0; x < image->width; x++)
                if (image->pixels[y * image->stride + x * 4 + 3] != 255)
                    return true;
        return false;
    }
    const int32_t entries = image->depth == 4 ? 16 : 256;
    for (int32_t i = 0; image->palette && i < entries; i++)
        if (image->palette[i * 4 + 3] != 255)
            return true;
    return false;
}

// INTERIM: raster format of the GL device for an image: power-of-two size of at most 2048, 8-8-8-8 or 8-8-8 by alpha.
int32_t StdFindRasterFormat(void* out, void* inOut, int32_t type)
{
    auto* answer = static_cast<SgRaster*>(out);
    const auto* image = static_cast<const SgImage*>(inOut);
    answer->width = PowerOfTwoAtMost2048(image->width);
    answer->height = PowerOfTwoAtMost2048(image->height);
    answer->depth = 32;
    answer->format = static_cast<uint8_t>((ImageHasAlpha(image) ? 0x500 : 0x600) >> 8);
    answer->type = static_cast<uint8_t>(type);
    return 1;
}

// INTERIM: image upload of the GL device: the image, scaled to the raster by nearest texel, becomes the raster's
// RGBA8888 queue texture.
int32_t StdRasterFromImage(void* out, void* inOut, int32_t)
{
    auto* raster = static_cast<SgRaster*>(out);
    const auto* image = static_cast<const SgImage*>(inOut);
    GlRasterExt* ext = GlRasterGetExt(raster);
    if (!ext || raster->width <= 0 || raster->height <= 0 || !image->pixels)
        return 0;
    const size_t w = static_cast<size_t>(raster->width), h = static_cast<size_t>(raster->height);
    auto* texels = static_cast<uint8_t*>(GameMalloc(w * h * 4));
    if (!texels)
        return 0;
    for (size_t y = 0; y < h; y++) {
        const uint8_t* row = image->pixels + (y * image->height / h) * image->stride;
        for (size_t x = 0; x < w; x++) {
            const size_t sx = x * image->width / w;
            uint8_t* t = texels + (y * w + x) * 4;
            if (image->depth == 32)
                memcpy(t, row + sx * 4, 4);
            else if (image->palette)
                memcpy(t, image->palette + row[sx] * 4, 4);
            else
                t[0] = t[1] = t[2] = row[sx], t[3] = 255;
        }
    }
    if (ext->texture)
        RqTextureDelete(ext->texture);
    ext->texture = RqTextureCreate(0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0);
    ext->texture->UploadMip(0, texels);
    GameFree(texels);
    return 1;
}

// INTERIM: level count of the GL device: the queue texture's full chain when it has mipmaps.
int32_t StdRasterLevels(void* out, void* inOut, int32_t)
{
    const GlRasterExt* ext = GlRasterGetExt(static_cast<SgRaster*>(inOut));
    int32_t levels = 1;
    if (ext && ext->texture && ext->texture->hasMipmaps) {
        uint32_t w = ext->texture->width, h = ext->texture->height;
        while (w > 1 || h > 1) {
            w = w > 1 ? w >> 1 : 1;
            h = h > 1 ? h >> 1 : 1;
            levels++;
        }
    }
    *static_cast<int32_t*>(out) = levels;
    return 1;
}

// INTERIM: device record of the GL device (gamma 1.0, depth range 0..1, no immediate 2D functions)
const SgDeviceRecord s_record = {
    1.0f, SgDeviceSystem, 0.0f, 1.0f, SgDeviceRenderStateSet, SgDeviceRenderStateGet,
    nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr},
};

} // namespace

const SgDeviceRecord* SgDeviceGetRecord() { return &s_record; }

// INTERIM: system messages of the GL device; start and stop do no device work and the standard functions all answer 0
int32_t SgDeviceSystem(int32_t message, void* out, void* in, int32_t number)
{
    switch (message) {
    case SG_DEVICE_OPEN:
    case SG_DEVICE_CLOSE:
    case SG_DEVICE_START:
    case SG_DEVICE_STOP:
    case 7:
    case 8:
    case 9:
    case SG_DEVICE_BEFORE_STOP:
        return 1;
    case SG_DEVICE_REGISTER:
        memcpy(out, &s_record, sizeof(s_record));
        s_memoryFuncs = static_cast<const SgMemoryFunctions*>(in);
        return 1;
    case SG_DEVICE_VIDEO_MODE_INFO: {
        if (number != 0)
            return 0;
        auto* mode = static_cast<SgVideoMode*>(out);
        *mode = SgVideoMode{640, 480, 32, 1};
        return 1;
    }
    case SG_DEVICE_CURRENT_VIDEO_MODE:
    case 15:
        *static_cast<int32_t*>(out) = 0;
        return 1;
    case SG_DEVICE_STANDARD_FUNCTIONS: {
        auto* table = static_cast<SgStandardFn*>(out);
        for (int32_t i = 0; i < number; i++)
            table[i] = StdNoop;
        const struct {
            int32_t slot;
            SgStandardFn fn;
        } set[] = {
            {SG_STD_RASTER_CREATE, StdRasterCreate},        {SG_STD_RASTER_DESTROY, StdRasterDestroy},
            {SG_STD_RASTER_FROM_IMAGE, StdRasterFromImage}, {SG_STD_TEXTURE_SET_RASTER, StdTextureSetRaster},
            {SG_STD_IMAGE_FIND_RASTER_FORMAT, StdFindRasterFormat}, {SG_STD_RASTER_NUM_LEVELS, StdRasterLevels},
        };
        for (const auto& s : set)
            if (s.slot < number)
                table[s.slot] = s.fn;
        return 1;
    }
    case 19:
        *static_cast<int32_t*>(out) = 2048;
        return 1;
    case 22:
        *static_cast<int16_t*>(out) = 2;
        return 1;
    default:
        return 0;
    }
}

// INTERIM: render states of the GL device, remembered only
int32_t SgDeviceRenderStateSet(int32_t state, intptr_t value)
{
    if (state < 0 || state >= 64)
        return 0;
    s_renderStates[state] = value;
    return 1;
}

// INTERIM: render states of the GL device, remembered only
int32_t SgDeviceRenderStateGet(int32_t state, void* value)
{
    if (state < 0 || state >= 64)
        return 0;
    *static_cast<intptr_t*>(value) = s_renderStates[state];
    return 1;
}

int32_t SgDeviceRegisterPlugin()
{
    s_extOffset = SgRasterRegisterPlugin(sizeof(GlRasterExt), kGlRasterExtPluginId, nullptr, nullptr, nullptr);
    return s_extOffset >= 0 ? 1 : 0;
}

GlRasterExt* GlRasterGetExt(SgRaster* raster)
{
    if (!raster || s_extOffset < 0)
        return nullptr;
    return reinterpret_cast<GlRasterExt*>(reinterpret_cast<uint8_t*>(raster) + s_extOffset);
}

// INTERIM: the GL device's cached depth-write state (on until the device's render states are built)
int32_t GlIsDepthWriteOn() { return 1; }
