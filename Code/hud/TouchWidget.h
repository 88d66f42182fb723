#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"

class CTouchProgressRing;

// Widget flag bits.
enum : uint32_t {
    WF_ROUND = 0x1,
    WF_SQUARE = 0x2,
    WF_LIVE_WHEN_LOCKED = 0x4,
    WF_PASS_THROUGH = 0x8,
    WF_LATE_DRAW = 0x10,
    WF_SHARED_TOUCH = 0x20,
    WF_ANY_TOUCH = 0x40,
    WF_CUSTOM_UPDATE = 0x80,
    WF_RELEASE_ANYWHERE = 0x100,
    WF_DRAW_WITH_DEVICE = 0x400,
    WF_DEVICE_ICON = 0x800,
    WF_SCRIPT_RECT = 0x1000,
    WF_CONFIRM_KEY = 0x2000,
};

// A screen rectangle {left, bottom, right, top} in pixels; bottom is the larger y.
struct CWidgetRect {
    float left, bottom, right, top;
};

// The base of every on-screen touch control: its place on the virtual screen, texture, fade, touch and tap
// history, and the standard questions answered from the touch tables of CTouchControls or from the device handler
// that serves the widget's action.
class CTouchWidget {
public:
    CTouchWidget(const char* textureName, const CLayoutPosition& layout, uint32_t flags, int32_t actionId);
    virtual ~CTouchWidget();
    CTouchWidget(const CTouchWidget&) = delete;
    CTouchWidget& operator=(const CTouchWidget&) = delete;

    virtual const char* GetTypeTag() const = 0;
    virtual bool HitTest(CVec2 point, bool expanded) const;
    virtual void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size);
    virtual void Draw() {}
    virtual float GetPinchDistance() const;
    virtual float GetValue() const { return value; }
    virtual void GetDrag(float* outX, float* outY) { (void)outX, (void)outY; }
    virtual bool AcceptsNearestTouch() const { return false; }
    virtual bool IsDoubleTapped();
    virtual bool IsLongPressed() { return false; }
    virtual bool IsPinched();
    virtual bool IsReleased();
    virtual bool IsRegion() const { return false; }
    virtual bool IsSwiped();
    virtual bool IsSwipedDown();
    virtual bool IsSwipedLeft();
    virtual bool IsSwipedRight();
    virtual bool IsSwipedUp();
    virtual bool IsTouched(CVec2* out);
    virtual void OnTouchBegin();
    virtual void OnPinchBegin() {}
    virtual void OnTouchEnd() {}
    virtual void OnSwipeBegin() {}
    virtual void CustomUpdate() {}
    virtual void SetSelection(int32_t index) { (void)index; }
    virtual void SetIntPair(int32_t a, int32_t b) { (void)a, (void)b; }
    virtual void SetValue(float v) { value = v; }
    virtual void SetParams2(float a, float b) { (void)a, (void)b; }
    virtual void SetParams3(float a, float b, float c) { (void)a, (void)b, (void)c; }
    virtual void SetInfoText(const char* key, bool show, bool percent, bool time, bool number, int32_t style,
                             float v)
    {
        (void)key, (void)show, (void)percent, (void)time, (void)number, (void)style, (void)v;
    }
    virtual void SetResultRow(int32_t row, int32_t value, int32_t value2, int32_t value3, const char* key,
                              const char* text2)
    {
        (void)row, (void)value, (void)value2, (void)value3, (void)key, (void)text2;
    }
    virtual void Update();
    virtual void DrawDebug();

    // Replaces the sprite's texture from the "mobile" dictionary; a disabled widget keeps it unless forced.
    void SetTexture(CScreenSprite& target, const char* name, bool force);
    void SetScreenRect(const CWidgetRect& rect);
    void AttachGlow(const char* textureName, uint8_t largeRadius, CColourRgba colour, uint8_t ownerDraws);
    void FadeStep();
    // Touch-begins within the window (seconds) counted from the newest.
    int32_t CountRecentTaps(float window) const;
    static bool IsEnabled(const CTouchWidget* widget) { return widget && widget->isEnabled; }
    bool IsEnabled() const { return isEnabled != 0; }

    int32_t actionId;
    CScreenSprite sprite;
    CLayoutPosition layoutRect;
    float fadeRate = 768.0f;
    CWidgetRect screenRect{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    float hitScale = 1.0f;
    CWidgetRect hitRect{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    float holdTime = 0.0f;
    uint8_t isHeld = 1;
    CColourRgba colour{255, 255, 255, 0};
    uint8_t isEnabled = 0;
    uint8_t wasEnabled = 0;
    float tapTimes[10] = {};
    int32_t touchIndex = 0;
    int32_t enableFrames = 0;
    uint32_t flags;
    float value = 0.0f;
    CTouchProgressRing* glow = nullptr;
    float longPressTime = 1.2f;

    // The widget is used by the script this frame (a mark only; nothing reads it).
    uint8_t scriptUsed = 0;
    void MarkScriptUsed(bool on) { scriptUsed = on ? 1 : 0; }

protected:
    // Screen and hit rects from the layout rect, as Update builds them.
    void BuildRects();
    bool OwnsSlot() const;
    bool SlotDown(int32_t slot) const;
};

// The round button most buttons are built on.
class CTouchButton : public CTouchWidget {
public:
    CTouchButton(const char* textureName, const CLayoutPosition& layout, uint32_t style, uint32_t flags,
                 int32_t actionId);
    ~CTouchButton() override;
    const char* GetTypeTag() const override { return "BTN"; }
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    void Draw() override;
    bool AcceptsNearestTouch() const override { return true; }
    void CustomUpdate() override;
    void Update() override;

    void SetFillTexture(const char* name, float from, float to);
    // The device's icon for the action, else the named texture as a square of `size` at {x, y}.
    static void DrawIconByName(int32_t actionId, const char* textureName, uint8_t alpha, float x, float y,
                               float size);

    uint32_t buttonStyle;   // bit 0: tint green while touched
    float pulsePhase = 0.0f;
    CScreenSprite fillSprite;
    float fillAmount = 0.0f;
    float fillFrom = 0.0f;
    float fillTo = 1.0f;
};

// A rectangular area without a button look.
class CTouchRegion : public CTouchWidget {
public:
    CTouchRegion(const char* textureName, const CLayoutPosition& layout, uint32_t flags, int32_t actionId)
        : CTouchWidget(textureName, layout, flags, actionId)
    {
    }
    ~CTouchRegion() override = default;
    const char* GetTypeTag() const override { return "RGN"; }
    void Draw() override;
    bool IsRegion() const override { return true; }
    void Update() override { CTouchWidget::Update(); }
};

// The look area (widget 175): drags turn the camera, a long press looks back, a pinch zooms.
class CTouchLookRegion : public CTouchRegion {
public:
    explicit CTouchLookRegion(const CLayoutPosition& layout);
    const char* GetTypeTag() const override { return "Look"; }
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    void GetDrag(float* outX, float* outY) override;
    bool IsLongPressed() override;
    bool IsPinched() override;
    bool IsSwipedLeft() override;
    bool IsSwipedRight() override;
    bool IsTouched(CVec2* out) override;
    void OnTouchBegin() override;
    void OnTouchEnd() override;
    void Update() override;

    uint8_t lookBackLatched = 0;
    uint8_t touchNearButton = 0;
};

// The on-foot analog stick (widget 167).
class CTouchMoveRegion : public CTouchRegion {
public:
    CTouchMoveRegion(const char* textureName, const CLayoutPosition& layout);
    ~CTouchMoveRegion() override;
    const char* GetTypeTag() const override { return "Move"; }
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    void Draw() override;
    void GetDrag(float* outX, float* outY) override;
    bool IsDoubleTapped() override;
    bool IsTouched(CVec2* out) override;
    void OnTouchBegin() override;
    void Update() override;

    float stickAngle = 0.0f;   // radians in [0, 2 pi), 0 up
    float radiusFactor = 0.45f;
    CScreenSprite knobSprite;
    CVec2 knobPos{0.0f, 0.0f};
    CVec2 basePos{0.0f, 0.0f};
};

// The vehicle analog stick (widget 172).
class CTouchSteerRegion : public CTouchRegion {
public:
    CTouchSteerRegion(const char* textureName, const CLayoutPosition& layout);
    ~CTouchSteerRegion() override;
    const char* GetTypeTag() const override { return "Steer"; }
    void Draw() override;
    bool IsTouched(CVec2* out) override;
    void OnTouchBegin() override;
    void Update() override;

    float radiusFactor = 0.275f;
    CScreenSprite knobSprite;
    CVec2 knobPos{0.0f, 0.0f};
    CVec2 basePos{0.0f, 0.0f};
};
