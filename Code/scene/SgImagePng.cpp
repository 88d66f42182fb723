/*
 * Decodes a PNG through libpng into a newly created SgImage, with the game's allocator and a read
 * callback that pulls bytes from an SgStream. The colour type selects transforms so that a decoded
 * pixel is either one palette index byte or four RGBA bytes, the layout of the image rows. Once
 * the jump point is set, libpng's errors and the png_error calls here land in one cleanup block,
 * which releases what exists so far and returns null.
 */
#include "Code/scene/SgImagePng.h"

#include <png.h>

#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgStream.h"

namespace {

png_voidp PngAlloc(png_structp, png_alloc_size_t size) { return GameMalloc(size); }
void PngFree(png_structp, png_voidp block) { GameFree(block); }

// libpng expects the full length or no return at all, so a short read has to end in png_error,
// which jumps away.
void PngRead(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<SgStream*>(png_get_io_ptr(png));
    if (!stream)
        png_error(png, "no stream");
    if (SgStreamRead(stream, data, static_cast<uint32_t>(length)) != length)
        png_error(png, "short read");
}

} // namespace

SgImage* SgImageReadPNG(const char* fileName)
{
    if (!fileName) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    SgStream* stream = SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_READ, fileName);
    if (!stream)
        return nullptr;
    png_structp png = png_create_read_struct_2("1.6.34", nullptr, nullptr, nullptr, nullptr, PngAlloc, PngFree);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Info is null when either structure failed, so this one test covers both.
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        SgStreamClose(stream, nullptr);
        return nullptr;
    }
    // Set before the jump point; read back after a longjmp, hence volatile.
    png_bytep* volatile rows = nullptr;
    SgImage* volatile image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        GameFree(rows);
        if (image)
            SgImageDestroy(image);
        SgStreamClose(stream, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_user_limits(png, kSgPngMaxSize, kSgPngMaxSize);
    // Ancillary chunks other than the transparency are skipped unread: a chunk's length is then never allocated (a
    // short file could claim a gigabyte of text or palette suggestions).
    static const png_byte kSkipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                       "sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
    // Must precede png_read_info, which handles the chunks ahead of the pixel data. A name takes 5
    // bytes with its terminator, the last one using the literal's own: 90 / 5 = 18 names.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, static_cast<int>(sizeof(kSkipped) / 5));
    png_set_read_fn(png, stream, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    png_set_strip_16(png);
    int32_t depth = 32;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        depth = 8;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (bitDepth < 8) {
            // Unpacks 1, 2 and 4-bit indices to one byte each, matching the stride of a depth 4
            // image.
            png_set_packing(png);
            depth = 4;
        } else {
            depth = 8;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    default:
        break;
    }
    // Applies the transforms above to info, so that png_get_rowbytes below reports the converted
    // row size.
    png_read_update_info(png, info);

    image = SgImageCreate(static_cast<int32_t>(width), static_cast<int32_t>(height), depth);
    if (!image) {
        png_error(png, "no image");
    }
    if (!SgImageAllocatePixels(image)) {
        SgImageDestroy(image);
        // Cleared so that the cleanup block does not destroy the image a second time.
        image = nullptr;
        png_error(png, "no pixels");
    }
    if (png_get_rowbytes(png, info) > static_cast<size_t>(image->stride))
        png_error(png, "row larger than the image stride");

    if (depth <= 8 && image->palette) {
        const int32_t entries = 1 << depth;
        // An opaque grey ramp comes first: it is the final palette of a grey image, where byte 200
        // shows as 200, 200, 200, and it fills the entries a short PLTE leaves out.
        for (int32_t i = 0; i < entries; i++) {
            uint8_t* p = image->palette + i * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(i);
            p[3] = 255;
        }
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_valid(png, info, PNG_INFO_PLTE) && png_get_PLTE(png, info, &colours, &count)) {
            for (int i = 0; i < count && i < entries; i++) {
                image->palette[i * 4] = colours[i].red;
                image->palette[i * 4 + 1] = colours[i].green;
                image->palette[i * 4 + 2] = colours[i].blue;
            }
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        // Only palette images have an alpha table; for grey ones the pointer comes back null. A
        // table shorter than the palette leaves the remaining entries at 255.
        if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) &&
            alpha) {
            for (int i = 0; i < alphaCount && i < entries; i++)
                image->palette[i * 4 + 3] = alpha[i];
        }
    }

    rows = static_cast<png_bytep*>(GameMalloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!rows)
        png_error(png, "no rows");
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = image->pixels + static_cast<size_t>(y) * image->stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    GameFree(rows);
    SgStreamClose(stream, nullptr);
    return image;
}
