#include "Code/input/ControlPad.h"

namespace {
CControlPad g_pads[2];
}

// INTERIM: the two players' pad records.
CControlPad* CControlPad::ForPlayer(int32_t player) { return &g_pads[player == 1 ? 1 : 0]; }
