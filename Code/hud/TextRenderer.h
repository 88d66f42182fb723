#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/hud/ScreenSprite.h"

// Width record of a Latin font, filled from FONTS.DAT.
struct CFontWidths {
    uint8_t proportional[208];
    uint8_t replacementSpace;   // the width of glyph 208, which remap mode 1 puts in place of '!'
    uint8_t fixed;              // every glyph's width while proportional spacing is off
};

// One glyph of the atlas font: the code point it shows, its texture corners (top-left, top-right, bottom-left,
// bottom-right, each u then v) and its size in texture pixels.
struct CAtlasGlyph {
    uint16_t code;
    float corners[8];
    int32_t width;
    int32_t height;
};

// What the fonts read of a text state: the current one, or the one of the line being drawn.
struct CTextState {
    CColourRgba colour{255, 255, 255, 0};
    float scaleX = 0.54f;
    float scaleY = 1.0f;
    float slope = 0.0f;
    uint8_t proportional = 1;
    uint8_t fontSlot = 0;
    uint8_t remapMode = 0;
    int8_t outlineSize = 0;
};

class CTextRenderer {
public:
    // ---- fonts ----

    static constexpr int32_t kAtlasGlyphs = 1800;
    static constexpr int32_t kButtonSprites = 15;

    // Slots 0 and 1 the Latin fonts ("font2", "font1"), slot 2 the atlas of the active atlas language.
    inline static CScreenSprite fontSprites[3];
    inline static CFontWidths fontWidths[2] = {};
    inline static CAtlasGlyph atlasGlyphs[kAtlasGlyphs] = {};
    inline static int32_t atlasGlyphCount = 0;
    inline static int32_t ideographicSpace = -1;
    inline static int32_t punctuation[kAtlasGlyphs] = {};
    inline static int32_t punctuationCount = 0;
    // Button icons by icon code; the start-up loads codes 1 to 4.
    inline static CScreenSprite buttonSprites[kButtonSprites];

    // Language flags: at most one of Japanese, Russian and Latin is set.
    inline static uint8_t fontsEnabled = 0;
    inline static uint8_t japaneseActive = 0;
    inline static uint8_t russianActive = 0;
    inline static uint8_t latinActive = 0;
    // Set while a string is measured or laid out as atlas text (Japanese in slot 2).
    inline static uint8_t atlasText = 0;
    // Set by the end credits while they draw: atlas characters below 128 count 1.5 times their width in Russian.
    inline static uint8_t creditsWidening = 0;

    static void LoadFontsDat();
    static void LoadLatinFonts();
    static void UseLatinFonts();
    static void UseRussianFont();
    static void UseJapaneseFont();
    static void ResetFontFlags();
    static void ReleaseFonts();
    static void LoadAtlasMetrics(const char* fileName, int32_t atlasSize);
    // The glyph a character code maps to in the given slot and remap mode: Latin slots the grid glyph, the atlas
    // slot (while an atlas language is active) the code minus 32.
    static uint16_t MapGlyph(uint16_t code, int32_t slot, int32_t remapMode);
    static uint16_t RemapGlyph(uint16_t glyph, int32_t mode);
    // The atlas record a code selects, or -1 when the atlas has no such record.
    static int32_t AtlasRecord(uint16_t code);
    static float GetAtlasGlyphWidth(uint16_t code, bool japanese);
    static float GetCharWidth(uint16_t glyph, bool useDrawingState);
    static void DrawGlyph(uint16_t glyph, float x, float y);

    // ---- text state ----

    inline static CTextState current;
    inline static CTextState drawing;
    // The icon code a token set and the glyph loop has not drawn yet; 0 none.
    inline static int32_t pendingIcon = 0;
    inline static uint8_t fadeAlpha = 255;
    inline static int8_t shadowOffset = 0;

    static void SetTextColour(CColourRgba colour);
    static void SetTextScale(float s);
    static void SetTypeface(int32_t typeface);
    static void SetOutlineSize(int32_t size);
    static void SetProportionalSpacing(int32_t on);
    static void SetShadowOffset(int32_t offset);
    static void SetFadeAlpha(uint8_t alpha) { fadeAlpha = alpha; }
    static float GetLineHeight() { return 18.0f * current.scaleY; }

    // INTERIM: the text layout and the glyph queue; the state below is kept, nothing is drawn.
    static void InitFrame();
    static void DrawQueuedText();
    // INTERIM: queued strings are counted and the last one kept (text, position, scale); none is drawn yet.
    static void DrawString(const uint16_t* text, float x, float y);
    inline static int32_t queuedStrings = 0;
    inline static const uint16_t* lastText = nullptr;
    inline static float lastX = 0.0f, lastY = 0.0f, lastScale = 0.0f;
    // INTERIM: the width of a text (its first word, or the whole text) at the current scale; no layout yet, so
    // every text measures 0.
    static float MeasureWidth(const uint16_t* text, int32_t wholeText, int32_t scriptStyle);
    static void SetAlignment(int32_t alignment);
    static void SetBox(int32_t on, int32_t framed);
    static void SetBoxColour(CColourRgba colour);
    static void SetFullJustify(int32_t on);
    static void SetShadowColour(CColourRgba colour);
    static void SetWrapLimit(float x);
    static void SetRightWrapLimit(float x);
    // INTERIM: the layout's widths, kept as set.
    inline static float wrapWidth = 0.0f;
    inline static float centreWidth = 0.0f;
    static void SetWrapWidth(float width) { wrapWidth = width; }
    static void SetCentreWidth(float width) { centreWidth = width; }
};
