#pragma once
#include <cstdint>

// The trip skip: the player may skip the drive to a mission's destination.
class CTripSkip {
public:
    static void Cancel(int32_t flag);
    static void Update();
};
