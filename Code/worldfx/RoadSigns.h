#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgAtomic;
struct SgTexture;

// Road signs of model effects: one quad per text line, each with a texture rendered from the "roadsignfont" glyph
// atlas, coloured by the sign's colour index and faded with the camera distance.
class CRoadSigns {
public:
    static constexpr int32_t kFontRows = 27;
    static constexpr int32_t kMaxLines = 4;
    static constexpr int32_t kNameChars = 10;
    static constexpr uint32_t kFontFilterAddressing = 0x3301;
    static constexpr int32_t kLineRasterFlags = 0x1504;
    static constexpr uint32_t kGeometryFlags = 78;
    static constexpr float kFadeStart = 1600.0f;     // 40 units, squared
    static constexpr float kDrawLimit = 250000.0f;   // 500 units, squared
    // The font read at start-up, from this dictionary.
    static constexpr const char* kDictionary = "particle";
    static constexpr const char* kFontName = "roadsignfont";

    // The font stays locked for reading while the game runs.
    inline static SgTexture* font = nullptr;
    inline static uint8_t* fontPixels = nullptr;

    // Reads "roadsignfont" from "particle" and locks it; false when the lock fails (or the atlas is too small).
    static bool Init();
    static void Shutdown();
    // A sign of 1 to 4 lines (null lines read as " ") of n characters each: its atomic on an identity frame of its
    // own, or null.
    static SgAtomic* CreateSign(int32_t lineCount, const char* line0, const char* line1, const char* line2,
                                const char* line3, int32_t charsPerLine, int32_t colourIndex, float width,
                                float height);
    static SgAtomic* CreateSignAtomic(int32_t lineCount, const char* const lines[kMaxLines], int32_t charsPerLine,
                                      int32_t colourIndex, float width, float height);
    // Draws the sign faded by its distance from the camera; nothing beyond 500 units.
    static void RenderSign(SgAtomic* atomic, const CVec3& cameraPosition);
    // The alpha of a sign at squared distance d2; -1 when it is not drawn.
    static int32_t FadeAlpha(float d2);
    static void SetMaterialAlpha(SgAtomic* atomic, uint8_t alpha);
    // A line texture of n glyphs (blanks after the text's end), named by its first 10 characters; null on failure.
    static SgTexture* BuildLineTexture(const char* text, int32_t charsPerLine);
    // Byte offset of a character's glyph in the font at the given row stride.
    static int32_t GlyphOffset(char c, int32_t stride);
};
