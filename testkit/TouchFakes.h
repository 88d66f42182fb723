#pragma once
#include <cstdint>

#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"

namespace testkit {

// A widget whose answers are set by the test: held (with its vector), released, double-tapped, swiped,
// long-pressed and its pinch distance.
class FakeTouchWidget : public CTouchWidget {
public:
    FakeTouchWidget() : CTouchWidget(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}, 0, 0) {}
    const char* GetTypeTag() const override { return "FAKE"; }
    bool IsTouched(CVec2* out) override
    {
        if (out)
            *out = CVec2(valueX, valueY);
        return held != 0;
    }
    bool IsReleased() override { return released != 0; }
    bool IsDoubleTapped() override { return doubleTapped != 0; }
    bool IsSwipedLeft() override { return swipedLeft != 0; }
    bool IsSwipedRight() override { return swipedRight != 0; }
    bool IsLongPressed() override { return longPressed != 0; }
    float GetPinchDistance() const override { return pinchDistance; }

    uint8_t held = 0;
    uint8_t released = 0;
    uint8_t doubleTapped = 0;
    uint8_t swipedLeft = 0;
    uint8_t swipedRight = 0;
    uint8_t longPressed = 0;
    float valueX = 0.0f, valueY = 0.0f;
    float pinchDistance = 0.0f;
};

// The touch controls' platform replaced by settable touch slots, key 0, clock, device class and screen size, for
// the life of the object; the previous platform comes back after.
class FakeTouchPlatform {
public:
    FakeTouchPlatform();
    ~FakeTouchPlatform();
    FakeTouchPlatform(const FakeTouchPlatform&) = delete;
    FakeTouchPlatform& operator=(const FakeTouchPlatform&) = delete;

    // A finger down at (x, y): just pressed if it was up, else held.
    static void Down(int32_t slot, int32_t x, int32_t y);
    // The finger lifted where it is: just released if it was down, else up.
    static void Up(int32_t slot);
    // Just-pressed becomes held and just-released up, as the platform's frame advance does.
    static void Advance();

    inline static int32_t states[4] = {1, 1, 1, 1};
    inline static int32_t xs[4] = {}, ys[4] = {};
    inline static int32_t key0 = 1;
    // The states of keys 1-127, all up at construction (1 up, 2 just pressed, 3 held, 0 just released).
    inline static int32_t keys[128] = {};
    inline static double time = 1.0;
    inline static int32_t phone = 0;
    inline static int32_t width = 1024, height = 768;

private:
    CTouchPlatform m_saved;
};

} // namespace testkit
