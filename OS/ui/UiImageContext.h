#pragma once
#include <memory>

#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiTypes.h"

struct UiImage;

// An offscreen canvas that becomes an image. The open ones form a stack of the calling thread; drawing goes to the
// top one.
struct UiImageContext {
    UiCanvas canvas;
    // Own points to pixels: `scale` pixels a point, y down from the top left.
    UiTransform toPixels;
    float scale = 1.0f;
};

// Opens a clear canvas of `size` points at `scale` pixels a point (a fraction of a pixel makes a whole one).
UiImageContext& UiBeginImageContext(UiSize size, float scale);
// The top canvas of this thread; null when none is open.
UiImageContext* UiCurrentImageContext();
// The top canvas's pixels as an image; null when none is open.
std::shared_ptr<UiImage> UiImageFromCurrentImageContext();
// Closes the top canvas; nothing when none is open.
void UiEndImageContext();
