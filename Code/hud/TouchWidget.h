#pragma once
#include <cstdint>

// Widget flag bits.
enum : uint32_t {
    WF_LIVE_WHILE_LOCKED = 0x4,   // answers while pad 0's controls are locked
    WF_SHARED_TOUCH = 0x20,
};

// INTERIM: the touch widget base; only the state the control pad reads, kept as set: the enabled flag and its
// keep-alive frames, the flag word, the held, released, double-tap, swipe and long-press answers with the value
// vector, a chooser widget's selection (-1 none), the direction pad's direction, the slider's value, the movement
// stick's angle, the look area's pinch distance, the weapon icon's entries and the gang pad's flags.
class CTouchWidget {
public:
    virtual ~CTouchWidget() = default;
    uint8_t enabled = 0;
    int32_t keepAliveFrames = 0;
    uint32_t flags = 0;
    uint8_t held = 0;
    uint8_t released = 0;
    uint8_t doubleTapped = 0;
    uint8_t swipedLeft = 0;
    uint8_t swipedRight = 0;
    uint8_t longPressed = 0;
    float valueX = 0.0f, valueY = 0.0f;
    int32_t tapHistoryResets = 0;
    int32_t selection = -1;
    // 0 none, 1 up, 2 down, 3 left, 4 right, 5 up-left, 6 up-right, 7 down-left, 8 down-right
    int32_t direction = 0;
    float sliderValue = 0.0f;
    float angle = 0.0f;           // radians
    float pinchDistance = 0.0f;
    int32_t entryCount = 0;
    int32_t currentEntry = 0;
    uint8_t maySwitch = 0;
    uint8_t recruitFlag = 0;
    uint8_t ignoreFlag = 0;
    bool IsEnabled() const { return enabled != 0; }
    float GetValue() const { return sliderValue; }
    void SetValue(float v) { sliderValue = v; }
    bool MaySwitch() const { return maySwitch != 0; }
};
