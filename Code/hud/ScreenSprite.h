#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgTexture;

// The render layer's screen-space vertex: position in pixels, depth, reciprocal w, colour and texture coordinates.
struct CScreenVertex {
    float x, y, z, recipW;
    CColourRgba colour;
    float u, v;
};
static_assert(sizeof(CScreenVertex) == 28);

// Four floats {x1, y1, x2, y2}. Textured drawing takes y1 as the bottom (the larger screen y) and y2 as the top.
struct CScreenRect {
    float x1, y1, x2, y2;
};

// One texture reference for HUD icons, widget images, fonts and menu pictures, and the 2D drawing of the game:
// immediate rectangles, gradients, quads, circles and bars, the 2D quad batch the glyphs go into, and the sprite
// batch of screen-space sprites placed from world positions.
class CScreenSprite {
public:
    // The sprite's one texture reference; null while the sprite is empty.
    SgTexture* texture = nullptr;

    CScreenSprite() = default;
    ~CScreenSprite() { Release(); }
    CScreenSprite(const CScreenSprite&) = delete;
    CScreenSprite& operator=(const CScreenSprite&) = delete;

    // Releases the texture, then takes the named one: a name of more than 3 characters ending in "png" is read as
    // an image file inside the data folder, any other from the current dictionary and the texture databases.
    void SetTexture(const char* name);
    void SetTextureWithMask(const char* name, const char* maskName);
    // The addressing mode in both halves of the texture's addressing byte.
    void SetAddressing(int32_t mode);
    void Delete() { Release(); }
    // Releases the texture reference and empties the sprite. A texture outlived by the scene library went with it.
    void Release();
    // Render state 1 = the texture's raster, or none for an empty sprite.
    void SetRenderTexture() const;

    // Immediate drawing with the frame's 2D depth values.
    void Draw(const CScreenRect& rect, CColourRgba colour) const;
    // Texture coordinates for the corners (x1, y2), (x2, y2), (x1, y1), (x2, y1).
    void DrawWithUV(const CScreenRect& rect, CColourRgba colour, float u1, float v1, float u2, float v2, float u3,
                    float v3, float u4, float v4) const;
    // The same with the rectangle as left, bottom, right, top and the coordinates as an array of four pairs
    // (top-left, top-right, bottom-left, bottom-right).
    void DrawQuadUV(float left, float bottom, float right, float top, CColourRgba colour, const float uv[8]) const;
    void DrawRotated(const CScreenRect& rect, CColourRgba colour, float angle) const;
    // Drawn as the strip c3, c4, c1, c2.
    void DrawQuad(CColourRgba colour, CVec2 c1, CVec2 c2, CVec2 c3, CVec2 c4) const;
    static void DrawQuadUntextured(CColourRgba colour, CVec2 c1, CVec2 c2, CVec2 c3, CVec2 c4);
    static void DrawRect(const CScreenRect& rect, CColourRgba colour);
    static void DrawRect(float x1, float y1, float x2, float y2, CColourRgba colour)
    {
        DrawRect(CScreenRect{x1, y1, x2, y2}, colour);
    }
    // Corner colours for (x1, y1), (x2, y1), (x1, y2), (x2, y2).
    static void DrawRectGradient(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                                 CColourRgba c4);
    static void DrawRectGradient(float x1, float y1, float x2, float y2, CColourRgba c1, CColourRgba c2,
                                 CColourRgba c3, CColourRgba c4)
    {
        DrawRectGradient(CScreenRect{x1, y1, x2, y2}, c1, c2, c3, c4);
    }
    static void DrawRectGradientBlended(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                                        CColourRgba c4);
    static void DrawCircle(CVec2 centre, CColourRgba colour, int32_t segments, float radius);
    static void DrawPercentBar(float width, float height, float markerWidth, bool showText, bool framed,
                               CColourRgba colour, CColourRgba markerColour, float x, float y, float percent);
    // Fill the vertices for the caller to draw.
    static void SetQuadColours(const CScreenRect& rect, CColourRgba c1, CColourRgba c2, CColourRgba c3,
                               CColourRgba c4);
    static void SetVertices(int32_t count, const float* positions, const float* uvs, CColourRgba colour);
    static void SetVerticesDepth(int32_t count, const float* positions, float z);
    static void BeginScreenDraw() {}
    static void FrameHook() {}

    // Frame and batches.
    static void BeginFrame();
    static void CacheDepthRange();
    // A quad of the {left, bottom, right, top} rectangle into the 2D quad batch; texture coordinates as pairs for
    // the corners top-left, top-right, bottom-right, bottom-left.
    static void QueueQuad(const CScreenRect& rect, CColourRgba colour, const float uv[8]);
    static void FlushQuads();
    static void QueueClippedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                 float z, float halfWidth, float halfHeight, float recipW);
    static void QueueRotatedSquare(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                   float y, float z, float halfWidth, float halfHeight, float recipW, float angle);
    static void QueueRotatedRect(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                 float z, float halfWidth, float halfHeight, float recipW, float angle);
    static void QueueScreenRect(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                float halfWidth, float halfHeight);
    static void FlushBatch();
    // Drawn at once: a clipped quad with texture insets a and b and flips; a rotated square and a triangle, both
    // faded in between depths 1.3 and 2.3.
    static void DrawClippedQuadNow(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                   float y, float z, float halfWidth, float halfHeight, float recipW, float insetA,
                                   float insetB, bool flipU, bool flipV);
    static void QueueRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                 float z, float halfWidth, float halfHeight, float recipW, float angle);
    static void DrawTriangleNow(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, CVec2 p1, CVec2 p2,
                                CVec2 p3, float z, float recipW);

    // The depth value of a sprite at camera distance z.
    static float SpriteDepth(float z);

    static constexpr int32_t kImmediateVertices = 8;
    static constexpr int32_t kBatchVertices = 2048;
    static constexpr int32_t kBatchIndices = 4096;
    static constexpr int32_t kBatchQuads = 512;

    inline static CScreenVertex immediate[kImmediateVertices] = {};
    // The frame's 2D depth and reciprocal w; the cached device depth range.
    inline static float screenDepth = 0.0f;
    inline static float screenRecipW = 1.0f;
    inline static float cachedNearDepth = 0.0f;
    inline static float cachedFarDepth = 1.0f;
    // The shared batch store and the two batches over it; one of them is always empty.
    inline static CScreenVertex batchVertices[kBatchVertices] = {};
    inline static uint16_t batchIndices[kBatchIndices] = {};
    inline static int32_t quadVertexCount = 0;
    inline static int32_t quadIndexCount = 0;
    inline static int32_t spriteQuadCount = 0;
    inline static bool spriteDepthTestOff = false;

private:
    static void DrawImmediateRect(const CScreenRect& rect, CColourRgba colour);
    static void AppendSpriteQuad(const CScreenVertex quad[4]);
    // Queues the quad of four screen corners as a sprite, unless it lies wholly beyond one screen edge.
    static void QueueCornerQuad(const float cx[4], const float cy[4], uint8_t r, uint8_t g, uint8_t b,
                                uint8_t intensity, uint8_t alpha, float z, float recipW);
};

// The screen position of a world point with its depth in z, and the scales of a unit at that depth; false when
// the point lies at or before near clip + 1 (check near) or at or beyond the far clip (check far).
bool ProjectWorldToScreen(const CVec3& point, CVec3* out, float* widthScale, float* heightScale, int32_t checkFar,
                          int32_t checkNear);
