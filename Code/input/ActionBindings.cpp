#include "Code/input/ActionBindings.h"

#include "Code/input/ControlPad.h"

uint8_t CActionBindings::controllerResetRequest = 0;
uint32_t CActionBindings::previousButtonMask = 0;
uint32_t CActionBindings::currentButtonMask = 0;
uint8_t CActionBindings::controllerButtons[2][17] = {};

namespace {

// Pad button driven by controller buttons 1..16; -1 for none.
const int8_t kControllerButtonTable[17] = {-1, 13, 12, 10, 11, 1, 3, 0, 2, 9, 14, 15, 8, 4, 7, 5, 6};

void WriteButton(int32_t button, int32_t controller, int16_t value)
{
    if (button < 1 || button > 16 || controller < 0 || controller > 1)
        return;
    if (button == 12 && controller != 1)
        return;
    CControlPad::ForPlayer(controller)->gamepadSource.Button[kControllerButtonTable[button]] = value;
}

} // namespace

// INTERIM: copy of the current controller mask into the per-controller button bytes.
void CActionBindings::CopyControllerButtons(int32_t controller)
{
    if (controller < 0 || controller > 1)
        return;
    for (int32_t k = 0; k < 17; ++k)
        controllerButtons[controller][k] = (currentButtonMask >> k) & 1u;
}

// INTERIM: the fixed controller button table, press side.
void CActionBindings::OnControllerButtonDown(int32_t button, int32_t controller) { WriteButton(button, controller, 255); }

// INTERIM: the fixed controller button table, release side.
void CActionBindings::OnControllerButtonUp(int32_t button, int32_t controller) { WriteButton(button, controller, 0); }

// INTERIM: no action table is kept yet.
void CActionBindings::ResetAll() {}

// INTERIM: no action table is kept yet.
void CActionBindings::InstallDefaultKeys(int32_t) {}

// INTERIM: no action table is kept yet.
void CActionBindings::ApplyPointerOptions(const CPointerOptions&) {}

// INTERIM: no action table is kept yet.
void CActionBindings::InstallDefaultGamepadButtons(int32_t) {}
