/*
 * Translates render states, raster drawing and immediate-mode batches into emulated GL calls and
 * render-queue commands. States pass through one cache in gGlDevice, and most setters send a
 * command only when the cached value changes, so cache and queue have to agree; GlDeviceStart
 * gives both the same defaults. Raster copies and clears act on the context raster set beforehand:
 * types 0, 4 and 5 are written by the CPU between lock and unlock, while type 2 is mostly drawn or
 * cleared through the queue. The 2D and 3D batches set up their own matrices and put the old ones
 * back afterwards.
 */
#include <cstring>

#include "Code/Core/TrackedRef.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/render/VisualQuality.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"

namespace {

GlStateCache& Cache() { return gGlDevice.cache; }

// The emulation's switches reach the queue; without one only the cache moves.
void EmuOn(uint32_t code)
{
    if (gRenderQueue)
        EmuEnable(code);
}

void EmuOff(uint32_t code)
{
    if (gRenderQueue)
        EmuDisable(code);
}

// Queue commands are dropped while no queue runs (the scene library without a GPU, in tools and tests).
void Send(uint32_t id, uint32_t a)
{
    if (gRenderQueue)
        RqAppendWords(id, &a, 1);
}

void Send2(uint32_t id, uint32_t a, uint32_t b)
{
    if (gRenderQueue) {
        const uint32_t words[2] = {a, b};
        RqAppendWords(id, words, 2);
    }
}

// Values 3 and 4 have no source code and give -1, like anything outside 1 to 11; 11 shares code 4
// with 5. Callers refuse a new value that gives -1, but send 0 when it is the cached other half of
// the pair.
int32_t SourceBlendCode(int32_t value)
{
    switch (value) {
    case 1: return 0;
    case 2: return 1;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 9: return 8;
    case 10: return 9;
    case 11: return 4;
    default: return -1;
    }
}

// Values 1 to 8 move down by one, so the default 6 is sent as 5; anything else gives -1.
int32_t DestBlendCode(int32_t value) { return value >= 1 && value <= 8 ? value - 1 : -1; }

// Only 1 and 3 have codes of their own; 2 and every other value give 2, which ApplyHints also
// sends while a decal hint holds.
int32_t CullCode(int32_t value) { return value == 1 ? 0 : value == 3 ? 1 : 2; }

// The results are GL primitive modes. GL's 2, the line loop, has no scene type, so the table skips
// it: type 2 becomes 3 (line strip) and type 3 becomes 4 (triangles). Out-of-range types give 0,
// so the callers check the range themselves.
uint32_t PrimitiveMode(int32_t type)
{
    static const uint32_t kModes[7] = {0, 1, 3, 4, 5, 6, 0};
    return type >= 0 && type <= 6 ? kModes[type] : 0;
}

// Texture and size are looked up on the parent of a sub-raster; only one level is followed.
SgRaster* Top(SgRaster* raster) { return raster->parent ? raster->parent : raster; }

// Hints ride on the bound raster; each is sent only when its latch flips.
void ApplyHints(SgRaster* raster)
{
    GlStateCache& c = Cache();
    // A null raster counts as having no hints, so unbinding the texture releases whatever hints
    // are latched.
    const uint32_t flags = raster ? GlRasterGetExt(raster)->flags : 0;
    const uint8_t bias = (flags & GL_RASTER_HINT_TEXTURE_BIAS) ? 1 : 0;
    if (bias != c.latchBias) {
        c.latchBias = bias;
        EmuSetTextureBias(bias);
    }
    const uint8_t normals = (flags & GL_RASTER_HINT_CAMERA_NORMALS) ? 1 : 0;
    if (normals != c.latchNormals) {
        c.latchNormals = normals;
        EmuSetCameraNormals(normals);
    }
    uint8_t detail = 0;
    if ((flags & GL_RASTER_HINT_DETAIL) && GetVisualQualityLevel() >= 2 && raster->databaseEntry) {
        const auto* entry = static_cast<const TextureDatabaseEntry*>(raster->databaseEntry);
        const uint32_t index = entry->detailIndex;
        // The detail index counts from 1 and 0 means none: index 1 picks detailTextures[0], and an
        // index equal to the list's size is still valid.
        if ((entry->flags & TEXDB_HAS_DETAIL) && index && index <= TextureDatabase::detailTextures.size()) {
            SgTexture* texture = TextureDatabase::detailTextures[index - 1];
            GlRasterExt* ext = texture && texture->raster ? GlRasterGetExt(texture->raster) : nullptr;
            if (ext && ext->texture) {
                EmuSetDetailTexture(ext->texture, entry->detailTile);
                detail = 1;
            }
        }
    }
    // The latch only knows that some detail texture is set, not which one. A found texture is
    // therefore sent on every call, while the reset is sent only when one was latched.
    if (!detail && c.latchDetail)
        EmuSetDetailTexture(nullptr, 0);
    c.latchDetail = detail;
    const uint8_t noDepthWrite = (flags & GL_RASTER_HINT_NO_DEPTH_WRITE) ? 1 : 0;
    if (noDepthWrite != c.latchNoDepthWrite) {
        c.latchNoDepthWrite = noDepthWrite;
        // The hint overrides depth writing without touching the cached state. With depthWrite at
        // 1, binding a hinted raster sends 0 and the next raster without the hint sends 1; with
        // depthWrite at 0 only the latch moves.
        if (c.depthWrite)
            Send(rqEnableDepthWrite, noDepthWrite ? 0 : 1);
    }
    const uint8_t decal = (flags & GL_RASTER_HINT_DECAL_BIAS) ? 1 : 0;
    if (decal != c.latchDecal) {
        c.latchDecal = decal;
        Send(rqSetZBias, decal);
        // Culling is overridden while the decal hint holds. c.cull keeps the requested mode, so
        // the end of the hint can send it again.
        Send(rqSetCull, decal ? 2 : static_cast<uint32_t>(CullCode(c.cull)));
    }
    // This has no latch: BindRaster sets the alpha test afresh for each newly bound raster and
    // calls ApplyHints last, so the hint has the final word.
    if (flags & GL_RASTER_HINT_NO_ALPHA_TEST)
        EmuOff(EMU_GL_ALPHA_TEST);
}

// Makes a raster the current texture and derives blending and alpha test from it. Blending has two
// sources, the texture (textureBlend) and the vertex alpha state (vertexAlpha), and stays on while
// either wants it.
void BindRaster(SgRaster* raster)
{
    GlStateCache& c = Cache();
    if (!raster) {
        if (c.texture) {
            EmuOff(EMU_GL_TEXTURE_2D);
            EmuOff(EMU_GL_ALPHA_TEST);
        }
        if (c.textureBlend) {
            c.textureBlend = 0;
            // Vertex alpha may still need blending, so it is switched off only when that state is
            // clear too.
            if (!c.vertexAlpha)
                EmuOff(EMU_GL_BLEND);
        }
        c.texture = nullptr;
        if (c.textures)
            c.textures[0] = nullptr;
        ApplyHints(nullptr);
        return;
    }
    // Tested before c.texture is overwritten: texturing is switched on only when going from no
    // texture to one.
    if (!c.texture)
        EmuOn(EMU_GL_TEXTURE_2D);
    // Binding the same raster again stops here, which saves the state changes, the texture select
    // and the hints below.
    if (raster == c.texture)
        return;
    c.texture = raster;
    if (c.textures)
        c.textures[0] = raster;
    bool blend;
    bool alphaTest;
    if (raster->databaseEntry) {
        // Alpha mode 0 needs neither blending nor alpha test, 2 needs both, and any other mode
        // only the alpha test.
        const uint32_t alphaMode = static_cast<const TextureDatabaseEntry*>(raster->databaseEntry)->AlphaMode();
        blend = alphaMode == 2;
        alphaTest = alphaMode != 0;
    } else {
        // Without a database entry the pixel format decides. Format 0x600, which CpuCopy handles
        // as 3 bytes per pixel, gets neither; every other format gets both.
        blend = alphaTest = (SgRasterGetFormat(raster) & SG_RASTER_FORMAT_PIXEL_MASK) != 0x600;
    }
    if (!c.vertexAlpha) {
        if (blend)
            EmuOn(EMU_GL_BLEND);
        else
            EmuOff(EMU_GL_BLEND);
    }
    // Stored even when vertex alpha already holds blending on, because state 12 reads it to decide
    // whether blending may stop.
    c.textureBlend = blend ? 1 : 0;
    if (alphaTest)
        EmuOn(EMU_GL_ALPHA_TEST);
    else
        EmuOff(EMU_GL_ALPHA_TEST);
    GlRasterExt* ext = GlRasterGetExt(Top(raster));
    if (ext->texture && gRenderQueue) {
        if (raster->databaseEntry && !EmuIsMeshBatching())
            TextureDatabase::NoteDrawn(static_cast<const TextureDatabaseEntry*>(raster->databaseEntry));
        ext->texture->Select(0);
        const uint32_t wrap = (c.addressU && c.addressU[0] == 3) ? 1 : 0;
        ext->texture->SetWrap(wrap, wrap);
    }
    ApplyHints(raster);
}

// The filter belongs to the bound raster's texture, not to the device, and lastFilter remembers it
// per texture. With no raster, no texture, no mipmaps or an unchanged value there is nothing to
// do, and the call still reports success.
int32_t SetFilter(int32_t value)
{
    GlStateCache& c = Cache();
    SgRaster* raster = c.texture;
    if (!raster)
        return 1;
    GlRasterExt* ext = GlRasterGetExt(Top(raster));
    if (!ext->texture || !ext->texture->hasMipmaps || value == ext->lastFilter)
        return 1;
    // A raster whose format lacks the mipmap flag gets the plain counterpart of a mipmap filter: 5
    // becomes 2, which is then sent as mip mode 0 instead of 2.
    if (!(SgRasterGetFormat(raster) & SG_RASTER_FORMAT_MIPMAP)) {
        if (value == 3 || value == 4)
            value = 1;
        else if (value == 5 || value == 6)
            value = 2;
    }
    if (value < 1 || value > 6)
        return 0;
    if (gRenderQueue)
        ext->texture->SetMipMode(value <= 2 ? 0 : value <= 4 ? 1 : 2);
    ext->lastFilter = value;
    if (c.filter)
        c.filter[0] = value;
    return 1;
}

// Distances and colour are sent only when the fog value changes to a non-zero one. The camera and
// fog colour should therefore be set before fog is switched on.
void SetFog(int32_t value)
{
    GlStateCache& c = Cache();
    if (value == c.fog)
        return;
    c.fog = value;
    // When visual quality is not set, fog stays off although the cache holds the requested value,
    // so GlRenderStateGet reports the request.
    if (value && CTrackedRefStore::IsVisualQualitySet()) {
        EmuSetFog(1);
        float start = 0;
        float end = 0;
        GlCameraFogRange(&start, &end);
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00FF8000 gives 1.0,
        // about 0.502 and 0.0. The top byte is not used.
        EmuSetFogParams(start, end, static_cast<float>((c.fogColour >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((c.fogColour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(c.fogColour & 0xFF) / 255.0f);
    } else {
        EmuSetFog(0);
    }
}

// The scissor rectangle of a clear (y measured downwards); a zero rectangle switches scissoring off.
void Scissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!gRenderQueue)
        return;
    const uint32_t words[4] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                               static_cast<uint32_t>(h)};
    RqAppendWords(rqTargetScissor, words, 4);
}

// Copies the source into the destination at the source's own offset. Both must have the same
// palette bits and pixel format, and only formats 0x500 (4 bytes) and 0x600 (3 bytes) are copied.
// A mismatch, a failed lock or another format returns false.
bool CpuCopy(SgRaster* destination, SgRaster* source)
{
    const int32_t dFormat = SgRasterGetFormat(destination);
    const int32_t sFormat = SgRasterGetFormat(source);
    const int32_t palBits = SG_RASTER_FORMAT_PAL8 | SG_RASTER_FORMAT_PAL4;
    if ((dFormat & palBits) != (sFormat & palBits) ||
        (dFormat & SG_RASTER_FORMAT_PIXEL_MASK) != (sFormat & SG_RASTER_FORMAT_PIXEL_MASK))
        return false;
    const int32_t nibble = sFormat & SG_RASTER_FORMAT_PIXEL_MASK;
    uint8_t* dst = nullptr;
    uint8_t* src = nullptr;
    // A raster the caller has already locked for this access is not locked again: its pixels
    // pointer is used as it stands. Only locks taken here are released, also when the second one
    // fails, so the caller's lock survives the copy.
    const bool lockDst = !(GlRasterGetExt(destination)->flags & GL_RASTER_LOCKED_WRITE);
    const bool lockSrc = !(GlRasterGetExt(source)->flags & GL_RASTER_LOCKED_READ);
    if (lockDst && !GlRasterLock(&dst, destination, SG_RASTER_LOCK_WRITE))
        return false;
    if (!lockDst)
        dst = destination->pixels;
    if (lockSrc && !GlRasterLock(&src, source, SG_RASTER_LOCK_READ)) {
        if (lockDst)
            GlRasterUnlock(nullptr, destination, 0);
        return false;
    }
    if (!lockSrc)
        src = source->pixels;
    bool ok = false;
    if (dst && src && (nibble == 0x500 || nibble == 0x600) && destination->width > 0) {
        // The division drops row padding smaller than one byte per pixel: width 5 with stride 16
        // gives 3.
        const int32_t bpp = destination->stride / destination->width;
        const int32_t sbpp = nibble == 0x500 ? 4 : 3;
        // Only what fits inside the destination is written.
        int32_t rows = source->height;
        // Clips at the bottom edge: 16 rows at offset 60 in a raster 64 high leave 4. The columns
        // are cut in the same way at the right edge.
        if (source->offsetY + rows > destination->height)
            rows = destination->height - source->offsetY;
        int32_t columns = source->width;
        if (source->offsetX + columns > destination->width)
            columns = destination->width - source->offsetX;
        // A negative offset or an empty remainder runs the loop zero times, and the copy still
        // counts as done.
        for (int32_t y = 0; y < rows && columns > 0 && source->offsetX >= 0 && source->offsetY >= 0; y++)
            memcpy(dst + static_cast<size_t>(destination->stride) * (source->offsetY + y) +
                       static_cast<size_t>(source->offsetX) * bpp,
                   src + static_cast<size_t>(source->stride) * y, static_cast<size_t>(columns) * sbpp);
        ok = true;
    }
    if (lockSrc)
        GlRasterUnlock(nullptr, source, 0);
    if (lockDst)
        GlRasterUnlock(nullptr, destination, 0);
    return ok;
}

// The raster types pick the path. A context of type 0, 4 or 5 takes a CPU copy, and so does type 2
// when the source is type 2 as well. A type 2 context with a source of type 0, 4 or 5 gets a
// textured rectangle. Any other pair returns 0.
int32_t DrawRaster(SgRaster* source, int32_t x, int32_t y, int32_t w, int32_t h, bool blend)
{
    SgRaster* context = gGlDevice.context;
    if (!context || !source)
        return 0;
    if (context->type == 0 || context->type == 4 || context->type == 5)
        return CpuCopy(context, source) ? 1 : 0;
    if (context->type != 2)
        return 0;
    if (source->type == 2)
        return CpuCopy(context, source) ? 1 : 0;
    if (source->type != 0 && source->type != 4 && source->type != 5)
        return 0;
    SgRaster* top = Top(source);
    GlRasterExt* ext = GlRasterGetExt(top);
    // With all three matrices at identity, the corners below are clip coordinates. The old
    // matrices are replaced, not pushed, so later 3D drawing has to load its own, as
    // GlCameraBeginUpdate does.
    for (uint32_t stack : {EMU_GL_PROJECTION, EMU_GL_VIEW, EMU_GL_MODELVIEW}) {
        EmuMatrixMode(stack);
        EmuLoadIdentity();
    }
    EmuOn(EMU_GL_TEXTURE_2D);
    if (ext->texture && gRenderQueue)
        ext->texture->Select(0);
    Send(rqEnableDepthWrite, 0);
    EmuOff(EMU_GL_DEPTH_TEST);
    if (blend) {
        Send(rqEnableBlend, 1);
        Send2(rqBlendFunc, 4, 5);
    } else {
        Send(rqEnableBlend, 0);
    }
    const float cw = static_cast<float>(context->width > 0 ? context->width : 1);
    const float ch = static_cast<float>(context->height > 0 ? context->height : 1);
    // Pixels become clip coordinates, with y turned over because rasters count downwards. In a
    // context 640 wide, x = 160 and w = 320 give x0 = -0.5 and x1 = 0.5; y = 0 gives y0 = 1, the
    // top edge.
    const float x0 = 2.0f * static_cast<float>(x) / cw - 1.0f;
    const float x1 = 2.0f * static_cast<float>(x + w) / cw - 1.0f;
    const float y0 = 1.0f - 2.0f * static_cast<float>(y) / ch;
    const float y1 = 1.0f - 2.0f * static_cast<float>(y + h) / ch;
    // Texture coordinates are fractions of the top raster's size rounded up to a power of two. A
    // raster 100 wide gives p = 128, so its right edge is at u1 = 100 / 128 = 0.78125. The offsets
    // move a sub-raster to its own part of the parent.
    int32_t p = 1;
    while (p < top->width)
        p <<= 1;
    int32_t q = 1;
    while (q < top->height)
        q <<= 1;
    const float u0 = static_cast<float>(source->offsetX) / static_cast<float>(p);
    const float v0 = static_cast<float>(source->offsetY) / static_cast<float>(q);
    const float u1 = u0 + static_cast<float>(source->width) / static_cast<float>(p);
    const float v1 = v0 + static_cast<float>(source->height) / static_cast<float>(q);
    if (gRenderQueue) {
        // Mode 7 is GL_QUADS, so the corners must go round the rectangle in order: top left, top
        // right, bottom right, bottom left.
        EmuBegin(7);
        EmuColour4(1, 1, 1, 1);
        EmuTexCoord2(u0, v0);
        EmuVertex3(x0, y0, 0);
        EmuTexCoord2(u1, v0);
        EmuVertex3(x1, y0, 0);
        EmuTexCoord2(u1, v1);
        EmuVertex3(x1, y1, 0);
        EmuTexCoord2(u0, v1);
        EmuVertex3(x0, y1, 0);
        EmuEnd();
    }
    // A sub-raster context narrowed nothing here, so the viewport goes back to the whole of its top raster.
    if (Top(context) != context && gRenderQueue)
        RqSetViewport(0, 0, static_cast<uint32_t>(Top(context)->width), static_cast<uint32_t>(Top(context)->height));
    return 1;
}

// Clears a rectangle of the context raster, given relative to that raster. Types 0, 4 and 5 are
// filled by the CPU, types 2 and 1 through the queue. No context, a palette raster in memory, an
// unsupported format or a camera raster with CPU pixels returns 0.
int32_t ClearContext(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value)
{
    SgRaster* raster = gGlDevice.context;
    if (!raster)
        return 0;
    const int32_t format = SgRasterGetFormat(raster);
    const int32_t nibble = format & SG_RASTER_FORMAT_PIXEL_MASK;
    const bool pal = (format & (SG_RASTER_FORMAT_PAL8 | SG_RASTER_FORMAT_PAL4)) != 0;
    if ((raster->type == 0 || raster->type == 4 || raster->type == 5) && !pal) {
        uint8_t* pixels = nullptr;
        if (!GlRasterLock(&pixels, raster, SG_RASTER_LOCK_WRITE))
            return 0;
        if (nibble != 0x500 && nibble != 0x600) {
            GlRasterUnlock(nullptr, raster, 0);
            return 0;
        }
        // The top byte of the value comes first in memory: 0xFF800040 writes FF 80 00 40, and a
        // 3-byte format leaves out the last one. The queue path below takes its colour in the same
        // order.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        const int32_t bpp = nibble == 0x500 ? 4 : 3;
        // The rectangle is cut to the raster: x = -10 with w = 50 fills columns 0 to 39. One that
        // lies wholly outside leaves the loops empty and still returns 1.
        const int32_t x0 = x < 0 ? 0 : x;
        const int32_t y0 = y < 0 ? 0 : y;
        const int32_t x1 = x + w > raster->width ? raster->width : x + w;
        const int32_t y1 = y + h > raster->height ? raster->height : y + h;
        for (int32_t py = y0; py < y1; py++)
            for (int32_t px = x0; px < x1; px++)
                memcpy(pixels + static_cast<size_t>(py) * raster->stride + static_cast<size_t>(px) * bpp, bytes,
                       static_cast<size_t>(bpp));
        GlRasterUnlock(nullptr, raster, 0);
        return 1;
    }
    if ((raster->type == 2 || raster->type == 1) && !raster->pixels) {
        // A sub-raster never counts as whole, since a clear without scissor would also wipe the
        // rest of its parent.
        const bool whole = x <= 0 && y <= 0 && x + w >= raster->width && y + h >= raster->height &&
                           Top(raster) == raster;
        // The scissor works in the parent's coordinates, hence the offsets: x = 10 in a sub-raster
        // at offset 100 starts at 110.
        if (!whole)
            Scissor(raster->offsetX + x, raster->offsetY + y, w, h);
        if (raster->type == 2) {
            const float colour[4] = {static_cast<float>((value >> 24) & 0xFF) / 255.0f,
                                     static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(value & 0xFF) / 255.0f};
            if (gRenderQueue)
                RqClear(1, colour, 1.0f, 0);
        } else {
            // Type 1 clears depth to 1.0 and ignores the pixel value. Depth writes must be on for
            // the clear to have an effect.
            Send(rqEnableDepthWrite, 1);
            const float colour[4] = {0, 0, 0, 1};
            if (gRenderQueue)
                RqClear(2, colour, 1.0f, 0);
        }
        // Without this reset, later drawing would stay clipped to the cleared rectangle.
        if (!whole)
            Scissor(0, 0, 0, 0);
        return 1;
    }
    return 0;
}

} // namespace

void GlDeviceStart()
{
    GlStateCache& c = Cache();
    // This also overwrites the four array pointers, so a repeated start needs GlDeviceStop before
    // it to free the old arrays.
    c = GlStateCache{};
    c.textures = static_cast<SgRaster**>(GlAlloc(sizeof(SgRaster*)));
    c.filter = static_cast<int32_t*>(GlAlloc(sizeof(int32_t)));
    c.addressU = static_cast<int32_t*>(GlAlloc(sizeof(int32_t)));
    c.addressV = static_cast<int32_t*>(GlAlloc(sizeof(int32_t)));
    // A failed allocation leaves a null pointer; the code that uses these arrays tests for that
    // before indexing.
    if (c.textures)
        c.textures[0] = nullptr;
    if (c.filter)
        c.filter[0] = 2;
    if (c.addressU)
        c.addressU[0] = 1;
    if (c.addressV)
        c.addressV[0] = 1;
    // These defaults must match the commands sent below, because the setters skip a value equal to
    // the cached one. Blends 5 and 6 go out as codes 4 and 5, and cull 2 as 2; change one side
    // only together with the other.
    c.depthTest = 1;
    c.depthWrite = 1;
    c.srcBlend = 5;
    c.dstBlend = 6;
    c.cull = 2;
    gGlDevice.camera = nullptr;
    gGlDevice.cameraRaster = nullptr;
    gGlDevice.context = nullptr;
    if (!gRenderQueue)
        return;
    EmuClearColour(0.0f, 0.0f, 0.0f, 1.0f);
    EmuOn(EMU_GL_DEPTH_TEST);
    Send(rqEnableDepthWrite, 1);
    Send(rqDepthFunc, 3);
    Send2(rqBlendFunc, 4, 5);
    Send(rqEnableBlend, 0);
    EmuOff(EMU_GL_ALPHA_TEST);
    const float black[4] = {0, 0, 0, 1};
    EmuLightModelAmbient(EMU_GL_LIGHT_MODEL_AMBIENT, black);
    // All eight lights start black and disabled, so none adds light until it is set up.
    for (uint32_t light = 0; light < 8; light++) {
        EmuLight(EMU_GL_LIGHT0 + light, EMU_GL_AMBIENT, black);
        EmuLight(EMU_GL_LIGHT0 + light, EMU_GL_DIFFUSE, black);
        EmuLight(EMU_GL_LIGHT0 + light, EMU_GL_SPECULAR, black);
        EmuOff(EMU_GL_LIGHT0 + light);
    }
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_AMBIENT, black);
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_DIFFUSE, black);
    EmuMaterial(EMU_GL_FRONT_AND_BACK, EMU_GL_SPECULAR, black);
    EmuOff(EMU_GL_LIGHTING);
    Send(rqSetCull, 2);
    for (uint32_t stack : {EMU_GL_PROJECTION, EMU_GL_VIEW, EMU_GL_MODELVIEW}) {
        EmuMatrixMode(stack);
        EmuLoadIdentity();
    }
}

void GlDeviceStop()
{
    GlStateCache& c = Cache();
    GlFree(c.textures);
    GlFree(c.filter);
    GlFree(c.addressU);
    GlFree(c.addressV);
    // Null pointers keep a state call made after the stop away from the freed arrays.
    c.textures = nullptr;
    c.filter = nullptr;
    c.addressU = nullptr;
    c.addressV = nullptr;
    c.texture = nullptr;
}

// Returns 1 for an accepted state and 0 for an unknown one or a value that has no mapping; a
// refused value leaves the cache as it was. The value is pointer-sized because state 1 passes a
// raster.
int32_t GlRenderStateSet(int32_t state, intptr_t value)
{
    GlStateCache& c = Cache();
    const auto v = static_cast<int32_t>(value);
    switch (state) {
    case 1: BindRaster(reinterpret_cast<SgRaster*>(value)); return 1;
    case 2:
        // Only stored here: BindRaster reads the U entry when it next selects a texture, where 3
        // turns wrap on for both axes.
        if (c.addressU)
            c.addressU[0] = v;
        if (c.addressV)
            c.addressV[0] = v;
        return 1;
    // State 5 cannot be switched off: 0 is refused, and GlRenderStateGet reports 1.
    case 5: return v != 0 ? 1 : 0;
    case 6:
        if (v != c.depthTest) {
            c.depthTest = v;
            // The depth test is switched through its compare function, 3 for on and 7 for off; the
            // emulation's own depth-test switch is not touched here.
            Send(rqDepthFunc, v ? 3 : 7);
        }
        return 1;
    case 7: return 1;
    case 8:
        if (v != c.depthWrite) {
            c.depthWrite = v;
            Send(rqEnableDepthWrite, v ? 1 : 0);
        }
        return 1;
    case 9: return SetFilter(v);
    case 10: {
        const int32_t code = (v == 3 || v == 4) ? -1 : SourceBlendCode(v);
        if (code < 0)
            return 0;
        // The command carries both factors, so the half that did not change comes from the cache.
        // With blends 5 and 6, setting the destination to 2 sends codes 4 and 1.
        if (v != c.srcBlend) {
            c.srcBlend = v;
            const int32_t dst = DestBlendCode(c.dstBlend);
            Send2(rqBlendFunc, static_cast<uint32_t>(code), static_cast<uint32_t>(dst < 0 ? 0 : dst));
        }
        return 1;
    }
    case 11: {
        const int32_t code = DestBlendCode(v);
        if (code < 0)
            return 0;
        if (v != c.dstBlend) {
            c.dstBlend = v;
            const int32_t src = SourceBlendCode(c.srcBlend);
            Send2(rqBlendFunc, static_cast<uint32_t>(src < 0 ? 0 : src), static_cast<uint32_t>(code));
        }
        return 1;
    }
    case 12:
        if ((v != 0) != (c.vertexAlpha != 0)) {
            c.vertexAlpha = v != 0;
            if (v) {
                // While the texture itself needs blending it is already on, so this state changes
                // the switch only when textureBlend is 0, in both directions.
                if (!c.textureBlend)
                    EmuOn(EMU_GL_BLEND);
            } else {
                EmuColour4(0, 0, 0, 1);
                if (!c.textureBlend)
                    EmuOff(EMU_GL_BLEND);
            }
        }
        return 1;
    case 14: SetFog(v); return 1;
    // Stored without a command; SetFog reads it when fog is next switched on.
    case 15: c.fogColour = static_cast<uint32_t>(value); return 1;
    case 20:
        if (v < 1 || v > 3)
            return 0;
        if (v != c.cull) {
            c.cull = v;
            Send(rqSetCull, static_cast<uint32_t>(CullCode(v)));
        }
        return 1;
    case 29:
    case 30: return 1;
    default: return 0;
    }
}

// Answers from the cache or with a constant, so it also works without a queue. States 1 and 15
// write a raster pointer and a uint32_t, the others an int32_t, and out must have room for that.
// An unknown state returns 0 and writes nothing.
int32_t GlRenderStateGet(int32_t state, void* out)
{
    GlStateCache& c = Cache();
    int32_t v = 0;
    switch (state) {
    case 1: *static_cast<SgRaster**>(out) = c.texture; return 1;
    case 2:
        // Reports 0 when the two axes differ or an array is missing.
        v = (c.addressU && c.addressV && c.addressU[0] == c.addressV[0]) ? c.addressU[0] : 0;
        break;
    case 5: v = 1; break;
    case 6: v = c.depthTest; break;
    case 7: v = 2; break;
    case 8: v = c.depthWrite; break;
    case 9: v = c.filter ? c.filter[0] : 0; break;
    case 10: v = c.srcBlend; break;
    case 11: v = c.dstBlend; break;
    case 12: v = c.vertexAlpha; break;
    case 14: v = c.fog; break;
    case 15: *static_cast<uint32_t*>(out) = c.fogColour; return 1;
    case 16: v = 0; break;
    case 20: v = c.cull; break;
    default: return 0;
    }
    *static_cast<int32_t*>(out) = v;
    return 1;
}

int32_t GlIsDepthWriteOn() { return Cache().depthWrite ? 1 : 0; }

void GlResetTextureStage() {}

void GlResetCachedBlend()
{
    Cache().srcBlend = 1;
    Cache().dstBlend = 1;
}

// Works on whichever matrix stack is current, so the caller selects the mode first.
void GlMultSceneMatrix(const SgMatrix* m)
{
    const float wide[16] = {m->right.x, m->right.y, m->right.z, 0, m->up.x,  m->up.y,  m->up.z,  0,
                            m->at.x,    m->at.y,    m->at.z,    0, m->pos.x, m->pos.y, m->pos.z, 1};
    EmuMultMatrix(wide);
}

void GlSetPresentSkip(int32_t count) { gGlDevice.presentSkip = count; }
int32_t GlGetPresentSkip() { return gGlDevice.presentSkip; }

int32_t GlSetRasterContext(void*, void* raster, int32_t)
{
    gGlDevice.context = static_cast<SgRaster*>(raster);
    return 1;
}

int32_t GlRasterRender(void* raster, void* position, int32_t)
{
    auto* source = static_cast<SgRaster*>(raster);
    const auto* p = static_cast<const SgRasterPosition*>(position);
    const bool blend = (SgRasterGetFormat(source) & SG_RASTER_FORMAT_PIXEL_MASK) != 0x600;
    return DrawRaster(source, p->x, p->y, source->width, source->height, blend);
}

int32_t GlRasterRenderScaled(void* raster, void* rect, int32_t)
{
    auto* source = static_cast<SgRaster*>(raster);
    const auto* r = static_cast<const GlRect*>(rect);
    const bool blend = (SgRasterGetFormat(source) & SG_RASTER_FORMAT_PIXEL_MASK) != 0x600;
    return DrawRaster(source, r->x, r->y, r->w, r->h, blend);
}

// Unlike the two functions above, this draws without blending whatever the pixel format.
int32_t GlRasterRenderFast(void* raster, void* position, int32_t)
{
    auto* source = static_cast<SgRaster*>(raster);
    const auto* p = static_cast<const SgRasterPosition*>(position);
    return DrawRaster(source, p->x, p->y, source->width, source->height, false);
}

int32_t GlRasterClear(void*, void*, int32_t value)
{
    SgRaster* raster = gGlDevice.context;
    if (!raster)
        return 0;
    return ClearContext(0, 0, raster->width, raster->height, static_cast<uint32_t>(value));
}

int32_t GlRasterClearRect(void* rect, void*, int32_t value)
{
    const auto* r = static_cast<const GlRect*>(rect);
    return ClearContext(r->x, r->y, r->w, r->h, static_cast<uint32_t>(value));
}

int32_t GlRasterShow(void*, void*, int32_t)
{
    if (!gRenderQueue)
        return 1;
    // The frame's 3-D target reaches the screen (unless it already has) and the next frame starts on it.
    Emu3DTargetEndFrame();
    RenderQueue::Finish(gRenderQueue);
    // With a count of 2, the next two calls end the frame and finish the queue without a swap, and
    // the third swaps again.
    if (gGlDevice.presentSkip > 0) {
        gGlDevice.presentSkip--;
    } else {
        RqAppendSwapBuffers();
        gRenderQueue->Commit();
    }
    // The target for the next frame is chosen only after the swap; without an active 3D target it
    // is the null one.
    if (Emu3DTargetIsActive())
        Emu3DTargetBegin();
    else
        RqTargetSelect(nullptr, 0);
    return 1;
}

// Immediate-mode 2D

int32_t GlIm2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices,
                                     int32_t indexCount)
{
    // An unsupported type, no vertices or no queue returns 0 before any matrix is pushed, so the
    // stacks stay balanced.
    const uint32_t mode = PrimitiveMode(primType);
    if (primType < 1 || primType > 5 || !vertices || count <= 0 || !gRenderQueue)
        return 0;
    EmuMatrixMode(EMU_GL_PROJECTION);
    EmuPushMatrix();
    EmuLoadIdentity();
    // Maps the camera raster's pixels to clip space; the translation, multiplied last, acts on a
    // vertex first. For 640 x 480, x = 0 becomes -1, x = 640 becomes 1 and y = 0 becomes 1, or -1
    // for a camera texture, which is flipped. With no camera raster the vertices are taken as clip
    // coordinates.
    if (const SgRaster* raster = gGlDevice.cameraRaster) {
        const float w = static_cast<float>(raster->width > 0 ? raster->width : 1);
        const float h = static_cast<float>(raster->height > 0 ? raster->height : 1);
        if (raster->type == SG_RASTER_TYPE_CAMERA_TEXTURE)
            EmuScalef(1, -1, 1);
        EmuScalef(2.0f / w, -2.0f / h, 1);
        EmuTranslate(-w / 2, -h / 2, 0);
    }
    for (uint32_t stack : {EMU_GL_VIEW, EMU_GL_MODELVIEW}) {
        EmuMatrixMode(stack);
        EmuPushMatrix();
        EmuLoadIdentity();
    }
    EmuMeshReset();
    EmuMeshSetVertices(vertices, static_cast<uint32_t>(count) * 28, static_cast<uint32_t>(count), 28);
    // The types are GL's: 0x1406 float, 0x1401 unsigned byte and, for the indices, 0x1403 unsigned
    // short. In each 28-byte vertex the position starts at byte 0, the colour at 16 and u, v at
    // 20.
    EmuMeshSetAttribute(0, 3, 0x1406, 0, 0);
    EmuMeshSetAttribute(3, 4, 0x1401, 1, 16);
    EmuMeshSetAttribute(1, 2, 0x1406, 0, 20);
    if (indices && indexCount > 0)
        EmuMeshSetIndices(indices, 0x1403, static_cast<uint32_t>(indexCount));
    EmuMeshDrawCurrent(mode);
    for (uint32_t stack : {EMU_GL_PROJECTION, EMU_GL_VIEW, EMU_GL_MODELVIEW}) {
        EmuMatrixMode(stack);
        EmuPopMatrix();
    }
    return 1;
}

int32_t GlIm2DRenderPrimitive(int32_t primType, void* vertices, int32_t count)
{
    return GlIm2DRenderIndexedPrimitive(primType, vertices, count, nullptr, 0);
}

int32_t GlIm2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2)
{
    // Checked here because the indexed draw does not look at the index values.
    if (vert1 < 0 || vert2 < 0 || vert1 >= count || vert2 >= count)
        return 0;
    uint16_t indices[2] = {static_cast<uint16_t>(vert1), static_cast<uint16_t>(vert2)};
    return GlIm2DRenderIndexedPrimitive(1, vertices, count, indices, 2);
}

int32_t GlIm2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3)
{
    if (vert1 < 0 || vert2 < 0 || vert3 < 0 || vert1 >= count || vert2 >= count || vert3 >= count)
        return 0;
    uint16_t indices[3] = {static_cast<uint16_t>(vert1), static_cast<uint16_t>(vert2), static_cast<uint16_t>(vert3)};
    return GlIm2DRenderIndexedPrimitive(3, vertices, count, indices, 3);
}

// Immediate-mode 3D

int32_t GlIm3DRender(const SgIm3DBatch* batch, const SgIm3DRenderState* state)
{
    if (!batch || !batch->vertices || !state)
        return 0;
    const int32_t type = state->primType;
    // Checked before the empty-batch test, so a wrong type raises the error even when there is
    // nothing to draw.
    if (type < SG_PRIM_LINE_LIST || type > SG_PRIM_TRI_FAN) {
        SgErrorRaise(0, SG_ERR_IM3D_PRIMITIVE);
        return 0;
    }
    const uint32_t numVertices = batch->numVertices;
    const uint16_t* indices = state->indices;
    uint32_t count = state->numIndices;
    if (indices) {
        // Indices are the caller's: one past the batch draws nothing rather than reading beyond it.
        for (uint32_t i = 0; i < count; i++) {
            if (indices[i] >= numVertices)
                return 0;
        }
    } else if (count > numVertices) {
        // Without indices the vertices are drawn in order, so the count cannot exceed what the
        // batch holds.
        count = numVertices;
    }
    const uint32_t group = type == SG_PRIM_LINE_LIST ? 2 : type == SG_PRIM_TRI_LIST ? 3 : 1;
    // Drops an incomplete last primitive: 8 entries of a triangle list become 6. Strips and fans
    // have a group of 1 and keep their count.
    count -= count % group;
    // Nothing left to draw, or no queue, counts as success; 0 is kept for bad arguments.
    if (count == 0 || !gRenderQueue)
        return 1;
    // Remembered so that the pop at the end happens exactly when a matrix was pushed.
    const bool pushed = batch->matrix && !(batch->matrix->flags & SG_MATRIX_IDENTITY);
    if (pushed) {
        const SgMatrix* m = batch->matrix;
        const float wide[16] = {m->right.x, m->right.y, m->right.z, 0, m->up.x,  m->up.y,  m->up.z,  0,
                                m->at.x,    m->at.y,    m->at.z,    0, m->pos.x, m->pos.y, m->pos.z, 1};
        EmuMatrixMode(EMU_GL_MODELVIEW);
        EmuPushLoadMatrix(wide);
    }
    const bool uv = (batch->flags & SG_IM3D_VERTEX_UV) != 0;
    const auto* base = reinterpret_cast<const uint8_t*>(batch->vertices);
    // A stride of 0 means packed SgIm3DVertex records; another stride steps over larger records
    // that begin with one.
    const uint32_t stride = batch->stride ? batch->stride : sizeof(SgIm3DVertex);
    EmuBegin(PrimitiveMode(type));
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t n = indices ? indices[i] : i;
        const auto* v = reinterpret_cast<const SgIm3DVertex*>(base + static_cast<size_t>(n) * stride);
        // Colour and texture coordinates come before the position because, as in GL, a vertex
        // takes the attributes current when it is issued.
        EmuColour4ub(v->colour);
        if (uv) {
            const float t[2] = {v->u, v->v};
            EmuTexCoord2v(t);
        }
        const float p[3] = {v->position.x, v->position.y, v->position.z};
        EmuVertex3v(p);
    }
    EmuEnd();
    if (pushed)
        EmuPopMatrix();
    return 1;
}
