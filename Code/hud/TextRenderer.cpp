/*
 * Loads glyph widths and font textures and turns 16-bit strings into lines of glyph quads.
 * DrawString passes text to LayoutString, which measures words, picks the line breaks and hands
 * each line to PrintLine; that stores it in glyphQueue with a copy of the text state.
 * DrawQueuedText later unpacks each entry into `drawing` and queues its quads, so a change to the
 * scale or colour in `current` affects lines laid out after it, not those already queued. The
 * queue holds one font slot's lines at a time, because they are drawn with a single font texture.
 * InitFrame empties it without drawing.
 */
#include "Code/hud/TextRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/script/ScriptEngine.h"

namespace {

// Line-start punctuation of the Japanese atlas (0x3002 is listed twice; a glyph is listed once).
constexpr uint16_t kPunctuationCodes[9] = {0x3002, 0x0141, 0x3001, 0x3002, 0x30FB, 0x300D, 0x003A, 0x003F, 0x0029};

bool StartsWith(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

// The Latin grid glyph of glyph index g (the code minus 32) in a remap mode. Glyphs past the width table count as
// glyph 0, except the replacement space of mode 1.
uint16_t LatinGlyph(uint16_t g, int32_t mode)
{
    // Code 95 ('_') is treated as a space here, before the remap tables see it, so they need no
    // entry for 63.
    if (g == 63)
        g = 0;
    if (mode == 1 || mode == 2) {
        g = CTextRenderer::RemapGlyph(g, mode);
    } else if (g == 145) {
        g = 64;
    } else if (g > 155) {
        g = 0;
    }
    // The width table ends at 207, so anything larger must become 0 before it is used as an index.
    // 208 survives in mode 1 because LatinWidthByte answers it from replacementSpace instead of
    // the table.
    if (g > 207 && !(g == 208 && mode == 1))
        g = 0;
    return g;
}

// Expects a glyph that LatinGlyph has already limited: the index is not checked here. Slot 2
// shares record 0, which is what Latin text in that slot is measured with.
uint8_t LatinWidthByte(uint16_t mapped, const CTextState& state, int32_t slot)
{
    const CFontWidths& record = CTextRenderer::fontWidths[slot == 1 ? 1 : 0];
    if (!state.proportional)
        return record.fixed;
    return mapped == 208 ? record.replacementSpace : record.proportional[mapped];
}

bool AtlasLanguage() { return CTextRenderer::russianActive || CTextRenderer::japaneseActive; }

// Takes a record index into atlasGlyphs, not a character code. The list is filled while a Japanese
// metrics file is read and is empty for other languages, so the answer is then false.
bool InPunctuation(int32_t glyph)
{
    for (int32_t i = 0; i < CTextRenderer::punctuationCount; ++i)
        if (CTextRenderer::punctuation[i] == glyph)
            return true;
    return false;
}

// Does nothing when the pool does not exist or holds no dictionary of that name, so it can be
// called whether or not the fonts were loaded.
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
    if (!file) {
        CDataNeeds::LogMissing("DATA\\FONTS.DAT");
        return;
    }
    // Ids other than 0 and 1 select no record: their sections are read and dropped.
    CFontWidths* record = &fontWidths[0];
    // A value stands on the line after its keyword. On a missing or unreadable line the lambda
    // returns false and the caller leaves the record as it was.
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
            // The count is read just to step over its line; the records are chosen by [FONT_ID]
            // alone.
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
            // 26 rows of 8 give the 208 widths of glyphs 0 to 207: row 2, column 3 is glyph 2 * 8
            // + 3 = 19. The rows are consumed even when no record is selected, otherwise the main
            // loop would take them for keywords. A short row fills its first columns and leaves
            // the others unchanged.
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

// Reads the glyph rectangles of an atlas image that is atlasSize pixels square. The counts are
// cleared first, so a file that cannot be opened leaves an empty atlas, for which AtlasRecord
// answers -1. japaneseActive must already be set for a Japanese file, because the punctuation list
// and the ideographic space are collected during this pass.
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
        // Line ends are cut off so that the length test below counts just the text of the line.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        return true;
    };
    bool inHeader = true;
    // The first line beginning with '5' closes the header and is itself consumed; glyph lines
    // start with the one after it.
    while (inHeader && nextLine())
        if (line[0] == '5' && !StartsWith(line, "METRICS1") && !StartsWith(line, "JapaneseFont") &&
            !StartsWith(line, "RussianFont"))
            inHeader = false;
    const float size = static_cast<float>(atlasSize);
    while (!inHeader && atlasGlyphCount < kAtlasGlyphs && nextLine()) {
        // A line too short to hold a glyph, or one without five numbers, ends the table; the
        // glyphs read so far are kept.
        if (std::strlen(line) < 10)
            break;
        int32_t code = 0, left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(line, "%d %d %d %d %d", &code, &left, &top, &right, &bottom) != 5)
            break;
        const int32_t index = atlasGlyphCount++;
        CAtlasGlyph& glyph = atlasGlyphs[index];
        glyph.code = static_cast<uint16_t>(code);
        // Differences of any two numbers the line holds: counted unsigned, so that they wrap instead of overflowing.
        glyph.width = static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left));
        glyph.height = static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
        // Pixels become texture coordinates: with an atlas of 512, left 64 and right 96 give 0.125
        // and 0.1875, while glyph.width stays 32 pixels. The corners are stored as top-left,
        // top-right, bottom-left, bottom-right.
        const float l = left / size, t = top / size, r = right / size, b = bottom / size;
        const float corners[8] = {l, t, r, t, l, b, r, b};
        std::memcpy(glyph.corners, corners, sizeof(corners));
        if (!japaneseActive)
            continue;
        for (uint16_t listed : kPunctuationCodes)
            if (glyph.code == listed) {
                // What is stored is the index of the record, since InPunctuation compares indices.
                // The break keeps a glyph from being entered twice for the code that is listed
                // twice.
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
    // Both fonts present means nothing to do, so each language switch can call this. If either is
    // missing, both are fetched again.
    if (fontSprites[0].texture && fontSprites[1].texture)
        return;
    if (!CTextureDictPool::IsCreated())
        return;
    int32_t slot = CTextureDictPool::FindSlot(kFontDictionary);
    if (slot < 0) {
        // Loading and taking a reference happen just for a slot added here; a dictionary already
        // in the pool is used as it stands.
        slot = CTextureDictPool::AddSlot(kFontDictionary, "txd", 0);
        if (slot < 0)
            return;
        CTextureDictPool::LoadSlot(slot);
        CTextureDictPool::AddRef(slot);
    }
    // Texture names are looked up in the current dictionary, so the font dictionary is made
    // current for the lookup and the caller's choice is put back afterwards.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(slot, "txd");
    for (int32_t i = 0; i < 2; ++i) {
        fontSprites[i].SetTextureWithMask(kFontTextures[i], kFontMasks[i]);
        if (!fontSprites[i].texture)
            CDataNeeds::LogMissing(kFontTextures[i]);
    }
    CTextureDictPool::PopCurrent();
}

void CTextRenderer::ResetFontFlags()
{
    japaneseActive = 0;
    russianActive = 0;
    latinActive = 0;
}

// The switches do nothing if fonts are disabled or the language is already active, so repeated
// calls do not reload files. Switching does not touch current.fontSlot: SetTypeface has to be
// called again to pick the slot that suits the new language.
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
    // All flags are off while the metrics are read, so no Japanese punctuation is collected from
    // the Russian file. russianActive is raised after both files have been handled.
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
    // Must come before LoadAtlasMetrics, which fills the punctuation list and ideographicSpace
    // just when this flag is set.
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
    // The sprites let go of their textures first, then the dictionary that supplied them is
    // removed.
    RemoveDictionarySlot(kFontDictionary);
    for (int32_t i = 1; i <= 4; ++i)
        buttonSprites[i].Release();
    RemoveDictionarySlot("ps2btns");
}

// ---- glyphs and widths --------------------------------------------------------------------------------------------

uint16_t CTextRenderer::RemapGlyph(uint16_t g, int32_t mode)
{
    // The special cases of a mode come first and return at once, so they win over the ranges
    // below. For example, glyph 26 (':') gives 154 in mode 1, but falls through unchanged in mode
    // 2.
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
    // Both letter cases land on the same glyphs: 'A' is glyph 33 and gives 33 + 122 = 155, 'a' is
    // glyph 65 and gives 65 + 90 = 155. The two accented ranges below likewise overlap from 181
    // on.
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
    // Atlas glyphs keep their plain number, because AtlasRecord works from the character code and
    // DrawGlyph restores that by adding 32.
    if (slot == 2 && AtlasLanguage())
        return g;
    return LatinGlyph(g, remapMode);
}

// Finds the atlasGlyphs index for a code. 0x80B4 to 0x80B6 name the last three records, other
// codes with the top bit set carry the index in their low 15 bits, and the rest use code - 32.
// With 200 records, 0x80B5 gives 198, 0x8010 gives 16 and 'A' gives 33. A plain code outside the
// table, including one below 32 that wraps round, falls back to record 32. The closing check turns
// any index that does not exist into -1, which callers must test.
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

// Returns the width in atlas pixels, before scale and outline. A plain and an ideographic space
// are both 15 wide whatever their rectangles say, and a code without a record is 0 wide.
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
        // These three leave the switch before the punctuation test, so they keep the width of
        // their own record even when their glyph is in the list.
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
    // The credits widening changes the advance and the drawn quad alike, since DrawGlyph takes its
    // width from this function too.
    if (russianActive && code < 128 && creditsWidening)
        width *= 1.5f;
    return width;
}

// Takes a glyph number (code minus 32) and returns the scaled advance, with the outline size added
// before scaling: a width of 20 with outline 1 at scaleX 0.5 gives 10.5. useDrawingState chooses
// the scale and outline for atlas text; the font slot and the whole Latin branch come from
// `current` regardless.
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

// Queues one quad using `drawing`, with x, y as the top-left corner. DrawQueuedText must have
// filled `drawing` and mapped the glyph through MapGlyph before this call.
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
    // Skips glyphs wholly off the screen, and draws nothing while an icon is pending;
    // DrawQueuedText clears the icon and comes back to the same character.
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
        // The last two pairs are swapped: the stored corners end bottom-left, bottom-right, while
        // QueueQuad wants bottom-right before bottom-left.
        const float uv[8] = {c[0], c[1], c[2], c[3], c[6], c[7], c[4], c[5]};
        CScreenSprite::QueueQuad(CScreenRect{x, y + 16.0f * s.scaleY, x + w * s.scaleX, y}, s.colour, uv);
        return;
    }

    // The replacement space and glyph 0 have an advance but no picture.
    if (s.remapMode == 1 && glyph == 208)
        glyph = 0;
    if (glyph == 0 || glyph > 207)
        return;
    // The grid has 16 columns and a row height of 1 / 12.8 = 0.078125. Glyph 33 is column 1, row
    // 2, so u0 is 0.0625 and vt is 0.15625. The small offsets keep the sampled area inside the
    // cell, away from its neighbours.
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
        // Row 12 starts at 12 / 12.8 = 0.9375, and a full row would run on to 1.015625, beyond the
        // texture. The coordinates are therefore cut at about 1 and the quad is lowered from 20 to
        // 16 units, so the glyph is not stretched to the full height.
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
    // The fade scales the alpha as the colour is set: fadeAlpha 128 with alpha 200 gives 100. A
    // later change of fadeAlpha has no effect on a colour already stored here.
    if (fadeAlpha < 255)
        colour.a = static_cast<uint8_t>(static_cast<int32_t>(fadeAlpha * colour.a / 255.0f));
    current.colour = colour;
}

void CTextRenderer::SetTextScale(float s)
{
    current.scaleY = s;
    // Widths are narrowed against heights, so at s = 1 a Latin cell of 32 by 20 units is drawn
    // 17.28 by 20 pixels.
    current.scaleX = 0.54f * s;
}

// Turns a style of 0 to 6 into a font slot and remap mode for the language active at the moment of
// the call. Other values leave the present typeface. Styles 4 to 6 give the same choice in both
// tables, so they stay in the Latin fonts under an atlas language.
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

// Outline and shadow exclude each other: each setter clears the other's request, and the one
// called last wins. The size also widens every character's advance through current.outlineSize, so
// it must be set before text is measured. A shadow adds no spacing.
void CTextRenderer::SetOutlineSize(int32_t size)
{
    if (size > 1 && japaneseActive)
        size = 1;
    current.outlineSize = static_cast<int8_t>(size);
    outlineRequest = current.outlineSize;
    shadowOffset = 0;
}

void CTextRenderer::SetProportionalSpacing(int32_t on) { current.proportional = on ? 1 : 0; }

void CTextRenderer::SetShadowOffset(int32_t offset)
{
    shadowOffset = static_cast<int8_t>(offset);
    current.outlineSize = 0;
    outlineRequest = 0;
}


void CTextRenderer::SetShadowColour(CColourRgba colour)
{
    if (fadeAlpha < 255)
        colour.a = static_cast<uint8_t>(static_cast<int32_t>(fadeAlpha * current.colour.a / 255.0f));
    shadowColour = colour;
}

void CTextRenderer::SetAlignment(int32_t alignment)
{
    if (alignment < 0 || alignment > 2)
        return;
    // 0 is centred, 2 is right-aligned and 1 clears both flags, which means left. Deriving both
    // from one value keeps them from being set together.
    centre = alignment == 0;
    right = alignment == 2;
}

// ---- tokens and widths --------------------------------------------------------------------------------------------

namespace {

// Characters that may start a line's overhang: a word made of them never breaks to a new line.
bool IsTrailingPunctuation(uint16_t c)
{
    switch (c) {
    case '!':
    case '$':
    case ',':
    case '.':
    case '/':
    case ':':
    case '?':
    case '\\': return true;
    default: return false;
    }
}

bool JapaneseAtlasText() { return CTextRenderer::current.fontSlot == 2 && CTextRenderer::japaneseActive; }

// Codes are turned into record numbers by subtracting 32, the same step AtlasRecord takes for
// plain codes.
bool IsPunctuationGlyph(uint16_t c) { return InPunctuation(static_cast<uint16_t>(c - 32)); }

// The position after the '~' that closes the run starting at p (a '~'), or the terminator.
const uint16_t* SkipRun(const uint16_t* p)
{
    ++p;
    while (*p && *p != '~')
        ++p;
    return *p ? p + 1 : p;
}

// The tests run left to right and stop at the first mismatch, so a terminator right after the '~'
// is never read past.
bool IsIconM(const uint16_t* p) { return p[0] == '~' && (p[1] == 'm' || p[1] == 'M') && p[2] == '~'; }

// The HUD colour of a colour letter, or -1.
int32_t ColourEntry(uint16_t letter)
{
    switch (letter) {
    case 'r': case 'R': return 0;
    case 'g': case 'G': return 1;
    case 'b': case 'B': return 2;
    case 'f': case 'F': return 4;
    case 's': case 'S': case 'w': case 'W': return 5;
    case 'l': return 6;
    case 'p': case 'P': return 8;
    case 'y': case 'Y': return 12;
    default: return -1;
    }
}

// 0 means the letter is no icon. The other values go into pendingIcon, where 0 stands for nothing
// pending.
int32_t IconCode(uint16_t letter)
{
    switch (letter) {
    case 'u': case 'U': return 1;
    case 'd': case 'D': return 2;
    case '<': return 3;
    case '>': return 4;
    case 'x': case 'X': return 5;
    case 'o': case 'O': return 6;
    case 'q': case 'Q': return 7;
    case 't': case 'T': return 8;
    case 'k': case 'K': return 9;
    case 'm': case 'M': return 10;
    case 'a': case 'A': return 11;
    case 'j': case 'J': return 12;
    case 'v': case 'V': return 13;
    case 'c': case 'C': return 14;
    default: return 0;
    }
}

// The width of a character in the script's current text-draw style.
float ScriptCharWidth(uint16_t c)
{
    // The slot and mode pairs match SetTypeface's Latin table for styles 0 to 3. Everything comes
    // from the script's entry, so `current` need not be set up first; extraSpacing takes the place
    // that the outline size has elsewhere.
    const CScriptTextDraw& entry = CScriptEngine::currentTextDraw;
    int32_t slot = entry.style == 1 ? 1 : 0;
    int32_t mode = 0;
    if (entry.style == 3) {
        slot = 1;
        mode = 1;
    } else if (entry.style == 2) {
        mode = 2;
    }
    CTextState state;
    state.proportional = entry.proportional;
    const uint8_t width = LatinWidthByte(LatinGlyph(static_cast<uint16_t>(c - 32), mode), state, slot);
    return entry.scaleX * static_cast<float>(entry.extraSpacing + width);
}

// The pen advance of a character in the drawing state.
float DrawingCharWidth(uint16_t c)
{
    // Takes the raw character code and maps it itself, so it must not be given a glyph that has
    // been through MapGlyph. It makes the same atlas choice as DrawGlyph, which keeps the pen in
    // step with the picture.
    const CTextState& s = CTextRenderer::drawing;
    const bool atlas = s.fontSlot == 2 && (CTextRenderer::russianActive ||
                                          (CTextRenderer::japaneseActive && CTextRenderer::atlasText));
    if (atlas)
        return s.scaleX * (CTextRenderer::GetAtlasGlyphWidth(c, CTextRenderer::japaneseActive != 0) + s.outlineSize);
    const uint16_t mapped = LatinGlyph(static_cast<uint16_t>(c - 32), s.remapMode);
    return s.scaleX * (LatinWidthByte(mapped, s, s.fontSlot) + s.outlineSize);
}

} // namespace

// Reads the token whose opening '~' is at p and returns the position behind its closing '~', or
// the terminator if it is not closed. Just one-letter tokens have a meaning; longer runs are
// skipped. parseOnly protects the colour alone: newLine and pendingIcon are set either way, so
// callers clear or save them. letter is written for colour tokens and for ~h~, and otherwise keeps
// what the caller put in it.
const uint16_t* CTextRenderer::ParseToken(const uint16_t* p, CColourRgba* colour, bool parseOnly, uint16_t* letter)
{
    const uint16_t c = p[1];
    if (c == 0)
        return p + 1;
    if (p[2] == '~') {
        const int32_t entry = ColourEntry(c);
        if (entry >= 0) {
            if (!parseOnly && colour) {
                const CColourRgba hud = CHudColours::GetColour(entry);
                colour->r = hud.r;
                colour->g = hud.g;
                colour->b = hud.b;
            }
            if (letter)
                *letter = c;
        } else if (c == 'h' || c == 'H') {
            if (!parseOnly && colour) {
                // Pure white cannot be brightened, so it is tinted to 220, 255, 220 instead. Other
                // colours grow by half with a ceiling: 100 becomes 150 and 200 becomes 255. Alpha
                // is kept.
                if (colour->r == 255 && colour->g == 255 && colour->b == 255) {
                    colour->r = 220;
                    colour->b = 220;
                } else {
                    colour->r = static_cast<uint8_t>(std::min(255.0f, colour->r * 1.5f));
                    colour->g = static_cast<uint8_t>(std::min(255.0f, colour->g * 1.5f));
                    colour->b = static_cast<uint8_t>(std::min(255.0f, colour->b * 1.5f));
                }
            }
            if (letter)
                *letter = c;
        } else if (c == 'n' || c == 'N') {
            newLine = 1;
        } else if (const int32_t icon = IconCode(c)) {
            pendingIcon = icon;
        }
    }
    return SkipRun(p);
}

// Returns the end of the unbreakable piece starting at p. It also sets atlasText for the branch
// taken, which later selects the atlas or the Latin path in DrawGlyph. At a space, p comes back
// unchanged, so the caller has to step over the space itself.
const uint16_t* CTextRenderer::FindWordEnd(const uint16_t* p)
{
    if (JapaneseAtlasText()) {
        atlasText = 1;
        // A character from 128 up is a word of its own, which lets Japanese text break between any
        // two of them. Punctuation that follows is taken along, so that it does not start a line.
        if (*p >= 128) {
            ++p;
            while (*p && (IsTrailingPunctuation(*p) || IsPunctuationGlyph(*p)))
                ++p;
            return p;
        }
        while (*p == '~')
            p = SkipRun(p);
        while (*p && *p < 128 && *p != ' ' && *p != '~')
            ++p;
        return p;
    }
    atlasText = 0;
    while (*p && *p != ' ' && *p != '~')
        ++p;
    return p;
}

// Tokens add no width, and codes below 32 add none either, as in the drawing loop. With toEnd the
// scan stops after kMeasureChars characters; otherwise it covers a single word.
float CTextRenderer::MeasureWord(const uint16_t* text, int32_t toEnd)
{
    const uint16_t* end = text;
    if (toEnd) {
        for (int32_t i = 0; *end && i < kMeasureChars; ++i)
            ++end;
    } else {
        end = FindWordEnd(text);
    }
    float width = 0.0f;
    for (const uint16_t* p = text; p < end && *p;) {
        if (*p == '~') {
            p = SkipRun(p);
            continue;
        }
        if (*p >= 32)
            width += GetCharWidth(static_cast<uint16_t>(*p - 32), false);
        ++p;
    }
    return width;
}

// Measures up to the next space or token, or the whole text when wholeText is set. A token at the
// very start is stepped over in word mode, so "~r~Hello world" yields the width of "Hello".
// scriptStyle measures characters by the script's text-draw entry instead of `current`, though not
// for Japanese atlas text, which has already returned by then.
float CTextRenderer::MeasureWidth(const uint16_t* text, int32_t wholeText, int32_t scriptStyle)
{
    if (!text)
        return 0.0f;
    if (JapaneseAtlasText()) {
        atlasText = 1;
        return MeasureWord(text, wholeText);
    }
    if (current.fontSlot == 2 && russianActive)
        atlasText = 0;
    if (text[0] == 0 || (text[0] == ' ' && !wholeText))
        return 0.0f;
    float width = 0.0f;
    bool measured = false;    // a character or a ~m~ was measured
    bool afterToken = false;  // the last thing measured was a token
    int32_t i = 0;
    while (i < kMeasureChars && text[i]) {
        const uint16_t c = text[i];
        if (c == '~') {
            // In word mode a token ends the word, except when it is the first thing read; a second
            // token directly behind the first ends it too.
            if (!wholeText && (measured || afterToken))
                break;
            if (IsIconM(text + i)) {
                width += 20.0f * current.scaleY;
                measured = true;
            }
            afterToken = true;
            const int32_t next = static_cast<int32_t>(SkipRun(text + i) - text);
            i = next;
            continue;
        }
        if (c == ' ' && !wholeText)
            break;
        afterToken = false;
        measured = true;
        if (c >= 32)
            width += scriptStyle ? ScriptCharWidth(c) : GetCharWidth(static_cast<uint16_t>(c - 32), false);
        ++i;
    }
    return width;
}

// Removes the tokens in place by way of a copy. The result is never longer than the input, so the
// caller's buffer suffices. Text beyond kStripChars characters is cut off.
void CTextRenderer::StripTokens(uint16_t* text)
{
    uint16_t copy[kStripChars + 1];
    int32_t n = 0;
    while (n < kStripChars && text[n]) {
        copy[n] = text[n];
        ++n;
    }
    copy[n] = 0;
    int32_t out = 0;
    for (const uint16_t* p = copy; *p;) {
        if (*p == '~') {
            p = SkipRun(p);
            continue;
        }
        text[out++] = *p++;
    }
    text[out] = 0;
}

// ---- layout -------------------------------------------------------------------------------------------------------

int32_t CTextRenderer::LayoutString(bool draw, const uint16_t* text, float x, float y)
{
    if (current.fontSlot == 2 && japaneseActive)
        atlasText = 1;
    else if (current.fontSlot == 2 && russianActive)
        atlasText = 0;
    if (!text || !*text)
        return 0;

    // The rest of the text behind a carried colour token.
    uint16_t carry[kCarryChars + 1];
    const CColourRgba atCall = current.colour;
    // Left-aligned text counts from x because wrapLimit is a screen position: from x = 40, a word
    // 100 wide reaches 140. Centred and right-aligned text counts from 0, since its limit is a
    // width; right-aligned at x = 600 with rightLimit 100 leaves 500.
    const float restartWidth = (centre || right) ? 0.0f : x;
    const uint16_t* lineStart = text;
    const uint16_t* p = text;
    bool firstWord = true;
    float lineWidth = restartWidth;
    int32_t gaps = 0;
    float wordEndWidth = 0.0f;
    uint16_t carried = 0;
    int32_t lines = 0;
    const uint16_t* progressMark = text;   // where the line's own text starts, after a carried token
    newLine = 0;

    while (*p) {
        pendingIcon = 0;
        // Measured before the token is parsed: at a '~' the measurement already covers the word
        // behind the token.
        const float wordWidth = MeasureWidth(p, 0, 0);
        bool iconRead = false;
        if (*p == '~') {
            uint16_t letter = 0;
            p = ParseToken(p, nullptr, true, &letter);
            // The last colour letter of the line is remembered so that it can be put in front of
            // the next line.
            if (letter)
                carried = letter;
            iconRead = pendingIcon != 0;
        }
        const float limit = centre ? centreWidth : right ? x - rightLimit : wrapLimit;
        float newWidth = lineWidth + wordWidth;
        const bool japanese = JapaneseAtlasText();
        // A token is three characters here: an icon token moves to the next line, a ~n~ is not printed.
        const uint16_t* nextStart = iconRead ? p - 3 : p;
        // A line that would hold nothing but its carried colour token does not break: the next line would be
        // the same line again.
        const bool breaks = (newLine || (!firstWord && newWidth > limit && !IsTrailingPunctuation(*p) &&
                                         !(japanese && IsPunctuationGlyph(*p)))) &&
                            nextStart > progressMark;
        if (!breaks) {
            p = FindWordEnd(p);
            if (!*p) {
                // The last line is placed by newWidth, which includes its final word, and gets no
                // gap, so a justified paragraph keeps normal spacing at its end.
                const float lx = centre ? x - newWidth / 2.0f : right ? x - newWidth : x;
                if (draw)
                    PrintLine(lineStart, p, lx, y, 0.0f);
                ++lines;
                break;
            }
            // Counts the spaces between words: three words give two gaps. Japanese words that
            // touch without a space are not counted, as PrintLine's gap is applied at spaces.
            if (!firstWord && (!japanese || *p == ' '))
                ++gaps;
            if (*p != '~' && (!japanese || *p == ' ')) {
                newWidth += GetCharWidth(static_cast<uint16_t>(*p - 32), false);
                if (*p == ' ')
                    ++p;
            }
            lineWidth = wordEndWidth = newWidth;
            firstWord = false;
            continue;
        }

        // For ~n~ the printed part stops three characters back, before the token, while the next
        // line starts behind it.
        const uint16_t* lineEnd = newLine ? p - 3 : nextStart;
        float gap = 0.0f;
        // The free space is shared among the gaps: wrapLimit 600 with a line ending at 570 and
        // three gaps adds 10 to each space.
        if (fullJustify && !centre && gaps > 0)
            gap = (wrapLimit - wordEndWidth) / static_cast<float>(gaps);
        // lineWidth includes the space after the last word. The right-aligned case takes it off
        // again so that the text itself ends at x.
        const float lx = centre ? x - lineWidth / 2.0f
                         : right ? x - (lineWidth - GetCharWidth(0, false))
                                 : x;
        if (draw)
            PrintLine(lineStart, lineEnd, lx, y, gap);
        ++lines;
        if (carried) {
            int32_t n = 0;
            while (n < kCarryChars - 3 && nextStart[n])
                ++n;
            // memmove is needed because from the second carried line on, nextStart points into
            // carry itself and the ranges overlap. Three places are kept for the token, and text
            // that does not fit is cut.
            std::memmove(carry + 3, nextStart, static_cast<size_t>(n) * sizeof(uint16_t));
            carry[0] = '~';
            carry[1] = carried;
            carry[2] = '~';
            carry[3 + n] = 0;
            lineStart = p = carry;
            progressMark = carry + 3;
            // The copied token is parsed again at the start of the next line and sets this once
            // more, so a colour goes on through any number of breaks.
            carried = 0;
        } else {
            lineStart = p = progressMark = nextStart;
        }
        newLine = 0;
        y += 18.0f * current.scaleY;
        lineWidth = restartWidth;
        gaps = 0;
        wordEndWidth = 0.0f;
        firstWord = true;
    }
    // The colour at the call comes back with the fade applied to its alpha once more.
    if (draw)
        SetTextColour(atCall);
    return lines;
}

// Queues the characters from first up to, but not including, last. A shadow or outline is made by
// calling itself with shifted positions, and those copies are queued before the text so that the
// text is drawn over them.
void CTextRenderer::PrintLine(const uint16_t* first, const uint16_t* last, float x, float y, float gap)
{
    // The queue is drawn with one font texture, so lines of the previous slot must go out before
    // the slot changes.
    if (queueSlot != current.fontSlot) {
        DrawQueuedText();
        queueSlot = current.fontSlot;
    }
    // Offsets are given for a 640 by 448 screen: at a render width of 1280, a shadow offset of 2
    // moves the copy 4 pixels to the right.
    const float unitX = static_cast<float>(renderWidth) / 640.0f;
    const float unitY = static_cast<float>(renderHeight) / 448.0f;
    if (shadowOffset != 0) {
        const int8_t n = shadowOffset;
        const CColourRgba colour = current.colour;
        current.copy = 1;
        current.colour = shadowColour;
        // Cleared during the inner call, which would otherwise start another shadow without end,
        // and restored afterwards for the following lines.
        shadowOffset = 0;
        PrintLine(first, last, x + unitX * n, y + unitY * n, gap);
        current.colour = colour;
        shadowOffset = n;
        current.copy = 0;
    } else if (outlineRequest != 0) {
        const int8_t size = outlineRequest;
        const CColourRgba colour = current.colour;
        current.copy = 1;
        current.colour = shadowColour;
        outlineRequest = 0;
        const float dx = unitX * size, dy = unitY * size;
        // Eight shifted copies surround the text. current.outlineSize stays set while they are
        // queued, so the copies have the same character spacing as the text on top.
        const float offsets[8][2] = {{dx, -dy}, {-dx, -dy}, {dx, dy}, {-dx, dy},
                                     {dx, 0.0f}, {-dx, 0.0f}, {0.0f, dy}, {0.0f, -dy}};
        for (const auto& o : offsets)
            PrintLine(first, last, x + o[0], y + o[1], gap);
        current.colour = colour;
        outlineRequest = size;
        current.copy = 0;
    }

    // Longer lines would not fit the queue: they are cut.
    int32_t n = static_cast<int32_t>(last - first);
    if (n < 0)
        n = 0;
    if (n > kMaxLineChars)
        n = kMaxLineChars;
    // The space is checked before anything is written, with a fixed allowance for the header and
    // two bytes per character: 10 characters count as 72 bytes. DrawQueuedText sets queueWrite
    // back to 0, so the line then goes to the start of the queue.
    if (queueWrite >= kQueueBytes - (52 + 2 * n))
        DrawQueuedText();

    CQueuedLine head{};
    head.x = x;
    head.y = y;
    head.scaleX = current.scaleX;
    head.scaleY = current.scaleY;
    head.colour = current.colour;
    head.gap = gap;
    head.slope = current.slope;
    head.slopeRefX = current.slopeRefX;
    head.slopeRefY = current.slopeRefY;
    head.copy = current.copy;
    head.remapMode = current.remapMode;
    head.proportional = current.proportional;
    head.fontSlot = current.fontSlot;
    head.outlineSize = current.outlineSize;
    std::memcpy(glyphQueue + queueWrite, &head, sizeof(head));
    uint16_t* out = reinterpret_cast<uint16_t*>(glyphQueue + queueWrite + sizeof(head));
    for (int32_t i = 0; i < n;) {
        if (first[i] == '~') {
            // Interpreted for the colour it gives, so that the colour carries on to the following lines.
            CColourRgba colour = current.colour;
            const int32_t end = static_cast<int32_t>(ParseToken(first + i, &colour, false, nullptr) - first);
            // Copies keep the shadow colour even when the text holds colour tokens; the token
            // itself is still queued, and the drawing loop ignores its colour for copies.
            if (!current.copy && !pendingIcon) {
                current.colour.r = colour.r;
                current.colour.g = colour.g;
                current.colour.b = colour.b;
            }
            // The second condition matters when the line is cut inside a token: no more than n
            // characters are written, which is what the space check counted on.
            for (; i < end && i < n; ++i)
                *out++ = first[i];
            continue;
        }
        *out++ = first[i++];
    }
    *out++ = 0;
    int32_t written = static_cast<int32_t>(reinterpret_cast<uint8_t*>(out) - glyphQueue);
    // Entries start at multiples of 4 bytes. Three characters and the terminator take 8 bytes and
    // fit, four take 10 and are padded to 12. DrawQueuedText rounds its position the same way, and
    // the two must stay in step.
    if (written % 4) {
        *out = 0;
        written += 2;
    }
    queueWrite = written;
}

// ---- frame and queue ----------------------------------------------------------------------------------------------

void CTextRenderer::InitFrame()
{
    outlineRequest = 0;
    current.outlineSize = 0;
    shadowOffset = 0;
    newLine = 0;
    pendingIcon = 0;
    queueSlot = -1;
    queueWrite = 0;
    CScreenSprite::CacheDepthRange();
}

// Draws and empties the queue. PrintLine may call it in the middle of a layout, which is why it
// works on `drawing` and leaves the colour and scale in `current` alone.
void CTextRenderer::DrawQueuedText()
{
    if (queueWrite == 0)
        return;
    // The layout may be between a token and its line; the glyph loop keeps its own icon state.
    const int32_t layoutIcon = pendingIcon;
    pendingIcon = 0;
    const CScreenSprite& font = fontSprites[queueSlot >= 0 && queueSlot <= 2 ? queueSlot : 0];
    font.SetRenderTexture();
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);

    int32_t pos = 0;
    while (pos + static_cast<int32_t>(sizeof(CQueuedLine)) <= queueWrite) {
        CQueuedLine head;
        std::memcpy(&head, glyphQueue + pos, sizeof(head));
        CTextState& d = drawing;
        d.colour = head.colour;
        d.scaleX = head.scaleX;
        d.scaleY = head.scaleY;
        d.slope = head.slope;
        d.slopeRefX = head.slopeRefX;
        d.slopeRefY = head.slopeRefY;
        d.proportional = head.proportional;
        d.fontSlot = static_cast<uint8_t>(head.fontSlot);
        d.remapMode = head.remapMode;
        d.outlineSize = head.outlineSize;
        d.copy = head.copy;
        d.gap = head.gap;
        const uint16_t* t = reinterpret_cast<const uint16_t*>(glyphQueue + pos + sizeof(head));
        float penX = head.x, penY = head.y;
        int32_t i = 0;
        while (t[i]) {
            const uint16_t c = t[i];
            if (c == '~' && (t[i + 1] == 'm' || t[i + 1] == 'M')) {
                // The icon takes a square of one line height, and the pen moves on by the same 18
                // * scaleY. ParseToken then leaves pendingIcon set, which the next character
                // clears below.
                CTouchControls::DrawWidgetIconInText(WideToAscii(t, i), d.colour.a, penX, penY, 18.0f * d.scaleY);
                penX += 18.0f * d.scaleY;
                i = static_cast<int32_t>(ParseToken(t + i, &d.colour, d.copy != 0, nullptr) - t);
                continue;
            }
            if (c == '~') {
                // A ~m~ inside the run is left for the next round, which draws it.
                do {
                    if (IsIconM(t + i)) {
                        pendingIcon = 10;
                        break;
                    }
                    // Consecutive tokens are read in one go until text or an icon follows. For
                    // copies parseOnly is set, so that the shadow colour stays.
                    i = static_cast<int32_t>(ParseToken(t + i, &d.colour, d.copy != 0, nullptr) - t);
                } while (t[i] == '~' && !pendingIcon);
                continue;
            }
            // Control characters neither draw nor advance, in agreement with the measuring
            // functions.
            if (c < 32) {
                ++i;
                continue;
            }
            const uint16_t glyph = MapGlyph(c, d.fontSlot, d.remapMode);
            // Sloped text follows a line through the reference point: with slopeRefY 100, slope
            // 0.1 and slopeRefX 300, a pen at 200 sits at 110 and rises towards the right. This
            // replaces the y the layout gave.
            if (d.slope != 0.0f)
                penY = d.slopeRefY + d.slope * (d.slopeRefX - penX);
            if (!(pendingIcon && d.copy))
                DrawGlyph(glyph, penX, penY);
            // After an icon a character takes two rounds. In the first, DrawGlyph draws nothing,
            // the icon is cleared and the font texture is set again in case drawing the icon
            // changed it; i stays put, so the second round draws the character and advances.
            if (!pendingIcon) {
                penX += DrawingCharWidth(c);
                if (c == ' ')
                    penX += d.gap;
                ++i;
            } else {
                pendingIcon = 0;
                font.SetRenderTexture();
            }
        }
        pos += static_cast<int32_t>(sizeof(head)) + (i + 1) * 2;
        pos = (pos + 3) & ~3;
    }
    // The glyph quads have only been collected so far. They are drawn here, before the queue is
    // marked empty and another font can be chosen.
    CScreenSprite::FlushBatch();
    CScreenSprite::FlushQuads();
    queueWrite = 0;
    pendingIcon = layoutIcon;
}

// ---- strings ------------------------------------------------------------------------------------------------------

CScreenRect CTextRenderer::GetTextBox(const uint16_t* text, float x, float y)
{
    const int32_t lines = LayoutString(false, text, x, y) % 256;
    CScreenRect rect;
    if (centre) {
        rect.x1 = x - (centreWidth / 2.0f + 4.0f);
        rect.x2 = x + centreWidth / 2.0f + 4.0f;
    } else if (right) {
        rect.x1 = rightLimit - 4.0f;
        rect.x2 = x + 4.0f;
    } else {
        rect.x1 = x - 4.0f;
        rect.x2 = wrapLimit + 4.0f;
    }
    rect.y1 = y - 4.0f;
    rect.y2 = y + 4.0f + 18.0f * current.scaleY * static_cast<float>(lines);
    return rect;
}

void CTextRenderer::DrawString(const uint16_t* text, float x, float y)
{
    // Text that begins with '*' is not shown, and it leaves a requested box waiting for the next
    // string.
    if (!text || !*text || *text == '*')
        return;
    if (box) {
        CScreenRect rect = GetTextBox(text, x, y);
        if (boxFramed) {
            rect.x1 -= 1.0f;
            rect.y1 -= 1.0f;
            rect.x2 += 1.0f;
            rect.y2 += 1.0f;
            CFrontEndOptions::DrawTextBox(rect, boxColour, true);
        } else {
            // DrawRect draws at once while the text waits in the queue, so the text ends up over
            // its box.
            CScreenSprite::DrawRect(rect, boxColour);
        }
        // A box is requested for one string at a time and must be asked for again.
        box = 0;
    }
    LayoutString(true, text, x, y);
}

// Uses the current typeface, scale, alignment and limits, so these must be set as they will be for
// drawing.
int32_t CTextRenderer::CountLines(const uint16_t* text, float x, float y) { return LayoutString(false, text, x, y); }

void CTextRenderer::DrawStringAbove(const uint16_t* text, float x, float y)
{
    // Moves the start up by the height of the text so that it ends at y: two lines at scaleY 1
    // with y = 200 start at 164.
    float top = y - 18.0f * current.scaleY * static_cast<float>(CountLines(text, x, y));
    if (current.slope != 0.0f)
        top -= current.slopeRefY + current.slope * (current.slopeRefX - x);
    DrawString(text, x, top);
}
