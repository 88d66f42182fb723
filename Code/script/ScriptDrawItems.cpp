/*
 * Holds the texts and shapes that scripts queue for the screen: it clears both tables, fits 4:3
 * script coordinates to the real screen and draws the queued items one layer at a time. Drawing
 * goes by each item's kind and layer, not by the item count, so clearing the kind is what takes an
 * item off the screen. Sprite items refer by index to a shared sprite array, which is released
 * together with the script texture dictionary.
 */
#include <cmath>
#include <cstring>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsDevice.h"

CScreenSprite CScriptEngine::scriptSprites[kScriptSpriteCount];

void CScriptEngine::InitTextLinesAndDrawItems()
{
    // Wrapping and centring start at the full render width, so the render size must be known
    // before this runs.
    const float width = static_cast<float>(renderWidth);
    for (CScriptTextLine& line : textLines) {
        line = CScriptTextLine{};
        line.wrapX = width;
        line.centreWidth = width;
    }
    for (CScriptDrawItem& item : drawItems)
        item = CScriptDrawItem{};
    textLineCount = 0;
    drawItemCount = 0;
}

// Lighter than the full set-up: text lines return to their plain defaults, and items lose just
// their kind and layer. Coordinates, colours and sprite indexes stay behind, but kind 0 matches no
// case in DrawScriptItems.
void CScriptEngine::ResetTextLinesAndDrawItems()
{
    for (CScriptTextLine& line : textLines)
        line = CScriptTextLine{};
    for (CScriptDrawItem& item : drawItems) {
        item.kind = 0;
        item.layer = 0;
    }
    textLineCount = 0;
    drawItemCount = 0;
}

void CScriptEngine::TransformRect43(float* x, float* y, float* w, float* h)
{
    TransformRect43On(OsScreenWidth(), OsScreenHeight(), x, y, w, h);
}

void CScriptEngine::TransformRect43On(int32_t deviceWidth, int32_t deviceHeight, float* x, float* y, float* w,
                                      float* h)
{
    // Ratio of 4:3 to the device's shape; the height must not be zero. On 1920 by 1080, with
    // rendering at the same size, it is 0.75: a width of 640 becomes 1440, and x 0 lands at 240,
    // leaving equal bars on both sides.
    const float a = (4.0f / 3.0f) / (static_cast<float>(deviceWidth) / static_cast<float>(deviceHeight));
    const float renderW = static_cast<float>(renderWidth);
    const float renderH = static_cast<float>(renderHeight);
    *w = *w * renderW / 640.0f * a;
    *h = *h * renderH / 448.0f;
    *x = a * *x * renderW / 640.0f + static_cast<float>((deviceWidth - deviceHeight * 4 / 3) / 2);
    *y = *y * renderH / 448.0f;
}

void CScriptEngine::DrawScriptItems(int32_t layer)
{
    for (const CScriptDrawItem& item : drawItems) {
        if (item.layer != layer)
            continue;
        const bool sprited = item.kind == 4 || item.kind == 5;
        // A sprite item needs one of the script sprites; commands set the index before they queue the item.
        if (sprited && (item.sprite < 0 || item.sprite >= kScriptSpriteCount))
            continue;
        switch (item.kind) {
        case 1: {
            // Labels hold eight bytes without a sure terminator, so the ninth byte stays zero.
            char title[9] = {}, text[9] = {};
            std::memcpy(title, item.label1, 8);
            std::memcpy(text, item.label2, 8);
            CFrontEndOptions::DrawHelpBox(title, text, item.style1, item.x1, item.y1, item.x2);
            break;
        }
        case 2: {
            char title[9] = {};
            std::memcpy(title, item.label1, 8);
            CFrontEndOptions::DrawTitledPanel(CScreenRect{item.x1, item.y1, item.x2, item.y2}, title, item.style2,
                                              CColourRgba(0, 0, 0, 190), true);
            break;
        }
        case 3:
            CScreenSprite::DrawRect(CScreenRect{item.x1, item.y1, item.x2, item.y2}, item.colour);
            break;
        case 4:
            scriptSprites[item.sprite].Draw(CScreenRect{item.x1, item.y1, item.x2, item.y2}, item.colour);
            break;
        case 5: {
            // Rotates the rectangle about its centre by an angle in radians. For 100, 100 to 300,
            // 200 a quarter turn takes the top left corner to 250, 50, which is clockwise on a
            // screen with y pointing down. At angle 0 the corners run top left, top right, bottom
            // left, bottom right, the order DrawQuad is given.
            const float cx = (item.x1 + item.x2) / 2.0f, cy = (item.y1 + item.y2) / 2.0f;
            const float hw = cx - item.x1, hh = cy - item.y1;
            const float s = std::sin(item.angle), c = std::cos(item.angle);
            const CVec2 c1(cx - c * hw + s * hh, cy - s * hw - c * hh);
            const CVec2 c2(cx + c * hw + s * hh, cy + s * hw - c * hh);
            const CVec2 c3(cx - c * hw - s * hh, cy - s * hw + c * hh);
            const CVec2 c4(cx + c * hw - s * hh, cy + s * hw + c * hh);
            scriptSprites[item.sprite].DrawQuad(item.colour, c1, c2, c3, c4);
            break;
        }
        default:
            break;
        }
    }
}

void CScriptEngine::ReleaseScriptTextures()
{
    // Sprites are deleted before the dictionary is cleared, so they are gone by the time its
    // textures go.
    for (CScreenSprite& sprite : scriptSprites)
        sprite.Delete();
    const int32_t slot = CTextureDictPool::FindSlot("script");
    // The slot is looked up only when the name was found, and cleared only when it holds a
    // dictionary.
    const CTextureDictSlot* dict = slot >= 0 ? CTextureDictPool::GetSlot(slot) : nullptr;
    if (dict && dict->dictionary)
        CTextureDictPool::ClearSlot(slot);
}
