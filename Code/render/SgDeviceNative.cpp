/*
 * Turns a native texture record in a stream into a named SgTexture, and writes and sizes such a
 * record in the layout used for platform id 13. GlNativeTextureRead finds the struct chunk, wraps
 * it in an SgChunkReader and picks a platform reader by the id at its start. The readers take that
 * SgChunkReader by reference, so its remaining count bounds the stored sizes and later tells the
 * caller how much is left to step over. A platform reader returns a raster, or null after
 * destroying whatever it had made, and only then is a texture built around the raster. Queue
 * textures are made only while gRenderQueue is set; without it the records are still parsed.
 */
#include <cstring>

#include "Code/render/DxtTranscode.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"

namespace {

// Four-character codes, lowest byte first: 0x44, 0x58, 0x54, 0x31 are the letters D, X, T and 1.
// ReadPlatform9 compares them with the description's word.
constexpr uint32_t kDxt1Code = 0x31545844;
constexpr uint32_t kDxt3Code = 0x33545844;
constexpr uint32_t kDxt5Code = 0x35545844;

// A 32-byte name field, kept terminated.
bool ReadName(SgChunkReader& r, char out[32])
{
    if (!r.Read(out, 32))
        return false;
    // A stored name may fill all 32 bytes; its last byte is then lost to the terminator.
    out[31] = 0;
    return true;
}

// What the texture needs besides its raster. GlNativeTextureRead fills it for platforms 5, 8 and
// 9; for the others ReadPlatform13 does, because its names come later in the record.
struct Header {
    uint32_t platform;
    uint32_t filterWord;
    char name[32];
    char mask[32];
};

// The 16-byte description shared by platforms 8 and 9 (and the head of platform 5's).
struct Description {
    uint32_t format;
    uint32_t word;    // platform 8: alpha flag; platform 9: texel format code
    // The meaning of last depends on the platform: a compression code for 5, required to be 0 for
    // 8, and bit flags for 9, where 1 means alpha and 2 means the levels go through raster locks.
    uint32_t width, height, depth, levels, type, last;
};

// The fields are read in stored order, 4+4+2+2+1+1+1+1 bytes, and widened to 32 bits. The first
// failed read stops the chain and leaves the rest of d unset, so callers must return without using
// it.
bool ReadDescription(SgChunkReader& r, Description* d)
{
    return r.U32(&d->format) && r.U32(&d->word) && r.U16(&d->width) && r.U16(&d->height) && r.U8(&d->depth) &&
           r.U8(&d->levels) && r.U8(&d->type) && r.U8(&d->last);
}

int32_t FormatFlags(const SgRaster* raster) { return SgRasterGetFormat(raster); }

// Textures read from files are image rasters: a stored type that would make a device surface (a z-buffer, a camera
// or a render target, whose size the file would choose) is refused with the format error.
bool ImageRasterType(uint32_t type)
{
    if (type == static_cast<uint32_t>(SG_RASTER_TYPE_NORMAL) || type == static_cast<uint32_t>(SG_RASTER_TYPE_TEXTURE))
        return true;
    SgErrorRaise(0, GL_ERR_FORMAT);
    return false;
}

// raster->format holds bits 8 to 15 of the format word in a single byte, hence the shift by 8.
void SetAutoMip(SgRaster* raster, bool on)
{
    if (on)
        raster->format = static_cast<uint8_t>(raster->format | (SG_RASTER_FORMAT_AUTO_MIPMAP >> 8));
    else
        raster->format = static_cast<uint8_t>(raster->format & ~(SG_RASTER_FORMAT_AUTO_MIPMAP >> 8));
}

// Only a compressed, non-cube top level is loaded; uncompressed texels, cube data and further
// levels are stepped over. The sizes are checked before the raster is made, and later failures
// share one exit that destroys it.
SgRaster* ReadPlatform5(SgChunkReader& r)
{
    Description d;
    uint32_t alpha = 0, cube = 0, total = 0;
    if (!r.U32(&d.format) || !r.U16(&alpha) || !r.U16(&cube) || !r.U16(&d.width) || !r.U16(&d.height) ||
        !r.U8(&d.depth) || !r.U8(&d.levels) || !r.U8(&d.type) || !r.U8(&d.last) || !r.U32(&total))
        return nullptr;
    // The stored value is folded to 0 for uncompressed, or to 1, 3 or 5 for the three DXT kinds:
    // 12 becomes 1, 15 becomes 5 or 3 depending on the format word, and other values above 1
    // become 5.
    uint32_t code = d.last;
    if (code == 12)
        code = 1;
    else if (code == 15)
        code = d.format == 0x8500 ? 5 : 3;
    else if (code > 1)
        code = 5;
    if (!ImageRasterType(d.type & 7))
        return nullptr;
    // Bit 0x4000 is tested first, so a format with both palette bits set counts 128 bytes, not
    // 1024.
    const uint32_t paletteBytes = (d.format & 0x4000) ? 128 : (d.format & 0x2000) ? 1024 : 0;
    // The stored data must be in the chunk, and a compressed top level within it, before anything is made for them.
    const uint32_t w4 = d.width > 4 ? d.width : 4;
    // Blocks cover 4 by 4 texels, so smaller sides count as 4. A 2 by 2 level takes 16 / 2 = 8
    // bytes with code 1 and 16 bytes with the other codes.
    const uint32_t h4 = d.height > 4 ? d.height : 4;
    const uint64_t compressedBytes = code == 1 ? uint64_t{w4} * h4 / 2 : uint64_t{w4} * h4;
    // The sum is made in 64 bits: a total close to the 32-bit limit plus 1024 palette bytes would
    // otherwise wrap to a small number and pass.
    if (uint64_t{paletteBytes} + total > r.remaining || (!cube && code != 0 && compressedBytes > total)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    const int32_t flags = static_cast<int32_t>((d.format & 0xFF00) | (d.type & 7));
    SgRaster* raster = SgRasterCreate(static_cast<int32_t>(d.width), static_cast<int32_t>(d.height),
                                      static_cast<int32_t>(d.depth), cube ? flags | 0x80 : flags);
    if (!raster)
        return nullptr;
    if (cube)
        raster->privateFlags &= static_cast<uint8_t>(~0x80);
    GlRasterExt* ext = GlRasterGetExt(raster);
    ext->compressedFormat = static_cast<uint8_t>(code);
    ext->alpha = alpha ? 1 : 0;
    ext->cube = cube ? 1 : 0;
    // The device cannot lock palettes: the entries are stepped over.
    bool ok = r.Skip(paletteBytes);
    // Counts how much of total has been consumed, so that the remainder can be stepped over at the
    // end.
    uint32_t read = 0;
    if (ok && !cube && code != 0) {
        read = static_cast<uint32_t>(compressedBytes);
        const uint32_t glFormat = code == 1 ? (alpha ? GL_FMT_DXT1A : GL_FMT_DXT1) : code == 3 ? GL_FMT_DXT3
                                                                                                : GL_FMT_DXT5;
        // The upload is told this size and DXT format, so the buffer must hold at least what that
        // format needs for the width and height.
        ok = read <= total && read >= DxtByteSize(glFormat, d.width, d.height);
        auto* data = ok ? static_cast<uint8_t*>(GlAlloc(read)) : nullptr;
        ok = data && r.Read(data, read);
        // The compressed level goes into a queue texture of its own format, never into one the raster already has.
        if (ok && gRenderQueue && d.width && d.height && !ext->texture)
            GlCompressedUpload(&ext->texture, 0, glFormat, d.width, d.height, read, data,
                               (d.format & SG_RASTER_FORMAT_AUTO_MIPMAP) ? 1 : 0);
        GlFree(data);
    } else if (ok && !cube) {
        const uint64_t bytes = static_cast<uint64_t>(raster->height) * static_cast<uint32_t>(raster->stride);
        ok = bytes <= total && r.Skip(static_cast<uint32_t>(bytes));
        read = static_cast<uint32_t>(bytes);
    }
    // The rest of the stored levels; a size smaller than what was read is a broken chunk.
    ok = ok && (cube || read <= total) && r.Skip(cube ? total : total - read);
    if (!ok) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

// Platform 8: levels read straight into raster locks, or converted texel by texel through an image.
SgRaster* ReadPlatform8(SgChunkReader& r)
{
    Description d;
    if (!ReadDescription(r, &d))
        return nullptr;
    // A nonzero last byte is refused without raising an error, unlike a bad type just below.
    if (d.last != 0)
        return nullptr;
    if (d.type > 5) {
        SgErrorRaise(0, GL_ERR_FORMAT);
        return nullptr;
    }
    if (!ImageRasterType(d.type))
        return nullptr;
    // Chooses the format to create from the stored one. Stored 0x0400 becomes 0x0600, 0x0000
    // becomes 0x0500, and palettised 0x2500 loses its palette bit and becomes 0x0500. Other
    // unpalettised formats, such as 0x0200, keep their nibble.
    uint32_t format = d.format & 0xFF00;
    const uint32_t nibble = format & 0x0F00;
    const bool palettised = (format & 0x6000) != 0;
    if (d.type == 0 || d.type == 4) {
        uint32_t converted;
        if (palettised)
            converted = nibble == 0x600 ? 0x600 : (0x500 | (nibble & 0x200));
        else if (nibble == 0x400 || nibble == 0x600)
            converted = 0x600;
        else if (nibble == 0)
            converted = 0x500;
        else
            converted = nibble;
        format = (format & ~0x6F00u) | converted;
    }
    SgRaster* raster = SgRasterCreate(static_cast<int32_t>(d.width), static_cast<int32_t>(d.height),
                                      static_cast<int32_t>(d.depth),
                                      static_cast<int32_t>((d.type & 7) | format | 0x9000));
    if (!raster)
        return nullptr;
    GlRasterGetExt(raster)->alpha = d.word ? 1 : 0;
    // Direct means the raster has the stored format and size, so the bytes can be read into its
    // locks. Bits 0x9000 are masked on both sides because creation asks for them whatever the file
    // says: stored 0x8500 and a raster reporting 0x9500 both compare as 0x0500. Stored 0x0400
    // against 0x0600 differs and takes the converting path.
    const bool direct = (FormatFlags(raster) & ~0x9000) == static_cast<int32_t>(d.format & 0xFF00 & ~0x9000u) &&
                        static_cast<uint32_t>(raster->width) == d.width &&
                        static_cast<uint32_t>(raster->height) == d.height;
    int32_t rasterLevels = 0;
    GlRasterGetMipLevels(&rasterLevels, raster, 0);
    // A direct top level is locked (and allocated) whole: it must be in the chunk.
    bool ok = !direct || d.levels == 0 ||
              static_cast<uint64_t>(raster->stride) * static_cast<uint32_t>(raster->height) <= r.remaining;
    if (!ok)
        SgErrorRaise(0, SG_ERR_READ);
    // The automatic mipmap bit stays off while the stored levels are written, and is put back
    // after the loop whether or not it succeeded.
    if (direct)
        SetAutoMip(raster, false);
    for (uint32_t level = 0; ok && level < d.levels; level++) {
        uint32_t size = 0;
        // The size is checked against the chunk before anything is allocated from it.
        if (!r.U32(&size) || size > r.remaining) {
            ok = false;
            break;
        }
        // Levels the raster has no room for, and palettised levels that would need converting, are
        // stepped over without failing the texture.
        if (static_cast<int32_t>(level) >= rasterLevels || (!direct && palettised)) {
            ok = r.Skip(size);
            continue;
        }
        if (direct) {
            uint8_t* pixels = nullptr;
            // The level number travels in bits 8 and up of the lock flags. Leaving by break is
            // right here because nothing has been locked.
            if (!GlRasterLock(&pixels, raster, SG_RASTER_LOCK_WRITE | static_cast<int32_t>(level << 8)) || !pixels) {
                ok = false;
                break;
            }
            // Stride and height are read after the lock, since the result is compared with the
            // size of the level just locked.
            const uint32_t bytes = static_cast<uint32_t>(raster->stride) * static_cast<uint32_t>(raster->height);
            if (size <= bytes) {
                ok = r.Read(pixels, size);
            } else if (size / 4 * 3 == bytes && size % 4 == 0 && raster->stride == raster->width * 3) {
                // 32-bit B, G, R, x texels for an 8-8-8 raster.
                auto* texels = static_cast<uint8_t*>(GlAlloc(size));
                ok = texels && r.Read(texels, size);
                for (uint32_t i = 0; ok && i < size / 4; i++) {
                    pixels[i * 3] = texels[i * 4 + 2];
                    pixels[i * 3 + 1] = texels[i * 4 + 1];
                    pixels[i * 3 + 2] = texels[i * 4];
                }
                GlFree(texels);
            } else {
                ok = false; // more than the level holds
            }
            // Reached after a failed read or an oversized level too, so a lock that was taken is
            // released before the loop ends.
            GlRasterUnlock(nullptr, raster, 0);
            continue;
        }
        // Sides are halved per level and never fall below 1: for a 64 by 16 raster, level 5 is 2
        // by 1. That also keeps the division by h below from dividing by zero.
        const int32_t w = raster->width >> level ? raster->width >> level : 1;
        const int32_t h = raster->height >> level ? raster->height >> level : 1;
        const uint32_t texelBytes = nibble == 0x500 || nibble == 0x600 || nibble == 0 ? 4
                                    : d.depth >= 8 && d.depth <= 32                   ? d.depth / 8
                                                                                      : 4;
        // Rows may be padded. With 64 bytes and 4 rows the stride is 16, while 5 texels of 2 bytes
        // need only 10. A stride shorter than a row is refused, because the loop below would read
        // past the buffer; a size of 0 fails here as well.
        const uint32_t rowStride = size / static_cast<uint32_t>(h);
        if (rowStride < static_cast<uint32_t>(w) * texelBytes) {
            ok = false;
            break;
        }
        auto* data = static_cast<uint8_t*>(GlAlloc(size ? size : 1));
        SgImage* image = SgImageCreate(w, h, 32);
        ok = data && image && SgImageAllocatePixels(image) && r.Read(data, size);
        for (int32_t y = 0; ok && y < h; y++) {
            for (int32_t x = 0; ok && x < w; x++) {
                const uint8_t* src = data + static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * texelBytes;
                uint8_t* dst = image->pixels + static_cast<size_t>(y) * image->stride + static_cast<size_t>(x) * 4;
                if (nibble == 0x500 || nibble == 0 || nibble == 0x600) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    // With nibble 0x600 the fourth byte is not alpha, so the texel is made opaque.
                    dst[3] = nibble == 0x600 ? 255 : src[3];
                } else {
                    // GlPixelDecode reads four bytes whatever the format, so a shorter texel is
                    // copied into a zeroed block first. texelBytes is at most 4, so the copy fits.
                    uint8_t texel[4] = {};
                    memcpy(texel, src, texelBytes);
                    ok = GlPixelDecode(dst, texel, static_cast<int32_t>(d.format)) != 0;
                }
            }
        }
        if (ok) {
            uint8_t* pixels = nullptr;
            ok = GlRasterLock(&pixels, raster, SG_RASTER_LOCK_WRITE | static_cast<int32_t>(level << 8)) != 0;
            if (ok) {
                // No level is passed here; it is named only in the lock, so this call must stay
                // between the lock and the unlock.
                ok = GlRasterSetImage(raster, image, 0) != 0;
                GlRasterUnlock(nullptr, raster, 0);
            }
        }
        if (image)
            SgImageDestroy(image);
        GlFree(data);
    }
    if (direct)
        SetAutoMip(raster, true);
    if (!ok) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

// Platform 9 has two paths. With bit 2 of last set, the stored bytes go unchanged into raster
// locks; otherwise each level passes through one reused buffer to a queue texture. The raster type
// is fixed at 4, so the stored type is not consulted.
SgRaster* ReadPlatform9(SgChunkReader& r)
{
    Description d;
    if (!ReadDescription(r, &d))
        return nullptr;
    const uint32_t code = d.word;
    const bool alpha = code == 21 || code == 22 || code == kDxt3Code || code == kDxt5Code || (d.last & 1);
    // Starts as mipmapped and opaque. Fewer than two levels clears 0x8000, and alpha turns nibble
    // 6 into 5: a DXT3 record with five levels asks for 0x8504, a single opaque level for 0x0604.
    uint32_t format = 0x8604;
    if (d.levels < 2)
        format &= ~0x8000u;
    if (alpha)
        format -= 0x100;
    SgRaster* raster = SgRasterCreate(static_cast<int32_t>(d.width), static_cast<int32_t>(d.height), 32,
                                      static_cast<int32_t>(format));
    if (!raster)
        return nullptr;
    GlRasterExt* ext = GlRasterGetExt(raster);
    bool ok = true;
    if (d.last & 2) {
        // The locked path does no conversion, so a raster that differs from the record in format
        // or size cannot take its bytes.
        if ((FormatFlags(raster) & 0xFF00) != static_cast<int32_t>(d.format & 0xFF00) ||
            static_cast<uint32_t>(raster->width) != d.width || static_cast<uint32_t>(raster->height) != d.height) {
            SgRasterDestroy(raster);
            return nullptr;
        }
        // The top level is locked (and allocated) whole: it must be in the chunk.
        if (d.levels > 0 && static_cast<uint64_t>(raster->stride) * static_cast<uint32_t>(raster->height) > r.remaining) {
            SgErrorRaise(0, SG_ERR_READ);
            SgRasterDestroy(raster);
            return nullptr;
        }
        // Unlike in ReadPlatform8, creation did not ask for this bit, so its state is remembered
        // and restored, not forced on.
        const bool autoMip = (FormatFlags(raster) & SG_RASTER_FORMAT_AUTO_MIPMAP) != 0;
        SetAutoMip(raster, false);
        for (uint32_t level = 0; ok && level < d.levels; level++) {
            uint32_t size = 0;
            uint8_t* pixels = nullptr;
            // The size is read before locking, so a chunk that ends early leaves no lock behind.
            ok = r.U32(&size) &&
                 GlRasterLock(&pixels, raster, SG_RASTER_LOCK_WRITE | static_cast<int32_t>(level << 8)) && pixels;
            if (!ok)
                break;
            // A level larger than its lock buffer is refused.
            const uint32_t bytes = static_cast<uint32_t>(raster->stride) * static_cast<uint32_t>(raster->height);
            ok = size <= bytes && r.Read(pixels, size);
            GlRasterUnlock(nullptr, raster, 0);
        }
        SetAutoMip(raster, autoMip);
    } else {
        // 0 stays for codes other than the three DXT ones and is sized at 4 bytes per texel.
        uint32_t queueFormat = 0;
        if (code == kDxt1Code)
            queueFormat = (d.last & 1) ? 8 : 7;
        else if (code == kDxt3Code)
            queueFormat = 9;
        else if (code == kDxt5Code)
            queueFormat = 10;
        ext->compressedFormat = static_cast<uint8_t>(code & 0xFF);
        ext->alpha = alpha ? 1 : 0;
        // The top level's buffer is allocated whole and filled from the chunk: the chunk must hold that much.
        const uint64_t topBytes = queueFormat == 0 ? uint64_t{d.width} * d.height * 4
                                                   : RqTextureByteSize(d.width, d.height, queueFormat);
        // The extra 4 bytes are the level's size word: a 4 by 4 uncompressed level needs 64 + 4 =
        // 68. Passing this check also means the narrowing to 32 bits below loses nothing.
        if (d.levels > 0 && topBytes + 4 > r.remaining) {
            SgErrorRaise(0, SG_ERR_READ);
            SgRasterDestroy(raster);
            return nullptr;
        }
        // A record without levels has nothing to upload: no buffer and no queue texture are made for it.
        const uint32_t capacity = d.levels > 0 ? static_cast<uint32_t>(topBytes) : 0;
        auto* buffer = static_cast<uint8_t*>(GlAlloc(capacity ? capacity : 1));
        ok = buffer != nullptr;
        const bool hasMips = (FormatFlags(raster) & SG_RASTER_FORMAT_MIPMAP) != 0;
        if (ok && !ext->texture && gRenderQueue && d.width && d.height && d.levels > 0) {
            ext->texture = RqTextureCreate(queueFormat, d.width, d.height, hasMips && d.levels > 1 ? 1 : 0);
            ext->texture->SetWrap(0, 0);
        }
        uint32_t w = d.width;
        uint32_t h = d.height;
        uint32_t uploaded = 0;
        for (uint32_t level = 0; ok && level < d.levels; level++) {
            uint32_t size = 0;
            // A level larger than the top level's buffer is refused.
            ok = r.U32(&size) && size <= capacity && r.Read(buffer, size);
            if (!ok)
                break;
            // The buffer is shared by all levels, so the tail is cleared to keep the previous
            // level's texels out of this upload. After a 64-byte top level, a 16-byte level clears
            // the other 48.
            memset(buffer + size, 0, capacity - size);
            if (code == 21 || code == 22) {
                // Swaps the first and third byte of each texel in place; the bound leaves an
                // incomplete texel at the end untouched.
                for (uint32_t i = 0; i + 3 < size; i += 4) {
                    const uint8_t t = buffer[i];
                    buffer[i] = buffer[i + 2];
                    buffer[i + 2] = t;
                }
            }
            // The copy is taken after the swap, so it has the same byte order as the upload. It
            // needs exactly 4 bytes per texel, and a failed allocation leaves pixels null without
            // failing the texture.
            if (level == 0 && (GlRasterGetExt(raster)->flags & GL_RASTER_KEEP_CPU_COPY) &&
                static_cast<uint64_t>(size) == static_cast<uint64_t>(d.width) * d.height * 4 && !raster->pixels) {
                raster->pixels = static_cast<uint8_t*>(GlAlloc(size));
                if (raster->pixels)
                    memcpy(raster->pixels, buffer, size);
            }
            if (ext->texture)
                ext->texture->UploadMip(level, buffer);
            uploaded++;
            // Any further stored levels stay unread in the chunk; GlNativeTextureRead steps over
            // them.
            if ((w == 1 && h == 1) || !hasMips)
                break;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        if (ok && ext->texture)
            ext->texture->SetMipMode(uploaded > 1 ? 2 : 0);
        GlFree(buffer);
    }
    if (!ok) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

// Platform 13 (and any other id): 16-bit texel levels.
SgRaster* ReadPlatform13(SgChunkReader& r, Header* header)
{
    uint32_t addressU = 0, addressV = 0, ignored = 0;
    uint8_t reserved[16];
    if (!r.U32(&ignored) || !r.U32(&addressU) || !r.U32(&addressV) || !r.Read(reserved, 16) ||
        !ReadName(r, header->name) || !ReadName(r, header->mask))
        return nullptr;
    uint32_t levels = 0, alpha = 0, width = 0, height = 0, sizeTable = 0, dataSize = 0, unused = 0;
    if (!r.U8(&levels) || !r.U8(&unused) || !r.U8(&alpha) || !r.U8(&unused) || !r.U16(&width) || !r.U16(&height) ||
        !r.U8(&sizeTable) || !r.Read(reserved, 3) || !r.U32(&dataSize) || !r.U32(&unused))
        return nullptr;
    // Builds the same word the other platforms store: filter in the low byte, then one nibble for
    // each address mode. U 1 and V 3 give 0x3106. The filter is 6 whatever the record's first word
    // said.
    header->filterWord = 6 | (addressU & 0xF) << 8 | (addressV & 0xF) << 12;
    if (dataSize > r.remaining)
        return nullptr;
    SgRaster* raster = SgRasterCreate(static_cast<int32_t>(width), static_cast<int32_t>(height), 32,
                                      SG_RASTER_TYPE_TEXTURE | (alpha ? 0x8500 : 0x8600));
    if (!raster)
        return nullptr;
    GlRasterExt* ext = GlRasterGetExt(raster);
    ext->alpha = alpha ? 1 : 0;
    const uint32_t queueFormat = (sizeTable || !alpha) ? 2 : 4;
    // A second reader over the same stream, limited to the texel data. Reading through it does not
    // change r.remaining, which is corrected at the end.
    SgChunkReader data = {r.stream, dataSize};
    uint32_t table[16] = {};
    // With a size table, more than 16 levels would overrun the table, so the record is refused
    // before the loop fills it.
    bool ok = !sizeTable || levels <= 16;
    for (uint32_t i = 0; ok && sizeTable && i < levels; i++)
        ok = data.U32(&table[i]);
    if (ok && gRenderQueue && width && height && levels) {
        ext->texture = RqTextureCreate(queueFormat, width, height, 0);
        ext->texture->SetWrap(0, 0);
    }
    uint32_t w = width;
    uint32_t h = height;
    uint32_t uploaded = 0;
    for (uint32_t level = 0; ok && level < levels && w && h; level++) {
        // Without a table, a level is two bytes per texel: 128 for 8 by 8, then 32 for 4 by 4.
        const uint32_t bytes = sizeTable ? table[level] : w * h * 2;
        // The upload reads a whole level: a stored level shorter than that is refused.
        ok = bytes >= RqTextureByteSize(w, h, queueFormat) && bytes <= data.remaining;
        auto* texels = ok ? static_cast<uint8_t*>(GlAlloc(bytes)) : nullptr;
        ok = texels && data.Read(texels, bytes);
        if (ok && ext->texture)
            ext->texture->UploadMip(level, texels);
        GlFree(texels);
        uploaded++;
        if ((w == 1 && h == 1) || levels == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // A single level with a mipmap filter would leave the texture incomplete.
    if (ok && ext->texture)
        ext->texture->SetMipMode(uploaded > 1 ? 2 : 0);
    // On success this consumes the rest of the data, so the stream has moved by exactly dataSize
    // and the subtraction below keeps r in step with it. The earlier check against r.remaining
    // stops that subtraction from wrapping.
    ok = ok && data.Skip(data.remaining);
    r.remaining -= dataSize;
    if (!ok) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    return raster;
}

} // namespace

// Expands one texel to R, G, B, A bytes. Four bytes of texel are read whatever the format, so the
// caller must supply that many. An unsupported format raises the format error, returns 0 and
// leaves rgba unwritten.
int32_t GlPixelDecode(uint8_t* rgba, const uint8_t* texel, int32_t format)
{
    const uint32_t v = static_cast<uint32_t>(texel[0] | texel[1] << 8 | texel[2] << 16) |
                       static_cast<uint32_t>(texel[3]) << 24;
    if (format & SG_RASTER_FORMAT_PAL8) {
        memcpy(rgba, &v, 4);
        return 1;
    }
    uint32_t r, g, b, a;
    switch ((format >> 8) & 0xF) {
    case 0:
    // Higher bits are left in r, g and b here; the casts to a byte at the end drop them.
    case 5: r = v >> 16, g = v >> 8, b = v, a = v >> 24; break;
    case 1:
        // Five-bit channels move to the top of the byte with the low bits zero, so full red is
        // 248, not 255: 0xFC00 gives 248, 0, 0 with alpha 255 from the top bit.
        r = (v >> 7) & 0xF8, g = (v >> 2) & 0xF8, b = (v << 3) & 0xF8, a = (v & 0x8000) ? 255 : 0;
        break;
    case 2: r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v << 3) & 0xF8, a = 255; break;
    case 3:
        // Alpha 15 is widened to 255 so that opaque texels stay fully opaque; lower values keep
        // only the high nibble, such as 8 giving 128.
        r = (v >> 4) & 0xF0, g = v & 0xF0, b = (v << 4) & 0xF0, a = ((v >> 12) & 15) == 15 ? 255 : (v >> 8) & 0xF0;
        break;
    case 4: r = g = b = v & 0xFF, a = 255; break;
    case 6: r = v >> 16, g = v >> 8, b = v, a = 255; break;
    // The same layout as case 1, with the top bit ignored and the texel opaque.
    case 10: r = (v >> 7) & 0xF8, g = (v >> 2) & 0xF8, b = (v << 3) & 0xF8, a = 255; break;
    default: SgErrorRaise(0, GL_ERR_FORMAT); return 0;
    }
    rgba[0] = static_cast<uint8_t>(r);
    rgba[1] = static_cast<uint8_t>(g);
    rgba[2] = static_cast<uint8_t>(b);
    rgba[3] = static_cast<uint8_t>(a);
    return 1;
}

// Here out is the stream to read from and inOut receives the texture. The result is cleared first,
// so a failure at any step leaves it null and returns 0.
int32_t GlNativeTextureRead(void* out, void* inOut, int32_t)
{
    auto* stream = static_cast<SgStream*>(out);
    auto** result = static_cast<SgTexture**>(inOut);
    *result = nullptr;
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version) || !SgVersionIsSupported(version))
        return 0;
    // Sizes are checked against what the chunk holds, so the chunk must be in the stream.
    if (length > SgStreamBytesLeft(stream)) {
        SgErrorRaise(0, SG_ERR_READ);
        return 0;
    }
    SgChunkReader r = {stream, length};
    Header header = {};
    if (!r.U32(&header.platform))
        return 0;
    SgRaster* raster = nullptr;
    // Any id other than these three is read with the platform 13 layout.
    const bool shared = header.platform == 5 || header.platform == 8 || header.platform == 9;
    if (shared) {
        if (!r.U32(&header.filterWord) || !ReadName(r, header.name) || !ReadName(r, header.mask))
            return 0;
        header.filterWord &= 0xFFFF;
        raster = header.platform == 5   ? ReadPlatform5(r)
                 : header.platform == 8 ? ReadPlatform8(r)
                                        : ReadPlatform9(r);
    } else {
        raster = ReadPlatform13(r, &header);
    }
    if (!raster)
        return 0;
    // Leaves the stream at the end of the struct chunk, however much the platform reader used.
    if (!r.Skip(r.remaining)) {
        SgRasterDestroy(raster);
        return 0;
    }
    // Until this succeeds the raster belongs to this function, so the failure path has to destroy
    // it.
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        SgRasterDestroy(raster);
        return 0;
    }
    texture->filterAddressing = header.filterWord;
    SgTextureSetName(texture, header.name);
    SgTextureSetMaskName(texture, header.mask);
    *result = texture;
    return 1;
}

// Here out is the stream and inOut the texture. The body follows the layout ReadPlatform13
// expects: four words, 16 reserved bytes, the name at 32 and the mask at 64.
// GlNativeTextureGetSize repeats the length of 120, so both must change together.
int32_t GlNativeTextureWrite(void* out, void* inOut, int32_t)
{
    auto* stream = static_cast<SgStream*>(out);
    const auto* texture = static_cast<const SgTexture*>(inOut);
    uint8_t body[120] = {};
    const uint32_t word = texture->filterAddressing;
    // Undoes the packing of the filter word: 0x3106 becomes 13, 6, 1, 3. The loop stores each
    // value lowest byte first, whatever the host's byte order.
    const uint32_t fields[4] = {13, word & 0xFF, (word >> 8) & 0xF, (word >> 12) & 0xF};
    for (int i = 0; i < 4; i++)
        for (int b = 0; b < 4; b++)
            body[i * 4 + b] = static_cast<uint8_t>(fields[i] >> (8 * b));
    memcpy(body + 32, texture->name, 32);
    memcpy(body + 64, texture->mask, 32);
    body[63] = 0;
    body[95] = 0;
    if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_STRUCT, sizeof(body), SG_VERSION_CURRENT, SG_BUILD_CURRENT))
        return 0;
    return SgStreamWrite(stream, body, sizeof(body)) ? 1 : 0;
}

// What the write produces: the struct chunk's header and its 120 bytes.
int32_t GlNativeTextureGetSize(void* out, void*, int32_t)
{
    *static_cast<int32_t*>(out) = static_cast<int32_t>(kSgChunkHeaderSize) + 120;
    return 1;
}
