/*
 * Loads FreeType faces at a point size, renders and caches their glyphs, and measures and wraps
 * UTF-8 text by summing advances. Fonts are shared, one for each face and rounded size, and owned
 * by the map here; callers hold plain pointers that end with ReleaseAll. One global mutex guards
 * the library, the font map and the face files.
 */
#include "OS/ui/UiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include <SDL2/SDL.h>

namespace {

std::mutex g_fontLock;
FT_Library g_library = nullptr;
std::string g_faceFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
std::map<std::pair<UiFontFace, int32_t>, std::unique_ptr<UiFont>> g_fonts; // by face and size x 64

std::string& FaceFile(UiFontFace face) { return g_faceFiles[face == UiFontFace::SansBold ? 1 : 0]; }

} // namespace

// Needs pos below the size, since the first byte is read unchecked. It moves pos by at least one
// byte even on malformed input, so callers' loops end. The bytes E2 82 AC give 0x2, then 0x82,
// then 0x20AC.
uint32_t UiNextCodePoint(std::string_view s, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t c = byte(pos++);
    if (c < 0x80)
        return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
        cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0)
        cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0)
        cp = c & 0x07, extra = 3;
    else
        return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks a sequence is not consumed and starts the next code point: C3 41
        // gives U+FFFD, then 'A'.
        if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (byte(pos++) & 0x3F);
    }
    return cp;
}

void UiFont::SetFaceFile(const std::string& path, UiFontFace face)
{
    // Drops the fonts made from the old file, which also ends pointers handed out by Get. It comes
    // before the lock because ReleaseAll takes the same mutex, which is not recursive.
    ReleaseAll();
    std::lock_guard<std::mutex> lock(g_fontLock);
    FaceFile(face) = path;
}

UiFont* UiFont::Get(float pointSize, UiFontFace face)
{
    // The negated comparison also turns away NaN.
    if (!(pointSize > 0.0f) || pointSize > 1000.0f)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_fontLock);
    // Sizes are keyed in 1/64 points, so 12.5 becomes 800 and sizes that round alike share a font.
    const std::pair<UiFontFace, int32_t> key{face, int32_t(std::lround(pointSize * 64.0f))};
    auto it = g_fonts.find(key);
    if (it != g_fonts.end())
        return it->second.get();
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return nullptr;
    }
    std::unique_ptr<UiFont> font(new UiFont());
    // Runs under the lock taken above. A failed load is not stored, so the next call tries again.
    if (!font->load(pointSize, face))
        return nullptr;
    UiFont* result = font.get();
    g_fonts[key] = std::move(font);
    return result;
}

void UiFont::ReleaseAll()
{
    std::lock_guard<std::mutex> lock(g_fontLock);
    // The fonts go before the library: their destructors release faces that FT_Done_FreeType would
    // otherwise have destroyed already.
    g_fonts.clear();
    if (g_library) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

UiFont::~UiFont()
{
    if (m_ftFace)
        FT_Done_Face(static_cast<FT_Face>(m_ftFace));
}

bool UiFont::load(float pointSize, UiFontFace which)
{
    FT_Face face = nullptr;
    const std::string& file = FaceFile(which);
    if (FT_New_Face(g_library, file.c_str(), 0, &face) != 0) {
        SDL_Log("font: cannot load %s", file.c_str());
        return false;
    }
    m_ftFace = face;
    m_pointSize = pointSize;
    // At 72 dpi one point is one pixel. FreeType counts in 1/64 units, hence the factor here and
    // the divisions below.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pointSize * 64.0f)), 72, 72);
    m_ascent = float(face->size->metrics.ascender) / 64.0f;
    m_lineHeight = std::ceil(float(face->size->metrics.height) / 64.0f);
    return true;
}

const UiGlyph& UiFont::glyph(uint32_t codePoint, float scale)
{
    // Scales are cached in steps of 1/16, so 1.5 becomes 24; it fills the key's upper half, above
    // the code point.
    const int32_t scaleKey = int32_t(std::lround(scale * 16.0f));
    const uint64_t key = (uint64_t(uint32_t(scaleKey)) << 32) | codePoint;
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return it->second;
    // The entry exists before rendering, so a character that fails to load is not tried again.
    UiGlyph& g = m_glyphs[key];
    std::lock_guard<std::mutex> lock(g_fontLock);
    FT_Face face = static_cast<FT_Face>(m_ftFace);
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(m_pointSize * scale * 64.0f)), 72, 72);
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.width = int32_t(bm.width);
        g.height = int32_t(bm.rows);
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.advance = float(face->glyph->advance.x) / 64.0f;
        // Only 8-bit grey bitmaps are copied; otherwise the glyph has no pixels but keeps its
        // advance.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
            g.coverage.resize(size_t(g.width) * size_t(g.height));
            // Copied row by row, as pitch, the distance between rows, may differ from the width.
            for (int32_t y = 0; y < g.height; ++y)
                for (int32_t x = 0; x < g.width; ++x)
                    g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = bm.buffer[y * bm.pitch + x];
        } else {
            g.width = g.height = 0;
        }
    }
    // The face is shared by all scales, so it goes back to its base size after each rendering.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(m_pointSize * 64.0f)), 72, 72);
    // Layout uses advances at scale 1, divided back when asked at another scale.
    g.advance /= scale;
    return g;
}

float UiFont::lineWidth(std::string_view text)
{
    float w = 0.0f;
    for (size_t pos = 0; pos < text.size();)
        w += advance(UiNextCodePoint(text, pos));
    return w;
}

// Breaks greedily at blanks and returns byte ranges into the text. With advances of 10 and a width
// of 40, "aa bb" reaches 50 at the last b, so it gives bytes 0 to 2 and 3 to 5, each 20 wide.
std::vector<UiFont::Line> UiFont::wrap(std::string_view text, float width)
{
    std::vector<Line> lines;
    size_t pos = 0;
    // The end position counts too, so "a\n" yields a second, empty line and empty text yields one.
    while (pos <= text.size()) {
        // One paragraph up to the next line break.
        size_t paraEnd = text.find('\n', pos);
        if (paraEnd == std::string_view::npos)
            paraEnd = text.size();
        size_t lineBegin = pos;
        float lineW = 0.0f;
        size_t lastBreak = std::string_view::npos; // byte index of the last blank on the line
        float widthAtBreak = 0.0f;
        size_t i = pos;
        while (i < paraEnd) {
            const size_t charBegin = i;
            const uint32_t cp = UiNextCodePoint(text, i);
            const float adv = advance(cp);
            if (cp == ' ') {
                lastBreak = charBegin;
                widthAtBreak = lineW;
            }
            // A line's first character is accepted even when wider than the width, so every pass
            // makes progress.
            if (lineW + adv > width && charBegin > lineBegin && cp != ' ') {
                if (lastBreak != std::string_view::npos && lastBreak > lineBegin) {
                    lines.push_back({lineBegin, lastBreak, widthAtBreak});
                    // Steps back to just after the blank, so the word that did not fit is measured
                    // again on the new line.
                    i = lastBreak + 1;
                } else {
                    // A word with no blank before it on the line is cut ahead of the character
                    // that does not fit.
                    lines.push_back({lineBegin, charBegin, lineW});
                    i = charBegin;
                }
                while (i < paraEnd && text[i] == ' ')
                    ++i;
                lineBegin = i;
                lineW = 0.0f;
                lastBreak = std::string_view::npos;
                continue;
            }
            lineW += adv;
        }
        // Trailing blanks do not count towards the width.
        size_t end = paraEnd;
        while (end > lineBegin && text[end - 1] == ' ') {
            --end;
            lineW -= advance(' ');
        }
        lines.push_back({lineBegin, end, lineW});
        if (paraEnd >= text.size())
            break;
        pos = paraEnd + 1;
    }
    return lines;
}

UiSize UiFont::measure(std::string_view text, float width)
{
    // Without this, wrap's single empty line would give empty text a height.
    if (text.empty())
        return {0.0f, 0.0f};
    const std::vector<Line> lines = wrap(text, width);
    float w = 0.0f;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    // Lines of 20.3 and 35.2 at a line height of 14 measure 36 by 28.
    return {std::ceil(w), float(lines.size()) * m_lineHeight};
}
