#include "Code/hud/ScreenSprite.h"

// INTERIM: empty hook.
void CScreenSprite::FrameHook() {}
// INTERIM: no sprite batch yet.
void CScreenSprite::BeginFrame() {}
// INTERIM: no sprite batch yet.
void CScreenSprite::DrawRect(float, float, float, float, CColourRgba) {}
// INTERIM: no sprite batch yet.
void CScreenSprite::DrawRectGradient(float, float, float, float, CColourRgba, CColourRgba, CColourRgba, CColourRgba) {}

void CScreenSprite::QueueRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                     float y, float depth, float halfWidth, float halfHeight, float, float angle)
{
    ++queuedQuads;
    lastQuad = Quad{r, g, b, intensity, alpha, x, y, depth, halfWidth, halfHeight, angle};
}
