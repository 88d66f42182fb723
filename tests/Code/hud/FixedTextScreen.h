/*
 * Swaps the global screen size, glyph widths and text state for fixed values, so that text
 * positions in tests follow from simple sums. Call Restore before the next Set on the same object,
 * since a second Set would save the fixed values over the real ones.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"

// A 640 x 448 screen with every glyph 10 units wide and a fresh text state; Restore puts back what Set found.
struct FixedTextScreen {
    void Set()
    {
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 448;
        std::memcpy(savedWidths, CTextRenderer::fontWidths, sizeof(savedWidths));
        for (CFontWidths& font : CTextRenderer::fontWidths) {
            std::fill(std::begin(font.proportional), std::end(font.proportional), uint8_t(10));
            font.fixed = 10;
            font.replacementSpace = 10;
        }
        CTextRenderer::ResetFontFlags();
        // ResetFontFlags clears this flag too, so it has to be set afterwards.
        CTextRenderer::latinActive = 1;
        CTextRenderer::current = CTextState{};
    }

    void Restore()
    {
        CTextRenderer::current = CTextState{};
        CTextRenderer::drawing = CTextState{};
        std::memcpy(CTextRenderer::fontWidths, savedWidths, sizeof(savedWidths));
        // Quads still queued by one test would otherwise be counted in the next.
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }

    int32_t savedWidth = 0, savedHeight = 0;
    CFontWidths savedWidths[2] = {};
};
