#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// The scrolling lists of the in-game menus: the list base with touch, key, stick, wheel and page-key scrolling, and
// the text list of the script and cheat menus.

// One row of a list. The list reads only `text`; the rest belongs to the lists built on it.
struct CTouchListRow {
    static constexpr int32_t kTextSize = 128;
    char text[kTextSize];
    char text2[kTextSize];
    CScreenSprite icon;
    float iconUV[4];   // left, bottom, right, top
    CColourRgba rowColour;
    uint8_t rowFlag;
};

// A list of up to 256 rows; draws the row backgrounds only.
class CTouchList : public CTouchWidget {
public:
    static constexpr int32_t kMaxRows = 256;

    // `texts` may be null or hold null entries ("0"); texts beyond 256 and characters beyond 127 are cut.
    CTouchList(const char* textureName, const CLayoutPosition& layout, const char* const* texts, int32_t count,
               bool sort, bool textKeys, bool numbered);
    ~CTouchList() override;

    void Draw() override;
    float GetValue() const override { return static_cast<float>(selectedRow); }
    bool IsReleased() override;
    bool IsSwiped() override;
    bool IsSwipedLeft() override;
    bool IsSwipedRight() override;
    void OnTouchBegin() override;
    void SetSelection(int32_t index) override { highlightRow = index; }
    void SetValue(float v) override { selectedRow = static_cast<int32_t>(v); }
    void Update() override;
    void DrawDebug() override;
    // Appends a row (a null text becomes "0"); a full list takes nothing.
    virtual void AddRow(const char* text, const char* text2);

    // Copies the selected row's text into `out` (at most capacity - 1 characters) when a row is selected; returns
    // `selectedRow`.
    int32_t GetSelectedText(char* out, int32_t capacity) const;

    // The top of row i on screen, and whether and how faded it is drawn (fade 0..1); false when not drawn.
    float RowTop(int32_t i) const { return listRect.top + rowHeight * static_cast<float>(i); }
    bool RowFade(int32_t i, float* fade) const;
    float MaxScroll() const;

    CTouchListRow rows[kMaxRows];
    CWidgetRect listRect{0.0f, 0.0f, 0.0f, 0.0f};
    CWidgetRect clipRect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t rowCount = 0;
    float rowHeight = 0.0f;
    float scroll = 0.0f;
    float scrollSpeed = 0.0f;
    int32_t selectedRow = -1;
    int32_t highlightRow = -1;
    float textScale = 0.0f;
    float lastKeyTime = 0.0f;
    float lastTouchY = 0.0f;
    uint8_t dragging = 0;
    uint8_t textKeys = 0;
    uint8_t keepSelection = 0;
    uint8_t numbered = 0;
    CColourRgba backgroundColour{255, 255, 255, 255};
    CColourRgba selectedColourA{192, 192, 192, 192};
    CColourRgba selectedColourB{192, 192, 192, 192};
    CColourRgba evenRowColour{255, 0, 0, 192};
    CColourRgba oddRowColour{192, 0, 0, 192};
    CColourRgba highlightColour{192, 192, 0, 255};

    // The render queue's scissor: a screen rectangle, or off.
    static void ScissorTo(const CWidgetRect& rect);
    static void ScissorOff();

protected:
    void ResetRow(int32_t i);
    void SetRowTexts(int32_t i, const char* text, const char* text2);
};

// The text list ("ListText"), slots 151-156: row texts or text keys, optionally numbered; its scroll survives
// re-creation.
class CTouchListText : public CTouchList {
public:
    CTouchListText(const char* textureName, const CLayoutPosition& layout, const char* const* texts, int32_t count,
                   bool sort, bool textKeys, bool numbered);
    ~CTouchListText() override = default;
    const char* GetTypeTag() const override { return "ListText"; }
    void Draw() override;
    void Update() override;

    inline static float rememberedListScroll = 0.0f;
};
