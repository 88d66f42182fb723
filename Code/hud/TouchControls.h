#pragma once

// INTERIM: the touch widgets; only the queries the game core makes.
class CTouchControls {
public:
    // An enabled widget carries the blocks-pause flag (0x20).
    static bool AnyPauseBlockingWidget();
    // The pause widget was tapped this frame (first touch flag set, second clear).
    static bool IsPauseTapped();
};
