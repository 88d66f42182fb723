/*
 * Draws rectangles, quads, circles, bars and sprites in screen space, and projects world points to
 * the screen positions that sprites need. Immediate drawing fills one shared vertex array and
 * submits it within the call; queued drawing collects quads until their batch fills or is flushed.
 * The flat-rectangle queue and the sprite queue write into the same vertex and index arrays, so
 * one must be flushed before the other is used. BeginFrame has to run before flat drawing, since
 * it sets the depth and reciprocal w used there. Queued quads record no texture, so the caller's
 * texture must stay set until the flush.
 */
#include "Code/hud/ScreenSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgImage.h"
#include "Code/scene/SgImagePng.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "OS/OsDevice.h"

namespace {

// Added to both ends of the texture range, so the range shifts slightly but still spans exactly 1.
constexpr float kUvOffset = 1.0f / 1024.0f;
constexpr int32_t kPrimTriangleList = 3;
constexpr int32_t kPrimTriangleStrip = 4;

float ScreenWidth() { return static_cast<float>(renderWidth); }
float ScreenHeight() { return static_cast<float>(renderHeight); }

// The game camera's clip distances: the scene camera's, or the copies taken for the frame without one.
float NearClip() { return CGameCamera::sceneCamera ? CGameCamera::sceneCamera->nearPlane : viewNearClip; }
float FarClip() { return CGameCamera::sceneCamera ? CGameCamera::sceneCamera->farPlane : viewFarClip; }

void State(int32_t state, intptr_t value) { SgRenderStateSet(state, value); }

// Scales the colour channels by intensity / 256 and leaves alpha alone. Because of the shift, full
// intensity loses a step: 255 * 255 >> 8 is 254.
CColourRgba SpriteColour(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha)
{
    return CColourRgba(static_cast<uint8_t>((r * intensity) >> 8), static_cast<uint8_t>((g * intensity) >> 8),
                       static_cast<uint8_t>((b * intensity) >> 8), alpha);
}

CScreenVertex Vertex(float x, float y, float z, float recipW, CColourRgba colour, float u, float v)
{
    return CScreenVertex{x, y, z, recipW, colour, u, v};
}

// Corner offsets of a square turned by the angle, in the order the batched quads take them.
void TurnedSquare(float angle, float halfWidth, float halfHeight, float dx[4], float dy[4])
{
    // At angle 0 the corners are (1,1), (-1,1), (-1,-1), (1,-1), running round the square. The
    // half sizes are applied after the turn, along the screen axes, so unequal sizes give a skewed
    // shape at most angles rather than a turned rectangle.
    const float c = std::cos(angle), s = std::sin(angle);
    const float ox[4] = {c - s, -c - s, s - c, c + s};
    const float oy[4] = {s + c, c - s, -s - c, s - c};
    for (int i = 0; i < 4; ++i) {
        dx[i] = ox[i] * halfWidth;
        dy[i] = oy[i] * halfHeight;
    }
}

// True when all four corners lie beyond one and the same edge of the screen.
bool AllBeyondOneEdge(const float x[4], const float y[4])
{
    const float w = ScreenWidth(), h = ScreenHeight();
    // Each flag survives only while every corner is past that edge. A quad lying diagonally off a
    // screen corner can fail all four tests and is then still drawn, which costs time but never
    // hides a visible quad.
    bool left = true, right = true, top = true, bottom = true;
    for (int i = 0; i < 4; ++i) {
        left = left && x[i] < 0.0f;
        right = right && x[i] > w;
        top = top && y[i] < 0.0f;
        bottom = bottom && y[i] > h;
    }
    return left || right || top || bottom;
}

// The depth fade of the drawn-at-once forms: false below 1.3; from 1.3 to 2.3 the channels and the intensity are
// scaled by t / 256.
bool FadeByDepth(float z, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& intensity)
{
    if (z < 1.3f)
        return false;
    if (z < 2.3f) {
        // At z = 1.8, t is 127, so a channel of 200 becomes 99 and an intensity of 255 becomes
        // 126. SpriteColour then multiplies the two, giving 48 instead of 199: the fade follows
        // the square of t.
        const int32_t t = static_cast<int32_t>((z - 1.3f) * 255.0f);
        r = static_cast<uint8_t>((r * t) >> 8);
        g = static_cast<uint8_t>((g * t) >> 8);
        b = static_cast<uint8_t>((b * t) >> 8);
        intensity = static_cast<uint8_t>((intensity * t) >> 8);
    }
    return true;
}

// Compares only the last three characters, in lower case; a name ending in "PNG" takes the
// ordinary texture reader instead.
bool IsPngName(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 3 && std::strcmp(name + length - 3, "png") == 0;
}

SgTexture* TextureFromPng(const char* name)
{
    // Names come from data files and mission scripts: only files inside the data folder are read.
    if (!OsPathIsConfined(name))
        return nullptr;
    SgImage* image = SgImageReadPNG(name);
    if (!image)
        return nullptr;
    int32_t width = 0, height = 0, depth = 0, flags = 0;
    SgTexture* texture = nullptr;
    if (SgImageFindRasterFormat(image, SG_RASTER_TYPE_TEXTURE, &width, &height, &depth, &flags)) {
        // Ownership passes in steps: the raster belongs to this function until a texture is
        // created around it, so it is destroyed here only if filling it or creating the texture
        // failed. The image is freed on every path once it has been read.
        if (SgRaster* raster = SgRasterCreate(width, height, depth, flags)) {
            if (SgRasterSetFromImage(raster, image))
                texture = SgTextureCreate(raster);
            if (!texture)
                SgRasterDestroy(raster);
        }
    }
    if (texture) {
        // Names the texture after the file without folder and extension: "models/hud/arrow.png"
        // becomes "arrow". A name without a slash skips this step. Fewer than four characters
        // after the slash give an empty name.
        if (const char* slash = std::strrchr(name, '/')) {
            char shortName[256];
            std::snprintf(shortName, sizeof(shortName), "%s", slash + 1);
            const size_t length = std::strlen(shortName);
            shortName[length >= 4 ? length - 4 : 0] = '\0';
            SgTextureSetName(texture, shortName);
        }
    }
    SgImageDestroy(image);
    return texture;
}

} // namespace

// ---- the sprite holder --------------------------------------------------------------------------------------------

void CScreenSprite::SetTexture(const char* name)
{
    // The old texture goes first, so a null name, a closed engine or a failed read leaves the
    // holder empty rather than showing the previous picture.
    Release();
    if (!name || !SgEngineIsOpen())
        return;
    texture = IsPngName(name) ? TextureFromPng(name) : SgTextureRead(name, nullptr);
}

// Both names are required, and the pair goes straight to the texture reader: a name ending in
// "png" gets no special handling here.
void CScreenSprite::SetTextureWithMask(const char* name, const char* maskName)
{
    Release();
    if (!name || !maskName || !SgEngineIsOpen())
        return;
    texture = SgTextureRead(name, maskName);
}

void CScreenSprite::SetAddressing(int32_t mode)
{
    if (!texture)
        return;
    // Wraps the mode into 0..15, negatives included, and multiplies by 17 to repeat it in both
    // halves of a byte: 3 gives 0x33, -1 gives 0xFF. That byte replaces bits 8 to 15, and the
    // remaining bits, such as the filter, are kept.
    const uint32_t both = static_cast<uint32_t>(((mode % 16 + 16) % 16) * 17);
    texture->filterAddressing = (texture->filterAddressing & ~0xFF00u) | (both << 8);
}

// Once the engine is closed the pointer is only dropped, since textures can no longer be destroyed
// through it. Clearing it makes a second call harmless.
void CScreenSprite::Release()
{
    if (texture && SgEngineIsOpen())
        SgTextureDestroy(texture);
    texture = nullptr;
}

// An empty holder selects raster 0, so what follows is drawn in plain vertex colour.
void CScreenSprite::SetRenderTexture() const
{
    State(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
}

// ---- immediate drawing --------------------------------------------------------------------------------------------

void CScreenSprite::DrawImmediateRect(const CScreenRect& rect, CColourRgba colour)
{
    // The strip runs (x1,y2), (x2,y2), (x1,y1), (x2,y1), with the v = 0 edge of the texture at y2
    // and the v = 1 edge at y1. The texture and blend states are left to the caller.
    const float z = screenDepth, w = screenRecipW;
    immediate[0] = Vertex(rect.x1, rect.y2, z, w, colour, kUvOffset, kUvOffset);
    immediate[1] = Vertex(rect.x2, rect.y2, z, w, colour, 1.0f + kUvOffset, kUvOffset);
    immediate[2] = Vertex(rect.x1, rect.y1, z, w, colour, kUvOffset, 1.0f + kUvOffset);
    immediate[3] = Vertex(rect.x2, rect.y1, z, w, colour, 1.0f + kUvOffset, 1.0f + kUvOffset);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

// The raster is reset afterwards, so a later draw that sets no texture of its own does not pick up
// this one.
void CScreenSprite::Draw(const CScreenRect& rect, CColourRgba colour) const
{
    SetRenderTexture();
    DrawImmediateRect(rect, colour);
    State(RS_TEXTURE_RASTER, 0);
}

// The coordinate pairs follow strip order: (x1,y2), (x2,y2), (x1,y1), (x2,y1). QueueQuad expects
// its last two pairs the other way round, so a uv array cannot be shared between them unchanged.
void CScreenSprite::DrawWithUV(const CScreenRect& rect, CColourRgba colour, float u1, float v1, float u2, float v2,
                               float u3, float v3, float u4, float v4) const
{
    const float z = screenDepth, w = screenRecipW;
    immediate[0] = Vertex(rect.x1, rect.y2, z, w, colour, u1, v1);
    immediate[1] = Vertex(rect.x2, rect.y2, z, w, colour, u2, v2);
    immediate[2] = Vertex(rect.x1, rect.y1, z, w, colour, u3, v3);
    immediate[3] = Vertex(rect.x2, rect.y1, z, w, colour, u4, v4);
    SetRenderTexture();
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
    State(RS_TEXTURE_RASTER, 0);
}

void CScreenSprite::DrawQuadUV(float left, float bottom, float right, float top, CColourRgba colour,
                               const float uv[8]) const
{
    DrawWithUV(CScreenRect{left, bottom, right, top}, colour, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
}

void CScreenSprite::DrawRotated(const CScreenRect& rect, CColourRgba colour, float angle) const
{
    // The angle is in radians and the turn is about the rectangle's centre. Corners are passed in
    // the order DrawQuad expects, so angle 0 gives the same placement as Draw.
    const float cx = (rect.x1 + rect.x2) * 0.5f, cy = (rect.y1 + rect.y2) * 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return CVec2(cx + c * dx - s * dy, cy + s * dx + c * dy);
    };
    DrawQuad(colour, turn(rect.x1, rect.y1), turn(rect.x2, rect.y1), turn(rect.x1, rect.y2), turn(rect.x2, rect.y2));
}

// c3 and c4 form the v = 0 edge and c1 and c2 the v = 1 edge, which matches y2 and y1 of the
// rectangle forms. The corners must keep this pairing or the strip crosses itself.
void CScreenSprite::DrawQuad(CColourRgba colour, CVec2 c1, CVec2 c2, CVec2 c3, CVec2 c4) const
{
    const float z = screenDepth, w = screenRecipW;
    immediate[0] = Vertex(c3.x, c3.y, z, w, colour, 0.0f, 0.0f);
    immediate[1] = Vertex(c4.x, c4.y, z, w, colour, 1.0f, 0.0f);
    immediate[2] = Vertex(c1.x, c1.y, z, w, colour, 0.0f, 1.0f);
    immediate[3] = Vertex(c2.x, c2.y, z, w, colour, 1.0f, 1.0f);
    SetRenderTexture();
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
    State(RS_TEXTURE_RASTER, 0);
}

// Takes its corners as DrawQuad does, but leaves the shade mode and vertex alpha as set here;
// later drawing must set its own.
void CScreenSprite::DrawQuadUntextured(CColourRgba colour, CVec2 c1, CVec2 c2, CVec2 c3, CVec2 c4)
{
    const float z = screenDepth, w = screenRecipW;
    immediate[0] = Vertex(c3.x, c3.y, z, w, colour, 0.0f, 0.0f);
    immediate[1] = Vertex(c4.x, c4.y, z, w, colour, 1.0f, 0.0f);
    immediate[2] = Vertex(c1.x, c1.y, z, w, colour, 0.0f, 1.0f);
    immediate[3] = Vertex(c2.x, c2.y, z, w, colour, 1.0f, 1.0f);
    State(RS_TEXTURE_RASTER, 0);
    State(RS_SHADE_MODE, 1);
    State(RS_VERTEX_ALPHA, colour.a < 255 ? 1 : 0);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

// Vertex alpha is off on return whatever it was before, so blended drawing that follows a
// rectangle has to turn it on again.
void CScreenSprite::DrawRect(const CScreenRect& rect, CColourRgba colour)
{
    State(RS_TEXTURE_RASTER, 0);
    if (colour.a < 255)
        State(RS_VERTEX_ALPHA, 1);
    DrawImmediateRect(rect, colour);
    State(RS_VERTEX_ALPHA, 0);
}

// Only fills the shared vertices. c1 belongs to (x1,y1), c2 to (x2,y1), c3 to (x1,y2) and c4 to
// (x2,y2). Nothing may use the immediate array between this and the draw call.
void CScreenSprite::SetQuadColours(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                                   CColourRgba c4)
{
    const float z = screenDepth, w = screenRecipW;
    immediate[0] = Vertex(rect.x1, rect.y2, z, w, c3, kUvOffset, kUvOffset);
    immediate[1] = Vertex(rect.x2, rect.y2, z, w, c4, 1.0f + kUvOffset, kUvOffset);
    immediate[2] = Vertex(rect.x1, rect.y1, z, w, c1, kUvOffset, 1.0f + kUvOffset);
    immediate[3] = Vertex(rect.x2, rect.y1, z, w, c2, 1.0f + kUvOffset, 1.0f + kUvOffset);
}

void CScreenSprite::DrawRectGradient(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                                     CColourRgba c4)
{
    SetQuadColours(rect, c1, c2, c3, c4);
    State(RS_TEXTURE_RASTER, 0);
    // One translucent corner is enough to need blending, because alpha is interpolated across the
    // whole rectangle.
    const bool opaque = c1.a == 255 && c2.a == 255 && c3.a == 255 && c4.a == 255;
    State(RS_VERTEX_ALPHA, opaque ? 0 : 1);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

// Unlike DrawRectGradient, this sets the blend factors itself instead of relying on those in
// force, and keeps blending on even for opaque corners. The states stay set afterwards.
void CScreenSprite::DrawRectGradientBlended(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                                            CColourRgba c4)
{
    SetQuadColours(rect, c1, c2, c3, c4);
    State(RS_TEXTURE_RASTER, 0);
    State(RS_VERTEX_ALPHA, 1);
    State(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    State(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

void CScreenSprite::DrawCircle(CVec2 centre, CColourRgba colour, int32_t segments, float radius)
{
    if (segments <= 0)
        return;
    const int32_t step = 360 / segments;
    auto rim = [&](int32_t degrees, CScreenVertex& v) {
        // Turns degrees into a table position of 256 steps per circle: 15 degrees gives 10. The
        // cosine is read 64 entries, a quarter turn, further on, and the mask brings 360 degrees
        // back to entry 0, so the last rim point can meet the first.
        const int32_t index = degrees * 256 / 360;
        const float s = SineTable[index & 255], c = SineTable[(index + 64) & 255];
        v = Vertex(centre.x + c * radius, centre.y + s * radius, screenDepth, screenRecipW, colour, (c + 1.0f) * 0.5f,
                   (s + 1.0f) * 0.5f);
    };
    State(RS_TEXTURE_RASTER, 0);
    State(RS_VERTEX_ALPHA, 1);
    // Each slice is a separate triangle of the centre and two neighbouring rim points; 24 segments
    // give slices of 15 degrees. The same three vertices are reused each time, as each slice is
    // submitted at once.
    for (int32_t i = 0; i < segments; ++i) {
        immediate[0] = Vertex(centre.x, centre.y, screenDepth, screenRecipW, colour, 0.5f, 0.5f);
        rim(i * step, immediate[1]);
        rim((i + 1) * step, immediate[2]);
        Im2DRenderTriangle(immediate, 3, 0, 1, 2);
    }
}

void CScreenSprite::DrawPercentBar(float width, float height, float markerWidth, bool showText, bool framed,
                                   CColourRgba colour, CColourRgba markerColour, float x, float y, float percent)
{
    State(RS_TEXTURE_RASTER, 0);
    State(RS_SHADE_MODE, 1);
    if (percent < 0.0f)
        percent = 0.0f;
    // The fill stops at the bar's right end: with x = 100 and width = 200, 25 percent ends at 150,
    // and 150 percent ends at 300.
    const float fillEnd = std::min(x + percent / 100.0f * width, x + width);
    if (fillEnd > x)
        DrawRect(CScreenRect{x, y + height, fillEnd, y}, colour);
    // The unfilled part is drawn in half the colour's brightness with the same alpha, and is
    // skipped when the bar is full.
    if (fillEnd < x + width) {
        const CColourRgba rest(static_cast<uint8_t>(colour.r / 2), static_cast<uint8_t>(colour.g / 2),
                               static_cast<uint8_t>(colour.b / 2), colour.a);
        DrawRect(CScreenRect{fillEnd, y + height, x + width, y}, rest);
    }
    // The marker ends at the fill's end and reaches back by its width, but no further than one
    // pixel left of the bar. It takes the bar's alpha, so the two fade together.
    if (markerWidth > 0.0f)
        DrawRect(CScreenRect{std::max(fillEnd - markerWidth, x - 1.0f), y + height, fillEnd, y},
                 CColourRgba(markerColour.r, markerColour.g, markerColour.b, colour.a));
    if (framed) {
        // The frame is one pixel thick on a 448-line screen, two at 896, and never thinner than
        // one. It lies wholly outside the bar.
        const float t = std::max(ScreenHeight() / 448.0f, 1.0f);
        const CColourRgba black(0, 0, 0, colour.a);
        DrawRect(CScreenRect{x - t, y - t, x + width + t, y}, black);
        DrawRect(CScreenRect{x - t, y + height, x + width + t, y + height + t}, black);
        DrawRect(CScreenRect{x - t, y, x, y + height}, black);
        DrawRect(CScreenRect{x + width, y, x + width + t, y + height}, black);
    }
    if (showText) {
        char text[16];
        // The number is truncated, not rounded, and not limited to 100: 99.9 shows as 99% and 150
        // as 150% beside a full bar.
        std::snprintf(text, sizeof(text), "%d%%", static_cast<int32_t>(percent));
        uint16_t wide[16] = {};
        // The text renderer takes 16-bit characters. The array starts zeroed and its last element
        // is never written, so the text is always terminated.
        for (size_t i = 0; text[i] && i + 1 < 16; ++i)
            wide[i] = static_cast<uint8_t>(text[i]);
        CTextRenderer::SetTextColour(CColourRgba(0, 0, 0, colour.a));
        CTextRenderer::SetTypeface(1);
        CTextRenderer::SetOutlineSize(0);
        CTextRenderer::SetTextScale(height * 0.04f);
        CTextRenderer::SetWrapLimit(x);
        CTextRenderer::SetRightWrapLimit(x + width);
        // A fill of at most 50 pixels has its text placed five pixels past its end; a longer one
        // anchors the text at the end itself, with the other alignment.
        if (fillEnd - x <= 50.0f) {
            CTextRenderer::SetAlignment(1);
            CTextRenderer::DrawString(wide, static_cast<float>(static_cast<int32_t>(fillEnd) + 5), y + 2.0f);
        } else {
            CTextRenderer::SetAlignment(2);
            CTextRenderer::DrawString(wide, fillEnd, y + 2.0f);
        }
    }
}

// Positions and uvs hold two floats per vertex. A count beyond the array is cut and a negative one
// becomes 0. Nothing is drawn: the caller submits the vertices, at a depth 1 above that of flat
// drawing.
void CScreenSprite::SetVertices(int32_t count, const float* positions, const float* uvs, CColourRgba colour)
{
    count = std::clamp(count, 0, kImmediateVertices);
    for (int32_t i = 0; i < count; ++i)
        immediate[i] = Vertex(positions[2 * i], positions[2 * i + 1], screenDepth + 1.0f, screenRecipW, colour,
                              uvs[2 * i], uvs[2 * i + 1]);
}

// As SetVertices, but at the caller's depth and with colour and texture coordinates zeroed, so a
// caller that needs those must fill them in before drawing.
void CScreenSprite::SetVerticesDepth(int32_t count, const float* positions, float z)
{
    count = std::clamp(count, 0, kImmediateVertices);
    for (int32_t i = 0; i < count; ++i)
        immediate[i] = Vertex(positions[2 * i], positions[2 * i + 1], z, screenRecipW, CColourRgba(0, 0, 0, 0), 0.0f,
                              0.0f);
}

// ---- frame and batches --------------------------------------------------------------------------------------------

void CScreenSprite::BeginFrame()
{
    // Flat quads still waiting are discarded, not drawn, so flush them before the next frame
    // starts. The sprite queue's count is not touched.
    quadVertexCount = 0;
    quadIndexCount = 0;
    screenDepth = SgDeviceGetNearDepth();
    const float nearClip = NearClip();
    // A near distance of zero or less falls back to 1 instead of dividing by it.
    screenRecipW = nearClip > 0.0f ? 1.0f / nearClip : 1.0f;
}

// QueueScreenRect takes its depth from this copy, not from the device, so this has to run before
// it and again if the device's range changes.
void CScreenSprite::CacheDepthRange()
{
    cachedNearDepth = SgDeviceGetNearDepth();
    cachedFarDepth = SgDeviceGetFarDepth();
}

// Converts camera distance to perspective depth after pulling the sprite towards the viewer: z =
// 10 is treated as 8.5. A pulled distance equal to the near plane gives -1 and one equal to the
// far plane gives 1. The divisor is zero at z of about 1.053, so callers must stay beyond that.
float CScreenSprite::SpriteDepth(float z)
{
    const float n = NearClip(), f = FarClip();
    const float d = 0.95f * z - 1.0f;
    return ((2.0f * f * n) / (f - n) - d * (f + n) / (f - n)) / -d;
}

// The corners go round the rectangle, (x1,y2), (x2,y2), (x2,y1), (x1,y1), as two indexed
// triangles. Indices are offset by the vertices already queued: the second quad gets 4, 5, 6, 4,
// 6, 7.
void CScreenSprite::QueueQuad(const CScreenRect& rect, CColourRgba colour, const float uv[8])
{
    const float z = screenDepth, w = screenRecipW;
    CScreenVertex* v = &batchVertices[quadVertexCount];
    v[0] = Vertex(rect.x1, rect.y2, z, w, colour, uv[0], uv[1]);
    v[1] = Vertex(rect.x2, rect.y2, z, w, colour, uv[2], uv[3]);
    v[2] = Vertex(rect.x2, rect.y1, z, w, colour, uv[4], uv[5]);
    v[3] = Vertex(rect.x1, rect.y1, z, w, colour, uv[6], uv[7]);
    uint16_t* idx = &batchIndices[quadIndexCount];
    const uint16_t base = static_cast<uint16_t>(quadVertexCount);
    const uint16_t rel[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        idx[i] = static_cast<uint16_t>(base + rel[i]);
    quadVertexCount += 4;
    quadIndexCount += 6;
    // Flushing as soon as the arrays are full leaves room for the next quad without a check
    // beforehand. This holds while the capacities are multiples of 4 vertices and 6 indices.
    if (quadVertexCount >= kBatchVertices || quadIndexCount >= kBatchIndices)
        FlushQuads();
}

// Draws with whatever texture is current, so call it before changing the texture. An empty queue
// returns without touching any state.
void CScreenSprite::FlushQuads()
{
    if (quadVertexCount == 0)
        return;
    State(RS_TEXTURE_FILTER, 2);
    Im2DRenderIndexedPrimitive(kPrimTriangleList, batchVertices, quadVertexCount, batchIndices, quadIndexCount);
    quadVertexCount = 0;
    quadIndexCount = 0;
}

// Expects corners in order round the quad, since the indices split it along the line from corner 0
// to corner 2. It may flush at once, so the depth-test flag has to be set before the call.
void CScreenSprite::AppendSpriteQuad(const CScreenVertex quad[4])
{
    const int32_t first = spriteQuadCount * 4;
    for (int i = 0; i < 4; ++i)
        batchVertices[first + i] = quad[i];
    const uint16_t rel[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        batchIndices[spriteQuadCount * 6 + i] = static_cast<uint16_t>(first + rel[i]);
    if (++spriteQuadCount >= kBatchQuads)
        FlushBatch();
}

// One flag covers the whole batch, and the last sprite queued decides it. Flush between screen
// rectangles and depth-tested sprites. After a batch without the test, the depth test is switched
// on, not restored to its former value.
void CScreenSprite::FlushBatch()
{
    if (spriteQuadCount == 0)
        return;
    if (spriteDepthTestOff)
        State(RS_DEPTH_TEST, 0);
    Im2DRenderIndexedPrimitive(kPrimTriangleList, batchVertices, spriteQuadCount * 4, batchIndices,
                               spriteQuadCount * 6);
    if (spriteDepthTestOff)
        State(RS_DEPTH_TEST, 1);
    spriteQuadCount = 0;
}

namespace {

// Moves a corner that lies off the screen onto its edge, with the texture coordinate of the part cut off.
void ClipCorner(CScreenVertex& v, float halfWidth, float halfHeight)
{
    const float w = ScreenWidth(), h = ScreenHeight();
    if (v.x < 0.0f) {
        // Assumes the texture runs from 0 to 1 across twice the half size. With a half width of
        // 40, a left corner at -20 has lost 20 of 80 pixels, so it moves to 0 with u = 0.25. A
        // right corner 20 pixels past the edge gets 0.75.
        v.u = -v.x / halfWidth * 0.5f;
        v.x = 0.0f;
    } else if (v.x > w) {
        v.u = 1.0f - (v.x - w) / halfWidth * 0.5f;
        v.x = w;
    }
    if (v.y < 0.0f) {
        v.v = -v.y / halfHeight * 0.5f;
        v.y = 0.0f;
    } else if (v.y > h) {
        v.v = 1.0f - (v.y - h) / halfHeight * 0.5f;
        v.y = h;
    }
}

} // namespace

// For upright sprites only: clipping moves each corner along x and y separately, which would
// distort a turned quad. The turned forms go through QueueCornerQuad, which rejects or keeps them
// whole.
void CScreenSprite::QueueClippedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                     float y, float z, float halfWidth, float halfHeight, float recipW)
{
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float depth = SpriteDepth(z);
    CScreenVertex quad[4] = {
        Vertex(x - halfWidth, y - halfHeight, depth, recipW, colour, 0.0f, 0.0f),
        Vertex(x + halfWidth, y - halfHeight, depth, recipW, colour, 1.0f, 0.0f),
        Vertex(x + halfWidth, y + halfHeight, depth, recipW, colour, 1.0f, 1.0f),
        Vertex(x - halfWidth, y + halfHeight, depth, recipW, colour, 0.0f, 1.0f),
    };
    for (CScreenVertex& v : quad)
        ClipCorner(v, halfWidth, halfHeight);
    spriteDepthTestOff = false;
    AppendSpriteQuad(quad);
}

// Bypasses the queue, so sprites queued earlier but not yet flushed are drawn after this one. The
// current texture and blend states are used as they stand.
void CScreenSprite::DrawClippedQuadNow(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                       float y, float z, float halfWidth, float halfHeight, float recipW,
                                       float insetA, float insetB, bool flipU, bool flipV)
{
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float depth = SpriteDepth(z);
    // insetA trims the start of the texture and insetB its end, and a flip swaps the two ends:
    // insets of 0.1 and 0.2 give 0.1 to 0.8, or 0.8 to 0.1 when flipped.
    const float uLeft = flipU ? 1.0f - insetB : insetA, uRight = flipU ? insetA : 1.0f - insetB;
    const float vTop = flipV ? 1.0f - insetB : insetA, vBottom = flipV ? insetA : 1.0f - insetB;
    immediate[0] = Vertex(x - halfWidth, y - halfHeight, depth, recipW, colour, uLeft, vTop);
    immediate[1] = Vertex(x + halfWidth, y - halfHeight, depth, recipW, colour, uRight, vTop);
    immediate[2] = Vertex(x - halfWidth, y + halfHeight, depth, recipW, colour, uLeft, vBottom);
    immediate[3] = Vertex(x + halfWidth, y + halfHeight, depth, recipW, colour, uRight, vBottom);
    for (int i = 0; i < 4; ++i)
        ClipCorner(immediate[i], halfWidth, halfHeight);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

// Shared end of both turned forms. Corners must run round the quad, as both callers supply them. A
// quad wholly past one edge takes no room in the batch.
void CScreenSprite::QueueCornerQuad(const float cx[4], const float cy[4], uint8_t r, uint8_t g, uint8_t b,
                                    uint8_t intensity, uint8_t alpha, float z, float recipW)
{
    if (AllBeyondOneEdge(cx, cy))
        return;
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float depth = SpriteDepth(z);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    CScreenVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex(cx[i], cy[i], depth, recipW, colour, uv[i][0], uv[i][1]);
    spriteDepthTestOff = false;
    AppendSpriteQuad(quad);
}

// Keeps the half sizes on the screen axes while turning, so it suits a square picture whose two
// half sizes differ only through screen scaling. QueueRotatedRect turns the shape itself.
void CScreenSprite::QueueRotatedSquare(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                       float y, float z, float halfWidth, float halfHeight, float recipW, float angle)
{
    float dx[4], dy[4];
    TurnedSquare(angle, halfWidth, halfHeight, dx, dy);
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        cx[i] = x + dx[i];
        cy[i] = y + dy[i];
    }
    QueueCornerQuad(cx, cy, r, g, b, intensity, alpha, z, recipW);
}

void CScreenSprite::QueueRotatedRect(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                     float y, float z, float halfWidth, float halfHeight, float recipW, float angle)
{
    // The half sizes are applied before the turn, so the corners stay square. With half sizes 40
    // and 10, a quarter turn gives a shape 20 wide and 80 high; QueueRotatedSquare would keep it
    // 80 wide and 20 high.
    const float c = std::cos(angle), s = std::sin(angle);
    const float ox[4] = {halfWidth, -halfWidth, -halfWidth, halfWidth};
    const float oy[4] = {halfHeight, halfHeight, -halfHeight, -halfHeight};
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        cx[i] = x + c * ox[i] - s * oy[i];
        cy[i] = y + s * ox[i] + c * oy[i];
    }
    QueueCornerQuad(cx, cy, r, g, b, intensity, alpha, z, recipW);
}

// Takes no distance: it sits at the cached near depth with the depth test off, so the scene cannot
// cover it. It is neither clipped nor rejected here.
void CScreenSprite::QueueScreenRect(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                    float y, float halfWidth, float halfHeight)
{
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float z = cachedNearDepth;
    const CScreenVertex quad[4] = {
        Vertex(x - halfWidth, y - halfHeight, z, 0.0f, colour, 0.0f, 0.0f),
        Vertex(x + halfWidth, y - halfHeight, z, 0.0f, colour, 1.0f, 0.0f),
        Vertex(x + halfWidth, y + halfHeight, z, 0.0f, colour, 1.0f, 1.0f),
        Vertex(x - halfWidth, y + halfHeight, z, 0.0f, colour, 0.0f, 1.0f),
    };
    spriteDepthTestOff = true;
    AppendSpriteQuad(quad);
}

// Draws at once despite its name and leaves the batch alone. The unnamed parameter is ignored, and
// the vertices use a reciprocal w of 1. The fade changes the local colour copies, so it must come
// before SpriteColour.
void CScreenSprite::QueueRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                     float y, float z, float halfWidth, float halfHeight, float, float angle)
{
    if (!FadeByDepth(z, r, g, b, intensity))
        return;
    float dx[4], dy[4];
    TurnedSquare(angle, halfWidth, halfHeight, dx, dy);
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        cx[i] = x + dx[i];
        cy[i] = y + dy[i];
    }
    if (AllBeyondOneEdge(cx, cy))
        return;
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float depth = SpriteDepth(z);
    // A strip through the corners with the texture coordinates (0,0), (0,1), (1,0), (1,1).
    const int order[4] = {0, 1, 3, 2};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        immediate[i] = Vertex(cx[order[i]], cy[order[i]], depth, 1.0f, colour, uv[i][0], uv[i][1]);
    Im2DRenderPrimitive(kPrimTriangleStrip, immediate, 4);
}

// All three corners share texture coordinate (0,0), so a texture left set adds a single tint, not
// a picture. Distances below 1.3 draw nothing.
void CScreenSprite::DrawTriangleNow(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, CVec2 p1,
                                    CVec2 p2, CVec2 p3, float z, float recipW)
{
    if (!FadeByDepth(z, r, g, b, intensity))
        return;
    const CColourRgba colour = SpriteColour(r, g, b, intensity, alpha);
    const float depth = SpriteDepth(z);
    immediate[0] = Vertex(p1.x, p1.y, depth, recipW, colour, 0.0f, 0.0f);
    immediate[1] = Vertex(p2.x, p2.y, depth, recipW, colour, 0.0f, 0.0f);
    immediate[2] = Vertex(p3.x, p3.y, depth, recipW, colour, 0.0f, 0.0f);
    Im2DRenderPrimitive(kPrimTriangleList, immediate, 3);
}

// ---- projection ---------------------------------------------------------------------------------------------------

bool ProjectWorldToScreen(const CVec3& point, CVec3* out, float* widthScale, float* heightScale, int32_t checkFar,
                          int32_t checkNear)
{
    // Without a camera, out is left untouched. After that it always receives the view-space point
    // first, so a caller refused by a distance check still finds the view-space position there.
    const SgCamera* camera = CGameCamera::sceneCamera;
    if (!camera || !out)
        return false;
    const SgMatrix& m = camera->viewMatrix;
    CVec3 p(point.x * m.right.x + point.y * m.up.x + point.z * m.at.x + m.pos.x,
            point.x * m.right.y + point.y * m.up.y + point.z * m.at.y + m.pos.y,
            point.x * m.right.z + point.y * m.up.z + point.z * m.at.z + m.pos.z);
    *out = p;
    // The near limit lies one unit beyond the clip plane. When the caller skips this check, it
    // must itself rule out z = 0, which is divided by below, and points behind the camera.
    if (checkNear && p.z <= NearClip() + 1.0f)
        return false;
    if (checkFar && p.z >= FarClip())
        return false;
    const float w = ScreenWidth(), h = ScreenHeight();
    // The view matrix must already scale x / z and y / z to 0..1 across the screen: (5, 2.5, 10)
    // on 640 by 480 lands at (320, 120). out->z keeps the view distance, which SpriteDepth takes
    // as input.
    out->x = p.x / p.z * w;
    out->y = p.y / p.z * h;
    const float fov = currentFieldOfView;
    if (widthScale) {
        // When the render size has the display's proportions, the width cancels out and about h /
        // z * 71.4 / fov remains. That is close to the height scale's 70 / fov, so sprites keep
        // nearly equal sides on wide and narrow screens alike.
        const float platformAspect = static_cast<float>(OsScreenWidth()) / static_cast<float>(OsScreenHeight());
        *widthScale = w / p.z * (50.0f / fov) * (1.4285715f / platformAspect);
    }
    if (heightScale)
        *heightScale = h / p.z * (70.0f / fov);
    return true;
}
