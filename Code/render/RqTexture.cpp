/*
 * Creates, uploads, binds and recycles 2D textures on behalf of a writer thread. The writer
 * functions keep the sampling state in RqTexture, drop settings that change nothing and append
 * commands to gRenderQueue, whose RqExec handlers make the GL calls on the render thread.
 * Selecting a texture just records its name per unit; RqBindPendingTextures later binds what
 * differs from the cache. Setup and uploads go through a unit of their own, so they leave the
 * drawing units' bindings alone. Names of deleted textures pass to a recycler with a byte budget,
 * which RqExecInitTexture tries before it generates a new one.
 */
#include "Code/render/RqTexture.h"

#include <GLES2/gl2.h>
#include <cstring>

#include "Code/render/DxtTranscode.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqHandlers.h"

namespace {

constexpr GLenum kMaxAnisotropy = 0x84FE; // GL_TEXTURE_MAX_ANISOTROPY_EXT
// Lies outside units 0 to 2, which RqBindPendingTextures fills for drawing.
constexpr uint32_t kSetupUnit = 5;
// Stands for a binding that is not known. It differs from 0, which means that nothing is bound.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// For uncompressed rows glFormat serves as both internal and external format, which GL ES 2
// requires to be equal.
struct FormatInfo {
    GLenum glFormat;
    GLenum typeOrInternal; // GL type (uncompressed) or compressed internal format
    bool compressed;
    uint8_t channels;
};

// The row number is the texture's format code. The switches and range checks below use the same
// numbers, so a row put in the middle would shift the meaning of every code after it.
const FormatInfo kFormats[19] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, false, 4},
    {GL_RGB, GL_UNSIGNED_BYTE, false, 3},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, 3},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false, 4},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false, 4},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, false, 1},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false, 2},
    {GL_RGB, 0x83F0, true, 3},  // DXT1
    {GL_RGBA, 0x83F1, true, 4}, // DXT1 with alpha
    {GL_RGBA, 0x83F2, true, 4}, // DXT3
    {GL_RGBA, 0x83F3, true, 4}, // DXT5
    {GL_RGB, 0x8C92, true, 3},  // ATC
    {GL_RGBA, 0x87EE, true, 4}, // ATC interpolated alpha
    {GL_RGBA, 0x8C93, true, 4}, // ATC explicit alpha
    {GL_RGB, 0x8C01, true, 3},  // PVRTC 2 bpp
    {GL_RGBA, 0x8C03, true, 4}, // PVRTC 2 bpp with alpha
    {GL_RGB, 0x8C00, true, 3},  // PVRTC 4 bpp
    {GL_RGBA, 0x8C02, true, 4}, // PVRTC 4 bpp with alpha
    {GL_RGB, 0x8D64, true, 3},  // ETC1
};

constexpr GLenum kAtcRgb = 0x8C92;
constexpr GLenum kAtcExplicitAlpha = 0x8C93;
constexpr GLenum kAtcInterpolatedAlpha = 0x87EE;

// Render-side texture unit cache.
uint32_t g_activeUnit = 255;
// What GL has bound on each unit, as far as known. Binds made past this cache would make
// RqBindPendingTextures skip a bind it needs.
uint32_t g_boundTexture[8] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
// The GL names asked for per unit, with 0 for none; they reach GL in RqBindPendingTextures.
uint32_t g_selectedTexture[4] = {};

void DeleteGLTexture(uint32_t name)
{
    GLuint n = name;
    glDeleteTextures(1, &n);
}

// The budget starts at 0x400000 bytes, which is 4 MiB. The random state must not be 0, because the
// generator would then yield 0 for ever.
RqTextureRecycler g_recycler = {0, 0, nullptr, 0x400000, 0, DeleteGLTexture, 0x9E3779B97F4A7C15ULL};

void ActivateUnit(uint32_t unit)
{
    if (g_activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        g_activeUnit = unit;
    }
}

uint32_t GenTextureName()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// Leaves the command open so that the caller can add operands; each caller has to Commit it.
void AppendTexturePtr(uint32_t id, const RqTexture* texture)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(id);
    q->PutPtr(texture);
}

uint32_t Clamp4(uint32_t v) { return v < 5 ? 4 : v; }

} // namespace

// Gives 0 for an unknown format code.
uint32_t RqTextureFormatChannels(uint32_t format) { return format < 19 ? kFormats[format].channels : 0; }

uint32_t RqTextureChannelCount(const RqTexture* texture) { return RqTextureFormatChannels(texture->format); }

// Compressed sizes have a floor because data comes in whole blocks: a 2 x 2 image of format 7
// counts as 4 x 4 and takes 8 bytes, one of format 10 takes 16. An unknown format gives 0, which
// UploadMip relies on. The recycler also uses this size to match textures.
uint32_t RqTextureByteSize(uint32_t w, uint32_t h, uint32_t format)
{
    uint32_t w4 = w > 4 ? w : 4, h4 = h > 4 ? h : 4;
    uint32_t w8 = w > 8 ? w : 8, h8 = h > 8 ? h : 8;
    switch (format) {
    case 0: return 4 * w * h;
    case 1: return 3 * w * h;
    case 2:
    case 3:
    case 4:
    case 6: return 2 * w * h;
    case 5: return w * h;
    case 7:
    case 8:
    case 11:
    case 18: return w4 * h4 / 2;
    case 9:
    case 10:
    case 12:
    case 13: return w4 * h4;
    case 14:
    case 15: return (w8 * h8 * 2 + 7) / 8;
    case 16:
    case 17: return (w8 * h8 * 4 + 7) / 8;
    default: return 0;
    }
}

uint32_t RqTextureLevelByteSize(const RqTexture* texture, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such levels count as 1 x 1. Small
    // levels get the same floor: 256 x 64 at level 7 is 2 x 0 and becomes 2 x 1.
    uint32_t w = level < 32 ? texture->width >> level : 0;
    uint32_t h = level < 32 ? texture->height >> level : 0;
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    uint32_t f = texture->format;
    if ((f >= 7 && f <= 13) || f == 18) {
        w = Clamp4(w);
        h = Clamp4(h);
    } else if (f == 14 || f == 15) {
        // A level of formats 14 and 15 counts as at least 16 x 8, and one of 16 and 17 as at least
        // 8 x 8. Either way the smallest level takes 32 bytes.
        if (w <= 16)
            w = 16;
        if (h < 9)
            h = 8;
    } else if (f == 16 || f == 17) {
        if (w < 9)
            w = 8;
        if (h < 9)
            h = 8;
    }
    return RqTextureByteSize(w, h, f);
}

// dst must have room for w * h * 4 bytes. Formats without a case here leave it untouched.
void ConvertToRgba8(uint8_t* dst, const uint8_t* src, uint32_t w, uint32_t h, uint32_t format)
{
    size_t texels = static_cast<size_t>(w) * h;
    switch (format) {
    case 0: std::memcpy(dst, src, texels * 4); return;
    case 1:
        for (size_t i = 0; i < texels; i++, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
        return;
    case 2:
    case 3:
        // The two bytes are read high byte first. Each channel is widened by repeating its top
        // bits in the low ones, so that both ends of the range are reached: a 5-bit 31 becomes 248
        // | 7 = 255, and 0 stays 0.
        for (size_t i = 0; i < texels; i++, src += 2, dst += 4) {
            uint32_t b0 = src[0], b1 = src[1];
            uint32_t r = b0 >> 3;
            uint32_t b;
            if (format == 2) {
                uint32_t g = ((b0 & 7) << 3) | (b1 >> 5);
                b = b1 & 31;
                dst[1] = static_cast<uint8_t>(g << 2 | g >> 4);
                dst[3] = 255;
            } else {
                // Format 3 has five bits of green, and the lowest bit of the second byte is the
                // alpha, either 0 or 255.
                uint32_t g = ((b0 & 7) << 2) | (b1 >> 6);
                b = (b1 >> 1) & 31;
                dst[1] = static_cast<uint8_t>(g << 3 | g >> 2);
                dst[3] = (b1 & 1) ? 255 : 0;
            }
            dst[0] = static_cast<uint8_t>(r << 3 | r >> 2);
            dst[2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
        return;
    case 4:
        for (size_t i = 0; i < texels; i++, src += 2, dst += 4) {
            dst[0] = src[0] & 0xF0;
            dst[1] = static_cast<uint8_t>(src[0] << 4);
            dst[2] = src[1] & 0xF0;
            dst[3] = static_cast<uint8_t>(src[1] << 4);
        }
        return;
    case 7:
    case 8:
    case 9:
    case 10: {
        // The decoded image belongs to this function and is freed after the copy. If decoding
        // gives null, dst keeps what it held.
        uint8_t* image = DxtDecodeForCopy(src, format, w, h);
        if (image) {
            std::memcpy(dst, image, texels * 4);
            GameFree(image);
        }
        return;
    }
    default: return;
    }
}

// ---- Writer side ----

RqTexture* RqTextureCreate(uint32_t format, uint32_t width, uint32_t height, uint32_t hasMipmaps)
{
    // The GL name does not exist yet when this returns; RqExecInitTexture fills it in. Later
    // commands for the texture rely on being queued after that one.
    RqTexture* texture = new RqTexture;
    texture->width = width;
    texture->height = height;
    texture->hasMipmaps = hasMipmaps ? 1 : 0;
    texture->format = format;
    AppendTexturePtr(rqInitTexture, texture);
    gRenderQueue->Commit();
    return texture;
}

void RqTextureDelete(RqTexture* texture)
{
    // The writer's record must not keep a pointer that the render thread is about to delete. The
    // caller must not use it after this call either.
    for (RqTexture*& current : gRqBindings.currentTexture)
        if (current == texture)
            current = nullptr;
    AppendTexturePtr(rqDeleteTexture, texture);
    gRenderQueue->Commit();
}

void RqTexture::SetAnisotropy(uint32_t code)
{
    if (code == anisotropy)
        return;
    // Stored even when the driver has no anisotropic filtering, so the same code asked for again
    // returns early.
    anisotropy = code;
    if (gRqCaps.hasAnisotropic) {
        AppendTexturePtr(rqTextureAniso, this);
        gRenderQueue->PutU32(code);
        gRenderQueue->Commit();
    }
}

void RqTexture::SetWrap(uint32_t s, uint32_t t)
{
    if (s == wrapS && t == wrapT)
        return;
    wrapS = s;
    wrapT = t;
    AppendTexturePtr(rqTextureWrap, this);
    gRenderQueue->PutU32(s);
    gRenderQueue->PutU32(t);
    gRenderQueue->Commit();
}

void RqTexture::SetMipMode(uint32_t mode)
{
    // A texture with mipmaps gets mode 2 whatever is asked, so after the first call further ones
    // change nothing.
    uint32_t effective = hasMipmaps ? 2 : mode;
    if (effective == mipMode)
        return;
    mipMode = effective;
    AppendTexturePtr(rqTextureMipMode, this);
    gRenderQueue->PutU32(effective);
    gRenderQueue->Commit();
}

// data must hold as many bytes as RqTextureLevelByteSize gives for this level, since that many are
// copied or read.
void RqTexture::UploadMip(uint32_t level, const void* data)
{
    uint32_t n = RqTextureLevelByteSize(this, level);
    if (n == 0 || !data)
        return; // unknown format: the handler could not tell an empty inline block from a reference
    RenderQueue* q = gRenderQueue;
    if (q->FreeBytes() < static_cast<size_t>(n) + 64 + 7) {
        // Too big for what is left of the ring: by reference, and wait so the caller may free the data.
        AppendTexturePtr(rqTextureMip, this);
        q->PutU32(level);
        q->PutU32(n);
        q->PutU32(0);
        // The block holds the pointer itself, not the texels. The 0 put before it tells the
        // handler so.
        q->PutBlock(&data, sizeof(data));
        q->Commit();
        RenderQueue::Flush(q);
        return;
    }
    AppendTexturePtr(rqTextureMip, this);
    q->PutU32(level);
    q->PutU32(n);
    // The size rounded up to a multiple of 4, for example 8 for 5 bytes. n is not 0 here, so
    // neither is this word, and the handler takes that as the sign of inline data.
    q->PutU32((n + 3) & ~3u);
    q->PutBlock(data, n);
    q->Commit();
}

void RqTexture::Select(uint32_t unit)
{
    // The writer's record covers four units; the command is queued for any unit, and the handler
    // does its own range check.
    if (unit < 4)
        gRqBindings.currentTexture[unit] = this;
    AppendTexturePtr(rqSelectTexture, this);
    gRenderQueue->PutU32(unit);
    gRenderQueue->Commit();
}

// ---- Render side ----

RqTexture::~RqTexture()
{
    // A recycled name stays alive in GL and can soon belong to another texture. It is therefore
    // unbound from each unit that has it, and the cache is set to match; a stale entry would make
    // a later bind look already done.
    if (glTexture != 0) {
        for (uint32_t unit = 0; unit < 8; unit++) {
            if (g_boundTexture[unit] == glTexture) {
                ActivateUnit(unit);
                glBindTexture(GL_TEXTURE_2D, 0);
                g_boundTexture[unit] = 0;
            }
        }
        // A pending selection would otherwise bind the name after it had passed to another
        // texture.
        for (uint32_t& selected : g_selectedTexture)
            if (selected == glTexture)
                selected = 0;
    }
    if (ownerTarget) {
        DeleteGLTexture(glTexture);
    } else if (glTexture != 0) {
        // The same size formula is used when a texture is created, so a new one of equal
        // dimensions and format finds an exact match.
        g_recycler.Give(glTexture, RqTextureByteSize(width, height, format));
    }
    glTexture = 0;
}

// Binds without asking the cache and leaves the setup unit active, so the parameter and image
// calls that follow apply to this texture.
void RqBindSetupTexture(uint32_t name)
{
    ActivateUnit(kSetupUnit);
    glBindTexture(GL_TEXTURE_2D, name);
    g_boundTexture[kSetupUnit] = name;
}

void RqBindPendingTextures()
{
    for (uint32_t unit = 0; unit < 3; unit++) {
        uint32_t selected = g_selectedTexture[unit];
        // A selection of 0 leaves the unit's earlier binding in place instead of unbinding it.
        if (selected == 0 || selected == g_boundTexture[unit])
            continue;
        ActivateUnit(unit);
        glBindTexture(GL_TEXTURE_2D, selected);
        g_boundTexture[unit] = selected;
    }
}

// Forgets what was recorded without calling GL, so the next use of a unit activates and binds
// afresh.
void RqTextureUnitsReset()
{
    g_activeUnit = 255;
    for (uint32_t& bound : g_boundTexture)
        bound = kUnknown;
    for (uint32_t& selected : g_selectedTexture)
        selected = 0;
}

RqTextureRecycler* RqTextureRecyclerGet() { return &g_recycler; }

// A lower budget evicts nothing by itself; it takes effect at the next Give.
void RqTextureRecyclerSetBudget(uint32_t bytes) { g_recycler.budget = bytes; }

// An xorshift generator with a final multiplication. The shift by 33 leaves 31 bits, from which
// Give picks the entry to evict.
uint32_t RqTextureRecycler::NextRandom()
{
    randomState ^= randomState >> 12;
    randomState ^= randomState << 25;
    randomState ^= randomState >> 27;
    return static_cast<uint32_t>((randomState * 0x2545F4914F6CDD1DULL) >> 33);
}

// Looks for an exact size first and then for the first entry up to half as large again: a request
// for 1000 bytes accepts up to 1500. The caller owns the name it gets; 0 means nothing fitted, and
// GL does not generate 0 as a name.
uint32_t RqTextureRecycler::Take(uint32_t size)
{
    uint32_t found = count;
    for (uint32_t i = 0; i < count; i++) {
        if (entries[i].size == size) {
            found = i;
            break;
        }
    }
    if (found == count) {
        uint64_t limit = static_cast<uint64_t>(size) * 3 / 2;
        for (uint32_t i = 0; i < count; i++) {
            if (entries[i].size > size && entries[i].size <= limit) {
                found = i;
                break;
            }
        }
    }
    if (found == count)
        return 0;
    uint32_t name = entries[found].name;
    total -= entries[found].size;
    // The last entry fills the gap, so the order of the entries carries no meaning.
    entries[found] = entries[count - 1];
    count--;
    return name;
}

// Takes over the name: it is either stored or deleted, and the caller must not use it again.
void RqTextureRecycler::Give(uint32_t name, uint32_t size)
{
    // One large texture would push out many small ones, so a quarter of the budget or more is not
    // kept. With 4 MiB that starts at 1 MiB, the size of a 512 x 512 texture with four bytes per
    // texel.
    if (size >= budget / 4) {
        deleter(name);
        return;
    }
    // Evicts entries at random until the new one fits. It ends at the latest when the list is
    // empty, as the size is below a quarter of the budget. The sum is taken in 64 bits so it
    // cannot wrap.
    while (count > 0 && static_cast<uint64_t>(total) + size > budget) {
        uint32_t i = NextRandom() % count;
        total -= entries[i].size;
        deleter(entries[i].name);
        entries[i] = entries[count - 1];
        count--;
    }
    if (count == capacity) {
        // Grows by about a third plus a few: from 0 to 4 entries, then from 4 to 9.
        uint32_t grown = ((count + 1) * 4) / 3 + 3;
        Entry* larger = static_cast<Entry*>(GameRealloc(entries, sizeof(Entry) * grown));
        // When the list cannot grow, the name is deleted instead of being lost, and the list stays
        // as it was.
        if (!larger) {
            deleter(name);
            return;
        }
        entries = larger;
        capacity = grown;
    }
    total += size;
    entries[count++] = {size, name};
}

// Deletes the stored GL names but keeps the array for reuse, so it needs a current context.
void RqTextureRecycler::Clear()
{
    for (uint32_t i = 0; i < count; i++)
        deleter(entries[i].name);
    count = 0;
    total = 0;
}

// Frees the array alone and forgets the names without deleting them. Clear has to run first where
// they are to be deleted.
void RqTextureRecycler::Release()
{
    GameFree(entries);
    entries = nullptr;
    capacity = 0;
    count = 0;
    total = 0;
}

void RqExecInitTexture(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t size = RqTextureByteSize(texture->width, texture->height, texture->format);
    uint32_t name = g_recycler.Take(size);
    if (name == 0)
        name = GenTextureName();
    texture->glTexture = name;
    RqBindSetupTexture(name);
    // A recycled name still carries the parameters of its previous owner, so all of them are set
    // again. For a new name, GL's default minifying filter expects mipmaps, and a texture with a
    // single level would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (gRqCaps.hasAnisotropic)
        glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 2.0f);
}

void RqExecTextureMipMode(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t mode = r.U32();
    RqBindSetupTexture(texture->glTexture);
    // Mode 0 samples the base level, 1 the nearest mipmap, and 2 blends between two mipmaps.
    // Larger modes leave the filters as they are.
    static const GLint kFilters[3] = {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    if (mode < 3) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[mode]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

void RqExecTextureWrap(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t s = r.U32();
    uint32_t t = r.U32();
    RqBindSetupTexture(texture->glTexture);
    // Code 0 repeats and 1 clamps to the edge; each axis with another code keeps its setting.
    static const GLint kWraps[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    if (s < 2)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kWraps[s]);
    if (t < 2)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kWraps[t]);
}

void RqExecTextureMip(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t level = r.U32();
    uint32_t n = r.U32();
    uint32_t inlineWord = r.U32();
    uint8_t* data;
    if (inlineWord != 0) {
        data = const_cast<uint8_t*>(r.Block(n));
    } else {
        const uint8_t* block = r.Block(sizeof(void*));
        // Copied bytewise because the block in the queue need not be aligned for a pointer.
        std::memcpy(&data, block, sizeof(void*));
    }
    RqBindSetupTexture(texture->glTexture);
    uint32_t format = texture->format;
    if (format >= 19 || level >= 32)
        return;
    // The same halving with a floor of 1 as in RqTextureLevelByteSize: a width of 5 at level 3
    // shifts to 0 and becomes 1.
    GLsizei w = static_cast<GLsizei>(texture->width >> level ? texture->width >> level : 1);
    GLsizei h = static_cast<GLsizei>(texture->height >> level ? texture->height >> level : 1);
    const FormatInfo& info = kFormats[format];
    if (!info.compressed) {
        // A level's rows follow one another without padding (odd widths of 16- and 24-bit texels included): GL reads
        // them so, then goes back to its default.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.glFormat), w, h, 0,
                     info.glFormat, info.typeOrInternal, data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        return;
    }
    GLenum internal = info.typeOrInternal;
    uint32_t imageSize = n;
    uint8_t* transcoded = nullptr;
    bool isDxt = format >= 7 && format <= 10;
    // On a driver with ATC, DXT data is converted to the ATC layout that matches its alpha.
    // Formats 7, 9 and 10 are rewritten in place, as the blocks keep their size.
    if (isDxt && gRqCaps.hasAtc) {
        switch (format) {
        case 7:
            AtcFromDxt1(static_cast<uint32_t>(w), static_cast<uint32_t>(h), data);
            internal = kAtcRgb;
            break;
        case 8:
            // Explicit alpha needs 16 bytes per block where format 8 has 8, so the result goes
            // into a new buffer and the image size doubles. If that buffer cannot be had, the
            // level is not uploaded.
            transcoded = AtcExplicitFromDxt1A(static_cast<uint32_t>(w), static_cast<uint32_t>(h), data);
            if (!transcoded)
                return;
            data = transcoded;
            imageSize = n * 2;
            internal = kAtcExplicitAlpha;
            break;
        case 9:
            AtcFromDxt3(static_cast<uint32_t>(w), static_cast<uint32_t>(h), data);
            internal = kAtcExplicitAlpha;
            break;
        default:
            AtcFromDxt5(static_cast<uint32_t>(w), static_cast<uint32_t>(h), data);
            internal = kAtcInterpolatedAlpha;
            break;
        }
    } else if (isDxt && !gRqCaps.hasDxt) {
        // With neither ATC nor DXT in the driver, the level goes through GlCompressedTexImage with
        // its DXT format instead of straight to GL.
        GlCompressedTexImage(GL_TEXTURE_2D, static_cast<int32_t>(level), internal, static_cast<uint32_t>(w),
                             static_cast<uint32_t>(h), n, data);
        return;
    }
    if (format == 17)
        imageSize = (static_cast<uint32_t>(w > 8 ? w : 8) * static_cast<uint32_t>(h > 8 ? h : 8) * 4 + 7) / 8;
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal, w, h, 0,
                           static_cast<GLsizei>(imageSize), data);
    GameFree(transcoded);
}

void RqExecTextureAniso(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t code = r.U32();
    RqBindSetupTexture(texture->glTexture);
    // Code 0 means 2x and 1 means 4x; other codes change nothing. SetAnisotropy queues this
    // command only where the driver has the extension.
    if (code == 0)
        glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 2.0f);
    else if (code == 1)
        glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 4.0f);
}

void RqExecSelectTexture(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    uint32_t unit = r.U32();
    // Keeps the GL name and not the pointer, so the texture's init command must have run before. A
    // null texture clears the selection.
    if (unit < 4)
        g_selectedTexture[unit] = texture ? texture->glTexture : 0;
}

void RqExecDeleteTexture(RqReader& r)
{
    RqTexture* texture = static_cast<RqTexture*>(r.Ptr());
    // The destructor makes GL calls and changes the unit cache, which is why the delete is left to
    // the render thread.
    delete texture;
}

// Empties the recycler; textures still in use keep their names.
void RqExecCleanup(RqReader&) { g_recycler.Clear(); }
