#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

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
};
