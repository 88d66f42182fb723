#include "Code/input/ControlPad.h"

namespace {

CControlPad g_pads[2];

} // namespace

// INTERIM: two plain pad records.
CControlPad* CControlPad::ForPlayer(int32_t player) { return &g_pads[player == 1 ? 1 : 0]; }

// INTERIM: no devices feed the pads yet.
void CControlPad::UpdateAll() {}

// INTERIM: no input reaches the pads yet.
bool CControlPad::HasAnyInput() const { return false; }

// INTERIM: no game controllers are read yet.
bool CControlPad::AnyControllerButtonPressed() { return false; }
