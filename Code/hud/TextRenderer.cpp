#include "Code/hud/TextRenderer.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"

namespace {

// Line-start punctuation of the Japanese atlas (0x3002 is listed twice; a glyph is listed once).
constexpr uint16_t kPunctuationCodes[9] = {0x3002, 0x0141, 0x3001, 0x3002, 0x30FB, 0x300D, 0x003A, 0x003F, 0x0029};

bool StartsWith(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

// The Latin grid glyph of glyph index g (the code minus 32) in a remap mode. Glyphs past the width table count as
// glyph 0, except the replacement space of mode 1.
uint16_t LatinGlyph(uint16_t g, int32_t mode)
{
    if (g == 63)
        g = 0;
    if (mode == 1 || mode == 2) {
        g = CTextRenderer::RemapGlyph(g, mode);
    } else if (g == 145) {
        g = 64;
    } else if (g > 155) {
        g = 0;
    }
    if (g > 207 && !(g == 208 && mode == 1))
        g = 0;
    return g;
}

uint8_t LatinWidthByte(uint16_t mapped, const CTextState& state, int32_t slot)
{
    const CFontWidths& record = CTextRenderer::fontWidths[slot == 1 ? 1 : 0];
    if (!state.proportional)
        return record.fixed;
    return mapped == 208 ? record.replacementSpace : record.proportional[mapped];
}

bool AtlasLanguage() { return CTextRenderer::russianActive || CTextRenderer::japaneseActive; }

bool InPunctuation(int32_t glyph)
{
    for (int32_t i = 0; i < CTextRenderer::punctuationCount; ++i)
        if (CTextRenderer::punctuation[i] == glyph)
            return true;
    return false;
}

void RemoveDictionarySlot(const char* name)
{
    if (!CTextureDictPool::IsCreated())
        return;
    const int32_t slot = CTextureDictPool::FindSlot(name);
    if (slot >= 0)
        CTextureDictPool::RemoveSlot(slot);
}

} // namespace

// ---- font files ---------------------------------------------------------------------------------------------------

void CTextRenderer::LoadFontsDat()
{
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open("DATA\\FONTS.DAT", "rb");
    if (!file)
        return;
    // Ids other than 0 and 1 select no record: their sections are read and dropped.
    CFontWidths* record = &fontWidths[0];
    auto readValue = [&](int32_t& value) {
        const char* line = CDataFileLoader::NextCleanLine(file);
        return line && std::sscanf(line, "%d", &value) == 1;
    };
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        char word[64] = {};
        if (std::sscanf(line, "%63s", word) != 1)
            continue;
        int32_t value = 0;
        if (std::strcmp(word, "[TOTAL_FONTS]") == 0) {
            readValue(value);
        } else if (std::strcmp(word, "[FONT_ID]") == 0) {
            if (readValue(value)) {
                const uint8_t id = static_cast<uint8_t>(value);
                record = id < 2 ? &fontWidths[id] : nullptr;
            }
        } else if (std::strcmp(word, "[REPLACEMENT_SPACE_CHAR]") == 0) {
            if (readValue(value) && record)
                record->replacementSpace = static_cast<uint8_t>(value);
        } else if (std::strcmp(word, "[UNPROP]") == 0) {
            if (readValue(value) && record)
                record->fixed = static_cast<uint8_t>(value);
        } else if (std::strcmp(word, "[PROP]") == 0) {
            for (int32_t row = 0; row < 26; ++row) {
                const char* widths = CDataFileLoader::NextCleanLine(file);
                if (!widths)
                    break;
                int32_t v[8];
                const int32_t got =
                    std::sscanf(widths, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
                for (int32_t i = 0; record && i < got; ++i)
                    record->proportional[row * 8 + i] = static_cast<uint8_t>(v[i]);
            }
        }
    }
    CFileAccess::Close(file);
}

void CTextRenderer::LoadAtlasMetrics(const char* fileName, int32_t atlasSize)
{
    atlasGlyphCount = 0;
    punctuationCount = 0;
    ideographicSpace = -1;
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open(fileName, "rb");
    if (!file)
        return;
    char line[200];
    auto nextLine = [&]() {
        if (!CFileAccess::GetTextLine(file, line, sizeof(line)))
            return false;
        size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        return true;
    };
    bool inHeader = true;
    while (inHeader && nextLine())
        if (line[0] == '5' && !StartsWith(line, "METRICS1") && !StartsWith(line, "JapaneseFont") &&
            !StartsWith(line, "RussianFont"))
            inHeader = false;
    const float size = static_cast<float>(atlasSize);
    while (!inHeader && atlasGlyphCount < kAtlasGlyphs && nextLine()) {
        if (std::strlen(line) < 10)
            break;
        int32_t code = 0, left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(line, "%d %d %d %d %d", &code, &left, &top, &right, &bottom) != 5)
            break;
        const int32_t index = atlasGlyphCount++;
        CAtlasGlyph& glyph = atlasGlyphs[index];
        glyph.code = static_cast<uint16_t>(code);
        glyph.width = right - left;
        glyph.height = bottom - top;
        const float l = left / size, t = top / size, r = right / size, b = bottom / size;
        const float corners[8] = {l, t, r, t, l, b, r, b};
        std::memcpy(glyph.corners, corners, sizeof(corners));
        if (!japaneseActive)
            continue;
        for (uint16_t listed : kPunctuationCodes)
            if (glyph.code == listed) {
                punctuation[punctuationCount++] = index;
                break;
            }
        if (glyph.code == 0x3000)
            ideographicSpace = index;
    }
    CFileAccess::Close(file);
}

// ---- language switches --------------------------------------------------------------------------------------------

void CTextRenderer::LoadLatinFonts()
{
    if (fontSprites[0].texture && fontSprites[1].texture)
        return;
    if (!CTextureDictPool::IsCreated())
        return;
    int32_t slot = CTextureDictPool::FindSlot("fonts");
    if (slot < 0) {
        slot = CTextureDictPool::AddSlot("fonts", "txd", 0);
        if (slot < 0)
            return;
        CTextureDictPool::LoadSlot(slot);
        CTextureDictPool::AddRef(slot);
    }
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(slot, "txd");
    fontSprites[0].SetTextureWithMask("font2", "font2m");
    fontSprites[1].SetTextureWithMask("font1", "font1m");
    CTextureDictPool::PopCurrent();
}

void CTextRenderer::ResetFontFlags()
{
    japaneseActive = 0;
    russianActive = 0;
    latinActive = 0;
}

void CTextRenderer::UseLatinFonts()
{
    if (!fontsEnabled || latinActive)
        return;
    ResetFontFlags();
    latinActive = 1;
    LoadLatinFonts();
    fontSprites[2].Delete();
}

void CTextRenderer::UseRussianFont()
{
    if (!fontsEnabled || russianActive)
        return;
    ResetFontFlags();
    LoadLatinFonts();
    LoadAtlasMetrics("Textures\\Fonts\\RussianFont.met", 512);
    fontSprites[2].SetTexture("Textures\\Fonts\\RussianFont.png");
    russianActive = 1;
}

void CTextRenderer::UseJapaneseFont()
{
    if (!fontsEnabled || japaneseActive)
        return;
    ResetFontFlags();
    LoadLatinFonts();
    japaneseActive = 1;
    fontSprites[2].SetTexture("Textures\\Fonts\\JapaneseFont.png");
    LoadAtlasMetrics("Textures\\Fonts\\JapaneseFont.met", 1024);
}

void CTextRenderer::ReleaseFonts()
{
    fontSprites[0].Release();
    fontSprites[1].Release();
    // The atlas image is the sprite's own texture: it goes with the other fonts.
    fontSprites[2].Release();
    RemoveDictionarySlot("fonts");
    for (int32_t i = 1; i <= 4; ++i)
        buttonSprites[i].Release();
    RemoveDictionarySlot("ps2btns");
}

// ---- glyphs and widths --------------------------------------------------------------------------------------------

uint16_t CTextRenderer::RemapGlyph(uint16_t g, int32_t mode)
{
    if (mode == 1) {
        switch (g) {
        case 26: return 154;
        case 8:
        case 9: return static_cast<uint16_t>(g + 86);
        case 1: return 208;
        case 4: return 93;
        case 6: return 10;
        case 7: return 206;
        case 14: return 207;
        case 31: return 91;
        case 62: return 32;
        case 143: return 205;
        default: break;
        }
    } else if (mode == 2) {
        switch (g) {
        case 6: return 206;
        case 31: return 91;
        case 62: return 62;
        case 143: return 205;
        default: break;
        }
    }
    if (g >= 16 && g <= 25)
        return static_cast<uint16_t>(g + 128);
    if (g >= 33 && g <= 58)
        return static_cast<uint16_t>(g + 122);
    if (g >= 65 && g <= 90)
        return static_cast<uint16_t>(g + 90);
    if (g >= 96 && g <= 118)
        return static_cast<uint16_t>(g + 85);
    if (g >= 119 && g <= 140)
        return static_cast<uint16_t>(g + 62);
    if (g == 141 || g == 142)
        return 204;
    return g;
}

uint16_t CTextRenderer::MapGlyph(uint16_t code, int32_t slot, int32_t remapMode)
{
    const uint16_t g = static_cast<uint16_t>(code - 32);
    if (slot == 2 && AtlasLanguage())
        return g;
    return LatinGlyph(g, remapMode);
}

int32_t CTextRenderer::AtlasRecord(uint16_t code)
{
    const int32_t count = atlasGlyphCount;
    int32_t record;
    if (code >= 0x80B4 && code <= 0x80B6)
        record = count - 3 + (code - 0x80B4);
    else if (code & 0x8000)
        record = code & 0x7FFF;
    else if ((record = static_cast<uint16_t>(code - 32)) >= count)
        record = 32;
    return record >= 0 && record < count ? record : -1;
}

float CTextRenderer::GetAtlasGlyphWidth(uint16_t code, bool japanese)
{
    const uint16_t g = static_cast<uint16_t>(code - 32);
    if (code == 32 || (ideographicSpace >= 0 && g == ideographicSpace))
        return 15.0f;
    if (japanese) {
        switch (code) {
        case '!':
        case ',':
        case '/':
        case '?':
        case '\\': return 20.0f;
        case '$':
        case '.':
        case ':': break;
        default:
            if (InPunctuation(g))
                return 20.0f;
            break;
        }
    }
    const int32_t record = AtlasRecord(code);
    if (record < 0)
        return 0.0f;
    float width = static_cast<float>(atlasGlyphs[record].width);
    if (russianActive && code < 128 && creditsWidening)
        width *= 1.5f;
    return width;
}

float CTextRenderer::GetCharWidth(uint16_t glyph, bool useDrawingState)
{
    const int32_t slot = current.fontSlot;
    if (slot == 2 && AtlasLanguage()) {
        const CTextState& state = useDrawingState ? drawing : current;
        const float width = GetAtlasGlyphWidth(static_cast<uint16_t>(glyph + 32), japaneseActive != 0);
        return state.scaleX * (width + state.outlineSize);
    }
    const uint16_t mapped = LatinGlyph(glyph, current.remapMode);
    return current.scaleX * (LatinWidthByte(mapped, current, slot) + current.outlineSize);
}

void CTextRenderer::DrawGlyph(uint16_t glyph, float x, float y)
{
    const CTextState& s = drawing;
    const bool atlas = s.fontSlot == 2 && (russianActive || (japaneseActive && atlasText));
    const uint16_t code = static_cast<uint16_t>(glyph + 32);
    float width;
    if (atlas)
        width = s.scaleX * (GetAtlasGlyphWidth(code, japaneseActive != 0) + s.outlineSize);
    else
        width = s.scaleX * (LatinWidthByte(LatinGlyph(glyph, s.remapMode), s, s.fontSlot) + s.outlineSize);
    if (y < -(18.0f * s.scaleY) || y > static_cast<float>(renderHeight) || x < -width ||
        x > static_cast<float>(renderWidth) || pendingIcon)
        return;
    if (glyph == 63)
        glyph = 0;

    if (atlas) {
        const uint16_t source = static_cast<uint16_t>(glyph + 32);
        const int32_t record = AtlasRecord(source);
        if (record < 0)
            return;
        const float w = GetAtlasGlyphWidth(source, japaneseActive != 0);
        const float* c = atlasGlyphs[record].corners;
        const float uv[8] = {c[0], c[1], c[2], c[3], c[6], c[7], c[4], c[5]};
        CScreenSprite::QueueQuad(CScreenRect{x, y + 16.0f * s.scaleY, x + w * s.scaleX, y}, s.colour, uv);
        return;
    }

    if (s.remapMode == 1 && glyph == 208)
        glyph = 0;
    if (glyph == 0 || glyph > 207)
        return;
    const float u0 = static_cast<float>(glyph % 16) / 16.0f;
    const float vt = static_cast<float>(glyph / 16) / 12.8f;
    const float u1 = u0 + 0.0625f - 0.001f;
    float top = y, height = 20.0f * s.scaleY;
    float uv[8];
    if (s.slope != 0.0f) {
        top = y + 0.015f;
        const float sloped[8] = {u0, vt + 0.00055f, u1, vt + 0.0121f, u1, vt + 0.086025f, u0, vt + 0.069125f};
        std::memcpy(uv, sloped, sizeof(uv));
    } else if (glyph < 192) {
        const float level[8] = {u0, vt + 0.0021f, u1, vt + 0.0021f, u1, vt + 0.078125f - 0.0021f,
                                u0, vt + 0.078125f - 0.0021f};
        std::memcpy(uv, level, sizeof(uv));
    } else {
        height = 16.0f * s.scaleY;
        const float lastRow[8] = {u0, vt + 0.0021f, u1, vt + 0.0021f, u1, vt + 0.078125f - 0.015f,
                                  u0, vt + 0.078125f - 0.016f};
        std::memcpy(uv, lastRow, sizeof(uv));
    }
    CScreenSprite::QueueQuad(CScreenRect{x, top + height, x + 32.0f * s.scaleX, top}, s.colour, uv);
}

// ---- text state ---------------------------------------------------------------------------------------------------

void CTextRenderer::SetTextColour(CColourRgba colour)
{
    if (fadeAlpha < 255)
        colour.a = static_cast<uint8_t>(static_cast<int32_t>(fadeAlpha * colour.a / 255.0f));
    current.colour = colour;
}

void CTextRenderer::SetTextScale(float s)
{
    current.scaleY = s;
    current.scaleX = 0.54f * s;
}

void CTextRenderer::SetTypeface(int32_t typeface)
{
    // Slot and remap mode by style: Latin languages, then Russian or Japanese.
    static const uint8_t kLatin[7][2] = {{0, 0}, {1, 0}, {0, 2}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    static const uint8_t kAtlas[7][2] = {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {0, 0}, {1, 1}, {1, 0}};
    if (typeface < 0 || typeface > 6)
        return;
    const uint8_t* choice = AtlasLanguage() ? kAtlas[typeface] : kLatin[typeface];
    current.fontSlot = choice[0];
    current.remapMode = choice[1];
}

void CTextRenderer::SetOutlineSize(int32_t size)
{
    if (size > 1 && japaneseActive)
        size = 1;
    current.outlineSize = static_cast<int8_t>(size);
    shadowOffset = 0;
}

void CTextRenderer::SetProportionalSpacing(int32_t on) { current.proportional = on ? 1 : 0; }

void CTextRenderer::SetShadowOffset(int32_t offset)
{
    shadowOffset = static_cast<int8_t>(offset);
    current.outlineSize = 0;
}

// INTERIM: no glyph queue yet; the frame start clears the pending icon and keeps the device depth range.
void CTextRenderer::InitFrame()
{
    pendingIcon = 0;
    CScreenSprite::CacheDepthRange();
}
// INTERIM: no glyph queue yet.
void CTextRenderer::DrawQueuedText() {}

void CTextRenderer::DrawString(const uint16_t* text, float x, float y)
{
    ++queuedStrings;
    lastText = text;
    lastX = x;
    lastY = y;
    lastScale = current.scaleY;
}

float CTextRenderer::MeasureWidth(const uint16_t*, int32_t, int32_t) { return 0.0f; }
// INTERIM: text state, not kept yet.
void CTextRenderer::SetAlignment(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetBox(int32_t, int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetBoxColour(CColourRgba) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetFullJustify(int32_t) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetShadowColour(CColourRgba) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetWrapLimit(float) {}
// INTERIM: text state, not kept yet.
void CTextRenderer::SetRightWrapLimit(float) {}
