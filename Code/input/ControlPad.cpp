#include "Code/input/ControlPad.h"

namespace {
CControlPad g_pads[2];
}

// INTERIM: the two players' pad records.
CControlPad* CControlPad::ForPlayer(int32_t player) { return &g_pads[player == 1 ? 1 : 0]; }

// INTERIM: the game controllers feed the pads through their reader; nothing else updates them yet.
void CControlPad::UpdateAll() {}

// INTERIM: no touch or stick input reaches the pads yet.
bool CControlPad::HasAnyInput() const { return false; }

// INTERIM: the game-controller button edge is not tracked here yet.
bool CControlPad::AnyControllerButtonPressed() { return false; }

uint8_t CControlPad::redrawOnly = 0;
CHudWidget* CControlPad::hudWidget = nullptr;

// INTERIM: only the source state and the disabled flags are kept.
void CControlPad::ClearAll()
{
    g_pads[0] = CControlPad();
    g_pads[1] = CControlPad();
    redrawOnly = 0;
    hudWidget = nullptr;
}

// INTERIM: only the source state and the disabled flags are kept.
void CControlPad::ResetState(int32_t, int32_t)
{
    gamepadSource = CPadInputState();
    currentState = CPadInputState();
    previousState = CPadInputState();
    controlsDisabled = 0;
}

// INTERIM: answers the request as set; no widget or tap is tested yet.
bool CControlPad::IsEnterVehicleRequested(int32_t enable, const void*, int32_t mode, const void*)
{
    lastEnterMode = mode;
    return enable != 0 && controlsDisabled == 0 && enterRequested != 0;
}
