#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// Regions that feed activities: the pool cue's spin and ball-in-hand handle, the colour grid, the radio swipe area
// and the sprint area with its stamina gauge.

// The pool cue's spin control (widget 35): the touch's movement per frame.
class CTouchPoolEnglishRegion : public CTouchRegion {
public:
    explicit CTouchPoolEnglishRegion(const CLayoutPosition& layout);
    ~CTouchPoolEnglishRegion() override = default;
    const char* GetTypeTag() const override { return "Pool English"; }
    void GetDrag(float* outX, float* outY) override;
    bool IsTouched(CVec2* out) override;
};

// The ball-in-hand handle (widget 36): follows the cue ball on screen; drags a fifth, on a 1024-wide scale.
class CTouchCueBallRegion : public CTouchRegion {
public:
    explicit CTouchCueBallRegion(const CLayoutPosition& layout);
    ~CTouchCueBallRegion() override = default;
    const char* GetTypeTag() const override { return "Pool BIH"; }
    void GetDrag(float* outX, float* outY) override;
    bool IsTouched(CVec2* out) override;
    void SetParams3(float x, float y, float z) override;
};

// The 8 x 8 colour grid (widget 112): the touched cell, row by row from the top-left.
class CTouchColourPicker : public CTouchRegion {
public:
    explicit CTouchColourPicker(const CLayoutPosition& layout);
    ~CTouchColourPicker() override = default;
    const char* GetTypeTag() const override { return "Color Pick"; }
    float GetValue() const override;
};

// The radio station swipe area (widget 166).
class CTouchRadioRegion : public CTouchRegion {
public:
    explicit CTouchRadioRegion(const CLayoutPosition& layout);
    ~CTouchRadioRegion() override = default;
    const char* GetTypeTag() const override { return "Radio"; }
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    bool IsSwipedLeft() override;
    bool IsSwipedRight() override;
};

// The sprint area of control scheme 1 (widget 168) and its stamina gauge in the screen's corner.
class CTouchSprintRegion : public CTouchRegion {
public:
    explicit CTouchSprintRegion(const CLayoutPosition& layout);
    ~CTouchSprintRegion() override;
    const char* GetTypeTag() const override { return "Sprint"; }
    void Draw() override;
    bool IsDoubleTapped() override;
    bool IsTouched(CVec2* out) override;
    void OnTouchBegin() override;
    void Update() override;

    uint8_t sprintTouched = 0;
    int32_t gaugeAlpha = 0;
    float staminaFraction = 0.0f;
    CScreenSprite cornerSprite;
    CScreenSprite staminaIcon;
};
