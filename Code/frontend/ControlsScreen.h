#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// The controls page: the touch layout editor (or, on a keyboard, the key bindings), the control options of the
// active device kind, and restore defaults standing apart at the bottom.
class ControlsScreen : public CharArtSelectScreen {
public:
    ControlsScreen();

    static void OnKeyboardControls(SelectScreen* screen, int32_t arg);
    // Opens the touch layout editor, or closes and saves the open one.
    static void DoAdjustableHUD(SelectScreen* screen, int32_t arg);
};
