#include "Code/hud/TextRenderer.h"

uint8_t CTextRenderer::fadeAlpha = 255;
float CTextRenderer::scale = 1.0f;
// INTERIM: no glyph queue yet.
void CTextRenderer::InitFrame() {}
// INTERIM: no glyph queue yet.
void CTextRenderer::DrawQueuedText() {}
// INTERIM: no fonts yet.
void CTextRenderer::ReleaseFonts() {}
void CTextRenderer::DrawString(const uint16_t* text, float x, float y)
{
    ++queuedStrings;
    lastText = text;
    lastX = x;
    lastY = y;
    lastScale = scale;
}

float CTextRenderer::MeasureWidth(const uint16_t*, int32_t, int32_t) { return 0.0f; }
// INTERIM: 18 x the current scale.
float CTextRenderer::GetLineHeight() { return 18.0f * scale; }
// INTERIM: text state, not kept yet.
void CTextRenderer::SetAlignment(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetBox(int32_t, int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetBoxColour(CColourRgba) {}
// INTERIM: the global fade alpha is kept.
void CTextRenderer::SetFadeAlpha(uint8_t alpha) { fadeAlpha = alpha; }
// INTERIM: text state, not kept yet.
void CTextRenderer::SetFullJustify(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetOutlineSize(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetProportionalSpacing(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetShadowColour(CColourRgba) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetTextColour(CColourRgba) {}
// INTERIM: the scale is kept for the line height.
void CTextRenderer::SetTextScale(float s) { scale = s; }
// INTERIM: text state, not kept yet.
void CTextRenderer::SetTypeface(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetWrapLimit(float) {}
