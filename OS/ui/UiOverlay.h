#pragma once
#include <cstdint>

class UiWindow;

// The view layer over the game frame. The UI thread paints the key window into a raster when the view tree has
// changed (UiOverlayPaint); the thread that presents draws the latest raster over the frame with GL ES just
// before the buffer swap (UiOverlayDraw, installed as the GL context's overlay hook).

// Paints the window, `scale` pixels per point, when anything changed since the last paint (or `force`).
// Returns true when it painted.
bool UiOverlayPaint(UiWindow& window, int32_t pixelWidth, int32_t pixelHeight, float scale, bool force = false);
// Draws the latest raster over the bound framebuffer (viewport 0, 0, width, height), keeping the GL state the
// game relies on. Nothing happens when the raster is empty or clear. Needs a current GL context.
void UiOverlayDraw(int32_t viewportWidth, int32_t viewportHeight);
// Drops the raster and the GL objects (with the context current) or just forgets them (context gone).
void UiOverlayReset(bool deleteGLObjects);
// Installs the overlay as the draw step of every present.
void UiOverlayInstall();
// Premultiplied RGBA of one raster pixel (tests); 0 outside.
uint32_t UiOverlayPixel(int32_t x, int32_t y);
