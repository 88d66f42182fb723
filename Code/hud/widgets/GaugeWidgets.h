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
