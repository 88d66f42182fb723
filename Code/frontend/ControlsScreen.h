#pragma once

// The Controls menu screen.
class ControlsScreen {
public:
    // Opens the touch layout editor, or closes and saves the open one.
    static void DoAdjustableHUD();
};
