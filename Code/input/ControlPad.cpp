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
