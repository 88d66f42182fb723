#include "Code/hud/ScreenSprite.h"

#include <cstring>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"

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

void CScreenSprite::SetTexture(const char* name)
{
    Release();
    if (!name || !SgEngineIsOpen())
        return;
    const size_t length = std::strlen(name);
    if (length > 3 && std::strcmp(name + length - 3, "png") == 0)
        return;
    texture = SgTextureRead(name, nullptr);
}

void CScreenSprite::Release()
{
    if (texture && SgEngineIsOpen())
        SgTextureDestroy(texture);
    texture = nullptr;
}

void CScreenSprite::DrawQuadUV(float left, float bottom, float right, float top, CColourRgba colour,
                               const float uv[8]) const
{
    ++uvQuads;
    lastUvQuad.left = left;
    lastUvQuad.bottom = bottom;
    lastUvQuad.right = right;
    lastUvQuad.top = top;
    lastUvQuad.colour = colour;
    std::memcpy(lastUvQuad.uv, uv, sizeof lastUvQuad.uv);
}
