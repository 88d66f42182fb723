#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

// INTERIM: the text renderer's state and queue; the state is kept, nothing is drawn.
class CTextRenderer {
public:
    static uint8_t fadeAlpha;
    static float scale;
    static void InitFrame();
    static void DrawQueuedText();
    static void ReleaseFonts();
    // INTERIM: queued strings are counted and the last one kept (text, position, scale); none is drawn yet.
    static void DrawString(const uint16_t* text, float x, float y);
    inline static int32_t queuedStrings = 0;
    inline static const uint16_t* lastText = nullptr;
    inline static float lastX = 0.0f, lastY = 0.0f, lastScale = 0.0f;
    // INTERIM: the width of a text (its first word, or the whole text) at the current scale; no font metrics
    // yet, so every text measures 0.
    static float MeasureWidth(const uint16_t* text, int32_t wholeText, int32_t scriptStyle);
    static float GetLineHeight();
    static void SetAlignment(int32_t alignment);
    static void SetBox(int32_t on, int32_t framed);
    static void SetBoxColour(CColourRgba colour);
    static void SetFadeAlpha(uint8_t alpha);
    static void SetFullJustify(int32_t on);
    static void SetOutlineSize(int32_t size);
    static void SetProportionalSpacing(int32_t on);
    static void SetShadowColour(CColourRgba colour);
    static void SetTextColour(CColourRgba colour);
    static void SetTextScale(float s);
    static void SetTypeface(int32_t typeface);
    static void SetWrapLimit(float x);
    // INTERIM: the language-dependent set-up and the fonts; the language and the widths are kept, no font is read.
    inline static int32_t language = -1;
    inline static float wrapWidth = 0.0f;
    inline static float centreWidth = 0.0f;
    inline static int32_t shadowOffset = 0;
    static void SetUpForLanguage(int32_t lang) { language = lang; }
    static void LoadFonts() {}
    static void SetWrapWidth(float width) { wrapWidth = width; }
    static void SetCentreWidth(float width) { centreWidth = width; }
    static void SetShadowOffset(int32_t offset) { shadowOffset = offset; }
};
