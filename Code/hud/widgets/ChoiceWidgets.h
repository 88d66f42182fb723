#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// The two panels on which the player picks a control variant by touching one of its option boxes (or with the menu
// keys and the stick), and the gang command backdrop that lays out the gang buttons.

// Steering choice (widget 64): analog stick, steering buttons or flick steering.
class CTouchSteeringChoice : public CTouchRegion {
public:
    static constexpr int32_t kOptions = 3;

    explicit CTouchSteeringChoice(const CLayoutPosition& layout);
    ~CTouchSteeringChoice() override;
    const char* GetTypeTag() const override { return "Steering Selection"; }
    void Update() override;
    void Draw() override;
    void OnTouchBegin() override;
    bool IsReleased() override;

    int32_t selection = -1;
    uint8_t touchOption = 255;
    CWidgetRect titleRect{};
    CWidgetRect textRect{};
    CWidgetRect optionRects[kOptions] = {};
    CScreenSprite highlightSprite;
    CScreenSprite nubSprite;
    CScreenSprite circleSprite;
    CScreenSprite leftSprite;
    CScreenSprite rightSprite;
    CScreenSprite arrowSprite;

    inline static double stepTime = 0.0;

private:
    void BuildOptionRects();
};

// Touch-layout choice (widget 65): the two control layouts.
class CTouchLayoutChoice : public CTouchRegion {
public:
    static constexpr int32_t kOptions = 2;

    explicit CTouchLayoutChoice(const CLayoutPosition& layout);
    ~CTouchLayoutChoice() override;
    const char* GetTypeTag() const override { return "Touch Layout Selection"; }
    void Update() override;
    void Draw() override;
    void OnTouchBegin() override;
    bool IsReleased() override;

    int32_t selection = -1;
    uint8_t touchOption = 255;
    CWidgetRect titleRect{};
    CWidgetRect optionRects[kOptions] = {};
    CScreenSprite highlightSprite;
    CScreenSprite crouchSprite;
    CScreenSprite sprintSprite;
    CScreenSprite circleSprite;
    CScreenSprite sprintSprite2;
    CScreenSprite cornerSprite;
    CScreenSprite punchSprite;

    inline static double stepTime = 0.0;

private:
    void BuildOptionRects();
};

// The gang command backdrop (widget 105): shows while a gang button (106-111) does and places those buttons on
// its two squares.
class CTouchGangPanel : public CTouchRegion {
public:
    explicit CTouchGangPanel(const CLayoutPosition& layout);
    ~CTouchGangPanel() override;
    const char* GetTypeTag() const override { return "Gang"; }
    void Update() override;
    void Draw() override;

    CWidgetRect pictureRect{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    CScreenSprite pictureSprite;
    CScreenSprite whiteSprite;

private:
    void PlaceButtons();
};
