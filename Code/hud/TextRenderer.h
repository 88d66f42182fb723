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

// A text state as the fonts and the glyph loop read it: the current one, or the one of the line being drawn.
struct CTextState {
    CColourRgba colour{255, 255, 255, 0};
    float scaleX = 0.54f;
    float scaleY = 1.0f;
    float slope = 0.0f;
    float slopeRefX = 0.0f;
    float slopeRefY = 0.0f;
    uint8_t proportional = 1;
    uint8_t fontSlot = 0;
    uint8_t remapMode = 0;
    int8_t outlineSize = 0;   // the kept copy: queued with each line, it widens every character
    uint8_t copy = 0;         // set while shadow or outline copies are queued
    float gap = 0.0f;         // the justification gap after each space (drawing only)
};

// The head of a line in the glyph queue; the line's 16-bit characters, a terminator and padding to 4 bytes follow.
struct CQueuedLine {
    uint32_t unused0;
    float x, y;
    float scaleX, scaleY;
    CColourRgba colour;
    float gap;
    float slope;
    float slopeRefX, slopeRefY;
    uint8_t copy;
    uint8_t remapMode;
    uint8_t proportional;
    uint8_t unused43;
    uint16_t fontSlot;
    int8_t outlineSize;
    uint8_t unused47;
};
static_assert(sizeof(CQueuedLine) == 48);

class CTextRenderer {
public:
    // ---- fonts ----

    static constexpr int32_t kAtlasGlyphs = 1800;
    static constexpr int32_t kButtonSprites = 15;

    // The Latin fonts of slots 0 and 1 with their masks, from this dictionary of the "txd" database.
    static constexpr const char* kFontDictionary = "fonts";
    static constexpr const char* kFontTextures[2] = {"font2", "font1"};
    static constexpr const char* kFontMasks[2] = {"font2m", "font1m"};
    // Slots 0 and 1 the Latin fonts, slot 2 the atlas of the active atlas language.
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
    // 18 x scale y of the current state, or of the line being drawn.
    static float GetLineHeight(bool useDrawingState = false)
    {
        return 18.0f * (useDrawingState ? drawing.scaleY : current.scaleY);
    }

    // ---- layout state ----

    static constexpr int32_t kQueueBytes = 1024;
    static constexpr int32_t kMaxLineChars = 487;
    static constexpr int32_t kMeasureChars = 399;
    static constexpr int32_t kCarryChars = 400;
    static constexpr int32_t kStripChars = 255;

    inline static uint8_t fullJustify = 0;
    inline static uint8_t centre = 0;
    inline static uint8_t right = 0;
    inline static uint8_t box = 0;          // for the next string only
    inline static uint8_t boxFramed = 0;
    inline static CColourRgba boxColour{128, 128, 128, 128};
    inline static float wrapLimit = 640.0f;     // right edge of left-aligned text
    inline static float centreWidth = 640.0f;   // line width of centred text
    inline static float rightLimit = 0.0f;      // left edge of right-aligned text
    inline static CColourRgba shadowColour{0, 0, 0, 255};   // also the outline colour
    // The outline copy that asks for the eight copies; cleared while they are queued. The kept copy is
    // current.outlineSize.
    inline static int8_t outlineRequest = 0;
    inline static uint8_t newLine = 0;

    // The glyph queue: lines of one font slot, drawn with one texture bind.
    alignas(4) inline static uint8_t glyphQueue[kQueueBytes] = {};
    inline static int32_t queueWrite = 0;
    inline static int32_t queueSlot = -1;   // -1: none since the frame started

    static void SetAlignment(int32_t alignment);   // 0 centre, 1 left, 2 right
    static void SetWrapLimit(float x) { wrapLimit = x; }
    static void SetCentreWidth(float width) { centreWidth = width; }
    static void SetRightWrapLimit(float x) { rightLimit = x; }
    static void SetFullJustify(int32_t on) { fullJustify = on ? 1 : 0; }
    static void SetBox(int32_t on, int32_t framed)
    {
        box = on ? 1 : 0;
        boxFramed = framed ? 1 : 0;
    }
    static void SetBoxColour(CColourRgba colour) { boxColour = colour; }
    static void SetShadowColour(CColourRgba colour);
    static void SetSlope(float k) { current.slope = k; }
    static void SetSlopeRefPoint(float x, float y)
    {
        current.slopeRefX = x;
        current.slopeRefY = y;
    }

    // ---- drawing and measuring ----

    static void InitFrame();
    // Lays out and queues a text: (x, y) is the top-left of the first line (left), its centre x (centred) or its
    // right edge (right aligned). An empty text or one beginning with '*' draws nothing.
    static void DrawString(const uint16_t* text, float x, float y);
    static void DrawStringAbove(const uint16_t* text, float x, float y);
    static int32_t CountLines(const uint16_t* text, float x, float y);
    static CScreenRect GetTextBox(const uint16_t* text, float x, float y);
    static float MeasureWidth(const uint16_t* text, int32_t wholeText, int32_t scriptStyle);
    static float MeasureWord(const uint16_t* text, int32_t toEnd);
    static const uint16_t* FindWordEnd(const uint16_t* p);
    static void StripTokens(uint16_t* text);
    static int32_t LayoutString(bool draw, const uint16_t* text, float x, float y);
    static void PrintLine(const uint16_t* first, const uint16_t* last, float x, float y, float gap);
    // Interprets the token at p (a '~'); the letter of a colour or highlight token goes to *letter. Returns the
    // position after the closing '~'.
    static const uint16_t* ParseToken(const uint16_t* p, CColourRgba* colour, bool parseOnly, uint16_t* letter);
    static void DrawQueuedText();
};
