/*
 * Brings DXT textures to the GPU in a form it accepts: unchanged, rewritten as ATC, or decoded to
 * plain texels. GlCompressionChoice picks the route from gRqCaps and caches it, and both upload
 * functions branch on that choice. Decoding runs block by block through DecodeImage, with
 * DecodeBlock16 supplying packed texels for upload and DecodeBlockRgba supplying byte channels.
 * The ATC route edits the colour half of each block in place and keeps its size, except in
 * AtcExplicitFromDxt1A, which builds a new, larger buffer. Returned buffers come from GameMalloc
 * and belong to the caller, who releases them with GameFree.
 */
#include "Code/render/DxtTranscode.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTexture.h"
#include "OS/OsByteReader.h"

namespace {

// Both threads settle it from the same flags, so a race writes the same value.
std::atomic<int32_t> s_choice{GL_DXT_UNDECIDED};


bool IsDxt(uint32_t f) { return f == GL_FMT_DXT1 || f == GL_FMT_DXT1A || f == GL_FMT_DXT3 || f == GL_FMT_DXT5; }
// Every format other than the two DXT1 forms gives 16, even one that is not DXT, so check IsDxt
// first.
uint32_t BlockBytes(uint32_t f) { return (f == GL_FMT_DXT1 || f == GL_FMT_DXT1A) ? 8 : 16; }

struct Rgb {
    uint32_t r, g, b;
};

Rgb Split565(uint16_t c) { return {static_cast<uint32_t>(c >> 11), static_cast<uint32_t>((c >> 5) & 63), c & 31u}; }
// Nothing is masked here: red and blue must be at most 31 and green at most 63, or they spill into
// the next channel. Averages of split colours stay within those limits.
uint16_t Join565(Rgb c) { return static_cast<uint16_t>(c.r << 11 | c.g << 5 | c.b); }

// The four palette colours of a colour block in the stored channel widths; `threeColour` tells which mode applied.
void Palette565(const uint8_t* block, bool dxt1, Rgb out[4], bool* threeColour)
{
    const uint16_t c0 = OsReadLE16(block);
    const uint16_t c1 = OsReadLE16(block + 2);
    const Rgb a = Split565(c0);
    const Rgb b = Split565(c1);
    out[0] = a;
    out[1] = b;
    *threeColour = dxt1 && c0 <= c1;
    // The order of the two endpoints selects the mode, and only for DXT1; DXT3 and DXT5 colour
    // blocks use four colours in either order.
    if (*threeColour) {
        out[2] = {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
        out[3] = {0, 0, 0};
    } else {
        // Division rounds down in the stored widths: reds 31 and 0 give 20 and 10.
        out[2] = {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3};
        out[3] = {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3};
    }
}

// Repeating the top bits in the low ones makes the range reach both ends: 0 stays 0, 31 becomes
// 255 and 16 becomes 132. A plain shift would stop at 248.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// Eight DXT5 alphas: the 8-bit table, or the 4-bit one of the 16-bit decoder.
void Dxt5Alphas(uint32_t a0, uint32_t a1, bool fourBit, uint32_t out[8])
{
    // The 4-bit divisors are 7 * 16 and 5 * 16, so interpolation and reduction to four bits share
    // one division. For a0 240 and a1 16 the first step is 1456: divided by 7 it gives 208,
    // divided by 112 it gives 13.
    const uint32_t sevenths = fourBit ? 112 : 7;
    const uint32_t fifths = fourBit ? 80 : 5;
    out[0] = fourBit ? a0 >> 4 : a0;
    out[1] = fourBit ? a1 >> 4 : a1;
    // Compares the full bytes even for 4-bit output. 0x58 and 0x51 both reduce to 5, yet they must
    // still select the six-step table that the block's indices were written for.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; i++)
            out[i + 1] = ((7 - i) * a0 + i * a1) / sevenths;
    } else {
        for (uint32_t i = 1; i <= 4; i++)
            out[i + 1] = ((5 - i) * a0 + i * a1) / fifths;
        // In this mode only four steps are interpolated; the last two entries are fixed at fully
        // transparent and fully opaque.
        out[6] = 0;
        out[7] = fourBit ? 15 : 255;
    }
}

// Little-endian, so texel 0's index ends up in the lowest bits: 16 indices of 3 bits fill the 48.
uint64_t Load48(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 5; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

// Decodes one block's 16 texels (row-major 4 x 4) as 16-bit values.
void DecodeBlock16(uint32_t f, const uint8_t* block, uint16_t out[16])
{
    // A 16-byte block holds its alpha in the first eight bytes and its colours in the last eight.
    const uint8_t* colour = BlockBytes(f) == 16 ? block + 8 : block;
    Rgb pal[4];
    bool three = false;
    Palette565(colour, f == GL_FMT_DXT1 || f == GL_FMT_DXT1A, pal, &three);
    // The fourth byte is widened to unsigned before its shift; as a promoted int, a value of 128
    // or more would be shifted into the sign bit.
    const uint32_t indices = static_cast<uint32_t>(colour[4] | colour[5] << 8 | colour[6] << 16) |
                             static_cast<uint32_t>(colour[7]) << 24;
    uint16_t entries[4];
    if (f == GL_FMT_DXT1) {
        for (int i = 0; i < 4; i++)
            entries[i] = Join565(pal[i]);
    } else if (f == GL_FMT_DXT1A) {
        // Packs 5-5-5-1: green loses its lowest bit and the alpha bit starts out set.
        for (int i = 0; i < 4; i++)
            entries[i] = static_cast<uint16_t>(pal[i].r << 11 | (pal[i].g >> 1) << 6 | pal[i].b << 1 | 1);
        // A black fourth entry becomes the transparent one. It borrows the colour of entry 2, so
        // that texture filtering at a cut-out edge does not mix in black.
        if (Join565(pal[3]) == 0)
            entries[3] = static_cast<uint16_t>(entries[2] & ~1u);
    } else {
        // Packs 4-4-4-4 with the low four bits left zero, because the texel loop ORs the alpha
        // into them.
        for (int i = 0; i < 4; i++)
            entries[i] = static_cast<uint16_t>((pal[i].r >> 1) << 12 | (pal[i].g >> 2) << 8 | (pal[i].b >> 1) << 4);
    }
    uint32_t alphas[8] = {};
    uint64_t alphaBits = 0;
    if (f == GL_FMT_DXT3) {
        alphaBits = Load64(block);
    } else if (f == GL_FMT_DXT5) {
        Dxt5Alphas(block[0], block[1], true, alphas);
        alphaBits = Load48(block + 2);
    }
    for (uint32_t t = 0; t < 16; t++) {
        // Two bits per texel, lowest first: texel 5 uses bits 10 and 11.
        uint16_t v = entries[(indices >> (2 * t)) & 3];
        if (f == GL_FMT_DXT3)
            v = static_cast<uint16_t>(v | ((alphaBits >> (4 * t)) & 15));
        else if (f == GL_FMT_DXT5)
            v = static_cast<uint16_t>(v | alphas[(alphaBits >> (3 * t)) & 7]);
        out[t] = v;
    }
}

// Decodes one block's 16 texels as R, G, B, A bytes.
void DecodeBlockRgba(uint32_t f, const uint8_t* block, uint8_t out[64])
{
    const bool dxt1 = f == GL_FMT_DXT1 || f == GL_FMT_DXT1A;
    const uint8_t* colour = dxt1 ? block : block + 8;
    const uint16_t c0 = OsReadLE16(colour);
    const uint16_t c1 = OsReadLE16(colour + 2);
    const Rgb s0 = Split565(c0);
    const Rgb s1 = Split565(c1);
    uint32_t pal[4][4];
    // Endpoints are widened before mixing, so results can differ slightly from DecodeBlock16. Reds
    // 31 and 0 give 170 here for entry 2, while the 16-bit path stores 20, which widens to 165.
    pal[0][0] = Expand5(s0.r), pal[0][1] = Expand6(s0.g), pal[0][2] = Expand5(s0.b);
    pal[1][0] = Expand5(s1.r), pal[1][1] = Expand6(s1.g), pal[1][2] = Expand5(s1.b);
    const bool three = dxt1 && c0 <= c1;
    for (int ch = 0; ch < 3; ch++) {
        if (three) {
            pal[2][ch] = (pal[0][ch] + pal[1][ch]) / 2;
            pal[3][ch] = pal[2][ch];
        } else {
            pal[2][ch] = (2 * pal[0][ch] + pal[1][ch]) / 3;
            pal[3][ch] = (pal[0][ch] + 2 * pal[1][ch]) / 3;
        }
    }
    for (int i = 0; i < 4; i++)
        pal[i][3] = 255;
    if (dxt1 && (three || (pal[3][0] == 0 && pal[3][1] == 0 && pal[3][2] == 0))) {
        for (int ch = 0; ch < 3; ch++)
            pal[3][ch] = pal[2][ch];
        // Only GL_FMT_DXT1A makes this entry transparent.
        pal[3][3] = f == GL_FMT_DXT1A ? 0 : 255;
    }
    const uint32_t indices = static_cast<uint32_t>(colour[4] | colour[5] << 8 | colour[6] << 16) |
                             static_cast<uint32_t>(colour[7]) << 24;
    uint32_t alphas[8] = {};
    uint64_t alphaBits = 0;
    if (f == GL_FMT_DXT3) {
        alphaBits = Load64(block);
    } else if (f == GL_FMT_DXT5) {
        Dxt5Alphas(block[0], block[1], false, alphas);
        alphaBits = Load48(block + 2);
    }
    for (uint32_t t = 0; t < 16; t++) {
        const uint32_t* c = pal[(indices >> (2 * t)) & 3];
        uint8_t* o = out + t * 4;
        o[0] = static_cast<uint8_t>(c[0]);
        o[1] = static_cast<uint8_t>(c[1]);
        o[2] = static_cast<uint8_t>(c[2]);
        // Multiplying by 17 spreads four bits over the whole byte: 15 becomes 255 and 8 becomes
        // 136.
        if (f == GL_FMT_DXT3)
            o[3] = static_cast<uint8_t>(((alphaBits >> (4 * t)) & 15) * 17);
        else if (f == GL_FMT_DXT5)
            o[3] = static_cast<uint8_t>(alphas[(alphaBits >> (3 * t)) & 7]);
        else
            o[3] = static_cast<uint8_t>(c[3]);
    }
}

// Decodes into `out` (texelBytes per texel, rows of width texels); sizes that are not multiples of 4 go through a
// work buffer whose top-left corner is copied out.
template <typename BlockFn>
bool DecodeImage(uint32_t f, uint32_t width, uint32_t height, const uint8_t* blocks, uint8_t* out,
                 uint32_t texelBytes, BlockFn decode)
{
    // Partial blocks are still stored whole, so counts round up. A 5 x 3 image has 2 x 1 blocks
    // and needs a work buffer 8 texels wide and 4 high.
    const uint32_t bw = (width + 3) / 4;
    const uint32_t bh = (height + 3) / 4;
    const bool direct = width % 4 == 0 && height % 4 == 0;
    const uint32_t workWidth = bw * 4;
    uint8_t* work = out;
    if (!direct) {
        work = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(workWidth) * bh * 4 * texelBytes));
        // Nothing is held at this point, so after a false result the caller has only its own
        // output buffer to free.
        if (!work)
            return false;
    }
    const uint32_t rowWidth = direct ? width : workWidth;
    // Room for 16 texels of 4 bytes; 16-bit decoders use the first 32 bytes.
    uint8_t texels[64];
    for (uint32_t by = 0; by < bh; by++) {
        for (uint32_t bx = 0; bx < bw; bx++) {
            decode(f, blocks, texels);
            blocks += BlockBytes(f);
            // Places the block's four rows in the image. With rowWidth 8, row 2 of the block at bx
            // 1, by 1 starts at texel 6 * 8 + 4 = 52.
            for (uint32_t y = 0; y < 4; y++)
                memcpy(work + ((static_cast<size_t>(by) * 4 + y) * rowWidth + bx * 4) * texelBytes,
                       texels + y * 4 * texelBytes, 4 * texelBytes);
        }
    }
    if (!direct) {
        // The two row lengths differ, so the crop has to go row by row.
        for (uint32_t y = 0; y < height; y++)
            memcpy(out + static_cast<size_t>(y) * width * texelBytes, work + static_cast<size_t>(y) * workWidth * texelBytes,
                   static_cast<size_t>(width) * texelBytes);
        GameFree(work);
    }
    return true;
}

// One colour block rewritten for ATC: c0 as 5-5-5, c1 kept, indices remapped.
void TranscodeColour(uint8_t* block)
{
    const uint16_t c0 = OsReadLE16(block);
    // Red and the upper five green bits move down by one, the lowest green bit is dropped, blue
    // stays and bit 15 ends up 0. 0xFFFF becomes 0x7FFF.
    const uint16_t atc0 = static_cast<uint16_t>(((c0 >> 1) & 0x7FE0) | (c0 & 0x1F));
    block[0] = static_cast<uint8_t>(atc0);
    block[1] = static_cast<uint8_t>(atc0 >> 8);
    // DXT numbers both endpoints first and then the mixes, while ATC counts evenly from c0 to c1.
    // Old index 1 therefore becomes 3, 2 becomes 1 and 3 becomes 2, so the byte 0xE4 turns into
    // 0x9C.
    static const uint8_t kMap[4] = {0, 3, 1, 2};
    for (int i = 4; i < 8; i++) {
        const uint8_t b = block[i];
        block[i] = static_cast<uint8_t>(kMap[b & 3] | kMap[(b >> 2) & 3] << 2 | kMap[(b >> 4) & 3] << 4 |
                                        kMap[(b >> 6) & 3] << 6);
    }
}

uint32_t TranscodeBlockCount(uint32_t width, uint32_t height)
{
    // A side shorter than 4 still counts as one block, which covers the smallest mip levels: 2 x 1
    // gives 1 block, 64 x 32 gives 128.
    const uint32_t bw = width / 4 ? width / 4 : 1;
    const uint32_t bh = height / 4 ? height / 4 : 1;
    return bw * bh;
}

// Must run once per buffer: a second pass would remap the indices again, taking an original 1 from
// 3 on to 2.
void TranscodeBlocks(uint32_t width, uint32_t height, uint8_t* blocks, uint32_t blockBytes)
{
    const uint32_t count = TranscodeBlockCount(width, height);
    // The colour half is the last eight bytes, so the offset is 0 in 8-byte blocks and 8 in
    // 16-byte ones, leaving alpha untouched.
    for (uint32_t i = 0; i < count; i++)
        TranscodeColour(blocks + static_cast<size_t>(i) * blockBytes + (blockBytes - 8));
}

} // namespace

int32_t GlCompressionChoice()
{
    int32_t choice = s_choice.load(std::memory_order_relaxed);
    if (choice == GL_DXT_UNDECIDED) {
        // Native support wins over ATC, and decoding is the last resort. gRqCaps has to be filled
        // before the first call, because the answer is kept until GlCompressionChoiceReset.
        choice = gRqCaps.hasDxt ? GL_DXT_NATIVE : gRqCaps.hasAtc ? GL_DXT_ATC : GL_DXT_DECODE;
        s_choice.store(choice, std::memory_order_relaxed);
    }
    return choice;
}

void GlCompressionChoiceReset() { s_choice.store(GL_DXT_UNDECIDED, std::memory_order_relaxed); }

uint32_t DxtByteSize(uint32_t glFormat, uint32_t width, uint32_t height)
{
    if (!IsDxt(glFormat))
        return 0;
    // Computed in 64 bits so that an oversized result is noticed and returned as 0 instead of
    // wrapping. A 5 x 5 DXT1 image takes 2 * 2 * 8 = 32 bytes.
    const uint64_t bytes = static_cast<uint64_t>((width + 3) / 4) * ((height + 3) / 4) * BlockBytes(glFormat);
    return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

// Returns null for a format that is not DXT, a zero side or a failed allocation, and texelType is
// then left unwritten. The pointer itself may be null.
uint16_t* DxtDecodeTo16(uint32_t glFormat, uint32_t width, uint32_t height, const uint8_t* blocks, uint32_t* texelType)
{
    if (!IsDxt(glFormat) || width == 0 || height == 0)
        return nullptr;
    auto* out = static_cast<uint16_t*>(GameMalloc(static_cast<size_t>(width) * height * 2));
    if (!out)
        return nullptr;
    // DecodeImage moves bytes, so this adapter hands it the 16-bit values in the machine's own
    // byte order.
    const auto decode = [](uint32_t f, const uint8_t* block, uint8_t* texels) {
        uint16_t values[16];
        DecodeBlock16(f, block, values);
        memcpy(texels, values, sizeof(values));
    };
    if (!DecodeImage(glFormat, width, height, blocks, reinterpret_cast<uint8_t*>(out), 2, decode)) {
        GameFree(out);
        return nullptr;
    }
    if (texelType)
        *texelType = glFormat == GL_FMT_DXT1 ? GL_TYPE_565 : glFormat == GL_FMT_DXT1A ? GL_TYPE_5551 : GL_TYPE_4444;
    return out;
}

uint8_t* DxtDecodeToRgba(uint32_t glFormat, uint32_t width, uint32_t height, const uint8_t* blocks, uint32_t* texelType)
{
    if (!IsDxt(glFormat) || width == 0 || height == 0)
        return nullptr;
    auto* out = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(width) * height * 4));
    if (!out)
        return nullptr;
    if (!DecodeImage(glFormat, width, height, blocks, out, 4, DecodeBlockRgba)) {
        GameFree(out);
        return nullptr;
    }
    if (texelType)
        *texelType = GL_TYPE_UBYTE;
    return out;
}

int32_t DxtToAtc(uint32_t glFormat, uint32_t width, uint32_t height, uint8_t* blocks, uint32_t* atcFormat)
{
    switch (glFormat) {
    case GL_FMT_DXT1:
    // The result carries no alpha; AtcExplicitFromDxt1A is the route that keeps the cut-outs.
    case GL_FMT_DXT1A:
        TranscodeBlocks(width, height, blocks, 8);
        *atcFormat = GL_FMT_ATC_RGB;
        return 1;
    case GL_FMT_DXT3:
        TranscodeBlocks(width, height, blocks, 16);
        *atcFormat = GL_FMT_ATC_EXPLICIT;
        return 1;
    case GL_FMT_DXT5:
        TranscodeBlocks(width, height, blocks, 16);
        *atcFormat = GL_FMT_ATC_INTERPOLATED;
        return 1;
    // Neither the blocks nor atcFormat are changed for other formats.
    default: return 0;
    }
}

void AtcFromDxt1(uint32_t width, uint32_t height, uint8_t* blocks) { TranscodeBlocks(width, height, blocks, 8); }
void AtcFromDxt3(uint32_t width, uint32_t height, uint8_t* blocks) { TranscodeBlocks(width, height, blocks, 16); }
void AtcFromDxt5(uint32_t width, uint32_t height, uint8_t* blocks) { TranscodeBlocks(width, height, blocks, 16); }

// Leaves the input as it is and doubles the size, putting eight bytes of 4-bit alpha in front of
// each colour block.
uint8_t* AtcExplicitFromDxt1A(uint32_t width, uint32_t height, const uint8_t* blocks)
{
    const uint32_t count = TranscodeBlockCount(width, height);
    auto* out = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(count) * 16));
    if (!out)
        return nullptr;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* in = blocks + static_cast<size_t>(i) * 8;
        uint8_t* o = out + static_cast<size_t>(i) * 16;
        const uint16_t c0 = OsReadLE16(in);
        const uint16_t c1 = OsReadLE16(in + 2);
        uint64_t alpha = ~0ull;
        // Read before TranscodeColour rewrites c0, since the endpoint order tells whether index 3
        // means transparent. If texel 2 has index 3, bits 8 to 11 stay 0 while the other texels
        // get 15.
        if (c0 <= c1) {
            const uint32_t indices = static_cast<uint32_t>(in[4] | in[5] << 8 | in[6] << 16) |
                                     static_cast<uint32_t>(in[7]) << 24;
            alpha = 0;
            for (uint32_t t = 0; t < 16; t++) {
                if (((indices >> (2 * t)) & 3) != 3)
                    alpha |= 15ull << (4 * t);
            }
        }
        for (int b = 0; b < 8; b++)
            o[b] = static_cast<uint8_t>(alpha >> (8 * b));
        memcpy(o + 8, in, 8);
        TranscodeColour(o + 8);
    }
    return out;
}

void GlCompressedTexImage(uint32_t target, int32_t level, uint32_t glFormat, uint32_t width, uint32_t height,
                          uint32_t byteCount, const uint8_t* data)
{
    const int32_t choice = GlCompressionChoice();
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    if (choice == GL_DXT_ATC) {
        // Starts as the given format so that one DxtToAtc does not handle is passed on unchanged.
        // The rewrite happens inside the caller's data, which must therefore be writable;
        // byteCount stays right because block sizes do not change.
        uint32_t atc = glFormat;
        DxtToAtc(glFormat, width, height, const_cast<uint8_t*>(data), &atc);
        glCompressedTexImage2D(target, level, atc, w, h, 0, static_cast<GLsizei>(byteCount), data);
        return;
    }
    if (choice == GL_DXT_DECODE) {
        uint32_t type = 0;
        uint16_t* texels = DxtDecodeTo16(glFormat, width, height, data, &type);
        if (texels) {
            // OpenGL ES 2 requires the internal format to equal the format, so one value serves
            // for both.
            const GLenum format = type == GL_TYPE_565 ? GL_RGB : GL_RGBA;
            glTexImage2D(target, level, static_cast<GLint>(format), w, h, 0, format, type, texels);
            GameFree(texels);
            return;
        }
    }
    glCompressedTexImage2D(target, level, glFormat, w, h, 0, static_cast<GLsizei>(byteCount), data);
}

uint8_t* DxtDecodeForCopy(const uint8_t* blocks, uint32_t format, uint32_t width, uint32_t height)
{
    // Uses the same numbers 7 to 10 that GlCompressedUpload picks for native textures; any value
    // other than 7, 8 or 9 is decoded as DXT5.
    const uint32_t glFormat = format == 7   ? GL_FMT_DXT1
                              : format == 8 ? GL_FMT_DXT1A
                              : format == 9 ? GL_FMT_DXT3
                                            : GL_FMT_DXT5;
    return DxtDecodeToRgba(glFormat, width, height, blocks, nullptr);
}

void GlCompressedUpload(RqTexture** slot, uint32_t level, uint32_t glFormat, uint32_t width, uint32_t height,
                        uint32_t, uint8_t* data, uint32_t autoMipmaps)
{
    const int32_t choice = GlCompressionChoice();
    // The first call creates the texture with its own width and height, and later levels reuse it
    // through the same slot.
    if (!*slot) {
        uint32_t format = 2;
        if (choice == GL_DXT_NATIVE) {
            format = glFormat == GL_FMT_DXT1 ? 7 : glFormat == GL_FMT_DXT1A ? 8 : glFormat == GL_FMT_DXT3 ? 9
                     : glFormat == GL_FMT_DXT5 ? 10 : 2;
        } else if (choice == GL_DXT_ATC) {
            format = (glFormat == GL_FMT_DXT1 || glFormat == GL_FMT_DXT1A) ? 11 : glFormat == GL_FMT_DXT3 ? 13
                     : glFormat == GL_FMT_DXT5 ? 12 : 2;
        } else {
            // Must match the layouts DxtDecodeTo16 produces: 2 goes with 5-6-5, 3 with 5-5-5-1 and
            // 4 with 4-4-4-4.
            format = glFormat == GL_FMT_DXT1A ? 3 : (glFormat == GL_FMT_DXT3 || glFormat == GL_FMT_DXT5) ? 4 : 2;
        }
        *slot = RqTextureCreate(format, width, height, autoMipmaps);
        (*slot)->SetWrap(0, 0);
    }
    RqTexture* texture = *slot;
    if (choice == GL_DXT_ATC) {
        uint32_t atc = 0;
        // Rewrites the caller's buffer, which holds ATC blocks afterwards.
        DxtToAtc(glFormat, width, height, data, &atc);
        texture->UploadMip(level, data);
    } else if (choice == GL_DXT_DECODE) {
        uint16_t* texels = DxtDecodeTo16(glFormat, width, height, data, nullptr);
        texture->UploadMip(level, texels ? static_cast<const void*>(texels) : data);
        GameFree(texels);
    } else {
        texture->UploadMip(level, data);
    }
}
