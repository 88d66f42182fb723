#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "OS/ui/UiTypes.h"

// Fonts of the view layer, rasterised with FreeType from TrueType files. One file per face serves every size.

struct UiGlyph {
    int32_t width = 0, height = 0;   // coverage bitmap size in pixels
    int32_t left = 0, top = 0;       // bitmap offset from the pen position (top: above the baseline)
    float advance = 0.0f;            // pixels
    std::vector<uint8_t> coverage;   // width x height, 0..255
};

class UiFont {
public:
    // The file a face is loaded from; the system's DejaVu Sans (Bold) unless set.
    static void SetFaceFile(const std::string& path, UiFontFace face = UiFontFace::Sans);
    // The font of that face and size in points (shared, lives until UiFont::ReleaseAll); null when the face cannot
    // be loaded.
    static UiFont* Get(float pointSize, UiFontFace face = UiFontFace::Sans);
    static void ReleaseAll();

    float pointSize() const { return m_pointSize; }
    float lineHeight() const { return m_lineHeight; }
    float ascent() const { return m_ascent; }

    // Glyph of a code point at this size scaled by `scale` pixels per point; cached.
    const UiGlyph& glyph(uint32_t codePoint, float scale = 1.0f);
    float advance(uint32_t codePoint) { return glyph(codePoint).advance; }

    struct Line {
        size_t begin = 0, end = 0;   // byte range of the text
        float width = 0.0f;
    };
    // Word-wrapped lines of the text within `width` points (explicit line breaks kept; a word wider than the width
    // is broken between characters).
    std::vector<Line> wrap(std::string_view text, float width);
    // The size of the wrapped text: widest line by line count x line height. The height is not cut to any bound.
    UiSize measure(std::string_view text, float width);
    float lineWidth(std::string_view text);

    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;
    ~UiFont();

private:
    UiFont() = default;
    bool load(float pointSize, UiFontFace face);

    void* m_ftFace = nullptr;
    float m_pointSize = 0.0f, m_lineHeight = 0.0f, m_ascent = 0.0f;
    std::map<uint64_t, UiGlyph> m_glyphs;
};

// Next code point of UTF-8 text at `pos` (advanced); U+FFFD for a broken sequence.
uint32_t UiNextCodePoint(std::string_view text, size_t& pos);
