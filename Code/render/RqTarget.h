#pragma once
#include <cstdint>

class RqTexture;

// A render target: a framebuffer with a colour texture and optional depth, created and deleted by the render thread.
struct RqTarget {
    RqTexture* texture;
    uint32_t hasAlpha;
    uint32_t depthMode; // 0 none, 1 16-bit, 2 24-bit when the driver has it
    RqTarget* sharedDepth;
    uint32_t colourRenderbuffer;
    uint32_t depthRenderbuffer;
    uint32_t framebuffer;
    // Written by the render thread: 1 once the framebuffer is complete, 0 when it could not be made complete (the
    // target then selects the screen instead). Read after RenderQueue::Finish.
    uint32_t complete;
    // Render thread: which of colour (1) and depth (2) still hold just their last full clear, and its values; depth
    // is not followed for a target whose depth buffer is shared.
    uint32_t cleared;
    float clearedColour[4];
    float clearedDepth;
    uint32_t depthShared;
};

// Writer thread.
RqTarget* RqTargetCreate(uint32_t width, uint32_t height, uint32_t hasAlpha, uint32_t depthMode);
RqTarget* RqTargetCreateSharedDepth(uint32_t width, uint32_t height, uint32_t hasAlpha, RqTarget* other);
void RqTargetSelect(RqTarget* target, uint32_t force);
void RqTargetDelete(RqTarget* target);
void RqSetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void RqClear(uint32_t flags, const float colour[4], float depth, uint32_t stencil);

// Render thread: back to the start state (screen selected, caches unknown; no culling, depth test, scissor, blend
// or depth bias).
void RqRenderStatesReset();
// Render thread: the selected target is drawn into.
void RqTargetNoteDraw();
