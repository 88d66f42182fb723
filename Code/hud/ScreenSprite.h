#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

struct SgTexture;

// INTERIM: the screen sprite batch.
class CScreenSprite {
public:
    static void FrameHook();
    static void BeginFrame();
    static void DrawRect(float left, float top, float right, float bottom, CColourRgba colour);
    static void DrawRectGradient(float left, float top, float right, float bottom, CColourRgba topLeft,
                                 CColourRgba topRight, CColourRgba bottomLeft, CColourRgba bottomRight);
    // INTERIM: a rotated screen quad for the sprite batch; nothing is drawn yet, the quads are counted and the last
    // one kept.
    static void QueueRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                 float depth, float halfWidth, float halfHeight, float ignored, float angle);
    struct Quad {
        uint8_t r, g, b, intensity, alpha;
        float x, y, depth, halfWidth, halfHeight, angle;
    };
    inline static int32_t queuedQuads = 0;
    inline static Quad lastQuad = {};

    // The sprite's one texture reference; null while the sprite is empty.
    SgTexture* texture = nullptr;

    CScreenSprite() = default;
    ~CScreenSprite() { Release(); }
    CScreenSprite(const CScreenSprite&) = delete;
    CScreenSprite& operator=(const CScreenSprite&) = delete;

    // INTERIM: releases the texture, then takes the one of that name from the searchable texture databases and
    // the current dictionary; image files ("...png") are not read yet. Empty when none is found or the scene
    // library is not running.
    void SetTexture(const char* name);
    // Releases the texture reference and empties the sprite. A texture outlived by the scene library went with it.
    void Release();
    // INTERIM: a textured rectangle (bottom is the larger screen y) with the texture coordinates of its corners
    // top-left, top-right, bottom-left, bottom-right; nothing is drawn yet, the calls are counted and the last kept.
    void DrawQuadUV(float left, float bottom, float right, float top, CColourRgba colour, const float uv[8]) const;
    struct UvQuad {
        float left, bottom, right, top;
        CColourRgba colour;
        float uv[8];
    };
    inline static int32_t uvQuads = 0;
    inline static UvQuad lastUvQuad = {};
};
