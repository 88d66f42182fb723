#pragma once
#include <cstdint>

// Five-field pointer option record.
struct CPointerOptions {
    int32_t invert = 0;
    int32_t buttons[4] = {};
    static CPointerOptions Clear() { return CPointerOptions{}; }
};

// INTERIM: the action bindings of the input devices subsystem; only the controller button words and the fixed
// controller button table that the game-controller reader drives.
class CActionBindings {
public:
    static uint8_t controllerResetRequest;
    static uint32_t previousButtonMask;
    static uint32_t currentButtonMask;
    static uint8_t controllerButtons[2][17];

    // Copies bits 0..16 of the current mask into the controller's 17 button bytes.
    static void CopyControllerButtons(int32_t controller);
    // Button 1..16: writes 255 (down) or 0 (up) into the controller's pad game-controller source state.
    static void OnControllerButtonDown(int32_t button, int32_t controller);
    static void OnControllerButtonUp(int32_t button, int32_t controller);

    // Controller configuration of the first frame.
    // INTERIM: every action to none.
    static void ResetAll();
    // INTERIM: the default keyboard bindings.
    static void InstallDefaultKeys(int32_t scheme);
    // INTERIM: pointer-button bindings from an option record.
    static void ApplyPointerOptions(const CPointerOptions& options);
    // INTERIM: the default game-controller button bindings.
    static void InstallDefaultGamepadButtons(int32_t buttonCount);
};
