#include "Code/hud/widgets/GaugeWidgets.h"

#include <algorithm>
#include <cmath>

#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"

namespace {

constexpr float kPi = 3.14159265358979f;

} // namespace

// ---- CTouchProgressRing ----

CTouchProgressRing::CTouchProgressRing(const char* textureName, uint8_t large, CColourRgba colour, uint8_t owner)
    : largeRadius(large), ringColour(colour), ownerDraws(owner)
{
    if (textureName) {
        CTouchControls::ActivateMobileTextures();
        ringSprite.SetTexture(textureName);
        CTouchControls::DeactivateMobileTextures();
    }
    next = first;
    if (first)
        first->prev = this;
    first = this;
}

CTouchProgressRing::~CTouchProgressRing()
{
    if (prev)
        prev->next = next;
    else
        first = next;
    if (next)
        next->prev = prev;
    ringSprite.Release();
}

int32_t CTouchProgressRing::SegmentCount() const
{
    if (progress <= 0.0f)
        return 0;
    return static_cast<int32_t>(std::max(16.0f * progress, 1.0f));
}

void CTouchProgressRing::Draw() const
{
    const int32_t k = SegmentCount();
    if (k == 0 || !ringSprite.texture)
        return;
    const float width = ringRect.right - ringRect.left;
    const float height = ringRect.bottom - ringRect.top;
    const float cx = (ringRect.left + ringRect.right) * 0.5f;
    const float cy = (ringRect.bottom + ringRect.top) * 0.5f;
    const float r = width * (largeRadius ? 0.6f : 0.5f);
    CScreenVertex vertices[16 * 3];
    auto vertex = [&](float x, float y) {
        CScreenVertex v;
        v.x = x;
        v.y = y;
        v.z = CScreenSprite::screenDepth + 1.0f;
        v.recipW = CScreenSprite::screenRecipW;
        v.colour = ringColour;
        v.u = width != 0.0f ? (x - ringRect.left) / width : 0.5f;
        v.v = height != 0.0f ? (y - ringRect.top) / height : 0.5f;
        return v;
    };
    for (int32_t j = 0; j < k; ++j) {
        const float a1 = static_cast<float>(j + 1) * kPi / 8.0f - kPi / 2.0f;
        const float a0 = static_cast<float>(j) * kPi / 8.0f - kPi / 2.0f;
        vertices[3 * j] = vertex(cx, cy);
        vertices[3 * j].u = 0.5f;
        vertices[3 * j].v = 0.5f;
        vertices[3 * j + 1] = vertex(cx + r * std::cos(a1), cy + r * std::sin(a1));
        vertices[3 * j + 2] = vertex(cx + r * std::cos(a0), cy + r * std::sin(a0));
    }
    ringSprite.SetRenderTexture();
    Im2DRenderPrimitive(3, vertices, 3 * k);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
}

void CTouchProgressRing::DrawAll()
{
    for (const CTouchProgressRing* ring = first; ring; ring = ring->next)
        if (!ring->ownerDraws)
            ring->Draw();
}

// ---- CTapFeedbackRing ----

CTapFeedbackRing* CTapFeedbackRing::Create(float x, float y, const char* textureName)
{
    auto* ring = new CTapFeedbackRing();
    ring->centre = CVec2(x / static_cast<float>(renderWidth) * 640.0f, y / static_cast<float>(renderHeight) * 448.0f);
    if (textureName) {
        CTouchControls::ActivateMobileTextures();
        ring->ringSprite.SetTexture(textureName);
        CTouchControls::DeactivateMobileTextures();
    }
    ring->prev = last;
    if (last)
        last->next = ring;
    else
        first = ring;
    last = ring;
    return ring;
}

void CTapFeedbackRing::UpdateAll()
{
    const float dt = static_cast<float>(CTouchControls::frameTime);
    const float sx = static_cast<float>(renderWidth) / 640.0f;
    const float sy = static_cast<float>(renderHeight) / 448.0f;
    for (CTapFeedbackRing* ring = first; ring;) {
        CTapFeedbackRing* following = ring->next;
        ring->ringSize += dt * ring->growSpeed;
        ring->growSpeed = std::max(ring->growSpeed - 250.0f * dt, 25.0f);
        const float cx = ring->centre.x * sx, cy = ring->centre.y * sy;
        const float half = ring->ringSize * sx;
        ring->drawRect = {cx - half, cy + half, cx + half, cy - half};
        if (ring->ringSize > 60.0f) {
            if (ring->prev)
                ring->prev->next = ring->next;
            else
                first = ring->next;
            if (ring->next)
                ring->next->prev = ring->prev;
            else
                last = ring->prev;
            ring->ringSprite.Release();
            delete ring;
        }
        ring = following;
    }
}

uint8_t CTapFeedbackRing::Alpha() const
{
    if (ringSize <= 30.0f)
        return 128;
    return static_cast<uint8_t>(std::clamp((1.0f - (ringSize - 30.0f) / 30.0f) * 128.0f, 0.0f, 128.0f));
}

void CTapFeedbackRing::DrawAll()
{
    for (const CTapFeedbackRing* ring = first; ring; ring = ring->next) {
        if (!ring->ringSprite.texture)
            continue;
        const CWidgetRect& r = ring->drawRect;
        ring->ringSprite.Draw(CScreenRect{r.left, r.bottom, r.right, r.top}, CColourRgba(255, 255, 255, ring->Alpha()));
    }
}

void CTapFeedbackRing::DeleteAll()
{
    while (first) {
        CTapFeedbackRing* ring = first;
        first = ring->next;
        ring->ringSprite.Release();
        delete ring;
    }
    last = nullptr;
}
