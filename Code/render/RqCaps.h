#pragma once
#include <cstdint>

// What the GL driver offers, filled once by rqInit on the render thread and read everywhere after the first flush.
struct RqCaps {
    uint8_t hasDepth24;
    uint8_t hasPackedDepthStencil;
    uint8_t hasDepthNonlinear;
    uint8_t hasDxt;
    uint8_t hasAtc;
    uint8_t hasPvrtc;
    uint8_t hasRgb8Rgba8;
    uint8_t hasAnisotropic;
    uint8_t lowEndDevice;
    uint8_t vertexStatesSupported;
    uint8_t hasBinningControl;
    uint8_t hasQcomAlphaTest;
    uint8_t adrenoWorkarounds;
    uint8_t noProprietaryCompression;
    uint8_t lowDetail;
    uint8_t hasElementIndexUint; // GL_OES_element_index_uint: 32-bit indices may be drawn
    int32_t maxBones;
    char* vendor;
    char* renderer;
};

extern RqCaps gRqCaps;

// Fills the flags and maxBones from the driver's strings (null reads as empty), its vertex uniform vector count and the
// device's performance tier. Leaves vendor and renderer alone.
void RqCapsProbe(RqCaps* caps, const char* renderer, const char* extensions, int32_t maxVertexUniformVectors,
                 int32_t performanceTier);

// Polygon offset (factor, units) for the z-bias state, as the capabilities choose it.
void RqCapsPolygonOffset(const RqCaps* caps, float* factor, float* units);

// Game-side writers of the frame commands.
void RqAppendInit();
// Reads width x height RGBA texels into destination, which holds destinationSize bytes; nothing is read when they do
// not fit. The caller waits with RenderQueue::Finish or Flush before reading the destination.
void RqAppendReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, void* destination,
                        uint32_t destinationSize);
void RqAppendSwapBuffers();
void RqAppendDebugMarker();
void RqAppendShutdown();
void RqAppendDiscardFramebuffer();
