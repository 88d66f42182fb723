/*
 * Creates, converts, masks, gamma-corrects, resamples and loads images. The free lists, search
 * path, gamma tables and registered formats live in one engine data block, reached through
 * s_offset, so the module must be open before images are made. SgImageRead picks a format by file
 * extension and hands its reader each candidate path in turn. An image starts without pixels;
 * SgImageAllocatePixels adds rows and palette in one block, which the pixel operations need.
 */
#include "Code/scene/SgImage.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/scene/SgMemory.h"

SgPluginRegistry sgImageRegistry = SgRegistryMake(sizeof(SgImage));

namespace {

struct ImageModule {
    SgFreeList* images;
    // Directories separated by semicolons; empty means that names are used as given.
    char searchPath[256];
    float gamma;
    // Both tables are filled by SgImageSetGamma and indexed by a colour byte.
    uint8_t gammaTable[256];
    uint8_t inverseGammaTable[256];
    // Scratch space shared by the path functions; each use overwrites the last.
    char* pathBuffer;
    int32_t pathBufferSize;
    SgFreeList* formats;
    // Head of the list in registration order; its nodes come from `formats`.
    SgImageFormat* formatList;
};

int32_t s_offset = -1;

ImageModule& Module() { return *static_cast<ImageModule*>(SgEngineData(s_offset)); }

void* ImageModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<ImageModule*>(static_cast<uint8_t*>(engine) + offset);
    memset(&m, 0, sizeof(m));
    // The element size is fixed here, so image plug-ins have to be registered before the module
    // opens.
    m.images = SgFreeListCreate(static_cast<uint32_t>(sgImageRegistry.currentSize), 128, 8, 1, nullptr);
    m.formats = SgFreeListCreate(sizeof(SgImageFormat), 128, alignof(SgImageFormat), 1, nullptr);
    // Both lists are needed; if one failed, the other is released so that a failed open leaves
    // nothing behind.
    if (!m.images || !m.formats) {
        if (m.images)
            SgFreeListDestroy(m.images);
        if (m.formats)
            SgFreeListDestroy(m.formats);
        m.images = m.formats = nullptr;
        return nullptr;
    }
    // SgImageSetGamma finds the module through s_offset, so this has to come first. Gamma 1 fills
    // both tables with the identity.
    s_offset = offset;
    SgImageSetGamma(1.0f);
    return engine;
}

void* ImageModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& m = *reinterpret_cast<ImageModule*>(static_cast<uint8_t*>(engine) + offset);
    if (m.pathBuffer)
        SgFree(m.pathBuffer);
    m.pathBuffer = nullptr;
    m.pathBufferSize = 0;
    if (m.formats)
        SgFreeListDestroy(m.formats);
    if (m.images)
        SgFreeListDestroy(m.images);
    m.formats = m.images = nullptr;
    // The format records went with their free list, so the head must not keep pointing at them.
    m.formatList = nullptr;
    return engine;
}

// Only depths 4 and 8 have a palette. The result also serves as the limit for pixel indices.
int32_t PaletteEntries(int32_t depth) { return depth == 8 ? 256 : depth == 4 ? 16 : 0; }
// Rounds up to whole bytes, so a 4-bit image uses one byte per pixel, not half of one: (4 + 7) >>
// 3 = 1.
int32_t BytesPerPixel(int32_t depth) { return (depth + 7) >> 3; }

uint8_t Max3(uint8_t a, uint8_t b, uint8_t c)
{
    const uint8_t m = a > b ? a : b;
    return m > c ? m : c;
}

// Builds `text` into the module's path buffer, growing it as needed.
char* PathBuffer(size_t length)
{
    ImageModule& m = Module();
    // The extra byte is for the terminator. The buffer never shrinks, and if it cannot grow the
    // module keeps the old one.
    if (static_cast<size_t>(m.pathBufferSize) < length + 1) {
        char* grown = static_cast<char*>(SgRealloc(m.pathBuffer, length + 1));
        if (!grown) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        m.pathBuffer = grown;
        m.pathBufferSize = static_cast<int32_t>(length + 1);
    }
    return m.pathBuffer;
}

// A leading slash or backslash counts, and so does a colon in second place, as in C:pic. The test
// for an empty name keeps name[1] from being read past the terminator.
bool IsAbsolute(const char* name)
{
    return name[0] == '/' || name[0] == '\\' || (name[0] != 0 && name[1] == ':');
}

// Tries the entries from left to right and returns the first image that loads. An entry and the
// name are joined without a separator, so entries must end in one: with "a/;b/" the name x.png is
// tried as a/x.png, then b/x.png. An empty entry before a semicolon tries the bare name. The
// reader receives the shared path buffer, so the text lasts only until the next path is built.
SgImage* ReadThroughPath(SgImageReadFn read, const char* name)
{
    const char* path = Module().searchPath;
    if (path[0] == 0 || IsAbsolute(name))
        return read(name);
    const size_t nameLength = strlen(name);
    for (const char* entry = path; *entry;) {
        const char* end = strchr(entry, ';');
        const size_t entryLength = end ? static_cast<size_t>(end - entry) : strlen(entry);
        char* full = PathBuffer(entryLength + nameLength);
        if (!full)
            return nullptr;
        memcpy(full, entry, entryLength);
        memcpy(full + entryLength, name, nameLength + 1);
        if (SgImage* image = read(full))
            return image;
        if (!end)
            break;
        entry = end + 1;
    }
    return nullptr;
}

} // namespace

int32_t SgImageModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(ImageModule), SG_PLUGIN_IMAGE, ImageModuleOpen,
                                                  ImageModuleClose);
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

// Rows are padded to a multiple of 4 bytes: width 3 at depth 24 needs 9 bytes and gets 12. The
// product is taken in 64 bits so that a large width does not overflow before rounding.
int32_t SgImageStrideFor(int32_t width, int32_t depth)
{
    const int64_t bytes = static_cast<int64_t>(BytesPerPixel(depth)) * width;
    return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

// Makes the header only, with stride worked out but pixels and palette null. Sizes from 0 to 32768
// and depths from 1 to 32 are accepted; anything else returns null without raising an error.
SgImage* SgImageCreate(int32_t width, int32_t height, int32_t depth)
{
    if (width < 0 || height < 0 || width > 0x8000 || height > 0x8000 || depth < 1 || depth > 32)
        return nullptr;
    auto* image = static_cast<SgImage*>(SgFreeListAlloc(Module().images));
    if (!image) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    image->flags = 0;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = SgImageStrideFor(width, depth);
    image->pixels = nullptr;
    image->palette = nullptr;
    if (!SgRegistryConstruct(&sgImageRegistry, image)) {
        SgFreeListFree(Module().images, image);
        return nullptr;
    }
    return image;
}

// Plug-in destructors run first, while the pixels are still there for them to read.
int32_t SgImageDestroy(SgImage* image)
{
    SgRegistryDestruct(&sgImageRegistry, image);
    SgImageFreePixels(image);
    SgFreeListFree(Module().images, image);
    return 1;
}

// Allocates rows and palette together, with the palette behind the last row: 256 by 256 at depth 8
// takes 65536 + 1024 bytes. The contents are not initialised.
SgImage* SgImageAllocatePixels(SgImage* image)
{
    const size_t rows = static_cast<size_t>(image->stride) * static_cast<size_t>(image->height);
    const size_t palette = static_cast<size_t>(PaletteEntries(image->depth)) * 4;
    // An empty image still asks for 1 byte, so its pixel pointer is not null and later checks
    // accept it.
    auto* pixels = static_cast<uint8_t*>(SgMalloc(rows + palette > 0 ? rows + palette : 1));
    if (!pixels) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The old pixels go only after the new block is there; on failure the image keeps what it had.
    SgImageFreePixels(image);
    image->pixels = pixels;
    image->palette = palette ? pixels + rows : nullptr;
    image->flags |= SG_IMAGE_OWNS_PIXELS;
    return image;
}

// Releases the block only if the image owns it; pixels supplied from elsewhere are merely let go.
// An owned palette lies in the same block and needs no free of its own.
SgImage* SgImageFreePixels(SgImage* image)
{
    if (image->flags & SG_IMAGE_OWNS_PIXELS)
        SgFree(image->pixels);
    image->pixels = nullptr;
    image->palette = nullptr;
    image->flags &= ~SG_IMAGE_OWNS_PIXELS;
    return image;
}

// Copies the top left area common to both images, without scaling; destination pixels outside it
// stay as they are. Equal depths, 4 to 8, and 4 or 8 to 32 are supported, and other pairs raise an
// error.
SgImage* SgImageCopy(SgImage* destination, const SgImage* source)
{
    if (!destination->pixels || !source->pixels) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    const int32_t width = source->width < destination->width ? source->width : destination->width;
    const int32_t height = source->height < destination->height ? source->height : destination->height;
    const int32_t sd = source->depth;
    const int32_t dd = destination->depth;
    if (sd == dd) {
        // Four bytes per entry, so 4 << 4 = 64 bytes at depth 4 and 4 << 8 = 1024 at depth 8.
        if (PaletteEntries(sd) && source->palette && destination->palette)
            memcpy(destination->palette, source->palette, static_cast<size_t>(4) << sd);
        for (int32_t y = 0; y < height; y++)
            memcpy(destination->pixels + static_cast<size_t>(y) * destination->stride,
                   source->pixels + static_cast<size_t>(y) * source->stride,
                   static_cast<size_t>(width) * BytesPerPixel(sd));
    } else if (sd == 4 && dd == 8) {
        // Depth 4 already stores one byte per pixel, so the rows copy unchanged. Only the first 16
        // entries of the larger palette are set.
        if (source->palette && destination->palette)
            memcpy(destination->palette, source->palette, 64);
        for (int32_t y = 0; y < height; y++)
            memcpy(destination->pixels + static_cast<size_t>(y) * destination->stride,
                   source->pixels + static_cast<size_t>(y) * source->stride, static_cast<size_t>(width));
    } else if ((sd == 4 || sd == 8) && dd == 32) {
        // Expanding to colours is impossible without a palette, so here a missing one is an error,
        // unlike in the copies above.
        if (!source->palette) {
            SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
            return nullptr;
        }
        const int32_t entries = PaletteEntries(sd);
        for (int32_t y = 0; y < height; y++) {
            const uint8_t* in = source->pixels + static_cast<size_t>(y) * source->stride;
            uint8_t* out = destination->pixels + static_cast<size_t>(y) * destination->stride;
            for (int32_t x = 0; x < width; x++) {
                // A 4-bit pixel byte can hold more than 15; it is held to the last entry so that
                // the read stays inside the palette.
                const int32_t index = in[x] < entries ? in[x] : entries - 1;
                memcpy(out + 4 * x, source->palette + 4 * index, 4);
            }
        }
    } else {
        SgErrorRaise(0, SG_ERR_IMAGE_CONVERT);
        return nullptr;
    }
    // The gamma flag describes the colours, so it follows them from the source; the destination's
    // other flags stay.
    destination->flags = (destination->flags & ~SG_IMAGE_GAMMA_CORRECTED) | (source->flags & SG_IMAGE_GAMMA_CORRECTED);
    return destination;
}

// Sets alpha to the largest of the three colour bytes and leaves the colours alone: (10, 200, 30)
// gets alpha 200. Palettised images are changed in the palette, which covers every pixel at once.
// Other depths come back unchanged, without an error.
SgImage* SgImageMakeMask(SgImage* image)
{
    if (image->depth == 4 || image->depth == 8) {
        if (!image->palette)
            return image;
        for (int32_t i = 0; i < PaletteEntries(image->depth); i++) {
            uint8_t* e = image->palette + 4 * i;
            e[3] = Max3(e[0], e[1], e[2]);
        }
    } else if (image->depth == 32 && image->pixels) {
        for (int32_t y = 0; y < image->height; y++) {
            uint8_t* p = image->pixels + static_cast<size_t>(y) * image->stride;
            for (int32_t x = 0; x < image->width; x++, p += 4)
                p[3] = Max3(p[0], p[1], p[2]);
        }
    }
    return image;
}

// Copies the mask's alpha into the image, pixel by pixel, and returns the same image. The image
// ends up with depth 32 whatever it had before, because a palette entry has one alpha for all the
// pixels that use it. Size, depth and data are checked before anything is changed.
SgImage* SgImageApplyMask(SgImage* image, const SgImage* mask)
{
    if (image->width != mask->width || image->height != mask->height) {
        SgErrorRaise(0, SG_ERR_IMAGE_MASK_SIZE);
        return nullptr;
    }
    const bool paletteMask = mask->depth == 4 || mask->depth == 8;
    if ((image->depth != 4 && image->depth != 8 && image->depth != 32) || (!paletteMask && mask->depth != 32)) {
        SgErrorRaise(0, SG_ERR_IMAGE_CONVERT);
        return nullptr;
    }
    if (!image->pixels || !mask->pixels || (paletteMask && !mask->palette)) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (image->depth != 32) {
        // Convert in place through a temporary copy of the palettised image.
        SgImage* copy = SgImageCreate(image->width, image->height, image->depth);
        if (!copy)
            return nullptr;
        if (!SgImageAllocatePixels(copy) || !SgImageCopy(copy, image)) {
            SgImageDestroy(copy);
            return nullptr;
        }
        // The old pixels can go now because `copy` holds them. Depth and stride must be changed
        // before the new allocation, which takes its size from them.
        SgImageFreePixels(image);
        image->depth = 32;
        image->stride = SgImageStrideFor(image->width, 32);
        if (!SgImageAllocatePixels(image) || !SgImageCopy(image, copy)) {
            SgImageDestroy(copy);
            return nullptr;
        }
        SgImageDestroy(copy);
    }
    const int32_t entries = PaletteEntries(mask->depth);
    for (int32_t y = 0; y < image->height; y++) {
        uint8_t* out = image->pixels + static_cast<size_t>(y) * image->stride;
        const uint8_t* in = mask->pixels + static_cast<size_t>(y) * mask->stride;
        for (int32_t x = 0; x < image->width; x++) {
            if (paletteMask) {
                const int32_t index = in[x] < entries ? in[x] : entries - 1;
                out[4 * x + 3] = mask->palette[4 * index + 3];
            } else {
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
    }
    return image;
}

// Clamps to 0..255 and then truncates, so callers add 0.5 to round. The clamp comes before the
// cast, as converting an out-of-range double is undefined.
static uint8_t GammaByte(double value)
{
    return static_cast<uint8_t>(value >= 255.0 ? 255 : value > 0.0 ? static_cast<int32_t>(value) : 0);
}

// Rebuilds both tables for later corrections; images already corrected are not touched. With gamma
// 2 the byte 64 maps to 128, and the inverse table takes 128 back to 64. Entry 0 is set directly
// and stays 0.
int32_t SgImageSetGamma(float gamma)
{
    ImageModule& m = Module();
    m.gamma = gamma;
    m.gammaTable[0] = 0;
    m.inverseGammaTable[0] = 0;
    for (int32_t i = 1; i < 256; i++) {
        const double v = i / 255.0;
        m.gammaTable[i] = GammaByte(255.0 * pow(v, 1.0 / gamma) + 0.5);
        m.inverseGammaTable[i] = GammaByte(255.0 * pow(v, gamma) + 0.5);
    }
    return 1;
}

float SgImageGetGamma() { return Module().gamma; }
// Points at the live table, so a later SgImageSetGamma changes what the caller sees.
const uint8_t* SgImageGetGammaTable() { return Module().gammaTable; }
const uint8_t* SgImageGetInverseGammaTable() { return Module().inverseGammaTable; }

// Passes the colour bytes through the gamma table and leaves alpha alone. For palettised images
// the palette is corrected and the indices stay. The flag is set but not tested here, so a second
// call applies the table again.
SgImage* SgImageGammaCorrect(SgImage* image)
{
    const uint8_t* table = Module().gammaTable;
    if (image->depth == 4 || image->depth == 8) {
        if (!image->palette) {
            SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
            return nullptr;
        }
        for (int32_t i = 0; i < PaletteEntries(image->depth); i++) {
            uint8_t* e = image->palette + 4 * i;
            e[0] = table[e[0]];
            e[1] = table[e[1]];
            e[2] = table[e[2]];
        }
    } else if (image->depth == 32) {
        if (!image->pixels) {
            SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
            return nullptr;
        }
        for (int32_t y = 0; y < image->height; y++) {
            uint8_t* p = image->pixels + static_cast<size_t>(y) * image->stride;
            for (int32_t x = 0; x < image->width; x++, p += 4) {
                p[0] = table[p[0]];
                p[1] = table[p[1]];
                p[2] = table[p[2]];
            }
        }
    } else {
        SgErrorRaise(0, SG_ERR_IMAGE_DEPTH);
        return nullptr;
    }
    image->flags |= SG_IMAGE_GAMMA_CORRECTED;
    return image;
}

namespace {

// The source pixels a destination span covers, with their weights in 1/65536 units.
struct Span {
    int32_t first;
    int32_t last;
    int32_t firstWeight;
    int32_t lastWeight;
    // Length of the span in the same units, needed by Combine as the divisor.
    int32_t step;
};

// Works in 16.16 fixed point over the range from index * step to one unit before the next span.
// Going from 4 pixels to 2, step is 0x20000, so index 1 covers source pixels 2 and 3 with weights
// 0x10000 and 0xFFFF. The product is taken in 64 bits.
Span SpanFor(int32_t index, int32_t step, int32_t sourceSize)
{
    const int64_t a = static_cast<int64_t>(index) * step;
    const int64_t b = a + step - 1;
    Span s;
    s.first = static_cast<int32_t>(a >> 16);
    s.last = static_cast<int32_t>(b >> 16);
    s.firstWeight = 0x10000 - static_cast<int32_t>(a & 0xffff);
    s.lastWeight = static_cast<int32_t>(b & 0xffff);
    s.step = step;
    // StepFor works in floats, so the last span may reach past the source; clamping keeps the
    // reads inside.
    if (s.first >= sourceSize)
        s.first = sourceSize - 1;
    if (s.last >= sourceSize) {
        s.last = sourceSize - 1;
        s.lastWeight = 0xffff;
    }
    return s;
}

// Weighted average over the span of `count` values per element (stride in floats between elements).
void Combine(const Span& s, const float* values, int32_t elementStride, float out[4])
{
    // The span lies within one source pixel, as often happens when enlarging, so that pixel is
    // taken as it is, without blending.
    if (s.first == s.last) {
        for (int32_t c = 0; c < 4; c++)
            out[c] = values[static_cast<size_t>(s.first) * elementStride + c];
        return;
    }
    double sum[4] = {0, 0, 0, 0};
    double total = 0;
    for (int32_t i = s.first; i <= s.last; i++) {
        const double w = i == s.first ? s.firstWeight : i == s.last ? s.lastWeight : 0x10000;
        for (int32_t c = 0; c < 4; c++)
            sum[c] += values[static_cast<size_t>(i) * elementStride + c] * w;
        total += w;
    }
    // In an unclamped span the weights add up to exactly step - 1: the whole pixels between count
    // 0x10000 each and the two ends supply the rest. In the 4 to 2 case that is 0x1FFFF.
    const double divisor = (s.step - 1) > 0 ? static_cast<double>(s.step - 1) : total;
    for (int32_t c = 0; c < 4; c++)
        out[c] = static_cast<float>(sum[c] / divisor);
}

// Source pixels per destination pixel in 16.16: 4 to 2 gives 131072 and 256 to 512 gives 32768.
// The minimum of 1 keeps each span from being empty.
int32_t StepFor(int32_t source, int32_t destination)
{
    const int32_t step = static_cast<int32_t>(static_cast<float>(source) / static_cast<float>(destination) * 65536.0f);
    return step > 0 ? step : 1;
}

} // namespace

// Scales in two passes, rows first and columns second, to the size the destination already has.
// Both images must be 32-bit, because averages of palette indices mean nothing. If either image is
// empty, the destination is returned untouched.
SgImage* SgImageResample(SgImage* destination, const SgImage* source)
{
    if (source->depth != 32 || destination->depth != 32) {
        SgErrorRaise(0, SG_ERR_IMAGE_CONVERT);
        return nullptr;
    }
    if (!source->pixels || !destination->pixels) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    const int32_t sw = source->width;
    const int32_t sh = source->height;
    const int32_t dw = destination->width;
    const int32_t dh = destination->height;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return destination;
    const int32_t sx = StepFor(sw, dw);
    const int32_t sy = StepFor(sh, dh);
    // Each source row reduced horizontally to the destination width, as floats 0..1.
    std::vector<float> row(static_cast<size_t>(sw) * 4);
    // One reduced row per source row; keeping floats means that rounding to bytes happens once, at
    // the end.
    std::vector<float> reduced(static_cast<size_t>(sh) * dw * 4);
    for (int32_t y = 0; y < sh; y++) {
        const uint8_t* in = source->pixels + static_cast<size_t>(y) * source->stride;
        for (int32_t i = 0; i < sw * 4; i++)
            row[static_cast<size_t>(i)] = in[i] / 255.0f;
        for (int32_t x = 0; x < dw; x++)
            Combine(SpanFor(x, sx, sw), row.data(), 4, &reduced[(static_cast<size_t>(y) * dw + x) * 4]);
    }
    for (int32_t y = 0; y < dh; y++) {
        const Span span = SpanFor(y, sy, sh);
        uint8_t* out = destination->pixels + static_cast<size_t>(y) * destination->stride;
        for (int32_t x = 0; x < dw; x++) {
            float value[4];
            // Starting at column x and stepping a whole reduced row (dw * 4 floats) makes Combine
            // walk down the column.
            Combine(span, &reduced[static_cast<size_t>(x) * 4], dw * 4, value);
            for (int32_t c = 0; c < 4; c++) {
                int32_t v = static_cast<int32_t>(value[c] * 255.0f + 0.5f);
                out[4 * x + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    destination->flags =
        (destination->flags & ~SG_IMAGE_GAMMA_CORRECTED) | (source->flags & SG_IMAGE_GAMMA_CORRECTED);
    return destination;
}

// Returns a new 32-bit image that the caller has to destroy; the input is not changed. Images of
// depth 4 or 8 are expanded into a temporary copy first. Depths other than 4, 8 and 32 are refused
// by SgImageResample, and the result is then released.
SgImage* SgImageCreateResampled(const SgImage* image, int32_t width, int32_t height)
{
    SgImage* result = SgImageCreate(width, height, 32);
    if (!result)
        return nullptr;
    if (!SgImageAllocatePixels(result)) {
        SgImageDestroy(result);
        return nullptr;
    }
    const SgImage* source = image;
    SgImage* copy = nullptr;
    if (image->depth == 4 || image->depth == 8) {
        copy = SgImageCreate(image->width, image->height, 32);
        if (!copy || !SgImageAllocatePixels(copy) || !SgImageCopy(copy, image)) {
            if (copy)
                SgImageDestroy(copy);
            SgImageDestroy(result);
            return nullptr;
        }
        source = copy;
    }
    SgImage* done = SgImageResample(result, source);
    if (copy)
        SgImageDestroy(copy);
    if (!done) {
        SgImageDestroy(result);
        return nullptr;
    }
    return result;
}

// Extensions are given without the dot and may have up to 19 characters. A format without a reader
// can be registered; SgImageRead passes over it. If two formats share an extension, the one
// registered first is used.
int32_t SgImageRegisterFileFormat(const char* lowerExtension, const char* upperExtension, SgImageReadFn read,
                                  SgImageWriteFn write)
{
    if (!lowerExtension || !upperExtension || strlen(lowerExtension) >= 20 || strlen(upperExtension) >= 20)
        return 0;
    ImageModule& m = Module();
    auto* format = static_cast<SgImageFormat*>(SgFreeListAlloc(m.formats));
    if (!format) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return 0;
    }
    memset(format, 0, sizeof(*format));
    strcpy(format->lowerExtension, lowerExtension);
    strcpy(format->upperExtension, upperExtension);
    format->read = read;
    format->write = write;
    // Registration order is search order.
    SgImageFormat** tail = &m.formatList;
    // Walking the address of each next pointer makes the empty list and the append at the end the
    // same case.
    while (*tail)
        tail = &(*tail)->next;
    *tail = format;
    return 1;
}

// Keeps up to 255 characters and cuts off the rest; null clears the path. Returns the stored text,
// not the caller's pointer.
const char* SgImageSetPath(const char* path)
{
    char* stored = Module().searchPath;
    if (!path)
        path = "";
    strncpy(stored, path, 255);
    // strncpy writes no terminator when the path has 255 characters or more.
    stored[255] = 0;
    return stored;
}

const char* SgImageGetPath() { return Module().searchPath; }

// Chooses the reader by the text after the last dot and passes it the name through the search
// path. The text must equal the lower or the upper form exactly, so with png and PNG registered,
// Png finds nothing. The first matching format decides: if its reader fails, no other format is
// tried.
SgImage* SgImageRead(const char* fileName)
{
    if (!fileName)
        return nullptr;
    // The dot is searched for after the last separator only, so the name a.b/c has no extension
    // and gives null.
    const char* base = fileName;
    for (const char* p = fileName; *p; p++) {
        if (*p == ':' || *p == '/' || *p == '\\')
            base = p + 1;
    }
    const char* dot = SgStringFindLast(base, '.');
    if (!dot)
        return nullptr;
    const char* extension = dot + 1;
    for (SgImageFormat* f = Module().formatList; f; f = f->next) {
        if (f->read && (strcmp(extension, f->lowerExtension) == 0 || strcmp(extension, f->upperExtension) == 0))
            return ReadThroughPath(f->read, fileName);
    }
    return nullptr;
}

// Loads an image and, if a mask name is given, takes alpha from the brightness of the second
// image. If any step fails, both images are released and null is returned.
SgImage* SgImageReadMaskedImage(const char* fileName, const char* maskFileName)
{
    SgImage* image = SgImageRead(fileName);
    if (!image)
        return nullptr;
    if (maskFileName && maskFileName[0]) {
        SgImage* mask = SgImageRead(maskFileName);
        if (!mask) {
            SgImageDestroy(image);
            return nullptr;
        }
        SgImageMakeMask(mask);
        SgImage* masked = SgImageApplyMask(image, mask);
        // The alpha has been copied by now, so the mask goes whether or not that worked. On
        // success `masked` is `image` itself.
        SgImageDestroy(mask);
        if (!masked) {
            SgImageDestroy(image);
            return nullptr;
        }
    }
    return image;
}

// Looks for a file called `name` plus a registered extension and returns the first extension that
// exists. With png and PNG registered, logo is tried as logo.png, then logo.PNG. The search path
// is not used. The result points into the format record, so it lasts only as long as the module is
// open.
const char* SgImageFindFileType(const char* name)
{
    const auto exists = sgEngine->fileFuncs.exists;
    if (!name || !exists)
        return nullptr;
    const size_t nameLength = strlen(name);
    for (SgImageFormat* f = Module().formatList; f; f = f->next) {
        const char* extensions[2] = {f->lowerExtension, f->upperExtension};
        for (const char* extension : extensions) {
            // The length covers the dot; PathBuffer adds the terminator itself.
            char* full = PathBuffer(nameLength + 1 + strlen(extension));
            if (!full)
                return nullptr;
            memcpy(full, name, nameLength);
            full[nameLength] = '.';
            strcpy(full + nameLength + 1, extension);
            if (exists(full))
                return extension;
        }
    }
    return nullptr;
}

// Has to run before the module opens, because the image free list takes its element size from the
// registry at that moment.
int32_t SgImageRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgImageRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgImageGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgImageRegistry, pluginId); }
