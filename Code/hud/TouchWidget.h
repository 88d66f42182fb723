#pragma once
#include <cstdint>

// INTERIM: the touch widget base; only the state the control pad reads, kept as set: the enabled flag, the
// held, released and double-tap answers, and a chooser widget's selection (-1 none).
class CTouchWidget {
public:
    virtual ~CTouchWidget() = default;
    uint8_t enabled = 0;
    uint8_t held = 0;
    uint8_t released = 0;
    uint8_t doubleTapped = 0;
    int32_t selection = -1;
    bool IsEnabled() const { return enabled != 0; }
};
