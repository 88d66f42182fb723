#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

struct SgTexture;

// The 640 x 480 menu canvas: 480 units high at any resolution, centred across; wider screens reach past 0 and 640.
struct MenuCanvas {
    static float PixelX(float x);
    static float PixelY(float y);
    static float FromPixelX(float px);
    static float FromPixelY(float py);
};

// A corner of a free quad, in menu units.
struct MenuPoint {
    float x, y;
};

// One screen of the menu stack. Every primitive scales the alphas of its colours by the screen's `alpha`, so a
// screen fades in and out as a whole.
class MenuScreen {
public:
    explicit MenuScreen(bool hasBack);
    virtual ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // Fades in over 0.2 s.
    virtual void Update(float dt);
    // stackIndex: the screen's place in the stack, 0 the bottom.
    virtual void Draw(int32_t stackIndex) = 0;
    // Called whenever the screen becomes the top of the stack.
    virtual void OnEnter() {}
    // Called on a screen about to become the top, with the screen on top now.
    virtual void TakeOver(MenuScreen* previousTop) { (void)previousTop; }
    virtual bool HasArt() const { return false; }
    virtual bool IsPause() const { return false; }
    virtual bool IsSaveSelect() const { return false; }
    // Goes back one screen once the top has faded out; the only screen closes the menu at once.
    virtual void Back();
    virtual void DrawBottomBar(bool withSelectHint);
    // Whether the map page may be shown over the screen.
    virtual bool AllowsMap() const { return false; }

    SgTexture* selectorTexture = nullptr;   // "menu_selector", one reference
    float alpha = 0.0f;
    uint8_t hasBack = 0;

    // Primitives, all in menu units. Texture rectangles are (left u, top v, right u, bottom v).
    void DrawSprite(SgTexture* texture, CColourRgba colour, float x0, float y0, float x1, float y1, float u0,
                    float v0, float u1, float v1);
    void DrawTexturedRect(SgTexture* texture, CColourRgba colour, bool noFade, float x0, float y0, float x1, float y1);
    void DrawSpriteQuad(SgTexture* texture, const MenuPoint corners[4], const float uv[8], const CColourRgba colours[4],
                        bool noFade);
    // Colours top-left, top-right, bottom-left, bottom-right.
    void DrawGradientRect(const CColourRgba colours[4], float x0, float y0, float x1, float y1);
    void DrawQuad(const MenuPoint corners[4], const CColourRgba colours[4]);
    // The quad twice, a quarter pixel each way, at two thirds of each alpha: soft edges. The arrays are changed in
    // place (corners moved by the second offset, alphas reduced).
    void DrawSoftQuad(MenuPoint corners[4], CColourRgba colours[4]);
    // Alignment 0 left, 1 centre (on the whole screen, whatever x is), 2 right. A text wider than its box shrinks
    // unless it may wrap. A colour of alpha 0 only measures. Answers the drawn text's left and right edges.
    struct TextExtent {
        float left, right;
    };
    TextExtent PrintText(const uint16_t* text, int32_t alignment, int32_t typeface, CColourRgba colour, bool outline,
                         bool allowWrap, int32_t* lineCount, float x, float y, float boxWidth, float boxHeight);
    void DrawSlider(bool drawNub, uint8_t sliderAlpha, bool showPercent, float x0, float y0, float x1, float y1,
                    float value);
    // The device's icon of the action over the rectangle; nothing when it has none.
    void DrawActionIcon(int32_t action, float x0, float y0, float x1, float y1);
    // Leaves the text scale at the bottom line's.
    static float BottomLineY();
    // A texture of the loaded dictionaries with one reference taken (null when missing), and its release.
    static SgTexture* TakeTexture(const char* name);
    static void ReleaseTexture(SgTexture*& texture);

private:
    CColourRgba Faded(CColourRgba colour) const;
};
