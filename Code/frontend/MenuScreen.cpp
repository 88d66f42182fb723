/*
 * Gives every menu screen its fade, its back step and its 2D drawing. Callers work in menu units;
 * MenuCanvas turns these into pixels, Put writes them into one shared four-vertex buffer, and
 * DrawStrip submits that buffer before the next shape overwrites it. Colours are scaled by the
 * screen's alpha on the way unless a caller asks for no fade, so the value raised in Update
 * governs the whole screen. Text goes through the global state of CTextRenderer, which PrintText
 * sets anew on each call. The slider and the bottom bar are built from these primitives and read
 * shared textures, touches and map state from MenuManager.
 */
#include "Code/frontend/MenuScreen.h"

#include <cstdio>

#include "Code/frontend/MenuManager.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "online/ScreenShape.h"

namespace {

constexpr int32_t kPrimTriangleStrip = 4;
constexpr int32_t kDeviceGamepad = 1;
constexpr int32_t kDeviceKeyboard = 2;
// Matches the held value of MenuManager::touchState.
constexpr int32_t kTouchHeld = 3;

float W() { return static_cast<float>(renderWidth); }
float H() { return static_cast<float>(renderHeight); }

// The one vertex buffer every primitive writes.
CScreenVertex quad[4];

// The index is the place in the strip: 0 and 1 form one edge, 2 and 3 the opposite one, giving
// triangles 0-1-2 and 1-2-3. Passing corners in perimeter order would fold the quad.
void Put(int32_t i, float x, float y, CColourRgba colour, float u, float v)
{
    quad[i] = CScreenVertex{MenuCanvas::PixelX(x), MenuCanvas::PixelY(y), 1.0f, 1.0f, colour, u, v};
}

void DrawStrip(SgTexture* texture)
{
    // The raster is set on every draw, 0 included, so an untextured shape doesn't inherit the
    // texture of the sprite before it.
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
    Im2DRenderPrimitive(kPrimTriangleStrip, quad, 4);
}

// Truncates: 0.5 of 255 gives 127. The factor must stay within 0..1, as a larger product wraps in
// the byte: 1.02 * 255 becomes 260, stored as 4.
uint8_t Scaled(float alpha, uint8_t a) { return static_cast<uint8_t>(static_cast<int32_t>(alpha * a)); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

int32_t DeviceKind() { return CInputDevices::GetActiveDeviceKind(); }

} // namespace

void MenuScreen::DrawActionIcon(int32_t action, float x0, float y0, float x1, float y1)
{
    // Start as the whole texture and are passed along with the lookup, so an icon that is part of
    // a larger texture can narrow them.
    float topLeft[2] = {0.0f, 0.0f}, bottomRight[2] = {1.0f, 1.0f};
    CScreenSprite* icon = CInputDevices::GetActionIcon(nullptr, action, topLeft, bottomRight);
    if (!icon || !icon->texture)
        return;
    DrawSprite(icon->texture, CColourRgba(255, 255, 255, 255), x0, y0, x1, y1, topLeft[0], topLeft[1], bottomRight[0],
               bottomRight[1]);
}

// Each non-null result must be paired with one ReleaseTexture call.
SgTexture* MenuScreen::TakeTexture(const char* name)
{
    SgTexture* t = TextureDatabase::LookupTexture(name);
    if (t)
        SgTextureAddRef(t);
    return t;
}

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
void MenuScreen::ReleaseTexture(SgTexture*& texture)
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}

// Both axes scale by height alone, which keeps shapes undistorted on wide screens. At 1920 x 1080
// a unit is 2.25 pixels: x = 0 lands on pixel 240 and x = 640 on 1680, leaving 240 pixels on each
// side.
float MenuCanvas::PixelX(float x) { return W() / 2.0f + (x - 320.0f) * H() / 480.0f; }
float MenuCanvas::PixelY(float y) { return y * H() / 480.0f; }
// Exact inverse of PixelX: pixel 240 at 1920 x 1080 gives (115200 - 460800) / 1080 + 320 = 0.
// Divides by the height, so that must not be 0.
float MenuCanvas::FromPixelX(float px) { return (px * 480.0f - W() * 240.0f) / H() + 320.0f; }
float MenuCanvas::FromPixelY(float py) { return py * 480.0f / H(); }

MenuScreen::MenuScreen(bool hasBack) : hasBack(hasBack ? 1 : 0)
{
    selectorTexture = TextureDatabase::LookupTexture("menu_selector");
    if (selectorTexture)
        SgTextureAddRef(selectorTexture);
}

// Gives back the constructor's reference. Copying is deleted, so no second screen can release the
// same one.
MenuScreen::~MenuScreen()
{
    if (selectorTexture)
        SgTextureDestroy(selectorTexture);
}

void MenuScreen::Back()
{
    // Wraps to a huge value when fewer than two screens are stacked; the count test comes first in
    // the condition, so the wrapped index is never used.
    const uint32_t below = MenuManager::count - 2;
    // The screen below is told before the pop, while the current top is still on the stack and can
    // be handed to it.
    if (MenuManager::count >= 2 && MenuManager::screens && below < MenuManager::capacity && MenuManager::screens[below])
        MenuManager::screens[below]->TakeOver(MenuManager::Top());
    MenuManager::PopScreen(false, false);
}

void MenuScreen::Update(float dt)
{
    if (alpha < 1.0f) {
        // At 60 updates a second this adds about 0.083 each time, so the fade takes some 12
        // updates. The clamp matters because Scaled would wrap on a value above 1.
        alpha += 5.0f * dt;
        if (alpha > 1.0f)
            alpha = 1.0f;
    }
}

CColourRgba MenuScreen::Faded(CColourRgba colour) const
{
    colour.a = Scaled(alpha, colour.a);
    return colour;
}

void MenuScreen::DrawSprite(SgTexture* texture, CColourRgba colour, float x0, float y0, float x1, float y1, float u0,
                            float v0, float u1, float v1)
{
    const CColourRgba c = Faded(colour);
    Put(0, x0, y0, c, u0, v0);
    Put(1, x1, y0, c, u1, v0);
    Put(2, x0, y1, c, u0, v1);
    Put(3, x1, y1, c, u1, v1);
    DrawStrip(texture);
}

// With noFade the colour keeps its own alpha even while the rest of the screen is fading.
void MenuScreen::DrawTexturedRect(SgTexture* texture, CColourRgba colour, bool noFade, float x0, float y0, float x1,
                                  float y1)
{
    const CColourRgba c = noFade ? colour : Faded(colour);
    Put(0, x0, y0, c, 0.0f, 0.0f);
    Put(1, x1, y0, c, 1.0f, 0.0f);
    Put(2, x0, y1, c, 0.0f, 1.0f);
    Put(3, x1, y1, c, 1.0f, 1.0f);
    DrawStrip(texture);
}

// Corners, colours and uv pairs share one index and must be in strip order. Choosing the uv pairs
// freely lets a caller rotate or mirror the texture.
void MenuScreen::DrawSpriteQuad(SgTexture* texture, const MenuPoint corners[4], const float uv[8],
                                const CColourRgba colours[4], bool noFade)
{
    for (int32_t i = 0; i < 4; ++i)
        Put(i, corners[i].x, corners[i].y, noFade ? colours[i] : Faded(colours[i]), uv[2 * i], uv[2 * i + 1]);
    DrawStrip(texture);
}

void MenuScreen::DrawGradientRect(const CColourRgba colours[4], float x0, float y0, float x1, float y1)
{
    Put(0, x0, y0, Faded(colours[0]), 0.0f, 0.0f);
    Put(1, x1, y0, Faded(colours[1]), 1.0f, 0.0f);
    Put(2, x0, y1, Faded(colours[2]), 0.0f, 1.0f);
    Put(3, x1, y1, Faded(colours[3]), 1.0f, 1.0f);
    DrawStrip(nullptr);
}

void MenuScreen::DrawQuad(const MenuPoint corners[4], const CColourRgba colours[4])
{
    for (int32_t i = 0; i < 4; ++i)
        Put(i, corners[i].x, corners[i].y, Faded(colours[i]), 0.0f, 0.0f);
    DrawStrip(nullptr);
}

void MenuScreen::DrawSoftQuad(MenuPoint corners[4], CColourRgba colours[4])
{
    // Offsets are in menu units; dy works out at a quarter pixel at any height, for example 0.111
    // units * 2.25 at 1080.
    const float dx = 0.25f * 640.0f / W(), dy = 0.25f * 480.0f / H();
    MenuPoint original[4];
    for (int32_t i = 0; i < 4; ++i) {
        original[i] = corners[i];
        // Reduced once, before the first draw, so both layers use the same alpha. An opaque 255
        // becomes 170, and where the two layers overlap ordinary blending covers 8/9 of the
        // background.
        colours[i].a = static_cast<uint8_t>(colours[i].a * 2 / 3);
        corners[i] = MenuPoint{original[i].x - dx, original[i].y - dy};
    }
    DrawQuad(corners, colours);
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = MenuPoint{original[i].x + dx, original[i].y + dy};
    DrawQuad(corners, colours);
}

MenuScreen::TextExtent MenuScreen::PrintText(const uint16_t* text, int32_t alignment, int32_t typeface,
                                             CColourRgba colour, bool outline, bool allowWrap, int32_t* lineCount,
                                             float x, float y, float boxWidth, float boxHeight)
{
    const uint8_t a = Scaled(alpha, colour.a);
    CTextRenderer::SetTextColour(CColourRgba(colour.r, colour.g, colour.b, a));
    if (outline) {
        // The shadow takes the text's faded alpha, so the outline disappears together with the
        // letters.
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
        CTextRenderer::SetOutlineSize(1);
    } else {
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, 0));
        CTextRenderer::SetOutlineSize(0);
    }
    CTextRenderer::SetTypeface(typeface);

    // The box height sets the text size: a 27-unit box gives 1.35 at a height of 480 and 3.04 at
    // 1080. Typeface and scale are set before the width is measured, since the measurement depends
    // on them.
    const float scale = boxHeight * 0.05f * H() / 480.0f;
    CTextRenderer::SetTextScale(scale);
    float w = CTextRenderer::MeasureWidth(text, 1, 0);
    const float h = CTextRenderer::GetLineHeight();
    const float bw = boxWidth * H() / 480.0f;
    float py = MenuCanvas::PixelY(y);
    CTextRenderer::SetWrapLimit(W());
    if (w > bw && !allowWrap) {
        // Shrinks in proportion: a 200-pixel text in a 150-pixel box is drawn at three quarters of
        // the scale. Moving down by half the lost line height keeps it centred on the line it
        // would have filled.
        CTextRenderer::SetTextScale(scale * bw / w);
        py += (h - CTextRenderer::GetLineHeight()) / 2.0f;
        w = bw;
    } else if (w > bw) {
        // The limit is a screen position, not a width, hence the box's left edge is added.
        CTextRenderer::SetWrapLimit(MenuCanvas::PixelX(x) + bw);
    }

    float px = MenuCanvas::PixelX(x);
    if (alignment == 2)
        px = px + bw - w - 0.5f;
    else if (alignment == 1)
        px = (W() - w) / 2.0f;
    // Counted only now because the result depends on the final scale, wrap limit and position.
    if (lineCount)
        *lineCount = CTextRenderer::CountLines(text, px, py);
    // Tests the caller's alpha, not the faded one, so measuring is a deliberate request and
    // doesn't depend on the screen's fade.
    if (colour.a != 0)
        CTextRenderer::DrawString(text, px, py);
    return TextExtent{MenuCanvas::FromPixelX(px), MenuCanvas::FromPixelX(px + w)};
}

void MenuScreen::DrawSlider(bool drawNub, uint8_t sliderAlpha, bool showPercent, float x0, float y0, float x1,
                            float y1, float value)
{
    // c is the share of the track taken by one square cap. The track must be longer than twice its
    // height, or the middle has no length to divide by.
    const float length = x1 - x0, h = y1 - y0, c = h / length;
    // Fill of the left cap, middle and right cap, each 0..1. With length 200, height 20 and value
    // 0.55, c is 0.1, so fl = 1, fm = 0.45 / 0.8 = 0.5625 and fr = 0; the fill ends at 20 + 160 *
    // 0.5625 = 110, which is 55% of the track.
    const float fl = Clamp01(value / c);
    const float fm = Clamp01((value - c) / (1.0f - 2.0f * c));
    const float fr = Clamp01((value - (1.0f - c)) / c);
    const CColourRgba white(255, 255, 255, sliderAlpha);
    SgTexture* full = MenuManager::sliderFullTexture;
    SgTexture* empty = MenuManager::sliderEmptyTexture;
    const float middle = length - 2.0f * h;
    // Pieces: left cap u 0..0.2, middle 0.2..0.8, right cap 0.8..1.
    if (fl > 0.0f)
        DrawSprite(full, white, x0, y0, x0 + h * fl, y1, 0.0f, 0.0f, 0.2f * fl, 1.0f);
    if (fm > 0.0f)
        DrawSprite(full, white, x0 + h, y0, x0 + h + middle * fm, y1, 0.2f, 0.0f, 0.2f + 0.6f * fm, 1.0f);
    if (fr > 0.0f)
        DrawSprite(full, white, x1 - h, y0, x1 - h + h * fr, y1, 0.8f, 0.0f, 0.8f + 0.2f * fr, 1.0f);
    // The empty pieces start at the same x and u where the full ones stop, so the two textures
    // meet without a gap or overlap.
    if (fl < 1.0f)
        DrawSprite(empty, white, x0 + h * fl, y0, x0 + h, y1, 0.2f * fl, 0.0f, 0.2f, 1.0f);
    if (fm < 1.0f)
        DrawSprite(empty, white, x0 + h + middle * fm, y0, x1 - h, y1, 0.2f + 0.6f * fm, 0.0f, 0.8f, 1.0f);
    if (fr < 1.0f)
        DrawSprite(empty, white, x1 - h + h * fr, y0, x1, y1, 0.8f + 0.2f * fr, 0.0f, 1.0f, 1.0f);

    if (showPercent) {
        char ascii[16];
        // Truncates, so 0.999 shows 99%.
        std::snprintf(ascii, sizeof ascii, "%d%%", static_cast<int32_t>(value * 100.0f));
        uint16_t label[16] = {};
        // Stops at 15 characters so the zero-filled array keeps its terminator.
        for (int32_t i = 0; ascii[i] && i < 15; ++i)
            label[i] = static_cast<uint8_t>(ascii[i]);
        // Cross-fades two labels as the fill nears the right end: the light one on the right is
        // whole until the middle is 80% full, then gives way to a dark one on the left. At fm =
        // 0.9 both are at half strength.
        const float k = Clamp01(5.0f * (1.0f - fm));
        if (k > 0.0f)
            PrintText(label, 2, 1, CColourRgba(240, 240, 240, static_cast<uint8_t>(static_cast<int32_t>(k * sliderAlpha))),
                      false, false, nullptr, x0 + 4.0f, y0 + 3.0f, length - 8.0f, h - 5.0f);
        if (1.0f - k > 0.0f)
            PrintText(label, 0, 1, CColourRgba(0, 0, 0, static_cast<uint8_t>(static_cast<int32_t>((1.0f - k) * sliderAlpha))),
                      false, false, nullptr, x0 + 4.0f, y0 + 3.0f, length - 8.0f, h - 5.0f);
        // Draws queued text before the nub, so the nub lies over the label.
        CTextRenderer::DrawQueuedText();
    }
    if (drawNub) {
        // The left edge travels the length less one nub width, so at value 1 the nub ends exactly
        // at x1.
        const float nx = x0 + (length - h) * value;
        DrawSprite(MenuManager::sliderNubTexture, white, nx, y0, nx + h, y1, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

float MenuScreen::BottomLineY()
{
    // 1.35 is 27 * 0.05, the scale PrintText derives for the bar's 27-unit boxes, so the line
    // height read here fits the labels.
    CTextRenderer::SetTextScale(1.35f * H() / 480.0f);
    const float line = H() - (IsExtraTallScreen() ? 0.05f * H() : 0.0f) - CTextRenderer::GetLineHeight();
    return line * 480.0f / H();
}

void MenuScreen::DrawBottomBar(bool withSelectHint)
{
    // The point 12.5 pixels in from the right screen edge, in menu units: about 741 at 1920 x
    // 1080. Labels are right-aligned to it and so follow the real edge, not canvas x = 640.
    const float r = 320.0f + (W() / 2.0f - 12.5f) * 480.0f / H();
    float y = BottomLineY();
    if (y > 440.5f)
        y = 440.5f;

    // The back label, pressed while the active touch is held on it.
    const int32_t slot = MenuManager::activeTouch;
    const float* touch = MenuManager::touchPos[slot];
    // The hit area is the same 120 x 27 box the label is printed in, so the two must change
    // together.
    const bool pressed = MenuManager::touchActive && MenuManager::touchState[slot] == kTouchHeld &&
                         touch[0] >= r - 120.0f && touch[0] <= r && touch[1] >= y && touch[1] <= y + 27.0f;
    const uint8_t grey = pressed ? 240 : 255;
    const uint16_t* back = CTextTable::Lookup(MenuManager::showExit ? "EXIT" : "FEDS_TB");
    // The drawn left edge is kept because the icon or arrow sits against it, whatever the length
    // of the translated label.
    const float lx = PrintText(back, 2, 0, CColourRgba(grey, grey, grey, 255), true, false, nullptr, r - 120.0f, y,
                               120.0f, 27.0f)
                         .left;

    const CColourRgba white(255, 255, 255, 255);
    if (CInputDevices::IsActionBound(MAPPING_MENU_BACK) && DeviceKind() != kDeviceKeyboard) {
        DrawActionIcon(MAPPING_MENU_BACK, lx - 25.0f, y + 5.0f, lx - 5.0f, y + 25.0f);
    } else {
        // The selector arrow turned a quarter, pointing at the label.
        const MenuPoint corners[4] = {{lx - 4.0f, y + 4.0f}, {lx - 4.0f, y + 23.0f}, {lx - 32.0f, y + 4.0f},
                                      {lx - 32.0f, y + 23.0f}};
        // u runs down the screen and v runs leftwards, which puts the texture's top edge on the
        // right, next to the label.
        const float uv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        const CColourRgba colours[4] = {white, white, white, white};
        DrawSpriteQuad(selectorTexture, corners, uv, colours, false);
    }

    if (withSelectHint && CInputDevices::IsActionBound(MAPPING_MENU_ACCEPT) && DeviceKind() == kDeviceGamepad) {
        float hx = 0.0f;
        if (MenuManager::mapVisible) {
            // With either flag set, no accept hint appears on the map at all.
            if (!CScriptEngine::interiorRadar && !CScriptEngine::mapPlayerHidden) {
                const uint16_t* hint = CTextTable::Lookup(MenuManager::waypointBlip == 0 ? "FEH_WAY" : "FEH_REM");
                hx = PrintText(hint, 2, 0, white, true, false, nullptr, r - 90.0f, y - 25.0f, 90.0f, 27.0f).left;
                DrawActionIcon(MAPPING_MENU_ACCEPT, hx - 25.0f, y - 20.0f, hx - 5.0f, y);
            }
        } else {
            hx = PrintText(CTextTable::Lookup("FEH_SEL"), 2, 0, white, true, false, nullptr, r - 120.0f, y - 25.0f,
                           120.0f, 27.0f)
                     .left;
            DrawActionIcon(MAPPING_MENU_ACCEPT, hx - 25.0f, y - 20.0f, hx - 5.0f, y);
        }
    }

    // The comparison is exact, so the zoom hint stays away until the map's fade reaches 1.0. Both
    // actions must be bound because one label serves the two icons placed side by side to its
    // left.
    if (MenuManager::mapVisible && MenuManager::mapFade == 1.0f && DeviceKind() == kDeviceGamepad &&
        CInputDevices::IsActionBound(MAPPING_MAP_ZOOM_IN) && CInputDevices::IsActionBound(MAPPING_MAP_ZOOM_OUT)) {
        const float lz = PrintText(CTextTable::Lookup("FEI_ZOO"), 2, 0, white, true, false, nullptr, r - 120.0f,
                                   20.0f, 120.0f, 27.0f)
                             .left;
        DrawActionIcon(MAPPING_MAP_ZOOM_OUT, lz - 25.0f, 25.0f, lz - 5.0f, 45.0f);
        DrawActionIcon(MAPPING_MAP_ZOOM_IN, lz - 45.0f, 25.0f, lz - 25.0f, 45.0f);
    }
}
