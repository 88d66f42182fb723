#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// The hold-progress ring a widget may own (its `glow`): a textured disc that fills clockwise from twelve o'clock.
class CTouchProgressRing {
public:
    CTouchProgressRing(const char* textureName, uint8_t largeRadius, CColourRgba colour, uint8_t ownerDraws);
    ~CTouchProgressRing();
    CTouchProgressRing(const CTouchProgressRing&) = delete;
    CTouchProgressRing& operator=(const CTouchProgressRing&) = delete;

    void Draw() const;
    // Every ring not drawn by its owner.
    static void DrawAll();
    // The number of segments Draw emits at the current progress (0 when it draws nothing).
    int32_t SegmentCount() const;

    CTouchProgressRing* prev = nullptr;
    CTouchProgressRing* next = nullptr;
    CScreenSprite ringSprite;
    CWidgetRect ringRect{0.0f, 0.0f, 0.0f, 0.0f};
    float progress = 0.0f;
    uint8_t largeRadius;
    CColourRgba ringColour;
    uint8_t ownerDraws;

    inline static CTouchProgressRing* first = nullptr;
};

// The ring shown where a double tap landed: it grows, fades out past size 30 and goes at size 60.
class CTapFeedbackRing {
public:
    // At a screen position in pixels.
    static CTapFeedbackRing* Create(float x, float y, const char* textureName);
    static void UpdateAll();
    static void DrawAll();
    static void DeleteAll();
    // 128 up to size 30, falling to 0 at 60.
    uint8_t Alpha() const;

    CTapFeedbackRing* prev = nullptr;
    CTapFeedbackRing* next = nullptr;
    CScreenSprite ringSprite;
    CVec2 centre{0.0f, 0.0f};   // 640 x 448 virtual screen
    float ringSize = 0.0f;
    float growSpeed = 200.0f;
    CWidgetRect drawRect{0.0f, 0.0f, 0.0f, 0.0f};

    inline static CTapFeedbackRing* first = nullptr;
    inline static CTapFeedbackRing* last = nullptr;

private:
    CTapFeedbackRing() = default;
};

// The mini-game tap meter (widget 163): a needle bounces up and down; a tap while it is inside the target window
// counts, and the needle then rests for a frame.
class CTapMeterWidget : public CTouchWidget {
public:
    explicit CTapMeterWidget(const CLayoutPosition& layout);
    ~CTapMeterWidget() override = default;
    const char* GetTypeTag() const override { return "Tap"; }
    void Draw() override;
    bool IsReleased() override;
    void SetValue(float v) override { needleSpeed = 0.125f * v + 1.0f; }
    void Update() override;

    int32_t tapped = 0;
    float needle = 0.0f;
    float needleDir = 1.0f;
    float needleSpeed = 1.0f;
    float windowLow = 0.0f;
    float windowHigh = 0.1f;
    CWidgetRect innerRect{0.0f, 0.0f, 0.0f, 0.0f};
};

// The mini-game thumb circle (widget 164): circling the thumb around the nub fills a draining gauge.
class CThumbCircleWidget : public CTouchWidget {
public:
    CThumbCircleWidget(const char* textureName, const CLayoutPosition& layout);
    ~CThumbCircleWidget() override;
    const char* GetTypeTag() const override { return "Circle"; }
    void Draw() override;
    float GetValue() const override { return gauge; }
    void SetValue(float v) override { gaugeDecay = 0.125f * v + 0.5f; }
    void Update() override;

    CScreenSprite nubSprite;
    CVec2 nubOffset{0.0f, 0.0f};
    CWidgetRect circleRect{0.0f, 0.0f, 0.0f, 0.0f};
    CWidgetRect gaugeBand{0.0f, 0.0f, 0.0f, 0.0f};
    CWidgetRect circleArea{0.0f, 0.0f, 0.0f, 0.0f};
    float gauge = 0.0f;
    float gaugeDecay = 0.5f;
    float gaugeGain = 0.75f;
    int32_t lastOctant = 0;
};

// The vital-statistics panel (widget 183).
class CVitalStatsWidget : public CTouchWidget {
public:
    struct Row {
        const char* key;
        int32_t stat;
    };
    explicit CVitalStatsWidget(const CLayoutPosition& layout);
    ~CVitalStatsWidget() override = default;
    const char* GetTypeTag() const override { return "Vital Stats"; }
    void Draw() override;
    void Update() override;

    // The rows shown for the player's situation; returns their count (5 or 6).
    static int32_t ChooseRows(Row rows[6]);
    // A row's bar fill in percent; the weapon-skill row moves in whole skill steps.
    static float BarFill(const Row& row);
};

// The map screen's invisible drag area (widget 150).
class CMapTouchWidget : public CTouchWidget {
public:
    explicit CMapTouchWidget(const CLayoutPosition& layout);
    ~CMapTouchWidget() override = default;
    const char* GetTypeTag() const override { return "Map"; }
    bool IsTouched(CVec2* out) override;
};

// Flick steering (widget 173): a flick left or right steers fully that way until the finger lifts.
class CFlickSteerRegion : public CTouchRegion {
public:
    explicit CFlickSteerRegion(const CLayoutPosition& layout);
    ~CFlickSteerRegion() override;
    const char* GetTypeTag() const override { return "Flick Steer"; }
    void Draw() override;
    bool IsTouched(CVec2* out) override;
    void Update() override;

    int32_t flickValue = 0;
    CScreenSprite arrowSprite;
    inline static uint8_t flickLeft = 0;
    inline static uint8_t flickRight = 0;
};

// The crane and item drop buttons (14, 15).
class CDropButton : public CTouchButton {
public:
    CDropButton(const char* textureName, const CLayoutPosition& layout, int32_t action);
    ~CDropButton() override = default;
    const char* GetTypeTag() const override { return "BTN DROP"; }
};

// The hydraulics button (widget 12): dragging leans the car one of eight ways; holding still locks the lean and a
// quick tap toggles the lock.
class CHydraulicsButton : public CTouchButton {
public:
    CHydraulicsButton(const char* textureName, const CLayoutPosition& layout);
    ~CHydraulicsButton() override;
    const char* GetTypeTag() const override { return "Hydraulics"; }
    void Draw() override;
    void Update() override;

    // 0 none, 1 up, 2 down, 3 left, 4 right, 5 up-left, 6 up-right, 7 down-left, 8 down-right.
    int32_t leanDirection = 0;
    uint8_t leanLocked = 0;
    uint8_t shown = 0;
    CVec2 leanCentre{0.0f, 0.0f};
    CVec2 leanTouch{0.0f, 0.0f};
    CScreenSprite lockSprite;

    inline static int32_t hydraulicsTouchSlot = -1;
    inline static uint8_t hydraulicsTracking = 0;
    inline static uint8_t hydraulicsMoved = 0;
    inline static float hydraulicsLastAngle = 0.0f;
    inline static float hydraulicsStillTime = 0.0f;

private:
    void Track();
};

// The sprint button of control scheme 0 (widget 31): its fill shows the sprint energy used; a double tap jumps.
class CSprintButton : public CTouchButton {
public:
    CSprintButton(const char* textureName, const CLayoutPosition& layout);
    ~CSprintButton() override = default;
    const char* GetTypeTag() const override { return "BTN SPRINT"; }
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    bool IsDoubleTapped() override;
    void Update() override;
};

// The swim button of control scheme 0 (widget 34).
class CSwimButton : public CTouchButton {
public:
    CSwimButton(const char* textureName, const CLayoutPosition& layout);
    ~CSwimButton() override = default;
    const char* GetTypeTag() const override { return "BTN SWIM"; }
    void Update() override;
};

// The share of the player's sprint energy used (0..1); `current` when there is no player ped.
float SprintEnergyUsed(float current);
