#pragma once
#include <cstdint>

// INTERIM: the players' control pads; only what the game core reads.
class CControlPad {
public:
    uint16_t controlsDisabled = 0;   // non-zero while any controls-disabled flag is set

    static CControlPad* ForPlayer(int32_t player);
    static void UpdateAll();
    // Any button or stick input on this pad this frame.
    bool HasAnyInput() const;
    // Any game-controller button went down this frame.
    static bool AnyControllerButtonPressed();
};
